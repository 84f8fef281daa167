#pragma once
// The request and the result of an asset picker: which entries may be chosen
// (the selection filter) and which are shown (the display filter), single or
// multiple choice, what to preselect (asset ids or file paths, never both),
// where to open and the window title. The picker fills the results with
// entries of the asset browser's tree; the record only borrows them. The
// filters are shared, so a builder's filters live as long as any record or
// picker refers to them. UI thread only.

#include <VqToolsFramework/AssetBrowser/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Search/Filter.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QRegularExpression>
#include <QString>

namespace VqToolsFramework::AssetBrowser
{
    class AssetSelectionModel
    {
    public:
        AssetSelectionModel() = default;

        FilterConstType GetSelectionFilter() const { return m_selectionFilter; }
        void SetSelectionFilter(FilterConstType filter) { m_selectionFilter = std::move(filter); }
        FilterConstType GetDisplayFilter() const { return m_displayFilter; }
        void SetDisplayFilter(FilterConstType filter) { m_displayFilter = std::move(filter); }
        bool GetMultiselect() const { return m_multiselect; }
        void SetMultiselect(bool multiselect) { m_multiselect = multiselect; }

        //! Each setter of ids empties the paths first, and each setter of paths the ids.
        const VQStd::vector<VQ::Data::AssetId>& GetSelectedAssetIds() const { return m_selectedAssetIds; }
        void SetSelectedAssetIds(const VQStd::vector<VQ::Data::AssetId>& selectedIds);
        void SetSelectedAssetId(const VQ::Data::AssetId& selectedId);
        const VQStd::vector<VQStd::string>& GetSelectedFilePaths() const { return m_selectedFilePaths; }
        void SetSelectedFilePaths(const VQStd::vector<VQStd::string>& selectedFilePaths);
        void SetSelectedFilePath(const VQStd::string& selectedFilePath);

        void SetDefaultDirectory(VQStd::string_view defaultDirectory) { m_defaultDirectory = defaultDirectory; }
        VQStd::string_view GetDefaultDirectory() const { return m_defaultDirectory; }

        //! The picker empties and fills these.
        VQStd::vector<const AssetBrowserEntry*>& GetResults() { return m_results; }
        //! The first result; null when there is none.
        const AssetBrowserEntry* GetResult() const { return m_results.empty() ? nullptr : m_results.front(); }
        //! Whether the user picked something.
        bool IsValid() const { return !m_results.empty(); }

        void SetTitle(const QString& title) { m_title = title; }
        //! The title set, else the display filter's name, else "Asset".
        QString GetTitle() const;

        //! Products of the type, and their sources (with a product of the type below them) when sources are selectable.
        static AssetSelectionModel AssetTypeSelection(const VQ::Data::AssetType& assetType, bool multiselect = false,
            bool supportSelectingSources = false);
        //! Any of the types; an empty list accepts every product.
        static AssetSelectionModel AssetTypeSelection(const VQStd::vector<VQ::Data::AssetType>& assetTypes, bool multiselect = false,
            bool supportSelectingSources = false);
        //! The type whose display name matches, ignoring case; no product passes when none does.
        static AssetSelectionModel AssetTypeSelection(const char* assetTypeName, bool multiselect = false, bool supportSelectingSources = false);
        //! Sources whose names the pattern accepts.
        static AssetSelectionModel SourceAssetTypeSelection(const QRegularExpression& pattern, bool multiselect = false);
        //! Every entry is shown and may be chosen.
        static AssetSelectionModel EverythingSelection(bool multiselect = false);

    private:
        bool m_multiselect = false;
        FilterConstType m_selectionFilter;
        FilterConstType m_displayFilter;
        VQStd::vector<VQ::Data::AssetId> m_selectedAssetIds;
        VQStd::vector<VQStd::string> m_selectedFilePaths;
        VQStd::vector<const AssetBrowserEntry*> m_results;
        VQStd::string m_defaultDirectory;
        QString m_title;
    };
} // namespace VqToolsFramework::AssetBrowser
