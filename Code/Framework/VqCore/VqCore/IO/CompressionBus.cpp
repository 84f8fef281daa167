#include <VqCore/IO/CompressionBus.h>

namespace VQ::IO
{
    CompressionInfo::CompressionInfo(CompressionInfo&& other) noexcept
        : m_archiveFilename(std::move(other.m_archiveFilename))
        , m_decompressor(std::move(other.m_decompressor))
        , m_offset(other.m_offset)
        , m_compressedSize(other.m_compressedSize)
        , m_uncompressedSize(other.m_uncompressedSize)
        , m_searchPriority(other.m_searchPriority)
        , m_isCompressed(other.m_isCompressed)
        , m_isSharedPak(other.m_isSharedPak)
    {
        other.m_archiveFilename = FixedMaxPath();
    }

    CompressionInfo& CompressionInfo::operator=(CompressionInfo&& other) noexcept
    {
        if (this != &other)
        {
            m_archiveFilename = std::move(other.m_archiveFilename);
            other.m_archiveFilename = FixedMaxPath();
            m_decompressor = std::move(other.m_decompressor);
            m_offset = other.m_offset;
            m_compressedSize = other.m_compressedSize;
            m_uncompressedSize = other.m_uncompressedSize;
            m_searchPriority = other.m_searchPriority;
            m_isCompressed = other.m_isCompressed;
            m_isSharedPak = other.m_isSharedPak;
        }
        return *this;
    }

    namespace CompressionUtils
    {
        bool FindCompressionInfo(CompressionInfo& info, PathView filePath)
        {
            bool found = false;
            CompressionBus::Broadcast(&Compression::FindCompressionInfo, found, info, filePath);
            return found;
        }
    } // namespace CompressionUtils
} // namespace VQ::IO
