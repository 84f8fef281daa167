/*
 * Reflects the stack configuration classes for serialization and turns configured size selectors
 * into byte counts.
 */
#include <VqCore/IO/Streamer/StreamerConfiguration.h>

#include <VqCore/IO/Streamer/StreamStackEntry.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/ConfigurableStackReflection.h>

namespace VQ::IO
{
    void IStreamerStackConfig::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<IStreamerStackConfig>()->Version(1);
        }
    }

    void StreamerConfig::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            // "Stack" is the key a profile has to use for its list of stages.
            serialize->Class<StreamerConfig>()->Version(1)->Field("Stack", &StreamerConfig::m_stackConfig);
        }
    }

    namespace StreamerConfigSizes
    {
        // An ordinary value passes through, so 65536 gives 65536, while 0xFFFFFFFF with an
        // m_maxTransfer of 1048576 gives 1048576.
        u64 Resolve(u32 selector, const HardwareInformation& hardware, bool namesSizeAlignment)
        {
            switch (selector)
            {
            case MaxTransfer:
                return hardware.m_maxTransfer;
            case MemoryAlignment:
                return hardware.m_memoryAlignment;
            case SizeAlignment:
                // When namesSizeAlignment is false, 0xFFFFFFFD is taken literally as 4294967293
                // bytes.
                return namesSizeAlignment ? hardware.m_sizeAlignment : selector;
            default:
                return selector;
            }
        }
    } // namespace StreamerConfigSizes
} // namespace VQ::IO
