/*
 * Checks what the table proxy reports for a small entry tree: cell and header texts, model resets
 * and which indexes have children. The fixture puts two sources with known sizes into one folder,
 * then chains the asset model, the filter model and the table proxy, and the tests read the end of
 * that chain. Sources may still be added once the chain stands. What the columns from the third on
 * show depends on the search results mode, so indexes are looked up again after that mode changes.
 */
#include "AssetBrowser/EntryTreeLookup.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/SourceAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTableViewProxyModel.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using Type = AssetBrowserEntry::AssetEntryType;

    //! A source file with the size data the database and metadata files would give it.
    class SizedSource : public SourceAssetBrowserEntry
    {
    public:
        // Writes the inherited members directly, so a test can pick exact sizes with no file
        // behind the entry.
        SizedSource(const char* name, VQ::u64 diskSize, const VQ::Vector3& dimension, VQ::u32 vertices)
        {
            m_name = name;
            m_displayName = name;
            m_diskSize = diskSize;
            m_dimension = dimension;
            m_numVertices = vertices;
        }
    };

    class AssetBrowserTableViewProxyModelTest : public VqTest::EditorTest
    {
    protected:
        AssetBrowserTableViewProxyModelTest()
        {
            m_model.SetRootEntry(VqTest::ShareRoot(m_world));
            m_world.ScanFolder(1, "/engine/Project");
            m_world.File(11, 1, "sub", true);
            AssetBrowserEntry* sub = VqTest::FindEntry(*m_world.m_root, "sub", Type::Folder);
            // 512 bytes must come out as 0.500 KiB, and zero vertices as an empty cell. With all
            // three sides below one, the fractions stay: 0.25 x 0.5 x 0.125.
            sub->AddChild(new SizedSource("small.txt", 512, VQ::Vector3(0.25f, 0.5f, 0.125f), 0));
            // Sides of one or more lose their fractions without rounding: 2.7, 3.2 and 1.9 are
            // shown as 2 x 3 x 1.
            sub->AddChild(new SizedSource("big.fbx", 2048, VQ::Vector3(2.7f, 3.2f, 1.9f), 12));
            m_filterModel.setSourceModel(&m_model);
            m_table.setSourceModel(&m_filterModel);
        }

        //! The row of a source, or of the folder sub.
        QModelIndex Row(const std::string& name) { return VqTest::FindRow(m_table, name, name == "sub" ? Type::Folder : Type::Source); }

        // Takes an index in any column of the row. An invalid row reads as "" too, because Qt
        // answers an invalid index with an empty QVariant, so an empty text alone does not prove
        // that the row exists.
        std::string Cell(const QModelIndex& row, int column) { return row.siblingAtColumn(column).data().toString().toStdString(); }

        VqTest::RecordingTrace m_trace;
        // Members are destroyed in reverse order, so the proxies go before the models they read,
        // and the model before the world whose tree it shows.
        VqTest::EntryTreeWorld m_world;
        AssetBrowserModel m_model;
        AssetBrowserFilterModel m_filterModel{ nullptr, true };
        AssetBrowserTableViewProxyModel m_table;
    };

    TEST_F(AssetBrowserTableViewProxyModelTest, ColumnsShowFormattedSizesVerticesAndDimensions)
    {
        const QModelIndex small = Row("small.txt");
        const QModelIndex big = Row("big.fbx");
        ASSERT_TRUE(small.isValid());
        ASSERT_TRUE(big.isValid());
        EXPECT_EQ(m_table.columnCount(), 5);
        EXPECT_EQ(Cell(small, 0), "small.txt");
        EXPECT_EQ(Cell(small, 2), "0.500");
        EXPECT_EQ(Cell(small, 3), "");
        EXPECT_EQ(Cell(small, 4), "0.25 x 0.5 x 0.125");
        EXPECT_EQ(Cell(big, 2), "2.000");
        EXPECT_EQ(Cell(big, 3), "12");
        EXPECT_EQ(Cell(big, 4), "2 x 3 x 1");
        EXPECT_EQ(Cell(Row("sub"), 2), "") << "only sources have a disk size";
        EXPECT_EQ(Cell(Row("sub"), 4), "") << "no size data";
        EXPECT_EQ(small.data(AssetBrowserTableViewProxyModel::FullPathRole).toString(),
            QString::fromUtf8(VqTest::FindEntry(*m_world.m_root, "small.txt", Type::Source)->GetFullPath().c_str()));
        EXPECT_EQ(small.siblingAtColumn(2).data(Qt::TextAlignmentRole).toInt(), static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));

        const char* headers[] = { "Name", "Type", "Disk Size (KiB)", "Vertices", "Approximate Size" };
        for (int section = 0; section < 5; ++section)
        {
            EXPECT_EQ(m_table.headerData(section, Qt::Horizontal).toString(), headers[section]);
        }
        EXPECT_FALSE(m_table.headerData(0, Qt::Vertical).isValid());
    }

    TEST_F(AssetBrowserTableViewProxyModelTest, DimensionsOutsideTheIntegerRangeKeepTheirValue)
    {
        // Sizes come from the asset's metadata: a large terrain in millimetres, or bounds that are not numbers at all.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // The fraction is cut toward zero, so -3.7 gives -3 and -0.5 gives 0 with no minus sign.
        // 5e9 and -3e9 do not fit a 32-bit int, yet a float holds both exactly, so their digits
        // can be compared. One NaN or infinite side empties the whole cell.
        const struct
        {
            const char* name;
            VQ::Vector3 dimension;
            const char* shown;
        } cases[] = {
            { "terrain.fbx", VQ::Vector3(5e9f, 2.5f, -3.7f), "5000000000 x 2 x -3" },
            { "deep.fbx", VQ::Vector3(2.0f, -3e9f, 1.0f), "2 x -3000000000 x 1" },
            { "flat.fbx", VQ::Vector3(2.0f, -0.5f, 1.0f), "2 x 0 x 1" },
            { "nany.fbx", VQ::Vector3(1.5f, nan, 2.0f), "" },
            { "infz.fbx", VQ::Vector3(1.5f, 2.0f, inf), "" },
        };
        AssetBrowserEntry* sub = VqTest::FindEntry(*m_world.m_root, "sub", Type::Folder);
        for (const auto& item : cases)
        {
            sub->AddChild(new SizedSource(item.name, 1024, item.dimension, 3));
        }
        for (const auto& item : cases)
        {
            const QModelIndex row = Row(item.name);
            ASSERT_TRUE(row.isValid()) << item.name;
            EXPECT_EQ(Cell(row, 4), item.shown) << item.name;
        }
    }

    TEST_F(AssetBrowserTableViewProxyModelTest, SearchResultsShowThePathAndResetOnlyOnAChange)
    {
        QSignalSpy reset(&m_table, &QAbstractItemModel::modelReset);
        m_table.SetShowSearchResultsMode(true);
        // Repeats the mode that is already set, which must not reset the model again: the count
        // stays at 1.
        m_table.SetShowSearchResultsMode(true);
        EXPECT_EQ(reset.count(), 1);
        EXPECT_EQ(m_table.headerData(2, Qt::Horizontal).toString(), "Path");
        EXPECT_FALSE(m_table.headerData(3, Qt::Horizontal).isValid());
        EXPECT_FALSE(m_table.headerData(4, Qt::Horizontal).isValid());
        // The path column drops the alignment that the size columns have, while column 3 still
        // reports one although its title is gone.
        EXPECT_FALSE(m_table.headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).isValid());
        EXPECT_TRUE(m_table.headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).isValid());

        // Looked up after the switch, since a model reset invalidates the indexes handed out
        // before it.
        const QModelIndex big = Row("big.fbx");
        ASSERT_TRUE(big.isValid());
        EXPECT_EQ(Cell(big, 3), "");
        EXPECT_EQ(Cell(big, 4), "");
        EXPECT_EQ(big.siblingAtColumn(2).data().toString(),
            VqTest::FindEntry(*m_world.m_root, "big.fbx", Type::Source)->GetDisplayPath());

        m_table.SetSearchString("big");
        EXPECT_NE(Cell(big, 0), "big.fbx") << "the search text is highlighted";
    }

    TEST_F(AssetBrowserTableViewProxyModelTest, OutsideSearchResultsOnlyTheRootHasChildren)
    {
        const QModelIndex sub = Row("sub");
        ASSERT_TRUE(sub.isValid());
        // Outside the search results the folder set here answers true, and even the invalid index,
        // the model's top, answers false.
        m_table.SetRootIndex(sub);
        EXPECT_TRUE(m_table.hasChildren(sub));
        EXPECT_FALSE(m_table.hasChildren(QModelIndex()));
        // The results form a flat list under the invalid index, so that one now has children and a
        // found source has none.
        m_table.SetShowSearchResultsMode(true);
        EXPECT_TRUE(m_table.hasChildren(QModelIndex()));
        EXPECT_FALSE(m_table.hasChildren(Row("big.fbx")));
    }
} // namespace
