/*
 * Builds a small tree of project entries in memory, puts a source model and a filter model over
 * it, and checks which rows, columns and order come out. Tests look rows up by name and type, set
 * filters or edit their text, and compare what the filter model then answers. A filter waits until
 * the browser is announced ready, so tests that need it at once create a ReadyBrowser before they
 * call SetFilter. Text edits are gathered and take effect later, so tests either let the event
 * loop run or call the immediate slot. A console switch shared by the models decides whether the
 * path column is there.
 */
#include "AssetBrowser/EntryTreeLookup.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Search/SearchWidget.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/IConsole.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/WaitForEvents.h>
#include <Support/CallbackMatrix.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Read when the columns are counted, not just when a model is built: the column test gets 5 and
// then 6 from the same table model after turning this on.
VQ_CVAR_EXTERNED(bool, ed_useNewAssetBrowserListView);

namespace AssetBrowserFilterModelTests
{
    using namespace VqToolsFramework::AssetBrowser;
    using Type = AssetBrowserEntry::AssetEntryType;

    //! Reaches the ordering the views sort by.
    class OrderingFilterModel : public AssetBrowserFilterModel
    {
    public:
        using AssetBrowserFilterModel::AssetBrowserFilterModel;
        // lessThan is protected in Qt's sort proxy and compares source indexes, so callers pass
        // what SourceIndex returns, not what ProxyIndex returns.
        bool Less(const QModelIndex& left, const QModelIndex& right) const { return lessThan(left, right); }
    };

    // Project holds a.txt (with one product), the folder sub and sub/b.png.
    class AssetBrowserFilterModelTest : public VqTest::EditorTest
    {
    protected:
        static inline const VQ::Uuid SourceGuid = VqTest::SmallProjectSourceGuid;

        AssetBrowserFilterModelTest()
        {
            // The model has its root before the entries are added, so they reach it as additions
            // to a tree it already shows.
            m_model.SetRootEntry(VqTest::ShareRoot(m_world));
            VqTest::FillSmallProject(m_world);
            m_filterModel.setSourceModel(&m_model);
        }

        QModelIndex SourceIndex(const std::string& name, Type type)
        {
            QModelIndex index;
            // A fatal assertion cannot be used in a function that returns a value. If the lookup
            // fails, the test is marked failed and goes on with an invalid index.
            EXPECT_TRUE(m_model.GetEntryIndex(VqTest::FindEntry(*m_world.m_root, name, type), index)) << name;
            return index;
        }
        // A row the filter hides comes back as an invalid index, which is how the tests check that
        // something is hidden.
        QModelIndex ProxyIndex(const std::string& name, Type type) { return VqTest::FindRow(m_filterModel, name, type); }

        //! The display names of the proxy rows below the index.
        std::vector<std::string> Rows(const QModelIndex& parent)
        {
            std::vector<std::string> rows;
            for (int row = 0; row < m_filterModel.rowCount(parent); ++row)
            {
                // Reads the first column in the model's current row order, so the result serves to
                // check sorting as well as filtering. An invalid parent would list the top level.
                rows.push_back(m_filterModel.index(row, 0, parent).data(Qt::DisplayRole).toString().toStdString());
            }
            return rows;
        }

        static FilterConstType NamedFilter(const char* name)
        {
            // The lambda keeps the bare pointer to the name, so the string must outlive the
            // filter; the tests pass literals. The comparison is for the whole name, not a part of
            // it.
            auto filter = QSharedPointer<CustomFilter>::create(
                [name](const AssetBrowserEntry* entry) { return entry && entry->GetName() == name; });
            // The tests count on folders above a match staying visible: with "b.png" the folder
            // sub is kept although its own name fails the lambda.
            filter->SetFilterPropagation(AssetBrowserEntryFilter::Down);
            return filter;
        }

        // Members are destroyed in reverse order: the filter model, the source model, the entry
        // tree and then the trace. Keep this order, so that neither model outlives what it reads
        // from.
        VqTest::RecordingTrace m_trace;
        VqTest::EntryTreeWorld m_world;
        AssetBrowserModel m_model;
        OrderingFilterModel m_filterModel;
    };

    TEST_F(AssetBrowserFilterModelTest, WithoutAFilterEveryRowShowsAndAFilterKeepsTheWayToItsMatches)
    {
        const QModelIndex project = ProxyIndex("Project", Type::Folder);
        ASSERT_TRUE(project.isValid());
        // The two rows are a.txt and sub; b.png lies one level further down and is not counted
        // here.
        EXPECT_EQ(m_filterModel.rowCount(project), 2);
        const QModelIndex txt = ProxyIndex("a.txt", Type::Source);
        EXPECT_EQ(m_filterModel.rowCount(txt), 1) << "products show too";
        // With no filter set there is nothing to fail, so the row counts as an exact match.
        EXPECT_TRUE(txt.data(IsExactMatchRole).toBool());

        // Must exist before SetFilter. Otherwise the filter would be held back and the checks
        // below would still see all the rows.
        VqTest::ReadyBrowser ready;
        m_filterModel.SetFilter(NamedFilter("b.png"));
        EXPECT_FALSE(ProxyIndex("a.txt", Type::Source).isValid());
        const QModelIndex sub = ProxyIndex("sub", Type::Folder);
        // Fatal because an invalid index stands for the root: Rows would then list the top level
        // and the next check would mislead.
        ASSERT_TRUE(sub.isValid());
        EXPECT_EQ(Rows(sub), std::vector<std::string>{ "b.png" });
        // The folder shows for what lies below it; only b.png matches itself.
        EXPECT_FALSE(sub.data(IsExactMatchRole).toBool());
        EXPECT_TRUE(ProxyIndex("b.png", Type::Source).data(IsExactMatchRole).toBool());
    }

    TEST_F(AssetBrowserFilterModelTest, ColumnsFollowTheTableFlagAndTheListViewSetting)
    {
        // Display name and path by default; the table adds type, size, vertices and dimensions.
        EXPECT_EQ(m_filterModel.columnCount(), 2);
        // The second argument turns on the table columns; the fixture's tree model leaves it off
        // and has 2 columns.
        AssetBrowserFilterModel table(nullptr, true);
        table.setSourceModel(&m_model);
        EXPECT_EQ(table.columnCount(), 6);

        // Set by hand and turned on again below. The checks in between are non-fatal, so a failure
        // there cannot skip the line that restores it.
        ed_useNewAssetBrowserListView = false;
        AssetBrowserFilterModel withoutPath(nullptr, true);
        withoutPath.setSourceModel(&m_model);
        // The table's 6 columns less the path give 5.
        EXPECT_EQ(withoutPath.columnCount(), 5);
        ed_useNewAssetBrowserListView = true;
        EXPECT_EQ(withoutPath.columnCount(), 6) << "the switch turned on again shows the path again";
    }

    TEST_F(AssetBrowserFilterModelTest, AModelIndexFindsItsRowInTheFirstColumnOfTheTreeAndOfTheTable)
    {
        AssetBrowserFilterModel table(nullptr, true);
        table.setSourceModel(&m_model);
        const AssetBrowserFilterModel& tree = m_filterModel;
        // The list needs one pointer type. The tree is taken through a base reference above
        // because m_filterModel is of a derived class, and the table's address is cast to const.
        for (const AssetBrowserFilterModel* filter : { &tree, static_cast<const AssetBrowserFilterModel*>(&table) })
        {
            // The expected row is found by searching the filter model by name, so the mapping is
            // checked against a second, independent way to the same row.
            const QModelIndex row = filter->MapRowFromSource(SourceIndex("b.png", Type::Source));
            EXPECT_EQ(row, VqTest::FindRow(*filter, "b.png", Type::Source));
            EXPECT_EQ(row.column(), 0);
        }
        // An invalid source index maps to an invalid row instead of to some default one.
        EXPECT_FALSE(m_filterModel.MapRowFromSource(QModelIndex()).isValid());
        VqTest::ReadyBrowser ready;
        m_filterModel.SetFilter(NamedFilter("a.txt"));
        EXPECT_FALSE(m_filterModel.MapRowFromSource(SourceIndex("b.png", Type::Source)).isValid()) << "a row the filter hides";
    }

    TEST_F(AssetBrowserFilterModelTest, AFilterSetBeforeTheBrowserIsReadyWaitsForIt)
    {
        // Spying starts after the fixture has set the source model, so a reset from that is not
        // counted.
        QSignalSpy reset(&m_filterModel, &QAbstractItemModel::modelReset);
        m_filterModel.SetFilter(NamedFilter("b.png"));
        EXPECT_EQ(reset.count(), 0);
        // The first announcement applies the waiting filter, which costs one reset.
        AssetBrowserComponentNotificationBus::Broadcast(&AssetBrowserComponentNotifications::OnAssetBrowserComponentReady);
        EXPECT_EQ(reset.count(), 1);
        // Nothing is waiting any more, so a repeated announcement must leave the count at 1.
        AssetBrowserComponentNotificationBus::Broadcast(&AssetBrowserComponentNotifications::OnAssetBrowserComponentReady);
        EXPECT_EQ(reset.count(), 1);
    }

    TEST_F(AssetBrowserFilterModelTest, ABurstOfFilterUpdatesCostsOneResetAndFindsTheTextFilter)
    {
        VqTest::ReadyBrowser ready;
        auto text = QSharedPointer<StringFilter>::create();
        // The text filter sits two levels down, inside an OR group inside the AND root, so
        // GetStringFilter has to search nested groups to find it.
        auto textGroup = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::OR);
        textGroup->AddFilter(text);
        auto root = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::AND);
        root->AddFilter(textGroup);
        m_filterModel.SetFilter(root);
        EXPECT_EQ(m_filterModel.GetStringFilter(), text) << "found in the tree given";

        // Both spies start after SetFilter, which resets the rows itself, so they count what the
        // three edits below cause and nothing earlier.
        QSignalSpy reset(&m_filterModel, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&m_filterModel, &AssetBrowserFilterModel::filterChanged);
        text->SetFilterString("b");
        text->SetFilterString("b.");
        text->SetFilterString("b.p");
        // No event loop has run since the edits, so nothing may have been announced yet.
        EXPECT_EQ(changed.count(), 0);
        // Waits with the event loop running, so the delayed update can fire. Three edits, "b",
        // "b." and "b.p", must end in one change and one reset.
        QTest::qWait(100);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(reset.count(), 1);
        EXPECT_EQ(m_filterModel.GetStringFilter(), text);
    }

    //! A filter model under a tree view, as the browser shows it, with a search text in its filter tree.
    struct SearchedModel
    {
        explicit SearchedModel(AssetBrowserModel& model)
        {
            auto textGroup = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::OR);
            textGroup->AddFilter(m_text);
            auto root = QSharedPointer<CompositeFilter>::create(CompositeFilter::LogicOperatorType::AND);
            root->AddFilter(textGroup);
            m_filterModel.setSourceModel(&model);
            m_filterModel.SetFilter(root);
            m_view.setModel(&m_filterModel);
            // Expanding makes the view use rows below the top level too, so a reset meets a view
            // that holds state about nested rows.
            m_view.expandAll();
        }
        // Default member initialisers run before the constructor body, so the filter exists when
        // the body puts it into the group. It is kept here so the callbacks can change its text
        // and compare it.
        QSharedPointer<StringFilter> m_text = QSharedPointer<StringFilter>::create();
        AssetBrowserFilterModel m_filterModel{ nullptr };
        // Declared last, so the view is destroyed before the model it shows.
        QTreeView m_view;
    };

    // Each case tells RunCallbackMatrix how to make a model, listen to one of its two signals, set
    // that signal off, question the model and drop its filter.
    TEST_F(AssetBrowserFilterModelTest, WhoeverHearsTheSearchResetTheRowsMayFilterAgainAskDropTheFilterOrDestroyTheModel)
    {
        VqTest::ReadyBrowser ready;
        struct Case
        {
            const char* heard;
            bool rowsReset;
        };
        for (const Case& c : { Case{ "the rows reset", true }, Case{ "the filter changed", false } })
        {
            SCOPED_TRACE(c.heard);
            VqTest::CallbackCalls<SearchedModel> calls;
            // Each model made here sits on the fixture's source model, which stays alive when a
            // listener destroys the filter model.
            calls.make = [this] { return std::make_unique<SearchedModel>(m_model); };
            calls.subscribe = [c](SearchedModel& searched, std::function<void()> callback) -> VqTest::CallbackCalls<SearchedModel>::Token
            {
                // The connection lasts as long as this object. The returned token owns it, so
                // letting go of the token ends the subscription even if the model lives on.
                auto* context = new QObject;
                if (c.rowsReset)
                {
                    QObject::connect(&searched.m_filterModel, &QAbstractItemModel::modelReset, context, [callback] { callback(); });
                }
                else
                {
                    QObject::connect(&searched.m_filterModel, &AssetBrowserFilterModel::filterChanged, context, [callback] { callback(); });
                }
                return std::shared_ptr<QObject>(context);
            };
            // What the search box's coalescing timer runs once the user stops typing.
            calls.trigger = [](SearchedModel& searched)
            {
                // Switches between "b" and "a", so each trigger sets a text that differs from the
                // current one: from empty to "b", then "a", then "b" again.
                searched.m_text->SetFilterString(searched.m_text->GetFilterString() == "b" ? "a" : "b");
                // Runs the update without waiting for the timer, so the signal arrives inside the
                // trigger. Nothing may touch the model after this call, since a listener may have
                // destroyed it.
                searched.m_filterModel.FilterUpdatedSlotImmediate();
            };
            // Asked from inside the signal, the model must already be consistent: the text filter
            // is found and the top-level rows have names. No rows at all is accepted.
            calls.ask = [](SearchedModel& searched)
            {
                EXPECT_EQ(searched.m_filterModel.GetStringFilter(), searched.m_text);
                for (int row = 0; row < searched.m_filterModel.rowCount(); ++row)
                {
                    EXPECT_FALSE(searched.m_filterModel.index(row, 0).data().toString().isEmpty());
                }
            };
            calls.clear = [](SearchedModel& searched) { searched.m_filterModel.SetFilter(nullptr); };
            VqTest::RunCallbackMatrix(calls);
        }
    }

    TEST_F(AssetBrowserFilterModelTest, TheTextFilterFollowsTheSearchBoxWhenItsWordsChangeOrGo)
    {
        VqTest::ReadyBrowser ready;
        SearchWidget search;
        search.Setup(true, false);
        search.show();
        // The model gets the widget's own filter, so later typing in the search box changes the
        // filter the model already holds.
        m_filterModel.SetFilter(search.GetFilter());
        // No text filter and a text filter with an empty text both give an empty string, so either
        // one passes the checks for "no word searched".
        const auto text = [this] { return m_filterModel.GetStringFilter() ? m_filterModel.GetStringFilter()->GetFilterString() : QString(); };

        QTest::keyClicks(search.filterLineEdit(), "b.p");
        // Typing reaches the model with a delay, so the text is waited for rather than read right
        // after the key clicks.
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return text() == "b.p"; })) << text().toStdString();

        // Cleared by hand: no word is searched for any more, and none may be marked in the names.
        QSignalSpy changed(&m_filterModel, &AssetBrowserFilterModel::filterChanged);
        search.filterLineEdit()->selectAll();
        QTest::keyClick(search.filterLineEdit(), Qt::Key_Backspace);
        // Waits for the signal and not for the text itself, so an outdated text fails the check
        // below with its message instead of ending as a timeout.
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return changed.count() > 0; }));
        EXPECT_EQ(text(), QString()) << "the last search's text is still taken for the current one";

        // The filter taken away and given back: the model answers for the tree it has, at once.
        QTest::keyClicks(search.filterLineEdit(), "b.p");
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return text() == "b.p"; })) << text().toStdString();
        m_filterModel.SetFilter(nullptr);
        // No waiting here or after the next SetFilter: the answer must follow the filter tree as
        // soon as SetFilter returns.
        EXPECT_EQ(text(), QString()) << "a model without a filter still has the search's text";
        m_filterModel.SetFilter(search.GetFilter());
        EXPECT_EQ(text(), "b.p") << "the text of the filter given is not seen";
    }

    TEST_F(AssetBrowserFilterModelTest, FoldersSortFirstInTheDefaultDescendingOrderAndNamesAreHighlighted)
    {
        const QModelIndex sub = SourceIndex("sub", Type::Folder);
        const QModelIndex txt = SourceIndex("a.txt", Type::Source);
        // A folder counts as greater than a file. Descending order lists the greater one first, so
        // sub comes before a.txt.
        EXPECT_FALSE(m_filterModel.Less(sub, txt));
        EXPECT_TRUE(m_filterModel.Less(txt, sub));
        EXPECT_EQ(m_filterModel.GetSortOrder(), Qt::DescendingOrder);
        m_filterModel.sort(0, m_filterModel.GetSortOrder());
        EXPECT_EQ(Rows(ProxyIndex("Project", Type::Folder)), (std::vector<std::string>{ "sub", "a.txt" }));

        m_filterModel.SetSearchString("tx");
        const QString shown = ProxyIndex("a.txt", Type::Source).data(Qt::DisplayRole).toString();
        // Highlighting changes the display text around the match, so it no longer equals the name
        // but still contains "tx". Code that needs the entry should use the entry role, which is
        // unaffected.
        EXPECT_NE(shown, "a.txt");
        EXPECT_TRUE(shown.contains("tx"));
        EXPECT_EQ(ProxyIndex("a.txt", Type::Source).data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>(),
            VqTest::FindEntry(*m_world.m_root, "a.txt", Type::Source));
    }

    TEST_F(AssetBrowserFilterModelTest, TheOrderingIsStrictForEntriesThatSortAlike)
    {
        // The views sort with it: no entry may come before itself, nor two alike entries each before the other.
        m_world.File(13, 1, "c.txt");
        // Sorting by size makes the two files tie, which is where a comparison that answers true
        // for equal values would break the ordering.
        m_filterModel.SetSortMode(AssetBrowserEntry::AssetEntrySortMode::Size);
        const QModelIndex a = SourceIndex("a.txt", Type::Source);
        const QModelIndex c = SourceIndex("c.txt", Type::Source);
        const QModelIndex sub = SourceIndex("sub", Type::Folder);
        EXPECT_FALSE(m_filterModel.Less(a, a));
        // One of the two may come first by some other rule; what must not happen is that each
        // comes before the other.
        EXPECT_FALSE(m_filterModel.Less(a, c) && m_filterModel.Less(c, a)) << "two files of the same size";
        EXPECT_FALSE(m_filterModel.Less(sub, a)) << "folders still lead the descending order";
        EXPECT_TRUE(m_filterModel.Less(a, sub));
    }

    TEST_F(AssetBrowserFilterModelTest, SwitchingThePathColumnOffWhileTheBrowserRunsHidesItAndKeepsNestedRowsReachable)
    {
        // The model and m_filterModel were built with the path column shown, as the editor's start-up builds them.
        ASSERT_EQ(m_filterModel.columnCount(), 2);
        // The switch goes off after the fixture's models were built and before builtAfter is, so
        // the loop covers both orders.
        VqTest::ListViewSetting switchedOff(false);
        AssetBrowserFilterModel builtAfter;
        builtAfter.setSourceModel(&m_model);
        for (AssetBrowserFilterModel* filter : { static_cast<AssetBrowserFilterModel*>(&m_filterModel), &builtAfter })
        {
            const char* which = filter == &builtAfter ? "built after the switch" : "built before the switch";
            EXPECT_EQ(filter->columnCount(), 1) << which << ": only the display name shows";
            const QModelIndex png = filter->mapFromSource(SourceIndex("b.png", Type::Source));
            ASSERT_TRUE(png.isValid()) << which;
            // Walking up must work with one column as well: the parent of b.png has to be the same
            // index that a search from the top finds for sub.
            EXPECT_EQ(filter->parent(png), VqTest::FindRow(*filter, "sub", Type::Folder)) << which;
        }
        // Used again after the insertion below. A new row inside sub does not move sub itself.
        const QModelIndex sub = VqTest::FindRow(builtAfter, "sub", Type::Folder);
        ASSERT_TRUE(sub.isValid());
        ASSERT_EQ(builtAfter.rowCount(sub), 1);
        QTreeView view;
        view.setModel(&builtAfter);
        view.resize(300, 300);
        view.show();
        // The view is shown and expanded before the file is added, so the new row arrives in a
        // live view with sub already open.
        view.expandAll();
        m_world.File(13, 1, "sub/c.txt");
        EXPECT_EQ(builtAfter.rowCount(sub), 2) << "a row added in a folder reaches the filter model";
        const QModelIndex added = VqTest::FindRow(builtAfter, "c.txt", Type::Source, sub);
        ASSERT_TRUE(added.isValid());
        view.scrollTo(added);
        // A row in a collapsed or unknown branch has an empty rectangle, which intersects nothing,
        // so this fails unless the view has really laid the row out.
        EXPECT_TRUE(view.viewport()->rect().intersects(view.visualRect(added))) << "and shows in the view";
    }

    // The small project under a model and a tree filter model, both built with the path column on or off.
    class AssetBrowserFilterModelNestingTest
        : public VqTest::EditorTest
        , public ::testing::WithParamInterface<bool>
    {
    protected:
        AssetBrowserFilterModelNestingTest()
        {
            m_model.SetRootEntry(VqTest::ShareRoot(m_world));
            VqTest::FillSmallProject(m_world);
            m_tree.setSourceModel(&m_model);
        }

        const AssetBrowserEntry* EntryAt(const QModelIndex& index) const
        {
            return index.data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
        }

        // Declared first so that the switch is set before the models are constructed. The test
        // parameter is already available when the fixture's members are initialised.
        VqTest::ListViewSetting m_setting{ GetParam() };
        VqTest::EntryTreeWorld m_world;
        AssetBrowserModel m_model;
        AssetBrowserFilterModel m_tree;
    };

    TEST_P(AssetBrowserFilterModelNestingTest, ANestedEntryFindsEveryAncestorUpToTheRoot)
    {
        EXPECT_EQ(m_tree.columnCount(), GetParam() ? 2 : 1);
        AssetBrowserEntry* png = VqTest::FindEntry(*m_world.m_root, "b.png", Type::Source);
        ASSERT_NE(png, nullptr);
        QModelIndex sourceIndex;
        ASSERT_TRUE(m_model.GetEntryIndex(png, sourceIndex));
        QModelIndex shown = m_tree.mapFromSource(sourceIndex);
        ASSERT_TRUE(shown.isValid());
        EXPECT_EQ(EntryAt(shown), png);
        int depth = 0;
        // The entry tree gives the expected answers: entry and shown climb one step each per
        // round, from b.png to sub to Project, and stop below the root.
        for (const AssetBrowserEntry* entry = png; entry->GetParent() != m_world.m_root.get(); ++depth)
        {
            entry = entry->GetParent();
            shown = m_tree.parent(shown);
            ASSERT_TRUE(shown.isValid()) << "ancestor " << depth;
            EXPECT_EQ(EntryAt(shown), entry) << "ancestor " << depth;
            // The row found upwards is the row a view reaches walking down.
            EXPECT_EQ(m_tree.MapRowFromSource(m_tree.mapToSource(shown)), VqTest::FindRow(m_tree, entry->GetName().c_str(), entry->GetEntryType()));
        }
        EXPECT_GE(depth, 2) << "b.png lies two folders below the top level";
        // After the loop, shown is the topmost folder. The root entry has no row of its own, so
        // going up once more gives an invalid index.
        EXPECT_FALSE(m_tree.parent(shown).isValid()) << "the top-level folder's parent is the root";
    }

    TEST_P(AssetBrowserFilterModelNestingTest, RowsAddedAndRemovedBelowTheTopLevelReachTheFilterModel)
    {
        const QModelIndex sub = VqTest::FindRow(m_tree, "sub", Type::Folder);
        ASSERT_TRUE(sub.isValid());
        ASSERT_EQ(m_tree.rowCount(sub), 1);
        m_world.File(13, 1, "sub/c.txt");
        EXPECT_EQ(m_tree.rowCount(sub), 2);
        EXPECT_TRUE(VqTest::FindRow(m_tree, "c.txt", Type::Source, sub).isValid());
        // Takes the id the file was added with, 13, and leaves b.png as the only row in sub.
        m_world.m_root->RemoveFile(13);
        EXPECT_EQ(m_tree.rowCount(sub), 1);
        // Searches the whole tree and not just sub, so the row may not turn up elsewhere either.
        EXPECT_FALSE(VqTest::FindRow(m_tree, "c.txt", Type::Source).isValid());
    }

    // Runs each test of the fixture twice, with the switch off and on, and ends the test names in
    // PathHidden or PathShown instead of a number.
    INSTANTIATE_TEST_SUITE_P(PathColumn, AssetBrowserFilterModelNestingTest, ::testing::Bool(),
        [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PathShown" : "PathHidden"; });
} // namespace AssetBrowserFilterModelTests
