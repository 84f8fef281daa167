/*
 * Builds the RHI draw packet for one mesh of a model LOD and one material, with a draw item for
 * each shader item that passes the filters. Setters record a value and raise m_needUpdate; Update
 * decides from that flag, its force argument and the material's change id whether to run DoUpdate.
 * DoUpdate walks the material's shader items, gathers requests in a builder and local lists, and
 * moves the new packet, tags and shader list into the members at the end. Draw filter tags come
 * from the scene's registry and must be given back to that same registry.
 */
#include <Lumora/RPI.Public/MeshDrawPacket.h>

#include <Lumora/RPI.Public/RPIBudget.h>
#include <Lumora/RPI.Public/Scene.h>
#include <Lumora/RPI.Reflect/Asset/AssetUtils.h>
#include <Lumora/RPI.Reflect/Shader/ShaderReloadDebugTracker.h>

#include <Lumora/RHI/DrawPacketBuilder.h>
#include <Lumora/RHI/PipelineStateDescriptor.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/IConsole.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>

namespace
{
    // The new value is not read here: DoUpdate reads the console variable itself for each shader
    // item, so a packet already built keeps its variants until it is rebuilt.
    void OnForceRootShaderVariantUsageChanged([[maybe_unused]] const bool& value)
    {
        // The mesh feature processor owns the packets; it rebuilds them all on this command.
        if (VQ::IConsole* console = VQ::Interface<VQ::IConsole>::Get())
        {
            console->PerformCommand("MeshFeatureProcessor.ForceRebuildDrawPackets", static_cast<VQ::ConsoleSilentMode>(1),
                VQ::ConsoleInvokedFrom::Default, VQ::ConsoleFunctorFlags::Null, VQ::ConsoleFunctorFlags::IsReadOnly);
        }
    }
} // namespace

VQ_CVAR(bool, r_forceRootShaderVariantUsage, false, &OnForceRootShaderVariantUsageChanged, VQ::ConsoleFunctorFlags::Null,
    "(For Testing) Forces usage of root shader variant in the mesh draw packet level, ignoring any other shader variants that may exist.");

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* Window = "MeshDrawPacket";

        //! The draw list of the item: its override, else its shader's draw list; the null tag when neither is known.
        VQ::RHI::DrawListTag ItemDrawListTag(const ShaderCollection::Item& item)
        {
            if (item.GetDrawListTagOverride().IsValid())
            {
                return item.GetDrawListTagOverride();
            }
            // This is a copy of the handle, so the load below replaces only the local one and the
            // item's own stays as it is.
            VQ::Data::Asset<ShaderAsset> shaderAsset = item.GetShaderAsset();
            if (!shaderAsset.IsReady())
            {
                shaderAsset = AssetUtils::LoadAssetById<ShaderAsset>(shaderAsset.GetId(), AssetUtils::TraceLevel::None);
            }
            VQ::RHI::RHISystemInterface* rhi = VQ::RHI::RHISystemInterface::Get();
            // An asset that did not load or an absent tag registry ends in the null tag, and
            // DoUpdate then passes over the item without reporting an error.
            if (!shaderAsset.IsReady() || !rhi || !rhi->GetDrawListTagRegistry())
            {
                return {};
            }
            return rhi->GetDrawListTagRegistry()->FindTag(shaderAsset->GetDrawListName());
        }

        template<class T>
        void SetConstantIfPresent(ShaderResourceGroup& srg, const char* name, const T& value)
        {
            // A shader that does not declare the constant gives an invalid index and is left
            // alone, so DoUpdate can offer the same values to every draw SRG.
            const auto index = srg.FindShaderInputConstantIndex(VQ::Name(name));
            if (index.IsValid())
            {
                srg.SetConstant(index, value);
            }
        }
    } // namespace

    // GetDrawSrg returns a reference, so it needs a null instance that outlives the call.
    const VQ::Data::Instance<ShaderResourceGroup> MeshDrawPacket::InvalidSrg;

    MeshDrawPacket::MeshDrawPacket(ModelLod& modelLod, size_t modelLodMeshIndex, int32_t meshInfoIndex,
        VQ::Data::Instance<Material> materialOverride, VQ::Data::Instance<ShaderResourceGroup> objectSrg,
        const MaterialModelUvOverrideMap& materialModelUvMap)
        : m_modelLod(&modelLod)
        , m_modelLodMeshIndex(modelLodMeshIndex)
        , m_meshInfoIndex(meshInfoIndex)
        , m_objectSrg(std::move(objectSrg))
        , m_material(std::move(materialOverride))
        , m_materialModelUvMap(materialModelUvMap)
    {
        // A set bit means that the draw list is enabled; a new packet starts with none filtered
        // out.
        m_drawListFilter.set();
        // The index is checked first because GetMesh asserts on one out of range. With no override
        // and a bad index the material stays null, which DoUpdate reports instead.
        if (!m_material && m_modelLodMeshIndex < m_modelLod->GetMeshes().size())
        {
            m_material = GetMesh().m_material;
        }
    }

    MeshDrawPacket::~MeshDrawPacket()
    {
        ReleaseDrawFilterTags();
    }

    // Releases one tag per list entry: two items with the same pipeline name acquired it twice and
    // give it back twice. The list and the registry are emptied afterwards, so a second call does
    // nothing.
    void MeshDrawPacket::ReleaseDrawFilterTags()
    {
        if (m_drawFilterTagRegistry)
        {
            for (const DrawFilterTag tag : m_drawFilterTags)
            {
                m_drawFilterTagRegistry->ReleaseTag(tag);
            }
        }
        m_drawFilterTags.clear();
        m_drawFilterTagRegistry = nullptr;
    }

    const ModelLod::Mesh& MeshDrawPacket::GetMesh() const
    {
        const auto meshes = m_modelLod->GetMeshes();
        if (m_modelLodMeshIndex >= meshes.size())
        {
            VQ_Assert(false, "m_modelLodMeshIndex %zu is out of range %zu", m_modelLodMeshIndex, meshes.size());
            // Static, because the caller receives a reference that must stay valid after the
            // return.
            static const ModelLod::Mesh noMesh;
            return noMesh;
        }
        return meshes[m_modelLodMeshIndex];
    }

    // Returns true when a build was run and false when nothing called for one.
    bool MeshDrawPacket::Update(const Scene& parentScene, bool forceUpdate)
    {
        // The connection is made on the first Update that has a material and kept from then on.
        // The event only raises the flag; the build waits for the next Update, where a scene is at
        // hand.
        if (m_material && !m_materialChangeHandler.IsConnected())
        {
            m_materialChangeHandler = Material::OnMaterialShaderVariantReadyEvent::Handler([this]() { m_needUpdate = true; });
            m_material->ConnectEvent(m_materialChangeHandler);
        }
        // A change is left alone while the material still needs its compile. The ids keep
        // differing until a build stores the new one, so the change is picked up by the first
        // Update after the compile.
        const bool materialChanged = m_material && !m_material->NeedsCompile() && m_materialChangeId != m_material->GetCurrentChangeId();
        if (!forceUpdate && !materialChanged && !m_needUpdate)
        {
            return false;
        }
        // Cleared before the build: a variant that becomes ready while the build runs asks for the next one.
        m_needUpdate = false;
        DoUpdate(parentScene);
        if (m_material)
        {
            // A build made while the material's last change still waits for its compile read the material before it:
            // the id kept is then one the material has passed, so that the compiled change brings its own rebuild.
            const Material::ChangeId changeId = m_material->GetCurrentChangeId();
            // With change id 7 and the compile still pending, 6 is stored; after the compile 6
            // differs from 7 and Update builds again. Without a pending compile 7 is stored and
            // the next Update has nothing to do.
            m_materialChangeId = m_material->NeedsCompile() ? changeId - 1 : changeId;
        }
        return true;
    }

    // Works in two stages: the walk over the shader items fills locals and the builder, then the
    // code after the walk swaps the results in. The returns ahead of the builder leave the
    // previous packet as it was.
    bool MeshDrawPacket::DoUpdate(const Scene& parentScene)
    {
        if (m_modelLodMeshIndex >= m_modelLod->GetMeshes().size())
        {
            VQ_Error(Window, false, "Mesh index %zu is beyond the %zu meshes of the model LOD.", m_modelLodMeshIndex, m_modelLod->GetMeshes().size());
            return false;
        }
        const ModelLod::Mesh& mesh = GetMesh();
        if (!m_material)
        {
            VQ_Warning(Window, false, "No material provided for mesh. Skipping.");
            return false;
        }
        ShaderReloadDebugTracker::ScopedSection reloadSection("MeshDrawPacket::DoUpdate");

        VQ::RHI::DrawPacketBuilder builder(VQ::RHI::MultiDevice::AllDevices);
        builder.Begin(nullptr);
        builder.SetGeometryView(&mesh);
        if (m_objectSrg)
        {
            builder.AddShaderResourceGroup(m_objectSrg->GetRHIShaderResourceGroup());
        }
        builder.AddShaderResourceGroup(m_material->GetRHIShaderResourceGroup());

        VQStd::vector<ShaderData> shaderList;
        // The last build's item count is a good guess for this one, and a wrong guess costs only a
        // reallocation.
        shaderList.reserve(m_activeShaders.size());
        // Declared outside the callback so that the bytes are still alive when the builder's End
        // runs.
        VQStd::vector<uint8_t> rootConstants;
        bool isFirstItem = true;
        // This build's own layout: one recorded by an earlier build whose item is now left out would make later
        // items of this build disagree with a layout none of them uses.
        VQStd::intrusive_ptr<VQ::RHI::ConstantsLayout> rootConstantsLayoutOfBuild;
        m_perDrawSrgs.clear();
        // The tags of this build are taken before the last build's are given back, so an unchanged pipeline keeps
        // its index.
        const VQ::RHI::Ptr<DrawFilterTagRegistry> drawFilterTagRegistry = parentScene.GetDrawFilterTagRegistry();
        VQStd::vector<DrawFilterTag> drawFilterTags;

        // A material without an asset or material type gets an empty map, so the stream lookups
        // below can take it in either case.
        const MaterialUvNameMap uvNameMap = m_material->GetAsset() && m_material->GetAsset()->GetMaterialTypeAsset()
            ? m_material->GetAsset()->GetMaterialTypeAsset()->GetUvNameMap()
            : MaterialUvNameMap();

        // Has to precede the walk, which copies the options of each shader item.
        m_material->ApplyGlobalShaderOptions();
        m_material->ForAllShaderItems(
            [&](const VQ::Name& materialPipelineName, const ShaderCollection::Item& item)
            {
                using DrawItemType = ShaderCollection::Item::DrawItemType;
                // The callback returns true to go on with the next item and false to end the walk.
                // An item that is left out for its own reasons must therefore return true, or the
                // items after it would be lost.
                if (!item.IsEnabled() || (item.GetDrawItemType() != DrawItemType::Raster && item.GetDrawItemType() != DrawItemType::Dispatch))
                {
                    return true;
                }
                // The list grows only when an item is added to the packet, so skipped items do not
                // use up the limit. Items added before the limit was hit stay in the packet.
                if (shaderList.size() >= MaxActiveShaders)
                {
                    VQ_Error(Window, false, "Material has more than the limit of %d active shader items.", static_cast<int>(MaxActiveShaders));
                    return false;
                }
                const VQ::RHI::DrawListTag drawListTag = ItemDrawListTag(item);
                // Validity is tested first because the tag's index selects the bit in the filter.
                if (!drawListTag.IsValid() || !m_drawListFilter.test(drawListTag.GetIndex()))
                {
                    return true;
                }
                const VQ::Data::Asset<ShaderAsset>& shaderAsset = item.GetShaderAsset();
                // An item also counts as a dispatch when its loaded shader asset has a pipeline
                // type other than Draw, even if the item itself is marked as raster.
                const bool isDispatch = item.GetDrawItemType() == DrawItemType::Dispatch ||
                    (shaderAsset.IsReady() && shaderAsset->GetPipelineStateType() != VQ::RHI::PipelineStateType::Draw);
                // Only draws depend on the outputs of a pass for their pipeline state; a dispatch
                // goes on without this check.
                if (!isDispatch && !parentScene.HasOutputForPipelineState(drawListTag))
                {
                    return true;
                }
                VQ::Data::Instance<Shader> shader = Shader::FindOrCreate(shaderAsset);
                if (!shader)
                {
                    VQ_Error(Window, false, "Shader '%s'. Failed to find or create instance", shaderAsset.GetHint().c_str());
                    return true;
                }

                // A copy, so that the changes below stay with this packet and do not reach the
                // material's own options.
                ShaderOptionGroup shaderOptions = *item.GetShaderOptions();
                shaderOptions.SetUnspecifiedToDefaultValues();
                if (!isDispatch)
                {
                    m_modelLod->CheckOptionalStreams(shaderOptions, shader->GetInputContract(), m_modelLodMeshIndex, m_materialModelUvMap, uvNameMap);
                }
                // Applied last, so an override wins over a default and over a value derived from
                // the mesh's streams. One that this shader does not know is skipped, since the
                // overrides are shared by all items of the packet.
                for (const ShaderOptionOverride& option : m_shaderOptions)
                {
                    const ShaderOptionIndex index = shaderOptions.FindShaderOptionIndex(option.first);
                    if (index.IsValid())
                    {
                        shaderOptions.SetValue(index, option.second);
                    }
                }

                // Taken once the options are final. It is recorded next to the id of the variant
                // in use, because the two can differ, for instance when the root variant is
                // forced.
                const ShaderVariantId requestedVariantId = shaderOptions.GetShaderVariantId();
                const ShaderVariant& variant = r_forceRootShaderVariantUsage ? shader->GetRootVariant() : shader->GetVariant(requestedVariantId);

                // Both descriptors live at this level because a reference to one of them is used
                // until the pipeline state is acquired. For a dispatch the stream indices and the
                // tangent bitmask keep their initial values.
                VQ::RHI::PipelineStateDescriptorForDraw drawDescriptor;
                VQ::RHI::PipelineStateDescriptorForDispatch dispatchDescriptor;
                VQ::RHI::StreamBufferIndices streamIndices;
                UvStreamTangentBitmask tangentBitmask;
                if (isDispatch)
                {
                    variant.ConfigurePipelineState(dispatchDescriptor, shaderOptions);
                }
                else
                {
                    variant.ConfigurePipelineState(drawDescriptor, shaderOptions);
                    // Merged after the variant has configured the descriptor, as the item's
                    // overlay is laid over the states found there.
                    VQ::RHI::MergeStateInto(*item.GetRenderStatesOverlay(), drawDescriptor.m_renderStates);
                    // Fills the input layout of the descriptor as well as the stream indices. A
                    // mesh that cannot supply the streams drops this item alone, before any SRG or
                    // filter tag was created for it.
                    if (!m_modelLod->GetStreamsForMesh(drawDescriptor.m_inputStreamLayout, streamIndices, &tangentBitmask, shader->GetInputContract(),
                            m_modelLodMeshIndex, m_materialModelUvMap, uvNameMap))
                    {
                        return true;
                    }
                    parentScene.ConfigurePipelineState(drawListTag, drawDescriptor);
                }
                // The cast gives both branches the common base type, so the reference binds to the
                // chosen descriptor itself and not to a sliced copy.
                const VQ::RHI::PipelineStateDescriptor& descriptor =
                    isDispatch ? static_cast<const VQ::RHI::PipelineStateDescriptor&>(dispatchDescriptor) : drawDescriptor;

                // Each item gets its own SRG. The constants are written before Compile, so that
                // the compiled group contains them.
                VQ::Data::Instance<ShaderResourceGroup> drawSrg = shader->CreateDrawSrgForShaderVariant(shaderOptions, false);
                if (drawSrg)
                {
                    // A dispatch has no resolved mesh streams, hence a bitmask of 0.
                    SetConstantIfPresent(*drawSrg, "m_uvStreamTangentBitmask", isDispatch ? 0u : tangentBitmask.GetFullTangentBitmask());
                    SetConstantIfPresent(*drawSrg, "m_modelLodMeshIndex", static_cast<uint32_t>(m_modelLodMeshIndex));
                    SetConstantIfPresent(*drawSrg, "m_meshInfoIndex", m_meshInfoIndex);
                    drawSrg->Compile();
                }

                const VQ::RHI::PipelineState* pipelineState = shader->AcquirePipelineState(descriptor);
                if (!pipelineState)
                {
                    VQ_Error(Window, false, "Shader '%s'. Failed to acquire default pipeline state", shaderAsset.GetHint().c_str());
                    return true;
                }

                const VQ::RHI::ConstantsLayout* rootConstantsLayout =
                    descriptor.m_pipelineLayoutDescriptor ? descriptor.m_pipelineLayoutDescriptor->GetRootConstantsLayout() : nullptr;
                // The first item to get this far settles the root constants for the whole packet;
                // items skipped earlier have no say. No exit lies between here and AddDrawItem, so
                // the item that sets the layout is also part of the packet.
                if (isFirstItem)
                {
                    if (rootConstantsLayout && rootConstantsLayout->GetDataSize() != 0)
                    {
                        // The intrusive pointer counts references in the layout and is declared
                        // for a non-const type, which is why the const is cast away.
                        rootConstantsLayoutOfBuild = const_cast<VQ::RHI::ConstantsLayout*>(rootConstantsLayout);
                        // The values start as zeros: a layout of 16 bytes gives 16 zero bytes.
                        rootConstants.assign(rootConstantsLayout->GetDataSize(), 0);
                        builder.SetRootConstants(rootConstants);
                    }
                    isFirstItem = false;
                }
                else
                {
                    // Layouts agree when their hashes match, or when neither side has any root
                    // constants. If the first item had none, a null layout or one of size 0 passes
                    // and one of 16 bytes is refused; if the first had 16 bytes, an item without a
                    // layout is refused too.
                    const bool agrees =
                        (rootConstantsLayoutOfBuild && rootConstantsLayout && rootConstantsLayoutOfBuild->GetHash() == rootConstantsLayout->GetHash()) ||
                        (!rootConstantsLayoutOfBuild && (!rootConstantsLayout || rootConstantsLayout->GetDataSize() == 0));
                    if (!agrees)
                    {
                        VQ_Error(Window, false,
                            "Shader %s has mis-matched root constant layout in material %s. All draw items in a draw packet need to share the same root "
                            "constants layout. This means that each pass (e.g. Depth, Shadows, Forward, MotionVectors) for a given materialtype should use "
                            "the same layout.",
                            shaderAsset.GetHint().c_str(), m_material->GetAsset().ToString().c_str());
                        // Drawn, its shader would read root constants laid out for another layout than the packet's.
                        return true;
                    }
                }

                VQ::RHI::DrawPacketBuilder::DrawRequest request;
                request.m_listTag = drawListTag;
                request.m_pipelineState = pipelineState;
                request.m_sortKey = m_sortKey;
                request.m_stencilRef = isDispatch ? 0 : m_stencilRef;
                if (!isDispatch)
                {
                    request.m_streamIndices = streamIndices;
                }
                if (drawSrg)
                {
                    request.m_uniqueShaderResourceGroup = drawSrg->GetRHIShaderResourceGroup();
                    // The packet keeps the instance itself, since the request only carries its RHI
                    // group; GetDrawSrg serves from this list.
                    m_perDrawSrgs.push_back(drawSrg);
                }
                // Tags are acquired only after the last point where an item can be skipped, so
                // each tag taken belongs to an item in the packet. An item without a pipeline name
                // keeps the request's default mask.
                if (!materialPipelineName.IsEmpty())
                {
                    const DrawFilterTag tag = drawFilterTagRegistry->AcquireTag(materialPipelineName);
                    if (!tag.IsValid())
                    {
                        VQ_Assert(false, "Could not acquire pipeline filter tag '%s'.", materialPipelineName.GetCStr());
                    }
                    else
                    {
                        drawFilterTags.push_back(tag);
                        // One bit per tag: index 3 gives 1 << 3 = 8.
                        request.m_drawFilterMask = 1u << tag.GetIndex();
                    }
                }
                builder.AddDrawItem(request);

                ShaderData data;
                data.m_shader = shader;
                data.m_materialPipelineName = materialPipelineName;
                data.m_shaderTag = item.GetShaderTag();
                data.m_requestedShaderVariantId = requestedVariantId;
                data.m_activeShaderVariantId = variant.GetShaderVariantId();
                data.m_activeShaderVariantStableId = variant.GetStableId();
                // Pushed right after AddDrawItem, which keeps the list in the same order as the
                // draw items.
                shaderList.push_back(std::move(data));
                return true;
            });

        m_drawPacket = builder.End();
        m_rootConstantsLayout = std::move(rootConstantsLayoutOfBuild);
        // Must come before the next two lines: it releases the old tags through the old registry,
        // and both members are about to be overwritten.
        ReleaseDrawFilterTags();
        m_drawFilterTagRegistry = drawFilterTagRegistry;
        m_drawFilterTags = std::move(drawFilterTags);
        if (!m_drawPacket)
        {
            // Without a packet nothing uses the tags just taken over, so they go back at once.
            ReleaseDrawFilterTags();
            return false;
        }
        m_activeShaders = std::move(shaderList);
        m_materialSrg = m_material->GetRHIShaderResourceGroup();
        return true;
    }

    // Calls the callback for the shader items whose options know the name and passes over the
    // rest. The callback's result is handed on to the walk, so returning false ends the search
    // early.
    void MeshDrawPacket::ForValidShaderOptionName(
        const VQ::Name& shaderOptionName, const std::function<bool(const ShaderCollection::Item&, ShaderOptionIndex)>& callback) const
    {
        if (!m_material)
        {
            return;
        }
        m_material->ForAllShaderItems(
            [&](const VQ::Name&, const ShaderCollection::Item& item)
            {
                const ShaderOptionGroup* options = item.GetShaderOptions();
                const ShaderOptionIndex index = options->FindShaderOptionIndex(shaderOptionName);
                return index.IsValid() ? callback(item, index) : true;
            });
    }

    // Records an override for the next build. An option owned by the material is refused with
    // false, so that the packet cannot work against the material's own setting.
    bool MeshDrawPacket::SetShaderOption(const VQ::Name& shaderOptionName, ShaderOptionValue value)
    {
        if (m_material && m_material->MaterialOwnsShaderOption(shaderOptionName))
        {
            return false;
        }
        // Replacing an existing entry keeps each name in the list at most once, which
        // UnsetShaderOption relies on when it removes a single entry.
        for (ShaderOptionOverride& option : m_shaderOptions)
        {
            if (option.first == shaderOptionName)
            {
                option.second = value;
                m_needUpdate = true;
                return true;
            }
        }
        bool known = false;
        ForValidShaderOptionName(shaderOptionName,
            [&known](const ShaderCollection::Item&, ShaderOptionIndex)
            {
                // One item that knows the name is enough, so the walk stops at the first hit.
                known = true;
                return false;
            });
        // A name unknown to every shader item is not stored, as DoUpdate would find no option to
        // apply it to.
        if (known)
        {
            m_shaderOptions.emplace_back(shaderOptionName, value);
        }
        m_needUpdate = true;
        return true;
    }

    bool MeshDrawPacket::UnsetShaderOption(const VQ::Name& shaderOptionName)
    {
        auto found = std::find_if(
            m_shaderOptions.begin(), m_shaderOptions.end(), [&shaderOptionName](const ShaderOptionOverride& option) { return option.first == shaderOptionName; });
        if (found == m_shaderOptions.end())
        {
            return false;
        }
        *found = m_shaderOptions.back();
        // The last entry has been copied over the removed one, which avoids shifting the others.
        // Their order carries no meaning because the names are unique.
        m_shaderOptions.pop_back();
        m_needUpdate = true;
        return true;
    }

    void MeshDrawPacket::ClearShaderOptions()
    {
        // A rebuild another setter asked for stays pending even when there was nothing to clear.
        m_needUpdate = m_needUpdate || !m_shaderOptions.empty();
        m_shaderOptions.clear();
    }

    void MeshDrawPacket::SetEnableDraw(VQ::RHI::DrawListTag drawListTag, bool enableDraw)
    {
        // A call that would not change the bit returns without a rebuild: enabling a list that is
        // already enabled leaves the packet alone.
        if (!drawListTag.IsValid() || drawListTag.GetIndex() >= m_drawListFilter.size() ||
            m_drawListFilter.test(drawListTag.GetIndex()) == enableDraw)
        {
            return;
        }
        m_drawListFilter.set(drawListTag.GetIndex(), enableDraw);
        m_needUpdate = true;
    }

    void MeshDrawPacket::ClearDrawListFilter()
    {
        m_drawListFilter.set();
        // Asks for a rebuild even if all draw lists were enabled already.
        m_needUpdate = true;
    }

    void MeshDrawPacket::SetStencilRef(uint8_t stencilRef)
    {
        // The value is baked into the draw requests, so a new one needs a rebuild, while setting
        // the same one again costs nothing.
        if (m_stencilRef != stencilRef)
        {
            m_needUpdate = true;
            m_stencilRef = stencilRef;
        }
    }

    void MeshDrawPacket::SetSortKey(int64_t sortKey)
    {
        // Same rule as for the stencil reference: DoUpdate copies the key into each request, and
        // only a different key calls for a new build.
        if (m_sortKey != sortKey)
        {
            m_needUpdate = true;
            m_sortKey = sortKey;
        }
    }

    const VQ::Data::Instance<ShaderResourceGroup>& MeshDrawPacket::GetDrawSrg(uint32_t drawItemIndex) const
    {
        // An index past the end gives the shared null instance. The reference into the list is
        // good only until the next build, which clears that list.
        return drawItemIndex < m_perDrawSrgs.size() ? m_perDrawSrgs[drawItemIndex] : InvalidSrg;
    }
} // namespace VQ::RPI
