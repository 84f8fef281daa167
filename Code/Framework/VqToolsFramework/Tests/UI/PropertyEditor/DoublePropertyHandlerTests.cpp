/*
 * Drives the spin box and slider property handlers for double and float fields, using a small
 * struct reflected into a stub application. A typical test creates a control through a handler,
 * feeds it attributes, has the handler read a field of an object tree into it, and checks what is
 * shown and what ends up in the struct. Edits reach the struct through a direct write call or
 * through a HandlerOwningEditor attached to the control, which counts writes and finished edits. A
 * clamped value is written back from the event queue, so those tests run processEvents before they
 * look at the struct again.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/PropertyEditor/PropertyDoubleSliderCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyDoubleSpinCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyHandlerAttributes.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/ShowWidget.h>

#include <VqQtComponents/Components/Widgets/Slider.h>
#include <VqQtComponents/Components/Widgets/SliderCombo.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    namespace Attr = VqToolsFramework::HandlerAttributes;
    using VqTest::ValueAttribute;

    // The edited object. The double handlers are tested on mass and the float handlers on drag, so
    // the field type matches the handler that reads and writes it.
    struct Body
    {
        VQ_TYPE_INFO(Body, "{5F2D8E31-6A4B-4C7D-9E10-2B3C4D5E6F01}")
        double m_mass = 0.0;
        float m_drag = 0.0f;
    };

    class DoubleHandlerTest : public VqTest::EditorTest
    {
    protected:
        // The names given here are the ones the tests pass to tree.Field, so a rename has to be
        // made in both places. The fixture is built anew for each test, and so is this
        // registration.
        DoubleHandlerTest() { m_app.Serialize().Class<Body>()->Field("mass", &Body::m_mass)->Field("drag", &Body::m_drag); }

        // Creates a control without a parent, which leaves the returned unique_ptr as its sole
        // owner; given a parent as well, Qt would delete it a second time. The cast down to
        // Control is unchecked, so the caller must name the class that this handler really
        // creates.
        template<class Control, class Handler>
        static std::unique_ptr<Control> Make(Handler& handler)
        {
            return std::unique_ptr<Control>(static_cast<Control*>(handler.CreateGUI(nullptr)));
        }

        // Declared before the application stub, so it is constructed first and destroyed last and
        // can record during the stub's whole life.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
    };

    TEST_F(DoubleHandlerTest, SpinBoxesAreTheDefaultsAndSlidersAreNamed)
    {
        doublePropertySpinboxHandler doubles;
        floatPropertySpinboxHandler floats;
        doublePropertySliderHandler doubleSliders;
        floatPropertySliderHandler floatSliders;
        EXPECT_EQ(doubles.GetHandlerName(), 0xF3FD1C2Du);
        EXPECT_TRUE(doubles.IsDefaultHandler());
        EXPECT_TRUE(floats.IsDefaultHandler());
        EXPECT_EQ(floats.GetHandledType(), VQ::VqTypeInfo<float>::Uuid());
        EXPECT_EQ(doubleSliders.GetHandlerName(), 0xCFC71007u);
        EXPECT_FALSE(floatSliders.IsDefaultHandler());
        auto floatSpin = Make<PropertyDoubleSpinCtrl>(floats);
        // Both spin box handlers create the same control class, whose value is a double. The range
        // is therefore what keeps a float field within a float: FLT_MAX here, against DBL_MAX for
        // the double handler below.
        EXPECT_EQ(floatSpin->maximum(), double(FLT_MAX));
        auto doubleSpin = Make<PropertyDoubleSpinCtrl>(doubles);
        EXPECT_EQ(doubleSpin->minimum(), -DBL_MAX);
    }

    TEST_F(DoubleHandlerTest, NearIntegersSnapAndAMultiplierScalesWhatIsShown)
    {
        doublePropertySpinboxHandler handler;
        auto control = Make<PropertyDoubleSpinCtrl>(handler);
        // This is the double directly below 3, about 4.4e-16 away. It has to come back as exactly
        // 3, while 2.5 below is no near-integer and stays as it is.
        control->setValue(2.9999999999999996);
        EXPECT_EQ(control->value(), 3.0);
        control->setValue(2.5);
        EXPECT_EQ(control->value(), 2.5);

        // The attribute holds an int although the multiplier is a double, so this covers the
        // conversion of the attribute's type too.
        handler.ConsumeAttribute(control.get(), Attr::Multiplier, ValueAttribute<int>(100).Reader(), "Mass");
        Body body;
        body.m_mass = 0.25;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Body*>{ &body });
        InstanceDataNode* mass = tree.Field("mass");
        // Reading multiplies: 0.25 in the field times 100 is shown as 25. The commit below goes
        // the other way, and a typed 50 is divided by 100 and stored as 0.5.
        handler.ReadValuesIntoGUI_Internal(control.get(), mass);
        EXPECT_EQ(control->value(), 25.0);

        control->resize(220, 24);
        ASSERT_TRUE(VqTest::ShowActive(*control));
        // Attached after the read, so its counters cover the typed edit alone. Being declared
        // after the body, the tree and the control it works on, it is also destroyed before them.
        VqTest::HandlerOwningEditor editor(handler, control.get(), mass);
        VqTest::TypeAndCommit(*control->GetSpinBox(), "50");
        EXPECT_DOUBLE_EQ(body.m_mass, 0.5);
        EXPECT_EQ(editor.m_finished, 1);
    }

    TEST_F(DoubleHandlerTest, AValueOutsideTheRangeIsShownClampedAndWrittenBackLater)
    {
        floatPropertySpinboxHandler handler;
        auto control = Make<PropertyDoubleSpinCtrl>(handler);
        handler.ConsumeAttribute(control.get(), Attr::Max, ValueAttribute<float>(10.0f).Reader(), "Drag");
        Body body;
        body.m_drag = 12.0f;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Body*>{ &body });
        InstanceDataNode* drag = tree.Field("drag");
        // Attached before the value is read, because the write that clamping causes comes later
        // and has to be counted here.
        VqTest::HandlerOwningEditor editor(handler, control.get(), drag);
        handler.ReadValuesIntoGUI_Internal(control.get(), drag);
        EXPECT_EQ(control->value(), 10.0);
        EXPECT_EQ(body.m_drag, 12.0f) << "showing writes nothing at once";
        // The write-back waits in the event queue. Until this turn of the loop the field still
        // holds 12 while the control shows 10.
        QCoreApplication::processEvents();
        EXPECT_EQ(body.m_drag, 10.0f);

        // A value inside the range never writes.
        body.m_drag = 4.0f;
        handler.ReadValuesIntoGUI_Internal(control.get(), drag);
        QCoreApplication::processEvents();
        // The counter runs on through the test, so this 1 is still the write of the clamped 10
        // above.
        EXPECT_EQ(editor.m_writes, 1);

        // Nor does a clamped value that another value read in (the next refresh, or the next row of a pooled
        // control) replaced before its write: what is shown then came from the field, and nobody edited it.
        body.m_drag = 12.0f;
        handler.ReadValuesIntoGUI_Internal(control.get(), drag);
        // Both reads happen before the loop runs, so the write of 10 is still waiting when 4
        // replaces it. A processEvents between them would let it through and the test would prove
        // something else.
        body.m_drag = 4.0f;
        handler.ReadValuesIntoGUI_Internal(control.get(), drag);
        QCoreApplication::processEvents();
        EXPECT_EQ(control->value(), 4.0);
        EXPECT_EQ(editor.m_writes, 1);
        EXPECT_EQ(body.m_drag, 4.0f);
    }

    TEST_F(DoubleHandlerTest, AClampedValueOfOneOfSeveralObjectsIsNotWrittenIntoTheOthers)
    {
        // The field shows the first selected object's value, clamped; written back, that value would reach every
        // selected object, those well inside the range included.
        floatPropertySpinboxHandler handler;
        auto control = Make<PropertyDoubleSpinCtrl>(handler);
        handler.ConsumeAttribute(control.get(), Attr::Max, ValueAttribute<float>(10.0f).Reader(), "Drag");
        std::vector<Body> bodies(2);
        bodies[0].m_drag = 12.0f;
        bodies[1].m_drag = 4.0f;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Body*>{ &bodies[0], &bodies[1] });
        InstanceDataNode* drag = tree.Field("drag");
        VqTest::HandlerOwningEditor editor(handler, control.get(), drag);
        handler.ReadValuesIntoGUI_Internal(control.get(), drag);
        // Gives a queued write its chance to run. Without this turn of the loop the zero writes
        // expected below would hold even for a handler that sets both bodies to 10.
        QCoreApplication::processEvents();
        EXPECT_EQ(control->value(), 10.0);
        EXPECT_EQ(bodies[0].m_drag, 12.0f);
        EXPECT_EQ(bodies[1].m_drag, 4.0f);
        EXPECT_EQ(editor.m_writes, 0);
    }

    TEST_F(DoubleHandlerTest, ResetRestoresTheTypeRangeAndTheSpinBoxDefaults)
    {
        doublePropertySpinboxHandler handler;
        auto control = Make<PropertyDoubleSpinCtrl>(handler);
        // Taken before any attribute is applied, because the reset is compared with the spin box's
        // own default and not with a fixed number.
        const int decimals = control->GetSpinBox()->decimals();
        // The prefix comes as a C string and the suffix as a VQStd::string, so both kinds of text
        // attribute are read.
        handler.ConsumeAttribute(control.get(), Attr::Prefix, ValueAttribute<const char*>("~").Reader(), "Mass");
        handler.ConsumeAttribute(control.get(), Attr::Suffix, ValueAttribute<VQStd::string>(" kg").Reader(), "Mass");
        handler.ConsumeAttribute(control.get(), Attr::Step, ValueAttribute<double>(0.5).Reader(), "Mass");
        handler.ConsumeAttribute(control.get(), Attr::Multiplier, ValueAttribute<double>(10.0).Reader(), "Mass");
        handler.ConsumeAttribute(control.get(), Attr::Min, ValueAttribute<double>(0.0).Reader(), "Mass");
        handler.ConsumeAttribute(control.get(), Attr::Decimals, ValueAttribute<int>(2).Reader(), "Mass");
        EXPECT_EQ(control->GetSpinBox()->suffix(), " kg");
        EXPECT_EQ(control->GetSpinBox()->decimals(), 2);
        // All six attributes set above have to be undone, as a pooled control goes on to another
        // row and would carry a leftover suffix or multiplier along.
        EXPECT_TRUE(handler.ResetGUIToDefaults_Internal(control.get()));
        EXPECT_EQ(control->GetSpinBox()->prefix(), "");
        EXPECT_EQ(control->GetSpinBox()->suffix(), "");
        EXPECT_EQ(control->step(), 1.0);
        EXPECT_EQ(control->multiplier(), 1.0);
        EXPECT_EQ(control->minimum(), -DBL_MAX);
        EXPECT_EQ(control->GetSpinBox()->decimals(), decimals);
    }

    TEST_F(DoubleHandlerTest, FewerDecimalsRoundWhatIsShownWithoutWriting)
    {
        // Attributes are read again on every refresh, and a pooled control is handed the next row's attributes
        // while it still holds the last row's value: rounding that is no edit of this row.
        doublePropertySpinboxHandler handler;
        auto control = Make<PropertyDoubleSpinCtrl>(handler);
        Body body;
        body.m_mass = 0.1234567;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Body*>{ &body });
        InstanceDataNode* mass = tree.Field("mass");
        handler.ReadValuesIntoGUI_Internal(control.get(), mass);
        // Attached after the value is shown and before the decimals change, so a write caused by
        // the rounding would be counted.
        VqTest::HandlerOwningEditor editor(handler, control.get(), mass);
        // Two decimals turn the shown 0.1234567 into 0.12. If that were written, the remaining
        // digits of the field would be lost for good.
        handler.ConsumeAttribute(control.get(), Attr::Decimals, ValueAttribute<int>(2).Reader(), "Mass");
        QCoreApplication::processEvents();
        EXPECT_EQ(control->value(), 0.12);
        EXPECT_EQ(editor.m_writes, 0);
        EXPECT_EQ(body.m_mass, 0.1234567);
    }

    // What is shown is divided by the multiplier on the way back: one that cannot divide would write an infinity or
    // no number at all into the field, and a quotient beyond a float is not a float.
    TEST_F(DoubleHandlerTest, WhatAnEditWritesIsAlwaysANumberTheFieldHolds)
    {
        // Infinity is refused as well as zero and NaN: a finite value divided by it comes back as
        // 0, so the edit would be lost.
        const double refused[] = { 0.0, -0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity() };
        for (const double multiplier : refused)
        {
            // The fixture's trace lives through the whole loop, so it is emptied for each
            // multiplier to keep the count of one warning exact.
            m_trace.Clear();
            doublePropertySpinboxHandler handler;
            auto control = Make<PropertyDoubleSpinCtrl>(handler);
            handler.ConsumeAttribute(control.get(), Attr::Multiplier, ValueAttribute<double>(multiplier).Reader(), "Mass");
            // A refused multiplier leaves the default of 1 in place, with which a value is written
            // as it is shown.
            EXPECT_EQ(control->multiplier(), 1.0) << multiplier;
            EXPECT_EQ(m_trace.Warnings().size(), 1u) << multiplier;
        }

        floatPropertySpinboxHandler floats;
        auto control = Make<PropertyDoubleSpinCtrl>(floats);
        // Dividing by 0.001 makes the written value a thousand times larger. A shown 2 becomes
        // 2000, while FLT_MAX, about 3.4e38, becomes about 3.4e41, more than a float can hold.
        floats.ConsumeAttribute(control.get(), Attr::Multiplier, ValueAttribute<double>(0.001).Reader(), "Drag");
        Body body;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Body*>{ &body });
        InstanceDataNode* drag = tree.Field("drag");
        for (const double shown : { double(FLT_MAX), -double(FLT_MAX), 2.0 })
        {
            control->setValue(shown);
            // Called directly, without an editor in between, so the conversion from the shown
            // value to the field is tested alone.
            floats.WriteGUIValuesIntoProperty_Internal(control.get(), drag);
            EXPECT_TRUE(std::isfinite(body.m_drag)) << shown;
            // An overflow has to end at the float limit on its own side, so copysign gives FLT_MAX
            // the sign of the shown value.
            EXPECT_EQ(body.m_drag, shown == 2.0 ? 2000.0f : std::copysign(FLT_MAX, float(shown))) << shown;
        }

        // A float slider whose field gives limits beyond a float shows values no float holds.
        floatPropertySliderHandler sliders;
        auto slider = Make<PropertyDoubleSliderCtrl>(sliders);
        sliders.ConsumeAttribute(slider.get(), Attr::Min, ValueAttribute<double>(-1e39).Reader(), "Drag");
        sliders.ConsumeAttribute(slider.get(), Attr::Max, ValueAttribute<double>(1e39).Reader(), "Drag");
        for (const double shown : { 1e39, -1e39, 2.0 })
        {
            slider->setValue(shown);
            // Makes sure that the slider kept the value outside the float range. Had it clamped
            // the value itself, the write below would get a number that fits and prove nothing.
            ASSERT_EQ(slider->value(), shown);
            sliders.WriteGUIValuesIntoProperty_Internal(slider.get(), drag);
            EXPECT_TRUE(std::isfinite(body.m_drag)) << shown;
            EXPECT_EQ(body.m_drag, shown == 2.0 ? 2.0f : std::copysign(FLT_MAX, float(shown))) << shown;
        }
    }

    TEST_F(DoubleHandlerTest, BadAttributesWarnOnceAndRangesBeyondTheTypeAreReported)
    {
        floatPropertySpinboxHandler handler;
        auto control = Make<PropertyDoubleSpinCtrl>(handler);
        // The same unreadable step is given twice, as repeated refreshes do, yet the list below
        // holds one message for it.
        for (int i = 0; i < 2; ++i)
        {
            handler.ConsumeAttribute(control.get(), Attr::Step, ValueAttribute<VQStd::string>("big").Reader(), "Drag");
        }
        // A float reaches down to about -3.4e38, so -1e39 is a readable number that lies beyond
        // the type.
        handler.ConsumeAttribute(control.get(), Attr::Min, ValueAttribute<double>(-1e39).Reader(), "Drag");
        // An attribute id the handler does not know is passed over in silence, which is why the
        // list below has no entry for it.
        handler.ConsumeAttribute(control.get(), 0x12345678, ValueAttribute<int>(0).Reader(), "Drag");
        // Comparing the whole list fixes the order of the messages and also fails on an extra one.
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{ "VqToolsFramework: Failed to read 'Step' attribute from property 'Drag' into Spin Box",
                "VqToolsFramework: Property 'Drag' : 0xa17b1dd0  in float Spin Box exceeds Min/Max values" }));
    }

    TEST_F(DoubleHandlerTest, TooltipsShowTheRangeWithInfinityAtTheLimits)
    {
        floatPropertySpinboxHandler spins;
        auto spin = Make<PropertyDoubleSpinCtrl>(spins);
        QString tip = "Drag";
        EXPECT_TRUE(spins.ModifyTooltip(spin.get(), tip));
        // With no attributes the range is that of the type, -FLT_MAX to FLT_MAX, shown as
        // infinities. It goes on a line of its own below the existing text.
        EXPECT_EQ(tip, "Drag\n[-INF, INF]");
        spins.ConsumeAttribute(spin.get(), Attr::Min, ValueAttribute<double>(0.0).Reader(), "Drag");
        spins.ConsumeAttribute(spin.get(), Attr::Max, ValueAttribute<double>(10.0).Reader(), "Drag");
        // Starts empty to show that the range is then written without a line break in front.
        QString range;
        spins.ModifyTooltip(spin.get(), range);
        EXPECT_EQ(range, "[0, 10]");

        doublePropertySliderHandler sliders;
        auto slider = Make<PropertyDoubleSliderCtrl>(sliders);
        // These limits are far inside a double, yet they are expected to show as infinities, so
        // the slider's tooltip does not wait for DBL_MAX as its threshold.
        slider->setRange(-3e9, 3e9);
        QString wide;
        EXPECT_TRUE(sliders.ModifyTooltip(slider.get(), wide));
        EXPECT_EQ(wide, "[-INF, INF]");
        QString untouched = "x";
        // Hands the slider handler a spin control. It has to notice the wrong class, return false
        // and leave the text alone.
        EXPECT_FALSE(sliders.ModifyTooltip(spin.get(), untouched));
        EXPECT_EQ(untouched, "x");
    }

    TEST_F(DoubleHandlerTest, EverySliderPassStartsFromResetSoftLimits)
    {
        floatPropertySliderHandler handler;
        auto control = Make<PropertyDoubleSliderCtrl>(handler);
        // Unlike the spin box, a slider without attributes does not span its type: its maximum is
        // 1.
        EXPECT_EQ(control->maximum(), 1.0);
        // Opens a pass over the attributes and drops the soft limits of the pass before, so it has
        // to come ahead of the ConsumeAttribute calls.
        handler.BeforeConsumeAttributes(control.get(), nullptr);
        handler.ConsumeAttribute(control.get(), Attr::Min, ValueAttribute<double>(0.0).Reader(), "Drag");
        handler.ConsumeAttribute(control.get(), Attr::Max, ValueAttribute<double>(100.0).Reader(), "Drag");
        handler.ConsumeAttribute(control.get(), Attr::SoftMax, ValueAttribute<double>(20.0).Reader(), "Drag");
        handler.ConsumeAttribute(control.get(), Attr::SoftMin, ValueAttribute<VQStd::string>("no").Reader(), "Drag");
        // The soft maximum of 20 bounds the slider itself, inside the hard maximum of 100.
        EXPECT_EQ(control->GetSliderCombo()->slider()->maximum(), 20.0);
        EXPECT_TRUE(m_trace.Warnings().empty()) << "an unreadable SoftMin is not reported";

        handler.BeforeConsumeAttributes(control.get(), nullptr);
        // This pass brings no SoftMax, so the slider runs to the hard maximum of 100. A limit kept
        // from the first pass would hold it at 20.
        handler.ConsumeAttribute(control.get(), Attr::Max, ValueAttribute<double>(100.0).Reader(), "Drag");
        EXPECT_EQ(control->GetSliderCombo()->slider()->maximum(), 100.0) << "the soft limit of the earlier pass is gone";

        handler.ConsumeAttribute(control.get(), Attr::Max, ValueAttribute<double>(std::numeric_limits<double>::infinity()).Reader(), "Drag");
        // Stops the test if the list is empty, because the next line indexes it.
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        EXPECT_EQ(m_trace.Warnings()[0], "VqToolsFramework: Property 'Drag' : 0x9d762289  in double/float Slider has a minimum or maximum that is infinite");
    }

    TEST_F(DoubleHandlerTest, AControlItsEditorDestroysWhenReturnCommitsGoesOnlyAfterTheKeyIsHandled)
    {
        // Declared first, so it stays in force until the other locals, the controls among them,
        // have been destroyed.
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_name;
            // A factory and not a finished handler, so that each combination of the loops below
            // starts with a new one.
            std::function<PropertyHandlerBase*()> m_make;
        };
        const Case cases[] = {
            { "spin box", [] { return new doublePropertySpinboxHandler(); } },
            { "slider", [] { return new doublePropertySliderHandler(); } },
        };
        // Two handlers times two moments of deletion make four runs, and the scoped traces name
        // the combination in a failure message.
        for (const Case& c : cases)
        for (const bool deliveredInside : { false, true })
        {
            SCOPED_TRACE(c.m_name);
            SCOPED_TRACE(deliveredInside ? "deleted inside the key press" : "deleted later");
            Body body;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Body*>{ &body });
            InstanceDataNode* mass = tree.Field("mass");
            std::unique_ptr<PropertyHandlerBase> handler(c.m_make());
            QWidget host;
            host.resize(200, 24);
            // The host owns the control. The QPointer turns null when the control is deleted, so
            // its end can be watched without touching freed memory.
            QPointer<QWidget> control(handler->CreateGUI(&host));
            handler->ReadValuesIntoGUI_Internal(control, mass);
            ASSERT_TRUE(VqTest::ShowActive(host));
            VqTest::HandlerOwningEditor editor(*handler, control, mass);
            // The editor gives the control up when it hears that the edit is finished. The flag
            // set next decides whether the deletion happens within the key press or after it.
            editor.m_destroyWhenFinished = true;
            editor.m_deletesDeliveredInside = deliveredInside;
            // The spin box goes on with the Return key after it has told that the edit is finished.
            VqTest::TypeAndCommit(*control->findChild<QAbstractSpinBox*>(), "0.5");
            // Destroying the control must not cost the edit: the 0.5 has to be in the field by
            // then.
            EXPECT_DOUBLE_EQ(body.m_mass, 0.5);
            VqTest::ExpectGivenUpOnceTheInputIsHandled(editor, control);
            EXPECT_EQ(VqTest::OpenWindowsOf<QAbstractSpinBox>(), 0) << "the spin box of a control deleted during its key press outlived it";
        }
    }

    TEST_F(DoubleHandlerTest, AControlItsEditorDestroysAsTheNewValueIsWrittenGoesOnlyAfterTheInputIsHandled)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_name;
            std::function<PropertyHandlerBase*()> m_make;
        };
        const Case cases[] = {
            { "spin box", [] { return new doublePropertySpinboxHandler(); } },
            { "slider", [] { return new doublePropertySliderHandler(); } },
        };
        struct Input
        {
            const char* m_name;
            std::function<void(QAbstractSpinBox& field)> m_change;
        };
        // The spin box goes on with the key press after it has told of the new value.
        const Input inputs[] = {
            { "a step up from the keyboard", [](QAbstractSpinBox& field) { QTest::keyClick(&field, Qt::Key_Up); } },
            { "a typed value and Return", [](QAbstractSpinBox& field) { VqTest::TypeAndCommit(field, "0.5"); } },
        };
        // Two handlers, two inputs and two moments of deletion make eight runs.
        for (const Case& c : cases)
        for (const Input& input : inputs)
        for (const bool deliveredInside : { false, true })
        {
            SCOPED_TRACE(c.m_name);
            SCOPED_TRACE(input.m_name);
            SCOPED_TRACE(deliveredInside ? "deleted inside the input" : "deleted later");
            Body body;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Body*>{ &body });
            InstanceDataNode* mass = tree.Field("mass");
            std::unique_ptr<PropertyHandlerBase> handler(c.m_make());
            QWidget host;
            QPointer<QWidget> control = VqTest::ShownControl(*handler, host, mass, 200);
            ASSERT_TRUE(control);
            VqTest::HandlerOwningEditor editor(*handler, control, mass);
            // The control is given up at the write, an earlier point of the same input than the
            // end of the edit used in the test before.
            editor.m_destroyWhenWritten = true;
            editor.m_deletesDeliveredInside = deliveredInside;
            // Both controls contain a spin box, so one search serves both cases. The plain pointer
            // may dangle once the input has run, and nothing after m_change uses it.
            auto* field = control->findChild<QAbstractSpinBox*>();
            field->setFocus();
            input.m_change(*field);
            // One write also for the typed value: a control that has been given up must not write
            // again as its edit ends.
            EXPECT_EQ(editor.m_writes, 1);
            // Not compared with an exact number, because the size of a step from the keyboard is
            // not set by this test.
            EXPECT_GT(body.m_mass, 0.0) << "the new value was written";
            VqTest::ExpectGoneOnceTheInputIsHandled(editor, control);
            EXPECT_EQ(VqTest::OpenWindowsOf<QAbstractSpinBox>(), 0) << "the spin box of a control deleted during its input outlived it";
        }
    }

    TEST_F(DoubleHandlerTest, ASliderEditWritesTheComboValueAndFinishesOnce)
    {
        floatPropertySliderHandler handler;
        auto control = Make<PropertyDoubleSliderCtrl>(handler);
        // The default maximum of 1 would clamp both the 2 that is read in and the 7.5 that is
        // typed later.
        handler.ConsumeAttribute(control.get(), Attr::Max, ValueAttribute<double>(10.0).Reader(), "Drag");
        Body first;
        Body second;
        first.m_drag = 2.0f;
        second.m_drag = 6.0f;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Body*>{ &first, &second });
        InstanceDataNode* drag = tree.Field("drag");
        // Connected before the read, so a valueChanged sent merely for showing 2 would be counted.
        // Reading a value in is no edit.
        QSignalSpy changes(control.get(), &PropertyDoubleSliderCtrl::valueChanged);
        handler.ReadValuesIntoGUI_Internal(control.get(), drag);
        EXPECT_EQ(control->value(), 2.0);
        EXPECT_EQ(changes.count(), 0);

        control->resize(220, 24);
        ASSERT_TRUE(VqTest::ShowActive(*control));
        VqTest::HandlerOwningEditor editor(handler, control.get(), drag);
        VqTest::TypeAndCommit(*control->GetSliderCombo()->spinbox(), "7.5");
        // The control showed the first object's 2, but an edit goes to all selected objects and
        // replaces the second one's 6 as well.
        EXPECT_EQ(first.m_drag, 7.5f);
        EXPECT_EQ(second.m_drag, 7.5f);
        EXPECT_EQ(editor.m_finished, 1);
        // The tab chain ends at the slider inside the combo, not at the control that wraps it.
        EXPECT_EQ(handler.GetLastInTabOrder_Internal(control.get()), control->GetSliderCombo()->slider());
    }
} // namespace
