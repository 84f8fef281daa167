#pragma once
// Answers the prefab scripting bus for the prefab system component, which
// owns it and connects it while active. Entities named by id that do not exist
// are reported and left out; the new prefab's instance is released at once, so
// only its template stays. Main thread only.

#include <VqToolsFramework/Prefab/PrefabSystemScriptingBus.h>

#include <memory>

namespace VQ
{
    class Entity;
    class ReflectContext;
}

namespace VqToolsFramework::Prefab
{
    class PrefabSystemComponentInterface;

    class PrefabSystemScriptingHandler : private PrefabSystemScriptingBus::Handler
    {
    public:
        static void Reflect(VQ::ReflectContext* context);

        void Connect(PrefabSystemComponentInterface* prefabSystemComponentInterface);
        void Disconnect();

    private:
        TemplateId CreatePrefabTemplate(const VQStd::vector<VQ::EntityId>& entityIds, const VQStd::string& filePath) override;
        TemplateId CreatePrefabTemplateWithCustomEntityAliases(
            const VQStd::unordered_map<VQ::EntityId, VQStd::string>& entityIdToAliasMap, const VQStd::string& filePath) override;

        //! A new entity with the editor components of a prefab container, parent of the top-level entities among the given ones.
        static std::unique_ptr<VQ::Entity> CreateContainerEntity(const VQStd::vector<VQ::Entity*>& entities);

        PrefabSystemComponentInterface* m_prefabSystemComponentInterface = nullptr;
    };
} // namespace VqToolsFramework::Prefab
