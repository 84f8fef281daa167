// SHA-1 beside OpenSSL's and CRC-32 beside zlib's, on random bytes of random
// lengths (every block and padding boundary is crossed) fed in random pieces.

#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Sha1.h>

#include <Support/RandomRounds.h>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
    using Bytes = std::vector<VQ::u8>;

    // One message with the way it is cut up. An empty message has no pieces, so the hash is then
    // finished without a single update.
    struct Input
    {
        Bytes m_bytes;
        std::vector<std::size_t> m_pieces; //!< sizes of the updates, summing to the byte count
    };

    // Takes all its choices from the given generator, so the same generator state gives the same
    // input again.
    Input RandomInput(std::mt19937& random)
    {
        Input input;
        // Mostly short texts around the 64-byte blocks, sometimes a few kilobytes.
        const std::size_t size = random() % 8 == 0 ? random() % 5000 : random() % 200;
        input.m_bytes.resize(size);
        // The other half of the inputs use all byte values, including zero and those from 128 up.
        const bool text = random() % 2 == 0; // letters of both cases, so the lowering of CRC-32 matters
        for (VQ::u8& byte : input.m_bytes)
        {
            byte = static_cast<VQ::u8>(text ? "aZbYcX09_ "[random() % 10] : random() % 256);
        }
        // One time in three a piece has 0 to 129 bytes, just past two 64-byte blocks; otherwise it
        // takes all that is left. With 150 bytes, a draw of 70 followed by the rest gives [70,
        // 80]. A draw of 0 is kept as an empty update and the loop goes on.
        for (std::size_t left = size; left > 0;)
        {
            const std::size_t piece = std::min<std::size_t>(left, random() % 3 == 0 ? random() % 130 : left);
            input.m_pieces.push_back(piece);
            left -= piece;
        }
        return input;
    }

    std::string Hex(const VQ::u8* bytes, std::size_t size)
    {
        std::string text;
        // Two digits and the terminating zero; a byte of 10 becomes "0a".
        char digits[3];
        for (std::size_t i = 0; i < size; ++i)
        {
            std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
            text += digits;
        }
        return text;
    }

    // For the bytes 1, 2 and 255 in two updates this gives "3 bytes 0102ff in pieces [1,2]",
    // enough to rebuild the input by hand.
    std::string BytesText(const Input& input)
    {
        std::string pieces;
        for (std::size_t piece : input.m_pieces)
        {
            pieces += (pieces.empty() ? "" : ",") + std::to_string(piece);
        }
        return std::to_string(input.m_bytes.size()) + " bytes " + Hex(input.m_bytes.data(), input.m_bytes.size()) + " in pieces [" + pieces +
            "]";
    }

    //! Empty when both agree, else what each says.
    std::string CompareSha1(const Input& input)
    {
        VQ::Sha1 standard;
        // Must agree with the standard form here: SHA-1 ends with a 64-bit count of message bits,
        // and the longest input, 4999 bytes or 39992 bits, leaves its upper half zero.
        VQ::Sha1 low32(VQ::Sha1::LengthField::Low32Bits);
        std::size_t offset = 0;
        for (std::size_t piece : input.m_pieces)
        {
            standard.Update(input.m_bytes.data() + offset, piece);
            low32.Update(input.m_bytes.data() + offset, piece);
            offset += piece;
        }
        const std::array<VQ::u8, 20> actual = standard.Final();
        const std::array<VQ::u8, 20> actualLow32 = low32.Final();

        unsigned char expected[EVP_MAX_MD_SIZE];
        unsigned int expectedSize = 0;
        // The size is checked before 20 bytes of the buffer are used. A failing OpenSSL call gives
        // a non-empty text too, so it counts as a difference instead of passing unnoticed.
        if (EVP_Digest(input.m_bytes.data(), input.m_bytes.size(), expected, &expectedSize, EVP_sha1(), nullptr) != 1 || expectedSize != 20)
        {
            return "OpenSSL failed";
        }
        if (!std::equal(actual.begin(), actual.end(), expected) || !std::equal(actualLow32.begin(), actualLow32.end(), expected))
        {
            return "standard " + Hex(actual.data(), 20) + ", low 32 bits " + Hex(actualLow32.data(), 20) + ", OpenSSL " + Hex(expected, 20);
        }
        return {};
    }

    // Compares five results with two zlib sums: whole and in pieces on the bytes as they are, then
    // whole, in pieces and as text on lowered bytes. Gives an empty string when all agree.
    std::string CompareCrc32(const Input& input)
    {
        Bytes lowered = input.m_bytes;
        for (VQ::u8& byte : lowered)
        {
            // Lowers only A to Z, whatever the locale; bytes from 128 up stay as they are.
            byte = byte >= 'A' && byte <= 'Z' ? static_cast<VQ::u8>(byte - 'A' + 'a') : byte;
        }
        const uLong expected = crc32(0L, input.m_bytes.data(), static_cast<uInt>(input.m_bytes.size()));
        const uLong expectedLowered = crc32(0L, lowered.data(), static_cast<uInt>(lowered.size()));

        // The running sums start from the default value and carry over from one Add to the next,
        // so the cuts between pieces must not show in the result.
        VQ::Crc32 pieces;
        VQ::Crc32 piecesLowered;
        std::size_t offset = 0;
        for (std::size_t piece : input.m_pieces)
        {
            pieces.Add(input.m_bytes.data() + offset, piece);
            piecesLowered.Add(input.m_bytes.data() + offset, piece, true);
            offset += piece;
        }
        const VQ::u32 whole = VQ::Crc32(input.m_bytes.data(), input.m_bytes.size());
        const VQ::u32 wholeLowered = VQ::Crc32(input.m_bytes.data(), input.m_bytes.size(), true);
        // The string_view constructor gets no flag, yet its result is held against the lowered
        // sum: text is hashed without regard to case.
        const VQ::u32 text = VQ::Crc32(std::string_view(reinterpret_cast<const char*>(input.m_bytes.data()), input.m_bytes.size()));
        if (whole != expected || pieces != expected || wholeLowered != expectedLowered || piecesLowered != expectedLowered ||
            text != expectedLowered)
        {
            char detail[200];
            std::snprintf(detail, sizeof detail,
                "whole %08x, in pieces %08x, zlib %08lx; lowered: whole %08x, in pieces %08x, as text %08x, zlib %08lx", static_cast<unsigned>(whole),
                static_cast<unsigned>(static_cast<VQ::u32>(pieces)), expected, static_cast<unsigned>(wholeLowered),
                static_cast<unsigned>(static_cast<VQ::u32>(piecesLowered)), static_cast<unsigned>(text), expectedLowered);
            return detail;
        }
        return {};
    }

    //! Cuts bytes off the failing input while it still fails; the pieces become one.
    Input Shrink(Input failing, std::string (*compare)(const Input&))
    {
        // Leaves the piece list of an empty input empty, just as RandomInput does.
        auto asOnePiece = [](Bytes bytes)
        {
            Input input{ std::move(bytes), {} };
            if (!input.m_bytes.empty())
            {
                input.m_pieces.push_back(input.m_bytes.size());
            }
            return input;
        };
        // Shrinking works on one undivided piece, so it is tried only if the failure survives
        // that. A failure that needs its particular cuts is returned whole, with its pieces.
        if (!compare(asOnePiece(failing.m_bytes)).empty())
        {
            failing = asOnePiece(VqTest::ShrinkSequence(failing.m_bytes, [&](const Bytes& bytes) { return !compare(asOnePiece(bytes)).empty(); }));
        }
        return failing;
    }

    TEST(HashOracle, Sha1AndCrc32AgreeWithOpenSslAndZlib)
    {
        struct Check
        {
            const char* m_name;
            // Returns an empty string on agreement, else a description. Sharing this signature
            // lets the loop and Shrink treat both hashes alike.
            std::string (*m_compare)(const Input&);
        };
        const Check checks[] = { { "SHA-1", &CompareSha1 }, { "CRC-32", &CompareCrc32 } };
        std::size_t cases = 0;
        VqTest::ForEachRandomCase(300,
            [&](std::uint32_t seed, std::size_t round, std::mt19937& random)
            {
                const Input input = RandomInput(random);
                ++cases;
                for (const Check& check : checks)
                {
                    if (!check.m_compare(input).empty())
                    {
                        // Shrinks with the check that failed, so the smaller input still shows a
                        // difference in the same hash. The message runs that check once more to
                        // print the values for it.
                        const Input small = Shrink(input, check.m_compare);
                        ADD_FAILURE() << check.m_name << ", " << VqTest::SeedText(seed, round) << ": " << input.m_bytes.size()
                                      << " bytes differ; shrunk to " << BytesText(small) << ": " << check.m_compare(small);
                        // Ends this input at its first difference, so a SHA-1 failure leaves
                        // CRC-32 unchecked for it.
                        return false;
                    }
                }
                return true;
            });
        std::printf("[ hashes ] %zu inputs hashed both ways\n", cases);
    }
} // namespace
