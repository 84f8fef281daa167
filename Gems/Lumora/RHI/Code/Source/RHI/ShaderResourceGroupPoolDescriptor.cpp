/*
 * Registers the descriptor for serialization as version 1 on top of ResourcePoolDescriptor, with
 * m_usage as its own field; a context that is no SerializeContext is left untouched.
 */
#include <Lumora/RHI/ShaderResourceGroupPoolDescriptor.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    void ShaderResourceGroupPoolDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ShaderResourceGroupPoolDescriptor, ResourcePoolDescriptor>()
                ->Version(1)
                ->Field("m_usage", &ShaderResourceGroupPoolDescriptor::m_usage);
        }
    }
} // namespace VQ::RHI
