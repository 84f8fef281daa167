/*
 * Checks how maps, multimaps and sets are written to JSON and read back. The tests work through
 * the fixture's Load and Store, and several also ask Reported whether an expected message was
 * issued, so both the resulting container and the diagnosis are pinned down. Two text forms recur
 * for maps: an object whose member names are the keys, and an array of elements with Key and
 * Value. The earlier tests fix exact texts and results, while the last one sends random maps
 * through Store and Load and demands that they come back equal.
 */
#include "Serialization/Json/JsonSystemFixture.h"

#include <VqCore/Serialization/Json/MapSerializer.h>

#include <Support/RandomRounds.h>

#include <random>
#include <type_traits>

namespace MapSerializerTests
{
    using namespace VQ::JsonSerializationResult;
    using TextToInt = VQStd::map<VQStd::string, int>;
    using IntToText = VQStd::map<int, VQStd::string>;
    using UnorderedTextToInt = VQStd::unordered_map<VQStd::string, int>;
    using MultiTextToInt = VQStd::unordered_multimap<VQStd::string, int>;
    using MultiIntToInt = VQStd::unordered_multimap<int, int>;
    using MultiWideToInt = VQStd::unordered_multimap<VQ::u64, int>;
    using IntSet = VQStd::unordered_set<int>;
    using TextSet = VQStd::unordered_set<VQStd::string>;

    // Gathers the containers as fields of one class, so that storing them inside an object can be
    // checked. Fields left empty are omitted from the output: the test that fills m_ordered,
    // m_byNumber and m_unordered expects no trace of the other five.
    struct Maps
    {
        VQ_TYPE_INFO(Maps, "{0E6A8C3B-5D1F-4A27-9B4E-3C8D2F6A1B70}")
        TextToInt m_ordered;
        IntToText m_byNumber;
        UnorderedTextToInt m_unordered;
        MultiTextToInt m_multi;
        MultiIntToInt m_multiByNumber;
        MultiWideToInt m_multiByWideNumber;
        IntSet m_numbers;
        TextSet m_words;
    };

    class JsonMapSerializerTest : public JsonTestTypes::JsonSystemFixture
    {
    protected:
        void SetUp() override
        {
            JsonSystemFixture::SetUp();
            // These names are the member names in the expected text of a stored Maps, and they
            // stand in the same order there, so renaming a field here means changing that text
            // too.
            m_context.Class<Maps>()
                ->Field("ordered", &Maps::m_ordered)
                ->Field("byNumber", &Maps::m_byNumber)
                ->Field("unordered", &Maps::m_unordered)
                ->Field("multi", &Maps::m_multi)
                ->Field("multiByNumber", &Maps::m_multiByNumber)
                ->Field("multiByWideNumber", &Maps::m_multiByWideNumber)
                ->Field("numbers", &Maps::m_numbers)
                ->Field("words", &Maps::m_words);
        }
    };

    TEST_F(JsonMapSerializerTest, MapsLoadFromTheObjectAndTheArrayForm)
    {
        struct Case
        {
            const char* m_json;
            TextToInt m_expected;
            const char* m_message;
        };
        // The two forms must agree, so most inputs come in pairs. In the object form the default
        // key is spelled "{}", while in the array form a missing Key or Value stands for its
        // default: [{}] gives one entry, "" with 0. A bad element or a repeated key makes the load
        // partial but keeps the rest, and of two equal keys the later value wins, so a:1 then a:2
        // leaves 2. If no entry can be read, the map stays empty.
        const Case cases[] = {
            { R"({"a":1,"b":2})", { { "a", 1 }, { "b", 2 } }, "Successfully read associative container." },
            { R"([{"Key":"a","Value":1},{"Key":"b","Value":2}])", { { "a", 1 }, { "b", 2 } }, "Successfully read associative container." },
            { R"({"{}":3})", { { "", 3 } }, "Successfully read associative container." },
            { R"([{"Value":3}])", { { "", 3 } }, "Successfully read associative container." },
            { R"([{}])", { { "", 0 } }, "Successfully read associative container." },
            { R"([1,{"Key":"a","Value":1}])", { { "a", 1 } }, "Partially read data for the associative container." },
            { R"({"a":1,"a":2})", { { "a", 2 } }, "Partially read data for the associative container." },
            { R"([])", {}, "No values provided for map." },
            { R"({"a":"x"})", {}, "Unable to read data for the associative container." },
        };
        for (const Case& c : cases)
        {
            TextToInt map;
            Load(map, c.m_json);
            EXPECT_EQ(c.m_expected, map) << c.m_json;
            EXPECT_TRUE(Reported(c.m_message)) << c.m_json;
        }

        // Member names are text, so for int keys the name itself has to be parsed: "5" becomes the
        // key 5. Storing such a map gives the array form, but loading accepts the object form as
        // well.
        IntToText byNumber;
        Load(byNumber, R"({"5":"five"})");
        EXPECT_EQ((IntToText{ { 5, "five" } }), byNumber);
    }

    TEST_F(JsonMapSerializerTest, OnlyArraysAndObjectsLoadAndClearingReplacesTheContent)
    {
        // The map starts with an entry so that a rejected load can be seen to leave it alone. One
        // map serves all four inputs, and the check after the loop would show damage done by any
        // of them.
        TextToInt map{ { "a", 1 } };
        for (const char* json : { R"("a")", "5", "true", "null" })
        {
            EXPECT_EQ(Outcomes::Unsupported, Load(map, json).GetOutcome()) << json;
            EXPECT_TRUE(Reported("Unsupported type. Associative containers can only be read from an array or object.")) << json;
        }
        EXPECT_EQ((TextToInt{ { "a", 1 } }), map);

        // By default a load merges into what is there, so a stays beside the new b. With the third
        // argument true the map is emptied first and just b remains.
        Load(map, R"({"b":2})");
        EXPECT_EQ((TextToInt{ { "a", 1 }, { "b", 2 } }), map);
        Load(map, R"({"b":2})", true);
        EXPECT_EQ((TextToInt{ { "b", 2 } }), map);
        EXPECT_TRUE(Reported("Cleared associative container."));
    }

    TEST_F(JsonMapSerializerTest, StringKeysGiveObjectsOtherKeysArraysAndUnorderedKindsAreSorted)
    {
        Maps maps;
        maps.m_ordered = { { "b", 2 }, { "a", 1 } };
        // Given out of order on purpose: the text must list c, d, e whatever order the unordered
        // map iterates in, or the output would not be stable.
        maps.m_unordered = { { "d", 4 }, { "c", 3 }, { "e", 5 } };
        maps.m_byNumber = { { 2, "two" }, { 1, "one" } };
        EXPECT_EQ(R"({"ordered":{"a":1,"b":2},"byNumber":[{"Key":1,"Value":"one"},{"Key":2,"Value":"two"}],"unordered":{"c":3,"d":4,"e":5}})",
                  Store(maps));

        // A key or value at its default is "{}"; a pair all at defaults is the member "{}" holding "{}".
        TextToInt defaults{ { "", 5 } };
        EXPECT_EQ(R"({"{}":5})", Store(defaults));
        defaults = { { "", 0 } };
        EXPECT_EQ(R"({"{}":{}})", Store(defaults));
        TextToInt loaded;
        Load(loaded, R"({"{}":{}})");
        EXPECT_EQ(defaults, loaded);

        // An empty map differs with the second argument, which keeps defaults: without it the
        // result is an empty object, the mark of a default, and with it an empty array.
        TextToInt empty;
        EXPECT_EQ("{}", Store(empty));
        EXPECT_EQ("[]", Store(empty, true));
    }

    TEST_F(JsonMapSerializerTest, AKeySpelledLikeTheDefaultKeyNameKeepsTheArrayFormAndLoadsBack)
    {
        struct Case
        {
            TextToInt m_map;
            const char* m_json;
        };
        // A member named "{}" would be read back as the default key "", so a map holding the text
        // key "{}" cannot use the object form without changing its content. In the array form the
        // two stay apart: the default key is the empty object {} and the text key is the quoted
        // string. One such key switches the whole map, "a" included.
        const Case cases[] = {
            { { { "{}", 1 } }, R"([{"Key":"{}","Value":1}])" },
            { { { "", 2 }, { "{}", 1 } }, R"([{"Key":{},"Value":2},{"Key":"{}","Value":1}])" },
            { { { "a", 3 }, { "{}", 0 } }, R"([{"Key":"a","Value":3},{"Key":"{}","Value":{}}])" },
        };
        for (const Case& c : cases)
        {
            const std::string stored = Store(c.m_map);
            EXPECT_EQ(c.m_json, stored);
            TextToInt loaded;
            Load(loaded, stored.c_str());
            EXPECT_EQ(c.m_map, loaded) << stored;
        }
        // The iteration order of this map is not fixed, so here the test asks just for an equal
        // map after loading.
        UnorderedTextToInt unordered{ { "{}", 1 }, { "", 2 } };
        const std::string stored = Store(unordered);
        UnorderedTextToInt loaded;
        Load(loaded, stored.c_str());
        EXPECT_EQ(unordered, loaded) << stored;
    }

    TEST_F(JsonMapSerializerTest, MultiMapsGatherTheValuesOfAKey)
    {
        // The values of a key come out sorted, 1 before 2, although 2 was inserted first, and a
        // single value such as 3 still gets an array. The comparison after loading must therefore
        // not depend on the order of values within a key.
        const MultiTextToInt multi{ { "b", 3 }, { "a", 2 }, { "a", 1 } };
        const std::string text = Store(multi);
        EXPECT_EQ(R"({"a":[1,2],"b":[3]})", text);

        MultiTextToInt loaded;
        Load(loaded, text.c_str());
        EXPECT_EQ(multi, loaded);

        // A key whose one value is the default is written as {} in place of an array, and that
        // must load as one entry with 0, not as a key without values.
        EXPECT_EQ(R"({"a":{}})", Store(MultiTextToInt{ { "a", 0 } }));
        loaded.clear();
        Load(loaded, R"({"a":{}})");
        EXPECT_EQ((MultiTextToInt{ { "a", 0 } }), loaded);

        const MultiIntToInt byNumber{ { 2, 3 }, { 1, 2 }, { 1, 1 } };
        const std::string arrayText = Store(byNumber);
        EXPECT_EQ(R"([{"Key":1,"Value":[1,2]},{"Key":2,"Value":[3]}])", arrayText);
        MultiIntToInt loadedByNumber;
        Load(loadedByNumber, arrayText.c_str());
        EXPECT_EQ(byNumber, loadedByNumber);

        // Keys that a double cannot tell apart are still two keys.
        const MultiWideToInt wide{ { 9007199254740993ull, 2 }, { 9007199254740992ull, 1 } };
        // As a double, 9007199254740993 rounds to 9007199254740992. Comparing the keys that way
        // would gather both values under one key and lose an entry on loading.
        const std::string wideText = Store(wide);
        EXPECT_EQ(R"([{"Key":9007199254740992,"Value":[1]},{"Key":9007199254740993,"Value":[2]}])", wideText);
        MultiWideToInt loadedWide;
        Load(loadedWide, wideText.c_str());
        EXPECT_EQ(wide, loadedWide);

        loaded.clear();
        // A bare value is refused for a multimap even though a plain map would take it. The entry
        // is dropped, and the message begins with the path /a to show where.
        Load(loaded, R"({"a":5})");
        EXPECT_TRUE(loaded.empty());
        EXPECT_TRUE(Reported("/a: Values for multi-maps need to be stored in an array."));
    }

    TEST_F(JsonMapSerializerTest, UnorderedSetsAreWrittenSorted)
    {
        EXPECT_EQ("[1,2,3]", Store(IntSet{ 3, 1, 2 }));
        // Text is sorted by character code, which puts capitals first: Z comes before a, so "Zed"
        // precedes "apple".
        EXPECT_EQ(R"(["Zed","apple","b"])", Store(TextSet{ "b", "apple", "Zed" }));
        IntSet loaded;
        Load(loaded, "[4,5]");
        EXPECT_EQ((IntSet{ 4, 5 }), loaded);
    }

    // A key that cannot be read is dropped with its value; the stand-in it leaves behind (the
    // key type's default) must not pick out an entry that is already there and overwrite it.
    TEST_F(JsonMapSerializerTest, AnUnreadableKeyLeavesTheEntryOfItsStandInAlone)
    {
        struct Case
        {
            const char* m_json;
            IntToText m_expected;
        };
        // The key "x" is no number, so it leaves the default key 0 behind. The first two inputs
        // already hold an entry 0 by then, which must keep "zero". The third turns the order
        // round: the dropped "x" must not occupy key 0 and get in the way of the real entry that
        // follows.
        const Case cases[] = {
            { R"({"0":"zero","x":"clobbered"})", { { 0, "zero" } } },
            { R"([{"Key":0,"Value":"zero"},{"Key":"x","Value":"clobbered"}])", { { 0, "zero" } } },
            { R"({"x":"dropped","0":"zero"})", { { 0, "zero" } } },
        };
        for (const Case& c : cases)
        {
            IntToText byNumber;
            Load(byNumber, c.m_json);
            EXPECT_EQ(c.m_expected, byNumber) << c.m_json;
            EXPECT_TRUE(Reported("Unable to fully process an element for the associative container.")) << c.m_json;
            EXPECT_TRUE(Reported("Partially read data for the associative container.")) << c.m_json;
        }
    }

    TEST_F(JsonMapSerializerTest, AnyMixOfDefaultKeysDefaultValuesAndRepeatsRoundTrips)
    {
        // The empty key and the value 0 are the defaults written as {}; "{}" is the key spelled like the
        // default key's name. Every map kind, with and without kept defaults, must load back what it stored.
        const char* keys[] = { "", "a", "b", "{}" };
        VqTest::ForEachRandomCase(50, [&](std::uint32_t seed, std::size_t round, std::mt19937& random)
        {
            // Gives a number from 0 to bound - 1. The bound must be at least 1, because 0 - 1
            // wraps round in unsigned arithmetic. The loop below thus makes 0 to 6 entries, empty
            // maps included.
            const auto below = [&random](unsigned bound) { return std::uniform_int_distribution<unsigned>(0, bound - 1)(random); };
            MultiTextToInt multi;
            TextToInt ordered;
            UnorderedTextToInt unordered;
            MultiIntToInt multiNumbers;
            for (unsigned i = below(7); i > 0; --i)
            {
                const char* key = keys[below(4)];
                const int value = static_cast<int>(below(3));
                // A repeated key ends differently per container: after a:1 and a:2, multi holds
                // both pairs while ordered and unordered hold a:2. multiNumbers draws its own key
                // from 0 to 2, where 0 is the default.
                multi.emplace(key, value);
                ordered[key] = value;
                unordered[key] = value;
                multiNumbers.emplace(static_cast<int>(below(3)), value);
            }
            bool same = true;
            for (const bool keep : { false, true })
            {
                const auto roundTrips = [&](const auto& map)
                {
                    const std::string text = Store(map, keep);
                    // The parameter is a const reference, so decay_t is needed to get a plain map
                    // type that can be created empty and loaded into.
                    std::decay_t<decltype(map)> loaded;
                    Load(loaded, text.c_str());
                    EXPECT_EQ(map, loaded) << "seed " << seed << " round " << round << (keep ? " keeping defaults: " : ": ") << text;
                    return map == loaded;
                };
                // The previous result stands last so that a failure in the first pass does not
                // stop the second pass from running. Within a pass, the first failing kind skips
                // those after it.
                same = roundTrips(multi) && roundTrips(ordered) && roundTrips(unordered) && roundTrips(multiNumbers) && same;
            }
            return same;
        });
    }
} // namespace MapSerializerTests
