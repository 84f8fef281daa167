#pragma once
// Icon files of the thumbnails live under the engine root.

#include <VqCore/std/string/string.h>

namespace VqToolsFramework::Thumbnailer
{
    //! The engine root joined with the relative icon path, '/' separated; with no engine root, the relative path.
    VQStd::string EngineIconPath(const char* relativeIcon);
    //! Whether the engine root is known.
    bool HasEngineRoot();
} // namespace VqToolsFramework::Thumbnailer
