/*
 * Holds a material as a reference to its material type plus one value for each property, in the
 * order of the type's property layout. Questions about shaders, functors and layouts are passed on
 * to the type through MaterialType(). During a build the values sit by name in
 * m_namedPropertyValues; Finalize applies the type's version updates and then turns the names into
 * the index-ordered m_propertyValues, the list that is serialized. A loaded asset is connected to
 * AssetInitBus by MaterialAssetHandler and leaves it in PostLoadInit or in the destructor.
 */
#include <Lumora/RPI.Reflect/Material/MaterialAsset.h>

#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/std/string/string.h>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* Window = "MaterialAsset";

        // Null counts as not ready, so the result of Get() can be passed in unchecked.
        bool IsReadyStatus(const VQ::Data::AssetData* data)
        {
            return data && data->IsReady();
        }
    } // namespace

    void MaterialAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The named values and the m_typeDataInitialized flag are not registered: the names
            // are only input for Finalize, and the flag has to be worked out again after a load.
            serializeContext->Class<MaterialAsset, VQ::Data::AssetData>()
                ->Version(15)
                ->Field("materialTypeAsset", &MaterialAsset::m_materialTypeAsset)
                ->Field("materialTypeVersion", &MaterialAsset::m_materialTypeVersion)
                ->Field("propertyValues", &MaterialAsset::m_propertyValues);
        }
    }

    MaterialAsset::MaterialAsset()
    {
        m_materialTypeAsset.SetType(VqTypeInfo<MaterialTypeAsset>::Uuid());
        m_materialTypeAsset.SetAutoLoadBehavior(VQ::Data::AssetLoadBehavior::PreLoad);
    }

    // An asset destroyed after LoadAssetData but before PostLoadInit is still connected, so it has
    // to leave the bus here.
    MaterialAsset::~MaterialAsset()
    {
        AssetInitBus::Handler::BusDisconnect();
    }

    // The forwarding getters below share this one answer to a missing type: an assert, then an
    // empty type that lives as long as the program. Data that exists but is not ready is returned
    // as it is. The reference can be used either way, but pointers read through it, such as the
    // properties layout, may be null.
    const MaterialTypeAsset& MaterialAsset::MaterialType() const
    {
        if (const MaterialTypeAsset* type = m_materialTypeAsset.Get())
        {
            return *type;
        }
        VQ_Assert(false, "Asset %s (%s) is not loaded", m_materialTypeAsset.GetId().ToFixedString().c_str(), m_materialTypeAsset.GetHint().c_str());
        // An empty type answers every forwarded question with nothing rather than a crash.
        static const MaterialTypeAsset s_unloaded;
        return s_unloaded;
    }

    const ShaderCollection& MaterialAsset::GetGeneralShaderCollection() const
    {
        return MaterialType().GetGeneralShaderCollection();
    }

    const MaterialFunctorList& MaterialAsset::GetMaterialFunctors() const
    {
        return MaterialType().GetMaterialFunctors();
    }

    const MaterialTypeAsset::MaterialPipelineMap& MaterialAsset::GetMaterialPipelinePayloads() const
    {
        return MaterialType().GetMaterialPipelinePayloads();
    }

    const MaterialTypeAsset::SrgLayoutPtr& MaterialAsset::GetMaterialSrgLayout(SupervariantIndex supervariantIndex) const
    {
        return MaterialType().GetMaterialSrgLayout(supervariantIndex);
    }

    const MaterialTypeAsset::SrgLayoutPtr& MaterialAsset::GetMaterialSrgLayout(const VQ::Name& supervariantName) const
    {
        return MaterialType().GetMaterialSrgLayout(supervariantName);
    }

    const MaterialTypeAsset::SrgLayoutPtr& MaterialAsset::GetMaterialSrgLayout() const
    {
        return MaterialType().GetMaterialSrgLayout();
    }

    const MaterialTypeAsset::SrgLayoutPtr& MaterialAsset::GetObjectSrgLayout(
        SupervariantIndex supervariantIndex, ShaderCollection::Item::DrawItemType drawItemType) const
    {
        return MaterialType().GetObjectSrgLayout(supervariantIndex, drawItemType);
    }

    const MaterialTypeAsset::SrgLayoutPtr& MaterialAsset::GetObjectSrgLayout(
        const VQ::Name& supervariantName, ShaderCollection::Item::DrawItemType drawItemType) const
    {
        return MaterialType().GetObjectSrgLayout(supervariantName, drawItemType);
    }

    const MaterialTypeAsset::SrgLayoutPtr& MaterialAsset::GetObjectSrgLayout(ShaderCollection::Item::DrawItemType drawItemType) const
    {
        return MaterialType().GetObjectSrgLayout(drawItemType);
    }

    const MaterialPropertiesLayout* MaterialAsset::GetMaterialPropertiesLayout() const
    {
        return MaterialType().GetMaterialPropertiesLayout();
    }

    // Entry i belongs to descriptor i of the layout. The list is returned even when the counts
    // differ, so its own size is the bound to index against.
    const VQStd::vector<MaterialPropertyValue>& MaterialAsset::GetPropertyValues() const
    {
        const MaterialPropertiesLayout* layout = GetMaterialPropertiesLayout();
        // A stored product whose type changed under it is reported on every read, never repaired.
        VQ_Assert(layout && layout->GetPropertyCount() == m_propertyValues.size(),
            "MaterialAsset should be finalized but does not have the right number of property values.");
        return m_propertyValues;
    }

    // Asks the type to set up its non-serialized data and remembers success, so later calls return
    // at once. A failure is not remembered, and the next call tries again.
    bool MaterialAsset::InitializeNonSerializedData()
    {
        if (m_typeDataInitialized)
        {
            return true;
        }
        if (!IsReadyStatus(m_materialTypeAsset.Get()))
        {
            return false;
        }
        m_typeDataInitialized = m_materialTypeAsset->InitializeNonSerializedData();
        return m_typeDataInitialized;
    }

    // Brings the material up to the current version of its type. It does nothing when the versions
    // match; otherwise the type's updates work directly on this object.
    void MaterialAsset::ApplyVersionUpdates(const MessageCallback& reportError)
    {
        const MaterialTypeAsset& type = MaterialType();
        // Kept in a local because the updates receive this object, while the warning needs the
        // version it started from. A material at 3 with a type at 5 is reported as '3' and '5'.
        const uint32_t fromVersion = m_materialTypeVersion;
        if (fromVersion == type.GetVersion())
        {
            return;
        }
        if (type.GetMaterialVersionUpdates().ApplyVersionUpdates(*this, reportError))
        {
            const VQStd::string oldVersion =
                fromVersion == UnspecifiedMaterialTypeVersion ? VQStd::string("<Unspecified>") : VQStd::string::format("'%u'", fromVersion);
            VQStd::string self = GetId().ToFixedString().c_str();
            VQ::Data::AssetInfo info;
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(info, &VQ::Data::AssetCatalogRequests::GetAssetInfoById, GetId());
            // The path is added only if the catalog knows the asset; otherwise the id alone names
            // it in the warning.
            if (info.m_assetId.IsValid())
            {
                self += " (" + info.m_relativePath + ")";
            }
            VQ_Warning(Window, false,
                "This material is based on version %s of %s, and the material type is now at version '%u'. Automatic updates have been "
                "applied. Consider updating the .material source file for %s.",
                oldVersion.c_str(), m_materialTypeAsset.ToString().c_str(), type.GetVersion(), self.c_str());
        }
        // Stored whether or not the updates returned true, so another call returns at the
        // comparison above.
        m_materialTypeVersion = type.GetVersion();
    }

    // Turns the named values into the index-ordered list. With defaults {1.0, 2.0} and a named
    // value 5.0 for the property at index 1, the result is {1.0, 5.0}. Names that are unknown and
    // values that do not fit are reported, and the default stays in the slot.
    void MaterialAsset::Finalize(const MessageCallback& reportWarning, const MessageCallback& reportError)
    {
        // Empty callbacks are replaced by ones that write to the log, so the code below can call
        // both without a test.
        const MessageCallback warn = reportWarning ? reportWarning : [](const char* message) { VQ_Warning(Window, false, "%s", message); };
        const MessageCallback error = reportError ? reportError : [](const char* message) { VQ_Error(Window, false, "%s", message); };

        // Has to come before the names are looked up, since the updates may change this material.
        ApplyVersionUpdates(error);

        const MaterialTypeAsset& type = MaterialType();
        const MaterialPropertiesLayout* layout = type.GetMaterialPropertiesLayout();
        if (!layout)
        {
            // A type whose data exists but is not loaded yet has no layout either: every value would be dropped
            // while the material passed for finished, so the build is told.
            error("MaterialTypeAsset is not loaded, the MaterialAsset cannot be finalized");
            return;
        }
        // Starting from the type's defaults gives a value to properties the material does not set.
        // The resize makes the list match the layout, so an index from FindPropertyIndex always
        // falls inside it.
        VQStd::vector<MaterialPropertyValue> finalValues = type.GetDefaultPropertyValues();
        finalValues.resize(layout->GetPropertyCount());

        for (const auto& [name, value] : m_namedPropertyValues)
        {
            const MaterialPropertyIndex index = layout->FindPropertyIndex(name);
            const MaterialPropertyDescriptor* descriptor = layout->GetPropertyDescriptor(index);
            // FindPropertyIndex gives a null index for an unknown name, and a null index gives a
            // null descriptor, so this one test covers both lookups.
            if (!descriptor)
            {
                warn(VQStd::string::format(
                    "Material property name \"%s\" is not found in the material properties layout and will not be used.", name.GetCStr())
                         .c_str());
                continue;
            }
            MaterialPropertyValue& slot = finalValues[index.GetIndex()];
            // Enum values may arrive as names and are stored as their number: with the names
            // {"Low", "High"}, "High" becomes 1u. A name the descriptor does not list keeps the
            // default.
            if (value.Is<VQStd::string>() && descriptor->GetDataType() == MaterialPropertyDataType::Enum)
            {
                const VQStd::string& enumName = value.GetValue<VQStd::string>();
                const uint32_t enumValue = descriptor->GetEnumValue(VQ::Name(enumName.c_str()));
                if (enumValue == 0xFFFFFFFFu)
                {
                    warn(VQStd::string::format("Material property name \"%s\" has invalid enum value \"%s\".", name.GetCStr(), enumName.c_str())
                             .c_str());
                    continue;
                }
                slot = MaterialPropertyValue(enumValue);
                continue;
            }
            if (value.Is<VQStd::string>() && descriptor->GetDataType() == MaterialPropertyDataType::Image)
            {
                const VQStd::string& path = value.GetValue<VQStd::string>();
                VQ_Assert(path.empty(), "Material property '%s' references in image '%s'. Image file paths must be resolved by the material asset builder.",
                    name.GetCStr(), path.c_str());
                // The slot gets an empty reference that still carries the ImageAsset type. This
                // replaces the type's default image, so an empty path means no image and not the
                // default one.
                VQ::Data::Asset<ImageAsset> none;
                none.SetType(VqTypeInfo<ImageAsset>::Uuid());
                slot = MaterialPropertyValue(none);
                continue;
            }
            MaterialPropertyValue converted = value.CastToType(descriptor->GetStorageDataTypeId());
            // A value is stored only if its type matches the descriptor. Otherwise the default
            // remains, and the error callback has already received the message.
            if (ValidateMaterialPropertyDataType(converted.GetTypeId(), descriptor, error))
            {
                slot = std::move(converted);
            }
        }
        // Swapped in only when the list is complete; the early return above leaves the previous
        // values untouched.
        m_propertyValues.swap(finalValues);
    }

    // An asset finished by the creator does not pass through LoadAssetData, so PostLoadInit is
    // called here directly.
    void MaterialAsset::SetReady()
    {
        ExchangeStatus(VQ::Data::AssetStatus::Ready);
        PostLoadInit();
    }

    // Leaves the bus whatever the outcome, then reports whether the material type is ready.
    bool MaterialAsset::PostLoadInit()
    {
        AssetInitBus::Handler::BusDisconnect();
        return IsReadyStatus(m_materialTypeAsset.Get());
    }

    VQ::Data::AssetHandler::LoadResult MaterialAssetHandler::LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset,
        std::shared_ptr<VQ::Data::AssetDataStream> stream, const VQ::Data::AssetFilterCB& assetLoadFilterCB)
    {
        if (Base::LoadAssetData(asset, stream, assetLoadFilterCB) != LoadResult::LoadComplete)
        {
            return LoadResult::Error;
        }
        auto* materialAsset = VQ::RttiCast<MaterialAsset>(asset.GetData());
        if (!materialAsset)
        {
            return LoadResult::Error;
        }
        // Connected only once the data is loaded and the cast has succeeded; PostLoadInit or the
        // destructor ends the connection.
        materialAsset->AssetInitBus::Handler::BusConnect();
        return LoadResult::LoadComplete;
    }
} // namespace VQ::RPI
