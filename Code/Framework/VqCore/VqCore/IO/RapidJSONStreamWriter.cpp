/*
 * Implements the error reporting and cache handling behind the RapidJSON output streams.
 */
#include <VqCore/IO/RapidJSONStreamWriter.h>

#include <VqCore/Debug/Report.h>

namespace VQ::IO
{
    void RapidJSONWriteStreamUnbuffered::Put(char c)
    {
        const SizeType written = m_stream->Write(1, &c);
        VQ_Error("Serializer", written == 1, "Failed to add byte to stream, stream current size is %zu", static_cast<size_t>(m_stream->GetLength()));
    }

    // A cache size of 0 becomes 1, so Put always has room for one character after a flush.
    RapidJSONStreamWriter::RapidJSONStreamWriter(GenericStream* stream, std::size_t cacheSize)
        : RapidJSONWriteStreamUnbuffered(stream)
        , m_cacheSize(cacheSize == 0 ? 1 : cacheSize)
    {
        m_cache.reserve(m_cacheSize);
    }

    RapidJSONStreamWriter::~RapidJSONStreamWriter()
    {
        // Writes the characters still cached, so the stream must outlive the writer.
        Flush();
    }

    void RapidJSONStreamWriter::Flush()
    {
        if (m_cache.empty())
        {
            return;
        }
        const SizeType written = m_stream->Write(m_cache.size(), m_cache.data());
        VQ_Error("Serializer", written == m_cache.size(), "Failed writing %d byte(s) to stream, wrote only %d bytes!",
            static_cast<int>(m_cache.size()), static_cast<int>(written));
        // The failure flag stays set even when later flushes succeed, because the dropped bytes
        // leave a gap.
        m_failed = m_failed || written != m_cache.size();
        m_cache.clear();
    }
} // namespace VQ::IO
