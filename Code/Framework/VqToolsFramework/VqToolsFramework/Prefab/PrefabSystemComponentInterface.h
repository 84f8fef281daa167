#pragma once
// The registry of prefab templates and links, as the rest of the prefab system
// reaches it through the interface registry. References handed out stay valid
// until that template or link is removed.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>
#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/RTTI.h>

#include <VqCore/std/containers.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework::Prefab
{
    class Template;
    class Link;
    using TemplateReference = std::optional<std::reference_wrapper<Template>>;
    using LinkReference = std::optional<std::reference_wrapper<Link>>;

    class Instance;
    using EntityList = VQStd::vector<VQ::Entity*>;
    using InstantiatedEntitiesCallback = std::function<void(EntityList&)>;

    class PrefabSystemComponentInterface
    {
    public:
        VQ_RTTI(PrefabSystemComponentInterface, "{8E95A029-67F9-4F74-895F-DDBFE29516A0}");
        virtual ~PrefabSystemComponentInterface() = default;

        //! A new prefab around the container entity holding the entities (under
        //! fresh aliases) and the instances; its template is registered under the
        //! project-relative form of the path. Empty on failure, and then nothing is
        //! taken: the entities stay the caller's and the instances are back in the list.
        virtual std::unique_ptr<Instance> CreatePrefab(const EntityList& entities, VQStd::vector<std::unique_ptr<Instance>>&& instancesToConsume,
            VQ::IO::PathView filePath, std::unique_ptr<VQ::Entity> containerEntity = nullptr, InstanceOptionalReference parent = std::nullopt,
            bool shouldCreateLinks = true) = 0;
        //! As CreatePrefab, with the caller's aliases.
        virtual std::unique_ptr<Instance> CreatePrefabWithCustomEntityAliases(const std::map<EntityAlias, VQ::Entity*>& entities,
            VQStd::vector<std::unique_ptr<Instance>>&& instancesToConsume, VQ::IO::PathView filePath,
            std::unique_ptr<VQ::Entity> containerEntity = nullptr, InstanceOptionalReference parent = std::nullopt,
            bool shouldCreateLinks = true) = 0;
        //! A live instance of the file's template, loading the file when it is not registered yet.
        virtual std::unique_ptr<Instance> InstantiatePrefab(
            VQ::IO::PathView filePath, InstanceOptionalReference parent = std::nullopt, const InstantiatedEntitiesCallback& callback = {}) = 0;
        virtual std::unique_ptr<Instance> InstantiatePrefab(
            TemplateId templateId, InstanceOptionalReference parent = std::nullopt, const InstantiatedEntitiesCallback& callback = {}) = 0;
        //! Exactly instanceCount new instances, loaded side by side on the job workers.
        virtual bool BatchInstantiatePrefab(VQ::IO::PathView filePath, InstanceOptionalReference parent, std::size_t instanceCount,
            VQStd::vector<std::unique_ptr<Instance>>& newInstances, EntityList& newEntities) = 0;

        virtual TemplateReference FindTemplate(TemplateId id) = 0;
        virtual LinkReference FindLink(const LinkId& id) = 0;

        //! Registers a template under a new id; an invalid template is refused
        //! (its id is lost). A path already mapped keeps its earlier id.
        virtual TemplateId AddTemplate(const VQ::IO::Path& filePath, PrefabDom prefabDom) = 0;
        //! Moves the template to a new relative path and rewrites its "Source".
        virtual void UpdateTemplateFilePath(TemplateId templateId, const VQ::IO::PathView& filePath) = 0;
        virtual void RemoveTemplate(TemplateId templateId) = 0;
        virtual void RemoveAllTemplates() = 0;

        //! Links the nested instance that the member of the target's "Instances"
        //! holds to the source template, and gives a live instance of it the
        //! new link id; InvalidLinkId on failure.
        virtual LinkId AddLink(TemplateId sourceTemplateId, TemplateId targetTemplateId, PrefabDomValue::MemberIterator& instanceIterator,
            InstanceOptionalReference instance = std::nullopt) = 0;
        //! Nests the source in the target under the alias, with the given patches.
        //! A requested id other than InvalidLinkId is used as the link's id.
        virtual LinkId CreateLink(TemplateId linkTargetId, TemplateId linkSourceId, const InstanceAlias& instanceAlias,
            PrefabDomConstReference linkPatches, const LinkId& linkId = InvalidLinkId) = 0;
        //! Takes the nested instance out of its target; the link is kept when
        //! its bookkeeping cannot be undone on both sides.
        virtual bool RemoveLink(const LinkId& linkId) = 0;

        //! The id mapped to the project-relative path, or InvalidTemplateId.
        virtual TemplateId GetTemplateIdFromFilePath(VQ::IO::PathView filePath) const = 0;

        //! False for an unregistered or procedural template.
        virtual bool IsTemplateDirty(TemplateId templateId) = 0;
        virtual void SetTemplateDirtyFlag(TemplateId templateId, bool dirty) = 0;
        //! Whether the template or any template nested below it is dirty.
        virtual bool AreDirtyTemplatesPresent(TemplateId rootTemplateId) = 0;
        //! The dirty templates at and below the root, each path once.
        virtual std::set<VQ::IO::PathView> GetDirtyTemplatePaths(TemplateId rootTemplateId) = 0;
        //! Saves, through the loader, every dirty template at and below the root, each once.
        virtual void SaveAllDirtyTemplates(TemplateId rootTemplateId) = 0;

        //! The document of a registered, valid template.
        virtual PrefabDom& FindTemplateDom(TemplateId templateId) = 0;

        //! Replaces the template's document when it differs, marks it dirty and
        //! propagates the change.
        virtual void UpdatePrefabTemplate(TemplateId templateId, const PrefabDom& updatedDom) = 0;
        //! Rewrites every template that nests this one, level by level, and
        //! records the touched templates for compaction.
        virtual void PropagateTemplateChanges(TemplateId templateId, InstanceOptionalConstReference instanceToExclude = std::nullopt) = 0;
    };
} // namespace VqToolsFramework::Prefab
