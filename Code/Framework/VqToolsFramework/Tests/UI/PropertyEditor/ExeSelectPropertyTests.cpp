#include <VqToolsFramework/UI/PropertyEditor/ExeSelectPropertyCtrl.h>

#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <VqQtComponents/Components/Widgets/BrowseEdit.h>

#include <QFileDialog>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace
{
    using namespace VqToolsFramework;

    //! Counts the write requests the control sends to the property manager.
    class WriteRequests : public PropertyEditorGUIMessagesBus::Handler
    {
    public:
        WriteRequests() { BusConnect(); }
        ~WriteRequests() override { BusDisconnect(); }
        void RequestWrite(QWidget*) override { ++m_count; }
        int m_count = 0;
    };

    class ExeSelectPropertyTest : public VqTest::EditorTest
    {
    protected:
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

    TEST_F(ExeSelectPropertyTest, ReadingANewValueReportsAUserChangeAndAWriteAndTheSameValueNothing)
    {
        EXPECT_EQ(m_handler.GetHandlerName(), 0xa2feae94u);
        QSignalSpy changes(m_control.get(), &ExeSelectPropertyCtrl::ValueChangedByUser);
        ASSERT_TRUE(m_handler.ReadValuesIntoGUI(0, m_control.get(), "/opt/tool/run", nullptr));
        EXPECT_EQ(m_control->GetValue(), QStringLiteral("/opt/tool/run"));
        EXPECT_EQ(changes.count(), 1);
        EXPECT_EQ(m_writes.m_count, 1);
        m_handler.ReadValuesIntoGUI(0, m_control.get(), "/opt/tool/run", nullptr);
        EXPECT_EQ(changes.count(), 1) << "the same text changes nothing";
    }

    TEST_F(ExeSelectPropertyTest, NonAsciiPathsTravelAsUtf8)
    {
        const VQStd::string path = "/opt/werkzeug/\xc3\xbc" "bersetzer \xe5\xb7\xa5\xe5\x85\xb7";
        m_handler.ReadValuesIntoGUI(0, m_control.get(), path, nullptr);
        VQStd::string written;
        m_handler.WriteGUIValuesIntoProperty(0, m_control.get(), written, nullptr);
        EXPECT_EQ(written, path);
        EXPECT_EQ(m_control->GetValue().size(), path.size() - 5) << "read as characters, not bytes";
    }

    TEST_F(ExeSelectPropertyTest, BrowsingSetsTheChosenFileAndCancellingChangesNothing)
    {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("tool"));
        std::ofstream(file.toStdString()) << "#!/bin/sh\n";
        QSignalSpy changes(m_control.get(), &ExeSelectPropertyCtrl::ValueChangedByUser);

        VqTest::AnswerNextModal([](QWidget* window) { static_cast<QDialog*>(window)->reject(); });
        m_control->SelectExe();
        EXPECT_TRUE(m_control->GetValue().isEmpty());
        EXPECT_EQ(changes.count(), 0);

        VqTest::AnswerNextModal(
            [file](QWidget* window)
            {
                auto* dialog = static_cast<QFileDialog*>(window);
                dialog->selectFile(file);
                QMetaObject::invokeMethod(dialog, "accept");
            });
        m_control->SelectExe();
        EXPECT_EQ(m_control->GetValue(), file);
        EXPECT_EQ(changes.count(), 2) << "the text change, then the browse itself";
    }

    TEST_F(ExeSelectPropertyTest, RegisteringHandsOneHandlerToThePropertyManager)
    {
        struct Registry : PropertyTypeRegistrationMessageBus::Handler
        {
            Registry() { BusConnect(); }
            ~Registry() override { BusDisconnect(); }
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
