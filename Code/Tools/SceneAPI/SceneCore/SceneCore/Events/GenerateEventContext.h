#pragma once
// The base of the generation stages' contexts: the scene to add generated
// content to and the platform it is generated for. Neither is owned.

#include <SceneCore/Events/CallContext.h>

namespace VQ::SceneAPI::Containers
{
    class Scene;
}

namespace VQ::SceneAPI::Events
{
    class GenerateEventBaseContext : public ICallContext
    {
    public:
        VQ_RTTI(GenerateEventBaseContext, "{D4E5F607-2839-4C4A-9B5D-6E7F8091A2C4}", ICallContext);

        GenerateEventBaseContext(Containers::Scene& scene, const char* platformIdentifier)
            : m_scene(scene)
            , m_platformIdentifier(platformIdentifier)
        {
        }

        Containers::Scene& GetScene() const { return m_scene; }
        const char* GetPlatformIdentifier() const { return m_platformIdentifier; }

    private:
        Containers::Scene& m_scene;
        const char* m_platformIdentifier;
    };
} // namespace VQ::SceneAPI::Events
