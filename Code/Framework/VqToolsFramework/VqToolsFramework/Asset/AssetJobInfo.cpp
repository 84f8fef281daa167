/*
 * Gives job records their status text, a hash that identifies the job, and the field table by
 * which they are serialized. The hash is built from the descriptive fields alone, so status, log
 * and count changes leave it as it was. The run key is drawn when a record is constructed and
 * replaced when a stored record is read into it.
 */
#include <VqToolsFramework/Asset/AssetJobInfo.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdlib>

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
        return "";
    }

    // This initializer takes the place of the zero default in the class. std::rand repeats its
    // sequence for the same seed, so the key is not guaranteed to be unique.
    JobInfo::JobInfo()
        : m_jobRunKey(static_cast<VQ::u64>(std::rand()))
    {
    }

    VQ::u32 JobInfo::GetHash() const
    {
        // The order of the parts is part of the result: joining them differently changes the
        // hashes. At 32 bits, equal hashes do not prove that two records are the same job.
        VQStd::string identity = m_watchFolder + m_sourceFile + m_platform + m_jobKey + m_builderUuid.ToString<VQStd::string>();
        return static_cast<VQ::u32>(VQ::Crc32(identity.data(), identity.size(), true));
    }

    void JobInfo::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The quoted names are the keys of the stored data, so renaming one cuts it off from
            // data already written under the old name.
            serialize->Class<JobInfo>()
                ->Version(4)
                ->Field("sourceFile", &JobInfo::m_sourceFile)
                ->Field("platform", &JobInfo::m_platform)
                ->Field("builderUuid", &JobInfo::m_builderUuid)
                ->Field("jobKey", &JobInfo::m_jobKey)
                ->Field("jobRunKey", &JobInfo::m_jobRunKey)
                ->Field("status", &JobInfo::m_status)
                ->Field("firstFailLogTime", &JobInfo::m_firstFailLogTime)
                ->Field("firstFailLogFile", &JobInfo::m_firstFailLogFile)
                ->Field("lastFailLogTime", &JobInfo::m_lastFailLogTime)
                ->Field("lastFailLogFile", &JobInfo::m_lastFailLogFile)
                ->Field("lastLogTime", &JobInfo::m_lastLogTime)
                ->Field("lastLogFile", &JobInfo::m_lastLogFile)
                ->Field("jobID", &JobInfo::m_jobID)
                ->Field("watchFolder", &JobInfo::m_watchFolder)
                ->Field("errorCount", &JobInfo::m_errorCount)
                ->Field("warningCount", &JobInfo::m_warningCount);
        }
    }
} // namespace VqToolsFramework::AssetSystem
