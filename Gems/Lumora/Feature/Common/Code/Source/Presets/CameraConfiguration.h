#pragma once
// The camera a directional light fits its shadow cascades to. The camera
// system that fills it is not part of this program; lights only take it as
// it stands.

namespace Camera
{
    struct Configuration
    {
        float m_fovRadians = 0.0f;
        float m_nearClipDistance = 0.0f;
        float m_farClipDistance = 0.0f;
        float m_frustumWidth = 0.0f;
        float m_frustumHeight = 0.0f;
    };
} // namespace Camera
