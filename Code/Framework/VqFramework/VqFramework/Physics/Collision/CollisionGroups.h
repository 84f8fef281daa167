#pragma once
// Collision groups: a group is a set of collision layers held as a 64-bit mask,
// and CollisionGroups is the ordered list of named group presets that
// colliders refer to by id. Ids and names need not be unique; lookups take the
// first match in list order and, when nothing matches, give the group All, the
// null id or an empty name.

#include <VqFramework/Physics/Collision/CollisionLayers.h>

#include <VqCore/Math/Uuid.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqPhysics
{
    class CollisionGroup
    {
    public:
        VQ_TYPE_INFO(CollisionGroup, "{E6DA080B-7ED1-4135-A78C-A6A5E495A43E}");
        VQ_CLASS_ALLOCATOR(CollisionGroup, VQ::SystemAllocator);

        static const CollisionGroup None;
        static const CollisionGroup All;

        static void Reflect(VQ::ReflectContext* context);

        //! Every layer, the same as All; the serializer's factory makes groups this way.
        CollisionGroup() = default;
        CollisionGroup(VQ::u64 mask)
            : m_mask(mask)
        {
        }
        //! The group the physics back end gives the preset name, All when none answers.
        CollisionGroup(const VQStd::string& groupName);

        VQ::u64 GetMask() const { return m_mask; }
        void SetLayer(CollisionLayer layer, bool set);
        bool IsSet(CollisionLayer layer) const { return (m_mask & layer.GetMask()) != 0; }

        bool operator==(const CollisionGroup& other) const { return m_mask == other.m_mask; }
        bool operator!=(const CollisionGroup& other) const { return !(*this == other); }

    private:
        VQ::u64 m_mask = ~VQ::u64(0);
    };

    CollisionGroup operator|(CollisionLayer lhs, CollisionLayer rhs);
    CollisionGroup operator|(CollisionGroup group, CollisionLayer layer);

    class CollisionGroups
    {
    public:
        VQ_TYPE_INFO(CollisionGroups, "{309B0B28-F51F-48E2-972E-DA7618ED7249}");
        VQ_CLASS_ALLOCATOR(CollisionGroups, VQ::SystemAllocator);

        //! The id of a group preset; the null Uuid stands for no preset.
        struct Id
        {
            VQ_TYPE_INFO(Id, "{DFED4FE5-2292-4F07-A318-41C68DAEFE9C}");
            VQ_CLASS_ALLOCATOR(Id, VQ::SystemAllocator);

            static void Reflect(VQ::ReflectContext* context);

            bool operator==(const Id& other) const { return m_id == other.m_id; }
            bool operator!=(const Id& other) const { return !(*this == other); }

            VQ::Uuid m_id;
        };

        struct Preset
        {
            VQ_TYPE_INFO(Preset, "{032D1485-60A4-45B6-8D74-5B38C929B066}");
            VQ_CLASS_ALLOCATOR(Preset, VQ::SystemAllocator);

            static void Reflect(VQ::ReflectContext* context);

            bool operator==(const Preset& other) const
            {
                return m_readOnly == other.m_readOnly && m_group == other.m_group && m_name == other.m_name && m_id == other.m_id;
            }
            bool operator!=(const Preset& other) const { return !(*this == other); }

            Id m_id;
            VQStd::string m_name;
            CollisionGroup m_group = CollisionGroup::All;
            //! Stored and compared; nothing here enforces it.
            bool m_readOnly = false;
        };

        static void Reflect(VQ::ReflectContext* context);

        //! Appends the preset, checking nothing, and answers its id.
        Id CreateGroup(const VQStd::string& name, CollisionGroup group, Id id, bool readOnly);
        //! Removes every preset with that id; the null id removes nothing.
        void DeleteGroup(Id id);

        CollisionGroup FindGroupById(Id id) const;
        CollisionGroup FindGroupByName(const VQStd::string& groupName) const;
        //! On failure warns and leaves the group unchanged.
        bool TryFindGroupByName(const VQStd::string& groupName, CollisionGroup& group) const;
        Id FindGroupIdByName(const VQStd::string& groupName) const;
        VQStd::string FindGroupNameById(Id id) const;
        void SetGroupName(Id id, const VQStd::string& groupName);
        void SetLayer(Id id, CollisionLayer layer, bool set);
        const VQStd::vector<Preset>& GetPresets() const { return m_groups; }

        bool operator==(const CollisionGroups& other) const { return m_groups == other.m_groups; }
        bool operator!=(const CollisionGroups& other) const { return !(*this == other); }

    private:
        const Preset* FindPreset(Id id) const;

        VQStd::vector<Preset> m_groups;
    };

    //! The group of a preset id from the physics back end, All when none answers.
    CollisionGroup GetCollisionGroupById(const CollisionGroups::Id& id);
} // namespace VqPhysics
