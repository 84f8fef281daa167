/*
 * Drives the Perforce provider through its request buses, or by direct calls, against a fake
 * client whose answers each test scripts, and checks the answers, the client calls and the reports
 * that follow. A request is queued for a worker that runs the client, and the answer then waits
 * until the tick bus is drained; the tests drain it by hand, so no file answer arrives before a
 * test ticks. The fixture sets the job context and allows function queuing before it activates the
 * component, and stops the component before it takes the context away. Tests that need a
 * connection script a server, switch source control on and then script the commands they look at.
 * The lifetime tests build the provider themselves, because they destroy it, start two of it or
 * stop it in various orders.
 */
#include <VqToolsFramework/SourceControl/PerforceComponent.h>

#include "FakePerforceClient.h"

#include <Common/RecordingTrace.h>
#include <Support/StressDuration.h>
#include <Support/WaitFor.h>
#include <Support/LifecycleMatrix.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobManager.h>
#include <VqCore/Jobs/JobManagerDesc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PerforceComponentTests
{
    using namespace VqToolsFramework;
    namespace fs = std::filesystem;
    using Strings = std::vector<std::string>;

    // The text in brackets tells where a value comes from, and the two lines differ on purpose:
    // P4PORT is a user setting, P4USER comes from a config file. The settings tests expect exactly
    // these values, so "ann" must come back with the context /w/.p4config.
    constexpr const char* SetAnswer = "P4PORT=ssl:perforce:1666 (set)\nP4USER=ann (config '/w/.p4config')\n";
    // Tagged output, one "... name value" per line, with a blank line ending the record. The
    // provider looks at each of these fields: AnInvalidConfigurationSaysWhy leaves out
    // serverUptime or clientRoot, or makes a name *unknown*, and gets a connection that is refused
    // or looked into further.
    constexpr const char* InfoAnswer = "... userName ann\n... clientName ws\n... clientRoot /w\n... serverAddress perforce:1666\n... serverUptime 10:00:00\n\n";
    // The description marks the changelist as the provider's own; one with other words is passed
    // over, as OurChangelistIsCreatedWhenMissing shows. The number 12 comes back in the "-c 12"
    // arguments that the check-out, delete and rename tests expect, so the two must change
    // together.
    constexpr const char* OurChangelist = "... change 12\n... desc *Norrow Auto\n\n";
    // Scripted as the error output of "info", beside a normal answer on its standard output. The
    // fingerprint stands on a line of its own, and the trust tests expect the provider to cut out
    // exactly AB:CD:EF:01.
    constexpr const char* TrustWarning = "The authenticity of 'perforce:1666' can't be established,\nthis may be your first attempt to connect to this P4PORT.\n"
                                         "The fingerprint for the key sent to your client is\nAB:CD:EF:01\nTo allow connection use the 'p4 trust' command.\n";

    // A function because the job managers below are built in member initializers, where no
    // statement could fill in a descriptor first. The resize adds two workers with default
    // settings.
    VQ::JobManagerDesc TwoWorkers()
    {
        VQ::JobManagerDesc desc;
        desc.m_workerThreads.resize(2);
        return desc;
    }

    //! What the editor hears from the provider, on the thread it hears it.
    class Listener : public SourceControlNotificationBus::Handler
    {
    public:
        // The data members are initialised before this body runs, so m_mainThread already holds
        // the creating thread when the first notification can come. A listener must therefore be
        // created on the thread that ticks.
        Listener() { BusConnect(); }
        // A listener local to a test goes before the fixture's TearDown runs, so the state changes
        // of the final stop do not reach it.
        ~Listener() override { BusDisconnect(); }
        void RequestTrust(const char* fingerprint) override
        {
            m_fingerprints.push_back(fingerprint);
            // The flag is and-ed with its old value: one notification on another thread turns it
            // false for good, and a later one on the right thread cannot hide that.
            m_onMainThread = m_onMainThread && std::this_thread::get_id() == m_mainThread;
        }
        void ConnectivityStateChanged(const SourceControlState state) override
        {
            m_states.push_back(state);
            m_onMainThread = m_onMainThread && std::this_thread::get_id() == m_mainThread;
        }
        Strings m_fingerprints;
        // Each state the editor was told, in order and with repeats, so a test can check that
        // switching on gives one notification and not a series of steps. No lock guards it, as
        // notifications are expected on the ticking thread alone.
        std::vector<SourceControlState> m_states;
        bool m_onMainThread = true;
        std::thread::id m_mainThread = std::this_thread::get_id();
    };

    //! The provider with a look at its answers before the tick delivers them.
    class ObservedPerforceComponent : public PerforceComponent
    {
    public:
        bool HasFileAnswerWaiting() { return FileAnswersWaiting() > 0; }
        // Counts the answers the worker has finished and the tick has not delivered yet. A test
        // waits on this instead of ticking when several answers have to be present before the
        // first one is handed out. The lock is the provider's own, since the worker may add to the
        // list at the same moment.
        size_t FileAnswersWaiting()
        {
            std::lock_guard lock(m_jobResultLock);
            return m_jobResults.size();
        }
    };

    // Gives each test a started provider with source control still switched off, and helpers that
    // send a request and tick until its answer is there. The test thread acts as the main thread:
    // callbacks run inside TickUntil or an explicit ExecuteQueuedEvents.
    class PerforceComponentTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Set before Activate, so the component is never running in the fixture without a
            // global job context.
            VQ::JobContext::SetGlobalContext(&m_context);
            // Answers and notifications travel as functions queued on the tick bus. With queuing
            // off they are refused, which ATrustQuestionThatCannotGoOutHoldsNoRequestBack brings
            // about on purpose, so a test that switches it off has to switch it on again.
            VQ::TickBus::AllowFunctionQueuing(true);
            m_component.Activate();
        }
        void TearDown() override
        {
            // The order matters. Stopping the component joins its worker, so nothing new is queued
            // from there; what is already queued then runs while the component still exists; the
            // clear drops whatever that run may have queued in turn. The global context goes last,
            // before m_context itself is destroyed.
            m_component.Deactivate();
            VQ::TickBus::ExecuteQueuedEvents();
            VQ::TickBus::ClearQueuedEvents();
            VQ::JobContext::SetGlobalContext(nullptr);
        }

        // Scripts what a successful connection needs, but does not connect: the test calls
        // SwitchOn afterwards and may first replace one answer, as the trust tests do with "info".
        // A key is the command word, followed by an underscore and the first option if there is
        // one, so "login -s" is answered from login_-s.
        void ConnectedServer()
        {
            m_client.Answer("set", SetAnswer);
            m_client.Answer("info", InfoAnswer);
            m_client.Answer("login_-s", "... User ann ticket expires in 10 hours\n\n");
            m_client.Answer("changes_-s", OurChangelist);
        }

        //! Runs the tick until the condition holds.
        template<class Condition>
        bool TickUntil(Condition condition)
        {
            // A steady clock, so a change of the system time neither shortens nor stretches the
            // wait. The limit is there to turn a lost answer into a failed test instead of a hang;
            // a condition that holds ends the wait at once.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            // The condition is looked at before the first tick. If it holds already, nothing is
            // ticked, and functions waiting in the queue stay there; a test that also wants a
            // notification has to wait for that separately.
            while (!condition() && std::chrono::steady_clock::now() < giveUp)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                VQ::TickBus::ExecuteQueuedEvents();
            }
            // Asked once more, so a condition that became true in the last tick before the limit
            // still counts. It is called many times and must have no side effects.
            return condition();
        }

        // Switches source control on or off and ticks until the expected state is there. It
        // returns the state really reached, so after a timeout the caller's comparison shows what
        // the provider ended in. If the provider is in the expected state beforehand, it returns
        // without waiting for the request to be worked off, so a test that expects the same state
        // twice must pass through another one in between.
        SourceControlState SwitchOn(bool enable, SourceControlState expected)
        {
            SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::EnableSourceControl, enable);
            TickUntil([&]() { return m_component.GetSourceControlState() == expected; });
            return m_component.GetSourceControlState();
        }

        using One = std::pair<bool, SourceControlFileInfo>;
        // Sends one request, ticks until its answer comes and returns the success flag with the
        // file info. On the way it checks two rules of the provider: the callback runs on the
        // thread that asked and ticks, and never from inside the request itself. After a timeout
        // the result is false with a default info, but the test has failed by then, so an expected
        // refusal cannot be mistaken for a missing answer.
        One Single(const std::function<void(const SourceControlResponseCallback&)>& request)
        {
            std::optional<One> answer;
            const auto caller = std::this_thread::get_id();
            request(
                [&answer, caller](bool success, SourceControlFileInfo info)
                {
                    EXPECT_EQ(std::this_thread::get_id(), caller);
                    // The optional keeps the last answer and does not count them; the test with
                    // many threads is where a second answer to one request would show.
                    answer.emplace(success, info);
                });
            EXPECT_FALSE(answer.has_value()) << "answered inside the request";
            EXPECT_TRUE(TickUntil([&]() { return answer.has_value(); })) << "no answer";
            return answer.value_or(One{});
        }

        //! The calls to the client whose first item after the tag is the word.
        std::vector<Strings> CallsOf(const std::string& word) const
        {
            std::vector<Strings> found;
            // Each call is copied, because the leading -ztag is cut off before the comparison. A
            // call of { "-ztag", "login", "-s" } is found under "login" and returned as { "login",
            // "-s" }, so tests need not know which commands ask for tagged output. A call that
            // held nothing but the tag is empty after the cut, hence the second check for empty.
            for (Strings call : m_client.Calls())
            {
                if (!call.empty() && call[0] == "-ztag")
                {
                    call.erase(call.begin());
                }
                if (!call.empty() && call[0] == word)
                {
                    found.push_back(call);
                }
            }
            return found;
        }

        std::string Path(const std::string& relative) const { return m_files.Path(relative); }

        VqTest::FakePerforceClient m_client;
        VqTest::SettingsTempFolder m_files;
        VqTest::RecordingTrace m_trace;
        VQ::JobManager m_manager{ TwoWorkers() };
        // Built from m_manager, so it has to be declared after it.
        VQ::JobContext m_context{ m_manager };
        // Declared last and so destroyed first, while the client, the trace and the job context it
        // works with are all still there.
        ObservedPerforceComponent m_component;
    };

    TEST(PerforceSettingResult, ReadsWhereAValueComesFrom)
    {
        struct Case
        {
            std::string text;
            SourceControlSettingStatus status;
            std::string value, context;
        };
        // The first mark found decides. "a (set) b (config 'x')" is a user setting with the value
        // "a", and the rest is dropped. "ann (config" has no quoted path, so it still counts as a
        // config file but with an empty context. A value without a mark is taken from the
        // environment, and an empty text is a setting that is not set. The config path may hold a
        // space and is kept whole.
        const Case cases[] = {
            { "ssl:perforce:1666 (set)", SourceControlSettingStatus::UserSetting, "ssl:perforce:1666", "" },
            { "ann (config '/w/my ws/.p4config')", SourceControlSettingStatus::ConfigFile, "ann", "/w/my ws/.p4config" },
            { "ann (config", SourceControlSettingStatus::ConfigFile, "ann", "" },
            { "a (set) b (config 'x')", SourceControlSettingStatus::UserSetting, "a", "" },
            { "perforce:1666", SourceControlSettingStatus::Environment, "perforce:1666", "" },
            { "", SourceControlSettingStatus::NotSet, "", "" },
        };
        for (const Case& c : cases)
        {
            // A fresh result for each case, so a context left by the config file line cannot show
            // up in the next one.
            PerforceSettingResult result;
            result.UpdateSettingInfo(VQStd::string(c.text.data(), c.text.size()));
            EXPECT_EQ(result.m_settingInfo.m_status, c.status) << c.text;
            EXPECT_EQ(result.m_settingInfo.m_value, c.value) << c.text;
            EXPECT_EQ(result.m_settingInfo.m_context, c.context) << c.text;
        }
    }

    TEST(PerforceComponent, ProvidesSourceControlAndRefusesASecondPerforce)
    {
        VQ::ComponentDescriptor::DependencyArrayType provided, incompatible;
        PerforceComponent::GetProvidedServices(provided);
        PerforceComponent::GetIncompatibleServices(incompatible);
        EXPECT_EQ(provided, (VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32(0x67F338FDu), VQ::Crc32(0x74B25961u) }));
        // The one incompatible service is also among those provided above. By that a second
        // Perforce provider on the same entity conflicts with the first, while the other service
        // alone does not exclude anything.
        EXPECT_EQ(incompatible, (VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32(0x74B25961u) }));
    }

    // The fixture activates the provider but nothing here switches it on, so the state is Disabled
    // throughout. Requests still get an answer through the tick, made from the local file alone,
    // and the empty call list at the end proves that no client was started for them.
    TEST_F(PerforceComponentTest, OfflineRequestsAreAnsweredFromLocalFilesWithoutTheClient)
    {
        m_files.Write("a.txt", "x");
        // Takes away the write permission, so the edit has something to do: the flags that come
        // back describe the file after the request made it writable.
        fs::permissions(Path("a.txt"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
        const std::string path = Path("a.txt");

        // Multi-checkout is never passed on offline; the read-only file just becomes writable.
        const One edit = Single([&](const auto& cb) { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestEdit, path.c_str(), true, cb); });
        EXPECT_TRUE(edit.first);
        EXPECT_EQ(edit.second.m_flags, 0xC2u);

        // With the file gone, the revert still succeeds, and its flags are those that
        // FileStatesComeFromTheServer also expects for a file that exists neither on the disk nor
        // on the server.
        fs::remove(Path("a.txt"));
        const One revert = Single([&](const auto& cb) { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestRevert, path.c_str(), cb); });
        EXPECT_TRUE(revert.first);
        EXPECT_EQ(revert.second.m_flags, 0x02u);
        EXPECT_TRUE(m_client.Calls().empty());
        EXPECT_EQ(m_component.GetSourceControlState(), SourceControlState::Disabled);
        EXPECT_FALSE(m_component.IsActive());
    }

    TEST_F(PerforceComponentTest, SwitchingOnConnectsAndTellsTheEditorOnTheMainThread)
    {
        ConnectedServer();
        Listener listener;
        EXPECT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        EXPECT_TRUE(m_component.IsActive());
        // How often the settings are read is left open here, whereas the login check below has to
        // run exactly once.
        EXPECT_FALSE(CallsOf("set").empty());
        EXPECT_EQ(CallsOf("login"), (std::vector<Strings>{ { "login", "-s" } }));
        // The component can report Active before the listener has heard of it, since the
        // notification still waits for a tick. SwitchOn stops as soon as the state is right, so
        // the notification needs a wait of its own.
        EXPECT_TRUE(TickUntil([&]() { return !listener.m_states.empty(); }));
        EXPECT_EQ(listener.m_states, (std::vector<SourceControlState>{ SourceControlState::Active }));

        // Forgets the calls made while connecting, so the last check of the test sees those of the
        // switch-off alone.
        m_client.ClearCalls();
        EXPECT_EQ(SwitchOn(false, SourceControlState::Disabled), SourceControlState::Disabled);
        EXPECT_TRUE(TickUntil([&]() { return listener.m_states.size() == 2; }));
        EXPECT_EQ(listener.m_states.back(), SourceControlState::Disabled);
        EXPECT_TRUE(listener.m_onMainThread);
        EXPECT_TRUE(m_client.Calls().empty()) << "switching off runs no test";
    }

    TEST_F(PerforceComponentTest, AClientThatPromptsForInputHoldsNeitherTheWorkerNorShutdown)
    {
        ConnectedServer();
        // Makes the fake client read its input before it answers the login check, as a real one
        // does when it asks for a password. If the provider left the input open with nothing in
        // it, the client would wait and the worker with it.
        m_client.ReadsInput("login_-s");
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        // Needs its own limit, because TickUntil would accept a connection that took up to 20
        // seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "the worker waited for the prompt";
        // A single newline was all the client got to read, and it was enough to let it go on.
        EXPECT_EQ(m_client.Input(), "\n");

        // A request in flight when the provider stops: the stop joins the worker.
        m_client.ReadsInput("fstat");
        m_client.Answer("fstat", "... clientFile /w/a\n\n");
        SourceControlCommandBus::Broadcast(&SourceControlCommands::GetFileInfo, "/w/a", [](bool, SourceControlFileInfo) {});
        // Waits for the call to the client and not for the answer: the stop has to come while the
        // worker is still busy with this request.
        ASSERT_TRUE(TickUntil([&]() { return !CallsOf("fstat").empty(); })) << "the client was never started";
        const auto stopping = std::chrono::steady_clock::now();
        m_component.Deactivate();
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(5)) << "shutdown waited for the prompt";
        // Leaves the component as SetUp left it, so the Deactivate in TearDown again has a started
        // one to stop.
        m_component.Activate();
    }

    TEST_F(PerforceComponentTest, AnInvalidConfigurationSaysWhy)
    {
        struct Case
        {
            std::string set, info, shortInfo, login, loginError;
            SourceControlState state;
            std::string warning;
        };
        const std::string login = "... User ann ticket expires\n";
        // Each case spoils one thing in an otherwise good setup. The two with userName *unknown*
        // go on to the short form of "info": an answer without a user name leaves the
        // configuration invalid, while "bob" from there is enough to become Active. In the last
        // case the login check fails, which makes the configuration invalid without any warning.
        const Case cases[] = {
            { "P4USER=ann (set)\n", InfoAnswer, "", login, "", SourceControlState::ConfigurationInvalid,
                "Perforce - p4 executable found, but P4PORT (server address) is not set, Perforce not available!\n" },
            { SetAnswer, "... userName ann\n... clientName *unknown*\n... clientRoot /w\n... serverAddress s\n... serverUptime 1\n", "", login, "",
                SourceControlState::ConfigurationInvalid, "Perforce - client spec not found, Perforce not available!\n" },
            { SetAnswer, "... userName ann\n... clientName ws\n... clientRoot /w\n... serverAddress s\n", "", login, "", SourceControlState::ConfigurationInvalid,
                "Perforce - Could not get server information, Perforce not available!\n" },
            { SetAnswer, "... userName ann\n... clientName ws\n... serverAddress s\n... serverUptime 1\n", "", login, "", SourceControlState::ConfigurationInvalid,
                "Perforce - Your workspace root is empty, Perforce not available!\n" },
            { SetAnswer, "... userName *unknown*\n... clientName ws\n... clientRoot /w\n... serverAddress s\n... serverUptime 1\n", "... clientName ws\n", login,
                "", SourceControlState::ConfigurationInvalid, "Perforce - Your client or user is empty, Perforce not available!\n" },
            { SetAnswer, "... userName *unknown*\n... clientName ws\n... clientRoot /w\n... serverAddress s\n... serverUptime 1\n", "... userName bob\n", login,
                "", SourceControlState::Active, "" },
            { SetAnswer, InfoAnswer, "", "", "Your session has expired, please login again.\n", SourceControlState::ConfigurationInvalid, "" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.info + c.warning);
            m_trace.Clear();
            m_client.Answer("set", c.set);
            m_client.Answer("info", c.info);
            m_client.Answer("info_-s", c.shortInfo);
            m_client.Answer("login_-s", c.login, c.loginError);
            // Nearly every case ends in the same invalid state, and SwitchOn returns at once when
            // the state is already the expected one. Without this step a case could pass on what
            // the one before it left behind. Switching off starts no client, so the answers
            // scripted above are untouched.
            SwitchOn(false, SourceControlState::Disabled);
            EXPECT_EQ(SwitchOn(true, c.state), c.state);
            const Strings warnings = m_trace.Warnings();
            // An empty text means that no warning at all may appear, not that warnings are left
            // unchecked.
            if (c.warning.empty())
            {
                EXPECT_TRUE(warnings.empty());
            }
            else
            {
                EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Source Control: " + c.warning), warnings.end())
                    << ::testing::PrintToString(warnings);
            }
        }
    }

    TEST_F(PerforceComponentTest, ASwitchOnWhileTheWorkerTestsTheServerIsCheckedAgainWhole)
    {
        // The first switch-on's trust test waits in "info" (its answer is a pipe) while the server address goes
        // away and the source control is switched on again: the second switch must find the address missing.
        ConnectedServer();
        const std::string info = m_client.AnswerFile("info");
        // The answer file becomes a named pipe. A reader that opens it blocks until somebody
        // writes, which stops the first trust test at a known point for as long as the test needs.
        fs::remove(info);
        ASSERT_EQ(mkfifo(info.c_str(), 0600), 0);
        SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::EnableSourceControl, true);
        int held = -1;
        ASSERT_TRUE(VqFrameworkTest::WaitFor(
            [&]()
            {
                // Opening a pipe for writing without blocking fails while no reader has it open.
                // Success therefore shows that the client is reading the info answer right now, so
                // the first trust test is under way. The open end also keeps that reader from
                // seeing an end of file too early.
                held = open(info.c_str(), O_WRONLY | O_NONBLOCK);
                return held >= 0;
            },
            std::chrono::seconds(20)))
            << "the trust test never asked for info";
        m_client.Answer("info", InfoAnswer);
        // Scripted before the second switch-on is sent and before the held client is let go, so
        // whatever check follows can no longer read the old server address.
        m_client.Answer("set", "P4USER=ann (set)\n");
        // Clears the reports of the first switch-on, so the warning found at the end belongs to
        // what happened after the address went away.
        m_trace.Clear();
        SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::EnableSourceControl, true);
        // Only now does the held "info" get its text. It is far shorter than a pipe's buffer, so
        // the write does not block, and the close after it gives the reader its end of file.
        ASSERT_EQ(write(held, InfoAnswer, std::strlen(InfoAnswer)), static_cast<ssize_t>(std::strlen(InfoAnswer)));
        close(held);

        // The provider may pass through Active on the way, as the answers of the first switch-on
        // are good. What counts is where it ends: if the second request were merged into the
        // first, the state would stay Active and this wait would run out.
        ASSERT_TRUE(TickUntil([&]() { return m_component.GetSourceControlState() == SourceControlState::ConfigurationInvalid; }))
            << "the second switch-on was served as the first";
        const Strings warnings = m_trace.Warnings();
        EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                      "Source Control: Perforce - p4 executable found, but P4PORT (server address) is not set, Perforce not available!\n"),
            warnings.end());
    }

    TEST_F(PerforceComponentTest, AMissingClientIsReported)
    {
        VqTest::SettingsTempFolder emptyBin;
        // Copied into a string, because the pointer from getenv may no longer be valid after the
        // setenv below.
        const std::string savedPath = std::getenv("PATH");
        setenv("PATH", emptyBin.Path().c_str(), 1);
        const SourceControlState state = SwitchOn(true, SourceControlState::ConfigurationInvalid);
        // The search path belongs to the whole process, so it is restored before anything is
        // checked. SwitchOn comes back after its time limit at the latest, and the state is kept
        // in a variable for the comparison.
        setenv("PATH", savedPath.c_str(), 1);
        EXPECT_EQ(state, SourceControlState::ConfigurationInvalid);
        const Strings warnings = m_trace.Warnings();
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Source Control: Perforce - p4 executable not found on path, will not use Perforce source control!\n"),
            warnings.end());
    }

    TEST_F(PerforceComponentTest, AnUntrustedServerIsAskedAboutAndRequestsWaitForTheAnswer)
    {
        ConnectedServer();
        m_client.Answer("info", InfoAnswer, TrustWarning);
        Listener listener;
        // Sent directly and not through SwitchOn, as there is no final state to wait for: while
        // the question is open the provider stays Disabled, which is checked below.
        SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::EnableSourceControl, true);
        ASSERT_TRUE(TickUntil([&]() { return !listener.m_fingerprints.empty(); }));
        EXPECT_EQ(listener.m_fingerprints, Strings{ "AB:CD:EF:01" });

        std::optional<One> answer;
        const std::string path = Path("a.txt");
        SourceControlCommandBus::Broadcast(
            &SourceControlCommands::GetFileInfo, path.c_str(), [&](bool success, SourceControlFileInfo info) { answer.emplace(success, info); });
        // That something does not happen can be seen only over a span of time. The pause gives the
        // worker the chance to serve the request wrongly, and the tick would then deliver its
        // answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_FALSE(answer.has_value()) << "served while the trust question is open";
        EXPECT_EQ(m_component.GetSourceControlState(), SourceControlState::Disabled);

        // Has to come before the trust is granted, because the server is tested again after that.
        // With the old warning still scripted, the provider would meet an untrusted server once
        // more.
        m_client.Answer("info", InfoAnswer);
        SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::EnableTrust, true, VQStd::string("AB:CD:EF:01"));
        // Looked at without a tick in between: the trust command has been run by the time the
        // broadcast returns. The request held back since before the question is answered after
        // that, without being sent again.
        EXPECT_EQ(CallsOf("trust"), (std::vector<Strings>{ { "trust", "-i", "AB:CD:EF:01" } }));
        ASSERT_TRUE(TickUntil([&]() { return answer.has_value(); }));
        EXPECT_EQ(m_component.GetSourceControlState(), SourceControlState::Active);
        EXPECT_TRUE(listener.m_onMainThread);
    }

    // A check-out still queued at a stop is one its waiter has counted as refused (no provider answers it): the
    // next start must not carry it out, minutes later, under what may be another workspace.
    TEST_F(PerforceComponentTest, ARequestStillQueuedAtAStopIsDroppedNotServedByTheNextStart)
    {
        ConnectedServer();
        m_client.Answer("info", InfoAnswer, TrustWarning);
        Listener listener;
        SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::EnableSourceControl, true);
        ASSERT_TRUE(TickUntil([&]() { return !listener.m_fingerprints.empty(); })) << "requests wait while trust is asked";
        bool called = false;
        // Tells whether the provider still keeps the request. The callback holds a copy of the
        // token, and once the test gives up its own with the reset below, the token lives exactly
        // as long as some copy of the callback does.
        auto token = std::make_shared<int>(0);
        const std::weak_ptr<int> held = token;
        SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestEdit, Path("a.txt").c_str(), false,
            [&called, token](bool, SourceControlFileInfo) { called = true; });
        token.reset();
        m_component.Deactivate();
        // Checked before the next start, so it is the stop itself that has to destroy the queued
        // request. That the callback is never called would not be enough, since the request could
        // still be lying in a queue.
        EXPECT_TRUE(held.expired()) << "the stop keeps the request for the next start";
        m_component.Activate();
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_FALSE(called);
    }

    //! A trust warning that names no fingerprint leaves nothing to ask: no question is outstanding, so the
    //! provider neither waits for an answer that cannot come nor holds the requests back.
    TEST_F(PerforceComponentTest, AnUntrustedServerWithoutAFingerprintIsInvalidAndServesRequests)
    {
        ConnectedServer();
        // Has the same first sentence as TrustWarning, by which the server counts as untrusted,
        // but no line with a fingerprint.
        m_client.Answer("info", InfoAnswer, "The authenticity of 'perforce:1666' can't be established,\nTo allow connection use the 'p4 trust' command.\n");
        Listener listener;
        EXPECT_EQ(SwitchOn(true, SourceControlState::ConfigurationInvalid), SourceControlState::ConfigurationInvalid);
        const One answer = Single([&](const auto& cb) { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestEdit, "/w/a.txt", false, cb); });
        EXPECT_FALSE(answer.first);
        // The refusal names the missing trust as its reason, unlike the Unavailable that a failed
        // login gives in RequestsWhileNotConnectedAreRefusedWithTheFileState.
        EXPECT_EQ(answer.second.m_status, SourceControlStatus::Untrusted);
        EXPECT_TRUE(listener.m_fingerprints.empty()) << "a question without a fingerprint";
        EXPECT_EQ(SwitchOn(false, SourceControlState::Disabled), SourceControlState::Disabled);
    }

    //! A trust question the tick bus refuses (queuing switched off, as during a shutdown) reaches nobody: waiting for
    //! its answer would hold every request back until source control is switched on again.
    TEST_F(PerforceComponentTest, ATrustQuestionThatCannotGoOutHoldsNoRequestBack)
    {
        ConnectedServer();
        m_client.Answer("info", InfoAnswer, TrustWarning);
        Listener listener;
        // Switched off before the switch-on, so that the trust question is the function that gets
        // refused.
        VQ::TickBus::AllowFunctionQueuing(false);
        SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::EnableSourceControl, true);
        // The tick bus reports a refused function as a warning. That report is the sign that the
        // question was tried and did not go out; no state change could tell it, since that would
        // have to be queued as well.
        const auto refused = [this]()
        {
            const auto warnings = m_trace.Warnings();
            return std::any_of(warnings.begin(), warnings.end(),
                [](const std::string& warning) { return warning.find("Unable to queue function") != std::string::npos; });
        };
        ASSERT_TRUE(TickUntil(refused));
        // Switched on again before the request below, whose answer is itself a queued function and
        // would otherwise never arrive.
        VQ::TickBus::AllowFunctionQueuing(true);

        const One answer = Single([&](const auto& cb) { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestEdit, "/w/a.txt", false, cb); });
        EXPECT_FALSE(answer.first);
        EXPECT_EQ(answer.second.m_status, SourceControlStatus::Untrusted);
        EXPECT_TRUE(listener.m_fingerprints.empty());
        EXPECT_EQ(m_component.GetSourceControlState(), SourceControlState::ConfigurationInvalid);
    }

    TEST_F(PerforceComponentTest, ARefusedServerStaysInvalidAndIsNotAskedAgain)
    {
        ConnectedServer();
        m_client.Answer("info", InfoAnswer, TrustWarning);
        Listener listener;
        SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::EnableSourceControl, true);
        ASSERT_TRUE(TickUntil([&]() { return !listener.m_fingerprints.empty(); }));
        // The fingerprint is the one asked about, with the answer no. The "info" answer keeps its
        // warning, so a provider that tested the server again would find the same question.
        SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::EnableTrust, false, VQStd::string("AB:CD:EF:01"));
        ASSERT_TRUE(TickUntil([&]() { return m_component.GetSourceControlState() == SourceControlState::ConfigurationInvalid; }));
        const One answer = Single([&](const auto& cb) { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestEdit, "/w/a.txt", false, cb); });
        EXPECT_FALSE(answer.first);
        EXPECT_EQ(answer.second.m_status, SourceControlStatus::Untrusted);
        // Still one question after the request: a refusal is remembered and a later request does
        // not ask again.
        EXPECT_EQ(listener.m_fingerprints.size(), 1u);
    }

    TEST_F(PerforceComponentTest, FileStatesComeFromTheServer)
    {
        ConnectedServer();
        ASSERT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        // The file does not exist on the disk, so the local part of the flags is the same in each
        // case and the differences come from the server's answer.
        const std::string path = Path("missing.txt"); // a missing local file is writeable
        struct Case
        {
            std::string fstat, error;
            bool success;
            SourceControlStatus status;
            VQ::u32 flags;
            std::string user;
        };
        // The cases are best read against the first one, 0x86. A head revision of 4 with 3 in the
        // workspace adds 0x01 and gives 0x87. An exclusive file opened by somebody else gives
        // 0x8A: 0x04 is gone and 0x08 is there, with the other user's name. "No such file" is a
        // successful answer about an unknown file and leaves just 0x02, whereas output without any
        // field is a failure with the same flags.
        const Case cases[] = {
            { "... headRev 3\n... haveRev 3\n... headType text\n", "", true, SourceControlStatus::Ok, 0x86, "" },
            { "... headRev 4\n... haveRev 3\n... headType text\n", "", true, SourceControlStatus::Ok, 0x87, "" },
            { "... headRev 3\n... haveRev 3\n... headType text+l\n... otherOpen 1\n... otherOpen0 bob@ws\n", "", true, SourceControlStatus::Ok, 0x8A, "bob@ws" },
            { "... action add\n... headType text\n", "", true, SourceControlStatus::Ok, 0xD6, "" },
            // The two halves of a rename are marked for move, as the bulk states say, not merely checked out.
            { "... action move/add\n... headType text\n", "", true, SourceControlStatus::Ok, 0x1C6, "" },
            { "... action move/delete\n... headRev 2\n... haveRev 2\n... headType text\n", "", true, SourceControlStatus::Ok, 0x1C6, "" },
            { "... action delete\n... headRev 2\n... haveRev 2\n... headType text\n", "", true, SourceControlStatus::Ok, 0xE6, "" },
            { "... headAction delete\n... headRev 2\n... headType text\n", "", true, SourceControlStatus::Ok, 0x06, "" },
            { "", path + " - no such file(s).\n", true, SourceControlStatus::Ok, 0x02, "" },
            { "   \n", "", false, SourceControlStatus::Failed, 0x02, "" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.fstat + c.error);
            m_client.Answer("fstat", c.fstat, c.error);
            const One answer = Single([&](const auto& cb) { SourceControlCommandBus::Broadcast(&SourceControlCommands::GetFileInfo, path.c_str(), cb); });
            EXPECT_EQ(answer.first, c.success);
            EXPECT_EQ(answer.second.m_status, c.status);
            EXPECT_EQ(answer.second.m_flags, c.flags);
            EXPECT_EQ(answer.second.m_statusUser, c.user);
            // Holds for the failed answer too: the caller always learns which file it is about.
            EXPECT_EQ(answer.second.m_filePath, path);
        }
    }

    TEST_F(PerforceComponentTest, BulkStatesListUnknownFilesFirst)
    {
        ConnectedServer();
        ASSERT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        const std::string unknown = Path("new.txt"), known = Path("old.txt");
        // One call reports on both files: the known one on the standard output, the unknown one on
        // the error output. The provider has to put the two together.
        m_client.Answer("fstat", "... clientFile " + known + "\n... headRev 1\n... haveRev 1\n... headType text\n... action move/add\n\n",
            unknown + " - no such file(s).\n");
        std::optional<std::pair<bool, VQStd::vector<SourceControlFileInfo>>> answer;
        SourceControlCommandBus::Broadcast(&SourceControlCommands::GetBulkFileInfo, VQStd::unordered_set<VQStd::string>{ unknown.c_str(), known.c_str() },
            [&](bool success, VQStd::vector<SourceControlFileInfo> infos) { answer.emplace(success, infos); });
        ASSERT_TRUE(TickUntil([&]() { return answer.has_value(); }));
        EXPECT_TRUE(answer->first);
        ASSERT_EQ(answer->second.size(), 2u);
        // The request is an unordered set, so the order can come only from the provider: unknown
        // files first, then those the server knows.
        EXPECT_EQ(answer->second[0].m_filePath, unknown);
        EXPECT_EQ(answer->second[0].m_flags, 0x02u);
        EXPECT_EQ(answer->second[1].m_filePath, known);
        // Adds up to 0x1C6, the value FileStatesComeFromTheServer expects for move/add, so a
        // single and a bulk request agree about the same file.
        EXPECT_EQ(answer->second[1].m_flags, 0x80u | 0x02u | 0x04u | 0x40u | 0x100u);
    }

    TEST_F(PerforceComponentTest, BulkStatesTellAKnownFileFromAnUnknownOneWhosePathEndsWithIt)
    {
        ConnectedServer();
        ASSERT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        // The unknown path is the known one with a folder in front. With /t/old.txt known, the
        // error line reads "/elsewhere/t/old.txt - no such file(s)." and contains "/t/old.txt - no
        // such file(s)." as its tail. A plain text search would take the known file for unknown as
        // well, so the paths have to be compared whole.
        const std::string known = Path("old.txt"), unknown = "/elsewhere" + known;
        m_client.Answer("fstat", "... clientFile " + known + "\n... headRev 1\n... haveRev 1\n... headType text\n\n",
            unknown + " - no such file(s).\n");
        std::optional<std::pair<bool, VQStd::vector<SourceControlFileInfo>>> answer;
        SourceControlCommandBus::Broadcast(&SourceControlCommands::GetBulkFileInfo, VQStd::unordered_set<VQStd::string>{ unknown.c_str(), known.c_str() },
            [&](bool success, VQStd::vector<SourceControlFileInfo> infos) { answer.emplace(success, infos); });
        ASSERT_TRUE(TickUntil([&]() { return answer.has_value(); }));
        ASSERT_EQ(answer->second.size(), 2u) << "each file is listed once";
        EXPECT_EQ(answer->second[0].m_filePath, unknown);
        EXPECT_EQ(answer->second[0].m_flags, 0x02u);
        EXPECT_EQ(answer->second[1].m_filePath, known);
        EXPECT_TRUE(answer->second[1].HasFlag(SourceControlFlags::Tracked));
    }

    TEST_F(PerforceComponentTest, CheckOutGoesIntoOurChangelist)
    {
        ConnectedServer();
        ASSERT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        // The name holds a space and has to reach the client as one argument, which the expected
        // calls below check.
        const std::string path = Path("my file.txt");
        struct Case
        {
            std::string before;
            bool allowMulti;
            bool success;
            std::vector<Strings> edits, reopens;
            std::string warning;
        };
        const Strings edit{ "edit", "-c", "12", path };
        const Strings reopen{ "reopen", "-c", "12", path };
        // The state before the request decides which command runs. A file not open is edited into
        // 12; one open in the default changelist is moved there with reopen, without a second
        // edit. A file that somebody else has open is refused, unless the caller allows several
        // check-outs, as the same state in the next case shows. The last file is already open in
        // 12 and needs no command.
        const Case cases[] = {
            { "... headRev 1\n... haveRev 1\n... headType text\n", false, true, { edit }, {}, "" },
            { "... headRev 1\n... haveRev 1\n... headType text\n... action edit\n... change default\n", false, true, {}, { reopen }, "" },
            { "... headRev 1\n... haveRev 1\n... headType text\n... otherOpen 1\n... otherOpen0 bob@ws\n", false, false, {}, {},
                "Perforce - Unable to edit file " + path + ", it's already checked out by bob@ws\n" },
            { "... headRev 1\n... haveRev 1\n... headType text\n... otherOpen 1\n... otherOpen0 bob@ws\n", true, true, { edit }, {}, "" },
            // The new half of a rename is open for the user already: it is checked out as it stands.
            { "... headType text\n... action move/add\n... change 12\n", false, true, {}, {}, "" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.before);
            m_trace.Clear();
            m_client.ClearCalls();
            m_client.Answer("edit_-c", "... depotFile //depot/my file.txt\n... action edit\n");
            m_client.Answer("fstat", c.before);
            // The answer for the look at the file after the command. A file that was not open now
            // shows an edit; one with an action keeps the state it had. Without this second answer
            // the final check for OpenByUser could not hold for a file that was just edited.
            m_client.ThenAnswer("fstat", c.before.find("action") == std::string::npos ? c.before + "... action edit\n" : c.before);
            const One answer =
                Single([&](const auto& cb) { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestEdit, path.c_str(), c.allowMulti, cb); });
            EXPECT_EQ(answer.first, c.success);
            EXPECT_EQ(CallsOf("edit"), c.edits);
            EXPECT_EQ(CallsOf("reopen"), c.reopens);
            if (!c.warning.empty())
            {
                const Strings warnings = m_trace.Warnings();
                EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Source Control: " + c.warning), warnings.end())
                    << ::testing::PrintToString(warnings);
                // The refusal must come first, or a check-out that leads nowhere could still
                // create a changelist on the server.
                EXPECT_TRUE(CallsOf("changes").empty()) << "refused before the changelist is looked up";
            }
            else
            {
                EXPECT_TRUE(answer.second.HasFlag(SourceControlFlags::OpenByUser));
            }
        }
    }

    TEST_F(PerforceComponentTest, ABulkCheckOutSucceedsOnlyWhenTheServerOpenedFiles)
    {
        ConnectedServer();
        ASSERT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        const std::string tracked = Path("old.txt"), fresh = Path("new.txt");
        const std::string refused = "Your session has expired, please login again.\n";
        struct Case
        {
            const char* name;
            std::string addOut, addErr, editOut, editErr;
            bool success;
        };
        // Both commands run over the set: "add" for the file that is new and "edit" for the one
        // the server knows, and each complains about files that are not its own. Such a complaint
        // is harmless as long as the other command opened something. Only the last case, where
        // neither did, is a failure.
        const Case cases[] = {
            { "edited", "", fresh + " - no such file(s).\n", "... depotFile //depot/old.txt\n... action edit\n", "", true },
            { "added", "... depotFile //depot/new.txt\n... action add\n", "", "", fresh + " - file(s) not on client.\n", true },
            { "refused", "", refused, "", refused, false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            m_client.Answer("fstat", "... clientFile " + tracked + "\n... headRev 1\n... haveRev 1\n... headType text\n\n",
                fresh + " - no such file(s).\n");
            m_client.Answer("add_-c", c.addOut, c.addErr);
            m_client.Answer("edit_-c", c.editOut, c.editErr);
            std::optional<bool> success;
            SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestEditBulk,
                VQStd::unordered_set<VQStd::string>{ tracked.c_str(), fresh.c_str() }, false,
                [&](bool succeeded, VQStd::vector<SourceControlFileInfo>) { success = succeeded; });
            ASSERT_TRUE(TickUntil([&]() { return success.has_value(); }));
            EXPECT_EQ(*success, c.success);
        }
    }

    TEST_F(PerforceComponentTest, DeleteRevertAndLatestFollowTheServerState)
    {
        ConnectedServer();
        ASSERT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        const std::string path = Path("a.txt");
        m_client.Answer("revert", "... action reverted\n");
        m_client.Answer("sync_-f", "... action updated\n");
        m_client.Answer("delete_-c", "... action delete\n");
        const std::string checkedIn = "... headRev 2\n... haveRev 2\n... headType text\n";
        struct Case
        {
            const char* name;
            std::function<void(const SourceControlResponseCallback&)> request;
            std::string before, after;
            bool localWritable;
            bool success;
            std::string command;
            Strings arguments;
            bool localRemains;
        };
        // Makes a request function out of a bus method, which works because revert, latest and
        // delete take the same arguments, a path and a callback. The path is captured by reference
        // and has to outlive the cases; the method pointer is copied.
        auto request = [&](auto operation) { return [&, operation](const SourceControlResponseCallback& cb) { SourceControlCommandBus::Broadcast(operation, path.c_str(), cb); }; };
        // Two cases succeed or fail without any client command beside the state queries they need.
        // A file deleted at head has nothing to fetch, so getting its latest succeeds and the
        // local file stays. A writable local file behind the head revision counts as changed by
        // the user, and getting the latest is refused so that the change is not overwritten.
        const Case cases[] = {
            { "revert of an open file", request(&SourceControlCommands::RequestRevert), checkedIn + "... action edit\n", checkedIn, false, true, "revert",
                { "revert", path }, true },
            { "revert of a file not open", request(&SourceControlCommands::RequestRevert), checkedIn, checkedIn, false, false, "revert", {}, true },
            { "latest of an old read-only file", request(&SourceControlCommands::RequestLatest), "... headRev 3\n... haveRev 2\n", "... headRev 3\n... haveRev 3\n",
                false, true, "sync", { "sync", "-f", path }, true },
            { "latest of a locally changed file", request(&SourceControlCommands::RequestLatest), "... headRev 3\n... haveRev 2\n", "", true, false, "sync", {},
                true },
            { "latest of a file deleted at head", request(&SourceControlCommands::RequestLatest), "... headAction delete\n... headRev 3\n", "", true, true,
                "sync", {}, true },
            { "delete of a checked-in file", request(&SourceControlCommands::RequestDelete), checkedIn, checkedIn + "... action delete\n", true, true, "delete",
                { "delete", "-c", "12", path }, false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            m_files.Write("a.txt", "local");
            if (!c.localWritable)
            {
                fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
                // Asked only for the sync cases, where the result hangs on whether the file can be
                // written; the revert cases give the same result either way.
                if (access(path.c_str(), W_OK) == 0 && c.command == "sync")
                {
                    fs::remove(path);
                    continue; // a superuser may write any file, so nothing is read-only to it
                }
            }
            m_client.ClearCalls();
            m_client.Answer("fstat", c.before);
            if (!c.after.empty())
            {
                // An empty "after" leaves the first state as the one scripted answer, for the
                // cases in which no command changes anything.
                m_client.ThenAnswer("fstat", c.after);
            }
            const One answer = Single(c.request);
            EXPECT_EQ(answer.first, c.success);
            const auto calls = CallsOf(c.command);
            // No expected arguments means that the command must not have been run at all, not that
            // its arguments are left open.
            EXPECT_EQ(calls, c.arguments.empty() ? std::vector<Strings>{} : std::vector<Strings>{ c.arguments });
            EXPECT_EQ(fs::exists(path), c.localRemains);
            // Starts the next case with no file, so a read-only one from this round is not in the
            // way of the new text.
            fs::remove(path);
        }
    }

    //! The have revision is what the server believes the workspace holds: a file deleted from the disk behind its
    //! back is not up to date, and getting the latest brings it back.
    TEST_F(PerforceComponentTest, LatestOfAFileMissingFromTheDiskSyncsItBack)
    {
        ConnectedServer();
        ASSERT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        const std::string path = Path("gone.txt");
        // The whole test hangs on this: with the file on the disk, equal revisions would leave
        // nothing to fetch.
        ASSERT_FALSE(fs::exists(path));
        m_client.ClearCalls();
        m_client.Answer("sync_-f", "... action refreshed\n");
        // Head and have revision are both 2, so the numbers alone call the file up to date. The
        // one thing that can lead to the sync is that the file is not on the disk.
        m_client.Answer("fstat", "... clientFile " + path + "\n... headRev 2\n... haveRev 2\n... headType text\n");

        const One answer = Single([&](const auto& cb) { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestLatest, path.c_str(), cb); });
        EXPECT_TRUE(answer.first);
        EXPECT_EQ(CallsOf("sync"), (std::vector<Strings>{ { "sync", "-f", path } }));
    }

    //! A file only marked for add is unknown to the server once its add is reverted: deleting it is deleting the
    //! local file, not a delete on the server that fails and leaves the file behind, no longer marked for add.
    TEST_F(PerforceComponentTest, DeletingAFileOnlyMarkedForAddRevertsTheAddAndRemovesTheFile)
    {
        ConnectedServer();
        ASSERT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        const std::string path = Path("new.txt");
        m_files.Write("new.txt", "local");
        m_client.ClearCalls();
        m_client.Answer("revert", "... action abandoned\n");
        m_client.Answer("delete_-c", "", path + " - file(s) not on client.\n");
        // The general answer, used from the third query on: after the revert the server no longer
        // knows the file. The two numbered answers below replace it for the first two queries,
        // which still see the add. They follow the order in which the provider asks, so a change
        // in the number of its queries means a change here.
        m_client.Answer("fstat", "", path + " - no such file(s).\n");
        const std::string markedForAdd = "... clientFile " + path + "\n... action add\n... change 12\n... type text\n";
        m_client.AnswerCall("fstat", 1, markedForAdd);
        m_client.AnswerCall("fstat", 2, markedForAdd);

        const One answer = Single([&](const auto& cb) { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestDelete, path.c_str(), cb); });
        EXPECT_TRUE(answer.first);
        EXPECT_EQ(CallsOf("revert"), (std::vector<Strings>{ { "revert", path } }));
        // A delete would have been answered with the error scripted above and the request would
        // have failed, so the provider has to notice after the revert that the file is unknown.
        EXPECT_TRUE(CallsOf("delete").empty()) << "the server has nothing to delete";
        EXPECT_FALSE(fs::exists(path));
    }

    TEST_F(PerforceComponentTest, ARenameChecksOutTheSourceAndMovesItInOurChangelist)
    {
        ConnectedServer();
        ASSERT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        m_files.Write("from.txt", "x");
        const std::string source = Path("from.txt"), target = Path("to dir/to.txt");
        const std::string checkedIn = "... headRev 2\n... haveRev 2\n... headType text\n";
        // The fstat queries are told apart by their number. The first asks about the destination
        // and finds nothing; the second asks about the source and gets this general answer,
        // checked in at revision 2; the third comes after the edit and shows the source open. Only
        // then is it moved.
        m_client.Answer("fstat", checkedIn);
        m_client.AnswerCall("fstat", 1, "", target + " - no such file(s).\n"); // the destination is new to the server
        m_client.AnswerCall("fstat", 3, checkedIn + "... action edit\n");
        m_client.Answer("edit_-c", "... action edit\n");
        m_client.Answer("move_-c", "... action move/add\n");
        const One answer = Single(
            [&](const auto& cb) { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestRename, source.c_str(), target.c_str(), cb); });
        EXPECT_TRUE(answer.first);
        EXPECT_EQ(CallsOf("edit"), (std::vector<Strings>{ { "edit", "-c", "12", source } }));
        EXPECT_EQ(CallsOf("move"), (std::vector<Strings>{ { "move", "-c", "12", source, target } }));
        EXPECT_EQ(answer.second.m_filePath, target) << "the answer is about the destination";

        // A destination the server still has is refused before anything is checked out.
        m_client.ClearCalls();
        // With the general answer alone, the first query, about the destination, now finds a file
        // at revision 2. The refusal has to come from that query, before the source is touched, as
        // the empty edit and move lists show.
        m_client.Answer("fstat", checkedIn);
        const One refused = Single(
            [&](const auto& cb) { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestRename, source.c_str(), target.c_str(), cb); });
        EXPECT_FALSE(refused.first);
        EXPECT_TRUE(CallsOf("edit").empty());
        EXPECT_TRUE(CallsOf("move").empty());
    }

    TEST_F(PerforceComponentTest, ABulkRenameSucceedsOnlyWhenTheServerMovedFiles)
    {
        ConnectedServer();
        ASSERT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        // Paths ending in "..." name whole folders in the client's notation, so no single file
        // state can tell whether the request worked.
        const std::string source = Path("from/..."), target = Path("to/...");
        const std::string refused = "Your session has expired, please login again.\n";
        struct Case
        {
            const char* name;
            std::string moveOut, moveErr;
            bool success;
        };
        const Case cases[] = {
            { "moved", "... action move/add\n", "", true },
            { "refused", "", refused, false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // The edit succeeds in both cases. The result therefore hangs on the move alone: a
            // provider that took the successful check-out for success would pass the first case
            // and fail the second.
            m_client.Answer("edit_-c", "... action edit\n");
            m_client.Answer("move_-c", c.moveOut, c.moveErr);
            std::optional<bool> success;
            SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestRenameBulk, source.c_str(), target.c_str(),
                [&](bool succeeded, VQStd::vector<SourceControlFileInfo>) { success = succeeded; });
            ASSERT_TRUE(TickUntil([&]() { return success.has_value(); }));
            EXPECT_EQ(*success, c.success);
        }
    }

    TEST_F(PerforceComponentTest, OurChangelistIsCreatedWhenMissing)
    {
        ConnectedServer();
        ASSERT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        // The first list holds a changelist with another description, which must not be used
        // although it is the only one. The next list also has number 77 with the right
        // description, as it would after the creation.
        m_client.Answer("changes_-s", "... change 3\n... desc somebody else's work\n\n");
        m_client.ThenAnswer("changes_-s", "... change 3\n... desc somebody else's work\n\n... change 77\n... desc *Norrow Auto\n\n");
        m_client.ReadsInput("change_-i");
        m_client.Answer("change_-i", "Change 77 created.\n");
        m_client.Answer("fstat", "... headRev 1\n... haveRev 1\n... headType text\n");
        m_client.ThenAnswer("fstat", "... headRev 1\n... haveRev 1\n... headType text\n... action edit\n");
        m_client.Answer("edit_-c", "... action edit\n");
        const One answer = Single([&](const auto& cb) { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestEdit, "/w/a.txt", false, cb); });
        EXPECT_TRUE(answer.first);
        EXPECT_EQ(CallsOf("change"), (std::vector<Strings>{ { "change", "-i" } }));
        // The form for the new changelist goes through the client's input, which is why the fake
        // was told to read it. An empty input would leave the client without a form.
        EXPECT_EQ(m_client.Input(), "Change:\tnew\n");
        EXPECT_EQ(CallsOf("edit"), (std::vector<Strings>{ { "edit", "-c", "77", "/w/a.txt" } }));
    }

    TEST_F(PerforceComponentTest, RequestsWhileNotConnectedAreRefusedWithTheFileState)
    {
        ConnectedServer();
        // The server is reachable and the settings are good, but the login check fails, so the
        // provider ends up invalid without any question of trust.
        m_client.Answer("login_-s", "", "Perforce password (P4PASSWD) invalid or unset.\n");
        ASSERT_EQ(SwitchOn(true, SourceControlState::ConfigurationInvalid), SourceControlState::ConfigurationInvalid);
        m_client.ClearCalls();
        const One answer = Single([&](const auto& cb) { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestEdit, "/w/a.txt", false, cb); });
        EXPECT_FALSE(answer.first);
        EXPECT_EQ(answer.second.m_status, SourceControlStatus::Unavailable);
        const Strings warnings = m_trace.Warnings();
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Source Control: Perforce - Unable to checkout file /w/a.txt (Perforce is not connected)\n"),
            warnings.end());
        EXPECT_TRUE(CallsOf("edit").empty());
        // Not even the file state is asked of the server; what the answer says about the file
        // comes from the local side.
        EXPECT_TRUE(CallsOf("fstat").empty());
    }

    TEST_F(PerforceComponentTest, AnswersArriveInTheOrderSentAndFileAnswersBeforeSettings)
    {
        ConnectedServer();
        ASSERT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        m_client.Answer("fstat", "... headRev 1\n... haveRev 1\n... headType text\n");
        Strings order;
        for (int index = 0; index < 10; ++index)
        {
            // The text is gone at the end of each round while its request may still be waiting.
            // The comparison below therefore also shows that each request kept a path of its own.
            const std::string path = "/w/file" + std::to_string(index);
            SourceControlCommandBus::Broadcast(&SourceControlCommands::GetFileInfo, path.c_str(),
                [&order](bool, SourceControlFileInfo info) { order.push_back(info.m_filePath.c_str()); });
        }
        ASSERT_TRUE(TickUntil([&]() { return order.size() == 10; }));
        for (int index = 0; index < 10; ++index)
        {
            EXPECT_EQ(order[index], "/w/file" + std::to_string(index));
        }

        // A setting answer queued before a file answer is still delivered after it within one drain.
        order.clear();
        SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::GetConnectionSetting, "P4PORT",
            [&order](const SourceControlSettingInfo& info)
            {
                order.push_back("setting");
                EXPECT_EQ(info.m_status, SourceControlSettingStatus::UserSetting);
                EXPECT_EQ(info.m_value, "ssl:perforce:1666");
            });
        EXPECT_TRUE(order.empty()) << "answered inside the query";
        // Sent after the setting query and expected to be delivered before it, which shows that
        // one drain hands out the file answers first and does not go by the time of asking.
        SourceControlCommandBus::Broadcast(&SourceControlCommands::GetFileInfo, "/w/last", [&order](bool, SourceControlFileInfo) { order.push_back("file"); });
        // Both answers wait before the tick drains them; it must not run earlier, or it would deliver the setting alone.
        ASSERT_TRUE(VqFrameworkTest::WaitFor([&]() { return m_component.HasFileAnswerWaiting(); }));
        EXPECT_TRUE(order.empty());
        ASSERT_TRUE(TickUntil([&]() { return order.size() == 2; }));
        EXPECT_EQ(order, (Strings{ "file", "setting" }));
    }

    TEST_F(PerforceComponentTest, ASettingIsWrittenAsOneItemAndReadBack)
    {
        ConnectedServer();
        ASSERT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        // What the client prints once the setting has been written. P4CLIENT is not in the first
        // answer, so "my ws" can have come only from reading the settings again.
        m_client.ThenAnswer("set", "P4PORT=ssl:perforce:1666 (set)\nP4CLIENT=my ws (set)\n");
        std::optional<SourceControlSettingInfo> answer;
        SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::SetConnectionSetting, "P4CLIENT", "my ws",
            [&answer](const SourceControlSettingInfo& info) { answer = info; });
        ASSERT_TRUE(TickUntil([&]() { return answer.has_value(); }));
        EXPECT_EQ(answer->m_status, SourceControlSettingStatus::UserSetting);
        EXPECT_EQ(answer->m_value, "my ws");
        const auto sets = CallsOf("set");
        // Searched for among several calls, since connecting and reading back use "set" as well.
        // Name and value have to stay one item: split at the space, the call would be { "set",
        // "P4CLIENT=my", "ws" } and not match.
        EXPECT_NE(std::find(sets.begin(), sets.end(), Strings{ "set", "P4CLIENT=my ws" }), sets.end());
    }

    TEST_F(PerforceComponentTest, SettingsAreReadWhileOfflineAndAnUnreadableClientAnswersInvalid)
    {
        m_client.Answer("set", SetAnswer);
        std::optional<SourceControlSettingInfo> user;
        // Source control was never switched on in this test, so the settings are read by a
        // provider that is offline. The answer still waits for the tick, just as when connected.
        m_component.GetConnectionSetting("P4USER", [&user](const SourceControlSettingInfo& info) { user = info; });
        EXPECT_FALSE(user.has_value()) << "answered inside the query";
        ASSERT_TRUE(TickUntil([&]() { return user.has_value(); }));
        EXPECT_EQ(user->m_status, SourceControlSettingStatus::ConfigFile);
        EXPECT_EQ(user->m_value, "ann");
        EXPECT_EQ(user->m_context, "/w/.p4config");

        m_client.Answer("set", "");
        std::optional<SourceControlSettingInfo> port;
        m_component.GetConnectionSetting("P4PORT", [&port](const SourceControlSettingInfo& info) { port = info; });
        ASSERT_TRUE(TickUntil([&]() { return port.has_value(); }));
        // A client that prints nothing at all could not be read, and that is told apart from a
        // setting that is merely absent, for which NotSet exists.
        EXPECT_EQ(port->m_status, SourceControlSettingStatus::Invalid);
        EXPECT_EQ(port->m_value, "");
    }

    TEST_F(PerforceComponentTest, ASettingIsReadWholeWhateverItsValueHolds)
    {
        // The client prints a setting as its name, "=" and the rest of the line: what the value holds is the user's.
        m_client.Answer("set",
            "P4DIFF=diff --label=old --label=new (set)\nP4EDITOR=/opt/edit...ors/vi (set)\nP4USER=ann (config '/w/a=b/.p4config')\n");
        // Each value holds something that also has a meaning in the client's output. The P4DIFF
        // line has three equals signs, of which only the first ends the name. P4EDITOR contains
        // the three dots that begin a tagged line, and the config path of P4USER contains an
        // equals sign behind the value.
        const struct
        {
            const char* m_key;
            const char* m_value;
            const char* m_context;
        } cases[] = {
            { "P4DIFF", "diff --label=old --label=new", "" },
            { "P4EDITOR", "/opt/edit...ors/vi", "" },
            { "P4USER", "ann", "/w/a=b/.p4config" },
        };
        for (const auto& expected : cases)
        {
            std::optional<SourceControlSettingInfo> answer;
            m_component.GetConnectionSetting(expected.m_key, [&answer](const SourceControlSettingInfo& info) { answer = info; });
            ASSERT_TRUE(TickUntil([&]() { return answer.has_value(); })) << expected.m_key;
            EXPECT_EQ(answer->m_value, expected.m_value) << expected.m_key;
            EXPECT_EQ(answer->m_context, expected.m_context) << expected.m_key;
        }
    }

    TEST_F(PerforceComponentTest, BadRequestsAreRefusedAndNeverAnswered)
    {
        bool called = false;
        const SourceControlResponseCallback callback = [&called](bool, SourceControlFileInfo) { called = true; };
        m_component.GetFileInfo(nullptr, callback);
        m_component.RequestEdit("/w/a", false, SourceControlResponseCallback());
        m_component.RequestRenameExtended("/w/a", nullptr, false, callback);
        m_component.GetBulkFileInfo(VQStd::unordered_set<VQStd::string>{}, [&called](bool, VQStd::vector<SourceControlFileInfo>) { called = true; });
        // One message for each of the four calls, in the order they were made: a null path, an
        // empty callback, a null destination and an empty set. Each call stops at its first
        // complaint, or the list would be longer.
        EXPECT_EQ(m_trace.Asserts(),
            (Strings{ "Must specify a file path", "Must specify a callback!", "Must specify a destination file path", "Must specify a file path" }));
        // Time for the worker to serve a request that was queued in spite of the complaint; the
        // tick after it would then call the callback.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_FALSE(called);
    }

    // Several threads keep asking for file states for the stress duration, a
    // few requests each in flight, while this thread ticks: every request is
    // answered exactly once, on this thread, with its own file, and each
    // thread's answers come in the order it asked.
    TEST_F(PerforceComponentTest, RequestsFromManyThreadsAreEachAnsweredOnceOnTheMainThreadInTheirOrder)
    {
        ConnectedServer();
        ASSERT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        m_client.Answer("fstat", "... headRev 1\n... haveRev 1\n... headType text\n");
        constexpr int Threads = 4;
        constexpr int InFlight = 3;
        const VqTest::StressClock clock;
        const std::thread::id mainThread = std::this_thread::get_id();
        std::vector<Strings> asked(Threads);    // each written by its own thread
        std::vector<Strings> answered(Threads); // written by the answers, on this thread
        // Sized at construction, because an atomic can be neither copied nor moved. The counts
        // start at zero.
        std::vector<std::atomic<int>> outstanding(Threads);
        std::atomic<int> offMainThread{ 0 };
        std::atomic<int> running{ Threads };
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
        {
            threads.emplace_back(
                [&, t]()
                {
                    // The first round runs whatever the clock says, so each thread asks at least
                    // once even with the shortest stress duration.
                    for (int round = 0; round == 0 || clock.Running(); ++round)
                    {
                        // Holds a thread back while three of its requests are open. The count
                        // falls only when the main thread ticks, so the queue stays bounded
                        // however fast the threads ask.
                        while (outstanding[t].load() >= InFlight)
                        {
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        }
                        asked[t].push_back("/w/t" + std::to_string(t) + "_" + std::to_string(round));
                        // Counted before the request is sent. The answer can be delivered on the
                        // main thread before the broadcast has returned, and counting afterwards
                        // would let the number drop to -1 and hide another request that is still
                        // open.
                        ++outstanding[t];
                        SourceControlCommandBus::Broadcast(&SourceControlCommands::GetFileInfo, asked[t].back().c_str(),
                            [&, t](bool, SourceControlFileInfo info)
                            {
                                offMainThread += std::this_thread::get_id() == mainThread ? 0 : 1;
                                answered[t].push_back(info.m_filePath.c_str());
                                --outstanding[t];
                            });
                    }
                    // Comes after the last request has been counted, so a thread is either still
                    // running or has all its requests in the count.
                    --running;
                });
        }
        const bool allAnswered = TickUntil(
            [&]()
            {
                // The running threads are read before the counts. Once this is zero, no thread can
                // add a request and the counts can only fall, so a sum of zero really means that
                // everything is answered. Read the other way round, a request sent between the two
                // reads could be missed.
                int left = running.load();
                for (const std::atomic<int>& count : outstanding)
                {
                    left += count.load();
                }
                return left == 0;
            });
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_TRUE(allAnswered);
        EXPECT_EQ(offMainThread.load(), 0);
        for (int t = 0; t < Threads; ++t)
        {
            // One comparison covers several rules: a lost answer makes the list shorter, a double
            // one makes it longer, and an answer with another file or out of order makes an
            // element differ.
            EXPECT_EQ(answered[t], asked[t]) << "thread " << t;
        }
    }

    TEST(PerforceComponentLifetime, AnswersQueuedForADestroyedProviderAreDropped)
    {
        VqTest::FakePerforceClient client;
        VqTest::RecordingTrace trace;
        VQ::TickBus::AllowFunctionQueuing(true);
        client.Answer("set", SetAnswer);
        client.Answer("info", InfoAnswer);
        client.Answer("login_-s", "... User ann\n");
        client.Answer("fstat", "... headRev 1\n... haveRev 1\n");
        // Declared outside the block below, so it outlives the component and a late callback would
        // still have something to set.
        bool called = false;
        {
            PerforceComponent component;
            component.Activate();
            component.EnableSourceControl(true);
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!component.IsActive() && std::chrono::steady_clock::now() < giveUp)
            {
                // Sleeps without ticking. What the provider queues, the state change included,
                // stays in the tick bus until the component is gone.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ASSERT_TRUE(component.IsActive());
            component.GetFileInfo("/w/a", [&called](bool, SourceControlFileInfo) { called = true; });
            component.Deactivate(); // the worker finishes what it serves and stops
        }
        // Whatever was queued on behalf of the component runs here, after its destruction, and has
        // to notice that before it touches the component or calls the callback.
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_FALSE(called);
        EXPECT_EQ(PerforceComponent::GetConnection(), nullptr);
    }

    TEST(PerforceComponentLifetime, AnAnswerThatDestroysTheProviderEndsTheDelivery)
    {
        VqTest::FakePerforceClient client;
        VqTest::RecordingTrace trace;
        VQ::TickBus::AllowFunctionQueuing(true);
        client.Answer("set", SetAnswer);
        client.Answer("info", InfoAnswer);
        client.Answer("login_-s", "... User ann\n");
        client.Answer("fstat", "... headRev 1\n... haveRev 1\n");
        // Held by a pointer, so that a callback can destroy the provider in the middle of a
        // delivery.
        auto component = std::make_unique<ObservedPerforceComponent>();
        component->Activate();
        component->EnableSourceControl(true);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!component->IsActive() && std::chrono::steady_clock::now() < giveUp)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(component->IsActive());
        // Gets the state change out of the way, so the tick further down is about the file answers
        // alone.
        VQ::TickBus::ExecuteQueuedEvents(); // the state change
        int answers = 0;
        // The count goes up before the reset, since destroying the provider may destroy this
        // callback with it, and nothing captured should be used after that.
        component->GetFileInfo("/w/a", [&](bool, SourceControlFileInfo) { ++answers; component.reset(); });
        component->GetFileInfo("/w/b", [&](bool, SourceControlFileInfo) { ++answers; });
        component->GetFileInfo("/w/c", [&](bool, SourceControlFileInfo) { ++answers; });
        // All three answers wait before the first is delivered.
        while (component->FileAnswersWaiting() < 3 && std::chrono::steady_clock::now() < giveUp)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(component->FileAnswersWaiting(), 3u);
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(component, nullptr);
        // The first callback runs and ends the provider. The answers for /w/b and /w/c lay in the
        // same list, and going on with them would mean reading the memory of a destroyed
        // component.
        EXPECT_EQ(answers, 1) << "no answer is delivered by a provider that is gone";
        // Functions that the provider had queued beyond that one must also pass without touching
        // it; the clear then leaves an empty queue to the next test.
        VQ::TickBus::ExecuteQueuedEvents();
        VQ::TickBus::ClearQueuedEvents();
    }
} // namespace PerforceComponentTests

namespace PerforceComponentTests
{
    //! What a caller sees of the provider: whether it answers on the bus, in what state, and whether an offline
    //! request sent to it comes back once.
    std::string ProviderState(PerforceComponent& component)
    {
        // The state is built as text so that two moments can be compared with a single equality,
        // and a failure shows which part differs. A serving provider that is switched off reads
        // "handlers 1/1, connection, inactive, answers 1".
        std::string state = "handlers " + std::to_string(SourceControlCommandBus::GetTotalNumOfEventHandlers()) + "/" +
            std::to_string(SourceControlConnectionRequestBus::GetTotalNumOfEventHandlers());
        state += PerforceComponent::GetConnection() ? ", connection" : ", no connection";
        state += component.IsActive() ? ", active" : ", inactive";
        // Without a handler nobody would answer and the loop below would use up its 20 seconds. A
        // stopped provider therefore has no "answers" part in its text at all.
        if (SourceControlCommandBus::HasHandlers())
        {
            int answers = 0;
            SourceControlCommandBus::Broadcast(
                &SourceControlCommands::GetFileInfo, "/nowhere/a", [&answers](bool, SourceControlFileInfo) { ++answers; });
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            // Ends with the first tick that brings an answer. An answer delivered twice in that
            // tick would read "answers 2", and one that never comes reads "answers 0" after the
            // limit.
            while (answers == 0 && std::chrono::steady_clock::now() < giveUp)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                VQ::TickBus::ExecuteQueuedEvents();
            }
            state += ", answers " + std::to_string(answers);
        }
        return state;
    }

    //! What a provider runs on: a fake client, recorded reports, two job workers as the global job context
    //! and queued tick functions. `End` serves what the workers queued and lets the context go; the test
    //! calls it while its providers still exist.
    struct ProviderWorld
    {
        ProviderWorld()
        {
            // The members are complete when this body runs, so the context made global here is
            // already built on its manager.
            VQ::JobContext::SetGlobalContext(&m_context);
            VQ::TickBus::AllowFunctionQueuing(true);
        }
        // Covers a test that leaves early through a failed assertion: the global pointer is
        // cleared before m_context is destroyed.
        ~ProviderWorld() { End(); }

        void End()
        {
            // Runs once. After an explicit End the destructor finds the flag set and does nothing,
            // so it neither runs queued functions again nor clears a context set by somebody else
            // since.
            if (m_ended)
            {
                return;
            }
            m_ended = true;
            VQ::TickBus::ExecuteQueuedEvents();
            VQ::TickBus::ClearQueuedEvents();
            VQ::JobContext::SetGlobalContext(nullptr);
        }

        VqTest::FakePerforceClient m_client;
        VqTest::RecordingTrace m_trace;
        VQ::JobManager m_manager{ TwoWorkers() };
        VQ::JobContext m_context{ m_manager };
        bool m_ended = false;
    };

    TEST(PerforceComponentLifetime, ActivateAndDeactivateInEveryOrderLeaveOneWorkerOrNone)
    {
        ProviderWorld world;
        VqTest::LifecycleCalls<PerforceComponent> calls;
        calls.make = [] { return std::make_unique<PerforceComponent>(); };
        calls.start = [](PerforceComponent& c)
        {
            c.Activate();
            // Being on the command bus is what counts as a successful start here, since Activate
            // itself gives no result and a refused provider never connects.
            return SourceControlCommandBus::HasHandlers();
        };
        calls.stop = [](PerforceComponent& c) { c.Deactivate(); };
        // The matrix judges the provider by this text, so a start or stop that left a second
        // handler or a stale connection would show as a different state.
        calls.state = ProviderState;
        // A request the worker is still serving when the provider goes.
        calls.launchWork = [](PerforceComponent& c) { c.GetFileInfo("/nowhere/b", [](bool, SourceControlFileInfo) {}); };
        VqTest::RunLifecycleMatrix(calls);
        world.End();
    }
} // namespace PerforceComponentTests

namespace PerforceComponentTests
{
    // One provider at a time: a second one started while the first is active is refused, and neither its start
    // nor its stop takes the buses or the connection from the first.
    TEST(PerforceComponentLifetime, ASecondProviderIsRefusedAndLeavesTheFirstServing)
    {
        ProviderWorld world;
        PerforceComponent first;
        first.Activate();
        // Taken while the first provider is alone and compared again twice: with the second one
        // refused, and after the second one has been stopped.
        const std::string serving = ProviderState(first);
        EXPECT_EQ(serving, "handlers 1/1, connection, inactive, answers 1");
        {
            PerforceComponent second;
            second.Activate();
            EXPECT_EQ(world.m_trace.Asserts(), std::vector<std::string>{ "You may only have one Perforce component.\n" });
            EXPECT_EQ(ProviderState(first), serving);
            // The second provider never took the buses or the connection, so its stop has nothing
            // to give back and must leave those of the first alone.
            second.Deactivate();
        }
        EXPECT_EQ(ProviderState(first), serving);
        first.Deactivate();
        // The same text function now shows no handler and no connection, which proves that the
        // stop of the real owner does release them.
        EXPECT_EQ(ProviderState(first), "handlers 0/0, no connection, inactive");
        world.End();
    }

    TEST_F(PerforceComponentTest, AListedChangelistWhoseNumberIsDamagedIsNotOurs)
    {
        ConnectedServer();
        ASSERT_EQ(SwitchOn(true, SourceControlState::Active), SourceControlState::Active);
        // None of these names a changelist: ours is made anew (77) and the check-out goes into it.
        for (const char* number : { "0", "-5", "99999999999", "12abc", "" })
        {
            SCOPED_TRACE(number);
            m_client.ClearCalls();
            m_client.Answer("changes_-s", std::string("... change ") + number + "\n... desc *Norrow Auto\n\n");
            // The list after the creation holds a sound entry with 77, the number the creation
            // itself reports.
            m_client.ThenAnswer("changes_-s", "... change 77\n... desc *Norrow Auto\n\n");
            m_client.ReadsInput("change_-i");
            m_client.Answer("change_-i", "Change 77 created.\n");
            m_client.Answer("fstat", "... headRev 1\n... haveRev 1\n... headType text\n");
            m_client.ThenAnswer("fstat", "... headRev 1\n... haveRev 1\n... headType text\n... action edit\n");
            m_client.Answer("edit_-c", "... action edit\n");
            const One answer = Single([&](const auto& cb) { SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestEdit, "/w/a.txt", false, cb); });
            EXPECT_TRUE(answer.first);
            const auto edits = CallsOf("edit");
            ASSERT_FALSE(edits.empty());
            // An edit call is { "edit", "-c", number, path }, so the number is at index 2. The
            // assertion before it keeps back() from being used on an empty list.
            EXPECT_EQ(edits.back()[2], "77");
            // Exactly one new changelist in each round; the calls were cleared at its start, so
            // those of earlier rounds do not count.
            EXPECT_EQ(CallsOf("change"), (std::vector<Strings>{ { "change", "-i" } }));
        }
    }
} // namespace PerforceComponentTests
