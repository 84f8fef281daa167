#pragma once
// Uniformly distributed rotations from a reproducible generator.

#include <VqCore/Math/Quaternion.h>

namespace VQ
{
    class SimpleLcgRandom;

    //! A unit quaternion, uniform over all rotations; advances the generator by three draws.
    Quaternion CreateRandomQuaternion(SimpleLcgRandom& random);
} // namespace VQ
