/*
 * Drives the Perforce settings dialog and the trust question through their real widgets, against a
 * fake provider that is reached over the request bus. The fake keeps its settings in a table and
 * queues its answers on the tick bus, so a test has to let events run before it reads a field that
 * a fetch fills. Tests prepare the table and the fake's switches, act by key presses and clicks,
 * then compare widget text, logged warnings and the recorded calls. Several tests delete the
 * parent window during a wait, which is why they hold the dialog or handler in a QPointer.
 */
#include <VqToolsFramework/SourceControl/PerforceSettings.h>
#include <VqToolsFramework/SourceControl/QtSourceControlNotificationHandler.h>

#include <Common/RecordingTrace.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <VqCore/Component/TickBus.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

namespace
{
    using namespace VqToolsFramework;
    using Strings = std::vector<std::string>;

    //! A provider that answers setting queries from a table, later, on the tick, and records what it was asked to do.
    class FakeProvider : public SourceControlConnectionRequestBus::Handler
    {
    public:
        // Connecting here is what makes the fake answer: the dialog and the handler are given no
        // pointer to it and find it on the bus.
        FakeProvider() { BusConnect(); }
        ~FakeProvider() override { BusDisconnect(); }

        // Switches, trust answers and writes go into m_calls in the order they arrive. Reads are
        // not recorded, so the expected lists in the tests hold no entry for a fetch.
        void EnableSourceControl(bool enable) override { m_calls.push_back(std::string("EnableSourceControl ") + (enable ? "true" : "false")); }
        bool IsActive() const override { return m_state == SourceControlState::Active; }
        void EnableTrust(bool enable, VQStd::string fingerprint) override
        {
            m_calls.push_back(std::string("EnableTrust ") + (enable ? "true " : "false ") + fingerprint.c_str());
        }
        void SetConnectionSetting(const char* key, const char* value, const SourceControlSettingCallback& callback) override
        {
            // Recorded before the drop and refuse checks, so a write that gets no answer or is
            // turned down still shows up in m_calls.
            m_calls.push_back(std::string("Set ") + key + "=" + value);
            // No copy of the callback is kept on this path, so nothing in the fake can call it
            // later or keep it alive.
            if (m_dropAnswers)
            {
                return;
            }
            // Has to come before the answer is queued below: queued functions run in order, and
            // the extra work must find the caller still waiting.
            RunBeforeTheAnswer();
            if (m_refuseWrites)
            {
                // Copied by value, so the queued answer carries what the table held at the time of
                // the request. A refused write to a key that is not in the table adds a default
                // entry for it.
                const SourceControlSettingInfo kept = m_settings[key];
                VQ::TickBus::QueueFunction([callback, kept]() { callback(kept); });
                return;
            }
            // A write that is taken turns the entry into a user setting, whatever its status was
            // before, and creates it if the key is new, as with P4_new:1666_CHARSET.
            SourceControlSettingInfo info{ SourceControlSettingStatus::UserSetting, value, "" };
            m_settings[key] = info;
            VQ::TickBus::QueueFunction([callback, info]() { callback(info); });
        }
        void GetConnectionSetting(const char* key, const SourceControlSettingCallback& callback) override
        {
            if (m_dropAnswers)
            {
                return;
            }
            // A lookup with find leaves the table as it was. A missing key is answered as NotSet
            // with an empty value, which the dialog shows as an empty field that can be edited.
            const auto found = m_settings.find(key);
            const SourceControlSettingInfo info = found == m_settings.end() ? SourceControlSettingInfo{ SourceControlSettingStatus::NotSet, "", "" } : found->second;
            RunBeforeTheAnswer();
            VQ::TickBus::QueueFunction([callback, info]() { callback(info); });
        }
        SourceControlState GetSourceControlState() const override { return m_state; }
        //! Queues the given work once, ahead of the next answer, as other tick work of the editor may come first.
        void RunBeforeTheAnswer()
        {
            if (m_beforeTheAnswer)
            {
                // The exchange empties the member as the work is handed over, so the later
                // requests of the same fetch do not queue it again. A second run would delete the
                // same window twice.
                VQ::TickBus::QueueFunction(std::exchange(m_beforeTheAnswer, nullptr));
            }
        }

        std::function<void()> m_beforeTheAnswer;
        //! Lets every callback go unanswered, as a provider that stopped with the requests queued does.
        bool m_dropAnswers = false;
        //! Answers a write with the value it keeps, as a server that refuses the new one does.
        bool m_refuseWrites = false;
        std::map<std::string, SourceControlSettingInfo> m_settings;
        SourceControlState m_state = SourceControlState::Active;
        Strings m_calls;
    };

    class PerforceSettingsTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override { VQ::TickBus::AllowFunctionQueuing(true); }
        // Answers still in the queue hold callbacks from this test's dialog; dropping them keeps
        // them from running during a later test.
        void TearDown() override { VQ::TickBus::ClearQueuedEvents(); }

        //! Opens the dialog and lets its event loop fetch the settings.
        std::unique_ptr<PerforceSettings> Open()
        {
            auto dialog = std::make_unique<PerforceSettings>();
            dialog->show();
            // Tests read the fields as soon as this returns, so the queued answers must have been
            // handled within these 20 ms of events.
            QTest::qWait(20);
            return dialog;
        }
        // Looks a field up by its Qt object name and returns null if there is no such child, so
        // the names used in the tests must match those the dialog gives its widgets.
        static QLineEdit* Field(QWidget& dialog, const char* name) { return dialog.findChild<QLineEdit*>(name); }

        // Lives in the fixture, so it is connected before a test body opens a dialog and outlives
        // the dialogs that are local to that body.
        FakeProvider m_provider;
    };

    // Covers four origins of a value: a config file and the environment lock the field and explain
    // why in the tool tip, while a user setting and an unset value leave it editable with no tool
    // tip.
    TEST_F(PerforceSettingsTest, ShowsEachValueAndWhetherItMayBeChanged)
    {
        // The third member is the path of the config file. It reappears in the tool tip, here as
        // "config file: /w/.p4config."
        m_provider.m_settings["P4PORT"] = { SourceControlSettingStatus::ConfigFile, "ssl:perforce:1666", "/w/.p4config" };
        m_provider.m_settings["P4USER"] = { SourceControlSettingStatus::UserSetting, "ann", "" };
        m_provider.m_settings["P4CLIENT"] = { SourceControlSettingStatus::Environment, "ws", "" };
        auto dialog = Open();
        ASSERT_TRUE(dialog->isEnabled());
        EXPECT_EQ(dialog->windowTitle(), "Perforce Settings");
        EXPECT_EQ(dialog->size(), QSize(358, 160));
        EXPECT_TRUE(dialog->findChild<QCheckBox*>("workOnlineCheckbox")->isChecked());

        struct Case
        {
            const char* field;
            QString text;
            bool editable;
            QString toolTip;
        };
        const QString overridden = "Cannot change this value - it is currently being overridden by";
        const Case cases[] = {
            { "serverEdit", "ssl:perforce:1666", false, overridden + " config file: /w/.p4config." },
            { "userEdit", "ann", true, "" },
            { "workspaceEdit", "ws", false,
                overridden + " your system environment.  Please check your environment variables in your system's control panel" },
            { "charsetEdit", "", true, "" },
        };
        for (const Case& c : cases)
        {
            QLineEdit* field = Field(*dialog, c.field);
            ASSERT_NE(field, nullptr) << c.field;
            EXPECT_EQ(field->text(), c.text) << c.field;
            // Editable means enabled and not read-only, so a field locked in either way counts as
            // not editable.
            EXPECT_EQ(field->isEnabled() && !field->isReadOnly(), c.editable) << c.field;
            EXPECT_EQ(field->toolTip(), c.toolTip) << c.field;
        }
        // What the user sees: a field with text draws differently from an empty one of the same size.
        const QImage server = Field(*dialog, "serverEdit")->grab().toImage();
        const QImage charset = Field(*dialog, "charsetEdit")->grab().toImage();
        // A null image would also differ from the other one and let the comparison below pass
        // without anything having been drawn.
        ASSERT_FALSE(server.isNull());
        EXPECT_NE(server, charset);
    }

    TEST_F(PerforceSettingsTest, WorkingOfflineShowsOfflineAndSendsOnlyTheSwitch)
    {
        m_provider.m_settings["P4USER"] = { SourceControlSettingStatus::UserSetting, "ann", "" };
        auto dialog = Open();
        QCheckBox* online = dialog->findChild<QCheckBox*>("workOnlineCheckbox");
        online->setFocus();
        // Space toggles the checkbox that has the focus, so the change goes through the same
        // signals as a user's action.
        QTest::keyClick(online, Qt::Key_Space);
        ASSERT_FALSE(online->isChecked());
        for (const char* name : { "serverEdit", "userEdit", "workspaceEdit", "charsetEdit" })
        {
            EXPECT_EQ(Field(*dialog, name)->text(), "(offline)") << name;
            EXPECT_FALSE(Field(*dialog, name)->isEnabled()) << name;
        }
        dialog->Apply();
        // The fields hold "(offline)" at this point. That no Set call follows the switch shows
        // that this placeholder is not written as a value.
        EXPECT_EQ(m_provider.m_calls, Strings{ "EnableSourceControl false" });

        // Back online the settings are fetched again and editable fields come back.
        online->setFocus();
        QTest::keyClick(online, Qt::Key_Space);
        QTest::qWait(20);
        // The name comes from the fake's table, which the offline Apply() left untouched.
        EXPECT_EQ(Field(*dialog, "userEdit")->text(), "ann");
        EXPECT_TRUE(Field(*dialog, "userEdit")->isEnabled());
    }

    TEST_F(PerforceSettingsTest, TypedValuesAreWrittenAndTheCharsetFollowsTheNewServer)
    {
        m_provider.m_settings["P4PORT"] = { SourceControlSettingStatus::UserSetting, "old:1666", "" };
        // The charset is stored per server under P4_<port>_CHARSET. With the port old:1666 the
        // dialog reads this entry and shows utf8.
        m_provider.m_settings["P4_old:1666_CHARSET"] = { SourceControlSettingStatus::UserSetting, "utf8", "" };
        m_provider.m_settings["P4CLIENT"] = { SourceControlSettingStatus::Environment, "ws", "" };
        auto dialog = Open();
        EXPECT_EQ(Field(*dialog, "charsetEdit")->text(), "utf8");

        QLineEdit* server = Field(*dialog, "serverEdit");
        // Selecting first makes the typed text replace the old value. The user field further down
        // starts empty and needs no selection.
        server->selectAll();
        QTest::keyClicks(server, "new:1666");
        QLineEdit* charset = Field(*dialog, "charsetEdit");
        charset->selectAll();
        QTest::keyClicks(charset, "utf16");
        QLineEdit* user = Field(*dialog, "userEdit");
        QTest::keyClicks(user, "bob");
        // Expected order: the switch, the user, the port, then the charset. The charset key is
        // built from the port just typed, so utf16 goes to P4_new:1666_CHARSET and the entry of
        // old:1666 stays as it was.
        dialog->Apply();
        // The workspace comes from the environment and stays unwritten.
        EXPECT_EQ(m_provider.m_calls, (Strings{ "EnableSourceControl true", "Set P4USER=bob", "Set P4PORT=new:1666", "Set P4_new:1666_CHARSET=utf16" }));
        // ApplySetting() returns false when it writes nothing, here because the field is locked by
        // the environment.
        EXPECT_FALSE(dialog->ApplySetting("P4CLIENT"));
        Field(*dialog, "userEdit")->clear();
        EXPECT_FALSE(dialog->ApplySetting("P4USER")) << "an empty value is not written";
    }

    // The dialog has closed with Ok by the time the writes are answered, so a write the provider refused or never
    // answered is told in the log; otherwise the person takes the typed values for the ones in use.
    TEST_F(PerforceSettingsTest, AWriteTheProviderRefusedOrLeftUnansweredIsReported)
    {
        struct Case
        {
            const char* name;
            bool refuse;
            bool drop;
            Strings warnings;
        };
        // Refused and unanswered writes are expected to give the same two warnings, user first and
        // then port, as the dialog writes them in that order.
        const Strings notWritten{ "Source Control: The Perforce setting P4USER was not written: the provider did not take the new value.",
                                  "Source Control: The Perforce setting P4PORT was not written: the provider did not take the new value." };
        for (const Case& c : { Case{ "taken", false, false, {} }, Case{ "refused", true, false, notWritten }, Case{ "unanswered", false, true, notWritten } })
        {
            SCOPED_TRACE(c.name);
            m_provider.m_settings["P4USER"] = { SourceControlSettingStatus::UserSetting, "ann", "" };
            m_provider.m_settings["P4PORT"] = { SourceControlSettingStatus::UserSetting, "old:1666", "" };
            // Both switches go back before the dialog opens, because the fetch must succeed for
            // the fields to be editable. They are set to the row's values once the typing is done,
            // so they affect the writes alone.
            m_provider.m_refuseWrites = false;
            m_provider.m_dropAnswers = false;
            auto dialog = Open();
            for (const auto& [name, text] : { std::pair{ "userEdit", "bob" }, std::pair{ "serverEdit", "new:1666" } })
            {
                QLineEdit* field = Field(*dialog, name);
                field->selectAll();
                QTest::keyClicks(field, text);
            }
            m_provider.m_refuseWrites = c.refuse;
            m_provider.m_dropAnswers = c.drop;
            // Created right before Apply(), so the comparison covers the warnings of the writes
            // and not those of opening the dialog.
            VqTest::RecordingTrace trace;
            dialog->Apply();
            EXPECT_EQ(trace.Warnings(), c.warnings);
            // m_calls grows over the rows, so just its last entry is compared. The port is the
            // last write because the workspace and charset fields are empty and empty values are
            // not written.
            EXPECT_EQ(m_provider.m_calls.back(), "Set P4PORT=new:1666") << "a refused write does not stop the next";
        }
    }

    // A provider that stops lets the dialog's callbacks go unanswered. The wait ends then instead of at its
    // time limit, and a value read before is not shown as the provider's answer.
    TEST_F(PerforceSettingsTest, AnswersTheProviderLetsGoEndTheWaitAndLeaveNoEarlierValueShown)
    {
        m_provider.m_settings["P4USER"] = { SourceControlSettingStatus::UserSetting, "ann", "" };
        m_provider.m_settings["P4PORT"] = { SourceControlSettingStatus::UserSetting, "old:1666", "" };
        auto dialog = Open();
        QLineEdit* user = Field(*dialog, "userEdit");
        ASSERT_EQ(user->text(), "ann");
        // Started before the first unanswered request, so the limit checked below covers the write
        // and the fetch that follows it together.
        QElapsedTimer waited;
        waited.start();
        m_provider.m_dropAnswers = true;
        user->selectAll();
        QTest::keyClicks(user, "bob");
        EXPECT_FALSE(dialog->ApplySetting("P4USER")) << "an unanswered write did not succeed";

        QCheckBox* online = dialog->findChild<QCheckBox*>("workOnlineCheckbox");
        online->setFocus();
        QTest::keyClick(online, Qt::Key_Space);
        // Two toggles go offline and back online, which starts a new fetch while the provider
        // drops its answers.
        QTest::keyClick(online, Qt::Key_Space);
        // The fields read "(offline)" after the first toggle, so the fetch is over once that text
        // is gone and the dialog is enabled again.
        ASSERT_TRUE(QTest::qWaitFor([&]() { return dialog->isEnabled() && user->text() != "(offline)"; }, 5000));
        EXPECT_LT(waited.elapsed(), 30000) << "the waits ran to their time limit";
        for (const char* name : { "serverEdit", "userEdit", "workspaceEdit", "charsetEdit" })
        {
            QLineEdit* field = Field(*dialog, name);
            // The table still holds "ann" and "old:1666", but no answer carried them to the
            // dialog. Showing either, or the typed "bob", would present a value the provider did
            // not confirm.
            EXPECT_EQ(field->text(), "") << name;
            EXPECT_FALSE(field->isEnabled()) << name << ": shown as unreadable, not editable";
        }
    }

    // The dialog waits for the provider's answers while the editor's events and tick work go on; the window
    // under it may close meanwhile. The dialog then goes with it and nothing is done on its behalf afterwards.
    TEST_F(PerforceSettingsTest, TheWindowMayCloseWhileTheDialogWaitsForAnAnswer)
    {
        struct Case
        {
            const char* name;
            bool whileApplying;
        };
        for (const Case& c : { Case{ "while the settings are fetched", false }, Case{ "while a setting is written", true } })
        {
            SCOPED_TRACE(c.name);
            m_provider.m_calls.clear();
            m_provider.m_settings["P4USER"] = { SourceControlSettingStatus::UserSetting, "ann", "" };
            auto* window = new QWidget();
            // The dialog is a child of the window, so deleting the window deletes it too. The
            // QPointer then turns null, which is how the test can tell without touching freed
            // memory.
            QPointer<PerforceSettings> dialog = new PerforceSettings(window);
            if (!c.whileApplying)
            {
                // Set before show(), so it is queued ahead of the answer to the first setting
                // fetched, and the window goes while the dialog waits for that answer.
                m_provider.m_beforeTheAnswer = [window]() { delete window; };
            }
            dialog->show();
            QTest::qWait(20);
            if (c.whileApplying)
            {
                ASSERT_FALSE(dialog.isNull());
                QLineEdit* user = Field(*dialog, "userEdit");
                user->selectAll();
                QTest::keyClicks(user, "bob");
                // Set after the fetch has finished, so the next request to use it is the first
                // write, P4USER. The dialog is destroyed inside Apply(), which must return without
                // using its members again.
                m_provider.m_beforeTheAnswer = [window]() { delete window; };
                dialog->Apply();
            }
            EXPECT_TRUE(dialog.isNull());
            // Gives the answers still in the queue time to run. Their callbacks were made for a
            // dialog that no longer exists and must do nothing.
            QTest::qWait(20);
            // Only the first of the writes was asked for: the dialog went while it waited for its answer.
            EXPECT_EQ(m_provider.m_calls, c.whileApplying ? (Strings{ "EnableSourceControl true", "Set P4USER=bob" }) : Strings{});
        }
    }

    TEST_F(PerforceSettingsTest, OkAcceptsAndEscapeRejects)
    {
        auto dialog = Open();
        // exec() blocks until the dialog closes, so the click is scheduled beforehand and runs
        // inside the event loop that exec() starts.
        QTimer::singleShot(0, [&]() { dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click(); });
        EXPECT_EQ(dialog->exec(), QDialog::Accepted);
        QTimer::singleShot(0, [&]() { QTest::keyClick(dialog.get(), Qt::Key_Escape); });
        EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    }

    // Yes leads to one call that trusts the fingerprint. No records the refusal and then switches
    // source control off, in that order.
    TEST_F(PerforceSettingsTest, TheTrustQuestionIsAnsweredThroughTheProvider)
    {
        struct Case
        {
            QMessageBox::StandardButton answer;
            Strings calls;
        };
        const Case cases[] = {
            { QMessageBox::Yes, { "EnableTrust true AB:CD" } },
            { QMessageBox::No, { "EnableTrust false AB:CD", "EnableSourceControl false" } },
        };
        QWidget window;
        QtSourceControlNotificationHandler handler(&window);
        SourceControlNotificationBus::Broadcast(&SourceControlNotifications::RequestTrust, "AB:CD");
        EXPECT_TRUE(m_provider.m_calls.empty()) << "not listening before Init";
        handler.Init();
        for (const Case& c : cases)
        {
            m_provider.m_calls.clear();
            QString shown;
            // Registered before the broadcast, because the broadcast does not return until the
            // message box has been answered.
            VqTest::AnswerNextModal([&](QWidget* window)
                {
                    auto* box = qobject_cast<QMessageBox*>(window);
                    ASSERT_NE(box, nullptr);
                    shown = box->text();
                    // With No as the default button, pressing Enter without reading the question
                    // does not establish trust.
                    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
                    box->button(c.answer)->click();
                });
            SourceControlNotificationBus::Broadcast(&SourceControlNotifications::RequestTrust, "AB:CD");
            // Checked after the box has closed, using the copy of its text. If no box had opened,
            // the copy would be empty and this would fail.
            EXPECT_EQ(shown, "The fingerprint for the key sent to your client is:\n\nAB:CD\n\nEstablish Trust?");
            EXPECT_EQ(m_provider.m_calls, c.calls);
        }
        handler.Shutdown();
    }

    //! The trust question waits under the editor's window, which may close meanwhile (taking the handler along):
    //! a key nobody said yes to is not trusted.
    TEST_F(PerforceSettingsTest, TheWindowMayCloseWhileTheTrustQuestionIsOpen)
    {
        QPointer<QWidget> window = new QWidget();
        QPointer<QtSourceControlNotificationHandler> handler = new QtSourceControlNotificationHandler(window);
        handler->Init();
        bool asked = false;
        VqTest::AnswerNextModal([&](QWidget* question)
            {
                // Remembers that a message box really was open when the window was deleted;
                // otherwise the test could pass without the question having been asked.
                asked = qobject_cast<QMessageBox*>(question) != nullptr;
                delete window.data();
            });
        SourceControlNotificationBus::Broadcast(&SourceControlNotifications::RequestTrust, "AB:CD");
        EXPECT_TRUE(asked);
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(handler.isNull());
        // Closing the window counts as No: the same two calls are expected as for that button,
        // although the handler is deleted while its question is still open.
        EXPECT_EQ(m_provider.m_calls, (Strings{ "EnableTrust false AB:CD", "EnableSourceControl false" }));
        m_provider.m_calls.clear();
        SourceControlNotificationBus::Broadcast(&SourceControlNotifications::RequestTrust, "AB:CD");
        EXPECT_TRUE(m_provider.m_calls.empty()) << "the handler went with the window";
    }
} // namespace
