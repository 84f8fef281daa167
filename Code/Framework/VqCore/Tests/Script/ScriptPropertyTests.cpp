/*
 * Turns Lua globals into VQ::ScriptProperty objects and checks their kind, values, warnings and
 * round trips. The fixture's constructor fills a script context with globals, and Make pushes one
 * of them on the Lua stack, builds a property from it and clears the stack. The tests then write
 * the property back to Lua, clone it or send it through an object stream, or call the array checks
 * and parsers directly on a table. Warnings are read from the recording trace, which keeps those
 * of earlier steps in the same test, so counts depend on what ran before. GoogleTest builds a new
 * fixture for each test, so globals and reports do not leak between tests.
 */
#include "Common/RecordingTrace.h"

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Script/ScriptProperty.h>
#include <VqCore/Script/ScriptPropertyTable.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>

namespace
{
    class ScriptPropertyTest : public ::testing::Test
    {
    protected:
        ScriptPropertyTest()
        {
            // The tests rely on the exact contents: the 'x' at index 3 of numbers is the odd
            // element that gets skipped, and named has no integer keys. The global "missing" is
            // deliberately not set here, since a test needs it to read as nil.
            EXPECT_TRUE(m_context.Execute(R"(
                flag = true; number = 3.5; text = 'hello'; numbers = { 1, 2, 'x', 4 }; words = { 'a', 'b' }
                flags = { true, false }; named = { a = 1 }; fn = function() end
            )"));
        }

        //! The property made from a global, or null.
        std::unique_ptr<VQ::ScriptProperty> Make(const char* global, bool arrays)
        {
            VQ::ScriptDataContext dc;
            lua_State* l = m_context.NativeContext();
            // This pushes one value even when the global is not set (nil then), so the value to
            // convert is at the top of the stack, where lua_gettop finds it.
            VQ::Internal::vqlua_getglobal(l, global);
            EXPECT_TRUE(m_context.ReadStack(dc));
            std::unique_ptr<VQ::ScriptProperty> property(dc.ConstructScriptProperty(lua_gettop(l), global, arrays));
            // Cleared only after the property is built, because construction reads the value by
            // its stack index.
            lua_settop(l, 0);
            return property;
        }

        // Declared before the context, so it is constructed first and destroyed last.
        VqTest::RecordingTrace m_trace;
        VQ::ScriptContext m_context;
    };
} // namespace

TEST_F(ScriptPropertyTest, EachLuaValueBecomesItsKind)
{
    struct Case
    {
        const char* m_global;
        bool m_arrays;
        VQ::Uuid m_kind; // null: no property
    };
    const Case cases[] = {
        { "flag", false, VQ::ScriptPropertyBoolean::RTTI_Type() },
        { "number", false, VQ::ScriptPropertyNumber::RTTI_Type() },
        { "text", false, VQ::ScriptPropertyString::RTTI_Type() },
        { "missing", false, VQ::ScriptPropertyNil::RTTI_Type() },
        { "numbers", true, VQ::ScriptPropertyNumberArray::RTTI_Type() },
        { "words", true, VQ::ScriptPropertyStringArray::RTTI_Type() },
        { "flags", true, VQ::ScriptPropertyBooleanArray::RTTI_Type() },
        { "named", true, VQ::Uuid() },
        { "fn", false, VQ::Uuid() },
        { "numbers", false, VQ::ScriptPropertyTable::RTTI_Type() }, // without the array flag a table is a table property
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<VQ::ScriptProperty> property = Make(c.m_global, c.m_arrays);
        if (c.m_kind.IsNull())
        {
            EXPECT_EQ(property, nullptr) << c.m_global;
            continue;
        }
        ASSERT_NE(property, nullptr) << c.m_global;
        EXPECT_EQ(property->RTTI_GetType(), c.m_kind) << c.m_global;
        EXPECT_EQ(property->m_name, c.m_global);
    }
    // Ids ignore the case of letters, so names that differ only in case share one, and the empty
    // name has id 0.
    EXPECT_EQ(VQ::ScriptProperty::IdFromName("Speed"), VQ::ScriptProperty::IdFromName("speed"));
    EXPECT_EQ(VQ::ScriptProperty::IdFromName(""), 0u);
}

TEST_F(ScriptPropertyTest, ArraysSkipElementsOfAnotherTypeAndWriteBack)
{
    std::unique_ptr<VQ::ScriptProperty> property = Make("numbers", true);
    ASSERT_NE(property, nullptr);
    auto& numbers = static_cast<VQ::ScriptPropertyNumberArray&>(*property);
    // The skipped 'x' leaves no gap: 4 moves from Lua index 4 to position 2 of the vector.
    EXPECT_EQ(numbers.m_values, (VQStd::vector<double>{ 1, 2, 4 }));
    int warnings = 0;
    for (const auto& report : m_trace.Reports())
    {
        // The comparison adds 0 or 1. Element[3] is the Lua index, which counts from 1.
        warnings += report.m_message == "All types inside the array must the same type or have a common class! Element[3] is not a Number!";
    }
    EXPECT_EQ(warnings, 1);

    lua_State* l = m_context.NativeContext();
    ASSERT_TRUE(property->Write(m_context));
    // Write leaves the new table on top of the stack, and this pops it into the global.
    VQ::Internal::vqlua_setglobal(l, "copy");
    ASSERT_TRUE(m_context.Execute("joined = table.concat(copy, ',')"));
    VQ::ScriptDataContext dc;
    const char* joined = nullptr;
    ASSERT_TRUE(m_context.FindGlobal("joined", dc));
    ASSERT_TRUE(dc.ReadValue(0, joined));
    // The numbers go back as Lua floats, hence the ".0"; integers would join as "1,2,4".
    EXPECT_STREQ(joined, "1.0,2.0,4.0");
    dc.Reset();
}

TEST_F(ScriptPropertyTest, ReadsCopiesAndClonesKeepTheirKind)
{
    std::unique_ptr<VQ::ScriptProperty> number = Make("number", false);
    std::unique_ptr<VQ::ScriptProperty> text = Make("text", false);
    ASSERT_TRUE(number && text);

    VQ::ScriptDataContext dc;
    ASSERT_TRUE(m_context.FindGlobal("text", dc));
    EXPECT_FALSE(number->TryRead(dc, 0)); // a string is no number, not even a numeric one
    ASSERT_TRUE(m_context.FindGlobal("flag", dc));
    EXPECT_FALSE(text->TryRead(dc, 0));
    dc.Reset();

    // A source of another kind leaves the target's value alone and is reported under the target's
    // class name.
    number->CloneDataFrom(text.get());
    EXPECT_EQ(static_cast<VQ::ScriptPropertyNumber&>(*number).m_value, 3.5);
    ASSERT_FALSE(m_trace.Reports().empty());
    EXPECT_EQ(m_trace.Reports().back().m_window, "ScriptPropertyNumber");

    std::unique_ptr<VQ::ScriptProperty> clone(text->Clone("Other"));
    EXPECT_EQ(clone->m_name, "Other");
    // The id follows the new name, not that of the property it was cloned from.
    EXPECT_EQ(clone->m_id, VQ::ScriptProperty::IdFromName("other"));
    EXPECT_EQ(static_cast<VQ::ScriptPropertyString&>(*clone).m_value, "hello");
}

TEST_F(ScriptPropertyTest, PropertiesRoundTripThroughAnObjectStream)
{
    VQ::SerializeContext serialize{ true, false };
    // The types must be reflected before saving, and the same serialize context is used again for
    // loading.
    VQ::ScriptProperties::Reflect(&serialize);
    VQ::ScriptPropertyStringArray source("Names", { "x", "y" });
    VQ::IO::ByteContainerStream::Container bytes;
    VQ::IO::ByteContainerStream out(&bytes);
    ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &source, source.RTTI_GetType(), &serialize));
    // Made after saving, since the container may move its bytes as it grows; it reads that memory
    // from the start.
    VQ::IO::MemoryStream in(bytes.data(), bytes.size());
    // The cast is unchecked and relies on the stream holding the type saved above. The unique_ptr
    // takes ownership of the loaded object.
    std::unique_ptr<VQ::ScriptPropertyStringArray> loaded(
        static_cast<VQ::ScriptPropertyStringArray*>(VQ::Utils::LoadObjectFromStream(in, &serialize)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_name, "Names");
    EXPECT_EQ(loaded->m_id, VQ::ScriptProperty::IdFromName("names"));
    EXPECT_EQ(loaded->m_values, (VQStd::vector<VQStd::string>{ "x", "y" }));
}

TEST_F(ScriptPropertyTest, NamedArrayChecksGoByTheFirstIndexedElementAndParsesAppendTheirType)
{
    // In keyedFirst, 7 and 8 take indices 1 and 2, because the name entry uses no index.
    ASSERT_TRUE(m_context.Execute("keyedFirst = { name = 'x', 7, 8 }; empty = {}; mixedFlags = { false, 1, true }"));
    using Check = bool (*)(VQ::ScriptDataContext&, int);
    struct Case
    {
        const char* m_global;
        bool m_boolean;
        bool m_number;
        bool m_string;
    };
    const Case cases[] = {
        { "flags", true, false, false },
        { "numbers", false, true, false }, // only the first element decides
        { "words", false, false, true },
        { "keyedFirst", false, true, false }, // string keys are passed over
        { "empty", false, false, false },
        { "named", false, false, false },
        { "number", false, false, false },
    };
    lua_State* l = m_context.NativeContext();
    for (const Case& c : cases)
    {
        VQ::ScriptDataContext dc;
        VQ::Internal::vqlua_getglobal(l, c.m_global);
        ASSERT_TRUE(m_context.ReadStack(dc));
        const int index = lua_gettop(l);
        const std::pair<Check, bool> checks[] = {
            { &VQ::ScriptPropertyBooleanArray::IsBooleanArray, c.m_boolean },
            { &VQ::ScriptPropertyNumberArray::IsNumberArray, c.m_number },
            { &VQ::ScriptPropertyStringArray::IsStringArray, c.m_string },
        };
        for (std::size_t kind = 0; kind < 3; ++kind)
        {
            // The three checks run on the same stack index, so each must leave the value in place
            // for the next.
            EXPECT_EQ(checks[kind].first(dc, index), checks[kind].second) << c.m_global << " kind " << kind;
        }
        lua_settop(l, 0);
    }

    // Each parse appends the elements of its type to what the vector already holds.
    auto parse = [&](const char* global, auto function, auto values) {
        // The starting vector is taken by value, filled through the parser and returned, so each
        // call begins with its own contents.
        VQ::ScriptDataContext table;
        EXPECT_TRUE(m_context.InspectTable(global, table)) << global;
        function(table, values);
        table.Reset();
        lua_settop(l, 0);
        return values;
    };
    // The starting true stays in front, then false and true are appended while the 1 between them
    // is dropped.
    EXPECT_EQ(parse("mixedFlags", &VQ::ScriptPropertyBooleanArray::ParseBooleanArray, VQStd::vector<bool>{ true }),
        (VQStd::vector<bool>{ true, false, true }));
    EXPECT_EQ(parse("numbers", &VQ::ScriptPropertyNumberArray::ParseNumberArray, VQStd::vector<double>{ 0 }),
        (VQStd::vector<double>{ 0, 1, 2, 4 }));
    EXPECT_EQ(parse("keyedFirst", &VQ::ScriptPropertyNumberArray::ParseNumberArray, VQStd::vector<double>{}), (VQStd::vector<double>{ 7, 8 }));
    // The parser tests each element on its own, so 'x' is taken although IsStringArray refuses
    // this table for its first element.
    EXPECT_EQ(parse("numbers", &VQ::ScriptPropertyStringArray::ParseStringArray, VQStd::vector<VQStd::string>{ "z" }),
        (VQStd::vector<VQStd::string>{ "z", "x" }));
    // Parsing "numbers" as numbers also warns, about 'x', but that text says "Number" and is not
    // counted here.
    int stringWarnings = 0;
    for (const auto& report : m_trace.Reports())
    {
        stringWarnings += report.m_message.find("is not a String!") != std::string::npos;
    }
    EXPECT_EQ(stringWarnings, 3); // 1, 2 and 4 of "numbers"
}
