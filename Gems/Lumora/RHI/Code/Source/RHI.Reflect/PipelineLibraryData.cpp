/*
 * Wraps the bytes of a pipeline library in a reference-counted object that is handed out as const,
 * so holders share the data without changing it.
 */
#include <Lumora/RHI.Reflect/PipelineLibraryData.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    void PipelineLibraryData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PipelineLibraryData>()->Version(1)->Field("m_data", &PipelineLibraryData::m_data);
        }
    }

    VQStd::intrusive_ptr<const PipelineLibraryData> PipelineLibraryData::Create(VQStd::vector<uint8_t>&& data)
    {
        auto* library = new PipelineLibraryData();
        library->m_data = std::move(data);
        // A move alone does not promise an empty source, so the caller's vector is emptied
        // explicitly.
        data.clear();
        return VQStd::intrusive_ptr<const PipelineLibraryData>(library);
    }
} // namespace VQ::RHI
