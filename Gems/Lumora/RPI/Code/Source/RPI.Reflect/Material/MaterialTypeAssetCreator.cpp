/*
 * Builds a material type piece by piece in m_asset between Begin and End. Shaders come first,
 * since they fix the SRG layouts and are what properties connect to; properties and functors
 * follow. CreateMaterialShaderParameterLayout then gathers the parameters those need,
 * SetMaterialShaderParameterLayout stores the result, and UpdateShaderParameterConnections ties it
 * to the material SRG. Most steps return nothing and report problems through ReportError, while
 * End validates the whole, readies the asset and hands it over.
 */
#include <Lumora/RPI.Reflect/Material/MaterialTypeAssetCreator.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Uuid.h>

#include <string>
#include <utility>
#include <variant>

namespace VQ::RPI
{
    namespace
    {
        constexpr uint32_t MaterialSrgBindingSlot = 2;
        constexpr uint32_t ObjectSrgBindingSlot = 1;
    } // namespace

    // Makes the general properties layout straight away, whereas a pipeline's layout is made when
    // GetMaterialPipelinePayload is first asked for it.
    void MaterialTypeAssetCreator::Begin(const VQ::Data::AssetId& assetId)
    {
        // A property left open by an earlier build is no part of this one, nor is the material SRG layout cached
        // from that build's shaders (begun again after a failed build, the earlier type is let go with them; a
        // Begin refused while a build goes on leaves them to it).
        if (!BeginCommon(assetId))
        {
            return;
        }
        m_wipMaterialProperty = MaterialPropertyDescriptor();
        m_wipMaterialPropertyPipeline = VQ::Name();
        m_materialPropertiesLayout = nullptr;
        m_materialShaderResourceGroupLayout = nullptr;
        if (ValidateIsReady())
        {
            m_asset->m_materialPropertiesLayout = VQStd::intrusive_ptr<MaterialPropertiesLayout>(new MaterialPropertiesLayout());
            // A plain pointer to the layout the asset owns, kept as a shortcut. It must be cleared
            // whenever the creator lets the asset go, as End does.
            m_materialPropertiesLayout = m_asset->m_materialPropertiesLayout.get();
        }
    }

    // The data type of the work-in-progress property doubles as the "open" marker: Invalid means
    // that no property is open. That is why BeginMaterialProperty refuses Invalid as a type.
    bool MaterialTypeAssetCreator::ValidateEndMaterialProperty()
    {
        if (m_wipMaterialProperty.GetDataType() != MaterialPropertyDataType::Invalid)
        {
            ReportError("EndMaterialProperty() must be called first.");
            return false;
        }
        return true;
    }

    bool MaterialTypeAssetCreator::ValidateMaterialVersion()
    {
        // Version updates are checked against the general properties layout, so this has to run
        // while m_materialPropertiesLayout is still set. Messages go through "%s" so that a
        // percent sign in one is not read as a format specifier.
        return m_asset->m_materialVersionUpdates.ValidateUpdates(
            m_asset->m_version, m_materialPropertiesLayout, [this](const char* message) { ReportError("%s", message); });
    }

    bool MaterialTypeAssetCreator::End(VQ::Data::Asset<MaterialTypeAsset>& result)
    {
        // Noted before anything is cleared, because it decides below whether there is a build to
        // close at all.
        const bool begun = m_asset.GetData() != nullptr;
        // The order matters: the later checks read m_asset and the open property, so they run only
        // if the creator is ready. They also come before the resets below, which wipe what they
        // inspect.
        const bool ready = ValidateIsReady() && ValidateEndMaterialProperty() && ValidateMaterialVersion();
        m_materialPropertiesLayout = nullptr;
        m_materialShaderResourceGroupLayout = nullptr;
        m_wipMaterialProperty = MaterialPropertyDescriptor();
        m_wipMaterialPropertyPipeline = VQ::Name();
        if (!begun)
        {
            // Without a Begin there is nothing to hand over, and result is left untouched.
            return false;
        }
        if (ready)
        {
            // Reached by a build that passed every check above, and before EndCommon, while
            // m_asset still refers to the asset.
            m_asset->SetReady();
        }
        // A failed build ends here too: left begun, the creator asserted at the next Begin and kept the failed
        // build's open property, which failed every build after it.
        return EndCommon(result);
    }

    // Finds or creates the payload: operator[] inserts a missing entry, so asking for an unknown
    // pipeline name adds that pipeline to the asset. Read-only lookups use find or count instead.
    // Each payload leaves here with a properties layout, which
    // ConnectMaterialPropertyToInternalProperty and PropertyCheck dereference without a test.
    MaterialTypeAsset::MaterialPipelinePayload& MaterialTypeAssetCreator::GetMaterialPipelinePayload(const VQ::Name& materialPipelineName)
    {
        MaterialTypeAsset::MaterialPipelinePayload& payload = m_asset->m_materialPipelinePayloads[materialPipelineName];
        if (!payload.m_materialPropertiesLayout)
        {
            payload.m_materialPropertiesLayout = VQStd::intrusive_ptr<MaterialPropertiesLayout>(new MaterialPropertiesLayout());
        }
        return payload;
    }

    // The first shader that has an SRG at the slot becomes the reference, and later ones must
    // match it. Say A has no such SRG, B has one and C has a different one: A passes and records
    // nothing, B is recorded, and C gives two errors and false while B stays recorded.
    // newShaderAsset must be loaded, which AddShader checks beforehand.
    bool MaterialTypeAssetCreator::UpdateShaderAssetForShaderResourceGroup(VQ::Data::Asset<ShaderAsset>& srgShaderAssetToUpdate,
        const VQ::Data::Asset<ShaderAsset>& newShaderAsset, uint32_t bindingSlot, const char* srgDebugName)
    {
        const auto& newLayout = newShaderAsset->FindShaderResourceGroupLayout(bindingSlot);
        if (!newLayout)
        {
            // This shader does not constrain that SRG.
            return true;
        }
        // The id is tested rather than the data, so a shader that is recorded but not loaded is
        // not mistaken for an empty slot and overwritten.
        if (srgShaderAssetToUpdate.GetId().m_guid.IsNull())
        {
            srgShaderAssetToUpdate = newShaderAsset;
            return true;
        }
        if (!srgShaderAssetToUpdate.Get())
        {
            VQ_Assert(false, "srgShaderAssetToUpdate has an AssetId but is not loaded");
            return false;
        }
        const auto& recordedLayout = srgShaderAssetToUpdate->FindShaderResourceGroupLayout(bindingSlot);
        // Layouts are compared by hash, not by pointer, since two shaders may each bring their own
        // layout object for the same SRG.
        if (recordedLayout && recordedLayout->GetHash() == newLayout->GetHash())
        {
            return true;
        }
        ReportError("All shaders in a material must use the same %s ShaderResourceGroup.", srgDebugName);
        ReportError("SRG layout from %s clashes with layout from %s.", srgShaderAssetToUpdate.GetHint().c_str(), newShaderAsset.GetHint().c_str());
        return false;
    }

    // Runs after each added shader but does nothing until one with a material SRG has been
    // recorded, and nothing more once the layout is cached. The cached pointer owns nothing, so it
    // must not outlive the build.
    void MaterialTypeAssetCreator::CacheMaterialSrgLayout()
    {
        if (m_materialShaderResourceGroupLayout || !m_asset->m_shaderWithMaterialSrg.Get())
        {
            return;
        }
        m_materialShaderResourceGroupLayout = m_asset->GetMaterialSrgLayout().get();
        if (!m_materialShaderResourceGroupLayout)
        {
            ReportError("Shader resource group has a null layout.");
        }
    }

    void MaterialTypeAssetCreator::AddShader(const VQ::Data::Asset<ShaderAsset>& shaderAsset, const ShaderVariantId& shaderVariantId,
        const VQ::Name& shaderTag, ShaderCollection::Item::DrawItemType drawItemType, const VQ::Name& materialPipelineName)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        if (!shaderAsset.Get())
        {
            ReportError("%s is null", "ShaderAsset");
            return;
        }
        // An empty pipeline name selects the general collection, while any other name creates its
        // pipeline if need be.
        ShaderCollection& collection =
            materialPipelineName.IsEmpty() ? m_asset->m_generalShaderCollection : GetMaterialPipelinePayload(materialPipelineName).m_shaderCollection;
        // An untagged shader gets a random UUID as its tag, so several of them can sit in one
        // collection without clashing in the tag map.
        const VQ::Name tag = shaderTag.IsEmpty() ? VQ::Name(VQ::Uuid::CreateRandom().ToString<VQStd::string>().c_str()) : shaderTag;

        collection.m_shaderItems.emplace_back(shaderAsset, tag, drawItemType, shaderVariantId);
        // The tag maps to the place of the item just appended, so the third shader gets 2. If the
        // tag is taken, the error is reported but the item stays in the list and still counts in
        // later positions.
        const auto position = static_cast<unsigned int>(collection.m_shaderItems.size() - 1);
        if (!collection.m_shaderTagIndexMap.Insert(tag, ShaderCollection::TagIndex(position)))
        {
            ReportError("Failed to insert shader tag '%s' for pipeline '%s'. Shader tag must be unique.", tag.GetCStr(), materialPipelineName.GetCStr());
        }

        // The material SRG is compared across all shaders of the type, whatever their draw item
        // type or pipeline, while the object SRG below is compared among shaders of the same draw
        // item type.
        UpdateShaderAssetForShaderResourceGroup(m_asset->m_shaderWithMaterialSrg, shaderAsset, MaterialSrgBindingSlot, "material");
        const auto drawItemIndex = static_cast<std::size_t>(drawItemType);
        VQ_Assert(drawItemIndex < MaterialTypeAsset::DrawItemTypeCount, "out of range");
        if (drawItemIndex < MaterialTypeAsset::DrawItemTypeCount)
        {
            UpdateShaderAssetForShaderResourceGroup(m_asset->m_shaderWithObjectSrg[drawItemIndex], shaderAsset, ObjectSrgBindingSlot, "object");
        }
        // Has to follow the update above, which may just have recorded the first shader with a
        // material SRG.
        CacheMaterialSrgLayout();
    }

    // Keeps one UV name per shader input. Repeating a pair is harmless, and giving a known input
    // another name is an error that leaves the first name in place. Two inputs may share a name,
    // as names are not compared across inputs.
    void MaterialTypeAssetCreator::AddUvName(const VQ::RHI::ShaderSemantic& shaderInput, const VQ::Name& uvName)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        for (const UvNamePair& pair : m_asset->m_uvNameMap)
        {
            if (pair.m_shaderInput == shaderInput)
            {
                if (pair.m_uvName != uvName)
                {
                    ReportError("Multiple UV names are defined for shader input %s.", shaderInput.ToString().c_str());
                }
                return;
            }
        }
        m_asset->m_uvNameMap.emplace_back(shaderInput, uvName);
    }

    // Marks an option as owned by the material without connecting a property to it. It looks at
    // the shaders added so far, so it belongs after the AddShader calls.
    void MaterialTypeAssetCreator::ClaimShaderOptionOwnership(const VQ::Name& shaderOptionName)
    {
        if (!m_asset.Get())
        {
            VQ_Assert(false, "Begin() was not called");
            return;
        }
        bool found = false;
        m_asset->ForAllShaderItems(
            [&](const VQ::Name&, ShaderCollection::Item& item, uint32_t)
            {
                // Looked up anew for each item, because the same option name can have a different
                // index in each shader.
                const ShaderOptionIndex index = item.GetShaderOptionGroup()->FindShaderOptionIndex(shaderOptionName);
                if (index.IsValid())
                {
                    item.m_materialOwnedShaderOptions.insert(index);
                    found = true;
                }
                return true;
            });
        if (!found)
        {
            ReportWarning("Option '%s' was not found in any of the MaterialType's shaders.", shaderOptionName.GetCStr());
        }
    }

    // The general functors supply parameters to CreateMaterialShaderParameterLayout and are called
    // by UpdateShaderParameterConnections, in the order they were added. Those given a pipeline
    // name are stored in that pipeline's payload and take no part in either step.
    void MaterialTypeAssetCreator::AddMaterialFunctor(const VQStd::intrusive_ptr<MaterialFunctor>& functor, const VQ::Name& materialPipelineName)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        if (!functor)
        {
            ReportError("%s is null", "MaterialFunctor");
            return;
        }
        if (materialPipelineName.IsEmpty())
        {
            m_asset->m_materialFunctors.push_back(functor);
        }
        else
        {
            GetMaterialPipelinePayload(materialPipelineName).m_materialFunctors.push_back(functor);
        }
    }

    // Builds a layout and returns it without touching the asset, so the caller has to pass it to
    // SetMaterialShaderParameterLayout. If no build is ready or a property is still open, the
    // layout comes back empty and not finalized.
    MaterialShaderParameterLayout MaterialTypeAssetCreator::CreateMaterialShaderParameterLayout()
    {
        MaterialShaderParameterLayout layout;
        if (!ValidateIsReady() || !ValidateEndMaterialProperty())
        {
            return layout;
        }
        layout.AddMaterialParameter<uint32_t>("m_materialType", true, 1);
        layout.AddMaterialParameter<uint32_t>("m_materialInstance", true, 1);
        for (const MaterialPropertyDescriptor& property : m_materialPropertiesLayout->m_materialPropertyDescriptors)
        {
            for (const MaterialPropertyOutputId& connection : property.GetOutputConnections())
            {
                // Connections to shader options, enable flags or internal properties need no
                // parameter. A property connected to two shader inputs contributes two.
                if (connection.m_type == MaterialPropertyOutputType::ShaderInput)
                {
                    layout.AddParameterFromPropertyConnection(connection.m_shaderInputName, property.GetDataType());
                }
            }
        }
        for (const auto& functor : m_asset->m_materialFunctors)
        {
            for (const MaterialFunctorShaderParameter& parameter : functor->GetMaterialFunctorShaderParameters())
            {
                layout.AddParameterFromFunctor(parameter.m_name, parameter.m_typeName, parameter.m_typeSize);
            }
        }
        // Comes after the last parameter has been added, as the layout is closed here.
        layout.FinalizeLayout();
        return layout;
    }

    void MaterialTypeAssetCreator::SetMaterialShaderParameterLayout(MaterialShaderParameterLayout layout)
    {
        if (ValidateIsReady())
        {
            m_asset->m_materialShaderParameterLayout = std::move(layout);
        }
    }

    // During a build the reference points into the asset under construction, so it should not be
    // kept past End. Outside a build it refers to a shared empty layout.
    const MaterialShaderParameterLayout& MaterialTypeAssetCreator::GetMaterialShaderParameterLayout() const
    {
        static const MaterialShaderParameterLayout s_empty;
        return m_asset.Get() ? m_asset->m_materialShaderParameterLayout : s_empty;
    }

    void MaterialTypeAssetCreator::UpdateShaderParameterConnections()
    {
        if (!m_asset.Get())
        {
            VQ_Assert(false, "Begin() was not called");
            return;
        }
        MaterialShaderParameterLayout& layout = m_asset->m_materialShaderParameterLayout;
        // A type without a material SRG is acceptable as long as its layout holds nothing but
        // pseudoparams. The first real parameter is enough for the error, which is reported once.
        if (!m_materialShaderResourceGroupLayout)
        {
            for (const MaterialShaderParameterDescriptor& descriptor : layout.GetDescriptors())
            {
                if (!descriptor.m_isPseudoparam)
                {
                    ReportError("Could not map properties to shader inputs because there is no material ShaderResourceGroup.");
                    return;
                }
            }
            return;
        }

        // The layout meets the SRG first, because the property loop below reads each descriptor's
        // m_srgInputIndex.
        layout.ConnectParametersToSrg(m_materialShaderResourceGroupLayout);
        for (MaterialPropertyDescriptor& property : m_materialPropertiesLayout->m_materialPropertyDescriptors)
        {
            for (MaterialPropertyOutputId& connection : property.m_outputConnections)
            {
                if (connection.m_type != MaterialPropertyOutputType::ShaderInput)
                {
                    continue;
                }
                const MaterialShaderParameterLayout::Index index = layout.GetParameterIndex(connection.m_shaderInputName.GetStringView());
                const MaterialShaderParameterDescriptor* descriptor = layout.GetDescriptor(index);
                if (!descriptor)
                {
                    ReportError("Material property '%s': Could not find shader input '%s' in neither in the MaterialSrg nor the MaterialParameterBuffer.",
                        property.GetName().GetCStr(), connection.m_shaderInputName.GetCStr());
                    // One missing input does not end the walk, so a single run reports all of
                    // them.
                    continue;
                }
                // Completes the connection that ConnectMaterialPropertyToShaderParameter left with
                // just a name. The index is a position in the parameter layout, not in the SRG.
                connection.m_itemIndex = VQ::RHI::Handle<>(index.GetIndex());
                VQ_Assert(MaterialShaderParameterLayout::IsPropertyTypeCompatibleWithShaderParameter(*descriptor, property.GetDataType()),
                    "Connecting MaterialProperty %s to Shader Parameter %s: Property Type '%s' is incompatible with GPU Type '%s'",
                    property.GetName().GetCStr(), descriptor->m_name.c_str(), ToString(property.GetDataType()), descriptor->m_typeName.c_str());
                // std::monostate stands for a parameter with no SRG input of its own, so the SRG
                // type check is limited to the others.
                if (!std::holds_alternative<std::monostate>(descriptor->m_srgInputIndex))
                {
                    VQ_Assert(MaterialShaderParameterLayout::IsPropertyTypeCompatibleWithSrg(*descriptor, property.GetDataType()),
                        "Connecting MaterialProperty %s with type %s to Shader Resource Group field %s is not supported", property.GetName().GetCStr(),
                        ToString(property.GetDataType()), descriptor->m_name.c_str());
                }
            }
        }
        // The functors are outside code: one may add functors (the list grows under the walk), end the build (the
        // creator lets the asset go) or destroy the creator. The asset and each functor are held while it runs, the
        // list is walked by position, and nothing of the creator is read once it has gone.
        const VQ::Data::Asset<MaterialTypeAsset> asset = m_asset;
        bool destroyed = false;
        // The flag lives on this call's stack and the destructor reaches it through the member. A
        // functor may call this method again, so the outer call's pointer is kept to be put back,
        // or to be told of the destruction in turn.
        bool* const outerDestroyed = std::exchange(m_destroyedWhileConnecting, &destroyed);
        for (std::size_t index = 0; index < asset->m_materialFunctors.size(); ++index)
        {
            // A copy of the pointer, not a reference into the vector, which could be left dangling
            // if the functor's call made the vector grow.
            const VQStd::intrusive_ptr<MaterialFunctor> functor = asset->m_materialFunctors[index];
            const bool connected = functor->UpdateShaderParameterConnections(layout);
            if (destroyed)
            {
                if (outerDestroyed)
                {
                    *outerDestroyed = true;
                }
                // Leaves without restoring m_destroyedWhileConnecting, since that member went with
                // the creator.
                return;
            }
            if (!connected)
            {
                ReportError("Failed to connect all shader parameters of Material Functor");
            }
            // Also true if the functor ended this build and began another: the remaining functors
            // belong to the old asset, so the walk stops.
            if (m_asset.Get() != asset.Get())
            {
                break;
            }
        }
        m_destroyedWhileConnecting = outerDestroyed;
    }

    // Does something only while a functor called from UpdateShaderParameterConnections is still
    // running; the flag tells that call not to touch the creator again.
    MaterialTypeAssetCreator::~MaterialTypeAssetCreator()
    {
        if (m_destroyedWhileConnecting)
        {
            *m_destroyedWhileConnecting = true;
        }
    }

    // Ignored without a message when no build is open. The version is compared with the updates at
    // End, so it may be set before or after AddVersionUpdate is called.
    void MaterialTypeAssetCreator::SetVersion(uint32_t version)
    {
        if (m_asset.Get())
        {
            m_asset->m_version = version;
        }
    }

    void MaterialTypeAssetCreator::AddVersionUpdate(const MaterialVersionUpdate& materialVersionUpdate)
    {
        if (m_asset.Get())
        {
            m_asset->m_materialVersionUpdates.AddVersionUpdate(materialVersionUpdate);
        }
    }
} // namespace VQ::RPI
