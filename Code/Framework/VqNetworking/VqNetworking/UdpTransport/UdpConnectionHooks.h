#pragma once
// What the reliable and fragment queues of a UDP connection need from the
// connection and its interface, so that the queues can be built and tested
// apart from them. The UDP connection implements both.

#include <VqNetworking/VqNetworkingTypes.h>

#include <VqCore/Time/ITime.h>

namespace VqNetworking
{
    class IConnection;
    class IConnectionListener;
    class IPacket;
    class ISerializer;
    class UdpPacketHeader;
    class UdpPacketIdWindow;

    //! A lost reliable packet is sent again through these.
    class IReliableResendHooks
    {
    public:
        virtual ~IReliableResendHooks() = default;

        //! The interface's send path with the given reliable sequence, without the connection's send
        //! mutex: a new packet id (or InvalidPacketId when the send failed).
        virtual PacketId ResendReliablePacket(const IPacket& packet, SequenceId reliableSequence) = 0;
        //! Disconnects the connection with ReliableTransportFailure, side Local.
        virtual void OnReliableResendFailed() = 0;
        //! Adds one to the interface's packets-resent counter.
        virtual void CountResentPacket() = 0;
    };

    //! A reassembled datagram is recorded and dispatched through these.
    class IFragmentDispatchHooks
    {
    public:
        virtual ~IFragmentDispatchHooks() = default;

        virtual IConnection* GetConnection() = 0;
        virtual UdpPacketIdWindow& GetPacketIdWindow() = 0;
        //! Acknowledges the packet ids named by a received header's ack vector.
        virtual void RecordAck(PacketId packetId, VQ::TimeMs ackTime) = 0;
        //! The connection's handling of a core packet (type 1 to 5).
        virtual PacketDispatchResult HandleCorePacket(IConnectionListener& listener, UdpPacketHeader& header, ISerializer& serializer) = 0;
    };
} // namespace VqNetworking
