#pragma once
// Serialize reflection of a component class that stores nothing beyond its
// component base. Included by component sources only: it pulls in the
// serialize context.

#include <VqCore/Component/Component.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    template<class T>
    void ReflectComponentWithoutFields(ReflectContext* context, unsigned int version = 0)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<T, Component>()->Version(version);
        }
    }
} // namespace VQ
