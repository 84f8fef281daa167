#pragma once
// The system component that makes spawnables usable: it registers the
// spawnable asset handler and the "spawnable" extension, owns the process's
// spawnable entities manager and advances its queues on every tick (order 80),
// and manages the root spawnable, spawned into a container of its own. The
// root follows the settings key /Vantor/VqCore/Bootstrap/RootSpawnable (a
// product path or an asset reference object) from the lifecycle event
// "CriticalAssetsCompiled" on, and on every later change of the key; Activate
// itself loads nothing. Deactivate runs one more pass over the queues and,
// with a root assigned, releases it and drains the queues before it returns.
// A root released or replaced while still loading has its queued commands
// dropped: nothing of it was spawned, and its load is not waited for.

#include <VqFramework/Spawnable/RootSpawnableInterface.h>
#include <VqFramework/Spawnable/SpawnableAssetHandler.h>
#include <VqFramework/Spawnable/SpawnableEntitiesContainer.h>
#include <VqFramework/Spawnable/SpawnableEntitiesManager.h>

#include <VqCore/Asset/HeldAssetHandler.h>
#include <VqCore/Component/Component.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Settings/SettingsRegistry.h>

namespace VqFramework
{
    class SpawnableSystemComponent
        : public VQ::Component
        , public VQ::TickBus::Handler
        , public VQ::SystemTickBus::Handler
        , public VQ::Interface<RootSpawnableDefinition>::Registrar
        , public RootSpawnableNotificationBus::Handler
    {
    public:
        VQ_COMPONENT(SpawnableSystemComponent, "{12D0DA52-BB86-4AC3-8862-9493E0D0E207}", VQ::Component);

        static constexpr const char* RootSpawanableRegistryKey = "/Vantor/VqCore/Bootstrap/RootSpawnable";
        static constexpr int TickOrder = 80;

        SpawnableSystemComponent() = default;
        ~SpawnableSystemComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        //! Provides and is incompatible with "SpawnableSystemService"; follows the asset manager and the catalog.
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent);

        void Activate() override;
        void Deactivate() override;

        //! Processes the queues, then runs the root notifications queued meanwhile.
        void OnTick(float deltaTime, VQ::ScriptTimePoint time) override;
        int GetTickOrder() override { return TickOrder; }
        //! The high-priority queue only; nothing connects this component to the system tick.
        void OnSystemTick() override;

        VQ::u64 AssignRootSpawnable(VQ::Data::Asset<Spawnable> rootSpawnable) override;
        void ReleaseRootSpawnable() override;
        void ProcessSpawnableQueue() override;
        void ProcessSpawnableQueueUntilEmpty() override;

        void OnRootSpawnableAssigned(VQ::Data::Asset<Spawnable> rootSpawnable, VQ::u32 generation) override;
        void OnRootSpawnableReady(VQ::Data::Asset<Spawnable> rootSpawnable, VQ::u32 generation) override;
        void OnRootSpawnableReleased(VQ::u32 generation) override;

        SpawnableEntitiesManager& GetEntitiesManager() { return m_entitiesManager; }

    private:
        void LoadRootSpawnableFromSettingsRegistry();
        //! Ends a deactivation asked for from inside a pass, once no pass runs any more: the root's despawn and the
        //! destruction of its ticket run in that pass, and need the handler that destroys the spawnable.
        void FinishDeactivationLeftToThePass();
        void UnregisterAssetHandler();

        VQ::Data::HeldAssetHandler<SpawnableAssetHandler> m_assetHandler;
        SpawnableEntitiesManager m_entitiesManager;
        SpawnableEntitiesContainer m_rootSpawnableContainer;
        VQ::SettingsRegistryInterface::NotifyEventHandler m_registryChangeHandler;
        VQ::Data::AssetId m_rootSpawnableId;
        VQ::SettingsRegistryInterface::NotifyEventHandler m_criticalAssetsHandler;
        //! Set by a deactivation from inside a pass, which keeps the asset handler until the pass has ended.
        bool m_handlerUnregistrationPending = false;
        //! Watched by the calls that run a pass, whose callbacks may destroy the component.
        bool* m_destroyedWhileProcessing = nullptr;
    };
} // namespace VqFramework
