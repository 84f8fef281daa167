#include "PrefabUiStandIns.h"
#include "PrefabUiTestWorld.h"
#include "Prefab/InterfaceStandIn.h"

#include <VqToolsFramework/ActionManager/Action/ActionManagerSystemComponent.h>
#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiSystemComponent.h>
#include <VqToolsFramework/UI/Prefab/PrefabIntegrationManager.h>
#include <VqToolsFramework/UI/Prefab/PrefabWarningDialog.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{
    using VqToolsFramework::Prefab::PrefabIntegrationInterface;
    using VqToolsFramework::Prefab::PrefabIntegrationManager;

    //! Entity creation that succeeds for the parent 1 and fails otherwise.
    class CreatingPrefabs : public VqPrefabUiTest::ProceduralAwarePrefabs
    {
    public:
        // The parent decides the outcome and the position is ignored. Parent 1 gives entity 555, a
        // number unlike the parent's, so a test can tell that the new id came back; parent 2 gives
        // the failure text that the warning box must repeat.
        VqToolsFramework::Prefab::PrefabEntityResult CreateEntity(VQ::EntityId parent, const VQ::Vector3&) override
        {
            if (VQ::u64(parent) == 1)
            {
                return VqToolsFramework::Prefab::PrefabEntityResult::Success(VQ::EntityId(VQ::u64(555)));
            }
            return VqToolsFramework::Prefab::PrefabEntityResult::Failure("Parent entity is not editable.");
        }
    };

    // The manager is deliberately no member here: a test builds its own, so it can change the set
    // of services before construction and look at the registry after destruction.
    class PrefabIntegrationManagerTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            m_actionSystem.Init();
            auto* actions = VQ::Interface<VqToolsFramework::ActionManagerInterface>::Get();
            // ASSERT_NE returns from SetUp when no action manager is published, which keeps the
            // calls below from going through a null pointer.
            ASSERT_NE(actions, nullptr);
            // The actions in the loop name this context, so it is registered ahead of them.
            actions->RegisterActionContext("zeno.context.test", {});
            for (const char* updater : { "zeno.updater.onPrefabFocusChanged", "zeno.updater.onPrefabUnsavedStateChanged",
                     "zeno.updater.onPrefabInstancePropagationEnd", "zeno.updater.onComponentSelectionChanged",
                     "zeno.updater.onLevelLoaded" })
            {
                // One action per updater counts how often its updater re-evaluated it.
                const VQStd::string action = VQStd::string("zeno.action.test.") + updater;
                // Order matters within one pass: the updater and the action are registered first,
                // then the callback is attached to the action, and last the two are linked by
                // name.
                actions->RegisterActionUpdater(updater);
                actions->RegisterAction("zeno.context.test", action, {}, []() {});
                // The enabled-state callback serves as a counter: it returns true so the action
                // stays enabled, and counting is its side effect. The updater's name is captured
                // as an owned std::string, and the captured fixture pointer means the callback
                // must not run after the fixture is gone.
                actions->InstallEnabledStateCallback(action, [this, name = std::string(updater)]() { ++m_updates[name]; return true; });
                actions->AddActionToUpdater(updater, action);
            }
            // Evaluations made while the actions were being registered are dropped here, so the
            // counts a test reads come from its own events.
            m_updates.clear();
        }

        // Uses find instead of operator[], which would insert an entry and cannot be called on a
        // const map. An updater that has not fired has no entry and reads as 0.
        int Updates(const char* updater) const
        {
            auto found = m_updates.find(updater);
            return found == m_updates.end() ? 0 : found->second;
        }

        // Members are constructed from top to bottom and destroyed in reverse, so the trace is
        // recording before the services below it are made and still records while they are torn
        // down.
        VqTest::RecordingTrace m_trace;
        VqToolsFramework::ActionManagerSystemComponent m_actionSystem;
        VqToolsFramework::Components::EditorEntityUiSystemComponent m_uiRegistry;
        CreatingPrefabs m_prefabs;
        VqPrefabUiTest::ContainerStandIn m_containers;
        VqPrefabUiTest::RegisteredFocus m_focusService;
        VqPrefabUiTest::FocusPublicStandIn m_focus;
        VqPrefabUiTest::OverrideStandIn m_overrides;
        // Evaluations by updater name, filled by the callbacks that SetUp installs.
        std::map<std::string, int> m_updates;
    };

    TEST_F(PrefabIntegrationManagerTest, ConstructionConnectsRegistersAndReadiesTheFocusHandler)
    {
        {
            // The inner scope ends the manager's life, so the check after it sees the registry
            // once the destructor has run.
            PrefabIntegrationManager manager;
            EXPECT_EQ(VQ::Interface<PrefabIntegrationInterface>::Get(), &manager);
            // Exactly one initialization: construction has to ready the focus handler, and doing
            // it twice would fail as well.
            EXPECT_EQ(m_focusService.m_initializations, 1);
            std::vector<std::string> managerAsserts;
            for (const std::string& message : m_trace.Asserts())
            {
                // rfind with position 0 can match at index 0 alone, which makes this a prefix
                // test. Asserts raised by other parts are skipped, while the full comparison below
                // still fails on a second message from the manager.
                if (message.rfind("Prefab - ", 0) == 0)
                {
                    managerAsserts.push_back(message);
                }
            }
            // The read-only service is optional; this world has none.
            EXPECT_EQ(managerAsserts, std::vector<std::string>{
                "Prefab - could not get ReadOnlyEntityPublicInterface on PrefabIntegrationManager construction." });
        }
        EXPECT_EQ(VQ::Interface<PrefabIntegrationInterface>::Get(), nullptr);
    }

    // The registry holds one manager at a time. Later ones wait, and the three pointers here check
    // who holds it after a waiting manager leaves, after the holder leaves, and after the holder
    // is replaced.
    TEST_F(PrefabIntegrationManagerTest, AManagerMadeWhileAnotherIsRegisteredTakesItsPlaceWhenItGoes)
    {
        // As a host that replaces its manager by assignment: the new one is made while the old one still holds the
        // registry.
        auto first = std::make_unique<PrefabIntegrationManager>();
        auto second = std::make_unique<PrefabIntegrationManager>();
        auto third = std::make_unique<PrefabIntegrationManager>();
        EXPECT_EQ(VQ::Interface<PrefabIntegrationInterface>::Get(), first.get());
        third.reset();
        EXPECT_EQ(VQ::Interface<PrefabIntegrationInterface>::Get(), first.get()) << "one that waited leaves without a trace";
        // With the third already gone, the second is the one waiting, so the registry must pass to
        // it and not become empty.
        first.reset();
        EXPECT_EQ(VQ::Interface<PrefabIntegrationInterface>::Get(), second.get());
        // The right-hand side is built completely before the assignment destroys the old manager.
        // The new one therefore finds the registry taken and must step in when the old one is
        // destroyed a moment later.
        second = std::make_unique<PrefabIntegrationManager>();
        EXPECT_EQ(VQ::Interface<PrefabIntegrationInterface>::Get(), second.get()) << "the replacement";
        second.reset();
        EXPECT_EQ(VQ::Interface<PrefabIntegrationInterface>::Get(), nullptr);
    }

    TEST_F(PrefabIntegrationManagerTest, ContainersGetTheHandlerOfTheirKind)
    {
        PrefabIntegrationManager manager;
        auto* ui = VQ::Interface<VqToolsFramework::EditorEntityUiInterface>::Get();
        // Three kinds of entity are set up: 10 is the level's root, 12 is procedural and 11, named
        // in neither place, is an ordinary prefab.
        m_prefabs.m_level = VQ::EntityId(VQ::u64(10));
        m_prefabs.m_procedural = { 12 };
        const auto activate = [](VQ::u64 id)
        {
            VqToolsFramework::PrefabInstanceContainerNotificationBus::Broadcast(
                &VqToolsFramework::PrefabInstanceContainerNotifications::OnPrefabComponentActivate, VQ::EntityId(id));
        };
        const auto deactivate = [](VQ::u64 id)
        {
            VqToolsFramework::PrefabInstanceContainerNotificationBus::Broadcast(
                &VqToolsFramework::PrefabInstanceContainerNotifications::OnPrefabComponentDeactivate, VQ::EntityId(id));
        };
        activate(10);
        activate(11);
        activate(12);
        EXPECT_EQ(m_containers.m_registered, (std::set<VQ::u64>{ 11, 12 })) << "the level's root is no container entity";
        ASSERT_NE(ui->GetHandler(VQ::EntityId(VQ::u64(12))), nullptr);
        // Different pointers show that the kinds do not share a handler; the casts below then pin
        // down which type 10 and 12 received, and that 11 is not treated as procedural.
        EXPECT_NE(ui->GetHandler(VQ::EntityId(VQ::u64(10))), ui->GetHandler(VQ::EntityId(VQ::u64(11))));
        EXPECT_NE(ui->GetHandler(VQ::EntityId(VQ::u64(11))), ui->GetHandler(VQ::EntityId(VQ::u64(12))));
        EXPECT_TRUE(dynamic_cast<VqToolsFramework::ProceduralPrefabUiHandler*>(ui->GetHandler(VQ::EntityId(VQ::u64(12)))) != nullptr);
        EXPECT_FALSE(dynamic_cast<VqToolsFramework::ProceduralPrefabUiHandler*>(ui->GetHandler(VQ::EntityId(VQ::u64(11)))) != nullptr);
        EXPECT_TRUE(dynamic_cast<VqToolsFramework::LevelRootUiHandler*>(ui->GetHandler(VQ::EntityId(VQ::u64(10)))) != nullptr);

        // Entity 10 was not registered as a container, yet its deactivation must still drop its UI
        // handler. Entity 12 stays active, so the remaining set { 12 } shows that deactivation
        // touches the given entity alone.
        deactivate(10);
        deactivate(11);
        EXPECT_EQ(m_containers.m_registered, std::set<VQ::u64>{ 12 });
        EXPECT_EQ(ui->GetHandler(VQ::EntityId(VQ::u64(10))), nullptr);
        EXPECT_EQ(ui->GetHandler(VQ::EntityId(VQ::u64(11))), nullptr);
    }

    TEST_F(PrefabIntegrationManagerTest, PrefabEventsTriggerTheirUpdaters)
    {
        PrefabIntegrationManager manager;
        using Focus = VqToolsFramework::Prefab::PrefabFocusNotifications;
        using Public = VqToolsFramework::Prefab::PrefabPublicNotifications;
        // Focus events are sent to the address VQ::Uuid(), whereas the other notifications are
        // broadcast. A manager listening at a different address would miss these two.
        VqToolsFramework::Prefab::PrefabFocusNotificationBus::Event(VQ::Uuid(), &Focus::OnPrefabFocusChanged, VQ::EntityId(), VQ::EntityId());
        VqToolsFramework::Prefab::PrefabFocusNotificationBus::Event(VQ::Uuid(), &Focus::OnPrefabFocusRefreshed);
        VqToolsFramework::Prefab::PrefabPublicNotificationBus::Broadcast(&Public::OnPrefabTemplateDirtyFlagUpdated, 3, true);
        VqToolsFramework::Prefab::PrefabPublicNotificationBus::Broadcast(&Public::OnPrefabInstancePropagationEnd);
        // A null editor and an empty selection are enough, since the test reads nothing but the
        // updater's count.
        VqToolsFramework::EntityPropertyEditorNotificationBus::Broadcast(
            &VqToolsFramework::EntityPropertyEditorNotifications::OnComponentSelectionChanged, nullptr,
            VQStd::unordered_set<VQ::EntityComponentIdPair>());
        // A changed focus and a refreshed focus share one updater, so the two events above add up
        // to 2.
        EXPECT_EQ(Updates("zeno.updater.onPrefabFocusChanged"), 2);
        EXPECT_EQ(Updates("zeno.updater.onPrefabUnsavedStateChanged"), 1);
        EXPECT_EQ(Updates("zeno.updater.onPrefabInstancePropagationEnd"), 1);
        EXPECT_EQ(Updates("zeno.updater.onComponentSelectionChanged"), 1);
    }

    TEST_F(PrefabIntegrationManagerTest, LevelLoadFocusesTheRootPrefabOnTheNextTurnOfTheEventLoop)
    {
        PrefabIntegrationManager manager;
        // Loading a level has two immediate effects, the updater and the toast view, and one
        // postponed effect, the focus request. The checks before processEvents keep the two groups
        // apart.
        VqToolsFramework::Prefab::PrefabPublicNotificationBus::Broadcast(&VqToolsFramework::Prefab::PrefabPublicNotifications::OnRootPrefabInstanceLoaded);
        EXPECT_EQ(Updates("zeno.updater.onLevelLoaded"), 1);
        EXPECT_NE(manager.GetPrefabSaveHandler().GetToastNotificationsView(), nullptr);
        EXPECT_TRUE(m_focusService.m_focusRequests.empty());
        QApplication::processEvents();
        // The root prefab is requested through the invalid entity id, and the one-element list
        // also rules out a second request.
        EXPECT_EQ(m_focusService.m_focusRequests, std::vector<VQ::u64>{ VQ::InvalidEntityId });
    }

    TEST_F(PrefabIntegrationManagerTest, TheStepsLeftForTheNextTurnOfTheEventLoopReachTheServicesOfThatTurnAndNoneAfterTheManager)
    {
        const auto loadLevel = []
        {
            VqToolsFramework::Prefab::PrefabPublicNotificationBus::Broadcast(
                &VqToolsFramework::Prefab::PrefabPublicNotifications::OnRootPrefabInstanceLoaded);
        };
        const auto stopGame = []
        {
            VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(&VqToolsFramework::EditorEntityContextNotification::OnStopPlayInEditor);
        };
        // The editor closes right after the level loaded or the game stopped: the manager goes before the loop turns.
        {
            // Both events leave a step in the event queue, and the manager is destroyed before the
            // queue is processed. The steps must then do nothing, which the empty request list and
            // the refresh count of 0 confirm.
            PrefabIntegrationManager manager;
            loadLevel();
            stopGame();
        }
        QApplication::processEvents();
        EXPECT_TRUE(m_focusService.m_focusRequests.empty());
        EXPECT_EQ(m_containers.m_refreshes, 0);

        // The services are replaced before the loop turns: the ones of that turn are asked.
        PrefabIntegrationManager manager;
        loadLevel();
        stopGame();
        // The fixture's services step out after the steps were queued. Had the service pointers
        // been taken at queueing time, the requests would land on these two and the checks after
        // the scope would fail.
        VQ::Interface<VqToolsFramework::Prefab::PrefabFocusInterface>::Unregister(&m_focusService);
        VQ::Interface<VqToolsFramework::ContainerEntityInterface>::Unregister(&m_containers);
        {
            VqPrefabUiTest::RegisteredFocus focus;
            VqPrefabUiTest::ContainerStandIn containers;
            // The loop must turn inside this scope, while the replacement services are alive and
            // published.
            QApplication::processEvents();
            EXPECT_EQ(focus.m_focusRequests, std::vector<VQ::u64>{ VQ::InvalidEntityId });
            EXPECT_EQ(containers.m_refreshes, 1);
        }
        EXPECT_TRUE(m_focusService.m_focusRequests.empty());
        EXPECT_EQ(m_containers.m_refreshes, 0);
        // By now the local services are gone, so the registry is free to take the fixture's own
        // ones back for the rest of the test's life.
        VQ::Interface<VqToolsFramework::Prefab::PrefabFocusInterface>::Register(&m_focusService);
        VQ::Interface<VqToolsFramework::ContainerEntityInterface>::Register(&m_containers);
    }

    TEST_F(PrefabIntegrationManagerTest, PlayInEditorFocusesTheRootBeforeAndRefreshesContainersAfter)
    {
        PrefabIntegrationManager manager;
        VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(&VqToolsFramework::EditorEntityContextNotification::OnStartPlayInEditorBegin);
        // Checked without turning the event loop: the focus has to move to the root before the
        // game starts, so this step may not be postponed as the container refresh below is.
        EXPECT_EQ(m_focus.m_calls, std::vector<std::string>{ "owning " + std::to_string(VQ::InvalidEntityId) });
        VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(&VqToolsFramework::EditorEntityContextNotification::OnStopPlayInEditor);
        EXPECT_EQ(m_containers.m_refreshes, 0);
        QApplication::processEvents();
        EXPECT_EQ(m_containers.m_refreshes, 1);
    }

    // A service's system component may be deactivated and activated again, its service made anew, while the manager
    // lives: what the manager does afterwards reaches the services published then, never the ones that went.
    TEST_F(PrefabIntegrationManagerTest, ServicesMadeAnewWhileTheManagerLivesAreTheOnesItAsks)
    {
        m_containers.Withdraw();
        m_focus.Withdraw();
        auto firstContainers = std::make_unique<VqPrefabUiTest::ContainerStandIn>();
        auto firstFocus = std::make_unique<VqPrefabUiTest::FocusPublicStandIn>();
        PrefabIntegrationManager manager;
        // From here on a service pointer kept since construction would dangle, so the manager has
        // to look the services up again when an event arrives.
        firstContainers.reset();
        firstFocus.reset();
        {
            VqPrefabUiTest::ContainerStandIn containers;
            VqPrefabUiTest::FocusPublicStandIn focus;
            const VqTest::ScopedFreedMemoryPoison poison;
            VqToolsFramework::PrefabInstanceContainerNotificationBus::Broadcast(
                &VqToolsFramework::PrefabInstanceContainerNotifications::OnPrefabComponentActivate, VQ::EntityId(VQ::u64(11)));
            VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(
                &VqToolsFramework::EditorEntityContextNotification::OnStartPlayInEditorBegin);
            EXPECT_EQ(containers.m_registered, std::set<VQ::u64>{ 11 });
            EXPECT_EQ(focus.m_calls, std::vector<std::string>{ "owning " + std::to_string(VQ::InvalidEntityId) });
        }
        // Gone with none in their place yet: there is nobody to tell, and the services there are still hear.
        VqToolsFramework::PrefabInstanceContainerNotificationBus::Broadcast(
            &VqToolsFramework::PrefabInstanceContainerNotifications::OnPrefabComponentActivate, VQ::EntityId(VQ::u64(12)));
        VqToolsFramework::EditorEntityContextNotificationBus::Broadcast(
            &VqToolsFramework::EditorEntityContextNotification::OnStartPlayInEditorBegin);
        // The entity UI registry is still present, so entity 12 gets its handler although there is
        // no container service to register it with. Deactivation below must work under the same
        // condition.
        EXPECT_NE(VQ::Interface<VqToolsFramework::EditorEntityUiInterface>::Get()->GetHandler(VQ::EntityId(VQ::u64(12))), nullptr);
        VqToolsFramework::PrefabInstanceContainerNotificationBus::Broadcast(
            &VqToolsFramework::PrefabInstanceContainerNotifications::OnPrefabComponentDeactivate, VQ::EntityId(VQ::u64(12)));
        EXPECT_EQ(VQ::Interface<VqToolsFramework::EditorEntityUiInterface>::Get()->GetHandler(VQ::EntityId(VQ::u64(12))), nullptr);
        // Undoes the two Withdraw calls at the start, now that the temporary services have left
        // the registry.
        m_containers.Publish();
        m_focus.Publish();
    }

    TEST(PrefabIntegrationManagerWithoutActions, EventsStillArriveButTriggerNoUpdater)
    {
        // This test does without the fixture, whose SetUp would bring an action manager, so it
        // asks for the application itself.
        VqTest::EditorApplication();
        // Has to be recording before the manager is built, because the messages checked below come
        // from its constructor.
        VqTest::RecordingTrace trace;
        VqToolsFramework::Components::EditorEntityUiSystemComponent uiRegistry;
        VqPrefabUiTest::ProceduralAwarePrefabs prefabs;
        VqPrefabUiTest::ContainerStandIn containers;
        VqPrefabUiTest::RegisteredFocus focusService;
        VqPrefabUiTest::FocusPublicStandIn focus;
        VqPrefabUiTest::OverrideStandIn overrides;
        PrefabIntegrationManager manager;
        EXPECT_TRUE(trace.Saw("Prefab - could not get ActionManagerInterface on PrefabIntegrationManager construction."));
        EXPECT_TRUE(trace.Saw("Prefab - could not get ReadOnlyEntityPublicInterface on PrefabIntegrationManager construction."));
        EXPECT_EQ(VQ::Interface<PrefabIntegrationInterface>::Get(), &manager);
        // With no action manager there is no counter to read; the point is that handling the event
        // gets by without one.
        VqToolsFramework::Prefab::PrefabFocusNotificationBus::Event(
            VQ::Uuid(), &VqToolsFramework::Prefab::PrefabFocusNotifications::OnPrefabFocusRefreshed);
        VqToolsFramework::PrefabInstanceContainerNotificationBus::Broadcast(
            &VqToolsFramework::PrefabInstanceContainerNotifications::OnPrefabComponentActivate, VQ::EntityId(VQ::u64(20)));
        // The manager is connected despite the missing action manager: the activation of entity 20
        // reaches the container service. A missing override service, tested further down, does
        // stop the connection.
        EXPECT_EQ(containers.m_registered, std::set<VQ::u64>{ 20 });
    }

    TEST_F(PrefabIntegrationManagerTest, FailedEntityCreationShowsOneWarningAndReturnsTheInvalidId)
    {
        PrefabIntegrationManager manager;
        PrefabIntegrationInterface* integration = VQ::Interface<PrefabIntegrationInterface>::Get();
        // The successful case runs before an answer for a dialog is arranged, so it is expected to
        // return 555 without showing one.
        EXPECT_EQ(VQ::u64(integration->CreateNewEntityAtPosition(VQ::Vector3(), VQ::EntityId(VQ::u64(1)))), 555u);

        std::vector<std::string> boxes;
        // Arranged ahead of the failing call, because the warning is modal and the call does not
        // return until the box is closed.
        VqTest::AnswerNextModal(
            [&boxes](QWidget* window)
            {
                auto* box = qobject_cast<QMessageBox*>(window);
                ASSERT_NE(box, nullptr);
                boxes.push_back(box->windowTitle().toStdString() + " | " + box->text().toStdString());
                box->button(QMessageBox::Ok)->click();
            });
        const VQ::EntityId created = integration->CreateNewEntityAtPosition(VQ::Vector3(), VQ::EntityId(VQ::u64(2)));
        // The failure reaches the caller as the invalid id, whose number is 4294967295, the
        // largest 32-bit value, and not 0.
        EXPECT_EQ(VQ::u64(created), 4294967295u);
        EXPECT_EQ(boxes, std::vector<std::string>{ "Entity Creation Error | Parent entity is not editable." });
    }

    TEST_F(PrefabIntegrationManagerTest, AWarningShowsItsErrorTextAsItIs)
    {
        // The names go into the middle of a sentence, as a real file name would: a file called x
        // gives the text Could not create "x.prefab". The box must show it character for
        // character, without reading parts of it as markup.
        for (const char* hostile : VqTest::HostileNames)
        {
            const std::string error = "Could not create \"" + std::string(hostile) + ".prefab\".";
            SCOPED_TRACE(error);
            QString shown;
            VqTest::AnswerNextMessageBox(QMessageBox::Ok, shown);
            VqToolsFramework::Prefab::ShowPrefabWarningDialog("Prefab Creation Error", error.c_str());
            EXPECT_EQ(shown.toStdString(), error);
        }
    }

    TEST_F(PrefabIntegrationManagerTest, MissingOverrideServiceLeavesTheManagerUnconnected)
    {
        // Withdrawn before the manager is made, since the constructor is where the service is
        // looked up.
        VQ::Interface<VqToolsFramework::Prefab::PrefabOverridePublicInterface>::Unregister(&m_overrides);
        {
            PrefabIntegrationManager manager;
            EXPECT_TRUE(m_trace.Saw("Prefab - could not get PrefabOverridePublicInterface on PrefabIntegrationManager construction."));
            // Without this service construction stops early: the manager is not published, the
            // focus handler is not initialized and, as the count of 0 below shows, focus events do
            // not reach it.
            EXPECT_EQ(VQ::Interface<PrefabIntegrationInterface>::Get(), nullptr);
            EXPECT_EQ(m_focusService.m_initializations, 0);
            VqToolsFramework::Prefab::PrefabFocusNotificationBus::Event(
                VQ::Uuid(), &VqToolsFramework::Prefab::PrefabFocusNotifications::OnPrefabFocusRefreshed);
            EXPECT_EQ(Updates("zeno.updater.onPrefabFocusChanged"), 0);
        }
        VQ::Interface<VqToolsFramework::Prefab::PrefabOverridePublicInterface>::Register(&m_overrides);
    }
} // namespace
