#pragma once
// The edit-time side of a Lua script on an editor entity. It keeps the chosen
// script asset and an embedded runtime script component, which is never
// activated here: it holds the script context and the root property group
// ("Properties") that mirrors the property table the script declares. When
// the script asset becomes ready the script is loaded into that context and
// the group is rebuilt from the table (saved values survive when the script
// still declares a property of the same name and type); the property editor
// is served the edit data (labels, descriptions, attributes) of every script
// property through a dynamic edit-data provider. Exporting the entity puts a
// copy of the runtime component on the game entity.
//
// Edit data lives until the next load, a script change or deactivation; the
// names and string attribute values it points at are interned in a string
// pool that lives as long as the component. Main thread only.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>

#include <VqFramework/Script/ScriptComponent.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Script/ScriptAsset.h>
#include <VqCore/Serialization/EditContext.h>

#include <limits>

namespace VQ
{
    class ScriptDataContext;
    class ScriptProperty;
}

namespace VqToolsFramework::Components
{
    class ScriptEditorComponent
        : public EditorComponentBase
        , private VQ::Data::AssetBus::Handler
    {
    public:
        VQ_EDITOR_COMPONENT(ScriptEditorComponent, "{b5fc8679-fa2a-4c7c-ac42-dcc279ea613a}", EditorComponentBase)

        //! The edit data of one script property.
        struct ElementInfo
        {
            VQ::Uuid m_typeId; //!< the value's data type, or the property class's own type
            VQ::Edit::ElementData m_elementData;
            bool m_ownsAttributes = false; //!< only the value-keyed entry deletes the attributes
            float m_order = std::numeric_limits<float>::max();
        };

        ScriptEditorComponent();
        ~ScriptEditorComponent() override;
        ScriptEditorComponent(const ScriptEditorComponent&) = delete;
        ScriptEditorComponent& operator=(const ScriptEditorComponent&) = delete;

        static void Reflect(VQ::ReflectContext* context);
        //! Components match when they run the same script, whatever their property values.
        static bool DoComponentsMatch(const ScriptEditorComponent* first, const ScriptEditorComponent* second);

        void Init() override;
        void Activate() override;
        void Deactivate() override;
        void BuildGameEntity(VQ::Entity* gameEntity) override;
        void SetPrimaryAsset(const VQ::Data::AssetId& assetId) override;

        void SetScript(const VQ::Data::Asset<VQ::ScriptAsset>& script);
        const VQ::Data::Asset<VQ::ScriptAsset>& GetScript() const { return m_scriptAssetRef; }
        //! The change-notify of the script field; always asks for the entire tree.
        VQ::u32 ScriptHasChanged();
        //! Asks the editor host to open the Lua editor on the asset's file.
        void LaunchLuaEditor(const VQ::Data::AssetId& assetId, const VQ::Uuid& assetType);

        const VQStd::string& GetDisplayName() const { return m_displayName; }
        VqFramework::ScriptComponent& GetRuntimeComponent() { return m_runtimeComponent; }

        //! The edit data of the element at this address when it answers for that type; else null.
        const VQ::Edit::ElementData* GetDataElement(const void* element, const VQ::Uuid& typeId) const;
        static const VQ::Edit::ElementData* GetScriptPropertyEditData(const void* handler, const void* element, const VQ::Uuid& typeId);

        //! The pool's copy of the text, valid while the component lives; null for null.
        const char* CacheString(const char* text);
        //! Deletes the edit data and asks for the whole display to be rebuilt.
        void ClearDataElements();

        // Script property loading.

        //! Loads the script into the runtime component's context and refreshes the properties.
        void LoadScript();
        //! Rebuilds the root property group from the script; true when it changed.
        bool LoadProperties();
        void LoadProperties(VQ::ScriptDataContext& table, VqFramework::ScriptPropertyGroup& group);
        bool LoadDefaultAsset(VQ::ScriptDataContext& context, int valueIndex, const char* name, VqFramework::ScriptPropertyGroup& group,
                              ElementInfo& info);
        bool LoadDefaultEntityRef(VQ::ScriptDataContext& context, int valueIndex, const char* name, VqFramework::ScriptPropertyGroup& group,
                                  ElementInfo& info);
        bool LoadAttribute(VQ::ScriptDataContext& context, int valueIndex, const char* key, VQ::Edit::ElementData& elementData,
                           VQ::ScriptProperty* property);
        bool LoadEnumValuesString(VQ::ScriptDataContext& context, int valueIndex, VQ::Edit::ElementData& elementData);
        bool LoadEnumValuesDouble(VQ::ScriptDataContext& context, int valueIndex, VQ::Edit::ElementData& elementData);
        //! Drops the properties no entry registered this load, and the groups left empty.
        void RemovedOldProperties(VqFramework::ScriptPropertyGroup& group);
        //! Ordered properties first by their order, the rest by name.
        void SortProperties(VqFramework::ScriptPropertyGroup& group);

    private:
        void OnAssetReady(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        void OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        void OnAssetError(VQ::Data::Asset<VQ::Data::AssetData> asset) override;

        static void ReflectRuntimeScriptTypes(VQ::EditContext& edit);
        //! Deletes the edit data; the attributes belong to the value-keyed entries.
        void ReleaseElementInfos();
        //! Connects to the events of the chosen script and has the asset manager load it.
        void ConnectAndQueueLoad();
        //! Records the prepared edit data under the group's first property of the name.
        void RegisterProperty(VqFramework::ScriptPropertyGroup& group, const char* name, ElementInfo& info);

        VQStd::unordered_set<VQStd::string> m_stringPool;
        VQStd::unordered_map<const void*, ElementInfo> m_elementInfos;
        //! The Lua tables of the groups being read, outermost first: a script's table may hold itself.
        VQStd::vector<const void*> m_tablesBeingLoaded;
        VqFramework::ScriptComponent m_runtimeComponent;
        VQ::Data::Asset<VQ::ScriptAsset> m_scriptAssetRef;
        VQStd::string m_displayName;
        bool m_changedByUser = false;
    };
} // namespace VqToolsFramework::Components
