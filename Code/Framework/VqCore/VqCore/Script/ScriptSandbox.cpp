#include <VqCore/Script/ScriptSandbox.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace VQ
{
    namespace
    {
        //! Registry keys: the chunk names of scripts from data, the global names such scripts defined,
        //! and the charged copies of the libraries.
        char DataChunksKey;
        char DataGlobalsKey;
        char ChargedLibrariesKey;
        //! Key, in the table of given engine names, of the mark that the environment's script has globals of its own.
        char OwnGlobalsKey;

        //! The global names Lua's standard libraries define. A sandboxed chunk never reads them from the
        //! shared globals: the safe ones are in its environment already, the rest stay out of reach.
        constexpr const char* StandardNames[] = { "_G", "_VERSION", "assert", "collectgarbage", "coroutine", "debug", "dofile", "error",
            "getfenv", "getmetatable", "io", "ipairs", "load", "loadfile", "loadstring", "math", "module", "next", "os", "package", "pairs",
            "pcall", "print", "rawequal", "rawget", "rawlen", "rawset", "require", "select", "setfenv", "setmetatable", "string", "table",
            "tonumber", "tostring", "type", "unpack", "utf8", "warn", "xpcall" };

        constexpr const char* SafeBaseFunctions[] = { "assert", "error", "ipairs", "next", "pairs", "pcall", "rawequal", "rawlen", "select",
            "type", "xpcall", "_VERSION" };

        constexpr const char* CopiedLibraries[] = { "string", "math", "table", "utf8" };

        //! What a library function written in C may cost, read from its arguments.
        enum class Work : lua_Integer
        {
            Linear,     //!< the sizes of its string and table arguments
            Repeat,     //!< string.rep: count × piece
            Find,       //!< string.find: a plain search or a pattern
            Pattern,    //!< string.match: backtracking over the subject
            Iterate,    //!< string.gmatch: the same from every start position
            Replace,    //!< string.gsub: a pattern plus one replacement per match
            Concat,     //!< table.concat: the range
            Unpack,     //!< table.unpack: the range
            Move,       //!< table.move: the range
            Sort,       //!< table.sort: n log n
            Shift,      //!< table.insert, remove: the length
        };

        struct ChargedFunction
        {
            const char* m_library;
            const char* m_name;
            Work m_work;
        };

        //! Functions without an entry in a charged library cost a constant and run as they are (math).
        constexpr ChargedFunction ChargedFunctions[] = {
            { "string", "rep", Work::Repeat }, { "string", "find", Work::Find }, { "string", "match", Work::Pattern },
            { "string", "gmatch", Work::Iterate }, { "string", "gsub", Work::Replace }, { "string", "byte", Work::Linear },
            { "string", "char", Work::Linear }, { "string", "format", Work::Linear }, { "string", "len", Work::Linear },
            { "string", "lower", Work::Linear }, { "string", "upper", Work::Linear }, { "string", "reverse", Work::Linear },
            { "string", "sub", Work::Linear }, { "string", "pack", Work::Linear }, { "string", "packsize", Work::Linear },
            { "string", "unpack", Work::Linear }, { "table", "concat", Work::Concat }, { "table", "unpack", Work::Unpack },
            { "table", "move", Work::Move }, { "table", "sort", Work::Sort }, { "table", "insert", Work::Shift },
            { "table", "remove", Work::Shift }, { "table", "pack", Work::Linear }, { "utf8", "char", Work::Linear },
            { "utf8", "codepoint", Work::Linear }, { "utf8", "len", Work::Linear }, { "utf8", "offset", Work::Linear },
            { "utf8", "codes", Work::Linear }, { nullptr, "tostring", Work::Linear }, { nullptr, "tonumber", Work::Linear },
        };

        //! A step of a C library loop is cheaper than a Lua instruction; so is a byte the state allocates.
        constexpr u64 StepsPerInstruction = 8;
        constexpr u64 BytesPerInstruction = 64;
        constexpr u64 Saturated = u64(1) << 62;

        u64 Add(u64 a, u64 b) { return std::min(Saturated, a + std::min(b, Saturated)); }
        u64 Multiply(u64 a, u64 b) { return (a != 0 && b > Saturated / a) ? Saturated : std::min(Saturated, a * b); }

        u64 StringLength(lua_State* l, int index) { return lua_type(l, index) == LUA_TSTRING ? lua_rawlen(l, index) : 0; }

        //! The length a table function sees: through __len, which, written in Lua, is counted as it runs.
        u64 TableLength(lua_State* l, int index)
        {
            if (lua_type(l, index) != LUA_TTABLE)
            {
                return 0;
            }
            lua_len(l, index);
            int isInteger = 0;
            const lua_Integer length = lua_tointegerx(l, -1, &isInteger);
            lua_pop(l, 1);
            return isInteger && length > 0 ? static_cast<u64>(length) : 0;
        }

        u64 IntegerArgument(lua_State* l, int index, u64 fallback)
        {
            int isInteger = 0;
            const lua_Integer value = lua_tointegerx(l, index, &isInteger);
            if (!isInteger)
            {
                return fallback;
            }
            return value > 0 ? static_cast<u64>(value) : 0;
        }

        //! The count of a range [i, j] of a table function, with j defaulting to the table's length.
        u64 RangeCount(lua_State* l, int table, int first, int last)
        {
            int isInteger = 0;
            const lua_Integer i = lua_isnoneornil(l, first) ? 1 : lua_tointegerx(l, first, &isInteger);
            if (!lua_isnoneornil(l, first) && !isInteger)
            {
                return 1;
            }
            lua_Integer j = 0;
            if (lua_isnoneornil(l, last))
            {
                j = static_cast<lua_Integer>(std::min<u64>(TableLength(l, table), static_cast<u64>(LUA_MAXINTEGER)));
            }
            else
            {
                j = lua_tointegerx(l, last, &isInteger);
                if (!isInteger)
                {
                    return 1;
                }
            }
            if (j < i)
            {
                return 1;
            }
            // The difference of two Lua integers may not fit one: count in unsigned.
            return Add(static_cast<u64>(j) - static_cast<u64>(i), 1);
        }

        //! Whether the byte matches Lua's class letter (a, c, d, g, l, p, s, u, w, x; upper case for the
        //! complement; any other letter stands for itself).
        bool MatchesClass(unsigned char c, unsigned char letter)
        {
            bool result = false;
            switch (std::tolower(letter))
            {
            case 'a': result = std::isalpha(c); break;
            case 'c': result = std::iscntrl(c); break;
            case 'd': result = std::isdigit(c); break;
            case 'g': result = std::isgraph(c); break;
            case 'l': result = std::islower(c); break;
            case 'p': result = std::ispunct(c); break;
            case 's': result = std::isspace(c); break;
            case 'u': result = std::isupper(c); break;
            case 'w': result = std::isalnum(c); break;
            case 'x': result = std::isxdigit(c); break;
            default: return c == letter;
            }
            return std::isupper(letter) ? !result : result;
        }

        //! Whether the byte matches one pattern item: '.', a %class, a [set] (begin..end spans it) or a byte.
        bool MatchesItem(unsigned char c, const char* begin, const char* end)
        {
            if (*begin == '.')
            {
                return true;
            }
            if (*begin == '%' && begin + 1 < end)
            {
                return MatchesClass(c, static_cast<unsigned char>(begin[1]));
            }
            if (*begin != '[')
            {
                return c == static_cast<unsigned char>(*begin);
            }
            const char* p = begin + 1;
            const char* last = end - 1; // the closing ']'
            bool complement = false;
            if (p < last && *p == '^')
            {
                complement = true;
                ++p;
            }
            bool found = false;
            while (p < last)
            {
                if (*p == '%' && p + 1 < last)
                {
                    found = found || MatchesClass(c, static_cast<unsigned char>(p[1]));
                    p += 2;
                }
                else if (p + 2 < last && p[1] == '-')
                {
                    found = found || (static_cast<unsigned char>(p[0]) <= c && c <= static_cast<unsigned char>(p[2]));
                    p += 3;
                }
                else
                {
                    found = found || c == static_cast<unsigned char>(*p);
                    ++p;
                }
            }
            return complement ? !found : found;
        }

        //! The longest run of subject bytes that all match the item.
        u64 LongestRun(const char* subject, std::size_t size, const char* begin, const char* end)
        {
            u64 longest = 0;
            u64 run = 0;
            for (std::size_t i = 0; i < size; ++i)
            {
                run = MatchesItem(static_cast<unsigned char>(subject[i]), begin, end) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            return longest;
        }

        //! An upper bound of the steps Lua's matcher takes for the pattern over the subject: each start
        //! position, times, for every item that can backtrack, the tries it can make there (one more
        //! than the longest run of subject bytes it matches for a repetition; the subject's length for
        //! a balance or a back reference), times the pattern's length for the work of one try.
        u64 PatternSteps(const char* pattern, std::size_t length, const char* subject, std::size_t size, bool unanchored)
        {
            // Longer subjects or more repetitions are bounded by the subject's length alone: the runs
            // would cost more to measure than they save.
            constexpr std::size_t MeasuredSubject = std::size_t(1) << 20;
            constexpr int MeasuredRepetitions = 32;
            const u64 n = static_cast<u64>(size);
            std::size_t i = 0;
            const bool anchored = !unanchored && length > 0 && pattern[0] == '^';
            if (anchored)
            {
                ++i;
            }
            u64 tries = 1;
            int measured = 0;
            bool special = anchored;
            while (i < length)
            {
                const std::size_t begin = i;
                const char c = pattern[i];
                bool item = true;
                if (c == '%' && i + 1 < length)
                {
                    special = true;
                    const char next = pattern[i + 1];
                    if (next == 'b' || (next >= '1' && next <= '9'))
                    {
                        tries = Multiply(tries, Add(n, 1));
                        i += next == 'b' ? 4 : 2;
                        item = false;
                    }
                    else
                    {
                        i += 2;
                        // A frontier is followed by its set, which it only tests.
                        item = next != 'f';
                    }
                }
                else if (c == '[')
                {
                    special = true;
                    ++i;
                    if (i < length && pattern[i] == '^')
                    {
                        ++i;
                    }
                    // A ']' right after the opening is a member, not the end.
                    if (i < length)
                    {
                        i += pattern[i] == '%' ? 2 : 1;
                    }
                    while (i < length && pattern[i] != ']')
                    {
                        i += pattern[i] == '%' ? 2 : 1;
                    }
                    i = std::min(i + 1, length);
                }
                else if (c == '(' || c == ')' || c == '$')
                {
                    special = true;
                    ++i;
                    item = false;
                }
                else
                {
                    special = special || c == '.';
                    ++i;
                }
                if (item && i < length && (pattern[i] == '*' || pattern[i] == '+' || pattern[i] == '-' || pattern[i] == '?'))
                {
                    special = true;
                    u64 run = n;
                    if (size <= MeasuredSubject && measured < MeasuredRepetitions)
                    {
                        ++measured;
                        run = LongestRun(subject, size, pattern + begin, pattern + std::min(i, length));
                    }
                    tries = Multiply(tries, Add(run, 1));
                    ++i;
                }
            }
            const u64 starts = anchored ? 1 : Add(n, 1);
            if (!special)
            {
                return Multiply(starts, static_cast<u64>(length) + 1);
            }
            // Measuring a repetition's run at a try costs at most what its tries below cost: twice the tries.
            return Multiply(Multiply(Multiply(starts, tries), static_cast<u64>(length) + 1), 2);
        }

        u64 PatternStepsOf(lua_State* l, Work work)
        {
            if (lua_type(l, 2) != LUA_TSTRING)
            {
                return 1;
            }
            std::size_t length = 0;
            const char* pattern = lua_tolstring(l, 2, &length);
            std::size_t size = 0;
            const char* text = lua_type(l, 1) == LUA_TSTRING ? lua_tolstring(l, 1, &size) : "";
            const u64 subject = static_cast<u64>(size);
            if (work == Work::Find && lua_toboolean(l, 4))
            {
                return Multiply(Add(subject, 1), static_cast<u64>(length) + 1);
            }
            // gmatch tries every start position: a leading '^' does not anchor it.
            u64 steps = PatternSteps(pattern, length, text, size, work == Work::Iterate);
            if (work == Work::Replace)
            {
                steps = Add(steps, Multiply(Add(subject, 1), Add(StringLength(l, 3), 1)));
            }
            return steps;
        }

        //! The steps a call of the library function with the arguments on the stack may take.
        u64 StepsOf(lua_State* l, Work work)
        {
            switch (work)
            {
            case Work::Repeat:
            {
                const u64 count = IntegerArgument(l, 2, 0);
                return Multiply(count, Add(Add(StringLength(l, 1), StringLength(l, 3)), 1));
            }
            case Work::Find:
            case Work::Pattern:
            case Work::Iterate:
            case Work::Replace:
                return PatternStepsOf(l, work);
            case Work::Concat:
                return Multiply(RangeCount(l, 1, 3, 4), Add(StringLength(l, 2), 1));
            case Work::Unpack:
                return RangeCount(l, 1, 2, 3);
            case Work::Move:
            {
                int isInteger = 0;
                const lua_Integer first = lua_tointegerx(l, 2, &isInteger);
                const lua_Integer last = isInteger ? lua_tointegerx(l, 3, &isInteger) : 0;
                return isInteger && last >= first ? Add(static_cast<u64>(last) - static_cast<u64>(first), 1) : 1;
            }
            case Work::Sort:
            {
                const u64 n = TableLength(l, 1);
                u64 logarithm = 1;
                while ((u64(1) << logarithm) < n && logarithm < 63)
                {
                    ++logarithm;
                }
                return Multiply(n, logarithm);
            }
            case Work::Shift:
                return Add(TableLength(l, 1), 1);
            case Work::Linear:
            default:
            {
                u64 steps = 1;
                const int arguments = lua_gettop(l);
                for (int i = 1; i <= arguments; ++i)
                {
                    steps = Add(steps, StringLength(l, i) + 1);
                }
                return steps;
            }
            }
        }

        bool IsStandardName(lua_State* l, int index)
        {
            if (lua_type(l, index) != LUA_TSTRING)
            {
                return false;
            }
            const char* name = lua_tostring(l, index);
            return std::any_of(std::begin(StandardNames), std::end(StandardNames), [name](const char* standard) { return std::strcmp(name, standard) == 0; });
        }

        void PushSharedGlobals(lua_State* l) { lua_rawgeti(l, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS); }

        //! Pushes the registry table under the key, made when missing.
        void PushRegistryTable(lua_State* l, const char* key)
        {
            if (lua_rawgetp(l, LUA_REGISTRYINDEX, key) != LUA_TTABLE)
            {
                lua_pop(l, 1);
                lua_newtable(l);
                lua_pushvalue(l, -1);
                lua_rawsetp(l, LUA_REGISTRYINDEX, key);
            }
        }

        //! Whether the string key at the index is an engine name the script was given (the table at upvalue 1).
        bool IsGivenName(lua_State* l, int key)
        {
            lua_pushvalue(l, key);
            const bool given = lua_rawget(l, lua_upvalueindex(1)) != LUA_TNIL;
            lua_pop(l, 1);
            return given;
        }

        //! Whether the environment's script has globals of its own (the mark in the table at upvalue 1).
        bool HasOwnGlobals(lua_State* l)
        {
            const bool own = lua_rawgetp(l, lua_upvalueindex(1), &OwnGlobalsKey) != LUA_TNIL;
            lua_pop(l, 1);
            return own;
        }

        //! Pushes the global of the key as a script from data sees it: a given engine name from the shared
        //! globals (through their metatable), any other name from the globals scripts from data defined.
        //! Reading those from a table of their own means no name a script defines ever reads an engine value.
        //! A script with globals of its own holds them in its environment: any other name reads nil.
        void PushVisibleGlobal(lua_State* l, int key)
        {
            if (lua_type(l, key) != LUA_TSTRING || IsStandardName(l, key))
            {
                lua_pushnil(l);
                return;
            }
            if (IsGivenName(l, key))
            {
                PushSharedGlobals(l);
                lua_pushvalue(l, key);
                lua_gettable(l, -2);
                lua_remove(l, -2);
                return;
            }
            if (HasOwnGlobals(l))
            {
                lua_pushnil(l);
                return;
            }
            PushRegistryTable(l, &DataGlobalsKey);
            lua_pushvalue(l, key);
            lua_rawget(l, -2);
            lua_remove(l, -2);
        }

        //! Writes a global a script from data defines (key and value at the indices): into the globals of
        //! scripts from data and the shared ones, where native code reads it. A standard name, a given
        //! engine name, or a shared global that scripts from data did not define only shadows it in the
        //! environment at the index: the context's own names are never overwritten.
        void SetDataGlobal(lua_State* l, int environment, int key, int value)
        {
            if (HasOwnGlobals(l))
            {
                // Its own: read back from its environment, whatever else the write below reaches.
                lua_pushvalue(l, key);
                lua_pushvalue(l, value);
                lua_rawset(l, environment);
            }
            bool shadow = lua_type(l, key) != LUA_TSTRING || IsStandardName(l, key) || IsGivenName(l, key);
            PushRegistryTable(l, &DataGlobalsKey);
            const int data = lua_gettop(l);
            if (!shadow)
            {
                lua_pushvalue(l, key);
                const bool defined = lua_rawget(l, data) != LUA_TNIL;
                lua_pop(l, 1);
                PushSharedGlobals(l);
                lua_pushvalue(l, key);
                const bool taken = lua_rawget(l, -2) != LUA_TNIL;
                lua_pop(l, 2);
                shadow = taken && !defined;
            }
            if (shadow)
            {
                lua_pushvalue(l, key);
                lua_pushvalue(l, value);
                lua_rawset(l, environment);
                lua_pop(l, 1);
                return;
            }
            lua_pushvalue(l, key);
            lua_pushvalue(l, value);
            lua_rawset(l, data);
            PushSharedGlobals(l);
            lua_pushvalue(l, key);
            lua_pushvalue(l, value);
            lua_rawset(l, -3);
            lua_pop(l, 2);
        }

        //! __index of the environment (table, key): what PushVisibleGlobal finds.
        int EnvironmentIndex(lua_State* l)
        {
            PushVisibleGlobal(l, 2);
            return 1;
        }

        //! __newindex of the environment (table, key, value).
        int EnvironmentNewIndex(lua_State* l)
        {
            lua_settop(l, 3);
            SetDataGlobal(l, 1, 2, 3);
            return 0;
        }

        //! rawget (table, key): on the environment (upvalue 2), a missing key reads what __index would.
        int EnvironmentRawGet(lua_State* l)
        {
            luaL_checktype(l, 1, LUA_TTABLE);
            luaL_checkany(l, 2);
            lua_settop(l, 2);
            lua_pushvalue(l, 2);
            lua_rawget(l, 1);
            if (lua_isnil(l, -1) && lua_rawequal(l, 1, lua_upvalueindex(2)))
            {
                lua_pop(l, 1);
                PushVisibleGlobal(l, 2);
            }
            return 1;
        }

        //! rawset (table, key, value): on the environment (upvalue 2), writes what __newindex would.
        int EnvironmentRawSet(lua_State* l)
        {
            luaL_checktype(l, 1, LUA_TTABLE);
            luaL_checkany(l, 2);
            luaL_checkany(l, 3);
            lua_settop(l, 3);
            if (lua_rawequal(l, 1, lua_upvalueindex(2)))
            {
                SetDataGlobal(l, 1, 2, 3);
            }
            else
            {
                lua_pushvalue(l, 2);
                lua_pushvalue(l, 3);
                lua_rawset(l, 1);
            }
            lua_settop(l, 1);
            return 1;
        }

        //! setmetatable (table, metatable or nil), without finalizers: they would run at some later collection, outside any limit.
        int EnvironmentSetMetatable(lua_State* l)
        {
            luaL_checktype(l, 1, LUA_TTABLE);
            const int kind = lua_type(l, 2);
            luaL_argexpected(l, kind == LUA_TNIL || kind == LUA_TTABLE, 2, "nil or table");
            lua_settop(l, 2);
            lua_pushliteral(l, "__gc");
            if (kind == LUA_TTABLE && lua_rawget(l, 2) != LUA_TNIL)
            {
                return luaL_error(l, "a metatable with __gc is not available to a script from data");
            }
            lua_settop(l, 2);
            if (luaL_getmetafield(l, 1, "__metatable") != LUA_TNIL)
            {
                return luaL_error(l, "cannot change a protected metatable");
            }
            lua_setmetatable(l, 1);
            return 1;
        }

        //! Pushes the charged copies of the libraries (and of tostring and tonumber), made once per state from
        //! the context's own: each C function with a known cost is wrapped to be charged before it runs.
        void PushChargedLibraries(lua_State* l, lua_CFunction chargedCall)
        {
            if (lua_rawgetp(l, LUA_REGISTRYINDEX, &ChargedLibrariesKey) == LUA_TTABLE)
            {
                return;
            }
            lua_pop(l, 1);
            lua_newtable(l);
            const int charged = lua_gettop(l);
            PushSharedGlobals(l);
            const int globals = lua_gettop(l);
            auto workOf = [](const char* library, const char* name, Work& work) {
                for (const ChargedFunction& function : ChargedFunctions)
                {
                    if (((function.m_library == nullptr) == (library == nullptr)) && (!library || std::strcmp(function.m_library, library) == 0) &&
                        std::strcmp(function.m_name, name) == 0)
                    {
                        work = function.m_work;
                        return true;
                    }
                }
                return false;
            };
            auto pushCharged = [&](Work work) {
                lua_pushinteger(l, static_cast<lua_Integer>(work));
                lua_pushcclosure(l, chargedCall, 2);
            };
            for (const char* library : CopiedLibraries)
            {
                lua_pushstring(l, library);
                if (lua_rawget(l, globals) != LUA_TTABLE)
                {
                    lua_pop(l, 1);
                    continue;
                }
                const int source = lua_gettop(l);
                lua_newtable(l);
                const int copy = lua_gettop(l);
                lua_pushnil(l);
                while (lua_next(l, source) != 0)
                {
                    if (lua_type(l, -2) != LUA_TSTRING || (std::strcmp(library, "string") == 0 && std::strcmp(lua_tostring(l, -2), "dump") == 0))
                    {
                        lua_pop(l, 1);
                        continue;
                    }
                    Work work = Work::Linear;
                    if (lua_iscfunction(l, -1) && workOf(library, lua_tostring(l, -2), work))
                    {
                        pushCharged(work);
                    }
                    lua_pushvalue(l, -2);
                    lua_insert(l, -2);
                    lua_rawset(l, copy);
                }
                lua_setfield(l, charged, library);
                lua_pop(l, 1);
            }
            for (const char* name : { "tostring", "tonumber" })
            {
                lua_getfield(l, globals, name);
                Work work = Work::Linear;
                if (lua_iscfunction(l, -1) && workOf(nullptr, name, work))
                {
                    pushCharged(work);
                }
                lua_setfield(l, charged, name);
            }
            lua_settop(l, charged);
            lua_pushvalue(l, -1);
            lua_rawsetp(l, LUA_REGISTRYINDEX, &ChargedLibrariesKey);
        }
    } // namespace

    ScriptLimits ScriptLimits::FromSettings()
    {
        ScriptLimits limits;
        if (const SettingsRegistryInterface* registry = Interface<SettingsRegistryInterface>::Get())
        {
            u64 value = 0;
            if (registry->Get(value, InstructionLimitKey) && value > 0)
            {
                limits.m_instructions = value;
            }
            value = 0;
            if (registry->Get(value, MemoryLimitKey) && value > 0)
            {
                limits.m_memoryBytes = value;
            }
        }
        return limits;
    }

    namespace
    {
        //! Pushes a fresh environment of the safe functions and charged library copies over the shared
        //! globals, seeing of the engine's names only those given.
        void PushEnvironment(lua_State* l, const VQStd::vector<VQStd::string>& engineNames, lua_CFunction chargedCall, bool ownGlobals)
        {
            lua_createtable(l, 0, 24);
            const int environment = lua_gettop(l);
            PushSharedGlobals(l);
            const int globals = lua_gettop(l);
            PushChargedLibraries(l, chargedCall);
            const int charged = lua_gettop(l);
            for (const char* name : SafeBaseFunctions)
            {
                lua_pushstring(l, name);
                lua_rawget(l, globals);
                lua_setfield(l, environment, name);
            }
            for (const char* name : { "tostring", "tonumber" })
            {
                lua_getfield(l, charged, name);
                lua_setfield(l, environment, name);
            }
            for (const char* library : CopiedLibraries)
            {
                if (lua_getfield(l, charged, library) != LUA_TTABLE)
                {
                    lua_pop(l, 1);
                    continue;
                }
                // A copy per run: what one script changes in a library reaches no other.
                lua_newtable(l);
                lua_pushnil(l);
                while (lua_next(l, -3) != 0)
                {
                    lua_pushvalue(l, -2);
                    lua_insert(l, -2);
                    lua_rawset(l, -4);
                }
                lua_setfield(l, environment, library);
                lua_pop(l, 1);
            }
            lua_settop(l, environment);

            // The engine names the script may read, and "typeid", which every context has.
            lua_createtable(l, 0, static_cast<int>(engineNames.size() + 1));
            const int given = lua_gettop(l);
            lua_pushboolean(l, 1);
            lua_setfield(l, given, "typeid");
            for (const VQStd::string& name : engineNames)
            {
                lua_pushboolean(l, 1);
                lua_setfield(l, given, name.c_str());
            }
            if (ownGlobals)
            {
                lua_pushboolean(l, 1);
                lua_rawsetp(l, given, &OwnGlobalsKey);
            }

            lua_pushvalue(l, given);
            lua_pushvalue(l, environment);
            lua_pushcclosure(l, &EnvironmentRawGet, 2);
            lua_setfield(l, environment, "rawget");
            lua_pushvalue(l, given);
            lua_pushvalue(l, environment);
            lua_pushcclosure(l, &EnvironmentRawSet, 2);
            lua_setfield(l, environment, "rawset");
            lua_pushcfunction(l, &EnvironmentSetMetatable);
            lua_setfield(l, environment, "setmetatable");
            lua_pushvalue(l, environment);
            lua_setfield(l, environment, "_G");

            lua_createtable(l, 0, 3);
            lua_pushvalue(l, given);
            lua_pushcclosure(l, &EnvironmentIndex, 1);
            lua_setfield(l, -2, "__index");
            lua_pushvalue(l, given);
            lua_pushcclosure(l, &EnvironmentNewIndex, 1);
            lua_setfield(l, -2, "__newindex");
            lua_pushboolean(l, 0);
            lua_setfield(l, -2, "__metatable");
            lua_setmetatable(l, environment);
            lua_settop(l, environment);
        }

        //! The read lua_getfield does, for a protected call: (table, name) -> value.
        int ReadField(lua_State* l)
        {
            lua_gettable(l, 1);
            return 1;
        }

        //! For a table at the index: the script from data whose __index function a read of the name would run, or empty.
        VQStd::string IndexScriptOf(lua_State* l, int index, const char* name)
        {
            VQStd::string script;
            const int top = lua_gettop(l);
            lua_pushvalue(l, index);
            // A chain of tables ends; a cycle of them is cut here.
            for (int depth = 0; depth < 100 && lua_istable(l, -1); ++depth)
            {
                // A read stops at the first table of the chain that holds the name.
                lua_pushstring(l, name);
                if (lua_rawget(l, -2) != LUA_TNIL)
                {
                    break;
                }
                lua_pop(l, 1);
                if (!lua_getmetatable(l, -1))
                {
                    break;
                }
                lua_pushliteral(l, "__index");
                lua_rawget(l, -2);
                if (lua_isfunction(l, -1))
                {
                    script = ScriptSandbox::DataScriptOf(l, -1);
                    break;
                }
                if (!lua_istable(l, -1))
                {
                    break;
                }
                lua_remove(l, -2);
                lua_remove(l, -2);
            }
            lua_settop(l, top);
            return script;
        }
    } // namespace

    ScriptSandbox::ScriptSandbox(ScriptContext& context, const char* scriptName, const ScriptLimits& limits, lua_State* thread)
        : m_context(context)
        , m_lua(thread ? thread : context.NativeContext())
        , m_name(scriptName && *scriptName ? scriptName : "<unnamed script>")
        , m_limits(limits)
    {
        if (!m_lua || !lua_checkstack(m_lua, 8))
        {
            m_lua = nullptr;
            return;
        }
        // Made with the context's own allocator, before the limits hold: failing here is the process's
        // own lack of memory, not the script's.
        PushChargedLibraries(m_lua, &ScriptSandbox::ChargedCall);
        lua_pushliteral(m_lua, "");
        if (lua_getmetatable(m_lua, -1))
        {
            lua_pushliteral(m_lua, "__index");
            lua_rawget(m_lua, -2);
            m_previousStringIndex = luaL_ref(m_lua, LUA_REGISTRYINDEX);
            lua_pushliteral(m_lua, "__index");
            lua_getfield(m_lua, -4, "string");
            lua_rawset(m_lua, -3);
            lua_pop(m_lua, 1);
        }
        lua_pop(m_lua, 2);

        m_outer = Active(m_lua);
        m_previousAlloc = lua_getallocf(m_lua, &m_previousAllocData);
        lua_setallocf(m_lua, &ScriptSandbox::Allocate, this);
        m_previousHook = lua_gethook(m_lua);
        m_previousHookMask = lua_gethookmask(m_lua);
        m_previousHookCount = lua_gethookcount(m_lua);
        m_hookStep = static_cast<int>(std::clamp<u64>(m_limits.m_instructions, 1, 1000));
        lua_sethook(m_lua, &ScriptSandbox::CountHook, m_previousHookMask | LUA_MASKCOUNT, m_hookStep);
    }

    ScriptSandbox::~ScriptSandbox() { Leave(); }

    void ScriptSandbox::ReleaseState(lua_State* l)
    {
        while (ScriptSandbox* sandbox = Active(l))
        {
            sandbox->Leave();
        }
    }

    void ScriptSandbox::Leave()
    {
        if (!m_lua)
        {
            return;
        }
        lua_sethook(m_lua, m_previousHook, m_previousHookMask, m_previousHookCount);
        lua_setallocf(m_lua, m_previousAlloc, m_previousAllocData);
        if (m_previousStringIndex != -2)
        {
            lua_pushliteral(m_lua, "");
            if (lua_getmetatable(m_lua, -1))
            {
                lua_pushliteral(m_lua, "__index");
                lua_rawgeti(m_lua, LUA_REGISTRYINDEX, m_previousStringIndex);
                lua_rawset(m_lua, -3);
                lua_pop(m_lua, 1);
            }
            lua_pop(m_lua, 1);
            luaL_unref(m_lua, LUA_REGISTRYINDEX, m_previousStringIndex);
        }
        m_lua = nullptr;
    }

    ScriptSandbox* ScriptSandbox::Active(lua_State* l)
    {
        void* userData = nullptr;
        if (!l || lua_getallocf(l, &userData) != &ScriptSandbox::Allocate)
        {
            return nullptr;
        }
        return static_cast<ScriptSandbox*>(userData);
    }

    bool ScriptSandbox::IsActive(lua_State* l) { return Active(l) != nullptr; }

    void* ScriptSandbox::Allocate(void* userData, void* block, std::size_t oldSize, std::size_t newSize)
    {
        auto* sandbox = static_cast<ScriptSandbox*>(userData);
        // Without a block, the old size tells the kind of object, not bytes.
        const s64 before = block ? static_cast<s64>(oldSize) : 0;
        const s64 growth = static_cast<s64>(newSize) - before;
        // Lua relies on shrinking and freeing never failing: only growth is refused. A limit past the signed
        // range (a setting of "as much as there is") holds every size there can be, and must not turn negative.
        const s64 limit = static_cast<s64>(std::min<u64>(sandbox->m_limits.m_memoryBytes, static_cast<u64>(std::numeric_limits<s64>::max())));
        if (growth > 0 && sandbox->m_grown + growth > limit)
        {
            sandbox->m_memoryRefused = true;
            return nullptr;
        }
        void* result = sandbox->m_previousAlloc(sandbox->m_previousAllocData, block, oldSize, newSize);
        if (result || newSize == 0)
        {
            sandbox->m_grown += growth;
            // Filling what was allocated takes time no instruction counts (a concatenation, a library
            // result): it is charged here, and the next count hook stops a script past its limit.
            if (growth > 0)
            {
                sandbox->m_instructions = Add(sandbox->m_instructions, static_cast<u64>(growth) / BytesPerInstruction);
            }
        }
        return result;
    }

    void ScriptSandbox::Stop(lua_State* l)
    {
        if (!m_instructionsPassed)
        {
            m_instructionsPassed = true;
            // From now on every instruction fails, so no pcall inside the script outlives the stop.
            m_hookStep = 1;
            // Sandboxes made inside this one count at the same pace, and hand it back when they end.
            for (ScriptSandbox* inner = Active(l); inner && inner != this; inner = inner->m_outer)
            {
                inner->m_hookStep = 1;
                inner->m_previousHookCount = 1;
            }
            lua_sethook(l, &ScriptSandbox::CountHook, m_previousHookMask | LUA_MASKCOUNT, 1);
        }
        // Lua's own formatting knows no 64-bit integers.
        char text[768];
        std::snprintf(text, sizeof(text), "Script '%s' stopped: it ran past the limit of %llu instructions (setting %s).", m_name.c_str(),
            static_cast<unsigned long long>(m_limits.m_instructions), ScriptLimits::InstructionLimitKey);
        luaL_error(l, "%s", text);
        std::abort(); // luaL_error does not return
    }

    void ScriptSandbox::Charge(lua_State* l, u64 instructions)
    {
        m_instructions = Add(m_instructions, instructions);
        if (m_instructions > m_limits.m_instructions)
        {
            Stop(l);
        }
    }

    bool ScriptSandbox::ReplaceOuterHook(lua_State* l, HookFunction hook, int mask)
    {
        ScriptSandbox* sandbox = Active(l);
        if (!sandbox)
        {
            return false;
        }
        // The outermost sandbox holds the debugger's hook; the ones inside it hold its counting hook and
        // put it back, with the debugger's events, when they end.
        const int outerMask = hook ? mask : 0;
        ScriptSandbox* outermost = sandbox;
        for (ScriptSandbox* inner = sandbox; inner; inner = inner->m_outer)
        {
            outermost = inner;
            inner->m_previousHookMask = outerMask | (inner->m_outer ? LUA_MASKCOUNT : 0);
        }
        outermost->m_previousHook = hook;
        outermost->m_previousHookCount = 0;
        lua_sethook(l, &ScriptSandbox::CountHook, outerMask | LUA_MASKCOUNT, sandbox->m_hookStep);
        return true;
    }

    void ScriptSandbox::CountHook(lua_State* l, lua_Debug* entry)
    {
        ScriptSandbox* sandbox = Active(l);
        if (!sandbox)
        {
            return;
        }
        // A sandbox made while another held the state saved this very hook as the one before it: the
        // debugger's hook, if any, is the one the outermost sandbox saved.
        ScriptSandbox* outermost = sandbox;
        while (outermost->m_outer)
        {
            outermost = outermost->m_outer;
        }
        // A debugger's hook keeps hearing the events it asked for.
        if (outermost->m_previousHook && (entry->event != LUA_HOOKCOUNT || (outermost->m_previousHookMask & LUA_MASKCOUNT)))
        {
            outermost->m_previousHook(l, entry);
        }
        if (entry->event != LUA_HOOKCOUNT)
        {
            return;
        }
        // What runs inside a nested sandbox runs inside every one around it as well.
        const u64 step = static_cast<u64>(sandbox->m_hookStep);
        for (ScriptSandbox* holder = sandbox; holder; holder = holder->m_outer)
        {
            holder->Charge(l, step);
        }
    }

    int ScriptSandbox::ChargedCall(lua_State* l)
    {
        // Outside a sandbox (a console that was handed the function) it runs as it is.
        if (ScriptSandbox* sandbox = Active(l))
        {
            const auto work = static_cast<Work>(lua_tointeger(l, lua_upvalueindex(2)));
            sandbox->Charge(l, std::max<u64>(1, StepsOf(l, work) / StepsPerInstruction));
        }
        const int arguments = lua_gettop(l);
        lua_pushvalue(l, lua_upvalueindex(1));
        lua_insert(l, 1);
        lua_call(l, arguments, LUA_MULTRET);
        return lua_gettop(l);
    }

    const char* ScriptSandbox::MemoryLimitReport(lua_State* l)
    {
        // The refusal may have come from a sandbox around the active one: its limit is the one passed.
        ScriptSandbox* sandbox = Active(l);
        while (sandbox && !sandbox->m_memoryRefused)
        {
            sandbox = sandbox->m_outer;
        }
        if (!sandbox)
        {
            return nullptr;
        }
        char text[768];
        std::snprintf(text, sizeof(text), "Script '%s' stopped: it needed more than the limit of %llu bytes of memory (setting %s).",
            sandbox->m_name.c_str(), static_cast<unsigned long long>(sandbox->m_limits.m_memoryBytes), ScriptLimits::MemoryLimitKey);
        sandbox->m_memoryReport = text;
        return sandbox->m_memoryReport.c_str();
    }

    VQStd::string ScriptSandbox::DataScriptOf(lua_State* l, int index)
    {
        index = lua_absindex(l, index);
        const int top = lua_gettop(l);
        VQStd::string script;
        if (lua_isfunction(l, index))
        {
            lua_pushvalue(l, index);
        }
        else if (luaL_getmetafield(l, index, "__call") == LUA_TNIL || !lua_isfunction(l, -1))
        {
            lua_settop(l, top);
            return script;
        }
        if (!lua_iscfunction(l, -1))
        {
            lua_Debug entry;
            lua_getinfo(l, ">S", &entry);
            if (entry.source && lua_rawgetp(l, LUA_REGISTRYINDEX, &DataChunksKey) == LUA_TTABLE && lua_getfield(l, -1, entry.source) != LUA_TNIL)
            {
                script = entry.source;
            }
        }
        lua_settop(l, top);
        return script;
    }

    int ScriptSandbox::GetField(lua_State* l, int index, const char* name)
    {
        // An __index function runs script code for the read, outside any call that switched to the "C"
        // locale: its numbers in text would follow the user's locale.
        Locale::ScopedSerializationLocale locale;
        index = lua_absindex(l, index);
        ScriptContext* context = ScriptContext::FromNativeContext(l);
        const VQStd::string script = (!context || IsActive(l) || !lua_istable(l, index)) ? VQStd::string() : IndexScriptOf(l, index, name);
        if (script.empty())
        {
            return lua_getfield(l, index, name);
        }
        lua_pushcfunction(l, &ReadField);
        lua_pushvalue(l, index);
        lua_pushstring(l, name);
        ScriptSandbox limits(*context, script.c_str(), ScriptLimits::FromSettings(), l);
        if (lua_pcall(l, 2, 1, 0) != LUA_OK)
        {
            const char* limit = MemoryLimitReport(l);
            const char* text = limit ? limit : lua_tostring(l, -1);
            context->Error(ScriptContext::ErrorType::Error, false, "%s", text ? text : "error reading a field");
            lua_pop(l, 1);
            lua_pushnil(l);
        }
        return lua_type(l, -1);
    }

    VQStd::vector<VQStd::string> ScriptSandbox::ReflectedNames(void (*reflect)(ReflectContext*))
    {
        VQStd::vector<VQStd::string> names;
        if (!reflect)
        {
            return names;
        }
        BehaviorContext scratch;
        reflect(&scratch);
        // Only what a Lua context binds at all: items scoped to editor automation never reach Lua.
        const auto add = [&names](const VQStd::string& name, const BehaviorAttributeList& attributes) {
            if (Internal::IsAvailableInLua(attributes))
            {
                names.push_back(ReplaceCppArtifacts(name));
            }
        };
        for (const auto& entry : scratch.m_globalMethods)
        {
            add(entry.first, entry.second->m_attributes);
        }
        for (const auto& entry : scratch.m_globalProperties)
        {
            add(entry.first, entry.second->m_attributes);
        }
        for (const auto& entry : scratch.m_classesByName)
        {
            add(entry.first, entry.second->m_attributes);
        }
        for (const auto& entry : scratch.m_eBusesByName)
        {
            add(entry.first, entry.second->m_attributes);
        }
        return names;
    }

    namespace
    {
        struct EnvironmentRequest
        {
            const VQStd::vector<VQStd::string>* m_engineNames;
            const char* m_chunkName;
            lua_CFunction m_chargedCall;
            bool m_ownGlobals;
        };

        //! The environment, made under protection (running out of the sandbox's memory raises an error),
        //! and the chunk's name recorded as one of data.
        int MakeEnvironment(lua_State* l)
        {
            const auto* request = static_cast<const EnvironmentRequest*>(lua_touserdata(l, 1));
            PushRegistryTable(l, &DataChunksKey);
            lua_pushboolean(l, 1);
            lua_setfield(l, -2, request->m_chunkName);
            lua_pop(l, 1);
            PushEnvironment(l, *request->m_engineNames, request->m_chargedCall, request->m_ownGlobals);
            return 1;
        }
    } // namespace

    bool ScriptSandbox::Load(const char* script, std::size_t size)
    {
        lua_State* l = m_lua;
        if (!l || !script)
        {
            return false;
        }
        // A report's hook may destroy the context: the state stays open for what follows it here.
        const ScriptContextImpl::CallScope scope(m_context.GetImplementation());
        Locale::ScopedSerializationLocale locale;
        if (size > 0 && script[0] == LUA_SIGNATURE[0])
        {
            m_context.Error(ScriptContext::ErrorType::Error, false, "Script '%s' is a compiled chunk; a script from data runs only from its text.",
                m_name.c_str());
            return false;
        }
        char chunkName[512];
        std::snprintf(chunkName, sizeof(chunkName), "%s", m_name.c_str());
        const int status = luaL_loadbufferx(l, script, size, chunkName, "t");
        if (status != LUA_OK)
        {
            const char* limit = status == LUA_ERRMEM ? MemoryLimitReport(l) : nullptr;
            if (limit)
            {
                m_context.Error(ScriptContext::ErrorType::Error, false, "%s", limit);
            }
            else
            {
                m_context.Error(ScriptContext::ErrorType::Error, false, "Lua parse error (%d): %s", status, lua_tostring(l, -1));
            }
            lua_pop(l, 1);
            return false;
        }
        EnvironmentRequest request{ &m_engineNames, chunkName, &ScriptSandbox::ChargedCall, m_ownGlobals };
        lua_pushcfunction(l, &MakeEnvironment);
        lua_pushlightuserdata(l, &request);
        if (lua_pcall(l, 1, 1, 0) != LUA_OK)
        {
            const char* limit = MemoryLimitReport(l);
            m_context.Error(ScriptContext::ErrorType::Error, false, "%s", limit ? limit : lua_tostring(l, -1));
            lua_pop(l, 2);
            return false;
        }
        // A main chunk's one upvalue is its _ENV.
        if (!lua_setupvalue(l, -2, 1))
        {
            lua_pop(l, 1);
        }
        return true;
    }

    bool ScriptSandbox::Execute(const char* script, std::size_t size)
    {
        if (!Load(script, size))
        {
            return false;
        }
        return m_lua == m_context.NativeContext() ? m_context.Execute(nullptr) : Internal::LuaSafeCall(m_lua, 0, 0);
    }
} // namespace VQ
