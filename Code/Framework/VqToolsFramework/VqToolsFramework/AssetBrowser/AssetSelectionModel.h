#pragma once
// What an asset picker may offer and what the user picked. The picker (the
// editor host's) fills the results; the entries stay owned by the picker.

#include <VqToolsFramework/AssetBrowser/AssetBrowserEntry.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::AssetBrowser
{
    class AssetSelectionModel
    {
    public:
        //! Accepts assets of the named type; sources too when asked.
        static AssetSelectionModel AssetTypeSelection(const VQStd::string& assetTypeName, bool multiselect, bool supportSelectingSources);

        const VQStd::string& GetAssetTypeName() const { return m_assetTypeName; }
        bool GetMultiselect() const { return m_multiselect; }
        bool GetSupportsSources() const { return m_supportSelectingSources; }

        //! The asset the picker shows chosen when it opens.
        const VQStd::vector<VQ::Data::AssetId>& GetSelectedAssetIds() const { return m_selectedAssetIds; }
        void SetSelectedAssetId(const VQ::Data::AssetId& selectedId) { m_selectedAssetIds.assign(1, selectedId); }

        VQStd::vector<const AssetBrowserEntry*>& GetResults() { return m_results; }
        //! Whether a selection was made.
        bool IsValid() const { return !m_results.empty(); }
        //! The first entry picked; null when none.
        const AssetBrowserEntry* GetResult() const { return m_results.empty() ? nullptr : m_results.front(); }

    private:
        VQStd::string m_assetTypeName;
        bool m_multiselect = false;
        bool m_supportSelectingSources = false;
        VQStd::vector<VQ::Data::AssetId> m_selectedAssetIds;
        VQStd::vector<const AssetBrowserEntry*> m_results;
    };

    inline AssetSelectionModel AssetSelectionModel::AssetTypeSelection(
        const VQStd::string& assetTypeName, bool multiselect, bool supportSelectingSources)
    {
        AssetSelectionModel model;
        model.m_assetTypeName = assetTypeName;
        model.m_multiselect = multiselect;
        model.m_supportSelectingSources = supportSelectingSources;
        return model;
    }
} // namespace VqToolsFramework::AssetBrowser
