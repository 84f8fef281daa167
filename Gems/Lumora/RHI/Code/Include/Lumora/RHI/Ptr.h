#pragma once
// The counted pointers through which every hardware object is held. The
// object keeps its own count (Object::add_ref / release); the release that
// takes it to zero shuts the object down and deletes it.

#include <VqCore/std/smart_ptr/intrusive_ptr.h>

namespace VQ::RHI
{
    template<class T>
    using Ptr = VQStd::intrusive_ptr<T>;

    template<class T>
    using ConstPtr = VQStd::intrusive_ptr<const T>;
} // namespace VQ::RHI
