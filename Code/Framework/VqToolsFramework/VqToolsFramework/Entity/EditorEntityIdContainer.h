#pragma once
// A list of entity ids as dragged between editor widgets ("editor/entityidlist"
// mime data). Payload: the four bytes "VQEI", the id count as a little-endian
// 32-bit number, then each id as a little-endian 64-bit number. FromBuffer
// refuses anything else, including a count that does not match the size, so a
// damaged or foreign drop never yields ids.

#include <VqCore/Component/EntityId.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    class EditorEntityIdContainer
    {
    public:
        static const char* GetMimeType() { return "editor/entityidlist"; }

        void ToBuffer(VQStd::vector<char>& buffer) const;
        //! Replaces the list; false (and the list left empty) for a payload of another form.
        bool FromBuffer(const char* data, std::size_t size);

        VQStd::vector<VQ::EntityId> m_entityIds;
    };
} // namespace VqToolsFramework
