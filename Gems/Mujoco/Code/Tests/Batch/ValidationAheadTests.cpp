// Validation ahead of the conversion: each model's outcome is its own, in the
// batch's order, whatever was validated meanwhile and on whichever worker;
// validation goes on while outcomes wait to be taken; a batch validates on as
// many workers as allowed; a batch that stops early waits for no validation
// and leaves nothing running.

#include <Importer/Batch/ValidationAhead.h>

#include <Common/TempFolder.h>
#include <Support/ChildProcesses.h>
#include <Support/StressDuration.h>
#include <Tests/Support/RefusedThreads.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <set>
#include <system_error>
#include <thread>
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
        // One worker, and several that take the models in turns.
        for (const std::size_t workers : { std::size_t(1), std::size_t(3) })
        {
            Mujoco::ValidationAhead validations(files, workers);
            EXPECT_EQ(validations.Workers(), workers);
            for (std::size_t i = 0; i < cases.size(); ++i)
            {
                if (cases[i].file.empty())
                {
                    continue; // the batch skips empty paths and never asks for them
                }
                const mujoco::MjcfValidation outcome = validations.Take(i);
                EXPECT_EQ(outcome.compiled, cases[i].compiled) << workers << " workers, " << i << ": " << outcome.message.toStdString();
                if (cases[i].compiled)
                {
                    EXPECT_TRUE(outcome.message.isEmpty()) << i;
                }
                else
                {
                    EXPECT_NE(outcome.message.toStdString().find(cases[i].message), std::string::npos)
                        << workers << " workers, " << i << ": " << outcome.message.toStdString();
                }
            }
        }
    }

    //! The validators (node running MjcfValidator.mjs, or the lanes of
    //! ValidatorLanes.mjs) this process has started and that run.
    std::size_t ValidatorsOfThisProcess()
    {
        const std::vector<pid_t> children = VqTest::ChildrenOf();
        return static_cast<std::size_t>(std::count_if(children.begin(), children.end(), [](pid_t child) {
            const std::string command = VqTest::CommandLineOf(child);
            return command.find("MjcfValidator.mjs") != std::string::npos || command.find("ValidatorLanes.mjs") != std::string::npos;
        }));
    }

    std::set<std::string> FilesOpened(int watch, std::size_t count, std::chrono::seconds within);

    TEST(ValidationAheadTest, ABatchValidatesOnAsManyWorkersAsAllowedAndNoMoreThanModels)
    {
        MujocoTest::TempFolder folder;
        std::vector<std::string> files;
        for (int i = 0; i < 6; ++i)
        {
            files.push_back(folder.Write("model" + std::to_string(i) + ".xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>"));
        }
        EXPECT_EQ(Mujoco::ValidationAhead({ files[0], "", files[1] }, 8).Workers(), 2u);
        EXPECT_EQ(Mujoco::ValidationAhead({ "", "" }, 8).Workers(), 1u);
        EXPECT_EQ(Mujoco::ValidationAhead(files, 0).Workers(), 1u);
        EXPECT_EQ(Mujoco::ValidationAhead(std::vector<std::string>(40, files[0]), 100).Workers(), Mujoco::ValidationAhead::MostWorkers);

        Mujoco::ValidationAhead validations(files, 4);
        for (std::size_t i = 0; i < files.size(); ++i)
        {
            EXPECT_TRUE(validations.Take(i).compiled) << i;
        }
    }

    // Four workers validate four models at once, on two processes: the shared
    // worker's and the one whose lanes serve the three others, which compiles
    // MuJoCo's module once for them.
    TEST(ValidationAheadTest, WorkersBeyondTheSharedOneAreLanesOfOneProcessAllBusyAtOnce)
    {
        MujocoTest::TempFolder folder;
        // Flex grids that MuJoCo compiles for minutes: each worker takes one
        // and sends the next ahead, so the first four are under way at once.
        std::vector<std::string> files;
        std::set<std::string> firstFour;
        for (int i = 0; i < 8; ++i)
        {
            const std::string name = "slow" + std::to_string(i) + ".xml";
            files.push_back(folder.Write(
                name, "<mujoco><worldbody><flexcomp name=\"f\" type=\"grid\" count=\"60 60 1\" spacing=\".01 .01 .01\" dim=\"2\"/></worldbody></mujoco>"));
        }
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, folder.Path().c_str(), IN_OPEN), 0);
        const auto started = std::chrono::steady_clock::now();
        {
            Mujoco::ValidationAhead validations(files, 4);
            ASSERT_EQ(validations.Workers(), 4u);
            // Models 0, 2, 4 and 6 are each a worker's first: all opened while
            // none of them could have been answered.
            const std::set<std::string> opened = FilesOpened(watch, 4, std::chrono::seconds(30));
            EXPECT_EQ(opened, (std::set<std::string>{ "slow0.xml", "slow2.xml", "slow4.xml", "slow6.xml" }));
            EXPECT_EQ(ValidatorsOfThisProcess(), 2u);
            std::size_t lanes = 0;
            for (const pid_t child : VqTest::ChildrenOf())
            {
                const std::string command = VqTest::CommandLineOf(child);
                if (command.find("ValidatorLanes.mjs") != std::string::npos)
                {
                    ++lanes;
                    EXPECT_NE(command.find(std::string("ValidatorLanes.mjs") + '\0' + "3" + '\0'), std::string::npos) << command;
                }
            }
            EXPECT_EQ(lanes, 1u);
        }
        ::close(watch);
        // Given up with every lane busy: nothing waits for MuJoCo, nothing runs on.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(40));
        EXPECT_EQ(ValidatorsOfThisProcess(), 0u);
        EXPECT_TRUE(mujoco::validateMJCF(folder.Write("good.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>")).compiled);
    }

    TEST(ValidationAheadTest, TheSettingCapsTheWorkersOfABatch)
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        ASSERT_EQ(0, ::sched_getaffinity(0, sizeof allowed, &allowed));
        const std::size_t cores = std::min<std::size_t>(CPU_COUNT(&allowed), Mujoco::ValidationAhead::MostWorkers);
        struct Case
        {
            const char* text; // the setting as --regset gives it; null: unset
            std::size_t workers;
        };
        // A cap on the cores: a setting above them gives them all.
        const Case cases[] = { { nullptr, cores }, { "1", 1 }, { "2", std::min<std::size_t>(2, cores) }, { "0", cores }, { "-3", cores },
                               { "1000", cores }, { "two", cores }, { "2.5", cores } };
        for (const Case& c : cases)
        {
            VqFrameworkTest::ScopedSettingsRegistry registry;
            if (c.text != nullptr)
            {
                const std::string text(c.text);
                std::int64_t whole = 0;
                const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
                if (error == std::errc() && end == text.data() + text.size())
                {
                    registry->Set(Mujoco::ValidationAhead::WorkersSetting, static_cast<VQ::s64>(whole));
                }
                else
                {
                    registry->Set(Mujoco::ValidationAhead::WorkersSetting, c.text);
                }
            }
            EXPECT_EQ(Mujoco::ValidationAhead::WorkersAllowed(), c.workers) << (c.text ? c.text : "unset");
        }
    }

    // The system may refuse a batch's threads halfway: the ones that started
    // validate every model, and a batch with none fails with the refusal.
    TEST(ValidationAheadTest, ABatchWhoseThreadsTheSystemRefusesValidatesOnThoseThatStarted)
    {
        // A fresh process: a forked copy would share the running MuJoCo processes of this one.
        const std::string style = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        MujocoTest::TempFolder folder;
        const std::vector<std::string> files(3, folder.Write("good.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>"));
        for (const unsigned allowed : { 0u, 1u, 2u })
        {
            const auto run = [&]()
            {
                // MuJoCo runs, and so does the thread that starts its processes, before any thread is refused.
                if (!mujoco::validateMJCF(files[0]).compiled)
                {
                    std::_Exit(7);
                }
                if (!VqTest::RefuseThreadsAfter(allowed))
                {
                    std::_Exit(6);
                }
                try
                {
                    Mujoco::ValidationAhead validations(files, 3);
                    if (allowed == 0 || validations.Workers() != allowed)
                    {
                        std::_Exit(3);
                    }
                    for (std::size_t i = 0; i < files.size(); ++i)
                    {
                        if (!validations.Take(i).compiled)
                        {
                            std::_Exit(4);
                        }
                    }
                }
                catch (const std::system_error&)
                {
                    std::_Exit(allowed == 0 ? 0 : 5);
                }
                std::_Exit(0);
            };
            EXPECT_EXIT(run(), testing::ExitedWithCode(0), "")
                << allowed << " threads allowed; 3: not as many workers as threads, 4: a model not validated, 5: the batch failed, 6: "
                   "threads could not be refused, 7: MuJoCo did not run";
        }
        GTEST_FLAG_SET(death_test_style, style);
    }

    // The batch's first failure ends it at once: validations under way of the
    // models after it, which nobody takes, are not waited for, on any worker.
    TEST(ValidationAheadTest, ABatchThatStopsEarlyWaitsForNoValidationUnderWay)
    {
        MujocoTest::TempFolder folder;
        const std::string good = folder.Write("good.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        // A flex grid that MuJoCo compiles for minutes.
        const std::string slow = folder.Write(
            "slow.xml", "<mujoco><worldbody><flexcomp name=\"f\" type=\"grid\" count=\"60 60 1\" spacing=\".01 .01 .01\" dim=\"2\"/></worldbody></mujoco>");
        for (const std::size_t workers : { std::size_t(1), std::size_t(3) })
        {
            const auto started = std::chrono::steady_clock::now();
            {
                Mujoco::ValidationAhead validations({ good, slow, slow, slow, good }, workers);
                EXPECT_TRUE(validations.Take(0).compiled);
                // MuJoCo is busy with the slow ones by now.
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            }
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(25)) << workers << " workers";
            EXPECT_EQ(ValidatorsOfThisProcess(), 0u) << workers << " workers";
            EXPECT_TRUE(mujoco::validateMJCF(good).compiled);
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

    // Conversions running side by side take their models' outcomes from threads
    // of their own, out of order; a batch that ends releases a take still
    // waiting for MuJoCo, which would otherwise wait for a model nobody imports.
    TEST(ValidationAheadTest, SeveralThreadsTakeOutOfOrderAndAbandoningReleasesATakeStillWaiting)
    {
        MujocoTest::TempFolder folder;
        const std::string good = folder.Write("good.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        const std::string broken = folder.Write("broken.xml", "<mujoco><worldbody><gem/></worldbody></mujoco>");
        const std::string slow = folder.Write(
            "slow.xml", "<mujoco><worldbody><flexcomp name=\"f\" type=\"grid\" count=\"60 60 1\" spacing=\".01 .01 .01\" dim=\"2\"/></worldbody></mujoco>");
        Mujoco::ValidationAhead validations({ good, broken, good, slow, good }, 3);
        mujoco::MjcfValidation second;
        mujoco::MjcfValidation third;
        std::thread takesThird([&] { third = validations.Take(2); });
        std::thread takesSecond([&] { second = validations.Take(1); });
        EXPECT_TRUE(validations.Take(0).compiled);
        takesSecond.join();
        takesThird.join();
        EXPECT_FALSE(second.compiled);
        EXPECT_NE(second.message.toStdString().find("'gem'"), std::string::npos) << second.message.toStdString();
        EXPECT_TRUE(third.compiled) << third.message.toStdString();

        mujoco::MjcfValidation slowOne;
        std::thread takesSlow([&] { slowOne = validations.Take(3); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // MuJoCo is busy with it
        const auto abandoned = std::chrono::steady_clock::now();
        validations.Abandon();
        takesSlow.join();
        EXPECT_LT(std::chrono::steady_clock::now() - abandoned, std::chrono::seconds(10));
        EXPECT_FALSE(slowOne.compiled);
        EXPECT_FALSE(slowOne.message.isEmpty());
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
            // One worker and several in turns.
            Mujoco::ValidationAhead validations(files, 1 + round % 3);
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
