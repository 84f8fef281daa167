#pragma once
// A ball that snaps what it moves onto the scene under the mouse. Every event
// casts the mouse ray into the scene's render geometry, skipping the
// entities the owner names, and reports the offset from where the ball was at
// the press to the closest hit, or to the point at the default placement
// distance along the ray when nothing is hit. Never grid-snapped. It moves
// nothing itself: callbacks do. It is drawn by one view.

#include <VqToolsFramework/Manipulators/BaseManipulator.h>
#include <VqToolsFramework/Manipulators/ManipulatorSpace.h>
#include <VqToolsFramework/Manipulators/ManipulatorView.h>

#include <VqFramework/Render/IntersectorInterface.h>

namespace VqToolsFramework
{
    namespace SurfaceManipulatorRecords
    {
        struct StartInternal
        {
            VQ::Vector3 m_localPosition = VQ::Vector3::CreateZero();
            VQ::Vector3 m_localHitPosition = VQ::Vector3::CreateZero(); //!< in the space's frame
            VQ::Vector3 m_snapOffset = VQ::Vector3::CreateZero(); //!< always zero
        };

        struct Start
        {
            VQ::Vector3 m_localPosition = VQ::Vector3::CreateZero();
            VQ::Vector3 m_snapOffset = VQ::Vector3::CreateZero();
        };

        struct Current
        {
            //! The surface point in the space's frame minus the start position: start + offset is the point itself.
            VQ::Vector3 m_localOffset = VQ::Vector3::CreateZero();
        };

        struct Action
        {
            Start m_start;
            Current m_current;
            ViewportInteraction::KeyboardModifiers m_modifiers;
        };
    } // namespace SurfaceManipulatorRecords

    class SurfaceManipulator
        : public BaseManipulator
        , public ManipulatorSpaceWithLocalPosition
    {
    public:
        VQ_RTTI(SurfaceManipulator, "{75B8EF42-A5F0-48EB-893E-84BED1BC8BAF}", BaseManipulator)
        VQ_CLASS_ALLOCATOR(SurfaceManipulator, VQ::SystemAllocator)

        using StartInternal = SurfaceManipulatorRecords::StartInternal;
        using Start = SurfaceManipulatorRecords::Start;
        using Current = SurfaceManipulatorRecords::Current;
        using Action = SurfaceManipulatorRecords::Action;
        using MouseActionCallback = VQStd::function<void(const Action&)>;
        using EntityIdsToIgnoreFn = VQStd::function<VQStd::unordered_set<VQ::EntityId>(const ViewportInteraction::MouseInteraction&)>;

        static VQStd::shared_ptr<SurfaceManipulator> MakeShared(const VQ::Transform& worldFromLocal);

        void InstallLeftMouseDownCallback(const MouseActionCallback& callback) { m_onLeftMouseDownCallback = callback; }
        void InstallLeftMouseUpCallback(const MouseActionCallback& callback) { m_onLeftMouseUpCallback = callback; }
        void InstallMouseMoveCallback(const MouseActionCallback& callback) { m_onMouseMoveCallback = callback; }
        //! An empty function leaves the current one in place: the ray must always be able to ask.
        void InstallEntityIdsToIgnoreFn(EntityIdsToIgnoreFn entityIdsToIgnoreFn);
        void SetView(VQStd::unique_ptr<ManipulatorView>&& view) { m_manipulatorView = std::move(view); }
        ManipulatorView* GetView() const { return m_manipulatorView.get(); }

        void Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
            const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction) override;

        //! Snapping, grid size and viewport are not used: surfaces are never grid-snapped.
        static StartInternal CalculateManipulationDataStart(const VQ::Transform& worldFromLocal, const VQ::Vector3& worldSurfacePosition,
            const VQ::Vector3& localStartPosition, bool snapping, float gridSize, int viewportId);
        static Action CalculateManipulationDataAction(const StartInternal& startInternal, const VQ::Transform& worldFromLocal,
            const VQ::Vector3& worldSurfacePosition, bool snapping, float gridSize, ViewportInteraction::KeyboardModifiers keyboardModifiers,
            int viewportId);

    protected:
        explicit SurfaceManipulator(const VQ::Transform& worldFromLocal);

    private:
        void InvalidateImpl() override;
        void OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance) override;
        void OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction) override;
        void OnMouseMoveImpl(const ViewportInteraction::MouseInteraction& interaction) override;
        void SetBoundsDirtyImpl() override;

        //! Aims the ray request at the mouse and returns the surface point under it.
        VQ::Vector3 FindSurfacePosition(const ViewportInteraction::MouseInteraction& interaction);

        StartInternal m_startInternal;
        VQStd::unique_ptr<ManipulatorView> m_manipulatorView;
        MouseActionCallback m_onLeftMouseDownCallback;
        MouseActionCallback m_onLeftMouseUpCallback;
        MouseActionCallback m_onMouseMoveCallback;
        EntityIdsToIgnoreFn m_entityIdsToIgnoreFn;
        VqFramework::RenderGeometry::RayRequest m_rayRequest;
    };
} // namespace VqToolsFramework
