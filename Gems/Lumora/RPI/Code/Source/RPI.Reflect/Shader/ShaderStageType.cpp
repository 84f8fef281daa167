/*
 * Turns a shader stage into text and registers the same text as the enum's serialized value names,
 * both from one table, so the two cannot drift apart.
 */
#include <Lumora/RPI.Reflect/Shader/ShaderStageType.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    namespace
    {
        // Indexed by the enum's numeric value, so the order must follow ShaderStageType. A stage
        // added without a name here would leave a null pointer in the last slot.
        constexpr const char* StageNames[ShaderStageTypeCount] = {
            "Vertex", "Geometry", "TessellationControl", "TessellationEvaluation", "Fragment", "Compute", "RayTracing",
        };
    } // namespace

    const char* ToString(ShaderStageType type)
    {
        const uint32_t index = static_cast<uint32_t>(type);
        if (index < ShaderStageTypeCount)
        {
            return StageNames[index];
        }
        VQ_Assert(false, "Unhandled type");
        return "<Unknown>";
    }

    void ReflectShaderStageType(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            auto builder = serializeContext->Enum<ShaderStageType>();
            for (uint32_t index = 0; index < ShaderStageTypeCount; ++index)
            {
                builder->Value(StageNames[index], static_cast<ShaderStageType>(index));
            }
        }
    }
} // namespace VQ::RPI
