#pragma once
// Inserting vertices on the edges of a vertex container. While Ctrl is held
// without Shift, every edge becomes pickable and shows where a vertex would
// go; releasing the left button over an edge inserts a vertex after the
// edge's first vertex, at the point of the edge closest to the mouse ray.
// LineSegmentSelectionManipulator is the handle of one edge;
// LineSegmentHoverSelection keeps one per edge of one entity's container.

#include <VqToolsFramework/Manipulators/HoverSelection.h>
#include <VqToolsFramework/Manipulators/ManipulatorSpace.h>
#include <VqToolsFramework/Manipulators/ManipulatorView.h>

namespace VqToolsFramework
{
    class LineSegmentSelectionManipulator
        : public BaseManipulator
        , public ManipulatorSpace
    {
    public:
        VQ_RTTI(LineSegmentSelectionManipulator, "{8BA5A9E4-72B4-4B48-BD54-D9DB58EDDA72}", BaseManipulator)
        VQ_CLASS_ALLOCATOR(LineSegmentSelectionManipulator, VQ::SystemAllocator)

        struct Action
        {
            VQ::Vector3 m_localLineHitPosition = VQ::Vector3::CreateZero(); //!< without the space's scales
        };
        using MouseActionCallback = VQStd::function<void(const Action&)>;

        static VQStd::shared_ptr<LineSegmentSelectionManipulator> MakeShared();

        void InstallLeftMouseDownCallback(const MouseActionCallback& callback) { m_onLeftMouseDownCallback = callback; }
        void InstallLeftMouseUpCallback(const MouseActionCallback& callback) { m_onLeftMouseUpCallback = callback; }
        void SetView(VQStd::unique_ptr<ManipulatorView>&& view) { m_manipulatorView = std::move(view); }
        ManipulatorView* GetView() const { return m_manipulatorView.get(); }

        void SetStart(const VQ::Vector3& localStart) { m_localStart = localStart; }
        void SetEnd(const VQ::Vector3& localEnd) { m_localEnd = localEnd; }
        const VQ::Vector3& GetStart() const { return m_localStart; }
        const VQ::Vector3& GetEnd() const { return m_localEnd; }

        void Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
            const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction) override;

    protected:
        LineSegmentSelectionManipulator();

    private:
        void InvalidateImpl() override;
        void OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance) override;
        void OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction) override;
        void SetBoundsDirtyImpl() override;

        Action CalculateAction(const ViewportInteraction::MouseInteraction& interaction) const;

        VQ::Vector3 m_localStart = VQ::Vector3::CreateZero();
        VQ::Vector3 m_localEnd = VQ::Vector3::CreateZero();
        MouseActionCallback m_onLeftMouseDownCallback;
        MouseActionCallback m_onLeftMouseUpCallback;
        ViewportInteraction::KeyboardModifiers m_keyboardModifiers;
        VQStd::unique_ptr<ManipulatorView> m_manipulatorView;
    };

    //! The point of the edge closest to the ray cut at rayLength, in the edge's local frame.
    VQ::Vector3 CalculateManipulationDataAction(const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale,
        const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float rayLength, const VQ::Vector3& localStart,
        const VQ::Vector3& localEnd);

    //! Bounds the edge and, while hovered, shows the insertion point as a green ball; the edge itself is not drawn.
    class ManipulatorViewLineSelect : public ManipulatorView
    {
    public:
        VQ_RTTI(ManipulatorViewLineSelect, "{BF26A947-91F8-4595-9A5B-481876EB2C48}", ManipulatorView)
        VQ_CLASS_ALLOCATOR(ManipulatorViewLineSelect, VQ::SystemAllocator)

        void Draw(ManipulatorManagerId managerId, const ManipulatorManagerState& managerState, ManipulatorId manipulatorId,
            const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState,
            const ViewportInteraction::MouseInteraction& mouseInteraction) override;

        VQ::Vector3 m_localStart = VQ::Vector3::CreateZero();
        VQ::Vector3 m_localEnd = VQ::Vector3::CreateZero();
        VQ::Color m_color = VQ::Color(1.0f, 0.0f, 0.0f, 1.0f); //!< kept, not drawn
        float m_width = 0.0f;
    };

    //! Copies the manipulator's edge now.
    VQStd::unique_ptr<ManipulatorViewLineSelect> CreateManipulatorViewLineSelect(
        const LineSegmentSelectionManipulator& lineSegmentManipulator, const VQ::Color& color, float width);

    //! One edge handle per edge of an entity's container: one edge for two vertices, a closed loop for three or more.
    //! The number of handles is fixed when it is made; Refresh follows vertices that moved.
    template<typename Vertex>
    class LineSegmentHoverSelection : public HoverSelection
    {
    public:
        LineSegmentHoverSelection(const VQ::EntityComponentIdPair& entityComponentIdPair, ManipulatorManagerId managerId);
        ~LineSegmentHoverSelection() override;

        void Register(ManipulatorManagerId managerId) override;
        void Unregister() override;
        void SetBoundsDirty() override;
        void Refresh() override;
        void SetSpace(const VQ::Transform& worldFromLocal) override;
        void SetNonUniformScale(const VQ::Vector3& nonUniformScale) override;

        const VQStd::vector<VQStd::shared_ptr<LineSegmentSelectionManipulator>>& GetManipulators() const { return m_lineSegmentManipulators; }

    private:
        void UpdateEdge(std::size_t edgeIndex);

        VQ::EntityId m_entityId;
        VQStd::vector<VQStd::shared_ptr<LineSegmentSelectionManipulator>> m_lineSegmentManipulators;
    };

    extern template class LineSegmentHoverSelection<VQ::Vector2>;
    extern template class LineSegmentHoverSelection<VQ::Vector3>;
} // namespace VqToolsFramework
