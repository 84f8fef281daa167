/*
 * Produces random numbers in blocks of N state words and hands them out as 32-bit or 64-bit
 * values, or writes a long run straight into a caller's array. Seeding, drawing and bulk filling
 * share m_state and m_index, and take m_mutex before they touch either. m_index names the 32-bit
 * word handed out last; N32 means the block is used up, so the next draw runs GenerateAll first.
 * The functions at the end find, create or release the shared instance through one static handle.
 */
#include <VqCore/Math/Sfmt.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Random_UnixLike.h>
#include <VqCore/Module/Environment.h>

#include <cstring>

namespace VQ
{
    namespace
    {
        constexpr int Pos1 = 122;
        constexpr int Sl1 = 18;
        constexpr int Sl2 = 1;
        constexpr int Sr1 = 11;
        constexpr int Sr2 = 1;
        constexpr u32 Parity[4] = { 0x00000001u, 0x00000000u, 0x00000000u, 0x13c9e684u };

        const char* const GlobalSfmtName = "GlobalSfmt";

        // One step of the sequence: a is the word being replaced, b the word Pos1 places after it,
        // c and d the two words produced just before. Sl2 and Sr2 shift the whole 128-bit word by
        // bytes, while Sr1 and Sl1 shift each 32-bit lane by bits.
        inline __m128i Recursion(__m128i a, __m128i b, __m128i c, __m128i d)
        {
            // _mm_set_epi32 takes the highest lane first, so the last constant masks lane 0.
            const __m128i mask = _mm_set_epi32(static_cast<int>(0xbffffff6u), static_cast<int>(0xbffaffffu),
                static_cast<int>(0xddfecb7fu), static_cast<int>(0xdfffffefu));
            __m128i r = _mm_xor_si128(a, _mm_slli_si128(a, Sl2));
            r = _mm_xor_si128(r, _mm_and_si128(_mm_srli_epi32(b, Sr1), mask));
            r = _mm_xor_si128(r, _mm_srli_si128(c, Sr2));
            return _mm_xor_si128(r, _mm_slli_epi32(d, Sl1));
        }

        // Unaligned access, because a caller's integer array need not start on a 16-byte boundary
        // as m_state does.
        inline __m128i Load(const __m128i* p) { return _mm_loadu_si128(p); }
        inline void Store(__m128i* p, __m128i v) { _mm_storeu_si128(p, v); }

        EnvironmentVariable<Sfmt>& GlobalHandle()
        {
            static EnvironmentVariable<Sfmt> s_handle;
            return s_handle;
        }
    } // namespace

    Sfmt::Sfmt()
        : m_psfmt32(reinterpret_cast<u32*>(m_state))
        , m_psfmt64(reinterpret_cast<u64*>(m_state))
    {
        Seed();
    }

    Sfmt::Sfmt(const unsigned int* keys, int numKeys)
        : m_psfmt32(reinterpret_cast<u32*>(m_state))
        , m_psfmt64(reinterpret_cast<u64*>(m_state))
    {
        Seed(keys, numKeys);
    }

    void Sfmt::Seed()
    {
        unsigned int keys[32] = {};
        BetterPseudoRandom_UnixLike secureRandom;
        if (!secureRandom.GetRandom(keys, sizeof(keys)))
        {
            VQ_Warning("System", false, "Failed to seed properly the Smft generator!");
        }
        // This overload locks the non-recursive mutex itself, so it must not be held here.
        Seed(keys, 32);
    }

    void Sfmt::Seed(const unsigned int* keys, int numKeys)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SeedLocked(keys, numKeys < 0 ? 0 : numKeys);
    }

    // The caller holds m_mutex and passes a count of zero or more; with zero, keys is never read.
    void Sfmt::SeedLocked(const unsigned int* keys, int numKeys)
    {
        constexpr u32 size = N32;
        constexpr u32 lag = 11;
        constexpr u32 mid = (size - lag) / 2;
        const auto f1 = [](u32 v) { return (v ^ (v >> 27)) * 1664525u; };
        const auto f2 = [](u32 v) { return (v ^ (v >> 27)) * 1566083941u; };

        u32* s = m_psfmt32;
        // The fixed fill wipes out what earlier draws left, so equal keys restart the same
        // sequence.
        std::memset(m_state, 0x8B, sizeof(m_state));
        // The first mixing pass must both take in every key and visit every state word: 32 keys
        // give 624, 1000 keys give 1001.
        const u32 count = static_cast<u32>(numKeys) + 1 > size ? static_cast<u32>(numKeys) + 1 : size;

        u32 r = f1(s[0] ^ s[mid] ^ s[size - 1]);
        s[mid] += r;
        r += static_cast<u32>(numKeys);
        s[mid + lag] += r;
        s[0] = r;

        u32 i = 1;
        for (u32 j = 0; j < count - 1; ++j)
        {
            r = f1(s[i] ^ s[(i + mid) % size] ^ s[(i + size - 1) % size]);
            s[(i + mid) % size] += r;
            r += (j < static_cast<u32>(numKeys) ? keys[j] : 0u) + i;
            s[(i + mid + lag) % size] += r;
            s[i] = r;
            i = (i + 1) % size;
        }
        for (u32 j = 0; j < size; ++j)
        {
            r = f2(s[i] + s[(i + mid) % size] + s[(i + size - 1) % size]);
            s[(i + mid) % size] ^= r;
            r -= i;
            s[(i + mid + lag) % size] ^= r;
            s[i] = r;
            i = (i + 1) % size;
        }
        m_index = N32;

        // Period certification: the state must not lie in the short-period subspace.
        u32 inner = 0;
        for (int k = 0; k < 4; ++k)
        {
            inner ^= s[k] & Parity[k];
        }
        // Folds the 32 bits together until bit 0 holds their parity.
        for (int shift = 16; shift > 0; shift >>= 1)
        {
            inner ^= inner >> shift;
        }
        // Parity[0] has bit 0 set, so flipping that bit of s[0] turns an even parity odd.
        if ((inner & 1) == 0)
        {
            s[0] ^= 1u; // the first set bit of the parity words
        }
    }

    void Sfmt::GenerateAll()
    {
        __m128i c = m_state[N - 2];
        __m128i d = m_state[N - 1];
        int i = 0;
        for (; i < N - Pos1; ++i)
        {
            m_state[i] = Recursion(m_state[i], m_state[i + Pos1], c, d);
            c = d;
            d = m_state[i];
        }
        // From i = 34 on, i + Pos1 would pass the end, so the index wraps to words already renewed
        // in this pass: i = 34 reads m_state[0].
        for (; i < N; ++i)
        {
            m_state[i] = Recursion(m_state[i], m_state[i + Pos1 - N], c, d);
            c = d;
            d = m_state[i];
        }
    }

    // Writes the same sequence that repeated GenerateAll calls would give, and leaves the last N
    // words as the new state. Needs words >= N and m_mutex held.
    void Sfmt::GenerateArray(__m128i* array, int words)
    {
        __m128i c = m_state[N - 2];
        __m128i d = m_state[N - 1];
        int i = 0;
        for (; i < N - Pos1; ++i)
        {
            Store(&array[i], Recursion(m_state[i], m_state[i + Pos1], c, d));
            c = d;
            d = Load(&array[i]);
        }
        for (; i < N; ++i)
        {
            Store(&array[i], Recursion(m_state[i], Load(&array[i + Pos1 - N]), c, d));
            c = d;
            d = Load(&array[i]);
        }
        // From here on every input comes from the array, which leaves m_state free to be
        // overwritten below.
        for (; i < words - N; ++i)
        {
            Store(&array[i], Recursion(Load(&array[i - N]), Load(&array[i + Pos1 - N]), c, d));
            c = d;
            d = Load(&array[i]);
        }
        int j = 0;
        // With words = 200, array[44..155] becomes m_state[0..111] here and the final loop adds
        // words 156 to 199 as m_state[112..155]. From 312 words on, nothing is copied here.
        for (; j < 2 * N - words; ++j)
        {
            m_state[j] = Load(&array[j + words - N]);
        }
        for (; i < words; ++i, ++j)
        {
            const __m128i r = Recursion(Load(&array[i - N]), Load(&array[i + Pos1 - N]), c, d);
            Store(&array[i], r);
            c = d;
            d = r;
            m_state[j] = r;
        }
    }

    unsigned int Sfmt::Rand32()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The index moves before the read: word 623 is followed by 624, which triggers a new block
        // starting at word 0.
        if (++m_index >= static_cast<u64>(N32))
        {
            GenerateAll();
            m_index = 0;
        }
        return m_psfmt32[m_index];
    }

    unsigned long long Sfmt::Rand64()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The pair starts on the first even word after the last one handed out, and the index
        // ends on its high word: a 32-bit draw after it gets the next word, not that high word
        // again. A stream of 64-bit draws alone still takes the 312 pairs of each block in order.
        u64 first = (m_index + 2) & ~u64(1);
        // After word 0 the pair is words 2 and 3; after word 622 or 623 first becomes 624 and a
        // new block is needed.
        if (first >= static_cast<u64>(N32))
        {
            GenerateAll();
            first = 0;
        }
        m_index = first + 1;
        return static_cast<u64>(m_psfmt32[first]) | (static_cast<u64>(m_psfmt32[first + 1]) << 32);
    }

    void Sfmt::FillArray32(unsigned int* array, int size)
    {
        VQ_Assert(array != nullptr && size >= GetMinArray32Size(), "FillArray32 needs at least %d numbers, got %d", GetMinArray32Size(), size);
        if (array == nullptr || size < GetMinArray32Size())
        {
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // Whole 128-bit words only: 626 numbers give 156 words, so the last two elements stay
        // untouched.
        GenerateArray(reinterpret_cast<__m128i*>(array), size / 4);
        m_index = N32;
    }

    void Sfmt::FillArray64(unsigned long long* array, int size)
    {
        VQ_Assert(array != nullptr && size >= GetMinArray64Size(), "FillArray64 needs at least %d numbers, got %d", GetMinArray64Size(), size);
        if (array == nullptr || size < GetMinArray64Size())
        {
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        GenerateArray(reinterpret_cast<__m128i*>(array), size / 2);
        m_index = N32;
    }

    Sfmt& Sfmt::GetInstance()
    {
        EnvironmentVariable<Sfmt>& handle = GlobalHandle();
        if (!handle.IsConstructed())
        {
            // Another module may have created the instance already; joining it comes before
            // creating one, so that all share one sequence.
            EnvironmentVariable<Sfmt> found = Environment::FindVariable<Sfmt>(GlobalSfmtName);
            if (found.IsValid())
            {
                handle = std::move(found);
            }
            if (!handle.IsConstructed())
            {
                handle = Environment::CreateVariable<Sfmt>(GlobalSfmtName);
            }
        }
        return handle.Get();
    }

    void Sfmt::Create()
    {
        EnvironmentVariable<Sfmt>& handle = GlobalHandle();
        if (!handle.IsConstructed())
        {
            handle = Environment::CreateVariable<Sfmt>(GlobalSfmtName);
        }
    }

    void Sfmt::Destroy()
    {
        // A later GetInstance call looks the instance up again or creates it, so references
        // obtained earlier must not be kept across this.
        GlobalHandle().Reset();
    }
} // namespace VQ
