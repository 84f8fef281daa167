#pragma once
// What the pipeline system asks of the model products at reflection, start-up
// and shutdown: the reflection of the model product classes, the handlers of
// the "Model" group, and the instance databases through which models and
// model LODs are shared (between Init and Shutdown).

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
        //! Creates the model LOD database, then the model database.
        static void Init();
        //! Destroys the model database, then the model LOD database.
        static void Shutdown();
    };
} // namespace VQ::RPI
