#pragma once
// The asset browser's picker as the prefab operations meet it, for tests: it
// counts the requests and answers with the entry the test set, if any. Its
// headers bring Qt in: include it after the settings registry.

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/SourceAssetBrowserEntry.h>

#include <functional>

namespace VqPrefabUiTest
{
    //! The asset browser's picker: counts the requests and answers with the prefab source the test set, if any.
    class PrefabPickerStandIn : public VqToolsFramework::AssetBrowser::AssetBrowserComponentRequestBus::Handler
    {
    public:
        PrefabPickerStandIn() { BusConnect(); }
        ~PrefabPickerStandIn() override { BusDisconnect(); }
        void PickAssets(VqToolsFramework::AssetBrowser::AssetSelectionModel& selection, QWidget*) override
        {
            ++m_requests;
            if (m_meanwhile)
            {
                m_meanwhile();
            }
            if (m_pick)
            {
                selection.GetResults().push_back(m_pick);
            }
        }
        const VqToolsFramework::AssetBrowser::AssetBrowserEntry* m_pick = nullptr;
        int m_requests = 0;
        //! What happens elsewhere while the picker's event loop runs.
        std::function<void()> m_meanwhile;
    };

    //! A prefab source as the asset browser's tree would hand it to the picker.
    struct PickedSource : VqToolsFramework::AssetBrowser::SourceAssetBrowserEntry
    {
        explicit PickedSource(const char* fullPath) { m_fullPath = VQ::IO::Path(fullPath, '/'); }
    };
} // namespace VqPrefabUiTest
