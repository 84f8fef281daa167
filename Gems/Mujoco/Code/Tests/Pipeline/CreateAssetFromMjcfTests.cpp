/*
 * Runs the whole import of an MJCF model into a USD stage and checks what it leaves on disk and
 * what it says when it fails. A fixture gives each test a folder of its own with the temporary
 * directory inside it, so a test can see both the output and the leftovers. Tests write a model,
 * call createAssetFromMJCF with the fixture's configuration, then open the stage or compare folder
 * listings. Some pass a callback in place of MuJoCo's validation, which lets them choose the
 * verdict and the moment it arrives. Others limit file sizes in a child process, or run several
 * imports on threads at once.
 */
#include "../MjcfToUsd/MjcfStageChecker.h"

#include <Importer/Batch/ImportNotes.h>
#include <Importer/MjcfToUsd/Mjcf.h>

#include <VqCore/Debug/ITrace.h>

#include <Common/TempFolder.h>

#include <QString>

#include <pxr/base/vt/types.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/metrics.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

namespace
{
    // One hinged capsule and no asset files, so an import of it depends on nothing but the XML
    // text. Tests use it where the model itself does not matter.
    constexpr const char* Pendulum = R"(<mujoco model="pendulum">
  <worldbody>
    <body name="pole" pos="0 0 1">
      <joint name="hinge" type="hinge" axis="0 1 0"/>
      <geom type="capsule" fromto="0 0 0 0 0 -0.5" size="0.05"/>
    </body>
  </worldbody>
</mujoco>)";

    //! Points the system's temporary directory at a folder of the test while it lives.
    class ScopedTempDirectory
    {
    public:
        // Creates the folder before pointing TMPDIR at it. The environment belongs to the whole
        // process, so the object has to be built before a test starts imports or threads.
        explicit ScopedTempDirectory(const std::filesystem::path& folder)
            : m_folder(folder)
        {
            // The pointer leads into the environment and may go stale once setenv runs, so the
            // text is copied out first.
            const char* previous = std::getenv("TMPDIR");
            // Kept apart from the text because an unset variable and an empty one would otherwise
            // look the same when the destructor restores it.
            m_hadPrevious = previous != nullptr;
            m_previous = previous ? previous : "";
            std::filesystem::create_directories(folder);
            ::setenv("TMPDIR", folder.c_str(), 1);
        }
        ~ScopedTempDirectory()
        {
            // A variable that was unset is removed again. Setting it to an empty string instead
            // would leave later tests with a TMPDIR that exists but names nothing.
            m_hadPrevious ? ::setenv("TMPDIR", m_previous.c_str(), 1) : ::unsetenv("TMPDIR");
        }

        //! The names of the entries the folder holds.
        std::vector<std::string> Entries() const
        {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            {
                names.push_back(entry.path().filename().string());
            }
            // Directory iteration gives no fixed order, so the names are sorted to let tests
            // compare them with a literal list.
            std::sort(names.begin(), names.end());
            return names;
        }

    private:
        std::filesystem::path m_folder;
        std::string m_previous;
        bool m_hadPrevious = false;
    };

    //! Every file below the folder with its size and permissions, for "nothing changed" checks.
    std::map<std::string, std::string> Listing(const std::filesystem::path& folder)
    {
        // Keyed by the path relative to the folder, so two listings compare equal exactly when
        // paths, permissions and sizes agree. A 19-byte file with mode 0644 gives "420 19", as the
        // mode is printed in decimal. Contents are not read, so a test that depends on them has to
        // compare them itself. The folder must exist, or the iterator throws.
        std::map<std::string, std::string> listing;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        {
            // Describes a symbolic link itself rather than its target, so the permissions listed
            // are those of the entry in this folder.
            const auto status = entry.symlink_status();
            listing[entry.path().lexically_relative(folder).string()] =
                std::to_string(static_cast<int>(status.permissions())) + " " +
                (entry.is_regular_file() ? std::to_string(entry.file_size()) : std::string("dir"));
        }
        return listing;
    }

    // Common ground of the tests: a private folder with "models", "out" and "tmp" below it, and a
    // configuration that points there.
    struct PipelineFixture : ::testing::Test
    {
        // Must stay declared before the temporary directory, which is built from its path.
        // Destruction runs the other way round, so TMPDIR is restored before this folder goes.
        MujocoTest::TempFolder folder;
        ScopedTempDirectory temp{ folder.Path() / "tmp" };
        ImportConfig config;

        void SetUp() override
        {
            // The output folder is only named here, not created. Tests of failed imports rely on
            // that: if it exists afterwards, the import made it.
            config.output_dir = (folder.Path() / "out").string();
            config.root_prim_path = "/rootPrim";
        }
        // Writes the model file and points the configuration at it. In a test folder whose last
        // component is "abc", Use("pendulum", ...) writes models/pendulum.xml and names the model
        // "pendulum_abc".
        void Use(const std::string& name, const std::string& text)
        {
            config.mjcf_path = folder.Write("models/" + name + ".xml", text);
            // Unique per test so parallel test runs never share a temporary folder.
            config.model_name = name + "_" + folder.Path().filename().string();
        }
        // Holds for model names that the import uses unchanged as file names. For names it
        // shortens or replaces, tests ask mujoco::stageFileName instead.
        std::filesystem::path Output(const std::string& suffix = ".usda") const
        {
            return std::filesystem::path(config.output_dir) / (config.model_name + suffix);
        }
    };

    TEST_F(PipelineFixture, WritesTheStageIntoTheOutputFolderAndCleansUp)
    {
        Use("pendulum", Pendulum);
        std::filesystem::create_directories(config.output_dir);
        // A bystander in the output folder: the import may replace its own results there but has
        // to leave other files alone.
        folder.Write("out/unrelated.txt", "kept");
        // An older stage under the same name, valid but without prims. Finding /rootPrim in the
        // stage later therefore proves that this file was replaced.
        folder.Write("out/" + config.model_name + ".usda", "#usda 1.0\n(\n)\n");

        QString error;
        ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(config.output_dir) / "unrelated.txt"));
        // The fixture's TMPDIR starts empty, so an entry found here would be something the import
        // left behind.
        EXPECT_TRUE(temp.Entries().empty());

        pxr::UsdStageRefPtr stage = pxr::UsdStage::Open(Output().string());
        ASSERT_TRUE(stage);
        // Neither value can come from USD's usual fallbacks, which are Y up and 0.01 metres per
        // unit, so both have to be written by the import.
        EXPECT_EQ(pxr::UsdGeomGetStageUpAxis(stage), pxr::UsdGeomTokens->z);
        EXPECT_DOUBLE_EQ(pxr::UsdGeomGetStageMetersPerUnit(stage), 1.0);
        EXPECT_TRUE(stage->GetPrimAtPath(pxr::SdfPath("/rootPrim")));
    }

    TEST_F(PipelineFixture, UnitsPerMeterSetTheStageScale)
    {
        Use("scaled", Pendulum);
        // The stage stores the reciprocal: two units to the metre make each unit 1 / 2 = 0.5
        // metres.
        config.units_per_meter = 2.0f;
        QString error;
        ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
        pxr::UsdStageRefPtr stage = pxr::UsdStage::Open(Output().string());
        ASSERT_TRUE(stage);
        EXPECT_DOUBLE_EQ(pxr::UsdGeomGetStageMetersPerUnit(stage), 0.5);
    }

    TEST_F(PipelineFixture, ModelMujocoRefusesGivesItsMessageAndWritesNothing)
    {
        // The attribute "bogus" is not part of MJCF. Looking for that word in the error shows that
        // MuJoCo's own message reaches the caller rather than a general one.
        Use("broken", R"(<mujoco><worldbody><geom type="sphere" size="-1" bogus="1"/></worldbody></mujoco>)");
        QString error;
        EXPECT_FALSE(mujoco::createAssetFromMJCF(config, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(error.contains("bogus")) << error.toStdString();
        EXPECT_FALSE(std::filesystem::exists(config.output_dir));
        // A failed import does not leave its folder behind either.
        EXPECT_TRUE(temp.Entries().empty());
    }

    TEST_F(PipelineFixture, HeightFieldOfSizeAndGridOnlyIsAFlatField)
    {
        // The field has a grid and a size but neither a file nor elevation data, and still has to
        // give one height for each grid point.
        Use("flat", R"(<mujoco><asset><hfield name="terrain" nrow="21" ncol="11" size="30 30 5 .1"/></asset>
            <worldbody><geom name="ground" type="hfield" hfield="terrain"/></worldbody></mujoco>)");
        QString error;
        ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
        pxr::UsdStageRefPtr stage = pxr::UsdStage::Open(Output().string());
        ASSERT_TRUE(stage);
        pxr::UsdPrim ground;
        // The prim is found by its attribute rather than by a path, so the test does not depend on
        // where the import places the geom.
        for (const pxr::UsdPrim& prim : stage->Traverse())
        {
            if (prim.GetAttribute(pxr::TfToken("elevation")))
            {
                ground = prim;
            }
        }
        ASSERT_TRUE(ground);
        pxr::VtFloatArray elevation;
        ASSERT_TRUE(ground.GetAttribute(pxr::TfToken("elevation")).Get(&elevation));
        // Compares count and values in one step: 21 rows of 11 columns make 231 heights, all zero.
        EXPECT_EQ(std::vector<float>(21 * 11, 0.0f), std::vector<float>(elevation.begin(), elevation.end()));
    }

    TEST_F(PipelineFixture, NoTemporaryDirectoryIsAFailureNotACrash)
    {
        Use("notemp", Pendulum);
        // ScopedTempDirectory cannot serve here, since its constructor creates the folder it is
        // given and this test needs one that does not exist.
        const char* previous = std::getenv("TMPDIR");
        const std::string kept = previous != nullptr ? previous : "";
        ::setenv("TMPDIR", (folder.Path() / "absent").c_str(), 1);
        QString error;
        const bool imported = mujoco::createAssetFromMJCF(config, error);
        // Put back before the checks, so that nothing after the import runs with a temporary
        // directory that is absent. The old pointer is only compared with null here; the text
        // comes from the copy.
        previous != nullptr ? ::setenv("TMPDIR", kept.c_str(), 1) : ::unsetenv("TMPDIR");
        EXPECT_FALSE(imported);
        // The part after the colon is the system's text for ENOENT, so the error has to carry the
        // cause and not just the step that failed.
        EXPECT_EQ("cannot find the temporary directory: No such file or directory", error.toStdString());
        EXPECT_FALSE(std::filesystem::exists(config.output_dir));
    }

    TEST_F(PipelineFixture, MujocosMessageWinsWhateverTheReadingMadeOfARefusedModel)
    {
        // MuJoCo reads the model while it is read and converted here.
        struct Case
        {
            // Names the way the importer's own reading goes for this model: it succeeds, fails to
            // load, or throws.
            const char* m_name;
            const char* m_text;
            const char* m_mujoco; //!< part of MuJoCo's message
        };
        // In the second model the worldbody is never closed, and in the third a vertex coordinate
        // is "x". The importer may trip over these in its own words, but the error has to be
        // MuJoCo's in each case.
        const Case cases[] = {
            {"reads and converts", R"(<mujoco><worldbody><body name="b"><geom size=".1" bogus="1"/></body></worldbody></mujoco>)", "bogus"},
            {"does not load", "<mujoco><worldbody></mujoco>", "XML parse error"},
            {"reader throws", R"(<mujoco><asset><mesh name="m" vertex="0 0 0 1 0 x 0 1 0 0 0 1"/></asset>
<worldbody><geom type="mesh" mesh="m"/></worldbody></mujoco>)", "bad format in attribute 'vertex'"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            Use("refused", c.m_text);
            QString error;
            // No callback is passed, so MuJoCo itself gives the verdict here.
            EXPECT_FALSE(mujoco::createAssetFromMJCF(config, error));
            EXPECT_TRUE(error.contains(c.m_mujoco)) << error.toStdString();
            EXPECT_FALSE(std::filesystem::exists(config.output_dir));
            EXPECT_TRUE(temp.Entries().empty());
        }
    }

    TEST_F(PipelineFixture, AModelMujocoHasRefusedIsNeitherReadNorConvertedAnyFurther)
    {
        std::string worldbody;
        // 2000 bodies with two geoms each make 4000 geoms, enough work for the time of a full
        // import to stand out from that of a stopped one.
        for (int i = 0; i < 2000; ++i)
        {
            worldbody += "<body><geom size=\"1\"/><geom size=\"1\"/></body>";
        }
        Use("large", "<mujoco><worldbody>" + worldbody + "</worldbody></mujoco>");
        // Runs one import with a callback that answers at once and returns how long the call took.
        // With MuJoCo's own compile time out of the picture, the two figures differ by what the
        // importer reads and converts.
        const auto timed = [this](bool compiled) {
            const auto started = std::chrono::steady_clock::now();
            QString error;
            mujoco::createAssetFromMJCF(config, error, [compiled]() {
                mujoco::MjcfValidation verdict;
                verdict.compiled = compiled;
                verdict.message = compiled ? QString() : QString("refused at once");
                return verdict;
            });
            EXPECT_EQ(compiled ? QString() : QString("refused at once"), error);
            return std::chrono::steady_clock::now() - started;
        };
        // Runs first, so one-time start-up work falls into this figure and does not lengthen the
        // stopped import.
        const auto whole = timed(true);
        const auto stopped = timed(false);
        // The refusal is there before the reading starts: what remains is the
        // stage's creation and a few geoms, far from the whole import.
        EXPECT_LT(stopped * 4, whole) << "stopped after " << std::chrono::duration<double>(stopped).count() << " s, whole import "
                                      << std::chrono::duration<double>(whole).count() << " s";
    }

    //! What a failed import prints of its notes, as the batch tool prints them,
    //! with MuJoCo's verdict given at once or only once the import has saved
    //! its stage into the temporary folder (or, when the import fails before
    //! that, after waitAtMost).
    struct NotesOfAFailure
    {
        QString error;
        // Copied from the configuration after the call. It tells a refusal by MuJoCo from one by
        // the importer itself.
        bool refusedByMujoco = false;
        std::string notes;
    };

    // Imports with a chosen verdict and returns what a user would see of the failure. Call it only
    // with a model and verdict that make the import fail, as success is reported as a test
    // failure.
    NotesOfAFailure ImportWithVerdict(ImportConfig& config, const std::filesystem::path& tmp, bool compiled, bool late,
                                      std::chrono::milliseconds waitAtMost)
    {
        // Declared before the notes, so it is destroyed after them.
        VQ::Debug::ITrace trace;
        // Copied before the call because the import changes the model's name in the configuration
        // while the callback runs.
        const std::string stageName = config.model_name + ".usda";
        NotesOfAFailure failure;
        // Exists before the import starts and is stopped after it returns, so the notes of the
        // entire run fall between the two.
        Mujoco::ImportNotes notes;
        const bool imported = mujoco::createAssetFromMJCF(config, failure.error, [&, compiled, late]() {
            const auto deadline = std::chrono::steady_clock::now() + waitAtMost;
            // With late false the loop body is never entered and the verdict comes at once.
            // Otherwise it polls until the stage is there or the deadline passes, so an import
            // that fails before saving cannot hang the test.
            for (bool saved = false; late && !saved && std::chrono::steady_clock::now() < deadline;)
            {
                for (const auto& entry : std::filesystem::directory_iterator(tmp))
                {
                    // The name of the import's own folder is not known here, so each entry of the
                    // temporary directory is searched for output/<stage>.
                    saved = saved || std::filesystem::exists(entry.path() / "output" / stageName);
                }
                // With a wait of 1000 ms, this pause allows at most 200 rounds.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            mujoco::MjcfValidation verdict;
            verdict.compiled = compiled;
            verdict.message = compiled ? QString() : QString("MuJoCo refuses it");
            return verdict;
        });
        // Ends the collecting before anything is printed, so the text covers the import and
        // nothing after it.
        notes.Stop();
        EXPECT_FALSE(imported);
        failure.refusedByMujoco = config.refused_by_mujoco;
        std::ostringstream printed;
        // The flag decides the outcome: the tests below expect no notes at all when MuJoCo refused
        // the model, and the notes made so far when the importer did.
        notes.PrintAfterFailure(printed, failure.error.toUtf8().constData(), config.refused_by_mujoco);
        failure.notes = printed.str();
        return failure;
    }

    // The reading and the conversion stop when MuJoCo's refusal arrives, so
    // how far they got, and which notes they made, depends on how fast MuJoCo
    // answers. A model MuJoCo refuses prints none of them however late the
    // refusal comes; a model the importer refuses itself (MuJoCo compiles it)
    // is read up to its refusal whatever the timing, and prints the notes made
    // before it.
    TEST_F(PipelineFixture, ARefusedModelPrintsTheSameNotesWhetherMujocoAnswersBeforeOrAfterTheReading)
    {
        // Bodies first, so that a refusal given at once may stop the reading
        // before the notes: a chain left out and a light while reading, geoms
        // of a mesh without a file while converting.
        std::string bodies;
        // Gives the reading 200 bodies to get through before it reaches anything that makes a
        // note.
        for (int i = 0; i < 200; ++i)
        {
            bodies += "<body pos=\"" + std::to_string(i) + " 0 0\"><geom size=\"0.1\"/></body>";
        }
        // Both geoms use the mesh "gone", so the conversion has something to report as well as the
        // reading.
        const std::string notes = R"(<light pos="0 0 3"/><flexcomp name="chain" type="grid" count="4 1 1" spacing="0.1 0.1 0.1" dim="1"/>)"
                                  R"(<body name="b"><geom name="g1" type="mesh" mesh="gone"/><geom name="g2" type="mesh" mesh="gone"/></body>)";
        // No test writes absent.obj. That does not spoil the runs, since the verdict comes from
        // the callback and not from MuJoCo compiling the model.
        const std::string head = R"(<mujoco><asset><mesh name="gone" file="absent.obj"/></asset><worldbody>)";
        const std::filesystem::path tmp = folder.Path() / "tmp";
        const std::chrono::milliseconds waitAtMost(1000);

        Use("refused", head + bodies + notes + "</worldbody></mujoco>");
        // Both calls use the same configuration. The second relies on the import having restored
        // the model's name by the time the first returns.
        const NotesOfAFailure early = ImportWithVerdict(config, tmp, false, false, waitAtMost);
        const NotesOfAFailure late = ImportWithVerdict(config, tmp, false, true, waitAtMost);
        EXPECT_EQ(QString("MuJoCo refuses it"), early.error);
        EXPECT_EQ(early.error, late.error);
        EXPECT_TRUE(early.refusedByMujoco);
        EXPECT_TRUE(late.refusedByMujoco);
        EXPECT_EQ("", early.notes);
        // The late run has read the whole model and may have made notes, yet prints the same
        // nothing as the early one.
        EXPECT_EQ(early.notes, late.notes);

        // A NaN MuJoCo compiles, which the reader refuses after the chain's note.
        Use("nan", head + bodies + notes + R"(<body pos="nan 0 0"><geom size="0.1"/></body></worldbody></mujoco>)");
        const NotesOfAFailure own = ImportWithVerdict(config, tmp, true, false, waitAtMost);
        // This import fails while reading and so never saves a stage. The callback waits out the
        // full 1000 ms, and the verdict arrives long after the importer's own error.
        const NotesOfAFailure ownLate = ImportWithVerdict(config, tmp, true, true, waitAtMost);
        EXPECT_NE(std::string::npos, own.error.toStdString().find("pos value 'nan' is not a finite number")) << own.error.toStdString();
        // The configuration still carries the flag from the refused imports above, so this also
        // shows that an import resets it.
        EXPECT_FALSE(own.refusedByMujoco);
        // The chain stands before the body with the NaN, so its note is already made when the
        // reader stops.
        EXPECT_NE(std::string::npos, own.notes.find("flexcomp \"chain\" left out")) << own.notes;
        EXPECT_EQ(own.notes, ownLate.notes);
        EXPECT_EQ(own.error, ownLate.error);
    }

    TEST_F(PipelineFixture, TheOutputIsSavedBeforeMujocosVerdictAndPlacedOnlyOnIt)
    {
        Use("late", Pendulum);
        const std::filesystem::path tmp = folder.Path() / "tmp";
        // The same model runs through both verdicts, so the callback's answer is the one thing
        // that differs.
        for (const bool compiled : { true, false })
        {
            SCOPED_TRACE(compiled ? "accepted" : "refused");
            // Clears what the accepted pass wrote, so the refused pass starts from the same single
            // old stage.
            std::filesystem::remove_all(config.output_dir);
            folder.Write("out/" + config.model_name + ".usda", "#usda 1.0\n(\n)\n");
            const auto before = Listing(config.output_dir);
            // Set on the validation's thread and read here only after the call has returned.
            bool gatheredFirst = false;
            std::map<std::string, std::string> whileGathered;
            QString error;
            // Taken before the call: the import renames the configuration's model for its time, while the
            // validation below runs on a thread of its own.
            const std::string stageName = config.model_name + ".usda";
            const bool imported = mujoco::createAssetFromMJCF(config, error, [&]() {
                // MuJoCo answers once the stage waits, saved in the temporary folder.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                // If the import waited for the verdict before saving its stage, neither side would
                // move. The 20-second limit turns that into a failed expectation instead of a
                // hang.
                while (!gatheredFirst && std::chrono::steady_clock::now() < deadline)
                {
                    for (const auto& entry : std::filesystem::directory_iterator(tmp))
                    {
                        gatheredFirst = gatheredFirst || std::filesystem::exists(entry.path() / "output" / stageName);
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                // Taken before the verdict is returned, so it shows the destination while the
                // finished stage still waits in the temporary folder.
                whileGathered = Listing(config.output_dir);
                mujoco::MjcfValidation verdict;
                verdict.compiled = compiled;
                verdict.message = compiled ? QString() : QString("refused late");
                return verdict;
            });
            EXPECT_EQ(compiled, imported) << error.toStdString();
            EXPECT_TRUE(gatheredFirst);
            EXPECT_EQ(before, whileGathered) << "nothing in the destination changes before the verdict";
            EXPECT_TRUE(temp.Entries().empty());
            if (!compiled)
            {
                EXPECT_EQ("refused late", error);
                // The old stage has to be there with its former size and permissions, so a refusal
                // costs the user nothing of an earlier import.
                EXPECT_EQ(before, Listing(config.output_dir)) << "a refused model changes nothing";
                continue;
            }
            std::vector<std::string> entries;
            for (const auto& entry : std::filesystem::directory_iterator(config.output_dir))
            {
                entries.push_back(entry.path().filename().string());
            }
            std::sort(entries.begin(), entries.end());
            // The stage and the folder of the same name are the complete result. Anything more,
            // such as a half-moved or set-aside copy, would show up in this list.
            EXPECT_EQ((std::vector<std::string>{ config.model_name, config.model_name + ".usda" }), entries);
            EXPECT_TRUE(pxr::UsdStage::Open(Output().string())->GetPrimAtPath(pxr::SdfPath("/rootPrim")).IsValid());
        }
    }

    TEST_F(PipelineFixture, APathPlantedAtTheModelsNameIsNeitherUsedNorRemoved)
    {
        Use("planted", Pendulum);
        // Another local user could prepare the name an import would take.
        const std::filesystem::path victim = folder.Path() / "victim";
        std::filesystem::create_directories(victim);
        // A link of this name leads from the temporary directory into the victim folder, so
        // anything the import wrote or deleted through the name would touch that folder.
        std::filesystem::create_directory_symlink(victim, folder.Path() / "tmp" / ("MorvaStudio_" + config.model_name));

        QString error;
        ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
        EXPECT_TRUE(std::filesystem::is_empty(victim));
        // The one entry left is the link itself: the import removed its own folder but did not
        // clear away something it had not made.
        EXPECT_EQ(std::vector<std::string>{ "MorvaStudio_" + config.model_name }, temp.Entries());
        EXPECT_TRUE(std::filesystem::exists(Output()));
    }

    TEST_F(PipelineFixture, InlineMeshIsWrittenBesideTheStageNotIntoTheModelsFolder)
    {
        // The model's folder holds a file of the generated mesh's name and is read-only.
        Use("cloud", R"(<mujoco model="cloud">
  <compiler meshdir="meshes"/>
  <asset><mesh name="pc" vertex="0 0 0  1 0 0  0 1 0  0 0 1"/></asset>
  <worldbody><body name="b"><freejoint/><geom type="mesh" mesh="pc"/></body></worldbody>
</mujoco>)");
        const std::filesystem::path models = folder.Path() / "models";
        // The compiler's meshdir is "meshes" and the mesh is "pc", so this is the path where a
        // generated pc_gen.stl would land if it were written beside the model.
        folder.Write("models/meshes/pc_gen.stl", "the user's own file");
        // Without write permission on the folders, no entry can be created or removed in them. A
        // process run as root is not held back by this, but the listings compared below would
        // still show a change.
        std::filesystem::permissions(models / "meshes", std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write, std::filesystem::perm_options::remove);
        std::filesystem::permissions(models, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write, std::filesystem::perm_options::remove);
        const auto before = Listing(models);

        QString error;
        const bool imported = mujoco::createAssetFromMJCF(config, error);
        // Has to be taken before the permissions are restored, because the listing includes those
        // of the "meshes" folder and would differ from the first one otherwise.
        const auto after = Listing(models);
        // Restored before the first ASSERT, which would leave the test early and leave read-only
        // folders that cannot be emptied when the test's folder is removed.
        std::filesystem::permissions(models, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
        std::filesystem::permissions(models / "meshes", std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
        ASSERT_TRUE(imported) << error.toStdString();

        EXPECT_EQ(before, after);
        std::ifstream userFile(models / "meshes" / "pc_gen.stl");
        // The listing compares sizes only, so the text is read back to show that the file was not
        // overwritten.
        EXPECT_EQ("the user's own file", std::string(std::istreambuf_iterator<char>(userFile), std::istreambuf_iterator<char>()));
        const std::filesystem::path copy = std::filesystem::path(config.output_dir) / config.model_name / "meshes" / "pc_gen.stl";
        ASSERT_TRUE(std::filesystem::exists(copy));
        // A binary STL has an 80-byte header and a 4-byte count, then 50 bytes for each triangle.
        // Four points give a tetrahedron of four faces: 84 + 4 * 50 = 284 bytes.
        EXPECT_EQ(84u + 4 * 50u, std::filesystem::file_size(copy));
        // Only the stage and its folder reach the output.
        std::vector<std::string> outputs;
        for (const auto& entry : std::filesystem::directory_iterator(config.output_dir))
        {
            outputs.push_back(entry.path().filename().string());
        }
        std::sort(outputs.begin(), outputs.end());
        EXPECT_EQ((std::vector<std::string>{ config.model_name, config.model_name + ".usda" }), outputs);
        EXPECT_TRUE(temp.Entries().empty());
    }

    //! A task of a collection that shares its scene and meshes through "..":
    //! MuJoCo compiles it, so it imports; what it names outside its folder is
    //! read where it lies and copied into the output, and nothing is written
    //! outside the output and the temporary folder. Its builtin sphere and its
    //! replicate of no copies compile too.
    TEST_F(PipelineFixture, ASharedSceneOutsideTheModelsFolderImportsAndItsFilesAreCopiedIntoTheOutput)
    {
        folder.Write("collection/objects/cup.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
        // The mesh path leads to collection/objects whether it is taken from the scene's folder or
        // from the task's, since both lie directly below "collection".
        folder.Write("collection/scene/basic_scene.xml", R"(<mujoco><asset><mesh name="cup" file="../objects/cup.obj"/>
<mesh name="ball" builtin="sphere" params="2"/></asset>
<worldbody><geom name="floor" type="plane" size="1 1 .1"/></worldbody></mujoco>)");
        // Set directly instead of through Use, which would put the model in "models", away from
        // the files it reaches through "..".
        config.mjcf_path = folder.Write("collection/tasks/lift.xml", R"(<mujoco model="lift"><include file="../scene/basic_scene.xml"/>
<worldbody><body name="cup"><freejoint/><geom name="cup" type="mesh" mesh="cup"/></body>
<body name="ball" pos="1 0 0"><freejoint/><geom name="ball" type="mesh" mesh="ball"/></body>
<replicate count="0"><geom name="none" size=".1"/></replicate></worldbody></mujoco>)");
        const auto before = Listing(folder.Path() / "collection");
        for (const bool split : { false, true })
        {
            SCOPED_TRACE(split ? "split_usd" : "one stage");
            config.split_usd = split;
            // Each mode has its own model name, so the second result stands beside the first in
            // the shared output folder instead of replacing it.
            config.model_name = std::string("lift_") + (split ? "split_" : "") + folder.Path().filename().string();
            QString error;
            ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
            // The shared files are read where they lie, so nothing in the collection may have
            // appeared, vanished or changed size.
            EXPECT_EQ(before, Listing(folder.Path() / "collection"));
            EXPECT_TRUE(temp.Entries().empty());
            const std::filesystem::path copy = std::filesystem::path(config.output_dir) / config.model_name / "meshes" / "cup.obj";
            EXPECT_TRUE(std::filesystem::is_regular_file(copy));
            for (const auto& entry : std::filesystem::recursive_directory_iterator(config.output_dir))
            {
                const std::filesystem::path relative = entry.path().lexically_relative(config.output_dir);
                EXPECT_NE("..", relative.begin()->string()) << entry.path();
            }
            pxr::UsdStageRefPtr stage = pxr::UsdStage::Open(Output().string());
            ASSERT_TRUE(stage);
            std::vector<std::string> names;
            for (const pxr::UsdPrim& prim : stage->Traverse())
            {
                names.push_back(prim.GetName().GetString());
            }
            // The floor is defined only in the included scene, so its prim shows that the include
            // was followed.
            EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "floor"));
            EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), "none"));
            if (!split)
            {
                // The sphere's mesh, with MuJoCo's 162 corners.
                std::vector<std::size_t> pointCounts;
                for (const pxr::UsdPrim& prim : stage->Traverse())
                {
                    pxr::VtVec3fArray points;
                    if (prim.GetAttribute(pxr::TfToken("points")).Get(&points))
                    {
                        pointCounts.push_back(points.size());
                    }
                }
                // Two subdivisions of an icosahedron give 10 * 4^2 + 2 = 162 vertices, which
                // matches the params="2" of the builtin sphere.
                EXPECT_NE(pointCounts.end(), std::find(pointCounts.begin(), pointCounts.end(), 162u)) << testing::PrintToString(pointCounts);
                std::ifstream in(Output(), std::ios::binary);
                const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                // The path written in the stage starts with a slash but counts from the output
                // folder, not from the root of the file system.
                EXPECT_NE(std::string::npos, text.find("meshFile = \"/" + config.model_name + "/meshes/cup.obj\"")) << text.substr(0, 2000);
            }
        }
    }

    TEST_F(PipelineFixture, ModelAndMeshFileNamesThatAreNotUtf8AreRead)
    {
        // Latin-1 names: 0xE9 is 'é', and no UTF-8 sequence.
        folder.Write("models/t\xe9t.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
        // A hex escape takes in every hex digit that follows it. It ends here because "l" and "t"
        // are not hex digits; a letter from a to f in that place would need the literal to be
        // split.
        Use("mod\xe9l", "<mujoco><asset><mesh name=\"m\" file=\"t\xe9t.obj\"/></asset>"
                        "<worldbody><body><freejoint/><geom name=\"g\" type=\"mesh\" mesh=\"m\"/></body></worldbody></mujoco>");
        // Decoding replaces an invalid byte with U+FFFD, which encodes to three other bytes. Text
        // that is not UTF-8 therefore does not survive the round trip, and the comparison fails.
        const auto isUtf8 = [](const std::string& text) {
            return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toUtf8().toStdString() == text;
        };
        // The folder beside the stage, the copies in it and, with split_usd,
        // the mesh's own stage are ours to name: each stray byte is written out,
        // so that the stage's UTF-8 text can name them.
        const std::string modelFolder = "mod_xE9l_" + folder.Path().filename().string();
        for (const bool split : { false, true })
        {
            SCOPED_TRACE(split ? "split_usd" : "one stage");
            config.split_usd = split;
            // The model keeps its name in both passes, so each needs an output folder of its own
            // to keep the results apart.
            config.output_dir = (folder.Path() / (split ? "out_split" : "out")).string();
            QString error;
            ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
            EXPECT_TRUE(std::filesystem::exists(Output()));
            EXPECT_TRUE(temp.Entries().empty());

            std::ifstream in(Output(), std::ios::binary);
            const std::string stage((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_TRUE(isUtf8(stage)) << "the stage is not UTF-8";
            for (const auto& entry : std::filesystem::recursive_directory_iterator(config.output_dir))
            {
                const std::string name = entry.path().lexically_relative(config.output_dir).string();
                // The stage file is the one exception: it keeps the model's name byte for byte,
                // while everything beside it gets a name in UTF-8.
                EXPECT_TRUE(name == config.model_name + ".usda" || isUtf8(name)) << "written under a name that is not UTF-8: " << name;
            }
            if (split)
            {
                // With split_usd the mesh has its own stage, named after the geom "g", and the
                // main stage refers to it by a path relative to itself.
                EXPECT_NE(std::string::npos, stage.find("@" + modelFolder + "/g.usda@")) << stage;
                EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(config.output_dir) / modelFolder / "g.usda"));
                continue;
            }
            const std::string key = "meshFile = \"";
            const std::size_t at = stage.find(key);
            ASSERT_NE(std::string::npos, at);
            // Takes the text between the quotes. The key is 12 characters long including the
            // opening quote, so the value starts at at + 12 and runs up to the next quote.
            const std::string meshFile = stage.substr(at + key.size(), stage.find('"', at + key.size()) - at - key.size());
            EXPECT_EQ("/" + modelFolder + "/meshes/t_xE9t.obj", meshFile);
            // Joined as strings on purpose: the value starts with a slash, and the path operator /
            // would take it as absolute and drop the output folder.
            EXPECT_TRUE(std::filesystem::is_regular_file(config.output_dir + meshFile));
        }
    }

    // A closed tetrahedron with a corner at the origin and its faces wound so that they point
    // outwards. It is 64 bytes long, which matters where file sizes are limited.
    constexpr const char* PipelineTetrahedronObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";

    TEST_F(PipelineFixture, AModelNameTooLongForAFileNameGivesAShortenedStageThatKeepsTheName)
    {
        folder.Write("models/x.obj", PipelineTetrahedronObj);
        Use("long", R"(<mujoco><asset><mesh name="x" file="x.obj"/></asset>
            <worldbody><body><freejoint/><geom type="mesh" mesh="x"/></body></worldbody></mujoco>)");
        // Two names of 250 bytes and more that share their first 240.
        const std::string common(240, 'n');
        const std::string names[] = { common + "_" + config.model_name, common + "_other_" + config.model_name };
        std::vector<std::string> stages;
        for (const std::string& name : names)
        {
            SCOPED_TRACE(name.substr(240));
            config.model_name = name;
            QString error;
            ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
            // The import works under another name for a while, and the caller has to get the
            // configuration back with its own.
            EXPECT_EQ(name, config.model_name);
            EXPECT_TRUE(temp.Entries().empty());

            const std::string stageName = mujoco::stageFileName(name);
            // File systems commonly allow 255 bytes for one name. The bound of 245 includes
            // ".usda" and leaves ten bytes to spare.
            EXPECT_LE(stageName.size(), 245u);
            // rfind with position 0 can match only at the very start, so this checks that the
            // shortened name still begins as the model's does.
            EXPECT_EQ(0u, stageName.rfind(common.substr(0, 200), 0)) << stageName;
            const std::filesystem::path stageFile = std::filesystem::path(config.output_dir) / stageName;
            const pxr::UsdStageRefPtr stage = pxr::UsdStage::Open(stageFile.string());
            ASSERT_TRUE(stage) << stageFile;
            pxr::VtValue displayName;
            ASSERT_TRUE(stage->GetPrimAtPath(pxr::SdfPath("/rootPrim")).GetMetadata(pxr::TfToken("displayName"), &displayName));
            // The full name survives in the stage, as the file name can no longer hold it.
            EXPECT_EQ(name, displayName.Get<std::string>());
            // The folder beside the stage is named as the stage is.
            const std::string stem = stageName.substr(0, stageName.size() - 5);
            // Removing the five characters of ".usda" from the stage's file name gives the name of
            // its folder.
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(config.output_dir) / stem / "meshes" / "x.obj"));
            stages.push_back(stageName);
        }
        // Cutting both names at the same length would give one file for two models, since they
        // first differ after 240 bytes. The shortening has to tell them apart.
        EXPECT_NE(stages[0], stages[1]);
        // A name that fits is the stage's as it stands, and the root prim has no displayName of its own.
        Use("short", Pendulum);
        QString error;
        ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
        EXPECT_EQ(config.model_name + ".usda", mujoco::stageFileName(config.model_name));
        pxr::VtValue displayName;
        EXPECT_FALSE(pxr::UsdStage::Open(Output().string())->GetPrimAtPath(pxr::SdfPath("/rootPrim")).GetMetadata(pxr::TfToken("displayName"), &displayName));
    }

    TEST_F(PipelineFixture, AModelNamedAsAPathStepGetsAStageAndFolderOfItsOwn)
    {
        // Model files "..xml" and "...xml" are named "." and "..": the copies of
        // the first went into the output folder itself, those of the second
        // above it, where the import left none, and the stage named them there.
        folder.Write("models/x.obj", PipelineTetrahedronObj);
        Use("dots", R"(<mujoco><asset><mesh name="x" file="x.obj"/></asset>
            <worldbody><body><freejoint/><geom type="mesh" mesh="x"/></body></worldbody></mujoco>)");
        // Only the name in the configuration changes. The model file stays dots.xml, so what is
        // tested is the naming of the output.
        for (const std::string name : { ".", ".." })
        {
            SCOPED_TRACE(name);
            config.model_name = name;
            QString error;
            ASSERT_TRUE(mujoco::createAssetFromMJCF(config, error)) << error.toStdString();
            const std::string stageName = mujoco::stageFileName(name);
            const std::string stem = stageName.substr(0, stageName.size() - 5);
            EXPECT_NE(".", stem);
            EXPECT_NE("..", stem);
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(config.output_dir) / stageName));
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(config.output_dir) / stem / "meshes" / "x.obj"));
        }
    }

    //! Imports the model with files limited to the size (as "ulimit -f" limits
    //! them) in a process of its own, which prints the error and exits with 0
    //! when the import failed.
    void ImportWithFileSizeLimit(ImportConfig& config, rlim_t bytes)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        // Writing past the limit normally kills the process with this signal. Once it is ignored,
        // the write fails with EFBIG instead, and the import gets the chance to report "File too
        // large".
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered. The hard limit stays as it was, which is what allows the
        // process to raise the soft one again.
        const rlim_t unlimited = limit.rlim_cur;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QString error;
        // Accepts the model at once, so a failure can only come from the importer's own work and
        // not from a verdict.
        const bool imported = mujoco::createAssetFromMJCF(config, error, []() {
            mujoco::MjcfValidation verdict;
            verdict.compiled = true;
            return verdict;
        });
        // The test reads what the process printed from a file.
        limit.rlim_cur = unlimited;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Goes to stderr because that is the stream a death test matches its pattern against.
        std::fprintf(stderr, "error: %s\n", error.toUtf8().constData());
        // The codes are turned round on purpose: 0 means the import failed as expected, 1 that it
        // succeeded. _Exit leaves without running static destructors or exit handlers.
        std::_Exit(imported ? 1 : 0);
    }

    using PipelineFixtureDeathTest = PipelineFixture;

    // GoogleTest runs suites whose names end in "DeathTest" before the others, which is why the
    // fixture has this second name.
    TEST_F(PipelineFixtureDeathTest, AFileOfTheImportThatCannotBeWrittenFailsIt)
    {
        // In this style the child starts the test program anew and runs this test from its
        // beginning up to the statement. It has its own fixture and folder, so the patterns leave
        // the folders open with ".*".
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Large enough for the one small file each case writes first, too small for the file that fails.
        std::string bigObj = PipelineTetrahedronObj;
        // No face uses the added vertices; they only make the file longer. 400 lines of 14 bytes
        // on top of 64 give 5664 bytes, well over the 2048 allowed when this mesh is copied.
        for (int i = 0; i < 400; ++i)
        {
            bigObj += "v 0.5 0.5 0.5\n";
        }
        folder.Write("models/small.obj", PipelineTetrahedronObj);
        folder.Write("models/big.obj", bigObj);
        struct Case
        {
            const char* what;
            std::string model;
            bool split;
            // In bytes, and applied to each file by itself rather than to their sum.
            rlim_t limit;
            const char* error; //!< a regular expression the error matches
        };
        // Each limit lies between the small files and the one meant to fail. The 64-byte small.obj
        // passes under 1024 so that the payload fails, and the point cloud's STL of 84 + 4 * 50 =
        // 284 bytes does not fit into 100.
        const Case cases[] = {
            { "the stage", Pendulum, false, 1024, "error: Cannot write file '.*/output/stage_[^/]*\\.usda': File too large" },
            { "a mesh copy", R"(<mujoco><asset><mesh name="m" file="big.obj"/></asset>
                <worldbody><body><freejoint/><geom type="mesh" mesh="m"/></body></worldbody></mujoco>)", false, 2048,
              "error: cannot copy .*big\\.obj to .*/meshes/big\\.obj: File too large" },
            { "a payload", R"(<mujoco><asset><mesh name="m" file="small.obj"/></asset>
                <worldbody><body><freejoint/><geom name="g" type="mesh" mesh="m"/></body></worldbody></mujoco>)", true, 1024,
              "error: Cannot write file '.*/g\\.usda': File too large" },
            { "a texture", R"(<mujoco><asset><texture name="t" type="2d" builtin="gradient" width="256" height="256"/>
                <material name="s" texture="t"/></asset>
                <worldbody><body><freejoint/><geom type="box" size="1 1 1" material="s"/></body></worldbody></mujoco>)", false, 2048,
              "error: cannot write the texture 't' to .*/materials/.*: File too large" },
            { "a point cloud mesh", R"(<mujoco><asset><mesh name="pc" vertex="0 0 0  1 0 0  0 1 0  0 0 1"/></asset>
                <worldbody><body><freejoint/><geom type="mesh" mesh="pc"/></body></worldbody></mujoco>)", false, 100,
              "error: .*cannot write the point cloud mesh pc to .*pc_gen\\.stl" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            Use(std::string("stage_") + (c.split ? "split" : "one"), c.model);
            config.split_usd = c.split;
            // The call never returns, so it can run only inside the child. The parent's limits and
            // signal handling stay as they were.
            EXPECT_EXIT(ImportWithFileSizeLimit(config, c.limit), testing::ExitedWithCode(0), c.error);
        }
    }

    //! A chain of `files` x `depth` bodies b0, b1, ... (a hinge and a capsule
    //! each), the next file included in the innermost body of the one before;
    //! the model file holds the first.
    std::string Chain(const MujocoTest::TempFolder& folder, const std::string& name, int files, int depth)
    {
        // Writes one file per round. The bodies stay open until the include is written, so the
        // next file's bodies continue the same chain.
        for (int file = 0; file < files; ++file)
        {
            std::string text = "<mujoco>";
            for (int i = 0; i < depth; ++i)
            {
                // The number runs on through the files: with 50 bodies per file, part2.xml holds
                // b100 to b149. Names stay unique in the assembled model, and the last one marks
                // its innermost body.
                text += "<body name=\"b" + std::to_string(file * depth + i) +
                    "\"><joint type=\"hinge\"/><geom type=\"capsule\" size=\".01\" fromto=\"0 0 0 0 0 .1\"/>";
            }
            if (file + 1 < files)
            {
                text += "<include file=\"part" + std::to_string(file + 1) + ".xml\"/>";
            }
            for (int i = 0; i < depth; ++i)
            {
                text += "</body>";
            }
            text += "</mujoco>";
            // Takes the wrapper off to put the bodies below a worldbody: "<mujoco>" is 8
            // characters and "</mujoco>" 9, so the text in between starts at 8 and is 17 shorter
            // than the whole.
            if (file == 0)
            {
                // The model's root and worldbody stand above the first file's bodies.
                text = "<mujoco model=\"chain\"><worldbody>" + text.substr(8, text.size() - 17) + "</worldbody></mujoco>";
            }
            // Each chain has a folder of its own, because the part files of different chains share
            // the same names.
            folder.Write("models/" + name + "/" + (file == 0 ? name : "part" + std::to_string(file)) + ".xml", text);
        }
        return (folder.Path() / "models" / name / (name + ".xml")).string();
    }

    TEST_F(PipelineFixture, ChainsImportAsDeepAsTheReadersTakeAndDeeperOnesSayTheirDepthAndTheLimit)
    {
        struct Case
        {
            const char* m_name;
            int m_files;
            int m_depth; //!< bodies per file
            const char* m_expected; //!< part of the message; null: imports
        };
        // The model's root is level 1, its worldbody 2, so the joint of the
        // innermost of n bodies stands n + 3 deep.
        const Case cases[] = {
            {"chain70", 1, 70, nullptr},
            {"chain200", 1, 200, nullptr},
            {"included200", 4, 50, nullptr},
            // The innermost joint stands 499 deep: as deep as MuJoCo's reader takes.
            {"chain496", 1, 496, nullptr},
            {"included496", 8, 62, nullptr},
            // 200 levels of includes below the model file.
            {"includes200", 201, 1, nullptr},
            {"includes201", 202, 1, "includes nest 201 deep; MuJoCo validation takes at most 200"},
            {"chain499", 1, 499, "chain499.xml:1: elements nest 502 deep; MuJoCo's XML reader takes at most 499"},
            {"included500", 2, 300, "part1.xml:1: elements nest 500 deep through includes; MuJoCo validation takes at most 499"},
        };
        // Worked out for the limits: 496 bodies, in one file or as 8 * 62, put the joint at 496 +
        // 3 = 499, the last depth accepted. 499 bodies give 502. The 600 bodies of "included500"
        // would go deeper, but the message names the first element past the limit, at 500.
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            config.mjcf_path = Chain(folder, c.m_name, c.m_files, c.m_depth);
            config.model_name = c.m_name;
            QString error;
            const bool imported = mujoco::createAssetFromMJCF(config, error);
            const std::string message = error.toStdString();
            EXPECT_EQ(imported, c.m_expected == nullptr) << message;
            // Never the module's own text of a trap or a stack run past its end.
            for (const char* raw : {"RuntimeError", "function signature", "table index", "out of bounds", "unreachable", "MuJoCo failed", "overran"})
            {
                EXPECT_EQ(message.find(raw), std::string::npos) << message;
            }
            if (c.m_expected)
            {
                EXPECT_NE(message.find(c.m_expected), std::string::npos) << message;
                // Looks for this model's stage rather than for the folder, which already exists
                // through the cases that succeeded before.
                EXPECT_FALSE(std::filesystem::exists(Output()));
                continue;
            }
            pxr::UsdStageRefPtr stage = pxr::UsdStage::Open(Output().string());
            ASSERT_TRUE(stage);
            // Numbering starts at 0, so 4 files of 50 bodies end with b199.
            const std::string innermost = "b" + std::to_string(c.m_files * c.m_depth - 1);
            // Stays 0 when no prim has the name, so a missing innermost body fails the comparison
            // below as well.
            std::size_t levels = 0;
            for (const pxr::UsdPrim& prim : stage->Traverse())
            {
                if (prim.GetName() == innermost)
                {
                    // Counts the prims from the root of the stage down to the body. Each body
                    // nests in the one before, so b199 stands at least 200 deep, with the root
                    // prim on top of that.
                    levels = prim.GetPath().GetPathElementCount();
                }
            }
            EXPECT_GE(levels, static_cast<std::size_t>(c.m_files * c.m_depth)) << innermost;
            // The project's checker reads the deep stage and finds it as MuJoCo compiles the model.
            for (const std::string& line : MujocoTest::StageCheckerLines({ "check", config.mjcf_path, config.output_dir }))
            {
                EXPECT_EQ(line.find("FAIL"), std::string::npos) << line;
            }
        }
    }

    TEST_F(PipelineFixture, ImportsOfSameNamedModelsRunAtOnce)
    {
        constexpr int Imports = 6;
        std::vector<ImportConfig> configs(Imports);
        for (int i = 0; i < Imports; ++i)
        {
            // Each import works on its own copy, because an import changes its configuration while
            // it runs.
            configs[i] = config;
            configs[i].model_name = "robot";
            configs[i].mjcf_path = folder.Write("models/" + std::to_string(i) + "/robot.xml", Pendulum);
            // Only the destinations differ. The model name and TMPDIR are the same for all six, so
            // temporary folders named after the model alone would collide.
            configs[i].output_dir = (folder.Path() / ("project" + std::to_string(i))).string();
        }
        std::vector<QString> errors(Imports);
        // Not std::vector<bool>, which packs its elements into shared bytes, so threads writing
        // neighbouring results would race.
        std::vector<char> results(Imports, 0);
        std::vector<std::thread> threads;
        for (int i = 0; i < Imports; ++i)
        {
            // The index is captured by value because the loop goes on changing it. The vectors
            // have their full size already, so no element moves while the threads write to it.
            threads.emplace_back([&, i] { results[i] = mujoco::createAssetFromMJCF(configs[i], errors[i]); });
        }
        // All threads are joined before a result is read, which makes what they wrote visible
        // here.
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (int i = 0; i < Imports; ++i)
        {
            EXPECT_TRUE(results[i]) << i << ": " << errors[i].toStdString();
            EXPECT_TRUE(pxr::UsdStage::Open((std::filesystem::path(configs[i].output_dir) / "robot.usda").string())) << i;
        }
        // Checked after the last import has ended, as one still running would rightly have its
        // folder there.
        EXPECT_TRUE(temp.Entries().empty());
    }
} // namespace
