#pragma once
// A stream socket that would run TLS. No TLS library is part of the system:
// its context and wrapper hooks return none, so every listen, connect or
// adoption of a descriptor fails, logs why and leaves the socket closed, and
// sends and receives without a wrapper answer SocketNoTlsWrapper.

#include <VqNetworking/Utilities/TcpSocket.h>

namespace VqNetworking
{
    class TlsSocket final : public TcpSocket
    {
    public:
        explicit TlsSocket(TrustZone trustZone);
        TlsSocket(SocketFd socketFd, TrustZone trustZone);
        ~TlsSocket() override;

        std::unique_ptr<TcpSocket> TransferDescriptor() override;
        bool IsEncrypted() const override { return true; }
        bool Listen(VQ::u16 port) override;
        bool Connect(const IpAddress& remote, VQ::u16 localPort) override;
        void Close() override;

    protected:
        VQ::s32 SendInternal(const VQ::u8* data, VQ::u32 size) override;
        VQ::s32 ReceiveInternal(VQ::u8* buffer, VQ::u32 capacity) override;

    private:
        //! The kinds of context the hooks are asked for.
        enum class ContextKind
        {
            Adopted = 0,
            Connecting = 1,
            Listening = 2,
        };

        static void* CreateContext(ContextKind kind, TrustZone trustZone);
        static void* CreateWrapper(SocketFd socketFd, void* context);
        void FreeHandles();

        void* m_context = nullptr;
        void* m_wrapper = nullptr;
        TrustZone m_trustZone;
    };
} // namespace VqNetworking
