/*
 * Runs real applications inside the test process and checks what they install, in which order, and
 * what they take away again. The fixture tests write a temporary project and pass its folder on a
 * command line; most of the others use an application that is constructed but not started. The
 * services under test are process-wide, so the order matters: the file IO comes with the
 * constructor and goes with the destructor, while the system entity and the asset manager live
 * from Start to Stop. For that reason many tests put the application in an inner block and look at
 * the process after it. Small listeners on the buses record what the application announces.
 */
#include <VqFramework/Application/Application.h>
#include <VqFramework/Device/DeviceAttributeRegistrarInterface.h>

#include <VqCore/IO/Streamer/StreamerComponent.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqFramework/Archive/ArchiveFileIO.h>
#include <VqFramework/Archive/IArchive.h>
#include <VqFramework/Asset/AssetCatalogComponent.h>
#include <VqFramework/Asset/AssetSystemComponent.h>
#include <VqFramework/Asset/CustomAssetTypeComponent.h>
#include <VqFramework/FileTag/FileTagComponent.h>
#include <VqFramework/Input/System/InputSystemComponent.h>
#include <VqFramework/PaintBrush/PaintBrushSystemComponent.h>
#include <VqFramework/Spawnable/SpawnableSystemComponent.h>
#include <VqFramework/StreamingInstall/StreamingInstall.h>
#include <VqFramework/Asset/AssetSystemComponentHelper.h>
#include <VqFramework/Network/SocketConnection.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/FreePort.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/RefusedThreads.h>

#include <VqCore/Asset/AssetManagerComponent.h>
#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Console/IConsole.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/NativeUI/NativeUIRequests.h>
#include <VqCore/Settings/SettingsRegistryOriginTracker.h>
#include <VqFramework/InstancePool/InstancePoolManager.h>
#include <VqFramework/Metrics/MetricsPlainTextNameRegistration.h>
#include <VqFramework/Physics/Material/MaterialAsset.h>
#include <VqFramework/Physics/Material/MaterialSystemComponent.h>
#include <VqFramework/Script/ScriptComponent.h>
#include <VqFramework/Script/ScriptRemoteDebugging.h>
#include <VqCore/Jobs/JobManagerComponent.h>
#include <VqCore/Script/ScriptSystemComponent.h>
#include <VqCore/Slice/SliceAsset.h>
#include <VqCore/Slice/SliceSystemComponent.h>
#include <VqFramework/Components/VqFrameworkConfigurationSystemComponent.h>
#include <VqFramework/Entity/GameEntityContextComponent.h>
#include <VqFramework/Render/GameIntersectorComponent.h>
#include <VqFramework/Scene/Scene.h>
#include <VqFramework/Scene/SceneSystemComponent.h>
#include <VqCore/Task/TaskGraphSystemComponent.h>
#include <VqCore/Settings/CommandLine.h>
#include <VqCore/UserSettings/UserSettingsComponent.h>
#include <VqCore/Utils/EnginePaths.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
    using VqFramework::Application;

    //! argc and argv as main receives them, backed by strings that outlive the application.
    class Arguments
    {
    public:
        // The pointers are taken only after the strings have moved into the member, since a short
        // string may hold its characters inside itself and moving it would change their address.
        // With "tool" and "--local" the count is 2 and the pointer list has three entries, the
        // last one null, as main receives it.
        explicit Arguments(std::vector<std::string> arguments)
            : m_arguments(std::move(arguments))
        {
            for (std::string& argument : m_arguments)
            {
                m_pointers.push_back(argument.data());
            }
            m_pointers.push_back(nullptr);
            m_argc = static_cast<int>(m_arguments.size());
            m_argv = m_pointers.data();
        }
        // Both accessors hand out the address of a member, so a callee that rewrites argc or argv
        // changes this object, and the object has to outlive whoever keeps the pointers.
        int* Argc() { return &m_argc; }
        char*** Argv() { return &m_argv; }

    private:
        // m_pointers points into these strings and m_argv into m_pointers, so neither vector may
        // change once the constructor is done.
        std::vector<std::string> m_arguments;
        std::vector<char*> m_pointers;
        int m_argc = 0;
        char** m_argv = nullptr;
    };

    // Gives each test a project folder of its own and insists on a process without a file IO at
    // the start.
    class ApplicationTests : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // An application leaves a file IO that is already installed alone, so one left behind
            // by an earlier test would make the checks here look at the wrong object. The fatal
            // form keeps the test body from running in that case.
            ASSERT_EQ(VQ::IO::FileIOBase::GetInstance(), nullptr);
            m_project.Write("project.json", R"({ "project_name": "RobotProject" })");
        }

        // As a fixture member the folder outlives the applications made in a test body, so the
        // project is still on disk while they shut down.
        VqTest::SettingsTempFolder m_project;
    };

    // Goes the whole way from a source file to a compiled status: start the application, launch
    // the processor as another process, connect to it over a socket, then ask for a synchronous
    // compile through the request bus. Each step needs the one before it, so the steps in between
    // use fatal checks.
    TEST_F(ApplicationTests, AssetSystemCompilesThroughTheStartedApplication)
    {
        using namespace VqFramework::AssetSystem;
        m_project.Write("Assets/robot.usda", "#usda 1.0\n");
        Arguments arguments({ "tool", "--project-path=" + m_project.Path() });
        Application application(arguments.Argc(), arguments.Argv());
        application.Start(Application::Descriptor(), Application::StartupParameters());
        ASSERT_TRUE(application.IsStarted());
        EXPECT_NE(application.GetSystemEntity()->FindComponent(AssetSystemComponent::RTTI_Type()), nullptr);
        EXPECT_NE(VqFramework::SocketConnection::GetInstance(), nullptr);

        // The stand-in asset processor on a port of its own, serving this project.
        const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
        const std::string projectArgument = "--project-path=" + m_project.Path();
        const std::string portArgument = "--port=" + std::to_string(port);
        // The process gets the same project folder as the application and the same port that the
        // connection settings name below; if either differed, the two would not meet.
        ASSERT_TRUE(StartDazazIredizireProcess({ VQ_PAVANE_PATH, "--start-hidden", projectArgument.c_str(), portArgument.c_str() }, true));

        ConnectionSettings settings;
        settings.projectName = VQ::Utils::GetProjectName().c_str();
        settings.processorPort = port;
        settings.connectTimeout = 30.0f;
        // The test has launched the processor itself, so a failed connection has to fail the test
        // and not bring up another processor.
        settings.launchOnFailedConnect = false;
        // Starts as false, so only an answer written through the bus lets the test go on. The
        // status below starts as unknown for the same reason.
        bool established = false;
        AssetSystemRequestBus::BroadcastResult(established, &AssetSystemRequests::EstablishDazazIredizireConnection, settings);
        ASSERT_TRUE(established);
        AssetStatus status = AssetStatus_Unknown;
        // The path is relative to the project folder, where the file was written as
        // Assets/robot.usda at the top of the test.
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/robot.usda"));
        EXPECT_EQ(status, AssetStatus_Compiled);

        application.Stop();
        // The socket connection belongs to the started state: it was there after Start and has to
        // be gone after Stop, while the application object still exists.
        EXPECT_EQ(VqFramework::SocketConnection::GetInstance(), nullptr);
    }

    TEST_F(ApplicationTests, StartsWithTheProjectFromTheCommandLineAndStops)
    {
        // A switch takes the value that follows it, so the positional path comes first.
        Arguments arguments({ "tool", "import.json", "--project-path=" + m_project.Path(), "--local" });
        {
            // The inner block ends the application's life before the last three checks, which look
            // at what the destructor leaves behind.
            Application application(arguments.Argc(), arguments.Argv());
            // These checks come before Start on purpose: the constructor alone installs the file
            // IO, the direct file IO and the archive.
            VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
            ASSERT_NE(fileIO, nullptr);
            EXPECT_NE(VQ::IO::FileIOBase::GetDirectInstance(), nullptr);
            EXPECT_TRUE(fileIO->RTTI_IsTypeOf(VQ::IO::ArchiveFileIO::RTTI_Type())) << "the archive file IO serves the process";
            EXPECT_TRUE(VQ::IO::FileIOBase::GetDirectInstance()->RTTI_IsTypeOf(VQ::IO::LocalFileIO::RTTI_Type()));
            EXPECT_NE(VQ::Interface<VQ::IO::IArchive>::Get(), nullptr);

            application.Start(Application::Descriptor(), Application::StartupParameters());
            EXPECT_TRUE(application.IsStarted());
            ASSERT_NE(application.GetSystemEntity(), nullptr);
            EXPECT_NE(application.GetSystemEntity()->FindComponent(VQ::JobManagerComponent::RTTI_Type()), nullptr);
            EXPECT_EQ(application.GetSystemEntity()->GetState(), VQ::Entity::State::Active);
            EXPECT_EQ(std::string(VQ::Utils::GetProjectPath().c_str()), m_project.Path());
            ASSERT_NE(fileIO->GetAlias("@projectroot@"), nullptr);
            EXPECT_EQ(std::string(fileIO->GetAlias("@projectroot@")), m_project.Path());

            // The import reads and writes project files through the process-wide file IO.
            VQ::IO::HandleType handle = 0;
            const std::string written = m_project.Path("Assets/robot.usda");
            ASSERT_TRUE(fileIO->Open(written.c_str(), VQ::IO::OpenMode::Write | VQ::IO::OpenMode::Text, handle));
            // Ten is the length of the text with its line break and without the terminating zero.
            EXPECT_TRUE(fileIO->Write(handle, "#usda 1.0\n", 10));
            EXPECT_TRUE(fileIO->Close(handle));
            ASSERT_TRUE(fileIO->Open(written.c_str(), VQ::IO::OpenMode::Read, handle));
            // Sixteen zeroed bytes leave a terminator behind the ten that are read, which the
            // string comparison below relies on.
            char text[16] = {};
            EXPECT_TRUE(fileIO->Read(handle, text, 10, true));
            EXPECT_STREQ(text, "#usda 1.0\n");
            EXPECT_TRUE(fileIO->Close(handle));

            const VQ::CommandLine* commandLine = application.ReadCommandLine();
            ASSERT_NE(commandLine, nullptr);
            EXPECT_TRUE(commandLine->HasSwitch("local"));
            // Of the four arguments the program name is not counted and two are switches, so
            // import.json is the one positional value. Placed after --local it would have become
            // that switch's value.
            ASSERT_EQ(commandLine->GetNumMiscValues(), 1u);
            EXPECT_EQ(commandLine->GetMiscValue(0), "import.json");

            VqFramework::ApplicationRequests* requests = VqFramework::ApplicationRequestBus::FindFirstHandler();
            // The bus has to lead to this very object, since code elsewhere reaches the
            // application through it and not through a pointer.
            EXPECT_EQ(requests, &application);

            application.Stop();
            EXPECT_FALSE(application.IsStarted());
            EXPECT_EQ(VQ::IO::FileIOBase::GetInstance(), fileIO) << "the file IO outlives Stop";
            // A second Stop finds nothing left to stop and has to return quietly; the destructor
            // then still has the file IO to remove.
            application.Stop();
        }
        // Stop left the file IO in place, so it is the destructor that clears these three
        // process-wide pointers.
        EXPECT_EQ(VQ::IO::FileIOBase::GetInstance(), nullptr);
        EXPECT_EQ(VQ::IO::FileIOBase::GetDirectInstance(), nullptr);
        EXPECT_EQ(VQ::Interface<VQ::IO::IArchive>::Get(), nullptr);
    }

    // Describes the application to the lifecycle matrix through four functions: make one, start
    // it, stop it, and put its state into words.
    TEST_F(ApplicationTests, StartAndStopInEveryOrderLeaveOneStartedApplicationOrNone)
    {
        Arguments arguments({ "tool", "--project-path=" + m_project.Path() });
        VqTest::LifecycleCalls<Application> calls;
        // The applications made here share one argument object by reference, so it is declared
        // first and outlives them all.
        calls.make = [&arguments] { return std::make_unique<Application>(arguments.Argc(), arguments.Argv()); };
        calls.start = [](Application& application)
        {
            // Start returns nothing that is used here, so success is read back from the
            // application afterwards.
            application.Start(Application::Descriptor(), Application::StartupParameters());
            return application.IsStarted();
        };
        calls.stop = [](Application& application) { application.Stop(); };
        // Puts everything that start and stop may change into one text, so that two states can be
        // compared as strings and a mismatch can be read. A stopped application, for example,
        // gives "not started, system entity none, file IO installed, asset manager absent". The
        // component count shows a system entity that was built only in part.
        calls.state = [](Application& application)
        {
            const VQ::Entity* system = application.GetSystemEntity();
            return std::string(application.IsStarted() ? "started" : "not started") + ", system entity " +
                (system ? std::to_string(static_cast<int>(system->GetState())) + " with " + std::to_string(system->GetComponents().size()) +
                            " components"
                        : std::string("none")) +
                ", file IO " + (VQ::IO::FileIOBase::GetInstance() ? "installed" : "absent") + ", asset manager " +
                (VQ::Data::AssetManager::IsReady() ? "ready" : "absent");
        };
        VqTest::RunLifecycleMatrix(calls);
        // After the matrix no application may be left, so the file IO of the constructor and the
        // asset manager of Start both have to be gone.
        EXPECT_EQ(VQ::IO::FileIOBase::GetInstance(), nullptr);
        EXPECT_FALSE(VQ::Data::AssetManager::IsReady());
    }

    //! Calls its function when the application announces that it stops.
    class StoppingListener : public VqFramework::ApplicationLifecycleEventBus::Handler
    {
    public:
        // The callback is stored before the bus connection is made, so a notice can't arrive while
        // the function is still empty. The destructor keeps the reverse order: it leaves the bus
        // before the callback is destroyed.
        explicit StoppingListener(std::function<void()> callback)
            : m_callback(std::move(callback))
        {
            BusConnect();
        }
        ~StoppingListener() override { BusDisconnect(); }
        void OnApplicationStopping() override { m_callback(); }

    private:
        std::function<void()> m_callback;
    };

    // A listener of the stopping notice may stop the application itself (a shutdown hook calling
    // the common exit path): that inner call must neither announce again nor tear down twice.
    TEST_F(ApplicationTests, StopAskedForFromTheStoppingNoticeStopsOnce)
    {
        Arguments arguments({ "tool", "--project-path=" + m_project.Path() });
        Application application(arguments.Argc(), arguments.Argv());
        int notices = 0;
        // Declared after the application and the counter it refers to, so it is destroyed before
        // them and its references stay valid for as long as it can be called.
        StoppingListener listener(
            [&]
            {
                ++notices;
                EXPECT_NE(application.GetSystemEntity(), nullptr) << "the component application is still up";
                // This call runs inside the outer Stop. Had it announced again, this callback
                // would be entered anew and the count would pass 1.
                application.Stop();
            });
        application.Start(Application::Descriptor(), Application::StartupParameters());
        ASSERT_TRUE(application.IsStarted());
        application.Stop();
        EXPECT_EQ(notices, 1);
        EXPECT_FALSE(application.IsStarted());
        EXPECT_EQ(application.GetSystemEntity(), nullptr);
        // The second run shows that the guard against the nested call is released once Stop is
        // done: the application starts again, and its next Stop gives exactly one more notice,
        // which brings the count to 2.
        application.Start(Application::Descriptor(), Application::StartupParameters());
        EXPECT_TRUE(application.IsStarted()) << "a stopped application starts again";
        application.Stop();
        EXPECT_EQ(notices, 2);
    }

    //! Hears what the application asks of every catalog.
    class CatalogListener : public VQ::Data::AssetCatalogRequestBus::Handler
    {
    public:
        // Connects for its whole lifetime, so a listener made before the application also hears
        // what happens during construction and shutdown.
        CatalogListener() { BusConnect(); }
        ~CatalogListener() override { BusDisconnect(); }
        bool LoadCatalog(const char* catalogRegistryFile) override
        {
            // Kept as a string of its own, so the checks can read the name after the call has
            // returned.
            m_loaded.push_back(catalogRegistryFile);
            // Answers false because it loads nothing; the tests that use it still expect the start
            // to succeed.
            return false;
        }
        void StopMonitoringAssets() override { ++m_stops; }

        std::vector<std::string> m_loaded;
        int m_stops = 0;
    };

    //! Hears which component types the application lets metrics name.
    class MetricsListener : public VqFramework::MetricsPlainTextNameRegistrationBus::Handler
    {
    public:
        MetricsListener() { BusConnect(); }
        ~MetricsListener() override { BusDisconnect(); }
        // Keeps each call as a separate list, so a test can tell one broadcast of many types from
        // many broadcasts of one.
        void RegisterForNameSending(const VQStd::vector<VQ::Uuid>& typeIds) override { m_calls.push_back(typeIds); }
        std::vector<VQStd::vector<VQ::Uuid>> m_calls;
    };

    // Compares the running application before and after a second Start: same system entity, same
    // number of catalog loads, and one report.
    TEST_F(ApplicationTests, ASecondStartIsRefusedWithoutLoadingTheCatalogAgain)
    {
        Arguments arguments({ "tool", "--project-path=" + m_project.Path() });
        CatalogListener listener;
        Application application(arguments.Argc(), arguments.Argv());
        application.Start(Application::Descriptor(), Application::StartupParameters());
        ASSERT_TRUE(application.IsStarted());
        ASSERT_EQ(listener.m_loaded.size(), 1u);
        const VQ::Entity* system = application.GetSystemEntity();
        {
            // The trace lives only around the second Start, so the one assert it counts can't come
            // from the first start or from Stop.
            VqTest::RecordingTrace trace;
            application.Start(Application::Descriptor(), Application::StartupParameters());
            EXPECT_EQ(trace.Asserts().size(), 1u) << "the second start is reported";
        }
        EXPECT_TRUE(application.IsStarted());
        // Comparing the pointer, not just its presence, rules out that the second call built a new
        // system entity in place of the running one.
        EXPECT_EQ(application.GetSystemEntity(), system);
        EXPECT_EQ(listener.m_loaded.size(), 1u) << "the catalog was loaded again over the running one";
        application.Stop();
    }

    // Follows one application through its three stages: what the constructor installs, what Start
    // adds and in which order, and what Stop and the destructor each remove.
    TEST_F(ApplicationTests, StartsTheFrameworkServicesLoadsTheCatalogAndRemovesWhatItInstalled)
    {
        // Made before the application and checked after its end, so asserts raised during
        // construction, start, stop and destruction are all counted by the last line of the test.
        VqTest::RecordingTrace trace;
        Arguments arguments({ "tool", "--project-path=" + m_project.Path() });
        CatalogListener listener;
        MetricsListener metrics;
        {
            Application application(arguments.Argc(), arguments.Argv());
            // The services checked before Start belong to the constructor. They stay through Stop
            // and are checked for removal only after the inner block.
            EXPECT_NE(VQ::Interface<VQ::NativeUI::NativeUIRequests>::Get(), nullptr);
            EXPECT_NE(VQ::Interface<VQ::InstancePoolManagerInterface>::Get(), nullptr);
            ASSERT_NE(VQ::Interface<VQ::SettingsRegistryOriginTracker>::Get(), nullptr);
            ASSERT_NE(VQ::Interface<VQ::IConsole>::Get(), nullptr);
            for (const char* command : { "sr_regset", "sr_regremove", "sr_regdump", "sr_regdumpall", "sr_regset_file", "sr_dump_origin" })
            {
                EXPECT_TRUE(VQ::Interface<VQ::IConsole>::Get()->HasCommand(command)) << command;
            }

            application.Start(Application::Descriptor(), Application::StartupParameters());
            ASSERT_TRUE(application.IsStarted());
            EXPECT_TRUE(VQ::Data::AssetManager::IsReady()) << "the asset manager component is a required system component";
            ASSERT_NE(VQ::Interface<VqFramework::DeviceAttributeRegistrarInterface>::Get(), nullptr) << "the framework module requires the device attributes";
            EXPECT_NE(VQ::Interface<VqFramework::DeviceAttributeRegistrarInterface>::Get()->FindDeviceAttribute("RAM"), nullptr);
            ASSERT_NE(application.GetSerializeContext(), nullptr);
            EXPECT_NE(application.GetSerializeContext()->FindClassData(VQ::VqTypeInfo<VQ::DataPatch>::Uuid()), nullptr);
            ASSERT_NE(application.GetBehaviorContext(), nullptr);
            for (const char* bus : { "ConsoleRequestBus", "ConsoleNotificationBus", "TransformBus" })
            {
                EXPECT_NE(application.GetBehaviorContext()->FindEBusByReflectedName(bus), nullptr) << bus << " is reflected at start-up";
            }
            // Asks the application for its own list, so a type added there is checked here without
            // a change to the test. It also backs the order checks below, which can't tell by
            // themselves that a type is missing.
            for (const VQ::Uuid& required : application.GetRequiredSystemComponents())
            {
                EXPECT_NE(application.GetSystemEntity()->FindComponent(required), nullptr) << required.ToFixedString().c_str();
            }
            // The manager comes up after the streamer and the job workers it needs, and before the components that register handlers.
            std::vector<VQ::Uuid> order;
            for (const VQ::Component* component : application.GetSystemEntity()->GetComponents())
            {
                order.push_back(component->RTTI_GetType());
            }
            // Turns a component type into its position in the system entity, 0 for the first. A
            // type that isn't found gives the size of the list and so would pass as the later one
            // of a pair; the loop above has already shown that the types compared here are
            // present.
            const auto at = [&order](const VQ::Uuid& type) { return std::find(order.begin(), order.end(), type) - order.begin(); };
            EXPECT_LT(at(VQ::StreamerComponent::RTTI_Type()), at(VQ::AssetManagerComponent::RTTI_Type()));
            EXPECT_LT(at(VQ::JobManagerComponent::RTTI_Type()), at(VQ::AssetManagerComponent::RTTI_Type()));
            EXPECT_LT(at(VQ::AssetManagerComponent::RTTI_Type()), at(VqFramework::CustomAssetTypeComponent::RTTI_Type()));
            EXPECT_LT(at(VQ::AssetManagerComponent::RTTI_Type()), at(VqFramework::AssetCatalogComponent::RTTI_Type()));
            // The checks chain together: asset manager before catalog, catalog before slices,
            // slices before the game entity context, and that before the intersector.
            EXPECT_LT(at(VqFramework::AssetCatalogComponent::RTTI_Type()), at(VQ::SliceSystemComponent::RTTI_Type()));
            // A handler registered for the type is what shows that the slice component did its
            // part in the start, beyond merely being in the list.
            EXPECT_NE(VQ::Data::AssetManager::Instance().GetHandler(VQ::SliceAsset::RTTI_Type()), nullptr) << "slices are loadable";
            EXPECT_NE(VQ::Data::AssetManager::Instance().GetHandler(VQ::DynamicSliceAsset::RTTI_Type()), nullptr);
            EXPECT_LT(at(VQ::SliceSystemComponent::RTTI_Type()), at(VqFramework::GameEntityContextComponent::RTTI_Type()));
            VqFramework::EntityContext* game = nullptr;
            VqFramework::GameEntityContextRequestBus::BroadcastResult(game, &VqFramework::GameEntityContextRequests::GetGameContext);
            ASSERT_NE(game, nullptr) << "the game entity context is up";
            ASSERT_NE(game->GetEntityOwnershipService(), nullptr);
            EXPECT_TRUE(game->GetEntityOwnershipService()->IsInitialized());
            // The scene is looked up from the context's id, which proves that the context was tied
            // to a scene and that both were not just created side by side.
            const VQStd::shared_ptr<VqFramework::Scene> mainScene = VqFramework::EntityContext::FindContainingScene(game->GetContextId());
            ASSERT_NE(mainScene, nullptr) << "the game lives in the main scene";
            EXPECT_NE(mainScene->FindSubsystem<VqFramework::RenderGeometry::Intersector*>(), nullptr) << "with the game's intersector";
            EXPECT_LT(at(VqFramework::GameEntityContextComponent::RTTI_Type()), at(VqFramework::RenderGeometry::GameIntersectorComponent::RTTI_Type()));
            EXPECT_LT(at(VqFramework::AssetCatalogComponent::RTTI_Type()), at(Physics::MaterialSystemComponent::RTTI_Type()));
            EXPECT_NE(VQ::Data::AssetManager::Instance().GetHandler(Physics::MaterialAsset::RTTI_Type()), nullptr);
            EXPECT_LT(at(VqFramework::AssetCatalogComponent::RTTI_Type()), at(VqFramework::SpawnableSystemComponent::RTTI_Type()));
            EXPECT_NE(VQ::Data::AssetManager::Instance().GetHandler(VqFramework::Spawnable::RTTI_Type()), nullptr) << "spawnables are loadable";
            EXPECT_NE(VqFramework::SpawnableEntitiesInterface::Get(), nullptr);
            EXPECT_EQ(application.GetSettingsRegistry()->GetType("/ZENO/Application/LifecycleEvents/CriticalAssetsCompiled").m_type,
                VQ::SettingsRegistryInterface::Type::Object)
                << "the root spawnable's lifecycle event is declared, so its handler registers without a warning";

            VQStd::string cacheRoot;
            ASSERT_TRUE(application.GetSettingsRegistry()->Get(cacheRoot, "/ZENO/Runtime/FilePaths/CacheRootFolder"));
            ASSERT_EQ(listener.m_loaded.size(), 1u);
            // The path is the cache root from the settings with a fixed file name behind it: a
            // root of /p/Cache would give /p/Cache/assetcatalog.xml.
            EXPECT_EQ(listener.m_loaded[0], std::string(cacheRoot.c_str()) + "/assetcatalog.xml");
            // Zero here and one after Stop: the end of monitoring is asked for at shutdown, and
            // only once.
            EXPECT_EQ(listener.m_stops, 0);
            ASSERT_EQ(metrics.m_calls.size(), 1u) << "one broadcast of the names at start";
            // The number, the first and the last entry pin the list of names, so adding a type to
            // that list means changing this test. It is not the list of required system
            // components: that one has 21 entries and does not hold the script component found
            // last here.
            EXPECT_EQ(metrics.m_calls[0].size(), 16u);
            EXPECT_EQ(metrics.m_calls[0].front(), VQ::StreamerComponent::RTTI_Type());
            EXPECT_EQ(metrics.m_calls[0].back(), VqFramework::ScriptComponent::RTTI_Type());

            application.Stop();
            EXPECT_EQ(listener.m_stops, 1);
            // What Start brought up has to go with Stop already, while the application object is
            // still alive.
            EXPECT_EQ(VQ::Interface<VqFramework::DeviceAttributeRegistrarInterface>::Get(), nullptr);
            EXPECT_FALSE(VQ::Data::AssetManager::IsReady());
        }
        // These came with the constructor, so they are looked at only now that the destructor has
        // run.
        EXPECT_EQ(VQ::Interface<VQ::NativeUI::NativeUIRequests>::Get(), nullptr);
        EXPECT_EQ(VQ::Interface<VQ::InstancePoolManagerInterface>::Get(), nullptr);
        EXPECT_EQ(VQ::Interface<VQ::SettingsRegistryOriginTracker>::Get(), nullptr);
        // The trace covers the shutdown as well, so a component that reaches for the asset manager
        // too late and sets off this message fails the test.
        EXPECT_FALSE(trace.Saw("AssetManager isn't ready!"));
        // Prints the first recorded assert to explain a failure; the test for an empty list keeps
        // the message from indexing into nothing.
        EXPECT_EQ(trace.Asserts().size(), 0u) << (trace.Asserts().empty() ? "" : trace.Asserts()[0]);
    }
} // namespace

namespace
{
    // An application built by a host that already has a file IO must use it as it is: no
    // replacement, no aliases added, and no removal at the end.
    TEST(ApplicationFileIO, AnInstalledFileIOIsLeftAloneAndGetsNoAliases)
    {
        VQ::IO::LocalFileIO existing;
        VQ::IO::FileIOBase::SetInstance(&existing);
        // Both the normal and the direct pointer are set, since the constructor otherwise fills
        // each of them, as the command-line test shows.
        VQ::IO::FileIOBase::SetDirectInstance(&existing);
        {
            VqFramework::Application application;
            EXPECT_EQ(VQ::IO::FileIOBase::GetInstance(), &existing);
            EXPECT_EQ(VQ::IO::FileIOBase::GetDirectInstance(), &existing);
            EXPECT_EQ(existing.GetAlias("@engroot@"), nullptr);
        }
        EXPECT_EQ(VQ::IO::FileIOBase::GetInstance(), &existing);
        EXPECT_EQ(VQ::IO::FileIOBase::GetDirectInstance(), &existing);
        // The object is local, so the process-wide pointers are cleared before it goes out of
        // scope. Left set, they would dangle and the fixture's opening check would fail in later
        // tests.
        VQ::IO::FileIOBase::SetDirectInstance(nullptr);
        VQ::IO::FileIOBase::SetInstance(nullptr);
    }

    //! Counts the event-loop pumps that the work-in-a-new-thread loop makes.
    struct PumpCountingApplication : VqFramework::Application
    {
        // Only counts and pumps nothing, so the number of passes through the waiting loop can be
        // read back afterwards.
        void PumpSystemEventLoopUntilEmpty() override { ++m_pumps; }
        std::atomic<int> m_pumps{ 0 };
    };

    TEST(ApplicationServices, APumpPeriodBeyondTheClocksRangeWaitsForTheWork)
    {
        VqTest::RecordingTrace trace;
        PumpCountingApplication application;
        // Both periods are too long for a 64-bit count of nanoseconds, which ends near 9.2e18: 2
        // to the power of 50 ms is about 1.1e15 ms or 1.1e21 ns. A deadline computed from them
        // without a limit would overflow and could lie in the past, and the wait would then spin
        // instead of sleeping.
        for (const std::chrono::milliseconds period : { std::chrono::milliseconds::max(), std::chrono::milliseconds(std::chrono::milliseconds::rep(1) << 50) })
        {
            application.m_pumps = 0;
            // The work takes 50 ms, a span in which a spinning loop would pump far more often than
            // the two times allowed.
            application.PumpSystemEventLoopWhileDoingWorkInNewThread(
                period, []() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }, "Sleeper");
            // One pump after the join; a spurious wake-up may add one, a busy loop adds thousands.
            EXPECT_LE(application.m_pumps.load(), 2) << period.count();
        }
    }

    TEST(ApplicationServices, WorkThatThrowsThrowsToTheCallerAfterTheWorkerIsJoined)
    {
        VqTest::RecordingTrace trace;
        PumpCountingApplication application;
        // The second round shows that a failure leaves the application able to take on work again.
        for (int round = 0; round < 2; ++round)
        {
            application.m_pumps = 0;
            // The exception starts on the worker thread, where leaving the thread function would
            // end the process. It has to be carried over and thrown again on the calling thread,
            // which is where this check can catch it.
            EXPECT_THROW(application.PumpSystemEventLoopWhileDoingWorkInNewThread(
                             std::chrono::milliseconds(1), []() { throw std::runtime_error("the work failed"); }, "Thrower"),
                std::runtime_error);
            // The pump after the join still ran: the caller is not left with events queued behind a failure.
            EXPECT_GE(application.m_pumps.load(), 1);
        }
    }

    // The same wait asked for again from inside it, by the work on its thread and by a pump on the caller's, runs
    // each inner work whole before the outer one ends, and the application answers questions meanwhile.
    TEST(ApplicationServices, TheWaitAskedForAgainFromItsWorkOrItsPumpRunsEachWorkOnce)
    {
        struct NestingApplication : VqFramework::Application
        {
            void PumpSystemEventLoopUntilEmpty() override
            {
                // The exchange lets just one pump nest. The inner wait pumps through this same
                // override, so a plain read of the flag would start another wait from each of
                // those pumps without end.
                if (m_nestFromPump.exchange(false))
                {
                    PumpSystemEventLoopWhileDoingWorkInNewThread(std::chrono::milliseconds(1), [this]() { ++m_innerRuns; }, "FromPump");
                }
            }
            // Atomic because the override can run on two threads at once: the outer wait pumps on
            // the caller's thread while a wait started by the work pumps on the worker's.
            std::atomic<bool> m_nestFromPump{ false };
            std::atomic<int> m_innerRuns{ 0 };
        };
        VqTest::RecordingTrace trace;
        NestingApplication application;
        // A plain int is enough: only the outer work changes it, and the test reads it after the
        // wait has returned and the worker is joined.
        int outerRuns = 0;
        application.PumpSystemEventLoopWhileDoingWorkInNewThread(
            std::chrono::milliseconds(1),
            [&]()
            {
                // The first half nests from the work. The flag is still false, so the pumps do
                // nothing and the one inner run counted so far comes from here.
                application.PumpSystemEventLoopWhileDoingWorkInNewThread(std::chrono::milliseconds(1), [&]() { ++application.m_innerRuns; }, "FromWork");
                // Asked from the worker while the caller's thread is still inside the outer wait,
                // so an answer that needed that wait to finish first would hang here.
                EXPECT_FALSE(application.IsMainLoopExitRequested());
                ++outerRuns;
            },
            "Outer");
        EXPECT_EQ(outerRuns, 1);
        EXPECT_EQ(application.m_innerRuns.load(), 1);

        // The second half nests from a pump instead. Each count goes up by one, from 1 to 2, and
        // the flag is cleared by the pump that took it.
        application.m_nestFromPump = true;
        // The work sleeps 20 ms against a period of 1 ms, which leaves the caller's thread time to
        // pump and to nest while the work is still running.
        application.PumpSystemEventLoopWhileDoingWorkInNewThread(
            std::chrono::milliseconds(1), [&]() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); ++outerRuns; }, "Outer");
        EXPECT_EQ(outerRuns, 2);
        EXPECT_EQ(application.m_innerRuns.load(), 2);
        EXPECT_FALSE(application.m_nestFromPump.load()) << "the pump never ran while the work did";
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // The work may end the main loop from its own thread while the main thread pumps: the main thread sees the
    // request then, not only after the join (a plain flag read there is a data race).
    TEST(ApplicationServices, AnExitRequestedByTheWorkIsSeenByTheMainThreadWhileItPumps)
    {
        struct ExitWatchingApplication : VqFramework::Application
        {
            // Runs on the main thread during the wait, so what it sees of the exit request is what
            // the main thread can see at that moment.
            void PumpSystemEventLoopUntilEmpty() override
            {
                if (IsMainLoopExitRequested())
                {
                    m_seen = true;
                }
            }
            // Written by the pumping main thread and read by the work on its own thread, hence
            // atomic.
            std::atomic_bool m_seen{ false };
        };
        VqTest::RecordingTrace trace;
        ExitWatchingApplication application;
        application.PumpSystemEventLoopWhileDoingWorkInNewThread(
            std::chrono::milliseconds(1),
            [&application]()
            {
                application.RequestMainLoopExit();
                // The work stays alive after its request so that a pump can see it while the work
                // runs. The limit of 5 s keeps a request that is never seen from hanging the test
                // run.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!application.m_seen && std::chrono::steady_clock::now() < until)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            },
            "Exiter");
        EXPECT_TRUE(application.m_seen.load()) << "the main thread did not see the request while the work ran";
        // The request outlasts the wait: nothing clears it when the work ends, so a main loop
        // entered later would still find it.
        EXPECT_TRUE(application.IsMainLoopExitRequested());
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(ApplicationServices, WorkNoThreadCouldTakeIsDoneOnTheCallingThread)
    {
        // Runs in the child process of the exit check below, so refusing threads and leaving
        // through _Exit don't touch the other tests. Each way it can end has an exit code of its
        // own.
        const auto run = []()
        {
            // Bounds the child: a wait for a thread that never came would otherwise hang instead
            // of fail.
            const VqTest::Deadline deadline("work whose thread could not start", std::chrono::seconds(10));
            VqTest::RecordingTrace trace;
            PumpCountingApplication application;
            if (!VqTest::RefuseNewThreads())
            {
                std::_Exit(6);
            }
            bool worked = false;
            application.PumpSystemEventLoopWhileDoingWorkInNewThread(std::chrono::milliseconds(5), [&worked]() { worked = true; }, "Refused");
            // The first condition that fails picks the code. Work done and the refusal reported
            // but no pump gives 5; all three in order gives 0. _Exit leaves at once and runs no
            // destructors.
            std::_Exit(!worked ? 3 : trace.Asserts().empty() ? 4 : application.m_pumps.load() < 1 ? 5 : 0);
        };
        // Checks the exit code alone; the empty pattern accepts whatever the child printed.
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "")
            << "3: the work was not done, 4: the refusal was not reported, 5: no pump, 6: threads could not be refused";
    }

    // Normalized paths are asset keys, lower-cased by A to Z alone: under a process locale whose tolower keeps 'I' (a
    // host that adopted a Turkish user's locale) they must still name the same assets.
    TEST(ApplicationServices, NormalizedPathsFoldOnlyAToZWhateverTheProcessLocale)
    {
        VqFramework::Application application;
        const VqTest::ScopedTurkishLocale turkish;
        // Without the locale in force the test would pass and prove nothing, so it stops here and
        // says why.
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        VQStd::string path = "Textures\\ICON.dds";
        application.NormalizePath(path);
        EXPECT_EQ(std::string(path.c_str()), "textures/icon.dds");
    }

    TEST(ApplicationServices, PathsPreferencesAndTheMainLoop)
    {
        VqTest::RecordingTrace trace;
        VqFramework::Application application;
        VQStd::string path = "C:\\Dir\\File.TXT";
        // The order of the two calls separates their effects. This one changes only the
        // separators, so the second call gets a path with slashes and has only the letter case
        // left to change.
        application.NormalizePathKeepCase(path);
        EXPECT_EQ(std::string(path.c_str()), "C:/Dir/File.TXT");
        application.NormalizePath(path);
        EXPECT_EQ(std::string(path.c_str()), "c:/dir/file.txt");

        // A path, the root it is made relative to, and the result expected.
        struct Case
        {
            const char* m_path;
            const char* m_root;
            const char* m_expected;
        };
        // Paths are not bound to the 1024 characters of a fixed path: a longer one is rewritten, not dropped.
        std::string longTail = "b";
        // Starts with one character and adds 81 per round, so it stops after 14 rounds at 1135
        // characters, past the 1024 limit.
        while (longTail.size() <= 1100)
        {
            longTail += "/" + std::string(80, 's');
        }
        const std::string longPath = "/a/" + longTail;
        // Covers a path below the root, the root itself, which becomes a dot, a path outside it,
        // which climbs up one level first, and the long one. The table keeps pointers into
        // longPath and longTail, so both strings must stay unchanged while it is used.
        const Case cases[] = { { "/a/b/c", "/a", "b/c" }, { "/a", "/a", "." }, { "/x/y", "/a", "../x/y" },
            { longPath.c_str(), "/a", longTail.c_str() } };
        for (const Case& c : cases)
        {
            VQStd::string relative = c.m_path;
            application.MakePathRelative(relative, c.m_root);
            EXPECT_EQ(std::string(relative.c_str()), c.m_expected) << c.m_path;
        }
        VQStd::string unrooted = "b/c";
        // A null root is reported and not followed. The test checks only the report and makes no
        // claim about what becomes of the path.
        application.MakePathRelative(unrooted, nullptr);
        ASSERT_FALSE(trace.Asserts().empty());
        EXPECT_EQ(trace.Asserts().back(), "Provided root path is null.");

        VQStd::string enginePath = "Registry/x.setreg";
        // A relative path gets the engine root and a slash in front; the longer one below shows
        // that no fixed buffer cuts it off.
        application.ResolveEnginePath(enginePath);
        EXPECT_EQ(std::string(enginePath.c_str()), std::string(application.GetEngineRoot()) + "/Registry/x.setreg");
        VQStd::string longEnginePath(longTail.c_str());
        application.ResolveEnginePath(longEnginePath);
        EXPECT_EQ(std::string(longEnginePath.c_str()), std::string(application.GetEngineRoot()) + "/" + longTail);
        VQStd::string token;
        application.CalculateBranchTokenForEngineRoot(token);
        EXPECT_EQ(token.size(), 10u);

        EXPECT_TRUE(application.IsPrefabSystemEnabled());
        const std::size_t warnings = trace.Warnings().size();
        // The deprecation is reported once per process, so an earlier test may have used it up and
        // none is as good as one. What counts is that the second call adds nothing.
        EXPECT_LE(warnings, 1u) << "only the first call in the process reports the deprecation";
        EXPECT_TRUE(application.IsPrefabSystemEnabled());
        EXPECT_EQ(trace.Warnings().size(), warnings);
        EXPECT_TRUE(application.IsEditorModeFeedbackEnabled());
        EXPECT_FALSE(application.ArePrefabWipFeaturesEnabled());
        EXPECT_STREQ(application.GetCurrentConfigurationName(), "Release");
        // The folder depends on the machine, so only the two ends are checked: an absolute path
        // that closes with the settings file name.
        EXPECT_EQ(std::string(application.ResolveFilePath(0).c_str()).substr(0, 1), "/");
        EXPECT_TRUE(std::string(application.ResolveFilePath(0).c_str()).ends_with("/UserSettings.xml"));

        bool worked = false;
        application.PumpSystemEventLoopWhileDoingWorkInNewThread(std::chrono::milliseconds(5), [&worked]() { worked = true; }, "Worker");
        EXPECT_TRUE(worked);

        EXPECT_FALSE(application.IsMainLoopExitRequested());
        // Asked for before the loop is entered, so that RunMainLoop returns at once; without a
        // request it would keep the test waiting.
        application.RequestMainLoopExit();
        application.RunMainLoop();
        EXPECT_TRUE(application.IsMainLoopExitRequested());
        // Compares the whole list, order included, so a new component has to be entered here at
        // its place. This is the order of the request and not that of the start: the asset manager
        // stands before the job manager here, while the started system entity has them the other
        // way round.
        EXPECT_EQ(application.GetRequiredSystemComponents(),
            (VQStd::vector<VQ::Uuid>{ VQ::StreamerComponent::RTTI_Type(), VQ::AssetManagerComponent::RTTI_Type(), VQ::UserSettingsComponent::RTTI_Type(),
                VQ::ScriptSystemComponent::RTTI_Type(), VQ::JobManagerComponent::RTTI_Type(), VQ::SliceSystemComponent::RTTI_Type(),
                VQ::TaskGraphSystemComponent::RTTI_Type(), VqFramework::AssetCatalogComponent::RTTI_Type(), VqFramework::CustomAssetTypeComponent::RTTI_Type(),
                VqFramework::FileTag::ExcludeFileComponent::RTTI_Type(), VqFramework::SceneSystemComponent::RTTI_Type(),
                VqFramework::VqFrameworkConfigurationSystemComponent::RTTI_Type(), VqFramework::GameEntityContextComponent::RTTI_Type(),
                VqFramework::RenderGeometry::GameIntersectorComponent::RTTI_Type(), VqFramework::AssetSystem::AssetSystemComponent::RTTI_Type(),
                VqFramework::InputSystemComponent::RTTI_Type(), VqFramework::PaintBrushSystemComponent::RTTI_Type(),
                VqFramework::StreamingInstall::StreamingInstallSystemComponent::RTTI_Type(), VqFramework::SpawnableSystemComponent::RTTI_Type(),
                Physics::MaterialSystemComponent::RTTI_Type(), VqFramework::ScriptDebugAgent::RTTI_Type() }));
    }

    TEST(ApplicationComponents, EnsureComponentAddedAndUserSettingsPath)
    {
        VqTest::RecordingTrace trace;
        VqFramework::Application application;
        VQ::Entity entity;
        // The id belongs to no component known to the application, so nothing can be created: the
        // result is null and the assert names the type.
        EXPECT_EQ(application.EnsureComponentAdded(&entity, VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}")), nullptr);
        ASSERT_FALSE(trace.Asserts().empty());
        EXPECT_EQ(trace.Asserts().back(), "Failed to add component of type {11111111-2222-3333-4444-555555555555} because conditions are not met.");

        // With the user path removed there is no folder to put in front, and what remains is the
        // bare file name. The test above, with the setting in place, gets an absolute path.
        application.GetSettingsRegistry()->Remove("/ZENO/Runtime/FilePaths/SourceProjectUserPath");
        EXPECT_EQ(std::string(application.ResolveFilePath(0).c_str()), "UserSettings.xml");
        // The user-settings providers find their file through the locator bus, which the application answers.
        VQStd::string located;
        // Asks for provider 1 where the direct call asked for 0, and expects the same file name
        // for both.
        VQ::UserSettingsFileLocatorBus::BroadcastResult(located, &VQ::UserSettingsFileLocator::ResolveFilePath, 1u);
        EXPECT_EQ(std::string(located.c_str()), "UserSettings.xml");
    }
} // namespace

#include <Component/ComponentTestTypes.h>

namespace
{
    //! Asks for two system components that each require the other's service.
    class CyclicApplication : public Application
    {
    public:
        using Application::Application;

        // Keeps the normal components and adds the two at the end, so the start fails because of
        // the cycle and not because something else is missing.
        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override
        {
            VQStd::vector<VQ::Uuid> required = Application::GetRequiredSystemComponents();
            required.push_back(VqTest::CycleX::RTTI_Type());
            required.push_back(VqTest::CycleY::RTTI_Type());
            return required;
        }
    };

    // Brings the descriptors of the two cyclic components into the application. The list of
    // required types names them only by id, so something has to supply the means to create them.
    class CycleModule : public VQ::Module
    {
    public:
        VQ_RTTI(CycleModule, "{7B000000-0000-4000-8000-0000000000C1}", VQ::Module)
        CycleModule() { m_descriptors = { VqTest::CycleX::CreateDescriptor(), VqTest::CycleY::CreateDescriptor() }; }
    };

    TEST_F(ApplicationTests, AServiceCycleFailsStartUpWithoutActivatingAnything)
    {
        // The log is shared by the whole process, so entries from an earlier test would be read as
        // activations of this one.
        VqTest::ComponentLog().clear();
        VqTest::RecordingTrace trace;
        Arguments arguments({ "tool", "--project-path=" + m_project.Path() });
        {
            CyclicApplication application(arguments.Argc(), arguments.Argv());
            Application::StartupParameters parameters;
            // Has to be set before Start, which is what runs this hook and so takes the module in
            // before the system entity is put together.
            parameters.m_onCreateStaticModules = [](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new CycleModule()); };
            application.Start(Application::Descriptor(), parameters);
            EXPECT_FALSE(application.IsStarted());
            EXPECT_TRUE(trace.HasAssert("System Entity failed to activate."));
            // The failed start-up takes down what Create made.
            EXPECT_EQ(application.GetSystemEntity(), nullptr);
            EXPECT_EQ(application.GetSerializeContext(), nullptr);
            for (const std::string& entry : VqTest::ComponentLog())
            {
                // rfind with start 0 matches only at the beginning of the text: "activate X" gives
                // 0 and fails, while "deactivate X" finds nothing there and passes.
                EXPECT_NE(entry.rfind("activate", 0), 0u) << entry;
            }
            // Stop after a failed start has to cope with a system entity that is already gone.
            application.Stop();
        }
        // The file IO came with the constructor, so the destructor has to remove it even though
        // the start never succeeded.
        EXPECT_EQ(VQ::IO::FileIOBase::GetInstance(), nullptr);
    }
} // namespace
