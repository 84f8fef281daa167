#pragma once
// A viewport camera driven by small input behaviours. The camera is a value
// (pivot, offset in the rotated frame, yaw about world Z, pitch about the
// camera's X); each CameraInput watches input events and, while active,
// changes the camera once per frame. Cameras decides which inputs run: an
// input that begins is activated at the next step unless an exclusive input
// blocks it, steps the camera in the frames it begins and ends in, and its
// callbacks run after those steps. CameraSystem turns input states into the
// per-frame cursor and scroll deltas. Everything runs on the viewport's thread.

#include <VqFramework/Viewport/CameraInput.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace VqFramework
{
    //! Cursor delta from absolute cursor positions (true) or from raw motion events (false).
    VQ_CVAR_EXTERNED(bool, ed_cameraSystemUseCursor);

    struct Camera
    {
        VQ::Vector3 m_pivot = VQ::Vector3::CreateZero();
        VQ::Vector3 m_offset = VQ::Vector3::CreateZero();
        float m_yaw = 0.0f;
        float m_pitch = 0.0f;

        //! RotationZ(yaw) x RotationX(pitch).
        VQ::Quaternion Rotation() const;
        VQ::Vector3 Translation() const { return m_pivot + Rotation().TransformVector(m_offset); }
        VQ::Transform Transform() const { return VQ::Transform::CreateFromQuaternionAndTranslation(Rotation(), Translation()); }
    };

    struct CameraProps
    {
        std::function<float()> m_rotateSmoothnessFn;
        std::function<float()> m_translateSmoothnessFn;
        std::function<bool()> m_rotateSmoothingEnabledFn;
        std::function<bool()> m_translateSmoothingEnabledFn;
    };

    //! Angles in radians; for a camera rotation x is the pitch and z the yaw.
    VQ::Vector3 EulerAngles(const VQ::Matrix3x3& orientation);
    //! The roll is dropped; the offset becomes zero.
    void UpdateCameraFromTransform(Camera& camera, const VQ::Transform& transform);
    void UpdateCameraFromTranslationAndRotation(Camera& camera, const VQ::Vector3& translation, const VQ::Vector3& eulerAngles);
    //! Keeps the camera's position and rotation.
    void MovePivotKeepingPosition(Camera& camera, const VQ::Vector3& pivot);

    //! The fraction of the remaining distance left after one frame, within [0, 1].
    float SmoothValueTime(float smoothness, float deltaTime);
    float SmoothValue(float value, float target, float time);
    float SmoothValue(float value, float target, float smoothness, float deltaTime);
    //! Yaw takes the short way round; the props' four functions must be set.
    Camera SmoothCamera(const Camera& currentCamera, const Camera& targetCamera, const CameraProps& cameraProps, float deltaTime);

    class CameraInput
    {
    public:
        enum class Activation
        {
            Idle,
            Beginning,
            Active,
            Ending,
        };

        virtual ~CameraInput() = default;

        virtual bool HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float scrollDelta) = 0;
        virtual Camera StepCamera(const Camera& targetCamera, const ScreenVector& cursorDelta, float scrollDelta, float deltaTime) = 0;
        virtual bool Exclusive() const { return false; }

        bool Beginning() const { return m_activation == Activation::Beginning; }
        bool Ending() const { return m_activation == Activation::Ending; }
        bool Idle() const { return m_activation == Activation::Idle; }
        bool Active() const { return m_activation == Activation::Active; }
        Activation GetActivation() const { return m_activation; }

        void SetActivationBeganFn(std::function<void()> fn) { m_activationBeganFn = std::move(fn); }
        void SetActivationEndedFn(std::function<void()> fn) { m_activationEndedFn = std::move(fn); }

    protected:
        //! For subclasses: start or end an activation; Active and Idle are set by Cameras.
        void BeginActivation() { m_activation = Activation::Beginning; }
        void EndActivation() { m_activation = Activation::Ending; }

    private:
        friend class Cameras;

        virtual void ResetImpl() {}
        void RunBegan() const;
        void RunEnded() const;

        Activation m_activation = Activation::Idle;
        //! While its activation-began callback runs.
        bool m_announcingBegan = false;
        std::function<void()> m_activationBeganFn;
        std::function<void()> m_activationEndedFn;
    };

    class Cameras
    {
    public:
        Cameras() = default;
        ~Cameras();

        //! False when the input is already held, or is empty.
        bool AddCamera(std::shared_ptr<CameraInput> cameraInput);
        bool AddCameras(const std::vector<std::shared_ptr<CameraInput>>& cameraInputs);
        bool RemoveCamera(const std::shared_ptr<CameraInput>& cameraInput);
        bool RemoveCameras(const std::vector<std::shared_ptr<CameraInput>>& cameraInputs);
        //! Ends every active input.
        void Reset();
        void Clear();
        bool Exclusive() const;

        //! Every input sees the event once; true when any handled it.
        bool HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float scrollDelta);
        Camera StepCamera(const Camera& targetCamera, const ScreenVector& cursorDelta, float scrollDelta, float deltaTime);

        const std::vector<std::shared_ptr<CameraInput>>& GetActiveCameraInputs() const { return m_activeCameraInputs; }
        const std::vector<std::shared_ptr<CameraInput>>& GetIdleCameraInputs() const { return m_idleCameraInputs; }

    private:
        //! Reset's walk; false when a callback destroyed the cameras.
        bool EndActiveInputs();

        std::vector<std::shared_ptr<CameraInput>> m_activeCameraInputs;
        std::vector<std::shared_ptr<CameraInput>> m_idleCameraInputs;
        //! The owner may let the cameras go from inside an input's callback: the calls under way learn it here.
        bool* m_destroyedWhileCalling = nullptr;
    };

    class CameraSystem
    {
    public:
        CameraSystem() = default;
        ~CameraSystem();

        bool HandleEvents(const InputState& state);
        //! Consumes the motion and scroll deltas of the frame.
        Camera StepCamera(const Camera& targetCamera, float deltaTime);

        Cameras m_cameras;

    private:
        ScreenVector CursorDelta() const;

        ScreenVector m_motionDelta;
        std::optional<ScreenPoint> m_lastCursorPosition;
        std::optional<ScreenPoint> m_currentCursorPosition;
        bool m_capturingCursor = false;
        float m_scrollDelta = 0.0f;
        bool m_handlingEvents = false;
        //! As for the cameras: an input's call may let the system go.
        bool* m_destroyedWhileCalling = nullptr;
    };
} // namespace VqFramework
