#pragma once
// Sdf_TextWriter: appends .usda tokens to a text buffer. Numbers use the
// shortest text that reads back to the same value; strings and paths are
// quoted so that any text survives a round trip.

#include <pxr/usd/sdf/path.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace pxr
{
    class Sdf_TextWriter
    {
    public:
        explicit Sdf_TextWriter(std::string& out)
            : _out(out)
        {
        }

        void Raw(std::string_view s) { _out.append(s); }
        void Char(char c) { _out.push_back(c); }
        void Indent(int depth) { _out.append(static_cast<std::size_t>(depth) * 4, ' '); }

        void Float(float v);
        void Double(double v);
        void Int(int64_t v);
        void UInt(uint64_t v);
        void Bool(bool v) { _out.push_back(v ? '1' : '0'); }
        void String(std::string_view s);
        void AssetPath(std::string_view s);
        void Path(const SdfPath& p);

        std::string& Buffer() { return _out; }

    private:
        std::string& _out;
    };
} // namespace pxr
