/*
 * Controls how a collider's settings are edited, saved and upgraded. Visibility flags, set through
 * SetPropertyVisibility, decide which rows the editor shows; the getters that Reflect attaches to
 * the rows translate them into show or hide values. Editing either offset runs a handler that
 * keeps the rest offset below the contact offset by changing whichever value has to give way.
 * Saved records carry a version, and the converter registered beside the fields brings older ones
 * up to date step by step, finding elements by the names the fields are registered under.
 */
#include <VqFramework/Physics/Configuration/ColliderConfiguration.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>

#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <cmath>

namespace Physics
{
    namespace
    {
        VQ::Crc32 ShowIf(bool visible)
        {
            return VQ::Crc32(visible ? Edit::PropertyVisibility_Show : Edit::PropertyVisibility_Hide);
        }

        //! The top of both offsets' edit range.
        constexpr float MaxOffset = 50.0f;
        //! How far the rest offset stays below the contact offset.
        constexpr float OffsetGap = 0.01f;

        //! A NaN compares false both ways, so the checks below would keep it and leave the offsets unordered:
        //! a NaN contact offset becomes the lowest one above the rest offset, a NaN rest offset the highest one
        //! below the contact offset.
        void ReplaceNotANumberOffsets(float& rest, float& contact)
        {
            // The contact offset is repaired first because the rest offset is then derived from
            // it. With both NaN, contact becomes 0.01 and rest 0; with rest at 2 and contact NaN,
            // contact becomes 2.01; with contact at 5 and rest NaN, rest becomes 4.99.
            if (std::isnan(contact))
            {
                contact = std::min(MaxOffset, (std::isnan(rest) ? 0.0f : rest) + OffsetGap);
            }
            if (std::isnan(rest))
            {
                rest = std::max(0.0f, contact - OffsetGap);
            }
        }
    } // namespace

    // Only the bits of the given flag change. With flags at 5, hiding bit 1 gives 4 and showing
    // bit 2 gives 7. The outer casts are there because the operators work on int, and ~bits has
    // high bits set that must not be kept.
    void ColliderConfiguration::SetPropertyVisibility(PropertyVisibility flag, bool visible)
    {
        const VQ::u8 bits = static_cast<VQ::u8>(flag);
        m_propertyVisibilityFlags = visible ? VQ::u8(m_propertyVisibilityFlags | bits) : VQ::u8(m_propertyVisibilityFlags & ~bits);
    }

    VQ::Crc32 ColliderConfiguration::GetPropertyVisibility(PropertyVisibility flag) const
    {
        return ShowIf(IsSet(flag));
    }

    // Governs two rows, "Trigger" and "In Scene Queries", so clearing ShowTrigger hides both.
    VQ::Crc32 ColliderConfiguration::GetIsTriggerVisibility() const
    {
        return ShowIf(IsSet(PropertyVisibility::ShowTrigger));
    }

    // Paired with GetDummySimulatedPropertyVisibility: while ShowTrigger is set, exactly one of
    // the two rows labelled "Simulated" is visible, chosen by m_isTrigger. With the flag clear,
    // neither is.
    VQ::Crc32 ColliderConfiguration::GetSimulatedPropertyVisibility() const
    {
        return ShowIf(IsSet(PropertyVisibility::ShowTrigger) && !m_isTrigger);
    }

    VQ::Crc32 ColliderConfiguration::GetDummySimulatedPropertyVisibility() const
    {
        return ShowIf(IsSet(PropertyVisibility::ShowTrigger) && m_isTrigger);
    }

    // Covers both the layer and the "Collides With" group.
    VQ::Crc32 ColliderConfiguration::GetCollisionLayerVisibility() const
    {
        return ShowIf(IsSet(PropertyVisibility::ShowCollisionLayer));
    }

    // Covers the local position and rotation. The rest and contact offsets are not governed by it
    // and have no visibility attribute.
    VQ::Crc32 ColliderConfiguration::GetOffsetVisibility() const
    {
        return ShowIf(IsSet(PropertyVisibility::ShowOffset));
    }

    // The slots use ShowChildrenOnly where the other getters use Show, which fits their row having
    // an empty label.
    VQ::Crc32 ColliderConfiguration::GetMaterialSlotsVisibility() const
    {
        return VQ::Crc32(IsSet(PropertyVisibility::ShowMaterialSlots) ? Edit::PropertyVisibility_ShowChildrenOnly : Edit::PropertyVisibility_Hide);
    }

    // The contact offset is held and the edited rest offset gives way: with contact at 0.02, a
    // rest offset of 0.5 becomes 0.01.
    void ColliderConfiguration::OnRestOffsetChanged()
    {
        ReplaceNotANumberOffsets(m_restOffset, m_contactOffset);
        if (m_restOffset > m_contactOffset - OffsetGap)
        {
            // The floor of 0 matters when the contact offset is smaller than the gap, where the
            // subtraction alone would give a negative rest offset.
            m_restOffset = std::max(0.0f, m_contactOffset - OffsetGap);
        }
    }

    // Here the rest offset is held and the contact offset is raised: with rest at 1, a contact
    // offset of 0.5 becomes 1.01. The rest offset moves only when the top of the range leaves no
    // room.
    void ColliderConfiguration::OnContactOffsetChanged()
    {
        ReplaceNotANumberOffsets(m_restOffset, m_contactOffset);
        if (m_restOffset + OffsetGap > m_contactOffset)
        {
            // Raised as far as the edit range goes: a lower cap left the contact offset below a rest offset the
            // range allows, the one state this handler is there to prevent.
            m_contactOffset = std::min(MaxOffset, m_restOffset + OffsetGap);
            // Needed when the cap took effect: with rest at 50, contact stops at 50 instead of
            // 50.01, so rest comes down to 49.99.
            if (m_restOffset > m_contactOffset - OffsetGap)
            {
                m_restOffset = std::max(0.0f, m_contactOffset - OffsetGap);
            }
        }
    }

    void ColliderConfiguration::Reflect(VQ::ReflectContext* context)
    {
        // Contexts other than the serialize context are ignored; the edit context is reached
        // through it further down.
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        // The names are the keys of saved records, and the converter looks up several of them by
        // the same text, so a renamed field needs a matching conversion step. Versions 4 to 6 pass
        // through the converter unchanged.
        serialize->Class<ColliderConfiguration>()
            ->Version(7, &ClassConverters::ColliderConfigurationConverter)
            ->Field("CollisionLayer", &ColliderConfiguration::m_collisionLayer)
            ->Field("CollisionGroupId", &ColliderConfiguration::m_collisionGroupId)
            ->Field("Visible", &ColliderConfiguration::m_isVisible)
            ->Field("Trigger", &ColliderConfiguration::m_isTrigger)
            ->Field("Simulated", &ColliderConfiguration::m_isSimulated)
            ->Field("DummySimulated", &ColliderConfiguration::m_isSimulatedDummy)
            ->Field("InSceneQueries", &ColliderConfiguration::m_isInSceneQueries)
            ->Field("Exclusive", &ColliderConfiguration::m_isExclusive)
            ->Field("Position", &ColliderConfiguration::m_position)
            ->Field("Rotation", &ColliderConfiguration::m_rotation)
            ->Field("MaterialSlots", &ColliderConfiguration::m_materialSlots)
            ->Field("propertyVisibilityFlags", &ColliderConfiguration::m_propertyVisibilityFlags)
            ->Field("ColliderTag", &ColliderConfiguration::m_tag)
            ->Field("RestOffset", &ColliderConfiguration::m_restOffset)
            ->Field("ContactOffset", &ColliderConfiguration::m_contactOffset);

        // The fields are already registered at this point, so saving and loading do not depend on
        // an edit context being present.
        VQ::EditContext* edit = serialize->GetEditContext();
        if (!edit)
        {
            return;
        }
        using C = ColliderConfiguration;
        // Changing "Trigger" refreshes the entire tree because it swaps the two "Simulated" rows.
        // The offset rows run their handler and then refresh values, since a handler may correct
        // the edited value or its partner.
        edit->Class<C>("ColliderConfiguration", "Configuration for a collider")
            ->ClassElement(Edit::EditorData, "")
            ->Attribute(Edit::AutoExpand, true)
            ->DataElement(Edit::DefaultHandler, &C::m_isTrigger, "Trigger", "If set, this collider will act as a trigger")
            ->Attribute(Edit::Visibility, &C::GetIsTriggerVisibility)
            ->Attribute(Edit::ChangeNotify, VQ::Crc32(Edit::RefreshEntireTree))
            ->DataElement(Edit::DefaultHandler, &C::m_isSimulated, "Simulated",
                "If set, this collider will partake in collision in the physical simulation.")
            ->Attribute(Edit::Visibility, &C::GetSimulatedPropertyVisibility)
            ->DataElement(Edit::DefaultHandler, &C::m_isSimulatedDummy, "Simulated",
                "If set, this collider will partake in collision in the physical simulation. Currently disabled because this collider is "
                "acting as a trigger.")
            ->Attribute(Edit::Visibility, &C::GetDummySimulatedPropertyVisibility)
            ->Attribute(Edit::ReadOnly, true)
            ->DataElement(Edit::DefaultHandler, &C::m_isInSceneQueries, "In Scene Queries", "If set, this collider will be visible for scene queries")
            ->Attribute(Edit::Visibility, &C::GetIsTriggerVisibility)
            ->DataElement(Edit::DefaultHandler, &C::m_collisionLayer, "Collision Layer", "The collision layer assigned to the collider")
            ->Attribute(Edit::Visibility, &C::GetCollisionLayerVisibility)
            ->DataElement(Edit::DefaultHandler, &C::m_collisionGroupId, "Collides With",
                "The collision group containing the layers this collider collides with")
            ->Attribute(Edit::Visibility, &C::GetCollisionLayerVisibility)
            ->DataElement(Edit::DefaultHandler, &C::m_position, "Offset", "Local offset from the rigid body")
            ->Attribute(Edit::Visibility, &C::GetOffsetVisibility)
            ->Attribute(Edit::Step, 0.01f)
            ->DataElement(Edit::DefaultHandler, &C::m_rotation, "Rotation", "Local rotation relative to the rigid body")
            ->Attribute(Edit::Visibility, &C::GetOffsetVisibility)
            ->DataElement(Edit::DefaultHandler, &C::m_materialSlots, "", "")
            ->Attribute(Edit::Visibility, &C::GetMaterialSlotsVisibility)
            ->DataElement(Edit::DefaultHandler, &C::m_tag, "Tag", "Tag used to identify colliders from one another")
            ->DataElement(Edit::DefaultHandler, &C::m_restOffset, "Rest offset",
                "Bodies will come to rest separated by the sum of their rest offset values (must be less than contact offset)")
            ->Attribute(Edit::Step, 0.01f)
            ->Attribute(Edit::Max, MaxOffset)
            ->Attribute(Edit::ChangeNotify, &C::OnRestOffsetChanged)
            ->Attribute(Edit::ChangeNotify, VQ::Crc32(Edit::RefreshValues))
            ->DataElement(Edit::DefaultHandler, &C::m_contactOffset, "Contact offset",
                "Bodies will begin to generate contacts when within the sum of their contact offsets (must exceed rest offset)")
            ->Attribute(Edit::Min, 0.0f)
            ->Attribute(Edit::Step, 0.01f)
            ->Attribute(Edit::Max, MaxOffset)
            ->Attribute(Edit::ChangeNotify, &C::OnContactOffsetChanged)
            ->Attribute(Edit::ChangeNotify, VQ::Crc32(Edit::RefreshValues));
    }

    namespace ClassConverters
    {
        // The steps build on each other, oldest first: a version 1 record goes through all three,
        // a version 3 record only through the last. False reports a failed conversion.
        bool ColliderConfigurationConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement)
        {
            const unsigned int version = classElement.GetVersion();
            if (version < 2)
            {
                // The old group value is discarded, not translated; the record gets a null group
                // id in its place.
                classElement.RemoveElementByName(VQ::Serialize::NameCrc("CollisionGroup"));
                // Written out in full, so that the null id is loaded whatever the target held before.
                const VqPhysics::CollisionGroups::Id noGroup;
                const int groupId = classElement.AddElement<VqPhysics::CollisionGroups::Id>(context, "CollisionGroupId");
                // A negative index means no element was added. This step then carries on without
                // one, whereas the two later steps report failure.
                if (groupId >= 0)
                {
                    classElement.GetSubElement(groupId).SetDataHierarchy(context, &noGroup, VQ::VqTypeInfo<VqPhysics::CollisionGroups::Id>::Uuid());
                }
            }
            if (version <= 2)
            {
                // Whatever was stored is replaced by true. Removing the element first keeps the
                // record from holding two values under the name.
                classElement.RemoveElementByName(VQ::Serialize::NameCrc("Exclusive"));
                const int exclusive = classElement.AddElement<bool>(context, "Exclusive");
                if (exclusive < 0 || !classElement.GetSubElement(exclusive).SetData(context, true))
                {
                    return false;
                }
            }
            // Older triggers are taken out of scene queries: a version 3 record with Trigger set
            // to true gets InSceneQueries set to false.
            if (version <= 3)
            {
                bool trigger = false;
                VQ::Serialize::DataElementNode* triggerElement = classElement.FindSubElement(VQ::Serialize::NameCrc("Trigger"));
                // A missing, unreadable or false Trigger needs no change. The early return ends
                // the whole conversion, which works because this is the last step; a step added
                // below would be skipped for these records.
                if (!triggerElement || !triggerElement->GetData(trigger) || !trigger)
                {
                    return true;
                }
                // A record written by hand may hold the element already: a second one of the same name would
                // leave the record with two values for one field.
                classElement.RemoveElementByName(VQ::Serialize::NameCrc("InSceneQueries"));
                const int inSceneQueries = classElement.AddElement<bool>(context, "InSceneQueries");
                return inSceneQueries >= 0 && classElement.GetSubElement(inSceneQueries).SetData(context, false);
            }
            // Reached only by versions above 3, since each path through the block above returns.
            return true;
        }
    } // namespace ClassConverters
} // namespace Physics
