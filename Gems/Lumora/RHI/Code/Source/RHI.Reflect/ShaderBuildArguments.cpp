/*
 * Registers the three settings of a shader build, the debug-info flag and the preprocessor and
 * compiler arguments, for serialization. A context that is not a SerializeContext passes through
 * Reflect without effect.
 */
#include <Lumora/RHI.Reflect/ShaderBuildArguments.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    void ShaderBuildArguments::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ShaderBuildArguments>()
                ->Version(0)
                ->Field("GenerateDebugInfo", &ShaderBuildArguments::m_generateDebugInfo)
                ->Field("PreprocessorArguments", &ShaderBuildArguments::m_preprocessorArguments)
                ->Field("CompilerArguments", &ShaderBuildArguments::m_compilerArguments);
        }
    }
} // namespace VQ::RHI
