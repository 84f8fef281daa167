#pragma once
// The GPU view onto one morph target's vertex deltas, which the morph compute
// pass of a skinned mesh reads: a view of the target's range of the delta
// buffer, held with the runtime buffer it belongs to. A buffer asset that
// yields no runtime buffer leaves the view null.

#include <Lumora/RPI.Public/Buffer/Buffer.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Reflect/Buffer/BufferAssetView.h>

#include <Lumora/RHI/BufferView.h>

#include <VqCore/std/smart_ptr/intrusive_ptr.h>
#include <VqCore/std/string/string.h>

#include <atomic>

namespace VQ::Render
{
    class MorphTargetInputBuffers : public VQStd::intrusive_base
    {
    public:
        //! The view is named the prefix followed by "MorphTargetVertexDeltaView".
        MorphTargetInputBuffers(const VQ::RPI::BufferAssetView& bufferAssetView, const VQStd::string& bufferNamePrefix);
        ~MorphTargetInputBuffers() override = default;

        //! Binds the delta view to "m_vertexDeltas" of the skinning shader's per-instance group.
        void SetBufferViewsOnShaderResourceGroup(const VQ::Data::Instance<VQ::RPI::ShaderResourceGroup>& perInstanceSrg);

        const VQStd::intrusive_ptr<VQ::RHI::BufferView>& GetVertexDeltaView() const { return m_vertexDeltaView; }
        const VQ::Data::Instance<VQ::RPI::Buffer>& GetVertexDeltaBuffer() const { return m_vertexDeltaBuffer; }

    private:
        VQStd::intrusive_ptr<VQ::RHI::BufferView> m_vertexDeltaView;
        VQ::Data::Instance<VQ::RPI::Buffer> m_vertexDeltaBuffer;
    };
} // namespace VQ::Render
