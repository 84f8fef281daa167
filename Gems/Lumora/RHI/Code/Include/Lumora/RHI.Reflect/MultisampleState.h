#pragma once
// Multisampling of a render target: samples per pixel, quality, and up to
// sixteen custom sample positions. Like the other render states it doubles
// as an overlay whose invalid values mark fields left unset (RenderStates.h).

#include <Lumora/RHI.Reflect/Base.h>

#include <array>

namespace VQ::RHI
{
    //! One custom sample position; each coordinate is 0 to 15, 16 marks it unset.
    struct SamplePosition
    {
        VQ_TYPE_INFO(SamplePosition, "{8CCB872A-2CC3-4898-AB9E-C12517AC1FB8}")
        static void Reflect(VQ::ReflectContext* context);

        static constexpr uint8_t InvalidCoordinate = 16;

        SamplePosition() = default;
        //! A coordinate above 15 is reported and kept.
        SamplePosition(uint8_t x, uint8_t y);

        bool operator==(const SamplePosition& other) const { return m_x == other.m_x && m_y == other.m_y; }
        bool operator!=(const SamplePosition& other) const { return !(*this == other); }

        uint8_t m_x = 0;
        uint8_t m_y = 0;
    };

    struct MultisampleState
    {
        VQ_TYPE_INFO(MultisampleState, "{7673D8D8-C3DB-462A-A155-CFE1D2331397}")
        //! Reflects SamplePosition first.
        static void Reflect(VQ::ReflectContext* context);

        static constexpr uint32_t MaxCustomPositions = 16;

        MultisampleState() = default;
        MultisampleState(uint16_t samples, uint16_t quality);

        //! All sixteen positions count, whatever the used count says.
        bool operator==(const MultisampleState& other) const;
        bool operator!=(const MultisampleState& other) const { return !(*this == other); }

        std::array<SamplePosition, MaxCustomPositions> m_customPositions{};
        uint32_t m_customPositionsCount = 0;
        uint16_t m_samples = 1;
        uint16_t m_quality = 0;
    };
    static_assert(sizeof(MultisampleState) == 40, "the render states hash their bytes");

    const MultisampleState& GetInvalidMultisampleState();
    //! Copies the fields of `source` that are set (not invalid) onto `destination`.
    void MergeStateInto(const MultisampleState& source, MultisampleState& destination);
} // namespace VQ::RHI
