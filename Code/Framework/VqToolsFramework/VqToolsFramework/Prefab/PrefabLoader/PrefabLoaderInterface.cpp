/*
 * Answers a request for a prefab path by handing it straight on to GeneratePrefabPath.
 */
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoaderInterface.h>

#include <VqToolsFramework/Prefab/PrefabLoader/PrefabFileForm.h>

namespace VqToolsFramework::Prefab
{
    VQ::IO::Path PrefabLoaderInterface::GeneratePath()
    {
        return GeneratePrefabPath();
    }
} // namespace VqToolsFramework::Prefab
