/*
 * Writes small MuJoCo models to a temporary folder and checks how MujocoUsdAssetProvider judges
 * them: whether they compile, and with what message. A table of models covers single verdicts. The
 * other tests cover what may carry over from one call to another: old messages, changed files, the
 * working folder, parallel callers, a validation that ran out of time and models announced ahead.
 * The provider is used through static calls, so its state outlives a test, while files belong to
 * one test and the time limit is set in a scoped settings registry.
 */
#include <Importer/MjcfToUsd/MujocoUsdAssetProvider.h>

#include <Common/TempFolder.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <gtest/gtest.h>
#include <functional>
#include <thread>
#include <vector>

namespace
{
    using mujoco::MujocoUsdAssetProvider;

    // A tetrahedron, the smallest mesh MuJoCo compiles.
    constexpr const char* Tetrahedron = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";

    // One file to write: a path relative to the temporary folder, and its content.
    struct File
    {
        const char* m_path;
        // A std::string because the binary files contain zero bytes, at which a C string would
        // end.
        std::string m_text;
    };

    // MuJoCo's own binary forms: a 2 by 2 height field and a 2 by 2 RGB texture.
    std::string BinaryFile(std::initializer_list<std::int32_t> header, const void* data, std::size_t size)
    {
        std::string bytes;
        for (const std::int32_t value : header)
        {
            // Each header value goes in as four bytes in the host's byte order, and the data
            // follows without padding.
            bytes.append(reinterpret_cast<const char*>(&value), sizeof(value));
        }
        bytes.append(static_cast<const char*>(data), size);
        return bytes;
    }
    const float Heights[] = {0.0f, 0.5f, 1.0f, 0.2f};
    // Red, green, blue and white, three bytes each.
    const unsigned char Pixels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // The header takes 8 bytes here and in the texture. Four floats make this file 24 bytes, and
    // twelve colour bytes make the texture 20.
    const std::string HeightField = BinaryFile({2, 2}, Heights, sizeof(Heights));
    const std::string Texture = BinaryFile({2, 2}, Pixels, sizeof(Pixels));

    struct Case
    {
        const char* m_name;
        std::vector<File> m_files; //!< the first is the model
        const char* m_message; //!< empty: the model compiles; otherwise a part of MuJoCo's message
    };

    // Each test gets a fixture, and so a folder, of its own; all files written within one test
    // share that folder.
    class MujocoUsdAssetProviderTest : public ::testing::Test
    {
    protected:
        std::string WriteAll(const std::vector<File>& files)
        {
            std::string model;
            for (const File& file : files)
            {
                const std::string path = m_folder.Write(file.m_path, file.m_text);
                // Only the first path is kept, so the model has to head the list. An empty list
                // returns an empty string.
                model = model.empty() ? path : model;
            }
            return model;
        }

        MujocoTest::TempFolder m_folder;
    };

    // Some cases fix how names resolve. Files named in an include go by the main model's folder
    // and meshdir: parts/asset.xml asks for tet.obj, which lies in assets/meshes. A USD mesh file
    // has to exist, but a bare header is enough for it to pass. Names with the usd: prefix pass
    // with no file written at all. Without a name attribute, usd:robot/hand.usda is the mesh
    // "hand", while usd:finger.obj is "usd:finger".
    TEST_F(MujocoUsdAssetProviderTest, ModelsOfMujoco3CompileAndBrokenOnesCarryMujocosMessage)
    {
        // The cases share one folder: m.xml is overwritten each time, and files of earlier cases
        // stay. A case about a missing file therefore needs a path that no case before it wrote,
        // such as absent.stl or gone.usdc. The missing texture is sought in textures because
        // assets already holds a skin.bin.
        const Case cases[] = {
            {"flexcomp", {{"m.xml", R"(<mujoco><worldbody>
  <flexcomp name="cloth" type="grid" count="4 4 1" spacing=".1 .1 .1" dim="2"/>
</worldbody></mujoco>)"}}, ""},
            {"replicate", {{"m.xml", R"(<mujoco><worldbody>
  <replicate count="3" offset=".5 0 0"><body><freejoint/><geom size=".1"/></body></replicate>
</worldbody></mujoco>)"}}, ""},
            {"size memory", {{"m.xml", R"(<mujoco><size memory="2M"/><worldbody><geom size="1"/></worldbody></mujoco>)"}}, ""},
            {"include, meshdir and mesh file", {
                {"m.xml", R"(<mujoco><compiler meshdir="assets/meshes"/><include file="parts/asset.xml"/>
<worldbody><geom type="mesh" mesh="tet"/></worldbody></mujoco>)"},
                {"parts/asset.xml", R"(<mujoco><asset><mesh name="tet" file="tet.obj"/></asset></mujoco>)"},
                {"assets/meshes/tet.obj", Tetrahedron}}, ""},
            {"height field and texture under assetdir", {
                {"m.xml", R"(<mujoco><compiler assetdir="assets"/>
<asset><hfield name="ground" file="ground.bin" size="1 1 .1 .1"/><texture name="skin" type="2d" file="skin.bin"/>
<material name="painted" texture="skin"/></asset>
<worldbody><geom type="hfield" hfield="ground"/><geom size=".1" material="painted"/></worldbody></mujoco>)"},
                {"assets/ground.bin", HeightField},
                {"assets/skin.bin", Texture}}, ""},
            {"missing texture", {
                {"m.xml", R"(<mujoco><compiler texturedir="textures"/><asset><texture name="skin" type="2d" file="skin.bin"/>
<material name="painted" texture="skin"/></asset><worldbody><geom size=".1" material="painted"/></worldbody></mujoco>)"}},
             "/textures/skin.bin': No such file or directory"},
            {"syntax error", {{"m.xml", "<mujoco><worldbody><geom size=\"1\"></worldbody></mujoco>"}},
             "XML parse error 14:\nError=XML_ERROR_MISMATCHED_ELEMENT ErrorID=14 (0xe) Line number=1: XMLElement name=geom"},
            {"schema violation", {{"m.xml", "<mujoco>\n<worldbody>\n<gem size=\"1\"/>\n</worldbody></mujoco>"}},
             "XML Error: Schema violation: unrecognized element\nElement 'gem', line 3"},
            {"missing mesh file", {{"m.xml", R"(<mujoco><asset><mesh name="m" file="absent.stl"/></asset>
<worldbody><geom type="mesh" mesh="m"/></worldbody></mujoco>)"}}, "/absent.stl': No such file or directory"},
            {"too few vertices", {{"m.xml", R"(<mujoco><asset><mesh name="flat" vertex="0 0 0  1 0 0  0 1 0"/></asset>
<worldbody><geom type="mesh" mesh="flat"/></worldbody></mujoco>)"}}, "Error: at least 4 vertices required\nElement name 'flat', id 0, line 1"},
            {"file outside the model's folder", {
                {"model/m.xml", R"(<mujoco><asset><mesh name="m" file="../tet.obj"/></asset>
<worldbody><geom type="mesh" mesh="m"/></worldbody></mujoco>)"},
                {"tet.obj", Tetrahedron}}, ""},
            {"shared scene and meshes beside the model's folder", {
                {"tasks/lift/m.xml", R"(<mujoco><include file="../scene/basic_scene.xml"/>
<worldbody><geom type="mesh" mesh="cup"/></worldbody></mujoco>)"},
                {"tasks/scene/basic_scene.xml", R"(<mujoco><compiler meshdir="../objects"/><asset><mesh name="cup" file="tet.obj"/></asset></mujoco>)"},
                {"tasks/objects/tet.obj", Tetrahedron}}, ""},
            {"missing file outside the model's folder", {
                {"model/m.xml", R"(<mujoco><asset><mesh name="m" file="../absent.obj"/></asset>
<worldbody><geom type="mesh" mesh="m"/></worldbody></mujoco>)"}}, "/absent.obj': No such file or directory"},
            {"device of the host", {{"m.xml", R"(<mujoco><asset><mesh name="m" file="/dev/zero"/></asset>
<worldbody><geom type="mesh" mesh="m"/></worldbody></mujoco>)"}}, "/dev/zero: is not a regular file"},
            {"device of MuJoCo's module", {{"m.xml", R"(<mujoco><asset><hfield name="h" file="/dev/urandom" size="1 1 1 1"/></asset>
<worldbody><geom type="hfield" hfield="h"/></worldbody></mujoco>)"}}, "/dev/urandom: is not a regular file"},
            {"included device of MuJoCo's module", {{"m.xml", R"(<mujoco><include file="/dev/urandom"/></mujoco>)"}},
             "/dev/urandom: is not a regular file"},
            {"folder named as a mesh", {{"m.xml", R"(<mujoco><asset><mesh name="m" file="parts/tet.obj"/></asset>
<worldbody><geom type="mesh" mesh="m"/></worldbody></mujoco>)"}, {"parts/tet.obj/x", ""}}, "/parts/tet.obj: is not a regular file"},
            {"USD file and usd resource", {
                {"m.xml", R"(<mujoco><compiler meshdir="meshes"/>
<asset><mesh file="arm.usd"/><mesh file="usd:robot/hand.usda"/><mesh file="usd:finger.obj"/><mesh name="tet" file="tet.obj"/></asset>
<worldbody><geom type="mesh" mesh="arm"/><geom type="mesh" mesh="hand"/><geom type="mesh" mesh="usd:finger"/><geom type="mesh" mesh="tet"/>
</worldbody></mujoco>)"},
                {"meshes/arm.usd", "#usda 1.0\n"},
                {"meshes/tet.obj", Tetrahedron}}, ""},
            {"USD mesh in an included file named otherwise", {
                {"m.xml", R"(<mujoco><include file="robot.mjcf"/><worldbody><geom type="mesh" mesh="arm"/></worldbody></mujoco>)"},
                {"robot.mjcf", "\n  <mujoco><asset><mesh file=\"arm.usdc\"/></asset></mujoco>"},
                {"arm.usdc", "PXR-USDC"}}, ""},
            {"missing USD file", {{"m.xml", R"(<mujoco><asset><mesh file="gone.usdc"/></asset>
<worldbody><geom type="mesh" mesh="gone"/></worldbody></mujoco>)"}}, "/gone.usdc': No such file or directory"},
            {"spaces, quotes and non-ASCII names", {
                {"mo dèl 'q' \"d\".xml", R"(<mujoco><include file="sub dir/ünïcode 'part'.xml"/>
<worldbody><geom type="mesh" mesh="tet"/></worldbody></mujoco>)"},
                {"sub dir/ünïcode 'part'.xml", R"(<mujoco><asset><mesh name="tet" file="mesh &amp; &quot;more&quot; é.obj"/></asset></mujoco>)"},
                {"mesh & \"more\" é.obj", Tetrahedron}}, ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const std::string model = WriteAll(c.m_files);
            std::string message;
            const bool compiled = MujocoUsdAssetProvider::CheckXML(model, message);
            // An empty expectation selects success, and then the message has to be empty too.
            // Otherwise a fragment is enough: "/absent.stl': No such file or directory" starts
            // after the temporary folder's path, which the table cannot know.
            if (*c.m_message == '\0')
            {
                EXPECT_TRUE(compiled) << message;
                EXPECT_EQ(message, "");
            }
            else
            {
                EXPECT_FALSE(compiled);
                EXPECT_NE(message.find(c.m_message), std::string::npos) << message;
            }
        }
    }

    TEST_F(MujocoUsdAssetProviderTest, MessageNamesTheModelByItsFullPath)
    {
        // The model itself exists, but its include does not. The message has to give the include's
        // full path, resolved from the model's folder, even though the model's own name holds
        // quotes, a space and a non-ASCII letter.
        const std::string model = m_folder.Write("fold er/ë \"x\" 'y'.xml", "<mujoco><include file=\"none.xml\"/></mujoco>");
        std::string message;
        EXPECT_FALSE(MujocoUsdAssetProvider::CheckXML(model, message));
        EXPECT_NE(message.find(m_folder.Path().string() + "/fold er/none.xml"), std::string::npos) << message;
    }

    TEST_F(MujocoUsdAssetProviderTest, AFolderNamedAsTheModelIsNoRegularFile)
    {
        // MuJoCo itself would read the folder as an empty file.
        const std::filesystem::path folder = m_folder.Path() / "model.xml";
        // The folder exists and has the name of a model, so a mere test for existence would let it
        // through.
        std::filesystem::create_directories(folder);
        std::string message;
        EXPECT_FALSE(MujocoUsdAssetProvider::CheckXML(folder.string(), message));
        // Compared as a whole: the path as it was passed, then the reason, and nothing around
        // them.
        EXPECT_EQ(folder.string() + ": is not a regular file", message);
    }

    TEST_F(MujocoUsdAssetProviderTest, EachValidationStartsWithAnEmptyMessage)
    {
        // Only this model has a <gem>, so 'gem' in a later message could come from this validation
        // alone. The order matters: a second failure shows that the text is replaced and not
        // appended to, and the success at the end shows that it is cleared.
        const std::string broken = m_folder.Write("broken.xml", "<mujoco><worldbody><gem/></worldbody></mujoco>");
        const std::string other = m_folder.Write("other.xml", "<mujoco><worldbody><geom type=\"nothing\"/></worldbody></mujoco>");
        const std::string good = m_folder.Write("good.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");

        // One text through the three calls: each validation replaces what an earlier one said.
        std::string message;
        EXPECT_FALSE(MujocoUsdAssetProvider::CheckXML(broken, message));
        EXPECT_NE(message.find("'gem'"), std::string::npos) << message;

        EXPECT_FALSE(MujocoUsdAssetProvider::CheckXML(other, message));
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(message.find("'gem'"), std::string::npos) << message;

        EXPECT_TRUE(MujocoUsdAssetProvider::CheckXML(good, message));
        EXPECT_EQ(message, "");
    }

    TEST_F(MujocoUsdAssetProviderTest, LinksAreFollowedWhereverTheyLeadAndALoopIsAMissingFile)
    {
        m_folder.Write("outside/tet.obj", Tetrahedron);
        const std::string model = m_folder.Write("model/m.xml", R"(<mujoco><asset><mesh name="m" file="linked/tet.obj"/></asset>
<worldbody><geom type="mesh" mesh="m"/></worldbody></mujoco>)");
        // The link's target lies outside the model's folder, so the first check passes only if the
        // link is followed there.
        std::filesystem::create_directory_symlink(m_folder.Path() / "outside", m_folder.Path() / "model" / "linked");

        std::string message;
        EXPECT_TRUE(MujocoUsdAssetProvider::CheckXML(model, message)) << message;

        // A link that leads round in a loop is nothing MuJoCo can open.
        std::filesystem::remove(m_folder.Path() / "model" / "linked");
        // Removing "linked" took away the link only, not the folder it led to. "loop" then points
        // at itself, since a relative target is resolved from the link's own folder, and "linked"
        // points at "loop". The path linked/tet.obj thus never resolves, and the message is the
        // same as for a file that is not there.
        std::filesystem::create_symlink("loop", m_folder.Path() / "model" / "loop");
        std::filesystem::create_directory_symlink("loop", m_folder.Path() / "model" / "linked");
        EXPECT_FALSE(MujocoUsdAssetProvider::CheckXML(model, message));
        EXPECT_NE(message.find("/model/linked/tet.obj': No such file or directory"), std::string::npos) << message;
    }

    TEST_F(MujocoUsdAssetProviderTest, EachValidationSeesTheFilesAsTheyAreThen)
    {
        // The model's own text stays the same through all three checks. Only the files it pulls in
        // change, so a verdict remembered by the model's path or text would show up as a wrong
        // answer.
        const std::string model = m_folder.Write("m.xml", R"(<mujoco><include file="parts.xml"/>
<worldbody><geom type="mesh" mesh="tet"/></worldbody></mujoco>)");
        m_folder.Write("parts.xml", R"(<mujoco><asset><mesh name="tet" file="tet.obj"/></asset></mujoco>)");
        m_folder.Write("tet.obj", Tetrahedron);
        std::string message;
        EXPECT_TRUE(MujocoUsdAssetProvider::CheckXML(model, message)) << message;

        // The same path now holds three vertices, one fewer than MuJoCo needs.
        m_folder.Write("tet.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        EXPECT_FALSE(MujocoUsdAssetProvider::CheckXML(model, message));
        EXPECT_NE(message.find("at least 4 vertices"), std::string::npos) << message;

        // The good mesh has to come back first, or its vertex error could hide the one under test:
        // the include now names the mesh "other" while the model still asks for "tet".
        m_folder.Write("tet.obj", Tetrahedron);
        m_folder.Write("parts.xml", R"(<mujoco><asset><mesh name="other" file="tet.obj"/></asset></mujoco>)");
        EXPECT_FALSE(MujocoUsdAssetProvider::CheckXML(model, message));
        EXPECT_NE(message.find("mesh 'tet' not found"), std::string::npos) << message;
    }

    TEST_F(MujocoUsdAssetProviderTest, RelativePathMeansTheWorkingFolderOfTheCall)
    {
        const std::filesystem::path previous = std::filesystem::current_path();
        // The validator is running already, started from another folder.
        std::string message;
        // A full path from the original working folder. This gets the validator started before the
        // folder changes below.
        EXPECT_TRUE(MujocoUsdAssetProvider::CheckXML(m_folder.Write("a/m.xml", "<mujoco/>"), message)) << message;
        m_folder.Write("b/m.xml", "<mujoco><worldbody><gem/></worldbody></mujoco>");

        // Both folders hold an m.xml, a good one in a and a broken one in b, so the verdict alone
        // tells which folder the relative name was resolved from.
        for (const char* folder : {"a", "b"})
        {
            std::filesystem::current_path(m_folder.Path() / folder);
            const bool compiled = MujocoUsdAssetProvider::CheckXML("m.xml", message);
            // The working folder belongs to the whole process, so it is put back before anything
            // is checked. Left in place, it would affect later tests and point into a temporary
            // folder.
            std::filesystem::current_path(previous);
            EXPECT_EQ(compiled, std::string(folder) == "a") << folder << ": " << message;
        }
    }

    TEST_F(MujocoUsdAssetProviderTest, ValidationsFromManyThreadsRunOneAtATime)
    {
        std::vector<std::string> models;
        for (int i = 0; i < 4; ++i)
        {
            models.push_back(m_folder.Write(
                "m" + std::to_string(i) + ".xml",
                "<mujoco><worldbody><body name=\"b" + std::to_string(i) + "\"><geom size=\"1\"/></body></worldbody></mujoco>"));
        }
        // Three threads for each of the 4 models, 12 in all. The elements are int because
        // vector<bool> packs its values into shared bits, which threads may not write at the same
        // time; separate ints are separate memory.
        std::vector<int> compiled(models.size() * 3, 0);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < compiled.size(); ++t)
        {
            // t is captured by value because the loop goes on changing it; the vectors are
            // captured by reference and have to outlive the threads.
            threads.emplace_back(
                [&, t]
                {
                    std::string message;
                    compiled[t] = MujocoUsdAssetProvider::CheckXML(models[t % models.size()], message) ? 1 : 0;
                });
        }
        for (std::thread& thread : threads)
        {
            // The join comes before the results are read: it makes the threads' writes visible
            // here and ends their use of the local vectors.
            thread.join();
        }
        EXPECT_EQ(compiled, std::vector<int>(compiled.size(), 1));
    }

    TEST_F(MujocoUsdAssetProviderTest, EachCallerGetsTheMessageOfItsOwnValidation)
    {
        // Validations of many threads, one at a time: no caller sees what another's model was refused for.
        std::vector<std::string> models;
        for (int i = 0; i < 6; ++i)
        {
            // Even models compile, and odd ones hold an unknown element that carries their number,
            // gem1, gem3 or gem5, so a message shows which model it belongs to.
            const std::string body = i % 2 == 0 ? "<geom size=\"1\"/>" : "<gem" + std::to_string(i) + "/>";
            models.push_back(m_folder.Write("m" + std::to_string(i) + ".xml", "<mujoco><worldbody>" + body + "</worldbody></mujoco>"));
        }
        // Sized before the first thread starts, since growing the vector would move strings that
        // threads are writing to. The 12 calls check each model twice: call 7 checks model 7 % 6 =
        // 1 and has to report 'gem1'.
        std::vector<std::string> messages(models.size() * 2);
        std::vector<int> compiled(messages.size(), 0);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < messages.size(); ++t)
        {
            threads.emplace_back([&, t] { compiled[t] = MujocoUsdAssetProvider::CheckXML(models[t % models.size()], messages[t]) ? 1 : 0; });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (std::size_t t = 0; t < messages.size(); ++t)
        {
            const std::size_t model = t % models.size();
            SCOPED_TRACE(models[model]);
            EXPECT_EQ(compiled[t], model % 2 == 0 ? 1 : 0);
            if (model % 2 == 0)
            {
                EXPECT_EQ(messages[t], "");
            }
            else
            {
                EXPECT_NE(messages[t].find("'gem" + std::to_string(model) + "'"), std::string::npos) << messages[t];
            }
        }
    }

    TEST(MujocoUsdAssetProviderTimeLimit, ComesFromTheSettingsRegistryWithSixtySecondsOtherwise)
    {
        using std::chrono::milliseconds;
        struct Case
        {
            const char* m_name;
            // Prepares the registry for the case; the "missing" case leaves it untouched.
            std::function<void(VQ::SettingsRegistryInterface&)> m_set;
            milliseconds m_expected;
        };
        const char* key = MujocoUsdAssetProvider::TimeLimitSetting;
        // The setting counts in seconds and is read whether stored as a floating-point number or
        // as an integer: 2.5 gives 2500 ms and 3 gives 3000 ms. Zero, negative values and text
        // fall back to 60 s, and the text "10" is not converted to a number.
        const Case cases[] = {
            {"missing", [](auto&) {}, milliseconds(60000)},
            {"seconds with a fraction", [key](auto& r) { r.Set(key, 2.5); }, milliseconds(2500)},
            {"whole seconds", [key](auto& r) { r.Set(key, VQ::s64{3}); }, milliseconds(3000)},
            {"zero", [key](auto& r) { r.Set(key, VQ::s64{0}); }, milliseconds(60000)},
            {"negative", [key](auto& r) { r.Set(key, -1.0); }, milliseconds(60000)},
            {"text", [key](auto& r) { r.Set(key, "10"); }, milliseconds(60000)},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // A new registry for each case, so no case reads the value that an earlier one set.
            VqFrameworkTest::ScopedSettingsRegistry registry;
            c.m_set(*registry.operator->());
            EXPECT_EQ(MujocoUsdAssetProvider::TimeLimit(), c.m_expected);
        }
    }

    TEST_F(MujocoUsdAssetProviderTest, ValidationPastTheSettingsTimeLimitFailsAndNamesTheSetting)
    {
        // A flex grid that MuJoCo compiles for minutes.
        const std::string slow = m_folder.Write(
            "slow.xml", "<mujoco><worldbody><flexcomp name=\"f\" type=\"grid\" count=\"60 60 1\" spacing=\".01 .01 .01\" dim=\"2\"/></worldbody></mujoco>");
        const std::string good = m_folder.Write("good.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        std::string message;
        {
            // The block ends the registry's life before the last check, which therefore does not
            // run under the half second.
            VqFrameworkTest::ScopedSettingsRegistry registry;
            registry->Set(MujocoUsdAssetProvider::TimeLimitSetting, 0.5);
            const auto started = std::chrono::steady_clock::now();
            EXPECT_FALSE(MujocoUsdAssetProvider::CheckXML(slow, message));
            // Far above the 0.5 s limit, which leaves room for a slow machine, yet far below the
            // time the model needs, so passing shows that the validation was cut short.
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
            // Compared as a whole: for a small model the limit is the plain setting, without the
            // part about the model's size that the large model's message carries.
            EXPECT_EQ(message,
                      "MuJoCo validation of " + slow + " did not finish within 0.5 s; the limit is the setting /ZENO/Mujoco/Validation/TimeLimitSeconds");
        }
        // The validation that was cut short must not leave the validator unusable for the next
        // model.
        EXPECT_TRUE(MujocoUsdAssetProvider::CheckXML(good, message)) << message;
    }

    // A batch asks for the plug-ins after each model while the next one may
    // be validating under the lock: once they are loaded, it waits for none.
    TEST_F(MujocoUsdAssetProviderTest, LoadingThePluginsAgainWaitsForNoValidationUnderWay)
    {
        const std::string slow = m_folder.Write(
            "slow.xml", "<mujoco><worldbody><flexcomp name=\"f\" type=\"grid\" count=\"60 60 1\" spacing=\".01 .01 .01\" dim=\"2\"/></worldbody></mujoco>");
        const std::string good = m_folder.Write("good.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        std::string message;
        // Gets the first start and the loading done, so the time taken below covers a repeated
        // LoadPlugins only. Without it the rest would measure something else, hence the ASSERT.
        ASSERT_TRUE(MujocoUsdAssetProvider::CheckXML(good, message)) << message;
        VqFrameworkTest::ScopedSettingsRegistry registry;
        // Long enough to outlast the pause and the allowed time, 0.5 + 1.5 = 2 s. If LoadPlugins
        // waited for the lock, it would take about 4 - 0.5 = 3.5 s and miss the 1.5 s bound
        // clearly.
        registry->Set(MujocoUsdAssetProvider::TimeLimitSetting, 4.0);
        std::string slowMessage;
        // The thread writes to a string of its own because message is used by this one.
        std::thread validation([&] { MujocoUsdAssetProvider::CheckXML(slow, slowMessage); });
        // The slow model's validation holds the lock from now until its limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto started = std::chrono::steady_clock::now();
        MujocoUsdAssetProvider::LoadPlugins();
        const auto took = std::chrono::steady_clock::now() - started;
        // Joined before the checks, since slowMessage may be read only once the thread has ended.
        validation.join();
        EXPECT_LT(took, std::chrono::milliseconds(1500));
        EXPECT_NE(slowMessage.find("did not finish within 4 s"), std::string::npos) << slowMessage;
        EXPECT_TRUE(MujocoUsdAssetProvider::CheckXML(good, message)) << message;
    }

    TEST_F(MujocoUsdAssetProviderTest, ModelsAnnouncedAsNextAreAnsweredAsTheirOwn)
    {
        const std::string good = m_folder.Write("good.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        const std::string broken = m_folder.Write("broken.xml", "<mujoco><worldbody><gem/></worldbody></mujoco>");
        const std::string other = m_folder.Write("other.xml", "<mujoco><worldbody><geom type=\"nothing\"/></worldbody></mujoco>");
        std::string message;
        // The overload used below also takes a list for textures and, as an optional last
        // argument, the model that the caller expects to check next.
        std::vector<mujoco::CompiledTexture> textures;
        // In turn, each announcing the next.
        EXPECT_TRUE(MujocoUsdAssetProvider::CheckXML(good, message, textures, broken)) << message;
        // This model was announced by the call before, and it has to be refused for its own fault,
        // not get the verdict of the good model checked just now.
        EXPECT_FALSE(MujocoUsdAssetProvider::CheckXML(broken, message, textures, other));
        EXPECT_NE(message.find("'gem'"), std::string::npos) << message;
        EXPECT_FALSE(MujocoUsdAssetProvider::CheckXML(other, message, textures, good));
        EXPECT_NE(message.find("nothing"), std::string::npos) << message;
        // No announcement this time: the last model of a series has no successor to name.
        EXPECT_TRUE(MujocoUsdAssetProvider::CheckXML(good, message, textures)) << message;

        // Another model than the one announced.
        EXPECT_TRUE(MujocoUsdAssetProvider::CheckXML(good, message, textures, broken)) << message;
        // broken.xml was announced, but other.xml is checked. The message has to speak of
        // "nothing", the bad geom type, so the answer for the announced model is not handed out
        // for this one.
        EXPECT_FALSE(MujocoUsdAssetProvider::CheckXML(other, message, textures));
        EXPECT_NE(message.find("nothing"), std::string::npos) << message;

        // An announced model dropped and changed before it is checked after all
        // is checked as it is then.
        const std::string changing = m_folder.Write("changing.xml", "<mujoco><worldbody><geom size=\"1\"/></worldbody></mujoco>");
        EXPECT_TRUE(MujocoUsdAssetProvider::CheckXML(good, message, textures, changing)) << message;
        // Gives any early work on the announced model time to get under way, so that there is
        // something to drop.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Dropped first, rewritten second. The file was good when announced and is broken now, so
        // a verdict kept from the announcement would wrongly pass.
        MujocoUsdAssetProvider::DropAnnounced();
        m_folder.Write("changing.xml", "<mujoco><worldbody><gem/></worldbody></mujoco>");
        EXPECT_FALSE(MujocoUsdAssetProvider::CheckXML(changing, message, textures));
        EXPECT_NE(message.find("'gem'"), std::string::npos) << message;
    }

    TEST_F(MujocoUsdAssetProviderTest, LargeModelGetsTheLimitOfItsSizeAndTheMessageSaysHow)
    {
        // 12000 spheres: MuJoCo compiles them for some 15 s.
        std::string geoms;
        for (int i = 0; i < 12000; ++i)
        {
            // Spreads the spheres over a grid of 100 by 120 places, so no two share a position: i
            // = 250 lands at x = 50, y = 2.
            geoms += "<geom type=\"sphere\" size=\"0.1\" pos=\"" + std::to_string(i % 100) + " " + std::to_string(i / 100) + " 0\"/>\n";
        }
        const std::string large = m_folder.Write("large.xml", "<mujoco><worldbody>\n" + geoms + "</worldbody></mujoco>");
        VqFrameworkTest::ScopedSettingsRegistry registry;
        // The limit grows only with models above 10000 elements. This one has 12000 geoms plus
        // mujoco and worldbody, 12002 in all, so the factor is 1.2002 squared, about 1.4405, and 2
        // s become about 2.88 s.
        registry->Set(MujocoUsdAssetProvider::TimeLimitSetting, 2.0);
        const auto started = std::chrono::steady_clock::now();
        std::string message;
        EXPECT_FALSE(MujocoUsdAssetProvider::CheckXML(large, message));
        // 2 s times (12002 / 10000)^2.
        EXPECT_GT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2800));
        // The limit of 2.88 s is shown rounded to 2.9, with the plain setting of 2 s and the
        // element count beside it, so a reader can work out the figure.
        EXPECT_EQ(message,
                  "MuJoCo validation of " + large +
                      " did not finish within 2.9 s; the limit is the setting /ZENO/Mujoco/Validation/TimeLimitSeconds (2 s) times the "
                      "square of the model's 12002 elements over 10000");
    }
} // namespace
