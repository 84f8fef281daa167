#pragma once
// The native window onto one Lua stack. Native code reads a script call's
// arguments and pushes its results, calls a script function, inspects a
// table or reads the whole stack through it; every index is relative to the
// window's start. Typed reads refuse values of another type (false), so
// they never raise a Lua error.

#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/Script/ScriptMarshal.h>

#include <type_traits>

namespace VQ
{
    class ScriptProperty;

    class ScriptDataContext
    {
    public:
        VQ_TYPE_INFO(ScriptDataContext, "{7EC9E09E-6559-49BD-8826-5EEF8880D970}")

        enum class Mode : int
        {
            None = 0,
            Caller = 1,
            Callee = 2,
            Inspect = 3,
            CallerExecuted = 4,
            ReadStack = 5,
        };

        static const char* GetInterpreterVersion() { return "Lua 5.4"; }

        ScriptContext* GetScriptContext() const;
        lua_State* GetNativeContext() const { return m_nativeContext; }
        Mode GetMode() const { return m_mode; }
        int GetNumArguments() const { return m_numArguments; }
        int GetNumResults() const { return m_numResults; }
        int GetStartIndex() const { return m_startVariableIndex; }
        //! Opens a window at an absolute stack index; a callee window counts the script's arguments.
        void SetWindow(lua_State* l, int startIndex, Mode mode, int numArguments = 0);
        void Reset();

        bool IsFunction(int index) const;
        bool IsCFunction(int index) const;
        bool IsNumber(int index, bool aConversion = false) const;
        bool IsString(int index, bool aConversion = false) const;
        bool IsBoolean(int index) const;
        bool IsNil(int index) const;
        bool IsTable(int index) const;
        bool IsRegisteredClass(int index) const;

        void PushArgFromRegistryIndex(int registryIndex);
        void PushArgCached(int cachedIndex);
        void PushResultCached(int cachedIndex);
        //! Pushes the property's value, or nil when there is none; counts one argument either way.
        void PushArgScriptProperty(ScriptProperty* property);

        template<class T>
        void PushArg(const T& value);
        template<class T>
        void PushResult(const T& value);
        template<class T>
        bool ReadArg(int index, T& value) const;
        template<class T>
        bool ReadValue(int index, T& value) const;

        int CacheValue(int index);
        void ReleaseCached(int cachedIndex);

        bool CheckTableElement(int tableIndex, const char* name);
        bool CheckTableElement(const char* name);
        bool PushTableElement(int tableIndex, const char* name, int* valueIndex);
        bool PushTableElement(const char* name, int* valueIndex);
        bool InspectTable(int tableIndex, ScriptDataContext& dc);
        bool InspectMetaTable(int index, ScriptDataContext& dc);
        bool InspectNextElement(int& valueIndex, const char*& name, int& index, bool isProtectedElements = false);

        bool Call(int functionIndex, ScriptDataContext& dc);
        bool Call(int tableIndex, const char* methodName, ScriptDataContext& dc);
        bool CallExecute();

        ScriptProperty* ConstructScriptProperty(int valueIndex, const char* name, bool restrictToPropertyArrays = false);
        ScriptProperty* ConstructTableScriptProperty(const char* name, bool restrictToPropertyArrays = false);

        //! Native code keeps the object: the userdata no longer owns it.
        bool AcquireOwnership(int index, bool isNullPointer) const;
        //! Lua owns the object from now on.
        bool ReleaseOwnership(int index) const;

    private:
        bool CheckMode(bool allowed, const char* message) const;
        bool MakeRoom();
        bool IsWindowTable(const char* message);
        //! The typed read shared by ReadArg and ReadValue.
        template<class T>
        bool ReadAt(int index, T& value) const;
        template<class T>
        void PushValue(const T& value);

        lua_State* m_nativeContext = nullptr;
        int m_numArguments = 0;
        int m_numResults = 0;
        int m_startVariableIndex = 0;
        Mode m_mode = Mode::None;
    };

    namespace Internal
    {
        //! Whether the value at the absolute index is a number (strings excluded).
        bool LuaIsNumberValue(lua_State* l, int index);
        bool LuaIsStringValue(lua_State* l, int index);
        bool LuaIsBooleanValue(lua_State* l, int index);
    } // namespace Internal

    template<class T>
    bool ScriptDataContext::ReadAt(int index, T& value) const
    {
        const int at = m_startVariableIndex + index;
        if constexpr (std::is_same_v<T, bool>)
        {
            if (!Internal::LuaIsBooleanValue(m_nativeContext, at))
            {
                return false;
            }
            value = ScriptValue<bool>::StackRead(m_nativeContext, at);
            return true;
        }
        else if constexpr (std::is_arithmetic_v<T>)
        {
            if (!Internal::LuaIsNumberValue(m_nativeContext, at))
            {
                return false;
            }
            value = ScriptValue<T>::StackRead(m_nativeContext, at);
            return true;
        }
        else if constexpr (std::is_same_v<T, const char*>)
        {
            if (!Internal::LuaIsStringValue(m_nativeContext, at))
            {
                return false;
            }
            value = ScriptValue<const char*>::StackRead(m_nativeContext, at);
            return true;
        }
        else
        {
            static_assert(std::is_pointer_v<T>, "Objects of reflected classes are read as pointers");
            using Class = std::remove_cv_t<std::remove_pointer_t<T>>;
            void* object = Internal::LuaClassFromStack(m_nativeContext, at, VqTypeInfo<Class>::Uuid());
            if (!object)
            {
                return false;
            }
            value = static_cast<T>(object);
            return true;
        }
    }

    template<class T>
    void ScriptDataContext::PushValue(const T& value)
    {
        if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, const char*>)
        {
            ScriptValue<T>::StackPush(m_nativeContext, value);
        }
        else if constexpr (std::is_pointer_v<T>)
        {
            using Class = std::remove_cv_t<std::remove_pointer_t<T>>;
            Internal::LuaClassToStack(m_nativeContext, const_cast<Class*>(value), VqTypeInfo<Class>::Uuid(), ObjectToLua::ByReference,
                AcquisitionOnPush::NoChange);
        }
        else
        {
            // A value is often a local of the native caller: the script gets its own copy.
            Internal::LuaClassToStack(
                m_nativeContext, const_cast<T*>(&value), VqTypeInfo<T>::Uuid(), ObjectToLua::ByValue, AcquisitionOnPush::NoChange);
        }
    }

    template<class T>
    void ScriptDataContext::PushArg(const T& value)
    {
        if (CheckMode(m_mode == Mode::Caller, "Arguments can be pused only when you are about to call a script function from C++!") && MakeRoom())
        {
            PushValue(value);
            ++m_numArguments;
        }
    }

    template<class T>
    void ScriptDataContext::PushResult(const T& value)
    {
        if (CheckMode(m_mode == Mode::Callee, "Results can be pused only when you are in a function called from script!") && MakeRoom())
        {
            PushValue(value);
            ++m_numResults;
        }
    }

    template<class T>
    bool ScriptDataContext::ReadArg(int index, T& value) const
    {
        return CheckMode(m_mode == Mode::Callee, "You are allowed to read arguments only when you are in a function called from script!")
            && ReadAt(index, value);
    }

    template<class T>
    bool ScriptDataContext::ReadValue(int index, T& value) const
    {
        // The results of an executed call are read the same way, from index 0.
        return CheckMode(m_mode == Mode::Inspect || m_mode == Mode::ReadStack || m_mode == Mode::CallerExecuted,
                   "You are allowed to read values only in inspect or read stack mode!")
            && ReadAt(index, value);
    }
} // namespace VQ
