/*
 * Exercises the line edit handler for strings, first directly and then through a row of the
 * document property editor. The direct tests build a node over reflected objects, read it into a
 * control and send it real keys, clicks and focus changes, while a bus listener acts as the owning
 * editor and counts writes and finished edits. They pin down when text may reach the objects: on
 * Return, or when focus leaves after typing, but not when focus merely passes through. The
 * document editor test registers the property system, builds a node by hand and watches its change
 * callback instead of an object.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystemInterface.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyManagerComponent.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyStringLineEditCtrl.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/ShowWidget.h>

#include <VqQtComponents/Components/Widgets/StyledLineEdit.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/EditContext.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace StringLineEditHandlerTests
{
    using namespace VqToolsFramework;
    namespace Nodes = VQ::DocumentPropertyEditor::Nodes;

    struct Named
    {
        VQ_TYPE_INFO(Named, "{2E4F6A81-3B5C-4D7E-8F90-1A2B3C4D5E01}")
        VQStd::string m_name;
        int m_limit = 3;
        // The maximum length is given as a member function, so the handler has to call it on the
        // object to get the 3.
        int Limit() const { return m_limit; }
    };

    constexpr VQ::u32 PlaceholderTextId = 0xa23ec278;
    constexpr VQ::u32 MaxLengthId = 0x385c7325;

    //! Plays the editor that owns the widget: writes on request and counts what it was asked.
    class OwningEditor : public PropertyEditorGUIMessagesBus::Handler
    {
    public:
        OwningEditor(PropertyHandlerBase& handler, QWidget* widget, InstanceDataNode* node)
            : m_handler(handler)
            , m_widget(widget)
            , m_node(node)
        {
            BusConnect();
        }
        ~OwningEditor() override { BusDisconnect(); }
        void RequestWrite(QWidget* editorGUI) override
        {
            // Every request is counted, even one for another widget or without a node, but only a
            // request from the own widget with a node is carried out. A stray request therefore
            // shows up in the count without touching the data.
            ++m_writes;
            if (editorGUI == m_widget && m_node)
            {
                m_handler.WriteGUIValuesIntoProperty_Internal(editorGUI, m_node);
            }
        }
        void OnEditingFinished(QWidget* editorGUI) override { m_finished += editorGUI == m_widget ? 1 : 0; }

        PropertyHandlerBase& m_handler;
        QWidget* m_widget;
        InstanceDataNode* m_node;
        int m_writes = 0;
        int m_finished = 0;
    };

    class StringLineEditHandlerTest : public VqTest::EditorTest
    {
    protected:
        StringLineEditHandlerTest()
        {
            m_app.Serialize().Class<Named>()->Field("name", &Named::m_name);
            // These attributes reach the control only when a test calls
            // ConsumeAttributes_Internal. Build does not, so the other tests can type more than
            // three characters.
            m_app.Serialize().CreateEditContext()->Class<Named>("Named", "")
                ->DataElement(0, &Named::m_name, "Name", "")
                ->Attribute(VQ::AttributeId(MaxLengthId), &Named::Limit)
                ->Attribute(VQ::AttributeId(PlaceholderTextId), 5);
            m_control.reset(static_cast<PropertyStringLineEditCtrl*>(m_handler.CreateGUI(nullptr)));
        }

        // Only builds the node. The caller reads the value into the control itself and so decides
        // whether that happens before or after a listener is connected. The pointer refers into
        // m_hierarchy.
        InstanceDataNode* Build(std::vector<Named*> objects)
        {
            for (Named* object : objects)
            {
                m_hierarchy.AddRootInstance(object, VQ::VqTypeInfo<Named>::Uuid());
            }
            m_hierarchy.Build(&m_app.Serialize(), 0);
            return &m_hierarchy.GetChildren().front();
        }

        // Key presses and focus need an active window. ASSERT_TRUE leaves only this function when
        // it fails, so the calling test goes on.
        void Show()
        {
            m_control->resize(200, 24);
            ASSERT_TRUE(VqTest::ShowActive(*m_control));
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        // Declared before the control it creates, so it is destroyed after it.
        StringPropertyLineEditHandler m_handler;
        std::unique_ptr<PropertyStringLineEditCtrl> m_control;
        InstanceDataHierarchy m_hierarchy;
    };

    TEST_F(StringLineEditHandlerTest, TheHandlerIsTheDefaultLineEditOfStrings)
    {
        EXPECT_EQ(m_handler.GetHandlerName(), VQ::u32(VQ::Crc32("LineEdit")));
        EXPECT_TRUE(m_handler.IsDefaultHandler());
        EXPECT_TRUE(m_handler.AutoDelete());
        EXPECT_EQ(m_handler.GetHandledType(), VQ::VqTypeInfo<VQStd::string>::Uuid());
        // Tabbing has to land on the inner line edit, which takes the keys, and not on the control
        // around it.
        EXPECT_EQ(m_handler.GetFirstInTabOrder_Internal(m_control.get()), m_control->GetLineEdit());
    }

    TEST_F(StringLineEditHandlerTest, TypingWritesIntoEverySelectedObjectAndShowsTheFirst)
    {
        Named first;
        Named second;
        first.m_name = "alpha";
        second.m_name = "beta";
        InstanceDataNode* name = Build({ &first, &second });
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), name);
        EXPECT_EQ(m_control->GetLineEdit()->text(), "alpha");

        Show();
        // Connected only after the value is read and the window shown, so the counts below come
        // from the typing alone.
        OwningEditor editor(m_handler, m_control.get(), name);
        const QImage before = m_control->grab().toImage();
        m_control->GetLineEdit()->setFocus();
        // With everything selected the first key replaces "alpha"; otherwise the new text would be
        // inserted into the old one.
        m_control->GetLineEdit()->selectAll();
        QTest::keyClicks(m_control->GetLineEdit(), "gamma");
        QTest::keyClick(m_control->GetLineEdit(), Qt::Key_Return);
        EXPECT_EQ(first.m_name, "gamma");
        EXPECT_EQ(second.m_name, "gamma");
        // Five characters and Return make one write: the objects change when the edit ends, not
        // with each key.
        EXPECT_EQ(editor.m_writes, 1);
        EXPECT_EQ(editor.m_finished, 1);
        EXPECT_NE(m_control->grab().toImage(), before) << "the new text is drawn";
    }

    TEST_F(StringLineEditHandlerTest, AControlItsEditorDestroysWhenTheEditEndsGoesOnlyAfterTheInputIsHandled)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        // Both ways to end an edit share one signature. Each uses just one of the two widgets:
        // Return goes to the text itself, the click to the other field.
        struct Input
        {
            const char* m_name;
            std::function<void(QLineEdit& text, QWidget& elsewhere)> m_end;
        };
        // The line edit goes on with the key press or the loss of focus after it has told that the edit is finished.
        const Input inputs[] = {
            { "Return", [](QLineEdit& text, QWidget&) { QTest::keyClick(&text, Qt::Key_Return); } },
            { "a click on another field", [](QLineEdit&, QWidget& elsewhere) { QTest::mouseClick(&elsewhere, Qt::LeftButton); } },
        };
        for (const Input& input : inputs)
        for (const bool deliveredInside : { false, true })
        {
            SCOPED_TRACE(input.m_name);
            SCOPED_TRACE(deliveredInside ? "deleted inside the input" : "deleted later");
            Named object;
            // Each pass has its own object and tree. The fixture's m_hierarchy would go on holding
            // the roots of earlier passes, whose objects no longer exist.
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Named*>{ &object });
            InstanceDataNode* name = tree.Field("name");
            QWidget host;
            host.resize(200, 48);
            QPointer<QWidget> control(m_handler.CreateGUI(&host));
            // Without a layout the places are set by hand: the control fills the upper 24 pixels
            // and the other field the lower 24, so the click cannot land on the control.
            control->setGeometry(0, 0, 200, 24);
            // A local widget with a parent must be declared after that parent. It is then
            // destroyed first and leaves the host's children; the other way round the host would
            // try to delete an object on the stack.
            QLineEdit elsewhere(&host);
            elsewhere.setGeometry(0, 24, 200, 24);
            // Taken only by a click: the focus that leaves a hidden control would otherwise end its edit once more.
            elsewhere.setFocusPolicy(Qt::ClickFocus);
            m_handler.ReadValuesIntoGUI_Internal(control, name);
            ASSERT_TRUE(VqTest::ShowActive(host));
            VqTest::HandlerOwningEditor editor(m_handler, control, name);
            editor.m_destroyWhenFinished = true;
            editor.m_deletesDeliveredInside = deliveredInside;
            QLineEdit* text = static_cast<PropertyStringLineEditCtrl*>(control.data())->GetLineEdit();
            text->setFocus();
            QTest::keyClicks(text, "gam");
            input.m_end(*text, elsewhere);
            // The control is given up only at the end of the edit, which follows the write, so the
            // typed text must have arrived all the same.
            EXPECT_EQ(object.m_name, "gam");
            VqTest::ExpectGivenUpOnceTheInputIsHandled(editor, control);
            EXPECT_EQ(VqTest::OpenWindowsOf<QLineEdit>(), 0) << "the line edit of a control deleted during its input outlived it";
        }
    }

    TEST_F(StringLineEditHandlerTest, ConfirmingAnUntouchedTextWritesBackEveryCharacter)
    {
        // A string may hold a NUL character: the field shows and returns the whole text, not the part before it.
        Named object;
        // The length is passed explicitly: 3 letters, the NUL and 5 letters make 9. Built from the
        // bare literal, the string would end after "key".
        object.m_name = VQStd::string("key\0value", 9);
        InstanceDataNode* name = Build({ &object });
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), name);
        EXPECT_EQ(m_control->GetLineEdit()->text().size(), 9);

        Show();
        OwningEditor editor(m_handler, m_control.get(), name);
        m_control->GetLineEdit()->setFocus();
        QTest::keyClick(m_control->GetLineEdit(), Qt::Key_Return);
        // Return confirms the text and writes even though nothing was typed. Focus that just
        // leaves an untouched field does not, as the next test shows.
        EXPECT_EQ(editor.m_writes, 1);
        EXPECT_EQ(object.m_name, VQStd::string("key\0value", 9));
    }

    TEST_F(StringLineEditHandlerTest, FocusPassingThroughTheFieldWritesNothing)
    {
        // The field shows only the first object's name, and only as much of it as the maximum length lets it:
        // writing that back as the focus leaves would give every object that text although nobody typed.
        struct Case
        {
            const char* what;
            std::vector<VQStd::string> stored;
            // 0 means that the pass sets no limit on the field.
            int maxLength;
            const char* typed;
            std::vector<VQStd::string> expected;
            int writes;
        };
        // In the second case the field shows "abc" for "abcdef", and writing that back would cut
        // the stored name. In the third, "!" after "alpha" gives "alpha!", which also replaces
        // "beta" because a real edit goes to every object.
        const Case cases[] = {
            { "objects of different names", { "alpha", "beta" }, 0, "", { "alpha", "beta" }, 0 },
            { "a name longer than the field takes", { "abcdef" }, 3, "", { "abcdef" }, 0 },
            { "typed, then left", { "alpha", "beta" }, 0, "!", { "alpha!", "alpha!" }, 1 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            // Sized once before any address is taken. Growing the vector later would move the
            // objects and leave the collected pointers dangling.
            std::vector<Named> objects(c.stored.size());
            std::vector<Named*> pointers;
            for (std::size_t i = 0; i < objects.size(); ++i)
            {
                objects[i].m_name = c.stored[i];
                pointers.push_back(&objects[i]);
            }
            VqTest::ObjectTree tree(m_app.Serialize(), pointers);
            InstanceDataNode* name = tree.Field("name");
            ASSERT_NE(name, nullptr);

            QWidget host;
            auto* layout = new QVBoxLayout(&host);
            auto* control = static_cast<PropertyStringLineEditCtrl*>(m_handler.CreateGUI(&host));
            auto* elsewhere = new QLineEdit(&host);
            layout->addWidget(control);
            layout->addWidget(elsewhere);
            if (c.maxLength > 0)
            {
                // Set before the value is read, so the field is already limited when the long name
                // arrives.
                control->setMaxLen(c.maxLength);
            }
            m_handler.ReadValuesIntoGUI_Internal(control, name);
            host.resize(200, 60);
            ASSERT_TRUE(VqTest::ShowActive(host));
            // Declared after the host, so it leaves the bus before the host destroys the control.
            OwningEditor editor(m_handler, control, name);

            QTest::mouseClick(control->GetLineEdit(), Qt::LeftButton, {}, QPoint(4, 9));
            QApplication::processEvents();
            ASSERT_TRUE(control->GetLineEdit()->hasFocus());
            // The click that brought the focus selected the whole text. End drops that selection
            // and puts the cursor last; without it "!" would replace "alpha" instead of following
            // it.
            QTest::keyClick(control->GetLineEdit(), Qt::Key_End);
            QTest::keyClicks(control->GetLineEdit(), c.typed);
            QTest::mouseClick(elsewhere, Qt::LeftButton);
            QApplication::processEvents();
            // The checks below mean something only if the focus really left the control, so the
            // test stops here if it did not.
            ASSERT_TRUE(elsewhere->hasFocus());

            std::vector<VQStd::string> names;
            for (const Named& object : objects)
            {
                names.push_back(object.m_name);
            }
            EXPECT_EQ(names, c.expected);
            EXPECT_EQ(editor.m_writes, c.writes);
            EXPECT_EQ(editor.m_finished, 1) << "the edit ends either way";
        }
    }

    TEST_F(StringLineEditHandlerTest, ShowingTheSameValueLeavesCursorAndSelectionAlone)
    {
        VQStd::string text = "hello";
        m_control->setValue(text);
        // Two characters from position 1 of "hello" are "el". Setting the text again would clear
        // this selection.
        m_control->GetLineEdit()->setSelection(1, 2);
        // QLineEdit emits textChanged for setText too. A count of 0 even after the change to
        // "world" means that setValue keeps the signal from getting out.
        QSignalSpy edits(m_control->GetLineEdit(), &QLineEdit::textChanged);
        m_control->setValue(text);
        EXPECT_EQ(m_control->GetLineEdit()->selectedText(), "el");

        VQStd::string other = "world";
        m_control->setValue(other);
        EXPECT_EQ(m_control->GetLineEdit()->text(), "world");
        EXPECT_EQ(edits.count(), 0) << "a shown value is no user edit";
    }

    TEST_F(StringLineEditHandlerTest, FocusSelectsTheWholeText)
    {
        VQStd::string text = "select me";
        m_control->setValue(text);
        Show();
        // Focus is given to the control and has to be passed on to the line edit inside, with the
        // Tab reason that makes it select.
        m_control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_TRUE(m_control->GetLineEdit()->hasFocus());
        EXPECT_EQ(m_control->GetLineEdit()->selectedText(), "select me");

        // Focus and selection are both taken away, so the text selected afterwards can only come
        // from the click.
        m_control->GetLineEdit()->clearFocus();
        m_control->GetLineEdit()->deselect();
        QTest::mouseClick(m_control->GetLineEdit(), Qt::LeftButton, {}, QPoint(4, 9));
        QApplication::processEvents();
        EXPECT_EQ(m_control->GetLineEdit()->selectedText(), "select me") << "a click that brings the focus selects too";
    }

    TEST_F(StringLineEditHandlerTest, AttributesLimitTheTextWithoutWritingAndBadOnesWarnOncePerProcess)
    {
        Named object;
        object.m_name = "abcdef";
        InstanceDataNode* name = Build({ &object });
        // Connected before the value is read and the limit applied, so a write caused by either
        // would be counted.
        OwningEditor editor(m_handler, m_control.get(), name);
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), name);
        // The limit of 3 arrives while "abcdef" is already shown. The field cuts it to "abc", yet
        // this is no user edit and the object keeps all six characters.
        m_handler.ConsumeAttributes_Internal(m_control.get(), name);
        EXPECT_EQ(m_control->GetLineEdit()->maxLength(), 3);
        EXPECT_EQ(m_control->GetLineEdit()->text(), "abc");
        EXPECT_EQ(editor.m_writes, 0);
        EXPECT_EQ(object.m_name, "abcdef");

        // The placeholder was given as a number: it cannot be read as text.
        m_handler.ConsumeAttributes_Internal(m_control.get(), name);
        const std::vector<std::string> warnings = m_trace.Warnings();
        // The attributes were consumed twice but may warn only once. A test earlier in the same
        // process that consumed this placeholder would use up that warning and leave none to find
        // here.
        ASSERT_EQ(warnings.size(), 1u);
        // The message names the property by its label in the edit context, 'Name', and not by the
        // reflected field "name".
        EXPECT_EQ(warnings[0], "VqToolsFramework: Failed to read 'PlaceholderText' attribute from property 'Name' into string text field.");
    }

    TEST_F(StringLineEditHandlerTest, UpdateValueFinishesEditingOnlyForANewText)
    {
        VQStd::string text = "same";
        m_control->setValue(text);
        QSignalSpy finished(m_control->GetLineEdit(), &QLineEdit::editingFinished);
        m_control->UpdateValue("same");
        // The text equals the one shown, so no end of an edit is reported and an owner listening
        // for it has nothing to write.
        EXPECT_EQ(finished.count(), 0);
        m_control->UpdateValue("changed");
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(m_control->value(), "changed");
    }

    class StringLineEditInDocumentEditorTest : public VqTest::EditorTest
    {
    protected:
        StringLineEditInDocumentEditorTest()
        {
            (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Register(&m_system);
            // Activated after the property system is registered and deactivated before it is
            // unregistered, so the manager can reach that system for as long as it is active.
            m_manager.Activate();
        }
        ~StringLineEditInDocumentEditorTest() override
        {
            m_manager.Deactivate();
            (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Unregister(&m_system);
        }

        // Joins everything the trace recorded into one text for the failure messages. A missing
        // handler shows only as a null id, and the reports may tell why.
        std::string Reported() const
        {
            std::string all;
            for (const auto& report : m_trace.Reports())
            {
                all += report.m_kind + ": " + report.m_message + "\n";
            }
            return all;
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        VQ::DocumentPropertyEditor::PropertyEditorSystem m_system;
        Components::PropertyManagerComponent m_manager;
    };

    TEST_F(StringLineEditInDocumentEditorTest, ARowOfTheDocumentEditorShowsAndEditsThroughTheHandler)
    {
        PropertyHandlerBase* resolved = nullptr;
        PropertyTypeRegistrationMessageBus::BroadcastResult(
            resolved, &PropertyTypeRegistrationMessages::ResolvePropertyHandler, 0u, VQ::VqTypeInfo<VQStd::string>::Uuid());
        EXPECT_NE(dynamic_cast<StringPropertyLineEditHandler*>(resolved), nullptr) << "a string naming no handler gets the line edit";

        // Declared before the node and the row because the callback holds a reference to it, and
        // it has to outlive whatever may still call back.
        std::vector<std::pair<std::string, int>> changes;
        // The node is put together by hand, with no reflected object behind it: the handler name,
        // the value, the value's type and the attributes are all plain entries.
        VQ::Dom::Value node = VQ::Dom::Value::CreateNode(Nodes::PropertyEditor::Name);
        node[VQ::Name("Type")] = VQ::Dom::Value("LineEdit", true);
        node[VQ::Name("Value")] = VQ::Dom::Value("hello", true);
        node[VQ::Name("ValueType")] = VQ::Dom::Value(VQ::VqTypeInfo<VQStd::string>::Uuid().ToString(), true);
        node[VQ::Name("PlaceholderText")] = VQ::Dom::Value("type here", true);
        // An any gives back its content only under the exact type it was stored with, so the
        // lambda is wrapped in this function type first. Stored bare, it could not be found under
        // the function type.
        node[VQ::Name("OnChanged")] = VQ::Dom::Value::FromOpaqueValue(VQStd::any(VQStd::function<void(const VQ::Dom::Value&, Nodes::ValueChangeType)>(
            [&changes](const VQ::Dom::Value& value, Nodes::ValueChangeType type)
            { changes.emplace_back(value.IsString() ? std::string(value.GetString()) : std::string("?"), static_cast<int>(type)); })));

        auto* tools = VQ::Interface<PropertyEditorToolsSystemInterface>::Get();
        ASSERT_NE(tools, nullptr);
        // Takes two steps: the node is matched to a handler id, and the id then creates the row
        // that holds the widget.
        PropertyHandlerId id = tools->GetPropertyHandlerForNode(node);
        ASSERT_NE(id, nullptr) << Reported();
        PropertyHandlerInstance row = tools->CreateHandlerInstance(id);
        ASSERT_NE(row, nullptr);
        // The whole node is handed over, so the value and the placeholder arrive in one call, as
        // the two checks below show.
        row->SetValueFromDom(node);
        auto* control = dynamic_cast<PropertyStringLineEditCtrl*>(row->GetWidget());
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetLineEdit()->text(), "hello") << Reported();
        EXPECT_EQ(control->GetLineEdit()->placeholderText(), "type here");

        control->resize(200, 24);
        control->show();
        control->GetLineEdit()->setFocus();
        // Moves the cursor to the end without marking, which also drops any selection. If "hello"
        // were still selected, the "!" would replace it.
        control->GetLineEdit()->end(false);
        QTest::keyClicks(control->GetLineEdit(), "!");
        QTest::keyClick(control->GetLineEdit(), Qt::Key_Return);
        // Count and order both matter: the callback gets the full new text twice, first with
        // change type 0 and then with 1.
        EXPECT_EQ(changes, (std::vector<std::pair<std::string, int>>{ { "hello!", 0 }, { "hello!", 1 } }));
    }
} // namespace StringLineEditHandlerTests

namespace StringLineEditHandlerTests
{
    //! Only focus the user gives the field (Tab, a click) selects its text: the focus coming back with the window
    //! or after a popup keeps the cursor where the user left it, or the next key would replace the whole text.
    TEST_F(StringLineEditHandlerTest, FocusReturningWithTheWindowKeepsTheCursorWhereItWas)
    {
        VQStd::string text = "abcdef";
        m_control->setValue(text);
        Show();
        QLineEdit* lineEdit = m_control->GetLineEdit();
        // The click selects the whole text and End then drops the selection, which leaves the
        // cursor behind the "f" as the position to be kept.
        QTest::mouseClick(lineEdit, Qt::LeftButton, {}, QPoint(4, 9));
        QApplication::processEvents();
        ASSERT_TRUE(lineEdit->hasFocus());
        QTest::keyClick(lineEdit, Qt::Key_End);
        ASSERT_FALSE(lineEdit->hasSelectedText());

        QWidget other;
        other.resize(100, 40);
        // Activating a second top-level window takes the keyboard focus from the line edit without
        // any click or Tab inside its own window.
        ASSERT_TRUE(VqTest::ShowActive(other)) << "the user turns to another window";
        ASSERT_FALSE(lineEdit->hasFocus());
        ASSERT_TRUE(VqTest::ShowActive(*m_control)) << "and back";
        QApplication::processEvents();
        ASSERT_TRUE(lineEdit->hasFocus());
        // One key tells the outcomes apart: a kept cursor gives "abcdefg", a selected text would
        // leave just "g", and a cursor moved to the start would give "gabcdef".
        QTest::keyClicks(lineEdit, "g");
        EXPECT_EQ(lineEdit->text(), "abcdefg");
    }
} // namespace StringLineEditHandlerTests
