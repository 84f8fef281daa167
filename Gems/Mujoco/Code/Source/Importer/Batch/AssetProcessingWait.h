#pragma once
// After a batch the tool asks the asset processor on this machine to compile
// the last stage it wrote, and polls until that stage is compiled, has
// failed, or the time runs out.

#include <VqCore/std/string/string.h>

namespace Mujoco
{
    //! path is project-relative ("Assets/Importer/robot.usda"); timeoutSeconds
    //! must be positive. True only when the asset processor reports the file
    //! compiled.
    bool WaitForAssetProcessing(const VQStd::string& path, int timeoutSeconds);
} // namespace Mujoco
