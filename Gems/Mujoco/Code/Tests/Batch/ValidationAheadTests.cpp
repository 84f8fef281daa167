// Validation ahead of the conversion: each model's outcome is its own, in the
// batch's order, whatever was validated meanwhile; validation goes on while
// outcomes wait to be taken; a batch that stops early leaves nothing running.

#include <Importer/Batch/ValidationAhead.h>

#include <Common/TempFolder.h>
#include <Support/StressDuration.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <set>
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

    //! The names of the files in the folder that were opened, as they are
    //! opened, until `count` different ones were or the time is up.
    std::set<std::string> FilesOpened(int watch, std::size_t count, std::chrono::seconds within)
    {
        std::set<std::string> opened;
        const auto deadline = std::chrono::steady_clock::now() + within;
        alignas(inotify_event) char buffer[4096];
        while (opened.size() < count && std::chrono::steady_clock::now() < deadline)
        {
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
            {
                continue;
            }
            const ssize_t got = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                {
                    opened.insert(event->name);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opened;
    }

    TEST(ValidationAheadTest, ValidationGoesOnWhileOutcomesWaitToBeTaken)
    {
        MujocoTest::TempFolder folder;
        std::vector<std::string> files;
        std::set<std::string> names;
        for (int i = 0; i < 6; ++i)
        {
            const std::string name = "model" + std::to_string(i) + ".xml";
            files.push_back(folder.Write(name, "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>"));
            names.insert(name);
        }
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, folder.Path().c_str(), IN_OPEN), 0);

        Mujoco::ValidationAhead validations(files);
        // Nothing is taken until MuJoCo has read every model.
        EXPECT_EQ(FilesOpened(watch, names.size(), std::chrono::seconds(30)), names);
        ::close(watch);
        for (std::size_t i = 0; i < files.size(); ++i)
        {
            const mujoco::MjcfValidation outcome = validations.Take(i);
            EXPECT_TRUE(outcome.compiled) << i << ": " << outcome.message.toStdString();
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
