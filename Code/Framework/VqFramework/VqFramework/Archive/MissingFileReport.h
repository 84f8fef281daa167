#pragma once
// Reports a file that the archive looked for in the mounted packs and did not
// find, at the level the console variable sys_report_files_not_found_in_paks
// selects (0 off, 1 log, 2 warning, 3 error), and tells the missing-asset
// listeners.

#include <VqCore/EBus/EBus.h>

namespace VqFramework
{
    class MissingAssetNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~MissingAssetNotifications() = default;
        virtual void FileMissing(const char* filePath) = 0;
    };
    using MissingAssetNotificationBus = VQ::EBus<MissingAssetNotifications>;
} // namespace VqFramework

namespace VQ::IO::Internal
{
    void ReportFileMissingFromArchive(const char* path);
    //! vq_archive_zip_directory_cache_verbosity is set and the trace log level is 3 or more.
    bool IsZipDirCacheVerbose();
} // namespace VQ::IO::Internal
