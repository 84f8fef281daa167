/*
 * Moves datagrams from registered sockets to the main thread through two buffers that swap roles
 * at each flip. Each buffer keeps its own entry per socket, and a packet in an entry points into
 * that buffer's arena. Registration only queues a socket; FlipBuffers adds its entries, removes
 * those of unregistered sockets and gives the worker a cleared buffer. OnUpdate fills the write
 * buffer under the mutex, while the main thread reads the other one without it.
 */
#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/UdpReaderThread.h>
#include <VqNetworking/Utilities/UdpSocket.h>

#include <algorithm>

namespace VqNetworking
{
    UdpReaderThread::UdpReaderThread()
        : TimedThread("UdpReaderThread", VQ::TimeMs{ 10 })
    {
        // Not zeroed: a packet is received into its place before it is read, and
        // a process that never receives one never touches the arena's pages.
        for (ReaderBuffer& buffer : m_buffers)
        {
            buffer.m_arena = std::make_unique_for_overwrite<VQ::u8[]>(ArenaSize);
        }
    }

    UdpReaderThread::~UdpReaderThread()
    {
        // The worker locks m_mutex and fills m_buffers, and both are destroyed before the base
        // destructor runs, so it must have ended by here.
        Stop();
        Join();
    }

    bool UdpReaderThread::RegisterSocket(UdpSocket& socket)
    {
        const auto& entries = ReadBuffer().m_entries;
        // A socket waits in m_pendingSockets until the next flip and has no entry before that, so
        // both places are searched. An unregistered socket's entries hold null and don't match, so
        // it can be registered again within the same tick.
        const bool known = std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry->m_socket == &socket; }) ||
            std::find(m_pendingSockets.begin(), m_pendingSockets.end(), &socket) != m_pendingSockets.end();
        if (known)
        {
            VQ_NET_LOG_ERROR("Attempting to add a duplicate socket to the UdpReaderThread");
            return false;
        }
        m_pendingSockets.push_back(&socket);
        if (!IsRunning())
        {
            Start();
        }
        return true;
    }

    void UdpReaderThread::UnregisterSocket(UdpSocket& socket)
    {
        // Waits for a running update to end, so no Receive on this socket is in progress once the
        // entries are cleared.
        std::scoped_lock lock(m_mutex);
        for (ReaderBuffer& buffer : m_buffers)
        {
            for (auto& entry : buffer.m_entries)
            {
                if (entry->m_socket == &socket)
                {
                    // The entry is only marked here and stays in its vector until the next flip,
                    // so packet lists already handed out by PacketsForSocket remain valid.
                    entry->m_socket = nullptr;
                }
            }
        }
        // A socket registered within this tick must not be added by the next flip.
        m_pendingSockets.erase(std::remove(m_pendingSockets.begin(), m_pendingSockets.end(), &socket), m_pendingSockets.end());
    }

    void UdpReaderThread::FlipBuffers()
    {
        // Done before locking, because the worker doesn't touch the read buffer. These lists must
        // be empty before the swap makes this the write buffer.
        for (auto& entry : ReadBuffer().m_entries)
        {
            entry->m_packets.clear();
        }
        std::scoped_lock lock(m_mutex);
        for (UdpSocket* socket : m_pendingSockets)
        {
            for (ReaderBuffer& buffer : m_buffers)
            {
                // One entry per buffer: the socket needs a packet list on whichever side the
                // worker is writing.
                auto entry = std::make_unique<SocketEntry>();
                entry->m_socket = socket;
                buffer.m_entries.push_back(std::move(entry));
            }
        }
        m_pendingSockets.clear();
        for (ReaderBuffer& buffer : m_buffers)
        {
            auto& entries = buffer.m_entries;
            entries.erase(std::remove_if(entries.begin(), entries.end(), [](const auto& entry) { return entry->m_socket == nullptr; }),
                entries.end());
        }
        // With index 0 the worker writes buffer 0 and the main thread reads buffer 1; after the
        // swap it is the other way round. Resetting the new write arena lets the worker overwrite
        // the bytes that the previous read packets pointed to.
        m_writeIndex = 1 - m_writeIndex;
        m_buffers[m_writeIndex].m_bytesInUse = 0;
        ++m_flips;
    }

    const UdpReaderThread::ReceivedPackets* UdpReaderThread::PacketsForSocket(const UdpSocket& socket) const
    {
        for (const auto& entry : ReadBuffer().m_entries)
        {
            if (entry->m_socket == &socket)
            {
                return &entry->m_packets;
            }
        }
        return nullptr;
    }

    // Counts sockets unregistered since the last flip, but not those still pending.
    VQ::u32 UdpReaderThread::GetSocketCount() const { return static_cast<VQ::u32>(ReadBuffer().m_entries.size()); }

    // The sum over all updates so far, not the length of the last one.
    VQ::TimeMs UdpReaderThread::GetUpdateTimeMs() const { return VQ::TimeMs{ m_totalUpdateTimeMs.load() }; }

    void UdpReaderThread::OnUpdate(VQ::TimeMs updateRate)
    {
        // Taken before the lock, so time spent waiting for a flip or an unregister counts against
        // the slice and in the total.
        const auto start = static_cast<VQ::s64>(SteadyNowMs());
        std::scoped_lock lock(m_mutex);
        ReaderBuffer& buffer = m_buffers[m_writeIndex];
        for (auto& entry : buffer.m_entries)
        {
            if (!entry->m_socket)
            {
                continue;
            }
            for (;;)
            {
                const VQ::s64 elapsed = static_cast<VQ::s64>(SteadyNowMs()) - start;
                // The slice is shared by all sockets in entry order. With a rate of 10, reading
                // goes on at 10 ms elapsed and stops at 11, and later entries then stop before
                // their first read.
                if (elapsed > static_cast<VQ::s64>(updateRate))
                {
                    VQ_NET_LOG_INFO("ReceivePackets bled %d ms", static_cast<int>(elapsed - static_cast<VQ::s64>(updateRate)));
                    break;
                }
                // A full MaxPacketSize must fit before each read, since the datagram's size isn't
                // known yet. Reading stops once 1047552 bytes are in use.
                if (buffer.m_bytesInUse + MaxPacketSize >= ArenaSize)
                {
                    VQ_NET_LOG_INFO("Receive buffer full, leaving data on the socket. Size exceeded by %d",
                        static_cast<int>(buffer.m_bytesInUse + MaxPacketSize - ArenaSize));
                    break;
                }
                VQ::u8* reserved = buffer.m_arena.get() + buffer.m_bytesInUse;
                IpAddress from;
                const VQ::s32 received = entry->m_socket->Receive(from, reserved, MaxPacketSize);
                if (received <= 0)
                {
                    break; // nothing more
                }
                // Only the first MaxPacketSize bytes of a longer datagram are in the arena: handed on, that
                // part would be parsed as a whole packet. It is dropped and the next datagram is read.
                const bool fits = static_cast<VQ::u32>(received) <= MaxPacketSize;
                if (!fits)
                {
                    VQ_NET_LOG_WARN("Dropped a datagram of %d bytes from %s: larger than the %u bytes a packet may have",
                        static_cast<int>(received), from.GetString().c_str(), static_cast<unsigned>(MaxPacketSize));
                }
                if (entry->m_packets.size() >= MaxPacketsPerSocket)
                {
                    break; // a full packet list: the datagram just read is dropped
                }
                if (!fits)
                {
                    continue;
                }
                entry->m_packets.push_back(ReceivedPacket{ from, reserved, static_cast<VQ::u32>(received) });
                // Only the received size is consumed, so packets lie back to back: two of 100
                // bytes start at 0 and 100. A dropped datagram doesn't advance this, and the next
                // read overwrites it.
                buffer.m_bytesInUse += static_cast<VQ::u32>(received);
            }
        }
        m_totalUpdateTimeMs.fetch_add(static_cast<VQ::s64>(SteadyNowMs()) - start);
    }
} // namespace VqNetworking
