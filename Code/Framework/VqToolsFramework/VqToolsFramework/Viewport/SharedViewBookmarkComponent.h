#pragma once
// Keeps a list of view bookmarks inside a prefab; an entity holds at most one.
// Indices outside the list are refused, never clamped.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/Viewport/ViewBookmark.h>

namespace VqToolsFramework
{
    class SharedViewBookmarkComponent : public Components::EditorComponentBase
    {
    public:
        VQ_EDITOR_COMPONENT(SharedViewBookmarkComponent, "{6959832F-9382-4C7D-83AC-380DA9F138DE}", Components::EditorComponentBase)

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);

        //! A copy; empty outside the list.
        VQStd::optional<ViewBookmark> GetBookmarkAtIndex(int index) const;
        //! A bookmark whose position or rotation is not finite is refused with a warning.
        void AddBookmark(ViewBookmark viewBookmark);
        //! Later bookmarks move down one place; false outside the list.
        bool RemoveBookmarkAtIndex(int index);
        //! False outside the list and for a bookmark that is not finite.
        bool ModifyBookmarkAtIndex(int index, const ViewBookmark& viewBookmark);

    private:
        bool InRange(int index) const { return index >= 0 && static_cast<size_t>(index) < m_viewBookmarks.m_viewBookmarks.size(); }

        EditorViewBookmarks m_viewBookmarks;
    };
} // namespace VqToolsFramework
