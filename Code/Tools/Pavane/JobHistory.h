#pragma once
// The jobs the stand-in asset processor has run: one job per stage source of
// its project (the one builder turns a stage into its product), holding the
// outcome of its latest run. A source that is not a stage gets no job, as a
// file no builder takes gets none.

#include <VqToolsFramework/Asset/DazazIredizireMessages.h>

#include <filesystem>
#include <string>

namespace Pavane
{
    class JobHistory
    {
    public:
        //! The key of the one job each stage source has.
        static constexpr const char* JobKey = "Stage";

        explicit JobHistory(std::filesystem::path projectRoot);

        //! Records a run of the source's job (a file inside the project) for the platform; the job it left.
        const VqToolsFramework::AssetSystem::JobInfo& Record(const std::filesystem::path& source, const std::string& platform, bool compiled);

        //! Every job, in the order each first ran.
        const VqToolsFramework::AssetSystem::JobInfoContainer& All() const { return m_jobs; }
        //! The jobs of the source at the project-relative path, of every source under it when folder is set.
        VqToolsFramework::AssetSystem::JobInfoContainer Of(const std::string& relativePath, bool folder) const;
        //! The jobs whose source has the uuid.
        VqToolsFramework::AssetSystem::JobInfoContainer OfSourceUuid(const VQ::Uuid& sourceUuid) const;
        //! The jobs of the key.
        VqToolsFramework::AssetSystem::JobInfoContainer OfKey(const std::string& jobKey) const;
        //! Drops the jobs Of would list; what they were.
        VqToolsFramework::AssetSystem::JobInfoContainer Forget(const std::string& relativePath, bool folder);

    private:
        static bool Covers(const std::string& relativePath, bool folder, const VQStd::string& sourceFile);

        std::filesystem::path m_projectRoot;
        VqToolsFramework::AssetSystem::JobInfoContainer m_jobs;
        VQ::u64 m_lastRunKey = 0;
        VQ::s64 m_lastJobId = 0;
    };
} // namespace Pavane
