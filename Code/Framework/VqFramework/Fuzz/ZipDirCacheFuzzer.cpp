// libFuzzer entry point for the zip directory cache reader: any bytes, opened
// as a pack, must give a cache or a refusal with a report, and every entry of a
// cache must read (decompressed, as the archive reads it) or fail with an error
// code, never crash, leak, touch memory outside its buffers or allocate beyond
// what the pack's own size can explain.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqFramework/Archive/Archive.h>
#include <VqFramework/Archive/ZipDirCacheFactory.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Archive/ZipTestImage.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

namespace
{
    using namespace VQ::IO;

    void ReadEntries(const ZipDir::CachePtr& cache, ZipDir::FileEntryTree& tree)
    {
        for (auto it = tree.GetFileBegin(); it != tree.GetFileEnd(); ++it)
        {
            ZipDir::FileEntry* entry = tree.GetFileEntry(it);
            CCachedFileData data(cache, 0, entry, {});
            if (data.GetData(true, true) != nullptr && entry->lSizeUncompressed > 1)
            {
                // A second, ranged read of what is now held, as a pseudo file reads it.
                char middle[2];
                data.ReadData(middle, entry->lSizeUncompressed / 2, 2);
            }
        }
        for (auto it = tree.GetDirBegin(); it != tree.GetDirEnd(); ++it)
        {
            ReadEntries(cache, *tree.GetDirEntry(it));
        }
    }
} // namespace

// With VQ_FUZZ_WRITE_SEEDS set to a folder, writes small packs of every codec there and exits:
// the seeds of corpus/ZipDirCache were made this way.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folder = std::getenv("VQ_FUZZ_WRITE_SEEDS");
    if (!folder)
    {
        return 0;
    }
    using VqTest::Codec;
    const std::string text = VqTest::ScrambledText(600);
    const std::pair<const char*, std::string> packs[] = {
        { "stored.pak", VqTest::BuildZip({ { "a/b.txt", "plain" }, { "folder/", "" }, { "empty.txt", "" } }) },
        { "deflate.pak", VqTest::BuildZip({ { "a/b.txt", text, Codec::Deflate }, { "c.txt", "tail", Codec::Deflate } }, "note") },
        { "zstd.pak", VqTest::BuildZip({ { "z.bin", text, Codec::Zstd } }) },
        { "lz4.pak", VqTest::BuildZip({ { "l.bin", text, Codec::Lz4 } }) },
    };
    for (const auto& [name, image] : packs)
    {
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << image;
    }
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace trace;
    static LocalFileIO fileIO;
    static const std::string path = "/tmp/VqZipDirCacheFuzzer-" + std::to_string(getpid()) + ".pak";
    FileIOBase::SetDirectInstance(&fileIO);
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The last byte picks how thoroughly the local headers are checked.
    const auto method = static_cast<ZipDir::CacheFactory::InitMethod>(size > 0 ? data[size - 1] % 3 : 0);
    ZipDir::CachePtr cache;
    {
        ZipDir::CacheFactory factory(method, ZipDir::CacheFactory::OpenReadOnly);
        cache = factory.New(path.c_str());
    }
    if (cache)
    {
        ReadEntries(cache, *cache->GetRoot());
        cache->FindFile("a/b.txt");
    }
    cache = nullptr;
    std::remove(path.c_str());
    return 0;
}
