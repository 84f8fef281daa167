/*
 * Drives the asset benchmark's console commands and functions against a running asset system, and
 * judges each run by the lines it prints. A test enters products in the catalog, starts a run,
 * waits until the recorded trace holds the closing line, then reads the summary and its counts.
 * The run goes on beside the test, so the trace must be cleared before a new run or an older
 * summary would be found first. The pending asset list and the console variables are shared
 * between tests and are reset around them. The later tests also take the asset manager away during
 * a run and check that the run ends with it.
 */
#include <VqFramework/Asset/Benchmark/BenchmarkCommands.h>

#include "AssetTypesFixture.h"
#include "Console/ConsoleFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VqFramework::AssetBenchmark;
    using VqAssetTest::TextAsset;

    // The last line of a run. The line break belongs to the text, because PrintedLine compares
    // whole lines.
    constexpr const char* Done = "BenchmarkLoadAsset: Benchmark run complete.\n";

    // Adds a registered console to the asset fixture, so a test can start a run by command or by a
    // direct call.
    class BenchmarkCommandsTest : public VqFrameworkTest::AssetTypesTest
    {
    protected:
        void SetUp() override
        {
            // The asset system starts first, then the console. Clearing the list prints a line of
            // its own, so the trace is emptied last and a test begins with no recorded lines.
            VqFrameworkTest::AssetTypesTest::SetUp();
            m_console = VqTests::CreateRegisteredConsole();
            BenchmarkClearAssetList({});
            m_trace.Clear();
        }
        void TearDown() override
        {
            // Tests change these variables. They are put back through the console, so this has to
            // come before the console is destroyed; the asset system goes last.
            m_console->PerformCommand("benchmarkLoadAssetTimeoutMs 20000");
            m_console->PerformCommand("benchmarkLoadAssetDisplayProgress false");
            m_console->PerformCommand("benchmarkLoadAssetPollMs 20");
            m_console->PerformCommand("benchmarkLoadAssetLogLabel BenchmarkLoadAsset");
            BenchmarkClearAssetList({});
            VqTests::DestroyRegisteredConsole(m_console);
            VqFrameworkTest::AssetTypesTest::TearDown();
        }

        // Enters the product under the text asset type, which has a handler in this fixture. Other
        // types passed to AddProduct can stand for assets without one.
        VQ::Data::AssetId AddText(const std::string& name, const std::string& text) { return AddProduct(name, text, TextAsset::RTTI_Type()); }

        // Answers a vector by value, so each call gives a separate one; begin and end must come
        // from the same call.
        std::vector<std::string> Printed() const { return m_trace.Printfs(); }
        bool PrintedLine(const std::string& line) const
        {
            const std::vector<std::string> lines = Printed();
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        }
        //! The summary of the run, once it has printed its last line.
        std::string WaitForResults()
        {
            // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a
            // value. After a time-out the search below still runs.
            EXPECT_TRUE(DispatchUntil([this] { return PrintedLine(Done); }));
            for (const std::string& line : Printed())
            {
                // The first summary wins, so a test with several runs clears the trace between
                // them.
                if (line.find("Results: ") != std::string::npos)
                {
                    return line;
                }
            }
            // Without a summary the caller gets an empty string, and its search for the expected
            // counts then fails.
            return {};
        }

        // Made in SetUp and handed back in TearDown while the asset system is still running.
        std::unique_ptr<VQ::Console> m_console;
    };

    // Three paths cover the three outcomes: not in the catalog, loadable, and in the catalog with
    // a type that has no handler.
    TEST_F(BenchmarkCommandsTest, AddingReportsEachPathThatCannotBeAddedAndKeepsTheOthers)
    {
        const VQ::Data::AssetId known = AddText("known.txt", "text");
        AddProduct("orphan.bin", "", VQ::Uuid::CreateName("no handler"));
        m_console->PerformCommand("BenchmarkAddAssetsToList missing.txt known.txt orphan.bin");

        // ASSERT, because the next lines index the first entry.
        ASSERT_EQ(GetBenchmarkAssetList().size(), 1u);
        EXPECT_EQ(GetBenchmarkAssetList()[0].first, known);
        EXPECT_EQ(GetBenchmarkAssetList()[0].second, TextAsset::RTTI_Type());
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "AssetBenchmark: Could not find asset: missing.txt",
                                        "AssetBenchmark: No asset handler registered for asset: orphan.bin" }));
        // Two of the three paths fail, yet the closing line comes once; the errors above name the
        // paths.
        EXPECT_EQ(Printed(), std::vector<std::string>{ "BenchmarkLoadAsset: One or more requested assets could not be added." });

        m_trace.Clear();
        // With no paths nothing can fail, so the success line is printed and the entry from before
        // stays in the list.
        m_console->PerformCommand("BenchmarkAddAssetsToList");
        EXPECT_EQ(Printed(), std::vector<std::string>{ "BenchmarkLoadAsset: All requested assets added." });
        EXPECT_EQ(GetBenchmarkAssetList().size(), 1u);

        m_trace.Clear();
        m_console->PerformCommand("BenchmarkClearAssetList");
        EXPECT_TRUE(GetBenchmarkAssetList().empty());
        EXPECT_EQ(Printed(), std::vector<std::string>{ "BenchmarkLoadAsset: Benchmark asset list cleared.\n" });
    }

    TEST_F(BenchmarkCommandsTest, LoadingTheListTakesItAndLoadsEveryEntry)
    {
        AddText("first.txt", "one");
        AddText("second.txt", "two");
        m_console->PerformCommand("BenchmarkAddAssetsToList first.txt");
        // The command's own path joins the one added before, so the run gets two assets:
        // LoadRequests=2.
        m_console->PerformCommand("BenchmarkLoadAssetList second.txt");
        EXPECT_TRUE(GetBenchmarkAssetList().empty()) << "the run owns the list";
        // The list is empty by now. The first summary found must still be that of the run with two
        // assets.
        m_console->PerformCommand("BenchmarkLoadAssetList");
        EXPECT_TRUE(GetBenchmarkAssetList().empty());

        const std::string results = WaitForResults();
        // Position 0 means the line starts with this text. The time after it varies and is left
        // out.
        EXPECT_EQ(results.find("BenchmarkLoadAsset: Results: LoadRequests=2 PreviouslyLoaded=0 NewlyLoaded=2 Errors=0 TotalProcessed=2 Time="), 0u)
            << results;
        EXPECT_EQ(results.find("(request timed out)"), std::string::npos) << results;
        EXPECT_FALSE(PrintedLine("BenchmarkLoadAsset: Request timed out, the following assets didn't load:\n"));
    }

    TEST_F(BenchmarkCommandsTest, AssetsAlreadyLoadedAreCountedWithoutWaiting)
    {
        const VQ::Data::AssetId id = AddText("loaded.txt", "here");
        // Holding this reference keeps the asset loaded, so the run finds it ready.
        VQ::Data::Asset<VQ::Data::AssetData> held =
            VQ::Data::AssetManager::Instance().GetAsset(id, TextAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
        VQ::Data::AssetManager::Instance().BlockUntilLoadComplete(held);
        ASSERT_TRUE(held.IsReady());

        BenchmarkLoadAssetList(AssetList{ { id, TextAsset::RTTI_Type() } }, false);
        // The whole line can be compared because nothing is waited for and the time is 0. The
        // space before the line break stands where the time-out remark would follow.
        EXPECT_EQ(WaitForResults(),
            "BenchmarkLoadAsset: Results: LoadRequests=1 PreviouslyLoaded=1 NewlyLoaded=0 Errors=0 TotalProcessed=1 Time=0 ms \n");
        EXPECT_FALSE(PrintedLine("BenchmarkLoadAsset: Request timed out, the following assets didn't load:\n"));
    }

    TEST_F(BenchmarkCommandsTest, ATimeOutOfZeroListsEveryPendingAsset)
    {
        const VQ::Data::AssetId id = AddText("slow.txt", "slow");
        // The load takes far longer than the time-out of 0, so it is still pending when the run
        // gives up.
        m_handler->m_loadDelay = std::chrono::milliseconds(200);
        m_console->PerformCommand("benchmarkLoadAssetTimeoutMs 0");
        BenchmarkLoadAssetList(AssetList{ { id, TextAsset::RTTI_Type() } }, false);

        const std::string results = WaitForResults();
        // An asset that timed out is neither an error nor processed: one request, but both counts
        // stay 0.
        EXPECT_NE(results.find("Errors=0 TotalProcessed=0 Time=0 ms (request timed out)\n"), std::string::npos) << results;
        const std::vector<std::string> lines = Printed();
        const auto header = std::find(lines.begin(), lines.end(), "BenchmarkLoadAsset: Request timed out, the following assets didn't load:\n");
        // Both ASSERTs guard the access to the line after the header, which holds the list of
        // pending assets.
        ASSERT_NE(header, lines.end());
        ASSERT_NE(header + 1, lines.end());
        const std::string listed = "id=" + std::string(id.ToString().c_str()) + " type=" + TextAsset::RTTI_Type().ToFixedString().c_str() + "\n";
        EXPECT_NE((header + 1)->find(listed), std::string::npos) << *(header + 1);
        // The load goes on after the run; let it end before the asset system stops.
        DispatchUntil([this] { return m_handler->m_loads.load() == 1; });
    }

    TEST_F(BenchmarkCommandsTest, FailedAndUnknownAssetsCountAsErrors)
    {
        const VQ::Data::AssetId failing = AddText("failing.txt", "fail");
        // This id is never entered in the catalog, while the other asset is known but its load
        // fails. Both count as errors and as processed.
        const VQ::Data::AssetId unknown(VQ::Uuid::CreateName("nowhere"), 0);
        BenchmarkLoadAssetList(AssetList{ { failing, TextAsset::RTTI_Type() }, { unknown, TextAsset::RTTI_Type() } }, true);

        const std::string results = WaitForResults();
        EXPECT_NE(results.find("LoadRequests=2 PreviouslyLoaded=0 NewlyLoaded=0 Errors=2 TotalProcessed=2"), std::string::npos) << results;
        bool reported = false;
        for (const std::string& line : Printed())
        {
            // Both parts must be in the same line, so the message is tied to the failing asset's
            // id.
            reported = reported || (line.find(failing.ToString().c_str()) != std::string::npos && line.find("had an error while loading") != std::string::npos);
        }
        EXPECT_TRUE(reported);
    }

    TEST_F(BenchmarkCommandsTest, ARunStillWaitingWhenTheAssetManagerGoesLetsGoOfItsAssetsFirst)
    {
        const VQ::Data::AssetId loaded = AddText("loaded.txt", "here");
        const VQ::Data::AssetId slow = AddText("slow.txt", "slow");
        for (const bool synchronously : { false, true })
        {
            // Removes the closing line of the previous round, which would satisfy the check for
            // this one too early.
            m_trace.Clear();
            VQ::Data::Asset<VQ::Data::AssetData> held =
                VQ::Data::AssetManager::Instance().GetAsset(loaded, TextAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
            ASSERT_EQ(BlockUntilReady(held), VQ::Data::AssetStatus::Ready);
            // Set only after the first asset is ready, so that load isn't slowed down.
            m_handler->m_loadDelay = std::chrono::milliseconds(300);
            // The count already includes earlier loads, so the wait below compares with this value
            // instead of a fixed number.
            const int loadsBefore = m_handler->m_loads.load();
            // A poll interval longer than the slow load: the run still holds its assets when the manager goes.
            m_console->PerformCommand("benchmarkLoadAssetPollMs 2000");
            BenchmarkLoadAssetList(AssetList{ { loaded, TextAsset::RTTI_Type() }, { slow, TextAsset::RTTI_Type() } }, synchronously);
            ASSERT_TRUE(DispatchUntil([&] { return m_handler->m_loads.load() > loadsBefore; }));
            // The run keeps the loaded asset and waits for the slow one when the application stops its asset manager.
            held.Reset();
            // Times the replacement alone; the asynchronous round checks it against a bound below.
            const auto destroying = std::chrono::steady_clock::now();
            ReplaceAssetManager();
            const auto destroyedAfter = std::chrono::steady_clock::now() - destroying;
            // Checked before WaitForResults, which would wait for the line and so hide a run that
            // outlived its manager.
            EXPECT_TRUE(PrintedLine(Done)) << synchronously << ": the manager went before the run was over";
            const std::string results = WaitForResults();
            EXPECT_NE(results.find("LoadRequests=2 PreviouslyLoaded=1 "), std::string::npos) << results;
            if (!synchronously)
            {
                // Asleep between two polls when the manager goes: woken and stopped, not left to sleep on, so the
                // destruction that waits for the run takes about the slow load, far less than the poll interval.
                const std::string asset = "BenchmarkLoadAsset: Asset " + std::string(slow.ToString().c_str()) + " type ";
                const std::vector<std::string> lines = Printed();
                EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                    [&asset](const std::string& line)
                    { return line.find(asset) == 0 && line.find(" was still loading when the run was stopped") != std::string::npos; }))
                    << ::testing::PrintToString(lines);
                // The bound lies between the slow load of 300 ms and the poll interval of 2000 ms,
                // so sleeping through a full interval would fail here.
                EXPECT_LT(destroyedAfter, std::chrono::milliseconds(1500));
            }
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{}) << synchronously;
            // The test has reset its own reference, so an asset still alive here would be held
            // elsewhere.
            EXPECT_EQ(TextAsset::s_live.load(), 0) << synchronously << ": the run's assets went with the manager that made them";

            // The next round has a manager of its own with the fixture's handler and catalog.
            m_handler = new VqAssetTest::TextAssetHandler();
            // The replacement manager needs handler and catalog registered again. This also
            // happens after the last round, so TearDown finds them in place.
            VQ::Data::AssetManager::Instance().RegisterHandler(m_handler, TextAsset::RTTI_Type());
            VQ::Data::AssetManager::Instance().RegisterCatalog(m_catalog, TextAsset::RTTI_Type());
        }
    }

    TEST_F(BenchmarkCommandsTest, LoadingAllAssetsSkipsTypesWithoutAHandler)
    {
        AddProduct("orphan.bin", "", VQ::Uuid::CreateName("no handler"));
        for (const char* command : { "BenchmarkLoadAllAssets", "BenchmarkLoadAllAssetsSynchronous" })
        {
            m_trace.Clear();
            m_console->PerformCommand(command);
            // With nothing to load, the run still has to print a summary and its closing line.
            EXPECT_NE(WaitForResults().find("LoadRequests=0 PreviouslyLoaded=0 NewlyLoaded=0 Errors=0 TotalProcessed=0"), std::string::npos) << command;
        }
        AddText("text.txt", "text");
        for (const char* command : { "BenchmarkLoadAllAssets", "BenchmarkLoadAllAssetsSynchronous" })
        {
            m_trace.Clear();
            m_console->PerformCommand(command);
            // The catalog now has two products, but only the one with a handler is requested.
            // Whether it counts as newly or previously loaded is left open, since the first
            // command may have left it loaded.
            EXPECT_NE(WaitForResults().find("LoadRequests=1 "), std::string::npos) << command;
        }
    }

    // The manager ends while a run still waits for its loads, from the thread that owns it or from a listener of the
    // run's own lines on the run's thread. Two workers take the first two loads; the shut-down cancels the third, which
    // then never finishes. The run must be over by the time the manager is gone, with every load it saw unfinished
    // counted as an error; left running, it would poll until its time-out of 20 s.
    TEST_F(BenchmarkCommandsTest, DestroyingTheAssetManagerEndsARunStillLoading)
    {
        // Flags shared by the test's thread and the run's, hence atomic. The callbacks hold them
        // by shared pointer, so they live as long as either side needs them.
        struct Ending
        {
            std::atomic<bool> m_polling{ false };
            std::atomic<bool> m_destroyed{ false };
        };
        for (const bool fromTheRun : { false, true })
        {
            SCOPED_TRACE(fromTheRun ? "destroyed from a line of the run" : "destroyed by its owner");
            // The round before destroyed the manager, so the next one needs a new manager with its
            // own handler and the fixture's catalog.
            if (!VQ::Data::AssetManager::IsReady())
            {
                VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
                m_handler = new VqAssetTest::TextAssetHandler();
                VQ::Data::AssetManager::Instance().RegisterHandler(m_handler, TextAsset::RTTI_Type());
                VQ::Data::AssetManager::Instance().RegisterCatalog(m_catalog, TextAsset::RTTI_Type());
            }
            m_trace.Clear();
            AssetList assets;
            for (const char* name : { "slow1.txt", "slow2.txt", "slow3.txt" })
            {
                assets.emplace_back(AddText(name, "slow"), TextAsset::RTTI_Type());
            }
            m_handler->m_loadDelay = std::chrono::milliseconds(300);
            // The progress lines are what the listener below waits for to know that the run is
            // polling.
            m_console->PerformCommand("benchmarkLoadAssetDisplayProgress true");
            auto ending = std::make_shared<Ending>();
            const auto destroy = [catalog = m_catalog, ending]
            {
                // The catalog is unregistered first because the fixture keeps it and registers it
                // again in the next round.
                VQ::Data::AssetManager::Instance().UnregisterCatalog(catalog);
                VQ::Data::AssetManager::Destroy();
                // Set only after Destroy has returned, so a waiting thread that sees it knows the
                // manager is gone.
                ending->m_destroyed = true;
            };
            m_trace.m_onReport = [ending, destroy, fromTheRun](const VqTest::RecordingTrace::Report& report)
            {
                // The exchange lets only the first progress line through, also when further lines
                // arrive during the destruction. It stands before fromTheRun so that the flag is
                // set in both rounds.
                if (report.m_message.find(" processed after ") != std::string::npos && !ending->m_polling.exchange(true) && fromTheRun)
                {
                    destroy();
                }
            };
            BenchmarkLoadAssetList(std::move(assets), false);

            // No events are dispatched here: the run may be destroying the manager on its own thread.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // Both waits share one deadline of 5 s, well below the run's time-out of 20 s, so a
            // run that ends only by timing out fails the test.
            const auto waitFor = [&deadline](const auto& condition)
            {
                while (!condition() && std::chrono::steady_clock::now() < deadline)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                return condition();
            };
            // Waits for the event that ends this round's first phase: the finished destruction if
            // the run does it, otherwise the first progress line.
            EXPECT_TRUE(waitFor([&ending, fromTheRun] { return (fromTheRun ? ending->m_destroyed : ending->m_polling).load(); }));
            if (!fromTheRun && ending->m_polling)
            {
                destroy();
                // Here Destroy was called from outside the run, so the closing line must be there
                // as soon as it returns, with no further wait.
                EXPECT_TRUE(PrintedLine(Done)) << "the run outlived the manager";
            }
            // When the run destroys the manager from its own line, it still has to return from
            // that call and finish, so its closing line may come later.
            EXPECT_TRUE(waitFor([this] { return PrintedLine(Done); })) << "the run went on after the manager";
            m_trace.m_onReport = nullptr;

            const std::vector<std::string> lines = Printed();
            const auto results = std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.find("Results: ") != std::string::npos; });
            if (results == lines.end())
            {
                ADD_FAILURE() << "no summary";
                // Goes on with the next round instead of leaving the test, and keeps the missing
                // summary from being dereferenced.
                continue;
            }
            const auto stopped = static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(),
                [](const std::string& line) { return line.find("was still loading when the run was stopped") != std::string::npos; }));
            // How many loads finish in time varies, but the cancelled third one can't, so at least
            // one is reported as stopped.
            EXPECT_GE(stopped, 1u);
            // The expected counts follow from the stopped lines: with 1 stopped, NewlyLoaded=2 and
            // Errors=1; with 3 stopped, 0 and 3. The total stays 3.
            const std::string counts = "LoadRequests=3 PreviouslyLoaded=0 NewlyLoaded=" + std::to_string(3 - stopped) +
                " Errors=" + std::to_string(stopped) + " TotalProcessed=3 ";
            EXPECT_NE(results->find(counts), std::string::npos) << *results;
            EXPECT_EQ(results->find("(request timed out)"), std::string::npos) << *results;
        }
    }

    TEST_F(BenchmarkCommandsTest, LinesFollowTheLabelAndTheOutputLevelButErrorsDoNot)
    {
        m_console->PerformCommand("benchmarkLoadAssetLogLabel NightlyRun");
        m_console->PerformCommand("BenchmarkClearAssetList");
        EXPECT_EQ(Printed(), std::vector<std::string>{ "NightlyRun: Benchmark asset list cleared.\n" });

        m_trace.Clear();
        // At level 2 the ordinary lines are dropped, while the error still arrives. Level 3 is set
        // again before the checks.
        m_trace.SetTraceLogLevel(2);
        m_console->PerformCommand("BenchmarkAddAssetsToList missing.txt");
        m_console->PerformCommand("BenchmarkClearAssetList");
        m_trace.SetTraceLogLevel(3);
        EXPECT_TRUE(Printed().empty());
        // The error keeps its own prefix although the label is still NightlyRun.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "AssetBenchmark: Could not find asset: missing.txt" });
    }

    TEST_F(BenchmarkCommandsTest, CommandsAndVariablesAreRegisteredAsDeclared)
    {
        for (const char* name :
            { "BenchmarkLoadAssetList", "BenchmarkClearAssetList", "BenchmarkAddAssetsToList", "BenchmarkLoadAllAssets", "BenchmarkLoadAllAssetsSynchronous" })
        {
            // FindCommand answers commands and variables alike, so both loops use it. The ASSERT
            // comes before the flags are read through the pointer.
            const VQ::ConsoleFunctorBase* command = m_console->FindCommand(name);
            ASSERT_NE(command, nullptr) << name;
            EXPECT_EQ(static_cast<VQ::u32>(command->GetFlags()), 0x100u) << name;
        }
        for (const char* name : { "benchmarkLoadAssetTimeoutMs", "benchmarkLoadAssetPollMs", "benchmarkLoadAssetDisplayProgress", "benchmarkLoadAssetLogLabel" })
        {
            const VQ::ConsoleFunctorBase* variable = m_console->FindCommand(name);
            ASSERT_NE(variable, nullptr) << name;
            EXPECT_EQ(static_cast<VQ::u32>(variable->GetFlags()), 0u) << name;
        }
    }
} // namespace
