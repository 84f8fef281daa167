// Placing instances of prefab files into the prefab being edited.
#include <VqToolsFramework/Prefab/PrefabPublicHandler.h>

#include <VqToolsFramework/Commands/SelectionCommand.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/PrefabEditorEntityOwnershipInterface.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoaderInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoHelpers.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <charconv>
#include <iterator>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        //! "_" and the number with at least three characters, zeros after the sign making up the width.
        VQStd::string NumberSuffix(VQ::s64 number)
        {
            // The longest 64-bit value, the lowest negative one, takes 20 characters, so the
            // conversion always fits. to_chars writes no terminator, hence the view built from the
            // returned end pointer.
            char digits[24];
            const std::to_chars_result written = std::to_chars(std::begin(digits), std::end(digits), number);
            VQStd::string_view text(digits, static_cast<std::size_t>(written.ptr - digits));
            VQStd::string suffix("_");
            // The sign is written ahead of the padding, so that zeros end up between it and the
            // digits.
            if (!text.empty() && text.front() == '-')
            {
                suffix += '-';
                text.remove_prefix(1);
            }
            // The sign counts as one of the three characters. So 7 gives "_007", -5 gives "_-05",
            // and 1234 stays "_1234".
            const std::size_t width = number < 0 ? 2 : 3;
            if (text.size() < width)
            {
                suffix.append(width - text.size(), '0');
            }
            suffix.append(text.data(), text.size());
            return suffix;
        }
    } // namespace

    // Climbs from the given instance through its parents and looks for one whose template path is
    // in the set. Example: the set names A, and the instance is a B nested in an A; B does not
    // match, its parent A does, so the result is true. The given instance itself is tested too,
    // and an empty reference gives false.
    bool PrefabPublicHandler::IsCyclicalDependencyFound(
        InstanceOptionalConstReference instance, const VQStd::unordered_set<VQ::IO::Path>& templateSourcePaths)
    {
        for (const Instance* current = instance ? &instance->get() : nullptr; current;)
        {
            if (templateSourcePaths.count(current->GetTemplateSourcePath()) != 0)
            {
                return true;
            }
            InstanceOptionalConstReference parent = current->GetParentInstance();
            current = parent ? &parent->get() : nullptr;
        }
        return false;
    }

    // Runs the checks shared by single and batch placement and works out the target instance,
    // parent and relative path. It may load a template but creates no instance, so a failure here
    // leaves the edited prefab unchanged. The cheaper checks come before the load.
    VQ::Outcome<PrefabPublicHandler::InstantiationTarget, VQStd::string> PrefabPublicHandler::PrepareInstantiation(
        VQStd::string_view filePath, VQ::EntityId parentId)
    {
        using Result = VQ::Outcome<InstantiationTarget, VQStd::string>;
        auto* ownership = VQ::Interface<PrefabEditorEntityOwnershipInterface>::Get();
        if (!ownership)
        {
            return Result::Failure("Could not instantiate prefab - internal error (PrefabEditorEntityOwnershipInterface unavailable).");
        }
        if (!ownership->IsRootPrefabAssigned())
        {
            return Result::Failure("Could not instantiate prefab - no root prefab assigned. Currently, prefabs can only be instantiated inside a level");
        }

        InstantiationTarget target;
        target.m_parentId = parentId;
        // An invalid parent and a parent without an owner are treated alike: both fall back to the
        // focused prefab.
        InstanceOptionalReference owner = parentId.IsValid() && m_instanceEntityMapperInterface
            ? m_instanceEntityMapperInterface->FindOwningInstance(parentId)
            : std::nullopt;
        if (!owner)
        {
            owner = m_prefabFocusInterface ? m_prefabFocusInterface->GetFocusedPrefabInstance(GetEntityContextId()) : std::nullopt;
            if (!owner)
            {
                // With a level but no focus there is no prefab to place the instance in.
                return Result::Failure("Could not instantiate prefab - no prefab is being edited.");
            }
            // The given parent could not be used, so the container of the focused instance
            // replaces it. Parent and target instance must always belong together.
            target.m_parentId = owner->get().GetContainerEntityId();
        }
        target.m_instance = &owner->get();
        // The target must be the very prefab in focus. A parent inside a nested instance of the
        // focused prefab is refused, because placing there would be an override.
        if (!m_prefabFocusHandler.IsOwningPrefabBeingFocused(target.m_instance->GetContainerEntityId()))
        {
            return Result::Failure("Instantiating prefab as an override edit is currently not supported.\n"
                                   "To perform a prefab edit, please first enter Prefab Edit Mode on the direct owning prefab.");
        }
        if (!m_prefabLoaderInterface || !m_prefabSystemComponentInterface)
        {
            return Result::Failure("Could not instantiate prefab - internal error (prefab services unavailable).");
        }

        // The template is looked up by relative path with '/' as separator, so the path is brought
        // into that form first.
        target.m_relativePath = VQ::IO::Path(m_prefabLoaderInterface->GenerateRelativePath(VQ::IO::PathView(filePath)).Native(), '/');
        TemplateId templateId = m_prefabSystemComponentInterface->GetTemplateIdFromFilePath(target.m_relativePath);
        // A template that is already registered is used again; the file is read just when the
        // lookup finds none.
        if (templateId == InvalidTemplateId)
        {
            templateId = m_prefabLoaderInterface->LoadTemplateFromFile(VQ::IO::PathView(filePath));
        }
        if (templateId == InvalidTemplateId)
        {
            // The path is a view that need not end in a terminator, so its length is passed along
            // with it. The failure below reports the same problem to the caller where asserts are
            // compiled out.
            VQ_Assert(false, "Template with source path %.*s couldn't be loaded correctly.", static_cast<int>(filePath.size()), filePath.data());
            // Built whole: a path of any length is named in full.
            VQStd::string message("Template with source path ");
            message.append(filePath.data(), filePath.size());
            message += " couldn't be loaded correctly.";
            return Result::Failure(std::move(message));
        }

        VQStd::unordered_set<VQ::IO::Path> sourcePaths;
        PrefabDomUtils::GetTemplateSourcePaths(m_prefabSystemComponentInterface->FindTemplateDom(templateId), sourcePaths);
        // Compares the template's source paths with the target and all its ancestors. Placing
        // prefab A while editing A, or inside a B that is nested in A, is refused.
        if (IsCyclicalDependencyFound(*target.m_instance, sourcePaths))
        {
            VQStd::string message("Instantiate Prefab operation aborted - Cyclical dependency detected\n(");
            message += target.m_relativePath.c_str();
            message += " depends on ";
            message += target.m_instance->GetTemplateSourcePath().c_str();
            message += ").";
            return Result::Failure(std::move(message));
        }
        return Result::Success(std::move(target));
    }

    // Places the container of a new instance and stores the placement as patches on the link
    // between target and instance. The nested template itself is not edited, so other instances of
    // the same prefab keep their own placement. The instance must already have been added to the
    // target.
    void PrefabPublicHandler::PlaceAndLinkInstance(Instance& newInstance, Instance& target, VQ::EntityId parentId, const VQ::Transform& transform,
        UndoSystem::URSequencePoint* undoBatch, const VQStd::function<void(VQ::Entity&)>& rename)
    {
        const VQ::EntityId containerId = newInstance.GetContainerEntityId();
        VQ::Entity* container = containerId.IsValid() ? GetEntityById(containerId) : nullptr;
        VQ_Assert(container, "Invalid container entity detected in InstantiatePrefab.");
        if (!container)
        {
            return;
        }
        PrefabDom containerBefore;
        // Parent, transform and name must all change between this snapshot and the next one; a
        // change made outside the two would be missing from the link patch.
        m_instanceToTemplateInterface->GenerateEntityDomBySerializing(containerBefore, *container);
        // The parent is set before the world transform, so the local transform is worked out
        // against the new parent. With an unrotated, unscaled parent at x = 10 and a wanted world
        // x of 12, the local x becomes 2.
        VQ::TransformBus::Event(containerId, &VQ::TransformInterface::SetParent, parentId);
        VQ::TransformBus::Event(containerId, &VQ::TransformInterface::SetWorldTM, transform);
        // An empty function means that the container keeps its name.
        if (rename)
        {
            rename(*container);
        }
        PrefabDom containerAfter;
        m_instanceToTemplateInterface->GenerateEntityDomBySerializing(containerAfter, *container);
        PrefabDom patch;
        m_instanceToTemplateInterface->GeneratePatch(patch, containerBefore, containerAfter);
        // The diff is relative to the container entity, while link patches are applied to the DOM
        // of the whole instance, so the paths need the entity's alias path in front.
        m_instanceToTemplateInterface->PrependEntityAliasPathToPatchPaths(patch, containerId, "");
        CreateLink(newInstance, target.GetTemplateId(), undoBatch, std::move(patch), true);

        // The target may hold a cached DOM of itself, which knows nothing of the new instance yet.
        // The entry is copied over from the target's template, so this has to follow CreateLink.
        if (PrefabDomReference cachedDom = target.GetCachedInstanceDom())
        {
            // Generated aliases hold neither '/' nor '~', so the pointer text needs no escaping.
            const VQStd::string nestedPathText = VQStd::string("/") + PrefabDomUtils::InstancesName + "/" + newInstance.GetInstanceAlias();
            const PrefabDomPath nestedPath(nestedPathText.c_str(), nestedPathText.size());
            // If the path is invalid or the template has no such entry, the pointer is null and
            // the cached DOM stays as it is.
            if (const PrefabDomValue* nestedDom =
                    nestedPath.IsValid() ? nestedPath.Get(m_prefabSystemComponentInterface->FindTemplateDom(target.GetTemplateId())) : nullptr)
            {
                PrefabDomUtils::AddNestedInstance(cachedDom->get(), newInstance.GetInstanceAlias(), *nestedDom);
            }
        }
    }

    // Places the instance with no rotation and a scale of one.
    InstantiatePrefabResult PrefabPublicHandler::InstantiatePrefab(VQStd::string_view filePath, VQ::EntityId parentId, const VQ::Vector3& position)
    {
        VQ::Transform transform = VQ::Transform::CreateIdentity();
        transform.SetTranslation(position);
        return InstantiatePrefab(filePath, parentId, transform);
    }

    // Creates one instance, places and links it, records what that did to the parent entity, and
    // selects the new container. Returns the id of that container.
    InstantiatePrefabResult PrefabPublicHandler::InstantiatePrefab(VQStd::string_view filePath, VQ::EntityId parentId, const VQ::Transform& transform)
    {
        auto prepared = PrepareInstantiation(filePath, parentId);
        if (!prepared.IsSuccess())
        {
            return InstantiatePrefabResult::Failure(prepared.GetError());
        }
        InstantiationTarget target = std::move(prepared.GetValue());
        auto* ownership = VQ::Interface<PrefabEditorEntityOwnershipInterface>::Get();

        // Collects the link, the parent update and the selection, so that they are undone
        // together. It stays open until the method returns.
        ScopedUndoBatch undoBatch("Instantiate Prefab");
        InstanceOptionalReference newInstance = ownership->InstantiatePrefab(target.m_relativePath, *target.m_instance);
        if (!newInstance)
        {
            return InstantiatePrefabResult::Failure("Could not instantiate the prefab provided - internal error (A null instance is returned).");
        }
        const VQ::EntityId containerId = newInstance->get().GetContainerEntityId();
        VQ::Entity* parent = target.m_parentId.IsValid() ? GetEntityById(target.m_parentId) : nullptr;
        if (!parent)
        {
            return InstantiatePrefabResult::Failure("Parent entity cannot be found while instantiating a prefab.");
        }
        // Gaining a child can change the parent entity's own data, so its state is taken before
        // and after placement and the difference is recorded as an edit of the parent.
        PrefabDom parentBefore;
        m_instanceToTemplateInterface->GenerateEntityDomBySerializing(parentBefore, *parent);

        PlaceAndLinkInstance(newInstance->get(), *target.m_instance, target.m_parentId, transform, undoBatch.GetUndoBatch(), {});

        PrefabDom parentAfter;
        m_instanceToTemplateInterface->GenerateEntityDomBySerializing(parentAfter, *parent);
        PrefabUndoHelpers::UpdateEntity(parentBefore, parentAfter, target.m_parentId, undoBatch.GetUndoBatch(), true);
        // Later changes are compared with the cached parent. Without this, the next edit of the
        // container would not be compared with the parent it has just been given.
        m_prefabUndoCache.UpdateCache(containerId);
        m_prefabUndoCache.UpdateCache(target.m_parentId);

        const EntityIdList selection{ containerId };
        // The command is created and attached before the selection is changed below.
        auto* selectionCommand = new SelectionCommand(selection, "");
        const auto unownedSelectionCommand = UndoSystem::AttachToBatch(selectionCommand, undoBatch.GetUndoBatch());
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetSelectedEntities, selection);
        // Placement touches entities that could be marked as dirty. Their changes are recorded
        // above, so the marks are dropped to keep them from being recorded again.
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::ClearDirtyEntities);
        return InstantiatePrefabResult::Success(containerId);
    }

    // Places one instance at each position as a single undo step. Names are the base name plus a
    // running number: "Tree" with first index 9 and three positions gives "Tree_009", "Tree_010"
    // and "Tree_011".
    BatchInstantiatePrefabResult PrefabPublicHandler::BatchInstantiatePrefab(VQStd::string_view filePath, VQ::EntityId parentId,
        const VQStd::vector<VQ::Vector3>& positions, const VQStd::string& baseName, int firstIndex)
    {
        auto prepared = PrepareInstantiation(filePath, parentId);
        if (!prepared.IsSuccess())
        {
            return BatchInstantiatePrefabResult::Failure(prepared.GetError());
        }
        InstantiationTarget target = std::move(prepared.GetValue());
        auto* ownership = VQ::Interface<PrefabEditorEntityOwnershipInterface>::Get();

        ScopedUndoBatch undoBatch("Batch Instantiate Prefabs");
        // Looked up before any instance is created, so a missing parent ends the call with the
        // target untouched.
        VQ::Entity* parent = target.m_parentId.IsValid() ? GetEntityById(target.m_parentId) : nullptr;
        if (!parent)
        {
            return BatchInstantiatePrefabResult::Failure("Parent entity cannot be found while instantiating prefabs.");
        }
        // One pair of parent snapshots encloses the whole batch, so the parent gets one recorded
        // edit however many children it gains.
        PrefabDom parentBefore;
        m_instanceToTemplateInterface->GenerateEntityDomBySerializing(parentBefore, *parent);

        VQStd::vector<Instance*> instances;
        // The loop below takes an instance for every position by index, so fewer instances than
        // positions must count as a failure.
        if (!ownership->BatchInstantiatePrefab(target.m_relativePath, *target.m_instance, static_cast<int>(positions.size()), instances) ||
            instances.size() < positions.size())
        {
            return BatchInstantiatePrefabResult::Failure("batch init prefab failed");
        }

        // Filled in the order of the positions, so a caller can match ids to positions by index.
        EntityIdList containerIds;
        for (std::size_t index = 0; index < positions.size(); ++index)
        {
            // Positions carry no rotation or scale, so each instance gets the identity for both.
            VQ::Transform transform = VQ::Transform::CreateIdentity();
            transform.SetTranslation(positions[index]);
            Instance& instance = *instances[index];
            const VQ::EntityId containerId = instance.GetContainerEntityId();
            containerIds.push_back(containerId);
            // Counted wider than an int: a first index near the largest int still numbers on upwards.
            const VQ::s64 number = static_cast<VQ::s64>(firstIndex) + static_cast<VQ::s64>(index);
            // The rename runs inside this call, between the two container snapshots, so the new
            // name becomes part of the link patch. It also means that the captured reference to
            // the base name is used while that string still exists.
            PlaceAndLinkInstance(instance, *target.m_instance, target.m_parentId, transform, undoBatch.GetUndoBatch(),
                [&baseName, number](VQ::Entity& container)
                {
                    VQ::Entity* found = nullptr;
                    VQ::ComponentApplicationBus::BroadcastResult(found, &VQ::ComponentApplicationRequests::FindEntity, container.GetId());
                    if (found)
                    {
                        // Taking the name announces it, once.
                        found->SetName(baseName + NumberSuffix(number));
                    }
                });
            // Done for each container once it is placed, so that its new parent is the one cached.
            m_prefabUndoCache.UpdateCache(containerId);
        }

        PrefabDom parentAfter;
        m_instanceToTemplateInterface->GenerateEntityDomBySerializing(parentAfter, *parent);
        // Recorded after the last placement, when the parent has all its new children.
        PrefabUndoHelpers::UpdateEntity(parentBefore, parentAfter, target.m_parentId, undoBatch.GetUndoBatch(), true);
        m_prefabUndoCache.UpdateCache(target.m_parentId);

        // One command covers all new containers, so undoing the batch does not step through them
        // one by one.
        auto* selectionCommand = new SelectionCommand(containerIds, "");
        const auto unownedSelectionCommand = UndoSystem::AttachToBatch(selectionCommand, undoBatch.GetUndoBatch());
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetSelectedEntities, containerIds);
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::ClearDirtyEntities);
        return BatchInstantiatePrefabResult::Success(containerIds);
    }
} // namespace VqToolsFramework::Prefab
