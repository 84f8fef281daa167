/*
 * Tests how the console finds commands by name, splits text into arguments, runs and echoes
 * functors, keeps commands that have no functor yet, and completes names. Small recording or
 * callback commands register with a console, a test performs text, and the recorded calls, log
 * lines and trace messages show the result. Tests on the fixture share its setup, while the later
 * ones create and destroy consoles of their own. Many commands act on the console from inside a
 * dispatch, a replay or a visit, so the order in which consoles, functors and callbacks are
 * created and destroyed matters.
 */
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Settings/CommandLine.h>

#include "Console/ConsoleFixture.h"

#include <Common/DecimalCommaLocale.h>
#include <Tests/Support/CallbackMatrix.h>

#include <locale.h>

#include <cstdlib>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqTests::ConsoleFixture;
    using Flags = VQ::ConsoleFunctorFlags;

    //! A command that records every call, registered directly with a console.
    struct RecordingCommand
    {
        // Construction registers the command at once, binding the functor to this object's address
        // and to Run, so the object has to stay where it is while it is registered.
        RecordingCommand(VQ::IConsole& console, const char* name, Flags flags = Flags::Null,
            const VQ::Uuid& typeId = VQ::Uuid())
            : m_functor(console, name, "records its calls", flags, typeId, *this, &RecordingCommand::Run)
        {
        }
        void Run(const VQ::ConsoleCommandContainer& arguments)
        {
            // The arguments are copied into strings of the command's own, so a test may compare
            // them after the dispatch has returned.
            m_calls.emplace_back(arguments.begin(), arguments.end());
            s_order.push_back(this);
        }

        std::vector<std::vector<std::string>> m_calls;
        VQ::ConsoleFunctor<RecordingCommand, false> m_functor;
        // Shared by all instances, so it shows the order in which different commands ran. The
        // pointers can outlive their commands; the tests compare them and do not follow them.
        static inline std::vector<RecordingCommand*> s_order;
    };

    // Counts for the whole process, since a free function has no object to hold the number; a test
    // sets it to 0 before it counts.
    int s_freeCalls = 0;
    void FreeCommand(const VQ::ConsoleCommandContainer&) { ++s_freeCalls; }

    class ConsoleTest : public ConsoleFixture
    {
    protected:
        void SetUp() override
        {
            ConsoleFixture::SetUp();
            // The list is static and would otherwise still hold pointers from an earlier test in
            // the same process.
            RecordingCommand::s_order.clear();
        }
    };

    bool s_ranUnderThreadLocale = false;
    // uselocale with a zero argument asks without changing anything. LC_GLOBAL_LOCALE means that
    // the thread follows the process locale, so another answer shows that a locale was set for
    // this thread while the command ran.
    void LocaleProbe(const VQ::ConsoleCommandContainer&) { s_ranUnderThreadLocale = uselocale(static_cast<locale_t>(0)) != LC_GLOBAL_LOCALE; }

    TEST_F(ConsoleTest, CommandsRunUnderTheSerializationLocaleOfTheirThreadOnly)
    {
        VQ::ConsoleFunctor<void, false> probe(*m_console, "ct_locale_probe", "", Flags::Null, &LocaleProbe);
        // The thread has to start without a locale of its own, or the probe would see that one and
        // prove nothing about the dispatch. The same question after the call shows that the
        // earlier state is put back.
        ASSERT_EQ(uselocale(static_cast<locale_t>(0)), LC_GLOBAL_LOCALE);
        EXPECT_TRUE(m_console->PerformCommand("ct_locale_probe").IsSuccess());
        EXPECT_TRUE(s_ranUnderThreadLocale);
        EXPECT_EQ(uselocale(static_cast<locale_t>(0)), LC_GLOBAL_LOCALE);
    }

    // The lookup ignores case, but the echo takes the spelling of the registration, so three
    // different spellings give three echoes of "sys_PakPriority".
    TEST_F(ConsoleTest, NamesMatchWithoutCaseAndEchoAsDeclared)
    {
        RecordingCommand command(*m_console, "sys_PakPriority");
        for (const char* typed : { "sys_PakPriority 1", "SYS_PAKPRIORITY 2", "sys_pakpriority 3" })
        {
            EXPECT_TRUE(m_console->PerformCommand(typed).IsSuccess()) << typed;
        }
        EXPECT_EQ(command.m_calls, (std::vector<std::vector<std::string>>{ { "1" }, { "2" }, { "3" } }));
        EXPECT_EQ(LoggedMessages(),
            (std::vector<std::string>{ "> sys_PakPriority : 1", "> sys_PakPriority : 2", "> sys_PakPriority : 3" }));
        EXPECT_EQ(m_logged[0].m_function, "DispatchCommand");
    }

    // Under a process locale whose tolower keeps 'I' (a host that adopted a Turkish user's), a name must still match
    // however its A to Z letters are cased.
    TEST_F(ConsoleTest, NamesMatchWithoutCaseOfAToZWhateverTheProcessLocale)
    {
        const VqTest::ScopedTurkishLocale turkish;
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        RecordingCommand command(*m_console, "sys_Info");
        for (const char* typed : { "sys_info 1", "SYS_INFO 2", "Sys_Info 3" })
        {
            EXPECT_TRUE(m_console->PerformCommand(typed).IsSuccess()) << typed;
        }
        EXPECT_EQ(command.m_calls, (std::vector<std::vector<std::string>>{ { "1" }, { "2" }, { "3" } }));
        EXPECT_EQ(m_console->FindCommand("SYS_INFO"), &command.m_functor);
    }

    TEST_F(ConsoleTest, TextIsSplitAtBlanksTabsAndLineBreaks)
    {
        RecordingCommand command(*m_console, "cmd");
        EXPECT_TRUE(m_console->PerformCommand("  cmd   first\tsecond  \r\n").IsSuccess());
        EXPECT_EQ(command.m_calls, (std::vector<std::vector<std::string>>{ { "first", "second" } }));

        // A silent command runs without an echo, so the log still holds just the line of the call
        // before.
        m_console->PerformCommand("cmd", VQ::ConsoleSilentMode::Silent);
        EXPECT_EQ(LoggedMessages(), (std::vector<std::string>{ "> cmd : first second" }));

        // An empty container has no name and fails outright. Blank text takes another way: it
        // yields no words, counts as the command named "" and is deferred like an unknown name.
        const auto empty = m_console->PerformCommand(VQ::ConsoleCommandContainer{});
        ASSERT_FALSE(empty.IsSuccess());
        EXPECT_EQ(empty.GetError(), "CommandAndArgs is empty.");

        const auto blank = m_console->PerformCommand("   ");
        ASSERT_FALSE(blank.IsSuccess());
        EXPECT_EQ(blank.GetError(), "Command \"\" is not yet registered. Deferring to attempt execution later.");
    }

    // Names that differ in case share one entry. Its functors run in the order of registration,
    // the echo appears once with the first functor's spelling, and FindCommand returns that first
    // functor.
    TEST_F(ConsoleTest, EveryFunctorOfANameRunsInOrderWithOneEcho)
    {
        RecordingCommand first(*m_console, "twice");
        RecordingCommand second(*m_console, "Twice");
        EXPECT_TRUE(m_console->PerformCommand("twice go").IsSuccess());
        EXPECT_EQ(RecordingCommand::s_order, (std::vector<RecordingCommand*>{ &first, &second }));
        EXPECT_EQ(LoggedMessages(), (std::vector<std::string>{ "> twice : go" }));
        EXPECT_EQ(m_console->FindCommand("TWICE"), &first.m_functor);
    }

    TEST_F(ConsoleTest, RegistrationRefusals)
    {
        // With DontDuplicate a second functor of the same name, flags and type is refused without
        // an assert. A null GetConsole() is how a functor shows that it was not taken.
        RecordingCommand first(*m_console, "unique", Flags::DontDuplicate);
        RecordingCommand duplicate(*m_console, "unique", Flags::DontDuplicate);
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_EQ(duplicate.m_functor.GetConsole(), nullptr);
        m_console->PerformCommand("unique");
        EXPECT_EQ(first.m_calls.size(), 1u);
        EXPECT_TRUE(duplicate.m_calls.empty());

        // A difference in flags or in type id is a conflict rather than a repeat, so each of these
        // two asserts once.
        RecordingCommand otherFlags(*m_console, "unique", Flags::DontDuplicate | Flags::IsCheat);
        RecordingCommand otherType(*m_console, "unique", Flags::DontDuplicate, VQ::Uuid::CreateName("other"));
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>(2, "Mismatched console functor types registered under the same name")));

        m_trace.Clear();
        m_console->RegisterFunctor(&first.m_functor);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Duplicate functor registered to the console" });

        // A functor belongs to one console at a time. The second console can neither take it nor
        // release it, and after both attempts the first one still answers to the name.
        VQ::Console other;
        m_trace.Clear();
        other.RegisterFunctor(&first.m_functor);
        other.UnregisterFunctor(&first.m_functor);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Functor is already registered to a console",
                                         "Unregistering a functor bound to a different console" }));
        EXPECT_FALSE(other.HasCommand("unique"));
        EXPECT_TRUE(m_console->HasCommand("unique"));
    }

    TEST_F(ConsoleTest, RequiredFlagChecksAndFlagWarnings)
    {
        RecordingCommand command(*m_console, "Flagged", Flags::IsCheat | Flags::IsDeprecated | Flags::NeedsReload);

        // The fourth argument names flags the functor must have, the fifth flags it must not have.
        // This command lacks IsReadOnly and has IsCheat, so both calls pass it over and end as if
        // the name were unknown, with the same error text.
        const auto missingSet = m_console->PerformCommand("flagged", VQ::ConsoleSilentMode::NotSilent, VQ::ConsoleInvokedFrom::Default,
            Flags::IsReadOnly, Flags::Null);
        ASSERT_FALSE(missingSet.IsSuccess());
        EXPECT_EQ(missingSet.GetError(), "Command \"flagged\" is not yet registered. Deferring to attempt execution later.");
        const auto presentClear = m_console->PerformCommand("FLAGGED", VQ::ConsoleSilentMode::NotSilent,
            VQ::ConsoleInvokedFrom::Default, Flags::Null, Flags::IsCheat);
        EXPECT_FALSE(presentClear.IsSuccess());
        EXPECT_TRUE(command.m_calls.empty());

        EXPECT_TRUE(m_console->PerformCommand("flagged").IsSuccess());
        // Six lines are logged: two from the failed checks, three notes about the flags, and the
        // echo. The echo is not a warning, which is why the trace holds 5.
        EXPECT_EQ(LoggedMessages(), (std::vector<std::string>{ "Flagged failed required set flag check",
                                        "Flagged failed required clear flag check", "Flagged is marked as a cheat",
                                        "Flagged is marked as deprecated",
                                        "Changes to Flagged will only take effect after level reload", "> Flagged : <no-args>" }));
        // Level-5 messages reach the trace as warnings.
        EXPECT_EQ(m_trace.Warnings().size(), 5u);

        // Below the logger's level nothing is logged.
        m_logged.clear();
        m_logger->SetLogLevel(VQ::LogLevel::Error);
        // The level mutes the messages, not the command: this is its second run.
        m_console->PerformCommand("flagged");
        EXPECT_TRUE(m_logged.empty());
        EXPECT_EQ(command.m_calls.size(), 2u);
    }

    TEST_F(ConsoleTest, InvisibleFunctorsAreNotEchoedFoundOrCompleted)
    {
        RecordingCommand hidden(*m_console, "hidden_cmd", Flags::IsInvisible);
        EXPECT_TRUE(m_console->PerformCommand("hidden_cmd 1").IsSuccess());
        EXPECT_EQ(hidden.m_calls.size(), 1u);
        EXPECT_TRUE(m_logged.empty());
        // The default search leaves invisible functors out; passing Flags::Null lifts that filter
        // and finds the same one. Completion adds nothing to the typed text, while performing by
        // the full name still works.
        EXPECT_EQ(m_console->FindCommand("hidden_cmd"), nullptr);
        EXPECT_EQ(m_console->FindCommand("hidden_cmd", Flags::Null), &hidden.m_functor);
        EXPECT_EQ(m_console->AutoCompleteCommand("hidden"), "hidden");
    }

    TEST_F(ConsoleTest, DeferredCommandsRunOnceTheirFunctorExists)
    {
        const VQ::ConsoleCommandContainer arguments{ "a", "b" };
        // "Later" is queued as it was typed and still has to match "later" afterwards. Neither
        // name has a functor yet, so the first replay runs nothing and both commands stay in the
        // queue.
        EXPECT_FALSE(m_console->PerformCommand("Later", arguments).IsSuccess());
        EXPECT_FALSE(m_console->PerformCommand("never").IsSuccess());
        EXPECT_FALSE(m_console->ExecuteDeferredConsoleCommands());

        RecordingCommand later(*m_console, "later");
        EXPECT_TRUE(later.m_calls.empty()); // registering runs nothing
        EXPECT_TRUE(m_console->ExecuteDeferredConsoleCommands());
        EXPECT_EQ(later.m_calls, (std::vector<std::vector<std::string>>{ { "a", "b" } }));
        EXPECT_FALSE(m_console->ExecuteDeferredConsoleCommands()); // it ran and left the queue

        RecordingCommand never(*m_console, "never");
        // The functor exists by now, so "never" would run at the next replay if clearing did not
        // drop it first.
        m_console->ClearDeferredConsoleCommands();
        EXPECT_FALSE(m_console->ExecuteDeferredConsoleCommands());
        EXPECT_TRUE(never.m_calls.empty());
    }

    // A deferred command may itself replay the queue: one that loads a module registers the
    // module's functors and runs what was waiting for them. Every command still runs once,
    // and the queue is empty afterwards.
    struct ReplayingLoader
    {
        explicit ReplayingLoader(VQ::IConsole& console)
            : m_console(console)
            , m_functor(console, "load_module", "registers a functor and replays", Flags::Null, VQ::Uuid(), *this, &ReplayingLoader::Run)
        {
        }
        void Run(const VQ::ConsoleCommandContainer&)
        {
            // The functor is registered before the nested replay, so that call comes at a moment
            // when loaded_cmd could run while the outer replay is still under way.
            m_loaded = std::make_unique<RecordingCommand>(m_console, "loaded_cmd");
            m_console.ExecuteDeferredConsoleCommands();
        }
        VQ::IConsole& m_console;
        std::unique_ptr<RecordingCommand> m_loaded;
        // Declared last, so it is constructed after the members that Run uses and destroyed before
        // them.
        VQ::ConsoleFunctor<ReplayingLoader, false> m_functor;
    };

    TEST_F(ConsoleTest, ADeferredCommandThatReplaysTheQueueRunsEveryCommandOnce)
    {
        // load_module is first in the queue, so loaded_cmd has no functor when the replay starts
        // and gets one while it runs. later_cmd is queued twice to show that entries with the same
        // name are kept apart and run in order.
        for (const char* text : { "load_module", "loaded_cmd 1", "later_cmd 2", "later_cmd 3" })
        {
            EXPECT_FALSE(m_console->PerformCommand(text).IsSuccess()) << text;
        }
        ReplayingLoader loader(*m_console);
        RecordingCommand later(*m_console, "later_cmd");
        // Every waiting command has its functor now: nothing may come out of the queue unfound.
        int notFound = 0;
        // Counts commands for which no functor was found during the replay. It is connected after
        // the four failed calls above, which therefore do not add to the number.
        VQ::ConsoleCommandNotFoundEvent::Handler notFoundHandler(
            [&notFound](VQStd::string_view, const VQ::ConsoleCommandContainer&, VQ::ConsoleInvokedFrom) { ++notFound; });
        notFoundHandler.Connect(m_console->GetConsoleCommandNotFoundEvent());
        EXPECT_TRUE(m_console->ExecuteDeferredConsoleCommands());
        ASSERT_NE(loader.m_loaded, nullptr);
        // An entry run by both the nested and the outer replay would appear twice here.
        EXPECT_EQ(loader.m_loaded->m_calls, (std::vector<std::vector<std::string>>{ { "1" } }));
        EXPECT_EQ(later.m_calls, (std::vector<std::vector<std::string>>{ { "2" }, { "3" } }));
        EXPECT_FALSE(m_console->ExecuteDeferredConsoleCommands());
        EXPECT_EQ(notFound, 0) << "records that were never deferred came out of the queue";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A deferred command may clear the queue it is replayed from (a command that resets the console's state): what
    // was cleared is gone, neither run later in the same replay nor put back for the next one.
    struct QueueClearer
    {
        explicit QueueClearer(VQ::IConsole& console)
            : m_console(console)
            , m_functor(console, "clear_queue", "clears the deferred commands", Flags::Null, VQ::Uuid(), *this, &QueueClearer::Run)
        {
        }
        void Run(const VQ::ConsoleCommandContainer&) { m_console.ClearDeferredConsoleCommands(); }
        VQ::IConsole& m_console;
        VQ::ConsoleFunctor<QueueClearer, false> m_functor;
    };

    TEST_F(ConsoleTest, ADeferredCommandThatClearsTheQueueDropsWhatWasStillWaiting)
    {
        // The position of each entry matters. early_cmd runs before the clearing; the first
        // missing_cmd has by then been tried without a functor; cleared_cmd has one but stands
        // behind clear_queue; the second missing_cmd has not been reached yet.
        for (const char* text : { "early_cmd 0", "missing_cmd 1", "clear_queue", "cleared_cmd 2", "missing_cmd 3" })
        {
            EXPECT_FALSE(m_console->PerformCommand(text).IsSuccess()) << text;
        }
        RecordingCommand early(*m_console, "early_cmd");
        QueueClearer clearer(*m_console);
        RecordingCommand cleared(*m_console, "cleared_cmd");
        EXPECT_TRUE(m_console->ExecuteDeferredConsoleCommands());
        EXPECT_EQ(early.m_calls, (std::vector<std::vector<std::string>>{ { "0" } }));
        EXPECT_TRUE(cleared.m_calls.empty()) << "a command ran after the queue was cleared";

        // With its functor in place, either missing_cmd would run now if it were still queued,
        // including the first one, which the replay had tried before the clearing.
        RecordingCommand missing(*m_console, "missing_cmd");
        EXPECT_FALSE(m_console->ExecuteDeferredConsoleCommands());
        EXPECT_TRUE(missing.m_calls.empty()) << "cleared commands came back into the queue";
        EXPECT_TRUE(cleared.m_calls.empty());
    }

    TEST_F(ConsoleTest, EventsReportWhatRanAndWhatWasNotFound)
    {
        RecordingCommand command(*m_console, "evented", Flags::IsCheat);
        std::vector<std::string> invoked;
        std::vector<std::string> notFound;
        VQ::ConsoleCommandInvokedEvent::Handler invokedHandler(
            [&invoked](VQStd::string_view name, const VQ::ConsoleCommandContainer& args, Flags flags, VQ::ConsoleInvokedFrom)
            { invoked.push_back(std::string(name) + ":" + std::to_string(args.size()) + ":" + std::to_string(static_cast<int>(flags))); });
        VQ::ConsoleCommandNotFoundEvent::Handler notFoundHandler(
            [&notFound](VQStd::string_view name, const VQ::ConsoleCommandContainer& args, VQ::ConsoleInvokedFrom)
            { notFound.push_back(std::string(name) + ":" + std::to_string(args.size())); });
        invokedHandler.Connect(m_console->GetConsoleCommandInvokedEvent());
        notFoundHandler.Connect(m_console->GetConsoleCommandNotFoundEvent());

        m_console->PerformCommand("EVENTED x y");
        m_console->PerformCommand("Missing z");
        // The event passes the name as it was typed, unlike the echo, and the count leaves the
        // name out: "x y" gives 2. The last part is the numeric value of the flags the event
        // reports.
        EXPECT_EQ(invoked, std::vector<std::string>{ "EVENTED:2:8" });
        EXPECT_EQ(notFound, std::vector<std::string>{ "Missing:1" });
    }

    TEST_F(ConsoleTest, AutoCompleteExtendsToTheCommonPrefix)
    {
        RecordingCommand ratio(*m_console, "ct_jobThreadsConcurrencyRatio");
        RecordingCommand minimum(*m_console, "ct_jobThreadsMinNumber");
        RecordingCommand reserved(*m_console, "ct_jobThreadsNumReserved");
        struct Case
        {
            const char* m_typed;
            const char* m_expected;
            std::size_t m_matches;
        };
        // Completion keeps what was typed and appends what the matches share beyond it. "CT_JOB"
        // matches without regard to case and becomes "CT_JOBThreads"; after that the three names
        // part with C, M and N. Empty text matches nothing rather than every command.
        const Case cases[] = {
            { "ct_job", "ct_jobThreads", 3 },
            { "CT_JOB", "CT_JOBThreads", 3 },
            { "ct_jobthreadsmin", "ct_jobthreadsminNumber", 1 },
            { "sv_", "sv_", 0 },
            { "", "", 0 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_typed);
            VQStd::vector<VQStd::string> matches;
            EXPECT_EQ(m_console->AutoCompleteCommand(c.m_typed, &matches), c.m_expected);
            EXPECT_EQ(matches.size(), c.m_matches);
        }
        // Every match is listed with its description.
        EXPECT_EQ(m_logged.back().m_message, "- ct_jobThreadsMinNumber : records its calls");
        // The last two cases match nothing and list nothing, so the last log line still comes from
        // the third case.
        EXPECT_EQ(m_logged.back().m_function, "AutoCompleteCommand");
    }

    TEST_F(ConsoleTest, FreeFunctionCommandsAndVisiting)
    {
        VQ::ConsoleFunctor<void, false> freeCommand(*m_console, "free_cmd", "a free function", Flags::Null, &FreeCommand);
        RecordingCommand first(*m_console, "visit_me");
        RecordingCommand second(*m_console, "VISIT_ME");
        s_freeCalls = 0;
        EXPECT_TRUE(m_console->PerformCommand("free_cmd").IsSuccess());
        EXPECT_EQ(s_freeCalls, 1);
        // A free function has no value to read, so the query answers NotImplemented; the variable
        // just gives the call its type.
        int32_t value = 0;
        EXPECT_EQ(m_console->GetValueAs("free_cmd", value), VQ::GetValueResult::NotImplemented);

        std::vector<VQ::ConsoleFunctorBase*> visited;
        // A visit goes by name, not by functor: "visit_me" and "VISIT_ME" share one name, so the
        // first registered is seen once and the second not at all.
        m_console->VisitRegisteredFunctors([&visited](VQ::ConsoleFunctorBase* functor) { visited.push_back(functor); });
        EXPECT_EQ(std::count(visited.begin(), visited.end(), &first.m_functor), 1);
        EXPECT_EQ(std::count(visited.begin(), visited.end(), &second.m_functor), 0);
        EXPECT_EQ(std::count(visited.begin(), visited.end(), &freeCommand), 1);
    }

    TEST_F(ConsoleTest, OverlongNamesAreTheEmptyName)
    {
        // A name has to fit a fixed string of 256 characters. The 300 here raise an assert and
        // become the empty name, for which nothing is registered, so the search finds nothing.
        const std::string longName(300, 'x');
        EXPECT_EQ(m_console->FindCommand(longName), nullptr);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "New string size of 300 cannot fit in a fixed_string of size 256" });
    }

    // A name the key cannot hold is no name at all: it must never answer for
    // another overlong name, nor for the empty command.
    TEST_F(ConsoleTest, OverlongNamesNeverAnswerForAnotherCommand)
    {
        const std::string longName(300, 'x');
        auto overlong = std::make_unique<RecordingCommand>(*m_console, longName.c_str());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "New string size of 300 cannot fit in a fixed_string of size 256" });
        // Three names could be confused once an overlong key turns empty: the same overlong name,
        // a different one of equal length, and the empty name itself. Each has to fail, because
        // the overlong functor was not taken in.
        for (const std::string& typed : { longName, std::string(300, 'y'), std::string() })
        {
            EXPECT_FALSE(m_console->PerformCommand(VQStd::string_view(typed), {}).IsSuccess()) << typed.size();
            EXPECT_FALSE(m_console->HasCommand(VQStd::string_view(typed))) << typed.size();
        }
        EXPECT_TRUE(overlong->m_calls.empty());
        // Its going leaves the console as it was.
        overlong.reset();
        // A functor whose name really is empty is a valid registration and runs, so refusing
        // overlong names must not close the empty name to it.
        RecordingCommand empty(*m_console, "");
        EXPECT_TRUE(m_console->PerformCommand(VQStd::string_view(), {}).IsSuccess());
        EXPECT_EQ(empty.m_calls.size(), 1u);
    }

    // Functors that find the console on their own are refused as those handed
    // it are: the refused one stays unbound and no registration is signalled.
    TEST_F(ConsoleTest, AFunctorRefusedAtItsOwnRegistrationIsLeftUnbound)
    {
        // Collects the functors whose registration is signalled. The functors below are
        // constructed without a console argument and reach the fixture's console by themselves.
        std::vector<VQ::ConsoleFunctorBase*> registered;
        VQ::ConsoleFunctorRegisteredEvent::Handler handler([&registered](VQ::ConsoleFunctorBase* functor) { registered.push_back(functor); });
        handler.Connect(m_console->GetConsoleFunctorRegisteredEvent());
        const std::string longName(300, 'x');
        struct Case
        {
            const char* firstName;
            const char* secondName;
            Flags secondFlags;
        };
        // The second functor is refused for three different reasons: a repeat of the same name, a
        // repeat with other flags, and a name of 300 characters. The last needs no first functor,
        // hence the null name. longName has to outlive the loop, since the case keeps just a
        // pointer to its text.
        for (const Case& c : { Case{ "ct_refused_dup", "ct_refused_dup", Flags::DontDuplicate },
                 Case{ "ct_refused_kind", "ct_refused_kind", Flags::DontDuplicate | Flags::IsCheat },
                 Case{ nullptr, longName.c_str(), Flags::Null } })
        {
            registered.clear();
            std::unique_ptr<VQ::ConsoleFunctor<void, false>> first;
            if (c.firstName)
            {
                first = std::make_unique<VQ::ConsoleFunctor<void, false>>(c.firstName, "", Flags::DontDuplicate, &FreeCommand);
            }
            VQ::ConsoleFunctor<void, false> second(c.secondName, "", c.secondFlags, &FreeCommand);
            EXPECT_EQ(second.GetConsole(), nullptr) << c.secondName;
            // The first functor's registration is signalled too, so the list is searched for the
            // second one instead of being expected empty.
            EXPECT_EQ(std::count(registered.begin(), registered.end(), &second), 0) << c.secondName;
        }
    }

    // A listener of the registration (a console window listing variables) asks the functor it is handed
    // for its text; the functor is whole by then. Run in a child: a functor announced half-built would
    // abort on a pure virtual call.
    TEST_F(ConsoleTest, ARegisteredFunctorIsWholeWhenAnnounced)
    {
        // Called from the EXPECT_EXIT statement, so it runs in the child process, and the variable
        // and command it registers do not reach the parent's console.
        const auto announced = [this]()
        {
            std::vector<std::string> texts;
            VQ::ConsoleFunctorRegisteredEvent::Handler handler(
                [&texts](VQ::ConsoleFunctorBase* functor)
                {
                    VQ::CVarFixedString text;
                    // Asked from within the registration itself: a variable answers with its name
                    // and value, a command with its name alone.
                    functor->GetNameValueString(text);
                    texts.emplace_back(text.c_str());
                });
            handler.Connect(m_console->GetConsoleFunctorRegisteredEvent());
            VQ_CVAR(int32_t, ct_announced, 7, nullptr, Flags::Null, "announced with its value");
            VQ::ConsoleFunctor<void, false> command("ct_announced_command", "", Flags::Null, &FreeCommand);
            return texts;
        };
        // The comparison becomes the exit code, 0 for a match and 1 otherwise. _Exit leaves at
        // once, without destructors or exit handlers, so the fixture is not torn down in the
        // child.
        EXPECT_EXIT(std::_Exit(announced() == std::vector<std::string>{ "ct_announced 7", "ct_announced_command" } ? 0 : 1),
            testing::ExitedWithCode(0), "");
    }

    TEST_F(ConsoleTest, UnregisteringKeepsTheOthersInOrder)
    {
        auto first = std::make_unique<RecordingCommand>(*m_console, "shared");
        RecordingCommand second(*m_console, "shared");
        RecordingCommand third(*m_console, "shared");
        // The first functor of the name goes; the name then has to lead to the second, and the
        // order of the rest has to hold.
        first.reset();
        m_console->PerformCommand("shared");
        EXPECT_EQ(RecordingCommand::s_order, (std::vector<RecordingCommand*>{ &second, &third }));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A command may take functors of its own name away while the dispatch runs: one that
    // unregisters the next functor (a system switching its handler off), or one whose owner
    // is destroyed by the command itself (a "shut down" command). The dispatch neither runs
    // nor reads a functor that is gone.
    struct TakingCommand
    {
        TakingCommand(VQ::IConsole& console, std::function<void()> take)
            : m_take(std::move(take))
            , m_functor(console, "shutdown", "takes functors away", Flags::Null, VQ::Uuid(), *this, &TakingCommand::Run)
        {
        }
        // The callback may destroy this very object, so nothing here may touch a member after the
        // call.
        void Run(const VQ::ConsoleCommandContainer&) { m_take(); }
        std::function<void()> m_take;
        VQ::ConsoleFunctor<TakingCommand, false> m_functor;
    };

    TEST_F(ConsoleTest, FunctorsTakenAwayDuringTheirDispatchAreNotRunOrRead)
    {
        for (const bool destroySelf : { false, true })
        {
            SCOPED_TRACE(destroySelf);
            RecordingCommand::s_order.clear();
            m_logged.clear();
            std::unique_ptr<TakingCommand> taking;
            std::unique_ptr<RecordingCommand> next;
            // The lambda captures both pointers by reference because neither is filled yet when it
            // is made; it reads them when the command runs. The order of construction is the order
            // of dispatch: taking, next, last.
            taking = std::make_unique<TakingCommand>(*m_console, [&]() {
                if (destroySelf)
                {
                    taking.reset();
                }
                else
                {
                    m_console->UnregisterFunctor(&next->m_functor);
                }
            });
            next = std::make_unique<RecordingCommand>(*m_console, "shutdown");
            RecordingCommand last(*m_console, "shutdown");
            EXPECT_TRUE(m_console->PerformCommand("shutdown now").IsSuccess());
            // If the command destroys itself, the two behind it still run. If it unregisters next
            // instead, next is skipped although it was waiting in the same dispatch, and last
            // still runs.
            const std::vector<RecordingCommand*> expected =
                destroySelf ? std::vector<RecordingCommand*>{ next.get(), &last } : std::vector<RecordingCommand*>{ &last };
            EXPECT_EQ(RecordingCommand::s_order, expected);
            // One echo in both rounds, although the functors of the name change under the
            // dispatch.
            EXPECT_EQ(LoggedMessages(), (std::vector<std::string>{ "> shutdown : now" }));
            if (!destroySelf)
            {
                // Registered again so that its destructor finds it where it belongs.
                m_console->RegisterFunctor(&next->m_functor);
            }
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    //! A functor under a name of its own whose command runs the given callback.
    struct VisitedCommand
    {
        VisitedCommand(VQ::IConsole& console, std::string name, std::function<void()> callback)
            : m_name(std::move(name))
            , m_callback(std::move(callback))
            , m_functor(console, m_name.c_str(), "runs its callback", Flags::Null, VQ::Uuid(), *this, &VisitedCommand::Run)
        {
        }
        void Run(const VQ::ConsoleCommandContainer&) { m_callback(); }
        std::string m_name;
        std::function<void()> m_callback;
        // Has to stay the last member: members are constructed in the order of declaration, and
        // the functor is given m_name.c_str(), so the name must exist before it and go after it.
        VQ::ConsoleFunctor<VisitedCommand, false> m_functor;
    };

    // A visitor of the registered functors (the console-variable editor walks them) may run
    // what it visits, and that may take functors away, register others, visit again or
    // destroy the console: the walk goes on over what is still registered.
    TEST(ConsoleVisit, WhatAVisitedFunctorDoesFromInsideTheVisitLeavesTheConsoleWorking)
    {
        VqTest::RecordingTrace trace;
        int serial = 0;
        VqTest::CallbackCalls<VQ::Console> calls;
        calls.make = [] { return std::make_unique<VQ::Console>(); };
        // Each subscription gets a name of its own, because a visit sees one functor per name and
        // would pass over a second one. The returned shared_ptr<void> owns the command, so
        // releasing the last copy destroys the functor.
        calls.subscribe = [&serial](VQ::Console& console, std::function<void()> callback) -> std::shared_ptr<void>
        { return std::make_shared<VisitedCommand>(console, "ct_visited_" + std::to_string(++serial), std::move(callback)); };
        calls.trigger = [](VQ::Console& console)
        { console.VisitRegisteredFunctors([](VQ::ConsoleFunctorBase* functor) { functor->Invoke({}); }); };
        // serial still holds the number given last, so this asks for the newest command.
        calls.ask = [&serial](VQ::Console& console) { EXPECT_NE(console.FindCommand("ct_visited_" + std::to_string(serial)), nullptr); };
        VqTest::RunCallbackMatrix(calls);

        // A functor registered from inside the visit (a module loaded by a command) joins the
        // registry without breaking the walk; it is visited from the next walk on.
        VQ::Console console;
        // Both lists are declared after the console, so their functors are destroyed while it
        // still exists.
        std::vector<std::unique_ptr<VisitedCommand>> added;
        std::vector<std::unique_ptr<VisitedCommand>> visited;
        int calledBack = 0;
        for (int index = 0; index < 8; ++index)
        {
            visited.push_back(std::make_unique<VisitedCommand>(console, "ct_walked_" + std::to_string(index),
                [&]
                {
                    ++calledBack;
                    // Each of the 8 callbacks registers 64 more commands while the walk is in
                    // progress, 512 in all, named ct_added_0 to ct_added_511.
                    for (int more = 0; more < 64; ++more)
                    {
                        added.push_back(std::make_unique<VisitedCommand>(
                            console, "ct_added_" + std::to_string(added.size()), [] {}));
                    }
                }));
        }
        console.VisitRegisteredFunctors([](VQ::ConsoleFunctorBase* functor) { functor->Invoke({}); });
        // The added commands have empty callbacks, so the count covers the 8 original ones: a
        // skipped one would lower it, and one visited twice would raise it.
        EXPECT_EQ(calledBack, 8);
        EXPECT_NE(console.FindCommand("ct_added_511"), nullptr);
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
    }

    // What a command does from inside its own dispatch, with another functor of its name after
    // it: perform the command again, ask the console, take itself or the other away, or destroy
    // the console (a "quit" command). The dispatch touches nothing that is gone.
    TEST(ConsoleDispatch, WhatACommandDoesFromInsideItsDispatchLeavesTheConsoleWorking)
    {
        VqTest::RecordingTrace trace;
        VqTest::CallbackCalls<VQ::Console> calls;
        calls.make = [] { return std::make_unique<VQ::Console>(); };
        // Here the subscriptions share one name, unlike in the visit: they then sit in the same
        // dispatch, and what the first does can affect the one behind it.
        calls.subscribe = [](VQ::Console& console, std::function<void()> callback) -> std::shared_ptr<void>
        { return std::make_shared<VisitedCommand>(console, "ct_dispatched", std::move(callback)); };
        calls.trigger = [](VQ::Console& console) { console.PerformCommand("ct_dispatched", VQ::ConsoleSilentMode::Silent); };
        calls.ask = [](VQ::Console& console) { EXPECT_TRUE(console.HasCommand("ct_dispatched")); };
        VqTest::RunCallbackMatrix(calls);

        // The same from the deferred queue: the commands queued after the one that destroys the
        // console go with it.
        auto console = std::make_unique<VQ::Console>();
        // Both commands are performed before their functors exist, which puts them in the queue
        // with ct_quit in front.
        console->PerformCommand("ct_quit", VQ::ConsoleSilentMode::Silent);
        console->PerformCommand("ct_after", VQ::ConsoleSilentMode::Silent);
        int after = 0;
        // These functors outlive the console, which goes when ct_quit runs, so their destructors
        // have to manage without one.
        VisitedCommand quit(*console, "ct_quit", [&console] { console.reset(); });
        VisitedCommand later(*console, "ct_after", [&after] { ++after; });
        // The answer cannot depend on the console still being there: ct_quit ran, so it is true,
        // while ct_after, next in the queue, is dropped.
        EXPECT_TRUE(console->ExecuteDeferredConsoleCommands());
        EXPECT_EQ(console, nullptr);
        EXPECT_EQ(after, 0);
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
    }

    // A "quit" given on the command line ends the console and, with it, the rest of the command line.
    TEST(ConsoleDispatch, ACommandLineCommandThatDestroysTheConsoleEndsTheCommandLine)
    {
        VqTest::RecordingTrace trace;
        auto console = std::make_unique<VQ::Console>();
        int after = 0;
        VisitedCommand quit(*console, "ct_quit", [&console] { console.reset(); });
        VisitedCommand later(*console, "ct_after", [&after] { ++after; });
        VQ::CommandLine commandLine;
        commandLine.Parse(VQStd::vector<VQStd::string>{ "--ct_quit", "--ct_after" });
        // ct_quit comes first and destroys the console before ct_after is reached. The call is
        // still under way at that point and has to stop there; otherwise after would be 1.
        console->ExecuteCommandLine(commandLine);
        EXPECT_EQ(console, nullptr);
        EXPECT_EQ(after, 0);
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
    }

    // A listener of the command-not-found event (a tool that reports unknown commands) may act on
    // the console from inside it, destroying it too, whether the command came in directly or
    // from the deferred queue: nothing of a console that is gone is touched afterwards.
    TEST(ConsoleEvents, WhatANotFoundListenerDoesFromInsideLeavesTheConsoleWorking)
    {
        VqTest::RecordingTrace trace;
        // The same event is raised on two paths, by a command performed directly and by one
        // replayed out of the queue; queuedFirst selects the second.
        struct Source
        {
            const char* name;
            bool queuedFirst;
        };
        for (const Source source : { Source{ "performed", false }, Source{ "replayed", true } })
        {
            SCOPED_TRACE(source.name);
            VqTest::CallbackCalls<VQ::Console> calls;
            calls.make = [queued = source.queuedFirst]
            {
                auto console = std::make_unique<VQ::Console>();
                if (queued)
                {
                    // Performing an unknown command queues it. This happens before anything
                    // subscribes, so a listener first hears of it from the replay.
                    console->PerformCommand("ct_nowhere", VQ::ConsoleSilentMode::Silent);
                }
                return console;
            };
            calls.subscribe = [](VQ::Console& console, std::function<void()> callback) -> std::shared_ptr<void>
            {
                // The handler itself is the subscription, so it has to live as long as the
                // listener is to be called. Returned as shared_ptr<void> it keeps its real
                // destructor, and its holder needs to know nothing of the event type.
                auto handler = std::make_shared<VQ::ConsoleCommandNotFoundEvent::Handler>(
                    [callback = std::move(callback)](VQStd::string_view, const VQ::ConsoleCommandContainer&, VQ::ConsoleInvokedFrom)
                    { callback(); });
                handler->Connect(console.GetConsoleCommandNotFoundEvent());
                return handler;
            };
            calls.ask = [](VQ::Console& console) { EXPECT_FALSE(console.HasCommand("ct_nowhere")); };
            if (source.queuedFirst)
            {
                // The replay holds the queue while it runs: a replay from inside finds nothing to run.
                calls.trigger = [](VQ::Console& console) { console.ExecuteDeferredConsoleCommands(); };
                calls.sameOperationRefusedFromInside = true;
            }
            else
            {
                calls.trigger = [](VQ::Console& console) { console.PerformCommand("ct_nowhere", VQ::ConsoleSilentMode::Silent); };
                calls.clear = [](VQ::Console& console) { console.ClearDeferredConsoleCommands(); };
            }
            VqTest::RunCallbackMatrix(calls);
        }
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
    }

    // Functors that outlive a console register again with the next one,
    // including those constructed while no console existed.
    TEST(ConsoleLifecycle, FunctorsMoveBetweenConsoles)
    {
        VqTest::RecordingTrace trace;
        auto console = VqTests::CreateRegisteredConsole();
        // Created while a registered console exists, the variable binds to it at once without
        // being handed it.
        VQ_CVAR(int32_t, ct_localVariable, 1, nullptr, Flags::Null, "registered directly");
        EXPECT_EQ(ct_localVariable.GetFunctor().GetConsole(), console.get());

        std::vector<VQ::ConsoleFunctorBase*> registered;
        VQ::ConsoleFunctorRegisteredEvent::Handler handler([&registered](VQ::ConsoleFunctorBase* functor) { registered.push_back(functor); });
        handler.Connect(console->GetConsoleFunctorRegisteredEvent());
        VQ_CVAR(int32_t, ct_signalled, 1, nullptr, Flags::Null, "signals its registration");
        EXPECT_EQ(registered, std::vector<VQ::ConsoleFunctorBase*>{ &ct_signalled.GetFunctor() });
        // The listener has seen the one registration it was there for; it is disconnected while
        // the console that owns the event still exists.
        handler.Disconnect();
        VqTests::DestroyRegisteredConsole(console);

        // The flag is false again once the console is gone. Older functors no longer point at that
        // console, and new ones wait on the deferred list until the next one is created.
        EXPECT_FALSE(VQ::ConsoleFunctorBase::s_deferredHeadInvoked);
        EXPECT_EQ(ct_localVariable.GetFunctor().GetConsole(), nullptr);
        VQ_CVAR(int32_t, ct_betweenConsoles, 1, nullptr, Flags::Null, "waits on the deferred list");
        {
            // This variable goes out of scope while it is waiting. It has to take itself off the
            // list, or the next console would register a functor that no longer exists.
            VQ_CVAR(int32_t, ct_shortLived, 1, nullptr, Flags::Null, "leaves the deferred list");
        }

        // The new console takes over both kinds: the variable that was bound to the previous
        // console and the one that had none so far. Setting 5 and 6 by command shows that the
        // values reach the original variables.
        console = VqTests::CreateRegisteredConsole();
        EXPECT_TRUE(console->PerformCommand("ct_localvariable 5").IsSuccess());
        EXPECT_TRUE(console->PerformCommand("ct_betweenconsoles 6").IsSuccess());
        EXPECT_EQ(static_cast<int32_t>(ct_localVariable), 5);
        EXPECT_EQ(static_cast<int32_t>(ct_betweenConsoles), 6);
        EXPECT_FALSE(console->HasCommand("ct_shortlived"));
        EXPECT_TRUE(console->HasCommand("ct_Int")); // declared at namespace scope in another file
        VqTests::DestroyRegisteredConsole(console);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(ConsoleLifecycle, MovedFunctorsKeepTheirPlace)
    {
        VqTest::RecordingTrace trace;
        // Created with no console, so it is on the deferred list when it is moved. The list then
        // has to lead to the new object instead of the old one.
        VQ::ConsoleFunctor<void, false> waiting("ct_moved_waiting", "", Flags::Null, &FreeCommand);
        VQ::ConsoleFunctor<void, false> movedWaiting(std::move(waiting));

        auto console = VqTests::CreateRegisteredConsole();
        VQ::ConsoleFunctor<void, false> registered(*console, "ct_moved_registered", "", Flags::Null, &FreeCommand);
        // The same move while registered: the console's entry passes to the new object, and the
        // moved-from functor is left unbound, so its end does not take the entry away.
        VQ::ConsoleFunctor<void, false> movedRegistered(std::move(registered));
        // Compares addresses: it is not enough that the name is found, it has to lead to the
        // object that was moved to.
        EXPECT_EQ(console->FindCommand("ct_moved_waiting"), &movedWaiting);
        EXPECT_EQ(console->FindCommand("ct_moved_registered"), &movedRegistered);
        EXPECT_EQ(registered.GetConsole(), nullptr);
        VqTests::DestroyRegisteredConsole(console);
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace
