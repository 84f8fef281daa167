#pragma once
// Shared declarations of the stage layer.

#include <pxr/base/tf/refPtr.h>

namespace pxr
{
    class UsdStage;
    using UsdStageRefPtr = TfRefPtr<UsdStage>;
    using UsdStagePtr = TfRefPtr<UsdStage>;
    using UsdStageWeakPtr = TfWeakPtr<UsdStage>;
} // namespace pxr
