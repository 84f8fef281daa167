#include <VqCore/Serialization/Json/StackedString.h>

#include <charconv>
#include <limits>

namespace VQ
{
    StackedString::StackedString(Format format)
        : m_format(format)
    {
    }

    void StackedString::Push(VQStd::string_view piece)
    {
        m_lengths.push_back(m_text.size());
        // An empty member name is a place of its own in a JSON Pointer ("/" names the member "" of the root); left
        // out, the path would name the parent, and a patch or restored import made from it would overwrite that.
        if (piece.empty() && m_format != Format::JsonPointer)
        {
            return;
        }
        switch (m_format)
        {
        case Format::JsonPointer:
            m_text += '/';
            for (char c : piece)
            {
                if (c == '~')
                {
                    m_text += "~0";
                }
                else if (c == '/')
                {
                    m_text += "~1";
                }
                else
                {
                    m_text += c;
                }
            }
            break;
        case Format::DotSeparated:
            if (!m_text.empty())
            {
                m_text += '.';
            }
            m_text.append(piece.data(), piece.size());
            break;
        default:
            if (!m_text.empty())
            {
                m_text += ' ';
            }
            m_text.append(piece.data(), piece.size());
            break;
        }
    }

    void StackedString::Push(size_t index)
    {
        // Room for every digit of the largest index: a cut index would name another element.
        char buffer[std::numeric_limits<size_t>::digits10 + 1];
        const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof(buffer), index);
        Push(VQStd::string_view(buffer, static_cast<size_t>(written.ptr - buffer)));
    }

    void StackedString::Pop()
    {
        if (m_lengths.empty())
        {
            return;
        }
        m_text.resize(m_lengths.back());
        m_lengths.pop_back();
    }

    void StackedString::Reset()
    {
        m_lengths.clear();
        m_text.clear();
    }

    VQStd::string_view StackedString::Get() const
    {
        if (!m_text.empty())
        {
            return m_text;
        }
        switch (m_format)
        {
        case Format::DotSeparated: return "<root>";
        case Format::JsonPointer: return {};
        default: return "<>";
        }
    }

    ScopedStackedString::ScopedStackedString(StackedString& path, VQStd::string_view piece)
        : m_path(path)
    {
        m_path.Push(piece);
    }

    ScopedStackedString::ScopedStackedString(StackedString& path, size_t index)
        : m_path(path)
    {
        m_path.Push(index);
    }

    ScopedStackedString::~ScopedStackedString()
    {
        m_path.Pop();
    }
} // namespace VQ
