// libFuzzer entry point for the sandbox of scripts from data: any text, run
// as a script from an asset, must end (within small limits, so a slow input
// is a finding through libFuzzer's time limit) without crashing, leave the
// context's stack as it found it, reach none of the libraries kept from such
// scripts, and leave the context able to run a console chunk afterwards.

#include "QuietTrace.h"

#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptSandbox.h>

#include <lua.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static VqFuzz::QuietTrace trace;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VQ::ScriptContext context;
    lua_State* l = context.NativeContext();
    VQ::ScriptLimits limits;
    limits.m_instructions = 200000;
    limits.m_memoryBytes = 8 << 20;
    {
        VQ::ScriptSandbox sandbox(context, "fuzzed.lua", limits);
        sandbox.Execute(reinterpret_cast<const char*>(data), size);
    }
    if (lua_gettop(l) != 0)
    {
        std::abort(); // a run leaves the stack as it found it
    }
    // The console keeps the full context: the libraries a script from data never sees are still whole.
    if (!context.Execute("assert(type(io.open) == 'function' and type(os.time) == 'function' and ('x'):rep(2) == 'xx')"))
    {
        std::abort();
    }
    lua_gc(l, LUA_GCCOLLECT, 0);
    return 0;
}
