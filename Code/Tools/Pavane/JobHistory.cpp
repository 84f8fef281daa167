/*
 * Keeps one job for each pair of source file and platform, and answers selections of them as
 * copies. Record adds a job or refreshes the known one, and Forget drops the jobs under a path and
 * hands them back. Sources are stored relative to the project with forward slashes, and since
 * Covers compares plain text, callers have to pass paths in that same form.
 */
#include <JobHistory.h>
#include <ProductCatalog.h>

#include <algorithm>
#include <chrono>

namespace Pavane
{
    using VqToolsFramework::AssetSystem::JobInfo;
    using VqToolsFramework::AssetSystem::JobInfoContainer;
    using VqToolsFramework::AssetSystem::JobStatus;

    namespace
    {
        //! The one builder's id, the same in every run so that a job keeps its identity.
        const VQ::Uuid s_stageBuilder = VQ::Uuid::CreateString("{5D1C2E7A-3B48-4F6B-9C0D-7E2A1B4C8F31}");

        template<class Keep>
        JobInfoContainer Select(const JobInfoContainer& jobs, Keep keep)
        {
            JobInfoContainer selected;
            std::copy_if(jobs.begin(), jobs.end(), std::back_inserter(selected), keep);
            return selected;
        }
    } // namespace

    JobHistory::JobHistory(std::filesystem::path projectRoot)
        : m_projectRoot(std::move(projectRoot))
    {
    }

    // The returned reference points into m_jobs: use or copy it before the next Record or Forget,
    // which may move or remove the job.
    const JobInfo& JobHistory::Record(const std::filesystem::path& source, const std::string& platform, bool compiled)
    {
        const VQStd::string relative(source.lexically_relative(m_projectRoot).generic_string().c_str());
        auto job = std::find_if(m_jobs.begin(), m_jobs.end(),
            [&](const JobInfo& known) { return known.m_sourceFile == relative && known.m_platform == platform.c_str(); });
        if (job == m_jobs.end())
        {
            JobInfo created;
            created.m_sourceFile = relative;
            created.m_watchFolder = m_projectRoot.c_str();
            created.m_platform = platform.c_str();
            created.m_builderUuid = s_stageBuilder;
            created.m_jobKey = JobKey;
            // Never reused: the database keys its job rows by it, and a count falls back when jobs are forgotten.
            created.m_jobID = ++m_lastJobId;
            m_jobs.push_back(created);
            // push_back may have moved the elements, so the iterator is taken anew.
            job = m_jobs.end() - 1;
        }
        // Each run gets a new key while the job keeps its id. With both counters at 0, recording
        // one source twice and then another gives id 1 with run 1, id 1 with run 2, and id 2 with
        // run 3.
        job->m_jobRunKey = ++m_lastRunKey;
        job->m_status = compiled ? JobStatus::Completed : JobStatus::Failed;
        job->m_lastLogTime =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        job->m_errorCount = compiled ? 0 : 1;
        // A success leaves the earlier failure times alone, and 0 means no failure yet. Failing at
        // 1000, passing at 2000 and failing at 3000 leaves the first at 1000 and the last at 3000.
        if (!compiled)
        {
            job->m_lastFailLogTime = job->m_lastLogTime;
            if (job->m_firstFailLogTime == 0)
            {
                job->m_firstFailLogTime = job->m_lastLogTime;
            }
        }
        return *job;
    }

    bool JobHistory::Covers(const std::string& relativePath, bool folder, const VQStd::string& sourceFile)
    {
        const std::string source(sourceFile.c_str(), sourceFile.size());
        if (!folder)
        {
            return source == relativePath;
        }
        // The slash must follow the prefix directly: folder props covers props/a.usda but not
        // props2/a.usda. The size test also keeps the index in range. An empty folder path covers
        // every job.
        return relativePath.empty() || (source.size() > relativePath.size() && source.compare(0, relativePath.size(), relativePath) == 0 &&
                                           source[relativePath.size()] == '/');
    }

    JobInfoContainer JobHistory::Of(const std::string& relativePath, bool folder) const
    {
        return Select(m_jobs, [&](const JobInfo& job) { return Covers(relativePath, folder, job.m_sourceFile); });
    }

    JobInfoContainer JobHistory::OfSourceUuid(const VQ::Uuid& sourceUuid) const
    {
        // The id is not stored with the job but worked out again from its path on each call.
        return Select(m_jobs, [&](const JobInfo& job) { return ProductCatalog::SourceUuidOf(m_projectRoot / job.m_sourceFile.c_str(), m_projectRoot) == sourceUuid; });
    }

    JobInfoContainer JobHistory::OfKey(const std::string& jobKey) const
    {
        return Select(m_jobs, [&](const JobInfo& job) { return job.m_jobKey == jobKey.c_str(); });
    }

    JobInfoContainer JobHistory::Forget(const std::string& relativePath, bool folder)
    {
        // Copied before the erase below; both use Covers, so what is returned is exactly what is
        // removed.
        JobInfoContainer forgotten = Of(relativePath, folder);
        m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(), [&](const JobInfo& job) { return Covers(relativePath, folder, job.m_sourceFile); }),
            m_jobs.end());
        return forgotten;
    }
} // namespace Pavane
