/*
 * Feeds Qt keyboard and mouse events into a synthetic keyboard and mouse owned by one viewport,
 * and signals each channel that is not idle afterwards. A filter on the whole application sorts
 * the events and hands them to one handler per kind, which updates the channel first and signals
 * second. During a button or wheel update, OnInputChannelEvent notes whether somebody consumed the
 * channel, and the handler then accepts the Qt event instead of signalling. Updates and signals
 * run outside code that may destroy the mapper, so members are used afterwards only behind a
 * QPointer check. The cursor code tracks which entries of Qt's shared override stack belong to
 * this mapper.
 */
#include <VqToolsFramework/Input/QtEventToVqInputMapper.h>

#include <VqFramework/Input/Buses/InputDeviceNotificationBus.h>
#include <VqFramework/Input/Channels/InputChannelDelta.h>
#include <VqFramework/Input/Channels/InputChannelDigital.h>

#include <VqQtComponents/Components/Utilities/WindowUtilities.h>

#include <VqCore/Debug/Report.h>

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace VqToolsFramework
{
    namespace
    {
        using VqFramework::InputChannel;
        using VqFramework::InputChannelId;

        // Added to the viewport id to form the device index: viewport 2 gets index 1002, apart
        // from devices with low indices.
        constexpr int SyntheticDeviceIndexOffset = 1000;

        const InputChannelId CursorPositionChannel("mouse_system_cursor_position");
        const InputChannelId DeltaXChannel("mouse_delta_x");
        const InputChannelId DeltaYChannel("mouse_delta_y");
        const InputChannelId DeltaZChannel("mouse_delta_z");

        //! A pixel offset as a share of the widget's extent. A splitter can fold the viewport to nothing while a
        //! drag still sends it moves; a folded extent gives no share rather than an infinity or a NaN that the
        //! input system's listeners would go on to scale and round.
        float Normalized(int pixels, int extent)
        {
            // Both sides become floats before the division; in integers 50 / 200 would be 0 and
            // not 0.25.
            return extent > 0 ? static_cast<float>(pixels) / static_cast<float>(extent) : 0.0f;
        }

        //! A share of the widget's extent as whole pixels, truncated toward zero. A share from a caller may lie far
        //! outside the widget, or be no number: such a point stays on its side at the farthest pixel there is, as
        //! a conversion past the range of an int is undefined (and turned a far right into a far left).
        int Pixels(float value)
        {
            // Tested first, because both range comparisons are false for a NaN and it would reach
            // the cast.
            if (std::isnan(value))
            {
                return 0;
            }
            // The bound is 2 to the power of 31, which a float holds exactly, while the largest
            // int would round up to it. The largest float below it is 2147483520, which fits, so
            // the cast only sees values in range.
            if (value >= 2147483648.0f)
            {
                return std::numeric_limits<int>::max();
            }
            if (value <= -2147483648.0f)
            {
                return std::numeric_limits<int>::min();
            }
            return static_cast<int>(value);
        }
    } // namespace

    VqFramework::InputDeviceId GetSyntheticKeyboardDeviceId(int viewportId)
    {
        // The name stays the plain "keyboard", which is what HandlesInputEvent compares; only the
        // index tells one viewport's device from another's.
        return VqFramework::InputDeviceId("keyboard", static_cast<VQ::u32>(viewportId + SyntheticDeviceIndexOffset));
    }

    VqFramework::InputDeviceId GetSyntheticMouseDeviceId(int viewportId)
    {
        return VqFramework::InputDeviceId("mouse", static_cast<VQ::u32>(viewportId + SyntheticDeviceIndexOffset));
    }

    // The devices take the registered platform factory like any other and drop
    // what it made: their channels move only with the raw input the mapper feeds.
    QtEventToVqInputMapper::EditorQtKeyboardDevice::EditorQtKeyboardDevice(const VqFramework::InputDeviceId& id)
        : InputDeviceKeyboard(id, VQ::Interface<InputDeviceKeyboard::ImplementationFactory>::Get())
    {
        SetImplementation(nullptr);
    }

    QtEventToVqInputMapper::EditorQtMouseDevice::EditorQtMouseDevice(const VqFramework::InputDeviceId& id)
        : InputDeviceMouse(id, VQ::Interface<InputDeviceMouse::ImplementationFactory>::Get())
    {
        SetImplementation(nullptr);
    }

    void QtEventToVqInputMapper::EditorQtMouseDevice::SetSystemCursorState(VqFramework::SystemCursorState systemCursorState)
    {
        // Only remembered for those who ask: the device has no platform implementation to act on
        // it. The visible cursor is changed by SetCursorMode through Qt.
        m_systemCursorState = systemCursorState;
    }

    VqFramework::SystemCursorState QtEventToVqInputMapper::EditorQtMouseDevice::GetSystemCursorState() const
    {
        return m_systemCursorState;
    }

    // The source widget becomes the parent and destroys the mapper with itself, which is why a
    // listener that closes the viewport can end the mapper in the middle of an event. The devices
    // must exist before their channels are gathered, and the filter and the bus are connected
    // last, once every table is filled.
    QtEventToVqInputMapper::QtEventToVqInputMapper(QWidget* sourceWidget, int viewportId)
        : QObject(sourceWidget)
        , m_sourceWidget(sourceWidget)
        , m_viewportId(viewportId)
    {
        InitializeKeyMappings();
        InitializeMouseButtonMappings();
        InitializeHighPriorityKeys();
        m_keyboardDevice = std::make_unique<EditorQtKeyboardDevice>(GetSyntheticKeyboardDeviceId(viewportId));
        m_mouseDevice = std::make_unique<EditorQtMouseDevice>(GetSyntheticMouseDeviceId(viewportId));
        // The casts give both pointers one type, without which the braced list would not compile.
        for (const VqFramework::InputDevice* device : { static_cast<VqFramework::InputDevice*>(m_keyboardDevice.get()),
                 static_cast<VqFramework::InputDevice*>(m_mouseDevice.get()) })
        {
            for (const auto& [id, channel] : device->GetInputChannelsById())
            {
                // The device hands out its channels as const, but the mapper has to update them.
                // These are raw pointers into the two devices and are good only as long as those
                // live.
                m_channels.emplace(id, const_cast<InputChannel*>(channel));
            }
        }
        // Installed on the application and not on the widget, so that releases and keys delivered
        // to other widgets are seen too. Qt drops the filter by itself when the mapper is
        // destroyed.
        QCoreApplication::instance()->installEventFilter(this);
        VqFramework::InputChannelNotificationBus::Handler::BusConnect();
    }

    QtEventToVqInputMapper::~QtEventToVqInputMapper()
    {
        // The application's override cursors are shared: a viewport that goes takes back the
        // cursors it pushed, and no others.
        if (m_blankCursorPushed)
        {
            QGuiApplication::restoreOverrideCursor();
        }
        if (m_overrideCursorSet)
        {
            QGuiApplication::restoreOverrideCursor();
        }
        // From here on the pointers in m_channels dangle, so no channel may be looked up any more.
        m_keyboardDevice.reset();
        m_mouseDevice.reset();
        VqFramework::InputChannelNotificationBus::Handler::BusDisconnect();
    }

    void QtEventToVqInputMapper::InitializeKeyMappings()
    {
        char name[64];
        for (int digit = 0; digit <= 9; ++digit)
        {
            // Qt numbers the digit keys in sequence, so digit 7 pairs Qt::Key_7 with
            // keyboard_key_alphanumeric_7. The letters below work the same way: letter 2 is C.
            std::snprintf(name, sizeof name, "keyboard_key_alphanumeric_%d", digit);
            m_keyMappings.emplace(Qt::Key_0 + digit, InputChannelId(name));
        }
        for (int letter = 0; letter < 26; ++letter)
        {
            std::snprintf(name, sizeof name, "keyboard_key_alphanumeric_%c", 'A' + letter);
            m_keyMappings.emplace(Qt::Key_A + letter, InputChannelId(name));
        }
        for (int function = 1; function <= 20; ++function)
        {
            // Two digits with a leading zero: function 1 gives F01 and function 12 gives F12. The
            // key code counts from F1, hence the minus one.
            std::snprintf(name, sizeof name, "keyboard_key_function_F%02d", function);
            m_keyMappings.emplace(Qt::Key_F1 + function - 1, InputChannelId(name));
        }
        // Qt reports the left and right Alt, Control and Shift under one key code each, so either
        // side drives the left channel. The two Super keys have codes of their own.
        const std::pair<int, const char*> rows[] = {
            { Qt::Key_Backspace, "keyboard_key_edit_backspace" },
            { Qt::Key_CapsLock, "keyboard_key_edit_capslock" },
            { Qt::Key_Enter, "keyboard_key_edit_enter" },
            { Qt::Key_Space, "keyboard_key_edit_space" },
            { Qt::Key_Tab, "keyboard_key_edit_tab" },
            { Qt::Key_Escape, "keyboard_key_escape" },
            { Qt::Key_Alt, "keyboard_key_modifier_alt_l" },
            { Qt::Key_Control, "keyboard_key_modifier_ctrl_l" },
            { Qt::Key_Shift, "keyboard_key_modifier_shift_l" },
            { Qt::Key_Super_L, "keyboard_key_modifier_super_l" },
            { Qt::Key_Super_R, "keyboard_key_modifier_super_r" },
            { Qt::Key_Down, "keyboard_key_navigation_arrow_down" },
            { Qt::Key_Left, "keyboard_key_navigation_arrow_left" },
            { Qt::Key_Right, "keyboard_key_navigation_arrow_right" },
            { Qt::Key_Up, "keyboard_key_navigation_arrow_up" },
            { Qt::Key_Delete, "keyboard_key_navigation_delete" },
            { Qt::Key_End, "keyboard_key_navigation_end" },
            { Qt::Key_Home, "keyboard_key_navigation_home" },
            { Qt::Key_Insert, "keyboard_key_navigation_insert" },
            { Qt::Key_PageDown, "keyboard_key_navigation_page_down" },
            { Qt::Key_PageUp, "keyboard_key_navigation_page_up" },
            { Qt::Key_Apostrophe, "keyboard_key_punctuation_apostrophe" },
            { Qt::Key_Backslash, "keyboard_key_punctuation_backslash" },
            { Qt::Key_BracketLeft, "keyboard_key_punctuation_bracket_l" },
            { Qt::Key_BracketRight, "keyboard_key_punctuation_bracket_r" },
            { Qt::Key_Comma, "keyboard_key_punctuation_comma" },
            { Qt::Key_Equal, "keyboard_key_punctuation_equals" },
            { Qt::Key_hyphen, "keyboard_key_punctuation_hyphen" },
            { Qt::Key_Period, "keyboard_key_punctuation_period" },
            { Qt::Key_Semicolon, "keyboard_key_punctuation_semicolon" },
            { Qt::Key_Slash, "keyboard_key_punctuation_slash" },
            { Qt::Key_QuoteLeft, "keyboard_key_punctuation_tilde" },
            { Qt::Key_Pause, "keyboard_key_windows_system_pause" },
            { Qt::Key_Print, "keyboard_key_windows_system_print" },
            { Qt::Key_ScrollLock, "keyboard_key_windows_system_scroll_lock" },
        };
        for (const auto& [key, channel] : rows)
        {
            m_keyMappings.emplace(key, InputChannelId(channel));
        }
    }

    // Other buttons have no entry, and HandleMouseButtonEvent ignores them.
    void QtEventToVqInputMapper::InitializeMouseButtonMappings()
    {
        m_mouseButtonMappings.emplace(Qt::LeftButton, InputChannelId("mouse_button_left"));
        m_mouseButtonMappings.emplace(Qt::RightButton, InputChannelId("mouse_button_right"));
        m_mouseButtonMappings.emplace(Qt::MiddleButton, InputChannelId("mouse_button_middle"));
        m_mouseButtonMappings.emplace(Qt::BackButton, InputChannelId("mouse_button_other1"));
        m_mouseButtonMappings.emplace(Qt::ForwardButton, InputChannelId("mouse_button_other2"));
    }

    void QtEventToVqInputMapper::InitializeHighPriorityKeys()
    {
        // The only keys that HandleKeyEvent lets move a channel on a ShortcutOverride; other keys
        // wait for their KeyPress.
        m_highPriorityKeys = { Qt::Key_Alt, Qt::Key_Control, Qt::Key_Shift, Qt::Key_Super_L, Qt::Key_Super_R };
    }

    InputChannel* QtEventToVqInputMapper::FindChannel(const InputChannelId& id) const
    {
        const auto found = m_channels.find(id);
        return found == m_channels.end() ? nullptr : found->second;
    }

    InputChannel* QtEventToVqInputMapper::FindKeyChannel(int qtKey) const
    {
        // Null in two cases: the key has no mapping, or the mapping names a channel the devices
        // don't have. Callers treat both as a key to ignore.
        const auto mapping = m_keyMappings.find(qtKey);
        return mapping == m_keyMappings.end() ? nullptr : FindChannel(mapping->second);
    }

    void QtEventToVqInputMapper::ReleaseKey(InputChannel* channel, QEvent* event)
    {
        // The channel's own event reaches the input system's listeners first; one may close the viewport, and the mapper with it.
        const QPointer<QtEventToVqInputMapper> alive(this);
        // The cast is unchecked: the channel must be one found through m_keyMappings, and those
        // mappings may only name keyboard channels of this type.
        static_cast<VqFramework::InputChannelDigitalWithSharedModifierKeyStates*>(channel)->ProcessRawInputEvent(false);
        if (alive)
        {
            NotifyUpdateChannelIfNotIdle(channel, event);
        }
    }

    // Returns false on every path, so Qt goes on delivering the event; consumption shows only in
    // the event's accepted flag. Changes that concern the whole application come first, then keys
    // meant for other widgets, and then the events that reach the switch.
    bool QtEventToVqInputMapper::eventFilter(QObject* watched, QEvent* event)
    {
        if (!m_enabled)
        {
            return false;
        }
        const QEvent::Type type = event->type();
        // An override cursor applies to the whole application, so it is taken off at the first
        // move outside the viewport, whichever widget receives that move.
        if (type == QEvent::MouseMove && m_overrideCursorSet)
        {
            // The point is in the widget's own coordinates, so it is tested against
            // the widget's own rectangle (its geometry is in its parent's).
            const QPoint local = m_sourceWidget->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPos());
            if (!m_sourceWidget->rect().contains(local))
            {
                PopOverrideCursor();
            }
        }
        else if (type == QEvent::ApplicationStateChange)
        {
            // A listener may close the viewport, and the mapper with it, while the channels are released.
            const QPointer<QtEventToVqInputMapper> alive(this);
            // Keys and buttons let go while another application is active send no release here, so
            // everything held is released when the state changes, or it would stay down.
            ClearInputChannels(event);
            if (!alive)
            {
                return false;
            }
        }

        const bool isKeyEvent = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
        if (watched != m_sourceWidget && !m_sourceWidget->hasFocus() && isKeyEvent)
        {
            // Keys that other widgets receive still move the channels, silently; a listener of the text or of the
            // channel may close the viewport, and the mapper with it.
            const QPointer<QtEventToVqInputMapper> alive(this);
            HandleKeyEvent(static_cast<QKeyEvent*>(event), [](const InputChannel*, QEvent*) {});
            if (!alive)
            {
                return false;
            }
        }
        // Releases count wherever they arrive: a button pressed in the viewport may be let go over
        // another widget, and ignoring that would leave its channel down. Everything else must be
        // meant for the source widget.
        if (watched != m_sourceWidget && type != QEvent::MouseButtonRelease && type != QEvent::KeyRelease)
        {
            return false;
        }

        switch (type)
        {
        case QEvent::FocusIn:
        {
            ViewportInteraction::ViewportInteractionNotificationBus::Event(
                m_viewportId, &ViewportInteraction::ViewportInteractionNotifications::OnViewportFocusIn);
            const QPointer<QtEventToVqInputMapper> alive(this);
            const QPoint globalCursor = QCursor::pos();
            // The cursor may have moved while the viewport had no focus. If it is inside the
            // widget now, an ordinary move brings the position up to date.
            if (m_sourceWidget->rect().contains(m_sourceWidget->mapFromGlobal(globalCursor)))
            {
                HandleMouseMoveEvent(globalCursor);
            }
            if (!alive)
            {
                return false;
            }
            // A modifier released while another application had focus is released here too.
            const Qt::KeyboardModifiers down = QGuiApplication::queryKeyboardModifiers();
            const VQStd::unordered_map<int, Qt::KeyboardModifier> modifiers = {
                { Qt::Key_Alt, Qt::AltModifier },
                { Qt::Key_Control, Qt::ControlModifier },
                { Qt::Key_Shift, Qt::ShiftModifier },
            };
            for (const auto& [key, modifier] : modifiers)
            {
                InputChannel* channel = FindKeyChannel(key);
                // Works in one direction only: a modifier that is down but not active in its
                // channel is not pressed here.
                if (channel && channel->IsActive() && !down.testFlag(modifier))
                {
                    ReleaseKey(channel, event);
                    if (!alive)
                    {
                        return false;
                    }
                }
            }
            break;
        }
        case QEvent::FocusOut:
            ViewportInteraction::ViewportInteractionNotificationBus::Event(
                m_viewportId, &ViewportInteraction::ViewportInteractionNotifications::OnViewportFocusOut);
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            // Capturing this is sound because HandleKeyEvent runs the callback only after checking
            // that the mapper still exists.
            HandleKeyEvent(static_cast<QKeyEvent*>(event),
                [this](const InputChannel* channel, QEvent* keyEvent) { NotifyUpdateChannelIfNotIdle(channel, keyEvent); });
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            HandleMouseButtonEvent(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseMove:
            // The global position is used because moves are measured on the screen and the
            // wrapping modes place the cursor there.
            HandleMouseMoveEvent(static_cast<QMouseEvent*>(event)->globalPos());
            break;
        case QEvent::Wheel:
            HandleWheelEvent(static_cast<QWheelEvent*>(event));
            break;
        default:
            break;
        }
        return false;
    }

    // Text goes out before the channel moves, so a listener that takes the text, such as an edit
    // field, also keeps the key from its channel. The callback decides whether a channel update is
    // signalled or stays silent.
    void QtEventToVqInputMapper::HandleKeyEvent(QKeyEvent* keyEvent, const VQStd::function<void(const InputChannel*, QEvent*)>& callback)
    {
        const int key = keyEvent->key();
        const QEvent::Type type = keyEvent->type();
        QString text = keyEvent->text();
        const bool autoRepeat = keyEvent->isAutoRepeat();
        if (key == Qt::Key_Backspace)
        {
            // Backspace is given a fixed control character, whatever text the event carries, so
            // text listeners can handle it as input.
            text = QString(QChar(8));
        }
        // The text's and the channel's listeners may close the viewport, and the mapper with it.
        const QPointer<QtEventToVqInputMapper> alive(this);
        // Qt sends the override before the first press, so a first press carries no text of its own.
        if (!text.isEmpty() && (type == QEvent::ShortcutOverride || (type == QEvent::KeyPress && autoRepeat)))
        {
            bool hasBeenConsumed = false;
            const VQStd::string textUtf8(text.toUtf8().constData());
            VqFramework::InputTextNotificationBus::Broadcast(&VqFramework::InputTextNotifications::OnInputTextEvent, textUtf8, hasBeenConsumed);
            if (!alive)
            {
                return;
            }
            if (hasBeenConsumed)
            {
                // Accepting a ShortcutOverride tells Qt that the key is wanted as input, so no
                // shortcut fires for it.
                keyEvent->accept();
                return;
            }
        }
        // Stands after the text and before the channel: a held key may repeat its character, but
        // its channel sees one press and one release.
        if (autoRepeat)
        {
            return;
        }
        // Modifiers go down already on the override, so a shortcut sees them with the next key.
        if (type == QEvent::ShortcutOverride && m_highPriorityKeys.count(key) == 0)
        {
            return;
        }
        InputChannel* channel = FindKeyChannel(key);
        if (channel == nullptr)
        {
            return;
        }
        // An override counts as a press. For Ctrl+S, Ctrl goes down on its own override, the
        // override of S returns above, and S goes down on its KeyPress.
        static_cast<VqFramework::InputChannelDigitalWithSharedModifierKeyStates*>(channel)->ProcessRawInputEvent(type != QEvent::KeyRelease);
        if (alive)
        {
            callback(channel, keyEvent);
        }
    }

    // Expects the caller to have cleared m_consumedChannelCrc before updating the channel; a value
    // left by an earlier event would swallow this one.
    void QtEventToVqInputMapper::NotifyUnlessConsumed(InputChannel* channel, QEvent* event)
    {
        if (m_consumedChannelCrc == static_cast<VQ::u32>(channel->GetInputChannelId().GetNameCrc32()))
        {
            event->accept();
            return;
        }
        NotifyUpdateChannelIfNotIdle(channel, event);
    }

    void QtEventToVqInputMapper::HandleMouseButtonEvent(QMouseEvent* mouseEvent)
    {
        const auto mapping = m_mouseButtonMappings.find(static_cast<int>(mouseEvent->button()));
        InputChannel* channel = mapping == m_mouseButtonMappings.end() ? nullptr : FindChannel(mapping->second);
        if (channel == nullptr)
        {
            return;
        }
        // Cleared before the update, because OnInputChannelEvent sets it while the update runs.
        m_consumedChannelCrc = 0;
        const QPointer<QtEventToVqInputMapper> alive(this);
        // Anything but a release is a press. Qt sends a double click in place of the second press,
        // so it has to press the button as well.
        channel->UpdateState(mouseEvent->type() != QEvent::MouseButtonRelease);
        if (alive)
        {
            NotifyUnlessConsumed(channel, mouseEvent);
        }
    }

    void QtEventToVqInputMapper::HandleWheelEvent(QWheelEvent* wheelEvent)
    {
        InputChannel* channel = FindChannel(DeltaZChannel);
        if (channel == nullptr)
        {
            return;
        }
        const QPoint angleDelta = wheelEvent->angleDelta();
        // A horizontal amount wins when there is one: (0, 120) gives 120, (-120, 0) gives -120 and
        // (30, 120) gives 30. The value is passed on in Qt's unit, eighths of a degree, so 120 is
        // 15 degrees.
        const float amount = static_cast<float>(angleDelta.x() != 0 ? angleDelta.x() : angleDelta.y());
        m_consumedChannelCrc = 0;
        const QPointer<QtEventToVqInputMapper> alive(this);
        static_cast<VqFramework::InputChannelDelta*>(channel)->ProcessRawInputEvent(amount);
        if (alive)
        {
            NotifyUnlessConsumed(channel, wheelEvent);
        }
    }

    void QtEventToVqInputMapper::HandleMouseMoveEvent(const QPoint& globalCursorPosition)
    {
        // Taken before the switch below changes the previous position.
        const QPoint delta = globalCursorPosition - m_previousGlobalCursorPosition;
        QScreen* screen = m_sourceWidget->screen();
        const QPoint topLeft = m_sourceWidget->mapToGlobal(QPoint(0, 0));
        const int width = m_sourceWidget->geometry().width();
        const int height = m_sourceWidget->geometry().height();
        const int left = topLeft.x();
        const int top = topLeft.y();
        // Right and bottom are the last pixels inside: with left 100 and width 200, right is 299.
        const int right = left + width - 1;
        const int bottom = top + height - 1;

        const QPoint local = m_sourceWidget->mapFromGlobal(globalCursorPosition);
        auto& positionData = m_mouseDevice->GetCursorPositionData();
        // Not clamped: outside the widget the position falls below 0 or reaches 1 and more. The
        // device data is written before ProcessPendingMouseEvents, which reads the delta back from
        // it.
        positionData.m_normalizedPosition = VQ::Vector2(Normalized(local.x(), width), Normalized(local.y(), height));
        positionData.m_normalizedPositionDelta = VQ::Vector2(Normalized(delta.x(), width), Normalized(delta.y(), height));

        switch (m_cursorMode)
        {
        case CursorInputMode::None:
            m_previousGlobalCursorPosition = globalCursorPosition;
            break;
        case CursorInputMode::Captured:
            // Every move is measured from the same point and the cursor does not travel.
            VqQtComponents::SetCursorPos(m_previousGlobalCursorPosition);
            break;
        case CursorInputMode::Wrapped:
        case CursorInputMode::WrappedX:
        case CursorInputMode::WrappedY:
        {
            int x = globalCursorPosition.x();
            int y = globalCursorPosition.y();
            // WrappedY leaves x alone and WrappedX leaves y alone; Wrapped goes through both
            // blocks.
            if (m_cursorMode != CursorInputMode::WrappedY)
            {
                // The cursor lands one pixel inside the opposite edge, so it does not sit on the
                // border it would cross next. With left 100 and right 299, x = 99 becomes 298 and
                // x = 300 becomes 101.
                if (x < left)
                {
                    x = right - 1;
                }
                else if (x > right)
                {
                    x = left + 1;
                }
            }
            if (m_cursorMode != CursorInputMode::WrappedX)
            {
                if (y < top)
                {
                    y = bottom - 1;
                }
                else if (y > bottom)
                {
                    y = top + 1;
                }
            }
            QCursor::setPos(screen, x, y);
            // Storing the wrapped point keeps the jump out of the next delta. The delta of this
            // move was measured before the wrap and is still the true distance.
            m_previousGlobalCursorPosition = QPoint(x, y);
            break;
        }
        default:
            VQ_Assert(false, "Invalid Curosr Mode: %i.", static_cast<int>(m_cursorMode));
            break;
        }
        // Receives the delta in pixels as measured above, whatever the cursor mode did to the
        // cursor since.
        ProcessPendingMouseEvents(delta);
    }

    void QtEventToVqInputMapper::ProcessPendingMouseEvents(const QPoint& cursorDelta)
    {
        InputChannel* channels[] = { FindChannel(CursorPositionChannel), FindChannel(DeltaXChannel), FindChannel(DeltaYChannel),
            FindChannel(DeltaZChannel) };
        const VQ::Vector2 normalizedDelta = m_mouseDevice->GetCursorPositionData().m_normalizedPositionDelta;
        // Matched to the channels by index. The position channel gets the length of the normalized
        // delta, so (0.03, 0.04) gives 0.05; X and Y get pixels; the wheel channel gets 0, as a
        // move carries no wheel amount.
        const float amounts[] = { std::sqrt(normalizedDelta.GetX() * normalizedDelta.GetX() + normalizedDelta.GetY() * normalizedDelta.GetY()),
            static_cast<float>(cursorDelta.x()), static_cast<float>(cursorDelta.y()), 0.0f };
        // Each channel's event reaches the input system's listeners at once; one may close the viewport, and the mapper with it.
        const QPointer<QtEventToVqInputMapper> alive(this);
        // All four channels are updated before the first signal goes out, so a slot that reads
        // another channel finds the values of the same move.
        for (int index = 0; index < 4; ++index)
        {
            if (channels[index])
            {
                static_cast<VqFramework::InputChannelDelta*>(channels[index])->ProcessRawInputEvent(amounts[index]);
                if (!alive)
                {
                    return;
                }
            }
        }
        for (InputChannel* channel : channels)
        {
            if (channel)
            {
                // There is no Qt event to pass along here, so slots must cope with a null one.
                NotifyUpdateChannelIfNotIdle(channel, nullptr);
                if (!alive)
                {
                    return;
                }
            }
        }
    }

    // Works in two passes, since keys need the release that keeps the shared modifier states in
    // step, while the remaining channels take a plain state change. The event is only handed on to
    // the signal and may be null.
    void QtEventToVqInputMapper::ClearInputChannels(QEvent* event)
    {
        // Every release is reported at once, and a listener may close the viewport, and the mapper with it.
        const QPointer<QtEventToVqInputMapper> alive(this);
        for (const auto& [key, id] : m_keyMappings)
        {
            InputChannel* channel = FindChannel(id);
            if (channel && channel->IsActive())
            {
                ReleaseKey(channel, event);
                // The loop runs over a member, so it must end at once when the mapper is gone;
                // going on would read a destroyed map.
                if (!alive)
                {
                    return;
                }
            }
        }
        // Catches whatever is still active after the keys, such as mouse buttons held down.
        for (const auto& [id, channel] : m_channels)
        {
            if (channel->IsActive())
            {
                channel->UpdateState(false);
                if (!alive)
                {
                    return;
                }
                NotifyUpdateChannelIfNotIdle(channel, event);
                if (!alive)
                {
                    return;
                }
            }
        }
    }

    void QtEventToVqInputMapper::NotifyUpdateChannelIfNotIdle(const InputChannel* channel, QEvent* event)
    {
        if (!channel->IsStateIdle())
        {
            // Slots connected directly run inside this call and may destroy the mapper, so callers
            // check again before they use a member.
            Q_EMIT InputChannelUpdated(channel, event);
        }
    }

    void QtEventToVqInputMapper::SetEnabled(bool enabled)
    {
        // Switched off before the release: the filter would no longer see the real release events,
        // so held channels have to be let go now. Nothing may follow the clearing, as a listener
        // may destroy the mapper during it.
        m_enabled = enabled;
        if (!enabled)
        {
            ClearInputChannels(nullptr);
        }
    }

    bool QtEventToVqInputMapper::HandlesInputEvent(const InputChannel& channel) const
    {
        const VQ::Crc32 device = channel.GetInputDevice().GetInputDeviceId().GetNameCrc32();
        // Compares names and leaves out the index, so channels of any keyboard or mouse match,
        // including those of other viewports.
        return device == VqFramework::InputDeviceId("keyboard").GetNameCrc32() || device == VqFramework::InputDeviceId("mouse").GetNameCrc32();
    }

    void QtEventToVqInputMapper::SetCursorMode(CursorInputMode mode)
    {
        // Repeating a mode does nothing, so the cursor stack and the device's cursor state are
        // touched only on a real change.
        if (mode == m_cursorMode)
        {
            return;
        }
        m_cursorMode = mode;
        // Only the blank cursor this mapper pushed for the captured mode is taken off the shared
        // override stack, whichever mode follows; entering another mode pops nothing of others.
        if (mode == CursorInputMode::Captured)
        {
            if (!m_blankCursorPushed)
            {
                QGuiApplication::setOverrideCursor(Qt::BlankCursor);
                m_blankCursorPushed = true;
                // The blank cursor has just gone on top, so a style cursor set earlier now lies
                // below it.
                m_overrideAboveBlank = false;
            }
            m_mouseDevice->SetSystemCursorState(VqFramework::SystemCursorState::ConstrainedAndHidden);
            return;
        }
        if (m_blankCursorPushed)
        {
            PopBlankCursor();
        }
        // Free and wrapping cursors alike stay visible: the wraps place the cursor on every move.
        m_mouseDevice->SetSystemCursorState(VqFramework::SystemCursorState::UnconstrainedAndVisible);
    }

    void QtEventToVqInputMapper::SetCursorCaptureEnabled(bool enabled)
    {
        // Switching capture off gives the free cursor, even if a wrapping mode was set before the
        // capture.
        SetCursorMode(enabled ? CursorInputMode::Captured : CursorInputMode::None);
    }

    void QtEventToVqInputMapper::SetOverrideCursor(ViewportInteraction::CursorStyleOverride cursorStyleOverride)
    {
        // The old style cursor goes first, so at most one of this mapper's style cursors is on the
        // stack and one pop is enough to remove it.
        ClearOverrideCursor();
        // Every style other than Forbidden shows the arrow.
        const Qt::CursorShape shape =
            cursorStyleOverride == ViewportInteraction::CursorStyleOverride::Forbidden ? Qt::ForbiddenCursor : Qt::ArrowCursor;
        QGuiApplication::setOverrideCursor(shape);
        m_overrideCursorSet = true;
        m_overrideShape = shape;
        // Set during capture, the style cursor lies over the blank one and is seen; both pop
        // methods need this order to know which cursor is on top.
        m_overrideAboveBlank = m_blankCursorPushed;
    }

    void QtEventToVqInputMapper::ClearOverrideCursor()
    {
        if (m_overrideCursorSet)
        {
            PopOverrideCursor();
        }
    }

    // Qt pops only the top of its override stack: taking off the lower of the two cursors
    // this mapper pushed means taking both and putting the upper one back.
    void QtEventToVqInputMapper::PopBlankCursor()
    {
        QGuiApplication::restoreOverrideCursor();
        // With the blank cursor below a forbidden one, the pop above took the forbidden one, this
        // pop takes the blank one, and the forbidden one goes back. With the blank cursor on top,
        // the first pop was all it needed.
        if (m_overrideCursorSet && m_overrideAboveBlank)
        {
            QGuiApplication::restoreOverrideCursor();
            QGuiApplication::setOverrideCursor(m_overrideShape);
        }
        m_blankCursorPushed = false;
        m_overrideAboveBlank = false;
    }

    void QtEventToVqInputMapper::PopOverrideCursor()
    {
        QGuiApplication::restoreOverrideCursor();
        // The reverse case: the style cursor lies below the blank one, so both come off and the
        // blank one returns, which keeps the cursor hidden during capture.
        if (m_blankCursorPushed && !m_overrideAboveBlank)
        {
            QGuiApplication::restoreOverrideCursor();
            QGuiApplication::setOverrideCursor(Qt::BlankCursor);
        }
        m_overrideCursorSet = false;
        m_overrideAboveBlank = false;
    }

    VQ::Vector2 QtEventToVqInputMapper::WidgetPositionToNormalizedPosition(const QPoint& position)
    {
        // Only the size is used; where the widget lies in its parent does not matter, as the
        // position is in the widget's own coordinates. At width 800, x = 200 gives 0.25, and a
        // folded widget gives 0.
        const QRect geometry = m_sourceWidget->geometry();
        return VQ::Vector2(Normalized(position.x(), geometry.width()), Normalized(position.y(), geometry.height()));
    }

    QPoint QtEventToVqInputMapper::NormalizedPositionToWidgetPosition(const VQ::Vector2& normalizedPosition)
    {
        const QRect geometry = m_sourceWidget->geometry();
        // The way back loses fractions: at width 100, 0.999 gives 99. Values outside 0 to 1 give
        // points outside the widget.
        return QPoint(Pixels(static_cast<float>(geometry.width()) * normalizedPosition.GetX()),
            Pixels(static_cast<float>(geometry.height()) * normalizedPosition.GetY()));
    }

    VQ::s32 QtEventToVqInputMapper::GetPriority() const
    {
        // The lowest 32-bit value, so this handler comes after those that may consume the event
        // and sees their verdict. It is written as a subtraction because 2147483648 alone does not
        // fit an int.
        return -2147483647 - 1;
    }

    void QtEventToVqInputMapper::OnInputChannelEvent(const InputChannel& inputChannel, bool& hasBeenConsumed)
    {
        // Runs inside the channel update started by the button and wheel handlers, which read the
        // note right after it. The flag is only read here: the mapper itself never consumes a
        // channel.
        if (m_enabled && hasBeenConsumed)
        {
            m_consumedChannelCrc = static_cast<VQ::u32>(inputChannel.GetInputChannelId().GetNameCrc32());
        }
    }
} // namespace VqToolsFramework
