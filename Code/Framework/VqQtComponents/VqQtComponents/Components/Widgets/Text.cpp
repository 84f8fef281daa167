#include <VqQtComponents/Components/Widgets/Text.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>

#include <QLabel>

namespace VqQtComponents
{
    void Text::addHeadlineStyle(QLabel* label) { Style::addClass(label, QStringLiteral("Headline")); }
    void Text::addTitleStyle(QLabel* label) { Style::addClass(label, QStringLiteral("Title")); }
    void Text::addSubtitleStyle(QLabel* label) { Style::addClass(label, QStringLiteral("Subtitle")); }
    void Text::addMenuStyle(QLabel* label) { Style::addClass(label, QStringLiteral("Menu")); }
    void Text::addLabelStyle(QLabel* label) { Style::addClass(label, QStringLiteral("Label")); }
    void Text::addParagraphStyle(QLabel* label) { Style::addClass(label, QStringLiteral("Paragraph")); }
    void Text::addTooltipStyle(QLabel* label) { Style::addClass(label, QStringLiteral("Tooltip")); }
    void Text::addButtonStyle(QLabel* label) { Style::addClass(label, QStringLiteral("Button")); }
    void Text::addPrimaryStyle(QLabel* label) { Style::addClass(label, QStringLiteral("primaryText")); }
    void Text::addSecondaryStyle(QLabel* label) { Style::addClass(label, QStringLiteral("secondaryText")); }
    void Text::addHighlightedStyle(QLabel* label) { Style::addClass(label, QStringLiteral("highlightedText")); }
    void Text::addBlackStyle(QLabel* label) { Style::addClass(label, QStringLiteral("blackText")); }

    Text::Config Text::defaultConfig()
    {
        return Config{ QColor(QStringLiteral("#94D2FF")) };
    }

    Text::Config Text::loadConfig(QSettings& settings)
    {
        Config config = defaultConfig();
        settings.beginGroup(QStringLiteral("Hyperlink"));
        readConfigValue(settings, QStringLiteral("Color"), config.hyperlinkColor);
        settings.endGroup();
        return config;
    }
} // namespace VqQtComponents
