/*
 * Checks the SFMT random generator word by word against a plain scalar model and against itself.
 * ScalarSfmt repeats the seeding and the block step with ordinary integers; other tests compare
 * generators that start from the same keys but draw in different ways: single words, 64-bit pairs,
 * bulk fills or several threads. The state is a block of 624 32-bit words, renewed as a whole when
 * used up, so many loops run past 624 draws to cross that border. The last test covers the life of
 * the shared instance.
 */
#include <VqCore/Math/Sfmt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using VQ::Sfmt;

    // A plain 32-bit transcription of SFMT19937 (seeding by key array and the
    // block recursion with 128-bit shifts done on 64-bit halves), independent
    // of the SIMD generator it checks.
    class ScalarSfmt
    {
    public:
        // Mixes the keys into the 624 words: an opening step that takes in the key count, one step
        // per key, steps without keys, then a closing pass over the whole state. The sums rely on
        // unsigned arithmetic wrapping modulo 2^32.
        explicit ScalarSfmt(const std::vector<uint32_t>& keys)
        {
            const uint32_t size = 624, lag = 11, mid = 306;
            const uint32_t n = static_cast<uint32_t>(keys.size());
            std::memset(m_s, 0x8B, sizeof(m_s));
            const auto f1 = [](uint32_t v) { return (v ^ (v >> 27)) * 1664525u; };
            const auto f2 = [](uint32_t v) { return (v ^ (v >> 27)) * 1566083941u; };
            // At least one step per state word, and more when the keys outnumber them: 4 keys give
            // 624, 700 keys give 701. The opening step uses up one, leaving 623 or 700.
            uint32_t count = n + 1 > size ? n + 1 : size;
            uint32_t r = f1(m_s[0] ^ m_s[mid] ^ m_s[size - 1]);
            m_s[mid] += r;
            r += n;
            m_s[mid + lag] += r;
            m_s[0] = r;
            --count;
            uint32_t i = 1, j = 0;
            // With 4 keys this leaves 619 steps to the next loop. With 700 keys i wraps past 623,
            // early words are mixed again and the next loop has nothing left to do.
            for (; j < count && j < n; ++j)
            {
                r = f1(m_s[i] ^ m_s[(i + mid) % size] ^ m_s[(i + size - 1) % size]);
                m_s[(i + mid) % size] += r;
                r += keys[j] + i;
                m_s[(i + mid + lag) % size] += r;
                m_s[i] = r;
                i = (i + 1) % size;
            }
            for (; j < count; ++j)
            {
                r = f1(m_s[i] ^ m_s[(i + mid) % size] ^ m_s[(i + size - 1) % size]);
                m_s[(i + mid) % size] += r;
                r += i;
                m_s[(i + mid + lag) % size] += r;
                m_s[i] = r;
                i = (i + 1) % size;
            }
            // i carries on from the loops above. Additions and exclusive-ors trade places here,
            // and the 624 steps replace each word once.
            for (j = 0; j < size; ++j)
            {
                r = f2(m_s[i] + m_s[(i + mid) % size] + m_s[(i + size - 1) % size]);
                m_s[(i + mid) % size] ^= r;
                r -= i;
                m_s[(i + mid + lag) % size] ^= r;
                m_s[i] = r;
                i = (i + 1) % size;
            }
            // The state bits picked by this mask must have odd parity, which guarantees the
            // generator its full period.
            const uint32_t parity[4] = { 1u, 0u, 0u, 0x13c9e684u };
            uint32_t inner = 0;
            for (int k = 0; k < 4; ++k)
            {
                inner ^= m_s[k] & parity[k];
            }
            // Folds the 32 bits into bit 0, which ends as 1 for an odd number of set bits.
            for (int k = 16; k > 0; k >>= 1)
            {
                inner ^= inner >> k;
            }
            if ((inner & 1) == 0)
            {
                // parity[0] is 1, so flipping the lowest bit of word 0 is enough to turn the
                // parity odd.
                m_s[0] ^= 1;
            }
        }

        uint32_t Next()
        {
            // m_index starts at 624, so the first draw renews the block; the seeded words
            // themselves are never handed out.
            if (m_index >= 624)
            {
                Regenerate();
                m_index = 0;
            }
            return m_s[m_index++];
        }

    private:
        // Shifts 128 bits by one byte, with word 0 the lowest. Going left, 0xAB in the top byte of
        // word 1 lands in the low byte of word 2.
        static void Shift128(uint32_t* out, const uint32_t* in, bool left)
        {
            const uint64_t hi = (uint64_t(in[3]) << 32) | in[2];
            const uint64_t lo = (uint64_t(in[1]) << 32) | in[0];
            uint64_t oh, ol;
            if (left)
            {
                oh = (hi << 8) | (lo >> 56);
                ol = lo << 8;
            }
            else
            {
                ol = (lo >> 8) | (hi << 56);
                oh = hi >> 8;
            }
            out[0] = uint32_t(ol);
            out[1] = uint32_t(ol >> 32);
            out[2] = uint32_t(oh);
            out[3] = uint32_t(oh >> 32);
        }

        // r may be the same block as a, as in Regenerate: both shifted copies are taken before the
        // loop writes, and step k reads a[k] before replacing it.
        static void Recursion(uint32_t* r, const uint32_t* a, const uint32_t* b, const uint32_t* c, const uint32_t* d)
        {
            const uint32_t mask[4] = { 0xdfffffefu, 0xddfecb7fu, 0xbffaffffu, 0xbffffff6u };
            uint32_t x[4], y[4];
            Shift128(x, a, true);
            Shift128(y, c, false);
            for (int k = 0; k < 4; ++k)
            {
                r[k] = a[k] ^ x[k] ^ ((b[k] >> 11) & mask[k]) ^ y[k] ^ (d[k] << 18);
            }
        }

        void Regenerate()
        {
            // c and d are the two blocks before the current one. For block 0 they are the last two
            // of the old state; from block 2 on, both are newly written.
            const uint32_t* c = &m_s[4 * 154];
            const uint32_t* d = &m_s[4 * 155];
            for (int i = 0; i < 156; ++i)
            {
                // Up to block 33 the partner at i + 122 is still old; from block 34 it wraps round
                // to block 0, already renewed. The blocks must therefore be done in rising order.
                Recursion(&m_s[4 * i], &m_s[4 * i], &m_s[4 * ((i + 122) % 156)], c, d);
                c = d;
                d = &m_s[4 * i];
            }
        }

        uint32_t m_s[624];
        int m_index = 624;
    };

    const unsigned int kKeys[] = { 0x1234, 0x5678, 0x9abc, 0xdef0 };

    TEST(Sfmt, KeyedSequenceMatchesTheScalarTranscriptionOverSeveralBlocks)
    {
        // The second list has more keys than the state has words, a path the short list does not
        // reach.
        for (const std::vector<uint32_t>& keys : { std::vector<uint32_t>(kKeys, kKeys + 4), std::vector<uint32_t>(700, 7u) })
        {
            auto generator = std::make_unique<Sfmt>(keys.data(), static_cast<int>(keys.size()));
            ScalarSfmt reference(keys);
            // 1877 draws: three whole blocks and five words of a fourth.
            for (int i = 0; i < 3 * 624 + 5; ++i)
            {
                ASSERT_EQ(generator->Rand32(), reference.Next()) << "draw " << i << " keys " << keys.size();
            }
        }
    }

    TEST(Sfmt, SameKeysGiveTheSameSequenceAndReseedingRestartsIt)
    {
        auto a = std::make_unique<Sfmt>(kKeys, 4);
        auto b = std::make_unique<Sfmt>(kKeys, 4);
        std::vector<unsigned int> first;
        for (int i = 0; i < 1000; ++i)
        {
            first.push_back(a->Rand32());
            ASSERT_EQ(first.back(), b->Rand32());
        }
        // After 1000 draws the generator stands 376 words into its second block, so Seed has to
        // reset the position as well as the words.
        a->Seed(kKeys, 4);
        for (int i = 0; i < 1000; ++i)
        {
            ASSERT_EQ(a->Rand32(), first[i]);
        }
        // Unkeyed instances seed from the random device and differ.
        auto c = std::make_unique<Sfmt>();
        auto d = std::make_unique<Sfmt>();
        EXPECT_NE(c->Rand64(), d->Rand64());
    }

    TEST(Sfmt, Rand64PairsTheWordsOfOneBlock)
    {
        auto words = std::make_unique<Sfmt>(kKeys, 4);
        auto pairs = std::make_unique<Sfmt>(kKeys, 4);
        std::vector<unsigned int> block;
        for (int i = 0; i < 2 * 624; ++i)
        {
            block.push_back(words->Rand32());
        }
        // 624 pairs, which is two blocks. The earlier word is the low half: pair 1 is word 2 plus
        // word 3 shifted up by 32.
        for (int k = 0; k < 2 * 312; ++k)
        {
            // The 313th call starts the next block: word 0 and 1 of block two.
            const unsigned long long expected = block[2 * k] | (static_cast<unsigned long long>(block[2 * k + 1]) << 32);
            ASSERT_EQ(pairs->Rand64(), expected) << k;
        }
    }

    // Whatever the mix of widths, each word of the stream is handed out at most
    // once and in stream order (a 64-bit draw may skip one to start on a pair).
    TEST(Sfmt, MixedDrawsNeverHandOutAWordTwice)
    {
        auto reference = std::make_unique<Sfmt>(kKeys, 4);
        std::vector<unsigned int> stream;
        // Skipped words use up stream: "63" gets three words out of four, so some 1258 drawn words
        // reach about word 1677, well inside these 2496.
        for (int i = 0; i < 4 * 624; ++i)
        {
            stream.push_back(reference->Rand32());
        }
        // Each pattern repeats: '3' draws 32 bits, '6' draws 64.
        for (const std::string pattern : { "63", "36", "633", "366", "6336" })
        {
            auto mixed = std::make_unique<Sfmt>(kKeys, 4);
            std::vector<unsigned int> drawn;
            for (int i = 0; drawn.size() < 2 * 624 + 10; ++i)
            {
                if (pattern[i % pattern.size()] == '3')
                {
                    drawn.push_back(mixed->Rand32());
                }
                else
                {
                    const unsigned long long pair = mixed->Rand64();
                    drawn.push_back(static_cast<unsigned int>(pair));
                    drawn.push_back(static_cast<unsigned int>(pair >> 32));
                }
            }
            auto position = stream.begin();
            for (std::size_t k = 0; k < drawn.size(); ++k)
            {
                // The search starts just after the last match, so a word handed out again or out
                // of order is not found and the search runs to the end.
                position = std::find(position, stream.end(), drawn[k]);
                ASSERT_NE(position, stream.end()) << pattern << ": word " << k << " repeats or is not of the stream";
                ++position;
            }
        }
    }

    TEST(Sfmt, BulkFillContinuesTheSequenceAndRenewsTheState)
    {
        // Filling one block gives what single draws give; the draw after it
        // starts from the filled state, as single draws past the block do.
        auto single = std::make_unique<Sfmt>(kKeys, 4);
        auto bulk = std::make_unique<Sfmt>(kKeys, 4);
        alignas(16) unsigned int filled[624];
        bulk->FillArray32(filled, 624);
        for (int i = 0; i < 624; ++i)
        {
            ASSERT_EQ(filled[i], single->Rand32()) << i;
        }
        for (int i = 0; i < 624; ++i)
        {
            ASSERT_EQ(bulk->Rand32(), single->Rand32()) << i;
        }

        // A longer fill equals the same number of single draws, and so does the next block.
        auto single2 = std::make_unique<Sfmt>(kKeys, 4);
        auto bulk2 = std::make_unique<Sfmt>(kKeys, 4);
        // 1000 words, not a whole number of blocks, so the fill ends off a block border and the
        // next one must carry on from there.
        std::vector<unsigned long long> filled64(500);
        bulk2->FillArray64(filled64.data(), 500);
        for (int i = 0; i < 500; ++i)
        {
            const unsigned long long lo = single2->Rand32();
            ASSERT_EQ(filled64[i], lo | (static_cast<unsigned long long>(single2->Rand32()) << 32)) << i;
        }
        std::vector<unsigned int> after(1000);
        bulk2->FillArray32(after.data(), 1000);
        // Compares just the last word, the 2000th of the sequence; single2 reaches it by drawing
        // 1000 more after its first 1000.
        EXPECT_EQ(after[999], [&] {
            unsigned int v = 0;
            for (int i = 0; i < 1000; ++i) v = single2->Rand32();
            return v;
        }());
    }

    TEST(Sfmt, UndersizedFillIsRefused)
    {
        auto generator = std::make_unique<Sfmt>(kKeys, 4);
        // The filler value shows whether the refused call wrote anything.
        std::vector<unsigned int> small(100, 0xFFFFFFFFu);
        // Capturing has to start before the call; fetching the text ends it.
        testing::internal::CaptureStderr();
        generator->FillArray32(small.data(), 100);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("FillArray32 needs at least 624"), std::string::npos);
        EXPECT_EQ(small, std::vector<unsigned int>(100, 0xFFFFFFFFu));
        // Both limits are one block: 312 64-bit values take the room of 624 words.
        EXPECT_EQ(Sfmt::GetMinArray32Size(), 624);
        EXPECT_EQ(Sfmt::GetMinArray64Size(), 312);
    }

    TEST(Sfmt, ConcurrentDrawsHandOutEachWordOnce)
    {
        auto shared = std::make_unique<Sfmt>(kKeys, 4);
        auto reference = std::make_unique<Sfmt>(kKeys, 4);
        constexpr int perThread = 5000;
        // Sized before the threads start, so the references they hold stay valid. Each thread
        // appends to its own vector; the generator is the object they compete for.
        std::vector<std::vector<unsigned int>> drawn(4);
        std::vector<std::thread> threads;
        for (auto& out : drawn)
        {
            threads.emplace_back([&shared, &out] {
                for (int i = 0; i < perThread; ++i) out.push_back(shared->Rand32());
            });
        }
        for (auto& t : threads) t.join();
        std::vector<unsigned int> all;
        for (const auto& out : drawn) all.insert(all.end(), out.begin(), out.end());
        std::vector<unsigned int> expected;
        for (int i = 0; i < 4 * perThread; ++i) expected.push_back(reference->Rand32());
        // How the threads interleave is unknown, so both sides are sorted before comparing. A word
        // lost or handed out twice would still show. The 20000 draws renew the block many times
        // while the threads run.
        std::sort(all.begin(), all.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(all, expected);
    }

    TEST(Sfmt, GlobalInstanceIsSharedThroughTheEnvironment)
    {
        Sfmt::Create();
        Sfmt& first = Sfmt::GetInstance();
        EXPECT_EQ(&Sfmt::GetInstance(), &first);
        Sfmt::Create(); // already held: nothing changes
        EXPECT_EQ(&Sfmt::GetInstance(), &first);
        // The reference first is not used past this point, as the instance behind it may be gone.
        Sfmt::Destroy();
        // Without a holder the next use creates a fresh instance.
        Sfmt& second = Sfmt::GetInstance();
        second.Rand32();
        EXPECT_EQ(&Sfmt::GetInstance(), &second);
        Sfmt::Destroy();
    }
} // namespace
