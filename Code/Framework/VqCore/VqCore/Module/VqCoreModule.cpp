#include <VqCore/Module/VqCoreModule.h>

namespace VQ
{
    // The core's service classes (streamer, jobs, JSON, logger, event
    // scheduler, ...) are not components of the entity model yet; each joins
    // the descriptor list here, in the core's fixed order, once it is one.
    VqCoreModule::VqCoreModule() = default;

    VQStd::vector<Uuid> VqCoreModule::GetRequiredSystemComponents() const
    {
        return {};
    }
} // namespace VQ
