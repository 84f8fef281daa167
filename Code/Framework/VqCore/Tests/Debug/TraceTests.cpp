/*
 * Checks how a trace turns asserts, errors, warnings and prints into bus events, output text and
 * raw stream writes. The fixture starts a trace for each of its tests and afterwards resets the
 * console variables, which the whole process shares. Inside a test, a listener records events and
 * normally keeps text off the raw stream, while a capture object redirects that stream to a
 * temporary file. Tests that need a process's first trace, or its end, run in a child process and
 * are judged by its exit code or the file it leaves.
 */
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Debug/Trace.h>
#include <VqCore/Debug/TraceMessageBus.h>
#include <VqCore/Module/Environment.h>
#include <VqCore/NativeUI/NativeUIRequests.h>

#include <gtest/gtest.h>
#include <Tests/Common/DecimalCommaLocale.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/Console/ConsoleFixture.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The tests assign these console variables directly, and the running trace is expected to follow
// the change without a restart.
VQ_CVAR_EXTERNED(int, bg_traceLogLevel);
VQ_CVAR_EXTERNED(bool, bg_alwaysShowCallstack);
// Declared with its full type, lock policy included, which has to match the definition exactly.
extern ::VQ::ConsoleDataWrapper<int, ::VQ::ThreadSafety::RequiresLock> bg_redirectrawoutput;

namespace
{
    using VQ::Debug::Trace;
    using VQ::Debug::TraceMessageBus;
    using VQ::Debug::TraceMessageEvents;

    // Opens with a line break, which the closing line lacks. Outputs are compared exactly, so the
    // difference matters.
    const std::string Open = "\n==================================================================\n";
    const std::string Close = "==================================================================\n";
    const std::string Separator = "------------------------------------------------\n";

    //! Takes over the output (so nothing reaches the terminal) and records every event.
    class Listener : public TraceMessageBus::Handler
    {
    public:
        // Events arrive from here until destruction, so a test decides what is recorded by where
        // it places the listener in its scope.
        Listener() { BusConnect(); }
        ~Listener() override { BusDisconnect(); }

        bool OnPreAssert(const char*, int, const char*, const char* message) override
        {
            // The message comes without a line break here, whereas the later assert event carries
            // one: "broken 7" first, then "broken 7\n".
            m_events.push_back(std::string("preassert:") + message);
            // With no callback set the answer is false, and the trace carries on with its report.
            return m_onPreAssert ? m_onPreAssert() : false;
        }
        bool OnAssert(const char* message) override
        {
            m_events.push_back(std::string("assert:") + message);
            return m_handleAssert;
        }
        bool OnPreError(const char* window, const char*, int, const char*, const char* message) override
        {
            m_events.push_back(std::string("preerror:") + window + ":" + message);
            return m_onPreError ? m_onPreError() : false;
        }
        bool OnError(const char* window, const char* message) override
        {
            m_events.push_back(std::string("error:") + window + ":" + message);
            return false;
        }
        bool OnPreWarning(const char* window, const char*, int, const char*, const char* message) override
        {
            m_events.push_back(std::string("prewarning:") + window + ":" + message);
            return m_onPreWarning ? m_onPreWarning() : false;
        }
        bool OnWarning(const char* window, const char* message) override
        {
            m_events.push_back(std::string("warning:") + window + ":" + message);
            return false;
        }
        bool OnPrintf(const char* window, const char* message) override
        {
            m_events.push_back(std::string("printf:") + window + ":" + message);
            // Runs after the event is recorded, so a print made by the callback is listed after
            // the one that caused it.
            if (m_onPrintf)
            {
                m_onPrintf();
            }
            return false;
        }
        bool OnOutput(const char*, const char* text) override
        {
            // Appended before the callback runs, so the text is kept even if the callback ends the
            // trace.
            m_output += text;
            if (m_onOutput)
            {
                m_onOutput(text);
            }
            // True claims the text and keeps it from the raw stream; a test that wants both sets
            // the flag to false.
            return m_takeOutput;
        }

        // Entries read "kind:window:message", or "kind:message" for asserts, in the order the
        // events arrived.
        std::vector<std::string> m_events;
        std::string m_output;
        bool m_takeOutput = true;
        bool m_handleAssert = false;
        // These callbacks run inside the report being made, so whatever they report themselves is
        // nested in it.
        std::function<bool()> m_onPreAssert;
        std::function<bool()> m_onPreError;
        std::function<bool()> m_onPreWarning;
        std::function<void()> m_onPrintf;
        std::function<void(const std::string&)> m_onOutput;
    };

    //! A router that ends every dispatch before the handlers.
    class ConsumingRouter : public TraceMessageBus::Router
    {
    public:
        ConsumingRouter() { BusRouterConnect(); }
        ~ConsumingRouter() override { BusRouterDisconnect(); }
        bool OnPrintf(const char*, const char*) override
        {
            ++m_seen;
            // Skips the remaining routers and the handlers for this dispatch only, so it has to be
            // set on each call.
            TraceMessageBus::SetRouterProcessingState(VQ::EBusRouterPolicy::EventProcessingState::SkipRoutersAndHandlers);
            return true;
        }
        int m_seen = 0;
    };

    //! Raw output goes to a temporary file for the test's life.
    class RawCapture
    {
    public:
        RawCapture()
            : m_file(std::tmpfile())
            , m_stream(VQ::Environment::FindVariable<FILE*>("raw_c_stream"))
        {
            // The stream variable belongs to the whole process, so the former value is kept and
            // put back on destruction.
            m_previous = *m_stream;
            *m_stream = m_file;
        }
        ~RawCapture()
        {
            *m_stream = m_previous;
            // Closed only after the former stream is back, so the variable never refers to a
            // closed file.
            std::fclose(m_file);
        }
        // Returns everything written since the capture began. It rewinds and reads to the end,
        // which leaves the position there, so later writes are appended and a second call gives
        // the longer text.
        std::string Text()
        {
            // Pushes out what is still buffered; C streams also need a flush or a reposition
            // between writing and reading.
            std::fflush(m_file);
            std::rewind(m_file);
            std::string text;
            char buffer[4096];
            size_t read = 0;
            while ((read = std::fread(buffer, 1, sizeof(buffer), m_file)) > 0)
            {
                text.append(buffer, read);
            }
            return text;
        }

    private:
        FILE* m_file;
        VQ::EnvironmentVariable<FILE*> m_stream;
        FILE* m_previous = nullptr;
    };

    class TraceTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_trace.Init();
            // The verbosity is static and outlives a trace object, so it is set anew for each
            // test, whatever level the one before left.
            Trace::SetAssertVerbosityLevel(3);
        }
        void TearDown() override
        {
            // These values are shared by the process. Without the reset, a test that lowers the
            // log level would silence errors in those that follow.
            bg_traceLogLevel = 3;
            bg_alwaysShowCallstack = false;
            bg_redirectrawoutput = 0;
            m_trace.Destroy();
        }

        Trace m_trace;
    };

    TEST_F(TraceTest, AssertAtVerbosityOneReportsOncePerFileAndLine)
    {
        Listener listener;
        Trace::SetAssertVerbosityLevel(1);
        m_trace.Assert("Code/Once.cpp", 40, "Run", "broken %d", 7);
        const std::string first = listener.m_output;
        // A search from the end that may only match at position 0 is a test for a prefix. What
        // stands in the parentheses after the line number is not compared.
        EXPECT_EQ(first.rfind(Open + "Trace::Assert\n Code/Once.cpp(40): (", 0), 0u) << first;
        EXPECT_NE(first.find(") 'Run'\nbroken 7\n" + Separator), std::string::npos);
        EXPECT_NE(first.find(Close + "====Assert added to ignore list by spec and verbosity setting.====\n"), std::string::npos);
        ASSERT_EQ(listener.m_events.size(), 2u);
        EXPECT_EQ(listener.m_events[0], "preassert:broken 7");
        EXPECT_EQ(listener.m_events[1], "assert:broken 7\n");

        // The same file in other letter case and the same line give the same key, so neither an
        // event nor any text is produced.
        m_trace.Assert("code/ONCE.cpp", 40, "Run", "broken again");
        EXPECT_EQ(listener.m_output, first);
        EXPECT_EQ(listener.m_events.size(), 2u);
        m_trace.Assert("Code/Once.cpp", 41, "Run", "another line");
        EXPECT_NE(listener.m_output, first);
    }

    // A handler of the line that announces the ignore list may end the trace (its module goes) or end and start
    // it again: the assert then joins the list in force afterwards, if there is one.
    TEST_F(TraceTest, AHandlerMayEndTheTraceWhileAnAssertJoinsTheIgnoreList)
    {
        const struct
        {
            const char* m_row;
            bool m_startAgain;
        } rows[] = { { "ended", false }, { "ended and started again", true } };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            // In the first pass SetUp has already started this trace, and after the last pass
            // TearDown destroys it once more. Repeated starts and ends must therefore be harmless.
            m_trace.Init();
            Listener listener;
            Trace::SetAssertVerbosityLevel(1);
            listener.m_onOutput = [&](const std::string& text)
            {
                // Acts only on the announcing line, which has to arrive as an output of its own
                // for this prefix to match.
                if (text.rfind("====Assert added to ignore list", 0) == 0)
                {
                    // Ends the trace while its Assert call is still on the stack, so that call may
                    // not rely on the list it saw before the announcement.
                    m_trace.Destroy();
                    if (row.m_startAgain)
                    {
                        m_trace.Init();
                    }
                }
            };
            m_trace.Assert("Code/Ending.cpp", 7, "Run", "first");
            EXPECT_NE(listener.m_output.find("first\n"), std::string::npos);
            // Removed so that the second assert cannot end the trace again and only shows whether
            // the first one was remembered.
            listener.m_onOutput = nullptr;
            listener.m_output.clear();
            m_trace.Assert("Code/Ending.cpp", 7, "Run", "second");
            // Without a list the assert is reported again; with the new one it is already there.
            EXPECT_EQ(listener.m_output.find("second\n") != std::string::npos, !row.m_startAgain) << listener.m_output;
            m_trace.Destroy();
        }
    }

    TEST(TraceAssertKey, DependsOnLineAndCaseFoldedFileName)
    {
        EXPECT_EQ(Trace::AssertKey("Dir/File.CPP", 12), Trace::AssertKey("dir/file.cpp", 12));
        EXPECT_NE(Trace::AssertKey("dir/file.cpp", 12), Trace::AssertKey("dir/file.cpp", 13));
        EXPECT_NE(Trace::AssertKey("dir/file.cpp", 12), Trace::AssertKey("dir/other.cpp", 12));
        // No file name hashes as 0: the key is the line mixed with the constant alone.
        const VQ::u64 line = 5;
        EXPECT_EQ(Trace::AssertKey(nullptr, 5), line ^ (0x9E3779B9ull + (line << 6) + (line >> 2)));
        // An empty name counts the same as a missing one, for a negative line too.
        EXPECT_EQ(Trace::AssertKey("", -1), Trace::AssertKey(nullptr, -1));
    }

    TEST_F(TraceTest, HandledAssertStopsWhereTheHandlerSays)
    {
        Listener listener;
        // Claims the assert in the second event, when the header and the message are already
        // written.
        listener.m_handleAssert = true;
        m_trace.Assert("a.cpp", 3, "F", "taken");
        EXPECT_EQ(listener.m_output.rfind(Open + "Trace::Assert\n a.cpp(3): (", 0), 0u);
        // The closing line follows the message directly: a handled assert writes neither the
        // separator nor what would come after it.
        EXPECT_TRUE(listener.m_output.ends_with(") 'F'\ntaken\n" + Close)) << listener.m_output;

        // Handled before printing with a forced call stack: only the stack is written, straight to the raw stream.
        RawCapture raw;
        listener.m_output.clear();
        // Claims the assert in the first event, before any of its text is written.
        listener.m_onPreAssert = [] { return true; };
        bg_alwaysShowCallstack = true;
        m_trace.Assert("a.cpp", 4, "F", "hidden");
        // The listener would have taken any text sent over the bus, so an empty output shows that
        // the stack went around it.
        EXPECT_TRUE(listener.m_output.empty());
        const std::string stack = raw.Text();
        EXPECT_FALSE(stack.empty());
        EXPECT_EQ(stack.rfind("System: ", 0), 0u);
        EXPECT_EQ(stack.find("hidden"), std::string::npos);
    }

    TEST_F(TraceTest, ReportsFromInsideAnErrorAreDroppedButWarningsNest)
    {
        Listener listener;
        // Raises an error on every call. If the trace did not drop errors raised inside an error,
        // this would recurse without end.
        listener.m_onPreError = [this]
        {
            m_trace.Error("b.cpp", 1, "G", "Win", "inner error");
            return false;
        };
        m_trace.Error("b.cpp", 2, "G", "Win", "outer");
        EXPECT_EQ(listener.m_events, (std::vector<std::string>{ "preerror:Win:outer", "error:Win:outer\n" }));
        EXPECT_EQ(listener.m_output, Open + "Trace::Error\n b.cpp(2): 'G'\nouter\n" + Close);

        listener.m_events.clear();
        bool nested = false;
        listener.m_onPreWarning = [&]
        {
            if (!nested)
            {
                // Set before the inner warning, whose own first event calls this function again;
                // the flag limits the nesting to one level.
                nested = true;
                m_trace.Warning("b.cpp", 3, "G", nullptr, "inner warning");
            }
            return false;
        };
        m_trace.Warning("b.cpp", 4, "G", "Win", "outer warning");
        // The inner warning runs to its end between the two events of the outer one. Its null
        // window arrives as an empty text, hence the double colon.
        EXPECT_EQ(listener.m_events, (std::vector<std::string>{ "prewarning:Win:outer warning", "prewarning::inner warning",
                                         "warning::inner warning\n", "warning:Win:outer warning\n" }));
    }

    // A handler that reports on every report it sees (a log that cannot write and
    // says so) must not recurse until the stack runs out.
    TEST_F(TraceTest, HandlersThatReportOnEveryReportNestOnlySoDeep)
    {
        constexpr int Cap = 300; // far beyond any sound nesting, within the stack
        const auto count = [](const std::vector<std::string>& events, const std::string& prefix)
        {
            int n = 0;
            for (const std::string& event : events)
            {
                n += event.rfind(prefix, 0) == 0 ? 1 : 0;
            }
            return n;
        };
        {
            Listener listener;
            int calls = 0;
            listener.m_onPreWarning = [&]
            {
                // The cap is a backstop: if the trace failed to limit the nesting, the count would
                // exceed 16 and the check would fail, instead of the stack overflowing.
                if (++calls < Cap)
                {
                    m_trace.Warning("c.cpp", 1, "H", "Win", "again");
                }
                return false;
            };
            m_trace.Warning("c.cpp", 2, "H", "Win", "first");
            // At least two shows that nesting is allowed at all, and at most 16 that it is
            // bounded.
            EXPECT_GE(count(listener.m_events, "prewarning:"), 2);
            EXPECT_LE(count(listener.m_events, "prewarning:"), 16);
            // The outermost warning finishes last, after all the nested ones have returned or been
            // dropped.
            EXPECT_EQ(listener.m_events.back(), "warning:Win:first\n");
        }
        {
            Listener listener;
            int calls = 0;
            listener.m_onPrintf = [&]
            {
                if (++calls < Cap)
                {
                    m_trace.Printf("Win", "again");
                }
            };
            m_trace.Printf("Win", "first");
            EXPECT_GE(count(listener.m_events, "printf:"), 2);
            EXPECT_LE(count(listener.m_events, "printf:"), 16);
            // A print raises its event before it writes its text. The outermost print is therefore
            // first among the events but last in the output.
            EXPECT_EQ(listener.m_events.front(), "printf:Win:first");
            EXPECT_TRUE(listener.m_output.ends_with("first")) << listener.m_output;
        }
    }

    TEST_F(TraceTest, LogLevelGatesErrorsAndWarningsOnly)
    {
        struct Case
        {
            int m_level;
            bool m_error;
            bool m_warning;
        };
        // Level 0 silences both, 1 lets errors through and 2 adds warnings. Level 5 shows that
        // higher values take nothing away.
        for (const Case& c : { Case{ 0, false, false }, Case{ 1, true, false }, Case{ 2, true, true }, Case{ 5, true, true } })
        {
            Listener listener;
            bg_traceLogLevel = c.m_level;
            EXPECT_EQ(m_trace.GetTraceLogLevel(), c.m_level);
            m_trace.Error("c.cpp", 1, "H", "W", "e");
            m_trace.Warning("c.cpp", 2, "H", "W", "w");
            m_trace.Printf("W", "p");
            // Every pass asserts at the same file and line. At verbosity 3 the place is not added
            // to the ignore list, so the later passes still see it.
            m_trace.Assert("c.cpp", 3, "H", "a");
            m_trace.Output("W", "o");
            auto saw = [&](const std::string& event)
            { return std::find(listener.m_events.begin(), listener.m_events.end(), event) != listener.m_events.end(); };
            EXPECT_EQ(saw("preerror:W:e"), c.m_error) << c.m_level;
            EXPECT_EQ(saw("prewarning:W:w"), c.m_warning) << c.m_level;
            EXPECT_TRUE(saw("printf:W:p"));
            EXPECT_TRUE(saw("preassert:a"));
            // Output is the last call of the pass, so its text ends the record.
            EXPECT_TRUE(listener.m_output.ends_with("o"));
        }
    }

    TEST_F(TraceTest, RawOutputFollowsTheRedirectAndWindow)
    {
        RawCapture raw;
        m_trace.Warning("d.cpp", 5, "K", nullptr, "no window");
        m_trace.Printf("Win", "with %s", "window");
        // No listener is connected yet, so all text reaches the raw stream. A null window leaves
        // out the prefix, while "Win" puts "Win: " before the text.
        EXPECT_EQ(raw.Text(), Open + "Trace::Warning\n d.cpp(5): 'K'\nno window\n" + Close + "Win: with window");

        Listener listener;
        listener.m_takeOutput = false;
        // Takes effect at once and replaces the capture's file with no stream at all. The listener
        // still gets the text, since handlers are asked before the raw stream is used.
        bg_redirectrawoutput = 2;
        m_trace.Printf("Win", "dropped");
        EXPECT_EQ(listener.m_output, "dropped");
        EXPECT_EQ(*VQ::Environment::FindVariable<FILE*>("raw_c_stream"), nullptr);
        bg_redirectrawoutput = 1;
        // The value 1 selects standard error. The capture's destructor later puts back the stream
        // it found.
        EXPECT_EQ(*VQ::Environment::FindVariable<FILE*>("raw_c_stream"), stderr);
    }

    // Handlers are given texts to read: a missing one reaches them as the empty text, as it reaches the raw stream.
    TEST_F(TraceTest, AMissingTextIsOutputAsTheEmptyOne)
    {
        RawCapture raw;
        Listener listener;
        listener.m_takeOutput = false;
        m_trace.Output("Win", nullptr);
        m_trace.Output(nullptr, nullptr);
        // The listener appends the text without a null check, so the trace must replace a missing
        // one before the event is sent.
        EXPECT_EQ(listener.m_output, "");
        // Only the first call leaves something: the window prefix. With neither window nor text
        // nothing is written.
        EXPECT_EQ(raw.Text(), "Win: ");
    }

    TEST_F(TraceTest, LongMessagesAreCut)
    {
        Listener listener;
        const std::string text(5000, 'x');
        m_trace.Error("e.cpp", 1, "L", "W", "%s", text.c_str());
        // Both messages end up 4095 characters long. The error gives one of them to its line
        // break, leaving 4094 of the 5000, while the print keeps 4095.
        EXPECT_EQ(listener.m_events.back(), "error:W:" + std::string(4094, 'x') + "\n");
        m_trace.Printf("W", "%s", text.c_str());
        EXPECT_EQ(listener.m_events.back(), "printf:W:" + std::string(4095, 'x'));
    }

    TEST_F(TraceTest, RouterThatConsumesHidesTheEventAndHandlesNothing)
    {
        Listener listener;
        // The listener stays connected but hears no print event, because routers are called before
        // handlers. Output events are not routed away, so it still takes the text.
        ConsumingRouter router;
        m_trace.Printf("W", "routed");
        EXPECT_EQ(router.m_seen, 1);
        EXPECT_TRUE(listener.m_events.empty());
        // The router's "true" is no handler's answer: the text is printed.
        EXPECT_EQ(listener.m_output, "routed");
    }

    class AssertDialog : public VQ::NativeUI::NativeUIRequestBus::Handler
    {
    public:
        // Gives the same answer to every assert dialog while it is connected, so no test waits for
        // a user.
        explicit AssertDialog(VQ::NativeUI::AssertDialogResult answer)
            : m_answer(answer)
        {
            BusConnect();
        }
        ~AssertDialog() override { BusDisconnect(); }
        VQStd::string DisplayBlockingDialog(VQStd::string_view, VQStd::string_view, const VQStd::vector<VQStd::string>&) const override
        {
            return {};
        }
        VQStd::string DisplayOkDialog(VQStd::string_view, VQStd::string_view, bool) const override { return {}; }
        VQStd::string DisplayYesNoDialog(VQStd::string_view, VQStd::string_view, bool) const override { return {}; }
        VQ::NativeUI::AssertDialogResult DisplayAssertDialog(VQStd::string_view message) const override
        {
            m_texts.emplace_back(message);
            return m_answer;
        }

        VQ::NativeUI::AssertDialogResult m_answer;
        // Mutable because the request that records into it is a const method.
        mutable std::vector<std::string> m_texts;
    };

    TEST_F(TraceTest, IgnoreAllSilencesTheThreadsAssertsAndDropsToLevelOne)
    {
        Listener listener;
        AssertDialog dialog(VQ::NativeUI::AssertDialogResult::IgnoreAll);
        // At this level an assert asks through the dialog, which the next steps rely on.
        Trace::SetAssertVerbosityLevel(2);
        // Ignoring all asserts lasts for the thread that chose it. A thread of its own keeps that
        // state from reaching later tests on the main thread.
        std::thread([this]
            {
                m_trace.Assert("f.cpp", 1, "M", "first");
                m_trace.Assert("f.cpp", 2, "M", "same thread");
                // Ignoring asserts never hides the thread's errors.
                m_trace.Error("f.cpp", 3, "M", "W", "same thread error");
                m_trace.Error("f.cpp", 5, "M", "W", "and the next");
            })
            .join();
        // Two asserts but a single dialog: after the first answer the second raises neither a
        // dialog nor an event.
        ASSERT_EQ(dialog.m_texts.size(), 1u);
        EXPECT_EQ(dialog.m_texts[0], "Assert \n\n f.cpp(1) \n M \n\n first\n");
        // The answer lowers the level from 2 to 1 for the whole process, which is what the second
        // thread below meets.
        EXPECT_EQ(Trace::GetAssertVerbosityLevel(), 1);
        EXPECT_EQ(listener.m_events, (std::vector<std::string>{ "preassert:first", "assert:first\n", "preerror:W:same thread error",
                                         "error:W:same thread error\n", "preerror:W:and the next", "error:W:and the next\n" }));
        listener.m_events.clear();

        // Other threads go on at level 1: reported once, then ignored.
        std::thread([this]
            {
                m_trace.Assert("f.cpp", 4, "M", "other thread");
                m_trace.Assert("f.cpp", 4, "M", "other thread");
            })
            .join();
        // The two events of the first assert. Its repeat at the same line is ignored and adds
        // none.
        EXPECT_EQ(listener.m_events.size(), 2u);
        EXPECT_NE(listener.m_output.find("====Assert added to ignore list"), std::string::npos);
        EXPECT_EQ(dialog.m_texts.size(), 1u);
    }

    TEST_F(TraceTest, IgnoreInTheDialogIgnoresThatAssert)
    {
        Listener listener;
        AssertDialog dialog(VQ::NativeUI::AssertDialogResult::Ignore);
        Trace::SetAssertVerbosityLevel(2);
        m_trace.Assert("g.cpp", 1, "N", "ask");
        m_trace.Assert("g.cpp", 1, "N", "ask");
        EXPECT_EQ(dialog.m_texts.size(), 1u);
        // Ignoring one assert leaves the level alone, unlike ignoring all of them.
        EXPECT_EQ(Trace::GetAssertVerbosityLevel(), 2);
        // Another line is another assert, so the dialog is asked a second time.
        m_trace.Assert("g.cpp", 2, "N", "ask");
        EXPECT_EQ(dialog.m_texts.size(), 2u);
    }

    //! Appends every printf and output text to a file at once: a terminating process writes nothing later.
    class FileListener : public TraceMessageBus::Handler
    {
    public:
        explicit FileListener(const std::string& path)
            : m_file(std::fopen(path.c_str(), "w"))
        {
            BusConnect();
        }
        ~FileListener() override { BusDisconnect(); }
        bool OnPrintf(const char*, const char* message) override { return Write(message); }
        bool OnOutput(const char*, const char* text) override { return Write(text); }

    private:
        // Returns true for prints and output alike, which claims the text for the file.
        bool Write(const char* text)
        {
            std::fputs(text, m_file);
            std::fflush(m_file);
            return true;
        }
        FILE* m_file;
    };

    // A redirect set on the console before any trace starts (a setting or the command line) is what the first
    // trace must follow: in a process of its own, so that this trace is the process's first.
    TEST(TraceInit, TheFirstTraceFollowsTheRawRedirectTheConsoleHolds)
    {
        // This style runs the test program anew for the child instead of only forking it, so no
        // trace from an earlier test has existed in that process.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const struct
        {
            const char* m_command;
            int m_stream; //!< 0 none, 1 standard output, 2 standard error
        } rows[] = { { "bg_redirectrawoutput 2", 0 }, { "bg_redirectrawoutput 1", 2 }, { "bg_redirectrawoutput 0", 1 } };
        // A null stream gives 0, standard output 1, standard error 2 and anything else 3, which
        // matches no row. The command "bg_redirectrawoutput 2" should therefore find 0.
        for (const auto& row : rows)
        {
            // The command has to come before Init, as the test is about what a starting trace
            // picks up. The child leaves through _Exit, which runs no destructors, and its exit
            // code is 0 only if the command succeeded and the stream is the expected one.
            EXPECT_EXIT(
                {
                    std::unique_ptr<VQ::Console> console = VqTests::CreateRegisteredConsole();
                    const bool set = console->PerformCommand(row.m_command).IsSuccess();
                    Trace trace;
                    trace.Init();
                    FILE* const stream = *VQ::Environment::FindVariable<FILE*>("raw_c_stream");
                    const int found = stream == nullptr ? 0 : stream == stdout ? 1 : stream == stderr ? 2 : 3;
                    std::fprintf(stderr, "set %d, stream %d\n", set, found);
                    std::_Exit(set && found == row.m_stream ? 0 : 1);
                },
                testing::ExitedWithCode(0), "")
                << row.m_command;
        }
    }

    // The console's log level and call-stack switch, set while another trace served, are what a trace started
    // afterwards reports by.
    TEST(TraceInit, ATraceStartsWithTheLevelsTheConsoleHolds)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Uses level 1 and true, which differ from the 3 and false that the fixture restores, so
        // values left by other tests cannot pass for those set here.
        EXPECT_EXIT(
            {
                std::unique_ptr<VQ::Console> console = VqTests::CreateRegisteredConsole();
                const bool set = console->PerformCommand("bg_traceLogLevel 1").IsSuccess() &&
                    console->PerformCommand("bg_alwaysShowCallstack true").IsSuccess();
                Trace trace;
                trace.Init();
                std::fprintf(stderr, "set %d, level %d, call stack %d\n", set, trace.GetTraceLogLevel(), trace.GetAlwaysShowCallstack());
                std::_Exit(set && trace.GetTraceLogLevel() == 1 && trace.GetAlwaysShowCallstack() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }

    TEST(TraceTerminate, ExitsWithTheCodeAndNoticeOnlyAtInfoLevel)
    {
        const std::string path = ::testing::TempDir() + "vq_trace_terminate.txt";
        for (int level : { 2, 3 })
        {
            // Removes what an earlier pass or run left behind, so the text read below can only
            // come from this child.
            std::remove(path.c_str());
            // The codes are 12 and 13, different for each level, so the exit shows that Terminate
            // passed on its argument.
            EXPECT_EXIT(
                {
                    Trace trace;
                    trace.Init();
                    trace.SetTraceLogLevel(level);
                    FileListener listener(path);
                    trace.Terminate(level + 10);
                },
                ::testing::ExitedWithCode(level + 10), "");
            FILE* file = std::fopen(path.c_str(), "r");
            // The child's listener creates the file at both levels, so a missing file means the
            // child never got that far.
            ASSERT_NE(file, nullptr);
            std::string text;
            char buffer[4096];
            size_t read = 0;
            while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            {
                text.append(buffer, read);
            }
            std::fclose(file);
            // The notice appears at level 3 and is absent at level 2, although the process ends
            // with the requested code in both cases.
            EXPECT_EQ(text.find("Called Terminate() with exit code: ") != std::string::npos, level >= 3) << text;
            if (level >= 3)
            {
                // Code 13 is written in hexadecimal as 0xd, and the notice is the very first text
                // in the file.
                EXPECT_EQ(text.rfind("Called Terminate() with exit code: 0xd", 0), 0u) << text;
            }
        }
        std::remove(path.c_str());
    }

    TEST(TraceTerminate, WhatWentToTheRawStreamIsWrittenBeforeTheProcessEnds)
    {
        const std::string path = ::testing::TempDir() + "vq_trace_terminate_raw.txt";
        std::remove(path.c_str());
        // No listener is connected in the child, so both the print and the notice go to the raw
        // stream and only a flush during Terminate can bring them to the file.
        EXPECT_EXIT(
            {
                Trace trace;
                trace.Init();
                trace.SetTraceLogLevel(3);
                // A file stream is fully buffered: nothing reaches the file before a flush.
                *VQ::Environment::FindVariable<FILE*>("raw_c_stream") = std::fopen(path.c_str(), "w");
                trace.Printf("Log", "before the end\n");
                trace.Terminate(7);
            },
            ::testing::ExitedWithCode(7), "");
        FILE* file = std::fopen(path.c_str(), "r");
        ASSERT_NE(file, nullptr);
        std::string text;
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        {
            text.append(buffer, read);
        }
        std::fclose(file);
        std::remove(path.c_str());
        // Each text carries its window as a prefix, "Log" for the print and "Exit" for the notice,
        // and the order of the calls is kept.
        EXPECT_EQ(text.rfind("Log: before the end\nExit: Called Terminate() with exit code: 0x7", 0), 0u) << text;
    }

    TEST(RecordingTraceTest, RecordsNumbersAsTheProductWritesThemUnderADecimalCommaLocale)
    {
        // Tests compare the recorded text with what users read; the product formats
        // numbers without the locale, so the recording must too.
        VqTest::ScopedDecimalCommaLocale comma;
        // Stops with the reason when the locale could not be set. Without it the number would have
        // a point anyway and the test would prove nothing.
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        VqTest::RecordingTrace trace;
        // A false condition raises the error. Formatting by this locale would give "0,0260"
        // instead of the expected "0.0260".
        VQ_Error("Rate", false, "read at %.4f KB/s", 0.026);
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_EQ(trace.Errors()[0], "Rate: read at 0.0260 KB/s");
    }
} // namespace
