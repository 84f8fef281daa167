#pragma once
// The compute shader a compute pass dispatches and how the dispatch is sized:
// fixed thread counts, the size of an image slot, or arguments in a buffer.
// Fullscreen and indirect dispatch exclude each other; the pass reports both.

#include <Lumora/RPI.Reflect/Asset/AssetReference.h>
#include <Lumora/RPI.Reflect/Pass/RenderPassData.h>

namespace VQ::RPI
{
    struct ComputePassData : public RenderPassData
    {
        VQ_RTTI(ComputePassData, "{C9ADBF8D-34A3-4406-9067-DD17D0564FD8}", RenderPassData)
        static void Reflect(VQ::ReflectContext* context);

        ~ComputePassData() override = default;

        AssetReference m_shaderAsset;
        //! Total threads of the dispatch per axis.
        uint32_t m_threadCountX = 0;
        uint32_t m_threadCountY = 0;
        uint32_t m_threadCountZ = 0;
        bool m_fullscreenDispatch = false;
        //! Empty: the first output or input-output slot gives the size.
        VQ::Name m_fullscreenSizeSourceSlotName;
        bool m_indirectDispatch = false;
        //! Its usage must be Indirect.
        VQ::Name m_indirectDispatchBufferSlotName;
        bool m_useAsyncCompute = false;
    };
} // namespace VQ::RPI
