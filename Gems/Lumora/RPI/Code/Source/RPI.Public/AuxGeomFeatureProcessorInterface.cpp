/*
 * Gets a scene's draw queue from its feature processor; the shared-pointer overload takes no
 * ownership and forwards to the raw-pointer one.
 */
#include <Lumora/RPI.Public/AuxGeomFeatureProcessorInterface.h>

#include <Lumora/RPI.Public/Scene.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    AuxGeomDrawPtr AuxGeomFeatureProcessorInterface::GetDrawQueueForScene(const std::shared_ptr<Scene>& scene)
    {
        return GetDrawQueueForScene(scene.get());
    }

    AuxGeomDrawPtr AuxGeomFeatureProcessorInterface::GetDrawQueueForScene(const Scene* scene)
    {
        VQ_Assert(scene, "invalid scene pointer");
        // Still needed where the assert does not halt, since the scene is dereferenced next.
        if (!scene)
        {
            return nullptr;
        }
        auto* featureProcessor = scene->GetFeatureProcessor<AuxGeomFeatureProcessorInterface>();
        // Null also means the scene lacks this processor, so callers must check.
        return featureProcessor ? featureProcessor->GetDrawQueue() : nullptr;
    }
} // namespace VQ::RPI
