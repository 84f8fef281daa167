#include <VqCore/DOM/DomPath.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cstdio>

namespace VQ::Dom
{
    namespace
    {
        // What the accessors hand back after reporting a misuse; never part of a path.
        const VQ::Name& EmptyName()
        {
            static const VQ::Name s_empty;
            return s_empty;
        }

        std::size_t DigitCount(u64 value)
        {
            std::size_t digits = 1;
            while (value >= 10)
            {
                value /= 10;
                ++digits;
            }
            return digits;
        }
    } // namespace

    PathEntry::PathEntry(u64 index)
        : m_value(index)
    {
    }

    PathEntry::PathEntry(VQ::Name key)
        : m_value(std::move(key))
    {
    }

    PathEntry::PathEntry(VQStd::string_view key)
        : m_value(VQ::Name(key))
    {
    }

    PathEntry& PathEntry::operator=(u64 index)
    {
        m_value = index;
        return *this;
    }

    PathEntry& PathEntry::operator=(VQ::Name key)
    {
        m_value = std::move(key);
        return *this;
    }

    PathEntry& PathEntry::operator=(VQStd::string_view key)
    {
        m_value = VQ::Name(key);
        return *this;
    }

    void PathEntry::SetEndOfArray()
    {
        m_value = EndOfArrayIndex;
    }

    bool PathEntry::IsIndex() const
    {
        const u64* index = std::get_if<u64>(&m_value);
        return index != nullptr && *index != EndOfArrayIndex;
    }

    bool PathEntry::IsEndOfArray() const
    {
        const u64* index = std::get_if<u64>(&m_value);
        return index != nullptr && *index == EndOfArrayIndex;
    }

    bool PathEntry::IsKey() const
    {
        return std::holds_alternative<VQ::Name>(m_value);
    }

    u64 PathEntry::GetIndex() const
    {
        if (!IsIndex())
        {
            VQ_Assert(false, "GetIndex called on PathEntry that is not an index");
            // The end-of-array marker still hands back its all-ones index.
            const u64* index = std::get_if<u64>(&m_value);
            return index != nullptr ? *index : 0;
        }
        return std::get<u64>(m_value);
    }

    const VQ::Name& PathEntry::GetKey() const
    {
        const VQ::Name* key = std::get_if<VQ::Name>(&m_value);
        if (key == nullptr)
        {
            VQ_Assert(false, "Key called on PathEntry that is not a key");
            return EmptyName();
        }
        return *key;
    }

    bool PathEntry::operator==(const PathEntry& other) const
    {
        return m_value == other.m_value;
    }

    bool PathEntry::operator==(u64 index) const
    {
        const u64* held = std::get_if<u64>(&m_value);
        return held != nullptr && *held == index;
    }

    bool PathEntry::operator==(const VQ::Name& key) const
    {
        const VQ::Name* held = std::get_if<VQ::Name>(&m_value);
        return held != nullptr && *held == key;
    }

    bool PathEntry::operator==(VQStd::string_view key) const
    {
        const VQ::Name* held = std::get_if<VQ::Name>(&m_value);
        return held != nullptr && held->GetStringView() == key;
    }

    std::size_t PathEntry::GetHash() const
    {
        if (const u64* index = std::get_if<u64>(&m_value))
        {
            return static_cast<std::size_t>(*index);
        }
        return std::get<VQ::Name>(m_value).GetHash();
    }

    Path::Path(std::initializer_list<PathEntry> init)
        : m_entries(init)
    {
    }

    Path::Path(VQStd::string_view pathString)
    {
        FromString(pathString);
    }

    Path& Path::operator/=(const PathEntry& entry)
    {
        m_entries.push_back(entry);
        return *this;
    }

    Path& Path::operator/=(u64 index)
    {
        m_entries.emplace_back(index);
        return *this;
    }

    Path& Path::operator/=(VQ::Name key)
    {
        m_entries.emplace_back(std::move(key));
        return *this;
    }

    Path& Path::operator/=(VQStd::string_view key)
    {
        m_entries.emplace_back(key);
        return *this;
    }

    Path& Path::operator/=(const Path& other)
    {
        // The other path may be this one: its entries are taken by position after the room is made.
        const std::size_t count = other.m_entries.size();
        m_entries.reserve(m_entries.size() + count);
        for (std::size_t i = 0; i < count; ++i)
        {
            m_entries.push_back(other.m_entries[i]);
        }
        return *this;
    }

    Path Path::operator/(const PathEntry& entry) const
    {
        Path result(*this);
        return result /= entry;
    }

    Path Path::operator/(u64 index) const
    {
        Path result(*this);
        return result /= index;
    }

    Path Path::operator/(VQ::Name key) const
    {
        Path result(*this);
        return result /= std::move(key);
    }

    Path Path::operator/(VQStd::string_view key) const
    {
        Path result(*this);
        return result /= key;
    }

    Path Path::operator/(const Path& other) const
    {
        Path result(*this);
        return result /= other;
    }

    void Path::Push(PathEntry entry)
    {
        m_entries.push_back(std::move(entry));
    }

    void Path::Push(u64 index)
    {
        m_entries.emplace_back(index);
    }

    void Path::Push(VQ::Name key)
    {
        m_entries.emplace_back(std::move(key));
    }

    void Path::Push(VQStd::string_view key)
    {
        m_entries.emplace_back(key);
    }

    void Path::Pop()
    {
        if (m_entries.empty())
        {
            VQ_Assert(false, "VQStd::vector<>::pop_back - no element to pop!");
            return;
        }
        m_entries.pop_back();
    }

    void Path::Clear()
    {
        m_entries.clear();
    }

    PathEntry Path::At(std::size_t index) const
    {
        return index < m_entries.size() ? m_entries[index] : PathEntry();
    }

    PathEntry& Path::operator[](std::size_t index)
    {
        if (index >= m_entries.size())
        {
            VQ_Assert(false, "VQStd::vector<>::at - position is out of range");
            static PathEntry s_discarded;
            s_discarded = PathEntry();
            return s_discarded;
        }
        return m_entries[index];
    }

    const PathEntry& Path::operator[](std::size_t index) const
    {
        if (index >= m_entries.size())
        {
            VQ_Assert(false, "VQStd::vector<>::at - position is out of range");
            static const PathEntry s_empty;
            return s_empty;
        }
        return m_entries[index];
    }

    PathEntry Path::Back() const
    {
        if (m_entries.empty())
        {
            VQ_Assert(false, "VQStd::vector<>::back - container is empty!");
            return PathEntry();
        }
        return m_entries.back();
    }

    bool Path::operator==(const Path& other) const
    {
        return m_entries == other.m_entries;
    }

    bool Path::ContainsNormalizedEntries() const
    {
        return std::any_of(m_entries.begin(), m_entries.end(), [](const PathEntry& entry) { return entry.IsEndOfArray(); });
    }

    void Path::FromString(VQStd::string_view pathString)
    {
        m_entries.clear();
        if (pathString.empty())
        {
            return;
        }
        m_entries.reserve(static_cast<std::size_t>(std::count(pathString.begin() + 1, pathString.end(), '/')) + 1);
        if (pathString.front() == '/')
        {
            pathString.remove_prefix(1);
        }

        VQStd::string decoded;
        while (true)
        {
            const std::size_t slash = pathString.find('/');
            const VQStd::string_view segment = pathString.substr(0, slash);
            if (segment == "-")
            {
                m_entries.emplace_back(PathEntry::EndOfArrayIndex);
            }
            else if (!segment.empty() && std::all_of(segment.begin(), segment.end(), [](char c) { return c >= '0' && c <= '9'; }))
            {
                // Digits past the largest index stop there: wrapping would land on a real element, and
                // the all-ones value is the end-of-array marker, which digits never denote.
                constexpr u64 LargestIndex = PathEntry::EndOfArrayIndex - 1;
                u64 index = 0;
                for (char c : segment)
                {
                    const u64 digit = static_cast<u64>(c - '0');
                    index = index > (LargestIndex - digit) / 10 ? LargestIndex : index * 10 + digit;
                }
                m_entries.emplace_back(index);
            }
            else if (segment.find('~') == VQStd::string_view::npos)
            {
                m_entries.emplace_back(segment);
            }
            else
            {
                decoded.clear();
                for (std::size_t i = 0; i < segment.size(); ++i)
                {
                    if (segment[i] != '~')
                    {
                        decoded.push_back(segment[i]);
                        continue;
                    }
                    if (i + 1 < segment.size())
                    {
                        ++i;
                        decoded.push_back(segment[i] == '1' ? '/' : '~');
                    }
                    else
                    {
                        decoded.push_back('~');
                    }
                }
                m_entries.emplace_back(VQStd::string_view(decoded.data(), decoded.size()));
            }
            if (slash == VQStd::string_view::npos)
            {
                break;
            }
            pathString.remove_prefix(slash + 1);
        }
    }

    VQStd::string Path::ToString() const
    {
        VQStd::string result;
        AppendToString(result);
        return result;
    }

    void Path::AppendToString(VQStd::string& output) const
    {
        const std::size_t start = output.size();
        const std::size_t length = GetStringLength();
        output.resize(start + length + 1);
        FormatString(output.data() + start, length + 1);
        output.resize(start + length);
    }

    std::size_t Path::GetStringLength() const
    {
        std::size_t length = 0;
        for (const PathEntry& entry : m_entries)
        {
            if (entry.IsEndOfArray())
            {
                length += 2;
            }
            else if (entry.IsIndex())
            {
                length += 1 + DigitCount(entry.GetIndex());
            }
            else
            {
                const VQStd::string_view key = entry.GetKey().GetStringView();
                length += 1 + key.size() + static_cast<std::size_t>(std::count_if(key.begin(), key.end(), [](char c) { return c == '~' || c == '/'; }));
            }
        }
        return length;
    }

    std::size_t Path::FormatString(char* stringBuffer, std::size_t bufferSize) const
    {
        std::size_t position = 0;
        auto put = [&](char c)
        {
            if (position < bufferSize)
            {
                stringBuffer[position++] = c;
            }
        };
        for (const PathEntry& entry : m_entries)
        {
            if (position >= bufferSize)
            {
                return position;
            }
            put('/');
            if (entry.IsEndOfArray())
            {
                put('-');
            }
            else if (entry.IsIndex())
            {
                char digits[24];
                const int count = std::snprintf(digits, sizeof(digits), "%llu", static_cast<unsigned long long>(entry.GetIndex()));
                for (int i = 0; i < count; ++i)
                {
                    put(digits[i]);
                }
            }
            else
            {
                for (char c : entry.GetKey().GetStringView())
                {
                    if (c == '/')
                    {
                        put('~');
                        put('1');
                    }
                    else if (c == '~')
                    {
                        put('~');
                        put('0');
                    }
                    else
                    {
                        put(c);
                    }
                }
            }
        }
        if (position < bufferSize)
        {
            stringBuffer[position] = '\0';
        }
        return position;
    }
} // namespace VQ::Dom
