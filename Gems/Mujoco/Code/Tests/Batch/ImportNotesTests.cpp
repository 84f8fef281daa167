// The notes of one import: taken over from the trace on the importing thread,
// printed afterwards without source locations, repeats counted.

#include <Importer/Batch/BatchTraceOutput.h>
#include <Importer/Batch/ImportNotes.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Common/TempFolder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace
{
    //! Reports "geom <n> has no mesh" for each n, all from this one line.
    void ReportMissingMeshes(int count)
    {
        for (int n = 1; n <= count; ++n)
        {
            VQ_Error("Mujoco Importer", false, "geom %d has no mesh", n);
        }
    }

    //! Reports the same warning count times, all from this one line.
    void ReportLeftFace(int count)
    {
        for (int n = 0; n < count; ++n)
        {
            VQ_Warning("Mesh", false, "mesh file a.stl: a face left out (complex edge)");
        }
    }

    TEST(ImportNotes, NotesOfTheImportingThreadAreKeptFromTheTraceAndPrintedWithoutTheirSource)
    {
        // The trace that prints to standard error, as the batch tool's does.
        VQ::Debug::ITrace trace;
        testing::internal::CaptureStderr();
        std::string each;
        std::string byKind;
        {
            Mujoco::ImportNotes notes;
            ReportMissingMeshes(3);
            ReportLeftFace(2);
            VQ_Error("Mujoco", false, "copy folder failed: disk full");
            // Another thread's report is the framework's own: printed as it comes.
            std::thread([] { VQ_Warning("System", false, "elsewhere"); }).join();
            notes.Stop();
            VQ_Error("Mujoco", false, "import failed");

            std::ostringstream out;
            notes.PrintEach(out);
            each = out.str();
            out.str("");
            notes.PrintByKind(out, "copy folder failed: disk full");
            byKind = out.str();
        }
        const std::string printed = testing::internal::GetCapturedStderr();

        EXPECT_NE(std::string::npos, printed.find("): System: elsewhere\n")) << printed;
        EXPECT_NE(std::string::npos, printed.find("): Mujoco: import failed\n")) << printed;
        EXPECT_EQ(std::string::npos, printed.find("has no mesh")) << printed;
        EXPECT_EQ(std::string::npos, printed.find("complex edge")) << printed;

        EXPECT_EQ("Error: Mujoco Importer: geom 1 has no mesh\n"
                  "Error: Mujoco Importer: geom 2 has no mesh\n"
                  "Error: Mujoco Importer: geom 3 has no mesh\n"
                  "Warning: Mesh: mesh file a.stl: a face left out (complex edge) (2 times)\n"
                  "Error: Mujoco: copy folder failed: disk full\n",
                  each);
        // After a failure each kind is one line, and the failure is not said twice.
        EXPECT_EQ("Error: Mujoco Importer: geom 1 has no mesh (and 2 more like it)\n"
                  "Warning: Mesh: mesh file a.stl: a face left out (complex edge) (and 1 more like it)\n",
                  byKind);
    }

    //! Stands in for the trace's printing of the validation's reports: counts
    //! them and keeps them off standard error, where a sanitizer's report goes.
    class ValidationReports : public VQ::Debug::TraceMessageBus::Handler
    {
    public:
        ValidationReports() { BusConnect(); }
        ~ValidationReports() override { BusDisconnect(); }
        bool OnPreWarning(const char* window, const char*, int, const char*, const char*) override
        {
            const bool validation = std::string(window) == "Validation";
            m_count += validation ? 1 : 0;
            return validation;
        }
        int m_count = 0; //!< written on the validation's thread only
    };

    // The validation of the next model runs on its own thread and reports while
    // this one imports and stops its notes: those reports reach the trace as they
    // come and never touch the notes (a ThreadSanitizer build sees any access).
    TEST(ImportNotes, ReportsOfAnotherThreadWhileTheNotesStopAreLeftToTheTrace)
    {
        VQ::Debug::ITrace trace;
        ValidationReports printedByTheTrace;
        constexpr int MaxReports = 20000;
        // Counted without ordering the two threads, as nothing orders an import
        // and the validation beside it.
        std::atomic<int> reported{ 0 };
        std::atomic<bool> stopped{ false };
        const auto reportsSoFar = [&reported] { return reported.load(std::memory_order_relaxed); };
        std::string each;
        {
            Mujoco::ImportNotes notes;
            std::thread validation(
                [&]
                {
                    int afterStop = 0;
                    for (int n = 0; n < MaxReports && afterStop < 200; ++n)
                    {
                        VQ_Warning("Validation", false, "ahead %d", n);
                        reported.fetch_add(1, std::memory_order_relaxed);
                        afterStop += stopped.load() ? 1 : 0;
                    }
                });
            ReportLeftFace(1);
            // The import works on without reporting while the validation reports, then stops its notes.
            const int before = reportsSoFar();
            while (reportsSoFar() < before + 100 && reportsSoFar() < MaxReports)
            {
                std::this_thread::yield();
            }
            notes.Stop();
            stopped = true;
            validation.join();

            std::ostringstream out;
            notes.PrintEach(out);
            each = out.str();
        }
        EXPECT_EQ("Warning: Mesh: mesh file a.stl: a face left out (complex edge)\n", each);
        EXPECT_GE(reportsSoFar(), 300) << "reports before, during and after the stop";
        EXPECT_EQ(printedByTheTrace.m_count, reportsSoFar()) << "every report of the validation reached the trace";
    }

    TEST(ImportNotes, AnImportWithoutNotesPrintsNothing)
    {
        VQ::Debug::ITrace trace;
        Mujoco::ImportNotes notes;
        notes.Stop();
        std::ostringstream out;
        notes.PrintEach(out);
        notes.PrintByKind(out, "any failure");
        EXPECT_EQ("", out.str());
    }

    //! The file's text; empty when it cannot be read.
    std::string FileText(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    //! The batch tool's file access, for the log file, unless the test program has one.
    struct LogFileIO
    {
        VQ::IO::LocalFileIO local;
        VQ::IO::FileIOBase* before = VQ::IO::FileIOBase::GetInstance();
        LogFileIO()
        {
            if (before == nullptr)
            {
                VQ::IO::FileIOBase::SetInstance(&local);
            }
        }
        ~LogFileIO()
        {
            if (before == nullptr)
            {
                VQ::IO::FileIOBase::SetInstance(nullptr);
            }
        }
    };

    // What a user acts on is the message; where it came from in the source is
    // for the log file. Reports of any thread are shortened, those made before
    // the log is open reach it once it is, and an import's notes are left to
    // the import to print.
    TEST(BatchTraceOutput, StandardErrorShowsTheMessageAndTheLogFileItsSource)
    {
        VQ::Debug::ITrace trace;
        LogFileIO fileIO;
        MujocoTest::TempFolder folder;
        std::ostringstream shown;
        testing::internal::CaptureStderr();
        {
            Mujoco::BatchTraceOutput output(shown);
            VQ_Warning("Pelorus", false, "before the log %d", 1);
            ASSERT_TRUE(output.OpenLog(folder.Path().string()));
            EXPECT_TRUE(output.OpenLog(folder.Path().string()));
            VQ_Error("Mujoco", false, "import failed");
            std::thread([] { VQ_Warning("MujocoPluginLoader", false, "from the validation's thread\n"); }).join();
            {
                Mujoco::ImportNotes notes;
                EXPECT_TRUE(Mujoco::ImportNotes::CollectingOnThisThread());
                ReportLeftFace(1);
                notes.Stop();
                EXPECT_FALSE(Mujoco::ImportNotes::CollectingOnThisThread());
                std::ostringstream each;
                notes.PrintEach(each);
                EXPECT_EQ("Warning: Mesh: mesh file a.stl: a face left out (complex edge)\n", each.str());
            }
        }
        // Gone with the output: the trace prints its own form again.
        VQ_Warning("System", false, "after");
        const std::string printedByTheTrace = testing::internal::GetCapturedStderr();

        EXPECT_EQ("Warning: Pelorus: before the log 1\nError: Mujoco: import failed\n"
                  "Warning: MujocoPluginLoader: from the validation's thread\n",
                  shown.str());
        EXPECT_EQ(std::string::npos, printedByTheTrace.find("import failed")) << printedByTheTrace;
        EXPECT_NE(std::string::npos, printedByTheTrace.find("): System: after")) << printedByTheTrace;

        const std::string log = FileText(folder.Path() / (std::string(Mujoco::BatchTraceOutput::LogName) + ".log"));
        for (const char* expected : { "Warning: ", "Pelorus: before the log 1", "Error: ", "): Mujoco: import failed",
                                      "MujocoPluginLoader: from the validation's thread", "): Mesh: mesh file a.stl: a face left out (complex edge)" })
        {
            EXPECT_NE(std::string::npos, log.find(expected)) << expected << "\n" << log;
        }
        EXPECT_NE(std::string::npos, log.find("ImportNotesTests.cpp:")) << log;
        EXPECT_EQ(std::string::npos, log.find("): System: after")) << log;
    }

    TEST(BatchTraceOutput, ALogThatCannotBeOpenedLeavesStandardErrorAsItIsAndTheReportsWaitForTheNextLog)
    {
        VQ::Debug::ITrace trace;
        LogFileIO fileIO;
        MujocoTest::TempFolder folder;
        const std::string notAFolder = folder.Write("file", "");
        std::ostringstream shown;
        Mujoco::BatchTraceOutput output(shown);
        // The file's own warning says why; the reports that follow are shown as before.
        EXPECT_FALSE(output.OpenLog(notAFolder));
        VQ_Warning("Pelorus", false, "still shown");
        EXPECT_EQ("Warning: Log Component: Unable to open the log file for writing\nWarning: Pelorus: still shown\n", shown.str());

        // What was reported around the failure, its own reason first, reaches the log a later call opens.
        ASSERT_TRUE(output.OpenLog(folder.Path().string()));
        const std::string log = FileText(folder.Path() / (std::string(Mujoco::BatchTraceOutput::LogName) + ".log"));
        const std::size_t reason = log.find("Log Component: Unable to open the log file for writing");
        ASSERT_NE(std::string::npos, reason) << log;
        EXPECT_LT(reason, log.find("Pelorus: still shown")) << log;
        EXPECT_NE(std::string::npos, log.find("Pelorus: still shown")) << log;
    }
} // namespace
