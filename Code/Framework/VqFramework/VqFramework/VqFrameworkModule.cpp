#include <VqFramework/VqFrameworkModule.h>

namespace VqFramework
{
    // The framework's components join this list as they are built; none of them exists yet.
    VqFrameworkModule::VqFrameworkModule() = default;

    VQStd::vector<VQ::Uuid> VqFrameworkModule::GetRequiredSystemComponents() const
    {
        return {};
    }
} // namespace VqFramework
