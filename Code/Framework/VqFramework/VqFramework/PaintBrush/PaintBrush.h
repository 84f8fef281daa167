#pragma once
// The engine-side half of a paint brush, bound to one paintable component's
// address. Inside paint mode and a brush stroke, each movement places stamps
// spaced by distance percent x size along the path (in the XY plane; Z is
// dropped), carries the leftover distance to the next call, and hands the
// component a point lookup and a blend or smoothing function. Calls out of
// order are reported and skipped. Destroying a brush closes an open stroke
// and paint mode, so the component always sees the closing events.

#include <VqFramework/PaintBrush/PaintBrushNotificationBus.h>
#include <VqFramework/PaintBrush/PaintBrushSettings.h>

#include <VqCore/RTTI/RTTI.h>

#include <vector>

namespace VqFramework
{
    class PaintBrush
    {
    public:
        VQ_RTTI(PaintBrush, "{D003175F-12BF-4E7E-BD51-2F4B010C9B5E}")

        //! A move that would need more stamps than this starts a new track where it ends.
        static constexpr std::size_t MaxStampsPerMove = 65536;

        explicit PaintBrush(const VQ::EntityComponentIdPair& entityComponentIdPair);
        virtual ~PaintBrush();

        PaintBrush(const PaintBrush&) = delete;
        PaintBrush& operator=(const PaintBrush&) = delete;

        void BeginPaintMode();
        void EndPaintMode();
        bool IsInPaintMode() const { return m_isInPaintMode; }

        void BeginBrushStroke(const PaintBrushSettings& brushSettings);
        void EndBrushStroke();
        bool IsInBrushStroke() const { return m_isInBrushStroke; }
        //! The next paint or smooth call starts a new track at its position.
        void ResetBrushStrokeTracking() { m_restartTracking = true; }

        void PaintToLocation(const VQ::Vector3& brushCenter, const PaintBrushSettings& brushSettings);
        void SmoothToLocation(const VQ::Vector3& brushCenter, const PaintBrushSettings& brushSettings);
        //! The last handler's answer; (0, 0, 0, 0) without one.
        VQ::Color UseEyedropper(const VQ::Vector3& brushCenter);

        void CalculateBrushStampCentersAndStrokeRegion(
            const VQ::Vector3& brushCenter, const PaintBrushSettings& brushSettings, std::vector<VQ::Vector3>& brushStamps, VQ::Aabb& strokeRegion);

        //! An empty function for a mode it does not know (reported).
        static PaintBrushNotifications::BlendFn GetBlendFunction(PaintBrushBlendMode blendMode);
        //! (2R + 1)^2 weights, row by row from (-R, -R), summing to 1.
        static std::vector<float> CalculateGaussianWeights(size_t smoothingRadius);
        static VQ::Vector3 OptionallyAdjustTo2D(const VQ::Vector3& point) { return VQ::Vector3(point.GetX(), point.GetY(), 0.0f); }
        static void CalculatePointsInBrush(const PaintBrushSettings& brushSettings, const std::vector<VQ::Vector3>& brushStamps,
            VQStd::span<const VQ::Vector3> points, std::vector<VQ::Vector3>& validPoints, std::vector<float>& opacities);

    private:
        //! The stamps of the stroke to the center; false when nothing is to be painted (asserted outside a stroke).
        bool StampsOfStroke(const char* operation, const VQ::Vector3& brushCenter, const PaintBrushSettings& brushSettings,
            std::vector<VQ::Vector3>& stamps, VQ::Aabb& strokeRegion);
        static PaintBrushNotifications::PointsInStrokeFn PointsInStroke(
            const PaintBrushSettings& brushSettings, const std::vector<VQ::Vector3>& stamps);
        //! Hands the stamps of the current stroke to the listeners that are still in it when their turn comes.
        template<class Handing>
        void HandStamps(const Handing& handing);

        VQ::EntityComponentIdPair m_ownerEntityComponentId;
        VQ::Vector3 m_lastBrushCenter = VQ::Vector3::CreateZero();
        float m_distanceSinceLastDraw = 0.0f;
        bool m_isInPaintMode = false;
        bool m_isInBrushStroke = false;
        bool m_restartTracking = false;
        //! Counts the strokes begun, so that stamps of an ended stroke are not handed on in the next one.
        VQ::u64 m_strokesBegun = 0;
        //! The flag of the innermost call telling news, which the destructor sets.
        bool* m_destroyedWhileNotifying = nullptr;
        //! Set while the destructor sends the closing news: nothing may begin again on a brush that is going.
        bool m_closing = false;
    };
} // namespace VqFramework
