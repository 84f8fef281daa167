#pragma once
// A non-owning view of a contiguous range: the standard span under the
// container layer's name.

#include <span>

namespace VQStd
{
    using std::span;
} // namespace VQStd
