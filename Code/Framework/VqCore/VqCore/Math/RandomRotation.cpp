#include <VqCore/Math/RandomRotation.h>

#include <VqCore/Math/MathApprox.h>
#include <VqCore/Math/MathUtils.h>
#include <VqCore/Math/SimpleLcgRandom.h>

#include <cmath>

namespace VQ
{
    Quaternion CreateRandomQuaternion(SimpleLcgRandom& random)
    {
        // Shoemake's subgroup algorithm: two angles uniform on the circle and a
        // split of the unit length between the two halves of the quaternion.
        const float u1 = random.GetRandomFloat();
        const float u2 = random.GetRandomFloat();
        const float u3 = random.GetRandomFloat();
        const float r1 = std::sqrt(u1);
        const float r2 = std::sqrt(1.0f - u1);
        Simd::Vec4 sines;
        Simd::Vec4 cosines;
        MathApprox::SinCos(Simd::Load(Constants::TwoPi * u2, Constants::TwoPi * u3, 0.0f, 0.0f), sines, cosines);
        return Quaternion(r1 * Simd::Get<0>(sines), r1 * Simd::Get<0>(cosines), r2 * Simd::Get<1>(sines), r2 * Simd::Get<1>(cosines));
    }
} // namespace VQ
