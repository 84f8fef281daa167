#pragma once
// The native side of a method closure: when a script calls the closure, its
// caller reads the Lua arguments, invokes the behavior method and pushes the
// result. The script context owns every caller it creates.

struct lua_State;

namespace VQ
{
    class LuaCaller
    {
    public:
        virtual ~LuaCaller() = default;
        //! Runs the call with the current closure's upvalues; returns the number of results.
        virtual int InvokeFromLua(lua_State* l) = 0;
        //! Pushes the method closure.
        virtual void PushClosure(lua_State* l, const char* description) = 0;
    };
} // namespace VQ
