/*
 * Registers the library's compiled-in Qt images through a function-local static, whose initialiser
 * runs at the first call and is skipped afterwards.
 */
#include <VqToolsFramework/AssetBrowser/AssetBrowserResources.h>

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitAssetBrowserImages()
{
    Q_INIT_RESOURCE(AssetBrowserImages);
}

namespace VqToolsFramework::AssetBrowser
{
    void InitAssetBrowserResources()
    {
        static const bool initialised = (InitAssetBrowserImages(), true);
        (void)initialised;
    }
} // namespace VqToolsFramework::AssetBrowser
