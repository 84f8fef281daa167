#include <Common/TempFolder.h>

#include <SceneCore/Utilities/FileUtilities.h>

#include <VqFramework/Application/ApplicationAPI.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace
{
    using VQ::SceneAPI::Utilities::FileUtilities;

    TEST(FileUtilities, OutputFileNamesJoinReplaceTheExtensionAndNormalise)
    {
        struct Case
        {
            const char* name;
            const char* folder;
            const char* extension;
            const char* nameExtension;
            const char* result;
        };
        const Case cases[] = {
            { "Chair", "/out/objects", "dat", "", "/out/objects/Chair.dat" },
            { "Chair", "/out/objects", ".dat", "", "/out/objects/Chair.dat" },
            { "Chair.old", "/out/objects", "dat", "", "/out/objects/Chair.dat" },
            { "Chair", "/out/objects", "dat", "lod1", "/out/objects/Chair.lod1.dat" },
            { "Chair", "/out/a/../b", "dat", "", "/out/b/Chair.dat" },
            { "Chair", "/out/", "dat", "", "/out/Chair.dat" },
            { "Chair", "", "dat", "", "Chair.dat" },
            { "/abs/Chair", "/out", "dat", "", "/abs/Chair.dat" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(FileUtilities::CreateOutputFileName(c.name, c.folder, c.extension, c.nameExtension), c.result) << c.name << " in " << c.folder;
        }
    }

    TEST(FileUtilities, TheTargetFolderIsCreatedWhenMissing)
    {
        VqTest::TempFolder folder("file-utilities-");
        const std::filesystem::path deep = folder.Path() / "x" / "y" / "z";
        EXPECT_FALSE(FileUtilities::EnsureTargetFolderExists("Chair.dat"));
        EXPECT_FALSE(FileUtilities::EnsureTargetFolderExists(""));
        EXPECT_TRUE(FileUtilities::EnsureTargetFolderExists((deep / "Chair.dat").string().c_str()));
        EXPECT_TRUE(std::filesystem::is_directory(deep));
        EXPECT_TRUE(FileUtilities::EnsureTargetFolderExists((deep / "Other.dat").string().c_str()));
        EXPECT_FALSE(std::filesystem::exists(deep / "Chair.dat")) << "only folders are made";

        const std::string file = folder.Write("plain.txt", "a file, not a folder");
        EXPECT_FALSE(FileUtilities::EnsureTargetFolderExists((file + "/Chair.dat").c_str())) << "a file is no folder to write into";
    }

    class LowerCasingApplication : public VqFramework::ApplicationRequests::Bus::Handler
    {
    public:
        LowerCasingApplication() { BusConnect(); }
        ~LowerCasingApplication() override { BusDisconnect(); }
        void NormalizePath(VQStd::string& path) override
        {
            std::replace(path.begin(), path.end(), '\\', '/');
            std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        }
        void NormalizePathKeepCase(VQStd::string&) override {}
        void CalculateBranchTokenForEngineRoot(VQStd::string&) const override {}
    };

    TEST(FileUtilities, RelativePathsDropTheRootAndItsSeparator)
    {
        EXPECT_EQ(FileUtilities::GetRelativePath("Assets/Chair.fbx", "Assets"), "Chair.fbx") << "no application: no lower-casing";
        LowerCasingApplication application;
        struct Case
        {
            const char* full;
            const char* root;
            const char* result;
        };
        const Case cases[] = {
            { "C:\\Work\\Game\\Chair.FBX", "c:/work/game", "chair.fbx" },
            { "C:\\Work\\Game\\Chair.FBX", "c:/work/game/", "chair.fbx" },
            { "C:\\Work\\Game\\Chair.FBX", "C:/Work/Game", "c:/work/game/chair.fbx" },
            { "c:/work/game", "c:/work/game", "" },
            { "c:/wo", "c:/work/game", "c:/wo" },
            { "c:/work/chair.fbx", "c:/wo", "c:/work/chair.fbx" },
            { "c:/work/game2/chair.fbx", "c:/work/game", "c:/work/game2/chair.fbx" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(FileUtilities::GetRelativePath(c.full, c.root), c.result) << c.full << " in " << c.root;
        }
    }
} // namespace
