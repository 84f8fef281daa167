#include <Lumora/RPI.Edit/Shader/ShaderVariantTreeAssetCreator.h>

#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroup.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantAsset.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>

namespace VQ::RPI
{
    namespace
    {
        // Wider options would give every node on their level a block of that many slots.
        constexpr uint32_t MaxOptionValues = 1000;

        struct TreeNode
        {
            ShaderVariantStableId m_stableId;
            std::vector<std::shared_ptr<TreeNode>> m_children;
        };

        //! Lays the node's slots out as one block at `nextFree`, then each child's subtree depth first;
        //! writes the nodes when `asset` is given. Returns the next free index.
        uint32_t Flatten(TreeNode& node, uint32_t index, uint32_t nextFree, ShaderVariantTreeAsset* asset)
        {
            VQ_Assert(index < nextFree, "Invalid position for the current node");
            const uint32_t blockStart = nextFree;
            nextFree += static_cast<uint32_t>(node.m_children.size());
            for (std::size_t slot = 0; slot < node.m_children.size(); ++slot)
            {
                if (node.m_children[slot])
                {
                    nextFree = Flatten(*node.m_children[slot], blockStart + static_cast<uint32_t>(slot), nextFree, asset);
                }
            }
            if (asset)
            {
                asset->SetNode(index, ShaderVariantTreeNode(node.m_stableId, node.m_children.empty() ? 0 : blockStart - index));
                node.m_children.clear();
            }
            return nextFree;
        }
    } // namespace

    VQ::Outcome<void, std::string> ShaderVariantTreeAssetCreator::ValidateStableIdsAreUnique(const VQStd::vector<VariantInfo>& variantInfos)
    {
        std::unordered_map<uint32_t, uint32_t> positionById;
        for (uint32_t position = 0; position < variantInfos.size(); ++position)
        {
            const uint32_t stableId = variantInfos[position].m_stableId;
            char message[256];
            // Past the largest, the stable id spills into the other fields of the variant product's sub id.
            if (stableId == RootShaderVariantStableId.GetIndex() || stableId > ShaderVariantAsset::MaxStableId)
            {
                std::snprintf(message, sizeof message, "The variant at index=[%u] has StableId=[%u], which is forbidden.", position, stableId);
                return VQ::Outcome<void, std::string>::Failure(message);
            }
            const auto [earlier, inserted] = positionById.emplace(stableId, position);
            if (!inserted)
            {
                std::snprintf(message, sizeof message, "The variant at index=[%u] is trying to use StableId=[%u] which is already taken by variant at index=[%u]",
                    position, stableId, earlier->second);
                return VQ::Outcome<void, std::string>::Failure(message);
            }
        }
        return VQ::Outcome<void, std::string>::Success();
    }

    void ShaderVariantTreeAssetCreator::Begin(const VQ::Data::AssetId& assetId)
    {
        // The layout and list of an earlier build belong to its tree: kept, a build given neither would end with
        // them, and the layout may have gone since.
        if (BeginCommon(assetId))
        {
            m_shaderOptionGroupLayout = nullptr;
            m_variantInfos.clear();
        }
    }

    void ShaderVariantTreeAssetCreator::SetShaderOptionGroupLayout(const ShaderOptionGroupLayout& shaderOptionGroupLayout)
    {
        if (ValidateIsReady())
        {
            m_shaderOptionGroupLayout = &shaderOptionGroupLayout;
        }
    }

    void ShaderVariantTreeAssetCreator::SetVariantInfos(const VQStd::vector<VariantInfo>& variantInfos)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        // A second list replaces the first: appended, the tree would also lead to the variants of the list
        // given before, which are not baked for it.
        m_variantInfos.clear();
        m_variantInfos.reserve(variantInfos.size() + 1);
        m_variantInfos.emplace_back();
        m_variantInfos.insert(m_variantInfos.end(), variantInfos.begin(), variantInfos.end());
    }

    bool ShaderVariantTreeAssetCreator::End(VQ::Data::Asset<ShaderVariantTreeAsset>& result)
    {
        if (!ValidateIsReady())
        {
            return false;
        }
        if (!m_shaderOptionGroupLayout)
        {
            ReportError("No ShaderOptionGroupLayout has been set. Failed to finalize the ShaderVariantTreeAsset.");
            return false;
        }
        if (m_variantInfos.empty())
        {
            ReportError("The list of source variants is not valid. Failed to finalize the ShaderVariantTreeAsset.");
            return false;
        }
        // What EndInternal reports is counted, and EndCommon refuses the asset for it.
        EndInternal(result);
        m_asset->FinalizeAfterLoad();
        m_asset->SetReady();
        return EndCommon(result);
    }

    bool ShaderVariantTreeAssetCreator::EndInternal(VQ::Data::Asset<ShaderVariantTreeAsset>& result)
    {
        VQ_UNUSED(result);
        struct Entry
        {
            ShaderOptionIndex m_optionIndex;
            ShaderOptionValue m_value;
        };
        VQStd::vector<ShaderVariantIdWithStableId> shaderVariantIds;
        shaderVariantIds.reserve(m_variantInfos.size());
        for (const VariantInfo& info : m_variantInfos)
        {
            VQStd::vector<Entry> entries;
            for (const auto& [optionName, valueName] : info.m_options)
            {
                const ShaderOptionIndex optionIndex = m_shaderOptionGroupLayout->FindShaderOptionIndex(optionName);
                if (optionIndex.IsNull())
                {
                    ReportError("Invalid shader option: %s", optionName.GetCStr());
                    continue;
                }
                const ShaderOptionValue value = m_shaderOptionGroupLayout->GetShaderOption(optionIndex).FindValue(valueName);
                if (value.IsNull())
                {
                    ReportError("Invalid value (%s) for shader option: %s", valueName.GetCStr(), optionName.GetCStr());
                    continue;
                }
                entries.push_back({ optionIndex, value });
            }
            std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.m_optionIndex.GetIndex() < b.m_optionIndex.GetIndex(); });

            ShaderOptionGroup group{ ShaderOptionGroup::LayoutPtr(m_shaderOptionGroupLayout) };
            for (const Entry& entry : entries)
            {
                m_shaderOptionGroupLayout->GetShaderOption(entry.m_optionIndex).Set(group, entry.m_value);
            }
            shaderVariantIds.push_back({ group.GetShaderVariantId(), ShaderVariantStableId(info.m_stableId) });
        }
        BuildTree(shaderVariantIds);
        return true;
    }

    bool ShaderVariantTreeAssetCreator::BuildTree(const VQStd::vector<ShaderVariantIdWithStableId>& shaderVariantIds)
    {
        TreeNode root;
        root.m_stableId = RootShaderVariantStableId;
        // Entry 0 is the root variant, which the root node already is.
        for (std::size_t entry = 1; entry < shaderVariantIds.size(); ++entry)
        {
            const VQStd::vector<uint32_t> chain = ShaderVariantTreeAsset::ConvertToValueChain(m_shaderOptionGroupLayout, shaderVariantIds[entry].m_shaderVariantId);
            TreeNode* node = &root;
            for (std::size_t depth = 0; depth < chain.size(); ++depth)
            {
                const uint32_t values = m_shaderOptionGroupLayout->GetShaderOption(ShaderOptionIndex(static_cast<uint32_t>(depth))).GetValuesCount();
                if (values > MaxOptionValues)
                {
                    ReportError("Large integer ranges are not supported.");
                    continue;
                }
                if (node->m_children.empty())
                {
                    node->m_children.resize(values + 1);
                }
                // Unspecified (0xFFFFFFFF) wraps to slot 0.
                const uint32_t slot = chain[depth] + 1;
                if (slot >= node->m_children.size())
                {
                    // Values come from the layout's own names, so this cannot be reached from a valid list.
                    continue;
                }
                if (!node->m_children[slot])
                {
                    node->m_children[slot] = std::make_shared<TreeNode>();
                }
                node = node->m_children[slot].get();
            }
            node->m_stableId = shaderVariantIds[entry].m_stableId;
        }

        const uint32_t nodeCount = Flatten(root, 0, 1, nullptr);
        m_asset->m_nodes.assign(nodeCount, ShaderVariantTreeNode());
        Flatten(root, 0, 1, m_asset.Get());
        return true;
    }
} // namespace VQ::RPI
