#pragma once
// A full-screen triangle pass that resolves multisampled attachments with its
// shader, and so runs only while its render pipeline renders with two or more
// samples: it starts and stops as the pipeline's sample count changes. A pass
// outside any pipeline counts as disabled. Made only through Create, which the
// pass factory registers as "MSAAResolveFullScreenPass".

#include <Lumora/RPI.Public/Pass/FullscreenTrianglePass.h>

namespace VQ::RPI
{
    class MSAAResolveFullScreenPass : public FullscreenTrianglePass
    {
    public:
        // Its type name carries the namespace, as stored pipelines know it.
        VQ_RTTI(RPI::MSAAResolveFullScreenPass, "{998FCF6D-5441-4C59-89EC-795CFB803912}", FullscreenTrianglePass)
        VQ_CLASS_ALLOCATOR(MSAAResolveFullScreenPass, VQ::SystemAllocator)

        static Ptr<MSAAResolveFullScreenPass> Create(const PassDescriptor& descriptor);

        //! The own switch, and a pipeline that renders multisampled.
        bool IsEnabled() const override;

    protected:
        explicit MSAAResolveFullScreenPass(const PassDescriptor& descriptor);
    };
} // namespace VQ::RPI
