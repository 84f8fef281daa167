/*
 * Defines the packets as plain value types that a sender fills through a constructor and a
 * receiver default-constructs and then fills through Serialize. GetPacketType tells which class a
 * packet is, and Clone gives an independent copy to a holder that knows only IPacket.
 */
#pragma once
// The connection layer's own packets, type ids 1 to 5: set-up, handshake
// reply, termination, keep-alive and one chunk of a packet too large for a
// datagram. Integer fields are declared with the full range of their type.

#include <VqNetworking/PacketLayer/BoundedByteBuffer.h>
#include <VqNetworking/PacketLayer/IPacket.h>

namespace VqNetworking::CorePackets
{
    // Unscoped, so the enumerators convert to PacketType without a cast in the GetPacketType
    // overrides. A further core packet would take the value 6 and push MaxCorePacketType up by
    // one.
    enum CorePacketType : PacketType
    {
        InitiateConnection = 1,
        ConnectionHandshake = 2,
        TerminateConnection = 3,
        Heartbeat = 4,
        Fragmented = 5,
        //! The first type id that belongs to the application.
        MaxCorePacketType = 6,
    };

    inline constexpr VQ::u16 HandshakeBufferSize = 16384;
    // A chunk built from more than 1024 bytes keeps just the first 1024, so the data has to be cut
    // beforehand: 2500 bytes fill chunks of 1024, 1024 and 452.
    inline constexpr VQ::u16 ChunkBufferSize = 1024;

    using HandshakeBuffer = BoundedByteBuffer<HandshakeBufferSize>;
    using ChunkBuffer = BoundedByteBuffer<ChunkBufferSize>;

    // The bytes are stored inside the object, so each instance takes more than 16 KiB however
    // short its handshake is; keep that in mind before placing one on the stack.
    class InitiateConnectionPacket final : public IPacket
    {
    public:
        InitiateConnectionPacket() = default;
        explicit InitiateConnectionPacket(const HandshakeBuffer& handshake)
            : m_handshakeBuffer(handshake)
        {
        }

        PacketType GetPacketType() const override { return InitiateConnection; }
        std::unique_ptr<IPacket> Clone() const override { return std::make_unique<InitiateConnectionPacket>(*this); }
        bool Serialize(ISerializer& serializer) override;

        HandshakeBuffer m_handshakeBuffer;
    };

    // Has the same field and layout as InitiateConnectionPacket, so the bytes alone do not tell
    // the two apart; the type id has to.
    class ConnectionHandshakePacket final : public IPacket
    {
    public:
        ConnectionHandshakePacket() = default;
        explicit ConnectionHandshakePacket(const HandshakeBuffer& handshake)
            : m_handshakeBuffer(handshake)
        {
        }

        PacketType GetPacketType() const override { return ConnectionHandshake; }
        std::unique_ptr<IPacket> Clone() const override { return std::make_unique<ConnectionHandshakePacket>(*this); }
        bool Serialize(ISerializer& serializer) override;

        HandshakeBuffer m_handshakeBuffer;
    };

    class TerminateConnectionPacket final : public IPacket
    {
    public:
        TerminateConnectionPacket() = default;
        explicit TerminateConnectionPacket(DisconnectReason reason)
            : m_disconnectReason(reason)
        {
        }

        PacketType GetPacketType() const override { return TerminateConnection; }
        std::unique_ptr<IPacket> Clone() const override { return std::make_unique<TerminateConnectionPacket>(*this); }
        bool Serialize(ISerializer& serializer) override;

        DisconnectReason m_disconnectReason = DisconnectReason::None;
    };

    class HeartbeatPacket final : public IPacket
    {
    public:
        HeartbeatPacket() = default;
        explicit HeartbeatPacket(bool requestResponse)
            : m_requestResponse(requestResponse)
        {
        }

        PacketType GetPacketType() const override { return Heartbeat; }
        std::unique_ptr<IPacket> Clone() const override { return std::make_unique<HeartbeatPacket>(*this); }
        bool Serialize(ISerializer& serializer) override;

        //! Asks the receiver to answer with a heartbeat that does not ask again.
        bool m_requestResponse = false;
    };

    class FragmentedPacket final : public IPacket
    {
    public:
        FragmentedPacket() = default;
        // The parameters follow the order of the fields in Serialize. The two sequence ids have
        // the same type, as do the index and the count, so the compiler does not notice a swapped
        // pair.
        FragmentedPacket(SequenceId unfragmentedSequence, SequenceId fragmentSequence, VQ::u8 chunkIndex, VQ::u8 chunkCount,
            const ChunkBuffer& chunk)
            : m_unfragmentedSequence(unfragmentedSequence)
            , m_fragmentSequence(fragmentSequence)
            , m_chunkIndex(chunkIndex)
            , m_chunkCount(chunkCount)
            , m_chunkBuffer(chunk)
        {
        }

        PacketType GetPacketType() const override { return Fragmented; }
        std::unique_ptr<IPacket> Clone() const override { return std::make_unique<FragmentedPacket>(*this); }
        bool Serialize(ISerializer& serializer) override;

        SequenceId m_unfragmentedSequence = 0; //!< the datagram that was cut into chunks
        SequenceId m_fragmentSequence = 0;     //!< shared by every chunk of that datagram
        VQ::u8 m_chunkIndex = 0;
        // Eight bits limit a datagram to 255 chunks, which is 255 * 1024 = 261120 bytes at most.
        VQ::u8 m_chunkCount = 0;
        ChunkBuffer m_chunkBuffer;
    };
} // namespace VqNetworking::CorePackets
