/*
 * Passes script requests to save a template on to the prefab loader, between a Connect and the
 * matching Disconnect.
 */
#include <VqToolsFramework/Prefab/PrefabLoader/ScriptingPrefabLoader.h>

#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoaderInterface.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::Prefab
{
    void ScriptingPrefabLoader::Connect(PrefabLoaderInterface* prefabLoaderInterface)
    {
        VQ_Assert(prefabLoaderInterface != nullptr, "prefabLoaderInterface must not be null");
        if (!prefabLoaderInterface)
        {
            return;
        }
        // Set before the bus connects, so a request that arrives at once already finds the loader;
        // Disconnect goes the other way round.
        m_prefabLoaderInterface = prefabLoaderInterface;
        PrefabLoaderScriptingBus::Handler::BusConnect();
    }

    void ScriptingPrefabLoader::Disconnect()
    {
        PrefabLoaderScriptingBus::Handler::BusDisconnect();
        m_prefabLoaderInterface = nullptr;
    }

    VQ::Outcome<VQStd::string, void> ScriptingPrefabLoader::SaveTemplateToString(TemplateId templateId)
    {
        VQStd::string text;
        if (m_prefabLoaderInterface && m_prefabLoaderInterface->SaveTemplateToString(templateId, text))
        {
            return VQ::Outcome<VQStd::string, void>::Success(std::move(text));
        }
        // No connected loader and a failed save look the same to the script, as this failure
        // carries no reason.
        return VQ::Outcome<VQStd::string, void>::Failure();
    }
} // namespace VqToolsFramework::Prefab
