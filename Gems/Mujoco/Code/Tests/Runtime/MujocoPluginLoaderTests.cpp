#include <Runtime/MujocoPluginLoader.h>

#include <Importer/MjcfToUsd/MujocoUsdAssetProvider.h>

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>

#include <gtest/gtest.h>

namespace
{
    TEST(MujocoPluginLoader, SkipsRegisteredPluginsLoadsFoundLibrariesAndWarnsForTheRest)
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
                "MujocoPluginLoader: Loading MuJoCo plugin: " + root + "/libactuator.so"}));
        EXPECT_EQ(
            trace.Warnings(),
            std::vector<std::string>{
                "MujocoPluginLoader: MuJoCo plugin not found: libelasticity.so (searched 1 directory starting from '" + root + "')"});
    }

    TEST(MujocoPluginLoader, LaterValidationsPrintNothingAboutPlugins)
    {
        MujocoTest::TempFolder folder;
        const std::string model = folder.Write("m.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        std::string message;
        EXPECT_TRUE(mujoco::MujocoUsdAssetProvider::CheckXML(model, message)) << message;

        VqTest::RecordingTrace trace;
        EXPECT_TRUE(mujoco::MujocoUsdAssetProvider::CheckXML(model, message)) << message;
        Mujoco::EnsureMujocoPluginsLoaded();
        EXPECT_TRUE(trace.Reports().empty());
    }
} // namespace
