/*
 * Declares an item view that keeps its own tile geometry and its own selection rules on top of
 * QAbstractItemView. The layout members are filled by updateGeometries and read by the geometry
 * overrides and paintEvent. The mouse overrides share one stored press, the last mouse position
 * and the rubber band state, all valid for a single gesture. Results leave through the signals,
 * whose listeners may delete the view.
 */
#pragma once
// The asset browser's grid of thumbnails: the rows under the root flow as large
// tiles; an expandable tile opens in place and its children flow as smaller
// tiles in a framed band right after it, closed again from the band's end.
// Selection by click, Ctrl/Shift-click and a rubber band; dragging selected
// tiles starts a drag with a composed image. The search-results mode flattens
// the whole model into one flow of the matching items. GUI thread only.

#include <VqQtComponents/Components/Widgets/AssetFolderThumbnailViewConfig.h>
#include <VqQtComponents/Components/Widgets/ScrollBar.h>

#include <QAbstractItemView>
#include <QHash>
#include <QItemSelection>
#include <QPersistentModelIndex>
#include <QSet>
#include <QVector>

#include <memory>

class QMouseEvent;
class QTimer;

namespace VqQtComponents
{
    class AssetFolderThumbnailViewDelegate;
    class Style;

    class AssetFolderThumbnailView : public QAbstractItemView
    {
        Q_OBJECT
        Q_PROPERTY(ThumbnailSize thumbnailSize READ thumbnailSize WRITE setThumbnailSize)
    public:
        using Config = AssetFolderThumbnailViewConfig;
        enum class ThumbnailSize
        {
            Small,
            Medium,
            Large
        };
        Q_ENUM(ThumbnailSize)

        static Config defaultConfig() { return Config::defaultConfig(); }
        static Config loadConfig(QSettings& settings) { return Config::loadConfig(settings); }

        explicit AssetFolderThumbnailView(QWidget* parent = nullptr);
        ~AssetFolderThumbnailView() override;

        void setThumbnailSize(ThumbnailSize size);
        ThumbnailSize thumbnailSize() const;
        int rootThumbnailSizeInPixels() const;
        int childThumbnailSizeInPixels() const;

        void SetShowSearchResultsMode(bool searchMode);
        bool InSearchResultsMode() const;

        void setRootIndex(const QModelIndex& index) override;
        void reset() override;
        bool isExpandable(const QModelIndex& index) const;

        QModelIndex indexAt(const QPoint& point) const override;
        // Takes content coordinates, whereas indexAt takes viewport coordinates and adds the
        // scroll offsets before it calls this.
        QModelIndex indexAtPos(const QPoint& contentPoint) const;
        QRect visualRect(const QModelIndex& index) const override;
        void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

        // Blocks until the drag ends; a caller must check that the view still exists before using
        // it again.
        void StartCustomDrag(const QModelIndexList& indexes, Qt::DropActions supportedActions);
        QImage CreateDragImage(const QModelIndexList& indexes) const;
        void ClearQueuedMouseEvent();

        void polish(const Config& config);
        static bool polish(Style* style, QWidget* widget, const ScrollBar::Config& scrollBarConfig, const Config& config);

        //! Band rectangles of each opened item, in layout order (content coordinates).
        QVector<QRect> bandRects(const QModelIndex& parent) const;

    Q_SIGNALS:
        void rootIndexChanged(const QModelIndex& index);
        // The index is invalid when the menu was asked for on free ground.
        void contextMenu(const QModelIndex& index);
        void afterRename(const QString& value);
        // Sent when a click on free ground cleared a selection, not for other ways of deselecting.
        void deselected();
        void selectionChangedSignal(const QItemSelection& selected, const QItemSelection& deselected);

    protected Q_SLOTS:
        void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
        void rowsInserted(const QModelIndex& parent, int start, int end) override;
        void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
        void updateGeometries() override;

    protected:
        QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
        int horizontalOffset() const override;
        int verticalOffset() const override;
        bool isIndexHidden(const QModelIndex& index) const override;
        void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
        QRegion visualRegionForSelection(const QItemSelection& selection) const override;

        void paintEvent(QPaintEvent* event) override;
        void mousePressEvent(QMouseEvent* event) override;
        void mouseMoveEvent(QMouseEvent* event) override;
        void mouseReleaseEvent(QMouseEvent* event) override;
        void mouseDoubleClickEvent(QMouseEvent* event) override;
        void contextMenuEvent(QContextMenuEvent* event) override;

    private:
        // One rectangle for each row the band runs over: if five children wrap after the third,
        // there are two, and the last one carries the close button.
        struct ChildFrame
        {
            QPersistentModelIndex parent;
            QVector<QRect> rects;
        };
        void layoutFlow(const QModelIndex& parent, int& x, int& y, int h);
        void selectRubberBand();
        // Needs a stored press and takes it out of m_queuedPress; the view may be gone on return.
        void processQueuedPress();
        QRect collapseButton(const ChildFrame& frame) const;

        AssetFolderThumbnailViewDelegate* m_delegate;
        // Content coordinates of the items placed by the last layout. Persistent keys follow their
        // items when rows shift before the next one.
        QHash<QPersistentModelIndex, QRect> m_itemGeometries;
        QVector<ChildFrame> m_childFrames;
        // Changed at once by a click on a button, while the geometry follows with the delayed
        // layout.
        QSet<QPersistentModelIndex> m_expandedItems;
        ThumbnailSize m_thumbnailSize = ThumbnailSize::Small;
        Config m_config;
        bool m_searchResultsMode = false;
        // The selection from before the rubber band, which Shift and Ctrl combine with the covered
        // tiles.
        QItemSelection m_selectionAtPress;
        // Null when no click, drag or rubber band is pending.
        std::unique_ptr<QMouseEvent> m_queuedPress;
        // Viewport coordinates, like the position in the stored press.
        QPoint m_mousePosition;
        bool m_rubberBandActive = false;
        QTimer* m_rubberBandTimer;
        // In milliseconds, so the selection follows the band about 33 times a second at most.
        int m_rubberBandInterval = 30;
        // An alpha of 20 out of 255 is about 8 percent, so the tiles stay visible beneath.
        QColor m_rubberBandFill = QColor(255, 255, 255, 20);
        QColor m_rubberBandOutline = QColor(255, 255, 255);
    };
} // namespace VqQtComponents
