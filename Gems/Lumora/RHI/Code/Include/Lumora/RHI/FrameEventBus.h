#pragma once
// The frame events of one device, addressed by the Device: the frame
// scheduler sends them, device resource pools listen to follow the frame.

#include <VqCore/EBus/EBus.h>

#include <mutex>

namespace VQ::RHI
{
    class Device;
    class FrameGraph;

    class FrameEventInterface : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        using BusIdType = const Device*;
        using MutexType = std::recursive_mutex;

        virtual ~FrameEventInterface() = default;

        //! The frame began: per-frame counters start again.
        virtual void OnFrameBegin() {}
        //! The frame graph is being compiled: pools are in use until the frame ends.
        virtual void OnFrameCompile() {}
        virtual void OnFrameEnd() {}
        //! The frame graph is compiled; its scopes are not yet recorded.
        virtual void OnFrameCompileEnd(FrameGraph& frameGraph) { (void)frameGraph; }
    };

    using FrameEventBus = EBus<FrameEventInterface>;
} // namespace VQ::RHI
