#pragma once
// The fog band of a sky box, above and below the horizon, and the script bus
// through which a sky box's fog is read and changed.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/RTTI/ReflectContext.h>

namespace VQ::Render
{
    struct SkyBoxFogSettings
    {
        VQ_RTTI(SkyBoxFogSettings, "{DB13027C-BA92-4E46-B428-BB77C2A80C51}")
        VQ_CLASS_ALLOCATOR(SkyBoxFogSettings, VQ::SystemAllocator)

        static void Reflect(VQ::ReflectContext* context);

        virtual ~SkyBoxFogSettings() = default;

        //! Editors show the colour and heights read-only while the fog is off.
        bool IsFogDisabled() const { return !m_enable; }

        bool m_enable = false;
        VQ::Color m_color = VQ::Color(1.0f, 1.0f, 1.0f, 1.0f);
        float m_topHeight = 0.01f;
        float m_bottomHeight = 0.0f;
    };

    class SkyBoxFogRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = VQ::EntityId;

        virtual ~SkyBoxFogRequests() = default;

        virtual void SetEnabled(bool enable) = 0;
        virtual bool IsEnabled() const = 0;
        virtual void SetColor(const VQ::Color& color) = 0;
        virtual const VQ::Color& GetColor() const = 0;
        virtual void SetTopHeight(float topHeight) = 0;
        virtual float GetTopHeight() const = 0;
        virtual void SetBottomHeight(float bottomHeight) = 0;
        virtual float GetBottomHeight() const = 0;
    };
    using SkyBoxFogRequestBus = VQ::EBus<SkyBoxFogRequests>;
} // namespace VQ::Render
