/*
 * Tracks the live materials in two levels of tables, material types and the instances of each
 * type, and turns them into data the shaders read. Init comes first; RegisterMaterialInstance then
 * hands out a type id and an instance id, which index those tables until ReleaseMaterialInstance
 * takes them back. Types whose SRG layout matches the scene shader's group share that one group
 * and keep their parameters in a buffer per type, while other types get a group per instance.
 * Changes only set dirty flags or differ in a change id, and Compile later uploads what these
 * mark. Shutdown voids the ids still held by materials before it clears the tables.
 */
#include <Lumora/RPI.Public/Material/MaterialSystem.h>

#include <Lumora/RPI.Public/Buffer/BufferSystemInterface.h>
#include <Lumora/RPI.Public/Image/AttachmentImagePool.h>
#include <Lumora/RPI.Public/Image/ImageSystemInterface.h>
#include <Lumora/RPI.Public/Material/Material.h>
#include <Lumora/RPI.Public/Shader/LoadShaderAsset.h>
#include <Lumora/RPI.Public/Material/LuaMaterialFunctor.h>
#include <Lumora/RPI.Reflect/Material/MaterialAsset.h>
#include <Lumora/RPI.Reflect/Material/MaterialDynamicMetadata.h>
#include <Lumora/RPI.Reflect/Material/MaterialFunctor.h>
#include <Lumora/RPI.Reflect/Material/MaterialNameContext.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertiesLayout.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAsset.h>

#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>
#include <Lumora/RHI.Reflect/ClearValue.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/ImageViewDescriptor.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* Window = "MaterialSystem";
        constexpr const char* SceneMaterialSrgShaderPath = "shaders/scenematerialsrg.vqshader";
        // Names are made where they are used: a static name would outlive the name dictionary.
        VQ::Name SceneMaterialSrgName()
        {
            return VQ::Name("SceneMaterialSrg");
        }
        VQ::Name SamplersInputName()
        {
            return VQ::Name("m_samplers");
        }
        VQ::Name NullTextureIndexName()
        {
            return VQ::Name("m_nullTextureIndex");
        }

        // Linear filtering with wrapping and up to 16x anisotropy. Both the scene's sampler
        // registry and the per-instance registries are initialized with this state as their
        // default.
        RHI::SamplerState DefaultSamplerState()
        {
            RHI::SamplerState state =
                RHI::SamplerState::Create(RHI::FilterMode::Linear, RHI::FilterMode::Linear, RHI::AddressMode::Wrap, RHI::BorderColor::TransparentBlack);
            state.m_anisotropyMax = 16;
            state.m_anisotropyEnable = true;
            return state;
        }

        // Without an RHI system the count is 0, so the per-device loops that depend on it simply
        // do nothing.
        int DeviceCount()
        {
            const RHI::RHISystemInterface* rhi = RHI::RHISystemInterface::Get();
            return rhi ? rhi->GetDeviceCount() : 0;
        }

        //! Whether the layout copy a type entry keeps places every member where the layout a material now brings
        //! does: a type asset rebuilt under the same id may have moved, added or dropped members.
        bool SameParameterLayout(const MaterialShaderParameterLayout* kept, const MaterialShaderParameterLayout& current)
        {
            // A type entry without a layout copy matches nothing, which makes the caller allocate
            // a new type.
            if (kept == nullptr)
            {
                return false;
            }
            const auto same = [](const MaterialShaderParameterDescriptor& a, const MaterialShaderParameterDescriptor& b)
            {
                // Names alone are not enough: a member that keeps its name but moves from offset
                // 16 to offset 32 must count as different, because the parameter bytes of
                // registered materials are placed by these offsets.
                return a.m_name == b.m_name && a.m_typeName == b.m_typeName &&
                    a.m_structuredBufferBinding.m_elementSize == b.m_structuredBufferBinding.m_elementSize &&
                    a.m_structuredBufferBinding.m_elementCount == b.m_structuredBufferBinding.m_elementCount &&
                    a.m_structuredBufferBinding.m_offset == b.m_structuredBufferBinding.m_offset && a.m_srgInputIndex == b.m_srgInputIndex &&
                    a.m_isBindlessReadIndex == b.m_isBindlessReadIndex && a.m_isPseudoparam == b.m_isPseudoparam;
            };
            const auto& keptDescriptors = kept->GetDescriptors();
            const auto& currentDescriptors = current.GetDescriptors();
            // With both end iterators given, std::equal also returns false for lists of different
            // length, so a member added or dropped at the end is noticed. Order counts too: the
            // same members in another order are a different layout.
            return std::equal(keptDescriptors.begin(), keptDescriptors.end(), currentDescriptors.begin(), currentDescriptors.end(), same);
        }

        //! Every device's bindless read index of the view, as a per-device 32-bit constant.
        VQStd::unordered_map<int, uint32_t> ReadIndices(const RHI::ImageView& view)
        {
            return view.GetBindlessReadIndex();
        }
    } // namespace

    void MaterialSystem::Reflect(VQ::ReflectContext* context)
    {
        MaterialPropertyValue::Reflect(context);
        MaterialTypeAsset::Reflect(context);
        MaterialAsset::Reflect(context);
        MaterialPropertiesLayout::Reflect(context);
        MaterialFunctor::Reflect(context);
        MaterialNameContext::Reflect(context);
        LuaMaterialFunctor::Reflect(context);
        ReflectMaterialDynamicMetadata(context);
    }

    void MaterialSystem::GetAssetHandlers(VQStd::vector<std::unique_ptr<Data::AssetHandler>>& assetHandlers)
    {
        // The handler is registered first and then owned by the caller's vector, so it lives as
        // long as the caller keeps that vector.
        const auto add = [&assetHandlers](auto* handler)
        {
            handler->Register();
            assetHandlers.emplace_back(handler);
        };
        add(new MaterialTypeAssetHandler());
        add(new MaterialAssetHandler());
    }

    MaterialSystem::MaterialSystem() = default;

    MaterialSystem::~MaterialSystem()
    {
        Shutdown();
        // Shutdown returns early unless Init ran to its end, and otherwise clears m_registered
        // itself. This branch therefore covers an object that is registered but not marked as
        // initialized.
        if (m_registered)
        {
            VQ::Interface<IMaterialInstanceHandler>::Unregister(this);
            m_registered = false;
        }
    }

    // Claims the global handler interface, then creates the material instance database, the scene
    // sampler registry and the null texture. The image system must exist by then. When the
    // registration is refused nothing further is created and m_initialized stays false, so a later
    // Shutdown leaves the running system's database alone.
    void MaterialSystem::Init()
    {
        // A second start would find its own registration taken and forget it, and a system refused because another
        // one runs would take the running one's database as its own: either Shutdown would then leave the registry
        // pointing at a stopped system or destroy the database under the running one.
        if (m_initialized)
        {
            return;
        }
        const auto registered = VQ::Interface<IMaterialInstanceHandler>::Register(this);
        VQ_Assert(registered.IsSuccess(), "%s", registered.IsSuccess() ? "" : registered.GetError().c_str());
        m_registered = registered.IsSuccess();
        if (!m_registered)
        {
            return;
        }

        // The database is created under the type id of MaterialAsset, which is what the
        // static_cast in the create function relies on.
        Data::InstanceHandler<Material> handler;
        handler.m_createFunction = [](Data::AssetData* asset) { return Material::CreateInternal(*static_cast<MaterialAsset*>(asset)); };
        handler.m_deleteFunction = [](Material* material) { delete material; };
        Data::InstanceDatabase<Material>::Create(VQ::VqTypeInfo<MaterialAsset>::Uuid(), handler, true);

        // The capacity is the same number CreateSceneMaterialSrg checks the shader's sampler array
        // against; change one and the other has to follow.
        m_sceneTextureSamplers.Init(MaxSceneSamplers, DefaultSamplerState());

        ImageSystemInterface* imageSystem = ImageSystemInterface::Get();
        VQ_Assert(imageSystem, "ImageSystem needs to be initialized before the MaterialSystem.");
        // If the image system or its attachment pool is absent, m_nullTexture stays null, and the
        // code that publishes its read index tests for that.
        if (imageSystem && imageSystem->GetSystemAttachmentPool())
        {
            // A small 8 by 8 image that shaders can read. Its bindless read index is later written
            // to the m_nullTextureIndex constant of the material groups that declare one.
            const RHI::ImageDescriptor descriptor = RHI::ImageDescriptor::Create2D(
                RHI::GetImageBindFlags(RHI::ScopeAttachmentUsage::Shader, RHI::ScopeAttachmentAccess::Read), 8, 8, RHI::Format::R8G8B8A8_UNORM);
            const RHI::ClearValue clearValue = RHI::ClearValue::CreateVector4Uint(0, 0, 0, 1);
            const RHI::ImageViewDescriptor viewDescriptor = RHI::ImageViewDescriptor::Create(RHI::Format::R8G8B8A8_UNORM, 0, 0);
            m_nullTexture = AttachmentImage::Create(
                *imageSystem->GetSystemAttachmentPool(), descriptor, VQ::Name("MaterialNullTexture"), &clearValue, &viewDescriptor);
        }
        // Set last, because Shutdown takes this flag as proof that the database exists and has to
        // be destroyed.
        m_initialized = true;
    }

    // The order matters: asset notifications stop before the group is dropped, materials forget
    // their ids while the tables still list them, and the handler interface is given up before the
    // database behind it is destroyed. A second call does nothing.
    void MaterialSystem::Shutdown()
    {
        if (!m_initialized)
        {
            return;
        }
        // The asset bus is connected once the shader asset has data, so holding that data stands
        // for being connected.
        if (m_sceneMaterialSrgShaderAsset.GetData())
        {
            Data::AssetBus::Handler::BusDisconnect();
            m_sceneMaterialSrgShaderAsset.Reset();
        }
        m_sceneMaterialSrg = nullptr;
        m_materialTypeBufferIndicesBuffer = nullptr;
        // The ids of this run are void: a material outliving it would otherwise give them back to the next run, where
        // they may belong to another material by then.
        for (MaterialTypeData& type : m_materialTypeData)
        {
            for (InternalMaterialInstanceData& slot : type.m_instanceData)
            {
                if (slot.m_material)
                {
                    slot.m_material->ForgetRegistration();
                }
            }
        }
        m_materialTypeData.clear();
        m_materialTypeIdPool.Reset();
        m_materialTypeIds.clear();
        m_nullTexture = nullptr;
        if (m_registered)
        {
            VQ::Interface<IMaterialInstanceHandler>::Unregister(this);
            m_registered = false;
        }
        Data::InstanceDatabase<Material>::Destroy();
        m_initialized = false;
    }

    // The member has to be replaced before the group is created, since CreateSceneMaterialSrg
    // reads the asset from there and not from an argument.
    void MaterialSystem::OnAssetReady(Data::Asset<Data::AssetData> asset)
    {
        m_sceneMaterialSrgShaderAsset = asset;
        CreateSceneMaterialSrg();
    }

    // Takes the same path as the first load. Materials already registered with shared types are
    // moved to the new group along the way.
    void MaterialSystem::OnAssetReloaded(Data::Asset<Data::AssetData> asset)
    {
        m_sceneMaterialSrgShaderAsset = asset;
        CreateSceneMaterialSrg();
    }

    // Returns false while the shader asset cannot be found. The member then stays empty, which is
    // why the next RegisterMaterialInstance comes here again.
    bool MaterialSystem::LoadMaterialSrgShaderAsset()
    {
        if (!m_sceneMaterialSrgShaderAsset.GetData())
        {
            m_sceneMaterialSrgShaderAsset = LoadShaderAssetFromProductPath(SceneMaterialSrgShaderPath, AssetUtils::TraceLevel::Warning);
            if (!m_sceneMaterialSrgShaderAsset.GetData())
            {
                VQ_Warning(Window, false, "Unable to locate the Material SRG shader asset, try again");
                return false;
            }
        }
        // Built at once rather than on a later notification, because the registration that
        // triggered the load compares its SRG layout hash with this group right afterwards.
        CreateSceneMaterialSrg();
        // From here on OnAssetReady and OnAssetReloaded arrive for this asset id and rebuild the
        // group.
        Data::AssetBus::Handler::BusConnect(m_sceneMaterialSrgShaderAsset.GetId());
        return true;
    }

    // Replaces the scene group and then brings everything tied to the old one up to date: cached
    // input indices, the dirty flags and the materials holding it. If the asset is not ready, or
    // the new group cannot be created, the state stays as it was.
    void MaterialSystem::CreateSceneMaterialSrg()
    {
        if (!m_sceneMaterialSrgShaderAsset.IsReady())
        {
            return;
        }
        Data::Instance<ShaderResourceGroup> created = ShaderResourceGroup::Create(m_sceneMaterialSrgShaderAsset, SceneMaterialSrgName());
        if (!created)
        {
            // A rebuild without the group (a shader edit half done) keeps the group in use: dropped, the materials of
            // shared types registering until the next good rebuild would get no group and no shader parameters, and
            // nothing would hand them any later.
            return;
        }
        m_sceneMaterialSrg = std::move(created);
        // The inputs were looked up in the group this one replaces: a rebuilt shader may have moved them, added or
        // dropped them, and a cached index would bind the type buffer indices to whatever input now has that index.
        m_materialTypeBufferIndicesIndex.Reset();
        m_sceneNullTextureIndex.Reset();
        // A new group starts empty: left to the next registration or release, one made by a reload of its shader
        // would be bound without the type buffer indices and the null texture for as long as no material came or went.
        m_parameterBuffersDirty = true;
        // Has to come after the assignment above, as it hands out whatever m_sceneMaterialSrg
        // holds at that moment.
        MoveSharedMaterialsToSceneMaterialSrg();
        const RHI::ShaderInputSamplerIndex samplers = m_sceneMaterialSrg->FindShaderInputSamplerIndex(SamplersInputName());
        // A shader without a sampler array is accepted; it just gets no sampler upload requested
        // here.
        if (!samplers.IsValid())
        {
            return;
        }
        const uint32_t arraySize = m_sceneMaterialSrg->GetLayout()->GetShaderInput(samplers).m_count;
        VQ_Assert(arraySize >= MaxSceneSamplers,
            "SceneMaterialSrg::m_samplers[] has size %d, expected size is VQ_TRAITS_SCENE_MATERIALS_MAX_SAMPLERS (%d)", static_cast<int>(arraySize),
            static_cast<int>(MaxSceneSamplers));
        // The new group holds none of the samplers registered so far, so the next Compile has to
        // write the whole list again, even if no new sampler was added.
        m_sharedSamplerStatesDirty = true;
    }

    void MaterialSystem::MoveSharedMaterialsToSceneMaterialSrg()
    {
        // Materials registered before a reload of the scene shader hold the group they were given. Left there they
        // would draw with a group that is never compiled again and never receives the samplers shared afterwards.
        for (MaterialTypeData& type : m_materialTypeData)
        {
            if (!type.m_valid || !type.m_usesSceneMaterialSrg)
            {
                continue;
            }
            for (InternalMaterialInstanceData& slot : type.m_instanceData)
            {
                // Passes over free slots, slots that have no group to replace, and slots already
                // on the current group.
                if (!slot.m_material || !slot.m_shaderResourceGroup || slot.m_shaderResourceGroup == m_sceneMaterialSrg)
                {
                    continue;
                }
                // The slot, the parameter object and the material each refer to the group, so the
                // three are switched together; otherwise parameters could be set on one group
                // while the material draws with another.
                slot.m_shaderResourceGroup = m_sceneMaterialSrg;
                if (slot.m_materialShaderParameter)
                {
                    slot.m_materialShaderParameter->SetMaterialSrg(m_sceneMaterialSrg);
                }
                slot.m_material->SetSharedShaderResourceGroup(m_sceneMaterialSrg);
            }
        }
    }

    // Finds or creates the type entry, takes an instance slot in it and gives that slot a group
    // and a parameter object. The material and its asset must be valid, since both are
    // dereferenced without a check; a missing type asset is tolerated. The returned ids are what
    // ReleaseMaterialInstance expects back.
    MaterialInstanceData MaterialSystem::RegisterMaterialInstance(Data::Instance<Material> material)
    {
        if (!m_sceneMaterialSrgShaderAsset.GetData())
        {
            LoadMaterialSrgShaderAsset();
        }
        m_parameterBuffersDirty = true;

        const Data::Asset<MaterialTypeAsset>& typeAsset = material->GetAsset()->GetMaterialTypeAsset();
        const MaterialTypeAsset* materialType = typeAsset.Get();

        // Declared here so that it outlives the reference below. A missing type asset is then
        // treated like a type with no shader parameters.
        const MaterialShaderParameterLayout noLayout;
        const MaterialShaderParameterLayout& parameterLayout = materialType ? materialType->GetMaterialShaderParameterLayout() : noLayout;
        const MaterialTypeAsset::SrgLayoutPtr* srgLayout = materialType ? &materialType->GetMaterialSrgLayout() : nullptr;
        // Hash 0 stands for a type without a material SRG, so a rebuild that gains or loses its
        // SRG is also seen as a different type.
        const HashValue64 srgLayoutHash = srgLayout && *srgLayout ? (*srgLayout)->GetHash() : HashValue64(0);
        int32_t typeId = -1;
        const auto known = m_materialTypeIds.find(typeAsset.GetId());
        // A type asset rebuilt with other shader parameters, or another material SRG, while materials of its earlier
        // build are registered is a type of its own: those materials' parameters follow the earlier layout copy,
        // which must stay as it is, and the new build's materials must be laid out, and given an SRG, by the rebuild.
        if (known != m_materialTypeIds.end() &&
            m_materialTypeData[static_cast<std::size_t>(known->second)].m_materialSrgLayoutHash == srgLayoutHash &&
            SameParameterLayout(m_materialTypeData[static_cast<std::size_t>(known->second)].m_shaderParameterLayout.get(), parameterLayout))
        {
            typeId = known->second;
        }
        else
        {
            typeId = m_materialTypeIdPool.Allocate();
            // Growing the table may move its entries, so a reference into m_materialTypeData taken
            // before this line must not be used after it. That is why the entry is looked up again
            // by id further down.
            m_materialTypeData.resize(static_cast<std::size_t>(m_materialTypeIdPool.GetNextId()));
            // Points the asset id at the newest build. An earlier build's entry loses its mapping
            // but remains reachable by its type id until its last instance is released.
            m_materialTypeIds.insert_or_assign(typeAsset.GetId(), typeId);
            MaterialTypeData& type = m_materialTypeData[static_cast<std::size_t>(typeId)];
            type.m_materialTypeAssetId = typeAsset.GetId();
            type.m_materialTypeAssetHint = typeAsset.GetHint();
            type.m_valid = true;
            // Parameter objects receive a plain pointer to this copy. Keeping it on the heap
            // leaves its address unchanged when the type table is resized and the entry itself
            // moves.
            type.m_shaderParameterLayout = std::make_unique<MaterialShaderParameterLayout>(parameterLayout);
            type.m_materialSrgLayoutHash = srgLayoutHash;
            // Decided once, when the entry is made, and kept for as long as the entry lives. It
            // requires a scene group to exist and its layout hash to equal the one of the type's
            // own SRG.
            type.m_usesSceneMaterialSrg = srgLayout && *srgLayout && m_sceneMaterialSrg && m_sceneMaterialSrg->GetLayout() &&
                m_sceneMaterialSrg->GetLayout()->GetHash() == (*srgLayout)->GetHash();
        }

        MaterialTypeData& type = m_materialTypeData[static_cast<std::size_t>(typeId)];
        // The instance id is at once the index into m_instanceData and the element index of the
        // material's bytes in the type's parameter buffer, so it must not change while the
        // material is registered.
        const int32_t instanceId = type.m_instanceIdPool.Allocate();
        type.m_instanceData.resize(static_cast<std::size_t>(type.m_instanceIdPool.GetNextId()));
        InternalMaterialInstanceData& slot = type.m_instanceData[static_cast<std::size_t>(instanceId)];
        slot.m_material = material.get();
        // Zero marks the slot as not uploaded yet: the next Compile sees a material change id that
        // differs from it and writes the parameters.
        slot.m_lastCompiledChangeId = 0;

        if (type.m_usesSceneMaterialSrg)
        {
            slot.m_shaderResourceGroup = m_sceneMaterialSrg;
        }
        else if (materialType && materialType->GetMaterialSrgLayout())
        {
            // A type that does not share the scene group gets a group of its own for this
            // instance, made from the shader asset the type names for its material SRG.
            slot.m_shaderResourceGroup =
                ShaderResourceGroup::Create(materialType->GetShaderAssetForMaterialSrg(), materialType->GetMaterialSrgLayout()->GetName());
            if (slot.m_shaderResourceGroup)
            {
                // Only a group with a sampler array gets a registry. For the others
                // FindSamplerRegistry returns null, and registering a sampler yields an empty
                // pointer.
                const RHI::ShaderInputSamplerIndex samplers = slot.m_shaderResourceGroup->FindShaderInputSamplerIndex(SamplersInputName());
                if (samplers.IsValid())
                {
                    slot.m_samplerRegistry = std::make_unique<TextureSamplerRegistry>();
                    slot.m_samplerRegistry->Init(
                        slot.m_shaderResourceGroup->GetLayout()->GetShaderInput(samplers).m_count, DefaultSamplerState());
                }
            }
        }
        // Parameters need a group to be bound to. A slot without one keeps a null parameter
        // object, which ParameterSize and the upload step check for.
        if (slot.m_shaderResourceGroup)
        {
            slot.m_materialShaderParameter =
                new MaterialShaderParameter(typeId, instanceId, type.m_shaderParameterLayout.get(), slot.m_shaderResourceGroup);
        }

        MaterialInstanceData data;
        data.m_materialTypeId = typeId;
        data.m_materialInstanceId = instanceId;
        data.m_usesSceneMaterialSrg = type.m_usesSceneMaterialSrg;
        data.m_shaderResourceGroup = slot.m_shaderResourceGroup;
        data.m_materialShaderParameter = slot.m_materialShaderParameter;
        return data;
    }

    // Frees the slot, then the type if that was its last instance, then the whole table if that
    // was the last type. Ids out of range, such as -1, and slots already free are ignored, so a
    // repeated release has no effect while the slot stays free.
    void MaterialSystem::ReleaseMaterialInstance(const MaterialInstanceData& materialInstance)
    {
        const int32_t typeId = materialInstance.m_materialTypeId;
        const int32_t instanceId = materialInstance.m_materialInstanceId;
        if (typeId < 0 || static_cast<std::size_t>(typeId) >= m_materialTypeData.size())
        {
            return;
        }
        MaterialTypeData& type = m_materialTypeData[static_cast<std::size_t>(typeId)];
        // A slot without a material is free already: giving its id back again would list it twice among the free
        // ids, and two later materials would be handed the one slot.
        if (instanceId < 0 || static_cast<std::size_t>(instanceId) >= type.m_instanceData.size() ||
            !type.m_instanceData[static_cast<std::size_t>(instanceId)].m_material)
        {
            return;
        }
        // Set even though nothing is added, because the table of buffer indices still names the
        // buffer of a type that may be going away.
        m_parameterBuffersDirty = true;
        // Assigning an empty slot drops its references to the group, the parameter object and the
        // sampler registry before the id becomes available to another material.
        type.m_instanceData[static_cast<std::size_t>(instanceId)] = InternalMaterialInstanceData();
        type.m_instanceIdPool.Release(instanceId);

        if (type.m_instanceIdPool.GetNextId() == 0)
        {
            m_materialTypeIdPool.Release(typeId);
            // The asset's id may name a later build's type by now.
            if (const auto mapped = m_materialTypeIds.find(type.m_materialTypeAssetId); mapped != m_materialTypeIds.end() && mapped->second == typeId)
            {
                m_materialTypeIds.erase(mapped);
            }
            // Comes last because the lookup above still needs the asset id stored in the entry. It
            // also lets go of the layout copy and the parameter buffer.
            type = MaterialTypeData();
        }
        // With no type id left in use the table is emptied completely, so the next registration
        // starts from a fresh pool.
        if (m_materialTypeIdPool.GetNextId() == 0)
        {
            m_materialTypeData.clear();
            m_materialTypeIdPool.Reset();
            m_materialTypeIds.clear();
        }
    }

    int32_t MaterialSystem::RegisterMaterialTexture(int32_t, int32_t, Data::Instance<Image>)
    {
        return -1;
    }

    void MaterialSystem::ReleaseMaterialTexture(int32_t, int32_t, int32_t)
    {
    }

    // Maps a pair of ids to the registry holding its samplers, or to null for unknown ids and for
    // instances whose group has no sampler array. A pointer to an instance's registry is good only
    // until that slot is released.
    TextureSamplerRegistry* MaterialSystem::FindSamplerRegistry(int32_t materialTypeId, int32_t materialInstanceId)
    {
        if (materialTypeId < 0 || static_cast<std::size_t>(materialTypeId) >= m_materialTypeData.size())
        {
            return nullptr;
        }
        MaterialTypeData& type = m_materialTypeData[static_cast<std::size_t>(materialTypeId)];
        // Tested before the instance id is looked at: a shared type uses the scene registry
        // whichever instance asks.
        if (type.m_usesSceneMaterialSrg)
        {
            return &m_sceneTextureSamplers;
        }
        if (materialInstanceId < 0 || static_cast<std::size_t>(materialInstanceId) >= type.m_instanceData.size())
        {
            return nullptr;
        }
        return type.m_instanceData[static_cast<std::size_t>(materialInstanceId)].m_samplerRegistry.get();
    }

    VQStd::shared_ptr<SharedSamplerState> MaterialSystem::RegisterTextureSampler(
        int32_t materialTypeId, int32_t materialInstanceId, const RHI::SamplerState& samplerState)
    {
        TextureSamplerRegistry* registry = FindSamplerRegistry(materialTypeId, materialInstanceId);
        if (!registry)
        {
            return {};
        }
        auto [shared, created] = registry->RegisterTextureSampler(samplerState);
        // Only a sampler new to the scene registry makes the scene group outdated. Per-instance
        // registries need no flag, since UpdateChangedMaterialParameters collects their states
        // when the material's change id moves.
        if (registry == &m_sceneTextureSamplers && created)
        {
            m_sharedSamplerStatesDirty = true;
        }
        return shared;
    }

    // Falls back to a default-constructed state when the ids or the index lead to no sampler, so a
    // caller cannot tell that case from a registered sampler with the same settings.
    RHI::SamplerState MaterialSystem::GetRegisteredTextureSampler(int32_t materialTypeId, int32_t materialInstanceId, uint32_t samplerIndex)
    {
        TextureSamplerRegistry* registry = FindSamplerRegistry(materialTypeId, materialInstanceId);
        if (!registry)
        {
            return RHI::SamplerState();
        }
        const VQStd::shared_ptr<SharedSamplerState> shared = registry->GetSharedSamplerState(samplerIndex);
        return shared ? shared->m_samplerState : RHI::SamplerState();
    }

    // Null for an id out of range, for a type that does not use the scene group, and for a shared
    // type until a Compile has managed to create its buffer.
    Data::Instance<Buffer> MaterialSystem::GetMaterialParameterBuffer(int32_t materialTypeId) const
    {
        if (materialTypeId < 0 || static_cast<std::size_t>(materialTypeId) >= m_materialTypeData.size())
        {
            return nullptr;
        }
        return m_materialTypeData[static_cast<std::size_t>(materialTypeId)].m_parameterBuffer;
    }

    // Works in a fixed order: shared samplers, parameter buffers and their index table, changed
    // material parameters, and finally the scene group, which is compiled last so that it takes in
    // what the earlier steps bound to it.
    void MaterialSystem::Compile()
    {
        bool sceneSrgChanged = false;
        // The flag is cleared only after the samplers were really set. With no scene group yet,
        // for example, it stays set and the next Compile tries again.
        if (m_sharedSamplerStatesDirty && UpdateSharedSamplerStates())
        {
            m_sharedSamplerStatesDirty = false;
            sceneSrgChanged = true;
        }
        if (m_parameterBuffersDirty)
        {
            // A buffer that could not be made or grown is tried again at the next Compile: no registration need
            // come first.
            const bool buffersReady = PrepareMaterialParameterBuffers();
            // Must follow the buffer preparation, because it publishes the read indices gathered
            // there. Being the left operand, it runs even if some buffer is not ready, and the
            // flag then stays set for another attempt.
            if (UpdateSceneMaterialSrg() && buffersReady)
            {
                m_parameterBuffersDirty = false;
                sceneSrgChanged = true;
            }
        }
        // Runs whatever the dirty flags say, since edits to a material show up only in its change
        // id. Coming after the buffer preparation, it can fill a buffer created or grown in this
        // same call.
        UpdateChangedMaterialParameters();
        if (sceneSrgChanged && m_sceneMaterialSrg)
        {
            m_sceneMaterialSrg->Compile();
        }
    }

    // Returns true only if samplers were set on the scene group; Compile uses the result to decide
    // whether to clear the flag and recompile the group.
    bool MaterialSystem::UpdateSharedSamplerStates()
    {
        if (!m_sceneMaterialSrg)
        {
            return false;
        }
        const RHI::ShaderInputSamplerIndex samplers = m_sceneMaterialSrg->FindShaderInputSamplerIndex(SamplersInputName());
        if (!samplers.IsValid())
        {
            return false;
        }
        const VQStd::vector<RHI::SamplerState> states = m_sceneTextureSamplers.CollectSamplerStates();
        if (states.empty())
        {
            return false;
        }
        // An array shorter than the registry (asserted when the group was made) takes the samplers that fit: handed
        // the whole list, the group's range check refuses it and the array keeps no sampler at all.
        const std::size_t fitting = std::min<std::size_t>(states.size(), m_sceneMaterialSrg->GetLayout()->GetShaderInput(samplers).m_count);
        // With 20 registered states and a shader array of 16, the first 16 are set, starting at
        // element 0.
        return fitting > 0 && m_sceneMaterialSrg->SetSamplerArray(samplers, std::span<const RHI::SamplerState>(states.data(), fitting), 0);
    }

    // Gives the number of bytes one instance takes in the type's parameter buffer. The first live
    // slot with parameters answers for the whole type, because its instances share one layout.
    // Zero means there is nothing to store, and callers treat it as a case of its own.
    std::size_t MaterialSystem::ParameterSize(const MaterialTypeData& type)
    {
        for (const InternalMaterialInstanceData& slot : type.m_instanceData)
        {
            if (slot.m_material && slot.m_materialShaderParameter)
            {
                // Device 0's bytes end with the last member.
                const MaterialShaderParameterLayout* layout = type.m_shaderParameterLayout.get();
                if (!layout || layout->GetDescriptors().empty())
                {
                    return 0;
                }
                const MaterialShaderParameterDescriptor& last = layout->GetDescriptors().back();
                const std::span<const uint8_t> lastBytes = slot.m_materialShaderParameter->GetRawBufferParameterData(&last, 0);
                // The end of the last member is the size: a last member at offset 48 with 16 bytes
                // gives 64. This relies on the descriptors being listed in order of their offsets.
                return lastBytes.empty() ? 0 : last.m_structuredBufferBinding.m_offset + lastBytes.size();
            }
        }
        return 0;
    }

    // Creates or grows the parameter buffer of the types that share the scene group and refreshes
    // their read indices. A failure for one type does not stop the others; it only turns the
    // result to false, which makes Compile come back later.
    bool MaterialSystem::PrepareMaterialParameterBuffers()
    {
        bool ready = true;
        BufferSystemInterface* bufferSystem = BufferSystemInterface::Get();
        for (std::size_t t = 0; t < m_materialTypeData.size(); ++t)
        {
            MaterialTypeData& type = m_materialTypeData[t];
            if (!type.m_valid || !type.m_usesSceneMaterialSrg)
            {
                continue;
            }
            const std::size_t size = ParameterSize(type);
            if (size == 0)
            {
                // Nothing to hold (reported by the upload step); a buffer needs a non-zero element size.
                continue;
            }
            if (!type.m_parameterBuffer)
            {
                if (!bufferSystem)
                {
                    ready = false;
                    continue;
                }
                CommonBufferDescriptor descriptor;
                descriptor.m_poolType = CommonBufferPoolType::ReadOnly;
                descriptor.m_bufferName = VQStd::string::format("MaterialParameterBuffer_%d", static_cast<int>(t));
                descriptor.m_elementSize = static_cast<uint32_t>(size);
                descriptor.m_elementFormat = RHI::Format::Unknown;
                // One element per slot, free slots included, since the position follows from the
                // instance id: 64 bytes and 3 slots make 192 bytes.
                descriptor.m_byteCount = static_cast<uint64_t>(size) * type.m_instanceData.size();
                type.m_parameterBuffer = bufferSystem->CreateBufferFromCommonPool(descriptor);
                if (!type.m_parameterBuffer)
                {
                    ready = false;
                    continue;
                }
                // A raw view over the whole buffer; its bindless index is what the shaders receive
                // to reach the parameters.
                type.m_parameterBufferView = type.m_parameterBuffer->GetRHIBuffer()->GetBufferView(
                    RHI::BufferViewDescriptor::CreateRaw(0, static_cast<uint32_t>(type.m_parameterBuffer->GetBufferSize())));
            }
            else
            {
                // Continuing with 64 bytes per instance, a fourth id needs 256 bytes, so a buffer
                // of 192 has to grow. When fewer bytes are needed the buffer keeps its size.
                const uint64_t needed = static_cast<uint64_t>(size) * static_cast<uint64_t>(type.m_instanceIdPool.GetNextId());
                if (type.m_parameterBuffer->GetBufferSize() < needed)
                {
                    type.m_parameterBuffer->Resize(needed);
                    // Refused, the buffer keeps the size and the view it had.
                    if (type.m_parameterBuffer->GetBufferSize() < needed)
                    {
                        ready = false;
                        continue;
                    }
                    // The earlier view covered only the old size, so instances added at the end
                    // would lie outside it.
                    type.m_parameterBufferView = type.m_parameterBuffer->GetRHIBuffer()->GetBufferView(
                        RHI::BufferViewDescriptor::CreateRaw(0, static_cast<uint32_t>(type.m_parameterBuffer->GetBufferSize())));
                    // Marks the live materials as not uploaded, so UpdateChangedMaterialParameters
                    // writes their bytes into the grown buffer during the same Compile, even for
                    // those that did not change.
                    for (InternalMaterialInstanceData& slot : type.m_instanceData)
                    {
                        slot.m_lastCompiledChangeId = 0;
                    }
                }
            }
            if (type.m_parameterBufferView)
            {
                // Read anew on each pass, because a replaced view may come with other indices;
                // clearing first removes devices the current view no longer lists.
                type.m_parameterBufferReadIndices.clear();
                for (const auto& [device, readIndex] : type.m_parameterBufferView->GetBindlessReadIndex())
                {
                    type.m_parameterBufferReadIndices[device] = readIndex;
                }
            }
        }
        return ready;
    }

    // Builds one table per device that maps a type id to the bindless index of that type's
    // parameter buffer, uploads the tables and binds them to the scene group. Returns false if the
    // group or the buffer is missing or the upload fails, and Compile then keeps the work pending.
    bool MaterialSystem::UpdateSceneMaterialSrg()
    {
        if (!m_sceneMaterialSrg)
        {
            return false;
        }
        const std::size_t typeCount = static_cast<std::size_t>(m_materialTypeIdPool.GetNextId());
        const int deviceCount = DeviceCount();
        // Entries without a shared parameter buffer keep 0xFFFFFFFF. If types 0 and 2 share the
        // scene group and type 1 does not, a device's table reads: index of type 0, 0xFFFFFFFF,
        // index of type 2.
        VQStd::vector<VQStd::vector<uint32_t>> tables(static_cast<std::size_t>(deviceCount), VQStd::vector<uint32_t>(typeCount, 0xFFFFFFFFu));
        // Releasing a type empties its entry without shortening m_materialTypeData, so that table
        // can be longer than the id range. The second bound keeps t within the tables sized by
        // typeCount.
        for (std::size_t t = 0; t < m_materialTypeData.size() && t < typeCount; ++t)
        {
            const MaterialTypeData& type = m_materialTypeData[t];
            if (!type.m_valid || !type.m_usesSceneMaterialSrg)
            {
                continue;
            }
            for (const auto& [device, readIndex] : type.m_parameterBufferReadIndices)
            {
                // The indices come keyed by device number, while the tables exist for 0 to
                // deviceCount - 1 only; another key would write outside them.
                if (device >= 0 && device < deviceCount)
                {
                    tables[static_cast<std::size_t>(device)][t] = readIndex;
                }
            }
        }

        // Four bytes per type id, so three ids take 12 bytes on each device.
        const uint64_t byteCount = 4u * static_cast<uint64_t>(typeCount);
        if (!m_materialTypeBufferIndicesBuffer)
        {
            BufferSystemInterface* bufferSystem = BufferSystemInterface::Get();
            if (!bufferSystem)
            {
                return false;
            }
            CommonBufferDescriptor descriptor;
            descriptor.m_poolType = CommonBufferPoolType::ReadOnly;
            descriptor.m_bufferName = "MaterialTypeBufferIndicesBuffer";
            descriptor.m_elementSize = 4;
            descriptor.m_elementFormat = RHI::Format::R32_UINT;
            descriptor.m_byteCount = 4u * static_cast<uint64_t>(m_materialTypeData.size());
            m_materialTypeBufferIndicesBuffer = bufferSystem->CreateBufferFromCommonPool(descriptor);
            if (!m_materialTypeBufferIndicesBuffer)
            {
                return false;
            }
        }
        if (m_materialTypeBufferIndicesBuffer->GetBufferSize() < byteCount)
        {
            m_materialTypeBufferIndicesBuffer->Resize(byteCount);
            // A refused size keeps the short table: the next Compile tries again.
            if (m_materialTypeBufferIndicesBuffer->GetBufferSize() < byteCount)
            {
                return false;
            }
        }
        // With no type id in use there is nothing to upload, and the step still goes on to bind
        // the buffer and the null texture.
        if (byteCount > 0)
        {
            // These pointers refer to the local tables, which therefore have to stay unchanged
            // until UpdateData has returned.
            VQStd::unordered_map<int, const void*> perDevice;
            for (int device = 0; device < deviceCount; ++device)
            {
                perDevice[device] = tables[static_cast<std::size_t>(device)].data();
            }
            if (!m_materialTypeBufferIndicesBuffer->UpdateData(perDevice, byteCount, 0))
            {
                return false;
            }
        }
        // Bound again on each pass, since the group may have been replaced by a shader reload
        // since the last one. The cached input index was reset in that case and is looked up in
        // the new group.
        m_sceneMaterialSrg->SetBuffer(m_materialTypeBufferIndicesIndex, m_materialTypeBufferIndicesBuffer, 0);

        if (m_nullTexture && m_nullTexture->GetImageView())
        {
            // A scene shader that does not declare this constant yields an invalid index, and the
            // null texture is then simply not published.
            const RHI::ShaderInputConstantIndex constant = m_sceneNullTextureIndex.FindConstantIndex(m_sceneMaterialSrg->GetLayout());
            if (constant.IsValid())
            {
                m_sceneMaterialSrg->SetConstant(constant, ReadIndices(*m_nullTexture->GetImageView()));
            }
        }
        return true;
    }

    // Uploads the materials whose change id differs from the one recorded at their last upload.
    // For shared types it writes bytes into the type's buffer; for the others it fills and
    // compiles the instance's own group. A slot that cannot be served keeps its old recorded id
    // and is tried again on the next Compile.
    void MaterialSystem::UpdateChangedMaterialParameters()
    {
        for (MaterialTypeData& type : m_materialTypeData)
        {
            if (!type.m_valid)
            {
                continue;
            }
            const std::size_t size = ParameterSize(type);
            VQ_Assert(!type.m_usesSceneMaterialSrg || size != 0, "MaterialSystem: Material uses SceneMaterialSrg, but has no Shader Parameters");
            // Slots past the pool's next id hold no live instance, and the parameter buffer is
            // grown only for the ids below it.
            const std::size_t slotCount = std::min(type.m_instanceData.size(), static_cast<std::size_t>(type.m_instanceIdPool.GetNextId()));
            for (std::size_t i = 0; i < slotCount; ++i)
            {
                InternalMaterialInstanceData& slot = type.m_instanceData[i];
                if (!slot.m_material || slot.m_material->GetCurrentChangeId() == slot.m_lastCompiledChangeId)
                {
                    continue;
                }
                // Instance i starts at byte i times the parameter size, so with 64 bytes each
                // instance 2 starts at 128. The scene group is not compiled here; that happens
                // once for all shared materials at the end of Compile.
                if (type.m_usesSceneMaterialSrg)
                {
                    // Without the type's buffer (its creation failed this frame) the bytes are owed to the one made later.
                    if (!type.m_parameterBuffer)
                    {
                        continue;
                    }
                    // Bytes the buffer took no room for are still owed to it.
                    if (slot.m_materialShaderParameter && size > 0 &&
                        !type.m_parameterBuffer->UpdateData(slot.m_materialShaderParameter->GetStructuredBufferData(), size, i * size))
                    {
                        continue;
                    }
                    // Also reached when there are no bytes to write, because the parameter object
                    // is null or the size is zero. The slot then rests until its material changes
                    // again.
                    slot.m_lastCompiledChangeId = slot.m_material->GetCurrentChangeId();
                    continue;
                }
                if (!slot.m_shaderResourceGroup)
                {
                    continue;
                }
                const RHI::ShaderResourceGroupLayout* layout = slot.m_shaderResourceGroup->GetLayout();
                // Looked up by name for this slot, because the groups of different types have
                // different layouts and an index from one does not apply to another.
                const RHI::ShaderInputConstantIndex nullTexture = layout->FindShaderInputConstantIndex(NullTextureIndexName());
                if (nullTexture.IsValid() && m_nullTexture && m_nullTexture->GetImageView())
                {
                    slot.m_shaderResourceGroup->SetConstant(nullTexture, ReadIndices(*m_nullTexture->GetImageView()));
                }
                const RHI::ShaderInputSamplerIndex samplers = layout->FindShaderInputSamplerIndex(SamplersInputName());
                if (samplers.IsValid() && slot.m_samplerRegistry)
                {
                    // The registry was given the length of the shader's array when the slot was
                    // registered, and its states are written from element 0 on.
                    const VQStd::vector<RHI::SamplerState> states = slot.m_samplerRegistry->CollectSamplerStates();
                    slot.m_shaderResourceGroup->SetSamplerArray(samplers, std::span<const RHI::SamplerState>(states.data(), states.size()), 0);
                }
                // Comes after the null texture index and the samplers are set, so that this
                // compile includes them.
                slot.m_shaderResourceGroup->Compile();
                // Recorded only once the group has been compiled, so the slot is skipped until the
                // material's change id moves again.
                slot.m_lastCompiledChangeId = slot.m_material->GetCurrentChangeId();
            }
        }
    }
} // namespace VQ::RPI
