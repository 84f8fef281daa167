/*
 * Moves archive entries member by member, so a field added to the struct must also be added to
 * both the move constructor and the move assignment, or moving silently loses its value.
 */
#include <VqCore/IO/CompressionInfo.h>

#include <utility>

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
        // Leaves the source's name empty whatever the state RequestPath's own move leaves it in.
        other.m_archiveFilename.Clear();
    }

    CompressionInfo& CompressionInfo::operator=(CompressionInfo&& other) noexcept
    {
        // Without this check, a self-move would clear the object's own archive name.
        if (this != &other)
        {
            m_archiveFilename = std::move(other.m_archiveFilename);
            other.m_archiveFilename.Clear();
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
} // namespace VQ::IO
