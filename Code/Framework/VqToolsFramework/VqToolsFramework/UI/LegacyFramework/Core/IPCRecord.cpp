#include <VqToolsFramework/UI/LegacyFramework/Core/IPCRecord.h>

#include <cstring>

namespace LegacyFramework
{
    namespace
    {
        VQ::u32 ReadLittleEndian(const unsigned char* bytes)
        {
            return static_cast<VQ::u32>(bytes[0]) | (static_cast<VQ::u32>(bytes[1]) << 8) | (static_cast<VQ::u32>(bytes[2]) << 16)
                | (static_cast<VQ::u32>(bytes[3]) << 24);
        }

        void WriteLittleEndian(VQ::u32 value, unsigned char* bytes)
        {
            for (int i = 0; i < 4; ++i)
            {
                bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
            }
        }

        VQStd::string UpToNul(const unsigned char* bytes, VQ::u32 size)
        {
            const void* nul = std::memchr(bytes, '\0', size);
            const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - bytes) : size;
            return VQStd::string(reinterpret_cast<const char*>(bytes), length);
        }
    } // namespace

    IPCRecordRead ReadIPCRecord(const IPCByteReader& read, VQStd::string_view appName, VQStd::string& command,
                                VQStd::string& parameters)
    {
        if (appName.size() > MaxIPCPayload)
        {
            return IPCRecordRead::ForeignHeader;
        }
        const VQ::u32 headerSize = static_cast<VQ::u32>(appName.size()) + 8;
        VQStd::vector<unsigned char> header(headerSize);
        const VQ::u32 got = read(header.data(), headerSize);
        if (got == 0)
        {
            return IPCRecordRead::Empty;
        }
        if (got < headerSize)
        {
            return IPCRecordRead::ShortHeader;
        }
        if (std::memcmp(header.data(), appName.data(), appName.size()) != 0)
        {
            return IPCRecordRead::ForeignHeader;
        }
        const VQ::u32 commandSize = ReadLittleEndian(header.data() + appName.size());
        const VQ::u32 parameterSize = ReadLittleEndian(header.data() + appName.size() + 4);
        // Each length is bounded before they are added, so a sum cannot wrap around.
        if (commandSize > MaxIPCPayload || parameterSize > MaxIPCPayload || commandSize + parameterSize > MaxIPCPayload)
        {
            return IPCRecordRead::Oversized;
        }
        unsigned char payload[MaxIPCPayload];
        const VQ::u32 payloadSize = commandSize + parameterSize;
        if (payloadSize > 0 && read(payload, payloadSize) < payloadSize)
        {
            return IPCRecordRead::Truncated;
        }
        command = UpToNul(payload, commandSize);
        parameters = UpToNul(payload + commandSize, parameterSize);
        return IPCRecordRead::Complete;
    }

    bool WriteIPCRecord(const IPCByteWriter& write, VQStd::string_view appName, VQStd::string_view command,
                        VQStd::string_view parameters)
    {
        if (command.size() + parameters.size() > MaxIPCPayload || appName.size() > MaxIPCPayload)
        {
            return false;
        }
        unsigned char lengths[8];
        WriteLittleEndian(static_cast<VQ::u32>(command.size()), lengths);
        WriteLittleEndian(static_cast<VQ::u32>(parameters.size()), lengths + 4);
        return write(appName.data(), static_cast<VQ::u32>(appName.size())) && write(lengths, 4) && write(lengths + 4, 4)
            && write(command.data(), static_cast<VQ::u32>(command.size()))
            && write(parameters.data(), static_cast<VQ::u32>(parameters.size()));
    }
} // namespace LegacyFramework
