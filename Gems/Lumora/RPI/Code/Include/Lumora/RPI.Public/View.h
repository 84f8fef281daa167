#pragma once
// One point of view from which a scene is rendered (a camera, one eye of a
// head-mounted display, one face of a cube map): its matrices and everything
// derived from them (inverses, the world-to-clip product, a sub-pixel
// jittered variant and the previous frame's matrices for motion vectors), the
// conversion between camera transforms and view matrices, and two events that
// announce matrix changes.
//
// Conventions: matrices are applied to column vectors; view space is
// right-handed, looking down -Z with +Y up, while the engine's camera
// transforms look along +Y with +Z up. Every setter keeps world-to-clip equal
// to P*W, clip-to-world its full inverse and clip-to-view the full inverse of
// P. Setters and event signals run on the thread that drives the frame;
// handlers run inside the setter.
//
// The view's shader resource group is made from the pipeline system's common
// shader asset once that asset is ready; until then UpdateSrg only advances
// the previous-frame matrices.

#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>

#include <Lumora/RPI.Public/VisibleObjectContext.h>

#include <Lumora/RHI/DrawList.h>
#include <Lumora/RHI/DrawListContext.h>
#include <Lumora/RHI/DrawListTag.h>
#include <Lumora/RHI.Reflect/ShaderInputNameIndex.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace VQ
{
    class Job;
    class TaskGraphEvent;
} // namespace VQ

namespace VQ::RPI
{
    class MaskedOcclusionCulling;
    class Pass;
    class View;
    using ViewPtr = std::shared_ptr<View>;

    class View
    {
    public:
        VQ_CLASS_ALLOCATOR(View, VQ::SystemAllocator);

        using UsageFlags = uint32_t;
        static constexpr UsageFlags UsageNone = 0;
        static constexpr UsageFlags UsageCameraView = 1u << 0;
        static constexpr UsageFlags UsageCubeMapFace = 1u << 2;
        static constexpr UsageFlags UsageXrEye = 1u << 3;

        using MatrixChangedEvent = VQ::Event<const VQ::Matrix4x4&>;

        //! A view with an identity world-to-view matrix and a reverse-depth perspective (identity for XR eyes).
        //! An empty name is asserted; the view is still made.
        static ViewPtr CreateView(const VQ::Name& name, UsageFlags usage);

        View(const VQ::Name& name, UsageFlags usage);
        ~View();
        View(const View&) = delete;
        View& operator=(const View&) = delete;

        const VQ::Name& GetName() const { return m_name; }
        UsageFlags GetUsageFlags() const { return m_usageFlags; }

        //! Takes a rigid world-to-view matrix; signals world-to-view, then world-to-clip.
        void SetWorldToViewMatrix(const VQ::Matrix4x4& worldToView);
        //! Takes an engine camera transform; signals world-to-view only when the view-to-world matrix moved by
        //! 0.001 or more in some element, and world-to-clip always.
        void SetCameraTransform(const VQ::Matrix3x4& cameraTransform);
        //! Replaces only the view-to-world matrix and the camera transform built from it; no event.
        void UpdateViewToWorldMatrix(const VQ::Matrix4x4& viewToWorld);

        //! Signals world-to-clip (not world-to-view).
        void SetViewToClipMatrix(const VQ::Matrix4x4& viewToClip);
        //! For an eye of a head-mounted display: keeps the off-centre part of an asymmetric frustum.
        void SetStereoscopicViewToClipMatrix(const VQ::Matrix4x4& viewToClip, bool reverseDepth);
        //! Null removes the exclude projection; no event.
        void SetViewToClipExcludeMatrix(const VQ::Matrix4x4* viewToClipExclude);
        //! The sub-pixel jitter of the next UpdateSrg.
        void SetClipSpaceOffset(float xOffset, float yOffset);

        const VQ::Matrix4x4& GetWorldToViewMatrix() const { return m_worldToViewMatrix; }
        const VQ::Matrix4x4& GetViewToWorldMatrix() const { return m_viewToWorldMatrix; }
        VQ::Matrix3x4 GetWorldToViewMatrixAsMatrix3x4() const;
        VQ::Matrix3x4 GetViewToWorldMatrixAsMatrix3x4() const;
        const VQ::Matrix4x4& GetViewToClipMatrix() const { return m_viewToClipMatrix; }
        const VQ::Matrix4x4& GetClipToViewMatrix() const { return m_clipToViewMatrix; }
        const VQ::Matrix4x4& GetWorldToClipMatrix() const { return m_worldToClipMatrix; }
        const VQ::Matrix4x4& GetClipToWorldMatrix() const { return m_clipToWorldMatrix; }
        //! Null when no exclude projection is set.
        const VQ::Matrix4x4* GetWorldToClipExcludeMatrix() const { return m_worldToClipExcludeMatrix ? &*m_worldToClipExcludeMatrix : nullptr; }
        const VQ::Matrix4x4& GetWorldToClipMatrixWithOffset() const { return m_worldToClipMatrixWithOffset; }
        const VQ::Matrix4x4& GetViewToClipMatrixWithOffset() const { return m_viewToClipMatrixWithOffset; }
        const VQ::Matrix4x4& GetClipToWorldMatrixWithOffset() const { return m_clipToWorldMatrixWithOffset; }
        const VQ::Matrix4x4& GetClipToViewMatrixWithOffset() const { return m_clipToViewMatrixWithOffset; }
        const VQ::Matrix4x4& GetWorldToClipPrevMatrixWithOffset() const { return m_worldToClipPrevMatrixWithOffset; }
        //! Always of scale 1.
        VQ::Transform GetCameraTransform() const { return m_cameraTransform; }
        const VQ::Vector3& GetWorldPosition() const { return m_worldPosition; }
        const VQ::Vector4& GetLinearizeDepthConstants() const { return m_linearizeDepthConstants; }
        const VQ::Vector4& GetUnprojectionConstants() const { return m_unprojectionConstants; }

        //! An estimate of the clip-space area the sphere covers: 0 for no radius or a sphere behind the camera that
        //! does not reach it, 1 when it reaches the camera plane.
        float CalculateSphereAreaInClipSpace(const VQ::Vector3& sphereWorldPosition, float sphereRadius) const;

        //! Both refuse a handler without a callback and one connected elsewhere (asserted by the event).
        void ConnectWorldToViewMatrixChangedHandler(MatrixChangedEvent::Handler& handler) { handler.Connect(m_onWorldToViewMatrixChange); }
        void ConnectWorldToClipMatrixChangedHandler(MatrixChangedEvent::Handler& handler) { handler.Connect(m_onWorldToClipMatrixChange); }

        //! Once per frame: computes the jittered ("with offset") matrices and the previous frame's product, writes the
        //! view constants the group's layout has (others are skipped) and compiles the group, then makes the current
        //! matrices the previous ones and clears the jitter.
        void UpdateSrg();

        //! Makes the group when the view has none and the pipeline system's common shader asset is ready; else a
        //! later call tries again.
        void TryCreateShaderResourceGroup();
        //! Called by a render pipeline that takes the view on; warns when the view still has no group.
        void OnAddToRenderPipeline();
        //! Null when the view has no group.
        VQ::Data::Instance<ShaderResourceGroup> GetShaderResourceGroup() const { return m_shaderResourceGroup; }
        //! Only for a view with a group: asserts, and answers null, without one.
        VQ::RHI::ShaderResourceGroup* GetRHIShaderResourceGroup() const;

        // Draw lists: what culling and the feature processors submit, from many threads at once, for the tags in
        // the mask; merged per tag by the draw-list context's finalisation.

        //! A different mask drops every list collected so far; the same mask keeps them.
        void SetDrawListMask(const VQ::RHI::DrawListMask& drawListMask);
        VQ::RHI::DrawListMask GetDrawListMask() const { return m_drawListMask; }
        //! False for the null tag; a tag of 64 or more is asserted and answers false.
        bool HasDrawListTag(VQ::RHI::DrawListTag drawListTag) const;
        //! The tag's merged list; empty for the null tag.
        std::span<const VQ::RHI::DrawItemProperties> GetDrawList(VQ::RHI::DrawListTag drawListTag) const;
        //! Prints the mask's tags in the window "View".
        void PrintDrawListMask() const;

        void AddDrawPacket(const VQ::RHI::DrawPacket* drawPacket, float depth = 0.0f);
        //! The depth is the position's distance in front of the camera along its viewing direction.
        void AddDrawPacket(const VQ::RHI::DrawPacket* drawPacket, const VQ::Vector3& worldPosition);
        void AddDrawItem(VQ::RHI::DrawListTag drawListTag, const VQ::RHI::DrawItemProperties& drawItemProperties);

        //! Merges the threads' submissions into one list per tag; runs after every submitter is done.
        void FinalizeDrawLists();

        //! For each draw list, the pass that renders it and so decides its order; owned by a render pipeline, which
        //! sets and clears it. Null: lists keep their collection order.
        using PassesByDrawList = VQStd::map<VQ::RHI::DrawListTag, const Pass*>;
        void SetPassesByDrawList(PassesByDrawList* passes) { m_passesByDrawList = passes; }
        const PassesByDrawList* GetPassesByDrawList() const { return m_passesByDrawList; }
        //! Has the tag's pass sort the list; without one the list keeps its order.
        void SortDrawList(VQ::RHI::DrawList& drawList, VQ::RHI::DrawListTag tag) const;

        //! Merges the submissions, then sorts every list of two or more items, one job per list: as children of the
        //! parent job when there is one (the caller is that job), otherwise waiting on a completion of their own.
        void FinalizeDrawListsJob(VQ::Job* parentJob);
        //! As FinalizeDrawListsJob, with one task per list submitted with the event; the caller waits on the event.
        //! Nothing is submitted when no list needs sorting.
        void FinalizeDrawListsTG(VQ::TaskGraphEvent& finalizeDrawListsEvent);
        void SortFinalizedDrawListsJob(VQ::Job* parentJob);
        void SortFinalizedDrawListsTG(VQ::TaskGraphEvent& finalizeDrawListsEvent);

        void AddVisibleObject(const void* userData, float depth = 0.0f);
        void AddVisibleObject(const void* userData, const VQ::Vector3& worldPosition);
        void FinalizeVisibleObjectList() { m_visibleObjectContext.FinalizeLists(); }
        VisibleObjectListView GetVisibleObjectList() const { return m_visibleObjectContext.GetList(); }

        //! A key that grows with the position's clip-space depth: 0 at depth -1 or nearer, the largest signed value at 1 or farther.
        int64_t GetSortKeyForPosition(const VQ::Vector3& worldPosition) const;

        // Culling flags: and-flags keep what every visible object had, or-flags what any had.
        void ApplyFlags(uint32_t flags);
        void ClearFlags(uint32_t flags);
        void ClearAllFlags();
        uint32_t GetAndFlags() const { return m_andFlags.load(); }
        uint32_t GetOrFlags() const { return m_orFlags.load(); }

        // Occlusion culling: culling renders occluders into the view's buffer and marks it dirty; the next
        // culling pass starts from a cleared buffer.

        //! Clears the occlusion buffer when culling marked it dirty, then marks it clean.
        void BeginCulling();
        MaskedOcclusionCulling* GetMaskedOcclusionCulling() const { return m_maskedOcclusionCulling; }
        void SetMaskedOcclusionCullingDirty(bool dirty) { m_maskedOcclusionCullingDirty.exchange(dirty); }
        bool GetMaskedOcclusionCullingDirty() const { return m_maskedOcclusionCullingDirty.load(); }

        //! No mask, no lists, no visible objects, no passes map.
        void Reset();

        void SetShadowPassRenderPipelineId(const VQ::Name& id) { m_shadowPassRenderPipelineId = id; }
        const VQ::Name& GetShadowPassRenderPipelineId() const { return m_shadowPassRenderPipelineId; }

    private:
        //! Rebuilds the camera transform from the view-to-world matrix.
        void UpdateCameraTransform();
        //! World-to-clip, its exclude variant and clip-to-world from the current W and P.
        void UpdateWorldToClip();
        void SignalWorldToClip() { m_onWorldToClipMatrixChange.Signal(m_worldToClipMatrix); }
        //! Announces world-to-view (when it changed) and then world-to-clip; a world-to-view
        //! handler may destroy the view, and then nothing of it is touched again.
        void SignalMatrices(bool worldToViewChanged);
        void SetViewConstants();
        //! Distance of the position in front of the camera along its viewing direction.
        float DepthOf(const VQ::Vector3& worldPosition) const;

        VQ::Name m_name;
        UsageFlags m_usageFlags = UsageNone;
        VQ::Data::Instance<ShaderResourceGroup> m_shaderResourceGroup;

        // Each caches its constant's index in the group's layout on first use.
        VQ::RHI::ShaderInputNameIndex m_viewProjectionMatrixConstantIndex = "m_viewProjectionMatrix";
        VQ::RHI::ShaderInputNameIndex m_worldPositionConstantIndex = "m_worldPosition";
        VQ::RHI::ShaderInputNameIndex m_viewMatrixConstantIndex = "m_viewMatrix";
        VQ::RHI::ShaderInputNameIndex m_viewMatrixInverseConstantIndex = "m_viewMatrixInverse";
        VQ::RHI::ShaderInputNameIndex m_projectionMatrixConstantIndex = "m_projectionMatrix";
        VQ::RHI::ShaderInputNameIndex m_projectionMatrixInverseConstantIndex = "m_projectionMatrixInverse";
        VQ::RHI::ShaderInputNameIndex m_clipToWorldMatrixConstantIndex = "m_viewProjectionInverseMatrix";
        VQ::RHI::ShaderInputNameIndex m_worldToClipPrevMatrixConstantIndex = "m_viewProjectionPrevMatrix";
        VQ::RHI::ShaderInputNameIndex m_linearizeDepthConstantsConstantIndex = "m_linearizeDepthConstants";
        VQ::RHI::ShaderInputNameIndex m_unprojectionConstantsConstantIndex = "m_unprojectionConstants";

        VQ::Matrix4x4 m_worldToViewMatrix = VQ::Matrix4x4::CreateIdentity();
        VQ::Matrix4x4 m_viewToWorldMatrix = VQ::Matrix4x4::CreateIdentity();
        VQ::Matrix4x4 m_viewToClipMatrix = VQ::Matrix4x4::CreateIdentity();
        std::optional<VQ::Matrix4x4> m_viewToClipExcludeMatrix;
        VQ::Matrix4x4 m_clipToViewMatrix = VQ::Matrix4x4::CreateIdentity();
        VQ::Matrix4x4 m_clipToWorldMatrix = VQ::Matrix4x4::CreateIdentity();
        std::optional<VQ::Matrix4x4> m_worldToClipExcludeMatrix;
        VQ::Matrix4x4 m_worldToClipPrevMatrixWithOffset = VQ::Matrix4x4::CreateIdentity();
        VQ::Matrix4x4 m_worldToClipMatrixWithOffset = VQ::Matrix4x4::CreateIdentity();
        VQ::Matrix4x4 m_viewToClipMatrixWithOffset = VQ::Matrix4x4::CreateIdentity();
        VQ::Matrix4x4 m_clipToWorldMatrixWithOffset = VQ::Matrix4x4::CreateIdentity();
        VQ::Matrix4x4 m_clipToViewMatrixWithOffset = VQ::Matrix4x4::CreateIdentity();
        VQ::Transform m_cameraTransform = VQ::Transform::CreateIdentity();
        VQ::Vector3 m_worldPosition = VQ::Vector3(0.0f, 0.0f, 0.0f);
        VQ::Vector4 m_linearizeDepthConstants = VQ::Vector4(0.0f);
        VQ::Vector4 m_unprojectionConstants = VQ::Vector4(0.0f);
        VQ::Matrix4x4 m_worldToClipMatrix = VQ::Matrix4x4::CreateIdentity();
        VQ::Matrix4x4 m_worldToViewPrevMatrix = VQ::Matrix4x4::CreateIdentity();
        VQ::Matrix4x4 m_viewToClipPrevMatrix = VQ::Matrix4x4::CreateIdentity();
        float m_clipSpaceOffsetX = 0.0f;
        float m_clipSpaceOffsetY = 0.0f;

        MatrixChangedEvent m_onWorldToClipMatrixChange;
        MatrixChangedEvent m_onWorldToViewMatrixChange;
        //! Set by the destructor while SignalMatrices runs (nested calls chain through it).
        bool* m_destroyedWhileSignalling = nullptr;

        VQ::RHI::DrawListContext m_drawListContext;
        VQ::RHI::DrawListMask m_drawListMask;
        VisibleObjectContext m_visibleObjectContext;
        std::atomic<uint32_t> m_andFlags{ 0xFFFFFFFFu };
        std::atomic<uint32_t> m_orFlags{ 0 };

        PassesByDrawList* m_passesByDrawList = nullptr;
        MaskedOcclusionCulling* m_maskedOcclusionCulling = nullptr;
        std::atomic<bool> m_maskedOcclusionCullingDirty{ true };

        VQ::Name m_shadowPassRenderPipelineId;
    };
} // namespace VQ::RPI
