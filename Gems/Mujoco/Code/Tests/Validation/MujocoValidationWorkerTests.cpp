/*
 * Exercises the worker that hands models to a node child process and reads its answers as lines of
 * JSON. Some tests write a small scripted validator, which makes crashes, delays and odd answers
 * repeatable; others use the installed one and check MuJoCo's real verdicts and messages. A worker
 * is built from Options and asked through Validate, with Submit, Launch, Cancel or End called
 * around it, and then has to serve or refuse the next model as expected. The last tests run
 * several workers as lanes of one shared process and look at the child processes to see what
 * ended.
 */
#include <Importer/Validation/MujocoValidationWorker.h>

#include <Common/TempFolder.h>
#include <Support/ChildProcesses.h>

#include <VqCore/Utils/ExecutablePath.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <atomic>
#include <memory>
#include <vector>

namespace
{
    using mujoco::MujocoValidationWorker;
    using namespace std::chrono_literals;

    // The validator is looked for beside the test program and nowhere else, so tests that use the
    // installed one need it to be put there first.
    std::string InstalledScript()
    {
        return std::string(VQ::Utils::GetExecutableDirectory().c_str()) + "/MjcfValidator.mjs";
    }

    //! Copies the installed validator's scripts into the folder; returns the
    //! folder the installed ones live in.
    std::filesystem::path CopyInstalledValidator(const MujocoTest::TempFolder& folder)
    {
        const std::filesystem::path installed = std::filesystem::path(InstalledScript()).parent_path();
        // Only scripts are copied, not the folder with MuJoCo's module, so that a test can leave
        // the module out, link it or put a broken one in its place. A script that the validator
        // imports and this list lacks would make node fail before the check under test is reached.
        for (const char* script : {"MjcfValidator.mjs", "ValidatorLanes.mjs", "MjcfRewrite.mjs", "MjcfLimits.mjs", "HostNames.mjs"})
        {
            // Throws when a source is missing or the target exists already, so this can be called
            // once per folder.
            std::filesystem::copy_file(installed / script, folder.Path() / script);
        }
        return installed;
    }

    //! Options of a worker whose validator is a small script: it reports ready,
    //! then runs the handler body for every request line (`line`).
    MujocoValidationWorker::Options ScriptedValidator(const MujocoTest::TempFolder& folder, const std::string& handler)
    {
        MujocoValidationWorker::Options options;
        // The ready line is printed before any request is read. The handler is pasted into a
        // function body, so its local variables live for one request; a handler that has to
        // remember something keeps it on globalThis, and loses it when the worker starts a new
        // process.
        options.m_script = folder.Write(
            "validator.mjs",
            "import readline from 'node:readline';\n"
            "console.log(JSON.stringify({ready: true, version: 'test', plugins: []}));\n"
            "readline.createInterface({input: process.stdin}).on('line', (line) => {\n" +
                handler + "\n});\n");
        return options;
    }

    // One way for a validator to fail at its start or at its first model. The two limits are
    // separate so that a case can make just one of them short and show which phase ran out.
    struct StartFailure
    {
        const char* m_name;
        std::string m_script; //!< validator text written to the temporary folder; empty: the installed one
        std::string m_node; //!< node's path; empty: found on PATH
        std::chrono::milliseconds m_startLimit;
        std::chrono::milliseconds m_validationLimit;
        const char* m_expected;
    };

    TEST(MujocoValidationWorker, EveryFailureToRunEndsInOneClearMessageAndNothingHangs)
    {
        // The expected texts fix the form of the messages too: limits of 400 ms and 300 ms are
        // printed as 0.4 s and 0.3 s, and what the validator wrote to standard error is quoted in
        // brackets when it dies at its start.
        const StartFailure cases[] = {
            {"node missing", "", "/nonexistent/bin/node", 10s, 10s,
             "MuJoCo validation needs Node.js, which was not found: /nonexistent/bin/node; install it (Debian package nodejs)"},
            {"never ready", "setInterval(() => {}, 1000);\n", "", 400ms, 10s, "MuJoCo validation did not start within 0.4 s"},
            {"dies at start", "console.error('broken install'); process.exit(3);\n", "", 10s, 10s,
             "MuJoCo validation could not start: the validator stopped (broken install)"},
            {"never answers", "console.log(JSON.stringify({ready: true, plugins: []})); setInterval(() => {}, 1000);\n", "", 10s, 300ms,
             "did not finish within 0.3 s"},
        };
        for (const StartFailure& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            MujocoTest::TempFolder folder;
            MujocoValidationWorker::Options options;
            options.m_node = c.m_node;
            // Of these cases only the one without node takes the installed script, and there no
            // script gets to run.
            options.m_script = c.m_script.empty() ? InstalledScript() : folder.Write("validator.mjs", c.m_script);
            options.m_startLimit = c.m_startLimit;
            options.m_validationLimit = c.m_validationLimit;
            MujocoValidationWorker worker(options);

            // The time allowed is the shorter limit plus 5 s: 5.4 s for the validator that is
            // never ready, 5.3 s for the one that never answers, 15 s for the two cases that keep
            // both limits at 10 s.
            const auto started = std::chrono::steady_clock::now();
            const MujocoValidationWorker::Result result = worker.Validate(folder.Write("model.xml", "<mujoco/>"));
            // The limits hold; node's own start-up may take a while on a busy machine.
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::min(c.m_startLimit, c.m_validationLimit) + 5s);
            EXPECT_FALSE(result.m_compiled);
            EXPECT_NE(result.m_message.find(c.m_expected), std::string::npos) << result.m_message;
        }
    }

    TEST(MujocoValidationWorker, MissingPackageNamesWhatToInstall)
    {
        // The validator alone, without the npm package beside it.
        MujocoTest::TempFolder folder;
        // Node looks for a package in the script's folder and then in the folders above it, so
        // this counts on none of the temporary folder's parents having the package.
        CopyInstalledValidator(folder);
        MujocoValidationWorker::Options options;
        options.m_script = (folder.Path() / "MjcfValidator.mjs").string();
        MujocoValidationWorker worker(options);

        const MujocoValidationWorker::Result result = worker.Validate(folder.Write("model.xml", "<mujoco/>"));
        EXPECT_FALSE(result.m_compiled);
        EXPECT_EQ(
            result.m_message,
            "MuJoCo validation needs the npm package mujoco-js@0.0.7, which node cannot find from " + folder.Path().string() +
                "; run scripts/setup, or 'npm install mujoco-js@0.0.7' in that folder");
    }

    // The record is taken whole or not at all: one unknown name among known ones gives an empty
    // list, not the known rest. The model compiles in each case, so a record that is refused costs
    // the list of built-in plug-ins but not the validation.
    TEST(MujocoValidationWorker, BuildsRecordOfBuiltinPluginsIsTakenUnlessItNamesOthers)
    {
        struct Case
        {
            const char* m_name;
            const char* m_record; //!< builtin-plugins.json beside the module; null: none
            std::vector<std::string> m_builtin;
        };
        const Case cases[] = {
            {"recorded", "[\"mujoco.pid\"]\n", {"mujoco.pid"}},
            {"names an unknown plug-in", "[\"mujoco.pid\", \"elsewhere.plugin\"]\n", {}},
            {"not a list", "{}\n", {}},
            {"no record", nullptr, {}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The installed validator and module, with a record of this case's.
            MujocoTest::TempFolder folder;
            const std::filesystem::path installed = CopyInstalledValidator(folder);
            std::filesystem::create_directory(folder.Path() / "mujoco-wasm");
            for (const char* file : {"mujoco_wasm.js", "mujoco_wasm.wasm"})
            {
                // Linked by name, so that the cases differ in their record alone: a record that
                // lies beside the installed module is not brought along and cannot turn up in the
                // case without one.
                std::filesystem::create_symlink(installed / "mujoco-wasm" / file, folder.Path() / "mujoco-wasm" / file);
            }
            if (c.m_record)
            {
                folder.Write("mujoco-wasm/builtin-plugins.json", c.m_record);
            }
            MujocoValidationWorker::Options options;
            options.m_script = (folder.Path() / "MjcfValidator.mjs").string();
            MujocoValidationWorker worker(options);

            const MujocoValidationWorker::Result result = worker.Validate(folder.Write("model.xml", "<mujoco/>"));
            EXPECT_TRUE(result.m_compiled) << result.m_message;
            // Asked for after a validation, because a worker that was only constructed has started
            // no validator yet.
            EXPECT_EQ(worker.BuiltinPlugins(), c.m_builtin);
        }
    }

    TEST(MujocoValidationWorker, ModuleThatDoesNotCompileIsReportedAsTheStartsFailure)
    {
        // The installed validator and loader beside a binary that is none.
        MujocoTest::TempFolder folder;
        const std::filesystem::path installed = CopyInstalledValidator(folder);
        std::filesystem::create_directory(folder.Path() / "mujoco-wasm");
        std::filesystem::create_symlink(installed / "mujoco-wasm" / "mujoco_wasm.js", folder.Path() / "mujoco-wasm" / "mujoco_wasm.js");
        // The loader script is the real one and only the binary is false, so the start gets as far
        // as compiling the module and fails there.
        folder.Write("mujoco-wasm/mujoco_wasm.wasm", "not a module");
        MujocoValidationWorker::Options options;
        options.m_script = (folder.Path() / "MjcfValidator.mjs").string();
        MujocoValidationWorker worker(options);

        const MujocoValidationWorker::Result result = worker.Validate(folder.Write("model.xml", "<mujoco/>"));
        EXPECT_FALSE(result.m_compiled);
        // rfind with position 0 tests for a prefix. The rest of the text comes from node's
        // WebAssembly.compile() and may differ between releases of node, so it is left open.
        EXPECT_EQ(result.m_message.rfind("MuJoCo validation could not start: MuJoCo's module did not load: WebAssembly.compile(): ", 0), 0u)
            << result.m_message;
    }

    TEST(MujocoValidationWorker, ValidatorThatStopsIsStartedAgainForTheNextModel)
    {
        MujocoTest::TempFolder folder;
        const std::string model = folder.Write("model.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        const std::string crash = folder.Write("crash.xml", "<mujoco/>");
        // Stops on the crash model as a module fault would.
        MujocoValidationWorker worker(ScriptedValidator(
            folder,
            "if (JSON.parse(line).model.endsWith('crash.xml')) process.exit(1);\n"
            "console.log(JSON.stringify({compiled: true}));"));

        EXPECT_TRUE(worker.Validate(model).m_compiled);
        const MujocoValidationWorker::Result crashed = worker.Validate(crash);
        EXPECT_FALSE(crashed.m_compiled);
        // There are no brackets after "stopped" here, unlike in the case that dies at its start
        // with a text on standard error: this script wrote nothing there before it ended.
        EXPECT_EQ(crashed.m_message, "MuJoCo validation failed: the validator stopped");
        // The process that crashed cannot answer any more, so this verdict shows that another one
        // was started. The crash costs the model that caused it and no later one.
        EXPECT_TRUE(worker.Validate(model).m_compiled);
    }

    TEST(MujocoValidationWorker, ValidatorThatEndedWhileIdleIsReplacedWithoutFailingTheModel)
    {
        MujocoTest::TempFolder folder;
        const std::string model = folder.Write("model.xml", "<mujoco/>");
        // Answers, then ends as if killed while waiting for the next model.
        MujocoValidationWorker worker(ScriptedValidator(
            folder, "console.log(JSON.stringify({compiled: true})); setTimeout(() => process.exit(0), 10);"));
        // The script ends 10 ms after its answer and each round sleeps 300 ms, so the second and
        // third rounds find a validator that is gone. Ending while idle must not count against the
        // next model, whereas ending with a request under way fails that request, as the test
        // above shows.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(worker.Validate(model).m_compiled) << i;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }

    TEST(MujocoValidationWorker, ValidatorAskingToRetireIsReplacedForTheNextModel)
    {
        MujocoTest::TempFolder folder;
        const std::string model = folder.Write("model.xml", "<mujoco/>");
        // Names its process in every answer; asks to retire when told to.
        const MujocoValidationWorker::Options options = ScriptedValidator(
            folder, "console.log(JSON.stringify({compiled: false, message: String(process.pid), retire: process.env.RETIRE === '1'}));");
        for (const bool retire : {false, true})
        {
            SCOPED_TRACE(retire ? "retiring" : "staying");
            ::setenv("RETIRE", retire ? "1" : "0", 1);
            // The child gets its environment when it is started, so RETIRE has to be set before
            // this worker's first validation. A worker kept from the round before could go on with
            // a process that holds the old value.
            MujocoValidationWorker worker(options);
            // The verdict is a refusal only because that carries a message; the process id in it
            // tells which process answered.
            const std::string first = worker.Validate(model).m_message;
            const std::string second = worker.Validate(model).m_message;
            EXPECT_FALSE(first.empty());
            // Compared with the flag so that both directions are checked: a validator that stays
            // must answer twice with one id, and one that retires must answer with two different
            // ids.
            EXPECT_EQ(first != second, retire) << first << " then " << second;
        }
        ::unsetenv("RETIRE");
    }

    TEST(MujocoValidationWorker, RequestSubmittedBeforeReadyIsTheNextValidationsAnswer)
    {
        MujocoTest::TempFolder folder;
        const std::string first = folder.Write("first.xml", "<mujoco/>");
        const std::string second = folder.Write("second.xml", "<mujoco/>");
        // Says ready only once a request has come: only a request written
        // before the first line gets an answer at all.
        MujocoValidationWorker::Options options;
        options.m_script = folder.Write(
            "validator.mjs",
            "import readline from 'node:readline';\n"
            "let ready = false;\n"
            "readline.createInterface({input: process.stdin}).on('line', (line) => {\n"
            "  if (!ready) { ready = true; console.log(JSON.stringify({ready: true, version: 'test', plugins: []})); }\n"
            "  console.log(JSON.stringify({compiled: false, message: JSON.parse(line).model}));\n"
            "});\n");
        options.m_startLimit = 10s;
        MujocoValidationWorker worker(options);
        // Starts the validator and writes the request without waiting for the ready line. If the
        // request were held back until then, the script and the worker would wait for each other
        // until the start limit of 10 s.
        worker.Submit(first, {});
        EXPECT_EQ(worker.Validate(first).m_message, first);
        // The answer was taken: later models are asked for as usual.
        EXPECT_EQ(worker.Validate(second).m_message, second);
    }

    TEST(MujocoValidationWorker, RequestsSubmittedAheadAreAllOutBeforeAnAnswerIsAwaited)
    {
        MujocoTest::TempFolder folder;
        const std::string first = folder.Write("first.xml", "<mujoco/>");
        const std::string second = folder.Write("second.xml", "<mujoco/>");
        // Answers nothing until two requests have come, then both in order: a
        // worker that waited for the first answer before writing the second
        // request would wait until its time limit.
        MujocoValidationWorker::Options options = ScriptedValidator(
            folder,
            "globalThis.held = globalThis.held || [];\n"
            "held.push(JSON.parse(line).model);\n"
            "if (held.length === 2) for (const model of held.splice(0)) console.log(JSON.stringify({compiled: false, message: model}));");
        // Keeps the test short if the first answer is awaited too soon: that validation then ends
        // with a timeout after 5 s.
        options.m_validationLimit = 5s;
        MujocoValidationWorker worker(options);
        // Before the worker is ready, and once it is.
        for (int round = 0; round < 2; ++round)
        {
            // The handler empties its list with splice(0) as it answers, so in the second round it
            // counts from zero again and both requests have to be out once more.
            SCOPED_TRACE(round);
            worker.Submit(first, {});
            worker.Submit(second, {});
            // The scripted answers carry no mark of the request they belong to beyond the message
            // checked here, so the worker has to pair answers with requests by their order.
            EXPECT_EQ(worker.Validate(first).m_message, first);
            EXPECT_EQ(worker.Validate(second).m_message, second);
        }
    }

    TEST(MujocoValidationWorker, EndedWorkerLeavesNoProcessBehindBusyOrNot)
    {
        // The time allowed tells the ways of ending apart. A validator that exits with its input
        // should be gone within 400 ms, and one that keeps running may be given a moment before it
        // is killed, hence 2 s. The busy one sits in an endless loop and cannot notice that its
        // input ended, and its 400 ms leave no room for a long wait.
        struct Case
        {
            const char* m_name;
            const char* m_handler; //!< answers the first request with its process id
            bool m_busy; //!< a second request is out when the worker is ended
            std::chrono::milliseconds m_within;
        };
        const Case cases[] = {
            {"exits when its input ends", "console.log(JSON.stringify({compiled: false, message: String(process.pid)}));", false, 400ms},
            {"keeps running after its input ends",
             "console.log(JSON.stringify({compiled: false, message: String(process.pid)})); setInterval(() => {}, 1000);",
             false, 2s},
            {"busy with a request nobody waits for",
             "if (globalThis.seen) { for (;;) {} } globalThis.seen = true; "
             "console.log(JSON.stringify({compiled: false, message: String(process.pid)}));",
             true, 400ms},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            MujocoTest::TempFolder folder;
            const std::string model = folder.Write("model.xml", "<mujoco/>");
            MujocoValidationWorker worker(ScriptedValidator(folder, c.m_handler));
            // std::stoi throws when the message does not begin with a number, so a validation that
            // failed ends the test here and no unrelated process is probed below.
            const pid_t pid = std::stoi(worker.Validate(model).m_message);
            // Signal 0 delivers nothing and only tells whether the process exists. A process that
            // ended but was not waited for still counts as existing, which is why the same call
            // can prove the reaping after End.
            ASSERT_EQ(::kill(pid, 0), 0);
            if (c.m_busy)
            {
                // The first request set globalThis.seen, so this one sends the handler into its
                // endless loop. Submit does not wait for an answer, and the worker is ended with
                // the request still out.
                worker.Submit(model, {});
            }
            const auto started = std::chrono::steady_clock::now();
            worker.End();
            EXPECT_LT(std::chrono::steady_clock::now() - started, c.m_within);
            // Reaped: not even a zombie is left.
            EXPECT_EQ(::kill(pid, 0), -1);
            EXPECT_EQ(errno, ESRCH);
        }
    }

    TEST(MujocoValidationWorker, LimitGrowsWithTheSquareOfTheElementsPastTenThousand)
    {
        using std::chrono::milliseconds;
        struct Case
        {
            std::size_t m_elements;
            milliseconds m_expected;
        };
        // Up to 10000 elements the base limit holds; past that it is multiplied by the square of
        // elements / 10000. So 15000 give 60 s x 2.25 = 135 s, and 19000 give 60 s x 3.61 = 216.6
        // s. For 10001 the product is 60012.0006 ms and 60013 ms are expected, so a fraction is
        // rounded up. The square of 2^40 does not fit in 64 bits; the limit stops at 86400 s, one
        // day.
        const Case cases[] = {
            {0, 60s}, {10000, 60s}, {10001, 60013ms}, {15000, 135s}, {19000, 216600ms}, {20000, 240s}, {std::size_t(1) << 40, 86400s},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(MujocoValidationWorker::LimitFor(60s, c.m_elements), c.m_expected) << c.m_elements;
        }
    }

    TEST(MujocoValidationWorker, ModelThatTheValidatorFindsLargeGetsTheLimitOfItsSize)
    {
        struct Case
        {
            const char* m_name;
            const char* m_handler;
            bool m_compiled;
            const char* m_message;
        };
        // With a limit of 0.5 s for up to 10000 elements, 20000 get 2 s.
        const Case cases[] = {
            {"answers after a second", "console.log(JSON.stringify({elements: 20000})); setTimeout(() => console.log(JSON.stringify({compiled: true})), 1000);",
             true, ""},
            {"never answers", "console.log(JSON.stringify({elements: 20000}));", false, "did not finish within 2 s"},
            {"small, answers after a second", "console.log(JSON.stringify({elements: 1000})); setTimeout(() => console.log(JSON.stringify({compiled: true})), 1000);",
             false, "did not finish within 0.5 s"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            MujocoTest::TempFolder folder;
            MujocoValidationWorker::Options options = ScriptedValidator(folder, c.m_handler);
            options.m_validationLimit = 500ms;
            MujocoValidationWorker worker(options);
            // The line with the elements is a notice, not the answer: the worker takes the new
            // limit from it and reads on. With 20000 elements an answer after 1 s is in time; with
            // 1000 the limit stays at 0.5 s and the same answer comes too late.
            const MujocoValidationWorker::Result result = worker.Validate(folder.Write("model.xml", "<mujoco/>"));
            EXPECT_EQ(result.m_compiled, c.m_compiled) << result.m_message;
            // An empty expected text is found in every string, so for the case that compiles this
            // line checks nothing and the verdict above is what counts.
            EXPECT_NE(result.m_message.find(c.m_message), std::string::npos) << result.m_message;
        }
    }

    TEST(MujocoValidationWorker, SubmittedModelIsAnsweredAsTheSameModelAskedForLater)
    {
        struct Case
        {
            const char* m_name;
            const char* m_file; //!< written below the folder; null: the model is missing
            const char* m_text;
            bool m_compiles;
        };
        // The nested counts multiply: 200 x 200 = 40000 copies, past the 10000 that validation
        // takes. The "usd:" mesh names no file in the folder, and the model must compile all the
        // same because the validator puts a mesh of its own in its place.
        const Case cases[] = {
            {"compiles", "model.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>", true},
            {"refused by MuJoCo", "model.xml", "<mujoco><worldbody><geom type=\"nothing\"/></worldbody></mujoco>", false},
            {"past a limit", "model.xml",
             "<mujoco><worldbody><replicate count=\"200\"><replicate count=\"200\"><geom size=\"1\"/></replicate></replicate>"
             "</worldbody></mujoco>", false},
            {"stand-in mesh", "model.xml",
             "<mujoco><asset><mesh file=\"usd:arm.usd\"/></asset><worldbody><geom type=\"mesh\" mesh=\"usd:arm\"/></worldbody></mujoco>", true},
            {"missing", nullptr, nullptr, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            MujocoTest::TempFolder folder;
            const std::string model = c.m_file ? folder.Write(c.m_file, c.m_text) : (folder.Path() / "missing.xml").string();
            // Two workers, each with its own validator, so that the submitted model cannot gain
            // from anything the first validation left behind. Comparing the messages as well as
            // the verdicts shows that a submitted request gets the same checks and the same
            // wording, for refusals and a missing file too.
            MujocoValidationWorker asked;
            const MujocoValidationWorker::Result expected = asked.Validate(model);
            MujocoValidationWorker submitted;
            submitted.Submit(model, {});
            const MujocoValidationWorker::Result result = submitted.Validate(model);
            EXPECT_EQ(result.m_compiled, expected.m_compiled);
            EXPECT_EQ(result.m_message, expected.m_message);
            EXPECT_EQ(expected.m_compiled, c.m_compiles) << expected.m_message;
        }
    }

    TEST(MujocoValidationWorker, SubmittedRequestOfAnotherModelIsNotTakenForThisOne)
    {
        MujocoTest::TempFolder folder;
        const std::string submitted = folder.Write("submitted.xml", "<mujoco/>");
        const std::string asked = folder.Write("asked.xml", "<mujoco/>");
        MujocoValidationWorker worker(
            ScriptedValidator(folder, "console.log(JSON.stringify({compiled: false, message: JSON.parse(line).model}));"));
        worker.Submit(submitted, {});
        // The validator answers submitted.xml first, so the worker has to recognise that answer as
        // another model's and not return it here. The validation after it checks that requests and
        // answers are still paired rightly, and not one apart.
        EXPECT_EQ(worker.Validate(asked).m_message, asked);
        EXPECT_EQ(worker.Validate(submitted).m_message, submitted);
    }

    TEST(MujocoValidationWorker, SubmittedPluginsAreStoodInForAsRegisteredOnes)
    {
        MujocoTest::TempFolder folder;
        const std::string model = folder.Write("model.xml", R"(<mujoco>
  <extension><plugin plugin="mujoco.pid"><instance name="p"/></plugin></extension>
  <worldbody><body><joint name="j"/><geom size=".1"/></body></worldbody>
  <actuator><plugin joint="j" instance="p"/></actuator>
</mujoco>)");
        for (const bool found : {false, true})
        {
            SCOPED_TRACE(found ? "library found" : "no library");
            MujocoValidationWorker worker;
            // The plug-ins travel with the submitted request; the test makes no RegisterPlugin
            // call. A new worker in each round keeps the two lists apart.
            worker.Submit(model, found ? std::vector<std::string>{"mujoco.pid"} : std::vector<std::string>{});
            const MujocoValidationWorker::Result result = worker.Validate(model);
            EXPECT_EQ(result.m_compiled, found) << result.m_message;
        }
    }

    TEST(MujocoValidationWorker, PluginInstancesCompileOnceTheirPluginIsRegistered)
    {
        struct Case
        {
            const char* m_plugin;
            const char* m_model;
        };
        // The three models use a plug-in in different ways: as an actuator with a named instance,
        // inside a composite, and as a sensor. What takes the plug-in's place has to satisfy
        // MuJoCo's compiler in each of these positions.
        const Case cases[] = {
            {"mujoco.pid", R"(<mujoco>
  <extension>
    <plugin plugin="mujoco.pid">
      <instance name="pid1"><config key="kp" value="40"/></instance>
    </plugin>
  </extension>
  <worldbody><body><joint name="hinge"/><geom size=".1"/></body></worldbody>
  <actuator>
    <plugin joint="hinge" plugin="mujoco.pid" instance="pid1" ctrlrange="-1 1"/>
  </actuator>
  <keyframe><key ctrl="0.5"/></keyframe>
</mujoco>)"},
            {"mujoco.elasticity.cable", R"(<mujoco>
  <extension><plugin plugin="mujoco.elasticity.cable"/></extension>
  <worldbody>
    <composite type="cable" curve="s" count="8 1 1" size="1" initial="none">
      <plugin plugin="mujoco.elasticity.cable">
        <config key="twist" value="1e6"/><config key="bend" value="1e9"/>
      </plugin>
      <joint kind="main" damping="2"/>
      <geom type="capsule" size=".005" density="1"/>
    </composite>
  </worldbody>
</mujoco>)"},
            {"mujoco.sensor.touch_grid", R"(<mujoco>
  <extension><plugin plugin="mujoco.sensor.touch_grid"/></extension>
  <worldbody><body><geom size=".1"/><site name="pad" size=".1"/></body></worldbody>
  <sensor>
    <plugin name="touch" plugin="mujoco.sensor.touch_grid" objtype="site" objname="pad">
      <config key="size" value="7 7"/><config key="fov" value="45 45"/>
    </plugin>
  </sensor>
</mujoco>)"},
        };
        MujocoTest::TempFolder folder;
        // One worker serves the three cases, and each case begins by showing that its plug-in is
        // still unknown, so registering one does not let the others through.
        MujocoValidationWorker worker;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_plugin);
            const std::string model = folder.Write("model.xml", c.m_model);
            const MujocoValidationWorker::Result unknown = worker.Validate(model);
            EXPECT_FALSE(unknown.m_compiled);
            EXPECT_NE(unknown.m_message.find(std::string("plugin ") + c.m_plugin + " not found"), std::string::npos) << unknown.m_message;
            EXPECT_FALSE(worker.IsPluginRegistered(c.m_plugin));

            // The validator is already running from the refused validation, so registering has to
            // take effect on a worker in use and not only before its start.
            worker.RegisterPlugin(c.m_plugin);
            EXPECT_TRUE(worker.IsPluginRegistered(c.m_plugin));
            const MujocoValidationWorker::Result registered = worker.Validate(model);
            EXPECT_TRUE(registered.m_compiled) << registered.m_message;
        }
        // The text is what the installed validator reports as its version, so this line may have
        // to change together with the installed module.
        EXPECT_EQ(worker.Version(), "3.3.8");
    }

    TEST(MujocoValidationWorker, StandInKeepsLineNumbersOfLaterErrors)
    {
        MujocoTest::TempFolder folder;
        const std::string model = folder.Write("model.xml", R"(<mujoco>
  <extension><plugin plugin="mujoco.pid"><instance name="p"/></plugin></extension>
  <asset><mesh file="usd:arm.usd"/></asset>
  <worldbody><body><joint name="j"/><geom type="mesh" mesh="usd:arm"/></body></worldbody>
  <actuator><plugin joint="j" instance="p"/></actuator>
  <worldbody><gem/></worldbody>
</mujoco>)");
        MujocoValidationWorker worker;
        worker.RegisterPlugin("mujoco.pid");
        const MujocoValidationWorker::Result result = worker.Validate(model);
        EXPECT_FALSE(result.m_compiled);
        EXPECT_NE(result.m_message.find("Element 'gem', line 6"), std::string::npos) << result.m_message;
    }

    //! Writes a model of `levels` files below the folder, each including the
    //! next `fanOut` times; returns the first.
    std::string IncludeTree(const MujocoTest::TempFolder& folder, int levels, int fanOut)
    {
        // One file is written for each level, but a level is opened fanOut times as often as the
        // one above it. With 20 levels and a fan-out of 2 that makes 2^20 - 1 = 1048575 openings
        // out of 20 files, and 32767 with 15 levels.
        for (int level = 1; level <= levels; ++level)
        {
            std::string text = "<mujoco>";
            // The test on the level leaves the last file without includes; it would otherwise name
            // a file that is never written.
            for (int i = 0; level < levels && i < fanOut; ++i)
            {
                text += "<include file=\"inc" + std::to_string(level + 1) + ".xml\"/>";
            }
            // MuJoCo refuses an included file with nothing in it.
            folder.Write("inc" + std::to_string(level) + ".xml", text + (level == levels ? "<size memory=\"1M\"/>" : "") + "</mujoco>");
        }
        return folder.Write("model.xml", "<mujoco><include file=\"inc1.xml\"/><worldbody><geom size=\"1\"/></worldbody></mujoco>");
    }

    //! An OBJ cone whose base is one face of this many corners, and a model that uses it.
    std::string PolygonModel(const MujocoTest::TempFolder& folder, int corners)
    {
        // Vertex 1 is the tip and the rim takes 2 to corners + 1, as OBJ counts from 1. With 4
        // corners the sides are 1 2 3, 1 3 4, 1 4 5 and 1 5 2, where the remainder leads the last
        // one back to vertex 2. The base runs the other way round, 5 4 3 2, so that it faces away
        // from the tip and the surface is closed with its faces outwards.
        std::string obj = "v 0 0 1\n";
        std::string base = "f";
        std::string sides;
        for (int i = 0; i < corners; ++i)
        {
            const double angle = 6.283185307179586 * i / corners;
            obj += "v " + std::to_string(std::cos(angle)) + " " + std::to_string(std::sin(angle)) + " 0\n";
            base += " " + std::to_string(corners + 1 - i);
            sides += "f 1 " + std::to_string(i + 2) + " " + std::to_string((i + 1) % corners + 2) + "\n";
        }
        folder.Write("face.obj", obj + base + "\n" + sides);
        return folder.Write("model.xml", R"(<mujoco><asset><mesh name="m" file="face.obj"/></asset>
<worldbody><geom type="mesh" mesh="m"/></worldbody></mujoco>)");
    }

    //! A chain of bodies nested this deep, each with a hinge and a capsule.
    std::string NestedBodies(const MujocoTest::TempFolder& folder, int depth)
    {
        std::string text = "<mujoco><worldbody>";
        for (int i = 0; i < depth; ++i)
        {
            // A joint stands one level below its body. With mujoco and worldbody above the chain,
            // the innermost joint is depth + 3 deep: 496 bodies reach 499, and 497 reach 500.
            text += "<body><joint type=\"hinge\"/><geom type=\"capsule\" size=\".01\" fromto=\"0 0 0 0 0 .1\"/>";
        }
        for (int i = 0; i < depth; ++i)
        {
            text += "</body>";
        }
        return folder.Write("model.xml", text + "</worldbody></mujoco>");
    }

    TEST(MujocoValidationWorker, EachIncludeCountsOnceTowardsTheFileLimit)
    {
        // MuJoCo opens every included file twice in a row: 6000 includes are 6000 files, not 12000.
        MujocoTest::TempFolder folder;
        std::string includes;
        // Counting both openings would give 12000, past the limit of 10000 files, so the model
        // compiles only if the second opening of a file is not counted again.
        for (int i = 0; i < 6000; ++i)
        {
            folder.Write("part" + std::to_string(i) + ".xml", "<mujoco><size memory=\"1M\"/></mujoco>");
            includes += "<include file=\"part" + std::to_string(i) + ".xml\"/>\n";
        }
        const std::string model = folder.Write("model.xml", "<mujoco>\n" + includes + "<worldbody><geom size=\"1\"/></worldbody></mujoco>");
        MujocoValidationWorker worker;
        const MujocoValidationWorker::Result result = worker.Validate(model);
        EXPECT_TRUE(result.m_compiled) << result.m_message;
    }

    TEST(MujocoValidationWorker, ModelsThatWouldRunForMinutesFailAtOnceAndTheWorkerGoesOn)
    {
        struct Case
        {
            const char* m_name;
            // A function and not a finished text, so that each case writes its files when its turn
            // comes and into a folder of its own.
            std::function<std::string(const MujocoTest::TempFolder&)> m_write;
            const char* m_expected;
        };
        // With 201 levels model.xml opens inc1.xml at depth 1, so inc200.xml opens inc201.xml at
        // depth 201 and is the file named. In the doubling trees the include that passes the limit
        // is deep in the expansion, so the expected text begins only at ".xml:1" and leaves the
        // file open.
        const Case cases[] = {
            // Refusals of includes name the file and line of the include.
            {"201 nested includes", [](const auto& folder) { return IncludeTree(folder, 201, 1); },
             "/inc200.xml:1: includes nest 201 deep; MuJoCo validation takes at most 200"},
            {"includes doubling 20 levels deep", [](const auto& folder) { return IncludeTree(folder, 20, 2); },
             ".xml:1: the model's includes open more than 10000 files; MuJoCo validation takes at most 10000"},
            {"includes doubling 15 levels deep", [](const auto& folder) { return IncludeTree(folder, 15, 2); },
             ".xml:1: the model's includes open more than 10000 files; MuJoCo validation takes at most 10000"},
            {"replicate of 100000",
             [](const auto& folder) {
                 return folder.Write("model.xml", "<mujoco><worldbody>\n<replicate count=\"1000\" offset=\"1 0 0\"><replicate count=\"100\" "
                                                  "offset=\"0 1 0\"><geom size=\".1\"/></replicate></replicate></worldbody></mujoco>");
             },
             "model.xml:2: replicate makes 100000 copies; MuJoCo validation takes at most 10000"},
            {"flex grid of 1000 by 1000",
             [](const auto& folder) {
                 // 1000 x 1000 x 1 = 1000000 points, ten times what validation takes.
                 return folder.Write("model.xml", "<mujoco><worldbody><flexcomp name=\"f\" type=\"grid\" count=\"1000 1000 1\" "
                                                  "spacing=\".01 .01 .01\" dim=\"2\"/></worldbody></mujoco>");
             },
             "model.xml:1: flexcomp makes 1000000 points; MuJoCo validation takes at most 100000"},
            {"OBJ face of 100000 corners", [](const auto& folder) { return PolygonModel(folder, 100000); },
             "face.obj:100002: a face has 100000 corners; MuJoCo validation takes at most 10000"},
        };
        MujocoTest::TempFolder good;
        const std::string goodModel = good.Write("model.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        MujocoValidationWorker worker;
        // Brings the validator up before the first case, so that the 10 s below measure the
        // refusal and not the start of node.
        ASSERT_TRUE(worker.Validate(goodModel).m_compiled);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            MujocoTest::TempFolder folder;
            const std::string model = c.m_write(folder);
            const auto started = std::chrono::steady_clock::now();
            const MujocoValidationWorker::Result result = worker.Validate(model);
            EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
            EXPECT_FALSE(result.m_compiled);
            // A validation that ran out of time would not have compiled either; this tells a
            // refusal from a timeout.
            EXPECT_FALSE(result.m_timedOut);
            EXPECT_NE(result.m_message.find(c.m_expected), std::string::npos) << result.m_message;
            // The same worker has to take an ordinary model after each refusal, so one bad file in
            // a batch does not spoil the ones that follow.
            const MujocoValidationWorker::Result next = worker.Validate(goodModel);
            EXPECT_TRUE(next.m_compiled) << next.m_message;
        }
    }

    TEST(MujocoValidationWorker, ModelsJustWithinTheLimitsAreHandedToMuJoCo)
    {
        MujocoTest::TempFolder folder;
        MujocoValidationWorker worker;
        // A cone of 64 rim corners, a fan of includes that repeats a file a
        // few times, and includes nested as deep as the validation takes.
        const MujocoValidationWorker::Result cone = worker.Validate(PolygonModel(folder, 64));
        EXPECT_TRUE(cone.m_compiled) << cone.m_message;
        // Five levels with a fan-out of 2 make 1 + 2 + 4 + 8 + 16 = 31 openings out of 5 files, so
        // a repeated file must be accepted as such and not be taken for a cycle.
        const MujocoValidationWorker::Result includes = worker.Validate(IncludeTree(folder, 5, 2));
        EXPECT_TRUE(includes.m_compiled) << includes.m_message;
        MujocoTest::TempFolder nested;
        // The deepest nesting that is taken; the test above has 201 levels refused.
        const MujocoValidationWorker::Result deep = worker.Validate(IncludeTree(nested, 200, 1));
        EXPECT_TRUE(deep.m_compiled) << deep.m_message;
    }

    // MuJoCo's compile makes the simulation's memory that <size> asks for once;
    // native MuJoCo holds what the validator's heap of 2 GB does not. Such a
    // model compiles as it does natively, and what MuJoCo refuses in <size>
    // is still refused.
    TEST(MujocoValidationWorker, SizeSettingsBeyondTheValidatorsMemoryStillCompile)
    {
        struct Case
        {
            const char* m_size;
            const char* m_refusal; //!< empty: the model compiles
        };
        // The first five settings must compile, blanks around a number included. The last three
        // are mistakes that MuJoCo reports itself: two settings that exclude each other, a number
        // past what a 32-bit integer holds, and a fraction before the suffix. Whatever lets the
        // large sizes through must not hide these from the user.
        const Case cases[] = {
            { R"(njmax="8000")", "" },
            { R"(njmax=" 20000 " nconmax="100000000")", "" },
            { R"(memory="3G")", "" },
            { R"(nstack="300000000")", "" },
            { R"(njmax="6000")", "" },
            { R"(njmax="8000" memory="10M")", "either 'memory' and 'njmax' attribute can be specified, not both" },
            { R"(njmax="99999999999")", "problem reading attribute 'njmax'" },
            { R"(memory="1.5G")", "unsigned integer with an optional suffix" },
        };
        MujocoTest::TempFolder folder;
        MujocoValidationWorker worker;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_size);
            const std::string model =
                folder.Write("size.xml", std::string("<mujoco>\n<size ") + c.m_size + "/>\n<worldbody><body><freejoint/><geom size=\"1\"/></body></worldbody></mujoco>");
            const MujocoValidationWorker::Result result = worker.Validate(model);
            if (*c.m_refusal == '\0')
            {
                EXPECT_TRUE(result.m_compiled) << result.m_message;
            }
            else
            {
                EXPECT_FALSE(result.m_compiled);
                EXPECT_NE(result.m_message.find(c.m_refusal), std::string::npos) << result.m_message;
                EXPECT_NE(result.m_message.find("line 2"), std::string::npos) << result.m_message;
            }
        }
    }

    //! Bodies nested in files that include each other: `files` files of
    //! `depth` nested bodies each, the next file included in the innermost.
    std::string NestedBodiesThroughIncludes(const MujocoTest::TempFolder& folder, int files, int depth)
    {
        for (int file = 1; file <= files; ++file)
        {
            std::string text = "<mujoco>";
            for (int i = 0; i < depth; ++i)
            {
                text += "<body><joint/><geom size=\".1\"/>";
            }
            // The last file includes nothing, since the one after it does not exist.
            if (file < files)
            {
                text += "<include file=\"part" + std::to_string(file + 1) + ".xml\"/>";
            }
            // The bodies are closed after the include, so the next file's bodies stand inside the
            // innermost one and the depth adds up from file to file: 100 files of 6 bodies make a
            // chain of 600.
            for (int i = 0; i < depth; ++i)
            {
                text += "</body>";
            }
            folder.Write("part" + std::to_string(file) + ".xml", text + "</mujoco>");
        }
        return folder.Write("model.xml", "<mujoco><worldbody><include file=\"part1.xml\"/></worldbody></mujoco>");
    }

    TEST(MujocoValidationWorker, ChainsCompileAsDeepAsMuJoCosReaderTakesAndDeeperOnesGetAMessageOfTheirOwn)
    {
        struct Case
        {
            const char* m_name;
            std::function<std::string(const MujocoTest::TempFolder&)> m_write;
            const char* m_expected; //!< part of the message; null: compiles
        };
        // In the include cases no file passes the limit by itself: one with 300 bodies is 302 deep
        // on its own. Only the sum does, so the validation refuses it in its own words. For a
        // single file the depth is added in brackets to MuJoCo's message, hence the closing
        // bracket in those two texts.
        const Case cases[] = {
            {"61 bodies", [](const auto& folder) { return NestedBodies(folder, 61); }, nullptr},
            {"70 bodies", [](const auto& folder) { return NestedBodies(folder, 70); }, nullptr},
            {"200 bodies", [](const auto& folder) { return NestedBodies(folder, 200); }, nullptr},
            // The joint of the innermost body stands 499 deep.
            {"496 bodies", [](const auto& folder) { return NestedBodies(folder, 496); }, nullptr},
            // MuJoCo's XML reader refuses these itself; its message ("Element
            // nesting is too deep.") is followed by the depth and the limit,
            // which it does not give.
            {"497 bodies", [](const auto& folder) { return NestedBodies(folder, 497); },
             "/model.xml:1: elements nest 500 deep; MuJoCo's XML reader takes at most 499)"},
            {"500 bodies", [](const auto& folder) { return NestedBodies(folder, 500); },
             "/model.xml:1: elements nest 503 deep; MuJoCo's XML reader takes at most 499)"},
            // The innermost joint stands 499 deep: three levels above the first
            // file's bodies, one for the include.
            {"2 x 248 bodies through an include", [](const auto& folder) { return NestedBodiesThroughIncludes(folder, 2, 248); }, nullptr},
            {"2 x 300 bodies through an include", [](const auto& folder) { return NestedBodiesThroughIncludes(folder, 2, 300); },
             "/part2.xml:1: elements nest 500 deep through includes; MuJoCo validation takes at most 499"},
            {"100 x 6 bodies through includes", [](const auto& folder) { return NestedBodiesThroughIncludes(folder, 100, 6); },
             ".xml:1: elements nest 500 deep through includes; MuJoCo validation takes at most 499"},
        };
        MujocoTest::TempFolder good;
        const std::string goodModel = good.Write("model.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        MujocoValidationWorker worker;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            MujocoTest::TempFolder folder;
            const MujocoValidationWorker::Result result = worker.Validate(c.m_write(folder));
            // A null text means that the model must compile, so this one comparison covers both
            // kinds of case.
            EXPECT_EQ(result.m_compiled, c.m_expected == nullptr) << result.m_message;
            if (c.m_expected)
            {
                EXPECT_NE(result.m_message.find(c.m_expected), std::string::npos) << result.m_message;
            }
            // Shows that a chain refused for its depth, or one just short of the limit, leaves the
            // worker fit for an ordinary model.
            const MujocoValidationWorker::Result next = worker.Validate(goodModel);
            EXPECT_TRUE(next.m_compiled) << next.m_message;
        }
    }

    TEST(MujocoValidationWorker, ModuleFaultFailsTheModelAndAFreshWorkerTakesTheNext)
    {
        // Both models are called model.xml, hence a folder for each.
        MujocoTest::TempFolder folder;
        MujocoTest::TempFolder good;
        const std::string goodModel = good.Write("model.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        MujocoValidationWorker worker;
        // A height field too large for a vector of the module: MuJoCo throws
        // an exception of the standard library, which it does not catch.
        const std::string faulting =
            folder.Write("model.xml", "<mujoco><asset><hfield name=\"h\" nrow=\"40000\" ncol=\"40000\" size=\"1 1 1 1\"/></asset></mujoco>");
        // The second round sends the faulting model to whatever took over after the first fault,
        // so recovery has to work more than once.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            const auto started = std::chrono::steady_clock::now();
            // 40000 x 40000 are 1600000000 heights; at four bytes each that is 6.4 GB, more than a
            // memory with 32-bit addresses can hold.
            const MujocoValidationWorker::Result faulted = worker.Validate(faulting);
            EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
            EXPECT_FALSE(faulted.m_compiled);
            // Only the beginning is compared, because what follows is the text of the exception.
            EXPECT_EQ(faulted.m_message.rfind("MuJoCo failed: ", 0), 0u) << faulted.m_message;
            const MujocoValidationWorker::Result next = worker.Validate(goodModel);
            EXPECT_TRUE(next.m_compiled) << next.m_message;
        }
    }

    TEST(MujocoValidationWorker, AFileTooLargeToReadIsRefusedNamingItAndItsSize)
    {
        // A model file past what the validator reads was taken for a missing
        // one ("No such file or directory"); a mesh file past it failed as a
        // fault of MuJoCo's, without its name.
        struct Case
        {
            const char* m_name;
            const char* m_model; //!< text of model.xml, before it is made too large when it is the large file
            const char* m_large; //!< the file made too large, relative to the folder
        };
        const Case cases[] = {
            { "model file", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>", "model.xml" },
            { "mesh file", "<mujoco><asset><mesh file=\"big.obj\"/></asset><worldbody><geom type=\"mesh\" mesh=\"big\"/></worldbody></mujoco>",
              "big.obj" },
        };
        MujocoTest::TempFolder good;
        const std::string goodModel = good.Write("model.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        MujocoValidationWorker worker;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            MujocoTest::TempFolder folder;
            const std::string model = folder.Write("model.xml", c.m_model);
            const std::filesystem::path large = folder.Path() / c.m_large;
            if (!std::filesystem::exists(large))
            {
                // Reached in the mesh case alone, where only the model has been written so far.
                // The text is a small OBJ, so the file begins like a real mesh before it is
                // stretched.
                folder.Write(c.m_large, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n");
            }
            // Sparse: it takes no room on the disk.
            std::filesystem::resize_file(large, std::uintmax_t(3) << 30);
            // The file is now 3 x 2^30 = 3221225472 bytes long, the number looked for in the
            // message. The cast to std::uintmax_t is needed for that, as 3 << 30 does not fit in a
            // 32-bit int.
            const MujocoValidationWorker::Result result = worker.Validate(model);
            EXPECT_FALSE(result.m_compiled);
            // The message has to begin with the path of the file that is too large. In the mesh
            // case that is big.obj and not the model that refers to it.
            EXPECT_EQ(result.m_message.rfind(large.string() + ": ", 0), 0u) << result.m_message;
            EXPECT_NE(result.m_message.find("3221225472"), std::string::npos) << result.m_message;
            const MujocoValidationWorker::Result next = worker.Validate(goodModel);
            EXPECT_TRUE(next.m_compiled) << next.m_message;
        }
    }

    TEST(MujocoValidationWorker, TimeLimitKillsTheWorkerAndAFreshOneTakesTheNextModel)
    {
        MujocoTest::TempFolder folder;
        // A flex grid well within the size limit that MuJoCo compiles for minutes.
        const std::string slow = folder.Write(
            "slow.xml", "<mujoco><worldbody><flexcomp name=\"f\" type=\"grid\" count=\"60 60 1\" spacing=\".01 .01 .01\" dim=\"2\"/></worldbody></mujoco>");
        const std::string good = folder.Write("good.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        MujocoValidationWorker::Options options;
        options.m_validationLimit = 800ms;
        MujocoValidationWorker worker(options);
        // Has the validator running before the clock starts, so that the 800 ms go to the slow
        // model and not to a start.
        ASSERT_TRUE(worker.Validate(good).m_compiled);

        const auto started = std::chrono::steady_clock::now();
        const MujocoValidationWorker::Result result = worker.Validate(slow);
        // The limit plus 5 s for ending the process on a busy machine; a limit that was not kept
        // would show as minutes.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 800ms + 5s);
        EXPECT_FALSE(result.m_compiled);
        EXPECT_TRUE(result.m_timedOut);
        EXPECT_EQ(result.m_message, "MuJoCo validation of " + slow + " did not finish within 0.8 s");

        // The limit can be changed on a worker in use. The generous value keeps the next verdict
        // from depending on how quickly the fresh validator gets through its first model.
        worker.SetValidationLimit(30s);
        const MujocoValidationWorker::Result next = worker.Validate(good);
        EXPECT_TRUE(next.m_compiled) << next.m_message;
    }

    TEST(MujocoValidationWorker, LaunchedWorkerServesTheFirstValidation)
    {
        MujocoTest::TempFolder folder;
        const std::string model = folder.Write("model.xml", "<mujoco/>");
        MujocoValidationWorker worker(ScriptedValidator(folder, "console.log(JSON.stringify({compiled: true}));"));
        worker.Launch();
        // A second launch is allowed and must not disturb the first: the validation below still
        // has to get its answer.
        worker.Launch();
        EXPECT_TRUE(worker.Validate(model).m_compiled);
        // This is the version from the scripted ready line, so it also shows that the line was
        // read although Launch came before the validation.
        EXPECT_EQ(worker.Version(), "test");
        // A launch that cannot find node is reported by the validation.
        MujocoValidationWorker::Options missing;
        missing.m_node = "/nonexistent/bin/node";
        MujocoValidationWorker broken(missing);
        broken.Launch();
        EXPECT_NE(broken.Validate(model).m_message.find("needs Node.js"), std::string::npos);
    }

    // Cancel from another thread ends a validation that would wait for its
    // whole limit, keeps the worker from starting processes until Resume, and
    // is harmless on a worker that never started or was cancelled already.
    TEST(MujocoValidationWorker, CancelEndsTheValidationUnderWayAndLaterOnesUntilResumed)
    {
        MujocoTest::TempFolder folder;
        const std::string model = folder.Write("model.xml", "<mujoco/>");
        // Answers every request but the one of "hang.xml", which it never answers.
        MujocoValidationWorker::Options options = ScriptedValidator(
            folder, "if (!line.includes('hang.xml')) console.log(JSON.stringify({compiled: true}));");
        // Far longer than the 20 s checked below, so a validation that merely waited for its limit
        // could not pass for a cancelled one.
        options.m_validationLimit = 60s;
        const std::string hang = folder.Write("hang.xml", "<mujoco/>");

        MujocoValidationWorker idle(options);
        idle.Cancel(); // never started: nothing to end
        idle.Cancel();
        // A cancel holds even when there was nothing to end: the worker refuses until Resume
        // instead of starting its first process here.
        const MujocoValidationWorker::Result refused = idle.Validate(model);
        EXPECT_FALSE(refused.m_compiled);
        EXPECT_EQ(refused.m_message, "MuJoCo validation was cancelled");
        idle.Resume();
        EXPECT_TRUE(idle.Validate(model).m_compiled);

        MujocoValidationWorker worker(options);
        // With the process up already, the 300 ms of the canceller run out while the answer for
        // hang.xml is awaited, and not during the start.
        ASSERT_TRUE(worker.Validate(model).m_compiled);
        std::thread canceller([&worker] {
            std::this_thread::sleep_for(300ms);
            worker.Cancel();
        });
        const auto started = std::chrono::steady_clock::now();
        const MujocoValidationWorker::Result ended = worker.Validate(hang);
        canceller.join();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
        EXPECT_FALSE(ended.m_compiled);
        // A cancelled validation is told from one that ran out of time, though neither compiled.
        EXPECT_FALSE(ended.m_timedOut);
        // Not started again for the same model, nor for the next one.
        EXPECT_EQ(worker.Validate(model).m_message, "MuJoCo validation was cancelled");
        worker.Cancel();
        // The worker has been cancelled twice by now and one Resume is enough: cancels do not add
        // up.
        worker.Resume();
        const MujocoValidationWorker::Result resumed = worker.Validate(model);
        EXPECT_TRUE(resumed.m_compiled) << resumed.m_message;
    }

    TEST(MujocoValidationWorker, FindOnPathTakesTheFirstExecutableOfThatName)
    {
        MujocoTest::TempFolder folder;
        const std::string plain = folder.Write("plain/node", "#!/bin/sh\n");
        const std::string first = folder.Write("first/node", "#!/bin/sh\n");
        const std::string second = folder.Write("second/node", "#!/bin/sh\n");
        // Only these two files are made executable. The one in plain keeps the mode it was written
        // with and has to be passed over, although it has the right name.
        std::filesystem::permissions(first, std::filesystem::perms::owner_all);
        std::filesystem::permissions(second, std::filesystem::perms::owner_all);
        const std::string root = folder.Path().string();
        struct Case
        {
            std::string m_path;
            std::string m_expected;
        };
        // The first case lists second before first, so the order of the path decides and not the
        // names of the folders. A folder without the file is skipped, and a path with no
        // executable of that name, or an empty path, gives an empty string.
        const Case cases[] = {
            {root + "/plain:" + root + "/second:" + root + "/first", second},
            {root + "/missing:" + root + "/first", first},
            {root + "/plain", ""},
            {"", ""},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(MujocoValidationWorker::FindOnPath("node", c.m_path), c.m_expected) << c.m_path;
        }
    }
    //! Whether the model compiled; MuJoCo's text or the reason it was not validated when it did not.
    ::testing::AssertionResult Compiled(const MujocoValidationWorker::Result& result)
    {
        // An AssertionResult and not a bool, so that ASSERT_TRUE prints the reason at the place of
        // the call.
        if (result.m_compiled)
        {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "not compiled: " << result.m_message;
    }

    //! This process's children that run the lanes of ValidatorLanes.mjs.
    std::vector<pid_t> LaneProcesses()
    {
        // Counts processes, not lanes: lanes launched together share one. Validators of workers
        // with a process of their own do not run this script and are left out, which lets a test
        // keep such a worker beside its lanes.
        std::vector<pid_t> lanes;
        for (const pid_t child : VqTest::ChildrenOf())
        {
            if (VqTest::CommandLineOf(child).find("ValidatorLanes.mjs") != std::string::npos)
            {
                lanes.push_back(child);
            }
        }
        return lanes;
    }

    // Each lane answers every model as a worker with a process of its own
    // does, word for word, refusals at the depths of MuJoCo's reader included,
    // while the other lanes validate at the same time.
    TEST(MujocoValidationWorker, LanesOfOneProcessAnswerAsAWorkerOfItsOwnDoes)
    {
        MujocoTest::TempFolder folder;
        const std::vector<std::string> models = {
            folder.Write("good.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>"),
            folder.Write("broken.xml", "<mujoco><worldbody><gem/></worldbody></mujoco>"),
            folder.Write("syntax.xml", "<mujoco><worldbody>"),
            folder.Path().string() + "/missing.xml",
            NestedBodies(folder, 496),
        };
        // NestedBodies writes model.xml each time, so in the first folder the chain of 497 would
        // replace the one of 496 before anything was validated.
        MujocoTest::TempFolder deep;
        const std::vector<std::string> deepModels = { NestedBodies(deep, 497) };
        std::string reason;
        std::vector<std::unique_ptr<MujocoValidationWorker>> lanes = MujocoValidationWorker::LaunchLanes(3, reason, {});
        // A launch that fails gives no lanes and puts the cause in the reason. The check has to
        // stop the test, since the code below indexes the lanes.
        ASSERT_EQ(lanes.size(), 3u) << reason;
        // Where the sanitizers make the launch's vfork a plain fork, the child may not have reached
        // its exec yet, and its command line is still this program's.
        const auto launched = std::chrono::steady_clock::now() + 5s;
        while (LaneProcesses().empty() && std::chrono::steady_clock::now() < launched)
        {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(LaneProcesses().size(), 1u);
        MujocoValidationWorker own;
        std::vector<std::string> expected;
        // The separate worker answers the six models first and alone; the lanes are then held to
        // its words. Verdict and message go into one string, so that a single comparison covers
        // both.
        for (const std::vector<std::string>* set : { &models, &deepModels })
        {
            for (const std::string& model : *set)
            {
                const MujocoValidationWorker::Result result = own.Validate(model);
                expected.push_back((result.m_compiled ? "compiled" : "refused: ") + result.m_message);
            }
        }
        // Sized before the threads start. Each thread appends to the list of its own lane only, so
        // no lock is needed; growing the outer vector while they run would move the lists under
        // them.
        std::vector<std::vector<std::string>> answers(lanes.size());
        std::vector<std::thread> threads;
        for (std::size_t lane = 0; lane < lanes.size(); ++lane)
        {
            // The lane's index is captured by value because the loop goes on changing it while the
            // threads run. The rest is captured by reference and outlives them, since they are
            // joined below.
            threads.emplace_back([&, lane] {
                // The second round asks the same models again after the refusals of the first, so
                // an answer that depended on what came before it would show.
                for (int round = 0; round < 2; ++round)
                {
                    for (const std::vector<std::string>* set : { &models, &deepModels })
                    {
                        for (const std::string& model : *set)
                        {
                            const MujocoValidationWorker::Result result = lanes[lane]->Validate(model);
                            answers[lane].push_back((result.m_compiled ? "compiled" : "refused: ") + result.m_message);
                        }
                    }
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        // Two rounds of six models: each lane must have given these twelve answers in this order.
        std::vector<std::string> twice = expected;
        twice.insert(twice.end(), expected.begin(), expected.end());
        for (std::size_t lane = 0; lane < lanes.size(); ++lane)
        {
            EXPECT_EQ(answers[lane], twice) << "lane " << lane;
        }
        EXPECT_EQ(lanes[0]->Version(), own.Version());
        lanes.clear();
        // The process ends with its last lane.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // Looks every 10 ms and goes on as soon as the process is gone; the check below fails only
        // if it is still there after 5 s.
        while (!LaneProcesses().empty() && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(LaneProcesses().empty());
    }

    // A lane past its time limit, or whose module faulted, gets a fresh
    // validator in the same process; the other lanes validate on meanwhile.
    TEST(MujocoValidationWorker, ALanesTimeLimitOrFaultEndsOnlyItsOwnValidator)
    {
        MujocoTest::TempFolder folder;
        const std::string slow = folder.Write(
            "slow.xml", "<mujoco><worldbody><flexcomp name=\"f\" type=\"grid\" count=\"60 60 1\" spacing=\".01 .01 .01\" dim=\"2\"/></worldbody></mujoco>");
        const std::string faulting =
            folder.Write("fault.xml", "<mujoco><asset><hfield name=\"h\" nrow=\"40000\" ncol=\"40000\" size=\"1 1 1 1\"/></asset></mujoco>");
        const std::string good = folder.Write("good.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        MujocoValidationWorker::Options options;
        options.m_validationLimit = 800ms;
        std::string reason;
        std::vector<std::unique_ptr<MujocoValidationWorker>> lanes = MujocoValidationWorker::LaunchLanes(2, reason, options);
        ASSERT_EQ(lanes.size(), 2u) << reason;
        // Both lanes validate once before the measuring starts, so the 800 ms are not spent on
        // getting their validators ready. Compiled prints MuJoCo's text if this already fails.
        ASSERT_TRUE(Compiled(lanes[0]->Validate(good)));
        ASSERT_TRUE(Compiled(lanes[1]->Validate(good)));
        // Kept for the comparison at the end: the same process id then shows that the shared
        // process was not replaced along with the lane's validator.
        const std::vector<pid_t> process = LaneProcesses();
        ASSERT_EQ(process.size(), 1u);

        // A plain int will do, as only the other thread writes it and it is read after the join.
        // The flag is used by both threads while they run and has to be atomic.
        int othersCompiled = 0;
        std::atomic<bool> done{ false };
        // From here to the join only EXPECT checks are used. An ASSERT that failed would leave the
        // function with the thread still running, and destroying a std::thread that was not joined
        // ends the program.
        std::thread other([&] {
            while (!done)
            {
                othersCompiled += lanes[1]->Validate(good).m_compiled ? 1 : 0;
            }
        });
        const auto started = std::chrono::steady_clock::now();
        const MujocoValidationWorker::Result timedOut = lanes[0]->Validate(slow);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 800ms + 5s);
        EXPECT_TRUE(timedOut.m_timedOut);
        EXPECT_EQ(timedOut.m_message, "MuJoCo validation of " + slow + " did not finish within 0.8 s");
        // Raised before the faulting model, so that its failure is the fault itself and cannot be
        // the short limit.
        lanes[0]->SetValidationLimit(30s);
        const MujocoValidationWorker::Result faulted = lanes[0]->Validate(faulting);
        EXPECT_EQ(faulted.m_message.rfind("MuJoCo failed: ", 0), 0u) << faulted.m_message;
        const MujocoValidationWorker::Result next = lanes[0]->Validate(good);
        EXPECT_TRUE(next.m_compiled) << next.m_message;
        done = true;
        other.join();
        // How many validations fit in depends on the machine, so a single one is enough; it shows
        // that this lane was served beside the troubled one.
        EXPECT_GT(othersCompiled, 0);
        EXPECT_EQ(LaneProcesses(), process);
    }

    // Cancel ends a lane's validation under way at once and the lane with it,
    // from another thread, whatever the other lanes do; a lane ended, or whose
    // process is gone, fails every validation at once with the reason.
    TEST(MujocoValidationWorker, ALaneCancelledEndedOrWhoseProcessIsGoneFailsAtOnce)
    {
        MujocoTest::TempFolder folder;
        const std::string slow = folder.Write(
            "slow.xml", "<mujoco><worldbody><flexcomp name=\"f\" type=\"grid\" count=\"60 60 1\" spacing=\".01 .01 .01\" dim=\"2\"/></worldbody></mujoco>");
        const std::string good = folder.Write("good.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        std::string reason;
        // Asking for no lanes gives an empty list, the same result as a launch that fails.
        EXPECT_TRUE(MujocoValidationWorker::LaunchLanes(0, reason, {}).empty());
        MujocoValidationWorker::Options missing;
        missing.m_node = "/nonexistent/bin/node";
        // Without node no lane is handed out at all, and the cause is in the reason instead of in
        // a later validation.
        EXPECT_TRUE(MujocoValidationWorker::LaunchLanes(2, reason, missing).empty());
        EXPECT_NE(reason.find("needs Node.js"), std::string::npos) << reason;

        std::vector<std::unique_ptr<MujocoValidationWorker>> lanes = MujocoValidationWorker::LaunchLanes(3, reason, {});
        ASSERT_EQ(lanes.size(), 3u) << reason;
        lanes[2]->Cancel(); // before it ever started
        lanes[2]->Cancel();
        EXPECT_EQ(lanes[2]->Validate(good).m_message, "MuJoCo validation was cancelled");
        // Has lane 0 at work before the canceller starts, so that the cancel meets the slow model
        // and not the lane's start.
        ASSERT_TRUE(Compiled(lanes[0]->Validate(good)));

        std::thread canceller([&lanes] {
            std::this_thread::sleep_for(500ms);
            lanes[0]->Cancel();
        });
        const auto started = std::chrono::steady_clock::now();
        const MujocoValidationWorker::Result cancelled = lanes[0]->Validate(slow);
        canceller.join();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
        EXPECT_FALSE(cancelled.m_compiled);
        EXPECT_FALSE(cancelled.m_timedOut);
        EXPECT_EQ(lanes[0]->Validate(good).m_message, "MuJoCo validation was cancelled");
        lanes[0]->Resume();
        // Resume lifts the cancel, so the message changes, but it does not bring the lane back. A
        // worker with a process of its own starts a new one at this point; a lane that was ended
        // has none to start.
        EXPECT_EQ(lanes[0]->Validate(good).m_message, "MuJoCo validation could not start: the validator stopped");
        // The other lane was not touched; one ended stays ended.
        EXPECT_TRUE(Compiled(lanes[1]->Validate(good)));
        // Ending a lane twice does no harm, and it fails afterwards like a lane whose process is
        // gone.
        lanes[1]->End();
        lanes[1]->End();
        EXPECT_EQ(lanes[1]->Validate(good).m_message, "MuJoCo validation could not start: the validator stopped");

        // Destroyed with a validation under way on a lane: nothing is left running.
        lanes[2]->Resume();
        lanes[2]->Submit(slow, {});
        lanes.clear();
        // There is no waiting here: once the lanes are destroyed, the shared process must already
        // be gone from the children, even with a request left out.
        EXPECT_TRUE(LaneProcesses().empty());

        std::vector<std::unique_ptr<MujocoValidationWorker>> more = MujocoValidationWorker::LaunchLanes(2, reason, {});
        ASSERT_EQ(more.size(), 2u) << reason;
        ASSERT_TRUE(Compiled(more[0]->Validate(good)));
        // Leaves one lane with a request out and the other idle when the process is killed, so
        // that both states are covered.
        more[1]->Submit(slow, {});
        // The list is made once, before the first signal, so the loop does not depend on children
        // that disappear while it runs.
        for (const pid_t process : LaneProcesses())
        {
            ::kill(process, SIGKILL);
        }
        for (const std::unique_ptr<MujocoValidationWorker>& lane : more)
        {
            const auto asked = std::chrono::steady_clock::now();
            // The second lane is asked for the very model it submitted, so it looks for an answer
            // that can no longer come; the first makes a new request. Both must notice at once
            // that the process is gone and give the same message. Neither starts a replacement, as
            // a worker with its own process does when its validator ended while idle.
            const MujocoValidationWorker::Result gone = lane->Validate(lane == more[0] ? good : slow);
            EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
            EXPECT_FALSE(gone.m_compiled);
            EXPECT_EQ(gone.m_message, "MuJoCo validation could not start: the validator stopped");
        }
        more.clear();
        EXPECT_TRUE(LaneProcesses().empty());
    }
} // namespace
