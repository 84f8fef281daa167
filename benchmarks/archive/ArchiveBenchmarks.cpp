// Reading every entry of a 200 MiB pak of 10,000 files through the archive
// file IO, once per codec (stored, deflate, zstd, LZ4), against the same work
// done without the framework: `unzip -p` of the deflate pak, and for each pak
// the entry bytes read at their offsets and decoded by the raw library. The
// paks are written once per run with the framework's own zip writer into a
// temporary folder; all four fit in the page cache, so every side reads from
// memory. Throughput counts uncompressed bytes. The CRC-32 of the same bytes,
// which a first read of an entry checks, is timed on its own. libzip reads the
// stored and deflate paks by entry name, as the archive file IO does. Then the
// bundle table (BundleTable.h).

#include <VqFramework/Archive/Archive.h>
#include <VqFramework/Archive/ArchiveFileIO.h>
#include <VqFramework/Archive/ZipDirCacheFactory.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Math/Crc.h>

#include "BundleTable.h"

#include <benchmark/benchmark.h>
#include <support/RegisteredBenchmarks.h>

#include <lz4frame.h>
#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{
    namespace fs = std::filesystem;
    using namespace VQ::IO::ZipDir;
    using Codec = CompressionCodec::Codec;

    constexpr int s_fileCount = 10000;
    constexpr std::size_t s_totalBytes = 200u * 1024u * 1024u;
    // Integer division drops the remainder: 209,715,200 / 10,000 gives 20,971 bytes, so the
    // entries together hold 209,710,000 bytes, a little under s_totalBytes. Byte counts must
    // therefore multiply s_fileSize by s_fileCount, as SetBytes does.
    constexpr std::size_t s_fileSize = s_totalBytes / s_fileCount;

    // The values double as array indices and benchmark arguments: s_kindNames, m_raw and the codec
    // list in Write follow this order, and Codecs passes each value on through state.range(0). A
    // new kind goes before KindCount and needs an entry in both lists.
    enum Kind
    {
        Stored,
        Deflate,
        Zstd,
        Lz4,
        KindCount
    };
    const char* const s_kindNames[KindCount] = { "stored", "deflate", "zstd", "lz4" };

    //! Where an entry's bytes lie in its pak, as the raw readers need them.
    struct RawEntry
    {
        VQ::u32 m_offset = 0;
        VQ::u32 m_compressed = 0;
        VQ::u32 m_uncompressed = 0;
    };

    //! Text of words in random order: compressible about as much as source assets.
    std::string MakeContent(std::mt19937& random)
    {
        static const char* const words[] = { "robot", "joint", "body", "geom", "mesh", "inertial", "0.25", "-1.5", "name=", "pos=\"", "quat", "\n",
            "<", "/>", "actuator", "motor", "site", "tendon", "12", "3.14159" };
        std::string text;
        // The loop overshoots by at most 8 bytes: from 20,970 bytes, an 8-letter word and a space
        // reach 20,979. The 16 spare bytes cover that, so the string does not reallocate.
        text.reserve(s_fileSize + 16);
        while (text.size() < s_fileSize)
        {
            // The standard fixes mt19937's sequence, while the results of its distributions may
            // differ between libraries. Taking the remainder directly makes a seed give the same
            // text everywhere.
            text += words[random() % (sizeof(words) / sizeof(words[0]))];
            text += ' ';
        }
        // Cuts the overshoot, perhaps in mid-word, so that each entry has exactly s_fileSize
        // bytes; the readers size their buffers and check their results by that number.
        text.resize(s_fileSize);
        return text;
    }

    // Index 1234 gives models/group12/entry1234.xml, a hundred entries to a group.
    std::string EntryName(int index) { return "models/group" + std::to_string(index / 100) + "/entry" + std::to_string(index) + ".xml"; }

    //! The four paks, written on first use and removed at exit.
    class Paks
    {
    public:
        // The first benchmark to call this builds the paks, before its timed loop starts. A failed
        // build is not tried again: Ready() then stays false for the rest of the run, so callers
        // test it first.
        static Paks& Get()
        {
            static Paks paks;
            return paks;
        }

        fs::path PakPath(Kind kind) const { return m_folder / (std::string(s_kindNames[kind]) + ".pak"); }
        // The folder the pak is opened under. Nothing here creates it on disk, so the paths
        // ArchiveFileIORead builds from it name pak entries and not loose files.
        fs::path BindRoot(Kind kind) const { return m_folder / s_kindNames[kind]; }
        const std::vector<std::string>& Names() const { return m_names; }
        const std::vector<RawEntry>& Raw(Kind kind) const { return m_raw[kind]; }
        VQ::IO::FileIOBase& ArchiveIO() { return m_archiveIO; }
        bool Ready() const { return m_ready; }

    private:
        Paks()
        {
            std::string pattern = (fs::temp_directory_path() / "vqarchivebenchXXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr)
            {
                return;
            }
            m_folder = pattern;
            // Both instances are set before the first pak is written or opened and stay set until
            // the destructor runs at exit, after main has returned.
            VQ::IO::FileIOBase::SetDirectInstance(&m_localIO);
            VQ::IO::FileIOBase::SetInstance(&m_archiveIO);
            std::mt19937 random(7);
            std::vector<std::string> contents;
            // The contents are made once and handed to each Write, so the four paks differ in
            // codec and not in data. The vector is local: its 200 MiB or so are freed when the
            // constructor ends.
            for (int index = 0; index < s_fileCount; ++index)
            {
                m_names.push_back(EntryName(index));
                contents.push_back(MakeContent(random));
            }
            // Set before the loop because the loop condition tests it. The first pak that fails to
            // write or open turns it false and stops the rest.
            m_ready = true;
            for (int kind = 0; kind < KindCount && m_ready; ++kind)
            {
                m_ready = Write(static_cast<Kind>(kind), contents) && m_archive.OpenPack(BindRoot(static_cast<Kind>(kind)).c_str(), PakPath(static_cast<Kind>(kind)).c_str());
            }
        }

        ~Paks()
        {
            // The paks are closed while the file IO instances are still set, and the folder is
            // removed last.
            for (int kind = 0; kind < KindCount; ++kind)
            {
                m_archive.ClosePack(PakPath(static_cast<Kind>(kind)).c_str());
            }
            VQ::IO::FileIOBase::SetInstance(nullptr);
            VQ::IO::FileIOBase::SetDirectInstance(nullptr);
            std::error_code ignored;
            // With an error code argument remove_all reports file system errors instead of
            // throwing; an exception leaving a destructor would end the program.
            fs::remove_all(m_folder, ignored);
        }

        bool Write(Kind kind, const std::vector<std::string>& contents)
        {
            const fs::path path = PakPath(kind);
            {
                // The inner scope ends the writer's use of the pak before the reader below opens
                // the same path.
                CachePtr cache = CacheFactory(CacheFactory::DefaultInit, 0).New(path.c_str());
                if (!cache)
                {
                    return false;
                }
                // The stored pak's slot also says ZLIB, but its method is METHOD_STORE. The zstd
                // and LZ4 paks are written with METHOD_DEFLATE like the deflate pak, and this
                // codec argument alone sets them apart.
                const Codec codecs[KindCount] = { Codec::ZLIB, Codec::ZLIB, Codec::ZSTD, Codec::LZ4 };
                const VQ::u32 method = kind == Stored ? VQ::IO::ZipFile::METHOD_STORE : VQ::IO::ZipFile::METHOD_DEFLATE;
                for (int index = 0; index < s_fileCount; ++index)
                {
                    if (cache->UpdateFile(m_names[index], contents[index].data(), contents[index].size(), method, 6, codecs[kind]) != ZD_ERROR_SUCCESS)
                    {
                        return false;
                    }
                }
                cache->Close();
            }
            CachePtr reader = CacheFactory(CacheFactory::DefaultInit, CacheFactory::OpenReadOnly).New(path.c_str());
            if (!reader)
            {
                return false;
            }
            for (const std::string& name : m_names)
            {
                FileEntry* entry = reader->FindFile(name);
                if (entry == nullptr || reader->Refresh(entry) != ZD_ERROR_SUCCESS)
                {
                    return false;
                }
                // Pushed in the order of m_names, so m_raw[kind][i] belongs to m_names[i] and the
                // raw reads visit the entries in the same order as the reads by name.
                m_raw[kind].push_back({ entry->nFileDataOffset, entry->lSizeCompressed, entry->lSizeUncompressed });
            }
            return true;
        }

        fs::path m_folder;
        VQ::IO::LocalFileIO m_localIO;
        VQ::IO::Archive m_archive;
        // Holds the address of m_archive, so it must be declared after it: members are built in
        // declaration order and destroyed in reverse.
        VQ::IO::ArchiveFileIO m_archiveIO{ &m_archive };
        std::vector<std::string> m_names;
        std::vector<RawEntry> m_raw[KindCount];
        bool m_ready = false;
    };

    // Three iterations give 3 x 20,971 x 10,000 = 629,130,000 bytes. The casts come before the
    // multiplication so that it is done in 64 bits.
    void SetBytes(benchmark::State& state) { state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s_fileSize) * s_fileCount); }

    void ArchiveFileIORead(benchmark::State& state)
    {
        const Kind kind = static_cast<Kind>(state.range(0));
        Paks& paks = Paks::Get();
        if (!paks.Ready())
        {
            state.SkipWithError("the paks could not be written");
            return;
        }
        std::vector<std::string> paths;
        for (const std::string& name : paks.Names())
        {
            paths.push_back((paks.BindRoot(kind) / name).string());
        }
        std::vector<char> buffer(s_fileSize);
        VQ::IO::FileIOBase& io = paks.ArchiveIO();
        for (auto _ : state)
        {
            for (const std::string& path : paths)
            {
                VQ::IO::HandleType handle = VQ::IO::InvalidHandle;
                VQ::u64 size = 0;
                // The size is compared before the read, so Read is never asked for more than
                // buffer holds.
                if (!io.Open(path.c_str(), VQ::IO::OpenMode::Read | VQ::IO::OpenMode::Binary, handle) || !io.Size(handle, size) || size != s_fileSize ||
                    !io.Read(handle, buffer.data(), size, true))
                {
                    state.SkipWithError(("cannot read " + path).c_str());
                    return;
                }
                io.Close(handle);
                benchmark::DoNotOptimize(buffer.data());
            }
        }
        SetBytes(state);
        std::error_code error;
        const std::uintmax_t pakBytes = fs::file_size(paks.PakPath(kind), error);
        state.SetLabel(std::string(s_kindNames[kind]) + ", pak " + std::to_string(error ? 0 : pakBytes / (1024 * 1024)) + " MiB");
    }

    //! The same entries read at their offsets in the pak and decoded by the codec's own library.
    void RawLibraryRead(benchmark::State& state)
    {
        const Kind kind = static_cast<Kind>(state.range(0));
        Paks& paks = Paks::Get();
        if (!paks.Ready())
        {
            state.SkipWithError("the paks could not be written");
            return;
        }
        const int fd = open(paks.PakPath(kind).c_str(), O_RDONLY);
        // 2 x 20,971 + 1,024 = 42,966 bytes, which leaves room for an entry that its codec made
        // larger.
        std::vector<char> compressed(2 * s_fileSize + 1024);
        std::vector<char> buffer(s_fileSize);
        z_stream zlib{};
        // Negative window bits select raw deflate without zlib's header and trailer, the form zip
        // entries use. All three decoders are made once, whatever the kind, and reused for each
        // entry, so their allocation stays out of the timed loop.
        inflateInit2(&zlib, -MAX_WBITS);
        ZSTD_DCtx* zstd = ZSTD_createDCtx();
        LZ4F_dctx* lz4 = nullptr;
        LZ4F_createDecompressionContext(&lz4, LZ4F_VERSION);
        // A failed open is carried into the loop, where the first test stops ahead of pread.
        // Success and failure then share the cleanup after the loop.
        bool failed = fd < 0;
        for (auto _ : state)
        {
            for (const RawEntry& entry : paks.Raw(kind))
            {
                char* target = kind == Stored ? buffer.data() : compressed.data();
                if (failed || pread(fd, target, entry.m_compressed, entry.m_offset) != static_cast<ssize_t>(entry.m_compressed))
                {
                    failed = true;
                    break;
                }
                // Preset for stored entries, which take none of the branches below and still have
                // to pass the size check after them.
                std::size_t produced = entry.m_uncompressed;
                if (kind == Deflate)
                {
                    inflateReset(&zlib);
                    zlib.next_in = reinterpret_cast<Bytef*>(compressed.data());
                    zlib.avail_in = entry.m_compressed;
                    zlib.next_out = reinterpret_cast<Bytef*>(buffer.data());
                    zlib.avail_out = static_cast<uInt>(buffer.size());
                    // The whole input and room for the whole output are given at once, so a good
                    // entry ends in one call. Any result but Z_STREAM_END means the data is cut
                    // short, damaged or too large for buffer.
                    failed = inflate(&zlib, Z_FINISH) != Z_STREAM_END;
                    produced = buffer.size() - zlib.avail_out;
                }
                else if (kind == Zstd)
                {
                    // The return value is either a size or an error code, so ZSTD_isError is asked
                    // before the value is compared as a size.
                    produced = ZSTD_decompressDCtx(zstd, buffer.data(), buffer.size(), compressed.data(), entry.m_compressed);
                    failed = ZSTD_isError(produced) != 0;
                }
                else if (kind == Lz4)
                {
                    std::size_t consumed = entry.m_compressed;
                    std::size_t room = buffer.size();
                    LZ4F_resetDecompressionContext(lz4);
                    // On entry room and consumed hold the buffer sizes; on return they hold the
                    // bytes written and read. A frame that does not yield the whole entry in this
                    // one call fails the size check below.
                    failed = LZ4F_isError(LZ4F_decompress(lz4, buffer.data(), &room, compressed.data(), &consumed, nullptr)) != 0;
                    produced = room;
                }
                if (failed || produced != entry.m_uncompressed)
                {
                    failed = true;
                    break;
                }
                benchmark::DoNotOptimize(buffer.data());
            }
            // The break above leaves the entry loop only. This one leaves the timed loop, so that
            // the decoders and the descriptor are released before the error is reported.
            if (failed)
            {
                break;
            }
        }
        inflateEnd(&zlib);
        ZSTD_freeDCtx(zstd);
        LZ4F_freeDecompressionContext(lz4);
        if (fd >= 0)
        {
            close(fd);
        }
        if (failed)
        {
            state.SkipWithError("a raw read or decode failed");
            return;
        }
        SetBytes(state);
        state.SetLabel(s_kindNames[kind]);
    }

    //! libzip opening each entry of the stored or deflate pak by name and reading it whole; the pak stays open, as in the archive.
    void LibzipRead(benchmark::State& state)
    {
        const Kind kind = static_cast<Kind>(state.range(0));
        Paks& paks = Paks::Get();
        int error = 0;
        zip_t* archive = paks.Ready() ? zip_open(paks.PakPath(kind).c_str(), ZIP_RDONLY, &error) : nullptr;
        if (!archive)
        {
            state.SkipWithError("no paks, or libzip cannot open the pak");
            return;
        }
        std::vector<char> buffer(s_fileSize);
        bool failed = false;
        for (auto _ : state)
        {
            for (const std::string& name : paks.Names())
            {
                zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
                // A short read leaves an open file behind, so the close below depends on file and
                // not on failed.
                failed = !file || zip_fread(file, buffer.data(), buffer.size()) != static_cast<zip_int64_t>(s_fileSize);
                if (file)
                {
                    zip_fclose(file);
                }
                if (failed)
                {
                    break;
                }
                benchmark::DoNotOptimize(buffer.data());
            }
            if (failed)
            {
                break;
            }
        }
        // Frees the archive without writing anything back.
        zip_discard(archive);
        if (failed)
        {
            state.SkipWithError("libzip could not read an entry");
            return;
        }
        SetBytes(state);
        state.SetLabel(s_kindNames[kind]);
    }

    //! Info-ZIP's unzip extracting every entry of the deflate pak to a pipe.
    void UnzipPipe(benchmark::State& state)
    {
        Paks& paks = Paks::Get();
        if (!paks.Ready() || std::system("command -v unzip > /dev/null 2>&1") != 0)
        {
            state.SkipWithError("no paks or no unzip");
            return;
        }
        const std::string command = "unzip -p '" + paks.PakPath(Deflate).string() + "'";
        std::vector<char> buffer(1 << 20);
        for (auto _ : state)
        {
            // Each iteration starts a new unzip process, so the time includes its start and its
            // own reading of the pak's directory.
            FILE* pipe = popen(command.c_str(), "r");
            std::size_t total = 0;
            for (std::size_t got = 0; pipe != nullptr && (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
            {
                total += got;
            }
            // A null pipe reads nothing above and is tested here before pclose is called on it.
            // pclose waits for unzip and returns its exit status, so a failure after the last byte
            // is noticed too.
            if (pipe == nullptr || pclose(pipe) != 0 || total != s_fileSize * s_fileCount)
            {
                state.SkipWithError("unzip failed or gave another size");
                return;
            }
        }
        SetBytes(state);
        state.SetLabel("deflate");
    }

    //! The check a first read of an entry makes: the framework's CRC-32 of every entry's bytes, and zlib's of the same bytes.
    void EntryChecksums(benchmark::State& state)
    {
        const bool framework = state.range(0) == 0;
        std::mt19937 random(7);
        // Seed 7 makes this the text of the paks' first entry. It is hashed 10,000 times, so the
        // byte count equals that of a whole pak while the data is one 20,971-byte block.
        const std::string content = MakeContent(random);
        VQ::u32 sum = 0;
        for (auto _ : state)
        {
            for (int index = 0; index < s_fileCount; ++index)
            {
                // Adding up the results keeps each call in use. The unsigned total may wrap, which
                // does not matter because it is never compared.
                sum += framework ? static_cast<VQ::u32>(VQ::Crc32(content.data(), content.size(), false))
                                 : static_cast<VQ::u32>(crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
            }
        }
        benchmark::DoNotOptimize(sum);
        SetBytes(state);
        state.SetLabel(framework ? "VQ::Crc32" : "zlib crc32");
    }

    void Codecs(benchmark::internal::Benchmark* benchmark)
    {
        for (int kind = 0; kind < KindCount; ++kind)
        {
            benchmark->Arg(kind);
        }
        benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    }
} // namespace

BENCHMARK(ArchiveFileIORead)->Apply(Codecs);
BENCHMARK(RawLibraryRead)->Apply(Codecs);
BENCHMARK(EntryChecksums)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Wall-clock time is needed here: unzip works in another process, and its CPU time is not part of
// this one's.
BENCHMARK(UnzipPipe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(LibzipRead)->Arg(Stored)->Arg(Deflate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    if (!VqBenchmark::RunRegisteredBenchmarks(argc, argv))
    {
        return 1;
    }
    // The table's result becomes the exit code. If a benchmark built Paks, its file IO instances
    // are still set while the table runs.
    return BundleTable::Run();
}
