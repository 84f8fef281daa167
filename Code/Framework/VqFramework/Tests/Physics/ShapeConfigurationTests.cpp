/*
 * Checks the collider shape settings: defaults, the rule that a capsule is taller than twice its
 * radius, conversion to math shapes, cloning, storage, and what scripts and the editor see. The
 * capsule rule is applied by the edit handlers and not by the constructor or by loading, so
 * ToCapsule must also cope with a capsule that breaks it. Storage is tested on concrete objects,
 * on hand-written streams and through a shared pointer to the abstract base, where the stream has
 * to carry the class of the shape. The storage and editor tests first register the base and the
 * concrete shapes in one context.
 */
#include <VqFramework/Physics/ShapeConfiguration.h>

#include "Common/RecordingTrace.h"
#include "Physics/ObjectStreamText.h"

#include <VqCore/Math/Quaternion.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/EditContext.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace
{
    using namespace Physics;

    // Registers the base ahead of the concrete shapes, which store its scale in a nested base
    // element. A new shape class has to be added here before the stream and editor tests can use
    // it.
    void ReflectShapes(VQ::ReflectContext* context)
    {
        ShapeConfiguration::Reflect(context);
        SphereShapeConfiguration::Reflect(context);
        BoxShapeConfiguration::Reflect(context);
        CapsuleShapeConfiguration::Reflect(context);
        NativeShapeConfiguration::Reflect(context);
    }

    // Unset scales default to one, so a shape keeps its own dimensions until a scale is given.
    TEST(ShapeConfiguration, DefaultsAndShapeTypes)
    {
        const SphereShapeConfiguration sphere;
        const BoxShapeConfiguration box;
        const CapsuleShapeConfiguration capsule;
        const NativeShapeConfiguration native;
        EXPECT_EQ(sphere.m_radius, 0.5f);
        EXPECT_EQ(sphere.m_scale, VQ::Vector3::CreateOne());
        EXPECT_EQ(box.m_dimensions, VQ::Vector3::CreateOne());
        EXPECT_EQ(capsule.m_height, 1.0f);
        EXPECT_EQ(capsule.m_radius, 0.25f);
        EXPECT_EQ(native.m_nativeShapePtr, nullptr);
        EXPECT_EQ(native.m_nativeShapeScale, VQ::Vector3::CreateOne());
        EXPECT_EQ(sphere.GetShapeType(), ShapeType::Sphere);
        EXPECT_EQ(box.GetShapeType(), ShapeType::Box);
        EXPECT_EQ(capsule.GetShapeType(), ShapeType::Capsule);
        EXPECT_EQ(native.GetShapeType(), ShapeType::Native);
        // Pins the number behind the enumerator: inserting a value ahead of Heightfield without
        // fixed numbers would shift it.
        EXPECT_EQ(static_cast<int>(ShapeType::Heightfield), 9);
        EXPECT_STREQ(box.RTTI_GetTypeName(), "BoxShapeConfiguration");
        // The second constructor argument is the scale. It is kept beside the dimensions and not
        // multiplied into them.
        EXPECT_EQ(BoxShapeConfiguration(VQ::Vector3(1, 2, 3), VQ::Vector3(2, 2, 2)).m_scale, VQ::Vector3(2, 2, 2));
    }

    // The handler changes the field that was just edited and leaves the other alone. With height 1
    // and radius 0.6 the diameter of 1.2 is too large, so the radius drops to just under 0.5. With
    // height 0.1 and radius 0.25 the height rises to just over 0.5. The strict inequality itself
    // is asserted with EXPECT_GT in the next test.
    TEST(ShapeConfiguration, CapsuleEditsKeepTheHeightAboveTwiceTheRadius)
    {
        CapsuleShapeConfiguration capsule(1.0f, 0.6f);
        capsule.OnRadiusChanged();
        EXPECT_FLOAT_EQ(capsule.m_radius, 0.49999988f);
        CapsuleShapeConfiguration flat(0.1f, 0.25f);
        flat.OnHeightChanged();
        EXPECT_FLOAT_EQ(flat.m_height, 0.50000012f);
        // Height 2 already exceeds the diameter of 1, so neither handler may touch a value; exact
        // comparison proves that.
        CapsuleShapeConfiguration fine(2.0f, 0.5f);
        fine.OnHeightChanged();
        fine.OnRadiusChanged();
        EXPECT_EQ(fine.m_height, 2.0f);
        EXPECT_EQ(fine.m_radius, 0.5f);
    }

    TEST(ShapeConfiguration, CapsuleEditsKeepTheHeightAboveTwiceTheRadiusAtEveryScale)
    {
        // The float step near 2 x radius grows with the radius: a fixed addend below it rounds away.
        for (const float radius : { 0.25f, 1.0f, 3.0f, 1000.0f, 1.0e6f })
        {
            // A height of 0.1 is below the diameter for each radius in the list, so the handler
            // has to raise it each time. At radius 1.0e6 the diameter is 2.0e6, where neighbouring
            // floats are 0.125 apart, so the margin has to be at least of that order to survive.
            CapsuleShapeConfiguration capsule(0.1f, radius);
            capsule.OnHeightChanged();
            EXPECT_GT(capsule.m_height, 2.0f * capsule.m_radius) << "radius " << radius << ": height " << capsule.m_height;
            // The straight part comes from half the height minus the radius. This second
            // subtraction could also round to zero, so the distance between the end points is
            // checked apart from the fields.
            const VQ::Capsule shape = capsule.ToCapsule(VQ::Transform::CreateIdentity());
            EXPECT_GT((shape.GetSecondEndPoint() - shape.GetFirstEndPoint()).GetLength(), 0.0f) << "radius " << radius << ": no straight part";
        }
        for (const float height : { 0.5f, 1.0f, 2.0f, 3.0f, 1000.0f, 1.0e6f })
        {
            // Using the height as the radius makes the diameter twice the height, so the radius
            // has to shrink for each value in the list.
            CapsuleShapeConfiguration capsule(height, height);
            capsule.OnRadiusChanged();
            EXPECT_GT(capsule.m_height, 2.0f * capsule.m_radius) << "height " << height << ": radius " << capsule.m_radius;
        }
    }

    // A NaN length compares false against every bound, so taking the larger or smaller of it and the bound kept it
    // and left the capsule without the invariant; the edited length takes the bound instead.
    TEST(ShapeConfiguration, CapsuleEditsOfANotANumberTakeTheBound)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // The bound comes from the other field, which is finite here: radius 0.25 gives a height
        // just over 0.5, the same result as for an ordinary height that is too small.
        CapsuleShapeConfiguration tall(nan, 0.25f);
        tall.OnHeightChanged();
        EXPECT_FLOAT_EQ(tall.m_height, 0.50000012f);
        EXPECT_GT(tall.m_height, 2.0f * tall.m_radius);

        // The mirrored case: height 1 gives a radius just under 0.5. The check with EXPECT_GT
        // would also fail if either side were still NaN.
        CapsuleShapeConfiguration wide(1.0f, nan);
        wide.OnRadiusChanged();
        EXPECT_FLOAT_EQ(wide.m_radius, 0.49999988f);
        EXPECT_GT(wide.m_height, 2.0f * wide.m_radius);
    }

    TEST(ShapeConfiguration, ConversionsToMathShapes)
    {
        // The capsule lies along Z and its end points are the centres of the caps, not the tips: 2
        // / 2 - 0.5 gives 0.5 on either side of the origin.
        const CapsuleShapeConfiguration capsule(2.0f, 0.5f);
        const VQ::Capsule identity = capsule.ToCapsule(VQ::Transform::CreateIdentity());
        EXPECT_EQ(identity.GetFirstEndPoint(), VQ::Vector3(0, 0, -0.5f));
        EXPECT_EQ(identity.GetSecondEndPoint(), VQ::Vector3(0, 0, 0.5f));
        EXPECT_EQ(identity.GetRadius(), 0.5f);
        // The scale of the transform moves the end points from 0.5 to 1 but leaves the radius at
        // 0.5. Callers that want a scaled radius have to apply the scale themselves.
        const VQ::Capsule scaled = capsule.ToCapsule(VQ::Transform::CreateUniformScale(2.0f));
        EXPECT_EQ(scaled.GetFirstEndPoint(), VQ::Vector3(0, 0, -1.0f));
        EXPECT_EQ(scaled.GetSecondEndPoint(), VQ::Vector3(0, 0, 1.0f));
        EXPECT_EQ(scaled.GetRadius(), 0.5f);
        // A stored capsule shorter than its diameter has no straight section (as it is drawn): it is a sphere,
        // not a capsule whose end points swapped sides and made it longer than its height.
        const VQ::Capsule shortCapsule = CapsuleShapeConfiguration(0.5f, 1.0f).ToCapsule(VQ::Transform::CreateTranslation(VQ::Vector3(0, 0, 4)));
        // Half the height minus the radius is 0.25 - 1 = -0.75. That is taken as zero, so both end
        // points fall on the translated centre at z = 4 and the radius stays 1.
        EXPECT_EQ(shortCapsule.GetFirstEndPoint(), VQ::Vector3(0, 0, 4));
        EXPECT_EQ(shortCapsule.GetSecondEndPoint(), VQ::Vector3(0, 0, 4));
        EXPECT_EQ(shortCapsule.GetRadius(), 1.0f);

        // The placement has a scale of 3 and the shapes below have scales of their own, so a
        // conversion that applied either one to the size would give a different number.
        VQ::Transform placed = VQ::Transform::CreateUniformScale(3.0f);
        placed.SetTranslation(VQ::Vector3(1, 2, 3));
        const SphereShapeConfiguration sphere(0.75f, VQ::Vector3(4, 4, 4));
        const VQ::Sphere math = sphere.ToSphere(placed);
        EXPECT_EQ(math.GetCenter(), VQ::Vector3(1, 2, 3));
        EXPECT_EQ(math.GetRadius(), 0.75f);

        // Dimensions are full edge lengths, so 2, 4, 6 becomes half lengths 1, 2, 3. These equal
        // the position just by the choice of numbers; the two checks cover separate values.
        const BoxShapeConfiguration box(VQ::Vector3(2, 4, 6), VQ::Vector3(5, 5, 5));
        const VQ::Obb obb = box.ToObb(placed);
        EXPECT_EQ(obb.GetPosition(), VQ::Vector3(1, 2, 3));
        EXPECT_EQ(obb.GetHalfLengths(), VQ::Vector3(1, 2, 3));
    }

    // Clone returns a shared pointer to the base, yet the object behind it has the concrete class,
    // which the casts confirm.
    TEST(ShapeConfiguration, CloneCopiesEverythingAndSharesNoOwnership)
    {
        NativeShapeConfiguration native;
        // A local variable stands in for the back-end shape. The settings carry its address
        // without owning it, so neither the original nor the clone may free it.
        int backEndShape = 0;
        native.m_nativeShapePtr = &backEndShape;
        native.m_nativeShapeScale = VQ::Vector3(2, 3, 4);
        const VQStd::shared_ptr<ShapeConfiguration> copy = native.Clone();
        ASSERT_NE(copy, nullptr);
        auto* nativeCopy = VQ::RttiCast<NativeShapeConfiguration>(copy.get());
        ASSERT_NE(nativeCopy, nullptr);
        EXPECT_EQ(nativeCopy->m_nativeShapePtr, &backEndShape);
        EXPECT_EQ(nativeCopy->m_nativeShapeScale, VQ::Vector3(2, 3, 4));
        // The source is a temporary that is gone after this statement, so the clone must hold its
        // own copy of the values.
        const VQStd::shared_ptr<ShapeConfiguration> capsule = CapsuleShapeConfiguration(3.0f, 1.0f).Clone();
        EXPECT_EQ(VQ::RttiCast<CapsuleShapeConfiguration>(capsule.get())->m_height, 3.0f);
    }

    TEST(ShapeConfiguration, RoundTripsAndLoadsAHandWrittenStream)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context;
        ReflectShapes(&context);

        BoxShapeConfiguration box(VQ::Vector3(1, 2, 3), VQ::Vector3(0.5f, 0.5f, 0.5f));
        const std::string xml = VqPhysicsTest::SaveXml(context, box);
        // Box dimensions are stored under the name Configuration, not under a name like that of
        // the member. Stored data depends on this name, so renaming the field would lose the
        // dimensions on load.
        EXPECT_NE(xml.find("field=\"Configuration\""), std::string::npos) << xml;
        EXPECT_EQ(xml.find("Dimensions"), std::string::npos);
        BoxShapeConfiguration loadedBox;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, xml, loadedBox));
        EXPECT_EQ(loadedBox.m_dimensions, box.m_dimensions);
        EXPECT_EQ(loadedBox.m_scale, box.m_scale);

        // Pins the stored layout of a capsule: the scale sits inside the nested base element,
        // while height and radius belong to the capsule itself. The three values differ from the
        // defaults, so an element that was skipped would be noticed.
        const std::string capsuleXml = R"(<ObjectStream version="3">
	<Class name="CapsuleShapeConfiguration" version="1" type="{19C6A07E-5644-46B7-A49E-48703B56ED32}">
		<Class name="ShapeConfiguration" field="BaseClass1" version="1" type="{1FD56C72-6055-4B35-9253-07D432B94E91}">
			<Class name="Vector3" field="Scale" value="2.0000000 2.0000000 2.0000000" type="{8379EB7D-01FA-4538-B64B-A6543B4BE73D}"/>
		</Class>
		<Class name="float" field="Height" value="4.0000000" type="{EA2C3E90-AFBE-44D4-A90D-FAAF79BAF93D}"/>
		<Class name="float" field="Radius" value="0.7500000" type="{EA2C3E90-AFBE-44D4-A90D-FAAF79BAF93D}"/>
	</Class>
</ObjectStream>
)";
        CapsuleShapeConfiguration capsule;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, capsuleXml, capsule));
        EXPECT_EQ(capsule.m_height, 4.0f);
        EXPECT_EQ(capsule.m_radius, 0.75f);
        EXPECT_EQ(capsule.m_scale, VQ::Vector3(2, 2, 2));

        // A native shape stores two "Scale" elements, its base's and its own.
        NativeShapeConfiguration native;
        // The two scales get different values, so that a loader that mixed up the equal names, or
        // filled both from one element, would fail.
        native.m_scale = VQ::Vector3(1, 2, 1);
        native.m_nativeShapeScale = VQ::Vector3(3, 3, 3);
        NativeShapeConfiguration loadedNative;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, VqPhysicsTest::SaveXml(context, native), loadedNative));
        EXPECT_EQ(loadedNative.m_scale, VQ::Vector3(1, 2, 1));
        EXPECT_EQ(loadedNative.m_nativeShapeScale, VQ::Vector3(3, 3, 3));
        EXPECT_TRUE(trace.Asserts().empty());

        // Reflecting a shape also registers the shared pointer to it, which this lookup by type id
        // confirms.
        EXPECT_NE(context.FindClassData(VQ::VqTypeInfo<VQStd::shared_ptr<SphereShapeConfiguration>>::Uuid()), nullptr);
    }

    // Reflecting the base alone is enough to publish the constants. The capsule constant is
    // expected to be absent even though the enumeration has that value, so adding it for scripts
    // means changing this test.
    TEST(ShapeConfiguration, ScriptsSeeTheShapeTypeConstants)
    {
        VQ::BehaviorContext behavior;
        ShapeConfiguration::Reflect(&behavior);
        for (const char* name : { "ShapeType_Box", "ShapeType_Sphere", "ShapeType_Cylinder", "ShapeType_PhysicsAsset", "ShapeType_Heightfield" })
        {
            EXPECT_NE(behavior.FindPropertyByReflectedName(name), nullptr) << name;
        }
        EXPECT_EQ(behavior.FindPropertyByReflectedName("ShapeType_Capsule"), nullptr);
    }

    TEST(ShapeConfiguration, EditorShowsTheCapsuleFieldsWithTheirLimits)
    {
        VQ::SerializeContext context(true, true);
        ReflectShapes(&context);
        const VQ::SerializeContext::ClassData* capsule = context.FindClassData(CapsuleShapeConfiguration::RTTI_Type());
        // Stops the test here if there is no edit data, as the lines below dereference it.
        ASSERT_NE(capsule->m_editData, nullptr);
        EXPECT_STREQ(capsule->m_editData->m_name, "CapsuleShapeConfiguration");
        EXPECT_STREQ(capsule->m_editData->m_description, "Configuration for capsule collider");
        std::vector<std::string> labels;
        for (const auto& element : capsule->m_editData->m_elements)
        {
            labels.push_back(element.m_name ? element.m_name : "");
        }
        EXPECT_EQ(labels, (std::vector<std::string>{ "", "Height", "Radius" }));
        // The base is registered for storage but has no edit data of its own, even in a context
        // where the capsule has some.
        EXPECT_EQ(context.FindClassData(ShapeConfiguration::RTTI_Type())->m_editData, nullptr);
    }
} // namespace

namespace
{
    using namespace Physics;

    // Stored shapes come from files: a stream that names the abstract base as the object to make makes nothing
    // that cannot exist, and reading it over one of the concrete shapes leaves that shape what it is.
    TEST(ShapeConfiguration, AStreamThatAsksForTheAbstractBaseMakesNothing)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context;
        ReflectShapes(&context);
        const std::string abstractXml = R"(<ObjectStream version="3">
	<Class name="ShapeConfiguration" version="1" type="{1FD56C72-6055-4B35-9253-07D432B94E91}">
		<Class name="Vector3" field="Scale" value="2.0000000 2.0000000 2.0000000" type="{8379EB7D-01FA-4538-B64B-A6543B4BE73D}"/>
	</Class>
</ObjectStream>
)";
        // The stream reads from this buffer through a pointer, so the buffer has to outlive it.
        VQStd::vector<VQ::u8> bytes(abstractXml.begin(), abstractXml.end());
        VQ::IO::ByteContainerStream stream(&bytes);
        const VQ::Uuid base = VQ::VqTypeInfo<ShapeConfiguration>::Uuid();
        // The caller asks for the base by its own type id, so the null result comes from the class
        // being abstract and not from a type mismatch.
        void* made = VQ::Utils::LoadObjectFromStream(stream, &context, &base);
        EXPECT_EQ(made, nullptr) << "the abstract base has no factory";

        // Read over a sphere, the stream can at most give the sphere's base its scale: the radius is not the stream's.
        SphereShapeConfiguration sphere(0.25f);
        // The result is not checked, because accepting and refusing the stream are both allowed.
        // What counts is that the radius of 0.25, which differs from the default of 0.5, and the
        // class of the object stay as they were.
        VqPhysicsTest::LoadXml(context, abstractXml, sphere);
        EXPECT_EQ(sphere.m_radius, 0.25f);
        EXPECT_EQ(sphere.GetShapeType(), ShapeType::Sphere);
    }
} // namespace

namespace
{
    using namespace Physics;

    // Collider records hold their shape as a shared pointer to the base: stored and read back through it, each shape
    // comes back as its own class with its own values, and an empty pointer stays empty.
    TEST(ShapeConfiguration, ShapesStoredThroughAPointerToTheBaseComeBackAsTheirOwnClass)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context;
        ReflectShapes(&context);
        // The object being saved is the pointer itself, so the context needs a description of that
        // pointer type as well as of the shapes it may point to.
        VQ::SerializeGenericTypeInfo<VQStd::shared_ptr<ShapeConfiguration>>::GetGenericInfo()->Reflect(&context);
        using Pointer = VQStd::shared_ptr<ShapeConfiguration>;
        NativeShapeConfiguration native;
        native.m_nativeShapeScale = VQ::Vector3(3, 3, 3);
        native.m_scale = VQ::Vector3(1, 2, 1);
        // Clone supplies the base pointers. The dimensions written here and in the native shape
        // above are repeated as literals in the checks below, so change them together. The last
        // entry covers a collider without a shape.
        const Pointer shapes[] = { SphereShapeConfiguration(2.5f).Clone(), BoxShapeConfiguration(VQ::Vector3(1, 2, 3)).Clone(),
            CapsuleShapeConfiguration(4.0f, 0.5f, VQ::Vector3(2, 2, 2)).Clone(), native.Clone(), Pointer() };
        for (const Pointer& shape : shapes)
        {
            SCOPED_TRACE(shape ? shape->RTTI_GetTypeName() : "empty");
            const std::string xml = VqPhysicsTest::SaveXml(context, shape);
            ASSERT_FALSE(xml.empty());
            // The target starts out holding a sphere of radius 9, so a load that did nothing would
            // be caught: the radius is wrong for the sphere, the class is wrong for the other
            // shapes, and the pointer is not null for the empty entry.
            Pointer loaded = SphereShapeConfiguration(9.0f).Clone();
            ASSERT_TRUE(VqPhysicsTest::LoadXml(context, xml, loaded)) << xml;
            if (!shape)
            {
                EXPECT_EQ(loaded, nullptr) << xml;
                // The remaining checks dereference both pointers, so the empty entry has to leave
                // the loop here.
                continue;
            }
            ASSERT_NE(loaded, nullptr) << xml;
            // Comparing the type ids catches a shape that came back as another class, which the
            // casts below would skip without a failure.
            EXPECT_EQ(loaded->RTTI_GetType(), shape->RTTI_GetType()) << xml;
            EXPECT_EQ(loaded->GetShapeType(), shape->GetShapeType());
            EXPECT_EQ(loaded->m_scale, shape->m_scale);
            // The cast gives null for another class, so these blocks act as a choice by type and
            // just the one that matches the loaded shape runs.
            if (auto* sphere = VQ::RttiCast<SphereShapeConfiguration>(loaded.get()))
            {
                EXPECT_EQ(sphere->m_radius, 2.5f);
            }
            if (auto* box = VQ::RttiCast<BoxShapeConfiguration>(loaded.get()))
            {
                EXPECT_EQ(box->m_dimensions, VQ::Vector3(1, 2, 3));
            }
            if (auto* capsule = VQ::RttiCast<CapsuleShapeConfiguration>(loaded.get()))
            {
                EXPECT_EQ(capsule->m_height, 4.0f);
                EXPECT_EQ(capsule->m_radius, 0.5f);
            }
            if (auto* loadedNative = VQ::RttiCast<NativeShapeConfiguration>(loaded.get()))
            {
                EXPECT_EQ(loadedNative->m_nativeShapeScale, VQ::Vector3(3, 3, 3));
                // The native pointer was never set in the source shape, so it must still be null
                // after loading.
                EXPECT_EQ(loadedNative->m_nativeShapePtr, nullptr);
            }
        }
        // Errors are checked as well as asserts, since a stream problem could be reported without
        // stopping the load.
        EXPECT_TRUE(trace.Asserts().empty());
        EXPECT_TRUE(trace.Errors().empty());
    }
} // namespace
