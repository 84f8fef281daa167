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

    bool Sdf_TextWriter::AssetPath(std::string_view s)
    {
        // The text holds an asset path between single @ when it has no '@', otherwise between
        // @@@, where \@@@ stands for @@@ and a run of more than three '@' closes with its last
        // three (Sdf_TextLexer::ReadAssetPath). Written so, every path the text can hold reads back
        // as it was; one it cannot hold is refused rather than written as a layer that does not read.
        const auto refuse = [&](const char* why)
        {
            if (_error.empty())
            {
                std::string shown;
                for (char c : s)
                {
                    shown += c == '\n' ? std::string("\\n") : std::string(1, c);
                }
                _error = "the asset path '" + shown + "' cannot be written: " + why;
            }
            Raw("@@");
            return false;
        };
        if (s.find('\n') != std::string_view::npos)
        {
            return refuse("it holds a line break, and no form of asset path in the text spans lines");
        }
        if (s.find('@') == std::string_view::npos)
        {
            Char('@');
            Raw(s);
            Char('@');
            return true;
        }
        // A backslash before the last at most two '@' would meet the closing @@@ and read as \@@@.
        const std::size_t last = s.find_last_not_of('@');
        if (last != std::string_view::npos && s[last] == '\\' && s.size() - last - 1 < 3)
        {
            return refuse("it holds '@' and ends in a backslash followed by fewer than three '@', which the "
                          "closing @@@ would turn into an escaped @@@");
        }
        Raw("@@@");
        // Each @@@, taken from the left, is escaped; what stays are runs of at most two '@'.
        for (std::size_t i = 0; i < s.size();)
        {
            if (s.compare(i, 3, "@@@") == 0)
            {
                Raw("\\@@@");
                i += 3;
            }
            else
            {
                Char(s[i++]);
            }
        }
        Raw("@@@");
        return true;
    }

    void Sdf_TextWriter::Path(const SdfPath& p)
    {
        Char('<');
        Raw(p.GetString());
        Char('>');
    }
} // namespace pxr
