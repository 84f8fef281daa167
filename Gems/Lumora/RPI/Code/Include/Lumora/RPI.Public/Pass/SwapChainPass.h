#pragma once
// The root pass of a window's render pipeline: a parent pass made from the
// pipeline's root template that renders for one view slot of a window. The
// window context is not owned: whoever made the window's pipeline removes it
// before the window goes. A recreated copy (hot reload) renders for the same
// window and view slot.

#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/WindowContext.h>

namespace VQ::RPI
{
    class SwapChainPass final : public ParentPass
    {
    public:
        VQ_RTTI(SwapChainPass, "{551AD61F-8603-4998-A7D1-226F03022295}", ParentPass)
        VQ_CLASS_ALLOCATOR(SwapChainPass, VQ::SystemAllocator)

        static Ptr<SwapChainPass> Create(const PassDescriptor& descriptor, const WindowContext& windowContext, ViewType viewType);
        Ptr<ParentPass> Recreate() const override;

        const WindowContext& GetWindowContext() const { return *m_windowContext; }
        ViewType GetViewType() const { return m_viewType; }

    private:
        SwapChainPass(const PassDescriptor& descriptor, const WindowContext& windowContext, ViewType viewType);

        const WindowContext* m_windowContext = nullptr;
        ViewType m_viewType = ViewType::Default;
    };
} // namespace VQ::RPI
