#pragma once
// The runtime form of one shader asset in one supervariant, shared by every
// user of that pair. It hands out variants (the root always, baked ones once
// their asset is loaded, cached by stable id), acquires pipeline states
// through a pipeline library of its own, holds the asset's draw-list tag and
// makes draw resource groups. It follows hot reload: once the shader asset
// and every supervariant's root variant have reloaded it re-initialises and
// tells ShaderReloadNotificationBus; baked variants the finder reports are
// taken in and announced there too.
//
// Threads: variant lookups and queries may come from any thread; the variant
// cache has its own reader/writer lock, which is never held while the asset is
// asked for a variant asset. Reloads, Init and Shutdown run on the thread that
// delivers asset events. What a reload changes is published as a whole new
// generation, and every generation lives as long as the shader: a reference a
// query handed out keeps naming what it named before the reload.

#include <LumoraCore/Instance/InstanceData.h>

#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Public/Shader/ShaderVariant.h>
#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>

#include <Lumora/RHI/DrawListTag.h>
#include <Lumora/RHI/PipelineStateCache.h>
#include <Lumora/RHI.Reflect/PipelineLibraryData.h>

#include <VqFramework/Archive/RWSpinLock.h>

#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/std/containers.h>

#include <atomic>
#include <memory>
#include <string>

namespace VQ::RPI
{
    class Shader final
        : public VQ::Data::InstanceData
        , public VQ::Data::AssetBus::MultiHandler
        , public ShaderVariantFinderNotificationBus::Handler
    {
    public:
        VQ_TYPE_INFO(Shader, "{232D8BD6-3BD4-4842-ABD2-F380BD5B0863}")
        VQ_CLASS_ALLOCATOR(Shader, VQ::SystemAllocator)

        //! The shared shader of the asset's supervariant of that name (the empty name: the default one);
        //! null, with an error, for a name the asset lacks or a shader that cannot be made.
        static VQ::Data::Instance<Shader> FindOrCreate(const VQ::Data::Asset<ShaderAsset>& shaderAsset, const VQ::Name& supervariantName = {});
        //! The shader database's creator; the any holds the supervariant's name.
        static VQ::Data::Instance<Shader> CreateInternal(ShaderAsset& shaderAsset, const VQStd::any* supervariantNameAny);

        ~Shader() override;

        //! Never fails: the root variant stands in for one that is missing or still loading.
        const ShaderVariant& GetVariant(const ShaderVariantId& shaderVariantId);
        const ShaderVariant& GetVariant(ShaderVariantStableId shaderVariantStableId);
        const ShaderVariant& GetRootVariant() const;
        const ShaderVariant& GetDefaultVariant();
        ShaderVariantSearchResult FindVariantStableId(const ShaderVariantId& shaderVariantId) const;

        ShaderOptionGroup CreateShaderOptionGroup() const;
        ShaderOptionGroup GetDefaultShaderOptions() const;

        VQ::RHI::PipelineStateType GetPipelineStateType() const;
        const ShaderInputContract& GetInputContract() const;
        const ShaderOutputContract& GetOutputContract() const;
        const VQ::RHI::ShaderResourceGroupLayout* FindShaderResourceGroupLayout(const VQ::Name& shaderResourceGroupName) const;
        const VQ::RHI::ShaderResourceGroupLayout* FindShaderResourceGroupLayout(uint32_t bindingSlot) const;
        const VQ::RHI::ShaderResourceGroupLayout* FindFallbackShaderResourceGroupLayout() const;
        std::span<const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>> GetShaderResourceGroupLayouts() const;
        //! Null while the shader has no pipeline library.
        const VQ::RHI::PipelineState* AcquirePipelineState(const VQ::RHI::PipelineStateDescriptor& descriptor) const;
        const VQ::Data::Asset<ShaderAsset>& GetAsset() const;
        VQ::RHI::DrawListTag GetDrawListTag() const;
        SupervariantIndex GetSupervariantIndex() const { return m_supervariantIndex; }
        //! Where each device's pipeline library is read from and written to.
        const VQStd::unordered_map<int, std::string>& GetPipelineLibraryPaths() const;

        //! A new draw group with the options' key in its fallback constant where the shader needs it; null without a draw layout.
        VQ::Data::Instance<ShaderResourceGroup> CreateDrawSrgForShaderVariant(const ShaderOptionGroup& shaderOptions, bool compileTheSrg);
        VQ::Data::Instance<ShaderResourceGroup> CreateDefaultDrawSrg(bool compileTheSrg);

    private:
        //! What one Init gives the shader, never changed once published.
        struct Generation;

        explicit Shader(SupervariantIndex supervariantIndex);

        VQ::RHI::ResultCode Init(ShaderAsset& shaderAsset);
        void Shutdown();
        const ShaderVariant& GetVariantInternal(ShaderVariantStableId shaderVariantStableId);
        const Generation& Current() const;
        VQStd::unordered_map<int, VQStd::intrusive_ptr<const VQ::RHI::PipelineLibraryData>> LoadPipelineLibrary(const Generation& generation) const;
        void SavePipelineLibrary() const;
        void ComputePipelineLibraryPaths(Generation& generation) const;

        // AssetBus
        void OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        // ShaderVariantFinderNotificationBus
        void OnShaderVariantTreeAssetReady(VQ::Data::Asset<ShaderVariantTreeAsset>, bool) override {}
        void OnShaderVariantAssetReady(VQ::Data::Asset<ShaderVariantAsset> shaderVariantAsset, bool isError) override;

        //! A stable id is its own hash.
        struct StableIdHash
        {
            std::size_t operator()(ShaderVariantStableId id) const { return id.GetIndex(); }
        };

        uint64_t m_expectedReloadCount = 0;
        VQStd::unordered_map<VQ::Data::AssetId, VQ::Data::Asset<VQ::Data::AssetData>> m_reloadedAssets;
        SupervariantIndex m_supervariantIndex;
        //! Held, not borrowed: a renderer that starts anew drops its cache and makes another, and the library is
        //! given back to the cache it came from (another's first library may have the same handle).
        VQStd::intrusive_ptr<VQ::RHI::PipelineStateCache> m_pipelineStateCache;
        VQ::RHI::PipelineLibraryHandle m_pipelineLibraryHandle;
        VQ::IO::RWSpinLock m_variantCacheLock;
        //! The generation in use, published under the cache lock together with the emptied cache. A reload builds
        //! the next one beside it: the queries hand out references into it that another thread may still read, so
        //! every generation this shader had lives as long as the shader.
        std::atomic<const Generation*> m_current{ nullptr };
        VQStd::vector<std::unique_ptr<const Generation>> m_generations;
        using VariantCache = VQStd::unordered_map<ShaderVariantStableId, ShaderVariant, StableIdHash>;
        VariantCache m_variantCache;
        //! Variants taken out of the cache: GetVariant hands out references to them that another thread may still
        //! read, so they live as long as the shader (under the cache lock).
        VQStd::vector<VariantCache::node_type> m_retiredVariants;
        //! The registry the current generation's tag came from, which may no longer be the renderer's.
        VQ::RHI::Ptr<VQ::RHI::DrawListTagRegistry> m_drawListTagRegistry;
    };
} // namespace VQ::RPI
