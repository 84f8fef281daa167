#pragma once
// The editor's system component that owns every prefab template and link. It
// hands out template and link ids (never reused), finds templates by id and by
// project-relative path, and removes them again. While active it is the
// PrefabSystemComponentInterface of the interface registry, and the public
// prefab handler it owns is the PrefabPublicInterface, also served to scripts
// on the prefab request bus. Everything here runs on the editor's main thread;
// only the id counters are interlocked.

#include <VqToolsFramework/AssetBrowser/AssetBrowserFileActionBus.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapper.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplatePropagator.h>
#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutor.h>
#include <VqToolsFramework/Prefab/Instance/TemplateInstanceMapper.h>
#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoader.h>
#include <VqToolsFramework/Prefab/PrefabPublicHandler.h>
#include <VqToolsFramework/Prefab/PrefabPublicRequestHandler.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemScriptingHandler.h>
#include <VqToolsFramework/Prefab/Template/Template.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/TickBus.h>
#include <VqFramework/Asset/AssetCatalogBus.h>
#include <VqCore/std/containers.h>

#include <atomic>
#include <queue>

namespace VqToolsFramework::Prefab
{
    class PrefabSystemComponent
        : public VQ::Component
        , public PrefabSystemComponentInterface
        , public VQ::SystemTickBus::Handler
        , public AssetBrowser::AssetBrowserFileActionNotificationBus::Handler
        , public VqFramework::AssetCatalogEventBus::Handler
    {
    public:
        VQ_COMPONENT(PrefabSystemComponent, "{27203AE6-A398-4614-881B-4EEB5E9B34E9}", VQ::Component, PrefabSystemComponentInterface);

        PrefabSystemComponent() = default;
        //! Destroyed while active, it deactivates first: its services would stay published otherwise.
        ~PrefabSystemComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services);

        void Init() override {}
        void Activate() override;
        void Deactivate() override;

        //! Compacts one template touched by propagation per tick.
        void OnSystemTick() override;

        TemplateId CreateUniqueTemplateId() { return m_templateIdCounter.fetch_add(1); }
        LinkId CreateUniqueLinkId() { return m_linkIdCounter.fetch_add(1); }

        std::unique_ptr<Instance> CreatePrefab(const EntityList& entities, VQStd::vector<std::unique_ptr<Instance>>&& instancesToConsume,
            VQ::IO::PathView filePath, std::unique_ptr<VQ::Entity> containerEntity = nullptr, InstanceOptionalReference parent = std::nullopt,
            bool shouldCreateLinks = true) override;
        std::unique_ptr<Instance> CreatePrefabWithCustomEntityAliases(const std::map<EntityAlias, VQ::Entity*>& entities,
            VQStd::vector<std::unique_ptr<Instance>>&& instancesToConsume, VQ::IO::PathView filePath,
            std::unique_ptr<VQ::Entity> containerEntity = nullptr, InstanceOptionalReference parent = std::nullopt,
            bool shouldCreateLinks = true) override;
        //! Stores the instance (without link ids) as a new template; InvalidTemplateId on failure.
        TemplateId CreateTemplateFromInstance(Instance& instance, bool shouldCreateLinks);
        //! Links the new template to the template of each instance nested in it.
        bool GenerateLinksForNewTemplate(TemplateId newTemplateId, Instance& instance);
        std::unique_ptr<Instance> InstantiatePrefab(
            VQ::IO::PathView filePath, InstanceOptionalReference parent = std::nullopt, const InstantiatedEntitiesCallback& callback = {}) override;
        std::unique_ptr<Instance> InstantiatePrefab(
            TemplateId templateId, InstanceOptionalReference parent = std::nullopt, const InstantiatedEntitiesCallback& callback = {}) override;
        bool BatchInstantiatePrefab(VQ::IO::PathView filePath, InstanceOptionalReference parent, std::size_t instanceCount,
            VQStd::vector<std::unique_ptr<Instance>>& newInstances, EntityList& newEntities) override;

        TemplateReference FindTemplate(TemplateId id) override;
        TemplateId AddTemplate(const VQ::IO::Path& filePath, PrefabDom prefabDom) override;
        void UpdateTemplateFilePath(TemplateId templateId, const VQ::IO::PathView& filePath) override;
        void RemoveTemplate(TemplateId templateId) override;
        void RemoveAllTemplates() override;
        TemplateId GetTemplateIdFromFilePath(VQ::IO::PathView filePath) const override;
        PrefabDom& FindTemplateDom(TemplateId templateId) override;

        LinkReference FindLink(const LinkId& id) override;
        LinkId AddLink(TemplateId sourceTemplateId, TemplateId targetTemplateId, PrefabDomValue::MemberIterator& instanceIterator,
            InstanceOptionalReference instance = std::nullopt) override;
        LinkId CreateLink(TemplateId linkTargetId, TemplateId linkSourceId, const InstanceAlias& instanceAlias, PrefabDomConstReference linkPatches,
            const LinkId& linkId = InvalidLinkId) override;
        bool RemoveLink(const LinkId& linkId) override;

        bool IsTemplateDirty(TemplateId templateId) override;
        void SetTemplateDirtyFlag(TemplateId templateId, bool dirty) override;
        bool AreDirtyTemplatesPresent(TemplateId rootTemplateId) override;
        std::set<VQ::IO::PathView> GetDirtyTemplatePaths(TemplateId rootTemplateId) override;
        void SaveAllDirtyTemplates(TemplateId rootTemplateId) override;

        //! A prefab file or folder moved in the asset browser: its templates follow it.
        void OnSourceFilePathNameChanged(VQStd::string_view fromPath, VQStd::string_view toPath) override;
        void OnSourceFolderPathNameChanged(VQStd::string_view fromFolder, VQStd::string_view toFolder) override;
        //! A changed prefab product (or procedural prefab) reloads its template.
        void OnCatalogAssetChanged(const VQ::Data::AssetId& assetId) override;
        //! Compacts the documents awaiting it: one, or all of them.
        void GarbageCollectTemplates(bool all);

        void UpdatePrefabTemplate(TemplateId templateId, const PrefabDom& updatedDom) override;
        void PropagateTemplateChanges(TemplateId templateId, InstanceOptionalConstReference instanceToExclude = std::nullopt) override;

        //! Templates whose documents await compaction.
        const VQStd::unordered_set<TemplateId>& GetTemplatesToCollect() const { return m_templatesToCollect; }

        //! Sets the link's ends and patches from the nested-instance member and
        //! writes the source into the target; the result of that update.
        bool ConnectTemplates(Link& link, TemplateId sourceTemplateId, TemplateId targetTemplateId, PrefabDomValue::MemberIterator& instanceIterator);
        // Reports and answers true when another link of the target already holds the nested instance of the alias.
        bool InstanceAlreadyLinked(const Template& target, const InstanceAlias& instanceAlias) const;
        bool RemoveLinkIdFromTemplateToLinkIdsMap(const LinkId& linkId);
        bool RemoveLinkIdFromTemplateToLinkIdsMap(const LinkId& linkId, const Link& link);
        bool RemoveLinkFromTargetTemplate(const LinkId& linkId);
        bool RemoveLinkFromTargetTemplate(const LinkId& linkId, const Link& link);

    private:
        void CreatePrefab(const std::map<EntityAlias, VQ::Entity*>& entities, VQStd::vector<std::unique_ptr<Instance>>&& instancesToConsume,
            VQ::IO::PathView filePath, std::unique_ptr<Instance>& newInstance, bool shouldCreateLinks);
        //! The registered template of the path, loading the file when there is none.
        TemplateId FindOrLoadTemplate(VQ::IO::PathView filePath);

        using LinkIdBatch = VQStd::vector<LinkId>;
        using LinkIdBatchQueue = std::queue<LinkIdBatch>;
        //! Target template -> links into it still pending in this pass, and whether it changed.
        using TargetTemplateIdToLinkIdMap = VQStd::unordered_map<TemplateId, std::pair<VQStd::unordered_set<LinkId>, bool>>;

        void GetDirtyTemplatePathsHelper(TemplateId templateId, VQStd::vector<VQ::IO::PathView>& paths);
        void UpdateLinkedInstances(LinkIdBatchQueue& queue);
        //! Whether some template that nests this one, directly or further up, nests itself.
        bool NestingAboveIsCircular(TemplateId templateId) const;
        //! Whether the template is nested, through other templates or directly, in itself.
        bool NestedInItself(TemplateId templateId) const;
        //! Set while a change walks up nesting that has a circle somewhere above it.
        bool m_circleAboveChange = false;
        void BucketLinkIdsByTargetTemplateId(LinkIdBatch& batch, TargetTemplateIdToLinkIdMap& buckets);
        //! Templates whose nesting links wait in the queue as a batch that has not started yet.
        using TemplatesAwaitingPropagation = VQStd::unordered_set<TemplateId>;
        void UpdateLinkedInstance(
            LinkId linkId, TargetTemplateIdToLinkIdMap& buckets, LinkIdBatchQueue& queue, TemplatesAwaitingPropagation& awaiting);
        void UpdateTemplateChangePropagationQueue(TargetTemplateIdToLinkIdMap& buckets, TemplateId targetTemplateId, LinkIdBatchQueue& queue,
            TemplatesAwaitingPropagation& awaiting);

        //! Source template -> the links that nest it in other templates; an
        //! entry exists only while its set is non-empty.
        VQStd::unordered_map<TemplateId, VQStd::unordered_set<LinkId>> m_templateToLinkIdsMap;
        VQStd::unordered_map<TemplateId, Template> m_templateIdMap;
        VQStd::unordered_map<VQ::IO::Path, TemplateId> m_templateFilePathToIdMap;
        VQStd::unordered_map<LinkId, Link> m_linkIdMap;
        PrefabLoader m_prefabLoader;
        InstanceToTemplatePropagator m_instanceToTemplatePropagator;
        InstanceUpdateExecutor m_instanceUpdateExecutor{ 0 };
        PrefabSystemScriptingHandler m_prefabSystemScriptingHandler;
        //! The process-wide public prefab interface while the component is active.
        PrefabPublicHandler m_prefabPublicHandler;
        //! Serves the scripts' prefab requests through m_prefabPublicHandler.
        PrefabPublicRequestHandler m_prefabPublicRequestHandler;
        InstanceEntityMapper m_instanceEntityMapper;
        TemplateInstanceMapper m_templateInstanceMapper;
        std::atomic<TemplateId> m_templateIdCounter{ 0 };
        std::atomic<LinkId> m_linkIdCounter{ 0 };
        bool m_removingAllTemplates = false;
        VQStd::unordered_set<TemplateId> m_templatesToCollect;
        //! Answered when FindTemplateDom is asked for a template it cannot give.
        PrefabDom m_emptyDom;
        //! The last component of the cache root folder, read once when first needed.
        VQStd::string m_cacheFolderName;
    };
} // namespace VqToolsFramework::Prefab
