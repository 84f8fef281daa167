// A compressor stream (zlib and zstd) writing and reading a 64 MiB buffer in
// memory, against the raw library compressing and decompressing the same
// buffer at the same level in one call. The stream adds the compressed-file
// header, its 128 KiB staging buffer and, on reading, its 64 KiB cache of
// decompressed data; the aim is to stay within 5% of the raw library.

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/CompressorStream.h>
#include <VqCore/IO/CompressorZLib.h>
#include <VqCore/IO/CompressorZStd.h>

#include <benchmark/benchmark.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
    // 64 MiB is 67,108,864 bytes, which fits zlib's 32-bit uInt as well as uLongf, so the casts
    // and one-call lengths below lose nothing. The raw buffers, the rates and the final checks all
    // use this one size, so it must stay the exact length of Input().
    constexpr std::size_t BufferSize = 64u * 1024 * 1024;
    // Shared by the stream and the raw library calls. A different level on one side would compare
    // different amounts of compression work, and compressed_bytes would no longer be comparable.
    constexpr int Level = 1;

    //! Model-like text with varying numbers: compressible, but not a single repeated line.
    const std::string& Input()
    {
        // Built on the first call and kept for the life of the program, so the returned reference
        // stays valid. The benchmarks reach this before their timed loops, which keeps the text
        // generation out of the measurements.
        static const std::string text = []
        {
            std::string out;
            // The loop stops at the first line that reaches BufferSize, so the text overshoots by
            // less than one line. A line has at most 255 characters, and the spare 256 bytes
            // therefore spare the last append a reallocation.
            out.reserve(BufferSize + 256);
            // A fixed seed makes repeated runs of one build compress the same text, so their
            // compressed sizes can be compared.
            std::mt19937 random(7);
            std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
            char line[256];
            for (int i = 0; out.size() < BufferSize; ++i)
            {
                // snprintf returns the length without the terminator, which is what append needs.
                // Adding 2 to the last coordinate moves its range from -2..2 to 0..4, so the size
                // attribute is not negative.
                const int size = std::snprintf(line, sizeof(line), "<geom name=\"g%d\" type=\"capsule\" pos=\"%.4f %.4f %.4f\" size=\"%.3f\"/>\n",
                                               i, coordinate(random), coordinate(random), coordinate(random), coordinate(random) + 2.0f);
                out.append(line, static_cast<std::size_t>(size));
            }
            // Cuts the last line wherever the limit falls. The text need not be well formed, but
            // its length must be exactly BufferSize because the read benchmarks compare that many
            // bytes.
            out.resize(BufferSize);
            return out;
        }();
        return text;
    }

    using Bytes = VQ::IO::ByteContainerStream::Container;

    // Compresses the whole input through a CompressorStream into a container in memory. The
    // reserve is a capacity hint: 0 lets the container grow as it is written, while a known size
    // avoids that cost. A refused header or a short write clears the container, and StreamWrite
    // looks for that as a size of 0.
    Bytes StreamCompress(VQ::u32 typeId, std::size_t reserve)
    {
        const std::string& input = Input();
        Bytes file;
        file.reserve(reserve);
        VQ::IO::ByteContainerStream bytes(&file);
        VQ::IO::CompressorStream writer(&bytes, false);
        if (!writer.WriteCompressedHeader(typeId, Level) || writer.Write(input.size(), input.data()) != input.size())
        {
            file.clear();
        }
        // Closed by hand before the return, because the writer reaches file through a pointer.
        // Whatever closing still writes must land in file before it becomes the return value, not
        // later when the writer is destroyed.
        writer.Close();
        return file;
    }

    // Times a complete stream compression per round, including making and closing the stream and
    // allocating the container.
    void StreamWrite(benchmark::State& state, VQ::u32 typeId)
    {
        // An untimed first pass finds the compressed size, so the timed rounds reserve it once and
        // do not measure the container growing. It also forces Input() to be built before the
        // clock starts.
        const std::size_t reserve = StreamCompress(typeId, 0).size();
        std::size_t size = 0;
        for (auto _ : state)
        {
            Bytes file = StreamCompress(typeId, reserve);
            size = file.size();
            benchmark::DoNotOptimize(file.data());
        }
        if (size == 0)
        {
            state.SkipWithError("compression failed");
        }
        // Counts uncompressed bytes, here and in the other benchmarks, so that writing and reading
        // rates share one scale whatever the compression ratio is.
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BufferSize));
        state.counters["compressed_bytes"] = static_cast<double>(size);
    }

    // Compresses once outside the timing, then decompresses the same container in each round with
    // newly made streams. Making the streams and recognising the header are therefore part of the
    // measured time.
    void StreamRead(benchmark::State& state, VQ::u32 typeId)
    {
        const std::string& input = Input();
        Bytes file = StreamCompress(typeId, 0);
        std::vector<char> output(BufferSize);
        for (auto _ : state)
        {
            VQ::IO::ByteContainerStream bytes(&file);
            VQ::IO::CompressorStream reader(&bytes, false);
            // IsCompressed comes first and the short circuit skips the read when it says no. A
            // short read counts as a failure too, since the full BufferSize is required.
            if (!reader.IsCompressed() || reader.ReadAtOffset(BufferSize, output.data(), 0) != BufferSize)
            {
                state.SkipWithError("decompression failed");
                break;
            }
            benchmark::ClobberMemory();
        }
        // Checked once after the loop so that comparing 64 MiB is not timed. It sees the output of
        // the last round that ran.
        if (std::memcmp(output.data(), input.data(), BufferSize) != 0)
        {
            state.SkipWithError("wrong bytes");
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BufferSize));
    }

    // BENCHMARK registers a function that takes just the state, so these four wrappers bind the
    // type id that selects the compressor.
    void ZLibStreamWrite(benchmark::State& state) { StreamWrite(state, VQ::IO::CompressorZLib::TypeId()); }
    void ZLibStreamRead(benchmark::State& state) { StreamRead(state, VQ::IO::CompressorZLib::TypeId()); }
    void ZStdStreamWrite(benchmark::State& state) { StreamWrite(state, VQ::IO::CompressorZStd::TypeId()); }
    void ZStdStreamRead(benchmark::State& state) { StreamRead(state, VQ::IO::CompressorZStd::TypeId()); }

    void ZLibRawCompress(benchmark::State& state)
    {
        const std::string& input = Input();
        // compressBound gives zlib's worst-case size for this input, so compress2 cannot run out
        // of room. The buffer is allocated once, outside the timing.
        std::vector<Bytef> output(compressBound(BufferSize));
        uLongf size = 0;
        for (auto _ : state)
        {
            // compress2 reads size as the room available and overwrites it with the compressed
            // length. Without this reset the second round would be offered just the previous
            // result's length instead of the whole buffer.
            size = static_cast<uLongf>(output.size());
            if (compress2(output.data(), &size, reinterpret_cast<const Bytef*>(input.data()), BufferSize, Level) != Z_OK)
            {
                state.SkipWithError("compress2 failed");
                break;
            }
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BufferSize));
        state.counters["compressed_bytes"] = static_cast<double>(size);
    }

    void ZLibRawDecompress(benchmark::State& state)
    {
        const std::string& input = Input();
        std::vector<Bytef> compressed(compressBound(BufferSize));
        // Holds the capacity going into compress2 and the real compressed length coming out; the
        // timed loop passes that length to uncompress.
        uLongf compressedSize = static_cast<uLongf>(compressed.size());
        compress2(compressed.data(), &compressedSize, reinterpret_cast<const Bytef*>(input.data()), BufferSize, Level);
        std::vector<char> output(BufferSize);
        for (auto _ : state)
        {
            // In and out like compress2's length: the room in output before the call, the bytes
            // produced after it. The check below needs both Z_OK and the full length.
            uLongf size = BufferSize;
            if (uncompress(reinterpret_cast<Bytef*>(output.data()), &size, compressed.data(), compressedSize) != Z_OK || size != BufferSize)
            {
                state.SkipWithError("uncompress failed");
                break;
            }
            benchmark::ClobberMemory();
        }
        if (std::memcmp(output.data(), input.data(), BufferSize) != 0)
        {
            state.SkipWithError("wrong bytes");
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BufferSize));
    }

    void ZStdRawCompress(benchmark::State& state)
    {
        const std::string& input = Input();
        std::vector<char> output(ZSTD_compressBound(BufferSize));
        // One context serves all rounds, so its creation is not timed and its working memory can
        // be reused.
        ZSTD_CCtx* context = ZSTD_createCCtx();
        std::size_t size = 0;
        for (auto _ : state)
        {
            // The result is either the compressed size or an error code in the same type, so it
            // has to pass ZSTD_isError before it is used as a size.
            size = ZSTD_compressCCtx(context, output.data(), output.size(), input.data(), BufferSize, Level);
            if (ZSTD_isError(size))
            {
                state.SkipWithError("ZSTD_compressCCtx failed");
                break;
            }
            benchmark::ClobberMemory();
        }
        ZSTD_freeCCtx(context);
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BufferSize));
        state.counters["compressed_bytes"] = static_cast<double>(size);
    }

    void ZStdRawDecompress(benchmark::State& state)
    {
        const std::string& input = Input();
        std::vector<char> compressed(ZSTD_compressBound(BufferSize));
        const std::size_t compressedSize = ZSTD_compress(compressed.data(), compressed.size(), input.data(), BufferSize, Level);
        std::vector<char> output(BufferSize);
        ZSTD_DCtx* context = ZSTD_createDCtx();
        for (auto _ : state)
        {
            const std::size_t size = ZSTD_decompressDCtx(context, output.data(), BufferSize, compressed.data(), compressedSize);
            // This one test also catches errors: zstd's error codes are values near the top of
            // size_t, far from BufferSize.
            if (size != BufferSize)
            {
                state.SkipWithError("ZSTD_decompressDCtx failed");
                break;
            }
            benchmark::ClobberMemory();
        }
        ZSTD_freeDCtx(context);
        if (std::memcmp(output.data(), input.data(), BufferSize) != 0)
        {
            state.SkipWithError("wrong bytes");
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BufferSize));
    }

    //! The raw library fed and drained in the stream's own chunk sizes: 128 KiB of compressed input at a
    //! time, decompressed 64 KiB at a time into a cache that is then copied out. What the stream's
    //! design costs over a single call, apart from anything the stream itself adds.
    void ZLibRawChunkedDecompress(benchmark::State& state)
    {
        const std::string& input = Input();
        std::vector<Bytef> compressed(compressBound(BufferSize));
        uLongf compressedSize = static_cast<uLongf>(compressed.size());
        compress2(compressed.data(), &compressedSize, reinterpret_cast<const Bytef*>(input.data()), BufferSize, Level);
        std::vector<char> output(BufferSize);
        // The cache and chunk sizes come from CompressorStream itself, so this benchmark follows
        // the stream if those constants change.
        std::vector<Bytef> cache(VQ::IO::CompressorStream::DecompressionCacheSize);
        for (auto _ : state)
        {
            // The zeroed structure matters: null allocator fields make zlib use its default ones,
            // and inflateInit also looks at the input fields. Setup and inflateEnd run in each
            // round and are timed.
            z_stream stream{};
            inflateInit(&stream);
            std::size_t consumed = 0;
            std::size_t produced = 0;
            int result = Z_OK;
            while (result == Z_OK && produced < BufferSize)
            {
                // The last chunk is whatever is left. With 128 KiB chunks, 300,000 compressed
                // bytes are fed as 131,072, 131,072 and 37,856.
                const std::size_t chunk = std::min<std::size_t>(VQ::IO::CompressorStream::DataBufferSize, compressedSize - consumed);
                stream.next_in = compressed.data() + consumed;
                stream.avail_in = static_cast<uInt>(chunk);
                // One input chunk usually expands to more than one cache, so inflate is called
                // again with an emptied cache until the chunk is used up, the stream ends or an
                // error changes result.
                while (stream.avail_in > 0 && result == Z_OK)
                {
                    stream.next_out = cache.data();
                    stream.avail_out = static_cast<uInt>(cache.size());
                    result = inflate(&stream, Z_NO_FLUSH);
                    // inflate lowers avail_out by what it wrote, so the difference is this call's
                    // output. The final call often fills the cache partly.
                    const std::size_t got = cache.size() - stream.avail_out;
                    std::memcpy(output.data() + produced, cache.data(), got);
                    produced += got;
                }
                // Subtracts input that inflate left unread, which happens when the stream ends or
                // fails inside a chunk.
                consumed += chunk - stream.avail_in;
            }
            inflateEnd(&stream);
            // An inflate error needs no test of its own: it ends both loops early and shows up
            // here as too few bytes.
            if (produced != BufferSize)
            {
                state.SkipWithError("inflate failed");
                break;
            }
            benchmark::ClobberMemory();
        }
        if (std::memcmp(output.data(), input.data(), BufferSize) != 0)
        {
            state.SkipWithError("wrong bytes");
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BufferSize));
    }

    void ZStdRawChunkedDecompress(benchmark::State& state)
    {
        const std::string& input = Input();
        std::vector<char> compressed(ZSTD_compressBound(BufferSize));
        const std::size_t compressedSize = ZSTD_compress(compressed.data(), compressed.size(), input.data(), BufferSize, Level);
        std::vector<char> output(BufferSize);
        std::vector<char> cache(VQ::IO::CompressorStream::DecompressionCacheSize);
        ZSTD_DStream* context = ZSTD_createDStream();
        for (auto _ : state)
        {
            // Starts a new frame on the reused context, dropping any state from the previous
            // round.
            ZSTD_initDStream(context);
            std::size_t consumed = 0;
            std::size_t produced = 0;
            bool failed = false;
            // The test on consumed ends the loop when the input runs out early. Without it the
            // chunks would become empty and the loop would spin without progress.
            while (!failed && produced < BufferSize && consumed < compressedSize)
            {
                const std::size_t chunk = std::min<std::size_t>(VQ::IO::CompressorStream::DataBufferSize, compressedSize - consumed);
                ZSTD_inBuffer in{ compressed.data() + consumed, chunk, 0 };
                while (in.pos < in.size && !failed)
                {
                    ZSTD_outBuffer out{ cache.data(), cache.size(), 0 };
                    // Apart from errors, the return value is a hint about the next input size. It
                    // is not needed here, because in.pos and out.pos carry the progress.
                    failed = ZSTD_isError(ZSTD_decompressStream(context, &out, &in));
                    std::memcpy(output.data() + produced, cache.data(), out.pos);
                    produced += out.pos;
                }
                consumed += in.pos;
            }
            if (failed || produced != BufferSize)
            {
                state.SkipWithError("ZSTD_decompressStream failed");
                break;
            }
            benchmark::ClobberMemory();
        }
        ZSTD_freeDStream(context);
        if (std::memcmp(output.data(), input.data(), BufferSize) != 0)
        {
            state.SkipWithError("wrong bytes");
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BufferSize));
    }

    //! zstd's streaming interface as the stream drives it: size unknown, 128 KiB of output at a time.
    void ZStdRawChunkedCompress(benchmark::State& state)
    {
        const std::string& input = Input();
        std::vector<char> output(ZSTD_compressBound(BufferSize));
        std::vector<char> chunk(VQ::IO::CompressorStream::DataBufferSize);
        ZSTD_CCtx* context = ZSTD_createCCtx();
        std::size_t size = 0;
        for (auto _ : state)
        {
            // Resets the session but keeps the parameters, so a new frame starts on the same
            // context.
            ZSTD_CCtx_reset(context, ZSTD_reset_session_only);
            ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, Level);
            ZSTD_inBuffer in{ input.data(), BufferSize, 0 };
            size = 0;
            // Any nonzero value would do; it lets the loop make its first call.
            std::size_t remaining = 1;
            while (remaining != 0)
            {
                ZSTD_outBuffer out{ chunk.data(), chunk.size(), 0 };
                // Continues while input is unread, then asks zstd to end the frame. The end call
                // may repeat, since one 128 KiB chunk may not hold everything zstd still has
                // buffered.
                const ZSTD_EndDirective directive = in.pos < in.size ? ZSTD_e_continue : ZSTD_e_end;
                remaining = ZSTD_compressStream2(context, &out, &in, directive);
                if (ZSTD_isError(remaining))
                {
                    break;
                }
                std::memcpy(output.data() + size, chunk.data(), out.pos);
                size += out.pos;
                // Just the end directive gives a return value that means bytes left to flush, with
                // 0 for a finished frame. After a continue call it is replaced by 1, so a 0 there
                // cannot stop the loop with the frame still open. Errors break out earlier and
                // keep their code for the test after the loop.
                remaining = directive == ZSTD_e_end ? remaining : 1;
            }
            if (ZSTD_isError(remaining))
            {
                state.SkipWithError("ZSTD_compressStream2 failed");
                break;
            }
            benchmark::ClobberMemory();
        }
        ZSTD_freeCCtx(context);
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BufferSize));
        state.counters["compressed_bytes"] = static_cast<double>(size);
    }

    // Registration order is report order: for each library and direction the one-call version
    // comes first, then the chunked one where it exists, then the stream, so the costs can be read
    // downwards.
    BENCHMARK(ZLibRawCompress)->Unit(benchmark::kMillisecond);
    BENCHMARK(ZLibStreamWrite)->Unit(benchmark::kMillisecond);
    BENCHMARK(ZLibRawDecompress)->Unit(benchmark::kMillisecond);
    BENCHMARK(ZLibRawChunkedDecompress)->Unit(benchmark::kMillisecond);
    BENCHMARK(ZLibStreamRead)->Unit(benchmark::kMillisecond);
    BENCHMARK(ZStdRawCompress)->Unit(benchmark::kMillisecond);
    BENCHMARK(ZStdRawChunkedCompress)->Unit(benchmark::kMillisecond);
    BENCHMARK(ZStdStreamWrite)->Unit(benchmark::kMillisecond);
    BENCHMARK(ZStdRawDecompress)->Unit(benchmark::kMillisecond);
    BENCHMARK(ZStdRawChunkedDecompress)->Unit(benchmark::kMillisecond);
    BENCHMARK(ZStdStreamRead)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
