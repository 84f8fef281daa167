#include <VqCore/RTTI/ChronoReflection.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>

namespace VQ
{
    namespace
    {
        constexpr u32 ModuleAttribute = 0x0c242628;
        constexpr u32 CategoryAttribute = 0x064c19c1;
        constexpr u32 DurationAttribute50AC3029 = 0x50ac3029;
        constexpr u32 ToolTipAttribute = 0xa1b95fb0;

        const char* EmptyText()
        {
            return "";
        }

        const char* DurationToolTip()
        {
            return "Represents a time interval that counts the chrono::duration<DurationType> amount of ticks";
        }

        template<class Duration>
        typename Duration::rep DurationCount(const Duration* duration)
        {
            return duration->count();
        }

        template<class Duration>
        void ReflectDuration(ReflectContext* context)
        {
            auto* behaviorContext = static_cast<BehaviorContext*>(context->RTTI_AddressOf(BehaviorContext::RTTI_Type()));
            if (!behaviorContext)
            {
                return;
            }
            auto builder = behaviorContext->Class<Duration>();
            if (!behaviorContext->IsRemovingReflection())
            {
                builder->Attribute(Script::Attributes::Scope, Script::Attributes::ScopeFlags::Common)
                    ->Attribute(ModuleAttribute, "time")
                    ->Attribute(CategoryAttribute, "Time")
                    ->Attribute(DurationAttribute50AC3029, &EmptyText)
                    ->Attribute(ToolTipAttribute, &DurationToolTip);
            }
            builder->template Constructor<>();
            builder->Method("count", &DurationCount<Duration>)
                ->Attribute(ToolTipAttribute, "Return the tick count in the representation of the duration type");
        }
    } // namespace

#define VQ_DEFINE_CHRONO_DURATION_REFLECTION(Duration, IdString)                                  \
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VQStd::chrono::Duration>)                      \
    {                                                                                            \
        static const Uuid s_id = Uuid::CreateString(IdString);                                   \
        return s_id;                                                                             \
    }                                                                                            \
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VQStd::chrono::Duration>)          \
    {                                                                                            \
        return TypeNameString("VQStd::chrono::" #Duration);                                      \
    }                                                                                            \
    void OnDemandReflection<VQStd::chrono::Duration>::Reflect(ReflectContext* context)          \
    {                                                                                            \
        ReflectDuration<VQStd::chrono::Duration>(context);                                       \
    }

    VQ_DEFINE_CHRONO_DURATION_REFLECTION(nanoseconds, "{D3A1E4B2-7C58-4F09-A6E1-3B2C5D8F0A11}")
    VQ_DEFINE_CHRONO_DURATION_REFLECTION(microseconds, "{D3A1E4B2-7C58-4F09-A6E1-3B2C5D8F0A12}")
    VQ_DEFINE_CHRONO_DURATION_REFLECTION(milliseconds, "{D3A1E4B2-7C58-4F09-A6E1-3B2C5D8F0A13}")
    VQ_DEFINE_CHRONO_DURATION_REFLECTION(seconds, "{D3A1E4B2-7C58-4F09-A6E1-3B2C5D8F0A14}")

#undef VQ_DEFINE_CHRONO_DURATION_REFLECTION
} // namespace VQ
