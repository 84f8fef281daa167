#include <Importer/MjcfToUsd/MjcfImportTempFolder.h>
#include <Importer/Validation/SignalCleanup.h>

#include <Importer/MjcfToUsd/Common/MjcfFileCopy.h>
#include <Importer/MjcfToUsd/Common/MjcfUtf8.h>

#include <VqCore/Debug/Report.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace mujoco
{
    namespace
    {
        //! Bytes of the model name kept in the folder's name: the folder and
        //! what the import writes below it must stay far from the longest
        //! path the system takes, however long the model's name.
        constexpr std::size_t MaxNameBytes = 64;

        // The folders of the imports under way, for the signal handler: fixed
        // slots of C strings, so that it reads them without a lock or an
        // allocation.
        constexpr int MaxLiveFolders = 32;
        std::atomic<const char*> g_liveFolders[MaxLiveFolders];

        //! Removes everything below the open folder, then closes it; only
        //! system calls, so that it may run in a signal handler. The folder
        //! is the import's own, a few levels deep: deeper levels are left.
        void RemoveContents(int folder, int depth)
        {
            alignas(8) char buffer[2048];
            for (;;)
            {
                const long read = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
                if (read <= 0)
                {
                    break;
                }
                bool removed = false;
                for (long at = 0; at < read;)
                {
                    const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                    at += entry->d_reclen;
                    const char* name = entry->d_name;
                    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    {
                        continue;
                    }
                    if (::unlinkat(folder, name, 0) == 0)
                    {
                        removed = true;
                        continue;
                    }
                    if (depth > 0)
                    {
                        const int child = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                        if (child >= 0)
                        {
                            RemoveContents(child, depth - 1);
                            removed = ::unlinkat(folder, name, AT_REMOVEDIR) == 0 || removed;
                        }
                    }
                }
                if (removed)
                {
                    // Entries moved under the directory's read position: read it again from the start.
                    ::lseek(folder, 0, SEEK_SET);
                }
            }
            ::close(folder);
        }

        void RemoveLiveFolders()
        {
            for (std::atomic<const char*>& slot : g_liveFolders)
            {
                if (const char* path = slot.exchange(nullptr))
                {
                    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (folder >= 0)
                    {
                        RemoveContents(folder, 16);
                    }
                    ::rmdir(path);
                }
            }
        }

    } // namespace

    void removeFolderOnSignal(const char* path)
    {
        AddSignalCleanup(RemoveLiveFolders);
        for (std::atomic<const char*>& slot : g_liveFolders)
        {
            const char* empty = nullptr;
            if (slot.compare_exchange_strong(empty, path))
            {
                return;
            }
        }
        // More imports at once than slots: this one is removed by its destructor only.
    }

    void keepFolderOnSignal(const char* path)
    {
        for (std::atomic<const char*>& slot : g_liveFolders)
        {
            const char* expected = path;
            if (slot.compare_exchange_strong(expected, nullptr))
            {
                return;
            }
        }
    }

    namespace
    {
        //! For the tests that stop a run while it removes a folder: with
        //! VQ_MUJOCO_SLOW_REMOVAL_MS="<n>" in the environment each entry of
        //! the folder is followed by a pause of n milliseconds, so that a
        //! signal can be sent while the rest is still there.
        void removalPause()
        {
            static const long pause = []() {
                long parsed = 0;
                const char* text = std::getenv("VQ_MUJOCO_SLOW_REMOVAL_MS");
                if (text == nullptr || std::from_chars(text, text + std::strlen(text), parsed).ec != std::errc() || parsed < 0)
                {
                    return 0L;
                }
                return parsed;
            }();
            if (pause > 0)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            }
        }
    } // namespace

    bool removeRegisteredFolder(const std::filesystem::path& folder, const char* signalPath, std::error_code& code)
    {
        std::vector<std::filesystem::path> entries;
        for (std::filesystem::directory_iterator entry(folder, code), end; !code && entry != end; entry.increment(code))
        {
            entries.push_back(entry->path());
        }
        for (const std::filesystem::path& entry : entries)
        {
            std::error_code ignored;
            std::filesystem::remove_all(entry, ignored);
            removalPause();
        }
        // Whatever is left (or could not be listed) goes now, or its error is the answer.
        code.clear();
        std::filesystem::remove_all(folder, code);
        keepFolderOnSignal(signalPath);
        return !code;
    }

    namespace
    {
        //! The name of the marker that tells whose a temporary folder is.
        constexpr const char* OwnerFileName = "owner";

        //! A folder without its marker that is older than this is nobody's: a
        //! run writes the marker right after it made the folder.
        constexpr auto UnmarkedAge = std::chrono::minutes(10);

        //! The process's start time in clock ticks since boot, as /proc gives
        //! it; with the process id it names one process, even after the id
        //! has been handed to another.
        std::optional<std::uint64_t> processStart(std::int64_t pid)
        {
            char digits[32];
            const char* end = std::to_chars(digits, digits + sizeof digits, pid).ptr;
            const std::string statPath = "/proc/" + std::string(static_cast<const char*>(digits), end) + "/stat";
            std::ifstream in(statPath, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The second field (the command) may hold blanks and parentheses: the fields after it follow the last ')'.
            const std::size_t close = text.rfind(')');
            if (close == std::string::npos)
            {
                return std::nullopt;
            }
            std::size_t at = close + 1;
            // Field 22 is the start time; the one after ')' is field 3.
            for (int field = 3; field < 22 && at != std::string::npos; ++field)
            {
                at = text.find(' ', at + 1);
            }
            if (at == std::string::npos)
            {
                return std::nullopt;
            }
            std::uint64_t start = 0;
            const char* first = text.data() + at + 1;
            if (std::from_chars(first, text.data() + text.size(), start).ec != std::errc())
            {
                return std::nullopt;
            }
            return start;
        }

        std::string ownerText()
        {
            const std::int64_t pid = ::getpid();
            char digits[32];
            std::string text(digits, std::to_chars(digits, digits + sizeof digits, pid).ptr);
            text += ' ';
            text.append(digits, std::to_chars(digits, digits + sizeof digits, processStart(pid).value_or(0)).ptr);
            text += '\n';
            return text;
        }

        //! Whether the process named by the marker's text ("<pid> <start>") is still running.
        bool ownerAlive(const std::string& text)
        {
            std::int64_t pid = 0;
            std::uint64_t start = 0;
            const char* at = text.data();
            const char* end = text.data() + text.size();
            const auto pidRead = std::from_chars(at, end, pid);
            if (pidRead.ec != std::errc() || pid <= 0 || pidRead.ptr == end)
            {
                // Unreadable: not ours to judge, so left alone.
                return true;
            }
            if (std::from_chars(pidRead.ptr + 1, end, start).ec != std::errc())
            {
                return true;
            }
            const std::optional<std::uint64_t> running = processStart(pid);
            return running && (start == 0 || *running == start);
        }

        //! Removes the temporary folders of this user's runs that have ended
        //! without removing them (a run killed by SIGKILL, or by the machine
        //! going down): each holds a marker with its owner's process, and a
        //! folder whose owner still runs is never touched.
        void reclaimDeadRunsFolders(const std::filesystem::path& temp)
        {
            std::error_code code;
            for (std::filesystem::directory_iterator entry(temp, code), end; !code && entry != end; entry.increment(code))
            {
                const std::string name = entry->path().filename().string();
                struct stat status{};
                if (name.rfind("MorvaStudio_", 0) != 0 || ::lstat(entry->path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
                    status.st_uid != ::geteuid())
                {
                    continue;
                }
                std::ifstream marker(entry->path() / OwnerFileName, std::ios::binary);
                bool dead = false;
                if (marker)
                {
                    std::string text((std::istreambuf_iterator<char>(marker)), std::istreambuf_iterator<char>());
                    dead = !ownerAlive(text);
                }
                else
                {
                    const auto modified = std::chrono::system_clock::from_time_t(status.st_mtime);
                    dead = std::chrono::system_clock::now() - modified > UnmarkedAge;
                }
                if (dead)
                {
                    std::error_code ignored;
                    std::filesystem::remove_all(entry->path(), ignored);
                }
            }
        }
    } // namespace

    ImportTempFolder::ImportTempFolder(const std::string& modelName)
    {
        std::error_code code;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(code);
        std::string pattern = (temp / ("MorvaStudio_" + fileNameWithin(modelName, MaxNameBytes) + "_XXXXXX")).string();
        // Without a temporary directory the pattern would be relative to the working folder.
        if (code)
        {
            m_error = "cannot find the temporary directory: " + code.message();
            return;
        }
        static std::once_flag reclaimed;
        std::call_once(reclaimed, [&temp]() { reclaimDeadRunsFolders(temp); });
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            m_error = "cannot create folder " + pattern;
            return;
        }
        m_root = pattern;
        m_signalPath = pattern;
        removeFolderOnSignal(m_signalPath.c_str());
        {
            std::string failure;
            const std::string owner = ownerText();
            if (!writeFileWhole(m_root / OwnerFileName, owner.data(), owner.size(), false, failure))
            {
                m_error = failure;
                removeRegisteredFolder(m_root, m_signalPath.c_str(), code);
                m_root.clear();
                return;
            }
        }
        for (const std::filesystem::path& folder : { output(), generated() })
        {
            if (!std::filesystem::create_directory(folder, code) || code)
            {
                m_error = "cannot create folder " + folder.string();
                removeRegisteredFolder(m_root, m_signalPath.c_str(), code);
                m_root.clear();
                return;
            }
        }
    }

    ImportTempFolder::~ImportTempFolder()
    {
        if (m_root.empty())
        {
            return;
        }
        // Left to the signal handler until it is gone: a signal that comes
        // while the folder is being removed still removes the rest.
        std::error_code code;
        if (!removeRegisteredFolder(m_root, m_signalPath.c_str(), code))
        {
            VQ_Error("Mujoco", false, "cannot remove folder %s", m_root.string().c_str());
        }
    }
} // namespace mujoco
