#include <SceneCore/Utilities/FileUtilities.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/StringFunc/StringFuncPath.h>
#include <VqFramework/Application/ApplicationAPI.h>

namespace VQ::SceneAPI::Utilities
{
    VQStd::string FileUtilities::CreateOutputFileName(
        const VQStd::string& fileName, const VQStd::string& folderPath, const VQStd::string& extension, const VQStd::string& nameExtension)
    {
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
        VqFramework::ApplicationRequests::Bus::Broadcast(&VqFramework::ApplicationRequests::NormalizePath, relative);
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
