#pragma once
// A clickable handle that moves nothing: it shows its views at a local
// position, is picked through their bounds and reports left and right presses
// and releases to its owner, and carries a selected flag that only its owner
// reads and flips. A left release is reported only while the mouse is still
// over the handle; a right release always is.

#include <VqToolsFramework/Manipulators/BaseManipulator.h>
#include <VqToolsFramework/Manipulators/ManipulatorSpace.h>
#include <VqToolsFramework/Manipulators/ManipulatorView.h>

namespace VqToolsFramework
{
    class SelectionManipulator
        : public BaseManipulator
        , public ManipulatorSpaceWithLocalPosition
    {
    public:
        VQ_RTTI(SelectionManipulator, "{966F44B7-E287-4C28-9734-5958F1A13A1D}", BaseManipulator)
        VQ_CLASS_ALLOCATOR(SelectionManipulator, VQ::SystemAllocator)

        using MouseActionCallback = VQStd::function<void(const ViewportInteraction::MouseInteraction&)>;

        static VQStd::shared_ptr<SelectionManipulator> MakeShared(const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale);

        void InstallLeftMouseDownCallback(const MouseActionCallback& callback) { m_onLeftMouseDownCallback = callback; }
        void InstallLeftMouseUpCallback(const MouseActionCallback& callback) { m_onLeftMouseUpCallback = callback; }
        void InstallRightMouseDownCallback(const MouseActionCallback& callback) { m_onRightMouseDownCallback = callback; }
        void InstallRightMouseUpCallback(const MouseActionCallback& callback) { m_onRightMouseUpCallback = callback; }
        void SetViews(ManipulatorViews&& views) { m_manipulatorViews = std::move(views); }
        const ManipulatorViews& GetViews() const { return m_manipulatorViews; }

        bool Selected() const { return m_selected; }
        void Select() { m_selected = true; }
        void Deselect() { m_selected = false; }
        void ToggleSelected() { m_selected = !m_selected; }

        void Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
            const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction) override;

    protected:
        SelectionManipulator(const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale);

    private:
        void InvalidateImpl() override;
        void OnLeftMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance) override;
        void OnRightMouseDownImpl(const ViewportInteraction::MouseInteraction& interaction, float rayIntersectionDistance) override;
        void OnLeftMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction) override;
        void OnRightMouseUpImpl(const ViewportInteraction::MouseInteraction& interaction) override;
        void SetBoundsDirtyImpl() override;

        bool m_selected = false;
        MouseActionCallback m_onLeftMouseDownCallback;
        MouseActionCallback m_onLeftMouseUpCallback;
        MouseActionCallback m_onRightMouseDownCallback;
        MouseActionCallback m_onRightMouseUpCallback;
        ManipulatorViews m_manipulatorViews;
    };
} // namespace VqToolsFramework
