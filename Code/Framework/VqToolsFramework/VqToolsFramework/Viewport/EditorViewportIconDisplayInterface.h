#pragma once
// The viewport's icon drawing service, registered by the viewport in the
// interface registry: it loads the icon image of a path once and hands out the
// id under which the viewport draws it. Main thread.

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
    };
} // namespace VqToolsFramework
