/*
 * Resolves icon files against the engine root, asking for the root again on each call and keeping
 * nothing.
 */
#include <VqToolsFramework/Thumbnails/ThumbnailIconPath.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Utils/EnginePaths.h>

namespace VqToolsFramework::Thumbnailer
{
    VQStd::string EngineIconPath(const char* relativeIcon)
    {
        VQ::IO::FixedMaxPath path(VQ::Utils::GetEnginePath().c_str(), '/');
        path /= relativeIcon;
        // Copied into the returned string before the local path goes.
        return path.c_str();
    }

    bool HasEngineRoot()
    {
        return !VQ::Utils::GetEnginePath().empty();
    }
} // namespace VqToolsFramework::Thumbnailer
