#pragma once
// The on-disk records of a zip file (little-endian, packed), without Zip64
// and multi-volume archives: every offset and size is 32 bits.

#include <VqCore/base.h>

namespace VQ::IO::ZipFile
{
#pragma pack(push, 1)
    struct CDREnd
    {
        static constexpr u32 SIGNATURE = 0x06054B50;
        u32 lSignature;
        u16 nDisk; //!< bits 14-15 also carry the legacy header-encryption technique
        u16 nCDRStartDisk;
        u16 numEntriesOnDisk;
        u16 numEntriesTotal;
        u32 lCDRSize;
        u32 lCDROffset;
        u16 nCommentLength;
    };
    static_assert(sizeof(CDREnd) == 22);

    //! The first 8 bytes of the archive comment, when it holds at least 8.
    struct ExtendedHeader
    {
        u32 nHeaderSize;
        u16 nEncryption; //!< 0 none, 3 the only other accepted value
        u16 nSigning; //!< 0 none, 1 signed
    };
    static_assert(sizeof(ExtendedHeader) == 8);

    struct CDRFileHeader
    {
        static constexpr u32 SIGNATURE = 0x02014B50;
        u32 lSignature;
        u16 nVersionMadeBy;
        u16 nVersionNeeded;
        u16 nFlags;
        u16 nMethod;
        u16 nLastModTime;
        u16 nLastModDate;
        u32 lCRC32;
        u32 lSizeCompressed;
        u32 lSizeUncompressed;
        u16 nFileNameLength;
        u16 nExtraFieldLength;
        u16 nFileCommentLength;
        u16 nDiskNumberStart;
        u16 nAttrInternal;
        u32 lAttrExternal;
        u32 lLocalHeaderOffset;
    };
    static_assert(sizeof(CDRFileHeader) == 46);

    struct LocalFileHeader
    {
        static constexpr u32 SIGNATURE = 0x04034B50;
        u32 lSignature;
        u16 nVersionNeeded;
        u16 nFlags;
        u16 nMethod;
        u16 nLastModTime;
        u16 nLastModDate;
        u32 lCRC32;
        u32 lSizeCompressed;
        u32 lSizeUncompressed;
        u16 nFileNameLength;
        u16 nExtraFieldLength;
    };
    static_assert(sizeof(LocalFileHeader) == 30);

    struct ExtraFieldHeader
    {
        u16 headerID;
        u16 dataSize;
    };
#pragma pack(pop)

    enum CompressionMethod : u16
    {
        METHOD_STORE = 0,
        METHOD_DEFLATE = 8,
        //! Treated like STORE by the size check.
        METHOD_STORE_AND_STREAMCIPHER_KEYTABLE = 13,
    };

    inline constexpr u16 EXTRA_NTFS = 0x000A;
    inline constexpr std::size_t EncryptionHeaderSize = 2180;
    inline constexpr std::size_t SignatureHeaderSize = 132;
} // namespace VQ::IO::ZipFile
