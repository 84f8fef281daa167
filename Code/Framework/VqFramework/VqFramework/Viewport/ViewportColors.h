#pragma once
// The colours the viewport's tools draw their axes in, so that every gizmo
// shows x, y and z alike.

#include <VqCore/Math/Color.h>

namespace VqFramework::ViewportColors
{
    inline const VQ::Color XAxisColor = VQ::Color(1.0f, 0.0f, 0.0f, 1.0f);
    inline const VQ::Color YAxisColor = VQ::Color(0.0f, 1.0f, 0.0f, 1.0f);
    inline const VQ::Color ZAxisColor = VQ::Color(0.0f, 0.0f, 1.0f, 1.0f);
} // namespace VqFramework::ViewportColors
