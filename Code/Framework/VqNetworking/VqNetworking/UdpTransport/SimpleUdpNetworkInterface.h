#pragma once
// A UDP interface without the connection layer's processing: every datagram
// that reaches its one connection goes to the listener's
// OnRawDatagramReceived as it arrived, with no header, acknowledgement,
// decompression or timeout handling. Connecting sends nothing; a peer still
// becomes a connection only with an initiating datagram. Sends of its
// connections go out through the UDP send path on its own socket, and their
// disconnects are flushed by its own update. It is not kept alive by the
// heartbeat thread.

#include <VqNetworking/UdpTransport/UdpNetworkInterface.h>

#include <optional>

namespace VqNetworking
{
    class SimpleUdpNetworkInterface final : public UdpNetworkInterface
    {
    public:
        SimpleUdpNetworkInterface(const VQ::Name& name, IConnectionListener& listener, TrustZone trustZone, UdpReaderThread& readerThread,
            UdpHeartbeatThread& heartbeatThread);

        ConnectionId Connect(const IpAddress& remoteAddress, VQ::u16 localPort) override;
        void Update() override;

        //! The connection made by Connect, or InvalidConnectionId before it.
        ConnectionId GetConnectionId() const { return m_connectionId; }

    private:
        ConnectionId m_connectionId = InvalidConnectionId;
        //! The reader's flip whose datagrams were handed over; none before the first.
        std::optional<VQ::u64> m_handedOverFlip;
    };
} // namespace VqNetworking
