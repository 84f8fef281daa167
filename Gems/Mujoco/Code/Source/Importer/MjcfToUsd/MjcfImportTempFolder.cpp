#include <Importer/MjcfToUsd/MjcfImportTempFolder.h>
#include <Importer/Validation/SignalCleanup.h>

#include <Importer/MjcfToUsd/MjcfUtf8.h>

#include <VqCore/Debug/Report.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <system_error>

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

        void Register(const char* path)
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

        void Unregister(const char* path)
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
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            m_error = "cannot create folder " + pattern;
            return;
        }
        m_root = pattern;
        m_signalPath = pattern;
        Register(m_signalPath.c_str());
        for (const std::filesystem::path& folder : { output(), generated() })
        {
            if (!std::filesystem::create_directory(folder, code) || code)
            {
                m_error = "cannot create folder " + folder.string();
                Unregister(m_signalPath.c_str());
                std::filesystem::remove_all(m_root, code);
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
        Unregister(m_signalPath.c_str());
        std::error_code code;
        std::filesystem::remove_all(m_root, code);
        if (code)
        {
            VQ_Error("Mujoco", false, "cannot remove folder %s", m_root.string().c_str());
        }
    }
} // namespace mujoco
