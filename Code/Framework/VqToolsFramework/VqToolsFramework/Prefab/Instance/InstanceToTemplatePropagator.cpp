/*
 * Turns edits of live entities into JSON patches on templates or links and starts the refresh that
 * spreads them. Callers usually serialize an entity before and after an edit, diff the two
 * documents, then hand over the patch, whose paths are relative to the entity. From there the
 * paths are rewritten in place to address the entity from the root of a template, and the result
 * is either applied to the owning template or stored on a link as an override. The entity-based
 * methods start by asking the entity mapper for the owning instance and give up with a report when
 * there is none. Registration has to come first, because it fetches the mapper and the prefab
 * system they work through.
 */
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplatePropagator.h>

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Prefab/PrefabInstanceUtils.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

namespace VqToolsFramework::Prefab
{
    // Null until registration fills it in. The path lookup from the focused prefab uses it to ask
    // for the focus of the editor's entity context.
    VQ::Uuid InstanceToTemplatePropagator::s_editorEntityContextId = VQ::Uuid::CreateNull();

    namespace
    {
        // A variadic print call does no conversion to match %llu, so the id is widened here to
        // exactly the type that the format expects.
        unsigned long long EntityIdForPrint(VQ::EntityId entityId)
        {
            return static_cast<unsigned long long>(static_cast<VQ::u64>(entityId));
        }

        //! The "path" string of a patch operation, or null.
        PrefabDomValue* FindPathMember(PrefabDomValue& operation)
        {
            // FindMember may be called on JSON objects only, so a stray number or string in the
            // patch array has to be turned away first.
            if (!operation.IsObject())
            {
                return nullptr;
            }
            auto path = operation.FindMember("path");
            // The type check matters as much as the presence check, since callers read the result
            // with GetString.
            return path != operation.MemberEnd() && path->value.IsString() ? &path->value : nullptr;
        }

        // Joins the two pointers as plain text, with no separator added: "/Entities/E1" in front
        // of "/Name" gives "/Entities/E1/Name". The prefix must therefore begin with a slash and
        // not end with one.
        void PrependToPath(PrefabDomValue& path, const VQStd::string& prefix, PrefabDomAllocator& allocator)
        {
            VQStd::string joined = prefix;
            // The explicit length keeps the copy independent of a terminating null inside the JSON
            // string.
            joined.append(path.GetString(), path.GetStringLength());
            // Passing the allocator makes the value copy the characters. Without it the value
            // would point into the local string, which is gone when this function returns.
            path.SetString(joined.c_str(), static_cast<rapidjson::SizeType>(joined.size()), allocator);
        }

        //! The operation's "path" and, for a move or a copy, the "from" it reads: left as it was, the read would
        //! land outside the place the write now addresses.
        void PrependToPointers(PrefabDomValue& operation, PrefabDomValue& path, const VQStd::string& prefix, PrefabDomAllocator& allocator)
        {
            PrependToPath(path, prefix, allocator);
            // Looked up after the path was rewritten, which is fine because changing a member's
            // value neither adds nor moves members.
            auto from = operation.FindMember("from");
            if (from != operation.MemberEnd() && from->value.IsString())
            {
                PrependToPath(from->value, prefix, allocator);
            }
        }
    } // namespace

    InstanceToTemplatePropagator::~InstanceToTemplatePropagator()
    {
        // Destroyed while still registered, the registry would hand the dead propagator out and refuse the next one.
        if (VQ::Interface<InstanceToTemplateInterface>::Get() == this)
        {
            UnregisterInstanceToTemplateInterface();
        }
    }

    void InstanceToTemplatePropagator::RegisterInstanceToTemplateInterface()
    {
        VQ::Interface<InstanceToTemplateInterface>::Register(this);
        // Needs the editor entity context to be answering already, since the id is read once here
        // and not refreshed later.
        s_editorEntityContextId = GetEntityContextId();

        m_instanceEntityMapperInterface = VQ::Interface<InstanceEntityMapperInterface>::Get();
        VQ_Assert(m_instanceEntityMapperInterface,
            "Prefab - InstanceToTemplateInterface - Instance Entity Mapper Interface could not be found. Check that it is being correctly initialized.");
        m_prefabSystemComponentInterface = VQ::Interface<PrefabSystemComponentInterface>::Get();
        VQ_Assert(m_prefabSystemComponentInterface,
            "Prefab - InstanceToTemplateInterface - Prefab System Component Interface could not be found. Check that it is being correctly initialized.");

        // The generator looks this interface up, so it registers after it.
        m_instanceDomGenerator.RegisterInstanceDomGeneratorInterface();
    }

    void InstanceToTemplatePropagator::UnregisterInstanceToTemplateInterface()
    {
        // Reverse of the registration order: the generator goes while the interface it looks up is
        // still registered.
        m_instanceDomGenerator.UnregisterInstanceDomGeneratorInterface();
        VQ::Interface<InstanceToTemplateInterface>::Unregister(this);
    }

    InstanceOptionalReference InstanceToTemplatePropagator::FindOwningInstance(VQ::EntityId entityId) const
    {
        // A missing mapper is reported as "no owner", so callers need one check for both cases and
        // take their ordinary failure path.
        return m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(entityId) : std::nullopt;
    }

    // The owner is needed because the entity is stored in the form its instance gives it, not as a
    // free-standing entity.
    bool InstanceToTemplatePropagator::GenerateEntityDomBySerializing(PrefabDom& generatedEntityDom, const VQ::Entity& entity)
    {
        InstanceOptionalReference owner = FindOwningInstance(entity.GetId());
        if (!owner)
        {
            VQ_Error("Prefab", false, "Entity does not belong to an instance");
            return false;
        }
        return PrefabDomUtils::StoreEntityInPrefabDomFormat(entity, owner->get(), generatedEntityDom, PrefabDomUtils::StoreFlags::None);
    }

    bool InstanceToTemplatePropagator::GenerateInstanceDomBySerializing(PrefabDom& generatedInstanceDom, const Instance& instance)
    {
        return PrefabDomUtils::StoreInstanceInPrefabDom(instance, generatedInstanceDom, PrefabDomUtils::StoreFlags::None);
    }

    bool InstanceToTemplatePropagator::GeneratePatch(PrefabDom& generatedPatch, const PrefabDomValue& initialState, const PrefabDomValue& endState)
    {
        // The patch's own allocator is used so that the values in the generated operations live as
        // long as the patch document itself.
        const VQ::JsonSerializationResult::ResultCode result = VQ::JsonSerialization::CreatePatch(generatedPatch, generatedPatch.GetAllocator(),
            initialState, endState, VQ::JsonMergeApproach::JsonPatch, VQ::JsonCreatePatchSettings{});
        // Any processing state short of a halt counts as success, so two equal states are no
        // failure: they just give nothing to patch.
        return result.GetProcessing() != VQ::JsonSerializationResult::Processing::Halted;
    }

    // The link id serves purely as a precondition. It has no influence on the patch, which is the
    // plain difference of the two states.
    bool InstanceToTemplatePropagator::GeneratePatchForLink(
        PrefabDom& generatedPatch, const PrefabDom& initialState, const PrefabDom& endState, LinkId linkId)
    {
        if (!m_prefabSystemComponentInterface || !m_prefabSystemComponentInterface->FindLink(linkId))
        {
            VQ_Assert(false, "Link with id %llu couldn't be found. Patch cannot be generated.", IdForPrint(linkId));
            return false;
        }
        return GeneratePatch(generatedPatch, initialState, endState);
    }

    // The container entity has a member of its own in the instance document, outside the entity
    // list, so it needs a path without an alias. For an ordinary entity with alias "E1" the result
    // is "/Entities/E1".
    VQStd::string InstanceToTemplatePropagator::GenerateEntityAliasPath(VQ::EntityId entityId)
    {
        InstanceOptionalReference owner = FindOwningInstance(entityId);
        if (!owner)
        {
            VQ_Error("Prefab", false, "Failed to find an owning instance for entity with id %llu.", EntityIdForPrint(entityId));
            return {};
        }
        VQStd::string path = "/";
        if (entityId == owner->get().GetContainerEntityId())
        {
            path += PrefabDomUtils::ContainerEntityName;
        }
        else
        {
            path += PrefabDomUtils::EntitiesName;
            // The const reference selects the const overload of GetEntityAlias, which hands back
            // the alias for reading.
            const Instance& constOwner = owner->get();
            PrefabDomUtils::AppendPointerToken(path, constOwner.GetEntityAlias(entityId));
        }
        return path;
    }

    // The path is built in two parts: the way down from the focused instance to the owner, then
    // the entity's place inside the owner. With focus on an instance that nests "B", an entity
    // "E1" of "B" gets the nested instance's path followed by "/Entities/E1".
    VQ::Dom::Path InstanceToTemplatePropagator::GenerateEntityPathFromFocusedPrefab(VQ::EntityId entityId)
    {
        InstanceOptionalReference owner = FindOwningInstance(entityId);
        if (!owner)
        {
            VQ_Error("Prefab", false, "Failed to find an owning instance for entity with id %llu.", EntityIdForPrint(entityId));
            return {};
        }
        auto* focusInterface = VQ::Interface<PrefabFocusInterface>::Get();
        if (!focusInterface)
        {
            VQ_Error("Prefab", false, "Cannot find PrefabFocusInterface.");
            return {};
        }
        InstanceOptionalReference focused = focusInterface->GetFocusedPrefabInstance(s_editorEntityContextId);
        if (!focused)
        {
            VQ_Error("Prefab", false, "Focused prefab instance is null.");
            return {};
        }
        // Above or beside the focus the entity has no place in the focused DOM; its alias path read there would
        // name another entity, the focused prefab's own container for the container of an ancestor.
        if (!PrefabInstanceUtils::IsDescendantInstance(owner->get(), focused->get()))
        {
            VQ_Error("Prefab", false, "Entity with id %llu is outside the focused prefab instance.", EntityIdForPrint(entityId));
            return {};
        }
        VQ::Dom::Path path(PrefabInstanceUtils::GetRelativePathBetweenInstances(focused->get(), owner->get()));
        path /= VQ::Dom::Path(GenerateEntityAliasPath(entityId));
        return path;
    }

    // Rewrites the caller's patch in place, so a second call with the same prefix would add it
    // twice. An operation without a usable path is reported and left alone while the remaining
    // ones are still rewritten.
    void InstanceToTemplatePropagator::PrependPathToPatchPaths(PrefabDom& providedPatch, const VQStd::string& prefix)
    {
        if (!providedPatch.IsArray())
        {
            VQ_Assert(false, "PrependPathToPatchPaths - Provided patches should be an array object DOM value.");
            return;
        }
        if (prefix.empty())
        {
            return;
        }
        for (PrefabDomValue& operation : providedPatch.GetArray())
        {
            PrefabDomValue* path = FindPathMember(operation);
            if (!path)
            {
                VQ_Error("Prefab", false, "Was not able to find path member within patch dom. A non prefab dom patch may have been passed in.");
                continue;
            }
            // The allocator is that of the patch document, as the longer strings become part of
            // it.
            PrependToPointers(operation, *path, prefix, providedPatch.GetAllocator());
        }
    }

    // The given prefix ends up outermost: prefix "/Instances/B" and alias path "/Entities/E1" turn
    // "/Name" into "/Instances/B/Entities/E1/Name".
    void InstanceToTemplatePropagator::PrependEntityAliasPathToPatchPaths(PrefabDom& providedPatch, VQ::EntityId entityId, const VQStd::string& prefix)
    {
        InstanceToTemplateInterface& self = *this;
        self.PrependPathToPatchPaths(providedPatch, prefix + self.GenerateEntityAliasPath(entityId));
    }

    // The patch comes in relative to the entity and goes out with paths from the template root,
    // because the rewriting happens in the caller's document. It cannot be passed in again as an
    // entity patch afterwards.
    bool InstanceToTemplatePropagator::PatchEntityInTemplate(PrefabDom& providedPatch, VQ::EntityId entityId)
    {
        InstanceOptionalReference owner = FindOwningInstance(entityId);
        if (!owner)
        {
            VQ_Error("Prefab", false, "Failed to find an owning instance for the entity with id %llu.", EntityIdForPrint(entityId));
            return false;
        }
        const TemplateId templateId = owner->get().GetTemplateId();
        InstanceToTemplateInterface& self = *this;
        self.PrependEntityAliasPathToPatchPaths(providedPatch, entityId, "");
        // Called through the interface type, whose default argument applies: no instance is
        // excluded, so the owner of the edited entity is queued for the refresh as well.
        return self.PatchTemplate(providedPatch, templateId);
    }

    bool InstanceToTemplatePropagator::PatchTemplate(PrefabDomValue& providedPatch, TemplateId templateId, InstanceOptionalConstReference instanceToExclude)
    {
        // An unknown template would hand back the registry's shared empty document to patch.
        if (!m_prefabSystemComponentInterface || !m_prefabSystemComponentInterface->FindTemplate(templateId))
        {
            VQ_Error("Prefab", false, "Patch was not successfully applied.");
            return false;
        }
        // A reference, not a copy: applying the patch below edits the template's own document.
        PrefabDom& templateDom = m_prefabSystemComponentInterface->FindTemplateDom(templateId);
        using namespace VQ::JsonSerializationResult;
        const ResultCode result = PrefabDomUtils::ApplyPatches(templateDom, templateDom.GetAllocator(), providedPatch);
        // Returning here skips both the dirty flag and the propagation, so instances are not
        // rebuilt from a patch that failed partway.
        if (result.GetProcessing() != Processing::Completed)
        {
            VQ_Error("Prefab", false, "Patch was not successfully applied.");
            return false;
        }
        // Skipped operations are worth a warning but not a failure. The template is still marked
        // dirty and propagated, since other operations may have changed it.
        if (result.GetOutcome() == Outcomes::Skipped || result.GetOutcome() == Outcomes::PartialSkip)
        {
            VQ_Warning("Prefab", false, "Some of the patches were not successfully applied.");
        }
        m_prefabSystemComponentInterface->SetTemplateDirtyFlag(templateId, true);
        m_prefabSystemComponentInterface->PropagateTemplateChanges(templateId, instanceToExclude);
        return true;
    }

    // Works on a link, not on the owner's template, so the edit becomes an override in the
    // receiving instance's template. The receiving instance must be a strict ancestor of the
    // entity's owner: starting at the owner itself, the climb runs past the root and ends in the
    // error below.
    void InstanceToTemplatePropagator::ApplyPatchesToInstance(const VQ::EntityId& entityId, PrefabDom& patches, const Instance& instanceToAddPatches)
    {
        InstanceOptionalReference owner = FindOwningInstance(entityId);
        if (!owner)
        {
            VQ_Error("Prefab", false, "Entity does not belong to an instance.");
            return;
        }
        const Instance& constOwner = owner->get();
        const VQStd::string_view alias = constOwner.GetEntityAlias(entityId);
        if (alias.empty())
        {
            VQ_Error("Prefab", false, "Entity alias for entity with id %llu cannot be found.", EntityIdForPrint(entityId));
            return;
        }

        // The prefix addresses the entity inside the source template of the link
        // that ends in the receiving instance, so the instance right below the
        // receiving one is not part of it.
        VQStd::string prefix = "/Entities";
        PrefabDomUtils::AppendPointerToken(prefix, alias);
        const Instance* current = &constOwner;
        // Climbs from the owner until the current instance sits directly under the receiving one.
        // Take root R holding A, A holding B, and entity "E1" in B, with R receiving: B is not
        // directly under R, so the prefix becomes "/Instances/B/Entities/E1" and the climb moves
        // to A, where it stops. A's link is the one to patch.
        while (!current->IsParentInstance(instanceToAddPatches))
        {
            InstanceOptionalConstReference parent = current->GetParentInstance();
            if (!parent)
            {
                VQ_Error("Prefab", false,
                    "The Entity couldn't be patched because the instance to which the patches must be applied couldn't be found in the hierarchy of "
                    "the entity");
                return;
            }
            VQStd::string level = "/Instances";
            PrefabDomUtils::AppendPointerToken(level, current->GetInstanceAlias());
            // Outer levels go in front, because the climb meets the innermost instance first.
            prefix = level + prefix;
            current = &parent->get();
        }

        LinkReference link = m_prefabSystemComponentInterface ? m_prefabSystemComponentInterface->FindLink(current->GetLinkId()) : std::nullopt;
        if (!link)
        {
            VQ_Error("Prefab", false, "A valid link corresponding to the instance couldn't be found. Patches won't be applied.");
            return;
        }
        if (patches.IsArray())
        {
            for (PrefabDomValue& operation : patches.GetArray())
            {
                if (PrefabDomValue* path = FindPathMember(operation))
                {
                    PrependToPointers(operation, *path, prefix, patches.GetAllocator());
                }
            }
        }
        // The order matters: the overrides are stored first, UpdateTarget then brings them into
        // the target, and the propagation comes last so that instances are refreshed from the new
        // state.
        link->get().SetLinkPatches(patches);
        link->get().UpdateTarget();
        // The target side of the link holds the nested instance, so it is that template which
        // changed and needs saving, not the source it nests.
        const TemplateId targetTemplateId = link->get().GetTargetTemplateId();
        m_prefabSystemComponentInterface->SetTemplateDirtyFlag(targetTemplateId, true);
        m_prefabSystemComponentInterface->PropagateTemplateChanges(targetTemplateId);
    }

    // Follows the parents until one has none. An entity owned directly by the root yields its
    // owner unchanged.
    InstanceOptionalReference InstanceToTemplatePropagator::GetTopMostInstanceInHierarchy(VQ::EntityId entityId)
    {
        InstanceOptionalReference current = FindOwningInstance(entityId);
        if (!current)
        {
            VQ_Error("Prefab", false, "Entity does not belong to an instance");
            return std::nullopt;
        }
        while (InstanceOptionalReference parent = current->get().GetParentInstance())
        {
            current = parent;
        }
        return current;
    }
} // namespace VqToolsFramework::Prefab
