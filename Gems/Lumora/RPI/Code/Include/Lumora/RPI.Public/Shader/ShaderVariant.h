#pragma once
// One variant of a shader at run time: a supervariant of a shader asset with
// one of its variant assets (the root or a baked one). It fills pipeline-state
// descriptors with the supervariant's layout and render states, the variant's
// stage functions and, where the supervariant specializes, one constant per
// specializable option. A default variant has no assets and must not be
// configured; Init makes it usable and may run again. Not locked: the shader
// that caches variants guards them.

#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroup.h>
#include <Lumora/RPI.Reflect/Shader/ShaderVariantAsset.h>

#include <Lumora/RHI/PipelineStateDescriptor.h>

#include <VqCore/Asset/AssetCommon.h>

namespace VQ::RPI
{
    class ShaderVariant
    {
    public:
        ShaderVariant() = default;
        ShaderVariant(const ShaderVariant&) = default;
        ShaderVariant& operator=(const ShaderVariant&) = default;
        virtual ~ShaderVariant() = default;

        //! Takes the assets and the supervariant's layout, render states and specialization choice; false, with the
        //! variant unchanged, for a shader asset that holds no data.
        bool Init(const VQ::Data::Asset<ShaderAsset>& shaderAsset, const VQ::Data::Asset<ShaderVariantAsset>& shaderVariantAsset,
            SupervariantIndex supervariantIndex);

        //! A descriptor of another pipeline kind is reported and still filled as far as the variant allows;
        //! specialization constants take the group's values, unspecified options at their defaults.
        void ConfigurePipelineState(VQ::RHI::PipelineStateDescriptor& descriptor, const ShaderOptionGroup& shaderOptions) const;
        void ConfigurePipelineState(VQ::RHI::PipelineStateDescriptor& descriptor, const ShaderVariantId& shaderVariantId) const;
        //! Every option the supervariant specializes is reported and takes its default value.
        void ConfigurePipelineState(VQ::RHI::PipelineStateDescriptor& descriptor) const;

        bool IsFullySpecialized() const;
        //! Asks the shader asset anew, not the choice taken at Init.
        bool UseSpecializationConstants() const;
        //! Whether the variant key must reach the shader through the fallback constant.
        bool UseKeyFallback() const;

        const VQ::Data::Asset<ShaderAsset>& GetShaderAsset() const { return m_shaderAsset; }
        const VQ::Data::Asset<ShaderVariantAsset>& GetShaderVariantAsset() const { return m_shaderVariantAsset; }
        ShaderVariantStableId GetStableId() const;
        const ShaderVariantId& GetShaderVariantId() const;
        SupervariantIndex GetSupervariantIndex() const { return m_supervariantIndex; }
        VQ::RHI::PipelineStateType GetPipelineStateType() const { return m_pipelineStateType; }
        bool IsRootVariant() const { return GetStableId() == RootShaderVariantStableId; }

    private:
        //! The shader asset's option layout, shared with every option group built on it.
        ShaderOptionGroup::LayoutPtr GetOptionLayout() const;

        VQ::Data::Asset<ShaderAsset> m_shaderAsset;
        VQ::RHI::PipelineStateType m_pipelineStateType = VQ::RHI::PipelineStateType::Count;
        //! Shared with the descriptors it configures, which hold it as a mutable pointer; nobody changes it.
        VQ::RHI::Ptr<VQ::RHI::PipelineLayoutDescriptor> m_pipelineLayoutDescriptor;
        VQ::Data::Asset<ShaderVariantAsset> m_shaderVariantAsset;
        const VQ::RHI::RenderStates* m_renderStates = nullptr;
        SupervariantIndex m_supervariantIndex;
        bool m_useSpecializationConstants = false;
    };
} // namespace VQ::RPI
