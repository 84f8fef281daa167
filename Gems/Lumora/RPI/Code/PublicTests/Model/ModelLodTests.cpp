/*
 * Builds runtime LODs from hand-made assets and checks the views, draws, material slots and
 * buffers they end up with. Fixture helpers turn mesh descriptions into a LOD asset and a model,
 * and FindOrCreate turns those into a shared LOD whose meshes refer by index into one list of
 * tracked buffers. From there the tests walk the LOD's life: upload, release, update, reset and a
 * second Init. The rest feed it input it must refuse, where the expected outcome is a null LOD, a
 * particular error and nothing left in the instance database.
 */
#include <Tests/RPI/ModelRuntimeFixture.h>

#include <gtest/gtest.h>

#include <variant>

namespace RpiTest
{
    using ModelLodTest = ModelRuntimeTest;

    TEST_F(ModelLodTest, MeshesGetDrawableViewsAndSharedBuffersAreTrackedOnce)
    {
        // BufferOf takes an element size and a count: 12 * 3 = 36 bytes of positions here, and 2 *
        // 6 = 12 bytes of indices below.
        const Asset<BufferAsset> positions = BufferOf(12, 3);
        const Asset<BufferAsset> indices = BufferOf(2, 6);
        MeshDescription first;
        first.m_indexBuffer = indices;
        first.m_indexElementSize = 2;
        first.m_indexCount = 6;
        first.m_streams = { { "POSITION", "", VQ::RHI::Format::R32G32B32_FLOAT, 12, positions },
            { "UV0", "albedoUv", VQ::RHI::Format::R32G32_FLOAT, 8, {} } };
        // The copy keeps the same index buffer asset. With the positions shared as well, the two
        // meshes name five buffers between them, of which three are distinct.
        MeshDescription second = first;
        second.m_streams = { { "POSITION", "", VQ::RHI::Format::R32G32B32_FLOAT, 12, positions } };
        ModelMaterialSlotMap slots;
        slots[7] = ModelMaterialSlot{ 7, VQ::Name("metal"), {} };
        // The first mesh keeps its default slot id, which the map does not contain, so one LOD
        // covers both the found and the unknown slot.
        second.m_materialSlot = 7;
        const Asset<ModelLodAsset> lodAsset = Lod({ first, second });
        const Asset<ModelAsset> model = ModelOf({ lodAsset }, slots);

        const VQ::Data::Instance<ModelLod> lod = ModelLod::FindOrCreate(lodAsset, model);
        ASSERT_TRUE(lod);
        EXPECT_TRUE(lod->IsUploadPending());
        // The index buffer, the shared positions and the first mesh's UVs.
        ASSERT_EQ(lod->GetTrackedBuffers().size(), 3u);
        const auto meshes = lod->GetMeshes();
        ASSERT_EQ(meshes.size(), 2u);
        // m_bufferIndex points into the LOD's tracked list. Equal indices mean that the shared
        // positions were found there again instead of being added a second time.
        EXPECT_EQ(meshes[0].m_streamInfo[0].m_bufferIndex, meshes[1].m_streamInfo[0].m_bufferIndex);
        EXPECT_EQ(lod->GetTrackedBuffers()[meshes[0].m_streamInfo[0].m_bufferIndex]->GetRHIBuffer(),
            meshes[0].GetStreamBufferViews()[0].GetBuffer());

        const ModelLod::Mesh& mesh = meshes[0];
        ASSERT_TRUE(mesh.GetIndexBufferView());
        EXPECT_EQ(mesh.GetIndexBufferView()->GetIndexFormat(), VQ::RHI::IndexFormat::Uint16);
        // Six indices of 2 bytes each.
        EXPECT_EQ(mesh.GetIndexBufferView()->GetByteCount(), 12u);
        ASSERT_TRUE(std::holds_alternative<VQ::RHI::DrawIndexed>(mesh.GetDrawArguments()));
        EXPECT_EQ(std::get<VQ::RHI::DrawIndexed>(mesh.GetDrawArguments()).m_indexCount, 6u);
        ASSERT_EQ(mesh.m_streamInfo.size(), 2u);
        // The text "UV0" is split into the name UV and the index 0, so a shader asking for the
        // first UV set finds this stream.
        EXPECT_EQ(mesh.m_streamInfo[1].m_semantic, VQ::RHI::ShaderSemantic("UV", 0));
        EXPECT_EQ(mesh.m_streamInfo[1].m_customName, VQ::Name("albedoUv"));
        EXPECT_EQ(mesh.m_streamInfo[1].m_format, VQ::RHI::Format::R32G32_FLOAT);
        ASSERT_EQ(mesh.GetStreamBufferViews().size(), 2u);
        EXPECT_EQ(mesh.GetStreamBufferViews()[1].GetByteStride(), 8u);
        // Three vertices of 8 bytes each, the size of an R32G32_FLOAT element.
        EXPECT_EQ(mesh.GetStreamBufferViews()[1].GetByteCount(), 24u);
        ASSERT_NE(mesh.GetDeviceGeometryView(0), nullptr);
        EXPECT_EQ(mesh.GetDeviceGeometryView(0)->GetStreamBufferViews().size(), 2u);
        EXPECT_EQ(mesh.GetDummyStreamBufferIndex(), VQ::RHI::InvalidStreamBufferIndex);

        // Unknown slot ids fall back to the asset's invalid slot; known ones are copied.
        EXPECT_EQ(meshes[0].m_materialSlotStableId, ModelMaterialSlot::InvalidStableId);
        // The id and name come from the slot map, through the id that the mesh carries.
        EXPECT_EQ(meshes[1].m_materialSlotStableId, 7u);
        EXPECT_EQ(meshes[1].m_materialSlotName, VQ::Name("metal"));

        // Shared: the second request builds nothing new.
        EXPECT_EQ(ModelLod::FindOrCreate(lodAsset, model).get(), lod.get());
        EXPECT_EQ(LodCount(), 1u);

        lod->WaitForUpload();
        EXPECT_FALSE(lod->IsUploadPending());
        // Waiting again once the upload is done must return at once and leave the flag cleared.
        lod->WaitForUpload();
        EXPECT_FALSE(lod->IsUploadPending());

        // Releasing empties the tracked list but leaves the meshes in place. The update that
        // follows has to fill the list from nothing, back to the same three buffers, without
        // adding to the two meshes.
        lod->ReleaseTrackedBuffers();
        EXPECT_TRUE(lod->GetTrackedBuffers().empty());
        EXPECT_EQ(lod->GetMeshes().size(), 2u);
        EXPECT_EQ(lod->UpdateModelLod(lodAsset, model), VQ::RHI::ResultCode::Success);
        EXPECT_EQ(lod->GetMeshes().size(), 2u);
        EXPECT_EQ(lod->GetTrackedBuffers().size(), 3u);
        EXPECT_TRUE(lod->IsUploadPending());
        // A reset LOD reports a pending upload although it holds no buffers: the flag returns to
        // its initial state and does not mean that something is being copied.
        lod->ResetData();
        EXPECT_TRUE(lod->GetMeshes().empty());
        EXPECT_TRUE(lod->GetTrackedBuffers().empty());
        EXPECT_TRUE(lod->IsUploadPending());
    }

    TEST_F(ModelLodTest, InitOnABuiltLodBuildsItOnceMore)
    {
        const Asset<BufferAsset> positions = BufferOf(12, 3);
        MeshDescription mesh;
        mesh.m_indexBuffer = BufferOf(2, 6);
        mesh.m_indexElementSize = 2;
        mesh.m_indexCount = 6;
        mesh.m_streams = { { "POSITION", "", VQ::RHI::Format::R32G32B32_FLOAT, 12, positions } };
        // The same description twice gives two meshes over two distinct buffers, so a doubled mesh
        // list and a doubled buffer list would each show in the counts.
        const Asset<ModelLodAsset> lodAsset = Lod({ mesh, mesh });
        const Asset<ModelAsset> model = ModelOf({ lodAsset });
        const VQ::Data::Instance<ModelLod> lod = ModelLod::FindOrCreate(lodAsset, model);
        ASSERT_TRUE(lod);
        // This clears the pending flag first, so that finding it set at the end can only come from
        // the second Init.
        lod->WaitForUpload();

        // A second Init is the state of one: every mesh would otherwise be drawn twice.
        EXPECT_EQ(lod->Init(lodAsset, model), VQ::RHI::ResultCode::Success);
        EXPECT_EQ(lod->GetMeshes().size(), 2u);
        // One index buffer and one position buffer. Entries left over from the first build would
        // raise the count.
        EXPECT_EQ(lod->GetTrackedBuffers().size(), 2u);
        EXPECT_TRUE(lod->IsUploadPending());
    }

    TEST_F(ModelLodTest, OnlySixteenAndThirtyTwoBitIndicesAreAccepted)
    {
        // The format is compared only for accepted sizes; for the refused ones it is a
        // placeholder.
        struct Case
        {
            uint32_t m_elementSize;
            bool m_accepted;
            VQ::RHI::IndexFormat m_format;
        };
        const Case cases[] = {
            { 1, false, VQ::RHI::IndexFormat::Unknown },
            { 2, true, VQ::RHI::IndexFormat::Uint16 },
            { 4, true, VQ::RHI::IndexFormat::Uint32 },
            { 8, false, VQ::RHI::IndexFormat::Unknown },
        };
        for (const Case& c : cases)
        {
            MeshDescription mesh;
            mesh.m_indexElementSize = c.m_elementSize;
            mesh.m_streams = { Stream("POSITION") };
            const Asset<ModelLodAsset> lodAsset = Lod({ mesh });
            // Without this, the error of an earlier refused size would still be found when an
            // accepted one is checked.
            m_trace.Clear();
            // The instance lives for one pass of the loop. The LOD accepted for size 4 is
            // therefore gone before size 8 expects a count of 0.
            const VQ::Data::Instance<ModelLod> lod = ModelLod::FindOrCreate(lodAsset, ModelOf({ lodAsset }));
            ASSERT_EQ(static_cast<bool>(lod), c.m_accepted) << c.m_elementSize;
            // The error and the null result have to agree: a refused size is reported, and an
            // accepted one leaves no such message.
            EXPECT_EQ(SawError("Index buffer format is invalid. Only 16 or 32 bit indices are supported."), !c.m_accepted) << c.m_elementSize;
            if (lod)
            {
                EXPECT_EQ(lod->GetMeshes()[0].GetIndexBufferView()->GetIndexFormat(), c.m_format);
            }
            else
            {
                EXPECT_EQ(LodCount(), 0u) << "a refused LOD is not listed";
            }
        }
    }

    // A product's view whose bytes, element size times offset or count, pass 4 GiB cannot be drawn from: cut to
    // 32 bits it would point at the first bytes of its buffer and draw them as the mesh. Nor can a view past its
    // buffer's end, from which the draw would read memory that is not the buffer's. The LOD is refused.
    TEST_F(ModelLodTest, AViewPastWhatItCanAddressOrPastItsBufferFailsTheLod)
    {
        // The cases store this same pointer, which lets the check below compare addresses instead
        // of text to tell the two kinds of refusal apart.
        constexpr const char* PastFourGigabytes = "A buffer view of the mesh passes the 4 GiB a view can address.";
        struct Case
        {
            const char* m_name;
            uint32_t m_streamOffset;
            uint32_t m_streamCount;
            uint32_t m_indexCount;
            const char* m_error; // none when the LOD is made
        };
        // An index takes 4 bytes here, so 0x40000001 of them are 0x100000004 bytes. Cut to 32 bits
        // that is 4, which would fit the 12-byte buffer, so a bounds check on the cut value would
        // let the view through. In the errors about the buffer's end, the first number is offset
        // times element size and the second adds count times element size: one vertex in with
        // three to read gives 12 and 12 + 36 = 48.
        const Case cases[] = {
            { "views inside 4 GiB", 0, 3, 3, nullptr },
            { "stream offset of 4 GiB + 12 bytes", 0x15555556u, 3, 3, PastFourGigabytes },
            { "stream of 4 GiB + 12 bytes", 0, 0x15555556u, 3, PastFourGigabytes },
            { "index count of 4 GiB + 4 bytes", 0, 3, 0x40000001u, PastFourGigabytes },
            { "one index more than the buffer holds", 0, 3, 4, "The index view of a mesh takes bytes 0 to 16 of a buffer of 12." },
            { "one vertex more than the buffer holds", 0, 4, 3, "The POSITION0 view of a mesh takes bytes 0 to 48 of a buffer of 36." },
            { "vertices starting one element in", 1, 3, 3, "The POSITION0 view of a mesh takes bytes 12 to 48 of a buffer of 36." },
            { "vertices starting past the end", 4, 1, 3, "The POSITION0 view of a mesh takes bytes 48 to 60 of a buffer of 36." },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            MeshDescription mesh;
            StreamSource positions = Stream("POSITION");
            positions.m_elementOffset = c.m_streamOffset;
            positions.m_elementCount = c.m_streamCount;
            mesh.m_streams = { positions };
            // Three indices of 4 bytes: 12 bytes, beside the 36 bytes of the three positions.
            mesh.m_indexBuffer = BufferOf(4, 3);
            mesh.m_indexCount = c.m_indexCount;
            const Asset<ModelLodAsset> lodAsset = Lod({ mesh });
            m_trace.Clear();
            const VQ::Data::Instance<ModelLod> lod = ModelLod::FindOrCreate(lodAsset, ModelOf({ lodAsset }));
            EXPECT_EQ(static_cast<bool>(lod), c.m_error == nullptr);
            // Checked for every case, so a view that merely runs past its buffer must not be
            // reported as passing 4 GiB.
            EXPECT_EQ(SawError(PastFourGigabytes), c.m_error == PastFourGigabytes);
            if (c.m_error)
            {
                EXPECT_TRUE(SawError(c.m_error)) << ::testing::PrintToString(m_trace.Errors());
                EXPECT_EQ(LodCount(), 0u);
                // There is no LOD to look into after a refusal; the checks below would dereference
                // null.
                continue;
            }
            EXPECT_EQ(lod->GetMeshes()[0].GetStreamBufferViews()[0].GetByteCount(), 36u);
            EXPECT_EQ(lod->GetMeshes()[0].GetIndexBufferView()->GetByteCount(), 12u);
        }
        // The largest view allowed at this offset: one element skipped and two read cover bytes 12
        // to 36 of 36. An end equal to the buffer's size must be accepted, which a comparison off
        // by one would refuse.
        MeshDescription whole;
        StreamSource lastTwo = Stream("POSITION");
        lastTwo.m_elementOffset = 1;
        lastTwo.m_elementCount = 2;
        whole.m_streams = { lastTwo };
        whole.m_indexBuffer = BufferOf(4, 3);
        const Asset<ModelLodAsset> lodAsset = Lod({ whole });
        const VQ::Data::Instance<ModelLod> lod = ModelLod::FindOrCreate(lodAsset, ModelOf({ lodAsset }));
        ASSERT_TRUE(lod) << "views that end at their buffer's end";
        EXPECT_EQ(lod->GetMeshes()[0].GetStreamBufferViews()[0].GetByteOffset(), 12u);
    }

    // A stream of 0-byte elements is a view of no bytes with a stride of 0: the mesh's draw would read each of its
    // vertices from memory that is not the view's.
    TEST_F(ModelLodTest, AStreamOfElementsOfNoBytesFailsTheLod)
    {
        MeshDescription mesh;
        StreamSource positions = Stream("POSITION", "", VQ::RHI::Format::R32G32B32_FLOAT, 0);
        // A filled buffer of 36 bytes leaves the element size as the one fault. Three elements of
        // 0 bytes span bytes 0 to 0, which lies inside the buffer, so the bounds check alone would
        // not stop them.
        positions.m_buffer = BufferOf(12, 3);
        mesh.m_streams = { positions };
        const Asset<ModelLodAsset> lodAsset = Lod({ mesh });
        m_trace.Clear();
        EXPECT_FALSE(ModelLod::FindOrCreate(lodAsset, ModelOf({ lodAsset })));
        // The whole list is compared, so the refusal must give this one error and no further ones.
        EXPECT_EQ(m_trace.Messages("error"), std::vector<std::string>{ "The POSITION0 view of a mesh has elements of 0 bytes." });
        EXPECT_EQ(LodCount(), 0u);
    }

    // Calls the creation function directly, without the instance database, because FindOrCreate
    // takes a typed model and could not pass a bad parameter.
    TEST_F(ModelLodTest, CreateInternalRefusesAMissingOrWrongModelParameter)
    {
        MeshDescription mesh;
        mesh.m_streams = { Stream("POSITION") };
        const Asset<ModelLodAsset> lodAsset = Lod({ mesh });
        // The parameter is type-erased, so a value of the wrong type, here an int, is noticed only
        // when the function looks inside.
        const VQStd::any wrong = 5;
        for (const VQStd::any* parameter : { static_cast<const VQStd::any*>(nullptr), &wrong })
        {
            // A trace of its own for each parameter keeps the assert of the null case out of the
            // list compared for the wrong type.
            VqTest::RecordingTrace trace;
            EXPECT_FALSE(ModelLod::CreateInternal(lodAsset, parameter));
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Invalid model asset param" });
        }
        // The same asset with a proper model succeeds, which shows that the refusals above came
        // from the parameter.
        const VQStd::any model = ModelOf({ lodAsset });
        EXPECT_TRUE(ModelLod::CreateInternal(lodAsset, &model));
    }

    TEST_F(ModelLodTest, ALodAssetWithoutMeshesGivesAnEmptyLodAwaitingUpload)
    {
        // The creator refuses such a LOD; a product file may still hold one.
        Asset<ModelLodAsset> lodAsset(AssetId(VQ::Uuid::CreateRandom(), 0), new ModelLodAsset(), VQ::Data::AssetLoadBehavior::Default);
        lodAsset->SetReady();
        const VQ::Data::Instance<ModelLod> lod = ModelLod::FindOrCreate(lodAsset, ModelOf({ lodAsset }));
        ASSERT_TRUE(lod);
        EXPECT_TRUE(lod->GetMeshes().empty());
        // With no meshes there is nothing to copy, yet the flag is set as on any newly built LOD.
        EXPECT_TRUE(lod->IsUploadPending());
    }

    TEST_F(ModelLodTest, AMeshWithoutIndicesKeepsTheDefaultDrawAndItsDummyViewHasNoBuffer)
    {
        Asset<ModelLodAsset> lodAsset(AssetId(VQ::Uuid::CreateRandom(), 0), new ModelLodAsset(), VQ::Data::AssetLoadBehavior::Default);
        // A default mesh names neither an index buffer nor streams. It is still kept as a mesh, so
        // mesh indices in the runtime LOD match those in the asset.
        lodAsset->AddMesh(ModelLodAsset::Mesh());
        lodAsset->SetReady();
        const VQ::Data::Instance<ModelLod> lod = ModelLod::FindOrCreate(lodAsset, ModelOf({ lodAsset }));
        ASSERT_TRUE(lod);
        ASSERT_EQ(lod->GetMeshes().size(), 1u);
        EXPECT_FALSE(lod->GetMeshes()[0].GetIndexBufferView());
        EXPECT_TRUE(std::holds_alternative<VQ::RHI::DrawLinear>(lod->GetMeshes()[0].GetDrawArguments()));
        EXPECT_TRUE(lod->GetTrackedBuffers().empty());

        ShaderInputContract contract;
        // The shader asks for a NORMAL stream that the mesh does not have.
        contract.m_streamChannels.push_back({ VQ::RHI::ShaderSemantic("NORMAL"), 3, true, ShaderOptionIndex(0u) });
        VQ::RHI::InputStreamLayout layout;
        VQ::RHI::StreamBufferIndices indices;
        EXPECT_TRUE(lod->GetStreamsForMesh(layout, indices, nullptr, contract, 0));
        // The mesh has no streams of its own, so the dummy view lands at index 0. The check is
        // fatal because the next one reads the view at that index.
        ASSERT_EQ(lod->GetMeshes()[0].GetDummyStreamBufferIndex(), 0);
        // No buffer belongs to this mesh, so the dummy view has none to refer to. Code that reads
        // a dummy view's buffer must expect null.
        EXPECT_EQ(lod->GetMeshes()[0].GetStreamBufferViews()[0].GetBuffer(), nullptr);
    }

    TEST_F(ModelLodTest, BuffersThatCannotBeMadeFailTheBuildWithTheirResult)
    {
        MeshDescription good;
        good.m_streams = { Stream("POSITION") };
        const Asset<ModelLodAsset> goodAsset = Lod({ good });
        const Asset<ModelAsset> model = ModelOf({ goodAsset });
        // A working LOD is built first, so that the failed updates have earlier meshes and buffers
        // to clear away.
        const VQ::Data::Instance<ModelLod> lod = ModelLod::FindOrCreate(goodAsset, model);
        ASSERT_TRUE(lod);

        // A buffer whose pool asset describes an image pool has data but cannot be made.
        const Asset<BufferAsset> poolless = MakeAsset("poolless", Descriptor(36, VQ::RHI::BufferBindFlags::InputAssembly), std::vector<uint8_t>(36),
            CommonBufferPoolType::StaticInputAssembly, MakePoolAsset("image pool", std::make_unique<VQ::RHI::ImagePoolDescriptor>()), 12);
        MeshDescription badStream = good;
        badStream.m_streams[0].m_buffer = poolless;
        MeshDescription badIndex = good;
        badIndex.m_indexBuffer = poolless;
        struct Case
        {
            const char* m_name;
            MeshDescription m_mesh;
            VQ::RHI::ResultCode m_result;
            bool m_streamError;
        };
        // The two paths fail differently: a stream hands on InvalidOperation and logs its own
        // message, while an index buffer gives Fail without that message.
        const Case cases[] = {
            { "stream", badStream, VQ::RHI::ResultCode::InvalidOperation, true },
            { "index", badIndex, VQ::RHI::ResultCode::Fail, false },
        };
        for (const Case& c : cases)
        {
            // The good mesh comes first, so the build fails with one mesh already made and its
            // buffer already tracked.
            const Asset<ModelLodAsset> bad = Lod({ good, c.m_mesh });
            m_trace.Clear();
            // The second case updates the LOD that the first one emptied, so a failed update must
            // also leave it fit for another try.
            EXPECT_EQ(lod->UpdateModelLod(bad, model), c.m_result) << c.m_name;
            EXPECT_EQ(SawError("Failed to create stream buffer! Possibly out of memory!"), c.m_streamError) << c.m_name;
            // Kept, the mesh built before the failure would have the LOD's users draw part of the new model.
            EXPECT_TRUE(lod->GetMeshes().empty()) << c.m_name << ": the mesh built before the failure is let go";
            EXPECT_TRUE(lod->GetTrackedBuffers().empty()) << c.m_name;
            // Through the database the same asset gives null, not a LOD without meshes.
            EXPECT_FALSE(ModelLod::FindOrCreate(bad, model)) << c.m_name;
        }
    }

    class TwoDeviceModelLodTest : public ModelRuntimeTest
    {
    protected:
        // The fixture asks this virtual for the number of devices, so overriding it is enough to
        // run on two.
        int DeviceCount() const override { return 2; }
    };

    TEST_F(TwoDeviceModelLodTest, EveryDeviceGetsTheMeshsViewsAndDraw)
    {
        MeshDescription description;
        description.m_indexCount = 6;
        description.m_streams = { Stream("POSITION") };
        const Asset<ModelLodAsset> lodAsset = Lod({ description });
        const VQ::Data::Instance<ModelLod> lod = ModelLod::FindOrCreate(lodAsset, ModelOf({ lodAsset }));
        ASSERT_TRUE(lod);
        const ModelLod::Mesh& mesh = lod->GetMeshes()[0];
        for (int device : { 0, 1 })
        {
            // Each device has a geometry view of its own, resolved from the mesh's shared views.
            const VQ::RHI::DeviceGeometryView* view = mesh.GetDeviceGeometryView(device);
            ASSERT_NE(view, nullptr) << device;
            ASSERT_TRUE(view->GetIndexBufferView()) << device;
            // The device's view must name that device's own copy of the buffer. Checking both
            // indices catches a view built from device 0's buffers for device 1.
            EXPECT_EQ(view->GetIndexBufferView()->GetBuffer(), mesh.GetIndexBufferView()->GetBuffer()->GetDeviceBuffer(device).get()) << device;
            ASSERT_TRUE(std::holds_alternative<VQ::RHI::DrawIndexed>(view->GetDrawArguments())) << device;
            EXPECT_EQ(std::get<VQ::RHI::DrawIndexed>(view->GetDrawArguments()).m_indexCount, 6u) << device;
            ASSERT_EQ(view->GetStreamBufferViews().size(), 1u) << device;
            EXPECT_EQ(view->GetStreamBufferViews()[0].GetBuffer(), mesh.GetStreamBufferViews()[0].GetBuffer()->GetDeviceBuffer(device).get()) << device;
        }
    }
} // namespace RpiTest
