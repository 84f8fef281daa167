/*
 * Follows input stream layouts from semantic text and builder calls to a finalised, hashed and
 * stored description. A channel joins a semantic to a format, a byte offset and a buffer index,
 * and Finalize hashes the whole layout, after checking it when validation is on. The builder works
 * out offsets and strides and refuses what does not fit; the closing tests feed overfull stored
 * layouts through JSON and XML. Validation is a global switch that tests turn on through a scope
 * object, and the fixture's trace keeps reports until it is cleared.
 */
#include <Lumora/RHI.Reflect/InputStreamLayoutBuilder.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include "ReflectedRecordTest.h"

#include <Tests/Common/CollidingNames.h>

#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>

#include <limits>

namespace InputStreamLayoutTests
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;

    // Turns validation on for the rest of the enclosing scope, also when an ASSERT leaves the test
    // early. It must be a named local, since a temporary would switch validation off again at the
    // end of its statement. The destructor sets false instead of restoring an earlier value, so it
    // suits tests that start with validation off, and scopes should not be nested.
    struct ValidationOn
    {
        ValidationOn() { Validation::s_isEnabled = true; }
        ~ValidationOn() { Validation::s_isEnabled = false; }
    };

    // Builds the layout most tests start from, not yet finalised. Position fills bytes 0 to 11 and
    // UV bytes 12 to 19 of a 32-byte element, which leaves 12 bytes free; a later test puts a
    // NORMAL at offset 20 that ends exactly at the stride.
    InputStreamLayout PositionUv()
    {
        InputStreamLayout layout;
        layout.SetTopology(PrimitiveTopology::TriangleList);
        layout.AddStreamBuffer(StreamBufferDescriptor(StreamStepFunction::PerVertex, 1, 32));
        layout.AddStreamChannel(StreamChannelDescriptor(ShaderSemantic("POSITION"), Format::R32G32B32_FLOAT, 0, 0));
        layout.AddStreamChannel(StreamChannelDescriptor(ShaderSemantic("UV"), Format::R32G32_FLOAT, 12, 0));
        return layout;
    }

    class InputStreamLayoutTest : public RhiTest::ReflectedRecordTest
    {
    protected:
        void SetUp() override
        {
            // The tests that store and load layouts need the nested types registered too: a layout
            // holds channels and buffers, and a channel holds a semantic and a format.
            ReflectFormatEnums(&m_serialize);
            ShaderSemantic::Reflect(&m_serialize);
            StreamChannelDescriptor::Reflect(&m_serialize);
            StreamBufferDescriptor::Reflect(&m_serialize);
            InputStreamLayout::Reflect(&m_serialize);
        }
    };

    // Parse takes the longest run of digits at the end as the index and leaves the rest as the
    // name. UV1A2 therefore splits into UV1A and 2, the inner digit staying in the name; text
    // without trailing digits gets index 0, and text made of digits alone gets an empty name.
    TEST_F(InputStreamLayoutTest, SemanticsParseAndPrint)
    {
        struct Case
        {
            const char* m_text;
            const char* m_name;
            uint32_t m_index;
        };
        const Case cases[] = {
            { "TEXCOORD3", "TEXCOORD", 3 }, { "POSITION", "POSITION", 0 }, { "42", "", 42 }, { "", "", 0 }, { "UV1A2", "UV1A", 2 },
        };
        for (const Case& c : cases)
        {
            const ShaderSemantic semantic = ShaderSemantic::Parse(c.m_text);
            EXPECT_EQ(semantic.m_name, VQ::Name(c.m_name)) << c.m_text;
            EXPECT_EQ(semantic.m_index, c.m_index) << c.m_text;
        }
        // Checked before the next construction, which asserts on purpose: Parse strips the
        // trailing digits itself and so does not trigger that assert.
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_EQ(ShaderSemantic("NORMAL").ToString(), "NORMAL0");
        EXPECT_EQ(ShaderSemantic::Parse("COLOR12").ToString(), "COLOR12");
        EXPECT_EQ(ShaderSemantic("UV", 1), ShaderSemantic::Parse("UV1"));
        EXPECT_NE(ShaderSemantic("UV", 1).GetHash(0), ShaderSemantic("UV", 2).GetHash(0));

        // The constructor does not split the text. It reports a name ending in digits but keeps it
        // whole, so this semantic is UV1 with index 0 and not UV with index 1.
        const ShaderSemantic kept(VQ::Name("UV1"), 0);
        EXPECT_EQ(kept.m_name, VQ::Name("UV1"));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Name should not end with numeric characters. Use ShaderSemantic::Parse()." });
    }

    TEST_F(InputStreamLayoutTest, SemanticsWhoseNamesShareAHashDiffer)
    {
        // Equality must compare the names themselves: a comparison by name hash alone would take
        // these two for the same semantic.
        const VqTest::CollidingNames names;
        EXPECT_FALSE(ShaderSemantic(names.First(), 1) == ShaderSemantic(names.Second(), 1));
        EXPECT_TRUE(ShaderSemantic(names.First(), 1) == ShaderSemantic(names.First(), 1));
    }

    // Covers both ways in, parsed text and the constructors taking a std::size_t. The long run of
    // nines does not fit 64 bits either, so the digits themselves must be read with an overflow
    // check. The shifted values need a std::size_t of 64 bits.
    TEST_F(InputStreamLayoutTest, SemanticIndicesBeyond32BitsAreReportedNotWrapped)
    {
        // Cut to 32 bits, these would name TEXCOORD1 and bind another channel's data; saturated and reported instead.
        const ShaderSemantic parsed[] = {
            ShaderSemantic::Parse("TEXCOORD4294967297"),
            ShaderSemantic::Parse("TEXCOORD99999999999999999999999"),
            ShaderSemantic(VQ::Name("TEXCOORD"), (std::size_t(1) << 32) + 1),
            ShaderSemantic(std::string_view("TEXCOORD"), (std::size_t(1) << 32) + 1),
        };
        for (const ShaderSemantic& semantic : parsed)
        {
            EXPECT_EQ(semantic.m_name, VQ::Name("TEXCOORD"));
            EXPECT_EQ(semantic.m_index, std::numeric_limits<uint32_t>::max());
            EXPECT_NE(semantic, ShaderSemantic::Parse("TEXCOORD1"));
        }
        // One error for each input. The count is compared again after the two parses below, which
        // shows that these add none.
        EXPECT_EQ(m_trace.Errors().size(), std::size(parsed));
        EXPECT_TRUE(m_trace.Asserts().empty());
        // The largest index is valid and gives the same number as a saturated one, so only the
        // error tells them apart. Leading zeros do not count towards the limit: 0004 is 4.
        EXPECT_EQ(ShaderSemantic::Parse("TEXCOORD4294967295").m_index, std::numeric_limits<uint32_t>::max());
        EXPECT_EQ(ShaderSemantic::Parse("TEXCOORD0004").m_index, 4u);
        EXPECT_EQ(m_trace.Errors().size(), std::size(parsed));
    }

    TEST_F(InputStreamLayoutTest, LayoutsHashTheirDescription)
    {
        InputStreamLayout a = PositionUv();
        InputStreamLayout b = PositionUv();
        ASSERT_TRUE(a.Finalize());
        ASSERT_TRUE(b.Finalize());
        EXPECT_TRUE(a.IsFinalized());
        EXPECT_EQ(a.GetHash(), b.GetHash());
        EXPECT_EQ(a, b);

        InputStreamLayout swapped;
        swapped.SetTopology(PrimitiveTopology::TriangleList);
        swapped.AddStreamBuffer(StreamBufferDescriptor(StreamStepFunction::PerVertex, 1, 32));
        // Same two channels, opposite order. Order is part of the description, so neither the hash
        // nor equality may treat the channels as a set.
        swapped.AddStreamChannel(a.GetStreamChannels()[1]);
        swapped.AddStreamChannel(a.GetStreamChannels()[0]);
        ASSERT_TRUE(swapped.Finalize());
        EXPECT_NE(swapped.GetHash(), a.GetHash());
        EXPECT_NE(swapped, a);

        InputStreamLayout strided = PositionUv();
        strided.Clear();
        EXPECT_FALSE(strided.IsFinalized());
        strided = PositionUv();
        // No channel reads this second buffer, yet it must change the hash: buffers count by
        // themselves and not through the channels that use them.
        strided.AddStreamBuffer(StreamBufferDescriptor(StreamStepFunction::PerInstance, 1, 16));
        ASSERT_TRUE(strided.Finalize());
        EXPECT_NE(strided.GetHash(), a.GetHash());
    }

    TEST_F(InputStreamLayoutTest, ValidationRefusesMissingBuffersAndTopology)
    {
        // This has to run before the ValidationOn below, because it shows that an undefined
        // topology passes while validation is off.
        InputStreamLayout undefined = PositionUv();
        undefined.SetTopology(PrimitiveTopology::Undefined);
        EXPECT_TRUE(undefined.Finalize()) << "without validation every layout finalizes";

        ValidationOn validation;
        InputStreamLayout dangling = PositionUv();
        // Buffer index 1 is one past the end, as PositionUv adds a single buffer with index 0.
        dangling.AddStreamChannel(StreamChannelDescriptor(ShaderSemantic("TEXCOORD", 2), Format::R32G32_FLOAT, 0, 1));
        EXPECT_FALSE(dangling.Finalize());
        EXPECT_FALSE(dangling.IsFinalized());
        InputStreamLayout noTopology = PositionUv();
        noTopology.SetTopology(PrimitiveTopology::Undefined);
        EXPECT_FALSE(noTopology.Finalize());
        // Indices past the int range are named as they are stored.
        InputStreamLayout farOff = PositionUv();
        farOff.AddStreamChannel(StreamChannelDescriptor(ShaderSemantic("COLOR", 0x80000000u), Format::R32_FLOAT, 0, 0xFFFFFFFFu));
        EXPECT_FALSE(farOff.Finalize());
        // The trace has not been cleared since the start, so the list holds one error for each of
        // the three refusals, in call order. 0x80000000 must print as 2147483648, which a signed
        // conversion would turn into a negative number.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "InputStreamLayout: Channel TEXCOORD[2] references buffer index 1 which does not exist.",
                                        "InputStreamLayout: Topology is undefined.",
                                        "InputStreamLayout: Channel COLOR[2147483648] references buffer index 4294967295 which does not exist." }));
    }

    // A finalised layout changed afterwards (a topology set, a channel or a buffer added) kept its hash and still
    // counted as finalised, and so did one whose next Finalize was refused: pipeline states are cached by that hash,
    // so the changed description was taken for the one hashed before it. A change, and a refused Finalize, now leave
    // the layout unfinalised until it is finalised again.
    TEST_F(InputStreamLayoutTest, AChangedOrRefusedLayoutIsNoLongerFinalized)
    {
        const struct
        {
            const char* m_what;
            // A plain function pointer is enough because the lambdas below capture nothing.
            void (*m_change)(InputStreamLayout&);
        } cases[] = {
            { "topology", [](InputStreamLayout& layout) { layout.SetTopology(PrimitiveTopology(7)); } },
            { "channel",
                [](InputStreamLayout& layout)
                { layout.AddStreamChannel(StreamChannelDescriptor(ShaderSemantic("NORMAL"), Format::R32G32B32_FLOAT, 20, 0)); } },
            { "buffer", [](InputStreamLayout& layout) { layout.AddStreamBuffer(StreamBufferDescriptor(StreamStepFunction::PerInstance, 1, 16)); } },
        };
        InputStreamLayout original = PositionUv();
        ASSERT_TRUE(original.Finalize());
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // A fresh copy of the finalised layout for each case, so that one change cannot hide
            // behind the one before.
            InputStreamLayout layout = original;
            c.m_change(layout);
            EXPECT_FALSE(layout.IsFinalized());
            // The layout can be finalised again after a change, and the new hash must differ from
            // the old one, or a cache keyed by the hash would still mix up the two descriptions.
            ASSERT_TRUE(layout.Finalize());
            EXPECT_NE(layout.GetHash(), original.GetHash());
        }

        // Needed for the refusal below: without validation, Finalize would accept the channel that
        // points at the missing buffer 1.
        ValidationOn validation;
        InputStreamLayout refused = PositionUv();
        ASSERT_TRUE(refused.Finalize());
        refused.AddStreamChannel(StreamChannelDescriptor(ShaderSemantic("TEXCOORD", 2), Format::R32G32_FLOAT, 0, 1));
        refused.Finalize();
        EXPECT_FALSE(refused.IsFinalized()) << "a refused Finalize leaves no hash of an earlier description";
        m_trace.Clear();
    }

    // The offset of a channel is the sum of the channels and paddings before it in the same
    // buffer, and the stride is the sum at the end. In the first buffer 12 + 12 + 4 gives offsets
    // 0, 12 and 24 and stride 28; in the second, 4 bytes of padding put the 4-byte UV at offset 4
    // and make the stride 8.
    TEST_F(InputStreamLayoutTest, BuilderCountsOffsetsAndStrides)
    {
        InputStreamLayoutBuilder builder;
        builder.AddBuffer()
            ->Channel("POSITION", Format::R32G32B32_FLOAT)
            ->Channel("NORMAL", Format::R32G32B32_FLOAT)
            ->Channel(ShaderSemantic("COLOR"), Format::R8G8B8A8_UNORM);
        builder.AddBuffer(StreamStepFunction::PerInstance, 2)->Padding(4)->Channel("UV1", Format::R16G16_FLOAT);
        const InputStreamLayout layout = builder.End();
        // End hands back a layout that is already finalised, with TriangleList as topology when
        // none was set.
        EXPECT_TRUE(layout.IsFinalized());
        EXPECT_EQ(layout.GetTopology(), PrimitiveTopology::TriangleList);
        ASSERT_EQ(layout.GetStreamBuffers().size(), 2u);
        EXPECT_EQ(layout.GetStreamBuffers()[0].m_byteStride, 28u);
        EXPECT_EQ(layout.GetStreamBuffers()[1].m_byteStride, 8u);
        EXPECT_EQ(layout.GetStreamBuffers()[1].m_stepFunction, StreamStepFunction::PerInstance);
        EXPECT_EQ(layout.GetStreamBuffers()[1].m_stepRate, 2u);
        const uint32_t offsets[] = { 0, 12, 24, 4 };
        const uint32_t buffers[] = { 0, 0, 0, 1 };
        ASSERT_EQ(layout.GetStreamChannels().size(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(layout.GetStreamChannels()[i].m_byteOffset, offsets[i]) << i;
            EXPECT_EQ(layout.GetStreamChannels()[i].m_bufferIndex, buffers[i]) << i;
        }
        // The text form of Channel parses its semantic, so UV1 became UV with index 1.
        EXPECT_EQ(layout.GetStreamChannels()[3].m_semantic, ShaderSemantic("UV", 1));

        // Begin drops the buffers and channels of the layout built before, so the builder can be
        // used again.
        builder.Begin();
        const InputStreamLayout empty = builder.End();
        EXPECT_TRUE(empty.GetStreamBuffers().empty());
        EXPECT_EQ(empty.GetTopology(), PrimitiveTopology::TriangleList);
    }

    TEST_F(InputStreamLayoutTest, BuilderRefusesBeyondCapacity)
    {
        InputStreamLayoutBuilder builder;
        builder.SetTopology(PrimitiveTopology::PointList);
        InputStreamLayoutBuilder::BufferDescriptorBuilder* first = builder.AddBuffer();
        // Indices 0 to 16 make 17 channels, one more than the 16 a layout holds.
        for (int i = 0; i < 17; ++i)
        {
            first->Channel(ShaderSemantic("ATTR", i), Format::R32_FLOAT);
        }
        // Eleven more buffers bring the total to 12, the limit; the AddBuffer after the loop asks
        // for a thirteenth.
        for (int i = 1; i < 12; ++i)
        {
            builder.AddBuffer();
        }
        // A refused AddBuffer still returns an object to chain on, so call chains need no null
        // check. The channel put on it is dropped without a second report.
        builder.AddBuffer()->Channel("LOST", Format::R32_FLOAT);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "InputStreamLayoutBuilder: No space to add stream channel.",
                                        "InputStreamLayoutBuilder: No space to add stream buffer." }));
        const InputStreamLayout layout = builder.End();
        EXPECT_EQ(layout.GetStreamBuffers().size(), 12u);
        EXPECT_EQ(layout.GetStreamChannels().size(), 16u);
        // 16 channels of 4 bytes: the refused seventeenth did not widen the element.
        EXPECT_EQ(layout.GetStreamBuffers()[0].m_byteStride, 64u);
        EXPECT_EQ(layout.GetTopology(), PrimitiveTopology::PointList);
    }

    // The limit of 16 channels applies to the layout as a whole. Two buffers with 9 channels each
    // stay below it alone but ask for 18 together, so the last two of the second buffer are
    // refused and it keeps 7, which makes a stride of 7 * 4 = 28.
    TEST_F(InputStreamLayoutTest, BuilderRefusesChannelsBeyondWhatTheLayoutHoldsAcrossBuffers)
    {
        InputStreamLayoutBuilder builder;
        for (int buffer = 0; buffer < 2; ++buffer)
        {
            InputStreamLayoutBuilder::BufferDescriptorBuilder* channels = builder.AddBuffer();
            for (int i = 0; i < 9; ++i)
            {
                channels->Channel(ShaderSemantic(buffer == 0 ? "FIRST" : "SECOND", i), Format::R32_FLOAT);
            }
        }
        const InputStreamLayout layout = builder.End();
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>(2, "InputStreamLayoutBuilder: No space to add stream channel."));
        EXPECT_TRUE(m_trace.Asserts().empty());
        ASSERT_EQ(layout.GetStreamChannels().size(), 16u);
        // The refused channels take no room in an element: every channel the layout holds lies inside its buffer's stride.
        EXPECT_EQ(layout.GetStreamBuffers()[1].m_byteStride, 28u);
        for (const StreamChannelDescriptor& channel : layout.GetStreamChannels())
        {
            EXPECT_LT(channel.m_byteOffset, layout.GetStreamBuffers()[channel.m_bufferIndex].m_byteStride);
        }

        // Begin starts the count again.
        builder.Begin();
        m_trace.Clear();
        builder.AddBuffer()->Channel("POSITION", Format::R32G32B32_FLOAT);
        EXPECT_EQ(builder.End().GetStreamChannels().size(), 1u);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // The first channel takes 12 bytes. Padding by 0xFFFFFFFF would wrap the sum to 11, so it is
    // refused and LAST lands at 12, giving stride 16. Padding by 0xFFFFFFF0 fits and reaches
    // 0xFFFFFFFC, where 16 more bytes do not. Padding by 0xFFFFFFEF reaches 0xFFFFFFFB, and 4 more
    // bytes end exactly at the limit, which is still allowed.
    TEST_F(InputStreamLayoutTest, BuilderRefusesAnElementPast32Bits)
    {
        struct Case
        {
            const char* m_label;
            uint32_t m_padding;
            Format m_format;
            uint32_t m_stride;
            std::size_t m_channels;
            std::vector<std::string> m_errors;
        };
        const std::string tooLarge = "InputStreamLayoutBuilder: An element of stream buffer 0 would exceed 4294967295 bytes.";
        const Case cases[] = {
            { "padding that wraps", 0xFFFFFFFFu, Format::R32_FLOAT, 16u, 2u, { tooLarge } },
            { "channel that wraps", 0xFFFFFFF0u, Format::R32G32B32A32_FLOAT, 0xFFFFFFFCu, 1u, { tooLarge } },
            { "channel that ends at the limit", 0xFFFFFFEFu, Format::R32_FLOAT, 0xFFFFFFFFu, 2u, {} },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            m_trace.Clear();
            InputStreamLayoutBuilder builder;
            // The chain goes on after a refusal: a refused padding does not stop the channel
            // behind it from being added.
            builder.AddBuffer()->Channel("POSITION", Format::R32G32B32_FLOAT)->Padding(c.m_padding)->Channel("LAST", c.m_format);
            const InputStreamLayout layout = builder.End();
            EXPECT_EQ(m_trace.Errors(), c.m_errors);
            // What was refused takes no room: the stride is what the kept channels and paddings add up to.
            ASSERT_EQ(layout.GetStreamBuffers().size(), 1u);
            EXPECT_EQ(layout.GetStreamBuffers()[0].m_byteStride, c.m_stride);
            EXPECT_EQ(layout.GetStreamChannels().size(), c.m_channels);
            for (const StreamChannelDescriptor& channel : layout.GetStreamChannels())
            {
                EXPECT_LT(channel.m_byteOffset, layout.GetStreamBuffers()[0].m_byteStride);
            }
        }
    }

    // The type ids, class names and field names are written out because stored data depends on
    // them; renaming a field or changing an id in the reflection code must show up here.
    TEST_F(InputStreamLayoutTest, StoredLayoutsAndRoundTrips)
    {
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{C6FFF25F-FE52-4D08-8D96-D04C14048816}")), (ClassLayout{ "ShaderSemantic", 1, { "m_name", "m_index" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{F1295422-9505-45EF-9E0D-47839B755F8C}")),
            (ClassLayout{ "StreamBufferDescriptor", 1, { "m_stepFunction", "m_stepRate", "m_byteStride" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{BF99DCBE-C30B-443A-A92C-B07EE6F0FB1D}")),
            (ClassLayout{ "StreamChannelDescriptor", 1, { "m_semantic", "m_format", "m_byteOffset", "m_bufferIndex" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{2F628C89-76F7-458C-9DCE-2A2FFD4530E1}")),
            (ClassLayout{ "InputStreamLayout", 3, { "m_topology", "m_streamChannels", "m_streamBuffers", "m_hash" } }));

        InputStreamLayout layout = PositionUv();
        ASSERT_TRUE(layout.Finalize());
        // Equality is checked without finalising the loaded copies. The hash is one of the stored
        // fields, so it comes back with the rest.
        for (const InputStreamLayout& loaded : RoundTrips(layout))
        {
            EXPECT_EQ(loaded, layout);
        }
        InputStreamLayout fromJson;
        ASSERT_TRUE(LoadJson(StoreJson(layout), fromJson));
        EXPECT_EQ(fromJson, layout);

        VQ::BehaviorContext behavior;
        ShaderSemantic::Reflect(&behavior);
        VQ::BehaviorClass* script = behavior.FindClassByReflectedName("ShaderSemantic");
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->m_constructors.size(), 4u);
        EXPECT_NE(script->FindPropertyByReflectedName("name"), nullptr);
        EXPECT_NE(script->FindPropertyByReflectedName("index"), nullptr);
        EXPECT_EQ(script->m_methods.count("ToString"), 1u);
    }
} // namespace InputStreamLayoutTests

namespace InputStreamLayoutTests
{
    // A stored layout is outside input: one that lists more channels or buffers than a layout holds must load no
    // more than the layout holds, and say so, instead of writing past the storage or passing for whole.
    TEST_F(InputStreamLayoutTest, AStoredLayoutListingMoreThanItHoldsLoadsWhatFits)
    {
        // Builds the JSON of a layout in which the list named by key holds the given number of
        // copies of element. The other list gets one ordinary entry, so that a report can be put
        // down to the overfull list.
        const auto repeat = [](const std::string& key, const std::string& element, uint32_t times)
        {
            std::string list;
            for (uint32_t i = 0; i < times; ++i)
            {
                list += (i == 0 ? "" : ",") + element;
            }
            const std::string channel =
                R"({"m_semantic":{"m_name":"POSITION","m_index":0},"m_format":"R32G32B32_FLOAT","m_byteOffset":0,"m_bufferIndex":0})";
            const std::string buffer = R"({"m_stepFunction":1,"m_stepRate":1,"m_byteStride":32})";
            return std::string(R"({"m_topology":6,"m_streamChannels":[)") + (key == "m_streamChannels" ? list : channel) +
                R"(],"m_streamBuffers":[)" + (key == "m_streamBuffers" ? list : buffer) + R"(],"m_hash":5})";
        };
        const std::string channel =
            R"({"m_semantic":{"m_name":"POSITION","m_index":0},"m_format":"R32G32B32_FLOAT","m_byteOffset":0,"m_bufferIndex":0})";
        const std::string buffer = R"({"m_stepFunction":1,"m_stepRate":1,"m_byteStride":32})";
        // One more than the limit is the smallest list that does not fit, which catches a bound
        // that is off by one.
        for (const auto& [key, times] : { std::pair<std::string, uint32_t>{ "m_streamChannels", MaxStreamChannels + 1 },
                 std::pair<std::string, uint32_t>{ "m_streamBuffers", MaxStreamBuffers + 1 } })
        {
            SCOPED_TRACE(key);
            const std::string json = repeat(key, key == "m_streamChannels" ? channel : buffer, times);
            InputStreamLayout loaded;
            m_trace.Clear();
            // The result is not checked, because the test does not fix whether a shortened load
            // counts as a success. What it demands is that the limits hold and that something is
            // reported.
            LoadJson(json, loaded);
            EXPECT_LE(loaded.GetStreamChannels().size(), MaxStreamChannels);
            EXPECT_LE(loaded.GetStreamBuffers().size(), MaxStreamBuffers);
            EXPECT_FALSE(m_trace.Reports().empty()) << "a stored layout cut short is reported";
        }

        // The object stream's text form, with the one buffer's element written 13 times.
        InputStreamLayout layout = PositionUv();
        ASSERT_TRUE(layout.Finalize());
        const std::string xml = Save(layout, VQ::DataStream::StreamXml);
        // Finds the container by its field name, steps past the end of its opening tag and takes
        // the next Class element, which is the single buffer of PositionUv.
        const std::size_t open = xml.find("field=\"m_streamBuffers\"");
        ASSERT_NE(open, std::string::npos) << xml;
        const std::size_t first = xml.find("<Class", xml.find('>', open) + 1);
        // A buffer's fields are written as empty elements: the element ends at the first closing tag.
        const std::size_t last = xml.find("</Class>", first) + 8;
        std::string many = xml.substr(0, first);
        // The loop includes the limit itself and so writes MaxStreamBuffers + 1 elements between
        // the untouched head and tail of the text.
        for (uint32_t i = 0; i <= MaxStreamBuffers; ++i)
        {
            many += xml.substr(first, last - first);
        }
        many += xml.substr(last);
        InputStreamLayout loaded;
        m_trace.Clear();
        Load(many, loaded);
        EXPECT_LE(loaded.GetStreamBuffers().size(), MaxStreamBuffers);
        EXPECT_FALSE(m_trace.Reports().empty());
    }
} // namespace InputStreamLayoutTests
