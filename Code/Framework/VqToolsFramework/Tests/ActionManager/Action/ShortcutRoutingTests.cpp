/*
 * Checks how a ShortcutOverride key event finds the actions of an action context, which of them
 * run and in what order, and whether the key press that follows is swallowed. The fixture holds a
 * real ActionManager, a panel and a log that the action handlers append to, so a test reads
 * triggers and their order from the log. Keys arrive by three routes: clicks on a focused field in
 * a shown window, override events sent to a dock or handed to a watcher's eventFilter, and direct
 * calls of TriggerActiveActionsForWidget. SetUp registers the context first, because adding
 * actions and looking up the watcher both depend on it.
 */
#include <VqToolsFramework/ActionManager/Action/ActionContextWidgetWatcher.h>

#include <VqToolsFramework/ActionManager/Action/ActionManager.h>
#include <VqToolsFramework/ActionManager/Action/EditorAction.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManagerInterface.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::ActionContextWidgetWatcher;

    //! Counts the presses of non-modifier keys that reach it (QTest presses Ctrl itself before Ctrl+D).
    class KeyCounter : public QLineEdit
    {
    public:
        // Still 0 after a chord means that its key press was swallowed before it got here.
        int m_keyPresses = 0;

    protected:
        void keyPressEvent(QKeyEvent* event) override
        {
            const int key = event->key();
            // The whole conditional is the amount added: a Ctrl+D click adds 0 for Ctrl and would
            // add 1 for D, so any count above 0 means D came through.
            m_keyPresses += key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ? 0 : 1;
            // The line edit must still handle the key, since tests also check the text that an
            // unhandled key types.
            QLineEdit::keyPressEvent(event);
        }
    };

    class ShortcutRoutingTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            // A fatal failure here makes gtest skip the test body, so the bodies can use the
            // context's watcher without checking it for null.
            ASSERT_TRUE(m_manager.RegisterActionContext("zeno.context.panel", { "Panel" }).IsSuccess());
            m_panel.resize(200, 100);
        }

        // Joins a widget to a context in two steps: the property names the context, and the event
        // filter lets the watcher see the events that reach the widget, including overrides its
        // children leave unaccepted. The dock tests set only the property.
        void Assign(QWidget* widget, const char* context = "zeno.context.panel")
        {
            widget->setProperty(VqToolsFramework::ActionContextWidgetIdentifierProperty, QString(context));
            widget->installEventFilter(m_manager.GetActionContextWidgetWatcher(context));
        }

        // Registers an action whose handler appends its identifier to the log. The handler keeps
        // both raw pointers, so the identifier has to outlive the action, as the string literals
        // passed here do.
        QAction* Add(const char* identifier, const char* hotKey, std::vector<std::string>* log)
        {
            VqToolsFramework::ActionProperties properties;
            properties.m_name = identifier;
            EXPECT_TRUE(m_manager.RegisterAction("zeno.context.panel", identifier, properties,
                [log, identifier]() { log->push_back(identifier); }).IsSuccess());
            // The key goes straight onto the EditorAction, which can be looked up only once the
            // action is registered.
            m_manager.GetEditorAction(identifier)->SetHotKey(hotKey);
            return m_manager.GetAction(identifier);
        }

        // Makes the window active before moving the focus, because a widget receives keyboard
        // focus only in an active window.
        void ShowAndFocus(QWidget* window, QWidget* focus)
        {
            ASSERT_TRUE(VqTest::ShowActive(*window));
            focus->setFocus();
        }

        // Members are destroyed in reverse order, so the panel goes before the manager whose
        // watcher may be filtering it.
        VqToolsFramework::ActionManager m_manager;
        QWidget m_panel;
        std::vector<std::string> m_log;
    };

    TEST_F(ShortcutRoutingTest, AKeyTriggersEveryEnabledMatchingActionOfTheFocusedContextOnceAndIsSwallowed)
    {
        auto* field = new KeyCounter;
        field->setParent(&m_panel);
        Assign(&m_panel);
        Add("first", "Ctrl+D", &m_log);
        Add("second", "Ctrl+D", &m_log);
        Add("disabled", "Ctrl+D", &m_log);
        // This action matches the chord too, so its absence from the log shows that the enabled
        // state is respected.
        m_manager.InstallEnabledStateCallback("disabled", []() { return false; });
        ShowAndFocus(&m_panel, field);

        // keyClick sends a ShortcutOverride ahead of the press: the watcher acts on the override,
        // and the counter sees the press only if nothing swallows it.
        QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "first", "second" }));
        EXPECT_EQ(field->m_keyPresses, 0) << "the key press after a handled override is swallowed";

        // Swallowing must end with the handled key: this press raises the count from 0 to 1 and
        // types its letter.
        QTest::keyClick(field, Qt::Key_X);
        EXPECT_EQ(field->m_keyPresses, 1) << "an unbound key passes";
        EXPECT_EQ(field->text(), "x");
    }

    TEST_F(ShortcutRoutingTest, AnAutoRepeatedKeyIsLeftToTheWidget)
    {
        auto* field = new KeyCounter;
        field->setParent(&m_panel);
        Assign(&m_panel);
        Add("repeat", "Ctrl+R", &m_log);
        ShowAndFocus(&m_panel, field);
        // The last argument marks the event as an auto-repeat; key and modifiers match the action,
        // so the repeat alone decides the result.
        QKeyEvent repeated(QEvent::ShortcutOverride, Qt::Key_R, Qt::ControlModifier, QString(), true);
        // False tells Qt to pass the event on to the widget.
        EXPECT_FALSE(m_manager.GetActionContextWidgetWatcher("zeno.context.panel")->eventFilter(&m_panel, &repeated));
        EXPECT_TRUE(m_log.empty());
    }

    TEST_F(ShortcutRoutingTest, AnAutoRepeatedKeyReachingADockIsLeftToo)
    {
        // Holding a key down over a dock must not run its action once per repeat.
        QDockWidget dock;
        auto* content = new QWidget;
        dock.setWidget(content);
        content->setProperty(VqToolsFramework::ActionContextWidgetIdentifierProperty, QString("zeno.context.panel"));
        Add("dock", "Ctrl+K", &m_log);
        QKeyEvent repeated(QEvent::ShortcutOverride, Qt::Key_K, Qt::ControlModifier, QString(), true);
        // A QEvent starts out accepted, so without this the check after sending could not tell
        // handled from untouched.
        repeated.ignore();
        QCoreApplication::sendEvent(&dock, &repeated);
        EXPECT_FALSE(repeated.isAccepted());
        EXPECT_TRUE(m_log.empty());

        // The same chord without the repeat flag does run the action, which proves that the tag
        // and hot key were in place for the repeat above.
        QKeyEvent first(QEvent::ShortcutOverride, Qt::Key_K, Qt::ControlModifier);
        first.ignore();
        QCoreApplication::sendEvent(&dock, &first);
        EXPECT_TRUE(first.isAccepted());
        EXPECT_EQ(m_log, std::vector<std::string>{ "dock" });
    }

    TEST_F(ShortcutRoutingTest, KeypadModifierIsDroppedFromTheChord)
    {
        Add("five", "Ctrl+5", &m_log);
        // Qt adds KeypadModifier to keys of the numeric pad, so Ctrl with keypad 5 has to compare
        // equal to the hot key Ctrl+5.
        QKeyEvent keypad(QEvent::ShortcutOverride, Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier);
        EXPECT_TRUE(m_manager.GetActionContextWidgetWatcher("zeno.context.panel")->eventFilter(&m_panel, &keypad));
        EXPECT_EQ(m_log, std::vector<std::string>{ "five" });
    }

    // Two lists are searched, the context's actions and then the widget's own, and duplicates
    // between them are kept. The context gives "shared"; the panel gives "own" and "shared" in the
    // order they were added.
    TEST_F(ShortcutRoutingTest, AnActionAlsoOnTheWidgetRunsOncePerListContextFirst)
    {
        QAction* shared = Add("shared", "Ctrl+S", &m_log);
        QAction own("own");
        own.setShortcut(QKeySequence("Ctrl+S"));
        QObject::connect(&own, &QAction::triggered, [this]() { m_log.push_back("own"); });
        m_panel.addAction(&own);
        m_panel.addAction(shared);
        const QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(m_manager.GetActionContextWidgetWatcher("zeno.context.panel")->TriggerActiveActionsForWidget(&m_panel, &key));
        EXPECT_EQ(m_log, (std::vector<std::string>{ "shared", "own", "shared" }));
    }

    // All matches may be found before the first one runs, so a handler can delete an action that
    // is still waiting its turn.
    TEST_F(ShortcutRoutingTest, AMatchingActionThatAnEarlierOneDeletesIsNotTriggered)
    {
        auto* doomed = new QAction("doomed", &m_panel);
        doomed->setShortcut(QKeySequence("Ctrl+K"));
        QObject::connect(doomed, &QAction::triggered, [this]() { m_log.push_back("doomed"); });
        QAction closer("closer");
        closer.setShortcut(QKeySequence("Ctrl+K"));
        QObject::connect(&closer, &QAction::triggered,
            [this, doomed]()
            {
                m_log.push_back("closer");
                // Deleting the action also takes it off the panel's action list and out of its
                // parent's children.
                delete doomed;
                // The next action is as likely as not made where the deleted one lay.
                auto* born = new QAction("born", &m_panel);
                // The new action has the same chord and logs too, so taking it for the deleted one
                // because of an equal address would show up as "born".
                born->setShortcut(QKeySequence("Ctrl+K"));
                QObject::connect(born, &QAction::triggered, [this]() { m_log.push_back("born"); });
            });
        // Added first so that it runs first; in the other order "doomed" would be triggered before
        // its deletion.
        m_panel.addAction(&closer);
        m_panel.addAction(doomed);
        const QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_K, Qt::ControlModifier);
        EXPECT_TRUE(m_manager.GetActionContextWidgetWatcher("zeno.context.panel")->TriggerActiveActionsForWidget(&m_panel, &key));
        EXPECT_EQ(m_log, std::vector<std::string>{ "closer" });
    }

    TEST_F(ShortcutRoutingTest, ADockWidgetRoutesKeysToTheContextOfItsContent)
    {
        // The window owns the dock and the dock owns its content, so the heap objects go with this
        // local.
        QMainWindow window;
        auto* dock = new QDockWidget("Panel", &window);
        auto* content = new KeyCounter;
        dock->setWidget(content);
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        // Only the content carries the tag: no context watcher is installed on it.
        content->setProperty(VqToolsFramework::ActionContextWidgetIdentifierProperty, QString("zeno.context.panel"));
        Add("dock", "Ctrl+K", &m_log);
        ShowAndFocus(&window, content);

        // The override travels up from the content to the dock, where the application watcher routes it.
        QTest::keyClick(content, Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(m_log, std::vector<std::string>{ "dock" });
        EXPECT_EQ(content->m_keyPresses, 0) << "swallowed";
        QTest::keyClick(content, Qt::Key_Y);
        EXPECT_EQ(content->m_keyPresses, 1);
        EXPECT_EQ(content->text(), "y");
    }

    // Sends the same chord twice, first with untagged content and then with a tag that names no
    // registered context. The action exists in a real context, so falling back to that one would
    // show in the log.
    TEST_F(ShortcutRoutingTest, ADockWhoseContentHasNoContextOrAnUnknownOneIsNotHandled)
    {
        QDockWidget dock;
        auto* content = new QWidget;
        dock.setWidget(content);
        Add("dock", "Ctrl+K", &m_log);
        QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_K, Qt::ControlModifier);
        key.ignore();
        QCoreApplication::sendEvent(&dock, &key);
        EXPECT_FALSE(key.isAccepted());

        VqTest::RecordingTrace trace;
        content->setProperty(VqToolsFramework::ActionContextWidgetIdentifierProperty, QString("zeno.context.gone"));
        // The event object is reused, so its accepted flag is cleared again before the second
        // send.
        key.ignore();
        QCoreApplication::sendEvent(&dock, &key);
        EXPECT_FALSE(key.isAccepted());
        EXPECT_TRUE(trace.Saw("Unable to find widget watcher for action context: zeno.context.gone"));
        EXPECT_TRUE(m_log.empty());
    }

    // Both actions are enabled when the key arrives, so the enabled state has to be looked at
    // again just before each trigger. The call still returns true because "first" ran.
    TEST_F(ShortcutRoutingTest, AMatchingActionThatAnEarlierOneDisablesIsNotTriggered)
    {
        // An earlier handler may change the editor's mode, which disables a later action of the same key.
        QAction later("later");
        later.setShortcut(QKeySequence("Ctrl+J"));
        QObject::connect(&later, &QAction::triggered, [this]() { m_log.push_back("later"); });
        QAction first("first");
        first.setShortcut(QKeySequence("Ctrl+J"));
        QObject::connect(&first, &QAction::triggered, [this, &later]() { m_log.push_back("first"); later.setEnabled(false); });
        m_panel.addAction(&first);
        m_panel.addAction(&later);
        const QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_J, Qt::ControlModifier);
        EXPECT_TRUE(m_manager.GetActionContextWidgetWatcher("zeno.context.panel")->TriggerActiveActionsForWidget(&m_panel, &key));
        EXPECT_EQ(m_log, std::vector<std::string>{ "first" });
    }

    TEST_F(ShortcutRoutingTest, AnActionThatResetsTheRegistryStillHasItsKeyHandledAndSwallowed)
    {
        // A handler may throw every context away (the editor leaving a level): the watcher that ran it goes with them.
        auto* field = new KeyCounter;
        field->setParent(&m_panel);
        Assign(&m_panel);
        VqToolsFramework::ActionProperties properties;
        properties.m_name = "reset";
        // Registered by hand because the handler has to do more than log. The ASSERT stops the
        // test before the lookup below could dereference null.
        ASSERT_TRUE(m_manager.RegisterAction("zeno.context.panel", "reset", properties,
            [this]()
            {
                m_log.push_back("reset");
                // This runs while the watcher is still inside its own call, so nothing after the
                // trigger may rely on the watcher's members.
                m_manager.Reset();
            }).IsSuccess());
        m_manager.GetEditorAction("reset")->SetHotKey("Ctrl+E");
        ShowAndFocus(&m_panel, field);

        QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(m_log, std::vector<std::string>{ "reset" });
        EXPECT_EQ(field->m_keyPresses, 0) << "the key press after the handled override is swallowed";
        // Null shows that the watcher really went away during the key, so the swallowing above did
        // not depend on its survival.
        EXPECT_EQ(m_manager.GetActionContextWidgetWatcher("zeno.context.panel"), nullptr);
    }
} // namespace
