#pragma once
// Sdf_TextWriter: appends .usda tokens to a text buffer. Numbers use the
// shortest text that reads back to the same value; strings and paths are
// quoted so that any text survives a round trip.

#include <pxr/usd/sdf/path.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pxr
{
    class Sdf_TextWriter
    {
    public:
        // Appends to out from its current end; out holds exactly the written
        // text once the writer is destroyed.
        explicit Sdf_TextWriter(std::string& out)
            : _out(out)
            , _pos(out.size())
        {
        }
        ~Sdf_TextWriter() { _out.resize(_pos); }
        Sdf_TextWriter(const Sdf_TextWriter&) = delete;
        Sdf_TextWriter& operator=(const Sdf_TextWriter&) = delete;

        // Makes room for n more bytes, so that large arrays grow the text once.
        void Reserve(std::size_t n)
        {
            if (_pos + n > _out.size())
            {
                _out.resize(std::max(_pos + n, _out.size() * 3 / 2 + 4096));
            }
        }
        void Raw(std::string_view s)
        {
            Reserve(s.size());
            _out.replace(_pos, s.size(), s.data(), s.size());
            _pos += s.size();
        }
        void Char(char c)
        {
            Reserve(1);
            _out[_pos++] = c;
        }
        void Indent(int depth)
        {
            const std::size_t n = static_cast<std::size_t>(depth) * 4;
            Reserve(n);
            _out.replace(_pos, n, n, ' ');
            _pos += n;
        }

        void Float(float v);
        void Double(double v);
        void Int(int64_t v);
        void UInt(uint64_t v);
        void Bool(bool v) { Char(v ? '1' : '0'); }
        void String(std::string_view s);
        void AssetPath(std::string_view s);
        void Path(const SdfPath& p);

    private:
        // Writes the characters [begin, end) of a small scratch buffer.
        void _Append(const char* begin, const char* end)
        {
            const std::size_t n = static_cast<std::size_t>(end - begin);
            Reserve(n);
            std::memcpy(&_out[_pos], begin, n);
            _pos += n;
        }

        std::string& _out;
        std::size_t _pos;
    };
} // namespace pxr
