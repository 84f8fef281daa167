#pragma once
// The boxes an entity visibility query collects for debug drawing.

#include <VqCore/Math/Aabb.h>

#include <vector>

namespace VqFramework
{
    struct OctreeDebug
    {
        //! Every entry of the visited nodes.
        std::vector<VQ::Aabb> m_entryBoxesInBounds;
        //! The entity entries that passed the frustum test.
        std::vector<VQ::Aabb> m_entryBoxesInFrustum;
        std::vector<VQ::Aabb> m_nodeBoxes;

        //! Keeps the storage.
        void Clear()
        {
            m_entryBoxesInBounds.clear();
            m_entryBoxesInFrustum.clear();
            m_nodeBoxes.clear();
        }
    };
} // namespace VqFramework
