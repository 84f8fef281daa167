#pragma once
// Extra arguments a shader build passes to the preprocessor and the compiler,
// and whether it keeps debug information. Shader sources add and remove such
// sets on top of the platform's defaults.

#include <Lumora/RHI.Reflect/Base.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ::RHI
{
    struct ShaderBuildArguments
    {
        VQ_TYPE_INFO(ShaderBuildArguments, "{8C9E5B1A-3F0D-4D7E-9A61-2B4C7E0F5D93}")
        static void Reflect(VQ::ReflectContext* context);

        bool operator==(const ShaderBuildArguments& other) const = default;

        bool m_generateDebugInfo = false;
        VQStd::vector<VQStd::string> m_preprocessorArguments;
        VQStd::vector<VQStd::string> m_compilerArguments;
    };
} // namespace VQ::RHI
