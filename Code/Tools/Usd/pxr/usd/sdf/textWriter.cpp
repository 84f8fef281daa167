#include <pxr/usd/sdf/textWriter.h>

#include <charconv>
#include <cmath>

namespace pxr
{
    namespace
    {
        // The text of a non-finite value, or null for a finite one.
        template <class F>
        const char* NonFinite(F v)
        {
            if (std::isnan(v))
            {
                return "nan";
            }
            if (std::isinf(v))
            {
                return v < 0 ? "-inf" : "inf";
            }
            return nullptr;
        }
    } // namespace

    void Sdf_TextWriter::Float(float v)
    {
        if (const char* t = NonFinite(v))
        {
            Raw(t);
            return;
        }
        char buf[32];
        _Append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    }

    void Sdf_TextWriter::Double(double v)
    {
        if (const char* t = NonFinite(v))
        {
            Raw(t);
            return;
        }
        char buf[32];
        _Append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    }

    void Sdf_TextWriter::Int(int64_t v)
    {
        char buf[24];
        _Append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    }

    void Sdf_TextWriter::UInt(uint64_t v)
    {
        char buf[24];
        _Append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    }

    void Sdf_TextWriter::String(std::string_view s)
    {
        static const char hex[] = "0123456789abcdef";
        Char('"');
        for (char c : s)
        {
            switch (c)
            {
            case '"':
                Raw("\\\"");
                break;
            case '\\':
                Raw("\\\\");
                break;
            case '\n':
                Raw("\\n");
                break;
            case '\r':
                Raw("\\r");
                break;
            case '\t':
                Raw("\\t");
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                {
                    Raw("\\x");
                    Char(hex[(static_cast<unsigned char>(c) >> 4) & 0xf]);
                    Char(hex[static_cast<unsigned char>(c) & 0xf]);
                }
                else
                {
                    Char(c);
                }
            }
        }
        Char('"');
    }

    void Sdf_TextWriter::AssetPath(std::string_view s)
    {
        // A path holding '@' needs the triple-@ form.
        if (s.find('@') != std::string_view::npos)
        {
            Raw("@@@");
            Raw(s);
            Raw("@@@");
            return;
        }
        Char('@');
        Raw(s);
        Char('@');
    }

    void Sdf_TextWriter::Path(const SdfPath& p)
    {
        Char('<');
        Raw(p.GetString());
        Char('>');
    }
} // namespace pxr
