/*
 * Checks which entities pass the outliner model's search text and filters, and what becomes of
 * expansion and selection while a search runs and after it is cleared. A fixed tree of fake
 * entities is built first and the model is initialized over it; each test then drives the model
 * through its search calls and reads the outcome through a role or the host. An entity that
 * matches keeps its ancestors visible, so the expected lists hold parents that do not match
 * themselves. The selection tests also depend on announcing a user's change to the model, not just
 * making it.
 */
#include <Editor/OutlinerTestWorld.h>

#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace
{
    using VqToolsFramework::EntityOutlinerListModel;
    using Filters = VQStd::vector<EntityOutlinerListModel::ComponentTypeValue>;

    // Does nothing when active; it exists so that one entity can carry a component type to filter
    // by.
    class Beacon : public VQ::Component
    {
    public:
        VQ_COMPONENT(Beacon, "{0E1D2C3B-4A59-4867-9587-A6B5C4D3E2F1}", VQ::Component)
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
    };

    //! 10 Lights (11 Sun, 12 Lamp (13 Bulb)), 20 Props (21 Crate)
    class OutlinerFilterTest : public VqTest::OutlinerWorld
    {
    protected:
        void SetUp() override
        {
            OutlinerWorld::SetUp();
            Add(10, 0, "Lights");
            Add(11, 10, "Sun");
            Add(12, 10, "Lamp");
            Add(13, 12, "Bulb");
            Add(20, 0, "Props");
            Add(21, 20, "Crate");
            // Runs after the entities are added, so the model starts from the complete tree.
            m_model.Initialize();
        }

        //! The entities that pass, in tree order.
        std::string Passing()
        {
            std::string text;
            // The ids are listed by hand in tree order, so the result can be compared as text;
            // entities a test adds itself do not appear in it.
            for (VQ::u64 id : { 10, 11, 12, 13, 20, 21 })
            {
                if (m_model.data(m_model.GetIndexFromEntity(VQ::EntityId(id)), EntityOutlinerListModel::PassesFilterRole).toBool())
                {
                    text += (text.empty() ? "" : " ") + std::to_string(id);
                }
            }
            return text;
        }
        static Filters States(std::initializer_list<int> values)
        {
            Filters filters;
            for (int value : values)
            {
                // A state filter has a null type id and a state number; a component filter has a
                // type id and -1.
                filters.push_back({ VQ::Uuid(), value });
            }
            return filters;
        }

        EntityOutlinerListModel m_model;
    };

    TEST_F(OutlinerFilterTest, TextMatchesNamesWithoutCaseOrTheDecimalIdAndKeepsAncestors)
    {
        struct Case
        {
            const char* m_text;
            const char* m_passing;
        };
        // The letter s is found in Lights, Sun and Props, giving 10, 11 and 20. Bulb alone matches
        // bUL, and 12 and 10 stay as its ancestors.
        const Case cases[] = {
            { "", "10 11 12 13 20 21" },
            { "bUL", "10 12 13" },
            { "21", "20 21" },
            { "2", "" }, // an id must match whole
            { "s", "10 11 20" },
        };
        for (const Case& c : cases)
        {
            m_model.SearchStringChanged(c.m_text);
            EXPECT_EQ(Passing(), c.m_passing) << "search \"" << c.m_text << "\"";
        }
    }

    TEST_F(OutlinerFilterTest, StateFiltersAndComponentTypes)
    {
        // Each property is given to one entity: 11 is locked, 13 is hidden and 21 has the
        // component. The expected lists are these matches, or the entities without the property,
        // plus ancestors.
        Fake(11).m_locked = true;
        Fake(13).m_visible = false;
        Object(21).AddComponent(new Beacon());
        // No entity has a component of this type.
        const VQ::Uuid other = VQ::Uuid::CreateString("{5B0C7D1E-2F3A-4B4C-8D5E-6F708192A3B4}");
        struct Case
        {
            Filters m_filters;
            const char* m_passing;
        };
        const Case cases[] = {
            { States({ 1 }), "10 11" },
            { States({ 0 }), "10 12 13 20 21" },
            { States({ 0, 1 }), "10 11 12 13 20 21" }, // both sides of a state test neither
            { States({ 3 }), "10 12 13" },
            { States({ 2, 3, 0 }), "10 12 13 20 21" },
            { States({ 7 }), "10 11 12 13 20 21" },
            { { { other, -1 } }, "" },
            { { { other, -1 }, { Beacon::RTTI_Type(), -1 } }, "20 21" }, // any one of the types
            { { { Beacon::RTTI_Type(), -1 }, { VQ::Uuid(), 1 } }, "" }, // and the states as well
        };
        for (const Case& c : cases)
        {
            m_model.SearchFilterChanged(c.m_filters);
            // The message reads the first filter, so a case must hold at least one.
            EXPECT_EQ(Passing(), c.m_passing) << c.m_filters.size() << " filters, first " << c.m_filters[0].m_globalVal;
        }
    }

    TEST_F(OutlinerFilterTest, ClearingTheSearchRestoresTheExpansionFromBeforeIt)
    {
        // Before the search 10 is open and 20 closed; during it both are turned round.
        m_model.OnEntityExpanded(VQ::EntityId(10));
        m_model.OnEntityCollapsed(VQ::EntityId(20));
        m_model.SearchStringChanged("lamp");
        m_model.OnEntityCollapsed(VQ::EntityId(10));
        m_model.OnEntityExpanded(VQ::EntityId(20));
        // Going from one search text straight to another must not store the expansion again, or
        // the changed state would replace the one to restore.
        m_model.SearchStringChanged("crat");
        m_model.SearchStringChanged("");
        EXPECT_TRUE(m_model.IsExpanded(VQ::EntityId(10)));
        EXPECT_FALSE(m_model.IsExpanded(VQ::EntityId(20)));
    }

    TEST_F(OutlinerFilterTest, AParentThatPassesAgainReopensWhenItWasExpanded)
    {
        m_model.SearchStringChanged("crate");
        // 12 does not lead to Crate and is hidden now, yet its expansion is kept for when it
        // passes again.
        m_model.OnEntityExpanded(VQ::EntityId(12)); // stored while filtered out
        EXPECT_TRUE(m_model.IsFiltered(VQ::EntityId(12)));
        m_model.SearchStringChanged("bulb");
        EXPECT_FALSE(m_model.IsFiltered(VQ::EntityId(12)));
        EXPECT_TRUE(m_model.IsExpanded(VQ::EntityId(12)));
        EXPECT_FALSE(m_model.IsExpanded(VQ::EntityId(10))) << "a parent never stored as expanded stays as it was";
    }

    TEST_F(OutlinerFilterTest, ADeepHierarchyOrAParentLoopIsSearchedToItsEnd)
    {
        // A chain 1000 -> 1001 -> ... below 21 Crate, as deep as a long imported joint chain, its last link the only
        // match; and 30 -> 31 -> 30, a parent loop out of the root's reach that a newly created entity may start in.
        constexpr VQ::u64 depth = 100000;
        // The ids run from 1000 to 100999. The first link hangs under 21 and each later one under
        // the link before it, so a match at the end must keep the whole chain visible.
        for (VQ::u64 link = 0; link < depth; ++link)
        {
            Add(1000 + link, link == 0 ? 21 : 1000 + link - 1, link + 1 == depth ? "Needle" : "Link");
        }
        Add(30, 0, "Loop");
        Add(31, 30, "Loop child");
        // Closes the loop in both directions: 30 names 31 as its parent, and 31 lists 30 as a
        // child.
        Fake(30).m_parent = VQ::EntityId(31);
        Fake(31).m_children.push_back(VQ::EntityId(30));
        auto& rootChildren = Fake(0).m_children;
        // Taken off the root's children, the loop can no longer be reached from the top and is
        // walked when 30 is filtered directly.
        rootChildren.erase(std::find(rootChildren.begin(), rootChildren.end(), VQ::EntityId(30)));
        // Too deep a walk ends with the stack, an endless one with the alarm.
        EXPECT_EXIT(
            {
                ::alarm(60);
                m_model.SearchStringChanged("needle");
                const bool chainKept = !m_model.IsFiltered(VQ::EntityId(1000 + depth - 1)) && !m_model.IsFiltered(VQ::EntityId(1000)) &&
                    !m_model.IsFiltered(VQ::EntityId(20)) && m_model.IsFiltered(VQ::EntityId(10));
                const bool loopEnds = m_model.FilterEntity(VQ::EntityId(30)) == false && m_model.IsFiltered(VQ::EntityId(31));
                std::_Exit(chainKept && loopEnds ? 0 : 3);
            },
            testing::ExitedWithCode(0), "")
            << "exit code 3: the wrong entities passed; a signal: the walk overflowed the stack or never ended";
    }

    class OutlinerSelectionCacheTest : public OutlinerFilterTest
    {
    protected:
        //! The user's own selection change, as the host announces it.
        void UserSelects(std::initializer_list<VQ::u64> ids)
        {
            Select(ids);
            // The lists sent with the event are empty, so the model cannot learn from them what is
            // selected and has to get it elsewhere.
            VqToolsFramework::ToolsApplicationEventBus::Broadcast(
                &VqToolsFramework::ToolsApplicationEvents::AfterEntitySelectionChanged, VqToolsFramework::EntityIdList{},
                VqToolsFramework::EntityIdList{});
        }
    };

    TEST_F(OutlinerSelectionCacheTest, ClearingTheSearchReselectsWhatItHid)
    {
        Select({ 11, 21 });
        // Lamp hides both 11 and 21, so there is nothing to mark until the search ends.
        m_model.SearchStringChanged("lamp");
        EXPECT_TRUE(m_host.m_marked.empty()) << "both remembered entities are hidden";
        UserSelects({}); // deselecting while everything remembered is hidden keeps the memory
        m_model.SearchStringChanged("");
        EXPECT_EQ(m_host.m_marked, (std::vector<VQ::u64>{ 11, 21 }));
        EXPECT_EQ(m_host.m_selection, (VqToolsFramework::EntityIdList{ VQ::EntityId(11), VQ::EntityId(21) }));
    }

    TEST_F(OutlinerSelectionCacheTest, AVisibleRememberedEntityIsReselectedWhileTheSearchRuns)
    {
        Select({ 11, 21 });
        m_model.SearchStringChanged("sun");
        // Sun shows 11 again and still hides 21, so just the visible half of the remembered
        // selection is marked.
        EXPECT_EQ(m_host.m_marked, std::vector<VQ::u64>{ 11 });
        UserSelects({ 11 }); // a subset of the remembered selection keeps it
        // Emptied so that the next check sees only what clearing the search marks.
        m_host.m_marked.clear();
        m_model.SearchStringChanged("");
        EXPECT_EQ(m_host.m_marked, (std::vector<VQ::u64>{ 11, 21 }));
    }

    TEST_F(OutlinerSelectionCacheTest, ANewSelectionDuringTheSearchDropsTheRememberedOne)
    {
        Select({ 11, 21 });
        m_model.SearchStringChanged("lamp");
        // 12 passes the search and was not remembered, so this counts as a new choice and replaces
        // the old one.
        UserSelects({ 12 });
        m_model.SearchStringChanged("");
        EXPECT_TRUE(m_host.m_marked.empty());
        EXPECT_EQ(m_host.m_selection, VqToolsFramework::EntityIdList{ VQ::EntityId(12) });

        // Deselecting everything while a remembered entity is visible drops the memory too.
        Select({ 11, 21 });
        m_model.SearchStringChanged("sun");
        // 11 is visible under this search, so an empty selection here is a real deselection,
        // unlike the one made while everything remembered was hidden.
        UserSelects({});
        // The search for sun has marked 11 itself, which would otherwise make the final check
        // fail.
        m_host.m_marked.clear();
        m_model.SearchStringChanged("");
        EXPECT_TRUE(m_host.m_marked.empty());
    }
} // namespace
