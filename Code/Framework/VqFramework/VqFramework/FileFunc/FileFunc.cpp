#include <VqFramework/FileFunc/FileFunc.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VqFramework::FileFunc
{
    namespace
    {
        constexpr std::size_t LineBufferSize = 512;

        enum class OpenedAs
        {
            File,
            NotRegular,
            Missing,
        };

        //! Opens the path for reading only when it is a regular file. It is opened without waiting and what was
        //! opened is checked: a FIFO would hold the reader until a writer came, and a folder reads as empty.
        std::FILE* OpenRegularFile(const char* path, OpenedAs& openedAs)
        {
            openedAs = OpenedAs::Missing;
            const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            struct stat status;
            if (descriptor < 0)
            {
                // A socket cannot be opened at all; it is no regular file either.
                if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode))
                {
                    openedAs = OpenedAs::NotRegular;
                }
                return nullptr;
            }
            if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
            {
                ::close(descriptor);
                openedAs = OpenedAs::NotRegular;
                return nullptr;
            }
            ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
            std::FILE* file = ::fdopen(descriptor, "r");
            if (file == nullptr)
            {
                ::close(descriptor);
                return nullptr;
            }
            openedAs = OpenedAs::File;
            return file;
        }

        // What a key line means: the key at the very start of the text, or after a
        // line end and any white space; then spaces or tabs, '=', spaces or tabs,
        // and the value up to the line end.
        bool IsSpace(char c)
        {
            return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        }

        bool IsBlank(char c)
        {
            return c == ' ' || c == '\t';
        }

        //! Where the value that starts at begin ends: before a line feed or carriage return.
        const char* LineEnd(const char* begin, const char* end)
        {
            const char* at = begin;
            while (at != end && *at != '\n' && *at != '\r')
            {
                ++at;
            }
            return at;
        }

        //! A key without expression characters, not starting with white space, is
        //! matched by hand: the expression would recurse per character of every
        //! run of white space it crosses.
        bool IsLiteralKey(const char* key)
        {
            if (IsSpace(key[0]))
            {
                return false;
            }
            for (const char* at = key; *at; ++at)
            {
                if (std::strchr("^$\\.*+?()[]{}|", *at))
                {
                    return false;
                }
            }
            return true;
        }

        //! The value after the key when the key stands at keyBegin, else null.
        const char* ValueAfterKey(const char* keyBegin, const char* end, const char* key, std::size_t keyLength)
        {
            if (static_cast<std::size_t>(end - keyBegin) < keyLength || std::memcmp(keyBegin, key, keyLength) != 0)
            {
                return nullptr;
            }
            const char* at = keyBegin + keyLength;
            while (at != end && IsBlank(*at))
            {
                ++at;
            }
            if (at == end || *at != '=')
            {
                return nullptr;
            }
            ++at;
            while (at != end && IsBlank(*at))
            {
                ++at;
            }
            return at;
        }

        //! The value of the first line that holds the key, else null.
        const char* FindValueOfLiteralKey(const char* text, const char* end, const char* key)
        {
            const std::size_t keyLength = std::strlen(key);
            if (const char* value = ValueAfterKey(text, end, key, keyLength))
            {
                return value;
            }
            const char* at = text;
            while ((at = static_cast<const char*>(std::memchr(at, '\n', end - at))) != nullptr)
            {
                // The key cannot start with white space, so it stands after the whole
                // run; every line end within the run leads to the same place.
                const char* keyBegin = at;
                while (keyBegin != end && IsSpace(*keyBegin))
                {
                    ++keyBegin;
                }
                if (const char* value = ValueAfterKey(keyBegin, end, key, keyLength))
                {
                    return value;
                }
                at = keyBegin;
            }
            return nullptr;
        }

        //! The folders already searched, by device and inode.
        using SearchedFolders = std::set<std::pair<dev_t, ino_t>>;

        void FindFilesInPath(const VQStd::string& folder, const VQStd::string& filter, bool recurseSubFolders, VQStd::list<VQStd::string>& found,
            SearchedFolders& searched)
        {
            // Links to folders are followed, and one back up the tree would lead the search round for good: each
            // folder on disk is searched once, through the first path that reaches it.
            struct stat status;
            if (stat(folder.c_str(), &status) == 0 && !searched.emplace(status.st_dev, status.st_ino).second)
            {
                return;
            }
            VQStd::string pattern = folder;
            pattern.push_back('/');
            pattern.append(filter.empty() ? VQStd::string_view("*") : VQStd::string_view(filter));
            VQ::IO::SystemFile::FindFiles(pattern.c_str(),
                [&](const char* name, bool isFile)
                {
                    const VQStd::string_view entry(name);
                    if (entry == "." || entry == "..")
                    {
                        return true;
                    }
                    VQStd::string fullPath;
                    if (!VQ::StringFunc::Path::Join(folder.c_str(), name, fullPath, true, true))
                    {
                        return true;
                    }
                    if (isFile)
                    {
                        if (filter.empty() || VQ::IO::NameMatchesFilter(entry, filter))
                        {
                            found.push_back(fullPath);
                        }
                    }
                    else if (recurseSubFolders)
                    {
                        FindFilesInPath(fullPath, filter, recurseSubFolders, found, searched);
                    }
                    return true;
                });
        }
    } // namespace

    VQStd::list<VQStd::string> FindFilesInPath(const VQStd::string& folder, const VQStd::string& filter, bool recurseSubFolders)
    {
        VQStd::list<VQStd::string> found;
        SearchedFolders searched;
        FindFilesInPath(folder, filter, recurseSubFolders, found, searched);
        return found;
    }

    VQ::Outcome<VQStd::list<VQStd::string>, VQStd::string> FindFileList(const VQStd::string& folder, const char* filter, bool recurse)
    {
        using ResultType = VQ::Outcome<VQStd::list<VQStd::string>, VQStd::string>;
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        if (!fileIO)
        {
            VQ_Error("FindFilesList", false, "Couldn't get fileIO Instance");
            return ResultType::Failure("Couldn't get FileIO");
        }
        const VQStd::string_view filterView = filter ? VQStd::string_view(filter) : VQStd::string_view{};
        VQStd::list<VQStd::string> found;
        VQStd::list<VQStd::string> folders{ folder };
        // A link to a folder above it leads the walk back into folders it has listed, round and round: each
        // folder on disk is listed once, however many paths reach it.
        std::set<std::pair<dev_t, ino_t>> listedFolders;
        while (!folders.empty())
        {
            const VQStd::string current = folders.front();
            folders.pop_front();
            const VQStd::optional<VQ::IO::FixedMaxPath> onDisk = fileIO->ResolvePath(VQ::IO::PathView(current.c_str()));
            struct stat status;
            if (onDisk && stat(onDisk->c_str(), &status) == 0 && !listedFolders.emplace(status.st_dev, status.st_ino).second)
            {
                continue;
            }
            const VQ::IO::Result listed = fileIO->FindFiles(current.c_str(), "*",
                [&](const char* path)
                {
                    if (recurse && fileIO->IsDirectory(path))
                    {
                        folders.emplace_back(path);
                    }
                    else if (VQ::IO::NameMatchesFilter(path, filterView))
                    {
                        found.emplace_back(path);
                    }
                    return true;
                });
            if (!listed)
            {
                // A folder named that is not there holds nothing to list. One that is there but cannot be listed
                // leaves its files out, and stopping there those of every folder still queued: no list of the folder.
                if (current == folder && !fileIO->Exists(current.c_str()))
                {
                    break;
                }
                VQ_Error("FindFilesList", false, "Couldn't list the folder '%s'", current.c_str());
                return ResultType::Failure(VQStd::string::format("Couldn't list the folder '%s'", current.c_str()));
            }
        }
        return ResultType::Success(std::move(found));
    }

    VQ::Outcome<void, VQStd::string> ReadTextFileByLine(const VQStd::string& filePath, VQStd::function<bool(const char* line)> perLineCallback)
    {
        using ResultType = VQ::Outcome<void, VQStd::string>;
        OpenedAs openedAs;
        std::FILE* file = OpenRegularFile(filePath.c_str(), openedAs);
        if (openedAs == OpenedAs::NotRegular)
        {
            return ResultType::Failure(VQStd::string::format("'%s' is not a regular file", filePath.c_str()));
        }
        if (!file)
        {
            return ResultType::Failure(VQStd::string::format("Error opening file '%s' for reading", filePath.c_str()));
        }
        char line[LineBufferSize];
        while (std::fgets(line, sizeof(line), file))
        {
            if (line[0] == '\0')
            {
                continue;
            }
            VQ_Assert(static_cast<bool>(perLineCallback), "Bad function call!");
            if (!perLineCallback || !perLineCallback(line))
            {
                break;
            }
        }
        std::fclose(file);
        return ResultType::Success();
    }

    VQ::Outcome<VQStd::string, VQStd::string> GetCfgFileContents(const VQStd::string& filePath)
    {
        using ResultType = VQ::Outcome<VQStd::string, VQStd::string>;
        if (!VQ::IO::SystemFile::Exists(filePath.c_str()))
        {
            return ResultType::Failure(VQStd::string::format("Cfg file '%s' does not exist.", filePath.c_str()));
        }
        OpenedAs openedAs;
        std::FILE* file = OpenRegularFile(filePath.c_str(), openedAs);
        if (openedAs == OpenedAs::NotRegular)
        {
            return ResultType::Failure(VQStd::string::format("Cfg file '%s' is not a regular file.", filePath.c_str()));
        }
        if (!file)
        {
            return ResultType::Failure(VQStd::string::format("Error reading cfg file '%s'.", filePath.c_str()));
        }
        // Read to its end rather than to the size it had when opened: the file may change meanwhile.
        VQStd::string contents;
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof(buffer), file)) != 0)
        {
            contents.append(buffer, got);
        }
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (failed)
        {
            return ResultType::Failure(VQStd::string::format("Error reading cfg file '%s'.", filePath.c_str()));
        }
        return ResultType::Success(std::move(contents));
    }

    VQ::Outcome<VQStd::string, VQStd::string> GetValueForKeyInCfgFileContents(const VQStd::string& configFileContents, const char* key)
    {
        using ResultType = VQ::Outcome<VQStd::string, VQStd::string>;
        // The text is searched up to its first null, as a C string.
        const char* const text = configFileContents.c_str();
        const char* const end = text + std::strlen(text);
        const char* valueBegin = nullptr;
        bool found = false;
        if (IsLiteralKey(key))
        {
            valueBegin = FindValueOfLiteralKey(text, end, key);
            found = valueBegin != nullptr;
        }
        else
        {
            // The value is left out of the expression and read by LineEnd, and the
            // expression runs on the library's breadth-first matcher: the default
            // one recurses once per character it takes, so a long value, or a long
            // run of white space before the key or of blanks before the '=', would
            // use up the stack. The empty group stands where the value's group
            // was, so the groups keep their numbers and the match stays the same.
            const std::string pattern = std::string("(^|\\n\\s*)") + key + "([ \\t]*)=([ \\t]*)()";
            std::cmatch match;
            try
            {
                found = std::regex_search(text, end, match, std::regex(pattern, std::regex::ECMAScript | std::regex_constants::__polynomial));
            }
            catch (const std::regex_error&)
            {
                // A key that is not a valid regular expression cannot match anything.
                found = false;
            }
            if (found && match.size() < 5)
            {
                return ResultType::Failure(VQStd::string::format("No results for key %s", key));
            }
            if (found && match[4].matched && match.size() > 5)
            {
                // A key with groups of its own moves the value's group behind the
                // fourth one, which then is what the key line yields.
                const std::string value = match[4].str();
                return ResultType::Success(VQStd::string(value.data(), value.size()));
            }
            if (found && match[4].matched)
            {
                valueBegin = match[4].first;
            }
        }
        if (!found)
        {
            return ResultType::Failure(VQStd::string::format("Could not find key %s", key));
        }
        if (!valueBegin)
        {
            return ResultType::Success(VQStd::string());
        }
        return ResultType::Success(VQStd::string(valueBegin, LineEnd(valueBegin, end) - valueBegin));
    }

    VQ::Outcome<VQStd::string, VQStd::string> GetValueForKeyInCfgFile(const VQStd::string& filePath, const char* key)
    {
        using ResultType = VQ::Outcome<VQStd::string, VQStd::string>;
        auto contents = GetCfgFileContents(filePath);
        if (!contents)
        {
            return ResultType::Failure(contents.GetError());
        }
        auto value = GetValueForKeyInCfgFileContents(contents.GetValue(), key);
        if (!value)
        {
            return ResultType::Failure(VQStd::string::format("%s in file %s", value.GetError().c_str(), filePath.c_str()));
        }
        return value;
    }
} // namespace VqFramework::FileFunc
