#pragma once
// The behaviours of the modular camera: rotate, pan, fly with keys, orbit
// about a pivot (the one exclusive input), dolly towards the pivot, move along
// the view by scrolling, focus on a point, and a behaviour of two supplied
// functions. Tuning values are function objects so an owner can bind them to
// its settings; the constructors install the defaults. The pan-axes,
// translation-axes, translate-camera, focus and custom functions have no
// default and must be set before the input handles events or steps.
// Rotate, pan and motion dolly activate only on a drag (a click does nothing).

#include <VqFramework/Viewport/CameraSystem.h>
#include <VqFramework/Viewport/ClickDetector.h>

#include <VqCore/Math/Matrix3x3.h>

#include <functional>
#include <optional>

namespace VqFramework
{
    class RotateCameraInput : public CameraInput
    {
    public:
        explicit RotateCameraInput(const InputChannelId& rotateChannelId);

        bool HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float scrollDelta) override;
        Camera StepCamera(const Camera& targetCamera, const ScreenVector& cursorDelta, float scrollDelta, float deltaTime) override;
        void SetRotateInputChannelId(const InputChannelId& rotateChannelId) { m_rotateChannelId = rotateChannelId; }

        std::function<float()> m_rotateSpeedFn;
        std::function<bool()> m_invertPitchFn;
        std::function<bool()> m_invertYawFn;
        std::function<bool()> m_constrainPitch;

    private:
        InputChannelId m_rotateChannelId;
        ClickDetector m_clickDetector;
    };

    struct PanAxes
    {
        VQ::Vector3 m_horizontalAxis;
        VQ::Vector3 m_verticalAxis;
    };

    using PanAxesFn = std::function<PanAxes(const Camera& camera)>;
    using TranslateCameraFn = std::function<void(Camera& camera, const VQ::Vector3& delta)>;

    class PanCameraInput : public CameraInput
    {
    public:
        PanCameraInput(const InputChannelId& panChannelId, PanAxesFn panAxesFn, TranslateCameraFn translateCameraFn);

        bool HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float scrollDelta) override;
        Camera StepCamera(const Camera& targetCamera, const ScreenVector& cursorDelta, float scrollDelta, float deltaTime) override;
        void SetPanInputChannelId(const InputChannelId& panChannelId) { m_panChannelId = panChannelId; }

        std::function<float()> m_panSpeedFn;
        std::function<bool()> m_invertPanXFn;
        std::function<bool()> m_invertPanYFn;

    private:
        PanAxesFn m_panAxesFn;
        TranslateCameraFn m_translateCameraFn;
        InputChannelId m_panChannelId;
        ClickDetector m_clickDetector;
    };

    struct TranslateCameraInputChannelIds
    {
        InputChannelId m_forwardChannelId;
        InputChannelId m_backwardChannelId;
        InputChannelId m_leftChannelId;
        InputChannelId m_rightChannelId;
        InputChannelId m_downChannelId;
        InputChannelId m_upChannelId;
        InputChannelId m_boostChannelId;
    };

    //! Columns: right, forward, up.
    using TranslationAxesFn = std::function<VQ::Matrix3x3(const Camera& camera)>;

    class TranslateCameraInput : public CameraInput
    {
    public:
        enum TranslationType : VQ::u32
        {
            Nil = 0,
            Forward = 1 << 0,
            Backward = 1 << 1,
            Left = 1 << 2,
            Right = 1 << 3,
            Up = 1 << 4,
            Down = 1 << 5,
        };

        TranslateCameraInput(const TranslateCameraInputChannelIds& channelIds, TranslationAxesFn translationAxesFn, TranslateCameraFn translateCameraFn);

        bool HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float scrollDelta) override;
        Camera StepCamera(const Camera& targetCamera, const ScreenVector& cursorDelta, float scrollDelta, float deltaTime) override;
        void SetTranslateCameraInputChannelIds(const TranslateCameraInputChannelIds& channelIds) { m_channelIds = channelIds; }
        static TranslationType TranslationFromKey(const InputChannelId& channelId, const TranslateCameraInputChannelIds& channelIds);

        std::function<float()> m_translateSpeedFn;
        std::function<float()> m_boostMultiplierFn;

    private:
        void ResetImpl() override;

        VQ::u32 m_translation = Nil;
        TranslationAxesFn m_translationAxesFn;
        TranslateCameraFn m_translateCameraFn;
        TranslateCameraInputChannelIds m_channelIds;
        bool m_boost = false;
    };

    class OrbitCameraInput : public CameraInput
    {
    public:
        explicit OrbitCameraInput(const InputChannelId& orbitChannelId);

        bool HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float scrollDelta) override;
        Camera StepCamera(const Camera& targetCamera, const ScreenVector& cursorDelta, float scrollDelta, float deltaTime) override;
        bool Exclusive() const override { return true; }
        void SetOrbitInputChannelId(const InputChannelId& orbitChannelId) { m_orbitChannelId = orbitChannelId; }

        //! The inputs that run while orbiting.
        Cameras m_orbitCameras;
        //! (camera position, forward direction) -> pivot; the world origin by default.
        std::function<VQ::Vector3(const VQ::Vector3& position, const VQ::Vector3& direction)> m_pivotFn;

    private:
        void ResetImpl() override { m_orbitCameras.Reset(); }

        InputChannelId m_orbitChannelId;
    };

    class OrbitScrollDollyCameraInput : public CameraInput
    {
    public:
        OrbitScrollDollyCameraInput();

        bool HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float scrollDelta) override;
        Camera StepCamera(const Camera& targetCamera, const ScreenVector& cursorDelta, float scrollDelta, float deltaTime) override;

        std::function<float()> m_scrollSpeedFn;
        std::function<bool()> m_invertFn;
    };

    class OrbitMotionDollyCameraInput : public CameraInput
    {
    public:
        explicit OrbitMotionDollyCameraInput(const InputChannelId& dollyChannelId);

        bool HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float scrollDelta) override;
        Camera StepCamera(const Camera& targetCamera, const ScreenVector& cursorDelta, float scrollDelta, float deltaTime) override;
        void SetDollyInputChannelId(const InputChannelId& dollyChannelId) { m_dollyChannelId = dollyChannelId; }

        std::function<float()> m_motionSpeedFn;

    private:
        InputChannelId m_dollyChannelId;
        ClickDetector m_clickDetector;
    };

    class LookScrollTranslationCameraInput : public CameraInput
    {
    public:
        LookScrollTranslationCameraInput();

        bool HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float scrollDelta) override;
        Camera StepCamera(const Camera& targetCamera, const ScreenVector& cursorDelta, float scrollDelta, float deltaTime) override;

        std::function<float()> m_scrollSpeedFn;
        std::function<bool()> m_invertFn;
    };

    using FocusOffsetFn = std::function<VQ::Vector3(float distance)>;

    class FocusCameraInput : public CameraInput
    {
    public:
        FocusCameraInput(const InputChannelId& focusChannelId, FocusOffsetFn offsetFn);

        bool HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float scrollDelta) override;
        Camera StepCamera(const Camera& targetCamera, const ScreenVector& cursorDelta, float scrollDelta, float deltaTime) override;
        void SetFocusInputChannelId(const InputChannelId& focusChannelId) { m_focusChannelId = focusChannelId; }
        void SetPivotFn(std::function<std::optional<VQ::Vector3>()> pivotFn) { m_pivotFn = std::move(pivotFn); }

    private:
        InputChannelId m_focusChannelId;
        Camera m_nextCamera;
        std::function<std::optional<VQ::Vector3>()> m_pivotFn;
        FocusOffsetFn m_offsetFn;
    };

    class CustomCameraInput : public CameraInput
    {
    public:
        // The functions are empty until the owner supplies them, possibly after the input was added to its cameras:
        // until then the input handles nothing and leaves the camera where it is.
        // Each runs as a copy: it is handed the input and may replace itself there.
        bool HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float scrollDelta) override
        {
            const auto handleEvents = m_handleEventsFn;
            return handleEvents ? handleEvents(*this, state, cursorDelta, scrollDelta) : false;
        }
        Camera StepCamera(const Camera& targetCamera, const ScreenVector& cursorDelta, float scrollDelta, float deltaTime) override
        {
            const auto stepCamera = m_stepCameraFn;
            return stepCamera ? stepCamera(*this, targetCamera, cursorDelta, scrollDelta, deltaTime) : targetCamera;
        }

        // Let the supplied functions start and end the activation.
        using CameraInput::BeginActivation;
        using CameraInput::EndActivation;

        std::function<bool(CustomCameraInput&, const InputState&, const ScreenVector&, float)> m_handleEventsFn;
        std::function<Camera(CustomCameraInput&, const Camera&, const ScreenVector&, float, float)> m_stepCameraFn;
    };
} // namespace VqFramework
