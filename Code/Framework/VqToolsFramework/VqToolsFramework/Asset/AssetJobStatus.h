#pragma once
// The state of an asset-processor job, as the tools read and show it.

#include <VqCore/base.h>

namespace VqToolsFramework::AssetSystem
{
    enum class JobStatus : VQ::s32
    {
        Any = -1, //!< Only a query filter: no status filter.
        Queued = 0,
        InProgress = 1,
        Failed = 2,
        Failed_InvalidSourceNameExceedsMaxLimit = 3,
        Completed = 4,
        Missing = 5,
    };

    //! The status's name; empty for a value outside the enumeration.
    const char* JobStatusString(JobStatus status);
} // namespace VqToolsFramework::AssetSystem
