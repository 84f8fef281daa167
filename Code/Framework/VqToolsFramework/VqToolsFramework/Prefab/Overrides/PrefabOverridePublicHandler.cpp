/*
 * Translates entity and component ids into a path and a link id, as seen from the focused prefab,
 * and passes them to the low-level override handler. Queries and edits begin with that translation
 * and stop when it finds no location, which is marked by an empty path or an invalid link id. The
 * link is that of the instance right below the focus, however deep the entity sits, and the rest
 * of the way down stays in the path. Applying overrides also climbs from the owning instance to
 * the focus, to choose between writing into a prefab and moving to a deeper link.
 */
#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicHandler.h>

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Prefab/PrefabInstanceUtils.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        constexpr const char* Window = "PrefabOverridePublicHandler";

        bool IsLocated(const PrefabOverridePublicHandler::PathAndLinkId& location)
        {
            // Both halves are needed: the lookup can find an instance and build a path while that
            // instance's link id is still the invalid one.
            return !location.first.IsEmpty() && location.second != InvalidLinkId;
        }
    } // namespace

    PrefabOverridePublicHandler::PrefabOverridePublicHandler()
    {
        VQ::Interface<PrefabOverridePublicInterface>::Register(static_cast<PrefabOverridePublicInterface*>(this));
        PrefabOverridePublicRequestBus::Handler::BusConnect();

        // Each lookup is asserted, yet the methods test these pointers again before use, so a
        // missing interface leads to an "unlocated" result and not to a null call.
        m_instanceEntityMapperInterface = VQ::Interface<InstanceEntityMapperInterface>::Get();
        VQ_Assert(m_instanceEntityMapperInterface, "PrefabOverridePublicHandler - InstanceEntityMapperInterface could not be found.");
        m_instanceToTemplateInterface = VQ::Interface<InstanceToTemplateInterface>::Get();
        VQ_Assert(m_instanceToTemplateInterface, "PrefabOverridePublicHandler - InstanceToTemplateInterface could not be found.");
        m_prefabFocusInterface = VQ::Interface<PrefabFocusInterface>::Get();
        VQ_Assert(m_prefabFocusInterface, "PrefabOverridePublicHandler - PrefabFocusInterface could not be found.");
        m_prefabSystemComponentInterface = VQ::Interface<PrefabSystemComponentInterface>::Get();
        VQ_Assert(m_prefabSystemComponentInterface, "PrefabOverridePublicHandler - PrefabSystemComponentInterface could not be found.");
    }

    PrefabOverridePublicHandler::~PrefabOverridePublicHandler()
    {
        VQ::Interface<PrefabOverridePublicInterface>::Unregister(static_cast<PrefabOverridePublicInterface*>(this));
        PrefabOverridePublicRequestBus::Handler::BusDisconnect();
    }

    void PrefabOverridePublicHandler::Reflect(VQ::ReflectContext* context)
    {
        // The cast gives null for other kinds of reflection context, and nothing is bound then.
        // Scripts get three calls; the override types, the component revert and the apply are not
        // among them.
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            behavior->EBus<PrefabOverridePublicRequestBus>("PrefabOverridePublicRequestBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Prefab"))
                ->Attribute(Attributes::Module, static_cast<const char*>("prefab"))
                ->Event("AreOverridesPresent", &PrefabOverridePublicInterface::AreOverridesPresent)
                ->Event("AreComponentOverridesPresent", &PrefabOverridePublicInterface::AreComponentOverridesPresent)
                ->Event("RevertOverrides", &PrefabOverridePublicInterface::RevertOverrides);
        }
    }

    // The location is relative to the template of the instance below the focus.
    // "/Instances/Car/Instances/Wheel/Entities/E" gives the link of Car and the path
    // "/Instances/Wheel/Entities/E", so overrides on E made from this focus are looked for in
    // Car's link and not in Wheel's.
    PrefabOverridePublicHandler::PathAndLinkId PrefabOverridePublicHandler::GetEntityPathAndLinkIdFromFocusedPrefab(VQ::EntityId entityId)
    {
        InstanceOptionalReference focused =
            m_prefabFocusInterface ? m_prefabFocusInterface->GetFocusedPrefabInstance(GetEntityContextId()) : std::nullopt;
        if (!focused || !m_instanceToTemplateInterface)
        {
            return { VQ::Dom::Path(), InvalidLinkId };
        }
        // An entity owned by the focused prefab itself has a path such as "/Entities/E" with two
        // tokens, and is turned away by the size test below: no link lies between it and the
        // focus. Three tokens are the least that leave something after the instance alias.
        const VQ::Dom::Path path = m_instanceToTemplateInterface->GenerateEntityPathFromFocusedPrefab(entityId);
        // /Instances/<alias below the focus>/... : the rest lives in that instance's link.
        if (path.Size() < 3 || !path[1].IsKey())
        {
            return { VQ::Dom::Path(), InvalidLinkId };
        }
        InstanceOptionalReference nested = focused->get().FindNestedInstance(InstanceAlias(path[1].GetKey().GetStringView()));
        if (!nested)
        {
            return { VQ::Dom::Path(), InvalidLinkId };
        }
        VQ::Dom::Path rest;
        // Starts at 2 to drop "Instances" and the alias, which the link id now stands for.
        for (std::size_t index = 2; index < path.Size(); ++index)
        {
            rest.Push(path[index]);
        }
        return { rest, nested->get().GetLinkId() };
    }

    PrefabOverridePublicHandler::PathAndLinkId PrefabOverridePublicHandler::GetComponentPathAndLinkIdFromFocusedPrefab(
        const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        const VQ::EntityId entityId = entityComponentIdPair.GetEntityId();
        InstanceOptionalReference owner =
            m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(entityId) : std::nullopt;
        const VQ::Entity* entity = nullptr;
        if (owner)
        {
            // The entity is reached through its owning instance in two steps, id to alias and
            // alias to entity. An id without an alias leaves the pointer null and ends in the
            // warning below.
            const Instance& constOwner = owner->get();
            const VQStd::string_view alias = constOwner.GetEntityAlias(entityId);
            if (!alias.empty())
            {
                auto found = constOwner.GetEntity(EntityAlias(alias));
                entity = found ? &found->get() : nullptr;
            }
        }
        if (!entity)
        {
            VQ_Warning(Window, false, "FindEntity failed - could not find entity pointer from entityId provided.");
            return { VQ::Dom::Path(), InvalidLinkId };
        }

        // Works on a copy of the entity's list, because pending and disabled components are not
        // part of it and are added by the two requests. Without them, an override on a disabled
        // component could not be located.
        VQStd::vector<VQ::Component*> components(entity->GetComponents().begin(), entity->GetComponents().end());
        EditorPendingCompositionRequestBus::Event(entityId, &EditorPendingCompositionRequests::GetPendingComponents, components);
        EditorDisabledCompositionRequestBus::Event(
            entityId, &EditorDisabledCompositionRequests::GetDisabledComponents, components);
        const VQ::Component* component = nullptr;
        for (const VQ::Component* candidate : components)
        {
            if (candidate && candidate->GetId() == entityComponentIdPair.GetComponentId())
            {
                component = candidate;
                break;
            }
        }
        if (!component)
        {
            VQ_Warning(Window, false, "FindComponent failed - could not find component pointer from componentId provided.");
            return { VQ::Dom::Path(), InvalidLinkId };
        }

        PathAndLinkId location = GetEntityPathAndLinkIdFromFocusedPrefab(entityId);
        // An unlocated entity is passed on as it is. Appending to its empty path would make it
        // look like a real path, leaving just the link id to tell the difference.
        if (IsLocated(location))
        {
            location.first /= VQStd::string_view("Components");
            // The serialized identifier, not the numeric component id, names the component in the
            // path: "/Entities/E" becomes "/Entities/E/Components/" followed by that identifier.
            const VQStd::string identifier = component->GetSerializedIdentifier();
            location.first /= VQStd::string_view(identifier);
        }
        return location;
    }

    PrefabOverridePublicHandler::PathAndLinkId PrefabOverridePublicHandler::EntityLocationWithRelativePath(
        VQ::EntityId entityId, VQStd::string_view relativePathFromEntity)
    {
        PathAndLinkId location = GetEntityPathAndLinkIdFromFocusedPrefab(entityId);
        // An empty relative path means the entity as a whole, so a revert with one covers every
        // override at and below the entity.
        if (IsLocated(location) && !relativePathFromEntity.empty())
        {
            location.first /= VQ::Dom::Path(relativePathFromEntity);
        }
        return location;
    }

    bool PrefabOverridePublicHandler::AreOverridesPresent(VQ::EntityId entityId, VQStd::string_view relativePathFromEntity)
    {
        const PathAndLinkId location = EntityLocationWithRelativePath(entityId, relativePathFromEntity);
        return IsLocated(location) && m_prefabOverrideHandler.AreOverridesPresent(location.first, location.second);
    }

    bool PrefabOverridePublicHandler::AreComponentOverridesPresent(VQ::EntityComponentIdPair entityComponentIdPair)
    {
        const PathAndLinkId location = GetComponentPathAndLinkIdFromFocusedPrefab(entityComponentIdPair);
        // Asks for the patch type where the entity query asks for mere presence. The answers part
        // when the patch stored at the component's own path has a missing or unknown "op": this
        // one then says false.
        return IsLocated(location) && m_prefabOverrideHandler.GetPatchType(location.first, location.second).has_value();
    }

    std::optional<OverrideType> PrefabOverridePublicHandler::GetEntityOverrideType(VQ::EntityId entityId)
    {
        // The second argument picks the family of override types, entity or component, from which
        // OverrideTypeAt counts on.
        return OverrideTypeAt(GetEntityPathAndLinkIdFromFocusedPrefab(entityId), OverrideType::AddEntity);
    }

    std::optional<OverrideType> PrefabOverridePublicHandler::GetComponentOverrideType(const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        return OverrideTypeAt(GetComponentPathAndLinkIdFromFocusedPrefab(entityComponentIdPair), OverrideType::AddComponent);
    }

    bool PrefabOverridePublicHandler::RevertOverrides(VQ::EntityId entityId, VQStd::string_view relativePathFromEntity)
    {
        const PathAndLinkId location = EntityLocationWithRelativePath(entityId, relativePathFromEntity);
        return IsLocated(location) && m_prefabOverrideHandler.RevertOverrides(location.first, location.second);
    }

    // Takes the component's own override along with those on its properties, since the path ends
    // at the component and the revert works on everything from there down.
    bool PrefabOverridePublicHandler::RevertComponentOverrides(const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        const PathAndLinkId location = GetComponentPathAndLinkIdFromFocusedPrefab(entityComponentIdPair);
        return IsLocated(location) && m_prefabOverrideHandler.RevertOverrides(location.first, location.second);
    }

    // Moves the overrides one step from the focus towards the owner. With the focus F and the
    // chain F, A, B, C, where C owns the entity, a call takes them from A's link to B's; they
    // reach C's prefab only when the focus is the instance right above C.
    bool PrefabOverridePublicHandler::ApplyComponentOverrides(const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        const PathAndLinkId location = GetComponentPathAndLinkIdFromFocusedPrefab(entityComponentIdPair);
        if (!IsLocated(location))
        {
            return false;
        }
        InstanceOptionalReference owner = m_instanceEntityMapperInterface
            ? m_instanceEntityMapperInterface->FindOwningInstance(entityComponentIdPair.GetEntityId())
            : std::nullopt;
        if (!owner)
        {
            VQ_Warning(Window, false, "ApplyComponentOverrides failed - could not find owning prefab instance of entity being overridden.");
            return false;
        }
        InstanceOptionalReference focused =
            m_prefabFocusInterface ? m_prefabFocusInterface->GetFocusedPrefabInstance(GetEntityContextId()) : std::nullopt;
        // Instances are compared by address. When the focus is the owner there is no link between
        // them that could hold an override to apply.
        if (!focused || &focused->get() == &owner->get())
        {
            return false;
        }

        // The list runs from the owner upwards and leaves out the focus, so its last entry is the
        // instance right below the focus. An owner outside the focused instance never meets the
        // target, and nothing is applied.
        const InstanceClimbUpResult climb = PrefabInstanceUtils::ClimbUpToTargetOrRootInstance(owner->get(), &focused->get());
        if (!climb.m_isTargetInstanceReached || climb.m_climbedInstances.empty())
        {
            return false;
        }
        // A single entry means the owner sits right below the focus. No deeper link is left to
        // take the overrides, so their values go into the owner's own template.
        if (climb.m_climbedInstances.size() == 1)
        {
            const VQStd::string relativePath = PrefabInstanceUtils::GetRelativePathBetweenInstances(focused->get(), owner->get());
            return m_prefabOverrideHandler.PushOverridesToPrefab(location.first, relativePath, owner);
        }
        // The overrides sit in the link of the instance right below the focus; they go to its child on the way to the owner.
        const Instance& top = *climb.m_climbedInstances.back();
        // At least two entries remain at this point, so size minus 2 cannot wrap around. For the
        // list C, B, A it picks index 1, which is B, with A as the top.
        const Instance& next = *climb.m_climbedInstances[climb.m_climbedInstances.size() - 2];
        const VQStd::string relativePath = PrefabInstanceUtils::GetRelativePathBetweenInstances(top, next);
        return m_prefabOverrideHandler.PushOverridesToLink(location.first, relativePath, top.GetLinkId(), next.GetLinkId());
    }

    std::optional<OverrideType> PrefabOverridePublicHandler::OverrideTypeAt(const PathAndLinkId& location, OverrideType firstOfKind) const
    {
        if (!IsLocated(location))
        {
            return std::nullopt;
        }
        // The patch type serves as an offset from firstOfKind: a type with the value 1 gives the
        // entry one after it. Reordering either enumeration, or putting an entry between the
        // members of a family, would make the cast below return the wrong kind without any error.
        const std::optional<PatchType> patchType = m_prefabOverrideHandler.GetPatchType(location.first, location.second);
        if (!patchType)
        {
            return std::nullopt;
        }
        // The entity and the component kinds list add, remove and edit in the order of the patch types.
        return static_cast<OverrideType>(static_cast<std::uint8_t>(firstOfKind) + static_cast<std::uint8_t>(*patchType));
    }
} // namespace VqToolsFramework::Prefab
