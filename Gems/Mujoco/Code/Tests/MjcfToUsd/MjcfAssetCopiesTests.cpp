/*
 * Checks which file name a source gets in the target folder when several sources share one. The
 * first test names a whole map of sources through nameAssetCopies, the second drives CopyNames
 * directly with thousands of equal names against a time limit, and the third covers
 * storedCopyName. CopyNames keeps what it has given between calls, so the order of the nameFor
 * calls decides the numbers expected.
 */
#include <Importer/MjcfToUsd/Convert/MjcfAssetCopies.h>

#include <Common/TempFolder.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace
{
    TEST(MjcfAssetCopies, DistinctSourcesOfOneNameGetNumberedCopies)
    {
        MujocoTest::TempFolder folder;
        const std::string d1 = folder.Write("m/d1/x.obj", "1");
        const std::string d2 = folder.Write("m/d2/x.obj", "2");
        const std::string d3 = folder.Write("m/d3/x.obj", "3");
        const std::string own = folder.Write("m/d4/x_1.obj", "4");
        folder.Write("m/real/t.png", "5");
        // Gives t.png a second path, so that f and g differ as text but lead to one file and must
        // share one copy.
        std::filesystem::create_directory_symlink(folder.Path() / "m/real", folder.Path() / "m/link");
        const mujoco::AssetFileMap files = {
            { "a", d1 },
            { "b", d2 },
            { "c", folder.Path().string() + "/m/d2/../d1/x.obj" }, // a itself, written otherwise
            { "d", own },                                          // takes the name before d3 can
            { "e", d3 },
            { "f", (folder.Path() / "m/real/t.png").string() },
            { "g", (folder.Path() / "m/link/t.png").string() },    // f through a link
            { "h", folder.Write("m/other/t.png", "6") },
            { "i", "usd:base.usd" },
            { "j", folder.Write("m/d5/noext", "7") },
            { "k", folder.Write("m/d6/noext", "8") },
        };
        const std::filesystem::path target = "/out/robot/meshes";
        const mujoco::AssetFileMap copies = mujoco::nameAssetCopies(files, target);
        // There is no entry for i: a source written with the usd: prefix gets no copy. The number
        // goes before the extension, or at the end when there is none, as with noext_1.
        const mujoco::AssetFileMap expected = {
            { "a", "/out/robot/meshes/x.obj" },    { "b", "/out/robot/meshes/x_1.obj" },   { "c", "/out/robot/meshes/x.obj" },
            { "d", "/out/robot/meshes/x_1_1.obj" }, { "e", "/out/robot/meshes/x_2.obj" },   { "f", "/out/robot/meshes/t.png" },
            { "g", "/out/robot/meshes/t.png" },    { "h", "/out/robot/meshes/t_1.png" },   { "j", "/out/robot/meshes/noext" },
            { "k", "/out/robot/meshes/noext_1" },
        };
        EXPECT_EQ(expected, copies);
    }

    TEST(MjcfAssetCopies, ManySourcesOfOneNameAreNumberedInTime)
    {
        // Each copy name was searched for from _1: 8000 files of one name took six seconds.
        constexpr int count = 12000;
        mujoco::CopyNames names;
        const auto start = std::chrono::steady_clock::now();
        std::string last;
        for (int i = 0; i < count; ++i)
        {
            last = names.nameFor("/models/part" + std::to_string(i) + "/part.obj", "part.obj");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        EXPECT_EQ("part_" + std::to_string(count - 1) + ".obj", last);
        // A file whose own name is a numbered one already given is numbered in turn.
        EXPECT_EQ("part_1_1.obj", names.nameFor("/models/other/part_1.obj", "part_1.obj"));
        // The first source kept part.obj and the other 11999 took _1 to _11999, so the next is
        // _12000; part_1_1.obj in between used up no number of this series.
        EXPECT_EQ("part_" + std::to_string(count) + ".obj", names.nameFor("/models/last/part.obj", "part.obj"));
    }

    TEST(MjcfAssetCopies, StoredNamesOfHeightFieldImages)
    {
        // The ending is added wherever a lower-case .png stands in the name, even before another
        // extension, while A.PNG stays as it is.
        EXPECT_EQ("t.png.mj", mujoco::storedCopyName("t.png"));
        EXPECT_EQ("a.png.obj.mj", mujoco::storedCopyName("a.png.obj"));
        EXPECT_EQ("x.obj", mujoco::storedCopyName("x.obj"));
        EXPECT_EQ("A.PNG", mujoco::storedCopyName("A.PNG"));
    }
} // namespace
