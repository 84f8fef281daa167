#pragma once
// Sequence numbers of the UDP transport: comparison across wrap-around and
// counters that skip the invalid sequence 0xFFFF.

#include <VqNetworking/VqNetworkingTypes.h>

namespace VqNetworking
{
    //! b is newer than a when it lies less than half the sequence space ahead. At a distance of
    //! exactly 32768 b is newer only when it is numerically the smaller.
    constexpr bool SequenceIsNewer(SequenceId b, SequenceId a)
    {
        return (b > a && b - a < 32768) || (b < a && a - b >= 32768);
    }

    //! The next packet id; ids whose low half would be 0xFFFF are skipped (InvalidPacketId + 1 is 0).
    constexpr PacketId NextPacketId(PacketId previous)
    {
        const PacketId next = previous + 1;
        return (next & 0xFFFF) == 0xFFFF ? previous + 2 : next;
    }

    //! The next 16-bit sequence, skipping 0xFFFF: counters starting at 0xFFFF run 0, 1, ..., 0xFFFE, 0.
    constexpr SequenceId NextSequenceId(SequenceId previous)
    {
        const auto next = static_cast<SequenceId>(previous + 1);
        return next == InvalidSequenceId ? static_cast<SequenceId>(previous + 2) : next;
    }

    //! a − b in 16-bit arithmetic.
    constexpr VQ::u32 SequenceDistance(SequenceId a, SequenceId b) { return static_cast<SequenceId>(a - b); }
} // namespace VqNetworking
