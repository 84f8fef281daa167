/*
 * Each received sequence either moves the head forward, marking it, or is looked up by its
 * distance behind the head in the bit window.
 */
#include <VqNetworking/UdpTransport/SequenceArithmetic.h>
#include <VqNetworking/UdpTransport/SequenceTracker.h>

namespace VqNetworking
{
    void SequenceTracker::AdvanceTo(SequenceId newHead, bool markHead)
    {
        m_bits.AdvanceHead(SequenceDistance(newHead, m_headSequence), markHead);
        m_headSequence = newHead;
    }

    SequenceRecord SequenceTracker::Update(SequenceId sequence)
    {
        if (SequenceIsNewer(sequence, m_headSequence))
        {
            AdvanceTo(sequence, true);
            return SequenceRecord::New;
        }
        // Wraps in 16 bits: with head 2, sequence 65534 lies 4 behind. The head itself gives 0, so
        // its repeat is a duplicate.
        const VQ::u32 distance = SequenceDistance(m_headSequence, sequence);
        if (distance >= RingbufferBitset::WindowSize)
        {
            return SequenceRecord::TooOld;
        }
        if (m_bits.GetBit(distance))
        {
            return SequenceRecord::Duplicate;
        }
        m_bits.SetBit(distance);
        return SequenceRecord::New;
    }
} // namespace VqNetworking
