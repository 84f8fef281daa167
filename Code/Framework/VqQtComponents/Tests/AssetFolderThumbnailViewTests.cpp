/*
 * Lays out a small tree in the thumbnail view, sends it mouse events and compares rectangles,
 * selections and signals with numbers worked out by hand. The items sit under a folder item that
 * serves as the view's root, so the tiles are that folder's children and a tile's own children
 * appear in a band when it is expanded. Rectangles are valid after a layout pass, which is why one
 * is forced after a resize or a click that opens or closes a band. Drags are observed through the
 * model: the view asks it for data and gets none, so the test goes on at once.
 */
#include <VqQtComponents/Components/Widgets/AssetFolderThumbnailView.h>

#include <VqQtComponents/Components/Style.h>

#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QDir>
#include <QStyleFactory>
#include <fstream>

#include <QApplication>
#include <QContextMenuEvent>
#include <QScrollBar>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::AssetFolderThumbnailView;
    using VqQtComponents::AssetFolderThumbnailViewConfig;
    namespace Roles = VqQtComponents::AssetFolderThumbnailRoles;

    // Opens the protected cursor interface of the view to the tests. The constants give the
    // protected enumerators public names.
    class ExposedView : public AssetFolderThumbnailView
    {
    public:
        using AssetFolderThumbnailView::moveCursor;
        using AssetFolderThumbnailView::CursorAction;
        static constexpr CursorAction Previous = MovePrevious, Next = MoveNext, Home = MoveHome, End = MoveEnd, Up = MoveUp;
    };

    // Records what a drag asked for and offers no data, so that no drag loop runs.
    class NoDataModel : public QStandardItemModel
    {
    public:
        QMimeData* mimeData(const QModelIndexList& indexes) const override
        {
            asked.append(indexes.size());
            // Without data there is nothing to drag, so no nested event loop starts that would
            // wait for a real mouse.
            return nullptr;
        }
        // Holds the number of indexes of each request, in order. Mutable because mimeData() is
        // const.
        mutable QList<int> asked;
    };

    // Tiles of "a", "b", ... under an invisible folder item, as the browser's model has them.
    class AssetFolderThumbnailViewTest : public VqTest::EditorTest
    {
    protected:
        // The tiles are made children of a folder item. The root is set after the model, because
        // setting a model resets the root.
        void SetUp() override
        {
            m_folder = new QStandardItem("folder");
            m_model.appendRow(m_folder);
            for (const char* name : { "a", "b", "c", "d" })
            {
                auto* item = new QStandardItem(name);
                item->setData(true, Roles::TopLevel);
                m_folder->appendRow(item);
            }
            m_view.setModel(&m_model);
            m_view.setRootIndex(m_folder->index());
        }
        // Lays out after the view is exposed, so the rectangles belong to the final width. Tests
        // that need roles, modes or more items set them before calling this.
        void show(int width)
        {
            m_view.resize(width, 400);
            ASSERT_TRUE(VqTest::ShowExposed(m_view));
            m_view.doItemsLayout();
        }
        QModelIndex tile(int row) const { return m_model.index(row, 0, m_folder->index()); }
        // The held buttons are part of the event, so a test can also send a move with no button
        // down.
        void move(const QPoint& position, Qt::MouseButtons buttons = Qt::LeftButton)
        {
            QMouseEvent event(QEvent::MouseMove, position, m_view.viewport()->mapToGlobal(position), Qt::NoButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(m_view.viewport(), &event);
        }
        // The line height depends on the font of the machine, so expected heights are written in
        // terms of it.
        int h() const { return m_view.fontMetrics().height(); }

        // Declared before the view, so the view is destroyed first and does not outlive its model.
        NoDataModel m_model;
        QStandardItem* m_folder = nullptr;
        ExposedView m_view;
        const AssetFolderThumbnailViewConfig m_config = AssetFolderThumbnailViewConfig::defaultConfig();
    };

    TEST_F(AssetFolderThumbnailViewTest, TilesFlowIntoRowsAndTheFirstNeverWraps)
    {
        // Room for two tiles per row: 8 + 96 + 18 + 96 fits, a third does not.
        show(260);
        // A tile is 96 pixels of picture, two text lines and 8 more, and 18 separate the rows.
        // With a line height of 16 a tile is 136 high, and the second row starts at 8 + 154 = 162.
        const int rowStep = 18 + 96 + 2 * h() + 8;
        EXPECT_EQ(m_view.visualRect(tile(0)), QRect(8, 8, 96, 96 + 2 * h() + 8));
        // 8 + 96 + 18 = 122. A third tile would start at 236 and end at 332, past the width of
        // 260.
        EXPECT_EQ(m_view.visualRect(tile(1)).topLeft(), QPoint(122, 8));
        EXPECT_EQ(m_view.visualRect(tile(2)).topLeft(), QPoint(8, 8 + rowStep));
        // The second tile covers x from 122 to 217. The point at 110 lies in the gap between 104
        // and 121 and belongs to no tile.
        EXPECT_EQ(m_view.indexAt(QPoint(130, 20)), tile(1));
        EXPECT_FALSE(m_view.indexAt(QPoint(110, 20)).isValid());

        // Narrower than a single tile. The first must still stay in the first row, or the layout
        // would look for a row wide enough and begin below an empty one.
        m_view.resize(60, 400);
        m_view.doItemsLayout();
        EXPECT_EQ(m_view.visualRect(tile(0)).topLeft(), QPoint(8, 8));
        EXPECT_EQ(m_view.visualRect(tile(1)).topLeft(), QPoint(8, 8 + rowStep));
    }

    TEST_F(AssetFolderThumbnailViewTest, ExpandButtonOpensABandOfChildrenAndItsEndClosesIt)
    {
        QStandardItem* a = m_model.itemFromIndex(tile(0));
        a->setData(true, Roles::Expandable);
        for (const char* name : { "x", "y" })
        {
            a->appendRow(new QStandardItem(name));
        }
        show(800);
        // Kept to show later that opening the band changes the picture.
        const QImage closed = m_view.viewport()->grab().toImage();
        const QRect first = m_view.visualRect(tile(0));
        // A point inside the expand button: the tile's right edge is at 103, so the click lands at
        // (99, 48).
        QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, QPoint(first.right() - 4, first.top() + 40));
        m_view.doItemsLayout();

        // Centres a child 80 high beside a picture of 96, which moves it down by 8.
        const int c = (96 - 80) / 2;
        const QRect x = m_view.visualRect(m_model.index(0, 0, tile(0)));
        const QRect y = m_view.visualRect(m_model.index(1, 0, tile(0)));
        // 104 is the first pixel past the expanded tile (8 + 96), and 18 follow before the first
        // child, so it starts at (122, 16).
        EXPECT_EQ(x.topLeft(), QPoint(104 + 18, 8 + c));
        // QRect::right() is the last pixel inside, so + 1 gives the edge, and 7 is the gap between
        // children.
        EXPECT_EQ(y.left(), x.right() + 1 + 7);
        // The next tile is pushed behind the band. It keeps its usual 18 and twice 18 more, which
        // leaves room for the band's end.
        EXPECT_EQ(m_view.visualRect(tile(1)).left(), y.right() + 1 + 18 + 2 * 18);
        const QVector<QRect> bands = m_view.bandRects(tile(0));
        ASSERT_EQ(bands.size(), 1);
        // The frame begins right at the tile's edge and reaches 18 above and below the children:
        // from y = 8 + 8 - 18 = -2 to 8 + 8 + 80 + 18 - 1 = 113. On the right it goes 15 + 18 past
        // the last child.
        EXPECT_EQ(bands[0], QRect(QPoint(104, 8 + c - 18), QPoint(y.right() + 1 + 15 + 18 - 1, 8 + c + 80 + 18 - 1)));
        EXPECT_NE(m_view.viewport()->grab().toImage(), closed);
        // The band's top lies at -2, so 3 pixels down is y = 1: still visible, and on the
        // background.
        EXPECT_EQ(m_view.viewport()->grab().toImage().pixelColor(bands[0].left() + 5, bands[0].top() + 3),
                  m_config.childFrame.backgroundColor);

        // Just inside the right end of the band, where a click closes it.
        QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, QPoint(bands[0].right() - 3, bands[0].top() + 30));
        m_view.doItemsLayout();
        EXPECT_TRUE(m_view.bandRects(tile(0)).isEmpty());
        // With the band gone the second tile is back where it was before the opening.
        EXPECT_EQ(m_view.visualRect(tile(1)).topLeft(), QPoint(122, 8));
    }

    TEST_F(AssetFolderThumbnailViewTest, ClicksSelectToggleExtendAndEmptySpaceDeselects)
    {
        show(800);
        QSignalSpy deselected(&m_view, &AssetFolderThumbnailView::deselected);
        auto click = [this](int row, Qt::KeyboardModifiers modifiers = {}) {
            QTest::mouseClick(m_view.viewport(), Qt::LeftButton, modifiers, m_view.visualRect(tile(row)).center());
        };
        auto selectedRows = [this]() {
            QList<int> rows;
            for (const QModelIndex& index : m_view.selectionModel()->selectedIndexes())
                rows.append(index.row());
            // The selection model promises no order, so the rows are sorted before they are
            // compared.
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        click(1);
        EXPECT_EQ(selectedRows(), QList<int>({ 1 }));
        click(3, Qt::ControlModifier);
        EXPECT_EQ(selectedRows(), QList<int>({ 1, 3 }));
        click(1);
        EXPECT_EQ(selectedRows(), QList<int>({ 1, 3 })) << "a click on a selected tile keeps the selection";
        // Control toggles: the same click that added row 3 above now takes it out.
        click(3, Qt::ControlModifier);
        EXPECT_EQ(selectedRows(), QList<int>({ 1 }));
        // Moves the current item without touching the selection. It is the start of the range, so
        // Shift on row 2 selects 0 to 2.
        m_view.selectionModel()->setCurrentIndex(tile(0), QItemSelectionModel::NoUpdate);
        click(2, Qt::ShiftModifier);
        EXPECT_EQ(selectedRows(), QList<int>({ 0, 1, 2 }));

        // The four tiles share one row that ends at x = 445, so this point is empty.
        QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, QPoint(700, 350));
        EXPECT_TRUE(selectedRows().isEmpty());
        EXPECT_EQ(deselected.count(), 1);
        QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, QPoint(700, 350));
        // With nothing left to deselect, the second click on empty space gives no further signal.
        EXPECT_EQ(deselected.count(), 1);
    }

    TEST_F(AssetFolderThumbnailViewTest, AShiftClickExtendsAmongTheClickedTilesSiblingsOnly)
    {
        QStandardItem* a = m_model.itemFromIndex(tile(0));
        a->setData(true, Roles::Expandable);
        for (const char* name : { "x", "y" })
        {
            a->appendRow(new QStandardItem(name));
        }
        show(1400);
        const QRect first = m_view.visualRect(tile(0));
        QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, QPoint(first.right() - 4, first.top() + 40));
        m_view.doItemsLayout();
        // Row 1 below the first tile, the same row number as the second tile has below the folder.
        // A range built from row numbers without looking at the parent would mix the two up.
        const QModelIndex child = m_model.index(1, 0, tile(0));
        // Confirms that the click above has opened the band. Without it the second case would not
        // test a visible child.
        ASSERT_TRUE(m_view.visualRect(child).isValid());

        // A selection made by the browser itself (no current item), or a current item in an opened tile's band:
        // neither is a row among the clicked tile's siblings, so the range runs from the first of them.
        struct Case
        {
            const char* what;
            QModelIndex current;
        };
        for (const Case& c : { Case{ "no current item", QModelIndex() }, Case{ "current item in a band", child } })
        {
            // Drops the selection and the current item, so neither carries over from the case
            // before.
            m_view.selectionModel()->clear();
            m_view.selectionModel()->select(tile(1), QItemSelectionModel::Select);
            if (c.current.isValid())
            {
                m_view.selectionModel()->setCurrentIndex(c.current, QItemSelectionModel::NoUpdate);
            }
            // Selecting must not have set a current item by itself, or the first case would not be
            // the one it claims to be.
            ASSERT_EQ(m_view.selectionModel()->currentIndex(), c.current) << c.what;
            QTest::mouseClick(m_view.viewport(), Qt::LeftButton, Qt::ShiftModifier, m_view.visualRect(tile(3)).center());
            QStringList selected;
            for (const QModelIndex& index : m_view.selectionModel()->selectedIndexes())
            {
                // Names are collected and not rows, because a child and a tile may have the same
                // row number.
                selected.append(index.data().toString());
            }
            selected.sort();
            // All four tiles and neither "x" nor "y": the range starts at the first sibling
            // although just the second was selected.
            EXPECT_EQ(selected.join(' ').toStdString(), "a b c d") << c.what;
        }
    }

    TEST_F(AssetFolderThumbnailViewTest, RubberBandFromEmptySpaceSelectsTheTilesItCrosses)
    {
        // A black background, so that the drawn band can be found by its brightness.
        QPalette dark = m_view.palette();
        dark.setColor(QPalette::Window, Qt::black);
        m_view.setPalette(dark);
        show(800);
        const QRect b = m_view.visualRect(tile(1));
        const QRect c = m_view.visualRect(tile(2));
        // Below the second tile, in the space before the next row, so the press hits no tile.
        const QPoint start(b.left() + 10, b.bottom() + 8);
        QTest::mousePress(m_view.viewport(), Qt::LeftButton, {}, start);
        move(start + QPoint(1, 0));
        // The band runs from x = 132 to 246 and reaches up into the tiles' lower edges. The first
        // tile ends at 103 and the fourth starts at 350, so both stay outside.
        move(QPoint(c.left() + 10, c.bottom() - 10));
        const QImage during = m_view.viewport()->grab().toImage();
        // The antialiased outline shares its brightness between two pixel rows.
        auto brightest = [&start](const QImage& image) {
            int most = 0;
            // Looks one row above and below the start, 20 pixels to its right, where the band's
            // lower edge runs.
            for (int dy = -1; dy <= 1; ++dy)
                most = qMax(most, image.pixelColor(start.x() + 20, start.y() + dy).lightness());
            return most;
        };
        EXPECT_GT(brightest(during), 100) << "the band's outline is drawn";
        QTest::mouseRelease(m_view.viewport(), Qt::LeftButton, {}, QPoint(c.left() + 10, c.bottom() - 10));
        QModelIndexList selected = m_view.selectionModel()->selectedIndexes();
        // Sorted because the selection comes in no fixed order.
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, QModelIndexList({ tile(1), tile(2) }));
        // After the release the band has to be gone from the picture as well.
        EXPECT_LT(brightest(m_view.viewport()->grab().toImage()), 60);
    }

    TEST_F(AssetFolderThumbnailViewTest, MovesFromATileDragOnlyPastTheStartDistance)
    {
        show(800);
        const QPoint start = m_view.visualRect(tile(0)).center();
        QTest::mousePress(m_view.viewport(), Qt::LeftButton, {}, start);
        move(start + QPoint(1, 0));
        QTest::mouseRelease(m_view.viewport(), Qt::LeftButton, {}, start + QPoint(1, 0));
        // A short move is a click: the tile is selected and no band started.
        EXPECT_EQ(m_view.selectionModel()->selectedIndexes(), QModelIndexList({ tile(0) }));
        // The model was not asked for data, so no drag was tried.
        EXPECT_TRUE(m_model.asked.isEmpty());

        // Past the distance a selected tile drags the whole selection, an unselected one itself.
        m_view.selectionModel()->select(tile(1), QItemSelectionModel::Select);
        // The platform's own distance, so the moves are just long enough whatever it is set to.
        const int far = QApplication::startDragDistance();
        // Tiles 0 and 1 are selected at this point: a drag from row 0 takes both, while a drag
        // from the unselected row 2 takes one item.
        for (const auto& [row, expected] : { std::pair{ 0, 2 }, std::pair{ 2, 1 } })
        {
            const QPoint from = m_view.visualRect(tile(row)).center();
            QTest::mousePress(m_view.viewport(), Qt::LeftButton, {}, from);
            move(from + QPoint(far, 0));
            QTest::mouseRelease(m_view.viewport(), Qt::LeftButton, {}, from + QPoint(far, 0));
            ASSERT_FALSE(m_model.asked.isEmpty());
            EXPECT_EQ(m_model.asked.last(), expected);
        }
        // One request for each of the two presses.
        EXPECT_EQ(m_model.asked.size(), 2);
    }

    TEST_F(AssetFolderThumbnailViewTest, ADragUsesUpThePressItStartedFrom)
    {
        // A running drag takes the release itself, so the view never sees it: later moves, with or
        // without a button, must not start the drag again from the old press.
        show(800);
        const QPoint from = m_view.visualRect(tile(0)).center();
        const int far = QApplication::startDragDistance();
        // No release is sent in this test, as the view would not get one from a real drag.
        QTest::mousePress(m_view.viewport(), Qt::LeftButton, {}, from);
        move(from + QPoint(far, 0));
        ASSERT_EQ(m_model.asked.size(), 1);
        move(from + QPoint(far + 5, 0));
        // The drag has ended and the mouse moves on with no button held. The old press must not
        // count any more.
        move(from + QPoint(far + 10, 0), Qt::NoButton);
        EXPECT_EQ(m_model.asked.size(), 1);
    }

    TEST_F(AssetFolderThumbnailViewTest, SearchResultsFlowTheMatchingItemsOfTheWholeTree)
    {
        m_model.itemFromIndex(tile(0))->setData(true, Roles::ShownInSearchResults);
        m_model.itemFromIndex(tile(2))->setData(true, Roles::ShownInSearchResults);
        // Lies under the fourth tile, which is not marked itself: a match is shown even when its
        // parent is not.
        auto* nested = new QStandardItem("nested");
        nested->setData(true, Roles::ShownInSearchResults);
        m_model.itemFromIndex(tile(3))->appendRow(nested);
        // Set before the layout in show(), which places the marked items.
        m_view.SetShowSearchResultsMode(true);
        show(800);
        EXPECT_EQ(m_view.visualRect(tile(0)).topLeft(), QPoint(8, 8));
        EXPECT_EQ(m_view.visualRect(tile(2)).topLeft(), QPoint(122, 8));
        // Follows the two matching tiles with the same step of 96 + 18: 8 + 2 * 114 = 236.
        EXPECT_EQ(m_view.visualRect(nested->index()).topLeft(), QPoint(236, 8));
        // An item without the mark gets no place at all.
        EXPECT_TRUE(m_view.visualRect(tile(1)).isNull());
    }

    TEST_F(AssetFolderThumbnailViewTest, CursorMovesWrapAndSizesAndRootsBehave)
    {
        show(800);
        struct Case
        {
            int current;
            ExposedView::CursorAction action;
            int expected;
        };
        // Previous and next wrap round at the ends of the four tiles. Up leads to no tile here,
        // written as -1 for an invalid index.
        const Case cases[] = {
            { 0, ExposedView::Previous, 3 }, { 3, ExposedView::Next, 0 },
            { 2, ExposedView::Home, 0 },     { 1, ExposedView::End, 3 },
            { 1, ExposedView::Up, -1 },
        };
        for (const Case& c : cases)
        {
            m_view.selectionModel()->setCurrentIndex(tile(c.current), QItemSelectionModel::NoUpdate);
            // Answers where the cursor would go and leaves the current item to the caller, so each
            // case sets its own start.
            const QModelIndex moved = m_view.moveCursor(c.action, {});
            EXPECT_EQ(moved.isValid() ? moved.row() : -1, c.expected) << c.current << " " << c.action;
        }

        QSignalSpy roots(&m_view, &AssetFolderThumbnailView::rootIndexChanged);
        m_view.setRootIndex(m_folder->index());
        // The same root again is no change and gives no signal.
        EXPECT_EQ(roots.count(), 0);
        m_view.setRootIndex(QModelIndex());
        EXPECT_EQ(roots.count(), 1);

        EXPECT_EQ(m_view.thumbnailSize(), AssetFolderThumbnailView::ThumbnailSize::Small);
        m_view.setThumbnailSize(AssetFolderThumbnailView::ThumbnailSize::Large);
        // Read through the property system, which shows that the setter and the property share one
        // value.
        EXPECT_EQ(m_view.property("thumbnailSize").value<AssetFolderThumbnailView::ThumbnailSize>(),
                  AssetFolderThumbnailView::ThumbnailSize::Large);
        // The pixel sizes are still those of the default configuration after the switch to Large.
        EXPECT_EQ(m_view.rootThumbnailSizeInPixels(), 96);
        EXPECT_EQ(m_view.childThumbnailSizeInPixels(), 70);
    }

    TEST_F(AssetFolderThumbnailViewTest, TheStylePolishesTheViewFromItsConfigurationFile)
    {
        VqTest::TempFolder folder("vq-thumbnail-style-");
        std::ofstream((folder.Path() / "AssetFolderThumbnailViewConfig.ini").string())
            << "ViewportPadding=20\n[RootThumbnail]\nWidth=120\n[ChildThumbnail]\nWidth=50\n";
        // The style looks its configuration files up through this prefix, so the path has to be
        // set before the style is built.
        QDir::setSearchPaths(QStringLiteral("VqQtComponentWidgets"), { QString::fromStdString(folder.Path().string()) });
        VqQtComponents::Style style{ QStyleFactory::create(QStringLiteral("Fusion")) };
        // Taken away again before the view is polished, so the file must have been found while the
        // style was built. It also keeps the folder out of later tests.
        QDir::setSearchPaths(QStringLiteral("VqQtComponentWidgets"), {});
        m_view.setStyle(&style);
        show(800);
        EXPECT_EQ(m_view.rootThumbnailSizeInPixels(), 120);
        EXPECT_EQ(m_view.childThumbnailSizeInPixels(), 50);
        // The padding of 20 and the width of 120 come from the file, while the height is not in it
        // and stays at the default.
        EXPECT_EQ(m_view.visualRect(tile(0)), QRect(20, 20, 120, 96 + 2 * h() + 8));
        // The next tile starts at 158. The spacing of 18 is not in the file either.
        EXPECT_EQ(m_view.visualRect(tile(1)).left(), 20 + 120 + 18);
        // The style is a local and the view belongs to the fixture, so the view must let go of it
        // before the style is destroyed.
        m_view.setStyle(nullptr);
    }

    TEST_F(AssetFolderThumbnailViewTest, ContextMenusDoubleClicksAndScrollingFollowTheTiles)
    {
        for (int i = 0; i < 20; ++i)
        {
            auto* item = new QStandardItem(QStringLiteral("more%1").arg(i));
            item->setData(true, Roles::TopLevel);
            m_folder->appendRow(item);
        }
        // Two tiles fit in a row of this width, so the 24 tiles take 12 rows and the view has to
        // scroll.
        show(300);
        QSignalSpy menus(&m_view, &AssetFolderThumbnailView::contextMenu);
        const QPoint onB = m_view.visualRect(tile(1)).center();
        QContextMenuEvent onTile(QContextMenuEvent::Mouse, onB, m_view.viewport()->mapToGlobal(onB));
        QApplication::sendEvent(m_view.viewport(), &onTile);
        // To the right of the second tile, which ends at 217, and above the first row. The menu
        // signal still comes, with an invalid index.
        QContextMenuEvent onEmpty(QContextMenuEvent::Mouse, QPoint(290, 5), m_view.viewport()->mapToGlobal(QPoint(290, 5)));
        QApplication::sendEvent(m_view.viewport(), &onEmpty);
        ASSERT_EQ(menus.count(), 2);
        EXPECT_EQ(menus[0][0].value<QModelIndex>(), tile(1));
        EXPECT_FALSE(menus[1][0].value<QModelIndex>().isValid());

        QSignalSpy doubled(&m_view, &QAbstractItemView::doubleClicked);
        // Another tile is selected first, so the double click has to replace the selection and not
        // just keep it.
        m_view.selectionModel()->select(tile(0), QItemSelectionModel::Select);
        QTest::mouseDClick(m_view.viewport(), Qt::LeftButton, {}, onB);
        ASSERT_EQ(doubled.count(), 1);
        EXPECT_EQ(m_view.selectionModel()->selectedIndexes(), QModelIndexList({ tile(1) }));

        const QModelIndex last = tile(m_model.rowCount(m_folder->index()) - 1);
        m_view.scrollTo(last, QAbstractItemView::EnsureVisible);
        const QRect shown = m_view.visualRect(last);
        EXPECT_GT(m_view.verticalScrollBar()->value(), 0);
        // Rectangles are given in viewport coordinates, so they already include the scrolling.
        EXPECT_LE(shown.bottom(), m_view.viewport()->height());
        m_view.scrollTo(tile(2), QAbstractItemView::PositionAtTop);
        // The tile's own edge goes to the top, with no spacing left above it.
        EXPECT_EQ(m_view.visualRect(tile(2)).top(), 0);
        const int before = m_view.verticalScrollBar()->value();
        m_view.scrollTo(QModelIndex(), QAbstractItemView::PositionAtBottom);
        // An invalid index has no place to go to, so the scroll position stays.
        EXPECT_EQ(m_view.verticalScrollBar()->value(), before);
    }

    // What a listener of the view's selection may do while a click is being handled: drop the
    // queued press, reset the view, or close the view that shows the selection.
    TEST_F(AssetFolderThumbnailViewTest, SelectionListenersMayDropThePressResetOrDestroyTheView)
    {
        enum class Action
        {
            ClearQueuedPress,
            Reset,
            Destroy,
        };
        struct Case
        {
            Action action;
            // On a tile the click selects it. On empty space it clears a selection that has to
            // exist beforehand.
            bool ontoEmptySpace;
        };
        const Case cases[] = {
            { Action::ClearQueuedPress, false }, { Action::Reset, false },     { Action::Destroy, false },
            { Action::ClearQueuedPress, true },  { Action::Reset, true },      { Action::Destroy, true },
        };
        for (const Case& c : cases)
        {
            // On the heap, since one of the listeners deletes it. The pointer beside it turns null
            // when that happens.
            auto* view = new ExposedView;
            QPointer<ExposedView> alive(view);
            view->setModel(&m_model);
            view->setRootIndex(m_folder->index());
            view->resize(800, 400);
            ASSERT_TRUE(VqTest::ShowExposed(*view));
            view->doItemsLayout();
            const QPoint onTile = view->visualRect(tile(1)).center();
            if (c.ontoEmptySpace)
            {
                // Without a selected tile the click on empty space would change nothing and the
                // listener would not be called. It is connected after this, so this change is not
                // counted.
                view->selectionModel()->select(tile(1), QItemSelectionModel::Select);
            }
            int calls = 0;
            QObject::connect(view, &AssetFolderThumbnailView::selectionChangedSignal, [&] {
                ++calls;
                switch (c.action)
                {
                case Action::ClearQueuedPress:
                    view->ClearQueuedMouseEvent();
                    break;
                case Action::Reset:
                    view->reset();
                    break;
                case Action::Destroy:
                    // Deletes the view from inside its own signal. The code that handles the click
                    // must not touch the view after the signal returns, unless it has checked that
                    // the view still exists.
                    delete view;
                    break;
                }
            });
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, c.ontoEmptySpace ? QPoint(700, 350) : onTile);
            // One click is one announcement, even when the listener resets the view in the middle
            // of it.
            EXPECT_EQ(calls, 1) << int(c.action) << c.ontoEmptySpace;
            EXPECT_EQ(alive.isNull(), c.action == Action::Destroy);
            if (alive)
            {
                // A reset forgets the selection, as it does outside a click.
                EXPECT_EQ(view->selectionModel()->isSelected(tile(1)), !c.ontoEmptySpace && c.action != Action::Reset)
                    << int(c.action);
                // The view takes the next click as any other.
                QObject::disconnect(view, &AssetFolderThumbnailView::selectionChangedSignal, nullptr, nullptr);
                // Lays the tiles out again, so that the rectangle for the next click is valid
                // after a reset too.
                view->doItemsLayout();
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(tile(2)).center());
                EXPECT_EQ(view->selectionModel()->selectedIndexes(), QModelIndexList({ tile(2) })) << int(c.action);
                // Reached when the listener has not deleted the view already, so it is freed once
                // in every case.
                delete view;
            }
        }
    }
} // namespace
