#pragma once
// What the asset editor remembers between sessions: the files opened or saved
// most recently (newest first, at most ten, compared without regard to case so
// that one file is listed once whatever its spelling) and, per asset type, the
// folder the last such file lay in, where the next file dialog for that type
// starts. The window keeps one object of AssetEditorWidgetUserSettings in the
// settings registry; AssetEditorWindowSettings is the older per-user record of
// the assets a window held open.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/UserSettings/UserSettings.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::AssetEditor
{
    class AssetEditorWidgetUserSettings final
    {
    public:
        VQ_RTTI(AssetEditorWidgetUserSettings, "{382FE424-4541-4D93-9BA4-DE17A6DF8676}")

        static constexpr std::size_t MaxRecentFiles = 10;

        static void Reflect(VQ::ReflectContext* context);

        //! Remembers the folder of `path` for the type and puts the full path (a relative
        //! path is taken under the project root) at the front of the recent files, unless
        //! the list already holds it; the oldest entries beyond ten are dropped.
        void AddRecentPath(const VQ::Data::AssetType& assetType, const VQStd::string& path);
        //! The folder remembered for the type; empty when none.
        VQStd::string GetRecentPathForAssetType(const VQ::Data::AssetType& assetType) const;
        void Clear();

        VQStd::unordered_map<VQ::Uuid, VQStd::string> m_recentPathPerAssetType;
        VQStd::vector<VQStd::string> m_recentFiles;
    };

    //! Asset references are one entry per asset id.
    struct AssetReferenceById
    {
        std::size_t operator()(const VQ::Data::Asset<VQ::Data::AssetData>& asset) const
        {
            return std::hash<VQ::Data::AssetId>()(asset.GetId());
        }
        bool operator()(const VQ::Data::Asset<VQ::Data::AssetData>& a, const VQ::Data::Asset<VQ::Data::AssetData>& b) const
        {
            return a.GetId() == b.GetId();
        }
    };

    class AssetEditorWindowSettings : public VQ::UserSettings
    {
    public:
        VQ_RTTI(AssetEditorWindowSettings, "{981FE4FF-0B56-4115-9F75-79609E3D6337}", VQ::UserSettings)

        //! Destroying the settings releases every reference.
        VQStd::unordered_set<VQ::Data::Asset<VQ::Data::AssetData>, AssetReferenceById, AssetReferenceById> m_openAssets;
    };
} // namespace VqToolsFramework::AssetEditor
