/*
 * Ties one Intersector to each activation: Activate asks the bus for the game context's id and
 * builds the intersector on it, and Deactivate destroys it, which disconnects its buses and takes
 * it out of the scene.
 */
#include <VqFramework/Render/GameIntersectorComponent.h>

#include <VqFramework/Entity/GameEntityContextBus.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework::RenderGeometry
{
    namespace
    {
        constexpr VQ::u32 GameEntityContextService = 0xA6F2C885; // Crc32 of "gameentitycontextservice"
    } // namespace

    void GameIntersectorComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<GameIntersectorComponent, VQ::Component>()->Version(0);
        }
    }

    void GameIntersectorComponent::GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent)
    {
        dependent.push_back(VQ::Crc32(GameEntityContextService));
    }

    void GameIntersectorComponent::Activate()
    {
        if (m_intersector)
        {
            return; // active: a new intersector would know none of the entities connected so far
        }
        EntityContextId contextId = EntityContextId::CreateNull();
        GameEntityContextRequestBus::BroadcastResult(contextId, &GameEntityContextRequests::GetGameContextId);
        // The constructor connects under this id once, so a context that appears later is picked
        // up only after Deactivate and a new Activate.
        m_intersector = std::make_unique<Intersector>(contextId);
    }

    void GameIntersectorComponent::Deactivate()
    {
        // This may happen inside a ray's own callback: the destructor marks every running
        // RayGuard, and RayIntersect then returns without touching members.
        m_intersector.reset();
    }
} // namespace VqFramework::RenderGeometry
