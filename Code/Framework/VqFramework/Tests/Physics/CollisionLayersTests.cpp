/*
 * Tests how collision layers, groups and the layer name table turn indices into masks, resolve
 * names over the request bus, and load from object streams. Tests that care about reports keep a
 * RecordingTrace on the stack and compare the asserts, warnings or errors it gathered with the
 * exact ones expected. The back ends are bus handlers that connect in their constructor and
 * disconnect in their destructor, so the scope of such an object decides whether a name can be
 * resolved. The stream tests reflect the types into a SerializeContext first and then load XML
 * text through it.
 */
#include <VqFramework/Physics/Collision/CollisionLayers.h>
#include <VqFramework/Physics/Collision/CollisionRequestBus.h>
#include <VqFramework/Physics/Configuration/CollisionConfiguration.h>

#include "Common/RecordingTrace.h"
#include "Physics/ObjectStreamText.h"

#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using VqPhysics::CollisionGroup;
    using VqPhysics::CollisionGroups;
    using VqPhysics::CollisionLayer;
    using VqPhysics::CollisionLayers;

    // A back end that knows one layer, one group name and one preset id.
    class BackEnd : public Physics::CollisionRequestBus::Handler
    {
    public:
        BackEnd() { BusConnect(); }
        ~BackEnd() override { BusDisconnect(); }
        // Index 9 differs from the layer 0 that a lookup gives when nobody answers, so a test can
        // tell that the answer came from here.
        CollisionLayer ResolveCollisionLayer(const VQStd::string& name) override { return name == "Water" ? CollisionLayer(VQ::u8(9)) : CollisionLayer(); }
        // Mask 6 sets bits 1 and 2. An unknown name gives None, while a lookup with no handler
        // connected gives All, so the two cases stay apart.
        CollisionGroup ResolveCollisionGroup(const VQStd::string& name) override { return name == "Terrain" ? CollisionGroup(6) : CollisionGroup::None; }
        // The id is ignored, so even a default Id gets mask 12, which is bits 2 and 3.
        CollisionGroup ResolveCollisionGroupById(const CollisionGroups::Id&) override { return CollisionGroup(12); }
        bool ShouldCollide(const Physics::ColliderConfiguration&, const Physics::ColliderConfiguration&) override { return false; }
    };

    // A mask has the one bit at the layer's index. An index above 63 is asserted on but kept as it
    // is, and its mask wraps round to a lower bit.
    TEST(CollisionLayer, MasksUseTheIndexBitAndTooLargeIndicesAreReported)
    {
        VqTest::RecordingTrace trace;
        // The one is widened to 64 bits before the shift, because shifting a 32-bit int by 63 is
        // undefined.
        EXPECT_EQ(CollisionLayer(VQ::u8(63)).GetMask(), VQ::u64(1) << 63);
        EXPECT_EQ(CollisionLayer(VQ::u8(0)).GetMask(), 1u);
        EXPECT_EQ(CollisionLayer(VQ::u8(0)), CollisionLayer::Default);
        EXPECT_EQ(CollisionLayer().GetIndex(), 0);
        // 0 and 63 are the ends of the valid range, so nothing may have been asserted so far. The
        // asserts compared at the end then belong to 70 and 64 alone.
        EXPECT_TRUE(trace.Asserts().empty());

        CollisionLayer layer(VQ::u8(70));
        EXPECT_EQ(layer.GetIndex(), 70);
        // 70 - 64 = 6, so this layer shares its bit with layer 6.
        EXPECT_EQ(layer.GetMask(), VQ::u64(1) << 6);
        layer.SetIndex(64);
        // One message comes from the constructor given 70 and one from SetIndex(64), the first
        // index past the range. Reading the index or the mask adds none.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Index is too large. Valid values are 0-63", "Index is too large. Valid values are 0-63" }));
    }

    // Asks for the same names before, during and after the life of a back end, to show that the
    // answer depends on who is on the bus at that moment.
    TEST(CollisionLayer, NamesResolveThroughTheBackEndOrGiveLayer0)
    {
        VqTest::RecordingTrace trace;
        EXPECT_EQ(CollisionLayer(VQStd::string("Water")).GetIndex(), 0);
        {
            // The inner scope ends the back end before the last checks, and its destructor takes
            // it off the bus.
            BackEnd backEnd;
            EXPECT_EQ(CollisionLayer(VQStd::string("Water")).GetIndex(), 9);
            EXPECT_EQ(CollisionGroup(VQStd::string("Terrain")).GetMask(), 6u);
            EXPECT_EQ(VqPhysics::GetCollisionGroupById(CollisionGroups::Id()).GetMask(), 12u);
        }
        // A group falls back to All, not to None, whether it is asked for by name or by id.
        EXPECT_EQ(CollisionGroup(VQStd::string("Terrain")), CollisionGroup::All);
        EXPECT_EQ(VqPhysics::GetCollisionGroupById(CollisionGroups::Id()), CollisionGroup::All);
        // Falling back for want of a back end is silent, unlike a failed lookup in a
        // CollisionLayers table, which warns.
        EXPECT_TRUE(trace.Reports().empty());
    }

    TEST(CollisionLayers, LookupsTakeTheLowestExactMatch)
    {
        VqTest::RecordingTrace trace;
        CollisionLayers layers;
        // Two layers may carry the same name. A lookup by name then gives 3 and not 7, the lowest
        // index that matches.
        layers.SetName(VQ::u64(3), "Water");
        layers.SetName(CollisionLayer(VQ::u8(7)), "Water");
        layers.SetName(VQ::u64(63), "Last");

        // Starts at 1, which is neither the default layer nor a match, so a failed lookup that
        // wrote to it would show.
        CollisionLayer found(VQ::u8(1));
        EXPECT_FALSE(layers.TryGetLayer("", found));
        EXPECT_EQ(found.GetIndex(), 1);
        EXPECT_TRUE(trace.Warnings().empty()) << "an empty name is no lookup";

        EXPECT_TRUE(layers.TryGetLayer("Water", found));
        EXPECT_EQ(found.GetIndex(), 3);
        EXPECT_EQ(layers.GetLayer("Last").GetIndex(), 63);
        // The second Water is still in the table, but only its index reaches it.
        EXPECT_EQ(layers.GetName(CollisionLayer(VQ::u8(7))), "Water");

        // Case counts, so this is a miss. GetLayer then returns layer 0, which a hit on layer 0
        // would return as well; the warning tells them apart.
        EXPECT_EQ(layers.GetLayer("water").GetIndex(), 0);
        EXPECT_EQ(trace.Warnings(),
            std::vector<std::string>{ "CollisionLayers: Could not find collision layer:water. Does it exist in the physx configuration window?" });
    }

    // A raw index out of range is answered with a warning, a CollisionLayer out of range with an
    // assert. Neither way may alter the table.
    TEST(CollisionLayers, OutOfRangeIndicesChangeNothing)
    {
        VqTest::RecordingTrace trace;
        CollisionLayers layers;
        // A copy of the whole table, so that a name written to a wrong entry is caught wherever it
        // lands.
        const CollisionLayers before = layers;
        // The whole 64-bit index is reported: 2^32 must not read as layer 0.
        layers.SetName(VQ::u64(64), "Beyond");
        layers.SetName(VQ::u64(1) << 32, "Beyond");
        // All bits set. Read as a signed number this would be -1 and would pass a check against
        // the upper bound alone.
        layers.SetName(~VQ::u64(0), "Beyond");
        EXPECT_EQ(layers, before);
        EXPECT_EQ(trace.Warnings(),
            (std::vector<std::string>{ "PhysX Collision Layers: Trying to set layer name of layer with invalid index: 64",
                "PhysX Collision Layers: Trying to set layer name of layer with invalid index: 4294967296",
                "PhysX Collision Layers: Trying to set layer name of layer with invalid index: 18446744073709551615" }));

        // Making a layer with index 64 asserts by itself. The trace is cleared after it, so that
        // only the reports of SetName and GetName are left to compare.
        CollisionLayer far(VQ::u8(64));
        trace.Clear();
        layers.SetName(far, "Beyond");
        EXPECT_EQ(layers.GetName(far), "");
        // The first assert is SetName's, the second GetName's, which still returns an empty name.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "out of range", "out of range" }));
        EXPECT_EQ(layers, before);
    }

    TEST(CollisionLayers, TablesCompareEveryName)
    {
        CollisionLayers a;
        CollisionLayers b = a;
        EXPECT_EQ(a, b);
        // The tables now differ in entry 12 only, so a comparison that looked at just the first
        // few names would still call them equal.
        b.SetName(VQ::u64(12), "Props");
        EXPECT_NE(a, b);
        a = b;
        EXPECT_EQ(a, b);
    }

    // Saves and loads a configuration, then loads fixed text. A round trip alone would still pass
    // if the writer and the reader changed their format together.
    TEST(CollisionConfiguration, RoundTripsAndLoadsAHandWrittenStream)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context;
        VqPhysicsTest::ReflectCollisionTypes(&context);

        VqPhysics::CollisionConfiguration configuration;
        configuration.m_collisionLayers.SetName(VQ::u64(2), "Water");
        const CollisionGroups::Id id{ VQ::Uuid::CreateName("group") };
        // Layers 2 and 5 combine into the mask 4 + 32 = 36.
        configuration.m_collisionGroups.CreateGroup("Swimmers", CollisionLayer(VQ::u8(2)) | CollisionLayer(VQ::u8(5)), id, true);

        const std::string xml = VqPhysicsTest::SaveXml(context, configuration);
        VqPhysics::CollisionConfiguration loaded;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, xml, loaded)) << xml;
        EXPECT_EQ(loaded, configuration);
        // The equality above would also hold for a comparison that ignored the contents. Being
        // unequal to a default configuration shows that it sees them.
        EXPECT_NE(loaded, VqPhysics::CollisionConfiguration());

        // Stands for data that is already stored: the field names, type ids and nesting used here
        // have to keep loading.
        const char* handWritten = R"(<ObjectStream version="3">
	<Class name="CollisionConfiguration" version="1" type="{84059477-BF6E-4421-9AC7-A0A3B27DEA40}">
		<Class name="CollisionLayers" field="Layers" version="1" type="{68E7CB59-29BC-4825-AE99-182D6421EE65}">
			<Class name="array" field="LayerNames" type="{698EF90D-3CBE-5E92-8F25-634F8553B6DA}">
				<Class name="VQStd::string" field="element" value="Default" type="{03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9}"/>
				<Class name="VQStd::string" field="element" value="Ground" type="{03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9}"/>
			</Class>
		</Class>
		<Class name="CollisionGroups" field="Groups" version="1" type="{309B0B28-F51F-48E2-972E-DA7618ED7249}">
			<Class name="vector" field="GroupPresets" type="{A51315FB-5E2E-551E-AC23-2E6350F01A8E}">
				<Class name="Preset" field="element" version="1" type="{032D1485-60A4-45B6-8D74-5B38C929B066}">
					<Class name="Id" field="Id" version="1" type="{DFED4FE5-2292-4F07-A318-41C68DAEFE9C}">
						<Class name="VQ::Uuid" field="GroupId" value="{11111111-2222-3333-4444-555555555555}" type="{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A}"/>
					</Class>
					<Class name="VQStd::string" field="Name" value="Ground only" type="{03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9}"/>
					<Class name="CollisionGroup" field="Group" version="1" type="{E6DA080B-7ED1-4135-A78C-A6A5E495A43E}">
						<Class name="unsigned long" field="Mask" value="2" type="{5EC2D6F7-6859-400F-9215-C106F5B10E53}"/>
					</Class>
					<Class name="bool" field="ReadOnly" value="true" type="{A0CA880C-AFE4-43CB-926C-59AC48496112}"/>
				</Class>
			</Class>
		</Class>
	</Class>
</ObjectStream>
)";
        VqPhysics::CollisionConfiguration read;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, handWritten, read));
        EXPECT_EQ(read.m_collisionLayers.GetLayer("Ground").GetIndex(), 1);
        // The stream names layers 0 and 1 only, and an entry it doesn't mention has an empty name.
        EXPECT_EQ(read.m_collisionLayers.GetName(CollisionLayer(VQ::u8(2))), "");
        // An ASSERT, because the next line takes element 0 and must not run on an empty list.
        ASSERT_EQ(read.m_collisionGroups.GetPresets().size(), 1u);
        const CollisionGroups::Preset& preset = read.m_collisionGroups.GetPresets()[0];
        EXPECT_EQ(preset.m_id.m_id, VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}"));
        EXPECT_EQ(preset.m_name, "Ground only");
        // Mask 2 is bit 1, the layer that the same stream names Ground.
        EXPECT_EQ(preset.m_group.GetMask(), 2u);
        EXPECT_TRUE(preset.m_readOnly);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // The table holds 64 names: a stream with more loads the first 64 and reports each one it drops,
    // instead of writing the rest over the first names.
    TEST(CollisionLayers, AStreamWithMoreNamesThanLayersReportsTheDroppedOnes)
    {
        VQ::SerializeContext context;
        VqPhysicsTest::ReflectCollisionTypes(&context);
        std::string xml = R"(<ObjectStream version="3">
	<Class name="CollisionLayers" version="1" type="{68E7CB59-29BC-4825-AE99-182D6421EE65}">
		<Class name="array" field="LayerNames" type="{698EF90D-3CBE-5E92-8F25-634F8553B6DA}">
)";
        // Writes L0 to L69. The table has room up to L63, so the six names L64 to L69 are too
        // many.
        for (int index = 0; index < 70; ++index)
        {
            xml += "\t\t\t<Class name=\"VQStd::string\" field=\"element\" value=\"L" + std::to_string(index) +
                "\" type=\"{03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9}\"/>\n";
        }
        xml += "\t\t</Class>\n\t</Class>\n</ObjectStream>\n";
        VqTest::RecordingTrace trace;
        CollisionLayers read;
        // The result is kept and checked after the names. Dropping the surplus is reported but
        // doesn't make the load fail.
        const bool loaded = VqPhysicsTest::LoadXml(context, xml, read);
        for (int index = 0; index < 64; ++index)
        {
            // Had the surplus wrapped round, entry 0 would read L64 here.
            EXPECT_EQ(read.GetName(CollisionLayer(VQ::u8(index))), "L" + std::to_string(index)) << index;
        }
        EXPECT_TRUE(loaded);
        std::vector<std::string> dropped;
        for (const std::string& error : trace.Errors())
        {
            // Other errors are passed over. From those that match, the text before the element
            // number is cut off, so that the checks below can compare the beginning.
            if (error.find("will not be added") != std::string::npos)
            {
                dropped.push_back(error.substr(error.find("Element ")));
            }
        }
        // 70 - 64 = 6. An ASSERT, because front() and back() on an empty vector are undefined.
        ASSERT_EQ(dropped.size(), 6u) << ::testing::PrintToString(trace.Errors());
        // rfind with position 0 can match only at the start of the text, which makes it a
        // starts-with test.
        EXPECT_EQ(dropped.front().rfind("Element 64 will not be added", 0), 0u) << dropped.front();
        EXPECT_EQ(dropped.back().rfind("Element 69 will not be added", 0), 0u) << dropped.back();
    }
} // namespace

namespace
{
    // A stored index past the last layer is corrupt data: it is reported and read as the default layer, instead
    // of a layer whose mask wraps onto another one (200 would collide as layer 8). Every index of a layer loads.
    TEST(CollisionLayer, AStoredIndexPastTheLastLayerIsReportedAndReadAsTheDefault)
    {
        VQ::SerializeContext context;
        VqPhysicsTest::ReflectCollisionTypes(&context);
        // Builds the stream of a single layer. The index is an int, written out as text, so a
        // value past the last layer reaches the loader without a CollisionLayer being made from it
        // first.
        const auto stream = [](int index)
        {
            return std::string(R"(<ObjectStream version="3">
	<Class name="CollisionLayer" version="1" type="{5AA459C8-2D92-46D2-9154-ED49EE4FE70E}">
		<Class name="unsigned char" field="Index" value=")") +
                std::to_string(index) + R"(" type=")" + VQ::VqTypeInfo<VQ::u8>::Uuid().ToFixedString().c_str() + R"("/>
	</Class>
</ObjectStream>
)";
        };
        // Each pair is the stored index and the index expected after loading. 63 is the last valid
        // one and 64 the first invalid one; 200 is far outside and would wrap to 200 - 192 = 8.
        for (const auto& [stored, read] : { std::pair{ 0, 0 }, std::pair{ 63, 63 }, std::pair{ 64, 0 }, std::pair{ 200, 0 } })
        {
            SCOPED_TRACE(stored);
            VqTest::RecordingTrace trace;
            // Starts at 3, which no case expects, so a load that left the layer untouched would
            // fail.
            CollisionLayer layer(VQ::u8(3));
            // The load succeeds for a bad index too, so the recorded error is the only sign of it.
            EXPECT_TRUE(VqPhysicsTest::LoadXml(context, stream(stored), layer));
            EXPECT_EQ(layer.GetIndex(), read);
            EXPECT_EQ(layer.GetMask(), VQ::u64(1) << read);
            // Stored and read are equal for 0 and 63, which must load without an error. 64 and 200
            // must give exactly one each.
            EXPECT_EQ(trace.Errors().size(), stored == read ? 0u : 1u) << ::testing::PrintToString(trace.Errors());
            // A layer constructed with index 200 asserts. Loading that index must report an error
            // and never get as far as that assert.
            EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
        }
    }
} // namespace

namespace
{
    using VqPhysics::CollisionLayer;
    using VqPhysics::CollisionLayers;

    // Names come from loaded data and editor text: a name that holds a zero byte, or one that a table entry
    // begins with, is another name; the last layer is found by name like any other and gives the top bit.
    TEST(CollisionLayers, NamesAreMatchedByAllTheirBytesUpToTheLastLayer)
    {
        CollisionLayers layers;
        layers.SetName(VQ::u64(5), "Water");
        // The length 6 is needed: built from the literal alone, the string would end at the zero
        // byte and hold just Wat.
        layers.SetName(VQ::u64(63), VQStd::string("Wat\0er", 6));
        VqTest::RecordingTrace trace;
        CollisionLayer found(VQ::u8(1));
        // Wat begins entry 5 and is also what entry 63 looks like up to its zero byte, so a
        // comparison that stops at a zero would wrongly match 63.
        EXPECT_FALSE(layers.TryGetLayer("Wat", found)) << "a prefix is no match";
        EXPECT_EQ(found.GetIndex(), 1u) << "a failed lookup leaves the layer";
        EXPECT_TRUE(layers.TryGetLayer(VQStd::string("Wat\0er", 6), found));
        EXPECT_EQ(found.GetIndex(), 63u);
        EXPECT_EQ(found.GetMask(), VQ::u64(1) << 63);
        EXPECT_EQ(layers.GetLayer("Water").GetIndex(), 5u);
        // Only the lookup of Wat failed, so there is one warning.
        EXPECT_EQ(trace.Warnings().size(), 1u) << ::testing::PrintToString(trace.Warnings());
        trace.Clear();
        const CollisionLayer past(VQ::u8(200));
        EXPECT_EQ(trace.Asserts().size(), 1u) << "an index past the last layer is reported";
        EXPECT_EQ(layers.GetName(past), "");
        layers.SetName(past, "Nowhere");
        // The search covers the table's own entries too: the name must not have landed in entry 8,
        // where 200 wraps to.
        EXPECT_FALSE(layers.TryGetLayer("Nowhere", found)) << "no entry was written outside the table";
    }
} // namespace

namespace
{
    using VqPhysics::CollisionGroup;
    using VqPhysics::CollisionGroups;
    using VqPhysics::CollisionLayer;
    using VqPhysics::CollisionLayers;

    //! Resolves names through its own table, an alias by resolving its target again; it may leave the bus as it answers.
    class AliasingBackEnd : public Physics::CollisionRequestBus::Handler
    {
    public:
        AliasingBackEnd() { BusConnect(); }
        ~AliasingBackEnd() override { BusDisconnect(); }
        CollisionLayer ResolveCollisionLayer(const VQStd::string& name) override
        {
            if (name == "Alias")
            {
                // Making a layer from a name asks the bus again, so this handler is entered a
                // second time before its first answer is finished. The inner call finds Water in
                // m_layers.
                return CollisionLayer(VQStd::string("Water"));
            }
            if (name == "Leaving")
            {
                // Disconnects while the bus is still calling it. The layer returned next must
                // reach the caller all the same, and the destructor later disconnects once more.
                BusDisconnect();
                return m_layers.GetLayer("Water");
            }
            // A name the table lacks gives layer 0 and one warning from the table.
            return m_layers.GetLayer(name);
        }
        CollisionGroup ResolveCollisionGroup(const VQStd::string&) override { return CollisionGroup::None; }
        CollisionGroup ResolveCollisionGroupById(const CollisionGroups::Id&) override { return CollisionGroup::None; }
        bool ShouldCollide(const Physics::ColliderConfiguration&, const Physics::ColliderConfiguration&) override { return false; }

        CollisionLayers m_layers;
    };

    // A back end answers from its own table, and may look a name up again, or leave the bus, from inside its answer.
    TEST(CollisionLayer, ABackEndThatResolvesAgainOrLeavesFromInsideItsAnswerIsHeardOnce)
    {
        VqTest::RecordingTrace trace;
        AliasingBackEnd backEnd;
        backEnd.m_layers.SetName(VQ::u64(63), "Water");
        backEnd.m_layers.SetName(VQ::u64(5), "Ground");
        EXPECT_EQ(CollisionLayer(VQStd::string("Ground")).GetIndex(), 5);
        // Alias leads to Water, and Water is entry 63.
        EXPECT_EQ(CollisionLayer(VQStd::string("Alias")).GetIndex(), 63);
        EXPECT_EQ(CollisionLayer(VQStd::string("Alias")).GetMask(), VQ::u64(1) << 63);
        EXPECT_EQ(CollisionLayer(VQStd::string("Nowhere")).GetIndex(), 0) << "an unknown name is the default layer";
        // Ground and both Alias lookups were found, so Nowhere accounts for the single warning.
        EXPECT_EQ(trace.Warnings().size(), 1u) << "the back end's table warned of the unknown name";
        EXPECT_EQ(CollisionLayer(VQStd::string("Leaving")).GetIndex(), 63);
        // Ground gave 5 earlier. The object is still alive, but it left the bus while answering
        // Leaving, so the lookup falls back to layer 0.
        EXPECT_EQ(CollisionLayer(VQStd::string("Ground")).GetIndex(), 0) << "no back end answers any more";
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace
