/*
 * Drives the asset folder's table and list views with simulated clicks on a small in-memory model
 * and watches their signals. A fixture fills the model with two rows of three columns, and each
 * test builds its own view on top. Positions come from the laid-out view, so the view has to be
 * sized and exposed before a rectangle is asked for or a click is sent. The header is checked
 * against the root being shown, because a folder may hold more columns than the top level.
 */
#include <VqQtComponents/Components/Widgets/AssetFolderTableView.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::AssetFolderListView;
    using VqQtComponents::AssetFolderTableView;

    class AssetFolderTableViewTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            m_model.setColumnCount(3);
            for (const char* name : { "crate.fbx", "barrel.fbx" })
            {
                // The model takes ownership of the items.
                m_model.appendRow({ new QStandardItem(name), new QStandardItem("mesh"), new QStandardItem("12 KB") });
            }
        }
        // Outlives the views, which are locals of the test bodies.
        QStandardItemModel m_model;
    };

    TEST_F(AssetFolderTableViewTest, ClicksOnEmptySpaceDeselectAndDoubleClicksSelectRows)
    {
        AssetFolderTableView view;
        view.setModel(&m_model);
        view.resize(400, 300);
        ASSERT_TRUE(VqTest::ShowExposed(view));
        QSignalSpy deselected(&view, &AssetFolderTableView::rowDeselected);
        QSignalSpy changed(&view, &AssetFolderTableView::selectionChangedSignal);
        // Two rows fill just the top of a view 300 high, so this point lies below the last one.
        const QPoint empty(200, 250);

        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, empty);
        // Nothing was selected yet, so there is nothing to deselect and no signal.
        EXPECT_EQ(deselected.count(), 0);

        const QRect first = view.visualRect(m_model.index(0, 0));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, first.center());
        ASSERT_TRUE(view.selectionModel()->isSelected(m_model.index(0, 0)));
        // The count is taken here because the first click may announce more than one change. The
        // second click on the selected row must add exactly one, with the row in the first
        // argument (selected) and nothing in the second (deselected).
        const int afterSelect = changed.count();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, first.center());
        ASSERT_EQ(changed.count(), afterSelect + 1);
        EXPECT_TRUE(changed.last().at(1).value<QItemSelection>().isEmpty());
        EXPECT_FALSE(changed.last().at(0).value<QItemSelection>().isEmpty());

        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, empty);
        EXPECT_EQ(deselected.count(), 1);
        EXPECT_FALSE(view.selectionModel()->hasSelection());

        QSignalSpy doubled(&view, &QAbstractItemView::doubleClicked);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, empty);
        EXPECT_EQ(doubled.count(), 0);
        EXPECT_FALSE(view.selectionModel()->hasSelection());
        // Taken in the second column, to show that the whole row is selected and not just the cell
        // that was hit.
        const QRect second = view.visualRect(m_model.index(1, 1));
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, second.center());
        EXPECT_GE(doubled.count(), 1);
        EXPECT_TRUE(view.selectionModel()->isRowSelected(1, QModelIndex()));
    }

    TEST_F(AssetFolderTableViewTest, RootChangesAreAnnouncedOnce)
    {
        AssetFolderTableView view;
        view.setModel(&m_model);
        QSignalSpy root(&view, &AssetFolderTableView::tableRootIndexChanged);
        // Two calls with the same index, one signal: the second call changes nothing and stays
        // silent.
        view.setRootIndex(m_model.index(0, 0));
        view.setRootIndex(m_model.index(0, 0));
        EXPECT_EQ(root.count(), 1);
        EXPECT_EQ(view.contextMenuPolicy(), Qt::CustomContextMenu);
        EXPECT_EQ(view.selectionMode(), QAbstractItemView::ExtendedSelection);
    }

    TEST_F(AssetFolderTableViewTest, AFolderShownAsTheRootShowsItsOwnColumns)
    {
        // The folder's contents have five columns, the top level three: the header follows the root
        // the table shows, or the last two columns of the folder could never be seen.
        auto* folder = new QStandardItem("props");
        QList<QStandardItem*> row;
        for (const char* text : { "lamp.fbx", "mesh", "3 KB", "2026-12-01", "ok" })
        {
            row.append(new QStandardItem(text));
        }
        // The five-column row goes under the folder item, while the folder itself joins the top
        // level as a row of three.
        folder->appendRow(row);
        m_model.appendRow({ folder, new QStandardItem("folder"), new QStandardItem("") });

        AssetFolderTableView view;
        view.setModel(&m_model);
        view.resize(600, 300);
        ASSERT_TRUE(VqTest::ShowExposed(view));
        ASSERT_EQ(view.header()->count(), 3);
        view.setRootIndex(folder->index());
        // Events are run before the header is counted, so that a queued update has been carried
        // out as well.
        QCoreApplication::processEvents();
        EXPECT_EQ(view.header()->count(), 5);
        // Column 4 is the last of the five. It has a rectangle only if the header has a section
        // for it.
        EXPECT_TRUE(view.visualRect(m_model.index(0, 4, folder->index())).isValid());
        // The way back matters too: the two extra sections have to go when the top level is shown
        // again.
        view.setRootIndex(QModelIndex());
        QCoreApplication::processEvents();
        EXPECT_EQ(view.header()->count(), 3);
    }

    TEST_F(AssetFolderTableViewTest, TheListViewStretchesItsFirstColumn)
    {
        AssetFolderListView view;
        view.setModel(&m_model);
        EXPECT_EQ(view.header()->sectionResizeMode(0), QHeaderView::Stretch);
        EXPECT_EQ(view.header()->sectionResizeMode(1), QHeaderView::ResizeToContents);
        EXPECT_EQ(view.header()->sectionResizeMode(2), QHeaderView::ResizeToContents);
        EXPECT_TRUE(view.isSortingEnabled());
        view.resize(500, 200);
        ASSERT_TRUE(VqTest::ShowExposed(view));
        // The stretched column takes what the two content-sized ones leave of the 500 pixels.
        EXPECT_GT(view.header()->sectionSize(0), view.header()->sectionSize(1));
    }
} // namespace
