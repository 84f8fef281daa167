/*
 * Drives the frame graph through its build cycle and looks at what each step leaves behind. Begin
 * opens a frame, Record opens a scope around a callback that declares uses, edges and groups
 * through a FrameGraphInterface, End sorts and activates the scopes, and Clear or Abandon lets go
 * of them. The tests read the result from the graph's nodes and sorted scopes and from the lists
 * kept by the scopes themselves. Refusals are compared by result code and by the messages a
 * RecordingTrace catches, often with a ValidationScope in force. Several tests run more than one
 * frame on the same graph and scopes, so leftovers of one frame show in the next.
 */
#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphInterface.h>

#include "FrameGraphFixture.h"

#include <Common/RecordingTrace.h>
#include <RHI/ValidationScope.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using VqTest::Rhi::FrameGraphTest;
    using VqTest::Rhi::ImageUse;
    using VqTest::Rhi::ValidationScope;
    using Usage = ScopeAttachmentUsage;
    using Access = ScopeAttachmentAccess;
    using Stage = ScopeAttachmentStage;

    // Scopes that use the same attachment one after the other are chained by edges, even when all
    // of them just read it. The chain is kept per device: OnDevice1 is recorded between A and B,
    // yet the edge leads from A to B and none touches OnDevice1.
    TEST_F(FrameGraphTest, UsesOfOneAttachmentChainTheScopesOfEachDevice)
    {
        for (const char* id : { "A", "B", "C" })
        {
            AddScope(id);
        }
        AddScope("OnDevice1", 1);
        AddScope("Later");
        m_graph.Begin();
        ImportImage("Image");
        Read("A", "Image");
        Read("OnDevice1", "Image");
        Record("B", [](FrameGraphInterface graph)
            {
                // The second use comes from the scope that is already last in the chain, so it
                // adds a scope attachment but no edge from B to itself.
                graph.UseShaderAttachment(ImageUse("Image"), Access::Read, Stage::FragmentShader);
                graph.UseShaderAttachment(ImageUse("Image"), Access::Read, Stage::ComputeShader);
                // The image has already made this edge, and naming it again must not add a second
                // one.
                graph.ExecuteAfter(VQ::Name("A"));
                // Later has been added to the fixture but is begun only after B, so the name finds
                // no scope in this frame and no edge comes of it.
                graph.ExecuteAfter(VQ::Name("Later"));
            });
        Read("C", "Image");
        Record("Later", [](FrameGraphInterface) {});

        EXPECT_EQ(Edges(), (std::vector<std::string>{ "A->B", "B->C" })) << "no self edge, no second A->B, nothing across devices";
        // Counted once, although A was named as a producer both by the image and by id. A count of
        // two would keep B waiting in the sort for a producer that does not exist.
        EXPECT_EQ(m_graph.GetGraphNodes()[m_scopes["B"]->GetGraphNodeIndex()].m_unsortedProducerCount, 1u);
        EXPECT_EQ(m_graph.GetProducers(*m_scopes["C"]), VQStd::vector<Scope*>{ m_scopes["B"].get() });
        EXPECT_EQ(m_scopes["B"]->GetImageAttachments().size(), 2u);
        EXPECT_TRUE(m_scopes["B"]->GetTransientAttachments().empty());

        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        // The scopes without producers lead in the order they were begun: A, OnDevice1 and Later.
        // B follows A, and C follows B.
        EXPECT_EQ(Order(), (std::vector<std::string>{ "A", "OnDevice1", "Later", "B", "C" }));
        EXPECT_EQ(m_graph.GetRootScope(), m_scopes["A"].get());
        EXPECT_TRUE(m_scopes["C"]->IsActive());
        EXPECT_EQ(m_scopes["C"]->GetIndex(), 4u);
        EXPECT_EQ(m_scopes["C"]->GetFrameGraph(), &m_graph);

        m_graph.Clear();
        // Clear undoes what End did to the scopes as well as emptying the graph: they are
        // inactive, hold no attachments, and can no longer be found by name.
        EXPECT_FALSE(m_scopes["C"]->IsActive());
        EXPECT_TRUE(m_scopes["B"]->GetAttachments().empty());
        EXPECT_TRUE(m_graph.GetScopes().empty());
        EXPECT_EQ(m_graph.FindScope(VQ::Name("A")), nullptr);
    }

    TEST_F(FrameGraphTest, EveryEdgeIsKeptOnceAmongManyInInsertionOrder)
    {
        // Every scope runs after a root and after the one before it, through an image and by name, each named twice;
        // it also runs before the root (a cycle: the edges are the point here, not the sort).
        constexpr int Count = 40;
        const auto id = [](int index) { return "S" + std::to_string(index); };
        for (int index = 0; index < Count; ++index)
        {
            AddScope(id(index).c_str());
        }
        m_graph.Begin();
        ImportImage("Chain");
        for (int index = 0; index < Count; ++index)
        {
            Record(id(index).c_str(), [&](FrameGraphInterface graph)
                {
                    // The use of the image comes first, so the edge from the scope before is made
                    // ahead of the edges by name. The expected list further down depends on this
                    // order.
                    graph.UseShaderAttachment(ImageUse("Chain"), Access::Read, Stage::FragmentShader);
                    // S0 is the first scope and has none before it to name.
                    if (index == 0)
                    {
                        return;
                    }
                    for (int twice = 0; twice < 2; ++twice)
                    {
                        graph.ExecuteAfter(VQ::Name("S0"));
                        // Names the edge that the image has just made, so it is declared three
                        // times in all and must be kept once.
                        graph.ExecuteAfter(VQ::Name(id(index - 1)));
                        graph.ExecuteBefore(VQ::Name("S0"));
                    }
                });
        }

        std::vector<std::string> expected;
        for (int index = 1; index < Count; ++index)
        {
            expected.push_back(id(index - 1) + "->" + id(index));
            // For S1 the scope before it is S0 itself, so the edge from the root is the one just
            // listed. S2 gives three edges: S1->S2, S0->S2 and S2->S0.
            if (index > 1)
            {
                expected.push_back("S0->" + id(index));
            }
            expected.push_back(id(index) + "->S0");
        }
        EXPECT_EQ(Edges(), expected);
        for (int index = 0; index < Count; ++index)
        {
            const FrameGraph::GraphNode& node = m_graph.GetGraphNodes()[m_scopes[id(index)]->GetGraphNodeIndex()];
            // S0 has the other 39 scopes as producers, S1 has S0 alone, and each later scope has
            // S0 and the scope before it.
            const size_t producers = index == 0 ? Count - 1 : index == 1 ? 1 : 2;
            EXPECT_EQ(node.m_producers.size(), producers) << id(index);
            EXPECT_EQ(node.m_unsortedProducerCount, producers) << id(index);
            // S0 feeds the other 39. The last scope feeds S0 alone, the rest feed S0 and the scope
            // after them.
            EXPECT_EQ(node.m_consumers.size(), index == 0 ? Count - 1 : index == Count - 1 ? 1 : 2) << id(index);
        }
        // The frame is cleared without an End, which would refuse it for its cycles.
        m_graph.Clear();
    }

    TEST_F(FrameGraphTest, UsesOfMissingOrOtherKindsOfAttachmentsAreRefused)
    {
        AddScope("A");
        m_graph.Begin();
        ImportImage("Image");
        ImportImage("Other");
        Record("A", [](FrameGraphInterface graph)
            {
                VqTest::RecordingTrace trace;
                BufferScopeAttachmentDescriptor buffer;
                buffer.m_attachmentId = VQ::Name("Image");
                // The id exists but belongs to an image. A use as a buffer must be refused as if
                // nothing had been found.
                EXPECT_EQ(graph.UseShaderAttachment(buffer, Access::Read, Stage::ComputeShader), ResultCode::InvalidArgument);
                const ImageScopeAttachmentDescriptor three[] = { ImageUse("Image"), ImageUse("Missing"), ImageUse("Other") };
                // The span is worked through in order and stops at the first failure. Image is
                // recorded, Missing fails, and Other is not reached; what was recorded before the
                // failure is not taken back.
                EXPECT_EQ(graph.UseColorAttachments(three), ResultCode::InvalidArgument);
                // The missing image is reported twice, first by the lookup and then by the span
                // that it broke off.
                EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "FrameGraph: No compatible buffer attachment found for id: 'Image'",
                                              "FrameGraph: No compatible image attachment found for id: 'Missing'",
                                              "FrameGraph: Error loading image scope attachment array. Attachment that errored is 'Missing'" }));
            });
        ASSERT_EQ(m_scopes["A"]->GetAttachments().size(), 1u) << "the first is recorded, the third never looked at";
        EXPECT_EQ(m_scopes["A"]->GetAttachments().front()->GetUsage(), Usage::RenderTarget);
        EXPECT_FALSE(m_graph.GetAttachmentDatabase().FindAttachment(VQ::Name("Other"))->HasScopeAttachments());
        // A refused use is no reason to refuse the frame: End still sorts the scope with the
        // attachment it did get.
        EXPECT_EQ(m_graph.End(), ResultCode::Success);
    }

    TEST_F(FrameGraphTest, OverlappingUsesInOneScopeAreCheckedWithValidationOn)
    {
        // The run of blanks in the middle belongs to the message and is compared character by
        // character.
        const std::string write = "When adding two overlapping attachments in a scope, neither should have write access,            but a "
                                  "write access was detected when adding overlapping attachment Image.";
        struct Use
        {
            Usage m_usage;
            Access m_access;
        };
        // One pair of uses of the same image in one scope, in the order they are declared, with
        // the asserts it must raise. An empty list means that the pair is allowed.
        struct Case
        {
            const char* m_what;
            Use m_first;
            Use m_second;
            std::vector<std::string> m_asserts;
        };
        // The order within a pair matters. A shader read followed by a render target raises the
        // write assert and the one about mixed usages, while the reverse order raises the write
        // assert alone.
        const Case cases[] = {
            { "two shader reads", { Usage::Shader, Access::Read }, { Usage::Shader, Access::Read }, {} },
            { "shader read, then render target", { Usage::Shader, Access::Read }, { Usage::RenderTarget, Access::Write },
                { write, "ScopeAttachmentUsage::RenderTarget usage mixed with ScopeAttachmentUsage::ShaderRead for resource Image" } },
            { "render target, then shader read", { Usage::RenderTarget, Access::Write }, { Usage::Shader, Access::Read }, { write } },
            { "two depth reads", { Usage::DepthStencil, Access::Read }, { Usage::DepthStencil, Access::Read },
                { "Multiple usages of same type DepthStencil getting added for resource Image" } },
            { "input assembly after copy", { Usage::Copy, Access::Read }, { Usage::InputAssembly, Access::Read },
                { "ScopeAttachmentUsage::InputAssembly usage mixed with ScopeAttachmentUsage::CopySource for resource Image" } },
        };
        ValidationScope validation;
        for (const Case& c : cases)
        {
            AddScope("A");
            m_graph.Begin();
            ImportImage("Image");
            // A new trace for each case, so that the asserts of one pair are not compared with
            // those of the next.
            VqTest::RecordingTrace trace;
            Record("A", [&](FrameGraphInterface graph)
                {
                    graph.UseAttachment(ImageUse("Image"), c.m_first.m_access, c.m_first.m_usage, Stage::FragmentShader);
                    graph.UseAttachment(ImageUse("Image"), c.m_second.m_access, c.m_second.m_usage, Stage::FragmentShader);
                });
            EXPECT_EQ(trace.Asserts(), c.m_asserts) << c.m_what;
            // The asserts only report. The frame goes on, and End sorts it as usual.
            EXPECT_EQ(m_graph.End(), ResultCode::Success);
            m_graph.Clear();
        }
    }

    TEST_F(FrameGraphTest, SharedQueryPoolsPrefixesAndFencesOfTheCurrentScope)
    {
        Ptr<QueryPool> pool = new QueryPool();
        QueryPoolDescriptor descriptor;
        descriptor.m_count = 4;
        descriptor.m_deviceMask = 1;
        ASSERT_EQ(pool->Init(descriptor), ResultCode::Success);
        Ptr<Fence> fence = new Fence();
        ASSERT_EQ(fence->Init(1, FenceState::Reset), ResultCode::Success);
        for (const char* id : { "Shadow.A", "Shadow.B", "Local1", "Local2", "Lit" })
        {
            AddScope(id);
        }
        m_graph.Begin();
        for (const char* id : { "Shadow.A", "Shadow.B" })
        {
            // Both scopes write the same queries as a Global use, so they are chained like two
            // uses of an attachment.
            Record(id, [&](FrameGraphInterface graph)
                { graph.UseQueryPool(pool, Interval(0, 1), QueryPoolScopeAttachmentType::Global, Access::Write); });
        }
        for (const char* id : { "Local1", "Local2" })
        {
            // These two also share their queries, but Local uses of a pool put the scopes in no
            // order.
            Record(id, [&](FrameGraphInterface graph)
                { graph.UseQueryPool(pool, Interval(2, 3), QueryPoolScopeAttachmentType::Local, Access::Write); });
        }
        Record("Lit", [&](FrameGraphInterface graph)
            {
                EXPECT_EQ(graph.ExecuteAfterScopesWithIdPrefix(VQ::Name("")), 0u);
                // Both Shadow scopes have been begun already and match the prefix, so Lit gets an
                // edge from each.
                EXPECT_EQ(graph.ExecuteAfterScopesWithIdPrefix(VQ::Name("Shadow.")), 2u);
                EXPECT_EQ(graph.ExecuteBeforeScopesWithIdPrefix(VQ::Name("Lit")), 1u) << "counted, though no self edge is made";
                graph.SignalFence(*fence);
                graph.WaitFence(*fence);
                graph.SetEstimatedItemCount(12);
                // The queue class can still be changed while the scope is being recorded, and the
                // last value holds.
                graph.SetHardwareQueueClass(HardwareQueueClass::Compute);
            });
        EXPECT_EQ(Edges().front(), "Shadow.A->Shadow.B");
        // The three are Shadow.A->Shadow.B, Shadow.A->Lit and Shadow.B->Lit.
        EXPECT_EQ(Edges().size(), 3u) << "no edge between local uses; two from the prefix";
        Scope& lit = *m_scopes["Lit"];
        EXPECT_EQ(lit.GetFencesToSignal().size(), 1u);
        EXPECT_EQ(lit.GetFencesToWaitFor().size(), 1u);
        EXPECT_EQ(lit.GetEstimatedItemCount(), 12u);
        EXPECT_EQ(lit.GetHardwareQueueClass(), HardwareQueueClass::Compute);

        VqTest::RecordingTrace trace;
        // No scope is open at this point, so the group id has nothing to go to. That is reported,
        // and the frame can still be ended.
        m_graph.SetGroupId(VQ::Name("Group"));
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Current scope is null while setting the group id" });
        EXPECT_EQ(m_graph.End(), ResultCode::Success);
        m_graph.Clear();
        // One reference is left, the test's own. Clear has released the fence from both the signal
        // and the wait list of Lit.
        EXPECT_EQ(fence->GetUseCount(), 1);
        pool->Shutdown();
    }

    // A producer's handle is copyable and may be kept past its own scope: its declarations then have no scope to
    // act on and are refused, instead of writing through a null scope.
    TEST_F(FrameGraphTest, DeclarationsWithNoScopeRecordingAreRefused)
    {
        Ptr<QueryPool> pool = new QueryPool();
        QueryPoolDescriptor descriptor;
        descriptor.m_count = 4;
        descriptor.m_deviceMask = 1;
        ASSERT_EQ(pool->Init(descriptor), ResultCode::Success);
        Ptr<Fence> fence = new Fence();
        ASSERT_EQ(fence->Init(1, FenceState::Reset), ResultCode::Success);
        AddScope("A");
        m_graph.Begin();
        ImportImage("Image");
        BufferScopeAttachmentDescriptor buffer;
        buffer.m_attachmentId = VQ::Name("Image");
        ResolveScopeAttachmentDescriptor resolve;
        resolve.m_attachmentId = VQ::Name("Image");
        resolve.m_resolveAttachmentId = VQ::Name("Image");
        const ImageScopeAttachmentDescriptor images[] = { ImageUse("Image") };
        // Takes the handle out of the recording of A. The copy still leads to the graph, but once
        // Record has returned, that graph has no current scope.
        std::optional<FrameGraphInterface> kept;
        Record("A", [&](FrameGraphInterface graph) { kept = graph; });
        FrameGraphInterface graph = *kept;

        // The uses are wrapped in functions so that the loop can run each with a trace of its own.
        // The references they capture are to locals that outlive the loop.
        const std::vector<std::pair<const char*, std::function<ResultCode()>>> uses = {
            { "image use", [&] { return graph.UseShaderAttachment(ImageUse("Image"), Access::Read, Stage::FragmentShader); } },
            { "missing buffer", [&] { return graph.UseShaderAttachment(buffer, Access::Read, Stage::ComputeShader); } },
            { "colour span", [&] { return graph.UseColorAttachments(images); } },
            { "resolve", [&] { return graph.UseResolveAttachment(resolve); } },
            { "shared query pool", [&] { return graph.UseQueryPool(pool, Interval(0, 1), QueryPoolScopeAttachmentType::Global, Access::Write); } },
            { "local query pool", [&] { return graph.UseQueryPool(pool, Interval(0, 1), QueryPoolScopeAttachmentType::Local, Access::Write); } },
        };
        // The wrong kind of attachment, as in the missing buffer, would be an InvalidArgument
        // inside a scope. Getting InvalidOperation shows that the missing scope is noticed first.
        for (const auto& [name, use] : uses)
        {
            VqTest::RecordingTrace trace;
            EXPECT_EQ(use(), ResultCode::InvalidOperation) << name;
            EXPECT_FALSE(trace.Errors().empty()) << name;
        }
        {
            VqTest::RecordingTrace trace;
            graph.ExecuteAfter(VQ::Name("A"));
            graph.ExecuteBefore(VQ::Name("A"));
            EXPECT_EQ(graph.ExecuteAfterScopesWithIdPrefix(VQ::Name("A")), 0u);
            EXPECT_EQ(graph.ExecuteBeforeScopesWithIdPrefix(VQ::Name("A")), 0u);
            graph.SignalFence(*fence);
            graph.WaitFence(*fence);
            graph.SetEstimatedItemCount(12);
            graph.SetHardwareQueueClass(HardwareQueueClass::Compute);
            // Eight calls were made and eight errors are expected, so each call is refused with
            // one message and none passes in silence.
            EXPECT_EQ(trace.Errors().size(), 8u) << ::testing::PrintToString(trace.Errors());
        }
        Scope& a = *m_scopes["A"];
        EXPECT_TRUE(a.GetAttachments().empty());
        EXPECT_TRUE(a.GetFencesToSignal().empty());
        EXPECT_TRUE(a.GetFencesToWaitFor().empty());
        // The refused call asked for Compute. The scope still has the queue class it was added
        // with.
        EXPECT_EQ(a.GetHardwareQueueClass(), HardwareQueueClass::Graphics);
        EXPECT_TRUE(Edges().empty());
        // A refused declaration must not keep a reference to the fence either.
        EXPECT_EQ(fence->GetUseCount(), 1);
        EXPECT_EQ(m_graph.End(), ResultCode::Success);
        m_graph.Clear();
        pool->Shutdown();
    }

    // A scope begun a second time in one frame would get a second node: the sort would list it twice, activate it
    // twice and miss the cycle its second declarations close.
    TEST_F(FrameGraphTest, AScopeBegunTwiceInAFrameIsRefusedTheSecondTime)
    {
        AddScope("A");
        AddScope("B");
        ValidationScope validation;
        m_graph.Begin();
        ImportImage("Image");
        VqTest::RecordingTrace trace;
        Read("A", "Image");
        // Gives the edge A->B, so that a second recording of A has something to close a cycle
        // with.
        Record("B", [](FrameGraphInterface graph) { graph.ExecuteAfter(VQ::Name("A")); });
        m_graph.BeginScope(*m_scopes["A"]);
        // The refused scope does not become the current one, so a declaration now fails in the
        // same way as one made between scopes.
        EXPECT_EQ(FrameGraphInterface(m_graph).UseShaderAttachment(ImageUse("Image"), Access::Read, Stage::FragmentShader),
            ResultCode::InvalidOperation);
        // If this took effect, B->A would join A->B and End would have to refuse the frame.
        FrameGraphInterface(m_graph).ExecuteAfter(VQ::Name("B"));
        // The pair is closed although the scope was refused at its begin. That must raise no
        // assert, which is checked at the end.
        m_graph.EndScope();
        ASSERT_FALSE(trace.Errors().empty());
        // The refusal comes first in the list; the declarations made after it may add errors of
        // their own.
        EXPECT_EQ(trace.Errors().front(), "FrameGraph: Scope A was already begun in this frame.");
        // A keeps the node and the one attachment of its first recording, and no node is added for
        // the second.
        EXPECT_EQ(m_graph.GetGraphNodes().size(), 2u);
        EXPECT_EQ(m_scopes["A"]->GetGraphNodeIndex(), 0u);
        EXPECT_EQ(m_scopes["A"]->GetAttachments().size(), 1u);
        EXPECT_EQ(Edges(), (std::vector<std::string>{ "A->B" }));
        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        EXPECT_EQ(Order(), (std::vector<std::string>{ "A", "B" }));
        m_graph.Clear();
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
        EXPECT_FALSE(m_scopes["A"]->IsActive());
    }

    TEST_F(FrameGraphTest, TheSortFollowsReadinessAndGathersGroups)
    {
        // A graph in the order its scopes are recorded, its edges as producer and consumer, the
        // group of each grouped scope, and the order that End must give.
        struct Case
        {
            const char* m_what;
            std::vector<const char*> m_scopes;
            std::vector<std::pair<const char*, const char*>> m_edges;
            std::map<std::string, std::string> m_groups;
            std::vector<std::string> m_order;
        };
        const Case cases[] = {
            { "no scopes", {}, {}, {}, {} },
            { "independent scopes keep their push order", { "A", "B" }, {}, {}, { "A", "B" } },
            { "depth first after the roots", { "R", "A", "B", "C" }, { { "R", "A" }, { "R", "B" }, { "A", "C" } }, {}, { "R", "A", "B", "C" } },
            // G1 is ready at once, G2 only after X: the group runs where both are ready, its members in their pop order.
            { "a group runs once all its members' producers have run", { "R", "G1", "U", "X", "G2" },
                { { "R", "G1" }, { "R", "U" }, { "U", "X" }, { "X", "G2" } }, { { "G1", "G" }, { "G2", "G" } }, { "R", "U", "X", "G2", "G1" } },
            { "a group ready at once keeps its place among the roots", { "G1", "A", "G2", "B" }, { { "G1", "B" }, { "G2", "B" } },
                { { "G1", "G" }, { "G2", "G" } }, { "G2", "G1", "A", "B" } },
            { "an edge inside a group orders its members", { "R", "G1", "G2" }, { { "G2", "G1" }, { "R", "G2" } }, { { "G1", "G" }, { "G2", "G" } },
                { "R", "G2", "G1" } },
        };
        for (const Case& c : cases)
        {
            RecordGraph(c.m_scopes, c.m_edges, c.m_groups);
            ASSERT_EQ(m_graph.End(), ResultCode::Success) << c.m_what;
            EXPECT_EQ(Order(), c.m_order) << c.m_what;
            // Where a case has groups, it has a single one with G1 in it, so comparing with the
            // handle of G1 covers all its members.
            for (const auto& [id, group] : c.m_groups)
            {
                EXPECT_EQ(m_scopes[id]->GetActivationFlags(), Scope::ActivationFlags::Grouped) << id;
                EXPECT_EQ(m_scopes[id]->GetFrameGraphGroupId(), m_scopes["G1"]->GetFrameGraphGroupId()) << id;
            }
            for (const std::string& id : c.m_order)
            {
                // The sort counts a scope's unsorted producers down as they are placed. A count
                // above zero would mean that the scope was sorted too early.
                EXPECT_EQ(m_graph.GetGraphNodes()[m_scopes[id]->GetGraphNodeIndex()].m_unsortedProducerCount, 0u);
            }
            m_graph.Clear();
        }
    }

    // A group runs as one, so a group that some scope outside it both waits for and feeds cannot be placed anywhere:
    // putting it before that scope or after it breaks one of the two edges.
    TEST_F(FrameGraphTest, AGroupThatDependsOnItselfThroughOtherScopesFailsTheEnd)
    {
        // The edges and groups of a graph that must fail, with the edges End has to list as not
        // sorted. Each line names a producer and its consumer.
        struct Case
        {
            const char* m_what;
            std::vector<std::pair<const char*, const char*>> m_edges;
            std::map<std::string, std::string> m_groups;
            std::string m_remaining;
        };
        const Case cases[] = {
            { "through an ungrouped scope", { { "G1", "X" }, { "X", "G2" } }, { { "G1", "G" }, { "G2", "G" } },
                "\t[Producer: G1], [Consumer: X]\n\t[Producer: X], [Consumer: G2]\n" },
            { "two groups that feed each other", { { "G1", "H1" }, { "H2", "G2" } }, { { "G1", "G" }, { "G2", "G" }, { "H1", "H" }, { "H2", "H" } },
                "\t[Producer: G1], [Consumer: H1]\n\t[Producer: H2], [Consumer: G2]\n" },
        };
        ValidationScope validation;
        for (const Case& c : cases)
        {
            // The same six scopes are recorded for both cases, and those a case gives no edge are
            // plain roots. In the second case H has to follow G because of G1->H1, and G has to
            // follow H because of H2->G2.
            RecordGraph({ "R", "G1", "X", "G2", "H1", "H2" }, c.m_edges, c.m_groups);
            VqTest::RecordingTrace trace;
            EXPECT_EQ(m_graph.End(), ResultCode::InvalidArgument) << c.m_what;
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "FrameGraph: Error, a scope group depends on itself through scopes outside it. "
                                                                "Failed to topologically sort. Remaining Edges:\n" + c.m_remaining }) << c.m_what;
            // The failed End has cleared the graph itself, so the next case can record a new frame
            // without a Clear in between.
            EXPECT_TRUE(m_graph.GetScopes().empty()) << c.m_what;
            EXPECT_FALSE(m_scopes["R"]->IsActive()) << c.m_what;
            EXPECT_FALSE(m_graph.IsBuilding()) << c.m_what;
        }
    }

    TEST_F(FrameGraphTest, ACycleFailsTheEndAndClearsTheGraph)
    {
        for (const char* id : { "R", "A", "B" })
        {
            AddScope(id);
        }
        ValidationScope validation;
        m_graph.Begin();
        Record("R", [](FrameGraphInterface) {});
        Record("A", [](FrameGraphInterface) {});
        // The two declarations give A->B and B->A, the smallest cycle of two scopes. R takes no
        // part in it, so the sort has a scope to place before it gets stuck.
        Record("B", [](FrameGraphInterface graph)
            {
                graph.ExecuteAfter(VQ::Name("A"));
                graph.ExecuteBefore(VQ::Name("A"));
            });
        VqTest::RecordingTrace trace;
        EXPECT_EQ(m_graph.End(), ResultCode::InvalidArgument);
        // The message lists the edges of the cycle. R has no edges and does not appear.
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "FrameGraph: Error, a cycle exists in the graph. Failed to topologically sort. "
                                                            "Remaining Edges:\n\t[Producer: A], [Consumer: B]\n\t[Producer: B], [Consumer: A]\n" });
        EXPECT_TRUE(m_graph.GetScopes().empty());
        EXPECT_FALSE(m_scopes["R"]->IsActive()) << "the root was activated, then deactivated by the clear";
        EXPECT_FALSE(m_graph.IsBuilding());
    }

    TEST_F(FrameGraphTest, EndChecksTheBuildCycle)
    {
        AddScope("A");
        ValidationScope validation;
        VqTest::RecordingTrace trace;
        // With validation on, an End before any Begin is refused and starts nothing.
        EXPECT_EQ(m_graph.End(), ResultCode::InvalidOperation);
        m_graph.Begin();
        m_graph.BeginScope(*m_scopes["A"]);
        EXPECT_EQ(m_graph.End(), ResultCode::InvalidOperation);
        EXPECT_TRUE(m_graph.IsBuilding()) << "a failed validation leaves the cycle open";
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "FrameGraph: FrameGraph::End called, but Begin was never called",
                                      "FrameGraph: We are still building a scope A!" }));
        // Closes the scope that the refused End left open. The frame itself is still open, which
        // is what the next Begin must complain about.
        m_graph.EndScope();
        m_graph.Begin();
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "FrameGraph::Begin called, but End was never called on the previous build cycle!" });
        // Both calls of Begin have counted, also the one made while a frame was still open.
        EXPECT_EQ(m_graph.GetFrameCount(), 2u);

        // Unused attachments are reported once per process at most: never again after a frame that had one.
        ImportImage("Unused");
        // Whether this frame warns depends on the tests that ran before it in the same process, so
        // its warnings are not checked.
        EXPECT_EQ(m_graph.End(), ResultCode::Success);
        m_graph.Begin();
        ImportImage("UnusedAgain");
        // Forgets what the first frame may have reported, so that the check below sees the second
        // frame alone.
        trace.Clear();
        EXPECT_EQ(m_graph.End(), ResultCode::Success);
        EXPECT_TRUE(trace.Warnings().empty());
    }

    // Without validation an End of no build cycle sorted the last frame again: its scopes were activated a second
    // time and its swap chains handed to their presenting scope once more.
    TEST_F(FrameGraphTest, ASecondEndIsRefusedAlsoWithValidationOff)
    {
        Ptr<SwapChain> swapChain = new SwapChain();
        SwapChainDescriptor descriptor;
        descriptor.m_dimensions.m_imageCount = 2;
        descriptor.m_dimensions.m_imageWidth = 4;
        descriptor.m_dimensions.m_imageHeight = 4;
        descriptor.m_dimensions.m_imageFormat = Format::R8G8B8A8_UNORM;
        ASSERT_EQ(swapChain->Init(1, descriptor), ResultCode::Success);
        // The scope is on device 1, the device the swap chain is made for. On another device it
        // would not be given the swap chain to present.
        AddScope("Draw", 1);
        for (const bool validation : { false, true })
        {
            // The optional holds validation on for this round of the loop at most, and the first
            // round runs without it.
            std::optional<ValidationScope> validationOn;
            if (validation)
            {
                validationOn.emplace();
            }
            m_graph.Begin();
            ASSERT_EQ(m_graph.GetAttachmentDatabase().ImportSwapChain(VQ::Name("Window"), swapChain), ResultCode::Success);
            Record("Draw", [](FrameGraphInterface graph)
                {
                    const ImageScopeAttachmentDescriptor targets[] = { ImageUse("Window") };
                    graph.UseColorAttachments(targets);
                });
            ASSERT_EQ(m_graph.End(), ResultCode::Success) << validation;
            // Made after the first End, so the one error it may hold is that of the second.
            VqTest::RecordingTrace trace;
            EXPECT_EQ(m_graph.End(), ResultCode::InvalidOperation) << validation;
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "FrameGraph: FrameGraph::End called, but Begin was never called" }) << validation;
            EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
            // The list must hold the swap chain once. A second sort of the same frame would have
            // added it again.
            EXPECT_EQ(m_scopes["Draw"]->GetSwapChainsToPresent(), VQStd::vector<DeviceSwapChain*>{ swapChain->GetDeviceSwapChain().get() })
                << validation;
            EXPECT_EQ(m_graph.GetScopes().size(), 1u) << "the sorted frame stays for the compiler";
            m_graph.Clear();
        }
    }

    TEST_F(FrameGraphTest, ABeginAfterAnEndRefusedForAnOpenScopeStartsWithNoScopeRecording)
    {
        AddScope("A");
        AddScope("B");
        ValidationScope validation;
        m_graph.Begin();
        m_graph.BeginScope(*m_scopes["A"]);
        VqTest::RecordingTrace trace;
        // The refusal leaves the frame and its scope A open. The test goes on to Begin without
        // closing either.
        EXPECT_EQ(m_graph.End(), ResultCode::InvalidOperation);
        // The scope that was left open may be gone by the next frame: nothing may point at it any more.
        m_graph.Begin();
        // Drops the error of the refused End and whatever Begin said about the frame that was
        // never ended, so the next check concerns the recording of B alone.
        trace.Clear();
        // If A were still the current scope, beginning another one here would be noticed and
        // asserted.
        Record("B", [](FrameGraphInterface) {});
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
        EXPECT_EQ(m_graph.End(), ResultCode::Success);
        // A belonged to the frame that was given up. It must not turn up in the order of the new
        // one.
        ASSERT_EQ(m_graph.GetScopes().size(), 1u);
        EXPECT_EQ(m_graph.GetScopes()[0], m_scopes["B"].get());
    }

    TEST_F(FrameGraphTest, LifecycleMatrixOfTheBuildCycleKeepsWhatTheEndSorted)
    {
        AddScope("A");
        ValidationScope validation;
        VqTest::RecordingTrace trace;
        // One scope is shared by the graphs that the matrix makes, and it outlives them. Whatever
        // a graph leaves in it shows in the state text of the calls after it.
        Scope& scope = *m_scopes["A"];
        VqTest::LifecycleCalls<FrameGraph> calls;
        // Works on graphs of its own rather than the fixture's, so that they can also be destroyed
        // as part of the matrix.
        calls.make = [] { return std::make_unique<FrameGraph>(); };
        // A build cycle with one scope recorded in it, and the End that sorts and activates it.
        calls.start = [&scope](FrameGraph& graph)
        {
            graph.Begin();
            graph.BeginScope(scope);
            graph.EndScope();
            // Answers whether a build cycle is open after the calls.
            return graph.IsBuilding();
        };
        calls.stop = [](FrameGraph& graph) { graph.End(); };
        // Puts the graph's and the scope's side into one text, so a call that should change
        // nothing can be held to leaving both as they were.
        calls.state = [&scope](FrameGraph& graph)
        {
            return std::string(graph.IsBuilding() ? "building" : "idle") + ", " + std::to_string(graph.GetScopes().size()) + " sorted, " +
                std::to_string(graph.GetGraphNodes().size()) + " nodes, scope " + (scope.IsActive() ? "active" : "inactive");
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_FALSE(scope.IsActive()) << "a destroyed graph deactivates its scopes";
    }

    // A frame whose End fails (a cycle, a scope left open) or that is abandoned never activates its scopes, so no
    // deactivation lets go of what recording put into them: the next frame found the uses of attachments the clear
    // had destroyed, and a swap chain to present twice.
    TEST_F(FrameGraphTest, AFrameThatNeverSortedLeavesNothingInItsScopes)
    {
        Ptr<SwapChain> swapChain = new SwapChain();
        SwapChainDescriptor descriptor;
        descriptor.m_dimensions.m_imageCount = 2;
        descriptor.m_dimensions.m_imageWidth = 4;
        descriptor.m_dimensions.m_imageHeight = 4;
        descriptor.m_dimensions.m_imageFormat = Format::R8G8B8A8_UNORM;
        ASSERT_EQ(swapChain->Init(1, descriptor), ResultCode::Success);
        AddScope("Draw", 1);
        AddScope("A", 1);
        AddScope("B", 1);
        // The same recording serves the frames that fail and the good ones after them, so a
        // difference between the two can only come from what was left behind.
        const auto draw = [](FrameGraphInterface graph)
        {
            const ImageScopeAttachmentDescriptor targets[] = { ImageUse("Window") };
            EXPECT_EQ(graph.UseColorAttachments(targets), ResultCode::Success);
        };
        // m_fail is called with the frame open and Draw recorded, and has to bring the frame to
        // its end without a successful sort.
        struct Case
        {
            const char* m_what;
            std::function<void()> m_fail;
        };
        const Case cases[] = {
            { "a cycle",
                [this]
                {
                    Record("A", [](FrameGraphInterface) {});
                    // A cycle between A and B is enough to keep Draw from being activated,
                    // although Draw has no part in it.
                    Record("B", [](FrameGraphInterface graph)
                        {
                            graph.ExecuteAfter(VQ::Name("A"));
                            graph.ExecuteBefore(VQ::Name("A"));
                        });
                    EXPECT_EQ(m_graph.End(), ResultCode::InvalidArgument);
                } },
            { "a scope left open",
                [this]
                {
                    m_graph.BeginScope(*m_scopes["A"]);
                    // This refusal does not clear anything and leaves the build cycle open, unlike
                    // the one for a cycle. Abandon is what drops the recorded frame.
                    EXPECT_EQ(m_graph.End(), ResultCode::InvalidOperation);
                    m_graph.Abandon();
                } },
            { "an abandoned frame", [this] { m_graph.Abandon(); } },
        };
        ValidationScope validation;
        VqTest::RecordingTrace trace;
        for (const Case& c : cases)
        {
            m_graph.Begin();
            ASSERT_EQ(m_graph.GetAttachmentDatabase().ImportSwapChain(VQ::Name("Window"), swapChain), ResultCode::Success);
            Record("Draw", draw);
            c.m_fail();
            const Scope& drawScope = *m_scopes["Draw"];
            // Checked before the next Begin, so the failed frame itself must have emptied the
            // scope rather than leaving that to its successor.
            EXPECT_FALSE(drawScope.IsActive()) << c.m_what;
            EXPECT_TRUE(drawScope.GetAttachments().empty()) << c.m_what;
            EXPECT_TRUE(drawScope.GetImageAttachments().empty()) << c.m_what;
            EXPECT_TRUE(drawScope.GetSwapChainsToPresent().empty()) << c.m_what;

            m_graph.Begin();
            // The swap chain is imported under the same name again, which works only if the failed
            // frame has given up its attachments.
            ASSERT_EQ(m_graph.GetAttachmentDatabase().ImportSwapChain(VQ::Name("Window"), swapChain), ResultCode::Success);
            Record("Draw", draw);
            ASSERT_EQ(m_graph.End(), ResultCode::Success) << c.m_what;
            // A use left over from the failed frame would make this two, and a swap chain left
            // over would be listed twice for presenting.
            EXPECT_EQ(drawScope.GetAttachments().size(), 1u) << c.m_what;
            EXPECT_EQ(drawScope.GetSwapChainsToPresent(), VQStd::vector<DeviceSwapChain*>{ swapChain->GetDeviceSwapChain().get() }) << c.m_what;
            m_graph.Clear();
        }
    }

    TEST_F(FrameGraphTest, ResolvesAndSwapChainPresentation)
    {
        Ptr<SwapChain> swapChain = new SwapChain();
        SwapChainDescriptor descriptor;
        descriptor.m_dimensions.m_imageCount = 2;
        descriptor.m_dimensions.m_imageWidth = 4;
        descriptor.m_dimensions.m_imageHeight = 4;
        descriptor.m_dimensions.m_imageFormat = Format::R8G8B8A8_UNORM;
        ASSERT_EQ(swapChain->Init(1, descriptor), ResultCode::Success);
        // Draw and Post are on device 1 like the swap chain, Other is on device 0.
        AddScope("Draw", 1);
        AddScope("Post", 1);
        AddScope("Other", 0);
        ValidationScope validation;
        m_graph.Begin();
        ImportImage("Msaa");
        ASSERT_EQ(m_graph.GetAttachmentDatabase().ImportSwapChain(VQ::Name("Window"), swapChain), ResultCode::Success);
        Record("Draw", [](FrameGraphInterface graph)
            {
                const ImageScopeAttachmentDescriptor targets[] = { ImageUse("Msaa") };
                // The image to be resolved must already be a target of this scope when the resolve
                // names it. Post below leaves this step out.
                graph.UseColorAttachments(targets);
                ResolveScopeAttachmentDescriptor resolve;
                // The resolve goes from Msaa into Window: the attachment id names the target and
                // the resolve id names the source.
                resolve.m_attachmentId = VQ::Name("Window");
                resolve.m_resolveAttachmentId = VQ::Name("Msaa");
                EXPECT_EQ(graph.UseResolveAttachment(resolve), ResultCode::Success);
            });
        Record("Post", [](FrameGraphInterface graph)
            {
                VqTest::RecordingTrace trace;
                ResolveScopeAttachmentDescriptor resolve;
                resolve.m_attachmentId = VQ::Name("Window");
                resolve.m_resolveAttachmentId = VQ::Name("Msaa");
                graph.UseResolveAttachment(resolve);
                // Post has not used Msaa itself, so the source cannot be found there. This raises
                // an assert, but the use of Window is still recorded, as the edge and the
                // presentation checked below show.
                EXPECT_EQ(trace.Asserts(),
                    std::vector<std::string>{ "Could not find resolve attachment id 'Msaa' when adding a ResolveScopeAttachment 'Window'" });
            });
        Read("Other", "Msaa");
        Scope& draw = *m_scopes["Draw"];
        ASSERT_EQ(draw.GetResolveAttachments().size(), 1u);
        // The colour target and the resolve each count as an image use. The first in the list is
        // Msaa, which is the one marked as being resolved.
        EXPECT_EQ(draw.GetImageAttachments().size(), 2u);
        EXPECT_TRUE(draw.GetImageAttachments().front()->IsBeingResolved());
        EXPECT_TRUE(draw.GetResolveAttachments().front()->IsSwapChainAttachment());
        // The edge comes from Window, which both scopes use. Other reads Msaa after Draw but on
        // another device, so no edge joins those two.
        EXPECT_EQ(Edges(), std::vector<std::string>{ "Draw->Post" });

        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        // The last scope to use the swap chain on its device presents it, so it is handed to Post
        // and not to Draw as well.
        EXPECT_EQ(m_scopes["Post"]->GetSwapChainsToPresent(), VQStd::vector<DeviceSwapChain*>{ swapChain->GetDeviceSwapChain().get() });
        EXPECT_TRUE(draw.GetSwapChainsToPresent().empty());
        m_graph.Clear();

        // Used only on another device than its own: nobody presents it.
        m_graph.Begin();
        ASSERT_EQ(m_graph.GetAttachmentDatabase().ImportSwapChain(VQ::Name("Window"), swapChain), ResultCode::Success);
        Read("Other", "Window");
        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        EXPECT_TRUE(m_scopes["Other"]->GetSwapChainsToPresent().empty());
        m_graph.Clear();

        // Its device swap chain shut down (by the back end, or by hand) while the swap chain still holds it: it has
        // no device to be presented on, and nobody presents it.
        swapChain->GetDeviceSwapChain()->Shutdown();
        m_graph.Begin();
        ASSERT_EQ(m_graph.GetAttachmentDatabase().ImportSwapChain(VQ::Name("Window"), swapChain), ResultCode::Success);
        Record("Post", [](FrameGraphInterface graph)
            {
                const ImageScopeAttachmentDescriptor targets[] = { ImageUse("Window") };
                // The use itself is still accepted after the shutdown, and End succeeds too. All
                // that falls away is the presentation.
                EXPECT_EQ(graph.UseColorAttachments(targets), ResultCode::Success);
            });
        ASSERT_EQ(m_graph.End(), ResultCode::Success);
        EXPECT_TRUE(m_scopes["Post"]->GetSwapChainsToPresent().empty());
        m_graph.Clear();
        swapChain->Shutdown();
    }
} // namespace
