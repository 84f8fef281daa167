#include <VqToolsFramework/AssetBrowser/AssetBrowserComponent.h>

#include <VqToolsFramework/Asset/DazazIredizireMessages.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/AssetEntryChangeset.h>
#include <VqToolsFramework/AssetBrowser/AssetPicker/AssetPickerDialog.h>
#include <VqToolsFramework/AssetBrowser/Entries/EntryCache.h>
#include <VqToolsFramework/AssetBrowser/Entries/RootAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesManager.h>
#include <VqToolsFramework/AssetBrowser/Thumbnails/FolderThumbnail.h>
#include <VqToolsFramework/AssetBrowser/Thumbnails/ProductThumbnail.h>
#include <VqToolsFramework/AssetBrowser/Thumbnails/SourceThumbnail.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseConnection.h>
#include <VqToolsFramework/Slice/SliceFileNaming.h>
#include <VqToolsFramework/Thumbnails/ThumbnailerBus.h>

#include <VqQtComponents/Components/Widgets/StyledBusyLabel.h>

#include <VqFramework/Network/DazazIredizireMessage.h>
#include <VqFramework/Network/SocketConnection.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/AsciiCase.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <QPointer>

#include <chrono>
#include <thread>

namespace VqToolsFramework::AssetBrowser
{
    using AssetSystem::FileInfosNotificationMessage;

    namespace
    {
        constexpr VQ::u32 AssetBrowserService = 0x1E54FFFB;
        constexpr auto CoalescingPause = std::chrono::microseconds(100000);

        struct IconRow
        {
            VQStd::vector<const char*> m_extensions;
            const char* m_icon;
        };

        // In the order they are tested; the slice extension is asked of the slice tooling.
        const VQStd::vector<IconRow>& IconTable()
        {
            static const VQStd::vector<IconRow> table = {
                { { ".abc" }, "Icons/AssetBrowser/ABC_16.svg" },
                { { ".bnk" }, "Icons/AssetBrowser/BNK_80.svg" },
                { { ".cgf" }, "Icons/AssetBrowser/LegacyMesh_16.svg" },
                { { ".font" }, "Icons/AssetBrowser/Font_80.svg" },
                { { ".fontfamily" }, "Icons/AssetBrowser/FontFamily_80.svg" },
                { { ".i_caf" }, "Icons/AssetBrowser/LegacyAnimation_16.svg" },
                { { ".inputbindings" }, "Icons/AssetBrowser/InputBindings_16.svg" },
                { { ".lua" }, "Icons/AssetBrowser/Lua_80.svg" },
                { { ".prefab" }, "Icons/AssetBrowser/Prefab_80.svg" },
                { { SliceUtilities::GetSliceFileExtension() }, "Icons/AssetBrowser/Slice_16.svg" },
                { { ".skin" }, "Icons/AssetBrowser/LegacySkin_16.svg" },
                { { ".ttf" }, "Icons/AssetBrowser/Font_80.svg" },
                { { ".xml" }, "Icons/AssetBrowser/XML_80.svg" },
                { { ".assetinfo" }, "Icons/AssetBrowser/AssetInfo_80.svg" },
                { { ".shader" }, "Icons/AssetBrowser/Shader_80.svg" },
                { { ".py" }, "Icons/AssetBrowser/PY_80.svg" },
                { { ".txt" }, "Icons/AssetBrowser/TXT_80.svg" },
                { { ".json" }, "Icons/AssetBrowser/JSON_80.svg" },
                { { ".wav" }, "Icons/AssetBrowser/WAV_80.svg" },
                { { ".wwu" }, "Icons/AssetBrowser/WWU_80.svg" },
                { { ".wproj" }, "Icons/AssetBrowser/WPROJ_80.svg" },
                { { ".c", ".cpp", ".cxx", ".h", ".hpp", ".hxx", ".inl" }, "Icons/AssetBrowser/CPP_80.svg" },
                { { ".tif", ".bmp", ".gif", ".jpg", ".jpeg", ".jpe", ".tga", ".png", ".exr", ".svg" }, "Icons/AssetBrowser/PNG_80.svg" },
            };
            return table;
        }

        bool EqualsIgnoringCase(const VQStd::string& lhs, const char* rhs)
        {
            const size_t length = std::strlen(rhs);
            if (lhs.size() != length)
            {
                return false;
            }
            for (size_t i = 0; i < length; ++i)
            {
                if (!VQ::StringFunc::Ascii::EqualFolded(lhs[i], rhs[i]))
                {
                    return false;
                }
            }
            return true;
        }
    } // namespace

    bool AssetBrowserComponent::EntryCachesExist()
    {
        return EntryCache::GetInstance() != nullptr;
    }

    AssetBrowserComponent::AssetBrowserComponent()
        : m_assetDatabase(std::make_shared<AssetDatabase::AssetDatabaseConnection>())
        , m_entryTreeRoot(std::make_shared<RootAssetBrowserEntry>())
        , m_model(std::make_unique<AssetBrowserModel>())
        , m_entryChangeset(std::make_shared<AssetEntryChangeset>(m_assetDatabase, m_entryTreeRoot))
        , m_busyLabel(std::make_unique<VqQtComponents::StyledBusyLabel>())
    {
        m_model->SetRootEntry(m_entryTreeRoot);
        m_busyLabel->SetIsBusy(true);
    }

    AssetBrowserComponent::~AssetBrowserComponent()
    {
        // A component destroyed while active is deactivated first: its worker ends before the members go, and
        // neither the socket nor the entry caches keep pointing into it. A browser never activated, or not since
        // its construction, still holds the caches its entry tree made: they go with it.
        Deactivate();
        if (m_model && m_ownsEntryCaches)
        {
            m_model.reset();
            EntryCache::DestroyInstance();
            AssetBrowserFavoritesManager::DestroyInstance();
        }
    }

    void AssetBrowserComponent::Reflect(VQ::ReflectContext* context)
    {
        FileInfosNotificationMessage::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetBrowserComponent, VQ::Component>();
        }
    }

    void AssetBrowserComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(AssetBrowserService));
    }

    void AssetBrowserComponent::GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required)
    {
        required.push_back(VQ::Crc32(Thumbnailer::ThumbnailerService));
    }

    void AssetBrowserComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(VQ::Crc32(AssetBrowserService));
    }

    void AssetBrowserComponent::Activate()
    {
        // An active browser is not activated again: a second worker and a second socket handler would serve one tree.
        if (m_workerThread.joinable())
        {
            return;
        }
        // Deactivation lets the model and the entry caches go; an activation after it makes them again, over the
        // same entry tree.
        if (!m_model)
        {
            m_ownsEntryCaches = !EntryCachesExist();
            EntryCache::CreateInstance();
            AssetBrowserFavoritesManager::CreateInstance();
            m_model = std::make_unique<AssetBrowserModel>();
            m_model->SetRootEntry(m_entryTreeRoot);
            // A rebuild the last deactivation cut off still ends in this activation, with the model's reset: the
            // new model begins it too, or its views would hear the end of a reset that never began.
            if (m_rebuildPending)
            {
                m_model->BeginReset();
            }
        }
        // The favourites manager and the views made for this activation wait for its own first tick's announcement.
        m_readyAnnounced = false;
        m_stopRequested.exchange(false);
        m_inCoalescingPause.exchange(false);
        m_workerThread = VQStd::thread([this] { UpdateAssets(); });
        if (m_rebuildPending)
        {
            // The last worker may have stopped before its pass for that rebuild: this one makes the pass.
            WakeWorker();
        }

        AssetDatabaseLocationNotificationBus::Handler::BusConnect();
        AssetBrowserComponentRequestBus::Handler::BusConnect();
        VqFramework::AssetCatalogEventBus::Handler::BusConnect();
        VQ::SystemTickBus::Handler::BusConnect();
        AssetSystem::AssetSystemNotificationBus::Handler::BusConnect();
        AssetBrowserInteractionNotificationBus::Handler::BusConnect();
        AssetBrowserFileCreationNotificationBus::Handler::BusConnect(VQ::Crc32(AssetBrowserFileCreationAddress));

        using namespace Thumbnailer;
        for (const SharedThumbnailProvider& provider : { SharedThumbnailProvider(std::make_shared<FolderThumbnailCache>()),
                 SharedThumbnailProvider(std::make_shared<SourceThumbnailCache>()), SharedThumbnailProvider(std::make_shared<ProductThumbnailCache>()) })
        {
            m_thumbnailProviders.emplace_back(provider->GetProviderName());
            ThumbnailerRequestBus::Broadcast(&ThumbnailerRequests::RegisterThumbnailProvider, provider);
        }

        VqFramework::SocketConnection* socket = VqFramework::SocketConnection::GetInstance();
        if (!socket)
        {
            VQ_Assert(false, "VqToolsFramework::AssetBrowser::AssetBrowserComponent requires a valid socket conection!");
            return;
        }
        m_fileInfoHandlerId = socket->AddMessageHandler(FileInfosNotificationMessage::MessageType,
            [this](VQ::u32 /*typeId*/, VQ::u32 /*serial*/, const void* data, VQ::u32 dataLength)
            { HandleFileInfoNotification(data, dataLength); });
        m_fileInfoHandlerAdded = true;
    }

    void AssetBrowserComponent::PickAssets(AssetSelectionModel& selection, QWidget* parent)
    {
        // The picker is the asking window's child: should that window close while the picker runs its event loop (an
        // inspector row rebuilt), the picker goes with it and is not deleted again here.
        const QPointer<AssetPickerDialog> dialog = new AssetPickerDialog(selection, parent);
        dialog->exec();
        delete dialog.data();
    }

    void AssetBrowserComponent::Deactivate()
    {
        // Only an activation is undone: a browser never activated leaves the entry caches and favourites, which
        // may be another browser's, where they are.
        if (!m_workerThread.joinable())
        {
            return;
        }
        VqFramework::SocketConnection* socket = VqFramework::SocketConnection::GetInstance();
        if (m_fileInfoHandlerAdded && socket)
        {
            socket->RemoveMessageHandler(FileInfosNotificationMessage::MessageType, m_fileInfoHandlerId);
        }
        m_fileInfoHandlerId = 0;
        m_fileInfoHandlerAdded = false;

        // The stop request always wakes the worker, also during its gathering pause.
        m_stopRequested.exchange(true);
        WakeWorker();
        if (m_workerThread.joinable() && m_workerThread.get_id() != VQStd::this_thread::get_id())
        {
            m_workerThread.join();
        }
        m_workerThread = VQStd::thread();

        AssetBrowserFileCreationNotificationBus::Handler::BusDisconnect();
        AssetBrowserInteractionNotificationBus::Handler::BusDisconnect();
        AssetDatabaseLocationNotificationBus::Handler::BusDisconnect();
        AssetBrowserComponentRequestBus::Handler::BusDisconnect();
        VqFramework::AssetCatalogEventBus::Handler::BusDisconnect();
        VQ::SystemTickBus::Handler::BusDisconnect();
        AssetSystem::AssetSystemNotificationBus::Handler::BusDisconnect();

        // Kept, the providers would picture entries for a browser that is gone, and the next activation's would be
        // refused as registered twice.
        for (const VQStd::string& provider : m_thumbnailProviders)
        {
            Thumbnailer::ThumbnailerRequestBus::Broadcast(&Thumbnailer::ThumbnailerRequests::UnregisterThumbnailProvider, provider.c_str());
        }
        m_thumbnailProviders.clear();

        m_model.reset();
        EntryCache::DestroyInstance();
        AssetBrowserFavoritesManager::DestroyInstance();
    }

    void AssetBrowserComponent::UpdateAssets()
    {
        while (true)
        {
            {
                std::unique_lock lock(m_wakeSemaphore.m_mutex);
                m_wakeSemaphore.m_condition.wait(lock, [this] { return m_wakeSemaphore.m_signalled; });
                m_wakeSemaphore.m_signalled = false;
            }
            if (m_stopRequested)
            {
                return;
            }
            // Changes recorded during the pause are read in the same pass.
            m_inCoalescingPause.exchange(true);
            std::this_thread::sleep_for(CoalescingPause);
            m_inCoalescingPause.exchange(false);
            if (!m_databaseOpened)
            {
                continue;
            }
            m_entryChangeset->Update();
            m_workerPassDone.exchange(true);
        }
    }

    void AssetBrowserComponent::WakeWorker()
    {
        std::lock_guard lock(m_wakeSemaphore.m_mutex);
        m_wakeSemaphore.m_signalled = true;
        m_wakeSemaphore.m_condition.notify_one();
    }

    void AssetBrowserComponent::NotifyUpdateThread()
    {
        // The pass after the pause reads the change: every caller records it before waking.
        if (m_inCoalescingPause)
        {
            return;
        }
        WakeWorker();
    }

    void AssetBrowserComponent::PopulateAssets()
    {
        // A rebuild asked for while one is under way joins its reset: the views hear one beginning and one end.
        const bool resetBegun = m_rebuildPending.exchange(true);
        m_workerPassDone.exchange(false);
        if (!resetBegun)
        {
            m_model->BeginReset();
        }
        m_entryTreeRoot->PrepareForReset();
        m_entryChangeset->PopulateEntries();
        NotifyUpdateThread();
    }

    void AssetBrowserComponent::OnDatabaseInitialized()
    {
        m_assetDatabase->OpenDatabase(false);
        PopulateAssets();
        m_databaseOpened.exchange(true);
    }

    void AssetBrowserComponent::OnSystemTick()
    {
        if (m_rebuildRequested.exchange(false) && m_model)
        {
            PopulateAssets();
        }
        // Read before the records are taken in: a pass that ends while they are being applied has its records left
        // for the next tick, and ending the reset now would show the tree without them, then add them to it unseen.
        const bool workerPassDone = m_workerPassDone;
        m_entryChangeset->Synchronize();
        if (!m_readyAnnounced)
        {
            m_readyAnnounced = true;
            AssetBrowserComponentNotificationBus::Broadcast(&AssetBrowserComponentNotifications::OnAssetBrowserComponentReady);
        }
        if (m_rebuildPending && workerPassDone)
        {
            m_rebuildPending.exchange(false);
            m_workerPassDone.exchange(false);
            if (m_model)
            {
                m_model->EndReset();
            }
        }
    }

    void AssetBrowserComponent::SourceFileChanged(VQStd::string /*relativePath*/, VQStd::string /*scanFolder*/, VQ::Uuid sourceUuid)
    {
        m_entryChangeset->AddSource(sourceUuid);
        if (m_databaseOpened)
        {
            NotifyUpdateThread();
        }
    }

    void AssetBrowserComponent::AddFile(const VQ::s64& fileId)
    {
        m_entryChangeset->AddFile(fileId);
        if (m_databaseOpened)
        {
            NotifyUpdateThread();
        }
    }

    void AssetBrowserComponent::RemoveFile(const VQ::s64& fileId)
    {
        m_entryChangeset->RemoveFile(fileId);
        if (m_databaseOpened)
        {
            NotifyUpdateThread();
        }
    }

    void AssetBrowserComponent::OnCatalogAssetAdded(const VQ::Data::AssetId& assetId)
    {
        m_entryChangeset->AddProduct(assetId);
        if (m_databaseOpened)
        {
            NotifyUpdateThread();
        }
    }

    void AssetBrowserComponent::OnCatalogAssetChanged(const VQ::Data::AssetId& assetId)
    {
        OnCatalogAssetAdded(assetId);
    }

    void AssetBrowserComponent::OnCatalogAssetRemoved(const VQ::Data::AssetId& assetId, const VQ::Data::AssetInfo& /*assetInfo*/)
    {
        m_entryChangeset->RemoveProduct(assetId);
        if (m_databaseOpened)
        {
            NotifyUpdateThread();
        }
    }

    void AssetBrowserComponent::HandleFileInfoNotification(const void* buffer, VQ::u32 bufferSize)
    {
        FileInfosNotificationMessage message;
        if (!VqFramework::AssetSystem::UnpackMessage(buffer, bufferSize, message))
        {
            static std::atomic_bool reported{ false };
            VQ_Warning("AssetSystem", reported.exchange(true), "Problem deserializing FileInfosNotificationMessage.  Discarded.\n");
            return;
        }
        switch (message.m_type)
        {
        case FileInfosNotificationMessage::Synchronize:
            // The rebuild resets the model and the tree, which belong to the main thread.
            m_rebuildRequested.exchange(true);
            break;
        case FileInfosNotificationMessage::FileAdded:
            AddFile(message.m_fileID);
            break;
        case FileInfosNotificationMessage::FileRemoved:
            RemoveFile(message.m_fileID);
            break;
        default:
        {
            static std::atomic_bool reported{ false };
            VQ_Warning("AssetSystem", reported.exchange(true), "Unknown FileInfosNotificationMessage type");
            break;
        }
        }
    }

    SourceFileDetails AssetBrowserComponent::GetSourceFileDetails(const char* fullSourceFileName)
    {
        VQStd::string extension;
        if (!fullSourceFileName || !VQ::StringFunc::Path::GetExtension(fullSourceFileName, extension, true) || extension.empty())
        {
            return SourceFileDetails();
        }
        for (const IconRow& row : IconTable())
        {
            for (const char* candidate : row.m_extensions)
            {
                if (EqualsIgnoringCase(extension, candidate))
                {
                    return SourceFileDetails(row.m_icon);
                }
            }
        }
        return SourceFileDetails();
    }

    void AssetBrowserComponent::HandleAssetCreatedInEditor(VQStd::string_view assetPath, const VQ::Crc32& creatorBusId, bool openForEditing)
    {
        if (assetPath.empty() || !m_model)
        {
            return;
        }
        m_model->HandleAssetCreatedInEditor(VQStd::string(assetPath), creatorBusId, openForEditing);
    }
} // namespace VqToolsFramework::AssetBrowser
