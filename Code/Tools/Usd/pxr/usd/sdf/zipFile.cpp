/*
 * Reads a zip archive held wholly in memory and hands out views of its files. Open loads the
 * bytes, and _Parse finds the end record, walks the central directory and checks each entry
 * against the archive's bounds before storing its offset and size. GetFile relies on those checks
 * and does none itself. Failures are not thrown but kept in _error, so callers test IsValid after
 * opening.
 */
#include <pxr/usd/sdf/zipFile.h>

#include <pxr/usd/sdf/fileRead.h>

#include <cstdint>

namespace pxr
{
    namespace
    {
        // Little-endian: the bytes 0x16 0x00 give 22. The casts to unsigned char stop a byte such
        // as 0xff from being sign-extended into the upper bits. The caller must make sure that at
        // + 1 is inside b.
        uint32_t U16(const std::string& b, std::size_t at)
        {
            return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
                   (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8);
        }
        // The low half comes first: 0x78 0x56 0x34 0x12 gives 0x12345678.
        uint32_t U32(const std::string& b, std::size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }
    } // namespace

    SdfZipFile SdfZipFile::Open(const std::string& path)
    {
        std::string bytes;
        const Sdf_FileReadResult read = Sdf_ReadRegularFile(path, bytes);
        if (read != Sdf_FileReadResult::Read)
        {
            SdfZipFile z;
            z._name = path;
            z._error = path + (read == Sdf_FileReadResult::NotRegular ? ": not a regular file" : ": the file cannot be read");
            return z;
        }
        return OpenFromBytes(std::move(bytes), path);
    }

    // The result of _Parse can be ignored because a failure is recorded in _error. The name must
    // not be empty, since IsValid requires one.
    SdfZipFile SdfZipFile::OpenFromBytes(std::string bytes, const std::string& name)
    {
        SdfZipFile z;
        z._name = name;
        z._bytes = std::move(bytes);
        z._Parse();
        return z;
    }

    bool SdfZipFile::_Parse()
    {
        // Dropping the entries read so far keeps a damaged archive from listing some of its files.
        auto fail = [&](const std::string& why) {
            _error = _name + ": not a readable zip archive: " + why;
            _entries.clear();
            return false;
        };
        const std::string& b = _bytes;
        // The end record takes 22 bytes without its comment. This also keeps the subtraction below
        // from wrapping.
        if (b.size() < 22)
        {
            return fail("too short");
        }
        // The end record sits in the last 64 KiB + 22 bytes (after an optional comment).
        std::size_t eocd = std::string::npos;
        const std::size_t lowest = b.size() > 65557 ? b.size() - 65557 : 0;
        // Searches backwards; i is decremented before use, so the first position tested is size -
        // 22 and the last is lowest. For 100000 bytes that is 99978 down to 34443.
        for (std::size_t i = b.size() - 22 + 1; i-- > lowest;)
        {
            if (U32(b, i) == 0x06054b50u)
            {
                eocd = i;
                break;
            }
        }
        if (eocd == std::string::npos)
        {
            return fail("no end of central directory record");
        }
        const uint32_t count = U16(b, eocd + 10);
        const uint32_t cdSize = U32(b, eocd + 12);
        const uint32_t cdOffset = U32(b, eocd + 16);
        if (count == 0xffffu || cdOffset == 0xffffffffu)
        {
            return fail("zip64 archives are not supported");
        }
        // Added in 64 bits, because two 32-bit fields could wrap and pass the test.
        if (static_cast<uint64_t>(cdOffset) + cdSize > eocd)
        {
            return fail("the central directory lies outside the archive");
        }
        std::size_t at = cdOffset;
        for (uint32_t i = 0; i < count; ++i)
        {
            if (at + 46 > eocd || U32(b, at) != 0x02014b50u)
            {
                return fail("central directory entry " + std::to_string(i) + " is damaged");
            }
            const uint32_t method = U16(b, at + 10);
            const uint32_t compressed = U32(b, at + 20);
            const uint32_t size = U32(b, at + 24);
            const uint32_t nameLen = U16(b, at + 28);
            const uint32_t extraLen = U16(b, at + 30);
            const uint32_t commentLen = U16(b, at + 32);
            const uint32_t local = U32(b, at + 42);
            // Only the name is checked here. Extra and comment lengths that lead too far are
            // caught by the bounds test of the next entry.
            if (at + 46 + nameLen > eocd)
            {
                return fail("central directory entry " + std::to_string(i) + " is damaged");
            }
            Entry e;
            e.name = b.substr(at + 46, nameLen);
            // Method 0 means stored. Equal sizes let size serve as the length of the bytes in the
            // archive.
            if (method != 0 || compressed != size)
            {
                return fail("'" + e.name + "' is compressed; package files must be stored uncompressed");
            }
            if (static_cast<uint64_t>(local) + 30 > b.size() || U32(b, local) != 0x04034b50u)
            {
                return fail("the local header of '" + e.name + "' is damaged");
            }
            // The local header has its own name and extra lengths, and its extra field may differ
            // from the directory's. A header at 0 with a 5-byte name and 29 extra bytes puts the
            // data at 0 + 30 + 5 + 29 = 64.
            const uint64_t data = static_cast<uint64_t>(local) + 30 + U16(b, local + 26) + U16(b, local + 28);
            if (data + size > b.size())
            {
                return fail("the data of '" + e.name + "' lies outside the archive");
            }
            e.offset = static_cast<std::size_t>(data);
            e.size = size;
            _entries.push_back(std::move(e));
            at += 46 + nameLen + extraLen + commentLen;
        }
        return true;
    }

    std::vector<std::string> SdfZipFile::GetFileNames() const
    {
        std::vector<std::string> names;
        for (const Entry& e : _entries)
        {
            names.push_back(e.name);
        }
        return names;
    }

    // The view points into _bytes and is valid only while this object lives unchanged. With
    // duplicate names the first entry wins; when nothing matches, *data is untouched.
    bool SdfZipFile::GetFile(const std::string& name, std::string_view* data) const
    {
        for (const Entry& e : _entries)
        {
            if (e.name == name)
            {
                *data = std::string_view(_bytes).substr(e.offset, e.size);
                return true;
            }
        }
        return false;
    }
} // namespace pxr
