#include <VqFramework/Physics/Collision/CollisionGroups.h>
#include <VqFramework/Physics/Collision/CollisionRequestBus.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <new>

namespace VqPhysics
{
    const CollisionGroup CollisionGroup::None{ VQ::u64(0) };
    const CollisionGroup CollisionGroup::All{ ~VQ::u64(0) };

    namespace
    {
        // Scripts construct groups from a preset name only. Refused arguments are reported and still give the
        // default group: the script keeps the object either way, and storage nothing was built in would hand it
        // whatever the memory held as a mask.
        void ScriptConstructor(CollisionGroup* self, VQ::ScriptDataContext& dc)
        {
            if (dc.GetNumArguments() != 1)
            {
                dc.GetScriptContext()->Error(
                    VQ::ScriptContext::ErrorType::Error, true, "CollisionGroup() accepts only 1 argument, not %d", dc.GetNumArguments());
                ::new (static_cast<void*>(self)) CollisionGroup(CollisionGroup::All);
                return;
            }
            if (!dc.IsString(0))
            {
                dc.GetScriptContext()->Error(VQ::ScriptContext::ErrorType::Error, true, "Argument to CollisionGroup() should be string");
                ::new (static_cast<void*>(self)) CollisionGroup(CollisionGroup::All);
                return;
            }
            const char* groupName = nullptr;
            dc.ReadArg(0, groupName);
            ::new (static_cast<void*>(self)) CollisionGroup(VQStd::string(groupName ? groupName : ""));
        }
    } // namespace

    CollisionGroup::CollisionGroup(const VQStd::string& groupName)
        : m_mask(All.m_mask)
    {
        CollisionGroup resolved = All;
        Physics::CollisionRequestBus::BroadcastResult(resolved, &Physics::CollisionRequests::ResolveCollisionGroup, groupName);
        m_mask = resolved.m_mask;
    }

    void CollisionGroup::SetLayer(CollisionLayer layer, bool set)
    {
        m_mask = set ? (m_mask | layer.GetMask()) : (m_mask & ~layer.GetMask());
    }

    void CollisionGroup::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<CollisionGroup>()->Version(1)->Field("Mask", &CollisionGroup::m_mask);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attr = VQ::Script::Attributes;
            behavior->Class<CollisionGroup>("CollisionGroup")
                ->Attribute(Physics::Script::Scope, Attr::ScopeFlags::Common)
                ->Attribute(Attr::Module, "physics")
                ->Attribute(Attr::Category, "VqPhysics")
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->template ConstructorWithClass<CollisionGroup, const VQStd::string&>()
                ->Attribute(Attr::ConstructorOverride, &ScriptConstructor);
        }
    }

    CollisionGroup operator|(CollisionLayer lhs, CollisionLayer rhs)
    {
        return CollisionGroup(CollisionGroup::None.GetMask() | lhs.GetMask() | rhs.GetMask());
    }

    CollisionGroup operator|(CollisionGroup group, CollisionLayer layer)
    {
        return CollisionGroup(group.GetMask() | layer.GetMask());
    }

    CollisionGroup GetCollisionGroupById(const CollisionGroups::Id& id)
    {
        CollisionGroup group = CollisionGroup::All;
        Physics::CollisionRequestBus::BroadcastResult(group, &Physics::CollisionRequests::ResolveCollisionGroupById, id);
        return group;
    }

    void CollisionGroups::Id::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<Id>()->Version(1)->Field("GroupId", &Id::m_id);
        }
    }

    void CollisionGroups::Preset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<Preset>()
                ->Version(1)
                ->Field("Id", &Preset::m_id)
                ->Field("Name", &Preset::m_name)
                ->Field("Group", &Preset::m_group)
                ->Field("ReadOnly", &Preset::m_readOnly);
        }
    }

    void CollisionGroups::Reflect(VQ::ReflectContext* context)
    {
        Id::Reflect(context);
        Preset::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<CollisionGroups>()->Version(1)->Field("GroupPresets", &CollisionGroups::m_groups);
        }
    }

    CollisionGroups::Id CollisionGroups::CreateGroup(const VQStd::string& name, CollisionGroup group, Id id, bool readOnly)
    {
        Preset preset;
        preset.m_id = id;
        preset.m_name = name;
        preset.m_group = group;
        preset.m_readOnly = readOnly;
        m_groups.push_back(std::move(preset));
        return id;
    }

    void CollisionGroups::DeleteGroup(Id id)
    {
        if (id.m_id.IsNull())
        {
            return;
        }
        m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(), [&id](const Preset& preset) { return preset.m_id == id; }), m_groups.end());
    }

    const CollisionGroups::Preset* CollisionGroups::FindPreset(Id id) const
    {
        const auto found = std::find_if(m_groups.begin(), m_groups.end(), [&id](const Preset& preset) { return preset.m_id == id; });
        return found != m_groups.end() ? &*found : nullptr;
    }

    CollisionGroup CollisionGroups::FindGroupById(Id id) const
    {
        const Preset* preset = FindPreset(id);
        return preset ? preset->m_group : CollisionGroup::All;
    }

    CollisionGroup CollisionGroups::FindGroupByName(const VQStd::string& groupName) const
    {
        CollisionGroup group = CollisionGroup::All;
        TryFindGroupByName(groupName, group);
        return group;
    }

    bool CollisionGroups::TryFindGroupByName(const VQStd::string& groupName, CollisionGroup& group) const
    {
        for (const Preset& preset : m_groups)
        {
            if (preset.m_name == groupName)
            {
                group = preset.m_group;
                return true;
            }
        }
        VQ_Warning("CollisionGroups", false, "Could not find collision group:%s. Does it exist in the physx configuration window?", groupName.c_str());
        return false;
    }

    CollisionGroups::Id CollisionGroups::FindGroupIdByName(const VQStd::string& groupName) const
    {
        for (const Preset& preset : m_groups)
        {
            if (preset.m_name == groupName)
            {
                return preset.m_id;
            }
        }
        return Id();
    }

    VQStd::string CollisionGroups::FindGroupNameById(Id id) const
    {
        const Preset* preset = FindPreset(id);
        return preset ? preset->m_name : VQStd::string();
    }

    void CollisionGroups::SetGroupName(Id id, const VQStd::string& groupName)
    {
        if (Preset* preset = const_cast<Preset*>(FindPreset(id)))
        {
            preset->m_name = groupName;
        }
    }

    void CollisionGroups::SetLayer(Id id, CollisionLayer layer, bool set)
    {
        if (Preset* preset = const_cast<Preset*>(FindPreset(id)))
        {
            preset->m_group.SetLayer(layer, set);
        }
    }
} // namespace VqPhysics
