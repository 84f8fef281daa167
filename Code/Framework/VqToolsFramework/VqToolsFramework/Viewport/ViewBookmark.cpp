#include <VqToolsFramework/Viewport/ViewBookmark.h>

#include <VqToolsFramework/Viewport/LocalViewBookmarkComponent.h>

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework
{
    namespace
    {
        //! The bookmark list of the shared component and the bookmark files of the local one both store the record.
        bool StillStored(const VQ::SerializeContext& serialize)
        {
            return serialize.FindClassData(VQ::VqTypeInfo<EditorViewBookmarks>::Uuid()) ||
                serialize.FindClassData(LocalViewBookmarkComponent::RTTI_Type());
        }
    } // namespace

    void ViewBookmark::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        // Both bookmark components reflect the record: the second call must not add its fields again, and
        // taking one component out must leave the record to the other. Its holders go before it does.
        const bool reflected = serialize->FindClassData(VQ::VqTypeInfo<ViewBookmark>::Uuid()) != nullptr;
        if (serialize->IsRemovingReflection() ? reflected && !StillStored(*serialize) : !reflected)
        {
            if (serialize->IsRemovingReflection())
            {
                // The list the bookmark files store goes with the record it lists.
                VQ::SerializeGenericTypeInfo<VQStd::vector<ViewBookmark>>::GetGenericInfo()->Reflect(serialize);
            }
            serialize->Class<ViewBookmark>()
                ->Version(0)
                ->Field("Position", &ViewBookmark::m_position)
                ->Field("Rotation", &ViewBookmark::m_rotation);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<ViewBookmark>("ViewBookmark Data", "")
                    ->ClassElement(VQ::Crc32("EditorData"), "ViewBookmark")
                    ->Attribute(VQ::Crc32("AutoExpand"), true)
                    ->DataElement(VQ::Crc32("vector3"), &ViewBookmark::m_position, "Position", "")
                    ->DataElement(VQ::Crc32("vector3"), &ViewBookmark::m_rotation, "Rotation", "");
            }
        }
    }

    void EditorViewBookmarks::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            if (serialize->IsRemovingReflection())
            {
                serialize->Class<EditorViewBookmarks>();
                ViewBookmark::Reflect(context);
                return;
            }
            ViewBookmark::Reflect(context);
            serialize->Class<EditorViewBookmarks>()->Field("ViewBookmarks", &EditorViewBookmarks::m_viewBookmarks);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<EditorViewBookmarks>("EditorViewBookmarks", "")
                    ->ClassElement(VQ::Crc32("EditorData"), "Editor View Bookmarks")
                    ->DataElement(0, &EditorViewBookmarks::m_viewBookmarks, "View Bookmarks", "")
                    ->Attribute(VQ::Crc32("ContainerCanBeModified"), true)
                    ->Attribute(VQ::Crc32("AutoExpand"), true)
                    ->Attribute(VQ::Crc32("IndexedChildNameLabelOverride"), &EditorViewBookmarks::GetBookmarkLabel);
            }
        }
    }

    VQStd::string EditorViewBookmarks::GetBookmarkLabel(int index) const
    {
        return VQStd::string::format("View Bookmark %d", index);
    }
} // namespace VqToolsFramework
