#pragma once
// The registry that finds metrics loggers by id. Loggers handed over by
// unique pointer are owned by the factory; loggers registered by reference
// stay the caller's. The process-wide factory is reached through
// VQ::Interface<IEventLoggerFactory>.

#include <VqCore/Metrics/IEventLogger.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VQ::Metrics
{
    class IEventLoggerFactory
    {
    public:
        VQ_RTTI(IEventLoggerFactory, "{3E98C565-3A1E-460E-B692-4FAE783952CC}")

        using VisitEventLoggerCallback = VQStd::function<bool(IEventLogger&)>;
        using RegisterOutcome = Outcome<void, std::unique_ptr<IEventLogger>>;

        virtual ~IEventLoggerFactory() = default;

        //! Calls the visitor in id order until it answers false; it must not call back into the factory.
        virtual void VisitEventLoggers(const VisitEventLoggerCallback& visitor) const = 0;
        //! On failure the logger comes back to the caller undeleted.
        virtual RegisterOutcome RegisterEventLogger(EventLoggerId loggerId, std::unique_ptr<IEventLogger> logger) = 0;
        virtual bool RegisterEventLogger(EventLoggerId loggerId, IEventLogger& logger) = 0;
        virtual bool UnregisterEventLogger(EventLoggerId loggerId) = 0;
        //! The pointer is only as good as the registration: a parallel unregister may free the logger.
        virtual IEventLogger* FindEventLogger(EventLoggerId loggerId) const = 0;
        //! Runs use on the logger of the id while holding a pin on it: an unregister meanwhile neither frees the
        //! logger under it nor, for a logger registered by reference, returns before the use ends. False (use not
        //! run) when the id has no logger. A plain function and context, so that recording allocates nothing.
        using UseEventLoggerFunction = void (*)(IEventLogger& logger, void* context);
        virtual bool UseEventLogger(EventLoggerId loggerId, UseEventLoggerFunction use, void* context) const = 0;
        virtual bool IsRegistered(EventLoggerId loggerId) const = 0;
    };
} // namespace VQ::Metrics
