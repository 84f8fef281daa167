/*
 * Hands the payload of each record to the matching method of the root entry. Adding a source or a
 * product and removing a file pass on the root's own answer, so those records can come back for
 * another try. The remaining kinds answer true whatever the root did with the call, so one attempt
 * uses them up.
 */
#include <VqToolsFramework/AssetBrowser/AssetEntryChange.h>

namespace VqToolsFramework::AssetBrowser
{
    bool AddScanFolderChange::ApplyToTree(const std::shared_ptr<RootAssetBrowserEntry>& root)
    {
        root->AddScanFolder(m_scanFolder);
        return true;
    }

    bool AddFileChange::ApplyToTree(const std::shared_ptr<RootAssetBrowserEntry>& root)
    {
        root->AddFile(m_file);
        return true;
    }

    bool AddSourceChange::ApplyToTree(const std::shared_ptr<RootAssetBrowserEntry>& root)
    {
        return root->AddSource(m_source);
    }

    bool AddProductChange::ApplyToTree(const std::shared_ptr<RootAssetBrowserEntry>& root)
    {
        return root->AddProduct(m_product);
    }

    bool RemoveFileChange::ApplyToTree(const std::shared_ptr<RootAssetBrowserEntry>& root)
    {
        return root->RemoveFile(m_fileId);
    }

    bool RemoveSourceChange::ApplyToTree(const std::shared_ptr<RootAssetBrowserEntry>& root)
    {
        root->RemoveSource(m_sourceUuid);
        return true;
    }

    bool RemoveProductChange::ApplyToTree(const std::shared_ptr<RootAssetBrowserEntry>& root)
    {
        root->RemoveProduct(m_assetId);
        return true;
    }
} // namespace VqToolsFramework::AssetBrowser
