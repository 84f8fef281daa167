#pragma once
// How a metrics handler learns which component types it may report by their
// plain-text names; the types not listed are reported by id only.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>

namespace VqFramework
{
    class MetricsPlainTextNameRegistrationBusTraits : public VQ::EBusTraits
    {
    public:
        virtual ~MetricsPlainTextNameRegistrationBusTraits() = default;
        virtual void RegisterForNameSending(const VQStd::vector<VQ::Uuid>& typeIdsThatCanBeSentAsPlainText) = 0;
    };
    using MetricsPlainTextNameRegistrationBus = VQ::EBus<MetricsPlainTextNameRegistrationBusTraits>;
} // namespace VqFramework
