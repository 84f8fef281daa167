#pragma once
// The renderer pipeline's service for runtime materials, and the registered
// material instance handler. Every material registers here: its material type
// gets a small id (shared by the type's materials), the material an instance
// id within the type. A type whose material SRG layout is the scene material
// SRG's shares that one SRG: its materials' shader parameter bytes live in one
// GPU buffer per type (instance i at i x parameter size), found by shaders
// through the scene SRG's buffer of per-type read indices. Other types give
// every material an SRG of its own.
//
// Registration and release change tables only; GPU work (buffers, read
// indices, samplers, uploads, SRG compiles) waits for Compile, once per frame,
// which uploads only materials whose change id moved. No lock: registration,
// release, sampler registration and Compile are serialised by the caller.

#include <Lumora/RPI.Public/Buffer/Buffer.h>
#include <Lumora/RPI.Public/Image/AttachmentImage.h>
#include <Lumora/RPI.Public/Material/MaterialIdPool.h>
#include <Lumora/RPI.Public/Material/MaterialInstanceData.h>
#include <Lumora/RPI.Public/Material/MaterialInstanceHandlerInterface.h>
#include <Lumora/RPI.Public/Material/MaterialShaderParameter.h>
#include <Lumora/RPI.Reflect/Material/MaterialShaderParameterLayout.h>
#include <Lumora/RPI.Public/Material/TextureSamplerRegistry.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>

#include <Lumora/RHI/BufferView.h>
#include <Lumora/RHI/Ptr.h>
#include <Lumora/RHI.Reflect/ShaderInputNameIndex.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/std/containers.h>

#include <cstdint>
#include <memory>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class Material;

    class MaterialSystem final
        : public IMaterialInstanceHandler
        , public Data::AssetBus::Handler
    {
    public:
        //! The most sampler states the scene material SRG shares.
        static constexpr uint32_t MaxSceneSamplers = 8;

        static void Reflect(VQ::ReflectContext* context);
        //! The material type and material handlers, each registered with the asset manager (which must be ready).
        static void GetAssetHandlers(VQStd::vector<std::unique_ptr<Data::AssetHandler>>& assetHandlers);

        MaterialSystem();
        ~MaterialSystem() override;
        MaterialSystem(const MaterialSystem&) = delete;
        MaterialSystem& operator=(const MaterialSystem&) = delete;

        //! Registers the handler, creates the material database, the scene sampler registry and the null texture.
        void Init();
        //! Undoes Init; materials still alive then release nothing. A second call does nothing.
        void Shutdown();

        // IMaterialInstanceHandler
        MaterialInstanceData RegisterMaterialInstance(Data::Instance<Material> material) override;
        void ReleaseMaterialInstance(const MaterialInstanceData& materialInstance) override;
        //! Materials get no per-texture registration: always -1.
        int32_t RegisterMaterialTexture(int32_t materialTypeId, int32_t materialInstanceId, Data::Instance<Image> image) override;
        void ReleaseMaterialTexture(int32_t materialTypeId, int32_t materialInstanceId, int32_t textureIndex) override;
        VQStd::shared_ptr<SharedSamplerState> RegisterTextureSampler(
            int32_t materialTypeId, int32_t materialInstanceId, const RHI::SamplerState& samplerState) override;
        RHI::SamplerState GetRegisteredTextureSampler(int32_t materialTypeId, int32_t materialInstanceId, uint32_t samplerIndex) override;
        //! Once per frame: shared samplers, parameter buffers and read indices, changed materials' uploads.
        void Compile() override;

        void DebugPrintMaterialInstances() {}

        //! The shared scene material SRG; null until a material has registered and its shader has loaded.
        const Data::Instance<ShaderResourceGroup>& GetSceneMaterialSrg() const { return m_sceneMaterialSrg; }
        const Data::Instance<AttachmentImage>& GetNullTexture() const { return m_nullTexture; }
        //! The buffer of per-type parameter buffer read indices bound to the scene SRG; null until made.
        const Data::Instance<Buffer>& GetMaterialTypeBufferIndicesBuffer() const { return m_materialTypeBufferIndicesBuffer; }
        //! The type's shared parameter buffer; null for a free id or a type with its own SRGs.
        Data::Instance<Buffer> GetMaterialParameterBuffer(int32_t materialTypeId) const;

    private:
        struct InternalMaterialInstanceData
        {
            Data::Instance<ShaderResourceGroup> m_shaderResourceGroup;
            std::unique_ptr<TextureSamplerRegistry> m_samplerRegistry;
            VQStd::intrusive_ptr<MaterialShaderParameter> m_materialShaderParameter;
            //! The material keeps the slot only while registered, and releases it before it dies.
            Material* m_material = nullptr;
            uint64_t m_lastCompiledChangeId = 0;
        };

        struct MaterialTypeData
        {
            bool m_valid = false;
            bool m_usesSceneMaterialSrg = false;
            Data::AssetId m_materialTypeAssetId;
            VQStd::string m_materialTypeAssetHint;
            MaterialIdPool m_instanceIdPool;
            Data::Instance<Buffer> m_parameterBuffer;
            VQStd::unordered_map<int32_t, uint32_t> m_parameterBufferReadIndices;
            RHI::Ptr<RHI::BufferView> m_parameterBufferView;
            std::unique_ptr<MaterialShaderParameterLayout> m_shaderParameterLayout;
            VQStd::vector<InternalMaterialInstanceData> m_instanceData;
            //! The hash of the material SRG layout the type was set up with (0 without one): a rebuild of the type
            //! asset with another layout is a type of its own, as its SRG choice was made for the earlier layout.
            HashValue64 m_materialSrgLayoutHash = 0;
        };

        // AssetBus, for the scene material SRG's shader.
        void OnAssetReady(Data::Asset<Data::AssetData> asset) override;
        void OnAssetReloaded(Data::Asset<Data::AssetData> asset) override;

        bool LoadMaterialSrgShaderAsset();
        void CreateSceneMaterialSrg();
        //! Points every registered material on the shared path, its slot and its shader parameters at the scene SRG.
        void MoveSharedMaterialsToSceneMaterialSrg();
        //! False while a type on the shared path has no buffer, or one without room for each of its instances.
        bool PrepareMaterialParameterBuffers();
        bool UpdateSceneMaterialSrg();
        bool UpdateSharedSamplerStates();
        void UpdateChangedMaterialParameters();

        //! The registry a material's samplers go to: the scene one on the shared path, else the slot's own.
        TextureSamplerRegistry* FindSamplerRegistry(int32_t materialTypeId, int32_t materialInstanceId);
        //! The byte length of the type's parameter bytes, from its first slot with a material and parameters.
        static std::size_t ParameterSize(const MaterialTypeData& type);

        MaterialIdPool m_materialTypeIdPool;
        VQStd::vector<MaterialTypeData> m_materialTypeData;
        VQStd::unordered_map<Data::AssetId, int32_t> m_materialTypeIds;
        RHI::ShaderInputNameIndex m_materialTypeBufferIndicesIndex = "m_materialTypeBufferIndices";
        Data::Asset<ShaderAsset> m_sceneMaterialSrgShaderAsset;
        Data::Instance<ShaderResourceGroup> m_sceneMaterialSrg;
        RHI::ShaderInputNameIndex m_sceneNullTextureIndex = "m_nullTextureIndex";
        Data::Instance<AttachmentImage> m_nullTexture;
        TextureSamplerRegistry m_sceneTextureSamplers;
        Data::Instance<Buffer> m_materialTypeBufferIndicesBuffer;
        bool m_parameterBuffersDirty = false;
        bool m_sharedSamplerStatesDirty = false;
        bool m_initialized = false;
        //! Init registers this object as the handler; Shutdown and the destructor take it back.
        bool m_registered = false;
    };
} // namespace VQ::RPI
