/*
 * Answers requests for a slice's relations from a graph built out of the asset database and kept
 * for the next request. BuildGraph starts at one path and follows dependencies and dependents
 * through a work set until no new slice turns up; FindNode serves later requests from the same
 * graph. When a slice is added to the catalog, the graph is rebuilt around the current node and
 * listeners are told. Nodes refer to each other by shared pointers in both directions, so
 * ReleaseGraph and FreeUnheldGraphs must break those links before a graph can be freed.
 */
#include <VqToolsFramework/Slice/SliceDependencyBrowserComponent.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        using Dependency = AssetDatabase::SourceFileDependencyEntry;
        // Both directions of the search pass this same value, so dependencies and dependents are
        // drawn from the same kinds of entry.
        constexpr auto SourceOrJobDependencies = static_cast<Dependency::TypeOfDependency>(3);

        //! Source paths that name a slice: longer than 5 characters and ending exactly in ".slice".
        bool IsSlicePath(const VQStd::string& path)
        {
            static constexpr std::string_view Extension = ".slice";
            // The length is tested before the subtraction, which would wrap around for a path
            // shorter than the extension. "ui/a.slice" passes, "ui/a.SLICE" does not.
            return path.size() > 5 && path.size() >= Extension.size()
                && std::string_view(path.data() + path.size() - Extension.size(), Extension.size()) == Extension;
        }
    } // namespace

    void SliceDependencyBrowserComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SliceDependencyBrowserComponent, VQ::Component>();
        }
    }

    void SliceDependencyBrowserComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(SliceDependencyBrowserService));
    }

    // Naming the provided service as incompatible keeps a second browser off the same entity.
    void SliceDependencyBrowserComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(VQ::Crc32(SliceDependencyBrowserService));
    }

    // The map grows only when it would average more than 4 nodes to a bucket. ReleaseGraph calls
    // this too, so the map it has moved from starts again with the same settings.
    SliceDependencyBrowserComponent::NodeMap SliceDependencyBrowserComponent::MakeNodeMap()
    {
        NodeMap map(1);
        map.max_load_factor(4.0f);
        return map;
    }

    SliceDependencyBrowserComponent::SliceDependencyBrowserComponent()
        : m_databaseConnection(std::make_shared<AssetDatabase::AssetDatabaseConnection>())
    {
    }

    SliceDependencyBrowserComponent::~SliceDependencyBrowserComponent()
    {
        // This moves the current graph to the released ones and frees those nobody holds, so the
        // loop below meets only graphs still held from outside.
        ReleaseGraph();
        // A graph someone still holds (a listener told of it, the caller of a rebuild that destroyed this browser)
        // could only be freed later by this browser: its nodes keep their paths but let go of one another now,
        // or they would keep each other alive for good.
        for (NodeMap& graph : m_releasedGraphs)
        {
            for (auto& [crc, node] : graph)
            {
                node->ClearRelations();
            }
        }
        m_releasedGraphs.clear();
    }

    void SliceDependencyBrowserComponent::Activate()
    {
        AssetBrowser::AssetDatabaseLocationNotificationBus::Handler::BusConnect();
        SliceDependencyBrowserRequestBus::Handler::BusConnect();
        VqFramework::AssetCatalogEventBus::Handler::BusConnect();
    }

    void SliceDependencyBrowserComponent::Deactivate()
    {
        VqFramework::AssetCatalogEventBus::Handler::BusDisconnect();
        SliceDependencyBrowserRequestBus::Handler::BusDisconnect();
        AssetBrowser::AssetDatabaseLocationNotificationBus::Handler::BusDisconnect();
    }

    // The connection object exists from construction on but is opened only at this notice.
    void SliceDependencyBrowserComponent::OnDatabaseInitialized()
    {
        m_databaseConnection->OpenDatabase(false);
    }

    std::shared_ptr<SliceRelationshipNode> SliceDependencyBrowserComponent::GetRelationshipsForSlicePath(const VQStd::string& relativePath)
    {
        // A slice already in the graph only becomes the current node: the database is not read and
        // no notice is sent. That node is also the one a later rebuild starts from.
        if (std::shared_ptr<SliceRelationshipNode> found = FindNode(relativePath, SliceRelationshipNode::PathCrc(relativePath)))
        {
            m_currentNode = std::move(found);
            return m_currentNode;
        }
        return BuildGraph(relativePath);
    }

    std::shared_ptr<SliceRelationshipNode> SliceDependencyBrowserComponent::FindNode(const VQStd::string& relativePath, VQ::Crc32 crc) const
    {
        // Different paths can share a crc, so each node under it is compared by its path.
        const auto [begin, end] = m_nodesByPathCrc.equal_range(crc);
        for (auto candidate = begin; candidate != end; ++candidate)
        {
            if (candidate->second->HasPath(relativePath))
            {
                return candidate->second;
            }
        }
        return nullptr;
    }

    std::shared_ptr<SliceRelationshipNode> SliceDependencyBrowserComponent::GetRelationshipsForSliceAsset(const VQ::Data::AssetId& assetId)
    {
        return GetRelationshipsForSlicePath(GetSourceName(assetId.m_guid));
    }

    void SliceDependencyBrowserComponent::ClearRelationships()
    {
        ReleaseGraph();
    }

    void SliceDependencyBrowserComponent::OnCatalogAssetAdded(const VQ::Data::AssetId& assetId)
    {
        // Without a graph there is nothing to refresh, and the next request will read the new
        // slice anyway.
        if (m_nodesByPathCrc.empty() || !m_currentNode)
        {
            return;
        }
        const VQStd::string sourceName = GetSourceName(assetId.m_guid);
        if (!VQ::StringFunc::Path::IsExtension(sourceName.c_str(), ".slice", false))
        {
            return;
        }
        // A copy, because BuildGraph starts by releasing the graph that the current node belongs
        // to.
        const VQStd::string currentPath = m_currentNode->GetSliceRelativePath();
        // The listeners get the rebuilt graph itself, not the member: one may ask for another graph, clear it or let
        // the browser go, and the listeners after it are still told about the graph that was rebuilt.
        const std::shared_ptr<SliceRelationshipNode> rebuilt = BuildGraph(currentPath);
        SliceDependencyBrowserNotificationBus::Broadcast(&SliceDependencyBrowserNotifications::OnSliceRelationshipModelUpdated, rebuilt);
    }

    // The path must not live in a node of the present graph, which may be freed by the first step.
    // Say A and C both depend on B, and the start is A. A brings in B; B names A, which is known,
    // and C, which is new; C names only B. The work set is then empty and the graph has three
    // nodes.
    std::shared_ptr<SliceRelationshipNode> SliceDependencyBrowserComponent::BuildGraph(const VQStd::string& relativePath)
    {
        ReleaseGraph();
        auto root = std::make_shared<SliceRelationshipNode>(relativePath);
        m_nodesByPathCrc.emplace(root->GetRelativePathCrc(), root);
        SliceRelationshipNodeSet workSet = MakeSliceRelationshipNodeSet();
        workSet.insert(root);
        m_currentNode = root;

        while (!workSet.empty())
        {
            // A copy of the pointer, since Relate inserts into the work set and could invalidate a
            // reference into it.
            const std::shared_ptr<SliceRelationshipNode> node = *workSet.begin();
            const std::vector<VQStd::string> dependencies = GetSliceDependencies(*node);
            const std::vector<VQStd::string> dependents = GetSliceDependents(*node);
            for (const VQStd::string& dependent : dependents)
            {
                Relate(dependent, node->GetSliceRelativePath(), workSet);
            }
            for (const VQStd::string& dependency : dependencies)
            {
                Relate(node->GetSliceRelativePath(), dependency, workSet);
            }
            // A node enters the work set only when it is created, so once erased it does not
            // return and the loop ends even if slices depend on each other in a circle.
            workSet.erase(node);
        }
        return root;
    }

    std::shared_ptr<SliceRelationshipNode> SliceDependencyBrowserComponent::FindOrAddNode(
        const VQStd::string& relativePath, SliceRelationshipNodeSet& workSet)
    {
        // The crc is worked out once and serves the search, the new node and its key in the map.
        const VQ::Crc32 crc = SliceRelationshipNode::PathCrc(relativePath);
        if (std::shared_ptr<SliceRelationshipNode> found = FindNode(relativePath, crc))
        {
            return found;
        }
        auto node = std::make_shared<SliceRelationshipNode>(relativePath, crc);
        m_nodesByPathCrc.emplace(crc, node);
        workSet.insert(node);
        return node;
    }

    void SliceDependencyBrowserComponent::Relate(
        const VQStd::string& dependingPath, const VQStd::string& dependedOnPath, SliceRelationshipNodeSet& workSet)
    {
        // The link is stored at both ends, so the two nodes keep each other alive until
        // ClearRelations is called on them.
        const std::shared_ptr<SliceRelationshipNode> depending = FindOrAddNode(dependingPath, workSet);
        const std::shared_ptr<SliceRelationshipNode> dependedOn = FindOrAddNode(dependedOnPath, workSet);
        depending->AddDependency(dependedOn);
        dependedOn->AddDependent(depending);
    }

    VQStd::string SliceDependencyBrowserComponent::GetSourceName(const VQ::Uuid& sourceGuid)
    {
        VQStd::string name;
        // One row is enough, so the callback returns false. A guid without a source leaves the
        // name empty, which IsSlicePath refuses.
        m_databaseConnection->QuerySourceBySourceGuid(sourceGuid,
            [&name](AssetDatabase::SourceDatabaseEntry& entry)
            {
                name = entry.m_sourceName;
                return false;
            });
        return name;
    }

    std::vector<VQStd::string> SliceDependencyBrowserComponent::GetSliceDependencies(const SliceRelationshipNode& node)
    {
        VQ::Uuid sourceGuid;
        m_databaseConnection->QuerySourceBySourceName(node.GetSliceRelativePath().c_str(),
            [&sourceGuid](AssetDatabase::SourceDatabaseEntry& entry)
            {
                sourceGuid = entry.m_sourceGuid;
                return true;
            });

        std::vector<VQStd::string> slices;
        // A path that the database does not know keeps a null guid and has no dependencies to
        // follow.
        if (sourceGuid.IsNull())
        {
            return slices;
        }
        // The entries are gathered first and their names looked up afterwards, so no query runs
        // inside another one's callback.
        std::vector<AssetDatabase::PathOrUuid> dependsOn;
        m_databaseConnection->QueryDependsOnSourceBySourceDependency(sourceGuid, SourceOrJobDependencies,
            [&dependsOn](Dependency& entry)
            {
                dependsOn.push_back(entry.m_dependsOnSource);
                return true;
            });
        for (const AssetDatabase::PathOrUuid& source : dependsOn)
        {
            // An entry names its source by guid or by path, and only a guid needs a lookup.
            VQStd::string path = source.IsUuid() ? GetSourceName(source.GetUuid()) : source.GetPath();
            if (IsSlicePath(path))
            {
                slices.push_back(std::move(path));
            }
        }
        return slices;
    }

    std::vector<VQStd::string> SliceDependencyBrowserComponent::GetSliceDependents(const SliceRelationshipNode& node)
    {
        VQ::s64 scanFolderId = -1;
        VQStd::string sourceName;
        VQ::Uuid sourceGuid;
        m_databaseConnection->QuerySourceBySourceName(node.GetSliceRelativePath().c_str(),
            [&](AssetDatabase::SourceDatabaseEntry& entry)
            {
                scanFolderId = entry.m_scanFolderPK;
                sourceName = entry.m_sourceName;
                sourceGuid = entry.m_sourceGuid;
                return true;
            });
        VQStd::string scanFolder;
        m_databaseConnection->QueryScanFolderByScanFolderID(scanFolderId,
            [&scanFolder](AssetDatabase::ScanFolderDatabaseEntry& entry)
            {
                scanFolder = entry.m_scanFolder;
                return false;
            });

        // The query below takes the source's guid, its name and its absolute path, the last joined
        // here with forward slashes only: "D:\Game" and "ui/a.slice" give "D:/Game/ui/a.slice".
        VQ::IO::Path joined(VQStd::string_view(scanFolder), '/');
        joined /= VQStd::string_view(sourceName);
        VQ::IO::FixedMaxPath absolutePath(VQ::IO::PathView(joined.Native()));
        VQStd::string absolute(absolutePath.Native().c_str());
        std::replace(absolute.begin(), absolute.end(), '\\', '/');

        std::vector<VQ::Uuid> dependents;
        m_databaseConnection->QuerySourceDependencyByDependsOnSource(sourceGuid, sourceName.c_str(), absolute.c_str(),
            SourceOrJobDependencies,
            [&dependents](Dependency& entry)
            {
                dependents.push_back(entry.m_sourceGuid);
                return true;
            });
        std::vector<VQStd::string> slices;
        for (const VQ::Uuid& dependent : dependents)
        {
            VQStd::string path = GetSourceName(dependent);
            if (IsSlicePath(path))
            {
                slices.push_back(std::move(path));
            }
        }
        return slices;
    }

    void SliceDependencyBrowserComponent::ReleaseGraph()
    {
        // Must come first: the member's own reference would otherwise count as an outside holder
        // and keep the graph from being freed below.
        m_currentNode.reset();
        if (!m_nodesByPathCrc.empty())
        {
            m_releasedGraphs.push_back(std::move(m_nodesByPathCrc));
        }
        m_nodesByPathCrc = MakeNodeMap();
        FreeUnheldGraphs();
    }

    // Runs at each release, so a graph that is still held now is tested again at the next one.
    void SliceDependencyBrowserComponent::FreeUnheldGraphs()
    {
        auto unheld = [](const NodeMap& graph)
        {
            for (const auto& [crc, node] : graph)
            {
                // The graph's own references: the map's, and one from each set of another node that lists it.
                long references = 1;
                for (const auto& [otherCrc, other] : graph)
                {
                    references += static_cast<long>(other->GetDependents().count(node) + other->GetDependencies().count(node));
                }
                // One held node keeps the whole graph, since its holder can still walk from it to
                // the others.
                if (node.use_count() > references)
                {
                    return false;
                }
            }
            return true;
        };
        for (auto graph = m_releasedGraphs.begin(); graph != m_releasedGraphs.end();)
        {
            if (unheld(*graph))
            {
                // Erasing the map alone would not free nodes that refer to each other, so their
                // links are cut first.
                for (auto& [crc, node] : *graph)
                {
                    node->ClearRelations();
                }
                graph = m_releasedGraphs.erase(graph);
            }
            else
            {
                ++graph;
            }
        }
    }
} // namespace VqToolsFramework
