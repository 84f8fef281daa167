#pragma once
// Shared ownership of stages and layers. Counted pointers keep an object alive;
// handles observe one without keeping it.

#include <memory>

namespace pxr
{
    template <class T>
    using TfRefPtr = std::shared_ptr<T>;
    template <class T>
    using TfWeakPtr = std::weak_ptr<T>;
} // namespace pxr
