/*
 * Tests the model asset itself: ray queries, the counted use of its buffers, replacement of its
 * content, and loading from stored bytes. A query on a small model tests the triangles one by one,
 * while on a larger one the first query starts building a k-d tree in the background and
 * WaitForKdTree waits for it. Tree and triangle count depend on the buffer data, so the tests
 * release, reload or overwrite that data and use the hit distance to tell which data answered. Two
 * tests run users or queries on several threads at once. Many checks hold handles to LODs or
 * buffers on purpose, since that decides whether a reload finds them in the asset manager.
 */
#include "ModelTestFixture.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace RpiTest
{
    namespace
    {
        // Two units long, and hit distances are fractions of this vector. From z = 1, a surface at
        // z = 0 is hit at 1 / 2 = 0.5 and one at z = 0.5 at 0.5 / 2 = 0.25; these two values tell
        // the surfaces apart throughout.
        const VQ::Vector3 Down(0, 0, -2);
        const VQ::Vector3 Above(0.25f, 0.25f, 1);

        //! A front-facing triangle through (0.25, 0.25, 0) tilted towards +x, so its normal differs from a flat one's.
        MeshSource Tilted()
        {
            // The corners lie on the plane z = 0.25 - x, which passes through z = 0 at x = 0.25
            // and has its normal along (1, 0, 1).
            return MeshSource{ { -1, -1, 1.25f, 2, -1, -1.75f, -1, 2, 1.25f }, { 0, 1, 2 } };
        }
        MeshSource Flat()
        {
            // Counter-clockwise seen from above, so the front faces up, towards the rays.
            return MeshSource{ { -1, -1, 0, 2, -1, 0, -1, 2, 0 }, { 0, 1, 2 } };
        }
    } // namespace

    using ModelAssetTest = ModelTest;

    TEST_F(ModelAssetTest, BruteForceFindsTheNearestFrontFaceAndRefusesMalformedMeshes)
    {
        struct Case
        {
            const char* name;
            std::vector<MeshSource> meshes;
            bool hit;
            float distance;
            // Null means that no warning at all may be recorded.
            const char* warning;
        };
        MeshSource trailing = Flat();
        // Two leftover indices make no triangle, so they are never looked up, although 99 is far
        // outside the three vertices.
        trailing.m_indices.insert(trailing.m_indices.end(), { 99, 99 });
        MeshSource badIndex = Flat();
        // The vertices are 0 to 2, so index 3 is one past the end. The first triangle alone would
        // be hit, but one bad index makes the whole mesh count as a miss.
        badIndex.m_indices.insert(badIndex.m_indices.end(), { 0, 1, 3 });
        MeshSource wide = Flat();
        // Twelve floats make three whole elements of 16 bytes, so the buffer's size is in order
        // and only the element size can be the reason for the refusal.
        wide.m_positions.insert(wide.m_positions.end(), { 0, 0, 0 });
        wide.m_positionElementSize = 16;
        // The flat triangle with its last two corners swapped, so it is clockwise from above and
        // shows the ray its back.
        MeshSource back{ { -1, -1, 0, -1, 2, 0, 2, -1, 0 }, { 0, 1, 2 } };
        MeshSource shortIndices = Flat();
        shortIndices.m_indexElementSize = 2;
        MeshSource shortBadIndex = badIndex;
        shortBadIndex.m_indexElementSize = 2;
        MeshSource nearer = Flat();
        // Starts at 2 and steps by 3 to reach only the z of each corner, raising the triangle to z
        // = 0.5.
        for (std::size_t i = 2; i < nearer.m_positions.size(); i += 3)
        {
            nearer.m_positions[i] = 0.5f;
        }
        const Case cases[] = {
            { "flat", { Flat() }, true, 0.5f, nullptr },
            { "nearer second mesh", { Flat(), nearer }, true, 0.25f, nullptr },
            { "trailing indices ignored", { trailing }, true, 0.5f, nullptr },
            { "bad vertex index", { badIndex }, false, 0, "ModelAsset: mesh has a bad vertex index" },
            { "16-bit indices", { shortIndices }, true, 0.5f, nullptr },
            { "bad 16-bit vertex index", { shortBadIndex }, false, 0, "ModelAsset: mesh has a bad vertex index" },
            { "positions of four floats", { wide }, false, 0,
                "ModelAsset: unsupported mesh posiiton format, only full 3 floats per vertex are supported at the moment" },
            { "back face", { back }, false, 0, nullptr },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            m_trace.Clear();
            const Asset<ModelAsset> model = Model({ Lod(c.meshes) });
            // Starting values that no hit here can give: a miss must leave the distance at -1, and
            // a hit must overwrite the normal.
            float distance = -1.0f;
            VQ::Vector3 normal(9, 9, 9);
            // False rules out brute force only for models above the triangle limit. These are far
            // below it and are answered that way all the same.
            EXPECT_EQ(model->LocalRayIntersectionAgainstModel(Above, Down, false, distance, normal), c.hit);
            if (c.hit)
            {
                EXPECT_FLOAT_EQ(distance, c.distance);
                EXPECT_TRUE(normal.IsClose(VQ::Vector3(0, 0, 1)));
            }
            else
            {
                EXPECT_EQ(distance, -1.0f);
            }
            // Kept in a local, so that the iterators compared below belong to the same list.
            const auto warnings = m_trace.Warnings();
            if (c.warning)
            {
                EXPECT_NE(std::find(warnings.begin(), warnings.end(), c.warning), warnings.end());
            }
            else
            {
                EXPECT_TRUE(warnings.empty()) << warnings.front();
            }
        }
    }

    TEST_F(ModelAssetTest, OfMeshesHitAtTheSameDistanceTheFirstGivesTheNormal)
    {
        const VQ::Vector3 tiltedNormal = VQ::Vector3(1, 0, 1).GetNormalized();
        float distance = 0;
        VQ::Vector3 normal;
        // Both triangles meet the ray at (0.25, 0.25, 0), so the distance is 0.5 whichever wins
        // and only the normal tells them apart. Swapping the meshes must swap the normal.
        ASSERT_TRUE(Model({ Lod({ Flat(), Tilted() }) })->BruteForceRayIntersect(Above, Down, distance, normal));
        EXPECT_TRUE(normal.IsClose(VQ::Vector3(0, 0, 1))) << normal.GetX();
        ASSERT_TRUE(Model({ Lod({ Tilted(), Flat() }) })->BruteForceRayIntersect(Above, Down, distance, normal));
        EXPECT_TRUE(normal.IsClose(tiltedNormal, 1e-4f)) << normal.GetX();
        EXPECT_FLOAT_EQ(distance, 0.5f);
    }

    TEST_F(ModelAssetTest, EmptyModelsCountNoTrianglesAndHitNothing)
    {
        // No LODs at all, so there is no LOD 0 to count triangles in or to test, even with brute
        // force allowed.
        const Asset<ModelAsset> empty = Model({});
        float distance = 0;
        VQ::Vector3 normal;
        EXPECT_EQ(empty->CalculateTriangleCount(), 0u);
        EXPECT_FALSE(empty->LocalRayIntersectionAgainstModel(Above, Down, true, distance, normal));
        EXPECT_FALSE(empty->BruteForceRayIntersect(Above, Down, distance, normal));
        EXPECT_FALSE(empty->HasKdTree());
    }

    TEST_F(ModelAssetTest, LargerModelsBuildAKdTreeOnTheFirstQueryAndAnswerThroughIt)
    {
        const VQ::Vector3 start(50.2f, 0.2f, 1);
        // 100 triangles are the most that are still answered by brute force, and 101 are the first
        // to need a tree. The two strips therefore sit on either side of the limit.
        const Asset<ModelAsset> small = Model({ Lod({ Strip(100) }) });
        EXPECT_EQ(small->CalculateTriangleCount(), 100u);
        float distance = 0;
        VQ::Vector3 normal;
        EXPECT_TRUE(small->LocalRayIntersectionAgainstModel(start, Down, false, distance, normal));
        EXPECT_FALSE(small->HasKdTree());
        EXPECT_TRUE(m_trace.Warnings().empty());

        const Asset<ModelAsset> large = Model({ Lod({ Strip(101) }) });
        EXPECT_EQ(large->CalculateTriangleCount(), 101u);
        // The first query does not wait: without brute force it answers no, with it the brute-force result.
        EXPECT_FALSE(large->LocalRayIntersectionAgainstModel(start, Down, false, distance, normal));
        // A second model is needed because the tree of the first is already being built and might
        // be ready by now, in which case it would answer instead of brute force.
        const Asset<ModelAsset> other = Model({ Lod({ Strip(101) }) });
        EXPECT_TRUE(other->LocalRayIntersectionAgainstModel(start, Down, true, distance, normal));
        EXPECT_FLOAT_EQ(distance, 0.5f);
        // Warned once per process, so at most once here.
        EXPECT_LE(Count("warning", "ray intersection against a model that is still creating spatial information"), 1u);
        // The trees are built in the background, so without this wait the checks below would
        // depend on timing.
        large->WaitForKdTree();
        other->WaitForKdTree();
        ASSERT_TRUE(large->HasKdTree());
        // Reset, because the query before left 0.5 here, the very value expected next.
        distance = 0;
        EXPECT_TRUE(large->LocalRayIntersectionAgainstModel(start, Down, false, distance, normal));
        EXPECT_FLOAT_EQ(distance, 0.5f);
        EXPECT_TRUE(normal.IsClose(VQ::Vector3(0, 0, 1)));
        // No triangle lies under this point, although it is close to the one hit above. The tree
        // must report a miss and not just the nearest candidate.
        EXPECT_FALSE(large->LocalRayIntersectionAgainstModel(VQ::Vector3(50.95f, 0.95f, 1), Down, false, distance, normal));

        // Replacing the content drops the tree.
        large->InitData(VQ::Name("again"), std::span<const Asset<ModelLodAsset>>(), {}, ModelMaterialSlot(), {});
        EXPECT_FALSE(large->HasKdTree());
        EXPECT_EQ(large->GetLodCount(), 0u);
    }

    TEST_F(ModelAssetTest, TheBufferUserCountLoadsAndReleasesTheLodBuffers)
    {
        const Asset<ModelLodAsset> lod = Lod({ Flat() });
        // The test's references keep the buffers in the manager, which is where the next load finds them.
        const Asset<BufferAsset> indices = lod->GetMeshes()[0].GetIndexBufferAssetView().GetBufferAsset();
        const Asset<BufferAsset> positions = lod->GetMeshes()[0].GetStreamBufferInfoList()[0].m_bufferAssetView.GetBufferAsset();
        const Asset<ModelAsset> model = Model({ lod });
        EXPECT_TRUE(model->SupportLocalRayIntersection());

        // Content starts with one user counted, so this release is the last one. The mesh keeps
        // its buffer handles, with their ids but without data.
        model->ReleaseRefBufferAssets();
        EXPECT_FALSE(model->SupportLocalRayIntersection());
        EXPECT_FALSE(lod->GetMeshes()[0].GetIndexBufferAssetView().GetBufferAsset().GetData());
        float distance = 0;
        VQ::Vector3 normal;
        // With the data gone there is nothing to read, so allowing brute force must not help.
        EXPECT_FALSE(model->LocalRayIntersectionAgainstModel(Above, Down, true, distance, normal));
        // One release more than there were users. The count must stay at zero, or the single
        // AddRefBufferAssets below would not bring it back to one and load the buffers.
        model->ReleaseRefBufferAssets();
        EXPECT_FALSE(model->SupportLocalRayIntersection());

        model->AddRefBufferAssets();
        EXPECT_TRUE(model->SupportLocalRayIntersection());
        // The same object and not a second copy, because the handles held above kept the buffers
        // in the manager.
        EXPECT_EQ(lod->GetMeshes()[0].GetIndexBufferAssetView().GetBufferAsset().GetData(), indices.GetData());
        EXPECT_TRUE(model->LocalRayIntersectionAgainstModel(Above, Down, true, distance, normal));
    }

    // Users come and go on two threads while the buffers are loaded and released with the first and the last of
    // them: whoever holds a count finds the buffers loaded, however the two threads interleave.
    TEST_F(ModelAssetTest, UsersOnTwoThreadsAlwaysFindTheBuffersTheyCountOnLoaded)
    {
        const Asset<ModelLodAsset> lod = Lod({ Flat() });
        const ModelLodAsset::Mesh& mesh = lod->GetMeshes()[0];
        // Held here, the buffers stay in the manager for every reload.
        const Asset<BufferAsset> indices = mesh.GetIndexBufferAssetView().GetBufferAsset();
        const Asset<BufferAsset> positions = mesh.GetStreamBufferInfoList()[0].m_bufferAssetView.GetBufferAsset();
        const Asset<ModelAsset> model = Model({ lod });
        // Gives up the user counted from the start. The count now moves between 0, 1 and 2, so the
        // threads keep crossing the point where buffers are loaded or freed.
        model->ReleaseRefBufferAssets();
        ASSERT_FALSE(mesh.GetIndexBufferAssetView().GetBufferAsset().GetData());

        // Counted by both threads and checked after they are joined, so that a failure gives one
        // number and not thousands of messages.
        std::atomic<int> missing{ 0 };
        const auto user = [&]
        {
            for (int i = 0; i < 20000; ++i)
            {
                model->AddRefBufferAssets();
                // This thread holds a count here, so both buffers must have data. If a count could
                // be taken before the loading is done, or a release could free after another user
                // arrived, data would be missing at this point.
                if (!mesh.GetIndexBufferAssetView().GetBufferAsset().GetData() ||
                    !mesh.GetStreamBufferInfoList()[0].m_bufferAssetView.GetBufferAsset().GetData())
                {
                    ++missing;
                }
                model->ReleaseRefBufferAssets();
            }
        };
        std::thread first(user);
        std::thread second(user);
        first.join();
        second.join();
        EXPECT_EQ(missing.load(), 0) << "users found the buffers they counted on released";
        // Each thread released as often as it added, so the count is back at zero.
        EXPECT_FALSE(model->SupportLocalRayIntersection());
        EXPECT_FALSE(mesh.GetIndexBufferAssetView().GetBufferAsset().GetData());
        // One more round on a single thread shows that loading still works after all the changes
        // and finds the buffers held above.
        model->AddRefBufferAssets();
        EXPECT_EQ(mesh.GetIndexBufferAssetView().GetBufferAsset().GetData(), indices.GetData());
        EXPECT_EQ(mesh.GetStreamBufferInfoList()[0].m_bufferAssetView.GetBufferAsset().GetData(), positions.GetData());
    }

    TEST_F(ModelAssetTest, AKdTreeIsNotKeptPastTheBufferDataItWasBuiltFrom)
    {
        const VQ::Vector3 start(50.2f, 0.2f, 1);
        Asset<ModelLodAsset> lod = Lod({ Strip(101) });
        // What a later load of the LOD's buffers finds: the same triangles raised to z = 0.5.
        const MeshSource raised = Strip(101, 0.5f);
        const ModelLodAsset::Mesh& mesh = lod->GetMeshes()[0];
        const Asset<BufferAsset> raisedPositions = Buffer(raised.m_positions.data(), raised.m_positions.size() * sizeof(float), 12);
        // Stored under the id of the LOD's own position buffer, so a later load by that id reads
        // the raised positions while the mesh goes on using the flat ones for now. The test must
        // hold no handle to the LOD's buffers: one would keep the old data in the manager, where
        // the reload would find it before the product.
        AddProduct(mesh.GetStreamBufferInfoList()[0].m_bufferAssetView.GetBufferAsset().GetId(), "raised.vqbuffer",
            Save(HandlerOf<BufferAsset>(), *raisedPositions.Get()), VQ::VqTypeInfo<BufferAsset>::Uuid());
        // The indices are stored unchanged, since the raised strip has the same triangles. Without
        // a product of their own they could not be loaded again after the release.
        AddProduct(mesh.GetIndexBufferAssetView().GetBufferAsset().GetId(), "indices.vqbuffer",
            Save(HandlerOf<BufferAsset>(), *mesh.GetIndexBufferAssetView().GetBufferAsset().Get()), VQ::VqTypeInfo<BufferAsset>::Uuid());
        const Asset<ModelAsset> model = Model({ lod });
        float distance = 0;
        VQ::Vector3 normal;
        // Only starts the building of the tree, so its answer does not matter.
        model->LocalRayIntersectionAgainstModel(start, Down, false, distance, normal);
        model->WaitForKdTree();
        // With 101 triangles and brute force not allowed, a hit here can only come from the tree,
        // which still sees the strip at z = 0.
        ASSERT_TRUE(model->LocalRayIntersectionAgainstModel(start, Down, false, distance, normal));
        EXPECT_FLOAT_EQ(distance, 0.5f);

        // The last user goes: the buffer data is freed, and the tree that pointed into it with it.
        model->ReleaseRefBufferAssets();
        EXPECT_FALSE(model->HasKdTree());
        EXPECT_FALSE(mesh.GetIndexBufferAssetView().GetBufferAsset().GetData());
        model->AddRefBufferAssets();
        ASSERT_TRUE(mesh.GetIndexBufferAssetView().GetBufferAsset().GetData());
        // Answers come from the data loaded now, first by brute force while the new tree builds, then through it.
        distance = 0;
        EXPECT_TRUE(model->LocalRayIntersectionAgainstModel(start, Down, true, distance, normal));
        // 0.25 is the strip at z = 0.5. An answer of 0.5 would come from the data that was
        // released.
        EXPECT_FLOAT_EQ(distance, 0.25f);
        model->WaitForKdTree();
        distance = 0;
        EXPECT_TRUE(model->LocalRayIntersectionAgainstModel(start, Down, false, distance, normal));
        EXPECT_FLOAT_EQ(distance, 0.25f);
    }

    // The choice between brute force and the tree is made on LOD 0's triangle count: a mesh whose data is replaced
    // is counted anew, and a tree of the old data (which would test every triangle on every query) is not kept.
    TEST_F(ModelAssetTest, ReplacedMeshDataIsCountedAnewAndGetsATreeOfItsOwn)
    {
        const struct
        {
            const char* m_what;
            int m_before;
            int m_after;
            // Whether a tree is expected once the data has been replaced.
            bool m_tree;
        } cases[] = {
            { "grown past the brute-force limit", 50, 200, true },
            { "shrunk to the brute-force limit", 200, 50, false },
            { "replaced by as many, raised", 200, 200, true },
        };
        // Above triangle 20, which lies well inside even the shortest strip of 50.
        const VQ::Vector3 start(20.2f, 0.2f, 1);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            const Asset<ModelLodAsset> lod = Lod({ Strip(c.m_before) });
            const Asset<ModelAsset> model = Model({ lod });
            float distance = 0;
            VQ::Vector3 normal;
            // Starts the tree where the count calls for one. At 50 triangles none is built, so the
            // wait below has nothing to wait for.
            model->LocalRayIntersectionAgainstModel(start, Down, true, distance, normal);
            model->WaitForKdTree();
            ASSERT_EQ(model->HasKdTree(), c.m_before > static_cast<int>(ModelAsset::BruteForceTriangleLimit));

            // Raised to z = 0.5, so the distance tells which data answered.
            const MeshSource after = Strip(c.m_after, 0.5f);
            const ModelLodAsset::Mesh& mesh = lod->GetMeshes()[0];
            // Positions and indices are replaced by two calls, and between them the mesh mixes old
            // and new data, so no query may run until both are done. The sizes passed are numbers
            // of floats and of indices, not of bytes.
            ASSERT_TRUE(mesh.UpdateMeshData(VQ::Name("POSITION"), after.m_positions.data(), static_cast<int>(after.m_positions.size())));
            ASSERT_TRUE(mesh.UpdateIndexData(VQ::Name(), after.m_indices.data(), static_cast<int>(after.m_indices.size())));
            // The count is asked for before any new query, so it must follow the new indices by
            // itself and not wait for a ray to refresh it.
            EXPECT_EQ(model->CalculateTriangleCount(), static_cast<uint64_t>(c.m_after));

            distance = 0;
            // Brute force is allowed because a new tree may still be on its way; whichever way
            // answers must see the raised strip.
            EXPECT_TRUE(model->LocalRayIntersectionAgainstModel(start, Down, true, distance, normal));
            EXPECT_FLOAT_EQ(distance, 0.25f);
            model->WaitForKdTree();
            EXPECT_EQ(model->HasKdTree(), c.m_tree) << "the tree follows the count of the new data";
            distance = 0;
            // Without brute force, the strips of 200 must be answered by their tree, while the one
            // of 50 is at or below the limit and needs none.
            EXPECT_TRUE(model->LocalRayIntersectionAgainstModel(start, Down, false, distance, normal));
            EXPECT_FLOAT_EQ(distance, 0.25f);
        }
    }

    // Queries in flight on the tree of replaced data while the tree of the new data is installed over it: each keeps
    // the tree it started on, and every answer comes from the new data.
    TEST_F(ModelAssetTest, QueriesOnATreeBeingReplacedAnswerFromTheNewData)
    {
        const VQ::Vector3 start(20.2f, 0.2f, 1);
        const Asset<ModelLodAsset> lod = Lod({ Strip(200) });
        const Asset<ModelAsset> model = Model({ lod });
        float distance = 0;
        VQ::Vector3 normal;
        // Starts the tree of the first data; the answer is not used.
        model->LocalRayIntersectionAgainstModel(start, Down, false, distance, normal);
        model->WaitForKdTree();
        ASSERT_TRUE(model->HasKdTree());
        // Both the height and the number of triangles change, so the old tree fits the new data in
        // neither.
        const MeshSource raised = Strip(300, 0.5f);
        const ModelLodAsset::Mesh& mesh = lod->GetMeshes()[0];
        ASSERT_TRUE(mesh.UpdateMeshData(VQ::Name("POSITION"), raised.m_positions.data(), static_cast<int>(raised.m_positions.size())));
        ASSERT_TRUE(mesh.UpdateIndexData(VQ::Name(), raised.m_indices.data(), static_cast<int>(raised.m_indices.size())));

        std::atomic<int> wrong{ 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            // The threads use locals of this test by reference, so they must be joined before it
            // returns.
            threads.emplace_back(
                [&]
                {
                    for (int i = 0; i < 40; ++i)
                    {
                        // Each query has its own results, since threads writing to shared ones
                        // would race.
                        float hit = 0;
                        VQ::Vector3 hitNormal;
                        // A miss is wrong as well: brute force is not allowed, so until the new
                        // tree is in place the old one has to answer from the present buffers. The
                        // exact comparison works because 0.5 / 2 = 0.25 has no rounding.
                        if (!model->LocalRayIntersectionAgainstModel(start, Down, false, hit, hitNormal) || hit != 0.25f)
                        {
                            ++wrong;
                        }
                    }
                });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        model->WaitForKdTree();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_TRUE(model->HasKdTree());
    }

    TEST_F(ModelAssetTest, ContentIsReplacedWholeWithAtMostTenLodsAndSlotsFallBack)
    {
        ModelMaterialSlot slot;
        slot.m_stableId = 7;
        slot.m_displayName = VQ::Name("paint");
        const Asset<ModelLodAsset> lod = Lod({ Flat() });
        // Eleven times the same LOD and then one that is not loaded make 12. Ten are kept, so the
        // last two are dropped, the unloaded one among them.
        std::vector<Asset<ModelLodAsset>> lods(11, lod);
        lods.push_back(Asset<ModelLodAsset>(AssetId(m_guid, 999), VQ::VqTypeInfo<ModelLodAsset>::Uuid()));
        const VQ::Name tags[] = { VQ::Name("a"), VQ::Name("b") };
        Asset<ModelAsset> model(AssetId(m_guid, 500), new ModelAsset(), VQ::Data::AssetLoadBehavior::Default);
        model->InitData(VQ::Name("m"), lods, { { 7, slot } }, ModelMaterialSlot(), tags);

        EXPECT_EQ(model->GetLodCount(), ModelAsset::MaxLodCount);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ModelAsset: A model holds at most 10 LODs; 12 were given, the last 2 are dropped" });
        // The ten LODs kept are the same one, so their common box is simply its own.
        EXPECT_EQ(model->GetAabb(), lod->GetAabb());
        EXPECT_EQ(model->GetTags(), (VQStd::vector<VQ::Name>{ tags[0], tags[1] }));
        EXPECT_EQ(model->FindMaterialSlot(7).m_displayName, VQ::Name("paint"));
        // Slot 8 was not given, so the lookup falls back to the default slot passed in, which has
        // the invalid id.
        EXPECT_EQ(model->FindMaterialSlot(8).m_stableId, ModelMaterialSlot::InvalidStableId);

        // A LOD that has not loaded takes no part in the box.
        model->InitData(VQ::Name("m"), std::span(lods).last(1), {}, ModelMaterialSlot(), {});
        EXPECT_EQ(model->GetAabb(), VQ::Aabb::CreateNull());
        // The unloaded LOD is still part of the model; only the box leaves it out.
        EXPECT_EQ(model->GetLodCount(), 1u);
    }

    TEST_F(ModelAssetTest, ContentGivenFromItsOwnGettersIsKept)
    {
        ModelMaterialSlot slot;
        slot.m_stableId = 4;
        slot.m_displayName = VQ::Name("glass");
        const Asset<ModelLodAsset> first = Lod({ Flat() });
        const Asset<ModelLodAsset> second = Lod({ Tilted() });
        const VQ::Name tags[] = { VQ::Name("near"), VQ::Name("far") };
        Asset<ModelAsset> model(AssetId(m_guid, 501), new ModelAsset(), VQ::Data::AssetLoadBehavior::Default);
        model->InitData(VQ::Name("own"), std::vector<Asset<ModelLodAsset>>{ first, second }, { { 4, slot } }, ModelMaterialSlot(), tags);

        // The arguments come from the content this call replaces. If the old content were cleared
        // before the new was taken over, LODs, slots or tags could be lost on the way.
        model->InitData(model->GetName(), model->GetLodAssets(), model->GetMaterialSlots(), model->FindMaterialSlot(0), model->GetTags());

        EXPECT_EQ(model->GetName(), VQ::Name("own"));
        ASSERT_EQ(model->GetLodCount(), 2u);
        EXPECT_EQ(model->GetLodAssets()[0].GetId(), first.GetId());
        EXPECT_EQ(model->GetLodAssets()[1].GetId(), second.GetId());
        EXPECT_EQ(model->GetAabb(), first->GetAabb());
        EXPECT_EQ(model->GetTags(), (VQStd::vector<VQ::Name>{ tags[0], tags[1] }));
        EXPECT_EQ(model->FindMaterialSlot(4).m_displayName, VQ::Name("glass"));
    }

    TEST_F(ModelAssetTest, AFallbackTakenFromTheSlotsBeingReplacedIsKept)
    {
        ModelMaterialSlot glass;
        glass.m_stableId = 4;
        glass.m_displayName = VQ::Name("glass");
        ModelMaterialSlot steel;
        steel.m_stableId = 7;
        steel.m_displayName = VQ::Name("steel");
        Asset<ModelAsset> model(AssetId(m_guid, 601), new ModelAsset(), VQ::Data::AssetLoadBehavior::Default);
        model->InitData(VQ::Name("own"), std::vector<Asset<ModelLodAsset>>{}, { { 4, glass }, { 5, glass } }, ModelMaterialSlot(), {});

        // The fallback is looked up in the slots that this same call throws away, so it has to be
        // copied before they go.
        model->InitData(VQ::Name("own"), std::vector<Asset<ModelLodAsset>>{}, { { 7, steel } }, model->FindMaterialSlot(4), {});

        // 99 is not a slot of the model, so it gets the fallback: glass, still with its stable id
        // 4, although the only slot left is 7.
        EXPECT_EQ(model->FindMaterialSlot(99).m_stableId, 4u);
        EXPECT_EQ(model->FindMaterialSlot(99).m_displayName, VQ::Name("glass"));
        EXPECT_EQ(model->FindMaterialSlot(7).m_displayName, VQ::Name("steel"));
    }

    TEST_F(ModelAssetTest, AMeshAddedFromItsOwnLodIsCopiedWhole)
    {
        const Asset<ModelLodAsset> lod = Lod({ Flat() });
        ModelLodAsset& data = *lod.Get();
        ASSERT_EQ(data.GetMeshes().size(), 1u);
        // The mesh given lives in the list the addition grows.
        data.AddMesh(data.GetMeshes()[0]);
        // Growing a list can move its elements, so the mesh passed in by reference may be gone
        // before it has been copied. The comparisons below would show a copy taken too late.
        ASSERT_EQ(data.GetMeshes().size(), 2u);
        EXPECT_EQ(data.GetMeshes()[1].GetAabb(), data.GetMeshes()[0].GetAabb());
        EXPECT_EQ(data.GetMeshes()[1].GetIndexCount(), data.GetMeshes()[0].GetIndexCount());
        // The copy covers the same space as the first mesh, so the LOD's box must not grow.
        EXPECT_EQ(data.GetAabb(), data.GetMeshes()[0].GetAabb());
    }

    TEST_F(ModelAssetTest, AStoredModelLoadsWithItsSlotsLodsAndTags)
    {
        ModelMaterialSlot slot;
        slot.m_stableId = 3;
        slot.m_displayName = VQ::Name("metal");
        slot.m_defaultMaterialAsset = Asset<MaterialAsset>(AssetId(VQ::Uuid::CreateName("material"), 1), VQ::VqTypeInfo<MaterialAsset>::Uuid());
        // No material handler runs here: the reference is read without loading it.
        slot.m_defaultMaterialAsset.SetAutoLoadBehavior(VQ::Data::AssetLoadBehavior::NoLoad);
        const Asset<ModelLodAsset> lod = Lod({ Flat() });
        const VQ::Name tags[] = { VQ::Name("hero") };
        const Asset<ModelAsset> model = Model({ lod }, { { 3, slot } });
        // Filled a second time to give the model a name and tags as well, so that these are stored
        // too.
        model->InitData(VQ::Name("saved"), std::span(&lod, 1), { { 3, slot } }, ModelMaterialSlot(), tags);

        VQ::Data::AssetHandler& handler = HandlerOf<ModelAsset>();
        Asset<ModelAsset> loaded(new ModelAsset(), VQ::Data::AssetLoadBehavior::NoLoad);
        ASSERT_EQ(Load(handler, *loaded.Get(), Save(handler, *model.Get())), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        EXPECT_EQ(loaded->GetName(), VQ::Name("saved"));
        EXPECT_EQ(loaded->GetAabb(), lod->GetAabb());
        ASSERT_EQ(loaded->GetLodCount(), 1u);
        // Compared by id, since the stored model refers to its LODs and does not contain them. The
        // handle held here keeps this LOD available for the load.
        EXPECT_EQ(loaded->GetLodAssets()[0].GetId(), lod.GetId());
        EXPECT_EQ(loaded->FindMaterialSlot(3).m_displayName, VQ::Name("metal"));
        EXPECT_EQ(loaded->FindMaterialSlot(3).m_defaultMaterialAsset.GetId(), slot.m_defaultMaterialAsset.GetId());
        EXPECT_EQ(loaded->GetTags(), (VQStd::vector<VQ::Name>{ tags[0] }));

        // A product cut short is an error, not a half-filled model.
        std::vector<VQ::u8> bytes = Save(handler, *model.Get());
        // Cut in the middle, so the start still reads as a model and the load fails only when the
        // bytes run out.
        bytes.resize(bytes.size() / 2);
        Asset<ModelAsset> cut(new ModelAsset(), VQ::Data::AssetLoadBehavior::NoLoad);
        EXPECT_EQ(Load(handler, *cut.Get(), bytes), VQ::Data::AssetHandler::LoadResult::Error);
    }
} // namespace RpiTest
