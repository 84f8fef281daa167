/*
 * Puts the TLS socket interface on top of TcpSocket for a platform without TLS. Each way to open a
 * socket asks for a context first, and since CreateContext returns null, it logs, closes what it
 * holds and fails before any port is bound or peer contacted. The later steps keep the order a
 * real context would need: context, then descriptor, then a wrapper around both.
 */
#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/NetworkCommon.h>
#include <VqNetworking/Utilities/TlsSocket.h>

namespace VqNetworking
{
    TlsSocket::TlsSocket(TrustZone trustZone)
        : m_trustZone(trustZone)
    {
    }

    TlsSocket::TlsSocket(SocketFd socketFd, TrustZone trustZone)
        : TcpSocket(socketFd)
        , m_trustZone(trustZone)
    {
        // The base constructor has already taken the descriptor, so a missing context must close
        // it here; the caller does not get it back.
        m_context = CreateContext(ContextKind::Adopted, m_trustZone);
        if (!m_context)
        {
            VQ_NET_LOG_ERROR("Listen call failed, SSL context creation failed");
            FreeHandles();
            TcpSocket::Close();
        }
    }

    TlsSocket::~TlsSocket() { FreeHandles(); }

    // No TLS library is part of the system: there is never a context or a wrapper.
    void* TlsSocket::CreateContext(ContextKind, TrustZone) { return nullptr; }

    void* TlsSocket::CreateWrapper(SocketFd, void*) { return nullptr; }

    // Clears the pointers only. Both are null throughout here, so there is nothing to release.
    void TlsSocket::FreeHandles()
    {
        m_wrapper = nullptr;
        m_context = nullptr;
    }

    std::unique_ptr<TcpSocket> TlsSocket::TransferDescriptor()
    {
        // Uses the constructor without a descriptor and fills the fields in by hand. The one that
        // adopts a descriptor would ask for a new context and close the descriptor when it got
        // none.
        auto socket = std::make_unique<TlsSocket>(m_trustZone);
        socket->m_socketFd = ReleaseDescriptor();
        socket->m_context = m_context;
        socket->m_wrapper = m_wrapper;
        // The handles now belong to the new socket; clearing them leaves them with one owner.
        m_context = nullptr;
        m_wrapper = nullptr;
        return socket;
    }

    bool TlsSocket::Listen(VQ::u16 port)
    {
        FreeHandles();
        TcpSocket::Close();
        m_context = CreateContext(ContextKind::Listening, m_trustZone);
        if (!m_context)
        {
            VQ_NET_LOG_ERROR("Listen call failed, SSL context creation failed");
            FreeHandles();
            TcpSocket::Close();
            return false;
        }
        // TcpSocket::Listen closes its own descriptor when it fails, so only the handles are left
        // to clear.
        if (!TcpSocket::Listen(port))
        {
            FreeHandles();
            return false;
        }
        m_wrapper = CreateWrapper(m_socketFd, m_context);
        if (!m_wrapper)
        {
            VQ_NET_LOG_ERROR("Listen call failed, SSL socket wrapper creation failed");
            FreeHandles();
            TcpSocket::Close();
            return false;
        }
        return true;
    }

    bool TlsSocket::Connect(const IpAddress& remote, VQ::u16 localPort)
    {
        FreeHandles();
        TcpSocket::Close();
        m_context = CreateContext(ContextKind::Connecting, m_trustZone);
        if (!m_context)
        {
            VQ_NET_LOG_ERROR("Listen call failed, SSL context creation failed");
            FreeHandles();
            TcpSocket::Close();
            return false;
        }
        // As in Listen, the base call has closed the descriptor on failure. It also begins by
        // closing any open one, but leaves the context alone.
        if (!TcpSocket::Connect(remote, localPort))
        {
            FreeHandles();
            return false;
        }
        m_wrapper = CreateWrapper(m_socketFd, m_context);
        if (!m_wrapper)
        {
            VQ_NET_LOG_ERROR("Listen call failed, SSL socket wrapper creation failed");
            FreeHandles();
            TcpSocket::Close();
            return false;
        }
        return true;
    }

    void TlsSocket::Close()
    {
        FreeHandles();
        TcpSocket::Close();
    }

    // Sends nothing, so data never leaves unencrypted through a socket meant for TLS.
    // SocketResultToDisconnectReason turns the code returned here into SslFailure.
    VQ::s32 TlsSocket::SendInternal(const VQ::u8*, VQ::u32)
    {
        VQ_NET_LOG_ERROR("Trying to send on an open socketfd, but with a nullptr ssl socket wrapper!");
        return SocketNoTlsWrapper;
    }

    VQ::s32 TlsSocket::ReceiveInternal(VQ::u8*, VQ::u32)
    {
        VQ_NET_LOG_ERROR("Trying to receive on an open socketfd, but with a nullptr ssl socket wrapper!");
        return SocketNoTlsWrapper;
    }
} // namespace VqNetworking
