/*
 * Fixes a scene's id at construction; names differing only in letter case share one.
 */
#include <VqFramework/Physics/PhysicsScene.h>

namespace VqPhysics
{
    Scene::Scene(const SceneConfiguration& configuration)
        : m_id(configuration.m_sceneName.empty() ? VQ::Crc32(0u) : VQ::Crc32(configuration.m_sceneName.c_str(), configuration.m_sceneName.size(), true))
    {
    }
} // namespace VqPhysics
