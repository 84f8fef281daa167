#pragma once
// The culling of one renderer scene. Feature processors register cullables
// (records they own) into the scene's visibility octree; every frame the
// scene calls BeginCulling with the views of the frame, then culls each view
// (ProcessCullablesJobs or ProcessCullablesTG, views possibly at the same
// time on workers), and EndCulling once every view's work has finished.
//
// Culling one view walks the octree, cuts the nodes it yields into bounded
// work lists and tests each entry on a job or task: type, draw-list mask,
// hide flags and the hidden switch, the view frustum (sphere, then box), the
// view's exclusion frustum, occlusion (the view's occlusion buffer, or an
// outside service on OcclusionRequestBus) and last the level of detail by
// screen coverage. Accepted entries hand their draw packets or visible-object
// user data to the view through its thread-safe adders.
//
// Threads: BeginCulling, EndCulling and registration run on the thread that
// drives the frame; registration must not overlap a culling pass of the same
// scene (the octree would make it wait). Work records of one view are shared
// by its jobs and released by the last one.

#include <Lumora/RPI.Public/View.h>

#include <Lumora/RHI/DrawListTag.h>

#include <VqFramework/Entity/EntityContextBus.h>
#include <VqFramework/Visibility/IVisibilityScene.h>
#include <VqFramework/Visibility/VisibilityEntry.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Frustum.h>
#include <VqCore/Math/Obb.h>
#include <VqCore/Math/Sphere.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>

namespace VQ
{
    class Job;
    class TaskGraph;
    class TaskGraphEvent;
    class TaskGraphActiveInterface;
} // namespace VQ

namespace VQ::RHI
{
    class DrawPacket;
}

namespace VQ::RPI
{
    class Scene;

    //! One object culling decides on. Owned by whoever registers it; the culling scene keeps only the
    //! visibility entry, whose user data must point back at this record.
    struct Cullable
    {
        struct LodData
        {
            struct Lod
            {
                //! The range of estimated screen coverage in which this level is drawn, both ends included.
                float m_coverageMin = 0.0f;
                float m_coverageMax = 0.0f;
                VQStd::vector<const VQ::RHI::DrawPacket*> m_drawPackets;
                const void* m_visibleObjectUserData = nullptr;
            };

            //! Draw exactly the level `m_lodOverride` names; any other type selects by screen coverage.
            static constexpr uint8_t LodTypeSpecificLod = 2;

            VQStd::vector<Lod> m_lods;
            //! Radius of the screen-coverage estimate, independent of the bounding sphere.
            float m_selectionRadius = 0.0f;
            uint8_t m_lodType = 0;
            uint8_t m_lodOverride = 0;
        };

        //! First member, so that registering the cullable registers this entry. The owner fills its box,
        //! user data (this record) and type flags before registering.
        VqFramework::VisibilityEntry m_visibilityEntry;
        //! Bounds of the frustum tests; its centre is also the position for depth sorting and LOD selection.
        VQ::Sphere m_boundingSphere{ VQ::Vector3::CreateZero(), 0.0f };
        //! Tested only when the sphere straddles a frustum plane.
        VQ::Obb m_boundingBox =
            VQ::Obb::CreateFromPositionRotationAndHalfLengths(VQ::Vector3::CreateZero(), VQ::Quaternion::CreateIdentity(), VQ::Vector3::CreateZero());
        //! A view considers the cullable only when its own mask shares a bit with this one.
        VQ::RHI::DrawListMask m_drawListMask;
        //! A view whose usage flags share a bit with these skips the cullable.
        uint32_t m_hideFlags = 0;
        //! The invalid id disables the per-entity occlusion query.
        VQ::EntityId m_entityId;
        LodData m_lodData;
        //! Merged into every view that accepts the cullable.
        uint32_t m_flags = 0;
        //! Set by every view that accepts the cullable; only the owner clears it.
        bool m_isVisible = false;
        bool m_isHidden = false;
    };

    //! One occluder quad, drawn as the triangles 0-1-2 and 2-3-0, with a box enclosing it.
    struct OcclusionPlane
    {
        VQ::Vector3 m_cornerA = VQ::Vector3::CreateZero();
        VQ::Vector3 m_cornerB = VQ::Vector3::CreateZero();
        VQ::Vector3 m_cornerC = VQ::Vector3::CreateZero();
        VQ::Vector3 m_cornerD = VQ::Vector3::CreateZero();
        VQ::Aabb m_aabb = VQ::Aabb::CreateNull();
    };
    using OcclusionPlaneVector = VQStd::vector<OcclusionPlane>;

    //! Switches and statistics of culling. The statistics records are made on first request per view and
    //! live as long as the context; nothing in culling fills their counters.
    class CullingDebugContext
    {
    public:
        struct CullStats
        {
            explicit CullStats(const VQ::Name& name)
                : m_name(name)
            {
            }

            VQ::Name m_name;
            std::atomic<uint32_t> m_numVisibleDrawPackets{ 0 };
            std::atomic<uint32_t> m_numVisibleCullables{ 0 };
            std::atomic<uint32_t> m_numJobs{ 0 };
        };

        CullingDebugContext();
        ~CullingDebugContext();
        CullingDebugContext(const CullingDebugContext&) = delete;
        CullingDebugContext& operator=(const CullingDebugContext&) = delete;

        //! The view's record, made with zero counters on first request. Asserts "stored view name does not match"
        //! when the view behind a stored pointer has another name now, and still returns the stored record.
        CullStats& GetCullStatsForView(View* view);
        //! Zeroes the cullable count and every record's counters.
        void ResetCullStats();

        std::unordered_map<View*, CullStats*> m_perViewCullStats;
        std::mutex m_perViewCullStatsMutex;
        //! Off: the node-list walk tests nothing against the frustum.
        bool m_frustumCullingEnabled = true;
        //! Read by the scene: cull all views at once, or one after the other.
        bool m_cullViewsInParallel = true;
        //! Rewritten at every BeginCulling with the visibility scene's entry count.
        std::atomic<uint32_t> m_numCullablesInScene{ 0 };
    };

    //! What every unit of work of one view and frame shares.
    struct WorklistData
    {
        CullingDebugContext* m_debugContext = nullptr;
        const Scene* m_scene = nullptr;
        //! Null: the view's occlusion buffer is used; otherwise the service at this id.
        VqFramework::EntityContextId m_occlusionContextId;
        View* m_view = nullptr;
        VQ::Frustum m_frustum;
        //! The frustum of the default view of the view's shadow pipeline, for the shadow-cascade node test.
        VQ::Frustum m_cameraFrustum;
        VQ::Frustum m_excludeFrustum;
        //! Job mode: the units are continuations of the view's parent job. False in task-graph mode.
        bool m_useJobs = false;
        //! Job mode: what waits for the parent job, which every unit joins. It is read from the parent while the
        //! parent runs: the parent deletes itself when its own work is done, before later units are dispatched.
        VQ::Job* m_parentDependent = nullptr;
        //! Task-graph mode: the units' graphs are submitted with this event. Null in job mode.
        VQ::TaskGraphEvent* m_taskGraphEvent = nullptr;
        bool m_hasExcludeFrustum = false;
        bool m_hasCameraFrustum = false;
    };

    //! Nodes handed to one unit of work, with the number of entries they hold.
    struct WorkListType
    {
        uint32_t m_entryCount = 0;
        VQStd::vector<VqFramework::IVisibilityScene::NodeData> m_nodes;
    };
    using EntryListType = VQStd::vector<VqFramework::VisibilityEntry*>;

    class CullingScene
    {
    public:
        VQ_CLASS_ALLOCATOR(CullingScene, VQ::SystemAllocator)

        using ViewSpan = std::span<const std::shared_ptr<View>>;

        void Activate(const Scene* parentScene);
        void Deactivate();
        bool IsActive() const { return m_active; }

        //! Inserts the cullable's entry or moves it after its bounds changed.
        void RegisterOrUpdateCullable(Cullable& cullable);
        void UnregisterCullable(Cullable& cullable);
        //! Entries of the visibility scene, cullables or not; 0 without one.
        uint32_t GetNumCullables() const;
        //! Walks the octree and counts the entries that are cullables.
        size_t CountObjectsInScene();

        CullingDebugContext& GetDebugContext() { return m_debugContext; }
        const VqFramework::IVisibilityScene* GetVisibilityScene() const { return m_visibilityScene; }

        //! The occluders drawn into each view's occlusion buffer; empty by default.
        void SetOcclusionPlanes(OcclusionPlaneVector occlusionPlanes) { m_occlusionPlanes = std::move(occlusionPlanes); }
        const OcclusionPlaneVector& GetOcclusionPlanes() const { return m_occlusionPlanes; }

        void BeginCulling(const Scene& scene, ViewSpan views);
        void BeginCullingJobs(const Scene& scene, ViewSpan views);
        void BeginCullingTaskGraph(const Scene& scene, ViewSpan views);

        //! Culls one view with jobs that are continuations of the parent job. Without a parent job (no job
        //! manager runs) every unit runs at once on the calling thread.
        void ProcessCullablesJobs(const Scene& scene, View& view, VQ::Job* parentJob);
        //! Adds the units of one view to the graph; the caller submits it with the event and waits.
        void ProcessCullablesTG(const Scene& scene, View& view, VQ::TaskGraph& taskGraph, VQ::TaskGraphEvent& taskGraphEvent);
        //! Node work lists. Exactly one of parent job and task graph is given; neither is asserted.
        void ProcessCullables(const Scene& scene, View& view, VQ::Job* parentJob, VQ::TaskGraph* taskGraph, VQ::TaskGraphEvent* taskGraphEvent);
        //! Entry work lists of a fixed size, jobs only.
        void ProcessCullablesJobsEntries(const Scene& scene, View& view, VQ::Job* parentJob);
        //! Prepares occlusion for the view: draws the occluders into its buffer, or updates the outside service.
        void ProcessCullablesCommon(const Scene& scene, View& view, const VQ::Frustum& frustum);

        void EndCulling(const Scene& scene, ViewSpan views);

    private:
        //! As ProcessCullables; with neither a parent job nor a task graph the units run on this thread.
        void CullNodes(const Scene& scene, View& view, VQ::Job* parentJob, VQ::TaskGraph* taskGraph, VQ::TaskGraphEvent* taskGraphEvent);
        void BeginCullingView(View& view, const VqFramework::EntityContextId& occlusionContextId);
        //! The octree that registrations go to: the scene's also while it is off, since the octree outlives the
        //! deactivation and is walked again by the next activation's culling.
        VqFramework::IVisibilityScene* RegistrationScene() const;

        const Scene* m_parentScene = nullptr;
        //! The parent scene outlives a stop (unregistering still reaches its octree), so it cannot tell whether the
        //! culling scene is active.
        bool m_active = false;
        VqFramework::IVisibilityScene* m_visibilityScene = nullptr;
        CullingDebugContext m_debugContext;
        OcclusionPlaneVector m_occlusionPlanes;
        const VQ::TaskGraphActiveInterface* m_taskGraphActive = nullptr;
    };

    //! Adds the selected levels of detail to the view; the number of draw packets of those levels.
    uint32_t AddLodDataToView(
        const VQ::Vector3& position, const Cullable::LodData& lodData, View& view, VqFramework::VisibilityEntry::TypeFlags typeFlags);
    //! The entity context of the framework scene that holds this renderer scene, when an occlusion service listens
    //! at its id; the null id otherwise.
    VqFramework::EntityContextId GetEntityContextIdForOcclusion(const Scene* scene);
    //! Culls the entries of the listed nodes, splitting large nodes into further units.
    void ProcessWorklist(const std::shared_ptr<WorklistData>& worklistData, const WorkListType& worklist);
    //! Tests entries [start, end) (end -1: to the end of the list) and hands the accepted ones to the view.
    void ProcessEntryRange(const std::shared_ptr<WorklistData>& worklistData, const VQStd::vector<VqFramework::VisibilityEntry*>& entries,
        bool nodeInsideFrustum, int start, int end);
} // namespace VQ::RPI
