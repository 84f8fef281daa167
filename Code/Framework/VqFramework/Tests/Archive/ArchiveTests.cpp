#include <VqFramework/Archive/Archive.h>
#include <VqFramework/Archive/ArchiveFileIO.h>
#include <VqFramework/IO/LocalFileIO.h>
#include <VqFramework/Logging/MissingAssetLogger.h>

#include <Archive/ZipTestImage.h>
#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/BoundedFileSize.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/ReadBesideFifo.h>
#include <VqFramework/Archive/ArchiveNotifications.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/IO/CompressionBus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

VQ_CVAR_EXTERNED(int, sys_PakPriority);
VQ_CVAR_EXTERNED(int, sys_report_files_not_found_in_paks);

namespace
{
    using namespace VqTest;
    using VQ::IO::HandleType;

    class ArchiveTests : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            VQ::IO::FileIOBase::SetDirectInstance(&m_localFileIO);
            VQ::IO::FileIOBase::SetInstance(&m_archiveFileIO);
            m_temp.Write("packs/a.pak", BuildZip({ { "models/robot.xml", std::string(400, 'r') + "<pack/>", Codec::Deflate },
                                                { "models/mesh.obj", "v 0 0 0" }, { "textures/t.png", "png" } }));
            m_temp.Write("packs/b.pak", BuildZip({ { "models/mesh.obj", "v 1 1 1" } }));
            ASSERT_TRUE(m_archive.OpenPack(m_temp.Path("game").c_str(), m_temp.Path("packs/b.pak").c_str()));
            ASSERT_TRUE(m_archive.OpenPack(m_temp.Path("game").c_str(), m_temp.Path("packs/a.pak").c_str()));
            ASSERT_TRUE(m_archive.OpenPack(m_temp.Path("game").c_str(), m_temp.Path("packs/a.pak").c_str())) << "already open";
            m_temp.Write("packs/c.pak", BuildZip({ { "level.txt", "level" } }));
            ASSERT_TRUE(m_archive.OpenPack(m_temp.Path("game/mounted/deeper").c_str(), m_temp.Path("packs/c.pak").c_str()));
        }
        void TearDown() override
        {
            sys_PakPriority = 0;
            sys_report_files_not_found_in_paks = 0;
            VQ::IO::FileIOBase::SetInstance(nullptr);
            VQ::IO::FileIOBase::SetDirectInstance(nullptr);
        }

        std::string ReadAll(HandleType handle)
        {
            std::string text(m_archive.FGetSize(handle), '\0');
            text.resize(m_archive.FRead(text.data(), text.size(), handle));
            return text;
        }
        std::string Game(const std::string& relative) const { return m_temp.Path("game/" + relative); }

        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_localFileIO;
        VQ::IO::Archive m_archive;
        VQ::IO::ArchiveFileIO m_archiveFileIO{ &m_archive };
    };

    TEST_F(ArchiveTests, PackEntriesOpenAsPseudoFilesWithTheirOwnPositions)
    {
        const HandleType first = m_archive.FOpen(Game("models/robot.xml").c_str(), "rb");
        const HandleType second = m_archive.FOpen(Game("models/robot.xml").c_str(), "rb");
        EXPECT_EQ(first, 1u);
        EXPECT_EQ(second, 2u);
        EXPECT_TRUE(m_archive.IsInPak(first));
        char head[4] = {};
        EXPECT_EQ(m_archive.FRead(head, 4, first), 4u);
        EXPECT_EQ(m_archive.FTell(first), 4u);
        EXPECT_EQ(m_archive.FTell(second), 0u);
        EXPECT_EQ(ReadAll(second), std::string(400, 'r') + "<pack/>");
        EXPECT_EQ(std::string(m_archive.GetFileArchivePath(first).Native()), m_temp.Path("packs/a.pak"));

        EXPECT_EQ(m_archive.FClose(first), 0);
        EXPECT_EQ(m_archive.FOpen(Game("textures/t.png").c_str(), "rb"), 1u) << "a freed slot is reused";
        EXPECT_EQ(m_archive.FClose(1), 0);
        VqTest::RecordingTrace trace;
        EXPECT_NE(m_archive.FClose(1), 0) << "a handle that is no longer open cannot be closed";
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Destruct was invoked on a nullptr m_pFileData" }));
        EXPECT_TRUE(m_archive.IsInPak(1));
        EXPECT_NE(m_archive.FEof(1), 0);
        EXPECT_EQ(m_archive.FSeek(1, 0, 0), -1);
        EXPECT_EQ(m_archive.FClose(second), 0);

        EXPECT_EQ(m_archive.FOpen("", "rb"), 0u);
        EXPECT_EQ(m_archive.FOpen(std::string(1100, 'x').c_str(), "rb"), 0u);
    }

    TEST_F(ArchiveTests, ManyThreadsReadOneCompressedEntry)
    {
        const std::string robot = Game("models/robot.xml");
        const std::string expected = std::string(400, 'r') + "<pack/>";
        std::vector<std::thread> readers;
        std::vector<int> mismatches(8, 0);
        for (std::size_t index = 0; index < mismatches.size(); ++index)
        {
            readers.emplace_back(
                [&, index]()
                {
                    for (int round = 0; round < 20; ++round)
                    {
                        const HandleType handle = m_archive.FOpen(robot.c_str(), "rb");
                        std::string text(expected.size() + 8, '\0');
                        text.resize(m_archive.FRead(text.data(), text.size(), handle));
                        mismatches[index] += text == expected ? 0 : 1;
                        m_archive.FClose(handle);
                    }
                });
        }
        for (std::thread& reader : readers)
        {
            reader.join();
        }
        EXPECT_EQ(mismatches, std::vector<int>(8, 0));
    }

    TEST_F(ArchiveTests, ThreadsReadingDifferentEntriesOfOnePackEachGetTheirOwnBytes)
    {
        // Every entry of a pack is read through the pack's one file handle: a seek and its read must not be
        // split by another entry's.
        struct Case
        {
            const char* m_name;
            Codec m_codec;
        };
        const Case cases[] = { { "stored", Codec::Store }, { "deflated", Codec::Deflate } };
        for (const Case& c : cases)
        {
            constexpr std::size_t Readers = 4;
            const std::string pack = std::string("packs/") + c.m_name + ".pak";
            std::vector<VqTest::Entry> entries;
            std::vector<std::string> contents;
            for (std::size_t index = 0; index < Readers; ++index)
            {
                contents.push_back(std::string(8192, static_cast<char>('a' + index)));
                entries.push_back({ "e" + std::to_string(index) + ".bin", contents.back(), c.m_codec });
            }
            m_temp.Write(pack, BuildZip(entries));
            const std::string root = m_temp.Path(std::string("race/") + c.m_name);
            ASSERT_TRUE(m_archive.OpenPack(root.c_str(), m_temp.Path(pack).c_str()));

            std::vector<int> mismatches(Readers, 0);
            std::vector<std::thread> readers;
            for (std::size_t index = 0; index < Readers; ++index)
            {
                readers.emplace_back(
                    [&, index]()
                    {
                        const std::string path = root + "/e" + std::to_string(index) + ".bin";
                        for (int round = 0; round < 200; ++round)
                        {
                            // A new open each round: a compressed entry is read from the pack on its first read.
                            const HandleType handle = m_archive.FOpen(path.c_str(), "rb");
                            std::string text(contents[index].size(), '\0');
                            text.resize(m_archive.FRead(text.data(), text.size(), handle));
                            mismatches[index] += text == contents[index] ? 0 : 1;
                            m_archive.FClose(handle);
                        }
                    });
            }
            for (std::thread& reader : readers)
            {
                reader.join();
            }
            EXPECT_EQ(mismatches, std::vector<int>(Readers, 0)) << c.m_name;
        }
    }

    TEST_F(ArchiveTests, SeeksPastTheEndAndReadsWhatRemains)
    {
        const HandleType handle = m_archive.FOpen(Game("models/mesh.obj").c_str(), "rb");
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(ReadAll(handle), "v 1 1 1") << "b.pak sorts after a.pak, so its entry wins";
        EXPECT_EQ(m_archive.FSeek(handle, 2, 0), 0);
        char buffer[16] = {};
        EXPECT_EQ(m_archive.FRead(buffer, sizeof(buffer), handle), 5u);
        EXPECT_EQ(std::string(buffer), "1 1 1");
        EXPECT_EQ(m_archive.FSeek(handle, 100, 0), 0);
        EXPECT_EQ(m_archive.FRead(buffer, 1, handle), 0u);
        EXPECT_NE(m_archive.FEof(handle), 0);
        std::size_t size = 0;
        const char* content = static_cast<const char*>(m_archive.FGetCachedFileData(handle, size));
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(std::string(content, size), "v 1 1 1");
        m_archive.FClose(handle);
    }

    // A disk file's size is the file IO's answer, the asset processor's when it serves the files: one that no buffer
    // can hold is data that cannot be read, not the end of the program, and nothing of it is kept for the handle.
    TEST_F(ArchiveTests, CachedDataOfAFileWhoseSizeNoBufferHoldsIsRefused)
    {
        class AbsurdSizeFileIO : public VQ::IO::LocalFileIO
        {
        public:
            using LocalFileIO::Size;
            VQ::IO::Result Size(HandleType, VQ::u64& size) override
            {
                size = VQ::u64(1) << 62;
                return VQ::IO::ResultCode::Success;
            }
        };
        m_temp.Write("game/loose.txt", "loose");
        VqTest::RecordingTrace trace;
        AbsurdSizeFileIO absurd;
        VQ::IO::FileIOBase::SetDirectInstance(nullptr);
        VQ::IO::FileIOBase::SetDirectInstance(&absurd);
        const HandleType handle = m_archive.FOpen(Game("loose.txt").c_str(), "rb");
        ASSERT_NE(handle, 0u);
        ASSERT_FALSE(m_archive.IsInPak(handle));
        for (int call = 0; call < 2; ++call)
        {
            std::size_t size = 0;
            EXPECT_EQ(m_archive.FGetCachedFileData(handle, size), nullptr) << call;
        }
        ASSERT_EQ(trace.Warnings().size(), 2u);
        EXPECT_TRUE(trace.Warnings().back().ends_with("for file " + Game("loose.txt") + " - they cannot be held")) << trace.Warnings().back();
        m_archive.FClose(handle);

        VQ::IO::FileIOBase::SetDirectInstance(nullptr);
        VQ::IO::FileIOBase::SetDirectInstance(&m_localFileIO);
        const HandleType again = m_archive.FOpen(Game("loose.txt").c_str(), "rb");
        ASSERT_NE(again, 0u);
        std::size_t size = 0;
        const char* content = static_cast<const char*>(m_archive.FGetCachedFileData(again, size));
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(std::string(content, size), "loose");
        m_archive.FClose(again);
    }

    // The size the file IO answers may be more than the file gives (it shrank since, or a serving file IO counted
    // otherwise): the cached data is what was read, not a tail of zeros passed off as the file's bytes.
    TEST_F(ArchiveTests, CachedDataOfAFileThatGivesLessThanItsSizeIsWhatWasRead)
    {
        class LargerSizeFileIO : public VQ::IO::LocalFileIO
        {
        public:
            using LocalFileIO::Size;
            VQ::IO::Result Size(HandleType handle, VQ::u64& size) override
            {
                const VQ::IO::Result result = LocalFileIO::Size(handle, size);
                size += 4;
                return result;
            }
        };
        m_temp.Write("game/shrunk.txt", "loose");
        LargerSizeFileIO larger;
        VQ::IO::FileIOBase::SetDirectInstance(nullptr);
        VQ::IO::FileIOBase::SetDirectInstance(&larger);
        const HandleType handle = m_archive.FOpen(Game("shrunk.txt").c_str(), "rb");
        ASSERT_NE(handle, 0u);
        std::size_t size = 0;
        const char* content = static_cast<const char*>(m_archive.FGetCachedFileData(handle, size));
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(std::string(content, size), "loose");
        m_archive.FClose(handle);
        VQ::IO::FileIOBase::SetDirectInstance(nullptr);
        VQ::IO::FileIOBase::SetDirectInstance(&m_localFileIO);
    }

    TEST_F(ArchiveTests, ASeekFourGibibytesOnOrMoreIsPastTheEndOfAnEntry)
    {
        // Entries are below 4 GiB, positions are not: a position past the end reads nothing, whatever its low bits.
        constexpr VQ::u64 FourGiB = 1ull << 32;
        const std::pair<VQ::u64, int> seeks[] = { { FourGiB, 0 }, { FourGiB + 2, 0 }, { FourGiB, 2 }, { 3 * FourGiB + 1, 1 } };
        for (const char* entry : { "models/mesh.obj", "models/robot.xml" })
        {
            for (const auto& [offset, mode] : seeks)
            {
                const HandleType handle = m_archive.FOpen(Game(entry).c_str(), "rb");
                ASSERT_TRUE(m_archive.IsInPak(handle));
                ASSERT_EQ(m_archive.FSeek(handle, offset, mode), 0);
                char buffer[16] = {};
                EXPECT_EQ(m_archive.FRead(buffer, sizeof(buffer), handle), 0u) << entry << " at " << offset << " mode " << mode;
                EXPECT_NE(m_archive.FEof(handle), 0);
                m_archive.FClose(handle);
            }
        }
    }

    // The offset is the two's complement of a signed one: a seek that would end before the start
    // of the entry does not take, as on a disk file, and the position stays.
    TEST_F(ArchiveTests, ASeekBeforeTheStartOfAnEntryFailsAndKeepsThePosition)
    {
        const std::pair<VQ::s64, int> seeks[] = { { -1, 0 }, { -3, 1 }, { -8, 2 }, { std::numeric_limits<VQ::s64>::min(), 1 } };
        for (const auto& [offset, mode] : seeks)
        {
            const HandleType handle = m_archive.FOpen(Game("models/mesh.obj").c_str(), "rb");
            ASSERT_TRUE(m_archive.IsInPak(handle));
            ASSERT_EQ(m_archive.FSeek(handle, 2, 0), 0);
            EXPECT_EQ(m_archive.FSeek(handle, static_cast<VQ::u64>(offset), mode), -1) << offset << " mode " << mode;
            EXPECT_EQ(m_archive.FTell(handle), 2u);
            m_archive.FClose(handle);
        }
        // Backwards within the entry still moves.
        const HandleType handle = m_archive.FOpen(Game("models/mesh.obj").c_str(), "rb");
        EXPECT_EQ(m_archive.FSeek(handle, static_cast<VQ::u64>(-2), 2), 0);
        EXPECT_EQ(m_archive.FTell(handle), 5u);
        EXPECT_EQ(m_archive.FSeek(handle, static_cast<VQ::u64>(-5), 1), 0);
        EXPECT_EQ(m_archive.FTell(handle), 0u);
        m_archive.FClose(handle);
    }

    // Forward seeks that together pass the largest position do not wrap round to the start of the
    // entry: the last one fails and the position stays where the earlier ones left it.
    TEST_F(ArchiveTests, ForwardSeeksPastTheLargestPositionDoNotWrapToTheStart)
    {
        constexpr VQ::u64 Largest = static_cast<VQ::u64>(std::numeric_limits<VQ::s64>::max());
        const std::pair<VQ::u64, int> seeks[] = { { Largest, 0 }, { Largest, 1 }, { 4, 1 } };
        const HandleType handle = m_archive.FOpen(Game("models/mesh.obj").c_str(), "rb");
        ASSERT_TRUE(m_archive.IsInPak(handle));
        EXPECT_EQ(m_archive.FSeek(handle, seeks[0].first, seeks[0].second), 0);
        EXPECT_EQ(m_archive.FSeek(handle, seeks[1].first, seeks[1].second), 0);
        EXPECT_EQ(m_archive.FSeek(handle, seeks[2].first, seeks[2].second), -1);
        EXPECT_EQ(m_archive.FTell(handle), 2 * Largest);
        char buffer[16] = {};
        EXPECT_EQ(m_archive.FRead(buffer, sizeof(buffer), handle), 0u);
        EXPECT_NE(m_archive.FEof(handle), 0);
        m_archive.FClose(handle);
    }

    TEST_F(ArchiveTests, ThePakPriorityDecidesBetweenDiskAndPacks)
    {
        m_temp.Write("game/models/robot.xml", "<disk/>");
        const std::string robot = Game("models/robot.xml");

        HandleType handle = m_archive.FOpen(robot.c_str(), "rb");
        EXPECT_FALSE(m_archive.IsInPak(handle)) << "the disk comes first by default";
        EXPECT_EQ(ReadAll(handle), "<disk/>");
        m_archive.FClose(handle);

        sys_PakPriority = 1;
        handle = m_archive.FOpen(robot.c_str(), "rb");
        EXPECT_TRUE(m_archive.IsInPak(handle));
        m_archive.FClose(handle);

        sys_PakPriority = 2;
        EXPECT_FALSE(m_archive.IsFileExist(robot.c_str(), VQ::IO::eFileLocation_OnDisk));
        EXPECT_TRUE(m_archive.IsFileExist(robot.c_str(), VQ::IO::eFileLocation_InPak));
        const std::string diskOnly = Game("disk-only.txt");
        m_temp.Write("game/disk-only.txt", "12345");
        EXPECT_EQ(m_archive.FGetSize(diskOnly.c_str(), false), 0u);
        EXPECT_EQ(m_archive.FGetSize(diskOnly.c_str(), true), 5u);
        EXPECT_EQ(m_archive.FOpen(diskOnly.c_str(), "rb"), 0u);
    }

    TEST_F(ArchiveTests, WritingGoesToTheDiskEvenOverAPackEntry)
    {
        const HandleType handle = m_archive.FOpen(Game("models/mesh.obj").c_str(), "wb");
        ASSERT_NE(handle, 0u);
        EXPECT_FALSE(m_archive.IsInPak(handle));
        EXPECT_EQ(m_archive.FWrite("new", 3, handle), 3u);
        EXPECT_EQ(m_archive.FClose(handle), 0);
        std::ifstream written(Game("models/mesh.obj"), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "new");
    }

    TEST_F(ArchiveTests, ArchiveFileIOServesPacksAndTheDisk)
    {
        m_temp.Write("game/models/disk.txt", "on disk");
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        HandleType handle = 0;
        ASSERT_TRUE(fileIO->Open(Game("models/robot.xml").c_str(), VQ::IO::OpenMode::Read, handle));
        VQ::u64 size = 0;
        EXPECT_TRUE(fileIO->Size(handle, size));
        EXPECT_EQ(size, 407u);
        char name[VQ::IO::MaxPathLength];
        EXPECT_TRUE(fileIO->GetFilename(handle, name, sizeof(name)));
        EXPECT_EQ(std::string(name), Game("models/robot.xml"));
        EXPECT_FALSE(fileIO->GetFilename(handle, name, Game("models/robot.xml").size())) << "no room for the terminator";
        EXPECT_TRUE(fileIO->Close(handle));
        {
            VqTest::RecordingTrace trace;
            EXPECT_FALSE(fileIO->Close(handle)) << "closed twice, the second close closes nothing";
        }

        EXPECT_TRUE(fileIO->Exists(Game("models/robot.xml").c_str()));
        EXPECT_TRUE(fileIO->IsReadOnly(Game("models/robot.xml").c_str()));
        EXPECT_TRUE(fileIO->Copy(Game("models/robot.xml").c_str(), m_temp.Path("out/robot.xml").c_str()));
        std::ifstream copied(m_temp.Path("out/robot.xml"), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), std::string(400, 'r') + "<pack/>");
        EXPECT_FALSE(fileIO->Size(Game("models/none.xml").c_str(), size));

        std::vector<std::string> found;
        EXPECT_TRUE(fileIO->FindFiles(Game("models").c_str(), "*",
            [&found](const char* path)
            {
                found.emplace_back(path);
                return true;
            }));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<std::string>{ Game("models/disk.txt"), Game("models/mesh.obj"), Game("models/robot.xml") }));

        found.clear();
        fileIO->FindFiles(m_temp.Path("game").c_str(), "*",
            [&found](const char* path)
            {
                found.emplace_back(path);
                return true;
            });
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<std::string>{ Game("models"), Game("mounted"), Game("textures") }))
            << "a pack bound below the folder shows as its first folder";
        EXPECT_TRUE(fileIO->FindFiles("", "*", [](const char*) { return false; }));
    }

    TEST_F(ArchiveTests, ArchiveFileIOFindFilesWhoseCallbackTakesTheArchiveAwayEndsItsWalk)
    {
        // The owner may take the archive away from a callback (shutting down): the walk already under way
        // belongs to the archive it began on.
        std::vector<std::string> found;
        EXPECT_TRUE(m_archiveFileIO.FindFiles(Game("models").c_str(), "*",
            [this, &found](const char* path)
            {
                found.emplace_back(path);
                m_archiveFileIO.SetArchive(nullptr);
                return true;
            }));
        EXPECT_EQ(m_archiveFileIO.GetArchive(), nullptr);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<std::string>{ Game("models/mesh.obj"), Game("models/robot.xml") }));
        m_archiveFileIO.SetArchive(&m_archive);
    }

    TEST_F(ArchiveTests, ArchiveFileIOFindFilesWhoseCallbackDestroysTheArchiveOrTheFileIOEndsItsWalk)
    {
        // Shutting down from inside a find may destroy the archive or the file IO that runs it: the result set
        // was collected up front, so the walk reports the rest of it without touching either again.
        enum class Destroyed { Archive, FileIO };
        for (const Destroyed destroyed : { Destroyed::Archive, Destroyed::FileIO })
        {
            SCOPED_TRACE(destroyed == Destroyed::Archive ? "archive destroyed" : "file IO destroyed");
            auto archive = std::make_unique<VQ::IO::Archive>();
            ASSERT_TRUE(archive->OpenPack(m_temp.Path("game").c_str(), m_temp.Path("packs/a.pak").c_str()));
            auto fileIO = std::make_unique<VQ::IO::ArchiveFileIO>(archive.get());
            std::vector<std::string> found;
            VQ::IO::ArchiveFileIO& walking = *fileIO;
            EXPECT_TRUE(walking.FindFiles(Game("models").c_str(), "*",
                [&](const char* path)
                {
                    found.emplace_back(path);
                    if (destroyed == Destroyed::Archive)
                    {
                        fileIO->SetArchive(nullptr);
                        archive.reset();
                    }
                    else
                    {
                        fileIO.reset();
                    }
                    return true;
                }));
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, (std::vector<std::string>{ Game("models/mesh.obj"), Game("models/robot.xml") }));
        }
    }

    TEST_F(ArchiveTests, ArchiveFileIOCopiesAPackEntryOutToItsOwnPathButNoDiskFileOntoItself)
    {
        auto onDisk = [this] {
            std::ifstream in(Game("textures/t.png"), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        // Extracting: the pack entry is read although the copy's own destination appears on disk first.
        EXPECT_EQ(m_archiveFileIO.Copy(Game("textures/t.png").c_str(), Game("textures/t.png").c_str()), VQ::IO::ResultCode::Success);
        EXPECT_EQ(onDisk(), "png");
        // Now the disk copy comes first; copying it onto itself must leave it whole.
        VqTest::RecordingTrace trace;
        EXPECT_EQ(m_archiveFileIO.Copy(Game("textures/t.png").c_str(), Game("textures/t.png").c_str()), VQ::IO::ResultCode::Error);
        EXPECT_EQ(onDisk(), "png");
    }

    TEST_F(ArchiveTests, ArchiveFileIOCopyCutShortKeepsTheFileItWasToReplace)
    {
        m_temp.Write("game/models/disk.txt", std::string(64, 'd'));
        m_temp.Write("out/kept.txt", "precious");
        const auto kept = [this] {
            std::ifstream in(m_temp.Path("out/kept.txt"), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        // A pack entry and a disk file, both longer than the 16 bytes past which every write fails.
        for (const std::string& source : { Game("models/robot.xml"), Game("models/disk.txt") })
        {
            const std::optional<bool> failed = RunWithFileSizeBound(16,
                [&] { return m_archiveFileIO.Copy(source.c_str(), m_temp.Path("out/kept.txt").c_str()) == VQ::IO::ResultCode::Error; });
            ASSERT_TRUE(failed.has_value());
            EXPECT_TRUE(*failed) << source;
            EXPECT_EQ(kept(), "precious") << source;
            std::vector<std::string> names;
            for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(m_temp.Path("out")))
            {
                names.push_back(entry.path().filename().string());
            }
            EXPECT_EQ(names, std::vector<std::string>{ "kept.txt" }) << "no partial copy left beside; " << source;
        }
        EXPECT_EQ(m_archiveFileIO.Copy(Game("models/disk.txt").c_str(), m_temp.Path("out/kept.txt").c_str()), VQ::IO::ResultCode::Success);
        EXPECT_EQ(kept(), std::string(64, 'd'));
    }

    TEST_F(ArchiveTests, FilesMissingFromThePacksAreReportedByTheConfiguredLevel)
    {
        sys_PakPriority = 2;
        VqTest::RecordingTrace trace;
        EXPECT_EQ(m_archive.FOpen(Game("missing.xml").c_str(), "rb"), 0u);
        EXPECT_TRUE(trace.Reports().empty()) << "level 0 reports nothing";

        m_localFileIO.SetAlias("@log@", m_temp.Path("log").c_str());
        {
            VqFramework::MissingAssetLogger logger;
            struct Case
            {
                int m_level;
                std::string m_name;
                std::vector<std::string> m_warnings;
                std::vector<std::string> m_errors;
            };
            const std::vector<Case> cases = {
                { 2, "a%s.xml", { "Archive: Missing from bundle: " + Game("a%s.xml") }, {} },
                { 3, "b.xml", {}, { "Archive: Missing from bundle: " + Game("b.xml") } },
                { 3, "lod.CGFM", {}, {} },
            };
            for (const Case& c : cases)
            {
                VqTest::RecordingTrace levelTrace;
                sys_report_files_not_found_in_paks = c.m_level;
                EXPECT_EQ(m_archive.FOpen(Game(c.m_name).c_str(), "rb"), 0u);
                EXPECT_EQ(levelTrace.Warnings(), c.m_warnings) << c.m_name;
                EXPECT_EQ(levelTrace.Errors(), c.m_errors) << c.m_name;
            }
        }
        std::ifstream log(m_temp.Path("log/PakMissingAssets.log"), std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(log), {});
        EXPECT_NE(text.find("START LOG"), std::string::npos);
        EXPECT_NE(text.find("~~2~~"), std::string::npos);
        EXPECT_NE(text.find("Missing from bundle: " + Game("a%s.xml")), std::string::npos);
        EXPECT_NE(text.find("Missing from bundle: " + Game("b.xml")), std::string::npos);
        EXPECT_EQ(text.find("CGFM"), std::string::npos);
    }

    TEST_F(ArchiveTests, PacksOpenUnderSeveralRootsAndCloseByPath)
    {
        VQStd::vector<VQ::IO::FixedMaxPath> opened;
        m_archive.GetOpenedPacks(opened);
        ASSERT_EQ(opened.size(), 3u) << "the same pack under the same root is one entry";
        EXPECT_EQ(std::string(opened[0].c_str()), m_temp.Path("packs/a.pak"));
        EXPECT_EQ(std::string(opened[2].c_str()), m_temp.Path("packs/c.pak"));

        ASSERT_TRUE(m_archive.OpenPack(m_temp.Path("elsewhere").c_str(), m_temp.Path("packs/a.pak").c_str()));
        m_archive.GetOpenedPacks(opened);
        EXPECT_EQ(opened.size(), 4u);
        EXPECT_TRUE(m_archive.IsFileExist(m_temp.Path("elsewhere/textures/t.png").c_str(), VQ::IO::eFileLocation_InPak));

        EXPECT_TRUE(m_archive.SetPackAccessible(false, m_temp.Path("packs/a.pak").c_str()));
        EXPECT_FALSE(m_archive.SetPackAccessible(false, m_temp.Path("packs/a.pak").c_str())) << "nothing changed";
        EXPECT_FALSE(m_archive.IsFileExist(Game("textures/t.png").c_str(), VQ::IO::eFileLocation_InPak));
        EXPECT_TRUE(m_archive.IsFileExist(Game("models/mesh.obj").c_str(), VQ::IO::eFileLocation_InPak)) << "b.pak still answers";
        EXPECT_TRUE(m_archive.SetPackAccessible(true, m_temp.Path("packs/a.pak").c_str()));
        EXPECT_TRUE(m_archive.IsFileExist(Game("textures/t.png").c_str(), VQ::IO::eFileLocation_InPak));
        EXPECT_TRUE(m_archive.SetPackAccessible(false, m_temp.Path("packs/none.pak").c_str()));

        EXPECT_TRUE(m_archive.ClosePack(m_temp.Path("packs/a.pak").c_str()));
        m_archive.GetOpenedPacks(opened);
        EXPECT_EQ(opened.size(), 2u) << "every binding of the file closes";
        EXPECT_FALSE(m_archive.IsFileExist(m_temp.Path("elsewhere/textures/t.png").c_str(), VQ::IO::eFileLocation_InPak));
        EXPECT_TRUE(m_archive.ClosePack(m_temp.Path("packs/none.pak").c_str()));

        EXPECT_TRUE(m_archive.FindPacks(m_temp.Path("packs/*.pak").c_str()));
        EXPECT_FALSE(m_archive.FindPacks(m_temp.Path("packs/*.zip").c_str()));
        EXPECT_TRUE(m_archive.ClosePacks(m_temp.Path("packs/*.pak").c_str()));
        m_archive.GetOpenedPacks(opened);
        EXPECT_TRUE(opened.empty());

        m_temp.Write("more/Level1.PAK", BuildZip({ { "level.txt", "one" } }));
        VQStd::vector<VQ::IO::FixedMaxPathString> fullPaths;
        EXPECT_TRUE(m_archive.OpenPacks(m_temp.Path("levels").c_str(), m_temp.Path("more/*.PAK").c_str(), &fullPaths));
        ASSERT_EQ(fullPaths.size(), 1u);
        EXPECT_EQ(std::string(fullPaths[0].c_str()), m_temp.Path("more/Level1.PAK"));
        EXPECT_TRUE(m_archive.IsFileExist(m_temp.Path("levels/level.txt").c_str(), VQ::IO::eFileLocation_InPak));
        EXPECT_FALSE(m_archive.OpenPacks(m_temp.Path("more/*.none").c_str()));
        fullPaths.clear();
        VqTest::RecordingTrace trace;
        // A pack named without wildcards that does not open is a failure, as one found by a pattern is.
        EXPECT_FALSE(m_archive.OpenPacks(m_temp.Path("more/missing.pak").c_str(), &fullPaths));
        EXPECT_TRUE(fullPaths.empty());
        EXPECT_FALSE(m_archive.OpenPacks(m_temp.Path("levels").c_str(), m_temp.Path("more/missing.pak").c_str(), &fullPaths));
        EXPECT_TRUE(m_archive.OpenPacks(m_temp.Path("levels").c_str(), m_temp.Path("more/Level1.PAK").c_str(), &fullPaths));
        EXPECT_EQ(fullPaths.size(), 1u);
    }

    // A pack is one file however its path is spelled: opened again under another spelling it is the entry already
    // open, and a close by any spelling closes it. A ".." after a symbolic link leads where the link points, so
    // folding it away by the text alone would name another file.
    TEST_F(ArchiveTests, APackSpelledAnotherWayIsTheSamePackAndClosesByEitherSpelling)
    {
        std::filesystem::create_directories(m_temp.Path("packs/deep"));
        std::filesystem::create_directory_symlink(m_temp.Path("packs/deep"), m_temp.Path("link"));
        // Where the text alone would lead "link/../a.pak".
        m_temp.Write("a.pak", BuildZip({ { "decoy.txt", "decoy" } }));
        struct Case
        {
            const char* m_first;
            const char* m_second;
            const char* m_close;
        };
        const Case cases[] = {
            { "packs/a.pak", "packs/../packs/a.pak", "packs/a.pak" },
            { "packs/../packs/a.pak", "packs/a.pak", "packs/a.pak" },
            { "packs/a.pak", "packs/./deep/../a.pak", "packs/deep/../a.pak" },
            { "link/../a.pak", "packs/a.pak", "packs/a.pak" },
            { "packs/a.pak", "link/../a.pak", "link/../a.pak" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_first) + " then " + c.m_second + ", closed as " + c.m_close);
            m_archive.ClosePack(m_temp.Path("packs/a.pak").c_str());
            VQStd::vector<VQ::IO::FixedMaxPath> opened;
            m_archive.GetOpenedPacks(opened);
            ASSERT_EQ(opened.size(), 2u);
            ASSERT_TRUE(m_archive.OpenPack(m_temp.Path("game").c_str(), m_temp.Path(c.m_first).c_str()));
            ASSERT_TRUE(m_archive.OpenPack(m_temp.Path("game").c_str(), m_temp.Path(c.m_second).c_str()));
            m_archive.GetOpenedPacks(opened);
            EXPECT_EQ(opened.size(), 3u) << "one entry for one file";
            EXPECT_TRUE(m_archive.IsFileExist(Game("textures/t.png").c_str(), VQ::IO::eFileLocation_InPak));
            EXPECT_FALSE(m_archive.IsFileExist(Game("decoy.txt").c_str(), VQ::IO::eFileLocation_InPak));

            EXPECT_TRUE(m_archive.ClosePack(m_temp.Path(c.m_close).c_str()));
            m_archive.GetOpenedPacks(opened);
            EXPECT_EQ(opened.size(), 2u) << "the pack stayed open";
            EXPECT_FALSE(m_archive.IsFileExist(Game("textures/t.png").c_str(), VQ::IO::eFileLocation_InPak));
            EXPECT_TRUE(m_archive.IsFileExist(Game("level.txt").c_str(), VQ::IO::eFileLocation_InPak) ||
                        m_archive.IsFileExist(Game("models/mesh.obj").c_str(), VQ::IO::eFileLocation_InPak))
                << "the other packs stay";
        }
    }

    // A folder of packs is outside input: a pipe that bears a pack's name must be refused, not waited on,
    // and the packs beside it still open.
    TEST_F(ArchiveTests, APipeNamedLikeAPackIsRefusedInsteadOfWaitedOn)
    {
        m_temp.Write("pipes/real.pak", BuildZip({ { "real.txt", "real" } }));
        const std::string pipe = m_temp.Path("pipes/pipe.pak");
        VqTest::RecordingTrace trace;
        VQStd::vector<VQ::IO::FixedMaxPathString> fullPaths;
        EXPECT_FALSE(VqTest::ReadBesideFifo(pipe, [&] { return m_archive.OpenPacks(m_temp.Path("pipes/*.pak").c_str(), &fullPaths); }))
            << "one match did not open";
        EXPECT_EQ(fullPaths.size(), 2u);
        VQStd::vector<VQ::IO::FixedMaxPath> opened;
        m_archive.GetOpenedPacks(opened);
        EXPECT_EQ(std::count_if(opened.begin(), opened.end(), [&](const VQ::IO::FixedMaxPath& path) { return std::string(path.c_str()) == pipe; }), 0);
        EXPECT_TRUE(m_archive.IsFileExist(m_temp.Path("pipes/real.txt").c_str(), VQ::IO::eFileLocation_InPak));
    }

    TEST_F(ArchiveTests, APipeOnTheDiskIsNotWaitedOnAndThePacksServeThePath)
    {
        struct Case
        {
            int m_priority;
            const char* m_path; // relative to the bound root, a pipe on the disk
            bool m_inPack;
        };
        const Case cases[] = { { 0, "pipes/a.txt", false }, { 1, "pipes/b.txt", false }, { 0, "textures/t.png", true } };
        std::filesystem::create_directories(Game("pipes"));
        std::filesystem::create_directories(Game("textures"));
        for (const Case& c : cases)
        {
            sys_PakPriority = c.m_priority;
            const std::string path = Game(c.m_path);
            const HandleType handle = VqTest::ReadBesideFifo(path, [&] { return m_archive.FOpen(path.c_str(), "rb"); });
            EXPECT_EQ(handle != 0, c.m_inPack) << c.m_path;
            if (handle != 0)
            {
                EXPECT_TRUE(m_archive.IsInPak(handle)) << c.m_path;
                EXPECT_EQ(ReadAll(handle), "png");
                m_archive.FClose(handle);
            }
        }
    }

    TEST_F(ArchiveTests, AClosedPackIsAnnouncedToHandlersThatUseTheArchive)
    {
        // A handler of the closing notice asks the archive about its packs and closes another
        // one: with the pack lock still held that is a spin on a lock its own thread holds.
        struct Handler : VQ::IO::ArchiveNotificationBus::Handler
        {
            void OnBundleClosed(const VQ::IO::FixedMaxPath& closed) override
            {
                VQStd::vector<VQ::IO::FixedMaxPath> opened;
                m_archive->GetOpenedPacks(opened);
                m_seen.emplace_back(std::string(closed.c_str()) + " with " + std::to_string(opened.size()) + " open");
                if (m_seen.size() == 1)
                {
                    EXPECT_TRUE(m_archive->ClosePack(m_other.c_str()));
                }
            }
            VQ::IO::Archive* m_archive = nullptr;
            std::string m_other;
            std::vector<std::string> m_seen;
        } handler;
        handler.m_archive = &m_archive;
        handler.m_other = m_temp.Path("packs/b.pak");
        handler.BusConnect();
        {
            VqTest::Deadline deadline("ClosePack with a handler that uses the archive");
            EXPECT_TRUE(m_archive.ClosePack(m_temp.Path("packs/a.pak").c_str()));
        }
        handler.BusDisconnect();
        EXPECT_EQ(handler.m_seen, (std::vector<std::string>{ m_temp.Path("packs/a.pak") + " with 2 open", m_temp.Path("packs/b.pak") + " with 1 open" }));
        VQStd::vector<VQ::IO::FixedMaxPath> opened;
        m_archive.GetOpenedPacks(opened);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(std::string(opened[0].c_str()), m_temp.Path("packs/c.pak"));
    }

    TEST_F(ArchiveTests, TellsTheStreamerWhereAPackEntryLies)
    {
        VQ::IO::CompressionInfo info;
        ASSERT_TRUE(VQ::IO::CompressionUtils::FindCompressionInfo(info, Game("models/robot.xml").c_str()));
        EXPECT_EQ(std::string(info.m_archiveFilename.GetAbsolutePathCStr()), m_temp.Path("packs/a.pak"));
        EXPECT_TRUE(info.m_isCompressed);
        EXPECT_TRUE(info.m_isSharedPak);
        EXPECT_EQ(info.m_uncompressedSize, 407u);
        EXPECT_EQ(info.m_offset, m_archive.GetFileOffsetOnMedia(Game("models/robot.xml").c_str()));

        std::ifstream pack(m_temp.Path("packs/a.pak"), std::ios::binary);
        std::string compressed(info.m_compressedSize, '\0');
        pack.seekg(static_cast<std::streamoff>(info.m_offset));
        pack.read(compressed.data(), static_cast<std::streamsize>(compressed.size()));
        std::string content(info.m_uncompressedSize, '\0');
        ASSERT_TRUE(info.m_decompressor(info, compressed.data(), compressed.size(), content.data(), content.size()));
        EXPECT_EQ(content, std::string(400, 'r') + "<pack/>");
        // Output that stops short of the size asked for, or would run past it, is no success.
        std::string larger(content.size() + 1, '\0');
        EXPECT_FALSE(info.m_decompressor(info, compressed.data(), compressed.size(), larger.data(), larger.size()));
        EXPECT_FALSE(info.m_decompressor(info, compressed.data(), compressed.size(), content.data(), content.size() - 1));

        VQ::IO::CompressionInfo none;
        EXPECT_FALSE(VQ::IO::CompressionUtils::FindCompressionInfo(none, Game("models/none.xml").c_str()));
        EXPECT_EQ(m_archive.GetFileOffsetOnMedia(Game("models/none.xml").c_str()), 0u);
    }

    TEST_F(ArchiveTests, DiskServicesOfTheArchive)
    {
        struct Case
        {
            const char* m_path;
            bool m_absolute;
        };
        for (const Case& c : { Case{ "/a", true }, Case{ "\\a", true }, Case{ "C:/a", true }, Case{ "C:", false }, Case{ "a/b", false }, Case{ "", false } })
        {
            EXPECT_EQ(m_archive.IsAbsPath(c.m_path), c.m_absolute) << c.m_path;
        }
        m_temp.Write("gone/inner/file.txt", "x");
        EXPECT_FALSE(m_archive.RemoveDir(m_temp.Path("gone/inner/file.txt").c_str()));
        EXPECT_TRUE(m_archive.RemoveDir(m_temp.Path("gone").c_str()));
        EXPECT_FALSE(std::filesystem::exists(m_temp.Path("gone")));
    }

    TEST_F(ArchiveTests, EntriesNamedLongerThanAPathAreNotIndexedAndThePackOpens)
    {
        // 32,000 folders in one 64 KB name: the walks over the pack's folders would go as deep.
        std::string deep;
        for (int i = 0; i < 32000; ++i)
        {
            deep += "a/";
        }
        deep += "x.txt";
        m_temp.Write("drop/deep.pak", BuildZip({ { deep, "x" }, { "ok.txt", "fine" } }));
        VqTest::RecordingTrace trace;
        m_archive.RefreshPacks(m_temp.Path("drop/*.pak").c_str());
        EXPECT_TRUE(m_archive.IsFileExist(m_temp.Path("drop/ok.txt").c_str(), VQ::IO::eFileLocation_InPak));
        ASSERT_FALSE(trace.Warnings().empty());
        for (const std::string& warning : trace.Warnings())
        {
            EXPECT_NE(warning.find("cannot be named and is not indexed"), std::string::npos) << warning;
        }
    }

    TEST_F(ArchiveTests, RefreshOpensNewPacksAndRefusesConflictingOnes)
    {
        m_temp.Write("drop/x.pak", BuildZip({ { "shared.txt", "x" }, { "manifest.xml", "m" } }));
        m_temp.Write("drop/y.pak", BuildZip({ { "shared.txt", "y" }, { "manifest.xml", "m" } }));
        m_temp.Write("drop/world.pak", BuildZip({ { "world.txt", "base" } }));
        m_temp.Write("drop/world_patch_1.pak", BuildZip({ { "world.txt", "patched" } }));
        VqTest::RecordingTrace trace;
        m_archive.RefreshPacks(m_temp.Path("drop/*.pak").c_str());

        VQStd::vector<VQ::IO::FixedMaxPath> opened;
        m_archive.GetOpenedPacks(opened);
        std::vector<std::string> names;
        for (const VQ::IO::FixedMaxPath& path : opened)
        {
            names.emplace_back(path.Filename().Native());
        }
        EXPECT_EQ(names, (std::vector<std::string>{ "world.pak", "world_patch_1.pak", "x.pak", "a.pak", "b.pak", "c.pak" }))
            << "sorted by the full path: drop/ before packs/";
        ASSERT_EQ(trace.Errors().size(), 2u);
        EXPECT_EQ(trace.Errors()[0], "Archive: RefreshPacks: file 'shared.txt' already exists in '" + m_temp.Path("drop/x.pak") + "', skipping '" +
                                         m_temp.Path("drop/y.pak") + "'");
        EXPECT_EQ(trace.Errors()[1], "Archive: RefreshPacks: path conflict detected, skipping pak " + m_temp.Path("drop/y.pak"));

        const HandleType handle = m_archive.FOpen(m_temp.Path("drop/world.txt").c_str(), "rb");
        EXPECT_EQ(ReadAll(handle), "patched") << "the patch sorts after its base";
        m_archive.FClose(handle);

        EXPECT_TRUE(m_archive.ClosePack(m_temp.Path("drop/x.pak").c_str()));
        m_archive.RefreshPacks(m_temp.Path("drop/*.pak").c_str());
        EXPECT_TRUE(m_archive.IsFileExist(m_temp.Path("drop/shared.txt").c_str(), VQ::IO::eFileLocation_InPak))
            << "closing x.pak dropped its files from the index, so y.pak opens";
    }

    // A refreshed pack is bound at its own folder: packs in two folders that hold the same pack path put their
    // files at two different places, and neither shadows the other.
    TEST_F(ArchiveTests, PacksRefreshedInDifferentFoldersDoNotConflict)
    {
        m_temp.Write("drop1/a.pak", BuildZip({ { "shared/x.txt", "one" } }));
        m_temp.Write("drop2/b.pak", BuildZip({ { "shared/x.txt", "two" } }));
        VqTest::RecordingTrace trace;
        m_archive.RefreshPacks(m_temp.Path("drop1/*.pak").c_str());
        m_archive.RefreshPacks(m_temp.Path("drop2/*.pak").c_str());
        EXPECT_TRUE(trace.Errors().empty()) << trace.Errors().front();
        for (const auto& [path, content] : { std::pair{ "drop1/shared/x.txt", "one" }, std::pair{ "drop2/shared/x.txt", "two" } })
        {
            const HandleType handle = m_archive.FOpen(m_temp.Path(path).c_str(), "rb");
            EXPECT_EQ(ReadAll(handle), content) << path;
            m_archive.FClose(handle);
        }

        // In one folder the same path still conflicts.
        m_temp.Write("drop2/c.pak", BuildZip({ { "shared/x.txt", "three" } }));
        m_archive.RefreshPacks(m_temp.Path("drop2/*.pak").c_str());
        ASSERT_EQ(trace.Errors().size(), 2u);
        EXPECT_EQ(trace.Errors()[0], "Archive: RefreshPacks: file 'shared/x.txt' already exists in '" + m_temp.Path("drop2/b.pak") + "', skipping '" +
                                         m_temp.Path("drop2/c.pak") + "'");
    }

    // A link to a pack is that pack under another name. Refreshed as a pack of its own it was indexed under the
    // link's name, which no close of the pack removes: the pack and its link then conflicted with that stale entry
    // at every later refresh, and neither could be refreshed open again.
    TEST_F(ArchiveTests, ALinkToAnOpenPackIsThatPackAndLeavesNoClaimsBehind)
    {
        std::error_code error;
        std::filesystem::create_symlink(m_temp.Path("packs/a.pak"), m_temp.Path("packs/link.pak"), error);
        ASSERT_FALSE(error) << error.message();
        VqTest::RecordingTrace trace;
        m_archive.RefreshPacks(m_temp.Path("packs/*.pak").c_str());
        EXPECT_TRUE(m_archive.ClosePack(m_temp.Path("packs/a.pak").c_str()));
        m_archive.RefreshPacks(m_temp.Path("packs/*.pak").c_str());
        m_archive.RefreshPacks(m_temp.Path("packs/*.pak").c_str());
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{});
        VQStd::vector<VQ::IO::FixedMaxPath> opened;
        m_archive.GetOpenedPacks(opened);
        std::vector<std::string> names;
        for (const VQ::IO::FixedMaxPath& path : opened)
        {
            names.emplace_back(path.Filename().Native());
        }
        EXPECT_EQ(names, (std::vector<std::string>{ "a.pak", "b.pak", "c.pak" })) << "a refreshed pack comes first";
        EXPECT_TRUE(m_archive.IsFileExist(m_temp.Path("packs/models/robot.xml").c_str(), VQ::IO::eFileLocation_InPak));

        // Two names of one new file in one refresh: the first opens it, the second is that open pack.
        m_temp.Write("drop/x.pak", BuildZip({ { "x.txt", "x" } }));
        std::filesystem::create_symlink(m_temp.Path("drop/x.pak"), m_temp.Path("drop/y.pak"), error);
        ASSERT_FALSE(error) << error.message();
        m_archive.RefreshPacks(m_temp.Path("drop/*.pak").c_str());
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{});
        opened.clear();
        m_archive.GetOpenedPacks(opened);
        EXPECT_EQ(opened.size(), 4u);
        EXPECT_TRUE(m_archive.ClosePack(m_temp.Path("drop/y.pak").c_str()));
        m_archive.RefreshPacks(m_temp.Path("drop/*.pak").c_str());
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{}) << "the close took the pack's claims with it";
    }

    TEST_F(ArchiveTests, TwoRefreshesAtOnceOpenANewPackOnceAndReportNothing)
    {
        // The second refresh came between the first one's indexing and its opening of the pack, took the pack as
        // new, and refused it as a conflict with itself.
        VqTest::RecordingTrace trace;
        constexpr int Rounds = 40;
        for (int round = 0; round < Rounds; ++round)
        {
            const std::string name = "n" + std::to_string(round);
            m_temp.Write("drop/" + name + ".pak", BuildZip({ { name + ".txt", "x" } }));
            std::thread other([&]() { m_archive.RefreshPacks(m_temp.Path("drop/*.pak").c_str()); });
            m_archive.RefreshPacks(m_temp.Path("drop/*.pak").c_str());
            other.join();
        }
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{});
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>{});
        VQStd::vector<VQ::IO::FixedMaxPath> opened;
        m_archive.GetOpenedPacks(opened);
        EXPECT_EQ(opened.size(), 3u + Rounds) << "the three packs of the fixture and one per round";
    }

    TEST_F(ArchiveTests, APatchThatGoesHandsItsFilesBackToItsBase)
    {
        // The patch took over the base's files in the index; once it is closed, or fails to open after it
        // was indexed, those files are still the base's, and a newcomer that brings one is still refused.
        m_temp.Write("drop/world.pak", BuildZip({ { "world.txt", "base" } }));
        m_temp.Write("drop/world_patch_1.pak", BuildZip({ { "world.txt", "patched" } }));
        m_archive.RefreshPacks(m_temp.Path("drop/*.pak").c_str());
        EXPECT_TRUE(m_archive.ClosePack(m_temp.Path("drop/world_patch_1.pak").c_str()));
        std::filesystem::remove(m_temp.Path("drop/world_patch_1.pak"));

        m_temp.Write("drop/other.pak", BuildZip({ { "world.txt", "other" } }));
        VqTest::RecordingTrace trace;
        m_archive.RefreshPacks(m_temp.Path("drop/*.pak").c_str());
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "Archive: RefreshPacks: file 'world.txt' already exists in '" + m_temp.Path("drop/world.pak") +
                                                                 "', skipping '" + m_temp.Path("drop/other.pak") + "'",
                                      "Archive: RefreshPacks: path conflict detected, skipping pak " + m_temp.Path("drop/other.pak") }));
        const HandleType handle = m_archive.FOpen(m_temp.Path("drop/world.txt").c_str(), "rb");
        EXPECT_EQ(ReadAll(handle), "base");
        m_archive.FClose(handle);
    }

    TEST_F(ArchiveTests, RecordsProductFilesAskedForByTheStreamer)
    {
        m_localFileIO.SetAlias("@products@", m_temp.Path("game").c_str());
        VqTest::RecordingTrace trace;
        m_archive.RecordFileOpen(VQ::IO::RecordList3);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "File Record 3 option is not supported" }));
        EXPECT_EQ(m_archive.GetRecordFileOpenList(), VQ::IO::RecordList3);
        EXPECT_EQ(m_archive.GetResourceList(VQ::IO::RecordOff), nullptr);

        VQ::IO::CompressionInfo info;
        ASSERT_TRUE(VQ::IO::CompressionUtils::FindCompressionInfo(info, Game("models/robot.xml").c_str()));
        VQ::IO::IResourceList* list = m_archive.GetResourceList(VQ::IO::RecordList3);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->GetFirst(), nullptr);
        EXPECT_EQ(std::string(list->GetFirst()), Game("models/robot.xml"));
        EXPECT_EQ(list->GetNext(), nullptr);
        EXPECT_EQ(m_archive.GetResourceList(VQ::IO::RecordList1)->GetFirst(), nullptr);

        VQ::IO::IArchiveFileAccessSink sink;
        m_archive.RegisterFileAccessSink(&sink);
        m_archive.RegisterFileAccessSink(&sink);
        EXPECT_EQ(trace.Asserts().back(), "ArchiveFileAccessSink has already been registered");
        m_archive.UnregisterFileAccessSink(&sink);

        EXPECT_FALSE(m_archive.DisableRuntimeFileAccess(true, std::this_thread::get_id()));
        bool fromWorker = true;
        std::thread worker([&]() { fromWorker = m_archive.DisableRuntimeFileAccess(false, std::this_thread::get_id()); });
        worker.join();
        EXPECT_FALSE(fromWorker);
        EXPECT_TRUE(m_archive.DisableRuntimeFileAccess(false, std::this_thread::get_id())) << "the worker changed nothing";
    }

    // The streamer asks about the files it reads from its own thread while the
    // main thread turns the recording on and off and replaces the list: each ask
    // sees one setting and a whole list, and the recording goes on afterwards.
    TEST_F(ArchiveTests, RecordingIsSwitchedAndItsListReplacedWhileTheStreamerAsks)
    {
        m_localFileIO.SetAlias("@products@", m_temp.Path("game").c_str());
        const std::string product = Game("models/robot.xml");
        std::atomic<bool> done{ false };
        // Counted without ordering the threads, as nothing orders the streamer and the main thread.
        std::atomic<int> asked{ 0 };
        std::thread streamer(
            [&]()
            {
                VQ::IO::CompressionInfo info;
                while (!done.load())
                {
                    VQ::IO::CompressionUtils::FindCompressionInfo(info, product.c_str());
                    asked.fetch_add(1, std::memory_order_relaxed);
                }
            });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (int round = 0; round < 100 && std::chrono::steady_clock::now() < giveUp; ++round)
        {
            m_archive.RecordFileOpen(round % 2 == 0 ? VQ::IO::RecordList1 : VQ::IO::RecordOff);
            m_archive.SetResourceList(VQ::IO::RecordList1, new VQ::IO::CResourceList());
            const int before = asked.load(std::memory_order_relaxed);
            while (asked.load(std::memory_order_relaxed) < before + 2 && std::chrono::steady_clock::now() < giveUp)
            {
                std::this_thread::yield();
            }
        }
        done = true;
        streamer.join();
        EXPECT_GE(asked.load(), 200);

        m_archive.RecordFileOpen(VQ::IO::RecordList1);
        m_archive.SetResourceList(VQ::IO::RecordList1, new VQ::IO::CResourceList());
        VQ::IO::CompressionInfo info;
        VQ::IO::CompressionUtils::FindCompressionInfo(info, product.c_str());
        VQ::IO::IResourceList* list = m_archive.GetResourceList(VQ::IO::RecordList1);
        ASSERT_NE(list->GetFirst(), nullptr);
        EXPECT_EQ(std::string(list->GetFirst()), product);
        EXPECT_EQ(list->GetNext(), nullptr);
    }

    TEST_F(ArchiveTests, ResourceListsKeepResolvedPathsInOrder)
    {
        VQ::IO::CResourceList list;
        list.Add(m_temp.Path("b//x.txt").c_str());
        list.Add(m_temp.Path("b/x.txt").c_str());
        list.Add(m_temp.Path("a.txt").c_str());
        list.Add("");
        EXPECT_TRUE(list.IsExist(m_temp.Path("b\\x.txt").c_str()));
        ASSERT_NE(list.GetFirst(), nullptr);
        EXPECT_EQ(std::string(list.GetFirst()), m_temp.Path("a.txt"));
        EXPECT_EQ(std::string(list.GetNext()), m_temp.Path("b/x.txt"));
        EXPECT_EQ(list.GetNext(), nullptr);
        EXPECT_EQ(list.GetNext(), nullptr);

        m_temp.Write("list.txt", m_temp.Path("one") + "\r\n" + m_temp.Path("two") + "\r\n\r\n");
        EXPECT_TRUE(list.Load(m_temp.Path("list.txt").c_str()));
        std::vector<std::string> paths;
        for (const char* path = list.GetFirst(); path; path = list.GetNext())
        {
            paths.emplace_back(path);
        }
        EXPECT_EQ(paths, (std::vector<std::string>{ m_temp.Path("one"), m_temp.Path("two") }));
    }

    TEST_F(ArchiveTests, AResourceListFileThatCannotBeReadLeavesTheListAsItWas)
    {
        std::filesystem::create_directories(m_temp.Path("folder"));
        ASSERT_EQ(mkfifo(m_temp.Path("fifo").c_str(), 0600), 0);
        // A missing file, a folder, and a pipe that no one writes to (opening it would wait for a writer for good).
        for (const char* name : { "none.txt", "folder", "fifo" })
        {
            VQ::IO::CResourceList list;
            list.Add(m_temp.Path("kept.txt").c_str());
            std::future<bool> loaded = std::async(std::launch::async, [&] { return list.Load(m_temp.Path(name).c_str()); });
            if (loaded.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
            {
                ADD_FAILURE() << name << ": Load waits";
                const int writer = open(m_temp.Path(name).c_str(), O_WRONLY | O_NONBLOCK);
                close(writer);
            }
            EXPECT_FALSE(loaded.get()) << name;
            const char* first = list.GetFirst();
            EXPECT_EQ(std::string(first ? first : "(empty)"), m_temp.Path("kept.txt")) << name;
        }
    }

    // A sparse list is as long as its length says, longer than any buffer the process can have: refused like any list that
    // cannot be read, not the end of the program.
    TEST_F(ArchiveTests, AResourceListLongerThanAnyBufferLeavesTheListAsItWas)
    {
        constexpr std::uintmax_t EightTiB = std::uintmax_t(1) << 43;
        m_temp.Write("huge.txt", "");
        std::error_code error;
        std::filesystem::resize_file(m_temp.Path("huge.txt"), EightTiB, error);
        ASSERT_FALSE(error) << error.message();
        VqTest::RecordingTrace trace;
        VQ::IO::CResourceList list;
        list.Add(m_temp.Path("kept.txt").c_str());
        EXPECT_FALSE(list.Load(m_temp.Path("huge.txt").c_str()));
        const char* first = list.GetFirst();
        EXPECT_EQ(std::string(first ? first : "(empty)"), m_temp.Path("kept.txt"));
        EXPECT_EQ(list.GetNext(), nullptr);
        ASSERT_FALSE(trace.Errors().empty());
        EXPECT_EQ(trace.Errors().back(), "Archive: Resource list " + m_temp.Path("huge.txt") + " of 8796093022208 bytes cannot be held");

        m_temp.Write("huge.txt", m_temp.Path("a.txt") + "\n" + m_temp.Path("b.txt") + "\n");
        EXPECT_TRUE(list.Load(m_temp.Path("huge.txt").c_str())) << "the same list, once readable, loads";
        EXPECT_FALSE(list.IsExist(m_temp.Path("kept.txt").c_str()));
        EXPECT_TRUE(list.IsExist(m_temp.Path("b.txt").c_str()));
        std::filesystem::remove(m_temp.Path("huge.txt"), error);
    }

    // What a caller sees of an archive's packs: the packs open, and which of their files it serves.
    std::string PackState(VQ::IO::Archive& archive, const VqTest::SettingsTempFolder& temp)
    {
        VQStd::vector<VQ::IO::FixedMaxPath> opened;
        archive.GetOpenedPacks(opened);
        std::string text;
        for (const VQ::IO::FixedMaxPath& pack : opened)
        {
            text += std::string(pack.Filename().Native()) + ";";
        }
        for (const char* file : { "textures/t.png", "models/mesh.obj" })
        {
            text += std::string(file) + "=" +
                (archive.IsFileExist(temp.Path(std::string("other/") + file).c_str(), VQ::IO::eFileLocation_InPak) ? "in" : "out") + ";";
        }
        return text;
    }

    // OpenPack is the start and ClosePack its inverse, and so are OpenPacks and ClosePacks by a
    // pattern, on archives of their own that already hold b.pak, so that a close that wiped the
    // pack list would show. The work in flight at the destructor is a pack entry opened and half read.
    TEST_F(ArchiveTests, OpeningAndClosingAPackHoldThroughEveryOrderOfTheLifecycleMatrix)
    {
        const std::string root = m_temp.Path("other");
        const std::string pack = m_temp.Path("packs/a.pak");
        const std::string pattern = m_temp.Path("packs/a*.pak");
        const struct
        {
            const char* m_name;
            std::function<bool(VQ::IO::Archive&)> m_open;
            std::function<void(VQ::IO::Archive&)> m_close;
            std::function<bool(VQ::IO::Archive&)> m_failingOpen;
        } rows[] = {
            { "one pack by its path", [&](VQ::IO::Archive& archive) { return archive.OpenPack(root.c_str(), pack.c_str()); },
                [&](VQ::IO::Archive& archive) { archive.ClosePack(pack.c_str()); },
                [&](VQ::IO::Archive& archive) { return archive.OpenPack(root.c_str(), m_temp.Path("packs/missing.pak").c_str()); } },
            { "the packs a pattern names", [&](VQ::IO::Archive& archive) { return archive.OpenPacks(root.c_str(), pattern.c_str()); },
                [&](VQ::IO::Archive& archive) { archive.ClosePacks(pattern.c_str()); },
                [&](VQ::IO::Archive& archive) { return archive.OpenPacks(root.c_str(), m_temp.Path("packs/missing*.pak").c_str()); } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            VqTest::LifecycleCalls<VQ::IO::Archive> calls;
            calls.make = [&]
            {
                auto archive = std::make_unique<VQ::IO::Archive>();
                EXPECT_TRUE(archive->OpenPack(root.c_str(), m_temp.Path("packs/b.pak").c_str()));
                return archive;
            };
            calls.start = row.m_open;
            calls.stop = row.m_close;
            calls.state = [&](VQ::IO::Archive& archive) { return PackState(archive, m_temp); };
            calls.failingStart = [&](VQ::IO::Archive& archive)
            {
                VqTest::RecordingTrace trace;
                return row.m_failingOpen(archive);
            };
            calls.launchWork = [&](VQ::IO::Archive& archive)
            {
                const HandleType handle = archive.FOpen((root + "/models/robot.xml").c_str(), "rb");
                ASSERT_NE(handle, 0u);
                char head[16] = {};
                EXPECT_EQ(archive.FRead(head, sizeof(head), handle), sizeof(head));
            };
            VqTest::RunLifecycleMatrix(calls);
        }
    }

    // RefreshPacks is the start and ClosePacks over the same pattern its inverse: a refresh again,
    // after the close or after a refresh that found nothing opens no pack twice and reports none of
    // the packs it opened itself as a conflict.
    TEST_F(ArchiveTests, RefreshingAndClosingPacksHoldThroughEveryOrderOfTheLifecycleMatrix)
    {
        m_temp.Write("drop/world.pak", BuildZip({ { "world.txt", "base" } }));
        m_temp.Write("drop/world_patch_1.pak", BuildZip({ { "world.txt", "patched" } }));
        m_temp.Write("drop/x.pak", BuildZip({ { "shared.txt", "x" } }));
        const std::string pattern = m_temp.Path("drop/*.pak");
        size_t errors = 0;
        VqTest::LifecycleCalls<VQ::IO::Archive> calls;
        calls.make = [&]
        {
            errors = 0;
            auto archive = std::make_unique<VQ::IO::Archive>();
            EXPECT_TRUE(archive->OpenPack(m_temp.Path("other").c_str(), m_temp.Path("packs/b.pak").c_str()));
            return archive;
        };
        calls.start = [&](VQ::IO::Archive& archive)
        {
            VqTest::RecordingTrace trace;
            archive.RefreshPacks(pattern.c_str());
            errors += trace.Errors().size();
            return trace.Errors().empty();
        };
        calls.stop = [&](VQ::IO::Archive& archive) { archive.ClosePacks(pattern.c_str()); };
        calls.state = [&](VQ::IO::Archive& archive)
        {
            std::string text = PackState(archive, m_temp) + "errors=" + std::to_string(errors) + ";world=";
            const HandleType handle = archive.FOpen(m_temp.Path("drop/world.txt").c_str(), "rb");
            if (handle != 0)
            {
                std::string content(archive.FGetSize(handle), '\0');
                content.resize(archive.FRead(content.data(), content.size(), handle));
                archive.FClose(handle);
                text += content;
            }
            return text;
        };
        calls.failingStart = [&](VQ::IO::Archive& archive)
        {
            VQStd::vector<VQ::IO::FixedMaxPath> before;
            VQStd::vector<VQ::IO::FixedMaxPath> after;
            archive.GetOpenedPacks(before);
            archive.RefreshPacks(m_temp.Path("drop/none*.pak").c_str());
            archive.GetOpenedPacks(after);
            return after.size() > before.size();
        };
        calls.launchWork = [&](VQ::IO::Archive& archive)
        {
            const HandleType handle = archive.FOpen(m_temp.Path("drop/shared.txt").c_str(), "rb");
            ASSERT_NE(handle, 0u);
            char first = 0;
            EXPECT_EQ(archive.FRead(&first, 1, handle), 1u);
        };
        VqTest::RunLifecycleMatrix(calls);
    }

    // A file access sink registered twice is refused with an assert, unregistered twice or before
    // it was registered changes nothing, and registers again after it was unregistered.
    TEST_F(ArchiveTests, AFileAccessSinkRegistersOnceAndAgainAfterItsRemoval)
    {
        struct Sink : VQ::IO::IArchiveFileAccessSink
        {
        } sink;
        const auto asserts = [&](const std::function<void()>& calls)
        {
            VqTest::RecordingTrace trace;
            calls();
            return trace.Asserts().size();
        };
        EXPECT_EQ(asserts([&] { m_archive.UnregisterFileAccessSink(&sink); }), 0u) << "the removal without the registration";
        EXPECT_EQ(asserts([&] { m_archive.RegisterFileAccessSink(&sink); }), 0u);
        EXPECT_EQ(asserts([&] { m_archive.RegisterFileAccessSink(&sink); }), 1u) << "the registration twice";
        EXPECT_EQ(asserts([&] { m_archive.UnregisterFileAccessSink(&sink); m_archive.UnregisterFileAccessSink(&sink); }), 0u)
            << "the removal twice";
        EXPECT_EQ(asserts([&] { m_archive.RegisterFileAccessSink(&sink); }), 0u) << "the registration after the removal";
        EXPECT_EQ(asserts([&] { m_archive.RegisterFileAccessSink(&sink); }), 1u) << "the removals left it registered twice";
        m_archive.UnregisterFileAccessSink(&sink);
    }

    // The close notice as a callback: from inside it a handler closes and opens the pack again,
    // asks the archive, disconnects itself or another handler, closes every pack, or destroys the
    // archive that announces it.
    TEST_F(ArchiveTests, HandlersOfTheCloseNoticeHoldThroughEveryRowOfTheCallbackMatrix)
    {
        struct Handler : VQ::IO::ArchiveNotificationBus::Handler
        {
            explicit Handler(std::function<void()> callback)
                : m_callback(std::move(callback))
            {
                BusConnect();
            }
            ~Handler() override { BusDisconnect(); }
            void OnBundleClosed(const VQ::IO::FixedMaxPath&) override
            {
                const std::function<void()> callback = m_callback; // the call may destroy this handler
                callback();
            }
            std::function<void()> m_callback;
        };
        const std::string root = m_temp.Path("other");
        const std::string pack = m_temp.Path("packs/a.pak");
        VqTest::CallbackCalls<VQ::IO::Archive> calls;
        calls.make = [&]
        {
            auto archive = std::make_unique<VQ::IO::Archive>();
            EXPECT_TRUE(archive->OpenPack(root.c_str(), m_temp.Path("packs/b.pak").c_str()));
            return archive;
        };
        calls.subscribe = [](VQ::IO::Archive&, std::function<void()> callback) -> std::shared_ptr<void>
        { return std::make_shared<Handler>(std::move(callback)); };
        calls.trigger = [&](VQ::IO::Archive& archive)
        {
            ASSERT_TRUE(archive.OpenPack(root.c_str(), pack.c_str()));
            EXPECT_TRUE(archive.ClosePack(pack.c_str()));
        };
        calls.ask = [&](VQ::IO::Archive& archive)
        {
            VQStd::vector<VQ::IO::FixedMaxPath> opened;
            archive.GetOpenedPacks(opened);
            EXPECT_EQ(opened.size(), 1u) << "the closed pack is gone when its close is announced";
        };
        calls.clear = [&](VQ::IO::Archive& archive) { EXPECT_TRUE(archive.ClosePacks(m_temp.Path("packs/*.pak").c_str())); };
        VqTest::RunCallbackMatrix(calls);
    }

    // FOpen is the start and FClose its inverse, in the orders the lifecycle matrix asks for that
    // the slot-reuse test above leaves out: a close of a handle never opened, an open after its own
    // failure, an open after a close. The handle held alongside shows a close that reached the wrong
    // slot or an open that took a slot in use.
    TEST_F(ArchiveTests, PackEntryHandlesHoldThroughTheOpenAndCloseOrdersOfTheLifecycleMatrix)
    {
        const std::string robot = std::string(400, 'r') + "<pack/>";
        const struct
        {
            const char* m_name;
            std::function<std::string()> m_run;
            std::string m_expected;
        } rows[] = {
            { "the close of a handle never opened",
                [&]
                {
                    VqTest::RecordingTrace trace;
                    std::string text;
                    // No handle, a pack slot never made, a disk handle never issued.
                    for (const HandleType handle : { VQ::IO::InvalidHandle, HandleType{ 2 }, VQ::IO::LocalFileIO::FirstHandle + 77 })
                    {
                        text += m_archive.FClose(handle) != 0 ? "refused," : "closed,";
                    }
                    return text + " asserts " + std::to_string(trace.Asserts().size());
                },
                "refused,refused,refused, asserts 0" },
            { "the open after its own failure",
                [&]
                {
                    VqTest::RecordingTrace trace;
                    const HandleType failed = m_archive.FOpen(Game("models/none.xml").c_str(), "rb");
                    const HandleType handle = m_archive.FOpen(Game("textures/t.png").c_str(), "rb");
                    std::string text = std::to_string(failed) + "," + std::to_string(handle) + "=" + ReadAll(handle);
                    EXPECT_EQ(m_archive.FClose(handle), 0);
                    return text;
                },
                "0,2=png" },
            { "the open after the close of a half-read handle",
                [&]
                {
                    const HandleType first = m_archive.FOpen(Game("models/mesh.obj").c_str(), "rb");
                    char head[2] = {};
                    EXPECT_EQ(m_archive.FRead(head, sizeof(head), first), sizeof(head));
                    EXPECT_EQ(m_archive.FClose(first), 0);
                    const HandleType again = m_archive.FOpen(Game("textures/t.png").c_str(), "rb");
                    std::size_t size = 0;
                    const char* cached = static_cast<const char*>(m_archive.FGetCachedFileData(again, size));
                    std::string text = std::to_string(first) + "," + std::to_string(again) + "=" + std::string(cached, size);
                    EXPECT_EQ(m_archive.FClose(again), 0);
                    return text;
                },
                "2,2=png" },
        };
        const HandleType held = m_archive.FOpen(Game("models/robot.xml").c_str(), "rb");
        ASSERT_EQ(held, 1u);
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            EXPECT_EQ(row.m_run(), row.m_expected);
            m_archive.FSeek(held, 0, 0);
            EXPECT_EQ(ReadAll(held), robot) << "the handle held alongside";
        }
        EXPECT_EQ(m_archive.FClose(held), 0);
    }

    // The archive destroyed with work in flight, each row on an archive of its own: a pack entry
    // whose whole content was handed out, a disk file whose content it holds, the content of an
    // entry shared with the caller, a find half walked. The archive tells of what it let go; what
    // the caller holds of its own stays readable.
    TEST_F(ArchiveTests, AnArchiveDestroyedWithWorkInFlightLetsGoOfItAndLeavesTheCallersPartReadable)
    {
        m_temp.Write("other/disk.txt", "on disk");
        const std::string root = m_temp.Path("other");
        const struct
        {
            const char* m_name;
            //! Runs on the started archive; what it returns runs after the archive is gone.
            std::function<std::function<std::string()>(VQ::IO::Archive&)> m_launch;
            std::string m_after;
            std::vector<std::string> m_reports;
        } rows[] = {
            { "a pack entry whose whole content was handed out",
                [&](VQ::IO::Archive& archive) -> std::function<std::string()>
                {
                    const HandleType handle = archive.FOpen((root + "/models/robot.xml").c_str(), "rb");
                    std::size_t size = 0;
                    EXPECT_NE(archive.FGetCachedFileData(handle, size), nullptr);
                    return [] { return std::string(); };
                },
                "", { "warning: 1 files were forced to close" } },
            { "a disk file whose content the archive holds",
                [&](VQ::IO::Archive& archive) -> std::function<std::string()>
                {
                    const HandleType handle = archive.FOpen((root + "/disk.txt").c_str(), "rb");
                    EXPECT_GE(handle, VQ::IO::LocalFileIO::FirstHandle);
                    std::size_t size = 0;
                    const char* content = static_cast<const char*>(archive.FGetCachedFileData(handle, size));
                    EXPECT_EQ(std::string(content, size), "on disk");
                    return [this, handle]
                    {
                        // The disk file is the direct file IO's: it is still open there, and closes.
                        char text[16] = {};
                        VQ::u64 read = 0;
                        m_localFileIO.Seek(handle, 0, VQ::IO::SeekType::SeekFromStart);
                        m_localFileIO.Read(handle, text, sizeof(text), false, &read);
                        const bool closed = m_localFileIO.Close(handle).GetResultCode() == VQ::IO::ResultCode::Success;
                        return std::string(text, read) + (closed ? ", closed" : ", not closed");
                    };
                },
                "on disk, closed", { "assert: All Archive file cached raw data instances not closed" } },
            { "the content of an entry shared with the caller",
                [&](VQ::IO::Archive& archive) -> std::function<std::string()>
                {
                    const HandleType handle = archive.FOpen((root + "/models/mesh.obj").c_str(), "rb");
                    VQ::IO::CCachedFileDataPtr shared = archive.GetOpenedFileDataInZip(handle);
                    EXPECT_EQ(archive.FClose(handle), 0);
                    return [shared]
                    {
                        char text[16] = {};
                        const VQ::s64 read = shared->ReadData(text, 0, 7);
                        return read < 0 ? std::string("unreadable") : std::string(text, static_cast<std::size_t>(read));
                    };
                },
                "v 1 1 1", {} },
            { "a find half walked",
                [&](VQ::IO::Archive& archive) -> std::function<std::string()>
                {
                    auto found = std::make_shared<VQ::IO::ArchiveFileIterator>(archive.FindFirst((root + "/models/*").c_str()));
                    EXPECT_TRUE(*found);
                    return [found]
                    {
                        std::vector<std::string> names{ found->m_filename.c_str() };
                        for (VQ::IO::ArchiveFileIterator next = ++*found; next; next = ++next)
                        {
                            names.emplace_back(next.m_filename.c_str());
                        }
                        std::sort(names.begin(), names.end());
                        return ::testing::PrintToString(names);
                    };
                },
                "{ \"mesh.obj\", \"robot.xml\" }", {} },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            VqTest::RecordingTrace trace;
            auto archive = std::make_unique<VQ::IO::Archive>();
            ASSERT_TRUE(archive->OpenPack(root.c_str(), m_temp.Path("packs/b.pak").c_str()));
            ASSERT_TRUE(archive->OpenPack(root.c_str(), m_temp.Path("packs/a.pak").c_str()));
            const std::function<std::string()> after = row.m_launch(*archive);
            archive.reset();
            EXPECT_EQ(after(), row.m_after);
            std::vector<std::string> reports;
            for (const VqTest::RecordingTrace::Report& report : trace.Reports())
            {
                if (report.m_kind != "printf")
                {
                    reports.push_back(report.m_kind + ": " + report.m_message);
                }
            }
            EXPECT_EQ(reports, row.m_reports);
        }
    }

    // A read in progress on other threads while the main thread closes the pack its file came from
    // and opens it again: every read of the open handle returns the entry's bytes, and handles
    // opened meanwhile read what the pack then holds.
    TEST_F(ArchiveTests, ReadsInProgressHoldWhileTheirPackIsClosedAndOpenedAgain)
    {
        const std::string root = m_temp.Path("other");
        const std::string pack = m_temp.Path("packs/a.pak");
        ASSERT_TRUE(m_archive.OpenPack(root.c_str(), pack.c_str()));
        const std::string robot = std::string(400, 'r') + "<pack/>";
        std::atomic<bool> done{ false };
        std::atomic<int> wrong{ 0 };
        std::atomic<int> reads{ 0 };
        VqTest::RecordingTrace trace; // the close and open of each round are printed
        std::vector<std::thread> readers;
        for (int t = 0; t < 3; ++t)
        {
            const HandleType handle = m_archive.FOpen((root + "/models/robot.xml").c_str(), "rb");
            ASSERT_NE(handle, VQ::IO::InvalidHandle);
            readers.emplace_back(
                [&, handle]
                {
                    while (!done.load())
                    {
                        std::string text(robot.size(), '\0');
                        m_archive.FSeek(handle, 0, 0);
                        text.resize(m_archive.FRead(text.data(), text.size(), handle));
                        wrong += text != robot;
                        ++reads;
                    }
                    wrong += m_archive.FClose(handle) != 0;
                });
        }
        const auto start = std::chrono::steady_clock::now();
        int rounds = 0;
        // A second of rounds, longer on a slow machine until the readers have read a few times.
        while (std::chrono::steady_clock::now() < start + std::chrono::seconds(1) ||
            (reads.load() < 30 && std::chrono::steady_clock::now() < start + std::chrono::seconds(20)))
        {
            EXPECT_TRUE(m_archive.ClosePack(pack.c_str()));
            EXPECT_TRUE(m_archive.OpenPack(root.c_str(), pack.c_str()));
            ++rounds;
        }
        done.store(true);
        for (std::thread& reader : readers)
        {
            reader.join();
        }
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_GE(reads.load(), 30);
        EXPECT_GT(rounds, 0);
        const HandleType after = m_archive.FOpen((root + "/textures/t.png").c_str(), "rb");
        EXPECT_EQ(ReadAll(after), "png");
        EXPECT_EQ(m_archive.FClose(after), 0);
    }

    // OpenPack and ClosePack again, with the pack file's nested archive also held by a caller of
    // OpenArchive, so that it outlives the close; the use between the rounds makes the pack
    // inaccessible. The next open is a first open all the same: its files are served.
    TEST_F(ArchiveTests, APackOpenedAgainWhileItsArchiveIsHeldElsewhereStartsAsAFirstOpen)
    {
        struct HeldPack
        {
            std::unique_ptr<VQ::IO::Archive> m_archive = std::make_unique<VQ::IO::Archive>();
            // Declared after the archive: let go before it.
            VQ::IO::NestedArchivePtr m_held;
        };
        const std::string root = m_temp.Path("other");
        const std::string pack = m_temp.Path("packs/a.pak");
        VqTest::LifecycleCalls<HeldPack> calls;
        calls.make = [&]
        {
            auto held = std::make_unique<HeldPack>();
            EXPECT_TRUE(held->m_archive->OpenPack(root.c_str(), m_temp.Path("packs/b.pak").c_str()));
            held->m_held = held->m_archive->OpenArchive(pack.c_str(), {}, VQ::IO::INestedArchive::OpenExistingReadOnly);
            EXPECT_TRUE(held->m_held);
            return held;
        };
        calls.start = [&](HeldPack& held) { return held.m_archive->OpenPack(root.c_str(), pack.c_str()); };
        calls.stop = [&](HeldPack& held) { held.m_archive->ClosePack(pack.c_str()); };
        calls.use = [&](HeldPack& held) { held.m_archive->SetPackAccessible(false, pack.c_str()); };
        calls.state = [&](HeldPack& held) { return PackState(*held.m_archive, m_temp); };
        calls.failingStart = [&](HeldPack& held) { return held.m_archive->OpenPack(root.c_str(), m_temp.Path("packs/missing.pak").c_str()); };
        calls.launchWork = [&](HeldPack& held)
        {
            const HandleType handle = held.m_archive->FOpen((root + "/textures/t.png").c_str(), "rb");
            ASSERT_NE(handle, 0u);
            char first = 0;
            EXPECT_EQ(held.m_archive->FRead(&first, 1, handle), 1u);
        };
        {
            VqTest::RecordingTrace trace;
            VqTest::RunLifecycleMatrix(calls);
            EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
            // The file left open by the work in flight, and nothing else.
            EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ "Archive: 1 files were forced to close" });
        }

        // A second binding of a pack still open elsewhere keeps the pack file's accessibility, which its
        // bindings share.
        VqTest::RecordingTrace trace;
        ASSERT_TRUE(m_archive.SetPackAccessible(false, pack.c_str()));
        ASSERT_TRUE(m_archive.OpenPack(root.c_str(), pack.c_str()));
        EXPECT_FALSE(m_archive.IsFileExist((root + "/textures/t.png").c_str(), VQ::IO::eFileLocation_InPak));
        EXPECT_FALSE(m_archive.IsFileExist(Game("textures/t.png").c_str(), VQ::IO::eFileLocation_InPak));
    }

    // Each archive connects to the compression bus for its lifetime: archives made and destroyed
    // in turn beside the fixture's leave the bus answering from the live ones alone.
    TEST_F(ArchiveTests, TheCompressionBusAnswersFromTheArchivesAliveInEveryOrderOfTheirLifetimes)
    {
        const std::string root = m_temp.Path("other");
        const auto answers = [&]
        {
            std::string text;
            for (const std::string& file : { Game("models/robot.xml"), root + "/level.txt" })
            {
                VQ::IO::CompressionInfo info;
                text += VQ::IO::CompressionUtils::FindCompressionInfo(info, file.c_str())
                    ? std::string(VQ::IO::PathView(info.m_archiveFilename.GetAbsolutePathCStr()).Filename().Native()) + ";"
                    : std::string("none;");
            }
            return text;
        };
        const auto make = [&]
        {
            auto archive = std::make_unique<VQ::IO::Archive>();
            EXPECT_TRUE(archive->OpenPack(root.c_str(), m_temp.Path("packs/c.pak").c_str()));
            return archive;
        };
        EXPECT_EQ(answers(), "a.pak;none;");
        auto first = make();
        auto second = make();
        EXPECT_EQ(answers(), "a.pak;c.pak;");
        first.reset();
        EXPECT_EQ(answers(), "a.pak;c.pak;") << "the second archive lost its connection with the first";
        second.reset();
        EXPECT_EQ(answers(), "a.pak;none;");
        auto again = make();
        EXPECT_EQ(answers(), "a.pak;c.pak;") << "an archive made after the others were destroyed";
        again.reset();
        EXPECT_EQ(answers(), "a.pak;none;");
    }
} // namespace
