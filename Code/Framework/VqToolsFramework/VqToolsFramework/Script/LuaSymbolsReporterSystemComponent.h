/*
 * Declares a component that answers bus requests from lists it owns. The overrides hand out
 * references to those lists, and the private static functions are the callbacks that fill them
 * during an enumeration. Being static, they receive the component through userData. The two index
 * maps belong to the class and bus lists and must change together with them.
 */
#pragma once
// Reports the symbols of the default Lua script context (id 0) through
// LuaSymbolsReporterBus. Each list is read from the context's debug context on
// its first request and kept; later changes in the context are not picked up.
// Main thread only, like the script context itself.

#include <VqToolsFramework/Script/LuaSymbolsReporterBus.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>

namespace VQ
{
    class ScriptContext;
}

namespace VqToolsFramework::Script
{
    class LuaSymbolsReporterSystemComponent
        : public VQ::Component
        , public LuaSymbolsReporterBus::Handler
    {
    public:
        VQ_COMPONENT(LuaSymbolsReporterSystemComponent, "{DB8D95BA-FECF-4D81-A45C-8C05E706E2AC}", VQ::Component);

        static constexpr const char* LogName = "LuaSymbolsReporter";
        static constexpr VQ::u32 LuaSymbolsReporterSystemService = 0xc583403b;
        static constexpr VQ::u32 ScriptService = 0x787235ab;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required);

        void Activate() override;
        void Deactivate() override;

        const VQStd::vector<LuaClassSymbol>& GetListOfClasses() override;
        const VQStd::vector<LuaPropertySymbol>& GetListOfGlobalProperties() override;
        const VQStd::vector<LuaMethodSymbol>& GetListOfGlobalFunctions() override;
        const VQStd::vector<LuaEBusSymbol>& GetListOfEBuses() override;

    private:
        // Returns null as long as no context is available, so callers have to check the result.
        VQ::ScriptContext* InitScriptContext();
        void LoadGlobalSymbols();

        // Each callback returns true when it stored its symbol and false when the owning class or
        // bus is unknown.
        static bool AddClass(const char* name, const VQ::Uuid& typeId, void* userData);
        static bool AddMethod(const VQ::Uuid* classTypeId, const char* name, const char* debugArgumentInfo, void* userData);
        static bool AddProperty(const VQ::Uuid* classTypeId, const char* name, bool canRead, bool canWrite, void* userData);
        static bool AddGlobalFunction(const VQ::Uuid* classTypeId, const char* name, const char* debugArgumentInfo, void* userData);
        static bool AddGlobalProperty(const VQ::Uuid* classTypeId, const char* name, bool canRead, bool canWrite, void* userData);
        static bool AddEBus(const VQStd::string& name, bool canBroadcast, bool canQueue, bool hasHandler, void* userData);
        static bool AddEBusSender(
            const VQStd::string& ebusName, const VQStd::string& senderName, const VQStd::string& debugArgumentInfo, const VQStd::string& category, void* userData);

        // Borrowed from the script system, which deletes it; reset on deactivation and never freed
        // here.
        VQ::ScriptContext* m_scriptContext = nullptr;
        VQStd::vector<LuaClassSymbol> m_cachedClassSymbols;
        // Maps a type id to a position in m_cachedClassSymbols. Positions are used because the
        // vector may reallocate as it grows, which would leave pointers dangling. Removing or
        // sorting entries would break the map.
        VQStd::unordered_map<VQ::Uuid, size_t> m_classUuidToIndexMap;
        VQStd::vector<LuaPropertySymbol> m_cachedGlobalPropertySymbols;
        VQStd::vector<LuaMethodSymbol> m_cachedGlobalFunctionSymbols;
        VQStd::vector<LuaEBusSymbol> m_cachedEbusSymbols;
        // The same kind of map for m_cachedEbusSymbols, keyed by bus name.
        VQStd::unordered_map<VQStd::string, size_t> m_ebusNameToIndexMap;
    };
} // namespace VqToolsFramework::Script
