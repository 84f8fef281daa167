/*
 * Checks saving and loading of settings files through the registrar, and the expander states that
 * are kept in such files between runs. A fixture sets up a temporary project folder, the
 * reflection contexts and a global registry whose paths point into that folder, so relative file
 * names land there. Expander settings load their states when constructed and save them when
 * destroyed, which is why many tests use inner scopes to stand for separate runs and wipe the
 * registry between them. The write-limit test relies on POSIX resource limits and signals.
 */
#include <VqFramework/DocumentPropertyEditor/AdapterBuilder.h>
#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>
#include <VqFramework/DocumentPropertyEditor/ExpanderSettings.h>
#include <VqFramework/DocumentPropertyEditor/SettingsRegistrar.h>

#include <VqCore/IO/Path/PathReflect.h>

#include "Common/NameDictionaryScope.h"
#include "Common/RecordingTrace.h"
#include "Common/ReflectionApplicationStub.h"
#include "Common/TempFolder.h"
#include "Support/ScopedSettingsRegistry.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ExpanderSettingsTests
{
    using namespace VQ::DocumentPropertyEditor;
    using VQ::Dom::Path;
    using VQ::Dom::Value;

    ::testing::Environment* const s_names = ::testing::AddGlobalTestEnvironment(new VqTest::NameDictionaryEnvironment());

    // Returns the whole text of a file, or an empty string if it cannot be opened, so a search in
    // the result simply finds nothing.
    std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    //! A project folder with a user folder, a global registry that knows the expander settings, and the JSON contexts.
    class SettingsFixture : public ::testing::Test
    {
    protected:
        // The types are reflected first, then the registry is given the contexts, and only then
        // are the paths set that the code under test looks up.
        void SetUp() override
        {
            // The application reflects the path type with the core types; the map's keys need it.
            VQ::IO::PathReflect(&m_application.Serialize());
            VQ::IO::PathReflect(&m_application.Registration());
            ExpanderSettings::Reflect(&m_application.Serialize());
            m_registry->SetContext(&m_application.Serialize());
            m_registry->SetContext(&m_application.Registration());
            // Relative file names given to the registrar are resolved below this folder.
            m_registry->Set("/ZENO/Runtime/FilePaths/SourceProjectPath", VQStd::string_view(m_project.Path().string()));
            m_registry->Set("/ZENO/Runtime/FilePaths/SourceProjectUserPath", VQStd::string_view(UserFolder().string()));
        }

        void TearDown() override
        {
            // Must come before the call below: with removal enabled, reflecting the path type
            // again takes it out of the context, where it would otherwise be added a second time.
            m_application.Registration().EnableRemoveReflection();
            VQ::IO::PathReflect(&m_application.Registration());
        }

        std::filesystem::path UserFolder() const { return m_project.Path() / "user"; }
        // Gives the file expected for an editor name: "Inspector" leads to
        // user/Registry/DocumentPropertyEditor/Inspector_settings.setreg in the project folder.
        std::filesystem::path SettingsFile(const std::string& editor) const
        {
            return UserFolder() / "Registry" / "DocumentPropertyEditor" / (editor + "_settings.setreg");
        }

        // Members are destroyed in reverse order, so the registry goes before the application
        // whose contexts it was given, and the folder goes last.
        VqTest::TempFolder m_project;
        VqTest::ReflectionApplicationStub m_application;
        VqFrameworkTest::ScopedSettingsRegistry m_registry;
    };

    using SettingsRegistrarTest = SettingsFixture;

    TEST_F(SettingsRegistrarTest, SavesOnlySetregFilesAndCreatesTheirFolders)
    {
        const SettingsRegistrar registrar;
        m_registry->Set("/Editor/Width", VQ::s64(3));
        // A wrong extension, no extension, and a name that is nothing but ".setreg": a leading dot
        // starts a file name and not an extension, so the last is refused too.
        for (const char* path : { "a/b.json", "a/b", "a/.setreg" })
        {
            const auto refused = registrar.SaveSettingsToFile(VQ::IO::PathView(path), {}, "/Editor");
            ASSERT_FALSE(refused.has_value()) << path;
            EXPECT_EQ(refused.error(), std::string("Failed to save settings to file '") + path + "': file must be of type '.setreg'");
        }
        // The name is refused before anything is created on disk, so not even the parent folder
        // exists.
        EXPECT_FALSE(std::filesystem::exists(m_project.Path() / "a"));

        VQ::SettingsRegistryMergeUtils::DumperSettings dumper;
        dumper.m_outputPrefix = "/Editor";
        // Neither "one" nor "two" exists beforehand; the save creates both.
        ASSERT_TRUE(registrar.SaveSettingsToFile(VQ::IO::PathView("one/two/editor.setreg"), dumper, "/Editor").has_value());
        EXPECT_NE(ReadFile(m_project.Path() / "one/two/editor.setreg").find("\"Width\""), std::string::npos);

        VqTest::RecordingTrace trace;
        // The file name is acceptable here, so the failure comes from the key, which the registry
        // does not hold.
        const auto missing = registrar.SaveSettingsToFile(VQ::IO::PathView("x.setreg"), {}, "/Nowhere");
        ASSERT_FALSE(missing.has_value());
        EXPECT_NE(missing.error().find("failed to retrieve settings from registry"), std::string::npos);
    }

    TEST_F(SettingsRegistrarTest, LoadsFilesBackAndRemovesKeys)
    {
        const SettingsRegistrar registrar;
        // Loading has three outcomes: true when a file was merged, false when there is no such
        // file, and an error when the file could not be read as settings.
        const auto absent = registrar.LoadSettingsFromFile(VQ::IO::PathView("absent.setreg"), "");
        ASSERT_TRUE(absent.has_value());
        EXPECT_FALSE(*absent);

        std::ofstream(m_project.Path() / "good.setreg") << R"({"Editor": {"Height": 5}})";
        ASSERT_TRUE(*registrar.LoadSettingsFromFile(VQ::IO::PathView("good.setreg"), ""));
        VQ::s64 height = 0;
        // The nesting in the JSON becomes the registry key: Height inside Editor is found at
        // /Editor/Height.
        EXPECT_TRUE(m_registry->Get(height, "/Editor/Height"));
        EXPECT_EQ(height, 5);

        std::ofstream(m_project.Path() / "bad.setreg") << "{ not json";
        // A file that is present but malformed is an error, unlike the missing file above, which
        // is an ordinary false.
        const auto bad = registrar.LoadSettingsFromFile(VQ::IO::PathView("bad.setreg"), "");
        ASSERT_FALSE(bad.has_value());
        EXPECT_FALSE(bad.error().empty());

        EXPECT_TRUE(registrar.RemoveSettingFromRegistry("/Editor/Height"));
        // The first call took the key away, so the second finds nothing to remove and says so.
        EXPECT_FALSE(registrar.RemoveSettingFromRegistry("/Editor/Height"));
    }

    TEST_F(SettingsRegistrarTest, AFileSavedUnderABackslashPathLoadsBackFromIt)
    {
        // The save writes a backslash as a folder separator; the load of the same path finds that file.
        const SettingsRegistrar registrar;
        VQ::SettingsRegistryMergeUtils::DumperSettings dumper;
        // With this prefix the file holds Width inside Editor, so loading it puts the value back
        // at /Editor/Width.
        dumper.m_outputPrefix = "/Editor";
        m_registry->Set("/Editor/Width", VQ::s64(3));
        ASSERT_TRUE(registrar.SaveSettingsToFile(VQ::IO::PathView("user\\editor.setreg"), dumper, "/Editor").has_value());
        ASSERT_TRUE(std::filesystem::exists(m_project.Path() / "user/editor.setreg"));
        // With the key gone from the registry, the 3 read at the end can only have come from the
        // file.
        ASSERT_TRUE(registrar.RemoveSettingFromRegistry("/Editor/Width"));

        const auto loaded = registrar.LoadSettingsFromFile(VQ::IO::PathView("user\\editor.setreg"), "");
        ASSERT_TRUE(loaded.has_value()) << loaded.error();
        EXPECT_TRUE(*loaded);
        VQ::s64 width = 0;
        EXPECT_TRUE(m_registry->Get(width, "/Editor/Width"));
        EXPECT_EQ(width, 3);
    }

    TEST_F(SettingsRegistrarTest, ASaveCutShortKeepsTheFileItWouldHaveReplaced)
    {
        const SettingsRegistrar registrar;
        VQ::SettingsRegistryMergeUtils::DumperSettings dumper;
        dumper.m_outputPrefix = "/Editor";
        m_registry->Set("/Editor/Width", VQ::s64(3));
        ASSERT_TRUE(registrar.SaveSettingsToFile(VQ::IO::PathView("kept/editor.setreg"), dumper, "/Editor").has_value());
        const std::string before = ReadFile(m_project.Path() / "kept/editor.setreg");
        // The limit set below is 16 bytes. Old contents longer than that cannot be mistaken for a
        // file cut off at the limit.
        ASSERT_GT(before.size(), 16u);

        // The 200 characters make the new contents far larger than the limit, so the second save
        // must fail part way.
        m_registry->Set("/Editor/Name", VQStd::string_view(std::string(200, 'n')));
        VQStd::expected<void, VQStd::string> saved;
        {
            // A file-size limit below the new contents stops the write short, as a full disk does.
            rlimit old{};
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
            rlimit tiny = old;
            // Only the soft limit is lowered. The hard limit stays as it was, so the process may
            // raise the soft one again afterwards.
            tiny.rlim_cur = 16;
            // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
            // signal ignored the write returns an error that the registrar can report.
            auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
            saved = registrar.SaveSettingsToFile(VQ::IO::PathView("kept/editor.setreg"), dumper, "/Editor");
            // The limit holds for the whole process, so it is lifted before any check can write
            // output of its own.
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        }
        ASSERT_FALSE(saved.has_value());
        EXPECT_NE(saved.error().find("incomplete contents written"), std::string::npos) << saved.error();
        // The old file is unchanged to the last byte, so the failed save never wrote into it.
        EXPECT_EQ(ReadFile(m_project.Path() / "kept/editor.setreg"), before);
        // A single directory entry means that a partly written file has not been left beside the
        // kept one.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_project.Path() / "kept"), std::filesystem::directory_iterator()), 1)
            << "nothing but the kept file is left behind";

        // With room again the new contents replace the old.
        ASSERT_TRUE(registrar.SaveSettingsToFile(VQ::IO::PathView("kept/editor.setreg"), dumper, "/Editor").has_value());
        EXPECT_NE(ReadFile(m_project.Path() / "kept/editor.setreg").find(std::string(200, 'n')), std::string::npos);
        // Still one entry: the successful save replaced the file and left no helper file either.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_project.Path() / "kept"), std::filesystem::directory_iterator()), 1);
    }

    // A fixed path keeps only what fits: the part that would not is dropped, and what is left names another file.
    TEST_F(SettingsRegistrarTest, APathTooLongForAFixedPathIsRefusedAndTouchesNoOtherFile)
    {
        const SettingsRegistrar registrar;
        m_registry->Set("/Editor/Width", VQ::s64(3));
        // The folder exists beforehand, so a save that went on with a shortened path would leave
        // something in it.
        std::filesystem::create_directories(m_project.Path() / "one");
        // The name has 8 + 1100 + 7 = 1115 characters. Dropping its last component would leave
        // one/two.
        const std::string longPath = "one/two/" + std::string(1100, 'x') + ".setreg";
        VqTest::RecordingTrace trace;
        const auto saved = registrar.SaveSettingsToFile(VQ::IO::PathView(longPath.c_str()), {}, "/Editor");
        ASSERT_FALSE(saved.has_value());
        EXPECT_NE(saved.error().find("the path is too long"), std::string::npos) << saved.error();
        EXPECT_TRUE(std::filesystem::is_empty(m_project.Path() / "one")) << "written under a cut path";

        // Puts a valid settings file exactly where the shortened path would point. It is created
        // only now because the check above needs the folder empty.
        std::ofstream(m_project.Path() / "one" / "two") << R"({"Editor": {"Height": 5}})";
        const auto loaded = registrar.LoadSettingsFromFile(VQ::IO::PathView(longPath.c_str()), "");
        ASSERT_FALSE(loaded.has_value()) << "loaded " << *loaded;
        EXPECT_NE(loaded.error().find("the path is too long"), std::string::npos) << loaded.error();
        // NoType means that the registry has no such key, so the file at one/two was not merged.
        EXPECT_FALSE(m_registry->GetType("/Editor/Height").m_type != VQ::SettingsRegistryInterface::Type::NoType) << "merged a cut path";
    }

    // Uses no fixture, since the fixture would provide a registry. The first assertion makes sure
    // that none is left over from elsewhere.
    TEST(SettingsRegistrar, WithoutARegistryEveryOperationFails)
    {
        ASSERT_EQ(VQ::Interface<VQ::SettingsRegistryInterface>::Get(), nullptr);
        const SettingsRegistrar registrar;
        EXPECT_EQ(registrar.SaveSettingsToFile(VQ::IO::PathView("a.setreg"), {}, "").error(), "Failed to access global settings registry");
        EXPECT_EQ(registrar.LoadSettingsFromFile(VQ::IO::PathView("a.setreg"), "").error(), "Failed to access global settings registry");
        EXPECT_FALSE(registrar.RemoveSettingFromRegistry("/a"));
    }

    //! Two rows labelled "outer" and "second"; the first holds a row labelled "inner" and a row without a label.
    class RowsAdapter : public DocumentAdapter
    {
    public:
        // When false, the next generated document has no row at /1, which makes a state saved for
        // that row stale.
        bool m_secondRow = true;

    protected:
        // The label takes index 0 in its row, so the rows are "outer" at /0, "inner" at /0/1, the
        // unlabelled one at /0/2 and "second" at /1.
        Value GenerateContents() override
        {
            AdapterBuilder builder;
            builder.BeginAdapter();
            builder.BeginRow();
            builder.Label("outer");
            builder.BeginRow();
            builder.Label("inner");
            builder.EndRow();
            builder.BeginRow();
            // The row gets an editor and no label, so there is no text to name it by.
            builder.BeginPropertyEditor("CheckBox", Value(true));
            builder.EndPropertyEditor();
            builder.EndRow();
            builder.EndRow();
            if (m_secondRow)
            {
                builder.BeginRow();
                builder.Label("second");
                builder.EndRow();
            }
            builder.EndAdapter();
            return builder.FinishAndTakeResult();
        }
    };

    using ExpanderSettingsTest = SettingsFixture;

    TEST_F(ExpanderSettingsTest, KeysAndFilesFollowTheEditorName)
    {
        RowsAdapter adapter;
        ExpanderSettings settings(&adapter, "abc", "Inspector");
        // The editor name comes before the settings key in the registry key, although the
        // constructor takes them the other way round.
        EXPECT_EQ(settings.GetRegistryKey(), "/ZENO/DocumentPropertyEditor/Inspector/abc");
        EXPECT_EQ(std::filesystem::path(settings.GetSettingsFilepath().Native().c_str()), SettingsFile("Inspector"));
        EXPECT_FALSE(settings.WereSavedStatesLoaded());
    }

    // An unknown row reads as collapsed, just like a row recorded as collapsed; only
    // HasSavedExpanderStateForRow tells the two apart.
    TEST_F(ExpanderSettingsTest, RecordsStatesPerRow)
    {
        ExpanderSettings settings;
        const Path row(std::string_view("/0/1"));
        EXPECT_FALSE(settings.GetExpanderStateForRow(row));
        EXPECT_FALSE(settings.HasSavedExpanderStateForRow(row));
        settings.SetExpanderStateForRow(row, true);
        // The later state replaces the earlier one. Recording false keeps the entry; it takes
        // RemoveExpanderStateForRow to forget the row.
        settings.SetExpanderStateForRow(row, false);
        EXPECT_TRUE(settings.HasSavedExpanderStateForRow(row));
        EXPECT_FALSE(settings.GetExpanderStateForRow(row));
        settings.RemoveExpanderStateForRow(row);
        EXPECT_FALSE(settings.HasSavedExpanderStateForRow(row));
    }

    TEST_F(ExpanderSettingsTest, SavedStatesComeBackInTheNextRunAndStaleOnesAreDropped)
    {
        // Declared before the settings, so it is still alive when they save and clean their states
        // on destruction.
        RowsAdapter adapter;
        {
            // No save is called in this scope: leaving it destroys the settings, and that writes
            // the file checked below.
            ExpanderSettings settings(&adapter, "abc", "Inspector");
            settings.SetExpanderStateForRow(Path(std::string_view("/0")), true);
            settings.SetExpanderStateForRow(Path(std::string_view("/1")), true);
        }
        ASSERT_TRUE(std::filesystem::exists(SettingsFile("Inspector")));
        EXPECT_NE(ReadFile(SettingsFile("Inspector")).find("\"/1\": true"), std::string::npos);

        // The next run starts from the file alone.
        m_registry->Remove("/ZENO/DocumentPropertyEditor");
        adapter.m_secondRow = false;
        {
            ExpanderSettings settings(&adapter, "abc", "Inspector");
            EXPECT_TRUE(settings.WereSavedStatesLoaded());
            EXPECT_TRUE(settings.GetExpanderStateForRow(Path(std::string_view("/0"))));
            // Loading does not drop the stale state of /1. It goes only when these settings are
            // saved and cleaned at the end of the scope.
            EXPECT_TRUE(settings.GetExpanderStateForRow(Path(std::string_view("/1"))));
        }
        // Wiped again so that the third run sees what the second wrote to the file and not what it
        // left in the registry.
        m_registry->Remove("/ZENO/DocumentPropertyEditor");
        ExpanderSettings settings(&adapter, "abc", "Inspector");
        EXPECT_TRUE(settings.GetExpanderStateForRow(Path(std::string_view("/0"))));
        EXPECT_FALSE(settings.HasSavedExpanderStateForRow(Path(std::string_view("/1"))));
    }

    TEST_F(ExpanderSettingsTest, NothingIsWrittenWithoutKeyOrStates)
    {
        RowsAdapter adapter;
        {
            // The first two settings have a state to save but lack either the key or the editor
            // name. The third has both and no state. Leaving the scope gives each of them its
            // chance to write.
            ExpanderSettings noKey(&adapter, "", "Inspector");
            noKey.SetExpanderStateForRow(Path(std::string_view("/0")), true);
            ExpanderSettings noName(&adapter, "abc", "");
            noName.SetExpanderStateForRow(Path(std::string_view("/0")), true);
            ExpanderSettings empty(&adapter, "abc", "Outliner");
        }
        EXPECT_FALSE(std::filesystem::exists(SettingsFile("Inspector")));
        EXPECT_FALSE(std::filesystem::exists(SettingsFile("Outliner")));
    }

    TEST_F(ExpanderSettingsTest, LabelledRowsAreKeyedByTheirLabelChain)
    {
        RowsAdapter adapter;
        LabeledRowDPEExpanderSettings settings(&adapter, "abc", "Inspector");
        // The DOM path is walked from the top and each row on the way adds its label: /0 gives
        // "outer" and /0/1 adds "inner".
        EXPECT_EQ(settings.GetStringPathForDomPath(Path(std::string_view("/0/1"))).Native(), "outer/inner");
        EXPECT_EQ(settings.GetStringPathForDomPath(Path(std::string_view("/0/2"))).Native(), "outer/<nolabel>");
        // Callers go on using DOM paths; the translation to the label chain happens inside the
        // settings.
        settings.SetExpanderStateForRow(Path(std::string_view("/0/1")), true);
        EXPECT_TRUE(settings.GetExpanderStateForRow(Path(std::string_view("/0/1"))));
    }

    TEST_F(ExpanderSettingsTest, LabelledRowsOfDifferentLabelChainsKeepTheirOwnStates)
    {
        // Builds a labelled row and appends the given rows after its label, so the first of them
        // has index 1.
        const auto row = [](std::string_view label, std::vector<Value> rows = {})
        {
            AdapterBuilder builder;
            builder.BeginRow();
            builder.Label(label);
            builder.EndRow();
            Value value = builder.FinishAndTakeResult();
            for (Value& child : rows)
            {
                value.ArrayPushBack(std::move(child));
            }
            return value;
        };
        AdapterBuilder builder;
        builder.BeginAdapter();
        builder.EndAdapter();
        Value document = builder.FinishAndTakeResult();
        document.ArrayPushBack(row("a/b"));
        // Its child rows are "b" at /1/1, the empty label at /1/2 and "/c" at /1/3. The row
        // labelled "a/b" is /0 and the top-level "/c" is /2.
        document.ArrayPushBack(row("a", { row("b"), row(""), row("/c") }));
        document.ArrayPushBack(row("/c"));
        BasicAdapter adapter(document);
        LabeledRowDPEExpanderSettings settings(&adapter, "abc", "Inspector");
        // A label holding the separator, an empty label and one that starts with the separator are one component each.
        const std::pair<const char*, const char*> distinct[] = { { "/0", "/1/1" }, { "/1/2", "/1" }, { "/1/3", "/2" } };
        // Plain joining would mix up each pair: "a/b" with "a" then "b", "a" then nothing with "a"
        // alone, and "a" then "/c" with "/c", because appending a rooted path replaces what came
        // before.
        for (const auto& [expanded, other] : distinct)
        {
            SCOPED_TRACE(expanded);
            settings.SetExpanderStateForRow(Path(std::string_view(expanded)), true);
            EXPECT_FALSE(settings.HasSavedExpanderStateForRow(Path(std::string_view(other))))
                << settings.GetStringPathForDomPath(Path(std::string_view(other))).Native();
            // Forgets the state again, so that each pair is tested on its own.
            settings.RemoveExpanderStateForRow(Path(std::string_view(expanded)));
        }
        // Keeping the pairs apart does not change the key of ordinary labels, which stay joined by
        // a plain separator.
        EXPECT_EQ(settings.GetStringPathForDomPath(Path(std::string_view("/1/1"))).Native(), "a/b");
    }

    TEST_F(ExpanderSettingsTest, AFileThatDoesNotMergeIsWarnedAbout)
    {
        // An output stream does not create folders, so the parent has to exist before the broken
        // file can be written.
        std::filesystem::create_directories(SettingsFile("Broken").parent_path());
        std::ofstream(SettingsFile("Broken")) << "{ broken";
        // Must be in place before the settings are constructed, because the constructor loads the
        // file and gives the warning.
        VqTest::RecordingTrace trace;
        RowsAdapter adapter;
        ExpanderSettings settings(&adapter, "abc", "Broken");
        EXPECT_FALSE(settings.WereSavedStatesLoaded());
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_EQ(trace.Warnings()[0].rfind("DocumentPropertyEditorSettings: ", 0), 0u);
    }

    TEST_F(ExpanderSettingsTest, AdaptersCreatePlainSettings)
    {
        RowsAdapter adapter;
        // The adapter returns a raw pointer that the caller has to delete, so a unique_ptr takes
        // it over at once.
        std::unique_ptr<ExpanderSettings> settings(adapter.CreateExpanderSettings(&adapter, "abc", "Inspector"));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->GetRegistryKey(), "/ZENO/DocumentPropertyEditor/Inspector/abc");
    }
    // The clean callback runs inside a save, and here it replaces itself, starts another save or
    // destroys the settings that are calling it. The running callback has to stay alive until it
    // returns, and the save must not use settings that are gone.
    TEST_F(ExpanderSettingsTest, ACleanCallbackThatReplacesRepeatsOrDestroysItsSettingsLeavesThemSound)
    {
        enum class Act
        {
            ReplaceItself,
            SaveAgain,
            DestroyTheSettings,
        };
        struct Row
        {
            const char* name;
            Act act;
            // How often the first callback has run once the explicit save returns, counting calls
            // nested in its own act.
            int callsOfTheFirst;
        };
        // A replacement ends the first callback's service after one call. Saving again calls it
        // once more from inside itself, and destroying the settings saves them once more on the
        // way out, so both of these give 2.
        const std::vector<Row> rows = {
            { "replaces itself", Act::ReplaceItself, 1 },
            { "saves and cleans again", Act::SaveAgain, 2 },
            { "destroys the settings", Act::DestroyTheSettings, 2 },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            // Removes what the previous case wrote, so the file check below sees only this case's
            // save.
            std::filesystem::remove(SettingsFile("Inspector"));
            RowsAdapter adapter;
            auto settings = std::make_unique<ExpanderSettings>(&adapter, "abc", "Inspector");
            settings->SetExpanderStateForRow(Path(std::string_view("/0")), true);
            int firstCalls = 0;
            int laterCalls = 0;
            bool acted = false;
            // What the callback reads after its act lives in its own closure, which a replacement frees.
            auto label = std::make_shared<std::string>("the first callback's own state");
            // The label is captured by value, so it belongs to the closure; the counters are
            // captured by reference and must outlive the settings.
            settings->SetCleanExpanderStateCallback(
                [&, label](ExpanderSettings::StateMap&)
                {
                    ++firstCalls;
                    if (!acted)
                    {
                        // Set before the act, because saving and destroying both call this
                        // callback again, and without the flag it would recurse without end.
                        acted = true;
                        switch (row.act)
                        {
                        case Act::ReplaceItself:
                            settings->SetCleanExpanderStateCallback([&laterCalls](ExpanderSettings::StateMap&) { ++laterCalls; return false; });
                            break;
                        case Act::SaveAgain: settings->SaveAndCleanExpanderStates(); break;
                        case Act::DestroyTheSettings: settings.reset(); break;
                        }
                    }
                    // Reads the closure after the act, which works only if the closure is still
                    // alive. The text is not empty, so the answer is false.
                    return label->size() == 0;
                });
            settings->SaveAndCleanExpanderStates();
            EXPECT_TRUE(acted);
            EXPECT_EQ(firstCalls, row.callsOfTheFirst);
            EXPECT_NE(ReadFile(SettingsFile("Inspector")).find("\"/0\": true"), std::string::npos) << "the states were saved";
            // Null in the case that destroyed the settings, where there is nothing left to save.
            if (settings)
            {
                settings->SaveAndCleanExpanderStates();
                // The new callback was not called during the save in which it was set, so this
                // save is its first call.
                EXPECT_EQ(laterCalls, row.act == Act::ReplaceItself ? 1 : 0) << "the replacement cleans from the next save on";
                // Destroyed here and not at the end of the loop body: the destructor saves and
                // calls the callback once more, and the counters it refers to are declared after
                // the settings and would already be gone.
                settings.reset();
            }
        }
    }
} // namespace ExpanderSettingsTests
