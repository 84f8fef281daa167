/*
 * Drives a performance collector frame by frame and checks the JSON file it leaves, the callbacks
 * it makes and the messages it prints. The fixture registers settings that send the output file to
 * a temporary folder. Setting a number of batches begins a capture; with no wait, the next frame
 * tick opens a batch, and a batch of N frames closes N ticks later, when the callback gets the
 * number of batches left. Control values have to be set before the capture, since a running one
 * refuses changes. Later tests run starts, stops and calls from inside the callback through shared
 * matrices.
 */
#include "Common/RecordingTrace.h"
#include "Settings/SettingsTempFolder.h"

#include <VqCore/Debug/PerformanceCollector.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using VQ::Debug::PerformanceCollector;
    using DataLogType = PerformanceCollector::DataLogType;

    // The fixture's collectors measure these three names, so a finished batch in the statistics
    // style writes three events, also for names without samples. The expected counts of 3 and 6
    // events below follow from this.
    const VQStd::string_view Metrics[] = { "Frame", "Idle", "Single" };

    class PerformanceCollectorTest : public ::testing::Test
    {
    protected:
        // Registration comes before any collector is made, because the collector takes its output
        // folder from the registered settings; with no registry it keeps the output in memory, as
        // the last test shows.
        void SetUp() override
        {
            ASSERT_TRUE(VQ::Interface<VQ::SettingsRegistryInterface>::Register(&m_registry).IsSuccess());
            m_registry.Set("/ZENO/Runtime/FilePaths/SourceProjectUserPath", m_folder.Path().c_str());
        }
        void TearDown() override { EXPECT_TRUE(VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&m_registry).IsSuccess()); }

        // Gives a collector that waits zero seconds and measures three frames per batch, so a
        // batch opens on one tick and closes three ticks later. The callback captures the fixture
        // and appends to its list, so the collector must not outlive the fixture.
        std::unique_ptr<PerformanceCollector> MakeCollector()
        {
            auto collector = std::make_unique<PerformanceCollector>(
                "Test", VQStd::span<const VQStd::string_view>(Metrics), [this](VQ::u32 remaining) { m_callbacks.push_back(remaining); });
            collector->UpdateWaitTimeBeforeEachBatch(0);
            collector->UpdateFrameCountPerCaptureBatch(3);
            return collector;
        }

        std::string ReadOutput(const PerformanceCollector& collector) const
        {
            // Binary mode keeps the line endings as written. A file that cannot be opened gives an
            // empty string, which the JSON parser then rejects.
            std::ifstream file(collector.GetOutputFilePath().c_str(), std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            return text.str();
        }

        //! What a reader finds in the collector's output file: nothing yet, a finished array of so many events, or a
        //! file still being written. The count is left out where only whether the file is finished matters.
        std::string OutputFileState(const PerformanceCollector& collector, bool withCount = true) const
        {
            if (collector.GetOutputFilePath().empty())
            {
                return "no file";
            }
            rapidjson::Document document;
            document.Parse(ReadOutput(collector).c_str());
            // While events are still being added the closing bracket is missing, so the text does
            // not parse. A missing or empty file ends up here too.
            if (document.HasParseError() || !document.IsArray())
            {
                return "an unfinished file";
            }
            return withCount ? "a file of " + std::to_string(document.Size()) + " events" : "a finished file";
        }

        VqTest::RecordingTrace m_trace;
        VqTest::SettingsTempFolder m_folder;
        VQ::SettingsRegistryImpl m_registry;
        std::vector<VQ::u32> m_callbacks;
    };

    //! The event of `name` in batch `batch` (events come in batches of one per metric).
    const rapidjson::Value* FindEvent(const rapidjson::Document& document, const char* name, size_t batch)
    {
        // Counts matches by name only: the increment sits behind the && and runs just for events
        // with this name. For `batch` 1 the first match is passed over and the second returned;
        // too few matches give null. The pointer refers into `document` and is valid only while
        // that lives.
        size_t seen = 0;
        for (const auto& event : document.GetArray())
        {
            if (std::string(event["name"].GetString()) == name && seen++ == batch)
            {
                return &event;
            }
        }
        return nullptr;
    }

    // Lists the member names in the order the file has them, since rapidjson keeps that order when
    // parsing. Comparing the list therefore also fixes the order of the fields, not just their
    // presence.
    std::vector<std::string> Keys(const rapidjson::Value& object)
    {
        std::vector<std::string> keys;
        for (const auto& member : object.GetObject())
        {
            keys.emplace_back(member.name.GetString());
        }
        return keys;
    }

    // Traces two batches of three frames over eight ticks. Tick 1 opens the first batch, samples
    // follow ticks 1 to 3, and tick 4 closes it with one batch left. Tick 5 opens the second,
    // which closes on tick 8 with none left.
    TEST_F(PerformanceCollectorTest, TwoBatchesOfStatisticsGoToOneFile)
    {
        auto collector = MakeCollector();
        EXPECT_TRUE(collector->IsWaitingBeforeCapture());
        collector->UpdateNumberOfCaptureBatches(2);
        const std::string path = collector->GetOutputFilePath().c_str();
        const std::string prefix = m_folder.Path() + "/";
        ASSERT_EQ(path.rfind(prefix, 0), 0u) << path;
        // The name carries a time stamp with microseconds and no colons, such as
        // 2024-03-05T070809.012345Z; the fraction helps to keep files of captures started in quick
        // succession apart.
        EXPECT_TRUE(std::regex_match(path.substr(prefix.size()), std::regex(R"(Performance_Test_\d{4}-\d\d-\d\dT\d{6}\.\d{6}Z\.json)"))) << path;

        const VQ::s64 frameSamples[] = { 10, 20, 30 };
        for (int tick = 1; tick <= 8; ++tick)
        {
            collector->FrameTick();
            if (tick <= 3 && !collector->IsWaitingBeforeCapture())
            {
                collector->RecordSample("Frame", frameSamples[tick - 1]);
            }
            if (tick == 5)
            {
                collector->RecordSample("Single", 7);
                // A name that was not given to the constructor is dropped: the file still has six
                // events, two batches times three metrics.
                collector->RecordSample("Unknown", 99);
            }
            EXPECT_EQ(m_callbacks.size(), tick < 4 ? 0u : tick < 8 ? 1u : 2u) << tick;
        }
        EXPECT_EQ(m_callbacks, (std::vector<VQ::u32>{ 1, 0 }));
        EXPECT_EQ(collector->GetNumberOfCaptureBatches(), 0u);
        EXPECT_EQ(m_trace.Printfs().back(), "PerformanceCollector: Performance data output file <" + path + "> is ready\n");

        rapidjson::Document document;
        document.Parse(ReadOutput(*collector).c_str());
        ASSERT_FALSE(document.HasParseError());
        ASSERT_TRUE(document.IsArray());
        ASSERT_EQ(document.Size(), 6u);

        const rapidjson::Value* frame = FindEvent(document, "Frame", 0);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(Keys(*frame), (std::vector<std::string>{ "name", "cat", "ph", "ts", "pid", "tid", "args", "dur" }));
        EXPECT_STREQ((*frame)["cat"].GetString(), "Test");
        EXPECT_STREQ((*frame)["ph"].GetString(), "X");
        // In the statistics style the duration is the batch's average: (10 + 20 + 30) / 3 = 20.
        EXPECT_EQ((*frame)["dur"].GetInt64(), 20);
        const rapidjson::Value& args = (*frame)["args"];
        EXPECT_EQ(Keys(args),
            (std::vector<std::string>{ "avg", "min", "max", "sampleCount", "units", "variance", "stdev", "mostRecentSampleValue" }));
        EXPECT_DOUBLE_EQ(args["avg"].GetDouble(), 20.0);
        EXPECT_DOUBLE_EQ(args["min"].GetDouble(), 10.0);
        EXPECT_DOUBLE_EQ(args["max"].GetDouble(), 30.0);
        EXPECT_EQ(args["sampleCount"].GetUint64(), 3u);
        EXPECT_STREQ(args["units"].GetString(), "us");
        // The sum of squared distances from 20 is 100 + 0 + 100 = 200. Dividing by the sample
        // count less one, 200 / 2, gives 100; dividing by 3 would give about 66.7.
        EXPECT_DOUBLE_EQ(args["variance"].GetDouble(), 100.0);
        EXPECT_DOUBLE_EQ(args["stdev"].GetDouble(), 10.0);
        EXPECT_DOUBLE_EQ(args["mostRecentSampleValue"].GetDouble(), 30.0);

        // No samples in a batch: zeros; one sample: no spread. The second batch starts from reset statistics.
        const rapidjson::Value* idle = FindEvent(document, "Idle", 0);
        ASSERT_NE(idle, nullptr);
        EXPECT_EQ((*idle)["args"]["sampleCount"].GetUint64(), 0u);
        EXPECT_DOUBLE_EQ((*idle)["args"]["avg"].GetDouble(), 0.0);
        EXPECT_EQ((*idle)["dur"].GetInt64(), 0);
        const rapidjson::Value* single = FindEvent(document, "Single", 1);
        ASSERT_NE(single, nullptr);
        EXPECT_EQ((*single)["args"]["sampleCount"].GetUint64(), 1u);
        // With one sample the divisor would be 0, so the spread has to be given as 0 rather than
        // computed.
        EXPECT_DOUBLE_EQ((*single)["args"]["variance"].GetDouble(), 0.0);
        EXPECT_DOUBLE_EQ((*single)["args"]["stdev"].GetDouble(), 0.0);
        EXPECT_EQ(FindEvent(document, "Frame", 1)->operator[]("args")["sampleCount"].GetUint64(), 0u);
    }

    // A capture stopped in the middle of a batch leaves that batch unfinished: the next capture starts a batch
    // of its own, of the full frame count, with none of the stopped capture's samples.
    TEST_F(PerformanceCollectorTest, ACaptureStartedAfterAStopBeginsAFreshBatch)
    {
        auto collector = MakeCollector();
        collector->UpdateNumberOfCaptureBatches(1);
        // Two ticks open a batch and leave it short of its three frames. The samples of 1000 are
        // large so that a leak shows: with them the later count would be 5 and the average (2000 +
        // 60) / 5 = 412.
        for (int tick = 0; tick < 2; ++tick)
        {
            collector->FrameTick();
            collector->RecordSample("Frame", 1000);
        }
        collector->UpdateNumberOfCaptureBatches(0);
        collector->UpdateNumberOfCaptureBatches(1);
        EXPECT_TRUE(collector->IsWaitingBeforeCapture());

        const VQ::s64 frameSamples[] = { 10, 20, 30 };
        for (int tick = 1; tick <= 4; ++tick)
        {
            collector->FrameTick();
            if (tick <= 3)
            {
                collector->RecordSample("Frame", frameSamples[tick - 1]);
            }
            // The batch closes on the fourth tick again. Frames carried over from the stopped
            // capture would bring the callback earlier.
            EXPECT_EQ(m_callbacks.size(), tick < 4 ? 0u : 1u) << tick;
        }
        rapidjson::Document document;
        document.Parse(ReadOutput(*collector).c_str());
        ASSERT_FALSE(document.HasParseError());
        const rapidjson::Value* frame = FindEvent(document, "Frame", 0);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ((*frame)["args"]["sampleCount"].GetUint64(), 3u);
        EXPECT_DOUBLE_EQ((*frame)["args"]["avg"].GetDouble(), 20.0);
    }

    // In this style a sample becomes an event when it is recorded, in call order, and its duration
    // is the sample itself. There are no statistics to report, so `args` is empty.
    TEST_F(PerformanceCollectorTest, AllSamplesStyleWritesOneEventPerSample)
    {
        auto collector = MakeCollector();
        collector->UpdateDataLogType(DataLogType::LogAllSamples);
        collector->UpdateFrameCountPerCaptureBatch(2);
        collector->UpdateNumberOfCaptureBatches(1);
        collector->FrameTick();
        collector->RecordSample("Frame", 5);
        collector->RecordSample("Idle", 6);
        // A periodic event records from its second occurrence on.
        collector->RecordPeriodicEvent("Single");
        // The first call can just note the time; this one records the time passed since, which is
        // why four calls result in three events.
        collector->RecordPeriodicEvent("Single");
        collector->FrameTick();
        collector->FrameTick();
        EXPECT_EQ(m_callbacks, (std::vector<VQ::u32>{ 0 }));

        rapidjson::Document document;
        document.Parse(ReadOutput(*collector).c_str());
        ASSERT_FALSE(document.HasParseError());
        ASSERT_EQ(document.Size(), 3u);
        EXPECT_STREQ(document[0]["name"].GetString(), "Frame");
        EXPECT_EQ(document[0]["dur"].GetInt64(), 5);
        EXPECT_TRUE(document[0]["args"].ObjectEmpty());
        EXPECT_EQ(document[1]["dur"].GetInt64(), 6);
        EXPECT_STREQ(document[2]["name"].GetString(), "Single");
        EXPECT_GE(document[2]["dur"].GetInt64(), 0);
    }

    TEST_F(PerformanceCollectorTest, ControlChangesAreRefusedDuringACapture)
    {
        auto collector = MakeCollector();
        collector->UpdateNumberOfCaptureBatches(1);
        // Setting the value already in force is no change and gives no warning, even during a
        // capture.
        collector->UpdateFrameCountPerCaptureBatch(3);
        EXPECT_TRUE(m_trace.Warnings().empty());
        // The capture counts as running from the moment its batches are set: no frame has ticked
        // yet, and these three changes are still refused.
        collector->UpdateFrameCountPerCaptureBatch(9);
        collector->UpdateDataLogType(DataLogType::LogAllSamples);
        collector->UpdateWaitTimeBeforeEachBatch(4);
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{
                "PerformanceCollector: UpdateFrameCountPerCaptureBatch changes to control params are rejected while data is being captured.",
                "PerformanceCollector: UpdateDataLogType changes to control params are rejected while data is being captured.",
                "PerformanceCollector: UpdateWaitTimeBeforeEachBatch changes to control params are rejected while data is being captured." }));
        EXPECT_EQ(collector->GetFrameCountPerCaptureBatch(), 3u);
        EXPECT_EQ(collector->GetDataLogType(), DataLogType::LogStatistics);
        EXPECT_EQ(collector->GetWaitTimeBeforeEachBatch(), 0);

        // Setting no batches stops at once; the file stays attached until the next capture replaces it.
        collector->UpdateNumberOfCaptureBatches(0);
        collector->FrameTick();
        EXPECT_TRUE(m_callbacks.empty());
        collector->UpdateFrameCountPerCaptureBatch(9);
        EXPECT_EQ(collector->GetFrameCountPerCaptureBatch(), 9u);
    }

    TEST_F(PerformanceCollectorTest, WaitingAndTracePrintsFollowTheLogLevel)
    {
        m_trace.SetTraceLogLevel(5);
        auto collector = MakeCollector();
        collector->UpdateNumberOfCaptureBatches(1);
        EXPECT_EQ(m_trace.Printfs(), (std::vector<std::string>{ "PerformanceCollector: UpdateNumberOfCaptureBatches updated value to 1\n" }));
        collector->FrameTick();
        EXPECT_FALSE(collector->IsWaitingBeforeCapture());
        ASSERT_EQ(m_trace.Printfs().size(), 2u);
        EXPECT_EQ(m_trace.Printfs()[1], "PerformanceCollector: Waited 0 seconds. Will start collecting performance numbers for 3 frames at batch 1...\n");

        // A long wait holds the capture back.
        auto waiting = MakeCollector();
        waiting->UpdateWaitTimeBeforeEachBatch(1000);
        waiting->UpdateNumberOfCaptureBatches(1);
        waiting->UpdateDataLogType(DataLogType::LogAllSamples);
        for (int tick = 0; tick < 10; ++tick)
        {
            waiting->FrameTick();
            waiting->RecordPeriodicEvent("Frame");
        }
        EXPECT_TRUE(waiting->IsWaitingBeforeCapture());
        EXPECT_TRUE(m_callbacks.empty());
        EXPECT_EQ(m_trace.Printfs()[3], "PerformanceCollector: Will Wait 1000 seconds before starting batch 1...\n");
        EXPECT_EQ(m_trace.Printfs().size(), 4u);
        // Periodic events during the wait record nothing: the file closes as an empty array.
        const std::string path = waiting->GetOutputFilePath().c_str();
        // Destroying the collector closes the array and the file. The path had to be copied first,
        // since it is read from the collector.
        waiting.reset();
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        EXPECT_EQ(text.str(), "[\n]");
    }

    // The second "A" is reported through an assert, which the recording trace collects, and is
    // then skipped. The batch of one frame writes two events, for A and B.
    TEST_F(PerformanceCollectorTest, DuplicateMetricsAssertOnceAndStayOnce)
    {
        const VQStd::string_view names[] = { "A", "B", "A" };
        PerformanceCollector collector("Dup", VQStd::span<const VQStd::string_view>(names), [](VQ::u32) {});
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Failed to add metric with name <A>. Maybe already added?" }));
        collector.UpdateWaitTimeBeforeEachBatch(0);
        collector.UpdateFrameCountPerCaptureBatch(1);
        collector.UpdateNumberOfCaptureBatches(1);
        collector.FrameTick();
        collector.FrameTick();
        rapidjson::Document document;
        document.Parse(ReadOutput(collector).c_str());
        ASSERT_FALSE(document.HasParseError());
        EXPECT_EQ(document.Size(), 2u);
    }

    // What the owner does when told that the last batch is done: read the file, start another
    // capture, ask for the state, or let go of the collector. The file is whole by then, and the
    // collector touches nothing of itself once the callback has run.
    TEST_F(PerformanceCollectorTest, TheLastBatchCallbackMayReadTheFileCaptureAgainOrDestroyTheCollector)
    {
        enum class Action { ReadTheFile, CaptureAgain, Ask, Destroy };
        for (const Action action : { Action::ReadTheFile, Action::CaptureAgain, Action::Ask, Action::Destroy })
        {
            SCOPED_TRACE(static_cast<int>(action));
            // Declared outside the callback and captured by reference, so the callback can reach
            // and even reset the pointer that owns the collector.
            std::unique_ptr<PerformanceCollector> collector;
            std::string firstFile;
            size_t eventsSeenInside = 0;
            bool parsedInside = false;
            int calls = 0;
            collector = std::make_unique<PerformanceCollector>("Test", VQStd::span<const VQStd::string_view>(Metrics),
                [&](VQ::u32 remaining)
                {
                    ++calls;
                    // Acts on the end of the first capture only. Without the check on `calls`, the
                    // capture-again case would start a new capture each time one ends.
                    if (remaining != 0 || calls > 1)
                    {
                        return;
                    }
                    switch (action)
                    {
                    case Action::ReadTheFile:
                    {
                        rapidjson::Document document;
                        document.Parse(ReadOutput(*collector).c_str());
                        parsedInside = !document.HasParseError() && document.IsArray();
                        eventsSeenInside = parsedInside ? document.Size() : 0;
                        break;
                    }
                    case Action::CaptureAgain: collector->UpdateNumberOfCaptureBatches(1); break;
                    case Action::Ask: EXPECT_TRUE(collector->IsWaitingBeforeCapture()); break;
                    // Destroys the collector, and with it the stored callable that is running now.
                    // Nothing captured may be used after this, so the case just breaks out and
                    // returns.
                    case Action::Destroy: collector.reset(); break;
                    }
                });
            collector->UpdateWaitTimeBeforeEachBatch(0);
            collector->UpdateFrameCountPerCaptureBatch(1);
            collector->UpdateNumberOfCaptureBatches(1);
            // Kept now, because by the end a new capture may have replaced the path or the
            // collector may be gone.
            firstFile = collector->GetOutputFilePath().c_str();
            collector->FrameTick();
            // The first tick opens the one-frame batch; this one closes it and runs the callback.
            // In the destroy case the collector no longer exists when the call returns.
            collector->FrameTick();
            ASSERT_EQ(calls, 1);
            if (action == Action::ReadTheFile)
            {
                EXPECT_TRUE(parsedInside) << "the callback found the output file unfinished";
                EXPECT_EQ(eventsSeenInside, 3u);
            }
            if (action == Action::CaptureAgain)
            {
                ASSERT_NE(collector, nullptr);
                // The collector must finish its own bookkeeping before the callback: clearing the
                // batch count afterwards would undo the capture just started.
                EXPECT_EQ(collector->GetNumberOfCaptureBatches(), 1u) << "the capture started from the callback was stopped";
                EXPECT_NE(std::string(collector->GetOutputFilePath().c_str()), firstFile);
                collector->FrameTick();
                collector->FrameTick();
                EXPECT_EQ(calls, 2);
                EXPECT_EQ(collector->GetNumberOfCaptureBatches(), 0u);
                rapidjson::Document second;
                second.Parse(ReadOutput(*collector).c_str());
                EXPECT_FALSE(second.HasParseError());
            }
            if (action == Action::Destroy)
            {
                EXPECT_EQ(collector, nullptr);
            }
            // Ends any capture and closes its file before the first one is checked; after the
            // destroy case the pointer is null and this does nothing.
            collector.reset();
            std::ifstream file(firstFile, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            rapidjson::Document document;
            document.Parse(text.str().c_str());
            EXPECT_FALSE(document.HasParseError()) << "the first capture's file is not whole";
        }
    }

    // Setting a number of batches starts a capture and setting none stops it; the state reads the batches left,
    // whether the collector waits, and what its output file holds.
    TEST_F(PerformanceCollectorTest, StartingAndStoppingACaptureInEveryOrder)
    {
        VqTest::LifecycleCalls<PerformanceCollector> calls;
        calls.make = [this] { return MakeCollector(); };
        calls.start = [](PerformanceCollector& collector)
        {
            collector.UpdateNumberOfCaptureBatches(2);
            return collector.GetNumberOfCaptureBatches() == 2;
        };
        calls.stop = [](PerformanceCollector& collector) { collector.UpdateNumberOfCaptureBatches(0); };
        calls.state = [this](PerformanceCollector& collector)
        {
            return std::to_string(collector.GetNumberOfCaptureBatches()) + " batches, " +
                (collector.IsWaitingBeforeCapture() ? "waiting, " : "capturing, ") + OutputFileState(collector, false);
        };
        calls.use = [](PerformanceCollector& collector)
        {
            // One batch of three frames measured: its statistics are in the file.
            for (int frame = 0; frame < 4; ++frame)
            {
                collector.FrameTick();
                collector.RecordSample("Frame", 100 + frame);
            }
            // In a running capture the fourth tick of the loop closes the first batch, and this
            // fifth one opens the second, so the collector is left in the middle of a capture with
            // one batch done.
            collector.FrameTick();
        };
        VqTest::RunLifecycleMatrix(calls);
    }

    // A capture that is stopped is over: its file is finished then, with the batches measured so far, not only
    // when the collector goes or the next capture begins.
    TEST_F(PerformanceCollectorTest, AStoppedCaptureLeavesAFinishedFile)
    {
        // The counts follow from batches of three frames. Two ticks leave the first batch open, so
        // its statistics are dropped and no events are written. Five ticks close it on the fourth,
        // which gives three events, and the second batch, opened on the fifth, adds nothing. With
        // every sample written, two frames have already put two events in the file.
        const struct
        {
            const char* m_name;
            int m_framesBeforeTheStop;
            DataLogType m_style;
            const char* m_file;
        } cases[] = {
            { "stopped before its first frame", 0, DataLogType::LogStatistics, "a file of 0 events" },
            { "stopped in the middle of its first batch", 2, DataLogType::LogStatistics, "a file of 0 events" },
            { "stopped after the first of two batches", 5, DataLogType::LogStatistics, "a file of 3 events" },
            { "stopped with every sample written", 2, DataLogType::LogAllSamples, "a file of 2 events" },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            auto collector = MakeCollector();
            collector->UpdateDataLogType(c.m_style);
            collector->UpdateNumberOfCaptureBatches(2);
            for (int frame = 0; frame < c.m_framesBeforeTheStop; ++frame)
            {
                collector->FrameTick();
                collector->RecordSample("Frame", 100);
            }
            collector->UpdateNumberOfCaptureBatches(0);
            EXPECT_EQ(OutputFileState(*collector), c.m_file);
            // What is recorded after the stop belongs to no capture.
            collector->FrameTick();
            collector->RecordSample("Frame", 100);
            EXPECT_EQ(OutputFileState(*collector), c.m_file);
        }
    }

    //! A collector whose batch callback calls every subscriber, for the callback matrix.
    struct SubscribedCollector
    {
        // The callback captures `this`, so the object must stay at one address; the matrix gets it
        // through a unique_ptr.
        SubscribedCollector()
            : m_collector("Test", VQStd::span<const VQStd::string_view>(Metrics), [this](VQ::u32) { m_callbacks.CallAll(); })
        {
            m_collector.UpdateWaitTimeBeforeEachBatch(0);
            m_collector.UpdateFrameCountPerCaptureBatch(1);
        }

        //! One capture of one batch of one frame, to its end.
        void Capture()
        {
            m_collector.UpdateNumberOfCaptureBatches(1);
            m_collector.FrameTick();
            m_collector.FrameTick();
        }

        // Declared before the collector, so it is built first and destroyed last, and the
        // collector's callback has a live list to call for as long as the collector exists.
        VqTest::FannedOutCallbacks m_callbacks;
        PerformanceCollector m_collector;
    };

    // What the batch callback may do from inside: capture again, ask the collector, unsubscribe itself or another,
    // stop the capture or destroy the collector. The next capture calls every subscriber once.
    TEST_F(PerformanceCollectorTest, WhatTheBatchCallbackDoesFromInsideLeavesTheCollectorCapturing)
    {
        VqTest::CallbackCalls<SubscribedCollector> calls;
        calls.make = [] { return std::make_unique<SubscribedCollector>(); };
        calls.subscribe = [](SubscribedCollector& subscribed, std::function<void()> callback)
        { return subscribed.m_callbacks.Subscribe(std::move(callback)); };
        calls.trigger = [](SubscribedCollector& subscribed) { subscribed.Capture(); };
        calls.ask = [this](SubscribedCollector& subscribed)
        {
            EXPECT_TRUE(subscribed.m_collector.IsWaitingBeforeCapture());
            // No sample was recorded, yet the batch writes an event for each of the three metrics.
            EXPECT_EQ(OutputFileState(subscribed.m_collector), "a file of 3 events") << "the file is finished before the callback";
        };
        calls.clear = [](SubscribedCollector& subscribed) { subscribed.m_collector.UpdateNumberOfCaptureBatches(0); };
        VqTest::RunCallbackMatrix(calls);
    }

    // The collector does not create the folder, so opening the file fails. The capture still runs
    // its course: the batch closes on the fourth tick and the callback gets 0. One error is
    // expected in total, and none of the printed lines may call the file ready.
    TEST_F(PerformanceCollectorTest, AnOutputFileThatCannotBeOpenedIsReportedAndNeverAnnouncedAsReady)
    {
        const std::string missingFolder = m_folder.Path() + "/no such folder";
        m_registry.Set("/ZENO/Runtime/FilePaths/SourceProjectUserPath", missingFolder.c_str());
        auto collector = MakeCollector();
        collector->UpdateNumberOfCaptureBatches(1);
        const std::string path = collector->GetOutputFilePath().c_str();
        ASSERT_EQ(path.rfind(missingFolder + "/", 0), 0u) << path;
        for (int tick = 0; tick < 4; ++tick)
        {
            collector->FrameTick();
        }
        EXPECT_EQ(m_callbacks, (std::vector<VQ::u32>{ 0 }));
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "PerformanceCollector: Cannot open the performance data output file <" + path + ">" }));
        for (const std::string& line : m_trace.Printfs())
        {
            EXPECT_EQ(line.find("is ready"), std::string::npos) << line;
        }
    }

    TEST(PerformanceCollectorWithoutSettings, KeepsTheOutputInMemory)
    {
        VqTest::RecordingTrace trace;
        VqTest::SettingsTempFolder folder;
        const std::filesystem::path previous = std::filesystem::current_path();
        // The working directory becomes the empty temporary folder, so a file written under a
        // relative name would be caught by the last check.
        std::filesystem::current_path(folder.Path());
        std::vector<VQ::u32> callbacks;
        {
            PerformanceCollector collector("Mem", VQStd::span<const VQStd::string_view>(Metrics), [&](VQ::u32 remaining) { callbacks.push_back(remaining); });
            collector.UpdateWaitTimeBeforeEachBatch(0);
            collector.UpdateFrameCountPerCaptureBatch(1);
            collector.UpdateNumberOfCaptureBatches(1);
            collector.FrameTick();
            collector.FrameTick();
            EXPECT_TRUE(collector.GetOutputFilePath().empty());
        }
        // The collector is gone by now, so whatever its destructor might write is covered too. The
        // directory is restored before the temporary folder goes, since Windows does not remove a
        // directory that is a process's current one.
        std::filesystem::current_path(previous);
        EXPECT_EQ(callbacks, (std::vector<VQ::u32>{ 0 }));
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    }
} // namespace
