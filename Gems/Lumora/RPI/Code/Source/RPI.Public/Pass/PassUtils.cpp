/*
 * Builds pass descriptors and reads the pass data they carry, which may sit on the request, on the
 * template or on the descriptor itself. A plain lookup settles on one source, while shader data
 * mappings are applied from each source in turn. The other helpers append pipeline global
 * connections to a caller's list and order passes by their place in the pass tree. Nothing here
 * keeps state between calls.
 */
#include <Lumora/RPI.Public/Pass/Pass.h>
#include <Lumora/RPI.Public/Pass/PassUtils.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>

#include <Lumora/RPI.Reflect/Pass/RenderPassData.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RPI
{
    PassDescriptor::PassDescriptor(const VQ::Name& name, std::shared_ptr<const PassTemplate> passTemplate, const PassRequest* passRequest)
        : m_name(name)
        , m_template(std::move(passTemplate))
    {
        // The request is copied, so the caller's object may go away afterwards. Without one,
        // m_request stays empty, which the lookups below test for.
        if (passRequest)
        {
            m_request = std::make_shared<PassRequest>(*passRequest);
        }
    }

    namespace PassUtils
    {
        const PassData* GetPassData(const PassDescriptor& descriptor)
        {
            // The raw pointer owns nothing: it is good for as long as the descriptor or another
            // owner holds the data.
            return GetPassDataPtr(descriptor).get();
        }

        std::shared_ptr<PassData> GetPassDataPtr(const PassDescriptor& descriptor)
        {
            // The first source with data wins whole: a request's data is not merged with the
            // template's.
            if (descriptor.m_request && descriptor.m_request->m_passData)
            {
                return descriptor.m_request->m_passData;
            }
            if (descriptor.m_template && descriptor.m_template->m_passData)
            {
                return descriptor.m_template->m_passData;
            }
            return descriptor.m_data;
        }

        void ExtractPipelineGlobalConnections(const std::shared_ptr<PassData>& passData, VQStd::vector<PipelineGlobalConnection>& outList)
        {
            if (!passData)
            {
                VQ_Assert(false, "Pointer is NULL, you can't dereference!");
                return;
            }
            // Appends without clearing, so one list can gather the connections of several calls.
            outList.insert(outList.end(), passData->m_pipelineGlobalConnections.begin(), passData->m_pipelineGlobalConnections.end());
        }

        bool BindDataMappingsToSrg(const PassDescriptor& descriptor, ShaderResourceGroup* shaderResourceGroup)
        {
            // Template, then request, then descriptor: a later source overrides what an earlier one wrote.
            PassData* sources[] = {
                descriptor.m_template ? descriptor.m_template->m_passData.get() : nullptr,
                descriptor.m_request ? descriptor.m_request->m_passData.get() : nullptr,
                descriptor.m_data.get(),
            };
            for (PassData* source : sources)
            {
                const RenderPassData* renderData = VQ::RttiCast<RenderPassData>(source);
                if (!renderData)
                {
                    continue;
                }
                // A null group fails only once a source has render data to apply. Mappings written
                // by earlier sources stay written after a failure.
                if (!shaderResourceGroup || !shaderResourceGroup->ApplyDataMappings(renderData->m_shaderDataMappings))
                {
                    return false;
                }
            }
            return true;
        }

        namespace
        {
            bool ShallowerFirst(const VQ::RHI::Ptr<Pass>& lhs, const VQ::RHI::Ptr<Pass>& rhs)
            {
                // Depth decides first and child index breaks ties: (depth 2, child 0), (1, 3), (1,
                // 1) sorts to (1, 1), (1, 3), (2, 0).
                if (lhs->GetTreeDepth() != rhs->GetTreeDepth())
                {
                    return lhs->GetTreeDepth() < rhs->GetTreeDepth();
                }
                return lhs->GetChildIndex() < rhs->GetChildIndex();
            }
        } // namespace

        void SortPassListAscending(VQStd::vector<VQ::RHI::Ptr<Pass>>& passList)
        {
            std::sort(passList.begin(), passList.end(), ShallowerFirst);
        }

        void SortPassListDescending(VQStd::vector<VQ::RHI::Ptr<Pass>>& passList)
        {
            // The arguments are swapped rather than the result negated: a negated test would be
            // true for equal passes, which std::sort does not allow.
            std::sort(passList.begin(), passList.end(),
                [](const VQ::RHI::Ptr<Pass>& lhs, const VQ::RHI::Ptr<Pass>& rhs) { return ShallowerFirst(rhs, lhs); });
        }
    } // namespace PassUtils
} // namespace VQ::RPI
