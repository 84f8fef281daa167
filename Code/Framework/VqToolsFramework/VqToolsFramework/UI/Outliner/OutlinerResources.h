#pragma once
// The outliner's stand-in images (":/Outliner/...", ":/Level/...", ":/Entity/...") and its
// panel's style sheet (":/EntityOutliner/EntityOutliner.qss") are built into
// this static library; code that shows them calls this first. A host's own
// files under the same paths take their place.

namespace VqToolsFramework
{
    //! Registers the images once; later calls do nothing.
    void InitOutlinerResources();
} // namespace VqToolsFramework
