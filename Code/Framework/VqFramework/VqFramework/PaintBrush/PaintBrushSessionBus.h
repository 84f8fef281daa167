#pragma once
// Paint sessions for scripts and tools: a session is a paint brush bound to
// one entity's paintable component, driven by the id StartPaintSession gives.

#include <VqFramework/PaintBrush/PaintBrushSettings.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Math/Vector3.h>

namespace VqFramework
{
    class PaintBrushSession : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        //! The null id when the entity has no paintable component.
        virtual VQ::Uuid StartPaintSession(const VQ::EntityId& entityId) = 0;
        virtual void EndPaintSession(const VQ::Uuid& sessionId) = 0;
        virtual void BeginBrushStroke(const VQ::Uuid& sessionId, const PaintBrushSettings& brushSettings) = 0;
        virtual void EndBrushStroke(const VQ::Uuid& sessionId) = 0;
        virtual bool IsInBrushStroke(const VQ::Uuid& sessionId) const = 0;
        virtual void ResetBrushStrokeTracking(const VQ::Uuid& sessionId) = 0;
        virtual void PaintToLocation(const VQ::Uuid& sessionId, const VQ::Vector3& brushCenter, const PaintBrushSettings& brushSettings) = 0;
        virtual void SmoothToLocation(const VQ::Uuid& sessionId, const VQ::Vector3& brushCenter, const PaintBrushSettings& brushSettings) = 0;

        virtual ~PaintBrushSession() = default;
    };

    using PaintBrushSessionBus = VQ::EBus<PaintBrushSession>;
} // namespace VqFramework
