#include <VqCore/Utils/ExecutablePath.h>

#include <VqCore/Debug/Report.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace VQ::Utils
{
    namespace
    {
        // When the launcher library is loaded, its path stands for the executable's.
        constexpr VQStd::string_view LauncherModuleName = "libVoRereZevaZorarera.so";

        VQStd::string ReadWholeFile(const char* path)
        {
            VQStd::string text;
            const int fd = open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
            {
                return text;
            }
            char chunk[4096];
            for (;;)
            {
                const ssize_t bytesRead = read(fd, chunk, sizeof(chunk));
                if (bytesRead < 0 && errno == EINTR)
                {
                    continue;
                }
                if (bytesRead <= 0)
                {
                    break;
                }
                text.append(chunk, static_cast<std::size_t>(bytesRead));
            }
            close(fd);
            return text;
        }

        FixedPathString ToFixedPath(VQStd::string_view text)
        {
            if (text.size() > MaxPathLength)
            {
                VQ_Assert(false, "New string size of %zu cannot fit in a fixed_string of size %zu", text.size(), MaxPathLength);
                return FixedPathString();
            }
            return FixedPathString(text);
        }
    } // namespace

    namespace Internal
    {
        VQStd::string FindMappedModulePath(VQStd::string_view mapsText, VQStd::string_view moduleName)
        {
            while (!mapsText.empty())
            {
                std::size_t lineEnd = mapsText.find('\n');
                const VQStd::string_view line = mapsText.substr(0, lineEnd);
                mapsText = lineEnd == VQStd::string_view::npos ? VQStd::string_view() : mapsText.substr(lineEnd + 1);

                // Fields: address range, permissions, offset, device, inode, path.
                VQStd::string_view field;
                std::size_t pos = 0;
                for (int index = 0; index < 6; ++index)
                {
                    const std::size_t start = line.find_first_not_of(' ', pos);
                    if (start == VQStd::string_view::npos)
                    {
                        field = VQStd::string_view();
                        break;
                    }
                    pos = line.find(' ', start);
                    field = line.substr(start, pos == VQStd::string_view::npos ? VQStd::string_view::npos : pos - start);
                    if (pos == VQStd::string_view::npos && index < 5)
                    {
                        field = VQStd::string_view();
                        break;
                    }
                }
                const std::size_t slash = field.rfind('/');
                if (slash != VQStd::string_view::npos && field.substr(slash + 1) == moduleName)
                {
                    return VQStd::string(field);
                }
            }
            return VQStd::string();
        }

        VQStd::string_view ParentPath(VQStd::string_view path)
        {
            std::size_t slash = path.rfind('/');
            if (slash == VQStd::string_view::npos)
            {
                return VQStd::string_view();
            }
            // Separators that run into the file name belong to neither part.
            while (slash > 0 && path[slash - 1] == '/')
            {
                --slash;
            }
            return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
        }
    } // namespace Internal

    GetExecutablePathReturnType GetExecutablePath(char* exeStorageBuffer, std::size_t exeStorageSize)
    {
        GetExecutablePathReturnType result;
        result.m_pathIncludesFilename = true;

        const VQStd::string launcherPath = Internal::FindMappedModulePath(ReadWholeFile("/proc/self/maps"), LauncherModuleName);
        if (!launcherPath.empty())
        {
            if (launcherPath.size() < exeStorageSize)
            {
                memcpy(exeStorageBuffer, launcherPath.c_str(), launcherPath.size() + 1);
            }
            else
            {
                result.m_pathStored = ExecutablePathResult::BufferSizeNotLargeEnough;
            }
            return result;
        }

        const ssize_t length = readlink("/proc/self/exe", exeStorageBuffer, exeStorageSize);
        if (length < 0)
        {
            result.m_pathStored = ExecutablePathResult::GeneralError;
        }
        else if (static_cast<std::size_t>(length) >= exeStorageSize)
        {
            // readlink cuts silently; a full buffer may hold a cut path.
            result.m_pathStored = ExecutablePathResult::BufferSizeNotLargeEnough;
        }
        else
        {
            exeStorageBuffer[length] = '\0';
        }
        return result;
    }

    GetExecutablePathReturnType GetExecutableDirectory(char* exeStorageBuffer, std::size_t exeStorageSize)
    {
        const GetExecutablePathReturnType result = GetExecutablePath(exeStorageBuffer, exeStorageSize);
        if (result.m_pathStored != ExecutablePathResult::Success)
        {
            if (exeStorageSize > 0)
            {
                exeStorageBuffer[0] = '\0';
            }
            return result;
        }
        const VQStd::string_view parent = Internal::ParentPath(exeStorageBuffer);
        exeStorageBuffer[parent.size()] = '\0';
        return result;
    }

    FixedPathString GetExecutableDirectory()
    {
        char buffer[MaxPathLength];
        GetExecutableDirectory(buffer, sizeof(buffer));
        return FixedPathString(buffer);
    }

    FixedPathString GetHomeDirectory()
    {
        if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        {
            return ToFixedPath(entry->pw_dir);
        }
        if (const char* home = getenv("HOME"))
        {
            return ToFixedPath(home);
        }
        return FixedPathString();
    }

    VQStd::optional<FixedPathString> GetDefaultAppRootPath()
    {
        return VQStd::optional<FixedPathString>();
    }

    VQStd::optional<FixedPathString> GetDefaultDevWriteStoragePath()
    {
        return VQStd::optional<FixedPathString>();
    }
} // namespace VQ::Utils
