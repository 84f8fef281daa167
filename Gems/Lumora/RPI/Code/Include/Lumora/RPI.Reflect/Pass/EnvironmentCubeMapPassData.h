#pragma once
// Where an environment cube-map pass renders its six faces from.

#include <Lumora/RPI.Reflect/Pass/PassData.h>

#include <VqCore/Math/Vector3.h>

namespace VQ::RPI
{
    struct EnvironmentCubeMapPassData : public PassData
    {
        VQ_RTTI(EnvironmentCubeMapPassData, "{B97DDC6F-1CC6-44D8-8926-042C20D66272}", PassData)
        static void Reflect(VQ::ReflectContext* context);

        ~EnvironmentCubeMapPassData() override = default;

        //! World position; the origin when a source does not give one.
        VQ::Vector3 m_position = VQ::Vector3::CreateZero();
    };
} // namespace VQ::RPI
