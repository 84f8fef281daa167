#pragma once
// The JSON list of the variants to bake for one shader: per variant its
// stable id and its option values by name. The whole file format is the
// reflection: JSON keys are the serialized field names.

#include <Lumora/RHI.Reflect/NameHasher.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    struct ShaderVariantListSourceData
    {
        VQ_TYPE_INFO(VQ::RPI::ShaderVariantListSourceData, "{F1406DE0-257F-4753-BAB7-1C7F2F20D6F4}")
        VQ_CLASS_ALLOCATOR(ShaderVariantListSourceData, VQ::SystemAllocator)

        //! Serialize, edit and behavior contexts; the behavior context also gets "SaveShaderVariantListSourceData".
        static void Reflect(VQ::ReflectContext* context);

        struct VariantInfo
        {
            VQ_TYPE_INFO(VQ::RPI::ShaderVariantListSourceData::VariantInfo, "{0EC74263-D1AB-4E60-9F8B-76AC942693CC}")
            VQ_CLASS_ALLOCATOR(VariantInfo, VQ::SystemAllocator)

            uint32_t m_stableId = 0;
            //! Option name to value name.
            VQStd::unordered_map<VQ::Name, VQ::Name, VQ::RHI::NameHasher> m_options;
            bool m_enableRegisterAnalysis = false;
            //! The GPU target of the register analysis.
            VQStd::string m_asic = "gfx1035";
        };

        VQStd::string m_shaderFilePath;
        VQStd::vector<VariantInfo> m_shaderVariants;
        VQStd::unordered_set<VQ::Name, VQ::RHI::NameHasher> m_materialOptionsHint;
    };

    //! Writes the list as JSON to the file; false, with the error reported in the window "VQ::RPI::JsonUtils", when
    //! the list cannot be stored or the file cannot be written.
    bool SaveShaderVariantListSourceData(const VQStd::string& filePath, const ShaderVariantListSourceData& list);
} // namespace VQ::RPI
