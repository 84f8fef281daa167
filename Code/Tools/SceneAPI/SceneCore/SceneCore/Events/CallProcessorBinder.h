#pragma once
// The base through which a processing component binds member functions to the
// kinds of processing context it handles. While its bindings are active it is
// a processor on the call-processor bus (default priority). Every context goes
// to every binding, in the order they were bound, and their answers are
// combined; a binding answers Ignored for a context it does not handle.
// The binding list has no lock: change it from other threads only while no
// dispatch reaches the binder (before ActivateBindings or after
// DeactivateBindings). A binding may add bindings, or clear the list, while it
// runs; bindings added then first see the next context.

#include <SceneCore/Events/CallProcessorBus.h>

#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>

#include <memory>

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

        //! One bound function; owned by its binder.
        class Binding
        {
        public:
            virtual ~Binding() = default;
            virtual ProcessingResult Process(CallProcessorBinder* binder, ICallContext* context) = 0;
        };

        CallProcessorBinder() = default;
        CallProcessorBinder(const CallProcessorBinder&) = delete;
        CallProcessorBinder& operator=(const CallProcessorBinder&) = delete;
        //! Disconnects first, then deletes the bindings.
        ~CallProcessorBinder() override;

        //! Declares the class (version 1, no fields) to a serialize context.
        static void Reflect(VQ::ReflectContext* context);

        //! Every binding's answer, combined; Ignored without bindings.
        ProcessingResult Process(ICallContext* context) override;

    protected:
        template<class Class, class Context>
        void BindToCall(ProcessingResult (Class::*function)(Context&))
        {
            AddBinding(std::make_unique<MemberBinding<Class, Context, ProcessingResult (Class::*)(Context&)>>(function));
        }
        template<class Class, class Context>
        void BindToCall(ProcessingResult (Class::*function)(Context&) const)
        {
            AddBinding(std::make_unique<MemberBinding<const Class, Context, ProcessingResult (Class::*)(Context&) const>>(function));
        }

        //! Appends a binding; the binder owns it from now on.
        void AddBinding(std::unique_ptr<Binding> binding);
        //! Connects to the call-processor bus; does nothing when connected.
        void ActivateBindings();
        //! Disconnects from the bus; does nothing when not connected.
        void DeactivateBindings();
        //! Deletes every binding; the bus connection stays as it is.
        void ClearBindings();

    private:
        template<class Class, class Context, class Function>
        class MemberBinding : public Binding
        {
        public:
            explicit MemberBinding(Function function)
                : m_function(function)
            {
            }
            ProcessingResult Process(CallProcessorBinder* binder, ICallContext* context) override
            {
                Context* typed = VQ::RttiCast<Context>(context);
                if (!typed)
                {
                    return ProcessingResult::Ignored;
                }
                return (static_cast<Class*>(binder)->*m_function)(*typed);
            }

        private:
            Function m_function;
        };

        VQStd::vector<std::unique_ptr<Binding>> m_bindings;
        //! Counts the clears, so that a walk over the list learns that a binding cleared it.
        std::size_t m_clears = 0;
        //! Set by the innermost Process running, so that a binding destroying this binder ends the walk.
        bool* m_destroyedWhileProcessing = nullptr;
    };
} // namespace VQ::SceneAPI::Events
