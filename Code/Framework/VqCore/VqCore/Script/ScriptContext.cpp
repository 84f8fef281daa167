#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptContextDebug.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/LuaCaller.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Script/ScriptMarshal.h>
#include <VqCore/Script/ScriptProperty.h>
#include <VqCore/Script/ScriptSandbox.h>
#include <VqCore/Script/ScriptPropertyTable.h>
#include <VqCore/Serialization/Locale.h>

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

namespace VQ
{
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Script::Attributes::StorageType>)
    {
        static const Uuid s_id = Uuid::CreateString("{2E5B6C1D-7F3A-4B8E-9D21-C4A7F0E8B613}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Script::Attributes::StorageType>)
    {
        return TypeNameString("VQ::Script::Attributes::StorageType");
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<Script::Attributes::OperatorType>)
    {
        static const Uuid s_id = Uuid::CreateString("{9A4D3F72-1B6E-4C05-8E3A-D7B2C9F1046E}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<Script::Attributes::OperatorType>)
    {
        return TypeNameString("VQ::Script::Attributes::OperatorType");
    }

    namespace
    {
        void* LuaAllocate(void* userData, void* block, std::size_t, std::size_t newSize)
        {
            auto* allocator = static_cast<IAllocator*>(userData);
            if (newSize != 0)
            {
                return allocator->reallocate(block, newSize, 16);
            }
            if (block)
            {
                allocator->deallocate(block);
            }
            return nullptr;
        }

        int LuaRequireSearcher(lua_State* l)
        {
            auto* context = static_cast<ScriptContext*>(lua_touserdata(l, lua_upvalueindex(1)));
            auto* hook = static_cast<ScriptContext::RequireHook*>(lua_touserdata(l, lua_upvalueindex(2)));
            const char* name = lua_tostring(l, -1);
            // The error hook may have destroyed the context during the call still running: the state no
            // longer names it, and its require hook must not be handed the freed context.
            if (!ScriptContext::FromNativeContext(l))
            {
                lua_pushfstring(l, "no script context to load '%s'", name ? name : "");
                return 1;
            }
            if (!hook || !*hook)
            {
                VQ_Assert(false, "Bad function call!");
                return 0;
            }
            return (*hook)(l, context, name ? name : "");
        }

        int LuaRequireHookGc(lua_State* l)
        {
            auto* hook = static_cast<ScriptContext::RequireHook*>(lua_touserdata(l, 1));
            std::destroy_at(hook);
            return 0;
        }

        struct StreamReader
        {
            IO::GenericStream* m_stream = nullptr;
            u64 m_left = 0;
            u64 m_read = 0;
            //! The stream gave fewer bytes than its length promised.
            bool m_cut = false;
            char m_buffer[1024];
        };

        void AppendNumber(VQStd::string& text, u64 value)
        {
            char digits[24];
            const auto [end, error] = std::to_chars(digits, digits + sizeof(digits), value);
            text.append(digits, error == std::errc() ? end : digits);
        }

        const char* ReadStreamBlock(lua_State*, void* data, std::size_t* size)
        {
            auto* reader = static_cast<StreamReader*>(data);
            *size = 0;
            if (reader->m_left == 0)
            {
                return reader->m_buffer;
            }
            const u64 want = std::min<u64>(reader->m_left, sizeof(reader->m_buffer));
            // A read shorter than asked is a piece, as a pipe hands them out; only a read that gives nothing while
            // bytes are left ends the stream before its length.
            const u64 got = std::min(reader->m_stream->Read(want, reader->m_buffer), want);
            reader->m_cut = got == 0;
            reader->m_left = got == 0 ? 0 : reader->m_left - got;
            reader->m_read += got;
            *size = static_cast<std::size_t>(got);
            return reader->m_buffer;
        }
    } // namespace

    ScriptContextImpl::ScriptContextImpl(ScriptContext* owner, IAllocator* allocator, lua_State* nativeContext)
        : m_owner(owner)
        , m_lua(nativeContext)
        , m_isExternal(nativeContext != nullptr)
        , m_ownerThread(std::this_thread::get_id())
    {
        m_genericCallers.max_load_factor(4.0f);
        m_typedCallers.max_load_factor(4.0f);
        m_scriptNames.max_load_factor(4.0f);
        m_valuePropertyFactories = { &ScriptPropertyNil::TryCreateProperty, &ScriptPropertyBoolean::TryCreateProperty,
            &ScriptPropertyNumber::TryCreateProperty, &ScriptPropertyString::TryCreateProperty, &ScriptPropertyGenericClass::TryCreateProperty };
        m_tablePropertyFactory = &ScriptPropertyTable::TryCreateProperty;
        m_arrayPropertyFactories = { &ScriptPropertyBooleanArray::TryCreateProperty, &ScriptPropertyNumberArray::TryCreateProperty,
            &ScriptPropertyStringArray::TryCreateProperty, &ScriptPropertyGenericClassArray::TryCreateProperty };
        m_allocator = allocator ? allocator : &m_luaAllocator;
        if (!m_lua)
        {
            m_lua = lua_newstate(&LuaAllocate, m_allocator);
            if (!m_lua)
            {
                // Out of memory: the context stays without a state and every entry refuses.
                VQ_Assert(false, "Failed to create new LUA state!");
                return;
            }
        }
        lua_atpanic(m_lua, &Internal::LuaPanic);
        m_queueTarget = Internal::OpenQueueTarget(m_lua);
        {
            Locale::ScopedSerializationLocale locale;
            luaL_openlibs(m_lua);
            lua_getglobal(m_lua, "package");
            VQ_Assert(lua_istable(m_lua, -1), "package was not a table");
            lua_getfield(m_lua, -1, "loadlib");
            VQ_Assert(lua_isfunction(m_lua, -1), "package.loadlib was not a function");
            lua_pop(m_lua, 1);
            lua_pushnil(m_lua);
            lua_setfield(m_lua, -2, "loadlib");
            lua_getfield(m_lua, -1, "loadlib");
            VQ_Assert(lua_isnil(m_lua, -1), "package.loadlib was not nil");
            lua_pop(m_lua, 2);
        }

        lua_rawgeti(m_lua, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
        lua_pushcfunction(m_lua, &Internal::LuaTypeId);
        lua_setfield(m_lua, -2, "typeid");
        if (lua_getmetatable(m_lua, -1))
        {
            lua_pop(m_lua, 2);
            return;
        }
        if (!m_isExternal)
        {
            lua_createtable(m_lua, 0, 3);
            lua_pushcfunction(m_lua, &Internal::LuaGlobalIndex);
            lua_setfield(m_lua, -2, "__index");
            lua_pushcfunction(m_lua, &Internal::LuaGlobalNewIndex);
            lua_setfield(m_lua, -2, "__newindex");
            lua_pushboolean(m_lua, 1);
            lua_setfield(m_lua, -2, "__metatable");
            lua_setmetatable(m_lua, -2);
        }
        lua_pop(m_lua, 1);

        lua_pushlightuserdata(m_lua, owner);
        int reference = luaL_ref(m_lua, LUA_REGISTRYINDEX);
        VQ_Assert(reference == Internal::LuaRegistryContext, "Table reference should match %d but is instead %d!", Internal::LuaRegistryContext,
            reference);
        lua_createtable(m_lua, 0, 1024);
        reference = luaL_ref(m_lua, LUA_REGISTRYINDEX);
        VQ_Assert(reference == Internal::LuaRegistryGlobalMembers, "Table referece should match %d !", Internal::LuaRegistryGlobalMembers);
        lua_createtable(m_lua, 0, 1024);
        reference = luaL_ref(m_lua, LUA_REGISTRYINDEX);
        VQ_Assert(reference == Internal::LuaRegistryClassMap, "Table referece should match %d !", Internal::LuaRegistryClassMap);
        lua_createtable(m_lua, 1024, 0);
        lua_pushinteger(m_lua, 3);
        lua_rawseti(m_lua, -2, 2);
        lua_createtable(m_lua, 0, 1);
        lua_pushstring(m_lua, "kv");
        lua_setfield(m_lua, -2, "__mode");
        lua_setmetatable(m_lua, -2);
        reference = luaL_ref(m_lua, LUA_REGISTRYINDEX);
        VQ_Assert(reference == Internal::LuaRegistryCache, "Table reference should match %d !", Internal::LuaRegistryCache);
        lua_pushcclosure(m_lua, &Internal::LuaSafeCallErrorHandler, 0);
        reference = luaL_ref(m_lua, LUA_REGISTRYINDEX);
        VQ_Assert(reference == Internal::LuaRegistryErrorHandler, "Function reference should match %d! ", Internal::LuaRegistryErrorHandler);
    }

    ScriptContextImpl::~ScriptContextImpl()
    {
        Internal::CloseQueueTarget(m_queueTarget); // what this context queued and has not run is dropped
        BusDisconnect();
        delete m_debug;
        m_debug = nullptr;
        if (m_lua && !m_isExternal)
        {
            luaL_unref(m_lua, LUA_REGISTRYINDEX, Internal::LuaRegistryContext);
            luaL_unref(m_lua, LUA_REGISTRYINDEX, Internal::LuaRegistryGlobalMembers);
            luaL_unref(m_lua, LUA_REGISTRYINDEX, Internal::LuaRegistryClassMap);
            // A sandbox that outlives the context must not reach into the closed state when it ends.
            ScriptSandbox::ReleaseState(m_lua);
            // Collects every remaining script userdata, so objects Lua owns are destroyed here. The
            // finalizers this runs are script code too.
            Locale::ScopedSerializationLocale locale;
            lua_close(m_lua);
        }
        DetachEBusHandlers();
        m_lua = nullptr;
        // Only now: the finalizers that closing runs may still call bound methods and constructors.
        for (LuaCaller* caller : m_genericCallers)
        {
            delete caller;
        }
        for (LuaCaller* caller : m_typedCallers)
        {
            delete caller;
        }
        m_genericCallers.clear();
        m_typedCallers.clear();
    }

    ScriptContextImpl::CallScope::CallScope(ScriptContextImpl* impl)
        : m_impl(impl)
    {
        if (m_impl)
        {
            ++m_impl->m_callsUnderWay;
        }
    }

    ScriptContextImpl::CallScope::~CallScope()
    {
        if (m_impl && --m_impl->m_callsUnderWay == 0 && m_impl->m_ownerGone)
        {
            delete m_impl;
        }
    }

    void ScriptContextImpl::Release(ScriptContextImpl* impl)
    {
        if (impl->m_callsUnderWay == 0)
        {
            delete impl;
            return;
        }
        // Lua is still running in the state: it closes when the outermost call returns. Until then the state
        // knows no context, so what the rest of the call reports or binds finds none, and nothing reaches the
        // destroyed owner through the hook or the debugger.
        impl->m_ownerGone = true;
        impl->m_errorHook = nullptr;
        delete impl->m_debug;
        impl->m_debug = nullptr;
        if (impl->m_lua && ScriptContext::FromNativeContext(impl->m_lua) == impl->m_owner)
        {
            lua_pushnil(impl->m_lua);
            lua_rawseti(impl->m_lua, LUA_REGISTRYINDEX, Internal::LuaRegistryContext);
        }
        impl->m_owner = nullptr;
    }

    const char* ScriptContextImpl::ScriptName(const char* name)
    {
        VQStd::string replaced = ReplaceCppArtifacts(name ? name : "");
        if (replaced == (name ? name : ""))
        {
            return name;
        }
        return m_scriptNames.emplace(replaced.c_str()).first->c_str();
    }

    lua_State* ScriptContextImpl::BoundLua()
    {
        if (m_pendingBinding)
        {
            BindTo(m_pendingBinding);
        }
        return m_lua;
    }

    void ScriptContextImpl::SetPendingBinding(BehaviorContext* behaviorContext)
    {
        m_pendingWatch.BusDisconnect();
        m_pendingBinding = behaviorContext;
        if (behaviorContext)
        {
            m_pendingWatch.BusConnect(behaviorContext);
        }
    }

    void ScriptContextImpl::PendingBindingWatch::OnBehaviorContextDestroyed()
    {
        m_owner.SetPendingBinding(nullptr);
    }

    void ScriptContextImpl::BindTo(BehaviorContext* behaviorContext)
    {
        SetPendingBinding(nullptr);
        Locale::ScopedSerializationLocale locale;
        if (m_context)
        {
            BusDisconnect();
        }
        m_context = behaviorContext;
        if (!m_context || !m_lua)
        {
            return;
        }
        lua_rawgeti(m_lua, LUA_REGISTRYINDEX, Internal::LuaRegistryGlobalMembers);
        for (auto& [name, method] : m_context->m_globalMethods)
        {
            if (Internal::FindBehaviorAttribute(method->m_attributes, Script::Attributes::Ignore))
            {
                continue;
            }
            lua_pushstring(m_lua, ScriptName(name.c_str()));
            BindMethodOnStack(m_context, method);
            lua_rawset(m_lua, -3);
        }
        lua_pop(m_lua, 1);
        for (auto& [name, property] : m_context->m_globalProperties)
        {
            OnAddGlobalProperty(name.c_str(), property);
        }
        for (auto& [name, behaviorClass] : m_context->m_classesByName)
        {
            BindClass(behaviorClass);
        }
        CreateEBusHandlerMetatable();
        for (auto& [name, bus] : m_context->m_eBusesByName)
        {
            if (name == bus->m_name)
            {
                OnAddEBus(name.c_str(), bus);
            }
        }
        BusConnect(m_context);
    }

    void ScriptContextImpl::OnBehaviorContextDestroyed()
    {
        BusDisconnect();
        m_context = nullptr;
    }

    // ScriptContext

    ScriptContext::ScriptContext(u32 id, IAllocator* allocator, lua_State* nativeContext)
        : m_id(id)
    {
        m_impl = new ScriptContextImpl(this, allocator, nativeContext);
    }

    ScriptContext::~ScriptContext() { ScriptContextImpl::Release(m_impl); }

    void ScriptContext::BindTo(BehaviorContext* behaviorContext) { m_impl->BindTo(behaviorContext); }
    void ScriptContext::BindWhenFirstUsed(BehaviorContext* behaviorContext)
    {
        if (behaviorContext != m_impl->m_context)
        {
            m_impl->SetPendingBinding(behaviorContext);
        }
    }
    BehaviorContext* ScriptContext::GetBoundContext() const
    {
        m_impl->BoundLua();
        return m_impl->m_context;
    }
    lua_State* ScriptContext::NativeContext() const { return m_impl->BoundLua(); }

    ScriptContext* ScriptContext::FromNativeContext(lua_State* nativeContext)
    {
        if (!nativeContext)
        {
            return nullptr;
        }
        lua_rawgeti(nativeContext, LUA_REGISTRYINDEX, Internal::LuaRegistryContext);
        auto* context = lua_islightuserdata(nativeContext, -1) ? static_cast<ScriptContext*>(lua_touserdata(nativeContext, -1)) : nullptr;
        lua_pop(nativeContext, 1);
        return context;
    }

    bool ScriptContext::Execute(const char* script, const char* debugName, std::size_t dataSize)
    {
        // A report may destroy this context: from the first one on, only impl and the state are used.
        ScriptContextImpl* const impl = m_impl;
        const ScriptContextImpl::CallScope scope(impl);
        lua_State* l = impl->BoundLua();
        if (!l)
        {
            return false;
        }
        Locale::ScopedSerializationLocale locale;
        if (script)
        {
            const std::size_t length = dataSize ? dataSize : std::strlen(script);
            // Named after its text, a chunk takes at most the bytes it has: a sized text need not be terminated.
            char chunkName[512];
            if (debugName)
            {
                std::snprintf(chunkName, sizeof(chunkName), "%s", debugName);
            }
            else
            {
                const std::size_t cut = std::min(length, sizeof(chunkName) - 1);
                std::snprintf(chunkName, sizeof(chunkName), "%.*s", static_cast<int>(cut), script);
            }
            // Lua runs a compiled chunk without verifying it, and a crafted one can break the interpreter or the
            // memory around it: what is given to run is taken as text only. A compiled chunk starts with the byte
            // by which Lua itself tells it, and is refused by its name; the text mode keeps Lua to text all the same.
            if (length > 0 && script[0] == LUA_SIGNATURE[0])
            {
                Error(ErrorType::Error, false, "Script '%s' is a compiled chunk; scripts run only from their text.",
                    debugName ? debugName : "(unnamed)");
                return false;
            }
            const int status = luaL_loadbufferx(l, script, length, chunkName, "t");
            if (status != LUA_OK)
            {
                Error(ErrorType::Error, false, "Lua parse error (%d): %s", status, lua_tostring(l, -1));
                lua_pop(l, 1);
                return false;
            }
        }
        ScriptContextDebug* debug = impl->m_debug;
        if (debug)
        {
            debug->PushCodeCallstack(1, 10);
        }
        const bool result = Internal::LuaSafeCall(l, 0, 0);
        // Debugging may have been turned off by the script's own debugger session, or gone with the context.
        if (debug && debug == impl->m_debug)
        {
            debug->PopCallstack();
        }
        return result;
    }

    void ScriptContext::EnableDebug()
    {
        m_impl->BoundLua();
        if (!m_impl->m_debug)
        {
            m_impl->m_debug = new ScriptContextDebug(*this, false);
        }
    }

    void ScriptContext::DisableDebug()
    {
        delete m_impl->m_debug;
        m_impl->m_debug = nullptr;
    }

    ScriptContextDebug* ScriptContext::GetDebugContext() const { return m_impl->m_debug; }

    bool ScriptContext::LoadFromStream(IO::GenericStream* stream, const char* debugName, const char* mode, lua_State* thread)
    {
        lua_State* l = thread ? thread : m_impl->BoundLua();
        if (!l || !stream)
        {
            return false;
        }
        Locale::ScopedSerializationLocale locale;
        StreamReader reader;
        reader.m_stream = stream;
        reader.m_left = stream->GetLength();
        const u64 length = reader.m_left;
        const int status = lua_load(l, &ReadStreamBlock, &reader, debugName, mode);
        if (reader.m_cut)
        {
            // Lua takes the end of the bytes for the end of the script: a text cut after a statement compiles
            // to the statements before the cut, and a load that lost the rest would pass for the script.
            lua_pop(l, 1);
            VQStd::string message = "Failed to load script ";
            message += debugName ? debugName : "";
            message += ": the stream ended after ";
            AppendNumber(message, reader.m_read);
            message += " of ";
            AppendNumber(message, length);
            message += " bytes.";
            lua_pushlstring(l, message.data(), message.size());
            VQ_Warning("LuaContext", false, "Failed to load script: %s", debugName ? debugName : "");
            return false;
        }
        if (status != LUA_OK)
        {
            if (!lua_isstring(l, -1))
            {
                lua_pop(l, 1);
                lua_pushfstring(l, "Failed to load script %s.", debugName ? debugName : "");
            }
            VQ_Warning("LuaContext", false, "Failed to load script: %s", debugName ? debugName : "");
            return false;
        }
        return true;
    }

    // A collection runs the finalizers of scripts, outside any call that switched to the "C" locale.
    void ScriptContext::GarbageCollect()
    {
        if (!m_impl->m_lua)
        {
            return;
        }
        Locale::ScopedSerializationLocale locale;
        const ScriptContextImpl::CallScope scope(m_impl);
        lua_gc(m_impl->m_lua, LUA_GCCOLLECT, 0);
    }
    void ScriptContext::GarbageCollectStep(int stepSize)
    {
        if (!m_impl->m_lua)
        {
            return;
        }
        Locale::ScopedSerializationLocale locale;
        const ScriptContextImpl::CallScope scope(m_impl);
        lua_gc(m_impl->m_lua, LUA_GCSTEP, stepSize);
    }

    std::size_t ScriptContext::GetMemoryUsage() const
    {
        lua_State* l = m_impl->m_lua;
        if (!l)
        {
            return 0;
        }
        return static_cast<std::size_t>(lua_gc(l, LUA_GCCOUNT, 0)) * 1024 + static_cast<std::size_t>(lua_gc(l, LUA_GCCOUNTB, 0));
    }

    bool ScriptContext::ExistsGlobal(const char* name)
    {
        lua_State* l = m_impl->BoundLua();
        if (!l)
        {
            return false;
        }
        Internal::vqlua_getglobal(l, name);
        const bool exists = !lua_isnil(l, -1);
        lua_pop(l, 1);
        return exists;
    }

    void ScriptContext::RemoveGlobal(const char* name)
    {
        lua_State* l = m_impl->BoundLua();
        if (!l)
        {
            return;
        }
        lua_pushnil(l);
        Internal::vqlua_setglobal(l, name);
    }

    int ScriptContext::CacheGlobal(const char* name)
    {
        lua_State* l = m_impl->BoundLua();
        if (!l)
        {
            return -1;
        }
        Internal::vqlua_getglobal(l, name);
        const int index = Internal::LuaCacheValue(l, -1);
        lua_pop(l, 1);
        return index;
    }

    void ScriptContext::ReleaseCached(int cachedIndex)
    {
        if (lua_State* l = m_impl->BoundLua())
        {
            Internal::LuaReleaseCached(l, cachedIndex);
        }
    }

    namespace
    {
        //! Accepts the value on top as the data context's window, or pops it.
        bool AcceptTop(lua_State* l, ScriptDataContext& dc, bool accepted, ScriptDataContext::Mode mode)
        {
            if (!accepted)
            {
                lua_pop(l, 1);
                return false;
            }
            dc.SetWindow(l, lua_gettop(l), mode);
            return true;
        }
    } // namespace

    bool ScriptContext::FindGlobal(const char* name, ScriptDataContext& dc)
    {
        lua_State* l = m_impl->BoundLua();
        dc.Reset();
        if (!l)
        {
            return false;
        }
        Internal::vqlua_getglobal(l, name);
        return AcceptTop(l, dc, !lua_isnil(l, -1), ScriptDataContext::Mode::Inspect);
    }

    bool ScriptContext::FindGlobal(int cachedIndex, ScriptDataContext& dc)
    {
        lua_State* l = m_impl->BoundLua();
        dc.Reset();
        if (!l || cachedIndex < 0)
        {
            return false;
        }
        Internal::LuaLoadCached(l, cachedIndex);
        return AcceptTop(l, dc, !lua_isnil(l, -1), ScriptDataContext::Mode::Inspect);
    }

    bool ScriptContext::Call(const char* functionName, ScriptDataContext& dc)
    {
        lua_State* l = m_impl->BoundLua();
        dc.Reset();
        if (!l)
        {
            return false;
        }
        Internal::vqlua_getglobal(l, functionName);
        return AcceptTop(l, dc, lua_isfunction(l, -1), ScriptDataContext::Mode::Caller);
    }

    bool ScriptContext::CallCached(int cachedIndex, ScriptDataContext& dc)
    {
        lua_State* l = m_impl->BoundLua();
        dc.Reset();
        if (!l)
        {
            return false;
        }
        Internal::LuaLoadCached(l, cachedIndex);
        return AcceptTop(l, dc, lua_isfunction(l, -1), ScriptDataContext::Mode::Caller);
    }

    namespace
    {
        //! Opens an inspect window on the table on top, with the key and value slots of a walk.
        bool InspectTop(lua_State* l, ScriptDataContext& dc)
        {
            if (!AcceptTop(l, dc, lua_istable(l, -1), ScriptDataContext::Mode::Inspect))
            {
                return false;
            }
            lua_pushnil(l);
            lua_pushnil(l);
            return true;
        }
    } // namespace

    bool ScriptContext::InspectTable(const char* tableName, ScriptDataContext& dc)
    {
        dc.Reset();
        lua_State* l = m_impl->BoundLua();
        if (!l)
        {
            return false;
        }
        Internal::vqlua_getglobal(l, tableName);
        if (!InspectTop(l, dc))
        {
            VQ_Warning("Script", false, "Table %s doesn't exist!", tableName);
            return false;
        }
        return true;
    }

    bool ScriptContext::InspectTableCached(int cachedIndex, ScriptDataContext& dc)
    {
        dc.Reset();
        lua_State* l = m_impl->BoundLua();
        if (!l)
        {
            return false;
        }
        Internal::LuaLoadCached(l, cachedIndex);
        if (!InspectTop(l, dc))
        {
            VQ_Warning("Script", false, "CacheIndex %d is not a table!", cachedIndex);
            return false;
        }
        return true;
    }

    bool ScriptContext::ReadStack(ScriptDataContext& dc)
    {
        lua_State* l = m_impl->BoundLua();
        dc.Reset();
        if (!l || lua_gettop(l) == 0)
        {
            return false;
        }
        dc.SetWindow(l, 0, ScriptDataContext::Mode::ReadStack);
        return true;
    }

    ScriptProperty* ScriptContext::ConstructScriptProperty(ScriptDataContext& dc, int valueIndex, const char* name, bool restrictToPropertyArrays)
    {
        for (auto factory : m_impl->m_valuePropertyFactories)
        {
            if (ScriptProperty* property = factory(dc, valueIndex, name))
            {
                return property;
            }
        }
        if (!restrictToPropertyArrays)
        {
            return m_impl->m_tablePropertyFactory ? m_impl->m_tablePropertyFactory(dc, valueIndex, name) : nullptr;
        }
        for (auto factory : m_impl->m_arrayPropertyFactories)
        {
            if (ScriptProperty* property = factory(dc, valueIndex, name))
            {
                return property;
            }
        }
        return nullptr;
    }

    bool ScriptContext::DebugIsCallingThreadTheOwner() const { return std::this_thread::get_id() == m_impl->m_ownerThread; }

    void ScriptContext::SetErrorHook(ErrorHook hook) { m_impl->m_errorHook = std::move(hook); }
    ScriptContext::ErrorHook ScriptContext::GetErrorHook() const { return m_impl->m_errorHook; }

    void ScriptContext::SetRequireHook(RequireHook hook)
    {
        lua_State* l = m_impl->m_lua;
        if (!l)
        {
            return;
        }
        lua_getglobal(l, "package");
        lua_createtable(l, 1, 0);
        lua_pushlightuserdata(l, this);
        // The hook lives in a userdata whose collection destroys it, so nothing
        // is left behind when the searcher is replaced or the state closes.
        void* storage = lua_newuserdatauv(l, sizeof(RequireHook), 0);
        new (storage) RequireHook(std::move(hook));
        lua_createtable(l, 0, 1);
        lua_pushcfunction(l, &LuaRequireHookGc);
        lua_setfield(l, -2, "__gc");
        lua_setmetatable(l, -2);
        lua_pushcclosure(l, &LuaRequireSearcher, 2);
        lua_rawseti(l, -2, 1);
        lua_setfield(l, -2, "searchers");
        lua_pop(l, 1);
    }

    void ScriptContext::Error(ErrorType type, bool printCallstack, const char* format, ...)
    {
        ScriptContextImpl* const impl = m_impl;
        const ScriptContextImpl::CallScope scope(impl);
        va_list args;
        va_start(args, format);
        impl->Report(impl->m_lua, type, printCallstack, format, args);
        va_end(args);
    }

    void ScriptContextImpl::Report(lua_State* traced, ScriptContext::ErrorType type, bool printCallstack, const char* format, va_list args)
    {
        char message[3968];
        std::vsnprintf(message, sizeof(message), format, args);
        if (printCallstack && traced)
        {
            const std::size_t used = std::strlen(message);
            Internal::LuaStackTrace(traced, message + used, sizeof(message) - used);
        }
        // The hook runs as a copy: a hook that hands the context to another hook, or clears its own, would
        // otherwise destroy the closure it is running in.
        if (const ScriptContext::ErrorHook hook = m_errorHook)
        {
            hook(m_owner, type, message);
        }
    }

    namespace Internal
    {
        lua_State* LuaMainThread(lua_State* l)
        {
            lua_rawgeti(l, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
            lua_State* mainThread = lua_tothread(l, -1);
            lua_pop(l, 1);
            return mainThread;
        }

        ScriptContextImpl* LuaImpl(lua_State* l)
        {
            ScriptContext* context = ScriptContext::FromNativeContext(l);
            return context ? context->GetImplementation() : nullptr;
        }

        void LuaReport(lua_State* l, ScriptContext::ErrorType type, bool printCallstack, const char* format, ...)
        {
            if (ScriptContextImpl* impl = LuaImpl(l))
            {
                va_list args;
                va_start(args, format);
                impl->Report(l, type, printCallstack, format, args);
                va_end(args);
            }
        }

        bool IsAvailableInLua(const BehaviorAttributeList& attributes)
        {
            if (FindBehaviorAttribute(attributes, Script::Attributes::Ignore))
            {
                return false;
            }
            return IsInScope(attributes, Script::Attributes::ScopeFlags::Launcher);
        }

        bool LuaSafeCall(lua_State* l, int numParams, int numResults)
        {
            Locale::ScopedSerializationLocale locale;
            ScriptContextImpl* impl = LuaImpl(l);
            const ScriptContextImpl::CallScope scope(impl);
            ScriptContextDebug* debug = impl ? impl->m_debug : nullptr;
            const int debugLevel = debug ? debug->GetCurrentStackLevel() : -1;
            const std::size_t debugCallstack = debug ? debug->GetCallstack().size() : 0;

            const int base = lua_gettop(l) - numParams;
            // No function below the arguments (nothing loaded to run): the handler would be rotated into a slot
            // outside the frame, and Lua aborts the process.
            if (base < 1 || numParams < 0)
            {
                if (impl)
                {
                    impl->m_owner->Error(ScriptContext::ErrorType::Error, false, "No function to call: the stack holds %d values for %d arguments",
                        lua_gettop(l), numParams);
                }
                return false;
            }
            // A function a script from data defined stays data when the engine calls it later (an event,
            // a callback, a method of its table): each such call is held to limits of its own.
            std::optional<ScriptSandbox> limits;
            if (impl && !ScriptSandbox::IsActive(l))
            {
                const VQStd::string script = ScriptSandbox::DataScriptOf(l, base);
                if (!script.empty())
                {
                    limits.emplace(*impl->m_owner, script.c_str(), ScriptLimits::FromSettings(), l);
                }
            }
            lua_rawgeti(l, LUA_REGISTRYINDEX, LuaRegistryErrorHandler);
            lua_rotate(l, base, 1);
            const int status = lua_pcallk(l, numParams, numResults, base, 0, nullptr);
            // The handler sits below the results now; move it up and drop it.
            lua_rotate(l, base, -1);
            lua_pop(l, 1);
            if (status != LUA_OK)
            {
                // Lua calls the handler only for raised errors: running out of memory and a
                // failing handler arrive here unreported. The text is Lua's preallocated one,
                // and no stack trace is built, since that could need memory again.
                if ((status == LUA_ERRMEM || status == LUA_ERRERR) && impl)
                {
                    // Memory a sandbox refused is reported as its limit, which says which script and why.
                    const char* limit = status == LUA_ERRMEM ? ScriptSandbox::MemoryLimitReport(l) : nullptr;
                    const char* text = limit ? limit : lua_tostring(l, -1);
                    // Through the state: the context may have gone during the call.
                    LuaReport(l, ScriptContext::ErrorType::Error, false, "%s", text ? text : "error in error handling");
                }
                lua_pop(l, 1);
            }
            // Frames that end in an error send no return events, and neither do those waiting in the yield of a
            // coroutine the outermost call leaves suspended: the call ends at the depth it began at.
            if (debug && debug == impl->m_debug && (status != LUA_OK || debugLevel < 0))
            {
                debug->UnwindAfterError(debugLevel, debugCallstack);
            }
            // A context destroyed during the call took what the call answered with it: the caller must not
            // read results from a state that closes once the outermost call returns.
            return status == LUA_OK && !scope.OwnerGone();
        }

        void LuaStackTrace(lua_State* l, char* buffer, std::size_t bufferSize)
        {
            static const char* header = "\n ---------- START STACK TRACE ---------- \n";
            static const char* footer = "\n ---------- END STACK TRACE ---------- \n\n";
            const bool print = Debug::ITrace::Instance().GetTraceLogLevel() >= 3;
            auto emit = [&](const char* text) {
                if (buffer)
                {
                    const std::size_t used = std::strlen(buffer);
                    if (used + 1 < bufferSize)
                    {
                        std::snprintf(buffer + used, bufferSize - used, "%s", text);
                    }
                }
                else if (print)
                {
                    VQ_Printf("Script", "%s", text);
                }
            };
            if (buffer && bufferSize < 1)
            {
                return;
            }
            emit(header);
            lua_Debug entry;
            int level = 0;
            for (; level < 1000 && lua_getstack(l, level, &entry); ++level)
            {
                lua_getinfo(l, "Sln", &entry);
                char line[1024];
                std::snprintf(line, sizeof(line), "%s(%d): %s\n", buffer ? entry.source : entry.short_src, entry.currentline,
                    entry.name ? entry.name : "?");
                emit(line);
            }
            if (level == 1000 && print)
            {
                VQ_Printf("Script",
                    "stack depth was over 1000, and full error info could not be retrieved. This is likely due to an infinite loop in Lua "
                    "from a tail-ended recursive function.");
            }
            emit(footer);
        }

        void LuaRegistrySet(lua_State* l, int slot) { lua_rawseti(l, LUA_REGISTRYINDEX, slot); }
        void LuaRegistryGet(lua_State* l, int slot) { lua_rawgeti(l, LUA_REGISTRYINDEX, slot); }

        void vqlua_setglobal(lua_State* l, const char* name)
        {
            lua_rawgeti(l, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
            lua_pushstring(l, name);
            lua_pushvalue(l, -3);
            lua_rawset(l, -3);
            lua_pop(l, 2);
        }

        void vqlua_getglobal(lua_State* l, const char* name)
        {
            lua_rawgeti(l, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
            lua_pushstring(l, name);
            lua_rawget(l, -2);
            lua_remove(l, -2);
        }

        void vqlua_pushinteger(lua_State* l, s64 value) { lua_pushinteger(l, value); }
        s64 vqlua_tointeger(lua_State* l, int index) { return lua_tointeger(l, index); }
        bool vqlua_istable(lua_State* l, int index) { return lua_type(l, index) == LUA_TTABLE; }
        bool vqlua_isfunction(lua_State* l, int index) { return lua_type(l, index) == LUA_TFUNCTION; }
        bool vqlua_isnil(lua_State* l, int index) { return lua_type(l, index) == LUA_TNIL; }
        void vqlua_pop(lua_State* l, int count) { lua_pop(l, count); }
        void vqlua_getfield(lua_State* l, int index, const char* name) { lua_getfield(l, index, name); }
        int vqlua_gettop(lua_State* l) { return lua_gettop(l); }
        void vqlua_pushstring(lua_State* l, const char* text) { lua_pushstring(l, text); }
        void vqlua_pushvalue(lua_State* l, int index) { lua_pushvalue(l, index); }
        const char* vqlua_tostring(lua_State* l, int index) { return lua_tostring(l, index); }
        void vqlua_rawset(lua_State* l, int index) { lua_rawset(l, index); }
    } // namespace Internal
} // namespace VQ
