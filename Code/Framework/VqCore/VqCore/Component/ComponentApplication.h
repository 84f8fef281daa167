#pragma once
// The core object of a process built on the framework; the tool's application
// derives from it and main constructs it first of all.
//
// Construction sets up the process-wide services: the parsed command line,
// the name dictionary, the settings registry (construction text, user
// registry folder, "regset"/"regremove" switches, runtime file paths), the
// lifecycle events, the module manager and the console. Each is registered
// process-wide only when no other instance of its kind is.
//
// Create merges the settings files, creates the system entity (id 0), the
// reflection contexts and the modules, and adds the required system
// components to the system entity, which it returns; the caller initialises
// and activates it, and the module manager then activates the modules' system
// components with it in one dependency order. Destroy takes everything down
// in reverse and leaves the object constructed again.

#include <chrono>
#include <functional>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Module/ModuleManager.h>
#include <VqCore/Settings/CommandLine.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/Settings/SettingsRegistryConsoleUtils.h>
#include <VqCore/Settings/SettingsRegistryOriginTracker.h>

#include <memory>

namespace VQ
{
    class Console;
    namespace Metrics
    {
        class EventLoggerFactoryImpl;
    }
    class ReflectionManager;
    class SettingsRegistryImpl;
    class TimeSystem;

    struct ComponentApplicationSettings
    {
        //! JSON merged into the registry before anything else.
        VQStd::string_view m_registryText;
        SettingsRegistryInterface::Format m_registryFormat = SettingsRegistryInterface::Format::JsonMergePatch;
    };

    class ComponentApplication
        : public ComponentApplicationBus::Handler
        , public TickRequestBus::Handler
    {
    public:
        VQ_RTTI(ComponentApplication, "{1F3B070F-89F7-4C3D-B5A3-8832D5BC81D7}", ComponentApplicationRequests)

        struct Descriptor
        {
            VQ_TYPE_INFO(ComponentApplication::Descriptor, "{70277A3E-2AF5-4309-9BBF-6161AFBDE792}")

            static void Reflect(ReflectContext* context, ComponentApplication* application);

            bool m_useExistingAllocator = false;
            bool m_allocationRecordsSaveNames = false;
            bool m_allocationRecordsAttemptDecodeImmediately = false;
            bool m_autoIntegrityCheck = false;
            bool m_markUnallocatedMemory = true;
            bool m_doNotUsePools = false;
            bool m_enableScriptReflection = true;
            u64 m_blockSize = 0;
            u32 m_recordingMode = 2;
            VQStd::vector<DynamicModuleDescriptor> m_modules;
        };

        struct StartupParameters
        {
            ModuleManagerRequests::CreateStaticModulesCallback m_onCreateStaticModules;
            bool m_withStaticModules = true;
            bool m_withDynamicModules = true;
            bool m_withEditContext = false;
            bool m_withAssetCatalog = true;
            bool m_withSettingsRegistry = true;
        };

        ComponentApplication();
        explicit ComponentApplication(ComponentApplicationSettings settings);
        ComponentApplication(int argC, char** argV);
        ComponentApplication(int argC, char** argV, ComponentApplicationSettings settings);
        ComponentApplication(const ComponentApplication&) = delete;
        ComponentApplication& operator=(const ComponentApplication&) = delete;
        ~ComponentApplication() override;

        //! The system entity with the required system components added, or null.
        virtual Entity* Create(const Descriptor& descriptor, const StartupParameters& startupParameters);
        Entity* Create(const Descriptor& descriptor);
        virtual void Destroy();

        //! One frame: the queued tick functions, then OnTick with the simulation delta.
        virtual void Tick();
        //! The queued system-tick functions, then OnSystemTickDelta and OnSystemTick.
        virtual void TickSystem();

        // TickRequests
        float GetTickDeltaTime() override;
        ScriptTimePoint GetTimeAtCurrentTick() override;

        //! The type ids of the system components the application needs.
        virtual VQStd::vector<Uuid> GetRequiredSystemComponents() const { return {}; }

        bool IsStarted() const { return m_started; }
        Entity* GetSystemEntity() const { return m_systemEntity.get(); }
        const Descriptor& GetDescriptor() const { return m_descriptor; }
        SettingsRegistryInterface* GetSettingsRegistry() const;
        ModuleManager* GetModuleManager() const { return m_moduleManager.get(); }
        Console* GetConsole() const { return m_console.get(); }
        int* GetArgC() { return &m_argC; }
        char*** GetArgV() { return &m_argV; }
        const CommandLine& GetCommandLine() const { return m_commandLine; }

        // ComponentApplicationRequests
        void RegisterComponentDescriptor(const ComponentDescriptor* descriptor) override;
        void UnregisterComponentDescriptor(const ComponentDescriptor* descriptor) override;
        ComponentApplication* GetComponentApplication() override { return this; }
        void RegisterEntityAddedEventHandler(EntityAddedEvent::Handler& handler) override { handler.Connect(m_entityAddedEvent); }
        void RegisterEntityRemovedEventHandler(EntityRemovedEvent::Handler& handler) override { handler.Connect(m_entityRemovedEvent); }
        void RegisterEntityActivatedEventHandler(EntityActivatedEvent::Handler& handler) override { handler.Connect(m_entityActivatedEvent); }
        void RegisterEntityDeactivatedEventHandler(EntityDeactivatedEvent::Handler& handler) override
        {
            handler.Connect(m_entityDeactivatedEvent);
        }
        void SignalEntityActivated(Entity* entity) override { m_entityActivatedEvent.Signal(entity); }
        void SignalEntityDeactivated(Entity* entity) override { m_entityDeactivatedEvent.Signal(entity); }
        bool AddEntity(Entity* entity) override;
        bool RemoveEntity(Entity* entity) override;
        bool DeleteEntity(const EntityId& id) override;
        Entity* FindEntity(const EntityId& id) override;
        VQStd::string GetEntityName(const EntityId& id) override;
        bool SetEntityName(const EntityId& id, VQStd::string_view name) override;
        void EnumerateEntities(const EntityCallback& callback) override;
        SerializeContext* GetSerializeContext() override;
        BehaviorContext* GetBehaviorContext() override;
        JsonRegistrationContext* GetJsonRegistrationContext() override;
        const char* GetEngineRoot() const override;
        const char* GetExecutableFolder() const override;
        CommandLine* GetVqCommandLine() override { return &m_commandLine; }
        void QueryApplicationType(ApplicationTypeQuery& appType) const override { appType.m_maskValue = ApplicationTypeQuery::None; }

    protected:
        virtual void CreateReflectionManager();
        void DestroyReflectionManager();
        //! Reflects the application's own types into the context.
        virtual void Reflect(ReflectContext* context);
        virtual void RegisterCoreComponents() {}
        //! Called just before the modules load.
        virtual void OnModulesLoading() {}
        //! The callback's modules, then the core module.
        virtual void CreateStaticModules(VQStd::vector<Module*>& outModules);
        virtual void MergeSettingsToRegistry(SettingsRegistryInterface& registry);
        virtual void SetSettingsRegistrySpecializations(SettingsRegistryInterface::Specializations& specializations);

        void MergeSharedSettings(SettingsRegistryInterface& registry, const SettingsRegistryInterface::Specializations& specializations,
            VQStd::vector<char>& scratchBuffer);
        void MergeUserSettings(SettingsRegistryInterface& registry, const SettingsRegistryInterface::Specializations& specializations,
            VQStd::vector<char>& scratchBuffer);

        //! Applies the descriptor's allocation-record options to the system allocator.
        void ConfigureSystemAllocatorTracking();
        void CreateCommon();
        //! With "/ZENO/Metrics/Core/CreateLogger" on, queues the creation of the core metrics logger and
        //! the frame-time sampler for the first tick.
        void RegisterCoreEventLogger();
        void CreateCoreEventLogger();
        //! Records the time since the last tick when the frame-time sampler picks this one.
        void RecordFrameTime();
        void ReportBadEngineRoot();
        //! Static modules when the start-up asks for them, then dynamic ones.
        void LoadModules();
        void LoadStaticModules();
        void LoadDynamicModules();
        void AddRequiredSystemComponents(Entity* systemEntity);
        bool ShouldAddSystemComponent(const ComponentDescriptor* descriptor);

        std::unique_ptr<TimeSystem> m_tickTime;
        std::unique_ptr<TimeSystem> m_systemTickTime;
        CommandLine m_commandLine;
        int m_argC = 0;
        char** m_argV = nullptr;
        char m_argVText[1024] = {};
        char* m_argVTextAddress = m_argVText;
        bool m_ownsNameDictionary = false;
        std::unique_ptr<SettingsRegistryImpl> m_registry;
        std::unique_ptr<SettingsRegistryOriginTracker> m_originTracker;
        std::unique_ptr<Metrics::EventLoggerFactoryImpl> m_loggerFactory;
        std::function<bool(std::chrono::steady_clock::time_point)> m_frameTimeSampler;
        std::chrono::steady_clock::time_point m_lastTickTime{};
        std::unique_ptr<ModuleManager> m_moduleManager;
        std::unique_ptr<Console> m_console;
        SettingsRegistryConsoleUtils::RegistryFunctors m_registryConsoleCommands;
        SettingsRegistryConsoleUtils::OriginTrackerFunctors m_originConsoleCommands;
        EntityAddedEvent m_entityAddedEvent;
        EntityRemovedEvent m_entityRemovedEvent;
        EntityActivatedEvent m_entityActivatedEvent;
        EntityDeactivatedEvent m_entityDeactivatedEvent;
        Descriptor m_descriptor;
        StartupParameters m_startupParameters;
        bool m_started = false;
        VQStd::unordered_map<EntityId, Entity*> m_entities;
        //! Entities whose removal is being announced: a listener asking for their removal or deletion again is refused.
        VQStd::vector<const Entity*> m_entitiesBeingRemoved;
        std::unique_ptr<Entity> m_systemEntity;
        SettingsRegistryInterface::NotifyEventHandler m_projectPathWatcher;
        SettingsRegistryInterface::NotifyEventHandler m_projectNameWatcher;
        SettingsRegistryInterface::NotifyEventHandler m_commandLineWatcher;

    private:
        void Construct(int argC, char** argV, const ComponentApplicationSettings& settings);
        void InitializeSettingsRegistry(const ComponentApplicationSettings& settings);
        void InitializeEventLoggerFactory();
        void InitializeLifecyleEvents(SettingsRegistryInterface& registry);
        void InitializeConsole(SettingsRegistryInterface& registry);
        //! Project path, project name and command line: kept in step with the registry.
        void RegisterRegistryWatchers();
        //! Signals a lifecycle event on the application's registry.
        void Signal(VQStd::string_view eventName);
        bool IsBeingRemoved(const Entity* entity) const;
        //! Announces the entity's removal, during which its removal or deletion is refused.
        void SignalRemoval(Entity* entity);
    };
} // namespace VQ
