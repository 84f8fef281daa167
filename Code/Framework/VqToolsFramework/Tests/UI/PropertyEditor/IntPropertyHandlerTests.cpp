/*
 * Checks the integer spin box and slider handlers together with their controls, and the reader
 * that turns attributes into numbers. A handler makes a control, takes its range, step, multiplier
 * and texts from attributes, and shows the value of a hierarchy node in it. For edits, a test
 * shows the control in an active window and lets a helper editor carry the typed value back into
 * the objects while it counts writes and finished edits. Further tests destroy controls in the
 * middle of an edit, and the recorded trace is compared with the expected warnings.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/PropertyEditor/PropertyDoubleSliderCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyDoubleSpinCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyIntSliderCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyIntSpinCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyManagerComponent.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/ShowWidget.h>

#include <VqQtComponents/Components/Widgets/Slider.h>
#include <VqQtComponents/Components/Widgets/SliderCombo.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/EditContext.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace
{
    using namespace VqToolsFramework;
    namespace Attr = VqToolsFramework::HandlerAttributes;

    // The edited object. Its unsigned 64-bit field can store numbers that an int control cannot
    // show.
    struct Counts
    {
        VQ_TYPE_INFO(Counts, "{6B0C2A11-8E3F-4D52-9A61-0C7D3E2F4A01}")
        int m_count = 0;
        VQ::u8 m_byte = 0;
        unsigned long long m_big = 0;
    };

    class IntHandlerTest : public VqTest::EditorTest
    {
    protected:
        IntHandlerTest()
        {
            // The names given here are the ones the tests pass to tree.Field().
            m_app.Serialize().Class<Counts>()->Field("count", &Counts::m_count)->Field("byte", &Counts::m_byte)->Field("big", &Counts::m_big);
        }

        //! Destroys a shown control while its spin box has the focus and counts the edits it finishes meanwhile.
        template<class Ctrl>
        static int EditsFinishedWhileGoing()
        {
            auto ctrl = std::make_unique<Ctrl>();
            ctrl->resize(200, 24);
            if (!VqTest::ShowActive(*ctrl))
            {
                ADD_FAILURE() << "the control never became the active window";
                // The failure value is -1 because 0 is the result the caller hopes for; a set-up
                // that did not work can then not pass as a control that stayed silent.
                return -1;
            }
            // The template keyword is needed because the type of ctrl depends on Ctrl; without it
            // the angle bracket would be read as a comparison.
            auto* spinBox = ctrl->template findChild<QAbstractSpinBox*>();
            if (spinBox == nullptr)
            {
                ADD_FAILURE() << "the control holds no spin box";
                return -1;
            }
            // Without the focus in the spin box its destruction would cause no loss of focus, and
            // the count would be 0 for the wrong reason.
            spinBox->setFocus();
            EXPECT_TRUE(QTest::qWaitFor([spinBox] { return spinBox->hasFocus(); }));
            int finished = 0;
            QObject::connect(ctrl.get(), &Ctrl::editingFinished, [&finished] { ++finished; });
            // Destroying the control here, and not at the end of the scope, lets the count include
            // what is signalled during destruction before it is returned.
            ctrl.reset();
            return finished;
        }

        // Declared before the application so that it is already recording when that is made and
        // still recording when it is destroyed.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
    };

    // One row for each integer type. Factories returning the common base let handlers of different
    // template types share one table; the caller owns what they return.
    struct RangeCase
    {
        const char* m_type;
        std::function<PropertyHandlerBase*()> m_spin;
        std::function<PropertyHandlerBase*()> m_slider; // null: no slider handler for the type
        VQ::s64 m_lowest;
        VQ::s64 m_highest;
    };

    template<class T>
    RangeCase Case(const char* name, VQ::s64 lowest, VQ::s64 highest, bool slider = true)
    {
        // The first arm is spelled out as a std::function because a lambda and nullptr have no
        // common type for the conditional. The flag decides at run time only, so the slider
        // handler is compiled for every T, even where its factory is left null.
        return RangeCase{ name, [] { return new IntSpinBoxHandler<T>(); },
            slider ? std::function<PropertyHandlerBase*()>([] { return new IntSliderHandler<T>(); }) : nullptr, lowest, highest };
    }

    TEST_F(IntHandlerTest, EveryWidthGetsItsRangeCutToThatOfInt)
    {
        // The expected range is the overlap of the type's range with that of int. An unsigned int
        // reaches 4294967295 but is cut to [0, INT_MAX], and long long is cut at both ends, while
        // the 8 and 16 bit types keep their full range.
        const RangeCase cases[] = {
            Case<signed char>("signed char", -128, 127),
            Case<unsigned char>("unsigned char", 0, 255),
            Case<short>("short", -32768, 32767),
            Case<unsigned short>("unsigned short", 0, 65535),
            Case<int>("int", INT_MIN, INT_MAX),
            Case<unsigned int>("unsigned int", 0, INT_MAX),
            Case<long long>("long long", INT_MIN, INT_MAX),
            Case<unsigned long long>("unsigned long long", 0, INT_MAX),
            Case<long>("long", INT_MIN, INT_MAX, false),
            Case<unsigned long>("unsigned long", 0, INT_MAX, false),
        };
        for (const RangeCase& c : cases)
        {
            std::unique_ptr<PropertyHandlerBase> spin(c.m_spin());
            // The handler name is the same for every width, so it takes the name and the value
            // type together to tell one handler from another.
            EXPECT_EQ(spin->GetHandlerName(), 0xF3FD1C2Du) << c.m_type;
            EXPECT_TRUE(spin->IsDefaultHandler()) << c.m_type;
            // A control made without a parent belongs to the test. It is declared after its
            // handler and so is destroyed before it.
            std::unique_ptr<PropertyIntSpinCtrl> spinCtrl(static_cast<PropertyIntSpinCtrl*>(spin->CreateGUI(nullptr)));
            EXPECT_EQ(spinCtrl->minimum(), c.m_lowest) << c.m_type;
            EXPECT_EQ(spinCtrl->maximum(), c.m_highest) << c.m_type;
            if (c.m_slider)
            {
                std::unique_ptr<PropertyHandlerBase> slider(c.m_slider());
                EXPECT_EQ(slider->GetHandlerName(), 0xCFC71007u) << c.m_type;
                // Sliders are not the default and have to be asked for by name; two defaults for
                // one type would compete.
                EXPECT_FALSE(slider->IsDefaultHandler()) << c.m_type;
                std::unique_ptr<PropertyIntSliderCtrl> sliderCtrl(static_cast<PropertyIntSliderCtrl*>(slider->CreateGUI(nullptr)));
                EXPECT_EQ(sliderCtrl->minimum(), c.m_lowest) << c.m_type;
                EXPECT_EQ(sliderCtrl->maximum(), c.m_highest) << c.m_type;
            }
        }
    }

    TEST_F(IntHandlerTest, TheManagerMakesSpinBoxesTheDefaultAndFallsBackForLongSliders)
    {
        VQ::DocumentPropertyEditor::PropertyEditorSystem system;
        (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Register(&system);
        {
            // The inner scope ends the manager's life before the system is unregistered below.
            Components::PropertyManagerComponent manager;
            manager.Activate();
            // Asks over the bus as an editor would. The result starts at null, so a request that
            // nobody answers shows up as null.
            auto resolve = [](VQ::u32 name, const VQ::Uuid& type)
            {
                PropertyHandlerBase* found = nullptr;
                PropertyTypeRegistrationMessageBus::BroadcastResult(found, &PropertyTypeRegistrationMessages::ResolvePropertyHandler, name, type);
                return found;
            };
            // Name 0 asks for no particular handler and gets the default. A dynamic_cast of null
            // is null, so the check also fails when nothing was found.
            EXPECT_NE(dynamic_cast<IntSpinBoxHandler<int>*>(resolve(0, VQ::VqTypeInfo<int>::Uuid())), nullptr);
            EXPECT_NE(dynamic_cast<IntSpinBoxHandler<unsigned long>*>(resolve(0, VQ::VqTypeInfo<unsigned long>::Uuid())), nullptr);
            EXPECT_NE(dynamic_cast<IntSliderHandler<short>*>(resolve(0xCFC71007, VQ::VqTypeInfo<short>::Uuid())), nullptr);
            // This is the slider's name with a type that has no slider handler: the request falls
            // back to the spin box and does not return null.
            EXPECT_NE(dynamic_cast<IntSpinBoxHandler<long>*>(resolve(0xCFC71007, VQ::VqTypeInfo<long>::Uuid())), nullptr)
                << "no slider edits long: the default spin box does";
            manager.Deactivate();
        }
        (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Unregister(&system);
    }

    TEST_F(IntHandlerTest, RangeAttributesOutsideTheTypeAreClampedWithAWarning)
    {
        IntSpinBoxHandler<unsigned char> bytes;
        std::unique_ptr<PropertyIntSpinCtrl> byteCtrl(static_cast<PropertyIntSpinCtrl*>(bytes.CreateGUI(nullptr)));
        // The attribute is an int although the property is an unsigned char, so -500 reaches the
        // handler whole and can be clamped to 0. Narrowed to a byte first, it would have become 12
        // and passed as valid.
        bytes.ConsumeAttribute(byteCtrl.get(), Attr::Min, VqTest::ValueAttribute<int>(-500).Reader(), "Speed");
        EXPECT_EQ(byteCtrl->minimum(), 0);

        IntSliderHandler<signed char> small;
        std::unique_ptr<PropertyIntSliderCtrl> smallCtrl(static_cast<PropertyIntSliderCtrl*>(small.CreateGUI(nullptr)));
        // The same at the upper end: 1000 is cut to 127, the highest signed char.
        small.ConsumeAttribute(smallCtrl.get(), Attr::Max, VqTest::ValueAttribute<VQ::s64>(1000).Reader(), "Tilt");
        EXPECT_EQ(smallCtrl->maximum(), 127);
        // A soft limit inside the type's range is taken as it is. The list below is compared as a
        // whole, so a warning about this one would fail the test.
        small.ConsumeAttribute(smallCtrl.get(), Attr::SoftMin, VqTest::ValueAttribute<int>(-20).Reader(), "Tilt");
        EXPECT_EQ(smallCtrl->softMinimum(), -20);
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{
                "VqToolsFramework: Property 'Speed': 'Min' attribute value '-500' for widget exceeds [0, 255] range, value has been clamped back to range.",
                "VqToolsFramework: Property 'Tilt': 'Max' attribute value '1000' for widget exceeds [-128, 127] range, value has been clamped back to range.",
            }));
    }

    TEST_F(IntHandlerTest, AnUnreadableAttributeWarnsOnceAndChangesNothing)
    {
        IntSpinBoxHandler<short> handler;
        std::unique_ptr<PropertyIntSpinCtrl> ctrl(static_cast<PropertyIntSpinCtrl*>(handler.CreateGUI(nullptr)));
        // A step other than 1 makes it visible if a failed read resets the step.
        ctrl->setStep(4);
        // The second round repeats both failures, yet the list below holds one warning for each
        // attribute: repeats are not reported again.
        for (int i = 0; i < 2; ++i)
        {
            handler.ConsumeAttribute(ctrl.get(), Attr::Step, VqTest::ValueAttribute<VQStd::string>("four").Reader(), "Gap");
            handler.ConsumeAttribute(ctrl.get(), Attr::Suffix, VqTest::ValueAttribute<int>(3).Reader(), "Gap");
        }
        EXPECT_EQ(ctrl->step(), 4);
        EXPECT_EQ(ctrl->GetSpinBox()->suffix(), "");
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{ "VqToolsFramework: Failed to read 'Step' attribute from property 'Gap' into widget",
                "VqToolsFramework: Failed to read 'Suffix' attribute from property 'Gap' into widget" }));
        // After the failed reads the same attribute can still be set, and texts are accepted as a
        // C string as well as a string object.
        handler.ConsumeAttribute(ctrl.get(), Attr::Suffix, VqTest::ValueAttribute<const char*>(" m/s").Reader(), "Gap");
        // These two bytes are one character in UTF-8. The comparison with fromUtf8 fails if the
        // prefix is converted byte by byte.
        handler.ConsumeAttribute(ctrl.get(), Attr::Prefix, VqTest::ValueAttribute<VQStd::string>("\xc2\xb1").Reader(), "Gap");
        EXPECT_EQ(ctrl->GetSpinBox()->suffix(), " m/s");
        EXPECT_EQ(ctrl->GetSpinBox()->prefix(), QString::fromUtf8("\xc2\xb1"));
    }

    TEST_F(IntHandlerTest, AMultiplierShowsScaledNumbersAndWritesMultiples)
    {
        IntSpinBoxHandler<int> handler;
        std::unique_ptr<PropertyIntSpinCtrl> ctrl(static_cast<PropertyIntSpinCtrl*>(handler.CreateGUI(nullptr)));
        handler.ConsumeAttribute(ctrl.get(), Attr::Min, VqTest::ValueAttribute<int>(0).Reader(), "Count");
        handler.ConsumeAttribute(ctrl.get(), Attr::Max, VqTest::ValueAttribute<int>(1000).Reader(), "Count");
        handler.ConsumeAttribute(ctrl.get(), Attr::Step, VqTest::ValueAttribute<int>(30).Reader(), "Count");
        // The multiplier divides what the spin box shows, while the control's own range and step
        // stay in property units: a step of 30 becomes a single step of 30 / 10 = 3.
        handler.ConsumeAttribute(ctrl.get(), Attr::Multiplier, VqTest::ValueAttribute<int>(10).Reader(), "Count");
        // Given after the range, the multiplier keeps what the attributes said.
        EXPECT_EQ(ctrl->minimum(), 0);
        EXPECT_EQ(ctrl->maximum(), 1000);
        EXPECT_EQ(ctrl->step(), 30);
        EXPECT_EQ(ctrl->GetSpinBox()->singleStep(), 3);
        // 5 / 10 is 0 in whole numbers, and a single step of 0 would leave the arrow keys without
        // effect, so it is held at 1.
        handler.ConsumeAttribute(ctrl.get(), Attr::Step, VqTest::ValueAttribute<int>(5).Reader(), "Count");
        EXPECT_EQ(ctrl->GetSpinBox()->singleStep(), 1);

        Counts object;
        // Deliberately no multiple of 10: the spin box shows 255 / 10 = 25 and drops the
        // remainder.
        object.m_count = 255;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Counts*>{ &object });
        InstanceDataNode* count = tree.Field("count");
        ASSERT_NE(count, nullptr);
        handler.ReadValuesIntoGUI_Internal(ctrl.get(), count);
        EXPECT_EQ(ctrl->GetSpinBox()->value(), 25);

        ctrl->resize(200, 24);
        ASSERT_TRUE(VqTest::ShowActive(*ctrl));
        VqTest::HandlerOwningEditor editor(handler, ctrl.get(), count);
        // One step takes the shown 25 to 26, and 26 * 10 = 260 is written. The stored 255 does not
        // become 265, as the remainder was lost when the value was shown.
        QTest::keyClick(ctrl->GetSpinBox(), Qt::Key_Up);
        EXPECT_EQ(object.m_count, 260) << "one step is the single step times the multiplier";
        // A typed number is scaled too: 7 is written as 70. Together with the key press that makes
        // the two writes counted below.
        VqTest::TypeAndCommit(*ctrl->GetSpinBox(), "7");
        EXPECT_EQ(object.m_count, 70);
        EXPECT_EQ(editor.m_writes, 2);
    }

    // An edit reported at that moment would reach listeners holding a control whose derived part
    // is already destroyed. All four number controls are tried, each with the focus in its spin
    // box.
    TEST_F(IntHandlerTest, ANumberControlGoingAwayWithTheFocusFinishesNoEdit)
    {
        // The spin box inside loses the focus only in QWidget's destructor, when the control's own part is gone.
        EXPECT_EQ(EditsFinishedWhileGoing<PropertyIntSpinCtrl>(), 0);
        EXPECT_EQ(EditsFinishedWhileGoing<PropertyDoubleSpinCtrl>(), 0);
        EXPECT_EQ(EditsFinishedWhileGoing<PropertyIntSliderCtrl>(), 0);
        EXPECT_EQ(EditsFinishedWhileGoing<PropertyDoubleSliderCtrl>(), 0);
    }

    TEST_F(IntHandlerTest, AMultiplierOfZeroOrBelowIsRefusedAndTheControlKeepsWorking)
    {
        // Every number of the control is divided by the multiplier, and one below zero would turn its range over.
        for (const int multiplier : { 0, -1, -10 })
        {
            // Each round expects exactly one warning, so those of the round before must go first.
            m_trace.Clear();
            IntSpinBoxHandler<int> handler;
            std::unique_ptr<PropertyIntSpinCtrl> ctrl(static_cast<PropertyIntSpinCtrl*>(handler.CreateGUI(nullptr)));
            // A value other than 0 shows that the refused multiplier neither rescales nor resets
            // what the control holds.
            ctrl->setValue(40);
            handler.ConsumeAttribute(ctrl.get(), Attr::Multiplier, VqTest::ValueAttribute<int>(multiplier).Reader(), "Count");
            EXPECT_EQ(ctrl->multiplier(), 1) << multiplier;
            EXPECT_EQ(ctrl->value(), 40) << multiplier;
            EXPECT_EQ(ctrl->minimum(), INT_MIN) << multiplier;
            EXPECT_EQ(ctrl->maximum(), INT_MAX) << multiplier;
            EXPECT_EQ(m_trace.Warnings().size(), 1u) << multiplier;
        }
    }

    // The controls hold int values: a number beyond int is shown at the nearest end of the range, never wrapped
    // round to an unrelated number that an edit would then write back.
    TEST_F(IntHandlerTest, NumbersBeyondIntAreHeldAtTheNearestEndOfTheRange)
    {
        // Pairs a stored number with the one the control should report; the second is signed and
        // 64 bits wide, like the control's value.
        struct Case
        {
            unsigned long long m_stored;
            VQ::s64 m_shown;
        };
        // The numbers are picked so that plain narrowing to int would show: 2^32 + 7 would become
        // 7, 2^31 would become INT_MIN and the largest value -1. The 5 checks that ordinary
        // numbers pass unchanged.
        const Case cases[] = {
            { 5, 5 },
            { (1ull << 32) + 7, INT_MAX },
            { (1ull << 31), INT_MAX },
            { std::numeric_limits<unsigned long long>::max(), INT_MAX },
        };
        IntSpinBoxHandler<unsigned long long> spin;
        std::unique_ptr<PropertyIntSpinCtrl> spinCtrl(static_cast<PropertyIntSpinCtrl*>(spin.CreateGUI(nullptr)));
        IntSliderHandler<unsigned long long> slider;
        std::unique_ptr<PropertyIntSliderCtrl> sliderCtrl(static_cast<PropertyIntSliderCtrl*>(slider.CreateGUI(nullptr)));
        // The two controls are reused for all the cases, so a value read from a new object has to
        // replace the one shown before.
        for (const Case& c : cases)
        {
            Counts object;
            object.m_big = c.m_stored;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Counts*>{ &object });
            InstanceDataNode* big = tree.Field("big");
            ASSERT_NE(big, nullptr);
            spin.ReadValuesIntoGUI_Internal(spinCtrl.get(), big);
            EXPECT_EQ(spinCtrl->value(), c.m_shown) << c.m_stored;
            slider.ReadValuesIntoGUI_Internal(sliderCtrl.get(), big);
            EXPECT_EQ(sliderCtrl->value(), c.m_shown) << c.m_stored;
        }

        // The step is not clamped into the type, but it too is an int in the widget.
        const VQ::s64 steps[] = { VQ::s64(INT_MAX) + 1, VQ::s64(1) << 32, std::numeric_limits<VQ::s64>::max() };
        // The first step is widened before 1 is added, as INT_MAX + 1 would overflow in int.
        // Narrowed to int, the three steps would become INT_MIN, 0 and -1, none of them a usable
        // step.
        for (const VQ::s64 step : steps)
        {
            spin.ConsumeAttribute(spinCtrl.get(), Attr::Step, VqTest::ValueAttribute<VQ::s64>(step).Reader(), "Big");
            EXPECT_EQ(spinCtrl->step(), INT_MAX) << step;
            slider.ConsumeAttribute(sliderCtrl.get(), Attr::Step, VqTest::ValueAttribute<VQ::s64>(step).Reader(), "Big");
            EXPECT_EQ(sliderCtrl->step(), INT_MAX) << step;
        }
        // A value set directly on the control is held to the range as well; for an unsigned type
        // the lower end is 0, not INT_MIN.
        spinCtrl->setValue(std::numeric_limits<VQ::s64>::min());
        EXPECT_EQ(spinCtrl->value(), 0) << "below the range: its lower end";
    }

    TEST_F(IntHandlerTest, SeveralObjectsShowTheFirstAndACommittedEditReachesAll)
    {
        Counts first;
        Counts second;
        first.m_count = 3;
        second.m_count = 7;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Counts*>{ &first, &second });
        InstanceDataNode* count = tree.Field("count");
        IntSpinBoxHandler<int> handler;
        std::unique_ptr<PropertyIntSpinCtrl> ctrl(static_cast<PropertyIntSpinCtrl*>(handler.CreateGUI(nullptr)));
        handler.ReadValuesIntoGUI_Internal(ctrl.get(), count);
        // The objects differ, 3 and 7, and the text is that of the first one added to the tree.
        EXPECT_EQ(ctrl->GetSpinBox()->text(), "3");

        ctrl->resize(200, 24);
        ASSERT_TRUE(VqTest::ShowActive(*ctrl));
        VqTest::HandlerOwningEditor editor(handler, ctrl.get(), count);
        // The picture is taken before the edit and compared afterwards, to show that the new value
        // is also painted and not just stored.
        const QImage before = ctrl->grab().toImage();
        VqTest::TypeAndCommit(*ctrl->GetSpinBox(), "5");
        EXPECT_EQ(first.m_count, 5);
        EXPECT_EQ(second.m_count, 5);
        EXPECT_EQ(editor.m_finished, 1);
        EXPECT_NE(ctrl->grab().toImage(), before);

        // Showing a value from data asks for no write.
        first.m_count = 9;
        handler.ReadValuesIntoGUI_Internal(ctrl.get(), count);
        // Still the single write of the typed 5. If showing data caused a write, refreshing
        // several objects would overwrite them all with the value of the first.
        EXPECT_EQ(editor.m_writes, 1);
        EXPECT_EQ(ctrl->GetSpinBox()->value(), 9);
    }

    // An editor may drop its control as soon as an edit is finished, while the spin box inside is
    // still handling the event that finished it. The test runs both kinds of control with both
    // ways to end an edit, and with the deletion delivered either inside the input or later, eight
    // rounds in all.
    TEST_F(IntHandlerTest, AControlItsEditorDestroysWhenTheEditEndsGoesOnlyAfterTheInputIsHandled)
    {
        // Declared first, so it is in force for all the rounds and ends after everything they
        // create.
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_name;
            std::function<PropertyHandlerBase*()> m_make;
        };
        const Case cases[] = {
            { "spin box", [] { return new IntSpinBoxHandler<int>(); } },
            { "slider", [] { return new IntSliderHandler<int>(); } },
        };
        // One way to end an edit. It is given the other field too, since a click there is what
        // takes the focus away.
        struct Input
        {
            const char* m_name;
            std::function<void(QAbstractSpinBox& field, QWidget& elsewhere)> m_end;
        };
        // The spin box goes on with the key press or the loss of focus after it has told that the edit is finished.
        const Input inputs[] = {
            { "Return", [](QAbstractSpinBox& field, QWidget&) { VqTest::TypeAndCommit(field, "5"); } },
            { "a click on another field",
                [](QAbstractSpinBox& field, QWidget& elsewhere)
                {
                    // Selecting everything first makes the typed 5 replace the shown 0. No Return
                    // is pressed, so the edit ends only when the click moves the focus.
                    field.setFocus();
                    field.selectAll();
                    QTest::keyClicks(&field, "5");
                    QTest::mouseClick(&elsewhere, Qt::LeftButton);
                } },
        };
        for (const Case& c : cases)
        for (const Input& input : inputs)
        for (const bool deliveredInside : { false, true })
        {
            SCOPED_TRACE(c.m_name);
            SCOPED_TRACE(input.m_name);
            SCOPED_TRACE(deliveredInside ? "deleted inside the input" : "deleted later");
            Counts counts;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Counts*>{ &counts });
            InstanceDataNode* count = tree.Field("count");
            // Declared before the host, so the handler outlives the control, which is the host's
            // child.
            std::unique_ptr<PropertyHandlerBase> handler(c.m_make());
            QWidget host;
            host.resize(200, 48);
            // The control may be deleted during the input; a QPointer then turns null, where a
            // plain pointer would dangle.
            QPointer<QWidget> control(handler->CreateGUI(&host));
            control->setGeometry(0, 0, 200, 24);
            // A child on the stack works here because it is declared after its parent: it is
            // destroyed first and takes itself off the host's list of children.
            QLineEdit elsewhere(&host);
            elsewhere.setGeometry(0, 24, 200, 24);
            // Taken only by a click: the focus that leaves a hidden control would otherwise end its edit once more.
            elsewhere.setFocusPolicy(Qt::ClickFocus);
            handler->ReadValuesIntoGUI_Internal(control, count);
            ASSERT_TRUE(VqTest::ShowActive(host));
            VqTest::HandlerOwningEditor editor(*handler, control, count);
            // Both settings must be made before the input, as the editor acts on them while the
            // input is being handled.
            editor.m_destroyWhenFinished = true;
            editor.m_deletesDeliveredInside = deliveredInside;
            input.m_end(*control->findChild<QAbstractSpinBox*>(), elsewhere);
            // Destroying the control must not lose the edit: the typed 5 has to be in the object
            // by now.
            EXPECT_EQ(counts.m_count, 5);
            VqTest::ExpectGivenUpOnceTheInputIsHandled(editor, control);
            EXPECT_EQ(VqTest::OpenWindowsOf<QAbstractSpinBox>(), 0) << "the spin box of a control deleted during its input outlived it";
        }
    }

    // Like the test above, but the control is given up one step earlier, when the changed value is
    // written and not when the edit is finished. For a typed value with Return, the key press then
    // still has the end of the edit to go through.
    TEST_F(IntHandlerTest, AControlItsEditorDestroysAsTheNewValueIsWrittenGoesOnlyAfterTheInputIsHandled)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_name;
            std::function<PropertyHandlerBase*()> m_make;
        };
        const Case cases[] = {
            { "spin box", [] { return new IntSpinBoxHandler<int>(); } },
            { "slider", [] { return new IntSliderHandler<int>(); } },
        };
        // One way to change the value, with the number it should leave in the object.
        struct Input
        {
            const char* m_name;
            std::function<void(QAbstractSpinBox& field)> m_change;
            int m_written;
        };
        // The spin box goes on with the key press after it has told of the new value.
        const Input inputs[] = {
            { "a step up from the keyboard", [](QAbstractSpinBox& field) { QTest::keyClick(&field, Qt::Key_Up); }, 4 },
            { "a typed value and Return", [](QAbstractSpinBox& field) { VqTest::TypeAndCommit(field, "5"); }, 5 },
        };
        for (const Case& c : cases)
        for (const Input& input : inputs)
        for (const bool deliveredInside : { false, true })
        {
            SCOPED_TRACE(c.m_name);
            SCOPED_TRACE(input.m_name);
            SCOPED_TRACE(deliveredInside ? "deleted inside the input" : "deleted later");
            Counts counts;
            // The start value explains the expected numbers: a step up from 3 writes 4, while the
            // typed text replaces it with 5.
            counts.m_count = 3;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Counts*>{ &counts });
            InstanceDataNode* count = tree.Field("count");
            std::unique_ptr<PropertyHandlerBase> handler(c.m_make());
            QWidget host;
            QPointer<QWidget> control = VqTest::ShownControl(*handler, host, count, 200);
            // The helper's result is a guarded pointer and may be null, and the lines below use it
            // unchecked.
            ASSERT_TRUE(control);
            VqTest::HandlerOwningEditor editor(*handler, control, count);
            editor.m_destroyWhenWritten = true;
            editor.m_deletesDeliveredInside = deliveredInside;
            auto* field = control->findChild<QAbstractSpinBox*>();
            field->setFocus();
            input.m_change(*field);
            EXPECT_EQ(counts.m_count, input.m_written);
            // Exactly one write, for the typed value too: handling the rest of the key press must
            // not write it again.
            EXPECT_EQ(editor.m_writes, 1);
            VqTest::ExpectGoneOnceTheInputIsHandled(editor, control);
            EXPECT_EQ(VqTest::OpenWindowsOf<QAbstractSpinBox>(), 0) << "the spin box of a control deleted during its input outlived it";
        }
    }

    TEST_F(IntHandlerTest, TheTooltipEndsWithTheRange)
    {
        IntSpinBoxHandler<unsigned char> handler;
        std::unique_ptr<PropertyIntSpinCtrl> ctrl(static_cast<PropertyIntSpinCtrl*>(handler.CreateGUI(nullptr)));
        QString tooltip = "Speed";
        // The range goes on a line of its own after the existing text.
        EXPECT_TRUE(handler.ModifyTooltip(ctrl.get(), tooltip));
        EXPECT_EQ(tooltip, "Speed\n[0, 255]");
        QString empty;
        // With no text to follow, the range stands alone, without a line break before it.
        EXPECT_TRUE(handler.ModifyTooltip(ctrl.get(), empty));
        EXPECT_EQ(empty, "[0, 255]");

        QWidget other;
        QString untouched = "Speed";
        // The handler is given a plain QWidget in place of its own control: it returns false,
        // leaves the text alone and reports the wrong class.
        EXPECT_FALSE(handler.ModifyTooltip(&other, untouched));
        EXPECT_EQ(untouched, "Speed");
        EXPECT_TRUE(m_trace.Saw("Invalid class cast - this is not the right kind of widget!"));
    }

    TEST_F(IntHandlerTest, ASliderNarrowsOnlyItsSliderAndReportsOneFinishedEdit)
    {
        IntSliderHandler<int> handler;
        std::unique_ptr<PropertyIntSliderCtrl> ctrl(static_cast<PropertyIntSliderCtrl*>(handler.CreateGUI(nullptr)));
        handler.ConsumeAttribute(ctrl.get(), Attr::Min, VqTest::ValueAttribute<int>(0).Reader(), "Level");
        handler.ConsumeAttribute(ctrl.get(), Attr::Max, VqTest::ValueAttribute<int>(100).Reader(), "Level");
        // The soft limits lie inside the hard range [0, 100] and narrow only the part that is
        // dragged, to [10, 20]; the spin box still accepts numbers up to 100.
        handler.ConsumeAttribute(ctrl.get(), Attr::SoftMin, VqTest::ValueAttribute<int>(10).Reader(), "Level");
        handler.ConsumeAttribute(ctrl.get(), Attr::SoftMax, VqTest::ValueAttribute<int>(20).Reader(), "Level");
        handler.ConsumeAttribute(ctrl.get(), Attr::Multiplier, VqTest::ValueAttribute<int>(10).Reader(), "Level");
        EXPECT_EQ(ctrl->GetSliderCombo()->spinbox()->maximum(), 100);
        EXPECT_EQ(ctrl->GetSliderCombo()->slider()->maximum(), 20);
        EXPECT_EQ(ctrl->multiplier(), 10);
        QString tooltip;
        handler.ModifyTooltip(ctrl.get(), tooltip);
        // The tooltip gives the hard range, the one that typed values have to keep to, and not the
        // soft one.
        EXPECT_EQ(tooltip, "[0, 100]");

        Counts object;
        // 42 lies above the soft maximum of 20, so the spin box shows that a soft limit does not
        // cut the stored value.
        object.m_count = 42;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Counts*>{ &object });
        InstanceDataNode* count = tree.Field("count");
        handler.ReadValuesIntoGUI_Internal(ctrl.get(), count);
        EXPECT_EQ(ctrl->GetSliderCombo()->spinbox()->value(), 42) << "the multiplier does not scale a slider";

        ctrl->resize(200, 24);
        ASSERT_TRUE(VqTest::ShowActive(*ctrl));
        VqTest::HandlerOwningEditor editor(handler, ctrl.get(), count);
        // 64 is above the soft maximum too and is written unchanged. Scaled by the multiplier it
        // would have been 640.
        VqTest::TypeAndCommit(*ctrl->GetSliderCombo()->spinbox(), "64");
        EXPECT_EQ(object.m_count, 64);
        // The control has two editable parts, but one committed edit must be reported once, not
        // once for each part.
        EXPECT_EQ(editor.m_finished, 1);
        // Tabbing enters the control at the spin box and leaves it from the slider, so the two
        // ends of the tab order differ.
        EXPECT_EQ(handler.GetFirstInTabOrder_Internal(ctrl.get()), ctrl->GetSliderCombo()->spinbox());
        EXPECT_EQ(handler.GetLastInTabOrder_Internal(ctrl.get()), ctrl->GetSliderCombo()->slider());
    }

    TEST_F(IntHandlerTest, SoftRangeAttributesOnASpinBoxAreIgnored)
    {
        IntSpinBoxHandler<int> handler;
        std::unique_ptr<PropertyIntSpinCtrl> ctrl(static_cast<PropertyIntSpinCtrl*>(handler.CreateGUI(nullptr)));
        handler.ConsumeAttribute(ctrl.get(), Attr::SoftMin, VqTest::ValueAttribute<int>(10).Reader(), "Level");
        EXPECT_EQ(ctrl->minimum(), INT_MIN);
        // The attribute is passed over in silence: a spin box has no soft range, and this is no
        // failed read that would deserve a warning.
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    // Attribute values come from reflection and from the document editor's DOM, so a number of any size reaches the
    // handlers; one their type cannot hold is not read, as converting it would be undefined.
    TEST(PropertyAttributeReaderNumbers, ANumberTheTargetTypeCannotHoldIsNotRead)
    {
        // The expected number is 5 wherever the read must fail, as that is what the target holds
        // beforehand.
        struct Case
        {
            double held;
            bool read;
            long long expected;
        };
        // The limits are those of a 64-bit integer. -2^63 is its lowest value and is read, but
        // 2^63 is one more than the highest and is refused; the highest itself has no exact
        // double, so a bound converted to double rounds up to 2^63. NaN compares false with any
        // limit, and -2.75 loses its fraction towards zero, giving -2.
        const Case cases[] = {
            { -1e308, false, 5 },
            { 1e19, false, 5 },
            { std::nan(""), false, 5 },
            { -9.2233720368547758e18, true, std::numeric_limits<long long>::min() },
            { 9.2233720368547758e18, false, 5 },
            { -2.75, true, -2 },
        };
        for (const Case& c : cases)
        {
            VQ::AttributeData<double> attribute(c.held);
            // Set again in each round, so that a refused read is seen to leave the target
            // untouched.
            long long value = 5;
            EXPECT_EQ(PropertyAttributeReader(nullptr, &attribute).Read(value), c.read) << c.held;
            EXPECT_EQ(value, c.expected) << c.held;
        }
        // A small number can be out of range as well: an unsigned target has no room for -1.
        VQ::AttributeData<double> negative(-1.0);
        unsigned int count = 3;
        EXPECT_FALSE(PropertyAttributeReader(nullptr, &negative).Read(count));
        // 1e300 is a valid double but far above the largest float, about 3.4e38, so it is refused
        // and does not become infinity.
        VQ::AttributeData<double> huge(1e300);
        float narrow = 1.0f;
        EXPECT_FALSE(PropertyAttributeReader(nullptr, &huge).Read(narrow));
        // 0.5 has an exact float form, which is why it can be compared for equality after the
        // conversion.
        VQ::AttributeData<double> fits(0.5);
        EXPECT_TRUE(PropertyAttributeReader(nullptr, &fits).Read(narrow));
        EXPECT_EQ(narrow, 0.5f);
    }
} // namespace
