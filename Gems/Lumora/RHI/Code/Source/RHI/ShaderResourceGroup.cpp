#include <Lumora/RHI/ShaderResourceGroup.h>

namespace VQ::RHI
{
    bool ShaderResourceGroup::IsQueuedForCompile() const
    {
        for (const auto& [deviceIndex, deviceObject] : m_deviceObjects)
        {
            if (static_cast<const DeviceShaderResourceGroup*>(deviceObject.get())->IsQueuedForCompile())
            {
                return true;
            }
        }
        return false;
    }
} // namespace VQ::RHI
