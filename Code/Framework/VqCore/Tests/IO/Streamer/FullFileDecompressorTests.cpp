/*
 * Builds a small archive on disk for most tests and reads from it through a running streamer,
 * checking that compressed, stored and loose files give the right bytes or fail cleanly.
 * ArchiveStub answers path lookups from entries the tests register, and the decompressor stage
 * turns those answers into reads of the archive by the storage drive below it. The archive has to
 * be written before entries are made, because their offsets and sizes depend on its compressed
 * size. Later tests destroy the streamer while jobs run, using a file-wide gate to hold
 * decompressions at a known point. The last two send cache, custom and report commands through
 * whole stacks.
 */
#include "Common/RecordingTrace.h"
#include "IO/Streamer/StreamStackTestHelpers.h"
#include "Support/StressDuration.h"

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/CompressionBus.h>
#include <VqCore/IO/CompressorStream.h>
#include <VqCore/IO/CompressorZLib.h>
#include <VqCore/IO/CompressorZStd.h>
#include <VqCore/IO/Streamer/BlockCache.h>
#include <VqCore/IO/Streamer/DedicatedCache.h>
#include <VqCore/IO/Streamer/FullFileDecompressor.h>
#include <VqCore/IO/Streamer/ReadSplitter.h>
#include <VqCore/IO/Streamer/StorageDrive.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using VQ::u64;
    using VQ::IO::CompressionInfo;
    using VqStreamerTest::Status;

    //! Plays the archive file system: answers the compression bus for the files it was told about.
    class ArchiveStub : public VQ::IO::CompressionBus::Handler
    {
    public:
        ArchiveStub() { BusConnect(); }
        ~ArchiveStub() override { BusDisconnect(); }

        // A path without an entry leaves both outputs untouched, so the streamer treats it as a
        // loose file. An answer already given by another handler is kept, too.
        void FindCompressionInfo(bool& found, CompressionInfo& info, VQ::IO::PathView filePath) override
        {
            // The lookup compares the exact native spelling, so entries must be registered under
            // the same string that is later passed to the read.
            const auto entry = m_entries.find(std::string(filePath.Native()));
            if (!found && entry != m_entries.end())
            {
                info = entry->second;
                found = true;
            }
        }

        // There is no lock around this map, so the tests fill it before they start the streamer
        // that looks paths up.
        std::map<std::string, CompressionInfo> m_entries;
    };

    //! A decompressor over the compressed-stream format: the archive holds a whole compressed-stream file.
    bool DecompressStream(const CompressionInfo&, const void* compressed, u64 compressedSize, void* output, u64 outputSize)
    {
        // The range constructor copies the compressed bytes. The three objects are declared in the
        // order they depend on each other, so the reader goes first on return and the container
        // last.
        VQ::IO::ByteContainerStream::Container bytes(static_cast<const VQ::u8*>(compressed), static_cast<const VQ::u8*>(compressed) + compressedSize);
        VQ::IO::ByteContainerStream source(&bytes);
        VQ::IO::CompressorStream reader(&source, false);
        // Data without a valid stream header stops before the read, and a short read counts as
        // failure. Reading starts at offset 0 whatever part the caller wants: cutting out a part
        // is left to the stage.
        return reader.IsCompressed() && reader.ReadAtOffset(outputSize, output, 0) == outputSize;
    }

    //! Holds every decompression until the test opens the gate.
    std::atomic<int> s_gateEntered{ 0 };
    // Both gate variables outlive a single test, so a test that uses the gate must reset them
    // before it starts its streamer.
    std::atomic<bool> s_gateOpen{ false };

    // Has the same signature as DecompressStream, so an entry can point to either one.
    bool GatedDecompressStream(const CompressionInfo& info, const void* compressed, u64 compressedSize, void* output, u64 outputSize)
    {
        // Counted before the wait, so a test can see that a job has arrived while it is still
        // held.
        ++s_gateEntered;
        while (!s_gateOpen)
        {
            // The job's thread stays occupied here until the gate opens. A test that never opens
            // it could not finish its reads.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return DecompressStream(info, compressed, compressedSize, output, outputSize);
    }

    class FullFileDecompressorTest : public VqStreamerTest::StreamStackFixture
    {
    protected:
        void SetUp() override
        {
            StreamStackFixture::SetUp();
            m_text.resize(70000);
            for (std::size_t i = 0; i < m_text.size(); ++i)
            {
                // Neighbouring letters differ by 7 places and every 1000 characters the pattern
                // shifts by one, so data from a wrong offset rarely matches. Index 0 gives 'a' and
                // index 1 gives 'h'; index 1000 gives 7001 % 26 = 7, again 'h', where the
                // unshifted pattern would give 'g'.
                m_text[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
            }
            m_archive = (m_folder / "archive.pak").string();
        }

        //! Writes the archive: 100 bytes of header, then the text as a compressed-stream file, then the text as it is.
        void WriteArchive(VQ::u32 compressorId)
        {
            // With c compressed bytes, the file holds the header at 0 to 99, the stream from 100
            // to 99 + c, and the plain text from 100 + c on.
            VQ::IO::ByteContainerStream::Container compressed;
            {
                // The inner scope ends the writer and its stream before the container is read
                // below. The ASSERT macros return from the function on failure, which is why it
                // must return void.
                VQ::IO::ByteContainerStream bytes(&compressed);
                VQ::IO::CompressorStream writer(&bytes, false);
                ASSERT_TRUE(writer.WriteCompressedHeader(compressorId, 3, 16384));
                ASSERT_EQ(writer.Write(m_text.size(), m_text.data()), m_text.size());
                writer.Close();
            }
            // Truncating lets a test write the archive again with another compressor without
            // leftovers from a longer earlier one.
            std::ofstream out(m_archive, std::ios::binary | std::ios::trunc);
            out << std::string(100, 'H');
            out.write(reinterpret_cast<const char*>(compressed.data()), static_cast<std::streamsize>(compressed.size()));
            out << m_text;
            // Entry works from this value, so entries made before this call, or kept from an
            // earlier archive, point to the wrong ranges.
            m_compressedSize = compressed.size();
        }

        // Describes one of the two copies of the text. The compressed one starts at 100, the
        // stored one right behind it at 100 + m_compressedSize with both sizes at 70000 and no
        // decompressor set.
        CompressionInfo Entry(bool compressed, VQ::u8 searchPriority) const
        {
            CompressionInfo info;
            info.m_archiveFilename = VQ::IO::PathView(VQStd::string_view(m_archive));
            info.m_offset = compressed ? 100 : 100 + m_compressedSize;
            info.m_compressedSize = compressed ? m_compressedSize : m_text.size();
            info.m_uncompressedSize = m_text.size();
            info.m_isCompressed = compressed;
            // With 0 a loose file of the same path is looked for first and the archive serves as
            // fallback; the tests use 2 to go to the archive directly.
            info.m_searchPriority = searchPriority;
            if (compressed)
            {
                info.m_decompressor = &DecompressStream;
            }
            return info;
        }

        // Only builds a path and creates no file. It has to agree with where MakeFile writes,
        // since the shadowing tests give a loose file and an archive entry the same path.
        std::string Virtual(const char* name) const { return (m_folder / name).string(); }

        Status ReadText(const std::string& path, std::string& output, u64 offset, u64 size)
        {
            // Zero-filling to the requested size gives the read its room and removes the result of
            // an earlier read, so stale text cannot pass a comparison. Note that offset comes
            // before size here, while Read takes the size first.
            output.assign(size, '\0');
            return Read(path, reinterpret_cast<unsigned char*>(output.data()), size, offset);
        }

        void StartDecompressorStack(VQ::u32 maxReads = 2, VQ::u32 maxJobs = 2)
        {
            auto decompressor = VQStd::make_shared<VQ::IO::FullFileDecompressor>(maxReads, maxJobs, 4096);
            decompressor->SetNext(VQStd::make_shared<VQ::IO::StorageDrive>(4));
            // The fixture keeps its own reference so a test can query the stage. The stage
            // therefore survives m_streamer.reset() until this pointer is reset or replaced.
            m_decompressor = decompressor;
            StartStreamer(decompressor);
        }

        ArchiveStub m_archives;
        std::string m_text;
        std::string m_archive;
        u64 m_compressedSize = 0;
        VQStd::shared_ptr<VQ::IO::FullFileDecompressor> m_decompressor;
    };

    TEST_F(FullFileDecompressorTest, FilesMadeByTheCompressorStreamsComeBackWholeOrInPart)
    {
        for (const VQ::u32 compressor : { VQ::IO::CompressorZLib::TypeId(), VQ::IO::CompressorZStd::TypeId() })
        {
            SCOPED_TRACE(compressor);
            WriteArchive(compressor);
            const std::string path = Virtual("packed.txt");
            // The entry is made anew in each round because the compressed size depends on the
            // compressor.
            m_archives.m_entries[path] = Entry(true, 2);
            StartDecompressorStack();

            std::string output;
            ASSERT_EQ(ReadText(path, output, 0, m_text.size()), Status::Completed);
            EXPECT_TRUE(output == m_text) << "a full decompression";
            ASSERT_EQ(ReadText(path, output, 100, 10), Status::Completed);
            EXPECT_EQ(output, m_text.substr(100, 10)) << "a part decompresses the file into a temporary buffer";
            // This range ends at 52345, well inside the 70000 characters, and starts at an offset
            // that is no round number.
            ASSERT_EQ(ReadText(path, output, 12345, 40000), Status::Completed);
            EXPECT_TRUE(output == m_text.substr(12345, 40000));

            VQStd::vector<VQ::IO::Statistic> statistics;
            m_streamer->CollectStatistics(statistics);
            bool speed = false;
            for (const VQ::IO::Statistic& statistic : statistics)
            {
                speed = speed || (statistic.GetOwner() == "Full file decompressor" && statistic.GetName() == "Decompression Speed per job");
            }
            EXPECT_TRUE(speed) << "figures appear once a file was decompressed";
            // The streamer ends before the next round rewrites the archive it was reading from.
            m_streamer.reset();
        }
    }

    TEST_F(FullFileDecompressorTest, PlainArchiveEntriesAndLooseFilesAreReadAsTheyLie)
    {
        WriteArchive(VQ::IO::CompressorZLib::TypeId());
        const std::string stored = Virtual("stored.txt");
        const std::string shadowed = Virtual("shadowed.txt");
        const std::string archiveFirst = Virtual("archive_first.txt");
        m_archives.m_entries[stored] = Entry(false, 2);
        // This entry and archiveFirst point to the same compressed data and both get a loose file
        // of 5000 bytes. Only the priority differs, so it alone decides which bytes come back.
        m_archives.m_entries[shadowed] = Entry(true, 0);
        m_archives.m_entries[archiveFirst] = Entry(true, 2);
        MakeFile("shadowed.txt", 5000, 8);
        MakeFile("archive_first.txt", 5000, 8);
        StartDecompressorStack();

        std::string output;
        // The stored text starts at 100 + m_compressedSize, so the drive has to read from 5 bytes
        // after that.
        ASSERT_EQ(ReadText(stored, output, 5, 20), Status::Completed);
        EXPECT_EQ(output, m_text.substr(5, 20)) << "read from the archive at the entry's offset plus the read's";
        ASSERT_EQ(ReadText(shadowed, output, 10, 30), Status::Completed);
        // The last argument matches the one given to MakeFile for this file, which tells its bytes
        // apart from the archive's text.
        EXPECT_TRUE(HoldsFileBytes(reinterpret_cast<const unsigned char*>(output.data()), 10, 30, 8)) << "search priority 0: the loose file wins";
        ASSERT_EQ(ReadText(archiveFirst, output, 10, 30), Status::Completed);
        EXPECT_EQ(output, m_text.substr(10, 30)) << "another priority uses the archive without looking for a loose file";
        const std::string loose = MakeFile("loose.bin", 300, 2);
        ASSERT_EQ(ReadText(loose, output, 7, 30), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(reinterpret_cast<const unsigned char*>(output.data()), 7, 30, 2)) << "a file no archive holds passes through";
    }

    TEST_F(FullFileDecompressorTest, BrokenDataAndRangesPastTheEndFailTheRead)
    {
        WriteArchive(VQ::IO::CompressorZLib::TypeId());
        const std::string path = Virtual("packed.txt");
        m_archives.m_entries[path] = Entry(true, 2);
        // Only the offset changes, so the range still lies inside the archive file and can be
        // read. The failure has to come from decompressing it.
        CompressionInfo broken = Entry(true, 2);
        broken.m_offset = 0; // the header bytes are no compressed stream
        m_archives.m_entries[Virtual("broken.txt")] = broken;
        StartDecompressorStack();

        std::string output;
        EXPECT_EQ(ReadText(Virtual("broken.txt"), output, 0, m_text.size()), Status::Failed);
        // The read starts inside the file at 69995 and would end at 70005, five bytes too far.
        EXPECT_EQ(ReadText(path, output, m_text.size() - 5, 10), Status::Failed) << "never copies beyond the decompressed bytes";
        ASSERT_EQ(ReadText(path, output, 0, 16), Status::Completed) << "the stage goes on after failures";
        EXPECT_EQ(output, m_text.substr(0, 16));
    }

    TEST_F(FullFileDecompressorTest, AReadPastTheEndOfAStoredEntryFailsInsteadOfReadingTheNextOne)
    {
        // The first 100 bytes of the archive: a stored entry of 60 bytes, and 40 more bytes that belong to no file.
        WriteArchive(VQ::IO::CompressorZLib::TypeId());
        // Starts as the stored entry and is then narrowed. The same object is registered three
        // times, the last two with priority 0.
        CompressionInfo head = Entry(false, 2);
        head.m_offset = 0;
        head.m_compressedSize = 60;
        head.m_uncompressedSize = 60;
        const std::string path = Virtual("head.txt");
        m_archives.m_entries[path] = head;
        head.m_searchPriority = 0;
        // No loose file is made for this path, so the search falls back to the archive entry and
        // its size limit must still hold.
        const std::string looseFirst = Virtual("loose_first.txt");
        m_archives.m_entries[looseFirst] = head;
        const std::string shadowed = Virtual("shadowed.txt");
        m_archives.m_entries[shadowed] = head;
        MakeFile("shadowed.txt", 5000, 8);
        StartDecompressorStack();

        std::string output;
        // 50 + 10 ends exactly at the entry's 60 bytes, the last range that may pass.
        ASSERT_EQ(ReadText(path, output, 50, 10), Status::Completed);
        EXPECT_EQ(output, std::string(10, 'H'));
        // The first range ends one byte too far at 61, the second starts behind the end, and the
        // third covers the whole entry and more. The archive has bytes at all these places, so
        // only the entry's own size can reject them.
        for (const auto& [offset, size] : { std::pair<u64, u64>{ 50, 11 }, { 61, 1 }, { 0, 100 } })
        {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", size " << size);
            EXPECT_EQ(ReadText(path, output, offset, size), Status::Failed);
        }
        EXPECT_EQ(ReadText(looseFirst, output, 50, 11), Status::Failed) << "no loose file serves it either";
        // The same range that failed above is valid here because the loose file has 5000 bytes.
        ASSERT_EQ(ReadText(shadowed, output, 50, 11), Status::Completed) << "the loose file is looked for first";
        EXPECT_TRUE(HoldsFileBytes(reinterpret_cast<const unsigned char*>(output.data()), 50, 11, 8));
        ASSERT_EQ(ReadText(path, output, 0, 60), Status::Completed) << "the stage goes on after failures";
    }

    TEST_F(FullFileDecompressorTest, SizesNoBufferCanHoldFailTheRead)
    {
        // The sizes come from the archive: one no memory can hold fails the read instead of handing a null buffer on.
        WriteArchive(VQ::IO::CompressorZLib::TypeId());
        // 2^62 is far beyond any real memory, yet adding the small offsets used here does not
        // overflow 64 bits.
        const u64 huge = u64(1) << 62;
        CompressionInfo bigFile = Entry(true, 2);
        // Bytes 10 to 109 lie within the claimed size, so a range check lets the read through and
        // the temporary buffer for the whole file is what cannot be had.
        bigFile.m_uncompressedSize = huge;
        m_archives.m_entries[Virtual("big_file.txt")] = bigFile;
        CompressionInfo bigData = Entry(true, 2);
        // Here the output size is the normal one, and the buffer for the compressed input is the
        // one that cannot be had.
        bigData.m_compressedSize = huge;
        m_archives.m_entries[Virtual("big_data.txt")] = bigData;
        const std::string path = Virtual("packed.txt");
        m_archives.m_entries[path] = Entry(true, 2);
        VqTest::RecordingTrace trace;
        StartDecompressorStack();

        std::string output;
        EXPECT_EQ(ReadText(Virtual("big_file.txt"), output, 10, 100), Status::Failed) << "a part of a file too large to decompress";
        EXPECT_EQ(ReadText(Virtual("big_data.txt"), output, 0, m_text.size()), Status::Failed) << "compressed data too large to read";
        ASSERT_EQ(ReadText(path, output, 0, 16), Status::Completed) << "the stage goes on after failures";
        EXPECT_EQ(output, m_text.substr(0, 16));
        VQStd::vector<VQ::IO::Statistic> statistics;
        m_streamer->CollectStatistics(statistics);
        const auto memory = std::find_if(statistics.begin(), statistics.end(), [](const VQ::IO::Statistic& statistic)
            { return statistic.GetOwner() == "Full file decompressor" && statistic.GetName() == "Buffer memory"; });
        // Stops the test before the end iterator would be dereferenced below.
        ASSERT_NE(memory, statistics.end());
        // Zero also shows that the successful read before it gave its buffers back.
        EXPECT_EQ(std::get<VQ::IO::Statistic::ByteSize>(memory->GetValue()).m_value, 0u) << "no buffer is counted that was never held";
    }

    TEST_F(FullFileDecompressorTest, ZeroReadOrJobSlotsStillDecompress)
    {
        WriteArchive(VQ::IO::CompressorZLib::TypeId());
        const std::string path = Virtual("packed.txt");
        m_archives.m_entries[path] = Entry(true, 2);
        // Slot counts come from the settings: none at all would leave every compressed read waiting for good.
        for (const auto& [reads, jobs] : { std::pair<VQ::u32, VQ::u32>{ 0, 2 }, { 2, 0 }, { 0, 0 } })
        {
            SCOPED_TRACE(testing::Message() << reads << " reads, " << jobs << " jobs");
            // A new stack for each pair. The partial read needs a place for reading and one for
            // decompressing, so a zero in either position would show up as a read that does not
            // complete.
            StartDecompressorStack(reads, jobs);
            std::string output;
            ASSERT_EQ(ReadText(path, output, 10, 100), Status::Completed);
            EXPECT_EQ(output, m_text.substr(10, 100));
            m_streamer.reset();
        }
    }

    TEST_F(FullFileDecompressorTest, MoreReadsThanSlotsAllComplete)
    {
        WriteArchive(VQ::IO::CompressorZStd::TypeId());
        const std::string path = Virtual("packed.txt");
        m_archives.m_entries[path] = Entry(true, 2);
        // Seven reads compete for two read slots and one job slot, so most of them have to wait
        // and be picked up again.
        StartDecompressorStack(2, 1);

        constexpr int Count = 7;
        // The streamer writes straight into these strings, so they get their full size now and
        // must not be resized or moved while reads are pending.
        std::vector<std::string> outputs(Count, std::string(1000, '\0'));
        std::vector<VQ::IO::FileRequestPtr> reads;
        // Atomic because the callbacks may run on another thread than the one waiting.
        std::atomic<int> done{ 0 };
        for (int i = 0; i < Count; ++i)
        {
            reads.push_back(m_streamer->Read(path, outputs[i].data(), 1000, 1000, VQ::IO::IStreamerTypes::s_noDeadline, 0, 1000 * i));
            // Set before the batch is queued, so no read can complete without being counted.
            m_streamer->SetRequestCompleteCallback(reads.back(), [&](VQ::IO::FileRequestHandle) { ++done; });
        }
        m_streamer->QueueRequestBatch(VQStd::vector<VQ::IO::FileRequestPtr>(reads.begin(), reads.end()));
        ASSERT_TRUE(VqStreamerTest::WaitFor([&] { return done == Count; }));
        for (int i = 0; i < Count; ++i)
        {
            EXPECT_EQ(m_streamer->GetRequestStatus(reads[i]), Status::Completed);
            EXPECT_EQ(outputs[i], m_text.substr(1000 * i, 1000));
        }
        // Checked only after all callbacks ran: no slot may still be taken by a finished read.
        EXPECT_TRUE(m_decompressor->IsIdle());
    }

    // A decompression job hands its read back from a job thread and wakes the
    // scheduler thread. A streamer destroyed while the job runs waits for the
    // read, so its scheduler thread collects it without sleeping and may end at
    // once: the job's wake-up must be over by then.
    TEST_F(FullFileDecompressorTest, AStreamerDestroyedWhileADecompressionRunsOutlivesTheJobsWakeUp)
    {
        WriteArchive(VQ::IO::CompressorZLib::TypeId());
        const std::string path = Virtual("packed.txt");
        m_archives.m_entries[path] = Entry(true, 2);
        const VqTest::StressClock clock;
        int rounds = 0;
        // Wrong results are counted and reported once after the loop. The text holds letters only,
        // so an output that is still all zeros can be told from a finished read, and any mixture
        // of the two counts as wrong.
        int wrong = 0;
        // Runs at least one round, even if the clock has no time to give.
        do
        {
            ++rounds;
            StartDecompressorStack();
            // Lives inside the round but is declared before the streamer is reset, so the buffer
            // is still there while a started read is being finished.
            std::string output(64, '\0');
            m_streamer->QueueRequest(m_streamer->Read(path, output.data(), 64, 64, VQ::IO::IStreamerTypes::s_noDeadline, 0, 500));
            // Deliberately follows the queueing with no wait, so that over many rounds the
            // destruction meets the read at different stages.
            m_streamer.reset();
            // Drops the last reference held by the test, so the stage is destroyed in each round
            // too and not just replaced in the next.
            m_decompressor.reset();
            // A read still queued when the streamer went is dropped; one that started is finished whole.
            wrong += output == std::string(64, '\0') || output == m_text.substr(500, 64) ? 0 : 1;
        } while (clock.Running());
        EXPECT_EQ(wrong, 0) << "of " << rounds << " rounds";
    }

    // The decompressor's one job runs and the other reads wait for its slot, already read from the archive,
    // when the streamer is destroyed: each read is still answered, none goes with the decompressor's queues.
    TEST_F(FullFileDecompressorTest, AStreamerDestroyedWithDecompressionsWaitingAnswersEveryRead)
    {
        WriteArchive(VQ::IO::CompressorZLib::TypeId());
        const std::string path = Virtual("packed.txt");
        CompressionInfo gated = Entry(true, 2);
        gated.m_decompressor = &GatedDecompressStream;
        m_archives.m_entries[path] = gated;
        s_gateEntered = 0;
        s_gateOpen = false;
        // Four read slots let all the compressed data be loaded at once, while the single job slot
        // lets only one decompression start.
        StartDecompressorStack(4, 1);

        constexpr int Count = 4;
        std::vector<std::string> outputs(Count, std::string(500, '\0'));
        std::vector<VQ::IO::FileRequestPtr> reads;
        // Atomics can be neither copied nor moved, so the vector gets its final size here. One
        // counter per read shows a missing answer as well as a doubled one.
        std::vector<std::atomic<int>> answers(Count);
        for (int i = 0; i < Count; ++i)
        {
            reads.push_back(m_streamer->Read(path, outputs[i].data(), 500, 500, VQ::IO::IStreamerTypes::s_noDeadline, 0, 500 * i));
            // The index is captured by value because the loop variable changes before the callback
            // runs; the counters are shared by reference.
            m_streamer->SetRequestCompleteCallback(reads.back(), [i, &answers](VQ::IO::FileRequestHandle) { ++answers[i]; });
        }
        m_streamer->QueueRequestBatch(VQStd::vector<VQ::IO::FileRequestPtr>(reads.begin(), reads.end()));
        // The count stays at 1 while the gate is shut, since the held job occupies the only slot.
        ASSERT_TRUE(VqStreamerTest::WaitFor([] { return s_gateEntered.load() == 1; }));
        // The others are read from the archive while the first job holds the only slot.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The test's own thread is about to block in the streamer's destruction, so another thread
        // has to open the gate. The delay makes it likely that the destruction is already under
        // way by then.
        std::thread opener(
            []
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                s_gateOpen = true;
            });
        m_streamer.reset();
        opener.join();
        m_decompressor.reset();
        // All four reads went through the decompressor, three of them only after the destruction
        // had begun.
        EXPECT_EQ(s_gateEntered.load(), Count);
        for (int i = 0; i < Count; ++i)
        {
            EXPECT_EQ(answers[i].load(), 1) << i;
            EXPECT_EQ(outputs[i], m_text.substr(500 * i, 500)) << i << ": decompressed whole";
        }
    }

    //! Requests travel through every stage; what none handles ends at the bottom by its kind.
    TEST_F(FullFileDecompressorTest, CommandsPassTheWholeStackAndEndByTheirKind)
    {
        WriteArchive(VQ::IO::CompressorZLib::TypeId());
        const std::string packed = Virtual("packed.txt");
        m_archives.m_entries[packed] = Entry(true, 2);
        // The stack is linked from the bottom up: splitter, decompressor, dedicated cache, block
        // cache, drive. Both caches lie below the decompressor, so for packed files they see the
        // archive's compressed bytes.
        auto drive = VQStd::make_shared<VQ::IO::StorageDrive>(4);
        auto blockCache = VQStd::make_shared<VQ::IO::BlockCache>(4 * 4096, 4096, 4096, false);
        blockCache->SetNext(drive);
        auto dedicated = VQStd::make_shared<VQ::IO::DedicatedCache>(2 * 4096, 4096, 4096, false);
        dedicated->SetNext(blockCache);
        auto decompressor = VQStd::make_shared<VQ::IO::FullFileDecompressor>(2, 2, 4096);
        decompressor->SetNext(dedicated);
        auto splitter = VQStd::make_shared<VQ::IO::ReadSplitter>(8192, 4096, 512, 4 * 8192, true, true);
        splitter->SetNext(decompressor);
        StartStreamer(splitter, 4096, 512);

        auto run = [this](VQ::IO::FileRequestPtr request) { return QueueAndWait(request); };
        const std::string loose = MakeFile("loose.bin", 50000, 6);
        EXPECT_EQ(run(m_streamer->CreateDedicatedCache(packed)), Status::Completed) << "redirected to the archive's range";
        // The cache stage is asked directly, as a completed request alone would not prove that it
        // acted: without such a stage the request completes as well.
        EXPECT_EQ(dedicated->GetNumDedicatedCaches(), 1u);

        std::string output;
        ASSERT_EQ(ReadText(packed, output, 0, m_text.size()), Status::Completed);
        EXPECT_TRUE(output == m_text);
        VqStreamerTest::UnalignedBuffer buffer(30000);
        ASSERT_EQ(Read(loose, buffer.data(), 30000, 333), Status::Completed);
        EXPECT_TRUE(HoldsFileBytes(buffer.data(), 333, 30000, 6));

        EXPECT_EQ(run(m_streamer->FlushCaches()), Status::Completed) << "every cache empties itself and the drive completes it";
        EXPECT_EQ(run(m_streamer->FlushCache(loose)), Status::Completed);
        // Names the virtual path again, so it has to be redirected to the same archive range as
        // the creation, or the count below would stay at 1.
        EXPECT_EQ(run(m_streamer->DestroyDedicatedCache(packed)), Status::Completed);
        EXPECT_EQ(dedicated->GetNumDedicatedCaches(), 0u);

        EXPECT_EQ(run(m_streamer->Custom(std::any(5))), Status::Failed) << "a custom command fails unless it says otherwise";
        VQ::IO::FileRequestPtr lenient = m_streamer->CreateRequest();
        // The second argument turns off failing when no stage handles the command, so the same
        // payload now completes.
        lenient->m_request.CreateCustom(std::any(5), false);
        EXPECT_EQ(run(lenient), Status::Completed);

        // Declared before the request because the stages write into it while the request travels
        // down.
        VQStd::vector<VQ::IO::Statistic> report;
        EXPECT_EQ(run(m_streamer->Report(report, VQ::IO::IStreamerTypes::ReportType::Config)), Status::Completed);
        std::vector<std::string> owners;
        for (const VQ::IO::Statistic& statistic : report)
        {
            // Only neighbouring entries of one owner are merged. The comparison below thus checks
            // both the order from top to bottom and that each stage reports its figures in one
            // run.
            if (owners.empty() || owners.back() != statistic.GetOwner())
            {
                owners.emplace_back(statistic.GetOwner());
            }
        }
        EXPECT_EQ(owners, (std::vector<std::string>{ "Read splitter", "Full file decompressor", "Dedicated cache", "Block cache",
                                                     "Storage drive (generic)" }));
    }

    TEST_F(FullFileDecompressorTest, ADedicatedCacheRequestWithoutADedicatedCacheCompletesAtTheBottom)
    {
        // The drive is the whole stack here, so nothing can create a cache. Unlike an unhandled
        // custom command, this request still counts as completed.
        StartStreamer(VQStd::make_shared<VQ::IO::StorageDrive>(4));
        VQ::IO::FileRequestPtr create = m_streamer->CreateDedicatedCache(MakeFile("any.bin", 10));
        EXPECT_EQ(QueueAndWait(create), Status::Completed);
    }
} // namespace
