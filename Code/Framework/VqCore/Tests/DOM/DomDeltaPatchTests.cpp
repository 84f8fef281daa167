/*
 * Checks that the two patches generated from a pair of values lead from one to the other and back.
 * The forward patch is applied to a copy of the before value, which must then equal the after
 * value, and the inverse patch is applied to that same copy, which must end as it began. Operation
 * counts are compared as well, because a patch that replaced the whole root would also pass the
 * round trip. Objects and arrays are mostly compared as text, nodes and names from separate
 * dictionaries by deep comparison, and the last test fixes the exact operations and their order.
 */
#include "DomTestFixture.h"

#include <VqCore/DOM/Backends/JSON/JsonBackend.h>
#include <VqCore/DOM/DomDeltaPatch.h>
#include <VqCore/DOM/DomUtils.h>

#include <string>

namespace
{
    using VQ::Dom::Lifetime;
    using VQ::Dom::Value;
    namespace Strategy = VQ::Dom::PatchApplicationStrategy;

    using DomDeltaPatch = VqTest::DomFixture;

    TEST_F(DomDeltaPatch, ForwardThenInverseRestoresTheBeforeValue)
    {
        struct Case
        {
            const char* m_before;
            const char* m_after;
            size_t m_forwardOperations;
        };
        // The first case needs three operations: replace a, remove the third element of b, add c.
        // In the fourth, three of four elements differ, so the array is replaced whole by one
        // operation; a change of type at the root also takes one, and equal values take none.
        const Case cases[] = {
            { R"({"a":1,"b":[1,2,3]})", R"({"a":2,"b":[1,2],"c":true})", 3 },
            { R"({"x":{"y":{"z":1}}})", R"({"x":{"y":{"z":2}}})", 1 },
            { R"([1,2])", R"([1,2,3,4])", 2 },
            { R"([1,2,3,4])", R"([9,8,7,4])", 1 },
            { R"({"gone":1})", R"("text")", 1 },
            { R"({"same":[1]})", R"({"same":[1]})", 0 },
        };
        for (const Case& entry : cases)
        {
            const Value before = Json(entry.m_before);
            const Value after = Json(entry.m_after);
            const VQ::Dom::DeltaPatchResult delta = VQ::Dom::GenerateHierarchicalDeltaPatch(before, after);
            EXPECT_EQ(entry.m_forwardOperations, delta.m_forwardPatch.Size()) << entry.m_before;
            EXPECT_EQ(delta.m_forwardPatch.Size(), delta.m_inversePatch.Size()) << entry.m_before;

            // Both patches run on this one copy, so the inverse starts from what the forward patch
            // really produced and not from a fresh after value.
            Value value = before;
            ASSERT_TRUE(delta.m_forwardPatch.ApplyInPlace(value, Strategy::HaltOnFailure).IsSuccess()) << entry.m_before;
            EXPECT_EQ(Text(after), Text(value)) << entry.m_before;
            ASSERT_TRUE(delta.m_inversePatch.ApplyInPlace(value, Strategy::HaltOnFailure).IsSuccess()) << entry.m_before;
            EXPECT_EQ(Text(before), Text(value)) << entry.m_before;
        }
    }

    TEST_F(DomDeltaPatch, NodesWhoseChildrenAreReplacedWholeRoundTrip)
    {
        // A node whose children differ past the threshold is replaced whole; property changes recorded
        // beside that replacement would be undone twice by the inverse patch (a property added by the
        // forward patch is then removed from a node that never had it).
        auto node = [](const char* properties, std::initializer_list<int> children)
        {
            // Json yields an object here, so its members are copied onto a node one by one to
            // become properties.
            Value made = Value::CreateNode("n");
            const Value members = Json(properties);
            for (auto member = members.MemberBegin(); member != members.MemberEnd(); ++member)
            {
                made.AddMember(member->first, member->second);
            }
            for (int child : children)
            {
                made.ArrayPushBack(Value(child));
            }
            return made;
        };
        struct Case
        {
            Value m_before;
            Value m_after;
            size_t m_forwardOperations;
        };
        // In the first two cases no child survives, so one replacement of the node carries the
        // property changes too. In the third only the middle child differs, so the node is patched
        // in detail: replace p, add q, replace the child at index 1.
        const Case cases[] = {
            { node("{}", { 1, 2, 3 }), node(R"({"p":1})", { 4, 5, 6 }), 1 },
            { node(R"({"gone":1,"kept":{"x":1}})", { 1, 2, 3 }), node(R"({"kept":{"x":2}})", { 4, 5, 6, 7 }), 1 },
            { node(R"({"p":1})", { 1, 2, 3 }), node(R"({"p":2,"q":3})", { 1, 5, 3 }), 3 },
        };
        for (std::size_t i = 0; i < std::size(cases); ++i)
        {
            SCOPED_TRACE(i);
            const Case& entry = cases[i];
            const VQ::Dom::DeltaPatchResult delta = VQ::Dom::GenerateHierarchicalDeltaPatch(entry.m_before, entry.m_after);
            EXPECT_EQ(entry.m_forwardOperations, delta.m_forwardPatch.Size());
            Value value = entry.m_before;
            ASSERT_TRUE(delta.m_forwardPatch.ApplyInPlace(value, Strategy::HaltOnFailure).IsSuccess());
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(entry.m_after, value));
            ASSERT_TRUE(delta.m_inversePatch.ApplyInPlace(value, Strategy::HaltOnFailure).IsSuccess());
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(entry.m_before, value));
        }
    }

    // Keys are names, and a name's hash stands for one text only within its dictionary: a key of the before
    // value that shares only its hash with a key of the after value is still gone from the after value.
    TEST_F(DomDeltaPatch, AKeySharingOnlyItsHashWithANewKeyIsRemoved)
    {
        // Small hash ranges, so that two texts soon share a hash across the dictionaries.
        VQ::NameDictionary first(4);
        // Both dictionaries are declared before the names and values that use them, so they are
        // destroyed after them.
        VQ::NameDictionary second(4);
        const VQ::Name gone = first.MakeName("gone");
        VQ::Name added;
        // Tries added0, added1 and so on until one has the hash of gone. The loop gives up after
        // 100 names, and the assert after it then fails the test instead of letting it run without
        // a collision.
        for (int i = 0; i < 100 && added.GetHash() != gone.GetHash(); ++i)
        {
            added = second.MakeName("added" + std::to_string(i));
        }
        ASSERT_EQ(added.GetHash(), gone.GetHash());
        ASSERT_NE(added, gone);

        // Both members hold 1, so the key is the only difference. If keys were matched by hash
        // alone, the removal of gone would be missed and the forward patch would have one
        // operation too few.
        Value before(VQ::Dom::Type::Object);
        before.AddMember(gone, Value(1));
        Value after(VQ::Dom::Type::Object);
        after.AddMember(added, Value(1));
        const VQ::Dom::DeltaPatchResult delta = VQ::Dom::GenerateHierarchicalDeltaPatch(before, after);
        EXPECT_EQ(2u, delta.m_forwardPatch.Size()) << "one key added, one removed";
        Value value = before;
        ASSERT_TRUE(delta.m_forwardPatch.ApplyInPlace(value, Strategy::HaltOnFailure).IsSuccess());
        EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(after, value)) << Text(value);
        ASSERT_TRUE(delta.m_inversePatch.ApplyInPlace(value, Strategy::HaltOnFailure).IsSuccess());
        EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(before, value)) << Text(value);
    }

    TEST_F(DomDeltaPatch, OperationsFollowTheWalkAndTheParameters)
    {
        // Additions come first, then replacements, then removals. The inverse undoes the forward
        // list from its end: the removal of /b/2 becomes an addition of 3, a goes back to 1, and
        // the added c is removed last.
        const VQ::Dom::DeltaPatchResult delta =
            VQ::Dom::GenerateHierarchicalDeltaPatch(Json(R"({"a":1,"b":[1,2,3]})"), Json(R"({"a":2,"b":[1,2],"c":true})"));
        EXPECT_EQ(R"([{"op":"add","path":"/c","value":true},{"op":"replace","path":"/a","value":2},{"op":"remove","path":"/b/2"}])",
                  Text(delta.m_forwardPatch.GetDomRepresentation()));
        EXPECT_EQ(R"([{"op":"add","path":"/b/2","value":3},{"op":"replace","path":"/a","value":1},{"op":"remove","path":"/c"}])",
                  Text(delta.m_inversePatch.GetDomRepresentation()));

        VQ::Dom::DeltaPatchGenerationParameters params;
        params.m_generateDenormalizedPaths = true;
        // With the threshold at its maximum the array is never replaced whole, although all three
        // of its elements differ. Each is replaced by index, and the appended 7 is addressed by
        // its index as well, as /3.
        params.m_replaceThreshold = std::numeric_limits<VQ::u64>::max();
        const VQ::Dom::DeltaPatchResult indexed = VQ::Dom::GenerateHierarchicalDeltaPatch(Json("[1,2,3]"), Json("[4,5,6,7]"), params);
        EXPECT_EQ(R"([{"op":"add","path":"/3","value":7},{"op":"replace","path":"/0","value":4},{"op":"replace","path":"/1","value":5},{"op":"replace","path":"/2","value":6}])",
                  Text(indexed.m_forwardPatch.GetDomRepresentation()));
    }
} // namespace
