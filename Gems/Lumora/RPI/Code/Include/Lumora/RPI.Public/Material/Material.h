#pragma once
// The runtime instance of a material product: its current property values,
// its own copies of the shaders that draw it (so options and enable flags are
// per material), one state per material pipeline, and its registration with
// the material system (type and instance ids, SRG, shader parameter values).
// Compile pushes the dirty properties through their output connections and
// through the material type's functors. A reload of one of its shaders
// re-initialises it, keeping the property values whose names still exist.
//
// Change ids: the current id moves with every accepted property change and
// every Init; Compile brings the compiled id up to it, and the material system
// uploads parameters whenever the current id differs from what it last saw.
//
// Threads: only the shader-variant-ready event is locked; everything else is
// serialised by the caller.

#include <Lumora/RPI.Public/Material/MaterialInstanceData.h>
#include <Lumora/RPI.Public/Material/MaterialPipelineState.h>
#include <Lumora/RPI.Public/Material/MaterialPropertyCollection.h>
#include <Lumora/RPI.Public/Material/MaterialShaderParameter.h>
#include <Lumora/RPI.Public/Shader/ShaderReloadNotificationBus.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Reflect/Material/MaterialAsset.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyDescriptor.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyPsoHandling.h>
#include <Lumora/RPI.Reflect/Material/ShaderCollection.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupLayout.h>

#include <Lumora/RHI.Reflect/ResultCode.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <cstdint>
#include <mutex>
#include <thread>

namespace VQ::RHI
{
    class ShaderResourceGroup;
}

namespace VQ::RPI
{
    class ShaderOptionGroup;

    class alignas(16) Material
        : public Data::InstanceData
        , public ShaderReloadNotificationBus::MultiHandler
    {
    public:
        VQ_RTTI(Material, "{1A7D2B4C-9E36-4F58-8C01-D2B5E7A9F340}");
        VQ_CLASS_ALLOCATOR(Material, VQ::SystemAllocator);

        using ChangeId = uint64_t;
        using OnMaterialShaderVariantReadyEvent = VQ::Event<>;

        //! The shared material of the asset; null when the asset does not become ready or Init fails.
        static Data::Instance<Material> FindOrCreate(const Data::Asset<MaterialAsset>& materialAsset);
        //! A new material that no other request shares, even for the same asset.
        static Data::Instance<Material> Create(const Data::Asset<MaterialAsset>& materialAsset);
        //! The instance database's create function: a material, or null when Init fails.
        static Data::Instance<Material> CreateInternal(MaterialAsset& materialAsset);

        Material() = default;
        ~Material() override;
        Material(const Material&) = delete;
        Material& operator=(const Material&) = delete;

        //! Registers with the material system, copies the asset's shaders and values, and compiles once.
        RHI::ResultCode Init(MaterialAsset& materialAsset);

        //! Applies the dirty properties; false, with nothing processed, while the asset is not ready.
        bool Compile();
        bool NeedsCompile() const { return m_compiledChangeId != m_currentChangeId; }
        bool CanCompile() const { return m_materialAsset.IsReady(); }
        ChangeId GetCurrentChangeId() const { return m_currentChangeId; }

        //! True, and the change id moved, only when the collection stored the value.
        template<class T, class = std::enable_if_t<MaterialPropertyCollection::IsTypedValue<T>>>
        bool SetPropertyValue(MaterialPropertyIndex index, const T& value)
        {
            return Changed(m_materialProperties.SetPropertyValue(index, value));
        }
        bool SetPropertyValue(MaterialPropertyIndex index, const MaterialPropertyValue& value)
        {
            return Changed(m_materialProperties.SetPropertyValue(index, value));
        }
        template<class T, class = std::enable_if_t<MaterialPropertyCollection::IsTypedValue<T>>>
        const T& GetPropertyValue(MaterialPropertyIndex index) const
        {
            return m_materialProperties.GetPropertyValue<T>(index);
        }
        const MaterialPropertyValue& GetPropertyValue(MaterialPropertyIndex index) const { return m_materialProperties.GetPropertyValue(index); }
        const VQStd::vector<MaterialPropertyValue>& GetPropertyValues() const { return m_materialProperties.GetPropertyValues(); }
        const MaterialPropertyCollection& GetPropertyCollection() const { return m_materialProperties; }
        const MaterialPropertyFlags& GetPropertyDirtyFlags() const { return m_materialProperties.GetPropertyDirtyFlags(); }
        MaterialPropertyCollection::LayoutPtr GetMaterialPropertiesLayout() const { return m_materialProperties.GetMaterialPropertiesLayout(); }

        //! The property's index; a name the material type renamed is found under its new name, with a warning.
        MaterialPropertyIndex FindPropertyIndex(const VQ::Name& propertyId, bool* wasRenamed = nullptr, VQ::Name* newName = nullptr) const;

        const ShaderCollection& GetGeneralShaderCollection() const { return m_generalShaderCollection; }
        //! The pipeline's copy, or one shared empty collection for a pipeline without state.
        const ShaderCollection& GetShaderCollection(const VQ::Name& materialPipelineName) const;
        //! The general items under the empty name, then each pipeline's; stops when the callback answers false.
        void ForAllShaderItems(const VQStd::function<bool(const VQ::Name& materialPipelineName, const ShaderCollection::Item& item)>& callback) const;
        //! A callback may let go of the last reference to the material (it ends once the walk is done) or initialise it
        //! again (the walk ends there: the items it would visit next were replaced).
        void ForAllShaderItemsWriteable(const VQStd::function<bool(ShaderCollection::Item& item)>& callback);

        bool MaterialOwnsShaderOption(const VQ::Name& shaderOptionName) const;
        //! Sets an option the material does not own in every shader that has it: the number of shaders changed,
        //! or a failure (nothing changed) when the material owns it.
        VQ::Outcome<uint32_t, void> SetSystemShaderOption(const VQ::Name& shaderOptionName, ShaderOptionValue value);
        //! Applies the shader system's global options; options the material owns are kept, with a warning.
        void ApplyGlobalShaderOptions();

        void SetPsoHandlingOverride(MaterialPropertyPsoHandling psoHandlingOverride) { m_psoHandlingOverride = psoHandlingOverride; }

        Data::Instance<ShaderResourceGroup> GetShaderResourceGroup() const { return m_materialInstanceData.m_shaderResourceGroup; }
        VQStd::intrusive_ptr<MaterialShaderParameter> GetMaterialShaderParameter() const { return m_materialInstanceData.m_materialShaderParameter; }
        const RHI::ShaderResourceGroup* GetRHIShaderResourceGroup() const { return m_rhiShaderResourceGroup; }
        //! For the material instance handler: the group this registered material shares was made anew, and the
        //! material draws with that one from now on.
        void SetSharedShaderResourceGroup(const Data::Instance<ShaderResourceGroup>& group);
        //! For the material instance handler: it stopped, and the ids it gave this material are void. The material keeps
        //! its SRG and gives nothing back when it dies (a later run may hand the ids out again); its shader parameters,
        //! which followed the handler's copy of the type's layout, take no more values.
        void ForgetRegistration();
        int32_t GetMaterialTypeId() const { return m_materialInstanceData.m_materialTypeId; }
        int32_t GetMaterialInstanceId() const { return m_materialInstanceData.m_materialInstanceId; }
        bool UsesSceneMaterialSrg() const { return m_materialInstanceData.m_usesSceneMaterialSrg; }
        const Data::Asset<MaterialAsset>& GetAsset() const { return m_materialAsset; }

        //! The handler is called whenever one of the material's shader variants is re-initialised.
        void ConnectEvent(OnMaterialShaderVariantReadyEvent::Handler& handler);

        // Shader reload notifications.
        void OnShaderReinitialized(const Shader& shader) override;
        void OnShaderAssetReinitialized(const Data::Asset<ShaderAsset>& shaderAsset) override;
        void OnShaderVariantReinitialized(const ShaderVariant& shaderVariant) override;

    private:
        bool Changed(bool changed)
        {
            if (changed)
            {
                ++m_currentChangeId;
            }
            return changed;
        }

        //! Gives the registration back to the material system, while it still exists.
        void ReleaseRegistration();
        void ReInitKeepPropertyValues();
        //! The walk of both ForAllShaderItems, over a const or a writable material.
        template<class Self, class Call>
        static void WalkShaderItems(Self& material, Call&& call);

        void ProcessDirectConnections();
        void ProcessInternalDirectConnections();
        void ProcessMaterialFunctors();
        void ProcessInternalMaterialFunctors();
        MaterialPropertyPsoHandling CurrentPsoHandling() const;

        //! Each answers false when the connection is of another kind.
        bool TryApplyPropertyConnectionToShaderInput(const MaterialPropertyValue& value, const MaterialPropertyOutputId& connection);
        bool TryApplyPropertyConnectionToShaderOption(const MaterialPropertyValue& value, const MaterialPropertyOutputId& connection);
        bool TryApplyPropertyConnectionToShaderEnable(const MaterialPropertyValue& value, const MaterialPropertyOutputId& connection);
        bool TryApplyPropertyConnectionToInternalProperty(const MaterialPropertyValue& value, const MaterialPropertyOutputId& connection);
        //! The connected shader item, or null when its pipeline has no state or the index is outside its collection.
        ShaderCollection::Item* FindConnectedShaderItem(const MaterialPropertyOutputId& connection);

        bool SetShaderParameterValue(const MaterialShaderParameterLayout::Index& index, const MaterialPropertyValue& value);
        static bool SetShaderOption(ShaderOptionGroup& options, ShaderOptionIndex optionIndex, const MaterialPropertyValue& value);

        Data::Asset<MaterialAsset> m_materialAsset{ Data::AssetLoadBehavior::PreLoad };
        MaterialInstanceData m_materialInstanceData;
        const RHI::ShaderResourceGroup* m_rhiShaderResourceGroup = nullptr;
        MaterialPropertyCollection m_materialProperties;
        ShaderCollection m_generalShaderCollection;
        MaterialPipelineStateMap m_materialPipelineData;
        ChangeId m_currentChangeId = 1;
        ChangeId m_compiledChangeId = 0;
        bool m_isInitializing = false;
        //! Counts the initialisations: a walk over the shader items learns that the items it walks were replaced.
        uint64_t m_initializations = 0;
        MaterialPropertyPsoHandling m_psoHandlingOverride = MaterialPropertyPsoHandling::Warning;
        std::recursive_mutex m_shaderVariantReadyEventMutex;
        OnMaterialShaderVariantReadyEvent m_shaderVariantReadyEvent;
        //! While the handlers run they are held in a local event, the member being empty: a variant reinitialised
        //! again from inside one of them, on that thread, must reach them there.
        const OnMaterialShaderVariantReadyEvent* m_signallingShaderVariantReady = nullptr;
        std::thread::id m_signallingShaderVariantReadyThread;
    };
} // namespace VQ::RPI
