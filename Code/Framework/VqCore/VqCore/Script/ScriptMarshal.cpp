/*
 * Moves values between native code and the Lua stack: numbers and text by plain conversion,
 * reflected objects as userdata that carry a LuaUserData header. A push finds the class's
 * metatable through the class map in the registry and either refers to the object or clones it
 * into the userdata. Reads, type queries and ownership changes go through LuaScriptUserData, which
 * decides whether a stack slot holds such an object at all. The storage type in the header (0
 * script owns, 1 runtime owns, 2 copy inside the userdata) decides whether ownership may change.
 * LuaCacheValue, LuaLoadCached and LuaReleaseCached share one registry table of numbered slots
 * whose free slots form a linked list.
 */
#include <VqCore/Script/ScriptMarshal.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContextImpl.h>
#include <VqCore/Serialization/Locale.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace VQ
{
    namespace
    {
        //! A script's number as an integer; one that has none (NaN, infinite, out of T's range) warns and gives 0.
        template<class T>
        T WholeNumberOrZero(double number)
        {
            const NumberConversion::Checked<T> converted = NumberConversion::ToInteger<T>(number);
            if (!converted)
            {
                VQ_Warning("Script", false, "%s; 0 is used", converted.GetError().c_str());
                return 0;
            }
            return converted.GetValue();
        }

        // Reads the types that may be as wide as lua_Integer, and double. An integral T first
        // tries Lua's own integer subtype and uses the double path for the rest: floats such as
        // 5.0, numeric strings, and negative integers when T is unsigned. Reading -1 as an
        // unsigned type therefore ends in WholeNumberOrZero, which warns and gives 0 instead of
        // wrapping to a huge value.
        template<class T>
        T ReadWide(lua_State* l, int stackIndex)
        {
            if constexpr (std::is_integral_v<T>)
            {
                // A script's integer is taken as it is: through a double, one above 2^53 would become
                // another integer, and the largest ones none at all.
                static_assert(sizeof(T) <= sizeof(lua_Integer));
                if (lua_isinteger(l, stackIndex))
                {
                    const lua_Integer whole = lua_tointeger(l, stackIndex);
                    if (std::is_signed_v<T> || whole >= 0)
                    {
                        return static_cast<T>(whole);
                    }
                }
            }
            // With no success flag passed, a value Lua can't convert to a number, such as a table
            // or nil, reads as 0 here without a warning.
            const double number = lua_tonumberx(l, stackIndex, nullptr);
            if constexpr (std::is_integral_v<T>)
            {
                return WholeNumberOrZero<T>(number);
            }
            else
            {
                return static_cast<T>(number);
            }
        }

        //! The warnings of a checked integer read, in their order, then the truncating conversion.
        template<class T>
        T CheckedIntegerRead(lua_State* l, int index)
        {
            // The checks below only warn; none of them stops the read. For unsigned char, 300
            // warns as too large and then wraps to 44, while -1 warns twice, as negative and as
            // too small, and gives 255. For int, 3.7 warns and gives 3. NaN fails all these
            // comparisons, so its only warning comes from the final conversion.
            const double number = lua_tonumberx(l, index, nullptr);
            const double whole = std::trunc(number);
            if (std::fabs(number - whole) > DBL_EPSILON)
            {
                VQ_Warning("Script", false, "integer expected, got floating point");
            }
            if constexpr (std::is_unsigned_v<T>)
            {
                if (number < 0)
                {
                    VQ_Warning("Script", false, "unsigned expected, got negative");
                }
            }
            if (number > static_cast<double>(std::numeric_limits<T>::max()))
            {
                VQ_Warning("Script", false, "number was too large for numerical limits");
            }
            if (number < static_cast<double>(std::numeric_limits<T>::min()))
            {
                VQ_Warning("Script", false, "number was too small for numerical limits");
            }
            // The conversion wraps into T as it always has; only what no long long holds (NaN, the infinities,
            // beyond 2^63) has no value to wrap, and reads as 0.
            return static_cast<T>(WholeNumberOrZero<long long>(whole));
        }
    } // namespace

// Types narrower than lua_Integer are pushed as Lua integers, so no digits are lost on the way in.
// The read side goes through CheckedIntegerRead, where a double still holds each of their values
// exactly.
#define VQ_SCRIPT_INTEGER(T)                                                                                      \
    void ScriptValue<T>::StackPush(lua_State* l, T value) { lua_pushinteger(l, static_cast<lua_Integer>(value)); } \
    T ScriptValue<T>::StackRead(lua_State* l, int stackIndex) { return CheckedIntegerRead<T>(l, stackIndex); }
    VQ_SCRIPT_INTEGER(char)
    VQ_SCRIPT_INTEGER(short)
    VQ_SCRIPT_INTEGER(int)
    VQ_SCRIPT_INTEGER(unsigned char)
    VQ_SCRIPT_INTEGER(unsigned short)
    VQ_SCRIPT_INTEGER(unsigned int)
#undef VQ_SCRIPT_INTEGER

#define VQ_SCRIPT_WIDE(T)                                                                                       \
    void ScriptValue<T>::StackPush(lua_State* l, T value) { lua_pushnumber(l, static_cast<lua_Number>(value)); } \
    T ScriptValue<T>::StackRead(lua_State* l, int stackIndex) { return ReadWide<T>(l, stackIndex); }
    VQ_SCRIPT_WIDE(long)
    VQ_SCRIPT_WIDE(long long)
    VQ_SCRIPT_WIDE(unsigned long)
    VQ_SCRIPT_WIDE(unsigned long long)
    VQ_SCRIPT_WIDE(double)
#undef VQ_SCRIPT_WIDE

    void ScriptValue<float>::StackPush(lua_State* l, float value)
    {
        Locale::ScopedSerializationLocale locale;
        lua_pushnumber(l, static_cast<lua_Number>(value));
    }

    float ScriptValue<float>::StackRead(lua_State* l, int stackIndex)
    {
        // Lua turns a numeric string such as "0.5" into a number using the current locale's
        // decimal point, so the scope has to be open before the read.
        Locale::ScopedSerializationLocale locale;
        const double number = lua_tonumberx(l, stackIndex, nullptr);
        // Infinity is a value float can hold, so it passes without a warning. NaN enters the
        // block, but both comparisons are false for it and it is returned as NaN.
        if (!std::isinf(number))
        {
            if (number > FLT_MAX)
            {
                VQ_Warning("Script", false, "number was too large for numerical limits");
            }
            if (number < -FLT_MAX)
            {
                VQ_Warning("Script", false, "number was too small for numerical limits");
            }
        }
        return static_cast<float>(number);
    }

    void ScriptValue<bool>::StackPush(lua_State* l, bool value) { lua_pushboolean(l, value ? 1 : 0); }
    // Follows Lua's truth rule: only nil and false (or an empty slot) read as false, so the number
    // 0 and the empty string read as true.
    bool ScriptValue<bool>::StackRead(lua_State* l, int stackIndex) { return lua_toboolean(l, stackIndex) != 0; }
    // Lua makes its own copy of the text, so the caller's buffer may go afterwards. A null pointer
    // is pushed as nil.
    void ScriptValue<const char*>::StackPush(lua_State* l, const char* value) { lua_pushstring(l, value); }
    // The returned text belongs to Lua and stays valid only while the string is reachable, for
    // instance while it is still on the stack. A number in the slot is converted in place, so the
    // slot holds a string afterwards; this upsets lua_next if the slot is a key being traversed.
    // Values that are neither string nor number give null.
    const char* ScriptValue<const char*>::StackRead(lua_State* l, int stackIndex)
    {
        // A number read as text is turned into text by Lua itself, in the thread's locale.
        Locale::ScopedSerializationLocale locale;
        return lua_tolstring(l, stackIndex, nullptr);
    }
    void ScriptValue<void*>::StackPush(lua_State* l, void* value) { lua_pushlightuserdata(l, value); }
    void* ScriptValue<void*>::StackRead(lua_State* l, int stackIndex) { return lua_touserdata(l, stackIndex); }

    namespace Internal
    {
        // Returns the header of a script object, or null if the slot holds something else. The
        // stack is left as it was, but the call can write to the header: it replaces the class
        // record of an object whose class was removed. Code that needs m_behaviorClass should
        // therefore get the header here and not straight from lua_touserdata.
        LuaUserData* LuaScriptUserData(lua_State* l, int index)
        {
            // Light userdata has a type of its own and is turned away here. The length test must
            // come before the read of m_magic, since a userdata made by other code may be smaller
            // than the header.
            if (lua_type(l, index) != LUA_TUSERDATA || lua_rawlen(l, index) < sizeof(LuaUserData))
            {
                return nullptr;
            }
            auto* userData = static_cast<LuaUserData*>(lua_touserdata(l, index));
            if (userData->m_magic != LuaUserDataMagic)
            {
                return nullptr;
            }
            // Once its class is removed from reflection the class's record is destroyed; the metatable the
            // object keeps is marked then and names the record the context keeps in its place.
            if (lua_getmetatable(l, index))
            {
                // The flag is on top and the metatable below it, which is why the record is
                // fetched through -2. Both are popped at the end whether or not the flag was set.
                if (lua_rawgeti(l, -1, LuaClassRemovedEntry) == LUA_TBOOLEAN && lua_toboolean(l, -1))
                {
                    lua_rawgeti(l, -2, 2);
                    userData->m_behaviorClass = static_cast<BehaviorClass*>(lua_touserdata(l, -1));
                    lua_pop(l, 1);
                }
                lua_pop(l, 2);
            }
            return userData;
        }

        // The key is the id's sixteen raw bytes as a Lua string. The explicit length matters
        // because an id may contain zero bytes, and since Lua compares strings by content, equal
        // ids reach the same map entry.
        void LuaPushClassKey(lua_State* l, const Uuid& typeId)
        {
            static_assert(sizeof(Uuid) == 16, "a type id is sixteen bytes");
            lua_pushlstring(l, reinterpret_cast<const char*>(&typeId), sizeof(Uuid));
        }

        // Leaves exactly one value on the stack: the class's metatable, or nil if the id is not in
        // the map. Callers test it with lua_istable and pop it in either case.
        void LuaPushClassMetatable(lua_State* l, const Uuid& typeId)
        {
            lua_rawgeti(l, LUA_REGISTRYINDEX, LuaRegistryClassMap);
            // While a context closes its class map is already released, and the
            // collection of the remaining objects must still find nothing safely.
            if (!lua_istable(l, -1))
            {
                lua_pop(l, 1);
                lua_pushnil(l);
                return;
            }
            LuaPushClassKey(l, typeId);
            lua_rawget(l, -2);
            // Takes the class map out from under the result, so that only the result remains.
            lua_remove(l, -2);
        }

        // Accepts the exact class and, where the record has an RTTI helper, also the types that
        // helper reports the class to be. An object of a derived class can thus be read through
        // its base's id, which the exact comparison in LuaIsClass does not allow.
        bool LuaClassMatches(const BehaviorClass* behaviorClass, const Uuid& typeId)
        {
            if (!behaviorClass)
            {
                return false;
            }
            return behaviorClass->m_typeId == typeId || (behaviorClass->m_rttiHelper && behaviorClass->m_rttiHelper->IsTypeOf(typeId));
        }

        // Each label is padded to ten characters, so columns printed with them line up.
        const char* LuaStorageLabel(u32 storageType)
        {
            switch (storageType)
            {
            case 0:
                return "ScriptOwn ";
            case 1:
                return "RuntimeOwn";
            case 2:
                return "Value     ";
            default:
                return "<invalid> ";
            }
        }

        // Pushes exactly one value on each path: a userdata for the object, or nil if it is null,
        // its class has no metatable, or it can't be copied. The metatable's numbered entries
        // drive the work: 2 is the class record, 3 the table from object address to userdata, 4
        // the class's storage type. The metatable's stack slot is reused for the result.
        void RegisteredObjectToLua(lua_State* l, void* value, const Uuid& typeId, ObjectToLua toLua, AcquisitionOnPush acquire)
        {
            if (!value)
            {
                lua_pushnil(l);
                return;
            }
            LuaPushClassMetatable(l, typeId);
            if (!lua_istable(l, -1))
            {
                lua_pop(l, 1);
                if (ScriptContext::FromNativeContext(l))
                {
                    LuaReport(l, ScriptContext::ErrorType::Error, true,
                        "Object has type Id %s, which is not reflected to the BehaviorContext, or it has the Script::Attributes::Ignore "
                        "attribute assigned. Nil will be returned.",
                        typeId.ToString<VQStd::string>().c_str());
                }
                else
                {
                    VQ_Error("ScriptContext", false, "Unable to get the lua ScriptContext");
                }
                lua_pushnil(l);
                return;
            }
            const int metatable = lua_gettop(l);
            lua_rawgeti(l, metatable, 2);
            auto* behaviorClass = static_cast<BehaviorClass*>(lua_touserdata(l, -1));
            lua_rawgeti(l, metatable, 4);
            const u32 storageType = static_cast<u32>(lua_tointeger(l, -1));
            lua_pop(l, 2);
            // A class whose storage type is 2 is copied even when the caller asked for a
            // reference.
            const bool byValue = toLua == ObjectToLua::ByValue || storageType == 2;
            if (byValue)
            {
                if (behaviorClass->m_alignment > 16)
                {
                    VQ_Error("Script", false,
                        "You are we are passing type %s by value, alignment is %d we support value types in lua only with alignment < 16 "
                        "bytes!",
                        behaviorClass->m_name.c_str(), static_cast<int>(behaviorClass->m_alignment));
                    // Drops the metatable as well, so that the nil takes its place and the caller
                    // still finds one value.
                    lua_settop(l, metatable - 1);
                    lua_pushnil(l);
                    return;
                }
                if (!behaviorClass->m_cloner)
                {
                    VQ_Error("Script", false, "You are we are passing type %s by value, but copy constructor is not available!",
                        behaviorClass->m_name.c_str());
                    lua_settop(l, metatable - 1);
                    lua_pushnil(l);
                    return;
                }
            }
            // Only a reference is looked up: a push by value makes the script a copy of its own, also of an
            // object it already holds by reference (the copy must outlive the object, and changing it must not
            // change the object).
            if (!byValue)
            {
                // Entry 3 is keyed by the object's address as light userdata. A hit gives the
                // script the same userdata again, so two pushes of one object compare equal in
                // Lua. The existing userdata keeps its storage type; acquire is consulted only
                // when a new one is made.
                lua_rawgeti(l, metatable, 3);
                lua_pushlightuserdata(l, value);
                lua_rawget(l, -2);
                // A userdata whose object native code has taken (its pointer cleared) no longer stands for it:
                // the object gets a new one, which takes the old one's place in the cache.
                const LuaUserData* cached = LuaScriptUserData(l, -1);
                if (cached && cached->m_value == value)
                {
                    // Moves the found userdata into the metatable's slot; the settop then discards
                    // the address table above it.
                    lua_replace(l, metatable);
                    lua_settop(l, metatable);
                    return;
                }
                lua_pop(l, 2);
            }
            LuaUserData* userData = nullptr;
            if (byValue)
            {
                // The copy is placed behind the header at the next multiple of its alignment, and
                // extra reserves room for that shift beyond 8-byte alignment. With alignment 16,
                // extra is 8: an address ending in 0x18 becomes (0x18 + 15) & ~15 = 0x20, a shift
                // of 8 bytes. An alignment of 0 counts as 1, and the mask works only for powers of
                // two.
                const std::size_t alignment = behaviorClass->m_alignment ? behaviorClass->m_alignment : 1;
                const std::size_t extra = alignment >= 8 ? alignment - 8 : 0;
                userData = static_cast<LuaUserData*>(lua_newuserdatauv(l, sizeof(LuaUserData) + behaviorClass->m_size + extra, 1));
                auto address = reinterpret_cast<std::uintptr_t>(userData) + sizeof(LuaUserData);
                address = (address + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
                userData->m_value = reinterpret_cast<void*>(address);
                // The copy is built in the userdata's own block. Lua does not move userdata, so
                // m_value stays valid as long as the userdata lives.
                behaviorClass->m_cloner(userData->m_value, value, behaviorClass->m_userData);
                userData->m_storageType = 2;
            }
            else
            {
                userData = static_cast<LuaUserData*>(lua_newuserdatauv(l, sizeof(LuaUserData), 1));
                userData->m_value = value;
                userData->m_storageType = acquire == AcquisitionOnPush::ScriptTakesOwnership ? 0 : 1;
            }
            // The header is completed before the metatable is attached, so a metamethod run on the
            // object finds the magic and the class record in place.
            userData->m_magic = LuaUserDataMagic;
            userData->m_behaviorClass = behaviorClass;
            // Here the class's storage type counts, not byValue. A copy of a class with another
            // storage type is entered under the copy's own address, so a later push of that
            // address by reference finds this userdata. The original's entry is left alone.
            if (storageType != 2)
            {
                lua_rawgeti(l, metatable, 3);
                lua_pushlightuserdata(l, userData->m_value);
                lua_pushvalue(l, -3);
                lua_rawset(l, -3);
                lua_pop(l, 1);
            }
            lua_pushvalue(l, metatable);
            lua_setmetatable(l, -2);
            // Puts the userdata where the metatable was, which leaves the stack one higher than on
            // entry.
            lua_replace(l, metatable);
        }

        void LuaClassToStack(lua_State* l, void* value, const Uuid& typeId, ObjectToLua toLua, AcquisitionOnPush acquire)
        {
            RegisteredObjectToLua(l, value, typeId, toLua, acquire);
        }

        void LuaScriptValueStackPush(lua_State* l, void* value, const Uuid& typeId, ObjectToLua toLua)
        {
            // With a null id there is no class to look up, so the bare pointer is pushed. A null
            // value then becomes a light userdata holding null, whereas with a real id it becomes
            // nil.
            if (typeId.IsNull())
            {
                lua_pushlightuserdata(l, value);
                return;
            }
            RegisteredObjectToLua(l, value, typeId, toLua, AcquisitionOnPush::NoChange);
        }

        // Null can mean three things: the slot holds no script object, its class does not match
        // typeId, or its pointer was cleared by LuaReleaseClassOwnership.
        void* LuaClassFromStack(lua_State* l, int stackIndex, const Uuid& typeId)
        {
            LuaUserData* userData = LuaScriptUserData(l, stackIndex);
            return userData && LuaClassMatches(userData->m_behaviorClass, typeId) ? userData->m_value : nullptr;
        }

        void* LuaScriptValueStackRead(lua_State* l, int stackIndex, const Uuid& typeId)
        {
            // Mirrors LuaScriptValueStackPush, which pushes a bare pointer for a null id. A light
            // userdata has no header to look at, so its pointer is returned as it stands.
            if (typeId.IsNull() || lua_islightuserdata(l, stackIndex))
            {
                return lua_touserdata(l, stackIndex);
            }
            return LuaClassFromStack(l, stackIndex, typeId);
        }

        // Reads an object of whatever class and reports that class through typeId, which may be
        // null. If the slot holds no script object, *typeId is not written. The pointer can be
        // null for an object that was released, and *typeId is set even then.
        void* LuaAnyClassFromStack(lua_State* l, int stackIndex, Uuid* typeId)
        {
            LuaUserData* userData = LuaScriptUserData(l, stackIndex);
            if (!userData)
            {
                return nullptr;
            }
            if (typeId)
            {
                *typeId = userData->m_behaviorClass->m_typeId;
            }
            return userData->m_value;
        }

        // Either output may be null if it is not wanted, and neither is written when the result is
        // false. True says only that the slot holds a script object; *value can still be null
        // after a release.
        bool LuaGetClassInfo(lua_State* l, int stackIndex, void** value, BehaviorClass** behaviorClass)
        {
            LuaUserData* userData = LuaScriptUserData(l, stackIndex);
            if (!userData)
            {
                return false;
            }
            if (value)
            {
                *value = userData->m_value;
            }
            if (behaviorClass)
            {
                *behaviorClass = userData->m_behaviorClass;
            }
            return true;
        }

        // A null typeId accepts a script object of any class. Otherwise the id must be the
        // object's exact class; a base's id gives false.
        bool LuaIsClass(lua_State* l, int stackIndex, const Uuid* typeId)
        {
            LuaUserData* userData = LuaScriptUserData(l, stackIndex);
            return userData && (!typeId || userData->m_behaviorClass->m_typeId == *typeId);
        }

        bool LuaAcquireClassOwnership(lua_State* l, int stackIndex)
        {
            // A copy held in the userdata's own memory goes with the userdata: no owner can take it over.
            LuaUserData* userData = LuaScriptUserData(l, stackIndex);
            if (!userData || userData->m_storageType == 2)
            {
                return false;
            }
            userData->m_storageType = 0;
            return true;
        }

        // Hands the object back to the runtime. With nullPointer the userdata also lets go of the
        // object: LuaClassFromStack then gives null for it, and the next push by reference finds
        // that m_value no longer equals the address and makes a fresh userdata. Copies are
        // refused, since their memory is part of the userdata.
        bool LuaReleaseClassOwnership(lua_State* l, int stackIndex, bool nullPointer)
        {
            LuaUserData* userData = LuaScriptUserData(l, stackIndex);
            if (!userData || userData->m_storageType == 2)
            {
                return false;
            }
            userData->m_storageType = 1;
            if (nullPointer)
            {
                userData->m_value = nullptr;
            }
            return true;
        }

        // Wraps the object in a new runtime-owned userdata and anchors it in the registry, without
        // consulting or filling the address table in metatable entry 3. The result is a luaL_ref
        // reference, to be freed with luaL_unref; it is not a slot number for LuaLoadCached or
        // LuaReleaseCached, which use a separate table. Failure gives -1. The stack is left
        // unchanged.
        int LuaCacheRegisteredClass(lua_State* l, void* value, const Uuid& typeId)
        {
            if (!value)
            {
                return -1;
            }
            LuaPushClassMetatable(l, typeId);
            if (!lua_istable(l, -1))
            {
                lua_pop(l, 1);
                VQ_Assert(false, "We should always have metatable as this function is called for reflected types, we handle this outside");
                return -1;
            }
            lua_rawgeti(l, -1, 2);
            auto* behaviorClass = static_cast<BehaviorClass*>(lua_touserdata(l, -1));
            lua_pop(l, 1);
            auto* userData = static_cast<LuaUserData*>(lua_newuserdatauv(l, sizeof(LuaUserData), 1));
            userData->m_magic = LuaUserDataMagic;
            userData->m_storageType = 1;
            userData->m_value = value;
            userData->m_behaviorClass = behaviorClass;
            lua_insert(l, -2);
            lua_setmetatable(l, -2);
            return luaL_ref(l, LUA_REGISTRYINDEX);
        }

        // The range is half open: its first address counts as inside, the one just past the end
        // does not.
        bool IsInStackVariables(const ScriptContext::StackVariableAllocator& scratch, const void* address)
        {
            auto* begin = static_cast<const unsigned char*>(scratch.data());
            auto* at = static_cast<const unsigned char*>(address);
            return at >= begin && at < begin + sizeof(ScriptContext::StackVariableAllocator);
        }

        // Stores the value in a numbered slot and returns the slot, leaving the stack unchanged.
        // In the cache table, entry 1 is the highest slot in use and entry 2 the next slot to hand
        // out; a free slot below the top holds the number of the next free one. Empty, the entries
        // are 2 and 3. Caching A takes slot 3 and makes them 3 and 4; caching B takes slot 4 and
        // makes them 4 and 5.
        int LuaCacheValue(lua_State* l, int stackIndex)
        {
            // Nil can't be stored, because a nil slot is what marks the space above the top.
            // LuaReleaseCached ignores the -1 and LuaLoadCached turns it back into nil.
            if (lua_isnil(l, stackIndex))
            {
                return -1;
            }
            const int value = lua_absindex(l, stackIndex);
            lua_rawgeti(l, LUA_REGISTRYINDEX, LuaRegistryCache);
            const int cache = lua_gettop(l);
            lua_rawgeti(l, cache, 2);
            const int slot = static_cast<int>(lua_tointeger(l, -1));
            lua_pop(l, 1);
            lua_rawgeti(l, cache, slot);
            // Nil means the list is used up and the slot lies just above the top, so the top grows
            // by one. Otherwise the slot holds a link, which becomes the new head in entry 2.
            if (lua_isnil(l, -1))
            {
                lua_pushinteger(l, slot);
                lua_rawseti(l, cache, 1);
                lua_pushinteger(l, slot + 1);
                lua_rawseti(l, cache, 2);
            }
            else
            {
                lua_rawseti(l, cache, 2);
                // The rawseti has popped the link, so a nil is pushed to let the pop below serve
                // both branches.
                lua_pushnil(l);
            }
            lua_pop(l, 1);
            lua_pushvalue(l, value);
            lua_rawseti(l, cache, slot);
            lua_pop(l, 1);
            return slot;
        }

        // Gives a slot back. With slots 3 and 4 in use, releasing 3 puts the old head 5 into slot
        // 3 and makes 3 the head. Releasing 4 then removes the top: 4 and 3 are both cleared, and
        // entries 1 and 2 return to 2 and 3, the empty state. Each release walks the free list, so
        // its cost grows with the number of slots.
        void LuaReleaseCached(lua_State* l, int cachedIndex)
        {
            if (cachedIndex < 3)
            {
                return;
            }
            lua_rawgeti(l, LUA_REGISTRYINDEX, LuaRegistryCache);
            const int cache = lua_gettop(l);
            lua_rawgeti(l, cache, 1);
            const int top = static_cast<int>(lua_tointeger(l, -1));
            lua_pop(l, 1);
            if (top < cachedIndex)
            {
                VQ_Assert(false, "Internal error: cachedIndex has already been freed.");
                lua_pop(l, 1);
                return;
            }
            // Slots released below the top join the free list at its front, so it runs in any order: the walk ends
            // at its terminus above the top, or at a slot it has seen already should the list be damaged.
            VQStd::vector<bool> isFree(static_cast<std::size_t>(top) + 2, false);
            // The walk starts at entry 2, the head, so isFree[2] is set too; the rebuild at the
            // end relies on this to write the new head.
            for (int slot = 2; slot >= 2 && slot <= top && !isFree[slot];)
            {
                isFree[slot] = true;
                lua_rawgeti(l, cache, slot);
                slot = static_cast<int>(lua_tointeger(l, -1));
                lua_pop(l, 1);
            }
            // A slot already on the free list, released again, would link to itself and then be handed out to two
            // holders, the second value cached there replacing the first. Its content cannot tell (a cached
            // integer looks like a link), its place on the list can.
            if (isFree[cachedIndex])
            {
                VQ_Assert(false, "Internal error: cachedIndex has already been freed.");
                lua_pop(l, 1);
                return;
            }
            // A slot below the top is linked in at the front: it takes over the old head and entry
            // 2 then names it. The value it held is overwritten, so the cache no longer keeps that
            // value alive.
            if (cachedIndex != top)
            {
                lua_rawgeti(l, cache, 2);
                lua_rawseti(l, cache, cachedIndex);
                lua_pushinteger(l, cachedIndex);
                lua_rawseti(l, cache, 2);
                lua_pop(l, 1);
                return;
            }
            // The top slot goes: drop every free slot above the highest one in use
            // and rebuild the free list in ascending order.
            isFree[cachedIndex] = true;
            int newTop = top;
            // Slots above the new top must be nil, since LuaCacheValue takes a leftover number
            // there for a link.
            while (newTop >= 3 && isFree[newTop])
            {
                lua_pushnil(l);
                lua_rawseti(l, cache, newTop);
                --newTop;
            }
            if (newTop < 3)
            {
                newTop = 2;
            }
            lua_pushinteger(l, newTop);
            lua_rawseti(l, cache, 1);
            // Going downwards, each free slot is linked to the free one above it, and the last
            // points just past the top. With 3 and 5 free, releasing 6 lowers the top to 4; slot 3
            // then gets 5 and entry 2 gets 3, so the list runs 3, 5.
            int nextFree = newTop + 1;
            for (int slot = newTop; slot >= 2; --slot)
            {
                if (isFree[slot])
                {
                    lua_pushinteger(l, nextFree);
                    lua_rawseti(l, cache, slot);
                    nextFree = slot;
                }
            }
            lua_pop(l, 1);
        }

        // Pushes one value, nil for indexes up to 2, which are never handed out as slots. A slot
        // must not be loaded after its release: it may then hold a free-list link, which would
        // come back as an ordinary integer, or a value cached there since.
        void LuaLoadCached(lua_State* l, int cachedIndex)
        {
            if (cachedIndex <= 2)
            {
                lua_pushnil(l);
                return;
            }
            lua_rawgeti(l, LUA_REGISTRYINDEX, LuaRegistryCache);
            lua_rawgeti(l, -1, cachedIndex);
            lua_remove(l, -2);
        }
    } // namespace Internal
} // namespace VQ
