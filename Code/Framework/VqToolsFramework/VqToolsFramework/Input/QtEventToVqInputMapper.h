#pragma once
// Connects one editor viewport widget to the input system. It owns a
// synthetic keyboard and mouse (devices without a platform implementation,
// indexed by viewport id + 1000), turns the Qt key, button, move and wheel
// events meant for the widget into raw input on their channels and
// republishes each resulting channel change as InputChannelUpdated with the Qt
// event that caused it. Around that: cursor capture and wrapping for drag-style
// camera control, an override cursor for the viewport, typed text for the
// input system's text listeners, focus notifications, and the release of held
// keys and buttons when the application changes state or the widget regains
// focus. It filters every application event and never consumes one.
// UI thread only.

#include <VqToolsFramework/Viewport/ViewportInteractionBus.h>

#include <VqFramework/Input/Buses/InputChannelNotificationBus.h>
#include <VqFramework/Input/Channels/InputChannelId.h>
#include <VqFramework/Input/Devices/InputDeviceId.h>
#include <VqFramework/Input/Devices/Keyboard/InputDeviceKeyboard.h>
#include <VqFramework/Input/Devices/Mouse/InputDeviceMouse.h>

#include <VqCore/Math/Vector2.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <QObject>
#include <QPoint>

#include <memory>

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QWidget;

namespace VqToolsFramework
{
    enum class CursorInputMode
    {
        None,
        Captured,
        Wrapped,
        WrappedX,
        WrappedY,
    };

    VqFramework::InputDeviceId GetSyntheticKeyboardDeviceId(int viewportId);
    VqFramework::InputDeviceId GetSyntheticMouseDeviceId(int viewportId);

    class QtEventToVqInputMapper final
        : public QObject
        , public VqFramework::InputChannelNotificationBus::Handler
    {
        Q_OBJECT
    public:
        //! Installs itself on the application as an event filter; a Qt child of the widget.
        QtEventToVqInputMapper(QWidget* sourceWidget, int viewportId);
        ~QtEventToVqInputMapper() override;

        bool eventFilter(QObject* watched, QEvent* event) override;

        //! Switching off releases every channel.
        void SetEnabled(bool enabled);
        //! Whether the channel belongs to a device named "keyboard" or "mouse", whatever its index.
        bool HandlesInputEvent(const VqFramework::InputChannel& channel) const;

        void SetCursorMode(CursorInputMode mode);
        void SetCursorCaptureEnabled(bool enabled);
        void SetOverrideCursor(ViewportInteraction::CursorStyleOverride cursorStyleOverride);
        void ClearOverrideCursor();

        VQ::Vector2 WidgetPositionToNormalizedPosition(const QPoint& position);
        QPoint NormalizedPositionToWidgetPosition(const VQ::Vector2& normalizedPosition);

        // InputChannelNotifications: the mapper hears every channel event last.
        VQ::s32 GetPriority() const override;
        void OnInputChannelEvent(const VqFramework::InputChannel& inputChannel, bool& hasBeenConsumed) override;

    Q_SIGNALS:
        void InputChannelUpdated(const VqFramework::InputChannel* inputChannel, QEvent* event);

    private:
        class EditorQtKeyboardDevice : public VqFramework::InputDeviceKeyboard
        {
        public:
            explicit EditorQtKeyboardDevice(const VqFramework::InputDeviceId& id);
        };

        class EditorQtMouseDevice : public VqFramework::InputDeviceMouse
        {
        public:
            // Its own allocator binding: it is larger than the mouse it derives from.
            VQ_CLASS_ALLOCATOR(EditorQtMouseDevice, VQ::SystemAllocator)
            explicit EditorQtMouseDevice(const VqFramework::InputDeviceId& id);
            //! Recorded only: the mapper moves and hides the real cursor itself.
            void SetSystemCursorState(VqFramework::SystemCursorState systemCursorState) override;
            VqFramework::SystemCursorState GetSystemCursorState() const override;
            using InputDeviceMouse::GetCursorPositionData;

        private:
            VqFramework::SystemCursorState m_systemCursorState = VqFramework::SystemCursorState::UnconstrainedAndVisible;
        };

        void InitializeKeyMappings();
        void InitializeMouseButtonMappings();
        void InitializeHighPriorityKeys();

        void HandleKeyEvent(QKeyEvent* keyEvent, const VQStd::function<void(const VqFramework::InputChannel*, QEvent*)>& callback);
        void HandleMouseButtonEvent(QMouseEvent* mouseEvent);
        void HandleMouseMoveEvent(const QPoint& globalCursorPosition);
        void HandleWheelEvent(QWheelEvent* wheelEvent);
        void ProcessPendingMouseEvents(const QPoint& cursorDelta);
        void ClearInputChannels(QEvent* event);
        void NotifyUpdateChannelIfNotIdle(const VqFramework::InputChannel* channel, QEvent* event);
        //! Accepts the event when a handler consumed the channel's last event; otherwise notifies.
        void NotifyUnlessConsumed(VqFramework::InputChannel* channel, QEvent* event);

        VqFramework::InputChannel* FindChannel(const VqFramework::InputChannelId& id) const;
        VqFramework::InputChannel* FindKeyChannel(int qtKey) const;
        void ReleaseKey(VqFramework::InputChannel* channel, QEvent* event);
        //! Take one of this mapper's two override cursors off the application's stack; the other,
        //! when it lay above, goes back on top so that it stays the one shown.
        void PopBlankCursor();
        void PopOverrideCursor();

        VQStd::unordered_map<int, VqFramework::InputChannelId> m_keyMappings;
        VQStd::unordered_map<int, VqFramework::InputChannelId> m_mouseButtonMappings;
        VQStd::unordered_set<int> m_highPriorityKeys;
        VQStd::unordered_map<VqFramework::InputChannelId, VqFramework::InputChannel*> m_channels;
        VQ::u32 m_consumedChannelCrc = 0;
        QPoint m_previousGlobalCursorPosition;
        QWidget* m_sourceWidget = nullptr;
        CursorInputMode m_cursorMode = CursorInputMode::None;
        int m_viewportId = 0;
        bool m_enabled = true;
        bool m_overrideCursorSet = false;
        //! Whether the blank cursor of the captured mode is on the application's override stack.
        bool m_blankCursorPushed = false;
        //! The shape of the override cursor, and whether it was pushed after the blank one.
        Qt::CursorShape m_overrideShape = Qt::ArrowCursor;
        bool m_overrideAboveBlank = false;
        std::unique_ptr<EditorQtMouseDevice> m_mouseDevice;
        std::unique_ptr<EditorQtKeyboardDevice> m_keyboardDevice;
    };
} // namespace VqToolsFramework
