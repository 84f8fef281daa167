/*
 * Drives the plug-in loader with two callbacks in place of MuJoCo: one answers whether a plug-in
 * is already registered, the other records what would be loaded, so empty files do for libraries.
 * A temporary folder is the search root, and a RecordingTrace collects the printed lines, which
 * are compared whole and in order. The last test takes the real validation path instead and checks
 * that a second validation reports nothing.
 */
#include <Runtime/MujocoPluginLoader.h>

#include <Importer/MjcfToUsd/MujocoUsdAssetProvider.h>

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>

#include <gtest/gtest.h>

namespace
{
    TEST(MujocoPluginLoader, SkipsRegisteredPluginsLoadsFoundLibrariesAndNamesTheRestInOneLine)
    {
        MujocoTest::TempFolder folder;
        folder.Write("libactuator.so", "");
        folder.Write("libelasticity.so.1", ""); // not the library's name
        const std::string root = folder.Path().string();

        VqTest::RecordingTrace trace;
        std::vector<std::string> loaded;
        Mujoco::Internal::LoadMujocoPlugins(
            root,
            [](const char* plugin)
            {
                // libsensor.so is not in the folder, yet it must be reported as skipped and not as
                // missing: a registered plug-in is settled whether or not its library exists.
                return std::string(plugin) == "mujoco.sensor.touch_grid";
            },
            [&loaded](const Mujoco::Internal::PluginLibrary& library, const std::string& path)
            {
                loaded.push_back(std::string(library.m_plugin) + " from " + path);
            });

        EXPECT_EQ(loaded, std::vector<std::string>{"mujoco.pid from " + root + "/libactuator.so"});
        EXPECT_EQ(
            trace.Printfs(),
            (std::vector<std::string>{
                "MujocoPluginLoader: Plugin 'mujoco.sensor.touch_grid' already registered, skipping libsensor.so",
                "MujocoPluginLoader: Loading MuJoCo plugin: " + root + "/libactuator.so",
                "MujocoPluginLoader: MuJoCo plug-in libraries not in '" + root +
                    "', so models that use their plug-ins fail validation: libelasticity.so (mujoco.elasticity.cable)"}));
        EXPECT_TRUE(trace.Warnings().empty());
    }

    // The validator has no plug-in library unless a user puts one beside the
    // program: a run without any says so in one line, and warns of nothing.
    TEST(MujocoPluginLoader, NoLibraryAtAllIsOneLineAndNoWarning)
    {
        MujocoTest::TempFolder folder;
        VqTest::RecordingTrace trace;
        Mujoco::Internal::LoadMujocoPlugins(
            folder.Path().string(), [](const char*) { return false; }, [](const Mujoco::Internal::PluginLibrary&, const std::string&) {});
        // The whole line is compared, so it also fixes the order in which the libraries are named:
        // sensor, elasticity, actuator.
        EXPECT_EQ(
            trace.Printfs(),
            std::vector<std::string>{ "MujocoPluginLoader: MuJoCo plug-in libraries not in '" + folder.Path().string() +
                                      "', so models that use their plug-ins fail validation: libsensor.so (mujoco.sensor.touch_grid), "
                                      "libelasticity.so (mujoco.elasticity.cable), libactuator.so (mujoco.pid)" });
        EXPECT_TRUE(trace.Warnings().empty());
        EXPECT_TRUE(trace.Errors().empty());
    }

    TEST(MujocoPluginLoader, LaterValidationsPrintNothingAboutPlugins)
    {
        MujocoTest::TempFolder folder;
        const std::string model = folder.Write("m.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        std::string message;
        // This first validation comes before the recorder is built, so whatever loading prints on
        // first use is over by then and cannot end up in the trace.
        EXPECT_TRUE(mujoco::MujocoUsdAssetProvider::CheckXML(model, message)) << message;

        VqTest::RecordingTrace trace;
        EXPECT_TRUE(mujoco::MujocoUsdAssetProvider::CheckXML(model, message)) << message;
        Mujoco::EnsureMujocoPluginsLoaded();
        EXPECT_TRUE(trace.Reports().empty());
    }
} // namespace
