/*
 * Drives an event logger that writes trace events as one JSON array, and checks both the raw text
 * and the parsed result. Events reach the stream when the logger is active, which a settings
 * registry decides by a key made from the logger's name. The opening bracket is written when the
 * logger gets a stream, the closing one when the logger is destroyed or its stream is replaced, so
 * a test ends one or the other before it parses. Later tests cover names without a key, events
 * that fail to be written, streams that call back into the logger, stream changes in varied orders
 * and several threads.
 */
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Metrics/JsonTraceEventLogger.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>

#include "Common/RecordingTrace.h"
#include <Tests/IO/ShortWriteStream.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::Metrics;

    class JsonTraceEventLoggerTest : public ::testing::Test
    {
    protected:
        // The stream writes straight into the caller's container, which must outlive the logger:
        // the logger's destruction still appends the closing bracket.
        std::unique_ptr<VQ::IO::GenericStream> Stream(VQ::IO::ByteContainerStream::Container& bytes)
        {
            return std::make_unique<VQ::IO::ByteContainerStream>(&bytes);
        }

        static std::string Text(const VQ::IO::ByteContainerStream::Container& bytes) { return std::string(bytes.begin(), bytes.end()); }

        // The switch is set before the logger is built, so the first event is already recorded.
        // The key used here, root plus name plus "/Active", must match the one the logger derives
        // from its config.
        std::unique_ptr<JsonTraceEventLogger> ActiveLogger(VQ::IO::ByteContainerStream::Container& bytes, std::string_view name = "Test")
        {
            m_registry.Set(std::string("/ZENO/Metrics/") + std::string(name) + "/Active", true);
            return std::make_unique<JsonTraceEventLogger>(Stream(bytes), JsonTraceEventLoggerConfig{ name, &m_registry });
        }

        // A parse error is reported with EXPECT, since ASSERT can only be used in functions that
        // return void. The caller therefore goes on with whatever was parsed, and the failure
        // message shows the full text.
        static rapidjson::Document Parse(const std::string& text)
        {
            rapidjson::Document document;
            document.Parse(text.c_str(), text.size());
            EXPECT_FALSE(document.HasParseError()) << text;
            return document;
        }

        // RapidJSON keeps members in the order they were parsed, so the returned list lets a test
        // check the order of the fields and not just their presence.
        static std::vector<std::string> MemberNames(const rapidjson::Value& object)
        {
            std::vector<std::string> names;
            for (const auto& member : object.GetObject())
            {
                names.emplace_back(member.name.GetString());
            }
            return names;
        }

        // As a fixture member it is destroyed after the locals of the test body, so each logger
        // that was given its address is gone before it.
        VQ::SettingsRegistryImpl m_registry;
    };

    TEST_F(JsonTraceEventLoggerTest, DocumentOpensWithTheStreamAndClosesWhenTheLoggerGoes)
    {
        VQ::IO::ByteContainerStream::Container bytes;
        auto logger = std::make_unique<JsonTraceEventLogger>(Stream(bytes));
        // The bracket is there before any event is recorded, and the closing one below comes with
        // a line break of its own. A logger that recorded nothing thus still leaves a valid empty
        // array.
        EXPECT_EQ("[", Text(bytes));
        logger.reset();
        EXPECT_EQ("[\n]", Text(bytes));
    }

    TEST_F(JsonTraceEventLoggerTest, EventsAreCompactObjectsOnePerLineInFieldOrder)
    {
        VQ::IO::ByteContainerStream::Container bytes;
        auto logger = ActiveLogger(bytes);
        // Objects and arrays are handed over as views of these local arrays. They are built from
        // the inside out, and each must stay alive until the record call that reads it has
        // returned.
        const EventField nested[] = { EventField("x", 1.5), EventField("ok", true) };
        const EventValue list[] = { EventValue(VQ::u64(7)), EventValue(EventObject{ nested }) };
        const EventField args[] = { EventField("frame", VQ::s64(-2)), EventField("list", EventArray{ list }), EventField("say", "a\"b\n") };

        CompleteArgs complete;
        complete.m_name = "Tick";
        complete.m_cat = "Core";
        complete.m_args = args;
        complete.m_dur = std::chrono::microseconds(40);
        ASSERT_TRUE(logger->RecordCompleteEvent(complete).IsSuccess());

        InstantArgs instant;
        instant.m_name = "Mark";
        instant.m_scope = InstantEventScope::Thread;
        ASSERT_TRUE(logger->RecordInstantEvent(instant).IsSuccess());

        AsyncArgs async;
        async.m_name = "Load";
        async.m_id = "7";
        ASSERT_TRUE(logger->RecordAsyncEventStart(async).IsSuccess());
        logger.reset();

        const std::string text = Text(bytes);
        // The text pins the separators: the first event follows "[" with a line break and two
        // spaces, a later one follows a comma with the same. The comma belongs to the event after
        // it, so the last event has none to take back.
        EXPECT_EQ(0u, text.find("[\n  {\"name\":\"Tick\","));
        EXPECT_NE(std::string::npos, text.find("},\n  {\"name\":\"Mark\""));
        // "}\n]" is three characters long, so finding it last at size - 3 means that the document
        // ends with it and has no trailing comma.
        EXPECT_EQ(text.size() - 3, text.rfind("}\n]"));
        // Nesting, numbers, booleans and escapes are compared as raw text, because parsing would
        // hide added spaces or a different escape. The quote and the line break in "say" come out
        // as two-character escapes.
        EXPECT_NE(std::string::npos, text.find(R"("args":{"frame":-2,"list":[7,{"x":1.5,"ok":true}],"say":"a\"b\n"},"dur":40})"));

        const rapidjson::Document document = Parse(text);
        ASSERT_TRUE(document.IsArray());
        ASSERT_EQ(3u, document.Size());
        // Fields common to the events come first and those of one phase last: "dur" for the
        // complete event, "s" for the instant one. An id, when there is one, goes directly after
        // the name, as the async event shows.
        EXPECT_EQ((std::vector<std::string>{ "name", "cat", "ph", "ts", "pid", "tid", "args", "dur" }), MemberNames(document[0]));
        EXPECT_STREQ("X", document[0]["ph"].GetString());
        EXPECT_EQ((std::vector<std::string>{ "name", "cat", "ph", "ts", "pid", "tid", "args", "s" }), MemberNames(document[1]));
        EXPECT_STREQ("t", document[1]["s"].GetString());
        // An event without args still writes the member, as an empty object, so a reader can rely
        // on "args" being there.
        EXPECT_TRUE(document[1]["args"].IsObject() && document[1]["args"].MemberCount() == 0);
        EXPECT_EQ((std::vector<std::string>{ "name", "id", "cat", "ph", "ts", "pid", "tid", "args" }), MemberNames(document[2]));
        EXPECT_STREQ("b", document[2]["ph"].GetString());
        // The timestamp is far beyond 32 bits, hence the 64-bit read and the 64-bit literal.
        EXPECT_GT(document[0]["ts"].GetInt64(), 1'600'000'000'000'000LL);
    }

    TEST_F(JsonTraceEventLoggerTest, ThreadDurationAndAsyncScopeAreWrittenWhenSet)
    {
        VQ::IO::ByteContainerStream::Container bytes;
        auto logger = ActiveLogger(bytes);
        CompleteArgs complete;
        complete.m_dur = std::chrono::microseconds(5);
        // Thread duration is optional. The complete event of the test before did not set it, and
        // its list of members has no "tdur".
        complete.m_tdur = std::chrono::microseconds(3);
        ASSERT_TRUE(logger->RecordCompleteEvent(complete).IsSuccess());
        AsyncArgs async;
        async.m_id = "op";
        // Like the thread duration, the scope appears when it is set; the async event of the test
        // before has an id but no "scope".
        async.m_scope = std::string_view("io");
        ASSERT_TRUE(logger->RecordAsyncEventEnd(async).IsSuccess());
        logger.reset();

        const rapidjson::Document document = Parse(Text(bytes));
        ASSERT_EQ(2u, document.Size());
        EXPECT_EQ(3, document[0]["tdur"].GetInt64());
        EXPECT_STREQ("io", document[1]["scope"].GetString());
        EXPECT_STREQ("e", document[1]["ph"].GetString());
    }

    TEST_F(JsonTraceEventLoggerTest, InactiveLoggerSucceedsSilentlyAndActiveLoggerWithoutStreamFails)
    {
        VQ::IO::ByteContainerStream::Container bytes;
        JsonTraceEventLogger inactive(Stream(bytes), JsonTraceEventLoggerConfig{ "Off", &m_registry });
        // No key was set for "Off", so the logger is inactive. It answers success without writing,
        // which lets callers record without asking first whether metrics are on.
        EXPECT_TRUE(inactive.RecordCounterEvent({}).IsSuccess());
        EXPECT_EQ("[", Text(bytes));

        m_registry.Set("/ZENO/Metrics/Detached/Active", true);
        // This one is switched on but has no stream, so the event would be lost; that is a
        // failure, and the error names the kind of event.
        JsonTraceEventLogger detached(JsonTraceEventLoggerConfig{ "Detached", &m_registry });
        const auto outcome = detached.RecordDurationEventBegin({});
        ASSERT_FALSE(outcome.IsSuccess());
        EXPECT_EQ("Logger has no output stream associated. The duration begin event cannot be recorded", std::string_view(outcome.GetError()));
    }

    TEST_F(JsonTraceEventLoggerTest, TheActiveSwitchFollowsTheRegistry)
    {
        VQ::IO::ByteContainerStream::Container bytes;
        JsonTraceEventLogger logger(Stream(bytes), JsonTraceEventLoggerConfig{ "Core", &m_registry });
        // Events are detected by growth: the size is taken before a record call and compared after
        // it. This works on a document that is still open and could not be parsed yet.
        auto recorded = [&bytes] { return Text(bytes).size(); };

        size_t before = recorded();
        // Without a key the logger is off, so the text stays at its opening bracket.
        logger.RecordCounterEvent({});
        EXPECT_EQ(before, recorded());

        // A merge of the whole metrics object is an ancestor of the key and re-reads it.
        ASSERT_TRUE(m_registry.MergeSettings(R"({"ZENO":{"Metrics":{"Core":{"Active":true}}}})", VQ::SettingsRegistryInterface::Format::JsonMergePatch));
        logger.RecordCounterEvent({});
        EXPECT_LT(before, recorded());

        // Removing the key counts as a change too: the logger goes back to being off and does not
        // keep the last value it read.
        m_registry.Remove("/ZENO/Metrics/Core/Active");
        before = recorded();
        logger.RecordCounterEvent({});
        EXPECT_EQ(before, recorded());

        // A new name reads its own key; setting the current name again changes nothing.
        m_registry.Set("/ZENO/Metrics/Other/Active", true);
        logger.SetName("Other");
        logger.RecordCounterEvent({});
        EXPECT_LT(before, recorded());
        logger.SetName("Other");
        // Measured again after the repeated name, so the growth below can only come from the event
        // recorded then. It shows that the switch was not lost.
        before = recorded();
        logger.RecordCounterEvent({});
        EXPECT_LT(before, recorded());
    }

    TEST_F(JsonTraceEventLoggerTest, AnEmptyNameReadsTheKeyMadeOfTheRootAndActive)
    {
        // With nothing between root and "/Active" the key has two slashes in a row, and the logger
        // must build exactly this form.
        m_registry.Set("/ZENO/Metrics//Active", true);
        VQ::IO::ByteContainerStream::Container bytes;
        JsonTraceEventLogger logger(Stream(bytes), JsonTraceEventLoggerConfig{ "", &m_registry });
        logger.RecordCounterEvent({});
        EXPECT_NE(std::string::npos, Text(bytes).find("\"ph\":\"C\""));
    }

    // "/ZENO/Metrics/" + name + "/Active" holds at most 128 characters, so names of up to 107 have a key of their
    // own. A longer one has none, and must not fall back on the root's key ("/ZENO/Metrics/", the member "" below
    // it), which a reader of its own name would never think to set.
    TEST_F(JsonTraceEventLoggerTest, ANameTooLongForItsSettingsKeyReadsNoOtherKeyAndIsReported)
    {
        struct Case
        {
            size_t m_nameLength;
            bool m_fits;
        };
        // Root and suffix take 14 + 7 = 21 of the 128 characters, which leaves 107 for the name. A
        // name of 108 would need 129 and so has no key.
        const Case cases[] = { { 107, true }, { 108, false }, { 121, false }, { 300, false } };
        for (const Case& entry : cases)
        {
            SCOPED_TRACE(entry.m_nameLength);
            VQ::SettingsRegistryImpl registry;
            // The root's own key is switched on as a decoy: a logger that fell back on it would
            // record, and the check for a lone "[" below would fail.
            ASSERT_TRUE(registry.Set("/ZENO/Metrics/", true));
            const std::string name(entry.m_nameLength, 'n');
            if (entry.m_fits)
            {
                ASSERT_TRUE(registry.Set("/ZENO/Metrics/" + name + "/Active", true));
            }
            // Recording starts before the logger is built, because a name that does not fit is
            // already reported during construction.
            VqTest::RecordingTrace trace;
            VQ::IO::ByteContainerStream::Container bytes;
            JsonTraceEventLogger logger(Stream(bytes), JsonTraceEventLoggerConfig{ name, &registry });
            // Success is expected in both cases: a logger whose name has no key is an inactive
            // one, and those succeed without writing.
            EXPECT_TRUE(logger.RecordCounterEvent({}).IsSuccess());
            // A change of the root reaches no logger through a key it does not have.
            ASSERT_TRUE(registry.MergeSettings(R"({"ZENO":{"Metrics":{"":true}}})", VQ::SettingsRegistryInterface::Format::JsonMergePatch));
            EXPECT_TRUE(logger.RecordCounterEvent({}).IsSuccess());
            // The name itself is kept whole, however long; only the key is limited.
            EXPECT_EQ(name, logger.GetName());

            const std::string text = Text(bytes);
            const std::vector<std::string> errors = trace.Errors();
            if (entry.m_fits)
            {
                EXPECT_NE(std::string::npos, text.find("\"ph\":\"C\"")) << "its own key switched it on";
                EXPECT_TRUE(errors.empty());
            }
            else
            {
                EXPECT_EQ("[", text) << "nothing switched it on";
                // One error in all, although two events were recorded and the registry changed in
                // between. The report goes with taking the name, not with each use of the logger.
                ASSERT_EQ(1u, errors.size());
                EXPECT_NE(std::string::npos, errors[0].find("Metrics: The event logger name \"" + name.substr(0, 20)));
                EXPECT_NE(std::string::npos, errors[0].find("is too long for its settings key. It must be <= 107 characters"));
            }
            EXPECT_TRUE(trace.Asserts().empty()) << "an error, not an assertion, carries the report";
        }
    }

    TEST_F(JsonTraceEventLoggerTest, RenamedPastItsKeysRoomTheLoggerStopsAndANameThatFitsStartsItAgain)
    {
        // Again a decoy: once the name is too long, a fallback on the root would keep the logger
        // recording.
        ASSERT_TRUE(m_registry.Set("/ZENO/Metrics/", true));
        VQ::IO::ByteContainerStream::Container bytes;
        auto logger = ActiveLogger(bytes);
        auto recorded = [&bytes] { return Text(bytes).size(); };
        logger->RecordCounterEvent({});
        size_t before = recorded();
        // One character is the opening bracket alone, so anything longer proves that the event
        // before the renaming was written.
        EXPECT_LT(1u, before);

        VqTest::RecordingTrace trace;
        const std::string tooLong(108, 'n');
        logger->SetName(tooLong);
        logger->RecordCounterEvent({});
        // The key still exists and is set again on purpose. A logger still listening under its old
        // name would switch itself back on here, and the next event would make the text grow.
        ASSERT_TRUE(m_registry.Set("/ZENO/Metrics/Test/Active", true)) << "the old name's key no longer counts";
        logger->RecordCounterEvent({});
        EXPECT_EQ(before, recorded());
        EXPECT_EQ(1u, trace.Errors().size());
        logger->SetName(tooLong);
        EXPECT_EQ(1u, trace.Errors().size()) << "the same name again changes nothing";

        // The key of "Test" is still true, so taking the name back is enough to start recording. A
        // name that fits adds no error.
        logger->SetName("Test");
        logger->RecordCounterEvent({});
        EXPECT_LT(before, recorded());
        EXPECT_EQ(1u, trace.Errors().size());
    }

    TEST_F(JsonTraceEventLoggerTest, ResetStreamClosesTheOldDocumentAndStartsANewOne)
    {
        VQ::IO::ByteContainerStream::Container first;
        VQ::IO::ByteContainerStream::Container second;
        auto logger = ActiveLogger(first);
        logger->RecordCounterEvent({});
        logger->ResetStream(Stream(second));
        // The closing mark is two characters long and must stand at the very end. The old document
        // is finished by the reset itself, while the logger lives on.
        EXPECT_EQ(first.size() - 2, Text(first).rfind("\n]"));
        EXPECT_EQ("[", Text(second));
        logger->RecordCounterEvent({});
        // No comma before the first event: whether one is needed is a matter of the current
        // document and starts afresh with the new stream, though the logger has already written an
        // event elsewhere.
        EXPECT_EQ(0u, Text(second).find("[\n  {"));
        logger.reset();
        EXPECT_EQ(1u, Parse(Text(first)).Size());
        EXPECT_EQ(1u, Parse(Text(second)).Size());
    }

    TEST_F(JsonTraceEventLoggerTest, EventsThatCannotBeWrittenWholeAreDroppedAndTheDocumentStaysValid)
    {
        VQ::IO::ByteContainerStream::Container bytes;
        auto logger = ActiveLogger(bytes);
        VqTest::RecordingTrace trace;

        // Longer than the 1024 characters named in the assertion below, so the event cannot be put
        // together even though its args are well formed.
        const std::string longText(1100, 'x');
        const EventField big[] = { EventField("text", std::string_view(longText)) };
        DurationArgs oversized;
        oversized.m_args = big;
        const auto tooLong = logger->RecordDurationEventEnd(oversized);
        ASSERT_FALSE(tooLong.IsSuccess());
        EXPECT_EQ("Logger has failed to flush duration end event to stream", std::string_view(tooLong.GetError()));
        EXPECT_TRUE(trace.HasAssert("cannot fit in a fixed_string of size 1024"));

        // Values nested far deeper than the writer's arena can track.
        std::vector<EventValue> chain(200);
        // Each element becomes an array that views only the next one: 0 views 1, 1 views 2, and so
        // on to 198, which views 199. The last stays as it was made. The vector has its full size
        // from the start because growing it would move the elements and leave the views dangling.
        for (size_t i = 0; i + 1 < chain.size(); ++i)
        {
            chain[i] = EventValue(EventArray{ VQStd::span<const EventValue>(&chain[i + 1], 1) });
        }
        const EventField deep[] = { EventField("deep", chain[0]) };
        CounterArgs nested;
        nested.m_args = deep;
        EXPECT_FALSE(logger->RecordCounterEvent(nested).IsSuccess());

        // JSON has no way to write NaN, so the writer refuses the value and the whole event is
        // dropped with it.
        const EventField notANumber[] = { EventField("nan", std::nan("")) };
        CounterArgs invalid;
        invalid.m_args = notANumber;
        EXPECT_FALSE(logger->RecordCounterEvent(invalid).IsSuccess());
        EXPECT_TRUE(trace.HasAssert("Failed to write double with value"));

        // A plain event after three dropped ones. The final count of one shows that none of them
        // left a fragment or a comma behind and that the logger can still be used.
        ASSERT_TRUE(logger->RecordCounterEvent({}).IsSuccess());
        logger.reset();
        EXPECT_EQ(1u, Parse(Text(bytes)).Size());
    }

    TEST_F(JsonTraceEventLoggerTest, AnEventTheStreamRefusedWholeLeavesNoSeparatorBehind)
    {
        VQ::IO::ByteContainerStream::Container bytes;
        m_registry.Set("/ZENO/Metrics/Test/Active", true);
        auto owned = std::make_unique<VqTest::ShortWriteStream>(&bytes, 1); // room for the opening bracket only
        // Ownership moves into the logger on the next line, so this pointer is kept to give the
        // stream more room later. It may be used until the logger is reset.
        VqTest::ShortWriteStream* stream = owned.get();
        auto logger = std::make_unique<JsonTraceEventLogger>(std::move(owned), JsonTraceEventLoggerConfig{ "Test", &m_registry });

        EXPECT_FALSE(logger->RecordCounterEvent({}).IsSuccess()) << "the stream took none of the event";
        stream->AddRoom(4096);
        // The event now fits. It must start without a comma: the refused one left nothing in the
        // document, so it must not count as its first event.
        EXPECT_TRUE(logger->RecordCounterEvent({}).IsSuccess());
        logger.reset();
        EXPECT_EQ(1u, Parse(Text(bytes)).Size()) << "the event after the refused one is the document's first";
    }

    //! A stream whose next write, once armed, runs outside code: what a stream that reports its own writes does.
    class ReenteringStream : public VQ::IO::ByteContainerStream
    {
    public:
        using VQ::IO::ByteContainerStream::BasicByteContainerStream;
        VQ::IO::SizeType Write(VQ::IO::SizeType bytes, const void* buffer) override
        {
            // The hook is taken out before it runs, so a write that it causes itself goes straight
            // to the container and does not call it again. Holding it in a local also keeps the
            // function alive while it runs.
            if (auto hook = std::exchange(m_onNextWrite, nullptr))
            {
                hook();
            }
            return VQ::IO::ByteContainerStream::Write(bytes, buffer);
        }
        // Empty means that writes pass straight through; a test arms it for one write at a time.
        std::function<void()> m_onNextWrite;
    };

    TEST_F(JsonTraceEventLoggerTest, TheStreamMayRecordOrResetFromInsideItsOwnWrite)
    {
        enum class Inside
        {
            Record,
            ResetStream,
        };
        for (const Inside inside : { Inside::Record, Inside::ResetStream })
        {
            SCOPED_TRACE(inside == Inside::Record ? "record" : "reset");
            // A logger that waited for its own unfinished write would never return, so each round
            // runs under a deadline.
            VqTest::Deadline deadline("a write that re-enters its logger");
            VQ::IO::ByteContainerStream::Container first;
            VQ::IO::ByteContainerStream::Container second;
            m_registry.Set("/ZENO/Metrics/Test/Active", true);
            auto stream = std::make_unique<ReenteringStream>(&first);
            ReenteringStream* const raw = stream.get();
            JsonTraceEventLogger logger(std::move(stream), JsonTraceEventLoggerConfig{ "Test", &m_registry });
            // Starts as true, so that a hook that never ran makes the check for a failed inner
            // event fail as well.
            bool innerSucceeded = true;
            // Armed after the logger was built: the opening bracket is a write too and would have
            // used up the hook before any event was in progress.
            raw->m_onNextWrite = [&]
            {
                if (inside == Inside::Record)
                {
                    innerSucceeded = logger.RecordCounterEvent({}).IsSuccess();
                }
                else
                {
                    // The outer event is still being written to the stream that this call
                    // replaces.
                    logger.ResetStream(Stream(second));
                }
            };
            EXPECT_TRUE(logger.RecordInstantEvent({}).IsSuccess()) << "the outer event is written whole";
            if (inside == Inside::Record)
            {
                // Read before the reset below, after which the logger no longer holds the stream
                // behind this pointer. In the other round the stream has already been replaced, so
                // the pointer is not used there.
                EXPECT_EQ(raw->m_onNextWrite, nullptr);
                EXPECT_FALSE(innerSucceeded) << "an event cannot go into the middle of another";
                // Resetting to no stream closes the document without destroying the logger, so it
                // can be parsed within the round.
                logger.ResetStream(nullptr);
                EXPECT_EQ(1u, Parse(Text(first)).Size());
                continue;
            }
            // The reset takes effect once the write in progress is over: the old document ends with its event.
            EXPECT_EQ(1u, Parse(Text(first)).Size());
            EXPECT_EQ("[", Text(second));
            EXPECT_TRUE(logger.RecordCounterEvent({}).IsSuccess());
            logger.ResetStream(nullptr);
            EXPECT_EQ(1u, Parse(Text(second)).Size());
        }
    }

    // The stream is the logger's start: a new stream closes the document of the one before, no stream stops it.
    // Whatever the order, every document it wrote is whole and an event lands in the stream it holds, or nowhere.
    TEST_F(JsonTraceEventLoggerTest, StreamsHandedOverInEveryOrderLeaveWholeDocuments)
    {
        m_registry.Set("/ZENO/Metrics/Cycle/Active", true);
        // A deque, because the streams keep pointers to these containers: adding one at the end
        // leaves the others where they are, whereas a growing vector would move them.
        std::deque<VQ::IO::ByteContainerStream::Container> streams;
        VqTest::LifecycleCalls<JsonTraceEventLogger> calls;
        // Made without a stream, so a fresh logger is in the stopped state even though its switch
        // is on.
        calls.make = [this] { return std::make_unique<JsonTraceEventLogger>(JsonTraceEventLoggerConfig{ "Cycle", &m_registry }); };
        calls.start = [this, &streams](JsonTraceEventLogger& logger)
        {
            logger.ResetStream(Stream(streams.emplace_back()));
            return true;
        };
        calls.stop = [](JsonTraceEventLogger& logger) { logger.ResetStream(nullptr); };
        calls.state = [&streams](JsonTraceEventLogger& logger)
        {
            // The state is found by recording an event, so asking also writes. With the switch on,
            // the answer depends on whether a stream is held.
            const bool recorded = logger.RecordCounterEvent({}).IsSuccess();
            std::string state = recorded ? "records" : "holds no stream";
            // Every stream but the one held now has a closed document.
            for (std::size_t index = 0; index + (recorded ? 1 : 0) < streams.size(); ++index)
            {
                const std::string text = Text(streams[index]);
                rapidjson::Document document;
                document.Parse(text.c_str(), text.size());
                if (document.HasParseError() || !document.IsArray())
                {
                    // The fault goes into the state text, so an unfinished document makes the
                    // state differ from the expected one and shows its content.
                    state += "; a document not closed: " + text;
                }
            }
            return state;
        };
        VqTest::RunLifecycleMatrix(calls);
    }

    TEST_F(JsonTraceEventLoggerTest, EventsFromManyThreadsNeverInterleave)
    {
        VQ::IO::ByteContainerStream::Container bytes;
        auto logger = ActiveLogger(bytes);
        constexpr int threadCount = 4;
        constexpr int eventsPerThread = 50;
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
        {
            // The logger is captured by reference and shared by all threads. The loop count needs
            // no capture, being a constant expression.
            threads.emplace_back(
                [&logger]
                {
                    for (int i = 0; i < eventsPerThread; ++i)
                    {
                        DurationArgs args;
                        args.m_name = "work";
                        EXPECT_TRUE(logger->RecordDurationEventBegin(args).IsSuccess());
                    }
                });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        // Destroyed after every thread has been joined, as they still use it until then; this also
        // closes the array for parsing.
        logger.reset();
        // 4 threads with 50 events each give 200. An event torn by another would break the parse,
        // and a lost one would lower the count.
        EXPECT_EQ(static_cast<rapidjson::SizeType>(threadCount * eventsPerThread), Parse(Text(bytes)).Size());
    }
} // namespace
