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

#include <VqNetworking/DataStructures/TimeoutQueue.h>
#include <VqNetworking/PacketLayer/CorePackets.h>
#include <VqNetworking/UdpTransport/SequenceTracker.h>

#include <functional>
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

    private:
        void DropPacketsBehindTheWindow(SequenceId previousHead);

        struct IncompletePacket
        {
            std::vector<std::unique_ptr<CorePackets::FragmentedPacket>> m_chunks;
            VQ::u32 m_storedBytes = 0;
        };

        TimeoutQueue m_timeoutQueue;
        SequenceId m_nextOutgoingSequence = InvalidSequenceId;
        std::unordered_map<SequenceId, IncompletePacket> m_incompletePackets;
        SequenceTracker m_completed;
    };
} // namespace VqNetworking
