#pragma once
// The handles that name physics scenes and the bodies in them: plain values,
// copied freely. A scene handle is the Crc32 of the scene's name with the
// scene's index; a body handle is the Crc32 of its scene with the body's index.

#include <VqCore/Math/Crc.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>

namespace VqPhysics
{
    using SceneHandle = VQStd::pair<VQ::Crc32, VQ::s8>;
    using SimulatedBodyHandle = VQStd::pair<VQ::Crc32, VQ::s32>;
    using JointHandle = VQStd::pair<VQ::Crc32, VQ::s32>;

    inline const SceneHandle InvalidSceneHandle{ VQ::Crc32(0u), VQ::s8(-1) };
    inline const SimulatedBodyHandle InvalidSimulatedBodyHandle{ VQ::Crc32(0u), VQ::s32(-1) };
    inline const JointHandle InvalidJointHandle{ VQ::Crc32(0u), VQ::s32(-1) };

    //! The lower-case Crc32s of the two scenes a host usually makes.
    inline constexpr const char* DefaultPhysicsSceneName = "DefaultScene";
    inline constexpr VQ::u32 DefaultPhysicsSceneId = 0xC1ADA4C7;
    inline constexpr const char* EditorPhysicsSceneName = "EditorScene";
    inline constexpr VQ::u32 EditorPhysicsSceneId = 0x6E9D0F08;
} // namespace VqPhysics
