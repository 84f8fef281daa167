#pragma once
// The description of a stream stack: a profile (StreamerConfig) lists stage
// configurations from the bottom of the stack up; each configuration turns
// itself, with the machine's IO hardware information, into a stage on top of
// the stages built before it. Stages of other subsystems join by deriving
// their own configuration from IStreamerStackConfig and reflecting it.

#include <VqCore/IO/HardwareInformation.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/Settings/ConfigurableStack.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::IO
{
    class StreamStackEntry;

    class IStreamerStackConfig
    {
    public:
        VQ_RTTI(VQ::IO::IStreamerStackConfig, "{97266736-E55E-4BF4-9E4A-9D5A9FF4D230}");
        VQ_CLASS_ALLOCATOR(IStreamerStackConfig, SystemAllocator);

        virtual ~IStreamerStackConfig() = default;
        //! The new stage, whose next stage is parent; null discards what was built so far.
        virtual VQStd::shared_ptr<StreamStackEntry> AddStreamStackEntry(const HardwareInformation& hardware,
                                                                        VQStd::shared_ptr<StreamStackEntry> parent) = 0;

        static void Reflect(ReflectContext* context);
    };

    class StreamerConfig
    {
    public:
        VQ_RTTI(VQ::IO::StreamerConfig, "{B20540CB-A75C-45F9-A891-7ABFD9192E9F}");
        VQ_CLASS_ALLOCATOR(StreamerConfig, SystemAllocator);

        virtual ~StreamerConfig() = default;

        static void Reflect(ReflectContext* context);

        ConfigurableStack<IStreamerStackConfig> m_stackConfig;
    };

    namespace StreamerConfigSizes
    {
        //! Values at the top of the range name a hardware size; any other is a byte count.
        inline constexpr u32 MaxTransfer = 0xFFFFFFFF;
        inline constexpr u32 MemoryAlignment = 0xFFFFFFFE;
        inline constexpr u32 SizeAlignment = 0xFFFFFFFD;

        //! The byte count a size selector stands for; SizeAlignment is a byte count where it is not named.
        u64 Resolve(u32 selector, const HardwareInformation& hardware, bool namesSizeAlignment);
    } // namespace StreamerConfigSizes
} // namespace VQ::IO
