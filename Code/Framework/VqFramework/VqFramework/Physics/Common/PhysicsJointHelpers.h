#pragma once
// What a simulation back end offers for drawing joints: the geometry of a
// joint's limits, appended to reusable buffers. Found through
// VQ::Interface<JointHelpersInterface>; no back end is part of this program.

#include <VqFramework/Physics/Configuration/JointConfiguration.h>

#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

namespace VqPhysics
{
    class JointHelpersInterface
    {
    public:
        VQ_RTTI(VqPhysics::JointHelpersInterface, "{3F7D2A90-58C4-4E61-9B0A-7C2E4D15F8B6}");

        virtual ~JointHelpersInterface() = default;

        //! Appends the joint's limit geometry: vertices and indices, and two line points with one validity
        //! entry per line.
        virtual void BuildJointLimitVisualization(const JointConfiguration& configuration, const VQ::Quaternion& parentRotation,
            const VQ::Quaternion& childRotation, float scale, VQ::u32 angularSubdivisions, VQ::u32 radialSubdivisions,
            VQStd::vector<VQ::Vector3>& vertexBuffer, VQStd::vector<VQ::u32>& indexBuffer, VQStd::vector<VQ::Vector3>& lineBuffer,
            VQStd::vector<bool>& lineValidityBuffer) = 0;
    };
} // namespace VqPhysics
