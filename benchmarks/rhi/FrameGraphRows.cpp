// Scope i writes image i and reads the images of scopes i - 1 and i / 2, as a
// chain of passes with a few longer reaches; every scope but the first runs
// after the first, as the frame scheduler asks of every scope of a device.
// Our side: Begin, the images imported, every scope begun, declared and ended,
// End (validation and the sort), then the frame-graph compiler (queue links,
// views of every use, each scope's compile). The peer derives each scope's
// producers from the same uses (the last earlier user of each image, no
// repeats) and sorts: roots in order, then a stack of ready scopes.

#include "DeviceRows.h"

#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphCompiler.h>

#include <RHI/TestImagesAndBuffers.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace RhiBenchmarks
{
    namespace
    {
        using namespace VQ::RHI;

        //! The images scope i reads: those of scopes i - 1 and i / 2 (once each).
        std::vector<std::uint32_t> ReadsOf(std::uint32_t scope)
        {
            std::vector<std::uint32_t> reads;
            if (scope > 0)
            {
                reads.push_back(scope - 1);
                if (scope / 2 != scope - 1)
                {
                    reads.push_back(scope / 2);
                }
            }
            return reads;
        }

        //! The order by plain vectors: producers as the uses give them, then the sort.
        std::vector<std::uint32_t> SortByHand(const std::vector<std::vector<std::uint32_t>>& reads)
        {
            const auto count = static_cast<std::uint32_t>(reads.size());
            constexpr std::uint32_t None = ~0u;
            std::vector<std::uint32_t> lastUser(count, None);
            std::vector<std::vector<std::uint32_t>> producers(count);
            std::vector<std::vector<std::uint32_t>> consumers(count);
            const auto edge = [&](std::uint32_t producer, std::uint32_t consumer)
            {
                std::vector<std::uint32_t>& into = producers[consumer];
                if (producer != consumer && std::find(into.begin(), into.end(), producer) == into.end())
                {
                    into.push_back(producer);
                    consumers[producer].push_back(consumer);
                }
            };
            for (std::uint32_t scope = 0; scope < count; ++scope)
            {
                for (const std::uint32_t image : reads[scope])
                {
                    if (lastUser[image] != None)
                    {
                        edge(lastUser[image], scope);
                    }
                    lastUser[image] = scope;
                }
                lastUser[scope] = scope;
                if (scope > 0)
                {
                    edge(0, scope);
                }
            }
            std::vector<std::uint32_t> waiting(count);
            std::vector<std::uint32_t> ready;
            std::vector<std::uint32_t> order;
            order.reserve(count);
            for (std::uint32_t scope = 0; scope < count; ++scope)
            {
                waiting[scope] = static_cast<std::uint32_t>(producers[scope].size());
                if (waiting[scope] == 0)
                {
                    ready.push_back(scope);
                    order.push_back(scope);
                }
            }
            // Scopes come out in the order they became ready.
            while (!ready.empty())
            {
                const std::uint32_t scope = ready.back();
                ready.pop_back();
                for (const std::uint32_t consumer : consumers[scope])
                {
                    if (--waiting[consumer] == 0)
                    {
                        ready.push_back(consumer);
                        order.push_back(consumer);
                    }
                }
            }
            return order;
        }
    } // namespace

    bool FrameGraphRows(std::size_t scopeCount, int rounds, std::vector<VqBenchmark::PairedRow>& rows)
    {
        const auto count = static_cast<std::uint32_t>(scopeCount);
        std::vector<Ptr<Scope>> scopes;
        std::vector<Ptr<Image>> images;
        std::vector<ImageScopeAttachmentDescriptor> uses;
        std::vector<std::vector<std::uint32_t>> reads;
        ImageDescriptor imageDescriptor;
        imageDescriptor.m_size = Size(4, 4, 1);
        for (std::uint32_t index = 0; index < count; ++index)
        {
            Ptr<Scope> scope = Factory::Get().CreateScope();
            scope->Init(VQ::Name("scope" + std::to_string(index)));
            scope->SetDeviceIndex(0);
            scopes.push_back(scope);
            Ptr<VqTest::Rhi::TestImage> image = new VqTest::Rhi::TestImage();
            image->InitOnDevices(1, imageDescriptor);
            images.emplace_back(image.get());
            ImageScopeAttachmentDescriptor use;
            use.m_attachmentId = VQ::Name("image" + std::to_string(index));
            uses.push_back(use);
            reads.push_back(ReadsOf(index));
        }
        const ScopeId rootId = scopes.front()->GetId();

        FrameGraph graph;
        Ptr<FrameGraphCompiler> compiler = Factory::Get().CreateFrameGraphCompiler();
        if (compiler->Init() != ResultCode::Success)
        {
            std::fprintf(stderr, "the frame-graph compiler did not start\n");
            return false;
        }
        bool built = true;
        const auto ours = [&]
        {
            graph.Begin();
            for (std::uint32_t index = 0; index < count; ++index)
            {
                built &= graph.GetAttachmentDatabase().ImportImage(uses[index].m_attachmentId, images[index]) == ResultCode::Success;
            }
            for (std::uint32_t index = 0; index < count; ++index)
            {
                graph.BeginScope(*scopes[index]);
                for (const std::uint32_t image : reads[index])
                {
                    built &= graph.UseShaderAttachment(uses[image], ScopeAttachmentAccess::Read, ScopeAttachmentStage::FragmentShader) ==
                        ResultCode::Success;
                }
                built &=
                    graph.UseShaderAttachment(uses[index], ScopeAttachmentAccess::Write, ScopeAttachmentStage::FragmentShader) == ResultCode::Success;
                if (index > 0)
                {
                    graph.ExecuteAfter(rootId);
                }
                graph.EndScope();
            }
            built &= graph.End() == ResultCode::Success;
            FrameGraphCompileRequest request;
            request.m_frameGraph = &graph;
            built &= compiler->Compile(request).IsSuccess();
        };
        std::vector<std::uint32_t> byHand;
        rows.push_back(VqBenchmark::TimeInTurn("build, sort and compile", double(scopeCount), rounds, [&] { graph.Clear(); },
            { ours, [&] { byHand = SortByHand(reads); } }));
        VqBenchmark::RunOnceMore([&] { graph.Clear(); }, ours);

        bool same = built && graph.GetScopes().size() == byHand.size();
        for (std::size_t position = 0; same && position < byHand.size(); ++position)
        {
            same = graph.GetScopes()[position] == scopes[byHand[position]].get();
        }
        if (!same)
        {
            std::fprintf(stderr, "at %zu scopes the frame graph %s\n", scopeCount,
                built ? "and the plain sort give different orders" : "failed to build, end or compile");
        }
        graph.Clear();
        compiler->Shutdown();
        return same;
    }
} // namespace RhiBenchmarks
