// libFuzzer entry point for the readers of network bytes: the first input
// byte picks what the rest is read as (one of the core packets, a run of
// UDP datagram headers fed through one packet id window, a run of fragment
// chunks fed through one fragment queue, a run of TCP frames, or a run of bounded
// integers, floats and byte strings whose bounds the input also picks). Nothing may crash or read or write outside its buffers; whatever
// reads back valid must write again to exactly the bytes it was read from.

#include <VqNetworking/PacketLayer/CorePackets.h>
#include <VqNetworking/Serialization/NetworkSerializers.h>
#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/TcpTransport/TcpPacketHeader.h>
#include <VqNetworking/UdpTransport/UdpConnectionHooks.h>
#include <VqNetworking/UdpTransport/UdpFragmentQueue.h>
#include <VqNetworking/UdpTransport/UdpPacketHeader.h>
#include <VqNetworking/UdpTransport/UdpPacketIdWindow.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
    using namespace VqNetworking;

    std::unique_ptr<IPacket> MakePacket(VQ::u8 selector)
    {
        switch (selector % 5)
        {
        case 0:
            return std::make_unique<CorePackets::InitiateConnectionPacket>();
        case 1:
            return std::make_unique<CorePackets::ConnectionHandshakePacket>();
        case 2:
            return std::make_unique<CorePackets::TerminateConnectionPacket>();
        case 3:
            return std::make_unique<CorePackets::HeartbeatPacket>();
        default:
            return std::make_unique<CorePackets::FragmentedPacket>();
        }
    }

    void ReadPacket(VQ::u8 selector, const VQ::u8* data, VQ::u32 size)
    {
        std::unique_ptr<IPacket> packet = MakePacket(selector);
        NetworkOutputSerializer reader(data, size);
        if (!packet->Serialize(reader))
        {
            return;
        }
        // A bool reads any non-zero byte as true, so only the other packets write back byte for byte.
        std::vector<VQ::u8> written(reader.GetSize() + 1);
        NetworkInputSerializer writer(written.data(), static_cast<VQ::u32>(written.size()));
        if (!packet->Clone()->Serialize(writer) || writer.GetSize() != reader.GetSize())
        {
            std::abort();
        }
        if (packet->GetPacketType() != CorePackets::Heartbeat && std::memcmp(written.data(), data, reader.GetSize()) != 0)
        {
            std::abort();
        }
    }

    //! Reads fields whose kinds and bounds come from a control stream at the end of the input.
    void ReadFields(const VQ::u8* data, VQ::u32 size)
    {
        if (size < 2)
        {
            return;
        }
        const VQ::u32 controlSize = data[0] % (size - 1);
        const VQ::u8* control = data + 1;
        NetworkOutputSerializer reader(data + 1 + controlSize, size - 1 - controlSize);
        VQ::u8 target[300];
        for (VQ::u32 i = 0; i + 2 < controlSize; i += 3)
        {
            const VQ::u8 kind = control[i];
            const VQ::u8 low = control[i + 1];
            const VQ::u8 high = control[i + 2];
            switch (kind % 7)
            {
            case 0:
            {
                VQ::s8 value = 0;
                reader.Serialize(value, "s8", static_cast<VQ::s8>(low), static_cast<VQ::s8>(high));
                break;
            }
            case 1:
            {
                VQ::u16 value = 0;
                reader.Serialize(value, "u16", static_cast<VQ::u16>(low), static_cast<VQ::u16>(high << 8 | low));
                break;
            }
            case 2:
            {
                VQ::s32 value = 0;
                reader.Serialize(value, "s32", -(static_cast<VQ::s32>(low) << 20), static_cast<VQ::s32>(high) << 20);
                break;
            }
            case 3:
            {
                long long value = 0;
                reader.Serialize(value, "s64", -(1ll << (low % 63)), 1ll << (high % 63));
                break;
            }
            case 4:
            {
                float value = 0;
                reader.Serialize(value, "f", 0.0f, 0.0f);
                break;
            }
            case 5:
            {
                VQ::u32 length = 0;
                reader.SerializeByteString(target, low + high > 300 ? 300 : low + high, false, length, "b");
                break;
            }
            default:
            {
                bool value = false;
                reader.Serialize(value, "b");
                break;
            }
            }
        }
        if (reader.GetSize() > reader.GetCapacity())
        {
            std::abort();
        }
    }
    //! Datagram headers one after another, each through the same window, as a receiving connection does.
    void ReadHeaders(const VQ::u8* data, VQ::u32 size)
    {
        static UdpPacketIdWindow window; // large; kept across inputs like a long-lived connection
        VQ::u32 offset = 0;
        while (offset < size)
        {
            NetworkOutputSerializer reader(data + offset, size - offset);
            UdpPacketHeader header;
            if (!header.GetPacketFlags().Serialize(reader) || !header.Serialize(reader) || reader.GetSize() == 0)
            {
                return;
            }
            offset += reader.GetSize();
            if (window.ProcessReceivedHeader(header, [](PacketId, VQ::TimeMs) {}))
            {
                window.GetAckVector();
                window.GetPacketAckStatus(header.m_remoteSequence);
            }
        }
    }
    //! TCP frames one after another, as a connection's receive ring is parsed.
    void ReadFrames(const VQ::u8* data, VQ::u32 size)
    {
        VQ::u32 offset = 0;
        while (offset < size)
        {
            NetworkOutputSerializer reader(data + offset, size - offset);
            TcpPacketHeader header;
            if (!header.Serialize(reader))
            {
                return;
            }
            if (reader.GetSize() != TcpPacketHeader::HeaderSize || header.GetPayloadSize() > TcpPacketHeader::MaxPayloadSize ||
                size - offset - TcpPacketHeader::HeaderSize < header.GetPayloadSize())
            {
                return;
            }
            offset += TcpPacketHeader::HeaderSize + header.GetPayloadSize();
        }
    }

    //! Reads every reassembled packet to its end, as an application listener might.
    class DrainingReceiver final : public IConnectionListener, public IFragmentDispatchHooks
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 0; }
        void OnConnect(IConnection*) override {}
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader&, ISerializer& serializer) override { return Drain(serializer); }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override {}
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        IConnection* GetConnection() override { return nullptr; }
        UdpPacketIdWindow& GetPacketIdWindow() override { return m_window; }
        void RecordAck(PacketId, VQ::TimeMs) override {}
        PacketDispatchResult HandleCorePacket(IConnectionListener&, UdpPacketHeader& header, ISerializer& serializer) override
        {
            return MakePacket(static_cast<VQ::u8>(header.GetPacketType()))->Serialize(serializer) ? PacketDispatchResult::Handled
                                                                                                 : PacketDispatchResult::Failed;
        }

    private:
        static PacketDispatchResult Drain(ISerializer& serializer)
        {
            VQ::u8 byte = 0;
            while (serializer.GetSize() < serializer.GetCapacity() && serializer.Serialize(byte, "b", 0, 255))
            {
            }
            return PacketDispatchResult::Handled;
        }

        UdpPacketIdWindow m_window;
    };

    //! Chunks one after another, each carried by a datagram whose reliability the input picks.
    void ReadChunks(const VQ::u8* data, VQ::u32 size)
    {
        static DrainingReceiver receiver;
        static UdpFragmentQueue queue;
        VQ::u32 offset = 0;
        while (offset + 1 < size)
        {
            UdpPacketHeader carrying;
            carrying.m_reliableSequence = data[offset] & 1 ? 1 : InvalidSequenceId;
            ++offset;
            NetworkOutputSerializer reader(data + offset, size - offset);
            queue.ProcessReceivedChunk(receiver, receiver, carrying, reader);
            if (reader.GetSize() == 0)
            {
                return;
            }
            offset += reader.GetSize();
        }
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 20000)
    {
        return 0;
    }
    const VQ::u8 selector = data[0];
    if (selector < 0x80)
    {
        ReadPacket(selector, data + 1, static_cast<VQ::u32>(size - 1));
    }
    else if (selector >= 0xC0)
    {
        ReadHeaders(data + 1, static_cast<VQ::u32>(size - 1));
    }
    else if (selector >= 0xA0)
    {
        ReadChunks(data + 1, static_cast<VQ::u32>(size - 1));
    }
    else if (selector >= 0x90)
    {
        ReadFrames(data + 1, static_cast<VQ::u32>(size - 1));
    }
    else
    {
        ReadFields(data + 1, static_cast<VQ::u32>(size - 1));
    }
    return 0;
}
