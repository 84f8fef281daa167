/*
 * Drives the Vector2, Vector3, Vector4 and quaternion property handlers through the input widgets
 * they create and checks what ends up in the edited objects. The fixture reflects a small Shape
 * class, and its Build turns the selected objects into a node tree, lets the handler consume the
 * attributes and then fills the boxes. A Recorder plays the part of the property editor: changing
 * a box raises a write request on a bus, and the recorder has the handler write the boxes into the
 * node. It must therefore be connected before an edit that is expected to reach an object. The
 * tests about destroyed inputs use an owning editor from the shared test support instead.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/VectorPropertyHandler.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/ShowWidget.h>

#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <VqCore/Math/MathReflection.h>
#include <VqCore/Serialization/EditContext.h>

#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace VectorPropertyHandlerTests
{
    using namespace VqToolsFramework;
    using VqQtComponents::VectorInput;

    // The edited object. Its default values double as expected numbers: an object left at (1, 2,
    // 3) shows whether an edit of one component spared the other two.
    struct Shape
    {
        VQ_TYPE_INFO(Shape, "{C06E92B7-81A3-44C5-90E7-6C7D8E9FA001}")
        VQ::Vector3 m_position = VQ::Vector3(1.0f, 2.0f, 3.0f);
        VQ::Vector2 m_size = VQ::Vector2(4.0f, 5.0f);
        VQ::Quaternion m_rotation = VQ::Quaternion::CreateIdentity();
        // Starts at zero and is registered with bounds as wide as a double, so tests can pass very
        // large numbers, infinities and NaN through it without the narrow range of m_position
        // getting in the way.
        VQ::Vector3 m_offset = VQ::Vector3(0.0f);
    };

    // Hears write requests from construction to destruction, so its scope decides which edits are
    // stored. It keeps a reference to the handler and a bare pointer to the node and owns neither,
    // so both must outlive it. Whichever widget sends the request, the write goes to the one node
    // given here.
    class Recorder : public PropertyEditorGUIMessagesBus::Handler
    {
    public:
        Recorder(PropertyHandlerBase& handler, InstanceDataNode* node)
            : m_handler(handler)
            , m_node(node)
        {
            BusConnect();
        }
        ~Recorder() override { BusDisconnect(); }
        // The write happens inside the request, before the setValue call that raised it returns.
        // That is why the tests can compare the objects straight after changing a box, without
        // running an event loop.
        void RequestWrite(QWidget* editorGUI) override
        {
            ++m_writes;
            m_handler.WriteGUIValuesIntoProperty_Internal(editorGUI, m_node);
        }
        PropertyHandlerBase& m_handler;
        InstanceDataNode* m_node;
        // Counts requests, not changed objects: one request writes the node for the whole
        // selection.
        int m_writes = 0;
    };

    // Holds one serialize context and one hierarchy per test. Members are built in the order
    // declared, so the trace recorder exists before the application stub and outlives it.
    class VectorPropertyHandlerTest : public VqTest::EditorTest
    {
    protected:
        VectorPropertyHandlerTest()
        {
            // The math types are reflected before Shape, because Shape's fields are made of them.
            VQ::MathReflect(&m_app.Serialize());
            m_app.Serialize().Class<Shape>()
                ->Field("position", &Shape::m_position)
                ->Field("size", &Shape::m_size)
                ->Field("rotation", &Shape::m_rotation)
                ->Field("offset", &Shape::m_offset);
            // The ids are raw numbers, but the tests show their effect. Position is narrowed to 0
            // to 1 with a step of 0.1. Size renames its first box to W and also names a third box,
            // which a two-component input does not have. Both carry a string under one shared id,
            // which is expected to cause a single warning. Offset spans the finite range of a
            // double, far wider than the floats it is stored in.
            m_app.Serialize().CreateEditContext()->Class<Shape>("Shape", "")
                ->DataElement(0, &Shape::m_position, "Position", "")
                ->Attribute(VQ::AttributeId(0xa17b1dd0), 0.0)
                ->Attribute(VQ::AttributeId(0x9d762289), 1.0)
                ->Attribute(VQ::AttributeId(0x43b9fe3c), 0.1)
                ->Attribute(VQ::AttributeId(0x7252f046), "three")
                ->DataElement(0, &Shape::m_size, "Size", "")
                ->Attribute(VQ::AttributeId(0x46dc59ea), "W")
                ->Attribute(VQ::AttributeId(0xa8d238c6), "Depth")
                ->Attribute(VQ::AttributeId(0x7252f046), "again")
                ->DataElement(0, &Shape::m_rotation, "Rotation", "")
                ->DataElement(0, &Shape::m_offset, "Offset", "")
                ->Attribute(VQ::AttributeId(0xa17b1dd0), -std::numeric_limits<double>::max())
                ->Attribute(VQ::AttributeId(0x9d762289), std::numeric_limits<double>::max());
        }

        // Returns the node with the given display name, or null if no child has it. All objects
        // passed become roots of one hierarchy, so the returned node stands for that field in the
        // whole selection. Roots added by an earlier call in the same test stay in the hierarchy,
        // so a later call may pass an empty list and ask for another field.
        InstanceDataNode* Build(std::vector<Shape*> objects, const char* name, PropertyHandlerBase& handler, QWidget* widget)
        {
            for (Shape* object : objects)
            {
                // The hierarchy works on the caller's own object, which is how a later write shows
                // up in the local variables of a test.
                m_hierarchy.AddRootInstance(object, VQ::VqTypeInfo<Shape>::Uuid());
            }
            m_hierarchy.Build(&m_app.Serialize(), 0);
            for (InstanceDataNode& child : m_hierarchy.GetChildren())
            {
                if (GetNodeDisplayName(child) == name)
                {
                    // Attributes come before values: a spin box clamps what it is given to the
                    // range it has at that moment, so the range has to be in place when the boxes
                    // are filled.
                    handler.ConsumeAttributes_Internal(widget, &child);
                    handler.ReadValuesIntoGUI_Internal(widget, &child);
                    return &child;
                }
            }
            return nullptr;
        }

        static std::vector<std::string> Labels(const VectorInput& input)
        {
            std::vector<std::string> labels;
            for (int i = 0; i < input.getSize(); ++i)
            {
                labels.push_back(input.getElements()[i]->label().toStdString());
            }
            return labels;
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        InstanceDataHierarchy m_hierarchy;
    };

    TEST_F(VectorPropertyHandlerTest, TheHandlersAreTheDefaultsOfTheirTypes)
    {
        struct Case
        {
            std::unique_ptr<PropertyHandlerBase> m_handler;
            const char* m_name;
            VQ::Uuid m_type;
            int m_elements;
        };
        // A quaternion has four components but gets three boxes, because it is edited as angles
        // about X, Y and Z. The other inputs have one box per component.
        Case cases[] = {
            { std::make_unique<Vector2PropertyHandler>(), "Vector2", VQ::VqTypeInfo<VQ::Vector2>::Uuid(), 2 },
            { std::make_unique<Vector3PropertyHandler>(), "Vector3", VQ::VqTypeInfo<VQ::Vector3>::Uuid(), 3 },
            { std::make_unique<Vector4PropertyHandler>(), "Vector4", VQ::VqTypeInfo<VQ::Vector4>::Uuid(), 4 },
            { std::make_unique<QuaternionPropertyHandler>(), "Quaternion", VQ::VqTypeInfo<VQ::Quaternion>::Uuid(), 3 },
        };
        for (Case& c : cases)
        {
            EXPECT_EQ(c.m_handler->GetHandlerName(), VQ::u32(VQ::Crc32(c.m_name)));
            EXPECT_TRUE(c.m_handler->IsDefaultHandler());
            EXPECT_EQ(c.m_handler->GetHandledType(), c.m_type);
            std::unique_ptr<QWidget> widget(c.m_handler->CreateGUI(nullptr));
            // CreateGUI returns a plain QWidget pointer. The cast relies on each of these four
            // handlers building a VectorInput.
            auto* input = static_cast<VectorInput*>(widget.get());
            EXPECT_EQ(input->getSize(), c.m_elements) << c.m_name;
            // The boxes work in doubles while the properties store floats, so the range without
            // attributes has to end at the largest finite float in both directions.
            EXPECT_EQ(input->getElements()[0]->getSpinBox()->maximum(), double(std::numeric_limits<float>::max()));
            EXPECT_EQ(input->getElements()[0]->getSpinBox()->minimum(), -double(std::numeric_limits<float>::max()));
        }
    }

    TEST_F(VectorPropertyHandlerTest, AttributesNarrowTheRangeAndRenameOnlyExistingBoxes)
    {
        Vector3PropertyHandler vector3;
        std::unique_ptr<VectorInput> position(static_cast<VectorInput*>(vector3.CreateGUI(nullptr)));
        Shape object;
        Build({ &object }, "Position", vector3, position.get());
        EXPECT_EQ(Labels(*position), (std::vector<std::string>{ "X", "Y", "Z" }));
        // The attributes belong to the property as a whole, so the same range and step must reach
        // each of the three boxes.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(position->getElements()[i]->getSpinBox()->minimum(), 0.0);
            EXPECT_EQ(position->getElements()[i]->getSpinBox()->maximum(), 1.0);
            EXPECT_DOUBLE_EQ(position->getElements()[i]->getSpinBox()->singleStep(), 0.1);
        }

        Vector2PropertyHandler vector2;
        std::unique_ptr<VectorInput> size(static_cast<VectorInput*>(vector2.CreateGUI(nullptr)));
        // No object is passed: the one added for Position is still a root of the hierarchy, and
        // building again yields its Size node.
        Build({}, "Size", vector2, size.get());
        // The first box takes the W from its attribute. Nothing renames the second, so it keeps
        // its default Y.
        EXPECT_EQ(Labels(*size), (std::vector<std::string>{ "W", "Y" })) << "a label for a missing Z is ignored";
        // Counts just the warnings with this text, so an unrelated warning does not disturb the
        // result. Position and Size both hold a string that cannot be read as the attribute, yet
        // the count must be 1, not 2.
        int decimalWarnings = 0;
        for (const std::string& warning : m_trace.Warnings())
        {
            decimalWarnings += warning.find("Failed to read 'Decimals' attribute from property") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(decimalWarnings, 1) << "warned once, not again for the second property";
    }

    // The boxes show the first selected object; an edit of one box is that component's new value for every object,
    // and the components nobody touched stay as each object holds them.
    TEST_F(VectorPropertyHandlerTest, AnEditWritesTheEditedComponentIntoEverySelectedObjectAndKeepsTheirOthers)
    {
        Vector3PropertyHandler handler;
        std::unique_ptr<VectorInput> input(static_cast<VectorInput*>(handler.CreateGUI(nullptr)));
        Shape first;
        Shape second;
        // Keeps its default (1, 2, 3). Its Y of 2 lies outside the 0 to 1 range of the boxes, so
        // the test would also notice if an untouched component were clamped on the way through.
        Shape third;
        first.m_position = VQ::Vector3(0.25f, 0.5f, 0.75f);
        second.m_position = VQ::Vector3(0.0f);
        InstanceDataNode* node = Build({ &first, &second, &third }, "Position", handler, input.get());
        EXPECT_DOUBLE_EQ(input->getElements()[1]->getValue(), 0.5) << "the first object shows";

        Recorder recorder(handler, node);
        // Build filled the boxes before the recorder existed, so they are filled once more with it
        // listening. Otherwise a write caused by filling would go unseen.
        handler.ReadValuesIntoGUI_Internal(input.get(), node);
        EXPECT_EQ(recorder.m_writes, 0) << "filling the boxes requests no write";
        // This number and the others used here are exact in binary and lie within 0 to 1. They
        // survive the trip from double to float unchanged, which allows exact comparison.
        input->getElements()[2]->getSpinBox()->setValue(0.125);
        EXPECT_GE(recorder.m_writes, 1);
        EXPECT_EQ(first.m_position, VQ::Vector3(0.25f, 0.5f, 0.125f));
        EXPECT_EQ(second.m_position, VQ::Vector3(0.0f, 0.0f, 0.125f));
        EXPECT_EQ(third.m_position, VQ::Vector3(1.0f, 2.0f, 0.125f));

        // A second box edited before the boxes are filled again is written too, the first edit still standing.
        input->getElements()[0]->getSpinBox()->setValue(0.5);
        EXPECT_EQ(second.m_position, VQ::Vector3(0.5f, 0.0f, 0.125f));
        EXPECT_EQ(third.m_position, VQ::Vector3(0.5f, 2.0f, 0.125f));

        // Turned back to the value it first showed, the box is still an edit: every object takes it.
        input->getElements()[0]->getSpinBox()->setValue(0.25);
        EXPECT_EQ(second.m_position, VQ::Vector3(0.25f, 0.0f, 0.125f));
        EXPECT_EQ(third.m_position, VQ::Vector3(0.25f, 2.0f, 0.125f));

        // A value written for a check takes every box, whatever the objects hold.
        VQ::Vector3 scratch(9.0f);
        // This path writes into a loose vector outside the hierarchy, so there are no held values
        // to keep. All three 9s are replaced by what the boxes show: 0.25 and 0.125 from the
        // edits, and 0.5 still from the first object.
        handler.WriteGUIValuesIntoTempProperty_Internal(input.get(), &scratch, VQ::VqTypeInfo<VQ::Vector3>::Uuid(), &m_app.Serialize());
        EXPECT_EQ(scratch, VQ::Vector3(0.25f, 0.5f, 0.125f));
    }

    // A quaternion stores no separate angles, so keeping the other two means rebuilding each
    // rotation from its own. Here (0, 0, 10) must become (30, 0, 10) and (0, 0, 50) must become
    // (30, 0, 50), although the boxes show the first object's 10 for Z.
    TEST_F(VectorPropertyHandlerTest, AnAngleEditedForSeveralRotationsTurnsEachAboutThatAxisOnly)
    {
        QuaternionPropertyHandler handler;
        std::unique_ptr<VectorInput> input(static_cast<VectorInput*>(handler.CreateGUI(nullptr)));
        Shape first;
        Shape second;
        // The factor is pi / 180, which turns the degrees into the radians that the call takes.
        first.m_rotation.SetFromEulerRadians(VQ::Vector3(0.0f, 0.0f, 10.0f * 0.017453292f));
        second.m_rotation.SetFromEulerRadians(VQ::Vector3(0.0f, 0.0f, 50.0f * 0.017453292f));
        InstanceDataNode* node = Build({ &first, &second }, "Rotation", handler, input.get());
        Recorder recorder(handler, node);
        input->getElements()[0]->getSpinBox()->setValue(30.0);
        ASSERT_GE(recorder.m_writes, 1);
        for (const auto& [object, z] : { std::pair{ &first, 10.0f }, std::pair{ &second, 50.0f } })
        {
            // Converted back to degrees. The tolerance allows for the float rounding of going into
            // a quaternion and out again.
            const VQ::Vector3 degrees = object->m_rotation.GetEulerRadians() * 57.295776f;
            EXPECT_NEAR(degrees.GetX(), 30.0f, 1e-3f) << z;
            EXPECT_NEAR(degrees.GetY(), 0.0f, 1e-3f) << z;
            EXPECT_NEAR(degrees.GetZ(), z, 1e-3f);
        }
    }

    TEST_F(VectorPropertyHandlerTest, AnInputItsEditorDestroysWhenReturnCommitsGoesOnlyAfterTheKeyIsHandled)
    {
        // Declared first, so it is still in force while the objects created below are destroyed.
        const VqTest::ScopedFreedMemoryPoison poison;
        // One property kind per case. m_make gives each case a fresh handler, and m_typed reads
        // back the component that belongs to the first box, the one typed into.
        struct Case
        {
            const char* m_field;
            std::function<PropertyHandlerBase*()> m_make;
            std::function<float(const Shape&)> m_typed;
        };
        // The rotation is read back as its X angle in degrees, since that is the unit its box
        // takes.
        const Case cases[] = {
            { "position", [] { return new Vector3PropertyHandler(); }, [](const Shape& s) { return float(s.m_position.GetX()); } },
            { "size", [] { return new Vector2PropertyHandler(); }, [](const Shape& s) { return float(s.m_size.GetX()); } },
            { "rotation", [] { return new QuaternionPropertyHandler(); },
                [](const Shape& s) { return float(s.m_rotation.GetEulerDegrees().GetX()); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_field);
            std::unique_ptr<PropertyHandlerBase> handler(c.m_make());
            QWidget host;
            host.resize(300, 24);
            // The host owns the input as its parent. The QPointer turns null when the input is
            // deleted, so the test can ask whether it is gone without touching freed memory.
            QPointer<QWidget> input(handler->CreateGUI(&host));
            Shape shape;
            // This tree finds a field by its serialized name, such as "position", whereas the
            // fixture's Build looks for the display name "Position".
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Shape*>{ &shape });
            InstanceDataNode* node = tree.Field(c.m_field);
            ASSERT_NE(node, nullptr);
            handler->ConsumeAttributes_Internal(input, node);
            handler->ReadValuesIntoGUI_Internal(input, node);
            // Typing and finishing an edit depend on keyboard focus, which needs a window that is
            // shown and active.
            ASSERT_TRUE(VqTest::ShowActive(host));
            VqTest::HandlerOwningEditor editor(*handler, input, node);
            // Set before any key is sent. From here on the editor gives the input up as soon as it
            // hears that the edit is finished, while the spin box is still in the middle of its
            // key event.
            editor.m_destroyWhenFinished = true;
            // The spin box goes on with the Return key after it has told that the edit is finished.
            VqTest::TypeAndCommit(*static_cast<VectorInput*>(input.data())->getElements()[0]->getSpinBox(), "0.5");
            // Giving up the input must not lose the typed value. The value 0.5 lies within
            // Position's range of 0 to 1, and the tolerance covers the rotation's way through a
            // quaternion.
            EXPECT_NEAR(c.m_typed(shape), 0.5f, 1e-4f);
            VqTest::ExpectGivenUpOnceTheInputIsHandled(editor, input);
        }
    }

    TEST_F(VectorPropertyHandlerTest, AnInputItsEditorDestroysAsTheNewValueIsWrittenGoesOnlyAfterTheInputIsHandled)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        // The deletion is tried at both moments: left for later, and delivered while the key press
        // is still being handled.
        for (const bool deliveredInside : { false, true })
        {
            SCOPED_TRACE(deliveredInside ? "deleted inside the input" : "deleted later");
            Vector3PropertyHandler handler;
            QWidget host;
            host.resize(300, 24);
            QPointer<QWidget> input(handler.CreateGUI(&host));
            Shape shape;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Shape*>{ &shape });
            InstanceDataNode* node = tree.Field("position");
            handler.ConsumeAttributes_Internal(input, node);
            handler.ReadValuesIntoGUI_Internal(input, node);
            ASSERT_TRUE(VqTest::ShowActive(host));
            VqTest::HandlerOwningEditor editor(handler, input, node);
            editor.m_destroyWhenWritten = true;
            editor.m_deletesDeliveredInside = deliveredInside;
            // Fetched before typing, while the input is certainly alive.
            auto* field = static_cast<VectorInput*>(input.data())->getElements()[0]->getSpinBox();
            // The spin box goes on with the Return key after it has told of the new value.
            VqTest::TypeAndCommit(*field, "0.5");
            // Exactly one write: the input is given up during it, and the rest of the Return key's
            // handling must not ask for another.
            EXPECT_EQ(editor.m_writes, 1);
            EXPECT_NEAR(float(shape.m_position.GetX()), 0.5f, 1e-4f);
            VqTest::ExpectGoneOnceTheInputIsHandled(editor, input);
            // Looks for spin boxes left as windows of their own. Once the key is handled, no part
            // of the deleted input may remain on screen.
            EXPECT_EQ(VqTest::OpenWindowsOf<QAbstractSpinBox>(), 0) << "a spin box of an input deleted during its key press outlived it";
        }
    }

    TEST_F(VectorPropertyHandlerTest, QuaternionsEditAsEulerAnglesInDegrees)
    {
        QuaternionPropertyHandler handler;
        std::unique_ptr<VectorInput> input(static_cast<VectorInput*>(handler.CreateGUI(nullptr)));
        Shape object;
        InstanceDataNode* node = Build({ &object }, "Rotation", handler, input.get());
        EXPECT_EQ(Labels(*input), (std::vector<std::string>{ "X", "Y", "Z" }));
        // The identity rotation has no turn about any axis, so the box starts at exactly 0.
        EXPECT_DOUBLE_EQ(input->getElements()[1]->getValue(), 0.0);

        Recorder recorder(handler, node);
        input->getElements()[1]->getSpinBox()->setValue(90.0);
        VQ::Quaternion expected;
        expected.SetFromEulerRadians(VQ::Vector3(0.0f, 90.0f * 0.017453292f, 0.0f));
        EXPECT_TRUE(object.m_rotation.IsClose(expected, 1e-6f));

        handler.ReadValuesIntoGUI_Internal(input.get(), node);
        // The expected number is read out of the quaternion instead of being written as 90,
        // because angles taken from a quaternion need not come back exactly as they went in.
        const float shown = expected.GetEulerRadians().GetElement(1) * 57.295776f;
        EXPECT_NEAR(input->getElements()[1]->getValue(), double(shown), 1e-3);
    }

    // A rotation of no finite number shows its three angles at the boxes' end. The rotation is built from all three,
    // so one edited angle would store a turn of about 3.4e38 degrees about the other two axes, which nobody entered:
    // the rotation stays as it was until each angle has a finite value of its own.
    TEST_F(VectorPropertyHandlerTest, ARotationOfNoFiniteNumberIsKeptUntilEveryAngleIsEdited)
    {
        QuaternionPropertyHandler handler;
        std::unique_ptr<VectorInput> input(static_cast<VectorInput*>(handler.CreateGUI(nullptr)));
        Shape object;
        InstanceDataNode* node = Build({ &object }, "Rotation", handler, input.get());
        Recorder recorder(handler, node);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // Compares component by component and lets NaN match NaN. With plain equality an untouched
        // NaN rotation would count as changed, because NaN is not equal to itself. Infinities of
        // the same sign are equal already.
        const auto same = [](const VQ::Quaternion& a, const VQ::Quaternion& b)
        {
            for (int i = 0; i < 4; ++i)
            {
                const float x = a.GetElement(i);
                const float y = b.GetElement(i);
                if (!(x == y || (std::isnan(x) && std::isnan(y))))
                {
                    return false;
                }
            }
            return true;
        };
        // One change of one box, where angle is the index of the box: 0 for X, 1 for Y, 2 for Z.
        struct Edit
        {
            int angle;
            double degrees;
        };
        struct Case
        {
            VQ::Quaternion held;
            std::vector<Edit> edits; //!< the last one leaves every angle finite
            // The angles in degrees that the rotation must be built from after the last edit.
            VQ::Vector3 written;
        };
        // A NaN rotation reads as two angles at the end and a third of 0, which the box shows as it is.
        const Case cases[] = {
            { VQ::Quaternion(nan, nan, nan, nan), { { 1, 30.0 }, { 0, 10.0 } }, VQ::Vector3(10.0f, 30.0f, 0.0f) },
            { VQ::Quaternion(inf, 0.0f, 0.0f, 1.0f), { { 1, 30.0 }, { 0, 10.0 }, { 2, 20.0 } }, VQ::Vector3(10.0f, 30.0f, 20.0f) },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(::testing::PrintToString(std::vector<float>{ c.held.GetX(), c.held.GetY(), c.held.GetZ(), c.held.GetW() }));
            // The field is set directly, which the boxes cannot know about, so they are filled
            // again before the first edit of the case.
            object.m_rotation = c.held;
            handler.ReadValuesIntoGUI_Internal(input.get(), node);
            for (std::size_t i = 0; i < c.edits.size(); ++i)
            {
                input->getElements()[c.edits[i].angle]->getSpinBox()->setValue(c.edits[i].degrees);
                // Until the last edit some angle has no finite value, so the held rotation must
                // not move. With the infinite case, 30 on Y and then 10 on X leave (inf, 0, 0, 1)
                // in place, and 20 on Z finally stores the angles (10, 30, 20).
                if (i + 1 < c.edits.size())
                {
                    EXPECT_TRUE(same(object.m_rotation, c.held))
                        << "after edit " << i << ": " << object.m_rotation.GetX() << " " << object.m_rotation.GetY() << " " << object.m_rotation.GetZ()
                        << " " << object.m_rotation.GetW();
                }
            }
            VQ::Quaternion expected;
            expected.SetFromEulerRadians(c.written * 0.017453292f);
            EXPECT_TRUE(object.m_rotation.IsClose(expected, 1e-6f)) << "written once every angle shown is finite";
        }
    }

    //! An attribute may be computed from the edited data: a bound or step that is no number is no bound or step,
    //! and the range and step stay as they were, so the boxes go on taking and storing the numbers typed.
    TEST_F(VectorPropertyHandlerTest, ABoundOrStepOfNoNumberLeavesTheBoxesAsTheyWere)
    {
        struct Case
        {
            const char* name;
            VQ::u32 attribute;
            double value;
        };
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // The ids are those registered for the bounds and the step in the fixture. A step is tried
        // as infinite as well as NaN.
        const Case cases[] = {
            { "Min NaN", 0xa17b1dd0, nan },
            { "Max NaN", 0x9d762289, nan },
            { "Step NaN", 0x43b9fe3c, nan },
            { "Step infinite", 0x43b9fe3c, inf },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Handler and input are new for each case, so a range or step spoilt by one case
            // cannot carry over into the next.
            Vector3PropertyHandler handler;
            std::unique_ptr<VectorInput> input(static_cast<VectorInput*>(handler.CreateGUI(nullptr)));
            Shape object;
            InstanceDataNode* node = Build({ &object }, "Offset", handler, input.get());
            Recorder recorder(handler, node);
            VqQtComponents::DoubleSpinBox* box = input->getElements()[0]->getSpinBox();
            // Read after Build, so these are the range and step in force once Offset's own
            // attributes were consumed.
            const double minimum = box->minimum();
            const double maximum = box->maximum();
            const double step = box->singleStep();
            VQ::AttributeData<double> attribute(c.value);
            PropertyAttributeReader reader(&object, &attribute);
            // Hands the handler one more attribute directly, after the regular ones, as if the
            // property had supplied this value.
            handler.ConsumeAttribute(input.get(), c.attribute, &reader, "Offset");
            EXPECT_EQ(box->minimum(), minimum);
            EXPECT_EQ(box->maximum(), maximum);
            EXPECT_EQ(box->singleStep(), step);

            // Unchanged getters alone do not prove that the box still works, so a value is also
            // set and followed into the object.
            box->setValue(0.5);
            EXPECT_EQ(object.m_offset.GetElement(0), 0.5f);
            box->stepBy(1);
            // One step up from 0.5 has to add the remembered step; with a step of 1, for example,
            // the object would hold 1.5.
            EXPECT_EQ(object.m_offset.GetElement(0), float(0.5 + step));
        }
    }

    TEST_F(VectorPropertyHandlerTest, BoundsWiderThanAFloatNeverStoreAValueNoFloatHolds)
    {
        Vector3PropertyHandler handler;
        std::unique_ptr<VectorInput> input(static_cast<VectorInput*>(handler.CreateGUI(nullptr)));
        Shape object;
        InstanceDataNode* node = Build({ &object }, "Offset", handler, input.get());
        Recorder recorder(handler, node);
        // Offset's own attributes allow the full range of a double, so they do not stop the values
        // below. The limit must come from the fact that the property stores floats.
        const double limit = double(std::numeric_limits<float>::max());
        // The first two lie a little beyond the largest float, about 3.4e38, and the third far
        // beyond it. None of them has a finite float counterpart.
        for (const double typed : { 1e39, -1e39, 1e300 })
        {
            input->getElements()[0]->getSpinBox()->setValue(typed);
            const float stored = object.m_offset.GetElement(0);
            EXPECT_TRUE(std::isfinite(stored)) << typed;
            // Out of range numbers end at the nearest finite float: 1e39 and 1e300 at the positive
            // limit, -1e39 at the negative one.
            EXPECT_EQ(double(stored), typed > 0 ? limit : -limit) << typed;
        }
        EXPECT_GE(recorder.m_writes, 1);
    }

    // A box cannot hold an infinity or a NaN (it shows its nearest end): writing every shown component back on an
    // edit of another one would store that end in their place.
    TEST_F(VectorPropertyHandlerTest, AComponentOfNoFiniteNumberKeepsItsValueWhenAnotherIsEdited)
    {
        Vector3PropertyHandler handler;
        std::unique_ptr<VectorInput> input(static_cast<VectorInput*>(handler.CreateGUI(nullptr)));
        Shape object;
        InstanceDataNode* node = Build({ &object }, "Offset", handler, input.get());
        Recorder recorder(handler, node);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        struct Case
        {
            float x;
            float y;
        };
        // Between them the pairs put NaN, plus infinity and minus infinity once into X and once
        // into Y.
        const Case cases[] = { { nan, inf }, { -inf, nan }, { inf, -inf } };
        double typed = 0.5;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(::testing::PrintToString(std::vector<float>{ c.x, c.y }));
            object.m_offset = VQ::Vector3(c.x, c.y, 0.0f);
            handler.ReadValuesIntoGUI_Internal(input.get(), node);
            // Taken after the boxes are filled, so a rise in the count can come only from the edit
            // of Z below.
            const int writes = recorder.m_writes;
            typed += 1.0;
            input->getElements()[2]->getSpinBox()->setValue(typed);
            EXPECT_GT(recorder.m_writes, writes);
            const VQ::Vector3 stored = object.m_offset;
            // NaN does not equal itself, so for each component the test first compares whether it
            // is NaN, and then the values if it is a number or an infinity.
            EXPECT_EQ(std::isnan(c.x), std::isnan(stored.GetX())) << stored.GetX();
            EXPECT_EQ(std::isnan(c.y), std::isnan(stored.GetY())) << stored.GetY();
            if (!std::isnan(c.x))
            {
                EXPECT_EQ(c.x, stored.GetX());
            }
            if (!std::isnan(c.y))
            {
                EXPECT_EQ(c.y, stored.GetY());
            }
            EXPECT_EQ(float(typed), stored.GetZ());
        }

        // A component the person edits away from the end shown is written as edited.
        object.m_offset = VQ::Vector3(nan, 1.0f, 2.0f);
        handler.ReadValuesIntoGUI_Internal(input.get(), node);
        input->getElements()[0]->getSpinBox()->setValue(7.0);
        EXPECT_EQ(object.m_offset, VQ::Vector3(7.0f, 1.0f, 2.0f));
    }
} // namespace VectorPropertyHandlerTests
