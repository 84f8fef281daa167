#pragma once
// The one way to run a script that came from data (an asset, a setting, a
// stored document) rather than from a person at a console.
//
// While a ScriptSandbox exists, everything its context's state runs is held
// to two limits: a count of Lua instructions and the bytes the state may grow
// by. Past either, the running script stops with an error that names it and
// the limit, reported through the context's error hook; the call that ran it
// returns false and its caller goes on. After an instruction stop every further
// instruction in the sandbox's lifetime fails at once, so a script cannot
// catch the stop with pcall and carry on.
//
// Execute and Load confine the text they run as well: text only (a compiled
// chunk is refused, since Lua does not verify bytecode), in a fresh
// environment holding only the basic functions and copies of the string
// (without dump), math, table and utf8 libraries: no io, os, package, debug,
// coroutine, load, loadfile, dofile, require, collectgarbage, print or
// getmetatable. Of the context's other globals a script sees only the engine
// names it was given (the classes, buses and functions its kind of script is
// documented to use) and the globals scripts from data defined themselves;
// every other reflected class, bus and function is out of reach. The globals
// a script defines stay in the context's globals, where native code reads
// them; assigning a standard name only shadows it for the script.
// setmetatable refuses a metatable with __gc, whose finalizer would run
// later, outside the limits.
//
// The functions such a script defines stay data: when native code later
// calls one through the context's protected call (a bus event, a callback, a
// method of its table) or reads a field of its tables through a metamethod,
// the call is held to fresh limits of its own.
//
// Library functions written in C run outside the instruction count, so each
// one in the environment is charged an upper bound of the work its arguments
// can ask for (a pattern's backtracking, a repetition count, a range to move
// or sort) before it runs, and every byte the state allocates is charged too;
// a call past the remaining count stops like an endless loop. Strings reach
// the same charged functions through their methods while a sandbox exists.
// Still not counted: comparing two long strings, one instruction that reads
// both (their length is bounded by the memory limit).

#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstddef>

struct lua_State;
struct lua_Debug;

namespace VQ
{
    class ReflectContext;
    class ScriptContext;

    struct ScriptLimits
    {
        //! Settings registry keys; a missing or zero value keeps the default.
        static constexpr const char* InstructionLimitKey = "/ZENO/Script/DataScripts/InstructionLimit";
        static constexpr const char* MemoryLimitKey = "/ZENO/Script/DataScripts/MemoryLimitBytes";
        //! Far above what a script that only computes values and calls the engine needs.
        static constexpr u64 DefaultInstructions = 20'000'000;
        static constexpr u64 DefaultMemoryBytes = u64(64) << 20;

        u64 m_instructions = DefaultInstructions;
        u64 m_memoryBytes = DefaultMemoryBytes;

        //! The limits of the process's settings registry; the defaults without one.
        static ScriptLimits FromSettings();
    };

    class ScriptSandbox
    {
    public:
        //! Holds the context's state to the limits until destruction; the name is the one reports give.
        //! The limits hold the given Lua thread (the context's own state when null).
        ScriptSandbox(ScriptContext& context, const char* scriptName, const ScriptLimits& limits = ScriptLimits::FromSettings(),
            lua_State* thread = nullptr);
        ~ScriptSandbox();
        ScriptSandbox(const ScriptSandbox&) = delete;
        ScriptSandbox& operator=(const ScriptSandbox&) = delete;

        //! Loads the text as one chunk named after the script and runs it in a fresh environment;
        //! false, reported, when it is compiled, does not parse, raises an error or passes a limit.
        bool Execute(const char* script, std::size_t size);

        //! Loads the text as one chunk named after the script, in a fresh environment, and leaves
        //! the chunk on top of the sandbox's Lua stack; false, reported, with nothing pushed, when
        //! the text is compiled or does not parse.
        bool Load(const char* script, std::size_t size);

        //! The reflected names, beyond the scripts' own globals, that Execute and Load let the
        //! script see; none unless given.
        void SetEngineNames(const VQStd::vector<VQStd::string>& names) { m_engineNames = names; }

        //! Whether Execute and Load give the script globals of its own: it then reads only the names it
        //! defines itself (and the engine names given), never those that scripts from data run before it
        //! defined. What it defines still reaches the shared globals, where native code calls it. Off
        //! unless set: scripts from data share their globals.
        void SetOwnGlobals(bool ownGlobals) { m_ownGlobals = ownGlobals; }

        //! The Lua names of the classes, buses, functions and properties that `reflect` registers
        //! on a behavior context: what a kind of script from data is given to see.
        static VQStd::vector<VQStd::string> ReflectedNames(void (*reflect)(ReflectContext*));

        //! Whether a sandbox holds this state to its limits now.
        static bool IsActive(lua_State* l);

        //! The name of the script from data whose function would run when the value at the index is
        //! called (a function, or a table with a __call function), or empty.
        static VQStd::string DataScriptOf(lua_State* l, int index);

        //! lua_getfield for native code: where a metamethod of a script from data would run and no
        //! sandbox is active, it runs protected and within fresh limits (a stop reads as nil).
        static int GetField(lua_State* l, int index, const char* name);

        //! Whether the script was stopped at the instruction limit or refused memory past its limit.
        bool PassedLimit() const { return m_instructionsPassed || m_memoryRefused; }

        //! The report of a sandbox holding this state that refused memory, or null.
        static const char* MemoryLimitReport(lua_State* l);

        //! A debugger attaching or detaching while a sandbox holds the state: the sandbox goes on counting,
        //! forwards the events to the new hook (or to none) and leaves it set when it ends. False, changing
        //! nothing, when no sandbox holds the state.
        static bool ReplaceOuterHook(lua_State* l, void (*hook)(lua_State*, lua_Debug*), int mask);

        //! The context closing its state: every sandbox holding it lets go of it first, innermost first, and
        //! refuses to run anything afterwards; their destruction then touches nothing of the state.
        static void ReleaseState(lua_State* l);

    private:
        using AllocFunction = void* (*)(void*, void*, std::size_t, std::size_t);
        using HookFunction = void (*)(lua_State*, lua_Debug*);

        static void* Allocate(void* userData, void* block, std::size_t oldSize, std::size_t newSize);
        static void CountHook(lua_State* l, lua_Debug* entry);
        static int ChargedCall(lua_State* l);
        //! Adds work to the instruction count; past the limit, raises the stop (does not return).
        void Charge(lua_State* l, u64 instructions);
        [[noreturn]] void Stop(lua_State* l);
        //! Gives the state its own allocator, hook and string methods back and forgets it.
        void Leave();
        static ScriptSandbox* Active(lua_State* l);

        ScriptContext& m_context;
        lua_State* m_lua = nullptr;
        //! The sandbox that held the state when this one was made (a script from data starting another), or null.
        ScriptSandbox* m_outer = nullptr;
        //! The state's string methods before this sandbox pointed them at the charged library.
        int m_previousStringIndex = -2;
        VQStd::vector<VQStd::string> m_engineNames;
        bool m_ownGlobals = false;
        VQStd::string m_name;
        ScriptLimits m_limits;
        AllocFunction m_previousAlloc = nullptr;
        void* m_previousAllocData = nullptr;
        HookFunction m_previousHook = nullptr;
        int m_previousHookMask = 0;
        int m_previousHookCount = 0;
        int m_hookStep = 1;
        u64 m_instructions = 0;
        //! Bytes allocated minus bytes freed since construction; negative when garbage was collected.
        s64 m_grown = 0;
        bool m_instructionsPassed = false;
        bool m_memoryRefused = false;
        VQStd::string m_memoryReport;
    };
} // namespace VQ
