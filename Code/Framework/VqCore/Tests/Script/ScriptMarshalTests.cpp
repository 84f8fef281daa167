/*
 * Checks how C++ values cross the Lua stack and how Lua values are kept in numbered slots of a
 * registry table. Most tests push with one side, the raw Lua API or the engine's functions, and
 * read back with the other, then compare the value and what was reported. The trace gathers
 * reports for the whole life of a fixture, so the tests remember a count first and look at what
 * came after it. Each test also has to keep the Lua stack balanced, since index -1 is read
 * throughout.
 */
#include "Common/RecordingTrace.h"

#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptMarshal.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace
{
    // Member order matters here: the trace is built before the context and destroyed after it, and
    // m_lua is initialised from m_context, so it has to come last.
    class ScriptMarshalTest : public ::testing::Test
    {
    protected:
        // Builds a new vector on each call, in report order and without reports of other kinds.
        // Iterators from two calls must never be paired.
        std::vector<std::string> Warnings() const
        {
            std::vector<std::string> warnings;
            for (const auto& report : m_trace.Reports())
            {
                if (report.m_kind == "warning")
                {
                    warnings.push_back(report.m_message);
                }
            }
            return warnings;
        }

        VqTest::RecordingTrace m_trace;
        VQ::ScriptContext m_context;
        lua_State* m_lua = m_context.NativeContext();
    };

    // These are compared for equality with whole messages, so a change of wording in the
    // marshalling code has to be repeated here.
    constexpr const char* Fraction = "integer expected, got floating point";
    constexpr const char* Negative = "unsigned expected, got negative";
    constexpr const char* TooLarge = "number was too large for numerical limits";
    constexpr const char* TooSmall = "number was too small for numerical limits";
} // namespace

TEST_F(ScriptMarshalTest, CheckedIntegerReadsWarnInOrderAndConvertAnyway)
{
    struct Case
    {
        double m_value;
        int m_expected;
        std::vector<std::string> m_warnings;
    };
    // The value is truncated toward zero and then wrapped modulo 256: -2.5 becomes -2 and then
    // 254, with the fraction reported first, the sign second and the range last. 256 wraps to 0,
    // and 200 fits, so it must stay silent.
    const Case unsignedChar[] = {
        { -1, 255, { Negative, TooSmall } },
        { 2.5, 2, { Fraction } },
        { -2.5, 254, { Fraction, Negative, TooSmall } },
        { 256, 0, { TooLarge } },
        { 200, 200, {} },
    };
    for (const Case& c : unsignedChar)
    {
        const std::size_t before = Warnings().size();
        lua_pushnumber(m_lua, c.m_value);
        // The cast to int makes a failure print a number instead of a character.
        EXPECT_EQ(static_cast<int>(VQ::ScriptValue<unsigned char>::StackRead(m_lua, -1)), c.m_expected) << c.m_value;
        lua_pop(m_lua, 1);
        // Kept in a named vector so that begin and end belong to the same one. Skipping the first
        // "before" entries leaves the warnings of this row.
        const std::vector<std::string> all = Warnings();
        EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), c.m_warnings) << c.m_value;
    }

    // 3e9 is above the int maximum of 2147483647 and 1e39 is above the float maximum of about
    // 3.4e38, so each warns once. Infinity is a proper float value and passes unchanged without a
    // third warning.
    const std::size_t before = Warnings().size();
    lua_pushnumber(m_lua, 3e9);
    VQ::ScriptValue<int>::StackRead(m_lua, -1);
    lua_pushnumber(m_lua, 1e39);
    VQ::ScriptValue<float>::StackRead(m_lua, -1);
    lua_pushnumber(m_lua, HUGE_VAL);
    EXPECT_TRUE(std::isinf(VQ::ScriptValue<float>::StackRead(m_lua, -1)));
    const std::vector<std::string> all = Warnings();
    EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), (std::vector<std::string>{ TooLarge, TooLarge }));
    lua_settop(m_lua, 0);
}

TEST_F(ScriptMarshalTest, NumbersWithNoIntegerValueReadAsZeroWithAWarning)
{
    struct Case
    {
        double m_value;
        // A plain function pointer lets each row read as a different type; the results are widened
        // to long long so that one comparison with 0 serves them all.
        long long (*m_read)(lua_State*);
        std::string m_warning;
    };
    const double nan = std::nan("");
    // Unlike -1 read as unsigned char, which wraps to 255, -1 read as unsigned long long is not
    // wrapped: the 64-bit reads give 0 and name the allowed range. NaN and infinity have no
    // integer to wrap, so they give 0 as well.
    const Case cases[] = {
        { nan, [](lua_State* l) { return static_cast<long long>(VQ::ScriptValue<int>::StackRead(l, -1)); },
            "NaN (not a number) has no integer value; 0 is used" },
        { nan, [](lua_State* l) { return static_cast<long long>(VQ::ScriptValue<unsigned char>::StackRead(l, -1)); },
            "NaN (not a number) has no integer value; 0 is used" },
        { -HUGE_VAL, [](lua_State* l) { return VQ::ScriptValue<long long>::StackRead(l, -1); }, "-inf has no integer value; 0 is used" },
        { 1e300, [](lua_State* l) { return VQ::ScriptValue<long long>::StackRead(l, -1); },
            "1e+300 is outside the range -9223372036854775808 to 9223372036854775807; 0 is used" },
        { -1.0, [](lua_State* l) { return static_cast<long long>(VQ::ScriptValue<unsigned long long>::StackRead(l, -1)); },
            "-1 is outside the range 0 to 18446744073709551615; 0 is used" },
    };
    for (const Case& c : cases)
    {
        const std::size_t before = Warnings().size();
        lua_pushnumber(m_lua, c.m_value);
        EXPECT_EQ(c.m_read(m_lua), 0) << c.m_value;
        lua_pop(m_lua, 1);
        const std::vector<std::string> all = Warnings();
        // Stops the test before back() could be called on an empty vector, or could return the
        // warning of an earlier row.
        ASSERT_FALSE(all.size() == before) << c.m_value;
        EXPECT_EQ(all.back(), c.m_warning) << c.m_value;
    }
    lua_settop(m_lua, 0);
}

TEST_F(ScriptMarshalTest, WideIntegersRoundTripUpToTwoToTheFiftyThree)
{
    const long long exact = 1ll << 53;
    VQ::ScriptValue<long long>::StackPush(m_lua, exact);
    EXPECT_EQ(VQ::ScriptValue<long long>::StackRead(m_lua, -1), exact);
    // A Lua number held as a double has 53 bits of precision, so 9007199254740993 is rounded to
    // 9007199254740992 and cannot come back equal.
    VQ::ScriptValue<long long>::StackPush(m_lua, exact + 1);
    EXPECT_NE(VQ::ScriptValue<long long>::StackRead(m_lua, -1), exact + 1);
    VQ::ScriptValue<const char*>::StackPush(m_lua, "text");
    EXPECT_EQ(VQ::ScriptValue<long long>::StackRead(m_lua, -1), 0); // refused, not raised
    // The refused integer read left the string on the stack as it was, so it can still be read as
    // text.
    EXPECT_STREQ(VQ::ScriptValue<const char*>::StackRead(m_lua, -1), "text");
    lua_newtable(m_lua);
    EXPECT_EQ(VQ::ScriptValue<const char*>::StackRead(m_lua, -1), nullptr);
    lua_settop(m_lua, 0);
}

TEST_F(ScriptMarshalTest, CacheHandsOutSlotsFromThreeAndShrinksFromTheTop)
{
    // Caching leaves the value on the stack, so the lambda pops it to keep the height unchanged.
    auto cache = [this](int value) {
        lua_pushinteger(m_lua, value);
        const int index = VQ::Internal::LuaCacheValue(m_lua, -1);
        lua_pop(m_lua, 1);
        return index;
    };
    // Reads the cache table directly, past the engine's functions. Nil is turned into -100 because
    // lua_tointeger gives 0 for nil, which would look like a stored 0. The final pop removes both
    // the entry and the table.
    auto entry = [this](int slot) {
        lua_rawgeti(m_lua, LUA_REGISTRYINDEX, VQ::Internal::LuaRegistryCache);
        lua_rawgeti(m_lua, -1, slot);
        const lua_Integer value = lua_isnil(m_lua, -1) ? -100 : lua_tointeger(m_lua, -1);
        lua_pop(m_lua, 2);
        return value;
    };
    // Slots start at 3 because entries 1 and 2 of the same table do the bookkeeping: 1 holds the
    // highest slot in use, 2 the slot to hand out next.
    EXPECT_EQ(cache(10), 3);
    EXPECT_EQ(cache(11), 4);
    EXPECT_EQ(cache(12), 5);
    VQ::Internal::LuaReleaseCached(m_lua, 4);
    EXPECT_EQ(cache(13), 4);
    VQ::Internal::LuaLoadCached(m_lua, 4);
    EXPECT_EQ(lua_tointeger(m_lua, -1), 13);
    lua_pop(m_lua, 1);

    // Slot 4 is freed while 5 is still above it; freeing 5 then lowers the top past both, so entry
    // 1 drops to 3, entry 2 names 4, and the two freed entries become nil.
    VQ::Internal::LuaReleaseCached(m_lua, 4);
    VQ::Internal::LuaReleaseCached(m_lua, 5);
    EXPECT_EQ(entry(1), 3);
    EXPECT_EQ(entry(2), 4);
    EXPECT_EQ(entry(4), -100);
    EXPECT_EQ(entry(5), -100);

    // The bookkeeping entries are not slots: releasing them changes nothing, and loading 2 gives
    // nil although the table holds 4 there. Nil itself takes no slot and yields -1.
    VQ::Internal::LuaReleaseCached(m_lua, 1);
    VQ::Internal::LuaReleaseCached(m_lua, 2);
    EXPECT_EQ(entry(2), 4);
    VQ::Internal::LuaLoadCached(m_lua, 2);
    EXPECT_TRUE(lua_isnil(m_lua, -1));
    lua_pushnil(m_lua);
    EXPECT_EQ(VQ::Internal::LuaCacheValue(m_lua, -1), -1);
    lua_settop(m_lua, 0);
}

TEST_F(ScriptMarshalTest, EverySlotComesBackOnceAllAreReleasedInAnyOrder)
{
    // Slots released below the top join the free list at its front, so the list is not in ascending order.
    const int orders[][3] = { { 3, 4, 5 }, { 3, 5, 4 }, { 4, 3, 5 }, { 4, 5, 3 }, { 5, 3, 4 }, { 5, 4, 3 } };
    for (const auto& order : orders)
    {
        // Repeating the round shows leaks: a slot lost in one round would make the next hand out
        // something other than 3, 4, 5.
        for (int round = 0; round < 3; ++round)
        {
            std::vector<int> slots;
            for (int value = 0; value < 3; ++value)
            {
                lua_pushinteger(m_lua, 100 + value);
                slots.push_back(VQ::Internal::LuaCacheValue(m_lua, -1));
                lua_pop(m_lua, 1);
            }
            EXPECT_EQ(slots, (std::vector<int>{ 3, 4, 5 })) << order[0] << order[1] << order[2] << " round " << round;
            for (int slot : order)
            {
                VQ::Internal::LuaReleaseCached(m_lua, slot);
            }
            // With all slots free, the recorded top must be back at 2, just below the first slot,
            // whatever the order of release.
            lua_rawgeti(m_lua, LUA_REGISTRYINDEX, VQ::Internal::LuaRegistryCache);
            lua_rawgeti(m_lua, -1, 1);
            EXPECT_EQ(lua_tointeger(m_lua, -1), 2) << order[0] << order[1] << order[2] << " round " << round;
            lua_settop(m_lua, 0);
        }
    }
}

TEST_F(ScriptMarshalTest, ASlotReleasedTwiceIsRefusedAndHandedOutOnce)
{
    // A second release of a slot already free, below the top or above it, is refused: the slot must not be handed
    // out twice, or the second value cached there would take the place of the first.
    for (const int released : { 3, 4 })
    {
        SCOPED_TRACE(released);
        std::vector<int> slots;
        for (int value = 0; value < 3; ++value)
        {
            lua_pushinteger(m_lua, 100 + value);
            slots.push_back(VQ::Internal::LuaCacheValue(m_lua, -1));
            lua_pop(m_lua, 1);
        }
        // The rest of the row depends on this exact layout, with 5 as the top and both tested
        // slots below it.
        ASSERT_EQ(slots, (std::vector<int>{ 3, 4, 5 }));
        const size_t assertsBefore = m_trace.Asserts().size();
        VQ::Internal::LuaReleaseCached(m_lua, released);
        EXPECT_EQ(m_trace.Asserts().size(), assertsBefore);
        VQ::Internal::LuaReleaseCached(m_lua, released);
        EXPECT_EQ(m_trace.Asserts().size(), assertsBefore + 1);
        if (m_trace.Asserts().size() > assertsBefore)
        {
            EXPECT_EQ(m_trace.Asserts().back(), "Internal error: cachedIndex has already been freed.");
        }

        std::vector<int> again;
        for (int value = 0; value < 2; ++value)
        {
            lua_pushinteger(m_lua, 200 + value);
            again.push_back(VQ::Internal::LuaCacheValue(m_lua, -1));
            lua_pop(m_lua, 1);
        }
        // The freed slot is reused once and the next value opens slot 6. Had the second release of
        // 3 been accepted, both values could have landed in 3.
        EXPECT_EQ(again, (std::vector<int>{ released, 6 }));
        // Slot 5 was never released, so it must still hold 102, the third value of the first
        // batch.
        for (const auto& [slot, value] : { std::pair{ again[0], 200 }, std::pair{ again[1], 201 }, std::pair{ 5, 102 } })
        {
            VQ::Internal::LuaLoadCached(m_lua, slot);
            EXPECT_EQ(lua_tointeger(m_lua, -1), value) << "slot " << slot;
            lua_pop(m_lua, 1);
        }
        // Frees everything so that the next row starts from slot 3 again; none of these releases
        // may add an assert.
        for (const int slot : { 3, 4, 5, 6 })
        {
            VQ::Internal::LuaReleaseCached(m_lua, slot);
        }
        EXPECT_EQ(m_trace.Asserts().size(), assertsBefore + 1);
        lua_settop(m_lua, 0);
    }
}

TEST_F(ScriptMarshalTest, ObjectsOfUnreflectedTypesArePushedAsNilWithAReport)
{
    std::vector<std::string> errors;
    m_context.SetErrorHook([&errors](VQ::ScriptContext*, VQ::ScriptContext::ErrorType, const char* message) { errors.push_back(message); });
    int object = 3;
    // A nil is pushed even on failure, so callers find one value on the stack in either case.
    VQ::Internal::RegisteredObjectToLua(
        m_lua, &object, VQ::Uuid::CreateName("unreflected"), VQ::ObjectToLua::ByReference, VQ::AcquisitionOnPush::NoChange);
    EXPECT_TRUE(lua_isnil(m_lua, -1));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("which is not reflected to the BehaviorContext"), std::string::npos);
    // A null object is an ordinary nil: the type is just as unknown as before, yet no second error
    // is reported.
    VQ::Internal::RegisteredObjectToLua(m_lua, nullptr, VQ::Uuid::CreateName("unreflected"), VQ::ObjectToLua::ByReference,
        VQ::AcquisitionOnPush::NoChange);
    EXPECT_TRUE(lua_isnil(m_lua, -1));
    EXPECT_EQ(errors.size(), 1u);

    // A plain userdata without the magic is never taken for a native object.
    *static_cast<VQ::u32*>(lua_newuserdatauv(m_lua, 32, 1)) = 0;
    // Lua does not initialise userdata memory, so the zero written at its start keeps the answers
    // from depending on leftover bytes.
    EXPECT_FALSE(VQ::Internal::LuaIsClass(m_lua, -1, nullptr));
    EXPECT_FALSE(VQ::Internal::LuaAcquireClassOwnership(m_lua, -1));
    EXPECT_EQ(VQ::Internal::LuaAnyClassFromStack(m_lua, -1, nullptr), nullptr);
    lua_settop(m_lua, 0);
}
