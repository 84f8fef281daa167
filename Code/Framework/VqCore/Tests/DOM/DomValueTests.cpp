/*
 * Pins down how a single value behaves: which kind each constructor gives, how numbers and text
 * convert and are stored, and how copies share a container until one is written to. A large group
 * of tests is about aliasing, where a value is given text, a child or a copy of itself that lies
 * in storage it is about to release. These check the content afterwards, and some also watch the
 * container through a weak pointer to see that no cycle keeps it alive. The fixture's trace
 * records asserts, so a test can demand one or demand none.
 */
#include "DomTestFixture.h"

#include "Common/PoisonFreedMemory.h"

#include <VqCore/DOM/DomObject.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/DOM/DomValue.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
    using VQ::Dom::Type;
    using VQ::Dom::Value;
    using DomValue = VqTest::DomFixture;

    // The C++ type of the argument picks the kind: an unsigned char becomes an unsigned 64-bit
    // integer, a float becomes a double, and the int 1 is not taken for a bool.
    TEST_F(DomValue, ConstructorsPickTheKind)
    {
        EXPECT_EQ(Value().GetType(), Type::Null);
        EXPECT_EQ(Value(short(-3)).GetInt64(), -3);
        EXPECT_EQ(Value(static_cast<unsigned char>(200)).GetType(), Type::Uint64);
        EXPECT_EQ(Value(2.5f).GetType(), Type::Double);
        EXPECT_TRUE(Value(true).IsTrue());
        EXPECT_TRUE(Value(false).IsFalse());
        EXPECT_FALSE(Value(1).IsBool());

        // Type::Opaque is left out because it has no default value; the next test covers it.
        const Type defaults[] = { Type::Null, Type::Bool, Type::Object, Type::Array, Type::String, Type::Int64, Type::Uint64, Type::Double, Type::Node };
        for (Type type : defaults)
        {
            EXPECT_EQ(Value(type).GetType(), type) << static_cast<int>(type);
        }
        Value emptyString(Type::String);
        EXPECT_TRUE(emptyString.IsString());
        EXPECT_EQ(emptyString.GetStringLength(), 0u);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DomValue, OpaqueKindCannotBeDefaultConstructed)
    {
        // The constructor reports an assert and goes on, leaving a usable null value rather than
        // an opaque one with nothing in it.
        Value value(Type::Opaque);
        EXPECT_TRUE(value.IsNull());
        EXPECT_TRUE(m_trace.HasAssert("VQ::Dom::Value may not be constructed with an empty opaque type"));
    }

    TEST_F(DomValue, NumbersConvertByBitsOrTruncation)
    {
        // Between signed and unsigned the 64 bits stay as they are, so -1 reads as 2^64 - 1 and
        // that number reads back as -1. From a double the fraction is cut off toward zero, so -2.9
        // gives -2 and not -3.
        EXPECT_EQ(Value(int64_t(-1)).GetUint64(), 18446744073709551615ull);
        EXPECT_EQ(Value(uint64_t(18446744073709551615ull)).GetInt64(), -1);
        EXPECT_EQ(Value(2.9).GetInt64(), 2);
        EXPECT_EQ(Value(-2.9).GetInt64(), -2);
        EXPECT_EQ(Value(uint64_t(7)).GetDouble(), 7.0);
        // Must come before the calls below, which do record asserts.
        EXPECT_TRUE(m_trace.Asserts().empty());

        // A getter called on the wrong kind reports an assert and returns an empty result: 0, 0.0,
        // false or a text of no characters. Text is not parsed as a number.
        Value text("x", false);
        EXPECT_EQ(text.GetInt64(), 0);
        EXPECT_EQ(text.GetDouble(), 0.0);
        EXPECT_FALSE(text.GetBool());
        EXPECT_EQ(Value(1).GetString().size(), 0u);
        EXPECT_TRUE(m_trace.HasAssert("Called GetInt on a non-numeric type"));
        EXPECT_TRUE(m_trace.HasAssert("Called GetBool on a non-bool type"));
        EXPECT_TRUE(m_trace.HasAssert("Called GetString on a non-string type"));
    }

    TEST_F(DomValue, CopyFromStringStoresInlineUpTo14Characters)
    {
        struct Case
        {
            std::string m_text;
            std::size_t m_tag;
        };
        // The tag is the index of the alternative that holds the text: 7 up to the fourteenth
        // character, 6 from the fifteenth on. The second and third texts differ by one letter to
        // hit that border from both sides.
        const Case cases[] = { { "", 7 }, { "abcdefghijklmn", 7 }, { "abcdefghijklmno", 6 } };
        for (const Case& c : cases)
        {
            Value value;
            value.CopyFromString(c.m_text);
            EXPECT_EQ(value.GetInternalValue().index(), c.m_tag) << c.m_text;
            EXPECT_EQ(Str(value.GetString()), c.m_text);
            // Texts compare by their characters, so a stored copy equals a plain view whichever
            // way it is kept.
            EXPECT_EQ(value, Value(VQStd::string_view(c.m_text), false));
        }
    }

    TEST_F(DomValue, CopyFromStringOfItsOwnTextKeepsIt)
    {
        // One text fits inline and one does not, so both kinds of storage act as source and target
        // at once. The old text has to be read before it is overwritten or let go.
        for (const char* text : { "short", "a text longer than fourteen" })
        {
            Value value;
            value.CopyFromString(text);
            value.CopyFromString(value.GetString());
            EXPECT_EQ(Str(value.GetString()), text);
            // The view starts one character into the value's own text, so "short" must become
            // "hort" although source and target overlap.
            value.CopyFromString(value.GetString().substr(1));
            EXPECT_EQ(Str(value.GetString()), std::string(text).substr(1));
        }
    }

    // A view of the value's own text, handed back to it, must not outlive the storage the assignment lets go.
    TEST_F(DomValue, SetStringOfAViewOfItsOwnTextKeepsIt)
    {
        // Has to stay in scope for the whole loop. Without it, characters in storage already
        // released might still read back right by luck.
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const char* text : { "short", "a text longer than fourteen" })
        {
            Value value;
            value.CopyFromString(text);
            value.SetString(value.GetString().substr(1));
            EXPECT_EQ(Str(value.GetString()), std::string(text).substr(1));
        }
    }

    // The text of a member, element, child or name lies in storage the container holds: handed to the value that
    // holds the container, it must outlive the container that the assignment lets go, as the value's own text does.
    TEST_F(DomValue, SetStringOfAViewOfTextItsContainersHoldKeepsIt)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        const std::string longText = "a text longer than the inline room";
        using Build = Value (*)(const std::string&);
        using Pick = VQStd::string_view (*)(const Value&);
        // A case builds a value with some text inside it and picks a view of that text, good only
        // while its container lives. Both are plain function pointers, so the lambdas can capture
        // nothing and the long text comes in as an argument.
        struct Case
        {
            const char* m_name;
            Build m_build;
            Pick m_pick;
        };
        // The cases differ in where the text lies: inline or shared, one or two containers down,
        // among a node's children or its properties, or in an opaque payload. Each place can be
        // released along with the container.
        const Case cases[] = {
            { "a member's shared text",
                [](const std::string& t) { Value v(Type::Object); v.AddMember("a", Value(VQStd::string_view(t), true)); return v; },
                [](const Value& v) { return v["a"].GetString(); } },
            { "a member's inline text",
                [](const std::string&) { Value v(Type::Object); v.AddMember("a", Value(VQStd::string_view("inline"), true)); return v; },
                [](const Value& v) { return v["a"].GetString(); } },
            { "an element of an object in an array",
                [](const std::string& t)
                {
                    Value inner(Type::Object);
                    inner.AddMember("k", Value(VQStd::string_view(t), true));
                    Value v(Type::Array);
                    v.ArrayPushBack(inner);
                    return v;
                },
                [](const Value& v) { return v[0]["k"].GetString(); } },
            { "a node's child",
                [](const std::string& t) { Value v = Value::CreateNode("n"); v.ArrayPushBack(Value(VQStd::string_view(t), true)); return v; },
                [](const Value& v) { return v[0].GetString(); } },
            { "a node's property",
                [](const std::string&) { Value v = Value::CreateNode("n"); v.AddMember("p", Value(VQStd::string_view("short"), true)); return v; },
                [](const Value& v) { return v["p"].GetString(); } },
            { "the text of its opaque payload",
                [](const std::string& t) { return Value(VQStd::any(std::string(t))); },
                [](const Value& v) { return VQStd::string_view(VQStd::any_cast<const std::string&>(v.GetOpaqueValue())); } },
            { "the text of an element's opaque payload",
                [](const std::string& t) { Value v(Type::Array); v.ArrayPushBack(Value(VQStd::any(std::string(t)))); return v; },
                [](const Value& v) { return VQStd::string_view(VQStd::any_cast<const std::string&>(v[0].GetOpaqueValue())); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The view goes back in three ways: SetString, copy assignment and move assignment
            // from a value that only refers to the text. Each needs a freshly built value, since
            // the assignment replaces the container the view came from.
            for (const char* how : { "set", "assigned", "moved" })
            {
                SCOPED_TRACE(how);
                Value value = c.m_build(longText);
                // An owned copy, taken first because the view may point at nothing once the value
                // has changed.
                const std::string expected(c.m_pick(value));
                if (how == std::string("set"))
                {
                    value.SetString(c.m_pick(value));
                }
                else if (how == std::string("assigned"))
                {
                    const Value view(c.m_pick(value), false);
                    value = view;
                }
                else
                {
                    value = Value(c.m_pick(value), false);
                }
                // A value still holding its old container would give an empty text from GetString,
                // so the kind is settled before the content is compared.
                ASSERT_TRUE(value.IsString());
                EXPECT_EQ(Str(value.GetString()), expected);
            }
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DomValue, EqualityIsShallowAndKindStrict)
    {
        // Nothing is converted for ==: the same number in another kind is a different value.
        // Doubles follow the usual floating-point rules, so NaN differs even from itself while 0.0
        // equals -0.0.
        EXPECT_NE(Value(5), Value(5u));
        EXPECT_NE(Value(1.0), Value(1));
        const double nan = std::numeric_limits<double>::quiet_NaN();
        EXPECT_NE(Value(nan), Value(nan));
        EXPECT_EQ(Value(0.0), Value(-0.0));
        EXPECT_EQ(Value(), Value());

        Value a(Type::Object);
        Value b(Type::Object);
        EXPECT_NE(a, b) << "separately built objects compare by identity";
        // The copy shares the container with a, which is why it is equal where the separately
        // built b is not.
        Value copy = a;
        EXPECT_EQ(copy, a);
    }

    TEST_F(DomValue, CopiesShareUntilMutated)
    {
        Value source(Type::Object);
        source.AddMember("inner", Value(Type::Object));
        source["inner"].AddMember("x", Value(1));

        Value copy = source;
        EXPECT_EQ(copy, source);
        // The non-const operator[] cannot know whether a write will follow, so it detaches even
        // though x stays 1. The two outer objects are then separate and == turns false.
        copy["inner"]["x"] = Value(1); // the same content, through mutable access
        EXPECT_NE(copy, source);
        EXPECT_EQ(copy.MemberCapacity(), copy.MemberCount()) << "a detached copy holds exactly its members";
        // With x at 2 here and 1 in the source, the inner object is shown to be detached as well,
        // not just the outer one.
        copy["inner"]["x"] = Value(2);
        EXPECT_EQ(source["inner"]["x"].GetInt64(), 1);
        EXPECT_EQ(static_cast<const Value&>(copy)["inner"]["x"].GetInt64(), 2);
    }

    // The right side is the very container that the left side lies in. Storing a shared pointer to
    // it would make a container that holds itself: it would never be freed, and a walk over it
    // would never end.
    TEST_F(DomValue, AValueAssignedIntoItsOwnMemberOrElementHoldsACopyOfItselfNotItself)
    {
        Value object(Type::Object);
        object.AddMember("x", Value(1));
        Value array(Type::Array);
        array.ArrayPushBack(Value(1));
        Value node = Value::CreateNode("n");
        node.AddMember("x", Value(1));
        node.ArrayPushBack(Value(1));
        struct Case
        {
            const char* m_name;
            Value& m_whole;
            const char* m_member; //!< null: the first element
        };
        const Case cases[] = {
            { "object member", object, "x" },
            { "array element", array, nullptr },
            { "node property", node, "x" },
            { "node child", node, nullptr },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Shares the container for now. The mutable access in the next statement detaches the
            // whole from it, so this value goes on holding the state from before the assignment.
            const Value before = c.m_whole;
            (c.m_member ? c.m_whole[c.m_member] : c.m_whole[0]) = c.m_whole;
            // Read without mutable access, which would detach a container shared with itself and hide it.
            const Value& whole = c.m_whole;
            const Value& part = c.m_member ? whole[c.m_member] : whole[0];
            EXPECT_EQ(part.GetType(), whole.GetType());
            ASSERT_NE(part, whole) << "the part holds a container of its own, not the one it lies in";
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(part, before)) << "it holds what the whole held before";
        }
    }

    //! How deep the containers under the value go, counting no further than the limit (a value holding itself goes on for ever).
    std::size_t ContainerDepth(const Value& value, std::size_t limit)
    {
        // A scalar counts 0, an empty container 1, and each container around it adds one: an
        // object holding the array [1] gives 2.
        std::size_t deepest = 0;
        // At the limit the count stops with 1, even for a scalar. A value that holds itself
        // therefore comes out one above the limit, 51 for a limit of 50.
        if (limit == 0)
        {
            return 1;
        }
        const auto under = [&](const Value& inner) { deepest = std::max(deepest, ContainerDepth(inner, limit - 1)); };
        if (value.IsObject() || value.IsNode())
        {
            for (const auto& member : value.GetObject())
            {
                under(member.second);
            }
        }
        // Not an else: a node has properties and children, so it goes through both loops.
        if (value.IsArray() || value.IsNode())
        {
            for (const Value& element : value.GetArray())
            {
                under(element);
            }
        }
        return (value.IsObject() || value.IsArray() || value.IsNode()) ? deepest + 1 : 0;
    }

    TEST_F(DomValue, AValuePlacedDeeperIntoItselfHoldsACopyOfItselfAndIsFreedWithIt)
    {
        using Place = void (*)(Value&);
        // Each action gets the whole by reference and puts it somewhere below itself, by copy or
        // by move. In the move cases the source of the move also owns the container that the
        // target lies in.
        const std::pair<const char*, Place> cases[] = {
            { "assigned to a member's member", [](Value& whole) { whole["a"]["b"] = whole; } },
            { "assigned to an element's element", [](Value& whole) { whole["list"][0] = whole; } },
            { "move-assigned to a member's member", [](Value& whole) { whole["a"]["b"] = std::move(whole); } },
            { "move-assigned to an element's element", [](Value& whole) { whole["list"][0] = std::move(whole); } },
            { "move-assigned to a node's child", [](Value& whole) { whole["node"].ArrayPushBack(Value(1)); whole["node"][0] = std::move(whole); } },
            { "added to a member", [](Value& whole) { whole["a"].AddMember("c", whole); } },
            { "moved into a member", [](Value& whole) { whole["a"].AddMember("c", std::move(whole)); } },
            { "replacing a member's member", [](Value& whole) { whole["a"].AddMember("b", whole); } },
            { "pushed onto a member", [](Value& whole) { whole["list"].ArrayPushBack(whole); } },
            { "moved onto a member", [](Value& whole) { whole["list"].ArrayPushBack(std::move(whole)); } },
            { "inserted into a member", [](Value& whole) { Value& list = whole["list"]; list.ArrayInsert(list.ArrayBegin(), whole); } },
            { "inserted as a range", [](Value& whole) { Value& list = whole["list"]; list.ArrayInsert(list.ArrayBegin(), { whole, whole }); } },
            { "a node's value", [](Value& whole) { whole["node"].SetNodeValue(whole); } },
            { "a node's child", [](Value& whole) { whole["node"].ArrayPushBack(whole); } },
        };
        for (const auto& [name, place] : cases)
        {
            SCOPED_TRACE(name);
            // Nothing else shares the whole: a shared one would be copied on the way to the member, never cycled.
            const auto makeWhole = []
            {
                // Gives every action its target: a has a member b to replace, list has an element
                // to overwrite, and the node starts without children.
                Value made(Type::Object);
                made["a"].SetObject().AddMember("b", Value(1));
                made["list"].SetArray().ArrayPushBack(Value(Type::Array));
                made["node"] = Value::CreateNode("n");
                return made;
            };
            Value whole = makeWhole();
            // A weak pointer watches the object without becoming an owner, so it neither keeps the
            // object alive nor makes it count as shared.
            const std::weak_ptr<const VQ::Dom::Object> held = std::get<std::shared_ptr<VQ::Dom::Object>>(whole.GetInternalValue());
            place(whole);
            // A move may leave the whole null. Then there is no tree to measure, and only the
            // release check at the end applies.
            if (!whole.IsNull())
            {
                // The whole is 3 levels deep, through list and its empty array, and the copy goes
                // two containers down, which gives 2 + 3 = 5. A cycle would give 51, so the bound
                // of 8 tells the two apart.
                EXPECT_LE(ContainerDepth(whole, 50), 8u) << "the value holds itself";
                EXPECT_FALSE(VQ::Dom::Utils::DeepCompareIsEqual(whole, makeWhole())) << "the copy was placed";
            }
            // Drops the last reference from outside, so whatever still keeps the object alive must
            // lie within it.
            whole = Value();
            EXPECT_TRUE(held.expired()) << "the container holds itself and is never freed";
        }
    }

    // A value given one of its own members or elements (descending a tree in place: node = std::move(node["child"]))
    // takes that child's content; the child lies in the container the value releases, so it is read before that.
    TEST_F(DomValue, AValueGivenItsOwnChildTakesTheChildsContent)
    {
        // The lambdas below repeat this literal because, as plain function pointers, they cannot
        // capture the variable.
        const VQStd::string_view longText = "a text longer than the inline room";
        using Make = Value (*)();
        using Take = void (*)(Value&);
        struct Case
        {
            const char* m_name;
            Make m_child;
            Take m_take;
        };
        const Case cases[] = {
            { "a long string moved out of an array", [] { return Value("a text longer than the inline room", true); },
                [](Value& whole) { whole = std::move(whole[0]); } },
            { "a short string moved out of an array", [] { return Value("short", true); }, [](Value& whole) { whole = std::move(whole[0]); } },
            { "a number moved out of an array", [] { return Value(7); }, [](Value& whole) { whole = std::move(whole[0]); } },
            { "an object moved out of an array",
                []
                {
                    Value child(Type::Object);
                    child.AddMember("k", Value("a text longer than the inline room", true));
                    return child;
                },
                [](Value& whole) { whole = std::move(whole[0]); } },
            { "a long string copied out of an array", [] { return Value("a text longer than the inline room", true); },
                [](Value& whole) { whole = whole[0]; } },
            { "swapped with its element", [] { return Value("a text longer than the inline room", true); },
                [](Value& whole) { whole.Swap(whole[0]); } },
            { "its element swapped with it", [] { return Value(7); }, [](Value& whole) { whole[0].Swap(whole); } },
            { "swapped with an object it holds",
                []
                {
                    Value child(Type::Object);
                    child.AddMember("k", Value(1));
                    return child;
                },
                [](Value& whole) { whole.Swap(whole[0]); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            Value whole(Type::Array);
            whole.ArrayPushBack(c.m_child());
            const std::weak_ptr<const VQ::Dom::Array> held = std::get<std::shared_ptr<VQ::Dom::Array>>(whole.GetInternalValue());
            c.m_take(whole);
            // The expected content comes from a second call of the same function, since the child
            // in the array has by now been moved from, swapped away or freed with it.
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(whole, c.m_child()));
            // This matters most for the swaps: a plain exchange would leave the array as an
            // element of itself, kept alive by nothing but itself.
            EXPECT_TRUE(held.expired());
        }
        Value object(Type::Object);
        object.AddMember("child", Value(longText, true));
        // The same descent by key: the right side refers into the object that the assignment
        // releases.
        object = std::move(object["child"]);
        EXPECT_EQ(object.GetString(), longText);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DomValue, SetObjectReplacesASharedObject)
    {
        Value first(Type::Object);
        first.AddMember("a", Value(1));
        Value second = first;
        // The value is an object already, and SetObject still empties it. It has to take a new
        // container for that, since clearing the shared one in place would remove a from first
        // too.
        second.SetObject();
        EXPECT_EQ(second.MemberCount(), 0u);
        EXPECT_EQ(first.MemberCount(), 1u);
    }

    TEST_F(DomValue, OpaqueValuesAreBoxed)
    {
        Value value(VQ::Dom::OpaqueType(42));
        ASSERT_TRUE(value.IsOpaqueValue());
        EXPECT_EQ(std::any_cast<int>(value.GetOpaqueValue()), 42);
        // Only the payload is handed over, so the result is unequal although both hold 42; opaque
        // values compare by box.
        Value copy = Value::FromOpaqueValue(value.GetOpaqueValue());
        EXPECT_NE(copy, value) << "a new box";
        // Asked for a payload, a number answers with an empty one.
        EXPECT_FALSE(Value(1).GetOpaqueValue().has_value());
    }
} // namespace
