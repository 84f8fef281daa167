#include <Lumora/RPI.Reflect/Shader/ShaderVariantTreeAsset.h>

#include <Lumora/RPI.Reflect/Asset/AssetUtils.h>

#include <Lumora/RHI.Reflect/HandleReflect.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <deque>
#include <utility>
#include <vector>

namespace VQ::RPI
{
    void ShaderVariantTreeNode::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ShaderVariantStableId::Reflect(context);
            serializeContext->Class<ShaderVariantTreeNode>()
                ->Version(0)
                ->Field("StableId", &ShaderVariantTreeNode::m_stableId)
                ->Field("Offset", &ShaderVariantTreeNode::m_offset);
        }
    }

    void ShaderVariantTreeAsset::Reflect(VQ::ReflectContext* context)
    {
        ShaderVariantTreeNode::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ShaderVariantTreeAsset, VQ::Data::AssetData>()
                ->Version(1)
                ->Field("ShaderHash", &ShaderVariantTreeAsset::m_shaderHash)
                ->Field("Nodes", &ShaderVariantTreeAsset::m_nodes);
        }
    }

    VQ::Data::AssetId ShaderVariantTreeAsset::GetShaderVariantTreeAssetIdFromShaderAssetId(const VQ::Data::AssetId& shaderAssetId)
    {
        VQStd::string catalogPath;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(catalogPath, &VQ::Data::AssetCatalogRequests::GetAssetPathById, shaderAssetId);
        // The catalog's paths have no bound of their own: cut to a fixed path, a long one lost its file name and the
        // shader's tree was not found.
        const VQ::IO::Path shaderPath(VQStd::string_view(catalogPath.c_str(), catalogPath.size()));
        const VQ::IO::PathView parent = VQ::IO::PathView(shaderPath).ParentPath();
        const VQ::IO::PathView stem = VQ::IO::PathView(shaderPath).Filename().Stem();
        // No path (a shader the catalog does not know, made in memory) names no tree: made from nothing, the path would
        // be the bare extension's, another product's, and the asset system would be asked to compile it.
        if (stem.Native().empty())
        {
            return VQ::Data::AssetId();
        }
        const VQStd::string folder(parent.Native().data(), parent.Native().size());
        VQStd::string fileName(stem.Native().data(), stem.Native().size());
        fileName += ".";
        fileName += Extension;

        VQStd::string folderPath;
        VQ::StringFunc::Path::Join(CommonSubFolderLowerCase, folder.c_str(), folderPath, true, true);
        VQStd::string treePath;
        VQ::StringFunc::Path::Join(folderPath.c_str(), fileName.c_str(), treePath, true, true);
        return AssetUtils::GetAssetIdForProductPath(treePath.c_str(), AssetUtils::TraceLevel::None);
    }

    VQStd::vector<uint32_t> ShaderVariantTreeAsset::ConvertToValueChain(
        const ShaderOptionGroupLayout* shaderOptionGroupLayout, const ShaderVariantId& shaderVariantId)
    {
        VQStd::vector<uint32_t> chain;
        if (!shaderOptionGroupLayout)
        {
            return chain;
        }
        const VQStd::vector<ShaderOptionDescriptor>& options = shaderOptionGroupLayout->GetShaderOptions();
        chain.reserve(options.size());
        for (const ShaderOptionDescriptor& option : options)
        {
            const bool specified = (shaderVariantId.m_mask & option.GetBitMask()).any();
            chain.push_back(specified ? option.DecodeBits(shaderVariantId.m_key) : UnspecifiedIndex);
        }
        while (!chain.empty() && chain.back() == UnspecifiedIndex)
        {
            chain.pop_back();
        }
        return chain;
    }

    ShaderVariantSearchResult ShaderVariantTreeAsset::FindVariantStableId(
        const ShaderOptionGroupLayout* shaderOptionGroupLayout, const ShaderVariantId& shaderVariantId) const
    {
        const uint32_t optionCount = shaderOptionGroupLayout ? shaderOptionGroupLayout->GetShaderOptionCount() : 0;
        const VQStd::vector<uint32_t> chain = ConvertToValueChain(shaderOptionGroupLayout, shaderVariantId);
        // An empty tree is never built; it answers like a tree holding only the root.
        if (chain.empty() || m_nodes.empty())
        {
            return ShaderVariantSearchResult(RootShaderVariantStableId, optionCount);
        }

        using Entry = std::pair<uint32_t, uint32_t>; // matched option count, node index or stable id
        // Every thread has queues and a result list of its own, kept from one search to the next: searches
        // on many threads share nothing, and a search allocates only when it outgrows that thread's earlier ones.
        thread_local std::deque<Entry> current;
        thread_local std::deque<Entry> next;
        thread_local std::vector<Entry> results;
        current.assign(1, Entry(0, 0));
        next.clear();
        results.assign(1, Entry(0, 0));
        const uint64_t nodeCount = m_nodes.size();
        // Every node of a built tree lies in exactly one block, so a walk reaches each node at most once. A
        // damaged product whose blocks overlap reaches nodes along many paths, doubling the walk at every
        // level; once more nodes were reached than the tree holds, the walk ends with what it found.
        uint64_t reached = 1;

        const VQStd::vector<ShaderOptionDescriptor>& options = shaderOptionGroupLayout->GetShaderOptions();
        for (size_t depth = 0; depth < chain.size(); ++depth)
        {
            // A key can hold more values than its option has; the slot past the option's block belongs to another
            // node, and reading it would match a variant that specifies options the request leaves open.
            const uint32_t value = chain[depth] < options[depth].GetValuesCount() ? chain[depth] : UnspecifiedIndex;
            while (!current.empty() && reached <= nodeCount)
            {
                const auto [count, index] = current.front();
                current.pop_front();
                const ShaderVariantTreeNode& node = GetNode(index);
                if (!node.HasChildren())
                {
                    continue;
                }
                const uint64_t first = uint64_t{ index } + node.GetOffset();
                // A damaged product may point past its nodes; such a branch ends here.
                if (value != UnspecifiedIndex)
                {
                    const uint64_t target = first + value + 1;
                    if (target < nodeCount)
                    {
                        ++reached;
                        next.emplace_back(count + 1, static_cast<uint32_t>(target));
                        const ShaderVariantStableId stableId = GetNode(static_cast<uint32_t>(target)).GetStableId();
                        if (stableId.IsValid())
                        {
                            results.emplace_back(count + 1, stableId.GetIndex());
                        }
                    }
                }
                if (first < nodeCount)
                {
                    ++reached;
                    next.emplace_back(count, static_cast<uint32_t>(first));
                    const ShaderVariantStableId stableId = GetNode(static_cast<uint32_t>(first)).GetStableId();
                    if (stableId.IsValid())
                    {
                        results.emplace_back(count, stableId.GetIndex());
                    }
                }
            }
            std::swap(current, next);
            next.clear();
        }

        Entry best = results.front();
        for (const Entry& result : results)
        {
            if (result.first > best.first)
            {
                best = result;
            }
        }
        return ShaderVariantSearchResult(ShaderVariantStableId(best.second), optionCount - best.first);
    }

    void ShaderVariantTreeAsset::SetNode(uint32_t index, const ShaderVariantTreeNode& node)
    {
        VQ_Assert(index < m_nodes.size(), "Invalid Node Index");
        if (index < m_nodes.size())
        {
            m_nodes[index] = node;
        }
    }

    void ShaderVariantTreeAsset::SetReady()
    {
        ExchangeStatus(VQ::Data::AssetStatus::Ready);
    }

    VQ::Data::AssetHandler::LoadResult ShaderVariantTreeAssetHandler::LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset,
        std::shared_ptr<VQ::Data::AssetDataStream> stream, const VQ::Data::AssetFilterCB& assetLoadFilterCB)
    {
        if (Base::LoadAssetData(asset, stream, assetLoadFilterCB) != LoadResult::LoadComplete)
        {
            return LoadResult::Error;
        }
        auto* tree = VQ::RttiCast<ShaderVariantTreeAsset>(asset.GetData());
        if (!tree)
        {
            return LoadResult::Error;
        }
        tree->FinalizeAfterLoad();
        return LoadResult::LoadComplete;
    }

    bool ShaderVariantTreeAssetHandler::PostLoadInit(const VQ::Data::Asset<VQ::Data::AssetData>& asset)
    {
        auto* tree = VQ::RttiCast<ShaderVariantTreeAsset>(asset.GetData());
        return tree && tree->FinalizeAfterLoad();
    }
} // namespace VQ::RPI
