/*
 * Builds prefab instances from live entities and from registered templates. Creation gathers
 * entities and nested instances into a new instance, writes it to a document, registers that as a
 * template and links each nested instance to its own template. A failed step undoes the earlier
 * ones, so the caller gets a null instance and keeps its inputs. Instantiation runs the other way:
 * a template is found by id, or by path and loaded when not yet registered, and its document is
 * read into new instances, singly or as a batch of parallel jobs.
 */
#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobFunction.h>
#include <VqCore/Jobs/JobManagerBus.h>

namespace VqToolsFramework::Prefab
{
    // Gives each entity a generated alias, then hands over to the overload that does the work. The
    // result is null when that overload refuses, because it resets the instance it was given.
    std::unique_ptr<Instance> PrefabSystemComponent::CreatePrefab(const EntityList& entities,
        VQStd::vector<std::unique_ptr<Instance>>&& instancesToConsume, VQ::IO::PathView filePath, std::unique_ptr<VQ::Entity> containerEntity,
        InstanceOptionalReference parent, bool shouldCreateLinks)
    {
        auto newInstance = std::make_unique<Instance>(std::move(containerEntity), parent);
        std::map<EntityAlias, VQ::Entity*> aliasedEntities;
        for (VQ::Entity* entity : entities)
        {
            aliasedEntities.emplace(Instance::GenerateEntityAlias(), entity);
        }
        // The vector travels on by reference and no new vector is built from it, so whatever the
        // overload puts back after a failure lands in the caller's own vector.
        CreatePrefab(aliasedEntities, std::move(instancesToConsume), filePath, newInstance, shouldCreateLinks);
        return newInstance;
    }

    std::unique_ptr<Instance> PrefabSystemComponent::CreatePrefabWithCustomEntityAliases(const std::map<EntityAlias, VQ::Entity*>& entities,
        VQStd::vector<std::unique_ptr<Instance>>&& instancesToConsume, VQ::IO::PathView filePath, std::unique_ptr<VQ::Entity> containerEntity,
        InstanceOptionalReference parent, bool shouldCreateLinks)
    {
        auto newInstance = std::make_unique<Instance>(std::move(containerEntity), parent);
        CreatePrefab(entities, std::move(instancesToConsume), filePath, newInstance, shouldCreateLinks);
        return newInstance;
    }

    // Fills the given instance and makes a template from it; a null newInstance on return is the
    // only sign of failure. Entities are borrowed until success, nested instances are moved in and
    // moved back on failure. The container entity is already inside the instance and is not handed
    // back.
    void PrefabSystemComponent::CreatePrefab(const std::map<EntityAlias, VQ::Entity*>& entities,
        VQStd::vector<std::unique_ptr<Instance>>&& instancesToConsume, VQ::IO::PathView filePath, std::unique_ptr<Instance>& newInstance,
        bool shouldCreateLinks)
    {
        // The same relative path serves for the lookup here and as the instance's source path
        // below, so a second creation under this path is refused.
        const VQ::IO::Path relativePath = m_prefabLoader.GenerateRelativePath(filePath);
        if (GetTemplateIdFromFilePath(relativePath) != InvalidTemplateId)
        {
            VQ_Error("Prefab", false, "Filepath %s has already been registered with the Prefab System Component", relativePath.c_str());
            // Nothing has been added to the instance yet, so dropping it leaves entities and
            // nested instances with the caller.
            newInstance.reset();
            return;
        }
        for (const auto& [alias, entity] : entities)
        {
            VQ_Assert(entity != nullptr, "Prefab - Null entity passed in during Create Prefab");
            // The assert only reports; where execution goes on after it, this check skips the null
            // entry and the rest of the prefab is still created.
            if (entity)
            {
                newInstance->AddEntity(*entity, alias);
            }
        }
        for (std::unique_ptr<Instance>& instance : instancesToConsume)
        {
            VQ_Assert(instance != nullptr, "Prefab - Null instance passed in during Create Prefab");
            if (instance)
            {
                newInstance->AddInstance(std::move(instance));
            }
        }
        // Must come before CreateTemplateFromInstance, which reads the path from the instance and
        // refuses an empty one.
        newInstance->SetTemplateSourcePath(relativePath);
        // The container is named after the file without folder or extension: "Props/Lamp.prefab"
        // gives "Lamp".
        newInstance->SetContainerEntityName(VQStd::string(relativePath.Stem().Native()));

        const TemplateId newTemplateId = CreateTemplateFromInstance(*newInstance, shouldCreateLinks);
        if (newTemplateId == InvalidTemplateId)
        {
            VQ_Error("Prefab", false, "Failed to create a Template associated with file path %s during CreatePrefab.", relativePath.c_str());
            // A refusal takes nothing: the caller still owns the entities and gets its nested instances back,
            // so that it can put them back where they came from instead of losing them with the new instance.
            for (const auto& [alias, entity] : entities)
            {
                if (entity)
                {
                    // Detaching returns an owning pointer. Without release() it would delete the
                    // entity at the end of the statement, although the caller still owns it.
                    newInstance->DetachEntity(entity->GetId()).release();
                }
            }
            // The moved-from slots are null pointers by now. They are cleared first, so that the
            // vector ends up with just the returned instances and no nulls among them.
            instancesToConsume.clear();
            newInstance->DetachNestedInstances(
                [&instancesToConsume](std::unique_ptr<Instance> instance) { instancesToConsume.push_back(std::move(instance)); });
            newInstance.reset();
            return;
        }
        // Set only once the template and its links exist, so an instance returned to the caller
        // never carries the id of a refused template.
        newInstance->SetTemplateId(newTemplateId);
    }

    // Serializes the instance, registers the document under the instance's source path and, if
    // asked, links the nested instances. It returns InvalidTemplateId on failure, with the
    // template it registered removed again; the instance itself stays the caller's to take apart.
    TemplateId PrefabSystemComponent::CreateTemplateFromInstance(Instance& instance, bool shouldCreateLinks)
    {
        const VQ::IO::Path sourcePath = instance.GetTemplateSourcePath();
        if (sourcePath.empty())
        {
            VQ_Assert(false,
                "PrefabSystemComponent::CreateTemplateFromInstance - Attempted to create a prefab template from an instance without a source file "
                "path. Unable to proceed.");
            return InvalidTemplateId;
        }
        PrefabDom newDom;
        // Link ids stay out of the document: those the nested instances carry at this point
        // predate the links made further down.
        if (!PrefabDomUtils::StoreInstanceInPrefabDom(instance, newDom, PrefabDomUtils::StoreFlags::OmitLinkIds))
        {
            return InvalidTemplateId;
        }
        const TemplateId newTemplateId = AddTemplate(sourcePath, std::move(newDom));
        if (newTemplateId == InvalidTemplateId)
        {
            VQ_Error("Prefab", false,
                "PrefabSystemComponent::CreateTemplateFromInstance - Failed to create a template from instance with source file path '%s': invalid "
                "template id returned.",
                sourcePath.c_str());
            return InvalidTemplateId;
        }
        if (!shouldCreateLinks)
        {
            // Without links the template is complete here, and the nested instances keep the link
            // ids they came with.
            return newTemplateId;
        }
        // Links made before a nested instance failed would outlive the refused template in the registry, and the
        // nested instances, which the caller gets back, would carry their ids: both are undone.
        VQStd::unordered_map<InstanceAlias, LinkId> linkIdsBefore;
        // The ids have to be recorded before any link is made, since afterwards a nested instance
        // may already carry its new one.
        for (const auto& [alias, nested] : instance.GetNestedInstancesMap())
        {
            if (nested)
            {
                linkIdsBefore.emplace(alias, nested->GetLinkId());
            }
        }
        if (!GenerateLinksForNewTemplate(newTemplateId, instance))
        {
            // A copy, not a reference: the set belongs to the template that the next line removes,
            // and both loops below still need it.
            const VQStd::unordered_set<LinkId> madeLinks = FindTemplate(newTemplateId)->get().GetLinks();
            RemoveTemplate(newTemplateId);
            for (LinkId linkId : madeLinks)
            {
                m_linkIdMap.erase(linkId);
            }
            for (const auto& [alias, linkId] : linkIdsBefore)
            {
                // Only instances that took one of the new ids are reset. Say A, B and C carry
                // links 4, 5 and 6, A gets link 9 and B then fails: madeLinks holds 9, so A goes
                // back to 4, while B and C still have 5 and 6 and are left alone.
                if (InstanceOptionalReference nested = instance.FindNestedInstance(alias); nested && madeLinks.contains(nested->get().GetLinkId()))
                {
                    nested->get().SetLinkId(linkId);
                }
            }
            return InvalidTemplateId;
        }
        return newTemplateId;
    }

    // Adds one link per member of the template's instances value, from the nested instance's
    // template to the new one. It stops at the first failure and leaves the links made so far in
    // place; the caller has to undo them.
    bool PrefabSystemComponent::GenerateLinksForNewTemplate(TemplateId newTemplateId, Instance& instance)
    {
        TemplateReference newTemplate = FindTemplate(newTemplateId);
        if (!newTemplate)
        {
            return false;
        }
        PrefabDomValueReference instances = newTemplate->get().GetInstancesValue();
        if (!instances)
        {
            // A prefab without nested instances has nothing to link, which counts as success.
            return true;
        }
        const VQStd::string newTemplatePath = newTemplate->get().GetFilePath().Native();
        // The iterator itself goes to AddLink. rapidjson iterators do not survive members being
        // added to or removed from their object, so nothing in this loop may do either to the
        // instances value.
        for (auto member = instances->get().MemberBegin(); member != instances->get().MemberEnd(); ++member)
        {
            PrefabDomValueConstReference source = PrefabDomUtils::FindPrefabDomValue(member->value, PrefabDomUtils::SourceName);
            if (!source || !source->get().IsString())
            {
                VQ_Error("Prefab", false,
                    "PrefabSystemComponent::GenerateLinksForNewTemplate - Failed to acquire the source path value of a nested instance during "
                    "creation of a new template associated with prefab %sUnable to proceed",
                    newTemplatePath.c_str());
                return false;
            }
            const VQStd::string sourcePath(source->get().GetString(), source->get().GetStringLength());
            // The separator is given explicitly so that the stored path is split at '/' on every
            // platform. The nested template must already be registered, as it is not loaded from
            // here.
            const TemplateId nestedTemplateId = GetTemplateIdFromFilePath(VQ::IO::PathView(sourcePath, '/'));
            if (nestedTemplateId == InvalidTemplateId)
            {
                VQ_Error("Prefab", false,
                    "PrefabSystemComponent::GenerateLinksForNewTemplate - Nested Template Instance with prefab path %s is not registered with the "
                    "prefab system componentUnable to acquire its template idUnable to complete creation of Template with prefab path %s",
                    sourcePath.c_str(), newTemplatePath.c_str());
                return false;
            }
            // The member's name is the alias under which the instance holds the nested one, which
            // ties the document entry to the live object.
            const InstanceAlias alias(member->name.GetString(), member->name.GetStringLength());
            InstanceOptionalReference nestedInstance = instance.FindNestedInstance(alias);
            if (AddLink(nestedTemplateId, newTemplateId, member, nestedInstance) == InvalidLinkId)
            {
                VQ_Error("Prefab", false,
                    "PrefabSystemComponent::GenerateLinksForNewTemplate - Failed to add a new Link to Nested Template Instance '%s' which connects "
                    "source Template '%.*s' and target Template '%s'.",
                    alias.c_str(), static_cast<int>(sourcePath.size()), sourcePath.c_str(), newTemplatePath.c_str());
                return false;
            }
        }
        return true;
    }

    // Prefers the registered template and goes to the loader only for an unknown path. A failure
    // is reported here, so callers just pass it on.
    TemplateId PrefabSystemComponent::FindOrLoadTemplate(VQ::IO::PathView filePath)
    {
        TemplateId templateId = GetTemplateIdFromFilePath(filePath);
        if (templateId == InvalidTemplateId)
        {
            templateId = m_prefabLoader.LoadTemplateFromFile(filePath);
        }
        if (templateId == InvalidTemplateId)
        {
            // A path view need not end in a null character, hence the explicit length in the
            // format.
            VQ_Error("Prefab", false, "Could not load template from path %.*s during InstantiatePrefab. Unable to proceed",
                static_cast<int>(filePath.Native().size()), filePath.Native().data());
        }
        return templateId;
    }

    std::unique_ptr<Instance> PrefabSystemComponent::InstantiatePrefab(
        VQ::IO::PathView filePath, InstanceOptionalReference parent, const InstantiatedEntitiesCallback& callback)
    {
        const TemplateId templateId = FindOrLoadTemplate(filePath);
        if (templateId == InvalidTemplateId)
        {
            return nullptr;
        }
        return InstantiatePrefab(templateId, parent, callback);
    }

    // Loads a new instance under the given parent from the template's document. On failure the
    // half-loaded instance is destroyed and the callback is not run.
    std::unique_ptr<Instance> PrefabSystemComponent::InstantiatePrefab(
        TemplateId templateId, InstanceOptionalReference parent, const InstantiatedEntitiesCallback& callback)
    {
        TemplateReference prefabTemplate = FindTemplate(templateId);
        if (!prefabTemplate)
        {
            VQ_Error("Prefab", false, "Could not find template using Id %llu during InstantiatePrefab. Unable to proceed", IdForPrint(templateId));
            return nullptr;
        }
        auto newInstance = std::make_unique<Instance>(parent);
        EntityList newEntities;
        if (!PrefabDomUtils::LoadInstanceFromPrefabDom(
                *newInstance, newEntities, prefabTemplate->get().GetPrefabDom(), PrefabDomUtils::LoadFlags::SelectiveLoading))
        {
            VQ_Error("Prefab", false, "Failed to Load Prefab Template associated with path %s. Instantiation Failed",
                prefabTemplate->get().GetFilePath().c_str());
            return nullptr;
        }
        if (callback)
        {
            // Runs before the instance is handed out, so the callback sees the loaded entities
            // while the caller does not have the instance yet.
            callback(newEntities);
        }
        return newInstance;
    }

    // Loads instanceCount copies of one template in parallel and waits for them all. It returns
    // true only if every copy loaded; otherwise newEntities is left untouched, though newInstances
    // may already have been resized and refilled.
    bool PrefabSystemComponent::BatchInstantiatePrefab(VQ::IO::PathView filePath, InstanceOptionalReference parent, std::size_t instanceCount,
        VQStd::vector<std::unique_ptr<Instance>>& newInstances, EntityList& newEntities)
    {
        const TemplateId templateId = FindOrLoadTemplate(filePath);
        if (templateId == InvalidTemplateId)
        {
            return false;
        }
        TemplateReference prefabTemplate = FindTemplate(templateId);
        if (!prefabTemplate)
        {
            VQ_Error("Prefab", false, "Could not find template using Id %llu during InstantiatePrefab. Unable to proceed", IdForPrint(templateId));
            return false;
        }

        // Whatever the vector held is replaced. Size and instances are settled before any job
        // starts, because the jobs index into the vector and it must not reallocate under them.
        newInstances.resize(instanceCount);
        for (std::unique_ptr<Instance>& instance : newInstances)
        {
            instance = std::make_unique<Instance>(parent);
        }

        VQ::JobContext* jobContext = nullptr;
        // The pointer stays null when nothing answers the broadcast, and the batch cannot run
        // without a job context.
        VQ::JobManagerBus::BroadcastResult(jobContext, &VQ::JobManagerEvents::GetGlobalJobContext);
        if (!jobContext)
        {
            return false;
        }

        // Shared by all jobs for reading, so the template must not change until the wait below is
        // over.
        const PrefabDom& templateDom = prefabTemplate->get().GetPrefabDom();
        // One slot per instance, so the jobs share nothing they write.
        VQStd::vector<char> results(instanceCount, 0);
        VQStd::vector<EntityList> entityLists(instanceCount);
        // An empty job that serves as the meeting point. It is created without auto-delete,
        // because it is waited on and then deleted by hand.
        auto* completion = new VQ::JobFunction([] {}, false, jobContext);
        for (std::size_t index = 0; index < instanceCount; ++index)
        {
            // The index is captured by value since the loop changes it. The rest is captured by
            // reference, which holds only because this function waits for the jobs before its
            // locals go away.
            auto* job = new VQ::JobFunction(
                [&, index]
                {
                    // The flags are chars because a packed vector of bool would have neighbouring
                    // jobs writing to the same byte.
                    results[index] = PrefabDomUtils::LoadInstanceFromPrefabDom(
                        *newInstances[index], entityLists[index], templateDom, PrefabDomUtils::LoadFlags::SelectiveLoading);
                },
                true, jobContext);
            // The dependency has to be set before the start, or the job could finish without the
            // completion job knowing of it. These jobs delete themselves, so the pointer must not
            // be used after Start.
            job->SetDependent(completion);
            job->Start();
        }
        completion->StartAndWaitForCompletion();
        delete completion;

        for (std::size_t index = 0; index < instanceCount; ++index)
        {
            // Checked only after every job is done, so one failed copy fails the whole batch
            // without cutting the others short.
            if (!results[index])
            {
                VQ_Error("Prefab", false, "Failed to Load Prefab Template associated with path %s. Instantiation Failed",
                    prefabTemplate->get().GetFilePath().c_str());
                return false;
            }
        }
        // Appended in slot order, whichever job finished first: lists of 3 and 2 entities add 5,
        // those of instance 0 leading, after anything newEntities already held.
        for (EntityList& list : entityLists)
        {
            newEntities.insert(newEntities.end(), list.begin(), list.end());
        }
        return true;
    }
} // namespace VqToolsFramework::Prefab
