/*
 * Fills a metadata builder, builds the table and reads it back through SpawnableMetaData, so that
 * the writer and the reader are held to the same keys. An array is stored as a head entry with its
 * size under the plain key plus one entry for each element, so it counts one more entry than it
 * has elements. Replacing, appending and removing have to keep the head and the elements in step,
 * which the tests follow through entry counts and lookups.
 */
#include <VqToolsFramework/Prefab/Spawnable/SpawnableMetaDataBuilder.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace
{
    using VqFramework::SpawnableMetaData;
    using VqFramework::SpawnableMetaDataArraySize;
    using VqToolsFramework::Prefab::PrefabConversionUtils::SpawnableMetaDataBuilder;

    class SpawnableMetaDataBuilderTest : public ::testing::Test
    {
    protected:
        // Declared before the builder, so it is constructed first and destroyed last and covers
        // the builder's whole life.
        VqTest::RecordingTrace m_trace;
        SpawnableMetaDataBuilder m_builder;
    };

    TEST_F(SpawnableMetaDataBuilderTest, AddingUnderAUsedKeyReplacesTheValueAndItsType)
    {
        // The second call changes the stored type from double to unsigned integer. Reading is
        // strict about the type, so asking for a double afterwards fails instead of converting 3.
        m_builder.Add("Speed", 2.5).Add("Speed", VQ::u64(3));
        EXPECT_EQ(m_builder.GetEntryCount(), 1u);
        const SpawnableMetaData metaData = m_builder.BuildMetaData();
        VQ::u64 speed = 0;
        double asDouble = 0.0;
        EXPECT_TRUE(metaData.Get("Speed", speed));
        EXPECT_EQ(speed, 3u);
        EXPECT_FALSE(metaData.Get("Speed", asDouble));
    }

    TEST_F(SpawnableMetaDataBuilderTest, ArraysAreAHeadEntryAndOneEntryPerElementThatTheReaderFinds)
    {
        // The first append creates the array. Three elements and the head make four entries.
        m_builder.AppendArray("Tags", VQStd::string("a")).AppendArray("Tags", VQStd::string("b")).AppendArray("Tags", VQStd::string("c"));
        EXPECT_EQ(m_builder.GetEntryCount(), 4u);
        const SpawnableMetaData metaData = m_builder.BuildMetaData();
        SpawnableMetaDataArraySize size{};
        // The type of the output argument selects the head entry: reading the key as an array size
        // yields the number of elements.
        ASSERT_TRUE(metaData.Get("Tags", size));
        EXPECT_EQ(static_cast<VQ::u64>(size), 3u);
        VQStd::string_view element;
        ASSERT_TRUE(metaData.Get("Tags", VQ::u64(2), element));
        EXPECT_EQ(element, "c");
        // Element 0 needs a key different from that of the head, or the two would collide in one
        // table. The index may be given as a plain integer or as an array size, and both must lead
        // to the same key.
        EXPECT_NE(SpawnableMetaDataBuilder::HashArrayKey("Tags", VQ::u64(0)), SpawnableMetaDataBuilder::HashKey("Tags"));
        EXPECT_EQ(SpawnableMetaDataBuilder::HashArrayKey("Tags", SpawnableMetaDataArraySize{ 1 }),
            SpawnableMetaDataBuilder::HashArrayKey("Tags", VQ::u64(1)));
    }

    TEST_F(SpawnableMetaDataBuilderTest, PlainValuesAndArraysTurnIntoEachOtherWithoutLeftoverElements)
    {
        m_builder.AppendArray("K", true).AppendArray("K", false);
        // A plain value over an array of two has to remove both elements as well as the head,
        // taking the count from three to one.
        m_builder.Add("K", VQ::s64(-4));
        EXPECT_EQ(m_builder.GetEntryCount(), 1u);
        VQ::s64 plain = 0;
        EXPECT_TRUE(m_builder.BuildMetaData().Get("K", plain));
        EXPECT_EQ(plain, -4);

        // Appending to a plain value discards it: -4 does not become element 0, and 1.5 starts a
        // new array with a head and one element.
        m_builder.AppendArray("K", 1.5);
        EXPECT_EQ(m_builder.GetEntryCount(), 2u);
        double element = 0.0;
        const SpawnableMetaData metaData = m_builder.BuildMetaData();
        EXPECT_TRUE(metaData.Get("K", VQ::u64(0), element));
        EXPECT_EQ(element, 1.5);
        EXPECT_EQ(metaData.GetType("K"), SpawnableMetaData::ValueType::Array);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(SpawnableMetaDataBuilderTest, RemovingAnArrayElementMovesTheLaterOnesDown)
    {
        m_builder.AppendArray("L", VQ::u64(10)).AppendArray("L", VQ::u64(20)).AppendArray("L", VQ::u64(30));
        // Valid indices are 0 to 2, so 3 is just past the end. A refused removal must leave all
        // four entries in place.
        EXPECT_FALSE(m_builder.RemoveArrayEntry("L", VQ::u64(3)));
        EXPECT_FALSE(m_builder.RemoveArrayEntry("missing", VQ::u64(0)));
        EXPECT_EQ(m_builder.GetEntryCount(), 4u);
        // Taking out index 1 turns 10, 20, 30 into 10, 30: the last value moves from index 2 to
        // index 1 and the head's size drops to 2.
        EXPECT_TRUE(m_builder.RemoveArrayEntry("L", SpawnableMetaDataArraySize{ 1 }));
        EXPECT_EQ(m_builder.GetEntryCount(), 3u);
        const SpawnableMetaData metaData = m_builder.BuildMetaData();
        SpawnableMetaDataArraySize size{};
        VQ::u64 first = 0;
        VQ::u64 second = 0;
        ASSERT_TRUE(metaData.Get("L", size));
        EXPECT_EQ(static_cast<VQ::u64>(size), 2u);
        EXPECT_TRUE(metaData.Get("L", VQ::u64(0), first));
        EXPECT_TRUE(metaData.Get("L", VQ::u64(1), second));
        EXPECT_EQ(first, 10u);
        EXPECT_EQ(second, 30u);
        // The slot the last element moved out of must be gone, or a reader would still find 30
        // there.
        EXPECT_EQ(metaData.GetType("L", VQ::u64(2)), SpawnableMetaData::ValueType::Unknown);

        // Index 0 is removed twice because 30 moves down to it once 10 is gone.
        EXPECT_TRUE(m_builder.RemoveArrayEntry("L", VQ::u64(0)));
        EXPECT_TRUE(m_builder.RemoveArrayEntry("L", VQ::u64(0)));
        EXPECT_EQ(m_builder.GetEntryCount(), 1u) << "an emptied array stays as an empty array";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(SpawnableMetaDataBuilderTest, RemoveTakesAKeyWithAllItsElements)
    {
        // A takes three entries and B one, so removing A has to leave exactly one.
        m_builder.AppendArray("A", VQ::u64(1)).AppendArray("A", VQ::u64(2)).Add("B", true);
        EXPECT_FALSE(m_builder.Remove("C"));
        EXPECT_TRUE(m_builder.Remove("A"));
        EXPECT_EQ(m_builder.GetEntryCount(), 1u);
        EXPECT_FALSE(m_builder.Remove("A"));
    }

    TEST_F(SpawnableMetaDataBuilderTest, BuiltTablesAreSortedByHashWhateverTheInsertionOrder)
    {
        // Receives the same pairs as the fixture's builder, but from the last key to the first.
        SpawnableMetaDataBuilder reversed;
        const char* keys[] = { "alpha", "beta", "gamma", "delta", "epsilon" };
        for (const char* key : keys)
        {
            m_builder.Add(key, VQStd::string(key));
        }
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        {
            reversed.Add(*key, VQStd::string(*key));
        }
        // An unsorted table is asserted by the reader's constructor.
        const SpawnableMetaData forward = m_builder.BuildMetaData();
        const SpawnableMetaData backward = reversed.BuildMetaData();
        EXPECT_TRUE(m_trace.Asserts().empty());
        for (const char* key : keys)
        {
            VQStd::string_view a;
            VQStd::string_view b;
            EXPECT_TRUE(forward.Get(key, a)) << key;
            EXPECT_TRUE(backward.Get(key, b)) << key;
            // Each value equals its own key, so a lookup that landed on another entry would show
            // up here.
            EXPECT_EQ(a, key);
            EXPECT_EQ(b, key);
        }
    }
} // namespace
