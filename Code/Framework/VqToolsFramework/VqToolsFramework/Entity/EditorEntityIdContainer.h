#pragma once
// A list of entity ids as dragged between editor widgets, under the mime type
// "editor/entityidlist": a binary object stream of this container (its type id,
// the one field "m_entityIds"), written and read with the serialize context the
// component application hands out. FromBuffer refuses bytes that hold no such
// object and then keeps the list it had, so a damaged or foreign drop never
// yields ids.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <QString>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    class EditorEntityIdContainer
    {
    public:
        VQ_TYPE_INFO(EditorEntityIdContainer, "{22F4C72A-8ADD-49B3-884C-30C7F254AAC6}")
        VQ_CLASS_ALLOCATOR(EditorEntityIdContainer, VQ::SystemAllocator)

        //! "editor/entityidlist", made once.
        static const QString& GetMimeType();

        static void Reflect(VQ::ReflectContext* context);

        //! Replaces the buffer's bytes by this container's stream; false when it could not be written.
        bool ToBuffer(VQStd::vector<char>& buffer) const;
        //! Replaces the list by the one read from the bytes; false, with the list unchanged, for bytes that hold none.
        bool FromBuffer(const char* data, std::size_t size);
        bool FromBuffer(const VQStd::vector<char>& buffer);

        EntityIdList m_entityIds;
    };
} // namespace VqToolsFramework
