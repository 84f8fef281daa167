#pragma once
// Small file-system helpers of the tools, and the asset platform of the host.

#include <VqCore/base.h>

namespace VqToolsFramework
{
    namespace ToolsFileUtils
    {
        //! Sets the modification time (seconds since the epoch); the access time becomes the status-change time.
        bool SetModificationTime(const char* filename, VQ::u64 modificationTime);
        //! The bytes available to the caller on the path's volume; false when the volume cannot be told.
        bool GetFreeDiskSpace(const char* path, VQ::s64& outFreeDiskSpace);
    } // namespace ToolsFileUtils

    namespace AssetSystem
    {
        //! The asset platform of the host the tools run on.
        const char* GetHostAssetPlatform();
    } // namespace AssetSystem
} // namespace VqToolsFramework
