/*
 * Compares what FrameGraphLogger prints, and the Graphviz files it writes, with expected text for
 * small graphs of two scopes. A test records a graph through the fixture, ends it, calls the
 * logger while the sorted frame still stands, and clears the graph last. Printed text and warnings
 * are caught by a RecordingTrace, and files are loaded back with ReadFile. The files go to a Logs
 * folder relative to the working directory, so a test that looks at them first enters a temporary
 * folder through InFolder and makes Logs there itself.
 */
#include "FrameGraphFixture.h"

#include <Lumora/RHI/FrameGraphLogger.h>

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>
#include <Support/ReadBesideFifo.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::FrameGraphTest;

    // A file that is missing or cannot be opened gives an empty string and no error of its own.
    // The comparison that follows then fails, with blank text in its message.
    std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    //! Runs the test body with the working directory in a fresh folder.
    class InFolder
    {
    public:
        // The old directory is read in the initializer list, before the change. If the folder
        // cannot be entered, current_path throws, the object never exists, and the process stays
        // where it was.
        explicit InFolder(const std::filesystem::path& folder)
            : m_previous(std::filesystem::current_path())
        {
            std::filesystem::current_path(folder);
        }
        ~InFolder() { std::filesystem::current_path(m_previous); }

    private:
        std::filesystem::path m_previous;
    };

    class FrameGraphLoggerTest : public FrameGraphTest
    {
    protected:
        // Both scopes merely read Map, yet two uses of one image still give the edge Shadow -> Lit
        // that the tests look for. Lit is on the compute queue so that the two scopes land in
        // different subgraphs and colours. A failed ASSERT in here leaves this helper but not the
        // test that called it.
        void BuildTwoScopes()
        {
            AddScope("Shadow");
            AddScope("Lit", 0, HardwareQueueClass::Compute);
            m_graph.Begin();
            ImportImage("Map");
            Read("Shadow", "Map");
            Read("Lit", "Map");
            ASSERT_EQ(m_graph.End(), ResultCode::Success);
        }
    };

    TEST_F(FrameGraphLoggerTest, TheSummaryCountsScopesAndAttachments)
    {
        BuildTwoScopes();
        // The trace starts after the build, so the comparisons see the logger's output alone.
        VqTest::RecordingTrace trace;
        // The silent level has to come first: the trace keeps what was printed, so after the
        // summary it could no longer be empty.
        FrameGraphLogger::Log(m_graph, FrameSchedulerLogVerbosity::None);
        EXPECT_TRUE(trace.Printfs().empty());
        FrameGraphLogger::Log(m_graph, FrameSchedulerLogVerbosity::Summary);
        // One image is imported and two scopes read it, hence one attachment in total but two
        // scope attachments.
        EXPECT_EQ(trace.Printed(),
            "==============================================\nFrameGraph Log\n\tScope Count: 2\n\tAttachment Counts:\n\t\tTotal: 1\n"
            "\t\tTransient Images: 0\n\t\tTransient Buffers: 0\n\t\tImported Images: 1\n\t\tImported Buffers: 0\n"
            "\t\tImported Swapchains: 0\n\tScope Attachment Count: 2\n");
        m_graph.Clear();
    }

    TEST_F(FrameGraphLoggerTest, TheDetailedLogWritesGraphFilesIntoAnExistingLogsFolder)
    {
        BuildTwoScopes();
        VqTest::TempFolder folder("graphlog");
        // Declared after the temporary folder and so destroyed before it: the process has left the
        // folder by the time the folder object goes.
        InFolder inFolder(folder.Path());
        VqTest::RecordingTrace trace;
        // No Logs folder exists yet. The text must still be printed in full, and the missing
        // folder must not be made on the way.
        FrameGraphLogger::Log(m_graph, FrameSchedulerLogVerbosity::Detailed);
        EXPECT_FALSE(std::filesystem::exists("Logs")) << "the folder is not created";
        const std::string printed = trace.Printed();
        EXPECT_NE(printed.find("\t[Attachment]:\t[Device 0]\tFirst Scope: Shadow\n\t[Attachment]:\t[Device 0]\tLast Scope: Lit\n\n"
                               "\t\t\t[Usage]:\tShaderRead\n\t\t\t[Scope]:\tShadow\n\n"),
            std::string::npos)
            << printed;
        EXPECT_NE(printed.find("\t[Scope]: Shadow\n\t\t[Dependents]:\n\t\t\t[Lit]\n\n\t\t[Estimated Item Count]: 1\n\n\t\t[Images]:\n"
                               "\t\t\t[Name: Map][Type: ShaderRead]\n\n"),
            std::string::npos)
            << printed;

        std::filesystem::create_directory("Logs");
        FrameGraphLogger::DumpGraphVis(m_graph);
        // The flat file is compared whole. The Copy subgraph is written although no scope uses
        // that queue, and the edge follows after the subgraphs.
        EXPECT_EQ(ReadFile("Logs/FrameSchedulerGraphFlat.gv"),
            "digraph {\nrankdir=LR;\n\tsubgraph Graphics {\n\t\tnode[style=filled, color=steelblue3]\n\tstyle=filled;\n\t\t\"Shadow\"\n\t}\n"
            "\tsubgraph Compute {\n\t\tnode[style=filled, color=darkolivegreen3]\n\tstyle=filled;\n\t\t\"Lit\"\n\t}\n"
            "\tsubgraph Copy {\n\t\tnode[style=filled, color=darkorange1]\n\tstyle=filled;\n\t}\n\t\"Shadow\" -> \"Lit\"\n;}\n");
        // The edge between the scopes carries both queue colours in its colour list, steelblue3 of
        // Shadow's queue and darkolivegreen3 of Lit's, the same ones that fill the nodes in the
        // flat file.
        const std::string raw = ReadFile("Logs/FrameSchedulerGraphRaw.gv");
        EXPECT_NE(raw.find("\t\"Shadow\" -> \"Lit\" [color=\"steelblue3:darkolivegreen3;0.5\", penwidth=3.0, style=dotted];\n"), std::string::npos)
            << raw;
        EXPECT_NE(raw.find("\t\"Shadow\" -> \"Lit\" [color=indigo, label=\"[Map]: [ShaderRead] -> [ShaderRead]\", fontcolor=indigo, style=dotted];\n"),
            std::string::npos)
            << raw;
        // An attachment's node is its id behind an underscore, which keeps the image Map apart
        // from a scope that is also called Map.
        EXPECT_NE(raw.find("\t\"_Map\" -> \"Shadow\" [style=filled, color=indigo, fontcolor=indigo, label=\"[Map]: ShaderRead\"];\n"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists("Logs/FrameSchedulerGraph.gv"));
        m_graph.Clear();
    }

    TEST_F(FrameGraphLoggerTest, QuotesAndBackslashesOfIdsAreEscapedInTheGraphFiles)
    {
        // Scope and attachment ids come from outside (pass and attachment names): a quote must not end the quoted
        // id early, and a trailing backslash must not swallow the closing quote.
        AddScope("Sha\"dow");
        // The id is Lit and one backslash. In the file that backslash must be doubled, so that the
        // quote after it still closes the id.
        AddScope("Lit\\");
        m_graph.Begin();
        ImportImage("M\"ap");
        Read("Sha\"dow", "M\"ap");
        Read("Lit\\", "M\"ap");
        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        VqTest::TempFolder folder("graphlogquotes");
        InFolder inFolder(folder.Path());
        std::filesystem::create_directory("Logs");
        FrameGraphLogger::DumpGraphVis(m_graph);
        const std::string flat = ReadFile("Logs/FrameSchedulerGraphFlat.gv");
        EXPECT_NE(flat.find("\t\t\"Sha\\\"dow\"\n"), std::string::npos) << flat;
        EXPECT_NE(flat.find("\t\"Sha\\\"dow\" -> \"Lit\\\\\"\n;"), std::string::npos) << flat;
        const std::string raw = ReadFile("Logs/FrameSchedulerGraphRaw.gv");
        // Attachment ids take another way into the file than scope ids, as node names and inside
        // labels, so they are checked for the same escaping.
        EXPECT_NE(raw.find("\t\"_M\\\"ap\" [shape=oval, color=indigo, fontcolor=indigo];\n"), std::string::npos) << raw;
        EXPECT_NE(raw.find("\t\"_M\\\"ap\" -> \"Sha\\\"dow\" [style=filled, color=indigo, fontcolor=indigo, label=\"[M\\\"ap]: ShaderRead\"];\n"),
            std::string::npos)
            << raw;
        m_graph.Clear();
    }

    TEST_F(FrameGraphLoggerTest, AGraphFileThatIsNoRegularFileIsLeftAloneAndTheOthersAreWritten)
    {
        // The working directory is outside the program's hands: a FIFO standing where a graph file goes would keep
        // the frame thread waiting for a reader, and a folder there cannot be written. Either is reported and passed.
        BuildTwoScopes();
        VqTest::TempFolder folder("graphlogfifo");
        InFolder inFolder(folder.Path());
        std::filesystem::create_directory("Logs");
        std::filesystem::create_directory("Logs/FrameSchedulerGraph.gv");
        VqTest::RecordingTrace trace;
        // The callback gives back true once the dump has returned. A dump that waited on the FIFO
        // would not get that far.
        const bool dumped = VqTest::ReadBesideFifo("Logs/FrameSchedulerGraphRaw.gv",
            [this]()
            {
                FrameGraphLogger::DumpGraphVis(m_graph);
                return true;
            });
        EXPECT_TRUE(dumped);
        EXPECT_EQ(std::filesystem::status("Logs/FrameSchedulerGraphRaw.gv").type(), std::filesystem::file_type::fifo);
        EXPECT_TRUE(std::filesystem::is_directory("Logs/FrameSchedulerGraph.gv"));
        // Searching backwards from position 0 can match at the very start alone, so the result is
        // 0 for a file that begins with this header and npos otherwise.
        EXPECT_EQ(ReadFile("Logs/FrameSchedulerGraphFlat.gv").rfind("digraph {\nrankdir=LR;\n", 0), 0u);
        std::string warnings;
        // The warnings are joined into one text, so the checks hold whatever their order or
        // number, and a failure shows them together.
        for (const std::string& warning : trace.Warnings())
        {
            warnings += warning + "\n";
        }
        EXPECT_NE(warnings.find("Logs/FrameSchedulerGraphRaw.gv"), std::string::npos) << warnings;
        EXPECT_NE(warnings.find("Logs/FrameSchedulerGraph.gv"), std::string::npos) << warnings;
        m_graph.Clear();
    }
} // namespace
