#pragma once
// The asset processor's jobs: their list by source, asset or job key, the
// folded status of one job key, and a job's log. One handler; failures carry
// no text (the handler reports them itself).

#include <VqToolsFramework/Asset/AssetJobInfo.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VqToolsFramework::AssetSystem
{
    using JobInfoContainer = VQStd::vector<JobInfo>;

    class AssetSystemJobRequest : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using MutexType = std::recursive_mutex;
        static constexpr bool DispatchWithoutLock = true;

        virtual ~AssetSystemJobRequest() = default;

        virtual VQ::Outcome<JobInfoContainer, void> GetAssetJobsInfo(const VQStd::string& searchTerm, bool escalateJobs) = 0;
        virtual VQ::Outcome<JobInfoContainer, void> GetAssetJobsInfoByAssetID(
            const VQ::Data::AssetId& assetId, bool escalateJobs, bool requireFencing) = 0;
        virtual VQ::Outcome<JobInfoContainer, void> GetAssetJobsInfoByJobKey(const VQStd::string& jobKey, bool escalateJobs) = 0;
        //! Missing without jobs; else the first Queued or Failed job, else InProgress if any job is, else Completed.
        virtual VQ::Outcome<JobStatus, void> GetAssetJobsStatusByJobKey(const VQStd::string& jobKey, bool escalateJobs) = 0;
        virtual VQ::Outcome<VQStd::string, void> GetJobLog(VQ::u64 jobRunKey) = 0;
    };

    using AssetSystemJobRequestBus = VQ::EBus<AssetSystemJobRequest>;
} // namespace VqToolsFramework::AssetSystem
