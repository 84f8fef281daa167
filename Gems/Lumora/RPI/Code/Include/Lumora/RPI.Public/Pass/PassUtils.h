#pragma once
// Free functions every pass class shares. Pass data reaches a pass from three
// places held by its descriptor: the request that asked for it, the template
// it was built from, and the descriptor itself, in that order of precedence.
// None of them keeps state; callers run on the thread that builds passes.

#include <Lumora/RPI.Public/Pass/PassDescriptor.h>

#include <Lumora/RPI.Reflect/Pass/PassData.h>
#include <Lumora/RPI.Reflect/Pass/PassRequest.h>
#include <Lumora/RPI.Reflect/Pass/PassTemplate.h>

#include <Lumora/RHI/Ptr.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VQ::RPI
{
    class Pass;
    class ShaderResourceGroup;

    namespace PassUtils
    {
        //! The request's data, else the template's, else the descriptor's own; null when all are empty.
        const PassData* GetPassData(const PassDescriptor& descriptor);
        //! The same choice, sharing the chosen object.
        std::shared_ptr<PassData> GetPassDataPtr(const PassDescriptor& descriptor);

        //! The first of the same three sources whose data is of class T (or derives from it); null when none is.
        //! The pointer is valid as long as the descriptor's records live.
        template<class T>
        const T* GetPassData(const PassDescriptor& descriptor)
        {
            if (descriptor.m_request && descriptor.m_request->m_passData)
            {
                if (const T* data = VQ::RttiCast<T>(descriptor.m_request->m_passData.get()))
                {
                    return data;
                }
            }
            if (descriptor.m_template && descriptor.m_template->m_passData)
            {
                if (const T* data = VQ::RttiCast<T>(descriptor.m_template->m_passData.get()))
                {
                    return data;
                }
            }
            if (descriptor.m_data)
            {
                return VQ::RttiCast<T>(descriptor.m_data.get());
            }
            return nullptr;
        }

        //! Appends copies of the data's pipeline-global connections; an empty pointer asserts and appends nothing.
        void ExtractPipelineGlobalConnections(const std::shared_ptr<PassData>& passData,
            VQStd::vector<PipelineGlobalConnection>& outList);

        //! Applies the shader-data mappings of the template's, then the request's, then the descriptor's own
        //! render-pass data; stops at the first that fails. True when nothing failed.
        bool BindDataMappingsToSrg(const PassDescriptor& descriptor, ShaderResourceGroup* shaderResourceGroup);

        //! Tree order by (depth, index among siblings): shallowest first, or deepest and last sibling first.
        //! Not stable for passes of equal key under different parents.
        void SortPassListAscending(VQStd::vector<VQ::RHI::Ptr<Pass>>& passList);
        void SortPassListDescending(VQStd::vector<VQ::RHI::Ptr<Pass>>& passList);
    } // namespace PassUtils
} // namespace VQ::RPI
