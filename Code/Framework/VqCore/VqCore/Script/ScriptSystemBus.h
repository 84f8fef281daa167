#pragma once
// The least the component application asks of the script system: a collection
// of garbage at shutdown. With no script system connected nothing happens.

#include <VqCore/EBus/EBus.h>

namespace VQ
{
    class ScriptSystemRequests : public EBusTraits
    {
    public:
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;

        virtual ~ScriptSystemRequests() = default;

        virtual void GarbageCollect() = 0;
    };

    using ScriptSystemRequestBus = EBus<ScriptSystemRequests>;
} // namespace VQ
