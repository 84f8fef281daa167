// Duplicating entities and nested prefabs inside the prefab that owns them.
#include <VqToolsFramework/Prefab/PrefabPublicHandler.h>

#include <VqToolsFramework/API/MainLoopQueueInterface.h>
#include <VqToolsFramework/Commands/SelectionCommand.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityIdMapper.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndo.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoHelpers.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <VqFramework/VqFrameworkBudget.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/JsonDeepCopy.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        const VQ::Uuid EditorTransformComponentTypeId = VQ::Uuid::CreateString("{27F1E1A1-8D9D-4C3B-BD3A-AFB9762449C0}");

        // Writes the value as JSON without whitespace. Aliases are swapped on this text, which
        // reaches references at any depth without walking the DOM.
        VQStd::string CompactText(const PrefabDomValue& value)
        {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            value.Accept(writer);
            // The length is passed along, so the string does not depend on a terminator.
            return VQStd::string(buffer.GetString(), buffer.GetSize());
        }

        // Counterpart of CompactText: turns the text back into a document with its own allocator.
        // Values that go into another document have to be deep copied from it.
        PrefabDom ParseText(const VQStd::string& text)
        {
            PrefabDom dom;
            dom.Parse(text.c_str(), text.size());
            return dom;
        }

        //! The "Parent Entity" of the entity's first editor transform.
        VQStd::string ParentAlias(const PrefabDomValue& entityDom)
        {
            auto components = entityDom.IsObject() ? entityDom.FindMember("Components") : entityDom.MemberEnd();
            if (!entityDom.IsObject() || components == entityDom.MemberEnd())
            {
                return {};
            }
            // Returns true once the editor transform is found, which ends the search, even if its
            // parent member is not a string. The parent then stays empty, and callers treat that
            // as having no parent.
            auto visit = [](const PrefabDomValue& component, VQStd::string& parent)
            {
                if (!component.IsObject())
                {
                    return false;
                }
                auto type = component.FindMember("$type");
                auto parentMember = component.FindMember("Parent Entity");
                if (type == component.MemberEnd() || parentMember == component.MemberEnd())
                {
                    return false;
                }
                VQ::Uuid typeId = VQ::Uuid::CreateNull();
                VQ::JsonDeserializerSettings settings;
                // The callback passes the result code through unchanged and reports nothing, as
                // components of other types are expected during this search.
                settings.m_issueCallback = [](VQStd::string_view, VQ::JsonSerializationResult::ResultCode result, VQStd::string_view)
                {
                    return result;
                };
                VQ::JsonSerialization::LoadTypeId(typeId, type->value, nullptr, "", settings);
                if (typeId != EditorTransformComponentTypeId)
                {
                    return false;
                }
                if (parentMember->value.IsString())
                {
                    parent.assign(parentMember->value.GetString(), parentMember->value.GetStringLength());
                }
                return true;
            };
            VQStd::string parent;
            // Components may be stored as an array or as an object keyed by name, so both layouts
            // are searched with the same visitor.
            if (components->value.IsArray())
            {
                for (const PrefabDomValue& component : components->value.GetArray())
                {
                    if (visit(component, parent))
                    {
                        break;
                    }
                }
            }
            else if (components->value.IsObject())
            {
                for (const auto& component : components->value.GetObject())
                {
                    if (visit(component.value, parent))
                    {
                        break;
                    }
                }
            }
            return parent;
        }

        // Computes the id a copy will have from its alias path, without needing the live entity.
        // For an owner at Root/Car and alias N1 the path is Root/Car/N1; for a nested prefab, last
        // adds the container's alias as one more level.
        VQ::EntityId IdOfCopy(const Instance& owner, const VQStd::string& alias, const char* last = nullptr)
        {
            VQ::IO::Path path = owner.GetAbsoluteInstanceAliasPath();
            path /= alias;
            if (last)
            {
                path /= last;
            }
            return InstanceEntityIdMapper::GenerateEntityIdForAliasPath(path.Native());
        }
    } // namespace

    // Copies the selected entities in a serialized form of the owning instance, then copies nested
    // prefabs by creating new links. Entities come first because the links need the map from old
    // to new entity aliases. On success it returns the ids of the copies, and the copies become
    // the selection.
    DuplicatePrefabResult PrefabPublicHandler::DuplicateEntitiesInInstance(const EntityIdList& entityIds)
    {
        if (entityIds.empty())
        {
            return DuplicatePrefabResult::Failure("No entities to duplicate.");
        }
        const EntityIdList sanitizedIds = SanitizeEntityIdList(entityIds);
        if (sanitizedIds.empty())
        {
            return DuplicatePrefabResult::Failure(
                "No entities to duplicate because only instance selected is the container entity of the focused instance.");
        }
        // Everything is written into a single template, so the selection must share one owning
        // instance. This also allows the first id to stand for all of them below.
        if (!EntitiesBelongToSameInstance(sanitizedIds))
        {
            return DuplicatePrefabResult::Failure("Cannot duplicate multiple entities belonging to different instances with one operation."
                                                  "Change your selection to contain entities in the same instance.");
        }
        InstanceOptionalReference owner = GetOwnerInstanceByEntityId(sanitizedIds.front());
        // A nested prefab's container is owned by that prefab itself, but the copy has to be
        // placed beside it, so the owner becomes the parent instance. For a container without a
        // parent instance, owner ends up empty and the call fails below.
        if (owner && owner->get().GetContainerEntityId() == sanitizedIds.front())
        {
            owner = owner->get().GetParentInstance();
        }
        if (!owner)
        {
            return DuplicatePrefabResult::Failure(
                "Failed to duplicate : Couldn't get a valid owning instance for the common root entity of the entities provided.");
        }
        Instance& commonOwningInstance = owner->get();
        // The copies are written to the owner's template directly, so the owner has to be the
        // prefab in focus.
        if (!m_prefabFocusHandler.IsOwningPrefabBeingFocused(commonOwningInstance.GetContainerEntityId()))
        {
            return DuplicatePrefabResult::Failure("Duplicating entities and prefabs as override edits is currently not supported.\n"
                                                  "To perform a prefab edit, please first enter Prefab Edit Mode on the direct owning prefab.");
        }
        const VQStd::unordered_set<VQ::EntityId> culledIds = GetCulledEntityHierarchy(sanitizedIds);

        VQ_PROFILE_SCOPE(VqFramework,
            "virtual DuplicatePrefabResult VqToolsFramework::Prefab::PrefabPublicHandler::DuplicateEntitiesInInstance(const EntityIdList &)");
        ScopedUndoBatch undoBatch("Duplicate Entities");
        VQ_PROFILE_SCOPE(VqFramework, "DuplicateEntitiesInInstance::UndoCaptureAndDuplicateEntities");

        VQStd::vector<VQ::Entity*> entities;
        VQStd::vector<Instance*> instances;
        // Splits the selection into plain entities and nested instances, which are duplicated in
        // different ways from here on.
        const PrefabOperationResult retrieved =
            RetrieveAndSortPrefabEntitiesAndInstances(EntityIdSetToEntityList(culledIds), commonOwningInstance, entities, instances);
        if (!retrieved.IsSuccess())
        {
            return DuplicatePrefabResult::Failure(retrieved.GetError());
        }

        PrefabDom domBefore;
        m_instanceToTemplateInterface->GenerateInstanceDomBySerializing(domBefore, commonOwningInstance);
        PrefabDom domAfter;
        // A deep copy with its own allocator, so that edits to domAfter leave domBefore intact for
        // the undo comparison.
        VQ::JsonDeepCopy(domAfter, domBefore, domAfter.GetAllocator());

        EntityIdList duplicatedIds;
        // Filled by the entity pass and read again when the nested prefabs' patches are adjusted.
        // It stays empty if only prefabs are selected.
        VQStd::unordered_map<EntityAlias, EntityAlias> oldToNewEntityAliases;
        DuplicateNestedEntitiesInInstance(commonOwningInstance, entities, domAfter, duplicatedIds, oldToNewEntityAliases);

        auto* entityCopies = new PrefabUndoInstance("Entity/Instance duplication");
        const auto unownedEntityCopies = UndoSystem::AttachToBatch(entityCopies, undoBatch.GetUndoBatch());
        // At this point domAfter contains the entity copies only. Nested prefab copies come into
        // the template through the links created below, so this capture must stay ahead of the
        // instance pass.
        entityCopies->Capture(domBefore, domAfter, commonOwningInstance.GetTemplateId());
        // Redo applies the captured change for the first time, so the initial edit and a later
        // redo take the same path.
        entityCopies->Redo();

        VQStd::unordered_map<InstanceAlias, Instance*> newAliasToInstance;
        DuplicateNestedInstancesInInstance(commonOwningInstance, instances, domAfter, duplicatedIds, newAliasToInstance);

        // Each copied prefab gets a link of its own to the same source template, under its new
        // alias and with the overrides of the prefab it was copied from.
        for (const auto& [newAlias, existing] : newAliasToInstance)
        {
            PrefabDom patches;
            if (LinkReference link = m_prefabSystemComponentInterface->FindLink(existing->GetLinkId()))
            {
                link->get().GetLinkPatches(patches, patches.GetAllocator());
            }
            else
            {
                // Without the link there are no overrides to carry; the copy starts from the source template.
                VQ_Assert(false, "Unable to find link with id '%llu' during instance duplication.", IdForPrint(existing->GetLinkId()));
                patches.SetArray();
            }
            const VQ::EntityId containerId = existing->GetContainerEntityId();
            VQ_Assert(containerId.IsValid(), "Instance returned invalid Container Entity Id");

            // The container's place in the hierarchy is part of the overrides, so the patches may
            // name the parent entity by its alias.
            VQ::EntityId parentId;
            VQ::TransformBus::EventResult(parentId, containerId, &VQ::TransformInterface::GetParentId);
            if (parentId.IsValid())
            {
                std::optional<std::reference_wrapper<EntityAlias>> parentAlias = commonOwningInstance.GetEntityAlias(parentId);
                if (parentAlias)
                {
                    auto copied = oldToNewEntityAliases.find(parentAlias->get());
                    // Only a parent that was duplicated too needs replacing. If prefab W sits
                    // under entity E and both are copied, with E becoming E2, the patches for the
                    // copy of W refer to E2. If only W is copied, its copy stays under E.
                    if (copied != oldToNewEntityAliases.end())
                    {
                        VQStd::string text = CompactText(patches);
                        ReplaceOldAliases(text, copied->first, copied->second);
                        patches = ParseText(text);
                    }
                }
            }
            // The patches are moved into the call and must not be used afterwards. The link is
            // recorded in the same batch as the entity copies.
            PrefabUndoHelpers::CreateLink(existing->GetTemplateId(), commonOwningInstance.GetTemplateId(), std::move(patches), newAlias,
                undoBatch.GetUndoBatch());
        }

        // Selecting the copies is attached to the same batch, so it is undone together with the
        // duplication.
        auto* selectCopies = new SelectionCommand(duplicatedIds, "Select Duplicated Entities/Instances");
        const auto unownedSelectCopies = UndoSystem::AttachToBatch(selectCopies, undoBatch.GetUndoBatch());
        if (m_isSelectionDeferred)
        {
            // In deferred mode the selection changes after the current event. The lambda holds its
            // own copy of the ids, because duplicatedIds is gone by the time it runs.
            RunAfterCurrentEvent(
                [selection = duplicatedIds]()
                { ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetSelectedEntities, selection); });
        }
        else
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetSelectedEntities, duplicatedIds);
        }
        return DuplicatePrefabResult::Success(duplicatedIds);
    }

    // Works in two passes: the first gives each entity a new alias and serializes it, the second
    // rewrites the aliases and adds the copies to the DOM. The second pass needs the complete
    // alias map, as copies can refer to one another in either direction.
    void PrefabPublicHandler::DuplicateNestedEntitiesInInstance(Instance& commonOwningInstance, const VQStd::vector<VQ::Entity*>& entities,
        PrefabDom& domToAddDuplicatedEntitiesUnder, EntityIdList& duplicatedEntityIds,
        VQStd::unordered_map<EntityAlias, EntityAlias>& oldAliasToNewAliasMap)
    {
        if (entities.empty())
        {
            return;
        }
        VQStd::unordered_map<EntityAlias, VQStd::string> newAliasToText;
        for (VQ::Entity* entity : entities)
        {
            std::optional<std::reference_wrapper<EntityAlias>> oldAlias = commonOwningInstance.GetEntityAlias(entity->GetId());
            if (!oldAlias)
            {
                VQ_Assert(false, "No alias found for Entity in the DOM");
                return;
            }
            PrefabDom entityDom;
            m_instanceToTemplateInterface->GenerateEntityDomBySerializing(entityDom, *entity);
            const EntityAlias newAlias = Instance::GenerateEntityAlias();
            // If the same old alias turns up twice, emplace keeps the first new alias. With E1
            // first mapped to N1, a second E1 generates N2 but still writes its text under N1, so
            // one copy results instead of two.
            const EntityAlias& mapped = oldAliasToNewAliasMap.emplace(oldAlias->get(), newAlias).first->second;
            newAliasToText[mapped] = CompactText(entityDom);
        }

        PrefabDomValueReference entitiesValue =
            PrefabDomUtils::FindPrefabDomValue(domToAddDuplicatedEntitiesUnder, PrefabDomUtils::EntitiesName);
        // The copies are added as members, so Entities must exist and be an object before the
        // second pass begins.
        if (!entitiesValue || !entitiesValue->get().IsObject())
        {
            VQ_Assert(false, "Instance DOM missing the Entities member.");
            return;
        }
        for (auto& [newAlias, text] : newAliasToText)
        {
            // All pairs are applied to each text. If parent A and child B become A2 and B2, the
            // reference to A in B's text turns into A2, so the copied child hangs under the copied
            // parent.
            for (const auto& [oldAlias, replacement] : oldAliasToNewAliasMap)
            {
                ReplaceOldAliases(text, oldAlias, replacement);
            }
            PrefabDom copy = ParseText(text);
            // Read after the replacement, so it names the copied parent if that was duplicated,
            // and otherwise the original parent, which then gets the copy as a further child.
            const VQStd::string parentAlias = ParentAlias(copy);
            if (!parentAlias.empty())
            {
                AddNewEntityToSortOrder(commonOwningInstance, domToAddDuplicatedEntitiesUnder, parentAlias, newAlias);
            }
            PrefabDomAllocator& allocator = domToAddDuplicatedEntitiesUnder.GetAllocator();
            // Fetched again for each copy, because adding to the sort order may have changed the
            // document since the earlier lookup.
            PrefabDomValueReference target = PrefabDomUtils::FindPrefabDomValue(domToAddDuplicatedEntitiesUnder, PrefabDomUtils::EntitiesName);
            // Both name and value are allocated from the target document, since the parsed copy
            // and its allocator are destroyed at the end of this iteration.
            target->get().AddMember(PrefabDomValue(newAlias.c_str(), static_cast<rapidjson::SizeType>(newAlias.size()), allocator),
                VQ::JsonDeepCopy(copy, allocator), allocator);
        }
        // Yields one id per distinct alias. The map is unordered, so the ids need not follow the
        // order of the selection.
        for (const auto& [oldAlias, newAlias] : oldAliasToNewAliasMap)
        {
            duplicatedEntityIds.push_back(IdOfCopy(commonOwningInstance, newAlias));
        }
    }

    // Follows the same two passes as the entity version, but also records which existing instance
    // each new alias came from, so that the caller can read its link and template.
    void PrefabPublicHandler::DuplicateNestedInstancesInInstance(Instance& commonOwningInstance, const VQStd::vector<Instance*>& instances,
        PrefabDom& domToAddDuplicatedInstancesUnder, EntityIdList& duplicatedEntityIds,
        VQStd::unordered_map<InstanceAlias, Instance*>& newInstanceAliasToOldInstanceMap)
    {
        if (instances.empty())
        {
            return;
        }
        VQStd::unordered_map<InstanceAlias, InstanceAlias> oldToNewInstanceAliases;
        VQStd::unordered_map<InstanceAlias, VQStd::string> newAliasToText;
        for (Instance* nested : instances)
        {
            PrefabDom instanceDom;
            m_instanceToTemplateInterface->GenerateInstanceDomBySerializing(instanceDom, *nested);
            // The new alias keys both the serialized text and the map back to the source instance,
            // while the old alias only serves the text replacement.
            const InstanceAlias newAlias = Instance::GenerateInstanceAlias();
            oldToNewInstanceAliases.emplace(nested->GetInstanceAlias(), newAlias);
            newInstanceAliasToOldInstanceMap.emplace(newAlias, nested);
            newAliasToText[newAlias] = CompactText(instanceDom);
        }

        PrefabDomValueReference instancesValue =
            PrefabDomUtils::FindPrefabDomValue(domToAddDuplicatedInstancesUnder, PrefabDomUtils::InstancesName);
        // A missing or malformed Instances member ends the pass before anything is added to the
        // DOM.
        if (!instancesValue || !instancesValue->get().IsObject())
        {
            VQ_Assert(false, "Instance DOM missing the Instances member.");
            return;
        }
        PrefabDomAllocator& allocator = domToAddDuplicatedInstancesUnder.GetAllocator();
        for (auto& [newAlias, text] : newAliasToText)
        {
            // Swaps the aliases of all copied prefabs and not just the current one, so references
            // between prefabs copied together point at the copies.
            for (const auto& [oldAlias, replacement] : oldToNewInstanceAliases)
            {
                ReplaceOldAliases(text, oldAlias, replacement);
            }
            PrefabDom copy = ParseText(text);
            instancesValue->get().AddMember(PrefabDomValue(newAlias.c_str(), static_cast<rapidjson::SizeType>(newAlias.size()), allocator),
                VQ::JsonDeepCopy(copy, allocator), allocator);
        }
        // A nested prefab is represented in the result by its container entity, so the path goes
        // one level below the new instance alias.
        for (const auto& [oldAlias, newAlias] : oldToNewInstanceAliases)
        {
            duplicatedEntityIds.push_back(IdOfCopy(commonOwningInstance, newAlias, Instance::ContainerEntityAlias));
        }
    }
} // namespace VqToolsFramework::Prefab
