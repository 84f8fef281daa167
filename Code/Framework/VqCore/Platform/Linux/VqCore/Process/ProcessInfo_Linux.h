#pragma once
// The readers behind QueryMemInfo, open to other status and stat files so the
// parsing can be checked against known contents.

#include <VqCore/Process/ProcessInfo.h>

namespace VQ::Process::Internal
{
    //! QueryMemInfo over the given "status" and "stat" files.
    bool QueryMemInfoFromFiles(const char* statusPath, const char* statPath, ProcessMemInfo& memInfo);
} // namespace VQ::Process::Internal
