#include <VqCore/Compression/ZLib.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <zlib.h>

#include <new>

namespace VQ
{
    namespace
    {
        // The version text handed to zlib's init calls; zlib only checks its first digit.
        constexpr const char* ZLibVersion = "1.2.11";

        int ToZLibFlush(ZLib::FlushType flushType)
        {
            return flushType >= ZLib::FT_PARTIAL_FLUSH && flushType <= ZLib::FT_TREES ? static_cast<int>(flushType) : Z_NO_FLUSH;
        }
    } // namespace

    ZLib::ZLib(IAllocator* allocator)
        : m_allocator(allocator != nullptr ? allocator : &AllocatorInstance<SystemAllocator>::Get())
    {
    }

    ZLib::~ZLib()
    {
        if (m_strDeflate != nullptr)
        {
            deflateEnd(m_strDeflate);
            FreeStream(m_strDeflate);
        }
        if (m_strInflate != nullptr)
        {
            inflateEnd(m_strInflate);
            FreeStream(m_strInflate);
        }
    }

    z_stream_s* ZLib::CreateStream()
    {
        void* memory = m_allocator->allocate(sizeof(z_stream), 4);
        if (memory == nullptr)
        {
            return nullptr;
        }
        z_stream* stream = new (memory) z_stream{};
        stream->zalloc = &ZLib::AllocateMem;
        stream->zfree = &ZLib::FreeMem;
        stream->opaque = m_allocator;
        return stream;
    }

    void ZLib::FreeStream(z_stream_s*& stream)
    {
        m_allocator->deallocate(stream, 0, 0);
        stream = nullptr;
    }

    void ZLib::StartCompressor(unsigned int compressionLevel)
    {
        VQ_Assert(m_strDeflate == nullptr, "Compressor already started!");
        if (m_strDeflate != nullptr)
        {
            // The running stream is ended rather than lost.
            StopCompressor();
        }
        z_stream_s* stream = CreateStream();
        const int result =
            stream ? deflateInit_(stream, static_cast<int>(compressionLevel), ZLibVersion, static_cast<int>(sizeof(z_stream))) : Z_MEM_ERROR;
        VQ_Assert(result == Z_OK, "ZLib internal error - deflateInit() failed !!!\n");
        // A stream zlib refused would answer every call with an error while the compressor counts as started:
        // it stays stopped instead, so that the caller sees the failure and the next start begins clean. A
        // failed init has already given back whatever zlib took for itself.
        if (result != Z_OK)
        {
            if (stream != nullptr)
            {
                FreeStream(stream);
            }
            return;
        }
        m_strDeflate = stream;
    }

    void ZLib::StopCompressor()
    {
        VQ_Assert(m_strDeflate != nullptr, "Compressor not started!");
        if (m_strDeflate != nullptr)
        {
            deflateEnd(m_strDeflate);
            FreeStream(m_strDeflate);
        }
    }

    void ZLib::ResetCompressor()
    {
        VQ_Assert(m_strDeflate != nullptr, "Compressor not started!");
        if (m_strDeflate != nullptr)
        {
            const int result = deflateReset(m_strDeflate);
            VQ_Assert(result == Z_OK, "ZLib inconsistent state - deflateReset() failed !!!\n");
        }
    }

    unsigned int ZLib::Compress(const void* data, unsigned int& inputSize, void* output, unsigned int outputSize, FlushType flushType)
    {
        VQ_Assert(m_strDeflate != nullptr, "Compressor not started!");
        if (m_strDeflate == nullptr)
        {
            return 0;
        }
        m_strDeflate->next_in = static_cast<Bytef*>(const_cast<void*>(data));
        m_strDeflate->avail_in = inputSize;
        m_strDeflate->next_out = static_cast<Bytef*>(output);
        m_strDeflate->avail_out = outputSize;
        const int result = deflate(m_strDeflate, ToZLibFlush(flushType));
        VQ_Assert(result >= 0 || result == Z_BUF_ERROR, "ZLib compress internal error %d", result);
        inputSize = m_strDeflate->avail_in;
        return outputSize - m_strDeflate->avail_out;
    }

    unsigned int ZLib::GetMinCompressedBufferSize(unsigned int sourceSize)
    {
        VQ_Assert(m_strDeflate != nullptr, "Compressor not started!");
        if (m_strDeflate == nullptr)
        {
            return 0;
        }
        return static_cast<unsigned int>(deflateBound(m_strDeflate, sourceSize));
    }

    void ZLib::StartDecompressor(Header* header)
    {
        VQ_Assert(m_strInflate == nullptr, "Decompressor already started!");
        if (m_strInflate != nullptr)
        {
            StopDecompressor();
        }
        z_stream_s* stream = CreateStream();
        const int result = stream ? inflateInit_(stream, ZLibVersion, static_cast<int>(sizeof(z_stream))) : Z_MEM_ERROR;
        VQ_Assert(result == Z_OK, "ZLib internal error - inflateInit() failed !!!\n");
        // Stopped rather than started on a stream zlib refused, as for the compressor.
        if (result != Z_OK)
        {
            if (stream != nullptr)
            {
                FreeStream(stream);
            }
            return;
        }
        m_strInflate = stream;
        if (header != nullptr)
        {
            SetupDecompressHeader(*header);
        }
    }

    void ZLib::StopDecompressor()
    {
        VQ_Assert(m_strInflate != nullptr, "Decompressor not started!");
        if (m_strInflate != nullptr)
        {
            inflateEnd(m_strInflate);
            FreeStream(m_strInflate);
        }
    }

    void ZLib::ResetDecompressor(Header* header)
    {
        VQ_Assert(m_strInflate != nullptr, "Decompressor not started!");
        if (m_strInflate == nullptr)
        {
            return;
        }
        const int result = inflateReset(m_strInflate);
        VQ_Assert(result == Z_OK, "ZLib inconsistent state - inflateReset() failed !!!\n");
        if (header != nullptr)
        {
            SetupDecompressHeader(*header);
        }
    }

    void ZLib::SetupDecompressHeader(Header header)
    {
        VQ_Assert(m_strInflate != nullptr, "Decompressor not started!");
        if (m_strInflate == nullptr)
        {
            return;
        }
        // zlib takes both bytes before it checks them, so the count of bytes taken does not tell a bad header
        // from a good one: its answer does. Fed through Decompress, a bad header would pass with the warning
        // that calls a data error at the end of the input normal.
        unsigned char scratch[4];
        m_strInflate->next_in = reinterpret_cast<Bytef*>(&header);
        m_strInflate->avail_in = sizeof(header);
        m_strInflate->next_out = scratch;
        m_strInflate->avail_out = sizeof(scratch);
        const int result = inflate(m_strInflate, Z_NO_FLUSH);
        const unsigned int consumed = static_cast<unsigned int>(sizeof(header)) - m_strInflate->avail_in;
        VQ_Assert(result >= 0 && consumed == sizeof(header), "If you provided a valid header it should have been processed!");
    }

    unsigned int ZLib::Decompress(const void* indata, unsigned int inputSize, void* outdata, unsigned int& outputSize, FlushType flushType)
    {
        VQ_Assert(m_strInflate != nullptr, "Decompressor not started!");
        if (m_strInflate == nullptr)
        {
            return 0;
        }
        m_strInflate->next_in = static_cast<Bytef*>(const_cast<void*>(indata));
        m_strInflate->avail_in = inputSize;
        m_strInflate->next_out = static_cast<Bytef*>(outdata);
        m_strInflate->avail_out = outputSize;
        const int result = inflate(m_strInflate, ToZLibFlush(flushType));
        if (result == Z_DATA_ERROR && m_strInflate->avail_in == 0)
        {
            VQ_Warning("IO", false, "ZLib inflate returned a data error, this is OK if the compressed data is being retrieved by using seek points");
        }
        else
        {
            VQ_Assert(result >= 0 || result == Z_BUF_ERROR, "ZLib decompress internal error %d", result);
        }
        outputSize = m_strInflate->avail_out;
        return inputSize - m_strInflate->avail_in;
    }

    void* ZLib::AllocateMem(void* userData, unsigned int items, unsigned int size)
    {
        // A product past 32 bits would wrap to a smaller block than zlib then fills:
        // refuse it instead, which zlib reports as out of memory.
        const unsigned long long byteSize = static_cast<unsigned long long>(items) * size;
        if (byteSize > 0xFFFFFFFFull)
        {
            return nullptr;
        }
        return static_cast<IAllocator*>(userData)->allocate(static_cast<std::size_t>(byteSize), 4);
    }

    void ZLib::FreeMem(void* userData, void* address)
    {
        static_cast<IAllocator*>(userData)->deallocate(address, 0, 0);
    }
} // namespace VQ
