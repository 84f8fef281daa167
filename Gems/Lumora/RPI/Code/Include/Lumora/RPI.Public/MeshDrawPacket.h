#pragma once
// One mesh of one model LOD, rendered with one material, as one hardware draw
// packet: a draw item per usable shader item of the material, each with its
// pipeline state, per-draw shader resource group, vertex streams, draw list,
// sort key, stencil reference and draw-filter mask. The owner (a mesh feature
// processor) sets per-packet overrides (shader options, enabled draw lists,
// stencil reference, sort key) and calls Update whenever it prepares the
// mesh; the packet rebuilds only when the material changed, an override
// changed, or the owner forces it. At most 16 draw items. Runs on the thread
// that prepares the mesh; no lock.

#include <Lumora/RPI.Public/Material/Material.h>
#include <Lumora/RPI.Public/Model/ModelLod.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Shader/Shader.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantKey.h>

#include <Lumora/RHI/DrawListTag.h>
#include <Lumora/RHI/DrawPacket.h>
#include <Lumora/RHI/Ptr.h>
#include <Lumora/RHI.Reflect/ConstantsLayout.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace VQ::RPI
{
    class Scene;

    class MeshDrawPacket
    {
    public:
        VQ_CLASS_ALLOCATOR(MeshDrawPacket, VQ::SystemAllocator)

        //! The builder's item limit, and the capacity of the per-draw groups.
        static constexpr size_t MaxActiveShaders = 16;

        //! One record per draw item of the current draw packet.
        struct ShaderData
        {
            VQ::Data::Instance<Shader> m_shader;
            //! Empty for items that belong to no particular material pipeline.
            VQ::Name m_materialPipelineName;
            VQ::Name m_shaderTag;
            //! What the options asked for.
            ShaderVariantId m_requestedShaderVariantId;
            //! The variant in use, which may be a more general one.
            ShaderVariantId m_activeShaderVariantId;
            ShaderVariantStableId m_activeShaderVariantStableId = RootShaderVariantStableId;
        };

        using ShaderOptionOverride = std::pair<VQ::Name, ShaderOptionValue>;

        static const VQ::Data::Instance<ShaderResourceGroup> InvalidSrg;

        //! Builds nothing; the first Update does. A null material takes the mesh's own.
        MeshDrawPacket(ModelLod& modelLod, size_t modelLodMeshIndex, int32_t meshInfoIndex, VQ::Data::Instance<Material> materialOverride,
            VQ::Data::Instance<ShaderResourceGroup> objectSrg, const MaterialModelUvOverrideMap& materialModelUvMap = {});
        //! Gives back the draw-filter tags of the last build.
        ~MeshDrawPacket();
        MeshDrawPacket(const MeshDrawPacket&) = delete;
        MeshDrawPacket& operator=(const MeshDrawPacket&) = delete;

        //! Rebuilds when forced, when the compiled material changed, or after an override changed; true when it did.
        bool Update(const Scene& parentScene, bool forceUpdate = false);

        const ModelLod::Mesh& GetMesh() const;
        VQ::Data::Instance<Material> GetMaterial() const { return m_material; }

        //! Calls the function with every shader item whose options have the name, and the option's index, until it
        //! answers false.
        void ForValidShaderOptionName(
            const VQ::Name& shaderOptionName, const std::function<bool(const ShaderCollection::Item&, ShaderOptionIndex)>& callback) const;
        //! False, changing nothing, for an option the material owns.
        bool SetShaderOption(const VQ::Name& shaderOptionName, ShaderOptionValue value);
        //! False when the option had no override.
        bool UnsetShaderOption(const VQ::Name& shaderOptionName);
        void ClearShaderOptions();
        const VQStd::vector<ShaderOptionOverride>& GetShaderOptions() const { return m_shaderOptions; }

        //! Allows or refuses items of the draw list.
        void SetEnableDraw(VQ::RHI::DrawListTag drawListTag, bool enableDraw);
        VQ::RHI::DrawListMask GetDrawListFilter() const { return m_drawListFilter; }
        //! Allows every draw list again.
        void ClearDrawListFilter();
        void SetStencilRef(uint8_t stencilRef);
        void SetSortKey(int64_t sortKey);

        //! The per-draw group of the last build at the index, or InvalidSrg.
        const VQ::Data::Instance<ShaderResourceGroup>& GetDrawSrg(uint32_t drawItemIndex) const;
        const VQ::RHI::ConstantsLayout* GetRootConstantsLayout() const { return m_rootConstantsLayout.get(); }
        const VQ::RHI::DrawPacket* GetRHIDrawPacket() const { return m_drawPacket.get(); }
        const VQStd::vector<ShaderData>& GetActiveShaderList() const { return m_activeShaders; }
        bool NeedsUpdate() const { return m_needUpdate; }
        void DebugOutputShaderVariants() {}

    private:
        //! The rebuild itself; true when a draw packet was produced.
        bool DoUpdate(const Scene& parentScene);
        //! Gives back the held draw-filter tags to the registry they came from.
        void ReleaseDrawFilterTags();

        VQStd::intrusive_ptr<VQ::RHI::DrawPacket> m_drawPacket;
        VQStd::vector<ShaderData> m_activeShaders;
        //! Held so that a reloaded shader cannot take the layout away while items still use it.
        VQStd::intrusive_ptr<VQ::RHI::ConstantsLayout> m_rootConstantsLayout;
        VQ::Data::Instance<ModelLod> m_modelLod;
        size_t m_modelLodMeshIndex = 0;
        int32_t m_meshInfoIndex = -1;
        VQ::Data::Instance<ShaderResourceGroup> m_objectSrg;
        const VQ::RHI::ShaderResourceGroup* m_materialSrg = nullptr;
        VQStd::vector<VQ::Data::Instance<ShaderResourceGroup>> m_perDrawSrgs;
        VQ::Data::Instance<Material> m_material;
        Material::ChangeId m_materialChangeId = 0;
        Material::OnMaterialShaderVariantReadyEvent::Handler m_materialChangeHandler;
        int64_t m_sortKey = 0;
        uint8_t m_stencilRef = 0;
        MaterialModelUvOverrideMap m_materialModelUvMap;
        VQStd::vector<ShaderOptionOverride> m_shaderOptions;
        VQ::RHI::DrawListMask m_drawListFilter;
        bool m_needUpdate = true;
        //! One user of a tag per item of the current packet that belongs to a material pipeline, held until the
        //! packet is replaced, so the scene's few filter tags are not used up by rebuilds.
        VQ::RHI::Ptr<DrawFilterTagRegistry> m_drawFilterTagRegistry;
        VQStd::vector<DrawFilterTag> m_drawFilterTags;
    };
} // namespace VQ::RPI
