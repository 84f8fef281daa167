/*
 * Holds the camera behaviours: rotate, pan, translate, orbit, two dollies, scroll translation and
 * focus. Each works in two phases: HandleEvents reads an input event and begins or ends the
 * activation, then StepCamera takes the target camera and returns a new one, leaving its argument
 * untouched. What a step does can depend on the activation phase, seen through Idle, Beginning,
 * Active and Ending. Orbit also contains a set of inputs of its own, to which it passes events and
 * steps while it is active. Speeds, inversions, axes and pivots come from replaceable functions
 * that are called during the step.
 */
#include <VqFramework/Viewport/CameraInputs.h>

#include <VqFramework/Input/Devices/Keyboard/InputDeviceKeyboard.h>

#include <VqCore/Math/Matrix3x4.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace VqFramework
{
    namespace
    {
        constexpr float TwoPi = 6.2831855f;
        // Stops just short of straight up or down, where the view direction would line up with the
        // vertical axis and yaw would no longer turn it.
        constexpr float PitchLimit = 1.5706964f; // pi / 2 - 0.0001
        constexpr float Epsilon = std::numeric_limits<float>::epsilon();

        float Sign(bool invert) { return invert ? -1.0f : 1.0f; }

        const DiscreteInputEvent* DiscreteOf(const InputState& state) { return std::get_if<DiscreteInputEvent>(&state.m_inputEvent); }

        // Translates a press or release of the given channel for the click detector. Everything
        // else, including a button that is merely held, gives Nil, so the detector still receives
        // the cursor movement between press and release.
        ClickDetector::ClickEvent ClickEventOf(const InputState& state, const InputChannelId& channelId)
        {
            if (const DiscreteInputEvent* input = DiscreteOf(state); input && input->m_channelId == channelId)
            {
                if (input->m_state == InputChannel::State::Began)
                {
                    return ClickDetector::ClickEvent::Down;
                }
                if (input->m_state == InputChannel::State::Ended)
                {
                    return ClickDetector::ClickEvent::Up;
                }
            }
            return ClickDetector::ClickEvent::Nil;
        }

        // The camera's own y axis turned into world space. Inside TranslateCameraInput the same
        // name means the enumerator instead, because class scope is searched first.
        VQ::Vector3 Forward(const Camera& camera) { return camera.Rotation().TransformVector(VQ::Vector3::CreateAxisY()); }

        // The tolerance is absolute up to magnitude 1 and grows with the larger value beyond it:
        // comparing values near 4 allows four times the float epsilon.
        bool IsClose(float a, float b) { return std::fabs(a - b) <= Epsilon * std::max({ 1.0f, std::fabs(a), std::fabs(b) }); }

        //! Moves the offset towards the pivot without passing through it.
        void Dolly(Camera& camera, float amount)
        {
            const float length = camera.m_offset.GetLength();
            // An offset of almost no length has no direction to normalise, so the dolly assumes
            // the camera sits behind the pivot on its local y axis.
            const VQ::Vector3 direction =
                length <= Epsilon * std::max(1.0f, length) ? VQ::Vector3(0.0f, -1.0f, 0.0f) : camera.m_offset / length;
            const VQ::Vector3 offset = camera.m_offset - direction * amount;
            // A negative dot product means the step went through the pivot. With length 2, an
            // amount of 0.5 leaves 1.5, while an amount of 3 would give -1 and is replaced by
            // 0.001 on the original side. A negative amount moves away and has no limit here.
            camera.m_offset = offset.Dot(direction) < 0.0f ? direction * 0.001f : offset;
        }
    } // namespace

    namespace
    {
        //! The click-driven activation shared by rotate, pan and motion dolly.
        template<class Begin, class End>
        void ApplyClickOutcome(ClickDetector::ClickOutcome outcome, Begin begin, End end)
        {
            // Activation waits for the Move outcome, so a press alone does not start the camera;
            // outcomes other than Move and Release change nothing.
            if (outcome == ClickDetector::ClickOutcome::Move)
            {
                begin();
            }
            else if (outcome == ClickDetector::ClickOutcome::Release)
            {
                end();
            }
        }
    } // namespace

    // The defaults are functions rather than values, so a replacement can follow a changing
    // setting: each step asks again.
    RotateCameraInput::RotateCameraInput(const InputChannelId& rotateChannelId)
        : m_rotateSpeedFn([] { return 0.005f; })
        , m_invertPitchFn([] { return false; })
        , m_invertYawFn([] { return false; })
        , m_constrainPitch([] { return true; })
        , m_rotateChannelId(rotateChannelId)
    {
    }

    bool RotateCameraInput::HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float)
    {
        // The detector is fed on every event, whether or not it concerns this channel, because it
        // judges the press together with the cursor movement.
        ApplyClickOutcome(m_clickDetector.DetectClick(ClickEventOf(state, m_rotateChannelId), cursorDelta), [this] { BeginActivation(); },
            [this] { EndActivation(); });
        // The event that ends the activation is reported as not handled, unlike in the inputs that
        // return !Idle().
        return Beginning() || Active();
    }

    Camera RotateCameraInput::StepCamera(const Camera& targetCamera, const ScreenVector& cursorDelta, float, float)
    {
        Camera camera = targetCamera;
        const float speed = m_rotateSpeedFn();
        // Pixels times speed gives radians: 100 pixels at the default 0.005 turn the camera by
        // 0.5.
        camera.m_pitch -= float(cursorDelta.m_y) * speed * Sign(m_invertPitchFn());
        // fmod keeps the sign of its first operand, so a full turn is added before it. A yaw of
        // 0.1 less 0.5 becomes 5.883 rather than -0.4, and a result above a full turn wraps back
        // to its start.
        camera.m_yaw = std::fmod(camera.m_yaw - float(cursorDelta.m_x) * speed * Sign(m_invertYawFn()) + TwoPi, TwoPi);
        if (m_constrainPitch())
        {
            camera.m_pitch = std::clamp(camera.m_pitch, -PitchLimit, PitchLimit);
        }
        return camera;
    }

    PanCameraInput::PanCameraInput(const InputChannelId& panChannelId, PanAxesFn panAxesFn, TranslateCameraFn translateCameraFn)
        : m_panSpeedFn([] { return 0.01f; })
        , m_invertPanXFn([] { return true; })
        , m_invertPanYFn([] { return true; })
        , m_panAxesFn(std::move(panAxesFn))
        , m_translateCameraFn(std::move(translateCameraFn))
        , m_panChannelId(panChannelId)
    {
    }

    bool PanCameraInput::HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float)
    {
        ApplyClickOutcome(m_clickDetector.DetectClick(ClickEventOf(state, m_panChannelId), cursorDelta), [this] { BeginActivation(); },
            [this] { EndActivation(); });
        return Beginning() || Active();
    }

    Camera PanCameraInput::StepCamera(const Camera& targetCamera, const ScreenVector& cursorDelta, float, float)
    {
        Camera camera = targetCamera;
        // Both axes are taken before the first move, so the vertical move uses the same frame as
        // the horizontal one.
        const PanAxes axes = m_panAxesFn(camera);
        const float speed = m_panSpeedFn();
        // With the default inversion, 10 pixels to positive x move the camera by 0.1 against the
        // horizontal axis. The vertical line negates the sign once more, so there the default
        // moves along the axis.
        m_translateCameraFn(camera, (axes.m_horizontalAxis * float(cursorDelta.m_x) * speed) * Sign(m_invertPanXFn()));
        m_translateCameraFn(camera, (axes.m_verticalAxis * float(cursorDelta.m_y) * speed) * -Sign(m_invertPanYFn()));
        return camera;
    }

    TranslateCameraInput::TranslateCameraInput(
        const TranslateCameraInputChannelIds& channelIds, TranslationAxesFn translationAxesFn, TranslateCameraFn translateCameraFn)
        : m_translateSpeedFn([] { return 10.0f; })
        , m_boostMultiplierFn([] { return 3.0f; })
        , m_translationAxesFn(std::move(translationAxesFn))
        , m_translateCameraFn(std::move(translateCameraFn))
        , m_channelIds(channelIds)
    {
    }

    TranslateCameraInput::TranslationType TranslateCameraInput::TranslationFromKey(
        const InputChannelId& channelId, const TranslateCameraInputChannelIds& channelIds)
    {
        const std::pair<const InputChannelId*, TranslationType> keys[] = {
            { &channelIds.m_forwardChannelId, Forward }, { &channelIds.m_backwardChannelId, Backward }, { &channelIds.m_leftChannelId, Left },
            { &channelIds.m_rightChannelId, Right }, { &channelIds.m_downChannelId, Down }, { &channelIds.m_upChannelId, Up },
        };
        // The first match wins: if two directions share a channel, the one listed earlier gets it.
        for (const auto& [key, type] : keys)
        {
            if (*key == channelId)
            {
                return type;
            }
        }
        return Nil;
    }

    bool TranslateCameraInput::HandleEvents(const InputState& state, const ScreenVector&, float)
    {
        if (const DiscreteInputEvent* input = DiscreteOf(state))
        {
            const ModifierKeyMask boostMask = GetCorrespondingModifierKeyMask(m_channelIds.m_boostChannelId);
            // Read on discrete events alone, so a motion or scroll event leaves the boost as it
            // was. A boost channel that is no modifier key has the mask None and gives no boost.
            m_boost = boostMask != ModifierKeyMask::None && state.m_modifiers.IsActive(boostMask);
            const TranslationType translation = TranslationFromKey(input->m_channelId, m_channelIds);
            if (input->m_state == InputChannel::State::Began && translation != Nil)
            {
                // Each held direction is one bit, so several keys combine and a repeated press of
                // the same key changes nothing in the mask.
                m_translation |= translation;
                BeginActivation();
            }
            else if (input->m_state == InputChannel::State::Ended && !Idle() && translation != Nil)
            {
                // Clears the released key's bit only. With forward and right held, releasing
                // forward leaves right moving, and the activation ends when the last bit is gone.
                m_translation &= ~VQ::u32(translation);
                if (m_translation == Nil)
                {
                    EndActivation();
                }
            }
        }
        return !Idle();
    }

    Camera TranslateCameraInput::StepCamera(const Camera& targetCamera, const ScreenVector&, float, float deltaTime)
    {
        Camera camera = targetCamera;
        const VQ::Matrix3x3 axes = m_translationAxesFn(camera);
        // Scaled by the frame time, so the distance does not depend on the frame rate: boosted by
        // default, 10 * 3 * 0.016 gives 0.48 units for a step of 0.016.
        const float speed = m_translateSpeedFn() * (m_boost ? m_boostMultiplierFn() : 1.0f) * deltaTime;
        const VQ::Vector3 right = axes.GetColumn(0);
        const VQ::Vector3 forward = axes.GetColumn(1);
        const VQ::Vector3 up = axes.GetColumn(2);
        const std::pair<TranslationType, VQ::Vector3> moves[] = {
            { Forward, forward }, { Backward, -forward }, { Left, -right }, { Right, right }, { Up, up }, { Down, -up },
        };
        // The held directions are applied one after another; opposite keys contribute equal and
        // opposite vectors.
        for (const auto& [type, direction] : moves)
        {
            if (m_translation & type)
            {
                m_translateCameraFn(camera, direction * speed);
            }
        }
        // Drops directions still set when the activation ends by another way than the release of
        // the last key, so that they do not return with the next one.
        if (Ending())
        {
            m_translation = Nil;
        }
        return camera;
    }

    void TranslateCameraInput::ResetImpl()
    {
        m_translation = Nil;
        m_boost = false;
    }

    OrbitCameraInput::OrbitCameraInput(const InputChannelId& orbitChannelId)
        : m_pivotFn([](const VQ::Vector3&, const VQ::Vector3&) { return VQ::Vector3::CreateZero(); })
        , m_orbitChannelId(orbitChannelId)
    {
    }

    bool OrbitCameraInput::HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float scrollDelta)
    {
        // The modifier is checked on cursor and discrete events. Motion and scroll events neither
        // start nor stop the orbit, and go straight to the nested inputs while it is active.
        const bool carriesModifiers = std::holds_alternative<CursorEvent>(state.m_inputEvent) || DiscreteOf(state);
        if (carriesModifiers)
        {
            const ModifierKeyMask mask = GetCorrespondingModifierKeyMask(m_orbitChannelId);
            const bool held = mask != ModifierKeyMask::None && state.m_modifiers.IsActive(mask);
            // The orbit lasts as long as its modifier is held. A channel that maps to no modifier
            // key gives the mask None, so held stays false and the orbit cannot begin.
            if (!held)
            {
                if (Active())
                {
                    EndActivation();
                    return true;
                }
                return !Idle();
            }
            if (Idle())
            {
                BeginActivation();
                return true;
            }
        }
        // While beginning or ending, the nested inputs get no events, as the camera is not yet, or
        // no longer, set up around the pivot.
        if (!Active())
        {
            return !Idle();
        }
        return m_orbitCameras.HandleEvents(state, cursorDelta, scrollDelta);
    }

    Camera OrbitCameraInput::StepCamera(const Camera& targetCamera, const ScreenVector& cursorDelta, float scrollDelta, float deltaTime)
    {
        Camera camera = targetCamera;
        // As a copy: a pivot function that replaces itself would otherwise destroy the closure it is running in.
        const auto pivotFn = m_pivotFn;
        // Asked anew at each step, from the target's position and view direction, so the pivot may
        // move during an orbit.
        const VQ::Vector3 pivot = pivotFn(targetCamera.Translation(), Forward(targetCamera));
        if (Active())
        {
            // The pivot is brought up to date before the nested inputs run, since they rotate
            // around it and dolly along the offset from it.
            MovePivotKeepingPosition(camera, pivot);
            camera = m_orbitCameras.StepCamera(camera, cursorDelta, scrollDelta, deltaTime);
        }
        else if (Beginning())
        {
            // Expresses the old pivot relative to the new one in the camera's own frame. An
            // unrotated camera whose pivot was (0, -5, 0) gets the offset (0, -5, 0) around a new
            // pivot at the origin, so it stays in place as the orbit starts.
            camera.m_offset = camera.Rotation().GetInverseFull().TransformVector(targetCamera.m_pivot - pivot);
            camera.m_pivot = pivot;
        }
        else if (Ending())
        {
            // Clears the nested inputs so that a half-finished drag does not carry over into the
            // next orbit.
            m_orbitCameras.Reset();
            // The position is read while the offset still stands, then the offset is zeroed. The
            // other order would lose the distance from the pivot and move the camera.
            camera.m_pivot = camera.Translation();
            camera.m_offset = VQ::Vector3::CreateZero();
        }
        return camera;
    }

    OrbitScrollDollyCameraInput::OrbitScrollDollyCameraInput()
        : m_scrollSpeedFn([] { return 0.03f; })
        , m_invertFn([] { return false; })
    {
    }

    bool OrbitScrollDollyCameraInput::HandleEvents(const InputState& state, const ScreenVector&, float)
    {
        if (std::holds_alternative<ScrollEvent>(state.m_inputEvent))
        {
            BeginActivation();
            return true;
        }
        return !Idle();
    }

    Camera OrbitScrollDollyCameraInput::StepCamera(const Camera& targetCamera, const ScreenVector&, float scrollDelta, float)
    {
        Camera camera = targetCamera;
        // A positive scroll shortens the offset: 100 at the default speed brings the camera 3
        // units closer, unless Dolly stops it at the pivot.
        Dolly(camera, scrollDelta * Sign(m_invertFn()) * m_scrollSpeedFn());
        // A scroll has no release event, so the activation ends in the very step that used it.
        EndActivation();
        return camera;
    }

    OrbitMotionDollyCameraInput::OrbitMotionDollyCameraInput(const InputChannelId& dollyChannelId)
        : m_motionSpeedFn([] { return 0.01f; })
        , m_dollyChannelId(dollyChannelId)
    {
    }

    bool OrbitMotionDollyCameraInput::HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float)
    {
        // Driven by a drag, as rotate and pan are, but the step below changes the offset's length
        // and leaves the angles alone.
        ApplyClickOutcome(m_clickDetector.DetectClick(ClickEventOf(state, m_dollyChannelId), cursorDelta), [this] { BeginActivation(); },
            [this] { EndActivation(); });
        return Beginning() || Active();
    }

    Camera OrbitMotionDollyCameraInput::StepCamera(const Camera& targetCamera, const ScreenVector& cursorDelta, float, float)
    {
        Camera camera = targetCamera;
        // Cursor movement towards positive y moves closer: 50 pixels at 0.01 take 0.5 off the
        // offset.
        Dolly(camera, m_motionSpeedFn() * float(cursorDelta.m_y));
        return camera;
    }

    LookScrollTranslationCameraInput::LookScrollTranslationCameraInput()
        : m_scrollSpeedFn([] { return 0.02f; })
        , m_invertFn([] { return false; })
    {
    }

    bool LookScrollTranslationCameraInput::HandleEvents(const InputState& state, const ScreenVector&, float)
    {
        if (std::holds_alternative<ScrollEvent>(state.m_inputEvent))
        {
            BeginActivation();
            return true;
        }
        return !Idle();
    }

    Camera LookScrollTranslationCameraInput::StepCamera(const Camera& targetCamera, const ScreenVector&, float scrollDelta, float)
    {
        Camera camera = targetCamera;
        // Moves the pivot and keeps the offset, so the whole camera travels along its view
        // direction: a scroll of 100 at the default 0.02 gives 2 units. No point stops it, unlike
        // the orbit dolly.
        camera.m_pivot = camera.m_pivot + Forward(targetCamera) * (Sign(m_invertFn()) * scrollDelta) * m_scrollSpeedFn();
        EndActivation();
        return camera;
    }

    FocusCameraInput::FocusCameraInput(const InputChannelId& focusChannelId, FocusOffsetFn offsetFn)
        : m_focusChannelId(focusChannelId)
        , m_offsetFn(std::move(offsetFn))
    {
    }

    bool FocusCameraInput::HandleEvents(const InputState& state, const ScreenVector&, float)
    {
        // Reacts to the press alone; holding or releasing the key starts nothing, though its event
        // still counts as handled while a focus is under way.
        if (const DiscreteInputEvent* input = DiscreteOf(state);
            input && input->m_channelId == m_focusChannelId && input->m_state == InputChannel::State::Began)
        {
            BeginActivation();
        }
        return !Idle();
    }

    Camera FocusCameraInput::StepCamera(const Camera& targetCamera, const ScreenVector&, float, float)
    {
        // As a copy, as the orbit's pivot function runs.
        const auto pivotFn = m_pivotFn;
        // A missing pivot function counts like one that returns no point: the focus ends and the
        // camera stays as it was.
        const std::optional<VQ::Vector3> pivot = pivotFn ? pivotFn() : std::nullopt;
        // A point beyond the numbers (or so far that its distance overflows) gives no direction to look along:
        // the angles would be no numbers, the arrival test would never hold and the focus would never end.
        if (!pivot || !pivot->IsFinite() || !std::isfinite((*pivot - targetCamera.Translation()).GetLength()))
        {
            EndActivation();
            return targetCamera;
        }
        // The destination is worked out once, in the first step, and later steps return it
        // unchanged. The pivot function is still called in those steps, so losing the point ends
        // the focus, but a point that moves does not redirect it.
        if (Beginning())
        {
            const VQ::Vector3 position = targetCamera.Translation();
            // The distance to the point decides the offset, through the function given at
            // construction.
            m_nextCamera.m_offset = m_offsetFn((*pivot - position).GetLength());
            if ((*pivot - position).IsZero(VQ::Constants::FloatEpsilon))
            {
                // A point the camera stands on gives no direction to look along: it keeps the one it has, rather
                // than the look-at's identity fallback.
                m_nextCamera.m_pitch = targetCamera.m_pitch;
                m_nextCamera.m_yaw = targetCamera.m_yaw;
            }
            else
            {
                const VQ::Matrix3x4 lookAt = VQ::Matrix3x4::CreateLookAt(position, *pivot, VQ::Constants::Axis::PositiveY);
                const VQ::Vector3 angles =
                    EulerAngles(VQ::Matrix3x3::CreateFromColumns(lookAt.GetColumn(0), lookAt.GetColumn(1), lookAt.GetColumn(2)));
                // Pitch is the angle about x and yaw the one about z; the angle about y is
                // dropped, as it is not carried over here.
                m_nextCamera.m_pitch = angles.GetX();
                m_nextCamera.m_yaw = angles.GetZ();
            }
            // The pivot is kept, so the focus changes the angles and the offset but not the point
            // the camera is attached to.
            m_nextCamera.m_pivot = targetCamera.m_pivot;
        }
        // Compares the camera passed in, not the one returned, so the focus ends in the step that
        // receives a target already at these angles. If the camera looks that way from the start,
        // that is the first step.
        if (IsClose(targetCamera.m_pitch, m_nextCamera.m_pitch) && IsClose(targetCamera.m_yaw, m_nextCamera.m_yaw))
        {
            EndActivation();
        }
        return m_nextCamera;
    }
} // namespace VqFramework
