/*
 * Registers the component's stored file name for saving and for the property editor, together with
 * the bookmark types that the loader passes to the settings registry by type id.
 */
#include <VqToolsFramework/Viewport/LocalViewBookmarkComponent.h>

#include <VqToolsFramework/Viewport/ViewBookmark.h>

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework
{
    void LocalViewBookmarkComponent::Reflect(VQ::ReflectContext* context)
    {
        // For a context of another kind the cast gives null and nothing is registered.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            if (serialize->IsRemovingReflection())
            {
                // Itself first: the record goes only once neither component stores it.
                serialize->Class<LocalViewBookmarkComponent, Components::EditorComponentBase>();
                ViewBookmark::Reflect(context);
                return;
            }
            ViewBookmark::Reflect(context);
            // No field below has this list type, so it is registered by itself; the loader hands
            // whole lists to SetObject under its id.
            VQ::SerializeGenericTypeInfo<VQStd::vector<ViewBookmark>>::GetGenericInfo()->Reflect(serialize);
            // Saved levels hold the name under this exact key. If it changed, the name would load
            // empty and the loader would generate a new file, leaving the old bookmarks behind.
            serialize->Class<LocalViewBookmarkComponent, Components::EditorComponentBase>()
                ->Version(1)
                ->Field("LocalBookmarkFileName", &LocalViewBookmarkComponent::m_localBookmarksFileName);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                // Not addable by the user, since the loader creates the component on demand.
                edit->Class<LocalViewBookmarkComponent>("Local View Bookmark Component",
                        "The Local View Bookmark Component allows the user to store bookmarks in a custom setreg file.")
                    ->ClassElement(VQ::Crc32("EditorData"), "Local View Bookmarks")
                    ->Attribute(VQ::Crc32("AddableByUser"), false)
                    ->Attribute(VQ::Crc32("RemoveableByUser"), false)
                    ->Attribute(VQ::Crc32("AppearsInAddComponentMenu"), VQ::Crc32("level"))
                    ->Attribute(VQ::Crc32("Category"), "View Bookmarks")
                    ->Attribute(VQ::Crc32("AutoExpand"), true)
                    ->DataElement(0, &LocalViewBookmarkComponent::m_localBookmarksFileName, "Local Bookmarks File Name", "");
            }
        }
    }
} // namespace VqToolsFramework
