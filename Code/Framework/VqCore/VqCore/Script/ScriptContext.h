#pragma once
// One Lua 5.4 interpreter bound to one behavior context. Native code runs
// script text or compiled chunks in it, reads and calls its globals, keeps
// references to Lua values in its cache table and receives every reported
// fault through the error hook; without a hook nothing is printed. A context
// belongs to the thread that created it and takes no locks.
//
// Registry slots are fixed at construction and read by number everywhere:
// 2 globals, 4 the context, 5 global members, 6 class map, 7 cache table,
// 8 the safe-call error handler.

#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorMethod.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>

#include <functional>

struct lua_State;

namespace VQ
{
    class BehaviorContext;
    class IAllocator;
    class ScriptContextImpl;
    class ScriptContextDebug;
    class ScriptDataContext;
    class ScriptProperty;

    namespace IO
    {
        class GenericStream;
    }

    namespace Script::Attributes
    {
        inline constexpr u32 DefaultConstructorOverrideIndex = 0x2A2D17EA;
        inline constexpr u32 UseClassIndexAllowNil = 0x88152757;
        //! Holds an EventHandlerCreationFunctionHolder; gives the class's metatable "Connect".
        inline constexpr u32 ScriptEventHandlerFactoryAttribute = 0xED4756BE;
        inline constexpr u32 ConstructibleFromNil = 0x23908169;
        inline constexpr u32 DisallowBroadcast = 0x389B0AC7;
        inline constexpr u32 StackConverter = 0x1AD9CE2A;
    } // namespace Script::Attributes


    class ScriptContext
    {
    public:
        enum class ErrorType : u32
        {
            Log = 0,
            Warning = 1,
            Error = 2,
        };

        using ErrorHook = std::function<void(ScriptContext*, ErrorType, const char*)>;
        using RequireHook = std::function<int(lua_State*, ScriptContext*, const char*)>;

        //! Temporary storage of one native call's argument values.
        using StackVariableAllocator = VQStd::static_buffer_allocator<256, 16>;

        explicit ScriptContext(u32 id = 0, IAllocator* allocator = nullptr, lua_State* nativeContext = nullptr);
        ~ScriptContext();
        ScriptContext(const ScriptContext&) = delete;
        ScriptContext& operator=(const ScriptContext&) = delete;

        //! Binds every reflected element and follows later reflection; null unbinds.
        void BindTo(BehaviorContext* behaviorContext);
        //! BindTo, done when the state is first used: by a script, a call, a
        //! look at its globals, the debugger or a caller of NativeContext.
        //! Binding every reflected class is most of a tool's start-up, and
        //! most tools never run a script.
        void BindWhenFirstUsed(BehaviorContext* behaviorContext);
        BehaviorContext* GetBoundContext() const;
        lua_State* NativeContext() const;
        static ScriptContext* FromNativeContext(lua_State* nativeContext);
        u32 GetId() const { return m_id; }

        //! Runs text or a compiled chunk; a null script runs the function on top of the stack.
        bool Execute(const char* script, const char* debugName = nullptr, std::size_t dataSize = 0);
        //! Leaves the compiled chunk on top of the stack; on failure the error value stays there.
        bool LoadFromStream(IO::GenericStream* stream, const char* debugName, const char* mode = nullptr, lua_State* thread = nullptr);

        void GarbageCollect();
        void GarbageCollectStep(int stepSize);
        std::size_t GetMemoryUsage() const;

        bool ExistsGlobal(const char* name);
        bool FindGlobal(const char* name, ScriptDataContext& dc);
        bool FindGlobal(int cachedIndex, ScriptDataContext& dc);
        void RemoveGlobal(const char* name);
        int CacheGlobal(const char* name);
        void ReleaseCached(int cachedIndex);
        bool Call(const char* functionName, ScriptDataContext& dc);
        bool CallCached(int cachedIndex, ScriptDataContext& dc);
        bool InspectTable(const char* tableName, ScriptDataContext& dc);
        bool InspectTableCached(int cachedIndex, ScriptDataContext& dc);
        bool ReadStack(ScriptDataContext& dc);
        //! The first property kind that accepts the value, or null; the caller owns it.
        ScriptProperty* ConstructScriptProperty(ScriptDataContext& dc, int valueIndex, const char* name, bool restrictToPropertyArrays);

        //! Creates the context's debugger once; the hook runs from then on.
        void EnableDebug();
        void DisableDebug();
        //! The debugger, or null while debugging is disabled.
        ScriptContextDebug* GetDebugContext() const;

        void DebugSetOwnerThread(std::size_t) {}
        bool DebugIsCallingThreadTheOwner() const;

        void SetErrorHook(ErrorHook hook);
        ErrorHook GetErrorHook() const;
        void SetRequireHook(RequireHook hook);

        //! The one reporting entry of the scripting layer; reaches only the error hook.
        void Error(ErrorType type, bool printCallstack, const char* format, ...);

        ScriptContextImpl* GetImplementation() const { return m_impl; }

    private:
        ScriptContextImpl* m_impl = nullptr;
        u32 m_id = 0;
    };

    namespace Internal
    {
        //! Registry slots every function of the scripting layer reads by number.
        inline constexpr int LuaRegistryGlobals = 2;
        inline constexpr int LuaRegistryContext = 4;
        inline constexpr int LuaRegistryGlobalMembers = 5;
        inline constexpr int LuaRegistryClassMap = 6;
        inline constexpr int LuaRegistryCache = 7;
        inline constexpr int LuaRegistryErrorHandler = 8;
        //! A Lua registry reference held by a native object that holds none.
        inline constexpr int LuaNoReference = -2;

        bool IsAvailableInLua(const BehaviorAttributeList& attributes);
        //! Calls the function below the arguments under the context's error handler.
        bool LuaSafeCall(lua_State* l, int numParams, int numResults);
        //! Appends the call stack to the buffer, or prints it to the trace with a null buffer.
        void LuaStackTrace(lua_State* l, char* buffer, std::size_t bufferSize);
        void LuaRegistrySet(lua_State* l, int slot);
        void LuaRegistryGet(lua_State* l, int slot);

        void vqlua_setglobal(lua_State* l, const char* name);
        void vqlua_getglobal(lua_State* l, const char* name);
        void vqlua_pushinteger(lua_State* l, s64 value);
        s64 vqlua_tointeger(lua_State* l, int index);
        bool vqlua_istable(lua_State* l, int index);
        bool vqlua_isfunction(lua_State* l, int index);
        bool vqlua_isnil(lua_State* l, int index);
        void vqlua_pop(lua_State* l, int count);
        void vqlua_getfield(lua_State* l, int index, const char* name);
        int vqlua_gettop(lua_State* l);
        void vqlua_pushstring(lua_State* l, const char* text);
        void vqlua_pushvalue(lua_State* l, int index);
        const char* vqlua_tostring(lua_State* l, int index);
        void vqlua_rawset(lua_State* l, int index);
    } // namespace Internal
} // namespace VQ
