#pragma once
// The sizes, spacings and colours of the asset folder thumbnail view and its
// tiles, read from "AssetFolderThumbnailViewConfig.ini".

#include <QColor>

class QSettings;

namespace VqQtComponents
{
    struct AssetFolderThumbnailViewConfig
    {
        struct Thumbnail
        {
            int width;
            int height;
            double borderRadius;
            int padding;
            QColor backgroundColor;
            double borderThickness;
            double selectedBorderThickness;
            QColor borderColor;
            QColor selectedBorderColor;
        };
        struct ExpandButton
        {
            int width;
            double borderRadius;
            double caretWidth;
            double caretHeight;
            QColor backgroundColor;
            QColor caretColor;
        };
        struct ChildFrame
        {
            int padding;
            double borderRadius;
            QColor borderColor;
            QColor backgroundColor;
            int closeButtonWidth;
        };

        int viewportPadding;
        int topItemsHorizontalSpacing;
        int topItemsVerticalSpacing;
        int childrenItemsHorizontalSpacing;
        int scrollSpeed;
        Thumbnail rootThumbnail;
        Thumbnail childThumbnail;
        ExpandButton expandButton;
        ChildFrame childFrame;

        static AssetFolderThumbnailViewConfig defaultConfig();
        //! Missing keys keep their defaults; a colour text Qt cannot parse gives an invalid colour.
        static AssetFolderThumbnailViewConfig loadConfig(QSettings& settings);
    };

    //! Item data roles the view and its delegate read.
    namespace AssetFolderThumbnailRoles
    {
        constexpr int Expandable = Qt::UserRole + 1000;
        constexpr int TopLevel = Qt::UserRole + 1001;
        constexpr int ShownInSearchResults = Qt::UserRole + 1003;
        //! Whether the display text is rich text; without it a tile shows the text as plain text.
        constexpr int NameIsRichText = Qt::UserRole + 1004;
    } // namespace AssetFolderThumbnailRoles
} // namespace VqQtComponents
