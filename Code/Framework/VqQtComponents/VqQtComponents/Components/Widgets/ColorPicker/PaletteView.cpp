/*
 * Lays a palette's colours out as a grid and handles construction, configuration, layout,
 * painting, selection and keyboard movement for it. The grid is not stored: itemPosition derives a
 * cell from its index, the column count, the spacings, the cell size and the viewport's margins,
 * and painting, hit testing, selection and placing the add button all go through it.
 * updateItemLayout computes the column and row counts and the size hint, so it has to run after a
 * change to the width, the metrics or the number of colours. Model signals lead back to a delayed
 * relayout and to the add button's enabled state.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteView.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/AddSwatch.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorController.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteItemDelegate.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/PaletteModel.h>

#include <QAction>
#include <QPainter>
#include <QSettings>
#include <QStyleOption>

namespace VqQtComponents
{
    namespace
    {
        // The eleven colours of a new palette, as 8-bit red, green and blue.
        constexpr int DefaultColors[][3] = {
            { 191, 40, 40 }, { 233, 169, 68 }, { 132, 89, 50 }, { 146, 209, 72 }, { 173, 41, 216 }, { 155, 155, 155 },
            { 180, 202, 154 }, { 110, 93, 129 }, { 119, 207, 168 }, { 83, 85, 81 }, { 77, 116, 33 },
        };
    } // namespace

    // These values stand wherever the settings name none; the spacings of 4 equal the view's own
    // initial ones.
    PaletteView::Config PaletteView::defaultConfig()
    {
        return Config{ 1, QColor(Qt::white), QSize(0, 0), 4, 4 };
    }

    PaletteView::Config PaletteView::loadConfig(QSettings& settings)
    {
        // Starting from the defaults lets a missing key keep a usable value.
        Config config = defaultConfig();
        settings.beginGroup(QStringLiteral("DropIndicator"));
        // The test matters because toInt on a missing value gives 0, which would replace the
        // default width of 1.
        if (settings.contains(QStringLiteral("width")))
        {
            config.dropIndicatorWidth = settings.value(QStringLiteral("width")).toInt();
        }
        if (settings.contains(QStringLiteral("color")))
        {
            config.dropIndicatorColor = settings.value(QStringLiteral("color")).value<QColor>();
        }
        // The group must be closed first, as the remaining keys are read from the level the caller
        // had set.
        settings.endGroup();
        readConfigValue(settings, QStringLiteral("MarginSize"), config.marginSize);
        readConfigValue(settings, QStringLiteral("HorizontalSpacing"), config.horizontalSpacing);
        readConfigValue(settings, QStringLiteral("VerticalSpacing"), config.verticalSpacing);
        return config;
    }

    bool PaletteView::polish(QStyle* style, QWidget* widget, const Config& config)
    {
        // The cast also yields null for a null widget, so that case returns false as well.
        auto* view = qobject_cast<PaletteView*>(widget);
        if (!view)
        {
            return false;
        }
        // The drop indicator's width and colour are not kept in the view; drawDropIndicator gets
        // them from the configuration passed to it.
        view->setMarginSize(config.marginSize);
        view->setItemHorizontalSpacing(config.horizontalSpacing);
        view->setItemVerticalSpacing(config.verticalSpacing);
        Style::repolishOnSettingsChange(style, widget);
        return true;
    }

    // The add button is a child of the viewport, not of the view, so the cell positions, which are
    // in viewport coordinates, can be used to move it directly.
    PaletteView::PaletteView(Palette* palette, Internal::ColorController* controller, QUndoStack* undoStack, QWidget* parent)
        : QAbstractItemView(parent)
        , m_palette(palette)
        , m_model(new PaletteModel(palette, undoStack, this))
        , m_delegate(new PaletteItemDelegate(this))
        , m_controller(controller)
        , m_undoStack(undoStack)
        , m_addColorButton(new Internal::AddSwatch(viewport()))
    {
        // With a fixed vertical policy the height follows sizeHint, which is how the view grows by
        // a row instead of scrolling.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::ClickFocus);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDefaultDropAction(Qt::MoveAction);
        viewport()->setContentsMargins(0, 0, 0, 0);

        // This has to precede buildContextMenu, which connects to the selection model that setting
        // the model creates.
        setModel(m_model);
        setItemDelegate(m_delegate);

        m_addColorButton->setObjectName(QStringLiteral("addColorButton"));
        m_addColorButton->setFixedSize(m_itemSize);

        connect(m_controller, &Internal::ColorController::colorChanged, this, &PaletteView::onColorChanged);
        connect(m_addColorButton, &Internal::AddSwatch::clicked, this, &PaletteView::addCurrentColor);
        // The signals connected here report later changes only, so the first state is set by hand.
        m_addColorButton->setEnabled(!contains(m_controller->color()));
        // The palette also changes by undo, redo, paste, drops and other views: the button follows
        // whether it holds the current colour, so that a click never adds that colour twice.
        const auto followPalette = [this] { onColorChanged(m_controller->color()); };
        connect(m_model, &QAbstractItemModel::rowsInserted, this, followPalette);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, followPalette);
        connect(m_model, &QAbstractItemModel::dataChanged, this, followPalette);
        connect(m_model, &QAbstractItemModel::modelReset, this, followPalette);

        // The actions are created here, and handleSelectionChanged uses them without a null test,
        // so nothing may change the selection before this call.
        buildContextMenu();
    }

    bool PaletteView::isGammaEnabled() const
    {
        return m_gammaEnabled;
    }

    double PaletteView::gamma() const
    {
        return m_gamma;
    }

    bool PaletteView::contains(const VQ::Color& color) const
    {
        return m_palette->containsColor(color);
    }

    // Index 7 in five columns is column 2, row 1; with 16 x 16 cells, spacings of 4 and no margins
    // that gives (40, 20). An index equal to the number of colours is valid and names the add
    // button's cell.
    QPoint PaletteView::itemPosition(int index) const
    {
        const QRect contents = viewport()->contentsRect();
        // The column count is 0 until the first layout, and the divisions below need at least 1.
        const int columns = qMax(1, m_columns);
        const int column = index % columns;
        const int row = index / columns;
        return QPoint(
            contents.left() + column * (m_itemHorizontalSpacing + m_itemSize.width()),
            contents.top() + row * (m_itemSize.height() + m_itemVerticalSpacing));
    }

    QRect PaletteView::itemGeometry(int index) const
    {
        return QRect(itemPosition(index), m_itemSize);
    }

    void PaletteView::addDefaultRGBColors()
    {
        QVector<VQ::Color> colors;
        for (const auto& rgb : DefaultColors)
        {
            // The float divisor is needed, since integer division would turn every channel below
            // 255 into 0; 191 becomes about 0.749.
            colors.append(VQ::Color(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f));
        }
        m_model->insertColors(m_model->rowCount(), colors.cbegin(), colors.cend(), true);
    }

    void PaletteView::setItemSize(const QSize& size)
    {
        if (size == m_itemSize)
        {
            return;
        }
        m_itemSize = size;
        // The button keeps the size of a cell, so it fills the free cell that updateGeometries
        // moves it to.
        m_addColorButton->setFixedSize(size);
        updateItemLayout();
    }

    void PaletteView::setItemHorizontalSpacing(int spacing)
    {
        if (spacing == m_itemHorizontalSpacing)
        {
            return;
        }
        m_itemHorizontalSpacing = spacing;
        updateItemLayout();
    }

    void PaletteView::setItemVerticalSpacing(int spacing)
    {
        if (spacing == m_itemVerticalSpacing)
        {
            return;
        }
        m_itemVerticalSpacing = spacing;
        updateItemLayout();
    }

    // The margins go on the viewport because itemPosition and updateItemLayout measure from its
    // contents rectangle: a size of 3 x 2 starts the first swatch at (3, 2).
    void PaletteView::setMarginSize(const QSize& size)
    {
        const QMargins margins(size.width(), size.height(), size.width(), size.height());
        if (viewport()->contentsMargins() != margins)
        {
            viewport()->setContentsMargins(margins);
        }
        updateItemLayout();
    }

    // updateItemLayout is what fills this value; until it has run with a model, the size is the
    // invalid default one.
    QSize PaletteView::sizeHint() const
    {
        return m_cachedSizeHint;
    }

    // A small width lets a layout make the view narrower than its present rows, which then wrap
    // into fewer columns.
    QSize PaletteView::minimumSizeHint() const
    {
        return QSize(8, 8);
    }

    void PaletteView::setModel(QAbstractItemModel* model)
    {
        QAbstractItemView::setModel(model);
        // The base class installs its new selection model through setSelectionModel, which
        // connects it already; the connection is made once.
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &PaletteView::handleSelectionChanged,
                Qt::UniqueConnection);
    }

    void PaletteView::setSelectionModel(QItemSelectionModel* selectionModel)
    {
        QAbstractItemView::setSelectionModel(selectionModel);
        connect(this->selectionModel(), &QItemSelectionModel::selectionChanged, this, &PaletteView::handleSelectionChanged,
                Qt::UniqueConnection);
    }

    QRect PaletteView::visualRect(const QModelIndex& index) const
    {
        return index.isValid() ? itemGeometry(index.row()) : QRect();
    }

    // Nothing to do, as cells sit at fixed viewport positions and both offsets are 0.
    void PaletteView::scrollTo(const QModelIndex&, ScrollHint)
    {
    }

    // Gaps, margins and the add button's cell give an invalid index. The context menu and the drop
    // code rely on that to tell a swatch from the space around it.
    QModelIndex PaletteView::indexAt(const QPoint& point) const
    {
        if (!model())
        {
            return {};
        }
        const int count = model()->rowCount();
        for (int i = 0; i < count; ++i)
        {
            if (itemGeometry(i).contains(point))
            {
                return model()->index(i, 0);
            }
        }
        return {};
    }

    void PaletteView::setGammaEnabled(bool enabled)
    {
        if (enabled == m_gammaEnabled)
        {
            return;
        }
        m_gammaEnabled = enabled;
        viewport()->update();
    }

    // The value is stored and a repaint requested; paintEvent itself applies no gamma to what it
    // hands the delegate.
    void PaletteView::setGamma(double gamma)
    {
        // The comparison is relative, so a change of less than about one part in 10^12 counts as
        // none.
        if (qFuzzyCompare(gamma, m_gamma))
        {
            return;
        }
        m_gamma = gamma;
        viewport()->update();
    }

    void PaletteView::tryAddColor(const VQ::Color& color)
    {
        m_model->appendColor(color);
    }

    void PaletteView::handleSelectionChanged(const QItemSelection&, const QItemSelection&)
    {
        // The whole selection is read instead of the two arguments, which describe only what
        // changed.
        const bool hasSelection = !selectionModel()->selection().isEmpty();
        m_cutAction->setEnabled(hasSelection);
        m_copyAction->setEnabled(hasSelection);
        m_removeAction->setEnabled(hasSelection);
        // A right press may select a swatch just to open the menu on it, so the colours are not
        // announced while that button counts as down. The actions above are updated regardless,
        // since the menu is about to show them.
        if (!m_rightButtonDown)
        {
            Q_EMIT selectedColorsChanged(colorsFromIndexes(selectionModel()->selectedIndexes()));
        }
    }

    void PaletteView::onColorChanged(const VQ::Color& color)
    {
        m_addColorButton->setEnabled(!contains(color));
    }

    void PaletteView::addCurrentColor()
    {
        m_model->appendColor(m_controller->color());
        m_addColorButton->setEnabled(!contains(m_controller->color()));
    }

    void PaletteView::paintEvent(QPaintEvent* event)
    {
        QAbstractItemView::paintEvent(event);
        if (!model())
        {
            return;
        }
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        const int count = model()->rowCount();
        // Each swatch is painted on every call, whatever region the event names.
        for (int row = 0; row < count; ++row)
        {
            const QModelIndex index = model()->index(row, 0);
            QStyleOptionViewItem option;
            option.rect = itemGeometry(row);
            option.state = QStyle::State_None;
            if (selectionModel()->isSelected(index))
            {
                option.state |= QStyle::State_Selected;
            }
            // The current swatch gets the focus state whether or not it is selected, so the
            // delegate can tell the two apart.
            if (index == currentIndex())
            {
                option.state |= QStyle::State_HasFocus;
            }
            itemDelegate(index)->paint(&painter, option, index);
        }
        // Painted after the swatches so that the indicator lies on top of them. The rectangle is
        // null when no drop place is to be shown.
        if (!m_dropIndicatorRect.isNull())
        {
            QStyleOption option;
            option.initFrom(this);
            option.rect = m_dropIndicatorRect;
            style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, &painter, this);
        }
    }

    void PaletteView::resizeEvent(QResizeEvent* event)
    {
        QAbstractItemView::resizeEvent(event);
        updateItemLayout();
    }

    void PaletteView::rowsInserted(const QModelIndex& parent, int start, int end)
    {
        QAbstractItemView::rowsInserted(parent, start, end);
        // The layout is put off until control returns to the event loop, so several insertions in
        // a row cost one pass, which ends in updateGeometries.
        scheduleDelayedItemsLayout();
    }

    void PaletteView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
    {
        QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
        // The rows still exist at this point and rowCount still includes them; the delay is what
        // makes the layout see the reduced count.
        scheduleDelayedItemsLayout();
    }

    void PaletteView::updateItemLayout()
    {
        if (!model())
        {
            return;
        }
        const QRect contents = viewport()->contentsRect();
        const int hs = m_itemHorizontalSpacing;
        const int vs = m_itemVerticalSpacing;
        // One gap is added to the width before dividing by the step, because the last column needs
        // no gap after it. For cells of 16 and a spacing of 4, a width of 96 gives (96 + 4) / 20 =
        // 5 columns, exactly 5 * 16 + 4 * 4.
        const int step = hs + m_itemSize.width();
        // With five columns, 4 colours give (4 + 5) / 5 = 1 row, the button taking the fifth cell,
        // while 5 colours give 10 / 5 = 2 rows.
        const int count = model()->rowCount();
        // A zero-sized cell with no spacing would divide by zero: it gets one column.
        m_columns = step > 0 ? qMax(1, (contents.width() + hs) / step) : 1;
        // One cell beyond the last swatch is always laid out, for the add button.
        m_rows = (count + m_columns) / m_columns;

        const QMargins margins = viewport()->contentsMargins();
        const int frame = 2 * frameWidth();
        // Every column and row counts with its gap and the one after the last is taken off again:
        // 5 columns and 2 rows of the example cells need 96 x 36, plus margins and frame.
        const QSize hint(
            margins.left() + m_columns * step - (m_columns ? hs : 0) + margins.right() + frame,
            margins.top() + m_rows * (vs + m_itemSize.height()) - (m_rows ? vs : 0) + margins.bottom() + frame);
        // A new hint makes the parent layout resize the view, and resizeEvent comes back here;
        // announcing only a real change ends that cycle.
        if (hint != m_cachedSizeHint)
        {
            m_cachedSizeHint = hint;
            updateGeometry();
        }
    }

    void PaletteView::updateGeometries()
    {
        // The column count must be current before itemPosition is asked for the button's cell.
        updateItemLayout();
        if (model())
        {
            const QPoint cell = itemPosition(model()->rowCount());
            m_addColorButton->move(
                cell + QPoint((m_itemSize.width() - m_addColorButton->width()) / 2,
                              (m_itemSize.height() - m_addColorButton->height()) / 2));
        }
        QAbstractItemView::updateGeometries();
    }

    QModelIndex PaletteView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
    {
        // An invalid result leaves the current swatch as it is, here and in the cases below.
        if (!model() || model()->rowCount() == 0)
        {
            return {};
        }
        const int count = model()->rowCount();
        const int columns = qMax(1, m_columns);
        const QModelIndex current = currentIndex();
        int target = -1;
        switch (cursorAction)
        {
        // Home and End need no current swatch, so they are handled before the test for one.
        case MoveHome:
            target = 0;
            break;
        case MoveEnd:
            target = count - 1;
            break;
        case MovePageUp:
        case MovePageDown:
            break;
        default:
        {
            if (!current.isValid())
            {
                return {};
            }
            const int c = current.row();
            const int column = c % columns;
            const int row = c / columns;
            switch (cursorAction)
            {
            case MoveUp:
                target = row > 0 ? (row - 1) * columns + column : -1;
                break;
            // The last row may be partly filled: with 7 swatches in five columns, down from 1
            // reaches 6, but down from 3 gives 8, which the test at the end rejects.
            case MoveDown:
                target = row + 1 < m_rows ? (row + 1) * columns + column : -1;
                break;
            // Left and right stop at the edge of the row, unlike next and previous, which run
            // through all swatches and wrap at the ends.
            case MoveLeft:
                target = column > 0 ? c - 1 : -1;
                break;
            case MoveRight:
                target = column + 1 < columns ? c + 1 : -1;
                break;
            case MoveNext:
                target = c + 1 < count ? c + 1 : 0;
                break;
            case MovePrevious:
                target = c > 0 ? c - 1 : count - 1;
                break;
            default:
                break;
            }
        }
        }
        // The add button's cell and beyond are no move.
        if (target < 0 || target >= count)
        {
            return {};
        }
        return model()->index(target, 0);
    }

    int PaletteView::horizontalOffset() const
    {
        return 0;
    }

    int PaletteView::verticalOffset() const
    {
        return 0;
    }

    bool PaletteView::isIndexHidden(const QModelIndex&) const
    {
        return false;
    }

    void PaletteView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags)
    {
        QItemSelection selection;
        const int count = model() ? model()->rowCount() : 0;
        for (int i = 0; i < count; ++i)
        {
            // Touching a cell is enough to select it. Each hit becomes a range of its own, as the
            // swatches under a rectangle need not be consecutive rows.
            if (itemGeometry(i).intersects(rect))
            {
                const QModelIndex index = model()->index(i, 0);
                selection.select(index, index);
            }
        }
        // The call is made for an empty selection too, so that flags which clear the old selection
        // still take effect when the rectangle hits no swatch.
        selectionModel()->select(selection, flags);
    }

    QRegion PaletteView::visualRegionForSelection(const QItemSelection& selection) const
    {
        QRegion region;
        for (const QModelIndex& index : selection.indexes())
        {
            region += visualRect(index);
        }
        return region;
    }
} // namespace VqQtComponents
