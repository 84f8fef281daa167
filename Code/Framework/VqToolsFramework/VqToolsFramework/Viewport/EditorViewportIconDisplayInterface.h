#pragma once
// The viewport's icon drawing service, registered by the viewport in the
// interface registry: it loads the icon image of a path once and hands out the
// id under which the viewport draws it. Main thread.

#include <VqCore/Math/Color.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    class EditorViewportIconDisplayInterface
    {
    public:
        VQ_RTTI(EditorViewportIconDisplayInterface, "{D5190B58-2561-4F3F-B793-F1E7D454CDF2}")

        //! Ids are not 0; the viewport's own rule decides what an unreadable path gives.
        using IconId = VQ::s32;

        virtual ~EditorViewportIconDisplayInterface() = default;

        //! The id of the icon image at the path, loaded on the first request for it.
        virtual IconId GetIconIdForPath(VQStd::string_view path) = 0;

        enum class CoordinateSpace : VQ::u8
        {
            ScreenSpace = 0,
            WorldSpace = 1,
        };

        struct DrawParameters
        {
            int m_viewport = 0;
            IconId m_icon = 0;
            VQ::Color m_color = VQ::Color(1.0f, 1.0f, 1.0f, 1.0f);
            VQ::Vector3 m_position = VQ::Vector3::CreateZero();
            CoordinateSpace m_positionSpace = CoordinateSpace::WorldSpace;
            VQ::Vector2 m_size = VQ::Vector2(0.0f, 0.0f); //!< pixels
        };

        //! Draws one icon this frame.
        virtual void DrawIcon(const DrawParameters& /*drawParameters*/) {}
        //! Called once after the last icon of a frame.
        virtual void FinishedDrawingIcons() {}
    };
} // namespace VqToolsFramework
