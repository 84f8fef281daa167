#pragma once
// The objects a functor script receives point into the stack of one Process
// call: the context wrapper, and through shader items and render-state
// objects into its configuration and the material's shaders. A script can
// keep any of them in a global past that call, and the shared script context
// hands its globals to every later script. So each script-visible operation
// first asks whether its object belongs to the call in progress; one that
// does not is reported and does nothing, instead of touching memory that is
// gone.
//
// A context wrapper opens the scope for its lifetime; objects made during it
// carry its generation. Objects made outside any scope (generation 0) stay
// usable outside any scope, which is how native code uses them directly.
// Scopes nest, restoring the outer one when they close; like the shared
// script context, they belong to one thread at a time.

#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfo.h>

#include <cstdint>

namespace VQ::RPI::LuaMaterialFunctorAPI
{
    class CallScope
    {
    public:
        //! Makes `context` the live context, under a new generation.
        template<class Context>
        explicit CallScope(const Context* context)
            : CallScope(context, VQ::VqTypeInfo<Context>::Uuid())
        {
        }
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

        //! The generation of the scope that is open, 0 when none is.
        static uint64_t CurrentGeneration();
        //! Whether an object made under `generation` may be used now; reports `operation` when not.
        static bool IsLive(uint64_t generation, const char* operation);
        //! Whether `context` is the live context wrapper, of that very class; reports `operation` when not.
        template<class Context>
        static bool IsLiveContext(const Context* context, const char* operation)
        {
            return IsLiveContext(context, VQ::VqTypeInfo<Context>::Uuid(), operation);
        }

    private:
        CallScope(const void* context, const VQ::Uuid& contextType);
        static bool IsLiveContext(const void* context, const VQ::Uuid& contextType, const char* operation);

        const void* m_outerContext = nullptr;
        VQ::Uuid m_outerContextType;
        uint64_t m_outerGeneration = 0;
    };
} // namespace VQ::RPI::LuaMaterialFunctorAPI
