/*
 * Compares the textures the importer writes with those MuJoCo itself compiles from the same model,
 * pixel by pixel. MuJoCo's side comes from the stage checker as lines of text, the importer's from
 * baking in memory or from PNG files read back, and both are brought to hexadecimal text so that
 * strings can be compared. The first tests call the bake and PNG functions directly; later ones
 * run a whole import into a temporary folder and also search the stage's text for the bound path.
 * Cases that must fail check the wording of the error.
 */
#include "MjcfGeomTestStage.h"
#include "MjcfImporterSteps.h"
#include "MjcfStageChecker.h"

#include <Importer/MjcfToUsd/Mjcf.h>
#include <Importer/MjcfToUsd/Model/MjcfBuiltinTexture.h>

#include <pxr/usd/sdf/assetPath.h>

#include <Common/RecordingTrace.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>

namespace
{
    using MujocoTest::BodyPrim;
    using MujocoTest::GeomStage;
    using MujocoTest::ParsedModel;

    //! What MuJoCo 3 compiles of one texture: its size and pixels in hexadecimal.
    struct Compiled
    {
        // The checker's size of the whole image; for a cube or skybox that is one face wide and
        // six faces high.
        int width = 0;
        int height = 0;
        int channels = 0;
        // Two lower-case digits a byte, rows from the top without gaps, the same form that Hex and
        // PngPixels give.
        std::string pixels;
    };

    //! The textures of the model file, by name, as MuJoCo 3 compiles them; the
    //! test fails when node or the checker cannot give them.
    std::map<std::string, Compiled> CompiledTextures(const std::string& model)
    {
        std::map<std::string, Compiled> textures;
        // Each line holds name, width, height, channels and pixels, parted by blanks. Extraction
        // stops at a blank, so the textures in these tests have names without spaces.
        for (const std::string& line : MujocoTest::StageCheckerLines({ "textures", model }))
        {
            std::istringstream fields(line);
            std::string name;
            Compiled texture;
            fields >> name >> texture.width >> texture.height >> texture.channels >> texture.pixels;
            textures[name] = texture;
        }
        return textures;
    }

    // Writes the high half of each byte first, so a red pixel of bytes 255, 0, 0 becomes ff0000.
    std::string Hex(const std::uint8_t* bytes, std::size_t count)
    {
        static const char* const Digits = "0123456789abcdef";
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
        {
            text += Digits[bytes[i] >> 4];
            text += Digits[bytes[i] & 15];
        }
        return text;
    }

    //! The pixels of a PNG file, read back, in hexadecimal rows top first.
    std::string PngPixels(const std::filesystem::path& file)
    {
        // The conversion gives three bytes a pixel whatever format the PNG was loaded in. A file
        // that cannot be read gives an image without rows, hence an empty text that matches no
        // texture.
        const QImage image = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB888);
        std::string text;
        for (int row = 0; row < image.height(); ++row)
        {
            // QImage pads each row to a multiple of four bytes, so rows are taken one by one and
            // cut to 3 * width: a row 5 pixels wide uses 15 of its 16 bytes.
            text += Hex(image.constScanLine(row), 3 * static_cast<std::size_t>(image.width()));
        }
        return text;
    }

    // Every form that is baked: each kind, each mark, odd and even sizes, a side
    // of one pixel, colours that do not fall on whole bytes, cube and skybox.
    const char* const Textures[] = {
        R"(name="checker" type="2d" builtin="checker" width="4" height="3" rgb1="1 0 0" rgb2="0 0 1")",
        R"(name="checker_odd" type="2d" builtin="checker" width="7" height="5" rgb1="0.13 0.77 0.41" rgb2="0.9 0.35 0.05")",
        R"(name="checker_defaults" type="2d" builtin="checker" width="6" height="6")",
        R"(name="gradient" type="2d" builtin="gradient" width="9" height="7" rgb1="0.3 0.7 0.9" rgb2="0.8 0.1 0.45")",
        R"(name="gradient_square" type="2d" builtin="gradient" width="16" height="16" rgb1="1 1 1" rgb2="0 0 0")",
        R"(name="gradient_line" type="2d" builtin="gradient" width="5" height="1" rgb1="0.2 0.6 1" rgb2="1 0.5 0")",
        R"(name="flat_edge" type="2d" builtin="flat" width="5" height="4" rgb1="0.5 0.25 0.1" mark="edge" markrgb="0 1 0")",
        R"(name="checker_cross" type="2d" builtin="checker" width="8" height="6" mark="cross" markrgb="0.61 0.2 0.93")",
        R"(name="gradient_edge" type="2d" builtin="gradient" width="6" height="5" mark="edge" markrgb="1 1 0")",
        R"(name="flat_random_off" type="2d" builtin="flat" width="3" height="3" mark="random" random="0")",
        R"(name="cube_checker" type="cube" builtin="checker" width="4" rgb1="1 0 0" rgb2="0 0 1")",
        R"(name="cube_flat_edge" type="cube" builtin="flat" width="5" rgb1="0.4 0.4 0.9" mark="edge" markrgb="1 1 1")",
        R"(name="sky_checker_cross" type="skybox" builtin="checker" width="6" rgb1="0.1 0.2 0.3" rgb2="0.7 0.8 0.9" mark="cross")",
        R"(name="cube_default_type" builtin="checker" width="3" height="40")",
        R"(name="cube_gradient" type="cube" builtin="gradient" width="3" rgb1="1 1 1" rgb2="0 0 0")",
        R"(name="cube_gradient_wide" type="cube" builtin="gradient" width="10" rgb1="0.3 0.7 0.9" rgb2="0.8 0.1 0.45" mark="edge")",
        R"(name="sky_gradient" type="skybox" builtin="gradient" width="7" rgb1="0.6 0.6 0.6" rgb2="0 0 0.2" mark="cross")",
        R"(name="sky_gradient_pixel" type="skybox" builtin="gradient" width="1")",
        R"(name="cube_flat" type="cube" builtin="flat" width="3" rgb1="0.9 0.3 0.2" rgb2="0.1 0.6 0.7")",
        R"(name="sky_flat_cross" type="skybox" builtin="flat" width="4" rgb1="0.2 0.3 0.4" rgb2="0.9 0.8 0.1" mark="cross" markrgb="1 0 1")",
        R"(name="cube_checker_edge" type="cube" builtin="checker" width="5" rgb1="0.25 0.5 0.75" rgb2="0.6 0.2 0.1" mark="edge")",
        // Colours beyond 0..1, which MuJoCo compiles too.
        R"(name="flat_beyond" type="2d" builtin="flat" width="3" height="2" rgb1="1e30 -1 2")",
        R"(name="checker_beyond_edge" type="2d" builtin="checker" width="4" height="4" rgb1="-1 2 0.5" rgb2="1e30 300 -1e30" mark="edge" markrgb="-3 400 1e25")",
        R"(name="gradient_beyond" type="2d" builtin="gradient" width="5" height="3" rgb1="3 -2 1e20" rgb2="-0.5 1.5 0")",
        R"(name="cube_checker_beyond" type="cube" builtin="checker" width="2" rgb1="-0.2 5e9 1" rgb2="2.5 -7 1e38")",
    };

    //! The bytes of a file.
    std::string FileBytes(const std::filesystem::path& file)
    {
        // Binary mode keeps the bytes as they are on disk; a file that cannot be opened gives an
        // empty string.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TEST(MjcfBuiltinTexture, PixelsWrittenAgainGiveTheSameFileAndOtherPixelsTheirOwn)
    {
        // Pixels encoded lately are written from what was encoded then: pixels
        // of the same size that differ in one byte, or the same bytes read as
        // another size or channel count, are encoded as what they are.
        MujocoTest::TempFolder folder;
        // 48 bytes, a length that also fits 6 x 2 pixels of four channels and 4 x 4 of three, so
        // the same buffer can be written in three shapes.
        std::vector<std::uint8_t> first(4 * 3 * 4);
        for (std::size_t i = 0; i < first.size(); ++i)
        {
            // The factor is odd, so the 48 values are all different modulo 256 and a shifted or
            // swapped byte shows; byte 7, for example, is 259 - 256 = 3.
            first[i] = static_cast<std::uint8_t>(i * 37);
        }
        std::vector<std::uint8_t> second = first;
        // Flips one bit in the green channel of the first pixel of the second row (17 = 4 * 4 +
        // 1), the smallest difference two buffers can have.
        second[17] ^= 1;
        const auto write = [&](const std::vector<std::uint8_t>& pixels, int width, int rows, int channels, const std::string& name) {
            const std::filesystem::path file = folder.Path() / name;
            EXPECT_TRUE(mujoco::writeTexturePixelsPng(pixels.data(), width, rows, channels, file)) << name;
            return file;
        };
        const std::filesystem::path a = write(first, 4, 3, 4, "a.png");
        const std::filesystem::path b = write(second, 4, 3, 4, "b.png");
        // The same pixels as a.png, with another image written in between, so remembering only the
        // name or the size of the last write would not do.
        const std::filesystem::path again = write(first, 4, 3, 4, "again.png");
        const std::filesystem::path wide = write(first, 6, 2, 4, "wide.png");
        const std::filesystem::path rgb = write(first, 4, 4, 3, "rgb.png");
        EXPECT_EQ(FileBytes(again), FileBytes(a));
        // Reads a PNG back into a tight buffer. The format decides the bytes a pixel, three or
        // four, and the padding at the end of each row is dropped.
        const auto pixelsOf = [](const std::filesystem::path& file, QImage::Format format) {
            const QImage image = QImage(QString::fromStdString(file.string())).convertToFormat(format);
            std::vector<std::uint8_t> pixels;
            for (int row = 0; row < image.height(); ++row)
            {
                const std::uint8_t* line = image.constScanLine(row);
                pixels.insert(pixels.end(), line, line + (format == QImage::Format_RGB888 ? 3 : 4) * image.width());
            }
            return pixels;
        };
        // This format does not premultiply, so the colours of partly transparent pixels come back
        // as they were written.
        EXPECT_EQ(pixelsOf(a, QImage::Format_RGBA8888), first);
        EXPECT_EQ(pixelsOf(b, QImage::Format_RGBA8888), second);
        EXPECT_EQ(pixelsOf(wide, QImage::Format_RGBA8888), first);
        // The bytes read back are the same for 6 x 2 as for 4 x 3; only the width tells the two
        // apart.
        EXPECT_EQ(QImage(QString::fromStdString(wide.string())).width(), 6);
        EXPECT_EQ(pixelsOf(rgb, QImage::Format_RGB888), first);
        // A file that cannot be written is a failure, encoded lately or not.
        EXPECT_FALSE(mujoco::writeTexturePixelsPng(first.data(), 4, 3, 4, folder.Path() / "missing" / "a.png"));
    }

    TEST(MjcfBuiltinTexture, RecipesWrittenAgainGiveTheSameFileAndRecipesThatDifferInAnyFieldTheirOwn)
    {
        // A recipe written lately is written from its PNG then; each variant
        // below differs from the first in one field and must get its own pixels.
        MujocoTest::TempFolder folder;
        // Fields not set here keep their defaults; all variants start from this recipe.
        mujoco::BuiltinTexture base;
        base.kind = mujoco::BuiltinTexture::Kind::Checker;
        base.mark = mujoco::BuiltinTexture::Mark::Edge;
        base.width = 4;
        base.height = 4;
        // Entry 0 stays the unchanged base; entries 1 to 7 each get one change.
        std::vector<mujoco::BuiltinTexture> variants(8, base);
        variants[1].kind = mujoco::BuiltinTexture::Kind::Gradient;
        variants[2].mark = mujoco::BuiltinTexture::Mark::Cross;
        variants[3].cube = true;
        variants[4].rgb1[2] = 0.1f;
        variants[5].rgb2[0] = 0.9f;
        variants[6].markrgb[1] = 1.0f;
        variants[7].width = 6;
        const auto pixelsOf = [](const std::filesystem::path& file) {
            const QImage image = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB888);
            std::vector<std::uint8_t> pixels;
            for (int row = 0; row < image.height(); ++row)
            {
                // Takes 3 * width bytes of each row, without the padding: for the 6 pixel variant
                // 18 of 20 bytes.
                pixels.insert(pixels.end(), image.constScanLine(row), image.constScanLine(row) + 3 * image.width());
            }
            return pixels;
        };
        // The second round begins after all eight recipes were written once, so each is repeated
        // with the seven others in between. A remembered PNG looked up by too few fields would
        // then give one variant the pixels of another.
        for (int round = 0; round < 2; ++round)
        {
            for (std::size_t i = 0; i < variants.size(); ++i)
            {
                SCOPED_TRACE(testing::Message() << "variant " << i << ", round " << round);
                const std::filesystem::path file = folder.Path() / (std::to_string(round) + "_" + std::to_string(i) + ".png");
                ASSERT_TRUE(mujoco::writeBuiltinTexturePng(variants[i], file));
                // The baked pixels are the reference in both rounds, so two equal but wrong files
                // would not pass.
                EXPECT_EQ(pixelsOf(file), mujoco::bakeBuiltinTexture(variants[i]));
                if (round == 1)
                {
                    // The file of round 0 must exist already, which the order of the loops
                    // ensures.
                    EXPECT_EQ(FileBytes(file), FileBytes(folder.Path() / ("0_" + std::to_string(i) + ".png")));
                }
            }
        }
        EXPECT_FALSE(mujoco::writeBuiltinTexturePng(base, folder.Path() / "missing" / "a.png"));
    }

    TEST(MjcfBuiltinTexture, BakesThePixelsMujocoCompiles)
    {
        std::string assets;
        for (const char* attributes : Textures)
        {
            assets += "<texture " + std::string(attributes) + "/>\n";
        }
        const std::string mjcf = "<mujoco><asset>\n" + assets + "</asset><worldbody><geom size=\"1\"/></worldbody></mujoco>";
        ParsedModel model;
        // The checker reads this file while tinyxml2 parses the same text below, so both sides
        // work from the same attributes.
        const std::filesystem::path file = model.folder.Write("textures.xml", mjcf);
        const std::map<std::string, Compiled> compiled = CompiledTextures(file.string());

        tinyxml2::XMLDocument document;
        ASSERT_EQ(tinyxml2::XML_SUCCESS, document.Parse(mjcf.c_str()));
        // Walks the texture elements in the order of the Textures array; the names tie each
        // element to its compiled counterpart.
        for (const tinyxml2::XMLElement* element = document.RootElement()->FirstChildElement("asset")->FirstChildElement("texture");
             element != nullptr; element = element->NextSiblingElement("texture"))
        {
            const std::string name = element->Attribute("name");
            SCOPED_TRACE(name);
            const auto found = compiled.find(name);
            // Has to end the test when the name is missing, as the lines below dereference the
            // iterator.
            ASSERT_NE(compiled.end(), found);
            const char* type = element->Attribute("type");
            // The caller passes the type, and an element without one is a cube. The entry
            // cube_default_type goes this way.
            const mujoco::BuiltinTexture texture = mujoco::readBuiltinTexture(*element, type ? type : "cube");
            // An empty text means that no part of the recipe is beyond the importer's own baking;
            // random marks are tested separately below.
            EXPECT_EQ("", mujoco::unbakedPart(texture));
            EXPECT_EQ(found->second.width, texture.width);
            // Compared with bakedRows and not with the height attribute, since a cube stacks six
            // faces. The entry cube_default_type, with its height of 40, would tell the two apart.
            EXPECT_EQ(found->second.height, mujoco::bakedRows(texture));
            EXPECT_EQ(3, found->second.channels);
            const std::vector<std::uint8_t> pixels = mujoco::bakeBuiltinTexture(texture);
            // The sizes are checked first, so a mismatch here points at the colours or the order
            // of the pixels.
            EXPECT_EQ(found->second.pixels, Hex(pixels.data(), pixels.size()));

            // The PNG holds the same pixels.
            const std::filesystem::path png = model.folder.Path() / (name + ".png");
            ASSERT_TRUE(mujoco::writeBuiltinTexturePng(texture, png));
            EXPECT_EQ(found->second.pixels, PngPixels(png));
        }
    }

    // Random marks in every form: 2-D, cube and skybox, each kind, fractions
    // from a few dots to all, with and without markrgb; and one texture
    // without marks beside them, which is baked as before.
    const char* const RandomTextures[] = {
        R"(name="dots" type="2d" builtin="checker" mark="random" random="0.3" markrgb="1 0 0" width="8" height="6")",
        R"(name="dots_gradient" type="2d" builtin="gradient" mark="random" random="0.05" width="16" height="16" rgb1="0.3 0.7 0.9")",
        R"(name="dots_all" type="2d" builtin="flat" mark="random" random="1" markrgb="0.2 0.4 0.6" width="5" height="3")",
        R"(name="dots_cube" type="cube" builtin="flat" mark="random" random="0.2" width="4" markrgb="0 1 1")",
        R"(name="dots_sky" type="skybox" builtin="checker" mark="random" random="0.5" width="6")",
        R"(name="dots_sky_gradient" type="skybox" builtin="gradient" mark="random" random="0.1" width="9" rgb2="0 0 0.3")",
        R"(name="plain" type="2d" builtin="checker" width="4" height="4")",
    };

    //! A model that binds each of the textures through a material of its own.
    template<std::size_t N>
    std::string ModelBinding(const char* const (&textures)[N])
    {
        std::string assets;
        std::string geoms;
        for (const char* attributes : textures)
        {
            // Relies on name=" being the first six characters of the attributes. For name="dots"
            // the closing quote is at index 10, so 10 - 6 = 4 characters are taken.
            const std::string name = std::string(attributes).substr(6, std::string(attributes).find('"', 6) - 6);
            // The material bears the texture's name, so the geoms and the expected file names can
            // be derived from that one name.
            assets += "<texture " + std::string(attributes) + "/>\n<material name=\"" + name + "\" texture=\"" + name + "\"/>\n";
            geoms += "<geom size=\"0.1\" material=\"" + name + "\"/>\n";
        }
        return "<mujoco><asset>\n" + assets + "</asset><worldbody>\n" + geoms + "</worldbody></mujoco>";
    }

    std::string FileText(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    //! The import of the model binding RandomTextures into folder/out, as "dots".
    ImportConfig RandomTexturesImport(const MujocoTest::TempFolder& folder)
    {
        // The model lies under model/ and the output under out/, so files the import writes cannot
        // be confused with its sources. The caller's folder must outlive the use of the paths.
        ImportConfig config;
        config.mjcf_path = folder.Write("model/dots.xml", ModelBinding(RandomTextures));
        config.output_dir = (folder.Path() / "out").string();
        config.model_name = "dots";
        config.root_prim_path = "/rootPrim";
        return config;
    }

    TEST(MjcfBuiltinTexture, RandomMarksTakeThePixelsMujocoCompiles)
    {
        MujocoTest::TempFolder folder;
        ImportConfig config = RandomTexturesImport(folder);
        VqTest::RecordingTrace trace;
        QString error;
        // No verdict function is passed here, unlike in the next test, so the import gets the
        // random pixels by its ordinary way. It takes config by reference, and the fields checked
        // below are read after it returns.
        ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
        EXPECT_EQ(0u, config.left_out_elements);
        // Other parts of the program may trace warnings of their own; just those with the
        // importer's or the parser's prefix count as failures.
        for (const std::string& warning : trace.Warnings())
        {
            EXPECT_FALSE(warning.starts_with("Mujoco Import:") || warning.starts_with("MjcfParser:")) << warning;
        }
        EXPECT_FALSE(config.compiled_texture) << "the hook outlived the import";

        const std::map<std::string, Compiled> compiled = CompiledTextures(config.mjcf_path);
        const std::string stage = FileText(folder.Path() / "out" / "dots.usda");
        for (const auto& [name, texture] : compiled)
        {
            SCOPED_TRACE(name);
            // The stage names its textures relative to itself, between @ signs, in the folder
            // called after the model.
            EXPECT_NE(std::string::npos, stage.find("@dots/materials/" + name + ".png@"));
            const std::filesystem::path png = folder.Path() / "out" / "dots" / "materials" / (name + ".png");
            const QImage image(QString::fromStdString(png.string()));
            EXPECT_EQ(texture.width, image.width());
            EXPECT_EQ(texture.height, image.height());
            EXPECT_EQ(texture.pixels, PngPixels(png));
        }
        // The loop above runs over what the checker gave and would pass on an empty map; this
        // makes sure that all seven textures were compared.
        EXPECT_EQ(std::size(RandomTextures), compiled.size());
    }

    // Without MuJoCo's compile the dots cannot be had: read alone, such a
    // texture is left out with its cause (MjcfReaderLeftOut); a verdict that
    // brings no pixels leaves the material without the texture, with a warning,
    // and binds the rest.
    TEST(MjcfBuiltinTexture, RandomMarksWithoutMujocosPixelsAreNotBound)
    {
        MujocoTest::TempFolder folder;
        ImportConfig config = RandomTexturesImport(folder);
        VqTest::RecordingTrace trace;
        QString error;
        // Stands in for MuJoCo's check: it says that the model compiles but carries no pixels,
        // which the six random textures would need.
        ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error, []() {
            mujoco::MjcfValidation verdict;
            verdict.compiled = true;
            return verdict;
        })) << error.toStdString();
        const std::string stage = FileText(folder.Path() / "out" / "dots.usda");
        EXPECT_NE(std::string::npos, stage.find("@dots/materials/plain.png@"));
        // The search text is a prefix of all six random textures' paths, from dots.png to
        // dots_sky_gradient.png, so one search rules out every one of them.
        EXPECT_EQ(std::string::npos, stage.find("@dots/materials/dots"));
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "out" / "dots" / "materials" / "dots.png"));
        std::vector<std::string> warnings = trace.Warnings();
        // Keeps the import's own warnings, so that the count below is not disturbed by others.
        std::erase_if(warnings, [](const std::string& warning) { return !warning.starts_with("Mujoco Import:"); });
        EXPECT_EQ(1, std::count(warnings.begin(), warnings.end(),
                                "Mujoco Import: The texture 'dots_sky' is not bound: MuJoCo's compile gave no pixels for its mark \"random\""));
        // Six of the seven textures have random marks and give one warning each; plain gives none.
        EXPECT_EQ(std::size(RandomTextures) - 1, warnings.size());
    }

    TEST(MjcfBuiltinTexture, SizesOutOfBoundsAndUnknownWordsAreRefusedWithFileAndLine)
    {
        // The attributes of one texture, and the end of the error text expected after the place
        // and the texture's name.
        struct Case
        {
            const char* attributes;
            const char* reason;
        };
        const Case cases[] = {
            { R"(type="2d" builtin="checker" width="0" height="8")", "builtin texture width 0 is not between 1 and 4096" },
            { R"(type="2d" builtin="checker" height="8")", "builtin texture width 0 is not between 1 and 4096" },
            { R"(type="2d" builtin="flat" width="8" height="-3")", "builtin texture height -3 is not between 1 and 4096" },
            { R"(type="cube" builtin="flat" width="5000")", "builtin texture width 5000 is not between 1 and 4096" },
            { R"(type="2d" builtin="flat" width="99999999999" height="8")", "width value '99999999999' is out of integer range" },
            { R"(type="2d" builtin="flat" width="8" height="many")", "height value 'many' is not a number" },
            { R"(type="2d" builtin="stripes" width="8" height="8")", "unknown builtin \"stripes\"" },
            { R"(type="2d" builtin="flat" mark="dots" width="8" height="8")", "unknown mark \"dots\"" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.attributes);
            ParsedModel model;
            std::string error;
            try
            {
                model.Parse("<mujoco><asset>\n\n<texture name=\"t\" " + std::string(c.attributes) + "/></asset></mujoco>");
            }
            catch (const std::exception& refused)
            {
                error = refused.what();
            }
            // Compares the whole message. If nothing was thrown, error is still empty and the
            // comparison fails, so a texture wrongly accepted is noticed too.
            EXPECT_EQ((model.folder.Path() / "model.xml").string() + ":3: texture 't': " + c.reason, error);
            EXPECT_FALSE(model.importer.parsed());
        }
    }

    TEST(MjcfBuiltinTexture, BakedTexturesAreBoundAsTextureFilesAre)
    {
        // The texture plain is read from a file called grid.png, the very name the baked texture
        // grid gets, so the two compete for one name in the materials folder. Its content is no
        // image, as here it is bound and not decoded.
        GeomStage model(R"(<mujoco><asset>
            <texture name="grid" type="2d" builtin="checker" width="4" height="4" rgb1="1 0 0" rgb2="0 0 1"/>
            <texture name="box" type="cube" builtin="flat" width="2"/>
            <texture name="plain" type="2d" file="grid.png"/>
            <material name="tiles" texture="grid"/><material name="crate" texture="box"/><material name="file" texture="plain"/>
            </asset><worldbody><body name="b"><geom name="g"/></body></worldbody></mujoco>)",
                        { { "grid.png", "a file" } });
        // Baked textures are called after the texture and files after the file. The baked one
        // holds grid.png, so the copied file becomes grid_1.png.
        const struct
        {
            const char* material;
            const char* copy;
        } expected[] = { { "tiles", "robot/materials/grid.png" }, { "crate", "robot/materials/box.png" }, { "file", "robot/materials/grid_1.png" } };
        for (const auto& e : expected)
        {
            SCOPED_TRACE(e.material);
            // Calls the import step directly for one material on a mesh prim of its own, so each
            // material can be looked up by its path without importing a whole model.
            mujoco::MJCFImporterSteps(model.Importer()).addMaterial(model.stage, model.stage->DefinePrim(pxr::SdfPath(BodyPrim + "/" + e.material), pxr::TfToken("Mesh")),
                                         &model.Importer().model().materials.at(e.material), nullptr, false);
            const pxr::UsdPrim reader = model.Prim(BodyPrim + "/Looks/material_" + e.material + "/diffuseColorTexture");
            // Ends the test when the prim is missing, since the attributes are read from it next.
            ASSERT_TRUE(reader.IsValid());
            EXPECT_EQ(e.copy, model.Get<pxr::SdfAssetPath>(reader, "inputs:file").GetAssetPath());
            EXPECT_EQ("repeat", model.Get<pxr::TfToken>(reader, "inputs:wrapS").GetString());
        }
        const std::filesystem::path materials = model.parsed.folder.Path() / "robot" / "materials";
        // Four rows of four pixels: the two upper rows are red red blue blue and the two lower
        // ones blue blue red red, so each square of the checker is two pixels wide and rgb1 lies
        // in the top left corner.
        EXPECT_EQ(std::string("ff0000ff00000000ff0000ff").append("ff0000ff00000000ff0000ff").append("0000ff0000ffff0000ff0000").append(
                      "0000ff0000ffff0000ff0000"),
                  PngPixels(materials / "grid.png"));
        const QImage cube(QString::fromStdString((materials / "box.png").string()));
        // One face is 2 pixels wide, and six of them stacked make 2 * 6 = 12 rows.
        EXPECT_EQ(2, cube.width());
        EXPECT_EQ(12, cube.height());
    }
} // namespace

namespace
{
    //! A square face of side pixels, each pixel's colour its own (seeded), written as a PNG file.
    std::string WriteFace(const MujocoTest::TempFolder& folder, const std::string& name, int side, int seed)
    {
        QImage image(side, side, QImage::Format_RGB888);
        for (int y = 0; y < side; ++y)
        {
            for (int x = 0; x < side; ++x)
            {
                // Red grows with x, green with y, and the seed shifts all three channels, so a
                // face that is turned, mirrored or exchanged for another gives other pixels. With
                // seed 1 the pixel at x = 2, y = 1 is (54, 24, 3).
                image.setPixel(x, y, qRgb((seed * 40 + x * 7) % 256, (seed * 11 + y * 13) % 256, (x * y + seed) % 256));
            }
        }
        const std::filesystem::path file = folder.Path() / "model" / name;
        // QImage does not create folders when saving, so the path must exist first.
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
        return file.string();
    }

    //! Every texture MuJoCo compiles from the model (count of them) is bound on the stage as the model's own
    //! stacked image, of MuJoCo's size and pixels.
    void ExpectTexturesAsMujocoCompiles(const MujocoTest::TempFolder& folder, const ImportConfig& config, std::size_t count)
    {
        // Reads MuJoCo's result from the model itself. The import must have run already, with the
        // output in folder/out, as the stage and the PNG files are read from there.
        const std::map<std::string, Compiled> compiled = CompiledTextures(config.mjcf_path);
        // Ends the check on a wrong count, since the loop below would compare nothing if the map
        // were empty.
        ASSERT_EQ(count, compiled.size());
        const std::string stage = FileText(folder.Path() / "out" / (config.model_name + ".usda"));
        for (const auto& [name, texture] : compiled)
        {
            SCOPED_TRACE(name);
            // The path ends in the texture's name and not in that of a source image, which shows
            // that the stacked image is bound.
            EXPECT_NE(std::string::npos, stage.find("@" + config.model_name + "/materials/" + name + ".png@"));
            const std::filesystem::path png = folder.Path() / "out" / config.model_name / "materials" / (name + ".png");
            const QImage image(QString::fromStdString(png.string()));
            EXPECT_EQ(texture.width, image.width());
            EXPECT_EQ(texture.height, image.height());
            EXPECT_EQ(texture.pixels, PngPixels(png));
        }
    }

    // A cube or skybox of six files is one image in MuJoCo, the faces stacked
    // in its order; a face without a file takes rgb1. The stage binds that image.
    TEST(MjcfBuiltinTexture, CubeFacesFromSixFilesAreStackedAsMujocoCompilesThem)
    {
        MujocoTest::TempFolder folder;
        const char* const faces[] = { "up", "down", "left", "right", "front", "back" };
        for (int i = 0; i < 6; ++i)
        {
            // Seeds 1 to 6 give the six faces different colours, so the order in which they are
            // stacked is visible in the result.
            WriteFace(folder, std::string("faces/") + faces[i] + ".png", 3, i + 1);
        }
        ImportConfig config;
        // The three textures cover all faces from files, four faces filled with rgb1, and a fill
        // colour beyond 0..1, which has to be brought into bytes as MuJoCo does it.
        config.mjcf_path = folder.Write("model/cube.xml", R"(<mujoco><compiler texturedir="faces"/><asset>
  <texture name="six" type="cube" fileup="up.png" filedown="down.png" fileleft="left.png" fileright="right.png" filefront="front.png" fileback="back.png"/>
  <texture name="two" type="skybox" fileup="up.png" fileback="back.png" rgb1="0.2 0.4 0.6"/>
  <texture name="beyond" type="cube" fileup="up.png" rgb1="-1 1e30 2"/>
  <material name="six" texture="six"/><material name="two" texture="two"/><material name="beyond" texture="beyond"/>
</asset><worldbody><geom type="box" size="1 1 1" material="six"/><geom size="1" material="two"/><geom size="1" material="beyond"/></worldbody></mujoco>)");
        config.output_dir = (folder.Path() / "out").string();
        config.model_name = "cube";
        config.root_prim_path = "/rootPrim";
        QString error;
        ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
        // A texture left out would still let the import succeed, so the count is checked on its
        // own.
        EXPECT_EQ(0u, config.left_out_elements);

        ExpectTexturesAsMujocoCompiles(folder, config, 3u);
    }

    //! A grid image of rows x columns cells of side pixels, each pixel's colour
    //! its own, written as a PNG file.
    void WriteGrid(const MujocoTest::TempFolder& folder, const std::string& name, int rows, int columns, int side)
    {
        // The columns make the width and the rows the height: 3 rows of 4 cells with side 4 give
        // 16 x 12 pixels.
        QImage image(columns * side, rows * side, QImage::Format_RGB888);
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                // Red and green tell the pixel's column and row, blue the sum of its cell's column
                // and row. In the small grids used here red and green do not wrap, at most 15 * 16
                // = 240 and 11 * 20 = 220, so no two pixels are alike.
                image.setPixel(x, y, qRgb(x * 16 % 256, y * 20 % 256, (x / side + y / side) * 30 % 256));
            }
        }
        const std::filesystem::path file = folder.Path() / "model" / name;
        std::filesystem::create_directories(file.parent_path());
        // ASSERT_TRUE leaves only this helper, not the test that called it; the failure is still
        // recorded.
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    }

    // A cube or skybox of one file with a gridsize takes its faces from the
    // grid's cells as gridlayout names them (the last cell of a face wins, a
    // face it does not name takes rgb1), stacked as six face files are.
    TEST(MjcfBuiltinTexture, CubeFacesOfOneGridImageAreStackedAsMujocoCompilesThem)
    {
        MujocoTest::TempFolder folder;
        WriteGrid(folder, "textures/cross.png", 3, 4, 4);
        WriteGrid(folder, "textures/strip.png", 1, 6, 2);
        ImportConfig config;
        // A layout is read row by row: .U..LFRB.D.. is .U.. over LFRB over .D.. in a grid of 3 x
        // 4. The layout of sky names R twice, in cells 0 and 6, where the later one counts, and
        // has no D, so that face takes rgb1. The texture blank has a grid but no layout at all.
        config.mjcf_path = folder.Write("model/grid.xml", R"(<mujoco><compiler texturedir="textures"/><asset>
  <texture name="cross" type="cube" file="cross.png" gridsize="3 4" gridlayout=".U..LFRB.D.."/>
  <texture name="sky" type="skybox" file="cross.png" gridsize="3 4" gridlayout="RU..LFRB...." rgb1="0.2 0.4 0.6"/>
  <texture name="strip" type="cube" file="strip.png" gridsize="1 6" gridlayout="BFDULR"/>
  <texture name="blank" type="cube" file="strip.png" gridsize="1 6"/>
  <material name="cross" texture="cross"/><material name="sky" texture="sky"/>
  <material name="strip" texture="strip"/><material name="blank" texture="blank"/>
</asset><worldbody><geom type="box" size="1 1 1" material="cross"/><geom size="1" material="sky"/>
  <geom size="1" pos="3 0 0" material="strip"/><geom size="1" pos="6 0 0" material="blank"/></worldbody></mujoco>)");
        config.output_dir = (folder.Path() / "out").string();
        config.model_name = "grid";
        config.root_prim_path = "/rootPrim";
        QString error;
        ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();

        ExpectTexturesAsMujocoCompiles(folder, config, 4u);
        // The baked stack already has the name cross.png, so a copy of the grid image would have
        // been numbered cross_1.png.
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "out" / "grid" / "materials" / "cross_1.png")) << "the grid image itself is not copied";
    }

    TEST(MjcfBuiltinTexture, AGridThatMujocoRefusesIsRefused)
    {
        struct Case
        {
            const char* texture;
            const char* expected;
        };
        // The cases go from the layout's symbols and length over the form of gridsize to its
        // bounds and the image. 3 x 5 makes 15 cells, just past the limit of 12, and the product
        // of 100000 x 100000 does not fit 32 bits. For 2 x 6 the 16 pixels of width do not divide
        // into six whole cells.
        const Case cases[] = {
            { R"(gridsize="3 4" gridlayout=".U..LFXB.D..")", "texture 'cube': gridlayout symbol 'X' is not one of .RLUDFB" },
            { R"(gridsize="3 4" gridlayout=".U..LFRB.D.")", "texture 'cube': a gridlayout of 11 symbols for a gridsize of 3 x 4" },
            { R"(gridsize="3 0")", "texture 'cube': gridsize '3 0' is not two whole numbers of 1 or more" },
            { R"(gridsize="3")", "texture 'cube': gridsize '3' is not two whole numbers of 1 or more" },
            { R"(gridsize="3 4 5")", "texture 'cube': gridsize '3 4 5' is not two whole numbers of 1 or more" },
            { R"(gridsize="3.5 4")", "texture 'cube': gridsize '3.5 4' is not two whole numbers of 1 or more" },
            { R"(gridsize="3 5")", "texture 'cube': a gridsize of 3 x 5 cells; MuJoCo takes at most 12" },
            { R"(gridsize="100000 100000")", "texture 'cube': a gridsize of 100000 x 100000 cells; MuJoCo takes at most 12" },
            { R"(gridsize="2 6" gridlayout="RLUDFB......")", "texture 'cube': a grid image of 16 x 12 pixels does not hold 2 x 6 square cells" },
            { R"(gridsize="3 4" gridlayout=".U..LFRB.D.." file="missing.png")", "missing.png: texture 'cube': the grid image cannot be read" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.texture);
            MujocoTest::TempFolder folder;
            // Written for each case, also for the one that names another file, so that only the
            // texture's attributes differ between the cases.
            WriteGrid(folder, "cross.png", 3, 4, 4);
            ImportConfig config;
            // Just the last case brings its own file attribute; adding cross.png to it as well
            // would give the element two attributes of one name.
            const bool named = std::string_view(c.texture).find("file=") != std::string_view::npos;
            config.mjcf_path = folder.Write("model/cube.xml", std::string(R"(<mujoco><asset><texture name="cube" type="cube" )") + (named ? "" : R"(file="cross.png" )") + c.texture +
                                                                  R"(/><material name="m" texture="cube"/></asset><worldbody><geom size="1" material="m"/></worldbody></mujoco>)");
            config.output_dir = (folder.Path() / "out").string();
            config.model_name = "cube";
            config.root_prim_path = "/rootPrim";
            // Confirms that MuJoCo refuses the model too, so the importer is not stricter than
            // MuJoCo in these cases. The checker answers with a single line for the model.
            const std::vector<std::string> verdict = MujocoTest::StageCheckerLines({ "compile", config.mjcf_path });
            ASSERT_EQ(1u, verdict.size());
            EXPECT_NE(std::string::npos, verdict[0].find(R"("compiled":false)")) << "MuJoCo compiles it";
            QString error;
            // Read on their own, the importer says what is wrong.
            EXPECT_FALSE(mujoco::createAssetFromMJCF(config, error, []() {
                mujoco::MjcfValidation verdict;
                verdict.compiled = true;
                return verdict;
            }));
            // The error may hold more than the expected words, so these are searched for within
            // it.
            EXPECT_NE(std::string::npos, error.toStdString().find(c.expected)) << error.toStdString();
        }
    }

    // A face of 16 bits a channel, colour or grey, keeps the high byte of each
    // channel, as MuJoCo's PNG reader takes it; rounding would differ wherever
    // the low byte is 0x80 or more.
    TEST(MjcfBuiltinTexture, FacesOfSixteenBitsKeepTheHighByteAsMujocoReadsThem)
    {
        MujocoTest::TempFolder folder;
        // The images are saved before the model file is written, so the folder has to be made
        // here.
        std::filesystem::create_directories(folder.Path() / "model");
        // Both formats hold 16 bits a channel, so the PNG files are written with the full values;
        // with an 8 bit format the low bytes would be gone before the import.
        QImage colour(4, 4, QImage::Format_RGBX64);
        QImage grey(4, 4, QImage::Format_Grayscale16);
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 4; ++x)
            {
                // At x = 0 blue is 0x00ff: its high byte is 0, while rounding to the nearest byte
                // would give 1. The sums stay below 0x10000, so no channel overflows.
                colour.setPixelColor(x, y, QColor::fromRgba64(0x80ff + x * 0x1111, 0x7f80 + y * 0x0101, 0x00ff + x * y * 0x0fff));
                // Writes the 16-bit samples straight into the row, one for each pixel. The first
                // is 0x10c0, which must come out as 0x10 and would round to 0x11.
                reinterpret_cast<std::uint16_t*>(grey.scanLine(y))[x] = static_cast<std::uint16_t>(0x10c0 + x * 0x2222 + y * 0x0f0f);
            }
        }
        ASSERT_TRUE(colour.save(QString::fromStdString((folder.Path() / "model" / "colour.png").string()), "PNG"));
        ASSERT_TRUE(grey.save(QString::fromStdString((folder.Path() / "model" / "grey.png").string()), "PNG"));
        ImportConfig config;
        // Both images are faces of one cube, so the colour and the grey file go through the same
        // stacking and have to agree on three 8 bit channels. They are 4 pixels a side each, as
        // the faces of a cube must be equal in size.
        config.mjcf_path = folder.Write("model/wide.xml", R"(<mujoco><asset>
  <texture name="wide" type="cube" fileright="colour.png" fileup="grey.png"/><material name="wide" texture="wide"/>
</asset><worldbody><geom type="box" size="1 1 1" material="wide"/></worldbody></mujoco>)");
        config.output_dir = (folder.Path() / "out").string();
        config.model_name = "wide";
        config.root_prim_path = "/rootPrim";
        QString error;
        ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
        const std::map<std::string, Compiled> compiled = CompiledTextures(config.mjcf_path);
        // Ends the test if the checker did not give the texture, since at() would throw below.
        ASSERT_EQ(1u, compiled.count("wide"));
        EXPECT_EQ(compiled.at("wide").pixels, PngPixels(folder.Path() / "out" / "wide" / "materials" / "wide.png"));
    }

    TEST(MjcfBuiltinTexture, CubeFacesThatAreNotSquareOrDifferInSizeFailNamingTheFile)
    {
        struct Case
        {
            const char* up;
            // Above zero it is the side of a square face; -1 asks for the 4 x 2 image instead.
            int upSide;
            const char* down;
            // Zero means that the file is not written, which makes the case of a missing face.
            int downSide;
            const char* expected;
        };
        // Each message opens with the file at fault. In the first case both images are square, but
        // up.png is read first and sets the side, so down.png is the one blamed.
        const Case cases[] = {
            { "up.png", 4, "down.png", 3, "down.png: texture 'cube': a face of 3 pixels a side, not the 4 of up.png" },
            { "up.png", 4, "missing.png", 0, "missing.png: texture 'cube': the face image cannot be read" },
            { "up.png", -1, "down.png", 4, "up.png: texture 'cube': a face of 4 x 2 pixels; cube faces are square" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.expected);
            MujocoTest::TempFolder folder;
            if (c.upSide > 0)
            {
                WriteFace(folder, c.up, c.upSide, 1);
            }
            else
            {
                // Wider than high, so it cannot be a face. The good down.png beside it leaves the
                // shape of up.png as the only fault.
                QImage wide(4, 2, QImage::Format_RGB888);
                wide.fill(Qt::red);
                std::filesystem::create_directories(folder.Path() / "model");
                ASSERT_TRUE(wide.save(QString::fromStdString((folder.Path() / "model" / c.up).string()), "PNG"));
            }
            // The other seed gives this face colours of its own, though the cases here differ only
            // in size, shape and presence.
            if (c.downSide > 0)
            {
                WriteFace(folder, c.down, c.downSide, 2);
            }
            // The two file names are put into the model as they stand, without a texturedir, so
            // they are looked for beside the model file, where WriteFace puts them.
            const std::string mjcf = std::string(R"(<mujoco><asset><texture name="cube" type="cube" fileup=")") + c.up + R"(" filedown=")" +
                c.down + R"("/><material name="m" texture="cube"/></asset><worldbody><geom size="1" material="m"/></worldbody></mujoco>)";
            ImportConfig config;
            config.mjcf_path = folder.Write("model/cube.xml", mjcf);
            config.output_dir = (folder.Path() / "out").string();
            config.model_name = "cube";
            config.root_prim_path = "/rootPrim";
            QString error;
            // MuJoCo refuses these too; read on their own, the importer says which face is wrong.
            EXPECT_FALSE(mujoco::createAssetFromMJCF(config, error, []() {
                mujoco::MjcfValidation verdict;
                verdict.compiled = true;
                return verdict;
            }));
            // Searches for the message within the error text, as other words may stand around it;
            // on failure the whole text is printed.
            EXPECT_NE(std::string::npos, error.toStdString().find(c.expected)) << error.toStdString();
        }
    }
} // namespace
