#pragma once
// The index of a shader's baked variants: a tree with one level per shader
// option, flattened into one vector of nodes with relative child offsets, so
// a loaded product needs no fix-up and a search reads only the nodes on the
// branches consistent with the request. A node at index i with offset o owns
// the block of (values + 1) children from i + o: slot 0 leaves the option
// unspecified, slot k + 1 gives it the value stored as k in the key.

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupLayout.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantKey.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RPI
{
    class ShaderVariantTreeNode final
    {
    public:
        VQ_RTTI(ShaderVariantTreeNode, "{5C985619-B2AF-4761-937E-B66DB021637C}")
        static void Reflect(VQ::ReflectContext* context);

        ShaderVariantTreeNode() = default;
        ShaderVariantTreeNode(const ShaderVariantStableId& stableId, uint32_t offset)
            : m_stableId(stableId)
            , m_offset(offset)
        {
        }
        virtual ~ShaderVariantTreeNode() = default;

        const ShaderVariantStableId& GetStableId() const { return m_stableId; }
        uint32_t GetOffset() const { return m_offset; }
        bool HasChildren() const { return m_offset != 0; }

    private:
        ShaderVariantStableId m_stableId;
        uint32_t m_offset = 0;
    };

    class ShaderVariantSearchResult
    {
    public:
        ShaderVariantSearchResult(ShaderVariantStableId stableId, uint32_t dynamicOptionCount)
            : m_shaderVariantStableId(stableId)
            , m_dynamicOptionCount(dynamicOptionCount)
        {
        }

        ShaderVariantStableId GetStableId() const { return m_shaderVariantStableId; }
        uint32_t GetDynamicOptionCount() const { return m_dynamicOptionCount; }
        bool IsRoot() const { return m_shaderVariantStableId.GetIndex() == 0; }
        bool IsFullyBaked() const { return m_dynamicOptionCount == 0; }

    private:
        ShaderVariantStableId m_shaderVariantStableId;
        uint32_t m_dynamicOptionCount = 0;
    };

    class ShaderVariantTreeAsset final : public VQ::Data::AssetData
    {
    public:
        VQ_RTTI(ShaderVariantTreeAsset, "{EBF48506-F8BB-4B37-8FAC-F132BF83E42D}", VQ::Data::AssetData)
        VQ_CLASS_ALLOCATOR(ShaderVariantTreeAsset, VQ::SystemAllocator)
        static void Reflect(VQ::ReflectContext* context);

        static constexpr const char* DisplayName = "ShaderVariantTree";
        static constexpr const char* Group = "Shader";
        static constexpr const char* Extension = "vqshadervarianttree";
        static constexpr uint32_t UnspecifiedIndex = 0xFFFFFFFF;
        static constexpr const char* CommonSubFolderLowerCase = "shadervariants";

        //! The tree product beside the shader's, under the variant trees' folder; invalid when the
        //! catalog knows neither.
        static VQ::Data::AssetId GetShaderVariantTreeAssetIdFromShaderAssetId(const VQ::Data::AssetId& shaderAssetId);

        //! The stored number of each option up to the last one the id specifies; UnspecifiedIndex for the others.
        static VQStd::vector<uint32_t> ConvertToValueChain(const ShaderOptionGroupLayout* shaderOptionGroupLayout, const ShaderVariantId& shaderVariantId);

        //! The baked variant matching most of the id's options without contradicting any; the root when none does.
        ShaderVariantSearchResult FindVariantStableId(const ShaderOptionGroupLayout* shaderOptionGroupLayout, const ShaderVariantId& shaderVariantId) const;

        //! The index must be below the node count. Inline: the search reads every node it visits through it.
        const ShaderVariantTreeNode& GetNode(uint32_t index) const
        {
            static const ShaderVariantTreeNode s_default;
            VQ_Assert(index < m_nodes.size(), "Invalid Node Index");
            return index < m_nodes.size() ? m_nodes[index] : s_default;
        }
        void SetNode(uint32_t index, const ShaderVariantTreeNode& node);
        uint32_t GetNodeCount() const { return static_cast<uint32_t>(m_nodes.size()); }

        void SetReady();
        bool FinalizeAfterLoad() { return true; }

    private:
        friend class ShaderVariantTreeAssetCreator;

        uint64_t m_shaderHash = 0;
        VQStd::vector<ShaderVariantTreeNode> m_nodes;
    };

    class ShaderVariantTreeAssetHandler final : public AssetHandler<ShaderVariantTreeAsset>
    {
        using Base = AssetHandler<ShaderVariantTreeAsset>;

    public:
        VQ_CLASS_ALLOCATOR(ShaderVariantTreeAssetHandler, VQ::SystemAllocator)

        LoadResult LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset, std::shared_ptr<VQ::Data::AssetDataStream> stream,
            const VQ::Data::AssetFilterCB& assetLoadFilterCB) override;
        //! Whether the asset holds a loaded tree.
        bool PostLoadInit(const VQ::Data::Asset<VQ::Data::AssetData>& asset);
    };
} // namespace VQ::RPI
