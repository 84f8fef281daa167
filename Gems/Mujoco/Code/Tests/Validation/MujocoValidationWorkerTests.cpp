#include <Importer/Validation/MujocoValidationWorker.h>

#include <Common/TempFolder.h>

#include <VqCore/Utils/ExecutablePath.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{
    using mujoco::MujocoValidationWorker;
    using namespace std::chrono_literals;

    std::string InstalledScript()
    {
        return std::string(VQ::Utils::GetExecutableDirectory().c_str()) + "/MjcfValidator.mjs";
    }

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
            options.m_script = c.m_script.empty() ? InstalledScript() : folder.Write("validator.mjs", c.m_script);
            options.m_startLimit = c.m_startLimit;
            options.m_validationLimit = c.m_validationLimit;
            MujocoValidationWorker worker(options);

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
        const std::filesystem::path installed = std::filesystem::path(InstalledScript()).parent_path();
        for (const char* script : {"MjcfValidator.mjs", "MjcfRewrite.mjs"})
        {
            std::filesystem::copy_file(installed / script, folder.Path() / script);
        }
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

    TEST(MujocoValidationWorker, ValidatorThatStopsIsStartedAgainForTheNextModel)
    {
        MujocoTest::TempFolder folder;
        const std::string model = folder.Write("model.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        const std::string crash = folder.Write("crash.xml", "<mujoco/>");
        // Answers once, then stops on the crash model as a module fault would.
        MujocoValidationWorker::Options options;
        options.m_script = folder.Write(
            "validator.mjs",
            "import readline from 'node:readline';\n"
            "console.log(JSON.stringify({ready: true, version: 'test', plugins: []}));\n"
            "readline.createInterface({input: process.stdin}).on('line', (line) => {\n"
            "  if (JSON.parse(line).model.endsWith('crash.xml')) process.exit(1);\n"
            "  console.log(JSON.stringify({compiled: true}));\n"
            "});\n");
        MujocoValidationWorker worker(options);

        EXPECT_TRUE(worker.Validate(model).m_compiled);
        const MujocoValidationWorker::Result crashed = worker.Validate(crash);
        EXPECT_FALSE(crashed.m_compiled);
        EXPECT_EQ(crashed.m_message, "MuJoCo validation failed: the validator stopped");
        EXPECT_TRUE(worker.Validate(model).m_compiled);
    }

    TEST(MujocoValidationWorker, ValidatorAskingToRetireIsReplacedForTheNextModel)
    {
        MujocoTest::TempFolder folder;
        const std::string model = folder.Write("model.xml", "<mujoco/>");
        // Names its process in every answer; asks to retire when told to.
        MujocoValidationWorker::Options options;
        options.m_script = folder.Write(
            "validator.mjs",
            "import readline from 'node:readline';\n"
            "console.log(JSON.stringify({ready: true, version: 'test', plugins: []}));\n"
            "readline.createInterface({input: process.stdin}).on('line', () => {\n"
            "  console.log(JSON.stringify({compiled: false, message: String(process.pid), retire: process.env.RETIRE === '1'}));\n"
            "});\n");
        for (const bool retire : {false, true})
        {
            SCOPED_TRACE(retire ? "retiring" : "staying");
            ::setenv("RETIRE", retire ? "1" : "0", 1);
            MujocoValidationWorker worker(options);
            const std::string first = worker.Validate(model).m_message;
            const std::string second = worker.Validate(model).m_message;
            EXPECT_FALSE(first.empty());
            EXPECT_EQ(first != second, retire) << first << " then " << second;
        }
        ::unsetenv("RETIRE");
    }

    TEST(MujocoValidationWorker, PluginInstancesCompileOnceTheirPluginIsRegistered)
    {
        struct Case
        {
            const char* m_plugin;
            const char* m_model;
        };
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
        MujocoValidationWorker worker;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_plugin);
            const std::string model = folder.Write("model.xml", c.m_model);
            const MujocoValidationWorker::Result unknown = worker.Validate(model);
            EXPECT_FALSE(unknown.m_compiled);
            EXPECT_NE(unknown.m_message.find(std::string("plugin ") + c.m_plugin + " not found"), std::string::npos) << unknown.m_message;
            EXPECT_FALSE(worker.IsPluginRegistered(c.m_plugin));

            worker.RegisterPlugin(c.m_plugin);
            EXPECT_TRUE(worker.IsPluginRegistered(c.m_plugin));
            const MujocoValidationWorker::Result registered = worker.Validate(model);
            EXPECT_TRUE(registered.m_compiled) << registered.m_message;
        }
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

    TEST(MujocoValidationWorker, FindOnPathTakesTheFirstExecutableOfThatName)
    {
        MujocoTest::TempFolder folder;
        const std::string plain = folder.Write("plain/node", "#!/bin/sh\n");
        const std::string first = folder.Write("first/node", "#!/bin/sh\n");
        const std::string second = folder.Write("second/node", "#!/bin/sh\n");
        std::filesystem::permissions(first, std::filesystem::perms::owner_all);
        std::filesystem::permissions(second, std::filesystem::perms::owner_all);
        const std::string root = folder.Path().string();
        struct Case
        {
            std::string m_path;
            std::string m_expected;
        };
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
} // namespace
