/*
 * Sets, replaces and removes shortcuts as text, ties widgets to action contexts, and checks the
 * outcome on the QAction, on the widget's property or through simulated key presses. The fixture
 * puts a hot key manager on top of a fake action manager, so a test first adds its actions or
 * contexts to the fake and then calls the manager by identifier. Two tests also create the
 * registration helper, reach it through VQ::Interface and broadcast the registration hook, since
 * bindings asked for earlier are held until then. The last test runs without the fixture, so that
 * the interfaces are absent and the asserts can be compared.
 */
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManager.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyWidgetRegistrationHelper.h>

#include <ActionManager/FakeActionManager.h>
#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::HotKeyManager;

    class HotKeyManagerTest : public VqTest::EditorTest
    {
    protected:
        static std::string Error(const VqToolsFramework::HotKeyManagerOperationResult& result)
        {
            // The text is copied into the returned string, so it does not depend on the result
            // afterwards. Success gets a marker of its own, which makes an unexpected success show
            // up as a readable mismatch.
            return result.IsSuccess() ? "<success>" : result.GetError().c_str();
        }
        // An unset property reads as an empty string here, so the tests that need to know whether
        // the tag exists at all ask isValid() on the property instead.
        static QString Tag(const QWidget& widget) { return widget.property("ActionContextWidgetIdentifier").toString(); }

        // Declared ahead of the manager, so it is constructed first and destroyed last. A manager
        // constructed without the action manager interfaces raises asserts, as the last test
        // shows.
        VqTest::FakeActionManager m_actions;
        HotKeyManager m_manager;
    };

    TEST_F(HotKeyManagerTest, AHotKeyFiresItsActionOnlyInTheWidgetsOfItsContext)
    {
        QAction* duplicate = m_actions.Add("duplicate");
        QWidget panel;
        auto* field = new QWidget(&panel);
        field->setFocusPolicy(Qt::StrongFocus);
        // The action is attached to the panel and not to the field. The key presses below go to
        // the field, so they reach the action only because the shortcut context takes in the
        // children of the panel.
        panel.addAction(duplicate);
        QWidget elsewhere;
        elsewhere.setFocusPolicy(Qt::StrongFocus);
        panel.show();
        elsewhere.show();

        ASSERT_TRUE(m_manager.SetActionHotKey("duplicate", "Ctrl+A").IsSuccess());
        // Setting a second hot key replaces the first instead of adding an alternative: Ctrl+A
        // must be dead below and Ctrl+D must fire once.
        ASSERT_TRUE(m_manager.SetActionHotKey("duplicate", "Ctrl+D").IsSuccess());
        EXPECT_EQ(duplicate->shortcut(), QKeySequence("Ctrl+D"));
        EXPECT_EQ(duplicate->shortcutContext(), Qt::WidgetWithChildrenShortcut);
        EXPECT_TRUE(duplicate->toolTip().contains("Ctrl+D")) << duplicate->toolTip().toStdString();

        QSignalSpy triggered(duplicate, &QAction::triggered);
        // Qt matches shortcuts against the active window and the focused widget, so the panel has
        // to be active and the field focused before any key is sent.
        ASSERT_TRUE(VqTest::ShowActive(panel));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(triggered.count(), 0) << "the first hot key was replaced";
        QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(triggered.count(), 1);
        ASSERT_TRUE(VqTest::ShowActive(elsewhere));
        elsewhere.setFocus();
        QTest::keyClick(&elsewhere, Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(triggered.count(), 1) << "outside the panel the shortcut does not act";
    }

    TEST_F(HotKeyManagerTest, HotKeysAreCheckedBeforeAnythingChanges)
    {
        QAction* action = m_actions.Add("a");
        // This valid hot key is the state that each refused request in the table must leave
        // untouched.
        ASSERT_TRUE(m_manager.SetActionHotKey("a", "1").IsSuccess());
        struct Case
        {
            const char* action;
            const char* hotKey;
            bool remove;
            const char* error;
        };
        // Each row has one thing wrong, either the action or the hot key text, so its message
        // shows which check refused it. Setting and removing share the checks but word the message
        // differently.
        const Case cases[] = {
            { "none", "Ctrl+D", false, "HotKey Manager - Could not set hotkey \"Ctrl+D\" to action \"none\" - action could not be found." },
            { "a", "Ctrl+Nonsense", false, "HotKey Manager - Could not set hotkey \"Ctrl+Nonsense\" to action \"a\" - hotkey not valid." },
            { "none", "[", true, "HotKey Manager - Could not remove hotkey \"[\" from action \"none\" - action could not be found." },
            { "a", "Ctrl+Nonsense", true, "HotKey Manager - Could not remove hotkey \"Ctrl+Nonsense\" from action \"a\" - hotkey not valid." },
            // Qt keeps the chords it can read beside one it cannot, and only the first four.
            { "a", "Ctrl+D, Nonsense", false, "HotKey Manager - Could not set hotkey \"Ctrl+D, Nonsense\" to action \"a\" - hotkey not valid." },
            { "a", "Ctrl+1, Ctrl+2, Ctrl+3, Ctrl+4, Ctrl+5", false,
              "HotKey Manager - Could not set hotkey \"Ctrl+1, Ctrl+2, Ctrl+3, Ctrl+4, Ctrl+5\" to action \"a\" - hotkey not valid." },
            { "a", "Nonsense, Ctrl+D", true, "HotKey Manager - Could not remove hotkey \"Nonsense, Ctrl+D\" from action \"a\" - hotkey not valid." },
        };
        for (const Case& c : cases)
        {
            const auto result = c.remove ? m_manager.RemoveActionHotKey(c.action, c.hotKey) : m_manager.SetActionHotKey(c.action, c.hotKey);
            EXPECT_EQ(Error(result), c.error);
            EXPECT_EQ(action->shortcut(), QKeySequence("1")) << c.hotKey;
        }

        // Another text than the recorded one still removes the hot key.
        EXPECT_TRUE(m_manager.RemoveActionHotKey("a", "]").IsSuccess());
        EXPECT_TRUE(action->shortcut().isEmpty());
        // The action has no hot key left at this point, and removing with an empty text still
        // succeeds.
        EXPECT_TRUE(m_manager.RemoveActionHotKey("a", "").IsSuccess());
        ASSERT_TRUE(m_manager.SetActionHotKey("a", "[").IsSuccess());
        // An empty text is valid and clears the shortcut, whereas a text that cannot be read is
        // refused.
        ASSERT_TRUE(m_manager.SetActionHotKey("a", "").IsSuccess());
        EXPECT_TRUE(action->shortcut().isEmpty());

        // Sequences of chords Qt reads whole, commas as keys among them, are taken.
        for (const char* chords : { "Ctrl+K, Ctrl+C", "Ctrl+,", "Ctrl+K, Ctrl+,", "Ctrl+1, Ctrl+2, Ctrl+3, Ctrl+4" })
        {
            ASSERT_TRUE(m_manager.SetActionHotKey("a", chords).IsSuccess()) << chords;
            // The expected value is parsed from the same text: "Ctrl+," is one chord on the comma
            // key, and "Ctrl+K, Ctrl+," is two chords, of which the second is on the comma key.
            EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromUtf8(chords), QKeySequence::NativeText)) << chords;
        }

        // Forgetting the recorded texts leaves the shortcuts applied.
        ASSERT_TRUE(m_manager.SetActionHotKey("a", "Ctrl+D").IsSuccess());
        m_manager.Reset();
        EXPECT_EQ(action->shortcut(), QKeySequence("Ctrl+D"));
    }

    TEST_F(HotKeyManagerTest, WidgetsJoinAndLeaveTheirContextThroughItsWatcher)
    {
        VqTest::ContextWatcher* viewport = m_actions.AddContext("viewport");
        VqTest::ContextWatcher* outliner = m_actions.AddContext("outliner");
        QWidget widget;
        // The event is delivered synchronously through the widget's event filters, so the counters
        // of the watchers tell right afterwards which of them are installed.
        const auto poke = [&widget]
        {
            QEvent user(QEvent::User);
            QCoreApplication::sendEvent(&widget, &user);
        };

        EXPECT_EQ(Error(m_manager.AssignWidgetToActionContext("none", &widget)),
                  "HotKey Manager - Could not assign widget to action context \"none\" - action context widget watcher could not be found.");
        // A refused assignment must not leave a tag behind.
        EXPECT_FALSE(widget.property("ActionContextWidgetIdentifier").isValid());
        EXPECT_EQ(Error(m_manager.RemoveWidgetFromActionContext("none", &widget)),
                  "HotKey Manager - Could not remove widget from action context \"none\" - action context widget watcher could not be found.");

        ASSERT_TRUE(m_manager.AssignWidgetToActionContext("viewport", &widget).IsSuccess());
        ASSERT_TRUE(m_manager.AssignWidgetToActionContext("outliner", &widget).IsSuccess());
        // The second assignment overwrites the tag but leaves the first watcher installed, so a
        // single event is counted once by each context.
        EXPECT_EQ(Tag(widget), "outliner");
        poke();
        EXPECT_EQ(viewport->m_userEvents, 1);
        EXPECT_EQ(outliner->m_userEvents, 1);

        // The tag goes whatever it named; only the given context's watcher is uninstalled.
        ASSERT_TRUE(m_manager.RemoveWidgetFromActionContext("viewport", &widget).IsSuccess());
        EXPECT_FALSE(widget.property("ActionContextWidgetIdentifier").isValid());
        poke();
        EXPECT_EQ(viewport->m_userEvents, 1);
        EXPECT_EQ(outliner->m_userEvents, 2);
    }

    TEST_F(HotKeyManagerTest, BindingsAskedForBeforeTheLastRegistrationHookWaitForIt)
    {
        VqToolsFramework::HotKeyWidgetRegistrationHelper helper;
        auto* registration = VQ::Interface<VqToolsFramework::HotKeyWidgetRegistrationInterface>::Get();
        // Constructing the helper is enough to publish it; the calls below go through the
        // interface.
        ASSERT_EQ(registration, &helper);
        QWidget early;
        QWidget lost;
        QWidget late;

        // The context exists only once the hooks have run.
        registration->AssignWidgetToActionContext("viewport", &early);
        registration->AssignWidgetToActionContext("missing", &lost);
        // The request is held back without a tag, because the watcher of the context does not
        // exist yet.
        EXPECT_FALSE(early.property("ActionContextWidgetIdentifier").isValid());
        m_actions.AddContext("viewport");
        VqToolsFramework::ActionManagerRegistrationNotificationBus::Broadcast(
            &VqToolsFramework::ActionManagerRegistrationNotifications::OnPostActionManagerRegistrationHook);
        EXPECT_EQ(Tag(early), "viewport");
        // A held binding whose context is still unknown at the hook is not applied, and it does
        // not stop the others.
        EXPECT_FALSE(lost.property("ActionContextWidgetIdentifier").isValid());

        // Once the hook has run, a binding takes effect within the call, with no further
        // broadcast.
        registration->AssignWidgetToActionContext("viewport", &late);
        EXPECT_EQ(Tag(late), "viewport");
    }

    TEST_F(HotKeyManagerTest, AWidgetDestroyedWhileItsBindingWaitsIsLeftOut)
    {
        VqToolsFramework::HotKeyWidgetRegistrationHelper helper;
        auto* registration = VQ::Interface<VqToolsFramework::HotKeyWidgetRegistrationInterface>::Get();
        ASSERT_EQ(registration, &helper);
        QWidget kept;
        auto* closed = new QWidget();
        // The widget that is deleted is queued first, so the broadcast has to get past its entry
        // before it reaches the one that is kept.
        registration->AssignWidgetToActionContext("viewport", closed);
        registration->AssignWidgetToActionContext("viewport", &kept);
        delete closed;

        m_actions.AddContext("viewport");
        VqToolsFramework::ActionManagerRegistrationNotificationBus::Broadcast(
            &VqToolsFramework::ActionManagerRegistrationNotifications::OnPostActionManagerRegistrationHook);
        EXPECT_EQ(Tag(kept), "viewport");
    }

    TEST(HotKeyManagerStartTest, MissingInterfacesAreAsserted)
    {
        // Declared outside the inner scope, so it records from before the manager is constructed
        // until after it is destroyed.
        VqTest::RecordingTrace trace;
        {
            HotKeyManager manager;
            VqToolsFramework::HotKeyWidgetRegistrationHelper helper;
            EXPECT_EQ(VQ::Interface<VqToolsFramework::HotKeyManagerInterface>::Get(), &manager);
            // Without an action manager the request reports failure and raises no further assert.
            EXPECT_FALSE(manager.SetActionHotKey("a", "1").IsSuccess());
        }
        EXPECT_EQ(VQ::Interface<VqToolsFramework::HotKeyManagerInterface>::Get(), nullptr);
        {
            // The earlier manager withdrew from the interface when it was destroyed, so this
            // helper finds none and raises the third assert.
            VqToolsFramework::HotKeyWidgetRegistrationHelper orphan;
        }
        // The comparison is exact in order and number: two asserts from the manager, one from the
        // orphan, and none from the helper that found a manager.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{
                                       "HotKeyManager - Could not retrieve instance of ActionManagerInterface",
                                       "HotKeyManager - Could not retrieve instance of ActionManagerInternalInterface",
                                       "HotKeyWidgetRegistrationHelper - could not get HotKeyManagerInterface on HotKeyWidgetRegistrationHelper construction.",
                                   }));
    }
} // namespace
