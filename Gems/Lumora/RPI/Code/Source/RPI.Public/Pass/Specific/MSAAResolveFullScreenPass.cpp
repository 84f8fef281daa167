/*
 * Runs a fullscreen triangle pass only in render pipelines that use multisampling, and leaves
 * everything except the enable check to the base class.
 */
#include <Lumora/RPI.Public/Pass/Specific/MSAAResolveFullScreenPass.h>

#include <Lumora/RPI.Public/RenderPipeline.h>

namespace VQ::RPI
{
    Ptr<MSAAResolveFullScreenPass> MSAAResolveFullScreenPass::Create(const PassDescriptor& descriptor)
    {
        return new MSAAResolveFullScreenPass(descriptor);
    }

    MSAAResolveFullScreenPass::MSAAResolveFullScreenPass(const PassDescriptor& descriptor)
        : FullscreenTrianglePass(descriptor)
    {
    }

    bool MSAAResolveFullScreenPass::IsEnabled() const
    {
        if (!FullscreenTrianglePass::IsEnabled())
        {
            return false;
        }
        const RenderPipeline* pipeline = GetRenderPipeline();
        // A pass without a pipeline counts as disabled. A sample count of 1 gives false, 2 or 4
        // gives true.
        return pipeline && pipeline->GetRenderSettings().m_multisampleState.m_samples >= 2;
    }
} // namespace VQ::RPI
