#pragma once
// A material pipeline source in memory: the shader templates a material
// pipeline draws with, the runtime controls it adds to every material type
// (properties and functors of its own), its pipeline script and the entries it
// adds to the object and draw SRGs. Pure data, read through its reflection:
//   {"shaderTemplates": [{"shader", "vqsli", "tag", "type"}],
//    "runtime": {"properties": [property], "functors": [functor]},
//    "pipelineScript", "objectSrgAdditions": [text], "drawSrgAdditions": [text]}

#include <Lumora/RPI.Edit/Material/MaterialFunctorSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialPropertySourceData.h>
#include <Lumora/RPI.Reflect/Material/ShaderCollection.h>

#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    struct MaterialPipelineSourceData
    {
        VQ_TYPE_INFO(VQ::RPI::MaterialPipelineSourceData, "{AB033EDC-0D89-441C-B9E0-DAFF8058865D}");

        struct ShaderTemplate
        {
            VQ_TYPE_INFO(VQ::RPI::MaterialPipelineSourceData::ShaderTemplate, "{CC8BAAB1-1C21-4125-A81A-7BB8541494A5}");

            VQStd::string m_shader;
            VQStd::string m_includeFile;
            VQ::Name m_shaderTag;
            ShaderCollection::Item::DrawItemType m_drawItemType = ShaderCollection::Item::DrawItemType::Raster;
        };

        struct RuntimeControls
        {
            VQ_TYPE_INFO(VQ::RPI::MaterialPipelineSourceData::RuntimeControls, "{C5D3BFD5-876A-461F-BBC8-5A3429ACDC28}");

            VQStd::vector<MaterialPropertySourceData> m_materialTypeProperties;
            MaterialFunctorSourceDataHolderList m_materialFunctorSourceData;
        };

        //! The three classes, and the functor holder they need.
        static void Reflect(VQ::ReflectContext* context);

        RuntimeControls m_runtimeControls;
        VQStd::vector<ShaderTemplate> m_shaderTemplates;
        VQStd::vector<VQStd::string> m_objectSrgAdditions;
        VQStd::vector<VQStd::string> m_drawSrgAdditions;
        VQStd::string m_pipelineScript;
    };
} // namespace VQ::RPI
