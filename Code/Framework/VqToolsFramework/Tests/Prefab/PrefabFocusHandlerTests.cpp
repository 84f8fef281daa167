/*
 * Drives the prefab focus handler through a level of four nested prefabs and checks everything a
 * focus change touches. Entity 2 belongs to the root with container 1, 11 to A with container 10,
 * 21 to B with 20, and 31 to C with 30. A test focuses through one of these ids and then reads the
 * focus path, the open containers, the rebuild queue and the focus mode root recorded in
 * m_services, the undo stack in m_host, and the announcements collected by a listener. Several
 * tests change the level or the focus from inside those callbacks. The last ones cover the undo
 * record, handlers without services, and registration.
 */
#include "PrefabFocusTestWorld.h"

#include <Common/PoisonFreedMemory.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqToolsFramework/Commands/SelectionCommand.h>
#include <VqToolsFramework/Prefab/PrefabFocusUndo.h>

#include <utility>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;

    // The tests pass this id or the null one and expect the same focus, so the answers do not
    // depend on the context given.
    const VQ::Uuid AnyContext = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");

    class PrefabFocusHandlerTest : public VqTest::PrefabFocusTestWorld
    {
    };

    // Before the first focus call there is no focus at all, not even on the root: the path has
    // length 0 and the container id is invalid. Focusing the root gives length 1 instead.
    TEST_F(PrefabFocusHandlerTest, RegistersBothInterfacesAndStartsWithoutFocus)
    {
        EXPECT_EQ(VQ::Interface<PrefabFocusInterface>::Get(), m_handler);
        EXPECT_EQ(VQ::Interface<PrefabFocusPublicInterface>::Get(), m_handler);
        EXPECT_EQ(m_handler->GetPrefabFocusPathLength(AnyContext), 0);
        EXPECT_EQ(FocusPath(), "");
        EXPECT_EQ(m_handler->GetFocusedPrefabTemplateId(AnyContext), InvalidTemplateId);
        EXPECT_FALSE(m_handler->GetFocusedPrefabContainerEntityId(AnyContext).IsValid());
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(PrefabFocusHandlerTest, FocusingANestedPrefabOpensItsPathAndEverythingBelow)
    {
        VqTest::FocusEvents events;
        // Marked before the focus moves, so the star behind House in the path comes from building
        // the path and not from a later refresh.
        m_system.SetTemplateDirtyFlag(m_a->GetTemplateId(), true);
        ASSERT_TRUE(m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(21)).IsSuccess());

        EXPECT_EQ(m_handler->GetPrefabFocusPathLength(AnyContext), 3);
        // Ancestors are shown without their extension and the focused prefab with it. The star of
        // a dirty template stands at the end of its own segment.
        EXPECT_EQ(FocusPath(), "Level/House*/Car.prefab");
        EXPECT_EQ(m_handler->GetFocusedPrefabContainerEntityId(VQ::Uuid::CreateNull()), VQ::EntityId(20));
        EXPECT_EQ(m_handler->GetFocusedPrefabTemplateId(AnyContext), m_b->GetTemplateId());
        EXPECT_EQ(m_services.m_focusRoot, VQ::EntityId(20));
        // The ancestors 1 and 10 are open as well as the focus, and so is 30, because containers
        // below the focus are open in the default edit scope.
        EXPECT_EQ(m_services.m_open, (std::map<VQ::u64, bool>{ { 1, true }, { 10, true }, { 20, true }, { 30, true } }));
        // An event names the old focus and then the new one. Nothing was focused before, so the
        // old one is the invalid id, whose number is taken from the type.
        EXPECT_EQ(events.m_events, std::vector<std::string>{ "changed " + std::to_string(VQ::u64(VQ::EntityId())) + " 20" });
        // With no earlier focus there is only the new instance to queue for a rebuild.
        EXPECT_EQ(m_services.m_queued, std::vector<const Instance*>{ m_b });
        ASSERT_EQ(m_services.m_refreshed.size(), 1u);
        // The refresh covers B's container and its own entity, but neither the entities of A above
        // it nor those of C below it.
        EXPECT_EQ(m_services.m_refreshed[0], (VqToolsFramework::EntityIdList{ VQ::EntityId(20), VQ::EntityId(21) }));
    }

    TEST_F(PrefabFocusHandlerTest, RefocusingTheSamePrefabSendsNoChangeAndQueuesItOnce)
    {
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(11));
        m_services.m_queued.clear();
        m_services.m_open.clear();
        VqTest::FocusEvents events;
        // Container 10 and entity 11 belong to the same instance, so this focuses A again. Old and
        // new focus are equal and it must be queued once, not twice.
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(10));
        EXPECT_TRUE(events.m_events.empty());
        EXPECT_EQ(m_services.m_queued, std::vector<const Instance*>{ m_a });
        // The map was cleared before, and operator[] would add a false entry, so true proves that
        // the container was set open by this call.
        EXPECT_EQ(m_services.m_open[10], true) << "closed and opened again";

        // C lies below A, so rebuilding C does not cover A. The old focus needs an entry of its
        // own, placed first.
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(31));
        EXPECT_EQ(m_services.m_queued, (std::vector<const Instance*>{ m_a, m_a, m_c })) << "the old focus is queued before the new one";
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(2));
        EXPECT_EQ(m_services.m_queued, (std::vector<const Instance*>{ m_a, m_a, m_c, m_root.get() }))
            << "an old focus below the new one is rebuilt with it and not queued";
    }

    // Being in the hierarchy means being owned by the focus or by a prefab below it; being focused
    // means being owned by the focus itself.
    TEST_F(PrefabFocusHandlerTest, OwnershipQueriesFollowTheFocusHierarchy)
    {
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(21));
        struct Case
        {
            VQ::u64 m_entity;
            bool m_inHierarchy;
            bool m_focused;
        };
        // With B in focus, C's entities are below it, B's satisfy both queries, and A's entity 11
        // is above it and satisfies neither. Entity 999 has no owner and must give false without
        // failing.
        const Case cases[] = { { 31, true, false }, { 30, true, false }, { 21, true, true }, { 20, true, true },
                               { 11, false, false }, { 999, false, false } };
        for (const Case& c : cases)
        {
            EXPECT_EQ(m_handler->IsOwningPrefabInFocusHierarchy(VQ::EntityId(c.m_entity)), c.m_inHierarchy) << c.m_entity;
            EXPECT_EQ(m_handler->IsOwningPrefabBeingFocused(VQ::EntityId(c.m_entity)), c.m_focused) << c.m_entity;
        }
        EXPECT_FALSE(m_handler->IsOwningPrefabInFocusHierarchy(VQ::EntityId()));
    }

    TEST_F(PrefabFocusHandlerTest, TheRootHasNoParentToFocusAndClearsTheFocusModeRoot)
    {
        // The invalid entity id stands for the root prefab, here and in the undo record.
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId());
        EXPECT_EQ(m_handler->GetPrefabFocusPathLength(AnyContext), 1);
        // For a nested focus the focus mode root is its container, as with 20 above. For the root
        // it is cleared, so focus mode restricts nothing.
        EXPECT_FALSE(m_services.m_focusRoot.IsValid());
        EXPECT_EQ(FocusPath(), "Level.prefab");
        const PrefabFocusOperationResult result = m_handler->FocusOnParentOfFocusedPrefab(AnyContext);
        ASSERT_FALSE(result.IsSuccess());
        EXPECT_EQ(result.GetError(), "Prefab Focus Handler: Could not complete FocusOnParentOfFocusedPrefab operation while focusing on the root.");
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 0u) << "nothing is recorded for a refused change";

        // The direct focus call reports an entity without an owner through its outcome, and the
        // focus stays where it was.
        const PrefabFocusOperationResult noOwner = m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(999));
        EXPECT_EQ(noOwner.GetError(), "Prefab Focus Handler: invalid instance to focus on.");
    }

    TEST_F(PrefabFocusHandlerTest, FocusOnPathIndexIsAnUndoableEditPrefabStep)
    {
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(21));
        // The path is Level, A, B, so 0 to 2 are valid; 3 is the first index past the end and -1
        // the last one before the start.
        for (int index : { 3, -1 })
        {
            EXPECT_EQ(m_handler->FocusOnPathIndex(AnyContext, index).GetError(), "Prefab Focus Handler: Invalid index on FocusOnPathIndex.");
        }
        // The direct focus call above is not recorded either: undo steps come from the operations
        // a user performs, such as the path index below.
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 0u);

        // A selection is needed so that undo has something to bring back.
        m_host.m_selection = { VQ::EntityId(21) };
        // Index 1 is the second segment of the path, A, with container 10.
        ASSERT_TRUE(m_handler->FocusOnPathIndex(AnyContext, 1).IsSuccess());
        EXPECT_EQ(m_handler->GetFocusedPrefabContainerEntityId(AnyContext), VQ::EntityId(10));
        EXPECT_TRUE(m_host.m_selection.empty());
        ASSERT_EQ(m_host.m_stack.GetRootCount(), 1u);
        const auto* batch = m_host.m_stack.GetTop();
        EXPECT_EQ(batch->GetName(), "Edit Prefab");
        // Both changes sit in one batch, so a single undo restores the selection and the focus
        // together. The selection is cleared first, ahead of the focus change.
        ASSERT_EQ(batch->GetChildren().size(), 2u);
        EXPECT_EQ(batch->GetChildren()[0]->GetName(), "Clear Selection");
        EXPECT_EQ(batch->GetChildren()[1]->GetName(), "Focus Prefab");

        m_host.Undo();
        EXPECT_EQ(m_handler->GetFocusedPrefabContainerEntityId(AnyContext), VQ::EntityId(20));
        EXPECT_EQ(m_host.m_selection, VqToolsFramework::EntityIdList{ VQ::EntityId(21) });
        m_host.Redo();
        EXPECT_EQ(m_handler->GetFocusedPrefabContainerEntityId(AnyContext), VQ::EntityId(10));

        // The parent is taken from the focus that holds now, which is A after the redo, so this
        // arrives at the root container.
        ASSERT_TRUE(m_handler->FocusOnParentOfFocusedPrefab(AnyContext).IsSuccess());
        EXPECT_EQ(m_handler->GetFocusedPrefabContainerEntityId(AnyContext), VQ::EntityId(1));
    }

    // A focus that cannot happen is refused before anything changes: the user's selection stays and no undo
    // step that would do nothing is recorded.
    TEST_F(PrefabFocusHandlerTest, FocusingAnEntityOutsideEveryPrefabIsRefusedAndChangesNothing)
    {
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(11));
        m_host.m_selection = { VQ::EntityId(11) };
        const PrefabFocusOperationResult refused = m_handler->FocusOnOwningPrefab(VQ::EntityId(999));
        ASSERT_FALSE(refused.IsSuccess()) << "an entity no prefab owns cannot be focused";
        EXPECT_EQ(refused.GetError(), "Prefab Focus Handler: invalid instance to focus on.");
        EXPECT_EQ(m_handler->GetFocusedPrefabContainerEntityId(AnyContext), VQ::EntityId(10));
        EXPECT_EQ(m_host.m_selection, VqToolsFramework::EntityIdList{ VQ::EntityId(11) });
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 0u);

        // The same call with an owned entity does change things: the selection goes, and one step
        // with two children is recorded.
        ASSERT_TRUE(m_handler->FocusOnOwningPrefab(VQ::EntityId(21)).IsSuccess());
        EXPECT_EQ(m_handler->GetFocusedPrefabContainerEntityId(AnyContext), VQ::EntityId(20));
        EXPECT_TRUE(m_host.m_selection.empty());
        ASSERT_EQ(m_host.m_stack.GetRootCount(), 1u);
        EXPECT_EQ(m_host.m_stack.GetTop()->GetChildren().size(), 2u);
    }

    TEST_F(PrefabFocusHandlerTest, ContainersOpenAndCloseWithTheOwningPrefabAndTheEditScope)
    {
        VqTest::FocusEvents events;
        // The entity given is 31, but it is the container of its owning prefab, 30, that closes.
        EXPECT_TRUE(m_handler->SetOwningPrefabInstanceOpenState(VQ::EntityId(31), false).IsSuccess());
        EXPECT_FALSE(m_services.IsContainerOpen(VQ::EntityId(30)));
        // Closing sends no event, while opening below announces the container.
        EXPECT_TRUE(events.m_events.empty());
        m_handler->SetOwningPrefabInstanceOpenState(VQ::EntityId(31), true);
        EXPECT_EQ(events.m_events, std::vector<std::string>{ "opened 30" });
        EXPECT_EQ(m_handler->SetOwningPrefabInstanceOpenState(VQ::EntityId(999), true).GetError(),
            "Prefab Focus Handler: Could not find owning instance of entity");

        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(11));
        // Drops the event of the focus change, so that what remains comes from the scope change
        // alone.
        events.m_events.clear();
        m_handler->SetPrefabEditScope(AnyContext, PrefabEditScope::NestedContainersClosed);
        // The whole map is compared: the root above the focus stays open too, and C closes
        // although it is two levels below A.
        EXPECT_EQ(m_services.m_open, (std::map<VQ::u64, bool>{ { 1, true }, { 10, true }, { 20, false }, { 30, false } }))
            << "every depth below the focus closes, the focus itself stays open";
        EXPECT_EQ(events.m_events, std::vector<std::string>{ "scope" });
    }

    TEST_F(PrefabFocusHandlerTest, AContainerListenerThatRemovesAnInstanceDoesNotBreakTheScopeWalk)
    {
        // Closing B's container makes a listener remove B (and C with it) from the level while
        // the walk below the focus still has them to visit.
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(11));
        m_services.m_onSetContainerOpen = [this](VQ::EntityId container, bool open)
        {
            if (VQ::u64(container) == 20 && !open)
            {
                // The returned owner is reset at once, so B and C are destroyed while the handler
                // is still inside the walk. A pointer to either that the walk kept would dangle
                // from here on.
                m_a->DetachNestedInstance("B").reset();
            }
        };
        VqTest::FocusEvents events;
        m_handler->SetPrefabEditScope(AnyContext, PrefabEditScope::NestedContainersClosed);
        m_services.m_onSetContainerOpen = nullptr;
        EXPECT_FALSE(m_a->FindNestedInstance("B").has_value());
        // The close of B was recorded before the listener ran its removal; at() would throw if
        // container 20 had not been reached.
        EXPECT_FALSE(m_services.m_open.at(20));
        EXPECT_EQ(events.m_events, std::vector<std::string>{ "scope" });
    }

    TEST_F(PrefabFocusHandlerTest, AContainerListenerThatRemovesTheNewFocusLeavesNoFreedInstanceBehind)
    {
        // Moving the focus from A to B closes A's containers and then opens B's; a listener of one
        // of those changes removes B. Removed while A closes, B cannot be focused and A stays the
        // focus; removed while B opens, the focus has moved and B is not queued for a rebuild.
        struct Case
        {
            VQ::u64 m_container;
            bool m_open;
            bool m_succeeds;
            bool m_queuesA;
        };
        // First row: B vanishes as A's container closes, so the call fails, A stays focused and
        // nothing is queued. Second row: B vanishes as its own container opens; the call succeeds
        // and A is queued as the old focus, but the focused container reads as invalid because its
        // instance is gone.
        const Case cases[] = { { 10, false, false, false }, { 20, true, true, true } };
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_container);
            // A fresh level for each case; the stand-in forgets the old root before the new one is built.
            TearDown();
            m_services.m_root = nullptr;
            SetUp();
            m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(11));
            // Forgets what focusing A queued, so the expectation below concerns the move to B
            // alone.
            m_services.m_queued.clear();
            m_services.m_onSetContainerOpen = [this, &c](VQ::EntityId container, bool open)
            {
                // The last condition lets the removal happen once: later changes of the same
                // container find no B to detach.
                if (VQ::u64(container) == c.m_container && open == c.m_open && m_a->FindNestedInstance("B"))
                {
                    m_a->DetachNestedInstance("B").reset();
                }
            };
            const PrefabFocusOperationResult result = m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(21));
            m_services.m_onSetContainerOpen = nullptr;
            EXPECT_FALSE(m_a->FindNestedInstance("B").has_value());
            EXPECT_EQ(result.IsSuccess(), c.m_succeeds);
            EXPECT_EQ(m_handler->GetFocusedPrefabContainerEntityId(AnyContext), c.m_succeeds ? VQ::EntityId() : VQ::EntityId(10));
            EXPECT_EQ(m_services.m_queued, c.m_queuesA ? std::vector<const Instance*>{ m_a } : std::vector<const Instance*>{});
            // Holds in both rows. After the refused move A's container is opened again, and after
            // the successful one it lies on the path to the new focus.
            EXPECT_TRUE(m_services.m_open.at(10));
        }
    }

    TEST_F(PrefabFocusHandlerTest, AFocusMovedAgainFromInsideAFocusChangeIsAnnouncedInTheOrderItHappened)
    {
        // Moving the focus from A to B, a listener moves it on to C once: while A's containers close, while
        // B's open, or on hearing of the change. Listeners follow the focus by what they are told: each
        // announcement starts where the one before it ended, and the last one ends at the focus that holds.
        struct Case
        {
            const char* m_what;
            VQ::u64 m_container; //!< 0: the listener acts on hearing of the change
            bool m_open;
            VQ::u64 m_focus;
        };
        // In the first row the listener's move to C happens before the outer call has set its
        // focus, so the outer call finishes later and B holds. In the other two B is already the
        // focus when the listener acts, so its move to C is the later one and holds.
        const Case cases[] = {
            { "while the old containers close", 10, false, 20 },
            { "while the new containers open", 20, true, 30 },
            { "on hearing of the change", 0, false, 30 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            TearDown();
            m_services.m_root = nullptr;
            SetUp();
            m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(11));
            bool acted = false;
            const auto moveOn = [this, &acted]()
            {
                // The nested move changes containers and is announced itself, so the same
                // callbacks run again inside it. The flag is set before the call, which keeps this
                // from recursing.
                if (!std::exchange(acted, true))
                {
                    m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(31));
                }
            };
            m_services.m_onSetContainerOpen = [&c, &moveOn](VQ::EntityId container, bool open)
            {
                if (c.m_container != 0 && VQ::u64(container) == c.m_container && open == c.m_open)
                {
                    moveOn();
                }
            };
            // Connected after A was focused, so the recorded events start from container 10, the
            // value the check below begins with.
            VqTest::FocusEvents events;
            if (c.m_container == 0)
            {
                events.m_onChanged = moveOn;
            }
            EXPECT_TRUE(m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(21)).IsSuccess());
            // The callback refers to locals of this loop by reference and m_services outlives
            // them, so it must be taken away before the iteration ends.
            m_services.m_onSetContainerOpen = nullptr;
            events.m_onChanged = nullptr;
            EXPECT_TRUE(acted);
            EXPECT_EQ(m_handler->GetFocusedPrefabContainerEntityId(AnyContext), VQ::EntityId(c.m_focus));
            EXPECT_EQ(m_services.m_focusRoot, VQ::EntityId(c.m_focus));
            // Follows the focus as a listener would. Events such as "changed 10 20" and "changed
            // 20 30" take the value from 10 to 20 to 30, and the last one must equal the real
            // focus.
            std::string told = "10";
            for (const std::string& event : events.m_events)
            {
                // Searching backwards from position 0 can match only at the start, so this tests
                // the prefix. An event of another kind would fail here too.
                EXPECT_TRUE(event.rfind("changed " + told + " ", 0) == 0) << event << " does not start where the listeners were left, at " << told;
                told = event.substr(event.rfind(' ') + 1);
            }
            EXPECT_EQ(told, std::to_string(c.m_focus)) << "the listeners were left at another focus";
        }
    }

    TEST_F(PrefabFocusHandlerTest, PatchesOfAnEditBelowTheFocusGoToTheLinkRightBelowIt)
    {
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(11));
        PrefabDom patches = ParsePrefabDom(R"([{"op":"replace","path":"/Name","value":"n"}])");
        // With A in focus and an edit in C, the link right below the focus is B's. The patch is
        // stored there, so its path starts inside B: B itself is not part of it, while C and the
        // entity are.
        EXPECT_EQ(m_handler->PrependPathFromFocusedInstanceToPatchPaths(patches, VQ::EntityId(31)), m_b->GetLinkId());
        EXPECT_EQ(WriteJson(patches), R"([{"op":"replace","path":"/Instances/C/Entities/E/Name","value":"n"}])");

        PrefabDom own = ParsePrefabDom(R"([{"op":"replace","path":"/Name","value":"n"}])");
        // An entity of the focused prefab has no link below the focus to go through, hence the
        // invalid id. Its paths are still prefixed, now relative to A.
        EXPECT_EQ(m_handler->PrependPathFromFocusedInstanceToPatchPaths(own, VQ::EntityId(11)), InvalidLinkId);
        EXPECT_EQ(WriteJson(own), R"([{"op":"replace","path":"/Entities/E/Name","value":"n"}])");

        PrefabDom outside = ParsePrefabDom("[]");
        // The same invalid id is returned for an entity outside the focus, so the two cases can be
        // told apart by the recorded error and not by the result.
        EXPECT_EQ(m_handler->PrependPathFromFocusedInstanceToPatchPaths(outside, VQ::EntityId(2)), InvalidLinkId);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Prefab: PrefabFocusHandler::PrependPathFromFocusedInstanceToPatchPaths - Entity id is "
                                                              "not owned by a descendant of the focused prefab instance." });
    }

    // Patches that are no array get no prefix: naming a link for them would send a caller on to store them there.
    TEST_F(PrefabFocusHandlerTest, PatchesThatAreNoArrayBelongInNoLink)
    {
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(11));
        for (const char* text : { R"({"op":"replace","path":"/Name","value":"n"})", "null", "3" })
        {
            SCOPED_TRACE(text);
            // Cleared for each text, or an assert left by an earlier row would satisfy the check.
            m_trace.Clear();
            PrefabDom patches = ParsePrefabDom(text);
            EXPECT_EQ(m_handler->PrependPathFromFocusedInstanceToPatchPaths(patches, VQ::EntityId(31)), InvalidLinkId);
            EXPECT_TRUE(m_trace.HasAssert(
                "PrefabFocusHandler::PrependPathFromFocusedInstanceToPatchPaths - The provided patches should an array of patches to update."));
            // A refused document must be handed back as it came, without a partly rewritten path.
            EXPECT_EQ(WriteJson(patches), WriteJson(ParsePrefabDom(text)));
        }
    }

    TEST_F(PrefabFocusHandlerTest, RenamesAndDirtyFlagsOnTheFocusPathRefreshTheBreadcrumb)
    {
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(21));
        VqTest::FocusEvents events;
        // Entity 21 belongs to the focused prefab but is not its container, so its name does not
        // appear in the path. The next one is a container, but below the focus and therefore not
        // in the path either.
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
            &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedName, VQ::EntityId(21), "not a container");
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
            &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedName, VQ::EntityId(30), "below the focus");
        EXPECT_TRUE(events.m_events.empty());
        VqToolsFramework::EditorEntityInfoNotificationBus::Broadcast(
            &VqToolsFramework::EditorEntityInfoNotifications::OnEntityInfoUpdatedName, VQ::EntityId(10), "house");
        EXPECT_EQ(events.m_events, std::vector<std::string>{ "refreshed" });

        // The dirty star is part of the path text, so a flag change on the path must refresh it
        // just as a rename does. This adds the second event.
        m_system.SetTemplateDirtyFlag(m_b->GetTemplateId(), true);
        EXPECT_EQ(FocusPath(), "Level/House/Car.prefab*");
        EXPECT_EQ(events.m_events.size(), 2u);
    }

    TEST_F(PrefabFocusHandlerTest, TheFocusReturnsToTheRootWhenItsInstanceIsGoneOrTheContextResets)
    {
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(31));
        VqTest::FocusEvents events;
        // The instance in focus still exists, so the end of a propagation refreshes the path and
        // applies the edit scope again without announcing a change.
        VqToolsFramework::Prefab::PrefabPublicNotificationBus::Broadcast(&PrefabPublicNotifications::OnPrefabInstancePropagationEnd);
        EXPECT_EQ(events.m_events, (std::vector<std::string>{ "refreshed", "scope" }));

        // C is kept alive by this owner but is no longer part of the level. That is enough for the
        // focus to leave it.
        std::unique_ptr<Instance> detached = m_b->DetachNestedInstance("C");
        events.m_events.clear();
        VqToolsFramework::Prefab::PrefabPublicNotificationBus::Broadcast(&PrefabPublicNotifications::OnPrefabInstancePropagationEnd);
        // The announcement starts from the invalid id and not from 30, since the old focus can no
        // longer be named, and it ends at the root container 1.
        EXPECT_EQ(events.m_events, std::vector<std::string>{ "changed " + std::to_string(VQ::u64(VQ::EntityId())) + " 1" });
        EXPECT_EQ(m_handler->GetPrefabFocusPathLength(AnyContext), 1);

        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(11));
        // A context reset moves the focus back to the root even though A still exists.
        VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(&VqToolsFramework::EditorEntityContextNotification::OnPrepareForContextReset);
        EXPECT_EQ(m_handler->GetFocusedPrefabContainerEntityId(AnyContext), VQ::EntityId(1));
    }

    TEST_F(PrefabFocusHandlerTest, AFocusRecordMovesTheFocusBetweenWhatWasFocusedAndTheEntitysPrefab)
    {
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(21));
        PrefabFocusUndo record("Focus Prefab");
        EXPECT_TRUE(record.Changed());
        // Capturing stores the present focus, container 20, as the end for undo and the given
        // entity as the end for redo. Redo thus goes to the prefab that owns 11.
        record.Capture(VQ::EntityId(11));
        record.Redo();
        EXPECT_EQ(m_handler->GetFocusedPrefabContainerEntityId(AnyContext), VQ::EntityId(10));
        record.Undo();
        EXPECT_EQ(m_handler->GetFocusedPrefabContainerEntityId(AnyContext), VQ::EntityId(20));

        // Never captured: both ends are the invalid entity, which stands for the root.
        PrefabFocusUndo uncaptured("Focus Prefab");
        uncaptured.Undo();
        EXPECT_EQ(m_handler->GetFocusedPrefabContainerEntityId(AnyContext), VQ::EntityId(1));
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(PrefabFocusHandlerTest, AFocusRecordMovesTheFocusOfTheHandlerServingWhenItIsUndone)
    {
        // The record outlives the handler it was made under (the prefab editing is stopped and started again
        // while the undo history stays): undo and redo reach the handler that serves the focus then.
        m_handler->UnregisterPrefabFocusInterface();
        // The fixture's handler has given up its slots just before, because the registry refuses a
        // second registration while a slot is taken.
        auto earlier = std::make_unique<PrefabFocusHandler>();
        earlier->RegisterPrefabFocusInterface();
        earlier->InitializeEditorInterfaces();
        PrefabFocusUndo record("Focus Prefab");
        // This handler has no focus yet, so the end stored for undo is the invalid entity, which
        // means the root.
        record.Capture(VQ::EntityId(11));
        earlier->UnregisterPrefabFocusInterface();
        earlier.reset();

        // Possible only now that the earlier handler has left the slots. The record was built
        // while another object was published and must not keep a pointer to it.
        m_handler->RegisterPrefabFocusInterface();
        m_handler->InitializeEditorInterfaces();
        record.Redo();
        EXPECT_EQ(m_handler->GetFocusedPrefabContainerEntityId(AnyContext), VQ::EntityId(10));
        // Moves the focus away from both ends of the record, so that arriving at container 1 can
        // only be the work of the undo.
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(21));
        record.Undo();
        EXPECT_EQ(m_handler->GetFocusedPrefabContainerEntityId(AnyContext), VQ::EntityId(1));
    }

    TEST(PrefabFocusUndoWithoutServices, MissingFocusInterfacesAreAssertedAndUndoDoesNothing)
    {
        // Created before the record, whose constructor already raises the two asserts checked
        // below.
        VqTest::RecordingTrace trace;
        PrefabFocusUndo record("Focus Prefab");
        EXPECT_TRUE(trace.HasAssert("PrefabFocusUndo - Failed to grab prefab focus interface"));
        EXPECT_TRUE(trace.HasAssert("PrefabFocusUndo - Failed to grab prefab focus public interface"));
        // These calls have no expectation of their own: they must return without reaching for an
        // interface that was not found.
        record.Capture(VQ::EntityId(5));
        record.Undo();
        record.Redo();
    }

    TEST(PrefabFocusHandlerWithoutServices, MissingServicesAreAssertedAndTheRootCannotBeFocused)
    {
        VqTest::RecordingTrace trace;
        PrefabFocusHandler handler;
        handler.RegisterPrefabFocusInterface();
        handler.InitializeEditorInterfaces();
        // Each service the handler looks up must be reported by its own name, so one that is
        // absent does not hide the others.
        for (const char* name : { "Instance Entity Mapper", "Instance To Template", "Instance Update Executor", "Container Entity", "Focus Mode",
                 "ReadOnly Entity Public", "ReadOnly Entity Query" })
        {
            EXPECT_TRUE(trace.HasAssert(std::string("Prefab - PrefabFocusHandler - ") + name +
                " Interface could not be found. Check that it is being correctly initialized."))
                << name;
        }
        // Finding the root prefab takes the ownership interface. Its absence comes back as an
        // error in the outcome, not as a crash.
        EXPECT_EQ(handler.FocusOnPrefabInstanceOwningEntityId(VQ::EntityId()).GetError(),
            "Could not focus on root prefab instance - internal error (PrefabEditorEntityOwnershipInterface unavailable).");
        handler.UnregisterPrefabFocusInterface();
        EXPECT_EQ(VQ::Interface<PrefabFocusInterface>::Get(), nullptr);
    }

    // Hands the shared lifecycle matrix the calls it needs to make, start, stop, use and inspect a
    // handler. The fixture's own handler steps aside for the duration.
    TEST_F(PrefabFocusHandlerTest, RegisteringAndUnregisteringHoldsInEveryOrder)
    {
        // The rows bring handlers of their own in the place of the system component's.
        m_handler->UnregisterPrefabFocusInterface();
        VqTest::LifecycleCalls<PrefabFocusHandler> calls;
        calls.make = [] { return std::make_unique<PrefabFocusHandler>(); };
        // Started means that both slots hold this very handler; being published under one
        // interface would not be enough.
        calls.start = [](PrefabFocusHandler& handler)
        {
            handler.RegisterPrefabFocusInterface();
            handler.InitializeEditorInterfaces();
            return VQ::Interface<PrefabFocusInterface>::Get() == &handler && VQ::Interface<PrefabFocusPublicInterface>::Get() == &handler;
        };
        calls.stop = [](PrefabFocusHandler& handler) { handler.UnregisterPrefabFocusInterface(); };
        // What the editor sees: who is published, who answers the public bus, and the focus the handler holds.
        calls.state = [](PrefabFocusHandler& handler)
        {
            // Everything observable is put into one string, so two states can be compared as text.
            // The number of bus handlers is a total, so a connection left behind by any handler
            // shows up.
            return std::string(VQ::Interface<PrefabFocusInterface>::Get() == &handler ? "focus" : "-") +
                (VQ::Interface<PrefabFocusPublicInterface>::Get() == &handler ? " public" : " -") + " bus handlers " +
                std::to_string(PrefabFocusPublicRequestBus::GetTotalNumOfEventHandlers()) + " path '" +
                handler.GetPrefabFocusPath(VQ::Uuid::CreateNull()).c_str() + "' length " +
                std::to_string(handler.GetPrefabFocusPathLength(VQ::Uuid::CreateNull()));
        };
        // The slots are another handler's meanwhile: the registry refuses this one.
        calls.failingStart = [](PrefabFocusHandler& handler)
        {
            // Takes both slots before the handler tries to register. Being a local it is gone when
            // the call returns, so the next row finds the slots free again; the result is
            // therefore read while it still lives.
            PrefabFocusHandler holder;
            (void)VQ::Interface<PrefabFocusInterface>::Register(&holder);
            (void)VQ::Interface<PrefabFocusPublicInterface>::Register(&holder);
            handler.RegisterPrefabFocusInterface();
            const bool registered = VQ::Interface<PrefabFocusInterface>::Get() == &handler;
            // The holder's destructor takes back only its own registrations.
            return registered;
        };
        // A nested prefab in focus.
        calls.use = [](PrefabFocusHandler& handler) { handler.FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(21)); };
        VqTest::RunLifecycleMatrix(calls);
        // Forgets what the rows left in the trace before the fixture's handler is published again.
        m_trace.Clear();
        // Puts the fixture's handler back into its slots and reconnects its services, so teardown
        // finds the arrangement that setup made.
        m_handler->RegisterPrefabFocusInterface();
        m_handler->InitializeEditorInterfaces();
    }
} // namespace
