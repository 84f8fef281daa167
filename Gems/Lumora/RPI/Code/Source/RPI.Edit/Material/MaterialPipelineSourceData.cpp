#include <Lumora/RPI.Edit/Material/MaterialPipelineSourceData.h>

#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

namespace VQ::RPI
{
    void MaterialPipelineSourceData::Reflect(VQ::ReflectContext* context)
    {
        MaterialFunctorSourceDataHolder::Reflect(context);
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        ShaderCollection::Item::ReflectDrawItemType(*serialize);
        serialize->Class<ShaderTemplate>()
            ->Version(1)
            ->Field("shader", &ShaderTemplate::m_shader)
            ->Field("vqsli", &ShaderTemplate::m_includeFile)
            ->Field("tag", &ShaderTemplate::m_shaderTag)
            ->Field("type", &ShaderTemplate::m_drawItemType);

        VQ::SerializeGenericTypeInfo<VQStd::vector<MaterialPropertySourceData>>::GetGenericInfo()->Reflect(serialize);
        VQ::SerializeGenericTypeInfo<VQStd::intrusive_ptr<MaterialFunctorSourceDataHolder>>::GetGenericInfo()->Reflect(serialize);
        VQ::SerializeGenericTypeInfo<MaterialFunctorSourceDataHolderList>::GetGenericInfo()->Reflect(serialize);
        serialize->Class<RuntimeControls>()
            ->Version(1)
            ->Field("properties", &RuntimeControls::m_materialTypeProperties)
            ->Field("functors", &RuntimeControls::m_materialFunctorSourceData);

        VQ::SerializeGenericTypeInfo<VQStd::vector<ShaderTemplate>>::GetGenericInfo()->Reflect(serialize);
        VQ::SerializeGenericTypeInfo<VQStd::vector<VQStd::string>>::GetGenericInfo()->Reflect(serialize);
        serialize->Class<MaterialPipelineSourceData>()
            ->Version(5)
            ->Field("shaderTemplates", &MaterialPipelineSourceData::m_shaderTemplates)
            ->Field("runtime", &MaterialPipelineSourceData::m_runtimeControls)
            ->Field("pipelineScript", &MaterialPipelineSourceData::m_pipelineScript)
            ->Field("objectSrgAdditions", &MaterialPipelineSourceData::m_objectSrgAdditions)
            ->Field("drawSrgAdditions", &MaterialPipelineSourceData::m_drawSrgAdditions);
    }
} // namespace VQ::RPI
