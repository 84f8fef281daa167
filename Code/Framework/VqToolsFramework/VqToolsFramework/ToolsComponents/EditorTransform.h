#pragma once
// The editable local transform of an editor entity, as the inspector shows it:
// a translation in metres, Euler angles in degrees and a uniform scale, all
// relative to the parent. The per-axis scale is an older form that is kept,
// saved and copied, but no transform is computed from it. While locked, the
// inspector shows translation, rotation and uniform scale read-only.

#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/RTTI.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::Components
{
    class EditorTransform
    {
    public:
        VQ_TYPE_INFO(EditorTransform, "{B02B7063-D238-4F40-A724-405F7A6D68CB}")

        //! Version 3; data of version 2 or lower gains a uniform scale, the largest of its per-axis scale.
        static void Reflect(VQ::ReflectContext* context);

        VQ::Vector3 m_translate = VQ::Vector3::CreateZero();
        VQ::Vector3 m_scale = VQ::Vector3::CreateOne();
        float m_uniformScale = 1.0f;
        VQ::Vector3 m_rotate = VQ::Vector3::CreateZero();
        bool m_locked = false;
    };
} // namespace VqToolsFramework::Components
