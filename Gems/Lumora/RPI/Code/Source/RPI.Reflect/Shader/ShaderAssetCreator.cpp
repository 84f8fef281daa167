/*
 * Builds a shader asset step by step and hands it over once its parts have been checked. A build
 * starts with Begin, which expects the parts to be set one by one, or with Clone, which copies
 * them from a finished asset; End closes both. Between them BeginAPI and EndAPI bracket the data
 * of one graphics API, and BeginSupervariant and EndSupervariant bracket one supervariant inside
 * it. The steps share the asset under construction, a pointer to the open supervariant and a group
 * of default option values, which End turns into the asset's stored defaults. Misuse is reported
 * as an error and the step is abandoned.
 */
#include <Lumora/RPI.Reflect/Shader/ShaderAssetCreator.h>

#include <Lumora/RHI.Edit/ShaderPlatformInterface.h>

namespace VQ::RPI
{
    void ShaderAssetCreator::Begin(const VQ::Data::AssetId& assetId)
    {
        // An abandoned build's open supervariant and defaults belong to the asset it leaves behind.
        if (BeginCommon(assetId))
        {
            m_currentSupervariant = nullptr;
            m_defaultShaderOptionGroup.reset();
        }
    }

    void ShaderAssetCreator::SetName(const VQ::Name& name)
    {
        if (ValidateIsReady())
        {
            m_asset->m_name = name;
        }
    }

    void ShaderAssetCreator::SetDrawListName(const VQ::Name& name)
    {
        if (ValidateIsReady())
        {
            m_asset->m_drawListName = name;
        }
    }

    // Replaces the option layout and starts a fresh set of default values for it. Call it before
    // SetShaderOptionDefaultValue, because defaults set earlier are dropped, and before
    // EndSupervariant, which reads the layout to decide on specialization constants. A null layout
    // is accepted and leaves the shader without default values.
    void ShaderAssetCreator::SetShaderOptionGroupLayout(const VQStd::intrusive_ptr<ShaderOptionGroupLayout>& shaderOptionGroupLayout)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        m_asset->m_shaderOptionGroupLayout = shaderOptionGroupLayout;
        m_defaultShaderOptionGroup.reset();
        if (shaderOptionGroupLayout)
        {
            m_defaultShaderOptionGroup.emplace(ShaderOptionGroup::LayoutPtr(shaderOptionGroupLayout.get()));
        }
    }

    void ShaderAssetCreator::SetShaderOptionDefaultValue(const VQ::Name& optionName, const VQ::Name& optionValue)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        // Without a layout there is no group to set the value in, so that case gets the same error
        // as a value the group refuses.
        if (!m_defaultShaderOptionGroup || !m_defaultShaderOptionGroup->SetValue(optionName, optionValue))
        {
            ReportError("Could not set shader option '%s'.", optionName.GetCStr());
        }
    }

    // Opens the data of one API by appending an entry for it. Supervariants begun from here on go
    // into that entry until EndAPI.
    void ShaderAssetCreator::BeginAPI(VQ::Crc32 apiType)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        // A supervariant left open stays with its API, whose entry the append may move: find it again afterwards.
        std::size_t openApiIndex = ShaderAsset::InvalidAPITypeIndex;
        // With no open supervariant the condition fails at once and the search is skipped.
        // Otherwise looking at the last supervariant of each API is enough: BeginSupervariant
        // appends at the end and refuses to append again while one is open.
        for (std::size_t index = 0; m_currentSupervariant && index < m_asset->m_perAPIShaderData.size(); ++index)
        {
            const auto& supervariants = m_asset->m_perAPIShaderData[index].m_supervariants;
            if (!supervariants.empty() && &supervariants.back() == m_currentSupervariant)
            {
                openApiIndex = index;
            }
        }
        // The size before the append is the index of the entry added next: with two APIs already
        // present it becomes 2. Any value other than the invalid index tells BeginSupervariant
        // that an API is open.
        m_asset->m_currentAPITypeIndex = m_asset->m_perAPIShaderData.size();
        m_asset->m_perAPIShaderData.emplace_back().m_APIType = apiType;
        if (openApiIndex != ShaderAsset::InvalidAPITypeIndex)
        {
            m_currentSupervariant = &m_asset->m_perAPIShaderData[openApiIndex].m_supervariants.back();
        }
    }

    // Appends a supervariant to the open API and makes it the target of the setters below. Only
    // one can be open at a time, which also keeps the stored pointer good: the list it points into
    // does not grow until EndSupervariant has cleared the pointer.
    void ShaderAssetCreator::BeginSupervariant(const VQ::Name& name)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        if (m_currentSupervariant)
        {
            ReportError("Call EndSupervariant() before calling BeginSupervariant again.");
            return;
        }
        // EndAPI puts the invalid index back, so a supervariant begun after it, without a new
        // BeginAPI, is refused here.
        if (m_asset->m_currentAPITypeIndex == ShaderAsset::InvalidAPITypeIndex)
        {
            ReportError("Can not begin supervariant with name [%s] because this function must be called between BeginAPI()/EndAPI()", name.GetCStr());
            return;
        }
        // Guards the call to back() below, which is undefined on an empty vector.
        if (m_asset->m_perAPIShaderData.empty())
        {
            ReportError("Can not add supervariant with name [%s] because there's no per API shader data", name.GetCStr());
            return;
        }
        VQStd::vector<ShaderAsset::Supervariant>& supervariants = m_asset->m_perAPIShaderData.back().m_supervariants;
        // The first supervariant of an API is the nameless default and the later ones carry names,
        // so the sequence "", "A", "B" passes, while starting with "A" or adding a second "" is
        // refused. EndSupervariant relies on this order when it compares pipeline kinds.
        if (supervariants.empty() && !name.IsEmpty())
        {
            ReportError("The first supervariant must be nameless. Name [%s] is invalid", name.GetCStr());
            return;
        }
        if (!supervariants.empty() && name.IsEmpty())
        {
            ReportError("Only the first supervariant can be nameless. So far there are %zu supervariants", supervariants.size());
            return;
        }
        m_currentSupervariant = &supervariants.emplace_back();
        m_currentSupervariant->m_name = name;
    }

    // Common gate of the setters that write to the open supervariant. It returns null after
    // reporting the problem, with the caller's name in the message, so a setter only has to test
    // the pointer and leave.
    ShaderAsset::Supervariant* ShaderAssetCreator::CurrentSupervariant(const char* stepName)
    {
        if (!ValidateIsReady())
        {
            return nullptr;
        }
        if (!m_currentSupervariant)
        {
            ReportError("BeginSupervariant() should be called first before calling %s", stepName);
        }
        return m_currentSupervariant;
    }

    void ShaderAssetCreator::SetSrgLayoutList(const ShaderResourceGroupLayoutList& srgLayoutList)
    {
        ShaderAsset::Supervariant* supervariant = CurrentSupervariant("SetSrgLayoutList");
        if (!supervariant)
        {
            return;
        }
        // A caller may pass the supervariant's own list. It is then not copied onto itself, but
        // its layouts still go through the finalizing loop.
        if (&supervariant->m_srgLayoutList != &srgLayoutList)
        {
            supervariant->m_srgLayoutList = srgLayoutList;
        }
        // The loop runs over the stored list, not the argument. It stops at the first layout that
        // fails; the list stays assigned, and the layouts before that one are already finalized.
        for (const auto& layout : supervariant->m_srgLayoutList)
        {
            // A missing layout cannot be finalized either; it is refused the same way.
            if (!layout || !layout->Finalize())
            {
                ReportError("The current supervariant [%s], failed to finalize SRG Layout [%s]", supervariant->m_name.GetCStr(),
                    layout ? layout->GetName().GetCStr() : "");
                return;
            }
        }
    }

    void ShaderAssetCreator::SetPipelineLayout(VQStd::intrusive_ptr<VQ::RHI::PipelineLayoutDescriptor> pipelineLayoutDescriptor)
    {
        if (ShaderAsset::Supervariant* supervariant = CurrentSupervariant("SetPipelineLayout"))
        {
            supervariant->m_pipelineLayoutDescriptor = std::move(pipelineLayoutDescriptor);
        }
    }

    void ShaderAssetCreator::SetInputContract(const ShaderInputContract& contract)
    {
        if (ShaderAsset::Supervariant* supervariant = CurrentSupervariant("SetInputContract"))
        {
            supervariant->m_inputContract = contract;
        }
    }

    void ShaderAssetCreator::SetOutputContract(const ShaderOutputContract& contract)
    {
        if (ShaderAsset::Supervariant* supervariant = CurrentSupervariant("SetOutputContract"))
        {
            supervariant->m_outputContract = contract;
        }
    }

    void ShaderAssetCreator::SetRenderStates(const VQ::RHI::RenderStates& renderStates)
    {
        if (ShaderAsset::Supervariant* supervariant = CurrentSupervariant("SetRenderStates"))
        {
            supervariant->m_renderStates = renderStates;
        }
    }

    void ShaderAssetCreator::SetShaderStageAttributeMapList(const ShaderStageAttributeMapList& shaderStageAttributeMapList)
    {
        ShaderAsset::Supervariant* supervariant = CurrentSupervariant("SetShaderStageAttributeMapList");
        if (supervariant && &supervariant->m_attributeMaps != &shaderStageAttributeMapList)
        {
            supervariant->m_attributeMaps = shaderStageAttributeMapList;
        }
    }

    // Takes the variant that EndSupervariant later asks for its stage functions. Only a variant
    // without data is turned away here; whether it is ready is checked when the supervariant ends.
    void ShaderAssetCreator::SetRootShaderVariantAsset(VQ::Data::Asset<ShaderVariantAsset> shaderVariantAsset)
    {
        ShaderAsset::Supervariant* supervariant = CurrentSupervariant("SetRootShaderVariantAsset");
        if (!supervariant)
        {
            return;
        }
        if (!shaderVariantAsset.GetData())
        {
            ReportError("Invalid root variant");
            return;
        }
        supervariant->m_rootShaderVariantAsset = std::move(shaderVariantAsset);
    }

    // Records a request only. EndSupervariant clears the flag again when the option layout does
    // not use specialization constants.
    void ShaderAssetCreator::SetUseSpecializationConstants(bool useSpecializationConstants)
    {
        if (ShaderAsset::Supervariant* supervariant = CurrentSupervariant("SetUseSpecializationConstants"))
        {
            supervariant->m_useSpecializationConstants = useSpecializationConstants;
        }
    }

    // Checks the open supervariant, derives its pipeline kind and closes it. Each failure returns
    // before the pointer is cleared, so the supervariant stays open, and EndAPI refuses to run
    // while it does.
    bool ShaderAssetCreator::EndSupervariant()
    {
        if (!ValidateIsReady())
        {
            return false;
        }
        if (!m_currentSupervariant)
        {
            ReportError("Can not end a supervariant that has not started");
            return false;
        }
        ShaderAsset::Supervariant& supervariant = *m_currentSupervariant;
        const VQ::Data::Asset<ShaderVariantAsset>& root = supervariant.m_rootShaderVariantAsset;
        if (!root.GetData() || !root.IsReady())
        {
            ReportError("The current supervariant [%s], is missing the root ShaderVariantAsset", supervariant.m_name.GetCStr());
            return false;
        }
        if (!supervariant.m_pipelineLayoutDescriptor)
        {
            ReportError("PipelineLayoutDescriptor not specified.");
            return false;
        }
        // A descriptor that is already finalized, such as one shared with an earlier supervariant,
        // is taken as it is; Finalize runs only when it is still needed.
        if (!supervariant.m_pipelineLayoutDescriptor->IsFinalized() &&
            supervariant.m_pipelineLayoutDescriptor->Finalize() != VQ::RHI::ResultCode::Success)
        {
            ReportError("Failed to finalize pipeline layout descriptor.");
            return false;
        }
        // Each semantic may feed only one stream channel. Every channel is compared with the whole
        // list, itself included, so a count of 1 is normal: for POSITION, NORMAL, POSITION the
        // first channel already counts 2 and is reported.
        for (const ShaderInputContract::StreamChannelInfo& channel : supervariant.m_inputContract.m_streamChannels)
        {
            std::size_t count = 0;
            for (const ShaderInputContract::StreamChannelInfo& other : supervariant.m_inputContract.m_streamChannels)
            {
                count += other.m_semantic == channel.m_semantic ? 1 : 0;
            }
            if (count >= 2)
            {
                ReportError("Input stream channel [%s] appears multiple times. For supervariant with name [%s]",
                    channel.m_semantic.ToString().c_str(), supervariant.m_name.GetCStr());
                return false;
            }
        }

        const auto has = [&root](VQ::RHI::ShaderStage stage) { return root->GetShaderStageFunction(stage) != nullptr; };
        VQ::RHI::PipelineStateType type = VQ::RHI::PipelineStateType::Count;
        // The order of the tests decides the kind. One graphics stage is enough for Draw, so a
        // root with both a vertex and a compute function is Draw; Dispatch needs a compute
        // function and no graphics stage, and RayTracing is tried last. A root with none of these
        // stages is an error.
        if (has(VQ::RHI::ShaderStage::Vertex) || has(VQ::RHI::ShaderStage::Geometry) || has(VQ::RHI::ShaderStage::Fragment))
        {
            type = VQ::RHI::PipelineStateType::Draw;
        }
        else if (has(VQ::RHI::ShaderStage::Compute))
        {
            type = VQ::RHI::PipelineStateType::Dispatch;
        }
        else if (has(VQ::RHI::ShaderStage::RayTracing))
        {
            type = VQ::RHI::PipelineStateType::RayTracing;
        }
        else
        {
            ReportError("Invalid pipelineStateType for supervariant [%s]", supervariant.m_name.GetCStr());
            return false;
        }
        // The nameless supervariant comes first in its API, so it sets the kind that the named
        // ones after it must match. If it is Draw, a named one with only a compute function is
        // refused.
        if (supervariant.m_name.IsEmpty())
        {
            m_asset->m_pipelineStateType = static_cast<uint32_t>(type);
        }
        else if (m_asset->m_pipelineStateType != static_cast<uint32_t>(type))
        {
            ReportError("All supervariants must be of the same pipelineStateType. Current pipelineStateType is [%d], but for supervariant [%s] "
                        "the pipelineStateType is [%d]",
                static_cast<int>(m_asset->m_pipelineStateType), supervariant.m_name.GetCStr(), static_cast<int>(type));
            return false;
        }

        const ShaderOptionGroupLayout* layout = m_asset->m_shaderOptionGroupLayout.get();
        // The flag survives only if it was requested, a layout is set and that layout uses
        // specialization constants. With no layout, a request of true ends up false.
        supervariant.m_useSpecializationConstants = supervariant.m_useSpecializationConstants && layout && layout->UseSpecializationConstants();
        m_currentSupervariant = nullptr;
        return true;
    }

    // Marks that no API is open. An open supervariant has to be ended first, and the API's data
    // stays in the asset.
    bool ShaderAssetCreator::EndAPI()
    {
        if (!ValidateIsReady())
        {
            return false;
        }
        if (m_currentSupervariant)
        {
            ReportError("EndSupervariant() must be called before calling EndAPI()");
            return false;
        }
        m_asset->m_currentAPITypeIndex = ShaderAsset::InvalidAPITypeIndex;
        return true;
    }

    // Completes the asset and passes it out through the argument. It serves built and cloned
    // assets alike; for a clone no supervariant is open, so the first check does nothing.
    bool ShaderAssetCreator::End(VQ::Data::Asset<ShaderAsset>& shaderAsset)
    {
        if (!ValidateIsReady())
        {
            return false;
        }
        // A supervariant left open is finished with the checks of EndSupervariant: skipped, they let one without a
        // root variant, or of another pipeline kind, into a ready shader whose pipeline kind was never derived.
        if (m_currentSupervariant && !EndSupervariant())
        {
            return false;
        }
        // Besides a build without BeginAPI, this catches a clone in which no API of the source
        // matched a given platform interface.
        if (m_asset->m_perAPIShaderData.empty())
        {
            ReportError("Empty shader data. Check that a valid RHI is enabled for this platform.");
            return false;
        }
        if (!m_asset->SelectShaderApiData())
        {
            ReportError("Failed to finalize the ShaderAsset.");
            return false;
        }
        // The defaults are written before the asset is marked ready and handed out. With no option
        // layout there is no group, and an empty variant id is stored instead.
        m_asset->m_defaultShaderOptionValueOverrides = m_defaultShaderOptionGroup ? m_defaultShaderOptionGroup->GetShaderVariantId() : ShaderVariantId();
        m_asset->SetReady();
        return EndCommon(shaderAsset);
    }

    // Starts a build from an existing asset, keeping its settings and replacing the root variants
    // with those supplied for the new asset. Only APIs with a matching platform interface are
    // carried over. The caller still has to call End, which completes the asset.
    void ShaderAssetCreator::Clone(const VQ::Data::AssetId& assetId, const ShaderAsset& sourceShaderAsset,
        const VQStd::vector<ShaderSupervariant>& supervariants, const VQStd::vector<VQ::RHI::ShaderPlatformInterface*>& platformInterfaces)
    {
        if (!BeginCommon(assetId))
        {
            return;
        }
        m_currentSupervariant = nullptr;
        m_defaultShaderOptionGroup.reset();
        if (!ValidateIsReady())
        {
            return;
        }
        m_asset->m_name = sourceShaderAsset.m_name;
        // EndSupervariant, which normally derives this value, does not run for a cloned
        // supervariant, so the kind has to be copied.
        m_asset->m_pipelineStateType = sourceShaderAsset.m_pipelineStateType;
        m_asset->m_drawListName = sourceShaderAsset.m_drawListName;
        m_asset->m_shaderOptionGroupLayout = sourceShaderAsset.m_shaderOptionGroupLayout;
        // End stores the creator's default option values: left empty, the clone would pick other variants than the
        // shader it copies, whose defaults it is meant to share.
        if (sourceShaderAsset.m_shaderOptionGroupLayout)
        {
            m_defaultShaderOptionGroup.emplace(
                ShaderOptionGroup::LayoutPtr(sourceShaderAsset.m_shaderOptionGroupLayout.get()), sourceShaderAsset.m_defaultShaderOptionValueOverrides);
        }

        for (const ShaderAsset::ShaderApiDataContainer& sourceData : sourceShaderAsset.m_perAPIShaderData)
        {
            const uint32_t apiType = static_cast<uint32_t>(sourceData.m_APIType);
            bool platformFound = false;
            for (const VQ::RHI::ShaderPlatformInterface* platform : platformInterfaces)
            {
                // Null entries in the interface list are skipped. An API without a match is left
                // out silently, before its supervariants are compared with the supplied ones.
                platformFound = platformFound || (platform && platform->GetAPIType() == apiType);
            }
            if (!platformFound)
            {
                continue;
            }
            if (sourceData.m_supervariants.empty())
            {
                ReportWarning("Attempting to clone a shader asset that has no supervariants for API [%d]", static_cast<int>(apiType));
                continue;
            }
            // The supplied list applies to each API in turn, so its length must equal the
            // supervariant count of every API that is carried over. Matching below goes by name,
            // so the order of the list does not matter.
            if (supervariants.size() != sourceData.m_supervariants.size())
            {
                ReportError("Incorrect number of supervariants provided to ShaderAssetCreator::Clone");
                return;
            }

            // The whole entry is copied, with its contracts, render states and layouts, so the
            // loop below changes only the copy's root variants and leaves the source asset alone.
            ShaderAsset::ShaderApiDataContainer& copy = m_asset->m_perAPIShaderData.emplace_back(sourceData);
            for (ShaderAsset::Supervariant& supervariant : copy.m_supervariants)
            {
                const ShaderSupervariant* supplied = nullptr;
                for (const ShaderSupervariant& candidate : supervariants)
                {
                    if (candidate.m_name == supervariant.m_name)
                    {
                        supplied = &candidate;
                        break;
                    }
                }
                if (!supplied)
                {
                    ReportError("Failed to find supervariant [%s]", supervariant.m_name.GetCStr());
                    return;
                }
                bool rootFound = false;
                for (const auto& [rootApiType, rootVariant] : supplied->m_rootVariantAssets)
                {
                    // One supplied supervariant can hold roots for several APIs; the first one
                    // whose API equals that of the copied entry is used.
                    if (static_cast<uint32_t>(rootApiType) == apiType)
                    {
                        // A built supervariant cannot end without a ready root; a clone given an empty or unready one
                        // would pass End as a ready shader with no code to run.
                        if (!rootVariant.GetData() || !rootVariant.IsReady())
                        {
                            ReportError("The current supervariant [%s], is missing the root ShaderVariantAsset", supervariant.m_name.GetCStr());
                            return;
                        }
                        supervariant.m_rootShaderVariantAsset = rootVariant;
                        rootFound = true;
                        break;
                    }
                }
                // This is only a warning: the supervariant keeps the root variant that came with
                // the copy of the source data.
                if (!rootFound)
                {
                    ReportWarning("Failed to find root shader variant asset for API [%d] Supervariant [%s]", static_cast<int>(apiType),
                        supervariant.m_name.GetCStr());
                }
            }
        }
    }
} // namespace VQ::RPI
