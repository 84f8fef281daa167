// Batch instantiation: one prefab file, many instances under one parent, laid
// out and named as the user chose; the prefab system creates them all as one
// undoable step.

#include <VqToolsFramework/UI/Prefab/PrefabIntegrationManager.h>

#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>
#include <VqToolsFramework/UI/Prefab/PrefabBatchInstantiation.h>
#include <VqToolsFramework/UI/Prefab/PrefabWarningDialog.h>

namespace VqToolsFramework::Prefab
{
    void PrefabIntegrationManager::ContextMenu_BatchInstantiatePrefab()
    {
        VQ::EntityId parent;
        VQ::Vector3 basePosition;
        VQStd::string prefabFilePath;
        if (!QueryInstantiationTarget(parent, basePosition, prefabFilePath))
        {
            return;
        }
        const std::optional<BatchInstantiationParameters> parameters = QueryUserForBatchInstantiationParameters();
        if (!parameters)
        {
            return;
        }
        PrefabPublicInterface* prefabs = PrefabPublicAfterDialog("Prefab batch instantiation");
        if (prefabs == nullptr)
        {
            return;
        }
        const VQStd::vector<VQ::Vector3> positions = GenerateBatchPositions(basePosition, *parameters);
        const BatchInstantiatePrefabResult instantiated = prefabs->BatchInstantiatePrefab(
            prefabFilePath, parent, positions, parameters->m_baseName, parameters->m_startNumber);
        if (!instantiated.IsSuccess())
        {
            ShowPrefabWarningDialog("Prefab BatchInstantiation Error", instantiated.GetError().c_str());
        }
    }
} // namespace VqToolsFramework::Prefab
