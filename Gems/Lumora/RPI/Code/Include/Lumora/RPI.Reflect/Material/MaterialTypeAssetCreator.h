#pragma once
// Builds a material type asset step by step and checks every step: shaders and
// the SRG layouts they imply, option claims, functors, UV names, the material
// shader parameter layout, the version and its updates. Problems are reported
// under "MaterialTypeAsset" and counted; after the first counted error every
// later step refuses and End fails.

#include <Lumora/RPI.Reflect/Asset/AssetCreator.h>
#include <Lumora/RPI.Reflect/Image/AttachmentImageAsset.h>
#include <Lumora/RPI.Reflect/Image/ImageAsset.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAsset.h>

namespace VQ::RPI
{
    class MaterialTypeAssetCreator : public AssetCreator<MaterialTypeAsset>
    {
    public:
        MaterialTypeAssetCreator() = default;
        ~MaterialTypeAssetCreator();
        MaterialTypeAssetCreator(const MaterialTypeAssetCreator&) = delete;
        MaterialTypeAssetCreator& operator=(const MaterialTypeAssetCreator&) = delete;

        void Begin(const VQ::Data::AssetId& assetId);
        //! False, and `result` untouched, when the build failed.
        bool End(VQ::Data::Asset<MaterialTypeAsset>& result);

        //! An empty pipeline name means the general shaders; any other creates that pipeline's payload.
        void AddShader(const VQ::Data::Asset<ShaderAsset>& shaderAsset, const ShaderVariantId& shaderVariantId = ShaderVariantId(),
            const VQ::Name& shaderTag = VQ::Name(), ShaderCollection::Item::DrawItemType drawItemType = ShaderCollection::Item::DrawItemType::Raster,
            const VQ::Name& materialPipelineName = VQ::Name());
        void AddUvName(const VQ::RHI::ShaderSemantic& shaderInput, const VQ::Name& uvName);
        //! Every shader item that declares the option lets the material own it.
        void ClaimShaderOptionOwnership(const VQ::Name& shaderOptionName);
        void AddMaterialFunctor(const VQStd::intrusive_ptr<MaterialFunctor>& functor, const VQ::Name& materialPipelineName = VQ::Name());

        //! The layout of the main properties' shader inputs and the general functors' parameters; the caller sets it.
        MaterialShaderParameterLayout CreateMaterialShaderParameterLayout();
        void SetMaterialShaderParameterLayout(MaterialShaderParameterLayout layout);
        const MaterialShaderParameterLayout& GetMaterialShaderParameterLayout() const;
        //! Binds the set layout to the material SRG and points every shader-input connection and functor at its parameter.
        //! A functor's connection may add functors (they are connected in the same pass, after the others), end the
        //! build or destroy the creator (the pass stops there).
        void UpdateShaderParameterConnections();

        void SetVersion(uint32_t version);
        void AddVersionUpdate(const MaterialVersionUpdate& materialVersionUpdate);

        const VQ::RHI::ShaderResourceGroupLayout* GetMaterialShaderResourceGroupLayout() const { return m_materialShaderResourceGroupLayout; }

        //! False, with an error, while a property is still open.
        bool ValidateEndMaterialProperty();

        // Properties, one open at a time: an empty pipeline name means a main property, any other an internal
        // property of that pipeline (its payload created on first use).
        void BeginMaterialProperty(const VQ::Name& materialPropertyName, MaterialPropertyDataType dataType,
            const VQ::Name& materialPipelineName = VQ::Name());
        void ConnectMaterialPropertyToShaderParameter(const VQ::Name& shaderInputName);
        void ConnectMaterialPropertyToShaderOptions(const VQ::Name& shaderOptionName);
        void ConnectMaterialPropertyToShaderEnabled(const VQ::Name& shaderTag);
        void ConnectMaterialPropertyToInternalProperty(const VQ::Name& internalPropertyName);
        void SetMaterialPropertyEnumNames(const VQStd::vector<VQStd::string>& enumNames);
        void EndMaterialProperty();

        //! Default values of properties already ended.
        void SetPropertyValue(const VQ::Name& name, const MaterialPropertyValue& value, const VQ::Name& materialPipelineName = VQ::Name());
        void SetPropertyValue(const VQ::Name& name, const VQ::Data::Asset<ImageAsset>& imageAsset, const VQ::Name& materialPipelineName = VQ::Name());
        void SetPropertyValue(
            const VQ::Name& name, const VQ::Data::Asset<StreamingImageAsset>& imageAsset, const VQ::Name& materialPipelineName = VQ::Name());
        void SetPropertyValue(
            const VQ::Name& name, const VQ::Data::Asset<AttachmentImageAsset>& imageAsset, const VQ::Name& materialPipelineName = VQ::Name());

        //! The main layout, or an existing pipeline's; null for a pipeline with no payload.
        const MaterialPropertiesLayout* GetMaterialPropertiesLayout(const VQ::Name& materialPipelineName = VQ::Name()) const;

    private:
        bool ValidateBeginMaterialProperty();
        void AddMaterialProperty(MaterialPropertyDescriptor&& materialProperty, const VQ::Name& materialPipelineName);
        bool PropertyCheck(const VQ::Uuid& typeId, const VQ::Name& name, const VQ::Name& materialPipelineName);

        MaterialTypeAsset::MaterialPipelinePayload& GetMaterialPipelinePayload(const VQ::Name& materialPipelineName);
        bool UpdateShaderAssetForShaderResourceGroup(VQ::Data::Asset<ShaderAsset>& srgShaderAssetToUpdate,
            const VQ::Data::Asset<ShaderAsset>& newShaderAsset, uint32_t bindingSlot, const char* srgDebugName);
        void CacheMaterialSrgLayout();
        bool ValidateMaterialVersion();

        MaterialPropertiesLayout* m_materialPropertiesLayout = nullptr;
        const VQ::RHI::ShaderResourceGroupLayout* m_materialShaderResourceGroupLayout = nullptr;
        MaterialPropertyDescriptor m_wipMaterialProperty;
        VQ::Name m_wipMaterialPropertyPipeline;
        //! Raised by the destructor for the innermost connection pass that runs the functors.
        bool* m_destroyedWhileConnecting = nullptr;
    };
} // namespace VQ::RPI
