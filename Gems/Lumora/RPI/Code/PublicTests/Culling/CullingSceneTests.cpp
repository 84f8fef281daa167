/*
 * Runs whole frames through a scene with one camera and compares the objects the camera was given
 * with those it should see; level of detail selection, the occlusion buffer and the statistics are
 * also called directly. The fixture owns the cullables and uses their addresses as user data, so a
 * visible list can be matched to objects by pointer. A cullable is set up first, then registered,
 * and takes part in the frames that follow. Many checks repeat for each kind of worker and sort
 * both lists first, since the order of the list is not part of the contract. Culling settings live
 * partly in global console variables, which a test that changes them has to restore.
 */
#include "../FrameWorkers.h"
#include "../TaggedPipeline.h"

#include <Lumora/RPI.Public/Culling/CullingScene.h>
#include <Lumora/RPI.Public/Culling/MaskedOcclusionCulling.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Scene.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/RPI/VisibleObjectCullable.h>
#include <Tests/RHI/TestRhiEnvironment.h>

#include <VqFramework/Entity/EntityContext.h>
#include <VqFramework/Scene/SceneSystemComponent.h>
#include <VqFramework/Visibility/OcclusionBus.h>
#include <VqFramework/Visibility/OctreeSystemComponent.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/MatrixUtils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <vector>

// These variables are global to the process, so a value left behind by one test would change how
// later tests cut their work.
VQ_CVAR_EXTERNED(bool, r_useEntryWorkListsForCulling);
VQ_CVAR_EXTERNED(uint32_t, r_numEntriesPerCullingJob);
VQ_CVAR_EXTERNED(uint32_t, r_numNodesPerCullingJob);
VQ_CVAR_EXTERNED(uint32_t, r_maxNodesWhenUsingEntryCount);
VQ_CVAR_EXTERNED(bool, r_useEntryCountForNodeJobs);

namespace RpiTest
{
    namespace
    {
        using VQ::RHI::JobPolicy;
        using VQ::RPI::Cullable;
        using VQ::RPI::Scene;
        using VQ::RPI::ScenePtr;
        using VQ::RPI::View;
        using VQ::RPI::ViewPtr;
        using VqFramework::VisibilityEntry;

        //! Restores the culling console variables a test changes.
        class CullingVariables
        {
        public:
            // Restoring in a destructor also covers a test that leaves early through a failed
            // ASSERT.
            ~CullingVariables()
            {
                r_useEntryWorkListsForCulling = m_entryLists;
                r_numEntriesPerCullingJob = m_entriesPerJob;
                r_numNodesPerCullingJob = m_nodesPerJob;
                r_maxNodesWhenUsingEntryCount = m_maxNodes;
                r_useEntryCountForNodeJobs = m_useEntryCount;
            }

        private:
            // The member initialisers take the snapshot at construction, so the object has to be
            // declared before the test's first change to a variable.
            bool m_entryLists = r_useEntryWorkListsForCulling;
            uint32_t m_entriesPerJob = r_numEntriesPerCullingJob;
            uint32_t m_nodesPerJob = r_numNodesPerCullingJob;
            uint32_t m_maxNodes = r_maxNodesWhenUsingEntryCount;
            bool m_useEntryCount = r_useEntryCountForNodeJobs;
        };

        // Holds a running scene with one pipeline and one camera. The constructor body runs after
        // all members exist, so the trace, the device environment, the scene system and the octree
        // are in place before the scene is created and activated.
        class CullingSceneTest : public ::testing::Test
        {
        protected:
            CullingSceneTest()
            {
                VQ::RPI::SceneDescriptor descriptor;
                descriptor.m_nameId = VQ::Name("Culled");
                m_scene = Scene::CreateScene(descriptor);
                m_scene->Activate();
                // At the origin, looking along +Y with +Z up, through the view's default perspective.
                m_camera = View::CreateView(VQ::Name("Camera"), View::UsageCameraView);
                m_camera->SetCameraTransform(VQ::Matrix3x4::CreateIdentity());
                VQ::RPI::RenderPipelineDescriptor pipelineDescriptor;
                pipelineDescriptor.m_name = "Main";
                // The pipeline's view tag is tied to draw list tag 0. A cullable whose draw list
                // mask lacks tag 0 is therefore not drawn for this camera.
                m_pipeline = CreateTaggedPipeline(pipelineDescriptor, { { "MainCamera", VQ::RHI::DrawListTag(0) } });
                m_scene->AddRenderPipeline(m_pipeline);
                m_pipeline->SetPersistentView(VQ::Name("MainCamera"), m_camera);
            }
            ~CullingSceneTest() override
            {
                // The registered cullables are destroyed before the octree, as members go in
                // reverse order of declaration. Without this loop the octree would be left with
                // entries of destroyed objects. The loop also meets a cullable that a test has
                // already unregistered, so unregistering one twice has to be accepted.
                for (Cullable& cullable : m_cullables)
                {
                    m_scene->GetCullingScene()->UnregisterCullable(cullable);
                }
                m_scene->Deactivate();
            }

            //! A visible-object cullable around the point whose user data is its own record.
            Cullable& Add(const VQ::Vector3& centre, float radius = 1.0f)
            {
                // The box is the cube that just encloses the sphere: a radius of 1 around (0, 10,
                // 0) gives a box from (-1, 9, -1) to (1, 11, 1).
                const VQ::Vector3 half(radius);
                return MakeVisibleObjectCullable(
                    m_cullables.emplace_back(), VQ::Aabb::CreateFromMinMax(centre - half, centre + half), VQ::Sphere(centre, radius));
            }

            // The same call registers a new cullable and updates a known one, so a test may run
            // this again after moving some and adding others.
            void RegisterAll()
            {
                for (Cullable& cullable : m_cullables)
                {
                    m_scene->GetCullingScene()->RegisterOrUpdateCullable(cullable);
                }
            }

            //! One frame through the scene; the user data the camera saw, in list order.
            std::vector<const void*> RenderFrame(Workers workers)
            {
                // The workers have to exist for the whole frame, so they are a local that outlives
                // every call below.
                FrameWorkers frameWorkers(workers);
                // With no workers there is nothing to hand parallel work to, so the frame has to
                // run serially on the calling thread.
                const JobPolicy policy = workers == Workers::None ? JobPolicy::Serial : JobPolicy::Parallel;
                m_scene->Simulate(policy, 0.0f);
                m_scene->PrepareRender(policy, 0.0f);
                // The user data is copied out before the frame is closed, so the result does not
                // depend on what the end of a frame does to the view's list.
                std::vector<const void*> seen;
                for (const auto& object : m_camera->GetVisibleObjectList())
                {
                    seen.push_back(object.m_userData);
                }
                m_scene->OnFrameEnd();
                return seen;
            }

            // Declared first, so it is constructed before the other members and destroyed after
            // them, and it can record what they report in between.
            VqTest::RecordingTrace m_trace;
            VqTest::Rhi::TestRhiEnvironment m_rhi;
            VqFramework::SceneSystemComponent m_sceneSystem;
            VqFramework::OctreeSystemComponent m_octree;
            ScenePtr m_scene;
            ViewPtr m_camera;
            VQ::RPI::RenderPipelinePtr m_pipeline;
            // A deque keeps references to its elements valid when more are appended. Tests hold
            // the references Add returns, and the scene refers to the registered objects, so a
            // vector that reallocates would break both.
            std::deque<Cullable> m_cullables;
        };

        constexpr Workers AllWorkers[] = { Workers::None, Workers::Jobs, Workers::TaskGraph };
    } // namespace

    TEST_F(CullingSceneTest, AViewSeesOnlyTheCullablesThatPassEveryTest)
    {
        Cullable& front = Add(VQ::Vector3(0.0f, 10.0f, 0.0f));
        Cullable& behind = Add(VQ::Vector3(0.0f, -10.0f, 0.0f));
        Cullable& otherList = Add(VQ::Vector3(1.0f, 10.0f, 0.0f));
        // The mask now holds tag 1 alone, while the camera's pipeline draws tag 0, so this one
        // fails on the draw list although it lies in plain view.
        otherList.m_drawListMask.reset().set(1);
        Cullable& hiddenFromCameras = Add(VQ::Vector3(-1.0f, 10.0f, 0.0f));
        // The hide flags name view usages. The camera was created with this usage, so it must skip
        // the object.
        hiddenFromCameras.m_hideFlags = View::UsageCameraView;
        Cullable& switchedOff = Add(VQ::Vector3(0.0f, 10.0f, 1.0f));
        switchedOff.m_isHidden = true;
        // At a depth of 10 a 90 degree view reaches about 10 units to each side, so an object at x
        // = 100 is far outside it.
        Cullable& farToTheSide = Add(VQ::Vector3(100.0f, 10.0f, 0.0f));
        // It carries both type flags but may appear in the list only once, as the expected list
        // below has it.
        Cullable& bothKinds = Add(VQ::Vector3(0.0f, 12.0f, 0.0f));
        bothKinds.m_visibilityEntry.m_typeFlags =
            static_cast<VisibilityEntry::TypeFlags>(VisibilityEntry::VisibleObjectCullable | VisibilityEntry::DrawPacketCullable);
        bothKinds.m_flags = 0x6;
        front.m_flags = 0x3;
        RegisterAll();
        // The counts cover everything registered, including the five objects that the camera will
        // not see.
        EXPECT_EQ(m_scene->GetCullingScene()->GetNumCullables(), 7u);
        EXPECT_EQ(m_scene->GetCullingScene()->CountObjectsInScene(), 7u);

        for (Workers workers : AllWorkers)
        {
            for (Cullable& cullable : m_cullables)
            {
                // Reset by hand before each round, so that a flag set by an earlier kind of worker
                // cannot make a later one pass.
                cullable.m_isVisible = false;
            }
            std::vector<const void*> seen = RenderFrame(workers);
            std::sort(seen.begin(), seen.end());
            std::vector<const void*> expected = { &front, &bothKinds };
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(seen, expected) << ToString(workers);
            EXPECT_TRUE(front.m_isVisible && bothKinds.m_isVisible) << ToString(workers);
            EXPECT_FALSE(behind.m_isVisible || otherList.m_isVisible || hiddenFromCameras.m_isVisible || switchedOff.m_isVisible ||
                         farToTheSide.m_isVisible)
                << ToString(workers);
        }
        EXPECT_EQ(m_scene->GetCullingScene()->GetDebugContext().m_numCullablesInScene.load(), 7u);
        // The streamed message is evaluated only when the expectation fails, which is when the
        // list has a first element to show.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(CullingSceneTest, TheCullingSceneIsActiveExactlyWhileItsSceneIs)
    {
        CullingScene& culling = *m_scene->GetCullingScene();
        EXPECT_TRUE(culling.IsActive());
        m_scene->Deactivate();
        EXPECT_FALSE(culling.IsActive()) << "the stopped scene keeps only what unregistering needs";
        m_scene->Activate();
        EXPECT_TRUE(culling.IsActive());
        // From here on the culling scene is driven directly while its scene stays active, to reach
        // the case of a null scene.
        culling.Deactivate();
        culling.Activate(nullptr);
        EXPECT_FALSE(culling.IsActive()) << "no scene to cull for";
        // Brings the culling scene back in step with its scene, which the fixture's destructor is
        // about to use and deactivate.
        culling.Activate(m_scene.get());
        EXPECT_TRUE(culling.IsActive());
    }

    TEST_F(CullingSceneTest, ACullableTakenBackWhileTheSceneIsOffIsNotCulledWhenTheSceneComesBack)
    {
        Cullable& kept = Add(VQ::Vector3(0.0f, 10.0f, 0.0f));
        Cullable& takenBack = Add(VQ::Vector3(0.0f, 12.0f, 0.0f));
        RegisterAll();
        // Seeing both first proves that the second one was really in the octree, so its absence
        // later is due to the unregistering.
        EXPECT_EQ(RenderFrame(Workers::None).size(), 2u);

        // Its owner may free it once it is unregistered: an entry left in the octree would be walked after that.
        m_scene->Deactivate();
        m_scene->GetCullingScene()->UnregisterCullable(takenBack);
        m_scene->Activate();
        EXPECT_EQ(m_scene->GetCullingScene()->GetNumCullables(), 1u);
        EXPECT_EQ(RenderFrame(Workers::None), std::vector<const void*>{ &kept });
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(CullingSceneTest, CullablesRegisteredOrMovedWhileTheSceneIsOffAreCulledWhereTheyAreWhenItComesBack)
    {
        Cullable& movedIntoView = Add(VQ::Vector3(100.0f, 10.0f, 0.0f));
        Cullable& movedOutOfView = Add(VQ::Vector3(0.0f, 10.0f, 0.0f));
        RegisterAll();
        // The starting state is the reverse of the final one: the object at x = 100 is out of view
        // and the other in view. Stale positions after the reactivation would therefore show in
        // both directions.
        EXPECT_EQ(RenderFrame(Workers::None), std::vector<const void*>{ &movedOutOfView });

        // Owners keep their cullables up to date whatever the scene's state: the octree outlives the deactivation.
        m_scene->Deactivate();
        // A cullable carries its bounds three times: in the visibility entry, as a sphere and as
        // an oriented box. An owner that moves it has to change all of them and register it again,
        // or the tests would disagree about where it is.
        const auto moveTo = [](Cullable& cullable, const VQ::Vector3& centre)
        {
            cullable.m_visibilityEntry.m_boundingBox = VQ::Aabb::CreateFromMinMax(centre - VQ::Vector3(1.0f), centre + VQ::Vector3(1.0f));
            cullable.m_boundingSphere = VQ::Sphere(centre, 1.0f);
            cullable.m_boundingBox = VQ::Obb::CreateFromAabb(cullable.m_visibilityEntry.m_boundingBox);
        };
        moveTo(movedIntoView, VQ::Vector3(0.0f, 12.0f, 0.0f));
        moveTo(movedOutOfView, VQ::Vector3(0.0f, -10.0f, 0.0f));
        Cullable& registeredWhileOff = Add(VQ::Vector3(0.0f, 14.0f, 0.0f));
        // One pass handles both cases with the scene off: it updates the two that moved and adds
        // the third for the first time.
        RegisterAll();
        m_scene->Activate();

        EXPECT_EQ(m_scene->GetCullingScene()->GetNumCullables(), 3u);
        // The two in view now stand at y = 12 and y = 14. The one moved to y = -10 is behind the
        // camera and has to be gone.
        std::vector<const void*> seen = RenderFrame(Workers::None);
        std::sort(seen.begin(), seen.end());
        std::vector<const void*> expected = { &movedIntoView, &registeredWhileOff };
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(CullingSceneTest, CullablesWhollyInsideTheExclusionFrustumAreLeftOutAndThoseCrossingItKept)
    {
        // The exclusion frustum: the view's 90 degree cone cut at 20 metres.
        VQ::Matrix4x4 exclude;
        VQ::MakePerspectiveFovMatrixRH(exclude, VQ::Constants::HalfPi, 1.0f, 0.1f, 20.0f, true);
        m_camera->SetViewToClipExcludeMatrix(&exclude);
        // With a radius of 1 this one spans y from 9 to 11, wholly within the cone that ends at
        // 20, so it is left out. The next spans 19 to 21 and sticks out through the far end, and
        // the last at 39 to 41 lies beyond it; both are kept.
        Cullable& inside = Add(VQ::Vector3(0.0f, 10.0f, 0.0f));
        Cullable& crossing = Add(VQ::Vector3(0.0f, 20.0f, 0.0f));
        Cullable& beyond = Add(VQ::Vector3(0.0f, 40.0f, 0.0f));
        RegisterAll();
        for (Workers workers : AllWorkers)
        {
            std::vector<const void*> seen = RenderFrame(workers);
            std::sort(seen.begin(), seen.end());
            std::vector<const void*> expected = { &crossing, &beyond };
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(seen, expected) << ToString(workers);
        }
        EXPECT_FALSE(inside.m_isVisible);
        m_camera->SetViewToClipExcludeMatrix(nullptr);
    }

    TEST_F(CullingSceneTest, WithoutFrustumCullingTheNodeWalkKeepsWhatIsBehindButTheEntryWalkStillTestsIt)
    {
        CullingVariables restore;
        Cullable& front = Add(VQ::Vector3(0.0f, 10.0f, 0.0f));
        Cullable& behind = Add(VQ::Vector3(0.0f, -10.0f, 0.0f));
        RegisterAll();
        m_scene->GetCullingScene()->GetDebugContext().m_frustumCullingEnabled = false;

        // With the frustum test off, the walk over octree nodes accepts them with all their
        // entries, so the object behind the camera arrives too.
        std::vector<const void*> seen = RenderFrame(Workers::Jobs);
        std::sort(seen.begin(), seen.end());
        std::vector<const void*> both = { &front, &behind };
        std::sort(both.begin(), both.end());
        EXPECT_EQ(seen, both);

        // Entry lists hold single entries, and each is tested against the frustum whatever the
        // debug switch says, so only the front object remains. The task graph is not tried because
        // entry lists serve jobs only.
        r_useEntryWorkListsForCulling = true;
        for (Workers workers : { Workers::None, Workers::Jobs })
        {
            EXPECT_EQ(RenderFrame(workers), std::vector<const void*>{ &front }) << ToString(workers);
        }
    }

    TEST_F(CullingSceneTest, ManyCullablesAreEachSeenOnceHoweverTheWorkIsCut)
    {
        CullingVariables restore;
        // A grid in front of the camera, small enough to stay inside the frustum.
        for (int x = -20; x < 20; ++x)
        {
            for (int z = -10; z < 10; ++z)
            {
                // The grid makes 40 × 20 = 800 cullables, more than the 750 entries of the default
                // cut. The remainder takes the sign of its left operand, so it runs from -6 to 6
                // and the depth from 54 to 66. With x between -10 and 9.5, all of them stay well
                // inside the view.
                Add(VQ::Vector3(x * 0.5f, 60.0f + (x + z) % 7, z * 0.5f), 0.2f);
            }
        }
        RegisterAll();
        std::vector<const void*> everything;
        for (const Cullable& cullable : m_cullables)
        {
            // Each address appears here once, and the lists are compared without removing
            // duplicates. An object lost between two work units and one handed to two of them both
            // fail.
            everything.push_back(&cullable);
        }
        std::sort(everything.begin(), everything.end());

        // One way to cut the work, with a field for each of the five console variables. Rows that
        // leave out the node limit get 100.
        struct Cut
        {
            const char* m_name;
            bool m_entryLists;
            bool m_useEntryCount;
            uint32_t m_entriesPerJob;
            uint32_t m_nodesPerJob;
            uint32_t m_maxNodes = 100;
        };
        // The small counts put many borders between work units into 800 entries, which is where an
        // object could be lost or doubled. The largest uint32_t values check that a limit is
        // compared without wrapping round and that everything then fits in one list.
        const Cut cuts[] = {
            { "defaults", false, true, 750, 25 },
            { "large nodes split into units of 7", false, true, 7, 25 },
            { "two nodes per list", false, false, 7, 2 },
            { "entry lists of 7", true, true, 7, 25 },
            // The console takes any count: lists are reserved for what the scene holds, not for the count.
            { "entry lists as long as the counter goes", true, true, 0xFFFFFFFFu, 25 },
            { "node lists of as many entries and nodes as the counter goes", false, true, 0xFFFFFFFFu, 25, 0xFFFFFFFFu },
            { "node lists of as many nodes as the counter goes", false, false, 750, 0xFFFFFFFFu },
        };
        for (const Cut& cut : cuts)
        {
            // All five variables are written for every row, so no row inherits a setting from the
            // one before it.
            r_useEntryWorkListsForCulling = cut.m_entryLists;
            r_useEntryCountForNodeJobs = cut.m_useEntryCount;
            r_numEntriesPerCullingJob = cut.m_entriesPerJob;
            r_numNodesPerCullingJob = cut.m_nodesPerJob;
            r_maxNodesWhenUsingEntryCount = cut.m_maxNodes;
            for (Workers workers : AllWorkers)
            {
                if (cut.m_entryLists && workers == Workers::TaskGraph)
                {
                    continue; // entry lists exist for jobs only
                }
                for (bool parallelViews : { true, false })
                {
                    m_scene->GetCullingScene()->GetDebugContext().m_cullViewsInParallel = parallelViews;
                    std::vector<const void*> seen = RenderFrame(workers);
                    std::sort(seen.begin(), seen.end());
                    EXPECT_EQ(seen, everything) << cut.m_name << ", " << ToString(workers) << (parallelViews ? "" : ", views one by one");
                }
            }
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(CullingSceneTest, LevelsOfDetailAreChosenByOverrideOrByEstimatedScreenCoverage)
    {
        // Fake packets: the visible-object path counts them without touching them.
        const auto* packetA = reinterpret_cast<const VQ::RHI::DrawPacket*>(0x10);
        const auto* packetB = reinterpret_cast<const VQ::RHI::DrawPacket*>(0x20);
        // Builds one level from its coverage range, its packets and the user data that identifies
        // it in the visible list.
        auto lod = [](float minimum, float maximum, std::vector<const VQ::RHI::DrawPacket*> packets, const void* userData)
        {
            Cullable::LodData::Lod result;
            result.m_coverageMin = minimum;
            result.m_coverageMax = maximum;
            result.m_drawPackets.assign(packets.begin(), packets.end());
            result.m_visibleObjectUserData = userData;
            return result;
        };
        // Only the addresses of these three matter: they tell the levels apart in the visible
        // list, and their values are never read.
        int near = 0;
        int middle = 0;
        int far = 0;
        Cullable::LodData lods;
        lods.m_selectionRadius = 1.0f;
        // The ranges overlap on purpose: coverage from 0.5 to 0.6 belongs to the first two levels,
        // and 0.1 is the lower end of the second and the upper end of the third. The levels have
        // 1, 2 and 0 packets, so the packet sum shows which were chosen.
        lods.m_lods = { lod(0.5f, 1.0f, { packetA }, &near), lod(0.1f, 0.6f, { packetA, packetB }, &middle), lod(0.0f, 0.1f, {}, &far) };

        // yScale of the default projection, so that distances can be picked for a coverage.
        const float yScale = m_camera->GetViewToClipMatrix().GetElement(1, 1);
        struct Case
        {
            const char* m_name;
            uint8_t m_lodType;
            uint8_t m_override;
            float m_coverage;
            uint32_t m_packets;
            std::vector<const void*> m_seen;
        };
        // Type 0 selects by coverage and type 2 by override, where the override is an index into
        // the levels. At 0.55 the first two levels match, giving 1 + 2 = 3 packets. At 0.1 both
        // ends count as inside, giving 2 + 0 = 2. Index 3 is past the three levels and adds
        // nothing.
        const Case cases[] = {
            { "near only", 0, 0, 0.8f, 1, { &near } },
            { "overlap adds both", 0, 0, 0.55f, 3, { &near, &middle } },
            { "exactly the upper end", 0, 0, 0.1f, 2, { &middle, &far } },
            { "override picks its level at any distance", 2, 2, 0.9f, 0, { &far } },
            { "override past the list adds nothing", 2, 3, 0.9f, 0, {} },
        };
        for (const Case& c : cases)
        {
            lods.m_lodType = c.m_lodType;
            lods.m_lodOverride = c.m_override;
            // A fresh view for each case keeps the objects of one case out of the next one's list.
            View view(VQ::Name("Lod"), View::UsageCameraView);
            view.SetCameraTransform(VQ::Matrix3x4::CreateIdentity());
            // Turns the estimate round: coverage is radius × yScale / distance, so the distance
            // for a wanted coverage is radius × yScale / coverage. With a radius of 1 and a yScale
            // of 1, a coverage of 0.8 needs a distance of 1.25.
            const float distance = lods.m_selectionRadius * yScale / c.m_coverage;
            const uint32_t packets =
                VQ::RPI::AddLodDataToView(VQ::Vector3(0.0f, distance, 0.0f), lods, view, VisibilityEntry::VisibleObjectCullable);
            // No frame runs around this call, so the test has to finalize the view's list itself
            // before reading it.
            view.FinalizeVisibleObjectList();
            std::vector<const void*> seen;
            for (const auto& object : view.GetVisibleObjectList())
            {
                seen.push_back(object.m_userData);
            }
            std::sort(seen.begin(), seen.end());
            std::vector<const void*> expected = c.m_seen;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(packets, c.m_packets) << c.m_name;
            EXPECT_EQ(seen, expected) << c.m_name;
        }

        // Orthographic: radius × yScale whatever the distance.
        View ortho(VQ::Name("Ortho"), View::UsageCameraView);
        // Starting from the identity keeps w at 1 for every point, so there is no division by
        // depth and the projection is orthographic. Only the y scale is changed, and with a radius
        // of 1 it is the coverage itself.
        VQ::Matrix4x4 orthographic = VQ::Matrix4x4::CreateIdentity();
        orthographic.SetElement(1, 1, 0.55f);
        ortho.SetViewToClipMatrix(orthographic);
        lods.m_lodType = 0;
        for (float distance : { 2.0f, 2000.0f })
        {
            EXPECT_EQ(VQ::RPI::AddLodDataToView(VQ::Vector3(0.0f, distance, 0.0f), lods, ortho, VisibilityEntry::VisibleObjectCullable), 3u)
                << "coverage 0.55 lies in the first two ranges at " << distance;
        }

        View noType(VQ::Name("NoType"), View::UsageCameraView);
        lods.m_lodType = 2;
        // Selects the second level, which has two packets. The type flags name no kind of
        // cullable, so the call asserts and nothing is added to the view.
        lods.m_lodOverride = 1;
        EXPECT_EQ(VQ::RPI::AddLodDataToView(VQ::Vector3(0.0f, 2.0f, 0.0f), lods, noType, VisibilityEntry::TYPE_None), 2u)
            << "the level's packets are counted even though nothing is added";
        noType.FinalizeVisibleObjectList();
        EXPECT_TRUE(noType.GetVisibleObjectList().empty());
        EXPECT_TRUE(m_trace.HasAssert("Invalid cullable type flags."));
    }

    TEST_F(CullingSceneTest, AnOccluderHidesWhatLiesBehindItUnlessTheCameraIsInsideTheObject)
    {
        // The wall will stand at y = 10. This object spans 19 to 21 and lies behind it, while the
        // next spans 2 to 4 and lies in front.
        Cullable& behindWall = Add(VQ::Vector3(0.0f, 20.0f, 0.0f));
        Cullable& beforeWall = Add(VQ::Vector3(0.0f, 3.0f, 0.0f));
        // With a radius of 3 it spans y from -2 to 4 and contains the camera at the origin. Part
        // of its box is behind the eye and has no usable place on the screen, so it must be kept
        // without an occlusion test.
        Cullable& aroundCamera = Add(VQ::Vector3(0.0f, 1.0f, 0.0f), 3.0f);
        RegisterAll();
        EXPECT_EQ(RenderFrame(Workers::None).size(), 3u) << "no occluder yet";

        // A wall across the whole view at y = 10.
        VQ::RPI::OcclusionPlane wall;
        // The corners run round the rectangle, each next to the following one, and the box further
        // down has to enclose the same four points. Moving the wall later therefore changes both.
        wall.m_cornerA = VQ::Vector3(-100.0f, 10.0f, -100.0f);
        wall.m_cornerB = VQ::Vector3(100.0f, 10.0f, -100.0f);
        wall.m_cornerC = VQ::Vector3(100.0f, 10.0f, 100.0f);
        wall.m_cornerD = VQ::Vector3(-100.0f, 10.0f, 100.0f);
        wall.m_aabb = VQ::Aabb::CreateFromMinMax(VQ::Vector3(-100.0f, 10.0f, -100.0f), VQ::Vector3(100.0f, 10.0f, 100.0f));
        // Each call replaces the previous planes. The second wall below relies on this: if the
        // first were still there, the object behind it would stay hidden.
        m_scene->GetCullingScene()->SetOcclusionPlanes({ wall });
        behindWall.m_isVisible = false;
        for (Workers workers : AllWorkers)
        {
            std::vector<const void*> seen = RenderFrame(workers);
            std::sort(seen.begin(), seen.end());
            std::vector<const void*> expected = { &beforeWall, &aroundCamera };
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(seen, expected) << ToString(workers);
            // The dirty flag tells that an occluder really reached the buffer. Without it, a
            // hidden object could be due to something other than the wall.
            EXPECT_TRUE(m_camera->GetMaskedOcclusionCullingDirty()) << "the wall showed";
        }
        // The flag was cleared once before the loop, so this covers the frames of all three kinds
        // of worker.
        EXPECT_FALSE(behindWall.m_isVisible);

        // A wall behind the camera draws nothing: the buffer stays clean and nothing is tested against it.
        wall.m_cornerA.SetY(-10.0f);
        wall.m_cornerB.SetY(-10.0f);
        wall.m_cornerC.SetY(-10.0f);
        wall.m_cornerD.SetY(-10.0f);
        wall.m_aabb = VQ::Aabb::CreateFromMinMax(VQ::Vector3(-100.0f, -10.0f, -100.0f), VQ::Vector3(100.0f, -10.0f, 100.0f));
        m_scene->GetCullingScene()->SetOcclusionPlanes({ wall });
        // All three are seen again, including the one that the first wall had hidden.
        EXPECT_EQ(RenderFrame(Workers::Jobs).size(), 3u);
        EXPECT_FALSE(m_camera->GetMaskedOcclusionCullingDirty());
    }

    // A box side of no finite number gives its corners no place on the screen; tested by its other corners only, the
    // box was hidden behind an occluder that covers just those corners.
    TEST_F(CullingSceneTest, ABoxWithASideOfNoFiniteNumberIsNotHiddenByTheOccludersOfItsOtherCorners)
    {
        constexpr float Infinity = std::numeric_limits<float>::infinity();
        constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
        struct Case
        {
            const char* m_name;
            float m_minX;
            bool m_hidden;
        };
        // The boxes run in x from the given side to 1 at a depth of 19 to 21, and the wall covers
        // x from 0 to the right. From 0.5 to 1 the box is wholly covered; from -1 to 1 its left
        // half sticks out. The last two have corners that cannot be placed, so they have to count
        // as visible.
        const Case cases[] = {
            { "wholly behind the occluder", 0.5f, true },
            { "reaching past its edge", -1.0f, false },
            { "reaching to minus infinity", -Infinity, false },
            { "a side of NaN", NaN, false },
        };
        for (const Case& c : cases)
        {
            // Add would tie the box to the sphere, but here they have to differ. All four share
            // the same finite sphere, so only the box can make their results differ.
            m_cullables.emplace_back();
            MakeVisibleObjectCullable(m_cullables.back(),
                VQ::Aabb::CreateFromMinMax(VQ::Vector3(c.m_minX, 19.0f, -1.0f), VQ::Vector3(1.0f, 21.0f, 1.0f)),
                VQ::Sphere(VQ::Vector3(0.0f, 20.0f, 0.0f), 1.0f));
        }
        RegisterAll();

        // A wall across the right half of the view at y = 10.
        VQ::RPI::OcclusionPlane wall;
        wall.m_cornerA = VQ::Vector3(0.0f, 10.0f, -100.0f);
        wall.m_cornerB = VQ::Vector3(100.0f, 10.0f, -100.0f);
        wall.m_cornerC = VQ::Vector3(100.0f, 10.0f, 100.0f);
        wall.m_cornerD = VQ::Vector3(0.0f, 10.0f, 100.0f);
        wall.m_aabb = VQ::Aabb::CreateFromMinMax(VQ::Vector3(0.0f, 10.0f, -100.0f), VQ::Vector3(100.0f, 10.0f, 100.0f));
        m_scene->GetCullingScene()->SetOcclusionPlanes({ wall });
        const std::vector<const void*> seen = RenderFrame(Workers::None);
        // If the wall were not drawn, three of the four rows would pass without testing anything,
        // so the test stops here in that case.
        ASSERT_TRUE(m_camera->GetMaskedOcclusionCullingDirty()) << "the wall showed";
        for (std::size_t row = 0; row < std::size(cases); ++row)
        {
            // The cullables were appended in the order of the cases, so the same index finds both.
            const bool visible = std::find(seen.begin(), seen.end(), &m_cullables[row]) != seen.end();
            EXPECT_EQ(visible, !cases[row].m_hidden) << cases[row].m_name;
        }
    }

    TEST(MaskedOcclusionCullingTest, TrianglesOccludeRectanglesThatLieWhollyBehindThem)
    {
        // The buffer is a raw pointer that has to go back through Destroy at the end. The checks
        // in between are EXPECTs, which do not return early, so that call is reached even after a
        // failure.
        VQ::RPI::MaskedOcclusionCulling* buffer = VQ::RPI::MaskedOcclusionCulling::Create(VQ::RPI::MaskedOcclusionCulling::Implementation::Avx2);
        buffer->SetResolution(64, 32);
        using Mask = VQ::RPI::MaskedOcclusionCulling;
        EXPECT_EQ(buffer->TestRect(-0.5f, -0.5f, 0.5f, 0.5f, 5.0f), Mask::Visible) << "empty buffer";
        // The left half of the screen, at w = 4, wound either way.
        const float quad[] = { -4, -4, 0, 4, 0, -4, 0, 4, 0, 4, 0, 4, -4, 4, 0, 4 };
        // Each vertex is x, y, z, w. Dividing by w = 4 turns x from -4 to 0 into -1 to 0 and y
        // from -4 to 4 into -1 to 1, the left half of the screen. The two triangles share the
        // diagonal between vertices 0 and 2.
        const unsigned int indices[] = { 0, 1, 2, 2, 3, 0 };
        // The layout gives byte offsets: 16 from one vertex to the next, y at 4 and w at 12.
        // Visible means that the triangles changed the buffer.
        EXPECT_EQ(buffer->RenderTriangles(quad, indices, 2, nullptr, Mask::BackfaceNone, Mask::ClipPlaneAll, Mask::VertexLayout{ 16, 4, 12 }),
            Mask::Visible);
        EXPECT_EQ(buffer->RenderTriangles(quad, indices, 2, nullptr, Mask::BackfaceNone, Mask::ClipPlaneAll, Mask::VertexLayout{ 16, 4, 12 }),
            Mask::Occluded)
            << "the same quad again changes nothing";
        struct Case
        {
            const char* m_name;
            float m_xMin, m_xMax, m_wMin;
            Mask::CullingResult m_result;
        };
        // A larger w is farther away. At 8 the rectangle is behind the quad's 4 and at 2 it is in
        // front. Reaching to x = 0.2 leaves the covered half, which ends at 0, so part stays
        // visible. From 1.5 on it lies outside the screen, which ends at 1, and is reported as
        // culled by the view.
        const Case cases[] = {
            { "behind the quad", -0.9f, -0.1f, 8.0f, Mask::Occluded },
            { "in front of the quad", -0.9f, -0.1f, 2.0f, Mask::Visible },
            { "reaching past its edge", -0.9f, 0.2f, 8.0f, Mask::Visible },
            { "off the screen", 1.5f, 2.0f, 8.0f, Mask::ViewCulled },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(buffer->TestRect(c.m_xMin, -0.5f, c.m_xMax, 0.5f, c.m_wMin), c.m_result) << c.m_name;
        }
        // A triangle through the eye plane is clipped, not projected through infinity.
        const float crossing[] = { -1, -1, 0, 1, 1, -1, 0, 1, 0, 1, 0, -1 };
        // The first two vertices have w = 1 and the third w = -1, behind the eye. The part in
        // front still counts, so the triangle must not be dropped as outside the view. A count of
        // 1 uses only the first three indices.
        EXPECT_NE(buffer->RenderTriangles(crossing, indices, 1, nullptr, Mask::BackfaceNone, Mask::ClipPlaneAll, Mask::VertexLayout{ 16, 4, 12 }),
            Mask::ViewCulled);
        VQ::RPI::MaskedOcclusionCulling::Destroy(buffer);
    }

    namespace
    {
        //! An outside occlusion service: answers per entity and per box, and records what it was asked.
        class OcclusionService final : public VqFramework::OcclusionRequestBus::Handler
        {
        public:
            void ClearOcclusionViewDebugInfo() override { m_calls.push_back("Clear"); }
            bool IsOcclusionView(const VQ::Name&) const override { return true; }
            bool CreateOcclusionView(const VQ::Name& name) override { return Record("Create ", name); }
            bool DestroyOcclusionView(const VQ::Name& name) override { return Record("Destroy ", name); }
            bool UpdateOcclusionView(const VQ::Name& name, const VQ::Vector3&, const VQ::Matrix4x4&) override { return Record("Update ", name); }
            VqFramework::OcclusionState GetOcclusionViewEntityVisibility(const VQ::Name&, const VQ::EntityId& entityId) const override
            {
                // The queries are const and can come from several workers at once, so the counters
                // are mutable and atomic.
                ++m_entityQueries;
                return entityId == m_hiddenEntity ? VqFramework::OcclusionState::Hidden : VqFramework::OcclusionState::Visible;
            }
            VqFramework::OcclusionState GetOcclusionViewAabbVisibility(const VQ::Name&, const VQ::Aabb& bounds) const override
            {
                ++m_boxQueries;
                // Boxes centred beyond y = 15 are hidden, which separates the test objects at 10
                // from the one at 20.
                return bounds.GetCenter().GetY() > 15.0f ? VqFramework::OcclusionState::Hidden : VqFramework::OcclusionState::Visible;
            }
            VQStd::vector<VqFramework::OcclusionState> GetOcclusionViewAabbToAabbVisibility(
                const VQ::Name&, const VQ::Aabb&, const VQStd::vector<VQ::Aabb>&) const override
            {
                return {};
            }
            VQStd::vector<VqFramework::OcclusionState> GetOcclusionViewSphereToSphereVisibility(
                const VQ::Name&, const VQ::Sphere&, const VQStd::vector<VQ::Sphere>&) const override
            {
                return {};
            }
            VQStd::vector<VqFramework::OcclusionState> GetOcclusionViewEntityToEntityVisibility(
                const VQ::Name&, const VQ::EntityId&, const VQStd::vector<VQ::EntityId>&) const override
            {
                return {};
            }

            std::vector<std::string> m_calls;
            // Left at its default it does not match an entity with the id 77, so such a service
            // answers Visible for it.
            VQ::EntityId m_hiddenEntity;
            mutable std::atomic<int> m_entityQueries{ 0 };
            mutable std::atomic<int> m_boxQueries{ 0 };

        private:
            // Notes the call with the view's name and reports success, so culling goes through
            // creating, updating and destroying the view without stopping at a failure.
            bool Record(const char* what, const VQ::Name& name)
            {
                m_calls.push_back(std::string(what) + name.GetCStr());
                return true;
            }
        };
    } // namespace

    TEST_F(CullingSceneTest, AnOutsideOcclusionServiceDecidesWhenOneListensAtTheScenesEntityContext)
    {
        Cullable& visible = Add(VQ::Vector3(0.0f, 10.0f, 0.0f));
        Cullable& hiddenEntity = Add(VQ::Vector3(1.0f, 10.0f, 0.0f));
        hiddenEntity.m_entityId = VQ::EntityId(77);
        hiddenEntity.m_visibilityEntry.m_typeFlags = VisibilityEntry::DrawPacketCullable;
        hiddenEntity.m_lodData.m_lods.clear(); // a draw-packet cullable without packets adds nothing even when accepted
        Cullable& hiddenBox = Add(VQ::Vector3(0.0f, 20.0f, 0.0f));
        RegisterAll();

        auto game = m_sceneSystem.CreateScene("Game");
        ASSERT_TRUE(game.has_value());
        VqFramework::EntityContext context(VQ::Uuid::CreateRandom());
        // The entity context is found by way of the framework scene, which holds both this context
        // and the rendering scene as subsystems. Without either of them there is no path from one
        // to the other.
        ASSERT_TRUE((*game)->SetSubsystem<VqFramework::EntityContext*>(&context));
        ASSERT_TRUE((*game)->SetSubsystem(m_scene));
        EXPECT_TRUE(VQ::RPI::GetEntityContextIdForOcclusion(m_scene.get()).IsNull()) << "nobody listens yet";

        OcclusionService service;
        service.m_hiddenEntity = hiddenEntity.m_entityId;
        // The context's id is the bus address. Listening there is what makes the lookup return
        // this id in place of the null one.
        service.BusConnect(context.GetContextId());
        EXPECT_EQ(VQ::RPI::GetEntityContextIdForOcclusion(m_scene.get()), context.GetContextId());

        EXPECT_EQ(RenderFrame(Workers::Jobs), std::vector<const void*>{ &visible });
        EXPECT_TRUE(visible.m_isVisible);
        EXPECT_FALSE(hiddenEntity.m_isVisible || hiddenBox.m_isVisible);
        // The single camera view gives one create, one update and one destroy per frame, in that
        // order, after the debug data has been cleared once.
        EXPECT_EQ(service.m_calls, (std::vector<std::string>{ "Clear", "Create Camera", "Update Camera", "Destroy Camera" }));
        // Only the cullable with an entity id leads to an entity query. The other two go straight
        // to the box query, which explains the two counted below.
        EXPECT_EQ(service.m_entityQueries.load(), 1);
        EXPECT_EQ(service.m_boxQueries.load(), 2) << "a hidden entity is not asked about its box";

        // The framework scene belongs to the fixture and outlives the local context and service.
        // The service therefore disconnects and the subsystems are taken out here, before the
        // locals are destroyed.
        service.BusDisconnect();
        (*game)->UnsetSubsystem(m_scene);
        (*game)->UnsetSubsystem<VqFramework::EntityContext*>(&context);
    }

    TEST_F(CullingSceneTest, SeveralOcclusionServicesAnswerInTurnAndTheLastWordCounts)
    {
        Cullable& entity = Add(VQ::Vector3(0.0f, 10.0f, 0.0f));
        entity.m_entityId = VQ::EntityId(77);
        entity.m_visibilityEntry.m_typeFlags = VisibilityEntry::DrawPacketCullable;
        entity.m_lodData.m_lods.clear();
        RegisterAll();
        auto game = m_sceneSystem.CreateScene("Game");
        ASSERT_TRUE(game.has_value());
        VqFramework::EntityContext context(VQ::Uuid::CreateRandom());
        ASSERT_TRUE((*game)->SetSubsystem<VqFramework::EntityContext*>(&context));
        ASSERT_TRUE((*game)->SetSubsystem(m_scene));

        // The first hides the entity; the second sees it by entity and by box.
        OcclusionService hiding;
        hiding.m_hiddenEntity = entity.m_entityId;
        OcclusionService seeing;
        // The test counts on the handlers being asked in the order they connect. Asked the other
        // way round, the last answer would be Hidden.
        hiding.BusConnect(context.GetContextId());
        seeing.BusConnect(context.GetContextId());
        RenderFrame(Workers::None);
        EXPECT_TRUE(entity.m_isVisible) << "a later handler's entity answer overrides an earlier Hidden";
        EXPECT_EQ(hiding.m_boxQueries.load(), 0) << "its own entity answer was Hidden";
        // The second service calls the entity visible and is then asked about the box, whose
        // centre at y = 10 is within its limit of 15. Its answer is the last one, so the entity is
        // seen.
        EXPECT_EQ(seeing.m_boxQueries.load(), 1);

        seeing.BusDisconnect();
        hiding.BusDisconnect();
        (*game)->UnsetSubsystem(m_scene);
        (*game)->UnsetSubsystem<VqFramework::EntityContext*>(&context);
    }

    TEST_F(CullingSceneTest, StatisticsRecordsAreMadeOncePerViewAndResetTogether)
    {
        VqTest::RecordingTrace& trace = m_trace;
        VQ::RPI::CullingDebugContext context;
        View first(VQ::Name("First"), View::UsageCameraView);
        View second(VQ::Name("Second"), View::UsageCameraView);
        // The first request for a view creates its record. The reference is kept while a second
        // record is made, so adding records must not move those that exist.
        VQ::RPI::CullingDebugContext::CullStats& stats = context.GetCullStatsForView(&first);
        EXPECT_NE(&context.GetCullStatsForView(&second), &stats);
        context.GetCullStatsForView(&second).m_numVisibleCullables = 3;
        // A record takes its view's name when it is made.
        EXPECT_EQ(stats.m_name, VQ::Name("First"));
        stats.m_numJobs = 5;
        context.m_numCullablesInScene = 9;
        EXPECT_EQ(&context.GetCullStatsForView(&first), &stats);
        context.ResetCullStats();
        // The old reference is still used after the reset: resetting clears the counters and keeps
        // the records themselves.
        EXPECT_EQ(stats.m_numJobs.load(), 0u);
        EXPECT_EQ(context.GetCullStatsForView(&second).m_numVisibleCullables.load(), 0u);
        EXPECT_EQ(context.m_numCullablesInScene.load(), 0u);
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    // Uses no fixture, so no scene system component exists here. The scene is only created and not
    // activated, which is enough for the lookup to assert and fall back to the null id.
    TEST(CullingOcclusionContextTest, WithoutASceneSystemTheNullIdIsUsedAfterAnAssertion)
    {
        VqTest::RecordingTrace trace;
        VQ::RPI::SceneDescriptor descriptor;
        descriptor.m_nameId = VQ::Name("Alone");
        ScenePtr scene = Scene::CreateScene(descriptor);
        EXPECT_TRUE(VQ::RPI::GetEntityContextIdForOcclusion(scene.get()).IsNull());
        EXPECT_TRUE(trace.HasAssert("Attempting to retrieve the entity context ID for a scene before the scene system interface is ready."));
    }
} // namespace RpiTest
