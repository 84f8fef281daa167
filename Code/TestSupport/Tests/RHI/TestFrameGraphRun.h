#pragma once
// One frame of a real frame graph without a frame scheduler: it is the frame
// graph builder handed to frame begins, keeps the scope producers imported
// into it, and on Compile lets each declare its scope (in import order) and
// runs the test back end's compiler, so that scopes see the views of their
// attachments through CompileContext as they would in a running renderer.
// Needs the test hardware interface (TestRhiEnvironment) while it lives, and
// the imported producers must outlive it: the graph points at their scopes.

#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/FrameGraphCompileContext.h>
#include <Lumora/RHI/FrameGraphCompiler.h>
#include <Lumora/RHI/FrameGraphInterface.h>
#include <Lumora/RHI/ScopeProducer.h>

#include <functional>
#include <string>
#include <vector>

namespace VqTest::Rhi
{
    //! A producer whose scope declares what the test tells it to, for scopes a test builds by hand.
    class DeclaringScopeProducer final : public VQ::RHI::ScopeProducer
    {
    public:
        using Declare = std::function<void(VQ::RHI::FrameGraphInterface)>;
        DeclaringScopeProducer(const VQ::RHI::ScopeId& scopeId, Declare declare)
            : VQ::RHI::ScopeProducer(scopeId)
            , m_declare(std::move(declare))
        {
        }
        void SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph) override { m_declare(frameGraph); }

    private:
        Declare m_declare;
    };

    class TestFrameGraphRun final : public VQ::RHI::FrameGraphBuilder
    {
    public:
        TestFrameGraphRun() { m_graph.Begin(); }

        VQ::RHI::FrameGraphAttachmentDatabase& GetAttachmentDatabase() override { return m_graph.GetAttachmentDatabase(); }
        VQ::RHI::ResultCode ImportScopeProducer(VQ::RHI::ScopeProducer& producer) override
        {
            m_producers.push_back(&producer);
            return VQ::RHI::ResultCode::Success;
        }

        //! The declarations of every imported producer, then the graph's end and compile; empty on success, else what failed.
        std::string Compile()
        {
            for (VQ::RHI::ScopeProducer* producer : m_producers)
            {
                if (!producer->GetScope())
                {
                    return "a producer without scope";
                }
                // As the frame scheduler does: a producer without a device runs on the first.
                producer->GetScope()->SetDeviceIndex(producer->GetDeviceIndex() < 0 ? 0 : producer->GetDeviceIndex());
                m_graph.BeginScope(*producer->GetScope());
                producer->SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface(m_graph));
                m_graph.EndScope();
            }
            if (m_graph.End() != VQ::RHI::ResultCode::Success)
            {
                return "the frame graph did not end";
            }
            m_compiler = VQ::RHI::Factory::Get().CreateFrameGraphCompiler();
            if (!m_compiler || m_compiler->Init() != VQ::RHI::ResultCode::Success)
            {
                return "no compiler";
            }
            VQ::RHI::FrameGraphCompileRequest request;
            request.m_frameGraph = &m_graph;
            const auto outcome = m_compiler->Compile(request);
            return outcome.IsSuccess() ? std::string() : std::string(outcome.GetError().c_str());
        }

        VQ::RHI::FrameGraphCompileContext CompileContext(const VQ::RHI::ScopeProducer& producer) const
        {
            return VQ::RHI::FrameGraphCompileContext(m_graph.GetAttachmentDatabase(), producer.GetScopeId());
        }

        const std::vector<VQ::RHI::ScopeProducer*>& Producers() const { return m_producers; }
        VQ::RHI::FrameGraph& Graph() { return m_graph; }

    private:
        VQ::RHI::FrameGraph m_graph;
        VQ::RHI::Ptr<VQ::RHI::FrameGraphCompiler> m_compiler;
        std::vector<VQ::RHI::ScopeProducer*> m_producers;
    };
} // namespace VqTest::Rhi
