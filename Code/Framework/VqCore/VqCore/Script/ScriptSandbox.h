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
// Execute confines the text it runs as well: it loads text only (a compiled
// chunk is refused, since Lua does not verify bytecode) and gives the chunk a
// fresh environment holding only the basic functions and copies of the
// string (without dump), math, table and utf8 libraries: no io, os, package,
// debug, coroutine, load, loadfile, dofile, require, collectgarbage, print or
// getmetatable. Other global names resolve in the context's globals, so the
// reflected classes, functions and buses are there and the globals a script
// defines stay where native code reads them; the standard library's names
// are never looked up there, and assigning one only shadows it for the
// script. setmetatable refuses a metatable with __gc, whose finalizer would
// run later, outside the limits.
//
// Not held by the limits: the time a single library call written in C spends
// (a string pattern that backtracks, for one); its memory is.

#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

#include <cstddef>

struct lua_State;
struct lua_Debug;

namespace VQ
{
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
        ScriptSandbox(ScriptContext& context, const char* scriptName, const ScriptLimits& limits = ScriptLimits::FromSettings());
        ~ScriptSandbox();
        ScriptSandbox(const ScriptSandbox&) = delete;
        ScriptSandbox& operator=(const ScriptSandbox&) = delete;

        //! Loads the text as one chunk named after the script and runs it in a fresh environment;
        //! false, reported, when it is compiled, does not parse, raises an error or passes a limit.
        bool Execute(const char* script, std::size_t size);

        //! Whether the script was stopped at the instruction limit or refused memory past its limit.
        bool PassedLimit() const { return m_instructionsPassed || m_memoryRefused; }

        //! The report of a sandbox holding this state that refused memory, or null.
        static const char* MemoryLimitReport(lua_State* l);

    private:
        using AllocFunction = void* (*)(void*, void*, std::size_t, std::size_t);
        using HookFunction = void (*)(lua_State*, lua_Debug*);

        static void* Allocate(void* userData, void* block, std::size_t oldSize, std::size_t newSize);
        static void CountHook(lua_State* l, lua_Debug* entry);

        ScriptContext& m_context;
        lua_State* m_lua = nullptr;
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
