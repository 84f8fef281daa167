#pragma once
// The base through which a processing component binds member functions to the
// kinds of processing context it handles. While its bindings are active it is
// a processor on the call-processor bus (default priority); a context goes to
// every binding whose context type it is, and their answers are combined.

#include <SceneCore/Events/CallProcessorBus.h>

#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>

#include <functional>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneAPI::Events
{
    class CallProcessorBinder : public CallProcessorBus::Handler
    {
    public:
        VQ_RTTI(CallProcessorBinder, "{887A50B4-3FC4-4695-A88E-CA7BE931A73E}");

        ~CallProcessorBinder() override;

        //! Declares the class (version 1) to a serialize context.
        static void Reflect(VQ::ReflectContext* context);

        ProcessingResult Process(ICallContext* context) override;

    protected:
        template<class Class, class Context>
        void BindToCall(ProcessingResult (Class::*function)(Context&))
        {
            auto* self = static_cast<Class*>(this);
            m_bindings.push_back({ Context::RTTI_Type(),
                [self, function](ICallContext& context) { return (self->*function)(static_cast<Context&>(context)); } });
        }
        template<class Class, class Context>
        void BindToCall(ProcessingResult (Class::*function)(Context&) const)
        {
            auto* self = static_cast<const Class*>(this);
            m_bindings.push_back({ Context::RTTI_Type(),
                [self, function](ICallContext& context) { return (self->*function)(static_cast<Context&>(context)); } });
        }

        //! Connects to the call-processor bus.
        void ActivateBindings();
        //! Disconnects from the bus when connected.
        void DeactivateBindings();

    private:
        struct Binding
        {
            VQ::Uuid m_contextType;
            std::function<ProcessingResult(ICallContext&)> m_call;
        };
        VQStd::vector<Binding> m_bindings;
    };
} // namespace VQ::SceneAPI::Events
