#pragma once
// The value a slow clear pass clears its first input-output slot to.

#include <Lumora/RPI.Reflect/Pass/RenderPassData.h>

#include <Lumora/RHI.Reflect/ClearValue.h>

namespace VQ::RPI
{
    struct SlowClearPassData : public RenderPassData
    {
        VQ_RTTI(SlowClearPassData, "{5F2C24A4-62D0-4E60-91EC-C207C10D15C6}", RenderPassData)
        static void Reflect(VQ::ReflectContext* context);

        ~SlowClearPassData() override = default;

        VQ::RHI::ClearValue m_clearValue;
    };
} // namespace VQ::RPI
