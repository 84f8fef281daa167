#include <Lumora/RPI.Public/Pass/SlowClearPass.h>

#include <Lumora/RPI.Public/Pass/PassUtils.h>
#include <Lumora/RPI.Reflect/Pass/SlowClearPassData.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    Ptr<SlowClearPass> SlowClearPass::Create(const PassDescriptor& descriptor)
    {
        return new SlowClearPass(descriptor);
    }

    SlowClearPass::SlowClearPass(const PassDescriptor& descriptor)
        : RenderPass(descriptor)
    {
        if (const SlowClearPassData* passData = PassUtils::GetPassData<SlowClearPassData>(descriptor))
        {
            m_clearValue = passData->m_clearValue;
        }
    }

    void SlowClearPass::SetClearValue(float red, float green, float blue, float alpha)
    {
        m_clearValue = VQ::RHI::ClearValue::CreateVector4Float(red, green, blue, alpha);
        // The value reaches the slot when the pass is initialised. A pass that already was is not initialised again
        // by itself: without asking for it, the new colour would wait for good while the old one was cleared to.
        const PassState state = GetPassState();
        if (state == PassState::Initialized || state == PassState::Idle || state == PassState::Rendering)
        {
            QueueForInitialization();
        }
    }

    void SlowClearPass::InitializeInternal()
    {
        RenderPass::InitializeInternal();
        if (GetInputOutputCount() == 0)
        {
            VQ_Assert(false, "SlowClearPass: Missing InputOutput binding!");
            return;
        }
        GetInputOutputBinding(0).m_unifiedScopeDesc.m_loadStoreAction.m_clearValue = m_clearValue;
    }
} // namespace VQ::RPI
