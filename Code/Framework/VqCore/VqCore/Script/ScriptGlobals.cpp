// The Lua functions a script context installs for the whole state: the panic
// handler, the safe-call error handler, "typeid" and the protected globals
// metatable that routes reads and writes through the global members table.

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Script/ScriptMarshal.h>
#include <VqCore/std/string/string.h>

namespace VQ::Internal
{
    namespace
    {
        ScriptContext* Context(lua_State* l) { return ScriptContext::FromNativeContext(l); }

        void Report(lua_State* l, ScriptContext::ErrorType type, bool callstack, const char* format, const char* text)
        {
            LuaReport(l, type, callstack, format, text);
        }

        void PushTypeId(lua_State* l, Uuid typeId)
        {
            RegisteredObjectToLua(l, &typeId, VqTypeInfo<Uuid>::Uuid(), ObjectToLua::ByValue, AcquisitionOnPush::NoChange);
        }
    } // namespace

    int LuaPanic(lua_State* l)
    {
        const char* text = lua_tostring(l, -1);
        Report(l, ScriptContext::ErrorType::Error, true, "PANIC: unprotected error in call to Lua API (%s)\n", text ? text : "");
        return 0;
    }

    int LuaSafeCallErrorHandler(lua_State* l)
    {
        if (lua_type(l, -1) == LUA_TSTRING)
        {
            Report(l, ScriptContext::ErrorType::Error, true, "%s", lua_tostring(l, -1));
        }
        else
        {
            VQ_Warning("Script", false, "First argument to LuaSafeCallErrorHandler must be a string, not %s!", luaL_typename(l, -1));
        }
        lua_pop(l, 1);
        return 0;
    }

    int LuaPropertyTagHelper(lua_State*)
    {
        VQ_Assert(false, "This function should never be called, it's used as a tag to store user data");
        return 0;
    }

    int LuaMethodTagHelper(lua_State*)
    {
        VQ_Assert(false, "This function should never be called, it's used as a tag to store user data");
        return 0;
    }

    bool LuaIsPropertyTag(lua_State* l, int index) { return lua_tocfunction(l, index) == &LuaPropertyTagHelper; }

    bool LuaCallPropertyAccessor(lua_State* l, int tagIndex, int upvalue, int numArgs)
    {
        tagIndex = lua_absindex(l, tagIndex);
        if (!lua_getupvalue(l, tagIndex, upvalue) || lua_isnil(l, -1))
        {
            lua_pop(l, 1);
            return false;
        }
        lua_insert(l, -(numArgs + 1));
        lua_call(l, numArgs, upvalue == 1 ? 1 : 0);
        return true;
    }

    int LuaTypeId(lua_State* l)
    {
        if (lua_gettop(l) != 1)
        {
            if (ScriptContext* context = Context(l))
            {
                context->Error(ScriptContext::ErrorType::Warning, false, "function 'typeid' requires exactly 1 argument.");
            }
            PushTypeId(l, Uuid());
            return 1;
        }
        switch (lua_type(l, 1))
        {
        case LUA_TNIL:
            PushTypeId(l, VqTypeInfo<void>::Uuid());
            return 1;
        case LUA_TBOOLEAN:
            PushTypeId(l, VqTypeInfo<bool>::Uuid());
            return 1;
        case LUA_TNUMBER:
            PushTypeId(l, VqTypeInfo<double>::Uuid());
            return 1;
        case LUA_TSTRING:
            PushTypeId(l, VqTypeInfo<VQStd::string>::Uuid());
            return 1;
        case LUA_TFUNCTION:
            PushTypeId(l, Uuid());
            return 1;
        default:
            break;
        }
        Uuid typeId;
        if (lua_getmetatable(l, 1))
        {
            // A script may give a value a metatable of its own, and bindings hand scripts pointers: entry 2 names a
            // class record only in the metatable that the class map holds under the class key of entry 5.
            const int metatable = lua_gettop(l);
            lua_rawgeti(l, metatable, 5);
            if (lua_type(l, -1) == LUA_TSTRING && lua_rawlen(l, -1) == sizeof(Uuid))
            {
                lua_rawgeti(l, LUA_REGISTRYINDEX, LuaRegistryClassMap);
                if (lua_istable(l, -1))
                {
                    lua_pushvalue(l, -2);
                    lua_rawget(l, -2);
                    if (lua_rawequal(l, -1, metatable))
                    {
                        lua_rawgeti(l, metatable, 2);
                        if (const auto* behaviorClass = static_cast<const BehaviorClass*>(lua_touserdata(l, -1)))
                        {
                            typeId = behaviorClass->m_typeId;
                        }
                    }
                }
            }
            lua_settop(l, metatable - 1);
        }
        PushTypeId(l, typeId);
        return 1;
    }

    namespace
    {
        //! Pushes the global member named by argument 2 and returns that name.
        const char* PushGlobalMember(lua_State* l)
        {
            // Members are named by strings. A number key read as text would be turned into a string where it lies,
            // and the global then read or set under that string instead: its text for the reports is a copy's.
            const char* name = nullptr;
            if (lua_type(l, 2) == LUA_TSTRING)
            {
                name = lua_tostring(l, 2);
            }
            else if (lua_type(l, 2) == LUA_TNUMBER)
            {
                lua_pushvalue(l, 2);
                name = lua_tostring(l, -1);
            }
            lua_rawgeti(l, LUA_REGISTRYINDEX, LuaRegistryGlobalMembers);
            if (!lua_istable(l, -1))
            {
                // A closing context has released its members; finalizers see plain globals only.
                lua_pushnil(l);
                return name;
            }
            lua_pushvalue(l, 2);
            lua_rawget(l, -2);
            return name;
        }
    } // namespace

    int LuaGlobalIndex(lua_State* l)
    {
        const char* name = PushGlobalMember(l);
        if (lua_isnil(l, -1))
        {
            Report(l, ScriptContext::ErrorType::Warning, true, "Access to undeclared global variable '%s'", name ? name : "");
            lua_pushnil(l);
            return 1;
        }
        if (LuaIsPropertyTag(l, -1))
        {
            if (!LuaCallPropertyAccessor(l, -1, 1, 0))
            {
                Report(l, ScriptContext::ErrorType::Warning, true, "Property '%s' is write only", name ? name : "");
                lua_pushnil(l);
            }
        }
        return 1;
    }

    int LuaGlobalNewIndex(lua_State* l)
    {
        const char* name = PushGlobalMember(l);
        if (lua_isnil(l, -1))
        {
            lua_settop(l, 3);
            lua_rawset(l, 1);
            return 0;
        }
        if (LuaIsPropertyTag(l, -1))
        {
            lua_pushvalue(l, 3);
            if (!LuaCallPropertyAccessor(l, -2, 2, 1))
            {
                lua_pop(l, 1);
                Report(l, ScriptContext::ErrorType::Warning, true, "Property '%s' is read only", name ? name : "");
            }
            return 0;
        }
        Report(l, ScriptContext::ErrorType::Warning, true, "Invalid global property '%s'!", name ? name : "");
        return 0;
    }
} // namespace VQ::Internal
