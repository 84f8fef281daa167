#pragma once
// The state one walk of a live object carries: the caller's callbacks, the
// access flags, the error handler (the context's own when the caller gave
// none) and the element callback that data containers call per element.

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::Serialize
{
    class EnumerateInstanceCallContext
    {
    public:
        VQ_RTTI(EnumerateInstanceCallContext, "{FCC1DB4B-72BD-4D78-9C23-C84B91589D33}")

        EnumerateInstanceCallContext(const SerializeContext::BeginElemEnumCB& beginElemCB, const SerializeContext::EndElemEnumCB& endElemCB,
            const SerializeContext* context, unsigned int accessFlags, ErrorHandler* errorHandler);
        EnumerateInstanceCallContext(const EnumerateInstanceCallContext&) = delete;
        EnumerateInstanceCallContext& operator=(const EnumerateInstanceCallContext&) = delete;
        virtual ~EnumerateInstanceCallContext() = default;

        SerializeContext::BeginElemEnumCB m_beginElemCB;
        SerializeContext::EndElemEnumCB m_endElemCB;
        unsigned int m_accessFlags;
        ErrorHandler* m_errorHandler;
        const SerializeContext* m_context;
        IDataContainer::ElementCB m_elementCallback;

    private:
        ErrorHandler m_defaultErrorHandler;
    };
} // namespace VQ::Serialize
