#include <VqFramework/PaintBrush/PaintBrush.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace VqFramework
{
    namespace
    {
        //! Blends towards `target` and keeps the result a valid value.
        float BlendTowards(float baseValue, float target, float opacity) { return std::clamp(std::lerp(baseValue, target, opacity), 0.0f, 1.0f); }

        //! Tells the news handler by handler while it still holds: a listener may switch the brush back, or
        //! destroy it, and the listeners still to come are then not told what is no longer so.
        template<class Holds, class News>
        void TellWhile(VQ::EntityComponentIdPair address, const Holds& holds, const News& news)
        {
            PaintBrushNotificationBus::Event(address,
                [&holds, &news](PaintBrushNotifications* handler)
                {
                    if (holds())
                    {
                        news(*handler);
                    }
                });
        }
    } // namespace

    PaintBrush::PaintBrush(const VQ::EntityComponentIdPair& entityComponentIdPair)
        : m_ownerEntityComponentId(entityComponentIdPair)
    {
    }

    PaintBrush::~PaintBrush()
    {
        // A listener of the closing news may begin a stroke or paint mode again; the brush is going all the same,
        // and the component has to be left with both closed.
        m_closing = true;
        if (m_isInBrushStroke)
        {
            EndBrushStroke();
        }
        if (m_isInPaintMode)
        {
            EndPaintMode();
        }
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileNotifying);
    }

    void PaintBrush::BeginPaintMode()
    {
        VQ_Assert(!m_isInPaintMode, "BeginPaintMode() called on a brush that's already in paint mode.");
        VQ_Assert(!m_closing, "BeginPaintMode() called on a brush that is being destroyed.");
        if (m_isInPaintMode || m_closing)
        {
            return;
        }
        m_isInPaintMode = true;
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileNotifying);
        TellWhile(
            m_ownerEntityComponentId, [this, &watch] { return !watch.Destroyed() && m_isInPaintMode; },
            [](PaintBrushNotifications& handler) { handler.OnPaintModeEntered(); });
    }

    void PaintBrush::EndPaintMode()
    {
        VQ_Assert(!m_isInBrushStroke, "EndPaintMode() called while a brush stroke is still active.");
        VQ_Assert(m_isInPaintMode, "EndPaintMode() called on a brush that isn't in paint mode.");
        if (m_isInBrushStroke || !m_isInPaintMode)
        {
            return;
        }
        m_isInPaintMode = false;
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileNotifying);
        TellWhile(
            m_ownerEntityComponentId, [this, &watch] { return !watch.Destroyed() && !m_isInPaintMode; },
            [](PaintBrushNotifications& handler) { handler.OnPaintModeExited(); });
    }

    void PaintBrush::BeginBrushStroke(const PaintBrushSettings& brushSettings)
    {
        VQ_Assert(m_isInPaintMode, "BeginBrushStroke() called on a brush that isn't in paint mode.");
        VQ_Assert(!m_isInBrushStroke, "BeginBrushStroke() called on a brush that's already in a brush stroke.");
        VQ_Assert(!m_closing, "BeginBrushStroke() called on a brush that is being destroyed.");
        if (!m_isInPaintMode || m_isInBrushStroke || m_closing)
        {
            return;
        }
        m_isInBrushStroke = true;
        m_restartTracking = true;
        ++m_strokesBegun;
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileNotifying);
        const VQ::Color color = brushSettings.GetColor();
        TellWhile(
            m_ownerEntityComponentId, [this, &watch] { return !watch.Destroyed() && m_isInBrushStroke; },
            [&color](PaintBrushNotifications& handler) { handler.OnBrushStrokeStarted(color); });
    }

    void PaintBrush::EndBrushStroke()
    {
        VQ_Assert(m_isInPaintMode, "EndBrushStroke() called on a brush that isn't in paint mode.");
        VQ_Assert(m_isInBrushStroke, "EndBrushStroke() called on a brush that isn't in a brush stroke.");
        if (!m_isInPaintMode || !m_isInBrushStroke)
        {
            return;
        }
        m_isInBrushStroke = false;
        m_restartTracking = false;
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileNotifying);
        TellWhile(
            m_ownerEntityComponentId, [this, &watch] { return !watch.Destroyed() && !m_isInBrushStroke; },
            [](PaintBrushNotifications& handler) { handler.OnBrushStrokeFinished(); });
    }

    void PaintBrush::CalculateBrushStampCentersAndStrokeRegion(
        const VQ::Vector3& brushCenter, const PaintBrushSettings& brushSettings, std::vector<VQ::Vector3>& brushStamps, VQ::Aabb& strokeRegion)
    {
        const VQ::Vector3 center = OptionallyAdjustTo2D(brushCenter);
        brushStamps.clear();
        strokeRegion = VQ::Aabb::CreateNull();
        // A position that is not finite (a ray that missed) is no place to paint and would
        // spoil the track: the move is ignored.
        if (!center.IsFinite())
        {
            return;
        }

        // Negative sizes or distances (written past the setters) would never
        // advance the track; they stamp nothing, as zero does.
        const float size = brushSettings.GetSize();
        if (!(brushSettings.GetColor().GetA() > 0.0f) || !(brushSettings.GetFlowPercent() > 0.0f) ||
            !(brushSettings.GetDistancePercent() > 0.0f) || !(size > 0.0f))
        {
            return;
        }
        const float stampDistance = (brushSettings.GetDistancePercent() / 100.0f) * size;

        if (m_restartTracking)
        {
            brushStamps.push_back(center);
            m_lastBrushCenter = center;
            m_distanceSinceLastDraw = 0.0f;
            m_restartTracking = false;
        }

        float travelled = (m_lastBrushCenter - center).GetLength() + m_distanceSinceLastDraw;
        // Along a move needing more stamps than this the leftover distance could stop shrinking
        // in float (the walk would never end) and the stamps would not fit in memory: such a
        // jump starts a new track where the brush now is, as a reset of the tracking would.
        if (!(double(travelled) / double(stampDistance) <= double(MaxStampsPerMove)))
        {
            brushStamps.push_back(center);
            m_lastBrushCenter = center;
            travelled = 0.0f;
        }
        const VQ::Vector3 direction = (center - m_lastBrushCenter).GetNormalizedSafe(0.001f);
        if (travelled >= stampDistance)
        {
            m_lastBrushCenter = m_lastBrushCenter + direction * (stampDistance - m_distanceSinceLastDraw);
            brushStamps.push_back(m_lastBrushCenter);
            m_distanceSinceLastDraw = 0.0f;
            travelled -= stampDistance;
            while (travelled >= stampDistance)
            {
                m_lastBrushCenter = m_lastBrushCenter + direction * stampDistance;
                brushStamps.push_back(m_lastBrushCenter);
                travelled -= stampDistance;
            }
        }
        m_distanceSinceLastDraw = travelled;
        m_lastBrushCenter = center;

        if (!brushStamps.empty())
        {
            const VQ::Vector3 halfSize(size * 0.5f);
            for (const VQ::Vector3& stamp : { brushStamps.front(), brushStamps.back() })
            {
                strokeRegion.AddAabb(VQ::Aabb::CreateFromMinMax(stamp - halfSize, stamp + halfSize));
            }
        }
    }

    void PaintBrush::CalculatePointsInBrush(const PaintBrushSettings& brushSettings, const std::vector<VQ::Vector3>& brushStamps,
        VQStd::span<const VQ::Vector3> points, std::vector<VQ::Vector3>& validPoints, std::vector<float>& opacities)
    {
        validPoints.clear();
        opacities.clear();
        validPoints.reserve(points.size());
        opacities.reserve(points.size());
        const float radius = brushSettings.GetSize() * 0.5f;
        // A brush without a positive size covers nothing; its falloff would divide by the radius and make every
        // point on a stamp fully painted.
        if (brushStamps.empty() || !(radius > 0.0f))
        {
            return;
        }
        const float hardness = brushSettings.GetHardnessPercent() / 100.0f;
        const float radiusSq = radius * radius;
        const float flow = brushSettings.GetFlowPercent() / 100.0f;
        const float falloffScale = hardness < 1.0f ? 1.0f / (1.0f - hardness) : 0.0f;

        for (const VQ::Vector3& point : points)
        {
            const VQ::Vector3 flat = OptionallyAdjustTo2D(point);
            float opacity = 0.0f;
            for (const VQ::Vector3& stamp : brushStamps)
            {
                const float distanceSq = (stamp - flat).GetLengthSq();
                // Asked this way round so that a point with no place (a NaN coordinate) lies in no stamp: its
                // NaN opacity would otherwise pass the limit below as full opacity.
                if (!(distanceSq <= radiusSq))
                {
                    continue;
                }
                const float t = std::max(std::sqrt(distanceSq) / radius - hardness, 0.0f) * falloffScale;
                const float stampOpacity = ((2.0f * t - 3.0f) * t * t + 1.0f) * flow;
                // A hardness or flow read past the setters as no number makes this NaN, which the limit below
                // would pass as full opacity: such a stamp paints nothing, as one without flow does.
                if (!(stampOpacity > 0.0f))
                {
                    continue;
                }
                opacity = std::min(1.0f, (1.0f - opacity) * stampOpacity + opacity);
            }
            if (opacity > 0.0f)
            {
                validPoints.push_back(point);
                opacities.push_back(opacity);
            }
        }
    }

    PaintBrushNotifications::BlendFn PaintBrush::GetBlendFunction(PaintBrushBlendMode blendMode)
    {
        using Mode = PaintBrushBlendMode;
        switch (blendMode)
        {
        case Mode::Normal:
            return [](float b, float i, float o) { return BlendTowards(b, i, o); };
        case Mode::Add:
            return [](float b, float i, float o) { return BlendTowards(b, b + i, o); };
        case Mode::Subtract:
            return [](float b, float i, float o) { return BlendTowards(b, b - i, o); };
        case Mode::Multiply:
            return [](float b, float i, float o) { return BlendTowards(b, b * i, o); };
        case Mode::Screen:
            return [](float b, float i, float o) { return BlendTowards(b, 1.0f - (1.0f - b) * (1.0f - i), o); };
        case Mode::Darken:
            return [](float b, float i, float o) { return BlendTowards(b, std::min(b, i), o); };
        case Mode::Lighten:
            return [](float b, float i, float o) { return BlendTowards(b, std::max(b, i), o); };
        case Mode::Average:
            return [](float b, float i, float o) { return BlendTowards(b, (b + i) * 0.5f, o); };
        case Mode::Overlay:
            return [](float b, float i, float o)
            { return BlendTowards(b, b < 0.5f ? 2.0f * b * i : 1.0f - 2.0f * (1.0f - b) * (1.0f - i), o); };
        }
        VQ_Assert(false, "Unknown PaintBrushBlendMode type: %u", static_cast<unsigned>(blendMode));
        return {};
    }

    std::vector<float> PaintBrush::CalculateGaussianWeights(size_t smoothingRadius)
    {
        const int radius = int(smoothingRadius);
        const float sigma = std::max(float(smoothingRadius) / 3.0f, 1.0f);
        const float exponentScale = -1.0f / (2.0f * sigma * sigma);
        const float normalisation = 1.0f / (6.2831855f * sigma * sigma);
        std::vector<float> weights;
        weights.reserve(size_t(2 * radius + 1) * size_t(2 * radius + 1));
        for (int y = -radius; y <= radius; ++y)
        {
            for (int x = -radius; x <= radius; ++x)
            {
                weights.push_back(std::exp(float(x * x + y * y) * exponentScale) * normalisation);
            }
        }
        const float sum = std::accumulate(weights.begin(), weights.end(), 0.0f);
        for (float& weight : weights)
        {
            weight /= sum;
        }
        return weights;
    }

    bool PaintBrush::StampsOfStroke(const char* operation, const VQ::Vector3& brushCenter, const PaintBrushSettings& brushSettings,
        std::vector<VQ::Vector3>& stamps, VQ::Aabb& strokeRegion)
    {
        VQ_Assert(m_isInPaintMode, "%s() called on a brush that isn't in paint mode.", operation);
        VQ_Assert(m_isInBrushStroke, "%s() called on a brush that isn't in a brush stroke.", operation);
        if (!m_isInPaintMode || !m_isInBrushStroke)
        {
            return false;
        }
        CalculateBrushStampCentersAndStrokeRegion(brushCenter, brushSettings, stamps, strokeRegion);
        return !stamps.empty();
    }

    PaintBrushNotifications::PointsInStrokeFn PaintBrush::PointsInStroke(
        const PaintBrushSettings& brushSettings, const std::vector<VQ::Vector3>& stamps)
    {
        // Called during the notification only, while the settings and stamps are alive.
        return [&brushSettings, &stamps](VQStd::span<const VQ::Vector3> points, std::vector<VQ::Vector3>& validPoints, std::vector<float>& opacities)
        { CalculatePointsInBrush(brushSettings, stamps, points, validPoints, opacities); };
    }

    template<class Handing>
    void PaintBrush::HandStamps(const Handing& handing)
    {
        // A listener may end the stroke (and begin another) or destroy the brush: the listeners after it have
        // then heard the stroke finish, and stamps handed to them would paint outside it.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileNotifying);
        const VQ::u64 stroke = m_strokesBegun;
        TellWhile(
            m_ownerEntityComponentId, [this, &watch, stroke] { return !watch.Destroyed() && m_isInBrushStroke && m_strokesBegun == stroke; },
            handing);
    }

    void PaintBrush::PaintToLocation(const VQ::Vector3& brushCenter, const PaintBrushSettings& brushSettings)
    {
        std::vector<VQ::Vector3> stamps;
        VQ::Aabb strokeRegion;
        if (!StampsOfStroke("PaintToLocation", brushCenter, brushSettings, stamps, strokeRegion))
        {
            return;
        }
        PaintBrushNotifications::PointsInStrokeFn pointsInStroke = PointsInStroke(brushSettings, stamps);
        PaintBrushNotifications::BlendFn blend = GetBlendFunction(brushSettings.GetBlendMode());
        if (!blend)
        {
            // An unknown mode (reported above): the component would call the empty function.
            return;
        }
        const VQ::Color color = brushSettings.GetColor();
        HandStamps([&](PaintBrushNotifications& handler) { handler.OnPaintStamps(color, strokeRegion, pointsInStroke, blend); });
    }

    void PaintBrush::SmoothToLocation(const VQ::Vector3& brushCenter, const PaintBrushSettings& brushSettings)
    {
        std::vector<VQ::Vector3> stamps;
        VQ::Aabb strokeRegion;
        if (!StampsOfStroke("SmoothToLocation", brushCenter, brushSettings, stamps, strokeRegion))
        {
            return;
        }
        PaintBrushNotifications::PointsInStrokeFn pointsInStroke = PointsInStroke(brushSettings, stamps);

        // Scripts and serialized settings write the radius past the setters' range; a huge
        // kernel would not fit in memory and its float walk would not end.
        const size_t radius =
            std::clamp(brushSettings.GetSmoothingRadius(), PaintBrushSettings::MinSmoothingRadius, PaintBrushSettings::MaxSmoothingRadius);
        const float spacing = float(std::min(brushSettings.GetSmoothingSpacing(), PaintBrushSettings::MaxSmoothingSpacing) + 1);
        const float extent = float(radius) * spacing;
        std::vector<VQ::Vector3> offsets;
        offsets.reserve((2 * radius + 1) * (2 * radius + 1));
        for (float y = -extent; y <= extent; y += spacing)
        {
            for (float x = -extent; x <= extent; x += spacing)
            {
                offsets.emplace_back(x, y, 0.0f);
            }
        }

        PaintBrushNotifications::BlendFn blend = GetBlendFunction(brushSettings.GetBlendMode());
        PaintBrushNotifications::SmoothingFn smooth;
        switch (brushSettings.GetSmoothMode())
        {
        case PaintBrushSmoothMode::Gaussian:
            smooth = [blend, weights = CalculateGaussianWeights(radius)](float baseValue, VQStd::span<float> kernel, float opacity)
            {
                VQ_Assert(kernel.size() == weights.size(), "Invalid number of points to smooth.");
                if (kernel.size() != weights.size() || !blend)
                {
                    return baseValue;
                }
                float value = 0.0f;
                for (size_t k = 0; k < kernel.size(); ++k)
                {
                    value += kernel[k] * weights[k];
                }
                return blend(baseValue, value, opacity);
            };
            break;
        case PaintBrushSmoothMode::Mean:
            smooth = [blend](float baseValue, VQStd::span<float> kernel, float opacity)
            {
                if (kernel.empty() || !blend)
                {
                    return baseValue;
                }
                const float value = std::accumulate(kernel.begin(), kernel.end(), 0.0f) / float(kernel.size());
                return blend(baseValue, value, opacity);
            };
            break;
        case PaintBrushSmoothMode::Median:
            smooth = [blend](float baseValue, VQStd::span<float> kernel, float opacity)
            {
                if (kernel.empty() || !blend)
                {
                    return baseValue;
                }
                const auto middle = kernel.begin() + kernel.size() / 2;
                std::nth_element(kernel.begin(), middle, kernel.end());
                return blend(baseValue, *middle, opacity);
            };
            break;
        }
        if (!smooth)
        {
            // The component would call the empty function.
            VQ_Assert(false, "Unknown PaintBrushSmoothMode type: %u", static_cast<unsigned>(brushSettings.GetSmoothMode()));
            return;
        }
        const VQ::Color color = brushSettings.GetColor();
        HandStamps([&](PaintBrushNotifications& handler)
            { handler.OnSmoothStamps(color, strokeRegion, pointsInStroke, VQStd::span<const VQ::Vector3>(offsets), smooth); });
    }

    VQ::Color PaintBrush::UseEyedropper(const VQ::Vector3& brushCenter)
    {
        VQ::Color color(0.0f, 0.0f, 0.0f, 0.0f);
        PaintBrushNotificationBus::EventResult(
            color, m_ownerEntityComponentId, &PaintBrushNotifications::OnEyedropperSample, OptionallyAdjustTo2D(brushCenter));
        return color;
    }
} // namespace VqFramework
