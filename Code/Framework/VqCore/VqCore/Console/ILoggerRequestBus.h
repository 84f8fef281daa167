#pragma once
// The logger reached as a bus: one address, one handler (the process logger).

#include <VqCore/Console/ILogger.h>
#include <VqCore/EBus/EBus.h>

namespace VQ
{
    struct ILoggerRequests : EBusTraits
    {
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;
    };

    using ILoggerRequestBus = EBus<ILogger, ILoggerRequests>;
} // namespace VQ
