#pragma once
// The debugger of one script context. A Lua hook counts the call depth, keeps
// an optional readable call stack and stops at breakpoints (with conditions and
// hit counts) and at the end of a step by calling the owner's breakpoint
// callback; inside that callback the owner steps, lists locals and reads and
// writes values. It also lists what the context exposes (classes, global
// methods and properties, buses) for a debugger front end. Everything runs on
// the thread that runs the context's Lua code.

#include <VqCore/Debug/StackTracer.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <atomic>
#include <functional>
#include <unordered_map>

struct lua_State;
struct lua_Debug;

namespace VQ
{
    class ReflectContext;
    class ScriptContext;
    class ScriptDataContext;

    class ScriptContextDebug
    {
    public:
        struct Breakpoint
        {
            VQStd::string m_sourceName;
            int m_lineNumber = -1;
            //! Lua source whose last result decides whether the line stops; empty for none.
            VQStd::string m_condition;
            //! -1 stops at every hit; N lets N-1 hits pass and then stops at every hit.
            int m_hitCount = -1;
        };

        struct CallstackLine
        {
            const char* m_source = nullptr;
            VQStd::string m_parameters;
            const char* m_functionName = nullptr;
            const char* m_functionType = nullptr;
            int m_currentLine = 0;
            int m_lineDefined = 0;
            //! Owned; captured only while native-frame recording is on.
            Debug::StackFrame* m_nativeCallstack = nullptr;
            //! Non-zero for an entry pushed by native code around a call into Lua.
            int m_nativeCallstackSize = 0;
        };

        struct DebugValue
        {
            VQ_TYPE_INFO(DebugValue, "{5E3B8F4A-1C2D-4E6F-9A7B-3C8D2E1F4A60}");

            enum Flags : unsigned char
            {
                ReadOnly = 1,
                Editable = 2,
            };

            VQStd::string m_name;
            VQStd::string m_value;
            //! Lua type number; -1 until read.
            signed char m_type = -1;
            //! The behavior class of a script-owned native object.
            Uuid m_typeId;
            unsigned char m_flags = 0;
            VQStd::vector<DebugValue> m_elements;
        };

        using BreakpointCallback = std::function<void(ScriptContextDebug*, const Breakpoint*)>;
        using DebugCommandCallback = std::function<void(ScriptContextDebug*)>;
        using EnumLocalCallback = std::function<bool(const char*, ScriptDataContext&)>;

        using EnumClass = bool (*)(const char* name, const Uuid& typeId, void* userData);
        using EnumMethod = bool (*)(const Uuid* classTypeId, const char* name, const char* dbgParamInfo, void* userData);
        using EnumProperty = bool (*)(const Uuid* classTypeId, const char* name, bool canRead, bool canWrite, void* userData);
        using EnumEBus = bool (*)(const VQStd::string& name, bool canBroadcast, bool canQueue, bool hasHandler, void* userData);
        using EnumEBusSender = bool (*)(const VQStd::string& ebusName, const VQStd::string& senderName, const VQStd::string& dbgParamInfo,
            const VQStd::string& category, void* userData);

        ScriptContextDebug(ScriptContext& scriptContext, bool isRecordCallstack);
        ~ScriptContextDebug();
        ScriptContextDebug(const ScriptContextDebug&) = delete;
        ScriptContextDebug& operator=(const ScriptContextDebug&) = delete;

        void ConnectHook();
        void DisconnectHook();

        void EnableBreakpoints(BreakpointCallback& callback);
        void DisableBreakpoints();
        void AddBreakpoint(Breakpoint& breakpoint);
        void RemoveBreakpoint(Breakpoint& breakpoint);

        // Only from inside the breakpoint callback.
        void StepInto();
        void StepOver();
        void StepOut();

        //! Writes the call stack, innermost first; without recording, the Lua stack trace.
        void StackTrace(char* stackOutput, std::size_t stackOutputSize);
        void PushCodeCallstack(int numStackLevelsToSkip = 0, int numStackLevelsToRecord = 10);
        void PopCallstack();

        VQStd::string DbgValueToString(int valueIndex);
        //! Only from inside the breakpoint callback; skips Lua's temporaries.
        void EnumLocals(EnumLocalCallback& callback);

        //! Reads the local or global the value's name addresses ("t.x[2]", ":global").
        bool GetValue(DebugValue& value);
        //! Writes the value to the local or global its name addresses.
        bool SetValue(const DebugValue& sourceValue);
        //! Reads the value on top of the Lua stack; the caller pushes and pops it.
        void ReadValue(DebugValue& value, VQStd::vector<const void*>& tablesVisited, bool isReadOnly);
        void WriteValue(const DebugValue& value, const char* valueName, int localIndex, int tableIndex, int userDataStackIndex);

        void EnumRegisteredClasses(EnumClass enumClass, EnumMethod enumMethod, EnumProperty enumProperty, void* userData);
        void EnumRegisteredGlobals(EnumMethod enumMethod, EnumProperty enumProperty, void* userData);
        void EnumRegisteredEBuses(EnumEBus enumEBus, EnumEBusSender enumEBusSender, void* userData);

        ScriptContext& GetScriptContext() const { return m_context; }

        bool IsRecordingCallstack() const { return m_isRecordCallstack; }
        void SetRecordCallstack(bool record) { m_isRecordCallstack = record; }
        void ClearCallstack();
        //! An error unwinds Lua frames without return events, and a coroutine left suspended keeps
        //! its frames: a protected call puts the call depth and the recorded call stack back to
        //! what they were before it.
        void UnwindAfterError(int stackLevel, std::size_t callstackSize);
        const VQStd::vector<CallstackLine>& GetCallstack() const { return m_callstack; }

        void SetRecordNativeFrames(bool record) { m_isRecordNativeFrames.store(record, std::memory_order_release); }

        void SetDebugCommandCallback(DebugCommandCallback callback) { m_debugCommandCallback = std::move(callback); }
        const DebugCommandCallback& GetDebugCommandCallback() const { return m_debugCommandCallback; }

        //! The current call depth counted by the hook; -1 before the first call.
        int GetCurrentStackLevel() const { return m_currentStackLevel; }
        bool HasBreakpoint(const Breakpoint& breakpoint) const;

        //! The hook Lua calls; public so the hook function can reach it.
        void OnHook(lua_State* l, lua_Debug* ar);

    private:
        static VQStd::string BreakpointKey(const Breakpoint& breakpoint);
        bool TestBreakpoints(lua_State* l, const char* source, int line, Breakpoint*& hit);
        //! Pushes the value the first token names (local or global); false when none.
        bool PushRootValue(const char* name);
        int FindLocalIndex(const char* name);
        void WriteUserData(const DebugValue& value, int userDataIndex);
        //! A local of the frame stopped at, pushed onto `l`; its name, or null past the last.
        const char* PushFrameLocal(lua_State* l, int index);
        //! Pops the value on top of `l` into a local of the frame stopped at; false when there is none.
        bool PopIntoFrameLocal(lua_State* l, int index);
        //! The newest entry of the call stack that the thread pushed, or none.
        std::ptrdiff_t NewestEntryOf(const lua_State* thread) const;
        //! Closes the frames of the thread that lie inside `live`, the frame an event comes from or returns to:
        //! an error caught inside the script (pcall) unwinds frames without return events. With `live` not
        //! open on the thread, every frame counted on it lies inside.
        void CloseUnwoundFrames(const lua_State* thread, const void* live);
        //! Closes the innermost open frame of the thread, with its call-stack entry.
        void CloseFrame(VQStd::vector<const void*>& frames, const lua_State* thread);

        lua_Debug* m_luaDebug = nullptr;
        //! The Lua thread whose frame m_luaDebug describes: a coroutine's frames lie on its own stack.
        lua_State* m_luaDebugThread = nullptr;
        //! How many values deep the value being read or written lies.
        int m_valueDepth = 0;
        int m_currentStackLevel = -1;
        int m_stepStackLevel = -1;
        std::unordered_map<VQStd::string, Breakpoint> m_breakpoints;
        BreakpointCallback m_breakCallback;
        DebugCommandCallback m_debugCommandCallback;
        VQStd::vector<CallstackLine> m_callstack;
        //! The Lua thread that pushed each entry of the call stack (null for code entries): a coroutine that
        //! yields keeps its entries while the thread that resumed it goes on calling and returning.
        VQStd::vector<const lua_State*> m_callstackThreads;
        //! The frames each Lua thread has open, innermost last, each known by the call record Lua keeps for it. A
        //! run that ends with a coroutine suspended forgets its frames, so that their returns, when a later run
        //! resumes it, take nothing from the frames counted since.
        std::unordered_map<const lua_State*, VQStd::vector<const void*>> m_threadFrames;
        //! The frame of each entry of the call stack (null for code entries).
        VQStd::vector<const void*> m_callstackFrames;
        //! The coroutine each open call of a function made by coroutine.wrap runs, by the frame of that call. An error
        //! out of the coroutine leaves through the call without a return event from the coroutine's frames or the call;
        //! once the call is found unwound, the coroutine is dead and its frames go with it. Only the pointer is kept:
        //! by then the coroutine may have been collected.
        std::unordered_map<const void*, const lua_State*> m_wrappedThreads;
        bool m_isRecordCallstack = false;
        std::atomic<bool> m_isRecordNativeFrames{ false };
        ScriptContext& m_context;
    };
} // namespace VQ
