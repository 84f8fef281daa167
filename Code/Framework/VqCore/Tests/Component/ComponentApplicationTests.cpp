/*
 * Takes applications through construction, Create, ticks and Destroy, and checks what can be seen
 * from outside: results, registered interfaces, the entity registry, metrics files and the reports
 * kept by a RecordingTrace. Many tests start through WithoutSettingsFiles and then initialise and
 * activate the system entity themselves if they need its components running. The tick buses,
 * interfaces and component descriptors belong to the process, so what one test leaves there can
 * reach the next; Destroy closes function queueing on the buses, and several tests open it again.
 * The descriptor tests use serialize contexts of their own to check that the descriptor's factory,
 * which hands out a living application's record, serves only as the root of a load.
 */
#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Component/ComponentApplicationLifecycle.h>
#include <VqCore/Component/EntityBus.h>
#include <VqCore/Component/ReflectionEnvironment.h>
#include <VqCore/RTTI/ReflectionManager.h>
#include <VqCore/Console/Console.h>
#include <VqCore/IO/Path/PathReflect.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Metrics/IEventLoggerFactory.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqCore/Settings/SettingsRegistryOriginTracker.h>

#include "Common/PoisonFreedMemory.h"
#include "Common/RecordingTrace.h"
#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>
#include "Component/ComponentTestTypes.h"
#include "Common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <unistd.h>
#include <utility>
#include <thread>
#include <atomic>
#include <fstream>
#include <filesystem>
#include <functional>
#include <VqCore/Metrics/EventLoggerScript.h>

namespace
{
    using namespace VqTest;

    //! Brings the descriptors of the application's system components.
    class TestModule : public VQ::Module
    {
    public:
        VQ_RTTI(TestModule, "{7B000000-0000-4000-8000-000000000001}", VQ::Module)
        TestModule()
        {
            // RequiresA is listed before ProvidesA, which it needs, so the activation order the
            // tests expect can't come from keeping this order.
            m_descriptors = { RequiresA::CreateDescriptor(), PlainFirst::CreateDescriptor(), ProvidesA::CreateDescriptor() };
        }
    };

    class TestApplication : public VQ::ComponentApplication
    {
    public:
        using VQ::ComponentApplication::ComponentApplication;

        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override
        {
            // TestModule brings no descriptor for Undescribed. Create reports that as an error and
            // builds the system entity from the other three.
            return { RequiresA::RTTI_Type(), PlainFirst::RTTI_Type(), ProvidesA::RTTI_Type(), Undescribed::RTTI_Type() };
        }
    };

    // Parameters for a start that reads no settings files, loads no dynamic libraries and adds one
    // TestModule. The callback makes a new module at each call, so the same parameters can serve
    // several starts; the raw pointer is handed over with the vector and not deleted by the tests.
    VQ::ComponentApplication::StartupParameters WithoutSettingsFiles()
    {
        VQ::ComponentApplication::StartupParameters parameters;
        parameters.m_withSettingsRegistry = false;
        parameters.m_withDynamicModules = false;
        parameters.m_onCreateStaticModules = [](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new TestModule()); };
        return parameters;
    }

    //! Starts an application on the registry text without modules, names the build target when one is given, points
    //! the user folder (where the core metrics go) at the path, ticks it and ends it.
    void TickMetricsApplication(const std::string& registryText, const std::string& userPath, int ticks, const char* buildTarget = nullptr)
    {
        VQ::ComponentApplicationSettings settings;
        settings.m_registryText = registryText;
        VQ::ComponentApplication application(settings);
        VQ::ComponentApplication::StartupParameters parameters;
        parameters.m_withSettingsRegistry = false;
        parameters.m_withDynamicModules = false;
        // A failed ASSERT leaves only this helper, so the calling test goes on to its own checks
        // of the files.
        ASSERT_NE(application.Create(VQ::ComponentApplication::Descriptor(), parameters), nullptr);
        // With null the name is left to the registry text, which may have none.
        if (buildTarget)
        {
            application.GetSettingsRegistry()->Set("/ZENO/Settings/BuildTargetName", buildTarget);
        }
        // The start fills in the runtime folders; the logger reads the user folder at the first tick.
        application.GetSettingsRegistry()->Set("/ZENO/Runtime/FilePaths/SourceProjectUserPath", userPath);
        for (int tick = 0; tick < ticks; ++tick)
        {
            application.Tick();
        }
        // The callers read the metrics files after this helper returns, when the application that
        // wrote them has been destroyed.
        application.Destroy();
    }

    class ComponentApplicationTest : public ::testing::Test
    {
    protected:
        // The component log is shared by the tests of the process, so each one starts with it
        // empty.
        void SetUp() override { ComponentLog().clear(); }
        // Lives in the fixture and so outlasts the applications made in a test's body; reports
        // from their destructors are recorded too.
        RecordingTrace m_trace;
    };

    // Create is never called here: construction alone registers the application as an interface,
    // parses the command line and declares the lifecycle events.
    TEST_F(ComponentApplicationTest, ParsesTheCommandLineAndSubstitutesAMissingOne)
    {
        // Writable arrays, because argv holds char pointers and a string literal doesn't convert
        // to one.
        char program[] = "tool", input[] = "scene.xml", output[] = "out", flag[] = "--verbose";
        char* argv[] = { program, input, output, flag };
        {
            VQ::ComponentApplication application(4, argv);
            EXPECT_EQ(VQ::Interface<VQ::ComponentApplicationRequests>::Get(), &application);
            EXPECT_TRUE(application.GetCommandLine().HasSwitch("verbose"));
            // Of the four arguments, the program's name and the switch are not counted, which
            // leaves scene.xml at index 0 and out at index 1.
            ASSERT_EQ(application.GetCommandLine().GetNumMiscValues(), 2u);
            EXPECT_EQ(application.GetCommandLine().GetMiscValue(0), "scene.xml");
            EXPECT_EQ(application.GetCommandLine().GetMiscValue(1), "out");
            EXPECT_TRUE(VQ::ComponentApplicationLifecycle::ValidateEvent(*application.GetSettingsRegistry(), "GemsLoaded"));
        }
        EXPECT_EQ(VQ::Interface<VQ::ComponentApplicationRequests>::Get(), nullptr);

        VQ::ComponentApplication bare;
        // With no arguments given, the application supplies an argv of one entry, so code that
        // reads entry 0 still finds text there.
        EXPECT_EQ(*bare.GetArgC(), 1);
        EXPECT_STREQ((*bare.GetArgV())[0], "no_argv_supplied");
    }

    // The second application lives entirely within the first one's lifetime. It finds the
    // interfaces taken and keeps its own registry and console to itself; when it ends it must not
    // unregister what it never registered, so the same three checks are made during its life and
    // after it.
    TEST_F(ComponentApplicationTest, ASecondApplicationStaysPrivateAndLeavesTheFirstsServicesAlone)
    {
        VQ::ComponentApplication first;
        {
            VQ::ComponentApplication second;
            EXPECT_EQ(VQ::Interface<VQ::ComponentApplicationRequests>::Get(), &first);
            EXPECT_EQ(VQ::Interface<VQ::SettingsRegistryInterface>::Get(), first.GetSettingsRegistry());
            EXPECT_EQ(VQ::Interface<VQ::IConsole>::Get(), first.GetConsole());
        }
        EXPECT_EQ(VQ::Interface<VQ::ComponentApplicationRequests>::Get(), &first);
        EXPECT_EQ(VQ::Interface<VQ::SettingsRegistryInterface>::Get(), first.GetSettingsRegistry());
        EXPECT_EQ(VQ::Interface<VQ::IConsole>::Get(), first.GetConsole());
        // The name dictionary has to outlast the second application too, since the first one is
        // still alive.
        EXPECT_TRUE(VQ::NameDictionary::IsReady());
        EXPECT_TRUE(VQ::ComponentApplicationLifecycle::SignalEvent(*first.GetSettingsRegistry(), "GemsLoaded", "{}"));
    }

    TEST_F(ComponentApplicationTest, NamesOutliveTheFirstApplicationWhileASecondLives)
    {
        // Held by a pointer so that it can end before the second one; as plain locals the two
        // would go in the opposite order.
        auto first = std::make_unique<VQ::ComponentApplication>();
        VQ::ComponentApplication second;
        const VQ::Name kept("shoulder_pitch");
        first.reset();
        EXPECT_EQ(kept.GetStringView(), "shoulder_pitch");
        // Making the name anew shows that the dictionary still takes lookups by text, which
        // reading the kept name alone would not show.
        const VQ::Name again("shoulder_pitch");
        EXPECT_EQ(again, kept);
        EXPECT_EQ(VQ::Name(kept.GetHash()).GetStringView(), "shoulder_pitch") << "a name is still found by its hash";
    }

    TEST_F(ComponentApplicationTest, OffersTheMetricsLoggerFactoryWhileItLives)
    {
        using VQ::Metrics::IEventLoggerFactory;
        // A factory left over from elsewhere would make the checks below say nothing about this
        // application, so the test ends here if there is one.
        ASSERT_EQ(VQ::Interface<IEventLoggerFactory>::Get(), nullptr);
        {
            VQ::ComponentApplication first;
            IEventLoggerFactory* factory = VQ::Interface<IEventLoggerFactory>::Get();
            ASSERT_NE(factory, nullptr);
            {
                VQ::ComponentApplication second;
                // The second application leaves the registered factory as it is, and its end below
                // must not remove it either.
                EXPECT_EQ(VQ::Interface<IEventLoggerFactory>::Get(), factory);
            }
            EXPECT_EQ(VQ::Interface<IEventLoggerFactory>::Get(), factory);
        }
        EXPECT_EQ(VQ::Interface<IEventLoggerFactory>::Get(), nullptr);
    }

    // The tracker is reached through its interface and must belong to the application's own
    // registry. The commands are then looked up by name, and one is run to see that it changes
    // that same registry.
    TEST_F(ComponentApplicationTest, TracksWhereSettingsCameFromAndOffersTheRegistryCommands)
    {
        {
            VQ::ComponentApplication application;
            VQ::SettingsRegistryOriginTracker* tracker = VQ::Interface<VQ::SettingsRegistryOriginTracker>::Get();
            ASSERT_NE(tracker, nullptr);
            EXPECT_EQ(&tracker->GetSettingsRegistry(), application.GetSettingsRegistry());
            ASSERT_TRUE(application.GetSettingsRegistry()->Set("/Robot/Joints", VQ::s64(3)));
            // Receives the last recorded origin; only whether one was found is checked, not which
            // path it is.
            VQ::IO::Path origin;
            EXPECT_TRUE(tracker->FindLastOrigin(origin, "/Robot/Joints")) << "a change made after start-up is recorded";

            VQ::IConsole* console = application.GetConsole();
            ASSERT_NE(console, nullptr);
            for (const char* command : { "sr_regset", "sr_regremove", "sr_regdump", "sr_regdumpall", "sr_regset_file", "sr_dump_origin" })
            {
                EXPECT_TRUE(console->HasCommand(command)) << command;
            }
            // The text after the command is a key and a value, and the value arm arrives in the
            // registry as a string.
            EXPECT_TRUE(console->PerformCommand("sr_regset /Robot/Name arm").IsSuccess());
            VQStd::string name;
            EXPECT_TRUE(application.GetSettingsRegistry()->Get(name, "/Robot/Name"));
            EXPECT_EQ(name, "arm");
        }
        EXPECT_EQ(VQ::Interface<VQ::SettingsRegistryOriginTracker>::Get(), nullptr);
    }

    TEST_F(ComponentApplicationTest, ReflectsThePathTypes)
    {
        VQ::ComponentApplication application;
        ASSERT_NE(application.Create(VQ::ComponentApplication::Descriptor(), WithoutSettingsFiles()), nullptr);
        ASSERT_NE(application.GetSerializeContext(), nullptr);
        // Looked up between Create and Destroy, because the application has a serialize context
        // only while it is started.
        EXPECT_NE(application.GetSerializeContext()->FindClassData(VQ::VqTypeInfo<VQ::IO::Path>::Uuid()), nullptr);
        EXPECT_NE(application.GetSerializeContext()->FindClassData(VQ::VqTypeInfo<VQ::IO::FixedMaxPath>::Uuid()), nullptr);
        application.Destroy();
    }

    // Hands the start, failing start, stop and state of an application to the shared matrix as
    // callables, so that the same application can be taken through different orders of calls and
    // its state compared as text.
    TEST_F(ComponentApplicationTest, CreateAndDestroyInEveryOrderLeaveOneStartedApplicationOrNone)
    {
        VqTest::LifecycleCalls<VQ::ComponentApplication> calls;
        calls.make = [] { return std::make_unique<VQ::ComponentApplication>(); };
        calls.start = [](VQ::ComponentApplication& application)
        { return application.Create(VQ::ComponentApplication::Descriptor(), WithoutSettingsFiles()) != nullptr; };
        calls.failingStart = [](VQ::ComponentApplication& application)
        {
            // With default parameters Create needs an engine root, so taking the key away makes it
            // return null. The key is set again afterwards, so the failed start doesn't leave the
            // application without one.
            application.GetSettingsRegistry()->Remove("/ZENO/Runtime/FilePaths/EngineRootFolder");
            const bool started = application.Create(VQ::ComponentApplication::Descriptor()) != nullptr;
            application.GetSettingsRegistry()->Set("/ZENO/Runtime/FilePaths/EngineRootFolder", "/");
            return started;
        };
        calls.stop = [](VQ::ComponentApplication& application) { application.Destroy(); };
        // Puts what can be observed into one line of text. An application that hasn't been started
        // reads "not started, system entity none, 0 system components, 0 entities".
        calls.state = [](VQ::ComponentApplication& application)
        {
            const VQ::Entity* system = application.GetSystemEntity();
            int entities = 0;
            application.EnumerateEntities([&entities](VQ::Entity*) { ++entities; });
            return std::string(application.IsStarted() ? "started" : "not started") + ", system entity " +
                (system ? std::to_string(static_cast<int>(system->GetState())) : std::string("none")) + ", " +
                std::to_string(system ? system->GetComponents().size() : 0) + " system components, " + std::to_string(entities) + " entities";
        };
        VqTest::RunLifecycleMatrix(calls);
    }

    // Without an engine root Create must return null, leave the application unstarted and report a
    // single error, whose beginning is compared.
    TEST_F(ComponentApplicationTest, CreateWithoutAnEngineRootStartsNothing)
    {
        VQ::ComponentApplication application;
        application.GetSettingsRegistry()->Remove("/ZENO/Runtime/FilePaths/EngineRootFolder");
        EXPECT_EQ(application.Create(VQ::ComponentApplication::Descriptor()), nullptr);
        EXPECT_FALSE(application.IsStarted());
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_EQ(m_trace.Errors()[0].rfind("ComponentApplication: MORVA Fatal Error: Unable to determine a valid path to the engine.", 0), 0u);
    }

    // Follows one application from Create to Destroy and checks three records at the end: the
    // order in which components were initialised, activated and deactivated, the lifecycle events
    // heard, and what is gone after Destroy.
    TEST_F(ComponentApplicationTest, StartsSystemComponentsInDependencyOrderAndStopsThemInReverse)
    {
        std::vector<std::string> lifecycle;
        {
            TestApplication application;
            // Declared after the application, so both handlers are destroyed while the registry
            // they are connected to still exists. The vector they write to lies outside this scope
            // and outlives both.
            VQ::SettingsRegistryInterface::NotifyEventHandler gemsLoaded, activated;
            // No declaration is asked for here, since the constructor has already declared the
            // application's events.
            ASSERT_TRUE(VQ::ComponentApplicationLifecycle::RegisterHandler(*application.GetSettingsRegistry(), gemsLoaded,
                [&lifecycle](const auto&) { lifecycle.push_back("GemsLoaded"); }, "GemsLoaded"));
            ASSERT_TRUE(VQ::ComponentApplicationLifecycle::RegisterHandler(*application.GetSettingsRegistry(), activated,
                [&lifecycle](const auto&) { lifecycle.push_back("SystemComponentsActivated"); }, "SystemComponentsActivated"));

            VQ::Entity* systemEntity = application.Create(VQ::ComponentApplication::Descriptor(), WithoutSettingsFiles());
            ASSERT_NE(systemEntity, nullptr);
            EXPECT_TRUE(application.IsStarted());
            EXPECT_EQ(static_cast<VQ::u64>(systemEntity->GetId()), VQ::SystemEntityId);
            EXPECT_EQ(systemEntity->GetName(), "SystemEntity");
            ASSERT_NE(application.GetSerializeContext(), nullptr);
            const VQ::Serialize::ClassData* descriptorClass =
                application.GetSerializeContext()->FindClassData(VQ::ComponentApplication::Descriptor::TYPEINFO_Uuid());
            ASSERT_NE(descriptorClass, nullptr);
            EXPECT_EQ(descriptorClass->m_version, 2u);
            // The factory returns the address of the application's own descriptor and makes no new
            // object, so loading a descriptor fills the living application's settings. The
            // descriptor tests further down turn on this.
            EXPECT_EQ(descriptorClass->m_factory->Create("loaded"), &application.GetDescriptor()) << "loads into the application's own";
            EXPECT_NE(application.GetSerializeContext()->FindClassData(VQ::Entity::RTTI_Type()), nullptr);
            // Every module finds the application's contexts through the environment by name.
            ASSERT_NE(VQ::ReflectionEnvironment::GetReflectionManager(), nullptr);
            EXPECT_EQ(VQ::ReflectionEnvironment::GetReflectionManager()->GetReflectContext<VQ::SerializeContext>(),
                application.GetSerializeContext());
            EXPECT_EQ(systemEntity->GetComponents().size(), 3u);
            // The braces and first digits of the type id are enough to tell that it is Undescribed
            // which was left out.
            EXPECT_NE(m_trace.Errors().back().find("No component descriptor found for: {60000000"), std::string::npos);

            // Create hands back the system entity without its components running; Init and
            // Activate are left to the caller.
            systemEntity->Init();
            systemEntity->Activate();
            EXPECT_EQ(application.FindEntity(VQ::EntityId(VQ::SystemEntityId)), systemEntity);
            EXPECT_EQ(systemEntity->GetState(), VQ::Entity::State::Active);

            CycleX::CreateDescriptor(); // no module owns it: Destroy releases it
            CycleY::CreateDescriptor();
            application.Destroy();
            EXPECT_EQ(VQ::FindComponentDescriptor(CycleX::RTTI_Type()), nullptr);
            EXPECT_EQ(VQ::FindComponentDescriptor(CycleY::RTTI_Type()), nullptr);
            EXPECT_FALSE(application.IsStarted());
            EXPECT_EQ(application.GetSystemEntity(), nullptr);
            // After Destroy the contexts, the system entity and the descriptors are all looked up
            // again and must be gone, while the application object itself is still alive.
            EXPECT_EQ(application.GetSerializeContext(), nullptr);
            EXPECT_EQ(VQ::ReflectionEnvironment::GetReflectionManager(), nullptr);
            EXPECT_EQ(VQ::FindComponentDescriptor(ProvidesA::RTTI_Type()), nullptr) << "descriptors are released";
        }
        // Init follows the order of the component list and activation follows the dependencies:
        // ProvidesA has to be active before RequiresA. Deactivation is the exact reverse of
        // activation, so RequiresA is never left running without what it needs.
        EXPECT_EQ(ComponentLog(), (std::vector<std::string>{ "init RequiresA", "init PlainFirst", "init ProvidesA", "activate ProvidesA",
                                      "activate PlainFirst", "activate RequiresA", "deactivate RequiresA", "deactivate PlainFirst",
                                      "deactivate ProvidesA" }));
        // Compared whole over the entire run, Destroy included, so a second signal of either event
        // would show as an extra entry.
        EXPECT_EQ(lifecycle, (std::vector<std::string>{ "GemsLoaded", "SystemComponentsActivated" }));
    }
} // namespace

namespace
{
    // Takes one application object through three rounds of Create and Destroy. A module system
    // component left over from one round, or not made again in the next, changes the list compared
    // in each round.
    TEST_F(ComponentApplicationTest, ACreateAfterDestroyStartsTheModulesSystemComponentsAgain)
    {
        TestApplication application;
        for (int round = 0; round < 3; ++round)
        {
            ComponentLog().clear();
            VQ::Entity* systemEntity = application.Create(VQ::ComponentApplication::Descriptor(), WithoutSettingsFiles());
            ASSERT_NE(systemEntity, nullptr) << round;
            systemEntity->Init();
            systemEntity->Activate();
            std::vector<std::string> started;
            for (const VQ::Component* component : application.GetModuleManager()->GetModuleSystemComponents())
            {
                started.push_back(component->RTTI_GetTypeName());
            }
            // Sorted, so the comparison doesn't depend on the order in which the module manager
            // lists its components.
            std::sort(started.begin(), started.end());
            EXPECT_EQ(started, (std::vector<std::string>{ "EventSchedulerSystemComponent", "LoggerSystemComponent", "VQ::TaskGraphSystemComponent" }))
                << "the core module's system components, in round " << round;
            application.Destroy();
            EXPECT_TRUE(application.GetModuleManager()->GetModuleSystemComponents().empty()) << round;
        }
    }

    // Starts an application, activates it and calls Create again with the same parameters. The
    // second call must change nothing: it loads no module, touches no component and makes no other
    // system entity.
    TEST_F(ComponentApplicationTest, ASecondCreateOfAStartedApplicationIsRefusedAndKeepsItsActiveSystemEntity)
    {
        TestApplication application;
        int moduleCallbacks = 0;
        VQ::ComponentApplication::StartupParameters parameters = WithoutSettingsFiles();
        // Replaces the callback from WithoutSettingsFiles with one that counts its calls; loading
        // the modules again would bring the count to 2.
        parameters.m_onCreateStaticModules = [&moduleCallbacks](VQStd::vector<VQ::Module*>& modules)
        {
            ++moduleCallbacks;
            modules.push_back(new TestModule());
        };
        VQ::Entity* systemEntity = application.Create(VQ::ComponentApplication::Descriptor(), parameters);
        ASSERT_NE(systemEntity, nullptr);
        systemEntity->Init();
        systemEntity->Activate();
        // Emptied after activation, so any later entry means that a running component was touched.
        ComponentLog().clear();

        // The refused call returns the running system entity and not null, so a caller that tests
        // only for null goes on as usual; the assert is what tells the two cases apart.
        EXPECT_EQ(application.Create(VQ::ComponentApplication::Descriptor(), parameters), systemEntity);
        EXPECT_TRUE(m_trace.HasAssert("Component application already started!"));
        EXPECT_EQ(moduleCallbacks, 1) << "the modules were loaded a second time";
        EXPECT_EQ(application.GetSystemEntity(), systemEntity);
        EXPECT_EQ(application.FindEntity(VQ::EntityId(VQ::SystemEntityId)), systemEntity);
        EXPECT_TRUE(ComponentLog().empty()) << "the running system components were touched";
        application.Destroy();
        EXPECT_FALSE(application.IsStarted());
    }

    // The application keeps its own pointer to the system entity and frees it in Destroy. A
    // deletion by id is therefore answered with false and leaves the entity registered and active;
    // carrying it out would leave that pointer dangling.
    TEST_F(ComponentApplicationTest, TheSystemEntityIsNotDeletedOnRequestBecauseTheApplicationOwnsIt)
    {
        TestApplication application;
        VQ::Entity* systemEntity = application.Create(VQ::ComponentApplication::Descriptor(), WithoutSettingsFiles());
        ASSERT_NE(systemEntity, nullptr);
        systemEntity->Init();
        systemEntity->Activate();
        EXPECT_FALSE(application.DeleteEntity(VQ::EntityId(VQ::SystemEntityId)));
        EXPECT_EQ(application.FindEntity(VQ::EntityId(VQ::SystemEntityId)), systemEntity);
        EXPECT_EQ(systemEntity->GetState(), VQ::Entity::State::Active);
        application.Destroy(); // deactivates and destroys it, once
        EXPECT_EQ(application.GetSystemEntity(), nullptr);
    }

    // An application torn down without Destroy deletes its entities as Destroy would: their listeners must hear of
    // every deactivation either way, also when a listener deletes another entity while the teardown runs.
    TEST_F(ComponentApplicationTest, ATeardownWithoutDestroyTellsEntityListenersWhatDestroyTells)
    {
        // Runs one application to its end and returns the sorted names of the entities whose
        // deactivation was heard. The first flag puts an explicit Destroy before the destructor;
        // the second lets the listener delete one plain entity while the other goes.
        const auto deactivationsHeard = [](bool explicitDestroy, bool listenerDeletesTheOther)
        {
            std::vector<std::string> heard;
            auto application = std::make_unique<VQ::ComponentApplication>();
            VQ::Entity* systemEntity = application->Create(VQ::ComponentApplication::Descriptor(), WithoutSettingsFiles());
            EXPECT_NE(systemEntity, nullptr);
            // ASSERT macros return nothing and so can't be used in a lambda that returns a vector;
            // the null case is left by hand after the EXPECT has noted it.
            if (systemEntity == nullptr)
            {
                return heard;
            }
            systemEntity->Init();
            systemEntity->Activate();
            VQ::EntityId ids[2];
            const char* names[2] = { "base", "arm" };
            for (int i = 0; i < 2; ++i)
            {
                // Never deleted here: Init registers the entity with the application, whose
                // teardown frees it.
                auto* entity = new VQ::Entity(names[i]);
                entity->Init();
                entity->Activate();
                ids[i] = entity->GetId();
            }
            // Held apart from the owner, which lets go of the application before its destructor runs.
            VQ::ComponentApplication* requests = application.get();
            VQ::EntityDeactivatedEvent::Handler onDeactivated(
                [&](VQ::Entity* entity)
                {
                    heard.emplace_back(entity->GetName());
                    // Only base and arm delete each other, so the system entity's own deactivation
                    // sets off nothing. If base goes first, arm is deleted inside this call and
                    // must still be heard, once, although the teardown had yet to reach it.
                    if (listenerDeletesTheOther && (entity->GetId() == ids[0] || entity->GetId() == ids[1]))
                    {
                        requests->DeleteEntity(entity->GetId() == ids[0] ? ids[1] : ids[0]);
                    }
                });
            application->RegisterEntityDeactivatedEventHandler(onDeactivated);
            if (explicitDestroy)
            {
                application->Destroy();
            }
            // The destructor runs in both cases. After an explicit Destroy it must announce
            // nothing more, or a name would stand in the list twice.
            application.reset();
            // Sorted because the two ways of ending are compared for what they announce and not
            // for its order.
            std::sort(heard.begin(), heard.end());
            return heard;
        };
        for (const bool listenerDeletesTheOther : { false, true })
        {
            SCOPED_TRACE(listenerDeletesTheOther ? "a listener deletes the other entity" : "the listener only counts");
            const std::vector<std::string> afterDestroy = deactivationsHeard(true, listenerDeletesTheOther);
            // The expected list is checked on the explicit Destroy first, so the comparison after
            // it can't succeed merely because both lists are empty.
            EXPECT_EQ(afterDestroy, (std::vector<std::string>{ "SystemEntity", "arm", "base" }));
            EXPECT_EQ(deactivationsHeard(false, listenerDeletesTheOther), afterDestroy);
        }
    }

    // Edit data is taken only on request, so the usual parameters are extended by that one flag.
    // The test then wants edit data on the entity's class, a behavior context with the
    // configuration class, and no assert but the one about the time interface.
    TEST_F(ComponentApplicationTest, AnEditContextTakesTheEditDataOfTheCoreTypes)
    {
        VQ::ComponentApplication application;
        VQ::ComponentApplication::StartupParameters parameters = WithoutSettingsFiles();
        parameters.m_withEditContext = true;
        ASSERT_NE(application.Create(VQ::ComponentApplication::Descriptor(), parameters), nullptr);
        const VQ::Serialize::ClassData* entityClass = application.GetSerializeContext()->FindClassData(VQ::Entity::RTTI_Type());
        ASSERT_NE(entityClass, nullptr);
        ASSERT_NE(entityClass->m_editData, nullptr);
        ASSERT_NE(application.GetBehaviorContext(), nullptr);
        EXPECT_NE(application.GetBehaviorContext()->FindClassByReflectedName("ComponentConfig"), nullptr) << "scripts can make configurations";
        // The second of the application's two time systems is refused as the time interface, with its assertion.
        std::vector<std::string> asserts = m_trace.Asserts();
        // The known assert is taken out by its beginning, so any other one stays in the list and
        // fails the comparison.
        std::erase_if(asserts, [](const std::string& text) { return text.rfind("Interface 'ITime' already registered!", 0) == 0; });
        EXPECT_EQ(asserts, std::vector<std::string>{});
        application.Destroy();
    }

    // Compares one log of what ran during a tick and a system tick, then checks that Destroy sends
    // a last system tick and closes the queue to later functions.
    TEST_F(ComponentApplicationTest, TicksRunQueuedFunctionsThenTheHandlers)
    {
        // Listens on both buses and writes to one log, which makes the order across them visible.
        // A delta time below zero is logged as "negative" and so breaks the comparison.
        struct Ticker : VQ::TickBus::Handler, VQ::SystemTickBus::Handler
        {
            void OnTick(float deltaTime, VQ::ScriptTimePoint) override { m_log.push_back(deltaTime >= 0.0f ? "tick" : "negative"); }
            void OnSystemTick() override { m_log.push_back("system"); }
            void OnSystemTickDelta(float) override { m_log.push_back("system delta"); }
            std::vector<std::string> m_log;
        } ticker;
        VQ::ComponentApplication application;
        ASSERT_NE(application.Create(VQ::ComponentApplication::Descriptor(), WithoutSettingsFiles()), nullptr);
        // Both bases have a BusConnect, so each call has to name the bus it means.
        ticker.VQ::TickBus::Handler::BusConnect();
        ticker.VQ::SystemTickBus::Handler::BusConnect();
        VQ::TickBus::QueueFunction([&ticker] { ticker.m_log.push_back("queued"); });
        application.Tick();
        application.TickSystem();
        // Minus one is no possible elapsed time, so the comparison holds only if the request wrote
        // the application's value.
        float reported = -1.0f;
        VQ::TickRequestBus::BroadcastResult(reported, &VQ::TickRequests::GetTickDeltaTime);
        EXPECT_EQ(reported, application.GetTickDeltaTime());
        EXPECT_EQ(ticker.m_log, (std::vector<std::string>{ "queued", "tick", "system delta", "system" }));

        // Only the tick handler leaves; the one for system ticks stays connected to hear the last
        // tick that Destroy sends.
        ticker.VQ::TickBus::Handler::BusDisconnect();
        application.Destroy(); // one last system tick
        EXPECT_EQ(ticker.m_log.back(), "system");
        VQ::TickBus::QueueFunction([&ticker] { ticker.m_log.push_back("too late"); });
        // The queue is run by hand because no application ticks any more: had the function been
        // accepted, it would log its line now.
        VQ::TickBus::ExecuteQueuedEvents();
        ticker.VQ::SystemTickBus::Handler::BusDisconnect();
        EXPECT_EQ(std::count(ticker.m_log.begin(), ticker.m_log.end(), "too late"), 0) << "queueing is closed by Destroy";
        VQ::TickBus::AllowFunctionQueuing(true); // the process's buses outlive this test
        VQ::SystemTickBus::AllowFunctionQueuing(true);
    }

    // A function queued on either tick bus runs inside the tick and may stop the application: the tick then ends
    // without a handler of the stopped application, further ticks do nothing harmful, and a new start ticks again.
    TEST_F(ComponentApplicationTest, AQueuedFunctionThatStopsTheApplicationEndsItsTickAndAStartTicksAgain)
    {
        for (const bool system : { false, true })
        {
            SCOPED_TRACE(system ? "system tick" : "tick");
            // Counts the calls on each bus. It is connected only after the second start, so
            // nothing from the stopped application is in the counts.
            struct Ticker : VQ::TickBus::Handler, VQ::SystemTickBus::Handler
            {
                void OnTick(float, VQ::ScriptTimePoint) override { ++m_ticks; }
                void OnSystemTick() override { ++m_systemTicks; }
                int m_ticks = 0;
                int m_systemTicks = 0;
            } ticker;
            VQ::ComponentApplication application;
            ASSERT_NE(application.Create(VQ::ComponentApplication::Descriptor(), WithoutSettingsFiles()), nullptr);
            const auto stop = [&application] { application.Destroy(); };
            // The function is queued on the very bus that is ticked next, so Destroy runs from
            // inside the application's own Tick or TickSystem, which then has to return without
            // using what was torn down.
            system ? VQ::SystemTickBus::QueueFunction(stop) : VQ::TickBus::QueueFunction(stop);
            system ? application.TickSystem() : application.Tick();
            EXPECT_EQ(application.FindEntity(VQ::EntityId(VQ::SystemEntityId)), nullptr) << "stopped: no system entity";
            application.Tick();
            application.TickSystem();
            // Destroy has closed queueing on both buses. It is opened again before the next start,
            // because the buses belong to the process and not to the application.
            VQ::TickBus::AllowFunctionQueuing(true);
            VQ::SystemTickBus::AllowFunctionQueuing(true);

            ASSERT_NE(application.Create(VQ::ComponentApplication::Descriptor(), WithoutSettingsFiles()), nullptr);
            ticker.VQ::TickBus::Handler::BusConnect();
            ticker.VQ::SystemTickBus::Handler::BusConnect();
            application.Tick();
            application.TickSystem();
            EXPECT_EQ(ticker.m_ticks, 1);
            // Only a lower bound, as this test doesn't settle how many system ticks a start and
            // its ticks bring.
            EXPECT_GE(ticker.m_systemTicks, 1);
            ticker.VQ::TickBus::Handler::BusDisconnect();
            ticker.VQ::SystemTickBus::Handler::BusDisconnect();
            application.Destroy();
            VQ::TickBus::AllowFunctionQueuing(true);
            VQ::SystemTickBus::AllowFunctionQueuing(true);
        }
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // The application is only constructed here, not started: the registry, its announcements and
    // the console command work without Create.
    TEST_F(ComponentApplicationTest, KeepsTheEntityRegistryAndAnswersRequests)
    {
        VQ::ComponentApplication application;
        int added = 0, removed = 0;
        VQ::EntityAddedEvent::Handler onAdded([&added](VQ::Entity*) { ++added; });
        VQ::EntityRemovedEvent::Handler onRemoved([&removed](VQ::Entity*) { ++removed; });
        application.RegisterEntityAddedEventHandler(onAdded);
        application.RegisterEntityRemovedEventHandler(onRemoved);

        // A local that is neither initialised nor added, so the registry has never held it.
        VQ::Entity stranger(VQ::EntityId(77), "stranger");
        EXPECT_FALSE(application.RemoveEntity(&stranger));
        EXPECT_EQ(removed, 0) << "an entity that was never registered is not announced as removed";

        auto* entity = new VQ::Entity(VQ::EntityId(42), "answer");
        entity->Init(); // registers itself
        // Init has already put the entity in the registry, so adding it again is refused and the
        // counter stays at 1.
        EXPECT_FALSE(application.AddEntity(entity));
        EXPECT_EQ(added, 1) << "a refused addition is not announced";
        EXPECT_EQ(application.GetEntityName(VQ::EntityId(42)), "answer");
        EXPECT_TRUE(application.SetEntityName(VQ::EntityId(42), "renamed"));
        EXPECT_FALSE(application.SetEntityName(VQ::EntityId(43), "nobody"));

        // Drops the reports made so far, since the printf and error lists are compared whole
        // below.
        m_trace.Clear();
        // The command takes the digits at the start of the argument and ignores what follows, so
        // "42abc" names entity 42.
        VQ::ConsoleCommandContainer arguments{ "42abc" };
        ASSERT_NE(application.GetConsole(), nullptr);
        application.GetConsole()->PerformCommand(VQStd::string_view("PrintEntityName"), arguments);
        EXPECT_EQ(m_trace.Printfs(), (std::vector<std::string>{ "Entity Debug: EntityId: 42, Entity Name: renamed" }));

        // This also frees the entity made with new above. The id then finds nothing, and a second
        // deletion answers false.
        EXPECT_TRUE(application.DeleteEntity(VQ::EntityId(42)));
        EXPECT_EQ(application.FindEntity(VQ::EntityId(42)), nullptr);
        EXPECT_FALSE(application.DeleteEntity(VQ::EntityId(42)));
        EXPECT_FALSE(application.AddEntity(nullptr));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "ComponentApplication: Input entity is null, cannot add entity" }));
    }

    // A second entity under a registered id (a copy that kept its source's id) is refused; when it goes it must
    // not take the registered entity's entry with it, and listeners hear only of what the registry holds.
    TEST_F(ComponentApplicationTest, AnEntityUnderATakenIdLeavesTheRegisteredOneInPlace)
    {
        VQ::ComponentApplication application;
        std::vector<std::string> heard;
        VQ::EntityAddedEvent::Handler onAdded([&heard](VQ::Entity* e) { heard.push_back("added " + std::string(e->GetName())); });
        VQ::EntityRemovedEvent::Handler onRemoved([&heard](VQ::Entity* e) { heard.push_back("removed " + std::string(e->GetName())); });
        application.RegisterEntityAddedEventHandler(onAdded);
        application.RegisterEntityRemovedEventHandler(onRemoved);

        // A local, so the registry must give it up before the scope ends; the removal at the end
        // of the test does that and also shows that its entry was still its own.
        VQ::Entity original(VQ::EntityId(42), "original");
        EXPECT_TRUE(application.AddEntity(&original));
        for (const bool initialised : { false, true })
        {
            SCOPED_TRACE(initialised ? "the copy was initialised" : "the copy was only added");
            heard.clear();
            m_trace.Clear();
            {
                // Takes the same id by a second object. In one round it tries to register through
                // Init, in the other through AddEntity, and both attempts must leave the entry
                // with the first object.
                VQ::Entity copy(VQ::EntityId(42), "copy");
                if (initialised)
                {
                    copy.Init(); // reports that the id is taken and carries on
                }
                else
                {
                    EXPECT_FALSE(application.AddEntity(&copy));
                }
                // A removal has to compare the entity itself and not only its id: by id alone, the
                // copy would take out the entry of the original, which is still alive.
                EXPECT_FALSE(application.RemoveEntity(&copy));
            } // the copy's destructor removes it once more
            EXPECT_EQ(application.FindEntity(VQ::EntityId(42)), &original);
            // Neither the refused addition nor the two removals, one here and one from the
            // destructor, may be announced.
            EXPECT_TRUE(heard.empty()) << ::testing::PrintToString(heard);
        }
        heard.clear();
        EXPECT_TRUE(application.RemoveEntity(&original));
        EXPECT_EQ(heard, std::vector<std::string>{ "removed original" });
        EXPECT_EQ(application.FindEntity(VQ::EntityId(42)), nullptr);
    }

    // A listener that deletes the entity it is told of: the registry touches nothing of it afterwards.
    TEST_F(ComponentApplicationTest, AListenerMayDeleteTheEntityItIsToldOf)
    {
        VQ::ComponentApplication application;
        VQ::EntityAddedEvent::Handler onAdded([&application](VQ::Entity* e) { EXPECT_TRUE(application.DeleteEntity(e->GetId())); });
        application.RegisterEntityAddedEventHandler(onAdded);
        // Freed by the listener inside AddEntity, so the pointer must not be used after that call;
        // the lookup below goes by id.
        auto* entity = new VQ::Entity(VQ::EntityId(9), "short-lived");
        EXPECT_TRUE(application.AddEntity(entity)); // registered, then deleted by the listener
        EXPECT_EQ(application.FindEntity(VQ::EntityId(9)), nullptr);
    }

    // A listener told of a removal (or of a deletion) may ask for the entity's removal or deletion again: the
    // operation under way is the only one, the entity is announced once, leaves once and is freed at most once.
    TEST_F(ComponentApplicationTest, AListenerOfARemovalMayRemoveOrDeleteThatEntityAgain)
    {
        enum class Op
        {
            Remove,
            Delete
        };
        // A deletion goes by id, which is read from the entity here, so the pointer has to be
        // valid when this is called. The lambda serves both for the outer call and for the one
        // made from the listener.
        const auto run = [](VQ::ComponentApplication& application, Op op, VQ::Entity* entity)
        { return op == Op::Remove ? application.RemoveEntity(entity) : application.DeleteEntity(entity->GetId()); };
        for (const Op outer : { Op::Remove, Op::Delete })
        {
            for (const Op inner : { Op::Remove, Op::Delete })
            {
                SCOPED_TRACE(testing::Message() << "outer " << (outer == Op::Remove ? "remove" : "delete") << ", inner "
                                                << (inner == Op::Remove ? "remove" : "delete"));
                VQ::ComponentApplication application;
                int heard = 0;
                // Starts as true, so the check for false also fails if the inner call never took
                // place.
                bool innerResult = true;
                VQ::EntityRemovedEvent::Handler onRemoved(
                    [&](VQ::Entity* e)
                    {
                        // Should the inner call announce the removal again, the two would call
                        // each other without end; the limit breaks that off, and the count then
                        // differs from the expected 1.
                        if (++heard < 64)
                        {
                            innerResult = run(application, inner, e);
                        }
                    });
                application.RegisterEntityRemovedEventHandler(onRemoved);
                auto* entity = new VQ::Entity(VQ::EntityId(5), "twice");
                ASSERT_TRUE(application.AddEntity(entity));
                EXPECT_TRUE(run(application, outer, entity));
                EXPECT_FALSE(innerResult);
                EXPECT_EQ(heard, 1);
                EXPECT_EQ(application.FindEntity(VQ::EntityId(5)), nullptr);
                // RemoveEntity only takes the entity out of the registry, so the test still owns
                // it and frees it here, also when the inner call was a deletion, as that one was
                // refused. After an outer deletion the memory is already gone.
                if (outer == Op::Remove)
                {
                    delete entity;
                }
            }
        }
    }

    // A listener of an active entity's renaming may delete it: the system-wide announcement that follows still
    // carries the entity's id and its new name, not what its freed memory holds.
    TEST_F(ComponentApplicationTest, AListenerOfARenamingMayDeleteTheEntity)
    {
        // Listens at the entity's own id and deletes the entity while SetEntityName is still at
        // work on it.
        struct Deleter : VQ::EntityBus::Handler
        {
            VQ::ComponentApplication* m_application = nullptr;
            void OnEntityNameChanged(const VQStd::string&) override
            {
                // Leaves the bus first, so that nothing the entity announces on its way out comes
                // back into this handler.
                BusDisconnect();
                EXPECT_TRUE(m_application->DeleteEntity(VQ::EntityId(5)));
            }
        };
        struct SystemListener : VQ::EntitySystemBus::Handler
        {
            SystemListener() { BusConnect(); }
            ~SystemListener() override { BusDisconnect(); }
            void OnEntityNameChanged(const VQ::EntityId& id, const VQStd::string& name) override
            {
                // Both values are turned into strings of the listener's own during the call, so
                // the later comparison doesn't depend on the memory they came from.
                m_heard.push_back(std::to_string(static_cast<VQ::u64>(id)) + " " + std::string(name));
            }
            std::vector<std::string> m_heard;
        };
        VQ::ComponentApplication application;
        auto* entity = new VQ::Entity(VQ::EntityId(5), "before");
        entity->Init();
        entity->Activate();
        Deleter deleter;
        deleter.m_application = &application;
        deleter.BusConnect(VQ::EntityId(5));
        SystemListener system;
        // Too long for the buffer that common string types keep inside the object, so the text
        // lies in separate memory, which goes with the entity when it is deleted.
        const std::string name = "a name long enough to live outside the string itself";
        EXPECT_TRUE(application.SetEntityName(VQ::EntityId(5), name));
        EXPECT_EQ(application.FindEntity(VQ::EntityId(5)), nullptr);
        // One entry with the id and the new name: the announcement to the whole system was still
        // made after the entity was freed.
        EXPECT_EQ(system.m_heard, std::vector<std::string>{ "5 " + name });
    }

    // A walk whose callback deletes the entity it is shown and adds others (enough to regrow the registry)
    // sees each entity of the walk's start once, and none it added.
    TEST_F(ComponentApplicationTest, AnEnumerationCallbackMayDeleteItsEntityAndRegrowTheRegistry)
    {
        VQ::ComponentApplication application;
        // Each of the 8 visits deletes one entity and adds 16, so the registry goes from 8 entries
        // to 8 * 16 = 128 while the walk is under way.
        constexpr VQ::u64 Initial = 8;
        for (VQ::u64 id = 1; id <= Initial; ++id)
        {
            ASSERT_TRUE(application.AddEntity(new VQ::Entity(VQ::EntityId(id), "first")));
        }
        // A multiset keeps duplicates, so an entity shown twice makes the comparison fail; a set
        // would hide it.
        std::multiset<VQ::u64> visited;
        VQ::u64 nextId = 1000;
        application.EnumerateEntities(
            [&](VQ::Entity* entity)
            {
                // The id is noted before the deletion below frees the entity.
                visited.insert(static_cast<VQ::u64>(entity->GetId()));
                EXPECT_TRUE(application.DeleteEntity(entity->GetId()));
                for (int i = 0; i < 16; ++i)
                {
                    EXPECT_TRUE(application.AddEntity(new VQ::Entity(VQ::EntityId(nextId++), "later")));
                }
            });
        std::multiset<VQ::u64> expected;
        for (VQ::u64 id = 1; id <= Initial; ++id)
        {
            expected.insert(id);
            EXPECT_EQ(application.FindEntity(VQ::EntityId(id)), nullptr);
        }
        EXPECT_EQ(visited, expected);
        // By now nextId is 1000 + 128 = 1128, so ids 1000 to 1127 are deleted; each deletion
        // succeeds only if that entity really was registered.
        for (VQ::u64 id = 1000; id < nextId; ++id)
        {
            EXPECT_TRUE(application.DeleteEntity(VQ::EntityId(id))) << id;
        }
    }

    // The application turns the project's name into a key under the specializations. A JSON
    // pointer writes "~" as "~0" and "/" as "~1", so the name Studio/Game~1 has to become the
    // single member Studio~1Game~01.
    TEST_F(ComponentApplicationTest, AProjectNameWithPointerCharactersIsOneSpecializationKey)
    {
        VQ::ComponentApplication application;
        VQ::SettingsRegistryInterface& registry = *application.GetSettingsRegistry();
        const VQStd::string root = "/ZENO/Settings/Specializations";
        bool enabled = false;

        registry.Set("/ZENO/Runtime/Manifest/Project/project_name", "Studio/Game~1");
        EXPECT_TRUE(registry.Get(enabled, root + "/Studio~1Game~01") && enabled) << "the name is one member, escaped in the key";
        // Without the escaping, the slash would have made a member Studio with another one below
        // it.
        EXPECT_EQ(registry.GetType(root + "/Studio").m_type, VQ::SettingsRegistryInterface::Type::NoType);

        registry.Set("/ZENO/Runtime/Manifest/Project/project_name", "Plain");
        // Changing the name must also take the former key away, and it is found again only if the
        // removal escapes the name in the same way.
        EXPECT_EQ(registry.GetType(root + "/Studio~1Game~01").m_type, VQ::SettingsRegistryInterface::Type::NoType);
        EXPECT_TRUE(registry.Get(enabled, root + "/Plain") && enabled);
    }

    TEST_F(ComponentApplicationTest, PrintEntityNameReadsTheLeadingDigitsAsAnIdThatFitsSixtyFourBits)
    {
        VQ::ComponentApplication application;
        // Id 1 is what 18446744073709551617, or 2^64 + 1, would give if only its lower 64 bits
        // were kept. The command stops at the largest value, 2^64 - 1, instead, so that row prints
        // no name.
        ASSERT_TRUE(application.AddEntity(new VQ::Entity(VQ::EntityId(1), "one")));
        struct Case
        {
            const char* m_argument;
            const char* m_printed;
        };
        const Case cases[] = {
            { "1", "Entity Debug: EntityId: 1, Entity Name: one" },
            { "1x", "Entity Debug: EntityId: 1, Entity Name: one" },
            { "abc", "Entity Debug: EntityId: 0, Entity Name: " },
            { "18446744073709551615", "Entity Debug: EntityId: 18446744073709551615, Entity Name: " },
            // digits past 64 bits name no entity, not the one their lower bits would give
            { "18446744073709551617", "Entity Debug: EntityId: 18446744073709551615, Entity Name: " },
            { "1844674407370955161700001abc", "Entity Debug: EntityId: 18446744073709551615, Entity Name: " },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            VQ::ConsoleCommandContainer arguments{ c.m_argument };
            application.GetConsole()->PerformCommand(VQStd::string_view("PrintEntityName"), arguments);
            // The list is compared whole, so each row must print exactly one line, also when no
            // entity has the id.
            EXPECT_EQ(m_trace.Printfs(), std::vector<std::string>{ c.m_printed }) << c.m_argument;
        }
        EXPECT_TRUE(application.DeleteEntity(VQ::EntityId(1)));
    }

    // The callback of an enumeration may delete entities and add new ones: every entity registered when the walk
    // began is handed over once unless it went before its turn, and entities added meanwhile wait for the next walk.
    TEST_F(ComponentApplicationTest, AnEnumerationCallbackMayDeleteAndAddEntities)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_name;
            bool m_deleteAll;
            std::size_t m_visits;
        };
        // In the first row each callback deletes just the entity it is shown, so all 16 get their
        // turn. In the second the first callback deletes all 16, which leaves nobody for a second
        // visit.
        for (const Case& c : { Case{ "deletes the entity and adds one", false, 16 }, Case{ "deletes every entity", true, 1 } })
        {
            SCOPED_TRACE(c.m_name);
            VQ::ComponentApplication application;
            std::vector<VQ::u64> originals;
            for (VQ::u64 id = 1; id <= 16; ++id)
            {
                ASSERT_TRUE(application.AddEntity(new VQ::Entity(VQ::EntityId(id), "original")));
                originals.push_back(id);
            }
            std::vector<VQ::u64> visited;
            VQ::u64 nextId = 100;
            // Each visit adds an entity, so a walk that also went over the added ones would never
            // come to an end.
            const VqTest::Deadline deadline("an enumeration whose callback deletes and adds entities");
            application.EnumerateEntities([&](VQ::Entity* entity) {
                visited.push_back(static_cast<VQ::u64>(entity->GetId()));
                // Either branch gives a temporary vector of ids that lives as long as the loop.
                // The current id is taken from the list of visits and not from the entity, which
                // the loop frees.
                for (VQ::u64 id : c.m_deleteAll ? originals : std::vector<VQ::u64>{ visited.back() })
                {
                    application.DeleteEntity(VQ::EntityId(id));
                }
                application.AddEntity(new VQ::Entity(VQ::EntityId(nextId++), "added"));
            });
            EXPECT_EQ(visited.size(), c.m_visits);
            // Sorted first, because std::unique only finds duplicates that stand next to each
            // other.
            std::sort(visited.begin(), visited.end());
            EXPECT_EQ(std::unique(visited.begin(), visited.end()), visited.end()) << "no entity is handed over twice";
            EXPECT_TRUE(std::all_of(visited.begin(), visited.end(), [](VQ::u64 id) { return id <= 16; })) << "no added one is";
            // The added entities must all have outlived the walk: ids 100 to 115 in the first row,
            // and 100 alone in the second.
            for (VQ::u64 id = 100; id < nextId; ++id)
            {
                EXPECT_NE(application.FindEntity(VQ::EntityId(id)), nullptr) << id;
                EXPECT_TRUE(application.DeleteEntity(VQ::EntityId(id))) << id;
            }
        }
    }

    // An entity can enter the registry through AddEntity or through its own Init. Both ways are
    // followed by DeleteEntity, after which the id must be free and one removal announced.
    TEST_F(ComponentApplicationTest, DeletingAnEntityLeavesNoEntryWhetherOrNotItWasInitialised)
    {
        VQ::ComponentApplication application;
        int removed = 0;
        VQ::EntityRemovedEvent::Handler onRemoved([&removed](VQ::Entity*) { ++removed; });
        application.RegisterEntityRemovedEventHandler(onRemoved);

        struct Case
        {
            VQ::u64 m_id;
            bool m_initialise;
            int m_removals; //!< once: an initialised entity's own removal as it goes finds no entry left
        };
        for (const Case& c : { Case{ 501, false, 1 }, Case{ 502, true, 1 } })
        {
            removed = 0;
            auto* entity = new VQ::Entity(VQ::EntityId(c.m_id), "doomed");
            // Init registers the entity by itself, so only the other case adds it explicitly.
            if (c.m_initialise)
            {
                entity->Init();
            }
            else
            {
                ASSERT_TRUE(application.AddEntity(entity));
            }
            ASSERT_EQ(application.FindEntity(VQ::EntityId(c.m_id)), entity);
            EXPECT_TRUE(application.DeleteEntity(VQ::EntityId(c.m_id)));
            EXPECT_EQ(application.FindEntity(VQ::EntityId(c.m_id)), nullptr) << c.m_id;
            EXPECT_EQ(removed, c.m_removals) << c.m_id;
            // By now the entity has been freed and only its id is used; asking again must be
            // answered with false and not reach the old pointer.
            EXPECT_FALSE(application.DeleteEntity(VQ::EntityId(c.m_id))) << c.m_id;
        }
    }

    // An entity destroyed in the middle of a transition (by the application's own listener while it is being
    // added, or by a listener of its state) still leaves the registry: nothing may keep a pointer to it.
    TEST_F(ComponentApplicationTest, AnEntityDestroyedDuringATransitionLeavesTheRegistry)
    {
        using State = VQ::Entity::State;
        VQ::ComponentApplication application;
        int removed = 0;
        VQ::EntityRemovedEvent::Handler onRemoved([&removed](VQ::Entity*) { ++removed; });
        application.RegisterEntityRemovedEventHandler(onRemoved);
        struct Case
        {
            const char* m_name;
            State m_destroyOn; //!< the state being entered when a listener destroys the entity
            bool m_activate;
        };
        const Case cases[] = {
            { "while being added", State::Initializing, false },
            { "activating", State::Activating, true },
            { "deactivating", State::Deactivating, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            removed = 0;
            // The state's number is part of the id, so each row works with an id of its own in the
            // one registry they share.
            const VQ::EntityId id(600 + static_cast<VQ::u64>(c.m_destroyOn));
            VQ::Entity* alive = new VQ::Entity(id, "short-lived");
            // The pointer is set to null before the delete starts, so a listener called from the
            // entity's destructor finds null and doesn't delete it a second time.
            const auto destroy = [&alive] { delete std::exchange(alive, nullptr); };
            // Used by the "while being added" row alone: it destroys the entity inside the
            // registration that Init makes. The state listener below leaves that state out, so a
            // row has only one place where the entity goes.
            VQ::EntityAddedEvent::Handler onAdded([&](VQ::Entity*) {
                if (c.m_destroyOn == State::Initializing && alive)
                {
                    destroy();
                }
            });
            application.RegisterEntityAddedEventHandler(onAdded);
            VQ::Entity::EntityStateEvent::Handler states([&](State, State to) {
                if (to == c.m_destroyOn && to != State::Initializing && alive)
                {
                    destroy();
                }
            });
            alive->AddStateEventHandler(states);
            alive->Init();
            // A listener may have freed the entity during the step before, so the pointer is
            // tested again ahead of each further call.
            if (c.m_activate && alive)
            {
                alive->Activate();
                if (alive)
                {
                    alive->Deactivate();
                }
            }
            onAdded.Disconnect();
            EXPECT_EQ(alive, nullptr);
            // Null when the check above holds, and deleting null does nothing; if it fails, the
            // entity is freed here.
            delete alive;
            EXPECT_EQ(application.FindEntity(id), nullptr) << "the registry kept a destroyed entity";
            EXPECT_EQ(removed, 1);
        }
    }

    // Two settings are followed after construction. A new project name moves the specialization
    // from the old name to the new one, and a command line stored in the registry replaces the one
    // the application holds.
    TEST_F(ComponentApplicationTest, RegistryWatchersFollowTheProjectNameAndTheCommandLine)
    {
        VQ::ComponentApplication application;
        VQ::SettingsRegistryInterface& registry = *application.GetSettingsRegistry();
        bool enabled = false;

        registry.Set("/ZENO/Runtime/Manifest/Project/project_name", "first");
        EXPECT_TRUE(registry.Get(enabled, "/ZENO/Settings/Specializations/first") && enabled);
        registry.Set("/ZENO/Runtime/Manifest/Project/project_name", "second");
        EXPECT_FALSE(registry.Get(enabled, "/ZENO/Settings/Specializations/first"));
        EXPECT_TRUE(registry.Get(enabled, "/ZENO/Settings/Specializations/second") && enabled);

        VQ::CommandLine changed;
        changed.Parse(VQStd::vector<VQStd::string>{ "tool", "--fresh" });
        // So far the new command line has only been parsed into a local object, so the application
        // doesn't know it yet.
        EXPECT_FALSE(application.GetCommandLine().HasSwitch("fresh"));
        VQ::SettingsRegistryMergeUtils::StoreCommandLineToRegistry(registry, changed); // announces the change
        EXPECT_TRUE(application.GetCommandLine().HasSwitch("fresh"));
    }
} // namespace

#include "Module/TestModuleLibrary.h"

namespace
{
    using GemApplicationTest = VqTest::TestModuleLibrary;

    // Three places name one library: two gems and the application's descriptor. The library logs
    // when its module is created and destroyed, which shows how often it was really loaded.
    TEST_F(GemApplicationTest, GemModulesListedInTheRegistryLoadOnceAndActivateWithTheSystemEntity)
    {
        const std::string library = VQ_TEST_DYNAMIC_MODULE;
        // GemA and GemB list the same library. The 5 is not a module name, and the target Off is
        // kept from loading by AutoLoad, so its missing module is never tried; either one would
        // otherwise spoil the check that there are no errors.
        const std::string registryText = R"({ "ZENO": { "Gems": {
            "GemA": { "Targets": { "Lib": { "Modules": [ ")" + library + R"(", 5 ] },
                                   "Off": { "AutoLoad": false, "Modules": [ "NoSuchModuleAnywhere" ] } } },
            "GemB": { "Targets": { "Lib": { "Modules": [ ")" + library + R"(" ] } } } } } })";
        VQ::ComponentApplicationSettings settings;
        settings.m_registryText = registryText;
        {
            VQ::ComponentApplication application(settings);
            VQ::ComponentApplication::Descriptor descriptor;
            descriptor.m_modules.push_back(VQ::DynamicModuleDescriptor{ "libVqCoreTestModule.so" }); // inside the gem's path: not again
            // Dynamic modules stay on here, unlike in WithoutSettingsFiles, because the gems'
            // modules are loaded that way.
            VQ::ComponentApplication::StartupParameters parameters;
            parameters.m_withSettingsRegistry = false;
            VQ::Entity* systemEntity = application.Create(descriptor, parameters);
            ASSERT_NE(systemEntity, nullptr);
            // Google Test evaluates the streamed part only when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
            EXPECT_TRUE(application.GetModuleManager()->IsModuleLoaded(library.c_str()));
            // A single entry shows that the three mentions of the library led to one load.
            EXPECT_EQ(VqTest::Calls(), std::vector<std::string>{ "create" });

            systemEntity->Init();
            systemEntity->Activate();
            std::vector<std::string> activated;
            for (const VQ::Component* component : application.GetModuleManager()->GetModuleSystemComponents())
            {
                activated.push_back(component->RTTI_GetTypeName());
            }
            std::sort(activated.begin(), activated.end());
            // PlainSecond is the one component here that the core module doesn't bring, so its
            // presence shows that the gem's module took part in the start.
            EXPECT_EQ(activated, (std::vector<std::string>{ "EventSchedulerSystemComponent", "LoggerSystemComponent", "PlainSecond",
                                     "VQ::TaskGraphSystemComponent" }))
                << "the core module's system components and the gem's";
            application.Destroy();
            EXPECT_FALSE(application.GetModuleManager()->IsModuleLoaded(library.c_str()));
        }
        EXPECT_EQ(VqTest::Calls(), (std::vector<std::string>{ "create", "destroy" }));
    }

    // Starts one application for each row and counts the distinct load errors, which tell how many
    // different libraries were tried.
    TEST_F(GemApplicationTest, AnApplicationModuleIsSkippedOnlyWhenAGemListsThatSameLibrary)
    {
        // Each row: the module a gem lists, the module the application's descriptor adds, and whether the
        // descriptor's module is the gem's library (so loaded once) or another one that must be loaded too.
        struct Case
        {
            const char* m_listed;
            const char* m_extra;
            bool m_sameLibrary;
        };
        // Two entries mean the same library if their names agree in full once the folder, the lib
        // prefix and the .so ending are off: bin/libNoSuchGem.so is NoSuchGem. NoSuchGem.Tools and
        // ExtraNoSuchGem only contain that name and have to be loaded separately.
        const Case cases[] = {
            { "NoSuchGem.Tools", "NoSuchGem", false },
            { "bin/libNoSuchGem.Tools.so", "NoSuchGem", false },
            { "ExtraNoSuchGem", "NoSuchGem", false },
            { "bin/libNoSuchGem.so", "NoSuchGem", true },
            { "bin/libNoSuchGem.so", "libNoSuchGem.so", true },
            { "NoSuchGem", "NoSuchGem", true },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            const std::string registryText =
                std::string(R"({ "ZENO": { "Gems": { "GemA": { "Targets": { "Lib": { "Modules": [ ")") + c.m_listed + R"(" ] } } } } } })";
            VQ::ComponentApplicationSettings settings;
            settings.m_registryText = registryText;
            VQ::ComponentApplication application(settings);
            VQ::ComponentApplication::Descriptor descriptor;
            descriptor.m_modules.push_back(VQ::DynamicModuleDescriptor{ c.m_extra });
            VQ::ComponentApplication::StartupParameters parameters;
            parameters.m_withSettingsRegistry = false;
            // A module that can't be loaded is reported but doesn't make the start fail.
            ASSERT_NE(application.Create(descriptor, parameters), nullptr);
            // Neither library exists: every module tried is reported as failed under its own path.
            const std::vector<std::string> errors = m_trace.Errors();
            // Going through a set makes equal messages count once, so one error stands for a
            // shared library and two for different ones.
            EXPECT_EQ(std::set<std::string>(errors.begin(), errors.end()).size(), c.m_sameLibrary ? 1u : 2u) << c.m_listed << " / " << c.m_extra;
            application.Destroy();
        }
    }
} // namespace

namespace
{
    // The core metrics logger, asked for in the settings: its file under the project's user folder gets a
    // frame-time event for every tick the sampler picks; without a build target name there is no logger.
    TEST_F(ComponentApplicationTest, TheCoreMetricsLoggerWritesFrameTimesIntoTheUsersFolder)
    {
        for (const bool named : { true, false })
        {
            SCOPED_TRACE(named);
            VqTest::TempFolder user;
            // In the unnamed round the whole Settings object is left out, so there is no build
            // target name at all and not merely an empty one.
            const std::string registryText = std::string(R"({ "ZENO": { "Metrics": { "Core": { "CreateLogger": true, "Active": true, "RecordRateMicroseconds": 0 } },)") +
                (named ? R"("Settings": { "BuildTargetName": "Tool" },)" : "") + R"("Runtime": {} } })";
            TickMetricsApplication(registryText, user.Path().string(), 3);
            std::vector<std::filesystem::path> files;
            // Iterating over a missing folder would throw, and without a logger the folder may not
            // be there.
            if (std::filesystem::exists(user.Path() / "Metrics"))
            {
                for (const auto& entry : std::filesystem::directory_iterator(user.Path() / "Metrics"))
                {
                    files.push_back(entry.path());
                }
            }
            if (!named)
            {
                EXPECT_TRUE(files.empty());
                continue;
            }
            ASSERT_EQ(files.size(), 1u);
            const std::string name = files[0].filename().string();
            EXPECT_EQ(name.rfind("core_metrics.Tool.release.", 0), 0u) << name;
            // The process id in the file name tells apart the logs of processes that use the same
            // user folder.
            EXPECT_NE(name.find("." + std::to_string(getpid()) + ".json"), std::string::npos) << name;
            std::ifstream in(files[0]);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::size_t events = 0;
            // Each search goes on one character after the last match, so every occurrence is
            // counted once and the loop ends when none is left.
            for (std::size_t at = text.find("\"FrameTime\""); at != std::string::npos; at = text.find("\"FrameTime\"", at + 1))
            {
                ++events;
            }
            EXPECT_EQ(events, 2u) << "the first tick only starts the logger; the next two are sampled at a rate of 0\n" << text;
            EXPECT_NE(text.find("\"frameTimeMicroseconds\""), std::string::npos) << text;
            EXPECT_NE(text.find("\"Simulation\""), std::string::npos) << text;
        }
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();

        // A user folder that cannot be made: the file's error, then one error for the frame times it cannot record.
        VqTest::TempFolder blocked;
        const std::string file = (blocked.Path() / "file").string();
        // A plain file now stands where the user folder should be, so no Metrics folder can be
        // made below it.
        std::ofstream(file) << "x";
        VQ::ComponentApplicationSettings settings;
        settings.m_registryText = R"({ "ZENO": { "Metrics": { "Core": { "CreateLogger": true, "RecordRateMicroseconds": 0 } },
            "Settings": { "BuildTargetName": "Tool" } } })";
        VQ::ComponentApplication application(settings);
        VQ::ComponentApplication::StartupParameters parameters;
        parameters.m_withSettingsRegistry = false;
        parameters.m_withDynamicModules = false;
        ASSERT_NE(application.Create(VQ::ComponentApplication::Descriptor(), parameters), nullptr);
        application.GetSettingsRegistry()->Set("/ZENO/Runtime/FilePaths/SourceProjectUserPath", file);
        // Four ticks, yet only one error about frame times is expected after the one about the
        // file: the failure is reported once and not at each tick.
        for (int tick = 0; tick < 4; ++tick)
        {
            application.Tick();
        }
        application.Destroy();
        ASSERT_EQ(m_trace.Errors().size(), 2u);
        EXPECT_NE(m_trace.Errors()[0].find("unable to open core metrics with with path"), std::string::npos) << m_trace.Errors()[0];
        EXPECT_NE(m_trace.Errors()[1].find("Failed to record frame time metrics. Error"), std::string::npos) << m_trace.Errors()[1];
    }

    // Each frame time is the interval from the tick before: the first one sampled after the logger starts is no
    // count from the clock's epoch (the machine's uptime), as it was while no tick had been timed yet.
    TEST_F(ComponentApplicationTest, EveryRecordedFrameTimeIsATickToTickInterval)
    {
        VqTest::TempFolder user;
        TickMetricsApplication(R"({ "ZENO": { "Metrics": { "Core": { "CreateLogger": true, "Active": true, "RecordRateMicroseconds": 0 } },
            "Settings": { "BuildTargetName": "Tool" } } })",
            user.Path().string(), 3);
        // Checked before the folder is read, since the iterator would throw on a missing one.
        ASSERT_TRUE(std::filesystem::exists(user.Path() / "Metrics"));
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(user.Path() / "Metrics"))
        {
            std::ifstream in(entry.path());
            text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        const std::string field = "\"frameTimeMicroseconds\":";
        std::vector<long long> recorded;
        for (std::size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + 1))
        {
            std::size_t from = at + field.size();
            // from_chars doesn't skip spaces, so they are passed over first. If no number follows,
            // the value stays at -1 and fails the check for zero or more below.
            while (from < text.size() && text[from] == ' ')
            {
                ++from;
            }
            long long value = -1;
            std::from_chars(text.data() + from, text.data() + text.size(), value);
            recorded.push_back(value);
        }
        // Of the three ticks the first only starts the logger, which leaves two recorded times.
        ASSERT_EQ(recorded.size(), 2u) << text;
        // Two ticks and what lies between them, with room for a loaded machine; an uptime is far beyond it.
        const long long bound = 60LL * 1000 * 1000;
        // The bound is 60 * 1000 * 1000 microseconds, that is one minute.
        for (const long long value : recorded)
        {
            EXPECT_GE(value, 0) << text;
            EXPECT_LT(value, bound) << text;
        }
    }

    // The build target's name comes from the settings and the command line: it names a file in the metrics
    // folder, and folder steps in it lead nowhere else.
    TEST_F(ComponentApplicationTest, TheCoreMetricsFileStaysInTheMetricsFolderWhateverTheBuildTargetName)
    {
        // Covers plain steps upwards, steps hidden behind a leading folder, and steps written with
        // backslashes.
        for (const char* target : { "../../escaped", "a/../../../escaped", "..\\..\\escaped" })
        {
            SCOPED_TRACE(target);
            VqTest::TempFolder outer;
            // The user folder lies two levels down, so a file that climbs out of it by up to two
            // levels still lands inside the temporary folder, where the search below finds it.
            const std::filesystem::path user = outer.Path() / "project" / "user";
            std::filesystem::create_directories(user);
            // One tick is enough, because the logger and its file are made at the first one. The
            // name is passed as an argument and so set in the registry after the start.
            TickMetricsApplication(R"({ "ZENO": { "Metrics": { "Core": { "CreateLogger": true } } } })", user.string(), 1, target);
            std::vector<std::string> files;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(outer.Path()))
            {
                if (entry.is_regular_file())
                {
                    files.push_back(std::filesystem::relative(entry.path(), outer.Path()).string());
                }
            }
            // One file in the whole tree means that none was made in another place beside the
            // expected one.
            ASSERT_EQ(files.size(), 1u) << (files.empty() ? std::string() : files.front());
            EXPECT_EQ(files[0].rfind("project/user/Metrics/core_metrics.", 0), 0u) << files[0];
            // The search starts right behind the folder's name, so any further slash would mean a
            // subfolder below Metrics.
            EXPECT_EQ(files[0].find('/', std::string("project/user/Metrics/").size()), std::string::npos) << files[0];
        }
    }

    // A record rate beyond what the clock's nanoseconds can hold means "hardly ever", not a wrapped negative
    // interval that samples every tick.
    TEST_F(ComponentApplicationTest, ARecordRateOfCenturiesSamplesNoTick)
    {
        // Times 1000 for nanoseconds, each rate leaves the range of 64 bits. The first, 2^63 - 1,
        // would wrap to -1000 and the second to a large negative number; the third is 2^62, and
        // 2^62 * 1000 wraps to exactly 0. Any of these intervals would let every tick through.
        for (const char* rate : { "9223372036854775807", "9300000000000000", "4611686018427387904" })
        {
            SCOPED_TRACE(rate);
            VqTest::TempFolder user;
            const std::string registryText = std::string(R"({ "ZENO": { "Metrics": { "Core": { "CreateLogger": true, "Active": true, "RecordRateMicroseconds": )") + rate +
                R"( } }, "Settings": { "BuildTargetName": "Tool" } } })";
            TickMetricsApplication(registryText, user.Path().string(), 3);
            // The logger itself must still be made; it is only the frame times that are missing
            // from its file.
            ASSERT_TRUE(std::filesystem::exists(user.Path() / "Metrics"));
            std::size_t files = 0;
            for (const auto& entry : std::filesystem::directory_iterator(user.Path() / "Metrics"))
            {
                ++files;
                std::ifstream in(entry.path());
                const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                EXPECT_EQ(text.find("\"FrameTime\""), std::string::npos) << text;
            }
            EXPECT_EQ(files, 1u);
        }
    }

    // The folders are asked for from any thread (paths made relative to the engine root while assets load): the
    // text one thread was handed must not be emptied or rewritten by another thread's call.
    TEST_F(ComponentApplicationTest, FoldersAskedForOnSeveralThreadsAreEachReadWhole)
    {
        VQ::ComponentApplication application;
        VQ::SettingsRegistryInterface& registry = *application.GetSettingsRegistry();
        // Too long for a string's inner buffer, so the text lies in memory of its own, and
        // emptying or replacing the string would disturb a thread that is still reading it.
        const std::string root = "/work/a/rather/long/engine/root/folder/that/leaves/the/small/buffer";
        const std::string binaries = root + "/bin/linux/release/with/a/long/tail";
        ASSERT_TRUE(registry.Set("/ZENO/Runtime/FilePaths/EngineRootFolder", root));
        ASSERT_TRUE(registry.Set("/ZENO/Runtime/FilePaths/BinaryFolder", binaries));
        struct Query
        {
            // A pointer to a member function lets the same loop exercise both getters.
            const char* (VQ::ComponentApplication::*m_get)() const;
            const std::string* m_expected;
        };
        for (const Query& query : { Query{ &VQ::ComponentApplication::GetEngineRoot, &root },
                                    Query{ &VQ::ComponentApplication::GetExecutableFolder, &binaries } })
        {
            // Atomic, because the four threads may raise it at the same time; it is read after all
            // of them have been joined.
            std::atomic<int> wrong{ 0 };
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t)
            {
                threads.emplace_back([&]
                {
                    // Four threads with 20000 reads each make 80000 reads per getter, running
                    // alongside each other.
                    for (int i = 0; i < 20000; ++i)
                    {
                        // Building the string reads the returned text to its terminating null, and
                        // this is the moment at which another thread's call could interfere.
                        const std::string text = (application.*query.m_get)();
                        if (text != *query.m_expected)
                        {
                            ++wrong;
                        }
                    }
                });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            EXPECT_EQ(wrong.load(), 0) << *query.m_expected;
            EXPECT_STREQ((application.*query.m_get)(), query.m_expected->c_str());
        }
    }

    // The id is compared with a fixed number and not with a second call, so any change in how an
    // id is made from a name shows here.
    TEST_F(ComponentApplicationTest, TheCoreLoggerIdIsTheOneTheNameCoreGives)
    {
        EXPECT_EQ(VQ::Metrics::Script::CreateIdFromString("Core"), static_cast<VQ::Metrics::EventLoggerId>(0x1AEF367E));
    }

    // A listener of an entity's existence connects another handler at the entity's id. That one is told at once that
    // the entity exists; whether the running announcement still reaches it depends on where the listener stands (a
    // last listener's walk has ended). Either way it hears of the entity once, as a handler connected before would.
    TEST_F(ComponentApplicationTest, AHandlerConnectedWhileAnEntityIsAnnouncedHearsOfItOnce)
    {
        // Counts the announcements it receives and can run an action from inside one, which is how
        // a handler gets connected in the middle of the walk.
        struct ExistenceListener : VQ::EntityBus::Handler
        {
            void OnEntityExists(const VQ::EntityId&) override
            {
                ++m_heard;
                // Only the connector is given an action; the other two listeners just count.
                if (m_onExists)
                {
                    m_onExists();
                }
            }
            int m_heard = 0;
            std::function<void()> m_onExists;
        };
        VQ::ComponentApplication application;
        ASSERT_NE(application.Create(VQ::ComponentApplication::Descriptor(), WithoutSettingsFiles()), nullptr);
        for (const bool connectorIsLast : { true, false })
        {
            SCOPED_TRACE(connectorIsLast ? "connected by the last listener" : "connected by an earlier listener");
            auto* entity = new VQ::Entity("announced");
            ExistenceListener late;
            ExistenceListener connector;
            ExistenceListener after;
            // Runs inside the announcement that Init makes and connects at the same id that is
            // being announced. The count of late must come to 1 whether it is told through the
            // connection or reached by the walk.
            connector.m_onExists = [&] { late.BusConnect(entity->GetId()); };
            // Connected before Init, since that is when the entity announces that it exists.
            connector.BusConnect(entity->GetId());
            if (!connectorIsLast)
            {
                after.BusConnect(entity->GetId());
            }
            entity->Init();
            ASSERT_TRUE(late.BusIsConnected());
            EXPECT_EQ(late.m_heard, 1);
            EXPECT_EQ(connector.m_heard, 1);
            late.BusDisconnect();
            connector.BusDisconnect();
            after.BusDisconnect();
            // Deleted directly and not through the application: an initialised entity takes itself
            // out of the registry as it goes.
            delete entity;
        }
        application.Destroy();
    }
} // namespace

namespace
{
    // The descriptor's first version stored the record mode under another name and type; the load converts the
    // element and must carry its value over, not load the converted element empty and report it.
    TEST(ComponentApplicationDescriptor, AFirstVersionRecordModeLoadsIntoTheRecordingMode)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context;
        // Reflected without an application, so no record stands behind the factory; a load in
        // place doesn't need one, as the caller brings the object.
        VQ::ComponentApplication::Descriptor::Reflect(&context, nullptr);
        // The old element may be stored under the unsigned or the signed 32-bit type, and both
        // have to convert.
        for (const VQ::Uuid& storedType : { VQ::VqTypeInfo<VQ::u32>::Uuid(), VQ::VqTypeInfo<VQ::s32>::Uuid() })
        {
            // A document of version 1 written by hand: its only element has the old field name
            // recordsMode, the value 3 and the type under test.
            const std::string text = std::string("<ObjectStream version=\"3\">\n<Class name=\"ComponentApplication::Descriptor\" version=\"1\" type=\"") +
                VQ::ComponentApplication::Descriptor::TYPEINFO_Uuid().ToFixedString().c_str() + "\">\n<Class name=\"int\" field=\"recordsMode\" value=\"3\" type=\"" +
                storedType.ToFixedString().c_str() + "\"/>\n</Class>\n</ObjectStream>\n";
            VQ::IO::MemoryStream stream(text.data(), text.size());
            VQ::ComponentApplication::Descriptor descriptor;
            // Differs from the stored 3, so a load that leaves the field alone is noticed.
            descriptor.m_recordingMode = 1;
            trace.Clear();
            EXPECT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(stream, &context, VQ::ComponentApplication::Descriptor::TYPEINFO_Uuid(), &descriptor));
            EXPECT_EQ(descriptor.m_recordingMode, 3u) << storedType.ToFixedString().c_str();
            EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
        }
    }

    //! Points at settings, as a document may name any reflected type for an object it points to.
    struct SettingsHolder
    {
        VQ_TYPE_INFO(SettingsHolder, "{5A0C7E21-93B4-4F8D-A6E2-1D7B3C9F0E44}")
        VQ::ComponentApplication::Descriptor* m_settings = nullptr;
        VQ::DynamicSerializableField m_any;
        VQStd::vector<VQ::ComponentApplication::Descriptor*> m_list;
    };

    //! Settings unlike any application's, and a holder pointing at them from each kind of member.
    struct PointingAtHostileSettings
    {
        PointingAtHostileSettings()
        {
            // These values reach a test's output only through the holder, so finding them in an
            // application's descriptor would mean that it had been written to.
            m_hostile.m_blockSize = 4096;
            m_hostile.m_modules.emplace_back();
            m_hostile.m_modules.back().m_dynamicLibraryPath = "libHostile.so";
            // The three members of the holder point at m_hostile in this same object, so an
            // instance has to stay where it was made: a copy would point into its source.
            m_pointing.m_settings = &m_hostile;
            m_pointing.m_any.m_data = &m_hostile;
            m_pointing.m_any.m_typeId = VQ::VqTypeInfo<VQ::ComponentApplication::Descriptor>::Uuid();
            m_pointing.m_list.push_back(&m_hostile);
        }
        // Declared before the holder and so destroyed after it, which keeps the holder's pointers
        // valid for as long as it lives.
        VQ::ComponentApplication::Descriptor m_hostile;
        SettingsHolder m_pointing;
    };

    //! A context whose descriptor factory hands out the application's own record, as the application reflects it.
    void ReflectSettingsHolder(VQ::SerializeContext& context, VQ::ComponentApplication& application)
    {
        // Passing the application ties the context's factory to that application's record; with
        // null in its place the factory returns null.
        VQ::ComponentApplication::Descriptor::Reflect(&context, &application);
        context.Class<SettingsHolder>()
            ->Field("settings", &SettingsHolder::m_settings)
            ->Field("any", &SettingsHolder::m_any)
            ->Field("list", &SettingsHolder::m_list);
    }

    //! The application's record kept what it had, and the holder points at nothing.
    void ExpectUntouchedAndHeldByNone(const VQ::ComponentApplication& application, VQ::u64 blockSize, const SettingsHolder& made)
    {
        // Taken by reference, so what is compared is the living record itself and not a copy made
        // earlier.
        const VQ::ComponentApplication::Descriptor& live = application.GetDescriptor();
        EXPECT_EQ(live.m_blockSize, blockSize) << "the application's settings are untouched";
        EXPECT_TRUE(live.m_modules.empty());
        // When a check fails, the message also says whether the pointer is the application's own
        // record, which two owners would then share.
        EXPECT_EQ(made.m_settings, nullptr) << (made.m_settings == &live ? "the application's record" : "");
        EXPECT_EQ(made.m_any.m_data, nullptr) << (made.m_any.m_data == &live ? "the application's record" : "");
        EXPECT_TRUE(made.m_list.empty()) << "a list holding " << made.m_list.size()
                                         << (made.m_list.size() == 1 && made.m_list[0] == &live ? ", the application's record" : "");
    }

    // The descriptor's factory hands out the living application's own record: a document is loaded into it only as
    // the root of a load, never as an object pointed to, which its holder would take as its own and the document
    // would fill. An object stream with such a pointer, dynamic field or list of pointers, and a JSON document with
    // such a list, leave the application's settings and the holder untouched.
    TEST(ComponentApplicationDescriptor, APointedToDescriptorIsNotLoadedIntoTheApplications)
    {
        VqTest::RecordingTrace trace;
        const PointingAtHostileSettings hostile;
        const SettingsHolder& pointing = hostile.m_pointing;

        // Each row loads a holder in its own format and makes the checks peculiar to it; the
        // checks common to both follow in the loop.
        const struct
        {
            const char* m_row;
            std::function<void(VQ::SerializeContext&, SettingsHolder&)> m_load;
        } rows[] = {
            { "object stream",
              [&pointing, &trace](VQ::SerializeContext& context, SettingsHolder& loaded)
              {
                  VQStd::vector<VQ::u8> bytes;
                  VQ::IO::ByteContainerStream output(&bytes);
                  // Saving follows the pointers, so the settings are written out as objects inside
                  // the document.
                  ASSERT_TRUE(VQ::Utils::SaveObjectToStream(output, VQ::DataStream::StreamXml, &pointing, VQ::VqTypeInfo<SettingsHolder>::Uuid(), &context));
                  // Makes sure that the document really contains the settings; without them the
                  // load would have nothing to refuse and would pass unnoticed.
                  ASSERT_NE(std::string(bytes.begin(), bytes.end()).find("libHostile.so"), std::string::npos);
                  VQ::IO::MemoryStream input(bytes.data(), bytes.size());
                  // Only reports from the load itself are to be counted below.
                  trace.Clear();
                  VQ::Utils::LoadObjectFromStreamInPlace(input, &context, VQ::VqTypeInfo<SettingsHolder>::Uuid(), &loaded);
                  const std::vector<std::string> errors = trace.Errors();
                  // Three refusals are expected, one each for the pointer, the dynamic field and
                  // the list's entry.
                  EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                                [](const std::string& error) { return error.find("its factory gives out an object that lives elsewhere") != std::string::npos; }),
                      3)
                      << ::testing::PrintToString(errors);
              } },
            { "JSON",
              [](VQ::SerializeContext& context, SettingsHolder& loaded)
              {
                  // A registration context of the test's own, filled from the JSON system
                  // component, so nothing depends on a started application.
                  VQ::JsonRegistrationContext registration;
                  VQ::JsonSystemComponent::Reflect(&registration);
                  rapidjson::Document document;
                  document.Parse(R"({ "list": [ { "blockSize": 4096, "modules": [ { "dynamicLibraryPath": "libHostile.so" } ] } ] })");
                  VQ::JsonDeserializerSettings load;
                  load.m_serializeContext = &context;
                  load.m_registrationContext = &registration;
                  const VQ::JsonSerializationResult::ResultCode result =
                      VQ::JsonSerialization::Load(&loaded, VQ::VqTypeInfo<SettingsHolder>::Uuid(), document, load);
                  // Here the refusal is read from the result code, where the other row counts
                  // error reports.
                  EXPECT_EQ(result.GetOutcome(), VQ::JsonSerializationResult::Outcomes::Unsupported) << result.ToString("").c_str();
              } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            // A new context and application for each row, so one load can't influence the next.
            VQ::SerializeContext context;
            auto application = std::make_unique<VQ::ComponentApplication>();
            ReflectSettingsHolder(context, *application);
            // Read before the load, for comparison with what the record holds afterwards.
            const VQ::u64 blockSize = application->GetDescriptor().m_blockSize;
            SettingsHolder loaded;
            row.m_load(context, loaded);
            ExpectUntouchedAndHeldByNone(*application, blockSize, loaded);
        }
    }

    // A clone, a patched object and a dynamic field's copy are their callers' to own and free: none is made through
    // the descriptor's factory, which hands out the living application's record, neither as the object itself nor as
    // one it points to. Each is refused with an error, and the application's settings are left as they were.
    TEST(ComponentApplicationDescriptor, NoCloneOrPatchIsMadeThroughTheDescriptorsFactory)
    {
        using Descriptor = VQ::ComponentApplication::Descriptor;
        VqTest::RecordingTrace trace;
        const PointingAtHostileSettings hostile;
        // What a caller was handed as its own; the application's record is never freed by the test.
        const auto keep = [](auto& owned, SettingsHolder& made, const Descriptor& live)
        {
            if (!owned)
            {
                return;
            }
            // The pointers move into made, which the caller checks after this row's own object has
            // been destroyed; that object is left with made's empty members.
            std::swap(made.m_settings, owned->m_settings);
            std::swap(made.m_any.m_data, owned->m_any.m_data);
            std::swap(made.m_list, owned->m_list);
            // The record belongs to the application, so the field's type id is cleared and made no
            // longer describes it as an object of its own.
            if (made.m_any.m_data == &live)
            {
                made.m_any.m_typeId = VQ::Uuid();
            }
        };
        // For results that should be null. If the application's record did come back, the
        // unique_ptr lets go of it without deleting it, so the test fails on the check alone and
        // not on a double free.
        const auto released = [](auto& owned, const Descriptor& live)
        {
            EXPECT_EQ(owned.get(), nullptr) << (owned.get() == &live ? "the application's record, for the caller to free" : "");
            if (owned.get() == &live)
            {
                owned.release();
            }
        };

        // Each row names a way of copying, the phrase its errors must contain and how many there
        // must be. Three stands for the holder's pointer, dynamic field and list entry, each
        // refused by itself; rows with 1 expect a single refusal.
        const struct
        {
            const char* m_row;
            std::function<void(VQ::SerializeContext&, SettingsHolder&, const Descriptor&)> m_make;
            const char* m_error;
            int m_errors;
        } rows[] = {
            { "clone",
              [&](VQ::SerializeContext& context, SettingsHolder& made, const Descriptor& live)
              {
                  std::unique_ptr<SettingsHolder> clone(
                      static_cast<SettingsHolder*>(context.CloneObject(&hostile.m_pointing, VQ::VqTypeInfo<SettingsHolder>::Uuid())));
                  // The holder is an ordinary class, so its clone is made; what is missing from it
                  // are the three objects it pointed at.
                  ASSERT_NE(clone, nullptr) << "the holder itself is cloned";
                  keep(clone, made, live);
              },
              "is not cloned", 3 },
            { "clone in place",
              [&](VQ::SerializeContext& context, SettingsHolder& made, const Descriptor&)
              { context.CloneObjectInplace(&made, &hostile.m_pointing, VQ::VqTypeInfo<SettingsHolder>::Uuid()); },
              "is not cloned", 3 },
            { "dynamic field copy",
              [&](VQ::SerializeContext& context, SettingsHolder& made, const Descriptor&)
              { made.m_any.CopyDataFrom(hostile.m_pointing.m_any, &context); },
              "is not cloned", 1 },
            { "cloned descriptor",
              [&](VQ::SerializeContext& context, SettingsHolder&, const Descriptor& live)
              {
                  std::unique_ptr<Descriptor> clone(static_cast<Descriptor*>(context.CloneObject(&hostile.m_hostile, VQ::VqTypeInfo<Descriptor>::Uuid())));
                  released(clone, live);
              },
              "is not cloned", 1 },
            { "patch",
              [&](VQ::SerializeContext& context, SettingsHolder& made, const Descriptor& live)
              {
                  VQ::DataPatch patch;
                  const SettingsHolder empty;
                  // Made between an empty holder and the pointing one, so the patch consists of
                  // what the three members point at. Creating it succeeds, and the refusal comes
                  // when it is applied.
                  ASSERT_TRUE(patch.Create(&empty, &hostile.m_pointing, {}, {}, &context));
                  std::unique_ptr<SettingsHolder> patched(patch.Apply(&empty, &context));
                  EXPECT_EQ(patched, nullptr) << "an object without what the patch gives it is not handed out";
                  keep(patched, made, live);
              },
              // The pointer, the list's entry and the dynamic field's object each would be the application's record.
              "DataPatch has been aborted", 3 },
            { "patch of a holder pointing at settings",
              [&](VQ::SerializeContext& context, SettingsHolder& made, const Descriptor& live)
              {
                  // The holder is stored as a copy, which its clone makes without what it points at: a patch
                  // without those values would apply as if whole. None is made, and one made before is emptied
                  // rather than kept half old.
                  VQ::DataPatch patch;
                  const SettingsHolder empty;
                  VQ::u32 seven = 7;
                  SettingsHolder holding;
                  // A harmless value first, so that the patch holds something when the second
                  // Create fails and the test can see it being emptied.
                  holding.m_any.Set(&seven);
                  ASSERT_TRUE(patch.Create(&empty, &holding, {}, {}, &context));
                  ASSERT_FALSE(patch.IsEmpty());
                  // Now the field points at a holder which itself points at the settings, so the
                  // refused objects lie one level further down.
                  holding.m_any.Set(const_cast<SettingsHolder*>(&hostile.m_pointing));
                  EXPECT_FALSE(patch.Create(&empty, &holding, {}, {}, &context));
                  EXPECT_TRUE(patch.IsEmpty()) << patch.GetPatchMap().size() << " values kept";
                  std::unique_ptr<SettingsHolder> patched(patch.Apply(&empty, &context));
                  ASSERT_NE(patched, nullptr) << "an empty patch applies as the source";
                  EXPECT_FALSE(patched->m_any.IsValid());
                  keep(patched, made, live);
              },
              "is not cloned", 3 },
            { "data element",
              [&](VQ::SerializeContext& context, SettingsHolder& made, const Descriptor&)
              {
                  VQ::Serialize::DataElementNode node;
                  node.SetName("holder");
                  ASSERT_TRUE(node.Convert<SettingsHolder>(context));
                  // Storing the holder in the node works; it is reading it back that has to create
                  // the objects pointed at.
                  ASSERT_TRUE(node.SetData(context, hostile.m_pointing));
                  EXPECT_FALSE(node.GetData(made)) << "the stored holder is not read";
              },
              "is not created as the object pointed to", 1 },
            { "patched descriptor",
              [&](VQ::SerializeContext& context, SettingsHolder&, const Descriptor& live)
              {
                  VQ::DataPatch patch;
                  const Descriptor empty;
                  ASSERT_TRUE(patch.Create(&empty, &hostile.m_hostile, {}, {}, &context));
                  std::unique_ptr<Descriptor> patched(patch.Apply(&empty, &context));
                  released(patched, live);
              },
              "DataPatch has been aborted", 1 },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            VQ::SerializeContext context;
            VQ::DataPatch::Reflect(&context);
            auto application = std::make_unique<VQ::ComponentApplication>();
            ReflectSettingsHolder(context, *application);
            const VQ::u64 blockSize = application->GetDescriptor().m_blockSize;
            SettingsHolder made;
            // Drops what reflection and construction reported, so only errors of the copying
            // itself are counted.
            trace.Clear();
            row.m_make(context, made, application->GetDescriptor());
            ExpectUntouchedAndHeldByNone(*application, blockSize, made);
            const std::vector<std::string> errors = trace.Errors();
            // An error counts only if it contains both the row's phrase and the common reason, so
            // an unrelated failure can't make up the number.
            const auto named = std::count_if(errors.begin(), errors.end(),
                [&row](const std::string& error)
                { return error.find(row.m_error) != std::string::npos && error.find("gives out an object that lives elsewhere") != std::string::npos; });
            EXPECT_EQ(named, row.m_errors) << ::testing::PrintToString(errors);
        }
    }

    // A context may outlive the application whose descriptor it loads into, and two applications may each reflect
    // one: a load reaches the descriptor of the context's own application while that lives, and is refused after.
    TEST(ComponentApplicationDescriptor, ALoadReachesOnlyTheDescriptorOfTheContextsLivingApplication)
    {
        using Descriptor = VQ::ComponentApplication::Descriptor;
        VqTest::RecordingTrace trace;
        // Asks the factory directly, as a load would. If the class or its factory is missing, the
        // result is the context's own address, which is neither null nor a descriptor, so the
        // checks on it fail and can't mistake this for a refusal.
        const auto createdBy = [](VQ::SerializeContext& context) -> void*
        {
            const VQ::Serialize::ClassData* classData = context.FindClassData(Descriptor::TYPEINFO_Uuid());
            return classData && classData->m_factory ? classData->m_factory->Create("descriptor") : &context;
        };
        // Loads a document of version 2 with nothing but a block size. The object to fill comes
        // from the factory, so on success the result is the address of the application's record,
        // which the test must not delete.
        const auto load = [](VQ::SerializeContext& context, const char* blockSize)
        {
            const std::string text = std::string("<ObjectStream version=\"3\">\n<Class name=\"ComponentApplication::Descriptor\" version=\"2\" type=\"") +
                Descriptor::TYPEINFO_Uuid().ToFixedString().c_str() + "\">\n<Class name=\"u64\" field=\"blockSize\" value=\"" + blockSize +
                "\" type=\"" + VQ::VqTypeInfo<VQ::u64>::Uuid().ToFixedString().c_str() + "\"/>\n</Class>\n</ObjectStream>\n";
            VQ::IO::MemoryStream input(text.data(), text.size());
            return VQ::Utils::LoadObjectFromStream<Descriptor>(input, &context);
        };

        // Declared before the applications, so the contexts outlive them even without the explicit
        // resets.
        VQ::SerializeContext firstContext, secondContext, unboundContext;
        auto first = std::make_unique<VQ::ComponentApplication>();
        auto second = std::make_unique<VQ::ComponentApplication>();
        Descriptor::Reflect(&firstContext, first.get());
        Descriptor::Reflect(&secondContext, second.get());
        EXPECT_EQ(createdBy(secondContext), &second->GetDescriptor());
        // Only the second application ends. Its context has to notice that, while the first
        // context keeps giving out its own application's record.
        second.reset();

        ASSERT_EQ(createdBy(firstContext), &first->GetDescriptor());
        ASSERT_EQ(createdBy(secondContext), nullptr) << "its application is gone";
        Descriptor::Reflect(&unboundContext, nullptr);
        EXPECT_EQ(createdBy(unboundContext), nullptr);
        ASSERT_EQ(createdBy(firstContext), &first->GetDescriptor()) << "a context without an application changes no other";
        EXPECT_EQ(load(firstContext, "4096"), &first->GetDescriptor());
        EXPECT_EQ(first->GetDescriptor().m_blockSize, 4096u);
        trace.Clear();
        // With no record to load into, the load fails with an assert and returns null; it doesn't
        // make a descriptor of its own in its place.
        EXPECT_EQ(load(secondContext, "8192"), nullptr);
        EXPECT_TRUE(trace.HasAssert("returned a NULL pointer")) << ::testing::PrintToString(trace.Asserts());

        // Now the first application goes as well, and its context, which has just been used for a
        // successful load, must refuse from here on.
        first.reset();
        ASSERT_EQ(createdBy(firstContext), nullptr);
        EXPECT_EQ(load(firstContext, "4096"), nullptr);
    }
} // namespace

namespace
{
    // Game code told, while the application stops, that an entity goes may stop the application itself (a
    // shutdown request on a lost player): the stop under way is the only one, and a start afterwards works.
    TEST_F(ComponentApplicationTest, AListenerOfAnEntityGoingAsTheApplicationStopsMayAskItToStop)
    {
        VQ::ComponentApplication application;
        ASSERT_NE(application.Create(VQ::ComponentApplication::Descriptor(), WithoutSettingsFiles()), nullptr);
        for (VQ::u64 id : { 41u, 42u, 43u })
        {
            auto* entity = new VQ::Entity(VQ::EntityId(id), "in the world");
            // Init registers each entity with the application, so they are all still there when
            // Destroy begins.
            entity->Init();
        }
        struct Stopping : VQ::EntitySystemBus::Handler
        {
            VQ::ComponentApplication* m_application = nullptr;
            int m_heard = 0;
            void OnEntityDestruction(const VQ::EntityId&) override
            {
                // Only the first destruction heard asks for another stop. That nested Destroy has
                // to return without a teardown of its own, while the outer one goes on with the
                // remaining entities.
                if (++m_heard == 1)
                {
                    m_application->Destroy();
                }
            }
        } stopping;
        stopping.m_application = &application;
        stopping.BusConnect();
        application.Destroy();
        stopping.BusDisconnect();
        // Entities 41, 42 and 43 make up the three; the system entity was not initialised in this
        // test and adds nothing to the count.
        EXPECT_EQ(stopping.m_heard, 3) << "each entity goes once";
        EXPECT_EQ(application.FindEntity(VQ::EntityId(VQ::SystemEntityId)), nullptr);
        // Destroy has closed queueing on the buses, so it is opened again before the start that
        // shows the application is still usable.
        VQ::TickBus::AllowFunctionQueuing(true);
        VQ::SystemTickBus::AllowFunctionQueuing(true);
        ASSERT_NE(application.Create(VQ::ComponentApplication::Descriptor(), WithoutSettingsFiles()), nullptr);
        application.Tick();
        application.Destroy();
        VQ::TickBus::AllowFunctionQueuing(true);
        VQ::SystemTickBus::AllowFunctionQueuing(true);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }
} // namespace
