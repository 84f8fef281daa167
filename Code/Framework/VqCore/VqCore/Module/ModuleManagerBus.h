#pragma once
// What the rest of the process asks of the module manager: one handler at one
// address and no lock, so it is used from the thread of the component
// application only.

#include <VqCore/EBus/EBus.h>
#include <VqCore/EBus/Event.h>
#include <VqCore/Module/Module.h>
#include <VqCore/Outcome/Outcome.h>

#include <memory>
#include <variant>

namespace VQ
{
    class DynamicModuleHandle;
    class ModuleEntity;

    //! The read-only view of one module.
    class ModuleData
    {
    public:
        virtual ~ModuleData() = default;
        virtual DynamicModuleHandle* GetDynamicHandle() const = 0;
        virtual Module* GetModuleObject() const = 0;
        virtual ModuleEntity* GetModuleEntity() const = 0;
        //! The library file name of a dynamic module; "module" for a static one.
        virtual VQStd::string GetDebugName() const = 0;
    };

    class ModuleManagerRequests : public EBusTraits
    {
    public:
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;

        using LoadModuleOutcome = Outcome<std::shared_ptr<ModuleData>, VQStd::string>;
        using LoadModulesResult = VQStd::vector<LoadModuleOutcome>;
        using EnumerateModulesCallback = VQStd::function<bool(const ModuleData&)>;
        using CreateStaticModulesCallback = VQStd::function<void(VQStd::vector<Module*>&)>;
        using ModuleLoadingEvent = Event<VQStd::string_view>;

        virtual ~ModuleManagerRequests() = default;

        //! Visits the held modules in load order; a false answer stops.
        virtual void EnumerateModules(const EnumerateModulesCallback& perModuleCallback) = 0;
        virtual LoadModuleOutcome LoadDynamicModule(
            const char* modulePath, ModuleInitializationSteps lastStepToPerform, bool maintainReference) = 0;
        virtual LoadModulesResult LoadDynamicModules(
            const VQStd::vector<DynamicModuleDescriptor>& modules, ModuleInitializationSteps lastStepToPerform, bool maintainReferences) = 0;
        virtual LoadModulesResult LoadStaticModules(
            const CreateStaticModulesCallback& staticModulesCb, ModuleInitializationSteps lastStepToPerform) = 0;
        virtual bool IsModuleLoaded(const char* modulePath) = 0;

        ModuleLoadingEvent m_moduleLoadingEvent;
    };

    using ModuleManagerRequestBus = EBus<ModuleManagerRequests>;
} // namespace VQ
