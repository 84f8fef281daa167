/*
 * Builds the set of measures and colours for the thumbnail view in two layers: fixed defaults
 * first, then whatever the settings file names on top of them. Each reader gets the field by
 * reference and uses its present value as the fallback, so a field has to hold its default before
 * it is read. Nested structures are read inside a settings group of their own, and each group is
 * closed before the next one opens. Nothing is stored between calls; the caller gets a copy.
 */
#include <VqQtComponents/Components/Widgets/AssetFolderThumbnailViewConfig.h>

#include <QSettings>

namespace VqQtComponents
{
    namespace
    {
        // The current content of the field is passed as the fallback, so an absent key leaves it
        // as it was. A key that is there but holds no whole number, such as "wide", gives 0 and
        // not the default, because that is what toInt returns on failure.
        void readInt(QSettings& settings, const QString& key, int& value)
        {
            value = settings.value(key, value).toInt();
        }

        // Same fallback as readInt; a text that is no number becomes 0.0.
        void readReal(QSettings& settings, const QString& key, double& value)
        {
            value = settings.value(key, value).toReal();
        }

        // Colours are taken only from keys the file holds, so an absent key never
        // turns a default into an invalid colour.
        void readColor(QSettings& settings, const QString& key, QColor& value)
        {
            if (settings.contains(key))
            {
                value.setNamedColor(settings.value(key).toString());
            }
        }

        void readThumbnail(QSettings& settings, const QString& group, AssetFolderThumbnailViewConfig::Thumbnail& t)
        {
            // Inside the group "Width" stands for "RootThumbnail/Width" or "ChildThumbnail/Width",
            // which lets both tiles share this reader. Without the matching endGroup the next
            // group would nest, as in "RootThumbnail/ChildThumbnail/Width", and its keys would not
            // be found.
            settings.beginGroup(group);
            readInt(settings, QStringLiteral("Width"), t.width);
            readInt(settings, QStringLiteral("Height"), t.height);
            readReal(settings, QStringLiteral("BorderRadius"), t.borderRadius);
            readInt(settings, QStringLiteral("Padding"), t.padding);
            readColor(settings, QStringLiteral("BackgroundColor"), t.backgroundColor);
            readReal(settings, QStringLiteral("BorderThickness"), t.borderThickness);
            readReal(settings, QStringLiteral("SelectedBorderThickness"), t.selectedBorderThickness);
            readColor(settings, QStringLiteral("BorderColor"), t.borderColor);
            readColor(settings, QStringLiteral("SelectedBorderColor"), t.selectedBorderColor);
            settings.endGroup();
        }
    } // namespace

    AssetFolderThumbnailViewConfig AssetFolderThumbnailViewConfig::defaultConfig()
    {
        AssetFolderThumbnailViewConfig c;
        c.viewportPadding = 8;
        c.topItemsHorizontalSpacing = 18;
        c.topItemsVerticalSpacing = 18;
        c.childrenItemsHorizontalSpacing = 7;
        c.scrollSpeed = 45;
        // The braces fill the fields in the order the header declares them. Swapping two
        // neighbours of one type there, such as width and height, still compiles and silently
        // swaps their values here.
        c.rootThumbnail = { 96, 96, 2.0, 12, QColor("#444444"), 1.0, 1.0, QColor("#222222"), QColor("#1E70EB") };
        c.childThumbnail = { 70, 80, 2.0, 9, QColor("#222222"), 1.0, 1.0, QColor("#383838"), QColor("#FFFFFF") };
        // A caret as high as it is wide when the file names no height.
        c.expandButton = { 15, 2.0, 8.0, 8.0, QColor("#696969"), QColor("#FFFFFF") };
        // In this structure the border colour comes before the background colour, the other way
        // round from a thumbnail: "#222222" is the border, "#444444" the background.
        c.childFrame = { 18, 4.0, QColor("#222222"), QColor("#444444"), 15 };
        return c;
    }

    AssetFolderThumbnailViewConfig AssetFolderThumbnailViewConfig::loadConfig(QSettings& settings)
    {
        AssetFolderThumbnailViewConfig c = defaultConfig();
        // These keys have no prefix, so they are read before a group is opened.
        readInt(settings, QStringLiteral("ViewportPadding"), c.viewportPadding);
        readInt(settings, QStringLiteral("TopItemsHorizontalSpacing"), c.topItemsHorizontalSpacing);
        readInt(settings, QStringLiteral("TopItemsVerticalSpacing"), c.topItemsVerticalSpacing);
        readInt(settings, QStringLiteral("ChildrenItemsHorizontalSpacing"), c.childrenItemsHorizontalSpacing);
        readInt(settings, QStringLiteral("ScrollSpeed"), c.scrollSpeed);
        readThumbnail(settings, QStringLiteral("RootThumbnail"), c.rootThumbnail);
        readThumbnail(settings, QStringLiteral("ChildThumbnail"), c.childThumbnail);
        settings.beginGroup(QStringLiteral("ExpandButton"));
        readInt(settings, QStringLiteral("Width"), c.expandButton.width);
        readReal(settings, QStringLiteral("BorderRadius"), c.expandButton.borderRadius);
        readReal(settings, QStringLiteral("CaretWidth"), c.expandButton.caretWidth);
        readReal(settings, QStringLiteral("CaretHeight"), c.expandButton.caretHeight);
        readColor(settings, QStringLiteral("BackgroundColor"), c.expandButton.backgroundColor);
        readColor(settings, QStringLiteral("CaretColor"), c.expandButton.caretColor);
        settings.endGroup();
        settings.beginGroup(QStringLiteral("ChildFrame"));
        readInt(settings, QStringLiteral("Padding"), c.childFrame.padding);
        readReal(settings, QStringLiteral("BorderRadius"), c.childFrame.borderRadius);
        readColor(settings, QStringLiteral("BackgroundColor"), c.childFrame.backgroundColor);
        readInt(settings, QStringLiteral("CloseButtonWidth"), c.childFrame.closeButtonWidth);
        settings.endGroup();
        return c;
    }
} // namespace VqQtComponents
