#include <Lumora/RPI.Public/Shader/Shader.h>

#include <Lumora/RPI.Public/Shader/ShaderReloadNotificationBus.h>
#include <Lumora/RPI.Reflect/Shader/ShaderReloadDebugTracker.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/DevicePipelineLibrary.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/PhysicalDevice.h>
#include <Lumora/RHI/PipelineLibrary.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <VqFramework/Asset/GenericAssetHandler.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Utils/WholeFile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <utility>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* ShaderWindow = "Shader";
        constexpr std::size_t PathCapacity = 1024;

        long long NowInMilliseconds()
        {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        }

        //! The guid as 32 upper-case hexadecimal digits, two per byte in stored order.
        std::string GuidDigits(const VQ::Uuid& guid)
        {
            static constexpr char Digits[] = "0123456789ABCDEF";
            std::string text;
            for (const uint8_t byte : guid.m_data)
            {
                text.push_back(Digits[byte >> 4]);
                text.push_back(Digits[byte & 0xF]);
            }
            return text;
        }

        //! The shader's name as one file name: the name comes from the shader asset, and a separator in it would
        //! read and write the library files in another folder, out of the user folder even.
        std::string FileNameOf(std::string_view name)
        {
            std::string text(name);
            std::replace_if(text.begin(), text.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
            return text;
        }
    } // namespace

    //! The part of the shader a reload replaces. Render threads read it without a lock, so it is built whole, then
    //! published, and never changed after.
    struct Shader::Generation
    {
        VQ::Data::Asset<ShaderAsset> m_asset;
        VQ::RHI::PipelineStateType m_pipelineStateType = VQ::RHI::PipelineStateType::Draw;
        VQStd::unordered_map<int, std::string> m_pipelineLibraryPaths;
        ShaderVariant m_rootVariant;
        VQ::RHI::DrawListTag m_drawListTag;
    };

    // ---- Creation -----------------------------------------------------------------------------------------------

    VQ::Data::Instance<Shader> Shader::FindOrCreate(const VQ::Data::Asset<ShaderAsset>& shaderAsset, const VQ::Name& supervariantName)
    {
        const VQStd::any name = supervariantName;
        if (!shaderAsset)
        {
            return nullptr;
        }
        const SupervariantIndex supervariantIndex = shaderAsset->GetSupervariantIndex(supervariantName);
        if (!supervariantIndex.IsValid())
        {
            VQ_Error(ShaderWindow, false, "Supervariant with name %s, was not found in shader %s", supervariantName.GetCStr(),
                shaderAsset->GetName().GetCStr());
            return nullptr;
        }
        const VQ::Data::InstanceId id = VQ::Data::InstanceId::CreateFromAsset(shaderAsset, { supervariantIndex.GetIndex() });
        auto* database = VQ::Data::InstanceDatabase<Shader>::TryInstance();
        return database ? database->FindOrCreate(id, shaderAsset, &name) : nullptr;
    }

    VQ::Data::Instance<Shader> Shader::CreateInternal(ShaderAsset& shaderAsset, const VQStd::any* supervariantNameAny)
    {
        const auto* name = supervariantNameAny ? std::any_cast<VQ::Name>(supervariantNameAny) : nullptr;
        if (!name)
        {
            VQ_Assert(false, "Invalid supervariant name param");
            return nullptr;
        }
        const SupervariantIndex supervariantIndex = shaderAsset.GetSupervariantIndex(*name);
        if (!supervariantIndex.IsValid())
        {
            VQ_Error(ShaderWindow, false, "Supervariant with name %s, was not found in shader %s", name->GetCStr(), shaderAsset.GetName().GetCStr());
            return nullptr;
        }
        VQ::Data::Instance<Shader> shader(new Shader(supervariantIndex));
        if (shader->Init(shaderAsset) != VQ::RHI::ResultCode::Success)
        {
            return nullptr;
        }
        return shader;
    }

    Shader::Shader(SupervariantIndex supervariantIndex)
        : m_supervariantIndex(supervariantIndex)
    {
    }

    Shader::~Shader()
    {
        Shutdown();
    }

    const Shader::Generation& Shader::Current() const
    {
        return *m_current.load(std::memory_order_acquire);
    }

    // ---- Init and shut-down -------------------------------------------------------------------------------------

    void Shader::ComputePipelineLibraryPaths(Generation& generation) const
    {
        const VQ::Data::Asset<ShaderAsset>& asset = generation.m_asset;
        VQStd::unordered_map<int, std::string>& paths = generation.m_pipelineLibraryPaths;
        VQ::IO::FileIOBase* fileIo = VQ::IO::FileIOBase::GetInstance();
        VQ::RHI::RHISystemInterface* rhi = VQ::RHI::RHISystemInterface::Get();
        if (!fileIo || !rhi || !VQ::RHI::Factory::IsReady())
        {
            return;
        }
        const std::string apiName(VQ::RHI::Factory::Get().GetName().GetStringView());
        const std::string guid = GuidDigits(asset.GetId().m_guid);
        const std::string shaderName = FileNameOf(asset->GetName().GetStringView());
        const char* configuration = "Release";
        const int version = 0;
        for (int deviceIndex = 0; deviceIndex < rhi->GetDeviceCount(); ++deviceIndex)
        {
            const VQ::RHI::Device* device = rhi->GetDevice(deviceIndex);
            if (!device)
            {
                continue;
            }
            const VQ::RHI::PhysicalDeviceDescriptor& physical = device->GetPhysicalDevice().GetDescriptor();
            char path[PathCapacity] = {};
            std::snprintf(path, sizeof(path), "@user@/Lumora/PipelineStateCache_%s_%u_%u_%s_Ver_%i/%s/%s_%s_%d", VQ::RHI::ToString(physical.m_vendorId),
                physical.m_deviceId, physical.m_driverVersion, configuration, version, apiName.c_str(), shaderName.c_str(), guid.c_str(),
                static_cast<int>(asset.GetId().m_subId));
            char resolved[PathCapacity] = {};
            // A path that does not resolve (no user folder is set) comes back as the text it was given, which names
            // a folder "@user@" under wherever the process happens to run: the library would be read from and written
            // there. Without a path the device's library is neither read nor written.
            if (!fileIo->ResolvePath(path, resolved, sizeof(resolved)))
            {
                VQ_Warning(ShaderWindow, false, "Shader %s keeps no pipeline library for device %d: '%s' does not resolve.",
                    asset->GetName().GetCStr(), deviceIndex, path);
                paths.erase(deviceIndex);
                continue;
            }
            paths[deviceIndex] = resolved;
        }
    }

    VQ::RHI::ResultCode Shader::Init(ShaderAsset& shaderAsset)
    {
        const Generation* previous = m_current.load(std::memory_order_acquire);
        // A reload re-initialises from inside the asset bus's walk. Disconnecting from the products this shader
        // still follows and connecting again would put it behind the walk's later handlers, so that the same
        // event reached it once more and was counted towards the next reload: those stay connected, and only the
        // products it no longer follows are let go at the end.
        VQStd::vector<VQ::Data::AssetId> followed;
        if (previous && previous->m_asset.Get())
        {
            followed.push_back(previous->m_asset.GetId());
            for (const ShaderAsset::Supervariant& supervariant : previous->m_asset->GetCurrentShaderApiData().m_supervariants)
            {
                followed.push_back(supervariant.m_rootShaderVariantAsset.GetId());
            }
        }
        ShaderVariantFinderNotificationBus::Handler::BusDisconnect();

        VQ::RHI::RHISystemInterface* rhi = VQ::RHI::RHISystemInterface::Get();
        VQ::RHI::DrawListTagRegistry* tagRegistry = rhi ? rhi->GetDrawListTagRegistry() : nullptr;

        // Built beside the generation in use, which other threads go on reading until the new one is published.
        auto next = std::make_unique<Generation>();
        next->m_asset = VQ::Data::Asset<ShaderAsset>(&shaderAsset, VQ::Data::AssetLoadBehavior::PreLoad);
        next->m_pipelineStateType = shaderAsset.GetPipelineStateType();
        if (previous)
        {
            next->m_pipelineLibraryPaths = previous->m_pipelineLibraryPaths;
        }
        ComputePipelineLibraryPaths(*next);
        next->m_rootVariant.Init(next->m_asset, next->m_asset->GetRootVariantAsset(m_supervariantIndex), m_supervariantIndex);

        if (!m_pipelineLibraryHandle.IsValid())
        {
            VQ::RHI::PipelineStateCache* cache = rhi ? rhi->GetPipelineStateCache() : nullptr;
            const VQ::RHI::PipelineLibraryHandle handle =
                cache ? cache->CreateLibrary(LoadPipelineLibrary(*next), next->m_pipelineLibraryPaths) : VQ::RHI::PipelineLibraryHandle();
            if (!handle.IsValid())
            {
                VQ_Error(ShaderWindow, false, "Failed to create pipeline library from pipeline state cache.");
                VQ::Data::AssetBus::MultiHandler::BusDisconnect();
                return VQ::RHI::ResultCode::Fail;
            }
            m_pipelineLibraryHandle = handle;
            m_pipelineStateCache = cache;
        }

        // A re-initialisation gives back the tag of the previous asset, also when the new one draws into no list; it is
        // given back after the new one is taken, so that a list kept across the reload keeps its tag.
        const VQ::RHI::DrawListTag previousTag = previous ? previous->m_drawListTag : VQ::RHI::DrawListTag();
        const VQ::RHI::Ptr<VQ::RHI::DrawListTagRegistry> previousRegistry = std::move(m_drawListTagRegistry);
        m_drawListTagRegistry = nullptr;
        const VQ::Name& drawListName = next->m_asset->GetDrawListName();
        if (!drawListName.IsEmpty() && tagRegistry)
        {
            next->m_drawListTag = tagRegistry->AcquireTag(drawListName);
            VQ_Error(ShaderWindow, next->m_drawListTag.IsValid(), "Failed to acquire a DrawListTag. Entries are full.");
            if (next->m_drawListTag.IsValid())
            {
                m_drawListTagRegistry = tagRegistry;
            }
        }

        // Published together with the emptied cache: a variant cached from here on is one of the new asset's. The
        // cached variants and the earlier generation stay as they were, for the references already handed out.
        const Generation& current = *next;
        {
            std::unique_lock<VQ::IO::RWSpinLock> lock(m_variantCacheLock);
            while (!m_variantCache.empty())
            {
                m_retiredVariants.push_back(m_variantCache.extract(m_variantCache.begin()));
            }
            m_generations.push_back(std::move(next));
            m_current.store(&current, std::memory_order_release);
        }
        if (previousTag.IsValid() && previousRegistry)
        {
            previousRegistry->ReleaseTag(previousTag);
        }

        ShaderVariantFinderNotificationBus::Handler::BusConnect(current.m_asset.GetId());
        m_reloadedAssets.clear();
        const ShaderAsset::ShaderApiDataContainer& apiData = current.m_asset->GetCurrentShaderApiData();
        m_expectedReloadCount = apiData.m_supervariants.size() + 1;
        VQStd::vector<VQ::Data::AssetId> followedNow{ current.m_asset.GetId() };
        for (const ShaderAsset::Supervariant& supervariant : apiData.m_supervariants)
        {
            followedNow.push_back(supervariant.m_rootShaderVariantAsset.GetId());
        }
        for (const VQ::Data::AssetId& id : followedNow)
        {
            VQ::Data::AssetBus::MultiHandler::BusConnect(id);
        }
        for (const VQ::Data::AssetId& id : followed)
        {
            if (std::find(followedNow.begin(), followedNow.end(), id) == followedNow.end())
            {
                VQ::Data::AssetBus::MultiHandler::BusDisconnect(id);
            }
        }
        return VQ::RHI::ResultCode::Success;
    }

    void Shader::Shutdown()
    {
        ShaderVariantFinderNotificationBus::Handler::BusDisconnect();
        VQ::Data::AssetBus::MultiHandler::BusDisconnect();
        if (m_pipelineLibraryHandle.IsValid())
        {
            if (r_enablePsoCaching)
            {
                SavePipelineLibrary();
            }
            m_pipelineStateCache->ReleaseLibrary(m_pipelineLibraryHandle);
            m_pipelineStateCache = nullptr;
            m_pipelineLibraryHandle = {};
        }
        // Into the registry the tag came from: the renderer's registry now may have given its index to another list.
        // A shader whose first Init failed has no generation, and took no tag.
        const Generation* current = m_current.load(std::memory_order_acquire);
        if (current && current->m_drawListTag.IsValid() && m_drawListTagRegistry)
        {
            m_drawListTagRegistry->ReleaseTag(current->m_drawListTag);
        }
        m_drawListTagRegistry = nullptr;
    }

    VQStd::unordered_map<int, VQStd::intrusive_ptr<const VQ::RHI::PipelineLibraryData>> Shader::LoadPipelineLibrary(const Generation& generation) const
    {
        const VQStd::unordered_map<int, std::string>& paths = generation.m_pipelineLibraryPaths;
        VQStd::unordered_map<int, VQStd::intrusive_ptr<const VQ::RHI::PipelineLibraryData>> loaded;
        const VQ::RHI::RHISystemInterface* rhi = VQ::RHI::RHISystemInterface::Get();
        const int deviceCount = rhi ? rhi->GetDeviceCount() : 0;
        for (int deviceIndex = 0; deviceIndex < deviceCount; ++deviceIndex)
        {
            const auto path = paths.find(deviceIndex);
            if (path == paths.end())
            {
                continue;
            }
            // Read whole first: a pipe left where the library belongs would hold the shader's creation, opened for
            // reading, until some writer came along, and a folder there is no library either.
            const VQ::Utils::FileReadOutcome<VQStd::vector<unsigned char>> bytes =
                VQ::Utils::ReadFile<VQStd::vector<unsigned char>>(VQ::IO::PathView(path->second.c_str()));
            if (!bytes)
            {
                // No file is the usual first run; anything else there is reported and left alone.
                VQ::IO::FileIOBase* fileIo = VQ::IO::FileIOBase::GetInstance();
                VQ_Warning(ShaderWindow, !fileIo || !fileIo->Exists(path->second.c_str()), "Pipeline library %s was not read: %s",
                    path->second.c_str(), bytes.GetError().c_str());
                loaded[deviceIndex] = nullptr;
                continue;
            }
            VQ::IO::MemoryStream stream(bytes.GetValue().data(), bytes.GetValue().size());
            loaded[deviceIndex] = VQ::Utils::LoadObjectFromStream<VQ::RHI::PipelineLibraryData>(
                stream, VqFramework::GenericAssetHandlerInternal::ResolveSerializeContext(nullptr));
        }
        return loaded;
    }

    void Shader::SavePipelineLibrary() const
    {
        const VQStd::unordered_map<int, std::string>& paths = Current().m_pipelineLibraryPaths;
        if (paths.empty() || !m_pipelineStateCache)
        {
            return;
        }
        const VQ::RHI::Ptr<VQ::RHI::PipelineLibrary> merged = m_pipelineStateCache->GetMergedLibrary(m_pipelineLibraryHandle);
        VQ::RHI::RHISystemInterface* rhi = VQ::RHI::RHISystemInterface::Get();
        if (!merged || !rhi)
        {
            return;
        }
        for (int deviceIndex = 0; deviceIndex < rhi->GetDeviceCount(); ++deviceIndex)
        {
            const auto path = paths.find(deviceIndex);
            const VQ::RHI::Ptr<VQ::RHI::DevicePipelineLibrary> library =
                path != paths.end() ? merged->GetDevicePipelineLibrary(deviceIndex) : nullptr;
            if (!library)
            {
                continue;
            }
            const VQ::RHI::Device* device = rhi->GetDevice(deviceIndex);
            bool saved = true;
            if (device && device->GetFeatures().m_pipelineCacheSavedByRenderer)
            {
                // A library with nothing compiled has no data, and leaves any earlier file as it is.
                const VQStd::intrusive_ptr<const VQ::RHI::PipelineLibraryData> data = library->GetSerializedData();
                // Unlike loading, saving does not fall back to the application's context by itself.
                saved = !data ||
                    VQ::Utils::SaveObjectToFile(path->second.c_str(), VQ::DataStream::StreamBinary, data.get(),
                        VQ::VqTypeInfo<VQ::RHI::PipelineLibraryData>::Uuid(), VqFramework::GenericAssetHandlerInternal::ResolveSerializeContext(nullptr));
            }
            else
            {
                saved = library->SaveSerializedData(path->second);
            }
            if (!saved)
            {
                VQ_Error(ShaderWindow, false, "Pipeline Library %s was not saved", path->second.c_str());
            }
        }
    }

    // ---- Variants -----------------------------------------------------------------------------------------------

    const ShaderVariant& Shader::GetRootVariant() const
    {
        return Current().m_rootVariant;
    }

    const ShaderVariant& Shader::GetVariant(const ShaderVariantId& shaderVariantId)
    {
        const Generation& generation = Current();
        const VQ::Data::Asset<ShaderVariantAsset> variantAsset = generation.m_asset->GetVariantAsset(shaderVariantId, m_supervariantIndex);
        if (variantAsset && variantAsset->GetStableId() != RootShaderVariantStableId)
        {
            return GetVariant(variantAsset->GetStableId());
        }
        return generation.m_rootVariant;
    }

    const ShaderVariant& Shader::GetVariant(ShaderVariantStableId shaderVariantStableId)
    {
        const ShaderVariant& variant = GetVariantInternal(shaderVariantStableId);
        if (ShaderReloadDebugTracker::IsEnabled())
        {
            ShaderReloadDebugTracker::Printf("{%p}->Shader::GetVariant for shader '%s' [current time %lld] found variant '%s'", this,
                Current().m_asset.GetHint().c_str(), NowInMilliseconds(), variant.GetShaderVariantAsset().GetHint().c_str());
        }
        return variant;
    }

    const ShaderVariant& Shader::GetVariantInternal(ShaderVariantStableId shaderVariantStableId)
    {
        for (;;)
        {
            const Generation& generation = Current();
            if (!shaderVariantStableId.IsValid() || shaderVariantStableId == RootShaderVariantStableId)
            {
                return generation.m_rootVariant;
            }
            {
                std::shared_lock<VQ::IO::RWSpinLock> lock(m_variantCacheLock);
                const auto found = m_variantCache.find(shaderVariantStableId);
                if (found != m_variantCache.end())
                {
                    return found->second;
                }
            }
            const VQ::Data::Asset<ShaderVariantAsset> variantAsset = generation.m_asset->GetVariantAsset(shaderVariantStableId, m_supervariantIndex);
            if (!variantAsset || variantAsset.GetId() == generation.m_asset->GetRootVariantAsset(DefaultSupervariantIndex).GetId())
            {
                return generation.m_rootVariant;
            }
            std::unique_lock<VQ::IO::RWSpinLock> lock(m_variantCacheLock);
            // A reload published meanwhile emptied the cache for its own asset: a variant of the earlier asset
            // cached now would outlive the reload, so the new asset is asked instead.
            if (m_current.load(std::memory_order_acquire) != &generation)
            {
                continue;
            }
            const auto found = m_variantCache.find(shaderVariantStableId);
            if (found != m_variantCache.end())
            {
                return found->second;
            }
            ShaderVariant variant;
            variant.Init(generation.m_asset, variantAsset, m_supervariantIndex);
            return m_variantCache.emplace(shaderVariantStableId, std::move(variant)).first->second;
        }
    }

    const ShaderVariant& Shader::GetDefaultVariant()
    {
        return GetVariant(Current().m_asset->GetDefaultShaderOptions().GetShaderVariantId());
    }

    ShaderVariantSearchResult Shader::FindVariantStableId(const ShaderVariantId& shaderVariantId) const
    {
        return Current().m_asset->FindVariantStableId(shaderVariantId);
    }

    void Shader::OnShaderVariantAssetReady(VQ::Data::Asset<ShaderVariantAsset> shaderVariantAsset, bool isError)
    {
        ShaderReloadDebugTracker::ScopedSection section("{%p}->Shader::OnShaderVariantAssetReady %s", this, shaderVariantAsset.GetHint().c_str());
        if (!shaderVariantAsset)
        {
            VQ_Assert(false, "Reloaded ShaderVariantAsset is null");
            return;
        }
        const ShaderVariantStableId stableId = shaderVariantAsset->GetStableId();
        if (ShaderAsset::GetSupervariantIndexFromAssetId(shaderVariantAsset.GetId()) != m_supervariantIndex)
        {
            return;
        }
        ShaderVariant announced;
        if (isError)
        {
            if (stableId == RootShaderVariantStableId)
            {
                return;
            }
            std::unique_lock<VQ::IO::RWSpinLock> lock(m_variantCacheLock);
            if (auto retired = m_variantCache.extract(stableId))
            {
                m_retiredVariants.push_back(std::move(retired));
            }
        }
        else
        {
            VQ_Assert(stableId != RootShaderVariantStableId, "The root variant is expected to be updated by the ShaderAsset.");
            for (;;)
            {
                const Generation& generation = Current();
                announced.Init(generation.m_asset, shaderVariantAsset, m_supervariantIndex);
                std::unique_lock<VQ::IO::RWSpinLock> lock(m_variantCacheLock);
                // A reload published meanwhile emptied the cache for its own asset, which the variant is built on
                // instead.
                if (m_current.load(std::memory_order_acquire) != &generation)
                {
                    continue;
                }
                // A render thread may still read the cached variant through the reference GetVariant gave it, without
                // the lock: the new variant takes a new entry, and the old one is kept unchanged until the shader goes.
                if (auto retired = m_variantCache.extract(stableId))
                {
                    m_retiredVariants.push_back(std::move(retired));
                }
                m_variantCache.emplace(stableId, announced);
                break;
            }
        }
        // Told once the finder's dispatch has given its lock back: the listeners make and drop shaders, which
        // connect to and disconnect from the asset events, while a reload holds the asset events' lock and
        // reconnects its shader to the finder's notifications. Told inside the dispatch, an announcement on one
        // thread and a reload on another could each wait for the other. The queued call keeps the shader alive
        // until it has run; a shader no instance holds (made outside the database) is told at once.
        const VQ::Data::AssetId shaderId = Current().m_asset.GetId();
        const VQ::Data::Instance<Shader> keepAlive(GetUseCount() > 0 ? this : nullptr);
        if (!keepAlive)
        {
            ShaderReloadNotificationBus::Event(shaderId, &ShaderReloadNotifications::OnShaderVariantReinitialized, announced);
            return;
        }
        VQ::Data::AssetBus::QueueFunction(
            [shader = keepAlive, shaderId, announced = std::move(announced)]()
            { ShaderReloadNotificationBus::Event(shaderId, &ShaderReloadNotifications::OnShaderVariantReinitialized, announced); });
    }

    // ---- Reload -------------------------------------------------------------------------------------------------

    void Shader::OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        // A listener of the re-initialisation may let go of the last reference to this shader while the others are
        // still to be told about it: it ends once every listener has been.
        const VQ::Data::Instance<Shader> keepAlive(GetUseCount() > 0 ? this : nullptr);
        ShaderReloadDebugTracker::ScopedSection section("{%p}->Shader::OnAssetReloaded %s.\n", this, asset.GetHint().c_str());
        m_reloadedAssets.emplace(asset.GetId(), asset);
        // Only this thread publishes generations: the one read here stays current until the Init below.
        const VQ::Data::Asset<ShaderAsset>& current = Current().m_asset;

        if (ShaderReloadDebugTracker::IsEnabled())
        {
            const VQ::Data::Asset<ShaderVariantAsset> currentRoot = current->GetRootVariantAsset(DefaultSupervariantIndex);
            ShaderReloadDebugTracker::Printf("Current ShaderAssetPtr={%p} with RootVariantAssetPtr={%p}", current.Get(), currentRoot.Get());
            ShaderReloadDebugTracker::Printf("{%p} -> Shader::OnAssetReloaded so far only %zu of %zu assets have been reloaded.", this,
                m_reloadedAssets.size(), static_cast<std::size_t>(m_expectedReloadCount));
            if (asset.GetType() == ShaderVariantAsset::RTTI_Type())
            {
                ShaderReloadDebugTracker::Printf("{%p}->Shader::OnRootVariantReloaded [current time %lld] got new variant {%p}'%s'", this,
                    NowInMilliseconds(), asset.Get(), asset.GetHint().c_str());
            }
            else if (auto* reloadedShader = VQ::RttiCast<ShaderAsset>(asset.Get()))
            {
                const VQ::Data::Asset<ShaderVariantAsset> includedRoot = reloadedShader->GetRootVariantAsset(DefaultSupervariantIndex);
                ShaderReloadDebugTracker::Printf("{%p}->Shader::OnShaderAssetReloaded [current time %lld] got new shader {%p}'%s' with included variant {%p}'%s'",
                    this, NowInMilliseconds(), reloadedShader, asset.GetHint().c_str(), includedRoot.Get(), includedRoot.GetHint().c_str());
            }
        }

        if (m_reloadedAssets.size() != m_expectedReloadCount)
        {
            return;
        }
        const auto reloadedShader = m_reloadedAssets.find(current.GetId());
        auto* newShader = reloadedShader != m_reloadedAssets.end() ? VQ::RttiCast<ShaderAsset>(reloadedShader->second.Get()) : nullptr;
        if (!newShader)
        {
            VQ_Error(ShaderWindow, false, "Can not find the reloaded ShaderAsset with ID '%s'. Hint '%s'", current.GetId().ToString().c_str(),
                current.GetHint().c_str());
            return;
        }
        // The current generation still names the old product here: Init reads from it what this shader followed
        // until now. The new product is held here meanwhile, since the records that hold it are dropped below.
        const VQ::Data::Asset<ShaderAsset> reloadedProduct(newShader, VQ::Data::AssetLoadBehavior::PreLoad);
        m_reloadedAssets.erase(reloadedShader);
        for (const auto& [id, reloaded] : m_reloadedAssets)
        {
            auto* variantData = VQ::RttiCast<ShaderVariantAsset>(reloaded.Get());
            VQ_Assert(variantData != nullptr, "Was expecting only ShaderVariantAsset(s)");
            if (!variantData)
            {
                continue;
            }
            if (!newShader->UpdateRootShaderVariantAsset(VQ::Data::Asset<ShaderVariantAsset>(variantData, VQ::Data::AssetLoadBehavior::PreLoad)))
            {
                VQ_Error(ShaderWindow, false, "Failed to update Root ShaderVariantAsset {%p}'%s'", variantData, reloaded.GetHint().c_str());
            }
        }
        m_reloadedAssets.clear();
        Init(*newShader);
        const VQ::Data::AssetId shaderId = Current().m_asset.GetId();
        // Told once the asset event's dispatch has given its lock back: the listeners find or create shaders, which
        // takes the instance database's lock, and a shader made under that lock connects to the asset events. Told
        // inside the dispatch, a reload on one thread and a new shader on another could each wait for the other.
        // The queued call runs in the same round of asset event dispatch, and keeps the shader alive until then.
        // A shader no instance holds (made outside the database) has no reference to keep: it is told at once.
        if (!keepAlive)
        {
            ShaderReloadNotificationBus::Event(shaderId, &ShaderReloadNotifications::OnShaderReinitialized, *this);
            return;
        }
        VQ::Data::AssetBus::QueueFunction(
            [shader = keepAlive, shaderId]()
            {
                ShaderReloadNotificationBus::Event(shaderId, &ShaderReloadNotifications::OnShaderReinitialized, *shader);
            });
    }

    // ---- Forwarding queries -------------------------------------------------------------------------------------

    const VQ::Data::Asset<ShaderAsset>& Shader::GetAsset() const
    {
        return Current().m_asset;
    }

    VQ::RHI::PipelineStateType Shader::GetPipelineStateType() const
    {
        return Current().m_pipelineStateType;
    }

    VQ::RHI::DrawListTag Shader::GetDrawListTag() const
    {
        return Current().m_drawListTag;
    }

    const VQStd::unordered_map<int, std::string>& Shader::GetPipelineLibraryPaths() const
    {
        return Current().m_pipelineLibraryPaths;
    }

    ShaderOptionGroup Shader::CreateShaderOptionGroup() const
    {
        return ShaderOptionGroup(ShaderOptionGroup::LayoutPtr(Current().m_asset->GetShaderOptionGroupLayout()));
    }

    ShaderOptionGroup Shader::GetDefaultShaderOptions() const
    {
        return Current().m_asset->GetDefaultShaderOptions();
    }

    const ShaderInputContract& Shader::GetInputContract() const
    {
        return Current().m_asset->GetInputContract(m_supervariantIndex);
    }

    const ShaderOutputContract& Shader::GetOutputContract() const
    {
        return Current().m_asset->GetOutputContract(m_supervariantIndex);
    }

    const VQ::RHI::ShaderResourceGroupLayout* Shader::FindShaderResourceGroupLayout(const VQ::Name& shaderResourceGroupName) const
    {
        return Current().m_asset->FindShaderResourceGroupLayout(shaderResourceGroupName, m_supervariantIndex).get();
    }

    const VQ::RHI::ShaderResourceGroupLayout* Shader::FindShaderResourceGroupLayout(uint32_t bindingSlot) const
    {
        return Current().m_asset->FindShaderResourceGroupLayout(bindingSlot, m_supervariantIndex).get();
    }

    const VQ::RHI::ShaderResourceGroupLayout* Shader::FindFallbackShaderResourceGroupLayout() const
    {
        return Current().m_asset->FindFallbackShaderResourceGroupLayout(m_supervariantIndex).get();
    }

    std::span<const VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>> Shader::GetShaderResourceGroupLayouts() const
    {
        return Current().m_asset->GetShaderResourceGroupLayouts(m_supervariantIndex);
    }

    const VQ::RHI::PipelineState* Shader::AcquirePipelineState(const VQ::RHI::PipelineStateDescriptor& descriptor) const
    {
        return m_pipelineStateCache ? m_pipelineStateCache->AcquirePipelineState(m_pipelineLibraryHandle, descriptor, Current().m_asset->GetName()) : nullptr;
    }

    // ---- Draw resource groups -----------------------------------------------------------------------------------

    VQ::Data::Instance<ShaderResourceGroup> Shader::CreateDrawSrgForShaderVariant(const ShaderOptionGroup& shaderOptions, bool compileTheSrg)
    {
        const VQ::Data::Asset<ShaderAsset>& asset = Current().m_asset;
        const auto& drawLayout = asset->GetDrawSrgLayout(m_supervariantIndex);
        if (!drawLayout)
        {
            return nullptr;
        }
        VQ::Data::Instance<ShaderResourceGroup> drawSrg = ShaderResourceGroup::Create(asset, m_supervariantIndex, drawLayout->GetName());
        if (!drawSrg)
        {
            return nullptr;
        }
        const bool keyNeeded = !shaderOptions.GetShaderOptionLayout() || !shaderOptions.GetShaderOptionLayout()->IsFullySpecialized() ||
            !asset->UseSpecializationConstants(m_supervariantIndex);
        if (keyNeeded && drawLayout->HasShaderVariantKeyFallbackEntry())
        {
            drawSrg->SetShaderVariantKeyFallbackValue(shaderOptions.GetShaderVariantKeyFallbackValue());
        }
        if (compileTheSrg)
        {
            drawSrg->Compile();
        }
        return drawSrg;
    }

    VQ::Data::Instance<ShaderResourceGroup> Shader::CreateDefaultDrawSrg(bool compileTheSrg)
    {
        return CreateDrawSrgForShaderVariant(Current().m_asset->GetDefaultShaderOptions(), compileTheSrg);
    }
} // namespace VQ::RPI
