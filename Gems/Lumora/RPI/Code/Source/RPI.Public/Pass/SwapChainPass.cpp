#include <Lumora/RPI.Public/Pass/SwapChainPass.h>

namespace VQ::RPI
{
    Ptr<SwapChainPass> SwapChainPass::Create(const PassDescriptor& descriptor, const WindowContext& windowContext, ViewType viewType)
    {
        return new SwapChainPass(descriptor, windowContext, viewType);
    }

    Ptr<ParentPass> SwapChainPass::Recreate() const
    {
        return Ptr<ParentPass>(Create(GetPassDescriptor(), *m_windowContext, m_viewType).get());
    }

    SwapChainPass::SwapChainPass(const PassDescriptor& descriptor, const WindowContext& windowContext, ViewType viewType)
        : ParentPass(descriptor)
        , m_windowContext(&windowContext)
        , m_viewType(viewType)
    {
    }
} // namespace VQ::RPI
