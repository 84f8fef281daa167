#pragma once
// What a paint brush tells the paintable component at its entity-and-component
// address. The brush works out which of the component's value points each
// stamp covers (through the point lookup it hands over) and how new values
// blend in; the component owns the values and applies the results.

#include <VqCore/Component/Component.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/std/containers/span.h>

#include <functional>
#include <vector>

namespace VqFramework
{
    class PaintBrushNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        using BusIdType = VQ::EntityComponentIdPair;

        //! (base value, intensity, opacity) -> blended value in [0, 1].
        using BlendFn = std::function<float(float baseValue, float intensity, float opacity)>;
        //! World positions of value points in, the covered ones and their opacities in (0, 1] out.
        using PointsInStrokeFn =
            std::function<void(VQStd::span<const VQ::Vector3> points, std::vector<VQ::Vector3>& validPoints, std::vector<float>& opacities)>;
        //! (base value, one kernel value per value-point offset, opacity) -> new value.
        using SmoothingFn = std::function<float(float baseValue, VQStd::span<float> kernelValues, float opacity)>;

        virtual void OnPaintModeEntered() {}
        virtual void OnPaintModeExited() {}
        virtual void OnBrushStrokeStarted([[maybe_unused]] const VQ::Color& color) {}
        virtual void OnBrushStrokeFinished() {}
        virtual void OnPaintStamps(
            [[maybe_unused]] const VQ::Color& color, [[maybe_unused]] const VQ::Aabb& dirtyArea,
            [[maybe_unused]] PointsInStrokeFn& validPointsFn, [[maybe_unused]] BlendFn& blendFn)
        {
        }
        virtual VQ::Color OnEyedropperSample([[maybe_unused]] const VQ::Vector3& brushCenter) const { return VQ::Color(0.0f, 0.0f, 0.0f, 0.0f); }
        virtual void OnSmoothStamps([[maybe_unused]] const VQ::Color& color, [[maybe_unused]] const VQ::Aabb& dirtyArea,
            [[maybe_unused]] PointsInStrokeFn& validPointsFn, [[maybe_unused]] VQStd::span<const VQ::Vector3> valuePointOffsets,
            [[maybe_unused]] SmoothingFn& smoothFn)
        {
        }

        virtual ~PaintBrushNotifications() = default;
    };

    using PaintBrushNotificationBus = VQ::EBus<PaintBrushNotifications>;
} // namespace VqFramework
