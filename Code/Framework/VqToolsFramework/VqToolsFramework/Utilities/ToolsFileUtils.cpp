/*
 * Wraps the POSIX stat, utime and statvfs calls so that a failed call comes back as false, and
 * names the host's asset platform.
 */
#include <VqToolsFramework/Utilities/ToolsFileUtils.h>

#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <utime.h>

namespace VqToolsFramework
{
    bool ToolsFileUtils::SetModificationTime(const char* filename, VQ::u64 modificationTime)
    {
        // A time beyond the signed range of time_t would wrap to a date before 1970 and be reported as set.
        if (modificationTime > static_cast<VQ::u64>(std::numeric_limits<time_t>::max()))
        {
            return false;
        }
        struct stat status;
        // utime writes both times at once, so the status is read first to supply the access time;
        // a null name or a failed stat leaves the file untouched.
        if (!filename || ::stat(filename, &status) != 0)
        {
            return false;
        }
        struct utimbuf times;
        times.actime = status.st_ctime;
        times.modtime = static_cast<time_t>(modificationTime);
        return ::utime(filename, &times) == 0;
    }

    bool ToolsFileUtils::GetFreeDiskSpace(const char* path, VQ::s64& outFreeDiskSpace)
    {
        struct statvfs volume;
        if (!path || ::statvfs(path, &volume) != 0)
        {
            // Tells failure from a full volume, which gives 0 and true.
            outFreeDiskSpace = -1;
            return false;
        }
        // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 give 4096000.
        outFreeDiskSpace = static_cast<VQ::s64>(volume.f_bavail) * static_cast<VQ::s64>(volume.f_frsize);
        return outFreeDiskSpace >= 0;
    }

    const char* AssetSystem::GetHostAssetPlatform()
    {
        return "linux";
    }
} // namespace VqToolsFramework
