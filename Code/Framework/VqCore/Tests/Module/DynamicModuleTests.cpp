/*
 * Tests how a shared library holding one module is opened, initialised, stepped through its
 * start-up and let go, first through bare handles and then through a module manager. The evidence
 * comes from the fixture: the library's counts of initialise and uninitialise calls, a log of
 * module creation and destruction, and a log of component calls. As the counts run on, tests
 * compare them with a value taken earlier or require both to be equal. The first half follows
 * single scenarios, among them handlers that load, unload or walk from inside the manager's own
 * calls. The second half puts handles and managers through matrices of call orders and callbacks.
 */
#include <VqCore/Module/DynamicModuleHandle.h>
#include <VqCore/Module/ModuleManager.h>

#include "Common/PoisonFreedMemory.h"
#include "Common/ReflectionApplicationStub.h"
#include "TestModuleLibrary.h"
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <dlfcn.h>

#include <memory>
#include <string>
#include <utility>

namespace
{
    using namespace VqTest;

    using DynamicModuleTest = TestModuleLibrary;

    TEST_F(DynamicModuleTest, HandlesInitializeALibraryOncePerProcessAndTheLastToLetGoUninitializesIt)
    {
        // Other tests may have moved the counts already, so everything below is relative to these
        // two values.
        const int initialized = m_initializeCount();
        const int uninitialized = m_uninitializeCount();
        struct Case
        {
            bool m_firstLetsGoFirst;
        };
        for (const Case& c : { Case{ true }, Case{ false } })
        {
            // Each case adds one full load and unload to the counts, so the second expects one
            // more than the first: after both loads initialized + 1 in round 0, initialized + 2 in
            // round 1.
            const int round = c.m_firstLetsGoFirst ? 0 : 1;
            auto first = VQ::DynamicModuleHandle::Create(VQ_TEST_DYNAMIC_MODULE);
            auto second = VQ::DynamicModuleHandle::Create(VQ_TEST_DYNAMIC_MODULE);
            ASSERT_TRUE(first->Load(VQ::DynamicModuleHandle::RequireInitializeEntry));
            ASSERT_TRUE(second->Load(VQ::DynamicModuleHandle::RequireInitializeEntry));
            EXPECT_EQ(m_initializeCount(), initialized + round + 1) << "the second handle finds the token";

            // Swapping the roles shows that the duty to uninitialise is not tied to the handle
            // that initialised the library: whichever goes last does it.
            VQ::DynamicModuleHandle& earlier = c.m_firstLetsGoFirst ? *first : *second;
            VQ::DynamicModuleHandle& later = c.m_firstLetsGoFirst ? *second : *first;
            EXPECT_TRUE(earlier.Unload());
            EXPECT_EQ(m_uninitializeCount(), uninitialized + round) << "the other handle still uses the library";
            EXPECT_FALSE(earlier.Unload()) << "nothing is open any more";
            EXPECT_TRUE(later.Unload());
            EXPECT_EQ(m_uninitializeCount(), uninitialized + round + 1) << "once, by the last handle";
            // A second unload has nothing to close. It returns false and must leave the count
            // alone, or the library would be uninitialised more often than it was initialised.
            EXPECT_FALSE(later.Unload());
            EXPECT_EQ(m_uninitializeCount(), uninitialized + round + 1);
        }
        EXPECT_EQ(m_initializeCount(), initialized + 2) << "a library let go by every handle is initialised again when loaded again";
    }

    TEST_F(DynamicModuleTest, AHeldModuleGoesThroughItsStepsAndItsSystemComponentsActivateWithTheSystemEntity)
    {
        {
            // The inner block destroys the manager before the final checks, since "destroy" is
            // logged when the held module goes with it. The system entity is declared later in the
            // block and so goes first.
            VQ::ModuleManager manager;
            const VQStd::vector<VQ::DynamicModuleDescriptor> modules{ { VQ_TEST_DYNAMIC_MODULE } };
            for (VQ::ModuleInitializationSteps step : { VQ::ModuleInitializationSteps::LibraryLoaded, VQ::ModuleInitializationSteps::ModuleCreated,
                     VQ::ModuleInitializationSteps::DescriptorsRegistered })
            {
                // Each pass asks for one step more of the same module, and the manager carries on
                // from the step reached before. The last argument makes it hold the module, so the
                // module survives when the results of a pass are dropped.
                const auto results = manager.LoadDynamicModules(modules, step, true);
                ASSERT_EQ(results.size(), 1u);
                ASSERT_TRUE(results[0].IsSuccess()) << results[0].GetError();
            }
            EXPECT_TRUE(manager.IsModuleLoaded(VQ_TEST_DYNAMIC_MODULE));
            EXPECT_EQ(Calls(), std::vector<std::string>{ "create" });

            // Not asking for a hold does not undo the one taken earlier; the module is still there
            // when the system entity starts.
            const auto again = manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::DescriptorsRegistered, false);
            ASSERT_TRUE(again.IsSuccess());
            EXPECT_EQ(again.GetValue()->GetDebugName(), "libVqCoreTestModule.so");
            EXPECT_EQ(Calls(), std::vector<std::string>{ "create" }) << "a known module runs no step twice";

            VQ::Entity systemEntity(VQ::EntityId(VQ::SystemEntityId), "SystemEntity");
            // Until now the module has only registered its descriptors. Activating the system
            // entity is what brings its entity and its one system component up.
            systemEntity.Init();
            systemEntity.Activate();
            ASSERT_NE(again.GetValue()->GetModuleEntity(), nullptr);
            EXPECT_EQ(again.GetValue()->GetModuleEntity()->GetName(), "libVqCoreTestModule.so");
            EXPECT_EQ(manager.GetModuleSystemComponents().size(), 1u);
        }
        EXPECT_EQ(Calls(), (std::vector<std::string>{ "create", "destroy" }));
        // The component was stopped as well, and its deactivation is the last thing the log shows
        // once the block has ended.
        EXPECT_EQ(ComponentLog().back(), "deactivate PlainSecond");
    }

    TEST_F(DynamicModuleTest, ALoadingHandlerThatLoadsTheSameModuleRunsNoStepTwice)
    {
        {
            VQ::ModuleManager manager;
            int loadingSignals = 0;
            VQ::ModuleManagerRequests::ModuleLoadingEvent::Handler watcher(
                [&manager, &loadingSignals](VQStd::string_view)
                {
                    // Only the first signal starts a load. The inner load raises the event again,
                    // so without the count the handler would call itself without end: the outer
                    // load makes it 1, the inner one 2.
                    if (++loadingSignals == 1)
                    {
                        EXPECT_TRUE(manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::ModuleCreated, true).IsSuccess());
                    }
                });
            watcher.Connect(manager.m_moduleLoadingEvent);
            // When the handler returns, the inner load has already created the module object. The
            // outer load has to notice this and go on from there to the descriptors, or "create"
            // would be logged twice.
            const auto outcome = manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::DescriptorsRegistered, true);
            ASSERT_TRUE(outcome.IsSuccess()) << outcome.GetError();
            EXPECT_EQ(loadingSignals, 2) << "the outer and the inner load each announce it";
            EXPECT_EQ(Calls(), std::vector<std::string>{ "create" });
            EXPECT_EQ(outcome.GetValue()->GetModuleObject()->GetComponentDescriptors().size(), 1u);
        }
        EXPECT_EQ(Calls(), (std::vector<std::string>{ "create", "destroy" })) << "one module object, destroyed once";
    }

    TEST_F(DynamicModuleTest, ALoadingHandlerThatUnloadsTheModulesEndsTheLoadItInterrupted)
    {
        const int uninitialized = m_uninitializeCount();
        {
            VQ::ModuleManager manager;
            bool unloadedInside = false;
            VQ::ModuleManagerRequests::ModuleLoadingEvent::Handler watcher(
                [&manager, &unloadedInside](VQStd::string_view)
                {
                    // The exchange returns the old value, so the modules are unloaded on the first
                    // signal only. The handler stays connected, and the second load below must
                    // pass it undisturbed.
                    if (!std::exchange(unloadedInside, true))
                    {
                        manager.UnloadModules();
                    }
                });
            watcher.Connect(manager.m_moduleLoadingEvent);
            {
                // The outcome lives in a block of its own, so it cannot keep anything alive when
                // the manager's records are counted.
                const auto interrupted = manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::ModuleCreated, true);
                EXPECT_FALSE(interrupted.IsSuccess()) << "a load whose modules were unloaded under it went on with a record nobody holds";
                EXPECT_TRUE(unloadedInside);
            }
            int held = 0;
            // The comma expression counts the record and then returns true, whatever the count.
            manager.EnumerateModules([&held](const VQ::ModuleData&) { return ++held, true; });
            EXPECT_EQ(held, 0);
            EXPECT_FALSE(manager.IsModuleLoaded(VQ_TEST_DYNAMIC_MODULE));

            // Loaded again, it is one module of one library, found by its path and held.
            const auto again = manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::ModuleCreated, true);
            ASSERT_TRUE(again.IsSuccess()) << again.GetError();
            EXPECT_TRUE(manager.IsModuleLoaded(VQ_TEST_DYNAMIC_MODULE));
            EXPECT_EQ(Calls(), std::vector<std::string>{ "create" });
        }
        EXPECT_EQ(Calls(), (std::vector<std::string>{ "create", "destroy" }));
        EXPECT_EQ(m_uninitializeCount(), uninitialized + 1) << "the interrupted load opened no library, the second one library once";
        // With both totals equal, no initialisation is left standing at the end.
        EXPECT_EQ(m_initializeCount(), m_uninitializeCount());
    }

    TEST_F(DynamicModuleTest, AnUnheldModuleIsUnloadedWithItsLastReference)
    {
        VQ::ModuleManager manager;
        const int uninitialized = m_uninitializeCount();
        {
            // Not held by the manager, so the reference inside the outcome is the only one, and
            // the end of this block releases it.
            const auto outcome = manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::ModuleCreated, false);
            ASSERT_TRUE(outcome.IsSuccess()) << outcome.GetError();
            EXPECT_TRUE(manager.IsModuleLoaded(VQ_TEST_DYNAMIC_MODULE));
        }
        // The manager is still alive here, so the module went because of the lost reference and
        // not through the manager's destruction.
        EXPECT_FALSE(manager.IsModuleLoaded(VQ_TEST_DYNAMIC_MODULE));
        EXPECT_EQ(Calls(), (std::vector<std::string>{ "create", "destroy" }));
        EXPECT_EQ(m_uninitializeCount(), uninitialized + 1);
    }

    // A walk's callback may destroy the manager: the dynamic module the walk still held goes last, after the manager,
    // and is destroyed and unloaded all the same.
    TEST_F(DynamicModuleTest, AModuleWalkThatDestroysItsManagerStillUnloadsTheModule)
    {
        auto manager = std::make_unique<VQ::ModuleManager>();
        ASSERT_TRUE(manager->LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::ModuleCreated, true).IsSuccess());
        // Taken after the load, so the one unload expected below is the one that the destroyed
        // manager leads to.
        const int uninitialized = m_uninitializeCount();
        int visits = 0;
        // The walk is called through a plain pointer because the callback empties the owning one.
        // It must not be used once the walk has returned.
        VQ::ModuleManager* const walked = manager.get();
        walked->EnumerateModules(
            [&](const VQ::ModuleData&)
            {
                ++visits;
                // The manager dies while its own walk is on the call stack. The walk must finish
                // without touching it, even though the callback returns true.
                manager.reset();
                return true;
            });
        EXPECT_EQ(visits, 1);
        EXPECT_EQ(Calls(), (std::vector<std::string>{ "create", "destroy" }));
        EXPECT_EQ(m_uninitializeCount(), uninitialized + 1);
    }

    // An unheld module started while the system entity runs goes, entity and components included, with its last
    // reference. Released while running, its components must leave the running list (the next deactivation would
    // call freed objects); deactivated first, its entity must go down too (the release would stop them again).
    TEST_F(DynamicModuleTest, AnUnheldRunningModuleIsStoppedOnceWhetherReleasedOrDeactivatedFirst)
    {
        for (const bool deactivateFirst : { false, true })
        {
            // Both rounds share the log, so it is emptied to let each one expect exactly one
            // "create" and one "destroy".
            Calls().clear();
            ReflectionApplicationStub application;
            VQ::Entity systemEntity(VQ::EntityId(VQ::SystemEntityId), "SystemEntity");
            // The stub answers entity look-ups with the system entity alone and null for any other
            // id, which is how code that asks the application can find it.
            application.m_findEntity = [&systemEntity](const VQ::EntityId& id) { return id == systemEntity.GetId() ? &systemEntity : nullptr; };
            systemEntity.Init();
            systemEntity.Activate();
            // Declared after the system entity and the application, so the manager is destroyed
            // before either of them.
            VQ::ModuleManager manager;
            {
                // The system entity is already active, so a single load can take the module
                // through to a running entity. The outcome again holds the only reference.
                const auto outcome = manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::ModuleEntityActive, false);
                ASSERT_TRUE(outcome.IsSuccess()) << outcome.GetError();
                ASSERT_EQ(manager.GetModuleSystemComponents().size(), 1u);
                // Emptied after the start, so that what follows in the log is how the component is
                // stopped.
                ComponentLog().clear();
                if (deactivateFirst)
                {
                    manager.DeactivateEntities();
                    // Deactivated means back to Init: the entity still exists but no longer runs,
                    // so the release that follows has nothing left to stop.
                    EXPECT_EQ(outcome.GetValue()->GetModuleEntity()->GetState(), VQ::Entity::State::Init);
                }
            }
            EXPECT_EQ(Calls(), (std::vector<std::string>{ "create", "destroy" }));
            EXPECT_TRUE(manager.GetModuleSystemComponents().empty()) << deactivateFirst;
            // After the release nothing may be left in the running list. This call would add a
            // second entry to the log, or reach a freed component, if something were.
            manager.DeactivateEntities();
            EXPECT_EQ(ComponentLog(), std::vector<std::string>{ "deactivate PlainSecond" }) << deactivateFirst;
        }
    }

    TEST_F(DynamicModuleTest, AModuleThatCreatesNoObjectIsDroppedEvenWhenHeld)
    {
        VQ::ModuleManager manager;
        // The first load stops once the library is open and makes the manager hold the module. The
        // factory is taken away only then, so the failure falls exactly on the step that creates
        // the object.
        ASSERT_TRUE(manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::LibraryLoaded, true).IsSuccess());
        m_setFactory(nullptr, nullptr);
        const auto outcome = manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::ModuleCreated, true);
        ASSERT_FALSE(outcome.IsSuccess());
        EXPECT_EQ(outcome.GetError(), "'CreateModuleClass' entry point in module \"libVqCoreTestModule.so\" failed to create VQ::Module.");
        // A record without a module object is of no use, so it goes in spite of the hold requested
        // by both loads.
        EXPECT_FALSE(manager.IsModuleLoaded(VQ_TEST_DYNAMIC_MODULE));
        int held = 0;
        manager.EnumerateModules([&held](const VQ::ModuleData&) { return ++held > 0; });
        EXPECT_EQ(held, 0);
    }
} // namespace

namespace
{
    using DynamicModuleMatrix = VqTest::TestModuleLibrary;

    //! Whether the test library is mapped into the process right now, asked of the loader itself.
    bool LibraryIsMapped()
    {
        // With RTLD_NOLOAD the loader opens nothing new: it returns a handle if the library is
        // already resident and null if not, so the question does not change the answer.
        void* const handle = dlopen(VQ_TEST_DYNAMIC_MODULE, RTLD_LAZY | RTLD_NOLOAD);
        if (handle)
        {
            // A successful dlopen adds a reference even with RTLD_NOLOAD. Left open, it would keep
            // the library mapped.
            dlclose(handle);
        }
        return handle != nullptr;
    }

    TEST_F(DynamicModuleMatrix, LoadAndUnloadInEveryOrderLeaveOneLoadOrNone)
    {
        // The fixture holds the library itself; what the handle adds shows in the initialisation counts.
        VqTest::LifecycleCalls<VQ::DynamicModuleHandle> calls;
        calls.make = [] { return VQ::DynamicModuleHandle::Create(VQ_TEST_DYNAMIC_MODULE); };
        calls.start = [](VQ::DynamicModuleHandle& handle) { return handle.Load(VQ::DynamicModuleHandle::RequireInitializeEntry); };
        // The result is dropped on purpose: a stop may come when nothing is open, and Unload then
        // returns false.
        calls.stop = [](VQ::DynamicModuleHandle& handle) { handle.Unload(); };
        calls.state = [this](VQ::DynamicModuleHandle& handle)
        {
            // The difference of the counts is the number of initialisations still standing: 5
            // calls against 4 give 1. Repeated loads of one handle must not raise it above that.
            return std::string(handle.IsOpen() ? "loaded" : "not loaded") + ", initialised " +
                std::to_string(m_initializeCount() - m_uninitializeCount());
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_TRUE(LibraryIsMapped()) << "the fixture's own handle keeps it";
        EXPECT_EQ(m_initializeCount(), m_uninitializeCount()) << "every handle's initialisation was undone";
    }
    //! What a caller can see of the manager's hold on the test library: loaded or not, how many records it holds,
    //! how far the library's module got and the library's own count of initialisations still standing.
    std::string ManagerState(VQ::ModuleManager& manager, int (*const initialized)(), int (*const uninitialized)())
    {
        int held = 0;
        std::string entity = "no entity";
        manager.EnumerateModules(
            [&](const VQ::ModuleData& module)
            {
                ++held;
                // A module that has not got as far as an entity leaves the text at "no entity".
                if (const VQ::ModuleEntity* moduleEntity = module.GetModuleEntity())
                {
                    entity = moduleEntity->GetState() == VQ::Entity::State::Active ? "entity active" : "entity inactive";
                }
                return true;
            });
        return std::string(manager.IsModuleLoaded(VQ_TEST_DYNAMIC_MODULE) ? "loaded" : "not loaded") + ", held " +
            std::to_string(held) + ", " + entity + ", " + std::to_string(manager.GetModuleSystemComponents().size()) +
            " system components, initialised " + std::to_string(initialized() - uninitialized());
    }

    // Loading a dynamic module is the manager's start, unloading its modules the stop; the use activates the
    // system entity, which brings the module's entity and its system component up.
    TEST_F(DynamicModuleMatrix, ADynamicModuleLoadedAndUnloadedInEveryOrderIsHeldOnceOrNotAtAll)
    {
        ReflectionApplicationStub application;
        // Shared by the calls below and empty at first. The look-up tests for that, so the
        // application reports no system entity until the use has created one.
        std::unique_ptr<VQ::Entity> systemEntity;
        application.m_findEntity = [&systemEntity](const VQ::EntityId& id)
        { return systemEntity && id == systemEntity->GetId() ? systemEntity.get() : nullptr; };
        VqTest::LifecycleCalls<VQ::ModuleManager> calls;
        calls.make = [&systemEntity]
        {
            // An entity left by the run before would let the new manager's module start at once,
            // so each manager begins without one.
            systemEntity.reset();
            return std::make_unique<VQ::ModuleManager>();
        };
        // Asks for the last step even when there is no system entity yet; the module's entity can
        // then come up later, when the use activates one.
        calls.start = [](VQ::ModuleManager& manager)
        { return manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::ModuleEntityActive, true).IsSuccess(); };
        calls.stop = [&systemEntity](VQ::ModuleManager& manager)
        {
            // The modules go first, while the system entity still exists, and the entity after
            // them.
            manager.UnloadModules();
            systemEntity.reset();
        };
        calls.state = [this](VQ::ModuleManager& manager) { return ManagerState(manager, m_initializeCount, m_uninitializeCount); };
        // No library has this name, so the load fails, and a failed start must leave the state as
        // it was.
        calls.failingStart = [](VQ::ModuleManager& manager)
        { return manager.LoadDynamicModule("NoSuchModuleAnywhere", VQ::ModuleInitializationSteps::ModuleEntityActive, true).IsSuccess(); };
        calls.use = [&systemEntity](VQ::ModuleManager&)
        {
            systemEntity = std::make_unique<VQ::Entity>(VQ::EntityId(VQ::SystemEntityId), "SystemEntity");
            systemEntity->Init();
            systemEntity->Activate();
        };
        VqTest::RunLifecycleMatrix(calls);
        // A sequence may end with a use, which leaves an entity behind; it is removed before the
        // counts are compared.
        systemEntity.reset();
        EXPECT_EQ(m_initializeCount(), m_uninitializeCount()) << "every load's initialisation was undone";
    }

    // A load tells the loading event before it opens the library. What a handler of the event does from inside,
    // down to destroying the manager, leaves the load to end without touching a manager that is gone and the next
    // load to tell every handler once. The load fails (no such library), so every load tells the event again.
    TEST_F(DynamicModuleMatrix, WhatAHandlerOfTheLoadingEventDoesLeavesTheManagerWorking)
    {
        using LoadingHandler = VQ::ModuleManagerRequests::ModuleLoadingEvent::Handler;
        VqTest::CallbackCalls<VQ::ModuleManager> calls;
        calls.make = [] { return std::make_unique<VQ::ModuleManager>(); };
        calls.subscribe = [](VQ::ModuleManager& manager, std::function<void()> callback) -> std::shared_ptr<void>
        {
            // The event passes the module's name, which the callback does not need, so it is
            // dropped here.
            auto handler = std::make_shared<LoadingHandler>([callback = std::move(callback)](VQStd::string_view) { callback(); });
            handler->Connect(manager.m_moduleLoadingEvent);
            // Returned as a pointer to void, the handler serves as a token. The shared pointer
            // still destroys it as its real type, and letting go of the last copy ends the
            // subscription.
            return handler;
        };
        // Expecting the failure also covers the case where a callback unloaded the modules or
        // destroyed the manager in the middle of the load.
        calls.trigger = [](VQ::ModuleManager& manager)
        { EXPECT_FALSE(manager.LoadDynamicModule("NoSuchModuleAnywhere", VQ::ModuleInitializationSteps::DescriptorsRegistered, true).IsSuccess()); };
        calls.ask = [](VQ::ModuleManager& manager) { EXPECT_TRUE(manager.IsModuleLoaded("NoSuchModuleAnywhere")) << "the record is made before the event"; };
        // Called from inside the event, this takes away the very record whose load is in progress.
        calls.clear = [](VQ::ModuleManager& manager) { manager.UnloadModules(); };
        VqTest::RunCallbackMatrix(calls);
    }

    // The owner may go away from inside a load's event (shutting down as a module is announced): the load ends
    // with a failure, opens nothing more, and neither the missing library's failure nor the found library's later
    // steps reach the freed manager.
    TEST_F(DynamicModuleMatrix, ALoadWhoseHandlerDestroysTheManagerFailsAndLeavesNothingOpen)
    {
        // Declared first, so it stays in force until every other object in this test, each manager
        // included, has gone.
        const VqTest::ScopedFreedMemoryPoison poison;
        ReflectionApplicationStub application;
        // One name that no library has and one library that loads. Both must end with the same
        // error, because the manager is gone before the load gets as far as telling them apart.
        for (const char* path : { "NoSuchModuleAnywhere", VQ_TEST_DYNAMIC_MODULE })
        {
            SCOPED_TRACE(path);
            Calls().clear();
            auto manager = std::make_unique<VQ::ModuleManager>();
            // The handler outlives the event it is connected to, and that event is destroyed while
            // it is still calling the handler.
            VQ::ModuleManagerRequests::ModuleLoadingEvent::Handler destroyer([&manager](VQStd::string_view) { manager.reset(); });
            destroyer.Connect(manager->m_moduleLoadingEvent);
            // The owning pointer becomes null during the call, so the load goes through a copy.
            // Nothing may be read through it afterwards.
            VQ::ModuleManager* const loading = manager.get();
            const auto outcome = loading->LoadDynamicModule(path, VQ::ModuleInitializationSteps::ModuleEntityActive, true);
            EXPECT_EQ(manager, nullptr);
            ASSERT_FALSE(outcome.IsSuccess());
            EXPECT_EQ(outcome.GetError(), "The module manager was destroyed while module \"" + std::string(path) + "\" loaded.");
            EXPECT_TRUE(Calls().empty()) << "a module was created for a manager that is gone";
            // Equal counts show that the library was not left initialised on behalf of the
            // destroyed manager.
            EXPECT_EQ(m_initializeCount(), m_uninitializeCount());
        }
    }
} // namespace
