#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>

#include <SceneCore/Utilities/FileUtilities.h>

#include <VqFramework/Application/ApplicationAPI.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <future>
#include <latch>
#include <memory>
#include <thread>
#include <string>
#include <vector>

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
            { "sub/Chair", "/out", "dat", "", "/out/sub/Chair.dat" },
            { "sub/../Chair", "/out", "dat", "", "/out/Chair.dat" },
            { "a\\b/../..\\Chair", "/out", "dat", "", "/out/Chair.dat" },
            { "..Chair.old", "/out", "dat", "", "/out/..Chair.dat" },
            { "Chair..", "/out", "dat", "", "/out/Chair..dat" },
        };
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(std::string(FileUtilities::CreateOutputFileName(c.name, c.folder, c.extension, c.nameExtension)), c.result)
                << c.name << " in " << c.folder;
            EXPECT_TRUE(trace.Errors().empty()) << c.name << " in " << c.folder;
        }
    }

    // The name, the name extension and the extension come from outside (a scene's file, a manifest): none of them may
    // take the file out of the folder it is asked for, by climbing above it, by naming a rooted path instead, or by
    // naming no file below the folder at all.
    TEST(FileUtilities, AnOutputFileNameThatWouldLeaveItsFolderIsRefused)
    {
        struct Case
        {
            const char* name;
            const char* folder;
            const char* extension;
            const char* nameExtension;
        };
        const Case cases[] = {
            { "../Chair", "/out/objects", "dat", "" },
            { "sub/../../Chair", "/out/objects", "dat", "" },
            { "..\\..\\Chair", "/out/objects", "dat", "" },
            { "..", "/out/objects", "dat", "" },
            { "../Chair", "", "dat", "" },
            { "/abs/Chair", "/out", "dat", "" },
            { "\\abs\\Chair", "/out", "dat", "" },
            { "/abs/Chair", "", "dat", "" },
            // Names of the folder itself: an empty one would rename the folder ("/out/objects.v2" to "/out/objects.dat").
            { "", "/out/objects.v2", "dat", "" },
            { ".", "/out/objects", "dat", "" },
            { "sub/..", "/out/objects", "dat", "" },
            { "sub/../", "/out/objects", "dat", "" },
            { "Chair", "/out/objects", "/../../etc/x", "" },
            { "Chair", "/out/objects", "dat", "/../../../Chair" },
            { "Chair", "/out/objects", "dat", "lod\\..\\..\\..\\x" },
        };
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(std::string(FileUtilities::CreateOutputFileName(c.name, c.folder, c.extension, c.nameExtension)), "")
                << c.name << " in " << c.folder << " with " << c.extension << ", " << c.nameExtension;
            const std::vector<std::string> errors = trace.Errors();
            EXPECT_EQ(1u, errors.size()) << c.name;
            if (!errors.empty())
            {
                EXPECT_EQ(0u, errors[0].find("SceneAPI: ")) << errors[0];
                EXPECT_NE(std::string::npos, errors[0].find(c.name)) << errors[0];
            }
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

namespace
{
    using VQ::SceneAPI::Utilities::FileUtilities;

    // The folder of a file at the top of the tree is the root itself, which always exists; a folder named through a
    // link is the folder it leads to, and a link that leads nowhere is no folder to write into.
    TEST(FileUtilities, TheTargetFolderAtTheRootOrThroughALinkIsTheFolderItNames)
    {
        EXPECT_TRUE(FileUtilities::EnsureTargetFolderExists("/Chair.dat"));
        VqTest::TempFolder folder("file-utilities-");
        const std::filesystem::path real = folder.Path() / "real";
        std::filesystem::create_directory(real);
        std::filesystem::create_directory_symlink(real, folder.Path() / "link");
        std::filesystem::create_directory_symlink(folder.Path() / "gone", folder.Path() / "dangling");
        EXPECT_TRUE(FileUtilities::EnsureTargetFolderExists((folder.Path() / "link" / "Chair.dat").string().c_str()));
        EXPECT_TRUE(FileUtilities::EnsureTargetFolderExists((folder.Path() / "link" / "deeper" / "Chair.dat").string().c_str()));
        EXPECT_TRUE(std::filesystem::is_directory(real / "deeper")) << "made inside the folder the link names";
        EXPECT_FALSE(FileUtilities::EnsureTargetFolderExists((folder.Path() / "dangling" / "Chair.dat").string().c_str()));
        EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "dangling")) << "the link is left as it was";
        const std::string tooLong = folder.Path().string() + "/" + std::string(1100, 'x') + "/Chair.dat";
        EXPECT_FALSE(FileUtilities::EnsureTargetFolderExists(tooLong.c_str()));
    }
} // namespace

namespace
{
    using VQ::SceneAPI::Utilities::FileUtilities;

    // Exporters on several threads may make sure of the same new folder at once: each finds it there in the end,
    // whichever of them made which level of it.
    TEST(FileUtilities, ThreadsMakingSureOfTheSameNewFolderAllSucceed)
    {
        VqTest::TempFolder folder("file-utilities-threads-");
        constexpr int Threads = 8;
        for (int round = 0; round < 10; ++round)
        {
            const std::filesystem::path deep = folder.Path() / ("r" + std::to_string(round)) / "a" / "b" / "c" / "d";
            const std::string file = (deep / "Chair.dat").string();
            std::latch start(Threads);
            std::vector<char> made(Threads, 0);
            std::vector<std::thread> threads;
            for (int i = 0; i < Threads; ++i)
            {
                threads.emplace_back(
                    [&, i]
                    {
                        start.arrive_and_wait();
                        made[i] = FileUtilities::EnsureTargetFolderExists(file.c_str()) ? 1 : 0;
                    });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            EXPECT_EQ(std::count(made.begin(), made.end(), 1), Threads) << "round " << round;
            EXPECT_TRUE(std::filesystem::is_directory(deep));
        }
    }
} // namespace

namespace
{
    using VQ::SceneAPI::Utilities::FileUtilities;

    //! Lower-cases like the application's handler, and holds each call a moment so that calls of threads overlap.
    class SlowLowerCasingApplication : public VqFramework::ApplicationRequests::Bus::Handler
    {
    public:
        SlowLowerCasingApplication() { BusConnect(); }
        ~SlowLowerCasingApplication() override { BusDisconnect(); }
        void NormalizePath(VQStd::string& path) override
        {
            std::replace(path.begin(), path.end(), '\\', '/');
            std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            std::this_thread::yield();
        }
        void NormalizePathKeepCase(VQStd::string&) override {}
        void CalculateBranchTokenForEngineRoot(VQStd::string&) const override {}
    };

    // The path functions keep no state and may run on any thread: importers on several threads make their paths
    // relative at once, through the one application handler, and each gets its own answer with nothing reported.
    TEST(FileUtilities, ThreadsMakingPathsRelativeAtOnceEachGetTheirOwn)
    {
        VqTest::RecordingTrace trace;
        SlowLowerCasingApplication application;
        constexpr int Threads = 4;
        std::latch start(Threads);
        std::vector<int> wrong(Threads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
        {
            threads.emplace_back(
                [&, t]
                {
                    start.arrive_and_wait();
                    const std::string name = "Chair" + std::to_string(t);
                    for (int i = 0; i < 500; ++i)
                    {
                        const VQStd::string relative = FileUtilities::GetRelativePath(("C:\\Work\\Game\\" + name + ".FBX").c_str(), "c:/work/game");
                        wrong[t] += std::string(relative.c_str()) == "chair" + std::to_string(t) + ".fbx" ? 0 : 1;
                    }
                });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ(wrong, std::vector<int>(Threads, 0));
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }
} // namespace

namespace
{
    using VQ::SceneAPI::Utilities::FileUtilities;

    //! An application whose normalisation asks for a relative path in turn (its own root's), once.
    class AskingAgainApplication : public VqFramework::ApplicationRequests::Bus::Handler
    {
    public:
        AskingAgainApplication() { BusConnect(); }
        ~AskingAgainApplication() override { BusDisconnect(); }
        void NormalizePath(VQStd::string& path) override
        {
            if (!std::exchange(m_asked, true))
            {
                m_inner = FileUtilities::GetRelativePath("/root/inner", "/root").c_str();
            }
            std::replace(path.begin(), path.end(), '\\', '/');
        }
        void NormalizePathKeepCase(VQStd::string&) override {}
        void CalculateBranchTokenForEngineRoot(VQStd::string&) const override {}
        bool m_asked = false;
        std::string m_inner;
    };

    // The application may ask for a relative path from inside its own normalisation: that call is answered too.
    TEST(FileUtilities, AnApplicationAskingForARelativePathWhileNormalisingIsAnswered)
    {
        AskingAgainApplication application;
        // On a thread of its own, left behind if it hangs, so that a hang fails this test instead of stopping the run.
        auto answer = std::make_shared<std::promise<std::string>>();
        std::future<std::string> outer = answer->get_future();
        std::thread([answer] { answer->set_value(FileUtilities::GetRelativePath("/root\\a\\b", "/root").c_str()); }).detach();
        ASSERT_EQ(outer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the call inside the normalisation hangs";
        EXPECT_EQ(outer.get(), "a/b");
        EXPECT_EQ(application.m_inner, "inner");
    }
} // namespace
