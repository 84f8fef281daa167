/*
 * Registers the shape descriptions with the serialize, edit and behavior contexts and turns the
 * sphere, box and capsule into math shapes. Each Reflect casts the context it is given and
 * registers only what that kind of context takes; edit data is added only when the serialize
 * context has an edit context. The conversions read the stored sizes directly and leave m_scale
 * out, so a caller that wants it must apply it. The capsule's two change handlers keep height and
 * radius consistent during editing, while constructors and loaded data bypass them.
 */
#include <VqFramework/Physics/PhysicsEditAttributes.h>
#include <VqFramework/Physics/ShapeConfiguration.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Physics
{
    namespace
    {
        // Registers the shared pointer type itself, which is a separate type to the serializer
        // from the class it points to. Shape is the template parameter here, not the class
        // Physics::Shape.
        template<class Shape>
        void ReflectSharedPointer(VQ::SerializeContext& serialize)
        {
            VQ::SerializeGenericTypeInfo<VQStd::shared_ptr<Shape>>::GetGenericInfo()->Reflect(&serialize);
        }

        // Settings common to the shapes' edit classes, applied before their data elements. Showing
        // only the children removes the extra level a shape would otherwise add to the property
        // tree.
        template<class Builder>
        void ShapeEditorData(Builder& builder)
        {
            builder->ClassElement(Edit::EditorData, "")
                ->Attribute(Edit::AutoExpand, true)
                ->Attribute(Edit::Visibility, VQ::Crc32(Edit::PropertyVisibility_ShowChildrenOnly));
        }

        // Carries the value in the template argument, so each constant gets its own plain
        // function. The registration below takes an int (*)() pointer, which a capturing lambda
        // could not convert to.
        template<int Value>
        int ShapeTypeConstant()
        {
            return Value;
        }
    } // namespace

    void ShapeConfiguration::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ShapeConfiguration>()->Version(1)->Field("Scale", &ShapeConfiguration::m_scale);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // Each constant is registered with a getter and a null in place of a setter, scoped to
            // automation scripts in the "physics" module.
            const auto constant = [behavior](const char* name, int (*value)())
            {
                behavior->Property(name, value, nullptr)
                    ->Attribute(Script::Scope, VQ::Script::Attributes::ScopeFlags::Automation)
                    ->Attribute(VQ::Script::Attributes::Module, "physics");
            };
            // The numbers come straight from the enum, for example 1 for Box and 9 for
            // Heightfield, so renumbering ShapeType changes what scripts receive.
            constant("ShapeType_Box", &ShapeTypeConstant<static_cast<int>(ShapeType::Box)>);
            constant("ShapeType_Sphere", &ShapeTypeConstant<static_cast<int>(ShapeType::Sphere)>);
            constant("ShapeType_Cylinder", &ShapeTypeConstant<static_cast<int>(ShapeType::Cylinder)>);
            constant("ShapeType_PhysicsAsset", &ShapeTypeConstant<static_cast<int>(ShapeType::PhysicsAsset)>);
            constant("ShapeType_Heightfield", &ShapeTypeConstant<static_cast<int>(ShapeType::Heightfield)>);
        }
    }

    // The radius is taken as given; the minimum of 0 set in Reflect belongs to the edit data and
    // does not bind callers of the constructor.
    SphereShapeConfiguration::SphereShapeConfiguration(float radius, const VQ::Vector3& scale)
        : ShapeConfiguration(scale)
        , m_radius(radius)
    {
    }

    VQ::Sphere SphereShapeConfiguration::ToSphere(const VQ::Transform& transform) const
    {
        // Only the translation matters, as turning a sphere about its centre changes nothing. A
        // radius of 0.5 stays 0.5 even under a scaling transform.
        return VQ::Sphere(transform.GetTranslation(), m_radius);
    }

    void SphereShapeConfiguration::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectSharedPointer<SphereShapeConfiguration>(*serialize);
            serialize->Class<SphereShapeConfiguration, ShapeConfiguration>()->Version(1)->Field("Radius", &SphereShapeConfiguration::m_radius);
            // Without an edit context the stored layout above is still registered, so loading and
            // saving do not depend on an editor.
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                auto builder = edit->Class<SphereShapeConfiguration>("SphereShapeConfiguration", "Configuration for sphere collider");
                ShapeEditorData(builder);
                builder->DataElement(Edit::DefaultHandler, &SphereShapeConfiguration::m_radius, "Radius", "The radius of the sphere collider")
                    ->Attribute(Edit::Min, 0.0f)
                    ->Attribute(Edit::Step, 0.01f);
            }
        }
    }

    BoxShapeConfiguration::BoxShapeConfiguration(const VQ::Vector3& boxDimensions, const VQ::Vector3& scale)
        : ShapeConfiguration(scale)
        , m_dimensions(boxDimensions)
    {
    }

    VQ::Obb BoxShapeConfiguration::ToObb(const VQ::Transform& transform) const
    {
        // The box stores full side lengths while the Obb takes half lengths: sides of 2, 4 and 6
        // become 1, 2 and 3.
        return VQ::Obb::CreateFromPositionRotationAndHalfLengths(transform.GetTranslation(), transform.GetRotation(), m_dimensions * 0.5f);
    }

    void BoxShapeConfiguration::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectSharedPointer<BoxShapeConfiguration>(*serialize);
            // The stored field is named "Configuration" although the editor label is "Dimensions".
            // The stored name identifies the value in saved data, so renaming it to match the
            // label would cut existing data off from the field.
            serialize->Class<BoxShapeConfiguration, ShapeConfiguration>()->Version(1)->Field("Configuration", &BoxShapeConfiguration::m_dimensions);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                auto builder = edit->Class<BoxShapeConfiguration>("BoxShapeConfiguration", "Configuration for box collider");
                ShapeEditorData(builder);
                builder->DataElement(Edit::DefaultHandler, &BoxShapeConfiguration::m_dimensions, "Dimensions", "Lengths of the box sides")
                    ->Attribute(Edit::Min, 0.0f)
                    ->Attribute(Edit::Step, 0.01f);
            }
        }
    }

    // Stores both values unchecked, without running the change handlers; ToCapsule copes with a
    // height below the diameter.
    CapsuleShapeConfiguration::CapsuleShapeConfiguration(float height, float radius, const VQ::Vector3& scale)
        : ShapeConfiguration(scale)
        , m_height(height)
        , m_radius(radius)
    {
    }

    VQ::Capsule CapsuleShapeConfiguration::ToCapsule(const VQ::Transform& transform) const
    {
        // A capsule shorter than its diameter (stored data need not keep the edit-time invariant) has no straight
        // section: a negative half segment would swap the end points and lengthen the capsule instead.
        const float halfSegment = std::max(0.0f, 0.5f * m_height - m_radius);
        return VQ::Capsule(transform.TransformPoint(VQ::Vector3(0.0f, 0.0f, -halfSegment)), transform.TransformPoint(VQ::Vector3(0.0f, 0.0f, halfSegment)),
            m_radius);
    }

    // Runs after a height edit and adjusts only the height, leaving the radius as the fixed side.
    // With a radius of 0.25, a height of 0.3 is raised to just above 0.5.
    void CapsuleShapeConfiguration::OnHeightChanged()
    {
        const float diameter = 2.0f * m_radius;
        const float least = diameter + std::numeric_limits<float>::epsilon();
        // From a radius of 1 on the addend is below the float step at the diameter and rounds away, which left the
        // height at the diameter and the capsule without a straight part: the next float above it is taken then.
        const float lowest = least > diameter ? least : std::nextafter(diameter, std::numeric_limits<float>::infinity());
        // A NaN height compares false against the bound and would be kept.
        m_height = std::isnan(m_height) ? lowest : std::max(m_height, lowest);
    }

    // The counterpart for a radius edit: the height stays fixed and the radius is lowered if
    // needed. With height 1, a radius of 0.8 becomes about 0.4999999.
    void CapsuleShapeConfiguration::OnRadiusChanged()
    {
        // The margin is part of the factor, so it grows with the height and does not round away
        // for large capsules, unlike a fixed addend.
        const float highest = m_height * (0.5f - std::numeric_limits<float>::epsilon());
        // A NaN radius compares false against the bound and would be kept.
        m_radius = std::isnan(m_radius) ? highest : std::min(m_radius, highest);
    }

    void CapsuleShapeConfiguration::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectSharedPointer<CapsuleShapeConfiguration>(*serialize);
            serialize->Class<CapsuleShapeConfiguration, ShapeConfiguration>()
                ->Version(1)
                ->Field("Height", &CapsuleShapeConfiguration::m_height)
                ->Field("Radius", &CapsuleShapeConfiguration::m_radius);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                auto builder = edit->Class<CapsuleShapeConfiguration>("CapsuleShapeConfiguration", "Configuration for capsule collider");
                ShapeEditorData(builder);
                // Both fields carry two change notifications: the handler that may correct the
                // number just entered, and a refresh so that the editor shows the corrected value.
                builder
                    ->DataElement(Edit::DefaultHandler, &CapsuleShapeConfiguration::m_height, "Height",
                        "The height of the capsule, including caps at each end")
                    ->Attribute(Edit::Min, 0.0f)
                    ->Attribute(Edit::Step, 0.01f)
                    ->Attribute(Edit::ChangeNotify, &CapsuleShapeConfiguration::OnHeightChanged)
                    ->Attribute(Edit::ChangeNotify, VQ::Crc32(Edit::RefreshValues))
                    ->DataElement(Edit::DefaultHandler, &CapsuleShapeConfiguration::m_radius, "Radius", "The radius of the capsule")
                    ->Attribute(Edit::Min, 0.0f)
                    ->Attribute(Edit::Step, 0.01f)
                    ->Attribute(Edit::ChangeNotify, &CapsuleShapeConfiguration::OnRadiusChanged)
                    ->Attribute(Edit::ChangeNotify, VQ::Crc32(Edit::RefreshValues));
            }
        }
    }

    void NativeShapeConfiguration::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectSharedPointer<NativeShapeConfiguration>(*serialize);
            // This "Scale" is m_nativeShapeScale, separate from the m_scale that the base class
            // registers under the same name. The native pointer is not registered, so a loaded
            // configuration keeps its null default until something sets it.
            serialize->Class<NativeShapeConfiguration, ShapeConfiguration>()->Version(1)->Field("Scale", &NativeShapeConfiguration::m_nativeShapeScale);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                auto builder = edit->Class<NativeShapeConfiguration>("NativeShapeConfiguration", "Configuration for native shape collider");
                ShapeEditorData(builder);
                builder->DataElement(Edit::DefaultHandler, &NativeShapeConfiguration::m_nativeShapeScale, "Scale", "The scale of the native shape")
                    ->Attribute(Edit::Min, 0.0f)
                    ->Attribute(Edit::Step, 0.01f);
            }
        }
    }
} // namespace Physics
