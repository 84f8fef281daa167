#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Component/ComponentApplicationLifecycle.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Console/Console.h>
#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Sfmt.h>
#include <VqCore/Module/VqCoreModule.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/ReflectionManager.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/GlobalGenericClassInfo.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqCore/Settings/SettingsRegistryVisitorUtils.h>
#include <VqCore/Time/TimeSystem.h>
#include <VqCore/Utils/ExecutablePath.h>

#include <cstring>

namespace VQ
{
    namespace
    {
        constexpr const char* EngineRootKey = "/ZENO/Runtime/FilePaths/EngineRootFolder";
        constexpr const char* Platform = "Linux";
        constexpr const char* LifecycleEvents[] = { "SystemAllocatorCreated", "SystemAllocatorPendingDestruction",
            "SettingsRegistryAvailable", "SettingsRegistryUnavailable", "ConsoleAvailable", "ConsoleUnavailable",
            "ReflectionManagerAvailable", "ReflectionManagerUnavailable", "GemsLoaded", "GemsUnloaded", "SystemComponentsActivated",
            "SystemComponentsDeactivated" };
        //! The environment variable that holds the process's reflection manager.
        constexpr const char* ReflectionEnvironmentName = "ReflectionEnvironment";

        SettingsRegistryMergeUtils::CommandsToParse SetAndRemoveOnly()
        {
            SettingsRegistryMergeUtils::CommandsToParse commands;
            commands.m_parseDumpCommands = false;
            commands.m_parseSetCommands = true;
            commands.m_parseRemoveCommands = true;
            commands.m_parseSetFileCommands = false;
            return commands;
        }

        ReflectionManager* FindReflectionManager()
        {
            EnvironmentVariable<std::unique_ptr<ReflectionManager>> variable =
                Environment::FindVariable<std::unique_ptr<ReflectionManager>>(ReflectionEnvironmentName);
            return variable.IsConstructed() ? variable->get() : nullptr;
        }
    } // namespace

    ComponentApplication::ComponentApplication()
        : ComponentApplication(0, nullptr, {})
    {
    }

    ComponentApplication::ComponentApplication(ComponentApplicationSettings settings)
        : ComponentApplication(0, nullptr, settings)
    {
    }

    ComponentApplication::ComponentApplication(int argC, char** argV)
        : ComponentApplication(argC, argV, {})
    {
    }

    ComponentApplication::ComponentApplication(int argC, char** argV, ComponentApplicationSettings settings)
    {
        Construct(argC, argV, settings);
    }

    void ComponentApplication::Construct(int argC, char** argV, const ComponentApplicationSettings& settings)
    {
        m_tickTime = std::make_unique<TimeSystem>();
        m_systemTickTime = std::make_unique<TimeSystem>();
        if (::VQ::Interface<ComponentApplicationRequests>::Get() == nullptr)
        {
            ::VQ::Interface<ComponentApplicationRequests>::Register(this);
        }
        if (argV == nullptr)
        {
            std::strcpy(m_argVText, "no_argv_supplied");
            argC = 1;
            argV = &m_argVTextAddress;
        }
        m_argC = argC;
        m_argV = argV;
        m_commandLine.Parse(m_argC, m_argV);

        if (!NameDictionary::IsReady())
        {
            NameDictionary::Create();
            m_ownsNameDictionary = true;
        }
        InitializeSettingsRegistry(settings);
        InitializeLifecyleEvents(*m_registry);
        m_moduleManager = std::make_unique<ModuleManager>();
        InitializeConsole(*m_registry);
        m_lastTickTime = std::chrono::steady_clock::now();
    }

    ComponentApplication::~ComponentApplication()
    {
        if (::VQ::Interface<ComponentApplicationRequests>::Get() == this)
        {
            ::VQ::Interface<ComponentApplicationRequests>::Unregister(this);
        }
        if (m_started)
        {
            Destroy();
        }
        if (m_console && ::VQ::Interface<IConsole>::Get() == m_console.get())
        {
            ::VQ::Interface<IConsole>::Unregister(m_console.get());
            Signal("ConsoleUnavailable");
        }
        m_console.reset();
        m_moduleManager.reset();
        if (m_registry && ::VQ::Interface<SettingsRegistryInterface>::Get() == m_registry.get())
        {
            ::VQ::Interface<SettingsRegistryInterface>::Unregister(m_registry.get());
            Signal("SettingsRegistryUnavailable");
            Signal("SystemAllocatorPendingDestruction");
        }
        m_registry.reset();
        if (m_ownsNameDictionary)
        {
            NameDictionary::Destroy();
        }
        m_commandLine = CommandLine();
        m_entityAddedEvent.DisconnectAllHandlers();
        m_entityRemovedEvent.DisconnectAllHandlers();
        m_entityActivatedEvent.DisconnectAllHandlers();
        m_entityDeactivatedEvent.DisconnectAllHandlers();
    }

    void ComponentApplication::InitializeSettingsRegistry(const ComponentApplicationSettings& settings)
    {
        SettingsRegistryMergeUtils::ParseCommandLine(m_commandLine);
        m_registry = std::make_unique<SettingsRegistryImpl>();
        m_registry->MergeSettings(settings.m_registryText, settings.m_registryFormat, "");
        if (::VQ::Interface<SettingsRegistryInterface>::Get() == nullptr)
        {
            ::VQ::Interface<SettingsRegistryInterface>::Register(m_registry.get());
        }
        SettingsRegistryMergeUtils::StoreCommandLineToRegistry(*m_registry, m_commandLine);
        SettingsRegistryMergeUtils::MergeSettingsToRegistry_ZenoUserRegistry(*m_registry, Platform, {}, nullptr);
        SettingsRegistryMergeUtils::MergeSettingsToRegistry_CommandLine(*m_registry, m_commandLine, SetAndRemoveOnly());
        SettingsRegistryMergeUtils::MergeSettingsToRegistry_AddRuntimeFilePaths(*m_registry);
    }

    void ComponentApplication::InitializeLifecyleEvents(SettingsRegistryInterface& registry)
    {
        for (const char* eventName : LifecycleEvents)
        {
            ComponentApplicationLifecycle::RegisterEvent(registry, eventName);
        }
        ComponentApplicationLifecycle::SignalEvent(registry, "SystemAllocatorCreated", "{}");
        ComponentApplicationLifecycle::SignalEvent(registry, "SettingsRegistryAvailable", "{}");
    }

    void ComponentApplication::InitializeConsole(SettingsRegistryInterface& registry)
    {
        m_console = std::make_unique<Console>(registry);
        if (::VQ::Interface<IConsole>::Get() != nullptr)
        {
            return;
        }
        ::VQ::Interface<IConsole>::Register(m_console.get());
        ConsoleFunctorBase::s_deferredHeadInvoked = true;
        m_console->LinkDeferredFunctors(ConsoleFunctorBase::s_deferredHead);
        ComponentApplicationLifecycle::SignalEvent(registry, "ConsoleAvailable", "{}");
    }

    void ComponentApplication::Signal(VQStd::string_view eventName)
    {
        if (m_registry)
        {
            ComponentApplicationLifecycle::SignalEvent(*m_registry, eventName, "{}");
        }
    }

    SettingsRegistryInterface* ComponentApplication::GetSettingsRegistry() const
    {
        return m_registry.get();
    }

    void ComponentApplication::MergeSettingsToRegistry(SettingsRegistryInterface& registry)
    {
        if (!m_startupParameters.m_withSettingsRegistry)
        {
            return;
        }
        SettingsRegistryInterface::Specializations specializations;
        SetSettingsRegistrySpecializations(specializations);
        VQStd::vector<char> scratchBuffer;
        MergeSharedSettings(registry, specializations, scratchBuffer);
        MergeUserSettings(registry, specializations, scratchBuffer);
    }

    void ComponentApplication::SetSettingsRegistrySpecializations(SettingsRegistryInterface::Specializations& specializations)
    {
        if (!m_startupParameters.m_withSettingsRegistry)
        {
            return;
        }
        specializations.Append("release");
        SettingsRegistryMergeUtils::QuerySpecializationsFromRegistry(*m_registry, specializations);
    }

    void ComponentApplication::MergeUserSettings(SettingsRegistryInterface& registry,
        const SettingsRegistryInterface::Specializations& specializations, VQStd::vector<char>& scratchBuffer)
    {
        using namespace SettingsRegistryMergeUtils;
        MergeSettingsToRegistry_ZenoUserRegistry(registry, Platform, specializations, &scratchBuffer);
        MergeSettingsToRegistry_CommandLine(registry, m_commandLine, SetAndRemoveOnly());
        MergeSettingsToRegistry_ProjectUserRegistry(registry, Platform, specializations, &scratchBuffer);
        MergeSettingsToRegistry_CommandLine(registry, m_commandLine, SetAndRemoveOnly());
        MergeSettingsToRegistry_AddRuntimeFilePaths(registry);
    }

    void ComponentApplication::MergeSharedSettings(SettingsRegistryInterface& registry,
        const SettingsRegistryInterface::Specializations& specializations, VQStd::vector<char>& scratchBuffer)
    {
        using namespace SettingsRegistryMergeUtils;
        MergeUserSettings(registry, specializations, scratchBuffer);
        MergeSettingsToRegistry_TargetBuildDependencyRegistry(registry, Platform, specializations, &scratchBuffer);
        MergeSettingsToRegistry_EngineRegistry(registry, Platform, specializations, &scratchBuffer);
        MergeSettingsToRegistry_GemRegistries(registry, Platform, specializations, &scratchBuffer);
        MergeSettingsToRegistry_ProjectRegistry(registry, Platform, specializations, &scratchBuffer);
    }

    Entity* ComponentApplication::Create(const Descriptor& descriptor)
    {
        return Create(descriptor, StartupParameters());
    }

    Entity* ComponentApplication::Create(const Descriptor& descriptor, const StartupParameters& startupParameters)
    {
        VQ_Assert(!m_started, "Component application already started!");
        if (m_startupParameters.m_withSettingsRegistry && m_registry->GetType(EngineRootKey).m_type == SettingsRegistryInterface::Type::NoType)
        {
            ReportBadEngineRoot();
            return nullptr;
        }
        m_startupParameters = startupParameters;
        m_descriptor = descriptor;
        MergeSettingsToRegistry(*m_registry);

        m_systemEntity = std::make_unique<Entity>(EntityId(SystemEntityId), "SystemEntity");
        CreateCommon();
        VQ_Assert(m_systemEntity != nullptr, "SystemEntity failed to initialize!");
        AddRequiredSystemComponents(m_systemEntity.get());
        m_started = true;
        return m_systemEntity.get();
    }

    void ComponentApplication::ReportBadEngineRoot()
    {
        VQStd::string message = "Unable to determine a valid path to the engine.\n"
                                "Check parameters such as --project-path and --engine-path and make sure they are valid.\n";
        if (SettingsRegistryInterface* registry = ::VQ::Interface<SettingsRegistryInterface>::Get())
        {
            VQStd::string errorText;
            if (registry->Get(errorText, "/ZENO/Runtime/FilePaths/ErrorText") && !errorText.empty())
            {
                message += "Additional Info:\n";
                message += errorText;
            }
        }
        VQ_Error("ComponentApplication", false, "MORVA Fatal Error: %s\n", message.c_str());
    }

    void ComponentApplication::CreateCommon()
    {
        Sfmt::Create();
        CreateReflectionManager();
        if (m_startupParameters.m_withEditContext)
        {
            if (SerializeContext* serialize = GetSerializeContext())
            {
                serialize->CreateEditContext();
            }
        }
        if (ReflectionManager* manager = FindReflectionManager())
        {
            manager->Reflect(RTTI_GetType(), [this](ReflectContext* context) { Reflect(context); });
        }
        RegisterCoreComponents();
        Signal("ReflectionManagerAvailable");
        TickBus::AllowFunctionQueuing(true);

        ComponentApplicationBus::Handler::BusConnect();
        OnModulesLoading();
        if (m_startupParameters.m_withStaticModules)
        {
            LoadStaticModules();
        }
        if (m_startupParameters.m_withDynamicModules)
        {
            LoadDynamicModules();
        }
        Signal("GemsLoaded");

        if (m_startupParameters.m_withSettingsRegistry)
        {
            VQStd::string cacheRoot;
            m_registry->Get(cacheRoot, "/ZENO/Runtime/FilePaths/CacheRootFolder");
            IO::Path userConfig(VQStd::string_view(cacheRoot), IO::PosixPathSeparator);
            userConfig /= "user.cfg";
            m_console->ExecuteConfigFile(userConfig.Native());
        }
        m_console->ExecuteCommandLine(m_commandLine);
    }

    void ComponentApplication::CreateReflectionManager()
    {
        m_reflectionEnvironment = Environment::CreateVariable<std::unique_ptr<ReflectionManager>>(
            ReflectionEnvironmentName, std::make_unique<ReflectionManager>());
        ReflectionManager& manager = **m_reflectionEnvironment;
        manager.AddReflectContext(std::make_unique<SerializeContext>(true, false));
        manager.AddReflectContext(std::make_unique<BehaviorContext>());
        manager.AddReflectContext(std::make_unique<JsonRegistrationContext>());
    }

    void ComponentApplication::DestroyReflectionManager()
    {
        if (m_reflectionEnvironment.IsConstructed() && *m_reflectionEnvironment)
        {
            (*m_reflectionEnvironment)->Clear();
        }
        m_reflectionEnvironment.Reset();
    }

    void ComponentApplication::Reflect(ReflectContext* context)
    {
        Entity::Reflect(context);
        ModuleManager::Reflect(context);
        Descriptor::Reflect(context, this);
    }

    void ComponentApplication::Descriptor::Reflect(ReflectContext* context, ComponentApplication* application)
    {
        VQ_UNUSED(application);
        DynamicModuleDescriptor::Reflect(context);
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<Descriptor>()
                ->Version(2)
                ->Field("useExistingAllocator", &Descriptor::m_useExistingAllocator)
                ->Field("allocationRecordsSaveNames", &Descriptor::m_allocationRecordsSaveNames)
                ->Field("allocationRecordsAttemptDecodeImmediately", &Descriptor::m_allocationRecordsAttemptDecodeImmediately)
                ->Field("recordingMode", &Descriptor::m_recordingMode)
                ->Field("autoIntegrityCheck", &Descriptor::m_autoIntegrityCheck)
                ->Field("markUnallocatedMemory", &Descriptor::m_markUnallocatedMemory)
                ->Field("doNotUsePools", &Descriptor::m_doNotUsePools)
                ->Field("enableScriptReflection", &Descriptor::m_enableScriptReflection)
                ->Field("blockSize", &Descriptor::m_blockSize)
                ->Field("modules", &Descriptor::m_modules);
        }
    }

    void ComponentApplication::CreateStaticModules(VQStd::vector<Module*>& outModules)
    {
        if (m_startupParameters.m_onCreateStaticModules)
        {
            m_startupParameters.m_onCreateStaticModules(outModules);
        }
        outModules.push_back(new VqCoreModule());
    }

    void ComponentApplication::LoadStaticModules()
    {
        ModuleManagerRequests::LoadModulesResult results;
        ModuleManagerRequestBus::BroadcastResult(results, &ModuleManagerRequests::LoadStaticModules,
            [this](VQStd::vector<Module*>& modules) { CreateStaticModules(modules); }, ModuleInitializationSteps::DescriptorsRegistered);
    }

    void ComponentApplication::LoadDynamicModules()
    {
        struct Target
        {
            VQStd::string m_name;
            VQStd::vector<VQStd::string> m_modules;
            bool m_autoLoad = true;
        };
        VQStd::vector<Target> targets;
        using VisitArgs = SettingsRegistryInterface::VisitArgs;
        using VisitResponse = SettingsRegistryInterface::VisitResponse;
        SettingsRegistryVisitorUtils::VisitObject(*m_registry,
            [this, &targets](const VisitArgs& gem)
            {
                VQStd::string targetsKey(gem.m_jsonKeyPath);
                targetsKey += "/Targets";
                SettingsRegistryVisitorUtils::VisitObject(*m_registry,
                    [this, &targets](const VisitArgs& target)
                    {
                        auto found = std::find_if(
                            targets.begin(), targets.end(), [&target](const Target& record) { return record.m_name == target.m_fieldName; });
                        if (found == targets.end())
                        {
                            found = targets.insert(targets.end(), Target{ VQStd::string(target.m_fieldName), {}, true });
                        }
                        VQStd::string key(target.m_jsonKeyPath);
                        bool autoLoad = true;
                        if (m_registry->Get(autoLoad, key + "/AutoLoad") && !autoLoad)
                        {
                            found->m_autoLoad = false;
                        }
                        SettingsRegistryVisitorUtils::VisitArray(*m_registry,
                            [this, &found](const VisitArgs& module)
                            {
                                VQStd::string name;
                                if (module.m_type.m_type == SettingsRegistryInterface::Type::String && m_registry->Get(name, module.m_jsonKeyPath))
                                {
                                    found->m_modules.push_back(name);
                                }
                                return VisitResponse::Skip;
                            },
                            key + "/Modules");
                        return VisitResponse::Skip;
                    },
                    targetsKey);
                return VisitResponse::Skip;
            },
            "/ZENO/Gems");

        VQStd::vector<DynamicModuleDescriptor> modules;
        for (const Target& target : targets)
        {
            if (!target.m_autoLoad)
            {
                continue;
            }
            for (const VQStd::string& module : target.m_modules)
            {
                const bool known = std::any_of(modules.begin(), modules.end(),
                    [&module](const DynamicModuleDescriptor& descriptor)
                    {
                        return IO::PathView(descriptor.m_dynamicLibraryPath, IO::PosixPathSeparator) == IO::PathView(module, IO::PosixPathSeparator);
                    });
                if (!known)
                {
                    modules.push_back(DynamicModuleDescriptor{ module });
                }
            }
        }
        for (const DynamicModuleDescriptor& extra : m_descriptor.m_modules)
        {
            const bool known = std::any_of(modules.begin(), modules.end(),
                [&extra](const DynamicModuleDescriptor& descriptor)
                { return descriptor.m_dynamicLibraryPath.find(extra.m_dynamicLibraryPath) != VQStd::string::npos; });
            if (!known)
            {
                modules.push_back(extra);
            }
        }
        if (modules.empty())
        {
            return;
        }
        for (ModuleInitializationSteps step :
            { ModuleInitializationSteps::LibraryLoaded, ModuleInitializationSteps::ModuleCreated, ModuleInitializationSteps::DescriptorsRegistered })
        {
            ModuleManagerRequests::LoadModulesResult results;
            ModuleManagerRequestBus::BroadcastResult(results, &ModuleManagerRequests::LoadDynamicModules, modules, step, true);
            for (const ModuleManagerRequests::LoadModuleOutcome& outcome : results)
            {
                VQ_Error("ComponentApplication", outcome.IsSuccess(), "%s", outcome.IsSuccess() ? "" : outcome.GetError().c_str());
            }
        }
    }

    void ComponentApplication::AddRequiredSystemComponents(Entity* systemEntity)
    {
        if (systemEntity == nullptr)
        {
            return;
        }
        for (const Uuid& typeId : GetRequiredSystemComponents())
        {
            ComponentDescriptor* descriptor = FindComponentDescriptor(typeId);
            if (descriptor == nullptr)
            {
                VQ_Error("Module", false, "Failed to add system component required by application. No component descriptor found for: %s",
                    typeId.ToString().c_str());
                continue;
            }
            if (ShouldAddSystemComponent(descriptor) && systemEntity->FindComponent(typeId) == nullptr)
            {
                Component* component = descriptor->CreateComponent();
                if (!systemEntity->AddComponent(component))
                {
                    delete component;
                }
            }
        }
    }

    bool ComponentApplication::ShouldAddSystemComponent(const ComponentDescriptor* descriptor)
    {
        VQ_UNUSED(descriptor);
        // The module manager's tag list stays empty in this system: every required component is added.
        return true;
    }

    void ComponentApplication::Destroy()
    {
        TickBus::ExecuteQueuedEvents();
        TickBus::AllowFunctionQueuing(false);

        while (!m_entities.empty())
        {
            auto first = m_entities.begin();
            Entity* entity = first->second;
            const bool isSystem = static_cast<u64>(first->first) == SystemEntityId;
            m_entities.erase(first);
            if (!isSystem)
            {
                delete entity;
            }
            else
            {
                VQ_Assert(entity == m_systemEntity.get(), "Activated system entity does not match the system entity created in Create().");
            }
        }

        m_moduleManager->DeactivateEntities();
        if (m_systemEntity && m_systemEntity->GetState() == Entity::State::Active)
        {
            m_systemEntity->Deactivate();
        }
        m_entities.clear();
        m_entities.rehash(0);

        DestroyReflectionManager();
        Signal("ReflectionManagerUnavailable");
        m_registry->ClearNotifiers();
        m_registry->ClearMergeEvents();
        GetGlobalSerializeContextModule().Cleanup();
        m_moduleManager->UnloadModules();
        Signal("GemsUnloaded");
        m_systemEntity.reset();
        Sfmt::Destroy();

        ComponentDescriptorBus::Broadcast(&ComponentDescriptor::ReleaseDescriptor);
        ComponentApplicationBus::Handler::BusDisconnect();
        m_descriptor = Descriptor();
        m_started = false;
    }

    void ComponentApplication::Tick()
    {
        const auto now = std::chrono::steady_clock::now();
        m_deltaTime = std::chrono::duration<float>(now - m_lastTickTime).count();
        m_lastTickTime = now;
        TickBus::ExecuteQueuedEvents();
        TickBus::Broadcast(&TickEvents::OnTick, m_deltaTime, ScriptTimePoint());
    }

    void ComponentApplication::TickSystem() {}

    void ComponentApplication::RegisterComponentDescriptor(const ComponentDescriptor* descriptor)
    {
        if (ReflectionManager* manager = FindReflectionManager())
        {
            manager->Reflect(descriptor->GetUuid(), [descriptor](ReflectContext* context) { descriptor->Reflect(context); });
        }
    }

    void ComponentApplication::UnregisterComponentDescriptor(const ComponentDescriptor* descriptor)
    {
        if (ReflectionManager* manager = FindReflectionManager())
        {
            manager->Unreflect(descriptor->GetUuid());
        }
    }

    bool ComponentApplication::AddEntity(Entity* entity)
    {
        const bool added = m_entities.emplace(entity->GetId(), entity).second;
        if (added)
        {
            m_entityAddedEvent.Signal(entity);
        }
        return added;
    }

    bool ComponentApplication::RemoveEntity(Entity* entity)
    {
        if (entity == nullptr || m_entities.erase(entity->GetId()) == 0)
        {
            return false;
        }
        m_entityRemovedEvent.Signal(entity);
        return true;
    }

    bool ComponentApplication::DeleteEntity(const EntityId& id)
    {
        Entity* entity = FindEntity(id);
        if (entity == nullptr)
        {
            return false;
        }
        delete entity;
        return true;
    }

    Entity* ComponentApplication::FindEntity(const EntityId& id)
    {
        auto found = m_entities.find(id);
        return found == m_entities.end() ? nullptr : found->second;
    }

    VQStd::string ComponentApplication::GetEntityName(const EntityId& id)
    {
        Entity* entity = FindEntity(id);
        return entity ? entity->GetName() : VQStd::string();
    }

    bool ComponentApplication::SetEntityName(const EntityId& id, VQStd::string_view name)
    {
        Entity* entity = FindEntity(id);
        if (entity == nullptr)
        {
            return false;
        }
        entity->SetName(name);
        return true;
    }

    void ComponentApplication::EnumerateEntities(const EntityCallback& callback)
    {
        for (const auto& [id, entity] : m_entities)
        {
            callback(entity);
        }
    }

    SerializeContext* ComponentApplication::GetSerializeContext()
    {
        ReflectionManager* manager = FindReflectionManager();
        return manager ? manager->GetReflectContext<SerializeContext>() : nullptr;
    }

    BehaviorContext* ComponentApplication::GetBehaviorContext()
    {
        ReflectionManager* manager = FindReflectionManager();
        return manager ? manager->GetReflectContext<BehaviorContext>() : nullptr;
    }

    JsonRegistrationContext* ComponentApplication::GetJsonRegistrationContext()
    {
        ReflectionManager* manager = FindReflectionManager();
        return manager ? manager->GetReflectContext<JsonRegistrationContext>() : nullptr;
    }

    const char* ComponentApplication::GetEngineRoot() const
    {
        m_engineRoot.clear();
        if (m_registry)
        {
            m_registry->Get(m_engineRoot, EngineRootKey);
        }
        return m_engineRoot.c_str();
    }

    const char* ComponentApplication::GetExecutableFolder() const
    {
        m_executableFolder = Utils::GetExecutableDirectory().c_str();
        return m_executableFolder.c_str();
    }
} // namespace VQ
