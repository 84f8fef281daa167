#pragma once
// The viewport brush of a paintable component. It moves nothing: it shows
// two circles around the surface point under the mouse (the brush's extent
// and its hard core) and turns left-button strokes into stamps of one paint
// brush, which tells the owning component what to paint, smooth or pick. The
// brush's size, hardness, colour and mode are the editor's global paint-brush
// settings, read whenever needed. While the editor's entity pick mode runs,
// the mouse goes to a pick helper instead. Creating the manipulator opens the
// settings pane and begins the owner's paint session; destroying it ends both.

#include <VqToolsFramework/Manipulators/BaseManipulator.h>
#include <VqToolsFramework/Manipulators/ManipulatorCircleViews.h>
#include <VqToolsFramework/Manipulators/ManipulatorSpace.h>
#include <VqToolsFramework/PaintBrush/GlobalPaintBrushSettings.h>
#include <VqToolsFramework/UI/PropertyEditor/EditorPickModeBus.h>
#include <VqToolsFramework/ViewportSelection/ActionOverrideRequestBus.h>
#include <VqToolsFramework/ViewportSelection/EditorPickEntitySelectionHelper.h>

#include <VqFramework/PaintBrush/PaintBrush.h>

namespace VqToolsFramework
{
    class PaintBrushManipulator
        : public BaseManipulator
        , public ManipulatorSpace
        , private GlobalPaintBrushSettingsNotificationBus::Handler
        , private EditorPickModeNotificationBus::Handler
    {
    public:
        VQ_RTTI(PaintBrushManipulator, "{0621CB58-21FD-474A-A296-5B1192E714E7}", BaseManipulator)
        VQ_CLASS_ALLOCATOR(PaintBrushManipulator, VQ::SystemAllocator)

        static VQStd::shared_ptr<PaintBrushManipulator> MakeShared(
            const VQ::Transform& worldFromLocal, const VQ::EntityComponentIdPair& entityComponentIdPair, PaintBrushColorMode colorMode);
        ~PaintBrushManipulator() override;

        //! (inner, outer) in metres: the outer is half the size, the inner the hardness share of it (2 % when picking colours).
        VQStd::pair<float, float> GetBrushRadii(const GlobalPaintBrushSettings& settings) const;

        //! True when the event was used and must go no further.
        bool HandleMouseInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction);
        void Draw(const ManipulatorManagerState& managerState, VqFramework::DebugDisplayRequests& debugDisplay,
            const VqFramework::CameraState& cameraState, const ViewportInteraction::MouseInteraction& mouseInteraction) override;
        void SetView(VQStd::shared_ptr<ManipulatorViewProjectedCircle> innerView, VQStd::shared_ptr<ManipulatorViewProjectedCircle> outerView);
        //! Moves the circles to the surface under the point and, during a stroke, paints, picks or smooths there.
        void MovePaintBrush(int viewportId, const VqFramework::ScreenPoint& screenPoint);

        //! Change the global settings by the amount; the settings clamp and announce the result.
        static void AdjustSize(float sizeDelta);
        static void AdjustHardnessPercent(float hardnessPercentDelta);

        //! The keyboard overrides while this brush is active: stop picking in pick mode, else size and hardness keys.
        VQStd::vector<ActionOverride> PopulateActionsImpl();
        static void RegisterActions();
        //! Makes the actions available only in that component mode's action-context mode.
        static void BindActionsToMode(VQ::Uuid componentModeTypeId);
        static void BindActionsToMenus();

        bool InPickMode() const { return m_pickHelper.has_value(); }
        const VqFramework::PaintBrush& GetPaintBrush() const { return m_paintBrush; }
        ManipulatorViewProjectedCircle* GetInnerView() const { return m_innerView.get(); }
        ManipulatorViewProjectedCircle* GetOuterView() const { return m_outerView.get(); }

    protected:
        PaintBrushManipulator(
            const VQ::Transform& worldFromLocal, const VQ::EntityComponentIdPair& entityComponentIdPair, PaintBrushColorMode colorMode);

    private:
        void InvalidateImpl() override;

        // GlobalPaintBrushSettingsNotifications
        void OnSettingsChanged(const GlobalPaintBrushSettings& newSettings) override;
        // EditorPickModeNotifications
        void OnEntityPickModeStarted() override;
        void OnEntityPickModeStopped() override;

        VQStd::shared_ptr<ManipulatorViewProjectedCircle> m_innerView;
        VQStd::shared_ptr<ManipulatorViewProjectedCircle> m_outerView;
        VQ::EntityComponentIdPair m_owner;
        VqFramework::PaintBrush m_paintBrush;
        VQStd::optional<EditorPickEntitySelectionHelper> m_pickHelper;
    };
} // namespace VqToolsFramework
