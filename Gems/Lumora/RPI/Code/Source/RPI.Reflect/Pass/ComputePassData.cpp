/*
 * Registers the compute pass settings for serialization on top of RenderPassData: the shader,
 * thread counts per axis, the fullscreen and indirect dispatch options with their slot names, and
 * the async compute setting.
 */
#include <Lumora/RPI.Reflect/Pass/ComputePassData.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void ComputePassData::Reflect(VQ::ReflectContext* context)
    {
        // The cast yields null for other kinds of reflection context, and nothing is registered
        // then.
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ComputePassData, RenderPassData>()
                ->Version(3)
                ->Field("ShaderAsset", &ComputePassData::m_shaderAsset)
                ->Field("ThreadCountX", &ComputePassData::m_threadCountX)
                ->Field("ThreadCountY", &ComputePassData::m_threadCountY)
                ->Field("ThreadCountZ", &ComputePassData::m_threadCountZ)
                ->Field("FullscreenDispatch", &ComputePassData::m_fullscreenDispatch)
                ->Field("FullscreenSizeSourceSlotName", &ComputePassData::m_fullscreenSizeSourceSlotName)
                ->Field("IndirectDispatch", &ComputePassData::m_indirectDispatch)
                ->Field("IndirectDispatchBufferSlotName", &ComputePassData::m_indirectDispatchBufferSlotName)
                ->Field("UseAsyncCompute", &ComputePassData::m_useAsyncCompute);
        }
    }
} // namespace VQ::RPI
