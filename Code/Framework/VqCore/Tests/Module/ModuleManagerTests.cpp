/*
 * Exercises the VQ module manager from loading static modules to unloading them, and checks what
 * it holds, reports and runs. Many tests load small modules only to DescriptorsRegistered and then
 * activate an entity carrying the SystemEntityId; the manager reacts by building a module entity
 * per module, sorting the required components and activating them. DeactivateEntities takes that
 * back, and the load steps, entity states, warnings and the shared ComponentLog() show the
 * outcome. A large share of the tests re-enter the manager from its own callbacks, or destroy it
 * there. Declaration order matters throughout, because it decides whether the manager or the
 * system entity goes first.
 */
#include <VqCore/Component/ComponentApplicationLifecycle.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Module/ModuleManager.h>
#include <VqCore/NativeUI/NativeUISystem.h>
#include <VqCore/Serialization/SerializeContext.h>

#include "Common/RecordingTrace.h"
#include "Common/ReflectionApplicationStub.h"
#include "Component/ComponentTestTypes.h"
#include "Common/PoisonFreedMemory.h"
#include <Tests/Support/CallbackMatrix.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace
{
    using namespace VqTest;

    //! Needs ProvidesA and RequiresA; registers the descriptor of a third type it does not ask for.
    class ServiceModule : public VQ::Module
    {
    public:
        VQ_RTTI(ServiceModule, "{7A000000-0000-4000-8000-000000000001}", VQ::Module)

        ServiceModule()
        {
            // The nullptr is deliberate: registering this list must skip it with a warning, one of
            // the two that the first test counts. PlainFirst is described but not required, so it
            // must not end up on the module entity.
            m_descriptors = { RequiresA::CreateDescriptor(), nullptr, ProvidesA::CreateDescriptor(), PlainFirst::CreateDescriptor() };
        }
        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override
        {
            // RequiresA is named before the ProvidesA it depends on, so the log can tell the two
            // orders apart: Init runs in the order named here, while activation has to put
            // ProvidesA first.
            return { RequiresA::RTTI_Type(), ProvidesA::RTTI_Type() };
        }
    };

    //! Asks for a type nobody describes.
    class BrokenModule : public VQ::Module
    {
    public:
        // The missing descriptor does not fail the load. It only comes up when the module entity
        // is built, as a warning, and the module then simply contributes no component.
        VQ_RTTI(BrokenModule, "{7A000000-0000-4000-8000-000000000002}", VQ::Module)
        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override { return { Undescribed::RTTI_Type() }; }
    };

    class ModuleManagerTest : public ::testing::Test
    {
    protected:
        // The log is shared by all tests, so whatever an earlier test left in it would break the
        // exact comparisons made here.
        void SetUp() override { ComponentLog().clear(); }

        // As a fixture member it exists before a test's own manager is built and outlives it, so
        // it also hears what the manager reports while being destroyed.
        RecordingTrace m_trace;
    };

    TEST_F(ModuleManagerTest, StaticModulesActivateWithTheSystemEntityInDependencyOrderAndGoDownInReverse)
    {
        VQ::ModuleManager manager;
        // Loading stops at DescriptorsRegistered, so no module entity exists yet. The results stay
        // usable later on: GetModuleEntity() on the same record gives null now and the entity once
        // the system entity is active.
        const auto results = manager.LoadStaticModules(
            [](VQStd::vector<VQ::Module*>& modules) { modules = { new ServiceModule(), nullptr, new BrokenModule() }; },
            VQ::ModuleInitializationSteps::DescriptorsRegistered);
        // Three pointers are handed over, but the null one yields a warning and no result, so
        // index 0 is the ServiceModule and index 1 the BrokenModule.
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(m_trace.Warnings().size(), 2u); // the null module and the null descriptor
        EXPECT_EQ(results[0].GetValue()->GetDebugName(), "module");
        EXPECT_EQ(results[0].GetValue()->GetModuleEntity(), nullptr);

        {
            // The system entity lives in an inner scope and goes before the manager. The log is
            // compared after that scope, so it would also show any component call set off by the
            // entity's destruction.
            VQ::Entity systemEntity(VQ::EntityId(VQ::SystemEntityId), "SystemEntity");
            systemEntity.Init();
            systemEntity.Activate(); // the manager hears of it and activates the modules

            const VQ::ModuleEntity* moduleEntity = results[0].GetValue()->GetModuleEntity();
            ASSERT_NE(moduleEntity, nullptr);
            EXPECT_EQ(moduleEntity->GetName(), "module");
            EXPECT_EQ(moduleEntity->GetState(), VQ::Entity::State::Active);
            EXPECT_EQ(moduleEntity->m_moduleClassId, ServiceModule::RTTI_Type());
            EXPECT_EQ(moduleEntity->GetComponents().size(), 2u) << "only the required system components";
            // This warning comes from BrokenModule and was added during the activation above,
            // which is why it is looked for at the back of the list.
            EXPECT_NE(m_trace.Warnings().back().find("Failed to find Required System Component of type"), std::string::npos);
            // Both come from ServiceModule: RequiresA and ProvidesA. BrokenModule adds none.
            EXPECT_EQ(manager.GetModuleSystemComponents().size(), 2u);

            manager.DeactivateEntities();
            EXPECT_EQ(moduleEntity->GetState(), VQ::Entity::State::Init);
            EXPECT_TRUE(manager.GetModuleSystemComponents().empty());
        }
        EXPECT_EQ(ComponentLog(), (std::vector<std::string>{ "init RequiresA", "init ProvidesA", "activate ProvidesA", "activate RequiresA",
                                      "deactivate RequiresA", "deactivate ProvidesA" }));

        // Two modules are held. The first visit raises the counter to 1, and 1 < 1 is false, so
        // the second module must not be visited.
        int visited = 0;
        manager.EnumerateModules([&visited](const VQ::ModuleData&) { return ++visited < 1; });
        EXPECT_EQ(visited, 1) << "a false answer stops the walk";
    }

    // Requires RequiresA without offering ProvidesA, so the service its component needs is missing
    // and the dependency sort fails once the module is started. Tests that never get as far as
    // starting it use it as a plain module.
    class LonelyModule : public VQ::Module
    {
    public:
        VQ_RTTI(LonelyModule, "{7A000000-0000-4000-8000-000000000003}", VQ::Module)
        LonelyModule() { m_descriptors = { RequiresA::CreateDescriptor() }; }
        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override { return { RequiresA::RTTI_Type() }; }
    };

    //! Loads the module and activates a system entity, which fails the module's sort.
    const VQ::ModuleEntity* ActivateWithLonelyModule(VQ::ModuleManager& manager)
    {
        const auto results = manager.LoadStaticModules(
            [](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new LonelyModule()); }, VQ::ModuleInitializationSteps::DescriptorsRegistered);
        VQ::Entity systemEntity(VQ::EntityId(VQ::SystemEntityId), "SystemEntity");
        systemEntity.Init();
        systemEntity.Activate();
        // The system entity dies on return, but the module entity belongs to the manager's record.
        // The pointer therefore stays good until the manager unloads the module, replaces the
        // entity or is destroyed.
        return results[0].GetValue()->GetModuleEntity();
    }

    // Has no descriptors and requires no components, so loading it leaves nothing to start and
    // nothing in the log.
    class LateModule : public VQ::Module
    {
    public:
        VQ_RTTI(LateModule, "{7A000000-0000-4000-8000-000000000004}", VQ::Module)
    };

    //! A system component that loads further static modules as it initialises.
    class ModuleLoadingComponent : public RecordingComponent
    {
    public:
        VQ_COMPONENT(ModuleLoadingComponent, "{70000000-0000-4000-8000-000000000001}", RecordingComponent)
        void Init() override
        {
            RecordingComponent::Init();
            VQ::ModuleManagerRequests::LoadModulesResult results;
            // The request travels over the bus, so it reaches whichever manager is connected, here
            // the one that is just initialising this component. The manager's module list thus
            // changes in the middle of its own start.
            VQ::ModuleManagerRequestBus::BroadcastResult(results, &VQ::ModuleManagerRequests::LoadStaticModules,
                [](VQStd::vector<VQ::Module*>& modules)
                {
                    // Eight additions to a list of one make it likely that the storage moves,
                    // which would expose a reference into the list kept across this Init call.
                    for (int i = 0; i < 8; ++i)
                    {
                        modules.push_back(new LateModule());
                    }
                },
                VQ::ModuleInitializationSteps::DescriptorsRegistered);
        }
    };

    class ModuleLoadingModule : public VQ::Module
    {
    public:
        VQ_RTTI(ModuleLoadingModule, "{7A000000-0000-4000-8000-000000000005}", VQ::Module)
        ModuleLoadingModule() { m_descriptors = { ModuleLoadingComponent::CreateDescriptor() }; }
        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override { return { ModuleLoadingComponent::RTTI_Type() }; }
    };

    TEST_F(ModuleManagerTest, ModulesLoadedWhileSystemComponentsStartKeepTheStepTheyWereLoadedTo)
    {
        VQ::ModuleManager manager;
        const auto results = manager.LoadStaticModules(
            [](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new ModuleLoadingModule()); },
            VQ::ModuleInitializationSteps::DescriptorsRegistered);
        VQ::Entity systemEntity(VQ::EntityId(VQ::SystemEntityId), "SystemEntity");
        systemEntity.Init();
        systemEntity.Activate();

        ASSERT_NE(results[0].GetValue()->GetModuleEntity(), nullptr);
        EXPECT_EQ(results[0].GetValue()->GetModuleEntity()->GetState(), VQ::Entity::State::Active);
        std::vector<VQ::ModuleInitializationSteps> steps;
        manager.EnumerateModules(
            [&steps](const VQ::ModuleData& module)
            {
                // The visitor receives the base type, while the step is read from ModuleDataImpl.
                // The unchecked cast relies on each held record being of that type.
                steps.push_back(static_cast<const VQ::ModuleDataImpl&>(module).m_lastCompletedStep);
                return true;
            });
        // One module loaded by the test plus eight loaded from Init make nine. Only the first,
        // whose start was already under way, reaches ModuleEntityActive; the other eight joined
        // during that start and must stay at DescriptorsRegistered.
        std::vector<VQ::ModuleInitializationSteps> expected(9, VQ::ModuleInitializationSteps::DescriptorsRegistered);
        expected.front() = VQ::ModuleInitializationSteps::ModuleEntityActive;
        EXPECT_EQ(steps, expected) << "only the module whose components were activated is marked so";
        manager.DeactivateEntities();
    }

    // Brings two components with a visible order, so the log shows a full start (first, second)
    // and a full stop in reverse (second, first).
    class PlainPairModule : public VQ::Module
    {
    public:
        VQ_RTTI(PlainPairModule, "{7A000000-0000-4000-8000-000000000006}", VQ::Module)
        PlainPairModule() { m_descriptors = { PlainFirst::CreateDescriptor(), PlainSecond::CreateDescriptor() }; }
        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override { return { PlainFirst::RTTI_Type(), PlainSecond::RTTI_Type() }; }
    };

    //! A system component that, going down, loads and starts a module of its own (once).
    class StartingOnStopComponent : public RecordingComponent
    {
    public:
        VQ_COMPONENT(StartingOnStopComponent, "{70000000-0000-4000-8000-000000000002}", RecordingComponent)
        void Deactivate() override
        {
            RecordingComponent::Deactivate();
            // std::exchange returns the old flag and sets it at once: false on the first stop, so
            // the load goes ahead, and true afterwards. Because it is set before the load, a
            // nested Deactivate could not load a second time.
            if (std::exchange(m_loaded, true))
            {
                return;
            }
            VQ::ModuleManagerRequests::LoadModulesResult results;
            // Asking for ModuleEntityActive makes the new module's components start within this
            // very call, while DeactivateEntities is still stopping the others.
            VQ::ModuleManagerRequestBus::BroadcastResult(results, &VQ::ModuleManagerRequests::LoadStaticModules,
                [](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new PlainPairModule()); },
                VQ::ModuleInitializationSteps::ModuleEntityActive);
        }

    private:
        bool m_loaded = false;
    };

    class StartingOnStopModule : public VQ::Module
    {
    public:
        VQ_RTTI(StartingOnStopModule, "{7A000000-0000-4000-8000-000000000007}", VQ::Module)
        StartingOnStopModule() { m_descriptors = { StartingOnStopComponent::CreateDescriptor() }; }
        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override { return { StartingOnStopComponent::RTTI_Type() }; }
    };

    TEST_F(ModuleManagerTest, SystemComponentsStartedWhileOthersGoDownAreStoppedToo)
    {
        // Declared before the manager, so it outlives it, and the lookup below never hands out a
        // pointer to a dead entity while the manager exists.
        VQ::Entity systemEntity(VQ::EntityId(VQ::SystemEntityId), "SystemEntity");
        ReflectionApplicationStub application;
        // A load as far as ModuleEntityActive looks for the system entity through the application.
        // Without this answer the module loaded during the stop would not be started, and there
        // would be nothing left to stop.
        application.m_findEntity = [&systemEntity](const VQ::EntityId& id) { return id == systemEntity.GetId() ? &systemEntity : nullptr; };
        VQ::ModuleManager manager;
        manager.LoadStaticModules([](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new StartingOnStopModule()); },
            VQ::ModuleInitializationSteps::DescriptorsRegistered);
        systemEntity.Init();
        systemEntity.Activate();
        // Drops the lines of the normal start, so the comparison below covers the stop alone.
        ComponentLog().clear();

        manager.DeactivateEntities();
        // One DeactivateEntities call yields the whole list: the first component stops, its
        // Deactivate starts the pair, and the same call then goes on to stop the pair in reverse.
        EXPECT_EQ(ComponentLog(), (std::vector<std::string>{ "deactivate StartingOnStopComponent", "init PlainFirst", "init PlainSecond",
                                      "activate PlainFirst", "activate PlainSecond", "deactivate PlainSecond", "deactivate PlainFirst" }));
        EXPECT_TRUE(manager.GetModuleSystemComponents().empty());
        std::vector<VQ::ModuleInitializationSteps> steps;
        manager.EnumerateModules(
            [&steps](const VQ::ModuleData& module)
            {
                steps.push_back(static_cast<const VQ::ModuleDataImpl&>(module).m_lastCompletedStep);
                return true;
            });
        // Both modules fall back to DescriptorsRegistered, including the second one, which had
        // been loaded as far as ModuleEntityActive.
        EXPECT_EQ(steps, std::vector<VQ::ModuleInitializationSteps>(2, VQ::ModuleInitializationSteps::DescriptorsRegistered));
    }

    //! Loads modules the first time a module entity is told it goes down.
    class ModuleLoadingOnDeactivation : public VQ::EntitySystemBus::Handler
    {
    public:
        explicit ModuleLoadingOnDeactivation(VQ::ModuleManager& manager)
            : m_manager(manager)
        {
            BusConnect();
        }
        ~ModuleLoadingOnDeactivation() override { BusDisconnect(); }
        // The id is not looked at. In the test using this handler it is declared after the system
        // entity and so disconnects first, which leaves a module entity as the first one it hears
        // of.
        void OnEntityDeactivated(const VQ::EntityId&) override
        {
            if (std::exchange(m_loaded, true))
            {
                return;
            }
            m_manager.LoadStaticModules(
                [](VQStd::vector<VQ::Module*>& modules)
                {
                    // Sixteen modules added to one make it likely that the manager's list moves
                    // while it is stopping the entities in it.
                    for (int i = 0; i < 16; ++i)
                    {
                        modules.push_back(new LonelyModule());
                    }
                },
                VQ::ModuleInitializationSteps::ModuleCreated);
        }

    private:
        VQ::ModuleManager& m_manager;
        bool m_loaded = false;
    };

    TEST_F(ModuleManagerTest, AModuleEntityGoingDownMayLoadModules)
    {
        VQ::ModuleManager manager;
        manager.LoadStaticModules([](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new ServiceModule()); },
            VQ::ModuleInitializationSteps::DescriptorsRegistered);
        VQ::Entity systemEntity(VQ::EntityId(VQ::SystemEntityId), "SystemEntity");
        systemEntity.Init();
        systemEntity.Activate();
        // Connected only after the start, so what it hears comes from the DeactivateEntities call
        // below.
        ModuleLoadingOnDeactivation loader(manager);

        manager.DeactivateEntities();
        std::vector<VQ::ModuleInitializationSteps> steps;
        manager.EnumerateModules(
            [&steps](const VQ::ModuleData& module)
            {
                steps.push_back(static_cast<const VQ::ModuleDataImpl&>(module).m_lastCompletedStep);
                return true;
            });
        // One module plus the sixteen loaded during the stop make 17. The first is back from
        // ModuleEntityActive to DescriptorsRegistered, and the late ones keep the ModuleCreated
        // step they were loaded to.
        std::vector<VQ::ModuleInitializationSteps> expected(17, VQ::ModuleInitializationSteps::ModuleCreated);
        expected.front() = VQ::ModuleInitializationSteps::DescriptorsRegistered;
        EXPECT_EQ(steps, expected);
        EXPECT_TRUE(manager.GetModuleSystemComponents().empty());
    }

    //! Names each of its two system component types twice; one of them excludes copies of itself.
    class RepeatingModule : public VQ::Module
    {
    public:
        VQ_RTTI(RepeatingModule, "{7A000000-0000-4000-8000-000000000006}", VQ::Module)
        RepeatingModule() { m_descriptors = { PlainFirst::CreateDescriptor(), Singleton::CreateDescriptor() }; }
        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override
        {
            // Four ids for two types. If the repeats became components of their own, the second
            // Singleton would clash with the first and the sort would fail.
            return { PlainFirst::RTTI_Type(), Singleton::RTTI_Type(), PlainFirst::RTTI_Type(), Singleton::RTTI_Type() };
        }
    };

    TEST_F(ModuleManagerTest, ASystemComponentTypeNamedTwiceByAModuleIsOneComponentActivatedOnce)
    {
        VQ::ModuleManager manager;
        const auto results = manager.LoadStaticModules(
            [](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new RepeatingModule()); }, VQ::ModuleInitializationSteps::DescriptorsRegistered);
        VQ::Entity systemEntity(VQ::EntityId(VQ::SystemEntityId), "SystemEntity");
        systemEntity.Init();
        systemEntity.Activate();
        // The streamed text is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
        ASSERT_NE(results[0].GetValue()->GetModuleEntity(), nullptr);
        EXPECT_EQ(results[0].GetValue()->GetModuleEntity()->GetState(), VQ::Entity::State::Active);
        EXPECT_EQ(results[0].GetValue()->GetModuleEntity()->GetComponents().size(), 2u);
        EXPECT_EQ(manager.GetModuleSystemComponents().size(), 2u);
        manager.DeactivateEntities();
        // Init follows the order in which the module names the types; activation follows the sort,
        // which puts Singleton first here. Each name appears once per phase, although it was asked
        // for twice.
        EXPECT_EQ(ComponentLog(), (std::vector<std::string>{ "init PlainFirst", "init Singleton", "activate Singleton", "activate PlainFirst",
                                      "deactivate PlainFirst", "deactivate Singleton" }));
    }

    TEST_F(ModuleManagerTest, QuitInTheSortErrorDialogReturnsTheModuleEntitiesToInit)
    {
        struct QuittingUI : VQ::NativeUI::NativeUISystem
        {
            VQStd::string DisplayBlockingDialog(VQStd::string_view title, VQStd::string_view message,
                const VQStd::vector<VQStd::string>& options) const override
            {
                m_seen = std::string(title) + "|" + std::string(message) + "|" + std::to_string(options.size());
                // The manager takes this answer as the wish to quit: IsQuitChosen() turns true and
                // the module entities go from Activating back to Init.
                return "Quit";
            }
            // Mutable because the overridden dialog function is const but has to keep what it was
            // shown.
            mutable std::string m_seen;
        } nativeUI;
        // The interface keeps a pointer to this local object, so it has to be unregistered before
        // the object goes out of scope. The manager sits in an inner block, so that it is gone
        // before then.
        ASSERT_TRUE(VQ::Interface<VQ::NativeUI::NativeUIRequests>::Register(&nativeUI).IsSuccess());
        {
            VQ::ModuleManager manager;
            const VQ::ModuleEntity* moduleEntity = ActivateWithLonelyModule(manager);
            EXPECT_TRUE(manager.IsQuitChosen());
            EXPECT_EQ(moduleEntity->GetState(), VQ::Entity::State::Init);
            // rfind with position 0 can only match at the start, so a result of 0 means that the
            // text begins with this prefix. The rest of the message is left open.
            EXPECT_EQ(nativeUI.m_seen.rfind("Module Manager|Modules Entities cannot be activated.", 0), 0u);
            EXPECT_NE(nativeUI.m_seen.find("\n\nOne or more components that provide required services"), std::string::npos);
        }
        VQ::Interface<VQ::NativeUI::NativeUIRequests>::Unregister(&nativeUI);
    }

    TEST_F(ModuleManagerTest, AFailedSortActivatesNothingAndLeavesTheModuleEntitiesActivating)
    {
        VQ::ModuleManager manager;
        const VQ::ModuleEntity* moduleEntity = ActivateWithLonelyModule(manager);
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_EQ(m_trace.Errors()[0].rfind("Module Manager: Modules Entities cannot be activated.\n\nComponent 'RequiresA' is missing", 0), 0u);
        // This test registers no native UI, so no one can answer Quit. The failure becomes a
        // single trace error, and the entity stays in Activating instead of returning to Init.
        EXPECT_EQ(moduleEntity->GetState(), VQ::Entity::State::Activating);
        EXPECT_FALSE(manager.IsQuitChosen());
        // Init has already run when the sort fails, so that one line is expected; an activate line
        // would mean that the component was started without the service it needs.
        EXPECT_TRUE(ComponentLog() == std::vector<std::string>{ "init RequiresA" });
    }

    // A failed sort leaves the module entities Activating; the teardown must not delete them in that
    // transition, whether the application stops them first or the manager simply goes.
    TEST_F(ModuleManagerTest, AModuleEntityLeftActivatingBySortFailureGoesDownCleanly)
    {
        for (const bool deactivateFirst : { true, false })
        {
            // A fresh trace for each pass keeps an assert of the first from counting in the
            // second. It stands outside the manager's block, so it also hears the manager's
            // destructor.
            RecordingTrace trace;
            {
                VQ::ModuleManager manager;
                const VQ::ModuleEntity* moduleEntity = ActivateWithLonelyModule(manager);
                ASSERT_EQ(moduleEntity->GetState(), VQ::Entity::State::Activating);
                // The first pass stops the entities and unloads explicitly; the second leaves all
                // of it to the manager's destructor. The state is read before UnloadModules,
                // because the entity goes with its module.
                if (deactivateFirst)
                {
                    manager.DeactivateEntities();
                    EXPECT_EQ(moduleEntity->GetState(), VQ::Entity::State::Init);
                    manager.UnloadModules();
                }
            }
            EXPECT_FALSE(trace.HasAssert("Unsafe to delete an entity during its state transition.")) << deactivateFirst;
            EXPECT_TRUE(ComponentLog() == std::vector<std::string>{ "init RequiresA" }) << "nothing was activated, so nothing is deactivated";
            ComponentLog().clear();
        }
    }

    TEST_F(ModuleManagerTest, AMissingLibraryIsReportedAndForgotten)
    {
        VQ::ModuleManager manager;
        std::vector<std::string> loading;
        VQ::ModuleManagerRequests::ModuleLoadingEvent::Handler watcher([&loading](VQStd::string_view path) { loading.emplace_back(path); });
        watcher.Connect(manager.m_moduleLoadingEvent);

        const auto outcome = manager.LoadDynamicModule("NoSuchModuleAnywhere", VQ::ModuleInitializationSteps::DescriptorsRegistered, true);
        ASSERT_FALSE(outcome.IsSuccess());
        EXPECT_EQ(outcome.GetError().rfind("Failed to load dynamic library at path \"", 0), 0u);
        EXPECT_NE(outcome.GetError().find("libNoSuchModuleAnywhere.so"), std::string::npos);
        // The event carries the name as the caller gave it, while the error above names the
        // library file derived from it.
        EXPECT_EQ(loading, std::vector<std::string>{ "NoSuchModuleAnywhere" });
        EXPECT_FALSE(manager.IsModuleLoaded("NoSuchModuleAnywhere"));
        int held = 0;
        // The counter is raised before it is compared, so the answer is always true and the walk
        // counts every held module. Zero shows that the failed load left no record behind.
        manager.EnumerateModules([&held](const VQ::ModuleData&) { return ++held > 0; });
        EXPECT_EQ(held, 0);

        // With no step requested, no library is opened and nothing can fail, so the record is
        // kept. IsModuleLoaded therefore tells that a record is held under this name, not that its
        // library was opened.
        const auto nothing = manager.LoadDynamicModule("NoSuchModuleAnywhere", VQ::ModuleInitializationSteps::Nothing, false);
        ASSERT_TRUE(nothing.IsSuccess()) << "no step asked, none fails";
        EXPECT_TRUE(manager.IsModuleLoaded("NoSuchModuleAnywhere"));
    }

    // The requests bus has room for one manager. A second one (a second application's) must neither take it
    // from the first nor, when it goes, leave the first unreachable; its own loads stay its own.
    TEST_F(ModuleManagerTest, ASecondManagerLeavesTheRequestsBusToTheFirst)
    {
        // Built first, so it takes the bus's only place. The second manager is called directly
        // below and must work without the bus.
        VQ::ModuleManager first;
        {
            VQ::ModuleManager second;
            VQ::DynamicModuleDescriptor missing;
            missing.m_dynamicLibraryPath = "NoSuchModuleAnywhere";
            const auto results = second.LoadDynamicModules({ missing }, VQ::ModuleInitializationSteps::LibraryLoaded, true);
            ASSERT_EQ(results.size(), 1u);
            ASSERT_FALSE(results[0].IsSuccess());
            EXPECT_EQ(results[0].GetError().rfind("Failed to load dynamic library at path \"", 0), 0u) << results[0].GetError();
        }
        EXPECT_FALSE(m_trace.HasAssert("Bus already connected to!"));
        VQ::ModuleManagerRequests::LoadModulesResult results;
        // The second manager is gone by now. If its destruction had cut the first one off, the
        // broadcast would reach nobody and results would stay empty.
        VQ::ModuleManagerRequestBus::BroadcastResult(results, &VQ::ModuleManagerRequests::LoadStaticModules,
            [](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new LateModule()); }, VQ::ModuleInitializationSteps::DescriptorsRegistered);
        ASSERT_EQ(results.size(), 1u) << "the first manager no longer answers its bus";
        int held = 0;
        first.EnumerateModules([&held](const VQ::ModuleData&) { return ++held > 0; });
        EXPECT_EQ(held, 1);
    }

    TEST_F(ModuleManagerTest, AnUnreflectedDescriptorIsNotSelectedByTags)
    {
        VQ::SerializeContext context;
        VQ::ComponentDescriptor* descriptor = PlainFirst::CreateDescriptor();
        // The context is empty, so the descriptor's type has no reflected data from which its tags
        // could be read. The answer is then false with a warning, whichever tags are asked for.
        EXPECT_FALSE(VQ::ShouldUseSystemComponent(*descriptor, { VQ::Crc32("game") }, context));
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "Module Manager: Component type PlainFirst not reflected to SerializeContext!" }));
        // No module owns this descriptor, so the test has to release it itself.
        descriptor->ReleaseDescriptor();
    }
} // namespace

namespace
{
    using namespace VqTest;

    TEST_F(ModuleManagerTest, SystemComponentTagsSplitAtCommasKeepingBlanksButNotEmptyTokens)
    {
        VQ::ModuleManager manager;
        EXPECT_TRUE(manager.GetSystemComponentTags().empty());
        // The commas give five pieces: "Game", an empty one, "tool", " editor" and one of blanks
        // only. Three tags remain. Crc32 ignores case, so "game" and "TOOL" match, but the leading
        // blank stays part of " editor".
        manager.SetSystemComponentTags("Game,,tool, editor,  ");
        EXPECT_EQ(manager.GetSystemComponentTags(), (VQStd::vector<VQ::Crc32>{ VQ::Crc32("game"), VQ::Crc32("TOOL"), VQ::Crc32(" editor") }));
        EXPECT_NE(VQ::Crc32(" editor"), VQ::Crc32("editor"));
    }

    TEST_F(ModuleManagerTest, AModuleEntityGoesToTheHeldModuleItNames)
    {
        VQ::ModuleManager manager;
        const auto results = manager.LoadStaticModules(
            [](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new LonelyModule()); }, VQ::ModuleInitializationSteps::ModuleCreated);
        // Lives on the stack, so the manager must not take ownership of it. Its type belongs to no
        // held module, and in that case AddModuleEntity leaves it with the caller.
        VQ::ModuleEntity stranger(ServiceModule::RTTI_Type(), "stranger");
        manager.AddModuleEntity(&stranger);
        EXPECT_EQ(results[0].GetValue()->GetModuleEntity(), nullptr) << "no held module of that type: the caller keeps it";

        auto* own = new VQ::ModuleEntity(LonelyModule::RTTI_Type(), "own");
        manager.AddModuleEntity(own);
        EXPECT_EQ(results[0].GetValue()->GetModuleEntity(), own);
        // Replacing deletes the first entity, so own dangles from here on and must not be read;
        // the check below goes through the record instead.
        manager.AddModuleEntity(new VQ::ModuleEntity(LonelyModule::RTTI_Type(), "second"));
        EXPECT_TRUE(m_trace.Saw("Adding module entity twice!"));
        EXPECT_EQ(results[0].GetValue()->GetModuleEntity()->GetName(), "second");
    }

    // Replacing an active module entity deletes it with its components: the manager must not keep them as running
    // system components, which the next deactivation would call on freed memory.
    TEST_F(ModuleManagerTest, AReplacedActiveModuleEntityTakesItsComponentsAlong)
    {
        VQ::ModuleManager manager;
        const auto results = manager.LoadStaticModules(
            [](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new ServiceModule()); }, VQ::ModuleInitializationSteps::DescriptorsRegistered);
        VQ::Entity systemEntity(VQ::EntityId(VQ::SystemEntityId), "SystemEntity");
        systemEntity.Init();
        systemEntity.Activate();
        ASSERT_EQ(manager.GetModuleSystemComponents().size(), 2u);

        manager.AddModuleEntity(new VQ::ModuleEntity(ServiceModule::RTTI_Type(), "second"));
        EXPECT_TRUE(m_trace.Saw("Adding module entity twice!"));
        EXPECT_TRUE(manager.GetModuleSystemComponents().empty());
        // Cleared only after the replacement, so that the check below sees nothing but what
        // DeactivateEntities itself would call.
        ComponentLog().clear();
        manager.DeactivateEntities();
        EXPECT_TRUE(ComponentLog().empty()) << "nothing of the deleted entity is deactivated again";

        // The next activation starts the module again, now on its new entity.
        manager.OnEntityActivated(VQ::EntityId(VQ::SystemEntityId));
        // Fetched from the record again, because the entity that the first activation built was
        // deleted by the replacement.
        const VQ::ModuleEntity* moduleEntity = results[0].GetValue()->GetModuleEntity();
        ASSERT_NE(moduleEntity, nullptr);
        EXPECT_EQ(moduleEntity->GetName(), "second");
        EXPECT_EQ(moduleEntity->GetState(), VQ::Entity::State::Active);
        EXPECT_EQ(manager.GetModuleSystemComponents().size(), 2u);
        manager.DeactivateEntities();
    }

    TEST_F(ModuleManagerTest, AModuleEntityGivenAgainToItsOwnRecordStaysAlive)
    {
        VQ::ModuleManager manager;
        const auto results = manager.LoadStaticModules(
            [](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new LonelyModule()); }, VQ::ModuleInitializationSteps::ModuleCreated);
        auto* own = new VQ::ModuleEntity(LonelyModule::RTTI_Type(), "own");
        manager.AddModuleEntity(own);
        // The old and the new entity are the same object here. It is still reported as added
        // twice, but deleting the old one would free the very entity being stored.
        manager.AddModuleEntity(own);
        EXPECT_TRUE(m_trace.Saw("Adding module entity twice!"));
        ASSERT_EQ(results[0].GetValue()->GetModuleEntity(), own);
        EXPECT_EQ(own->GetName(), "own") << "the record's entity was not deleted";
    }

    // The owner may go away on a module it visits (shutting down from inside a walk): the walk ends with the manager
    // and touches nothing of it afterwards; the modules go with it.
    TEST_F(ModuleManagerTest, AModuleWalkEndsWhenItsManagerIsDestroyedFromInside)
    {
        auto manager = std::make_unique<VQ::ModuleManager>();
        for (int i = 0; i < 3; ++i)
        {
            manager->LoadStaticModules(
                [](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new LonelyModule()); }, VQ::ModuleInitializationSteps::ModuleCreated);
        }
        int visits = 0;
        // A raw pointer, because manager.reset() in the callback empties the unique_ptr while the
        // call on the object is still running.
        VQ::ModuleManager* const walked = manager.get();
        walked->EnumerateModules(
            [&](const VQ::ModuleData&)
            {
                ++visits;
                manager.reset();
                // Asks for the walk to go on, so one visit out of three held modules can only come
                // from the manager's end. Neither the manager nor the module may be touched after
                // the reset above.
                return true;
            });
        EXPECT_EQ(visits, 1);
        EXPECT_EQ(manager, nullptr);
    }

    TEST_F(ModuleManagerTest, AModuleWalkMayLoadOrUnloadModules)
    {
        // The walk visits the modules held when it began that are still held when their turn comes.
        const auto loadLonely = [](VQ::ModuleManager& manager)
        {
            manager.LoadStaticModules(
                [](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new LonelyModule()); }, VQ::ModuleInitializationSteps::ModuleCreated);
        };
        const struct
        {
            const char* m_row;
            std::function<void(VQ::ModuleManager&)> m_inside;
            // Loading row: 3 modules at the start and 16 added on the first visit give 3 visits
            // and 3 + 16 = 19 held. Unloading row: the first visit empties the manager, so 1 visit
            // and 0 held.
            int m_visits;
            int m_heldAfter;
        } rows[] = {
            { "loading more modules",
                [&loadLonely](VQ::ModuleManager& manager)
                {
                    for (int i = 0; i < 16; ++i)
                    {
                        loadLonely(manager);
                    }
                },
                3, 19 },
            { "unloading every module", [](VQ::ModuleManager& manager) { manager.UnloadModules(); }, 1, 0 },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            VQ::ModuleManager manager;
            for (int i = 0; i < 3; ++i)
            {
                loadLonely(manager);
            }
            int visits = 0;
            manager.EnumerateModules(
                [&](const VQ::ModuleData& module)
                {
                    EXPECT_NE(module.GetModuleObject(), nullptr);
                    // Only the first visit acts. The module object is checked before that, since
                    // the action may destroy the module being visited.
                    if (visits++ == 0)
                    {
                        row.m_inside(manager);
                    }
                    return true;
                });
            EXPECT_EQ(visits, row.m_visits);
            int held = 0;
            manager.EnumerateModules([&held](const VQ::ModuleData&) { return ++held > 0; });
            EXPECT_EQ(held, row.m_heldAfter);
        }
    }
    //! The manager of the callback matrix over its static-module creation: the creation callback calls every
    //! subscriber, then hands over one module.
    struct CreatingManager
    {
        void Load()
        {
            m_manager.LoadStaticModules(
                [this](VQStd::vector<VQ::Module*>& modules)
                {
                    // A subscriber may destroy this whole object, manager included. After the call
                    // only the modules list is touched, no member, so the list has to outlive the
                    // manager.
                    m_callbacks.CallAll();
                    modules.push_back(new LonelyModule());
                },
                VQ::ModuleInitializationSteps::DescriptorsRegistered);
        }

        // Declared before the manager and so destroyed after it: the callbacks are still there
        // while the manager goes down.
        VqTest::FannedOutCallbacks m_callbacks;
        VQ::ModuleManager m_manager;
    };

    // What the creation callback of the static modules may do from inside: load static modules again, ask the
    // manager, unload every module or destroy the manager. The next load calls it once.
    TEST_F(ModuleManagerTest, WhatTheStaticModuleCreationDoesFromInsideLeavesTheManagerWorking)
    {
        VqTest::CallbackCalls<CreatingManager> calls;
        calls.make = [] { return std::make_unique<CreatingManager>(); };
        calls.subscribe = [](CreatingManager& creating, std::function<void()> callback)
        { return creating.m_callbacks.Subscribe(std::move(callback)); };
        calls.trigger = [](CreatingManager& creating) { creating.Load(); };
        calls.ask = [](CreatingManager& creating)
        {
            // Asked from inside the first load: what that load creates is held only once the creation is over.
            int held = 0;
            creating.m_manager.EnumerateModules([&held](const VQ::ModuleData&) { return ++held > 0; });
            EXPECT_EQ(held, 0);
        };
        calls.clear = [](CreatingManager& creating) { creating.m_manager.UnloadModules(); };
        VqTest::RunCallbackMatrix(calls);
    }

    // The owner may go away while the static modules are created (shutting down from inside their creation), or
    // the system entity may: the modules handed over go with the manager, nothing reaches the freed one, and the
    // system entity is looked for once the modules exist.
    TEST_F(ModuleManagerTest, WhatTheStaticModuleCreationDestroysIsNotUsedAfterwards)
    {
        // Declared first and so destroyed last, which keeps it in force for the whole life of the
        // managers and entities below.
        const VqTest::ScopedFreedMemoryPoison poison;
        ReflectionApplicationStub application;
        std::unique_ptr<VQ::Entity> systemEntity;
        application.m_findEntity = [&systemEntity](const VQ::EntityId& id)
        { return systemEntity && id == systemEntity->GetId() ? systemEntity.get() : nullptr; };
        const struct
        {
            const char* m_name;
            bool m_destroyTheManager;
            std::vector<std::string> m_log;
        } rows[] = {
            { "the manager", true, {} },
            { "the system entity", false, {} },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            ComponentLog().clear();
            systemEntity = std::make_unique<VQ::Entity>(VQ::EntityId(VQ::SystemEntityId), "SystemEntity");
            systemEntity->Init();
            // The entity is active before the manager exists, so the manager never hears of that
            // activation. Only the lookup during a load as far as ModuleEntityActive could start
            // the module.
            systemEntity->Activate();
            auto manager = std::make_unique<VQ::ModuleManager>();
            VQ::ModuleManager* const loading = manager.get();
            const auto results = loading->LoadStaticModules(
                [&](VQStd::vector<VQ::Module*>& modules)
                {
                    // Handed over before anything is destroyed, so in the first row a module is
                    // already in the list when its manager goes away.
                    modules.push_back(new LonelyModule());
                    if (row.m_destroyTheManager)
                    {
                        manager.reset();
                    }
                    else
                    {
                        systemEntity.reset();
                    }
                },
                VQ::ModuleInitializationSteps::ModuleEntityActive);
            // LonelyModule would log "init RequiresA" as soon as its entity was built, so an empty
            // log shows that the start was never attempted in either row.
            EXPECT_EQ(ComponentLog(), row.m_log) << "a module was started";
            if (row.m_destroyTheManager)
            {
                ASSERT_EQ(results.size(), 1u);
                EXPECT_FALSE(results[0].IsSuccess());
                EXPECT_EQ(results[0].GetError(), "The module manager was destroyed while its static modules were created.");
            }
            else
            {
                ASSERT_EQ(results.size(), 1u);
                // Without a system entity the start is left out rather than failed, so the load
                // succeeds although ModuleEntityActive was requested.
                EXPECT_TRUE(results[0].IsSuccess());
            }
            manager.reset();
            systemEntity.reset();
        }
    }

    //! What a component does to the manager as it starts (once).
    std::function<void()> s_onStart;

    class StoppingOnStartComponent : public RecordingComponent
    {
    public:
        VQ_COMPONENT(StoppingOnStartComponent, "{70000000-0000-4000-8000-000000000003}", RecordingComponent)
        void Activate() override
        {
            RecordingComponent::Activate();
            // The hook is moved out and emptied before it runs, so it fires once even if the
            // component is activated again, and the local copy stays valid during the call.
            if (const std::function<void()> onStart = std::exchange(s_onStart, nullptr))
            {
                onStart();
            }
        }
    };

    class StoppingOnStartModule : public VQ::Module
    {
    public:
        VQ_RTTI(StoppingOnStartModule, "{7A000000-0000-4000-8000-000000000008}", VQ::Module)
        StoppingOnStartModule() { m_descriptors = { StoppingOnStartComponent::CreateDescriptor(), PlainFirst::CreateDescriptor() }; }
        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override
        {
            return { StoppingOnStartComponent::RTTI_Type(), PlainFirst::RTTI_Type() };
        }
    };

    // A system component that stops or unloads the modules while they start: the stop finds nothing of this start
    // running yet, so the start takes back what it started, and nothing is left running or listed as running.
    TEST_F(ModuleManagerTest, AModuleStopFromInsideAStartingComponentLeavesNothingRunning)
    {
        struct Case
        {
            const char* m_name;
            void (VQ::ModuleManager::*m_stop)();
            // Unloading leaves no record and stopping keeps one. The number also sizes the
            // expected list of states, which is empty in the first case and a single Init in the
            // second.
            int m_heldAfter;
        };
        for (const Case& c : { Case{ "unloading the modules", &VQ::ModuleManager::UnloadModules, 0 },
                 Case{ "stopping the module entities", &VQ::ModuleManager::DeactivateEntities, 1 } })
        {
            SCOPED_TRACE(c.m_name);
            ComponentLog().clear();
            VQ::ModuleManager manager;
            manager.LoadStaticModules(
                [](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new StoppingOnStartModule()); },
                VQ::ModuleInitializationSteps::DescriptorsRegistered);
            // Captures the manager and the case by reference. That holds because the hook is used
            // up by the activation below, within the same pass.
            s_onStart = [&manager, &c] { (manager.*c.m_stop)(); };
            {
                VQ::Entity systemEntity(VQ::EntityId(VQ::SystemEntityId), "SystemEntity");
                systemEntity.Init();
                systemEntity.Activate();
                std::vector<VQ::Entity::State> held;
                manager.EnumerateModules(
                    [&held](const VQ::ModuleData& module)
                    {
                        held.push_back(module.GetModuleEntity()->GetState());
                        return true;
                    });
                EXPECT_EQ(held, std::vector<VQ::Entity::State>(c.m_heldAfter, VQ::Entity::State::Init));
                EXPECT_TRUE(manager.GetModuleSystemComponents().empty());
            }
            manager.UnloadModules();
            // PlainFirst is activated first, although the module names it second, so it is already
            // running when the stop arrives. Both cases give the same log even after the extra
            // UnloadModules above, so each component is stopped exactly once.
            EXPECT_EQ(ComponentLog(), (std::vector<std::string>{ "init StoppingOnStartComponent", "init PlainFirst", "activate PlainFirst",
                                          "activate StoppingOnStartComponent", "deactivate StoppingOnStartComponent", "deactivate PlainFirst" }));
        }
    }
} // namespace
