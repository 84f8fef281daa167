// The Lua functions of a class metatable: construction through the class
// table, collection by ownership, member reads and writes, the default text,
// the ownership switches and "Connect" of classes that expose an event. Script misuse is reported through the context
// and answered with nil or nothing; none of them raises a Lua error itself.

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/LuaCaller.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Script/ScriptMarshal.h>
#include <VqCore/Serialization/Locale.h>

namespace VQ::Internal
{
    namespace
    {
        void Report(lua_State* l, ScriptContext::ErrorType type, const char* format, const char* className, const char* key)
        {
            LuaReport(l, type, true, format, className, key);
        }

        //! The class name for reports: metatable entry 1, else entry 1 of the indexed value.
        const char* ClassName(lua_State* l, int metatable)
        {
            lua_rawgeti(l, metatable, 1);
            if (!lua_isstring(l, -1))
            {
                lua_pop(l, 1);
                lua_rawgeti(l, 1, 1);
            }
            const char* name = lua_tostring(l, -1);
            lua_pop(l, 1); // the metatable keeps the string alive
            return name ? name : "";
        }

        //! The key as text for reports, without converting the key in place.
        const char* KeyText(lua_State* l, int key)
        {
            return luaL_tolstring(l, key, nullptr); // left on the stack until the function returns
        }

        //! Pushes the metatable of argument 1 and, for a string key (argument 2), its raw member.
        //! The answer is the metatable's index, 0 when there is none.
        int PushClassMember(lua_State* l, bool& isStringKey)
        {
            isStringKey = false;
            if (!lua_getmetatable(l, 1))
            {
                return 0;
            }
            const int metatable = lua_gettop(l);
            if (lua_type(l, 2) == LUA_TSTRING)
            {
                isStringKey = true;
                lua_pushvalue(l, 2);
                lua_rawget(l, metatable);
            }
            return metatable;
        }

        //! Runs a metamethod's body under the serialization locale. What the body calls may raise (a key's
        //! __tostring, an index function a script put in the metatable, an allocation over a sandbox's limit):
        //! a raise straight through this frame would skip the scope's end and leave the thread in the "C"
        //! locale for good, so it is caught here and raised again once the scope is over.
        int UnderSerializationLocale(lua_State* l, lua_CFunction body)
        {
            const int arguments = lua_gettop(l);
            lua_pushcfunction(l, body);
            lua_insert(l, 1);
            int status = LUA_OK;
            {
                Locale::ScopedSerializationLocale locale;
                status = lua_pcall(l, arguments, LUA_MULTRET, 0);
            }
            if (status != LUA_OK)
            {
                return lua_error(l);
            }
            return lua_gettop(l);
        }

        int ClassIndex(lua_State* l, bool silent)
        {
            bool isStringKey = false;
            const int metatable = PushClassMember(l, isStringKey);
            if (!metatable)
            {
                lua_pushnil(l);
                return 1;
            }
            if (isStringKey)
            {
                if (LuaIsPropertyTag(l, -1))
                {
                    lua_pushvalue(l, 1);
                    if (!LuaCallPropertyAccessor(l, -2, 1, 1))
                    {
                        lua_pop(l, 1);
                        Report(l, ScriptContext::ErrorType::Warning, "Property '%s:%s' is write only", ClassName(l, metatable), lua_tostring(l, 2));
                        lua_pushnil(l);
                    }
                    return 1;
                }
                if (!lua_isnil(l, -1))
                {
                    return 1;
                }
                if (!silent)
                {
                    Report(l, ScriptContext::ErrorType::Warning, "Access to undeclared '%s:%s'!", ClassName(l, metatable), lua_tostring(l, 2));
                }
                lua_pushnil(l);
                return 1;
            }
            lua_getfield(l, metatable, "__VQ_Index");
            if (lua_isfunction(l, -1))
            {
                lua_pushvalue(l, 1);
                lua_pushvalue(l, 2);
                lua_call(l, 2, 1);
                return 1;
            }
            Report(l, ScriptContext::ErrorType::Warning, "Invalid index type [], should be string! '%s:%s'!", ClassName(l, metatable), KeyText(l, 2));
            lua_pushnil(l);
            return 1;
        }

        //! A Lua function as an event's callable. Copies share the function's
        //! registry reference and a use count kept in the registry beside it;
        //! the last copy to go releases both. The native handler holding it may
        //! outlive the context (a script released its ownership): once the
        //! context has closed, calls and releases touch nothing.
        class LuaExposedLambda
        {
        public:
            //! Takes a reference to the function on top of the stack and pops it.
            explicit LuaExposedLambda(lua_State* l)
                : m_lua(l)
            {
                VQ_Assert(l, "null lua_State");
                if (ScriptContextImpl* impl = LuaImpl(l))
                {
                    m_target = impl->m_queueTarget;
                }
                m_function = luaL_ref(l, LUA_REGISTRYINDEX);
                VQ_Assert(m_function != LUA_REFNIL && m_function != LUA_NOREF, "invalid lambdaRegistryIndex");
                lua_pushinteger(l, 1);
                m_useCount = luaL_ref(l, LUA_REGISTRYINDEX);
            }

            LuaExposedLambda(const LuaExposedLambda& other)
                : m_lua(other.m_lua)
                , m_target(other.m_target)
                , m_function(other.m_function)
                , m_useCount(other.m_useCount)
            {
                if (IsOpen())
                {
                    AddUses(1);
                }
            }

            LuaExposedLambda& operator=(const LuaExposedLambda&) = delete;

            ~LuaExposedLambda()
            {
                if (!IsOpen())
                {
                    return; // the registry went with the state
                }
                if (UseCount() == 1)
                {
                    luaL_unref(m_lua, LUA_REGISTRYINDEX, m_function);
                    luaL_unref(m_lua, LUA_REGISTRYINDEX, m_useCount);
                }
                else
                {
                    AddUses(-1);
                }
            }

            void operator()(BehaviorArgument* /*result*/, BehaviorArgument* arguments, int numArguments) const
            {
                if (!IsOpen())
                {
                    return;
                }
                ScriptContextImpl* impl = LuaImpl(m_lua);
                lua_rawgeti(m_lua, LUA_REGISTRYINDEX, m_function);
                for (int i = 0; i < numArguments; ++i)
                {
                    PushArgument(impl ? impl->m_context : nullptr, arguments[i]);
                }
                LuaSafeCall(m_lua, numArguments, 0);
            }

        private:
            //! The state is open while its context's queue target is: the context closes that before the state.
            bool IsOpen() const { return m_target == 0 || FindQueueTarget(m_target) == m_lua; }

            lua_Integer UseCount() const
            {
                lua_rawgeti(m_lua, LUA_REGISTRYINDEX, m_useCount);
                const lua_Integer count = lua_tointeger(m_lua, -1);
                lua_pop(m_lua, 1);
                return count;
            }

            void AddUses(lua_Integer delta) const
            {
                const lua_Integer count = UseCount() + delta;
                lua_pushinteger(m_lua, count);
                lua_rawseti(m_lua, LUA_REGISTRYINDEX, m_useCount);
            }

            //! Text arrives as a Lua string whichever native form it has.
            void PushArgument(BehaviorContext* context, BehaviorArgument& argument) const
            {
                if (argument.m_typeId == VqTypeInfo<char>::Uuid() && (argument.m_traits & BehaviorParameter::Pointer))
                {
                    const char* text = static_cast<const char*>(argument.GetValueAddress());
                    lua_pushstring(m_lua, text ? text : "");
                }
                else if (argument.m_typeId == VqTypeInfo<VQStd::string>::Uuid())
                {
                    const auto* text = static_cast<const VQStd::string*>(argument.GetValueAddress());
                    lua_pushlstring(m_lua, text->data(), text->size());
                }
                else if (argument.m_typeId == VqTypeInfo<VQStd::string_view>::Uuid())
                {
                    const auto* text = static_cast<const VQStd::string_view*>(argument.GetValueAddress());
                    lua_pushlstring(m_lua, text->data(), text->size());
                }
                else
                {
                    StackPush(m_lua, context, argument);
                }
            }

            lua_State* m_lua = nullptr;
            std::uint64_t m_target = 0;
            int m_function = LUA_NOREF;
            int m_useCount = LUA_NOREF;
        };

        int SetOwnership(lua_State* l, u32 storageType)
        {
            // With no argument there is nothing to hand back; one result would be read from below the call.
            if (lua_gettop(l) == 0)
            {
                return 0;
            }
            // A copy held in the userdata's own memory keeps its storage: it is destroyed with the userdata.
            LuaUserData* userData = LuaScriptUserData(l, -1);
            if (userData && userData->m_storageType != 2)
            {
                userData->m_storageType = storageType;
            }
            return 1;
        }
    } // namespace

    int LuaClassConstruct(lua_State* l)
    {
        // A closing context has let go of its state, which finalizes nothing made from now on: an object a
        // finalizer constructed would never be destroyed.
        if (!ScriptContext::FromNativeContext(l))
        {
            VQ_Warning("Script", false, "An object cannot be made while its script context closes.");
            lua_pushnil(l);
            return 1;
        }
        if (!lua_getmetatable(l, 1))
        {
            VQ_Assert(false, "All of the registered types that implemnt __call, should have a metatatable!");
            lua_pushnil(l);
            return 1;
        }
        lua_replace(l, 1);
        lua_rawgeti(l, 1, 2);
        auto* behaviorClass = static_cast<BehaviorClass*>(lua_touserdata(l, -1));
        lua_rawgeti(l, 1, 4);
        const u32 storageType = static_cast<u32>(lua_tointeger(l, -1));
        lua_pop(l, 2);

        LuaUserData* userData = nullptr;
        if (storageType == 2)
        {
            const std::size_t alignment = behaviorClass->m_alignment ? behaviorClass->m_alignment : 1;
            const std::size_t extra = alignment > 8 ? alignment - 8 : 0;
            userData = static_cast<LuaUserData*>(lua_newuserdatauv(l, sizeof(LuaUserData) + behaviorClass->m_size + extra, 1));
            auto address = reinterpret_cast<std::uintptr_t>(userData) + sizeof(LuaUserData);
            address = (address + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
            userData->m_value = reinterpret_cast<void*>(address);
        }
        else
        {
            userData = static_cast<LuaUserData*>(lua_newuserdatauv(l, sizeof(LuaUserData), 1));
            userData->m_value = behaviorClass->Allocate();
        }
        userData->m_magic = LuaUserDataMagic;
        userData->m_storageType = storageType;
        userData->m_behaviorClass = behaviorClass;
        // Until the constructor has run, collection must not destroy the object.
        const u32 owner = userData->m_storageType;
        userData->m_storageType = 1;

        lua_rawgeti(l, 1, 3);
        lua_pushlightuserdata(l, userData->m_value);
        lua_pushvalue(l, -3);
        lua_rawset(l, -3);
        lua_pop(l, 1);
        lua_pushvalue(l, 1);
        lua_setmetatable(l, -2);

        auto* caller = static_cast<LuaCaller*>(lua_touserdata(l, lua_upvalueindex(1)));
        bool constructed = true;
        if (caller)
        {
            lua_replace(l, 1);
            const int base = lua_gettop(l);
            caller->InvokeFromLua(l);
            lua_settop(l, base);
            constructed = caller->m_lastCallSucceeded;
        }
        else if (behaviorClass->m_defaultConstructor)
        {
            behaviorClass->m_defaultConstructor(userData->m_value, behaviorClass->m_userData);
            lua_replace(l, 1);
        }
        else
        {
            constructed = false;
            lua_replace(l, 1);
        }
        if (!constructed)
        {
            // The constructor refused its arguments: free the raw storage and answer nil. The instance cache
            // forgets the address too, or a native object made there later would be pushed as this dead one.
            if (lua_getmetatable(l, 1))
            {
                lua_rawgeti(l, -1, 3);
                lua_pushlightuserdata(l, userData->m_value);
                lua_pushnil(l);
                lua_rawset(l, -3);
                lua_pop(l, 2);
            }
            if (storageType != 2)
            {
                behaviorClass->Deallocate(userData->m_value);
            }
            userData->m_value = nullptr;
            lua_pushnil(l);
            return 1;
        }
        userData->m_storageType = owner;
        lua_pushvalue(l, 1);
        return 1;
    }

    int LuaClassCollect(lua_State* l)
    {
        LuaUserData* userData = LuaScriptUserData(l, 1);
        if (!userData)
        {
            return 0;
        }
        BehaviorClass* behaviorClass = userData->m_behaviorClass;
        LuaPushClassMetatable(l, behaviorClass->m_typeId);
        if (lua_istable(l, -1) && userData->m_value)
        {
            lua_rawgeti(l, -1, 3);
            lua_pushlightuserdata(l, userData->m_value);
            lua_rawget(l, -2);
            if (lua_rawequal(l, -1, 1))
            {
                lua_pop(l, 1);
                lua_pushlightuserdata(l, userData->m_value);
                lua_pushnil(l);
                lua_rawset(l, -3);
            }
        }
        lua_settop(l, 1);
        if (!userData->m_value)
        {
            return 0;
        }
        if (userData->m_storageType == 0 || userData->m_storageType == 2)
        {
            if (behaviorClass->m_destructor)
            {
                behaviorClass->m_destructor(userData->m_value, behaviorClass->m_userData);
            }
            if (userData->m_storageType == 0)
            {
                behaviorClass->Deallocate(userData->m_value);
            }
        }
        userData->m_value = nullptr;
        return 0;
    }

    int LuaClassIndex(lua_State* l)
    {
        return UnderSerializationLocale(l, [](lua_State* state) { return ClassIndex(state, false); });
    }

    int LuaClassIndexAllowNil(lua_State* l)
    {
        return UnderSerializationLocale(l, [](lua_State* state) { return ClassIndex(state, true); });
    }

    namespace
    {
        int ClassNewIndex(lua_State* l)
        {
            bool isStringKey = false;
            const int metatable = PushClassMember(l, isStringKey);
            if (!metatable)
            {
                return 0;
            }
            if (isStringKey)
            {
                if (LuaIsPropertyTag(l, -1))
                {
                    lua_pushvalue(l, 1);
                    lua_pushvalue(l, 3);
                    if (!LuaCallPropertyAccessor(l, -3, 2, 2))
                    {
                        Report(l, ScriptContext::ErrorType::Error, "Property '%s:%s' is read only", ClassName(l, metatable), lua_tostring(l, 2));
                    }
                }
                else if (!lua_isnil(l, -1))
                {
                    Report(l, ScriptContext::ErrorType::Error, "Invalid assign to undeclared property or method '%s:%s'!", ClassName(l, metatable),
                        lua_tostring(l, 2));
                }
                else
                {
                    Report(l, ScriptContext::ErrorType::Error, "Assign to undeclared member '%s:%s'!", ClassName(l, metatable), lua_tostring(l, 2));
                }
                return 0;
            }
            lua_getfield(l, metatable, "__VQ_NewIndex");
            if (lua_isfunction(l, -1))
            {
                lua_pushvalue(l, 1);
                lua_pushvalue(l, 2);
                lua_pushvalue(l, 3);
                lua_call(l, 3, 0);
                return 0;
            }
            Report(l, ScriptContext::ErrorType::Warning, "Invalid index type [], should be string! '%s:%s'!", ClassName(l, metatable), KeyText(l, 2));
            return 0;
        }
    } // namespace

    int LuaClassNewIndex(lua_State* l) { return UnderSerializationLocale(l, &ClassNewIndex); }

    int LuaClassToString(lua_State* l)
    {
        LuaUserData* userData = LuaScriptUserData(l, 1);
        if (!userData)
        {
            VQ_Assert(false, "this isn't user data");
            // The class table itself: its class name is all there is to show.
            const char* name = nullptr;
            if (lua_getmetatable(l, 1))
            {
                lua_rawgeti(l, -1, 1);
                name = lua_tostring(l, -1);
            }
            lua_pushfstring(l, "LuaClass:%s", name ? name : "?");
            return 1;
        }
        lua_pushfstring(l, "LuaUserData (%p)->(%p):%s %s", static_cast<void*>(userData), userData->m_value,
            LuaStorageLabel(userData->m_storageType), userData->m_behaviorClass->m_name.c_str());
        return 1;
    }

    int LuaClassAcquireOwnership(lua_State* l) { return SetOwnership(l, 0); }
    int LuaClassReleaseOwnership(lua_State* l) { return SetOwnership(l, 1); }
} // namespace VQ::Internal

namespace VQ
{
    int ScriptContextImpl::ConnectToExposedEvent(lua_State* l)
    {
        auto report = [l](const char* message) { Internal::LuaReport(l, ScriptContext::ErrorType::Error, true, "%s", message); };
        if (lua_type(l, -2) != LUA_TUSERDATA)
        {
            report("1st argument to ConnectToExposedEvent is not userdata");
            return 0;
        }
        if (!lua_isfunction(l, -1))
        {
            report("2nd argument to ConnectToExposedEvent is not a function (lambda need to get around atypically routed arguments)");
            return 0;
        }
        Internal::LuaUserData* userData = Internal::LuaScriptUserData(l, -2);
        if (!userData || !userData->m_value)
        {
            VQ_Assert(false, "1st argument is not user VQ supported userdata");
            return 0;
        }
        EventHandlerCreationFunctionHolder factory;
        if (!Internal::ReadBehaviorAttribute(userData->m_behaviorClass->FindAttribute(Script::Attributes::ScriptEventHandlerFactoryAttribute), factory) ||
            !factory.m_function)
        {
            VQ_Assert(false, "failure to expose VQ::Event type in class reflected to Lua");
            return 0;
        }
        // The handler outlives this call, so it keeps the main state, never a coroutine that may end first.
        lua_State* mainState = Internal::LuaMainThread(l);
        lua_pushvalue(l, -1);
        lua_xmove(l, mainState, 1);
        const BehaviorObject handler = factory.m_function(userData->m_value, Internal::LuaExposedLambda(mainState));
        Internal::RegisteredObjectToLua(l, handler.m_address, handler.m_typeId, ObjectToLua::ByReference, AcquisitionOnPush::ScriptTakesOwnership);
        return 1;
    }
} // namespace VQ
