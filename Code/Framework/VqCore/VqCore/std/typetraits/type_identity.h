#pragma once
// The tag type that carries a type through overload resolution without
// constructing it; the type-identity functions are found through it.

#include <type_traits>

namespace VQStd
{
    template<class T>
    using type_identity = std::type_identity<T>;
} // namespace VQStd
