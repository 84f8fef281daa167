#include <VqToolsFramework/UI/Prefab/PrefabUiResources.h>

#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>
#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitPrefabUiImages()
{
    Q_INIT_RESOURCE(PrefabUiImages);
}

namespace VqToolsFramework
{
    void InitPrefabUiResources()
    {
        InitToolsFrameworkResources();
        InitPrefabUiImages();
    }
} // namespace VqToolsFramework
