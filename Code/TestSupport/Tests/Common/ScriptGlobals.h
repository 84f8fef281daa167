#pragma once
// A typed read of a script context's global, shared by every test program
// that runs Lua through a context and checks what the script left behind.

#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <gtest/gtest.h>

namespace VqScriptTest
{
    //! False when the global is missing or of another type.
    template<class T>
    bool ReadGlobal(VQ::ScriptContext& context, const char* name, T& value)
    {
        VQ::ScriptDataContext dc;
        const bool found = context.FindGlobal(name, dc) && dc.ReadValue(0, value);
        dc.Reset();
        return found;
    }

    //! The global's value; the test fails when it is missing or of another type.
    template<class T>
    T Global(VQ::ScriptContext& context, const char* name)
    {
        T value{};
        EXPECT_TRUE(ReadGlobal(context, name, value)) << name;
        return value;
    }
} // namespace VqScriptTest
