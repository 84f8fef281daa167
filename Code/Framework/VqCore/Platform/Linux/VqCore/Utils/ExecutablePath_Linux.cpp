/*
 * Finds the path and folder of the running executable and the user's home folder.
 * GetExecutablePath first searches the process's memory map for the launcher library and, when it
 * is not mapped, resolves the proc link to the executable. The buffer form of
 * GetExecutableDirectory calls it and cuts the file name off in place, and the form without
 * arguments wraps that result in a fixed path. GetHomeDirectory works apart from these, trying a
 * settings override, the password database and the environment in that order.
 */
#include <VqCore/Utils/ExecutablePath.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>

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

        // Reads until the end instead of asking for the size first, because files under /proc
        // commonly report a size of 0. A file that cannot be opened gives empty text, and a read
        // error ends the text at what has arrived so far.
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
    } // namespace

    namespace Internal
    {
        // Returns the path of the first mapping whose file name equals moduleName exactly, or an
        // empty string. Later mappings of the same file are not looked at.
        VQStd::string FindMappedModulePath(VQStd::string_view mapsText, VQStd::string_view moduleName)
        {
            while (!mapsText.empty())
            {
                std::size_t lineEnd = mapsText.find('\n');
                const VQStd::string_view line = mapsText.substr(0, lineEnd);
                // Moves on to the next line before this one is parsed; the last line may lack a
                // line feed, and then nothing is left and the loop ends.
                mapsText = lineEnd == VQStd::string_view::npos ? VQStd::string_view() : mapsText.substr(lineEnd + 1);

                // Fields: address range, permissions, offset, device, inode, path. The path is
                // the rest of the line, since a folder name may hold blanks; a file that was
                // replaced while mapped carries " (deleted)" after it.
                VQStd::string_view field;
                std::size_t pos = 0;
                // Each round skips the run of blanks before a field and stops at the blank after
                // it, so five rounds leave pos just behind the inode. A line that ends sooner sets
                // pos to npos and keeps field empty.
                for (int index = 0; index < 5 && pos != VQStd::string_view::npos; ++index)
                {
                    const std::size_t start = line.find_first_not_of(' ', pos);
                    pos = start == VQStd::string_view::npos ? start : line.find(' ', start);
                }
                if (pos != VQStd::string_view::npos)
                {
                    const std::size_t start = line.find_first_not_of(' ', pos);
                    if (start != VQStd::string_view::npos)
                    {
                        field = line.substr(start);
                        constexpr VQStd::string_view Deleted = " (deleted)";
                        // The suffix comes off before the name is compared: "/opt/my app/libx.so
                        // (deleted)" becomes "/opt/my app/libx.so", whose last part is "libx.so".
                        if (field.size() > Deleted.size() && field.substr(field.size() - Deleted.size()) == Deleted)
                        {
                            field.remove_suffix(Deleted.size());
                        }
                    }
                }
                const std::size_t slash = field.rfind('/');
                // Mappings without a file, and names such as "[heap]", hold no slash and are
                // passed over.
                if (slash != VQStd::string_view::npos && field.substr(slash + 1) == moduleName)
                {
                    return VQStd::string(field);
                }
            }
            return VQStd::string();
        }
    } // namespace Internal

    GetExecutablePathReturnType GetExecutablePath(char* exeStorageBuffer, std::size_t exeStorageSize)
    {
        GetExecutablePathReturnType result;
        result.m_pathIncludesFilename = true;

        const VQStd::string launcherPath = Internal::FindMappedModulePath(ReadWholeFile("/proc/self/maps"), LauncherModuleName);
        if (!launcherPath.empty())
        {
            // Strictly less, because the terminating zero needs a byte too: a path of 20
            // characters takes a buffer of at least 21. A launcher path that does not fit is
            // reported as such, without falling back to the executable's own path.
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

        // readlink writes no terminating zero, so one is added below, and only when the length
        // leaves room for it.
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

    // Leaves an empty string in the buffer on failure, provided it has room for one, so a partial
    // path is never left behind as the folder.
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
        // The parent is the leading part of the same text, so shortening the string in place is
        // enough: "/opt/app/bin/tool" has a parent of 12 characters, and a zero at index 12 leaves
        // "/opt/app/bin".
        const VQStd::string_view parent = IO::PathView(exeStorageBuffer, IO::PosixPathSeparator).ParentPath().Native();
        exeStorageBuffer[parent.size()] = '\0';
        return result;
    }

    IO::FixedMaxPath GetExecutableDirectory()
    {
        char buffer[IO::MaxPathLength];
        // The result code can be ignored here, since a failure leaves the buffer empty and so
        // yields an empty path.
        GetExecutableDirectory(buffer, sizeof(buffer));
        return IO::FixedMaxPath(buffer, IO::PosixPathSeparator);
    }

    IO::FixedMaxPath GetHomeDirectory(const SettingsRegistryInterface* settingsRegistry)
    {
        // A null registry means the globally registered one is asked; if there is none either, the
        // override is skipped.
        if (!settingsRegistry)
        {
            settingsRegistry = Interface<SettingsRegistryInterface>::Get();
        }
        if (settingsRegistry)
        {
            SettingsRegistryInterface::FixedValueString overridden;
            if (settingsRegistry->Get(overridden, "/Vantor/Settings/override_home_dir"))
            {
                return IO::FixedMaxPath(std::move(overridden), IO::PosixPathSeparator);
            }
        }
        // A folder past the capacity is reported by the fixed path and gives an empty path.
        if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        {
            return IO::FixedMaxPath(entry->pw_dir, IO::PosixPathSeparator);
        }
        if (const char* home = getenv("HOME"))
        {
            return IO::FixedMaxPath(home, IO::PosixPathSeparator);
        }
        return IO::FixedMaxPath();
    }

    // Offers no default: the optional is empty, and a caller has to check it before using the
    // value.
    VQStd::optional<IO::FixedMaxPath> GetDefaultAppRootPath()
    {
        return VQStd::optional<IO::FixedMaxPath>();
    }

    VQStd::optional<IO::FixedMaxPath> GetDefaultDevWriteStoragePath()
    {
        return VQStd::optional<IO::FixedMaxPath>();
    }
} // namespace VQ::Utils
