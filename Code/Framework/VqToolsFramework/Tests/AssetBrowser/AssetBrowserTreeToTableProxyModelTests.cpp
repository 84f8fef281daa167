/*
 * Exercises the proxy that flattens the asset browser's tree into table rows. Entries are added to
 * a tree world, pass through the model and a filter model, and are read back from the table by
 * entry role. The table takes no rows by itself: it fills on FlattenTree, or on a change of its
 * source once ConnectSignals was called. The order of those calls against the edits is therefore
 * what most expectations depend on.
 */
#include "AssetBrowser/EntryTreeLookup.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeToTableProxyModel.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using Type = AssetBrowserEntry::AssetEntryType;

    // The table over a filter model over the tree: Project with a.txt (and its product), sub and sub/b.png.
    class AssetBrowserTreeToTableProxyModelTest : public VqTest::EditorTest
    {
    protected:
        static inline const VQ::Uuid SourceGuid = VqTest::SmallProjectSourceGuid;

        // The chain is joined from the tree upwards, but nothing flattens or connects the table,
        // so each test starts with a table of no rows over a filled tree.
        AssetBrowserTreeToTableProxyModelTest()
        {
            m_model.SetRootEntry(VqTest::ShareRoot(m_world));
            VqTest::FillSmallProject(m_world, "pc/a.product");
            m_filterModel.setSourceModel(&m_model);
            m_table.setSourceModel(&m_filterModel);
        }

        //! "kind name" of every table row, in order.
        std::vector<std::string> Rows()
        {
            std::vector<std::string> rows;
            for (int row = 0; row < m_table.rowCount(); ++row)
            {
                const auto* entry = m_table.index(row, 0).data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
                // The leading number is the enum value of the entry type: the expectations show 2
                // for a source and 3 for a product, so a.txt reads "2 a.txt". A row whose role
                // yields no entry becomes "null" instead of crashing the test.
                rows.push_back(entry ? std::to_string(static_cast<int>(entry->GetEntryType())) + " " + entry->GetName().c_str() : "null");
            }
            return rows;
        }

        // Members are destroyed in reverse, so the table goes before the filter model it reads,
        // and both models go before the world that owns the tree.
        VqTest::RecordingTrace m_trace;
        VqTest::EntryTreeWorld m_world;
        AssetBrowserModel m_model;
        AssetBrowserFilterModel m_filterModel;
        AssetBrowserTreeToTableProxyModel m_table;
    };

    TEST_F(AssetBrowserTreeToTableProxyModelTest, EveryEntryButFoldersGetsARowInPreOrder)
    {
        EXPECT_EQ(m_table.rowCount(), 0);
        m_table.FlattenTree();
        // Project and sub leave no row of their own, yet the walk goes through them: a.txt is
        // followed directly by its product, and b.png comes up from sub.
        EXPECT_EQ(Rows(), (std::vector<std::string>{ "2 a.txt", "3 a.product", "2 b.png" }));
        EXPECT_EQ(m_table.columnCount(), m_filterModel.columnCount());

        const QModelIndex first = m_table.index(0, 0);
        EXPECT_FALSE(m_table.parent(first).isValid());
        EXPECT_EQ(m_table.rowCount(first), 0);
        // The way down to the filter model and back must end at the same row, here the last of the
        // three.
        EXPECT_EQ(m_table.mapFromSource(m_table.mapToSource(m_table.index(2, 0))).row(), 2);
        const QModelIndex tree = m_table.mapToTreeModel(m_table.mapToSource(first));
        EXPECT_EQ(tree.model(), &m_model);
        EXPECT_EQ(tree.data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>(),
            VqTest::FindEntry(*m_world.m_root, "a.txt", Type::Source));
        // Three rows are numbered 0 to 2, so 3 is the first row past the end.
        EXPECT_FALSE(m_table.index(3, 0).isValid());
    }

    TEST_F(AssetBrowserTreeToTableProxyModelTest, OnceConnectedStructuralChangesRebuildButThumbnailRefreshesDoNot)
    {
        m_table.FlattenTree();
        m_world.File(13, 1, "c.txt");
        EXPECT_EQ(m_table.rowCount(), 3) << "not connected yet";
        // The filter model below saw the insertion in the folder.
        EXPECT_EQ(m_filterModel.rowCount(m_filterModel.index(0, 0)), 3);

        m_table.ConnectSignals();
        m_table.ConnectSignals(); // the table view connects again on every search change: still one rebuild per change
        m_world.File(14, 1, "d.txt");
        // One rebuild picks up both files: the three old rows, c.txt that was missed before
        // connecting, and d.txt.
        EXPECT_EQ(m_table.rowCount(), 5);

        QSignalSpy reset(&m_table, &QAbstractItemModel::modelReset);
        const QModelIndex any = m_filterModel.index(0, 0);
        Q_EMIT m_filterModel.dataChanged(any, any, { Qt::DecorationRole });
        EXPECT_EQ(reset.count(), 0);
        Q_EMIT m_filterModel.dataChanged(any, any, { Qt::DisplayRole });
        EXPECT_EQ(reset.count(), 1);
        // By Qt's convention an empty role list means that anything may have changed, so this has
        // to rebuild, unlike the decoration role alone.
        Q_EMIT m_filterModel.dataChanged(any, any);
        EXPECT_EQ(reset.count(), 2);

        m_table.DisconnectSignals();
        m_world.File(15, 1, "e.txt");
        // A sixth row would mean that the two connects above left a connection behind after the
        // one disconnect.
        EXPECT_EQ(m_table.rowCount(), 5);
    }

    TEST_F(AssetBrowserTreeToTableProxyModelTest, ATableFilterModelFiltersTheTreeRowsBehindTheTable)
    {
        m_table.FlattenTree();
        AssetBrowserFilterModel filtered(nullptr, true);
        filtered.setSourceModel(&m_table);
        EXPECT_EQ(filtered.rowCount(), 3);
        // The table has two columns, of which only the second is one of the shown ones.
        EXPECT_EQ(filtered.columnCount(), 1);
    }
} // namespace

namespace
{
    TEST_F(AssetBrowserTreeToTableProxyModelTest, ANewSourceDropsTheOldRowsAndTheOldSourcesSignals)
    {
        m_table.ConnectSignals();
        m_table.FlattenTree();
        ASSERT_EQ(m_table.rowCount(), 3);
        // Both filter models stand on the same tree model, so the rows look alike from either;
        // only the model behind an index tells which source the table reads.
        AssetBrowserFilterModel other;
        other.setSourceModel(&m_model);
        m_table.setSourceModel(&other);
        EXPECT_EQ(m_table.rowCount(), 0) << "the rows pointed into the old source";

        // The spy starts after the switch of source, so that a reset made by the switch itself is
        // not counted.
        QSignalSpy resets(&m_table, &QAbstractItemModel::modelReset);
        m_filterModel.invalidate();
        EXPECT_EQ(resets.count(), 0) << "the old source's changes are no longer the table's";
        other.invalidate();
        EXPECT_EQ(resets.count(), 1) << "a connected table follows its new source";
        // No FlattenTree was called since the switch; the rows came back through the new source's
        // signal.
        ASSERT_EQ(m_table.rowCount(), 3);
        for (int row = 0; row < m_table.rowCount(); ++row)
        {
            EXPECT_EQ(m_table.mapToSource(m_table.index(row, 0)).model(), &other);
        }
        EXPECT_EQ(Rows(), (std::vector<std::string>{ "2 a.txt", "3 a.product", "2 b.png" }));
        // The second filter model is a local and dies at the end of this test, before the table,
        // so the table stops listening while it still exists.
        m_table.DisconnectSignals();
    }
} // namespace
