/*
 * Drives a value through its container operations and checks content, order, room and the asserts
 * reported on misuse. The tests build their own values, change them through members, iterators,
 * entries or paths, and read them back, often as one string of joined names, so that a single
 * comparison covers both which members exist and their order. A refused operation reports an
 * assert and execution goes on, so the tests look for its text in m_trace afterwards. Access
 * matters: subscripting a mutable object creates a missing member, while the Find calls return
 * null for one.
 */
#include "DomTestFixture.h"

#include <VqCore/DOM/DomNode.h>
#include <VqCore/DOM/DomPath.h>
#include <VqCore/DOM/DomValue.h>

#include <string>

namespace
{
    using VQ::u64;
    using VQ::Dom::Path;
    using VQ::Dom::PathEntry;
    using VQ::Dom::Type;
    using VQ::Dom::Value;
    using DomContainer = VqTest::DomFixture;

    // Joins the names in storage order with no separator, so the result is unambiguous only for
    // one-letter names such as those used here.
    std::string Keys(const Value& value)
    {
        std::string keys;
        for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
        {
            keys += std::string(it->first.GetStringView());
        }
        return keys;
    }

    Value ObjectABC()
    {
        Value object(Type::Object);
        object.AddMember("a", Value(1));
        object.AddMember("b", Value(2));
        object.AddMember("c", Value(3));
        return object;
    }

    TEST_F(DomContainer, AddMemberReplacesInPlaceAndGrowsBy8)
    {
        // Room for members comes in steps of 8, so three members leave the capacity at 8.
        Value object = ObjectABC();
        EXPECT_EQ(object.MemberCapacity(), 8u);
        // The name exists, so its value is overwritten in its slot: the order stays abc and does
        // not become bca.
        object.AddMember("a", Value(9));
        EXPECT_EQ(Keys(object), "abc");
        EXPECT_EQ(object["a"].GetInt64(), 9);

        // Subscripting with an unknown name appends a null member. The reference points into the
        // object's storage, so it is read before anything else is added.
        Value& created = object["d"];
        EXPECT_TRUE(created.IsNull());
        EXPECT_TRUE(object.HasMember("d"));
        EXPECT_EQ(Keys(object), "abcd");
    }

    // The value moved in may be a member of the very object, whose storage the growth of AddMember moves:
    // it must be taken before the room is made, not read from the storage that was let go.
    TEST_F(DomContainer, AddMemberTakesAMemberOfTheSameObjectBeforeItGrows)
    {
        const char* names[] = { "a", "b", "c", "d", "e", "f", "g", "h" };
        // The name i makes a ninth member and forces growth; a names the very member moved from,
        // so the value lands back in its own slot and the count stays 8.
        for (const char* added : { "i", "a" })
        {
            Value object(Type::Object);
            for (const char* name : names)
            {
                Value child(Type::Object);
                child.AddMember("x", Value(VQStd::string_view(name), true));
                object.AddMember(name, std::move(child));
            }
            // Only a full object has to grow for the next new name. With spare room the case for i
            // would say nothing about moved storage.
            ASSERT_EQ(object.MemberCapacity(), object.MemberCount());
            object.AddMember(added, std::move(object["a"]));
            ASSERT_TRUE(object[added].IsObject()) << added;
            EXPECT_EQ(object[added]["x"].GetString(), "a") << added;
            EXPECT_EQ(object.MemberCount(), std::string(added) == "a" ? 8u : 9u);
            EXPECT_EQ(object["h"]["x"].GetString(), "h") << added;
        }
    }

    TEST_F(DomContainer, FastRemovalMovesTheLastMemberInOrderedRemovalKeepsOrder)
    {
        Value fast = ObjectABC();
        // The last member, c, fills the gap left by b. Its value must travel with its name, hence
        // the check for 3.
        fast.RemoveMember(fast.MutableMemberBegin() + 1);
        EXPECT_EQ(Keys(fast), "ac");
        EXPECT_EQ(fast["c"].GetInt64(), 3);

        Value ordered = ObjectABC();
        auto next = ordered.EraseMember(ordered.MutableMemberBegin() + 1);
        EXPECT_EQ(Keys(ordered), "ac");
        // The returned iterator stands on the member after the removed one, so a loop can go on
        // from it. For a name that is not there it is the end iterator.
        EXPECT_EQ(next->first.GetStringView(), "c");
        EXPECT_EQ(ordered.EraseMember("missing"), ordered.MutableMemberEnd());
        EXPECT_EQ(Keys(ordered), "ac");

        Value twice = ObjectABC();
        // Appending to the raw container skips the search for an existing name, so the object now
        // holds a, b, c, a. Removal by name has to take both entries and keep b before c.
        twice.GetMutableObject().emplace_back(VQ::Name("a"), Value(4));
        twice.RemoveMember("a");
        EXPECT_EQ(Keys(twice), "bc");
        twice.RemoveMember("missing");
        EXPECT_EQ(Keys(twice), "bc");
    }

    TEST_F(DomContainer, ReserveAndPushGrowthSteps)
    {
        Value object(Type::Object);
        object.MemberReserve(20);
        // The room may be rounded up to a whole step, so 20 is a lower bound; the count is
        // untouched by reserving.
        EXPECT_GE(object.MemberCapacity(), 20u);
        EXPECT_EQ(object.MemberCount(), 0u);

        Value array(Type::Array);
        for (int i = 0; i < 5; ++i)
        {
            array.ArrayPushBack(Value(i));
        }
        // Array room comes in multiples of 4, so the fifth element takes it to 8.
        EXPECT_EQ(array.ArrayCapacity(), 8u);
        EXPECT_EQ(array[4].GetInt64(), 4);
    }

    TEST_F(DomContainer, GrowthByStepsStillDoublesTheRoom)
    {
        // Room that grows by a fixed 4 elements or 8 members moves every element once per step: building a
        // large document element by element would take quadratic time.
        struct Case
        {
            Type m_type;
            int m_count;
            std::size_t m_step;
        };
        const Case cases[] = { { Type::Array, 20000, 4 }, { Type::Object, 2000, 8 } };
        for (const Case& entry : cases)
        {
            SCOPED_TRACE(entry.m_count);
            Value container(entry.m_type);
            std::size_t lastCapacity = 0;
            int growths = 0;
            for (int i = 0; i < entry.m_count; ++i)
            {
                if (entry.m_type == Type::Array)
                {
                    container.ArrayPushBack(Value(i));
                }
                else
                {
                    // The names are distinct numbers, so every call adds a member and none
                    // replaces one.
                    container.AddMember(VQ::Name(std::to_string(i).c_str()), Value(i));
                }
                const std::size_t capacity = entry.m_type == Type::Array ? container.ArrayCapacity() : container.MemberCapacity();
                EXPECT_EQ(capacity % entry.m_step, 0u);
                if (capacity != lastCapacity)
                {
                    ++growths;
                    lastCapacity = capacity;
                }
            }
            // Doubling from 4 reaches 32768 for 20000 elements in 14 growths, and doubling from 8
            // reaches 2048 for 2000 members in 9. Fixed steps would need 5000 and 250.
            EXPECT_LE(growths, 16);
        }
    }

    TEST_F(DomContainer, ArrayInsertEraseAndPop)
    {
        Value array(Type::Array);
        array.ArrayPushBack(Value(1)).ArrayPushBack(Value(4));
        // Inserting before the second element turns 1, 4 into 1, 2, 3, 4, and the result points at
        // the first inserted element.
        auto inserted = array.ArrayInsert(array.MutableArrayBegin() + 1, { Value(2), Value(3) });
        EXPECT_EQ(inserted->GetInt64(), 2);
        ASSERT_EQ(array.ArraySize(), 4u);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(array[i].GetInt64(), i + 1);
        }
        // The range is half open: 1 and 2 go, and 3 moves to the front.
        array.ArrayErase(array.MutableArrayBegin(), array.MutableArrayBegin() + 2);
        EXPECT_EQ(array[0].GetInt64(), 3);
        array.ClearArray();
        // Popping an empty array reports an assert and leaves it empty.
        array.ArrayPopBack();
        EXPECT_TRUE(array.IsArrayEmpty());
        EXPECT_TRUE(m_trace.HasAssert("pop_back"));
    }

    TEST_F(DomContainer, NodesTakeObjectAndArrayOperations)
    {
        Value node = Value::CreateNode("n");
        node.AddMember("p", Value(1));
        node.ArrayPushBack(Value::CreateNode("child"));
        EXPECT_FALSE(node.IsObject());
        EXPECT_FALSE(node.IsArray());
        EXPECT_EQ(node.GetNode().GetProperties().size(), 1u);
        EXPECT_EQ(node.GetNode().GetChildren().size(), 1u);

        // A child that is itself a node does not count as the node's value, so there is none yet.
        // The first SetNodeValue therefore appends a child, and the second finds that one and
        // overwrites it, which keeps the size at 2.
        EXPECT_TRUE(node.GetNodeValue().IsNull());
        node.SetNodeValue(Value(5));
        EXPECT_EQ(node.ArraySize(), 2u) << "appended after the node child";
        node.SetNodeValue(Value(6));
        EXPECT_EQ(node.ArraySize(), 2u);
        EXPECT_EQ(node.GetNodeValue().GetInt64(), 6);
        node.SetNodeName("m");
        EXPECT_EQ(node.GetNodeName().GetStringView(), "m");
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DomContainer, KindMismatchesAssertAndTouchNothing)
    {
        Value number(1);
        number.AddMember("a", Value(1));
        EXPECT_TRUE(m_trace.HasAssert("attempted to retrieve an object from a value that isn't an object or a node"));
        number.ArrayPushBack(Value(1));
        EXPECT_TRUE(m_trace.HasAssert("attempted to retrieve an array from a value that isn't an array or node"));
        // The size query and the push word their asserts differently, so the two texts are matched
        // separately. The size of a non-array is reported as 0.
        EXPECT_EQ(Value().ArraySize(), 0u);
        EXPECT_TRUE(m_trace.HasAssert("attempted to retrieve an array from a value that isn't an array or a node"));
        number.SetNodeValue(Value(1));
        EXPECT_TRUE(m_trace.HasAssert("Attempted to set value for non-node type"));
        // None of the refused calls above may have turned the number into a container.
        EXPECT_EQ(number.GetInt64(), 1);
        EXPECT_EQ(number.FindChild(PathEntry("a")), nullptr);
    }

    TEST_F(DomContainer, ChildLookupByEntryAndPath)
    {
        Value root(Type::Object);
        root["list"].SetArray();
        root["list"].ArrayPushBack(Value(1));

        // The entry - stands for the place after the last element. Const lookup finds nothing
        // there, while mutable lookup appends a null element and returns it, so the size goes from
        // 1 to 2 and index 2 is still out of range.
        EXPECT_EQ(root.FindChild(Path("/list/-")), nullptr);
        Value* appended = root.FindMutableChild(Path("/list/-"));
        ASSERT_NE(appended, nullptr);
        EXPECT_TRUE(appended->IsNull());
        EXPECT_EQ(root["list"].ArraySize(), 2u);
        EXPECT_EQ(root.FindChild(Path("/list/2")), nullptr);
        EXPECT_EQ(root.FindChild(Path("/list/0"))->GetInt64(), 1);
        EXPECT_EQ(root.FindChild(Path("/list/0/x")), nullptr);
        EXPECT_EQ(root.FindMutableChild(Path("/missing")), nullptr);
        EXPECT_FALSE(root.HasMember("missing")) << "lookup never creates";
        EXPECT_EQ(root.FindChild(Path()), &root);

        // Drops earlier reports, so that the final check sees only what the subscripts below
        // cause.
        m_trace.Clear();
        root[Path("/obj")].SetObject();
        root[Path("/obj/leaf")] = Value(3);
        EXPECT_EQ(root.FindChild(Path("/obj/leaf"))->GetInt64(), 3);
        // The subscript creates gap as a null member, but null cannot hold leaf, so the second
        // step asserts instead of turning gap into an object.
        root[Path("/gap/leaf")];
        EXPECT_TRUE(root.FindChild(Path("/gap"))->IsNull()) << "no intermediate objects";
        EXPECT_TRUE(m_trace.HasAssert("isn't an object or a node"));
    }

    TEST_F(DomContainer, MutatingACopyThroughLookupLeavesTheSource)
    {
        Value source = ObjectABC();
        Value copy = source;
        copy.FindMutableMember("a")->second = Value(10);
        EXPECT_EQ(source["a"].GetInt64(), 1);
        // The cast selects the const subscript, which reads the copy without asking for mutable
        // access.
        EXPECT_EQ(static_cast<const Value&>(copy)["a"].GetInt64(), 10);
    }
} // namespace
