/*
 * Replays short scripts of recorded and forgotten jobs, checks that the ids left are distinct,
 * then has the database writer store those jobs. Each case begins with an emptied folder, so no
 * database of the case before is met.
 */
#include <AssetDatabaseWriter.h>
#include <JobHistory.h>
#include <ProductCatalog.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace
{
    namespace fs = std::filesystem;

    TEST(PavaneJobHistory, AJobRecordedAfterOthersWereForgottenHasAnIdOfItsOwn)
    {
        // Each step records the named source's job, or forgets it when the name starts with '-'.
        struct Case
        {
            std::vector<std::string> m_steps;
            // Recorded sources minus forgotten ones: the second case records five and forgets two,
            // which leaves 3.
            std::size_t m_jobsLeft;
        };
        // An id taken from the number of jobs kept would repeat in the first case: with a as 1 and
        // b as 2, forgetting a leaves one job, and c would be given 2 again.
        const std::vector<Case> cases = {
            { { "a.usda", "b.usda", "-a.usda", "c.usda" }, 2 },
            { { "a.usda", "b.usda", "c.usda", "-b.usda", "d.usda", "-d.usda", "e.usda" }, 3 },
            { { "Sub/a.usda", "b.usda", "-Sub", "c.usda" }, 2 },
        };
        const fs::path root = fs::temp_directory_path() / ("pavane_jobs_" + std::to_string(getpid()));
        for (const Case& c : cases)
        {
            const std::vector<std::string>& steps = c.m_steps;
            SCOPED_TRACE(steps.back());
            std::error_code error;
            fs::remove_all(root, error);
            fs::create_directories(root / "Cache");
            const fs::path project = root / "Robots";
            Pavane::JobHistory jobs(project);
            for (const std::string& step : steps)
            {
                if (step[0] == '-')
                {
                    const std::string forgotten = step.substr(1);
                    // A name without a dot is forgotten as a folder, so "-Sub" drops Sub/a.usda,
                    // while "-a.usda" drops that one source.
                    jobs.Forget(forgotten, forgotten.find('.') == std::string::npos);
                }
                else
                {
                    jobs.Record(project / step, "pc", false);
                }
            }
            std::set<VQ::s64> ids;
            for (const auto& job : jobs.All())
            {
                EXPECT_TRUE(ids.insert(job.m_jobID).second) << "job id " << job.m_jobID << " given twice, the second to " << job.m_sourceFile.c_str();
            }
            // Without the count, a history that kept no job at all would pass the loop above.
            EXPECT_EQ(jobs.All().size(), c.m_jobsLeft);

            // The database keys its job rows by that id: every job is written.
            Pavane::AssetDatabaseWriter database(root / "Cache", project);
            std::string reason;
            ASSERT_TRUE(database.Open(reason)) << reason;
            EXPECT_TRUE(database.Write(jobs.All(), Pavane::ProductCatalog(root / "Cache")));
        }
        std::error_code error;
        fs::remove_all(root, error);
    }
} // namespace
