#pragma once
// A list of component type ids, such as the components every entity of a
// kind must carry.

#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    using ComponentTypeList = VQStd::vector<Uuid>;
} // namespace VQ
