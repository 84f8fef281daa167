#pragma once
// One palette shown as a wrapping grid of equally sized swatches, followed by an
// add button in the next free cell. Clicks and the keyboard select swatches and
// the selection is announced as a list of colours; the add button appends the
// colour controller's current colour and is enabled only while the palette lacks
// it. Cut, copy, paste, remove and "Update to current" work from a context menu
// and their shortcuts, and swatches drag within a view, between views and in
// from other widgets as palette mime data. Every change goes through the palette
// model's undo commands on the shared undo stack; a command made of several
// changes (cut, paste, a drag) is one named undo macro.
//
// The view never scrolls; its size hint is the height of the laid-out rows.
// Spacing, margins and the drop indicator come from the style's configuration
// (Config, read from "ColorPicker/PaletteViewConfig.ini"). GUI thread only.

#include <VqQtComponents/Components/Widgets/ColorPicker/Palette.h>

#include <QAbstractItemView>
#include <QColor>
#include <QVector>

class QMenu;
class QSettings;
class QUndoStack;

namespace VqQtComponents
{
    class PaletteItemDelegate;
    class PaletteModel;

    namespace Internal
    {
        class AddSwatch;
        class ColorController;
    } // namespace Internal

    class PaletteView : public QAbstractItemView
    {
        Q_OBJECT
        Q_PROPERTY(bool gammaEnabled READ isGammaEnabled WRITE setGammaEnabled)
        Q_PROPERTY(double gamma READ gamma WRITE setGamma)
    public:
        struct Config
        {
            int dropIndicatorWidth;
            QColor dropIndicatorColor;
            QSize marginSize;
            int horizontalSpacing;
            int verticalSpacing;
        };
        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        //! Applies the configuration to a palette view; false for any other widget.
        static bool polish(QStyle* style, QWidget* widget, const Config& config);
        //! The drop feedback for QStyle::PE_IndicatorItemViewItemDrop, whose option rectangle
        //! is the view's drop indicator rectangle: a rounded frame around a swatch for a drop
        //! onto it, else a vertical line in the gap. False, with nothing drawn, for other widgets.
        static bool drawDropIndicator(const QStyle* style, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget, const Config& config);

        //! The palette, controller and undo stack are not owned.
        PaletteView(Palette* palette, Internal::ColorController* controller, QUndoStack* undoStack,
                    QWidget* parent = nullptr);

        bool isGammaEnabled() const;
        double gamma() const;
        bool contains(const VQ::Color& color) const;

        //! The cell of swatch i (i = count is the add button's cell), in viewport coordinates.
        QRect itemGeometry(int index) const;
        QPoint itemPosition(int index) const;

        //! Appends eleven default colours directly: not undoable, no duplicate test.
        void addDefaultRGBColors();

        void setItemSize(const QSize& size);
        void setItemHorizontalSpacing(int spacing);
        void setItemVerticalSpacing(int spacing);
        //! Viewport margins (w, h, w, h) for a size w x h.
        void setMarginSize(const QSize& size);

        QSize sizeHint() const override;
        QSize minimumSizeHint() const override;
        void setModel(QAbstractItemModel* model) override;
        void setSelectionModel(QItemSelectionModel* selectionModel) override;
        QRect visualRect(const QModelIndex& index) const override;
        void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
        QModelIndex indexAt(const QPoint& point) const override;

        //! The selected colours onto the clipboard.
        void copy() const;
        //! Copy, then remove the selection: one undo step.
        void cut();
        //! Each selected range is one undoable removal, highest first.
        void removeSelection();
        //! The clipboard's colours go onto the selected swatches in order; colours left over
        //! are inserted after the last selected swatch (or at the end), swatches left over
        //! are removed. Colours the palette already holds only select their swatches. One
        //! undo step.
        void paste();

        //! Whether a drag may drop here, and where: index is the swatch dropped onto, row
        //! the insertion row (-1 for a drop onto a swatch).
        bool canDrop(QDropEvent* event);
        bool canDrop(QDropEvent* event, QModelIndex& index, int& row);
        //! -1 on a swatch; else the swatch whose insertion zone (its left gap and itself,
        //! with the row gaps above and below) holds the point; else the count of colours.
        int getRootRow(const QPoint& point, const QModelIndex& index) const;
        //! The swatch for a valid index; the gap before cell row otherwise; null for row -1.
        QRect getDropIndicatorRect(const QModelIndex& index, int row) const;

    Q_SIGNALS:
        void selectedColorsChanged(const QVector<VQ::Color>& selectedColors);
        //! A context menu asked for outside any swatch, at the global position.
        void unselectedContextMenuRequested(const QPoint& position);

    public Q_SLOTS:
        void setGammaEnabled(bool enabled);
        void setGamma(double gamma);
        //! The undoable append; adds even a colour already present (callers test contains).
        void tryAddColor(const VQ::Color& color);

    protected Q_SLOTS:
        void handleSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

    protected:
        void mousePressEvent(QMouseEvent* event) override;
        void mouseReleaseEvent(QMouseEvent* event) override;
        void paintEvent(QPaintEvent* event) override;
        void resizeEvent(QResizeEvent* event) override;
        void contextMenuEvent(QContextMenuEvent* event) override;
        void dragEnterEvent(QDragEnterEvent* event) override;
        void dragMoveEvent(QDragMoveEvent* event) override;
        void dragLeaveEvent(QDragLeaveEvent* event) override;
        void dropEvent(QDropEvent* event) override;
        void rowsInserted(const QModelIndex& parent, int start, int end) override;
        void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
        void updateGeometries() override;
        QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
        int horizontalOffset() const override;
        int verticalOffset() const override;
        bool isIndexHidden(const QModelIndex& index) const override;
        void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
        QRegion visualRegionForSelection(const QItemSelection& selection) const override;
        void startDrag(Qt::DropActions supportedActions) override;

    private:
        void onColorChanged(const VQ::Color& color);
        void addCurrentColor();
        void updateToCurrent();
        void updateItemLayout();
        void buildContextMenu();
        void testPaste();
        void testUpdateToCurrent();
        void clearDropFeedback();

        Palette* m_palette;
        PaletteModel* m_model;
        PaletteItemDelegate* m_delegate;
        Internal::ColorController* m_controller;
        QUndoStack* m_undoStack;
        bool m_gammaEnabled = false;
        double m_gamma = 1.0;
        int m_rows = 0;
        int m_columns = 0;
        QSize m_cachedSizeHint;
        QSize m_itemSize = QSize(16, 16);
        int m_itemHorizontalSpacing = 4;
        int m_itemVerticalSpacing = 4;
        bool m_dropOnItem = false;
        QRect m_dropIndicatorRect;
        Internal::AddSwatch* m_addColorButton;
        QMenu* m_menu = nullptr;
        QAction* m_cutAction = nullptr;
        QAction* m_copyAction = nullptr;
        QAction* m_pasteAction = nullptr;
        QAction* m_removeAction = nullptr;
        QAction* m_updateToCurrentAction = nullptr;
        bool m_rightButtonDown = false;
    };
} // namespace VqQtComponents
