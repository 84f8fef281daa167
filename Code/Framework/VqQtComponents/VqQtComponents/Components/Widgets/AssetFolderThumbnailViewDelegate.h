#pragma once
// Paints one tile of the asset folder thumbnail view: a framed rounded box with
// the item's image, for top-level tiles an optional status box and the expand
// button, and the name on up to two lines below; it also places the rename
// editor over the name. The expand/collapse button drawing is shared with the
// view's bands. GUI thread only.

#include <VqQtComponents/Components/Widgets/AssetFolderThumbnailViewConfig.h>

#include <QStyledItemDelegate>

class QFontMetrics;

namespace VqQtComponents
{
    class AssetFolderThumbnailViewDelegate : public QStyledItemDelegate
    {
        Q_OBJECT
    public:
        explicit AssetFolderThumbnailViewDelegate(QObject* parent = nullptr);

        void polish(const AssetFolderThumbnailViewConfig& config);

        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

        //! At most two lines joined by "\n"; an extension goes to the second line without its dot.
        static QString wrapName(const QFontMetrics& metrics, const QString& text, int width);
        //! Open: a right-pointing caret without background (tiles); closed: the band's collapse button.
        static void drawExpandButton(QPainter* painter, const QRect& rect, bool open,
                                     const AssetFolderThumbnailViewConfig::ExpandButton& config);
        //! The tile's image: an icon file path, or a pixmap scaled into `size`; null otherwise.
        static QIcon decorationIcon(const QModelIndex& index, const QSize& size);

        static constexpr int StatusBoxSize = 16;
        static QColor statusBoxColor() { return QColor(34, 34, 34); }

    Q_SIGNALS:
        void RenameThumbnail(const QString& value);

    public Q_SLOTS:
        void editingFinished();

    private:
        void drawName(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, bool allowRich) const;

        AssetFolderThumbnailViewConfig m_config;
    };
} // namespace VqQtComponents
