#pragma once
// The pictures and the older tools' application sheet that this static library
// carries (ToolsFrameworkImages.qrc), together with the widget library's own
// pictures, which several tools draw by the same names. Resources compiled
// into a static library exist only once registered, so code that shows one
// calls this first.

namespace VqToolsFramework
{
    //! Registers the pictures once; later calls do nothing.
    void InitToolsFrameworkResources();
} // namespace VqToolsFramework
