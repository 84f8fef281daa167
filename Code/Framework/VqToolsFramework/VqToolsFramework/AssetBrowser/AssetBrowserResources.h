#pragma once
// The asset browser's stand-in images (the folder panel's mode buttons under
// ":/AssetBrowser/FolderWidget/..." and the favourite folder picture
// ":/Gallery/Favorite_Folder.svg") are built into this static library; code
// that shows them calls this first. A host's own files under the same paths
// take their place.

namespace VqToolsFramework::AssetBrowser
{
    //! Registers the images once; later calls do nothing.
    void InitAssetBrowserResources();
} // namespace VqToolsFramework::AssetBrowser
