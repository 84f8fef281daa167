#pragma once
// Packets larger than a connection's MTU travel as numbered chunks
// (CorePackets::FragmentedPacket). CutIntoChunks splits an encoded datagram;
// the receiving connection's queue collects the chunks of each fragment
// sequence, reassembles the datagram once all are in, reads its header and
// dispatches the packet inside. Chunks of an unreliable packet are held for
// "net_UdpFragmentTimeoutMs"; reliably carried chunks are resent until they
// arrive, so they need no timer, and are dropped once the window of tracked
// sequences has moved past them.
//
// A peer's chunk is checked before it is kept: its index must lie below its
// count, its count must match the first chunk of its sequence, and the
// chunks of one packet may never add up to more than one encoding buffer
// (16384 bytes); a packet that would is dropped whole at once.
//
// What a connection holds in incomplete packets is bounded too, or a peer that
// starts packets and never finishes them could fill the memory: at most
// MaxHeldChunks chunks, each in its fixed buffer: about 17 MB. A sound sender
// never comes near it: each of its reliably carried chunks takes one reliable
// sequence, and its reliable queue stops before the sequences it waits on span
// the receiver's window, so the chunks of its packets still on the way stay
// within that window; the bound keeps room for one largest packet besides.
// Unreliable chunks count towards the same bound. A chunk that takes the count
// past it makes the incomplete packets started first go, with a warning: the
// packets a sender is still sending are the newest, so the connection's
// current traffic still gets through after a flood.

#include <VqNetworking/DataStructures/TimeoutQueue.h>
#include <VqNetworking/PacketLayer/CorePackets.h>
#include <VqNetworking/UdpTransport/SequenceTracker.h>

#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace VqNetworking
{
    class IConnectionListener;
    class IFragmentDispatchHooks;
    class ISerializer;
    class UdpPacketHeader;

    class UdpFragmentQueue
    {
    public:
        //! The size of the buffer a datagram is encoded into and reassembled in.
        static constexpr VQ::u32 EncodingBufferSize = 16384;
        //! chunkIndex and chunkCount are one byte each.
        static constexpr VQ::u32 MaxChunkCount = 255;
        //! The chunks all incomplete packets of one connection may hold together (see above).
        static constexpr VQ::u32 MaxHeldChunks = RingbufferBitset::WindowSize + MaxChunkCount;

        using ChunkSender = std::function<void(CorePackets::FragmentedPacket& chunk)>;

        UdpFragmentQueue();
        virtual ~UdpFragmentQueue() = default;

        //! 0, 1, ..., 0xFFFE, 0, ...
        SequenceId NextOutgoingSequence();

        //! Cuts an encoded datagram into chunks of MTU − "net_FragmentedHeaderOverhead" bytes (at most 1024)
        //! and hands each to the sender in order. False, sending nothing, when the MTU leaves no room for a
        //! chunk or the datagram would need more than 255 chunks.
        static bool CutIntoChunks(const VQ::u8* datagram, VQ::u32 size, VQ::u32 mtu, SequenceId unfragmentedSequence,
            SequenceId fragmentSequence, const ChunkSender& send);

        //! Takes one received chunk; dispatches the reassembled packet when it completes one. Failed for a
        //! chunk that cannot be read, is malformed or lies outside the window; Handled for a duplicate.
        PacketDispatchResult ProcessReceivedChunk(
            IFragmentDispatchHooks& hooks, IConnectionListener& listener, UdpPacketHeader& header, ISerializer& serializer);

        //! Drops incomplete unreliable packets whose time is up.
        void Update();

        std::size_t GetIncompleteCount() const { return m_incompletePackets.size(); }
        //! The chunks held in all incomplete packets, at most MaxHeldChunks.
        std::size_t GetHeldChunkCount() const { return m_heldChunks; }

    private:
        static constexpr VQ::u64 NoTimer = 0;

        struct IncompletePacket
        {
            //! Only the chunks that came, in the order they came: slots for the count a peer claims would be
            //! room for chunks it need never send.
            std::vector<std::unique_ptr<CorePackets::FragmentedPacket>> m_chunks;
            VQ::u8 m_chunkCount = 0;
            VQ::u32 m_storedBytes = 0;
            std::list<SequenceId>::iterator m_age;
            //! The timer started for this packet (its number in the timer's user data above the sequence), or NoTimer.
            VQ::u64 m_timer = NoTimer;
        };
        using IncompletePackets = std::unordered_map<SequenceId, IncompletePacket>;

        void DropPacketsBehindTheWindow(SequenceId previousHead);
        //! Drops the oldest incomplete packets until the held chunks are within the bound.
        void DropOldestPastTheBound();
        void Discard(IncompletePackets::iterator packet);
        void Discard(SequenceId sequence);

        TimeoutQueue m_timeoutQueue;
        SequenceId m_nextOutgoingSequence = InvalidSequenceId;
        IncompletePackets m_incompletePackets;
        //! The sequences of the incomplete packets, the one started first at the front.
        std::list<SequenceId> m_byAge;
        std::size_t m_heldChunks = 0;
        //! Timers started so far; numbers them from 1.
        VQ::u64 m_timersStarted = 0;
        SequenceTracker m_completed;
    };
} // namespace VqNetworking
