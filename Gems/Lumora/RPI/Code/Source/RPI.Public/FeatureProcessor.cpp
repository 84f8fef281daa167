/*
 * Connects a feature processor to its parent scene's notifications, addressed by scene id; without
 * a parent scene, or with a null id, enabling does nothing.
 */
#include <Lumora/RPI.Public/FeatureProcessor.h>
#include <Lumora/RPI.Public/Scene.h>

namespace VQ::RPI
{
    void FeatureProcessor::EnableSceneNotification()
    {
        if (m_parentScene && !m_parentScene->GetId().IsNull())
        {
            SceneNotificationBus::Handler::BusConnect(m_parentScene->GetId());
        }
    }

    void FeatureProcessor::DisableSceneNotification()
    {
        SceneNotificationBus::Handler::BusDisconnect();
    }
} // namespace VQ::RPI
