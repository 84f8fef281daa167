#pragma once
// The record of one asset-processor job as the tools read and show it, and the
// state a job is in.

#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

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

    class JobInfo
    {
    public:
        VQ_TYPE_INFO(JobInfo, "{276C9DE3-0C81-4721-91FE-F7C961D28DA8}");

        JobInfo();

        //! Identifies the job (folder, source, platform, key, builder), not one run of it.
        VQ::u32 GetHash() const;

        static void Reflect(VQ::ReflectContext* context);

        VQStd::string m_sourceFile;
        VQStd::string m_watchFolder;
        VQStd::string m_platform;
        VQ::Uuid m_builderUuid;
        VQStd::string m_jobKey;
        VQ::u64 m_jobRunKey = 0;
        JobStatus m_status = JobStatus::Queued;
        VQ::s64 m_firstFailLogTime = 0;
        VQStd::string m_firstFailLogFile;
        VQ::s64 m_lastFailLogTime = 0;
        VQStd::string m_lastFailLogFile;
        VQ::s64 m_lastLogTime = 0;
        VQStd::string m_lastLogFile;
        VQ::s64 m_errorCount = 0;
        VQ::s64 m_warningCount = 0;
        VQ::s64 m_jobID = 0;
    };

    // Stored as its underlying integer.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<JobStatus>) { return VQ::VqTypeInfo<VQ::s32>::Uuid(); }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<JobStatus>) { return VQ::TypeNameString("JobStatus"); }
} // namespace VqToolsFramework::AssetSystem
