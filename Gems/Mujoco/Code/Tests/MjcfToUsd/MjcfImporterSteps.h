#pragma once
// The writer tests' way into single conversion steps of the model object,
// which ConvertToUsdStage otherwise runs in their order: a test parses a
// few lines of MJCF, gives the object the stage it writes into, and runs the
// one step whose prims it checks.

#include <Importer/MjcfToUsd/MjcfImporter.h>

#include <utility>

namespace mujoco
{
    class MJCFImporterSteps
    {
    public:
        explicit MJCFImporterSteps(MJCFImporter& importer)
            : m_importer(importer)
        {
        }

        //! The stage the steps write into, for an object built before its stage.
        void setStage(pxr::UsdStageWeakPtr stage) { m_importer.m_stage = std::move(stage); }
        //! What the steps keep between them, for a test that starts where an earlier step left it.
        MJCFConversionState& conversion() { return m_importer.m_conversion; }
        //! The model, for a test whose step needs records no model file gives the reader.
        MJCFModel& model() { return m_importer.m_model; }

#define VQ_MJCF_IMPORTER_STEP(step)                                                                                                        \
    template<typename... Arguments>                                                                                                         \
    decltype(auto) step(Arguments&&... arguments)                                                                                           \
    {                                                                                                                                      \
        return m_importer.step(std::forward<Arguments>(arguments)...);                                                                     \
    }
        VQ_MJCF_IMPORTER_STEP(copyAssetFiles)
        VQ_MJCF_IMPORTER_STEP(createVisualGeom)
        VQ_MJCF_IMPORTER_STEP(createCollisionGeom)
        VQ_MJCF_IMPORTER_STEP(addGeomMaterial)
        VQ_MJCF_IMPORTER_STEP(addMaterial)
        VQ_MJCF_IMPORTER_STEP(addActuators)
        VQ_MJCF_IMPORTER_STEP(addTendons)
        VQ_MJCF_IMPORTER_STEP(addEqualities)
        VQ_MJCF_IMPORTER_STEP(addCollisionFilters)
        VQ_MJCF_IMPORTER_STEP(addBodyCameras)
        VQ_MJCF_IMPORTER_STEP(addWorldCameras)
        VQ_MJCF_IMPORTER_STEP(addSites)
        VQ_MJCF_IMPORTER_STEP(addFlexComps)
        VQ_MJCF_IMPORTER_STEP(addSphConnectors)
#undef VQ_MJCF_IMPORTER_STEP

    private:
        MJCFImporter& m_importer;
    };
} // namespace mujoco
