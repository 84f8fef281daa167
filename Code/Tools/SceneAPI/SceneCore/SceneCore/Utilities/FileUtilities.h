#pragma once
// Names and folders of the files a scene import writes: the normalised full
// name of an output file, the folder of a file made sure of before writing,
// and a full path made relative to a root folder. Stateless; any thread.

#include <VqCore/std/string/string.h>

namespace VQ::SceneAPI::Utilities
{
    class FileUtilities
    {
    public:
        //! folder / name, the name's own extension replaced by the name
        //! extension (when not empty), then "." and the extension, normalised:
        //! ("Chair", "/out", "dat", "lod1") gives "/out/Chair.lod1.dat". Empty, with an
        //! error on the trace, when the result would not lie below the folder: a rooted
        //! name, a ".." climbing above it, or an extension holding a separator.
        static VQStd::string CreateOutputFileName(
            const VQStd::string& fileName, const VQStd::string& folderPath, const VQStd::string& extension, const VQStd::string& nameExtension = "");
        //! Creates the file's folder (and those above it) when missing; false
        //! for a bare file name, when the folder cannot be made or when a file bears its name.
        static bool EnsureTargetFolderExists(const VQStd::string& path);
        //! The full path, normalised by the application (slashes, lower case),
        //! without the root and its separator when it begins with the root
        //! (the root ending at a '/' of the path or at its end).
        static VQStd::string GetRelativePath(const VQStd::string& fullPath, const VQStd::string& rootPath);
    };
} // namespace VQ::SceneAPI::Utilities
