#include "ViewportSelectionTestWorld.h"

#include <VqToolsFramework/ContainerEntity/ContainerEntityNotificationBus.h>
#include <VqToolsFramework/FocusMode/FocusModeNotificationBus.h>
#include <VqToolsFramework/ViewportSelection/EditorVisibleEntityDataCache.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using namespace ViewportSelectionTest;

    // GoogleTest builds a new fixture for each test, so flags set on the entities or services in
    // one test do not reach the next.
    class VisibleEntityDataCacheTest : public ::testing::Test
    {
    protected:
        VisibleEntityDataCacheTest()
        {
            for (VQ::u64 id : { 3, 1, 2, 9 })
            {
                m_entities.emplace(id, std::make_unique<Entity>(id));
            }
        }

        void Rebuild(std::initializer_list<VQ::u64> shown)
        {
            // The cache asks the viewport for its entities during the call below, so the list has
            // to be in place first. It is passed on unsorted and with duplicates kept, which some
            // tests rely on.
            m_viewport.m_shown = Ids(shown);
            VqFramework::ViewportInfo info;
            info.m_viewportId = ViewportId;
            m_cache->CalculateVisibleEntityDatas(info);
        }

        // Walks the entries by position, so a comparison with the result checks their order and
        // any duplicates as well as which ids are present.
        std::vector<VQ::u64> CachedIds() const
        {
            std::vector<VQ::u64> ids;
            for (size_t i = 0; i < m_cache->VisibleEntityDataCount(); ++i)
            {
                ids.push_back(VQ::u64(m_cache->GetVisibleEntityId(i)));
            }
            return ids;
        }

        // A missing id is recorded as a failure and 0 is returned, because a fatal ASSERT cannot
        // be used in a function that returns a value. The checks after such a failure read entry
        // 0, so the first failure reported is the one to look at.
        size_t Index(VQ::u64 id) const
        {
            const auto index = m_cache->GetVisibleEntityIndexFromId(VQ::EntityId(id));
            EXPECT_TRUE(index.has_value()) << id;
            return index.value_or(0);
        }

        WorldServices m_services;
        Tools m_tools;
        Viewport m_viewport;
        // Use operator[] only with ids created in the constructor: for another id the map inserts
        // a null pointer, and the dereference that follows is invalid.
        std::map<VQ::u64, std::unique_ptr<Entity>> m_entities;
        // Declared last so that it is destroyed first, while the services, viewport and entities
        // still exist. Held by pointer so a test can swap in an empty cache.
        std::unique_ptr<EditorVisibleEntityDataCache> m_cache = std::make_unique<EditorVisibleEntityDataCache>();
    };

    TEST_F(VisibleEntityDataCacheTest, ARebuildSortsTheReportedEntitiesAndReadsTheirState)
    {
        EXPECT_FALSE(m_cache->GetVisibleEntityIndexFromId(VQ::EntityId(1)).has_value()) << "an empty cache finds nothing";

        // The states are set before Rebuild because a new entry reads them as it is created; no
        // notification is sent for these changes.
        m_entities[2]->m_locked = true;
        m_entities[3]->m_visible = false;
        m_entities[3]->m_iconHidden = true;
        m_entities[9]->m_transform.m_world = VQ::Transform::CreateTranslation(VQ::Vector3(1.0f, 2.0f, 3.0f));
        m_tools.m_selected = Ids({ 9 });
        m_services.m_outOfFocus = { 1 };
        Rebuild({ 9, 3, 1, 2 });

        EXPECT_EQ(CachedIds(), (std::vector<VQ::u64>{ 1, 2, 3, 9 }));
        struct Case
        {
            VQ::u64 m_id;
            bool m_visible, m_locked, m_iconHidden, m_selected, m_inFocus, m_selectable;
        };
        // Each of the first three rows has its own obstacle to being selectable: 1 is out of
        // focus, 2 is locked and 3 is not visible. Entity 9 has none, and being selected already
        // does not count as one.
        const Case cases[] = {
            { 1, true, false, false, false, false, false },
            { 2, true, true, false, false, true, false },
            { 3, false, false, true, false, true, false },
            { 9, true, false, false, true, true, true },
        };
        for (const Case& c : cases)
        {
            // Position and id differ: with 1, 2, 3 and 9 cached, entity 9 sits at position 3.
            const size_t i = Index(c.m_id);
            EXPECT_EQ(m_cache->IsVisibleEntityVisible(i), c.m_visible) << c.m_id;
            EXPECT_EQ(m_cache->IsVisibleEntityLocked(i), c.m_locked) << c.m_id;
            EXPECT_EQ(m_cache->IsVisibleEntityIconHidden(i), c.m_iconHidden) << c.m_id;
            EXPECT_EQ(m_cache->IsVisibleEntitySelected(i), c.m_selected) << c.m_id;
            EXPECT_EQ(m_cache->IsVisibleEntityInFocusSubTree(i), c.m_inFocus) << c.m_id;
            EXPECT_EQ(m_cache->IsVisibleEntityIndividuallySelectableInViewport(i), c.m_selectable) << c.m_id;
            EXPECT_EQ(m_cache->GetVisibleEntityAccent(i), ComponentEntityAccentType::None) << c.m_id;
        }
        EXPECT_EQ(m_cache->GetVisibleEntityPosition(Index(9)), VQ::Vector3(1.0f, 2.0f, 3.0f));
    }

    TEST_F(VisibleEntityDataCacheTest, AnEntityOutsideTheEditorContextIsNeverSelectable)
    {
        // The entity still gets an entry. The test sets no lock or icon flag on it, so the locked
        // and icon-hidden answers below follow from its being outside the editor context.
        m_services.m_notEditor = { 2 };
        Rebuild({ 2 });
        const size_t i = Index(2);
        EXPECT_TRUE(m_cache->IsVisibleEntityVisible(i));
        EXPECT_TRUE(m_cache->IsVisibleEntityLocked(i));
        EXPECT_TRUE(m_cache->IsVisibleEntityIconHidden(i));
        EXPECT_FALSE(m_cache->IsVisibleEntityIndividuallySelectableInViewport(i));
    }

    TEST_F(VisibleEntityDataCacheTest, UnderAClosedContainerOrWithoutFocusServiceAnEntityIsNotSelectable)
    {
        m_services.m_underClosed = { 1 };
        // Entity 2 is the control: it differs from 1 only in not being under a closed container.
        Rebuild({ 1, 2 });
        EXPECT_FALSE(m_cache->IsVisibleEntityIndividuallySelectableInViewport(Index(1)));
        EXPECT_TRUE(m_cache->IsVisibleEntityIndividuallySelectableInViewport(Index(2)));

        // Without the focus-mode service nothing counts as in focus.
        VQ::Interface<FocusModeInterface>::Unregister(&m_services);
        // A new cache is needed because an entry reads its focus state when it is created.
        // AddEntityIds fills it without a viewport report, and its single entry is at position 0.
        EditorVisibleEntityDataCache fresh;
        fresh.AddEntityIds(Ids({ 2 }));
        EXPECT_FALSE(fresh.IsVisibleEntityInFocusSubTree(0));
        // The registration is global, so it is put back for whatever runs after this point,
        // including the fixture's teardown.
        VQ::Interface<FocusModeInterface>::Register(&m_services);
    }

    TEST_F(VisibleEntityDataCacheTest, TheSameReportInAnotherOrderKeepsStateAndAReturningEntityStartsAfresh)
    {
        Rebuild({ 1, 2, 3 });
        // Accents serve as markers here. They arrive only by notification, so an entry that was
        // thrown away and built again would show None.
        EditorComponentSelectionNotificationsBus::Event(VQ::EntityId(1), &EditorComponentSelectionNotifications::OnAccentTypeChanged,
            ComponentEntityAccentType::Hover);
        EditorComponentSelectionNotificationsBus::Event(VQ::EntityId(3), &EditorComponentSelectionNotifications::OnAccentTypeChanged,
            ComponentEntityAccentType::Selected);

        Rebuild({ 3, 2, 1 });
        EXPECT_EQ(m_cache->GetVisibleEntityAccent(Index(1)), ComponentEntityAccentType::Hover);
        EXPECT_EQ(m_cache->GetVisibleEntityAccent(Index(3)), ComponentEntityAccentType::Selected);

        // Leaving 1 out drops its entry and the accent with it, while 3 stays in both reports and
        // so keeps its own.
        Rebuild({ 3, 2 });
        EXPECT_EQ(CachedIds(), (std::vector<VQ::u64>{ 2, 3 }));
        Rebuild({ 3, 2, 1 });
        EXPECT_EQ(m_cache->GetVisibleEntityAccent(Index(1)), ComponentEntityAccentType::None) << "a returning entity gets a fresh entry";
        EXPECT_EQ(m_cache->GetVisibleEntityAccent(Index(3)), ComponentEntityAccentType::Selected);
    }

    TEST_F(VisibleEntityDataCacheTest, ARebuildAskedForOrChangedFromInsideTheViewportsReportEndsWithTheReport)
    {
        // One thing done to the cache while it is waiting for the viewport's answer, and the ids
        // it must hold once the outer rebuild has finished.
        struct Row
        {
            const char* m_what;
            std::function<void(EditorVisibleEntityDataCache&)> m_inside;
            std::vector<VQ::u64> m_cached;
        };
        const Row rows[] = {
            { "the same rebuild again",
                [](EditorVisibleEntityDataCache& cache)
                {
                    VqFramework::ViewportInfo info;
                    info.m_viewportId = ViewportId;
                    cache.CalculateVisibleEntityDatas(info);
                },
                { 1, 2, 3 } },
            { "a question to the cache", [](EditorVisibleEntityDataCache& cache) { EXPECT_FALSE(cache.GetVisibleEntityIndexFromId(VQ::EntityId(9))); },
                { 1, 2, 3 } },
            // The rebuild under way comes after: it leaves what its report names.
            { "entries added", [](EditorVisibleEntityDataCache& cache) { cache.AddEntityIds(Ids({ 9, 2 })); }, { 1, 2, 3 } },
        };
        for (const Row& row : rows)
        {
            // Each row starts from an empty cache; otherwise the previous row's entries would
            // match the report and the rebuild would have nothing to do.
            m_cache = std::make_unique<EditorVisibleEntityDataCache>();
            int calls = 0;
            m_viewport.m_onFind = [this, &row, &calls]
            {
                // Only the first question runs the row's action. The nested rebuild asks the
                // viewport again, and without the count it would call itself without end.
                if (++calls == 1)
                {
                    row.m_inside(*m_cache);
                }
            };
            Rebuild({ 3, 1, 2 });
            // The callback holds references to row and calls, which end with this pass of the
            // loop, so it must not stay in the viewport.
            m_viewport.m_onFind = nullptr;
            EXPECT_EQ(CachedIds(), row.m_cached) << row.m_what;
            Rebuild({ 3, 1, 2 });
            EXPECT_EQ(CachedIds(), row.m_cached) << row.m_what << ": the same report again changes nothing";
            // Sent after two rebuilds, one of them interrupted, to show that entry 3 is still
            // connected to its entity's notifications.
            EntitySelectionEventsBus::Event(VQ::EntityId(3), &EntitySelectionEvents::OnSelected);
            EXPECT_TRUE(m_cache->IsVisibleEntitySelected(Index(3))) << row.m_what << ": the entries still follow their entities";
            EntitySelectionEventsBus::Event(VQ::EntityId(3), &EntitySelectionEvents::OnDeselected);
        }
    }

    TEST_F(VisibleEntityDataCacheTest, AnEntityReportedOrAddedTwiceHasOneEntryThatItsNotificationsKeepCurrent)
    {
        // A viewport may name an entity once per visible part of it.
        Rebuild({ 2, 1, 2 });
        EXPECT_EQ(CachedIds(), (std::vector<VQ::u64>{ 1, 2 }));
        // 3 is new but named twice, and 1 is already held, so exactly one entry is added: { 1, 2 }
        // becomes { 1, 2, 3 }.
        m_cache->AddEntityIds(Ids({ 3, 3, 1 }));
        EXPECT_EQ(CachedIds(), (std::vector<VQ::u64>{ 1, 2, 3 }));
        EntitySelectionEventsBus::Event(VQ::EntityId(2), &EntitySelectionEvents::OnSelected);
        // Every entry is checked, so a second entry for 2 that missed the notification would fail
        // here, as would a selection that landed on a neighbour.
        for (size_t i = 0; i < m_cache->VisibleEntityDataCount(); ++i)
        {
            EXPECT_EQ(m_cache->IsVisibleEntitySelected(i), m_cache->GetVisibleEntityId(i) == VQ::EntityId(2)) << i;
        }
        // The selection of 2 came only from the notification and is not in m_tools, so reading the
        // entry again from the services would lose it.
        Rebuild({ 2, 2, 1, 3 });
        EXPECT_EQ(CachedIds(), (std::vector<VQ::u64>{ 1, 2, 3 }));
        EXPECT_TRUE(m_cache->IsVisibleEntitySelected(Index(2))) << "an entity that stays keeps its state";
    }

    TEST_F(VisibleEntityDataCacheTest, AnUnchangedReportReadsNoServicesAndAViewportWithoutAnswerEmptiesTheCache)
    {
        Rebuild({ 1, 2 });
        // Changed without a notification, so the cache could learn of the lock only by reading the
        // entity again.
        m_entities[1]->m_locked = true;
        Rebuild({ 1, 2 });
        EXPECT_FALSE(m_cache->IsVisibleEntityLocked(Index(1))) << "the same report skips the rebuild";

        // With no handler on the bus the question goes unanswered and the list of visible entities
        // stays empty, which the cache treats as nothing shown.
        m_viewport.BusDisconnect();
        VqFramework::ViewportInfo info;
        info.m_viewportId = ViewportId;
        m_cache->CalculateVisibleEntityDatas(info);
        EXPECT_EQ(m_cache->VisibleEntityDataCount(), 0u);
    }

    TEST_F(VisibleEntityDataCacheTest, NotificationsUpdateTheirEntityOnlyAndIgnoreEntitiesNotShown)
    {
        Rebuild({ 1, 2 });
        const VQ::EntityId one(1);
        EditorEntityVisibilityNotificationBus::Event(one, &EditorEntityVisibilityNotifications::OnEntityVisibilityChanged, false);
        EditorEntityLockComponentNotificationBus::Event(one, &EditorEntityLockComponentNotifications::OnEntityLockChanged, true);
        const VQ::Transform moved = VQ::Transform::CreateTranslation(VQ::Vector3(4.0f, 5.0f, 6.0f));
        // The local transform comes first and the world one second. The cached position must
        // follow the second: the identity would give (0, 0, 0) instead of (4, 5, 6).
        VQ::TransformNotificationBus::Event(one, &VQ::TransformNotification::OnTransformChanged, VQ::Transform::CreateIdentity(), moved);
        EntitySelectionEventsBus::Event(one, &EntitySelectionEvents::OnSelected);
        // The icon notification carries an asset id and not the hidden state, so the flag must be
        // set before the event for the cache to find it.
        m_entities[1]->m_iconHidden = true;
        EditorEntityIconComponentNotificationBus::Event(one, &EditorEntityIconComponentNotifications::OnEntityIconChanged, VQ::Data::AssetId());

        // Entity 9 is not shown: its notifications change nothing and add nothing.
        EntitySelectionEventsBus::Event(VQ::EntityId(9), &EntitySelectionEvents::OnSelected);

        const size_t i = Index(1);
        EXPECT_FALSE(m_cache->IsVisibleEntityVisible(i));
        EXPECT_TRUE(m_cache->IsVisibleEntityLocked(i));
        EXPECT_EQ(m_cache->GetVisibleEntityPosition(i), VQ::Vector3(4.0f, 5.0f, 6.0f));
        EXPECT_TRUE(m_cache->IsVisibleEntitySelected(i));
        EXPECT_TRUE(m_cache->IsVisibleEntityIconHidden(i));
        EXPECT_EQ(CachedIds(), (std::vector<VQ::u64>{ 1, 2 }));

        const size_t j = Index(2);
        EXPECT_TRUE(m_cache->IsVisibleEntityVisible(j));
        EXPECT_FALSE(m_cache->IsVisibleEntitySelected(j));

        // Position i is still valid because nothing was added or removed since it was looked up.
        EntitySelectionEventsBus::Event(one, &EntitySelectionEvents::OnDeselected);
        EXPECT_FALSE(m_cache->IsVisibleEntitySelected(i));
    }

    TEST_F(VisibleEntityDataCacheTest, UndoRedoRereadsEveryEntryAndClearsAccents)
    {
        Rebuild({ 1 });
        EditorComponentSelectionNotificationsBus::Event(VQ::EntityId(1), &EditorComponentSelectionNotifications::OnAccentTypeChanged,
            ComponentEntityAccentType::Hover);
        // A silent change again: only the reread after undo or redo can bring the lock into the
        // entry. The accent has no source to be read from and falls back to None.
        m_entities[1]->m_locked = true;
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::AfterUndoRedo);
        EXPECT_TRUE(m_cache->IsVisibleEntityLocked(0));
        EXPECT_EQ(m_cache->GetVisibleEntityAccent(0), ComponentEntityAccentType::None);
    }

    TEST_F(VisibleEntityDataCacheTest, ContainerAndFocusChangesRefreshTheAffectedEntries)
    {
        Rebuild({ 1, 2, 3, 9 });
        m_entities[1]->m_transform.m_descendants = Ids({ 2 });
        // Entity 1 is listed too, so a reread of the container's own entry would show by making it
        // unselectable. Only its descendant 2 may change.
        m_services.m_underClosed = { 1, 2 };
        ContainerEntityNotificationBus::Event(ContextId, &ContainerEntityNotifications::OnContainerEntityStatusChanged, VQ::EntityId(1), false);
        EXPECT_TRUE(m_cache->IsVisibleEntityIndividuallySelectableInViewport(Index(1))) << "the container's own entry is left as it was";
        EXPECT_FALSE(m_cache->IsVisibleEntityIndividuallySelectableInViewport(Index(2)));

        // Both roots valid: only the roots and their descendants are read again.
        m_entities[1]->m_transform.m_descendants.clear();
        m_entities[3]->m_transform.m_descendants = Ids({ 9 });
        // Entity 2 is now out of focus as well, but 1 no longer has it as a descendant. Its entry
        // therefore keeps the old answer until the event with an invalid root below.
        m_services.m_outOfFocus = { 2, 3, 9 };
        FocusModeNotificationBus::Event(ContextId, &FocusModeNotifications::OnEditorFocusChanged, VQ::EntityId(3), VQ::EntityId(1));
        EXPECT_TRUE(m_cache->IsVisibleEntityInFocusSubTree(Index(2))) << "not a root nor a descendant of one";
        EXPECT_FALSE(m_cache->IsVisibleEntityInFocusSubTree(Index(3)));
        EXPECT_FALSE(m_cache->IsVisibleEntityInFocusSubTree(Index(9)));

        // An invalid root refreshes every entry.
        FocusModeNotificationBus::Event(ContextId, &FocusModeNotifications::OnEditorFocusChanged, VQ::EntityId(1), VQ::EntityId());
        EXPECT_FALSE(m_cache->IsVisibleEntityInFocusSubTree(Index(2)));
    }

    TEST_F(VisibleEntityDataCacheTest, AMovedCacheListensOnceAndItsSourceNoLonger)
    {
        Rebuild({ 1 });
        EditorVisibleEntityDataCache target;
        target = std::move(*m_cache);
        EXPECT_EQ(m_cache->VisibleEntityDataCount(), 0u);
        // Fatal on failure, because the checks that follow read entry 0 of the target.
        ASSERT_EQ(target.VisibleEntityDataCount(), 1u);
        EntitySelectionEventsBus::Event(VQ::EntityId(1), &EntitySelectionEvents::OnSelected);
        EXPECT_TRUE(target.IsVisibleEntitySelected(0));

        // Covers move construction as the lines above cover move assignment. The selected state
        // travels with the entry, so the deselection has something to change in the new cache.
        EditorVisibleEntityDataCache constructed(std::move(target));
        EntitySelectionEventsBus::Event(VQ::EntityId(1), &EntitySelectionEvents::OnDeselected);
        EXPECT_FALSE(constructed.IsVisibleEntitySelected(0));
        EXPECT_EQ(target.VisibleEntityDataCount(), 0u);
    }
} // namespace
