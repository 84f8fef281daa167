/*
 * Gives the benchmarks two links, one over UDP and one over TCP, each a pair of sockets on the
 * loopback address inside one process. The constructor connects the near socket to the far one and
 * then starts a thread that runs Serve on the far socket. RoundTrip and Bulk run on the caller's
 * thread, send through the near socket and block until the far end has echoed or acknowledged. The
 * UDP link tells its thread which answer to give through an atomic flag, the TCP link through a
 * command in the stream. Destructors end the thread before they close the sockets it uses.
 */
#include "RawSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace VqBenchmark
{
    namespace
    {
        // Below the 65507 bytes that a UDP datagram can carry over IPv4, so a full one can be sent
        // whole.
        constexpr std::size_t MaxDatagram = 32768;
        // Datagrams sent before waiting for an acknowledgement: 32 of 32768 bytes are 1 MiB in
        // flight at most, against the 4 MiB that SetOptions asks for.
        constexpr int Window = 32;

        // Port 0 makes bind pick a free port, which PortOf then finds out.
        sockaddr_in LoopbackAddress(std::uint16_t port)
        {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return address;
        }

        // The socket must be bound already, as only then does it have a port to report.
        std::uint16_t PortOf(int socketFd)
        {
            sockaddr_in address{};
            socklen_t length = sizeof(address);
            ::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
            return ntohs(address.sin_port);
        }

        //! Receives time out, so that the far end's thread sees the stop flag and a lost datagram is noticed.
        void SetOptions(int socketFd, int timeoutMs)
        {
            // A request only: the kernel may cap it at its own limit.
            const int bufferSize = 4 << 20;
            ::setsockopt(socketFd, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof(bufferSize));
            ::setsockopt(socketFd, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof(bufferSize));
            // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
            timeval timeout{ timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
            ::setsockopt(socketFd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        }

        class RawUdpLink final : public Link
        {
        public:
            RawUdpLink()
            {
                // Both sockets are bound before either is connected, because each needs the
                // other's port.
                m_near = ::socket(AF_INET, SOCK_DGRAM, 0);
                m_far = ::socket(AF_INET, SOCK_DGRAM, 0);
                for (int socketFd : { m_near, m_far })
                {
                    const sockaddr_in any = LoopbackAddress(0);
                    ::bind(socketFd, reinterpret_cast<const sockaddr*>(&any), sizeof(any));
                    SetOptions(socketFd, 1000);
                }
                // Connecting a datagram socket fixes its peer, so plain send and recv work and
                // datagrams from other senders are dropped.
                const sockaddr_in nearAddress = LoopbackAddress(PortOf(m_near));
                const sockaddr_in farAddress = LoopbackAddress(PortOf(m_far));
                ::connect(m_near, reinterpret_cast<const sockaddr*>(&farAddress), sizeof(farAddress));
                ::connect(m_far, reinterpret_cast<const sockaddr*>(&nearAddress), sizeof(nearAddress));
                m_buffer.resize(MaxDatagram);
                // Started last, since Serve uses the far socket as soon as it runs.
                m_farEnd = std::thread([this]() { Serve(); });
            }

            ~RawUdpLink() override
            {
                // Serve sees the flag once its recv returns, so the join can take up to the one
                // second timeout. Closing comes after it, as the thread still reads the far socket
                // until then.
                m_stop = true;
                m_farEnd.join();
                ::close(m_near);
                ::close(m_far);
            }

            void RoundTrip(std::size_t bytes) override
            {
                // Set before the first send, because Serve reads it after each datagram arrives.
                m_echo = true;
                // 70000 bytes go out as datagrams of 32768, 32768 and 4464 bytes.
                for (std::size_t sent = 0; sent < bytes; sent += MaxDatagram)
                {
                    ::send(m_near, m_buffer.data(), std::min(MaxDatagram, bytes - sent), 0);
                }
                // Counts bytes and not datagrams, and the contents of the echo are not compared.
                for (std::size_t received = 0; received < bytes;)
                {
                    const ssize_t count = ::recv(m_near, m_buffer.data(), m_buffer.size(), 0);
                    if (count <= 0)
                    {
                        Fail("a raw UDP echo was lost");
                        return;
                    }
                    received += static_cast<std::size_t>(count);
                }
            }

            void Bulk(std::size_t bytes, int count) override
            {
                m_echo = false;
                // Rounded up, so a message of 70000 bytes takes 3 datagrams. With a count of 20
                // the total is 60, sent as windows of 32 and 28.
                const std::size_t perMessage = (bytes + MaxDatagram - 1) / MaxDatagram;
                const std::size_t total = perMessage * static_cast<std::size_t>(count);
                for (std::size_t sent = 0; sent < total;)
                {
                    // Windows count datagrams across messages, so one may end in the middle of a
                    // message.
                    const std::size_t windowEnd = std::min(total, sent + Window);
                    for (; sent < windowEnd; ++sent)
                    {
                        // The remainder picks the datagram's place within its message: for 70000
                        // bytes, places 0 and 1 are full and place 2 carries 4464.
                        const std::size_t size = std::min(MaxDatagram, bytes - (sent % perMessage) * MaxDatagram);
                        m_buffer[0] = sent + 1 == windowEnd ? 1 : 0; // the last of a window asks for the acknowledgement
                        ::send(m_near, m_buffer.data(), std::max<std::size_t>(size, 1), 0);
                    }
                    char acknowledgement = 0;
                    if (::recv(m_near, &acknowledgement, 1, 0) != 1)
                    {
                        Fail("a raw UDP window was not acknowledged");
                        return;
                    }
                }
            }

        private:
            void Serve()
            {
                std::vector<std::uint8_t> buffer(MaxDatagram);
                while (!m_stop)
                {
                    const ssize_t count = ::recv(m_far, buffer.data(), buffer.size(), 0);
                    // A timeout ends up here too and leads back to the check of the stop flag.
                    if (count <= 0)
                    {
                        continue;
                    }
                    if (m_echo)
                    {
                        ::send(m_far, buffer.data(), static_cast<std::size_t>(count), 0);
                    }
                    else if (buffer[0] == 1)
                    {
                        ::send(m_far, buffer.data(), 1, 0);
                    }
                }
            }

            int m_near = -1;
            int m_far = -1;
            // Atomic, like the stop flag, because the caller's thread writes it while the far
            // end's thread reads it.
            std::atomic<bool> m_echo{ true };
            std::atomic<bool> m_stop{ false };
            // Used by the near side alone; Serve has a buffer of its own.
            std::vector<std::uint8_t> m_buffer;
            std::thread m_farEnd;
        };

        // Loops because send may take only part of the data. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return instead of a SIGPIPE that would end the process.
        bool WriteAll(int socketFd, const std::uint8_t* data, std::size_t size)
        {
            while (size > 0)
            {
                const ssize_t count = ::send(socketFd, data, size, MSG_NOSIGNAL);
                if (count <= 0)
                {
                    return false;
                }
                data += count;
                size -= static_cast<std::size_t>(count);
            }
            return true;
        }

        // True only when all size bytes have arrived, however the stream split them. A recv of 0
        // means that the peer has shut down, which is how Serve learns to stop.
        bool ReadAll(int socketFd, std::uint8_t* data, std::size_t size)
        {
            while (size > 0)
            {
                const ssize_t count = ::recv(socketFd, data, size, 0);
                if (count <= 0)
                {
                    return false;
                }
                data += count;
                size -= static_cast<std::size_t>(count);
            }
            return true;
        }

        //! The far end reads a command (8 bytes: the byte count, top bit set for an echo), then the bytes.
        class RawTcpLink final : public Link
        {
        public:
            RawTcpLink()
            {
                const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
                const sockaddr_in any = LoopbackAddress(0);
                ::bind(listener, reinterpret_cast<const sockaddr*>(&any), sizeof(any));
                ::listen(listener, 1);
                m_near = ::socket(AF_INET, SOCK_STREAM, 0);
                // The listener must be listening before the connect. The kernel then completes the
                // connection from the backlog, so one thread can connect first and accept
                // afterwards.
                const sockaddr_in address = LoopbackAddress(PortOf(listener));
                ::connect(m_near, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
                m_far = ::accept(listener, nullptr, nullptr);
                ::close(listener);
                // Without TCP_NODELAY a small write, such as the one-byte answer, could be held
                // back while earlier data awaits its acknowledgement.
                const int one = 1;
                for (int socketFd : { m_near, m_far })
                {
                    ::setsockopt(socketFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
                }
                // A message's size must stay within this 1 MiB, since Exchange sends each chunk
                // from the buffer's start and reads the answer into it.
                m_buffer.resize(1 << 20);
                m_farEnd = std::thread([this]() { Serve(); });
            }

            // The shutdown makes the far end's blocked recv return 0, so Serve leaves its loop and
            // the join can finish. These sockets have no receive timeout to wake it otherwise.
            ~RawTcpLink() override
            {
                ::shutdown(m_near, SHUT_RDWR);
                m_farEnd.join();
                ::close(m_near);
                ::close(m_far);
            }

            void RoundTrip(std::size_t bytes) override { Exchange(bytes | Echo, bytes, bytes); }

            // Bulk(1000, 5) sends the command 5000, five writes of 1000 bytes, and waits for a
            // single byte.
            void Bulk(std::size_t bytes, int count) override { Exchange(bytes * static_cast<std::size_t>(count), bytes, 1); }

        private:
            // Shares the command with the byte count, which must therefore stay below 2^63.
            static constexpr std::uint64_t Echo = std::uint64_t(1) << 63;

            //! Sends the command and total bytes in writes of chunk bytes, then reads the answer's bytes.
            void Exchange(std::uint64_t command, std::size_t chunk, std::size_t answer)
            {
                const std::size_t total = static_cast<std::size_t>(command & ~Echo);
                // Sent in the machine's own byte order, as both ends live in one process.
                bool ok = WriteAll(m_near, reinterpret_cast<const std::uint8_t*>(&command), sizeof(command));
                for (std::size_t sent = 0; ok && sent < total; sent += chunk)
                {
                    ok = WriteAll(m_near, m_buffer.data(), std::min(chunk, total - sent));
                }
                if (!ok || !ReadAll(m_near, m_buffer.data(), answer))
                {
                    Fail("the raw TCP stream broke");
                }
            }

            void Serve()
            {
                std::vector<std::uint8_t> buffer(1 << 20);
                std::uint64_t command = 0;
                while (ReadAll(m_far, reinterpret_cast<std::uint8_t*>(&command), sizeof(command)))
                {
                    // Bounds every recv below, so that bytes of the next command are never taken
                    // as payload.
                    std::size_t left = static_cast<std::size_t>(command & ~Echo);
                    while (left > 0)
                    {
                        const ssize_t count = ::recv(m_far, buffer.data(), std::min(left, buffer.size()), 0);
                        if (count <= 0)
                        {
                            return;
                        }
                        // Echoes each piece as it arrives, without waiting for the whole message.
                        if ((command & Echo) != 0 && !WriteAll(m_far, buffer.data(), static_cast<std::size_t>(count)))
                        {
                            return;
                        }
                        left -= static_cast<std::size_t>(count);
                    }
                    // The acknowledgement follows the last byte, so Bulk returns only after the
                    // far end has read everything.
                    if ((command & Echo) == 0 && !WriteAll(m_far, buffer.data(), 1))
                    {
                        return;
                    }
                }
            }

            int m_near = -1;
            int m_far = -1;
            std::vector<std::uint8_t> m_buffer;
            std::thread m_farEnd;
        };
    } // namespace

    // The caller owns the link, whose far end is already running when it is returned.
    std::unique_ptr<Link> CreateRawUdpLink() { return std::make_unique<RawUdpLink>(); }
    std::unique_ptr<Link> CreateRawTcpLink() { return std::make_unique<RawTcpLink>(); }
} // namespace VqBenchmark
