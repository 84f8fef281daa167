#pragma once
// A drag handle that moves along one axis. A press records where the mouse
// ray met the plane that holds the axis and faces the ray best; every later
// event reports how far along the axis the mouse has gone since, as a
// position offset (snapped to the viewport's grid when it snaps) and as a
// scale offset that does not depend on the camera distance. Its look comes
// from the views it is given. It moves nothing itself: callbacks do.

#include <VqToolsFramework/Manipulators/BaseManipulator.h>
#include <VqToolsFramework/Manipulators/ManipulatorSpace.h>
#include <VqToolsFramework/Manipulators/ManipulatorView.h>

#include <VqFramework/Viewport/ScreenGeometry.h>

#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    //! The grid-snap state of one viewport.
    struct GridSnapParameters
    {
        bool m_gridSnap = false;
        float m_gridSize = 0.0f;
    };

    //! Snaps only when the viewport snaps and |grid size| > 0.01; nothing answering means no snapping.
    GridSnapParameters GridSnapSettings(VqFramework::ViewportId viewportId);

    //! A yellow four-pixel line from the position along the direction.
    void DrawAxis(VqFramework::DebugDisplayRequests& debugDisplay, const VQ::Vector3& position, const VQ::Vector3& direction);

    // Complete before the class, so that the pair of start records is default-constructible inside it.
    namespace LinearManipulatorRecords
    {
        struct Fixed
        {
            VQ::Vector3 m_axis = VQ::Vector3(1.0f, 0.0f, 0.0f); //!< before the local rotation; normalised where used
        };

        //! What was true at the press, in the space's local frame.
        struct Start
        {
            VQ::Vector3 m_localPosition = VQ::Vector3::CreateZero();
            VQ::Vector3 m_localScale = VQ::Vector3::CreateZero();
            VQ::Vector3 m_localHitPosition = VQ::Vector3::CreateZero();
            VQ::Vector3 m_localAxis = VQ::Vector3::CreateZero();
            //! +1 when the press lay on the axis's positive side of the handle, else -1.
            float m_sign = 0.0f;
            VqFramework::ScreenPoint m_screenPosition;
        };

        struct StartTransition
        {
            VQ::Vector3 m_localNormal = VQ::Vector3::CreateZero();
            float m_inverseScreenToWorldMultiplier = 0.0f;
        };

        struct Current
        {
            VQ::Vector3 m_localPositionOffset = VQ::Vector3::CreateZero();
            VQ::Vector3 m_localScaleOffset = VQ::Vector3::CreateZero();
            VqFramework::ScreenPoint m_screenPosition;
        };

        struct Action
        {
            Fixed m_fixed;
            Start m_start;
            Current m_current;
            ViewportInteraction::KeyboardModifiers m_modifiers;
            int m_viewportId = 0;
        };
    } // namespace LinearManipulatorRecords

    class LinearManipulator
        : public BaseManipulator
        , public ManipulatorSpaceWithLocalTransform
    {
    public:
        VQ_RTTI(LinearManipulator, "{4AA805DA-7D3C-4AFA-8110-EECF32B8F530}", BaseManipulator)
        VQ_CLASS_ALLOCATOR(LinearManipulator, VQ::SystemAllocator)

        using Fixed = LinearManipulatorRecords::Fixed;
        using Start = LinearManipulatorRecords::Start;
        using StartTransition = LinearManipulatorRecords::StartTransition;
        using Current = LinearManipulatorRecords::Current;
        using Action = LinearManipulatorRecords::Action;

        using StartData = VQStd::pair<StartTransition, Start>;
        using MouseActionCallback = VQStd::function<void(const Action&)>;

        static VQStd::shared_ptr<LinearManipulator> MakeShared(const VQ::Transform& worldFromLocal);

        void InstallLeftMouseDownCallback(const MouseActionCallback& callback) { m_onLeftMouseDownCallback = callback; }
        void InstallLeftMouseUpCallback(const MouseActionCallback& callback) { m_onLeftMouseUpCallback = callback; }
        void InstallMouseMoveCallback(const MouseActionCallback& callback) { m_onMouseMoveCallback = callback; }

        //! Stored as given: views made earlier keep the axis they copied.
        void SetAxis(const VQ::Vector3& axis) { m_fixed.m_axis = axis; }
        const VQ::Vector3& GetAxis() const { return m_fixed.m_axis; }
        void SetViews(ManipulatorViews&& views) { m_manipulatorViews = std::move(views); }

        //! While on, views are drawn at the local translation with this rotation and scale 1.
        void EnableDrawOrientationOverride(bool enabled) { m_drawOrientationOverridden = enabled; }
        void SetDrawOrientationOverride(const VQ::Quaternion& orientation) { m_drawOrientationOverride = orientation; }

        void Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
            const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction) override;

    protected:
        explicit LinearManipulator(const VQ::Transform& worldFromLocal);

    private:
        void InvalidateImpl() override;
        void OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance) override;
        void OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction) override;
        void OnMouseMoveImpl(const ViewportInteraction::MouseInteraction& interaction) override;
        void SetBoundsDirtyImpl() override;

        Action CalculateAction(const ViewportInteraction::MouseInteraction& interaction) const;

        bool m_drawOrientationOverridden = false;
        VQ::Quaternion m_drawOrientationOverride = VQ::Quaternion::CreateIdentity();
        Fixed m_fixed;
        StartData m_startData;
        MouseActionCallback m_onLeftMouseDownCallback;
        MouseActionCallback m_onLeftMouseUpCallback;
        MouseActionCallback m_onMouseMoveCallback;
        ManipulatorViews m_manipulatorViews;
    };

    LinearManipulator::StartData CalculateLinearManipulationDataStart(const LinearManipulator::Fixed& fixed, const VQ::Transform& worldFromLocal,
        const VQ::Vector3& nonUniformScale, const VQ::Transform& localTransform, const ViewportInteraction::MouseInteraction& interaction,
        float intersectionDistance, const VqFramework::CameraState& cameraState);

    LinearManipulator::Action CalculateLinearManipulationDataAction(const LinearManipulator::Fixed& fixed,
        const LinearManipulator::StartData& startData, const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale,
        const VQ::Transform& localTransform, const GridSnapParameters& gridSnapParams, const ViewportInteraction::MouseInteraction& interaction);
} // namespace VqToolsFramework
