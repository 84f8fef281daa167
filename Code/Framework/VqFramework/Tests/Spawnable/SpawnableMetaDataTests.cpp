/*
 * Checks that a table of typed values, keyed by 64-bit hashes, answers lookups by name, by name
 * plus array index and by raw hash, and that it survives serialization. Most in-memory cases read
 * the table from Sample(), which sorts its entries by hash because the constructor expects key
 * order. The stream cases share a fixture whose serialize context is reflected in SetUp() before
 * Load() or Save() hands it to the object stream. Where asserts or errors matter, a recording
 * trace is created before the code that may raise them, and the test inspects its messages
 * afterwards.
 */
#include <VqFramework/Spawnable/SpawnableMetaData.h>

#include <Common/RecordingTrace.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{
    using VqFramework::SpawnableMetaData;
    using VqFramework::SpawnableMetaDataArraySize;
    using ValueType = SpawnableMetaData::ValueType;

    //! A table in key order from named entries; array elements are named by (key, index).
    struct Entry
    {
        std::string m_key;
        VQ::s64 m_index = -1; //!< -1: the entry of the key itself
        SpawnableMetaData::Value m_value;
    };
    // Lets tests list entries in readable order although the table must be ordered by hash.
    // Entries with equal hashes may end up in either order, since std::sort is not stable, so a
    // test that depends on the order of duplicates has to build its table directly.
    SpawnableMetaData::Table SortedTable(const std::vector<Entry>& entries)
    {
        SpawnableMetaData::Table table;
        for (const Entry& entry : entries)
        {
            // The sign is tested before the cast: -1 cast to unsigned would become the largest
            // index and hash as an array element instead of as the key itself.
            const VQ::HashValue64 hash = entry.m_index < 0 ? SpawnableMetaData::GetKeyHash(entry.m_key)
                                                           : SpawnableMetaData::GetKeyHash(entry.m_key, static_cast<VQ::u64>(entry.m_index));
            table.emplace_back(hash, entry.m_value);
        }
        std::sort(table.begin(), table.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
        return table;
    }

    // Holds at least one entry of each value kind. An array takes several entries: "Tags" alone
    // stores the size 2, while its two elements sit under hashes of their own, so this table has
    // eight entries for six names.
    SpawnableMetaData Sample()
    {
        // The explicit value types decide which kind is stored, and lookups match that kind
        // exactly: 42 stored as a signed number would not be found through a u64.
        return SpawnableMetaData(SortedTable({
            { "Enabled", -1, true },
            { "Count", -1, VQ::u64{ 42 } },
            { "Offset", -1, VQ::s64{ -7 } },
            { "Scale", -1, 2.5 },
            { "Name", -1, VQStd::string("Crate") },
            { "Tags", -1, SpawnableMetaDataArraySize{ 2 } },
            { "Tags", 0, VQStd::string("wood") },
            { "Tags", 1, VQStd::string("heavy") },
        }));
    }

    // Reads each key as all six types, so every stored kind is tried against five wrong ones.
    // "Missing" has type Unknown, which makes all six reads fail and leaves every out argument at
    // its starting value.
    TEST(SpawnableMetaData, EachValueIsFoundOnlyAsItsOwnType)
    {
        const SpawnableMetaData data = Sample();
        struct Case
        {
            const char* m_key;
            ValueType m_type;
        };
        for (const Case& c : { Case{ "Enabled", ValueType::Boolean }, Case{ "Count", ValueType::UnsignedInteger },
                 Case{ "Offset", ValueType::SignedInteger }, Case{ "Scale", ValueType::FloatingPoint }, Case{ "Name", ValueType::String },
                 Case{ "Tags", ValueType::Array }, Case{ "Missing", ValueType::Unknown } })
        {
            // The same assertions run for seven keys, so a failure message needs the key to be
            // traceable.
            SCOPED_TRACE(c.m_key);
            EXPECT_EQ(data.GetType(c.m_key), c.m_type);
            // The starting values differ from the stored ones, otherwise a write could not be told
            // from no write: 99 against 42, -7 and 2, and 9.0 against 2.5.
            bool b = false;
            VQ::u64 u = 99;
            VQ::s64 s = 99;
            double d = 9.0;
            VQStd::string_view text = "untouched";
            SpawnableMetaDataArraySize size{ 99 };
            EXPECT_EQ(data.Get(c.m_key, b), c.m_type == ValueType::Boolean);
            EXPECT_EQ(data.Get(c.m_key, u), c.m_type == ValueType::UnsignedInteger);
            EXPECT_EQ(data.Get(c.m_key, s), c.m_type == ValueType::SignedInteger);
            EXPECT_EQ(data.Get(c.m_key, d), c.m_type == ValueType::FloatingPoint);
            EXPECT_EQ(data.Get(c.m_key, text), c.m_type == ValueType::String);
            EXPECT_EQ(data.Get(c.m_key, size), c.m_type == ValueType::Array);
            // Out arguments are written only on success.
            EXPECT_EQ(u, c.m_type == ValueType::UnsignedInteger ? 42u : 99u);
            EXPECT_EQ(s, c.m_type == ValueType::SignedInteger ? -7 : 99);
            EXPECT_EQ(d, c.m_type == ValueType::FloatingPoint ? 2.5 : 9.0);
            EXPECT_EQ(b, c.m_type == ValueType::Boolean);
            EXPECT_EQ(text, c.m_type == ValueType::String ? "Crate" : "untouched");
            EXPECT_EQ(size, SpawnableMetaDataArraySize{ c.m_type == ValueType::Array ? 2u : 99u });
        }
    }

    TEST(SpawnableMetaData, AStringIsAViewOfTheStoredCharacters)
    {
        const SpawnableMetaData data = Sample();
        VQStd::string_view first;
        VQStd::string_view second;
        ASSERT_TRUE(data.Get("Name", first));
        ASSERT_TRUE(data.Get("Name", second));
        // Equal pointers, not just equal text, show that two lookups refer to one buffer instead
        // of making a copy each. The view owns nothing, so it must not be used after the metadata
        // it came from is gone.
        EXPECT_EQ(first.data(), second.data());
    }

    TEST(SpawnableMetaData, ArrayElementsAreFoundByIndexInEitherForm)
    {
        const SpawnableMetaData data = Sample();
        VQStd::string_view element;
        ASSERT_TRUE(data.Get("Tags", VQ::u64{ 1 }, element));
        EXPECT_EQ(element, "heavy");
        ASSERT_TRUE(data.Get("Tags", SpawnableMetaDataArraySize{ 0 }, element));
        EXPECT_EQ(element, "wood");
        VQ::u64 wrongType = 0;
        // Element 0 exists but is a string, so asking for a u64 fails just as a missing index
        // would; GetType() tells the two apart.
        EXPECT_FALSE(data.Get("Tags", VQ::u64{ 0 }, wrongType));
        EXPECT_EQ(data.GetType("Tags", VQ::u64{ 1 }), ValueType::String);
        // Index 2 is one past the last of the two elements. No entry carries its hash, so the
        // result is Unknown.
        EXPECT_EQ(data.GetType("Tags", SpawnableMetaDataArraySize{ 2 }), ValueType::Unknown);

        // The size and element 0 live in the same table, so index 0 must not hash like the bare
        // key, or one entry would hide the other.
        EXPECT_NE(SpawnableMetaData::GetKeyHash("Tags", VQ::u64{ 0 }), SpawnableMetaData::GetKeyHash("Tags"));
        EXPECT_EQ(SpawnableMetaData::GetKeyHash("Tags", VQ::u64{ 3 }), SpawnableMetaData::GetKeyHash("Tags", SpawnableMetaDataArraySize{ 3 }));
        EXPECT_EQ(data.GetTypeGeneric(SpawnableMetaData::GetKeyHash("Tags", VQ::u64{ 0 })), ValueType::String);
    }

    // Pins the hash formula itself. Saved tables hold hashes rather than names, so a change to the
    // function or the element constant would leave existing data loadable but its keys unfindable.
    TEST(SpawnableMetaData, KeyHashesAreTheByteHashesWithTheElementSeed)
    {
        const std::string key = "Tags";
        const auto* bytes = reinterpret_cast<const VQ::u8*>(key.data());
        EXPECT_EQ(SpawnableMetaData::GetKeyHash(key), VQ::TypeHash64(bytes, key.size()));
        // The seed is the index plus a constant: index 5 gives 0x84FD3F410636. The largest index,
        // all bits set, acts as -1 in the unsigned sum and gives a seed one below the constant.
        EXPECT_EQ(SpawnableMetaData::GetKeyHash(key, VQ::u64{ 5 }), VQ::TypeHash64(bytes, key.size(), 5 + 0x84FD3F410631ull));
        // The seed addition wraps.
        EXPECT_EQ(SpawnableMetaData::GetKeyHash(key, ~VQ::u64{ 0 }), VQ::TypeHash64(bytes, key.size(), 0x84FD3F410630ull));
        // A default view has a null data pointer while "" points at a terminator; both have length
        // zero and must hash alike.
        EXPECT_EQ(SpawnableMetaData::GetKeyHash(VQStd::string_view()), SpawnableMetaData::GetKeyHash(""));
    }

    TEST(SpawnableMetaData, AnEmptyTableHasNothing)
    {
        const SpawnableMetaData data;
        bool b = false;
        VQStd::string_view text;
        EXPECT_FALSE(data.Get("Enabled", b));
        EXPECT_FALSE(data.Get("Tags", VQ::u64{ 0 }, text));
        EXPECT_EQ(data.GetType("Enabled"), ValueType::Unknown);
        EXPECT_EQ(data.GetType("Tags", VQ::u64{ 0 }), ValueType::Unknown);
    }

    // Kept in the given order, an unsorted table hid keys from the binary search: 1 and 3 below read as missing.
    TEST(SpawnableMetaData, AnUnsortedTableIsAssertedOnceAndEveryKeyIsStillFound)
    {
        // Has to exist before the metadata is constructed, because the assert is raised by the
        // constructor.
        VqTest::RecordingTrace trace;
        // Key 3 appears twice, first unsigned and later signed. The check below expects the
        // unsigned one, so putting the table in order must keep duplicates in their given order:
        // 1, 3 (30), 3 (-3), 5, 9.
        SpawnableMetaData::Table table{ { 5, VQ::u64{ 50 } }, { 3, VQ::u64{ 30 } }, { 9, VQ::u64{ 90 } }, { 1, VQ::u64{ 10 } },
            { 3, VQ::s64{ -3 } } };
        const SpawnableMetaData data(std::move(table));
        // The order breaks twice, at 5 to 3 and at 9 to 1, yet a single message is expected for
        // the whole table.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "The key/value table provided to SpawnableMetaData needs to be sorted by key." }));
        for (const VQ::HashValue64 key : { 1, 3, 5, 9 })
        {
            EXPECT_EQ(data.GetTypeGeneric(key), ValueType::UnsignedInteger) << key;
        }
        // 4 falls between the stored 3 and 5, so a search that stops at the nearest entry must
        // still compare keys before reporting a hit.
        EXPECT_EQ(data.GetTypeGeneric(4), ValueType::Unknown);
    }

    // Sorted here means not descending: a repeated key raises no assert, and the lookup settles on
    // the first of the run, 1 rather than 2.
    TEST(SpawnableMetaData, EqualNeighbouringKeysAreAcceptedAndTheFirstIsFound)
    {
        VqTest::RecordingTrace trace;
        const VQ::HashValue64 key = SpawnableMetaData::GetKeyHash("Level");
        const SpawnableMetaData data(SpawnableMetaData::Table{ { key, VQ::s64{ 1 } }, { key, VQ::s64{ 2 } } });
        EXPECT_TRUE(trace.Asserts().empty());
        VQ::s64 level = 0;
        ASSERT_TRUE(data.Get("Level", level));
        EXPECT_EQ(level, 1);
    }

    class SpawnableMetaDataStreamTest : public ::testing::Test
    {
    protected:
        // Runs before each test body, on a context that belongs to that test alone; the trace
        // member already exists, so it covers reflection too.
        void SetUp() override { SpawnableMetaData::Reflect(&m_context); }

        // The stream works on the local byte vector, which therefore has to live until loading is
        // done. The caller owns the result, which is null when nothing could be loaded and must be
        // checked before use.
        std::unique_ptr<SpawnableMetaData> Load(const std::string& text)
        {
            VQStd::vector<VQ::u8> bytes(text.begin(), text.end());
            VQ::IO::ByteContainerStream stream(&bytes);
            return std::unique_ptr<SpawnableMetaData>(VQ::Utils::LoadObjectFromStream<SpawnableMetaData>(stream, &m_context));
        }

        // Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a
        // failed save, whatever was written is still returned. The string is built from a range,
        // so zero bytes in binary output are kept.
        std::string Save(const SpawnableMetaData& data, VQ::DataStream::StreamType type)
        {
            VQStd::vector<VQ::u8> bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(stream, type, &data, VQ::VqTypeInfo<SpawnableMetaData>::Uuid(), &m_context));
            return std::string(bytes.begin(), bytes.end());
        }

        // In each check Get() runs first and the comparison reads what it wrote. The starting
        // values differ from the expected ones, so a failed read cannot pass. The string kind is
        // covered through an array element.
        static void ExpectSameAsSample(const SpawnableMetaData& loaded)
        {
            VQ::u64 count = 0;
            VQ::s64 offset = 0;
            double scale = 0;
            bool enabled = false;
            VQStd::string_view tag;
            SpawnableMetaDataArraySize tags{};
            EXPECT_TRUE(loaded.Get("Count", count) && count == 42);
            EXPECT_TRUE(loaded.Get("Offset", offset) && offset == -7);
            EXPECT_TRUE(loaded.Get("Scale", scale) && scale == 2.5);
            EXPECT_TRUE(loaded.Get("Enabled", enabled) && enabled);
            EXPECT_TRUE(loaded.Get("Tags", tags) && tags == SpawnableMetaDataArraySize{ 2 });
            EXPECT_TRUE(loaded.Get("Tags", VQ::u64{ 1 }, tag) && tag == "heavy");
        }

        VQ::SerializeContext m_context;
        VqTest::RecordingTrace m_trace;
    };

    TEST_F(SpawnableMetaDataStreamTest, EveryValueKindSurvivesARoundTrip)
    {
        for (VQ::DataStream::StreamType type : { VQ::DataStream::StreamXml, VQ::DataStream::StreamBinary })
        {
            std::unique_ptr<SpawnableMetaData> loaded = Load(Save(Sample(), type));
            // Stops the test here on a null result, which the next line would dereference.
            ASSERT_TRUE(loaded);
            ExpectSameAsSample(*loaded);
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // A round trip would still pass if saving and loading changed together; this fixed text pins
    // the layout that loading has to accept.
    TEST_F(SpawnableMetaDataStreamTest, AHandWrittenStreamInThePersistedLayoutLoads)
    {
        const std::string level = std::to_string(SpawnableMetaData::GetKeyHash("Level"));
        const std::string tags = std::to_string(SpawnableMetaData::GetKeyHash("Tags"));
        const std::string tag0 = std::to_string(SpawnableMetaData::GetKeyHash("Tags", VQ::u64{ 0 }));
        // Keys and values are two parallel lists matched by position, and the keys must ascend:
        // Level, Tags[0], Tags. If the hashes ever order differently, both lists have to be
        // rearranged together.
        ASSERT_LT(SpawnableMetaData::GetKeyHash("Level"), SpawnableMetaData::GetKeyHash("Tags", VQ::u64{ 0 })) << "the fixture lists keys in order";
        ASSERT_LT(SpawnableMetaData::GetKeyHash("Tags", VQ::u64{ 0 }), SpawnableMetaData::GetKeyHash("Tags"));
        const std::string u64Type = "{5EC2D6F7-6859-400F-9215-C106F5B10E53}";
        const std::string variantType = "{43A3F86E-C2B7-5EDD-B843-2535C29866DE}";
        // The field name of each variant's child tells which alternative it holds: Value3 the
        // signed -3, Value5 the string "metal", Value6 the array size 1. Reordering the
        // alternatives of the value type would break data stored this way.
        const std::string stream =
            "<ObjectStream version=\"3\">\n"
            "<Class name=\"VqFramework::SpawnableMetaData\" version=\"1\" type=\"{3832FA08-B10B-49AF-A81E-8E2FC1FF98B1}\">\n"
            "<Class name=\"keys\" field=\"Keys\" type=\"{2EB877B4-8D73-5633-850A-0CFECFEABDC3}\">\n"
            "<Class name=\"u64\" field=\"element\" value=\"" + level + "\" type=\"" + u64Type + "\"/>\n"
            "<Class name=\"u64\" field=\"element\" value=\"" + tag0 + "\" type=\"" + u64Type + "\"/>\n"
            "<Class name=\"u64\" field=\"element\" value=\"" + tags + "\" type=\"" + u64Type + "\"/>\n"
            "</Class>\n"
            "<Class name=\"values\" field=\"Values\" type=\"{AFA5E46B-B9AD-5B9A-B764-4B4397892FAB}\">\n"
            "<Class name=\"variant\" field=\"element\" type=\"" + variantType + "\">\n"
            "<Class name=\"long\" field=\"Value3\" value=\"-3\" type=\"{8F24B9AD-7C51-46CF-B2F8-277356957325}\"/>\n"
            "</Class>\n"
            "<Class name=\"variant\" field=\"element\" type=\"" + variantType + "\">\n"
            "<Class name=\"VQStd::string\" field=\"Value5\" value=\"metal\" type=\"{03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9}\"/>\n"
            "</Class>\n"
            "<Class name=\"variant\" field=\"element\" type=\"" + variantType + "\">\n"
            "<Class name=\"size\" field=\"Value6\" value=\"1\" type=\"" + VQ::VqTypeInfo<SpawnableMetaDataArraySize>::Uuid().ToString<std::string>() + "\"/>\n"
            "</Class>\n"
            "</Class>\n"
            "</Class>\n"
            "</ObjectStream>\n";
        std::unique_ptr<SpawnableMetaData> loaded = Load(stream);
        ASSERT_TRUE(loaded);
        VQ::s64 value = 0;
        SpawnableMetaDataArraySize count{};
        VQStd::string_view tag;
        EXPECT_TRUE(loaded->Get("Level", value) && value == -3);
        EXPECT_TRUE(loaded->Get("Tags", count) && count == SpawnableMetaDataArraySize{ 1 });
        EXPECT_TRUE(loaded->Get("Tags", VQ::u64{ 0 }, tag) && tag == "metal");
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(SpawnableMetaDataStreamTest, AStreamWithOtherFieldNamesLoadsNoValuesAndACutStreamNothing)
    {
        // The field names are the layout: a stream that calls them otherwise
        // loads no values instead of misreading them.
        std::string stream = Save(Sample(), VQ::DataStream::StreamXml);
        const std::string field = "field=\"Values\"";
        // If the saved text lacked the field, find() would return npos and replace() would throw,
        // so the test cannot pass on an unmodified stream.
        stream.replace(stream.find(field), field.size(), "field=\"Entries\"");
        std::unique_ptr<SpawnableMetaData> loaded = Load(stream);
        ASSERT_TRUE(loaded);
        // The object itself still loads, and its keys field kept its name, but without values
        // "Count" has no type to report.
        EXPECT_EQ(loaded->GetType("Count"), ValueType::Unknown);
        // Text that ends inside a tag yields no object at all, in contrast to the object without
        // values above.
        EXPECT_TRUE(Load("<ObjectStream version=\"3\"><Class").get() == nullptr);
    }
} // namespace
