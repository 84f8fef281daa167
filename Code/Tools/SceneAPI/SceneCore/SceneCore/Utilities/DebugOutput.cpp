/*
 * Turns named values into lines of text and, for most types, into typed entries on the node being
 * described. A Write overload formats its line through Append and then hands the unformatted value
 * to AddEntry, while a set optional forwards to the overload for the value it holds. Text and
 * entries both grow in call order.
 */
#include <SceneCore/Utilities/DebugOutput.h>

#include <VqCore/Serialization/Locale.h>

#include <cstdarg>
#include <cstdio>

namespace VQ::SceneAPI::Utilities
{
    void DebugOutput::Append(const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        va_list measure;
        va_copy(measure, args);
        // Measuring pass: without a buffer the formatter only returns the length. It uses up the
        // argument list it is given, so it gets the copy and args stays fresh for the second pass.
        const int length = Locale::FormatV(nullptr, 0, format, measure);
        va_end(measure);
        if (length > 0)
        {
            const std::size_t start = m_output.size();
            m_output.resize(start + static_cast<std::size_t>(length));
            // The size is one more than the characters added because the formatter also writes a
            // NUL, which lands on the string's own terminator. Adding "ab" to five characters
            // resizes to seven and puts the NUL at index 7.
            Locale::FormatV(m_output.data() + start, static_cast<std::size_t>(length) + 1, format, args);
        }
        va_end(args);
    }

    void DebugOutput::Write(const char* name, const char* data)
    {
        Append("\t%s: %s\n", name, data);
    }

    void DebugOutput::Write(const char* name, const VQStd::string& data)
    {
        Append("\t%s: %s\n", name, data.c_str());
        AddEntry(name, data);
    }

    void DebugOutput::Write(const char* name, double data)
    {
        Append("\t%s: %f\n", name, data);
        AddEntry(name, data);
    }

    void DebugOutput::Write(const char* name, VQ::u64 data)
    {
        Append("\t%s: %llu\n", name, static_cast<unsigned long long>(data));
        AddEntry(name, data);
    }

    void DebugOutput::Write(const char* name, VQ::s64 data)
    {
        Append("\t%s: %lld\n", name, static_cast<long long>(data));
        AddEntry(name, data);
    }

    void DebugOutput::Write(const char* name, const VQ::Matrix3x4& data)
    {
        // The columns go through the Vector3 overload, which would add an entry for each. The flag
        // holds those back and must be cleared before the AddEntry below, or the matrix itself
        // would be dropped too.
        m_skipDataEntries = true;
        Append("\t%s:\n", name);
        const char* labels[] = { "BasisX", "BasisY", "BasisZ", "Transl" };
        for (int column = 0; column < 4; ++column)
        {
            Append("\t");
            Write(labels[column], data.GetColumn(column));
        }
        m_skipDataEntries = false;
        AddEntry(name, data);
    }

    void DebugOutput::Write(const char* name, const VQ::Vector3& data)
    {
        Append("\t%s: <% f, % f, % f>\n", name, static_cast<double>(data.GetX()), static_cast<double>(data.GetY()),
            static_cast<double>(data.GetZ()));
        AddEntry(name, data);
    }

    void DebugOutput::Write(const char* name, bool data)
    {
        Append("\t%s: %s\n", name, data ? "true" : "false");
        AddEntry(name, data);
    }

    void DebugOutput::Write(const char* name, const VQStd::optional<bool>& data)
    {
        // The literal picks the const char* overload, which is why an unset value leaves no entry.
        data ? Write(name, *data) : Write(name, "Not set");
    }

    void DebugOutput::Write(const char* name, const VQStd::optional<float>& data)
    {
        data ? Write(name, static_cast<double>(*data)) : Write(name, "Not set");
    }

    void DebugOutput::Write(const char* name, const VQStd::optional<VQ::Vector3>& data)
    {
        data ? Write(name, *data) : Write(name, "Not set");
    }

    void DebugOutput::WriteArray(const char* name, const VQ::u32* data, int count)
    {
        Append("\t%s: ", name);
        // A null array or a count of zero or less still gives the label and the line end.
        for (int i = 0; data && i < count; ++i)
        {
            Append("%d, ", static_cast<int>(data[i]));
        }
        Append("\n");
    }

    void DebugOutput::WriteListSummary(const char* name, VQ::u64 count, VQ::u64 hash)
    {
        Append("\t%s: Count %llu. Hash: %zu\n", name, static_cast<unsigned long long>(count), static_cast<std::size_t>(hash));
        AddEntry(VQStd::string::format("%s - Count", name).c_str(), count);
        AddEntry(VQStd::string::format("%s - Hash", name).c_str(), hash);
    }
} // namespace VQ::SceneAPI::Utilities
