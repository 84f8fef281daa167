/*
 * Drives the string combo box property handler through a real Qt control, with small reflected
 * objects as the data behind it. Build turns objects into a property node and pushes first its
 * attributes and then its value into the control. From there a test acts on the control as a user
 * would, and a listener on the message bus plays the owning editor by sending each write request
 * back through the handler into the objects. The last two tests let that editor destroy the
 * control while the combo box is still handling a key press.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyStringComboBoxCtrl.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/ShowWidget.h>

#include <VqCore/Serialization/EditContext.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace StringComboBoxHandlerTests
{
    using namespace VqToolsFramework;
    using Strings = VQStd::vector<VQStd::string>;

    constexpr VQ::u32 StringListId = 0xdf80b99c;
    constexpr VQ::u32 EditButtonCallbackId = 0x07949bc0;
    constexpr VQ::u32 EditButtonVisibleId = 0xa623b354;

    struct Named
    {
        VQ_TYPE_INFO(Named, "{AE4C7095-6F81-42A3-9EC5-4A5B6C7D8E01}")
        VQStd::string m_name = "A";
        // Succeeds with "B" whatever it is given, so an object that starts with the default "A"
        // must change once the button has done its work.
        PropertyStringComboBoxCtrl::EditOutcome Pick(VQStd::string) { return PropertyStringComboBoxCtrl::EditOutcome::Success("B"); }
    };

    // Listens on the bus from construction to destruction. The tests create it after Build, so the
    // log holds nothing from the first display of the value.
    class Recorder : public PropertyEditorGUIMessagesBus::Handler
    {
    public:
        Recorder(PropertyHandlerBase& handler, QWidget* widget, InstanceDataNode* node)
            : m_handler(handler)
            , m_widget(widget)
            , m_node(node)
        {
            BusConnect();
        }
        ~Recorder() override { BusDisconnect(); }
        void RequestWrite(QWidget* editorGUI) override
        {
            // Logged before the handler runs, so "write" stands ahead of anything that the write
            // itself sets off.
            m_log.push_back("write");
            m_handler.WriteGUIValuesIntoProperty_Internal(editorGUI, m_node);
        }
        void OnEditingFinished(QWidget*) override { m_log.push_back("finished"); }
        PropertyHandlerBase& m_handler;
        QWidget* m_widget;
        InstanceDataNode* m_node;
        std::vector<std::string> m_log;
    };

    class StringComboBoxHandlerTest : public VqTest::EditorTest
    {
    protected:
        StringComboBoxHandlerTest()
        {
            // The field is reflected before the edit context is filled, as the edit data below
            // describes this same member.
            m_app.Serialize().Class<Named>()->Field("name", &Named::m_name);
            m_app.Serialize().CreateEditContext()->Class<Named>("Named", "")
                ->DataElement(0x858d0ae9, &Named::m_name, "Name", "")
                ->Attribute(VQ::AttributeId(StringListId), Strings{ "A", "---", "B", "B" })
                ->Attribute(VQ::AttributeId(EditButtonCallbackId), &Named::Pick)
                ->Attribute(VQ::AttributeId(EditButtonVisibleId), true);
            // Created without a parent, so the unique_ptr is its only owner until a test gives the
            // control to a host widget.
            m_control.reset(static_cast<PropertyStringComboBoxCtrl*>(m_handler.CreateGUI(nullptr)));
        }

        // All objects are added as roots before the hierarchy is built, so that one "name" node
        // stands for all of them. The returned pointer refers into m_hierarchy and is good only as
        // long as that hierarchy is left as it is.
        InstanceDataNode* Build(std::vector<Named*> objects)
        {
            for (Named* object : objects)
            {
                m_hierarchy.AddRootInstance(object, VQ::VqTypeInfo<Named>::Uuid());
            }
            m_hierarchy.Build(&m_app.Serialize(), 0);
            InstanceDataNode* node = &m_hierarchy.GetChildren().front();
            // The attributes bring the list of choices, and the value is looked up in that list.
            // Reading first would look for "A" in an empty combo box.
            m_handler.ConsumeAttributes_Internal(m_control.get(), node);
            m_handler.ReadValuesIntoGUI_Internal(m_control.get(), node);
            return node;
        }

        // Members are destroyed from the bottom up: the hierarchy goes before the application
        // whose serialize context it was built from, the control before its handler, and the trace
        // last of all.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        StringEnumPropertyComboBoxHandler m_handler;
        std::unique_ptr<PropertyStringComboBoxCtrl> m_control;
        InstanceDataHierarchy m_hierarchy;
    };

    TEST_F(StringComboBoxHandlerTest, TheHandlerIsTheStringComboBox)
    {
        EXPECT_EQ(m_handler.GetHandlerName(), VQ::u32(VQ::Crc32("ComboBox")));
        EXPECT_FALSE(m_handler.IsDefaultHandler());
        EXPECT_EQ(m_handler.GetHandledType(), VQ::VqTypeInfo<VQStd::string>::Uuid());
        // The cast starts from the untyped base, so run-time type information has to find the
        // string version; the static type of m_control gives no help.
        GenericComboBoxCtrlBase* base = m_control.get();
        EXPECT_EQ(VQ::RttiCast<GenericComboBoxCtrl<VQStd::string>>(base), m_control.get());
    }

    TEST_F(StringComboBoxHandlerTest, SeparatorsTakeARowButNoEntryAndRepeatsAreDropped)
    {
        Named object;
        Build({ &object });
        EXPECT_EQ(m_control->GetCount(), 3) << "A, a separator, B";
        EXPECT_EQ(m_control->GetElements().size(), 2u);
        EXPECT_EQ(m_control->GetCurrentIndex(), 0);

        m_control->Add(Strings{ "X" });
        EXPECT_EQ(m_control->GetCount(), 1) << "a new list replaces choices and separators";
        EXPECT_EQ(m_control->GetElements().size(), 1u);
    }

    TEST_F(StringComboBoxHandlerTest, ChoosingAfterASeparatorWritesThatChoiceIntoEveryObject)
    {
        Named first;
        Named second;
        // The two objects start out different, so the text shown tells which of them it was read
        // from.
        second.m_name = "B";
        InstanceDataNode* node = Build({ &first, &second });
        EXPECT_EQ(m_control->GetComboBox()->currentText(), "A") << "only the first object's value is shown";

        Recorder recorder(m_handler, m_control.get(), node);
        // Row 2 is B, but B is entry 1 of two. Using the row number directly as an entry number
        // would point past the last entry.
        m_control->GetComboBox()->setCurrentIndex(2);
        // Comparing the whole log checks the count as well as the order: one write, then one end
        // of the edit.
        EXPECT_EQ(recorder.m_log, (std::vector<std::string>{ "write", "finished" }));
        EXPECT_EQ(first.m_name, "B");
        EXPECT_EQ(second.m_name, "B");
        EXPECT_TRUE(m_trace.Errors().empty()) << "the row behind the separator maps to its own entry";
    }

    TEST_F(StringComboBoxHandlerTest, AValueOutsideTheChoicesShowsNothingWarnsAndIsKept)
    {
        Named object;
        object.m_name = "C";
        InstanceDataNode* node = Build({ &object });
        // -1 is Qt's index for no current row, so an unknown value does not fall back to the first
        // choice.
        EXPECT_EQ(m_control->GetCurrentIndex(), -1);
        // Build has already read the value once. This second read brings the expected count to two
        // and would expose a warning that is given only the first time.
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), node);
        int warnings = 0;
        for (const std::string& warning : m_trace.Warnings())
        {
            warnings += warning == "VqToolsFramework: GenericValue could not be found in the combo box" ? 1 : 0;
        }
        EXPECT_EQ(warnings, 2) << "every read warns";
        EXPECT_EQ(object.m_name, "C");
    }

    TEST_F(StringComboBoxHandlerTest, TheEditButtonPicksAChoiceAndWritesIt)
    {
        Named object;
        InstanceDataNode* node = Build({ &object });
        // The control is never shown in this test, so isVisible would be false whatever the
        // attribute said. isHidden asks about the button itself.
        EXPECT_FALSE(m_control->GetEditButton()->isHidden());
        Recorder recorder(m_handler, m_control.get(), node);
        // click() runs its slots before it returns, so the callback's "B" has already been written
        // through the recorder when the next line looks.
        m_control->GetEditButton()->click();
        EXPECT_EQ(object.m_name, "B");
        EXPECT_EQ(m_control->GetComboBox()->currentText(), "B");
    }

    TEST_F(StringComboBoxHandlerTest, AControlItsEditorDestroysWhenAKeyPicksAChoiceGoesOnlyAfterTheKeyIsHandled)
    {
        // Declared first and so destroyed last: it still applies while the host and the editor
        // below are torn down.
        const VqTest::ScopedFreedMemoryPoison poison;
        Named object;
        InstanceDataNode* node = Build({ &object });
        QWidget host;
        host.resize(240, 24);
        m_control->setParent(&host);
        ASSERT_TRUE(VqTest::ShowActive(host));
        // The control now has the host as parent, so the fixture must give up its ownership or it
        // would be deleted twice. The QPointer owns nothing and turns null when the control dies.
        QPointer<PropertyStringComboBoxCtrl> control(m_control.release());
        VqTest::HandlerOwningEditor editor(m_handler, control, node);
        editor.m_destroyWhenFinished = true;
        QComboBox* combo = control->GetComboBox();
        combo->setFocus();
        // The combo box goes on with the key after it has told of the new choice.
        QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(editor.m_writes, 1);
        EXPECT_EQ(editor.m_finished, 1);
        EXPECT_EQ(editor.m_heardFromDestroyed, 0) << "a control given up says nothing more";
        EXPECT_EQ(object.m_name, "B") << "the key steps over the separator";
        EXPECT_TRUE(control.isNull() || control->isHidden()) << "the control is gone from sight at once";
        // A deferred delete waits for an event loop, which this test does not run, so it is
        // delivered by hand. Until then the control may be merely hidden, which is why the check
        // above accepts either state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(control.isNull());
    }

    TEST_F(StringComboBoxHandlerTest, AControlItsEditorDestroysAsAKeyPicksAChoiceGoesOnlyAfterTheKeyIsHandled)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        Named object;
        InstanceDataNode* node = Build({ &object });
        // Four passes: destroyed at the write or at the end of the edit, each with the deletion
        // delivered during the key press or afterwards.
        for (const bool whenWritten : { true, false })
        for (const bool deliveredInside : { false, true })
        {
            SCOPED_TRACE(whenWritten ? "destroyed as the choice is written" : "destroyed as the edit ends");
            SCOPED_TRACE(deliveredInside ? "deleted inside the key press" : "deleted later");
            // Object and node are shared by all passes and the previous one left "B". Starting
            // there, the Down key would have no further row to step to and nothing would be
            // written.
            object.m_name = "A";
            QWidget host;
            host.resize(240, 24);
            // Each pass needs a control of its own, since the editor destroys it. The fixture's
            // m_control only served Build and stays out of the way.
            QPointer<QWidget> control(m_handler.CreateGUI(&host));
            m_handler.ConsumeAttributes_Internal(control, node);
            m_handler.ReadValuesIntoGUI_Internal(control, node);
            ASSERT_TRUE(VqTest::ShowActive(host));
            VqTest::HandlerOwningEditor editor(m_handler, control, node);
            // Exactly one of the two flags is set in each pass, so a failure points to a single
            // moment of destruction.
            editor.m_destroyWhenWritten = whenWritten;
            editor.m_destroyWhenFinished = !whenWritten;
            editor.m_deletesDeliveredInside = deliveredInside;
            QComboBox* combo = static_cast<PropertyStringComboBoxCtrl*>(control.data())->GetComboBox();
            combo->setFocus();
            // The combo box goes on with the key after it has told of the new choice.
            QTest::keyClick(combo, Qt::Key_Down);
            EXPECT_EQ(object.m_name, "B");
            EXPECT_EQ(editor.m_writes, 1);
            VqTest::ExpectGoneOnceTheInputIsHandled(editor, control);
            EXPECT_EQ(VqTest::OpenWindowsOf<QComboBox>(), 0) << "the combo box of a control deleted during its key press outlived it";
        }
    }
} // namespace StringComboBoxHandlerTests
