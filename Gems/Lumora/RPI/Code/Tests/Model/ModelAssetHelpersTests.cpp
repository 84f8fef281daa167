/*
 * Checks models and buffers that are generated in code instead of being loaded from a product. The
 * generators fill a ModelAsset the caller has already made, and the tests then read its single LOD
 * and mesh, cast rays at it, or release its buffers and ask for them back. The asset handler
 * relies on the same generation when it is given an empty product. Generation needs a running
 * asset manager, so the last test leaves out the fixture to see how it is refused.
 */
#include "ModelTestFixture.h"

#include <Lumora/RPI.Reflect/Model/ModelAssetHandler.h>
#include <Lumora/RPI.Reflect/Model/ModelAssetHelpers.h>

namespace RpiTest
{
    using ModelAssetHelpersTest = ModelTest;

    namespace
    {
        // Returns a reference into the model's own data, so the model must outlive it. The model
        // needs at least one LOD with one mesh, as neither index is checked.
        const ModelLodAsset::Mesh& OnlyMesh(const ModelAsset& model)
        {
            return model.GetLodAssets()[0]->GetMeshes()[0];
        }
    } // namespace

    TEST_F(ModelAssetHelpersTest, TheUnitShapesHaveOneMeshWithFiveStreamsInAUnitBox)
    {
        struct Case
        {
            void (*create)(ModelAsset*);
            const char* name;
            uint32_t vertices;
            uint32_t indices;
        };
        // The cube has four vertices for each of six faces, 6 x 4 = 24, and two triangles a face,
        // 6 x 2 x 3 = 36 indices. The X has the counts of four quads: 4 x 4 = 16 vertices and 4 x
        // 6 = 24 indices.
        const Case cases[] = {
            { &ModelAssetHelpers::CreateUnitCube, "UnitCube", 24, 36 },
            { &ModelAssetHelpers::CreateUnitX, "UnitX", 16, 24 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            Asset<ModelAsset> model(AssetId(m_guid, ++m_subId), new ModelAsset(), VQ::Data::AssetLoadBehavior::Default);
            c.create(model.Get());
            EXPECT_EQ(model->GetName(), VQ::Name(c.name));
            ASSERT_EQ(model->GetLodCount(), 1u);
            ASSERT_EQ(model->GetLodAssets()[0]->GetMeshes().size(), 1u);
            const ModelLodAsset::Mesh& mesh = OnlyMesh(*model.Get());
            EXPECT_EQ(mesh.GetVertexCount(), c.vertices);
            EXPECT_EQ(mesh.GetIndexCount(), c.indices);
            EXPECT_EQ(mesh.GetMaterialSlotId(), 0u);
            // The mesh asks for slot 0, but the model has no such slot, so the lookup returns the
            // fallback, recognised by its invalid id.
            EXPECT_EQ(model->FindMaterialSlot(0).m_stableId, ModelMaterialSlot::InvalidStableId);
            EXPECT_EQ(model->GetAabb(), VQ::Aabb::CreateFromMinMaxValues(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
            std::vector<std::string> semantics;
            for (const auto& stream : mesh.GetStreamBufferInfoList())
            {
                semantics.emplace_back(stream.m_semantic.m_name.GetStringView());
            }
            EXPECT_EQ(semantics, (std::vector<std::string>{ "POSITION", "NORMAL", "TANGENT", "BITANGENT", "UV" }));
            // Four floats a tangent, 4 x 4 = 16 bytes, where a position or normal takes three.
            EXPECT_EQ(mesh.GetSemanticBufferAssetView(VQ::Name("TANGENT"))->GetBufferViewDescriptor().m_elementSize, 16u);
            EXPECT_TRUE(m_trace.Errors().empty());
        }
    }

    TEST_F(ModelAssetHelpersTest, TheCubeIsHitFromOutsideOnlyAndTheXFromBothSides)
    {
        Asset<ModelAsset> cube(AssetId(m_guid, ++m_subId), new ModelAsset(), VQ::Data::AssetLoadBehavior::Default);
        ModelAssetHelpers::CreateUnitCube(cube.Get());
        float distance = 0;
        VQ::Vector3 normal;
        // The distance is a fraction of the ray's vector, not a length: the face at y = -0.5 is
        // reached after 1.5 of the 4 units, 1.5 / 4 = 0.375.
        ASSERT_TRUE(cube->LocalRayIntersectionAgainstModel(VQ::Vector3(0.2f, -2, 0.1f), VQ::Vector3(0, 4, 0), false, distance, normal));
        EXPECT_FLOAT_EQ(distance, 0.375f);
        EXPECT_TRUE(normal.IsClose(VQ::Vector3(0, -1, 0)));
        // Starting at y = 0, inside the cube, the ray meets a face only from behind, and back
        // faces are not hits.
        EXPECT_FALSE(cube->LocalRayIntersectionAgainstModel(VQ::Vector3(0.2f, 0, 0.1f), VQ::Vector3(0, 4, 0), false, distance, normal));

        Asset<ModelAsset> x(AssetId(m_guid, ++m_subId), new ModelAsset(), VQ::Data::AssetLoadBehavior::Default);
        ModelAssetHelpers::CreateUnitX(x.Get());
        for (const float side : { -1.0f, 1.0f })
        {
            SCOPED_TRACE(side);
            // At x = 0.1 the ray crosses the two planes at y = -0.1 and y = 0.1. Starting at y = 2
            // or -2, it must hit whichever comes first, so both planes need a front face on either
            // side.
            ASSERT_TRUE(x->LocalRayIntersectionAgainstModel(VQ::Vector3(0.1f, side * 2, 0.2f), VQ::Vector3(0, -side * 4, 0), false, distance, normal));
            // The nearer plane is 1.9 of the 4 units away from either side.
            EXPECT_NEAR(distance, 0.475f, 1e-5f);
        }
    }

    TEST_F(ModelAssetHelpersTest, AGeneratedModelGetsItsBuffersBackAfterItsLastUserLetThemGo)
    {
        // Generated buffers exist in memory only: no product can bring them back once they are gone.
        Asset<ModelAsset> cube(AssetId(m_guid, ++m_subId), new ModelAsset(), VQ::Data::AssetLoadBehavior::Default);
        ModelAssetHelpers::CreateUnitCube(cube.Get());
        // A filled model starts with one user counted, so this single release is the last one and
        // frees the buffers.
        cube->ReleaseRefBufferAssets();
        EXPECT_FALSE(cube->SupportLocalRayIntersection());
        cube->AddRefBufferAssets();
        const ModelLodAsset::Mesh& mesh = OnlyMesh(*cube.Get());
        EXPECT_NE(mesh.GetIndexBufferAssetView().GetBufferAsset().Get(), nullptr);
        // 24 vertices with 3 floats each make 72, so the positions have come back in full.
        EXPECT_EQ(mesh.GetBufferTyped<float>(*mesh.GetSemanticBufferAssetView(VQ::Name("POSITION"))).size(), 72u);
        float distance = 0;
        VQ::Vector3 normal;
        EXPECT_TRUE(cube->LocalRayIntersectionAgainstModel(VQ::Vector3(0.2f, -2, 0.1f), VQ::Vector3(0, 4, 0), false, distance, normal));
    }

    TEST_F(ModelAssetHelpersTest, EveryModelGetsBuffersAndPoolsOfItsOwnAndDropsIncompleteVertices)
    {
        const uint32_t indices[] = { 0, 1, 2 };
        // A tenth position float has no vertex to belong to.
        const float positions[] = { 0, 0, 0, 1, 0, 0, 0, 1, 0, 5 };
        const float normals[] = { 0, 0, 1, 0, 0, 1, 0, 0, 1 };
        const float tangents[] = { 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1 };
        const float uvs[] = { 0, 0, 1, 0, 0, 1 };
        Asset<ModelAsset> first(AssetId(m_guid, ++m_subId), new ModelAsset(), VQ::Data::AssetLoadBehavior::Default);
        Asset<ModelAsset> second(AssetId(m_guid, ++m_subId), new ModelAsset(), VQ::Data::AssetLoadBehavior::Default);
        for (ModelAsset* model : { first.Get(), second.Get() })
        {
            // The normals are passed again as bitangents, which also take three floats a vertex.
            // Both models get the same name and arrays, so ids derived from these alone would
            // collide in the checks below.
            ModelAssetHelpers::CreateModel(model, VQ::Name("tri"), indices, positions, normals, tangents, normals, uvs);
        }
        EXPECT_EQ(first->GetAabb(), VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 1, 1, 0));
        const BufferAssetView& firstPositions = *OnlyMesh(*first.Get()).GetSemanticBufferAssetView(VQ::Name("POSITION"));
        const BufferAssetView& secondPositions = *OnlyMesh(*second.Get()).GetSemanticBufferAssetView(VQ::Name("POSITION"));
        // Ten floats are 40 bytes, but only three whole vertices of 12 bytes are kept, which makes
        // 36.
        EXPECT_EQ(firstPositions.GetBufferAsset()->GetBuffer().size(), 36u);
        EXPECT_EQ(firstPositions.GetBufferViewDescriptor().m_elementCount, 3u);
        EXPECT_NE(firstPositions.GetBufferAsset().GetId(), secondPositions.GetBufferAsset().GetId());
        EXPECT_NE(first->GetLodAssets()[0].GetId(), second->GetLodAssets()[0].GetId());
        const auto& pool = firstPositions.GetBufferAsset()->GetPoolAsset();
        ASSERT_TRUE(pool.Get());
        EXPECT_NE(pool.GetId(), secondPositions.GetBufferAsset()->GetPoolAsset().GetId());
        EXPECT_EQ(pool->GetPoolName(), "ModelAssetHelperBufferPool");
    }

    // Cut to 32 bits, the byte count of these elements would be a few bytes under a view of a billion elements.
    TEST_F(ModelAssetHelpersTest, ABufferOfMoreThanFourGigabytesIsRefusedNotWrapped)
    {
        struct Case
        {
            uint32_t m_elements;
            uint32_t m_elementSize;
        };
        // Cut to 32 bits, 0x40000001 x 4 = 0x100000004 becomes 4, 0x10000 x 0x10000 becomes 0, and
        // 0x80000001 x 2 becomes 2. Sizes that small would fit the 16 source bytes, so the refusal
        // has to come from the full product.
        const Case cases[] = { { 0x40000001u, 4 }, { 0x10000u, 0x10000u }, { 0x80000001u, 2 } };
        const uint8_t bytes[16] = {};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_elements) + " x " + std::to_string(c.m_elementSize));
            m_trace.Clear();
            const Asset<BufferAsset> buffer = ModelAssetHelpers::CreateBufferAsset(bytes, c.m_elements, c.m_elementSize);
            EXPECT_FALSE(buffer.IsReady());
            // A refused buffer may come back as an empty handle or as an asset without bytes;
            // either is accepted.
            EXPECT_TRUE(!buffer.Get() || buffer->GetBuffer().empty()) << "no bytes were taken for it";
            ASSERT_FALSE(m_trace.Errors().empty());
            EXPECT_NE(m_trace.Errors().front().find("do not fit a buffer"), std::string::npos) << m_trace.Errors().front();
        }
        m_trace.Clear();
        const Asset<BufferAsset> largest = ModelAssetHelpers::CreateBufferAsset(bytes, 4, 4);
        ASSERT_TRUE(largest.IsReady()) << "a count that fits is built as before";
        EXPECT_EQ(largest->GetBuffer().size(), 16u);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(ModelAssetHelpersTest, AnEmptyProductIsTheUnitXAndUnknownModelsGetTheFallbackId)
    {
        VQ::Data::AssetHandler& handler = HandlerOf<ModelAsset>();
        Asset<ModelAsset> fallback(new ModelAsset(), VQ::Data::AssetLoadBehavior::Default);
        EXPECT_EQ(Load(handler, *fallback.Get(), {}), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        EXPECT_EQ(fallback->GetName(), VQ::Name("UnitX"));
        EXPECT_EQ(fallback->GetLodCount(), 1u);

        // Only an id and a type: the handler is asked which asset to use in its place, and must
        // name the fallback model.
        const Asset<ModelAsset> unknown(AssetId(VQ::Uuid::CreateName("nowhere"), 0), VQ::VqTypeInfo<ModelAsset>::Uuid());
        EXPECT_EQ(handler.AssetMissingInCatalog(unknown), ModelAssetHandler::s_defaultModelAssetId);
        EXPECT_EQ(ModelAssetHandler::s_defaultModelAssetId, AssetId(VQ::Uuid::CreateString("{D676DD3C-0560-4F39-99E0-B6DCBC7CEDAA}"), 0));
    }
} // namespace RpiTest

namespace RpiTest
{
    // Uses TEST and not the fixture, so no asset manager is running and a local trace has to
    // record the messages.
    TEST(ModelAssetHelpersWithoutManager, NothingIsGeneratedAndTheFallbackLoadFails)
    {
        VqTest::RecordingTrace trace;
        ModelAsset model;
        ModelAssetHelpers::CreateUnitCube(&model);
        EXPECT_EQ(model.GetLodCount(), 0u);
        EXPECT_FALSE(ModelAssetHelpers::CreateBufferAsset("abcd", 1, 4));
        // One message for the cube and one for the buffer: the cube is given up at once, without a
        // further message for each buffer it would have needed.
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "ModelAssetHelpers: Models cannot be generated before the asset manager is running.",
                                      "ModelAssetHelpers: Models cannot be generated before the asset manager is running." }));

        ModelAssetHandler handler;
        auto stream = std::make_shared<VQ::Data::AssetDataStream>();
        stream->Open(VQStd::vector<VQ::u8>());
        // The model lives on the stack, so its reference count must not drop to zero and have it
        // deleted. This extra count is never given back; the temporary handle below adds and drops
        // its own on top of it.
        model.Acquire();
        // An empty stream asks for the generated shape. That cannot be made here, so the load must
        // report an error and not pass off an empty model as complete.
        EXPECT_EQ(handler.LoadAssetData(Asset<AssetData>(&model, VQ::Data::AssetLoadBehavior::Default), stream, {}),
            VQ::Data::AssetHandler::LoadResult::Error);
    }
} // namespace RpiTest
