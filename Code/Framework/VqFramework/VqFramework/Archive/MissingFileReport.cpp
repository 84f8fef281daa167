#include <VqFramework/Archive/MissingFileReport.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Path/Path.h>

#include <strings.h>

VQ_CVAR(int, sys_report_files_not_found_in_paks, 0, nullptr, static_cast<VQ::ConsoleFunctorFlags>(1),
    "Reports when files are searched for in paks and not found. 1 = log, 2 = warning, 3 = error");
VQ_CVAR(int, vq_archive_zip_directory_cache_verbosity, 0, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Sets the verbosity level for zip directory cache operations\n>=1 - Turns on verbose logging of all operations");

namespace VQ::IO::Internal
{
    bool IsZipDirCacheVerbose()
    {
        return static_cast<int>(vq_archive_zip_directory_cache_verbosity) != 0 && Debug::ITrace::Instance().GetTraceLogLevel() >= 3;
    }

    // The level-of-detail rule and the exclusion file tags need the asset catalog and the
    // exclude-file component; without them every missing file goes on to be reported.
    void ReportFileMissingFromArchive(const char* path)
    {
        const int level = sys_report_files_not_found_in_paks;
        if (level == 0 || !path)
        {
            return;
        }
        const PathView extension = PathView(path).Extension();
        if (strcasecmp(FixedMaxPath(extension).c_str(), ".cgfm") == 0)
        {
            return;
        }
        VqFramework::MissingAssetNotificationBus::Broadcast(&VqFramework::MissingAssetNotifications::FileMissing, path);
        if (level == 1)
        {
            if (Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
            {
                VQ_Printf("Archive", "Missing from bundle: %s", path);
            }
        }
        else if (level == 2)
        {
            VQ_Warning("Archive", false, "Missing from bundle: %s", path);
        }
        else
        {
            VQ_Error("Archive", false, "Missing from bundle: %s", path);
        }
    }
} // namespace VQ::IO::Internal
