#pragma once
// A cullable that a view sees as one visible object: for the culling tests
// and the renderer pipeline's benchmarks alike.

#include <Lumora/RPI.Public/Culling/CullingScene.h>

namespace RpiTest
{
    //! Makes the record a visible-object cullable of that box and sphere, in draw list 0, drawn at every
    //! screen coverage, whose entry's and level's user data are the record itself.
    inline VQ::RPI::Cullable& MakeVisibleObjectCullable(VQ::RPI::Cullable& cullable, const VQ::Aabb& box, const VQ::Sphere& sphere)
    {
        cullable.m_visibilityEntry.m_boundingBox = box;
        cullable.m_visibilityEntry.m_userData = &cullable;
        cullable.m_visibilityEntry.m_typeFlags = VqFramework::VisibilityEntry::VisibleObjectCullable;
        cullable.m_boundingSphere = sphere;
        cullable.m_boundingBox = VQ::Obb::CreateFromAabb(box);
        cullable.m_drawListMask.set(0);
        VQ::RPI::Cullable::LodData::Lod lod;
        lod.m_coverageMin = 0.0f;
        lod.m_coverageMax = 1.0f;
        lod.m_visibleObjectUserData = &cullable;
        cullable.m_lodData.m_lods.push_back(lod);
        return cullable;
    }
} // namespace RpiTest
