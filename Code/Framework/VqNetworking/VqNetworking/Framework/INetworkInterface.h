#pragma once
// One named network interface (UDP, simple UDP or TCP) owned by the
// networking entry point, and the statistics record it keeps up to date.

#include <VqNetworking/VqNetworkingTypes.h>

#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/Time/ITime.h>

namespace VqNetworking
{
    class IConnectionListener;
    class IConnectionSet;
    class IPacket;
    class IpAddress;

    //! Kept by an interface, its connections and its send path; read only by the networking component.
    struct InterfaceStatistics
    {
        VQ::s64 m_updateTimeMs = 0;
        VQ::u64 m_connectionCount = 0;
        VQ::s64 m_sendTimeMs = 0;
        VQ::u64 m_sendPackets = 0;
        VQ::u64 m_sendPacketsEncrypted = 0;
        VQ::u64 m_sendBytes = 0;             //!< after compression
        VQ::u64 m_sendBytesUncompressed = 0; //!< before compression
        VQ::u64 m_sendCompressedPacketsNoGain = 0;
        VQ::s64 m_sendGainBytes = 0;
        VQ::u64 m_sendBytesEncryptionInflation = 0; //!< bytes the socket took minus the bytes that were waiting
        VQ::u64 m_resentPackets = 0;
        VQ::s64 m_receiveTimeMs = 0;
        VQ::u64 m_receivePackets = 0;
        VQ::u64 m_receiveBytes = 0;             //!< after compression
        VQ::u64 m_receiveBytesUncompressed = 0; //!< before compression
        VQ::u64 m_discardedPackets = 0;         //!< due to load
    };

    class INetworkInterface
    {
    public:
        VQ_RTTI(INetworkInterface, "{ECDA6FA2-4AA0-435E-881F-214C4B179A31}");

        virtual ~INetworkInterface() = default;

        virtual VQ::Name GetName() const = 0;
        virtual ProtocolType GetType() const = 0;
        virtual TrustZone GetTrustZone() const = 0;
        virtual VQ::u16 GetPort() const = 0;
        virtual IConnectionSet& GetConnectionSet() = 0;
        virtual IConnectionListener& GetConnectionListener() = 0;
        virtual bool Listen(VQ::u16 port) = 0;
        virtual ConnectionId Connect(const IpAddress& remoteAddress, VQ::u16 localPort) = 0;
        //! Processes the interface's traffic for one tick.
        virtual void Update() = 0;
        virtual bool SendReliablePacket(ConnectionId connectionId, const IPacket& packet) = 0;
        virtual PacketId SendUnreliablePacket(ConnectionId connectionId, const IPacket& packet) = 0;
        virtual bool IsPacketAcked(ConnectionId connectionId, PacketId packetId) = 0;
        virtual bool StopListening() = 0;
        virtual bool Disconnect(ConnectionId connectionId, DisconnectReason reason) = 0;
        virtual void SetTimeoutMs(VQ::TimeMs timeoutMs) = 0;
        virtual VQ::TimeMs GetTimeoutMs() const = 0;
        virtual bool IsEncrypted() const = 0;
        virtual bool IsOpen() const = 0;

        const InterfaceStatistics& GetStatistics() const { return m_statistics; }

    protected:
        InterfaceStatistics m_statistics;
    };
} // namespace VqNetworking
