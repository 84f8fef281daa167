/*
 * Builds a material from its asset and keeps shader parameters, shader options and enabled flags
 * in step with its property values. Init registers the material, copies shader collections and
 * property values, and connects to shader reloads. Compile then pushes dirty properties through
 * the general connections and functors first and through those of each material pipeline second,
 * because the first stage can write the properties the second one reads. A shader reload runs Init
 * again and puts the earlier values back by name. A count of initialisations stops walks whose
 * items were replaced, and two change ids tell Compile whether work is left.
 */
#include <Lumora/RPI.Public/Material/Material.h>

#include <Lumora/RPI.Public/ColorManagement/TransformColor.h>
#include <Lumora/RPI.Public/Material/MaterialInstanceHandlerInterface.h>
#include <Lumora/RPI.Public/RPIBudget.h>
#include <Lumora/RPI.Public/Shader/Shader.h>
#include <Lumora/RPI.Public/Shader/ShaderVariant.h>
#include <Lumora/RPI.Public/Material/MaterialFunctorAPI.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAsset.h>
#include <Lumora/RPI.Reflect/Shader/ShaderReloadDebugTracker.h>
#include <Lumora/RPI.Reflect/Shader/ShaderSystemInterface.h>

#include <Lumora/RHI/ShaderResourceGroup.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* Window = "Material";

        // Callers have to expect null: Init fails on it, while ReleaseRegistration just drops its
        // data.
        IMaterialInstanceHandler* InstanceHandler()
        {
            return VQ::Interface<IMaterialInstanceHandler>::Get();
        }

        VQStd::string AssetIdText(const Data::Asset<MaterialAsset>& asset)
        {
            return VQStd::string(asset.GetId().ToFixedString().c_str());
        }
    } // namespace

    // The instance id is derived from the asset, so calls with the same asset ask for the same
    // database entry.
    Data::Instance<Material> Material::FindOrCreate(const Data::Asset<MaterialAsset>& materialAsset)
    {
        // Without the material system's database there is no material: the lookup asserts and answers null.
        Data::InstanceDatabase<Material>* database = Data::InstanceDatabase<Material>::TryInstance();
        return database ? database->FindOrCreate(Data::InstanceId::CreateFromAsset(materialAsset), materialAsset) : nullptr;
    }

    // Passes no instance id, so the request is not tied to the entry that FindOrCreate looks up
    // for this asset.
    Data::Instance<Material> Material::Create(const Data::Asset<MaterialAsset>& materialAsset)
    {
        Data::InstanceDatabase<Material>* database = Data::InstanceDatabase<Material>::TryInstance();
        return database ? database->CreateInstance(materialAsset) : nullptr;
    }

    Data::Instance<Material> Material::CreateInternal(MaterialAsset& materialAsset)
    {
        // The reference is taken before Init runs, because Init hands a further Data::Instance of
        // this material to the handler. Without one held here, letting go of that other reference
        // could end the material in the middle of Init. On failure this reference goes away with
        // the return, and the destructor gives back any registration already made.
        Data::Instance<Material> material(new Material());
        if (material->Init(materialAsset) != RHI::ResultCode::Success)
        {
            return nullptr;
        }
        return material;
    }

    Material::~Material()
    {
        ReleaseRegistration();
        ShaderReloadNotificationBus::MultiHandler::BusDisconnect();
    }

    // A type id below zero marks a material that has no registration to give back. The instance
    // data is reset in either case, which also drops its references to the resource group and the
    // shader parameter.
    void Material::ReleaseRegistration()
    {
        if (m_materialInstanceData.m_materialTypeId >= 0)
        {
            // After the material system has shut down there is nothing to give back.
            if (IMaterialInstanceHandler* handler = InstanceHandler())
            {
                handler->ReleaseMaterialInstance(m_materialInstanceData);
            }
        }
        m_materialInstanceData = MaterialInstanceData();
    }

    // Marks the material as unregistered without calling the handler, so a later
    // ReleaseRegistration will not call it either. The shader parameter is told too, while the
    // parameter object and the resource group stay in place.
    void Material::ForgetRegistration()
    {
        m_materialInstanceData.m_materialTypeId = -1;
        m_materialInstanceData.m_materialInstanceId = -1;
        if (m_materialInstanceData.m_materialShaderParameter)
        {
            m_materialInstanceData.m_materialShaderParameter->ForgetRegistration();
        }
    }

    // Both members have to change together, since the RHI pointer is taken from the group. A null
    // group clears both.
    void Material::SetSharedShaderResourceGroup(const Data::Instance<ShaderResourceGroup>& group)
    {
        m_materialInstanceData.m_shaderResourceGroup = group;
        m_rhiShaderResourceGroup = group ? group->GetRHIShaderResourceGroup() : nullptr;
    }

    // Serves the first set-up as well as each reload, so it starts by clearing what an earlier run
    // left. Registration comes before the final Compile, because the shader parameter that Compile
    // writes to belongs to the registration data. Each failing return leaves the material partly
    // filled; the two scope objects below then reset the flag and drop the reload connections.
    RHI::ResultCode Material::Init(MaterialAsset& materialAsset)
    {
        VQ_PROFILE_SCOPE(RPI, "Material: Init");
        // Raised before the collections are replaced, so that a walk whose callback led here sees
        // a different count and stops before it reads another item.
        ++m_initializations;
        m_isInitializing = true;
        // Clears the flag on each way out of Init, early failures included. While it is set,
        // CurrentPsoHandling allows Pipeline State Object changes.
        struct InitializingScope
        {
            bool& m_flag;
            ~InitializingScope() { m_flag = false; }
        } initializing{ m_isInitializing };

        // Init runs from inside the shader reload handlers too. Disconnecting and connecting again there would put
        // this material behind the bus's walk, which would then deliver the same reload to it a second time: the
        // shaders it still follows stay connected, only those it no longer follows are let go at the end.
        VQStd::vector<Data::AssetId> followed;
        // This has to run before the collections are cleared further down. On a first Init there
        // are no items and the list stays empty.
        ForAllShaderItems(
            [&followed](const VQ::Name&, const ShaderCollection::Item& item)
            {
                followed.push_back(item.GetShaderAsset().GetId());
                return true;
            });
        // Leaving Init without m_succeeded set drops all shader connections, so a material that
        // failed gets no more reload calls.
        struct FollowScope
        {
            Material& m_material;
            bool m_succeeded = false;
            ~FollowScope()
            {
                if (!m_succeeded)
                {
                    m_material.ShaderReloadNotificationBus::MultiHandler::BusDisconnect();
                }
            }
        } following{ *this };

        // The old registration goes back before a new one is taken, and everything derived from
        // the old asset is cleared, so an early failure below cannot leave old pipelines next to
        // the new asset.
        ReleaseRegistration();
        m_rhiShaderResourceGroup = nullptr;
        m_materialProperties = MaterialPropertyCollection();
        m_generalShaderCollection = ShaderCollection();
        m_materialPipelineData.clear();
        m_materialAsset = Data::Asset<MaterialAsset>(&materialAsset, Data::AssetLoadBehavior::PreLoad);

        if (!m_materialAsset.IsReady())
        {
            VQ_Error(Window, false, "Material::Init failed because shader asset is not ready. materialAsset uuid=%s",
                AssetIdText(m_materialAsset).c_str());
            return RHI::ResultCode::Fail;
        }
        if (!materialAsset.InitializeNonSerializedData())
        {
            VQ_Error(Window, false, "Material::InitializeNonSerializedData is not supposed to fail. materialAsset uuid=%s",
                AssetIdText(m_materialAsset).c_str());
            return RHI::ResultCode::Fail;
        }
        IMaterialInstanceHandler* handler = InstanceHandler();
        if (!handler)
        {
            VQ_Error(Window, false, "MaterialInstanceHandlerInterface is not registered");
            return RHI::ResultCode::Fail;
        }

        // From here on a failure leaves the registration in m_materialInstanceData, where the
        // destructor or the next Init gives it back.
        m_materialInstanceData = handler->RegisterMaterialInstance(Data::Instance<Material>(this));
        // Without a resource group layout in the asset, or without a group from the handler, the
        // RHI pointer stays null from the reset above.
        if (materialAsset.GetMaterialSrgLayout() && m_materialInstanceData.m_shaderResourceGroup)
        {
            m_rhiShaderResourceGroup = m_materialInstanceData.m_shaderResourceGroup->GetRHIShaderResourceGroup();
        }

        m_generalShaderCollection = materialAsset.GetGeneralShaderCollection();
        if (!m_materialProperties.Init(materialAsset.GetMaterialPropertiesLayout(), materialAsset.GetPropertyValues()))
        {
            return RHI::ResultCode::Fail;
        }
        // With all flags set, the Compile at the end applies each value to the fresh collections,
        // not just values that differ from before.
        m_materialProperties.SetAllPropertyDirtyFlags();

        for (const auto& [pipelineName, payload] : materialAsset.GetMaterialPipelinePayloads())
        {
            // Creates the entry for this pipeline. Its shader collection is a copy, so option and
            // enabled changes made by this material stay out of the asset's payload.
            MaterialPipelineState& state = m_materialPipelineData[pipelineName];
            state.m_shaderCollectionCopy = payload.m_shaderCollection;
            if (!state.m_materialProperties.Init(payload.m_materialPropertiesLayout.get(), payload.m_defaultPropertyValues))
            {
                return RHI::ResultCode::Fail;
            }
            state.m_materialProperties.SetAllPropertyDirtyFlags();
        }

        VQStd::vector<Data::AssetId> followedNow;
        ForAllShaderItems(
            [this, &followedNow](const VQ::Name&, const ShaderCollection::Item& item)
            {
                ShaderReloadDebugTracker::Printf("(Material has ShaderAsset %p)", static_cast<const void*>(item.GetShaderAsset().Get()));
                ShaderReloadNotificationBus::MultiHandler::BusConnect(item.GetShaderAsset().GetId());
                followedNow.push_back(item.GetShaderAsset().GetId());
                return true;
            });
        for (const Data::AssetId& id : followed)
        {
            // If the material followed A and B and now follows B and C, then C was connected
            // above, B never lost its connection and only A is let go here. Items may share a
            // shader, so an id can be in either list twice; only its presence counts.
            if (std::find(followedNow.begin(), followedNow.end(), id) == followedNow.end())
            {
                ShaderReloadNotificationBus::MultiHandler::BusDisconnect(id);
            }
        }
        // Set only after the last failing return; moving it up would keep connections alive for a
        // half-built material.
        following.m_succeeded = true;

        // The raised id keeps Compile from taking its early return. The result of Compile is not
        // looked at: if it cannot run now, the ids stay different and a later call does the work.
        ++m_currentChangeId;
        Compile();
        return RHI::ResultCode::Success;
    }

    // Applies pending changes. With a current id of 7 and a compiled id of 6 the steps run and the
    // compiled id becomes 7; a second call then returns true at once.
    bool Material::Compile()
    {
        VQ_PROFILE_SCOPE(RPI, "Material: Compile");
        if (m_compiledChangeId == m_currentChangeId)
        {
            return true;
        }
        // The dirty flags and the compiled id are left as they are, so a later call still finds
        // the same changes to apply.
        if (!CanCompile())
        {
            return false;
        }
        // The order of these four steps matters. General connections and functors can write
        // pipeline properties, so the internal steps must follow them to use those values in the
        // same run. Within each stage functors run after connections, so a functor that sets the
        // same shader option has the last word.
        ProcessDirectConnections();
        ProcessMaterialFunctors();
        ProcessInternalDirectConnections();
        ProcessInternalMaterialFunctors();

        // The flags are cleared only now because the steps above choose their work by them;
        // clearing earlier would hide changes from the later steps.
        m_materialProperties.ClearAllPropertyDirtyFlags();
        for (auto& [pipelineName, state] : m_materialPipelineData)
        {
            state.m_materialProperties.ClearAllPropertyDirtyFlags();
        }
        m_compiledChangeId = m_currentChangeId;
        return true;
    }

    // Tries the name as given and then the renames known to the material type. wasRenamed is reset
    // at the start, but newName is written only when a rename applied, so look at the first before
    // reading the second. Both pointers may be null.
    MaterialPropertyIndex Material::FindPropertyIndex(const VQ::Name& propertyId, bool* wasRenamed, VQ::Name* newName) const
    {
        if (wasRenamed)
        {
            *wasRenamed = false;
        }
        const MaterialPropertyCollection::LayoutPtr layout = GetMaterialPropertiesLayout();
        if (!layout)
        {
            return MaterialPropertyIndex();
        }
        const MaterialPropertyIndex index = layout->FindPropertyIndex(propertyId);
        // A hit needs no rename, and without a ready asset there is no material type to ask, so
        // the index goes back as it is, valid or not.
        if (index.IsValid() || !m_materialAsset.IsReady())
        {
            return index;
        }
        const Data::Asset<MaterialTypeAsset>& materialType = m_materialAsset->GetMaterialTypeAsset();
        // ApplyPropertyRenames changes its argument, so it gets a copy and the old name remains
        // for the warning.
        VQ::Name renamed = propertyId;
        if (!materialType.IsReady() || !materialType->ApplyPropertyRenames(renamed))
        {
            return MaterialPropertyIndex();
        }
        if (wasRenamed)
        {
            *wasRenamed = true;
        }
        if (newName)
        {
            *newName = renamed;
        }
        VQ_Warning(Window, false, "Material property '%s' has been renamed to '%s'. Consider updating the corresponding source data.",
            propertyId.GetCStr(), renamed.GetCStr());
        // The new name may be absent from the layout too; the caller then gets an invalid index
        // although wasRenamed is true.
        return layout->FindPropertyIndex(renamed);
    }

    const ShaderCollection& Material::GetShaderCollection(const VQ::Name& materialPipelineName) const
    {
        const auto found = m_materialPipelineData.find(materialPipelineName);
        if (found == m_materialPipelineData.end())
        {
            // The static empty collection gives an unknown pipeline name something to refer to
            // that outlives the call. The lookup uses find, so asking does not add an entry.
            static const ShaderCollection empty;
            return empty;
        }
        return found->second.m_shaderCollectionCopy;
    }

    // Serves the const and the writable walk: Self is deduced with or without const, and the items
    // follow it. General items come first with an empty pipeline name, then the items of each
    // pipeline. The callback returns true to go on and false to stop.
    template<class Self, class Call>
    void Material::WalkShaderItems(Self& material, Call&& call)
    {
        // The callbacks may let go of the last reference to the material, or initialise it again, which replaces the
        // collections: the walk holds the material, goes by position and ends when the items were replaced.
        const Data::Instance<Material> keepAlive(material.GetUseCount() > 0 ? const_cast<Material*>(&material) : nullptr);
        // Remembered once at the start; any later difference means that Init ran during a
        // callback.
        const uint64_t initialization = material.m_initializations;
        for (std::size_t index = 0; index < material.m_generalShaderCollection.size(); ++index)
        {
            // The call comes before the comparison, because it is the call that may lead to a new
            // Init. Testing the count first would miss a replacement made by this very call.
            if (!call(VQ::Name(), material.m_generalShaderCollection[index]) || material.m_initializations != initialization)
            {
                return;
            }
        }
        for (auto& [pipelineName, state] : material.m_materialPipelineData)
        {
            for (std::size_t index = 0; index < state.m_shaderCollectionCopy.size(); ++index)
            {
                // Init clears the pipeline map, so going on after a replacement would use a state
                // reference and a loop iterator that no longer exist. Returning at once avoids
                // touching either.
                if (!call(pipelineName, state.m_shaderCollectionCopy[index]) || material.m_initializations != initialization)
                {
                    return;
                }
            }
        }
    }

    void Material::ForAllShaderItems(
        const VQStd::function<bool(const VQ::Name& materialPipelineName, const ShaderCollection::Item& item)>& callback) const
    {
        WalkShaderItems(*this, callback);
    }

    void Material::ForAllShaderItemsWriteable(const VQStd::function<bool(ShaderCollection::Item& item)>& callback)
    {
        // Drops the pipeline name, so a writing callback cannot tell general items from pipeline
        // items.
        WalkShaderItems(*this, [&callback](const VQ::Name&, ShaderCollection::Item& item) { return callback(item); });
    }

    // True as soon as one item, general or in a pipeline, has the option and marks it as owned by
    // the material.
    bool Material::MaterialOwnsShaderOption(const VQ::Name& shaderOptionName) const
    {
        bool owns = false;
        ForAllShaderItems(
            [&](const VQ::Name&, const ShaderCollection::Item& item)
            {
                const ShaderOptionGroup::LayoutPtr& layout = item.GetShaderOptions()->GetShaderOptionLayout();
                const ShaderOptionIndex index = layout ? layout->FindShaderOptionIndex(shaderOptionName) : ShaderOptionIndex();
                if (index.IsValid() && item.MaterialOwnsShaderOption(index))
                {
                    owns = true;
                    // Ends the walk early, since one owner settles the answer; it does not signal
                    // a failure.
                    return false;
                }
                return true;
            });
        return owns;
    }

    // Sets an option on behalf of the system, on each item that has it. The result counts those
    // items, whatever SetValue answers: with three items of which two have the option it is 2. An
    // option no item has gives success with 0, which differs from the failure for an owned option.
    VQ::Outcome<uint32_t, void> Material::SetSystemShaderOption(const VQ::Name& shaderOptionName, ShaderOptionValue value)
    {
        // Ownership is checked over all items before the first write, so an option owned in just
        // one item is refused everywhere and never set on some items only.
        if (MaterialOwnsShaderOption(shaderOptionName))
        {
            return VQ::Outcome<uint32_t, void>::Failure();
        }
        uint32_t changed = 0;
        ForAllShaderItemsWriteable(
            [&](ShaderCollection::Item& item)
            {
                ShaderOptionGroup* options = item.GetShaderOptions();
                const ShaderOptionGroup::LayoutPtr& layout = options->GetShaderOptionLayout();
                const ShaderOptionIndex index = layout ? layout->FindShaderOptionIndex(shaderOptionName) : ShaderOptionIndex();
                if (index.IsValid())
                {
                    options->SetValue(index, value);
                    ++changed;
                }
                return true;
            });
        return VQ::Outcome<uint32_t, void>::Success(changed);
    }

    void Material::ApplyGlobalShaderOptions()
    {
        const ShaderSystemInterface* shaderSystem = ShaderSystemInterface::Get();
        if (!shaderSystem)
        {
            return;
        }
        for (const auto& [optionName, value] : shaderSystem->GetGlobalShaderOptions())
        {
            // Failure can only mean that the material owns the option. The material's value then
            // wins, and the loop goes on with the remaining options.
            if (!SetSystemShaderOption(optionName, value).IsSuccess())
            {
                VQ_Warning(Window, false, "Shader option '%s' is owned by this material. Global value for this option was ignored.",
                    optionName.GetCStr());
            }
        }
    }

    void Material::ConnectEvent(OnMaterialShaderVariantReadyEvent::Handler& handler)
    {
        // The lock is needed because OnShaderVariantReinitialized moves the event out and back
        // under the same mutex. A handler that connects in between lands in the emptied member and
        // is merged in later.
        std::lock_guard<std::recursive_mutex> lock(m_shaderVariantReadyEventMutex);
        handler.Connect(m_shaderVariantReadyEvent);
    }

    void Material::OnShaderReinitialized(const Shader& shader)
    {
        ShaderReloadDebugTracker::ScopedSection section(
            "{%p}->Material::OnShaderReinitialized %s", static_cast<const void*>(this), shader.GetAsset().GetHint().c_str());
        // Runs the full Init, so shader items and reload connections are rebuilt and not patched
        // for the one shader that changed.
        ReInitKeepPropertyValues();
    }

    void Material::OnShaderAssetReinitialized(const Data::Asset<ShaderAsset>& shaderAsset)
    {
        ShaderReloadDebugTracker::ScopedSection section(
            "{%p}->Material::OnShaderAssetReinitialized %s", static_cast<const void*>(this), shaderAsset.GetHint().c_str());
        ReInitKeepPropertyValues();
    }

    // Unlike the two handlers above, this one does not initialise the material again; it only
    // signals the ready event. The event is moved into a local for the time of the signal and then
    // put back.
    void Material::OnShaderVariantReinitialized(const ShaderVariant& shaderVariant)
    {
        // A handler may let go of the last reference to this material; it then ends when this call is done with it,
        // not in the middle. A material that no reference holds (one of the caller's own) is left to the caller.
        const Data::Instance<Material> keepAlive(GetUseCount() > 0 ? this : nullptr);
        ShaderReloadDebugTracker::ScopedSection section("{%p}->Material::OnShaderVariantReinitialized %s", static_cast<const void*>(this),
            shaderVariant.GetShaderVariantAsset().GetHint().c_str());
        // The handlers run unlocked, so they may connect more handlers; those join after the earlier ones.
        OnMaterialShaderVariantReadyEvent signalling;
        const OnMaterialShaderVariantReadyEvent* outer = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(m_shaderVariantReadyEventMutex);
            // The thread id tells a nested call from a parallel one. The published event is a
            // local of the first caller, so only a call from inside that caller's own signal can
            // count on it still being there. Another thread takes the other branch and signals
            // whatever handlers the member holds at that moment.
            if (m_signallingShaderVariantReady && m_signallingShaderVariantReadyThread == std::this_thread::get_id())
            {
                outer = m_signallingShaderVariantReady;
            }
            else
            {
                signalling = std::move(m_shaderVariantReadyEvent);
                // Only the first caller publishes its event. A second thread arriving meanwhile
                // leaves the pointer alone, so nested calls of the first one still find their
                // handlers.
                if (!m_signallingShaderVariantReady)
                {
                    m_signallingShaderVariantReady = &signalling;
                    m_signallingShaderVariantReadyThread = std::this_thread::get_id();
                }
            }
        }
        if (outer)
        {
            // Called again from inside a handler: the handlers are in the outer call's event, which signals them
            // again, nested, and puts them back when it is done.
            outer->Signal();
            return;
        }
        // Runs without the lock, so handlers on this thread and connects from other threads are
        // not held up by each other.
        signalling.Signal();
        {
            std::lock_guard<std::recursive_mutex> lock(m_shaderVariantReadyEventMutex);
            // Only the call that published its event takes the pointer back, and it must do so
            // before its local ends, or the pointer would outlive what it points to.
            if (m_signallingShaderVariantReady == &signalling)
            {
                m_signallingShaderVariantReady = nullptr;
                m_signallingShaderVariantReadyThread = {};
            }
            // If A and B were signalled and B connected C meanwhile, C is set aside, A and B go
            // back into the member, and C is claimed after them, which gives A, B, C. Assigning
            // without setting C aside first would lose it.
            OnMaterialShaderVariantReadyEvent connectedMeanwhile = std::move(m_shaderVariantReadyEvent);
            m_shaderVariantReadyEvent = std::move(signalling);
            m_shaderVariantReadyEvent.ClaimHandlers(connectedMeanwhile);
        }
    }

    // Values are saved by name, not by index, because the layout may differ after the reload. A
    // value saved from index 4 can return at index 2, and a value whose name is gone is dropped.
    void Material::ReInitKeepPropertyValues()
    {
        VQStd::unordered_map<VQ::Name, MaterialPropertyValue, VQ::RHI::NameHasher> saved;
        if (const MaterialPropertyCollection::LayoutPtr layout = GetMaterialPropertiesLayout())
        {
            saved.reserve(layout->GetPropertyCount());
            const VQStd::vector<MaterialPropertyValue>& values = GetPropertyValues();
            // Bounded by both sizes, so that each index read has a descriptor as well as a value.
            for (std::size_t i = 0; i < layout->GetPropertyCount() && i < values.size(); ++i)
            {
                saved.emplace(layout->GetPropertyDescriptor(MaterialPropertyIndex(static_cast<uint32_t>(i)))->GetName(), values[i]);
            }
        }
        // Init replaces the reference, so it works on one of its own.
        const Data::Asset<MaterialAsset> asset = m_materialAsset;
        if (!asset.Get())
        {
            return;
        }
        // A failed Init may leave the material without a layout, which the restore below
        // dereferences, so it must stop here.
        if (Init(*asset.Get()) != RHI::ResultCode::Success)
        {
            return;
        }
        const MaterialPropertyCollection::LayoutPtr layout = GetMaterialPropertiesLayout();
        for (const auto& [name, value] : saved)
        {
            const MaterialPropertyIndex index = layout->FindPropertyIndex(name);
            if (index.IsValid())
            {
                Changed(m_materialProperties.SetPropertyValue(index, value));
            }
        }
        // Init has already compiled the asset's own values; this second run brings the restored
        // ones to the shaders.
        Compile();
    }

    // While Init runs, pipeline state is being set up and not changed at runtime, so it is allowed
    // whatever the override says.
    MaterialPropertyPsoHandling Material::CurrentPsoHandling() const
    {
        return m_isInitializing ? MaterialPropertyPsoHandling::Allowed : m_psoHandlingOverride;
    }

    void Material::ProcessDirectConnections()
    {
        VQ_PROFILE_SCOPE(RPI, "Process direct connection");
        const MaterialPropertyCollection::LayoutPtr layout = GetMaterialPropertiesLayout();
        if (!layout)
        {
            return;
        }
        const MaterialPropertyFlags& dirty = m_materialProperties.GetPropertyDirtyFlags();
        // The flags have a fixed size that does not depend on the layout, so the index has to stay
        // below both limits.
        for (std::size_t i = 0; i < layout->GetPropertyCount() && i < MaterialPropertyFlagCount; ++i)
        {
            if (!dirty.test(i))
            {
                continue;
            }
            const MaterialPropertyIndex index(static_cast<uint32_t>(i));
            // Held as a copy, so writes made through one connection cannot alter what the next
            // connection of the same property receives.
            const MaterialPropertyValue value = m_materialProperties.GetPropertyValue(index);
            for (const MaterialPropertyOutputId& connection : layout->GetPropertyDescriptor(index)->GetOutputConnections())
            {
                // Each kind settles its own connection, also when its write is refused (that write reports why).
                switch (connection.m_type)
                {
                case MaterialPropertyOutputType::ShaderInput:
                    TryApplyPropertyConnectionToShaderInput(value, connection);
                    break;
                case MaterialPropertyOutputType::ShaderOption:
                    TryApplyPropertyConnectionToShaderOption(value, connection);
                    break;
                case MaterialPropertyOutputType::ShaderEnabled:
                    TryApplyPropertyConnectionToShaderEnable(value, connection);
                    break;
                // Lands in the pipeline's own properties, which the internal steps read later in
                // the same Compile.
                case MaterialPropertyOutputType::InternalProperty:
                    TryApplyPropertyConnectionToInternalProperty(value, connection);
                    break;
                default:
                    VQ_Error(Window, false, "Connections of type %s are not supported by material properties.", ToString(connection.m_type));
                    break;
                }
            }
        }
    }

    void Material::ProcessInternalDirectConnections()
    {
        VQ_PROFILE_SCOPE(RPI, "Process direct connection");
        for (auto& [pipelineName, state] : m_materialPipelineData)
        {
            const MaterialPropertyCollection::LayoutPtr layout = state.m_materialProperties.GetMaterialPropertiesLayout();
            // A pipeline may have no properties of its own; the others still have to be processed,
            // hence continue and not return.
            if (!layout)
            {
                continue;
            }
            const MaterialPropertyFlags& dirty = state.m_materialProperties.GetPropertyDirtyFlags();
            for (std::size_t i = 0; i < layout->GetPropertyCount() && i < MaterialPropertyFlagCount; ++i)
            {
                if (!dirty.test(i))
                {
                    continue;
                }
                const MaterialPropertyIndex index(static_cast<uint32_t>(i));
                const MaterialPropertyValue value = state.m_materialProperties.GetPropertyValue(index);
                for (const MaterialPropertyOutputId& connection : layout->GetPropertyDescriptor(index)->GetOutputConnections())
                {
                    // Each attempt answers false for a type that is not its own, so the pair works
                    // as a chain with the error at its end. An enabled connection whose value is
                    // not a bool also answers false and is therefore reported here as well.
                    if (!TryApplyPropertyConnectionToShaderOption(value, connection) && !TryApplyPropertyConnectionToShaderEnable(value, connection))
                    {
                        VQ_Error(Window, false, "Connections of type %s are not supported by material pipeline properties.",
                            ToString(connection.m_type));
                    }
                }
            }
        }
    }

    void Material::ProcessMaterialFunctors()
    {
        VQ_PROFILE_SCOPE(RPI, "Process material functors");
        const MaterialPropertyPsoHandling psoHandling = CurrentPsoHandling();
        const VQStd::intrusive_ptr<MaterialShaderParameter> shaderParameter = GetMaterialShaderParameter();
        for (const VQStd::intrusive_ptr<MaterialFunctor>& functor : m_materialAsset->GetMaterialFunctors())
        {
            if (!functor)
            {
                VQ_Error(Window, false, "Material functor is null.");
                continue;
            }
            const MaterialPropertyFlags& dependencies = functor->GetMaterialPropertyDependencies();
            // A functor without declared dependencies runs in each Compile that gets this far. One
            // with dependencies is first asked whether the dirty flags concern it.
            if (dependencies.any() && !functor->NeedsProcess(m_materialProperties.GetPropertyDirtyFlags()))
            {
                continue;
            }
            // The context also carries the pipeline data, so what a functor sets there is in place
            // before the internal steps run.
            MaterialFunctorAPI::RuntimeContext context(m_materialProperties, &dependencies, psoHandling, shaderParameter.get(),
                &m_generalShaderCollection, &m_materialPipelineData);
            functor->Process(context);
        }
    }

    void Material::ProcessInternalMaterialFunctors()
    {
        VQ_PROFILE_SCOPE(RPI, "Process material functors");
        const MaterialPropertyPsoHandling psoHandling = CurrentPsoHandling();
        for (const auto& [pipelineName, payload] : m_materialAsset->GetMaterialPipelinePayloads())
        {
            // Init made this entry from the same list of payloads, so the lookup normally finds
            // it.
            MaterialPipelineState& state = m_materialPipelineData[pipelineName];
            for (const VQStd::intrusive_ptr<MaterialFunctor>& functor : payload.m_materialFunctors)
            {
                if (!functor)
                {
                    VQ_Error(Window, false, "Material functor is null.");
                    continue;
                }
                const MaterialPropertyFlags& dependencies = functor->GetMaterialPropertyDependencies();
                // Tested against the pipeline's own dirty flags; a dirty general property counts
                // only if a connection or functor passed it on.
                if (dependencies.any() && !functor->NeedsProcess(state.m_materialProperties.GetPropertyDirtyFlags()))
                {
                    continue;
                }
                // This context gets the properties and shaders of one pipeline only, so its
                // functors cannot reach the general collection or another pipeline.
                MaterialFunctorAPI::PipelineRuntimeContext context(
                    state.m_materialProperties, &dependencies, psoHandling, &state.m_shaderCollectionCopy);
                functor->Process(context);
            }
        }
    }

    // As in the other methods of this group, the result tells whether the connection was of this
    // kind, not whether a value arrived.
    bool Material::TryApplyPropertyConnectionToShaderInput(const MaterialPropertyValue& value, const MaterialPropertyOutputId& connection)
    {
        if (connection.m_type != MaterialPropertyOutputType::ShaderInput)
        {
            return false;
        }
        // The write reports its own failure; the connection is settled either way.
        SetShaderParameterValue(MaterialShaderParameterLayout::Index(connection.m_itemIndex.GetIndex()), value);
        return true;
    }

    // Finds the shader item a connection points at, in the general collection if the pipeline name
    // is empty. Null means that the pipeline or the item does not exist, and callers then skip the
    // write.
    ShaderCollection::Item* Material::FindConnectedShaderItem(const MaterialPropertyOutputId& connection)
    {
        ShaderCollection* collection = &m_generalShaderCollection;
        if (!connection.m_materialPipelineName.IsEmpty())
        {
            const auto found = m_materialPipelineData.find(connection.m_materialPipelineName);
            if (found == m_materialPipelineData.end())
            {
                return nullptr;
            }
            collection = &found->second.m_shaderCollectionCopy;
        }
        const uint32_t itemIndex = connection.m_containerIndex.GetIndex();
        // In a collection of two items, indices 0 and 1 pass and 2 is refused, as is a null index,
        // before any element is read.
        if (connection.m_containerIndex.IsNull() || itemIndex >= collection->size())
        {
            return nullptr;
        }
        // Points into the live collection, which the next Init replaces, so use it at once and do
        // not store it.
        return &(*collection)[itemIndex];
    }

    bool Material::TryApplyPropertyConnectionToShaderOption(const MaterialPropertyValue& value, const MaterialPropertyOutputId& connection)
    {
        if (connection.m_type != MaterialPropertyOutputType::ShaderOption)
        {
            return false;
        }
        // A connection to an item that does not exist writes nothing but still counts as settled.
        if (ShaderCollection::Item* item = FindConnectedShaderItem(connection))
        {
            SetShaderOption(*item->GetShaderOptions(), ShaderOptionIndex(connection.m_itemIndex.GetIndex()), value);
        }
        return true;
    }

    bool Material::TryApplyPropertyConnectionToShaderEnable(const MaterialPropertyValue& value, const MaterialPropertyOutputId& connection)
    {
        if (connection.m_type != MaterialPropertyOutputType::ShaderEnabled)
        {
            return false;
        }
        // Only a bool can switch a shader on or off; numbers are not converted, so even 1 is
        // refused.
        if (!value.Is<bool>())
        {
            VQ_Assert(false, "Unsupported data type for MaterialPropertyOutputType::ShaderEnabled");
            return false;
        }
        if (ShaderCollection::Item* item = FindConnectedShaderItem(connection))
        {
            item->SetEnabled(value.GetValue<bool>());
        }
        return true;
    }

    bool Material::TryApplyPropertyConnectionToInternalProperty(const MaterialPropertyValue& value, const MaterialPropertyOutputId& connection)
    {
        if (connection.m_type != MaterialPropertyOutputType::InternalProperty)
        {
            return false;
        }
        const auto found = m_materialPipelineData.find(connection.m_materialPipelineName);
        // The lookup must not create an entry: a connection to an unknown pipeline is passed over
        // and still counts as settled.
        if (found != m_materialPipelineData.end())
        {
            found->second.m_materialProperties.SetPropertyValue(MaterialPropertyIndex(connection.m_itemIndex.GetIndex()), value);
        }
        return true;
    }

    bool Material::SetShaderParameterValue(const MaterialShaderParameterLayout::Index& index, const MaterialPropertyValue& value)
    {
        MaterialShaderParameter* parameter = m_materialInstanceData.m_materialShaderParameter.get();
        // A missing parameter object is answered quietly, since the registration may not have
        // supplied one. The asserts below are kept for a bad value or index.
        if (!parameter)
        {
            return false;
        }
        if (!value.IsValid())
        {
            VQ_Assert(false, "Empty value found for material parameter");
            return false;
        }
        if (index.IsNull())
        {
            VQ_Assert(false, "Invalid Index for material parameter");
            return false;
        }
        // The visitor picks the SetParameter overload by the type held at runtime. A type added to
        // the value's variant needs its own branch here, or it ends in the assert.
        return std::visit(
            [&](const auto& held) -> bool
            {
                using Held = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<Held, bool>)
                {
                    // Shaders receive a bool as an unsigned number, 1 for true and 0 for false.
                    return parameter->SetParameter(index, held ? 1u : 0u);
                }
                else if constexpr (std::is_same_v<Held, int32_t>)
                {
                    return parameter->SetParameter(index, static_cast<int>(held));
                }
                else if constexpr (std::is_same_v<Held, uint32_t>)
                {
                    return parameter->SetParameter(index, static_cast<unsigned int>(held));
                }
                else if constexpr (std::is_same_v<Held, VQ::Color>)
                {
                    // Colours are converted from linear sRGB to ACEScg on the way to the shader. A
                    // Vector4 holding the same four numbers takes the next branch and arrives
                    // unconverted, so the property's type decides.
                    return parameter->SetParameter(index, TransformColor(held, ColorSpaceId::LinearSRGB, ColorSpaceId::ACEScg));
                }
                else if constexpr (std::is_same_v<Held, float> || std::is_same_v<Held, VQ::Vector2> || std::is_same_v<Held, VQ::Vector3> ||
                    std::is_same_v<Held, VQ::Vector4> || std::is_same_v<Held, VQ::RHI::SamplerState>)
                {
                    return parameter->SetParameter(index, held);
                }
                else if constexpr (std::is_same_v<Held, Data::Instance<Image>>)
                {
                    return parameter->SetParameter(index, held);
                }
                else
                {
                    // The empty value was refused above; image asset references and strings never reach shaders.
                    VQ_Assert(false, "Unhandled material property value type");
                    return false;
                }
            },
            value.GetVariant());
    }

    bool Material::SetShaderOption(ShaderOptionGroup& options, ShaderOptionIndex optionIndex, const MaterialPropertyValue& value)
    {
        const std::size_t alternative = value.GetVariant().index();
        // Ties this check to the order of the variant's types: indices 0 to 3 must be the empty
        // value, bool, int32_t and uint32_t, which the code below tells apart. Index 4 and above
        // is refused. Reordering the variant means changing this limit and the last branch, which
        // takes what is left to be uint32_t.
        if (alternative > 3)
        {
            VQ_Assert(false, "MaterialProperty is incorrectly mapped to a shader option. Data type is incompatible.");
            return false;
        }
        if (!value.IsValid())
        {
            VQ_Assert(false, "Empty value found for shader option %u", optionIndex.GetIndex());
            return false;
        }
        uint32_t optionValue = 0;
        if (value.Is<bool>())
        {
            optionValue = value.GetValue<bool>() ? 1u : 0u;
        }
        else if (value.Is<int32_t>())
        {
            // The conversion wraps modulo 2 to the power 32: 3 stays 3, while -1 becomes
            // 4294967295.
            optionValue = static_cast<uint32_t>(value.GetValue<int32_t>());
        }
        else
        {
            optionValue = value.GetValue<uint32_t>();
        }
        // The caller gets SetValue's own answer, so false can also mean that the option group
        // refused the value.
        return options.SetValue(optionIndex, ShaderOptionValue(optionValue));
    }
} // namespace VQ::RPI
