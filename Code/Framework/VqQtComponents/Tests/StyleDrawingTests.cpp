/*
 * Checks what the style passes on to its base style and what ends up painted. A recording proxy
 * over Fusion notes the state, rectangle or alignment of selected draw calls, then forwards each
 * call so that real pixels are still produced. The fixture puts that recorder under the style
 * being tested; a test draws through the style or grabs a widget, then reads the recorder. Records
 * pile up across paints, so tests that examine one particular grab clear them first. Widgets that
 * borrow the fixture's style give it back before the test ends.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/TabBar.h>
#include <VqQtComponents/Components/Widgets/TableView.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace
{
    using VqQtComponents::Style;

    // The base under the style: records what reaches it, so a test sees what the style
    // passed on after its own dispatch.
    class RecordingBase : public QProxyStyle
    {
    public:
        // QProxyStyle takes ownership of the Fusion style created here, so nothing else has to
        // delete it.
        RecordingBase()
            : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
        {
        }
        void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                         const QWidget* widget) const override
        {
            if (element == CE_ItemViewItem)
            {
                // The cast gives null for an option of another type, so such a draw is forwarded
                // but not recorded.
                if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option))
                {
                    // Keyed by row and column: a cell painted twice keeps the state of its last
                    // paint.
                    items[{ item->index.row(), item->index.column() }] = item->state;
                }
            }
            if (element == CE_MenuItem)
            {
                ++menuItemDraws;
            }
            QProxyStyle::drawControl(element, option, painter, widget);
        }
        void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const override
        {
            // Marks drawn for anything but a menu, or with no widget at all, are left out, since
            // qobject_cast gives null for them.
            if (element == PE_IndicatorMenuCheckMark && qobject_cast<const QMenu*>(widget))
            {
                checkMarks.push_back(option->rect);
            }
            if (element == PE_IndicatorDockWidgetResizeHandle)
            {
                // A missing option is recorded as not horizontal, so the list keeps one entry per
                // call, in call order.
                handleStates.push_back(option ? bool(option->state & State_Horizontal) : false);
            }
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
        void drawItemText(QPainter* painter, const QRect& rect, int alignment, const QPalette& palette, bool enabled,
                          const QString& text, QPalette::ColorRole textRole) const override
        {
            // The text itself is the key, so labels within a test must differ; a label drawn again
            // overwrites its earlier alignment.
            textAlignments[text] = alignment;
            QProxyStyle::drawItemText(painter, rect, alignment, palette, enabled, text, textRole);
        }

        // The records are mutable because the QStyle drawing functions that fill them are const.
        mutable std::map<std::pair<int, int>, QStyle::State> items;
        mutable int menuItemDraws = 0;
        mutable std::vector<QRect> checkMarks;
        mutable std::vector<bool> handleStates;
        mutable std::map<QString, int> textAlignments;
    };

    class StyleDrawingTest : public VqTest::EditorTest
    {
    protected:
        RecordingBase* base = new RecordingBase; // owned by the style
        // Declared after base, since members are initialised in declaration order and the style is
        // built from that pointer.
        Style style{ base };
    };

    // Compares a plain widget with one flagged through flagToIgnore: the first must get the fixed
    // numbers listed here, the second whatever the base answers.
    TEST_F(StyleDrawingTest, MetricsAndHintsTheStyleDecides)
    {
        QWidget plain;
        QWidget unstyled;
        Style::flagToIgnore(&unstyled);
        struct Case
        {
            QStyle::PixelMetric metric;
            int value;
        };
        const Case cases[] = {
            { QStyle::PM_LayoutLeftMargin, 5 },         { QStyle::PM_LayoutBottomMargin, 5 },
            { QStyle::PM_LayoutHorizontalSpacing, 3 },  { QStyle::PM_LayoutVerticalSpacing, 3 },
            { QStyle::PM_DockWidgetSeparatorExtent, 3 }, { QStyle::PM_HeaderDefaultSectionSizeVertical, 24 },
            { QStyle::PM_ButtonIconSize, 24 },          { QStyle::PM_ToolBarExtensionExtent, 12 },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(style.pixelMetric(c.metric, nullptr, &plain), c.value) << c.metric;
            EXPECT_EQ(style.pixelMetric(c.metric, nullptr, &unstyled), base->pixelMetric(c.metric, nullptr, &unstyled))
                << "a widget without styling gets the base's metric " << c.metric;
        }
        // If the base also answered 5, the left margin case would prove nothing; this shows that
        // the two widgets really get different values.
        EXPECT_NE(style.pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &unstyled), 5);

        // Unlike the metrics above, the step modifier is the same for a flagged widget.
        EXPECT_EQ(style.styleHint(QStyle::SH_SpinBox_StepModifier, nullptr, &unstyled), int(Qt::ShiftModifier));
        EXPECT_EQ(style.styleHint(QStyle::SH_SpinBox_StepModifier, nullptr, &plain), int(Qt::ShiftModifier));
        for (QStyle::StyleHint hint : { QStyle::SH_Menu_SubMenuPopupDelay, QStyle::SH_ComboBox_Popup,
                                        QStyle::SH_ComboBox_PopupFrameStyle, QStyle::SH_ComboBox_UseNativePopup })
        {
            EXPECT_EQ(style.styleHint(hint, nullptr, &plain), 0) << hint;
        }
    }

    TEST_F(StyleDrawingTest, DockResizeHandlesAreHorizontalWhenWide)
    {
        QImage image(40, 40, QImage::Format_ARGB32);
        QPainter painter(&image);
        QStyleOption option;
        // Both calls carry a flag that contradicts the shape. The 30 by 4 handle comes without
        // State_Horizontal and must reach the base with it; the 4 by 30 handle comes with the flag
        // and must lose it. The expected list is therefore true, then false.
        option.rect = QRect(0, 0, 30, 4);
        option.state = QStyle::State_None;
        style.drawPrimitive(QStyle::PE_IndicatorDockWidgetResizeHandle, &option, &painter, nullptr);
        option.rect = QRect(0, 0, 4, 30);
        option.state = QStyle::State_Horizontal;
        style.drawPrimitive(QStyle::PE_IndicatorDockWidgetResizeHandle, &option, &painter, nullptr);
        EXPECT_EQ(base->handleStates, (std::vector<bool>{ true, false }));
    }

    TEST_F(StyleDrawingTest, AHoveredTableRowShowsHoverInEveryCell)
    {
        QStandardItemModel model(3, 3);
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                model.setItem(row, column, new QStandardItem(QStringLiteral("%1,%2").arg(row).arg(column)));
            }
        }
        QTableView table;
        table.setStyle(&style);
        table.setModel(&model);
        table.resize(320, 160);
        ASSERT_TRUE(VqTest::ShowExposed(table));
        // select() does not move the current index, so a focus flag seen on this cell has to come
        // from its selection.
        table.selectionModel()->select(model.index(2, 1), QItemSelectionModel::Select);

        // The pointer over the first cell of the second row.
        const QRect cell = table.visualRect(model.index(1, 0));
        // The pointer rests on column 0 alone, so hover recorded for columns 1 and 2 shows that
        // the state was spread along the row.
        QCursor::setPos(table.viewport()->mapToGlobal(cell.center()));
        // Drops what was recorded while the table was being shown, so the counts below prove that
        // this grab painted the cells.
        base->items.clear();
        (void)table.grab();

        // The map's operator[] inserts an empty state for a cell that was not painted, which is
        // why presence in the hovered row is asserted before its state is read.
        const auto state = [&](int row, int column) { return base->items[std::make_pair(row, column)]; };
        for (int column = 0; column < 3; ++column)
        {
            ASSERT_EQ(base->items.count(std::make_pair(1, column)), 1u) << column;
            EXPECT_TRUE(state(1, column) & QStyle::State_MouseOver) << column;
            EXPECT_FALSE(state(0, column) & QStyle::State_MouseOver) << column;
        }
        EXPECT_TRUE(state(2, 1) & QStyle::State_Selected);
        EXPECT_TRUE(table.hasFocus());
        EXPECT_TRUE(state(2, 1) & QStyle::State_HasFocus);
        EXPECT_FALSE(state(1, 1) & QStyle::State_HasFocus) << "only the selection shows focus";

        table.clearFocus();
        base->items.clear();
        (void)table.grab();
        EXPECT_TRUE(state(2, 1) & QStyle::State_Selected);
        EXPECT_FALSE(state(2, 1) & QStyle::State_HasFocus) << "an unfocused table shows no focus";
        // setStyle() does not take ownership, so the table lets go of the fixture's style here.
        table.setStyle(nullptr);
    }

    TEST_F(StyleDrawingTest, CheckedMenuItemsWithIconsFrameTheIconInsteadOfMarkingOverIt)
    {
        QMenu menu;
        menu.setStyle(&style);
        QPixmap red(16, 16);
        red.fill(Qt::red);
        QAction* withIcon = menu.addAction(QIcon(red), QStringLiteral("With icon"));
        withIcon->setCheckable(true);
        withIcon->setChecked(true);
        QAction* withoutIcon = menu.addAction(QStringLiteral("Without icon"));
        withoutIcon->setCheckable(true);
        withoutIcon->setChecked(true);
        // The menu is not shown, so it is sized by hand before the item geometry is read.
        menu.resize(menu.sizeHint());
        const QRect item = menu.actionGeometry(withIcon);
        // Counts pure red pixels inside the item. QRect's bottom() and right() are the last row
        // and column inside the rectangle, hence the inclusive loops; RGB32 pixels read back
        // opaque, as qRgb builds them, so an exact comparison works.
        const auto redPixels = [&item](const QImage& image) {
            int count = 0;
            for (int y = item.top(); y <= item.bottom(); ++y)
            {
                for (int x = item.left(); x <= item.right(); ++x)
                {
                    count += image.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
                }
            }
            return count;
        };

        base->checkMarks.clear();
        const QImage checked = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The second item is checked too and may record a mark of its own, so just the marks that
        // cross the icon item's rectangle are counted.
        EXPECT_EQ(std::count_if(base->checkMarks.begin(), base->checkMarks.end(), [&](const QRect& r) { return item.intersects(r); }), 0)
            << "no check mark over the icon";

        // Nothing but the check state changes between the two images, so a pixel difference inside
        // the item comes from it.
        withIcon->setChecked(false);
        const QImage unchecked = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(redPixels(checked), 16 * 16) << "the whole icon shows when checked";
        EXPECT_EQ(redPixels(unchecked), 16 * 16);
        // The frame around the icon is what tells the two apart.
        int framed = 0;
        for (int y = item.top(); y <= item.bottom(); ++y)
        {
            for (int x = item.left(); x < item.left() + 26; ++x)
            {
                framed += checked.pixel(x, y) != unchecked.pixel(x, y) ? 1 : 0;
            }
        }
        // Four sides of 16 pixels make 64; the difference must exceed that, so a few stray pixels
        // do not pass for a frame.
        EXPECT_GT(framed, 4 * 16);
        menu.setStyle(nullptr);
    }

    TEST_F(StyleDrawingTest, TabLabelsAreLeftAlignedAndOnlyThey)
    {
        QWidget window;
        auto* tabs = new VqQtComponents::TabBar(&window);
        tabs->addTab(QStringLiteral("Tab label"));
        tabs->setExpanding(true);
        tabs->setGeometry(0, 0, 400, 30);
        // Created after the tab bar, the button lies above it and is painted later, which the
        // check on a lingering alignment relies on.
        auto* button = new QPushButton(QStringLiteral("Button label"), &window);
        button->setGeometry(0, 40, 200, 30);
        // QWidget::setStyle() does not pass a style on to child widgets, so the window, bar and
        // button are each given it.
        for (QWidget* w : std::initializer_list<QWidget*>{ &window, tabs, button })
        {
            w->setStyle(&style);
        }

        (void)window.grab();
        ASSERT_EQ(base->textAlignments.count(QStringLiteral("Tab label")), 1u);
        EXPECT_EQ(base->textAlignments[QStringLiteral("Tab label")], int(Qt::AlignLeft | Qt::AlignVCenter));
        // The override lasts for the tab label only: a button drawn afterwards keeps its centring.
        ASSERT_EQ(base->textAlignments.count(QStringLiteral("Button label")), 1u);
        EXPECT_TRUE(base->textAlignments[QStringLiteral("Button label")] & Qt::AlignHCenter);

        // Without the style the same bar centres its label.
        RecordingBase plain;
        for (QWidget* w : std::initializer_list<QWidget*>{ &window, tabs, button })
        {
            w->setStyle(&plain);
        }
        (void)window.grab();
        EXPECT_TRUE(plain.textAlignments[QStringLiteral("Tab label")] & Qt::AlignHCenter);
        // plain was declared after the window and is destroyed before it, so the widgets must drop
        // it first.
        for (QWidget* w : std::initializer_list<QWidget*>{ &window, tabs, button })
        {
            w->setStyle(nullptr);
        }
    }
} // namespace
