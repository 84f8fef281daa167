#pragma once
// The common base of the reflection contexts (serialize, behavior, JSON
// registration). A type's static Reflect(ReflectContext*) fills whichever
// context it is handed; with the removing-reflection flag set the same
// function takes its registrations out again.
//
// On-demand reflection: a type only mentioned by something else (a container
// instance used as a script argument, say) is reflected while at least one
// OnDemandReflectionOwner holds a share of its holder. The context keeps only
// weak references, so the last owner's release unreflects the type.
// Single-threaded: all reflection runs on the thread of the component application.

#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <deque>

namespace VQ
{
    class ReflectContext;

    using ReflectionFunctionRef = void(ReflectContext*);
    using StaticReflectionFunctionPtr = ReflectionFunctionRef*;

    class ReflectContext
    {
    public:
        VQ_RTTI(ReflectContext, "{B18D903B-7FAD-4A53-918A-3967B3198224}")

        ReflectContext() = default;
        ReflectContext(const ReflectContext&) = delete;
        ReflectContext& operator=(const ReflectContext&) = delete;
        virtual ~ReflectContext() = default;

        //! Whether the context holds a reflection of the type; the base knows none.
        virtual bool IsTypeReflected(Uuid typeId) const;

        void EnableRemoveReflection() { m_isRemoveReflection = true; }
        void DisableRemoveReflection() { m_isRemoveReflection = false; }
        bool IsRemovingReflection() const { return m_isRemoveReflection; }

        //! True once the type is queued for on-demand reflection, until its last owner is gone.
        bool IsOnDemandTypeReflected(Uuid typeId);

        //! Runs the reflections queued so far; those they queue wait for the next call.
        void ExecuteQueuedOnDemandReflections();

    private:
        friend class OnDemandReflectionOwner;

        using OnDemandHolder = VQStd::shared_ptr<ReflectionFunctionRef>;

        bool m_isRemoveReflection = false;
        VQStd::unordered_map<Uuid, VQStd::weak_ptr<ReflectionFunctionRef>> m_onDemandReflection;
        using OnDemandQueue = VQStd::vector<VQStd::pair<Uuid, StaticReflectionFunctionPtr>>;
        OnDemandQueue m_toProcessOnDemandReflection;
        //! The queues that running calls of ExecuteQueuedOnDemandReflections took; an entry not run yet keeps its
        //! function there, so a type whose last owner goes before its turn is taken off rather than undone.
        VQStd::vector<OnDemandQueue*> m_runningOnDemandQueues;
        std::deque<Uuid, VQStd::allocator_adapter<Uuid>> m_currentlyProcessingTypeIds;
    };

    //! Holds shares of on-demand reflections; destroying it releases them in order.
    class OnDemandReflectionOwner
    {
    public:
        explicit OnDemandReflectionOwner(ReflectContext& context);
        OnDemandReflectionOwner(const OnDemandReflectionOwner&) = delete;
        OnDemandReflectionOwner& operator=(const OnDemandReflectionOwner&) = delete;
        virtual ~OnDemandReflectionOwner();

        //! Records that this owner needs typeId reflected by reflectFunction.
        void AddReflectFunction(Uuid typeId, StaticReflectionFunctionPtr reflectFunction);

    private:
        VQStd::vector<VQStd::shared_ptr<ReflectionFunctionRef>> m_reflectFunctions;
        ReflectContext& m_reflectContext;
    };
} // namespace VQ
