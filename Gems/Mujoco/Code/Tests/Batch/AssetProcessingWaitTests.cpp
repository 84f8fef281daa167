// The wait for the asset processor on its fixed port 45663: against the
// stand-in asset processor seen through a relay that counts the requests,
// against peers inside the test that keep answering "not yet" or never
// answer, and the batch tool where nobody answers and nothing can be
// launched. The port is the machine's, so these tests run by their own serial
// test entry and skip when another process holds it.

#include <Importer/Batch/AssetProcessingWait.h>
#include <Importer/Validation/ChildProcess.h>

#include <VqFramework/Asset/AssetSystemComponent.h>
#include <VqFramework/Asset/AssetSystemComponentHelper.h>
#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqFramework/Process/ProcessLauncher.h>

#include "../Pipeline/ToolSandbox.h"

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>
#include <Tests/Support/FreePort.h>
#include <Tests/Support/ListeningPort.h>
#include <Tests/Support/LoopbackPeer.h>
#include <Tests/Support/MessageContext.h>
#include <Tests/Support/ScopedSettingsRegistry.h>
#include <Tests/Support/WaitFor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VqFramework::AssetSystem;
    using Clock = std::chrono::steady_clock;
    using VqFrameworkTest::LoopbackPeer;

    constexpr VQ::u16 AssetProcessorPort = 45663;
    constexpr const char* GoodStage = "#usda 1.0\n(\n    defaultPrim = \"Robot\"\n)\n\ndef Xform \"Robot\"\n{\n}\n";
    constexpr const char* BrokenStage = "#usda 1.0\ndef Xform \"Robot\"\n{\n";

    bool Contains(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    bool AnyStartsWith(const std::vector<std::string>& lines, const std::string& prefix)
    {
        return std::any_of(lines.begin(), lines.end(), [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }

    double SecondsSince(Clock::time_point start)
    {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    //! A peer on the fixed port that answers the handshake and hands every
    //! status request to the test's answer.
    class StatusPeer
    {
    public:
        using Answer = std::function<void(LoopbackPeer& peer, const LoopbackPeer::Header& header)>;

        explicit StatusPeer(Answer answer)
            : m_answer(std::move(answer))
            , m_peer(
                  [this](LoopbackPeer& peer, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
                  {
                      if (header.m_type == RequestAssetStatus::MessageType)
                      {
                          ++m_statusRequests;
                          m_answer(peer, header);
                          return;
                      }
                      peer.AnswerHandshake(header, payload);
                  },
                  AssetProcessorPort)
        {
        }

        bool Listening() const { return m_peer.Port() == AssetProcessorPort; }
        int StatusRequests() const { return m_statusRequests.load(); }

    private:
        Answer m_answer;
        std::atomic<int> m_statusRequests{ 0 };
        LoopbackPeer m_peer;
    };

    //! The stand-in asset processor on a free port behind a relay on the fixed
    //! port: the relay passes every frame through and counts the status requests.
    class RelayedPavane
    {
    public:
        explicit RelayedPavane(const std::filesystem::path& project)
        {
            const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
            const std::string projectArgument = "--project-path=" + project.string();
            const std::string portArgument = "--port=" + std::to_string(port);
            if (!StartDazazIredizireProcess({ VQ_PAVANE_PATH, "--start-hidden", projectArgument.c_str(), portArgument.c_str() }, true, &m_pavane))
            {
                return;
            }
            VQ::VqSock::Startup();
            VQ::VqSock::VqSocketAddress address;
            address.SetAddress(0x7F000001u, port);
            // A fresh socket per attempt until the program listens.
            const bool connected = VqFrameworkTest::WaitFor(
                [&]()
                {
                    m_upstream = VQ::VqSock::Socket();
                    if (VQ::VqSock::Connect(m_upstream, address) == 0)
                    {
                        return true;
                    }
                    VQ::VqSock::CloseSocket(m_upstream);
                    m_upstream = -1;
                    return false;
                });
            if (!connected)
            {
                return;
            }
            m_peer = std::make_unique<LoopbackPeer>(
                [this](LoopbackPeer&, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
                {
                    if (header.m_type == RequestAssetStatus::MessageType)
                    {
                        ++m_statusRequests;
                    }
                    const VQStd::vector<VQ::u8> frame =
                        VqFramework::MessageFrame::Build(header.m_type, header.m_serial, payload.data(), static_cast<VQ::u32>(payload.size()));
                    VQ::VqSock::Send(m_upstream, reinterpret_cast<const char*>(frame.data()), static_cast<VQ::s32>(frame.size()), 0);
                },
                AssetProcessorPort);
            m_reader = std::thread(
                [this]()
                {
                    char chunk[1024];
                    VQ::s32 received = 0;
                    while ((received = VQ::VqSock::Recv(m_upstream, chunk, sizeof(chunk), 0)) > 0)
                    {
                        m_peer->SendRaw(chunk, static_cast<std::size_t>(received));
                    }
                });
        }

        ~RelayedPavane()
        {
            if (m_upstream >= 0)
            {
                // The stand-in ends when its peer leaves.
                VQ::VqSock::Shutdown(m_upstream, 2);
            }
            if (m_reader.joinable())
            {
                m_reader.join();
            }
            m_peer.reset();
            if (m_upstream >= 0)
            {
                VQ::VqSock::CloseSocket(m_upstream);
                VQ::VqSock::Cleanup();
            }
            if (m_pavane >= 0)
            {
                VQ::u32 exitCode = 0;
                EXPECT_TRUE(VqFrameworkTest::WaitFor([&]() { return VqFramework::ProcessLauncher::IsChildProcessDone(m_pavane, &exitCode); }));
            }
        }

        bool Started() const { return m_upstream >= 0; }
        bool Listening() const { return m_peer && m_peer->Port() == AssetProcessorPort; }
        int StatusRequests() const { return m_statusRequests.load(); }

    private:
        int m_pavane = -1;
        int m_upstream = -1;
        std::atomic<int> m_statusRequests{ 0 };
        std::unique_ptr<LoopbackPeer> m_peer;
        std::thread m_reader;
    };

    class AssetProcessingWait : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (VqFrameworkTest::PortIsListenedOn(AssetProcessorPort))
            {
                GTEST_SKIP() << "another process listens on the asset processor's port 45663";
            }
            m_project = m_folder.Path() / "Robots";
            m_folder.Write("Robots/Assets/Importer/good.usda", GoodStage);
            m_folder.Write("Robots/Assets/Importer/bad.usda", BrokenStage);
            m_registry->Set("/ZENO/Runtime/FilePaths/SourceProjectPath", m_project.c_str());
            m_registry->Set("/ZENO/Runtime/Manifest/Project/project_name", "Robots");
            m_component.Init();
            m_component.Activate();
            m_active = true;
        }

        void TearDown() override
        {
            if (m_active)
            {
                m_component.Deactivate();
            }
        }

        VqFrameworkTest::MessageContext m_context;
        VqTest::RecordingTrace m_trace;
        VqFrameworkTest::ScopedSettingsRegistry m_registry;
        AssetSystemComponent m_component;
        MujocoTest::TempFolder m_folder;
        std::filesystem::path m_project;
        bool m_active = false;
    };

    TEST_F(AssetProcessingWait, DISABLED_StandInAnswersCompiledOrFailedAtTheFirstRequest)
    {
        struct Case
        {
            const char* m_path;
            bool m_result;
            std::string m_line;
        };
        const Case cases[] = {
            { "Assets/Importer/good.usda", true, "Pelorus: complied usda file: Assets/Importer/good.usda" },
            { "Assets/Importer/bad.usda", false, "Pelorus: complied usda file: Assets/Importer/bad.usda, but failure" }, // does not parse
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_path);
            m_trace.Clear();
            RelayedPavane pavane(m_project);
            ASSERT_TRUE(pavane.Started());
            if (!pavane.Listening())
            {
                GTEST_SKIP() << "the asset processor's port 45663 was taken meanwhile";
            }
            EXPECT_EQ(Mujoco::WaitForAssetProcessing(c.m_path, 10), c.m_result);
            EXPECT_EQ(pavane.StatusRequests(), 1);
            const std::vector<std::string> printed = m_trace.Printfs();
            EXPECT_TRUE(Contains(printed, "Pelorus: Connected to DazazIredizire"));
            EXPECT_TRUE(Contains(printed, c.m_line));
            EXPECT_FALSE(AnyStartsWith(printed, "Pelorus: status:"));
            EXPECT_TRUE(m_trace.Errors().empty());
            // The next case connects afresh.
            m_component.StartDisconnectingDazazIredizire();
            EXPECT_TRUE(m_component.WaitUntilDazazIredizireDisconnected(20.0f));
        }
    }

    TEST_F(AssetProcessingWait, DISABLED_AnswersOtherThanCompiledOrFailedPollUntilTheTimeOut)
    {
        // Every status but compiled and failed, in turn.
        const AssetStatus answers[] = { AssetStatus_Compiling, AssetStatus_Queued, AssetStatus_Missing, AssetStatus_Unknown };
        std::atomic<int> lastAnswer{ -1 };
        StatusPeer peer(
            [&](LoopbackPeer& loopback, const LoopbackPeer::Header& header)
            {
                const int next = (lastAnswer.load() + 1) % 4;
                ResponseAssetStatus response;
                response.m_assetStatus = answers[next];
                lastAnswer = next;
                loopback.Answer(header, response);
            });
        if (!peer.Listening())
        {
            GTEST_SKIP() << "the asset processor's port 45663 was taken meanwhile";
        }
        const int timeout = 3;
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(Mujoco::WaitForAssetProcessing("Assets/Importer/good.usda", timeout));
        const double elapsed = SecondsSince(start);
        EXPECT_GE(elapsed, timeout);
        EXPECT_LT(elapsed, timeout + 10.0); // a loaded machine may be slow, but the wait ends
        // One request per half second: at most six in three seconds, and
        // more than one even on a loaded machine.
        EXPECT_GE(peer.StatusRequests(), 2);
        EXPECT_LE(peer.StatusRequests(), 2 * timeout);
        const std::vector<std::string> printed = m_trace.Printfs();
        ASSERT_GE(lastAnswer.load(), 0) << "no status request was answered";
        EXPECT_TRUE(Contains(printed, "Pelorus: status: " + std::to_string(static_cast<int>(answers[lastAnswer.load()]))));
        EXPECT_FALSE(AnyStartsWith(printed, "Pelorus: complied usda file:"));
    }

    TEST_F(AssetProcessingWait, DISABLED_UnansweredRequestDoesNotOutlastTheTimeOut)
    {
        // Connected and ready, then silent: the request would block for good.
        StatusPeer peer([](LoopbackPeer&, const LoopbackPeer::Header&) {});
        if (!peer.Listening())
        {
            GTEST_SKIP() << "the asset processor's port 45663 was taken meanwhile";
        }
        const int timeout = 1;
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(Mujoco::WaitForAssetProcessing("Assets/Importer/good.usda", timeout));
        EXPECT_LT(SecondsSince(start), timeout + 15.0);
        EXPECT_EQ(peer.StatusRequests(), 1);
        EXPECT_TRUE(Contains(m_trace.Printfs(), "Pelorus: Connected to DazazIredizire"));
        EXPECT_FALSE(AnyStartsWith(m_trace.Printfs(), "Pelorus: complied usda file:"));
    }

    //! The batch tool in a folder "bin" of its own, with the validator beside
    //! it, so that models are validated and imported, but without the
    //! stand-in asset processor: with a processor program given, that one is
    //! "Pavane" there. Returns the tool's path.
    std::filesystem::path ToolWithoutTheStandIn(const MujocoTest::TempFolder& folder, const std::string& processor = {})
    {
        const std::filesystem::path tool = folder.Path() / "bin" / "MujocoImporter";
        std::filesystem::create_directories(tool.parent_path());
        const std::filesystem::path bin = std::filesystem::path(VQ_MUJOCO_IMPORTER_PATH).parent_path();
        // The launcher and the importer it starts from its own folder.
        for (const char* name : { "MujocoImporter", "MujocoImporterCore" })
        {
            std::error_code linkError;
            std::filesystem::create_hard_link(bin / name, tool.parent_path() / name, linkError);
            if (linkError)
            {
                std::filesystem::copy_file(bin / name, tool.parent_path() / name);
            }
        }
        for (const char* name : { "MjcfValidator.mjs", "ValidatorLanes.mjs", "MjcfRewrite.mjs", "MjcfLimits.mjs", "HostNames.mjs", "mujoco-wasm", "node_modules" })
        {
            std::filesystem::create_symlink(bin / name, tool.parent_path() / name);
        }
        if (!processor.empty())
        {
            folder.Write("bin/Pavane", processor);
            std::filesystem::permissions(tool.parent_path() / "Pavane", std::filesystem::perms::owner_all);
        }
        return tool;
    }

    // The batch tool from a folder without the stand-in beside it: nobody
    // answers and nothing can be launched.
    TEST(AssetProcessingWaitTool, DISABLED_NoProcessorAndNoneToLaunchFailsWithoutAStatusRequest)
    {
        if (VqFrameworkTest::PortIsListenedOn(AssetProcessorPort))
        {
            GTEST_SKIP() << "another process listens on the asset processor's port 45663";
        }
        MujocoTest::TempFolder folder;
        const std::filesystem::path tool = ToolWithoutTheStandIn(folder);
        folder.Write("proj/project.json", "{ \"project_name\": \"proj\" }\n");
        std::filesystem::create_directories(folder.Path() / "proj" / "Assets");
        // One small model: the import succeeds at once and the wait is for its stage.
        const std::string model = folder.Write("models/lone" + folder.Path().filename().string() + ".xml",
                                               "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>\n");
        const std::string config =
            folder.Write("config.xml", "<config use_hub_cli=\"false\"><mjcf_files><file>" + model + "</file></mjcf_files></config>\n");

        mujoco::ChildProcess child;
        ASSERT_TRUE(child.Start(tool.string(), { "MujocoImporter", "--project-path=" + (folder.Path() / "proj").string(), config })) << child.Error();
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
        std::string output, line;
        while (child.ReadLine(line, deadline) == mujoco::ChildProcess::Status::Ok)
        {
            output += line + "\n";
        }
        const int status = child.Finish(deadline);
        ASSERT_TRUE(WIFEXITED(status)) << output << child.ErrorOutput();
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(output.find("Import successful."), std::string::npos) << output;
        EXPECT_EQ(output.find("Connected to DazazIredizire"), std::string::npos) << output;
        EXPECT_NE(child.ErrorOutput().find("Failed to connect to DazazIredizire"), std::string::npos) << child.ErrorOutput();
        EXPECT_NE(child.ErrorOutput().find("Failed to process USD asset: Assets/Importer/lone" + folder.Path().filename().string() + ".usda"),
                  std::string::npos)
            << child.ErrorOutput();
        // Nothing was launched that would answer a status request.
        EXPECT_FALSE(VqFrameworkTest::PortIsListenedOn(AssetProcessorPort));
    }
    // Two batch tools on one project, each waiting for the asset processor:
    // the processor the first launched served one of them and left with it,
    // and the other failed after the 15 s launch time although its stage
    // was good. Both must have their stage processed.
    TEST(AssetProcessingWaitTool, DISABLED_TwoImportersOnOneProjectBothHaveTheirStageProcessed)
    {
        if (VqFrameworkTest::PortIsListenedOn(AssetProcessorPort))
        {
            GTEST_SKIP() << "another process listens on the asset processor's port 45663";
        }
        MujocoTest::TempFolder folder;
        folder.Write("proj/project.json", "{ \"project_name\": \"proj\" }\n");
        std::filesystem::create_directories(folder.Path() / "proj" / "Assets");
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE("round " + std::to_string(round));
            std::vector<std::unique_ptr<mujoco::ChildProcess>> children;
            for (const char* name : { "first", "second" })
            {
                const std::string model = folder.Write(std::string("models/") + name + ".xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>\n");
                const std::string config = folder.Write(std::string(name) + ".xml",
                                                        "<config use_hub_cli=\"false\"><mjcf_files><file>" + model + "</file></mjcf_files></config>\n");
                children.push_back(std::make_unique<mujoco::ChildProcess>());
                ASSERT_TRUE(children.back()->Start(VQ_MUJOCO_IMPORTER_PATH,
                                                   { "MujocoImporter", "--project-path=" + (folder.Path() / "proj").string(), config }))
                    << children.back()->Error();
            }
            for (const auto& child : children)
            {
                const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
                std::string output, line;
                while (child->ReadLine(line, deadline) == mujoco::ChildProcess::Status::Ok)
                {
                    output += line + "\n";
                }
                const int status = child->Finish(deadline);
                ASSERT_TRUE(WIFEXITED(status)) << output << child->ErrorOutput();
                EXPECT_EQ(0, WEXITSTATUS(status)) << output << child->ErrorOutput();
                EXPECT_NE(output.find("Import and processing completed successfully."), std::string::npos) << output << child->ErrorOutput();
            }
            // Each placed its model by exchanging the whole output folder: neither lost the other's.
            for (const char* name : { "first", "second" })
            {
                const std::filesystem::path stage = folder.Path() / "proj" / "Assets" / "Importer" / (std::string(name) + ".usda");
                EXPECT_TRUE(std::filesystem::is_regular_file(stage)) << stage;
                EXPECT_TRUE(std::filesystem::is_directory(stage.parent_path() / name)) << stage;
            }
            EXPECT_TRUE(VqFrameworkTest::WaitFor([] { return !VqFrameworkTest::PortIsListenedOn(AssetProcessorPort); }));
        }
    }

    // The asset processor a run launched is the run's child: whatever ends the
    // run, the processor ends with it and the run reaps it, so that nothing of
    // the run is left, running or as a zombie for somebody else to reap. The
    // test takes in what a run leaves behind (a child subreaper) and looks
    // right after each run's end. The stand-in serves a run that succeeds; a
    // processor that never answers keeps the other runs waiting until a
    // signal ends them or the launch time runs out.
    TEST(AssetProcessingWaitTool, DISABLED_TheProcessorARunLaunchedEndsWithTheRunAndIsReaped)
    {
        if (VqFrameworkTest::PortIsListenedOn(AssetProcessorPort))
        {
            GTEST_SKIP() << "another process listens on the asset processor's port 45663";
        }
        const MujocoTest::LeftoversComeHere leftovers;
        const std::string model = "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>\n";
        {
            SCOPED_TRACE("a run the stand-in serves");
            const MujocoTest::Sandbox sandbox;
            const MujocoTest::ToolRun run = sandbox.Start(sandbox.Config(sandbox.folder.Write("models/lone.xml", model), false));
            const int exitCode = MujocoTest::Sandbox::Wait(run);
            EXPECT_EQ(std::vector<std::string>{}, leftovers.Now());
            const std::string log = MujocoTest::Sandbox::Log(run);
            EXPECT_EQ(0, exitCode) << log;
            EXPECT_NE(std::string::npos, log.find("Import and processing completed successfully.")) << log;
        }
        // It says where it was started, then never answers.
        MujocoTest::TempFolder tools;
        const std::filesystem::path tool = ToolWithoutTheStandIn(tools,
            "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in --project-path=*) : > \"${a#--project-path=}/processor-started\";; esac; done\nexec sleep 600\n");
        // No signal: the run fails when the launch time is up.
        const int endings[] = { SIGTERM, SIGINT, SIGHUP, SIGKILL, 0 };
        std::vector<std::unique_ptr<MujocoTest::Sandbox>> sandboxes;
        std::vector<MujocoTest::ToolRun> runs;
        std::vector<pid_t> waitedFor;
        for (const int ending : endings)
        {
            sandboxes.push_back(std::make_unique<MujocoTest::Sandbox>());
            MujocoTest::Sandbox& sandbox = *sandboxes.back();
            MujocoTest::RunSetup setup;
            setup.tool = tool;
            runs.push_back(sandbox.Start(sandbox.Config(sandbox.folder.Write("models/lone" + std::to_string(ending) + ".xml", model), false), setup));
            waitedFor.push_back(runs.back().pid);
        }
        // One run after the other is ended, so that what one leaves is told from what another does.
        for (std::size_t index = 0; index < runs.size(); ++index)
        {
            SCOPED_TRACE(endings[index] == 0 ? std::string("the launch time runs out") : std::string("ended by ") + strsignal(endings[index]));
            if (endings[index] != 0)
            {
                EXPECT_TRUE(VqFrameworkTest::WaitFor(
                    [&]() { return std::filesystem::exists(sandboxes[index]->Project() / "processor-started"); }, std::chrono::seconds(60)))
                    << MujocoTest::Sandbox::Log(runs[index]);
                ::kill(runs[index].pid, endings[index]);
            }
            const int exitCode = MujocoTest::Sandbox::Wait(runs[index]);
            std::erase(waitedFor, runs[index].pid);
            const std::string log = MujocoTest::Sandbox::Log(runs[index]);
            EXPECT_TRUE(std::filesystem::exists(sandboxes[index]->Project() / "processor-started")) << log;
            if (endings[index] == 0)
            {
                EXPECT_EQ(1, exitCode) << log;
                EXPECT_NE(std::string::npos, log.find("Failed to process USD asset")) << log;
            }
            else
            {
                EXPECT_EQ(128 + endings[index], exitCode) << log;
            }
            if (endings[index] == SIGKILL)
            {
                // A killed run cannot reap: its processor ends all the same, within 5 s.
                EXPECT_EQ(0, leftovers.Collect(std::chrono::seconds(5), waitedFor));
            }
            else
            {
                EXPECT_EQ(std::vector<std::string>{}, leftovers.Now(waitedFor));
            }
        }
    }
} // namespace
