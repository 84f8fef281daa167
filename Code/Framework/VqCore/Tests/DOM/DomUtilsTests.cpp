/*
 * Checks the functions that work on whole value trees: deep comparison, deep copy, and building a
 * value from a run of visitor calls. Trees are built by hand, through the mutable containers or
 * from JSON text, then compared by content, where the plain == would look at container identity.
 * The fixture creates the name dictionary before each test and destroys it after, so keys and
 * values may live only within a test body. The large comparison runs in a child process, so a slow
 * answer ends that process and not the whole run.
 */
#include "DomTestFixture.h"

#include <VqCore/DOM/DomUtils.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
    using VQ::Dom::Type;
    using VQ::Dom::Value;
    using VQ::Dom::Utils::ComparisonParameters;
    using VQ::Dom::Utils::DeepCompareIsEqual;
    using VQ::Dom::Utils::DeepCopy;
    using VQ::Dom::Utils::WriteToValue;
    using VQ::Dom::Visitor;
    using DomUtils = VqTest::DomFixture;

    // Builds the same two members, a = 1 and b = "x", in either order, so a test can tell content
    // from order. The text is passed as a view of the literal, which lives as long as the program.
    Value Object(bool reversed)
    {
        Value object(Type::Object);
        if (reversed)
        {
            object.AddMember("b", Value("x", false));
            object.AddMember("a", Value(1));
        }
        else
        {
            object.AddMember("a", Value(1));
            object.AddMember("b", Value("x", false));
        }
        return object;
    }

    TEST_F(DomUtils, DeepComparisonByContent)
    {
        // Member order does not count, so the two build orders are equal; the kind does count, so
        // a signed 1 differs from an unsigned 1.
        EXPECT_TRUE(DeepCompareIsEqual(Object(false), Object(true)));
        EXPECT_FALSE(DeepCompareIsEqual(Value(1), Value(1u)));
        Value shortString;
        shortString.CopyFromString("abc");
        // Three times 'a' in a shared buffer must equal the plain view "aaa": the characters
        // decide, not the way they are stored.
        Value sharedString(std::make_shared<const VQ::Dom::DomVector<char>>(3, 'a'));
        Value aaa("aaa", false);
        EXPECT_TRUE(DeepCompareIsEqual(sharedString, aaa));
        EXPECT_FALSE(DeepCompareIsEqual(shortString, aaa));

        // An added member makes the objects differ even though its value is null, so a null member
        // is not the same as an absent one.
        Value extra = Object(false);
        extra.AddMember("c", Value());
        EXPECT_FALSE(DeepCompareIsEqual(Object(false), extra));
        Value changed = Object(false);
        changed["a"] = Value(2);
        EXPECT_FALSE(DeepCompareIsEqual(Object(false), changed));

        Value left(Type::Array);
        left.ArrayPushBack(Value(1)).ArrayPushBack(Value(2));
        Value right(Type::Array);
        right.ArrayPushBack(Value(2)).ArrayPushBack(Value(1));
        EXPECT_FALSE(DeepCompareIsEqual(left, right)) << "array order matters";
        EXPECT_FALSE(DeepCompareIsEqual(left, Object(false)));
    }

    TEST_F(DomUtils, KeysGivenTwiceCompareMemberForMember)
    {
        // Both members under the repeated key must survive the parse. If one were dropped, the
        // comparisons below would no longer test repeated keys, so the count of 2 is asserted
        // first.
        const Value twice = Json(R"({"dup": 1, "dup": 2})");
        ASSERT_EQ(twice.MemberCount(), 2u);
        EXPECT_TRUE(DeepCompareIsEqual(twice, Json(R"({"dup": 1, "dup": 2})")));
        EXPECT_TRUE(DeepCompareIsEqual(twice, Json(R"({"dup": 2, "dup": 1})")));
        // Against 1, 1 the member with value 2 finds no partner. The question is asked from both
        // sides because a search that lets one counterpart serve twice would still accept 1, 1
        // against 1, 2: each 1 would find the same 1.
        EXPECT_FALSE(DeepCompareIsEqual(twice, Json(R"({"dup": 1, "dup": 1})")));
        EXPECT_FALSE(DeepCompareIsEqual(Json(R"({"dup": 1, "dup": 1})"), twice));
    }

    // Each member finds its counterpart by its key, not by a walk over the other object: two objects of many
    // members in opposite orders compare in moments (a walk per member took minutes).
    TEST_F(DomUtils, LargeObjectsCompareWithoutAWalkPerMember)
    {
        constexpr int Count = 200000;
        std::vector<std::string> keys;
        keys.reserve(Count);
        for (int i = 0; i < Count; ++i)
        {
            keys.push_back("member" + std::to_string(i));
        }
        // Filled through the containers: AddMember looks for an existing key first, and that walk is what
        // made building the objects (not comparing them) take minutes.
        Value forward(Type::Object);
        Value backward(Type::Object);
        forward.MemberReserve(Count);
        backward.MemberReserve(Count);
        for (int i = 0; i < Count; ++i)
        {
            forward.GetMutableObject().emplace_back(VQ::Name(keys[i]), Value(i));
            // Holds the same pairs from last to first: at i = 0 it gets member199999 with the
            // value 199999.
            backward.GetMutableObject().emplace_back(VQ::Name(keys[Count - 1 - i]), Value(Count - 1 - i));
        }
        ASSERT_EQ(backward.MemberCount(), static_cast<std::size_t>(Count));
        Value changed = DeepCopy(backward, true);
        // The one difference is member0, with -1 in place of 0. It comes first in forward and last
        // in the copy.
        changed[VQ::Name(keys[0])] = Value(-1);
        // The child has 20 seconds; if they run out, the alarm signal ends it, so it does not exit
        // with code 0 and the assertion fails. _Exit skips static destructors and exit handlers,
        // so the child leaves as soon as both answers are known.
        ASSERT_EXIT(
            {
                alarm(20);
                const bool sound = DeepCompareIsEqual(forward, backward) && !DeepCompareIsEqual(forward, changed);
                std::_Exit(sound ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << "the comparison did not finish in time or answered wrongly";
    }

    TEST_F(DomUtils, NodesCompareWithoutTheirNames)
    {
        // Both nodes get the same property and the same child, so the name is all that sets them
        // apart. One more child, though null, does make them differ.
        Value first = Value::CreateNode("first");
        Value second = Value::CreateNode("second");
        for (Value* node : { &first, &second })
        {
            node->AddMember("p", Value(1));
            node->ArrayPushBack(Value(true));
        }
        EXPECT_TRUE(DeepCompareIsEqual(first, second));
        second.ArrayPushBack(Value());
        EXPECT_FALSE(DeepCompareIsEqual(first, second));
    }

    TEST_F(DomUtils, OpaqueValuesByIdentityOrByType)
    {
        Value one(VQ::Dom::OpaqueType(1));
        Value two(VQ::Dom::OpaqueType(2));
        Value text(VQ::Dom::OpaqueType(std::string("t")));
        // By default two payloads boxed apart differ and a copy equals its source. With the flag
        // set the payload type decides: 1 and 2 count as equal, an int and a string do not.
        ComparisonParameters byType;
        byType.m_treatOpaqueValuesOfSameTypeAsEqual = true;
        EXPECT_FALSE(DeepCompareIsEqual(one, two));
        EXPECT_TRUE(DeepCompareIsEqual(one, Value(one)));
        EXPECT_TRUE(DeepCompareIsEqual(one, two, byType));
        EXPECT_FALSE(DeepCompareIsEqual(one, text, byType));
    }

    TEST_F(DomUtils, DeepCopySharesNothingChangeable)
    {
        Value source = Object(false);
        source.AddMember("nested", Value(Type::Array));
        source["nested"].ArrayPushBack(Value(1));

        Value copy = DeepCopy(source);
        EXPECT_TRUE(DeepCompareIsEqual(copy, source));
        // Equal by content yet not by ==, since the copy has containers of its own.
        EXPECT_NE(copy, source);
        copy["nested"][0] = Value(5);
        // Reads through a const reference, so that looking at the source does not itself go
        // through mutable access.
        EXPECT_EQ(static_cast<const Value&>(source)["nested"][0].GetInt64(), 1);

        Value inlineSource;
        inlineSource.CopyFromString("abc");
        // With false the copy points at the characters that inlineSource holds, so such a copy
        // must not outlive its source; with true it gets characters of its own.
        EXPECT_EQ(DeepCopy(inlineSource, false).GetString().data(), inlineSource.GetString().data());
        EXPECT_NE(DeepCopy(inlineSource, true).GetString().data(), inlineSource.GetString().data());
    }

    TEST_F(DomUtils, AWriteThatLeavesAContainerOpenIsAFailure)
    {
        // Each call is accepted, but the value never ends: its open container holds none of what was written into it.
        auto cases = WritesLeftOpen();
        cases.emplace_back("an open node with an element", [](Visitor& w) { w.StartNode(VQ::Name("n")); return w.Bool(true); });
        for (const auto& [name, calls] : cases)
        {
            SCOPED_TRACE(name);
            const auto written = WriteToValue(calls);
            // The message is evaluated only when the check fails, which is when there is a value
            // to print, so GetValue is not called on a failed result.
            EXPECT_FALSE(written.IsSuccess()) << Text(written.GetValue());
            if (!written.IsSuccess())
            {
                EXPECT_EQ(Str(written.GetError()), "VisitorError: internal error. The write ended with a container still open.");
            }
        }

        // A write that fails on its own keeps its own reason; one that closes all it opens is whole, also when it
        // runs inside the callback of a write left open.
        const auto refused = WriteToValue([](Visitor& w) { w.StartArray(); return w.EndObject(0); });
        // EndObject is refused while the array is still open. Both reasons would apply, and the
        // one from the refused call has to win.
        ASSERT_FALSE(refused.IsSuccess());
        EXPECT_NE(Str(refused.GetError()).find("EndObject called from within a different container type"), std::string::npos)
            << Str(refused.GetError());
        std::string inner;
        const auto outer = WriteToValue(
            [&inner](Visitor& w)
            {
                // This write runs inside the callback of the outer one and closes its array, so it
                // must succeed with [1]. Whether a container is open has to be judged for each
                // write by itself.
                const auto nested = WriteToValue([](Visitor& n) { n.StartArray(); n.Int64(1); return n.EndArray(1); });
                inner = nested.IsSuccess() ? Text(nested.GetValue()) : Str(nested.GetError());
                return w.StartArray();
            });
        EXPECT_FALSE(outer.IsSuccess());
        EXPECT_EQ(inner, "[1]");
        const auto whole = WriteToValue(
            [](Visitor& w)
            {
                w.StartObject();
                w.Key(VQ::Name("a"));
                w.StartArray();
                w.EndArray(0);
                return w.EndObject(1);
            });
        ASSERT_TRUE(whole.IsSuccess()) << Str(whole.GetError());
        EXPECT_EQ(Text(whole.GetValue()), R"({"a":[]})");
    }
} // namespace
