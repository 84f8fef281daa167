#pragma once
// SHA-1 (FIPS 180-4) over bytes fed in pieces. Name and data uuids were made
// with the message length stored as a 32-bit bit count in the low word, which
// matches the standard below 512 MiB; they ask for that form explicitly, so
// that stored ids stay what they were. Content hashes use the standard form.

#include <VqCore/base.h>

#include <array>
#include <cstddef>

namespace VQ
{
    class Sha1
    {
    public:
        enum class LengthField
        {
            Standard, //!< the 64-bit bit count of FIPS 180-4
            Low32Bits, //!< only the low 32 bits of the bit count, as uuids were made
        };

        explicit Sha1(LengthField lengthField = LengthField::Standard)
            : m_lengthField(lengthField)
        {
        }

        void Update(const u8* data, std::size_t size);

        //! The five words H0..H4 of the final state; the hash takes no more input afterwards.
        std::array<u32, 5> FinalWords();
        //! The same as 20 bytes, most significant byte of H0 first.
        std::array<u8, 20> Final();

    private:
        void ProcessBlock();

        u32 m_state[5] = { 0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u };
        u8 m_block[64] = {};
        std::size_t m_blockSize = 0;
        u64 m_totalBytes = 0;
        LengthField m_lengthField;
    };
} // namespace VQ
