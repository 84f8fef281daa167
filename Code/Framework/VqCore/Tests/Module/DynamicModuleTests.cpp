#include <VqCore/Module/DynamicModuleHandle.h>
#include <VqCore/Module/ModuleManager.h>

#include "Common/ReflectionApplicationStub.h"
#include "TestModuleLibrary.h"
#include <Tests/Support/LifecycleMatrix.h>

#include <dlfcn.h>

#include <memory>
#include <string>

namespace
{
    using namespace VqTest;

    using DynamicModuleTest = TestModuleLibrary;

    TEST_F(DynamicModuleTest, HandlesInitializeALibraryOncePerProcessAndTheLastToLetGoUninitializesIt)
    {
        const int initialized = m_initializeCount();
        const int uninitialized = m_uninitializeCount();
        struct Case
        {
            bool m_firstLetsGoFirst;
        };
        for (const Case& c : { Case{ true }, Case{ false } })
        {
            const int round = c.m_firstLetsGoFirst ? 0 : 1;
            auto first = VQ::DynamicModuleHandle::Create(VQ_TEST_DYNAMIC_MODULE);
            auto second = VQ::DynamicModuleHandle::Create(VQ_TEST_DYNAMIC_MODULE);
            ASSERT_TRUE(first->Load(VQ::DynamicModuleHandle::RequireInitializeEntry));
            ASSERT_TRUE(second->Load(VQ::DynamicModuleHandle::RequireInitializeEntry));
            EXPECT_EQ(m_initializeCount(), initialized + round + 1) << "the second handle finds the token";

            VQ::DynamicModuleHandle& earlier = c.m_firstLetsGoFirst ? *first : *second;
            VQ::DynamicModuleHandle& later = c.m_firstLetsGoFirst ? *second : *first;
            EXPECT_TRUE(earlier.Unload());
            EXPECT_EQ(m_uninitializeCount(), uninitialized + round) << "the other handle still uses the library";
            EXPECT_FALSE(earlier.Unload()) << "nothing is open any more";
            EXPECT_TRUE(later.Unload());
            EXPECT_EQ(m_uninitializeCount(), uninitialized + round + 1) << "once, by the last handle";
            EXPECT_FALSE(later.Unload());
            EXPECT_EQ(m_uninitializeCount(), uninitialized + round + 1);
        }
        EXPECT_EQ(m_initializeCount(), initialized + 2) << "a library let go by every handle is initialised again when loaded again";
    }

    TEST_F(DynamicModuleTest, AHeldModuleGoesThroughItsStepsAndItsSystemComponentsActivateWithTheSystemEntity)
    {
        {
            VQ::ModuleManager manager;
            const VQStd::vector<VQ::DynamicModuleDescriptor> modules{ { VQ_TEST_DYNAMIC_MODULE } };
            for (VQ::ModuleInitializationSteps step : { VQ::ModuleInitializationSteps::LibraryLoaded, VQ::ModuleInitializationSteps::ModuleCreated,
                     VQ::ModuleInitializationSteps::DescriptorsRegistered })
            {
                const auto results = manager.LoadDynamicModules(modules, step, true);
                ASSERT_EQ(results.size(), 1u);
                ASSERT_TRUE(results[0].IsSuccess()) << results[0].GetError();
            }
            EXPECT_TRUE(manager.IsModuleLoaded(VQ_TEST_DYNAMIC_MODULE));
            EXPECT_EQ(Calls(), std::vector<std::string>{ "create" });

            const auto again = manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::DescriptorsRegistered, false);
            ASSERT_TRUE(again.IsSuccess());
            EXPECT_EQ(again.GetValue()->GetDebugName(), "libVqCoreTestModule.so");
            EXPECT_EQ(Calls(), std::vector<std::string>{ "create" }) << "a known module runs no step twice";

            VQ::Entity systemEntity(VQ::EntityId(VQ::SystemEntityId), "SystemEntity");
            systemEntity.Init();
            systemEntity.Activate();
            ASSERT_NE(again.GetValue()->GetModuleEntity(), nullptr);
            EXPECT_EQ(again.GetValue()->GetModuleEntity()->GetName(), "libVqCoreTestModule.so");
            EXPECT_EQ(manager.GetModuleSystemComponents().size(), 1u);
        }
        EXPECT_EQ(Calls(), (std::vector<std::string>{ "create", "destroy" }));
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
                    if (++loadingSignals == 1)
                    {
                        EXPECT_TRUE(manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::ModuleCreated, true).IsSuccess());
                    }
                });
            watcher.Connect(manager.m_moduleLoadingEvent);
            const auto outcome = manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::DescriptorsRegistered, true);
            ASSERT_TRUE(outcome.IsSuccess()) << outcome.GetError();
            EXPECT_EQ(loadingSignals, 2) << "the outer and the inner load each announce it";
            EXPECT_EQ(Calls(), std::vector<std::string>{ "create" });
            EXPECT_EQ(outcome.GetValue()->GetModuleObject()->GetComponentDescriptors().size(), 1u);
        }
        EXPECT_EQ(Calls(), (std::vector<std::string>{ "create", "destroy" })) << "one module object, destroyed once";
    }

    TEST_F(DynamicModuleTest, AnUnheldModuleIsUnloadedWithItsLastReference)
    {
        VQ::ModuleManager manager;
        const int uninitialized = m_uninitializeCount();
        {
            const auto outcome = manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::ModuleCreated, false);
            ASSERT_TRUE(outcome.IsSuccess()) << outcome.GetError();
            EXPECT_TRUE(manager.IsModuleLoaded(VQ_TEST_DYNAMIC_MODULE));
        }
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
        const int uninitialized = m_uninitializeCount();
        int visits = 0;
        VQ::ModuleManager* const walked = manager.get();
        walked->EnumerateModules(
            [&](const VQ::ModuleData&)
            {
                ++visits;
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
            Calls().clear();
            ReflectionApplicationStub application;
            VQ::Entity systemEntity(VQ::EntityId(VQ::SystemEntityId), "SystemEntity");
            application.m_findEntity = [&systemEntity](const VQ::EntityId& id) { return id == systemEntity.GetId() ? &systemEntity : nullptr; };
            systemEntity.Init();
            systemEntity.Activate();
            VQ::ModuleManager manager;
            {
                const auto outcome = manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::ModuleEntityActive, false);
                ASSERT_TRUE(outcome.IsSuccess()) << outcome.GetError();
                ASSERT_EQ(manager.GetModuleSystemComponents().size(), 1u);
                ComponentLog().clear();
                if (deactivateFirst)
                {
                    manager.DeactivateEntities();
                    EXPECT_EQ(outcome.GetValue()->GetModuleEntity()->GetState(), VQ::Entity::State::Init);
                }
            }
            EXPECT_EQ(Calls(), (std::vector<std::string>{ "create", "destroy" }));
            EXPECT_TRUE(manager.GetModuleSystemComponents().empty()) << deactivateFirst;
            manager.DeactivateEntities();
            EXPECT_EQ(ComponentLog(), std::vector<std::string>{ "deactivate PlainSecond" }) << deactivateFirst;
        }
    }

    TEST_F(DynamicModuleTest, AModuleThatCreatesNoObjectIsDroppedEvenWhenHeld)
    {
        VQ::ModuleManager manager;
        ASSERT_TRUE(manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::LibraryLoaded, true).IsSuccess());
        m_setFactory(nullptr, nullptr);
        const auto outcome = manager.LoadDynamicModule(VQ_TEST_DYNAMIC_MODULE, VQ::ModuleInitializationSteps::ModuleCreated, true);
        ASSERT_FALSE(outcome.IsSuccess());
        EXPECT_EQ(outcome.GetError(), "'CreateModuleClass' entry point in module \"libVqCoreTestModule.so\" failed to create VQ::Module.");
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
        void* const handle = dlopen(VQ_TEST_DYNAMIC_MODULE, RTLD_LAZY | RTLD_NOLOAD);
        if (handle)
        {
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
        calls.stop = [](VQ::DynamicModuleHandle& handle) { handle.Unload(); };
        calls.state = [this](VQ::DynamicModuleHandle& handle)
        {
            return std::string(handle.IsOpen() ? "loaded" : "not loaded") + ", initialised " +
                std::to_string(m_initializeCount() - m_uninitializeCount());
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_TRUE(LibraryIsMapped()) << "the fixture's own handle keeps it";
        EXPECT_EQ(m_initializeCount(), m_uninitializeCount()) << "every handle's initialisation was undone";
    }
} // namespace
