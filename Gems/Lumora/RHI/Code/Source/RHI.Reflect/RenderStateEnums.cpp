/*
 * Publishes the render and sampler state enums to a reflection context, working from one constant
 * table of names and values per enum. The two entry points hand each table to a shared template,
 * which asks what kind of context it was given. A serialize context takes the values in a runtime
 * loop, while a behavior context takes them as template arguments and so needs an index sequence
 * unpacked at compile time. A context of neither kind is left untouched.
 */
#include <Lumora/RHI.Reflect/RenderStateEnums.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdio>
#include <iterator>
#include <utility>

namespace VQ::RHI
{
    namespace
    {
        // Every state enum numbers its members from 0 in list order, so a
        // member's index is its value; the behavior context needs the values
        // as template arguments.
        template<class E, std::size_t N, std::size_t... Index>
        void ReflectBehaviorMembers(VQ::BehaviorContext& behavior, const EnumMember (&members)[N], std::index_sequence<Index...>)
        {
            const std::string_view enumName = VQ::VqTypeInfo<E>::Name();
            auto enumClass = behavior.Class<E>();
            (
                [&]
                {
                    // Index is a constant expression, unlike members[Index].m_value read through a
                    // function parameter, so it can become the template argument of Enum.
                    constexpr E value = static_cast<E>(Index);
                    const std::string_view memberName = members[Index].m_name;
                    // The global name joins type and member name with an underscore. snprintf cuts
                    // a longer result to 127 characters and still terminates it.
                    char globalName[128];
                    std::snprintf(globalName, sizeof globalName, "%.*s_%.*s", static_cast<int>(enumName.size()), enumName.data(),
                        static_cast<int>(memberName.size()), memberName.data());
                    behavior.Enum<value>(globalName);
                    // A string_view need not end in a null, so the name is copied into a string
                    // before c_str() is taken.
                    const std::string ownName(memberName);
                    enumClass->template Enum<value>(ownName.c_str())->Attribute(VQ::Script::Attributes::ClassConstantValue, true);
                }(),
                ...);
        }

        template<class E, std::size_t N>
        void ReflectStateEnum(VQ::ReflectContext* context, const EnumMember (&members)[N])
        {
            if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                auto builder = serializeContext->Enum<E>();
                for (const EnumMember& member : members)
                {
                    const std::string name(member.m_name);
                    builder->Value(name.c_str(), static_cast<E>(member.m_value));
                }
            }
            else if (auto* behaviorContext = VQ::RttiCast<VQ::BehaviorContext>(context))
            {
                ReflectBehaviorMembers<E>(*behaviorContext, members, std::make_index_sequence<N>());
            }
        }
    } // namespace

    void ReflectRenderStateEnums(VQ::ReflectContext* context)
    {
        // A null context ends the call before any cast is tried.
        if (!context)
        {
            return;
        }
        ReflectStateEnum<CullMode>(context, CullModeMembers);
        ReflectStateEnum<FillMode>(context, FillModeMembers);
        ReflectStateEnum<DepthWriteMask>(context, DepthWriteMaskMembers);
        ReflectStateEnum<StencilOp>(context, StencilOpMembers);
        ReflectStateEnum<BlendFactor>(context, BlendFactorMembers);
        ReflectStateEnum<BlendOp>(context, BlendOpMembers);
    }

    void ReflectSamplerStateEnums(VQ::ReflectContext* context)
    {
        if (!context)
        {
            return;
        }
        ReflectStateEnum<FilterMode>(context, FilterModeMembers);
        ReflectStateEnum<ReductionType>(context, ReductionTypeMembers);
        ReflectStateEnum<AddressMode>(context, AddressModeMembers);
        ReflectStateEnum<ComparisonFunc>(context, ComparisonFuncMembers);
        ReflectStateEnum<BorderColor>(context, BorderColorMembers);
    }
} // namespace VQ::RHI
