#include <VqToolsFramework/Utilities/ToolsFileUtils.h>

#include <QStorageInfo>
#include <QString>

#include <sys/stat.h>
#include <utime.h>

namespace VqToolsFramework
{
    bool ToolsFileUtils::SetModificationTime(const char* filename, VQ::u64 modificationTime)
    {
        struct stat status;
        if (!filename || ::stat(filename, &status) != 0)
        {
            return false;
        }
        struct utimbuf times;
        times.actime = status.st_ctime;
        times.modtime = static_cast<time_t>(modificationTime);
        return ::utime(filename, &times) == 0;
    }

    bool ToolsFileUtils::GetFreeDiskSpace(const QString& path, VQ::s64& outFreeDiskSpace)
    {
        outFreeDiskSpace = QStorageInfo(path).bytesAvailable();
        return outFreeDiskSpace >= 0;
    }

    const char* AssetSystem::GetHostAssetPlatform()
    {
        return "linux";
    }
} // namespace VqToolsFramework
