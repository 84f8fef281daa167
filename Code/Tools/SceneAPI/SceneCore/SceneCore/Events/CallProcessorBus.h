#pragma once
// The bus through which every processing stage of a scene import reaches its
// processors. Process sends one context to every connected processor in
// ascending order of their one-byte priority (equal priorities in connection
// order) and folds their answers into one result. The bus holds its recursive
// mutex for the whole of a dispatch, so a processor may dispatch again from
// inside Process and dispatches from several threads run one after another.
// A handler's place is fixed when it connects.

#include <SceneCore/Events/CallContext.h>
#include <SceneCore/Events/ProcessingResult.h>

#include <VqCore/EBus/EBus.h>

#include <mutex>

namespace VQ::SceneAPI::Events
{
    class CallProcessor : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::u8 DefaultPriority = 128;

        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::MultipleOrdered;
        using MutexType = std::recursive_mutex;

        struct HandlerOrderCompare
        {
            bool operator()(const CallProcessor* left, const CallProcessor* right) const { return left->Compare(right); }
        };

        virtual ~CallProcessor() = default;

        virtual ProcessingResult Process(ICallContext* context) = 0;
        virtual VQ::u8 GetPriority() const { return DefaultPriority; }

        //! Whether this processor runs before the other: its priority is lower.
        //! A null other is reported and runs after.
        bool Compare(const CallProcessor* other) const;
    };

    using CallProcessorBus = VQ::EBus<CallProcessor>;

    //! Runs one stage: every processor's answer to the context, combined; Ignored without processors.
    ProcessingResult Process(ICallContext& context);
} // namespace VQ::SceneAPI::Events
