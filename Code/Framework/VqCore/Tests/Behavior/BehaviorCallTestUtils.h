#pragma once
// Calling behavior methods from tests with native values: each value is
// handed over by reference, and the result is read back as a value or as
// the address a reference result refers to.

#include <VqCore/RTTI/BehaviorMethodImpl.h>

#include <gtest/gtest.h>

namespace VqBehaviorTest
{
    template<class... Values>
    struct BehaviorArgs
    {
        explicit BehaviorArgs(Values&... values)
        {
            int i = 0;
            ((m_arguments[i].Set(VQ::Internal::DescribeBehaviorParameter<Values&>()), m_arguments[i].m_value = &values, ++i), ...);
        }
        VQStd::span<VQ::BehaviorArgument> Span() { return VQStd::span<VQ::BehaviorArgument>(m_arguments, sizeof...(Values)); }
        VQ::BehaviorArgument m_arguments[sizeof...(Values) + 1];
    };

    //! The value result of the call; the call must succeed.
    template<class R, class... Values>
    R CallForValue(const VQ::BehaviorMethod* method, Values&... values)
    {
        R result{};
        EXPECT_NE(method, nullptr);
        if (!method)
        {
            return result;
        }
        BehaviorArgs<Values...> arguments(values...);
        VQ::BehaviorArgument slot;
        slot.Set(VQ::Internal::DescribeBehaviorParameter<R>());
        slot.m_value = &result;
        EXPECT_TRUE(method->Call(arguments.Span(), &slot)) << method->m_name.c_str();
        return result;
    }

    //! The address a reference result refers to; null when the call failed.
    template<class R, class... Values>
    R* CallForReference(const VQ::BehaviorMethod* method, Values&... values)
    {
        BehaviorArgs<Values...> arguments(values...);
        VQ::BehaviorArgument slot;
        slot.Set(VQ::Internal::DescribeBehaviorParameter<R&>());
        return method && method->Call(arguments.Span(), &slot) ? static_cast<R*>(slot.m_value) : nullptr;
    }

    template<class... Values>
    bool CallWithoutResult(const VQ::BehaviorMethod* method, Values&... values)
    {
        BehaviorArgs<Values...> arguments(values...);
        return method && method->Call(arguments.Span());
    }
} // namespace VqBehaviorTest
