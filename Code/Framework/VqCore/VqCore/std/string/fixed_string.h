#pragma once
// The string with inline storage. Interim form; the bounded, never-allocating
// class takes its place under these names.

#include <VqCore/std/string/string.h>

#include <cstddef>

namespace VQStd
{
    template<class Element, std::size_t MaxElementCount>
    using basic_fixed_string = std::basic_string<Element>;

    template<std::size_t MaxElementCount>
    using fixed_string = basic_fixed_string<char, MaxElementCount>;
} // namespace VQStd
