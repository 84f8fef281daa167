/*
 * Tests building, cloning, updating and reloading of model LOD assets. A test makes small buffers,
 * feeds them as index and stream views to a ModelLodAssetCreator between Begin and End, and then
 * inspects the meshes of the finished LOD. Refusals are checked through the return value together
 * with the errors and asserts recorded in m_trace, which is cleared wherever a later check must
 * count only its own messages. The update tests centre on one rule: an update may resize a buffer
 * only while no other view depends on it, whereas data of the view's own size is written in place
 * and is seen through every view of those bytes.
 */
#include <Tests/RPI/ProductAssetFixture.h>

#include <Lumora/RPI.Reflect/Buffer/BufferAssetCreator.h>
#include <Lumora/RPI.Reflect/Model/ModelKdTree.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAssetCreator.h>
#include <Tests/RPI/InMemoryBufferAsset.h>

namespace RpiTest
{
    // Fixture that hands out buffers with ids of their own and adds ready-made triangle meshes.
    // The buffers live as long as the test's own references, which several tests rely on to
    // compare data and ids after a build, a load or an update.
    class ModelLodAssetTest : public ProductAssetTest
    {
    protected:
        //! A buffer of the floats, viewed as elements of elementFloats floats, under the next sub id.
        Asset<BufferAsset> Buffer(const std::vector<float>& values, uint32_t elementFloats)
        {
            VQ::RHI::BufferDescriptor descriptor;
            // The buffer gets the full byte size, while the view counts whole elements only. Nine
            // floats with elementFloats 3 give 36 bytes and 3 elements of 12 bytes; the integer
            // division would drop a remainder from the view but not from the buffer.
            descriptor.m_byteCount = values.size() * sizeof(float);
            VQ::RHI::BufferViewDescriptor view;
            view.m_elementSize = elementFloats * 4;
            view.m_elementCount = static_cast<uint32_t>(values.size() / elementFloats);
            BufferAssetCreator creator;
            // The id is advanced before use, so no two buffers of a test share one and the first
            // gets sub id 101. That keeps them apart from the small literal sub ids the tests give
            // their LODs.
            creator.Begin(AssetId(m_guid, ++m_subId));
            creator.SetBuffer(values.data(), descriptor.m_byteCount, descriptor);
            creator.SetBufferViewDescriptor(view);
            creator.SetUseCommonPool(CommonBufferPoolType::StaticInputAssembly);
            Asset<BufferAsset> result;
            // ASSERT_TRUE returns without a value and so cannot be used in a function that returns
            // one. A failed build is recorded here and the test carries on with whatever result
            // holds.
            EXPECT_TRUE(creator.End(result));
            return result;
        }
        // The descriptor is read from the loaded buffer, so the asset must hold data. A view of an
        // unloaded buffer has to be put together by hand, as the validation test does.
        static BufferAssetView WholeView(const Asset<BufferAsset>& buffer) { return BufferAssetView(buffer, buffer->GetBufferViewDescriptor()); }

        //! A mesh of one triangle with positions and the given index buffer, added to the open creator.
        void AddTriangleMesh(ModelLodAssetCreator& creator, const Asset<BufferAsset>& indices, const Asset<BufferAsset>& positions, const char* name)
        {
            // Needs a creator that has begun and has no mesh open. The mesh is closed again below,
            // so calls can follow one another to add several meshes.
            creator.BeginMesh();
            creator.SetMeshName(VQ::Name(name));
            // The box is flat in z because the triangle lies in the plane z = 0. A box without
            // thickness still counts as valid.
            creator.SetMeshAabb(VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 1, 1, 0));
            // An arbitrary slot that the first clone test looks for again, to show that the slot
            // id is carried over.
            creator.SetMeshMaterialSlot(3);
            creator.SetMeshIndexBuffer(WholeView(indices));
            // The custom name is left empty, so the stream is told apart by its semantic alone.
            // Tests look it up again as POSITION.
            creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic("POSITION"), VQ::Name(), WholeView(positions));
            creator.EndMesh();
        }

        // Made from a fixed name, so the ids are the same in every run. The clone tests draw their
        // ids from another name, which keeps a clone's ids from meeting those of its source.
        VQ::Uuid m_guid = VQ::Uuid::CreateName("lod test");
        VQ::u32 m_subId = 100;
    };

    TEST_F(ModelLodAssetTest, MeshesAreValidatedBeforeTheyEnterTheLod)
    {
        // Three elements of three floats, which is where the vertex count of 3 expected below
        // comes from.
        const Asset<BufferAsset> positions = Buffer({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }, 3);
        // Indices are written as floats here. Zero has the same bits in both types, so these read
        // as three indices of 0; other values would not read as the integers they show.
        const Asset<BufferAsset> indices = Buffer({ 0, 0, 0 }, 1);
        // Each value leaves out or spoils exactly one part of an otherwise complete mesh. The
        // value also serves as the LOD's sub id, so each case builds under an id of its own.
        enum class Flaw
        {
            None,
            NoStreams,
            NoIndices,
            NoAabb,
            UnloadedIndexBuffer,
            UnloadedStream,
        };
        struct Case
        {
            Flaw m_flaw;
            const char* m_error;
        };
        const Case cases[] = {
            { Flaw::None, nullptr },
            { Flaw::NoStreams, "Mesh has a vertex count of 0" },
            { Flaw::NoIndices, "Mesh has an index count of 0" },
            { Flaw::NoAabb, "Mesh does not have a valid Aabb" },
            { Flaw::UnloadedIndexBuffer, "Mesh does not have a valid index buffer" },
            { Flaw::UnloadedStream, "Mesh has an invalid stream buffer" },
        };
        // A reference made from an id and a type alone, with no data behind it. It stands for a
        // buffer that was never loaded.
        const Asset<BufferAsset> unloaded(AssetId(m_guid, 1), BufferAsset::RTTI_Type());
        for (const Case& c : cases)
        {
            // Errors are counted per case below, so those of the previous case must go first.
            m_trace.Clear();
            ModelLodAssetCreator creator;
            creator.Begin(AssetId(m_guid, static_cast<VQ::u32>(c.m_flaw)));
            creator.BeginMesh();
            if (c.m_flaw != Flaw::NoAabb)
            {
                creator.SetMeshAabb(VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 1, 1, 0));
            }
            if (c.m_flaw != Flaw::NoIndices)
            {
                // The unloaded buffer is paired with the descriptor of the good one. Its element
                // count is therefore 3, and the error must come from the missing data and not from
                // an index count of 0.
                creator.SetMeshIndexBuffer(c.m_flaw == Flaw::UnloadedIndexBuffer ? BufferAssetView(unloaded, indices->GetBufferViewDescriptor())
                                                                                 : WholeView(indices));
            }
            if (c.m_flaw != Flaw::NoStreams)
            {
                creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic("POSITION"), VQ::Name(), WholeView(positions));
                // Only the second stream is spoiled. The valid POSITION stream before it keeps the
                // vertex count at 3, so the bad stream has to be found by looking beyond the first
                // one.
                creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic("NORMAL"), VQ::Name(),
                    c.m_flaw == Flaw::UnloadedStream ? BufferAssetView(unloaded, positions->GetBufferViewDescriptor()) : WholeView(positions));
            }
            creator.EndMesh();
            Asset<ModelLodAsset> lod;
            // The build must succeed exactly when the case names no error.
            EXPECT_EQ(creator.End(lod), c.m_error == nullptr) << static_cast<int>(c.m_flaw);
            if (c.m_error)
            {
                // Exactly one match: the flaw must be reported, and not repeated.
                EXPECT_EQ(Count("error", c.m_error), 1u) << c.m_error;
                // A refused build has no LOD to look into, so the checks below are for the
                // flawless case alone.
                continue;
            }
            ASSERT_EQ(lod->GetMeshes().size(), 1u);
            EXPECT_EQ(lod->GetMeshes()[0].GetVertexCount(), 3u);
            EXPECT_EQ(lod->GetMeshes()[0].GetIndexCount(), 3u);
            // No box was given for the LOD itself; it has to come from the box of its mesh.
            EXPECT_TRUE(lod->GetAabb().IsValid());
        }
    }

    TEST_F(ModelLodAssetTest, StreamsAreLimitedToTwelveWithoutDuplicateSemanticsOrCustomNames)
    {
        // One vertex is enough, since only the number and the names of the streams matter. The
        // same buffer may stand behind all of them.
        const Asset<BufferAsset> positions = Buffer({ 0, 0, 0 }, 3);
        ModelLodAssetCreator creator;
        creator.Begin(AssetId(m_guid, 1));
        creator.BeginMesh();
        // Equal names with different indices, and different semantics without custom names, are distinct streams.
        EXPECT_TRUE(creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic("UV", 0), VQ::Name(), WholeView(positions)));
        EXPECT_TRUE(creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic("UV", 1), VQ::Name("uv1"), WholeView(positions)));
        // Two UV streams are in already, so indices 2 to 11 add ten more and fill the mesh to
        // exactly twelve.
        for (std::size_t i = 2; i < 12; ++i)
        {
            EXPECT_TRUE(creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic("COLOR", i), VQ::Name(), WholeView(positions))) << i;
        }
        // The thirteenth stream has a semantic not used before, so the limit is the only reason to
        // refuse it. The refusal comes from the call itself; the mesh is never ended in this test.
        EXPECT_FALSE(creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic("EXTRA"), VQ::Name(), WholeView(positions)));
        EXPECT_TRUE(SawError("Cannot add another stream buffer info. Maximum of 12 already reached."));

        ModelLodAssetCreator duplicates;
        duplicates.Begin(AssetId(m_guid, 2));
        duplicates.BeginMesh();
        EXPECT_TRUE(duplicates.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic("UV", 0), VQ::Name("main"), WholeView(positions)));
        // The semantics differ, UV0 against UV1, but the custom name is the same. A repeated
        // custom name alone is enough for a refusal.
        EXPECT_FALSE(duplicates.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic("UV", 1), VQ::Name("main"), WholeView(positions)));
        EXPECT_TRUE(SawError("Failed to add Stream Buffer. Buffer with this streamId or name already exists."));
    }

    TEST_F(ModelLodAssetTest, MeshStepsOutsideAMeshAssertAndEndNeedsAClosedMeshAndOneMesh)
    {
        ModelLodAssetCreator creator;
        creator.Begin(AssetId(m_guid, 1));
        // No mesh is open yet. The call asserts but adds nothing to the creator's error count, so
        // the refusal further down comes from the missing mesh and not from this misuse.
        creator.SetMeshName(VQ::Name("early"));
        EXPECT_TRUE(m_trace.HasAssert("BeginMesh() was not called"));
        EXPECT_EQ(creator.GetErrorCount(), 0);
        Asset<ModelLodAsset> lod;
        EXPECT_FALSE(creator.End(lod));
        EXPECT_TRUE(SawError("No meshes have been provided for this LOD"));

        ModelLodAssetCreator open;
        open.Begin(AssetId(m_guid, 2));
        open.BeginMesh();
        // Ending the LOD with a mesh still open fails and asserts; End does not close the mesh by
        // itself.
        EXPECT_FALSE(open.End(lod));
        EXPECT_TRUE(m_trace.HasAssert("MeshEnd() was not called"));
    }

    // A build refused with a mesh open leaves the creator begun; begun again, it starts a LOD with no mesh open, so
    // the mesh of the build it left is neither filled further nor asked to be ended.
    TEST_F(ModelLodAssetTest, BegunAgainWhileAMeshWasOpenTheCreatorHasNoMeshOpen)
    {
        const Asset<BufferAsset> indices = Buffer({ 0, 1, 2 }, 1);
        ModelLodAssetCreator creator;
        creator.Begin(AssetId(m_guid, 1));
        creator.BeginMesh();
        creator.SetMeshIndexBuffer(WholeView(indices));
        // The index buffer is set a second time on the same mesh, which is then left open, so the
        // creator carries leftover state into the refused End.
        creator.SetMeshIndexBuffer(WholeView(indices));
        Asset<ModelLodAsset> lod;
        // The rest of the test is about a creator left behind by a refused build, so it stops here
        // if the build went through.
        ASSERT_FALSE(creator.End(lod));

        creator.Begin(AssetId(m_guid, 2));
        // Cleared after the second Begin, so that asserts found from here on belong to the second
        // build. The first End may have left the very messages looked for below.
        m_trace.Clear();
        creator.SetMeshName(VQ::Name("outside"));
        EXPECT_TRUE(m_trace.HasAssert("BeginMesh() was not called"));
        EXPECT_FALSE(creator.End(lod));
        // Had the open mesh survived Begin, End would complain about it here instead of about a
        // LOD with no meshes.
        EXPECT_FALSE(m_trace.HasAssert("MeshEnd() was not called"));
        EXPECT_TRUE(SawError("No meshes have been provided for this LOD"));
    }

    TEST_F(ModelLodAssetTest, ACloneCopiesSharedStreamsOnceAndIndexesIntoOneBuffer)
    {
        const Asset<BufferAsset> positions = Buffer({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }, 3);
        const Asset<BufferAsset> indices = Buffer({ 0, 0, 0 }, 1);
        ModelLodAssetCreator creator;
        creator.Begin(AssetId(m_guid, 1));
        // The LOD is told of the index and stream buffers its meshes share, and both meshes then
        // view those same assets.
        creator.SetLodIndexBuffer(indices);
        creator.AddLodStreamBuffer(positions);
        AddTriangleMesh(creator, indices, positions, "first");
        AddTriangleMesh(creator, indices, positions, "second");
        Asset<ModelLodAsset> lod;
        ASSERT_TRUE(creator.End(lod));

        // Passed to Clone as the first id to use and advanced by it for each asset made. Starting
        // at 10, three assets take 10 to 12 and leave it at 13.
        AssetId next(VQ::Uuid::CreateName("lod clone"), 10);
        Asset<ModelLodAsset> clone;
        ASSERT_TRUE(ModelLodAssetCreator::Clone(lod, clone, next));
        // The LOD, its index buffer and the one shared stream buffer.
        EXPECT_EQ(next.m_subId, 13u);
        ASSERT_EQ(clone->GetMeshes().size(), 2u);
        EXPECT_EQ(clone->GetStreamBufferAssets().size(), 1u);
        const auto& first = clone->GetMeshes()[0];
        const auto& second = clone->GetMeshes()[1];
        EXPECT_EQ(second.GetName(), VQ::Name("second"));
        EXPECT_EQ(second.GetMaterialSlotId(), 3u);
        // Both cloned meshes must point at one index buffer, as in the source, and not at a copy
        // each.
        EXPECT_EQ(first.GetIndexBufferAssetView().GetBufferAsset().GetId(), second.GetIndexBufferAssetView().GetBufferAsset().GetId());
        EXPECT_EQ(first.GetStreamBufferInfoList()[0].m_bufferAssetView.GetBufferAsset().GetId(), clone->GetStreamBufferAssets()[0].GetId());
        // The stream buffer is a real copy under a new id. A clone that merely referred to the
        // source's buffer would pass the sharing checks above but fail here.
        EXPECT_NE(clone->GetStreamBufferAssets()[0].GetId(), positions.GetId());
        const auto floats = first.GetBufferTyped<float>(*first.GetSemanticBufferAssetView(VQ::Name("POSITION")));
        ASSERT_EQ(floats.size(), 9u);
        // Float 3 is the x of the second vertex, the first value in the data that is not zero, so
        // it shows that the contents were copied and not just the size.
        EXPECT_EQ(floats[3], 1.0f);
    }

    TEST_F(ModelLodAssetTest, ACloneKeepsTheIndicesOfMeshesWithIndexBuffersOfTheirOwn)
    {
        // Each mesh has an index buffer of its own (as models built mesh by mesh do), of different lengths.
        const Asset<BufferAsset> positions = Buffer({ 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0 }, 3);
        const Asset<BufferAsset> firstIndices = Buffer({ 0, 1, 2 }, 1);
        // Six elements against three in the first mesh. If the clone gave both meshes the LOD's
        // index buffer, the second would read back with the wrong length and values.
        const Asset<BufferAsset> secondIndices = Buffer({ 3, 2, 1, 1, 0, 3 }, 1);
        ModelLodAssetCreator creator;
        creator.Begin(AssetId(m_guid, 1));
        // Only the first mesh's index buffer is the LOD's own. The second is known through its
        // mesh alone, and the clone must still find and copy it.
        creator.SetLodIndexBuffer(firstIndices);
        creator.AddLodStreamBuffer(positions);
        AddTriangleMesh(creator, firstIndices, positions, "first");
        AddTriangleMesh(creator, secondIndices, positions, "second");
        Asset<ModelLodAsset> lod;
        ASSERT_TRUE(creator.End(lod));

        AssetId next(VQ::Uuid::CreateName("lod clone"), 10);
        Asset<ModelLodAsset> clone;
        ASSERT_TRUE(ModelLodAssetCreator::Clone(lod, clone, next));
        ASSERT_EQ(clone->GetMeshes().size(), 2u);
        for (std::size_t mesh = 0; mesh < 2; ++mesh)
        {
            const auto& source = lod->GetMeshes()[mesh];
            const auto& copy = clone->GetMeshes()[mesh];
            // The index buffers were filled with floats, so they are compared as floats. Both
            // types take four bytes, which lets the comparison cover every byte of the view.
            const auto expected = source.GetBufferTyped<float>(source.GetIndexBufferAssetView());
            const auto actual = copy.GetBufferTyped<float>(copy.GetIndexBufferAssetView());
            EXPECT_EQ(std::vector<float>(actual.begin(), actual.end()), std::vector<float>(expected.begin(), expected.end())) << mesh;
            EXPECT_NE(copy.GetIndexBufferAssetView().GetBufferAsset().GetId(), source.GetIndexBufferAssetView().GetBufferAsset().GetId()) << mesh;
        }
        // The clone's LOD index buffer must be the copy its first mesh uses, just as in the
        // source, and not a further copy.
        EXPECT_EQ(clone->GetIndexBufferAsset().GetId(), clone->GetMeshes()[0].GetIndexBufferAssetView().GetBufferAsset().GetId());
    }

    // Index data is given as 32-bit indices. On a mesh drawn with 16-bit ones it must read back as the indices given:
    // a whole-buffer view takes the new width, and a view sharing its buffer, which cannot change width, refuses it.
    TEST_F(ModelLodAssetTest, IndexDataReplacedOnASixteenBitViewReadsAsTheIndicesGiven)
    {
        // Flattens the triangles that ModelKdTree reads from a mesh, so the indices are checked as
        // a consumer of the mesh would see them, whatever width they are stored in.
        const auto indicesOf = [](const ModelLodAsset::Mesh& mesh)
        {
            std::vector<uint32_t> flat;
            for (const ModelKdTree::TriangleIndices& triangle : ModelKdTree::GetIndexBuffer(mesh))
            {
                flat.insert(flat.end(), std::begin(triangle.m_indices), std::end(triangle.m_indices));
            }
            return flat;
        };
        const Asset<BufferAsset> positions = Buffer({ 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0 }, 3);
        const std::vector<uint16_t> shorts{ 0, 1, 2, 2, 1, 3, 0, 1, 2, 2, 1, 3 };
        // The size is given in bytes: 12 bytes take the first six shorts, and the 24 bytes of the
        // next buffer take all twelve.
        const Asset<BufferAsset> whole = MakeInputAssemblyBuffer(AssetId(m_guid, ++m_subId), shorts.data(), 12, sizeof(uint16_t));
        const Asset<BufferAsset> shared = MakeInputAssemblyBuffer(AssetId(m_guid, ++m_subId), shorts.data(), 24, sizeof(uint16_t));
        ASSERT_TRUE(whole.Get() && shared.Get());
        VQ::RHI::BufferViewDescriptor firstHalf = shared->GetBufferViewDescriptor();
        // Six of the buffer's twelve elements. The view leaves the other half to someone else,
        // which is what makes the buffer shared although only one mesh here uses it.
        firstHalf.m_elementCount = 6;

        ModelLodAssetCreator creator;
        creator.Begin(AssetId(m_guid, 1));
        AddTriangleMesh(creator, whole, positions, "whole");
        creator.BeginMesh();
        creator.SetMeshAabb(VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 1, 1, 0));
        creator.SetMeshIndexBuffer(BufferAssetView(shared, firstHalf));
        creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic("POSITION"), VQ::Name(), WholeView(positions));
        creator.EndMesh();
        Asset<ModelLodAsset> lod;
        ASSERT_TRUE(creator.End(lod));

        const uint32_t replaced[6] = { 3, 2, 1, 0, 1, 3 };
        // Six 32-bit indices need 24 bytes where the view had 12, so this update has to grow the
        // buffer as well as change the index width.
        EXPECT_TRUE(lod->GetMeshes()[0].UpdateIndexData(VQ::Name(), replaced, 6));
        EXPECT_EQ(indicesOf(lod->GetMeshes()[0]), std::vector<uint32_t>(std::begin(replaced), std::end(replaced)));

        m_trace.Clear();
        // Three 32-bit indices fill the view's twelve bytes, but read as six 16-bit ones they name other vertices.
        EXPECT_FALSE(lod->GetMeshes()[1].UpdateIndexData(VQ::Name(), replaced, 3));
        EXPECT_EQ(m_trace.Errors().size(), 1u);
        // The refusal must leave the old data untouched: the view still reads the first six
        // shorts.
        EXPECT_EQ(indicesOf(lod->GetMeshes()[1]), (std::vector<uint32_t>{ 0, 1, 2, 2, 1, 3 }));
    }

    TEST_F(ModelLodAssetTest, UpdatesRecordElementCountsAndTypedViewsStayInsideTheirBuffer)
    {
        const Asset<BufferAsset> positions = Buffer({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }, 3);
        // A single element of four floats, so the update below changes the element count from 1 to
        // 2.
        const Asset<BufferAsset> tangents = Buffer({ 0, 0, 0, 1 }, 4);
        const Asset<BufferAsset> indices = Buffer({ 0, 0, 0 }, 1);
        ModelLodAssetCreator creator;
        creator.Begin(AssetId(m_guid, 1));
        creator.BeginMesh();
        creator.SetMeshAabb(VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 1, 1, 0));
        creator.SetMeshIndexBuffer(WholeView(indices));
        creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic("POSITION"), VQ::Name(), WholeView(positions));
        creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic("TANGENT"), VQ::Name(), WholeView(tangents));
        creator.EndMesh();
        Asset<ModelLodAsset> lod;
        ASSERT_TRUE(creator.End(lod));
        // The mesh is held by const reference, and the update methods can be called on it all the
        // same. Const does not mean that the buffer contents stay as they are.
        const auto& mesh = lod->GetMeshes()[0];

        const float values[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
        // Eight floats at four per element make 2 elements and 32 bytes.
        EXPECT_TRUE(mesh.UpdateMeshData(VQ::Name("TANGENT"), values, 8));
        EXPECT_EQ(mesh.GetSemanticBufferAssetView(VQ::Name("TANGENT"))->GetBufferViewDescriptor().m_elementCount, 2u);
        EXPECT_EQ(tangents->GetBuffer().size(), 32u);
        // Ten floats are no multiple of three. The view counts 10 / 3 = 3 elements, while the
        // buffer keeps all 40 bytes, including the float left over.
        EXPECT_TRUE(mesh.UpdateMeshData(VQ::Name("POSITION"), values, 10));
        EXPECT_EQ(mesh.GetVertexCount(), 3u);
        EXPECT_EQ(positions->GetBuffer().size(), 40u);
        EXPECT_EQ(mesh.GetBufferTyped<float>(*mesh.GetSemanticBufferAssetView(VQ::Name("POSITION")))[8], 9.0f);
        // A stream that is not there changes nothing.
        EXPECT_TRUE(mesh.UpdateUvData(VQ::Name("UV"), values, 4));

        // A view that reaches past its buffer's bytes reads as no data.
        VQ::RHI::BufferViewDescriptor outside = positions->GetBufferViewDescriptor();
        // Two elements skipped and three read would end at byte 5 * 12 = 60, past the 40 the
        // buffer now holds.
        outside.m_elementOffset = 2;
        EXPECT_TRUE(mesh.GetBufferTyped<float>(BufferAssetView(positions, outside)).empty());
        // The LOD has one mesh, so index 1 is the first that is out of range. The lookup asserts
        // and returns null instead of reading past the list.
        EXPECT_EQ(lod->GetSemanticBufferAssetView(VQ::Name("POSITION"), 1), nullptr);
        EXPECT_TRUE(m_trace.HasAssert("Mesh index out of range"));
    }

    // Data whose float count is no multiple of the element leaves its remainder in the buffer past the view's last
    // element. The buffer is still the view's alone: the next update of the same stream resizes it again.
    TEST_F(ModelLodAssetTest, AStreamUpdatedWithARemainderTakesItsNextUpdateOfAnySize)
    {
        const Asset<BufferAsset> positions = Buffer({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }, 3);
        const Asset<BufferAsset> indices = Buffer({ 0, 0, 0 }, 1);
        ModelLodAssetCreator creator;
        creator.Begin(AssetId(m_guid, 1));
        AddTriangleMesh(creator, indices, positions, "remainder");
        Asset<ModelLodAsset> lod;
        ASSERT_TRUE(creator.End(lod));
        const auto& mesh = lod->GetMeshes()[0];

        // As long as the largest update below, which takes 13 floats.
        const float values[13] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
        struct Case
        {
            int m_count;
            uint32_t m_vertices;
        };
        // The first leaves one float past the view's three elements; each later one starts from what the last left.
        const Case cases[] = { { 10, 3 }, { 10, 3 }, { 13, 4 }, { 6, 2 }, { 11, 3 }, { 9, 3 } };
        for (const Case& c : cases)
        {
            EXPECT_TRUE(mesh.UpdateMeshData(VQ::Name("POSITION"), values, c.m_count)) << c.m_count;
            EXPECT_EQ(mesh.GetVertexCount(), c.m_vertices) << c.m_count;
            // The size follows the floats given and not the whole elements: 13 floats leave 52
            // bytes although the view covers only 48.
            EXPECT_EQ(positions->GetBuffer().size(), static_cast<std::size_t>(c.m_count) * sizeof(float)) << c.m_count;
            const auto floats = mesh.GetBufferTyped<float>(*mesh.GetSemanticBufferAssetView(VQ::Name("POSITION")));
            // The view must read whole vertices only, so an update of 10 floats reads back as the
            // first 9.
            EXPECT_EQ(std::vector<float>(floats.begin(), floats.end()), std::vector<float>(values, values + c.m_vertices * 3))
                << c.m_count;
        }
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
    }

    // A product's view whose element count times element size passes 4 GiB describes more than any buffer holds:
    // it reads as no data, never as the few bytes its size comes to once cut to 32 bits.
    TEST_F(ModelLodAssetTest, AViewOfMoreThanFourGigabytesReadsAsNoData)
    {
        const Asset<BufferAsset> positions = Buffer({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }, 3);
        const Asset<BufferAsset> indices = Buffer({ 0, 1, 2 }, 1);
        ModelLodAssetCreator creator;
        creator.Begin(AssetId(m_guid, 1));
        AddTriangleMesh(creator, indices, positions, "m");
        Asset<ModelLodAsset> lod;
        ASSERT_TRUE(creator.End(lod));
        const auto& mesh = lod->GetMeshes()[0];

        // One view shape laid over the 36-byte position buffer, and the number of floats it must
        // read as.
        struct Case
        {
            uint32_t m_elementSize;
            uint32_t m_elementCount;
            std::size_t m_floats;
        };
        // Cut to 32 bits, the oversized products come to 4, 8 and 32 bytes, all of which fit into
        // the 36-byte buffer. A size check done in 32 bits would accept them, so the product has
        // to be formed in 64.
        const Case cases[] = {
            { 12, 3, 9 }, // the whole buffer
            { 4, 0x40000001u, 0 }, // 4 GiB + 4 bytes
            { 12, 0x15555556u, 0 }, // 4 GiB + 8 bytes
            { 36, 0x071C71C8u, 0 }, // 4 GiB + 32 bytes
        };
        for (const Case& c : cases)
        {
            VQ::RHI::BufferViewDescriptor descriptor = positions->GetBufferViewDescriptor();
            descriptor.m_elementSize = c.m_elementSize;
            descriptor.m_elementCount = c.m_elementCount;
            EXPECT_EQ(mesh.GetBufferTyped<float>(BufferAssetView(positions, descriptor)).size(), c.m_floats)
                << c.m_elementCount << " elements of " << c.m_elementSize << " bytes";
        }
    }

    TEST_F(ModelLodAssetTest, AnUpdateOfAStreamThatSharesItsBufferKeepsTheOtherMeshesData)
    {
        // Two meshes read their positions from one buffer: the first from elements 0 to 2, the second from 3 to 5.
        const std::vector<float> original = { 0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 6, 5, 5, 5, 6, 5 };
        const Asset<BufferAsset> positions = Buffer(original, 3);
        const Asset<BufferAsset> indices = Buffer({ 0, 0, 0 }, 1);
        ModelLodAssetCreator creator;
        creator.Begin(AssetId(m_guid, 1));
        creator.SetLodIndexBuffer(indices);
        creator.AddLodStreamBuffer(positions);
        for (uint32_t offset : { 0u, 3u })
        {
            VQ::RHI::BufferViewDescriptor part = positions->GetBufferViewDescriptor();
            // The offset counts elements, not bytes: 3 elements of 12 bytes put the second view at
            // byte 36 of 72.
            part.m_elementOffset = offset;
            part.m_elementCount = 3;
            creator.BeginMesh();
            creator.SetMeshAabb(VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 6, 6, 5));
            creator.SetMeshIndexBuffer(WholeView(indices));
            creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic("POSITION"), VQ::Name(), BufferAssetView(positions, part));
            creator.EndMesh();
        }
        Asset<ModelLodAsset> lod;
        ASSERT_TRUE(creator.End(lod));
        const auto& first = lod->GetMeshes()[0];
        const auto& second = lod->GetMeshes()[1];
        // Reads through the mesh's current view on each call, so it shows the state after every
        // update.
        const auto floatsOf = [](const ModelLodAsset::Mesh& mesh)
        {
            const auto span = mesh.GetBufferTyped<float>(*mesh.GetSemanticBufferAssetView(VQ::Name("POSITION")));
            return std::vector<float>(span.begin(), span.end());
        };

        struct Case
        {
            const char* m_what;
            std::vector<float> m_values;
            bool m_accepted;
            std::vector<float> m_second;
        };
        // The order matters. The refused second case expects the values written by the first,
        // which shows that a refusal keeps the data as it was last and not as it was built.
        const Case cases[] = {
            { "as many floats as the view holds are written in place", { 9, 9, 9, 8, 8, 8, 7, 7, 7 }, true, { 9, 9, 9, 8, 8, 8, 7, 7, 7 } },
            { "another size cannot be fitted into a shared buffer", { 1, 2, 3, 4, 5, 6 }, false, { 9, 9, 9, 8, 8, 8, 7, 7, 7 } },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(second.UpdateMeshData(VQ::Name("POSITION"), c.m_values.data(), static_cast<int>(c.m_values.size())), c.m_accepted)
                << c.m_what;
            // The first nine floats belong to the first mesh and must survive both the write
            // beside them and the refused resize.
            EXPECT_EQ(floatsOf(first), std::vector<float>(original.begin(), original.begin() + 9)) << c.m_what;
            EXPECT_EQ(floatsOf(second), c.m_second) << c.m_what;
            // The buffer stays at 18 floats, 72 bytes, in both cases.
            EXPECT_EQ(positions->GetBuffer().size(), original.size() * sizeof(float)) << c.m_what;
            EXPECT_EQ(second.GetVertexCount(), 3u) << c.m_what;
        }
    }

    // Views of the whole of one buffer, in two meshes or two streams of one mesh, each record its element count: a
    // resize through one of them would leave the others counting elements the buffer no longer holds, so only data
    // of the buffer's own size is taken, and every view reads it. A LOD loaded from a product knows its meshes too.
    TEST_F(ModelLodAssetTest, AResizeOfABufferThatAnotherViewReadsWholeIsRefused)
    {
        // Ways in which a second view can cover the same whole buffer. Such a view does not show
        // in the resized view's own range, so the other views have to be known to find it.
        enum class Layout
        {
            TwoMeshes,
            TwoStreamsOfOneMesh,
            TwoMeshesOfALoadedLod,
        };
        const struct
        {
            const char* m_what;
            Layout m_layout;
        } layouts[] = {
            { "two meshes view the whole buffer", Layout::TwoMeshes },
            { "two streams of one mesh view the whole buffer", Layout::TwoStreamsOfOneMesh },
            { "two meshes of a LOD loaded from a product view the whole buffer", Layout::TwoMeshesOfALoadedLod },
        };
        const std::vector<float> original = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
        for (const auto& layout : layouts)
        {
            SCOPED_TRACE(layout.m_what);
            const Asset<BufferAsset> positions = Buffer(original, 3);
            const Asset<BufferAsset> indices = Buffer({ 0, 0, 0 }, 1);
            ModelLodAssetCreator creator;
            // A fresh sub id for each round, so that the LODs of the three layouts do not share an
            // id.
            creator.Begin(AssetId(m_guid, ++m_subId));
            creator.SetLodIndexBuffer(indices);
            creator.AddLodStreamBuffer(positions);
            AddTriangleMesh(creator, indices, positions, "a");
            if (layout.m_layout == Layout::TwoStreamsOfOneMesh)
            {
                creator.BeginMesh();
                creator.SetMeshAabb(VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 1, 1, 0));
                creator.SetMeshIndexBuffer(WholeView(indices));
                // NORMAL goes in before POSITION, because the other view is taken from the first
                // entry of the stream list below.
                creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic("NORMAL"), VQ::Name(), WholeView(positions));
                creator.AddMeshStreamBuffer(VQ::RHI::ShaderSemantic("POSITION"), VQ::Name(), WholeView(positions));
                creator.EndMesh();
            }
            else
            {
                AddTriangleMesh(creator, indices, positions, "b");
            }
            Asset<ModelLodAsset> lod;
            ASSERT_TRUE(creator.End(lod));
            if (layout.m_layout == Layout::TwoMeshesOfALoadedLod)
            {
                VQ::Data::AssetHandler& handler = HandlerOf<ModelLodAsset>();
                // The LOD is saved and read back into a new asset, so what its meshes know of each
                // other must be set up by loading and not only by the creator.
                Asset<ModelLodAsset> loaded(new ModelLodAsset(), VQ::Data::AssetLoadBehavior::NoLoad);
                ASSERT_EQ(Load(handler, *loaded.Get(), Save(handler, *lod.Get())), VQ::Data::AssetHandler::LoadResult::LoadComplete);
                // Attaches the buffers to the loaded references. Without it the views would hold
                // no data to update or compare.
                loaded->LoadBufferAssets();
                lod = loaded;
            }
            // The second mesh's POSITION view is the one resized; the other view is the first mesh's, or the NORMAL
            // stream listed before POSITION in the same mesh.
            const ModelLodAsset::Mesh& resized = lod->GetMeshes()[1];
            const ModelLodAsset::Mesh& other = lod->GetMeshes()[layout.m_layout == Layout::TwoStreamsOfOneMesh ? 1 : 0];
            const BufferAssetView& otherView = other.GetStreamBufferInfoList()[0].m_bufferAssetView;
            // Confirms that the other view really stands on the same buffer object. With a
            // separate copy the checks below would say nothing about sharing.
            ASSERT_EQ(otherView.GetBufferAsset().GetData(), positions.GetData());
            const auto otherFloats = [&]
            {
                const auto span = other.GetBufferTyped<float>(otherView);
                return std::vector<float>(span.begin(), span.end());
            };

            m_trace.Clear();
            const float fewer[6] = { 1, 2, 3, 4, 5, 6 };
            // Six floats would shrink the buffer to 24 bytes while the other view still counts
            // three elements, 36 bytes. The update must be refused with one error and change
            // nothing.
            EXPECT_FALSE(resized.UpdateMeshData(VQ::Name("POSITION"), fewer, 6));
            EXPECT_EQ(m_trace.Errors().size(), 1u);
            EXPECT_EQ(positions->GetBuffer().size(), original.size() * sizeof(float));
            EXPECT_EQ(otherView.GetBufferViewDescriptor().m_elementCount, 3u);
            EXPECT_EQ(otherFloats(), original);
            EXPECT_EQ(resized.GetVertexCount(), 3u);

            const std::vector<float> moved = { 9, 9, 9, 8, 8, 8, 7, 7, 7 };
            // Nine floats match the buffer's 36 bytes, so they go in place and the other view
            // reads the new values with its count unchanged.
            EXPECT_TRUE(resized.UpdateMeshData(VQ::Name("POSITION"), moved.data(), 9));
            EXPECT_EQ(otherFloats(), moved);
            EXPECT_EQ(otherView.GetBufferViewDescriptor().m_elementCount, 3u);
        }
    }

    TEST_F(ModelLodAssetTest, ReleasedBuffersKeepTheirReferencesForTheNextLoad)
    {
        const Asset<BufferAsset> positions = Buffer({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }, 3);
        const Asset<BufferAsset> indices = Buffer({ 0, 0, 0 }, 1);
        ModelLodAssetCreator creator;
        creator.Begin(AssetId(m_guid, 1));
        creator.SetLodIndexBuffer(indices);
        AddTriangleMesh(creator, indices, positions, "mesh");
        Asset<ModelLodAsset> lod;
        ASSERT_TRUE(creator.End(lod));
        // Drops the data but keeps the ids, which are all that a later load has to go by.
        lod->ReleaseBufferAssets();
        const auto& mesh = lod->GetMeshes()[0];
        EXPECT_FALSE(mesh.GetIndexBufferAssetView().GetBufferAsset().GetData());
        EXPECT_EQ(mesh.GetIndexBufferAssetView().GetBufferAsset().GetId(), indices.GetId());
        // The manager still holds the data through the test's own references, so loading finds it ready.
        lod->LoadBufferAssets();
        // The very same data object must come back, not an equal copy. Both the mesh's view and
        // the LOD's own index buffer reference have to be filled again.
        EXPECT_EQ(mesh.GetIndexBufferAssetView().GetBufferAsset().GetData(), indices.GetData());
        EXPECT_EQ(lod->GetIndexBufferAsset().GetData(), indices.GetData());
    }
} // namespace RpiTest
namespace RpiTest
{
    // A copy of a LOD's mesh shares its buffers with the mesh it was copied from, but belongs to no LOD. A resize
    // through the copy left the LOD's mesh recording three vertices over a buffer of two, so that it read as having
    // no data at all. Data of the view's own size still goes in place, for both to see.
    TEST_F(ModelLodAssetTest, AnUpdateThroughACopyOfAMeshKeepsTheLodsMeshWhole)
    {
        const std::vector<float> original = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
        const Asset<BufferAsset> positions = Buffer(original, 3);
        const Asset<BufferAsset> indices = Buffer({ 0, 0, 0 }, 1);
        ModelLodAssetCreator creator;
        creator.Begin(AssetId(m_guid, 1));
        AddTriangleMesh(creator, indices, positions, "copied");
        Asset<ModelLodAsset> lod;
        ASSERT_TRUE(creator.End(lod));
        const ModelLodAsset::Mesh& mesh = lod->GetMeshes()[0];
        // Copied by value, so the copy has views of its own over the same buffer asset.
        const ModelLodAsset::Mesh copy = mesh;
        // Reads through the LOD's mesh and not through the copy, since it is the LOD's mesh that
        // an update of the copy could harm.
        const auto lodFloats = [&]
        {
            const auto floats = mesh.GetBufferTyped<float>(*mesh.GetSemanticBufferAssetView(VQ::Name("POSITION")));
            return std::vector<float>(floats.begin(), floats.end());
        };

        m_trace.Clear();
        const float fewer[6] = { 1, 2, 3, 4, 5, 6 };
        // Six floats would leave 24 bytes under a mesh that records three vertices, 36 bytes. The
        // copy must refuse the resize even though the LOD itself has only one mesh on this buffer.
        EXPECT_FALSE(copy.UpdateMeshData(VQ::Name("POSITION"), fewer, 6));
        EXPECT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_EQ(positions->GetBuffer().size(), original.size() * sizeof(float));
        EXPECT_EQ(mesh.GetVertexCount(), 3u);
        EXPECT_EQ(lodFloats(), original) << "the LOD's mesh lost its data";

        const std::vector<float> moved = { 9, 9, 9, 8, 8, 8, 7, 7, 7 };
        // Nine floats fill the buffer exactly, so no count changes and the LOD's mesh reads the
        // new values too.
        EXPECT_TRUE(copy.UpdateMeshData(VQ::Name("POSITION"), moved.data(), 9));
        EXPECT_EQ(lodFloats(), moved);
        EXPECT_EQ(copy.GetVertexCount(), 3u);
        // The LOD's own mesh still has the buffer to itself.
        EXPECT_TRUE(mesh.UpdateMeshData(VQ::Name("POSITION"), fewer, 6));
        // The same six floats that the copy refused are taken here: 6 / 3 = 2 vertices. Having
        // been copied must not cost the LOD's mesh its right to resize.
        EXPECT_EQ(mesh.GetVertexCount(), 2u);
    }
} // namespace RpiTest
