#include <VqToolsFramework/AssetEditor/AssetEditorUserSettings.h>

#include <VqCore/IO/FileIO.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace VqToolsFramework::AssetEditor
{
    namespace
    {
        bool SameIgnoringCase(const VQStd::string& a, const VQStd::string& b)
        {
            return VQ::StringFunc::Equal(VQStd::string_view(a.data(), a.size()), VQStd::string_view(b.data(), b.size()), false);
        }

        //! A relative path is taken under the project root, as the file dialogs would show it.
        VQStd::string FullPathOf(const VQStd::string& path)
        {
            if (!VQ::StringFunc::Path::IsRelative(path.c_str()))
            {
                return path;
            }
            char projectRoot[1024] = {};
            VQ::IO::FileIOBase* io = VQ::IO::FileIOBase::GetInstance();
            // Without a root the path stays as given: joined to nothing, or to the alias left unresolved, it would
            // name another file.
            if (!io || !io->ResolvePath("@projectroot@", projectRoot, sizeof(projectRoot)) || projectRoot[0] == '\0' ||
                projectRoot[0] == '@')
            {
                return path;
            }
            VQStd::string full(std::strlen(projectRoot) + 1 + path.size(), '\0');
            std::snprintf(full.data(), full.size() + 1, "%s/%s", projectRoot, path.c_str());
            return full;
        }
    } // namespace

    void AssetEditorWidgetUserSettings::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetEditorWidgetUserSettings>()
                ->Version(1)
                ->Field("m_recentFiles", &AssetEditorWidgetUserSettings::m_recentFiles)
                ->Field("m_recentPathPerAssetType", &AssetEditorWidgetUserSettings::m_recentPathPerAssetType);
        }
    }

    void AssetEditorWidgetUserSettings::AddRecentPath(const VQ::Data::AssetType& assetType, const VQStd::string& path)
    {
        // An asset without a source file comes with no path: there is no file to list, and the folder remembered for
        // its type stays.
        if (path.empty())
        {
            return;
        }
        VQStd::string folder;
        VQ::StringFunc::Path::GetFolderPath(path.c_str(), folder);
        const VQStd::string fullPath = FullPathOf(path);

        VQStd::string& remembered = m_recentPathPerAssetType[assetType];
        if (!SameIgnoringCase(remembered, folder))
        {
            remembered = folder;
        }

        const bool known = std::any_of(m_recentFiles.begin(), m_recentFiles.end(), [&](const VQStd::string& file) {
            return SameIgnoringCase(file, fullPath);
        });
        if (!known)
        {
            m_recentFiles.insert(m_recentFiles.begin(), fullPath);
        }
        while (m_recentFiles.size() > MaxRecentFiles)
        {
            m_recentFiles.pop_back();
        }
    }

    VQStd::string AssetEditorWidgetUserSettings::GetRecentPathForAssetType(const VQ::Data::AssetType& assetType) const
    {
        const auto found = m_recentPathPerAssetType.find(assetType);
        return found == m_recentPathPerAssetType.end() ? VQStd::string() : found->second;
    }

    void AssetEditorWidgetUserSettings::Clear()
    {
        m_recentPathPerAssetType.clear();
        m_recentFiles.clear();
    }
} // namespace VqToolsFramework::AssetEditor
