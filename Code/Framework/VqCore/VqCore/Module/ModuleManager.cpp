#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/ComponentApplicationLifecycle.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Module/DynamicModuleHandle.h>
#include <VqCore/Module/ModuleManager.h>
#include <VqCore/NativeUI/NativeUIRequests.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/GlobalGenericClassInfo.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace VQ
{
    namespace
    {
        using CreateModuleFunction = Module* (*)();
        using DestroyModuleFunction = void (*)(Module*);
        constexpr const char* CreateModuleEntry = "CreateModuleClass";
        constexpr const char* DestroyModuleEntry = "DestroyModuleClass";

        VQStd::string Format(const char* format, const char* first, const char* second = "")
        {
            char text[2048];
            std::snprintf(text, sizeof(text), format, first, second);
            return text;
        }

        Entity* FindSystemEntity()
        {
            Entity* systemEntity = nullptr;
            ComponentApplicationBus::BroadcastResult(systemEntity, &ComponentApplicationRequests::FindEntity, EntityId(SystemEntityId));
            return systemEntity;
        }

        //! { "SystemComponents":["A", "B"]} with the type names in the given order.
        class ComponentListPayload
        {
        public:
            void Add(const Component* component)
            {
                if (!m_first)
                {
                    m_text += ", ";
                }
                m_first = false;
                m_text += '"';
                m_text += component->RTTI_GetTypeName();
                m_text += '"';
            }
            VQStd::string Finish() const { return m_text + "]}"; }

        private:
            VQStd::string m_text = "{ \"SystemComponents\":[";
            bool m_first = true;
        };

        void SignalLifecycle(VQStd::string_view eventName, const VQStd::string& payload)
        {
            if (SettingsRegistryInterface* registry = Interface<SettingsRegistryInterface>::Get())
            {
                ComponentApplicationLifecycle::SignalEvent(*registry, eventName, payload);
            }
        }
    } // namespace

    ModuleDataImpl::~ModuleDataImpl()
    {
        m_moduleEntity.reset();
        if (m_moduleObject != nullptr)
        {
            if (m_dynamicHandle)
            {
                if (auto destroy = m_dynamicHandle->GetFunction<DestroyModuleFunction>(DestroyModuleEntry))
                {
                    destroy(m_moduleObject);
                }
                else
                {
                    VQ_Assert(false, "Unable to locate '%s' entry point in module at \"%s\".", DestroyModuleEntry, m_dynamicHandle->GetFilename());
                    delete m_moduleObject;
                }
            }
            else
            {
                delete m_moduleObject;
            }
            m_moduleObject = nullptr;
        }
        if (m_dynamicHandle)
        {
            m_dynamicHandle->Unload();
            m_dynamicHandle.reset();
        }
    }

    VQStd::string ModuleDataImpl::GetDebugName() const
    {
        if (m_dynamicHandle)
        {
            const VQStd::string_view path = m_dynamicHandle->GetFilename();
            const std::size_t separator = path.find_last_of("/\\");
            return VQStd::string(separator == VQStd::string_view::npos ? path : path.substr(separator + 1));
        }
        if (m_moduleObject != nullptr && !m_moduleObject->RTTI_IsTypeOf(Module::RTTI_Type()))
        {
            return m_moduleObject->RTTI_GetTypeName();
        }
        return "module";
    }

    bool ShouldUseSystemComponent(const ComponentDescriptor& descriptor, const VQStd::vector<Crc32>& requiredTags,
        const SerializeContext& serializeContext)
    {
        const Serialize::ClassData* classData = serializeContext.FindClassData(descriptor.GetUuid());
        if (classData == nullptr)
        {
            VQ_Warning("Module Manager", false, "Component type %s not reflected to SerializeContext!", descriptor.GetName());
            return false;
        }
        return Edit::SystemComponentTagsMatchesAtLeastOneTag(classData, requiredTags, false);
    }

    ModuleManager::ModuleManager()
    {
        m_notOwnedModules.max_load_factor(4.0f);
        // The bus holds one manager. A second one (a second application's) taking it over would leave the first
        // unreachable for good once it went, so the manager already there keeps it.
        if (!ModuleManagerRequestBus::HasHandlers())
        {
            ModuleManagerRequestBus::Handler::BusConnect();
        }
        EntityBus::Handler::BusConnect(EntityId(SystemEntityId));
    }

    ModuleManager::~ModuleManager()
    {
        ModuleManagerRequestBus::Handler::BusDisconnect();
        // Generic class information made for the modules' types goes before their code does.
        GetGlobalSerializeContextModule().Cleanup();
        UnloadModules();
        EntityBus::Handler::BusDisconnect();
        *m_self = nullptr;
        if (m_destroyedInsideAWalk)
        {
            *m_destroyedInsideAWalk = true;
        }
    }

    VQStd::string ModuleManager::PreProcessModule(VQStd::string_view modulePath)
    {
        VQStd::string path(modulePath);
        ComponentApplicationBus::Broadcast(&ComponentApplicationRequests::ResolveModulePath, path);
        return path;
    }

    void ModuleManager::Reflect(ReflectContext* context)
    {
        DynamicModuleDescriptor::Reflect(context);
        ModuleEntity::Reflect(context);
    }

    void ModuleManager::EnumerateModules(const EnumerateModulesCallback& perModuleCallback)
    {
        // Over the modules held when the walk began: a callback may load or unload modules, which changes the
        // list under the walk. One it unloaded is skipped when its turn comes.
        // A callback may also destroy the manager: the walk then ends without touching it again.
        const VQStd::vector<std::shared_ptr<ModuleDataImpl>> modules = m_ownedModules;
        bool destroyed = false;
        bool* const outer = std::exchange(m_destroyedInsideAWalk, &destroyed);
        for (const std::shared_ptr<ModuleDataImpl>& module : modules)
        {
            if (std::find(m_ownedModules.begin(), m_ownedModules.end(), module) == m_ownedModules.end())
            {
                continue;
            }
            const bool goOn = perModuleCallback(*module);
            if (destroyed)
            {
                if (outer)
                {
                    *outer = true;
                }
                return;
            }
            if (!goOn)
            {
                break;
            }
        }
        m_destroyedInsideAWalk = outer;
    }

    std::shared_ptr<ModuleDataImpl> ModuleManager::GetLoadedModule(VQStd::string_view modulePath)
    {
        auto found = m_notOwnedModules.find(PreProcessModule(modulePath));
        return found == m_notOwnedModules.end() ? nullptr : found->second.lock();
    }

    bool ModuleManager::IsModuleLoaded(const char* modulePath)
    {
        return GetLoadedModule(modulePath ? modulePath : "") != nullptr;
    }

    void ModuleManager::ReleaseModule(const VQStd::string& path, ModuleDataImpl* module)
    {
        auto found = m_notOwnedModules.find(path);
        if (found != m_notOwnedModules.end() && found->second.expired())
        {
            m_notOwnedModules.erase(found);
        }
        // The record's entity goes with it, stopping its components if they still run.
        ForgetComponentsOf(module->m_moduleEntity.get());
        delete module;
    }

    void ModuleManager::ForgetComponentsOf(const Entity* moduleEntity)
    {
        if (moduleEntity != nullptr)
        {
            std::erase_if(m_systemComponents, [moduleEntity](const Component* component) { return component->GetEntity() == moduleEntity; });
        }
    }

    void ModuleManager::DropHeld(const ModuleDataImpl* module)
    {
        std::erase_if(m_ownedModules, [module](const std::shared_ptr<ModuleDataImpl>& held) { return held.get() == module; });
    }

    ModuleManager::LoadModuleOutcome ModuleManager::LoadDynamicModule(
        const char* modulePath, ModuleInitializationSteps lastStepToPerform, bool maintainReference)
    {
        const VQStd::string path = PreProcessModule(modulePath ? modulePath : "");
        std::shared_ptr<ModuleDataImpl> module = GetLoadedModule(path);
        if (!module)
        {
            module = std::shared_ptr<ModuleDataImpl>(new ModuleDataImpl(),
                [self = m_self, path](ModuleDataImpl* released)
                {
                    if (*self)
                    {
                        (*self)->ReleaseModule(path, released);
                    }
                    else
                    {
                        delete released;
                    }
                });
            m_notOwnedModules[path] = module;
        }
        if (maintainReference && std::find(m_ownedModules.begin(), m_ownedModules.end(), module) == m_ownedModules.end())
        {
            m_ownedModules.push_back(module);
        }

        // The next step is read from the record each time: a handler of the loading event may
        // load this module itself, and the steps it completed are not run a second time.
        // It may also destroy the manager; the load then ends without touching it again, and the
        // record goes with this call's reference.
        const std::shared_ptr<ModuleManager*> alive = m_self;
        // Each step runs outside code (the loading event's handlers, the library's entry points, the components
        // started), which may unload every module. The record is then no longer the manager's: going on would open
        // the library and create the module for a record nobody holds or finds, beside the one a new load makes.
        const auto unloadedMeanwhile = [this, &path, &module]
        {
            const auto found = m_notOwnedModules.find(path);
            return found == m_notOwnedModules.end() || found->second.lock() != module;
        };
        bool unloaded = false;
        VQStd::string error;
        while (error.empty() && *alive != nullptr && module->m_lastCompletedStep < lastStepToPerform)
        {
            if (unloadedMeanwhile())
            {
                unloaded = true;
                break;
            }
            const u8 step = static_cast<u8>(static_cast<u8>(module->m_lastCompletedStep) + 1);
            switch (static_cast<ModuleInitializationSteps>(step))
            {
            case ModuleInitializationSteps::LibraryLoaded:
                m_moduleLoadingEvent.Signal(VQStd::string_view(path));
                if (*alive == nullptr || unloadedMeanwhile() || module->m_lastCompletedStep >= ModuleInitializationSteps::LibraryLoaded)
                {
                    continue;
                }
                module->m_dynamicHandle = DynamicModuleHandle::Create(path.c_str(), true);
                if (!module->m_dynamicHandle)
                {
                    error = Format("Failed to create VQ::DynamicModuleHandle at path \"%s\".", path.c_str());
                }
                else if (!module->m_dynamicHandle->Load(DynamicModuleHandle::RequireInitializeEntry))
                {
                    error = Format("Failed to load dynamic library at path \"%s\".", module->m_dynamicHandle->GetFilename());
                }
                break;
            case ModuleInitializationSteps::ModuleCreated:
            {
                const VQStd::string debugName = module->GetDebugName();
                if (auto create = module->m_dynamicHandle ? module->m_dynamicHandle->GetFunction<CreateModuleFunction>(CreateModuleEntry) : nullptr)
                {
                    module->m_moduleObject = create();
                }
                if (module->m_moduleObject == nullptr)
                {
                    error = Format("'%s' entry point in module \"%s\" failed to create VQ::Module.", CreateModuleEntry, debugName.c_str());
                }
                break;
            }
            case ModuleInitializationSteps::DescriptorsRegistered:
                module->m_moduleObject->RegisterComponentDescriptors();
                break;
            case ModuleInitializationSteps::ModuleEntityActive:
                if (Entity* systemEntity = FindSystemEntity(); systemEntity && systemEntity->GetState() == Entity::State::Active)
                {
                    ActivateEntities({ module });
                }
                break;
            default:
                break;
            }
            if (error.empty())
            {
                module->m_lastCompletedStep = static_cast<ModuleInitializationSteps>(step);
            }
        }

        if (*alive == nullptr)
        {
            return LoadModuleOutcome::Failure(Format("The module manager was destroyed while module \"%s\" loaded.", path.c_str()));
        }
        if (unloaded || (error.empty() && unloadedMeanwhile()))
        {
            // The path may name a record loaded since: it is not this load's to erase.
            DropHeld(module.get());
            return LoadModuleOutcome::Failure(Format("The modules were unloaded while module \"%s\" loaded.", path.c_str()));
        }
        if (!error.empty())
        {
            DropHeld(module.get());
            module.reset();
            m_notOwnedModules.erase(path);
            return LoadModuleOutcome::Failure(error);
        }
        return LoadModuleOutcome::Success(module);
    }

    ModuleManager::LoadModulesResult ModuleManager::LoadDynamicModules(
        const VQStd::vector<DynamicModuleDescriptor>& modules, ModuleInitializationSteps lastStepToPerform, bool maintainReferences)
    {
        LoadModulesResult results;
        Internal::ModuleManagerSearchPathTool searchPathTool;
        for (const DynamicModuleDescriptor& descriptor : modules)
        {
            searchPathTool.SetModuleSearchPath(descriptor);
            LoadModuleOutcome outcome = LoadModuleOutcome::Failure("The module manager is not connected.");
            if (ModuleManagerRequestBus::Handler::BusIsConnected())
            {
                ModuleManagerRequestBus::BroadcastResult(outcome, &ModuleManagerRequests::LoadDynamicModule, descriptor.m_dynamicLibraryPath.c_str(),
                    lastStepToPerform, maintainReferences);
            }
            else
            {
                // A manager the bus does not lead to loads its own modules, not the other manager's.
                outcome = LoadDynamicModule(descriptor.m_dynamicLibraryPath.c_str(), lastStepToPerform, maintainReferences);
            }
            results.push_back(std::move(outcome));
        }
        return results;
    }

    ModuleManager::LoadModulesResult ModuleManager::LoadStaticModules(
        const CreateStaticModulesCallback& staticModulesCb, ModuleInitializationSteps lastStepToPerform)
    {
        LoadModulesResult results;
        if (!staticModulesCb)
        {
            return results;
        }
        // The creation may destroy the manager, or the system entity: the manager is watched, and the system entity
        // is looked for once the creation is over.
        const std::shared_ptr<ModuleManager*> alive = m_self;
        VQStd::vector<Module*> modules;
        staticModulesCb(modules);
        Entity* systemEntity = *alive != nullptr ? FindSystemEntity() : nullptr;
        for (Module* moduleObject : modules)
        {
            if (moduleObject == nullptr)
            {
                VQ_Warning("Module Manager", false, "Nullptr module somehow inserted during call to static module creation function. Ignoring...");
                continue;
            }
            auto module = std::make_shared<ModuleDataImpl>();
            module->m_moduleObject = moduleObject;
            if (*alive == nullptr)
            {
                // Handed over to a manager that is gone: the record takes the module along, unstarted.
                results.push_back(LoadModuleOutcome::Failure("The module manager was destroyed while its static modules were created."));
                continue;
            }
            module->m_lastCompletedStep = ModuleInitializationSteps::ModuleCreated;
            if (lastStepToPerform > ModuleInitializationSteps::ModuleCreated)
            {
                moduleObject->RegisterComponentDescriptors();
                module->m_lastCompletedStep = ModuleInitializationSteps::DescriptorsRegistered;
            }
            if (lastStepToPerform > ModuleInitializationSteps::DescriptorsRegistered)
            {
                if (systemEntity && systemEntity->GetState() == Entity::State::Active)
                {
                    ActivateEntities({ module });
                    // What the module's components started may have taken the system entity or the manager.
                    systemEntity = *alive != nullptr ? FindSystemEntity() : nullptr;
                }
                module->m_lastCompletedStep = ModuleInitializationSteps::ModuleEntityActive;
            }
            if (*alive == nullptr)
            {
                results.push_back(LoadModuleOutcome::Failure("The module manager was destroyed while its static modules were created."));
                continue;
            }
            m_ownedModules.push_back(module);
            results.push_back(LoadModuleOutcome::Success(module));
        }
        return results;
    }

    VQStd::vector<Uuid> ModuleManager::GetSystemComponentsOf(const ModuleDataImpl& module, const SerializeContext* serializeContext) const
    {
        VQStd::vector<Uuid> typeIds = module.m_moduleObject->GetRequiredSystemComponents();
        if (serializeContext != nullptr && !m_systemComponentTags.empty())
        {
            for (const ComponentDescriptor* descriptor : module.m_moduleObject->GetComponentDescriptors())
            {
                if (descriptor && ShouldUseSystemComponent(*descriptor, m_systemComponentTags, *serializeContext))
                {
                    typeIds.push_back(descriptor->GetUuid());
                }
            }
        }
        return typeIds;
    }

    void ModuleManager::ActivateEntities(const VQStd::vector<std::shared_ptr<ModuleDataImpl>>& modules)
    {
        Entity* systemEntity = FindSystemEntity();
        SerializeContext* serializeContext = nullptr;
        ComponentApplicationBus::BroadcastResult(serializeContext, &ComponentApplicationRequests::GetSerializeContext);
        VQ_Assert(serializeContext != nullptr, "Internal error: serialize context not found");

        Entity::ComponentArrayType componentsToActivate;
        for (const std::shared_ptr<ModuleDataImpl>& module : modules)
        {
            const VQStd::string debugName = module->GetDebugName();
            if (!module->m_moduleEntity)
            {
                const Uuid moduleClassId = module->m_moduleObject ? module->m_moduleObject->RTTI_GetType() : Uuid();
                module->m_moduleEntity = std::make_unique<ModuleEntity>(moduleClassId, debugName);
            }
            ModuleEntity& moduleEntity = *module->m_moduleEntity;
            if (module->m_moduleObject != nullptr)
            {
                for (const Uuid& typeId : GetSystemComponentsOf(*module, serializeContext))
                {
                    Component* component = moduleEntity.FindComponent(typeId);
                    if (component == nullptr)
                    {
                        if (systemEntity && systemEntity->FindComponent(typeId))
                        {
                            continue; // the system entity provides it
                        }
                        component = moduleEntity.CreateComponent(typeId);
                        if (component == nullptr)
                        {
                            VQ_Warning("Module Manager", false,
                                "Failed to find Required System Component of type %s in module %s. Did you register the descriptor?",
                                typeId.ToString().c_str(), debugName.c_str());
                            continue;
                        }
                    }
                    // A type the module names twice is still one component, activated once.
                    if (std::find(componentsToActivate.begin(), componentsToActivate.end(), component) == componentsToActivate.end())
                    {
                        componentsToActivate.push_back(component);
                    }
                }
            }
            if (moduleEntity.GetState() == Entity::State::Constructed)
            {
                moduleEntity.Init();
                ComponentApplicationBus::Broadcast(&ComponentApplicationRequests::RemoveEntity, &moduleEntity);
            }
            moduleEntity.SetState(Entity::State::Activating);
        }

        Entity::ComponentArrayType sorted;
        if (systemEntity != nullptr)
        {
            sorted = systemEntity->GetComponents();
        }
        sorted.insert(sorted.end(), m_systemComponents.begin(), m_systemComponents.end());
        sorted.insert(sorted.end(), componentsToActivate.begin(), componentsToActivate.end());
        const Entity::DependencySortOutcome outcome = Entity::DependencySort(sorted);
        if (!outcome.IsSuccess())
        {
            HandleDependencySortError(outcome);
            if (m_quitChosen)
            {
                for (const std::shared_ptr<ModuleDataImpl>& module : modules)
                {
                    if (module->m_moduleEntity)
                    {
                        module->m_moduleEntity->SetState(Entity::State::Init);
                    }
                }
            }
            return;
        }

        std::erase_if(sorted,
            [this](Component* component)
            {
                const Entity* owner = component->GetEntity();
                return (owner && static_cast<u64>(owner->GetId()) == SystemEntityId) ||
                    std::find(m_systemComponents.begin(), m_systemComponents.end(), component) != m_systemComponents.end();
            });
        // A component may stop or unload the modules as it starts. What the stop found running did not include
        // what this call had started so far, and the rest would start after it, unheld: those started go down
        // again, the rest never start, and none of them is taken on as running.
        const std::shared_ptr<ModuleManager*> alive = m_self;
        const u64 deactivations = m_deactivations;
        ComponentListPayload payload;
        for (std::size_t started = 0; started < sorted.size(); ++started)
        {
            sorted[started]->Activate();
            payload.Add(sorted[started]);
            if (*alive == nullptr || m_deactivations != deactivations)
            {
                for (std::size_t i = started + 1; i-- > 0;)
                {
                    sorted[i]->Deactivate();
                }
                for (const std::shared_ptr<ModuleDataImpl>& module : modules)
                {
                    if (module->m_moduleEntity)
                    {
                        module->m_moduleEntity->SetState(Entity::State::Init);
                    }
                }
                return;
            }
        }
        for (const std::shared_ptr<ModuleDataImpl>& module : modules)
        {
            if (module->m_moduleEntity)
            {
                module->m_moduleEntity->SetState(Entity::State::Active);
            }
            module->m_lastCompletedStep = ModuleInitializationSteps::ModuleEntityActive;
        }
        m_systemComponents.insert(m_systemComponents.end(), sorted.begin(), sorted.end());
        SignalLifecycle("SystemComponentsActivated", payload.Finish());
    }

    void ModuleManager::HandleDependencySortError(const Entity::DependencySortOutcome& outcome)
    {
        VQStd::string message = "Modules Entities cannot be activated.\n\n";
        message += outcome.GetError().m_message;
        VQ_Error("Module Manager", false, "%s", message.c_str());
        if (const NativeUI::NativeUIRequests* nativeUI = ::VQ::Interface<NativeUI::NativeUIRequests>::Get())
        {
            message += "\n\n";
            message += outcome.GetError().m_explanation;
            m_quitChosen = nativeUI->DisplayBlockingDialog("Module Manager", message, { "Quit", "Ignore" }) == "Quit";
        }
    }

    void ModuleManager::OnEntityActivated(const EntityId& entityId)
    {
        VQ_Assert(static_cast<u64>(entityId) == SystemEntityId, "OnEntityActivated called for wrong entity id (expected SystemEntityId)!");
        EntityBus::Handler::BusDisconnect(entityId);
        // A copy: the components activated may load modules, which joins the held list.
        const VQStd::vector<std::shared_ptr<ModuleDataImpl>> heldModules = m_ownedModules;
        ActivateEntities(heldModules);
    }

    void ModuleManager::DeactivateEntities()
    {
        ++m_deactivations;
        VQStd::vector<std::shared_ptr<ModuleDataImpl>> active;
        ComponentListPayload payload;
        // A component going down may load and start modules, whose components join the list: each round
        // stops a list taken whole, until no component started meanwhile is left running.
        do
        {
            // Held: a module entity told it goes down may have modules loaded or unloaded. A module its callers
            // hold alone runs with the others and goes down with them too, or its entity would stay active and
            // stop its components a second time when the module is released.
            VQStd::vector<std::shared_ptr<ModuleDataImpl>> held = m_ownedModules;
            for (const auto& [path, weak] : m_notOwnedModules)
            {
                if (std::shared_ptr<ModuleDataImpl> module = weak.lock(); module && std::find(held.begin(), held.end(), module) == held.end())
                {
                    held.push_back(std::move(module));
                }
            }
            for (const std::shared_ptr<ModuleDataImpl>& module : held)
            {
                if (module->m_moduleEntity && module->m_lastCompletedStep == ModuleInitializationSteps::ModuleEntityActive &&
                    std::find(active.begin(), active.end(), module) == active.end())
                {
                    module->m_moduleEntity->SetState(Entity::State::Deactivating);
                    active.push_back(module);
                }
            }
            const VQStd::vector<Component*> stopping = std::exchange(m_systemComponents, {});
            for (auto it = stopping.rbegin(); it != stopping.rend(); ++it)
            {
                (*it)->Deactivate();
                payload.Add(*it);
            }
        } while (!m_systemComponents.empty());
        for (const std::shared_ptr<ModuleDataImpl>& module : active)
        {
            module->m_moduleEntity->SetState(Entity::State::Init);
            module->m_lastCompletedStep = ModuleInitializationSteps::DescriptorsRegistered;
        }
        // A failed sort leaves its module entities Activating with nothing started; going down they return to
        // Init, or the unload would delete them in the middle of a transition.
        const auto returnUnstartedToInit = [](const std::shared_ptr<ModuleDataImpl>& module)
        {
            if (module && module->m_moduleEntity && module->m_moduleEntity->GetState() == Entity::State::Activating)
            {
                module->m_moduleEntity->SetState(Entity::State::Init);
            }
        };
        for (const std::shared_ptr<ModuleDataImpl>& module : VQStd::vector<std::shared_ptr<ModuleDataImpl>>(m_ownedModules))
        {
            returnUnstartedToInit(module);
        }
        for (const auto& [path, weak] : m_notOwnedModules)
        {
            returnUnstartedToInit(weak.lock());
        }
        m_systemComponents.clear();
        SignalLifecycle("SystemComponentsDeactivated", payload.Finish());
        // The next activation of a system entity (a Create after Destroy) starts the held modules again.
        if (!EntityBus::Handler::BusIsConnectedId(EntityId(SystemEntityId)))
        {
            EntityBus::Handler::BusConnect(EntityId(SystemEntityId));
        }
    }

    void ModuleManager::UnloadModules()
    {
        DeactivateEntities();
        while (!m_ownedModules.empty())
        {
            std::shared_ptr<ModuleDataImpl> last = std::move(m_ownedModules.back());
            m_ownedModules.pop_back();
            last.reset();
        }
        m_ownedModules.shrink_to_fit();
        m_notOwnedModules.clear();
    }

    void ModuleManager::AddModuleEntity(ModuleEntity* moduleEntity)
    {
        for (const std::shared_ptr<ModuleDataImpl>& module : m_ownedModules)
        {
            const Uuid moduleClassId = module->m_moduleObject ? module->m_moduleObject->RTTI_GetType() : Uuid();
            if (moduleClassId != moduleEntity->m_moduleClassId)
            {
                continue;
            }
            VQ_Assert(!module->m_moduleEntity, "Adding module entity twice!");
            // The record's own entity given again stays: deleting the old one would delete it.
            if (module->m_moduleEntity.get() != moduleEntity)
            {
                if (const ModuleEntity* old = module->m_moduleEntity.get())
                {
                    // Its components go down and away with it: none may stay on the running list, and the
                    // module starts again, on the new entity, at the next activation.
                    ForgetComponentsOf(old);
                    if (module->m_lastCompletedStep == ModuleInitializationSteps::ModuleEntityActive)
                    {
                        module->m_lastCompletedStep = ModuleInitializationSteps::DescriptorsRegistered;
                    }
                }
                module->m_moduleEntity.reset(moduleEntity);
            }
            return;
        }
    }

    void ModuleManager::SetSystemComponentTags(VQStd::string_view tags)
    {
        VQStd::vector<VQStd::string> tokens;
        StringFunc::Tokenize(tags, tokens, ',');
        m_systemComponentTags.clear();
        for (const VQStd::string& token : tokens)
        {
            m_systemComponentTags.push_back(Crc32(token.data(), token.size(), true));
        }
    }
} // namespace VQ
