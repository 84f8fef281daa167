// Calls between native code and Lua through the script context, each against
// the same call made with nothing but Lua's C API:
//  - native to Lua: ScriptContext::Call + ScriptDataContext (push the number,
//    CallExecute, read the result) of the Lua function inc(x), against
//    lua_getglobal + lua_pushnumber + lua_pcall + lua_tonumber of the same function;
//  - Lua to native: a Lua loop of 1,000 calls of the native function Add(a, b)
//    bound through the behavior context, against the same loop calling Add
//    through a plain lua_CFunction; each is started with one lua_pcall, so the
//    per-call figure is the loop's time / 1,000 and holds the loop's own cost.
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <benchmark/benchmark.h>
#include <lua.hpp>

namespace
{
    constexpr int kLoopCalls = 1000;

    double Add(double a, double b) { return a + b; }

    int RawAdd(lua_State* l)
    {
        lua_pushnumber(l, Add(lua_tonumber(l, 1), lua_tonumber(l, 2)));
        return 1;
    }

    struct Fixture
    {
        Fixture()
        {
            behavior.Method("Add", &Add);
            context.BindTo(&behavior);
            lua_State* l = context.NativeContext();
            lua_pushcfunction(l, &RawAdd);
            VQ::Internal::vqlua_setglobal(l, "RawAdd");
            ready = context.Execute(R"(
                function inc(x) return x + 1 end
                function loopBound() local s = 0 for i = 1, 1000 do s = Add(s, 1) end return s end
                function loopRaw() local s = 0 for i = 1, 1000 do s = RawAdd(s, 1) end return s end
            )");
        }

        VQ::BehaviorContext behavior;
        VQ::ScriptContext context;
        bool ready = false;
    };

    Fixture& Shared()
    {
        static Fixture fixture;
        return fixture;
    }

    void BM_NativeToLua_ScriptContext(benchmark::State& state)
    {
        Fixture& fixture = Shared();
        double x = 0.0;
        for (auto _ : state)
        {
            VQ::ScriptDataContext dc;
            if (!fixture.context.Call("inc", dc))
            {
                state.SkipWithError("inc not found");
                break;
            }
            dc.PushArg(x);
            dc.CallExecute();
            dc.ReadValue(0, x);
            dc.Reset();
        }
        benchmark::DoNotOptimize(x);
        state.counters["result_ok"] = x == static_cast<double>(state.iterations());
    }

    void BM_NativeToLua_RawPcall(benchmark::State& state)
    {
        lua_State* l = Shared().context.NativeContext();
        double x = 0.0;
        for (auto _ : state)
        {
            lua_getglobal(l, "inc");
            lua_pushnumber(l, x);
            if (lua_pcall(l, 1, 1, 0) != LUA_OK)
            {
                state.SkipWithError(lua_tostring(l, -1));
                lua_pop(l, 1);
                break;
            }
            x = lua_tonumber(l, -1);
            lua_pop(l, 1);
        }
        benchmark::DoNotOptimize(x);
        state.counters["result_ok"] = x == static_cast<double>(state.iterations());
    }

    void LuaToNative(benchmark::State& state, const char* loop)
    {
        lua_State* l = Shared().context.NativeContext();
        double sum = 0.0;
        for (auto _ : state)
        {
            lua_getglobal(l, loop);
            if (lua_pcall(l, 0, 1, 0) != LUA_OK)
            {
                state.SkipWithError(lua_tostring(l, -1));
                lua_pop(l, 1);
                break;
            }
            sum = lua_tonumber(l, -1);
            lua_pop(l, 1);
        }
        state.counters["result_ok"] = sum == kLoopCalls;
        state.counters["per_call"] =
            benchmark::Counter(static_cast<double>(kLoopCalls), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    void BM_LuaToNative_Bound(benchmark::State& state) { LuaToNative(state, "loopBound"); }
    void BM_LuaToNative_RawCFunction(benchmark::State& state) { LuaToNative(state, "loopRaw"); }
} // namespace

BENCHMARK(BM_NativeToLua_ScriptContext);
BENCHMARK(BM_NativeToLua_RawPcall);
BENCHMARK(BM_LuaToNative_Bound);
BENCHMARK(BM_LuaToNative_RawCFunction);

int main(int argc, char** argv)
{
    if (!Shared().ready)
    {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
