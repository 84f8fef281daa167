/*
 * Defines what a material type saves, answers SRG layout queries through the shaders recorded for
 * them, and keeps its shader collections current as shader assets load or reload. A type read from
 * disk is put on AssetInitBus by the handler's LoadAssetData; PostLoadInit then builds the shader
 * option groups, listens for each shader's asset events and leaves that bus. A type assembled in
 * memory reaches the same PostLoadInit through SetReady. Ready and reload events both end in
 * ReinitializeAsset, which offers the new shader to the general collection and to that of each
 * material pipeline.
 */
#include <Lumora/RPI.Reflect/Material/MaterialTypeAsset.h>

#include <Lumora/RPI.Reflect/Shader/ShaderReloadDebugTracker.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    namespace
    {
        constexpr uint32_t MaterialSrgBindingSlot = 2;
        constexpr uint32_t ObjectSrgBindingSlot = 1;

        // The layout lookups return by reference, so their "no layout" answer has to outlive the
        // call; a local null pointer would dangle.
        const MaterialTypeAsset::SrgLayoutPtr& NullSrgLayout()
        {
            static const MaterialTypeAsset::SrgLayoutPtr s_null;
            return s_null;
        }

        // The range check is an assert alone and the index comes back unclamped, so a caller must
        // compare it with DrawItemTypeCount before indexing an array.
        uint32_t DrawItemIndex(ShaderCollection::Item::DrawItemType drawItemType)
        {
            const auto index = static_cast<uint32_t>(drawItemType);
            VQ_Assert(index < MaterialTypeAsset::DrawItemTypeCount, "out of range");
            return index;
        }
    } // namespace

    void UvNamePair::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<UvNamePair>()
                ->Version(1)
                ->Field("ShaderInput", &UvNamePair::m_shaderInput)
                ->Field("UvName", &UvNamePair::m_uvName);
        }
    }

    void MaterialTypeAsset::Reflect(VQ::ReflectContext* context)
    {
        MaterialShaderParameterLayout::Reflect(context);
        MaterialVersionUpdates::Reflect(context);
        UvNamePair::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<MaterialPipelinePayload>()
                ->Version(1)
                ->Field("MaterialPropertiesLayout", &MaterialPipelinePayload::m_materialPropertiesLayout)
                ->Field("DefaultPropertyValues", &MaterialPipelinePayload::m_defaultPropertyValues)
                ->Field("ShaderCollection", &MaterialPipelinePayload::m_shaderCollection)
                ->Field("MaterialFunctors", &MaterialPipelinePayload::m_materialFunctors);
            // The bus connections and m_isNonSerializedDataInitialized are not among these fields.
            // They belong to the live object and are set up again by PostLoadInit after a load.
            serializeContext->Class<MaterialTypeAsset, VQ::Data::AssetData>()
                ->Version(10)
                ->Field("Version", &MaterialTypeAsset::m_version)
                ->Field("VersionUpdates", &MaterialTypeAsset::m_materialVersionUpdates)
                ->Field("GeneralShaderCollection", &MaterialTypeAsset::m_generalShaderCollection)
                ->Field("MaterialFunctors", &MaterialTypeAsset::m_materialFunctors)
                ->Field("ShaderWithMaterialSrg", &MaterialTypeAsset::m_shaderWithMaterialSrg)
                ->Field("ShaderWithObjectSrg", &MaterialTypeAsset::m_shaderWithObjectSrg)
                ->Field("MaterialPropertiesLayout", &MaterialTypeAsset::m_materialPropertiesLayout)
                ->Field("DefaultPropertyValues", &MaterialTypeAsset::m_defaultPropertyValues)
                ->Field("MaterialPipelinePayloads", &MaterialTypeAsset::m_materialPipelinePayloads)
                ->Field("UvNameMap", &MaterialTypeAsset::m_uvNameMap)
                ->Field("MaterialShaderParameterLayout", &MaterialTypeAsset::m_materialShaderParameterLayout);
        }
        ShaderCollection::Reflect(context);
    }

    MaterialTypeAsset::~MaterialTypeAsset()
    {
        // Both buses are left before the members go, so no event can be delivered to an asset that
        // is being destroyed.
        VQ::Data::AssetBus::MultiHandler::BusDisconnect();
        AssetInitBus::Handler::BusDisconnect();
    }

    // One shader is recorded for each draw item type, so the object SRG may differ between types.
    // An out-of-range type yields an empty asset, which FindSrgLayout turns into a null layout.
    const VQ::Data::Asset<ShaderAsset>& MaterialTypeAsset::GetShaderAssetForObjectSrg(ShaderCollection::Item::DrawItemType drawItemType) const
    {
        const uint32_t index = DrawItemIndex(drawItemType);
        static const VQ::Data::Asset<ShaderAsset> s_none;
        return index < DrawItemTypeCount ? m_shaderWithObjectSrg[index] : s_none;
    }

    // The result is a reference to a pointer that may itself be null, when no loaded shader is
    // recorded, so callers test the pointer before using the layout.
    const MaterialTypeAsset::SrgLayoutPtr& MaterialTypeAsset::FindSrgLayout(
        const VQ::Data::Asset<ShaderAsset>& shader, uint32_t bindingSlot, SupervariantIndex supervariantIndex) const
    {
        // A shader that was never recorded is not loaded on demand.
        if (!shader.Get())
        {
            return NullSrgLayout();
        }
        return shader->FindShaderResourceGroupLayout(bindingSlot, supervariantIndex);
    }

    const MaterialTypeAsset::SrgLayoutPtr& MaterialTypeAsset::FindSrgLayout(
        const VQ::Data::Asset<ShaderAsset>& shader, uint32_t bindingSlot, const VQ::Name& supervariantName) const
    {
        if (!shader.Get())
        {
            return NullSrgLayout();
        }
        // The shader itself turns the name into an index, so the null test above has to come
        // before this lookup as well as before the layout query.
        return shader->FindShaderResourceGroupLayout(bindingSlot, shader->GetSupervariantIndex(supervariantName));
    }

    const MaterialTypeAsset::SrgLayoutPtr& MaterialTypeAsset::GetMaterialSrgLayout(SupervariantIndex supervariantIndex) const
    {
        return FindSrgLayout(m_shaderWithMaterialSrg, MaterialSrgBindingSlot, supervariantIndex);
    }

    const MaterialTypeAsset::SrgLayoutPtr& MaterialTypeAsset::GetMaterialSrgLayout(const VQ::Name& supervariantName) const
    {
        return FindSrgLayout(m_shaderWithMaterialSrg, MaterialSrgBindingSlot, supervariantName);
    }

    const MaterialTypeAsset::SrgLayoutPtr& MaterialTypeAsset::GetMaterialSrgLayout() const
    {
        // Callers that name no supervariant get the one at index 0.
        return GetMaterialSrgLayout(SupervariantIndex(0));
    }

    const MaterialTypeAsset::SrgLayoutPtr& MaterialTypeAsset::GetObjectSrgLayout(
        SupervariantIndex supervariantIndex, ShaderCollection::Item::DrawItemType drawItemType) const
    {
        return FindSrgLayout(GetShaderAssetForObjectSrg(drawItemType), ObjectSrgBindingSlot, supervariantIndex);
    }

    const MaterialTypeAsset::SrgLayoutPtr& MaterialTypeAsset::GetObjectSrgLayout(
        const VQ::Name& supervariantName, ShaderCollection::Item::DrawItemType drawItemType) const
    {
        return FindSrgLayout(GetShaderAssetForObjectSrg(drawItemType), ObjectSrgBindingSlot, supervariantName);
    }

    const MaterialTypeAsset::SrgLayoutPtr& MaterialTypeAsset::GetObjectSrgLayout(ShaderCollection::Item::DrawItemType drawItemType) const
    {
        return GetObjectSrgLayout(SupervariantIndex(0), drawItemType);
    }

    bool MaterialTypeAsset::ApplyPropertyRenames(VQ::Name& propertyId) const
    {
        return m_materialVersionUpdates.ApplyPropertyRenames(propertyId);
    }

    // Visits the general collection first, under an empty pipeline name, then each pipeline's
    // collection. The index restarts at 0 in every collection, so an item is identified by name
    // and index together: two general shaders and one in pipeline P arrive as ("", 0), ("", 1) and
    // (P, 0). The callback's return value is not looked at, so returning false does not stop the
    // walk.
    void MaterialTypeAsset::ForAllShaderItems(const ShaderItemCallback& callback)
    {
        uint32_t index = 0;
        for (ShaderCollection::Item& item : m_generalShaderCollection)
        {
            callback(VQ::Name(), item, index++);
        }
        for (auto& [pipelineName, payload] : m_materialPipelinePayloads)
        {
            index = 0;
            for (ShaderCollection::Item& item : payload.m_shaderCollection)
            {
                callback(pipelineName, item, index++);
            }
        }
    }

    // The flag is set after every collection has succeeded. If one fails, the flag stays clear and
    // a later call starts over from the general collection; once it is set, further calls return
    // at once.
    bool MaterialTypeAsset::InitializeNonSerializedData()
    {
        if (m_isNonSerializedDataInitialized)
        {
            return true;
        }
        if (!m_generalShaderCollection.InitializeShaderOptionGroups())
        {
            return false;
        }
        for (auto& [pipelineName, payload] : m_materialPipelinePayloads)
        {
            if (!payload.m_shaderCollection.InitializeShaderOptionGroups())
            {
                return false;
            }
        }
        m_isNonSerializedDataInitialized = true;
        return true;
    }

    // Finishes a type built in memory, which has not been through LoadAssetData and so does its
    // post-load work by a direct call.
    void MaterialTypeAsset::SetReady()
    {
        ExchangeStatus(VQ::Data::AssetStatus::Ready);
        PostLoadInit();
    }

    bool MaterialTypeAsset::PostLoadInit()
    {
        InitializeNonSerializedData();
        // Shaders that are not ready yet are picked up by their ready event.
        for (const ShaderCollection::Item& item : m_generalShaderCollection)
        {
            // The shader's asset id is the bus address, so this asset hears about the shaders it
            // uses and not about other assets.
            VQ::Data::AssetBus::MultiHandler::BusConnect(item.GetShaderAsset().GetId());
        }
        for (const auto& [pipelineName, payload] : m_materialPipelinePayloads)
        {
            for (const ShaderCollection::Item& item : payload.m_shaderCollection)
            {
                VQ::Data::AssetBus::MultiHandler::BusConnect(item.GetShaderAsset().GetId());
            }
        }
        // The post-load work is done, so the connection made in LoadAssetData is given up.
        AssetInitBus::Handler::BusDisconnect();
        return true;
    }

    void MaterialTypeAsset::OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        ShaderReloadDebugTracker::ScopedSection section(
            "{%p}->MaterialTypeAsset::OnAssetReloaded %s", static_cast<void*>(this), asset.GetHint().c_str());
        ReinitializeAsset(asset);
    }

    void MaterialTypeAsset::OnAssetReady(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        ShaderReloadDebugTracker::ScopedSection section("{%p}->MaterialTypeAsset::OnAssetReady %s", static_cast<void*>(this), asset.GetHint().c_str());
        ReinitializeAsset(asset);
    }

    void MaterialTypeAsset::ReinitializeAsset(const VQ::Data::Asset<VQ::Data::AssetData>& asset)
    {
        // Only shader data can take an item's place; anything else under the same id is left alone.
        VQ::Data::Asset<ShaderAsset> shaderAsset;
        // The event carries an untyped asset, so a typed reference is put together by hand: id,
        // type and hint first, then the data, which SetData can refuse.
        shaderAsset.m_assetId = asset.GetId();
        shaderAsset.SetType(VqTypeInfo<ShaderAsset>::Uuid());
        shaderAsset.SetHint(asset.GetHint());
        // Without data the type test is skipped, and the reference goes on with just its id, type
        // and hint.
        if (asset.GetData() && !shaderAsset.SetData(asset.GetData()))
        {
            return;
        }
        m_generalShaderCollection.TryReplaceShaderAsset(shaderAsset);
        for (auto& [pipelineName, payload] : m_materialPipelinePayloads)
        {
            payload.m_shaderCollection.TryReplaceShaderAsset(shaderAsset);
        }
    }

    // Any base result other than LoadComplete is turned into an error, and so is data that is not
    // a MaterialTypeAsset. Both cases return before the bus connection is made.
    VQ::Data::AssetHandler::LoadResult MaterialTypeAssetHandler::LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset,
        std::shared_ptr<VQ::Data::AssetDataStream> stream, const VQ::Data::AssetFilterCB& assetLoadFilterCB)
    {
        if (Base::LoadAssetData(asset, stream, assetLoadFilterCB) != LoadResult::LoadComplete)
        {
            return LoadResult::Error;
        }
        auto* materialTypeAsset = VQ::RttiCast<MaterialTypeAsset>(asset.GetData());
        if (!materialTypeAsset)
        {
            return LoadResult::Error;
        }
        // From here the asset waits on the init bus, and PostLoadInit drops the connection when it
        // has run.
        materialTypeAsset->AssetInitBus::Handler::BusConnect();
        return LoadResult::LoadComplete;
    }
} // namespace VQ::RPI
