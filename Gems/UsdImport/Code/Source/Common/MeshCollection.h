#pragma once
// The meshes the level-of-detail pass works on. The walk is breadth-first
// from the pseudo-root and descends only through Xform, Scope and untyped
// prims. A prim with a reference or payload arc is a boundary: neither
// collected nor descended; with split output the files its arcs name are
// opened (once each) and their meshes collected at that point of the walk.

#include <Common/StageProcess.h>

#include <pxr/base/tf/token.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

#include <functional>
#include <unordered_map>
#include <vector>

namespace UsdImport
{
    //! The split mesh files opened by the walk, by file path; the driver saves them.
    using OpenedStageMap = std::unordered_map<pxr::TfToken, pxr::TfRefPtr<pxr::UsdStage>, pxr::TfToken::HashFunctor>;

    void CollectMesh(const StageProcessOptions& options, pxr::TfRefPtr<pxr::UsdStage> stage, OpenedStageMap& openedStages,
                     std::vector<pxr::UsdPrim>& meshes);

    //! Visits the start prim's descendants level by level (the start itself is
    //! not visited); the children of a visited prim are queued when the visitor returns true.
    void TraversePrimsBreadthFirst(const pxr::UsdPrim& start, const std::function<bool(const pxr::UsdPrim&)>& visitor);
} // namespace UsdImport
