#include <Lumora/RHI/PipelineStateDescriptor.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/TypeHash.h>

namespace VQ::RHI
{
    namespace
    {
        HashValue64 Chain(HashValue64 value, HashValue64 seed)
        {
            return TypeHash64(reinterpret_cast<const u8*>(&value), sizeof(value), seed);
        }
    } // namespace

    PipelineStateDescriptor::PipelineStateDescriptor(PipelineStateType type)
        : m_type(type)
    {
    }

    HashValue64 PipelineStateDescriptor::GetHash() const
    {
        if (!m_pipelineLayoutDescriptor)
        {
            VQ_Assert(false, "Pipeline layout descriptor is null.");
            return 0;
        }
        HashValue64 hash = Chain(m_pipelineLayoutDescriptor->GetHash(), HashValue64{ 0 });
        for (const SpecializationConstant& constant : m_specializationData)
        {
            hash = Chain(constant.GetHash(), hash);
        }
        return Chain(GetHashInternal(), hash);
    }

    bool PipelineStateDescriptor::SameSpecializationData(const PipelineStateDescriptor& other) const
    {
        return m_specializationData.size() == other.m_specializationData.size() && m_specializationData == other.m_specializationData;
    }

    bool PipelineStateDescriptor::operator==(const PipelineStateDescriptor& other) const
    {
        return m_type == other.m_type && SameSpecializationData(other);
    }

    PipelineStateDescriptorForDraw::PipelineStateDescriptorForDraw()
        : PipelineStateDescriptor(PipelineStateType::Draw)
    {
    }

    HashValue64 PipelineStateDescriptorForDraw::GetHashInternal() const
    {
        HashValue64 hash = 0;
        for (const Ptr<ShaderStageFunction>& function : { m_vertexFunction, m_geometryFunction, m_fragmentFunction })
        {
            if (function)
            {
                hash = Chain(function->GetHash(), hash);
            }
        }
        hash = Chain(m_inputStreamLayout.GetHash(), hash);
        hash = Chain(m_renderAttachmentConfiguration.GetHash(), hash);
        return m_renderStates.GetHash(hash);
    }

    bool PipelineStateDescriptorForDraw::operator==(const PipelineStateDescriptorForDraw& other) const
    {
        return m_fragmentFunction == other.m_fragmentFunction && m_pipelineLayoutDescriptor == other.m_pipelineLayoutDescriptor &&
            m_renderStates == other.m_renderStates && m_vertexFunction == other.m_vertexFunction &&
            m_geometryFunction == other.m_geometryFunction && m_inputStreamLayout == other.m_inputStreamLayout &&
            m_renderAttachmentConfiguration == other.m_renderAttachmentConfiguration && SameSpecializationData(other);
    }

    PipelineStateDescriptorForDispatch::PipelineStateDescriptorForDispatch()
        : PipelineStateDescriptor(PipelineStateType::Dispatch)
    {
    }

    HashValue64 PipelineStateDescriptorForDispatch::GetHashInternal() const
    {
        if (!m_computeFunction)
        {
            VQ_Assert(false, "Compute function is null.");
            return 0;
        }
        return Chain(m_computeFunction->GetHash(), HashValue64{ 0 });
    }

    bool PipelineStateDescriptorForDispatch::operator==(const PipelineStateDescriptorForDispatch& other) const
    {
        return m_computeFunction == other.m_computeFunction && m_pipelineLayoutDescriptor == other.m_pipelineLayoutDescriptor &&
            SameSpecializationData(other);
    }

    PipelineStateDescriptorForRayTracing::PipelineStateDescriptorForRayTracing()
        : PipelineStateDescriptor(PipelineStateType::RayTracing)
    {
    }

    HashValue64 PipelineStateDescriptorForRayTracing::GetHashInternal() const
    {
        // The function is required; a missing one hashes like a function of hash 0.
        const HashValue64 functionHash = m_rayTracingFunction ? m_rayTracingFunction->GetHash() : HashValue64{ 0 };
        return Chain(functionHash, HashValue64{ 0 });
    }

    bool PipelineStateDescriptorForRayTracing::operator==(const PipelineStateDescriptorForRayTracing& other) const
    {
        return m_pipelineLayoutDescriptor == other.m_pipelineLayoutDescriptor && m_rayTracingFunction == other.m_rayTracingFunction &&
            SameSpecializationData(other);
    }
} // namespace VQ::RHI
