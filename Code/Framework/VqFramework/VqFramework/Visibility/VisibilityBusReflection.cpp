/*
 * Registers the occlusion states, the visible geometry record and their two request buses with the
 * reflection context that is passed in. The Reflect functions cast the context to the kinds they
 * handle and skip a kind whose cast fails, so one function serves both serialization and
 * scripting. Occlusion states reach Lua and come back through a pair of converters attached to the
 * enum's behavior class, while the geometry record is exposed through getters and setters on its
 * fields. Both buses take their scope, category and module from one helper.
 */
#include <VqFramework/Visibility/OcclusionBus.h>
#include <VqFramework/Visibility/VisibleGeometryBus.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Script/ScriptMarshal.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdio>
#include <new>

#include <lua.hpp>

namespace VqFramework
{
    namespace
    {
        namespace Attributes = VQ::Script::Attributes;

        // Wraps a state in a function without parameters, because the properties registered below
        // take their getter as a plain `VQ::u32 (*)()`. The state is a template argument, so each
        // one gets a function of its own.
        template<OcclusionState State>
        VQ::u32 OcclusionStateValue()
        {
            return static_cast<VQ::u32>(State);
        }

        // A state crosses into and out of scripts as its number, the value that
        // OcclusionState.Visible and OcclusionState_Visible hold, so that the
        // states a query returns, alone or in a list, compare with those names.
        void OcclusionStateToLua(lua_State* l, VQ::BehaviorArgument& argument)
        {
            // Both branches push exactly one value, so the Lua stack grows by one whether or not
            // the argument holds a state.
            if (const auto* state = static_cast<const OcclusionState*>(argument.GetValueAddress()))
            {
                lua_pushinteger(l, static_cast<lua_Integer>(*state));
            }
            else
            {
                lua_pushnil(l);
            }
        }

        // Reads a state from the Lua stack into the argument. On success m_value points at the
        // state, either in storage that was already there or in memory from `temp`; on failure the
        // argument is left as it was.
        bool OcclusionStateFromLua(
            lua_State* l, int index, VQ::BehaviorArgument& argument, VQ::BehaviorClass*, VQ::ScriptContext::StackVariableAllocator* temp)
        {
            // A failed conversion yields 0, which alone could not be told from a real zero, so
            // isInteger decides.
            int isInteger = 0;
            const lua_Integer number = lua_tointegerx(l, index, &isInteger);
            // A number that names no state is refused, as is a pointer, which has no number to point at.
            if (!isInteger || number < static_cast<lua_Integer>(OcclusionState::Unknown) || number > static_cast<lua_Integer>(OcclusionState::Visible) ||
                (argument.m_traits & VQ::BehaviorParameter::Pointer) != 0)
            {
                return false;
            }
            // The range was tested on the lua_Integer before this cast, so a number too large for
            // the enum cannot wrap round into a valid state.
            const auto state = static_cast<OcclusionState>(number);
            if (argument.m_value)
            {
                *static_cast<OcclusionState*>(argument.m_value) = state;
                return true;
            }
            // A null allocator and an allocation that fails end the same way, with no storage and
            // a refused conversion.
            void* storage = temp ? temp->allocate(sizeof(OcclusionState), alignof(OcclusionState)) : nullptr;
            if (!storage)
            {
                return false;
            }
            // The allocator hands out raw memory, so placement new starts the object there.
            // Nothing here frees it: the state lives as long as the allocator's memory does.
            argument.m_value = ::new (storage) OcclusionState(state);
            return true;
        }

        // Returns what the last Attribute call gives, so that callers can go on chaining Event
        // calls. The casts make the attributes receive a `const char*` instead of a character
        // array of the literal's length.
        template<class Builder>
        auto WithVisibilityAttributes(Builder builder)
        {
            return builder->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
                ->Attribute(Attributes::Category, static_cast<const char*>("Visibility"))
                ->Attribute(Attributes::Module, static_cast<const char*>("visibility"));
        }
    } // namespace

    void OcclusionRequests::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Enum<OcclusionState>()
                ->Value("Unknown", OcclusionState::Unknown)
                ->Value("Hidden", OcclusionState::Hidden)
                ->Value("Visible", OcclusionState::Visible);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // Pairs a script name with its getter, so that both loops below register the same
            // states from one table.
            struct Named
            {
                const char* m_name;
                VQ::u32 (*m_value)();
            };
            const Named states[] = { { "Unknown", &OcclusionStateValue<OcclusionState::Unknown> },
                { "Hidden", &OcclusionStateValue<OcclusionState::Hidden> }, { "Visible", &OcclusionStateValue<OcclusionState::Visible> } };
            auto stateClass = behavior->Class<OcclusionState>("OcclusionState");
            // Attached to the class so that bus events taking or returning this enum use the
            // converters above, whose numbers agree with the constants registered next.
            stateClass->Attribute(VQ::Script::Attributes::StackConverter, VQ::ScriptReaderWriter{ &OcclusionStateToLua, &OcclusionStateFromLua });
            for (const Named& state : states)
            {
                // The null setter leaves the constant readable only.
                stateClass->Property(state.m_name, state.m_value, nullptr)->Attribute(Attributes::ClassConstantValue, true);
            }
            for (const Named& state : states)
            {
                char name[64];
                // `%.*s` prints at most the count given before it, and 14 is the whole length of
                // "OcclusionState". Hidden gives "OcclusionState_Hidden", 21 characters; Unknown
                // and Visible give 22, which with the terminator fits easily in 64 bytes.
                std::snprintf(name, sizeof(name), "%.*s_%.*s", 14, "OcclusionState", int(std::char_traits<char>::length(state.m_name)), state.m_name);
                behavior->Property(name, state.m_value, nullptr);
            }
            WithVisibilityAttributes(behavior->EBus<OcclusionRequestBus>("OcclusionRequestBus"))
                ->Event("ClearOcclusionViewDebugInfo", &OcclusionRequests::ClearOcclusionViewDebugInfo)
                ->Event("CreateOcclusionView", &OcclusionRequests::CreateOcclusionView)
                ->Event("DestroyOcclusionView", &OcclusionRequests::DestroyOcclusionView)
                ->Event("UpdateOcclusionView", &OcclusionRequests::UpdateOcclusionView)
                ->Event("GetOcclusionViewEntityVisibility", &OcclusionRequests::GetOcclusionViewEntityVisibility)
                ->Event("GetOcclusionViewAabbVisibility", &OcclusionRequests::GetOcclusionViewAabbVisibility)
                ->Event("GetOcclusionViewAabbToAabbVisibility", &OcclusionRequests::GetOcclusionViewAabbToAabbVisibility)
                ->Event("GetOcclusionViewSphereToSphereVisibility", &OcclusionRequests::GetOcclusionViewSphereToSphereVisibility)
                ->Event("GetOcclusionViewEntityToEntityVisibility", &OcclusionRequests::GetOcclusionViewEntityToEntityVisibility);
        }
    }

    void VisibleGeometry::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The quoted names are given apart from the member pointers, so a member can be
            // renamed without changing the name it is registered under.
            serialize->Class<VisibleGeometry>()
                ->Version(0)
                ->Field("transform", &VisibleGeometry::m_transform)
                ->Field("vertices", &VisibleGeometry::m_vertices)
                ->Field("indices", &VisibleGeometry::m_indices)
                ->Field("transparent", &VisibleGeometry::m_transparent);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            using G = VisibleGeometry;
            // The unary plus turns the lambdas into plain function pointers. The getters return by
            // value, so a script that reads `vertices` or `indices` gets a copy and must assign
            // the whole list back to change the geometry.
            behavior->Class<VisibleGeometry>("VisibleGeometry")
                ->Constructor()
                ->template Constructor<const VisibleGeometry&>()
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
                ->Attribute(Attributes::Category, static_cast<const char*>("Visibility"))
                ->Attribute(Attributes::Module, static_cast<const char*>("visibility"))
                ->Property("transform", +[](const G* g) { return g->m_transform; }, +[](G* g, const VQ::Matrix4x4& v) { g->m_transform = v; })
                ->Property("vertices", +[](const G* g) { return g->m_vertices; }, +[](G* g, const VQStd::vector<float>& v) { g->m_vertices = v; })
                ->Property("indices", +[](const G* g) { return g->m_indices; }, +[](G* g, const VQStd::vector<VQ::u32>& v) { g->m_indices = v; })
                ->Property("transparent", +[](const G* g) { return g->m_transparent; }, +[](G* g, bool v) { g->m_transparent = v; });
        }
    }

    void VisibleGeometryRequests::Reflect(VQ::ReflectContext* context)
    {
        // Only scripting has something to register here. The element type of the event's container
        // is reflected by VisibleGeometry::Reflect, which this function does not call, so both
        // must be run.
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            WithVisibilityAttributes(behavior->EBus<VisibleGeometryRequestBus>("VisibleGeometryRequestBus"))
                ->Event("BuildVisibleGeometry", &VisibleGeometryRequests::BuildVisibleGeometry, "GetVisibleGeometry");
        }
    }
} // namespace VqFramework
