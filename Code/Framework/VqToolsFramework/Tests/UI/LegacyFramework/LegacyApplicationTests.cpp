// A tool on the older framework run end to end: the application creates the
// tools framework component, which runs the Qt event loop until a handler
// asks to quit from the first bootstrap stage.

#include <VqToolsFramework/UI/LegacyFramework/Core/EditorFrameworkAPI.h>
#include <VqToolsFramework/UI/LegacyFramework/Core/EditorFrameworkApplication.h>
#include <VqToolsFramework/UI/LegacyFramework/UIFramework/UIFramework.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/IO/SystemFile.h>

#include "Common/RecordingTrace.h"
#include <Component/ComponentTestTypes.h>
#include "Common/TempFolder.h"
#include <Editor/EditorTestHost.h>
#include <Tests/Support/ReadBesideFifo.h>

#include <QApplication>
#include <QStyleFactory>
#include <QDir>
#include <QFile>
#include <QSharedMemory>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
    using namespace LegacyFramework;

    //! Records the life of the tool and quits it as soon as it has started.
    class ToolLifeRecorder : public CoreMessagesBus::Handler
    {
    public:
        // Connected for its whole lifetime, so a recorder has to exist before the application's
        // Run is called: Run is the first event the tests expect in the list.
        ToolLifeRecorder() { BusConnect(); }
        ~ToolLifeRecorder() override { BusDisconnect(); }

        // Drives every test that uses this recorder: the request made here is what ends the tool's
        // event loop, so an override has to keep asking for the quit or RunTool would not return.
        void BootStrapStageOne() override
        {
            m_events.push_back("BootStrapStageOne");
            // Zero means the test has no opinion on the exit code and nothing is sent. With
            // m_exitCode set to 7 the code is handed over before the quit is requested, and
            // RunTool then returns 7.
            if (m_exitCode != 0)
            {
                FrameworkApplicationMessagesBus::Broadcast(&FrameworkApplicationMessages::SetDesiredExitCode, m_exitCode);
            }
            // The request does not tear anything down inside this call. The quit runs on a later
            // turn of the event loop, which is why BootStrapStageTwo comes before CheckOkayToQuit
            // in the expected lists.
            VqToolsFramework::FrameworkMessagesBus::Broadcast(&VqToolsFramework::FrameworkMessages::UserWantsToQuit);
        }
        void BootStrapStageTwo() override { m_events.push_back("BootStrapStageTwo"); }
        void Run() override { m_events.push_back("Run"); }
        void RunAsAnotherInstance() override { m_events.push_back("RunAsAnotherInstance"); }
        // Answering true lets the quit proceed to its two phases; a handler that answers false
        // would cancel it and leave the loop running.
        bool CheckOkayToQuit() override
        {
            m_events.push_back("CheckOkayToQuit");
            return true;
        }
        void OnQuitPhaseOne() override { m_events.push_back("OnQuitPhaseOne"); }
        void OnQuitPhaseTwo() override { m_events.push_back("OnQuitPhaseTwo"); }

        // Calls in order of arrival. Tests compare the whole list, so an extra, missing or swapped
        // call fails as surely as a wrong one.
        std::vector<std::string> m_events;
        // Has to be set before the run starts, since it is read once in the first bootstrap stage.
        int m_exitCode = 0;
    };

    //! Gives every run of the test program tool names of its own, so programs run side by side never share a marker.
    std::string ToolName(const std::string& base)
    {
        // In process 4242 the base "LegacyPrimary" becomes "LegacyPrimary_4242". The result is the
        // same on each call within a process, so two runs given the same name share one entity
        // file, which the save and reload tests depend on.
        return base + "_" + std::to_string(::getpid());
    }

    // Copies what the running application knows into plain members at the moment its entity
    // becomes active, so that a test can check the values after Run has returned.
    class TestApplication : public Application
    {
    public:
        using Application::Application;

        // The optional rename comes first and the name is read afterwards. With m_renameTo set,
        // m_loadedName is therefore the new name; only with it empty does m_loadedName show what
        // the file, or a fresh entity, supplied.
        void OnApplicationEntityActivated() override
        {
            if (!m_renameTo.empty())
            {
                // The name is changed on the live entity, the same one that is saved when the tool
                // ends. A later run that finds this name must have read it from the file.
                GetApplicationEntity()->SetName(m_renameTo);
            }
            m_loadedName = GetApplicationEntity()->GetName();
            m_writable = IsAppConfigWritable();
            m_filePath = GetApplicationFilePath();
        }

        std::string m_renameTo;
        std::string m_loadedName;
        std::string m_filePath;
        bool m_writable = false;
    };

    // Gives each test the shared Qt application, a recorder for asserts and warnings, and a list
    // of entity files to clean up. Tests go through RunTool rather than calling Run directly, so
    // that their files get onto that list.
    class LegacyApplicationTest : public ::testing::Test
    {
    protected:
        // The shared application has to exist before a tool is run, and TearDown relies on it too
        // when it resets the style through qApp.
        void SetUp() override { VqTest::EditorApplication(); }
        void TearDown() override
        {
            // A finished run destroys its component application, which stops the tick buses'
            // function queues; later tests in this process expect them as a process starts.
            VQ::SystemTickBus::AllowFunctionQueuing(true);
            // Both buses are process-wide, so leaving either one closed would make functions
            // queued by an unrelated later test disappear into the order in which the tests happen
            // to run.
            VQ::TickBus::AllowFunctionQueuing(true);
            // A run sets the tools' dark sheet and style on the shared application; later tests of
            // this process draw on plain Fusion.
            qApp->setStyleSheet(QString());
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
            // A path appears once per run, so a tool that was run twice is listed twice. The
            // second removal finds nothing, which is harmless because the error is ignored.
            for (const std::string& path : m_files)
            {
                // With an error code passed in, the filesystem calls report failure instead of
                // throwing. That matters for runs that wrote no file, such as the one that found
                // another instance.
                std::error_code ignored;
                // The read-only test leaves its file with nothing but the owner's read right, so
                // full owner rights are given back before the removal.
                std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
                std::filesystem::remove(path, ignored);
                std::filesystem::remove(path + ".tmp", ignored);
            }
        }

        //! Runs one tool to its end; the entity file it used is removed after the test.
        int RunTool(TestApplication& application, const std::string& name)
        {
            // Blocks until the tool has quit. Something connected to the message bus has to ask
            // for that quit, unless the run finds another instance and ends by itself.
            const int code = application.Run(ApplicationDesc(name.c_str()));
            // The path can be noted only after the run, because m_filePath is filled in when the
            // application entity is activated.
            m_files.push_back(application.m_filePath);
            return code;
        }

        // Collects asserts and warnings for the length of the test, covering all of its runs. A
        // test that judges a single run calls Clear just before it.
        VqTest::RecordingTrace m_trace;
        std::vector<std::string> m_files;
    };

    // Runs the same tool twice. The first run checks the exit code, the order of events and the
    // saved file; the second proves that the file is read back.
    TEST_F(LegacyApplicationTest, ThePrimaryInstanceRunsTheToolQuitsInOrderAndKeepsItsEntity)
    {
        const std::string name = ToolName("LegacyPrimary");
        ToolLifeRecorder recorder;
        // A value other than zero, and other than the -1 of a refused run, shows that the code
        // returned is the one the recorder asked for.
        recorder.m_exitCode = 7;
        std::string path;
        {
            // One component application at a time: each registers process-wide services.
            TestApplication first;
            first.m_renameTo = "KeptToolEntity";
            EXPECT_EQ(RunTool(first, name), 7);
            // Copied out because the application, and its m_filePath with it, is gone at the end
            // of this block.
            path = first.m_filePath;
        }
        // Stage one asks for the quit, yet stage two still runs before anyone is asked to agree to
        // it; the two quit phases then follow in their own order.
        EXPECT_EQ(recorder.m_events,
            (std::vector<std::string>{ "Run", "BootStrapStageOne", "BootStrapStageTwo", "CheckOkayToQuit", "OnQuitPhaseOne", "OnQuitPhaseTwo" }));
        EXPECT_NE(path.find(name + "_app.xml"), std::string::npos);
        ASSERT_TRUE(std::filesystem::exists(path));
        // Nothing may remain under the neighbouring .tmp name once the entity has been saved.
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

        // The next run finds the entity it left behind.
        TestApplication second;
        // No rename is set here, so "KeptToolEntity" can reach m_loadedName only through the file.
        // The recorder is still connected and quits this run as well.
        RunTool(second, name);
        EXPECT_EQ(second.m_loadedName, "KeptToolEntity");
        // Recorded asserts do not fail the test by themselves, so each one is turned into a
        // failure that carries its text.
        for (const std::string& report : m_trace.Asserts())
        {
            ADD_FAILURE() << report;
        }
    }

    //! Starts the application again from inside the tool's run.
    class RunAgainFromRun : public ToolLifeRecorder
    {
    public:
        // Keeps a reference, so the application has to be declared before the recorder and outlive
        // it.
        explicit RunAgainFromRun(Application& application, std::string name)
            : m_application(application)
            , m_name(std::move(name))
        {
        }
        // Runs while the outer Application::Run is still on the stack. The base class is called
        // first, so that "Run" is recorded before the nested attempt; a nested run that got
        // through would add events of its own to the list.
        void Run() override
        {
            ToolLifeRecorder::Run();
            m_nestedCode = m_application.Run(ApplicationDesc(m_name.c_str()));
            // The tool goes on with the application it started with.
            m_stillAnswering = appName() != nullptr && m_name == appName();
        }

        Application& m_application;
        std::string m_name;
        // Starts at 0, so the expected -1 can only come from the nested call.
        int m_nestedCode = 0;
        bool m_stillAnswering = false;
    };

    // The refusal has to be free of side effects: the outer run must keep its name, go through its
    // normal sequence once, return its own exit code 7 and save its entity.
    TEST_F(LegacyApplicationTest, ARunAskedForWhileTheToolRunsIsRefusedAndTheRunGoesOn)
    {
        const std::string name = ToolName("LegacyNested");
        TestApplication application;
        RunAgainFromRun recorder(application, name);
        recorder.m_exitCode = 7;
        EXPECT_EQ(RunTool(application, name), 7);
        EXPECT_EQ(recorder.m_nestedCode, -1) << "the second run is refused";
        EXPECT_TRUE(recorder.m_stillAnswering) << "the running application still answers its requests";
        // The refusal is announced by an assert, which is expected here; that is why this test
        // does not treat every recorded assert as a failure the way the first one does.
        EXPECT_TRUE(m_trace.HasAssert("The application is already running."));
        EXPECT_EQ(recorder.m_events,
            (std::vector<std::string>{ "Run", "BootStrapStageOne", "BootStrapStageTwo", "CheckOkayToQuit", "OnQuitPhaseOne", "OnQuitPhaseTwo" }))
            << "one run of the tool, to its end";
        EXPECT_TRUE(std::filesystem::exists(application.m_filePath)) << "the entity is saved at the end of the one run";
    }

    // Plays the other process with a shared memory segment, then runs the tool twice against it:
    // once plainly, once with the switch that starts it regardless.
    TEST_F(LegacyApplicationTest, ASecondInstanceRunsAsAnotherAndLeavesTheFileUnlessForced)
    {
        const std::string name = ToolName("LegacySecond");
        // Another process of the tool holds the single-instance marker.
        QSharedMemory other(QString::fromStdString(name + "_GLOBALMUTEX"));
        // One byte is enough, because what counts is that the segment exists and not what it
        // holds. Creation fails if the name is already taken. The segment stays held until the
        // test ends, so the forced run meets it too.
        ASSERT_TRUE(other.create(1));

        ToolLifeRecorder recorder;
        {
            TestApplication second;
            RunTool(second, name);
            // The bootstrap stages are absent, so the recorder never asks for a quit; this run
            // comes to its end without one.
            EXPECT_EQ(recorder.m_events, std::vector<std::string>{ "RunAsAnotherInstance" });
            EXPECT_FALSE(std::filesystem::exists(second.m_filePath));
        }

        // The recorder serves both runs. Without the clear, front() would still be the
        // "RunAsAnotherInstance" of the first.
        recorder.m_events.clear();
        // The arguments are writable arrays because the application takes a plain char** as main
        // does. The closing null follows the same convention and is not part of the count of 2.
        char program[] = "tool";
        char force[] = "--forcestart";
        char* argv[] = { program, force, nullptr };
        TestApplication forced(2, argv);
        RunTool(forced, name);
        ASSERT_FALSE(recorder.m_events.empty());
        EXPECT_EQ(recorder.m_events.front(), "Run");
        EXPECT_TRUE(std::filesystem::exists(forced.m_filePath));
    }

    // Three runs under one name: the first reveals the path, the second meets a writable file
    // without an entity, the third meets the same contents in a file it may not write.
    TEST_F(LegacyApplicationTest, AFileWithoutAnEntityGivesAFreshOneAndAReadOnlyFileIsNeverWritten)
    {
        const std::string name = ToolName("LegacyReadOnly");
        ToolLifeRecorder recorder;
        std::string path;
        {
            // The application decides where its entity file lives, so a first run is made just to
            // learn the path.
            TestApplication probe;
            RunTool(probe, name);
            path = probe.m_filePath;
        }
        ASSERT_FALSE(path.empty());
        // Well-formed text that holds no application entity. Reading it has to end in a fresh
        // entity with the default name instead of a failed start.
        const std::string foreign = "<ObjectStream version=\"3\">\n<Class name=\"NoSuchThing\" type=\"{01234567-89AB-CDEF-0123-456789ABCDEF}\"/>\n</ObjectStream>\n";
        // The stream closes when the call returns, so the text is on disk before the next run
        // opens the file.
        const auto writeForeign = [&path, &foreign]
        {
            std::ofstream file(path, std::ios::trunc);
            file << foreign;
        };
        // Returns the whole file as text. A file that cannot be opened gives an empty string,
        // which differs from the foreign text and so fails the comparison with it.
        const auto contents = [&path]
        {
            std::ifstream file(path);
            return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        };

        writeForeign();
        {
            TestApplication application;
            RunTool(application, name);
            EXPECT_EQ(application.m_loadedName, "StandaloneToolsApplicationEntity");
            EXPECT_TRUE(application.m_writable);
        }
        EXPECT_NE(contents(), foreign) << "a writable file gets the fresh entity";

        // The run above replaced the contents, so they are put back. This has to come before the
        // rights are reduced, since afterwards the file could no longer be opened for writing.
        writeForeign();
        std::filesystem::permissions(path, std::filesystem::perms::owner_read);
        // A process with root's rights may write the file whatever its mode says. The read-only
        // case cannot be staged then, so the test is skipped; TearDown still cleans up.
        if (::access(path.c_str(), W_OK) == 0)
        {
            GTEST_SKIP() << "the test runs with rights that ignore read-only files";
        }
        // Drops what the earlier runs reported, so the loop below judges the read-only run alone.
        m_trace.Clear();
        {
            TestApplication application;
            RunTool(application, name);
            EXPECT_FALSE(application.m_writable);
        }
        EXPECT_EQ(contents(), foreign);
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
        // Other warnings are allowed. What must not appear is one that mentions
        // ComponentApplication.
        for (const std::string& warning : m_trace.Warnings())
        {
            EXPECT_EQ(warning.find("ComponentApplication"), std::string::npos) << warning;
        }
    }

    // Three runs: one creates the hidden file, one changes the entity in memory without the file
    // following, and one without a rename shows that the file is still read.
    TEST_F(LegacyApplicationTest, AHiddenEntityFileIsReadButNeverWritten)
    {
        // A tool name that begins with a dot gives an entity file that the file system hides.
        const std::string name = "." + ToolName("LegacyHidden");
        ToolLifeRecorder recorder;
        std::string path;
        {
            TestApplication first;
            first.m_renameTo = "HiddenToolEntity";
            RunTool(first, name);
            path = first.m_filePath;
        }
        ASSERT_TRUE(std::filesystem::exists(path)) << "a missing file is written, hidden name or not";
        const auto contents = [&path]
        {
            std::ifstream file(path);
            return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        };
        // Taken between the runs, as the reference for whether the second one touched the file.
        const std::string saved = contents();

        m_trace.Clear();
        {
            TestApplication second;
            // Gives the second run a change that a save would carry into the file, so unchanged
            // contents really mean that nothing was written.
            second.m_renameTo = "ChangedToolEntity";
            RunTool(second, name);
            // m_loadedName is read after the rename, so this confirms that the live entity did
            // change; what the file holds is checked separately.
            EXPECT_EQ(second.m_loadedName, "ChangedToolEntity");
        }
        EXPECT_EQ(contents(), saved) << "the existing hidden file keeps the first run's entity";
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
        for (const std::string& warning : m_trace.Warnings())
        {
            EXPECT_EQ(warning.find("ComponentApplication"), std::string::npos) << warning;
        }

        TestApplication third;
        RunTool(third, name);
        EXPECT_EQ(third.m_loadedName, "HiddenToolEntity");
    }

    //! Checks component additions and removals while the tool runs, when both entities are active.
    class ComponentChecks : public CoreMessagesBus::Handler
    {
    public:
        explicit ComponentChecks(Application& application)
            : m_application(application)
        {
            BusConnect();
        }
        ~ComponentChecks() override { BusDisconnect(); }

        // The order of the calls fixes the order of the warnings the test reads back: the first
        // two calls each leave one, while removing a component that is not there answers false
        // without any.
        void BootStrapStageOne() override
        {
            m_frameworkAgain = m_application.EnsureComponentCreated(VqToolsFramework::Framework::RTTI_Type());
            m_addAfterActivation = m_application.EnsureComponentCreated(VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}"));
            m_removeMissing = m_application.EnsureComponentRemoved(VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}"));
            // No ToolLifeRecorder takes part in this test, so the checks have to end the tool
            // themselves.
            VqToolsFramework::FrameworkMessagesBus::Broadcast(&VqToolsFramework::FrameworkMessages::UserWantsToQuit);
        }

        Application& m_application;
        // Each flag starts as the opposite of what the test expects. Had the first bootstrap stage
        // never run, all three expectations would fail.
        bool m_frameworkAgain = false;
        bool m_addAfterActivation = true;
        bool m_removeMissing = true;
    };

    // Asking for a component that is already present still answers true, though with a warning.
    // Adding a new one to the active entity is refused.
    TEST_F(LegacyApplicationTest, ComponentsCannotBeAddedOnceTheEntitiesAreActive)
    {
        TestApplication application;
        ComponentChecks checks(application);
        RunTool(application, ToolName("LegacyComponents"));
        EXPECT_TRUE(checks.m_frameworkAgain);
        EXPECT_FALSE(checks.m_addAfterActivation);
        EXPECT_FALSE(checks.m_removeMissing);
        const std::vector<std::string> warnings = m_trace.Warnings();
        // Has to stop the test on a mismatch, because the lines below index the list.
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_EQ(warnings[0], "EditorFramework: Attempt to add a component that already exists on the system entity: Framework\n");
        EXPECT_EQ(warnings[1],
            "EditorFramework: Attempt to add a component 0x11111111 to the application entity when the application entity has already been "
            "activated\n");
    }

    VQTEST_PLAIN_COMPONENT(LegacyToolPart, "{5E1A7C3B-2D4F-4A6B-8C9D-0E1F2A3B4C5D}");

    //! A tool whose application entity carries a part of its own from the start.
    class ToolWithPart : public TestApplication
    {
    public:
        using TestApplication::TestApplication;

        // The class is made known to the serialize context before a part is added, because the
        // entity that carries the part is saved at the end of the run. Adding it works here since
        // the entity is not active yet.
        void CreateApplicationComponents() override
        {
            GetSerializeContext()->Class<LegacyToolPart, VQ::Component>();
            GetApplicationEntity()->AddComponent(new LegacyToolPart());
        }
    };

    //! Tries to take the part off the running tool's active application entity.
    class PartRemoval : public CoreMessagesBus::Handler
    {
    public:
        explicit PartRemoval(Application& application)
            : m_application(application)
        {
            BusConnect();
        }
        ~PartRemoval() override { BusDisconnect(); }

        // The lookup follows the removal attempt, so m_stillThere tells what the refusal left
        // behind and not what was there before.
        void BootStrapStageOne() override
        {
            m_removed = m_application.EnsureComponentRemoved(LegacyToolPart::RTTI_Type());
            m_stillThere = m_application.GetApplicationEntity()->FindComponent(LegacyToolPart::RTTI_Type()) != nullptr;
            VqToolsFramework::FrameworkMessagesBus::Broadcast(&VqToolsFramework::FrameworkMessages::UserWantsToQuit);
        }

        Application& m_application;
        // Starts as true, so the expected false has to come from the call itself.
        bool m_removed = true;
        bool m_stillThere = false;
    };

    TEST_F(LegacyApplicationTest, ARefusedRemovalFromAnActiveEntityAnswersFalse)
    {
        ToolWithPart application;
        PartRemoval removal(application);
        RunTool(application, ToolName("LegacyRemoval"));
        // Comes before the check of the answer: a false for a part that was never there would
        // prove nothing about a refusal.
        ASSERT_TRUE(removal.m_stillThere);
        EXPECT_FALSE(removal.m_removed);
        const std::vector<std::string> warnings = m_trace.Warnings();
        ASSERT_EQ(warnings.size(), 1u);
        // The component is named with the first group of its type id in lower case: 5E1A7C3B
        // appears as 0x5e1a7c3b.
        EXPECT_EQ(warnings[0],
            "EditorFramework: Attempt to remove a component LegacyToolPart (0x5e1a7c3b) from the application entity when the application "
            "entity has already been activated\n");
    }

    //! What the tool's style looked like once it had started.
    class StyleProbe : public CoreMessagesBus::Handler
    {
    public:
        StyleProbe() { BusConnect(); }
        ~StyleProbe() override { BusDisconnect(); }
        // Takes its values while the tool runs and leaves the quit to the ToolLifeRecorder that
        // the test sets up beside it.
        void BootStrapStageOne() override
        {
            m_styleSheet = qApp->styleSheet();
            m_uiSearchPaths = QDir::searchPaths(QStringLiteral("UI"));
        }
        QString m_styleSheet;
        QStringList m_uiSearchPaths;
    };

    // Runs the tool once per switch and compares the sheet seen in the first bootstrap stage with
    // the file's text, with no sheet at all, or with the built-in default.
    TEST_F(LegacyApplicationTest, StyleSwitchesChooseTheToolsStyleSheet)
    {
        if (std::filesystem::exists(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "StyleSheets"))
        {
            GTEST_SKIP() << "a StyleSheets folder beside the test program takes the place of the test's styles";
        }
        VqTest::TempFolder folder;
        const std::string styles = (folder.Path() / "styles").string();
        std::filesystem::create_directories(styles);
        {
            std::ofstream file(styles + "/mine.css", std::ios::binary);
            // The explicit length carries the embedded zero into the file: 22 characters of style,
            // the zero, and 22 characters after it make 45. The expected sheet is the first 22.
            file << std::string("QLabel { color: red; }\0ignored after the zero", 45);
        }
        struct Case
        {
            const char* m_switch;
            QString m_styleSheet;
            bool m_defaultChosen;
            //! The named style is a FIFO: no style sheet, and never waited on.
            bool m_fifo = false;
        };
        // An unknown or unreadable style falls back to the default, while --nostyle means no sheet
        // at all. For the default cases m_styleSheet stays empty and is not compared.
        const Case cases[] = {
            { "--nostyle", QString(), false },
            { "--forcestyle=mine", QStringLiteral("QLabel { color: red; }"), false },
            { "--forcestyle=missing", QString(), true },
            { "--forcestyle=pipe", QString(), true, true },
        };
        for (const Case& c : cases)
        {
            // Both settings belong to the process and the previous case may have changed them:
            // choosing the default style, for one, points the UI search path into the resources.
            qApp->setStyleSheet(QString());
            QDir::setSearchPaths(QStringLiteral("UI"), { QString::fromStdString(styles) });
            ToolLifeRecorder recorder;
            StyleProbe probe;
            char program[] = "tool";
            // A std::string supplies writable, zero-terminated storage for argv, and it lives
            // until the end of the case.
            std::string option = c.m_switch;
            char* argv[] = { program, option.data(), nullptr };
            // Wrapped in a function so that the same run can be made directly or handed to the
            // FIFO helper.
            const auto run = [this, &argv]
            {
                TestApplication application(2, argv);
                RunTool(application, ToolName("LegacyStyle"));
            };
            if (c.m_fifo)
            {
                // Opening a FIFO to read normally waits until someone opens it to write, so a tool
                // that tried to load this style like a file could hang.
                VqTest::ReadBesideFifoOnThisThread(styles + "/pipe.css", run);
            }
            else
            {
                run();
            }
            if (c.m_defaultChosen)
            {
                // The default is the dark sheet the library carries.
                QFile sheet(QStringLiteral(":/styles/style_dark.qss"));
                ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
                EXPECT_EQ(probe.m_styleSheet, QString::fromLatin1(sheet.readAll())) << c.m_switch;
                // Without this, an empty resource and an empty style sheet would count as a match.
                EXPECT_FALSE(probe.m_styleSheet.isEmpty());
            }
            else
            {
                EXPECT_EQ(probe.m_styleSheet, c.m_styleSheet) << c.m_switch;
            }
            // Choosing the default style points the style's image folder into the resources.
            EXPECT_EQ(probe.m_uiSearchPaths == QStringList{ QStringLiteral(":/StyleSheetImages") }, c.m_defaultChosen) << c.m_switch;
        }
        // TearDown resets the style sheet but not the search paths, so they are cleared here
        // before the folder goes away.
        qApp->setStyleSheet(QString());
        QDir::setSearchPaths(QStringLiteral("UI"), {});
    }

    //! Plays the windowing system taking the focus from the running tool and giving it back.
    class ActivationProbe : public CoreMessagesBus::Handler
    {
    public:
        ActivationProbe() { BusConnect(); }
        ~ActivationProbe() override { BusDisconnect(); }
        // sendEvent delivers each event before it returns, so both notifications have been
        // recorded by the time the quit is handled. The events can live on the stack, since
        // sendEvent does not take ownership.
        void BootStrapStageOne() override
        {
            QEvent deactivate(QEvent::ApplicationDeactivate);
            QCoreApplication::sendEvent(qApp, &deactivate);
            QEvent activate(QEvent::ApplicationActivate);
            QCoreApplication::sendEvent(qApp, &activate);
        }
        void ApplicationDeactivated() override { m_events.push_back("ApplicationDeactivated"); }
        void ApplicationActivated() override { m_events.push_back("ApplicationActivated"); }
        std::vector<std::string> m_events;
    };

    // The probe supplies the events and the recorder supplies the quit; both stay connected after
    // the run, so that the second half can show silence.
    TEST_F(LegacyApplicationTest, TheRunningToolTellsEveryoneWhenTheApplicationLosesOrRegainsActivation)
    {
        ActivationProbe probe;
        ToolLifeRecorder recorder;
        {
            TestApplication application;
            RunTool(application, ToolName("LegacyActivation"));
        }
        EXPECT_EQ(probe.m_events, (std::vector<std::string>{ "ApplicationDeactivated", "ApplicationActivated" }));

        // Once the tool has quit its filter is gone.
        probe.m_events.clear();
        // The application object outlives the tool, so the same event can be sent again. The probe
        // is still connected, and an empty list therefore means nobody passed the event on.
        QEvent activate(QEvent::ApplicationActivate);
        QCoreApplication::sendEvent(qApp, &activate);
        EXPECT_TRUE(probe.m_events.empty());
    }

    //! Lets the tool run until the system has ticked three times, then quits it; gives up after a few seconds.
    class TickCounter
        : public CoreMessagesBus::Handler
        , public VQ::SystemTickBus::Handler
    {
    public:
        TickCounter() { CoreMessagesBus::Handler::BusConnect(); }
        ~TickCounter() override
        {
            VQ::SystemTickBus::Handler::BusDisconnect();
            CoreMessagesBus::Handler::BusDisconnect();
        }
        // Joins the system tick bus only now, so ticks from before the tool started are not
        // counted.
        void BootStrapStageOne() override
        {
            VQ::SystemTickBus::Handler::BusConnect();
            // Bound to a member, so that the give-up goes with the counter instead of firing in a later test.
            QTimer::singleShot(5000, &m_timerContext, [this]() {
                m_gaveUp = true;
                Quit();
            });
        }
        void OnSystemTick() override
        {
            // Equality makes the third tick the one that quits: the counter goes 1, 2, 3 and the
            // request is made once.
            if (++m_ticks == 3)
            {
                Quit();
            }
        }
        void Quit()
        {
            // Leaves the tick bus before asking, because the quit waits for a later turn of the
            // loop and further ticks could arrive until then.
            VQ::SystemTickBus::Handler::BusDisconnect();
            VqToolsFramework::FrameworkMessagesBus::Broadcast(&VqToolsFramework::FrameworkMessages::UserWantsToQuit);
        }
        int m_ticks = 0;
        bool m_gaveUp = false;
        QObject m_timerContext;
    };

    // The test sends no ticks itself. If the running tool did not produce them, the timer would
    // end the run and m_gaveUp would tell why.
    TEST_F(LegacyApplicationTest, WhileTheToolRunsTheTickerKeepsTheSystemTicking)
    {
        TickCounter counter;
        {
            TestApplication application;
            RunTool(application, ToolName("LegacyTicks"));
        }
        EXPECT_FALSE(counter.m_gaveUp);
        EXPECT_GE(counter.m_ticks, 3);
    }

    // A plain TEST without the fixture, so that no application object exists. The free functions
    // have to answer with null or false in that state.
    TEST(LegacyFrameworkApiTest, WithoutAnApplicationTheQuestionsGiveNothing)
    {
        EXPECT_EQ(appName(), nullptr);
        EXPECT_EQ(appDir(), nullptr);
        EXPECT_FALSE(isPrimary());
        EXPECT_FALSE(IsGUIMode());
        EXPECT_FALSE(IsAppConfigWritable());
    }

    TEST(ApplicationDescTest, CopiesKeepTheNameAndSwitches)
    {
        ApplicationDesc desc("MyTool");
        desc.m_enableGUI = false;
        desc.m_saveUserSettings = false;
        ApplicationDesc copy;
        copy = desc;
        // Assigning a description to itself must keep the name intact.
        copy = copy;
        EXPECT_STREQ(copy.m_applicationName, "MyTool");
        EXPECT_FALSE(copy.m_enableGUI);
        EXPECT_FALSE(copy.m_saveUserSettings);
        EXPECT_STREQ(ApplicationDesc().m_applicationName, "Application");
        const std::string longName(2000, 'n');
        // A name of 2000 characters is cut to 1023 rather than refused or written past its room.
        EXPECT_EQ(std::string(ApplicationDesc(longName.c_str()).m_applicationName).size(), 1023u);
    }
} // namespace
