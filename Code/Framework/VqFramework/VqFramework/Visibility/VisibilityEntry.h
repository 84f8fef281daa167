#pragma once
// A registrant's handle in a visibility scene, embedded in the registrant's
// own record. The registrant writes the box, user data and type before each
// insert or update; the scene writes which node holds the entry and where.
// The scene keeps only a pointer: an entry must be removed before it dies.

#include <VqCore/Math/Aabb.h>
#include <VqCore/base.h>

namespace VqFramework
{
    class OctreeNode;

    //! The polymorphic base of scene nodes.
    class VisibilityNode
    {
    public:
        virtual ~VisibilityNode() = default;
    };

    struct VisibilityEntry
    {
        enum TypeFlags : VQ::u32
        {
            TYPE_None = 0,
            TYPE_Entity = 1,
            //! The renderer's cullables: the user data is a cullable record that adds draw packets,
            //! or (when this bit is set, whatever the other) visible-object user data, to the views that see it.
            DrawPacketCullable = 4,
            VisibleObjectCullable = 8,
        };

        VQ::Aabb m_boundingBox = VQ::Aabb::CreateNull();
        OctreeNode* m_node = nullptr;
        void* m_userData = nullptr;
        VQ::u32 m_indexInNode = 0;
        TypeFlags m_typeFlags = TYPE_None;
    };
} // namespace VqFramework
