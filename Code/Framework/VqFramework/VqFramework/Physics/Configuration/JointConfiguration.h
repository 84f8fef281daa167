#pragma once
// The base record a joint between a parent and a child body is built from:
// the joint frame relative to each body, whether it starts enabled, and its
// name. Visibility flags let an editor that embeds it choose which of its
// rows to show; a new record shows none.

#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqPhysics
{
    class JointConfiguration
    {
    public:
        VQ_RTTI(VqPhysics::JointConfiguration, "{DF91D39A-4901-48C4-9159-93FD2ACA5252}");
        VQ_CLASS_ALLOCATOR(JointConfiguration, VQ::SystemAllocator);

        enum class PropertyVisibility : VQ::u8
        {
            ParentLocalRotation = 1 << 0,
            ParentLocalPosition = 1 << 1,
            ChildLocalRotation = 1 << 2,
            ChildLocalPosition = 1 << 3,
            StartSimulationEnabled = 1 << 4,
        };

        static void Reflect(VQ::ReflectContext* context);

        virtual ~JointConfiguration() = default;

        //! Whether a derived joint kind limits its motion; none here.
        virtual bool HasLimits() const { return false; }
        //! Lets a derived joint kind fill its own defaults; nothing here.
        virtual void ApplyDefaults() {}

        VQ::Crc32 GetPropertyVisibility(PropertyVisibility property) const;
        void SetPropertyVisibility(PropertyVisibility property, bool isVisible);

        VQ::Crc32 GetParentLocalRotationVisibility() const { return GetPropertyVisibility(PropertyVisibility::ParentLocalRotation); }
        VQ::Crc32 GetParentLocalPositionVisibility() const { return GetPropertyVisibility(PropertyVisibility::ParentLocalPosition); }
        VQ::Crc32 GetChildLocalRotationVisibility() const { return GetPropertyVisibility(PropertyVisibility::ChildLocalRotation); }
        VQ::Crc32 GetChildLocalPositionVisibility() const { return GetPropertyVisibility(PropertyVisibility::ChildLocalPosition); }
        VQ::Crc32 GetStartSimulationEnabledVisibility() const { return GetPropertyVisibility(PropertyVisibility::StartSimulationEnabled); }

        VQ::Quaternion m_parentLocalRotation = VQ::Quaternion::CreateIdentity();
        VQ::Vector3 m_parentLocalPosition = VQ::Vector3::CreateZero();
        VQ::Quaternion m_childLocalRotation = VQ::Quaternion::CreateIdentity();
        VQ::Vector3 m_childLocalPosition = VQ::Vector3::CreateZero();
        bool m_startSimulationEnabled = true;
        VQStd::string m_name;
        PropertyVisibility m_propertyVisibilityFlags = static_cast<PropertyVisibility>(0);
    };
} // namespace VqPhysics
