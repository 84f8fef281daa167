#include <VqFramework/Spawnable/SpawnableSystemComponent.h>

#include <VqFramework/Spawnable/SpawnableScriptMediator.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetSerializer.h>
#include <VqCore/Component/ComponentApplicationLifecycle.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <thread>
#include <utility>

namespace VqFramework
{
    namespace
    {
        constexpr const char* Window = "Spawnables";
        constexpr int InfoLogLevel = 3;

        //! Informational prints follow the trace's log level.
        template<typename... Args>
        void Inform(const char* format, Args... args)
        {
            if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= InfoLogLevel)
            {
                VQ_Printf(Window, format, args...);
            }
        }
    } // namespace

    SpawnableSystemComponent::~SpawnableSystemComponent()
    {
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileProcessing);
        // Destroyed while active: leave the buses, the handler and the root as a deactivation does.
        if (VQ::TickBus::Handler::BusIsConnected())
        {
            Deactivate();
        }
        // Tickets of other users that were let go of while a command of theirs still waited (for a load that never
        // ended) are destroyed with the manager, and let go of their spawnables then: with no handler registered, the
        // asset manager has none to destroy them and they are lost. The handler is registered again for the manager's
        // destruction, and its own destructor, which runs after the manager's, unregisters it.
        if (VQ::Data::AssetManager::IsReady() && !VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<Spawnable>::Uuid()))
        {
            VQ::Data::AssetManager::Instance().RegisterHandler(&m_assetHandler.Get(), VQ::VqTypeInfo<Spawnable>::Uuid());
        }
        // The members go in reverse order; the buses are left by the bases.
        m_criticalAssetsHandler = {};
        m_registryChangeHandler = {};
    }

    void SpawnableSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        Spawnable::Reflect(context);
        SpawnableMetaData::Reflect(context);
        EntitySpawnTicket::Reflect(context);
        Scripts::SpawnableScriptMediator::Reflect(context);

        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SpawnableSystemComponent, VQ::Component>();
            // So that spawnable references can be read from settings and object streams.
            VQ::ReflectAssetReference<Spawnable>(*serialize);
        }
    }

    void SpawnableSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32("SpawnableSystemService"));
    }

    void SpawnableSystemComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(VQ::Crc32("SpawnableSystemService"));
    }

    void SpawnableSystemComponent::GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent)
    {
        dependent.push_back(VQ::Crc32("AssetDatabaseService"));
        dependent.push_back(VQ::Crc32("AssetCatalogService"));
    }

    void SpawnableSystemComponent::Activate()
    {
        // The tick connection marks an active component: registering the handler, the catalog's type and
        // the notifiers again would only be refused or repeated.
        if (VQ::TickBus::Handler::BusIsConnected())
        {
            return;
        }
        const bool assetManagerReady = VQ::Data::AssetManager::IsReady();
        VQ_Assert(assetManagerReady, "Spawnables can't be registered because the Asset Manager is not ready yet.");
        // A deactivation from inside a pass that has not ended yet still holds the handler.
        const bool handlerKept = std::exchange(m_handlerUnregistrationPending, false);
        if (assetManagerReady && !handlerKept)
        {
            VQ::Data::AssetManager::Instance().RegisterHandler(&m_assetHandler.Get(), VQ::VqTypeInfo<Spawnable>::Uuid());
        }
        using Catalog = VQ::Data::AssetCatalogRequests;
        VQ::Data::AssetCatalogRequestBus::Broadcast(&Catalog::EnableCatalogForAsset, VQ::VqTypeInfo<Spawnable>::Uuid());
        VQ::Data::AssetCatalogRequestBus::Broadcast(&Catalog::AddExtension, Spawnable::FileExtension);

        VQ::SettingsRegistryInterface* settings = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
        VQ_Assert(settings, "Unable to change root spawnable callback because Settings Registry is not available.");
        if (settings)
        {
            VQ::ComponentApplicationLifecycle::RegisterHandler(
                *settings, m_criticalAssetsHandler,
                [this](const VQ::SettingsRegistryInterface::NotifyEventArgs&) { LoadRootSpawnableFromSettingsRegistry(); },
                "CriticalAssetsCompiled");
        }

        RootSpawnableNotificationBus::Handler::BusConnect();
        VQ::TickBus::Handler::BusConnect();

        if (settings)
        {
            // A plain prefix test: a longer key that starts with the root key counts as well.
            m_registryChangeHandler = settings->RegisterNotifier(
                [this](const VQ::SettingsRegistryInterface::NotifyEventArgs& changed)
                {
                    if (changed.m_jsonKeyPath.starts_with(RootSpawanableRegistryKey))
                    {
                        LoadRootSpawnableFromSettingsRegistry();
                    }
                });
        }
    }

    void SpawnableSystemComponent::Deactivate()
    {
        ProcessSpawnableQueue();

        m_registryChangeHandler.Disconnect();
        VQ::TickBus::Handler::BusDisconnect();
        RootSpawnableNotificationBus::Handler::BusDisconnect();
        m_criticalAssetsHandler = {};

        if (m_rootSpawnableId.m_guid != VQ::Uuid())
        {
            // A root still loading has its commands dropped on release, so the drain destroys its ticket while the
            // handler that destroys the spawnable is still registered, and never waits for a load that may not end.
            ReleaseRootSpawnable();
            m_rootSpawnableContainer.Clear();
            // Every despawn has run before the component goes. Passes go on while they get something done: a spawn of
            // another user of the manager that waits for a load no one finishes would otherwise keep this loop going.
            m_entitiesManager.ProcessQueueUntilSettled(
                SpawnableEntitiesManager::CommandQueuePriority::High | SpawnableEntitiesManager::CommandQueuePriority::Regular);
        }

        // Asked from a callback of a pass, the drains above returned at once: the pass under way still runs the
        // root's despawn and destroys its ticket, which lets go of the spawnable. Without the handler the asset
        // manager could not destroy it, so the handler goes when the pass has ended.
        if (m_entitiesManager.IsProcessing())
        {
            m_handlerUnregistrationPending = true;
            return;
        }
        m_handlerUnregistrationPending = false;
        UnregisterAssetHandler();
    }

    void SpawnableSystemComponent::UnregisterAssetHandler()
    {
        // Gone already when the asset manager that held it was destroyed first.
        SpawnableAssetHandler* handler = m_assetHandler.Find();
        if (handler && VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::AssetManager::Instance().UnregisterHandler(handler);
        }
    }

    void SpawnableSystemComponent::FinishDeactivationLeftToThePass()
    {
        if (!m_handlerUnregistrationPending || m_entitiesManager.IsProcessing())
        {
            return;
        }
        {
            const VQ::DestroyedWhileCalling watch(m_destroyedWhileProcessing);
            m_entitiesManager.ProcessQueueUntilSettled(
                SpawnableEntitiesManager::CommandQueuePriority::High | SpawnableEntitiesManager::CommandQueuePriority::Regular);
            // Destroyed from the drain, the component's destructor kept the handler for the manager's destruction.
            if (watch.Destroyed())
            {
                return;
            }
        }
        // An activation from the drain took the handler over.
        if (!std::exchange(m_handlerUnregistrationPending, false))
        {
            return;
        }
        UnregisterAssetHandler();
    }

    void SpawnableSystemComponent::OnTick(float deltaTime, VQ::ScriptTimePoint time)
    {
        VQ_UNUSED(deltaTime);
        VQ_UNUSED(time);
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileProcessing);
        m_entitiesManager.ProcessQueue(SpawnableEntitiesManager::CommandQueuePriority::High | SpawnableEntitiesManager::CommandQueuePriority::Regular);
        // The notifications the pass queued hold references to the root; a deactivation from the pass keeps the
        // handler until they have run too.
        RootSpawnableNotificationBus::ExecuteQueuedEvents();
        if (!watch.Destroyed())
        {
            FinishDeactivationLeftToThePass();
        }
    }

    void SpawnableSystemComponent::OnSystemTick()
    {
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileProcessing);
        m_entitiesManager.ProcessQueue(SpawnableEntitiesManager::CommandQueuePriority::High);
        if (!watch.Destroyed())
        {
            FinishDeactivationLeftToThePass();
        }
    }

    VQ::u64 SpawnableSystemComponent::AssignRootSpawnable(VQ::Data::Asset<Spawnable> rootSpawnable)
    {
        // Only a real id can already be the root: an invalid one is a failed assignment, not a repeated one.
        if (rootSpawnable.GetId().IsValid() && rootSpawnable.GetId() == m_rootSpawnableId)
        {
            Inform("Root spawnable wasn't updated because it's already assigned to the requested asset.");
            return m_rootSpawnableContainer.GetCurrentGeneration();
        }

        // A reference without data gets it from the asset manager, which starts the load.
        bool queued = rootSpawnable.GetData() != nullptr && rootSpawnable.GetStatus() != VQ::Data::AssetStatus::NotLoaded;
        if (!queued && rootSpawnable.GetId().IsValid() && VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::Asset<VQ::Data::AssetData> loading = VQ::Data::AssetManager::Instance().GetAsset(
                rootSpawnable.GetId(), VQ::VqTypeInfo<Spawnable>::Uuid(), rootSpawnable.GetAutoLoadBehavior());
            if (loading)
            {
                const VQStd::string hint = rootSpawnable.GetHint();
                rootSpawnable = loading;
                if (rootSpawnable.GetHint().empty())
                {
                    rootSpawnable.SetHint(hint);
                }
                queued = rootSpawnable.GetData() != nullptr;
            }
        }
        if (!queued)
        {
            VQ_Error(Window, false, "Unable to queue root spawnable '%s' for loading.", rootSpawnable.GetHint().c_str());
            return 0;
        }

        m_rootSpawnableId = rootSpawnable.GetId();
        const EntitySpawnTicket::Id previousTicket = m_rootSpawnableContainer.GetTicketId();
        m_rootSpawnableContainer.Reset(rootSpawnable);
        m_entitiesManager.DropCommandsWaitingForLoad(previousTicket);
        const VQ::u32 generation = m_rootSpawnableContainer.GetCurrentGeneration();

        m_rootSpawnableContainer.Alert(
            [rootSpawnable](VQ::u32 alertGeneration)
            {
                RootSpawnableNotificationBus::Broadcast(&RootSpawnableNotifications::OnRootSpawnableAssigned, rootSpawnable, alertGeneration);
            },
            SpawnableEntitiesContainer::CheckIfSpawnableIsLoaded::Check);
        m_rootSpawnableContainer.SpawnAllEntities();
        m_rootSpawnableContainer.Alert(
            [rootSpawnable](VQ::u32 alertGeneration)
            {
                RootSpawnableNotificationBus::QueueBroadcast(&RootSpawnableNotifications::OnRootSpawnableReady, rootSpawnable, alertGeneration);
            },
            SpawnableEntitiesContainer::CheckIfSpawnableIsLoaded::Skip);

        Inform("Root spawnable set to '%s' at generation %zu.\n", rootSpawnable.GetHint().c_str(), static_cast<size_t>(generation));
        return generation;
    }

    void SpawnableSystemComponent::ReleaseRootSpawnable()
    {
        if (m_rootSpawnableContainer.IsSet())
        {
            const EntitySpawnTicket::Id releasedTicket = m_rootSpawnableContainer.GetTicketId();
            m_rootSpawnableContainer.Alert(
                [](VQ::u32 generation)
                { RootSpawnableNotificationBus::QueueBroadcast(&RootSpawnableNotifications::OnRootSpawnableReleased, generation); },
                SpawnableEntitiesContainer::CheckIfSpawnableIsLoaded::Skip);
            m_rootSpawnableContainer.Clear();
            // Nothing of a root still loading has been spawned, and its commands wait for a load that may never end:
            // they would only spawn it to despawn it again, and keep the spawnable until then. Dropped, they let go of
            // the ticket, which the next pass destroys.
            m_entitiesManager.DropCommandsWaitingForLoad(releasedTicket);
        }
        m_rootSpawnableId = VQ::Data::AssetId();
    }

    void SpawnableSystemComponent::ProcessSpawnableQueue()
    {
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileProcessing);
        m_entitiesManager.ProcessQueue(SpawnableEntitiesManager::CommandQueuePriority::High | SpawnableEntitiesManager::CommandQueuePriority::Regular);
        if (!watch.Destroyed())
        {
            FinishDeactivationLeftToThePass();
        }
    }

    void SpawnableSystemComponent::ProcessSpawnableQueueUntilEmpty()
    {
        using Priority = SpawnableEntitiesManager::CommandQueuePriority;
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileProcessing);
        // Commands left after a pass that ran none wait for their spawnables' loads: worth waiting for while the asset
        // manager still has work under way, but a load no one carries out would keep the caller here for good. The
        // asset manager's last job may end just after a pass, so one more pass decides before giving up.
        bool lastPass = false;
        for (;;)
        {
            const SpawnableEntitiesManager::CommandQueueStatus status = m_entitiesManager.ProcessQueueUntilSettled(Priority::High | Priority::Regular);
            if (watch.Destroyed())
            {
                return;
            }
            if (status == SpawnableEntitiesManager::CommandQueueStatus::NoCommandsLeft)
            {
                break;
            }
            const bool loading = VQ::Data::AssetManager::IsReady() && VQ::Data::AssetManager::Instance().HasActiveJobsOrStreamerRequests();
            if (!loading && std::exchange(lastPass, true))
            {
                // Left queued, the commands still run once their spawnables are ready.
                VQ_Error(Window, false, "Spawnable queues not emptied: commands are waiting for spawnables that no load is under way for.");
                break;
            }
            if (loading)
            {
                lastPass = false;
            }
            std::this_thread::yield();
        }
        FinishDeactivationLeftToThePass();
    }

    void SpawnableSystemComponent::OnRootSpawnableAssigned(VQ::Data::Asset<Spawnable> rootSpawnable, VQ::u32 generation)
    {
        Inform("New root spawnable '%s' assigned (generation: %i).\n", rootSpawnable.GetHint().c_str(), static_cast<int>(generation));
    }

    void SpawnableSystemComponent::OnRootSpawnableReady(VQ::Data::Asset<Spawnable> rootSpawnable, VQ::u32 generation)
    {
        Inform("Entities from new root spawnable '%s' are ready (generation: %i).\n", rootSpawnable.GetHint().c_str(), static_cast<int>(generation));
    }

    void SpawnableSystemComponent::OnRootSpawnableReleased(VQ::u32 generation)
    {
        Inform("Generation %i of the root spawnable has been released.\n", static_cast<int>(generation));
    }

    void SpawnableSystemComponent::LoadRootSpawnableFromSettingsRegistry()
    {
        VQ::SettingsRegistryInterface* settings = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
        VQ_Assert(settings, "Unable to check for root spawnable because the Settings Registry is not available.");
        if (!settings)
        {
            return;
        }
        using Type = VQ::SettingsRegistryInterface::Type;
        switch (settings->GetType(RootSpawanableRegistryKey).m_type)
        {
        case Type::NoType:
            ReleaseRootSpawnable();
            break;
        case Type::String:
        {
            VQStd::string productPath;
            if (!settings->Get(productPath, RootSpawanableRegistryKey))
            {
                break;
            }
            VQ::Data::AssetId rootId;
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(rootId, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath, productPath.c_str(),
                VQ::VqTypeInfo<Spawnable>::Uuid(), false);
            if (!rootId.IsValid())
            {
                VQ_Warning(Window, false, "Root spawnable with name '%s' wasn't found in the asset catalog.", productPath.c_str());
                ReleaseRootSpawnable();
                break;
            }
            VQ::Data::Asset<Spawnable> rootSpawnable(rootId, VQ::VqTypeInfo<Spawnable>::Uuid(), "");
            rootSpawnable.SetAutoLoadBehavior(VQ::Data::AssetLoadBehavior::QueueLoad);
            AssignRootSpawnable(std::move(rootSpawnable));
            break;
        }
        case Type::Object:
        {
            VQ::Data::Asset<Spawnable> rootSpawnable(VQ::Data::AssetLoadBehavior::QueueLoad);
            if (settings->GetObject(rootSpawnable, RootSpawanableRegistryKey) && rootSpawnable.GetId().IsValid())
            {
                AssignRootSpawnable(std::move(rootSpawnable));
            }
            else
            {
                VQ_Warning(Window, false, "Root spawnable couldn't be queued for loading");
                ReleaseRootSpawnable();
            }
            break;
        }
        default:
            break;
        }
    }
} // namespace VqFramework
