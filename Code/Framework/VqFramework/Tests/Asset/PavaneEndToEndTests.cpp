// The asset system against the real stand-in asset processor: started on a
// free port by the test, and started by the asset system itself the way the
// batch tool does it.

#include <VqFramework/Asset/AssetRegistry.h>
#include <VqFramework/Asset/AssetSystemComponent.h>
#include <VqFramework/Asset/AssetSystemComponentHelper.h>
#include <VqFramework/Asset/NetworkAssetUpdateInterface.h>
#include <VqFramework/IO/NetworkFileIO.h>
#include <VqFramework/Network/MessageFrame.h>
#include <VqFramework/Process/ProcessLauncher.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/FreePort.h>
#include <Tests/Support/ListeningPort.h>
#include <Tests/Support/MessageContext.h>
#include <Tests/Support/ScopedSettingsRegistry.h>
#include <Tests/Support/WaitFor.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
    using namespace VqFramework::AssetSystem;
    namespace fs = std::filesystem;

    // Gives each test its own small project and cache under the temporary directory, plus an
    // active asset system component that is not yet connected. A test calls ConnectToPavane to
    // start the processor and connect to it, or talks to a processor in its own way, then checks
    // the answers against the files on disk.
    class PavaneProject : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The process id and the test name together keep tests that run in parallel processes
            // out of each other's folders. Anything an earlier run left under the same name is
            // cleared before the new files are written.
            m_root = fs::temp_directory_path() / ("pavane_" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
            fs::remove_all(m_root);
            m_project = m_root / "Robots";
            m_cache = m_root / "Cache"; // outside the project, as a cache may be
            fs::create_directories(m_project / "Assets" / "Importer");
            // Only the good stage closes its brace, so the bad one fails in the parser and not in
            // a path check. The text file is exactly ten bytes long, and the size and seek checks
            // of the file test count on that.
            Write(m_project / "Assets/Importer/good.usda", "#usda 1.0\n(\n    defaultPrim = \"Robot\"\n)\n\ndef Xform \"Robot\"\n{\n}\n");
            Write(m_project / "Assets/Importer/bad.usda", "#usda 1.0\ndef Xform \"Robot\"\n{\n");
            Write(m_project / "Assets/Importer/notes.txt", "#usda 1.0\n");
            Write(m_root / "outside.usda", "#usda 1.0\n");
            // The link's own path lies inside the project while its target lies beside it, so a
            // check of the path's text alone would let it through.
            fs::create_symlink(m_root / "outside.usda", m_project / "Assets/Importer/link.usda");

            m_component.Init();
            m_component.Activate();
        }

        void TearDown() override
        {
            // The component leaves before the folders are removed, so the connection is gone by
            // the time the processor's project disappears. Nothing here waits for the processor to
            // exit.
            m_component.Deactivate();
            fs::remove_all(m_root);
        }

        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the next line can use it.
        static void Write(const fs::path& path, const char* text) { std::ofstream(path) << text; }
        // A file that cannot be opened reads as an empty string and raises no error, so a caller
        // that must tell the two apart checks for emptiness itself, as the catalog test does.
        static std::string Read(const fs::path& path)
        {
            std::ifstream file(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }

        //! Starts the program on a free port with its cache beside the project, and connects to it.
        void ConnectToPavane(const char* assetPlatform = "pc")
        {
            const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
            // The arguments are kept in named strings because the launch receives bare pointers
            // into them, which must stay valid until the call returns.
            const std::string projectArgument = "--project-path=" + m_project.string();
            const std::string cacheArgument = "--project-cache-path=" + m_cache.string();
            const std::string portArgument = "--port=" + std::to_string(port);
            // A failed assertion in this helper only returns from the helper. Tests therefore wrap
            // the call in ASSERT_NO_FATAL_FAILURE, or they would go on without a connection.
            ASSERT_TRUE(StartDazazIredizireProcess(
                { VQ_PAVANE_PATH, "--start-hidden", projectArgument.c_str(), cacheArgument.c_str(), portArgument.c_str() }, true, &m_pavane));
            ConnectionSettings settings = Settings();
            settings.processorPort = port;
            settings.assetPlatform = assetPlatform;
            // The processor is already running on the chosen port, so a connection that fails must
            // be reported and not answered by launching a second one.
            settings.launchOnFailedConnect = false;
            settings.connectTimeout = 30.0f; // the program may take a moment to listen on a loaded machine
            ASSERT_TRUE(m_component.EstablishDazazIredizireConnection(settings));
        }

        // Holds the identity shared by all connections of the fixture. Port and launch behaviour
        // keep their defaults here: ConnectToPavane overrides them, while the launching test
        // depends on them.
        ConnectionSettings Settings() const
        {
            ConnectionSettings settings;
            settings.projectName = "Robots";
            settings.branchToken = "0x12345678";
            settings.connectionIdentifier = "Importer";
            return settings;
        }

        // Members are destroyed in reverse order, so the component goes before the registry, the
        // trace and the context declared ahead of it.
        VqFrameworkTest::MessageContext m_context;
        VqTest::RecordingTrace m_trace;
        VqFrameworkTest::ScopedSettingsRegistry m_registry;
        AssetSystemComponent m_component;
        fs::path m_root;
        fs::path m_project;
        fs::path m_cache;
        // Process id of the processor that ConnectToPavane started, used to ask for its exit code;
        // -1 until then.
        int m_pavane = -1;
    };

    // Sends each path through the blocking compile request and compares the answer, then
    // disconnects and checks that the processor exits with code 0.
    TEST_F(PavaneProject, CompilesStagesInsideItsProjectOnly)
    {
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());

        struct Case
        {
            std::string m_path;
            AssetStatus m_status;
        };
        // Paths are judged by where they lead: the second one contains a step up but lands inside
        // the project, so it compiles. The absolute path is refused although it names the same
        // good file, because compile requests take project-relative paths, unlike the file
        // requests of the next test.
        const Case cases[] = {
            { "Assets/Importer/good.usda", AssetStatus_Compiled },
            { "Assets/Importer/../Importer/good.usda", AssetStatus_Compiled },
            { "Assets/Importer/bad.usda", AssetStatus_Failed }, // does not parse
            { "Assets/Importer/missing.usda", AssetStatus_Failed },
            { "Assets/Importer/notes.txt", AssetStatus_Failed }, // not a stage
            { "../outside.usda", AssetStatus_Failed }, // climbs out of the project
            { "Assets/Importer/link.usda", AssetStatus_Failed }, // links out of the project
            { (m_project / "Assets/Importer/good.usda").string(), AssetStatus_Failed }, // absolute
            { "", AssetStatus_Failed },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_path);
            // Reset for each case, so a request that nobody answers stays at Unknown, which no row
            // expects.
            AssetStatus status = AssetStatus_Unknown;
            AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string(c.m_path.c_str()));
            EXPECT_EQ(status, c.m_status);
        }

        // The asset processor ends when its peer leaves.
        m_component.Deactivate();
        // Starts at a value other than the expected 0, so an exit code that was never filled in
        // fails the check.
        VQ::u32 exitCode = 99;
        EXPECT_TRUE(VqFrameworkTest::WaitFor([&]() { return VqFramework::ProcessLauncher::IsChildProcessDone(m_pavane, &exitCode); }));
        EXPECT_EQ(exitCode, 0u);
        // TearDown deactivates the component again, so it is made active here to keep the two
        // calls paired.
        m_component.Activate();
    }

    // Runs file operations through the connection and checks their effect directly on disk: first
    // reading, then writing, and last a set of paths that must be refused without leaving a trace.
    TEST_F(PavaneProject, ServesProjectFilesAndRefusesEverythingOutside)
    {
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        VQ::IO::NetworkFileIO io;

        // Reading keeps a position per handle on the program's side.
        VQ::IO::HandleType notes = VQ::IO::InvalidHandle;
        VQ::IO::HandleType good = VQ::IO::InvalidHandle;
        ASSERT_TRUE(io.Open("Assets/Importer/notes.txt", VQ::IO::OpenMode::Read | VQ::IO::OpenMode::Binary, notes));
        ASSERT_TRUE(io.Open((m_project / "Assets/Importer/good.usda").c_str(), VQ::IO::OpenMode::Read, good)); // absolute, inside
        EXPECT_NE(notes, VQ::IO::InvalidHandle);
        EXPECT_NE(notes, good);
        char text[16] = {};
        VQ::u64 bytesRead = 0;
        // Five bytes are read from one handle and two from the other. Tell then still gives 5 for
        // the first, which shows that the handles do not share a position.
        EXPECT_TRUE(io.Read(notes, text, 5, true, &bytesRead));
        EXPECT_EQ(std::string(text, bytesRead), "#usda");
        EXPECT_TRUE(io.Read(good, text, 2, true));
        VQ::u64 offset = 0;
        EXPECT_TRUE(io.Tell(notes, offset));
        EXPECT_EQ(offset, 5u);
        // The file has ten bytes, so four back from the end is offset 6, just after "#usda ".
        EXPECT_TRUE(io.Seek(notes, -4, VQ::IO::SeekType::SeekFromEnd));
        // Sixteen bytes are asked for and four remain. With the fourth argument true a short read
        // returns false, yet the bytes that were there and their count are still delivered.
        EXPECT_FALSE(io.Read(notes, text, sizeof(text), true, &bytesRead)); // only four bytes are left
        EXPECT_EQ(std::string(text, bytesRead), "1.0\n");
        EXPECT_TRUE(io.Eof(notes));
        VQ::u64 size = 0;
        EXPECT_TRUE(io.Size(notes, size));
        EXPECT_EQ(size, 10u);
        EXPECT_TRUE(io.Close(notes));
        EXPECT_TRUE(io.Close(good));

        // Writing, in a folder the open creates, then renaming and listing.
        VQ::IO::HandleType written = VQ::IO::InvalidHandle;
        ASSERT_TRUE(io.Open("Assets/New/robot.txt", VQ::IO::OpenMode::Write | VQ::IO::OpenMode::CreatePath, written));
        VQ::u64 bytesWritten = 0;
        EXPECT_TRUE(io.Write(written, "hello ", 6, &bytesWritten));
        EXPECT_EQ(bytesWritten, 6u);
        EXPECT_TRUE(io.Write(written, "robot", 5)); // sent alone
        EXPECT_TRUE(io.Flush(written));
        EXPECT_TRUE(io.Close(written));
        EXPECT_TRUE(io.Exists("Assets/New/robot.txt")); // the close was served before this answer
        // Reads the disk without going through the processor, so it must come after the Exists
        // answer above. The content proves that both writes arrived, and in order.
        EXPECT_EQ(Read(m_project / "Assets/New/robot.txt"), "hello robot");
        EXPECT_TRUE(io.Rename("Assets/New/robot.txt", "Assets/New/renamed.txt"));
        EXPECT_TRUE(fs::exists(m_project / "Assets/New/renamed.txt"));
        std::vector<std::string> found;
        // Returning true keeps the listing going. Only file names are compared, so the test does
        // not depend on how the folder part of a found path is written.
        EXPECT_TRUE(io.FindFiles("Assets/New", "*.txt", [&found](const char* file) { found.emplace_back(fs::path(file).filename()); return true; }));
        EXPECT_EQ(found, std::vector<std::string>{ "renamed.txt" });
        EXPECT_TRUE(io.IsDirectory("Assets"));
        EXPECT_NE(io.ModificationTime("Assets/Importer/good.usda"), 0u);
        // The folder still holds the renamed file, so this also shows that a folder with content
        // is removed.
        EXPECT_TRUE(io.DestroyPath("Assets/New"));
        EXPECT_FALSE(fs::exists(m_project / "Assets/New"));

        // Nothing outside the project or the cache is read, written or even seen.
        const std::string outside = (m_root / "outside.usda").string();
        // Four ways to reach the same outside file: one step up, an absolute path, a link, and a
        // path that first goes down one folder and then up two.
        const char* refused[] = { "../outside.usda", outside.c_str(), "Assets/Importer/link.usda", "Assets/../../outside.usda" };
        for (const char* path : refused)
        {
            SCOPED_TRACE(path);
            VQ::IO::HandleType handle = VQ::IO::InvalidHandle;
            EXPECT_FALSE(io.Open(path, VQ::IO::OpenMode::Read, handle));
            // Had this open succeeded, it could have emptied the file. The content check after the
            // loop would show that.
            EXPECT_FALSE(io.Open(path, VQ::IO::OpenMode::Write, handle));
            EXPECT_EQ(handle, VQ::IO::InvalidHandle);
            EXPECT_FALSE(io.Exists(path));
            EXPECT_FALSE(io.Size(path, size));
            // Zero stands for no time at all, in contrast to the nonzero time of the good stage
            // above.
            EXPECT_EQ(io.ModificationTime(path), 0u);
            EXPECT_FALSE(io.Remove(path));
            // The source is allowed here, so the refusal has to come from checking the destination
            // as well.
            EXPECT_FALSE(io.Copy("Assets/Importer/good.usda", path));
        }
        EXPECT_EQ(Read(m_root / "outside.usda"), "#usda 1.0\n");
        // Again only the destination lies outside. The last check of the test makes sure the
        // refused rename left the source in place.
        EXPECT_FALSE(io.Rename("Assets/Importer/good.usda", "../moved.usda"));
        EXPECT_FALSE(io.CreatePath("../made"));
        EXPECT_FALSE(io.FindFiles("..", "*", [](const char*) { return true; }));
        // The path resolves to the project folder, which is not outside, so being inside the
        // project is not enough to allow a removal.
        EXPECT_FALSE(io.DestroyPath("Assets/..")); // the project itself
        EXPECT_FALSE(fs::exists(m_root / "moved.usda"));
        EXPECT_FALSE(fs::exists(m_root / "made"));
        EXPECT_TRUE(fs::exists(m_project / "Assets/Importer/good.usda"));
    }

    // Stands in for the framework's catalog and keeps the path of each changed asset. The lock
    // allows announcements to arrive on another thread than the one that runs the test.
    struct RecordingCatalog : NetworkAssetUpdateInterface
    {
        void AssetChanged(const VQStd::vector<AssetNotificationMessage>& messages, bool) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const AssetNotificationMessage& message : messages)
            {
                // Copies the text, so the record outlives the messages passed in.
                m_changed.emplace_back(message.m_data.c_str());
            }
        }
        void AssetRemoved(const VQStd::vector<AssetNotificationMessage>&) override {}
        std::mutex m_mutex;
        std::vector<std::string> m_changed;
    };

    TEST_F(PavaneProject, ListsCompiledStagesInTheCatalogOfTheCacheRoot)
    {
        RecordingCatalog announced;
        // Registered before connecting, so no announcement can be sent while nobody listens.
        ASSERT_TRUE(VQ::Interface<NetworkAssetUpdateInterface>::Register(&announced).IsSuccess());
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane());
        const fs::path catalogFile = m_cache / "pc" / "assetcatalog.xml"; // the asset platform of the settings
        EXPECT_TRUE(fs::exists(catalogFile)); // written on connection, before anything is compiled

        AssetStatus status = AssetStatus_Unknown;
        // The failing stage is compiled too, to show that it is neither announced nor listed: one
        // announcement and one registry entry are expected below.
        for (const char* path : { "Assets/Importer/good.usda", "Assets/Importer/bad.usda" })
        {
            AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string(path));
        }
        bool saved = false;
        AssetSystemRequestBus::BroadcastResult(saved, &AssetSystemRequests::SaveCatalog);
        EXPECT_TRUE(saved);
        {
            // The announcement came before the compile's answer.
            std::lock_guard<std::mutex> lock(announced.m_mutex);
            // The announced path is in lower case although the request was not.
            EXPECT_EQ(announced.m_changed, std::vector<std::string>{ "assets/importer/good.usda" });
        }
        // The catalog is a local object, so it must be taken out of the interface before the test
        // returns.
        VQ::Interface<NetworkAssetUpdateInterface>::Unregister(&announced);

        // The catalog file is one registry, as the framework's catalog reads it.
        VqFramework::AssetRegistry::ReflectSerialize(&m_context.Get());
        const std::string bytes = Read(catalogFile);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], '\0'); // the binary form, whatever the name says
        VQ::IO::MemoryStream stream(bytes.data(), bytes.size());
        VqFramework::AssetRegistry registry;
        ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(stream, &m_context.Get(), VQ::VqTypeInfo<VqFramework::AssetRegistry>::Uuid(), &registry));
        ASSERT_EQ(registry.m_assetIdToInfo.size(), 1u);
        // The lookup uses the original spelling while the entry is stored in lower case, so it has
        // to ignore case.
        const VQ::Data::AssetId id = registry.GetAssetIdByPath("Assets/Importer/good.usda");
        ASSERT_TRUE(id.IsValid());
        const VQ::Data::AssetInfo& info = registry.m_assetIdToInfo.at(id);
        EXPECT_EQ(std::string(info.m_relativePath.c_str()), "assets/importer/good.usda");
        // The product lies in the cache root under the path the catalog gives.
        EXPECT_EQ(Read(m_cache / "pc" / info.m_relativePath.c_str()), Read(m_project / "Assets/Importer/good.usda"));
        EXPECT_EQ(info.m_sizeBytes, fs::file_size(m_project / "Assets/Importer/good.usda"));
    }

    // The connection and the compile still succeed with such a platform; only what would be
    // written under the cache is withheld.
    TEST_F(PavaneProject, AnAssetPlatformThatIsNoFolderNameGetsNoCatalog)
    {
        // The platform names a folder of the cache, so one that climbs out is refused.
        ASSERT_NO_FATAL_FAILURE(ConnectToPavane("../Escaped"));
        AssetStatus status = AssetStatus_Unknown;
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/good.usda"));
        EXPECT_EQ(status, AssetStatus_Compiled);
        // Starts as true, so the false expected below must come from an answer.
        bool saved = true;
        AssetSystemRequestBus::BroadcastResult(saved, &AssetSystemRequests::SaveCatalog);
        EXPECT_FALSE(saved);
        // Joined to the cache folder, "../Escaped" would lead here, right beside the cache.
        EXPECT_FALSE(fs::exists(m_root / "Escaped"));
        // No product is written either. The check also needs the cache folder to exist, since
        // is_empty throws for a path that does not, and the fixture never creates it.
        EXPECT_TRUE(fs::is_empty(m_cache));
    }

    // Writes raw bytes to a socket, because the component would only send well-formed messages.
    // Each case must end the processor with code 1, as opposed to the 0 of an ordinary departure.
    TEST_F(PavaneProject, HostileStreamEndsTheProcessor)
    {
        // A header announcing more than any message needs, and a negotiation that does not parse.
        const VQ::u32 hugeSize = 0x7FFFFFF0u;
        const std::string garbage = "not an object stream";
        struct Case
        {
            VQ::u32 m_type;
            VQ::u32 m_size;
            std::string m_payload;
        };
        // The first case sends only a header, so the processor has to decide without waiting for
        // the announced bytes. The second announces its 20 bytes truthfully, so it is the parsing
        // that fails.
        const Case cases[] = {
            { 0x63146187u, hugeSize, "" },
            { 0x141EBC28u, static_cast<VQ::u32>(garbage.size()), garbage },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_size);
            // Each case ends its processor, so the next one needs a new process and a new port.
            const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
            int pavane = -1;
            const std::string projectArgument = "--project-path=" + m_project.string();
            const std::string portArgument = "--port=" + std::to_string(port);
            ASSERT_TRUE(StartDazazIredizireProcess({ VQ_PAVANE_PATH, projectArgument.c_str(), portArgument.c_str() }, true, &pavane));

            VQ::VqSock::Startup();
            int sock = -1;
            VQ::VqSock::VqSocketAddress address;
            // The number is the IPv4 loopback address.
            address.SetAddress(0x7F000001u, port);
            // A fresh socket per attempt until the program listens.
            ASSERT_TRUE(VqFrameworkTest::WaitFor(
                [&]()
                {
                    sock = VQ::VqSock::Socket();
                    if (VQ::VqSock::Connect(sock, address) == 0)
                    {
                        return true;
                    }
                    // Closed on each failed attempt, so retrying does not pile up open sockets.
                    VQ::VqSock::CloseSocket(sock);
                    return false;
                }));
            VQ::u8 header[VqFramework::MessageFrame::HeaderSize];
            VqFramework::MessageFrame::WriteHeader({ c.m_type, c.m_size, VqFramework::MessageFrame::NegotiationSerial }, header);
            VQ::VqSock::Send(sock, reinterpret_cast<const char*>(header), sizeof(header), 0);
            if (!c.m_payload.empty())
            {
                VQ::VqSock::Send(sock, c.m_payload.data(), static_cast<VQ::s32>(c.m_payload.size()), 0);
            }
            // Starts at 0 because 1 is expected, so a code that was never filled in cannot pass.
            VQ::u32 exitCode = 0;
            EXPECT_TRUE(VqFrameworkTest::WaitFor([&]() { return VqFramework::ProcessLauncher::IsChildProcessDone(pavane, &exitCode); }));
            EXPECT_EQ(exitCode, 1u);
            // Closed only after the exit was checked. Closing earlier could end the processor
            // because its peer left, and the test would no longer show that the message did it.
            VQ::VqSock::CloseSocket(sock);
            VQ::VqSock::Cleanup();
        }
    }

    // Run by its own serial test entry: it uses the asset processor's fixed port 45663.
    TEST_F(PavaneProject, DISABLED_LaunchesTheProcessorWhenNobodyAnswers)
    {
        if (VqFrameworkTest::PortIsListenedOn(45663))
        {
            // The port is the machine's, not the test's: someone else's asset processor there leaves nothing to launch.
            GTEST_SKIP() << "another process listens on the asset processor's port 45663";
        }
        // The test hands over no project argument here, so the project folder is put into the
        // settings before the call that launches the processor.
        m_registry->Set("/ZENO/Runtime/FilePaths/SourceProjectPath", m_project.c_str());
        ConnectionSettings settings = Settings();
        settings.launchTimeout = 60.0f;
        std::vector<std::string> progress;
        settings.progressCallback = [&progress](VQStd::string_view text) { progress.emplace_back(text); };
        ASSERT_TRUE(m_component.EstablishDazazIredizireConnection(settings));
        // A fatal check, since the next line reads the second entry.
        ASSERT_GE(progress.size(), 3u);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(progress[1].rfind("用时 ", 0), 0u); // the time the launch took

        AssetStatus status = AssetStatus_Unknown;
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/good.usda"));
        EXPECT_EQ(status, AssetStatus_Compiled);
        // The status still says Compiled from the request before, so a missing answer would fail
        // the check below.
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/Importer/bad.usda"));
        EXPECT_EQ(status, AssetStatus_Failed);
    }
} // namespace
