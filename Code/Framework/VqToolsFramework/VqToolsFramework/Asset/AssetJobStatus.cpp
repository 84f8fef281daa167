/*
 * Turns a job state into fixed text through a switch without a default, so that a compiler can
 * warn when a new enumerator has no case.
 */
#include <VqToolsFramework/Asset/AssetJobStatus.h>

namespace VqToolsFramework::AssetSystem
{
    const char* JobStatusString(JobStatus status)
    {
        switch (status)
        {
        case JobStatus::Any:
            return "Any";
        case JobStatus::Queued:
            return "Queued";
        case JobStatus::InProgress:
            return "InProgress";
        case JobStatus::Failed:
            return "Failed";
        case JobStatus::Failed_InvalidSourceNameExceedsMaxLimit:
            return "Failed_InvalidSourceNameExceedsMaxLimit";
        case JobStatus::Completed:
            return "Completed";
        case JobStatus::Missing:
            return "Missing";
        }
        // Reached by a number cast to the enum, such as 9; the caller still gets a valid C string.
        return "";
    }
} // namespace VqToolsFramework::AssetSystem
