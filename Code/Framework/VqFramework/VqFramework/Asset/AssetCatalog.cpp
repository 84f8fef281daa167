/*
 * Keeps the registry that maps asset ids and paths to asset information, fills it from catalog
 * files and answers lookups with copies taken under m_registryMutex. LoadCatalog stores the base
 * name and goes through LoadBaseCatalogInternal to InitializeCatalog, which parses the file into a
 * separate registry and swaps that in on success. m_initialized tells a first load from a later
 * one, and ResetRegistry sets it back. Listeners are told outside the registry lock: additions at
 * once, removals and finished loads through a queue. The file helpers at the top report failure as
 * empty bytes or a size of 0.
 */
#include <VqFramework/Asset/AssetCatalog.h>

#include <VqFramework/Application/ApplicationAPI.h>
#include <VqFramework/Archive/ZipDirStructures.h>
#include <VqFramework/Asset/AssetCatalogBus.h>
#include <VqFramework/Asset/AssetSystemBus.h>
#include <VqFramework/Network/DazazIredizireMessage.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <atomic>
#include <limits>
#include <memory>
#include <new>

namespace VqFramework
{
    namespace
    {
        constexpr const char* s_window = "AssetCatalog";

        bool Verbose()
        {
            return VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3;
        }

        // Where an assert does not stop the program the null pointer is still returned, so
        // InitializeCatalog and the two save methods test the result again.
        VQ::SerializeContext* SerializeContextOrAssert()
        {
            VQ::SerializeContext* context = AssetSystem::GetMessageSerializeContext();
            VQ_Assert(context != nullptr, "Unable to retrieve serialize context.");
            return context;
        }

        //! The bytes of a catalog file, or none.
        struct CatalogBytes
        {
            // Set together with m_size after a successful read; until then the pointer is null and
            // the size 0, which is what empty() reports.
            std::unique_ptr<VQ::u8[]> m_data;
            VQ::u64 m_size = 0;

            bool empty() const { return m_size == 0; }
            const VQ::u8* data() const { return m_data.get(); }
            VQ::u64 size() const { return m_size; }
        };

        //! The whole file through the installed file IO; empty when it cannot be sized, opened or fully read.
        CatalogBytes ReadCatalogFile(VQ::IO::FileIOBase& fileIO, const char* path)
        {
            CatalogBytes bytes;
            VQ::u64 size = 0;
            // A file of 0 bytes counts as unreadable, so callers need just the one test for empty
            // bytes.
            if (!fileIO.Size(path, size) || size == 0)
            {
                return bytes;
            }
            // The size is the file IO's answer, the asset processor's when it serves the files: a buffer it
            // claims that cannot be had is a file that cannot be read, where the container would end the program.
            std::unique_ptr<VQ::u8[]> buffer(size <= std::numeric_limits<std::size_t>::max()
                    ? new (std::nothrow) VQ::u8[static_cast<std::size_t>(size)]
                    : nullptr);
            // Null either because the allocation failed or because the size does not fit
            // std::size_t. With a 32-bit std::size_t, a claimed 4294967297 bytes would be cast to
            // 1, and the read below would run far past that one byte.
            if (!buffer)
            {
                VQ_Error(s_window, false, "File %s failed read - %llu bytes cannot be held", path, static_cast<unsigned long long>(size));
                return bytes;
            }
            VQ::IO::HandleType handle = VQ::IO::InvalidHandle;
            if (!fileIO.Open(path, VQ::IO::OpenMode::Read, handle))
            {
                return bytes;
            }
            // The buffer changes hands only when the read succeeds. After a failed read it is
            // freed on return and the result stays empty, and the handle is closed on both paths.
            if (fileIO.Read(handle, buffer.get(), size, true))
            {
                bytes.m_data = std::move(buffer);
                bytes.m_size = size;
            }
            else
            {
                VQ_Error(s_window, false, "File %s failed read - read was truncated!", path);
            }
            fileIO.Close(handle);
            return bytes;
        }

        //! Lets go of the request bus's lock for as long as it lives, when this thread holds it for a dispatch:
        //! callbacks that wait on other threads asking the catalog would otherwise wait for ever.
        class RequestBusLockRelease
        {
        public:
            // A direct call, made outside a dispatch of the bus, leaves m_context null and touches
            // no lock: unlocking a mutex this thread does not hold would be undefined behaviour.
            RequestBusLockRelease()
            {
                using Bus = VQ::Data::AssetCatalogRequestBus;
                Bus::Context* context = Bus::GetContext(false);
                if (context != nullptr && Bus::IsInDispatchThisThread(context))
                {
                    m_context = context;
                    m_context->m_mutex.unlock();
                }
            }
            // The dispatch that led here still expects to own the lock and will release it itself,
            // so it is taken again before control returns there. This can wait for another thread
            // that took it meanwhile.
            ~RequestBusLockRelease()
            {
                if (m_context != nullptr)
                {
                    m_context->m_mutex.lock();
                }
            }
            // A copy would lock the mutex a second time in its destructor for a single unlock.
            RequestBusLockRelease(const RequestBusLockRelease&) = delete;
            RequestBusLockRelease& operator=(const RequestBusLockRelease&) = delete;

        private:
            VQ::Data::AssetCatalogRequestBus::Context* m_context = nullptr;
        };

        // Gives 0 when there is no file IO or no such file, so the result cannot tell a missing
        // file from an empty one.
        VQ::u64 FileSize(const char* path)
        {
            VQ::u64 size = 0;
            if (VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance(); fileIO != nullptr && fileIO->Exists(path))
            {
                fileIO->Size(path, size);
            }
            return size;
        }
    } // namespace

    AssetCatalog::AssetCatalog()
        : AssetCatalog(true)
    {
    }

    // The registry exists from the first moment, and the methods below dereference it without a
    // null test. With false, the catalog neither joins the request bus nor starts monitoring here;
    // a later LoadCatalog still starts monitoring.
    AssetCatalog::AssetCatalog(bool directConnections)
        : m_registry(VQStd::make_unique<AssetRegistry>())
        , m_directConnections(directConnections)
    {
        if (m_directConnections)
        {
            VQ::Data::AssetCatalogRequestBus::Handler::BusConnect();
            StartMonitoringAssets();
        }
    }

    // Callers are cut off before the data goes: first the request bus, then the asset manager,
    // then monitoring, and the delta catalogs and registry are cleared last. Another order would
    // let a request arrive at a catalog that is already half emptied.
    AssetCatalog::~AssetCatalog()
    {
        VQ::Data::AssetCatalogRequestBus::Handler::BusDisconnect();
        DisableCatalog();
        StopMonitoringAssets();
        ClearCatalog();
    }

    // The manager is handed this object itself, so the registration has to be undone before the
    // catalog dies; the destructor does so through DisableCatalog.
    void AssetCatalog::EnableCatalogForAsset(const VQ::Data::AssetType& assetType)
    {
        if (!VQ::Data::AssetManager::IsReady())
        {
            VQ_Assert(false, "Asset manager is not ready.");
            return;
        }
        VQ::Data::AssetManager::Instance().RegisterCatalog(this, assetType);
    }

    void AssetCatalog::GetHandledAssetTypes(VQ::Data::AssetTypeList& assetTypes)
    {
        if (!VQ::Data::AssetManager::IsReady())
        {
            VQ_Assert(false, "Asset manager is not ready.");
            return;
        }
        VQ::Data::AssetManager::Instance().GetHandledAssetTypes(this, assetTypes);
    }

    // Walks the types registered for this catalog and returns the first whose display name matches
    // exactly, or a null type. The name starts as "" for a type on whose bus nobody answers, and
    // the null test covers a handler that returns no name.
    VQ::Data::AssetType AssetCatalog::GetAssetTypeByDisplayName(const VQStd::string_view displayName)
    {
        VQ::Data::AssetTypeList types;
        GetHandledAssetTypes(types);
        for (const VQ::Data::AssetType& type : types)
        {
            const char* name = "";
            VQ::AssetTypeInfoBus::EventResult(name, type, &VQ::AssetTypeInfo::GetAssetTypeDisplayName);
            if (name && VQStd::string_view(name) == displayName)
            {
                return type;
            }
        }
        return {};
    }

    // A missing manager is no error here, unlike in EnableCatalogForAsset, because the destructor
    // also calls this and the manager may be gone by then.
    void AssetCatalog::DisableCatalog()
    {
        if (VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::AssetManager::Instance().UnregisterCatalog(this);
        }
    }

    // Looks the asset up by id alone. An unknown id, or an entry without a path, gives a default
    // stream description, so the caller has to check the stream name before opening it.
    VQ::Data::AssetStreamInfo AssetCatalog::GetStreamInfoForLoad(const VQ::Data::AssetId& assetId, const VQ::Data::AssetType& assetType)
    {
        VQ_UNUSED(assetType);
        const VQ::Data::AssetInfo info = GetAssetInfoById(assetId);
        VQ::Data::AssetStreamInfo streamInfo;
        if (!info.m_relativePath.empty())
        {
            streamInfo.m_streamName = info.m_relativePath;
            streamInfo.m_streamFlags = static_cast<VQ::u32>(VQ::IO::OpenMode::Read | VQ::IO::OpenMode::Binary);
            streamInfo.m_dataLen = info.m_sizeBytes;
        }
        return streamInfo;
    }

    // Unlike the load path, the name is placed under the project root: root "/game" and relative
    // path "textures/a.dds" give "/game/textures/a.dds". A default description comes back when
    // file IO, root or path is missing, or when the path leaves the root.
    VQ::Data::AssetStreamInfo AssetCatalog::GetStreamInfoForSave(const VQ::Data::AssetId& assetId, const VQ::Data::AssetType& assetType)
    {
        VQ_UNUSED(assetType);
        VQ::Data::AssetStreamInfo streamInfo;
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        if (fileIO == nullptr)
        {
            return streamInfo;
        }
        const VQ::Data::AssetInfo info = GetAssetInfoById(assetId);
        const char* projectRoot = fileIO->GetAlias("@projectroot@");
        // The relative path comes from the asset processor or the catalog file: a ".." part would have the save write
        // outside the project.
        if (info.m_relativePath.empty() || projectRoot == nullptr ||
            VQ::IO::ZipDir::EscapesPackRoot({ info.m_relativePath.c_str(), info.m_relativePath.size() }))
        {
            return streamInfo;
        }
        streamInfo.m_streamName = VQStd::string::format("%s/%s", projectRoot, info.m_relativePath.c_str());
        streamInfo.m_streamFlags = static_cast<VQ::u32>(VQ::IO::OpenMode::Write);
        // This is the size the catalog recorded earlier, not the size of the data about to be
        // written.
        streamInfo.m_dataLen = info.m_sizeBytes;
        return streamInfo;
    }

    void AssetCatalog::Reset()
    {
        StopMonitoringAssets();
        ClearCatalog();
    }

    VQStd::string AssetCatalog::GetAssetPathById(const VQ::Data::AssetId& id)
    {
        return GetAssetInfoById(id).m_relativePath;
    }

    // Returns a copy, since a reference into the map could be left dangling by another thread once
    // the lock is released. An unknown id and an invalid one both give a default info, whose path
    // GetAssetPathById then returns.
    VQ::Data::AssetInfo AssetCatalog::GetAssetInfoById(const VQ::Data::AssetId& id)
    {
        if (!id.IsValid())
        {
            return {};
        }
        std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
        auto found = m_registry->m_assetIdToInfo.find(id);
        return found != m_registry->m_assetIdToInfo.end() ? found->second : VQ::Data::AssetInfo();
    }

    // The paths come in the map's own order, which is unspecified, so callers that need a stable
    // list must sort it.
    VQStd::vector<VQStd::string> AssetCatalog::GetRegisteredAssetPaths()
    {
        VQStd::vector<VQStd::string> paths;
        std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
        paths.reserve(m_registry->m_assetIdToInfo.size());
        for (const auto& entry : m_registry->m_assetIdToInfo)
        {
            paths.push_back(entry.second.m_relativePath);
        }
        return paths;
    }

    // The begin and end callbacks run even without an enumeration callback. Assets added or
    // removed by a callback do not show up in the running enumeration, since it walks the copy.
    void AssetCatalog::EnumerateAssets(BeginAssetEnumerationCB beginCB, AssetEnumerationCB enumerateCB, EndAssetEnumerationCB endCB)
    {
        // Declared first so that it lives until the end callback has returned; the bus lock is
        // thus open for all three callbacks.
        const RequestBusLockRelease busUnlocked;
        if (beginCB)
        {
            beginCB();
        }
        if (enumerateCB)
        {
            // A copy, so that the callbacks may call back into the catalog.
            VQStd::unordered_map<VQ::Data::AssetId, VQ::Data::AssetInfo> infos;
            {
                std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
                infos = m_registry->m_assetIdToInfo;
            }
            for (const auto& [id, info] : infos)
            {
                enumerateCB(id, info);
            }
        }
        if (endCB)
        {
            endCB();
        }
    }

    // The id is a name-based UUID of the root-relative path with sub id 0, so the same path gives
    // the same id in each run without any registry entry. Null and empty paths give an invalid id.
    VQ::Data::AssetId AssetCatalog::GenerateAssetIdTEMP(const char* path)
    {
        if (path == nullptr || *path == '\0')
        {
            return {};
        }
        VQStd::string relativePath(path);
        ApplicationRequests::Bus::Broadcast(&ApplicationRequests::MakePathAssetRootRelative, relativePath);
        return VQ::Data::AssetId(VQ::Uuid::CreateName(std::string_view(relativePath.data(), relativePath.size())), 0);
    }

    // Works in two locked steps with unlocked work between them: the first looks the path up and
    // decides whether to register, the second stores the new entry. Without autoRegisterIfNotFound
    // it is a pure lookup that returns an invalid id for an unknown path.
    VQ::Data::AssetId AssetCatalog::GetAssetIdByPath(const char* path, const VQ::Data::AssetType& typeToRegister, bool autoRegisterIfNotFound)
    {
        if (path == nullptr || *path == '\0')
        {
            return {};
        }
        VQStd::string relativePath(path);
        ApplicationRequests::Bus::Broadcast(&ApplicationRequests::MakePathAssetRootRelative, relativePath);
        if (VQ::SettingsRegistryInterface* settings = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
            settings != nullptr && VQ::SettingsRegistryMergeUtils::IsDistributionLayout(*settings))
        {
            // In a distribution layout "shaderlib/lumora/a.bin" is looked up, and if need be
            // registered, as "shaderlib/render/a.bin". The comparison is case-sensitive and looks
            // at the start of the path alone, so the same folder name deeper down is left as it
            // is.
            constexpr std::string_view renamed = "shaderlib/lumora/";
            if (std::string_view(relativePath.c_str(), relativePath.size()).substr(0, renamed.size()) == renamed)
            {
                relativePath.replace(0, renamed.size(), "shaderlib/render/");
            }
        }

        bool registerAnew = false;
        VQ::Data::AssetId id;
        {
            std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
            id = m_registry->GetAssetIdByPath(relativePath.c_str());
            if (!id.IsValid())
            {
                registerAnew = autoRegisterIfNotFound;
            }
            else if (autoRegisterIfNotFound)
            {
                // An asset registered without a type is registered again once a type is known.
                auto found = m_registry->m_assetIdToInfo.find(id);
                registerAnew = found != m_registry->m_assetIdToInfo.end() && found->second.m_assetType.IsNull();
            }
        }
        // Leaves with the known id, or with an invalid one when the path is unknown and the caller
        // did not ask for registration.
        if (!registerAnew)
        {
            return id;
        }

        // The missing type is reported but does not stop the registration; the entry keeps its
        // null type, which makes a later call with autoRegisterIfNotFound register it again.
        if (typeToRegister.IsNull())
        {
            VQ_Error(s_window, false, "Invalid asset type provided for registration of asset \"%s\".", relativePath.c_str());
        }
        VQ::Data::AssetInfo info;
        // The file is asked for its size outside the registry lock, so that slow file access does
        // not hold up lookups on other threads.
        info.m_sizeBytes = FileSize(relativePath.c_str());
        info.m_assetId = GenerateAssetIdTEMP(relativePath.c_str());
        info.m_assetType = typeToRegister;
        info.m_relativePath = relativePath;
        {
            std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
            // Path and information are stored under one lock, so no other thread can find the id
            // by path and then miss its entry.
            m_registry->SetAssetIdByPath(relativePath.c_str(), info.m_assetId);
            m_registry->m_assetIdToInfo[info.m_assetId] = info;
        }
        // Sent after the lock is released: a listener may wait on another thread that is itself
        // asking the registry, and would wait for ever if the lock were still held.
        AssetCatalogEventBus::Broadcast(&AssetCatalogEvents::OnCatalogAssetAdded, info.m_assetId);
        return info.m_assetId;
    }

    // The caller's info is changed as well as stored: it receives the id, and the file's size when
    // it came with 0.
    void AssetCatalog::RegisterAsset(const VQ::Data::AssetId& id, VQ::Data::AssetInfo& info)
    {
        if (!id.IsValid() && id.m_subId == 0)
        {
            VQ_Error(s_window, false, "Registering asset \"%s\" with invalid type.", info.m_relativePath.c_str());
        }
        info.m_assetId = id;
        // A size of 0 is taken as not known. A size the caller supplied is kept without looking at
        // the file.
        if (info.m_sizeBytes == 0 && VQ::IO::FileIOBase::GetInstance() != nullptr)
        {
            VQ::IO::FileIOBase::GetInstance()->Size(info.m_relativePath.c_str(), info.m_sizeBytes);
        }
        {
            std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
            m_registry->RegisterAsset(id, info);
        }
        AssetCatalogEventBus::Broadcast(&AssetCatalogEvents::OnCatalogAssetAdded, id);
    }

    void AssetCatalog::UnregisterAsset(const VQ::Data::AssetId& id)
    {
        if (!id.IsValid())
        {
            return;
        }
        // Copied before the entry is removed, because listeners are told what was removed and
        // could no longer look it up. For an id the registry does not hold, the event carries a
        // default info.
        const VQ::Data::AssetInfo info = GetAssetInfoById(id);
        // The event waits in the system tick queue, so the function captures its own copies of id
        // and info instead of references to locals that end with this call.
        VQ::SystemTickBus::QueueFunction([id, info]() { AssetCatalogEventBus::Broadcast(&AssetCatalogEvents::OnCatalogAssetRemoved, id, info); });
        std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
        m_registry->UnregisterAsset(id);
    }

    void AssetCatalog::AddExtension(const char* extension)
    {
        VQStd::string normalized(extension != nullptr ? extension : "");
        ApplicationRequests::Bus::Broadcast(&ApplicationRequests::NormalizePath, normalized);
        if (normalized.empty())
        {
            VQ_Error(s_window, false, "Invalid extension provided: %s", extension != nullptr ? extension : "");
            return;
        }
        // The set holds extensions without their leading dot, so ".dds" and "dds" end up as one
        // entry. IsTrackedAssetType asks for the extension in that same form.
        if (normalized.front() == '.')
        {
            normalized.erase(0, 1);
        }
        ApplicationRequests::Bus::Broadcast(&ApplicationRequests::NormalizePath, normalized);
        m_extensions.insert(normalized);
    }

    bool AssetCatalog::IsTrackedAssetType(const char* assetFilename) const
    {
        VQStd::string extension;
        VQ::StringFunc::Path::GetExtension(assetFilename, extension, false);
        return !extension.empty() && m_extensions.count(extension) != 0;
    }

    // The name is kept in m_baseCatalogName, from which LoadBaseCatalogInternal reads it. A null
    // file becomes an empty name and the load answers false, but monitoring has been started by
    // then and stays on.
    bool AssetCatalog::LoadCatalog(const char* catalogRegistryFile)
    {
        StartMonitoringAssets();
        {
            std::lock_guard<std::recursive_mutex> lock(m_baseCatalogNameMutex);
            m_baseCatalogName = catalogRegistryFile != nullptr ? catalogRegistryFile : "";
        }
        return LoadBaseCatalogInternal();
    }

    bool AssetCatalog::LoadBaseCatalogInternal()
    {
        // The asset processor writes its current catalog first; its answer does not matter.
        AssetSystem::AssetSystemRequestBus::Broadcast(&AssetSystem::AssetSystemRequests::SaveCatalog);
        // Copied so that the name's mutex is free again before the file is read, and is not held
        // while InitializeCatalog takes the registry mutex.
        VQStd::string baseCatalogName;
        {
            std::lock_guard<std::recursive_mutex> lock(m_baseCatalogNameMutex);
            baseCatalogName = m_baseCatalogName;
        }
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        // No name is no base catalog; resolved, an empty path would name the working folder, which exists.
        if (baseCatalogName.empty() || fileIO == nullptr || !fileIO->Exists(baseCatalogName.c_str()))
        {
            return false;
        }
        return InitializeCatalog(baseCatalogName.c_str());
    }

    // Holds the registry lock while the file is read and parsed, so lookups from other threads
    // wait and then see either the old registry or the complete new one. A failed load changes
    // neither m_registry nor m_initialized.
    bool AssetCatalog::InitializeCatalog(const char* catalogRegistryFile)
    {
        bool loaded = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
            VQStd::string cacheRoot;
            if (VQ::SettingsRegistryInterface* settings = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
            {
                settings->Get(cacheRoot, "/ZENO/Runtime/FilePaths/CacheRootFolder");
            }
            VQ::SerializeContext* serializeContext = SerializeContextOrAssert();
            // The registry class is registered on first need; the lookup keeps a later load from
            // registering it twice in the same context.
            if (serializeContext != nullptr && serializeContext->FindClassData(VQ::VqTypeInfo<AssetRegistry>::Uuid()) == nullptr)
            {
                AssetRegistry::ReflectSerialize(serializeContext);
            }
            if (Verbose())
            {
                VQ_Printf(s_window, "Initializing asset catalog with root \"%s\"", cacheRoot.c_str());
            }

            CatalogBytes bytes;
            VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
            if (catalogRegistryFile != nullptr && fileIO != nullptr)
            {
                bytes = ReadCatalogFile(*fileIO, catalogRegistryFile);
            }
            if (!bytes.empty())
            {
                // Loaded aside and put in place whole: a file that stops half-way (cut short, not a catalog) left
                // the entries read before the failure in the registry, and was announced as loaded to every
                // listener while the load answered false.
                VQStd::unique_ptr<AssetRegistry> loadedRegistry =
                    m_initialized ? VQStd::make_unique<AssetRegistry>(*m_registry) : VQStd::make_unique<AssetRegistry>();
                VQ::IO::MemoryStream stream(bytes.data(), bytes.size());
                // Answers no for each asset reference met in the stream, so parsing the catalog
                // starts no asset load, which would in turn need this catalog.
                const VQ::ObjectStream::FilterDescriptor noAssetLoading([](const VQ::Data::AssetFilterInfo&) { return false; });
                loaded = VQ::Utils::LoadObjectFromStreamInPlace(
                    stream, serializeContext, VQ::VqTypeInfo<AssetRegistry>::Uuid(), loadedRegistry.get(), noAssetLoading);
                if (loaded)
                {
                    if (Verbose())
                    {
                        VQ_Printf(s_window, "Loaded registry containing %u assets.\n", static_cast<unsigned>(loadedRegistry->m_assetIdToInfo.size()));
                    }
                    // On a first load the file is read into an empty registry and the earlier
                    // entries are laid over it: an asset registered with size 10 keeps 10 though
                    // the file says 20. The release leaves m_registry null until the assignment
                    // below, which the held lock hides from other threads.
                    if (!m_initialized)
                    {
                        // What was registered before the first load wins over the file.
                        loadedRegistry->AddRegistry(VQStd::shared_ptr<AssetRegistry>(m_registry.release()));
                        m_initialized = true;
                    }
                    m_registry = std::move(loadedRegistry);
                }
            }
            if (!loaded)
            {
                // Shared by all catalogs in the process, so a failed load is reported once per
                // run. The exchange lets exactly one thread see false, even when two loads fail
                // together.
                static std::atomic<bool> s_reported{ false };
                if (!s_reported.exchange(true))
                {
                    VQ_Error(s_window, false, "Unable to load the asset catalog from %s!", catalogRegistryFile != nullptr ? catalogRegistryFile : "");
                }
            }
        }
        if (loaded)
        {
            // The path is copied because the caller's pointer may be gone when the queue runs. It
            // cannot be null here, since nothing is loaded without a file name.
            AssetCatalogEventBus::QueueFunction([path = VQStd::string(catalogRegistryFile)]()
                { AssetCatalogEventBus::Broadcast(&AssetCatalogEvents::OnCatalogLoaded, path.c_str()); });
        }
        return loaded;
    }

    // The two mutexes are taken one after the other and never together, so no lock order arises
    // between them here.
    void AssetCatalog::ClearCatalog()
    {
        {
            std::lock_guard<std::recursive_mutex> lock(m_deltaCatalogMutex);
            m_deltaCatalogs.clear();
        }
        ResetRegistry();
    }

    void AssetCatalog::ResetRegistry()
    {
        std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
        m_registry->Clear();
        // Makes the next InitializeCatalog count as a first load, starting from an empty registry
        // with whatever was registered in between laid on top.
        m_initialized = false;
    }

    bool AssetCatalog::SaveCatalog(const char* outputFile)
    {
        // Held for the whole save, since the overload works on a plain pointer that
        // InitializeCatalog could otherwise replace and free on another thread.
        std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
        return SaveCatalog(outputFile, m_registry.get());
    }

    // Writes the registry it is given in binary form and takes no lock, so the caller has to keep
    // that registry alive and unchanged until it returns.
    bool AssetCatalog::SaveCatalog(const char* outputFile, AssetRegistry* catalogRegistry)
    {
        VQ::SerializeContext* serializeContext = SerializeContextOrAssert();
        const bool saved = serializeContext != nullptr &&
            VQ::Utils::SaveObjectToFile(outputFile, VQ::DataStream::StreamBinary, catalogRegistry, VQ::VqTypeInfo<AssetRegistry>::Uuid(),
                serializeContext, 0);
        if (!saved)
        {
            VQ_Warning(s_window, false, "Failed to save catalog file %s", outputFile);
        }
        return saved;
    }

    // Written as XML, in the layout chosen by m_bundleVersion: with 2 or less WriteLegacyManifest
    // takes over. A null manifest counts as a failed save and gives a warning and false.
    bool AssetCatalog::SaveAssetBundleManifest(const char* filePath, AssetBundleManifest* bundleManifest)
    {
        VQ::SerializeContext* serializeContext = SerializeContextOrAssert();
        const bool saved = serializeContext != nullptr && bundleManifest != nullptr &&
            VQ::Utils::SaveObjectToFile(filePath, VQ::DataStream::StreamXml, bundleManifest, VQ::VqTypeInfo<AssetBundleManifest>::Uuid(),
                serializeContext, 0);
        if (!saved)
        {
            VQ_Warning(s_window, false, "Failed to save manifest file %s", filePath);
        }
        return saved;
    }

    // Reads a file into a registry of its own, leaving m_registry alone, so it needs no lock and
    // sends no event. Returns null on failure, after an error that can follow a more exact one
    // from ReadCatalogFile.
    VQStd::shared_ptr<AssetRegistry> AssetCatalog::LoadCatalogFromFile(const char* catalogFile)
    {
        VQStd::shared_ptr<AssetRegistry> registry;
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        if (catalogFile != nullptr && fileIO != nullptr)
        {
            const CatalogBytes bytes = ReadCatalogFile(*fileIO, catalogFile);
            if (!bytes.empty())
            {
                VQ::IO::MemoryStream stream(bytes.data(), bytes.size());
                // The shared pointer takes over the object the loader allocated. A null result
                // leaves it empty, which the test below reports.
                registry.reset(VQ::Utils::LoadObjectFromStream<AssetRegistry>(stream, SerializeContextOrAssert()));
            }
        }
        if (!registry)
        {
            VQ_Error(s_window, false, "Failed to load catalog %s", catalogFile != nullptr ? catalogFile : "");
        }
        return registry;
    }
} // namespace VqFramework
