#pragma once
// Owns every module of the process, static and dynamic, and brings each one
// up the ladder of initialization steps: library loaded, module created,
// descriptors registered, module entity active. Each module gets a module
// entity with its system components; all of them are activated in one
// dependency order together with the system entity's components, when the
// system entity activates or, later, as soon as a module reaches the last
// step. Deactivation and unloading go in reverse.
//
// Dynamic modules are kept by path (as the application resolves it) while
// anybody holds them; the last reference unloads the library. Records must
// not outlive the manager.

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityBus.h>
#include <VqCore/Module/ModuleEntity.h>
#include <VqCore/Module/ModuleManagerBus.h>

#include <memory>

namespace VQ
{
    class SerializeContext;

    class ModuleDataImpl : public ModuleData
    {
    public:
        ModuleDataImpl() = default;
        ModuleDataImpl(const ModuleDataImpl&) = delete;
        ModuleDataImpl& operator=(const ModuleDataImpl&) = delete;
        //! Entity, then module object (through "DestroyModuleClass" for a library), then library.
        ~ModuleDataImpl() override;

        DynamicModuleHandle* GetDynamicHandle() const override { return m_dynamicHandle.get(); }
        Module* GetModuleObject() const override { return m_moduleObject; }
        ModuleEntity* GetModuleEntity() const override { return m_moduleEntity.get(); }
        VQStd::string GetDebugName() const override;

        std::unique_ptr<DynamicModuleHandle> m_dynamicHandle;
        Module* m_moduleObject = nullptr;
        std::unique_ptr<ModuleEntity> m_moduleEntity;
        ModuleInitializationSteps m_lastCompletedStep = ModuleInitializationSteps::Nothing;
    };

    //! Whether the descriptor's reflected class carries one of the system component tags.
    bool ShouldUseSystemComponent(const ComponentDescriptor& descriptor, const VQStd::vector<Crc32>& requiredTags,
        const SerializeContext& serializeContext);

    class ModuleManager
        : public ModuleManagerRequestBus::Handler
        , public EntityBus::Handler
    {
    public:
        ModuleManager();
        ~ModuleManager() override;
        ModuleManager(const ModuleManager&) = delete;
        ModuleManager& operator=(const ModuleManager&) = delete;

        //! The resolved path under which a module is known.
        static VQStd::string PreProcessModule(VQStd::string_view modulePath);
        static void Reflect(ReflectContext* context);

        // ModuleManagerRequests
        void EnumerateModules(const EnumerateModulesCallback& perModuleCallback) override;
        LoadModuleOutcome LoadDynamicModule(const char* modulePath, ModuleInitializationSteps lastStepToPerform, bool maintainReference) override;
        LoadModulesResult LoadDynamicModules(const VQStd::vector<DynamicModuleDescriptor>& modules, ModuleInitializationSteps lastStepToPerform,
            bool maintainReferences) override;
        LoadModulesResult LoadStaticModules(const CreateStaticModulesCallback& staticModulesCb, ModuleInitializationSteps lastStepToPerform) override;
        bool IsModuleLoaded(const char* modulePath) override;

        // EntityEvents: the system entity's activation activates the held modules.
        void OnEntityActivated(const EntityId& entityId) override;

        void DeactivateEntities();
        void UnloadModules();
        //! The held module whose type id the entity names takes it; otherwise it stays the caller's.
        void AddModuleEntity(ModuleEntity* moduleEntity);
        //! Comma-separated tags; each becomes the CRC-32 of its untrimmed text.
        void SetSystemComponentTags(VQStd::string_view tags);

        const VQStd::vector<Crc32>& GetSystemComponentTags() const { return m_systemComponentTags; }
        bool IsQuitChosen() const { return m_quitChosen; }
        const VQStd::vector<Component*>& GetModuleSystemComponents() const { return m_systemComponents; }

    private:
        std::shared_ptr<ModuleDataImpl> GetLoadedModule(VQStd::string_view modulePath);
        void ActivateEntities(const VQStd::vector<std::shared_ptr<ModuleDataImpl>>& modules);
        void HandleDependencySortError(const Entity::DependencySortOutcome& outcome);
        VQStd::vector<Uuid> GetSystemComponentsOf(const ModuleDataImpl& module, const SerializeContext* serializeContext) const;
        void ReleaseModule(const VQStd::string& path, ModuleDataImpl* module);
        void DropHeld(const ModuleDataImpl* module);
        //! Takes the components of a module entity about to be deleted off the running list.
        void ForgetComponentsOf(const Entity* moduleEntity);

        VQStd::vector<Crc32> m_systemComponentTags;
        VQStd::vector<Component*> m_systemComponents;
        VQStd::vector<std::shared_ptr<ModuleDataImpl>> m_ownedModules;
        VQStd::unordered_map<VQStd::string, std::weak_ptr<ModuleDataImpl>> m_notOwnedModules;
        bool m_quitChosen = false;
        //! Counts the times the module entities went down: an activation that finds it changed after a component
        //! started was overtaken by a stop from inside that component.
        u64 m_deactivations = 0;
        //! Set by the destructor when a module walk's callback destroys the manager: the walk's flag.
        bool* m_destroyedInsideAWalk = nullptr;
        //! The manager while it lives, null afterwards: a record released later (the last reference held past the
        //! manager, as a walk that destroyed it does) no longer reaches it.
        std::shared_ptr<ModuleManager*> m_self = std::make_shared<ModuleManager*>(this);
    };
} // namespace VQ
