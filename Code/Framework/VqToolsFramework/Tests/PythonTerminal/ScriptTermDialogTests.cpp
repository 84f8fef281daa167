/*
 * Drives the script terminal dialog through its input line and reads the results from its output,
 * its completer and a recording runner. Return echoes the command, sends it over
 * EditorPythonRunnerRequestBus and leaves the clearing of the line to the event loop, so a test
 * must process events before it relies on an empty line. Messages take the other way: the tests
 * call the dialog's message handlers directly and look at the printed text. The completer switches
 * between script functions and command history, and it learns the functions from the console
 * registered when the dialog is built or InitCompleter() is called.
 */
#include <VqToolsFramework/PythonTerminal/ScriptTermDialog.h>

#include <VqToolsFramework/API/EditorPythonConsoleInterface.h>
#include <VqToolsFramework/UI/UICore/ConsoleTextEdit.h>

#include "SlicedScriptConsole.h"

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Support/CallbackMatrix.h>

#include <VqCore/Interface/Interface.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTextCodec>
#include <QStringListModel>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::CScriptTermDialog;

    // Listens on the bus for as long as it lives, so a test decides whether commands have a
    // receiver by making one or not.
    class Runner : public VqToolsFramework::EditorPythonRunnerRequestBus::Handler
    {
    public:
        Runner() { BusConnect(); }
        ~Runner() override { BusDisconnect(); }
        void ExecuteScriptText(VQStd::string_view script, bool printResult) override
        {
            // Copied by length, because the view need not end at a zero byte and is not relied on
            // after the call.
            m_scripts.emplace_back(script.data(), script.size());
            m_printed.push_back(printResult);
        }
        // Entry i here and entry i of m_printed belong to the same call.
        std::vector<std::string> m_scripts;
        std::vector<bool> m_printed;
    };

    class ScriptTermDialogTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            m_terminal.show();
            m_input = m_terminal.findChild<QLineEdit*>("SCRIPT_INPUT");
            m_output = m_terminal.findChild<VqToolsFramework::ConsoleTextEdit*>("SCRIPT_OUTPUT");
            // A fatal failure in SetUp keeps the test body from running, so the tests can use both
            // pointers unchecked.
            ASSERT_NE(m_input, nullptr);
            ASSERT_NE(m_output, nullptr);
        }
        void Enter(const char* command)
        {
            m_input->setText(command);
            QTest::keyClick(m_input, Qt::Key_Return);
            // Runs the pending clearing now. Left in the queue, it could wipe the text of the next
            // command.
            QCoreApplication::processEvents();
        }
        //! The character format at the start of the output's last non-empty text.
        QTextCharFormat FormatOf(const QString& text) const
        {
            // The search starts at the top, so the first occurrence counts. The cursor returned
            // selects the match and stands at its end, so the format is that of its last
            // character. Without a match it is a null cursor with a default format, which is not
            // bold.
            QTextCursor cursor = m_output->document()->find(text);
            return cursor.charFormat();
        }

        CScriptTermDialog m_terminal;
        // Both pointers are to children of m_terminal, which owns them.
        QLineEdit* m_input = nullptr;
        VqToolsFramework::ConsoleTextEdit* m_output = nullptr;
    };

    TEST_F(ScriptTermDialogTest, ACommandIsEchoedRunWithPrintingAndClearedAfterTheEventLoop)
    {
        Runner runner;
        m_input->setText("print(1)");
        QTest::keyClick(m_input, Qt::Key_Return);
        EXPECT_EQ(m_input->text(), "print(1)") << "cleared only when control returns";
        QCoreApplication::processEvents();
        EXPECT_EQ(m_input->text(), "");
        EXPECT_TRUE(m_output->toPlainText().contains("] print(1)"));
        EXPECT_EQ(runner.m_scripts, std::vector<std::string>{ "print(1)" });
        EXPECT_EQ(runner.m_printed, std::vector<bool>{ true });
    }

    // No Runner is made here, so the bus has no handler. The list is compared as a whole, so a
    // second warning would fail the test too.
    TEST_F(ScriptTermDialogTest, WithoutARunnerTheCommandIsStillEchoedAndAWarningGoesToPython)
    {
        VqTest::RecordingTrace trace;
        Enter("x = 1");
        EXPECT_TRUE(m_output->toPlainText().contains("] x = 1"));
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ "python: EditorPythonRunnerRequestBus has no handlers" });
    }

    TEST_F(ScriptTermDialogTest, UpStepsBackThroughTheHistoryWithoutRepeatsAndDownRestartsIt)
    {
        Runner runner;
        for (const char* command : { "a", "b", "a", "c" })
        {
            Enter(command);
        }
        // History, newest first: c, a, b.
        std::vector<std::string> shown;
        // Entering "a" again moved it forward instead of adding it twice: a; b, a; a, b; c, a, b.
        // The fourth press goes past the oldest entry and has to stay on "b" rather than wrap
        // round or empty the line.
        for (int press = 0; press < 4; ++press)
        {
            QTest::keyClick(m_input, Qt::Key_Up);
            shown.push_back(m_input->text().toStdString());
        }
        EXPECT_EQ(shown, (std::vector<std::string>{ "c", "a", "b", "b" }));
        QTest::keyClick(m_input, Qt::Key_Down);
        EXPECT_TRUE(m_input->completer()->popup()->isVisible());
        EXPECT_EQ(m_input->completer()->model()->rowCount(), 3);
        m_input->completer()->popup()->hide();
        // Up had reached the oldest entry before Down. Getting "c" now shows that Down put the
        // position back to the start.
        QTest::keyClick(m_input, Qt::Key_Up);
        EXPECT_EQ(m_input->text(), "c");
    }

    TEST_F(ScriptTermDialogTest, ErrorsAreBoldInTheirColourUntilThePreferencesChange)
    {
        m_terminal.OnErrorMessage("boom");
        m_terminal.OnExceptionMessage("bang");
        const QTextCharFormat error = FormatOf("boom");
        EXPECT_EQ(error.fontWeight(), 75);
        EXPECT_EQ(error.foreground().color(), QColor(250, 39, 39)) << "the dark palette without a settings host";
        EXPECT_EQ(FormatOf("bang").foreground().color(), QColor(255, 170, 34));
        // The change prints the existing text anew in one plain format: the messages remain, their
        // weight and colours do not. The format has to be looked up again, because the earlier one
        // is a copy from before.
        m_terminal.OnEditorPreferencesChanged();
        const QTextCharFormat reprinted = FormatOf("boom");
        EXPECT_NE(reprinted.fontWeight(), 75);
        EXPECT_EQ(reprinted.foreground().color(), QColor(Qt::white));
        EXPECT_EQ(m_output->styleSheet(), "background: #222222 ");
    }

    TEST_F(ScriptTermDialogTest, AMessageIsPrintedAsFarAsItsViewReaches)
    {
        // Messages come as views, which need not end where a zero byte does.
        const std::string line = "first line\nsecond line";
        // The line break is at position 10, so this view is "first line" with more text right
        // behind it. The next two are "first" (5 characters from 0) and "line" (4 from 6).
        const VQStd::string_view firstLine(line.data(), line.find('\n'));
        m_terminal.OnTraceMessage(firstLine);
        m_terminal.OnErrorMessage(VQStd::string_view(line.data(), 5));
        m_terminal.OnExceptionMessage(VQStd::string_view(line.data() + 6, 4));
        // An empty view without data must print nothing. The expected text also shows that no line
        // breaks are put between messages.
        m_terminal.OnTraceMessage(VQStd::string_view());
        EXPECT_EQ(m_output->toPlainText().toStdString(), "first linefirstline");
    }

    TEST_F(ScriptTermDialogTest, ACommandReachesTheRunnerInUtf8WhateverTheMachinesEightBitEncoding)
    {
        Runner runner;
        QTextCodec* const machine = QTextCodec::codecForLocale();
        // The locale codec is a setting of the whole process, so it is put back straight after the
        // command, before the check.
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
        // The first two characters written as bytes exist in Latin-1 as single bytes and the last
        // two do not exist there, so a detour through the locale's encoding would alter them all.
        // The "e" is written \x65 because a hex escape takes in every hex digit that follows:
        // "\x9fe" would be one escape.
        Enter("print('Gr\xc3\xbc\xc3\x9f\x65 \xe4\xbd\xa0\xe5\xa5\xbd')");
        QTextCodec::setCodecForLocale(machine);
        EXPECT_EQ(runner.m_scripts, std::vector<std::string>{ "print('Gr\xc3\xbc\xc3\x9f\x65 \xe4\xbd\xa0\xe5\xa5\xbd')" });
    }

    class OneFunctionConsole : public VqToolsFramework::EditorPythonConsoleInterface
    {
    public:
        OneFunctionConsole() { VQ::Interface<VqToolsFramework::EditorPythonConsoleInterface>::Register(this); }
        ~OneFunctionConsole() override { VQ::Interface<VqToolsFramework::EditorPythonConsoleInterface>::Unregister(this); }
        VQStd::string GetPythonTypeName(const VQ::BehaviorParameter&) const override { return {}; }
        void CollectScriptFunctions(VqToolsFramework::ScriptFunctionInfoList& functions) const override
        {
            functions.push_back({ "level", "load", "Loads a level" });
        }
    };

    // A plain TEST, since the fixture would build its terminal before the body could register a
    // console. Here the console comes first and its function is among the completions at once.
    TEST(ScriptTermCompletion, FunctionNamesAreReadAsFarAsTheirViewsReach)
    {
        VqTest::EditorApplication();
        VqTest::SlicedScriptConsole console;
        CScriptTermDialog terminal;
        auto* input = terminal.findChild<QLineEdit*>("SCRIPT_INPUT");
        ASSERT_NE(input, nullptr);
        const QAbstractItemModel* completions = input->completer()->model();
        ASSERT_EQ(completions->rowCount(), 1);
        // Built from the first two slices, 5 and 4 characters of one text. Reading either to the
        // zero byte would drag the following text into the completion.
        EXPECT_EQ(completions->index(0, 0).data().toString().toStdString(), "level.load()");
    }

    TEST(ScriptTermCompletion, TypingOffersTheFunctionsDownOffersTheHistoryAndClearingRestoresThem)
    {
        VqTest::EditorApplication();
        OneFunctionConsole console;
        Runner runner;
        CScriptTermDialog terminal;
        terminal.show();
        auto* input = terminal.findChild<QLineEdit*>("SCRIPT_INPUT");
        input->setFocus();
        input->setText("print(2)");
        QTest::keyClick(input, Qt::Key_Return);
        QCoreApplication::processEvents();
        QTest::keyClicks(input, "lev");
        // One pointer is enough for the rest of the test: the completer stays the same and has its
        // model exchanged.
        QCompleter* completer = input->completer();
        EXPECT_EQ(completer->currentCompletion(), "level.load()");
        QTest::keyClick(input, Qt::Key_Down);
        // The model is read directly, not through the completer's matching, so the history's first
        // entry appears although the line still says "lev".
        EXPECT_EQ(completer->model()->index(0, 0).data().toString(), "print(2)");
        // Emptying the line counts as a change of text, and that brings the functions back without
        // another key.
        input->clear();
        EXPECT_EQ(completer->model()->index(0, 0).data().toString(), "level.load()");
    }
    TEST(ScriptTermCompletion, InitialisingTheCompleterAgainTakesTheNewFunctionsAndKeepsOneCompleter)
    {
        VqTest::EditorApplication();
        CScriptTermDialog terminal;
        auto* input = terminal.findChild<QLineEdit*>("SCRIPT_INPUT");
        ASSERT_NE(input, nullptr);
        // The console made before the scripting layer is up learns its functions once it is.
        OneFunctionConsole console;
        // The dialog already made a completer when it was built, so one left behind would show in
        // the first pass and add up in the later ones.
        for (int again = 1; again <= 3; ++again)
        {
            SCOPED_TRACE(again);
            terminal.InitCompleter();
            EXPECT_EQ(input->findChildren<QCompleter*>().size(), 1);
            EXPECT_EQ(input->findChildren<QStringListModel*>().size(), 2) << "the completions and the history";
            ASSERT_EQ(input->completer()->model()->rowCount(), 1);
            EXPECT_EQ(input->completer()->model()->index(0, 0).data().toString(), "level.load()");
        }
    }

    // Ignores the script and runs the subscribed callbacks inside ExecuteScriptText, that is,
    // while the terminal is still in the middle of handling Return.
    class FanningRunner
        : public VqTest::FannedOutCallbacks
        , public VqToolsFramework::EditorPythonRunnerRequestBus::Handler
    {
    public:
        FanningRunner() { BusConnect(); }
        ~FanningRunner() override { BusDisconnect(); }
        void ExecuteScriptText(VQStd::string_view, bool) override { CallAll(); }
    };

    //! The console in its pane with a runner whose scripts call back into the test, as one that waits in a question
    //! box or a progress dialog of its own would.
    struct PanedConsole : VqTest::HostedWidget<CScriptTermDialog>
    {
        // The base builds the terminal first, so Widget() can be searched here. The runner is a
        // member and goes before the base does, so it is off the bus when the terminal is torn
        // down.
        explicit PanedConsole(VqTest::Closing closing)
            : HostedWidget(closing, [](QWidget* pane) { return new CScriptTermDialog(pane); })
            , m_input(Widget().findChild<QLineEdit*>("SCRIPT_INPUT"))
        {
        }
        // Unlike the fixture's Enter(), this does not run the event loop afterwards, so a console
        // may be closed with the clearing of its line still pending.
        void Enter()
        {
            m_input->setText("run()");
            QTest::keyClick(m_input, Qt::Key_Return);
        }

        FanningRunner m_runner;
        // Turns null when the input line is destroyed, which happens here whenever a callback
        // closes the console.
        QPointer<QLineEdit> m_input;
    };

    TEST(ScriptTermCommand, AScriptMayEnterAnotherCommandAskTheConsoleClearItOrCloseIt)
    {
        VqTest::EditorApplication();
        for (const VqTest::Closing closing : { VqTest::Closing::TheWidget, VqTest::Closing::ItsWindow })
        {
            SCOPED_TRACE(VqTest::ToString(closing));
            VqTest::CallbackCalls<PanedConsole> calls;
            calls.make = [closing] { return std::make_unique<PanedConsole>(closing); };
            calls.subscribe = [](PanedConsole& console, std::function<void()> callback) { return console.m_runner.Subscribe(std::move(callback)); };
            // Return leads over the bus to FanningRunner, so the callbacks subscribed above run
            // before this call comes back.
            calls.trigger = [](PanedConsole& console) { console.Enter(); };
            // Up makes the terminal use its history while a command is still running.
            calls.ask = [](PanedConsole& console) { QTest::keyClick(console.m_input, Qt::Key_Up); };
            calls.clear = [](PanedConsole& console) { console.m_input->clear(); };
            VqTest::RunCallbackMatrix(calls);
            QCoreApplication::processEvents();
            // processEvents() does not carry out deleteLater() requests made outside a running
            // loop, so they are sent by hand. It goes first because the queued work may itself ask
            // for deletions.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(VqTest::OpenWindowsOf<CScriptTermDialog>(), 0) << "a console closed during its command outlived it";
            EXPECT_EQ(VqTest::OpenWindowsOf<QLineEdit>(), 0) << "the command line of a console closed during its command outlived it";
        }
    }
} // namespace
