/*
 * Lets native code work on a Lua stack through windows that remember a start slot, a mode and how
 * many values were pushed. Helpers add the start slot to an index relative to the window, and the
 * mode decides which operations are accepted. A script function is called by opening a second
 * window with Call, pushing arguments into it, running CallExecute and reading the results from
 * the same window. Tables are walked likewise, with InspectTable or InspectMetaTable followed by
 * repeated InspectNextElement. Such windows share one stack, so the innermost must be Reset first
 * and temporary values popped before the next step.
 */
#include <VqCore/Script/ScriptDataContext.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Script/ScriptProperty.h>
#include <VqCore/Script/ScriptSandbox.h>
#include <VqCore/Serialization/Locale.h>

#include <charconv>
#include <cstring>
#include <limits>

namespace VQ
{
    namespace Internal
    {
        bool LuaIsNumberValue(lua_State* l, int index) { return lua_type(l, index) == LUA_TNUMBER; }
        // lua_isstring also accepts numbers, so a typed read of const char* takes a number as well
        // as text.
        bool LuaIsStringValue(lua_State* l, int index) { return lua_isstring(l, index) != 0; }
        bool LuaIsBooleanValue(lua_State* l, int index) { return lua_type(l, index) == LUA_TBOOLEAN; }
    } // namespace Internal

    namespace
    {
        // Opening a window resets the target first; if the target were the source, its start index
        // and state would be gone before the source value was looked up. Only the identity of the
        // objects matters: two distinct windows on the same stack are fine.
        bool SameContext(const ScriptDataContext* self, const ScriptDataContext& other)
        {
            if (self == &other)
            {
                VQ_Assert(false, "You must pass a new script data context, for each layer of operation!");
                return true;
            }
            return false;
        }
    } // namespace

    ScriptContext* ScriptDataContext::GetScriptContext() const { return ScriptContext::FromNativeContext(m_nativeContext); }

    // Only records the window and leaves the stack alone. A previous window is overwritten without
    // its values being popped, so the functions that open one on dc call Reset before this. With
    // startIndex 5, index 0 means absolute slot 5 and index 2 means slot 7.
    void ScriptDataContext::SetWindow(lua_State* l, int startIndex, Mode mode, int numArguments)
    {
        m_nativeContext = l;
        m_startVariableIndex = startIndex;
        m_mode = mode;
        m_numArguments = numArguments;
        m_numResults = 0;
    }

    void ScriptDataContext::Reset()
    {
        // These windows put no value of their own at their start: the stack below them belongs to
        // the running call or to whoever opened them, so nothing is popped and the fields stay as
        // they are.
        if (m_mode == Mode::None || m_mode == Mode::Callee || m_mode == Mode::ReadStack)
        {
            return;
        }
        // Before execution the start slot holds the function or table, so the top is at least
        // there. An executed call has consumed its function and may have returned nothing, which
        // leaves the top one lower: with start 5, a top of 4 is still valid.
        const int minimum = m_mode == Mode::CallerExecuted ? m_startVariableIndex - 1 : m_startVariableIndex;
        if (lua_gettop(m_nativeContext) < minimum)
        {
            VQ_Assert(false, "Invalid stack!");
        }
        else
        {
            // Drops the start slot and everything above it, including values of windows opened
            // later on the same stack.
            lua_settop(m_nativeContext, m_startVariableIndex - 1);
        }
        *this = ScriptDataContext();
    }

    bool ScriptDataContext::CheckMode(bool allowed, const char* message) const
    {
        if (!allowed)
        {
            VQ_Warning("Script", false, "%s", message);
        }
        return allowed;
    }

    // A false result means the push must be given up and its counter left alone, because
    // CallExecute tells Lua to take exactly m_numArguments values.
    bool ScriptDataContext::MakeRoom()
    {
        // A native function called from a script is promised only a few free stack slots, and a call prepared
        // from native code no more: every push asks for its own, with room for what pushing an object takes.
        constexpr int SlotsOfOnePush = 8;
        if (lua_checkstack(m_nativeContext, SlotsOfOnePush))
        {
            return true;
        }
        VQ_Warning("Script", false, "The Lua stack cannot grow to hold another value; nothing was pushed.");
        return false;
    }

    bool ScriptDataContext::IsFunction(int index) const { return lua_type(m_nativeContext, m_startVariableIndex + index) == LUA_TFUNCTION; }
    bool ScriptDataContext::IsCFunction(int index) const { return lua_iscfunction(m_nativeContext, m_startVariableIndex + index) != 0; }

    // With aConversion, text such as "12" also counts as a number; without it only a real number
    // does.
    bool ScriptDataContext::IsNumber(int index, bool aConversion) const
    {
        const int at = m_startVariableIndex + index;
        // Lua reads text as a number with the thread locale's decimal separator.
        Locale::ScopedSerializationLocale locale;
        return aConversion ? lua_isnumber(m_nativeContext, at) != 0 : lua_type(m_nativeContext, at) == LUA_TNUMBER;
    }

    bool ScriptDataContext::IsString(int index, bool aConversion) const
    {
        const int at = m_startVariableIndex + index;
        return aConversion ? lua_isstring(m_nativeContext, at) != 0 : lua_type(m_nativeContext, at) == LUA_TSTRING;
    }

    bool ScriptDataContext::IsBoolean(int index) const { return lua_type(m_nativeContext, m_startVariableIndex + index) == LUA_TBOOLEAN; }
    // An index past the top has type none, not nil, so an argument the script left out gives false
    // here while an explicit nil gives true.
    bool ScriptDataContext::IsNil(int index) const { return lua_type(m_nativeContext, m_startVariableIndex + index) == LUA_TNIL; }
    bool ScriptDataContext::IsTable(int index) const { return lua_type(m_nativeContext, m_startVariableIndex + index) == LUA_TTABLE; }

    bool ScriptDataContext::IsRegisteredClass(int index) const
    {
        return Internal::LuaScriptUserData(m_nativeContext, m_startVariableIndex + index) != nullptr;
    }

    void ScriptDataContext::PushArgFromRegistryIndex(int registryIndex)
    {
        if (!MakeRoom())
        {
            return;
        }
        lua_rawgeti(m_nativeContext, LUA_REGISTRYINDEX, registryIndex);
        // Counted whatever was fetched: an empty registry slot still pushes a nil, and that nil
        // takes an argument position.
        ++m_numArguments;
    }

    void ScriptDataContext::PushArgCached(int cachedIndex)
    {
        if (!MakeRoom())
        {
            return;
        }
        Internal::LuaLoadCached(m_nativeContext, cachedIndex);
        ++m_numArguments;
    }

    void ScriptDataContext::PushResultCached(int cachedIndex)
    {
        if (!MakeRoom())
        {
            return;
        }
        Internal::LuaLoadCached(m_nativeContext, cachedIndex);
        ++m_numResults;
    }

    void ScriptDataContext::PushArgScriptProperty(ScriptProperty* property)
    {
        if (!MakeRoom())
        {
            return;
        }
        ScriptContext* context = GetScriptContext();
        // The count below adds one in every case, so Write must leave exactly one value when it
        // succeeds and none when it fails, where nil takes its place. Otherwise the arguments
        // would shift.
        if (!property || !context || !property->Write(*context))
        {
            lua_pushnil(m_nativeContext);
        }
        ++m_numArguments;
    }

    ScriptProperty* ScriptDataContext::ConstructScriptProperty(int valueIndex, const char* name, bool restrictToPropertyArrays)
    {
        ScriptContext* context = GetScriptContext();
        return context ? context->ConstructScriptProperty(*this, valueIndex, name, restrictToPropertyArrays) : nullptr;
    }

    // The element is on the stack only while the property is built from it. The pop relies on
    // ConstructScriptProperty leaving the stack as it found it. An absent or nil element gives
    // null.
    ScriptProperty* ScriptDataContext::ConstructTableScriptProperty(const char* name, bool restrictToPropertyArrays)
    {
        int valueIndex = 0;
        if (!PushTableElement(name, &valueIndex))
        {
            return nullptr;
        }
        ScriptProperty* property = ConstructScriptProperty(valueIndex, name, restrictToPropertyArrays);
        lua_pop(m_nativeContext, 1);
        return property;
    }

    int ScriptDataContext::CacheValue(int index) { return Internal::LuaCacheValue(m_nativeContext, m_startVariableIndex + index); }
    void ScriptDataContext::ReleaseCached(int cachedIndex) { Internal::LuaReleaseCached(m_nativeContext, cachedIndex); }

    bool ScriptDataContext::CheckTableElement(int tableIndex, const char* name)
    {
        if (!CheckMode(m_mode == Mode::Inspect, "You can check table element only in INSPECT mode!"))
        {
            return false;
        }
        ScriptSandbox::GetField(m_nativeContext, m_startVariableIndex + tableIndex, name);
        // An absent key and a nil value look the same in Lua, so both count as missing; an element
        // holding false does exist.
        const bool exists = !lua_isnil(m_nativeContext, -1);
        lua_pop(m_nativeContext, 1);
        return exists;
    }

    bool ScriptDataContext::IsWindowTable(const char* message)
    {
        if (!CheckMode(m_mode == Mode::Inspect, message))
        {
            return false;
        }
        if (!lua_istable(m_nativeContext, m_startVariableIndex))
        {
            VQ_Warning("Script", false, "This context doesn't point to a table, use PushTableElement(tableIndex...)!");
            return false;
        }
        return true;
    }

    bool ScriptDataContext::CheckTableElement(const char* name)
    {
        return IsWindowTable("You can check table element only in INSPECT mode!") && CheckTableElement(0, name);
    }

    // On success the value stays on top and the caller must pop it before InspectNextElement,
    // which takes the top value for the one it left there. On failure the stack is as before and
    // valueIndex is not written. With a table at 5 and its key and value at 6 and 7, the element
    // lands at 8 and valueIndex becomes 8 - 5 = 3.
    bool ScriptDataContext::PushTableElement(int tableIndex, const char* name, int* valueIndex)
    {
        if (!CheckMode(m_mode == Mode::Inspect, "You can push table element only in INSPECT mode!"))
        {
            return false;
        }
        ScriptSandbox::GetField(m_nativeContext, m_startVariableIndex + tableIndex, name);
        if (lua_isnil(m_nativeContext, -1))
        {
            lua_pop(m_nativeContext, 1);
            return false;
        }
        if (valueIndex)
        {
            *valueIndex = lua_gettop(m_nativeContext) - m_startVariableIndex;
        }
        return true;
    }

    bool ScriptDataContext::PushTableElement(const char* name, int* valueIndex)
    {
        if (valueIndex)
        {
            *valueIndex = 0;
        }
        return IsWindowTable("You can push table element only in INSPECT mode!") && PushTableElement(0, name, valueIndex);
    }

    // The table is copied to the top so that the walk has its own slots, wherever the original
    // lies. With a top of 4, the copy goes to 5 and becomes the start of dc, and the two nils go
    // to 6 and 7.
    bool ScriptDataContext::InspectTable(int tableIndex, ScriptDataContext& dc)
    {
        if (SameContext(this, dc))
        {
            return false;
        }
        dc.Reset();
        const int at = m_startVariableIndex + tableIndex;
        if (!lua_istable(m_nativeContext, at))
        {
            VQ_Warning("Script", false, "tableIndex %d doesn't point to a table!", tableIndex);
            return false;
        }
        // The copy and the iteration's key and value: nested inspections each need room of their own.
        if (!lua_checkstack(m_nativeContext, 3))
        {
            VQ_Warning("Script", false, "No stack space to inspect the table at %d!", tableIndex);
            return false;
        }
        lua_pushvalue(m_nativeContext, at);
        dc.SetWindow(m_nativeContext, lua_gettop(m_nativeContext), Mode::Inspect);
        // The first nil is the key that makes lua_next begin at the first element. The second
        // stands for a previous value, so that InspectNextElement can pop one on its first call
        // too.
        lua_pushnil(m_nativeContext);
        lua_pushnil(m_nativeContext);
        return true;
    }

    bool ScriptDataContext::InspectMetaTable(int index, ScriptDataContext& dc)
    {
        if (SameContext(this, dc))
        {
            return false;
        }
        dc.Reset();
        // lua_getmetatable pushes nothing when there is no metatable, so this return leaves no
        // value behind. When there is one, it is already on top and serves as the window's table
        // without a further copy.
        if (!lua_checkstack(m_nativeContext, 3) || !lua_getmetatable(m_nativeContext, m_startVariableIndex + index))
        {
            return false;
        }
        dc.SetWindow(m_nativeContext, lua_gettop(m_nativeContext), Mode::Inspect);
        lua_pushnil(m_nativeContext);
        lua_pushnil(m_nativeContext);
        return true;
    }

    namespace
    {
        //! The key under the top value as an int index. Any other key (a wider integer, a fraction,
        //! a boolean, an object) is reported and not taken: cut to an int it would land on the index
        //! of another element, and one of the two would be lost.
        bool IntIndexKey(lua_State* l, int& index)
        {
            // Lua stores a float key with an integral value as an integer, so 2.0 arrives here as
            // 2. A key of 4294967297 fails the range test; a cast would have turned it into 1.
            if (lua_isinteger(l, -2))
            {
                const lua_Integer key = lua_tointeger(l, -2);
                if (key >= std::numeric_limits<int>::min() && key <= std::numeric_limits<int>::max())
                {
                    index = static_cast<int>(key);
                    return true;
                }
            }
            // Never lua_tostring here: it would turn the key itself into a string and break the walk.
            char text[64] = {};
            if (lua_isinteger(l, -2))
            {
                // The size leaves out the last byte, so the zero-filled buffer stays terminated.
                // An empty text afterwards means that the key was not a number.
                std::to_chars(text, text + sizeof(text) - 1, lua_tointeger(l, -2));
            }
            else if (lua_type(l, -2) == LUA_TNUMBER)
            {
                std::to_chars(text, text + sizeof(text) - 1, static_cast<double>(lua_tonumber(l, -2)));
            }
            if (text[0] != 0)
            {
                VQ_Warning("Script", false, "Table key %s is no index in the range of int: element skipped", text);
            }
            else
            {
                VQ_Warning("Script", false, "Table key of type %s is no index: element skipped", lua_typename(l, lua_type(l, -2)));
            }
            return false;
        }
    } // namespace

    // Each call moves to the next accepted element: a text key sets name and leaves index at -1,
    // an integer key sets index and leaves name null. Tell them apart by name, since -1 can be a
    // real key. After false the key and value slots are gone, so the walk must be opened again
    // before another call.
    bool ScriptDataContext::InspectNextElement(int& valueIndex, const char*& name, int& index, bool isProtectedElements)
    {
        valueIndex = 0;
        name = nullptr;
        index = -1;
        if (!CheckMode(m_mode == Mode::Inspect, "You can inspect table only in INSPECT mode!"))
        {
            return false;
        }
        lua_State* l = m_nativeContext;
        for (;;)
        {
            // Removes the previous value and leaves its key on top, which lua_next replaces with
            // the next pair. At the end it pushes nothing, and only the table remains.
            lua_pop(l, 1);
            if (!lua_next(l, m_startVariableIndex))
            {
                return false;
            }
            if (lua_type(l, -2) != LUA_TSTRING)
            {
                if (IntIndexKey(l, index))
                {
                    // An earlier turn of the loop may have skipped a text key starting with "__"
                    // and left name pointing to it.
                    name = nullptr;
                    break;
                }
                index = -1;
                continue;
            }
            // The text belongs to Lua: copy it if it must outlive the key.
            name = lua_tostring(l, -2);
            if (isProtectedElements || std::strncmp(name, "__", 2) != 0)
            {
                break;
            }
        }
        // With the table at 5, the key is at 6 and the value at 7, so the result is 2.
        valueIndex = lua_gettop(l) - m_startVariableIndex;
        return true;
    }

    // The function is copied to the top and becomes slot 0 of dc, with arguments pushed above it.
    // The type is tested before dc is touched, so a value that is no function leaves dc as it was.
    bool ScriptDataContext::Call(int functionIndex, ScriptDataContext& dc)
    {
        const int at = m_startVariableIndex + functionIndex;
        if (lua_type(m_nativeContext, at) != LUA_TFUNCTION)
        {
            return false;
        }
        if (SameContext(this, dc))
        {
            return false;
        }
        dc.Reset();
        lua_pushvalue(m_nativeContext, at);
        dc.SetWindow(m_nativeContext, lua_gettop(m_nativeContext), Mode::Caller);
        return true;
    }

    // Only the function found under methodName is pushed. The table is not passed along, so a
    // method that expects itself as first argument needs it from PushArg.
    bool ScriptDataContext::Call(int tableIndex, const char* methodName, ScriptDataContext& dc)
    {
        if (SameContext(this, dc))
        {
            return false;
        }
        dc.Reset();
        ScriptSandbox::GetField(m_nativeContext, m_startVariableIndex + tableIndex, methodName);
        if (lua_type(m_nativeContext, -1) != LUA_TFUNCTION)
        {
            lua_pop(m_nativeContext, 1);
            return false;
        }
        dc.SetWindow(m_nativeContext, lua_gettop(m_nativeContext), Mode::Caller);
        return true;
    }

    bool ScriptDataContext::CallExecute()
    {
        if (m_mode != Mode::Caller)
        {
            VQ_Assert(false, "To execute a call you must be in CALLER mode! Do you forget to call CallStart?");
            return false;
        }
        // The error hook may destroy the context during the call: its state then closes as this returns, and
        // the results and the window go with it.
        const ScriptContextImpl::CallScope scope(Internal::LuaImpl(m_nativeContext));
        // The call takes the function and its arguments off the stack, so results begin at the
        // window's start. LUA_MULTRET keeps them all, which is why they are counted from the top
        // afterwards.
        const bool succeeded = Internal::LuaSafeCall(m_nativeContext, m_numArguments, LUA_MULTRET);
        if (scope.OwnerGone())
        {
            // Mode None makes a later Reset return at once, so it cannot touch a stack that no
            // longer exists.
            SetWindow(nullptr, 0, Mode::None);
            return false;
        }
        m_numArguments = 0;
        // Set on failure too: the function has been consumed, so further arguments or a second
        // execution must be refused, while Reset can still clear what is left. The result count
        // then stays 0.
        m_mode = Mode::CallerExecuted;
        if (succeeded)
        {
            // With the function at 5 and three results in 5 to 7, this gives 7 - 5 + 1 = 3, and
            // ReadValue with index 0 reads slot 5. Without results the top is 4 and the count 0.
            m_numResults = lua_gettop(m_nativeContext) - m_startVariableIndex + 1;
        }
        return succeeded;
    }

    bool ScriptDataContext::AcquireOwnership(int index, bool isNullPointer) const
    {
        // The helper is named from Lua's side: what native code acquires, Lua releases.
        // ReleaseOwnership mirrors this.
        return Internal::LuaReleaseClassOwnership(m_nativeContext, m_startVariableIndex + index, isNullPointer);
    }

    bool ScriptDataContext::ReleaseOwnership(int index) const
    {
        return Internal::LuaAcquireClassOwnership(m_nativeContext, m_startVariableIndex + index);
    }
} // namespace VQ
