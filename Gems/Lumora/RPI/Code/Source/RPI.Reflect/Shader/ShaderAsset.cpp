/*
 * Answers queries about a compiled shader: its layouts, contracts, render states, attributes and
 * variants. The data is held per graphics API and, below that, per supervariant; loading selects
 * the API entry, and most lookups go through FindSupervariant on that entry. Variants other than
 * the root come from the shader variant finder, which loads them on request while callers work
 * with the root. The variant tree and its request flag are shared between threads under
 * m_variantTreeMutex, and that lock is not held during calls to the finder.
 */
#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>

#include <Lumora/RPI.Reflect/Shader/ShaderReloadDebugTracker.h>
#include <Lumora/RPI.Reflect/Shader/ShaderSystemInterface.h>

#include <Lumora/RHI/Factory.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <mutex>
#include <shared_mutex>
#include <string>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* Window = "ShaderAsset";
        // Layout of a product sub id: bits 30 and 31 hold the API index, bits 22 to 29 the
        // supervariant index, and bits 0 to 21 the sub product type. The limit below is therefore
        // 4194303, the largest value that fits under the supervariant field.
        constexpr uint32_t SupervariantShift = 22;
        constexpr uint32_t ApiShift = 30;
        constexpr uint32_t SubProductTypeLimit = (1u << SupervariantShift) - 1;

        // The layout lookups return a reference to a pointer, so a failed one needs a null pointer
        // that outlives the call. A local would leave the caller with a dangling reference.
        const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>& NullLayout()
        {
            static const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> s_null;
            return s_null;
        }

        // Gives the reference-returning getters something default constructed to refer to when the
        // supervariant index is invalid.
        const ShaderAsset::Supervariant& EmptySupervariant()
        {
            static const ShaderAsset::Supervariant s_empty{};
            return s_empty;
        }
    } // namespace

    void ShaderAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The types are registered from the inside out: supervariant, then the per-API
            // container, then the asset. The selected API index, the full specialization flag and
            // the variant tree are not among the fields; they are worked out or fetched after the
            // data has been read.
            serializeContext->Class<Supervariant>()
                ->Version(1)
                ->Field("Name", &Supervariant::m_name)
                ->Field("SrgLayoutList", &Supervariant::m_srgLayoutList)
                ->Field("PipelineLayout", &Supervariant::m_pipelineLayoutDescriptor)
                ->Field("InputContract", &Supervariant::m_inputContract)
                ->Field("OutputContract", &Supervariant::m_outputContract)
                ->Field("RenderStates", &Supervariant::m_renderStates)
                ->Field("AttributeMapList", &Supervariant::m_attributeMaps)
                ->Field("RootVariantAsset", &Supervariant::m_rootShaderVariantAsset)
                ->Field("UseSpecializationConstants", &Supervariant::m_useSpecializationConstants);
            serializeContext->Class<ShaderApiDataContainer>()
                ->Version(1)
                ->Field("APIType", &ShaderApiDataContainer::m_APIType)
                ->Field("Supervariants", &ShaderApiDataContainer::m_supervariants);
            serializeContext->Class<ShaderAsset, VQ::Data::AssetData>()
                ->Version(2)
                ->Field("name", &ShaderAsset::m_name)
                ->Field("pipelineStateType", &ShaderAsset::m_pipelineStateType)
                ->Field("shaderOptionGroupLayout", &ShaderAsset::m_shaderOptionGroupLayout)
                ->Field("defaultShaderOptionValueOverrides", &ShaderAsset::m_defaultShaderOptionValueOverrides)
                ->Field("drawListName", &ShaderAsset::m_drawListName)
                ->Field("perAPIShaderData", &ShaderAsset::m_perAPIShaderData);
        }
    }

    // Packs three values into one id. API index 1, supervariant 2 and sub product type 5 give
    // 0x40000000 | 0x00800000 | 0x5, which is 0x40800005. Changing a shift or width changes the
    // ids of existing products, and GetSupervariantIndexFromProductAssetSubId has to change with
    // it.
    uint32_t ShaderAsset::MakeProductAssetSubId(uint32_t rhiApiUniqueIndex, uint32_t supervariantIndex, uint32_t subProductType)
    {
        VQ_Assert(rhiApiUniqueIndex <= 3, "Invalid rhiApiUniqueIndex [%u]", rhiApiUniqueIndex);
        VQ_Assert(supervariantIndex < 256, "Invalid supervariantIndex [%u]", supervariantIndex);
        VQ_Assert(subProductType <= SubProductTypeLimit, "Invalid subProductType [%u]", subProductType);
        // Each value is cut to its own field: one that overflows would otherwise set the bits of its neighbour
        // and give this product the id of another.
        return ((rhiApiUniqueIndex & 0x3u) << ApiShift) | ((supervariantIndex & 0xFFu) << SupervariantShift) | (subProductType & SubProductTypeLimit);
    }

    SupervariantIndex ShaderAsset::GetSupervariantIndexFromProductAssetSubId(uint32_t assetProducSubId)
    {
        // The mask drops the API bits that remain above the index after the shift. For 0x40800005
        // the shift leaves 0x102, and the mask reduces that to 2.
        return SupervariantIndex((assetProducSubId >> SupervariantShift) & 0xFF);
    }

    SupervariantIndex ShaderAsset::GetSupervariantIndexFromAssetId(const VQ::Data::AssetId& assetId)
    {
        return GetSupervariantIndexFromProductAssetSubId(assetId.m_subId);
    }

    ShaderAsset::~ShaderAsset()
    {
        // Both buses are left here because an asset can be destroyed at either stage: after
        // LoadAssetData joined the init bus, or after PostLoadInit moved it to the finder's bus. A
        // handler left connected would be called on a destroyed object.
        ShaderVariantFinderNotificationBus::Handler::BusDisconnect();
        AssetInitBus::Handler::BusDisconnect();
    }

    const ShaderOptionGroupLayout* ShaderAsset::GetShaderOptionGroupLayout() const
    {
        VQ_Assert(m_shaderOptionGroupLayout, "m_shaderOptionGroupLayout is null");
        return m_shaderOptionGroupLayout.get();
    }

    ShaderOptionGroup ShaderAsset::GetDefaultShaderOptions() const
    {
        ShaderOptionGroup group(ShaderOptionGroup::LayoutPtr(GetShaderOptionGroupLayout()), m_defaultShaderOptionValueOverrides);
        // The group starts from the asset's overrides, and this call fills in just the options
        // still unspecified. An override therefore takes precedence over the layout's default.
        group.SetUnspecifiedToDefaultValues();
        return group;
    }

    // Returns the entry chosen by SelectShaderApiData. Without any API data it returns a shared
    // empty container, so callers see zero supervariants and their own range checks take over.
    const ShaderAsset::ShaderApiDataContainer& ShaderAsset::GetCurrentShaderApiData() const
    {
        static const ShaderApiDataContainer s_empty{};
        VQ_Assert(!m_perAPIShaderData.empty(), "Invalid m_perAPIShaderData");
        if (m_perAPIShaderData.empty())
        {
            return s_empty;
        }
        // An index past the end falls back to the first entry: index 3 in a list of two gives
        // entry 0. This also covers an index that still holds InvalidAPITypeIndex.
        return m_currentAPITypeIndex < m_perAPIShaderData.size() ? m_perAPIShaderData[m_currentAPITypeIndex] : m_perAPIShaderData.front();
    }

    ShaderAsset::ShaderApiDataContainer& ShaderAsset::GetCurrentShaderApiData()
    {
        // A caller with no API data gets a scratch entry that no other caller sees.
        thread_local ShaderApiDataContainer s_scratch;
        VQ_Assert(!m_perAPIShaderData.empty(), "Invalid m_perAPIShaderData");
        if (m_perAPIShaderData.empty())
        {
            // Reset on each call, so whatever an earlier caller on this thread wrote does not show
            // up again. Changes made to the scratch entry are not kept in the asset.
            s_scratch = ShaderApiDataContainer();
            return s_scratch;
        }
        return m_currentAPITypeIndex < m_perAPIShaderData.size() ? m_perAPIShaderData[m_currentAPITypeIndex] : m_perAPIShaderData.front();
    }

    // Prefers the supervariant whose name is the requested one followed by the system-wide one.
    // With a request for "Shadow" and a system name of "Fast", "ShadowFast" is tried first and
    // then "Shadow". If neither exists, the result is InvalidSupervariantIndex, and callers must
    // check for it.
    SupervariantIndex ShaderAsset::GetSupervariantIndex(const VQ::Name& supervariantName) const
    {
        const VQStd::vector<Supervariant>& supervariants = GetCurrentShaderApiData().m_supervariants;
        // A linear search by name that returns the position in the selected API's list. An index
        // is therefore meaningful only together with that list.
        const auto find = [&supervariants](const VQ::Name& name)
        {
            for (std::size_t index = 0; index < supervariants.size(); ++index)
            {
                if (supervariants[index].m_name == name)
                {
                    return SupervariantIndex(static_cast<uint32_t>(index));
                }
            }
            return InvalidSupervariantIndex;
        };
        if (const ShaderSystemInterface* shaderSystem = ShaderSystemInterface::Get())
        {
            const VQ::Name& systemName = shaderSystem->GetSupervariantName();
            if (!systemName.IsEmpty())
            {
                // An empty requested name leaves the system name alone as the combined name, so a
                // request for the default supervariant can also be redirected.
                std::string combined(supervariantName.GetStringView());
                combined += systemName.GetStringView();
                const SupervariantIndex found = find(VQ::Name(std::string_view(combined)));
                if (found.IsValid())
                {
                    return found;
                }
            }
        }
        return find(supervariantName);
    }

    const VQ::Name& ShaderAsset::GetSupervariantName(SupervariantIndex supervariantIndex) const
    {
        const VQStd::vector<Supervariant>& supervariants = GetCurrentShaderApiData().m_supervariants;
        if (supervariantIndex.GetIndex() < supervariants.size())
        {
            return supervariants[supervariantIndex.GetIndex()].m_name;
        }
        // An index out of range yields the name of the first supervariant without an error, unlike
        // FindSupervariant, which reports it and returns nullptr.
        return supervariants.empty() ? EmptySupervariant().m_name : supervariants.front().m_name;
    }

    // The shared bounds check behind the supervariant getters. The pointer refers to an element in
    // the current API's list, so it is valid only while that list is unchanged. An index equal to
    // the list size is already out of range, and any index fails on an empty list.
    const ShaderAsset::Supervariant* ShaderAsset::FindSupervariant(SupervariantIndex supervariantIndex) const
    {
        const VQStd::vector<Supervariant>& supervariants = GetCurrentShaderApiData().m_supervariants;
        if (supervariantIndex.GetIndex() >= supervariants.size())
        {
            VQ_Error(Window, false, "Supervariant index = %u is invalid because there are only %zu supervariants", supervariantIndex.GetIndex(),
                supervariants.size());
            return nullptr;
        }
        return &supervariants[supervariantIndex.GetIndex()];
    }

    const ShaderAsset::Supervariant* ShaderAsset::GetSupervariant(SupervariantIndex supervariantIndex) const
    {
        return FindSupervariant(supervariantIndex);
    }

    ShaderAsset::Supervariant* ShaderAsset::GetSupervariant(SupervariantIndex supervariantIndex)
    {
        // Casting const away is sound because this overload needs a non-const asset, whose
        // elements are not const either. With no API data the lookup sees an empty list and
        // returns nullptr, so the shared const container is never exposed for writing.
        return const_cast<Supervariant*>(FindSupervariant(supervariantIndex));
    }

    // Second half of loading, run by ShaderAssetHandler once the fields have been read. It picks
    // the entry for the running graphics API and then checks the data of all APIs. A false result
    // makes the load fail.
    bool ShaderAsset::SelectShaderApiData()
    {
        // Without a factory there is no API to match, so the index is left as it was. The layout
        // and stage checks below still run.
        if (VQ::RHI::Factory::IsReady())
        {
            VQ::RHI::Factory& factory = VQ::RHI::Factory::Get();
            const VQ::RHI::APIType apiType = factory.GetType();
            std::size_t found = InvalidAPITypeIndex;
            for (std::size_t index = 0; index < m_perAPIShaderData.size(); ++index)
            {
                if (static_cast<uint32_t>(m_perAPIShaderData[index].m_APIType) == apiType)
                {
                    found = index;
                    break;
                }
            }
            if (found == InvalidAPITypeIndex)
            {
                VQ_Error(Window, false, "Could not find shader for API %s in shader %s", factory.GetName().GetCStr(), m_name.GetCStr());
                return false;
            }
            m_currentAPITypeIndex = found;
        }

        // A product without an option layout cannot answer a single variant query.
        const ShaderOptionGroupLayout* layout = GetShaderOptionGroupLayout();
        if (!layout)
        {
            return false;
        }
        // Starts from the layout and is then narrowed by each supervariant of each API, not just
        // the selected one. Flags of true, true and false make the whole asset not fully
        // specialized. IsFullySpecialized answers the same question for a single supervariant.
        m_isFullySpecialized = layout->IsFullySpecialized();
        for (const ShaderApiDataContainer& apiData : m_perAPIShaderData)
        {
            for (const Supervariant& supervariant : apiData.m_supervariants)
            {
                m_isFullySpecialized = m_isFullySpecialized && supervariant.m_useSpecializationConstants;
                // GetAttribute uses the shader stage as an index into this list, so there must be
                // exactly one map per stage, even for a stage without attributes.
                if (supervariant.m_attributeMaps.size() != ShaderStageCount)
                {
                    VQ_Error(Window, false, "Unexpected number of shader stages at supervariant with name [%s]!", supervariant.m_name.GetCStr());
                    return false;
                }
            }
        }
        return true;
    }

    // Finds the best known variant for a set of option values. Until the variant tree is available
    // the answer is the root variant, and the first such search queues the tree's load. The same
    // question can therefore get a better answer later, so callers should not treat a root result
    // as final.
    ShaderVariantSearchResult ShaderAsset::FindVariantStableId(const ShaderVariantId& shaderVariantId)
    {
        const ShaderOptionGroupLayout* layout = GetShaderOptionGroupLayout();
        // The root variant bakes in no option, so all options count as dynamic. A shader with five
        // options gets a count of 5, and a missing layout gives 0 and returns the root at once.
        const ShaderVariantSearchResult root(RootShaderVariantStableId, layout ? layout->GetShaderOptionCount() : 0);
        if (root.GetDynamicOptionCount() == 0 || m_isFullySpecialized)
        {
            return root;
        }

        IShaderVariantFinder* finder = VQ::Interface<IShaderVariantFinder>::Get();
        VQ_Assert(finder, "The IShaderVariantFinder doesn't exist");
        // A local handle is copied under the lock and used after it, so a tree replaced by a
        // notification in the meantime does not affect this search.
        VQ::Data::Asset<ShaderVariantTreeAsset> tree;
        {
            std::shared_lock<VQ::IO::RWSpinLock> lock(m_variantTreeMutex);
            tree = m_shaderVariantTree;
        }
        // The finder is called with the lock released: it may answer at once, through this asset's tree
        // notification or a question to it, and both take the lock.
        if (!tree && finder)
        {
            const VQ::Data::Asset<ShaderVariantTreeAsset> found = finder->GetShaderVariantTreeAsset(GetId());
            bool queue = false;
            {
                std::unique_lock<VQ::IO::RWSpinLock> lock(m_variantTreeMutex);
                // Another searcher, or the tree's notification, may have stored the tree meanwhile.
                if (!m_shaderVariantTree && found)
                {
                    // Stored only when the slot is still empty, so a tree delivered by a
                    // notification while the lock was released is not overwritten by this older
                    // answer. The local handle is then read back from the member, whichever thread
                    // filled it.
                    m_shaderVariantTree = found;
                }
                tree = m_shaderVariantTree;
                // Marked before the request, so that a search from inside it does not request the tree again.
                if (!tree && !m_shaderVariantTreeLoadWasRequested)
                {
                    // Testing and setting the flag under the exclusive lock lets just one of
                    // several concurrent searches queue the load. OnShaderVariantTreeAssetReady
                    // clears it on an error, which allows another attempt.
                    m_shaderVariantTreeLoadWasRequested = true;
                    queue = true;
                }
            }
            if (queue)
            {
                finder->QueueLoadShaderVariantTreeAsset(GetId());
            }
        }
        return tree ? tree->FindVariantStableId(layout, shaderVariantId) : root;
    }

    // Looks up a variant by its option values and queues a load if it is not there yet. Unlike the
    // overload that takes a stable id, it does not fall back to the root variant, so the returned
    // asset may have no data and callers must test it.
    VQ::Data::Asset<ShaderVariantAsset> ShaderAsset::GetVariantAsset(const ShaderVariantId& shaderVariantId, SupervariantIndex supervariantIndex)
    {
        IShaderVariantFinder* finder = VQ::Interface<IShaderVariantFinder>::Get();
        VQ_Assert(finder, "The IShaderVariantFinder doesn't exist");
        if (!finder)
        {
            return VQ::Data::Asset<ShaderVariantAsset>(VQ::Data::AssetLoadBehavior::QueueLoad);
        }
        const VQ::Data::Asset<ShaderAsset> self(this, VQ::Data::AssetLoadBehavior::PreLoad);
        VQ::Data::Asset<ShaderVariantAsset> variant = finder->GetShaderVariantAssetByVariantId(self, shaderVariantId, supervariantIndex);
        // For a fully specialized supervariant no load is queued, in line with the other overload,
        // which serves it from the root variant.
        if (!variant.GetData() && !IsFullySpecialized(supervariantIndex))
        {
            finder->QueueLoadShaderVariantAssetByVariantId(self, shaderVariantId, supervariantIndex);
        }
        return variant;
    }

    // Returns the requested variant if it is ready, and otherwise the root variant while a load is
    // queued. The caller can keep rendering with the root and ask again later.
    VQ::Data::Asset<ShaderVariantAsset> ShaderAsset::GetVariantAsset(ShaderVariantStableId shaderVariantStableId, SupervariantIndex supervariantIndex) const
    {
        // In these cases no separate variant is looked up: the id is invalid, it names the root
        // itself, or the supervariant is fully specialized and uses its root for all option
        // values.
        if (!shaderVariantStableId.IsValid() || shaderVariantStableId == RootShaderVariantStableId || IsFullySpecialized(supervariantIndex))
        {
            return GetRootVariantAsset(supervariantIndex);
        }
        IShaderVariantFinder* finder = VQ::Interface<IShaderVariantFinder>::Get();
        if (!finder)
        {
            VQ_Assert(false, "No Variant Finder For shaderAsset with name [%s] and stableId [%u]", m_name.GetCStr(), shaderVariantStableId.GetIndex());
            return GetRootVariantAsset(supervariantIndex);
        }

        // Only the id is copied under the lock. The finder is called after the lock is released,
        // since it may call back into this asset and need the same mutex.
        VQ::Data::AssetId treeId;
        {
            std::shared_lock<VQ::IO::RWSpinLock> lock(m_variantTreeMutex);
            if (m_shaderVariantTree)
            {
                treeId = m_shaderVariantTree.GetId();
            }
        }
        VQ::Data::Asset<ShaderVariantAsset> variant = finder->GetShaderVariantAsset(treeId, shaderVariantStableId, supervariantIndex);
        if (variant.IsReady())
        {
            return variant;
        }
        // A null guid means that no tree is known yet, so there is nothing to identify the
        // variant's load by. FindVariantStableId is what requests the tree.
        if (!treeId.m_guid.IsNull())
        {
            // The request takes the supervariant's name where the lookup above took its index.
            finder->QueueLoadShaderVariantAsset(treeId, shaderVariantStableId, GetSupervariantName(supervariantIndex));
        }
        return GetRootVariantAsset(supervariantIndex);
    }

    VQ::Data::Asset<ShaderVariantAsset> ShaderAsset::GetRootVariantAsset(SupervariantIndex supervariantIndex) const
    {
        const Supervariant* supervariant = FindSupervariant(supervariantIndex);
        if (!supervariant)
        {
            // An empty handle stands for an invalid supervariant index, so the result must be
            // checked before its data is used.
            return VQ::Data::Asset<ShaderVariantAsset>(VQ::Data::AssetLoadBehavior::QueueLoad);
        }
        return supervariant->m_rootShaderVariantAsset;
    }

    bool ShaderAsset::UpdateRootShaderVariantAsset(VQ::Data::Asset<ShaderVariantAsset> newRootVariant)
    {
        for (Supervariant& supervariant : GetCurrentShaderApiData().m_supervariants)
        {
            // Matching by asset id lets a reloaded root variant replace the old instance of the
            // same asset. Only the selected API's supervariants are searched, and the search stops
            // at the first match. False means that the asset is not a root variant of this
            // shader's current API.
            if (supervariant.m_rootShaderVariantAsset.GetId() == newRootVariant.GetId())
            {
                supervariant.m_rootShaderVariantAsset = newRootVariant;
                return true;
            }
        }
        return false;
    }

    // Needs both the supervariant's own flag and a layout whose options are all specialized. An
    // invalid index or a missing layout counts as not specialized, which keeps the variant lookup
    // active.
    bool ShaderAsset::IsFullySpecialized(SupervariantIndex supervariantIndex) const
    {
        const Supervariant* supervariant = FindSupervariant(supervariantIndex);
        return supervariant && supervariant->m_useSpecializationConstants && m_shaderOptionGroupLayout &&
            m_shaderOptionGroupLayout->IsFullySpecialized();
    }

    // A weaker test than IsFullySpecialized: it stays true when only some of the options are
    // specialized.
    bool ShaderAsset::UseSpecializationConstants(SupervariantIndex supervariantIndex) const
    {
        const Supervariant* supervariant = FindSupervariant(supervariantIndex);
        return supervariant && supervariant->m_useSpecializationConstants;
    }

    // Returns a reference to the pointer in the supervariant's list, or to a shared null pointer
    // when the name or the supervariant is not found. Callers should test the pointer and not hold
    // the reference beyond the asset's lifetime.
    const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>& ShaderAsset::FindShaderResourceGroupLayout(
        const VQ::Name& shaderResourceGroupName, SupervariantIndex supervariantIndex) const
    {
        if (const Supervariant* supervariant = FindSupervariant(supervariantIndex))
        {
            for (const auto& layout : supervariant->m_srgLayoutList)
            {
                // Null entries in the list are skipped, so a gap does not end the search or get
                // dereferenced.
                if (layout && layout->GetName() == shaderResourceGroupName)
                {
                    return layout;
                }
            }
        }
        return NullLayout();
    }

    // Same search and same null result as the lookup by name, but keyed on the binding slot. The
    // first layout with that slot is returned.
    const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>& ShaderAsset::FindShaderResourceGroupLayout(
        uint32_t bindingSlot, SupervariantIndex supervariantIndex) const
    {
        if (const Supervariant* supervariant = FindSupervariant(supervariantIndex))
        {
            for (const auto& layout : supervariant->m_srgLayoutList)
            {
                if (layout && layout->GetBindingSlot() == bindingSlot)
                {
                    return layout;
                }
            }
        }
        return NullLayout();
    }

    // Chooses the supervariant for lookups that are given no index. It matches the system name by
    // itself, not appended to another name as in GetSupervariantIndex, and it falls back to the
    // default index instead of an invalid one.
    SupervariantIndex ShaderAsset::GetSystemSupervariantIndex() const
    {
        if (const ShaderSystemInterface* shaderSystem = ShaderSystemInterface::Get())
        {
            const VQ::Name& systemName = shaderSystem->GetSupervariantName();
            if (!systemName.IsEmpty())
            {
                const VQStd::vector<Supervariant>& supervariants = GetCurrentShaderApiData().m_supervariants;
                for (std::size_t index = 0; index < supervariants.size(); ++index)
                {
                    if (supervariants[index].m_name == systemName)
                    {
                        return SupervariantIndex(static_cast<uint32_t>(index));
                    }
                }
            }
        }
        return DefaultSupervariantIndex;
    }

    const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>& ShaderAsset::FindShaderResourceGroupLayout(
        const VQ::Name& shaderResourceGroupName) const
    {
        return FindShaderResourceGroupLayout(shaderResourceGroupName, GetSystemSupervariantIndex());
    }

    const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>& ShaderAsset::FindShaderResourceGroupLayout(uint32_t bindingSlot) const
    {
        return FindShaderResourceGroupLayout(bindingSlot, GetSystemSupervariantIndex());
    }

    // Returns the first layout that has an entry for the variant key fallback, or the null pointer
    // if the supervariant has none.
    const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>& ShaderAsset::FindFallbackShaderResourceGroupLayout(
        SupervariantIndex supervariantIndex) const
    {
        if (const Supervariant* supervariant = FindSupervariant(supervariantIndex))
        {
            for (const auto& layout : supervariant->m_srgLayoutList)
            {
                if (layout && layout->HasShaderVariantKeyFallbackEntry())
                {
                    return layout;
                }
            }
        }
        return NullLayout();
    }

    std::span<const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>> ShaderAsset::GetShaderResourceGroupLayouts(
        SupervariantIndex supervariantIndex) const
    {
        if (const Supervariant* supervariant = FindSupervariant(supervariantIndex))
        {
            // A view into the supervariant's list, not a copy. It ends with the asset or with a
            // change to that list, and unlike the single lookups it can include null entries.
            return { supervariant->m_srgLayoutList.data(), supervariant->m_srgLayoutList.size() };
        }
        return {};
    }

    const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>& ShaderAsset::GetDrawSrgLayout(SupervariantIndex supervariantIndex) const
    {
        // The draw layout is identified purely by binding slot 0, so a supervariant with nothing
        // bound there yields a null pointer.
        return FindShaderResourceGroupLayout(0u, supervariantIndex);
    }

    const VQ::RHI::PipelineLayoutDescriptor* ShaderAsset::GetPipelineLayoutDescriptor(SupervariantIndex supervariantIndex) const
    {
        const Supervariant* supervariant = FindSupervariant(supervariantIndex);
        if (!supervariant)
        {
            return nullptr;
        }
        // The result can still be null where asserts are compiled out, so nullptr may mean either
        // an invalid index or an absent descriptor.
        VQ_Assert(supervariant->m_pipelineLayoutDescriptor, "m_pipelineLayoutDescriptor is null");
        return supervariant->m_pipelineLayoutDescriptor.get();
    }

    const ShaderInputContract& ShaderAsset::GetInputContract(SupervariantIndex supervariantIndex) const
    {
        const Supervariant* supervariant = FindSupervariant(supervariantIndex);
        // An invalid index gives the empty contract, so the caller always gets a usable reference.
        // The error has already been reported by FindSupervariant. The output contract and render
        // states follow the same pattern.
        return supervariant ? supervariant->m_inputContract : EmptySupervariant().m_inputContract;
    }

    const ShaderOutputContract& ShaderAsset::GetOutputContract(SupervariantIndex supervariantIndex) const
    {
        const Supervariant* supervariant = FindSupervariant(supervariantIndex);
        return supervariant ? supervariant->m_outputContract : EmptySupervariant().m_outputContract;
    }

    const VQ::RHI::RenderStates& ShaderAsset::GetRenderStates(SupervariantIndex supervariantIndex) const
    {
        const Supervariant* supervariant = FindSupervariant(supervariantIndex);
        return supervariant ? supervariant->m_renderStates : EmptySupervariant().m_renderStates;
    }

    // Looks up an attribute of one shader stage. An invalid stage, an unknown supervariant and a
    // missing attribute all give nullopt, so the caller cannot tell them apart from the result.
    std::optional<ShaderStageAttributeArguments> ShaderAsset::GetAttribute(
        const VQ::RHI::ShaderStage& shaderStage, const VQ::Name& attributeName, SupervariantIndex supervariantIndex) const
    {
        const uint32_t stage = static_cast<uint32_t>(shaderStage);
        if (stage >= ShaderStageCount)
        {
            VQ_Assert(false, "Invalid shader stage specified!");
            return std::nullopt;
        }
        const Supervariant* supervariant = FindSupervariant(supervariantIndex);
        // The size is checked again although SelectShaderApiData demands one map per stage,
        // because an asset that did not pass through that check may hold fewer.
        if (!supervariant || stage >= supervariant->m_attributeMaps.size())
        {
            return std::nullopt;
        }
        const ShaderStageAttributeMap& attributes = supervariant->m_attributeMaps[stage];
        const auto found = attributes.find(attributeName);
        if (found == attributes.end())
        {
            return std::nullopt;
        }
        // The arguments are copied into the optional, so the result does not depend on the asset's
        // map afterwards.
        return found->second;
    }

    void ShaderAsset::SetReady()
    {
        ExchangeStatus(VQ::Data::AssetStatus::Ready);
    }

    bool ShaderAsset::PostLoadInit()
    {
        // Subscribes under the asset's own id, the same id that FindVariantStableId passes to the
        // finder when it requests the tree. Leaving the init bus afterwards ends the one-time
        // initialization that LoadAssetData signed up for.
        ShaderVariantFinderNotificationBus::Handler::BusConnect(GetId());
        AssetInitBus::Handler::BusDisconnect();
        return true;
    }

    // Receives the outcome of a tree load and stores the tree for later searches. It takes the
    // exclusive lock, which is why this asset must not hold the mutex when it calls the finder.
    void ShaderAsset::OnShaderVariantTreeAssetReady(VQ::Data::Asset<ShaderVariantTreeAsset> shaderVariantTreeAsset, bool isError)
    {
        ShaderReloadDebugTracker::ScopedSection section(
            "{%p}->ShaderAsset::OnShaderVariantTreeAssetReady %s", static_cast<const void*>(this), shaderVariantTreeAsset.GetHint().c_str());
        std::unique_lock<VQ::IO::RWSpinLock> lock(m_variantTreeMutex);
        if (isError)
        {
            m_shaderVariantTree = VQ::Data::Asset<ShaderVariantTreeAsset>(VQ::Data::AssetLoadBehavior::QueueLoad);
            // With the tree emptied and the flag cleared, the next search can queue the load
            // again. On success the flag stays set, which does no harm because a stored tree is
            // used before the flag is looked at.
            m_shaderVariantTreeLoadWasRequested = false;
        }
        else
        {
            m_shaderVariantTree = shaderVariantTreeAsset;
        }
    }

    // Nothing needs updating here: GetVariantAsset asks the finder on each call, so a newly loaded
    // variant is picked up by the next query.
    void ShaderAsset::OnShaderVariantAssetReady(VQ::Data::Asset<ShaderVariantAsset> shaderVariantAsset, bool isError)
    {
        VQ_UNUSED(shaderVariantAsset);
        VQ_UNUSED(isError);
    }

    // Runs the base load first, because selecting the API data works on the fields it fills in.
    // Any outcome other than LoadComplete, a wrong asset type or a failed selection is reported as
    // an error.
    VQ::Data::AssetHandler::LoadResult ShaderAssetHandler::LoadAssetData(const VQ::Data::Asset<VQ::Data::AssetData>& asset,
        std::shared_ptr<VQ::Data::AssetDataStream> stream, const VQ::Data::AssetFilterCB& assetLoadFilterCB)
    {
        if (Base::LoadAssetData(asset, stream, assetLoadFilterCB) != LoadResult::LoadComplete)
        {
            return LoadResult::Error;
        }
        auto* shaderAsset = VQ::RttiCast<ShaderAsset>(asset.GetData());
        if (!shaderAsset || !shaderAsset->SelectShaderApiData())
        {
            return LoadResult::Error;
        }
        // Connected last, so an asset that failed one of the checks is not left waiting for
        // initialization. PostLoadInit takes it off this bus again.
        shaderAsset->AssetInitBus::Handler::BusConnect();
        return LoadResult::LoadComplete;
    }
} // namespace VQ::RPI
