/*
 * Describes multisampling, with optional custom sample positions, and lets one state be laid over
 * another. GetInvalidMultisampleState supplies a state whose fields each hold a marker for "not
 * set". MergeStateInto compares the source with it field by field and copies what differs, so a
 * partial state overrides just the fields it sets.
 */
#include <Lumora/RHI.Reflect/MultisampleState.h>

#include "StateReflection.h"

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    void SamplePosition::Reflect(VQ::ReflectContext* context)
    {
        if (!context)
        {
            return;
        }
        Internal::StateReflection<SamplePosition>(context, 1)
            .Field<&SamplePosition::m_x>("x", "X")
            .Field<&SamplePosition::m_y>("y", "Y");
    }

    void MultisampleState::Reflect(VQ::ReflectContext* context)
    {
        if (!context)
        {
            return;
        }
        SamplePosition::Reflect(context);
        Internal::StateReflection<MultisampleState>(context, 1)
            .Field<&MultisampleState::m_samples>("samples", "Samples")
            .Field<&MultisampleState::m_quality>("quality", "Quality")
            .Field<&MultisampleState::m_customPositions>("customPositions", "Custom Positions")
            .Field<&MultisampleState::m_customPositionsCount>("customPositionsCount", "Custom Positions Count");
    }

    SamplePosition::SamplePosition(uint8_t x, uint8_t y)
        : m_x(x)
        , m_y(y)
    {
        // InvalidCoordinate is kept free as the "not set" marker, so a real coordinate has to lie
        // below it.
        VQ_Assert(x < InvalidCoordinate && y < InvalidCoordinate, "Invalid sample custom position (%d, %d)", x, y);
    }

    MultisampleState::MultisampleState(uint16_t samples, uint16_t quality)
        : m_samples(samples)
        , m_quality(quality)
    {
    }

    // The whole position array is compared, including entries at or past m_customPositionsCount,
    // so leftovers there make two states unequal.
    bool MultisampleState::operator==(const MultisampleState& other) const
    {
        return m_customPositions == other.m_customPositions && m_customPositionsCount == other.m_customPositionsCount &&
            m_samples == other.m_samples && m_quality == other.m_quality;
    }

    const MultisampleState& GetInvalidMultisampleState()
    {
        // Built once, on the first call, and shared by reference from then on.
        static const MultisampleState s_invalid = []
        {
            MultisampleState state;
            for (SamplePosition& position : state.m_customPositions)
            {
                // Written to the members directly, because the two-argument constructor asserts on
                // InvalidCoordinate.
                position.m_x = SamplePosition::InvalidCoordinate;
                position.m_y = SamplePosition::InvalidCoordinate;
            }
            state.m_customPositionsCount = 0xFFFFFFFF;
            state.m_samples = 0xFFFF;
            state.m_quality = 0xFFFF;
            return state;
        }();
        return s_invalid;
    }

    // With a source that sets m_samples to 4 and leaves the rest at the markers, the destination
    // gets 4 samples and keeps its quality and positions. A source value equal to its marker can't
    // be merged in: 0xFFFF samples reads as not set.
    void MergeStateInto(const MultisampleState& source, MultisampleState& destination)
    {
        const MultisampleState& invalid = GetInvalidMultisampleState();
        for (uint32_t i = 0; i < MultisampleState::MaxCustomPositions; ++i)
        {
            // X and y are tested apart, so a source may override one coordinate and leave the
            // other.
            if (source.m_customPositions[i].m_x != invalid.m_customPositions[i].m_x)
            {
                destination.m_customPositions[i].m_x = source.m_customPositions[i].m_x;
            }
            if (source.m_customPositions[i].m_y != invalid.m_customPositions[i].m_y)
            {
                destination.m_customPositions[i].m_y = source.m_customPositions[i].m_y;
            }
        }
        if (source.m_customPositionsCount != invalid.m_customPositionsCount)
        {
            destination.m_customPositionsCount = source.m_customPositionsCount;
        }
        if (source.m_samples != invalid.m_samples)
        {
            destination.m_samples = source.m_samples;
        }
        if (source.m_quality != invalid.m_quality)
        {
            destination.m_quality = source.m_quality;
        }
    }
} // namespace VQ::RHI
