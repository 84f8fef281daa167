/*
 * Marks labels with the class names a style sheet selects on, and reads the hyperlink colour from
 * settings. The add functions pass a fixed name through addRole to Style::addClass and take no
 * earlier role away, so a label given two roles carries both.
 */
#include <VqQtComponents/Components/Widgets/Text.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>

#include <QLabel>

namespace VqQtComponents
{
    namespace
    {
        // A label that is not there has no role to take, like a bar without an expansion button.
        void addRole(QLabel* label, const QString& className)
        {
            if (label)
            {
                Style::addClass(label, className);
            }
        }
    } // namespace

    void Text::addHeadlineStyle(QLabel* label) { addRole(label, QStringLiteral("Headline")); }
    void Text::addTitleStyle(QLabel* label) { addRole(label, QStringLiteral("Title")); }
    void Text::addSubtitleStyle(QLabel* label) { addRole(label, QStringLiteral("Subtitle")); }
    void Text::addMenuStyle(QLabel* label) { addRole(label, QStringLiteral("Menu")); }
    void Text::addLabelStyle(QLabel* label) { addRole(label, QStringLiteral("Label")); }
    void Text::addParagraphStyle(QLabel* label) { addRole(label, QStringLiteral("Paragraph")); }
    void Text::addTooltipStyle(QLabel* label) { addRole(label, QStringLiteral("Tooltip")); }
    void Text::addButtonStyle(QLabel* label) { addRole(label, QStringLiteral("Button")); }
    // From here on the names begin with a small letter and end in "Text"; a style sheet has to
    // match that spelling exactly.
    void Text::addPrimaryStyle(QLabel* label) { addRole(label, QStringLiteral("primaryText")); }
    void Text::addSecondaryStyle(QLabel* label) { addRole(label, QStringLiteral("secondaryText")); }
    void Text::addHighlightedStyle(QLabel* label) { addRole(label, QStringLiteral("highlightedText")); }
    void Text::addBlackStyle(QLabel* label) { addRole(label, QStringLiteral("blackText")); }

    Text::Config Text::defaultConfig()
    {
        return Config{ QColor(QStringLiteral("#94D2FF")) };
    }

    Text::Config Text::loadConfig(QSettings& settings)
    {
        // The default is in place before the read, so the field holds a valid colour from the
        // start.
        Config config = defaultConfig();
        // The group makes the key "Hyperlink/Color". It must be closed again, or the caller's
        // later reads would stay under "Hyperlink".
        settings.beginGroup(QStringLiteral("Hyperlink"));
        readConfigValue(settings, QStringLiteral("Color"), config.hyperlinkColor);
        settings.endGroup();
        return config;
    }
} // namespace VqQtComponents
