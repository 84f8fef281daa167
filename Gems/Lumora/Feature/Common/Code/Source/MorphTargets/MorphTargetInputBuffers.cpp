/*
 * Creates a named GPU view of the vertex deltas described by a buffer asset view, and binds it to
 * a shader resource group on request. Construction goes from asset to runtime buffer to view, and
 * stops at the first of these that is missing.
 */
#include <MorphTargets/MorphTargetInputBuffers.h>

#include <Lumora/RHI/Buffer.h>

#include <VqCore/Debug/Report.h>

namespace VQ::Render
{
    MorphTargetInputBuffers::MorphTargetInputBuffers(const VQ::RPI::BufferAssetView& bufferAssetView, const VQStd::string& bufferNamePrefix)
    {
        m_vertexDeltaBuffer = VQ::RPI::Buffer::FindOrCreate(bufferAssetView.GetBufferAsset());
        // The RHI buffer is checked too, since the view is made from it. In that case the buffer
        // member stays set while the view is null.
        if (!m_vertexDeltaBuffer || !m_vertexDeltaBuffer->GetRHIBuffer())
        {
            return;
        }
        m_vertexDeltaView = m_vertexDeltaBuffer->GetRHIBuffer()->GetBufferView(bufferAssetView.GetBufferViewDescriptor());
        if (m_vertexDeltaView)
        {
            m_vertexDeltaView->SetName(VQ::Name(bufferNamePrefix + "MorphTargetVertexDeltaView"));
        }
    }

    void MorphTargetInputBuffers::SetBufferViewsOnShaderResourceGroup(const VQ::Data::Instance<VQ::RPI::ShaderResourceGroup>& perInstanceSrg)
    {
        if (!perInstanceSrg)
        {
            return;
        }
        const VQ::RHI::ShaderInputBufferIndex index = perInstanceSrg->FindShaderInputBufferIndex(VQ::Name("m_vertexDeltas"));
        // Reports only when the index is invalid, and execution then continues to the bind.
        VQ_Error("MorphTargetInputBuffers", index.IsValid(),
            "Failed to find shader input index for m_vertexDeltas in the skinning compute shader per-instance SRG.");
        // An invalid index is refused by the group, which the bind's report then tells.
        const bool bound = perInstanceSrg->SetBufferView(index, m_vertexDeltaView.get(), 0);
        VQ_Error("MorphTargetInputBuffers", bound, "Failed to bind buffer view for vertex deltas");
    }
} // namespace VQ::Render
