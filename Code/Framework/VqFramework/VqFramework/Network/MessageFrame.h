#pragma once
// The wire frame of the asset-processor connection: a 12-byte header of three
// little-endian VQ::u32 (type, payload size, serial) followed by the payload. No
// magic, version or checksum: the negotiation is the only compatibility check.
// The assembler reassembles frames from whatever chunks the socket delivers;
// one receive may complete several frames and a frame may span many receives.

#include <VqCore/base.h>
#include <VqCore/std/containers.h>

#include <atomic>

namespace VqFramework::MessageFrame
{
    constexpr VQ::u32 HeaderSize = 12;
    //! Bit 31 of a serial marks a response.
    constexpr VQ::u32 ResponseFlag = 0x80000000u;
    //! The negotiation type; its frames are responses whatever their serial says.
    constexpr VQ::u32 NegotiationTypeId = 0x141EBC28u;
    //! The serial of the negotiation request, never drawn for other requests.
    constexpr VQ::u32 NegotiationSerial = 0x0FFFFFFFu;

    struct Header
    {
        VQ::u32 m_type = 0;
        VQ::u32 m_size = 0;
        VQ::u32 m_serial = 0;
    };

    //! One buffer holding header and payload, written to the socket as one unit.
    VQStd::vector<VQ::u8> Build(VQ::u32 type, VQ::u32 serial, const void* data, VQ::u32 size);

    //! Writes and reads the header's three fields in little-endian order.
    void WriteHeader(const Header& header, VQ::u8* out);
    Header ReadHeader(const VQ::u8* in);

    //! Draws the next request serial from a shared counter: skips 0, the
    //! negotiation serial and every value with the response flag.
    VQ::u32 DrawSerial(std::atomic<VQ::u32>& counter);

    class Assembler
    {
    public:
        //! Called for each complete frame, in arrival order.
        using FrameCallback = VQStd::function<void(const Header& header, const VQ::u8* payload)>;

        //! With no limit a frame of any 32-bit size is buffered until it is whole;
        //! a peer that cannot be trusted with that much memory is given a limit.
        explicit Assembler(VQ::u32 maxPayloadSize = 0xFFFFFFFFu)
            : m_maxPayloadSize(maxPayloadSize)
        {
        }

        //! False once a header announces a payload over the limit; the frame
        //! and everything after it are then dropped, since the stream has no
        //! way to find the next header.
        bool Append(const void* data, std::size_t size, const FrameCallback& onFrame);
        //! Bytes held that do not yet make a whole frame.
        std::size_t Pending() const { return m_buffer.size() + (m_hasHeader ? HeaderSize : 0); }
        void Clear();

    private:
        VQStd::vector<VQ::u8> m_buffer;
        Header m_header;
        VQ::u32 m_maxPayloadSize;
        bool m_hasHeader = false;
    };
} // namespace VqFramework::MessageFrame
