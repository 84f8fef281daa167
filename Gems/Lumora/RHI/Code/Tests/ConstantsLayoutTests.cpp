/*
 * Exercises the sorted name-to-index map and the constants layout built on it, from insertion and
 * finalizing through saving and loading. A layout is filled with AddShaderInput, closed by
 * Finalize, and only then asked for sizes, intervals and indices; Clear opens it for another
 * round. Maps are also written out of order or with repeats through their pair list, which Insert
 * would not allow, and then sent through each stream form and JSON. Reports gather in m_trace
 * across a whole test, so a section that compares an exact list clears it first or relies on
 * nothing earlier having reported.
 */
#include <Lumora/RHI.Reflect/ConstantsLayout.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include "ReflectedRecordTest.h"

#include <Tests/Common/CollidingNames.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ConstantsLayoutTests
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;
    using ConstantMap = NameIdReflectionMap<ShaderInputConstantIndex>;

    //! Turns validation on for one test and back off after it.
    struct ValidationOn
    {
        // The flag is static and the destructor writes false, not the earlier value, so guards
        // must not be nested: the end of the inner one would turn validation off for the outer one
        // too.
        ValidationOn() { Validation::s_isEnabled = true; }
        ~ValidationOn() { Validation::s_isEnabled = false; }
    };

    // Only a later hash smaller than the one before it fails the check, so neighbours with equal
    // hashes count as sorted, and so does an empty map.
    bool SortedByHash(const ConstantMap& map)
    {
        return std::is_sorted(map.GetPairs().begin(), map.GetPairs().end(),
            [](const auto& a, const auto& b) { return a.m_name.GetHash() < b.m_name.GetHash(); });
    }

    class ConstantsLayoutTest : public RhiTest::ReflectedRecordTest
    {
    protected:
        void SetUp() override
        {
            ShaderInputConstantDescriptor::Reflect(&m_serialize);
            ConstantsLayout::Reflect(&m_serialize);
        }

        // The fourth argument is fixed at 1, so two constants made here differ only in name,
        // offset, count and space. The bytes covered are half-open: offset 16 with count 4 covers
        // [16, 20).
        static ShaderInputConstantDescriptor Constant(const char* name, uint32_t offset, uint32_t count, uint32_t space = 0)
        {
            return ShaderInputConstantDescriptor(VQ::Name(name), offset, count, 1, space);
        }
    };

    TEST_F(ConstantsLayoutTest, MapsKeepHashOrderAndRefuseDuplicates)
    {
        ConstantMap map;
        // A miss, even on an empty map, comes back as an invalid index, not as a report.
        EXPECT_FALSE(map.Find(VQ::Name("Absent")).IsValid());
        const char* names[] = { "Zeta", "Alpha", "Mu" };
        for (uint32_t i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(map.Insert(VQ::Name(names[i]), ShaderInputConstantIndex(i)));
        }
        EXPECT_TRUE(SortedByHash(map));
        for (uint32_t i = 0; i < 3; ++i)
        {
            // The index is the one given at insertion, whatever place the hash order gave the
            // pair.
            EXPECT_EQ(map.Find(VQ::Name(names[i])).GetIndex(), i) << names[i];
        }
        // "Mu" already holds 2. The refused 7 must neither overwrite it nor add a fourth pair.
        EXPECT_FALSE(map.Insert(VQ::Name("Mu"), ShaderInputConstantIndex(7)));
        EXPECT_EQ(map.Size(), 3u);
        // Comparing the whole list also shows that the failed search and the three good inserts
        // above reported nothing.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
                                        "NameIdReflectionMap: ID already exists in the map. It is not permitted to insert the same ID multiple times." });
        EXPECT_EQ(map.Find(VQ::Name("Mu")).GetIndex(), 2u);
    }

    TEST_F(ConstantsLayoutTest, NamesSharingAHashKeepEntriesOfTheirOwn)
    {
        const VqTest::CollidingNames names;
        ConstantMap map;
        EXPECT_TRUE(map.Insert(VQ::Name("Alpha"), ShaderInputConstantIndex(0)));
        EXPECT_TRUE(map.Insert(names.First(), ShaderInputConstantIndex(1)));
        // Only the first of the two colliding names is stored here, so a search that compared
        // hashes alone would wrongly answer 1.
        EXPECT_FALSE(map.Find(names.Second()).IsValid()) << "the other text is not in the map";
        EXPECT_TRUE(map.Insert(names.Second(), ShaderInputConstantIndex(2)));
        // One more insert after the colliding pair, so both must stay findable once the map has
        // been added to again.
        EXPECT_TRUE(map.Insert(VQ::Name("Zeta"), ShaderInputConstantIndex(3)));
        EXPECT_EQ(map.Size(), 4u);
        EXPECT_TRUE(SortedByHash(map));
        EXPECT_EQ(map.Find(names.First()).GetIndex(), 1u);
        EXPECT_EQ(map.Find(names.Second()).GetIndex(), 2u);
        EXPECT_FALSE(map.Insert(names.Second(), ShaderInputConstantIndex(9))) << "the same text twice is still refused";
        EXPECT_EQ(map.Find(names.Second()).GetIndex(), 2u);
        EXPECT_EQ(map.Size(), 4u);
        EXPECT_EQ(m_trace.Errors().size(), 1u);
    }

    TEST_F(ConstantsLayoutTest, MapsAreSortedAgainAfterEveryLoad)
    {
        ConstantMap map;
        for (const char* name : { "First", "Second", "Third", "Fourth" })
        {
            // The size is read before the pair goes in, so the four names get 0, 1, 2 and 3.
            map.Insert(VQ::Name(name), ShaderInputConstantIndex(map.Size()));
        }
        // Stored as another process might have ordered them.
        ConstantMap stored = map;
        std::reverse(stored.m_reflectionMap.begin(), stored.m_reflectionMap.end());
        // Guards the premise: if the reversed pairs still counted as sorted, a load that never
        // sorts would pass the checks below.
        ASSERT_FALSE(SortedByHash(stored));
        for (VQ::DataStream::StreamType type : RhiTest::AllStreams)
        {
            ConstantMap loaded;
            ASSERT_TRUE(Load(Save(stored, type), loaded));
            EXPECT_TRUE(SortedByHash(loaded)) << "stream form " << type;
            // The expected pairs come from the map that was never reversed, as a search by hash
            // order cannot be relied on in the reversed one.
            for (const auto& pair : map.GetPairs())
            {
                EXPECT_EQ(loaded.Find(pair.m_name), pair.m_index);
            }
        }
        // A map read from JSON is searched by the same hash order.
        ConstantMap fromJson;
        ASSERT_TRUE(LoadJson(StoreJson(stored), fromJson));
        EXPECT_TRUE(SortedByHash(fromJson));
        for (const auto& pair : map.GetPairs())
        {
            EXPECT_EQ(fromJson.Find(pair.m_name), pair.m_index) << pair.m_name.GetCStr();
        }

        ConstantMap noIndex;
        // An entry without an index still loads. Its index must stay invalid; a default of 0 would
        // point at the first constant.
        ASSERT_TRUE(LoadJson(R"({"ReflectionMap": [{"Name": "Lonely"}]})", noIndex));
        ASSERT_EQ(noIndex.Size(), 1u);
        EXPECT_FALSE(noIndex.GetPairs()[0].m_index.IsValid());
    }

    // A stored map that lists a name twice (a damaged or hand-edited file) cannot come from Insert, which refuses
    // the second. Loaded as it is, a search for that name would answer whichever entry the sort happened to put
    // first. The load reports it and keeps the name's first stored entry only, in every stream form.
    TEST_F(ConstantsLayoutTest, AMapStoredWithANameTwiceIsReportedAndKeepsTheFirstEntry)
    {
        ConstantMap stored;
        for (uint32_t i = 0; i < 40; ++i)
        {
            stored.m_reflectionMap.emplace_back(VQ::Name("Filler" + std::to_string(i)), ShaderInputConstantIndex(i));
        }
        // One "Twice" goes near the front with 100 and one at the very end with 200. That makes 42
        // stored pairs, of which 41 remain after the load. Sorting by hash alone does not tell
        // which of the two was stored first, so the expected 100 depends on the stored order being
        // respected.
        stored.m_reflectionMap.insert(stored.m_reflectionMap.begin() + 3, { VQ::Name("Twice"), ShaderInputConstantIndex(100) });
        stored.m_reflectionMap.emplace_back(VQ::Name("Twice"), ShaderInputConstantIndex(200));
        const auto expectFirstKept = [](const ConstantMap& loaded, const std::vector<std::string>& errors, const std::string& form)
        {
            EXPECT_EQ(loaded.Size(), 41u) << form;
            EXPECT_TRUE(SortedByHash(loaded)) << form;
            EXPECT_EQ(loaded.Find(VQ::Name("Twice")).GetIndex(), 100u) << form;
            EXPECT_EQ(loaded.Find(VQ::Name("Filler39")).GetIndex(), 39u) << form;
            EXPECT_EQ(errors, std::vector<std::string>{ "NameIdReflectionMap: Twice is stored more than once: its first entry is kept." })
                << form;
        };
        for (VQ::DataStream::StreamType type : RhiTest::AllStreams)
        {
            // Each load adds its own error, so without clearing here the second stream form would
            // see two and fail the exact comparison.
            m_trace.Clear();
            ConstantMap loaded;
            ASSERT_TRUE(Load(Save(stored, type), loaded));
            expectFirstKept(loaded, m_trace.Errors(), "stream form " + std::to_string(type));
        }
        m_trace.Clear();
        ConstantMap fromJson;
        ASSERT_TRUE(LoadJson(StoreJson(stored), fromJson));
        expectFirstKept(fromJson, m_trace.Errors(), "JSON");
    }

    TEST_F(ConstantsLayoutTest, FinalizeLaysOutSizeAndHash)
    {
        VQStd::intrusive_ptr<ConstantsLayout> empty = ConstantsLayout::Create();
        EXPECT_FALSE(empty->IsFinalized());
        EXPECT_TRUE(empty->Finalize());
        EXPECT_TRUE(empty->IsFinalized());
        // Zero is a proper hash for a finalized layout without constants, so whether a layout is
        // finalized must be asked of IsFinalized and not read from the hash.
        EXPECT_EQ(empty->GetHash(), 0u);
        EXPECT_EQ(empty->GetDataSize(), 0u);

        VQStd::intrusive_ptr<ConstantsLayout> a = ConstantsLayout::Create();
        a->AddShaderInput(Constant("Color", 0, 16));
        a->AddShaderInput(Constant("Scale", 16, 4));
        ASSERT_TRUE(a->Finalize());
        EXPECT_EQ(a->GetDataSize(), 20u);
        EXPECT_EQ(a->FindShaderInputIndex(VQ::Name("Scale")).GetIndex(), 1u);
        EXPECT_EQ(a->GetInterval(ShaderInputConstantIndex(1)), Interval(16, 20));

        VQStd::intrusive_ptr<ConstantsLayout> b = ConstantsLayout::Create();
        b->AddShaderInput(Constant("Scale", 16, 4));
        b->AddShaderInput(Constant("Color", 0, 16));
        ASSERT_TRUE(b->Finalize());
        // "Color" is added last here and ends at 16, yet the size is still 20: the block reaches
        // to the furthest end offset, not to the end of the last constant added.
        EXPECT_EQ(b->GetDataSize(), 20u);
        // The same two constants in another order get other indices ("Scale" is 1 in the first
        // layout and 0 here), so the hashes must differ.
        EXPECT_NE(a->GetHash(), b->GetHash());

        VQStd::intrusive_ptr<ConstantsLayout> c = ConstantsLayout::Create();
        c->AddShaderInput(Constant("Color", 0, 16, 3));
        c->AddShaderInput(Constant("Scale", 16, 4, 3));
        ASSERT_TRUE(c->Finalize());
        // Space 3 against space 0 gives equal hashes, so equal hashes do not prove equal spaces.
        EXPECT_EQ(a->GetHash(), c->GetHash()) << "the space id is not hashed";

        // A second finalize is refused; the layout, shared by then, keeps what the first one laid out.
        const VQ::HashValue64 hash = a->GetHash();
        m_trace.Clear();
        EXPECT_FALSE(a->Finalize());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ConstantsLayout: The constants layout is already finalized." });
        EXPECT_EQ(a->GetShaderInputList().size(), 2u);
        EXPECT_TRUE(a->IsFinalized());
        EXPECT_EQ(a->GetHash(), hash);
        EXPECT_EQ(a->GetDataSize(), 20u);
        EXPECT_EQ(a->FindShaderInputIndex(VQ::Name("Scale")).GetIndex(), 1u);
        EXPECT_EQ(a->GetInterval(ShaderInputConstantIndex(1)), Interval(16, 20));
        EXPECT_TRUE(empty->Finalize()) << "a finalized layout without constants finalizes again to the same state";
        EXPECT_EQ(empty->GetHash(), 0u);

        // Cleared, the same layout is built and finalized anew.
        a->Clear();
        a->AddShaderInput(Constant("Color", 0, 16));
        a->AddShaderInput(Constant("Scale", 16, 4));
        EXPECT_TRUE(a->Finalize());
        // The same constants in the same order give the same hash again, so nothing from before
        // the Clear is mixed in.
        EXPECT_EQ(a->GetHash(), hash);
    }

    TEST_F(ConstantsLayoutTest, BadInputsClearTheLayout)
    {
        VQStd::intrusive_ptr<ConstantsLayout> twins = ConstantsLayout::Create();
        // The byte ranges [0, 4) and [4, 8) do not overlap, so the repeated name alone makes
        // Finalize fail. The failure also empties the layout, leaving no half-built state to
        // query.
        twins->AddShaderInput(Constant("Same", 0, 4));
        twins->AddShaderInput(Constant("Same", 4, 4));
        EXPECT_FALSE(twins->Finalize());
        EXPECT_TRUE(twins->GetShaderInputList().empty());
        EXPECT_FALSE(twins->FindShaderInputIndex(VQ::Name("Same")).IsValid());
        EXPECT_FALSE(twins->IsFinalized());

        VQStd::intrusive_ptr<ConstantsLayout> zero = ConstantsLayout::Create();
        zero->AddShaderInput(Constant("Nothing", 0, 0));
        EXPECT_TRUE(zero->Finalize()) << "without validation a zero size is accepted";
        // The layout was finalized just above and holds a constant, so it has to be cleared before
        // it can be built and finalized again.
        zero->Clear();
        zero->AddShaderInput(Constant("Nothing", 0, 0));
        {
            // The inner scope limits validation to this one call.
            ValidationOn validation;
            EXPECT_FALSE(zero->Finalize());
        }
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Constants size is not valid." });
        EXPECT_TRUE(zero->GetShaderInputList().empty());

        // An end offset past 32 bits would wrap to a small block size that the constant's bytes do not fit in.
        m_trace.Clear();
        VQStd::intrusive_ptr<ConstantsLayout> wrapped = ConstantsLayout::Create();
        wrapped->AddShaderInput(Constant("Small", 0, 16));
        // 0xFFFFFFF0 + 0x20 is 0x100000010, which cut to 32 bits is 0x10. That equals the end of
        // "Small", so a wrapped sum would pass for an ordinary 16-byte block.
        wrapped->AddShaderInput(Constant("Far", 0xFFFFFFF0u, 0x20u));
        EXPECT_FALSE(wrapped->Finalize());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ConstantsLayout: Constant 'Far' ends past the 32-bit byte range." });
        EXPECT_TRUE(wrapped->GetShaderInputList().empty());
        EXPECT_EQ(wrapped->GetDataSize(), 0u);
        VQStd::intrusive_ptr<ConstantsLayout> lastByte = ConstantsLayout::Create();
        // 0xFFFFFFF0 + 0xF is 0xFFFFFFFF, the largest end offset that 32 bits can hold, so this
        // one is accepted.
        lastByte->AddShaderInput(Constant("Last", 0xFFFFFFF0u, 0xFu));
        EXPECT_TRUE(lastByte->Finalize());
        EXPECT_EQ(lastByte->GetDataSize(), 0xFFFFFFFFu);
    }

    TEST_F(ConstantsLayoutTest, AccessOutOfRange)
    {
        VQStd::intrusive_ptr<ConstantsLayout> layout = ConstantsLayout::Create();
        layout->AddShaderInput(Constant("A", 0, 8));
        layout->AddShaderInput(Constant("B", 8, 8));
        ASSERT_TRUE(layout->Finalize());
        // Out-of-range reads give neutral values, an empty interval and a descriptor with an
        // undefined register, and report nothing.
        EXPECT_EQ(layout->GetInterval(ShaderInputConstantIndex(5)), Interval(0, 0));
        EXPECT_EQ(layout->GetShaderInput(ShaderInputConstantIndex(5)).m_registerId, UndefinedRegisterSlot);
        // With validation off the answer is true even for index 5 of 2, so true means "in range"
        // only while validation is on.
        EXPECT_TRUE(layout->ValidateAccess(ShaderInputConstantIndex(5)));
        EXPECT_TRUE(m_trace.Reports().empty());
        {
            ValidationOn validation;
            EXPECT_FALSE(layout->ValidateAccess(ShaderInputConstantIndex(5)));
            EXPECT_TRUE(layout->ValidateAccess(ShaderInputConstantIndex(1)));
        }
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Inline Constant Input index '5' out of range [0,2)." });

        const ShaderInputConstantIndex indices[] = { ShaderInputConstantIndex(1), ShaderInputConstantIndex(9), ShaderInputConstantIndex(0) };
        // Names print in the order asked for, and index 9, which the layout lacks, is skipped. An
        // empty list still prints the prefix.
        layout->DebugPrintNames(indices);
        layout->DebugPrintNames({});
        EXPECT_EQ(m_trace.Printfs(), (std::vector<std::string>{ "RHI: B - A - ", "RHI: " }));
    }

    TEST_F(ConstantsLayoutTest, StoredFinalizedLoadsFinalized)
    {
        // Pins the type ids, versions and field names used for stored data, so that changing one
        // of them fails here.
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{66EDAC32-7730-4F05-AF9D-B3CB0F5D90E0}")),
            (ClassLayout{ "ConstantsLayout", 1, { "m_inputs", "m_idReflection", "m_sizeInBytes", "m_hash" } }));
        const ClassLayout map = Layout(VQ::VqTypeInfo<ConstantMap>::Uuid());
        EXPECT_EQ(map.m_version, 0u);
        EXPECT_EQ(map.m_fields, std::vector<std::string>{ "ReflectionMap" });
        const ClassLayout pair = Layout(VQ::VqTypeInfo<ConstantMap::Pair>::Uuid());
        EXPECT_EQ(pair.m_version, 2u);
        EXPECT_EQ(pair.m_fields, (std::vector<std::string>{ "Name", "Index" }));
        // The map's id is combined with that of its index type, so maps over different index types
        // do not share one id.
        EXPECT_EQ(VQ::VqTypeInfo<ConstantMap>::Uuid(),
            VQ::Uuid::CreateString("{153CEFAB-7781-4307-AC0E-41DEA51FADFC}") + VQ::VqTypeInfo<ShaderInputConstantIndex>::Uuid());

        ConstantsLayout layout;
        layout.AddShaderInput(Constant("Tint", 0, 12));
        layout.AddShaderInput(Constant("Time", 12, 4));
        ASSERT_TRUE(layout.Finalize());
        for (VQ::DataStream::StreamType type : RhiTest::AllStreams)
        {
            ConstantsLayout loaded;
            ASSERT_TRUE(Load(Save(layout, type), loaded));
            // Finalize is not called on the loaded layout: size (12 + 4 = 16), hash and name
            // search must all come from the load.
            EXPECT_TRUE(loaded.IsFinalized());
            EXPECT_EQ(loaded.GetHash(), layout.GetHash());
            EXPECT_EQ(loaded.GetDataSize(), 16u);
            EXPECT_EQ(loaded.FindShaderInputIndex(VQ::Name("Time")).GetIndex(), 1u);
        }
    }

    TEST_F(ConstantsLayoutTest, AStoredLayoutFindsOnlyTheConstantsItHolds)
    {
        // A stored layout is outside input: its map may give a position past its constants, or at another constant.
        ConstantsLayout layout;
        layout.AddShaderInput(Constant("Tint", 0, 12));
        layout.AddShaderInput(Constant("Time", 12, 4));
        ASSERT_TRUE(layout.Finalize());
        const std::string stored = StoreJson(layout);
        struct Case
        {
            uint32_t m_position;
            const char* m_name;
            bool m_found;
        };
        // With two constants, 2 is the first position past the end and 4000000000 lies far beyond
        // it. Positions 1 for "Tint" and 0 for "Time" are in range but hold the other constant.
        // The two true cases show that correct positions still pass.
        for (const Case& c : { Case{ 2, "Time", false }, Case{ 4000000000u, "Tint", false }, Case{ 1, "Tint", false },
                 Case{ 1, "Time", true }, Case{ 0, "Time", false }, Case{ 0, "Tint", true } })
        {
            const std::string json = RhiTest::WithPositions(stored, "m_idReflection", "m_sizeInBytes", c.m_position);
            ASSERT_FALSE(json.empty());
            ConstantsLayout loaded;
            ASSERT_TRUE(LoadJson(json, loaded)) << json;
            // A position counts only if it is in range and the constant there bears the name
            // searched for.
            const ShaderInputConstantIndex index = loaded.FindShaderInputIndex(VQ::Name(c.m_name));
            const std::string at = c.m_name + std::string(" at ") + std::to_string(c.m_position);
            if (!c.m_found)
            {
                EXPECT_FALSE(index.IsValid()) << at << " found at " << index.GetIndex() << ", which holds '"
                                              << loaded.GetShaderInput(index).m_name.GetStringView() << "'";
                continue;
            }
            ASSERT_TRUE(index.IsValid()) << at;
            EXPECT_EQ(index.GetIndex(), c.m_position) << at;
            EXPECT_EQ(loaded.GetShaderInput(index).m_name, VQ::Name(c.m_name)) << at;
        }
        // Bad stored positions are answered with an invalid index and must not raise an assert.
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace ConstantsLayoutTests

namespace ConstantsLayoutTests
{

    // A stored map read from an object stream into one that already holds pairs (a record read again in place)
    // answers for what was stored only; and a name refused as a duplicate leaves the map as it was, searchable.
    TEST_F(ConstantsLayoutTest, AMapLoadedInPlaceOrRefusedADuplicateAnswersForItsOwnPairsOnly)
    {
        using ConstantMap = NameIdReflectionMap<ShaderInputConstantIndex>;
        ConstantMap stored;
        ASSERT_TRUE(stored.Insert(VQ::Name("Stored"), ShaderInputConstantIndex(7)));
        for (VQ::DataStream::StreamType type : RhiTest::AllStreams)
        {
            SCOPED_TRACE(type);
            // A fresh target for each form starts with two pairs. Appending would leave three, so
            // a size of 1 shows that the load replaces them.
            ConstantMap target;
            ASSERT_TRUE(target.Insert(VQ::Name("Earlier"), ShaderInputConstantIndex(1)));
            ASSERT_TRUE(target.Insert(VQ::Name("Later"), ShaderInputConstantIndex(2)));
            ASSERT_TRUE(Load(Save(stored, type), target));
            EXPECT_EQ(target.Size(), 1u);
            EXPECT_EQ(target.Find(VQ::Name("Stored")).GetIndex(), 7u);
            EXPECT_FALSE(target.Find(VQ::Name("Earlier")).IsValid());
        }

        ConstantMap map;
        for (const char* name : { "A", "B", "C" })
        {
            ASSERT_TRUE(map.Insert(VQ::Name(name), ShaderInputConstantIndex(map.Size())));
        }
        const auto before = map.GetPairs();
        m_trace.Clear();
        EXPECT_FALSE(map.Insert(VQ::Name("B"), ShaderInputConstantIndex(9)));
        EXPECT_EQ(m_trace.Errors().size(), 1u);
        ASSERT_EQ(map.Size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
        {
            // Checks both the order of the pairs and the search, since a refused insert that had
            // moved or added a pair could break either one.
            EXPECT_EQ(map.GetPairs()[i].m_name, before[i].m_name);
            EXPECT_EQ(map.Find(before[i].m_name), before[i].m_index);
        }
        map.Clear();
        EXPECT_FALSE(map.Find(VQ::Name("A")).IsValid());
        // "A" held 0 before the Clear. Accepting it now with 4 shows that the cleared map no
        // longer counts it as a duplicate.
        EXPECT_TRUE(map.Insert(VQ::Name("A"), ShaderInputConstantIndex(4)));
        EXPECT_EQ(map.Find(VQ::Name("A")).GetIndex(), 4u);
    }
} // namespace ConstantsLayoutTests
