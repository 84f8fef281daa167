#include <SceneCore/Utilities/FileUtilities.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/StringFunc/StringFuncPath.h>
#include <VqFramework/Application/ApplicationAPI.h>

#include <algorithm>
#include <mutex>
#include <string_view>

namespace VQ::SceneAPI::Utilities
{
    namespace
    {
        constexpr const char* Window = "SceneAPI";

        // The path functions take either slash as a separator, so both count here.
        constexpr bool IsSeparator(char c) { return c == '/' || c == '\\'; }

        //! Whether the name, joined to a folder, names something below that folder: it is not rooted (a rooted
        //! name would replace the folder), no ".." in it climbs above the point it starts from, and it ends below
        //! the folder rather than at it (an empty name would give the folder's own name an extension).
        bool StaysBelowFolder(std::string_view name)
        {
            if (!name.empty() && IsSeparator(name.front()))
            {
                return false;
            }
            std::size_t depth = 0;
            std::size_t start = 0;
            while (start <= name.size())
            {
                std::size_t end = start;
                while (end < name.size() && !IsSeparator(name[end]))
                {
                    ++end;
                }
                const std::string_view part = name.substr(start, end - start);
                if (part == "..")
                {
                    if (depth == 0)
                    {
                        return false;
                    }
                    --depth;
                }
                else if (!part.empty() && part != ".")
                {
                    ++depth;
                }
                start = end + 1;
            }
            return depth > 0;
        }

        //! An extension is added to the file's own name; a separator would make it a path of its own.
        bool IsPlainExtension(std::string_view extension)
        {
            return std::none_of(extension.begin(), extension.end(), IsSeparator);
        }
    } // namespace

    VQStd::string FileUtilities::CreateOutputFileName(
        const VQStd::string& fileName, const VQStd::string& folderPath, const VQStd::string& extension, const VQStd::string& nameExtension)
    {
        if (!StaysBelowFolder(fileName) || !IsPlainExtension(nameExtension) || !IsPlainExtension(extension))
        {
            VQ_Error(Window, false,
                     "The output file name \"%s\" (name extension \"%s\", extension \"%s\") would leave the folder \"%s\": no output file is named",
                     fileName.c_str(), nameExtension.c_str(), extension.c_str(), folderPath.c_str());
            return {};
        }
        VQ::IO::Path path(VQStd::string_view(folderPath), '/');
        path /= VQStd::string_view(fileName);
        path.ReplaceExtension(VQ::IO::PathView(VQStd::string_view(nameExtension)));
        if (extension.empty() || extension.front() != '.')
        {
            path.Native() += '.';
        }
        path.Native() += extension;
        return path.NormalizedCopy().Native();
    }

    bool FileUtilities::EnsureTargetFolderExists(const VQStd::string& path)
    {
        VQStd::string folder;
        if (!VQ::StringFunc::Path::GetFullPath(path.c_str(), folder) || folder.empty())
        {
            return false;
        }
        // Only a folder can take the file: an existing file of that name is no success.
        return VQ::IO::SystemFile::IsDirectory(folder.c_str()) || VQ::IO::SystemFile::CreateDir(folder.c_str());
    }

    VQStd::string FileUtilities::GetRelativePath(const VQStd::string& fullPath, const VQStd::string& rootPath)
    {
        VQStd::string relative = fullPath;
        {
            // The application's request bus has no lock of its own, and importers on several threads make their
            // paths relative at once: their requests go to the application one at a time.
            static std::recursive_mutex s_normalizing; // a handler may ask for a relative path in turn
            const std::scoped_lock lock(s_normalizing);
            VqFramework::ApplicationRequests::Bus::Broadcast(&VqFramework::ApplicationRequests::NormalizePath, relative);
        }
        // The root must end at a folder boundary: "c:/wo" is no root of "c:/work/chair.fbx".
        if (!rootPath.empty() && relative.size() >= rootPath.size() && relative.compare(0, rootPath.size(), rootPath) == 0 &&
            (rootPath.back() == '/' || relative.size() == rootPath.size() || relative[rootPath.size()] == '/'))
        {
            const std::size_t cut = rootPath.back() == '/' ? rootPath.size() : rootPath.size() + 1;
            relative = cut < relative.size() ? relative.substr(cut) : VQStd::string();
        }
        return relative;
    }
} // namespace VQ::SceneAPI::Utilities
