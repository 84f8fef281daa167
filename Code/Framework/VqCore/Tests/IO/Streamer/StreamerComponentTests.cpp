/*
 * Checks how a streamer is put together from settings and how the component that owns it behaves.
 * The profile tests write JSON into a registry the fixture publishes through the global interface,
 * build a stack from it, start a real streamer on that stack and compare the stages and figures it
 * reports. The component tests activate a component instead and reach its streamer through the
 * global interface and the console. Profiles must therefore be set before a stack is built or a
 * component activated, and a streamer must end before the registry is withdrawn. The last tests
 * need no profile: they check size selectors and service lists.
 */
#include "Common/RecordingTrace.h"
#include "Console/ConsoleFixture.h"
#include "IO/Streamer/StreamStackTestHelpers.h"
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/IO/Streamer/BlockCache.h>
#include <VqCore/IO/Streamer/ReadSplitter.h>
#include <VqCore/IO/Streamer/StreamerComponent.h>
#include <VqCore/IO/Streamer/StreamerConfiguration.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Task/TaskGraphSystemComponent.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// Both variables are shared by the whole process. The one test that changes them sets them back at
// its end, so that other tests still get the hardware's profile.
VQ_CVAR_EXTERNED(VQ::CVarFixedString, cl_streamerProfile);
VQ_CVAR_EXTERNED(bool, cl_streamerDevMode);

namespace
{
    using VqStreamerTest::Status;

    //! One stage's configuration report: its name and its figures by name.
    struct StageReport
    {
        std::string m_name;
        // Byte sizes and plain counts share this list in the order reported, so a number of
        // handles may stand beside a cache size in bytes.
        std::vector<std::pair<std::string, VQ::u64>> m_sizes;
    };

    //! A settings registry that reads profiles through its own reflection contexts.
    class StreamerProfileTest : public VqStreamerTest::StreamStackFixture
    {
    protected:
        void SetUp() override
        {
            StreamStackFixture::SetUp();
            // The JSON serializers go into one context and the stage configurations into the
            // other. The registry needs both to turn a "$type" entry into an object.
            VQ::JsonSystemComponent::Reflect(&m_registration);
            VQ::StreamerComponent::Reflect(&m_serialize);
            m_registry.SetContext(&m_serialize);
            m_registry.SetContext(&m_registration);
            // CreateStreamerStack takes only a profile name, so it can reach this registry only
            // through the global interface.
            ASSERT_TRUE(VQ::Interface<VQ::SettingsRegistryInterface>::Register(&m_registry).IsSuccess());
        }
        void TearDown() override
        {
            // The streamer goes first, while the settings and contexts its stack was built from
            // still stand.
            m_streamer.reset();
            VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&m_registry);
            // From here on the same Reflect call takes back what SetUp registered, so this line
            // must come before it.
            m_registration.EnableRemoveReflection();
            VQ::JsonSystemComponent::Reflect(&m_registration);
            StreamStackFixture::TearDown();
        }

        // Replaces all profiles by the given JSON object, whose members are the profile names.
        void SetProfiles(const char* profiles)
        {
            // A merge patch keeps members the new text doesn't mention. Without the removal,
            // merging "{}" would leave the earlier Generic profile in place, and the test of a
            // missing one would find it.
            m_registry.Remove("/Vantor/VqCore/Streamer/Profiles");
            ASSERT_TRUE(m_registry.MergeSettings(profiles, VQ::SettingsRegistryInterface::Format::JsonMergePatch, "/Vantor/VqCore/Streamer/Profiles"));
        }

        //! Builds the named profile's stack and answers its configuration report, top stage first.
        std::vector<StageReport> BuildAndReport(const char* profile)
        {
            // The new streamer is constructed before the assignment destroys the old one. Tests
            // that build more than once reset m_streamer first, so that two streamers don't run
            // side by side.
            m_streamer = VQStd::make_unique<VQ::IO::Streamer>(VQStd::thread_desc{}, VQ::StreamerComponent::CreateStreamerStack(profile));
            // The report request fills this vector, so it must outlive the request and is read
            // only after QueueAndWait has returned.
            VQStd::vector<VQ::IO::Statistic> statistics;
            VQ::IO::FileRequestPtr report = m_streamer->Report(statistics, VQ::IO::IStreamerTypes::ReportType::Config);
            EXPECT_EQ(QueueAndWait(report), Status::Completed);
            std::vector<StageReport> stages;
            for (const VQ::IO::Statistic& statistic : statistics)
            {
                // A new stage starts whenever the owner changes. This relies on a stage's figures
                // arriving together, and two neighbouring stages of the same name would be merged
                // into one.
                if (stages.empty() || stages.back().m_name != statistic.GetOwner())
                {
                    stages.push_back({ std::string(statistic.GetOwner()), {} });
                }
                // Figures that are neither byte sizes nor counts are left out, but their stage has
                // been added by then, so a stage without such figures still appears by name.
                if (const auto* size = std::get_if<VQ::IO::Statistic::ByteSize>(&statistic.GetValue()))
                {
                    stages.back().m_sizes.emplace_back(std::string(statistic.GetName()), size->m_value);
                }
                else if (const auto* count = std::get_if<VQ::s64>(&statistic.GetValue()))
                {
                    stages.back().m_sizes.emplace_back(std::string(statistic.GetName()), static_cast<VQ::u64>(*count));
                }
            }
            return stages;
        }
        static std::vector<std::string> Names(const std::vector<StageReport>& stages)
        {
            std::vector<std::string> names;
            for (const StageReport& stage : stages)
            {
                names.push_back(stage.m_name);
            }
            return names;
        }
        // Looks a figure up by the name it was reported under. A missing one is recorded as a
        // failure with its name, so the 0 returned can't pass for a real value.
        static VQ::u64 Size(const StageReport& stage, const std::string& name)
        {
            for (const auto& [figure, value] : stage.m_sizes)
            {
                if (figure == name)
                {
                    return value;
                }
            }
            ADD_FAILURE() << name;
            return 0;
        }

        // Members are destroyed in reverse order, so the registry goes before the two contexts it
        // was given.
        VQ::SerializeContext m_serialize{ true, false };
        VQ::JsonRegistrationContext m_registration;
        VQ::SettingsRegistryImpl m_registry;
    };

    TEST_F(StreamerProfileTest, TheHardwaresProfileBuildsItsStackFromTheBottomUpWithSizesNamedByTheHardware)
    {
        // The array lists the stack from the bottom up, starting with the drive, while the report
        // comes from the top down. The zero cache and buffer sizes are deliberate: each is too
        // small and has to be raised.
        SetProfiles(R"({ "Generic": { "Stack": [
            { "$type": "VQ::IO::StorageDriveConfig", "MaxFileHandles": 32 },
            { "$type": "VQ::IO::BlockCacheConfig", "CacheSizeMib": 0 },
            { "$type": "VQ::IO::DedicatedCacheConfig", "CacheSizeMib": 0, "BlockSize": "SizeAlignment" },
            { "$type": "VQ::IO::FullFileDecompressorConfig", "MaxNumReads": 3 },
            { "$type": "VQ::IO::ReadSplitterConfig", "SplitSize": "MaxTransfer", "BufferSizeMib": 0 }
        ] } })");
        VqTest::RecordingTrace trace;
        // An empty name asks for the hardware's own profile, which is Generic here.
        const std::vector<StageReport> stages = BuildAndReport("");
        ASSERT_EQ(Names(stages), (std::vector<std::string>{ "Read splitter", "Full file decompressor", "Dedicated cache", "Block cache",
                                                            "Storage drive (generic)" }));
        // "MaxTransfer" resolves to the hardware's largest transfer, 524288 bytes, and
        // "SizeAlignment" below to 512.
        EXPECT_EQ(Size(stages[0], "Max read size"), 524288u);
        EXPECT_EQ(Size(stages[1], "Max number of reads"), 3u);
        EXPECT_EQ(Size(stages[1], "Max number of jobs"), 2u) << "a field the profile leaves out keeps its default";
        EXPECT_EQ(Size(stages[2], "Blocks size"), 512u);
        EXPECT_EQ(Size(stages[2], "Cache size"), 512u) << "raised to one block";
        // The profile names no block size for this cache, so 4096 is what its default comes to on
        // this hardware.
        EXPECT_EQ(Size(stages[3], "Blocks size"), 4096u);
        EXPECT_EQ(Size(stages[3], "Cache size"), 8192u) << "raised to two blocks";
        EXPECT_EQ(Size(stages[4], "Max file handles"), 32u);
        // Falling back to another profile prints a message, so empty output shows that none was
        // needed.
        EXPECT_EQ(trace.Printed(), "") << "the hardware's profile was found";
        // The list is compared whole and in order. The block cache warns first because the stages
        // are built from the bottom up.
        EXPECT_EQ(trace.Warnings(),
                  (std::vector<std::string>{
                      "Streamer: Size (0) for BlockCache isn't big enough to hold at least two cache blocks of size (4096). The cache size will be "
                      "increased to fit 2 cache blocks.",
                      "Streamer: Size (0) for DedicatedCache isn't big enough to hold at least one cache blocks of size (512). The cache size will be "
                      "increased to fit one cache block.",
                      "Streamer: The buffer size for the Read Splitter is smaller than the individual split size. It will be increased to fit at "
                      "least one split." }));

        // The stack reads real files.
        const std::string path = MakeFile("profiled.bin", 70000, 3);
        // Nothing about this read is aligned: the buffer starts one past a 4096-byte boundary, and
        // neither the offset 999 nor the end at 60999 is a multiple of 512. The stages have to
        // make up for that between them.
        VqStreamerTest::UnalignedBuffer buffer(60000);
        EXPECT_EQ(Read(path, buffer.data(), 60000, 999), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(buffer.data(), 999, 60000, 3));
    }

    TEST_F(StreamerProfileTest, CacheSizesOfFourGibibytesAndMoreAreNotWrappedRound)
    {
        // 4096 MiB is exactly 2^32 bytes, which 32 bits would turn into 0, and 4097 MiB would come
        // out as 1 MiB. The large block size keeps the number of blocks down: 8192 for the block
        // cache.
        SetProfiles(R"({ "Generic": { "Stack": [
            { "$type": "VQ::IO::StorageDriveConfig" },
            { "$type": "VQ::IO::BlockCacheConfig", "CacheSizeMib": 4096, "BlockSize": "MaxTransfer" },
            { "$type": "VQ::IO::DedicatedCacheConfig", "CacheSizeMib": 4097, "BlockSize": "MaxTransfer" }
        ] } })");
        VqTest::RecordingTrace trace;
        const std::vector<StageReport> stages = BuildAndReport("");
        ASSERT_EQ(Names(stages), (std::vector<std::string>{ "Dedicated cache", "Block cache", "Storage drive (generic)" }));
        EXPECT_EQ(Size(stages[0], "Cache size"), VQ::u64(4097) << 20);
        EXPECT_EQ(Size(stages[1], "Cache size"), VQ::u64(4096) << 20);
        // A block cache size wrapped to 0 would also have brought up the warning that it can't
        // hold two blocks.
        EXPECT_TRUE(trace.Warnings().empty());
        // Ends the streamer with its two large caches inside the test body, while the trace still
        // stands.
        m_streamer.reset();
    }

    TEST_F(StreamerProfileTest, TheShippedProfilesBuildWholeStacksWithoutComplaint)
    {
        // The file is merged without a key to place it under, so it has to carry the full path to
        // the profiles itself.
        ASSERT_TRUE(m_registry.MergeSettingsFile(VQ_TEST_STREAMER_PROFILES, VQ::SettingsRegistryInterface::Format::JsonMergePatch));
        // Starts after the merge, so the checks at the end cover building the stacks and reading
        // through them, for both profiles together.
        VqTest::RecordingTrace trace;
        for (const char* profile : { "", "DevMode" })
        {
            SCOPED_TRACE(profile);
            EXPECT_EQ(Names(BuildAndReport(profile)), (std::vector<std::string>{ "Read splitter", "Full file decompressor", "Dedicated cache",
                                                                                "Block cache", "Storage drive (generic)" }));
            const std::string path = MakeFile("shipped.bin", 1200000, 7);
            // The whole file; an odd start with more bytes than one transfer of 524288; two bytes
            // on either side of that same boundary, 524287 and 524288; and the last byte on its
            // own.
            for (const auto& [offset, size] : { std::pair<VQ::u64, VQ::u64>{ 0, 1200000 }, { 3, 700001 }, { 524287, 2 }, { 1199999, 1 } })
            {
                VqStreamerTest::UnalignedBuffer buffer(size);
                EXPECT_EQ(Read(path, buffer.data(), size, offset), Status::Completed) << offset;
                EXPECT_TRUE(HoldsFileBytes(buffer.data(), offset, size, 7)) << offset;
            }
            // The drive keeps files open after reading them. Ending the streamer here closes
            // shipped.bin before the next pass writes it again and before another stack is built.
            m_streamer.reset();
        }
        EXPECT_TRUE(trace.Warnings().empty());
        EXPECT_TRUE(trace.Asserts().empty());
        // Also shows that DevMode was found under its own name, since a fallback to Generic would
        // have been printed.
        EXPECT_EQ(trace.Printed(), "");
    }

    TEST_F(StreamerProfileTest, MissingProfilesFallBackToGenericAndThenToASingleDrive)
    {
        // Here the stack is an object with named entries instead of an array. "$stack_after" puts
        // the cache above the entry called "drive".
        SetProfiles(R"({ "Generic": { "Stack": { "drive": { "$type": "VQ::IO::StorageDriveConfig" },
                                                   "cache": { "$type": "VQ::IO::BlockCacheConfig", "$stack_after": "drive" } } } })");
        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(Names(BuildAndReport("DevMode")), (std::vector<std::string>{ "Block cache", "Storage drive (generic)" }));
            EXPECT_EQ(trace.Printed(),
                      "Unable to find a definition for profile 'DevMode' at /Vantor/VqCore/Streamer/Profiles. Falling back to 'Generic' profile.\n");
        }
        // The stack built above must be gone before the profiles are replaced and the next one is
        // built.
        m_streamer.reset();
        // Now Generic is missing as well, so neither the requested profile nor the fallback can be
        // found.
        SetProfiles("{}");
        VqTest::RecordingTrace trace;
        const std::vector<StageReport> stages = BuildAndReport("Fast");
        // Even without a profile there is a stack that can read files: a lone drive with 1024 file
        // handles.
        ASSERT_EQ(Names(stages), (std::vector<std::string>{ "Storage drive (generic)" }));
        EXPECT_EQ(Size(stages[0], "Max file handles"), 1024u);
        // Having no Generic profile either is a warning, whereas the fallback to Generic in the
        // block above is expected as printed text.
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "Streamer: Unable to find a definition for profile 'Generic' at /Vantor/VqCore/Streamer/Profiles." }));
    }

    TEST_F(StreamerProfileTest, BadProfileJsonIsReportedAndNeverBuildsOnWhatItCouldNotRead)
    {
        struct Case
        {
            const char* m_profiles;
            // The stages that must be left, top first as in the report.
            std::vector<std::string> m_stages;
            // Text that one of the warnings must contain, or null where no message is required.
            const char* m_report;
        };
        // Without a usable entry the result is the lone drive. An entry that can't be resolved
        // ends the stack there: the block cache listed after NoSuchConfig is not built on the
        // drive, although it is valid itself. An unknown value is milder, as "Huge" for the block
        // size costs only that value and the cache stays. The last row places its cache relative
        // to a "drive" that the object doesn't have, which leaves no valid entry.
        const Case cases[] = {
            { R"({ "Generic": { "Stack": "drive" } })", { "Storage drive (generic)" },
              "Unsupported type. Configurable stack values can only be read from arrays or objects." },
            { R"({ "Generic": { "Stack": [] } })", { "Storage drive (generic)" }, "Profile for VQ::IO::Streamer did not contain any valid stack entries." },
            { R"({ "Generic": { "Stack": [ { "$type": "VQ::IO::StorageDriveConfig" }, { "$type": "VQ::IO::NoSuchConfig" },
                                            { "$type": "VQ::IO::BlockCacheConfig" } ] } })",
              { "Storage drive (generic)" }, "Unable to resolve provided type: VQ::IO::NoSuchConfig." },
            { R"({ "Generic": { "Stack": [ { "$type": "VQ::IO::BlockCacheConfig" }, { "$type": "VQ::IO::StorageDriveConfig" } ] } })",
              { "Storage drive (generic)" }, nullptr },
            { R"({ "Generic": { "Stack": [ { "$type": "VQ::IO::StorageDriveConfig" }, { "$type": "VQ::IO::BlockCacheConfig", "BlockSize": "Huge" } ] } })",
              { "Block cache", "Storage drive (generic)" }, "Enum value could not read. Available options are: \"MaxTransfer\"" },
            // A reflected class that is no stage configuration must never be built on as one.
            { R"({ "Generic": { "Stack": [ { "$type": "VQ::IO::StorageDriveConfig" }, { "$type": "VQ::IO::StreamerConfig" } ] } })",
              { "Storage drive (generic)" }, "Requested type can't be cast to the type of the target value." },
            { R"({ "Generic": { "Stack": { "cache": { "$type": "VQ::IO::BlockCacheConfig", "$stack_before": "drive" } } } })",
              { "Storage drive (generic)" }, "Profile for VQ::IO::Streamer did not contain any valid stack entries." },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_profiles);
            // Ends the previous row's streamer before its profile is taken out of the registry.
            m_streamer.reset();
            SetProfiles(c.m_profiles);
            // Opened after the profiles are merged, so only messages from building and reporting
            // count.
            VqTest::RecordingTrace trace;
            EXPECT_EQ(Names(BuildAndReport("")), c.m_stages);
            bool reported = c.m_report == nullptr;
            for (const std::string& message : trace.Warnings())
            {
                // A message may carry more than the expected text, and there may be several, so
                // one that contains it is enough.
                reported = reported || (c.m_report && message.find(c.m_report) != std::string::npos);
            }
            EXPECT_TRUE(reported) << (c.m_report ? c.m_report : "");
        }
    }

    TEST_F(StreamerProfileTest, TheComponentOwnsTheStreamerWhileActiveAndAnswersItsConsoleCommands)
    {
        SetProfiles(R"({ "Generic": { "Stack": [ { "$type": "VQ::IO::StorageDriveConfig" }, { "$type": "VQ::IO::BlockCacheConfig" } ] } })");
        VqTest::RecordingTrace trace;
        VQ::StreamerComponent component;
        // Creating the component registers nothing; the streamer appears only with Activate.
        EXPECT_EQ(VQ::Interface<VQ::IO::IStreamer>::Get(), nullptr);
        component.Activate();
        VQ::IO::IStreamer* streamer = VQ::Interface<VQ::IO::IStreamer>::Get();
        ASSERT_NE(streamer, nullptr);
        EXPECT_EQ(streamer, component.GetStreamer());

        auto console = VqTests::CreateRegisteredConsole();
        // The command returns before the report is done, and the streamer prints the answer later.
        // So the helper counts the printed lines first and waits for one more, after which the
        // last line is the answer.
        auto reportLocks = [&]
        {
            const std::size_t before = trace.Printfs().size();
            console->PerformCommand("StreamerComponent.ReportFileLocks");
            EXPECT_TRUE(VqStreamerTest::WaitFor([&] { return trace.Printfs().size() > before; }));
        };
        reportLocks();
        // The drive opens files on demand, so nothing is locked before the first read.
        EXPECT_EQ(trace.Printfs().back(), "Streamer: No files are locked.\n");

        const std::string path = MakeFile("owned.bin", 3000, 1);
        unsigned char buffer[100];
        VQ::IO::FileRequestPtr read = streamer->Read(path, buffer, 100, 100, VQ::IO::IStreamerTypes::s_noDeadline, 0, 17);
        std::atomic<bool> done{ false };
        // The callback only sets a flag, and the test waits for it before looking at the buffer.
        streamer->SetRequestCompleteCallback(read, [&](VQ::IO::FileRequestHandle) { done = true; });
        streamer->QueueRequest(read);
        ASSERT_TRUE(VqStreamerTest::WaitFor([&] { return done.load(); }));
        EXPECT_TRUE(HoldsFileBytes(buffer, 17, 100, 1));
        read = nullptr; // requests go back to the streamer that made them
        reportLocks();
        // The read has finished, but the drive keeps the handle for later reads, so the file is
        // still listed.
        EXPECT_EQ(trace.Printfs().back(), "Streamer: File lock in Storage drive (generic) : '" + path + "'.\n");

        // The flush isn't waited for on its own. The report is requested after it, and its answer
        // must already show the file closed.
        console->PerformCommand("StreamerComponent.FlushCaches");
        reportLocks();
        EXPECT_EQ(trace.Printfs().back(), "Streamer: No files are locked.\n") << "the flush closed the drive's files";

        component.Deactivate();
        VqTests::DestroyRegisteredConsole(console);
        EXPECT_EQ(VQ::Interface<VQ::IO::IStreamer>::Get(), nullptr);
        EXPECT_EQ(component.GetStreamer(), nullptr);
        {
            // Leaves the scope without Deactivate, so its destructor has to withdraw the streamer
            // from the interface.
            VQ::StreamerComponent stillActive;
            stillActive.Activate();
            EXPECT_NE(VQ::Interface<VQ::IO::IStreamer>::Get(), nullptr);
        }
        EXPECT_EQ(VQ::Interface<VQ::IO::IStreamer>::Get(), nullptr) << "a component destroyed while active withdraws its streamer";
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Activate and Deactivate in every order: one registered streamer or none. A second
    // activation must not replace the registered streamer by a new one (the interface would
    // keep the freed first one); a read in flight at the destruction completes or is cancelled.
    TEST_F(StreamerProfileTest, ActivateAndDeactivateInEveryOrderLeaveOneRegisteredStreamerOrNone)
    {
        SetProfiles(R"({ "Generic": { "Stack": [ { "$type": "VQ::IO::StorageDriveConfig" } ] } })");
        VqTest::RecordingTrace trace;
        const std::string path = MakeFile("matrix.bin", 3000, 1);
        // The two counters show whether every read launched also called back. They are declared
        // before the calls that capture them by reference.
        std::atomic<int> launched{ 0 };
        std::atomic<int> finished{ 0 };
        VqTest::LifecycleCalls<VQ::StreamerComponent> calls;
        calls.make = [] { return std::make_unique<VQ::StreamerComponent>(); };
        // Counts as started only if the component holds a streamer and that same one is
        // registered, so a second activation that swapped just one of them would be noticed.
        calls.start = [](VQ::StreamerComponent& component)
        {
            component.Activate();
            return component.GetStreamer() != nullptr && VQ::Interface<VQ::IO::IStreamer>::Get() == component.GetStreamer();
        };
        calls.stop = [](VQ::StreamerComponent& component) { component.Deactivate(); };
        // Describes the state in words so that a mismatch can be read from the test output. It
        // tells apart no registered streamer, one that belongs to another component, and the
        // component's own, which must then also read 100 correct bytes from offset 17.
        calls.state = [&](VQ::StreamerComponent& component)
        {
            VQ::IO::IStreamer* registered = VQ::Interface<VQ::IO::IStreamer>::Get();
            if (registered == nullptr || registered != component.GetStreamer())
            {
                return std::string(registered == nullptr ? "no streamer" : "another's streamer") +
                    (component.GetStreamer() ? ", one held" : ", none held");
            }
            unsigned char buffer[100];
            VQ::IO::FileRequestPtr read = registered->Read(path, buffer, 100, 100, VQ::IO::IStreamerTypes::s_noDeadline, 0, 17);
            std::atomic<bool> done{ false };
            registered->SetRequestCompleteCallback(read, [&done](VQ::IO::FileRequestHandle) { done = true; });
            // This read is waited for right below, so its buffer and flag can be locals, unlike
            // those in launchWork.
            registered->QueueRequest(read);
            const bool read17 = VqStreamerTest::WaitFor([&] { return done.load(); }) && HoldsFileBytes(buffer, 17, 100, 1);
            return std::string("registered and held, ") + (read17 ? "reads" : "does not read");
        };
        calls.launchWork = [&](VQ::StreamerComponent& component)
        {
            VQ::IO::IStreamer* streamer = component.GetStreamer();
            // Static because the lambda returns while the read may still be writing to it. The
            // callback captures only the counter for the same reason.
            static unsigned char buffer[1000];
            VQ::IO::FileRequestPtr read = streamer->Read(path, buffer, 1000, 1000, VQ::IO::IStreamerTypes::s_noDeadline, 0, 0);
            streamer->SetRequestCompleteCallback(read, [&finished](VQ::IO::FileRequestHandle) { ++finished; });
            // Counted before the read is queued, so the number finished can't run ahead of the
            // number launched.
            ++launched;
            streamer->QueueRequest(read);
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(VQ::Interface<VQ::IO::IStreamer>::Get(), nullptr);
        // A canceled read calls back too, so the counts must match however the read ended.
        EXPECT_EQ(finished.load(), launched.load()) << "a read in flight at the destruction never completed";
        // The second activation, the second stop and the stop without a start are reported.
        const std::string noStreamer = "StreamerComponent didn't find an active Streamer during deactivation.";
        // The list is exact, so an additional report from any other order of calls fails the test
        // as well.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Streamer has already been activated.", noStreamer, noStreamer }))
            << ::testing::PrintToString(trace.Asserts());
    }

    TEST_F(StreamerProfileTest, TheConsoleVariablesChooseTheProfileBeforeTheHardware)
    {
        // Only Generic exists. Any other profile the component asks for is missing, and the
        // message about it gives away which name was chosen.
        SetProfiles(R"({ "Generic": { "Stack": [ { "$type": "VQ::IO::StorageDriveConfig" } ] } })");
        struct Case
        {
            bool m_devMode;
            const char* m_profile;
            const char* m_printed;
        };
        // With neither variable set the hardware's profile is asked for and found, so nothing is
        // printed. Developer mode asks for DevMode, but a profile named outright wins over it: the
        // last row sets both and must ask for Fast.
        const Case cases[] = {
            { false, "", nullptr },
            { true, "", "'DevMode'" },
            { true, "Fast", "'Fast'" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.m_devMode << " " << c.m_profile);
            // Both are set before Activate, because that is when the component chooses its
            // profile.
            cl_streamerDevMode = c.m_devMode;
            cl_streamerProfile = VQ::CVarFixedString(c.m_profile);
            VqTest::RecordingTrace trace;
            VQ::StreamerComponent component;
            component.Activate();
            component.Deactivate();
            if (c.m_printed == nullptr)
            {
                EXPECT_EQ(trace.Printed(), "");
            }
            else
            {
                EXPECT_NE(trace.Printed().find(std::string("Unable to find a definition for profile ") + c.m_printed), std::string::npos)
                    << trace.Printed();
            }
        }
        // The loop has no assert that could leave the test early, so these lines are reached even
        // when a row fails.
        cl_streamerDevMode = false;
        cl_streamerProfile = VQ::CVarFixedString();
    }

    TEST(StreamerStackConfigs, SizeSelectorsNameHardwareSizesOrCountBytes)
    {
        VQ::IO::HardwareInformation hardware;
        ASSERT_TRUE(VQ::IO::CollectIoHardwareInformation(hardware, true, true));
        struct Case
        {
            VQ::u32 m_selector;
            bool m_namesSizeAlignment;
            VQ::u64 m_bytes;
        };
        // The top three 32-bit values are names rather than sizes. 0xFFFFFFFD is one only for
        // stages that may name the size alignment: with the flag it gives 512, without it the same
        // value counts as 4294967293 bytes. Ordinary values such as 65536 and 20 are taken as
        // bytes with or without the flag.
        const Case cases[] = {
            { 0xFFFFFFFFu, true, 524288 }, { 0xFFFFFFFEu, true, 4096 }, { 0xFFFFFFFDu, true, 512 },
            { 0xFFFFFFFDu, false, 4294967293u }, { 65536, true, 65536 }, { 20, false, 20 },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(VQ::IO::StreamerConfigSizes::Resolve(c.m_selector, hardware, c.m_namesSizeAlignment), c.m_bytes) << c.m_selector;
        }

        // The first record of a list builds an entry with nothing below it.
        VqTest::RecordingTrace trace;
        VQ::IO::ReadSplitterConfig splitter;
        // Null stands for the stack built so far, so the new entry has nothing to pass requests on
        // to.
        const auto entry = splitter.AddStreamStackEntry(hardware, nullptr);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetNext(), nullptr);
        // 20 isn't a multiple of the 512-byte size alignment, so the default split has to be
        // reported, though the entry is still built.
        EXPECT_TRUE(trace.Saw("Maximum read size isn't aligned to a multiple of the size alignment.")) << "the default split is 20 bytes";
    }

    TEST(StreamerComponentServices, ProvidesStreamingAndRequiresTheTaskExecutor)
    {
        VQ::ComponentDescriptor::DependencyArrayType provided, incompatible, required;
        VQ::StreamerComponent::GetProvidedServices(provided);
        VQ::StreamerComponent::GetIncompatibleServices(incompatible);
        VQ::StreamerComponent::GetRequiredServices(required);
        EXPECT_EQ(provided, (VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32(0xB1B981F5u) }));
        // The component is incompatible with the very service it provides, which keeps a second
        // one from being used beside it.
        EXPECT_EQ(incompatible, provided);
        EXPECT_EQ(required, (VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32(0x9295EF0Eu) }));
        VQ::ComponentDescriptor::DependencyArrayType taskGraph;
        VQ::TaskGraphSystemComponent::GetProvidedServices(taskGraph);
        // Compares with what the task graph component really offers, so a change to the identifier
        // on either side fails here instead of leaving the requirement unmet.
        EXPECT_EQ(taskGraph, required);
    }
} // namespace
