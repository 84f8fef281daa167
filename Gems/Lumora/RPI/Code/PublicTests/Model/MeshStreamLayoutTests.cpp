/*
 * Checks how a ModelLod matches the channels of a shader input contract to the streams of a mesh,
 * and what it reports when it can't. Each LOD test builds a small mesh through the fixture,
 * describes the shader side with Required and Optional, and compares the bound stream indices, the
 * input layout, the tangent bitmask or the option values. Stream indices follow the order in which
 * a test lists its streams, so reordering a list changes the expected numbers. Dummy views stay on
 * the mesh between calls, which is why several tests call twice on one LOD. The last test
 * exercises the bitmask on its own.
 */
#include <Tests/RPI/ModelRuntimeFixture.h>

#include <Lumora/RPI.Public/Model/UvStreamTangentBitmask.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroup.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupLayout.h>

#include <RHI/ValidationScope.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RpiTest
{
    using VQ::RHI::Format;
    using VQ::RHI::ShaderSemantic;
    using Channel = ShaderInputContract::StreamChannelInfo;

    // Parse splits the text into name and index; a semantic without digits gets index 0, which is
    // why messages show 'NORMAL0' for "NORMAL". The last member stays a default option index, as a
    // required channel has no bound indicator.
    Channel Required(const char* semantic, uint32_t components = 2)
    {
        return Channel{ ShaderSemantic::Parse(semantic), components, false, {} };
    }
    // optionIndex is the shader option that CheckOptionalStreams sets to 1 or 0 for this channel.
    // Tests that only bind streams still pass one, but don't look at the option.
    Channel Optional(const char* semantic, uint32_t optionIndex, uint32_t components = 2)
    {
        return Channel{ ShaderSemantic::Parse(semantic), components, true, ShaderOptionIndex(optionIndex) };
    }

    // Helpers that turn short stream and channel lists into a LOD and a contract. Each test has
    // one mesh per LOD, so mesh index 0 is the valid one.
    class MeshStreamLayoutTest : public ModelRuntimeTest
    {
    protected:
        //! A LOD of one mesh with the streams.
        VQ::Data::Instance<ModelLod> LodOf(const std::vector<StreamSource>& streams)
        {
            MeshDescription mesh;
            mesh.m_streams = streams;
            const Asset<ModelLodAsset> lodAsset = Lod({ mesh });
            VQ::Data::Instance<ModelLod> lod = ModelLod::FindOrCreate(lodAsset, ModelOf({ lodAsset }));
            // EXPECT rather than ASSERT, because gtest's fatal assertions need a function
            // returning void. A failed creation is reported here and the null instance still goes
            // back to the test.
            EXPECT_TRUE(lod);
            return lod;
        }
        static ShaderInputContract Contract(const std::vector<Channel>& channels)
        {
            ShaderInputContract contract;
            contract.m_streamChannels.assign(channels.begin(), channels.end());
            return contract;
        }
        // Position in the result is the channel's place in the contract; the value is the stream
        // index on the mesh. A plain vector lets one EXPECT_EQ compare the whole binding and print
        // it on failure.
        static std::vector<int> Indices(const VQ::RHI::StreamBufferIndices& indices)
        {
            std::vector<int> result;
            for (uint8_t i = 0; i < indices.Size(); ++i)
            {
                result.push_back(indices.GetIndex(i));
            }
            return result;
        }
        static StreamSource Uv(const char* semantic, const char* customName = "")
        {
            // Two 32-bit floats give the 8-byte stride, and match the default of two components in
            // Required and Optional.
            return Stream(semantic, customName, Format::R32G32_FLOAT, 8);
        }
    };

    TEST_F(MeshStreamLayoutTest, UvInputsFollowOverridesThenUvNamesThenSemanticsThenTheDefaultUv)
    {
        // Custom names deliberately disagree with semantics: the stream called N is UV1 at index
        // 2, while the UV0 semantic sits at index 1. A match by name and a match by semantic
        // therefore give different numbers.
        const VQ::Data::Instance<ModelLod> lod = LodOf({ Stream("POSITION"), Uv("UV0"), Uv("UV1", "N"), Uv("UV2", "detail") });
        const MaterialUvNameMap uvNames = { UvNamePair(ShaderSemantic("UV", 0), VQ::Name("N")),
            UvNamePair(ShaderSemantic("UV", 1), VQ::Name()), UvNamePair(ShaderSemantic("UV", 3), VQ::Name("missing")) };
        struct Case
        {
            const char* m_name;
            const char* m_channel;
            MaterialModelUvOverrideMap m_overrides;
            // Expected index in the stream list above; -1 stands for the end iterator, meaning no
            // match.
            int m_stream;
        };
        const Case cases[] = {
            { "the UV name wins over the semantic", "UV0", {}, 2 },
            { "an override by semantic text", "UV0", { { ShaderSemantic("UV", 0), VQ::Name("UV1") } }, 2 },
            { "an override by custom name", "UV0", { { ShaderSemantic("UV", 0), VQ::Name("detail") } }, 3 },
            { "an unknown override falls back to the UV name", "UV0", { { ShaderSemantic("UV", 0), VQ::Name("nothing") } }, 2 },
            { "an empty UV name goes by semantic", "UV1", {}, 2 },
            // UV3 has no stream: the default UV, which the first pair names (the stream called N).
            { "an unmatched UV input gets the default UV", "UV3", {}, 2 },
            { "not a UV input: by semantic", "POSITION", {}, 0 },
            { "not a UV input and missing: the end", "NORMAL", {}, -1 },
        };
        // The two fallbacks differ here: the first UV stream is index 1, by stream order, while
        // the default UV is index 2, because the first name pair asks for N.
        const auto firstUv = lod->FindFirstUvStreamFromMesh(0);
        const auto defaultUv = lod->FindDefaultUvStream(0, uvNames);
        const auto begin = lod->GetMeshes()[0].m_streamInfo.begin();
        EXPECT_EQ(firstUv - begin, 1);
        EXPECT_EQ(defaultUv - begin, 2);
        for (const Case& c : cases)
        {
            const auto found = lod->FindMatchingStream(0, c.m_overrides, uvNames, Required(c.m_channel), defaultUv, firstUv, nullptr);
            const auto end = lod->GetMeshes()[0].m_streamInfo.end();
            // End is tested before subtracting, since its distance from begin would be 4 here and
            // look like a stream index instead of a miss.
            EXPECT_EQ(found == end ? -1 : static_cast<int>(found - begin), c.m_stream) << c.m_name;
        }
        // With no UV names there is no pair to take a default from, so the result is the end even
        // though the mesh has UV streams.
        EXPECT_EQ(lod->FindDefaultUvStream(0, {}), lod->GetMeshes()[0].m_streamInfo.end());
    }

    TEST_F(MeshStreamLayoutTest, TheLayoutBindsEachChannelAndRecordsWhichUvInputsUseTheFirstUvStream)
    {
        const VQ::Data::Instance<ModelLod> lod = LodOf({ Stream("POSITION"), Uv("UV0"), Uv("UV1", "N") });
        VqTest::Rhi::ValidationScope validation;
        const MaterialUvNameMap uvNames = { UvNamePair(ShaderSemantic("UV", 0), VQ::Name("N")), UvNamePair(ShaderSemantic("UV", 1), VQ::Name()) };
        // UV0 is fed by the stream named N (not the first UV stream); UV1 by its own semantic (also N's stream).
        const ShaderInputContract contract = Contract({ Required("POSITION", 3), Required("UV0"), Required("UV1") });
        VQ::RHI::InputStreamLayout layout;
        VQ::RHI::StreamBufferIndices indices;
        UvStreamTangentBitmask bitmask;
        bitmask.ApplyTangent(3); // reset by the call
        ASSERT_TRUE(lod->GetStreamsForMesh(layout, indices, &bitmask, contract, 0, {}, uvNames));
        // Two channels may share a stream: both UV inputs bind index 2. The layout still gets one
        // entry per channel, hence three buffers for two distinct streams.
        EXPECT_EQ(Indices(indices), (std::vector<int>{ 0, 2, 2 }));
        ASSERT_EQ(layout.GetStreamBuffers().size(), 3u);
        EXPECT_EQ(layout.GetStreamBuffers()[1].m_byteStride, 8u);
        // Two UV inputs were applied; had the earlier ApplyTangent(3) survived, the count would be
        // 3. Both read as unassigned because stream 2 isn't the first UV stream, which is index 1.
        EXPECT_EQ(bitmask.GetUvStreamCount(), 2u);
        EXPECT_EQ(bitmask.GetTangentAtUv(0), UvStreamTangentBitmask::UnassignedTangent);
        EXPECT_EQ(bitmask.GetTangentAtUv(1), UvStreamTangentBitmask::UnassignedTangent);

        // Without UV names the UV0 input takes the first UV stream.
        ASSERT_TRUE(lod->GetStreamsForMesh(layout, indices, &bitmask, Contract({ Required("UV0") }), 0, {}, { UvNamePair(ShaderSemantic("UV", 0), VQ::Name()) }));
        // A count of 1 in the top four bits and tangent 0 in the lowest slot: the empty name sends
        // UV0 to its semantic, stream 1, which is the first UV stream.
        EXPECT_EQ(bitmask.GetFullTangentBitmask(), 1u << 28);
    }

    TEST_F(MeshStreamLayoutTest, MissingOptionalChannelsShareOneDummyViewThatStaysOnTheMesh)
    {
        const VQ::Data::Instance<ModelLod> lod = LodOf({ Stream("POSITION") });
        VqTest::Rhi::ValidationScope validation;
        // No UV names are passed below, so UV0 isn't treated as a UV input and has no default UV
        // to fall back on. It takes the dummy view just as TANGENT does.
        const ShaderInputContract contract = Contract({ Optional("UV0", 0), Required("POSITION", 3), Optional("TANGENT", 1, 4) });
        // Layout and indices are new in each pass, but the mesh is the same. The second pass must
        // find the dummy at index 1; adding another would make three views.
        for (int call = 0; call < 2; ++call)
        {
            VQ::RHI::InputStreamLayout layout;
            VQ::RHI::StreamBufferIndices indices;
            ASSERT_TRUE(lod->GetStreamsForMesh(layout, indices, nullptr, contract, 0)) << call;
            EXPECT_EQ(Indices(indices), (std::vector<int>{ 1, 0, 1 })) << call;
            const ModelLod::Mesh& mesh = lod->GetMeshes()[0];
            EXPECT_EQ(mesh.GetDummyStreamBufferIndex(), 1) << call;
            ASSERT_EQ(mesh.GetStreamBufferViews().size(), 2u) << call;
            // On the index buffer, reading nothing, with the stride of four floats.
            EXPECT_EQ(mesh.GetStreamBufferViews()[1].GetBuffer(), mesh.GetIndexBufferView()->GetBuffer());
            EXPECT_EQ(mesh.GetStreamBufferViews()[1].GetByteCount(), 0u);
            EXPECT_EQ(mesh.GetStreamBufferViews()[1].GetByteStride(), 16u);
            EXPECT_EQ(layout.GetStreamBuffers()[2].m_byteStride, 16u);
        }
    }

    // A call that fails on a required channel has still given its optional channels the dummy view: the next call,
    // with the same bitmask and the same outputs, starts afresh and finds that one view rather than adding another.
    TEST_F(MeshStreamLayoutTest, ACallAfterAFailedOneStartsAfreshAndReusesTheDummyViewItLeft)
    {
        const VQ::Data::Instance<ModelLod> lod = LodOf({ Stream("POSITION"), Uv("UV0") });
        VqTest::Rhi::ValidationScope validation;
        const MaterialUvNameMap uvNames = { UvNamePair(ShaderSemantic::Parse("UV0"), VQ::Name()) };
        VQ::RHI::InputStreamLayout layout;
        VQ::RHI::StreamBufferIndices indices;
        UvStreamTangentBitmask bitmask;
        m_trace.Clear();
        // UV0 binds and is recorded, TANGENT gets the dummy view, and NORMAL makes the call fail.
        // The dummy lands at index 2, after POSITION and UV0, and both it and the recorded UV
        // outlive the failure.
        EXPECT_FALSE(lod->GetStreamsForMesh(
            layout, indices, &bitmask, Contract({ Required("UV0"), Optional("TANGENT", 1, 4), Required("NORMAL", 3) }), 0, {}, uvNames));
        EXPECT_EQ(lod->GetMeshes()[0].GetDummyStreamBufferIndex(), 2);
        EXPECT_EQ(bitmask.GetUvStreamCount(), 1u);

        for (int call = 0; call < 2; ++call)
        {
            ASSERT_TRUE(lod->GetStreamsForMesh(
                layout, indices, &bitmask, Contract({ Optional("TANGENT", 1, 4), Required("POSITION", 3), Required("UV0") }), 0, {}, uvNames))
                << call;
            // The channel order differs from the failed call, so leftover indices would show up.
            // TANGENT reuses dummy 2, POSITION is 0 and UV0 is 1. Without a fresh start the UV
            // count would grow past 1 with each call.
            EXPECT_EQ(Indices(indices), (std::vector<int>{ 2, 0, 1 })) << call;
            EXPECT_EQ(lod->GetMeshes()[0].GetStreamBufferViews().size(), 3u) << call;
            EXPECT_EQ(layout.GetStreamBuffers().size(), 3u) << call;
            EXPECT_EQ(bitmask.GetUvStreamCount(), 1u) << call;
            EXPECT_EQ(bitmask.GetTangentAtUv(0), 0u) << call;
        }
    }

    TEST_F(MeshStreamLayoutTest, EveryMissingOrTooNarrowStreamIsReportedAndTheLayoutIsKept)
    {
        const VQ::Data::Instance<ModelLod> lod = LodOf({ Stream("POSITION"), Uv("UV0") });
        VQ::RHI::InputStreamLayout layout;
        // A recognisable topology set beforehand, so the end of the test can tell an untouched
        // layout from one that was cleared or rebuilt.
        layout.SetTopology(VQ::RHI::PrimitiveTopology::LineList);
        VQ::RHI::StreamBufferIndices indices;
        m_trace.Clear();
        // All four channels fail, and the call goes on past each failure so that one run lists
        // them all. Missing streams are warnings; UV0 exists but has two components against three,
        // which is an error.
        EXPECT_FALSE(lod->GetStreamsForMesh(
            layout, indices, nullptr, Contract({ Required("NORMAL", 3), Required("UV0", 3), Required("TANGENT", 4), Required("BITANGENT", 3) }), 0));
        EXPECT_EQ(m_trace.Messages("warning"),
            (std::vector<std::string>{ "Mesh does not have all the required input streams. Missing 'NORMAL0'.",
                "Mesh does not have all the required input streams. Missing 'TANGENT0'.",
                "Mesh does not have all the required input streams. Missing 'BITANGENT0'." }));
        EXPECT_EQ(m_trace.Messages("error"),
            std::vector<std::string>{ "Mesh format (R32G32_FLOAT) for stream 'UV0' provides 2 components but the shader requires 3." });
        EXPECT_EQ(layout.GetTopology(), VQ::RHI::PrimitiveTopology::LineList);
        EXPECT_TRUE(layout.GetStreamBuffers().empty());
    }

    TEST_F(MeshStreamLayoutTest, RequestsThatCannotBeBoundAreRefused)
    {
        // Twelve real streams leave no slot for a dummy view.
        std::vector<StreamSource> streams;
        // Fills indices 0 to 11, the full number of streams a draw can bind.
        for (int i = 0; i < 12; ++i)
        {
            streams.push_back(Uv(("UV" + std::to_string(i)).c_str()));
        }
        const VQ::Data::Instance<ModelLod> full = LodOf(streams);
        VQ::RHI::InputStreamLayout layout;
        VQ::RHI::StreamBufferIndices indices;
        m_trace.Clear();
        // NORMAL would need a dummy view in a thirteenth slot. The call fails though the channel
        // is optional, and the dummy index stays invalid.
        EXPECT_FALSE(full->GetStreamsForMesh(layout, indices, nullptr, Contract({ Optional("NORMAL", 0, 3) }), 0));
        EXPECT_TRUE(SawError("Mesh has no free stream slot for the optional input 'NORMAL0'."));
        EXPECT_EQ(full->GetMeshes()[0].GetDummyStreamBufferIndex(), VQ::RHI::InvalidStreamBufferIndex);

        // All thirteen channels name the same stream, so the limit is on the channels the shader
        // reads, not on the distinct streams behind them.
        std::vector<Channel> thirteen(13, Required("UV0"));
        m_trace.Clear();
        EXPECT_FALSE(full->GetStreamsForMesh(layout, indices, nullptr, Contract(thirteen), 0));
        EXPECT_TRUE(SawError("The shader reads 13 input streams; a draw binds at most 12."));

        m_trace.Clear();
        EXPECT_FALSE(full->GetStreamsForMesh(layout, indices, nullptr, Contract({ Required("UV0") }), 1));
        EXPECT_TRUE(SawError("Mesh index 1 is past the 1 meshes of the LOD."));
    }

    TEST_F(MeshStreamLayoutTest, AnEighthUvInputIsNotRecorded)
    {
        std::vector<StreamSource> streams;
        std::vector<Channel> channels;
        MaterialUvNameMap uvNames;
        for (int i = 0; i < 8; ++i)
        {
            const std::string semantic = "UV" + std::to_string(i);
            streams.push_back(Uv(semantic.c_str()));
            channels.push_back(Required(semantic.c_str()));
            // A pair with an empty name marks the semantic as a UV input while leaving the match
            // to the semantic, so UV i binds stream i and is offered to the bitmask.
            uvNames.emplace_back(ShaderSemantic("UV", i), VQ::Name());
        }
        const VQ::Data::Instance<ModelLod> lod = LodOf(streams);
        VQ::RHI::InputStreamLayout layout;
        VQ::RHI::StreamBufferIndices indices;
        UvStreamTangentBitmask bitmask;
        m_trace.Clear();
        // Running out of bitmask slots logs an error but doesn't fail the binding: the call
        // returns true with all eight indices, and only the record stops at seven.
        EXPECT_TRUE(lod->GetStreamsForMesh(layout, indices, &bitmask, Contract(channels), 0, {}, uvNames));
        EXPECT_EQ(m_trace.Messages("error"), std::vector<std::string>{ "Reaching the max of avaiblable stream slots." });
        EXPECT_EQ(bitmask.GetUvStreamCount(), 7u);
        // UV0 reads the first UV stream and gets tangent 0; UV6, the last one recorded, reads
        // another stream and gets 15, the unassigned value.
        EXPECT_EQ(bitmask.GetTangentAtUv(0), 0u);
        EXPECT_EQ(bitmask.GetTangentAtUv(6), 15u);
        EXPECT_EQ(indices.Size(), 8);
    }

    TEST_F(MeshStreamLayoutTest, OptionalChannelsSetTheirBoundIndicators)
    {
        auto options = ShaderOptionGroupLayout::Create();
        // Option i is given index i, matching the optionIndex values passed to Optional below.
        for (uint32_t i = 0; i < 3; ++i)
        {
            const std::string name = "o_bound" + std::to_string(i);
            ASSERT_TRUE(options->AddShaderOption(
                ShaderOptionDescriptor(VQ::Name(name), ShaderOptionType::Boolean, i, i, CreateBoolShaderOptionValues(), {}, 1, -1)));
        }
        options->Finalize();
        ShaderOptionGroup group(ShaderOptionGroup::LayoutPtr(options.get()));
        // NORMAL has no stream, so its option is set to 1 first; the 0 expected later then proves
        // that the call clears an indicator and doesn't merely leave it alone.
        group.SetValue(ShaderOptionIndex(1), ShaderOptionValue(1));

        const VQ::Data::Instance<ModelLod> lod = LodOf({ Stream("POSITION"), Uv("UV0") });
        const ShaderInputContract contract = Contract({ Optional("UV0", 0), Optional("NORMAL", 1, 3), Required("POSITION", 3), Optional("UV1", 2) });
        // UV1 is a UV input of the material: it falls back to the default UV stream, so it counts as bound.
        lod->CheckOptionalStreams(group, contract, 0, {}, { UvNamePair(ShaderSemantic("UV", 0), VQ::Name()), UvNamePair(ShaderSemantic("UV", 1), VQ::Name()) });
        EXPECT_EQ(group.GetValue(ShaderOptionIndex(0)).GetIndex(), 1u);
        EXPECT_EQ(group.GetValue(ShaderOptionIndex(1)).GetIndex(), 0u);
        EXPECT_EQ(group.GetValue(ShaderOptionIndex(2)).GetIndex(), 1u);

        VqTest::RecordingTrace trace;
        // Built by hand because Optional always supplies an index. An optional channel with a
        // default option index has nowhere to record its state, and the call asserts.
        lod->CheckOptionalStreams(group, Contract({ Channel{ ShaderSemantic("UV", 0), 2, true, {} } }), 0);
        EXPECT_TRUE(trace.HasAssert("m_streamBoundIndicatorIndex was invalid for an optional shader input stream"));
    }

    // Seven tangents of four bits fill bits 0 to 27, and the count sits in bits 28 to 31. Each
    // ApplyTangent writes the next slot and raises the count.
    TEST(UvStreamTangentBitmaskTest, PacksSevenTangentsUnderTheirCount)
    {
        UvStreamTangentBitmask bitmask;
        bitmask.ApplyTangent(0);
        bitmask.ApplyTangent(5);
        // Tangent 0 goes into bits 0 to 3 and tangent 5 into bits 4 to 7, giving 0x50; the count
        // of two on top makes 0x20000050.
        EXPECT_EQ(bitmask.GetFullTangentBitmask(), (2u << 28) | 0x50u);
        // Slot 8 would start at bit 32, which wraps to bit 0 and so reads UV 0. Callers must keep
        // the index below the count to get a meaningful tangent.
        EXPECT_EQ(bitmask.GetTangentAtUv(8), bitmask.GetTangentAtUv(0)) << "the shift wraps";
        {
            VqTest::RecordingTrace trace;
            // Four bits hold at most 15, so 16 can't be stored. It warns once, and the third slot
            // reads 15, the same as unassigned.
            bitmask.ApplyTangent(16);
            EXPECT_EQ(trace.Warnings().size(), 1u);
        }
        EXPECT_EQ(bitmask.GetTangentAtUv(2), 15u);
        bitmask.Reset();
        EXPECT_EQ(bitmask.GetFullTangentBitmask(), 0u);
    }
} // namespace RpiTest
