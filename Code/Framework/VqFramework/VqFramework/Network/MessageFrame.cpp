/*
 * Turns messages into byte frames and byte chunks back into messages. Build lays out one outgoing
 * frame through WriteHeader, and DrawSerial supplies the number a request carries. On the
 * receiving side Append collects chunks, parses headers with ReadHeader and hands over whole
 * frames; m_buffer, m_header and m_hasHeader keep its place between calls.
 */
#include <VqFramework/Network/MessageFrame.h>

#include <cstring>

namespace VqFramework::MessageFrame
{
    namespace
    {
        // Shifting instead of copying memory gives the same bytes on any host: 300 (0x12C) becomes
        // 2C 01 00 00.
        void WriteU32(VQ::u32 value, VQ::u8* out)
        {
            out[0] = static_cast<VQ::u8>(value);
            out[1] = static_cast<VQ::u8>(value >> 8);
            out[2] = static_cast<VQ::u8>(value >> 16);
            out[3] = static_cast<VQ::u8>(value >> 24);
        }

        VQ::u32 ReadU32(const VQ::u8* in)
        {
            return static_cast<VQ::u32>(in[0]) | (static_cast<VQ::u32>(in[1]) << 8) | (static_cast<VQ::u32>(in[2]) << 16) |
                (static_cast<VQ::u32>(in[3]) << 24);
        }
    } // namespace

    void WriteHeader(const Header& header, VQ::u8* out)
    {
        WriteU32(header.m_type, out);
        WriteU32(header.m_size, out + 4);
        WriteU32(header.m_serial, out + 8);
    }

    Header ReadHeader(const VQ::u8* in)
    {
        Header header;
        header.m_type = ReadU32(in);
        header.m_size = ReadU32(in + 4);
        header.m_serial = ReadU32(in + 8);
        return header;
    }

    VQStd::vector<VQ::u8> Build(VQ::u32 type, VQ::u32 serial, const void* data, VQ::u32 size)
    {
        // The widening keeps a size near the 32-bit maximum from wrapping when 12 is added. The
        // vector starts zeroed, so a null data pointer with a nonzero size sends that many zero
        // bytes.
        VQStd::vector<VQ::u8> frame(HeaderSize + static_cast<std::size_t>(size));
        WriteHeader(Header{ type, size, serial }, frame.data());
        if (size > 0 && data != nullptr)
        {
            std::memcpy(frame.data() + HeaderSize, data, size);
        }
        return frame;
    }

    VQ::u32 DrawSerial(std::atomic<VQ::u32>& counter)
    {
        VQ::u32 serial = counter.fetch_add(1);
        // A drawn 0x0FFFFFFF is skipped and 0x10000000 returned. After 0x7FFFFFFF the next draw
        // yields 0x80000000 and leaves 0x80000001 in the counter; the exchange resets it to 1,
        // which is then drawn.
        while (serial == 0 || serial == NegotiationSerial || (serial & ResponseFlag) != 0)
        {
            if ((serial & ResponseFlag) != 0)
            {
                // Past the last request serial the counter would be stepped through the whole response range, one
                // draw at a time: it goes back to the start in one step (unless another draw has moved it meanwhile).
                VQ::u32 expected = serial + 1;
                counter.compare_exchange_strong(expected, 1);
            }
            serial = counter.fetch_add(1);
        }
        return serial;
    }

    // For a 5-byte payload arriving as 10 and then 12 bytes, the first call keeps 10; the second
    // parses the header, delivers the frame and keeps the 5 bytes after it.
    bool Assembler::Append(const void* data, std::size_t size, const FrameCallback& onFrame)
    {
        const VQ::u8* bytes = static_cast<const VQ::u8*>(data);
        m_buffer.insert(m_buffer.end(), bytes, bytes + size);
        std::size_t offset = 0;
        for (;;)
        {
            if (!m_hasHeader)
            {
                if (m_buffer.size() - offset < HeaderSize)
                {
                    break;
                }
                m_header = ReadHeader(m_buffer.data() + offset);
                if (m_header.m_size > m_maxPayloadSize)
                {
                    Clear();
                    return false;
                }
                offset += HeaderSize;
                m_hasHeader = true;
            }
            // The header's 12 bytes are already consumed here, so the erase below removes them and
            // the next call resumes at the payload through m_hasHeader.
            if (m_buffer.size() - offset < m_header.m_size)
            {
                break;
            }
            const Header header = m_header;
            m_hasHeader = false;
            onFrame(header, m_buffer.data() + offset);
            offset += header.m_size;
        }
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(offset));
        return true;
    }

    void Assembler::Clear()
    {
        m_buffer.clear();
        m_hasHeader = false;
    }
} // namespace VqFramework::MessageFrame
