#pragma once
// Frame-graph builders for tests that run a pass's frame begin by hand: the
// pass declares its attachments in the builder's database and imports its
// scopes, which the builders accept and drop.

#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>

namespace VqTest::Rhi
{
    //! Declares into an attachment database of its own.
    class NullFrameGraphBuilder final : public VQ::RHI::FrameGraphBuilder
    {
    public:
        VQ::RHI::FrameGraphAttachmentDatabase& GetAttachmentDatabase() override { return m_database; }
        VQ::RHI::ResultCode ImportScopeProducer(VQ::RHI::ScopeProducer&) override { return VQ::RHI::ResultCode::Success; }

        VQ::RHI::FrameGraphAttachmentDatabase m_database;
    };

    //! Declares into the database of a real frame graph, which can then be compiled.
    class FrameGraphDatabaseBuilder final : public VQ::RHI::FrameGraphBuilder
    {
    public:
        explicit FrameGraphDatabaseBuilder(VQ::RHI::FrameGraph& graph)
            : m_graph(graph)
        {
        }
        VQ::RHI::FrameGraphAttachmentDatabase& GetAttachmentDatabase() override { return m_graph.GetAttachmentDatabase(); }
        VQ::RHI::ResultCode ImportScopeProducer(VQ::RHI::ScopeProducer&) override { return VQ::RHI::ResultCode::Success; }

    private:
        VQ::RHI::FrameGraph& m_graph;
    };
} // namespace VqTest::Rhi
