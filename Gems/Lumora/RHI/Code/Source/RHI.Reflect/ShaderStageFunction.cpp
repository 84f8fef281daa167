#include <Lumora/RHI.Reflect/ShaderStageFunction.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    void ShaderStageFunction::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ShaderStageFunction>()
                ->Version(1)
                ->Field("m_hash", &ShaderStageFunction::m_hash)
                ->Field("m_shaderStage", &ShaderStageFunction::m_shaderStage);
        }
    }

    ShaderStageFunction::ShaderStageFunction(ShaderStage shaderStage)
        : m_shaderStage(shaderStage)
    {
    }

    ResultCode ShaderStageFunction::Finalize()
    {
        constexpr const char* Window = "ShaderStageFunction";
        // A function that fails to finalize has no hash, whatever it had before or the back end set before failing:
        // pipeline states fold the hash in, and a stale one would stand for byte code that was never finalized.
        m_hash = 0;
        if (m_shaderStage == ShaderStage::Unknown)
        {
            VQ_Error(Window, false, "The shader stage is Unknown. This is not valid.");
            return ResultCode::InvalidArgument;
        }
        const ResultCode result = FinalizeInternal();
        if (result != ResultCode::Success)
        {
            m_hash = 0;
            return result;
        }
        if (m_hash == 0)
        {
            VQ_Error(Window, false, "The hash value was not assigned in the platform Finalize implementation.");
            return ResultCode::Fail;
        }
        return ResultCode::Success;
    }
} // namespace VQ::RHI
