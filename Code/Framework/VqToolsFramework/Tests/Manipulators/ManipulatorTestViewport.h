#pragma once
// The viewport host a manipulator test talks to: it answers one viewport id
// with a camera and grid and angle snapping settings that the test sets.
// The default camera stands 10 units in front of the origin along -y and
// looks along +y, so that the screen-size factor at the origin is 1.

#include <VqToolsFramework/Viewport/ViewportMessages.h>

namespace UnitTest
{
    class ManipulatorTestViewport
        : public VqToolsFramework::ViewportInteraction::ViewportInteractionRequestBus::Handler
        , public VqToolsFramework::ViewportInteraction::ViewportSettingsRequestBus::Handler
    {
    public:
        explicit ManipulatorTestViewport(int viewportId = 0)
        {
            m_camera.m_position = VQ::Vector3(0.0f, -10.0f, 0.0f);
            m_camera.m_nearClip = 0.1f;
            m_camera.m_farClip = 1000.0f;
            VqToolsFramework::ViewportInteraction::ViewportInteractionRequestBus::Handler::BusConnect(viewportId);
            VqToolsFramework::ViewportInteraction::ViewportSettingsRequestBus::Handler::BusConnect(viewportId);
        }
        ~ManipulatorTestViewport() override
        {
            VqToolsFramework::ViewportInteraction::ViewportInteractionRequestBus::Handler::BusDisconnect();
            VqToolsFramework::ViewportInteraction::ViewportSettingsRequestBus::Handler::BusDisconnect();
        }

        //! The ray of every screen point is m_ray.
        VqToolsFramework::ViewportInteraction::ProjectedViewportRay ViewportScreenToWorldRay(const VqFramework::ScreenPoint&) override
        {
            return m_ray;
        }
        VqFramework::CameraState GetCameraState() override { return m_camera; }

        bool GridSnappingEnabled() const override { return m_gridSnapping; }
        float GridSize() const override { return m_gridSize; }
        bool ShowGrid() const override { return m_showGrid; }
        bool AngleSnappingEnabled() const override { return m_angleSnapping; }
        float AngleStep() const override { return m_angleStep; }
        float ManipulatorLineBoundWidth() const override { return 0.1f; }
        float ManipulatorCircleBoundWidth() const override { return 0.1f; }

        VqFramework::CameraState m_camera;
        VqToolsFramework::ViewportInteraction::ProjectedViewportRay m_ray{ VQ::Vector3(0.0f, -10.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f) };
        bool m_gridSnapping = false;
        float m_gridSize = 1.0f;
        bool m_showGrid = false;
        bool m_angleSnapping = false;
        float m_angleStep = 15.0f;
    };
} // namespace UnitTest
