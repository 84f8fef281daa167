#pragma once
// Small reflected types shared by the behavior tests: a class with two bases,
// the second at a non-zero offset, and an enumeration over a 16-bit integer.

#include <VqCore/RTTI/RTTI.h>

namespace VqBehaviorTest
{
    struct BaseA
    {
        VQ_RTTI(BaseA, "{0B7F1E52-3C1D-4A7E-9E21-7D0C4B3A1F01}")
        virtual ~BaseA() = default;
        int m_a = 1;
    };

    struct BaseB
    {
        VQ_RTTI(BaseB, "{0B7F1E52-3C1D-4A7E-9E21-7D0C4B3A1F02}")
        virtual ~BaseB() = default;
        int m_b = 2;
    };

    struct Derived : BaseA, BaseB
    {
        VQ_RTTI(Derived, "{0B7F1E52-3C1D-4A7E-9E21-7D0C4B3A1F03}", BaseA, BaseB)
        int m_d = 3;
    };

    struct Unrelated
    {
        VQ_RTTI(Unrelated, "{0B7F1E52-3C1D-4A7E-9E21-7D0C4B3A1F04}")
        virtual ~Unrelated() = default;
    };

    enum class Small : unsigned short
    {
        One = 1,
    };
} // namespace VqBehaviorTest

namespace VQ
{
    inline Uuid GetZenoTypeId(Adl, VQStd::type_identity<VqBehaviorTest::Small>)
    {
        return Uuid::CreateString("{0B7F1E52-3C1D-4A7E-9E21-7D0C4B3A1F05}");
    }
    inline TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VqBehaviorTest::Small>)
    {
        return TypeNameString("Small");
    }
} // namespace VQ
