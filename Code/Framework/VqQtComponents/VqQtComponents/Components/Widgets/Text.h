#pragma once
// Typographic roles of labels, as appearance classes that the style sheet draws,
// and the hyperlink colour read from "TextConfig.ini". Each function appends its
// class (again, when it is there already).

#include <QColor>
#include <QSettings>

class QLabel;

namespace VqQtComponents
{
    class Text
    {
    public:
        struct Config
        {
            QColor hyperlinkColor;
        };

        static void addHeadlineStyle(QLabel* label);
        static void addTitleStyle(QLabel* label);
        static void addSubtitleStyle(QLabel* label);
        static void addMenuStyle(QLabel* label);
        static void addLabelStyle(QLabel* label);
        static void addParagraphStyle(QLabel* label);
        static void addTooltipStyle(QLabel* label);
        static void addButtonStyle(QLabel* label);
        static void addPrimaryStyle(QLabel* label);
        static void addSecondaryStyle(QLabel* label);
        static void addHighlightedStyle(QLabel* label);
        static void addBlackStyle(QLabel* label);

        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
    };
} // namespace VqQtComponents
