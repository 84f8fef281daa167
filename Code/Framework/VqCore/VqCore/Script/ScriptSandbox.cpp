#include <VqCore/Script/ScriptSandbox.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace VQ
{
    namespace
    {
        //! The global names Lua's standard libraries define. A sandboxed chunk never reads them from the
        //! shared globals: the safe ones are in its environment already, the rest stay out of reach.
        constexpr const char* StandardNames[] = { "_G", "_VERSION", "assert", "collectgarbage", "coroutine", "debug", "dofile", "error",
            "getfenv", "getmetatable", "io", "ipairs", "load", "loadfile", "loadstring", "math", "module", "next", "os", "package", "pairs",
            "pcall", "print", "rawequal", "rawget", "rawlen", "rawset", "require", "select", "setfenv", "setmetatable", "string", "table",
            "tonumber", "tostring", "type", "unpack", "utf8", "warn", "xpcall" };

        constexpr const char* SafeBaseFunctions[] = { "assert", "error", "ipairs", "next", "pairs", "pcall", "rawequal", "rawlen", "select",
            "tonumber", "tostring", "type", "xpcall", "_VERSION" };

        constexpr const char* CopiedLibraries[] = { "string", "math", "table", "utf8" };

        bool IsStandardName(lua_State* l, int index)
        {
            if (lua_type(l, index) != LUA_TSTRING)
            {
                return false;
            }
            const char* name = lua_tostring(l, index);
            return std::any_of(std::begin(StandardNames), std::end(StandardNames), [name](const char* standard) { return std::strcmp(name, standard) == 0; });
        }

        void PushSharedGlobals(lua_State* l) { lua_rawgeti(l, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS); }

        //! __index of the environment (table, key): the shared global, through its own metatable, unless the name is a standard one.
        int EnvironmentIndex(lua_State* l)
        {
            if (IsStandardName(l, 2))
            {
                lua_pushnil(l);
                return 1;
            }
            PushSharedGlobals(l);
            lua_pushvalue(l, 2);
            lua_gettable(l, -2);
            return 1;
        }

        //! __newindex of the environment (table, key, value): a standard name shadows in the environment, any other global is shared.
        int EnvironmentNewIndex(lua_State* l)
        {
            lua_settop(l, 3);
            if (lua_type(l, 2) != LUA_TSTRING || IsStandardName(l, 2))
            {
                lua_rawset(l, 1);
                return 0;
            }
            PushSharedGlobals(l);
            lua_insert(l, 2);
            lua_settable(l, 2);
            return 0;
        }

        //! rawget (table, key): on the environment, a missing key that is not a standard name reads the shared global itself.
        int EnvironmentRawGet(lua_State* l)
        {
            luaL_checktype(l, 1, LUA_TTABLE);
            luaL_checkany(l, 2);
            lua_settop(l, 2);
            lua_pushvalue(l, 2);
            lua_rawget(l, 1);
            if (lua_isnil(l, -1) && lua_rawequal(l, 1, lua_upvalueindex(1)) && !IsStandardName(l, 2))
            {
                lua_pop(l, 1);
                PushSharedGlobals(l);
                lua_pushvalue(l, 2);
                lua_rawget(l, -2);
            }
            return 1;
        }

        //! rawset (table, key, value): on the environment, writes what __newindex would, without metamethods.
        int EnvironmentRawSet(lua_State* l)
        {
            luaL_checktype(l, 1, LUA_TTABLE);
            luaL_checkany(l, 2);
            luaL_checkany(l, 3);
            lua_settop(l, 3);
            if (lua_rawequal(l, 1, lua_upvalueindex(1)) && lua_type(l, 2) == LUA_TSTRING && !IsStandardName(l, 2))
            {
                PushSharedGlobals(l);
                lua_pushvalue(l, 2);
                lua_pushvalue(l, 3);
                lua_rawset(l, -3);
                lua_pop(l, 1);
            }
            else
            {
                lua_pushvalue(l, 2);
                lua_pushvalue(l, 3);
                lua_rawset(l, 1);
            }
            lua_settop(l, 1);
            return 1;
        }

        //! setmetatable (table, metatable or nil), without finalizers: they would run at some later collection, outside any limit.
        int EnvironmentSetMetatable(lua_State* l)
        {
            luaL_checktype(l, 1, LUA_TTABLE);
            const int kind = lua_type(l, 2);
            luaL_argexpected(l, kind == LUA_TNIL || kind == LUA_TTABLE, 2, "nil or table");
            lua_settop(l, 2);
            lua_pushliteral(l, "__gc");
            if (kind == LUA_TTABLE && lua_rawget(l, 2) != LUA_TNIL)
            {
                return luaL_error(l, "a metatable with __gc is not available to a script from data");
            }
            lua_settop(l, 2);
            if (luaL_getmetafield(l, 1, "__metatable") != LUA_TNIL)
            {
                return luaL_error(l, "cannot change a protected metatable");
            }
            lua_setmetatable(l, 1);
            return 1;
        }

        //! Pushes a fresh environment of the safe functions and library copies over the shared globals.
        void PushEnvironment(lua_State* l)
        {
            lua_createtable(l, 0, 24);
            const int environment = lua_gettop(l);
            PushSharedGlobals(l);
            const int globals = lua_gettop(l);
            for (const char* name : SafeBaseFunctions)
            {
                lua_pushstring(l, name);
                lua_rawget(l, globals);
                lua_setfield(l, environment, name);
            }
            for (const char* library : CopiedLibraries)
            {
                lua_pushstring(l, library);
                if (lua_rawget(l, globals) != LUA_TTABLE)
                {
                    lua_pop(l, 1);
                    continue;
                }
                // A copy per run: what one script changes in a library reaches no other.
                lua_newtable(l);
                lua_pushnil(l);
                while (lua_next(l, -3) != 0)
                {
                    if (lua_type(l, -2) == LUA_TSTRING && std::strcmp(library, "string") == 0 && std::strcmp(lua_tostring(l, -2), "dump") == 0)
                    {
                        lua_pop(l, 1);
                        continue;
                    }
                    lua_pushvalue(l, -2);
                    lua_insert(l, -2);
                    lua_rawset(l, -4);
                }
                lua_setfield(l, environment, library);
                lua_pop(l, 1);
            }
            lua_pop(l, 1);

            lua_pushvalue(l, environment);
            lua_pushcclosure(l, &EnvironmentRawGet, 1);
            lua_setfield(l, environment, "rawget");
            lua_pushvalue(l, environment);
            lua_pushcclosure(l, &EnvironmentRawSet, 1);
            lua_setfield(l, environment, "rawset");
            lua_pushcfunction(l, &EnvironmentSetMetatable);
            lua_setfield(l, environment, "setmetatable");
            lua_pushvalue(l, environment);
            lua_setfield(l, environment, "_G");

            lua_createtable(l, 0, 3);
            lua_pushcfunction(l, &EnvironmentIndex);
            lua_setfield(l, -2, "__index");
            lua_pushcfunction(l, &EnvironmentNewIndex);
            lua_setfield(l, -2, "__newindex");
            lua_pushboolean(l, 0);
            lua_setfield(l, -2, "__metatable");
            lua_setmetatable(l, environment);
        }

        //! The environment, made under protection: running out of the sandbox's memory raises an error.
        int MakeEnvironment(lua_State* l)
        {
            PushEnvironment(l);
            return 1;
        }
    } // namespace

    ScriptLimits ScriptLimits::FromSettings()
    {
        ScriptLimits limits;
        if (const SettingsRegistryInterface* registry = Interface<SettingsRegistryInterface>::Get())
        {
            u64 value = 0;
            if (registry->Get(value, InstructionLimitKey) && value > 0)
            {
                limits.m_instructions = value;
            }
            value = 0;
            if (registry->Get(value, MemoryLimitKey) && value > 0)
            {
                limits.m_memoryBytes = value;
            }
        }
        return limits;
    }

    ScriptSandbox::ScriptSandbox(ScriptContext& context, const char* scriptName, const ScriptLimits& limits)
        : m_context(context)
        , m_lua(context.NativeContext())
        , m_name(scriptName && *scriptName ? scriptName : "<unnamed script>")
        , m_limits(limits)
    {
        if (!m_lua)
        {
            return;
        }
        m_previousAlloc = lua_getallocf(m_lua, &m_previousAllocData);
        lua_setallocf(m_lua, &ScriptSandbox::Allocate, this);
        m_previousHook = lua_gethook(m_lua);
        m_previousHookMask = lua_gethookmask(m_lua);
        m_previousHookCount = lua_gethookcount(m_lua);
        m_hookStep = static_cast<int>(std::clamp<u64>(m_limits.m_instructions, 1, 1000));
        lua_sethook(m_lua, &ScriptSandbox::CountHook, m_previousHookMask | LUA_MASKCOUNT, m_hookStep);
    }

    ScriptSandbox::~ScriptSandbox()
    {
        if (!m_lua)
        {
            return;
        }
        lua_sethook(m_lua, m_previousHook, m_previousHookMask, m_previousHookCount);
        lua_setallocf(m_lua, m_previousAlloc, m_previousAllocData);
    }

    void* ScriptSandbox::Allocate(void* userData, void* block, std::size_t oldSize, std::size_t newSize)
    {
        auto* sandbox = static_cast<ScriptSandbox*>(userData);
        // Without a block, the old size tells the kind of object, not bytes.
        const s64 before = block ? static_cast<s64>(oldSize) : 0;
        const s64 growth = static_cast<s64>(newSize) - before;
        // Lua relies on shrinking and freeing never failing: only growth is refused.
        if (growth > 0 && sandbox->m_grown + growth > static_cast<s64>(sandbox->m_limits.m_memoryBytes))
        {
            sandbox->m_memoryRefused = true;
            return nullptr;
        }
        void* result = sandbox->m_previousAlloc(sandbox->m_previousAllocData, block, oldSize, newSize);
        if (result || newSize == 0)
        {
            sandbox->m_grown += growth;
        }
        return result;
    }

    void ScriptSandbox::CountHook(lua_State* l, lua_Debug* entry)
    {
        void* userData = nullptr;
        if (lua_getallocf(l, &userData) != &ScriptSandbox::Allocate)
        {
            return;
        }
        auto* sandbox = static_cast<ScriptSandbox*>(userData);
        // A debugger's hook keeps hearing the events it asked for.
        if (sandbox->m_previousHook && (entry->event != LUA_HOOKCOUNT || (sandbox->m_previousHookMask & LUA_MASKCOUNT)))
        {
            sandbox->m_previousHook(l, entry);
        }
        if (entry->event != LUA_HOOKCOUNT)
        {
            return;
        }
        sandbox->m_instructions += static_cast<u64>(sandbox->m_hookStep);
        if (sandbox->m_instructions <= sandbox->m_limits.m_instructions)
        {
            return;
        }
        if (!sandbox->m_instructionsPassed)
        {
            sandbox->m_instructionsPassed = true;
            // From now on every instruction fails, so no pcall inside the script outlives the stop.
            sandbox->m_hookStep = 1;
            lua_sethook(l, &ScriptSandbox::CountHook, sandbox->m_previousHookMask | LUA_MASKCOUNT, 1);
        }
        // Lua's own formatting knows no 64-bit integers.
        char text[768];
        std::snprintf(text, sizeof(text), "Script '%s' stopped: it ran past the limit of %llu instructions (setting %s).", sandbox->m_name.c_str(),
            static_cast<unsigned long long>(sandbox->m_limits.m_instructions), ScriptLimits::InstructionLimitKey);
        luaL_error(l, "%s", text);
    }

    const char* ScriptSandbox::MemoryLimitReport(lua_State* l)
    {
        void* userData = nullptr;
        if (!l || lua_getallocf(l, &userData) != &ScriptSandbox::Allocate)
        {
            return nullptr;
        }
        auto* sandbox = static_cast<ScriptSandbox*>(userData);
        if (!sandbox->m_memoryRefused)
        {
            return nullptr;
        }
        char text[768];
        std::snprintf(text, sizeof(text), "Script '%s' stopped: it needed more than the limit of %llu bytes of memory (setting %s).",
            sandbox->m_name.c_str(), static_cast<unsigned long long>(sandbox->m_limits.m_memoryBytes), ScriptLimits::MemoryLimitKey);
        sandbox->m_memoryReport = text;
        return sandbox->m_memoryReport.c_str();
    }

    bool ScriptSandbox::Execute(const char* script, std::size_t size)
    {
        lua_State* l = m_lua;
        if (!l || !script)
        {
            return false;
        }
        Locale::ScopedSerializationLocale locale;
        if (size > 0 && script[0] == LUA_SIGNATURE[0])
        {
            m_context.Error(ScriptContext::ErrorType::Error, false, "Script '%s' is a compiled chunk; a script from data runs only from its text.",
                m_name.c_str());
            return false;
        }
        char chunkName[512];
        std::snprintf(chunkName, sizeof(chunkName), "%s", m_name.c_str());
        const int status = luaL_loadbufferx(l, script, size, chunkName, "t");
        if (status != LUA_OK)
        {
            const char* limit = status == LUA_ERRMEM ? MemoryLimitReport(l) : nullptr;
            if (limit)
            {
                m_context.Error(ScriptContext::ErrorType::Error, false, "%s", limit);
            }
            else
            {
                m_context.Error(ScriptContext::ErrorType::Error, false, "Lua parse error (%d): %s", status, lua_tostring(l, -1));
            }
            lua_pop(l, 1);
            return false;
        }
        lua_pushcfunction(l, &MakeEnvironment);
        if (lua_pcall(l, 0, 1, 0) != LUA_OK)
        {
            const char* limit = MemoryLimitReport(l);
            m_context.Error(ScriptContext::ErrorType::Error, false, "%s", limit ? limit : lua_tostring(l, -1));
            lua_pop(l, 2);
            return false;
        }
        // A main chunk's one upvalue is its _ENV.
        if (!lua_setupvalue(l, -2, 1))
        {
            lua_pop(l, 1);
        }
        return m_context.Execute(nullptr);
    }
} // namespace VQ
