/*
 * Keeps track of the script call now running, so that an object a script kept from an earlier call
 * can be recognised and refused. Each CallScope puts its context, context type and a new
 * generation number in shared statics and restores the enclosing call's values when destroyed, so
 * nested scopes must end in reverse order of their start.
 */
#include <Lumora/RPI.Public/Material/LuaMaterialFunctorCallScope.h>

#include <Lumora/RPI.Public/Material/LuaScriptUtilities.h>

#include <VqCore/std/string/string.h>

namespace VQ::RPI::LuaMaterialFunctorAPI
{
    namespace
    {
        const void* s_liveContext = nullptr;
        VQ::Uuid s_liveContextType;
        uint64_t s_liveGeneration = 0;
        // Only grows, while s_liveGeneration falls back to the outer value: after scope 1 and a
        // finished nested scope 2, the next scope gets 3, so an object from scope 2 stays stale.
        uint64_t s_lastGeneration = 0;

        void ReportStale(const char* operation)
        {
            LuaScriptUtilities::Error(VQStd::string::format(
                "%s() was called on an object kept from an earlier call. Objects a script receives are valid only during that call.",
                operation));
        }
    } // namespace

    CallScope::CallScope(const void* context, const VQ::Uuid& contextType)
        : m_outerContext(s_liveContext)
        , m_outerContextType(s_liveContextType)
        , m_outerGeneration(s_liveGeneration)
    {
        s_liveContext = context;
        s_liveContextType = contextType;
        s_liveGeneration = ++s_lastGeneration;
    }

    CallScope::~CallScope()
    {
        s_liveContext = m_outerContext;
        s_liveContextType = m_outerContextType;
        s_liveGeneration = m_outerGeneration;
    }

    uint64_t CallScope::CurrentGeneration()
    {
        return s_liveGeneration;
    }

    bool CallScope::IsLive(uint64_t generation, const char* operation)
    {
        if (generation == s_liveGeneration)
        {
            return true;
        }
        ReportStale(operation);
        return false;
    }

    // A null context is refused first, because outside a call s_liveContext is null as well and
    // the addresses would compare equal.
    bool CallScope::IsLiveContext(const void* context, const VQ::Uuid& contextType, const char* operation)
    {
        // The address alone could be a later call's context of another class in the same stack slot.
        if (context && context == s_liveContext && contextType == s_liveContextType)
        {
            return true;
        }
        ReportStale(operation);
        return false;
    }
} // namespace VQ::RPI::LuaMaterialFunctorAPI
