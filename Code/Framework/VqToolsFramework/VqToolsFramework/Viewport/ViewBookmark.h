#pragma once
// A saved camera placement: where the camera stood and its Euler angles in
// degrees. Bookmarks the editor makes by itself are all zero. Also the list
// of bookmarks a prefab keeps, wrapped so the inspector labels its elements.

#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    struct ViewBookmark
    {
        VQ_TYPE_INFO(ViewBookmark, "{9D6601B9-922F-4E90-BEB2-4D3D709DADD7}")

        static void Reflect(VQ::ReflectContext* context);

        //! JSON, in which bookmarks are saved, has no form for an infinity or a NaN.
        bool IsFinite() const { return m_position.IsFinite() && m_rotation.IsFinite(); }

        VQ::Vector3 m_position = VQ::Vector3::CreateZero();
        //! Euler angles x, y, z in degrees.
        VQ::Vector3 m_rotation = VQ::Vector3::CreateZero();
    };

    class EditorViewBookmarks
    {
    public:
        VQ_TYPE_INFO(EditorViewBookmarks, "{EA0B8FF9-F706-4115-8226-E3F54F1EE8A1}")

        static void Reflect(VQ::ReflectContext* context);

        //! "View Bookmark %d" of the index: labels count from zero.
        VQStd::string GetBookmarkLabel(int index) const;

        VQStd::vector<ViewBookmark> m_viewBookmarks;
    };
} // namespace VqToolsFramework
