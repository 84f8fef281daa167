#pragma once
// SIMD-oriented Fast Mersenne Twister, parameter set SFMT19937 (period
// 2^19937 - 1). Every instance seeds itself from the secure random device
// unless given a key array, and serialises its draws with its own mutex, so
// any number of threads may draw from one instance. The process-wide
// instance lives in the environment variable "GlobalSfmt", shared by all
// modules; code that wants its own sequence constructs a local instance.

#include <VqCore/base.h>

#include <emmintrin.h>

#include <mutex>

namespace VQ
{
    class alignas(16) Sfmt
    {
    public:
        static constexpr int N = 156; //!< 128-bit words of state
        static constexpr int N32 = N * 4;
        static constexpr int N64 = N * 2;

        //! Seeds from the secure random device.
        Sfmt();
        //! Seeds with the key array.
        Sfmt(const unsigned int* keys, int numKeys);

        Sfmt(const Sfmt&) = delete;
        Sfmt& operator=(const Sfmt&) = delete;

        //! Reads 128 bytes from the secure random device and seeds with them as 32 key words.
        void Seed();
        //! Seeding by key array; the next draw starts a new block.
        void Seed(const unsigned int* keys, int numKeys);

        unsigned int Rand32();
        unsigned long long Rand64();

        //! Bulk generation of size / 4 128-bit words straight into the array; the next
        //! draw regenerates from the new state. A size below GetMinArray32Size() is refused.
        void FillArray32(unsigned int* array, int size);
        //! As FillArray32 with size / 2 words; a size below GetMinArray64Size() is refused.
        void FillArray64(unsigned long long* array, int size);

        static int GetMinArray32Size() { return N32; }
        static int GetMinArray64Size() { return N64; }

        //! The process-wide instance, created (and seeded) on first use when missing.
        static Sfmt& GetInstance();
        //! Creates the process-wide instance unless this module already holds it.
        static void Create();
        //! Drops this module's reference to the process-wide instance.
        static void Destroy();

    private:
        void GenerateAll();
        void GenerateArray(__m128i* array, int words);
        void SeedLocked(const unsigned int* keys, int numKeys);

        __m128i m_state[N];
        u64 m_index = N32;
        u32* m_psfmt32;
        u64* m_psfmt64;
        std::mutex m_mutex;
    };
} // namespace VQ
