/*
 * Keeps the loaded prefab templates and the links by which one template nests another, and carries
 * a changed template into the places that use it. A link runs from its source, the nested
 * template, to its target, whose document holds the nested instance; it is entered in the link
 * map, in the target's own list and in a set kept per source. Walking the target's list goes down
 * to nested templates, walking the source's set goes up to nesting ones. Documents above a change
 * are rewritten within the call, while live instances are queued for the executor that the system
 * tick runs.
 */
#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicHandler.h>
#include <VqToolsFramework/Prefab/PrefabLoader/ScriptingPrefabLoader.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>
#include <VqToolsFramework/Prefab/PrefabPublicNotificationHandler.h>
#include <VqToolsFramework/Prefab/PrefabPublicRequestHandler.h>
#include <VqToolsFramework/Prefab/Spawnable/AssetPlatformComponentRemover.h>
#include <VqToolsFramework/Prefab/Spawnable/EditorInfoRemover.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabCatchmentProcessor.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabConversionPipeline.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/Json/JsonDeepCopy.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <utility>

namespace VqToolsFramework::Prefab
{
    // Passes the context, whatever its kind, to the parts this component owns or depends on, so
    // that registering this one component reflects them too. The component's own registrations at
    // the end depend on which kind of context it is.
    void PrefabSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        Instance::Reflect(context);
        PrefabLoader::Reflect(context);
        PrefabSystemScriptingHandler::Reflect(context);
        PrefabOverridePublicHandler::Reflect(context);
        PrefabPublicRequestHandler::Reflect(context);
        PrefabPublicNotificationHandler::Reflect(context);
        // Processing stacks in the settings name their processors by reflected type.
        PrefabConversionUtils::PrefabConversionPipeline::Reflect(context);
        PrefabConversionUtils::PrefabCatchmentProcessor::Reflect(context);
        PrefabConversionUtils::EditorInfoRemover::Reflect(context);
        PrefabConversionUtils::AssetPlatformComponentRemover::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<PrefabSystemComponent, VQ::Component>()->Version(1);
        }
        else if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            // Of the loader's scripting bus, just the saving to a string is exposed here.
            behavior->EBus<PrefabLoaderScriptingBus>("PrefabLoaderScriptingBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
                ->Attribute(Attributes::Module, static_cast<const char*>("prefab"))
                ->Attribute(Attributes::Category, static_cast<const char*>("Prefab"))
                ->Event("SaveTemplateToString", &PrefabLoaderScriptingRequests::SaveTemplateToString);
        }
    }

    void PrefabSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32(0x9981D672u));
    }

    // A component destroyed while still active would leave its pointer in the interface registry
    // and its handlers on their buses. Being the registered instance is taken as the sign that
    // Deactivate has not run; after a normal shutdown the registry no longer names this object and
    // nothing is done twice.
    PrefabSystemComponent::~PrefabSystemComponent()
    {
        if (VQ::Interface<PrefabSystemComponentInterface>::Get() == this)
        {
            Deactivate();
        }
    }

    // The order is a dependency order: a service is registered before those that look it up. The
    // tick and asset buses come last, so no event from them arrives while the services are half
    // set up.
    void PrefabSystemComponent::Activate()
    {
        // The prefab services register themselves and do not inspect the result.
        VQ::Interface<PrefabSystemComponentInterface>::Register(this);
        m_prefabLoader.RegisterPrefabLoaderInterface();
        m_instanceToTemplatePropagator.RegisterInstanceToTemplateInterface();
        // The executor looks up the DOM generator that the propagator registers.
        m_instanceUpdateExecutor.RegisterInstanceUpdateExecutorInterface();
        m_prefabSystemScriptingHandler.Connect(this);
        // The public handler looks up the services registered above, and the
        // request handler looks up the public handler.
        m_prefabPublicHandler.RegisterPrefabPublicHandlerInterface();
        m_prefabPublicRequestHandler.Connect();
        VQ::SystemTickBus::Handler::BusConnect();
        AssetBrowser::AssetBrowserFileActionNotificationBus::Handler::BusConnect();
        VqFramework::AssetCatalogEventBus::Handler::BusConnect();
    }

    // Undoes Activate in exactly the reverse order. Events stop first, then the script requests,
    // then the services they lean on, and this component's own interface goes last because the
    // others may still look it up while they unregister.
    void PrefabSystemComponent::Deactivate()
    {
        VqFramework::AssetCatalogEventBus::Handler::BusDisconnect();
        AssetBrowser::AssetBrowserFileActionNotificationBus::Handler::BusDisconnect();
        VQ::SystemTickBus::Handler::BusDisconnect();
        m_prefabPublicRequestHandler.Disconnect();
        m_prefabPublicHandler.UnregisterPrefabPublicHandlerInterface();
        m_prefabSystemScriptingHandler.Disconnect();
        m_instanceUpdateExecutor.UnregisterInstanceUpdateExecutorInterface();
        m_instanceToTemplatePropagator.UnregisterInstanceToTemplateInterface();
        m_prefabLoader.UnregisterPrefabLoaderInterface();
        VQ::Interface<PrefabSystemComponentInterface>::Unregister(this);
    }

    // The live instances queued by PropagateTemplateChanges are rebuilt here, so several template
    // changes between two ticks are gathered before that work is done.
    void PrefabSystemComponent::OnSystemTick()
    {
        m_instanceUpdateExecutor.UpdateTemplateInstancesInQueue();
        // False limits the clean-up to one template per tick, which spreads the cost over many
        // frames.
        GarbageCollectTemplates(false);
    }

    // The result refers to the template inside the registry, not to a copy: edits through it are
    // real, and it must not be kept past the removal of that template.
    TemplateReference PrefabSystemComponent::FindTemplate(TemplateId id)
    {
        auto found = m_templateIdMap.find(id);
        if (found == m_templateIdMap.end())
        {
            return std::nullopt;
        }
        return found->second;
    }

    // Registers the template under a new id in three places: by id, with the instance mapper and
    // by path. If a step fails, the earlier ones are taken back, so the caller gets either a
    // complete registration or InvalidTemplateId. The document is taken by value and moved in, so
    // the registry owns it.
    TemplateId PrefabSystemComponent::AddTemplate(const VQ::IO::Path& filePath, PrefabDom prefabDom)
    {
        const TemplateId newTemplateId = CreateUniqueTemplateId();
        Template& newTemplate = m_templateIdMap.emplace(newTemplateId, Template(filePath, std::move(prefabDom))).first->second;
        // Tested after insertion because the document has already moved into the stored template;
        // an invalid one is erased again before the mapper or the path map hears of it.
        if (!newTemplate.IsValid())
        {
            VQ_Assert(false, "Prefab - PrefabSystemComponent::AddTemplate - Can't add this new Template on file path '%s' since it is invalid.",
                filePath.c_str());
            m_templateIdMap.erase(newTemplateId);
            return InvalidTemplateId;
        }
        if (!m_templateInstanceMapper.RegisterTemplate(newTemplateId))
        {
            m_templateIdMap.erase(newTemplateId);
            return InvalidTemplateId;
        }
        // An earlier template on the same path keeps the path; callers look it up first.
        m_templateFilePathToIdMap.emplace(filePath, newTemplateId);
        return newTemplateId;
    }

    // Moves a template to a new relative path in the path map, in the source name inside its
    // document and in the template itself. The refusals all come before the first change, so a
    // rejected path leaves the three as they were.
    void PrefabSystemComponent::UpdateTemplateFilePath(TemplateId templateId, const VQ::IO::PathView& filePath)
    {
        auto found = m_templateIdMap.find(templateId);
        if (found == m_templateIdMap.end())
        {
            VQ_Error("Prefab", false, "Template associated by given Id '%llu' doesn't exist in PrefabSystemComponent.", IdForPrint(templateId));
            return;
        }
        // A path view need not end in a null character, so the messages print it with "%.*s",
        // which takes its length as an int.
        const int length = static_cast<int>(filePath.Native().size());
        if (filePath.IsAbsolute())
        {
            VQ_Error("Prefab", false, "Provided filePath '%.*s' must be relative.", length, filePath.Native().data());
            return;
        }
        Template& prefabTemplate = found->second;
        // Has to come before the test for a taken path: an unchanged path would find the
        // template's own entry there and be refused as already existing.
        if (prefabTemplate.GetFilePath() == filePath)
        {
            return;
        }
        const VQ::IO::Path newPath(filePath);
        if (m_templateFilePathToIdMap.count(newPath) != 0)
        {
            VQ_Error("Prefab", false, "Provided filePath '%.*s' already exists.", length, filePath.Native().data());
            return;
        }
        // A second template on a path never took the path: the first one keeps it.
        auto oldEntry = m_templateFilePathToIdMap.find(prefabTemplate.GetFilePath());
        if (oldEntry != m_templateFilePathToIdMap.end() && oldEntry->second == templateId)
        {
            m_templateFilePathToIdMap.erase(oldEntry);
        }
        m_templateFilePathToIdMap.emplace(newPath, templateId);

        PrefabDom& prefabDom = prefabTemplate.GetPrefabDom();
        if (PrefabDomValueReference source = PrefabDomUtils::FindPrefabDomValue(prefabDom, PrefabDomUtils::SourceName))
        {
            // Given the allocator, SetString copies the text, which is needed because newPath dies
            // with this call. A document without a source name is left without one.
            source->get().SetString(newPath.c_str(), static_cast<rapidjson::SizeType>(newPath.Native().size()), prefabDom.GetAllocator());
        }
        prefabTemplate.SetFilePath(filePath);
    }

    // Takes the template out of the nesting graph in both directions before erasing it: first the
    // links to what it nests, then the links through which others nest it. The second step changes
    // other templates' documents, which are marked dirty and propagated by
    // RemoveLinkFromTargetTemplate unless all templates are being removed.
    void PrefabSystemComponent::RemoveTemplate(TemplateId templateId)
    {
        auto found = m_templateIdMap.find(templateId);
        if (found == m_templateIdMap.end())
        {
            VQ_Warning("Prefab", false,
                "PrefabSystemComponent::RemoveTemplate - Template associated by given Id '%llu' doesn't exist in PrefabSystemComponent.",
                IdForPrint(templateId));
            return;
        }
        Template& prefabTemplate = found->second;
        // A copy: the template's path is still reported after its entry is gone.
        const VQ::IO::Path filePath = prefabTemplate.GetFilePath();

        // Links whose target this is: their sources no longer nest anywhere through them.
        for (LinkId linkId : prefabTemplate.GetLinks())
        {
            // Just the source's set is edited here, so the list being walked does not change under
            // the loop.
            auto link = m_linkIdMap.find(linkId);
            if (link == m_linkIdMap.end() || !RemoveLinkIdFromTemplateToLinkIdsMap(linkId, link->second))
            {
                VQ_Assert(false,
                    "Prefab - PrefabSystemComponent::RemoveTemplate - Failed to remove Link with Id '%llu' owned by the Template with Id '%llu' on "
                    "file path '%s' from TemplateToLinkIdsMap.",
                    IdForPrint(linkId), IdForPrint(templateId), filePath.c_str());
            }
        }

        // Links whose source this is: the templates nesting it lose those instances.
        auto sourceLinks = m_templateToLinkIdsMap.find(templateId);
        if (sourceLinks != m_templateToLinkIdsMap.end())
        {
            // The set stays whole during this loop, since RemoveLinkFromTargetTemplate edits the
            // target and not this set; it is then erased in one go. Using
            // RemoveLinkIdFromTemplateToLinkIdsMap here instead would erase from the set while it
            // is being walked.
            for (LinkId linkId : sourceLinks->second)
            {
                auto link = m_linkIdMap.find(linkId);
                if (link == m_linkIdMap.end() || !RemoveLinkFromTargetTemplate(linkId, link->second))
                {
                    VQ_Assert(false,
                        "Prefab - PrefabSystemComponent::RemoveTemplate - Failed to remove Link with Id '%llu' that depend on the source Template "
                        "with Id '%llu' on file path '%s'.",
                        IdForPrint(linkId), IdForPrint(templateId), filePath.c_str());
                }
            }
            m_templateToLinkIdsMap.erase(sourceLinks);
        }

        // The path goes only with the template that holds it; a second template on it never did.
        auto pathEntry = m_templateFilePathToIdMap.find(filePath);
        if (pathEntry != m_templateFilePathToIdMap.end() && pathEntry->second == templateId)
        {
            m_templateFilePathToIdMap.erase(pathEntry);
            // A second template on the path (a level made anew under its old name) would be found by it no more:
            // the path passes to it, the one of lowest id when there are several.
            TemplateId heir = InvalidTemplateId;
            // With templates 4, 9 and 6 on one path, where 4 holds it and is removed, the path
            // passes to 6. The whole map is scanned because it is keyed by id, and templateId has
            // to be skipped since it is still in the map.
            for (const auto& [otherId, other] : m_templateIdMap)
            {
                if (otherId != templateId && other.GetFilePath() == filePath && (heir == InvalidTemplateId || otherId < heir))
                {
                    heir = otherId;
                }
            }
            if (heir != InvalidTemplateId)
            {
                m_templateFilePathToIdMap.emplace(filePath, heir);
            }
        }
        else if (pathEntry == m_templateFilePathToIdMap.end())
        {
            // Just a path with no entry at all is an error. An entry held by another template is
            // the normal case for a second template on the path and needs no action.
            VQ_Assert(false,
                "Prefab - PrefabSystemComponent::RemoveTemplate - Failed to remove Template with Id '%llu' on file path '%s' from Template File Path To Id Map.",
                IdForPrint(templateId), filePath.c_str());
        }
        m_templateInstanceMapper.UnregisterTemplate(templateId);
        // From here on prefabTemplate refers to an erased entry; the messages use the copied path.
        if (m_templateIdMap.erase(templateId) == 0)
        {
            VQ_Assert(false, "Prefab - PrefabSystemComponent::RemoveTemplate - Failed to remove Template with Id '%llu' on file path '%s' from Template Id Map.",
                IdForPrint(templateId), filePath.c_str());
        }
        // Sent after the maps are updated, so a listener that looks the id up finds it gone.
        if (!m_removingAllTemplates)
        {
            PrefabPublicNotificationBus::Broadcast(&PrefabPublicNotifications::OnTemplateRemoved, templateId);
        }
    }

    // Removes the templates one by one, with a flag that drops the work that makes no sense when
    // the targets are going too: marking them dirty, propagating into them and reporting each
    // removal. Listeners get one closing notification instead.
    void PrefabSystemComponent::RemoveAllTemplates()
    {
        // The ids are copied first because RemoveTemplate erases from the map that would otherwise
        // be iterated.
        VQStd::vector<TemplateId> templateIds;
        templateIds.reserve(m_templateIdMap.size());
        for (const auto& entry : m_templateIdMap)
        {
            templateIds.push_back(entry.first);
        }
        m_removingAllTemplates = true;
        for (TemplateId templateId : templateIds)
        {
            RemoveTemplate(templateId);
        }
        // Cleared before the broadcast, so a listener that adds or removes templates in response
        // gets the normal dirty marking and notifications.
        m_removingAllTemplates = false;
        PrefabPublicNotificationBus::Broadcast(&PrefabPublicNotifications::OnAllTemplatesRemoved);
    }

    // Answers with the template that holds the path. When several were added on the same path,
    // that is the first one, and the others can be reached just by id until the path passes on.
    TemplateId PrefabSystemComponent::GetTemplateIdFromFilePath(VQ::IO::PathView filePath) const
    {
        VQ_Assert(!filePath.IsAbsolute(),
            "Prefab - GetTemplateIdFromFilePath was passed an absolute path. Prefabs use paths relative to the project folder.");
        auto found = m_templateFilePathToIdMap.find(VQ::IO::Path(filePath));
        return found != m_templateFilePathToIdMap.end() ? found->second : InvalidTemplateId;
    }

    LinkReference PrefabSystemComponent::FindLink(const LinkId& id)
    {
        auto found = m_linkIdMap.find(id);
        if (found == m_linkIdMap.end())
        {
            return std::nullopt;
        }
        return found->second;
    }

    // Keeps the rule that a target has at most one link per instance alias. It reports the clash
    // itself, so AddLink and CreateLink simply return InvalidLinkId.
    bool PrefabSystemComponent::InstanceAlreadyLinked(const Template& target, const InstanceAlias& instanceAlias) const
    {
        for (const LinkId existing : target.GetLinks())
        {
            // Two links would share the one nested instance of the alias: removing either takes it from the other,
            // which could then never be removed, and every later propagation would fail to update it.
            const auto other = m_linkIdMap.find(existing);
            if (other != m_linkIdMap.end() && other->second.GetInstanceName() == instanceAlias)
            {
                VQ_Error("Prefab", false, "Instance '%s' of '%s' is already linked by link id '%llu'", instanceAlias.c_str(),
                    target.GetFilePath().c_str(), IdForPrint(existing));
                return true;
            }
        }
        return false;
    }

    // Links a nested instance that already has its own DOM: the iterator's name is the alias and
    // its value the nested document, patches included. CreateLink is the counterpart that starts
    // from an alias and separate patches. Mind the parameters: the source comes first here, while
    // CreateLink takes the target first.
    LinkId PrefabSystemComponent::AddLink(
        TemplateId sourceTemplateId, TemplateId targetTemplateId, PrefabDomValue::MemberIterator& instanceIterator, InstanceOptionalReference instance)
    {
        TemplateReference sourceTemplate = FindTemplate(sourceTemplateId);
        TemplateReference targetTemplate = FindTemplate(targetTemplateId);
        if (!sourceTemplate || !targetTemplate)
        {
            VQ_Error("Prefab", false,
                "PrefabSystemComponent::AddLink - Can't find both source Template '%llu' and target Template '%llu' in Prefab System Component.",
                IdForPrint(sourceTemplateId), IdForPrint(targetTemplateId));
            return InvalidLinkId;
        }
        if (InstanceAlreadyLinked(targetTemplate->get(),
                InstanceAlias(instanceIterator->name.GetString(), instanceIterator->name.GetStringLength())))
        {
            return InvalidLinkId;
        }
        const LinkId newLinkId = CreateUniqueLinkId();
        // Built as a local and entered in the maps at the end, so a link that fails to connect or
        // turns out invalid leaves the registry without a trace of its id.
        Link newLink(newLinkId);
        const int aliasLength = static_cast<int>(instanceIterator->name.GetStringLength());
        const char* alias = instanceIterator->name.GetString();
        if (!ConnectTemplates(newLink, sourceTemplateId, targetTemplateId, instanceIterator))
        {
            VQ_Error("Prefab", false,
                "PrefabSystemComponent::AddLink - New Link to Nested Template Instance '%.*s' connecting source Template '%s' and target Template "
                "'%s' failed.",
                aliasLength, alias, sourceTemplate->get().GetFilePath().c_str(), targetTemplate->get().GetFilePath().c_str());
            return InvalidLinkId;
        }
        if (!newLink.IsValid())
        {
            VQ_Error("Prefab", false,
                "PrefabSystemComponent::AddLink - New Link to Nested Template Instance '%.*s' connecting source Template '%s' and target Template "
                "'%s' is invalid.",
                aliasLength, alias, sourceTemplate->get().GetFilePath().c_str(), targetTemplate->get().GetFilePath().c_str());
            return InvalidLinkId;
        }
        if (instance)
        {
            // The live instance, when one is given, learns the id after the link has proved valid,
            // so it does not keep the id of a link that was refused.
            instance->get().SetLinkId(newLinkId);
        }
        m_linkIdMap.emplace(newLinkId, std::move(newLink));
        // The target's list and the source's set are the two ways to reach the link later: the
        // first for finding what a template nests, the second for finding who nests it when it
        // changes.
        targetTemplate->get().AddLink(newLinkId);
        m_templateToLinkIdsMap[sourceTemplateId].emplace(newLinkId);
        return newLinkId;
    }

    // Fills the link from the nested instance's document, then has it write the source's content
    // into the target. False means that the update failed or a template is missing; AddLink then
    // throws the link away.
    bool PrefabSystemComponent::ConnectTemplates(
        Link& link, TemplateId sourceTemplateId, TemplateId targetTemplateId, PrefabDomValue::MemberIterator& instanceIterator)
    {
        TemplateReference sourceTemplate = FindTemplate(sourceTemplateId);
        TemplateReference targetTemplate = FindTemplate(targetTemplateId);
        if (!sourceTemplate || !targetTemplate)
        {
            VQ_Error("Prefab", false,
                "PrefabSystemComponent::ConnectTemplates - Can't find both source Template '%llu' and target Template '%llu' in Prefab System "
                "Component.",
                IdForPrint(sourceTemplateId), IdForPrint(targetTemplateId));
            return false;
        }
        link.SetSourceTemplateId(sourceTemplateId);
        link.SetTargetTemplateId(targetTemplateId);
        link.SetInstanceName(VQStd::string(instanceIterator->name.GetString(), instanceIterator->name.GetStringLength()).c_str());

        PrefabDomValue& instance = instanceIterator->value;
        VQ_Assert(instance.IsObject(), "Nested instance DOM provided is not a valid JSON object.");
        PrefabDomValueReference sourceName = PrefabDomUtils::FindPrefabDomValue(instance, PrefabDomUtils::SourceName);
        VQ_Assert(sourceName.has_value(), "Couldn't find source template name in the DOM of the nested instance while creating a link.");
        const VQ::IO::Path& sourcePath = sourceTemplate->get().GetFilePath();
        // A missing name has been asserted just above, so it passes here instead of dereferencing
        // an empty reference. Comparing by length keeps the test right for a JSON string that
        // contains null characters.
        VQ_Assert(!sourceName || (sourceName->get().IsString() && sourcePath.Native() == VQStd::string_view(sourceName->get().GetString(), sourceName->get().GetStringLength())),
            "The name of the source template in the nested instance DOM does not match the name of the source template already loaded");
        PrefabDomValueReference patches = PrefabDomUtils::FindPrefabDomValue(instance, PrefabDomUtils::PatchesName);
        VQ_Assert(!patches || patches->get().IsArray(), "Patches in the nested instance DOM are not represented as an array.");

        // The nested document serves as the link's DOM as it is, with its source name and any
        // patches.
        link.SetLinkDom(instance);

        PrefabDom& targetDom = targetTemplate->get().GetPrefabDom();
        // When the target has no value at the instance's path, an empty object is added under the
        // alias for the update to write into. This needs an existing object of instances; unlike
        // CreateLink, this method does not make one. The alias is copied with the target's
        // allocator because the document outlives the link's string.
        if (!link.GetInstancePath().Get(targetDom))
        {
            if (PrefabDomValueReference instances = PrefabDomUtils::FindPrefabDomValue(targetDom, PrefabDomUtils::InstancesName);
                instances && instances->get().IsObject())
            {
                instances->get().AddMember(PrefabDomValue(link.GetInstanceName().c_str(),
                                               static_cast<rapidjson::SizeType>(link.GetInstanceName().size()), targetDom.GetAllocator()),
                    PrefabDomValue(rapidjson::kObjectType), targetDom.GetAllocator());
            }
        }

        const bool updated = link.UpdateTarget();
        if (updated)
        {
            // Written after a successful update, so the instance's document does not name a link
            // that failed.
            link.AddLinkIdToInstanceDom(instance, targetDom.GetAllocator());
        }
        else
        {
            VQ_Error("Prefab", false,
                "PrefabSystemComponent::ConnectTemplates - Failed to update the linked instance with source Prefab file '%s' and target Prefab file "
                "'%s'.",
                sourcePath.c_str(), targetTemplate->get().GetFilePath().c_str());
        }
        return updated;
    }

    // Makes a nested instance in the target from a source, an alias and optional patches, and
    // registers the link. InvalidLinkId as linkId asks for a fresh id; another value is used as
    // given, provided no link holds it. The target comes before the source, the reverse of
    // AddLink. The checks that refuse the call come before the first change to the target.
    LinkId PrefabSystemComponent::CreateLink(
        TemplateId linkTargetId, TemplateId linkSourceId, const InstanceAlias& instanceAlias, PrefabDomConstReference linkPatches, const LinkId& linkId)
    {
        // An invalid id and an id without a template are told apart below, so that the log says
        // which of the four cases occurred.
        TemplateReference targetTemplate = linkTargetId != InvalidTemplateId ? FindTemplate(linkTargetId) : std::nullopt;
        TemplateReference sourceTemplate = linkSourceId != InvalidTemplateId ? FindTemplate(linkSourceId) : std::nullopt;
        if (linkTargetId == InvalidTemplateId)
        {
            VQ_Error("Prefab", false, "Invalid Link Target Template Id");
            return InvalidLinkId;
        }
        if (!targetTemplate)
        {
            VQ_Error("Prefab", false, "Link Target Template not found");
            return InvalidLinkId;
        }
        if (linkSourceId == InvalidTemplateId)
        {
            VQ_Error("Prefab", false, "Invalid Link Source Template Id");
            return InvalidLinkId;
        }
        if (!sourceTemplate)
        {
            VQ_Error("Prefab", false, "Link Source Template not found");
            return InvalidLinkId;
        }

        if (linkId != InvalidLinkId && m_linkIdMap.contains(linkId))
        {
            // The registry would keep the link it holds and drop this one, while the target and the source
            // had already taken the id for it: refused before anything is changed.
            VQ_Error("Prefab", false, "Link id '%llu' is held by another link", IdForPrint(linkId));
            return InvalidLinkId;
        }
        Template& target = targetTemplate->get();
        if (InstanceAlreadyLinked(target, instanceAlias))
        {
            return InvalidLinkId;
        }
        const LinkId newLinkId = linkId != InvalidLinkId ? linkId : CreateUniqueLinkId();
        if (!target.AddLink(newLinkId))
        {
            VQ_Error("Prefab", false, "Failed to add link id '%llu' to '%s'", IdForPrint(newLinkId), target.GetFilePath().c_str());
        }

        PrefabDom& targetDom = target.GetPrefabDom();
        PrefabDomAllocator& allocator = targetDom.GetAllocator();
        auto instancesMember = targetDom.FindMember(PrefabDomUtils::InstancesName);
        if (instancesMember == targetDom.MemberEnd())
        {
            targetDom.AddMember(rapidjson::StringRef(PrefabDomUtils::InstancesName), PrefabDomValue(rapidjson::kObjectType), allocator);
            // Searched again because adding a member can move the member array, which makes the
            // earlier iterator useless.
            instancesMember = targetDom.FindMember(PrefabDomUtils::InstancesName);
        }
        else if (!instancesMember->value.IsObject())
        {
            // A value of another type cannot hold members, so it is replaced by an empty object,
            // which drops what was there.
            instancesMember->value.SetObject();
        }
        PrefabDomValue& instances = instancesMember->value;
        // This key borrows the alias without copying it, which is enough for a lookup. The key
        // stored below is copied with the document's allocator, because the caller's string may
        // not outlive the template.
        const PrefabDomValue aliasKey(rapidjson::StringRef(instanceAlias.c_str(), static_cast<rapidjson::SizeType>(instanceAlias.size())));
        if (instances.FindMember(aliasKey) == instances.MemberEnd())
        {
            // A null value holds the place until UpdateTarget writes the instance. Just a newly
            // added alias flags the target as dirty here; linking an alias that its document
            // already contains does not.
            instances.AddMember(PrefabDomValue(instanceAlias.c_str(), static_cast<rapidjson::SizeType>(instanceAlias.size()), allocator),
                PrefabDomValue(), allocator);
            SetTemplateDirtyFlag(linkTargetId, true);
        }

        Link newLink(newLinkId);
        newLink.SetTargetTemplateId(linkTargetId);
        newLink.SetSourceTemplateId(linkSourceId);
        newLink.SetInstanceName(instanceAlias.c_str());

        PrefabDom linkDom;
        const VQ::IO::Path& sourcePath = sourceTemplate->get().GetFilePath();
        // The link's DOM starts with nothing but the source path. Patches are added when they form
        // a non-empty array; a missing, empty or differently typed value leaves the link without
        // patches.
        linkDom.SetObject();
        linkDom.AddMember(rapidjson::StringRef(PrefabDomUtils::SourceName),
            PrefabDomValue(sourcePath.c_str(), static_cast<rapidjson::SizeType>(sourcePath.Native().size()), linkDom.GetAllocator()),
            linkDom.GetAllocator());
        newLink.SetLinkDom(linkDom);
        if (linkPatches && linkPatches->get().IsArray() && !linkPatches->get().Empty())
        {
            newLink.SetLinkPatches(linkPatches->get());
        }
        // Differs from AddLink: a failed update is reported, yet the link is still registered, so
        // a valid id returned from here does not prove that the target was updated.
        if (!newLink.UpdateTarget())
        {
            VQ_Error("Prefab", false, "Failed to update link with template information");
        }
        m_linkIdMap.emplace(newLinkId, std::move(newLink));
        m_templateToLinkIdsMap[linkSourceId].emplace(newLinkId);
        return newLinkId;
    }

    // Takes the link out of the source's set and the target's document and then erases it. On a
    // successful removal the target is marked dirty and its change propagated by
    // RemoveLinkFromTargetTemplate.
    bool PrefabSystemComponent::RemoveLink(const LinkId& linkId)
    {
        auto found = m_linkIdMap.find(linkId);
        if (found == m_linkIdMap.end())
        {
            VQ_Warning("Prefab", false, "PrefabSystemComponent::RemoveLink - Link associated by given Id '%llu' doesn't exist in PrefabSystemComponent.",
                IdForPrint(linkId));
            return false;
        }
        // Both results are computed before they are combined, so a failure of the first does not
        // skip the second. The link itself is erased last because both calls read its template ids
        // and alias.
        const bool removedFromMap = RemoveLinkIdFromTemplateToLinkIdsMap(linkId, found->second);
        const bool removedFromTarget = RemoveLinkFromTargetTemplate(linkId, found->second);
        if (removedFromMap && removedFromTarget)
        {
            m_linkIdMap.erase(found);
            return true;
        }
        VQ_Assert(false, "PrefabSystemComponent::RemoveLink - Failed to remove Link for Instance '%s' from TemplateToLinkIdsMap.",
            found->second.GetInstanceName().c_str());
        return false;
    }

    // For callers that hold just the id; an unknown link gives false. The overload below does the
    // work and suits callers that have already found the link.
    bool PrefabSystemComponent::RemoveLinkIdFromTemplateToLinkIdsMap(const LinkId& linkId)
    {
        LinkReference link = FindLink(linkId);
        return link && RemoveLinkIdFromTemplateToLinkIdsMap(linkId, link->get());
    }

    bool PrefabSystemComponent::RemoveLinkIdFromTemplateToLinkIdsMap(const LinkId& linkId, const Link& link)
    {
        auto entry = m_templateToLinkIdsMap.find(link.GetSourceTemplateId());
        if (entry == m_templateToLinkIdsMap.end() || entry->second.erase(linkId) == 0)
        {
            return false;
        }
        // An empty set is dropped, so a template without nesting links has no entry to visit. This
        // may destroy the set the id came from, so a loop over that set must not call this.
        if (entry->second.empty())
        {
            m_templateToLinkIdsMap.erase(entry);
        }
        return true;
    }

    bool PrefabSystemComponent::RemoveLinkFromTargetTemplate(const LinkId& linkId)
    {
        LinkReference link = FindLink(linkId);
        return link && RemoveLinkFromTargetTemplate(linkId, link->get());
    }

    // Removes the link's id and the nested instance from the target. True needs both to have been
    // there; after a partial removal the result is false and neither the dirty mark nor the
    // propagation happens.
    bool PrefabSystemComponent::RemoveLinkFromTargetTemplate(const LinkId& linkId, const Link& link)
    {
        TemplateReference targetTemplate = FindTemplate(link.GetTargetTemplateId());
        if (!targetTemplate)
        {
            return false;
        }
        Template& target = targetTemplate->get();
        const bool removedLinkId = target.RemoveLink(linkId);
        PrefabDomValueReference instances = target.GetInstancesValue();
        if (!instances)
        {
            VQ_Error("Prefab", false, "Failed to get template reference");
            return false;
        }
        // The alias is the member's name, which is why two links on one alias must not exist: the
        // first removal would take the member from the second.
        const bool removedInstance = instances->get().RemoveMember(link.GetInstanceName().c_str());
        const bool removed = removedLinkId && removedInstance;
        if (removed && !m_removingAllTemplates)
        {
            // Sets the flag on the template directly, so the dirty-flag notification of
            // SetTemplateDirtyFlag is not sent from here.
            target.MarkAsDirty(true);
            // Templates that nest this target hold its content in their own documents, so they
            // have to be rewritten to lose the instance too.
            PropagateTemplateChanges(link.GetTargetTemplateId());
        }
        return removed;
    }

    // A procedural template reports false whatever its flag, which keeps it out of the lists that
    // SaveAllDirtyTemplates works from. An unknown id is not dirty either.
    bool PrefabSystemComponent::IsTemplateDirty(TemplateId templateId)
    {
        TemplateReference found = FindTemplate(templateId);
        return found && !found->get().IsProcedural() && found->get().IsDirty();
    }

    void PrefabSystemComponent::SetTemplateDirtyFlag(TemplateId templateId, bool dirty)
    {
        TemplateReference found = FindTemplate(templateId);
        if (!found)
        {
            return;
        }
        found->get().MarkAsDirty(dirty);
        // An edited document can hold memory it no longer uses, so the template is put in line for
        // GarbageCollectTemplates. Clearing the flag does not queue it.
        if (dirty)
        {
            m_templatesToCollect.emplace(templateId);
        }
        PrefabPublicNotificationBus::Broadcast(&PrefabPublicNotifications::OnPrefabTemplateDirtyFlagUpdated, templateId, dirty);
    }

    // Searches from the root down through what it nests and stops at the first dirty template, so
    // the cost is highest when there is none.
    bool PrefabSystemComponent::AreDirtyTemplatesPresent(TemplateId rootTemplateId)
    {
        TemplateReference found = FindTemplate(rootTemplateId);
        if (!found)
        {
            VQ_Assert(false, "Template with id %llu is not found", IdForPrint(rootTemplateId));
            return false;
        }
        if (IsTemplateDirty(rootTemplateId))
        {
            return true;
        }
        for (LinkId linkId : found->get().GetLinks())
        {
            LinkReference link = FindLink(linkId);
            if (link && AreDirtyTemplatesPresent(link->get().GetSourceTemplateId()))
            {
                return true;
            }
        }
        return false;
    }

    // Same walk as AreDirtyTemplatesPresent, but it goes through the whole nesting. A template
    // nested at several places is visited once per place and may add its path repeatedly;
    // GetDirtyTemplatePaths removes the repeats.
    void PrefabSystemComponent::GetDirtyTemplatePathsHelper(TemplateId templateId, VQStd::vector<VQ::IO::PathView>& paths)
    {
        TemplateReference found = FindTemplate(templateId);
        if (!found)
        {
            VQ_Assert(false, "Template with id %llu is not found", IdForPrint(templateId));
            return;
        }
        if (IsTemplateDirty(templateId))
        {
            paths.push_back(found->get().GetFilePath());
        }
        for (LinkId linkId : found->get().GetLinks())
        {
            if (LinkReference link = FindLink(linkId))
            {
                GetDirtyTemplatePathsHelper(link->get().GetSourceTemplateId(), paths);
            }
        }
    }

    // If a dirty template is nested in two children of the root, its path is collected twice and
    // appears once in the set. The views refer to text held by the templates, so the result is
    // good just while those templates exist and keep their paths.
    std::set<VQ::IO::PathView> PrefabSystemComponent::GetDirtyTemplatePaths(TemplateId rootTemplateId)
    {
        VQStd::vector<VQ::IO::PathView> paths;
        GetDirtyTemplatePathsHelper(rootTemplateId, paths);
        return std::set<VQ::IO::PathView>(paths.begin(), paths.end());
    }

    // Saves the dirty templates in the nesting below the root, and the root itself if it is dirty.
    // A path without a template is asserted and skipped.
    void PrefabSystemComponent::SaveAllDirtyTemplates(TemplateId rootTemplateId)
    {
        PrefabSystemComponentInterface& self = *this;
        for (const VQ::IO::PathView& path : self.GetDirtyTemplatePaths(rootTemplateId))
        {
            auto found = m_templateFilePathToIdMap.find(VQ::IO::Path(path));
            if (found == m_templateFilePathToIdMap.end())
            {
                VQ_Assert(false, "Template id for template with path '%.*s' is not found.", static_cast<int>(path.Native().size()),
                    path.Native().data());
                continue;
            }
            // The result is not looked at, so a template that fails to save does not keep the rest
            // from being saved.
            m_prefabLoader.SaveTemplate(found->second);
        }
    }

    // Takes ids from the waiting set and has their templates release unused memory: one id per
    // call, or the whole set when asked. An id whose template has been removed since is dropped,
    // and it uses up the turn of a single-step call.
    void PrefabSystemComponent::GarbageCollectTemplates(bool all)
    {
        while (!m_templatesToCollect.empty())
        {
            const TemplateId templateId = *m_templatesToCollect.begin();
            m_templatesToCollect.erase(m_templatesToCollect.begin());
            if (TemplateReference found = FindTemplate(templateId))
            {
                found->get().GarbageCollect();
            }
            if (!all)
            {
                break;
            }
        }
    }

    // Replaces a template's whole document, marks it dirty and propagates the change. An unknown
    // id is ignored in silence, while a document that is not an object is reported and refused.
    void PrefabSystemComponent::UpdatePrefabTemplate(TemplateId templateId, const PrefabDom& updatedDom)
    {
        TemplateReference found = FindTemplate(templateId);
        if (!found)
        {
            return;
        }
        if (!updatedDom.IsObject())
        {
            // Put in the template's place, it would be copied into every template that nests it.
            VQ_Error("Prefab", false, "Prefab template '%s' was not updated: the new document is not an object.",
                found->get().GetFilePath().c_str());
            return;
        }
        PrefabDom& templateDom = found->get().GetPrefabDom();
        // Equal content stops here, so a repeated update neither marks the prefab as unsaved nor
        // starts rewriting and rebuilding.
        if (VQ::JsonSerialization::Compare(templateDom, updatedDom) == JsonSerializerCompareResult::Equal)
        {
            return;
        }
        // Constant strings too: the template outlives the caller's document and whatever its strings point at.
        VQ::JsonDeepCopy(templateDom, updatedDom, templateDom.GetAllocator());
        SetTemplateDirtyFlag(templateId, true);
        PropagateTemplateChanges(templateId);
    }

    // Carries a change upwards through the templates that nest this one and queues its live
    // instances. The caller has already changed the document. instanceToExclude affects just the
    // queue of live instances; the nesting documents are rewritten regardless.
    void PrefabSystemComponent::PropagateTemplateChanges(TemplateId templateId, InstanceOptionalConstReference instanceToExclude)
    {
        if (!FindTemplate(templateId))
        {
            return;
        }
        // Without an entry nothing nests this template, and just its own instances need an update.
        auto nestingLinks = m_templateToLinkIdsMap.find(templateId);
        if (nestingLinks != m_templateToLinkIdsMap.end() && NestedInItself(templateId))
        {
            // Every pass through the circle would nest it one level deeper, without end.
            VQ_Error("Prefab", false, "Prefab template '%s' is nested in a circle of templates that nest themselves; its change is not carried into them.",
                FindTemplate(templateId)->get().GetFilePath().c_str());
        }
        else if (nestingLinks != m_templateToLinkIdsMap.end())
        {
            // A circle further up stops the walk where it enters the circle; the templates on other routes are
            // still rewritten.
            const bool outer = std::exchange(m_circleAboveChange, NestingAboveIsCircular(templateId));
            // The first batch holds the links that nest the changed template directly;
            // UpdateLinkedInstances adds further batches as the change climbs. The flag saved
            // above is put back afterwards, so a propagation started within another one does not
            // alter the outer one's answer.
            LinkIdBatchQueue queue;
            queue.emplace(nestingLinks->second.begin(), nestingLinks->second.end());
            UpdateLinkedInstances(queue);
            m_circleAboveChange = outer;
        }
        // Only the changed template's own live instances: nested ones are
        // instances of their own templates and are queued with those.
        m_instanceUpdateExecutor.AddTemplateInstancesToQueue(templateId, instanceToExclude);
        // The document has changed by whatever route led here, so it is due for a clean-up as
        // well.
        m_templatesToCollect.emplace(templateId);
    }

    // Finds a circle anywhere above the template, even one it is not part of. If A is nested in B,
    // B in C and C in B, the route A, B, C meets B again while B is still marked true, so the
    // answer is true, though NestedInItself(A) is false. If A is nested in B and C and both in D,
    // the second visit finds D marked false, so a mere double route is no circle. The explicit
    // stack avoids deep recursion.
    bool PrefabSystemComponent::NestingAboveIsCircular(TemplateId templateId) const
    {
        // Depth first along the links, from a template to the ones it is nested in; true marks the templates on the
        // current route, false those whose whole nesting is walked.
        VQStd::unordered_map<TemplateId, bool> onRoute;
        // Returns the direct nesting templates, passing over ids that have no link in the map. A
        // template that nests the same source twice appears twice, which the marks below make
        // harmless.
        const auto nestingTemplates = [this](TemplateId id)
        {
            VQStd::vector<TemplateId> targets;
            if (auto links = m_templateToLinkIdsMap.find(id); links != m_templateToLinkIdsMap.end())
            {
                for (LinkId linkId : links->second)
                {
                    if (auto link = m_linkIdMap.find(linkId); link != m_linkIdMap.end())
                    {
                        targets.push_back(link->second.GetTargetTemplateId());
                    }
                }
            }
            return targets;
        };
        VQStd::vector<std::pair<TemplateId, VQStd::vector<TemplateId>>> route;
        route.emplace_back(templateId, nestingTemplates(templateId));
        onRoute[templateId] = true;
        while (!route.empty())
        {
            if (route.back().second.empty())
            {
                // Everything above this template has been walked without a circle, so later routes
                // that reach it need not walk it again.
                onRoute[route.back().first] = false;
                route.pop_back();
                continue;
            }
            // Copied and taken off before the new entry is added, because growing the route may
            // move its elements.
            const TemplateId next = route.back().second.back();
            route.back().second.pop_back();
            if (auto seen = onRoute.find(next); seen != onRoute.end())
            {
                if (seen->second)
                {
                    return true;
                }
                continue;
            }
            onRoute[next] = true;
            route.emplace_back(next, nestingTemplates(next));
        }
        return false;
    }

    // Tells whether following the nesting upwards leads back to this very template. The start is
    // not put in seen, since reaching it ends the search; the other templates are, which stops the
    // walk from running round a circle that does not include the start.
    bool PrefabSystemComponent::NestedInItself(TemplateId templateId) const
    {
        VQStd::unordered_set<TemplateId> seen;
        VQStd::vector<TemplateId> pending{ templateId };
        while (!pending.empty())
        {
            const TemplateId current = pending.back();
            pending.pop_back();
            const auto links = m_templateToLinkIdsMap.find(current);
            if (links == m_templateToLinkIdsMap.end())
            {
                continue;
            }
            for (LinkId linkId : links->second)
            {
                const auto link = m_linkIdMap.find(linkId);
                if (link == m_linkIdMap.end())
                {
                    continue;
                }
                const TemplateId target = link->second.GetTargetTemplateId();
                if (target == templateId)
                {
                    return true;
                }
                if (seen.insert(target).second)
                {
                    pending.push_back(target);
                }
            }
        }
        return false;
    }

    // Works through the batches until no further template is affected. Say A is nested in B by
    // link 1 and in C by link 2, and B and C in D by links 3 and 4. Batch {1, 2} rewrites B and C
    // and queues {3} and {4}. Batch {3} rewrites D and queues D's nesting links; batch {4}
    // rewrites D again but finds it already waiting, so those links run once, after both changes.
    void PrefabSystemComponent::UpdateLinkedInstances(LinkIdBatchQueue& queue)
    {
        // Kept for the whole run, not per batch, so that the flags show at the end which targets
        // were touched.
        TargetTemplateIdToLinkIdMap buckets;
        TemplatesAwaitingPropagation awaiting;
        while (!queue.empty())
        {
            // Copied: the queue may grow (and move its batches) while this one runs.
            LinkIdBatch batch = queue.front();
            // The links of one batch all nest the same template. From here on its links read its
            // document as it now is, so a later change of it has to queue them again.
            for (LinkId linkId : batch)
            {
                if (LinkReference link = FindLink(linkId))
                {
                    awaiting.erase(link->get().GetSourceTemplateId());
                    break;
                }
            }
            // The whole batch is sorted before the first update. If links 1 and 2 both lead into
            // B, its bucket is {1, 2}; after link 1 it still holds 2, so B is not passed on until
            // both instances are rewritten.
            BucketLinkIdsByTargetTemplateId(batch, buckets);
            for (LinkId linkId : batch)
            {
                UpdateLinkedInstance(linkId, buckets, queue, awaiting);
            }
            queue.pop();
        }
        // Rewritten targets are queued for clean-up once at the end, however many links updated
        // them.
        for (const auto& [targetId, bucket] : buckets)
        {
            if (bucket.second)
            {
                m_templatesToCollect.emplace(targetId);
            }
        }
    }

    // Groups the links by the template they change. A bucket pairs the links still to be run with
    // a flag for "changed"; try_emplace keeps an existing bucket, so a flag set by an earlier
    // batch survives.
    void PrefabSystemComponent::BucketLinkIdsByTargetTemplateId(LinkIdBatch& batch, TargetTemplateIdToLinkIdMap& buckets)
    {
        for (LinkId linkId : batch)
        {
            LinkReference link = FindLink(linkId);
            if (!link)
            {
                continue;
            }
            auto [bucket, created] = buckets.try_emplace(link->get().GetTargetTemplateId());
            bucket->second.first.emplace(linkId);
        }
    }

    // Runs one link: rewrites its instance in the target, ticks the link off in the target's
    // bucket and lets UpdateTemplateChangePropagationQueue decide whether the change can climb on.
    // A link that has gone missing is passed over.
    void PrefabSystemComponent::UpdateLinkedInstance(
        LinkId linkId, TargetTemplateIdToLinkIdMap& buckets, LinkIdBatchQueue& queue, TemplatesAwaitingPropagation& awaiting)
    {
        LinkReference link = FindLink(linkId);
        if (!link)
        {
            return;
        }
        const TemplateId targetId = link->get().GetTargetTemplateId();
        // A failed update reports itself; its target still counts as changed.
        link->get().UpdateTarget();
        auto bucket = buckets.find(targetId);
        if (bucket != buckets.end())
        {
            bucket->second.second = true;
            bucket->second.first.erase(linkId);
            UpdateTemplateChangePropagationQueue(buckets, targetId, queue, awaiting);
        }
    }

    // Called after each link update. The target's own nesting links are queued once its bucket is
    // empty, meaning that no link of this batch still has to change it, and it has been changed.
    void PrefabSystemComponent::UpdateTemplateChangePropagationQueue(
        TargetTemplateIdToLinkIdMap& buckets, TemplateId targetTemplateId, LinkIdBatchQueue& queue, TemplatesAwaitingPropagation& awaiting)
    {
        const auto& bucket = buckets[targetTemplateId];
        if (!bucket.first.empty() || !bucket.second)
        {
            return;
        }
        // The flag is tested first because the search upwards is costly and pointless when
        // PropagateTemplateChanges found no circle.
        if (m_circleAboveChange && NestedInItself(targetTemplateId))
        {
            // Rewritten once, as every template nesting the change is; carried on, it would go round for ever.
            if (awaiting.insert(targetTemplateId).second)
            {
                TemplateReference target = FindTemplate(targetTemplateId);
                VQ_Error("Prefab", false,
                    "Prefab template '%s' is nested in a circle of templates that nest themselves; its change is not carried into them.",
                    target ? target->get().GetFilePath().c_str() : "");
            }
            return;
        }
        auto nestingLinks = m_templateToLinkIdsMap.find(targetTemplateId);
        // A template reached along a second route while its links still wait in the queue is
        // carried along by that batch: queued again, every layer of such routes would double
        // the work above it.
        if (nestingLinks != m_templateToLinkIdsMap.end() && !nestingLinks->second.empty() && awaiting.insert(targetTemplateId).second)
        {
            queue.emplace(nestingLinks->second.begin(), nestingLinks->second.end());
        }
    }

    // Returns the template's real document, so changes made through it affect the registry without
    // marking the template dirty or propagating. An invalid template is asserted, but its document
    // is still returned.
    PrefabDom& PrefabSystemComponent::FindTemplateDom(TemplateId templateId)
    {
        auto found = m_templateIdMap.find(templateId);
        if (found == m_templateIdMap.end())
        {
            VQ_Assert(false, "PrefabSystemComponent::FindTemplateDom - Unable to retrieve Prefab template with id: '%llu'. Template could not be found",
                IdForPrint(templateId));
            // Reset on each miss, because the caller gets a writable reference to this shared
            // stand-by document and an earlier caller may have put something into it.
            m_emptyDom.SetNull();
            return m_emptyDom;
        }
        if (!found->second.IsValid())
        {
            VQ_Assert(false, "PrefabSystemComponent::FindTemplateDom - Unable to retrieve Prefab template with id: '%llu'. Template is invalid",
                IdForPrint(templateId));
        }
        return found->second.GetPrefabDom();
    }
} // namespace VqToolsFramework::Prefab
