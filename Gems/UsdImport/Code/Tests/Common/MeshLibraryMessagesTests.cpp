// The mesh library's own messages reach the trace naming what was read, and
// without the C++ function that wrote them.

#include <Common/MeshLibraryMessages.h>

#include <Common/RecordingTrace.h>

#include <OpenMesh/Core/System/omstream.hh>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // The expected texts show how a line is turned into a warning: the function name in front is
    // dropped, the name of the innermost live context is put in its place, and a failed add_face
    // is reworded as a face left out with its cause in brackets.
    TEST(MeshLibraryMessages, AreTraceWarningsNamingTheirContext)
    {
        VqTest::RecordingTrace trace;
        {
            const UsdImport::MeshLibraryContext outer("mesh file /m/arm.stl");
            omerr() << "PolyMeshT::add_face: complex edge" << std::endl;
            {
                // Hides the outer context only until this block closes, so the "[STLReader]" line
                // written after it names the mesh file again.
                const UsdImport::MeshLibraryContext inner("level of detail of /rootPrim/arm");
                // Here the newline is part of the text and the flush comes separately. The line
                // still has to give exactly one warning, with no empty one after it.
                omerr() << "PolyMeshT::add_face: complex vertex\n" << std::flush;
            }
            // "[STLReader] :" is no C++ function name, so this line passes unchanged, while the
            // qualified name in the next message is cut.
            omerr() << "[STLReader] : cannot read file" << std::endl;
            omerr() << "OpenMesh::IO::_STLReader_::read_stla: bad facet" << std::endl;
        }
        // No context is alive any more, so the general name "the mesh library" stands in for one.
        omerr() << "PolyMeshT::add_face: patch re-linking failed" << std::endl;
        EXPECT_EQ((std::vector<std::string>{
                      "Mesh: mesh file /m/arm.stl: a face left out (complex edge)",
                      "Mesh: level of detail of /rootPrim/arm: a face left out (complex vertex)",
                      "Mesh: mesh file /m/arm.stl: [STLReader] : cannot read file",
                      "Mesh: mesh file /m/arm.stl: bad facet",
                      "Mesh: the mesh library: a face left out (patch re-linking failed)",
                  }),
                  trace.Warnings());
    }

    TEST(MeshLibraryMessages, LinesOfThreadsWritingAtOnceStayWholeAndNameTheirOwnContext)
    {
        VqTest::RecordingTrace trace;
        constexpr int kLines = 20000;
        std::atomic<int> ready{ 0 };
        // The counter is captured by reference, so both threads must be joined before it goes out
        // of scope. kLines needs no capture because it is a compile-time constant.
        auto write = [&ready](const char* context) {
            const UsdImport::MeshLibraryContext scope(context);
            // Both threads write at the same time.
            ++ready;
            // Spins until the other thread has arrived too, otherwise the first could finish its
            // lines before the second starts and nothing would overlap.
            while (ready.load() < 2)
            {
            }
            for (int i = 0; i < kLines; ++i)
            {
                // The text is sent in two pieces on purpose: with a buffer shared between threads,
                // the other thread's piece could land between them.
                omerr() << "PolyMeshT::add_face: " << "complex edge" << std::endl;
            }
        };
        std::thread first(write, "level of detail of /a");
        std::thread second(write, "level of detail of /b");
        first.join();
        second.join();
        std::map<std::string, int> counts;
        for (const std::string& warning : trace.Warnings())
        {
            // A mixed line or a wrong context would add a third key, and a lost line would lower a
            // count, so comparing the whole map catches both.
            ++counts[warning];
        }
        EXPECT_EQ(counts, (std::map<std::string, int>{ { "Mesh: level of detail of /a: a face left out (complex edge)", kLines },
                                                       { "Mesh: level of detail of /b: a face left out (complex edge)", kLines } }));
    }

    // Contexts normally end in reverse order of their creation; unique_ptr lets this test end the
    // outer one first. If the inner one simply restored its predecessor when it ended, the last
    // message would name first.stl, which is gone by then.
    TEST(MeshLibraryMessages, AContextThatEndsBeforeAnInnerOneLeavesNoneNamingIt)
    {
        VqTest::RecordingTrace trace;
        auto outer = std::make_unique<UsdImport::MeshLibraryContext>("mesh file /m/first.stl");
        auto inner = std::make_unique<UsdImport::MeshLibraryContext>("mesh file /m/second.stl");
        outer.reset();
        omerr() << "PolyMeshT::add_face: complex edge" << std::endl;
        inner.reset();
        omerr() << "PolyMeshT::add_face: complex vertex" << std::endl;
        EXPECT_EQ((std::vector<std::string>{
                      "Mesh: mesh file /m/second.stl: a face left out (complex edge)",
                      "Mesh: the mesh library: a face left out (complex vertex)",
                  }),
                  trace.Warnings());
    }
} // namespace
