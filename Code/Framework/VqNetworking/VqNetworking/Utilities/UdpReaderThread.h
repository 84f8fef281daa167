#pragma once
// Drains the UDP sockets of every UDP interface on one worker thread into a
// double buffer; the main thread flips the buffers once per system tick and
// then reads what the worker wrote since the previous flip. Datagrams land in
// a preallocated 1 MiB arena per buffer (1024 bytes reserved per read, at most
// 1024 datagrams per socket per buffer), so the read path allocates nothing.
// A full arena or an exhausted time slice leaves data on the socket; a datagram
// longer than a read is dropped with a warning naming its size.
//
// Threads: the worker holds the recursive mutex for its whole update and
// touches only the write buffer. RegisterSocket, PacketsForSocket and the read
// buffer belong to the main thread; FlipBuffers and UnregisterSocket lock.
// A socket is never touched by the worker after UnregisterSocket returns,
// even when it was registered within the same tick.

#include <VqNetworking/Utilities/IpAddress.h>
#include <VqNetworking/Utilities/TimedThread.h>

#include <VqCore/std/containers/fixed_vector.h>

#include <memory>
#include <mutex>
#include <vector>

namespace VqNetworking
{
    class UdpSocket;

    class UdpReaderThread final : public TimedThread
    {
    public:
        static constexpr VQ::u32 MaxPacketSize = 1024;
        static constexpr VQ::u32 MaxPacketsPerSocket = 1024;
        static constexpr VQ::u32 ArenaSize = 1048576;

        struct ReceivedPacket
        {
            IpAddress m_address;
            const VQ::u8* m_data = nullptr;
            VQ::u32 m_size = 0;
        };
        using ReceivedPackets = VQStd::fixed_vector<ReceivedPacket, MaxPacketsPerSocket>;

        UdpReaderThread();
        ~UdpReaderThread() override;

        //! False, with an error, when the socket is already read; it is read from the next flip on.
        bool RegisterSocket(UdpSocket& socket);
        void UnregisterSocket(UdpSocket& socket);
        //! Hands the datagrams read since the last flip to the main thread.
        void FlipBuffers();
        //! The socket's datagrams of the read buffer, valid until the next flip, or null.
        const ReceivedPackets* PacketsForSocket(const UdpSocket& socket) const;
        //! How often the buffers were flipped: a reader that took this flip's datagrams finds only those again.
        VQ::u64 GetFlipCount() const { return m_flips; }

        //! The entries of the read buffer.
        VQ::u32 GetSocketCount() const;
        VQ::TimeMs GetUpdateTimeMs() const;

    protected:
        void OnStart() override {}
        void OnStop() override {}
        void OnUpdate(VQ::TimeMs updateRate) override;

    private:
        struct SocketEntry
        {
            UdpSocket* m_socket = nullptr; //!< null once unregistered
            ReceivedPackets m_packets;
        };

        struct ReaderBuffer
        {
            std::vector<std::unique_ptr<SocketEntry>> m_entries;
            std::unique_ptr<VQ::u8[]> m_arena;
            VQ::u32 m_bytesInUse = 0;
        };

        ReaderBuffer& ReadBuffer() { return m_buffers[1 - m_writeIndex]; }
        const ReaderBuffer& ReadBuffer() const { return m_buffers[1 - m_writeIndex]; }

        mutable std::recursive_mutex m_mutex;
        VQ::u32 m_writeIndex = 0;
        VQ::u64 m_flips = 0; //!< the main thread's, as the read buffer
        ReaderBuffer m_buffers[2];
        std::vector<UdpSocket*> m_pendingSockets;
        std::atomic<VQ::s64> m_totalUpdateTimeMs{ 0 };
    };
} // namespace VqNetworking
