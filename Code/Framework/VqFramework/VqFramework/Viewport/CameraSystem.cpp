#include <VqFramework/Viewport/CameraSystem.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <algorithm>
#include <cmath>

namespace VqFramework
{
    VQ_CVAR(bool, ed_cameraSystemUseCursor, true, nullptr, VQ::ConsoleFunctorFlags::Null,
        "Should the camera use cursor absolute positions or motion deltas");

    namespace
    {
        constexpr float Pi = 3.1415927f;
        constexpr float TwoPi = 6.2831855f;
        constexpr float HalfPi = 1.5707964f;

        bool IsFinite(const Camera& camera)
        {
            return camera.m_pivot.IsFinite() && camera.m_offset.IsFinite() && std::isfinite(camera.m_yaw) && std::isfinite(camera.m_pitch);
        }

        //! Into [0, 2 pi). A yaw a turn or more below zero stays negative through fmod: the two yaws could then lie
        //! nearly two turns apart, more than the one turn the short-way test brings back.
        float WrapYaw(float yaw)
        {
            const float wrapped = std::fmod(yaw + TwoPi, TwoPi);
            return wrapped < 0.0f ? wrapped + TwoPi : wrapped;
        }

        bool Holds(const std::vector<std::shared_ptr<CameraInput>>& inputs, const std::shared_ptr<CameraInput>& input)
        {
            return std::find(inputs.begin(), inputs.end(), input) != inputs.end();
        }

        //! Order-breaking removal: swap with the last and drop it.
        void SwapAndDrop(std::vector<std::shared_ptr<CameraInput>>& inputs, std::size_t index)
        {
            std::swap(inputs[index], inputs.back());
            inputs.pop_back();
        }
    } // namespace

    VQ::Quaternion Camera::Rotation() const { return VQ::Quaternion::CreateRotationZ(m_yaw) * VQ::Quaternion::CreateRotationX(m_pitch); }

    VQ::Vector3 EulerAngles(const VQ::Matrix3x3& orientation)
    {
        const float s = orientation.GetElement(2, 1);
        if (s < 1.0f)
        {
            if (s > -1.0f)
            {
                return VQ::Vector3(std::asin(s), std::atan2(-orientation.GetElement(2, 0), orientation.GetElement(2, 2)),
                    std::atan2(-orientation.GetElement(0, 1), orientation.GetElement(1, 1)));
            }
            return VQ::Vector3(-HalfPi, 0.0f, -std::atan2(orientation.GetElement(0, 2), orientation.GetElement(0, 0)));
        }
        return VQ::Vector3(HalfPi, 0.0f, std::atan2(orientation.GetElement(0, 2), orientation.GetElement(0, 0)));
    }

    void UpdateCameraFromTransform(Camera& camera, const VQ::Transform& transform)
    {
        // The angles come from the rotation alone: a scale would stretch the sine the pitch is read from, and from a
        // scale above one on it would tip the camera into the straight-up case.
        UpdateCameraFromTranslationAndRotation(
            camera, transform.GetTranslation(), EulerAngles(VQ::Matrix3x3::CreateFromQuaternion(transform.GetRotation())));
    }

    void UpdateCameraFromTranslationAndRotation(Camera& camera, const VQ::Vector3& translation, const VQ::Vector3& eulerAngles)
    {
        camera.m_pitch = eulerAngles.GetX();
        camera.m_yaw = eulerAngles.GetZ();
        camera.m_pivot = translation;
        camera.m_offset = VQ::Vector3::CreateZero();
    }

    void MovePivotKeepingPosition(Camera& camera, const VQ::Vector3& pivot)
    {
        const VQ::Vector3 shift = pivot - camera.m_pivot;
        camera.m_offset = camera.m_offset - camera.Rotation().GetInverseFull().TransformVector(shift);
        camera.m_pivot = pivot;
    }

    float SmoothValueTime(float smoothness, float deltaTime)
    {
        // The fraction stays within [0, 1], or the visible camera would leave the way between where it was and the
        // target: a frame time below 0 gives more than 1, and a smoothness or time that is no number (or 2^smoothness
        // overflowing against a time of 0) gives no number, which each later frame would mix in again. Such a frame
        // goes to the target.
        const float time = std::exp2(-std::exp2(smoothness) * deltaTime);
        return std::isnan(time) ? 0.0f : std::min(time, 1.0f);
    }

    float SmoothValue(float value, float target, float time) { return value + (target - value) * time; }

    float SmoothValue(float value, float target, float smoothness, float deltaTime)
    {
        return SmoothValue(value, target, SmoothValueTime(smoothness, deltaTime));
    }

    Camera SmoothCamera(const Camera& currentCamera, const Camera& targetCamera, const CameraProps& cameraProps, float deltaTime)
    {
        float targetYaw = WrapYaw(targetCamera.m_yaw);
        const float currentYaw = WrapYaw(currentCamera.m_yaw);
        if (std::fabs(targetYaw - currentYaw) >= Pi)
        {
            targetYaw += targetYaw > currentYaw ? -TwoPi : TwoPi;
        }

        Camera camera;
        if (cameraProps.m_rotateSmoothingEnabledFn())
        {
            const float t = SmoothValueTime(cameraProps.m_rotateSmoothnessFn(), deltaTime);
            camera.m_pitch = targetCamera.m_pitch + (currentCamera.m_pitch - targetCamera.m_pitch) * t;
            camera.m_yaw = targetYaw + (currentYaw - targetYaw) * t;
        }
        else
        {
            camera.m_pitch = targetCamera.m_pitch;
            camera.m_yaw = targetYaw;
        }

        if (cameraProps.m_translateSmoothingEnabledFn())
        {
            const float t = SmoothValueTime(cameraProps.m_translateSmoothnessFn(), deltaTime);
            camera.m_pivot = targetCamera.m_pivot + (currentCamera.m_pivot - targetCamera.m_pivot) * t;
            camera.m_offset = targetCamera.m_offset + (currentCamera.m_offset - targetCamera.m_offset) * t;
        }
        else
        {
            camera.m_pivot = targetCamera.m_pivot;
            camera.m_offset = targetCamera.m_offset;
        }
        return camera;
    }

    // Both run as copies: a callback may set the input's callbacks again, its own included.
    void CameraInput::RunBegan() const
    {
        if (const std::function<void()> began = m_activationBeganFn)
        {
            began();
        }
    }

    void CameraInput::RunEnded() const
    {
        if (const std::function<void()> ended = m_activationEndedFn)
        {
            ended();
        }
    }

    Cameras::~Cameras()
    {
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileCalling);
    }

    bool Cameras::AddCamera(std::shared_ptr<CameraInput> cameraInput)
    {
        // Every pass calls into each held input, so an empty one is no input at all.
        if (!cameraInput || Holds(m_activeCameraInputs, cameraInput) || Holds(m_idleCameraInputs, cameraInput))
        {
            return false;
        }
        m_idleCameraInputs.push_back(std::move(cameraInput));
        return true;
    }

    bool Cameras::AddCameras(const std::vector<std::shared_ptr<CameraInput>>& cameraInputs)
    {
        bool all = true;
        for (const auto& input : cameraInputs)
        {
            all = AddCamera(input) && all;
        }
        return all;
    }

    bool Cameras::RemoveCamera(const std::shared_ptr<CameraInput>& cameraInput)
    {
        if (const auto idle = std::find(m_idleCameraInputs.begin(), m_idleCameraInputs.end(), cameraInput); idle != m_idleCameraInputs.end())
        {
            SwapAndDrop(m_idleCameraInputs, std::size_t(idle - m_idleCameraInputs.begin()));
            return true;
        }
        if (const auto active = std::find(m_activeCameraInputs.begin(), m_activeCameraInputs.end(), cameraInput);
            active != m_activeCameraInputs.end())
        {
            // Out of the lists before its callback runs: an owner that removes it from there finds it gone
            // instead of ending it a second time.
            const std::shared_ptr<CameraInput> input = *active;
            SwapAndDrop(m_activeCameraInputs, std::size_t(active - m_activeCameraInputs.begin()));
            input->RunEnded();
            input->m_activation = CameraInput::Activation::Idle;
            input->ResetImpl();
            return true;
        }
        return false;
    }

    bool Cameras::RemoveCameras(const std::vector<std::shared_ptr<CameraInput>>& cameraInputs)
    {
        bool all = true;
        for (const auto& input : cameraInputs)
        {
            all = RemoveCamera(input) && all;
        }
        return all;
    }

    void Cameras::Reset()
    {
        EndActiveInputs();
    }

    // GCC sees the watch's address left in the cameras on the way out after a callback destroyed them; they are
    // gone then, and nothing reads it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
    bool Cameras::EndActiveInputs()
    {
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        while (!m_activeCameraInputs.empty())
        {
            // Moved to the idle inputs before its callback runs, so that the callback may remove it (or
            // another) without this walk dropping an input it never ended.
            const std::shared_ptr<CameraInput> input = m_activeCameraInputs.front();
            m_idleCameraInputs.push_back(input);
            SwapAndDrop(m_activeCameraInputs, 0);
            input->RunEnded();
            input->m_activation = CameraInput::Activation::Idle;
            input->ResetImpl();
            if (watch.Destroyed())
            {
                return false;
            }
        }
        return true;
    }
#pragma GCC diagnostic pop

    void Cameras::Clear()
    {
        if (!EndActiveInputs())
        {
            return;
        }
        VQ_Assert(m_activeCameraInputs.empty(), "Active Camera Inputs is not empty");
        m_idleCameraInputs.clear();
    }

    bool Cameras::Exclusive() const
    {
        return std::any_of(m_activeCameraInputs.begin(), m_activeCameraInputs.end(), [](const auto& input) { return input->Exclusive(); });
    }

    bool Cameras::HandleEvents(const InputState& state, const ScreenVector& cursorDelta, float scrollDelta)
    {
        // Copies: an input (a custom one) may add or remove inputs, itself included, while it
        // is called; the walk goes on with those held when it began, each kept alive by the copy.
        const std::vector<std::shared_ptr<CameraInput>> active = m_activeCameraInputs;
        const std::vector<std::shared_ptr<CameraInput>> idle = m_idleCameraInputs;
        bool handling = false;
        for (const auto& input : active)
        {
            handling = input->HandleEvents(state, cursorDelta, scrollDelta) || handling;
        }
        for (const auto& input : idle)
        {
            handling = input->HandleEvents(state, cursorDelta, scrollDelta) || handling;
        }
        return handling;
    }

    Camera Cameras::StepCamera(const Camera& targetCamera, const ScreenVector& cursorDelta, float scrollDelta, float deltaTime)
    {
        for (std::size_t i = 0; i < m_idleCameraInputs.size();)
        {
            CameraInput& input = *m_idleCameraInputs[i];
            if (input.Beginning())
            {
                const bool blocked = Exclusive() || (input.Exclusive() && !m_activeCameraInputs.empty());
                if (!blocked)
                {
                    m_activeCameraInputs.push_back(m_idleCameraInputs[i]);
                    SwapAndDrop(m_idleCameraInputs, i);
                    continue;
                }
                input.m_activation = CameraInput::Activation::Idle;
            }
            else if (!input.Idle())
            {
                input.m_activation = CameraInput::Activation::Idle;
            }
            ++i;
        }

        if (m_activeCameraInputs.empty())
        {
            return targetCamera;
        }

        Camera nextCamera = targetCamera;
        // An input's own step (a custom one) may let the owner destroy the cameras, as a callback may.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        const std::vector<std::shared_ptr<CameraInput>> stepping = m_activeCameraInputs;
        for (const auto& input : stepping)
        {
            if (watch.Destroyed())
            {
                return nextCamera;
            }
            // An earlier step may have removed (ended and reset) this input: it no longer moves the camera.
            if (!Holds(m_activeCameraInputs, input))
            {
                continue;
            }
            const Camera stepped = input->StepCamera(nextCamera, cursorDelta, scrollDelta, deltaTime);
            // A tuning value or an event beyond the numbers gives a camera of no numbers or at infinity. Each step
            // starts from the last camera, so it would stay there for good: that input's step is dropped instead.
            if (IsFinite(stepped))
            {
                nextCamera = stepped;
            }
        }

        if (watch.Destroyed())
        {
            return nextCamera;
        }
        for (std::size_t i = 0; i < m_activeCameraInputs.size();)
        {
            // The owner's callbacks may remove inputs: the input is held through them and
            // found again afterwards; whatever then stands at this index is visited next.
            const std::shared_ptr<CameraInput> input = m_activeCameraInputs[i];
            if (input->Ending())
            {
                // Among the idle inputs before its callback runs: a removal from inside it then ends nothing
                // a second time, and whatever then stands at this index is visited next.
                m_idleCameraInputs.push_back(input);
                SwapAndDrop(m_activeCameraInputs, i);
                input->RunEnded();
                input->m_activation = CameraInput::Activation::Idle;
                if (watch.Destroyed())
                {
                    return nextCamera;
                }
                continue;
            }
            if (input->Beginning() && !input->m_announcingBegan)
            {
                // The callback may step the cameras again, and that step finds the input still beginning: the
                // activation is announced once all the same.
                input->m_announcingBegan = true;
                input->RunBegan();
                input->m_announcingBegan = false;
                if (watch.Destroyed())
                {
                    return nextCamera;
                }
            }
            if (Holds(m_activeCameraInputs, input))
            {
                input->m_activation = CameraInput::Activation::Active;
            }
            if (i < m_activeCameraInputs.size() && m_activeCameraInputs[i] == input)
            {
                ++i;
            }
        }
        return nextCamera;
    }

    CameraSystem::~CameraSystem()
    {
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileCalling);
    }

    ScreenVector CameraSystem::CursorDelta() const
    {
        if (!ed_cameraSystemUseCursor)
        {
            return m_motionDelta;
        }
        if (m_currentCursorPosition && m_lastCursorPosition)
        {
            return *m_currentCursorPosition - *m_lastCursorPosition;
        }
        return ScreenVector{};
    }

    bool CameraSystem::HandleEvents(const InputState& state)
    {
        if (const auto* horizontal = std::get_if<HorizontalMotionEvent>(&state.m_inputEvent))
        {
            m_motionDelta.m_x = horizontal->m_delta;
        }
        else if (const auto* vertical = std::get_if<VerticalMotionEvent>(&state.m_inputEvent))
        {
            m_motionDelta.m_y = vertical->m_delta;
        }
        else if (const auto* cursor = std::get_if<CursorEvent>(&state.m_inputEvent))
        {
            m_currentCursorPosition = cursor->m_position;
            m_capturingCursor = cursor->m_captured;
        }
        else if (const auto* scroll = std::get_if<ScrollEvent>(&state.m_inputEvent))
        {
            m_scrollDelta = scroll->m_delta;
        }
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        const bool handling = m_cameras.HandleEvents(state, CursorDelta(), m_scrollDelta);
        if (!watch.Destroyed())
        {
            m_handlingEvents = handling;
        }
        return handling;
    }

    Camera CameraSystem::StepCamera(const Camera& targetCamera, float deltaTime)
    {
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        const Camera nextCamera = m_cameras.StepCamera(targetCamera, CursorDelta(), m_scrollDelta, deltaTime);
        if (watch.Destroyed())
        {
            return nextCamera;
        }
        if (m_capturingCursor)
        {
            m_currentCursorPosition = m_lastCursorPosition;
        }
        else if (m_currentCursorPosition)
        {
            m_lastCursorPosition = m_currentCursorPosition;
        }
        m_motionDelta = ScreenVector{};
        m_scrollDelta = 0.0f;
        return nextCamera;
    }
} // namespace VqFramework
