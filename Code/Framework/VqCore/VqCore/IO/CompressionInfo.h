#pragma once
// Where a file's bytes lie inside an archive and how to turn them back into
// the file: what the streamer needs to read a file stored in an archive.

#include <VqCore/IO/Streamer/RequestPath.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>

namespace VQ::IO
{
    struct CompressionInfo;
    using DecompressionFunc = VQStd::function<bool(const CompressionInfo& info, const void* compressed, u64 compressedSize, void* uncompressed, u64 uncompressedSize)>;

    struct CompressionInfo
    {
        CompressionInfo() = default;
        CompressionInfo(const CompressionInfo& other) = default;
        //! Takes the archive name (the source's becomes empty) and the decompressor; copies the rest.
        CompressionInfo(CompressionInfo&& other) noexcept;
        CompressionInfo& operator=(const CompressionInfo& other) = default;
        CompressionInfo& operator=(CompressionInfo&& other) noexcept;

        RequestPath m_archiveFilename;
        DecompressionFunc m_decompressor;
        u64 m_offset = 0; //!< of the file's data in the archive
        u64 m_compressedSize = 0;
        u64 m_uncompressedSize = 0;
        u8 m_searchPriority = 2; //!< 0 searches loose files first
        bool m_isCompressed = false;
        bool m_isSharedPak = false;
    };
} // namespace VQ::IO
