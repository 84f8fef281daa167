#pragma once
// One command record of the tools' shared-memory IPC stream: the sender's
// application name (no terminator) as the record's mark, the command length
// and the parameter length (4 bytes each, little-endian), then the command and
// parameter bytes. The bytes come from another process and are not trusted:
// a record is taken only when its mark is the reader's own application name,
// its two lengths add up to at most MaxIPCPayload and every byte they announce
// is there; anything else is refused and the caller drops the stream.

#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace LegacyFramework
{
    inline constexpr VQ::u32 MaxIPCPayload = 4096;

    enum class IPCRecordRead
    {
        Empty,         //!< nothing to read
        Complete,      //!< command and parameters were read
        ShortHeader,   //!< fewer bytes than a header
        ForeignHeader, //!< the mark is not the reader's application name
        Oversized,     //!< the lengths announce more than MaxIPCPayload bytes
        Truncated,     //!< fewer payload bytes than announced
    };

    //! Reads up to `size` bytes into `buffer`, returning how many it read.
    using IPCByteReader = VQStd::function<VQ::u32(void* buffer, VQ::u32 size)>;
    //! Stores all `size` bytes or none, returning whether it stored them.
    using IPCByteWriter = VQStd::function<bool(const void* data, VQ::u32 size)>;

    //! Reads one record. Each text ends at its first NUL byte, if any.
    IPCRecordRead ReadIPCRecord(const IPCByteReader& read, VQStd::string_view appName, VQStd::string& command,
                                VQStd::string& parameters);

    //! Writes the record's fields in order and stops at the first that does not fit;
    //! false then (a reader refuses what was written). Nothing is written, and false is
    //! returned, when command and parameters together exceed MaxIPCPayload bytes.
    bool WriteIPCRecord(const IPCByteWriter& write, VQStd::string_view appName, VQStd::string_view command,
                        VQStd::string_view parameters);
} // namespace LegacyFramework
