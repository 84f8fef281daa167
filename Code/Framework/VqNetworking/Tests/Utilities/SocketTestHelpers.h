#pragma once
// Loopback helpers of the socket tests: the port the system gave a socket
// bound to port 0, waits with a deadline so that no test can hang, and paced
// sends that a reader thread drains as they come.

#include <VqNetworking/Utilities/IpAddress.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace VqNetworkingTest
{
    inline VQ::u16 BoundPort(int socketFd)
    {
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        if (::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        {
            return 0;
        }
        return ntohs(address.sin_port);
    }

    //! Closes standard input for its lifetime, so that the next descriptor the system hands
    //! out is 0, as it is in a process started with standard input closed.
    class ScopedClosedStandardInput
    {
    public:
        ScopedClosedStandardInput()
            : m_saved(::dup(STDIN_FILENO))
        {
            ::close(STDIN_FILENO);
        }
        ~ScopedClosedStandardInput()
        {
            ::dup2(m_saved, STDIN_FILENO);
            ::close(m_saved);
        }
        ScopedClosedStandardInput(const ScopedClosedStandardInput&) = delete;
        ScopedClosedStandardInput& operator=(const ScopedClosedStandardInput&) = delete;

    private:
        int m_saved;
    };

    inline bool IsDescriptorOpen(int descriptor) { return ::fcntl(descriptor, F_GETFD) != -1; }

    inline VqNetworking::IpAddress Loopback(VQ::u16 port) { return VqNetworking::IpAddress(VqNetworking::ByteOrder::Host, 0x7F000001u, port); }

    //! Calls attempt until it returns true or two seconds have passed.
    template<class Attempt>
    bool WaitFor(Attempt attempt)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (attempt())
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    //! Sends count datagrams, datagram(i) the bytes of the i-th, in batches of 32,
    //! waiting after each batch until the receiving socket holds none, so that
    //! the reader thread takes every one before the system's buffer could drop it.
    template<class Datagram>
    ::testing::AssertionResult SendDrained(int senderFd, const sockaddr_in& target, int receiverFd, int count, Datagram datagram)
    {
        for (int sent = 0; sent < count;)
        {
            for (int batch = 0; batch < 32 && sent < count; ++batch, ++sent)
            {
                const std::vector<VQ::u8> bytes = datagram(sent);
                if (::sendto(senderFd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) !=
                    static_cast<ssize_t>(bytes.size()))
                {
                    return ::testing::AssertionFailure() << "datagram " << sent << " was not sent";
                }
            }
            const bool drained = WaitFor(
                [&]
                {
                    int pending = 0;
                    return ::ioctl(receiverFd, FIONREAD, &pending) == 0 && pending == 0;
                });
            if (!drained)
            {
                return ::testing::AssertionFailure() << "the reader left datagrams on the socket after " << sent;
            }
        }
        return ::testing::AssertionSuccess();
    }
} // namespace VqNetworkingTest
