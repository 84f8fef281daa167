#pragma once
// What the pipeline system asks of the model products at reflection and
// start-up: the reflection of the model product classes and the handlers of
// the "Model" group.

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class ModelSystem
    {
    public:
        static void Reflect(VQ::ReflectContext* context);
        //! Appends the four handlers of the model products, each registered with the asset manager.
        static void GetAssetHandlers(VQStd::vector<std::unique_ptr<Data::AssetHandler>>& assetHandlers);
    };
} // namespace VQ::RPI
