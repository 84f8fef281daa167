#pragma once
// The five lighting channels an object or a light belongs to: a light shines
// only on objects that share one of its channels. Channel i is bit i of the
// channel mask.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/RTTI/ReflectContext.h>
#include <VqCore/std/string/string.h>

#include <array>
#include <cstdint>

namespace VQ::Render
{
    class LightingChannelConfiguration
    {
    public:
        VQ_RTTI(LightingChannelConfiguration, "{7A2B5C3D-4E6F-4081-92A3-B4C5D6E7F809}")
        VQ_CLASS_ALLOCATOR(LightingChannelConfiguration, VQ::SystemAllocator)

        static constexpr int ChannelCount = 5;

        static void Reflect(VQ::ReflectContext* context);

        virtual ~LightingChannelConfiguration() = default;

        //! Bits beyond the five channels are ignored.
        void SetLightingChannelMask(uint32_t mask);
        uint32_t GetLightingChannelMask() const;
        //! "Lighting Channel <index>".
        VQStd::string GetLabelForIndex(int index) const;

    private:
        std::array<bool, ChannelCount> m_lightingChannelFlags{ true, true, true, true, true };
    };
} // namespace VQ::Render
