#pragma once
// Runs one compiled Lua script asset on an entity. Activation loads the
// script into its context and builds the entity's instance table from the
// table the script returns (the entity id, the entity's own copy of the
// script's properties and one empty table per sub-table of the script), then
// calls the script's OnActivate; deactivation calls OnDeactivate and drops
// the table. With hot reload on in the settings registry, a reloaded script
// rebuilds the table on the next tick.

#include <VqFramework/Script/ScriptPropertyGroup.h>

#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Component/Component.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Script/ScriptAsset.h>

namespace VQ
{
    class ScriptContext;
}

namespace VqToolsFramework::Components
{
    class ScriptEditorComponent;
}

namespace VqFramework
{
    class ScriptComponent
        : public VQ::Component
        , public VQ::Data::AssetBus::Handler
        , public VQ::TickBus::Handler
    {
    public:
        VQ_COMPONENT(VqFramework::ScriptComponent, "{8D1BC97E-C55D-4D34-A460-E63C57CD0D4B}", VQ::Component)

        //! The field of a property's base table that holds its default value.
        static constexpr const char* DefaultFieldName = "default";

        static void Reflect(VQ::ReflectContext* context);

        ScriptComponent();
        ~ScriptComponent() override;

        void SetScriptContext(VQ::ScriptContext* context);
        VQ::ScriptContext* GetScriptContext() const { return m_context; }
        void SetScript(const VQ::Data::Asset<VQ::ScriptAsset>& script);
        const VQ::Data::Asset<VQ::ScriptAsset>& GetScript() const { return m_script; }
        //! The first root property with exactly this name, or null.
        VQ::ScriptProperty* GetScriptProperty(const char* name);
        ScriptPropertyGroup& GetProperties() { return m_properties; }
        //! The registry reference of the entity's instance table; -2 while there is none.
        int GetEntityTableReference() const { return m_table; }

        // Component
        void Init() override;
        void Activate() override;
        void Deactivate() override;

        // AssetEvents
        void OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        // TickEvents
        void OnTick(float deltaTime, VQ::ScriptTimePoint time) override;

    protected:
        // The editor's script component loads the script into this component's context to read its property table.
        friend class VqToolsFramework::Components::ScriptEditorComponent;

        //! Leaves the script's base table on the context's stack when it answers true.
        bool LoadInContext();
        void CreateEntityTable();
        void DestroyEntityTable();
        void CreatePropertyGroup(const ScriptPropertyGroup& group, int baseIndex, int parentIndex, int rootIndex, bool isRoot);

        VQ::ScriptContext* m_context = nullptr;
        VQ::u32 m_contextId = 0;
        VQ::Data::Asset<VQ::ScriptAsset> m_script;
        int m_table = -2;
        ScriptPropertyGroup m_properties;

    private:
        bool IsEntityActive() const;

        //! Watched while the script runs from a reload: its OnDeactivate may end the entity and this component.
        bool* m_destroyedWhileCalling = nullptr;
    };
} // namespace VqFramework
