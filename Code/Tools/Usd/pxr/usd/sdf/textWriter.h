#pragma once
// Sdf_TextWriter: produces .usda tokens into a sink. Numbers use the
// shortest text that reads back to the same value; strings and paths are
// quoted so that any text survives a round trip.

#include <pxr/usd/sdf/path.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pxr
{
    class Sdf_TextWriter
    {
    public:
        // Receives the text in pieces, in order.
        using Sink = std::function<void(std::string_view)>;

        explicit Sdf_TextWriter(Sink sink)
            : _sink(std::move(sink))
            , _buffer(kChunk)
        {
        }
        // Hands the rest of the text to the sink.
        ~Sdf_TextWriter() { Flush(); }
        Sdf_TextWriter(const Sdf_TextWriter&) = delete;
        Sdf_TextWriter& operator=(const Sdf_TextWriter&) = delete;

        void Flush()
        {
            if (_pos)
            {
                _sink(std::string_view(_buffer.data(), _pos));
                _pos = 0;
            }
        }
        // Makes room for n more contiguous bytes.
        void Reserve(std::size_t n)
        {
            if (_pos + n > _buffer.size())
            {
                Flush();
                if (n > _buffer.size())
                {
                    _buffer.resize(n);
                }
            }
        }
        void Raw(std::string_view s)
        {
            Reserve(s.size());
            std::memcpy(_buffer.data() + _pos, s.data(), s.size());
            _pos += s.size();
        }
        void Char(char c)
        {
            Reserve(1);
            _buffer[_pos++] = c;
        }
        void Indent(int depth)
        {
            const std::size_t n = static_cast<std::size_t>(depth) * 4;
            Reserve(n);
            std::memset(_buffer.data() + _pos, ' ', n);
            _pos += n;
        }

        void Float(float v);
        void Double(double v);
        void Int(int64_t v);
        void UInt(uint64_t v);
        void Bool(bool v) { Char(v ? '1' : '0'); }
        void String(std::string_view s);
        // False, with the reason kept for TakeError, when the text cannot hold the path.
        bool AssetPath(std::string_view s);
        void Path(const SdfPath& p);
        // The first refusal since the last call, or empty.
        std::string TakeError() { return std::exchange(_error, std::string()); }

    private:
        // Writes the characters [begin, end) of a small scratch buffer.
        void _Append(const char* begin, const char* end) { Raw(std::string_view(begin, static_cast<std::size_t>(end - begin))); }

        // Text goes to the sink in chunks, so a layer is never held twice.
        static constexpr std::size_t kChunk = 1 << 20;
        Sink _sink;
        std::vector<char> _buffer;
        std::size_t _pos = 0;
        std::string _error;
    };
} // namespace pxr
