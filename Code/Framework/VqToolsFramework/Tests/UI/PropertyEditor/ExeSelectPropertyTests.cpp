/*
 * Tests the control that edits the path of an executable, together with its handler. Values go in
 * through the handler and come back out through it, while typing, browsing or SetValueUser counts
 * as a user change that sends a write request over a message bus. The fixture listens on that bus,
 * so tests can tell silent updates from edits. Several tests destroy the control from inside its
 * own file dialog or write request and check that the call still returns.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/PropertyEditor/ExeSelectPropertyCtrl.h>

#include <Common/ReflectionApplicationStub.h>

#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <VqQtComponents/Components/Widgets/BrowseEdit.h>

#include <QFileDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

namespace
{
    using namespace VqToolsFramework;

    struct Tool
    {
        VQ_TYPE_INFO(Tool, "{6A1F0C52-8E3B-4D97-B2C4-5E7F9A0B1C23}")
        VQStd::string m_path;
    };

    //! Counts the write requests the control sends to the property manager.
    class WriteRequests : public PropertyEditorGUIMessagesBus::Handler
    {
    public:
        WriteRequests() { BusConnect(); }
        ~WriteRequests() override { BusDisconnect(); }
        void RequestWrite(QWidget*) override
        {
            // Counted before the callback runs, because the callback may destroy the control that
            // sent the request. The count lives in this listener and survives that.
            ++m_count;
            if (m_onWrite)
            {
                m_onWrite();
            }
        }
        int m_count = 0;
        //! What the owner does when it hears of the write: the inspector may close the row's editor then.
        std::function<void()> m_onWrite;
    };

    class ExeSelectPropertyTest : public VqTest::EditorTest
    {
    protected:
        // The handler is used in the initializer list, so it must stay declared before m_control.
        // The listener is declared last and is disconnected before the control is destroyed.
        ExeSelectPropertyTest()
            : m_control(static_cast<ExeSelectPropertyCtrl*>(m_handler.CreateGUI(nullptr)))
        {
            m_control->resize(300, 24);
            m_control->show();
        }

        ExeSelectPropertyHandler m_handler;
        std::unique_ptr<ExeSelectPropertyCtrl> m_control;
        WriteRequests m_writes;
    };

    // Reading a value into the control raises no signal and no request, while one typed key raises
    // one of each. The key is appended to the text, so "/opt/tool/run" becomes "/opt/tool/runx".
    TEST_F(ExeSelectPropertyTest, ShowingAValueIsNoUserChangeAndWritesNothing)
    {
        EXPECT_EQ(m_handler.GetHandlerName(), 0xa2feae94u);
        QSignalSpy changes(m_control.get(), &ExeSelectPropertyCtrl::ValueChangedByUser);
        ASSERT_TRUE(m_handler.ReadValuesIntoGUI(0, m_control.get(), "/opt/tool/run", nullptr));
        EXPECT_EQ(m_control->GetValue(), QStringLiteral("/opt/tool/run"));
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(m_writes.m_count, 0);
        m_control->browseEdit()->setFocus();
        QTest::keyClick(m_control->browseEdit()->lineEdit(), Qt::Key_X);
        EXPECT_EQ(m_control->GetValue(), QStringLiteral("/opt/tool/runx"));
        EXPECT_EQ(changes.count(), 1) << "typing is a user change";
        EXPECT_EQ(m_writes.m_count, 1);
    }

    // If showing the value counted as an edit, the single text in the control could be written to
    // both objects and one path would be lost. The editor is attached before the values are read
    // so that it would notice such a write.
    TEST_F(ExeSelectPropertyTest, ShowingSeveralObjectsKeepsEachObjectsPath)
    {
        VqTest::ReflectionApplicationStub app;
        app.Serialize().Class<Tool>()->Field("path", &Tool::m_path);
        Tool first{ "/opt/first" };
        Tool second{ "/opt/second" };
        VqTest::ObjectTree tree(app.Serialize(), std::vector<Tool*>{ &first, &second });
        VqTest::HandlerOwningEditor editor(m_handler, m_control.get(), tree.Field("path"));
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), tree.Field("path"));
        EXPECT_EQ(first.m_path, "/opt/first");
        EXPECT_EQ(second.m_path, "/opt/second");
        EXPECT_EQ(editor.m_writes, 0);
    }

    TEST_F(ExeSelectPropertyTest, NonAsciiPathsTravelAsUtf8)
    {
        // The literal is split after \xbc because a hex escape takes as many hex digits as follow,
        // and the "be" of the next word would be read as part of it.
        const VQStd::string path = "/opt/werkzeug/\xc3\xbc" "bersetzer \xe5\xb7\xa5\xe5\x85\xb7";
        m_handler.ReadValuesIntoGUI(0, m_control.get(), path, nullptr);
        VQStd::string written;
        m_handler.WriteGUIValuesIntoProperty(0, m_control.get(), written, nullptr);
        EXPECT_EQ(written, path);
        // QString counts UTF-16 units. One two-byte and two three-byte sequences shrink to one
        // unit each, which saves 1 + 2 + 2 = 5.
        EXPECT_EQ(m_control->GetValue().size(), path.size() - 5) << "read as characters, not bytes";
    }

    TEST_F(ExeSelectPropertyTest, BrowsingSetsTheChosenFileAndCancellingChangesNothing)
    {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("tool"));
        std::ofstream(file.toStdString()) << "#!/bin/sh\n";
        QSignalSpy changes(m_control.get(), &ExeSelectPropertyCtrl::ValueChangedByUser);

        // The answer has to be set up before SelectExe, which doesn't return until its dialog is
        // closed.
        VqTest::AnswerNextModal([](QWidget* window) { static_cast<QDialog*>(window)->reject(); });
        m_control->SelectExe();
        EXPECT_TRUE(m_control->GetValue().isEmpty());
        EXPECT_EQ(changes.count(), 0);

        VqTest::AnswerNextModal(
            [file](QWidget* window)
            {
                auto* dialog = static_cast<QFileDialog*>(window);
                dialog->selectFile(file);
                // accept is protected in QFileDialog, so it is called by name through the
                // meta-object system.
                QMetaObject::invokeMethod(dialog, "accept");
            });
        m_control->SelectExe();
        EXPECT_EQ(m_control->GetValue(), file);
        EXPECT_EQ(changes.count(), 2) << "the text change, then the browse itself";
    }

    TEST_F(ExeSelectPropertyTest, TheControlMayCloseWhileItsFileDialogIsOpen)
    {
        QPointer<ExeSelectPropertyCtrl> control = m_control.get();
        bool answered = false;
        // As the inspector rebuilding its rows while the dialog runs its event loop: the dialog is the control's child.
        VqTest::AnswerNextModal(
            [&](QWidget*)
            {
                answered = true;
                // Deletes the control, and with it the dialog, while SelectExe is still on the
                // stack. That call must then return without touching its own members.
                m_control.reset();
            });
        control->SelectExe();
        EXPECT_TRUE(answered);
        EXPECT_TRUE(control.isNull());
    }

    TEST_F(ExeSelectPropertyTest, TheControlMayCloseWhileItsNewValueIsWritten)
    {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("tool"));
        std::ofstream(file.toStdString()) << "#!/bin/sh\n";
        // All three actions have the same std::function type, which lets the loop below put them
        // in one braced list.
        const std::function<void(ExeSelectPropertyCtrl*)> browse = [&file](ExeSelectPropertyCtrl* control)
        {
            VqTest::AnswerNextModal(
                [file](QWidget* window)
                {
                    auto* dialog = static_cast<QFileDialog*>(window);
                    dialog->selectFile(file);
                    QMetaObject::invokeMethod(dialog, "accept");
                });
            control->SelectExe();
        };
        const std::function<void(ExeSelectPropertyCtrl*)> setByUser = [](ExeSelectPropertyCtrl* control)
        { control->SetValueUser(QStringLiteral("/opt/tool/new")); };
        const std::function<void(ExeSelectPropertyCtrl*)> type = [](ExeSelectPropertyCtrl* control)
        {
            control->show();
            control->browseEdit()->setFocus();
            QTest::keyClick(control->browseEdit()->lineEdit(), Qt::Key_X);
        };
        for (const auto& change : { browse, setByUser, type })
        {
            // The previous pass destroyed its control, so each action starts with a new one. The
            // callback is set only afterwards and the count restarts at zero.
            m_control.reset(static_cast<ExeSelectPropertyCtrl*>(m_handler.CreateGUI(nullptr)));
            QPointer<ExeSelectPropertyCtrl> control = m_control.get();
            m_writes.m_count = 0;
            m_writes.m_onWrite = [this] { m_control.reset(); };
            change(control.data());
            // A browse announces two changes when the control lives on. Here the control is gone
            // with the first request, and no second one may follow.
            EXPECT_EQ(m_writes.m_count, 1);
            EXPECT_TRUE(control.isNull());
        }
        m_writes.m_onWrite = nullptr;
    }

    TEST_F(ExeSelectPropertyTest, RegisteringHandsOneHandlerToThePropertyManager)
    {
        struct Registry : PropertyTypeRegistrationMessageBus::Handler
        {
            Registry() { BusConnect(); }
            ~Registry() override { BusDisconnect(); }
            // Takes ownership as the property manager would, so the handler is deleted at the end
            // of the test. The registry must be connected before the registration call, or the
            // handler would reach no one.
            void RegisterPropertyType(PropertyHandlerBase* handler) override { m_handlers.emplace_back(handler); }
            void UnregisterPropertyType(PropertyHandlerBase*) override {}
            PropertyHandlerBase* ResolvePropertyHandler(VQ::u32, const VQ::Uuid&) override { return nullptr; }
            std::vector<std::unique_ptr<PropertyHandlerBase>> m_handlers;
        } registry;
        RegisterExeSelectPropertyHandler();
        ASSERT_EQ(registry.m_handlers.size(), 1u);
        EXPECT_EQ(registry.m_handlers[0]->GetHandlerName(), 0xa2feae94u);
        EXPECT_TRUE(registry.m_handlers[0]->AutoDelete());
    }
} // namespace
