#pragma once
// SdfZipFile: read access to the files of a zip archive, as .usdz packages
// are: every file stored uncompressed. Compressed or zip64 entries, and any
// inconsistency of the archive's directory, make Open fail with a reason.

#include <string>
#include <string_view>
#include <vector>

namespace pxr
{
    class SdfZipFile
    {
    public:
        // Reads the archive; an invalid object with GetError() set on failure.
        static SdfZipFile Open(const std::string& path);
        static SdfZipFile OpenFromBytes(std::string bytes, const std::string& name);

        bool IsValid() const { return _error.empty() && !_name.empty(); }
        const std::string& GetError() const { return _error; }
        // File names in archive order.
        std::vector<std::string> GetFileNames() const;
        // The bytes of the named file; false when there is none.
        bool GetFile(const std::string& name, std::string_view* data) const;

    private:
        struct Entry
        {
            std::string name;
            std::size_t offset = 0;
            std::size_t size = 0;
        };
        bool _Parse();

        std::string _name;
        std::string _bytes;
        std::vector<Entry> _entries;
        std::string _error;
    };
} // namespace pxr
