/*
 * Holds the prefab's bookmark list and guards access to it: reading, replacing and removing go
 * through the InRange check, and adding and replacing go through Storable. Reflect registers the
 * list type and then the component, whose single field carries the list into the saved data. The
 * service functions keep a second such component off the same entity. Refusals leave the list
 * untouched and come back as false or an empty optional, except from AddBookmark, which returns
 * nothing.
 */
#include <VqToolsFramework/Viewport/SharedViewBookmarkComponent.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework
{
    namespace
    {
        // The shared view bookmark service: one list per entity.
        const VQ::Crc32 SharedViewBookmarkService(0x64644B77u);
    } // namespace

    void SharedViewBookmarkComponent::Reflect(VQ::ReflectContext* context)
    {
        // The list type has to be known before the component field that holds it. While reflection
        // is being removed, this call takes the list type out, and the bookmark record too once
        // neither holder is left.
        EditorViewBookmarks::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SharedViewBookmarkComponent, Components::EditorComponentBase>()
                ->Version(0)
                ->Field("ViewBookmarks", &SharedViewBookmarkComponent::m_viewBookmarks);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<SharedViewBookmarkComponent>(
                        "Shared View Bookmark Component", "The ViewBookmark Component allows to store bookmarks for a prefab")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->Attribute(VQ::Crc32("AddableByUser"), false)
                    ->Attribute(VQ::Crc32("Category"), "View Bookmarks")
                    ->Attribute(VQ::Crc32("AutoExpand"), true)
                    ->DataElement(0, &SharedViewBookmarkComponent::m_viewBookmarks, "ViewBookmarks", "ViewBookmarks")
                    ->Attribute(VQ::Crc32("AutoExpand"), false);
            }
        }
    }

    void SharedViewBookmarkComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(SharedViewBookmarkService);
    }

    void SharedViewBookmarkComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // Clashing with the very service it provides is what limits an entity to one of these
        // components.
        incompatible.push_back(SharedViewBookmarkService);
    }

    VQStd::optional<ViewBookmark> SharedViewBookmarkComponent::GetBookmarkAtIndex(int index) const
    {
        if (!InRange(index))
        {
            return std::nullopt;
        }
        // The cast is sound only after InRange: -1 would turn into a huge unsigned index. With
        // three bookmarks, 2 returns the last one, while 3 and -1 return empty.
        return m_viewBookmarks.m_viewBookmarks[static_cast<size_t>(index)];
    }

    namespace
    {
        //! The list is saved with the prefab as JSON, which has no form for an infinity or a NaN: the serializer
        //! writes an empty object in the place of the vector, and the bookmark comes back at the origin.
        bool Storable(const ViewBookmark& bookmark)
        {
            if (bookmark.IsFinite())
            {
                return true;
            }
            VQ_Warning("ViewBookmark", false, "A view bookmark whose position or rotation is not finite is refused; the list keeps what it held.");
            return false;
        }
    } // namespace

    void SharedViewBookmarkComponent::AddBookmark(ViewBookmark viewBookmark)
    {
        if (Storable(viewBookmark))
        {
            m_viewBookmarks.m_viewBookmarks.push_back(std::move(viewBookmark));
        }
    }

    bool SharedViewBookmarkComponent::RemoveBookmarkAtIndex(int index)
    {
        if (!InRange(index))
        {
            return false;
        }
        // Indices held by callers go stale here: removing 0 from three bookmarks turns 1 into 0
        // and 2 into 1.
        m_viewBookmarks.m_viewBookmarks.erase(m_viewBookmarks.m_viewBookmarks.begin() + index);
        return true;
    }

    bool SharedViewBookmarkComponent::ModifyBookmarkAtIndex(int index, const ViewBookmark& viewBookmark)
    {
        // The index is tested first, so a bad index returns false without the warning that
        // Storable raises for a bookmark that is not finite.
        if (!InRange(index) || !Storable(viewBookmark))
        {
            return false;
        }
        m_viewBookmarks.m_viewBookmarks[static_cast<size_t>(index)] = viewBookmark;
        return true;
    }
} // namespace VqToolsFramework
