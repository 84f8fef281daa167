// The notes of one import: taken over from the trace on the importing thread,
// printed afterwards without source locations, repeats counted.

#include <Importer/Batch/ImportNotes.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>

#include <gtest/gtest.h>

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
} // namespace
