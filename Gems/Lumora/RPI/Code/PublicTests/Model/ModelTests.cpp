/*
 * Exercises how a model is built from its asset, shared, updated, hit by rays and dropped from the
 * instance databases. The fixture's helpers turn mesh descriptions into LOD assets and those into
 * a model asset; Model::FindOrCreate then gives an instance whose LODs are themselves shared by
 * LOD asset. Sharing is checked by comparing instance addresses, and clean-up by the counts the
 * databases report, so a test that leaves an instance held changes what later counts mean. A new
 * model reports its upload as pending until WaitForUpload has run. The last test drives the start
 * and stop of the model system itself, and therefore takes the system away from the fixture and
 * gives it back at the end.
 */
#include <Tests/RPI/ModelRuntimeFixture.h>

#include <VqCore/Math/Transform.h>

#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace RpiTest
{
    using ModelRuntimeModelTest = ModelRuntimeTest;

    // A hash set has no fixed order, so the names are copied out and sorted before they are
    // compared with a literal list. The order is by character code, with capitals before small
    // letters: "UV0", "UVW0", "detailUv".
    std::vector<std::string> Sorted(const VQStd::unordered_set<VQ::Name, VQ::NameHash>& names)
    {
        std::vector<std::string> texts;
        for (const VQ::Name& name : names)
        {
            texts.emplace_back(name.GetStringView());
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    TEST_F(ModelRuntimeModelTest, LodsAreSharedAndUvNamesComeFromCustomNamesOrSemantics)
    {
        // The first LOD covers both sources of a name: UV0 has no custom name and is listed by its
        // semantic, while UV1 is listed as "detailUv" and its semantic does not appear.
        MeshDescription mesh;
        mesh.m_streams = { Stream("POSITION"), Stream("UV0", "", VQ::RHI::Format::R32G32_FLOAT, 8),
            Stream("UV1", "detailUv", VQ::RHI::Format::R32G32_FLOAT, 8) };
        MeshDescription other;
        // "U" alone is not a UV stream; "UVW" is.
        other.m_streams = { Stream("POSITION"), Stream("U", "notUv", VQ::RHI::Format::R32G32_FLOAT, 8),
            Stream("UVW", "", VQ::RHI::Format::R32G32_FLOAT, 8) };
        const Asset<ModelLodAsset> lod0 = Lod({ mesh });
        const Asset<ModelLodAsset> lod1 = Lod({ other });
        const Asset<ModelAsset> asset = ModelOf({ lod0, lod1 });

        const VQ::Data::Instance<Model> model = Model::FindOrCreate(asset);
        ASSERT_TRUE(model);
        // Asking again with the same asset must give the same instance, not an equal copy, hence
        // the comparison of addresses.
        EXPECT_EQ(Model::FindOrCreate(asset).get(), model.get());
        ASSERT_EQ(model->GetLodCount(), 2u);
        // The LOD is looked up by its own asset, apart from the model. Getting the address the
        // model holds shows that the model took its LOD from the shared database.
        EXPECT_EQ(model->GetLods()[0].get(), ModelLod::FindOrCreate(lod0, asset).get());
        // The names of both LODs end up in one set. "UVW0" is the semantic UVW with its index 0
        // appended, as that stream has no custom name; "notUv" is missing because its stream does
        // not count as a UV stream.
        EXPECT_EQ(Sorted(model->GetUvNames()), (std::vector<std::string>{ "UV0", "UVW0", "detailUv" }));
        EXPECT_EQ(model->GetModelAsset().Get(), asset.Get());

        EXPECT_TRUE(model->IsUploadPending());
        model->WaitForUpload();
        EXPECT_FALSE(model->IsUploadPending());
        // Waiting on the model covers its LODs too: the second one is asked directly here and has
        // nothing pending either.
        EXPECT_FALSE(model->GetLods()[1]->IsUploadPending());

        // A second model of the same LOD asset shares the LOD.
        const VQ::Data::Instance<Model> twin = Model::FindOrCreate(ModelOf({ lod0 }));
        ASSERT_TRUE(twin);
        // The twin comes from a different model asset, so it is a model of its own, even though
        // its one LOD is the same object as the first model's.
        EXPECT_NE(twin.get(), model.get());
        EXPECT_EQ(twin->GetLods()[0].get(), model->GetLods()[0].get());
    }

    TEST_F(ModelRuntimeModelTest, AModelWithoutLodsIsEmptyAndAwaitsUpload)
    {
        // An empty LOD list is a valid model, unlike the null that an empty asset handle gives.
        const VQ::Data::Instance<Model> model = Model::FindOrCreate(ModelOf({}));
        ASSERT_TRUE(model);
        EXPECT_EQ(model->GetLodCount(), 0u);
        // Nothing has waited on this model, so it still reports the state it was created in, even
        // with no LOD to upload.
        EXPECT_TRUE(model->IsUploadPending());
    }

    TEST_F(ModelRuntimeModelTest, AnUnloadedOrRefusedLodMakesNoModel)
    {
        MeshDescription mesh;
        mesh.m_streams = { Stream("POSITION") };
        MeshDescription badIndices = mesh;
        badIndices.m_indexElementSize = 1;
        // The handle has a random id and no data behind it, which makes it an asset that is named
        // but not loaded.
        const Asset<ModelLodAsset> unloaded(AssetId(VQ::Uuid::CreateRandom(), 0), VQ::VqTypeInfo<ModelLodAsset>::Uuid());

        // The good LOD comes first on purpose: the refusal is then caused by the second entry, and
        // the counts at the end can show whether the first one was left behind.
        EXPECT_FALSE(Model::FindOrCreate(ModelOf({ Lod({ mesh }), unloaded })));
        EXPECT_TRUE(SawError("Invalid Operation: Last ModelLod is not loaded."));
        // The trace is emptied so that the next check for the message speaks of the second refusal
        // alone.
        m_trace.Clear();
        EXPECT_FALSE(Model::FindOrCreate(ModelOf({ Lod({ mesh }), Lod({ badIndices }) })));
        // This LOD is loaded, so the refusal must come from building it with its bad index size
        // and not from the check for unloaded LODs.
        EXPECT_FALSE(SawError("Invalid Operation: Last ModelLod is not loaded."));
        EXPECT_EQ(VQ::Data::InstanceDatabase<Model>::Instance().GetInstanceCount(), 0u);
        EXPECT_EQ(LodCount(), 0u) << "the first LOD goes with the refused model";
    }

    TEST_F(ModelRuntimeModelTest, UpdateDataRebuildsTheSharedLodsAndKeepsEarlierUvNames)
    {
        MeshDescription mesh;
        mesh.m_streams = { Stream("POSITION"), Stream("UV0", "first", VQ::RHI::Format::R32G32_FLOAT, 8) };
        const Asset<ModelLodAsset> lod = Lod({ mesh });
        const Asset<ModelAsset> asset = ModelOf({ lod });
        const VQ::Data::Instance<Model> model = Model::FindOrCreate(asset);
        ASSERT_TRUE(model);
        // The upload is finished here so that the pending state seen at the end can be put down to
        // the updates.
        model->WaitForUpload();

        MeshDescription changed;
        changed.m_streams = { Stream("POSITION"), Stream("UV0", "second", VQ::RHI::Format::R32G32_FLOAT, 8), Stream("NORMAL") };
        // The new LOD holds the same mesh twice, which makes its mesh count of 2 differ from the 1
        // the model started with.
        const Asset<ModelAsset> changedAsset = ModelOf({ Lod({ changed, changed }) });
        EXPECT_EQ(model->UpdateData(changedAsset), VQ::RHI::ResultCode::Success);
        // The same asset is applied a second time because its LOD is then already built and held
        // by the model. A rebuild that added to the old meshes would leave more than two.
        EXPECT_EQ(model->UpdateData(changedAsset), VQ::RHI::ResultCode::Success);
        // Names are added to the set and not replaced: "first" stays although no stream of the new
        // asset carries it.
        EXPECT_EQ(Sorted(model->GetUvNames()), (std::vector<std::string>{ "first", "second" }));
        ASSERT_EQ(model->GetLodCount(), 1u);
        ASSERT_EQ(model->GetLods()[0]->GetMeshes().size(), 2u) << "rebuilt once per update, not appended to";
        // Three streams, POSITION, UV0 and NORMAL, where the original mesh had two.
        EXPECT_EQ(model->GetLods()[0]->GetMeshes()[0].m_streamInfo.size(), 3u);
        EXPECT_EQ(model->GetModelAsset().Get(), changedAsset.Get());
        EXPECT_TRUE(model->IsUploadPending());
    }

    TEST_F(ModelRuntimeModelTest, ARefusedUpdateLeavesTheModelAsItWas)
    {
        MeshDescription mesh;
        mesh.m_streams = { Stream("POSITION") };
        const Asset<ModelLodAsset> lod = Lod({ mesh });
        const Asset<ModelAsset> asset = ModelOf({ lod });
        const VQ::Data::Instance<Model> model = Model::FindOrCreate(asset);
        ASSERT_TRUE(model);
        model->WaitForUpload();
        // Holding the old LOD keeps it alive, so its address cannot be reused by a new LOD and the
        // comparison below stays meaningful.
        const VQ::Data::Instance<ModelLod> before = model->GetLods()[0];

        const Asset<ModelLodAsset> unloaded(AssetId(VQ::Uuid::CreateRandom(), 0), VQ::VqTypeInfo<ModelLodAsset>::Uuid());
        struct Case
        {
            const char* m_name;
            Asset<ModelAsset> m_update;
        };
        // In the second case a loaded LOD with two meshes stands before the unloaded one. An
        // update that replaced LODs as it went would already have swapped the first slot when it
        // met the second, and the checks on the address and the mesh count would show it.
        const Case cases[] = {
            { "no asset", Asset<ModelAsset>() },
            { "a LOD not loaded", ModelOf({ Lod({ mesh, mesh }), unloaded }) },
        };
        // Both cases run on the same model, so the second also starts from whatever the first
        // refusal left.
        for (const Case& c : cases)
        {
            EXPECT_EQ(model->UpdateData(c.m_update), VQ::RHI::ResultCode::Fail) << c.m_name;
            // Its LODs still match the asset it keeps, and none is missing.
            EXPECT_EQ(model->GetLodCount(), 1u) << c.m_name;
            const auto lods = model->GetLods();
            EXPECT_TRUE(std::all_of(lods.begin(), lods.end(), [](const auto& entry) { return entry != nullptr; })) << c.m_name;
            // The empty list is handled apart because indexing it would be undefined; it then
            // compares as null and the check fails without a crash.
            EXPECT_EQ(lods.empty() ? nullptr : lods[0].get(), before.get()) << c.m_name;
            EXPECT_EQ(before->GetMeshes().size(), 1u) << c.m_name;
            EXPECT_EQ(model->GetModelAsset().Get(), asset.Get()) << c.m_name;
        }
    }

    // Here the failure comes from the rebuild itself, after the LOD was found. The outcome differs
    // from an update refused beforehand: the LOD keeps its slot in the model but has lost its
    // meshes.
    TEST_F(ModelRuntimeModelTest, AnUpdateWhoseLodFailsToRebuildFails)
    {
        MeshDescription mesh;
        mesh.m_streams = { Stream("POSITION") };
        const Asset<ModelLodAsset> lod = Lod({ mesh });
        const Asset<ModelAsset> asset = ModelOf({ lod });
        const VQ::Data::Instance<Model> model = Model::FindOrCreate(asset);
        ASSERT_TRUE(model);
        model->WaitForUpload();

        // Another user keeps the LOD listed, so the update finds it and rebuilds it in place; once the LOD asset
        // has let go of its buffers' data, that rebuild fails.
        const VQ::Data::Instance<ModelLod> shared = model->GetLods()[0];
        lod->ReleaseBufferAssets();
        EXPECT_EQ(model->UpdateData(asset), VQ::RHI::ResultCode::Fail);
        ASSERT_EQ(model->GetLodCount(), 1u);
        EXPECT_EQ(model->GetLods()[0].get(), shared.get());
        EXPECT_TRUE(shared->GetMeshes().empty());
        // The upload was waited for before the update, so this shows that the failed rebuild did
        // not leave a new one pending.
        EXPECT_FALSE(shared->IsUploadPending());
    }

    // Checks hits and misses in both spaces. The last ray lands, after undoing the placement, at x
    // = (11.5 - 10) / 2 = 0.75 and y = 1.5 / 2 = 0.75. That is inside the box, but x + y = 1.5
    // lies beyond the slanted edge at x + y = 1, so the triangle and not the box has to refuse it.
    TEST_F(ModelRuntimeModelTest, RaysAreTestedInModelAndWorldSpace)
    {
        // One triangle in the plane z = 0 covering x and y from 0 to 1, seen from +z.
        const std::vector<float> positions = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
        // Three 32-bit indices take 12 bytes; the element size of 4 passed with the buffer below
        // has to match.
        std::vector<uint8_t> indexBytes(12);
        const uint32_t indices[] = { 0, 1, 2 };
        std::memcpy(indexBytes.data(), indices, sizeof indices);
        MeshDescription mesh;
        mesh.m_indexBuffer = BufferOf(indexBytes, 4);
        StreamSource position = Stream("POSITION");
        // The second argument is the size of one position, three floats of 4 bytes.
        position.m_buffer = FloatBuffer(positions, 12);
        mesh.m_streams = { position };
        // The bounds are given by hand and must enclose the triangle, since a ray that misses the
        // box is refused. Here the box has no thickness in z.
        const Asset<ModelAsset> asset = ModelOf({ Lod({ mesh }) }, {}, VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 1, 1, 0));
        const VQ::Data::Instance<Model> model = Model::FindOrCreate(asset);
        ASSERT_TRUE(model);

        float distance = 0;
        VQ::Vector3 normal = VQ::Vector3::CreateZero();
        // The direction has zero x and y: the box test still runs on infinite reciprocals.
        ASSERT_TRUE(model->LocalRayIntersection(VQ::Vector3(0.25f, 0.25f, 2), VQ::Vector3(0, 0, -4), distance, normal));
        // The distance is a fraction of the direction's length, not a length: from z = 2 with a
        // direction of -4 the plane z = 0 is reached at 2 / 4 = 0.5.
        EXPECT_NEAR(distance, 0.5f, 1e-5f);
        EXPECT_NEAR(normal.GetZ(), 1.0f, 1e-5f);
        EXPECT_FALSE(model->LocalRayIntersection(VQ::Vector3(3, 3, 2), VQ::Vector3(0, 0, -4), distance, normal)) << "misses the box";

        // Placed at x = 10, scaled by 2 in x and y and flattened to 0 in z (clamped to 0.0001).
        const VQ::Transform transform = VQ::Transform::CreateTranslation(VQ::Vector3(10, 0, 0));
        // The outputs are reset so that values left by the local hit, which are the same as those
        // expected now, cannot pass for a result.
        distance = 0;
        normal = VQ::Vector3::CreateZero();
        // Undoing the placement gives x = (10.5 - 10) / 2 = 0.25 and y = 0.5 / 2 = 0.25, the point
        // hit in model space before. Along z, start and direction are scaled alike, so the
        // fraction is 5 / 10 = 0.5 whatever the clamped scale.
        ASSERT_TRUE(model->RayIntersection(transform, VQ::Vector3(2, 2, 0), VQ::Vector3(10.5f, 0.5f, 5), VQ::Vector3(0, 0, -10), distance, normal));
        EXPECT_NEAR(distance, 0.5f, 1e-4f);
        EXPECT_NEAR(normal.GetZ(), 1.0f, 1e-5f);
        // With a z scale as small as 0.0001 a normal that was not normalised again would be far
        // from length 1.
        EXPECT_NEAR(normal.GetLength(), 1.0f, 1e-5f);
        // Scaled by 2, the triangle reaches x = 12 but not y = 1.5 at x = 11.5.
        EXPECT_FALSE(model->RayIntersection(transform, VQ::Vector3(2, 2, 0), VQ::Vector3(11.5f, 1.5f, 5), VQ::Vector3(0, 0, -10), distance, normal));
    }

    // The released case first has to hit, which proves that ray, box and triangle fit together.
    // The same ray missing afterwards can then be put down to the released data.
    TEST_F(ModelRuntimeModelTest, AModelWithoutLodsOrWhoseBufferDataWasReleasedHitsNothing)
    {
        const std::vector<float> positions = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
        std::vector<uint8_t> indexBytes(12);
        const uint32_t indices[] = { 0, 1, 2 };
        std::memcpy(indexBytes.data(), indices, sizeof indices);
        MeshDescription mesh;
        mesh.m_indexBuffer = BufferOf(indexBytes, 4);
        StreamSource position = Stream("POSITION");
        position.m_buffer = FloatBuffer(positions, 12);
        mesh.m_streams = { position };
        const Asset<ModelAsset> released = ModelOf({ Lod({ mesh }) }, {}, VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 1, 1, 0));
        struct Case
        {
            const char* m_name;
            Asset<ModelAsset> m_asset;
        };
        // Both boxes hold the ray's path: only the missing triangles can refuse it.
        const Case cases[] = { { "no LODs", ModelOf({}) }, { "released buffer data", released } };
        for (const Case& c : cases)
        {
            const VQ::Data::Instance<Model> model = Model::FindOrCreate(c.m_asset);
            ASSERT_TRUE(model) << c.m_name;
            float distance = -1;
            VQ::Vector3 normal = VQ::Vector3::CreateZero();
            // The case is recognised by its asset, since the model without LODs has nothing to hit
            // beforehand.
            if (c.m_asset.Get() == released.Get())
            {
                ASSERT_TRUE(model->LocalRayIntersection(VQ::Vector3(0.25f, 0.25f, 2), VQ::Vector3(0, 0, -4), distance, normal))
                    << "hit while the data is there";
                // The release comes after the model was built and hit: the model holds on to its
                // asset, and the ray test has to cope with data that has gone since.
                released->ReleaseBufferAssets();
            }
            EXPECT_FALSE(model->LocalRayIntersection(VQ::Vector3(0.25f, 0.25f, 2), VQ::Vector3(0, 0, -4), distance, normal)) << c.m_name;
            // With an identity transform and a scale of one, the world ray is the local ray, so
            // the same refusal is expected through the other entry point.
            EXPECT_FALSE(model->RayIntersection(VQ::Transform::CreateIdentity(), VQ::Vector3::CreateOne(), VQ::Vector3(0.25f, 0.25f, 2),
                VQ::Vector3(0, 0, -4), distance, normal))
                << c.m_name;
        }
        // Missing data is an ordinary miss here: neither case may raise an assert on the way.
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(ModelRuntimeModelTest, AWorldRayGetsTheWorldNormalOfTheSurfaceItHits)
    {
        // One triangle tilted in model space, in the plane x = z, so that a non-uniform scale turns its normal.
        const std::vector<float> positions = { 0, 0, 0, 1, 0, 1, 0, 1, 0 };
        std::vector<uint8_t> indexBytes(12);
        const uint32_t indices[] = { 0, 1, 2 };
        std::memcpy(indexBytes.data(), indices, sizeof indices);
        MeshDescription mesh;
        mesh.m_indexBuffer = BufferOf(indexBytes, 4);
        StreamSource position = Stream("POSITION");
        position.m_buffer = FloatBuffer(positions, 12);
        mesh.m_streams = { position };
        const Asset<ModelAsset> asset = ModelOf({ Lod({ mesh }) }, {}, VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 1, 1, 1));
        const VQ::Data::Instance<Model> model = Model::FindOrCreate(asset);
        ASSERT_TRUE(model);

        // On the plane x = z the ray meets z = 0.25 at x = 0.25, so the local distance is (2 -
        // 0.25) / 4 = 0.4375.
        const VQ::Vector3 localStart(0.25f, 0.25f, 2);
        const VQ::Vector3 localDirection(0, 0, -4);
        float localDistance = 0;
        VQ::Vector3 localNormal = VQ::Vector3::CreateZero();
        ASSERT_TRUE(model->LocalRayIntersection(localStart, localDirection, localDistance, localNormal));

        // The cases separate turning from stretching and then combine them. For the stretch by 4
        // along x, a normal along (-1, 0, 1) becomes (-0.25, 0, 1) before it is normalised; that
        // is perpendicular to the stretched edge (4, 0, 1), as -1 + 1 = 0, while the unchanged
        // normal would give -4 + 1 = -3.
        const struct
        {
            const char* m_name;
            VQ::Transform m_transform;
            VQ::Vector3 m_scale;
        } cases[] = {
            { "turned a quarter about x", VQ::Transform::CreateRotationX(VQ::Constants::HalfPi), VQ::Vector3(1) },
            { "stretched along x", VQ::Transform::CreateTranslation(VQ::Vector3(5, 0, 0)), VQ::Vector3(4, 1, 1) },
            { "stretched and turned about z", VQ::Transform::CreateRotationZ(VQ::Constants::HalfPi), VQ::Vector3(1, 3, 1) },
        };
        for (const auto& c : cases)
        {
            // The same hit, seen from the world: the model's points are scaled, then placed.
            const VQ::Vector3 worldStart = c.m_transform.TransformPoint(localStart * c.m_scale);
            // The direction is the difference of two placed points, which cancels the translation.
            // Placing the direction itself as a point would add the offset of 5 in the second
            // case.
            const VQ::Vector3 worldDirection = c.m_transform.TransformPoint((localStart + localDirection) * c.m_scale) - worldStart;
            // A normal goes through the inverse transpose: divided by the scale, then turned.
            const VQ::Vector3 expected = c.m_transform.GetRotation().TransformVector(localNormal / c.m_scale).GetNormalized();
            float distance = 0;
            VQ::Vector3 normal = VQ::Vector3::CreateZero();
            ASSERT_TRUE(model->RayIntersection(c.m_transform, c.m_scale, worldStart, worldDirection, distance, normal)) << c.m_name;
            // Scaling and placing keep fractions along a line, so the world distance equals the
            // local one as long as the direction was transformed with the start and not
            // normalised.
            EXPECT_NEAR(distance, localDistance, 1e-4f) << c.m_name;
            EXPECT_TRUE(normal.IsClose(expected, 1e-4f)) << c.m_name << ": got (" << normal.GetX() << ", " << normal.GetY() << ", "
                                                          << normal.GetZ() << "), expected (" << expected.GetX() << ", "
                                                          << expected.GetY() << ", " << expected.GetZ() << ")";
            // Both edges of the placed triangle are perpendicular to the normal.
            for (const VQ::Vector3& edge : { VQ::Vector3(1, 0, 1), VQ::Vector3(0, 1, 0) })
            {
                // The edges are vectors, so they are scaled and turned but not moved. This check
                // does not depend on the formula used for the expected normal.
                EXPECT_NEAR(normal.Dot(c.m_transform.TransformVector(edge * c.m_scale).GetNormalized()), 0.0f, 1e-4f) << c.m_name;
            }
        }
    }

    TEST_F(ModelRuntimeModelTest, OrphanedInstancesStayUsableAndTheNextRequestBuildsNewOnes)
    {
        MeshDescription mesh;
        mesh.m_streams = { Stream("POSITION"), Stream("NORMAL") };
        const Asset<ModelLodAsset> lod = Lod({ mesh });
        const Asset<ModelAsset> asset = ModelOf({ lod });
        const VQ::Data::Instance<Model> model = Model::FindOrCreate(asset);
        ASSERT_TRUE(model);
        // The old buffer is held until the end: were it freed, a new one could get its address,
        // and the later comparison would say nothing.
        const VQ::Data::Instance<Buffer> normals = model->GetLods()[0]->GetTrackedBuffers()[2];

        Model::TEMPOrphanFromDatabase(asset);
        // The counts drop to zero although the model, its LOD and a buffer are still held here:
        // orphaning takes them off the lists without ending their lives.
        EXPECT_EQ(VQ::Data::InstanceDatabase<Model>::Instance().GetInstanceCount(), 0u);
        EXPECT_EQ(LodCount(), 0u);
        EXPECT_EQ(VQ::Data::InstanceDatabase<Buffer>::Instance().GetInstanceCount(), 0u);
        EXPECT_EQ(model->GetLods()[0]->GetMeshes().size(), 1u) << "still usable";

        const VQ::Data::Instance<Model> rebuilt = Model::FindOrCreate(asset);
        ASSERT_TRUE(rebuilt);
        EXPECT_NE(rebuilt.get(), model.get());
        // The LOD and its buffer must be new as well as the model; a new model around old LODs
        // would mean that orphaning stopped at the top level.
        EXPECT_NE(rebuilt->GetLods()[0].get(), model->GetLods()[0].get());
        EXPECT_NE(rebuilt->GetLods()[0]->GetTrackedBuffers()[2].get(), normals.get());

        // An asset without instances, or no asset at all, changes nothing.
        Model::TEMPOrphanFromDatabase(ModelOf({ Lod({ mesh }) }));
        Model::TEMPOrphanFromDatabase({});
        // The one instance counted is the rebuilt model; the orphaned one is alive but no longer
        // listed.
        EXPECT_EQ(VQ::Data::InstanceDatabase<Model>::Instance().GetInstanceCount(), 1u);
        EXPECT_EQ(Model::FindOrCreate(asset).get(), rebuilt.get());
    }

    TEST_F(ModelRuntimeModelTest, FindOrCreateGivesNullForAnEmptyOrUnloadableAsset)
    {
        // The two ways of having no data: a handle that names nothing, and one with an id for
        // which no asset is loaded. Neither may leave an entry in the database.
        EXPECT_FALSE(Model::FindOrCreate({}));
        EXPECT_FALSE(Model::FindOrCreate(Asset<ModelAsset>(AssetId(VQ::Uuid::CreateRandom(), 0), VQ::VqTypeInfo<ModelAsset>::Uuid())));
        EXPECT_EQ(VQ::Data::InstanceDatabase<Model>::Instance().GetInstanceCount(), 0u);
    }

    // The model system is started and stopped by the renderer's system around a device's life, and the models and
    // LODs its users hold live on through a stop: such a model is let go only after the databases are gone.
    TEST_F(ModelRuntimeModelTest, TheModelSystemStartedAndStoppedInEveryOrderSharesModelsAsNew)
    {
        ModelSystem::Shutdown(); // the fixture's; the table starts its own
        // The state of one run of the table: the models its users hold across stops.
        struct Run
        {
            ~Run()
            {
                // A run may end with the system started or already stopped, so it is shut down
                // just when its database still exists. The held models are let go after that,
                // which is the order this test is about.
                if (VQ::Data::InstanceDatabase<Model>::IsReady())
                {
                    ModelSystem::Shutdown();
                }
                m_held.clear();
            }
            std::vector<VQ::Data::Instance<Model>> m_held;
        };
        MeshDescription mesh;
        mesh.m_streams = { Stream("POSITION"), Stream("UV0", "", VQ::RHI::Format::R32G32_FLOAT, 8) };
        // Takes the instance count as a function and calls it just when the database is ready,
        // because there is no instance to ask after a stop. A stopped system reads "models=none
        // lods=none", which differs from a started one with a count of 0.
        const auto count = [](auto ready, auto instances) { return ready ? std::to_string(instances()) : std::string("none"); };
        VqTest::LifecycleCalls<Run> calls;
        calls.make = [] { return std::make_unique<Run>(); };
        calls.start = [](Run&)
        {
            ModelSystem::Init();
            // A start counts as successful when both databases exist, since a model needs its
            // LODs' database too.
            return VQ::Data::InstanceDatabase<Model>::IsReady() && VQ::Data::InstanceDatabase<ModelLod>::IsReady();
        };
        calls.stop = [](Run&) { ModelSystem::Shutdown(); };
        calls.state = [&count](Run&)
        {
            using VQ::Data::InstanceDatabase;
            return "models=" +
                count(InstanceDatabase<Model>::IsReady(), [] { return InstanceDatabase<Model>::Instance().GetInstanceCount(); }) +
                " lods=" + count(InstanceDatabase<ModelLod>::IsReady(), [] { return LodCount(); });
        };
        calls.use = [this, &mesh](Run& run)
        {
            for (const VQ::Data::Instance<Model>& before : run.m_held)
            {
                // Held through the stop: it still answers, and the new databases make a model of their own for it.
                ASSERT_EQ(before->GetLodCount(), 2u);
                const VQ::Data::Instance<Model> again = Model::FindOrCreate(before->GetModelAsset());
                ASSERT_TRUE(again);
                EXPECT_NE(again.get(), before.get());
                EXPECT_NE(again->GetLods()[0].get(), before->GetLods()[0].get());
            }
            const Asset<ModelLodAsset> lod = Lod({ mesh });
            // The same LOD asset fills both slots, giving a model of two LODs that share one
            // object; the check on held models above relies on that count of two.
            const VQ::Data::Instance<Model> model = Model::FindOrCreate(ModelOf({ lod, lod }));
            ASSERT_TRUE(model);
            EXPECT_EQ(model->GetLods()[0].get(), model->GetLods()[1].get()) << "one LOD asset, one LOD";
            model->WaitForUpload();
            // One let go at once, one held across the stop.
            EXPECT_TRUE(Model::FindOrCreate(ModelOf({ Lod({ mesh }) })));
            // The model is held after its upload has finished; the pending case is left to the
            // work launched below.
            run.m_held.push_back(model);
        };
        // A model whose upload is still pending, held while the system and its databases go.
        calls.launchWork = [this, &mesh](Run& run)
        {
            // No wait follows, so the upload is still outstanding when the system is stopped with
            // this model held.
            run.m_held.push_back(Model::FindOrCreate(ModelOf({ Lod({ mesh }) })));
            EXPECT_TRUE(run.m_held.back() && run.m_held.back()->IsUploadPending());
        };
        VqTest::RunLifecycleMatrix(calls);
        ModelSystem::Init(); // for the fixture's own stop
        m_trace.Clear();
    }
} // namespace RpiTest
