// The editor entity model component: the model lives exactly while the
// component is active and holds the editor entities already there when it
// starts, one component excludes a second, and scripts reach the entries
// through the two reflected buses and the start-status constants.

#include "EditorEntityModelTestWorld.h"

#include <VqToolsFramework/Entity/EditorEntityModelComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponentBus.h>

#include <Common/NameDictionaryScope.h>
#include <Common/PoisonFreedMemory.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBus.h>
#include <VqCore/RTTI/BehaviorMethod.h>
#include <VqCore/RTTI/BehaviorMethodImpl.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace VqTest
{
    using VqToolsFramework::Components::EditorEntityModelComponent;

    //! The world without a model of its own: the component makes it.
    class EditorEntityModelComponentTest : public EditorEntityModelTestWorld
    {
    protected:
        void SetUp() override
        {
            EditorEntityModelTestWorld::SetUp();
            // The reset follows the base SetUp, so whatever model the world made there is gone
            // before a test starts. From then on an answer from the root can come only from a
            // model that a component made.
            m_model.reset();
        }
        void TearDown() override
        {
            // The component is a member and outlives TearDown, so its model has to end here, while
            // the world it listens to still stands. Tests that never activated it pass through
            // here too, which relies on Deactivate accepting an inactive component.
            m_component.Deactivate();
            EditorEntityModelTestWorld::TearDown();
        }
        bool RootAnswers()
        {
            // The default entity id is the address of the root entry. Asking the bus rather than
            // the component keeps the check usable after the component has been deleted, and it
            // also notices a model that stayed behind.
            return VqToolsFramework::EditorEntityInfoRequestBus::HasHandlers(VQ::EntityId());
        }

        //! Calls a listener of the model's notices runs on the component at its first notice: "activate",
        //! "deactivate" or "destroy", and whether the component answers afterwards.
        struct NoticeCalls
        {
            const char* m_name;
            // Run in order. "destroy" has to come last, because RunCalls clears the component
            // pointer there and a later call would go through null.
            std::vector<std::string> m_calls;
            // The state expected once the calls are through: true means that a model exists and
            // the root answers.
            bool m_active;
        };
        //! The listener's part that runs the calls, once; the notice it answers is its own.
        struct NoticeCallsListener : VqToolsFramework::EditorEntityInfoNotificationBus::Handler
        {
            void RunCalls()
            {
                // The list is moved out before the first call. The calls may themselves cause
                // notices, as a nested Activate builds a new model, and these re-enter RunCalls,
                // which then finds nothing left to run. The emptied m_calls also tells the test
                // afterwards that the awaited notice did arrive.
                std::vector<std::string> calls;
                calls.swap(m_calls);
                for (const std::string& call : calls)
                {
                    if (call == "destroy")
                    {
                        // The component is deleted while one of its own calls, or one of its
                        // model's, is still on the stack below. The null pointer is how the test
                        // learns that it must neither use nor delete the component again.
                        delete m_component;
                        m_component = nullptr;
                    }
                    else
                    {
                        // Any word other than "activate" and "destroy" ends up as Deactivate, so a
                        // misspelt call would not be reported.
                        call == "activate" ? m_component->Activate() : m_component->Deactivate();
                    }
                }
            }
            EditorEntityModelComponent* m_component = nullptr;
            std::vector<std::string> m_calls;
        };
        //! Activates a new component per case with the listener on the bus; an active one must show the tree the
        //! check expects.
        template<class Listener>
        void ActivateWithNoticeCalls(const std::vector<NoticeCalls>& cases, const char* announced,
            const std::function<void()>& expectTree)
        {
            for (const NoticeCalls& c : cases)
            {
                SCOPED_TRACE(c.m_name);
                // On the heap, because a listener may delete it during Activate. After that the
                // local pointer dangles, and only listener.m_component says whether the component
                // still exists.
                auto* component = new EditorEntityModelComponent();
                Listener listener;
                listener.m_component = component;
                listener.m_calls = c.m_calls;
                // The listener has to be connected before Activate, since the notices it waits for
                // are sent from inside that call.
                listener.BusConnect();
                component->Activate();
                listener.BusDisconnect();
                // A list that is still full means the notice never came. Without this check a case
                // such as "activate" would pass although its calls had not run.
                EXPECT_TRUE(listener.m_calls.empty()) << announced;
                EXPECT_EQ(RootAnswers(), c.m_active);
                if (listener.m_component)
                {
                    EXPECT_EQ(component->GetModel() != nullptr, c.m_active);
                    if (c.m_active)
                    {
                        expectTree();
                    }
                    // Deleted without a Deactivate first. In the active cases the check that
                    // follows therefore also requires the destructor to take the model off the
                    // bus.
                    delete component;
                }
                EXPECT_FALSE(RootAnswers());
            }
        }
        static VqToolsFramework::EntityIdList Sorted(VqToolsFramework::EntityIdList ids)
        {
            // Orders by the numeric id, for comparisons in which the order of siblings is not the
            // point.
            std::sort(ids.begin(), ids.end(), [](VQ::EntityId a, VQ::EntityId b) { return VQ::u64(a) < VQ::u64(b); });
            return ids;
        }
        //! What the entity info requests answer for the root and the entities 1 to 7, one line each.
        std::vector<std::string> Answers()
        {
            namespace Tf = VqToolsFramework;
            std::vector<std::string> lines;
            for (VQ::u64 id = 0; id <= 7; ++id)
            {
                // Zero is turned into the default id, which is the root's address on the bus.
                const VQ::EntityId entityId(id ? VQ::EntityId(id) : VQ::EntityId());
                std::string line = InfoLog::Id(entityId) + ":";
                if (!Tf::EditorEntityInfoRequestBus::HasHandlers(entityId))
                {
                    lines.push_back(line + " no answer");
                    continue;
                }
                const VQ::EntityId parent = id ? ParentOf(id) : VQ::EntityId();
                line += " parent " + InfoLog::Id(parent) + " children";
                // The children are listed sorted, so this part shows only who they are. Their
                // order still shows through the index in each child's own line.
                for (const VQ::EntityId& child : Sorted(ChildrenOf(entityId)))
                {
                    line += " " + InfoLog::Id(child);
                }
                VQ::u64 index = 0;
                if (id)
                {
                    // The index is asked of the parent, not of the entity, and for a top entity
                    // the parent is the root. Should nobody answer, the index stays 0.
                    Tf::EditorEntityInfoRequestBus::EventResult(index, parent, &Tf::EditorEntityInfoRequests::GetChildIndex, entityId);
                }
                VQStd::string name;
                Tf::EditorEntityInfoRequestBus::EventResult(name, entityId, &Tf::EditorEntityInfoRequests::GetName);
                lines.push_back(line + " index " + std::to_string(index) + " name " + name.c_str());
            }
            return lines;
        }

        EditorEntityModelComponent m_component;
    };

    TEST_F(EditorEntityModelComponentTest, TheModelExistsExactlyWhileTheComponentIsActive)
    {
        EXPECT_EQ(m_component.GetModel(), nullptr);
        EXPECT_FALSE(RootAnswers());
        m_component.Activate();
        ASSERT_NE(m_component.GetModel(), nullptr);
        EXPECT_TRUE(RootAnswers());

        // The pairs are entity and parent, with 0 for the root, so entity 1 becomes a top entity.
        AddAll({ { 1, 0 } });
        EXPECT_EQ(ChildrenOf(VQ::EntityId()), Ids({ 1 }));
        m_component.Deactivate();
        EXPECT_EQ(m_component.GetModel(), nullptr);
        EXPECT_FALSE(RootAnswers());
        EXPECT_EQ(ChildrenOf(1), Ids({})) << "no entry answers once the model is gone";

        // Entity 1 joined before this model existed and is not announced again. The model has to
        // look up the entities already there, not just wait for notices.
        m_component.Activate();
        EXPECT_EQ(ChildrenOf(VQ::EntityId()), Ids({ 1 })) << "a new model holds the entities still there";
    }

    TEST_F(EditorEntityModelComponentTest, ActivationsInEveryOrderLeaveAModelHoldingTheEntities)
    {
        struct Case
        {
            const char* m_name;
            std::vector<const char*> m_calls; // after two entities joined the model
            // True if the calls must leave the same model in place, as a repeated activation does.
            bool m_sameModel;
        };
        const Case cases[] = {
            { "activate again", { "activate" }, true },
            { "activate three times", { "activate", "activate" }, true },
            { "deactivate, activate", { "deactivate", "activate" }, false },
            { "deactivate twice, activate", { "deactivate", "deactivate", "activate" }, false },
        };
        VQ::u64 parent = 0;
        VqToolsFramework::EntityIdList roots;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // In later cases this ends the model left by the case before, so the activation that
            // follows starts a new one.
            m_component.Deactivate(); // a deactivation without an activation is harmless
            m_component.Activate();
            // Entities of earlier cases stay in the world, so each case takes fresh ids. The third
            // case adds 30 with child 31 and expects the roots 10, 20 and 30, of which the first
            // two had joined earlier models.
            parent += 10;
            roots.push_back(VQ::EntityId(parent));
            AddAll({ { parent, 0 }, { parent + 1, parent } });
            // Cleared after the entities have joined, so that a reset found below can only stem
            // from the calls of this case.
            m_log.m_log.clear();
            for (const char* call : c.m_calls)
            {
                // The std::string makes the comparison one of text; two plain character pointers
                // would be compared by address.
                std::string(call) == "activate" ? m_component.Activate() : m_component.Deactivate();
            }
            ASSERT_NE(m_component.GetModel(), nullptr);
            EXPECT_TRUE(RootAnswers());
            EXPECT_EQ(Sorted(ChildrenOf(VQ::EntityId())), roots);
            EXPECT_EQ(ChildrenOf(parent), Ids({ parent + 1 }));
            EXPECT_EQ(ParentOf(parent + 1), VQ::EntityId(parent));
            // Only a new model resets. An empty log after "activate again" shows that the running
            // model was kept, while the cases with a deactivation must have logged at least one
            // reset.
            EXPECT_EQ(m_log.Only("reset").empty(), c.m_sameModel) << "a new model announces its reset";
        }
    }

    TEST_F(EditorEntityModelComponentTest, AReactivatedModelAnswersAsOneThatNeverWentAway)
    {
        m_component.Activate();
        // Entities 1 and 4 are at the top, 2 and 3 lie under 1, and 5 lies under 2, which gives
        // the rebuild three levels to walk.
        AddAll({ { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 0 }, { 5, 2 } });
        // The order is the reverse of the ids, so a rebuild that fell back to id order would swap
        // the indices of 2 and 3 and fail the comparison.
        VqToolsFramework::EditorEntitySortRequestBus::Event(
            VQ::EntityId(1), &VqToolsFramework::EditorEntitySortRequests::SetChildEntityOrderArray, Ids({ 3, 2 }));
        // Marked before entity 6 is added, so that the mark already holds when it activates.
        // Entity 6 is absent from the adds expected of the rebuild below.
        m_context.m_notEditor.insert(6);
        AddAll({ { 6, 0 } });
        Make(7, 1);
        // Entity 7 must be missing from the children of 1 both before and after the restart,
        // although it is already registered with 1 as its parent.
        Register(7); // on its way: registered, not active yet
        const std::vector<std::string> before = Answers();
        ASSERT_EQ(before[1], "1: parent - children 2 3 index 0 name e1");

        m_component.Deactivate();
        // Leaves only the notices of the rebuild in the log for the comparison below.
        m_log.m_log.clear();
        m_component.Activate();
        EXPECT_EQ(Answers(), before);
        // Each line names the parent and then the child. The top entities 1 and 4 come first, then
        // 3 before 2 as the child order of 1 says, and 5 last because its parent 2 has to be there
        // first.
        EXPECT_EQ(m_log.Only("add "), (std::vector<std::string>{ "add - 1", "add - 4", "add 1 3", "add 1 2", "add 2 5" }))
            << "listeners hear the level: parents first, siblings in their order";
        EXPECT_EQ(OrderOf(1), Ids({ 3, 2 })) << "the child order is read, not rewritten";

        // The registration went to the old model. The new one has heard only of the activation and
        // must still take the entity in.
        Activate(7);
        EXPECT_EQ(Sorted(ChildrenOf(1)), Ids({ 2, 3, 7 })) << "the entity on its way joins when it activates";
    }

    TEST_F(EditorEntityModelComponentTest, AListenerOfTheRebuildMayDeactivateOrDestroyTheComponent)
    {
        struct Listener : NoticeCallsListener
        {
            // The first add arrives while Activate is still working through the three entities, so
            // the calls hit a half-built model.
            void OnEntityInfoUpdatedAddChildEnd(VQ::EntityId, VQ::EntityId) override { RunCalls(); }
        };
        AddAll({ { 1, 0 }, { 2, 1 }, { 3, 0 } });
        // In the cases that end inactive, the outer Activate must not go on building once the
        // listener returns. In those that end active the whole tree must be there, although two
        // activations overlapped.
        ActivateWithNoticeCalls<Listener>(
            {
                { "deactivate", { "deactivate" }, false },
                { "deactivate, activate", { "deactivate", "activate" }, true },
                { "activate", { "activate" }, true },
                { "destroy", { "destroy" }, false },
                { "deactivate, destroy", { "deactivate", "destroy" }, false },
            },
            "the rebuild announced the level",
            [this]
            {
                EXPECT_EQ(Sorted(ChildrenOf(VQ::EntityId())), Ids({ 1, 3 }));
                EXPECT_EQ(ChildrenOf(1), Ids({ 2 }));
            });
    }

    TEST(EditorEntityModelComponentServices, OneComponentExcludesASecondAndNeedsTheEditorEntityContext)
    {
        // A descriptor is given back through ReleaseDescriptor and not with delete, hence the
        // deleter.
        std::unique_ptr<VQ::ComponentDescriptor, void (*)(VQ::ComponentDescriptor*)> descriptor(
            EditorEntityModelComponent::CreateDescriptor(), [](VQ::ComponentDescriptor* d) { d->ReleaseDescriptor(); });
        VQ::ComponentDescriptor::DependencyArrayType provided, incompatible, required;
        descriptor->GetProvidedServices(provided, nullptr);
        descriptor->GetIncompatibleServices(incompatible, nullptr);
        descriptor->GetRequiredServices(required, nullptr);
        EXPECT_EQ(provided, (VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32("EditorEntityModelService") }));
        // Being incompatible with the very service it provides is what keeps a second such
        // component off the same entity.
        EXPECT_EQ(incompatible, provided);
        EXPECT_EQ(required, (VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32("EditorEntityContextService") }));
    }

    TEST(EditorEntityModelComponentReflection, ScriptsSeeTheTwoBusesAndTheStartStatusConstantsInEditorScope)
    {
        // Declared before the behavior context and so destroyed after it, because the context
        // holds names.
        NameDictionaryScope names;
        VQ::BehaviorContext behavior;
        EditorEntityModelComponent::Reflect(&behavior);
        struct Case
        {
            const char* bus;
            std::vector<std::string> events;
        };
        // The lists are complete: they are compared for equality, so an event that is added,
        // dropped or renamed in the reflection fails here until the list follows.
        const Case cases[] = {
            { "EditorEntityInfoRequestBus",
                { "GetParent", "GetChildren", "GetChild", "GetChildCount", "GetChildIndex", "GetName", "IsLocked", "IsVisible", "IsHidden",
                    "GetStartStatus" } },
            { "EditorEntityAPIBus", { "SetName", "SetParent", "SetLockState", "SetVisibilityState", "SetStartStatus" } },
        };
        for (const Case& c : cases)
        {
            VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName(c.bus);
            ASSERT_NE(bus, nullptr) << c.bus;
            std::vector<std::string> events;
            for (const auto& [name, sender] : bus->m_events)
            {
                events.push_back(name.c_str());
            }
            std::vector<std::string> expected = c.events;
            // Both sides are sorted because the order in which the event map yields its names
            // carries no meaning.
            std::sort(events.begin(), events.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(events, expected) << c.bus;
            // Not in the launcher scope but in the automation scope: editor scripts find the bus,
            // scripts of the running game do not.
            EXPECT_FALSE(VQ::Internal::IsInScope(bus->m_attributes, VQ::Script::Attributes::ScopeFlags::Launcher)) << c.bus;
            EXPECT_TRUE(VQ::Internal::IsInScope(bus->m_attributes, VQ::Script::Attributes::ScopeFlags::Automation)) << c.bus;
        }
        struct Constant
        {
            const char* name;
            int value;
        };
        for (const Constant& c : { Constant{ "EditorEntityStartStatus_StartActive", 0 }, Constant{ "EditorEntityStartStatus_StartInactive", 1 },
                 Constant{ "EditorEntityStartStatus_EditorOnly", 2 } })
        {
            VQ::BehaviorProperty* property = behavior.FindPropertyByReflectedName(c.name);
            ASSERT_NE(property, nullptr) << c.name;
            // Without a setter a script can read the value but not assign it, which makes the
            // property a constant.
            EXPECT_EQ(property->m_setter, nullptr) << c.name;
            ASSERT_NE(property->m_getter, nullptr) << c.name;
            // Starts at a value none of the constants has. With 0, a getter that wrote nothing
            // would pass as StartActive.
            int value = -1;
            VQ::BehaviorArgument result;
            result.Set(VQ::Internal::DescribeBehaviorParameter<int>());
            // The getter writes its result through this pointer, so the variable has to match the
            // described type, int.
            result.m_value = &value;
            ASSERT_TRUE(property->m_getter->Call(VQStd::span<VQ::BehaviorArgument>(), &result)) << c.name;
            EXPECT_EQ(value, c.value) << c.name;
            EXPECT_FALSE(VQ::Internal::IsInScope(property->m_attributes, VQ::Script::Attributes::ScopeFlags::Launcher)) << c.name;
        }
    }

    TEST_F(EditorEntityModelComponentTest, AScriptThatSetsTheEditorOnlyStatusMakesTheEntityEditorOnly)
    {
        // Stands in for the component that keeps the editor-only flag of an entity, so the test
        // can see what the status call finally sets.
        struct EditorOnlyFlag : VqToolsFramework::EditorOnlyEntityComponentRequestBus::Handler
        {
            bool IsEditorOnlyEntity() override { return m_editorOnly; }
            void SetIsEditorOnlyEntity(bool editorOnly) override { m_editorOnly = editorOnly; }
            bool m_editorOnly = false;
        } flag;
        flag.BusConnect(VQ::EntityId(1));
        // The status call is answered by the entry of entity 1, so a model must be running and the
        // entity must have joined it.
        m_component.Activate();
        AddAll({ { 1, 0 } });

        NameDictionaryScope names;
        VQ::BehaviorContext behavior;
        EditorEntityModelComponent::Reflect(&behavior);
        int editorOnly = -1;
        {
            VQ::BehaviorArgument result;
            result.Set(VQ::Internal::DescribeBehaviorParameter<int>());
            result.m_value = &editorOnly;
            // The value is taken from the reflected constant instead of being written out. The
            // test thus passes the event exactly what a script would pass.
            ASSERT_TRUE(behavior.FindPropertyByReflectedName("EditorEntityStartStatus_EditorOnly")->m_getter->Call(
                VQStd::span<VQ::BehaviorArgument>(), &result));
        }
        VQ::EntityId id(1);
        VQ::BehaviorArgument arguments[2];
        // For an event sent to one address the first argument is the bus id and the parameters of
        // the event follow. The status is described as an int, the type the constant has as well.
        arguments[0].Set(VQ::Internal::DescribeBehaviorParameter<VQ::EntityId>());
        arguments[0].m_value = &id;
        arguments[1].Set(VQ::Internal::DescribeBehaviorParameter<int>());
        arguments[1].m_value = &editorOnly;
        VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName("EditorEntityAPIBus");
        ASSERT_NE(bus, nullptr);
        // No result argument is given, as nothing is expected back; the effect is read from the
        // flag.
        ASSERT_TRUE(bus->m_events.at("SetStartStatus").m_event->Call(VQStd::span<VQ::BehaviorArgument>(arguments, 2), nullptr));
        EXPECT_TRUE(flag.m_editorOnly);
        flag.BusDisconnect();
    }
} // namespace VqTest

namespace VqTest
{
    //! The new model announces its reset before the component holds it: a listener of that announcement may
    //! stop or destroy the component as well.
    TEST_F(EditorEntityModelComponentTest, AListenerOfTheNewModelsResetMayDeactivateOrDestroyTheComponent)
    {
        struct Listener : NoticeCallsListener
        {
            // The reset comes earlier than the adds of the rebuild test. A Deactivate here finds a
            // component that does not hold the model yet, so Activate has to notice after the
            // announcement that it was stopped or destroyed.
            void OnEntityInfoResetEnd() override { RunCalls(); }
        };
        AddAll({ { 1, 0 }, { 2, 1 } });
        // In "deactivate, activate" the inner activation makes a complete model while the outer
        // one is still in progress. Just one of them may remain, holding entity 1 with its child
        // 2.
        ActivateWithNoticeCalls<Listener>(
            {
                { "deactivate", { "deactivate" }, false },
                { "deactivate, activate", { "deactivate", "activate" }, true },
                { "activate", { "activate" }, true },
                { "destroy", { "destroy" }, false },
            },
            "the new model announced its reset",
            [this]
            {
                EXPECT_EQ(ChildrenOf(VQ::EntityId()), Ids({ 1 }));
                EXPECT_EQ(ChildrenOf(1), Ids({ 2 }));
            });
    }

    //! After the activation the model announces its own changes: a listener of one of them may stop, restart or
    //! destroy the component while the model's call is still under way. The model it leaves behind must neither
    //! crash, nor speak again, nor answer beside a new one.
    TEST_F(EditorEntityModelComponentTest, AListenerOfTheActiveModelsNoticesMayEndTheModel)
    {
        namespace Tf = VqToolsFramework;
        // Covers the whole test, so the models and components freed inside the listener are freed
        // under it. A late use of them is then likely to fail instead of reading the old values.
        const ScopedFreedMemoryPoison poison;
        struct Listener : NoticeCallsListener
        {
            // Works in two phases. Up to the awaited notice the others are ignored; from the
            // moment it arrives, each further one is recorded, whether it comes from the old model
            // or from a new one.
            void Heard(const char* notice)
            {
                if (m_ran)
                {
                    m_heardAfterCalls.push_back(notice);
                }
                else if (m_notice == notice)
                {
                    // Set before the calls, so notices sent during them are recorded too. A
                    // Deactivate in the listener must therefore be silent itself, not just the
                    // model's call that continues afterwards.
                    m_ran = true;
                    RunCalls();
                    // Who answers for the entities while the old model's call is still under way.
                    Tf::EditorEntityInfoRequestBus::EnumerateHandlers(
                        [this](Tf::EditorEntityInfoRequests* handler)
                        {
                            // The enumeration covers the handlers at all addresses, and returning
                            // true keeps it going. The names serve as identities, which works
                            // because the entities bear different names.
                            m_answerersAfterCalls.push_back(handler->GetName().c_str());
                            return true;
                        });
                    // Sorting puts equal names side by side, as the search for a duplicate below
                    // needs.
                    std::sort(m_answerersAfterCalls.begin(), m_answerersAfterCalls.end());
                }
            }
            // A plus sign marks the notice sent before a change, the bare word the one sent after
            // it.
            void OnEntityInfoResetBegin() override { Heard("reset+"); }
            void OnEntityInfoResetEnd() override { Heard("reset"); }
            void OnEntityInfoUpdatedAddChildBegin(VQ::EntityId, VQ::EntityId) override { Heard("add+"); }
            void OnEntityInfoUpdatedAddChildEnd(VQ::EntityId, VQ::EntityId) override { Heard("add"); }
            void OnEntityInfoUpdatedRemoveChildBegin(VQ::EntityId, VQ::EntityId) override { Heard("remove+"); }
            void OnEntityInfoUpdatedRemoveChildEnd(VQ::EntityId, VQ::EntityId) override { Heard("remove"); }
            void OnEntityInfoUpdatedOrderBegin(VQ::EntityId, VQ::EntityId, VQ::u64) override { Heard("order+"); }
            void OnEntityInfoUpdatedOrderEnd(VQ::EntityId, VQ::EntityId, VQ::u64) override { Heard("order"); }
            std::string m_notice;
            bool m_ran = false;
            std::vector<std::string> m_heardAfterCalls;
            std::vector<std::string> m_answerersAfterCalls;
        };
        // What makes the model announce: a batch add, a removal, a level load that resets it, a new child order.
        const std::map<std::string, std::function<void()>> triggers = {
            { "add", [this] { AddAll({ { 3, 1 }, { 4, 3 } }); } },
            { "remove", [] {
                  // Only the notice is sent; entity 2 itself stays in the world. The model drops
                  // its entry, while a model made later finds the entity again.
                  Tf::ToolsApplicationEventBus::Broadcast(&Tf::ToolsApplicationEvents::EntityDeregistered, VQ::EntityId(2));
              } },
            { "reset", [] {
                  Tf::EditorEntityContextNotificationBus::Broadcast(&Tf::EditorEntityContextNotification::OnEntityStreamLoadBegin);
              } },
            { "order", [] {
                  Tf::EditorEntitySortRequestBus::Event(VQ::EntityId(1), &Tf::EditorEntitySortRequests::SetChildEntityOrderArray, Ids({ 5, 2 }));
              } },
        };
        struct Case
        {
            const char* m_notice;
            const char* m_trigger;
        };
        // Each pair names the notice to wait for and the trigger that causes it. An add also
        // changes the child order, so the order notices are awaited under both triggers. With the
        // five call lists this makes 50 cases.
        const Case notices[] = {
            { "add+", "add" }, { "add", "add" }, { "order+", "add" }, { "order", "add" },
            { "remove+", "remove" }, { "remove", "remove" },
            { "reset+", "reset" }, { "reset", "reset" },
            { "order+", "order" }, { "order", "order" },
        };
        const NoticeCalls calls[] = {
            { "deactivate", { "deactivate" }, false },
            { "deactivate twice", { "deactivate", "deactivate" }, false },
            { "deactivate, activate", { "deactivate", "activate" }, true },
            { "destroy", { "destroy" }, false },
            { "deactivate, destroy", { "deactivate", "destroy" }, false },
        };
        AddAll({ { 1, 0 }, { 2, 1 }, { 5, 1 } });
        for (const Case& n : notices)
        {
            for (const NoticeCalls& c : calls)
            {
                SCOPED_TRACE(std::string(n.m_notice) + " after " + n.m_trigger + ": " + c.m_name);
                auto* component = new EditorEntityModelComponent();
                component->Activate();
                Listener listener;
                listener.m_component = component;
                listener.m_calls = c.m_calls;
                listener.m_notice = n.m_notice;
                // Connected only after the activation, unlike in ActivateWithNoticeCalls, so that
                // the notices of the first build cannot set off the calls.
                listener.BusConnect();
                triggers.at(n.m_trigger)();
                listener.BusDisconnect();
                // Stops the test if the awaited notice never came, since the checks below would
                // then say nothing about the calls.
                ASSERT_TRUE(listener.m_calls.empty()) << "the notice was announced";
                if (!c.m_active)
                {
                    // The list also holds what was announced during the calls, so for these cases
                    // the awaited notice has to be the last one heard.
                    EXPECT_EQ(listener.m_heardAfterCalls, std::vector<std::string>{}) << "the ended model said no more";
                    EXPECT_EQ(listener.m_answerersAfterCalls, std::vector<std::string>{}) << "nor answered";
                    EXPECT_FALSE(RootAnswers());
                    EXPECT_EQ(Answers()[1], "1: no answer");
                }
                if (listener.m_component)
                {
                    EXPECT_EQ(component->GetModel() != nullptr, c.m_active);
                    if (c.m_active)
                    {
                        const std::vector<std::string>& answerers = listener.m_answerersAfterCalls;
                        EXPECT_EQ(std::adjacent_find(answerers.begin(), answerers.end()), answerers.end())
                            << "an entity answered twice: the new model beside the old";
                        // Guards the check above, which an empty list would pass as well.
                        EXPECT_FALSE(answerers.empty());
                        // The model made in the listener holds what a model made now would hold, and nothing else
                        // answers. An entity that was still activating then joins at the next tick.
                        VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.0f, VQ::ScriptTimePoint());
                        // Taken after the tick, so that entities which were late to join are
                        // included in the comparison.
                        const std::vector<std::string> answers = Answers();
                        // The second Deactivate meets an inactive component and must change
                        // nothing. The model made by the Activate after it is the measure for the
                        // one born inside the listener.
                        component->Deactivate();
                        component->Deactivate();
                        component->Activate();
                        EXPECT_EQ(answers, Answers());
                    }
                    delete component;
                }
                EXPECT_FALSE(RootAnswers());
                // Undo what the trigger did, so that each case starts from the same level.
                for (VQ::u64 id : { 3, 4 })
                {
                    m_entities.erase(id);
                }
                // Puts back the order that the "order" trigger reversed and drops what an add may
                // have left in it.
                Tf::EditorEntitySortRequestBus::Event(VQ::EntityId(1), &Tf::EditorEntitySortRequests::SetChildEntityOrderArray, Ids({ 2, 5 }));
            }
        }
    }
} // namespace VqTest
