#pragma once
// Which sequences of a stream were seen, around the newest one (the head):
// shared by the packet id window, the reliable queue and the fragment queue.

#include <VqNetworking/DataStructures/RingbufferBitset.h>
#include <VqNetworking/VqNetworkingTypes.h>

namespace VqNetworking
{
    enum class SequenceRecord
    {
        New,       //!< newer than the head, or a late arrival seen for the first time
        Duplicate, //!< seen before
        TooOld,    //!< further behind the head than the window reaches
    };

    class SequenceTracker
    {
    public:
        explicit SequenceTracker(SequenceId headSequence = 0)
            : m_headSequence(headSequence)
        {
        }

        //! Records a received sequence.
        SequenceRecord Update(SequenceId sequence);
        //! Moves the head to a newer sequence; the head itself is marked when asked.
        void AdvanceTo(SequenceId newHead, bool markHead);
        //! Whether the sequence head − distance was seen; false outside the window.
        bool IsMarked(VQ::u32 distance) const { return m_bits.GetBit(distance); }
        void Mark(VQ::u32 distance) { m_bits.SetBit(distance); }

        SequenceId GetHeadSequence() const { return m_headSequence; }
        //! Bit k set: the sequence head − k was seen.
        VQ::u32 GetAckVector() const { return m_bits.GetHeadBits(); }

    private:
        SequenceId m_headSequence;
        RingbufferBitset m_bits;
    };
} // namespace VqNetworking
