#pragma once
// A paintable component stand-in: records the brush events at its address,
// runs the point lookup over its probe points during the call (the lookup
// refers to the brush's stamps and is valid only then) and keeps the blend
// and smoothing functions, which own what they use.

#include <VqFramework/PaintBrush/PaintBrushNotificationBus.h>

#include <string>
#include <vector>

namespace VqFrameworkTest
{
    struct PaintableRecorder : VqFramework::PaintBrushNotificationBus::MultiHandler
    {
        explicit PaintableRecorder(const VQ::EntityComponentIdPair& address) { BusConnect(address); }
        ~PaintableRecorder() override { BusDisconnect(); }

        void OnPaintModeEntered() override { m_events.push_back("entered"); }
        void OnPaintModeExited() override { m_events.push_back("exited"); }
        void OnBrushStrokeStarted(const VQ::Color&) override { m_events.push_back("started"); }
        void OnBrushStrokeFinished() override { m_events.push_back("finished"); }
        void OnPaintStamps(const VQ::Color&, const VQ::Aabb& dirtyArea, PointsInStrokeFn& points, BlendFn& blend) override
        {
            m_events.push_back("paint");
            m_dirtyArea = dirtyArea;
            points(m_probePoints, m_validPoints, m_opacities);
            m_blend = blend;
        }
        VQ::Color OnEyedropperSample(const VQ::Vector3& center) const override
        {
            return VQ::Color(center.GetX(), center.GetY(), center.GetZ(), 1.0f);
        }
        void OnSmoothStamps(const VQ::Color&, const VQ::Aabb& dirtyArea, PointsInStrokeFn& points, VQStd::span<const VQ::Vector3> offsets,
            SmoothingFn& smooth) override
        {
            m_events.push_back("smooth");
            m_dirtyArea = dirtyArea;
            points(m_probePoints, m_validPoints, m_opacities);
            m_offsets.assign(offsets.begin(), offsets.end());
            m_smooth = smooth;
        }

        std::vector<std::string> m_events;
        VQ::Aabb m_dirtyArea = VQ::Aabb::CreateNull();
        std::vector<VQ::Vector3> m_probePoints;
        std::vector<VQ::Vector3> m_validPoints;
        std::vector<float> m_opacities;
        BlendFn m_blend;
        SmoothingFn m_smooth;
        std::vector<VQ::Vector3> m_offsets;
    };
} // namespace VqFrameworkTest
