#pragma once
// The style hooks of radio buttons (all left to the base style), progress bars (a
// fixed bar height) and dialog button boxes (their push buttons are polished again
// so that the primary one is chosen anew). GUI thread only.

#include <QSize>
#include <QStyle>

class QPainter;
class QSettings;
class QStyleOption;

namespace VqQtComponents
{
    class Style;

    class RadioButton
    {
    public:
        //! "RadioButtonConfig.ini" is watched like every kind's file but holds no keys.
        struct Config
        {
        };
        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        static bool polish(Style* style, QWidget* widget, const Config& config);
        static QSize sizeFromContents(const Style* style, QStyle::ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget, const Config& config);
        static bool drawRadioButton(const Style* style, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget, const Config& config);
        static bool drawRadioButtonLabel(const Style* style, const QStyleOption* option, QPainter* painter,
                                         const QWidget* widget, const Config& config);
    };

    class ProgressBar
    {
    public:
        struct Config
        {
            int height; //!< "Height"
        };
        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        //! The base size with the configured height.
        static QSize sizeFromContents(const Style* style, QStyle::ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget, const Config& config);
    };

    class DialogButtonBox
    {
    public:
        static bool polish(Style* style, QWidget* widget);
    };
} // namespace VqQtComponents
