#pragma once
// The frame steps a pass system would run on an ImGui pass, one at a time,
// so tests can look at the pass between them: frame begin and frame-graph
// setup over a graph of one scope, and compile over a context of no scope.

#include <ImGui/ImGuiPass.h>
#include <RHI/TestFrameGraphBuilders.h>

#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/FrameGraphCompileContext.h>

namespace ImGuiTest
{
    //! Compiles the pass over a context of no scope: the pass reads none of it.
    inline void Compile(VQ::Render::ImGuiPass& pass)
    {
        VQ::RHI::FrameGraphAttachmentDatabase database;
        pass.CompileResources(VQ::RHI::FrameGraphCompileContext(database, VQ::RHI::ScopeId("ImGui")));
    }

    using GraphBuilder = VqTest::Rhi::FrameGraphDatabaseBuilder;

    //! One frame of the pass up to its frame-graph setup, over the viewport; the estimated item count of its scope.
    inline uint32_t SetUpFrame(VQ::Render::ImGuiPass& pass, const VQ::RHI::Viewport& viewport = VQ::RHI::Viewport())
    {
        // The graph refers to the scope until it is cleared, so the scope outlives it.
        VQ::RHI::Ptr<VQ::RHI::Scope> scope = VQ::RHI::Factory::Get().CreateScope();
        VQ::RHI::FrameGraph graph;
        graph.Begin();
        GraphBuilder builder(graph);
        VQ::RPI::Pass::FramePrepareParams params(&builder);
        params.m_viewportState = viewport;
        pass.FrameBegin(params);
        scope->Init(VQ::Name("ImGuiScope"), VQ::RHI::HardwareQueueClass::Graphics);
        graph.BeginScope(*scope);
        pass.SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface(graph));
        graph.EndScope();
        pass.FrameEnd();
        return scope->GetEstimatedItemCount();
    }
} // namespace ImGuiTest
