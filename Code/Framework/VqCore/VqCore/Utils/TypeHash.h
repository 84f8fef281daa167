#pragma once
// Fast, non-cryptographic hashes of byte ranges. Some of these values are stored
// in product files and caches, so the functions reproduce CityHash 1.1 bit for
// bit (little-endian loads); they must never change.

#include <VqCore/base.h>

namespace VQ
{
    using HashValue32 = u32;
    using HashValue64 = u64;

    //! CityHash32 of the bytes. A null buffer is reported; with length 0 it hashes as empty.
    HashValue32 TypeHash32(const u8* buffer, u64 length);
    //! CityHash64 of the bytes.
    HashValue64 TypeHash64(const u8* buffer, u64 length);
    //! CityHash64WithSeed of the bytes.
    HashValue64 TypeHash64(const u8* buffer, u64 length, HashValue64 seed);
    //! CityHash64WithSeeds of the bytes.
    HashValue64 TypeHash64(const u8* buffer, u64 length, HashValue64 seed0, HashValue64 seed1);
} // namespace VQ
