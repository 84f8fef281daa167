#pragma once
// The viewport camera as plain data. World space is right-handed with Z up;
// Side x Forward = Up. The orthographic flag is kept and serialized, but every
// projection made from a state is perspective.

#include <VqFramework/Viewport/ScreenGeometry.h>

#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/TypeInfo.h>

namespace VQ
{
    class SerializeContext;
}

namespace VqFramework
{
    struct CameraState
    {
        VQ_TYPE_INFO(CameraState, "{D309D934-044C-4BA8-91F1-EA3A45177A52}")
        static void Reflect(VQ::SerializeContext& context);

        VQ::Vector3 m_position = VQ::Vector3::CreateZero();
        VQ::Vector3 m_forward = VQ::Vector3::CreateAxisY();
        VQ::Vector3 m_side = VQ::Vector3::CreateAxisX();
        VQ::Vector3 m_up = VQ::Vector3::CreateAxisZ();
        ScreenSize m_viewportSize;
        float m_nearClip = 0.01f;
        float m_farClip = 100.0f;
        float m_fovOrZoom = 0.0f;
        bool m_orthographic = false;
    };
} // namespace VqFramework
