/*
 * Pins what paths and list operations give, mostly through tables of cases, and bounds what adding
 * to a list may cost. The cost tests count instead of timing: CountedItem tallies its copies and
 * comparisons in static counters, which the tests share, so a test resets the one it reads just
 * before the loop it measures. The hash for CountedItem stands between two unnamed namespaces
 * because a specialisation of a std template cannot be declared inside them, and it must come
 * before the list operations that use it.
 */
#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/sdf/path.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace
{
    using namespace pxr;

    TEST(SdfPath, ParsesValidAndRejectsInvalidTexts)
    {
        struct Case
        {
            const char* text;
            bool valid;
            bool prim;
            bool property;
            const char* name;
            const char* parent;
        };
        // The root is valid yet neither prim nor property. A relative path keeps its leading part
        // as parent: "../sibling" gives ".." and ".outputs:surface" gives ".". The rejected texts
        // have, in order, an empty element, a trailing slash, a name starting with a digit, a
        // second property part, an empty name after a colon, ".." after a name, a property on the
        // root, and a space.
        const Case cases[] = {
            { "/", true, false, false, "", "" },
            { "/World", true, true, false, "World", "/" },
            { "/World/body_1", true, true, false, "body_1", "/World" },
            { "/World/body.physics:mass", true, false, true, "physics:mass", "/World/body" },
            { "body/child", true, true, false, "child", "body" },
            { "../sibling", true, true, false, "sibling", ".." },
            { ".outputs:surface", true, false, true, "outputs:surface", "." },
            { "/World//x", false, false, false, "", "" },
            { "/World/", false, false, false, "", "" },
            { "/9x", false, false, false, "", "" },
            { "/a.b.c", false, false, false, "", "" },
            { "/a.b:", false, false, false, "", "" },
            { "/a/../b", false, false, false, "", "" },
            { "/.x", false, false, false, "", "" },
            { "/a b", false, false, false, "", "" },
        };
        for (const Case& c : cases)
        {
            const SdfPath p(c.text);
            EXPECT_EQ(!p.IsEmpty(), c.valid) << c.text;
            if (!c.valid)
            {
                // An invalid text gives the empty path, so the name and parent columns of those
                // rows are placeholders and are not compared.
                continue;
            }
            EXPECT_EQ(p.GetString(), c.text);
            EXPECT_EQ(p.IsPrimPath(), c.prim) << c.text;
            EXPECT_EQ(p.IsPropertyPath(), c.property) << c.text;
            EXPECT_EQ(p.GetName(), c.name) << c.text;
            EXPECT_EQ(p.GetParentPath().GetString(), c.parent) << c.text;
        }
    }

    TEST(SdfPath, AppendsAndResolvesRelativePaths)
    {
        const SdfPath world("/World");
        EXPECT_EQ(SdfPath::AbsoluteRootPath().AppendChild(TfToken("World")), world);
        EXPECT_EQ(world.AppendChild(TfToken("a")).AppendProperty(TfToken("x:y")), SdfPath("/World/a.x:y"));
        // An append that would make an invalid path gives the empty path: here a name starting
        // with a digit, and below a child under a property.
        EXPECT_TRUE(world.AppendChild(TfToken("1a")).IsEmpty());
        EXPECT_TRUE(world.AppendProperty(TfToken("a")).AppendChild(TfToken("b")).IsEmpty());
        // The anchor counts as the place to start from, not as a file beside it: ".." from /A/a
        // gives /A, then b.c is added. Climbing past the root, as "../../.." from /World does,
        // gives the empty path.
        EXPECT_EQ(SdfPath("../b.c").MakeAbsolutePath(SdfPath("/A/a")), SdfPath("/A/b.c"));
        EXPECT_EQ(SdfPath("x/y").MakeAbsolutePath(world), SdfPath("/World/x/y"));
        EXPECT_TRUE(SdfPath("../../..").MakeAbsolutePath(world).IsEmpty());
        EXPECT_TRUE(SdfPath("/World/a").HasPrefix(world));
        // Prefixes go by whole elements, so sharing the leading characters "/World" is not enough.
        EXPECT_FALSE(SdfPath("/Worldly").HasPrefix(world));
        EXPECT_EQ(SdfPath("/World/a.b").ReplacePrefix(world, SdfPath("/Other")), SdfPath("/Other/a.b"));
        EXPECT_EQ(SdfPath("/World/a.b").GetPathElementCount(), 3u);
    }

    // Paths built from parts are taken without being parsed again: they must
    // be what parsing their text gives.
    TEST(SdfPath, BuiltPathsEqualTheirParsedTexts)
    {
        struct Case
        {
            const char* prim;
            const char* property;
            const char* joined; // "" when the property cannot be appended
            std::vector<const char*> prefixes;
        };
        // On "." the property adds no second dot, giving ".x". On ".." and "/" it cannot be
        // appended, so joined is empty and must match the path parsed from "". Neither "/" nor "."
        // is listed among prefixes.
        const Case cases[] = {
            { "/World", "physics:mass", "/World.physics:mass", { "/World" } },
            { "/World/a/b", "x", "/World/a/b.x", { "/World", "/World/a", "/World/a/b" } },
            { "a/b", "x", "a/b.x", { "a", "a/b" } },
            { "../a", "x", "../a.x", { "..", "../a" } },
            { ".", "x", ".x", {} },
            { "..", "x", "", { ".." } },
            { "/", "x", "", {} },
        };
        for (const Case& c : cases)
        {
            const SdfPath prim(c.prim);
            ASSERT_FALSE(prim.IsEmpty()) << c.prim;
            const SdfPath joined = prim.AppendProperty(TfToken(c.property));
            const SdfPath parsed(c.joined);
            EXPECT_EQ(joined.GetString(), parsed.GetString()) << c.prim;
            EXPECT_EQ(joined.IsPropertyPath(), parsed.IsPropertyPath()) << c.prim;
            EXPECT_EQ(joined.GetName(), parsed.GetName()) << c.prim;
            EXPECT_EQ(joined.GetPrimPath().GetString(), parsed.GetPrimPath().GetString()) << c.prim;
            std::vector<std::string> prefixes;
            for (const SdfPath& p : prim.GetPrefixes())
            {
                EXPECT_TRUE(p.IsPrimPath()) << p;
                prefixes.push_back(p.GetString());
            }
            EXPECT_EQ(prefixes, std::vector<std::string>(c.prefixes.begin(), c.prefixes.end())) << c.prim;
            // A path with a property lists the prefixes of its prim and then itself: "a/b.x" gives
            // a, a/b, a/b.x. An empty result is skipped, as the expected list would otherwise end
            // in an empty text.
            if (!joined.IsEmpty())
            {
                std::vector<std::string> withProperty(c.prefixes.begin(), c.prefixes.end());
                withProperty.push_back(c.joined);
                std::vector<std::string> got;
                for (const SdfPath& p : joined.GetPrefixes())
                {
                    got.push_back(p.GetString());
                }
                EXPECT_EQ(got, withProperty) << c.joined;
            }
        }
    }

    TEST(SdfListOp, AppliesEditsOverWeakerItems)
    {
        using Op = SdfTokenListOp;
        const TfToken a("a"), b("b"), c("c"), d("d");
        struct Case
        {
            Op op;
            std::vector<TfToken> weaker;
            std::vector<TfToken> expected;
        };
        // Create takes the prepended, appended and deleted items in that order. The last row uses
        // the three together: deleting a from { a, b } leaves { b }, prepending d gives { d, b },
        // appending c gives { d, b, c }. The first row shows that an explicit list drops the
        // weaker items and keeps the first of two equal ones.
        const Case cases[] = {
            { Op::CreateExplicit({ b, a, b }), { c }, { b, a } },
            { Op::Create({ c }, {}, {}), { a, b }, { c, a, b } },
            { Op::Create({ b }, {}, {}), { a, b }, { b, a } },
            { Op::Create({}, { a }, {}), { a, b }, { b, a } },
            { Op::Create({}, {}, { a }), { a, b }, { b } },
            { Op::Create({ d }, { c }, { a }), { a, b }, { d, b, c } },
        };
        for (const Case& k : cases)
        {
            EXPECT_EQ(k.op.ApplyOperations(k.weaker), k.expected);
        }
        Op edits;
        edits.AddItem(a);
        // The second argument chooses the prepended list over the appended one, the third puts the
        // item at its front. So { a } becomes { b, a }, and adding a once more moves it to the
        // back, where it already was.
        edits.AddItem(b, true, true);
        edits.AddItem(a);
        EXPECT_EQ(edits.GetPrependedItems(), (std::vector<TfToken>{ b, a }));
        // Removing does two things: it takes b out of the prepended items and records it as
        // deleted, so that a weaker b goes too. Adding b again must take that record back.
        edits.RemoveItem(b);
        EXPECT_EQ(edits.GetPrependedItems(), std::vector<TfToken>{ a });
        EXPECT_EQ(edits.GetDeletedItems(), std::vector<TfToken>{ b });
        edits.AddItem(b, false);
        EXPECT_EQ(edits.GetAppendedItems(), std::vector<TfToken>{ b });
        EXPECT_TRUE(edits.GetDeletedItems().empty());
        // An explicit list ignores weaker items, so removing from it only shortens the list and
        // records no deletion.
        Op fixed = Op::CreateExplicit({ a });
        fixed.AddItem(c);
        fixed.RemoveItem(a);
        EXPECT_EQ(fixed.GetExplicitItems(), std::vector<TfToken>{ c });
        EXPECT_TRUE(fixed.GetDeletedItems().empty());

        Op op = Op::Create({ a });
        // Explicit items and edits exclude each other: setting one kind empties the other and
        // switches the mode.
        op.SetExplicitItems({ b });
        EXPECT_TRUE(op.IsExplicit());
        EXPECT_TRUE(op.GetPrependedItems().empty());
        op.SetAppendedItems({ c });
        EXPECT_FALSE(op.IsExplicit());
        EXPECT_TRUE(op.GetExplicitItems().empty());
    }

    // An item that counts its copies: additions one at a time must edit the list in place, not copy it.
    struct CountedItem
    {
        // Shared by the whole process and never reset by the type itself, so a count means
        // something only relative to the last reset in a test.
        static inline std::size_t copies = 0;
        int value = 0;

        explicit CountedItem(int v)
            : value(v)
        {
        }
        CountedItem(const CountedItem& other)
            : value(other.value)
        {
            ++copies;
        }
        // Must be declared, since the user-written copy constructor suppresses the implicit move,
        // and noexcept, since a growing std::vector copies its elements when their move may throw.
        // Without either, plain growth would add to copies and break the bound on them.
        CountedItem(CountedItem&&) noexcept = default;
        CountedItem& operator=(const CountedItem& other)
        {
            value = other.value;
            ++copies;
            return *this;
        }
        CountedItem& operator=(CountedItem&&) noexcept = default;
        static inline std::size_t comparisons = 0;
        friend bool operator==(const CountedItem& a, const CountedItem& b)
        {
            // Counted here because both a scan of the list and the settling of a hash collision
            // come down to equality.
            ++comparisons;
            return a.value == b.value;
        }
    };
} // namespace

// Items 0 and 1 hash alike, so that the scan a shared hash calls for is taken
// too.
template <>
struct std::hash<CountedItem>
{
    // Looks at value alone, as operator== does, so equal items hash equal, which a hash lookup
    // needs.
    std::size_t operator()(const CountedItem& item) const { return static_cast<std::size_t>(item.value <= 1 ? 0 : item.value); }
};

namespace
{
    using namespace pxr;

    // A relationship given a target per body of a large scene, one at a time. With a copy of the list per
    // addition, a scene of 4,000 geoms took minutes to convert.
    TEST(SdfListOp, AdditionsOneAtATimeEditTheListInPlaceAndKeepTheirOrder)
    {
        constexpr int count = 2000;
        for (const bool explicitOp : { false, true })
        {
            SdfListOp<CountedItem> op = explicitOp ? SdfListOp<CountedItem>::CreateExplicit() : SdfListOp<CountedItem>();
            std::vector<CountedItem> expected;
            CountedItem::copies = 0;
            for (int i = 0; i < count; ++i)
            {
                op.AddItem(CountedItem(i));
            }
            // Adds the oldest item again: it has to move from the front to the back, giving 1, 2,
            // ... 1999, 0. As 0 shares its hash with 1, the hash alone cannot tell which of them
            // to move.
            op.AddItem(CountedItem(0));
            // One copy is allowed for each of the 2001 calls. Copying the list on each of the
            // first 2000 additions would come to 0 + 1 + ... + 1999 = 1,999,000.
            EXPECT_LE(CountedItem::copies, std::size_t{ count + 1 }) << (explicitOp ? "explicit" : "prepended");
            for (int i = 1; i < count; ++i)
            {
                expected.emplace_back(i);
            }
            expected.emplace_back(0);
            EXPECT_EQ(explicitOp ? op.GetExplicitItems() : op.GetPrependedItems(), expected);
        }
    }

    // Thousands of distinct targets added one at a time to each of thousands of relationships made the
    // conversion of a large scene cubic: each addition scanned the list for an earlier occurrence.
    TEST(SdfListOp, DistinctAdditionsDoNotScanTheList)
    {
        constexpr int count = 4000;
        for (const bool explicitOp : { false, true })
        {
            SdfListOp<CountedItem> op = explicitOp ? SdfListOp<CountedItem>::CreateExplicit() : SdfListOp<CountedItem>();
            // Reset for each of the two modes, or the second would start with the comparisons of
            // the first.
            CountedItem::comparisons = 0;
            for (int i = 0; i < count; ++i)
            {
                op.AddItem(CountedItem(i));
            }
            // A scan of the list per addition makes count * (count - 1) / 2 comparisons.
            EXPECT_LT(CountedItem::comparisons, std::size_t{ 2 * count }) << (explicitOp ? "explicit" : "prepended");
            // Guards against a low count reached by dropping items: the 4000 distinct ones must
            // still be there. For the bound above, a scan per addition would take 7,998,000
            // comparisons against a limit of 8000.
            EXPECT_EQ((explicitOp ? op.GetExplicitItems() : op.GetPrependedItems()).size(), std::size_t{ count });
        }
    }

    // Whatever other edit comes between additions, an addition afterwards still finds an item that
    // edit put there and moves it, never leaves it twice.
    TEST(SdfListOp, AnAdditionAfterAnyOtherEditStillMovesAnEarlierOccurrence)
    {
        using Op = SdfListOp<CountedItem>;
        const auto values = [](const std::vector<CountedItem>& items) {
            std::vector<int> out;
            for (const CountedItem& item : items)
            {
                out.push_back(item.value);
            }
            return out;
        };
        struct Case
        {
            const char* edit;
            std::function<void(Op&)> between;
            std::function<const std::vector<CountedItem>&(const Op&)> list;
            std::vector<int> expected;
        };
        // The return type is spelled out because a lambda otherwise returns by value, and the
        // reference that list hands on would then refer to a vector already destroyed.
        const auto prepended = [](const Op& op) -> const std::vector<CountedItem>& { return op.GetPrependedItems(); };
        const auto appended = [](const Op& op) -> const std::vector<CountedItem>& { return op.GetAppendedItems(); };
        const auto explicitItems = [](const Op& op) -> const std::vector<CountedItem>& { return op.GetExplicitItems(); };
        // The edits that replace a list put 20 in it, which the additions before them never did,
        // so a lookup kept from before the edit would miss it and leave 20 twice.
        const Case cases[] = {
            { "set prepended", [](Op& op) { op.SetPrependedItems({ CountedItem(10), CountedItem(20) }); }, prepended, { 10, 1, 20 } },
            { "remove, then set", [](Op& op) {
                  op.RemoveItem(CountedItem(1));
                  op.SetPrependedItems({ CountedItem(20), CountedItem(10) });
              },
              prepended, { 10, 1, 20 } },
            { "made explicit", [](Op& op) { op.SetExplicitItems({ CountedItem(20) }); }, explicitItems, { 1, 20 } },
            { "appended in between", [](Op& op) { op.AddItem(CountedItem(20), false); }, prepended, { 10, 1, 20 } },
            { "cleared", [](Op& op) {
                  op.Clear();
                  op.SetPrependedItems({ CountedItem(20) });
              },
              prepended, { 1, 20 } },
            { "copied", [](Op& op) {
                  // The assigned operation brings its own items, so what op knew about 1 and 10
                  // must not outlive the assignment.
                  Op copy;
                  copy.SetPrependedItems({ CountedItem(20), CountedItem(7) });
                  op = copy;
              },
              prepended, { 7, 1, 20 } },
        };
        for (const Case& c : cases)
        {
            // Traced for "set prepended": 1 and 10 are added, the edit replaces them with { 10, 20
            // }, adding 1 gives { 10, 20, 1 }, and adding 20 moves it to the end, giving { 10, 1,
            // 20 }.
            Op op;
            op.AddItem(CountedItem(1));
            op.AddItem(CountedItem(10));
            c.between(op);
            op.AddItem(CountedItem(1));
            op.AddItem(CountedItem(20));
            EXPECT_EQ(values(c.list(op)), c.expected) << c.edit;
        }
        // The appended list, edited in turn with the prepended one.
        Op op;
        // The addition of 4 goes to the other list between the two additions of 3, and the second
        // 3 must still find the first. Then 5 goes to the front, giving { 5, 3 }.
        op.AddItem(CountedItem(3), false);
        op.AddItem(CountedItem(4));
        op.AddItem(CountedItem(3), false);
        op.AddItem(CountedItem(5), false, true);
        EXPECT_EQ(values(appended(op)), (std::vector<int>{ 5, 3 }));
    }
} // namespace
