#pragma once
// A pass that resolves a multisampled image into a single-sample one with the
// hardware resolve: its scope declares the input as the colour attachment and
// the output as its resolve target, and records nothing. It runs only while
// its pipeline renders with more than one sample per pixel. Made only through
// Create, which the pass factory registers by class name.

#include <Lumora/RPI.Public/Pass/RenderPass.h>

namespace VQ::RPI
{
    class MSAAResolvePass : public RenderPass
    {
    public:
        VQ_RTTI(MSAAResolvePass, "{0234AE92-3EE3-4796-9138-C9B28F9F7AEE}", RenderPass)
        VQ_CLASS_ALLOCATOR(MSAAResolvePass, VQ::SystemAllocator)

        static Ptr<MSAAResolvePass> Create(const PassDescriptor& descriptor);

        //! The own enabled flag, and a pipeline that renders with two samples or more; false outside a pipeline.
        bool IsEnabled() const override;

        void SetupFrameGraphDependencies(VQ::RHI::FrameGraphInterface frameGraph) override;
        void CompileResources(const VQ::RHI::FrameGraphCompileContext& context) override;

    protected:
        explicit MSAAResolvePass(const PassDescriptor& descriptor);

        void BuildInternal() override;
        void FrameBeginInternal(FramePrepareParams params) override;
        void BuildCommandListInternal(const VQ::RHI::FrameGraphExecuteContext& context) override;
    };
} // namespace VQ::RPI
