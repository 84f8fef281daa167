#pragma once
// What the default Lua context exposes, as plain records that tools and
// scripts read: classes with their methods and properties, global properties,
// global functions and event buses with their events.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::Script
{
    struct LuaPropertySymbol
    {
        VQ_TYPE_INFO(LuaPropertySymbol, "{5AFB147F-50A4-4F00-9F82-D8D5BBC970D6}")
        static void Reflect(VQ::ReflectContext* context);
        //! "name [R/W]", with '_' for a missing access.
        VQStd::string ToString() const;

        VQStd::string m_name;
        bool m_canRead = false;
        bool m_canWrite = false;
    };

    struct LuaMethodSymbol
    {
        VQ_TYPE_INFO(LuaMethodSymbol, "{7B074A36-C81D-46A0-8D2F-62E426EBE38A}")
        static void Reflect(VQ::ReflectContext* context);
        //! "name(arguments)".
        VQStd::string ToString() const;

        VQStd::string m_name;
        VQStd::string m_debugArgumentInfo;
    };

    struct LuaClassSymbol
    {
        VQ_TYPE_INFO(LuaClassSymbol, "{5FBE5841-A8E1-44B6-BEDA-22302CF8DF5F}")
        static void Reflect(VQ::ReflectContext* context);
        //! "name [{TYPE-ID}]".
        VQStd::string ToString() const;

        VQStd::string m_name;
        VQ::Uuid m_typeId;
        VQStd::vector<LuaPropertySymbol> m_properties;
        VQStd::vector<LuaMethodSymbol> m_methods;
    };

    struct LuaEBusSender
    {
        VQ_TYPE_INFO(LuaEBusSender, "{23EE4188-0924-49DB-BF3F-EB7AAB6D5E5C}")
        static void Reflect(VQ::ReflectContext* context);
        //! "event(arguments) - [category]".
        VQStd::string ToString() const;

        VQStd::string m_name;
        VQStd::string m_debugArgumentInfo;
        VQStd::string m_category;
    };

    struct LuaEBusSymbol
    {
        VQ_TYPE_INFO(LuaEBusSymbol, "{381C5639-A916-4D2E-B825-50A3F2D93137}")
        static void Reflect(VQ::ReflectContext* context);
        //! "name: canBroadcast(true|false), canQueue(...), hasHandler(...)".
        VQStd::string ToString() const;

        VQStd::string m_name;
        bool m_canBroadcast = false;
        bool m_canQueue = false;
        bool m_hasHandler = false;
        VQStd::vector<LuaEBusSender> m_senders;
    };

    //! Lists gathered once, on the first request that finds them empty, and kept.
    class LuaSymbolsReporterRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;

        virtual ~LuaSymbolsReporterRequests() = default;

        virtual const VQStd::vector<LuaClassSymbol>& GetListOfClasses() = 0;
        virtual const VQStd::vector<LuaPropertySymbol>& GetListOfGlobalProperties() = 0;
        virtual const VQStd::vector<LuaMethodSymbol>& GetListOfGlobalFunctions() = 0;
        virtual const VQStd::vector<LuaEBusSymbol>& GetListOfEBuses() = 0;
    };
    using LuaSymbolsReporterBus = VQ::EBus<LuaSymbolsReporterRequests>;
} // namespace VqToolsFramework::Script
