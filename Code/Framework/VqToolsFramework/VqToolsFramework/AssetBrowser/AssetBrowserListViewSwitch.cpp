/*
 * Holds the console variable behind the list view switch and passes its changes on as the Changed
 * signal of one shared object, which the asset browser model and its filter models connect to.
 */
#include <VqToolsFramework/AssetBrowser/AssetBrowserListViewSwitch.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/IConsole.h>

namespace
{
    void TellTheModels(const bool& /*showsPath*/)
    {
        Q_EMIT VqToolsFramework::AssetBrowser::ListViewSwitch::Instance().Changed();
    }
} // namespace

VQ_CVAR(bool, ed_useNewAssetBrowserListView, true, &TellTheModels, VQ::ConsoleFunctorFlags::Null,
    "Whether the asset browser lists entries with their path beside their name");

namespace VqToolsFramework::AssetBrowser
{
    bool ListViewSwitch::ShowsPath()
    {
        return ed_useNewAssetBrowserListView;
    }

    ListViewSwitch& ListViewSwitch::Instance()
    {
        // Built at the first call, so there is no start-up order to keep.
        static ListViewSwitch s_instance;
        return s_instance;
    }
} // namespace VqToolsFramework::AssetBrowser
