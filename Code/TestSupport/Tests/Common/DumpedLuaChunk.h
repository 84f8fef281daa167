#pragma once
// A Lua source as a stripped compiled chunk, made in a state of its own: what
// a script product held before products kept their checked text, and what a
// crafted product may hold.

#include <VqCore/std/containers.h>

#include <gtest/gtest.h>
#include <lua.hpp>

namespace VqTest
{
    inline VQStd::vector<char> DumpedLuaChunk(const char* source)
    {
        VQStd::vector<char> bytes;
        lua_State* l = luaL_newstate();
        EXPECT_EQ(luaL_loadstring(l, source), LUA_OK) << source;
        lua_dump(
            l,
            [](lua_State*, const void* data, size_t size, void* out) {
                auto* target = static_cast<VQStd::vector<char>*>(out);
                target->insert(target->end(), static_cast<const char*>(data), static_cast<const char*>(data) + size);
                return 0;
            },
            &bytes, 1);
        lua_close(l);
        return bytes;
    }
} // namespace VqTest
