#pragma once
// Builds the relationship graph of a slice from the asset processor's database
// (read only): every slice it depends on and every slice that depends on it,
// transitively in both directions, as SliceRelationshipNodes. Keeps the last
// graph, so asking again for any slice in it costs one CRC and one lookup;
// rebuilds it when a slice asset joins the catalog and announces each rebuild.
// Nothing fails loudly: an unknown slice gives a graph of its node alone.
//
// Nodes refer to each other in both directions. A graph the component lets go
// is kept aside until nobody else holds any of its nodes, then its links are
// cut so it is freed; a node a caller still holds stays valid with its links.
// Editor main thread only.

#include <VqToolsFramework/AssetBrowser/AssetDatabaseLocationNotificationBus.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseConnection.h>
#include <VqToolsFramework/Slice/SliceDependencyBrowserBus.h>

#include <VqFramework/Asset/AssetCatalogBus.h>

#include <VqCore/Component/Component.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace VqToolsFramework
{
    class SliceDependencyBrowserComponent
        : public VQ::Component
        , public AssetBrowser::AssetDatabaseLocationNotificationBus::Handler
        , public SliceDependencyBrowserRequestBus::Handler
        , public VqFramework::AssetCatalogEventBus::Handler
    {
    public:
        VQ_COMPONENT(SliceDependencyBrowserComponent, "{D5D7D1BB-CACB-4B42-8FDA-F6C46F52418A}", VQ::Component);

        //! "SliceDependencyBrowserService"
        static constexpr VQ::u32 SliceDependencyBrowserService = 0xE8F1ED19u;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);

        SliceDependencyBrowserComponent();
        ~SliceDependencyBrowserComponent() override;

        void Activate() override;
        void Deactivate() override;

        // AssetDatabaseLocationNotifications
        void OnDatabaseInitialized() override;

        // SliceDependencyBrowserRequests
        std::shared_ptr<SliceRelationshipNode> GetRelationshipsForSlicePath(const VQStd::string& relativePath) override;
        std::shared_ptr<SliceRelationshipNode> GetRelationshipsForSliceAsset(const VQ::Data::AssetId& assetId) override;
        void ClearRelationships() override;

        // AssetCatalogEvents
        void OnCatalogAssetAdded(const VQ::Data::AssetId& assetId) override;

    private:
        //! By the CRC of the lower-cased path; paths that share a CRC each keep their own node.
        using NodeMap = std::unordered_multimap<VQ::Crc32, std::shared_ptr<SliceRelationshipNode>>;

        std::shared_ptr<SliceRelationshipNode> BuildGraph(const VQStd::string& relativePath);
        //! The node of the path, made and queued for expansion when new.
        std::shared_ptr<SliceRelationshipNode> FindOrAddNode(const VQStd::string& relativePath, SliceRelationshipNodeSet& workSet);
        void Relate(const VQStd::string& dependingPath, const VQStd::string& dependedOnPath, SliceRelationshipNodeSet& workSet);

        VQStd::string GetSourceName(const VQ::Uuid& sourceGuid);
        std::vector<VQStd::string> GetSliceDependencies(const SliceRelationshipNode& node);
        std::vector<VQStd::string> GetSliceDependents(const SliceRelationshipNode& node);

        //! Lets go of the current graph, and frees those let go before that nobody holds any more.
        void ReleaseGraph();
        void FreeUnheldGraphs();

        static NodeMap MakeNodeMap();
        //! The node of the path in the current graph, or null.
        std::shared_ptr<SliceRelationshipNode> FindNode(const VQStd::string& relativePath, VQ::Crc32 crc) const;

        std::shared_ptr<AssetDatabase::AssetDatabaseConnection> m_databaseConnection;
        NodeMap m_nodesByPathCrc = MakeNodeMap();
        std::shared_ptr<SliceRelationshipNode> m_currentNode;
        std::vector<NodeMap> m_releasedGraphs;
    };
} // namespace VqToolsFramework
