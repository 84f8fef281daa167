/*
 * Checks how the image module is opened and what the PNG functions write and read. The first two
 * tests open the module from a path and look at its entry points and its error text. The others
 * write small images into a temporary folder and read them back as grey values, comparing size,
 * values and row order.
 */
#include <Importer/MjcfToUsd/MjcfError.h>
#include <Importer/MjcfToUsd/MjcfImageModule.h>
#include <Importer/MjcfToUsd/MjcfImages.h>

#include <VqCore/Utils/ExecutablePath.h>

#include <Common/TempFolder.h>

#include <QColor>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace MjcfImagesTests
{
    std::string ModuleBesideTheTests()
    {
        return std::string(VQ::Utils::GetExecutableDirectory().c_str()) + "/" + mujoco::ImageModuleFile;
    }

    struct UnusableModule
    {
        const char* what;
        std::string path;
        //! A part of the loader's reason.
        std::string reason;
    };

    TEST(MjcfImages, ModuleThatCannotServeIsAnImportError)
    {
        MujocoTest::TempFolder folder;
        const std::string text = folder.Write("libMujocoImages.so", "no library\n");
        const std::string missing = (folder.Path() / "missing" / mujoco::ImageModuleFile).string();
        // For the first two the reason to look for is the path itself. The third opens as a
        // library, so its reason is the name of an entry point it lacks.
        const UnusableModule cases[] = {
            { "missing", missing, missing },
            { "not a library", text, text },
            // A library the process has, without the entry points.
            { "another library", "libz.so.1", mujoco::ImageModuleWritePng },
        };
        for (const UnusableModule& unusable : cases)
        {
            SCOPED_TRACE(unusable.what);
            // Opening does not throw: a failure leaves both entry points null and a text in error,
            // which require() then turns into an MJCFError.
            const mujoco::Internal::ImageModule module = mujoco::Internal::openImageModule(unusable.path);
            EXPECT_EQ(nullptr, module.writePng);
            EXPECT_EQ(nullptr, module.readGrey);
            EXPECT_NE(std::string::npos, module.error.find(unusable.reason)) << module.error;
            try
            {
                module.require();
                ADD_FAILURE() << "no error";
            }
            catch (const mujoco::MJCFError& error)
            {
                EXPECT_EQ("cannot load the image module that reads and writes image files: " + module.error, error.what());
            }
        }
    }

    TEST(MjcfImages, ModuleBesideTheExecutableServes)
    {
        const mujoco::Internal::ImageModule module = mujoco::Internal::openImageModule(ModuleBesideTheTests());
        EXPECT_EQ("", module.error);
        EXPECT_NE(nullptr, module.writePng);
        EXPECT_NE(nullptr, module.readGrey);
    }

    struct PngCase
    {
        const char* what;
        std::int32_t channels;
        std::vector<std::uint8_t> pixels;
        //! Grey values read back, by Qt's rule; empty: not written.
        std::vector<std::uint8_t> grey;
    };

    TEST(MjcfImages, WrittenPngsReadBackGrey)
    {
        // Each image is three pixels wide and one high, so three channels need 9 bytes and four
        // need 12. qGray weighs (11 r + 16 g + 5 b) / 32 in whole numbers: pure red gives 2805 /
        // 32 = 87, and 90, 90, 90 stays 90.
        const PngCase cases[] = {
            { "rgb", 3, { 255, 0, 0, 0, 0, 255, 10, 200, 30 },
              { std::uint8_t(qGray(255, 0, 0)), std::uint8_t(qGray(0, 0, 255)), std::uint8_t(qGray(10, 200, 30)) } },
            { "rgba", 4, { 0, 255, 0, 255, 90, 90, 90, 255, 1, 2, 3, 255 },
              { std::uint8_t(qGray(0, 255, 0)), 90, std::uint8_t(qGray(1, 2, 3)) } },
            { "two channels", 2, { 1, 2, 3, 4, 5, 6 }, {} },
        };
        MujocoTest::TempFolder folder;
        for (const PngCase& png : cases)
        {
            SCOPED_TRACE(png.what);
            const std::filesystem::path path = folder.Path() / (std::string(png.what) + ".png");
            // An empty grey list expects a refusal twice: the write returns false, and the read
            // then finds no file under that name.
            EXPECT_EQ(!png.grey.empty(), mujoco::writePngImage(png.pixels.data(), 3, 1, png.channels, path));
            mujoco::GreyImage image;
            EXPECT_EQ(!png.grey.empty(), mujoco::readGreyImage(path.string(), image));
            if (!png.grey.empty())
            {
                EXPECT_EQ(1, image.rows);
                EXPECT_EQ(3, image.columns);
                EXPECT_EQ(png.grey, image.values);
            }
        }
    }

    TEST(MjcfImages, RowsComeTopFirst)
    {
        MujocoTest::TempFolder folder;
        const std::filesystem::path path = folder.Path() / "column.png";
        // Two grey pixels, one above the other. Grey passes through the conversion unchanged, so
        // the result shows the row order alone: bottom first would read 20, 10.
        const std::array<std::uint8_t, 6> pixels{ 10, 10, 10, 20, 20, 20 };
        ASSERT_TRUE(mujoco::writePngImage(pixels.data(), 1, 2, 3, path));
        mujoco::GreyImage image;
        ASSERT_TRUE(mujoco::readGreyImage(path.string(), image));
        EXPECT_EQ(2, image.rows);
        EXPECT_EQ(1, image.columns);
        EXPECT_EQ((std::vector<std::uint8_t>{ 10, 20 }), image.values);
    }
} // namespace MjcfImagesTests
