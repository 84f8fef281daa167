#pragma once
// The stream socket of a TCP connection or listening port: IPv4,
// non-blocking once open (a connect waits for the system's answer), with
// TCP_NODELAY. A bind failure is logged once per port. A send to a peer that
// has gone fails with -1 and never raises a process-ending signal.

#include <VqNetworking/Utilities/IpAddress.h>
#include <VqNetworking/VqNetworkingTypes.h>

#include <memory>

namespace VqNetworking
{
    class TcpSocket
    {
    public:
        TcpSocket() = default;
        //! Takes the descriptor; unless it is -1 it is made non-blocking and no-delay, and closed when either fails.
        explicit TcpSocket(SocketFd socketFd);
        virtual ~TcpSocket();

        TcpSocket(const TcpSocket&) = delete;
        TcpSocket& operator=(const TcpSocket&) = delete;

        //! A new socket of the same kind owning this descriptor; this one is left closed without closing it.
        virtual std::unique_ptr<TcpSocket> TransferDescriptor();
        virtual bool IsEncrypted() const { return false; }
        //! Closes any previous descriptor, then binds to any local address and listens.
        virtual bool Listen(VQ::u16 port);
        //! Closes any previous descriptor, binds the local port when it is not 0, then connects (blocking).
        virtual bool Connect(const IpAddress& remote, VQ::u16 localPort);
        virtual void Close();

        //! Bytes sent, 0 when it would block, or a negative socket result.
        VQ::s32 Send(const VQ::u8* data, VQ::u32 size);
        //! Bytes received, 0 when it would block, or a negative socket result (-2: the peer closed).
        VQ::s32 Receive(VQ::u8* buffer, VQ::u32 capacity);

        bool IsOpen() const { return IsValidSocketFd(m_socketFd); }
        SocketFd GetSocketFd() const { return m_socketFd; }

    protected:
        virtual VQ::s32 SendInternal(const VQ::u8* data, VQ::u32 size);
        virtual VQ::s32 ReceiveInternal(VQ::u8* buffer, VQ::u32 capacity);

        bool SocketCreateInternal();
        bool BindSocketForListenInternal(VQ::u16 port);
        bool BindSocketForConnectInternal(const IpAddress& remote, VQ::u16 localPort);
        //! Gives up the descriptor without closing it.
        SocketFd ReleaseDescriptor();

        SocketFd m_socketFd = InvalidSocketFd;
        VQ::u16 m_lastBindFailurePort = 0;
    };
} // namespace VqNetworking
