#include <pxr/usd/sdf/textWriter.h>

#include <charconv>
#include <cmath>

namespace pxr
{
    namespace
    {
        template <class F>
        void AppendFloating(std::string& out, F v)
        {
            if (std::isnan(v))
            {
                out.append("nan");
                return;
            }
            if (std::isinf(v))
            {
                out.append(v < 0 ? "-inf" : "inf");
                return;
            }
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, v);
            out.append(buf, r.ptr);
        }
    } // namespace

    void Sdf_TextWriter::Float(float v) { AppendFloating(_out, v); }

    void Sdf_TextWriter::Double(double v) { AppendFloating(_out, v); }

    void Sdf_TextWriter::Int(int64_t v)
    {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        _out.append(buf, r.ptr);
    }

    void Sdf_TextWriter::UInt(uint64_t v)
    {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        _out.append(buf, r.ptr);
    }

    void Sdf_TextWriter::String(std::string_view s)
    {
        static const char hex[] = "0123456789abcdef";
        _out.push_back('"');
        for (char c : s)
        {
            switch (c)
            {
            case '"':
                _out.append("\\\"");
                break;
            case '\\':
                _out.append("\\\\");
                break;
            case '\n':
                _out.append("\\n");
                break;
            case '\r':
                _out.append("\\r");
                break;
            case '\t':
                _out.append("\\t");
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                {
                    _out.append("\\x");
                    _out.push_back(hex[(static_cast<unsigned char>(c) >> 4) & 0xf]);
                    _out.push_back(hex[static_cast<unsigned char>(c) & 0xf]);
                }
                else
                {
                    _out.push_back(c);
                }
            }
        }
        _out.push_back('"');
    }

    void Sdf_TextWriter::AssetPath(std::string_view s)
    {
        // A path holding '@' needs the triple-@ form.
        if (s.find('@') != std::string_view::npos)
        {
            _out.append("@@@");
            _out.append(s);
            _out.append("@@@");
            return;
        }
        _out.push_back('@');
        _out.append(s);
        _out.push_back('@');
    }

    void Sdf_TextWriter::Path(const SdfPath& p)
    {
        _out.push_back('<');
        _out.append(p.GetString());
        _out.push_back('>');
    }
} // namespace pxr
