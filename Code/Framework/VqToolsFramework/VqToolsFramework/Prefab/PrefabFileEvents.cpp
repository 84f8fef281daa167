// How the prefab system follows prefab files changed outside it: moved or
// renamed in the asset browser, or rebuilt by the asset processor.

#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Debug/Trace.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <algorithm>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        // The reload message is printed at this trace level and above.
        constexpr int InfoLogLevel = 3;
        constexpr const char* CacheRootFolderKey = "/ZENO/Runtime/FilePaths/CacheRootFolder";
    } // namespace

    // A path with no template loaded from it is ignored. The new path is set before propagation,
    // so that what depends on the template is updated against the new location.
    void PrefabSystemComponent::OnSourceFilePathNameChanged(VQStd::string_view fromPath, VQStd::string_view toPath)
    {
        const VQ::IO::Path fromRelative(m_prefabLoader.GenerateRelativePath(VQ::IO::PathView(fromPath)).Native(), '/');
        const TemplateId templateId = GetTemplateIdFromFilePath(fromRelative);
        if (templateId == InvalidTemplateId)
        {
            return;
        }
        const VQ::IO::Path toRelative(m_prefabLoader.GenerateRelativePath(VQ::IO::PathView(toPath)).Native(), '/');
        UpdateTemplateFilePath(templateId, toRelative);
        PropagateTemplateChanges(templateId);
    }

    void PrefabSystemComponent::OnSourceFolderPathNameChanged(VQStd::string_view fromFolder, VQStd::string_view toFolder)
    {
        const VQ::IO::Path fromRelative = m_prefabLoader.GenerateRelativePath(VQ::IO::PathView(fromFolder));
        const VQ::IO::Path toRelative = m_prefabLoader.GenerateRelativePath(VQ::IO::PathView(toFolder));

        // The ids are collected first so that no template path is changed while the map keyed by
        // those paths is being iterated.
        VQStd::vector<TemplateId> moved;
        for (const auto& [path, templateId] : m_templateFilePathToIdMap)
        {
            // Compares whole path parts, so "Props/Older/a.prefab" is not taken to lie in
            // "Props/Old".
            if (path.StartsWithPathParts(fromRelative))
            {
                moved.push_back(templateId);
            }
        }
        const std::size_t prefixLength = fromRelative.Native().size();
        for (const TemplateId templateId : moved)
        {
            TemplateReference prefabTemplate = FindTemplate(templateId);
            if (!prefabTemplate)
            {
                VQ_Assert(false, "Template with id %llu is not found", IdForPrint(templateId));
                continue;
            }
            const VQStd::string& oldPath = prefabTemplate->get().GetFilePath().Native();
            // Moving "Props/Old" to "Props/New" cuts "Props/Old/a/Door.prefab" at 9, giving
            // "/a/Door.prefab"; RelativePath drops the leading slash and the join yields
            // "Props/New/a/Door.prefab". The min keeps the offset within the string. oldPath
            // refers to the template's own path, so it is used up before the update below.
            const VQ::IO::Path below(VQStd::string_view(oldPath).substr(std::min(prefixLength, oldPath.size())), '/');
            VQ::IO::Path newPath = toRelative;
            newPath /= below.RelativePath();
            UpdateTemplateFilePath(templateId, newPath);
            PropagateTemplateChanges(templateId);
        }
    }

    void PrefabSystemComponent::OnCatalogAssetChanged(const VQ::Data::AssetId& assetId)
    {
        VQ::Data::AssetInfo assetInfo;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(assetInfo, &VQ::Data::AssetCatalogRequests::GetAssetInfoById, assetId);
        // A null guid means the catalog gave no entry for this id, so there is no path to follow.
        if (assetInfo.m_assetId.m_guid.IsNull())
        {
            return;
        }

        VQ::IO::Path path(assetInfo.m_relativePath, '/');
        if (path.Extension() == VQ::IO::PathView(".spawnable"))
        {
            // A spawnable product leads back to the prefab it was built from.
            path.ReplaceExtension(".prefab");
        }
        else if (path.Extension() == VQ::IO::PathView(".procprefab"))
        {
            // Read once and then kept; while the name is still empty, the next event tries again.
            // A cache root of "/proj/Cache/pc" gives the stem "pc", and the product
            // "props/a.procprefab" becomes "Cache/pc/props/a.procprefab".
            if (m_cacheFolderName.empty())
            {
                VQStd::string cacheRoot;
                if (auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
                {
                    registry->Get(cacheRoot, CacheRootFolderKey);
                }
                m_cacheFolderName = VQStd::string(VQ::IO::PathView(cacheRoot).Stem().Native());
            }
            VQStd::string productPath = assetInfo.m_relativePath;
            // Backslashes are unified so that the path has the same form as the template map's
            // keys.
            std::replace(productPath.begin(), productPath.end(), '\\', '/');
            path = VQ::IO::Path("Cache/" + m_cacheFolderName + "/" + productPath, '/');
        }

        // Only templates already loaded are refreshed; a change to any other asset ends here.
        if (m_templateFilePathToIdMap.count(path) == 0)
        {
            return;
        }
        // The reload comes first so that propagation passes on the new content and not the old.
        m_prefabLoader.ReloadTemplateFromFile(path);
        PropagateTemplateChanges(GetTemplateIdFromFilePath(path));
        if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= InfoLogLevel)
        {
            VQ_Printf("Prefab", "asset reload %s", path.c_str());
        }
    }
} // namespace VqToolsFramework::Prefab
