#pragma once
// Builds a shader asset step by step: the shader-wide settings first, then for
// each graphics API its supervariants with their layouts, contracts, render
// states, attributes and root variant. Every step is checked; errors are
// counted and end the build (see AssetCreator). Clone starts a new asset as a
// copy of another for a set of platforms, with replacement root variants.

#include <Lumora/RPI.Reflect/Asset/AssetCreator.h>
#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>

#include <VqCore/std/containers.h>

#include <optional>
#include <utility>

namespace VQ::RHI
{
    class ShaderPlatformInterface;
}

namespace VQ::RPI
{
    class ShaderAssetCreator final : public AssetCreator<ShaderAsset>
    {
    public:
        //! Clone's input: a supervariant's name and its root variant per API.
        struct ShaderSupervariant
        {
            VQ::Name m_name;
            VQStd::vector<std::pair<VQ::Crc32, VQ::Data::Asset<ShaderVariantAsset>>> m_rootVariantAssets;
        };

        void Begin(const VQ::Data::AssetId& assetId);

        void SetName(const VQ::Name& name);
        void SetDrawListName(const VQ::Name& name);
        //! Also starts a fresh default option group over the layout.
        void SetShaderOptionGroupLayout(const VQStd::intrusive_ptr<ShaderOptionGroupLayout>& shaderOptionGroupLayout);
        void SetShaderOptionDefaultValue(const VQ::Name& optionName, const VQ::Name& optionValue);

        void BeginAPI(VQ::Crc32 apiType);
        void BeginSupervariant(const VQ::Name& name);
        //! Copies the layouts and finalizes each; every entry must be a layout.
        void SetSrgLayoutList(const ShaderResourceGroupLayoutList& srgLayoutList);
        void SetPipelineLayout(VQStd::intrusive_ptr<VQ::RHI::PipelineLayoutDescriptor> pipelineLayoutDescriptor);
        void SetInputContract(const ShaderInputContract& contract);
        void SetOutputContract(const ShaderOutputContract& contract);
        void SetRenderStates(const VQ::RHI::RenderStates& renderStates);
        void SetShaderStageAttributeMapList(const ShaderStageAttributeMapList& shaderStageAttributeMapList);
        void SetRootShaderVariantAsset(VQ::Data::Asset<ShaderVariantAsset> shaderVariantAsset);
        void SetUseSpecializationConstants(bool useSpecializationConstants);
        bool EndSupervariant();
        bool EndAPI();

        //! Needs no EndAPI; a supervariant still open is ended first, and one that fails its checks fails the End.
        bool End(VQ::Data::Asset<ShaderAsset>& shaderAsset);

        //! Starts a copy of `sourceShaderAsset` holding only the APIs of `platformInterfaces`; finish with End.
        void Clone(const VQ::Data::AssetId& assetId, const ShaderAsset& sourceShaderAsset, const VQStd::vector<ShaderSupervariant>& supervariants,
            const VQStd::vector<VQ::RHI::ShaderPlatformInterface*>& platformInterfaces);

    private:
        //! The open supervariant; reports with the calling step's name when there is none.
        ShaderAsset::Supervariant* CurrentSupervariant(const char* stepName);

        ShaderAsset::Supervariant* m_currentSupervariant = nullptr;
        std::optional<ShaderOptionGroup> m_defaultShaderOptionGroup;
    };
} // namespace VQ::RPI
