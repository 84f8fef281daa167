// Reflected event buses in Lua: the bus table with its broadcast and event
// sub-tables and handler creation, the script handler object that owns a
// native behavior handler, and the generic hook that routes every event the
// bus delivers into the script table's function of the same name; and
// functions queued on a bus with their arguments, run when its queue runs.

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBusHandler.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Script/ScriptMarshal.h>
#include <VqCore/Serialization/Locale.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace VQ
{
    namespace
    {
        constexpr const char* HandlerMetatableName = "LuaEBusHandlerMetatable";

        struct QueueTarget
        {
            lua_State* m_state = nullptr;
            //! The registry references of the calls queued and not run yet.
            std::unordered_set<int> m_queued;
        };

        struct QueueTargets
        {
            std::mutex m_mutex;
            std::unordered_map<std::uint64_t, QueueTarget> m_states;
            std::uint64_t m_last = 0;
        };

        //! Never destroyed: a context closed while the program ends still finds it.
        QueueTargets& Targets()
        {
            static QueueTargets* const targets = new QueueTargets;
            return *targets;
        }

        void ReportError(lua_State* l, const char* format, auto... args)
        {
            Internal::LuaReport(l, ScriptContext::ErrorType::Error, true, format, args...);
        }

        bool HasAddress(const BehaviorEBus* bus) { return !bus->m_idParam.m_typeId.IsNull(); }
    } // namespace

    class LuaEBusHandler
    {
    public:
        struct EventBinding
        {
            int m_function = -1;
            VQStd::vector<LuaToStackFunction> m_pushers;
            LuaFromStackFunction m_resultFromLua = nullptr;
            BehaviorClass* m_resultClass = nullptr;
            LuaEBusHandler* m_owner = nullptr;
        };

        //! Made on the calling thread, whose stack holds the table; kept on the main state, since events come
        //! when a coroutine the handler was made in may have ended and been collected, or wait in a yield.
        LuaEBusHandler(lua_State* l, BehaviorContext* context, BehaviorEBus* bus, int tableIndex)
            : m_lua(Internal::LuaMainThread(l))
            , m_context(context)
            , m_bus(bus)
            , m_impl(Internal::LuaImpl(l))
        {
            if (m_impl)
            {
                m_impl->m_busHandlers.insert(this);
            }
            BehaviorArgument result;
            result.Set(*bus->m_createHandler->GetResult());
            result.m_value = &m_handler;
            bus->m_createHandler->Call(VQStd::span<BehaviorArgument>(), &result);
            if (m_handler)
            {
                BindEvents(l, tableIndex);
            }
        }

        ~LuaEBusHandler() { Release(); }

        //! Its bus is being removed from reflection: the handler is released while the bus's record still
        //! exists and stays behind inert, on a record of no bus.
        void ReleaseFromRemovedBus()
        {
            static BehaviorEBus* const s_noBus = new BehaviorEBus();
            Release();
            m_bus = s_noBus;
        }

        //! What collection does; the object stays behind inert. A script may call the metatable's __gc
        //! itself, as often as it likes, before the collector calls it once more.
        void Release()
        {
            if (m_scriptTable != -1)
            {
                Internal::LuaReleaseCached(m_lua, m_scriptTable);
                m_scriptTable = -1;
            }
            for (EventBinding* binding : m_bindings)
            {
                Internal::LuaReleaseCached(m_lua, binding->m_function);
                delete binding;
            }
            VQStd::vector<EventBinding*>().swap(m_bindings);
            if (m_handler && m_bus->m_destroyHandler)
            {
                BehaviorArgument argument;
                argument.Set(*m_bus->m_destroyHandler->GetArgument(0));
                argument.m_value = &m_handler;
                m_bus->m_destroyHandler->Call(VQStd::span<BehaviorArgument>(&argument, 1));
            }
            m_handler = nullptr;
            // Nothing is left for a removed bus to release, and the collector frees the memory without running
            // a destructor: a listed pointer would outlive the object.
            if (m_impl)
            {
                m_impl->m_busHandlers.erase(this);
                m_impl = nullptr;
            }
        }

        //! Binds the metatable chain first, deepest first, so the script table's own functions win. A table met
        //! again in the chain (a table that is its own metatable, or two that are each other's) ends the chain
        //! there. The chain is walked without recursion: a script makes it as deep as its memory allows.
        void BindEvents(lua_State* l, int tableIndex)
        {
            tableIndex = lua_absindex(l, tableIndex);
            // The chain, the script's table first, in a table of its own; the current level above it.
            if (!lua_checkstack(l, 4))
            {
                return;
            }
            lua_createtable(l, 1, 0);
            const int chainIndex = lua_gettop(l);
            std::unordered_set<const void*> seen;
            lua_Integer depth = 0;
            lua_pushvalue(l, tableIndex);
            for (;;)
            {
                seen.insert(lua_topointer(l, -1));
                lua_pushvalue(l, -1);
                lua_rawseti(l, chainIndex, ++depth);
                if (!lua_getmetatable(l, -1))
                {
                    lua_pop(l, 1);
                    break;
                }
                lua_remove(l, -2);
                if (!lua_istable(l, -1) || seen.count(lua_topointer(l, -1)) != 0)
                {
                    lua_pop(l, 1);
                    break;
                }
            }
            for (lua_Integer level = depth; level >= 1; --level)
            {
                lua_rawgeti(l, chainIndex, level);
                BindTable(l, lua_gettop(l));
                lua_pop(l, 1);
            }
            lua_pop(l, 1);
        }

        //! Binds the functions of one table of the chain; the table becomes the cached script table.
        void BindTable(lua_State* l, int tableIndex)
        {
            if (m_scriptTable != -1)
            {
                Internal::LuaReleaseCached(l, m_scriptTable);
            }
            m_scriptTable = Internal::LuaCacheValue(l, tableIndex);
            const BehaviorEBusHandler::EventArray& events = m_handler->GetEvents();
            lua_pushnil(l);
            while (lua_next(l, tableIndex))
            {
                if (lua_type(l, -2) == LUA_TSTRING && lua_isfunction(l, -1))
                {
                    const char* name = lua_tostring(l, -2);
                    for (std::size_t i = 0; i < events.size(); ++i)
                    {
                        if (events[i].m_name && std::strcmp(events[i].m_name, name) == 0)
                        {
                            BindEvent(l, static_cast<int>(i), events[i]);
                            break;
                        }
                    }
                }
                lua_pop(l, 1);
            }
        }

        //! The cache table is weak: the handler object keeps its script table and the bound functions alive
        //! through its user value, a table that holds them, so that they live exactly as long as it does.
        void Anchor(lua_State* l, int userDataIndex)
        {
            userDataIndex = lua_absindex(l, userDataIndex);
            lua_createtable(l, static_cast<int>(m_bindings.size()) + 1, 0);
            Internal::LuaLoadCached(l, m_scriptTable);
            lua_rawseti(l, -2, 1);
            lua_Integer slot = 2;
            for (const EventBinding* binding : m_bindings)
            {
                Internal::LuaLoadCached(l, binding->m_function);
                lua_rawseti(l, -2, slot++);
            }
            lua_setiuservalue(l, userDataIndex, 1);
        }

        static void OnEventGenericHook(
            void* userData, const char*, int, BehaviorArgument* result, int numArguments, BehaviorArgument* arguments)
        {
            auto* binding = static_cast<EventBinding*>(userData);
            LuaEBusHandler* owner = binding->m_owner;
            lua_State* l = owner->m_lua;
            ScriptContext* context = ScriptContext::FromNativeContext(l);
            // Lua would run on this thread beside whatever the owner runs in the same state.
            if (context && !context->DebugIsCallingThreadTheOwner())
            {
                VQ_Assert(false, "Lua EBus handler called from a non-owner thread.");
                return;
            }
            if (numArguments != static_cast<int>(binding->m_pushers.size()))
            {
                ReportError(l, "Number of parameters required (%d) and arguments provided (%d) should match!", numArguments,
                    static_cast<int>(binding->m_pushers.size()));
                return;
            }
            Internal::LuaLoadCached(l, binding->m_function);
            if (!lua_isfunction(l, -1))
            {
                VQ_Error("ScriptContext", false, "Internal Error: Callback bound to invalid function (%s)", luaL_typename(l, -1));
                lua_pop(l, 1);
                return;
            }
            Internal::LuaLoadCached(l, owner->m_scriptTable);
            if (!lua_istable(l, -1))
            {
                VQ_Error("ScriptContext", false, "Internal Error: Callback bound to invalid function. Script: %s: function type: %s",
                    owner->m_handler->GetScriptPath().c_str(), luaL_typename(l, -1));
                lua_pop(l, 2);
                return;
            }
            for (int i = 0; i < numArguments; ++i)
            {
                if (binding->m_pushers[static_cast<std::size_t>(i)])
                {
                    binding->m_pushers[static_cast<std::size_t>(i)](l, arguments[i]);
                }
                else
                {
                    lua_pushnil(l);
                }
            }
            // The script may release its handler inside the call, and with it this binding: what the answer
            // needs is taken now.
            const LuaFromStackFunction resultFromLua = binding->m_resultFromLua;
            BehaviorClass* const resultClass = binding->m_resultClass;
            if (Internal::LuaSafeCall(l, numArguments + 1, result ? 1 : 0) && result)
            {
                if (resultFromLua)
                {
                    // Lua turns a number answered for a text, or a text for a number, with the thread's
                    // locale; the call's own "C" locale ended with the call.
                    Locale::ScopedSerializationLocale locale;
                    resultFromLua(l, -1, *result, resultClass, nullptr);
                }
                lua_pop(l, 1);
            }
        }

        lua_State* m_lua = nullptr;
        BehaviorContext* m_context = nullptr;
        BehaviorEBus* m_bus = nullptr;
        //! The context that keeps the handler listed, so that a removed bus finds its handlers.
        ScriptContextImpl* m_impl = nullptr;
        BehaviorEBusHandler* m_handler = nullptr;
        int m_scriptTable = -1;
        VQStd::vector<EventBinding*> m_bindings;

    private:
        //! The function on top of the stack becomes the event's script side.
        void BindEvent(lua_State* l, int index, const BehaviorEBusHandler::BusForwarderEvent& event)
        {
            auto* binding = new EventBinding();
            binding->m_owner = this;
            binding->m_function = Internal::LuaCacheValue(l, -1);
            for (std::size_t p = 1; p < event.m_parameters.size(); ++p)
            {
                BehaviorClass* behaviorClass = nullptr;
                binding->m_pushers.push_back(ToLuaStack(m_context, &event.m_parameters[p], nullptr, behaviorClass));
            }
            if (!event.m_parameters.empty() && event.m_parameters[0].m_typeId != VqTypeInfo<void>::Uuid())
            {
                binding->m_resultFromLua = FromLuaStack(m_context, &event.m_parameters[0], binding->m_resultClass);
            }
            m_bindings.push_back(binding);
            m_handler->InstallGenericHook(index, &OnEventGenericHook, binding);
        }
    };

    namespace
    {
        LuaEBusHandler* HandlerArgument(lua_State* l)
        {
            // Compared with the registry's copy: the global is the script's to change, and a handler's
            // functions given another userdata must not take it for a handler.
            return static_cast<LuaEBusHandler*>(luaL_testudata(l, 1, HandlerMetatableName));
        }

        //! Converts the id at the index into the argument; false with the report when it does not convert.
        bool ReadBusId(lua_State* l, int index, LuaEBusHandler& handler, BehaviorArgument& id, ScriptContext::StackVariableAllocator& scratch,
            const char* format)
        {
            BehaviorClass* idClass = nullptr;
            LuaFromStackFunction read = FromLuaStack(handler.m_context, &handler.m_bus->m_idParam, idClass);
            id.Set(handler.m_bus->m_idParam);
            if (!read || !read(l, index, id, idClass, &scratch))
            {
                ReportError(l, format, luaL_typename(l, index), handler.m_bus->m_idParam.m_name ? handler.m_bus->m_idParam.m_name : "");
                return false;
            }
            return true;
        }

        void DestroyScratchId(BehaviorContext* context, BehaviorArgument& id, ScriptContext::StackVariableAllocator& scratch)
        {
            BehaviorClass* idClass = context ? context->FindClassByTypeId(id.m_typeId) : nullptr;
            if (idClass && idClass->m_destructor && (id.m_traits & BehaviorParameter::Pointer) == 0 && id.m_value &&
                Internal::IsInStackVariables(scratch, id.m_value))
            {
                idClass->m_destructor(id.m_value, idClass->m_userData);
            }
        }

        int HandlerConnect(lua_State* l)
        {
            if (lua_gettop(l) < 1)
            {
                ReportError(l, "Connect function called on bus handler without any arguments, please update with correct syntax (likely using . "
                               "instead of : on bus with no ID) (Bad: handler.Connect(), Good: handler:Connect())");
                return 0;
            }
            LuaEBusHandler* handler = HandlerArgument(l);
            if (!handler)
            {
                ReportError(l, "Connect function called on bus handler without the handler as first argument, please update with correct syntax "
                               "(likely using . instead of : on handler) (Bad: handler.Connect(id), Good: handler:Connect(id)");
                return 0;
            }
            if (!handler->m_handler)
            {
                return 0;
            }
            if (!HasAddress(handler->m_bus))
            {
                handler->m_handler->Connect(nullptr);
                return 0;
            }
            if (lua_gettop(l) < 2)
            {
                ReportError(l, "Connect function called without address ID parameter on bus that expects one, please provide address! (e.g., "
                               "handler:Connect(self.entityId) for component buses)");
                return 0;
            }
            ScriptContext::StackVariableAllocator scratch;
            BehaviorArgument id;
            if (!ReadBusId(l, 2, *handler, id, scratch, "Connect function called with address ID of type %s, when type %s was expected."))
            {
                lua_pushnil(l);
                return 1;
            }
            handler->m_handler->Connect(&id);
            DestroyScratchId(handler->m_context, id, scratch);
            return 0;
        }

        int HandlerDisconnect(lua_State* l)
        {
            if (lua_gettop(l) < 1)
            {
                ReportError(l, "Disconnect function called on bus handler without any arguments, please update with correct syntax (likely using "
                               ". instead of : on handler) (Bad: handler.Disconnect(), Good: handler:Disconnect())");
                return 0;
            }
            LuaEBusHandler* handler = HandlerArgument(l);
            if (!handler)
            {
                ReportError(l, "Disconnect function called on bus handler without the handler as first argument, please update with correct "
                               "syntax (likely using . instead of : on handler) (Expected: handler:Disconnect())");
                return 0;
            }
            if (handler->m_handler)
            {
                handler->m_handler->Disconnect(nullptr);
            }
            return 0;
        }

        int HandlerIsConnected(lua_State* l)
        {
            LuaEBusHandler* handler = nullptr;
            if (lua_gettop(l) < 1)
            {
                ReportError(l, "IsConnected function called on an EBus handler without 'self' parameter, please update to the correct syntax, "
                               "e.g. myHandler:IsConnected()");
            }
            else if (!(handler = HandlerArgument(l)))
            {
                ReportError(l, "IsConnected function called on an EBus handler without the handler as the first argument, please update to the "
                               "correct syntax, e.g. handler:IsConnected()");
            }
            lua_pushboolean(l, handler && handler->m_handler && handler->m_handler->IsConnected());
            return 1;
        }

        int HandlerIsConnectedId(lua_State* l)
        {
            bool connected = false;
            LuaEBusHandler* handler = nullptr;
            if (lua_gettop(l) < 1)
            {
                ReportError(l, "IsConnectedId function called on an EBus handler without 'self' parameter, please update to the correct syntax, "
                               "e.g. myHandler:IsConnected(some_id)");
            }
            else if (!(handler = HandlerArgument(l)))
            {
                ReportError(l, "IsConnectedId function called on an EBus handler without the handler as the first argument, please update to "
                               "the correct syntax, e.g. handler:IsConnectedId(some_id)");
            }
            else if (lua_gettop(l) < 2)
            {
                ReportError(l, "IsConnectedId expects an argument of Id with which the handler of interest was connected with.");
            }
            else if (!HasAddress(handler->m_bus))
            {
                ReportError(l, "IsConnectedId function called on an EBus handler that was initially connected without an Id. Please use "
                               "IsConnected() instead.");
            }
            else if (handler->m_handler)
            {
                ScriptContext::StackVariableAllocator scratch;
                BehaviorArgument id;
                if (ReadBusId(l, 2, *handler, id, scratch, "IsConnectedId function called with address Id of type %s, when type %s was expected."))
                {
                    connected = handler->m_handler->IsConnectedId(&id);
                    DestroyScratchId(handler->m_context, id, scratch);
                }
            }
            lua_pushboolean(l, connected);
            return 1;
        }

        int HandlerCollect(lua_State* l)
        {
            if (LuaEBusHandler* handler = HandlerArgument(l))
            {
                // Released, not destroyed: the userdata's memory goes with the collector, and the vector left
                // empty holds nothing.
                handler->Release();
            }
            return 0;
        }

        int CreateHandler(lua_State* l)
        {
            auto* context = static_cast<BehaviorContext*>(lua_touserdata(l, lua_upvalueindex(1)));
            auto* bus = static_cast<BehaviorEBus*>(lua_touserdata(l, lua_upvalueindex(2)));
            bool connect = lua_toboolean(l, lua_upvalueindex(6)) != 0;
            const char* function = connect ? "Connect" : "CreateHandler";
            const int count = lua_gettop(l);
            if (count < 1)
            {
                ReportError(l,
                    "Bus function %s called without any arguments, please update with correct syntax (likely forgot to pass 'self'/handling "
                    "table) (Bad: BusName.%s(), Good: BusName.%s(self))",
                    function, function, function);
                lua_pushnil(l);
                return 1;
            }
            if (!lua_istable(l, 1))
            {
                ReportError(l,
                    "Bus function %s called without lua table as first argument, please update with correct syntax (likely forgot to pass "
                    "'self'/handling table) (Bad: BusName.%s(), Good: BusName.%s(self))",
                    function, function, function);
                lua_pushnil(l);
                return 1;
            }
            if (!connect && HasAddress(bus) && count != 1)
            {
                Internal::LuaReport(l, ScriptContext::ErrorType::Warning, true,
                    "CreateHandler function called with busId. Please change instances of BusName.CreateHandler(<table>, <id>) to "
                    "BusName.Connect(<table>, <id>) to avoid loss of functionality in future releases!");
                connect = true;
            }
            ScriptContext::StackVariableAllocator scratch;
            BehaviorArgument id;
            if (connect && HasAddress(bus))
            {
                if (count == 1)
                {
                    ReportError(l, "Connect function called without address ID parameter on bus that expects one, please provide address! (e.g., "
                                   "BusName.Connect(self, self.entityId) for component buses)");
                    lua_pushnil(l);
                    return 1;
                }
                auto read = reinterpret_cast<LuaFromStackFunction>(lua_touserdata(l, lua_upvalueindex(4)));
                auto* idClass = static_cast<BehaviorClass*>(lua_touserdata(l, lua_upvalueindex(5)));
                id.Set(bus->m_idParam);
                if (!read || !read(l, 2, id, idClass, &scratch))
                {
                    ReportError(l, "Connect function called with address ID of type %s, when type %s was expected.", luaL_typename(l, 2),
                        bus->m_idParam.m_name ? bus->m_idParam.m_name : "");
                    lua_pushnil(l);
                    return 1;
                }
            }
            if (!bus->m_createHandler)
            {
                ReportError(l, "Create Handler called on a non-reflected class. Please reflect an appropriate EBusHandler into the BehaviorContext "
                               "in order to successfully create the EBusHandler.");
                lua_pushnil(l);
                return 1;
            }
            void* storage = lua_newuserdatauv(l, sizeof(LuaEBusHandler), 1);
            auto* handler = new (storage) LuaEBusHandler(l, context, bus, 1);
            handler->Anchor(l, -1);
            lua_pushvalue(l, lua_upvalueindex(3));
            lua_setmetatable(l, -2);
            if (connect && handler->m_handler)
            {
                handler->m_handler->Connect(HasAddress(bus) ? &id : nullptr);
                DestroyScratchId(context, id, scratch);
            }
            return 1;
        }

        //! A sub-table of method closures, set into the bus table only when it got an entry.
        //! Lua keeps at most this many upvalues: the queued function and its arguments.
        constexpr int MaxQueuedValues = 255;

        //! Carries a queued function and its arguments as upvalues; never called.
        int QueuedCallHolder(lua_State*) { return 0; }

        //! Runs a queued call: the holder's upvalues are the function and its arguments. The call carries the
        //! number of its context, not the state: a context closed before the queue runs leaves nothing to run.
        void RunQueuedFunction(void* target, int reference)
        {
            lua_State* l = Internal::TakeQueuedCall(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(target)), reference);
            if (!l)
            {
                return; // the reference went when its context closed
            }
            lua_rawgeti(l, LUA_REGISTRYINDEX, reference);
            luaL_unref(l, LUA_REGISTRYINDEX, reference);
            const int holder = lua_gettop(l);
            // The queue runs outside any Lua call, where the stack has room only for a few values: it grows
            // for the function, its arguments and the error handler of the protected call.
            if (!lua_checkstack(l, MaxQueuedValues + 1))
            {
                VQ_Error("Script", false, "No stack space to run a queued function.");
                lua_pop(l, 1);
                return;
            }
            int count = 0;
            while (count < MaxQueuedValues && lua_getupvalue(l, holder, count + 1))
            {
                ++count;
            }
            lua_remove(l, holder);
            if (count > 0)
            {
                Internal::LuaSafeCall(l, count - 1, 0);
            }
        }

        //! "QueueFunction" of a bus table: queues the function with the arguments after it.
        int QueueFunction(lua_State* l)
        {
            if (!lua_isfunction(l, 1))
            {
                return 0;
            }
            auto* bus = static_cast<BehaviorEBus*>(lua_touserdata(l, lua_upvalueindex(1)));
            // Cut to what a closure keeps, the call would run with its last arguments missing.
            if (lua_gettop(l) > MaxQueuedValues)
            {
                ReportError(l, "QueueFunction called with %d arguments after the function; at most %d can be queued", lua_gettop(l) - 1,
                    MaxQueuedValues - 1);
                return 0;
            }
            lua_pushcclosure(l, &QueuedCallHolder, lua_gettop(l));
            int reference = luaL_ref(l, LUA_REGISTRYINDEX);
            ScriptContextImpl* impl = Internal::LuaImpl(l);
            if (!impl || impl->m_queueTarget == 0)
            {
                luaL_unref(l, LUA_REGISTRYINDEX, reference);
                return 0;
            }
            // Known to the target until it runs, so that a context closing releases what it queued and never ran.
            Internal::AddQueuedCall(impl->m_queueTarget, reference);
            BehaviorEBus::QueueFunctionType run = &RunQueuedFunction;
            void* target = reinterpret_cast<void*>(static_cast<std::uintptr_t>(impl->m_queueTarget));
            BehaviorArgument arguments[3];
            void* values[3] = { &run, &target, &reference };
            for (int i = 0; i < 3; ++i)
            {
                arguments[i].Set(*bus->m_queueFunction->GetArgument(static_cast<std::size_t>(i)));
                arguments[i].m_value = values[i];
            }
            bus->m_queueFunction->Call(VQStd::span<BehaviorArgument>(arguments, 3));
            return 0;
        }

        void AddSenderTable(ScriptContextImpl& impl, BehaviorEBus* bus, const char* field, BehaviorMethod* BehaviorEBusEventSender::* sender)
        {
            lua_State* l = impl.m_lua;
            lua_newtable(l);
            bool any = false;
            for (auto& [name, event] : bus->m_events)
            {
                BehaviorMethod* method = event.*sender;
                if (!method || Internal::FindBehaviorAttribute(event.m_attributes, Script::Attributes::Ignore) ||
                    Internal::FindBehaviorAttribute(method->m_attributes, Script::Attributes::Ignore))
                {
                    continue;
                }
                lua_pushstring(l, impl.ScriptName(name.c_str()));
                impl.BindMethodOnStack(impl.m_context, method);
                lua_rawset(l, -3);
                any = true;
            }
            if (any)
            {
                lua_setfield(l, -2, field);
            }
            else
            {
                lua_pop(l, 1);
            }
        }
    } // namespace

    void ScriptContextImpl::CreateEBusHandlerMetatable()
    {
        // Kept in the registry, where scripts cannot replace it; the global is a copy for scripts to use.
        if (!luaL_newmetatable(m_lua, HandlerMetatableName))
        {
            lua_pop(m_lua, 1);
            return;
        }
        lua_pushnil(m_lua);
        lua_setfield(m_lua, -2, "__name"); // the table holds its functions and nothing else
        const luaL_Reg functions[] = { { "__gc", &HandlerCollect }, { "Connect", &HandlerConnect }, { "Disconnect", &HandlerDisconnect },
            { "IsConnected", &HandlerIsConnected }, { "IsConnectedId", &HandlerIsConnectedId }, { nullptr, nullptr } };
        luaL_setfuncs(m_lua, functions, 0);
        lua_pushvalue(m_lua, -1);
        lua_setfield(m_lua, -2, "__index");
        Internal::vqlua_setglobal(m_lua, HandlerMetatableName);
    }

    void ScriptContextImpl::OnAddEBus(const char* name, BehaviorEBus* bus)
    {
        if (!Internal::IsAvailableInLua(bus->m_attributes))
        {
            return;
        }
        lua_State* l = m_lua;
        lua_newtable(l);
        const bool noBroadcast = Internal::FindBehaviorAttribute(bus->m_attributes, Script::Attributes::DisallowBroadcast) != nullptr;
        if (!noBroadcast)
        {
            AddSenderTable(*this, bus, "Broadcast", &BehaviorEBusEventSender::m_broadcast);
        }
        AddSenderTable(*this, bus, "Event", &BehaviorEBusEventSender::m_event);
        if (!noBroadcast)
        {
            AddSenderTable(*this, bus, "QueueBroadcast", &BehaviorEBusEventSender::m_queueBroadcast);
        }
        AddSenderTable(*this, bus, "QueueEvent", &BehaviorEBusEventSender::m_queueEvent);

        if (bus->m_queueFunction && bus->m_queueFunction->GetNumArguments() == 3)
        {
            lua_pushlightuserdata(l, bus);
            lua_pushcclosure(l, &QueueFunction, 1);
            lua_setfield(l, -2, "QueueFunction");
        }
        BehaviorClass* idClass = nullptr;
        LuaFromStackFunction idReader = HasAddress(bus) ? FromLuaStack(m_context, &bus->m_idParam, idClass) : nullptr;
        for (const bool connect : { false, true })
        {
            lua_pushlightuserdata(l, m_context);
            lua_pushlightuserdata(l, bus);
            luaL_getmetatable(l, HandlerMetatableName);
            lua_pushlightuserdata(l, reinterpret_cast<void*>(idReader));
            lua_pushlightuserdata(l, idClass);
            lua_pushboolean(l, connect);
            lua_pushcclosure(l, &CreateHandler, 6);
            lua_setfield(l, -2, connect ? "Connect" : "CreateHandler");
        }
        if (bus->m_getCurrentId)
        {
            BindMethodOnStack(m_context, bus->m_getCurrentId);
            lua_setfield(l, -2, "GetCurrentBusId");
        }
        Internal::vqlua_setglobal(l, ScriptName(name));
    }

    void ScriptContextImpl::DetachEBusHandlers()
    {
        // A state the context does not own outlives it with the handlers in it: they must not reach back.
        for (LuaEBusHandler* handler : m_busHandlers)
        {
            handler->m_impl = nullptr;
        }
        m_busHandlers.clear();
    }

    void ScriptContextImpl::OnRemoveEBus(const char* name, BehaviorEBus* bus)
    {
        // The bus record and its methods are destroyed once this returns; scripts may still hold its functions
        // and its handlers.
        std::unordered_set<const BehaviorMethod*> destroyed;
        for (const BehaviorMethod* method : { bus->m_createHandler, bus->m_destroyHandler, bus->m_queueFunction, bus->m_getCurrentId })
        {
            destroyed.insert(method);
        }
        for (const auto& [eventName, sender] : bus->m_events)
        {
            for (const BehaviorMethod* method : { sender.m_broadcast, sender.m_event, sender.m_queueBroadcast, sender.m_queueEvent })
            {
                for (; method && destroyed.insert(method).second; method = method->m_nextOverload)
                {
                }
            }
        }
        destroyed.erase(nullptr);
        RetireCallers(destroyed);
        for (LuaEBusHandler* handler : std::vector<LuaEBusHandler*>(m_busHandlers.begin(), m_busHandlers.end()))
        {
            if (m_busHandlers.count(handler) != 0 && handler->m_bus == bus)
            {
                handler->ReleaseFromRemovedBus();
            }
        }
        lua_pushnil(m_lua);
        Internal::vqlua_setglobal(m_lua, ScriptName(name));
    }

    namespace Internal
    {
        std::uint64_t OpenQueueTarget(lua_State* mainState)
        {
            QueueTargets& targets = Targets();
            const std::lock_guard<std::mutex> lock(targets.m_mutex);
            const std::uint64_t target = ++targets.m_last;
            targets.m_states[target].m_state = mainState;
            return target;
        }

        void CloseQueueTarget(std::uint64_t target)
        {
            QueueTarget closed;
            {
                QueueTargets& targets = Targets();
                const std::lock_guard<std::mutex> lock(targets.m_mutex);
                const auto found = targets.m_states.find(target);
                if (found == targets.m_states.end())
                {
                    return;
                }
                closed = std::move(found->second);
                targets.m_states.erase(found);
            }
            // A state the context does not own lives on: the calls it will never run let go of what they hold.
            for (const int reference : closed.m_queued)
            {
                luaL_unref(closed.m_state, LUA_REGISTRYINDEX, reference);
            }
        }

        lua_State* FindQueueTarget(std::uint64_t target)
        {
            QueueTargets& targets = Targets();
            const std::lock_guard<std::mutex> lock(targets.m_mutex);
            const auto found = targets.m_states.find(target);
            return found == targets.m_states.end() ? nullptr : found->second.m_state;
        }

        void AddQueuedCall(std::uint64_t target, int reference)
        {
            QueueTargets& targets = Targets();
            const std::lock_guard<std::mutex> lock(targets.m_mutex);
            const auto found = targets.m_states.find(target);
            if (found != targets.m_states.end())
            {
                found->second.m_queued.insert(reference);
            }
        }

        lua_State* TakeQueuedCall(std::uint64_t target, int reference)
        {
            QueueTargets& targets = Targets();
            const std::lock_guard<std::mutex> lock(targets.m_mutex);
            const auto found = targets.m_states.find(target);
            if (found == targets.m_states.end() || found->second.m_queued.erase(reference) == 0)
            {
                return nullptr;
            }
            return found->second.m_state;
        }
    } // namespace Internal
} // namespace VQ
