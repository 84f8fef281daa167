#pragma once
// Output streams for RapidJSON writers over a generic stream. The unbuffered
// one passes each character on at once; the buffered one collects them in a
// cache and writes whole pieces, which is what dumps and serializers use.

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/std/containers.h>

namespace VQ::IO
{
    class RapidJSONWriteStreamUnbuffered
    {
    public:
        using Ch = char;

        explicit RapidJSONWriteStreamUnbuffered(GenericStream* stream)
            : m_stream(stream)
        {
        }
        virtual ~RapidJSONWriteStreamUnbuffered() = default;

        //! Reports an error when the stream refuses the character.
        virtual void Put(char c);
        virtual void Flush() {}

    protected:
        GenericStream* m_stream;
    };

    //! Final and with Put in line, so that a RapidJSON writer over it calls no virtual function per character.
    class RapidJSONStreamWriter final : public RapidJSONWriteStreamUnbuffered
    {
    public:
        static constexpr std::size_t DefaultCacheSize = 128 * 1024;

        explicit RapidJSONStreamWriter(GenericStream* stream, std::size_t cacheSize = DefaultCacheSize);
        ~RapidJSONStreamWriter() override;
        RapidJSONStreamWriter(const RapidJSONStreamWriter&) = delete;
        RapidJSONStreamWriter& operator=(const RapidJSONStreamWriter&) = delete;

        void Put(char c) override
        {
            // Compared with the requested size: the vector may reserve more than asked.
            if (m_cache.size() >= m_cacheSize)
            {
                Flush();
            }
            m_cache.push_back(c);
        }
        //! Bytes the stream refuses are reported and dropped, not retried.
        void Flush() override;
        //! True once the stream has refused bytes: the text it holds is incomplete.
        bool HasFailed() const { return m_failed; }

    private:
        VQStd::vector<char> m_cache;
        std::size_t m_cacheSize;
        bool m_failed = false;
    };
} // namespace VQ::IO
