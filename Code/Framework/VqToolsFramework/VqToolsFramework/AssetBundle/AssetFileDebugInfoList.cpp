#include <VqToolsFramework/AssetBundle/AssetFileDebugInfoList.h>
#include <VqToolsFramework/AssetCatalog/PlatformAddressedAssetCatalogBus.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework
{
    using AssetCatalog::PlatformAddressedAssetCatalogRequestBus;

    void AssetFileDebugInfo::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetFileDebugInfo>()
                ->Version(1)
                ->Field("assetId", &AssetFileDebugInfo::m_assetId)
                ->Field("assetRelativePath", &AssetFileDebugInfo::m_assetRelativePath)
                ->Field("fileSize", &AssetFileDebugInfo::m_fileSize)
                ->Field("filesThatReferenceMe", &AssetFileDebugInfo::m_filesThatReferenceMe);
        }
    }

    void AssetFileDebugInfoList::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The map is not saved: a list file carries only its text.
            serialize->Class<AssetFileDebugInfoList>()->Version(1)->Field("humanReadableString", &AssetFileDebugInfoList::m_humanReadableString);
        }
    }

    namespace
    {
        using AssetIdSet = VQStd::unordered_set<VQ::Data::AssetId>;

        //! The direct dependencies of the asset in the catalog of the platform; false when the catalog has none for it.
        bool DirectDependencies(const VQ::Data::AssetId& assetId, VQ::PlatformDefaults::PlatformId platformId,
            VQStd::vector<VQ::Data::ProductDependency>& dependencies)
        {
            AssetFileDebugInfoList::DependencyOutcome direct = AssetFileDebugInfoList::DependencyOutcome::Failure(VQStd::string());
            PlatformAddressedAssetCatalogRequestBus::EventResult(
                direct, platformId, &VQ::Data::AssetCatalogRequests::GetDirectProductDependencies, assetId);
            if (!direct.IsSuccess())
            {
                return false;
            }
            dependencies = direct.GetValue();
            return true;
        }

        //! Appends the dependencies of the asset, and theirs, to the result. The path set holds the assets
        //! on the current walk path (a dependency on the path is a cycle: listed, not expanded); the expanded
        //! set holds every asset walked so far, whose dependencies are all in the list already. The path is
        //! kept on a stack of its own: a catalog is a file, and its chains may be longer than the call stack.
        void WalkDependencies(const VQ::Data::AssetId& assetId, VQ::PlatformDefaults::PlatformId platformId, AssetFileDebugInfoList& debugList,
            AssetIdSet& pathSet, AssetIdSet& expanded, const AssetIdSet& exclusionList, const VQStd::vector<VQStd::string>& wildcardPatterns,
            VQStd::vector<VQ::Data::ProductDependency>& result)
        {
            struct Step
            {
                VQ::Data::AssetId m_assetId;
                VQStd::vector<VQ::Data::ProductDependency> m_dependencies;
                std::size_t m_next = 0;
                //! The caller's set may hold the requested asset already: the walk takes out only what it put in.
                bool m_onCallersPath = false;
            };
            VQStd::vector<Step> path(1);
            path.back().m_assetId = assetId;
            if (!DirectDependencies(assetId, platformId, path.back().m_dependencies))
            {
                return;
            }
            expanded.insert(assetId);
            path.back().m_onCallersPath = !pathSet.insert(assetId).second;
            while (!path.empty())
            {
                Step& step = path.back();
                if (step.m_next == step.m_dependencies.size())
                {
                    if (!step.m_onCallersPath)
                    {
                        pathSet.erase(step.m_assetId);
                    }
                    path.pop_back();
                    continue;
                }
                const VQ::Data::ProductDependency dependency = step.m_dependencies[step.m_next++];
                const VQ::Data::AssetId walked = step.m_assetId;
                if (dependency.m_assetId.m_guid.IsNull() || exclusionList.count(dependency.m_assetId) != 0)
                {
                    continue;
                }
                // The patterns are tested against the walked asset and reach only the first level.
                static const VQStd::vector<VQStd::string> s_noPatterns;
                bool excluded = false;
                for (const VQStd::string& pattern : path.size() == 1 ? wildcardPatterns : s_noPatterns)
                {
                    bool matches = false;
                    PlatformAddressedAssetCatalogRequestBus::EventResult(
                        matches, platformId, &VQ::Data::AssetCatalogRequests::DoesAssetIdMatchWildcardPattern, walked, pattern);
                    if (matches)
                    {
                        excluded = true;
                        break;
                    }
                }
                if (excluded)
                {
                    continue;
                }
                result.push_back(dependency);
                if (pathSet.count(dependency.m_assetId) != 0)
                {
                    continue; // a cycle: listed, not expanded
                }
                AssetFileDebugInfo& info = debugList.m_fileDebugInfoList[dependency.m_assetId];
                info.m_assetId = dependency.m_assetId;
                info.m_filesThatReferenceMe.insert(walked);
                // An asset reached along a second path is not walked again: on chains of diamonds the walks
                // per path grow as two to the power of the depth, and the second would add nothing new.
                if (expanded.count(dependency.m_assetId) != 0)
                {
                    continue;
                }
                Step next;
                next.m_assetId = dependency.m_assetId;
                if (!DirectDependencies(next.m_assetId, platformId, next.m_dependencies))
                {
                    continue;
                }
                expanded.insert(next.m_assetId);
                pathSet.insert(next.m_assetId);
                // Invalidates `step`: nothing of it is used after this.
                path.push_back(std::move(next));
            }
        }
    } // namespace

    AssetFileDebugInfoList::DependencyOutcome AssetFileDebugInfoList::GetAllProductDependenciesDebug(const VQ::Data::AssetId& assetId,
        VQ::PlatformDefaults::PlatformId platformId, AssetFileDebugInfoList& debugList, VQStd::unordered_set<VQ::Data::AssetId>* assetSet,
        const VQStd::unordered_set<VQ::Data::AssetId>& exclusionList, const VQStd::vector<VQStd::string>& wildcardPatternExclusionList)
    {
        VQStd::vector<VQ::Data::ProductDependency> result;
        if (!assetSet)
        {
            return DependencyOutcome::Success(std::move(result));
        }
        AssetIdSet expanded;
        WalkDependencies(assetId, platformId, debugList, *assetSet, expanded, exclusionList, wildcardPatternExclusionList, result);
        return DependencyOutcome::Success(std::move(result));
    }

    namespace
    {
        //! The tree of the assets that reference the asset, and theirs. An asset whose referencers were
        //! written in full already (`expanded`) gets a node without children: on a chain of diamonds the
        //! asset at the bottom is referenced along two to the power of the depth paths, and a text with each
        //! of them would grow as fast. The tree is built in the order its text is written.
        //! How many levels of referencers one entry's text goes down. A catalog is a file and its chains may be
        //! any length: the tree is built, written and destroyed level by level on the call stack, and a chain's
        //! indentation would make the text grow with the square of its length.
        constexpr int MaxWrittenDepth = 64;

        void BuildReferencerTree(VQStd::map<VQ::Data::AssetId, AssetFileDebugInfo>& infos, const VQ::Data::AssetId& assetId,
            DependencyNode& node, AssetIdSet& expanded, int depth = 0)
        {
            if (node.m_cyclical)
            {
                return;
            }
            expanded.insert(assetId);
            // Copied: growing the tree may add entries to the map.
            const VQStd::set<VQ::Data::AssetId> referencers = infos[assetId].m_filesThatReferenceMe;
            for (const VQ::Data::AssetId& referencer : referencers)
            {
                bool cyclical = false;
                for (const DependencyNode* ancestor = &node; ancestor; ancestor = ancestor->m_parent)
                {
                    if (ancestor->m_assetId == referencer)
                    {
                        cyclical = true;
                        break;
                    }
                }
                auto child = std::make_unique<DependencyNode>();
                child->m_assetId = referencer;
                child->m_parent = &node;
                child->m_cyclical = cyclical;
                if (expanded.count(referencer) == 0 && depth + 1 < MaxWrittenDepth)
                {
                    BuildReferencerTree(infos, referencer, *child, expanded, depth + 1);
                }
                else if (expanded.count(referencer) == 0 && !cyclical)
                {
                    // Left unexpanded: the referencer's own entry, which comes later, writes its referencers.
                    const auto own = infos.find(referencer);
                    child->m_listedBelow = own != infos.end() && !own->second.m_filesThatReferenceMe.empty();
                }
                node.m_children[referencer] = std::move(child);
            }
        }
    } // namespace

    void AssetFileDebugInfoList::BuildNodeTree(const VQ::Data::AssetId& assetId, DependencyNode& node)
    {
        AssetIdSet expanded;
        BuildReferencerTree(m_fileDebugInfoList, assetId, node, expanded);
    }

    void AssetFileDebugInfoList::BuildHumanReadableString()
    {
        m_humanReadableString = "\n\n";
        // Each asset's referencers are written in full once in the whole text; its own entry lists its
        // direct referencers again.
        AssetIdSet expanded;
        // Entries the walk adds behind the current one are visited as well.
        for (auto entry = m_fileDebugInfoList.begin(); entry != m_fileDebugInfoList.end(); ++entry)
        {
            DependencyNode root;
            root.m_assetId = entry->second.m_assetId;
            BuildReferencerTree(m_fileDebugInfoList, root.m_assetId, root, expanded);
            AppendNodeText("", root);
            m_humanReadableString += "\n";
        }
    }

    void AssetFileDebugInfoList::AppendNodeText(const VQStd::string& indent, const DependencyNode& node)
    {
        const AssetFileDebugInfo& info = m_fileDebugInfoList[node.m_assetId];
        const VQStd::string size = indent.empty() ? VQStd::string::format(" - %lu bytes", static_cast<unsigned long>(info.m_fileSize)) : VQStd::string();
        m_humanReadableString += indent;
        if (node.m_cyclical)
        {
            m_humanReadableString += "[CYCLICAL DEPENDENCY] ";
        }
        else if (node.m_listedBelow)
        {
            m_humanReadableString += "[LISTED BELOW] ";
        }
        else if (node.m_children.empty() && !info.m_filesThatReferenceMe.empty())
        {
            m_humanReadableString += "[LISTED ABOVE] ";
        }
        else if (node.m_children.empty())
        {
            m_humanReadableString += "[SEED] ";
        }
        m_humanReadableString += VQStd::string::format("%s - %s%s\n", info.m_assetRelativePath.c_str(),
            node.m_assetId.ToString(VQ::Data::AssetId::SubIdDisplayType::Hex).c_str(), size.c_str());
        const VQStd::string childIndent = indent + "  ";
        for (const auto& [id, child] : node.m_children)
        {
            AppendNodeText(childIndent, *child);
        }
    }
} // namespace VqToolsFramework
