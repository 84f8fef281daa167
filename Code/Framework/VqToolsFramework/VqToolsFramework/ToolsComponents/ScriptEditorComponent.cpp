/*
 * Edits a Lua script reference and the script's properties on an entity, and exports them as a
 * runtime script component. The reference is held twice, in m_scriptAssetRef for the inspector and
 * inside m_runtimeComponent; SetScript brings the two into step, and ScriptHasChanged detects a
 * new choice by their difference. Activation or a change asks the asset manager for the script and
 * connects to its asset events, and a ready or reloaded asset leads to LoadScript. Edit data for
 * individual properties is kept in m_elementInfos under the property's address, so it has to be
 * dropped whenever the properties are.
 */
#include <VqToolsFramework/ToolsComponents/ScriptEditorComponent.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Script/ScriptProperty.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistry.h>

namespace VqToolsFramework::Components
{
    using VqFramework::ScriptComponent;
    using VqFramework::ScriptPropertyGroup;

    namespace
    {
        //! Where the settings registry keeps the address of the component's help page.
        constexpr const char* HelpPageUrlKey = "/Vantor/Editor/HelpPages/LuaScript";

        // Without a settings registry the result stays the empty string it was constructed as.
        VQStd::string HelpPageUrl()
        {
            VQStd::string url;
            if (auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
            {
                registry->Get(url, HelpPageUrlKey);
            }
            return url;
        }
    } // namespace

    //! The edit presentation of the runtime script types that the script component shows.
    void ScriptEditorComponent::ReflectRuntimeScriptTypes(VQ::EditContext& edit)
    {
        // Attributes are matched by the hash of their name, so a misspelt name still compiles. In
        // the chains below an attribute applies to the class or data element named just before it,
        // which makes the order of the calls significant.
        const VQ::Crc32 editorData("EditorData");
        const VQ::Crc32 visibility("Visibility");
        const VQ::Crc32 showChildrenOnly("PropertyVisibility_ShowChildrenOnly");
        const VQ::Crc32 nameLabelOverride("NameLabelOverride");
        constexpr const char* propertyClassText = "ScriptPropertyGroup 的类属性。";

        // The runtime component's own script row is hidden because ScriptEditorComponent shows
        // m_scriptAssetRef instead; a second editable row would bypass ScriptHasChanged.
        edit.Class<ScriptComponent>("Script Component", "向实体添加脚本功能！")
            ->DataElement(0, &ScriptComponent::m_properties, "Properties", "Lua 脚本属性")
            ->Attribute(VQ::Crc32("AutoExpand"), true)
            ->DataElement(0, &ScriptComponent::m_script, "Asset", "资产")
            ->Attribute(visibility, VQ::Crc32("PropertyVisibility_Hide"))
            ->Attribute(VQ::Crc32("SliceFlags"), 2);

        // A group is labelled with its own m_name, and its two containers show just their
        // children, so the inspector nests groups and properties without rows for the containers.
        edit.Class<ScriptPropertyGroup>("Script Property group", "这是一个脚本属性组")
            ->ClassElement(editorData, propertyClassText)
            ->Attribute(nameLabelOverride, &ScriptPropertyGroup::m_name)
            ->Attribute(VQ::Crc32("AutoExpand"), true)
            ->DataElement(0, &ScriptPropertyGroup::m_properties, "m_properties", "此属性组中的属性")
            ->Attribute(visibility, showChildrenOnly)
            ->DataElement(0, &ScriptPropertyGroup::m_groups, "m_groups", "此属性组中的子组")
            ->Attribute(visibility, showChildrenOnly);

        // The base class has no row of its own either; the kinds below add the value rows.
        edit.Class<VQ::ScriptProperty>("Script Property", "脚本属性的基类")
            ->ClassElement(editorData, propertyClassText)
            ->Attribute(visibility, showChildrenOnly);

        // The value members live in the kinds' template bases; the casts name them as members of each kind.
        edit.Class<VQ::ScriptPropertyBoolean>("Script Property (bool)", "一个脚本布尔属性")
            ->ClassElement(editorData, propertyClassText)
            ->Attribute(visibility, showChildrenOnly)
            ->DataElement(0, static_cast<bool VQ::ScriptPropertyBoolean::*>(&VQ::ScriptPropertyBoolean::m_value), "m_value", "布尔值")
            ->Attribute(nameLabelOverride, &VQ::ScriptProperty::m_name);
        // The value row takes its label from the property's m_name, so the user sees the name used
        // in the script rather than "m_value". The other kinds with a plain value do the same.
        edit.Class<VQ::ScriptPropertyNumber>("Script Property (number)", "一个脚本数字属性")
            ->ClassElement(editorData, propertyClassText)
            ->Attribute(visibility, showChildrenOnly)
            ->DataElement(0, static_cast<double VQ::ScriptPropertyNumber::*>(&VQ::ScriptPropertyNumber::m_value), "m_value", "数字")
            ->Attribute(nameLabelOverride, &VQ::ScriptProperty::m_name);
        edit.Class<VQ::ScriptPropertyString>("Script Property (string)", "一个脚本字符串属性")
            ->ClassElement(editorData, propertyClassText)
            ->Attribute(visibility, showChildrenOnly)
            ->DataElement(0, static_cast<VQStd::string VQ::ScriptPropertyString::*>(&VQ::ScriptPropertyString::m_value), "m_value", "字符串")
            ->Attribute(nameLabelOverride, &VQ::ScriptProperty::m_name);
        // An object has no single value to label: the object's own members are shown directly, so
        // no name override is set on it.
        edit.Class<VQ::ScriptPropertyGenericClass>("Script Property (object)", "一个脚本对象属性")
            ->ClassElement(editorData, propertyClassText)
            ->Attribute(visibility, showChildrenOnly)
            ->DataElement(0, &VQ::ScriptPropertyGenericClass::m_value, "m_value", "对象")
            ->Attribute(visibility, showChildrenOnly);
        // The arrays are stored in m_values, but their element keeps the name "m_value" that the
        // single values use.
        edit.Class<VQ::ScriptPropertyBooleanArray>("Script Property Array(bool)", "一个脚本布尔值数组属性")
            ->ClassElement(editorData, propertyClassText)
            ->Attribute(visibility, showChildrenOnly)
            ->DataElement(0, static_cast<VQStd::vector<bool> VQ::ScriptPropertyBooleanArray::*>(&VQ::ScriptPropertyBooleanArray::m_values),
                          "m_value", "数组（布尔值）")
            ->Attribute(nameLabelOverride, &VQ::ScriptProperty::m_name);
        edit.Class<VQ::ScriptPropertyNumberArray>("Script Property Array(number)", "一个脚本数字数组属性")
            ->ClassElement(editorData, propertyClassText)
            ->Attribute(visibility, showChildrenOnly)
            ->DataElement(0, static_cast<VQStd::vector<double> VQ::ScriptPropertyNumberArray::*>(&VQ::ScriptPropertyNumberArray::m_values),
                          "m_value", "数组（数字）")
            ->Attribute(nameLabelOverride, &VQ::ScriptProperty::m_name);
        edit.Class<VQ::ScriptPropertyStringArray>("Script Property Array(string)", "一个脚本字符串数组属性")
            ->ClassElement(editorData, propertyClassText)
            ->Attribute(visibility, showChildrenOnly)
            ->DataElement(0,
                          static_cast<VQStd::vector<VQStd::string> VQ::ScriptPropertyStringArray::*>(&VQ::ScriptPropertyStringArray::m_values),
                          "m_value", "数组（字符串）")
            ->Attribute(nameLabelOverride, &VQ::ScriptProperty::m_name);
        // The element type differs from one array to the next, so it is asked from the array
        // object through GetElementTypeUuid. ElementAttribute sets the visibility of the entries,
        // while Attribute sets that of the array.
        edit.Class<VQ::ScriptPropertyGenericClassArray>("Script Property Array(object)", "一个脚本对象数组属性")
            ->ClassElement(editorData, propertyClassText)
            ->Attribute(visibility, showChildrenOnly)
            ->Attribute(VQ::Crc32("DynamicElementType"), &VQ::ScriptPropertyGenericClassArray::GetElementTypeUuid)
            ->DataElement(0, &VQ::ScriptPropertyGenericClassArray::m_values, "m_value", "数组（对象）")
            ->ElementAttribute(visibility, showChildrenOnly)
            ->Attribute(nameLabelOverride, &VQ::ScriptProperty::m_name);
    }

    ScriptEditorComponent::ScriptEditorComponent() = default;

    ScriptEditorComponent::~ScriptEditorComponent()
    {
        // Asset events are stopped first, so none can arrive while the members are being torn
        // down. A component destroyed without a Deactivate is covered this way too.
        VQ::Data::AssetBus::Handler::BusDisconnect();
        // The plain release is used rather than ClearDataElements, which would also ask for a
        // display refresh. After a Deactivate the map is already empty and this does nothing.
        ReleaseElementInfos();
    }

    void ScriptEditorComponent::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        // m_runtimeComponent is serialized as a field below, so its type is reflected along with
        // this one.
        ScriptComponent::Reflect(context);
        // Just these two fields are saved. The title and the edit data are not, and are made again
        // from the script after loading.
        serialize->Class<ScriptEditorComponent, EditorComponentBase>()
            ->Version(2)
            ->Field("ScriptComponent", &ScriptEditorComponent::m_runtimeComponent)
            ->Field("ScriptAsset", &ScriptEditorComponent::m_scriptAssetRef);

        VQ::EditContext* edit = serialize->GetEditContext();
        // The serialize half above also runs when reflection is removed; the edit half is skipped
        // then, and when there is no edit context.
        if (!edit || serialize->IsRemovingReflection())
        {
            return;
        }
        // The title is bound to m_displayName, so what SetScript writes there is what the
        // inspector shows. The help address is read once, at reflection, so a later change of the
        // setting does not reach it. A change of the script field runs ScriptHasChanged, and the
        // property rows get their edit data from GetScriptPropertyEditData.
        edit->Class<ScriptEditorComponent>("Lua Script", "Lua 脚本组件允许你以 Lua 脚本的形式向实体添加任意 Lua 逻辑")
            ->ClassElement(VQ::Crc32("EditorData"), "")
            ->Attribute(VQ::Crc32("AppearsInAddComponentMenu"), VQ::Crc32("Game"))
            ->Attribute(VQ::Crc32("AppearsInAddComponentMenu"), VQ::Crc32("UI"))
            ->Attribute(VQ::Crc32("AppearsInAddComponentMenu"), VQ::Crc32(0xE1E05605u))
            ->Attribute(VQ::Crc32("NameLabelOverride"), &ScriptEditorComponent::m_displayName)
            ->Attribute(VQ::Crc32("AutoExpand"), true)
            ->Attribute(VQ::Crc32("Category"), "Scripting")
            ->Attribute(VQ::Crc32("Icon"), "Icons/Components/LuaScript.svg")
            ->Attribute(VQ::Crc32("ViewportIcon"), "Icons/Components/Viewport/LuaScript.svg")
            ->Attribute(VQ::Crc32("PrimaryAssetType"), VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid())
            ->Attribute(VQ::Crc32("ViewportIcon"), "Icons/Components/Viewport/Script.png")
            ->Attribute(VQ::Crc32("HelpPageURL"), HelpPageUrl())
            ->DataElement(0, &ScriptEditorComponent::m_scriptAssetRef, "Script", "使用哪个脚本")
            ->Attribute(VQ::Crc32("ChangeNotify"), &ScriptEditorComponent::ScriptHasChanged)
            ->Attribute(VQ::Crc32("BrowseIcon"), ":/stylesheet/img/UI20/browse-edit-select-files.svg")
            ->Attribute(VQ::Crc32("EditButton"), "")
            ->Attribute(VQ::Crc32("EditDescription"), "在 Lua 编辑器中打开")
            ->Attribute(VQ::Crc32("EditCallback"), &ScriptEditorComponent::LaunchLuaEditor)
            ->DataElement(0, &ScriptEditorComponent::m_runtimeComponent, "Script properties", "脚本模板")
            ->Attribute(VQ::Crc32("DynamicEditDataProvider"), &ScriptEditorComponent::GetScriptPropertyEditData)
            ->Attribute(VQ::Crc32("Visibility"), VQ::Crc32("PropertyVisibility_ShowChildrenOnly"));
        ReflectRuntimeScriptTypes(*edit);
    }

    // Two components match when they refer to the same script, whatever their property values are.
    // A null pointer matches nothing, not even another null.
    bool ScriptEditorComponent::DoComponentsMatch(const ScriptEditorComponent* first, const ScriptEditorComponent* second)
    {
        return first && second && first->m_scriptAssetRef.GetId() == second->m_scriptAssetRef.GetId();
    }

    void ScriptEditorComponent::Init()
    {
        EditorComponentBase::Init();
        // Both copies of the reference come from the saved data; this makes the editor's copy win
        // and sets the title.
        SetScript(m_scriptAssetRef);
    }

    void ScriptEditorComponent::Activate()
    {
        EditorComponentBase::Activate();
        m_runtimeComponent.Init();
        // With no script chosen, both references are set to an empty one that still carries the
        // script asset type, and no asset events are connected.
        if (!m_scriptAssetRef.GetId().IsValid())
        {
            SetScript(VQ::Data::Asset<VQ::ScriptAsset>(VQ::Data::AssetId(), VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid()));
            return;
        }
        ConnectAndQueueLoad();
    }

    // Events stop first, so a late asset cannot fill the edit data again after it is cleared. The
    // base class goes last, the reverse of Activate.
    void ScriptEditorComponent::Deactivate()
    {
        VQ::Data::AssetBus::Handler::BusDisconnect();
        ClearDataElements();
        EditorComponentBase::Deactivate();
    }

    void ScriptEditorComponent::ConnectAndQueueLoad()
    {
        // Copied because SetScript may replace m_scriptAssetRef before the connect below, which
        // has to use the id this call began with.
        const VQ::Data::AssetId id = m_scriptAssetRef.GetId();
        if (VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::Asset<VQ::ScriptAsset> asset =
                VQ::Data::AssetManager::Instance().GetAsset<VQ::ScriptAsset>(id, m_scriptAssetRef.GetAutoLoadBehavior());
            // An invalid answer is not stored, so the user's reference survives it.
            if (asset.GetId().IsValid())
            {
                SetScript(asset);
            }
        }
        // Done even when the asset manager is not ready or gave nothing, so that later events for
        // this id still arrive.
        VQ::Data::AssetBus::Handler::BusConnect(id);
    }

    // The argument may be m_scriptAssetRef itself, as Init and ScriptHasChanged pass it, so
    // nothing here may clear the member before the argument has been used.
    void ScriptEditorComponent::SetScript(const VQ::Data::Asset<VQ::ScriptAsset>& script)
    {
        m_scriptAssetRef = script;
        m_runtimeComponent.SetScript(script);
        // The title is rebuilt from its base each time, so file names do not pile up over repeated
        // calls.
        m_displayName = "Lua Script";
        // Until the script's data is there the title stays "Lua Script"; OnAssetReady calls this
        // method again and the file name is added then.
        if (!script.GetData())
        {
            return;
        }
        VQ::Data::AssetInfo sourceInfo;
        VQStd::string watchFolder;
        bool found = false;
        AssetSystem::AssetSystemRequestBus::BroadcastResult(
            found, &AssetSystem::AssetSystemRequest::GetSourceInfoBySourceUUID, script.GetId().m_guid, sourceInfo, watchFolder);
        if (found)
        {
            // A source at Scripts/door.lua gives "Lua Script - door.lua".
            m_displayName += " - " + VQ::IO::PathView(sourceInfo.m_relativePath).Filename().String();
        }
    }

    // When the inspector calls this, m_scriptAssetRef already holds the new choice while the
    // runtime component still holds the old script.
    VQ::u32 ScriptEditorComponent::ScriptHasChanged()
    {
        // Events of the old script must stop before ConnectAndQueueLoad connects to the new id.
        VQ::Data::AssetBus::Handler::BusDisconnect();
        m_changedByUser = true;
        // Choosing the same script again leaves the ids equal, so the edited property values are
        // kept. For another script the edit data goes together with the properties, because it is
        // keyed by their addresses.
        if (m_runtimeComponent.GetScript().GetId() != m_scriptAssetRef.GetId())
        {
            m_runtimeComponent.GetProperties().Clear();
            ClearDataElements();
        }
        if (!m_scriptAssetRef.GetId().IsValid())
        {
            SetScript(VQ::Data::Asset<VQ::ScriptAsset>(VQ::Data::AssetId(), VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid()));
        }
        else
        {
            // Updates the runtime component straight away, since ConnectAndQueueLoad sets a script
            // only if the asset manager answers with a valid one.
            SetScript(m_scriptAssetRef);
            ConnectAndQueueLoad();
        }
        // The set of property rows may have changed, so the inspector is told to rebuild the whole
        // tree rather than refresh values.
        return RefreshEntireTree;
    }

    void ScriptEditorComponent::SetPrimaryAsset(const VQ::Data::AssetId& assetId)
    {
        if (!VQ::Data::AssetManager::IsReady())
        {
            return;
        }
        VQ::Data::Asset<VQ::ScriptAsset> asset = VQ::Data::AssetManager::Instance().FindOrCreateAsset(
            assetId, VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid(), m_scriptAssetRef.GetAutoLoadBehavior());
        // Everything up to here leaves the component untouched, so an asset without data keeps the
        // current script and its properties.
        if (!asset.GetData())
        {
            return;
        }
        // SetScript makes the runtime component's script the dropped one, so ScriptHasChanged no longer sees a change of
        // script: the old script's properties are dropped here, or their edited values would pass to the new script's
        // properties of the same name.
        if (m_runtimeComponent.GetScript().GetId() != asset.GetId())
        {
            m_runtimeComponent.GetProperties().Clear();
            ClearDataElements();
        }
        // Has to precede ScriptHasChanged, which takes the script from m_scriptAssetRef. The
        // refresh value that call returns is not used here.
        SetScript(asset);
        ScriptHasChanged();
        // ScriptHasChanged does not mark the entity as changed, so this path does it itself.
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, GetEntityId());
    }

    void ScriptEditorComponent::OnAssetReady(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        // The event carries the asset under its general type, so it is converted first. SetScript
        // runs before LoadScript, so that the loaded asset is in both references and in the title
        // by then.
        SetScript(VQ::Data::Asset<VQ::ScriptAsset>(asset));
        LoadScript();
    }

    void ScriptEditorComponent::OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        // A reload brings a new asset to replace the held one, so it takes the same steps as a
        // first load.
        OnAssetReady(asset);
    }

    void ScriptEditorComponent::OnAssetError(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        // Errors for another asset or an invalid id are ignored. The failure is logged and the
        // reference stays, so the user's choice is not lost.
        if (asset.GetId().IsValid() && asset.GetId() == m_scriptAssetRef.GetId())
        {
            VQ_Error("Lua Script", false, "Failed to load asset for ScriptComponent: %s", m_scriptAssetRef.ToString().c_str());
        }
    }

    void ScriptEditorComponent::BuildGameEntity(VQ::Entity* gameEntity)
    {
        VQ::SerializeContext* serializeContext = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        if (!serializeContext)
        {
            VQ_Error("ScriptEditorComponent", false, "Can't get serialize context from component application.");
            return;
        }
        // Tested before cloning, so no clone is made that would have no entity to go to.
        if (!gameEntity)
        {
            return;
        }
        // The game entity gets its own copy, so it shares no component with the editor entity,
        // which can be exported again.
        auto* clone = static_cast<ScriptComponent*>(serializeContext->CloneObject(&m_runtimeComponent, ScriptComponent::RTTI_Type()));
        if (!clone)
        {
            return;
        }
        // Cloning copies the script as a field; this passes it through SetScript as well, before
        // the component joins the entity.
        clone->SetScript(clone->GetScript());
        gameEntity->AddComponent(clone);
    }

    void ScriptEditorComponent::LaunchLuaEditor(const VQ::Data::AssetId& assetId, const VQ::Uuid& /*assetType*/)
    {
        VQStd::string path;
        // For a null guid no path is looked up, and the request to open the editor is still sent.
        if (!assetId.m_guid.IsNull())
        {
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, assetId);
        }
        // The text belongs to the local string, so the pointer is valid only until this method
        // returns.
        EditorRequestBus::Broadcast(&EditorRequests::OpenLuaEditor, path.c_str());
    }

    const VQ::Edit::ElementData* ScriptEditorComponent::GetDataElement(const void* element, const VQ::Uuid& typeId) const
    {
        const auto found = m_elementInfos.find(element);
        // The address alone is not enough: an object and its first member can share one, and the
        // type id tells them apart. The result points into the map, so it is good only until the
        // edit data is released.
        return found != m_elementInfos.end() && found->second.m_typeId == typeId ? &found->second.m_elementData : nullptr;
    }

    // A static callback, so the component arrives as an untyped handler. It must point to a
    // ScriptEditorComponent, as the cast cannot check that.
    const VQ::Edit::ElementData* ScriptEditorComponent::GetScriptPropertyEditData(const void* handler, const void* element, const VQ::Uuid& typeId)
    {
        return handler ? static_cast<const ScriptEditorComponent*>(handler)->GetDataElement(element, typeId) : nullptr;
    }

    const char* ScriptEditorComponent::CacheString(const char* text)
    {
        // Equal texts share one pool entry. Releasing the edit data leaves the pool alone, so a
        // pointer returned here outlasts the element that used it.
        return text ? m_stringPool.insert(VQStd::string(text)).first->c_str() : nullptr;
    }

    void ScriptEditorComponent::ReleaseElementInfos()
    {
        for (auto& [address, info] : m_elementInfos)
        {
            // Entries without the flag leave their attributes alone; clearing those would destroy
            // attributes this component does not own.
            if (info.m_ownsAttributes)
            {
                info.m_elementData.ClearAttributes();
            }
        }
        m_elementInfos.clear();
    }

    void ScriptEditorComponent::ClearDataElements()
    {
        ReleaseElementInfos();
        // The edit data is gone by now, so an inspector that still holds pointers from
        // GetDataElement has to rebuild its rows. A component without an entity skips the request.
        if (GetEntity())
        {
            InvalidatePropertyDisplay(RefreshEntireTree);
        }
    }
} // namespace VqToolsFramework::Components
