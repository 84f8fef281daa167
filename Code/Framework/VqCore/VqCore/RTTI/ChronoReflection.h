#pragma once
// Script reflection of the standard time durations (signed 64-bit counts of
// nanoseconds, microseconds, milliseconds and seconds), run on demand when a
// reflected method mentions one of them.

#include <VqCore/RTTI/BehaviorMethodImpl.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/time.h>

namespace VQ
{
#define VQ_DECLARE_CHRONO_DURATION_TYPE_INFO(Duration)                              \
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VQStd::chrono::Duration>);         \
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VQStd::chrono::Duration>); \
    template<>                                                                      \
    struct OnDemandReflection<VQStd::chrono::Duration>                              \
    {                                                                               \
        static void Reflect(ReflectContext* context);                               \
    };

    VQ_DECLARE_CHRONO_DURATION_TYPE_INFO(nanoseconds)
    VQ_DECLARE_CHRONO_DURATION_TYPE_INFO(microseconds)
    VQ_DECLARE_CHRONO_DURATION_TYPE_INFO(milliseconds)
    VQ_DECLARE_CHRONO_DURATION_TYPE_INFO(seconds)

#undef VQ_DECLARE_CHRONO_DURATION_TYPE_INFO
} // namespace VQ
