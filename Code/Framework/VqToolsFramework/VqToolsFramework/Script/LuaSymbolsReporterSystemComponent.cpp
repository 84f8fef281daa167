/*
 * Turns the script context's debug enumeration into cached symbol records and publishes the
 * records and the request bus to script. A getter that finds its list empty fetches the context,
 * switches debugging on for the duration of the call and starts an enumeration, passing itself as
 * user data. The static Add callbacks cast that pointer back and append to the lists. Methods,
 * properties and bus senders find their owner through an index map, so a class or bus has to be
 * announced before its parts. Global functions and global properties come from one shared
 * enumeration.
 */
#include <VqToolsFramework/Script/LuaSymbolsReporterSystemComponent.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptContextDebug.h>
#include <VqCore/Script/ScriptSystemBus.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <cstdio>

namespace VqToolsFramework::Script
{
    namespace
    {
        namespace Attributes = VQ::Script::Attributes;

        // Builds a getter for one data member. The unnamed parameter is there only so that Class
        // and Value can be deduced from the member pointer; the lambda itself uses the template
        // argument Member. It captures nothing, so the unary plus turns it into a plain function
        // pointer. It returns by value, so the caller gets a copy of the member, whole vectors
        // included.
        template<auto Member, class Class, class Value>
        auto GetOf(Value Class::*)
        {
            return +[](Class* self) { return self->*Member; };
        }
        // Counterpart of GetOf, with the same deduction. The setter assigns the whole value, so a
        // list obtained through the getter and then edited changes the record only when it is set
        // back.
        template<auto Member, class Class, class Value>
        auto SetOf(Value Class::*)
        {
            return +[](Class* self, const Value& value) { self->*Member = value; };
        }
        //! A script property read and written straight through to the member.
        template<auto Member>
        auto Get()
        {
            // Member appears twice on purpose: as the template argument it is the constant baked
            // into the lambda, as the function argument it lets the compiler deduce the class and
            // value types.
            return GetOf<Member>(Member);
        }
        template<auto Member>
        auto Set()
        {
            return SetOf<Member>(Member);
        }

        //! The script attributes every symbol record carries: automation scope, the "script" module, held by value.
        template<class Builder>
        auto ScriptValueType(Builder builder)
        {
            // Returns the end of the chain, so the caller goes on adding properties and methods to
            // the same class. The cast passes the module name as a const char* instead of a char
            // array.
            return builder->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Module, static_cast<const char*>("script"))
                ->Attribute(Attributes::ExcludeFrom, Attributes::ExcludeFlags::ListAndDocumentation)
                ->Attribute(Attributes::Storage, Attributes::StorageType::Value);
        }

        // Formats in two passes, first to measure and then to write, so the text has no fixed
        // length limit. Arguments follow printf rules: strings must be passed as c_str(), because
        // the compiler does not convert them here. An empty result or a formatting error gives an
        // empty string.
        VQStd::string Format(const char* format, ...)
        {
            va_list args;
            va_start(args, format);
            va_list copy;
            // The measuring pass uses up the argument list it is given, so it works on a copy and
            // leaves args intact for the writing pass.
            va_copy(copy, args);
            const int length = vsnprintf(nullptr, 0, format, copy);
            va_end(copy);
            VQStd::string text;
            if (length > 0)
            {
                text.resize(static_cast<size_t>(length));
                // The size passed includes the terminator, which lands in the string's own
                // terminator slot. For "Speed [R/_]" the measured length is 11, the string is
                // resized to 11 and vsnprintf is told 12; passing 11 would cut off the closing
                // bracket.
                vsnprintf(text.data(), static_cast<size_t>(length) + 1, format, args);
            }
            va_end(args);
            return text;
        }

        VQStd::string UuidText(const VQ::Uuid& id) { return id.ToString<VQStd::string>(); }

        const char* Bool(bool value) { return value ? "true" : "false"; }

        //! Debugging switched on for one gathering. A debug context that was on before belongs to someone else (an
        //! attached script debugger holds it): it stays, instead of being deleted under its holder.
        class GatheringDebugScope
        {
        public:
            // The earlier state has to be read before EnableDebug runs, since afterwards a debug
            // context would be found in either case. The initializer list guarantees that order.
            explicit GatheringDebugScope(VQ::ScriptContext& context)
                : m_context(context)
                , m_wasOn(context.GetDebugContext() != nullptr)
            {
                m_context.EnableDebug();
            }
            ~GatheringDebugScope()
            {
                // Only the scope that switched debugging on switches it off. A scope opened while
                // another is alive sees debugging on and leaves it alone.
                if (!m_wasOn)
                {
                    m_context.DisableDebug();
                }
            }
            // A copy would run the destructor twice and could switch debugging off while the other
            // scope still needs it.
            GatheringDebugScope(const GatheringDebugScope&) = delete;
            GatheringDebugScope& operator=(const GatheringDebugScope&) = delete;

            // Asked for anew on each call and possibly null, so callers test it before
            // enumerating.
            VQ::ScriptContextDebug* Debug() const { return m_context.GetDebugContext(); }

        private:
            VQ::ScriptContext& m_context;
            const bool m_wasOn;
        };
    } // namespace

    // A property "Speed" that can be read but not written gives "Speed [R/_]".
    VQStd::string LuaPropertySymbol::ToString() const { return Format("%s [%s/%s]", m_name.c_str(), m_canRead ? "R" : "_", m_canWrite ? "W" : "_"); }

    VQStd::string LuaMethodSymbol::ToString() const { return Format("%s(%s)", m_name.c_str(), m_debugArgumentInfo.c_str()); }

    // The temporary string from UuidText lives until the end of the full expression, so its
    // c_str() stays valid while Format runs.
    VQStd::string LuaClassSymbol::ToString() const { return Format("%s [%s]", m_name.c_str(), UuidText(m_typeId).c_str()); }

    VQStd::string LuaEBusSender::ToString() const
    {
        return Format("%s(%s) - [%s]", m_name.c_str(), m_debugArgumentInfo.c_str(), m_category.c_str());
    }

    VQStd::string LuaEBusSymbol::ToString() const
    {
        return Format("%s: canBroadcast(%s), canQueue(%s), hasHandler(%s)", m_name.c_str(), Bool(m_canBroadcast), Bool(m_canQueue), Bool(m_hasHandler));
    }

    // The record is described to the behavior context only; for other kinds of context the cast
    // gives null and nothing happens. The other four records follow the same pattern.
    void LuaPropertySymbol::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            ScriptValueType(behavior->Class<LuaPropertySymbol>("LuaPropertySymbol"))
                ->Property("name", Get<&LuaPropertySymbol::m_name>(), Set<&LuaPropertySymbol::m_name>())
                ->Property("canRead", Get<&LuaPropertySymbol::m_canRead>(), Set<&LuaPropertySymbol::m_canRead>())
                ->Property("canWrite", Get<&LuaPropertySymbol::m_canWrite>(), Set<&LuaPropertySymbol::m_canWrite>())
                ->Method("ToString", &LuaPropertySymbol::ToString)
                ->Attribute(Attributes::Operator, Attributes::OperatorType::ToString);
        }
    }

    void LuaMethodSymbol::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            ScriptValueType(behavior->Class<LuaMethodSymbol>("LuaMethodSymbol"))
                ->Property("name", Get<&LuaMethodSymbol::m_name>(), Set<&LuaMethodSymbol::m_name>())
                ->Property("debugArgumentInfo", Get<&LuaMethodSymbol::m_debugArgumentInfo>(), Set<&LuaMethodSymbol::m_debugArgumentInfo>())
                ->Method("ToString", &LuaMethodSymbol::ToString)
                ->Attribute(Attributes::Operator, Attributes::OperatorType::ToString);
        }
    }

    // The property and method lists are exposed as whole vectors, so each read of "properties" or
    // "methods" from script runs the getter that copies the list.
    void LuaClassSymbol::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            ScriptValueType(behavior->Class<LuaClassSymbol>("LuaClassSymbol"))
                ->Property("name", Get<&LuaClassSymbol::m_name>(), Set<&LuaClassSymbol::m_name>())
                ->Property("typeId", Get<&LuaClassSymbol::m_typeId>(), Set<&LuaClassSymbol::m_typeId>())
                ->Property("properties", Get<&LuaClassSymbol::m_properties>(), Set<&LuaClassSymbol::m_properties>())
                ->Property("methods", Get<&LuaClassSymbol::m_methods>(), Set<&LuaClassSymbol::m_methods>())
                ->Method("ToString", &LuaClassSymbol::ToString)
                ->Attribute(Attributes::Operator, Attributes::OperatorType::ToString);
        }
    }

    void LuaEBusSender::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            ScriptValueType(behavior->Class<LuaEBusSender>("LuaEBusSender"))
                ->Property("name", Get<&LuaEBusSender::m_name>(), Set<&LuaEBusSender::m_name>())
                ->Property("debugArgumentInfo", Get<&LuaEBusSender::m_debugArgumentInfo>(), Set<&LuaEBusSender::m_debugArgumentInfo>())
                ->Property("category", Get<&LuaEBusSender::m_category>(), Set<&LuaEBusSender::m_category>())
                ->Method("ToString", &LuaEBusSender::ToString)
                ->Attribute(Attributes::Operator, Attributes::OperatorType::ToString);
        }
    }

    void LuaEBusSymbol::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            ScriptValueType(behavior->Class<LuaEBusSymbol>("LuaEBusSymbol"))
                ->Property("name", Get<&LuaEBusSymbol::m_name>(), Set<&LuaEBusSymbol::m_name>())
                ->Property("canBroadcast", Get<&LuaEBusSymbol::m_canBroadcast>(), Set<&LuaEBusSymbol::m_canBroadcast>())
                ->Property("canQueue", Get<&LuaEBusSymbol::m_canQueue>(), Set<&LuaEBusSymbol::m_canQueue>())
                ->Property("hasHandler", Get<&LuaEBusSymbol::m_hasHandler>(), Set<&LuaEBusSymbol::m_hasHandler>())
                ->Property("senders", Get<&LuaEBusSymbol::m_senders>(), Set<&LuaEBusSymbol::m_senders>())
                ->Method("ToString", &LuaEBusSymbol::ToString)
                ->Attribute(Attributes::Operator, Attributes::OperatorType::ToString);
        }
    }

    void LuaSymbolsReporterSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        // Handles both kinds of context in one function: each cast below succeeds only for its own
        // kind. The records are reflected here because the component is their single entry point.
        LuaPropertySymbol::Reflect(context);
        LuaMethodSymbol::Reflect(context);
        LuaClassSymbol::Reflect(context);
        LuaEBusSender::Reflect(context);
        LuaEBusSymbol::Reflect(context);

        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // No fields are listed, so the cached lists are not part of the component's serialized
            // data.
            serialize->Class<LuaSymbolsReporterSystemComponent, VQ::Component>()->Version(0);
            // The vector types of all five records are registered by hand, since no serialized
            // field here mentions them. A new record type that is returned or held in a list needs
            // its own line.
            VQ::SerializeGenericTypeInfo<VQStd::vector<LuaPropertySymbol>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<VQStd::vector<LuaMethodSymbol>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<VQStd::vector<LuaClassSymbol>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<VQStd::vector<LuaEBusSender>>::GetGenericInfo()->Reflect(serialize);
            VQ::SerializeGenericTypeInfo<VQStd::vector<LuaEBusSymbol>>::GetGenericInfo()->Reflect(serialize);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // The four events return references to vectors of the records reflected above, under
            // the same scope and module as the records, so that script sees the bus and its
            // results together.
            behavior->EBus<LuaSymbolsReporterBus>("LuaSymbolsReporterBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Module, static_cast<const char*>("script"))
                ->Event("GetListOfClasses", &LuaSymbolsReporterRequests::GetListOfClasses)
                ->Event("GetListOfGlobalProperties", &LuaSymbolsReporterRequests::GetListOfGlobalProperties)
                ->Event("GetListOfGlobalFunctions", &LuaSymbolsReporterRequests::GetListOfGlobalFunctions)
                ->Event("GetListOfEBuses", &LuaSymbolsReporterRequests::GetListOfEBuses);
        }
    }

    void LuaSymbolsReporterSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(LuaSymbolsReporterSystemService));
    }

    void LuaSymbolsReporterSystemComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // The same id that GetProvidedServices reports, which declares a second provider of this
        // service incompatible. It also fits the bus, which admits a single handler.
        incompatible.push_back(VQ::Crc32(LuaSymbolsReporterSystemService));
    }

    void LuaSymbolsReporterSystemComponent::GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required)
    {
        // This dependency is what Deactivate relies on when it assumes that the script system goes
        // down later than this component.
        required.push_back(VQ::Crc32(ScriptService));
    }

    void LuaSymbolsReporterSystemComponent::Activate() { LuaSymbolsReporterBus::Handler::BusConnect(); }

    void LuaSymbolsReporterSystemComponent::Deactivate()
    {
        // The cached lists and index maps are left as they are, so a list that was already filled
        // is still served after a later activation.
        LuaSymbolsReporterBus::Handler::BusDisconnect();
        // The script system this component depends on goes down after it and deletes its contexts; after an
        // activation the context is asked for again rather than used from memory.
        m_scriptContext = nullptr;
    }

    VQ::ScriptContext* LuaSymbolsReporterSystemComponent::InitScriptContext()
    {
        // Only a successful lookup is remembered. While the result is null, the next request asks
        // again, so a call made too early does not block later ones.
        if (!m_scriptContext)
        {
            VQ::ScriptSystemRequestBus::BroadcastResult(m_scriptContext, &VQ::ScriptSystemRequests::GetContext, VQ::ScriptContextId(0));
        }
        return m_scriptContext;
    }

    // Fills the list through AddClass, AddMethod and AddProperty. Without a script context or
    // debug context it returns the empty list and reports nothing, and the next call tries again.
    // The reference is to the member itself and stays valid as long as the component does.
    const VQStd::vector<LuaClassSymbol>& LuaSymbolsReporterSystemComponent::GetListOfClasses()
    {
        if (!m_cachedClassSymbols.empty())
        {
            return m_cachedClassSymbols;
        }
        VQ::ScriptContext* context = InitScriptContext();
        if (!context)
        {
            return m_cachedClassSymbols;
        }
        // Has to stay alive through the enumeration, because the debug context may be deleted when
        // it ends. The records hold their own copies of the names, so they outlive it.
        const GatheringDebugScope debugging(*context);
        if (VQ::ScriptContextDebug* debug = debugging.Debug())
        {
            debug->EnumRegisteredClasses(&AddClass, &AddMethod, &AddProperty, this);
        }
        return m_cachedClassSymbols;
    }

    const VQStd::vector<LuaPropertySymbol>& LuaSymbolsReporterSystemComponent::GetListOfGlobalProperties()
    {
        // Emptiness is the only sign that nothing has been loaded. In a context without global
        // properties this list stays empty and each call enumerates the globals again.
        if (m_cachedGlobalPropertySymbols.empty())
        {
            LoadGlobalSymbols();
        }
        return m_cachedGlobalPropertySymbols;
    }

    const VQStd::vector<LuaMethodSymbol>& LuaSymbolsReporterSystemComponent::GetListOfGlobalFunctions()
    {
        if (m_cachedGlobalFunctionSymbols.empty())
        {
            LoadGlobalSymbols();
        }
        return m_cachedGlobalFunctionSymbols;
    }

    // Works like GetListOfClasses, with AddEBus and AddEBusSender as callbacks.
    const VQStd::vector<LuaEBusSymbol>& LuaSymbolsReporterSystemComponent::GetListOfEBuses()
    {
        if (!m_cachedEbusSymbols.empty())
        {
            return m_cachedEbusSymbols;
        }
        VQ::ScriptContext* context = InitScriptContext();
        if (!context)
        {
            return m_cachedEbusSymbols;
        }
        const GatheringDebugScope debugging(*context);
        if (VQ::ScriptContextDebug* debug = debugging.Debug())
        {
            debug->EnumRegisteredEBuses(&AddEBus, &AddEBusSender, this);
        }
        return m_cachedEbusSymbols;
    }

    // Fills both global lists in one enumeration and is called when either is empty. On failure
    // both lists are left untouched.
    void LuaSymbolsReporterSystemComponent::LoadGlobalSymbols()
    {
        VQ::ScriptContext* context = InitScriptContext();
        if (!context)
        {
            VQ_Error(LogName, false, "Invalid scriptContext");
            return;
        }
        const GatheringDebugScope debugging(*context);
        VQ::ScriptContextDebug* debug = debugging.Debug();
        if (!debug)
        {
            VQ_Error(LogName, false, "Invalid debugContext from scriptContext");
            return;
        }
        // One list may stay empty (a context without global properties): a reload fills only the empty one. The
        // other, which callers may be holding entries of, is set aside whole and put back, so that it neither lists a
        // global twice nor has its entries freed and made again.
        VQStd::vector<LuaMethodSymbol> keptFunctions;
        VQStd::vector<LuaPropertySymbol> keptProperties;
        // Both lists are empty from here on, so the callbacks append to a clean start. Say 40
        // functions are cached and no properties: the 40 are set aside, the enumeration delivers
        // 40 new ones, and the swap below brings the old 40 back while the new ones are freed on
        // return.
        keptFunctions.swap(m_cachedGlobalFunctionSymbols);
        keptProperties.swap(m_cachedGlobalPropertySymbols);
        debug->EnumRegisteredGlobals(&AddGlobalFunction, &AddGlobalProperty, this);
        // Swapping exchanges the buffers without moving the elements, so pointers to the old
        // entries are good again. An empty kept list means this one was missing, and the newly
        // gathered entries stay.
        if (!keptFunctions.empty())
        {
            m_cachedGlobalFunctionSymbols.swap(keptFunctions);
        }
        if (!keptProperties.empty())
        {
            m_cachedGlobalPropertySymbols.swap(keptProperties);
        }
    }

    // Starts a class record; its methods and properties are added by later callbacks. A null name
    // is stored as an empty string.
    bool LuaSymbolsReporterSystemComponent::AddClass(const char* name, const VQ::Uuid& typeId, void* userData)
    {
        auto* self = static_cast<LuaSymbolsReporterSystemComponent*>(userData);
        LuaClassSymbol symbol;
        symbol.m_name = name ? name : "";
        symbol.m_typeId = typeId;
        self->m_cachedClassSymbols.push_back(std::move(symbol));
        // The index is taken after the push, so the third class gets 3 - 1 = 2. If a type id comes
        // twice, emplace keeps the first index: both records are listed, but methods and
        // properties go to the first.
        self->m_classUuidToIndexMap.emplace(typeId, self->m_cachedClassSymbols.size() - 1);
        return true;
    }

    // Appends the method to the class already recorded under the type id. A null or unknown id is
    // reported as an error and returns false, and nothing is stored.
    bool LuaSymbolsReporterSystemComponent::AddMethod(const VQ::Uuid* classTypeId, const char* name, const char* debugArgumentInfo, void* userData)
    {
        auto* self = static_cast<LuaSymbolsReporterSystemComponent*>(userData);
        // A null id is mapped to end(), so it takes the same error path as an unknown one and is
        // never dereferenced.
        const auto found = classTypeId ? self->m_classUuidToIndexMap.find(*classTypeId) : self->m_classUuidToIndexMap.end();
        if (found == self->m_classUuidToIndexMap.end())
        {
            VQ_Error(LogName, false, "Can not add method [%s] because class uuid [%s] is not registered", name ? name : "",
                classTypeId ? UuidText(*classTypeId).c_str() : "");
            return false;
        }
        LuaMethodSymbol symbol;
        symbol.m_name = name ? name : "";
        symbol.m_debugArgumentInfo = debugArgumentInfo ? debugArgumentInfo : "";
        self->m_cachedClassSymbols[found->second].m_methods.push_back(std::move(symbol));
        return true;
    }

    bool LuaSymbolsReporterSystemComponent::AddProperty(const VQ::Uuid* classTypeId, const char* name, bool canRead, bool canWrite, void* userData)
    {
        auto* self = static_cast<LuaSymbolsReporterSystemComponent*>(userData);
        const auto found = classTypeId ? self->m_classUuidToIndexMap.find(*classTypeId) : self->m_classUuidToIndexMap.end();
        if (found == self->m_classUuidToIndexMap.end())
        {
            VQ_Error(LogName, false, "Can not add property [%s] because class uuid [%s] is not registered", name ? name : "",
                classTypeId ? UuidText(*classTypeId).c_str() : "");
            return false;
        }
        // Aggregate initialization follows the declaration order of LuaPropertySymbol. Read and
        // write are both bool, so reordering those members would swap them without a compile
        // error.
        self->m_cachedClassSymbols[found->second].m_properties.push_back(LuaPropertySymbol{ name ? name : "", canRead, canWrite });
        return true;
    }

    // Globals have no owner, so the class id is ignored and no index map is needed. Duplicates are
    // not filtered here; LoadGlobalSymbols prevents them by starting from an empty list.
    bool LuaSymbolsReporterSystemComponent::AddGlobalFunction(const VQ::Uuid*, const char* name, const char* debugArgumentInfo, void* userData)
    {
        auto* self = static_cast<LuaSymbolsReporterSystemComponent*>(userData);
        LuaMethodSymbol symbol;
        symbol.m_name = name ? name : "";
        symbol.m_debugArgumentInfo = debugArgumentInfo ? debugArgumentInfo : "";
        self->m_cachedGlobalFunctionSymbols.push_back(std::move(symbol));
        return true;
    }

    bool LuaSymbolsReporterSystemComponent::AddGlobalProperty(const VQ::Uuid*, const char* name, bool canRead, bool canWrite, void* userData)
    {
        auto* self = static_cast<LuaSymbolsReporterSystemComponent*>(userData);
        self->m_cachedGlobalPropertySymbols.push_back(LuaPropertySymbol{ name ? name : "", canRead, canWrite });
        return true;
    }

    // Starts a bus record with an empty sender list, which AddEBusSender fills later.
    bool LuaSymbolsReporterSystemComponent::AddEBus(const VQStd::string& name, bool canBroadcast, bool canQueue, bool hasHandler, void* userData)
    {
        auto* self = static_cast<LuaSymbolsReporterSystemComponent*>(userData);
        LuaEBusSymbol symbol;
        symbol.m_name = name;
        symbol.m_canBroadcast = canBroadcast;
        symbol.m_canQueue = canQueue;
        symbol.m_hasHandler = hasHandler;
        self->m_cachedEbusSymbols.push_back(std::move(symbol));
        // Buses are keyed by name, as AddEBusSender receives no other identification. For a
        // repeated name the first index stays, so senders go to the first record.
        self->m_ebusNameToIndexMap.emplace(name, self->m_cachedEbusSymbols.size() - 1);
        return true;
    }

    bool LuaSymbolsReporterSystemComponent::AddEBusSender(
        const VQStd::string& ebusName, const VQStd::string& senderName, const VQStd::string& debugArgumentInfo, const VQStd::string& category, void* userData)
    {
        auto* self = static_cast<LuaSymbolsReporterSystemComponent*>(userData);
        const auto found = self->m_ebusNameToIndexMap.find(ebusName);
        if (found == self->m_ebusNameToIndexMap.end())
        {
            VQ_Error(LogName, false, "Can not add ebus sender [%s] because ebus [%s] is not registered", senderName.c_str(), ebusName.c_str());
            return false;
        }
        // All three members are strings, so their order here must match the declaration of
        // LuaEBusSender; a mix-up would compile.
        self->m_cachedEbusSymbols[found->second].m_senders.push_back(LuaEBusSender{ senderName, debugArgumentInfo, category });
        return true;
    }
} // namespace VqToolsFramework::Script
