#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/Serialization/NetworkSerializers.h>
#include <VqNetworking/UdpTransport/SequenceArithmetic.h>
#include <VqNetworking/UdpTransport/UdpConnectionHooks.h>
#include <VqNetworking/UdpTransport/UdpFragmentQueue.h>
#include <VqNetworking/UdpTransport/UdpPacketHeader.h>
#include <VqNetworking/UdpTransport/UdpPacketIdWindow.h>
#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/NetworkingCvars.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace VqNetworking
{
    namespace
    {
        //! What a chunk's own datagram adds to its bytes: the flag byte, a reliable header and the chunk's fields.
        constexpr VQ::u32 ChunkDatagramOverhead = 1 + 13 + 10;
    } // namespace

    UdpFragmentQueue::UdpFragmentQueue()
        : m_completed(InvalidSequenceId)
    {
    }

    SequenceId UdpFragmentQueue::NextOutgoingSequence()
    {
        m_nextOutgoingSequence = NextSequenceId(m_nextOutgoingSequence);
        return m_nextOutgoingSequence;
    }

    bool UdpFragmentQueue::CutIntoChunks(const VQ::u8* datagram, VQ::u32 size, VQ::u32 mtu, SequenceId unfragmentedSequence,
        SequenceId fragmentSequence, const ChunkSender& send)
    {
        // Never less than a chunk's datagram really adds: a chunk that did not fit the MTU would be cut again,
        // and its first chunk again, without end.
        const VQ::u32 overhead = std::max(net_FragmentedHeaderOverhead.Get(), ChunkDatagramOverhead);
        if (mtu <= overhead || size == 0)
        {
            return false;
        }
        const VQ::u32 chunkSize = std::min<VQ::u32>(mtu - overhead, CorePackets::ChunkBufferSize);
        const VQ::u32 chunkCount = (size - 1 + chunkSize) / chunkSize;
        if (chunkCount > MaxChunkCount)
        {
            return false;
        }
        VQ::u32 offset = 0;
        for (VQ::u32 index = 0; index < chunkCount; ++index)
        {
            const VQ::u32 length = std::min(size - offset, chunkSize);
            CorePackets::FragmentedPacket chunk(unfragmentedSequence, fragmentSequence, static_cast<VQ::u8>(index),
                static_cast<VQ::u8>(chunkCount), CorePackets::ChunkBuffer(datagram + offset, length));
            offset += length;
            send(chunk);
        }
        VQ_Assert(offset == size, "Non-zero bytes remaining (%u) after chunking a packet into fragments", size - offset);
        return true;
    }

    PacketDispatchResult UdpFragmentQueue::ProcessReceivedChunk(
        IFragmentDispatchHooks& hooks, IConnectionListener& listener, UdpPacketHeader& header, ISerializer& serializer)
    {
        auto chunk = std::make_unique<CorePackets::FragmentedPacket>();
        if (!serializer.SerializeObject(*chunk, "Packet"))
        {
            VQ_NET_LOG_TAGGED("NET_FragmentQueue", "Fragment failed serialization");
            return PacketDispatchResult::Failed;
        }
        const SequenceId sequence = chunk->m_fragmentSequence;
        VQ::u32 distance = 0;
        if (SequenceIsNewer(sequence, m_completed.GetHeadSequence()))
        {
            const SequenceId previousHead = m_completed.GetHeadSequence();
            m_completed.AdvanceTo(sequence, false);
            DropPacketsBehindTheWindow(previousHead);
        }
        else
        {
            distance = SequenceDistance(m_completed.GetHeadSequence(), sequence);
        }
        if (distance >= RingbufferBitset::WindowSize)
        {
            VQ_NET_LOG_TAGGED("NET_FragmentQueue", "Fragment sequence ID is outside our tracked window");
            return PacketDispatchResult::Failed;
        }
        if (m_completed.IsMarked(distance))
        {
            VQ_NET_LOG_TAGGED("NET_FragmentQueue", "Received duplicate of fragmented packet %u, discarding", static_cast<unsigned>(sequence));
            return PacketDispatchResult::Handled;
        }

        auto existing = m_incompletePackets.find(sequence);
        const VQ::u32 slots = existing == m_incompletePackets.end() ? chunk->m_chunkCount : existing->second.m_chunkCount;
        if (slots != chunk->m_chunkCount || chunk->m_chunkIndex >= chunk->m_chunkCount)
        {
            VQ_NET_LOG_TAGGED("NET_FragmentQueue", "Malformed chunk metadata in fragmented packet, chunkIndex %u, chunkCount %u, reservedSize %u",
                static_cast<unsigned>(chunk->m_chunkIndex), static_cast<unsigned>(chunk->m_chunkCount), slots);
            return PacketDispatchResult::Failed;
        }
        if (existing == m_incompletePackets.end())
        {
            existing = m_incompletePackets.emplace(sequence, IncompletePacket{}).first;
            existing->second.m_chunkCount = chunk->m_chunkCount;
            existing->second.m_age = m_byAge.insert(m_byAge.end(), sequence);
        }
        IncompletePacket& incomplete = existing->second;
        const VQ::u8 index = chunk->m_chunkIndex;
        const auto slot = std::find_if(
            incomplete.m_chunks.begin(), incomplete.m_chunks.end(), [index](const auto& c) { return c->m_chunkIndex == index; });
        const VQ::u32 replaced = slot != incomplete.m_chunks.end() ? (*slot)->m_chunkBuffer.GetSize() : 0;
        const VQ::u32 storedBytes = incomplete.m_storedBytes - replaced + chunk->m_chunkBuffer.GetSize();
        if (storedBytes > EncodingBufferSize)
        {
            // These chunks can never make one datagram: keep none of them.
            Discard(existing);
            VQ_NET_LOG_ERROR("Fragmented packet is too large to fit in UdpPacketEncodingBuffer");
            return PacketDispatchResult::Failed;
        }
        incomplete.m_storedBytes = storedBytes;
        if (slot != incomplete.m_chunks.end())
        {
            *slot = std::move(chunk);
        }
        else
        {
            incomplete.m_chunks.push_back(std::move(chunk));
            ++m_heldChunks;
        }

        if (incomplete.m_chunks.size() < incomplete.m_chunkCount)
        {
            if (header.m_reliableSequence == InvalidSequenceId && incomplete.m_timer == NoTimer)
            {
                // One timer for the packet, from its first unreliable chunk: a timer for every copy of a chunk a
                // peer repeats would hold memory for each, and would time out a packet of the same sequence
                // started after this one went.
                incomplete.m_timer = ++m_timersStarted;
                m_timeoutQueue.RegisterItem((incomplete.m_timer << 16) | sequence, net_UdpFragmentTimeoutMs.Get());
            }
            DropOldestPastTheBound();
            return PacketDispatchResult::Handled;
        }

        m_completed.Mark(distance);
        const CorePackets::FragmentedPacket* inOrder[MaxChunkCount] = {};
        for (const auto& part : incomplete.m_chunks)
        {
            inOrder[part->m_chunkIndex] = part.get();
        }
        VQ::u8 buffer[EncodingBufferSize];
        VQ::u32 total = 0;
        for (VQ::u32 i = 0; i < incomplete.m_chunkCount; ++i)
        {
            std::memcpy(buffer + total, inOrder[i]->m_chunkBuffer.GetBuffer(), inOrder[i]->m_chunkBuffer.GetSize());
            total += inOrder[i]->m_chunkBuffer.GetSize();
        }
        Discard(existing);

        NetworkOutputSerializer reader(buffer, total);
        if (!reader.SerializeObject(header.GetPacketFlags(), "PacketFlags"))
        {
            VQ_NET_LOG_TAGGED("NET_FragmentQueue", "Reconstructed fragmented packet failed packet flags serialization");
            return PacketDispatchResult::Failed;
        }
        if (!reader.SerializeObject(header, "Header"))
        {
            VQ_NET_LOG_TAGGED("NET_FragmentQueue", "Reconstructed fragmented packet failed header serialization");
            return PacketDispatchResult::Failed;
        }
        if (header.GetPacketType() == CorePackets::Fragmented)
        {
            // No sender cuts a chunk again; reassembling chunks nested in chunks would go as deep as a peer nests them.
            VQ_NET_LOG_TAGGED("NET_FragmentQueue", "Reconstructed fragmented packet is itself a fragment");
            return PacketDispatchResult::Failed;
        }
        hooks.GetPacketIdWindow().ProcessReceivedHeader(
            header, [&hooks](PacketId packetId, VQ::TimeMs ackTime) { hooks.RecordAck(packetId, ackTime); });
        if (header.GetPacketType() >= CorePackets::MaxCorePacketType)
        {
            return listener.OnPacketReceived(hooks.GetConnection(), header, reader);
        }
        return hooks.HandleCorePacket(listener, header, reader);
    }

    void UdpFragmentQueue::DropPacketsBehindTheWindow(SequenceId previousHead)
    {
        // Chunks of a sequence the window has moved past are refused, so its incomplete packet can never
        // complete; reliably carried ones have no timer, and a peer moving the window on would otherwise
        // pile them up without end. Only sequences inside the window are ever kept, so the ones to drop are
        // those the move took out of it: by key when they are fewer than the packets kept, else by a walk.
        if (m_incompletePackets.empty())
        {
            return;
        }
        const SequenceId head = m_completed.GetHeadSequence();
        const VQ::u32 leaving = std::min(SequenceDistance(head, previousHead), RingbufferBitset::WindowSize);
        if (leaving < m_incompletePackets.size())
        {
            const auto first = static_cast<SequenceId>(previousHead - (RingbufferBitset::WindowSize - 1));
            for (VQ::u32 step = 0; step < leaving; ++step)
            {
                Discard(static_cast<SequenceId>(first + step));
            }
            return;
        }
        for (auto it = m_incompletePackets.begin(); it != m_incompletePackets.end();)
        {
            const auto next = std::next(it);
            if (SequenceDistance(head, it->first) >= RingbufferBitset::WindowSize)
            {
                Discard(it);
            }
            it = next;
        }
    }

    void UdpFragmentQueue::DropOldestPastTheBound()
    {
        while (m_heldChunks > MaxHeldChunks)
        {
            const SequenceId oldest = m_byAge.front();
            VQ_NET_LOG_WARN("Dropping incomplete fragmented packet %u: the connection holds more chunks of incomplete packets (%u) "
                            "than a sender's window ever needs",
                static_cast<unsigned>(oldest), static_cast<unsigned>(m_heldChunks));
            Discard(oldest);
        }
    }

    void UdpFragmentQueue::Discard(IncompletePackets::iterator packet)
    {
        m_heldChunks -= packet->second.m_chunks.size();
        m_byAge.erase(packet->second.m_age);
        m_incompletePackets.erase(packet);
    }

    void UdpFragmentQueue::Discard(SequenceId sequence)
    {
        const auto found = m_incompletePackets.find(sequence);
        if (found != m_incompletePackets.end())
        {
            Discard(found);
        }
    }

    void UdpFragmentQueue::Update()
    {
        m_timeoutQueue.UpdateTimeouts(
            [this](TimeoutQueue::TimeoutItem& item)
            {
                const auto sequence = static_cast<SequenceId>(item.m_userData & 0xFFFF);
                const VQ::u64 timer = item.m_userData >> 16;
                const auto found = m_incompletePackets.find(sequence);
                // A packet that completed or was dropped since may have been followed by another of its sequence.
                if (found != m_incompletePackets.end() && found->second.m_timer == timer)
                {
                    VQ_NET_LOG_TAGGED("NET_FragmentQueue", "Timing out unreliable fragmented packet %u", static_cast<unsigned>(sequence));
                    Discard(found);
                }
                return TimeoutResult::Remove;
            },
            -1);
    }
} // namespace VqNetworking
