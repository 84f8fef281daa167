/*
 * Keeps the bit mask that says which rows of a joint record are shown, and describes the record to
 * the serializer and the editor. The visibility attributes set in Reflect name getters that ask
 * GetPropertyVisibility about one bit, so an earlier SetPropertyVisibility call decides what they
 * report. The mask is not among the stored fields, so it has to be set again on a loaded record.
 */
#include <VqFramework/Physics/Configuration/JointConfiguration.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

namespace VqPhysics
{
    VQ::Crc32 JointConfiguration::GetPropertyVisibility(PropertyVisibility property) const
    {
        // The casts are needed because a scoped enum has no bitwise operators of its own. With a
        // mask of 0x06, ParentLocalPosition (0x02) is shown and ChildLocalPosition (0x08) is
        // hidden.
        const bool shown = (static_cast<VQ::u8>(m_propertyVisibilityFlags) & static_cast<VQ::u8>(property)) != 0;
        return VQ::Crc32(shown ? Physics::Edit::PropertyVisibility_Show : Physics::Edit::PropertyVisibility_Hide);
    }

    void JointConfiguration::SetPropertyVisibility(PropertyVisibility property, bool isVisible)
    {
        const VQ::u8 flags = static_cast<VQ::u8>(m_propertyVisibilityFlags);
        const VQ::u8 bits = static_cast<VQ::u8>(property);
        // Touches only the given property's bits: from 0x06, showing StartSimulationEnabled (0x10)
        // gives 0x16, and then hiding ParentLocalPosition (0x02) gives 0x14. The complement is
        // computed as an int, so the outer cast brings the result back to eight bits.
        m_propertyVisibilityFlags = static_cast<PropertyVisibility>(isVisible ? (flags | bits) : (flags & ~bits));
    }

    void JointConfiguration::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        // The shared pointer type is registered as well, so that a class holding its joint through
        // one, as a ragdoll node does, can store it as a field.
        VQ::SerializeGenericTypeInfo<VQStd::shared_ptr<JointConfiguration>>::GetGenericInfo()->Reflect(serialize);
        using J = JointConfiguration;
        serialize->Class<J>()
            ->Version(1)
            ->Field("Name", &J::m_name)
            ->Field("ParentLocalRotation", &J::m_parentLocalRotation)
            ->Field("ParentLocalPosition", &J::m_parentLocalPosition)
            ->Field("ChildLocalRotation", &J::m_childLocalRotation)
            ->Field("ChildLocalPosition", &J::m_childLocalPosition)
            ->Field("StartSimulationEnabled", &J::m_startSimulationEnabled);

        // The name is stored above but gets no row here.
        if (VQ::EditContext* edit = serialize->GetEditContext())
        {
            namespace E = Physics::Edit;
            edit->Class<J>("Joint Configuration", "Joint configuration.")
                ->ClassElement(E::EditorData, "")
                ->Attribute(E::AutoExpand, true)
                ->DataElement(E::DefaultHandler, &J::m_parentLocalRotation, "Parent local rotation", "Parent joint frame relative to parent body.")
                ->Attribute(E::Visibility, &J::GetParentLocalRotationVisibility)
                ->DataElement(E::DefaultHandler, &J::m_parentLocalPosition, "Parent local position", "Joint position relative to parent body.")
                ->Attribute(E::Visibility, &J::GetParentLocalPositionVisibility)
                ->DataElement(E::DefaultHandler, &J::m_childLocalRotation, "Child local rotation", "Child joint frame relative to child body.")
                ->Attribute(E::Visibility, &J::GetChildLocalRotationVisibility)
                ->DataElement(E::DefaultHandler, &J::m_childLocalPosition, "Child local position", "Joint position relative to child body.")
                ->Attribute(E::Visibility, &J::GetChildLocalPositionVisibility)
                ->DataElement(E::DefaultHandler, &J::m_startSimulationEnabled, "Start simulation enabled",
                    "When active, the joint will be enabled when the simulation begins.")
                ->Attribute(E::Visibility, &J::GetStartSimulationEnabledVisibility);
        }
    }
} // namespace VqPhysics
