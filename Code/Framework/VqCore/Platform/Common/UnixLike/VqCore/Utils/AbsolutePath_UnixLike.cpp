#include <VqCore/Utils/AbsolutePath.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace VQ::Utils
{
    namespace
    {
        constexpr std::size_t SystemPathLength = 4096;

        bool CopyOut(VQStd::string_view text, char* out, std::size_t maxLength)
        {
            if (text.size() >= maxLength)
            {
                if (maxLength > 0)
                {
                    out[0] = '\0';
                }
                return false;
            }
            memcpy(out, text.data(), text.size());
            out[text.size()] = '\0';
            return true;
        }

        bool StartsAbsolute(const char* path) { return path[0] == '/' || path[0] == '\\'; }
    } // namespace

    bool ConvertToAbsolutePath(const char* path, char* absolutePath, std::size_t maxLength)
    {
        if (!path)
        {
            return false;
        }
        if (!StartsAbsolute(path))
        {
            static_assert(SystemPathLength >= PATH_MAX, "realpath writes up to PATH_MAX characters");
            char resolved[SystemPathLength];
            if (realpath(path, resolved))
            {
                return CopyOut(resolved, absolutePath, maxLength);
            }
            char currentFolder[SystemPathLength];
            if (errno == ENOENT && getcwd(currentFolder, sizeof(currentFolder)))
            {
                // The current folder must fit a fixed path, which reports it when it does not.
                const IO::FixedMaxPath folder(currentFolder, IO::PosixPathSeparator);
                if (!folder.empty())
                {
                    // The joined text may outgrow a fixed path even though both parts fit one: a
                    // fixed path would keep what it could take and answer with another path. The
                    // caller's buffer decides whether the whole result fits.
                    IO::Path joined(folder.Native(), IO::PosixPathSeparator);
                    joined /= path;
                    return CopyOut(joined.NormalizedCopy().Native(), absolutePath, maxLength);
                }
            }
        }
        return CopyOut(path, absolutePath, maxLength) && StartsAbsolute(path);
    }

    bool ConvertToAbsolutePath(IO::FixedMaxPath& outPath, IO::PathView path)
    {
        // A text the fixed path refuses is reported there and is not converted as empty text.
        const IO::FixedMaxPath text(path);
        if (text.Native().size() != path.Native().size())
        {
            return false;
        }
        // The conversion reads the text up to a zero byte, and would hand back another path than the one asked for.
        if (path.Native().find('\0') != VQStd::string_view::npos)
        {
            return false;
        }
        // Room for a result as long as the fixed path holds, and its terminator.
        char buffer[IO::MaxPathLength + 1];
        if (!ConvertToAbsolutePath(text.c_str(), buffer, sizeof(buffer)))
        {
            return false;
        }
        outPath = IO::FixedMaxPath(buffer, IO::PosixPathSeparator);
        return true;
    }

    VQStd::optional<IO::FixedMaxPath> ConvertToAbsolutePath(IO::PathView path)
    {
        IO::FixedMaxPath absolute;
        if (!ConvertToAbsolutePath(absolute, path))
        {
            return VQStd::optional<IO::FixedMaxPath>();
        }
        return absolute;
    }
} // namespace VQ::Utils
