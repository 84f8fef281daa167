#pragma once
// Cryptographic-quality random bytes from the kernel's random device. One
// object serves one thread at a time; after a failed read it stays failed.

#include <cstddef>
#include <cstdio>

namespace VQ
{
    class BetterPseudoRandom_UnixLike
    {
    public:
        BetterPseudoRandom_UnixLike();
        ~BetterPseudoRandom_UnixLike();

        BetterPseudoRandom_UnixLike(const BetterPseudoRandom_UnixLike&) = delete;
        BetterPseudoRandom_UnixLike& operator=(const BetterPseudoRandom_UnixLike&) = delete;

        //! Fills the buffer completely, or returns false.
        bool GetRandom(void* data, std::size_t dataSize);

    private:
        FILE* m_generatorHandle = nullptr;
    };
} // namespace VQ
