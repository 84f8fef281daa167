#pragma once
// The scene feature that draws auxiliary geometry (debug lines, shapes and
// text) for a frame. The drawing itself belongs to the feature that implements
// this interface; the renderer pipeline only finds a scene's draw queue.

#include <Lumora/RPI.Public/FeatureProcessor.h>

#include <memory>

namespace VQ::RPI
{
    class Scene;

    //! Where callers queue auxiliary geometry for one scene; its operations are the implementing feature's.
    class AuxGeomDraw
    {
    public:
        virtual ~AuxGeomDraw() = default;
    };

    using AuxGeomDrawPtr = std::shared_ptr<AuxGeomDraw>;

    class AuxGeomFeatureProcessorInterface : public FeatureProcessor
    {
    public:
        VQ_RTTI(AuxGeomFeatureProcessorInterface, "{4C2A1A36-6F0E-4B7D-9E52-7F1D3A9C2B61}", FeatureProcessor)

        //! The scene's queue for auxiliary geometry drawn this frame.
        virtual AuxGeomDrawPtr GetDrawQueue() = 0;

        //! The draw queue of the scene's aux-geom feature, or null when the scene has none; a null scene is asserted.
        static AuxGeomDrawPtr GetDrawQueueForScene(const std::shared_ptr<Scene>& scene);
        static AuxGeomDrawPtr GetDrawQueueForScene(const Scene* scene);
    };
} // namespace VQ::RPI
