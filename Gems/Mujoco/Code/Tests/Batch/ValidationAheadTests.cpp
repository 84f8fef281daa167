// Validation ahead of the conversion: each model's outcome is its own, in the
// batch's order, whatever was validated meanwhile; a batch that stops early
// leaves nothing running.

#include <Importer/Batch/ValidationAhead.h>

#include <Common/TempFolder.h>
#include <Support/StressDuration.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    TEST(ValidationAheadTest, EachModelGetsItsOwnOutcomeInBatchOrder)
    {
        MujocoTest::TempFolder folder;
        const std::string good = folder.Write("good.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        const std::string broken = folder.Write("broken.xml", "<mujoco><worldbody><gem/></worldbody></mujoco>");
        const std::string other = folder.Write("other.xml", "<mujoco><worldbody><geom type=\"nothing\"/></worldbody></mujoco>");
        struct Case
        {
            std::string file;
            bool compiled;
            const char* message; // part of MuJoCo's message when refused
        };
        // More empty paths in a row than models are validated ahead.
        const std::vector<Case> cases = {
            {good, true, ""}, {"", false, ""}, {broken, false, "'gem'"}, {good, true, ""}, {"", false, ""}, {"", false, ""},
            {"", false, ""}, {"", false, ""}, {other, false, "nothing"}, {good, true, ""},
        };
        std::vector<std::string> files;
        for (const Case& c : cases)
        {
            files.push_back(c.file);
        }
        Mujoco::ValidationAhead validations(files);
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            if (cases[i].file.empty())
            {
                continue; // the batch skips empty paths and never asks for them
            }
            const mujoco::MjcfValidation outcome = validations.Take(i);
            EXPECT_EQ(outcome.compiled, cases[i].compiled) << i << ": " << outcome.message.toStdString();
            if (cases[i].compiled)
            {
                EXPECT_TRUE(outcome.message.isEmpty()) << i;
            }
            else
            {
                EXPECT_NE(outcome.message.toStdString().find(cases[i].message), std::string::npos)
                    << i << ": " << outcome.message.toStdString();
            }
        }
    }

    TEST(ValidationAheadTest, ABatchThatStopsEarlyEndsTheValidations)
    {
        MujocoTest::TempFolder folder;
        const std::string good = folder.Write("good.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        {
            Mujoco::ValidationAhead validations(std::vector<std::string>(100, good));
            EXPECT_TRUE(validations.Take(0).compiled);
        }
        // Validations from here on are this thread's own again.
        EXPECT_TRUE(mujoco::validateMJCF(good).compiled);
    }

    // Batch after batch for the stress duration, accepted and refused models
    // mixed with empty paths, every third batch given up part-way: each outcome
    // taken is its own model's, and giving up never waits for the rest.
    TEST(ValidationAheadTest, BatchAfterBatchEachOutcomeTakenIsItsOwnModels)
    {
        MujocoTest::TempFolder folder;
        const std::string good = folder.Write("good.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        const std::string broken = folder.Write("broken.xml", "<mujoco><worldbody><gem/></worldbody></mujoco>");
        constexpr std::size_t Models = 12;
        const VqTest::StressClock clock;
        for (std::size_t round = 0; round == 0 || clock.Running(); ++round)
        {
            std::vector<std::string> files;
            for (std::size_t i = 0; i < Models; ++i)
            {
                const std::size_t kind = (i + round) % 4;
                files.push_back(kind == 0 ? std::string() : kind == 1 ? broken : good);
            }
            const std::size_t taken = round % 3 == 2 ? Models / 3 : Models;
            Mujoco::ValidationAhead validations(files);
            for (std::size_t i = 0; i < taken; ++i)
            {
                if (files[i].empty())
                {
                    continue;
                }
                const mujoco::MjcfValidation outcome = validations.Take(i);
                ASSERT_EQ(outcome.compiled, files[i] == good) << "round " << round << " model " << i << ": " << outcome.message.toStdString();
                if (!outcome.compiled)
                {
                    ASSERT_NE(outcome.message.toStdString().find("'gem'"), std::string::npos) << outcome.message.toStdString();
                }
            }
        }
        EXPECT_TRUE(mujoco::validateMJCF(good).compiled);
    }
} // namespace
