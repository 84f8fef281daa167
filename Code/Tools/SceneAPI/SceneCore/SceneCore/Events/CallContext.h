#pragma once
// The context of one processing stage (loading, generation, export and the
// steps around them), handed by pointer to every call processor; a processor
// tells by the context's type whether it has work to do.

#include <VqCore/RTTI/RTTI.h>

namespace VQ::SceneAPI::Events
{
    class ICallContext
    {
    public:
        VQ_RTTI(ICallContext, "{A1D2E6F4-0E3C-4B4A-9A2F-2B4D66C4B1F9}");

        virtual ~ICallContext() = 0;
    };

    inline ICallContext::~ICallContext() = default;
} // namespace VQ::SceneAPI::Events
