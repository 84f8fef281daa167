/*
 * Checks how a list model flattens a filtered asset tree into rows, a source followed by its
 * products, and what makes it rebuild them. The fixture fills a small world and chains browser
 * model, filter model and list model, so entries and change signals travel up through all three.
 * Rows come from an explicit UpdateListModelMaps or from signals of the filter model, some acted
 * on at once and some after a delay. Tests count rebuilds through modelReset and set the length of
 * the list by connecting a settings handler for as long as they need it.
 */
#include "AssetBrowser/EntryTreeLookup.h"

#include <VqToolsFramework/API/EditorSettingsAPIBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserListModel.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using Type = AssetBrowserEntry::AssetEntryType;

    //! The editor's settings, answering only how many search results to list.
    class SearchListLength : public VqToolsFramework::EditorSettingsAPIBus::Handler
    {
    public:
        // The connection lasts as long as the object, so a local one limits the list for its own
        // scope. With none connected the tests below see a limit of 50 sources.
        explicit SearchListLength(VQ::u64 length) : m_length(length) { BusConnect(); }
        ~SearchListLength() override { BusDisconnect(); }
        VQStd::vector<VQStd::string> BuildSettingsList() override { return {}; }
        SettingOutcome GetValue(VQStd::string_view) override { return SettingOutcome::Failure(VQStd::string()); }
        SettingOutcome SetValue(VQStd::string_view, const VQStd::any&) override { return SettingOutcome::Failure(VQStd::string()); }
        int GetConsolePalette() override { return 0; }
        VQ::u64 GetMaxNumberOfItemsShownInSearchView() override { return m_length; }
        VQ::u64 m_length;
    };

    // Project holds the sources s00.txt to s59.txt, each with one product p<nn>, and the folder sub.
    class AssetBrowserListModelTest : public VqTest::EditorTest
    {
    protected:
        // File ids 10 to 69 belong to the sources and 1000 to the folder, which leaves 200 to 202
        // free for the files the burst test adds.
        AssetBrowserListModelTest()
        {
            m_model.SetRootEntry(VqTest::ShareRoot(m_world));
            m_world.ScanFolder(1, "/engine/Project");
            m_world.File(1000, 1, "sub", true);
            for (int i = 0; i < 60; ++i)
            {
                char name[16];
                std::snprintf(name, sizeof(name), "s%02d.txt", i);
                char product[32];
                std::snprintf(product, sizeof(product), "pc/p%02d", i);
                // The same guid goes to Source and Product below; it is what ties p07 to s07.txt.
                const VQ::Uuid guid = VQ::Uuid::CreateName(name);
                m_world.File(10 + i, 1, name);
                m_world.Source(10 + i, 100 + i, guid);
                m_world.Product(guid, 0, product);
            }
            // The chain is joined after the world is filled, so no insertion reaches the list
            // model and it has no rows until a test asks for a rebuild.
            m_filterModel.setSourceModel(&m_model);
            m_list.setSourceModel(&m_filterModel);
        }

        // Reads the entry behind each row through the whole chain of models. A row that maps to no
        // entry yields "null", so a broken mapping shows up as a wrong name instead of a crash.
        std::vector<std::string> Names()
        {
            std::vector<std::string> names;
            for (int row = 0; row < m_list.rowCount(); ++row)
            {
                const auto* entry = m_list.index(row, 0).data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
                names.push_back(entry ? entry->GetName().c_str() : "null");
            }
            return names;
        }

        // Members are destroyed in reverse order: the list model goes before the filter model it
        // reads, that one before the browser model, and the trace outlives them all.
        VqTest::RecordingTrace m_trace;
        VqTest::EntryTreeWorld m_world;
        AssetBrowserModel m_model;
        AssetBrowserFilterModel m_filterModel;
        AssetBrowserListModel m_list;
    };

    TEST_F(AssetBrowserListModelTest, TheListHoldsTheFirstFiftySourcesEachFollowedByItsProducts)
    {
        EXPECT_EQ(m_list.rowCount(), 0) << "empty until the first rebuild";
        m_list.UpdateListModelMaps();
        const std::vector<std::string> names = Names();
        // The limit counts sources, not rows, and the walk stops as soon as the 50th is added: 50
        // sources and 49 products make 99. Source n is at row 2n and its product at 2n + 1, so
        // s48.txt is at row 96.
        ASSERT_EQ(names.size(), 99u);
        EXPECT_EQ(names[0], "s00.txt");
        EXPECT_EQ(names[1], "p00");
        EXPECT_EQ(names[96], "s48.txt");
        EXPECT_EQ(names[97], "p48");
        EXPECT_EQ(names[98], "s49.txt") << "the last source's products are cut off";

        const QModelIndex first = m_list.index(0, 0);
        // The list is flat: a row has no children and no parent, although its entry does in the
        // tree.
        EXPECT_FALSE(m_list.index(0, 0, first).isValid());
        EXPECT_EQ(m_list.rowCount(first), 0);
        EXPECT_FALSE(m_list.parent(first).isValid());
        // Row 5 is p02, a product nested below its source in the filter model; mapping down and
        // back must find the same flat row.
        EXPECT_EQ(m_list.mapFromSource(m_list.mapToSource(m_list.index(5, 0))).row(), 5);
        EXPECT_EQ(m_list.headerData(11, Qt::Horizontal).toString(), "Display Name");
        EXPECT_TRUE(m_list.flags(first) & Qt::ItemIsDragEnabled);
    }

    TEST_F(AssetBrowserListModelTest, TheSettingsGiveTheLengthAndAFilterChangeRebuildsAtOnce)
    {
        SearchListLength length(2);
        EXPECT_EQ(m_list.rowCount(), 0);
        // The immediate slot brings the rebuild within the call, so no wait is needed. With a
        // limit of 2 the walk ends on s01.txt, before p01.
        m_filterModel.FilterUpdatedSlotImmediate();
        EXPECT_EQ(Names(), (std::vector<std::string>{ "s00.txt", "p00", "s01.txt" }));
    }

    TEST_F(AssetBrowserListModelTest, ALengthBeyondTheIntRangeListsEverything)
    {
        // The setting is a 64-bit count: its largest values mean "no limit", not a wrapped one.
        for (const VQ::u64 setting : { std::numeric_limits<VQ::u64>::max(), (VQ::u64(1) << 32) + 1, VQ::u64(1) << 31 })
        {
            // Made anew in each pass, so the previous handler has disconnected before the next one
            // answers.
            SearchListLength length(setting);
            m_list.UpdateListModelMaps();
            EXPECT_EQ(m_list.rowCount(), 120) << setting << ": all 60 sources and their products";
        }
    }

    TEST_F(AssetBrowserListModelTest, ABurstOfInsertionsCostsOneRebuildAfterTheLast)
    {
        // 100 is more than the 63 files there will be, so the limit hides none of the new ones.
        SearchListLength length(100);
        m_list.UpdateListModelMaps();
        QSignalSpy reset(&m_list, &QAbstractItemModel::modelReset);
        for (int i = 0; i < 3; ++i)
        {
            m_world.File(200 + i, 1, ("sub/new" + std::to_string(i) + ".txt").c_str());
            // The pauses are shorter than the rebuild delay, which starts over with each
            // insertion; that is why no reset has come after the third.
            QTest::qWait(100);
        }
        EXPECT_EQ(reset.count(), 0);
        QTest::qWait(300);
        EXPECT_EQ(reset.count(), 1);
        // The 120 rows from before plus one for each new file, which have no products.
        EXPECT_EQ(m_list.rowCount(), 123);
    }

    TEST_F(AssetBrowserListModelTest, DataChangesRebuildOnlyWhenAChangedRowNumberIsNotListed)
    {
        SearchListLength length(2);
        m_list.UpdateListModelMaps();
        ASSERT_EQ(m_list.rowCount(), 3) << "s00.txt, p00 and s01.txt";
        QSignalSpy reset(&m_list, &QAbstractItemModel::modelReset);
        // The signals below are emitted by hand with rows under Project, because the children of
        // that folder are the sources.
        const QModelIndex project = VqTest::FindRow(m_filterModel, "Project", Type::Folder);
        ASSERT_GT(m_filterModel.rowCount(project), 5);
        Q_EMIT m_filterModel.dataChanged(m_filterModel.index(0, 0, project), m_filterModel.index(2, 0, project));
        EXPECT_EQ(reset.count(), 0) << "rows 0 to 2 are listed";
        // Rows are compared by number alone. The list has rows 0 to 2, so the range 2 to 5 reaches
        // 3, the first number not listed. Three such rows still cost one rebuild.
        Q_EMIT m_filterModel.dataChanged(m_filterModel.index(2, 0, project), m_filterModel.index(5, 0, project));
        EXPECT_EQ(reset.count(), 1);
    }

    // A second source replaces the first: its rows are gone at once, and the first one's changes no longer rebuild.
    TEST_F(AssetBrowserListModelTest, ANewSourceDropsTheRowsAndTheSignalsOfTheOldOne)
    {
        m_list.UpdateListModelMaps();
        ASSERT_EQ(m_list.rowCount(), 99);
        AssetBrowserModel emptyModel;
        AssetBrowserFilterModel emptyFilter;
        emptyFilter.setSourceModel(&emptyModel);
        m_list.setSourceModel(&emptyFilter);
        EXPECT_EQ(m_list.rowCount(), 0) << "rows of the old source would map into a model that no longer answers them";
        EXPECT_TRUE(Names().empty());

        QSignalSpy reset(&m_list, &QAbstractItemModel::modelReset);
        m_filterModel.FilterUpdatedSlotImmediate();
        EXPECT_EQ(reset.count(), 0) << "the old source's filter change";

        m_list.setSourceModel(&m_filterModel);
        // Drops the resets that changing the source caused, so that what follows counts the filter
        // update alone.
        reset.clear();
        m_filterModel.FilterUpdatedSlotImmediate();
        // The number of resets for one update is measured, not assumed. A second set of
        // connections would raise it after the same source is set again.
        const int once = reset.count();
        ASSERT_GT(once, 0);
        m_list.setSourceModel(&m_filterModel);
        reset.clear();
        m_filterModel.FilterUpdatedSlotImmediate();
        EXPECT_EQ(reset.count(), once) << "setting the same source twice connects it once";
        EXPECT_EQ(m_list.rowCount(), 99);
        m_list.setSourceModel(&emptyFilter); // before the local models go
    }

    TEST(AssetBrowserListModel, OnlyAFilterModelCanBeItsSource)
    {
        // This test has no fixture, so it asks for the application itself before any Qt model
        // exists.
        VqTest::EditorApplication();
        VqTest::RecordingTrace trace;
        AssetBrowserListModel list;
        QStandardItemModel other;
        list.setSourceModel(&other);
        EXPECT_TRUE(trace.Saw("Error in AssetBrowserListModel initialization, class expects source model to be an AssetBrowserFilterModel."));
        EXPECT_EQ(list.GetAssetEntry(QModelIndex()), nullptr);
        // The whole list is compared: the complaint about the source model is seen by the trace
        // but is not among its errors, and the invalid index adds exactly one.
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "AssetBrowser: Invalid Source Index provided to GetAssetEntry." });
    }
} // namespace
