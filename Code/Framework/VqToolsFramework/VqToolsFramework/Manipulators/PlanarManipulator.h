#pragma once
// A drag handle that moves within the plane of two axes. A press records
// where the mouse ray met that plane; every later event reports the offset
// within the plane since, each axis snapped to its own grid step when the
// viewport snaps. Its look comes from its views (usually a quad). It moves
// nothing itself: callbacks do.

#include <VqToolsFramework/Manipulators/LinearManipulator.h>

namespace VqToolsFramework
{
    namespace PlanarManipulatorRecords
    {
        struct Fixed
        {
            VQ::Vector3 m_axis1 = VQ::Vector3(1.0f, 0.0f, 0.0f);
            VQ::Vector3 m_axis2 = VQ::Vector3(0.0f, 1.0f, 0.0f);
            VQ::Vector3 m_normal = VQ::Vector3(0.0f, 0.0f, 1.0f); //!< axis1 x axis2, not normalised
        };

        struct Start
        {
            VQ::Vector3 m_localPosition = VQ::Vector3::CreateZero();
            VQ::Vector3 m_localHitPosition = VQ::Vector3::CreateZero();
        };

        struct Current
        {
            VQ::Vector3 m_localOffset = VQ::Vector3::CreateZero();
        };

        struct Action
        {
            Fixed m_fixed;
            Start m_start;
            Current m_current;
            ViewportInteraction::KeyboardModifiers m_modifiers;
        };
    } // namespace PlanarManipulatorRecords

    class PlanarManipulator
        : public BaseManipulator
        , public ManipulatorSpaceWithLocalTransform
    {
    public:
        VQ_RTTI(PlanarManipulator, "{2B1C2140-F3B1-4DB2-B066-156B67B57B97}", BaseManipulator)
        VQ_CLASS_ALLOCATOR(PlanarManipulator, VQ::SystemAllocator)

        using Fixed = PlanarManipulatorRecords::Fixed;
        using Start = PlanarManipulatorRecords::Start;
        using StartInternal = PlanarManipulatorRecords::Start;
        using Current = PlanarManipulatorRecords::Current;
        using Action = PlanarManipulatorRecords::Action;
        using MouseActionCallback = VQStd::function<void(const Action&)>;

        static VQStd::shared_ptr<PlanarManipulator> MakeShared(const VQ::Transform& worldFromLocal);

        //! Stored as given; the normal becomes their cross product (zero for parallel axes, which never hit).
        void SetAxes(const VQ::Vector3& axis1, const VQ::Vector3& axis2);
        const VQ::Vector3& GetAxis1() const { return m_fixed.m_axis1; }
        const VQ::Vector3& GetAxis2() const { return m_fixed.m_axis2; }

        void InstallLeftMouseDownCallback(const MouseActionCallback& callback) { m_onLeftMouseDownCallback = callback; }
        void InstallLeftMouseUpCallback(const MouseActionCallback& callback) { m_onLeftMouseUpCallback = callback; }
        void InstallMouseMoveCallback(const MouseActionCallback& callback) { m_onMouseMoveCallback = callback; }
        void SetViews(ManipulatorViews&& views) { m_manipulatorViews = std::move(views); }

        void Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
            const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction) override;

        static StartInternal CalculateManipulationDataStart(const Fixed& fixed, const VQ::Transform& worldFromLocal,
            const VQ::Vector3& nonUniformScale, const VQ::Transform& localTransform, const ViewportInteraction::MouseInteraction& interaction,
            float intersectionDistance);
        static Action CalculateManipulationDataAction(const Fixed& fixed, const StartInternal& startInternal, const VQ::Transform& worldFromLocal,
            const VQ::Vector3& nonUniformScale, const VQ::Transform& localTransform, const GridSnapParameters& gridSnapParams,
            const ViewportInteraction::MouseInteraction& interaction);

    protected:
        explicit PlanarManipulator(const VQ::Transform& worldFromLocal);

    private:
        void InvalidateImpl() override;
        void OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance) override;
        void OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction) override;
        void OnMouseMoveImpl(const ViewportInteraction::MouseInteraction& interaction) override;
        void SetBoundsDirtyImpl() override;

        Action CalculateAction(const ViewportInteraction::MouseInteraction& interaction) const;

        Fixed m_fixed;
        StartInternal m_startInternal;
        MouseActionCallback m_onLeftMouseDownCallback;
        MouseActionCallback m_onLeftMouseUpCallback;
        MouseActionCallback m_onMouseMoveCallback;
        ManipulatorViews m_manipulatorViews;
    };
} // namespace VqToolsFramework
