#include "Common/RecordingTrace.h"
#include "Support/ZeroPages.h"

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/CompressorStream.h>
#include <VqCore/IO/CompressorZLib.h>
#include <VqCore/IO/CompressorZStd.h>
#include <VqCore/Math/Crc.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
    using namespace VQ::IO;
    using VQ::u32;
    using VQ::u64;
    using VQ::u8;

    std::string Sample(size_t size)
    {
        std::string text;
        for (size_t i = 0; text.size() < size; ++i)
        {
            text += "<geom name=\"g" + std::to_string(i) + "\" type=\"capsule\"/>";
        }
        text.resize(size);
        return text;
    }

    u64 BigEndianAt(const ByteContainerStream::Container& bytes, size_t offset, size_t width)
    {
        u64 value = 0;
        for (size_t i = 0; i < width; ++i)
        {
            value = (value << 8) | bytes[offset + i];
        }
        return value;
    }

    u64 LittleEndianAt(const ByteContainerStream::Container& bytes, size_t offset, size_t width)
    {
        u64 value = 0;
        for (size_t i = width; i > 0; --i)
        {
            value = (value << 8) | bytes[offset + i - 1];
        }
        return value;
    }

    struct Codec
    {
        const char* m_name;
        u32 m_typeId;
        bool m_littleEndian;
        u64 m_firstDataOffset;
    };
    const Codec Codecs[] = {
        { "zlib", CompressorZLib::TypeId(), false, 22 },
        { "zstd", CompressorZStd::TypeId(), true, 24 },
    };

    std::string ReadAt(CompressorStream& stream, u64 offset, size_t size)
    {
        std::string out(size, '\0');
        out.resize(stream.ReadAtOffset(size, out.data(), static_cast<VQ::s64>(offset)));
        return out;
    }

    ByteContainerStream::Container CompressedFile(const Codec& codec, const std::string& text)
    {
        ByteContainerStream::Container file;
        ByteContainerStream bytes(&file);
        CompressorStream writer(&bytes, false);
        EXPECT_TRUE(writer.WriteCompressedHeader(codec.m_typeId, 6, 0));
        EXPECT_EQ(writer.Write(text.size(), text.data()), text.size());
        writer.Close();
        return file;
    }

    // A stream that takes no bytes: every write reports that nothing was written.
    class RefusingStream : public ByteContainerStream
    {
    public:
        using ByteContainerStream::ByteContainerStream;
        SizeType Write(SizeType, const void*) override { return 0; }
    };

    TEST(CompressorStream, TypeIdsAreTheHashOfTheirNames)
    {
        EXPECT_EQ(CompressorZLib::TypeId(), static_cast<u32>(VQ::Crc32("zlib")));
        EXPECT_EQ(CompressorZLib::TypeId(), 0x73887D3Au);
        EXPECT_EQ(CompressorZStd::TypeId(), static_cast<u32>(VQ::Crc32("zstd")));
        EXPECT_EQ(CompressorZStd::TypeId(), 0x72FD505Eu);
    }

    TEST(CompressorStream, FileWithSeekPointsReadsBackAnyRange)
    {
        const std::string text = Sample(201000);
        for (const Codec& codec : Codecs)
        {
            SCOPED_TRACE(codec.m_name);
            VqTest::RecordingTrace trace;
            ByteContainerStream::Container file;
            {
                ByteContainerStream bytes(&file);
                CompressorStream writer(&bytes, false);
                EXPECT_FALSE(writer.IsCompressed());
                ASSERT_TRUE(writer.WriteCompressedHeader(codec.m_typeId, 6, 65536));
                EXPECT_TRUE(writer.IsCompressed());
                EXPECT_EQ(writer.Write(200000, text.data()), 200000u);
                EXPECT_EQ(writer.Write(1000, text.data() + 200000), 1000u);
                EXPECT_EQ(writer.GetUncompressedLength(), 201000u);
                writer.Close();
                EXPECT_FALSE(writer.IsCompressed());
            }
            auto at = [&](size_t offset, size_t width)
            { return codec.m_littleEndian ? LittleEndianAt(file, offset, width) : BigEndianAt(file, offset, width); };
            ASSERT_GT(file.size(), codec.m_firstDataOffset + 32u);
            EXPECT_EQ(std::memcmp(file.data(), "VQCS", 4), 0);
            EXPECT_EQ(BigEndianAt(file, 4, 4), codec.m_typeId);
            EXPECT_EQ(BigEndianAt(file, 8, 8), 201000u);
            ASSERT_EQ(at(16, 4), 2u) << "the start and one automatic seek point after 200000 bytes";
            const size_t table = file.size() - 32;
            EXPECT_EQ(at(table, 8), codec.m_firstDataOffset);
            EXPECT_EQ(at(table + 8, 8), 0u);
            EXPECT_EQ(at(table + 24, 8), 200000u);
            EXPECT_LT(at(table + 16, 8), table);

            ByteContainerStream bytes(&file);
            CompressorStream reader(&bytes, false);
            ASSERT_TRUE(reader.IsCompressed());
            EXPECT_EQ(reader.GetUncompressedLength(), 201000u);
            EXPECT_EQ(reader.GetCompressedLength(), file.size());
            struct Case
            {
                u64 m_offset;
                size_t m_size;
            };
            const Case cases[] = { { 0, 10 }, { 10, 10 }, { 100000, 70000 }, { 5, 3 }, { 200500, 500 }, { 150000, 1000 }, { 0, 201000 } };
            for (const Case& c : cases)
            {
                EXPECT_EQ(ReadAt(reader, c.m_offset, c.m_size), text.substr(c.m_offset, c.m_size)) << c.m_offset;
            }
            EXPECT_EQ(ReadAt(reader, 200990, 100), text.substr(200990)) << "a read past the end stops at the data's end";
            EXPECT_EQ(ReadAt(reader, 201000, 10), "");
            EXPECT_TRUE(trace.Asserts().empty());
            EXPECT_TRUE(trace.Errors().empty());

            const ByteContainerStream::Container before = file;
            reader.Close();
            EXPECT_EQ(file, before) << "closing a stream that was only read writes nothing";
        }
    }

    TEST(CompressorStream, ZStdTableLongerThanTheFileIsRefused)
    {
        VqTest::RecordingTrace trace;
        ByteContainerStream::Container file = { 'V', 'Q', 'C', 'S', 0x72, 0xFD, 0x50, 0x5E, 0, 0, 0, 0, 0, 0, 0, 9,
            100, 0, 0, 0, 0x28, 0xB5, 0x2F, 0xFD, 1, 2, 3 };
        ByteContainerStream bytes(&file);
        CompressorStream stream(&bytes, false);
        EXPECT_FALSE(stream.IsCompressed());
        EXPECT_TRUE(trace.Saw("We have an invalid archive, this is impossible."));
        EXPECT_TRUE(trace.Saw("Failed to setup compressor 0x72fd505e for stream!"));
        // The container's bytes are not the content: nothing is read rather than the raw header.
        u8 first = 0;
        EXPECT_EQ(stream.ReadAtOffset(1, &first, 0), 0u);
        EXPECT_EQ(stream.Read(1, &first), 0u);
        EXPECT_EQ(stream.GetUncompressedLength(), 0u);
    }

    // The refusal lasts as long as the bytes are damaged: reopened over the same bytes the stream still reads
    // nothing, and reopened over plain bytes or a whole file it reads them as any other stream.
    TEST(CompressorStream, ADamagedStreamReopenedReadsNothingUntilItsBytesAreWhole)
    {
        VqTest::RecordingTrace trace;
        ByteContainerStream::Container file = { 'V', 'Q', 'C', 'S', 0x72, 0xFD, 0x50, 0x5E, 0, 0, 0, 0, 0, 0, 0, 9,
            100, 0, 0, 0, 0x28, 0xB5, 0x2F, 0xFD, 1, 2, 3 };
        ByteContainerStream bytes(&file);
        CompressorStream stream(&bytes, false);
        u8 first = 0;
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            EXPECT_FALSE(stream.IsCompressed());
            EXPECT_EQ(stream.ReadAtOffset(1, &first, 0), 0u);
            ASSERT_TRUE(stream.ReOpen());
        }
        file = { 'p', 'l', 'a', 'i', 'n' };
        ASSERT_TRUE(stream.ReOpen());
        EXPECT_FALSE(stream.IsCompressed());
        EXPECT_EQ(stream.ReadAtOffset(1, &first, 0), 1u);
        EXPECT_EQ(first, 'p');
        EXPECT_EQ(stream.GetUncompressedLength(), 5u);
        const std::string text = Sample(1000);
        file = CompressedFile(Codecs[0], text);
        ASSERT_TRUE(stream.ReOpen());
        EXPECT_TRUE(stream.IsCompressed());
        EXPECT_EQ(stream.GetUncompressedLength(), text.size());
        EXPECT_EQ(ReadAt(stream, 0, text.size()), text);
    }

    TEST(CompressorStream, PlainDataStaysPlainAndAnUnknownCodecReadsNothing)
    {
        VqTest::RecordingTrace trace;
        ByteContainerStream::Container headerOnly = { 'V', 'Q', 'C', 'S', 0x73, 0x88, 0x7D, 0x3A, 0, 0, 0, 0, 0, 0, 0, 1 };
        ByteContainerStream headerBytes(&headerOnly);
        CompressorStream shortStream(&headerBytes, false);
        EXPECT_FALSE(shortStream.IsCompressed());
        EXPECT_EQ(shortStream.GetUncompressedLength(), 16u);
        EXPECT_TRUE(trace.Reports().empty());

        ByteContainerStream::Container unknown = { 'V', 'Q', 'C', 'S', 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0, 0, 0, 0, 1, 9 };
        ByteContainerStream unknownBytes(&unknown);
        CompressorStream unknownStream(&unknownBytes, false);
        EXPECT_FALSE(unknownStream.IsCompressed());
        EXPECT_TRUE(trace.Saw("Can't create compressor 0x12345678 for stream! We can't load this stream!"));
        EXPECT_TRUE(trace.Saw("Failed to setup compressor 0x12345678 for stream!"));
        u8 first = 0;
        EXPECT_EQ(unknownStream.ReadAtOffset(1, &first, 0), 0u) << "a codec this build lacks is not plain data";

        ByteContainerStream::Container plain = { 1, 2, 3 };
        ByteContainerStream plainBytes(&plain);
        CompressorStream plainStream(&plainBytes, false);
        EXPECT_TRUE(plainStream.WriteCompressedSeekPoint());
        EXPECT_EQ(plain.size(), 3u);
    }

    // Every other query already answers for a stream that wraps nothing; the name and
    // the mode must too, rather than follow the missing stream.
    TEST(CompressorStream, AStreamWrappingNothingAnswersAsAClosedEmptyOne)
    {
        VqTest::RecordingTrace trace;
        CompressorStream stream(nullptr, false);
        EXPECT_FALSE(stream.IsOpen());
        EXPECT_FALSE(stream.CanRead());
        EXPECT_FALSE(stream.CanWrite());
        EXPECT_STREQ(stream.GetFilename(), "");
        EXPECT_EQ(stream.GetModeFlags(), OpenMode::Invalid);
        EXPECT_EQ(stream.GetLength(), 0u);
        u8 byte = 7;
        EXPECT_EQ(stream.Read(1, &byte), 0u);
        EXPECT_EQ(stream.Write(1, &byte), 0u);
        EXPECT_FALSE(stream.ReOpen());
        for (u32 id : { CompressorZLib::TypeId(), CompressorZStd::TypeId() })
        {
            EXPECT_FALSE(stream.WriteCompressedHeader(id, 1, 0));
            EXPECT_FALSE(stream.IsCompressed());
        }
        EXPECT_TRUE(trace.Saw("Stream is not open for write!"));
        stream.Close();
    }

    TEST(CompressorStream, CompressionStartsOnlyOnceOnAnEmptyStream)
    {
        VqTest::RecordingTrace trace;
        ByteContainerStream::Container written(10, 0);
        ByteContainerStream writtenBytes(&written);
        CompressorStream late(&writtenBytes, false);
        EXPECT_FALSE(late.WriteCompressedHeader(CompressorZLib::TypeId()));
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_EQ(trace.Warnings()[0],
            "IO: We can start compressing a stream only before we have written any data to it! Currently you have 10 bytes written!");

        ByteContainerStream::Container empty;
        ByteContainerStream emptyBytes(&empty);
        CompressorStream stream(&emptyBytes, false);
        EXPECT_FALSE(stream.WriteCompressedHeader(0xDEADBEEF));
        EXPECT_EQ(trace.Warnings().back(), "IO: Compressor is non-existent, unable to write compressed header");
        ASSERT_TRUE(stream.WriteCompressedHeader(CompressorZLib::TypeId()));
        EXPECT_FALSE(stream.WriteCompressedHeader(CompressorZLib::TypeId()));
        EXPECT_EQ(trace.Warnings().back(), "IO: Compressor already started!");
    }

    TEST(CompressorStream, ASeekTableNotStartingAtZeroNeverPassesOffOtherBytes)
    {
        // A damaged table whose first point claims the data starts at uncompressed offset 100: what
        // a read hands back must be the bytes from its offset on, never a count covering a gap.
        const std::string text = Sample(1000);
        for (const Codec& codec : Codecs)
        {
            SCOPED_TRACE(codec.m_name);
            VqTest::RecordingTrace trace;
            ByteContainerStream::Container file = CompressedFile(codec, text);
            const size_t uncompressedOffset = file.size() - 8;
            file[uncompressedOffset + (codec.m_littleEndian ? 0 : 7)] = 100;
            ByteContainerStream bytes(&file);
            CompressorStream reader(&bytes, false);
            ASSERT_TRUE(reader.IsCompressed());
            for (const u64 offset : { u64(0), u64(40) })
            {
                const std::string read = ReadAt(reader, offset, 500);
                EXPECT_EQ(read, text.substr(offset, read.size())) << "offset " << offset << ", " << read.size() << " bytes";
            }
            EXPECT_FALSE(trace.Asserts().empty()) << "the missing seek point at 0 is reported";
        }
    }

    // A stream that refuses every write while told to, as a full disk does for a while.
    class FailingForAWhileStream : public ByteContainerStream
    {
    public:
        using ByteContainerStream::ByteContainerStream;
        SizeType Write(SizeType size, const void* data) override { return m_refusing ? 0 : ByteContainerStream::Write(size, data); }
        bool m_refusing = false;
    };

    TEST(CompressorStream, AfterCompressedBytesWereLostNothingMoreIsTakenForWritten)
    {
        // Bytes that do not compress, so that every write hands the wrapped stream output.
        std::string noise(300000, '\0');
        VQ::u32 state = 12345;
        for (char& c : noise)
        {
            state = state * 1664525u + 1013904223u;
            c = static_cast<char>(state >> 24);
        }
        for (const Codec& codec : Codecs)
        {
            SCOPED_TRACE(codec.m_name);
            VqTest::RecordingTrace trace;
            ByteContainerStream::Container file;
            FailingForAWhileStream bytes(&file);
            auto compressor = std::unique_ptr<Compressor>(codec.m_littleEndian ? static_cast<Compressor*>(new CompressorZStd())
                                                                               : static_cast<Compressor*>(new CompressorZLib()));
            CompressorStream stream(&bytes, false);
            ASSERT_TRUE(compressor->StartCompressor(&stream, 1, 0));
            EXPECT_EQ(compressor->Write(&stream, 100000, noise.data(), SizeType(-1)), 100000u);
            bytes.m_refusing = true;
            EXPECT_LT(compressor->Write(&stream, 100000, noise.data() + 100000, SizeType(-1)), 100000u);
            bytes.m_refusing = false;
            // The bytes the codec gave out in the refused call are gone: what follows cannot be read back.
            EXPECT_EQ(compressor->Write(&stream, 100000, noise.data() + 200000, SizeType(-1)), 0u);
            EXPECT_FALSE(compressor->WriteSeekPoint(&stream));
            EXPECT_FALSE(compressor->Close(&stream));
            EXPECT_FALSE(stream.IsCompressed());

            ByteContainerStream again(&file);
            CompressorStream reader(&again, false);
            EXPECT_FALSE(reader.IsCompressed()) << "the broken file is refused whole, as one never closed";
        }
    }

    TEST(CompressorStream, AFileNeverClosedCannotBeRead)
    {
        VqTest::RecordingTrace trace;
        ByteContainerStream::Container file;
        {
            ByteContainerStream bytes(&file);
            CompressorStream writer(&bytes, false);
            ASSERT_TRUE(writer.WriteCompressedHeader(CompressorZLib::TypeId()));
            const std::string text = Sample(1000);
            writer.Write(text.size(), text.data());
            // Leave the file as a crash would: the compressor never finishes it.
            ByteContainerStream::Container unfinished = file;
            ByteContainerStream unfinishedBytes(&unfinished);
            CompressorStream reader(&unfinishedBytes, false);
            EXPECT_FALSE(reader.IsCompressed());
            EXPECT_TRUE(trace.Saw("We should have at least one seek point for the entire stream!"));
        }
    }

    TEST(CompressorStream, AFileWhoseLastBytesWereRefusedIsNotTakenForWhole)
    {
        const std::string text = Sample(5000);
        const std::string refused = "IO: Unable to finish the compressed stream []: the wrapped stream refused its last bytes!";
        enum class Finish
        {
            Close,
            ReOpen,
            Destructor
        };
        for (const Codec& codec : Codecs)
        {
            for (const Finish finish : { Finish::Close, Finish::ReOpen, Finish::Destructor })
            {
                SCOPED_TRACE(std::string(codec.m_name) + " finished by " +
                    (finish == Finish::Close ? "Close" : finish == Finish::ReOpen ? "ReOpen" : "the destructor"));
                VqTest::RecordingTrace trace;
                ByteContainerStream::Container file;
                FailingForAWhileStream bytes(&file);
                {
                    CompressorStream writer(&bytes, false);
                    ASSERT_TRUE(writer.WriteCompressedHeader(codec.m_typeId, 6, 0));
                    // The codec keeps this much to itself: every compressed byte of it is due at the finish.
                    ASSERT_EQ(writer.Write(text.size(), text.data()), text.size());
                    bytes.m_refusing = true;
                    if (finish == Finish::Close)
                    {
                        writer.Close();
                        EXPECT_TRUE(writer.HasFinishFailed());
                        writer.Close(); // nothing left to finish: the failure still stands, told once
                        EXPECT_TRUE(writer.HasFinishFailed());
                        EXPECT_FALSE(writer.IsCompressed());
                    }
                    else if (finish == Finish::ReOpen)
                    {
                        writer.ReOpen();
                        EXPECT_TRUE(writer.HasFinishFailed());
                        EXPECT_FALSE(writer.IsCompressed());
                    }
                }
                EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ refused });

                bytes.m_refusing = false;
                ByteContainerStream again(&file);
                CompressorStream reader(&again, false);
                EXPECT_FALSE(reader.IsCompressed()) << "the unfinished file is refused whole";
            }

            // A file finished whole says so, and a new file started on a stream whose last one failed starts afresh.
            SCOPED_TRACE(codec.m_name);
            VqTest::RecordingTrace trace;
            ByteContainerStream::Container file;
            FailingForAWhileStream bytes(&file);
            CompressorStream writer(&bytes, false);
            ASSERT_TRUE(writer.WriteCompressedHeader(codec.m_typeId, 6, 0));
            ASSERT_EQ(writer.Write(text.size(), text.data()), text.size());
            bytes.m_refusing = true;
            writer.Close();
            ASSERT_TRUE(writer.HasFinishFailed());
            bytes.m_refusing = false;
            file.clear();
            bytes.Seek(0, GenericStream::SeekMode::Begin);
            ASSERT_TRUE(writer.WriteCompressedHeader(codec.m_typeId, 6, 0));
            EXPECT_FALSE(writer.HasFinishFailed());
            ASSERT_EQ(writer.Write(text.size(), text.data()), text.size());
            writer.Close();
            EXPECT_FALSE(writer.HasFinishFailed());
            EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ refused });
            ByteContainerStream again(&file);
            CompressorStream reader(&again, false);
            ASSERT_TRUE(reader.IsCompressed());
            EXPECT_EQ(ReadAt(reader, 0, text.size()), text);
        }
    }
} // namespace

namespace
{
    // Opening again reads the header into a new compressor; the data of the first open must go with the old one.
    TEST(CompressorStream, AReopenedOrTwiceSetUpStreamStillDecompresses)
    {
        // Larger than the decompression cache, so that reads after the reopen decompress again.
        const std::string text = Sample(3 * CompressorStream::DecompressionCacheSize);
        for (const Codec& codec : Codecs)
        {
            SCOPED_TRACE(codec.m_name);
            VqTest::RecordingTrace trace;
            ByteContainerStream::Container file = CompressedFile(codec, text);
            ByteContainerStream bytes(&file);
            CompressorStream reader(&bytes, false);
            ASSERT_TRUE(reader.IsCompressed());
            EXPECT_EQ(ReadAt(reader, 100, 50), text.substr(100, 50));
            for (int round = 0; round < 2; ++round)
            {
                SCOPED_TRACE(round);
                ASSERT_TRUE(reader.ReOpen());
                EXPECT_TRUE(reader.IsCompressed());
                EXPECT_EQ(reader.GetUncompressedLength(), text.size());
                EXPECT_EQ(ReadAt(reader, 0, text.size()), text);
                EXPECT_TRUE(reader.ReadCompressedHeader());
                EXPECT_EQ(ReadAt(reader, 4000, 100), text.substr(4000, 100));
                EXPECT_EQ(ReadAt(reader, text.size() - 100, 100), text.substr(text.size() - 100));
            }
            EXPECT_TRUE(trace.Asserts().empty());
            EXPECT_TRUE(trace.Warnings().empty());
        }
    }

    TEST(CompressorStream, AWriteOfMoreThanFourGibibytesIsCompressedWhole)
    {
#if defined(__SANITIZE_THREAD__)
        // The thread sanitizer shadows every byte the codec reads with four: 16 GiB for these 4, which a machine
        // running other tests beside it does not have. The write is single-threaded; the other builds check it.
        GTEST_SKIP() << "the thread sanitizer's shadow of a 4 GiB read does not fit beside other tests";
#endif
        // The codecs count their input in 32 bits: what a larger write holds beyond that must not be dropped.
        constexpr u64 size = (u64(1) << 32) + 16;
        const VqTest::ZeroPages mapping(size);
        ASSERT_NE(mapping.Data(), nullptr);
        u8* const data = mapping.Data();
        std::memcpy(data + size - 16, "the data's tail.", 16);

        VqTest::RecordingTrace trace;
        ByteContainerStream::Container file;
        {
            ByteContainerStream bytes(&file);
            CompressorStream writer(&bytes, false);
            ASSERT_TRUE(writer.WriteCompressedHeader(CompressorZStd::TypeId(), 1, 0));
            EXPECT_EQ(writer.Write(size, data), size);
            writer.Close();
        }
        ByteContainerStream bytes(&file);
        CompressorStream reader(&bytes, false);
        ASSERT_TRUE(reader.IsCompressed());
        EXPECT_EQ(reader.GetUncompressedLength(), size);
        EXPECT_EQ(ReadAt(reader, size - 20, 20), std::string(4, '\0') + "the data's tail.");
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(CompressorStream, AStartWhoseHeaderWasNotWrittenLeavesTheStreamPlain)
    {
        for (const Codec& codec : Codecs)
        {
            SCOPED_TRACE(codec.m_name);
            VqTest::RecordingTrace trace;
            ByteContainerStream::Container file;
            RefusingStream refusing(&file);
            CompressorStream stream(&refusing, false);
            EXPECT_FALSE(stream.WriteCompressedHeader(codec.m_typeId));
            EXPECT_FALSE(stream.IsCompressed());
            EXPECT_FALSE(stream.WriteCompressedHeader(codec.m_typeId));
            EXPECT_FALSE(stream.IsCompressed());
            for (const std::string& warning : trace.Warnings())
            {
                EXPECT_EQ(warning.find("Compressor already started!"), std::string::npos) << warning;
            }
            // The stream is usable: the same start on a stream that takes bytes succeeds.
            ByteContainerStream accepting(&file);
            CompressorStream retry(&accepting, false);
            EXPECT_TRUE(retry.WriteCompressedHeader(codec.m_typeId));
            EXPECT_TRUE(retry.IsCompressed());
        }
    }
} // namespace

namespace
{
    // A compressor given no data buffer has nowhere to put compressed output: writing, flushing or closing
    // would ask the codec for bytes again and again without end. One without either buffer has nowhere to
    // take compressed input or decompressed output, so every read would answer nothing for a whole file.
    // Either is reported when made and starts nothing it cannot finish.
    TEST(CompressorStream, ACompressorWithoutItsBuffersIsReportedAndStartsNothing)
    {
        struct Case
        {
            unsigned int m_cache;
            unsigned int m_buffer;
            const char* m_report;
            bool m_writes;
        };
        const Case cases[] = {
            { 64 * 1024, 0, "Data buffer size 0 must be multiple of 32 KB", false },
            { 0, 128 * 1024, "Decompress cache size 0 must be multiple of 32 KB", true },
        };
        const std::string text = Sample(100000);
        for (const Codec& codec : Codecs)
        {
            const ByteContainerStream::Container whole = CompressedFile(codec, text);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::string(codec.m_name) + " " + c.m_report);
                VqTest::RecordingTrace trace;
                auto compressor = std::unique_ptr<Compressor>(codec.m_littleEndian
                        ? static_cast<Compressor*>(new CompressorZStd(c.m_cache, c.m_buffer))
                        : static_cast<Compressor*>(new CompressorZLib(c.m_cache, c.m_buffer)));
                EXPECT_TRUE(trace.HasAssert(c.m_report));

                ByteContainerStream::Container file;
                ByteContainerStream bytes(&file);
                CompressorStream writer(&bytes, false);
                const bool started = compressor->StartCompressor(&writer, 6, 0);
                EXPECT_EQ(started, c.m_writes);
                if (started && !c.m_writes)
                {
                    // Closing it would never end: leave the stream plain so that the failure is seen.
                    writer.SetCompressorData(nullptr);
                }
                else if (started)
                {
                    EXPECT_TRUE(compressor->Close(&writer));
                }

                // A stream over a whole compressed file, its own set-up taken off so that this compressor is asked.
                ByteContainerStream::Container copy = whole;
                ByteContainerStream readable(&copy);
                CompressorStream reader(&readable, false);
                reader.SetCompressorData(nullptr);
                u8 header[64];
                ASSERT_EQ(readable.ReadAtOffset(sizeof(header), header, 0), sizeof(header));
                const bool opened = compressor->ReadHeaderAndData(&reader, header + Compressor::HeaderSize, sizeof(header) - Compressor::HeaderSize);
                EXPECT_FALSE(opened) << "a stream it cannot read from must not be taken for an open one";
                if (opened)
                {
                    compressor->Close(&reader);
                }
            }
        }
    }
} // namespace

#include "Support/BoundedAddressSpace.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    using CompressorStreamDeathTest = ::testing::Test;

    // The address space this process holds now, from the kernel's count of its pages.
    rlim_t MappedBytes()
    {
        unsigned long long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r"))
        {
            if (std::fscanf(statm, "%llu", &pages) != 1)
            {
                pages = 0;
            }
            std::fclose(statm);
        }
        return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    }

    // A codec that cannot get the memory of its level takes no input at all; a write must then
    // stop with what it took instead of offering the same bytes again for ever.
    TEST(CompressorStreamDeathTest, AWriteTheCodecCannotTakeStopsInsteadOfWaiting)
    {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "a sanitizer's shadow memory cannot live under a bounded address space";
#endif
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const std::string text = Sample(1 << 20);
        const auto writeInBoundedMemory = [&]
        {
            // The level's window alone is 128 MiB, far more than the room left; the rest of the write needs little.
            VqTest::BoundAddressSpace(MappedBytes() + (rlim_t(32) << 20));
            // A write that waits for ever reports each failed round: keep those out of the parent, which
            // would hold every line of them, and end the child in time.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            ::alarm(10);
            ByteContainerStream::Container file;
            file.reserve(4 << 20);
            ByteContainerStream bytes(&file);
            CompressorStream writer(&bytes, false);
            if (!writer.WriteCompressedHeader(CompressorZStd::TypeId(), 22, 0))
            {
                std::_Exit(2);
            }
            const SizeType written = writer.Write(text.size(), text.data());
            std::_Exit(written < text.size() ? 0 : 3);
        };
        EXPECT_EXIT(writeInBoundedMemory(), ::testing::ExitedWithCode(0), "");
    }
} // namespace
