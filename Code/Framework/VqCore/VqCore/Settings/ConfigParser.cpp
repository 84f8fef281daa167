#include <VqCore/Settings/ConfigParser.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale>
#include <utility>

namespace VQ::Settings
{
    namespace
    {
        VQ_PRINTF_FORMAT(1, 2) ParseErrorString FormatError(const char* format, ...)
        {
            char buffer[ParseErrorString{}.max_size() + 1];
            va_list args;
            va_start(args, format);
            std::vsnprintf(buffer, sizeof(buffer), format, args);
            va_end(args);
            return ParseErrorString(buffer);
        }

        int Length(VQStd::string_view text)
        {
            return static_cast<int>(text.size());
        }

        enum class ScanEnd
        {
            Finished,
            LineTooLong,
        };

        //! Feeds every entry of the stream to onEntry; entries end where isDelimiter holds, white space before them is skipped.
        template<class IsDelimiter, class OnEntry>
        ScanEnd ScanStream(IO::GenericStream& stream, IO::SizeType remaining, IsDelimiter isDelimiter, OnEntry onEntry)
        {
            char buffer[MaxParseLineLength];
            std::size_t dataSize = 0;
            const auto fill = [&]
            {
                const IO::SizeType wanted = std::min<IO::SizeType>(sizeof(buffer) - dataSize, remaining);
                const IO::SizeType read = wanted == 0 ? 0 : stream.Read(wanted, buffer + dataSize);
                dataSize += static_cast<std::size_t>(read);
                remaining -= std::min(read, remaining);
                return read;
            };
            const std::locale locale;
            fill();
            while (true)
            {
                std::size_t position = 0;
                while (true)
                {
                    while (position < dataSize && std::isspace(buffer[position], locale))
                    {
                        ++position;
                    }
                    if (position == dataSize)
                    {
                        break;
                    }
                    const char* begin = buffer + position;
                    const char* const last = buffer + dataSize;
                    const char* end = std::find_if(begin, last, isDelimiter);
                    if (end == buffer + dataSize && remaining > 0)
                    {
                        break;
                    }
                    onEntry(VQStd::string_view(begin, static_cast<std::size_t>(end - begin)));
                    position = std::min(dataSize, static_cast<std::size_t>(end - buffer) + 1);
                }
                if (position == 0 && dataSize == sizeof(buffer))
                {
                    return ScanEnd::LineTooLong;
                }
                std::memmove(buffer, buffer + position, dataSize - position);
                dataSize -= position;
                if (remaining == 0)
                {
                    return ScanEnd::Finished;
                }
                if (fill() == 0)
                {
                    // The stream ended before its length (read from part-way, or shorter meanwhile): what is buffered
                    // is its last line, not a line still waiting for more bytes.
                    remaining = 0;
                    if (dataSize == 0)
                    {
                        return ScanEnd::Finished;
                    }
                }
            }
        }
    } // namespace

    VQStd::string_view ConfigParserSettings::DefaultCommentPrefixFilter(VQStd::string_view line)
    {
        line = line.substr(0, line.find(';'));
        return line.substr(0, line.find('#'));
    }

    VQStd::string_view ConfigParserSettings::DefaultSectionHeaderFilter(VQStd::string_view line)
    {
        if (line.empty() || line.front() != '[' || line.back() != ']' || line.size() < 2)
        {
            return {};
        }
        VQStd::string_view name = line.substr(1, line.size() - 2);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
        {
            name.remove_prefix(1);
        }
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        {
            name.remove_suffix(1);
        }
        return name;
    }

    auto ConfigParserSettings::DefaultDelimiterFunc(VQStd::string_view line) -> ConfigKeyValuePair
    {
        const std::size_t split = line.find_first_of("=:");
        ConfigKeyValuePair pair;
        pair.m_key = StringFunc::StripEnds(line.substr(0, split), " ");
        pair.m_value = split == VQStd::string_view::npos ? VQStd::string_view{} : StringFunc::StripEnds(line.substr(split + 1), " ");
        return pair;
    }

    bool TextParserSettings::DefaultTokenDelimiterFunc(char element)
    {
        return element == '\n';
    }

    ParseOutcome ParseConfigFile(IO::GenericStream& stream, const ConfigParserSettings& settings)
    {
        if (!settings.m_parseConfigEntryFunc)
        {
            return ParseOutcome::Failure("The Parse Config Entry function is not valid for parsing a Windows Style INI line");
        }
        const IO::SizeType length = stream.GetLength();
        if (length == 0)
        {
            return ParseOutcome::Failure(FormatError("Config stream \"%s\" is empty, nothing to merge\n", stream.GetFilename()));
        }
        VQStd::fixed_string<MaxSectionHeaderLength> sectionHeader;
        VQStd::optional<ParseErrorString> callbackError;
        // Set while the current section's name did not fit: its keys belong to no section that could be named,
        // and filing them under the section before it would merge them over that one's values.
        bool sectionTooLong = false;
        bool firstLine = true;
        const ScanEnd end = ScanStream(stream, length, [](char c) { return c == '\n'; },
            [&](VQStd::string_view line)
            {
                // Editors on some systems put a byte-order mark in front of a UTF-8 file; it would become part
                // of the first key or hide the first section header.
                constexpr VQStd::string_view ByteOrderMark = "\xEF\xBB\xBF";
                if (std::exchange(firstLine, false) && line.starts_with(ByteOrderMark))
                {
                    line.remove_prefix(ByteOrderMark.size());
                }
                line = StringFunc::StripEnds(line, " \r");
                if (settings.m_commentPrefixFunc)
                {
                    line = settings.m_commentPrefixFunc(line);
                }
                if (settings.m_sectionHeaderFunc)
                {
                    const VQStd::string_view header = settings.m_sectionHeaderFunc(line);
                    if (!header.empty())
                    {
                        sectionTooLong = header.size() > sectionHeader.max_size();
                        if (sectionTooLong)
                        {
                            callbackError = FormatError("The config stream \"%s\" has a section header of %zu characters, longer than the max of %zu; "
                                                        "its entries are skipped.", stream.GetFilename(), header.size(), sectionHeader.max_size());
                        }
                        else
                        {
                            sectionHeader.assign(header.data(), header.size());
                        }
                        line = {};
                    }
                }
                if (!settings.m_delimiterFunc)
                {
                    return;
                }
                const auto [key, value] = settings.m_delimiterFunc(line);
                if (key.empty() || sectionTooLong)
                {
                    return;
                }
                const VQStd::string_view section(sectionHeader);
                if (!settings.m_parseConfigEntryFunc({key, value, section}))
                {
                    callbackError = FormatError("The ParseConfigEntry callback returned false indicating that the parsing of config entry "
                                                "(key=\"%.*s\", value=\"%.*s\" with section header \"%.*s\" has failed)",
                        Length(key), key.data(), Length(value), value.data(), Length(section), section.data());
                }
            });
        if (end == ScanEnd::LineTooLong)
        {
            return ParseOutcome::Failure(FormatError(
                "The config stream \"%s\" contains a line which is longer than the max line length of %zu.\nParsing will halt.\n",
                stream.GetFilename(), MaxParseLineLength));
        }
        return callbackError ? ParseOutcome::Failure(*callbackError) : ParseOutcome::Success();
    }

    ParseOutcome ParseTextFile(IO::GenericStream& stream, const TextParserSettings& settings)
    {
        if (!settings.m_parseTextEntryFunc)
        {
            return ParseOutcome::Failure("The Parse Text Entry function is not valid for parsing a text file");
        }
        const IO::SizeType length = stream.GetLength();
        if (length == 0)
        {
            return ParseOutcome::Failure(FormatError("text stream \"%s\" is empty, no text entries exist\n", stream.GetFilename()));
        }
        const auto isDelimiter = [&settings](char c) { return settings.m_tokenDelimiterFunc ? settings.m_tokenDelimiterFunc(c) : c == '\n'; };
        VQStd::optional<ParseErrorString> callbackError;
        const ScanEnd end = ScanStream(stream, length, isDelimiter,
            [&](VQStd::string_view entry)
            {
                if ((!entry.empty() || settings.m_reportEmptyEntries) && !settings.m_parseTextEntryFunc(entry))
                {
                    callbackError = FormatError(
                        "The ParseTextEntry callback returned false indicating that the parsing of text entry (value=\"%.*s\") has failed",
                        Length(entry), entry.data());
                }
            });
        if (end == ScanEnd::LineTooLong)
        {
            return ParseOutcome::Failure(FormatError(
                "The text stream \"%s\"contains a line which is longer than the max line length of %zu.\nParsing will halt.\n",
                stream.GetFilename(), MaxParseLineLength));
        }
        return callbackError ? ParseOutcome::Failure(*callbackError) : ParseOutcome::Success();
    }
} // namespace VQ::Settings
