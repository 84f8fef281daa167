#pragma once
// Post-processing of a stage the MJCF conversion has written, before the
// import pipeline saves it: with generateLod set, six level-of-detail meshes
// "_lod0" to "_lod5" are written beside every mesh of the stage (and of the
// split mesh files it references, which are saved here). Failures are thrown:
// FatalError for failed checks, std::runtime_error for failed USD edits and
// consistency checks, std::out_of_range for bad hull indices.

#include <pxr/usd/usd/stage.h>

#include <cstdint>

namespace UsdImport
{
    struct StageProcessOptions
    {
        bool smoothMesh = false; //!< carried; no step reads it
        int32_t smoothRatio = 0; //!< carried; no step reads it
        bool generateLod = false;
        //! The stage's meshes live in USD files of their own that it references or loads as payloads.
        bool splitUsd = false;
        //! A component with fewer triangles keeps its geometry in levels 1 to 4.
        uint64_t lodMinTriangleCount = 512;
    };

    //! Throws FatalError "Assert failed.stage is nullptr" for a null stage; returns true otherwise.
    bool RunOnStage(pxr::UsdStageRefPtr stage, const StageProcessOptions& options);
    bool GenerateLods(pxr::UsdStageRefPtr stage, const StageProcessOptions& options);
} // namespace UsdImport
