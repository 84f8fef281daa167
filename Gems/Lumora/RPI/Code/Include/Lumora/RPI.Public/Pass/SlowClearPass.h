#pragma once
// A render pass that clears its one InputOutput attachment through the load
// action of its slot, recording no commands of its own: whether the
// attachment is cleared is the slot's load action (Clear) in the template;
// the pass only supplies the value, from its SlowClearPassData or from
// SetClearValue, copied into the binding at each initialisation. Made only
// through Create, which the pass factory registers as "SlowClearPass".

#include <Lumora/RPI.Public/Pass/RenderPass.h>

#include <Lumora/RHI.Reflect/ClearValue.h>

namespace VQ::RPI
{
    class SlowClearPass : public RenderPass
    {
    public:
        VQ_RTTI(SlowClearPass, "{31CBAD6C-108F-4F3F-B498-ED968DFCFCE2}", RenderPass)
        VQ_CLASS_ALLOCATOR(SlowClearPass, VQ::SystemAllocator)

        static Ptr<SlowClearPass> Create(const PassDescriptor& descriptor);

        //! Reaches the attachment at the pass's next initialisation.
        void SetClearValue(float red, float green, float blue, float alpha);
        const VQ::RHI::ClearValue& GetClearValue() const { return m_clearValue; }

    protected:
        explicit SlowClearPass(const PassDescriptor& descriptor);

        // Pass
        void InitializeInternal() override;

    private:
        VQ::RHI::ClearValue m_clearValue;
    };
} // namespace VQ::RPI
