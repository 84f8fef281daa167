#pragma once
// The mouse state of one viewport event as the viewport hands it to
// manipulators, component modes and the selection: the pick ray, the held
// buttons and modifier keys, which camera and viewport the event came from and
// what kind of event it is. Plain values, copied freely; the numbers of the
// bits and of MouseEvent are relied on by every handler and by the input
// helpers that fill them. Also the buses a viewport host answers for them and
// the few free functions built on those buses. Main thread only: the buses
// have no mutex.

#include <VqFramework/Render/IntersectorInterface.h>
#include <VqFramework/Viewport/CameraState.h>
#include <VqFramework/Viewport/ClickDetector.h>
#include <VqFramework/Viewport/ScreenGeometry.h>
#include <VqFramework/Viewport/ViewportId.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>

#include <chrono>

namespace VQ
{
    class ReflectContext;
    class SerializeContext;
}

namespace VqToolsFramework::ViewportInteraction
{
    //! Held mouse buttons; in a release event the released button's bit is set.
    enum class MouseButton : VQ::u32
    {
        None = 0,
        Left = 1,
        Middle = 2,
        Right = 4,
    };

    struct MouseButtons
    {
        VQ_TYPE_INFO(MouseButtons, "{1D137B5D-73BF-4FD9-BECA-85E6DC3786CB}")

        bool Left() const { return (m_mouseButtons & static_cast<VQ::u32>(MouseButton::Left)) != 0; }
        bool Middle() const { return (m_mouseButtons & static_cast<VQ::u32>(MouseButton::Middle)) != 0; }
        bool Right() const { return (m_mouseButtons & static_cast<VQ::u32>(MouseButton::Right)) != 0; }

        VQ::u32 m_mouseButtons = 0;
    };

    enum class KeyboardModifier : VQ::u32
    {
        None = 0,
        Alt = 1,
        Shift = 2,
        Ctrl = 4,
    };

    struct KeyboardModifiers
    {
        VQ_TYPE_INFO(KeyboardModifiers, "{2635F4DF-E7DC-4919-A97B-9AE35FE086D8}")

        bool Alt() const { return (m_keyModifiers & static_cast<VQ::u32>(KeyboardModifier::Alt)) != 0; }
        bool Shift() const { return (m_keyModifiers & static_cast<VQ::u32>(KeyboardModifier::Shift)) != 0; }
        bool Ctrl() const { return (m_keyModifiers & static_cast<VQ::u32>(KeyboardModifier::Ctrl)) != 0; }
        bool operator==(const KeyboardModifiers& rhs) const { return m_keyModifiers == rhs.m_keyModifiers; }
        bool operator!=(const KeyboardModifiers& rhs) const { return m_keyModifiers != rhs.m_keyModifiers; }

        VQ::u32 m_keyModifiers = 0;
    };

    struct InteractionId
    {
        VQ_TYPE_INFO(InteractionId, "{35593FC2-846F-4AAD-8044-4CD84EC84F9A}")

        VQ::EntityId m_cameraId;
        int m_viewportId = 0;
    };

    struct MousePick
    {
        VQ_TYPE_INFO(MousePick, "{A69B9562-FC8C-4DE7-9137-0FF867B1513D}")

        VQ::Vector3 m_rayOrigin = VQ::Vector3::CreateZero();
        VQ::Vector3 m_rayDirection = VQ::Vector3::CreateZero();
        VqFramework::ScreenPoint m_screenCoordinates;
    };

    struct MouseInteraction
    {
        VQ_TYPE_INFO(MouseInteraction, "{E67357C3-DFE1-40DF-921F-9CBCFE63A68C}")

        MousePick m_mousePick;
        MouseButtons m_mouseButtons;
        InteractionId m_interactionId;
        KeyboardModifiers m_keyboardModifiers;
    };

    enum class MouseEvent : VQ::u32
    {
        Up = 0, //!< a button was released
        Down = 1, //!< a button was pressed
        DoubleClick = 2,
        Wheel = 3,
        Move = 4,
    };

    //! Stored as its unsigned 32-bit value.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<MouseEvent>) { return VQ::VqTypeInfo<VQ::u32>::Uuid(); }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<MouseEvent>) { return VQ::TypeNameString("MouseEvent"); }

    struct MouseInteractionEvent
    {
        VQ_TYPE_INFO(MouseInteractionEvent, "{67FE0826-DD59-4B5B-BEFE-421E83EA7F31}")

        static void Reflect(VQ::SerializeContext& serializeContext);

        MouseInteraction m_mouseInteraction;
        MouseEvent m_mouseEvent = MouseEvent::Move;
        //! The viewport holds the cursor (not serialized).
        bool m_captured = false;
        //! Wheel movement of a Wheel event, 0 for every other kind.
        float m_wheelDelta = 0.0f;
    };

    //! What consumed an event offered to both passes of the viewport.
    enum class MouseInteractionResult
    {
        Manipulator = 0,
        Viewport = 1,
        None = 2,
    };

    //! The world ray under a screen point.
    struct ProjectedViewportRay
    {
        VQ::Vector3 m_origin = VQ::Vector3::CreateZero();
        VQ::Vector3 m_direction = VQ::Vector3::CreateZero();
    };

    //! Addressed by viewport id, one handler (the viewport host) per viewport.
    class ViewportEBusTraits : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = VqFramework::ViewportId;
    };

    //! The id that stands for no particular viewport: queries with it go to every viewport.
    inline constexpr VqFramework::ViewportId AnyViewportId = VqFramework::InvalidViewportId;

    class ViewportSettingsRequests : public ViewportEBusTraits
    {
    public:
        virtual bool GridSnappingEnabled() const = 0;
        virtual float GridSize() const = 0;
        virtual bool ShowGrid() const = 0;
        virtual bool AngleSnappingEnabled() const = 0;
        virtual float AngleStep() const = 0;
        virtual float ManipulatorLineBoundWidth() const = 0;
        virtual float ManipulatorCircleBoundWidth() const = 0;
        //! Unanswered, each of these leaves false.
        virtual bool StickySelectEnabled() const { return false; }
        virtual bool IconsVisible() const { return false; }
        virtual bool HelpersVisible() const { return false; }
        virtual bool OnlyShowHelpersForSelectedEntities() const { return false; }

        virtual ~ViewportSettingsRequests() = default;
    };
    using ViewportSettingsRequestBus = VQ::EBus<ViewportSettingsRequests>;

    //! Raised by the viewport host when one of its settings changes.
    class ViewportSettingNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VqFramework::ViewportId;

        virtual void OnGridSnappingChanged(bool /*enabled*/) {}

        virtual ~ViewportSettingNotifications() = default;
    };
    using ViewportSettingNotificationBus = VQ::EBus<ViewportSettingNotifications>;

    //! The editor's input clock, so that double-click timing follows the events the editor replays.
    class EditorViewportInputTimeNowRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual std::chrono::milliseconds EditorViewportInputTimeNow() = 0;

        virtual ~EditorViewportInputTimeNowRequests() = default;
    };
    using EditorViewportInputTimeNowRequestBus = VQ::EBus<EditorViewportInputTimeNowRequests>;

    class ViewportInteractionRequests : public ViewportEBusTraits
    {
    public:
        virtual ProjectedViewportRay ViewportScreenToWorldRay(const VqFramework::ScreenPoint& screenPosition) = 0;
        //! The viewport's camera; a host without one answers the default camera.
        virtual VqFramework::CameraState GetCameraState() { return VqFramework::CameraState(); }
        //! Device pixels per logical pixel of the viewport's screen.
        virtual float GetScreenScalingFactor() { return 1.0f; }

        virtual ~ViewportInteractionRequests() = default;
    };
    using ViewportInteractionRequestBus = VQ::EBus<ViewportInteractionRequests>;

    //! The modifier keys held now, answered by the editor host.
    class EditorModifierKeyRequests : public VQ::EBusTraits
    {
    public:
        virtual KeyboardModifiers QueryKeyboardModifiers() = 0;

        virtual ~EditorModifierKeyRequests() = default;
    };
    using EditorModifierKeyRequestBus = VQ::EBus<EditorModifierKeyRequests>;

    //! What the main editor viewport shows, answered by its host.
    class MainEditorViewportInteractionRequests : public ViewportEBusTraits
    {
    public:
        //! True while the viewport shows manipulators in world space.
        virtual bool WorldSpaceShown() = 0;

        virtual ~MainEditorViewportInteractionRequests() = default;
    };
    using MainEditorViewportInteractionRequestBus = VQ::EBus<MainEditorViewportInteractionRequests>;

    //! Answered by the viewport: the editor entities it considers visible now.
    class EditorEntityViewportInteractionRequests : public ViewportEBusTraits
    {
    public:
        //! Appends the ids, in the viewport's own order.
        virtual void FindVisibleEntities(VQStd::vector<VQ::EntityId>& visibleEntities) = 0;

        virtual ~EditorEntityViewportInteractionRequests() = default;
    };
    using EditorEntityViewportInteractionRequestBus = VQ::EBus<EditorEntityViewportInteractionRequests>;

    //! The viewport's cursor look.
    class ViewportMouseCursorRequests : public ViewportEBusTraits
    {
    public:
        //! Back to the application's own cursor.
        virtual void ClearCursorOverride() = 0;

        virtual ~ViewportMouseCursorRequests() = default;
    };
    using ViewportMouseCursorRequestBus = VQ::EBus<ViewportMouseCursorRequests>;

    //! Implemented by whatever the viewport offers its mouse events to.
    class MouseViewportRequests
    {
    public:
        virtual ~MouseViewportRequests() = default;
        //! True when the event was consumed.
        virtual bool HandleMouseInteraction(const MouseInteractionEvent& mouseInteraction) = 0;
    };

    //! The two passes of the viewport's own handler: manipulators first, then the viewport.
    class InternalMouseViewportRequests
    {
    public:
        virtual ~InternalMouseViewportRequests() = default;
        virtual bool InternalHandleMouseViewportInteraction(const MouseInteractionEvent& mouseInteraction) = 0;
        virtual bool InternalHandleMouseManipulatorInteraction(const MouseInteractionEvent& mouseInteraction) = 0;

        //! The viewport pass runs only when no manipulator consumed the event.
        MouseInteractionResult InternalHandleAllMouseInteractions(const MouseInteractionEvent& mouseInteraction);
    };

    MouseInteraction BuildMouseInteraction(
        const MousePick& mousePick, MouseButtons mouseButtons, InteractionId interactionId, KeyboardModifiers modifiers);
    //! The wheel delta is 0: a wheel event's delta is set by whoever made it.
    MouseInteractionEvent BuildMouseInteractionEvent(const MouseInteraction& mouseInteraction, MouseEvent event, bool captured);

    //! The last answer of the host's handlers; no modifiers when nobody answers.
    KeyboardModifiers QueryKeyboardModifiers();
    //! A zero ray when the viewport does not answer.
    ProjectedViewportRay ViewportScreenToWorldRay(VqFramework::ViewportId viewportId, const VqFramework::ScreenPoint& screenPoint);

    //! Serialize contexts only; others are ignored. Undoes itself on an unreflecting context.
    void ViewportInteractionReflect(VQ::ReflectContext* context);
} // namespace VqToolsFramework::ViewportInteraction

namespace VqToolsFramework
{
    //! Down and Up of the left button; every other event is no event to the detector.
    VqFramework::ClickDetector::ClickEvent ClickDetectorEventFromViewportInteraction(
        const ViewportInteraction::MouseInteractionEvent& mouseInteraction);

    //! Asks that viewport, or every viewport for AnyViewportId keeping the last answer; 0 when nobody answers.
    float ManipulatorLineBoundWidth(VqFramework::ViewportId viewportId);
    float ManipulatorCicleBoundWidth(VqFramework::ViewportId viewportId);

    //! Points the request along the ray for the given length (asserted positive); nothing else changes.
    void RefreshRayRequest(VqFramework::RenderGeometry::RayRequest& rayRequest, const ViewportInteraction::ProjectedViewportRay& viewportRay, float rayLength);

    //! The closest hit among the editor's entities and the terrain (an entity wins a tie); empty without a hit.
    VQStd::optional<VQ::Vector3> FindClosestPickIntersection(const VqFramework::RenderGeometry::RayRequest& rayRequest);
    //! Without a hit, the point at the default distance along the request's (non-zero) direction.
    VQ::Vector3 FindClosestPickIntersection(const VqFramework::RenderGeometry::RayRequest& rayRequest, float defaultDistance);
    //! The same for the ray under a screen point of a viewport.
    VQStd::optional<VQ::Vector3> FindClosestPickIntersection(
        VqFramework::ViewportId viewportId, const VqFramework::ScreenPoint& screenPoint, float rayLength);
    VQ::Vector3 FindClosestPickIntersection(
        VqFramework::ViewportId viewportId, const VqFramework::ScreenPoint& screenPoint, float rayLength, float defaultDistance);
} // namespace VqToolsFramework
