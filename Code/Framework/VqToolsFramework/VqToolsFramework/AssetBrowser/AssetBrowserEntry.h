#pragma once
// The asset browser's entries; the kinds live in Entries/.

#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/FolderAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/RootAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/SourceAssetBrowserEntry.h>
