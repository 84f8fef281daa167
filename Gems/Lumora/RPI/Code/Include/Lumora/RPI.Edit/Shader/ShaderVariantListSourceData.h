#pragma once
// The list of shader variants to bake for one shader, as its source file
// describes it: each variant's stable id and its option values by name. The
// variant tree builder reads these records; their file form is not read here.

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <Lumora/RHI.Reflect/NameHasher.h>

#include <string>

namespace VQ::RPI
{
    struct ShaderVariantListSourceData
    {
        struct VariantInfo
        {
            //! Unique within the list; 0 is the root variant's and never listed.
            uint32_t m_stableId = 0;
            //! Option name to value name.
            VQStd::unordered_map<VQ::Name, VQ::Name, VQ::RHI::NameHasher> m_options;
            bool m_enableRegisterAnalysis = false;
            //! The GPU target of register analysis.
            std::string m_asic = "gfx1035";
        };

        std::string m_shaderFilePath;
        VQStd::vector<VariantInfo> m_shaderVariants;
        VQStd::unordered_set<VQ::Name, VQ::RHI::NameHasher> m_materialOptionsHint;
    };
} // namespace VQ::RPI
