/*
 * Checks the handlers that edit a bool through a check box, a combo box or radio buttons, and an
 * untyped check box put on an int. The interaction tests share one path: a handler creates its
 * widget, reads a field of one or more Switches objects into it, and simulated keys or clicks
 * change it while a HandlerOwningEditor counts the writes and finished edits. Two of them let that
 * editor destroy the widget while the input is still being handled. The others set attributes,
 * reset to defaults or resolve handlers by name and type, without any key or click.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/PropertyEditor/PropertyBoolCheckBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyBoolComboBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyBoolRadioButtonsCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyManagerComponent.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqCore/Interface/Interface.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using VqTest::ValueAttribute;

    struct Switches
    {
        VQ_TYPE_INFO(Switches, "{3D6B2A19-5C8E-4F70-9A21-4B5C6D7E8F01}")
        bool m_on = false;
        // Neither 0 nor 1, so a switch state written into this int would show.
        int m_count = 4;
    };

    class BoolHandlerTest : public VqTest::EditorTest
    {
    protected:
        // The reflection must be in place before a test builds its ObjectTree, since the tree
        // takes this serialize context and finds fields by the names given here.
        BoolHandlerTest() { m_app.Serialize().Class<Switches>()->Field("on", &Switches::m_on)->Field("count", &Switches::m_count); }

        // A failed ASSERT returns only from this helper: the test is marked as failed, yet the
        // caller goes on with its input.
        static void Show(QWidget* widget)
        {
            widget->resize(200, 24);
            ASSERT_TRUE(VqTest::ShowActive(*widget));
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
    };

    //! The switch has no text to click on: a person toggles it with the space bar.
    void Press(QCheckBox* checkBox)
    {
        checkBox->setFocus();
        QTest::keyClick(checkBox, Qt::Key_Space);
    }

    // m_make hands over a new handler on each call, which the caller must own. m_turnOn casts the
    // widget down without a check, so it may only be given the widget that the same row's handler
    // created.
    struct EditorCase
    {
        const char* m_name;
        std::function<PropertyHandlerBase*()> m_make;
        //! What a user does to turn the shown false into true.
        std::function<void(QWidget*)> m_turnOn;
    };

    //! The three editors of a bool, each with what a person does to turn it on.
    std::vector<EditorCase> BoolEditors()
    {
        // The value false sits at index and button id 0, true at 1. So one Down key moves the
        // combo box from false to true, and the radio case clicks button 1 directly. The check box
        // toggles instead, so it needs false to be shown beforehand.
        return {
            { "check box", [] { return new BoolPropertyCheckBoxHandler(); },
                [](QWidget* w) { Press(static_cast<PropertyCheckBoxCtrl*>(w)->GetCheckBox()); } },
            { "combo box", [] { return new BoolPropertyComboBoxHandler(); },
                [](QWidget* w)
                {
                    auto* combo = static_cast<PropertyBoolComboBoxCtrl*>(w)->GetComboBox();
                    combo->setFocus();
                    QTest::keyClick(combo, Qt::Key_Down);
                } },
            { "radio buttons", [] { return new BoolPropertyRadioButtonsHandler(); },
                [](QWidget* w) { QTest::mouseClick(static_cast<PropertyBoolRadioButtonsCtrl*>(w)->GetButtonGroup()->button(1), Qt::LeftButton); } },
        };
    }

    // The objects disagree: the first holds false, the second true. Were the second one shown, the
    // check box toggle would end at false and both expectations on m_on would fail. The first
    // object proves that the change is written, the second that it is not inverted object by
    // object.
    TEST_F(BoolHandlerTest, EachEditorShowsTheFirstObjectAndAUserChangeReachesAll)
    {
        for (const EditorCase& c : BoolEditors())
        {
            std::unique_ptr<PropertyHandlerBase> handler(c.m_make());
            std::unique_ptr<QWidget> widget(handler->CreateGUI(nullptr));
            Switches first;
            Switches second;
            second.m_on = true;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Switches*>{ &first, &second });
            InstanceDataNode* on = tree.Field("on");
            // Attached before the read, so that a write asked for merely by showing the value
            // would be counted.
            VqTest::HandlerOwningEditor editor(*handler, widget.get(), on);
            handler->ReadValuesIntoGUI_Internal(widget.get(), on);
            EXPECT_EQ(editor.m_writes, 0) << c.m_name << ": showing a value asks for no write";
            Show(widget.get());
            c.m_turnOn(widget.get());
            EXPECT_TRUE(first.m_on) << c.m_name;
            EXPECT_TRUE(second.m_on) << c.m_name;
            EXPECT_EQ(editor.m_writes, 1) << c.m_name;
            EXPECT_EQ(editor.m_finished, 1) << c.m_name;
        }
    }

    // Here the edit's end is the moment of destruction, reached from inside the widget's own key
    // or mouse handling. The widget must therefore stay alive until that handling has returned, or
    // its remaining code would run on freed memory.
    TEST_F(BoolHandlerTest, AnEditorItsOwnerDestroysWhenTheEditEndsGoesOnlyAfterTheInputIsHandled)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const EditorCase& c : BoolEditors())
        {
            SCOPED_TRACE(c.m_name);
            std::unique_ptr<PropertyHandlerBase> handler(c.m_make());
            QWidget host;
            // The host is the parent and the editor may delete the widget earlier, so no
            // unique_ptr here: a QPointer turns null when the widget dies and can still be asked
            // afterwards.
            QPointer<QWidget> widget(handler->CreateGUI(&host));
            Switches object;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Switches*>{ &object });
            InstanceDataNode* on = tree.Field("on");
            handler->ReadValuesIntoGUI_Internal(widget, on);
            VqTest::HandlerOwningEditor editor(*handler, widget, on);
            editor.m_destroyWhenFinished = true;
            Show(&host);
            // The widget goes on with the key or click after it has told of the change.
            c.m_turnOn(widget);
            EXPECT_TRUE(object.m_on);
            VqTest::ExpectGivenUpOnceTheInputIsHandled(editor, widget);
        }
    }

    // Unlike the test before, destruction is triggered by the write request rather than by the end
    // of the edit.
    TEST_F(BoolHandlerTest, AnEditorItsOwnerDestroysAsTheNewValueIsWrittenGoesOnlyAfterTheInputIsHandled)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        // Both loops share the body below: three editors times two ways of delivery make six
        // passes, each with its own handler, host and object.
        for (const EditorCase& c : BoolEditors())
        for (const bool deliveredInside : { false, true })
        {
            SCOPED_TRACE(c.m_name);
            SCOPED_TRACE(deliveredInside ? "deleted inside the input" : "deleted later");
            std::unique_ptr<PropertyHandlerBase> handler(c.m_make());
            QWidget host;
            QPointer<QWidget> widget(handler->CreateGUI(&host));
            Switches object;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Switches*>{ &object });
            InstanceDataNode* on = tree.Field("on");
            handler->ReadValuesIntoGUI_Internal(widget, on);
            VqTest::HandlerOwningEditor editor(*handler, widget, on);
            editor.m_destroyWhenWritten = true;
            editor.m_deletesDeliveredInside = deliveredInside;
            Show(&host);
            // The widget goes on with the key or click after it has told of the change.
            c.m_turnOn(widget);
            EXPECT_TRUE(object.m_on);
            EXPECT_EQ(editor.m_writes, 1);
            VqTest::ExpectGoneOnceTheInputIsHandled(editor, widget);
        }
    }

    TEST_F(BoolHandlerTest, BoolsGetTheSwitchAndOtherTypesNamingItGetTheUntypedOne)
    {
        // Registered before the manager is activated and unregistered after the inner block has
        // destroyed it, so the system is available for the manager's whole active life. Being a
        // local, it must be unregistered before the test returns.
        VQ::DocumentPropertyEditor::PropertyEditorSystem system;
        (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Register(&system);
        {
            Components::PropertyManagerComponent manager;
            manager.Activate();
            auto resolve = [](VQ::u32 name, const VQ::Uuid& type)
            {
                // Stays null if nothing on the bus answers. The dynamic_cast then gives null too
                // and the expectation fails without a crash.
                PropertyHandlerBase* found = nullptr;
                PropertyTypeRegistrationMessageBus::BroadcastResult(found, &PropertyTypeRegistrationMessages::ResolvePropertyHandler, name, type);
                return found;
            };
            // With name 0 the type alone picks the check box. The next two ask for a bool editor
            // by name, and the last passes a name together with int, for which the generic check
            // box is expected.
            EXPECT_NE(dynamic_cast<BoolPropertyCheckBoxHandler*>(resolve(0, VQ::VqTypeInfo<bool>::Uuid())), nullptr);
            EXPECT_NE(dynamic_cast<BoolPropertyComboBoxHandler*>(resolve(0x858D0AE9, VQ::VqTypeInfo<bool>::Uuid())), nullptr);
            EXPECT_NE(dynamic_cast<BoolPropertyRadioButtonsHandler*>(resolve(0xCBFD6F3A, VQ::VqTypeInfo<bool>::Uuid())), nullptr);
            EXPECT_NE(dynamic_cast<CheckBoxGenericHandler*>(resolve(0x1E7B08ED, VQ::VqTypeInfo<int>::Uuid())), nullptr);
            manager.Deactivate();
        }
        (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Unregister(&system);
    }

    TEST_F(BoolHandlerTest, TheUntypedCheckBoxWritesNothingButStillReportsTheClick)
    {
        CheckBoxGenericHandler handler;
        std::unique_ptr<PropertyCheckBoxCtrl> control(static_cast<PropertyCheckBoxCtrl*>(handler.CreateGUI(nullptr)));
        Switches object;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Switches*>{ &object });
        InstanceDataNode* count = tree.Field("count");
        VqTest::HandlerOwningEditor editor(handler, control.get(), count);
        handler.ReadValuesIntoGUI_Internal(control.get(), count);
        Show(control.get());
        Press(control->GetCheckBox());
        EXPECT_EQ(object.m_count, 4);
        // Counts the request, not a change in the object: the int still holds 4 although a write
        // was asked for once.
        EXPECT_EQ(editor.m_writes, 1);
        EXPECT_EQ(editor.m_finished, 1);
        EXPECT_TRUE(control->value()) << "the switch keeps what the user gave it";
    }

    TEST_F(BoolHandlerTest, CheckBoxAttributesSetTheValueQuietlyAndKeepAnEarlierTooltip)
    {
        BoolPropertyCheckBoxHandler handler;
        std::unique_ptr<PropertyCheckBoxCtrl> control(static_cast<PropertyCheckBoxCtrl*>(handler.CreateGUI(nullptr)));
        int changes = 0;
        QObject::connect(control.get(), &PropertyCheckBoxCtrl::valueChanged, [&changes](bool) { ++changes; });
        handler.ConsumeAttribute(control.get(), CheckBoxHandlerCommon::CheckBoxDefaultValueId, ValueAttribute<bool>(true).Reader(), "On");
        handler.ConsumeAttribute(control.get(), CheckBoxHandlerCommon::CheckBoxToolTipId, ValueAttribute<const char*>("Power").Reader(), "On");
        // An empty tooltip is ignored rather than applied, so "Power" must survive this call; only
        // the reset below clears it.
        handler.ConsumeAttribute(control.get(), CheckBoxHandlerCommon::CheckBoxToolTipId, ValueAttribute<const char*>("").Reader(), "On");
        EXPECT_TRUE(control->value());
        EXPECT_EQ(control->GetCheckBox()->toolTip(), "Power");
        EXPECT_TRUE(handler.ResetGUIToDefaults_Internal(control.get()));
        EXPECT_FALSE(control->value());
        EXPECT_EQ(control->GetCheckBox()->toolTip(), "");
        EXPECT_EQ(changes, 0);
    }

    TEST_F(BoolHandlerTest, ComboBoxLabelsChangeWithoutChangingValues)
    {
        BoolPropertyComboBoxHandler handler;
        std::unique_ptr<PropertyBoolComboBoxCtrl> control(static_cast<PropertyBoolComboBoxCtrl*>(handler.CreateGUI(nullptr)));
        EXPECT_EQ(control->GetComboBox()->currentText(), "False");
        handler.ConsumeAttribute(control.get(), 0x9BF64857, ValueAttribute<const char*>("Enabled").Reader(), "On");
        EXPECT_EQ(control->GetComboBox()->itemText(1), "Enabled");
        std::string reported;
        QObject::connect(control.get(), &GenericComboBoxCtrlBase::valueChanged, [&reported](const VQStd::string& label) { reported = label.c_str(); });
        control->GetComboBox()->setCurrentIndex(1);
        EXPECT_TRUE(control->value());
        EXPECT_EQ(reported, "True") << "the stored label is kept";
        EXPECT_EQ(handler.GetLastInTabOrder_Internal(control.get()), control.get());
        // isVisibleTo asks whether the button would show if the control did. The control is never
        // shown here, so isVisible would be false both before and after the attribute.
        EXPECT_FALSE(control->GetEditButton()->isVisibleTo(control.get()));
        handler.ConsumeAttribute(control.get(), 0xA623B354, ValueAttribute<bool>(true).Reader(), "On");
        EXPECT_TRUE(control->GetEditButton()->isVisibleTo(control.get()));
        EXPECT_NE(VQ::RttiCast<GenericComboBoxCtrl<bool>>(static_cast<GenericComboBoxCtrlBase*>(control.get())), nullptr);
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(BoolHandlerTest, RadioButtonsResetToFalseWithTheLabelsOfANewControl)
    {
        BoolPropertyRadioButtonsHandler handler;
        std::unique_ptr<PropertyBoolRadioButtonsCtrl> control(static_cast<PropertyBoolRadioButtonsCtrl*>(handler.CreateGUI(nullptr)));
        EXPECT_EQ(control->GetButtonGroup()->button(0)->text(), "False");
        EXPECT_EQ(handler.GetFirstInTabOrder_Internal(control.get()), control->GetButtonGroup()->button(0));
        handler.ConsumeAttribute(control.get(), BoolPropertyRadioButtonsHandler::TrueTextId, ValueAttribute<VQStd::string>("Yes").Reader(), "On");
        EXPECT_EQ(control->GetButtonGroup()->button(1)->text(), "Yes");
        control->setValue(true);
        EXPECT_TRUE(handler.ResetGUIToDefaults_Internal(control.get()));
        EXPECT_FALSE(control->value());
        // A reset must bring back the buttons as well as the stored value: the checked one returns
        // to 0 and "Yes" becomes "True" again.
        EXPECT_TRUE(control->GetButtonGroup()->button(0)->isChecked());
        EXPECT_EQ(control->GetButtonGroup()->button(0)->text(), "False");
        EXPECT_EQ(control->GetButtonGroup()->button(1)->text(), "True");
    }
    // The button is checked already, so the click changes no check state and Qt sends no toggled
    // signal. The edit has to be recognised from the click itself.
    TEST_F(BoolHandlerTest, ClickingTheCheckedRadioButtonAgainStillReportsAnEdit)
    {
        BoolPropertyRadioButtonsHandler handler;
        std::unique_ptr<QWidget> widget(handler.CreateGUI(nullptr));
        auto* control = static_cast<PropertyBoolRadioButtonsCtrl*>(widget.get());
        Switches object;
        object.m_on = true;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Switches*>{ &object });
        InstanceDataNode* on = tree.Field("on");
        VqTest::HandlerOwningEditor editor(handler, widget.get(), on);
        handler.ReadValuesIntoGUI_Internal(widget.get(), on);
        Show(widget.get());
        ASSERT_TRUE(control->GetButtonGroup()->button(1)->isChecked());
        std::vector<bool> reported;
        QObject::connect(control, &PropertyBoolRadioButtonsCtrl::valueChanged, [&reported](bool value) { reported.push_back(value); });

        QTest::mouseClick(control->GetButtonGroup()->button(1), Qt::LeftButton);
        EXPECT_EQ(reported, (std::vector<bool>{ true }));
        EXPECT_EQ(editor.m_writes, 1);
        EXPECT_EQ(editor.m_finished, 1);
        EXPECT_TRUE(object.m_on);
    }
} // namespace
