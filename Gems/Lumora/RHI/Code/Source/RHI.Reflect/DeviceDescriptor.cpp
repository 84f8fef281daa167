/*
 * Registers the device description's maximum frame count as its one serialized field, and does
 * nothing for contexts other than a serialize context.
 */
#include <Lumora/RHI.Reflect/DeviceDescriptor.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    void DeviceDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<DeviceDescriptor>()->Version(2)->Field("m_frameCountMax", &DeviceDescriptor::m_frameCountMax);
        }
    }
} // namespace VQ::RHI
