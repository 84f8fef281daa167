#pragma once
// Script properties that read and write one data member directly:
//   behavior->Class<T>("T")->Property("name", &BehaviorMember<&T::m_name>::Get, &BehaviorMember<&T::m_name>::Set);

namespace VQ::RPI
{
    template<auto Member>
    struct BehaviorMember;

    template<class C, class T, T C::*Member>
    struct BehaviorMember<Member>
    {
        static T Get(const C* object) { return object->*Member; }
        static void Set(C* object, const T& value) { object->*Member = value; }
    };
} // namespace VQ::RPI
