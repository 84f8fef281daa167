/*
 * Registers the settings that the pass data types derived from PassData share.
 */
#include <Lumora/RPI.Reflect/Pass/PassData.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void PassData::Reflect(VQ::ReflectContext* context)
    {
        // Comes first because the PipelineGlobalConnections field below relies on this record
        // type. It stands outside the cast since the callee makes the same check on the context
        // itself.
        PipelineGlobalConnection::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PassData>()
                ->Version(3)
                ->Field("DeviceIndex", &PassData::m_deviceIndex)
                ->Field("PipelineViewTag", &PassData::m_pipelineViewTag)
                ->Field("PipelineGlobalConnections", &PassData::m_pipelineGlobalConnections)
                ->Field("MergeChildrenAsSubpasses", &PassData::m_mergeChildrenAsSubpasses)
                ->Field("CanBeSubpass", &PassData::m_canBeSubpass);
        }
    }
} // namespace VQ::RPI
