#include <VqFramework/Script/ScriptComponent.h>

#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetSerializer.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptMarshal.h>
#include <VqCore/Script/ScriptSandbox.h>
#include <VqCore/Script/ScriptSystemBus.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace VqFramework
{
    namespace
    {
        constexpr const char* HotReloadKey = "/ZENO/VqFramework/Script/HotReloadEnabled";
        //! The element that version 2 of the component stored and later versions dropped.
        constexpr VQ::u32 DroppedVersion2Element = 0x3654AC50;

        //! The name the script's reports give: its chunk name, or the asset's path.
        const char* ScriptName(const VQ::Data::Asset<VQ::ScriptAsset>& script)
        {
            const VQ::ScriptAsset* data = script.Get();
            return data && data->m_data.GetDebugName() ? data->m_data.GetDebugName() : script.GetHint().c_str();
        }

        //! Pushes table[name] read raw, or nil when the value at the index is no table.
        void PushRawField(lua_State* l, int tableIndex, const char* name)
        {
            if (lua_istable(l, tableIndex))
            {
                lua_pushstring(l, name);
                lua_rawget(l, tableIndex);
            }
            else
            {
                lua_pushnil(l);
            }
        }

        //! "__newindex" of the property tables: writes bypass the fallback.
        int LuaRawSet(lua_State* l)
        {
            lua_rawset(l, 1);
            return 0;
        }

        //! As deep as Lua nests calls into native code: a script's tables may nest without end, the C stack may not.
        constexpr std::size_t MaxPartnerDepth = 200;

        //! Finds, depth first through the table-valued entries of `mine` paired with the same keys of `theirs`,
        //! the partner of `target`, and pushes it. Each table is entered once; tables deeper than the limit are
        //! not searched.
        bool PushPartner(lua_State* l, int mine, int theirs, int target, std::vector<const void*>& visited, std::size_t depth = 0)
        {
            if (lua_rawequal(l, mine, target))
            {
                lua_pushvalue(l, theirs);
                return true;
            }
            // Each level holds the iteration's key and value and the partner: a C function is only given room for a few.
            if (depth >= MaxPartnerDepth || !lua_checkstack(l, 3) ||
                std::find(visited.begin(), visited.end(), lua_topointer(l, mine)) != visited.end())
            {
                return false;
            }
            visited.push_back(lua_topointer(l, mine));
            lua_pushnil(l);
            while (lua_next(l, mine) != 0)
            {
                const int value = lua_gettop(l);
                if (lua_istable(l, value))
                {
                    lua_pushvalue(l, value - 1);
                    lua_rawget(l, theirs);
                    if (lua_istable(l, -1) && PushPartner(l, value, lua_gettop(l), target, visited, depth + 1))
                    {
                        lua_replace(l, value - 1); // keep the partner where the key was
                        lua_settop(l, value - 1);
                        return true;
                    }
                    lua_pop(l, 1);
                }
                lua_pop(l, 1);
            }
            return false;
        }

        //! "__index" of the property tables: reports the miss, finds the value or its default and keeps it in the table.
        int LuaPropertyLookupFallback(lua_State* l)
        {
            lua_settop(l, 2);
            if (VQ::ScriptContext* context = VQ::ScriptContext::FromNativeContext(l))
            {
                context->Error(VQ::ScriptContext::ErrorType::Warning, true,
                               "Property %s not found in entity table. Please push this property to your slice to avoid decrease in performance.",
                               luaL_tolstring(l, 2, nullptr));
                lua_pop(l, 1);
            }
            if (!lua_getmetatable(l, 1))
            {
                lua_pushnil(l);
                return 1;
            }
            const int metatable = lua_gettop(l);
            if (lua_getmetatable(l, metatable))
            {
                std::vector<const void*> visited;
                if (!PushPartner(l, metatable, lua_gettop(l), 1, visited))
                {
                    lua_pushnil(l);
                    return 1;
                }
                lua_pushvalue(l, 2);
                lua_rawget(l, -2);
            }
            else
            {
                lua_pushvalue(l, 2);
                lua_rawget(l, metatable);
            }
            if (lua_istable(l, -1))
            {
                lua_getfield(l, -1, ScriptComponent::DefaultFieldName);
                if (!lua_isnil(l, -1))
                {
                    lua_replace(l, -2);
                }
                else
                {
                    lua_pop(l, 1);
                }
            }
            // nil and NaN are no table keys: storing under them would raise an error for what is only a read.
            const bool storable = !lua_isnil(l, 2) && !(lua_type(l, 2) == LUA_TNUMBER && lua_tonumber(l, 2) != lua_tonumber(l, 2));
            if (storable)
            {
                lua_pushvalue(l, 2);
                lua_pushvalue(l, -2);
                lua_rawset(l, 1);
            }
            return 1;
        }

        //! Property tables report and resolve misses through the fallback, and take writes raw.
        void HookPropertyTable(lua_State* l, int tableIndex)
        {
            lua_pushliteral(l, "__index");
            lua_pushcfunction(l, &LuaPropertyLookupFallback);
            lua_rawset(l, tableIndex);
            lua_pushliteral(l, "__newindex");
            lua_pushcfunction(l, &LuaRawSet);
            lua_rawset(l, tableIndex);
        }

        //! Empty per-entity tables for the table-valued fields of the base table, chained to them.
        //! As deep as Lua nests calls into native code: sub-tables below it are reached through the metatables only.
        constexpr std::size_t MaxSubTableDepth = 200;

        //! `path` holds the base tables being copied, outermost first: a sub-table that is one of them (a script
        //! table that holds itself or its parent) is not copied again, and is reached through the metatables.
        void CopyAndHookEntityTables(lua_State* l, int baseIndex, int entityIndex, const char* skipName, std::vector<const void*>& path)
        {
            // The iteration's key and value and the fresh copy, with the key and value set into the copy.
            if (path.size() >= MaxSubTableDepth || !lua_checkstack(l, 5))
            {
                return;
            }
            path.push_back(lua_topointer(l, baseIndex));
            lua_pushnil(l);
            while (lua_next(l, baseIndex) != 0)
            {
                const int value = lua_gettop(l);
                const int key = value - 1;
                if (lua_istable(l, value) && std::find(path.begin(), path.end(), lua_topointer(l, value)) == path.end())
                {
                    const int keyType = lua_type(l, key);
                    if (keyType != LUA_TNUMBER && keyType != LUA_TSTRING)
                    {
                        VQ_Warning("Script", false, "Tables associated with non string/number keys are not copied, thus will be lost in new instances.");
                    }
                    else if (keyType != LUA_TSTRING || (std::strncmp(lua_tostring(l, key), "__", 2) != 0 && std::strcmp(lua_tostring(l, key), skipName) != 0))
                    {
                        lua_newtable(l);
                        const int copy = lua_gettop(l);
                        lua_pushvalue(l, key);
                        lua_pushvalue(l, copy);
                        lua_rawset(l, entityIndex);
                        lua_pushliteral(l, "__index");
                        lua_pushvalue(l, value);
                        lua_rawset(l, value);
                        lua_pushvalue(l, value);
                        lua_setmetatable(l, copy);
                        CopyAndHookEntityTables(l, value, copy, skipName, path);
                        lua_pop(l, 1);
                    }
                }
                lua_pop(l, 1);
            }
            path.pop_back();
        }

        bool ConvertScriptComponent(VQ::SerializeContext&, VQ::Serialize::DataElementNode& node)
        {
            if (node.GetVersion() == 2)
            {
                node.RemoveElementByName(DroppedVersion2Element);
            }
            return true;
        }
    } // namespace

    ScriptComponent::ScriptComponent() { m_properties.m_name = "Properties"; }

    ScriptComponent::~ScriptComponent()
    {
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileCalling);
        // Destroyed while active without its entity's deactivation: the script still hears OnDeactivate and its
        // table leaves the registry, as long as the context is still the one the script system holds.
        if (m_table != -2 && m_context)
        {
            VQ::ScriptContext* context = nullptr;
            VQ::ScriptSystemRequestBus::BroadcastResult(context, &VQ::ScriptSystemRequests::GetContext, m_contextId);
            if (context == m_context)
            {
                DestroyEntityTable();
            }
        }
        m_properties.Clear();
        VQ::TickBus::Handler::BusDisconnect();
        VQ::Data::AssetBus::Handler::BusDisconnect();
    }

    void ScriptComponent::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize || (!serialize->IsRemovingReflection() && serialize->FindClassData(RTTI_Type())))
        {
            return;
        }
        VQ::ReflectAssetReference<VQ::ScriptAsset>(*serialize);
        serialize->Class<ScriptComponent, VQ::Component>()
            ->Version(4, &ConvertScriptComponent)
            ->Field("ContextID", &ScriptComponent::m_contextId)
            ->Field("Properties", &ScriptComponent::m_properties)
            ->Field("Script", &ScriptComponent::m_script);
        serialize->Class<ScriptPropertyGroup>()
            ->Field("Name", &ScriptPropertyGroup::m_name)
            ->Field("Properties", &ScriptPropertyGroup::m_properties)
            ->Field("Groups", &ScriptPropertyGroup::m_groups);
        VQ::ScriptProperties::Reflect(context);
    }

    bool ScriptComponent::IsEntityActive() const { return GetEntity() && GetEntity()->GetState() == VQ::Entity::State::Active; }

    void ScriptComponent::SetScriptContext(VQ::ScriptContext* context)
    {
        // The running script's table lives in the current context, and is released there on deactivation.
        if (IsEntityActive())
        {
            VQ_Assert(false, "You can't change the context while the entity is active");
            return;
        }
        m_context = context;
        m_contextId = context ? context->GetId() : 0;
    }

    void ScriptComponent::SetScript(const VQ::Data::Asset<VQ::ScriptAsset>& script)
    {
        // The running table was built from the current script, whose reloads the component listens for and whose
        // name its reports carry, until deactivation.
        if (IsEntityActive())
        {
            VQ_Assert(false, "You can't change the script while the entity is active");
            return;
        }
        m_script = script;
        m_script.SetAutoLoadBehavior(VQ::Data::AssetLoadBehavior::PreLoad);
    }

    VQ::ScriptProperty* ScriptComponent::GetScriptProperty(const char* name) { return m_properties.GetProperty(name); }

    void ScriptComponent::Init()
    {
        m_context = nullptr;
        VQ::ScriptSystemRequestBus::BroadcastResult(m_context, &VQ::ScriptSystemRequests::GetContext, m_contextId);
        VQ_Assert(m_context, "We must have a valid script context!");
    }

    void ScriptComponent::Activate()
    {
        // Active already: a second table would take the place of the first, whose reference would be lost and
        // whose OnDeactivate would never run. A reloaded script waiting for the tick is rebuilt there.
        if (m_table != -2 || VQ::TickBus::Handler::BusIsConnected())
        {
            return;
        }
        if (!m_context)
        {
            // Initialised before the script system had the context: kept null, the script would never run.
            VQ::ScriptSystemRequestBus::BroadcastResult(m_context, &VQ::ScriptSystemRequests::GetContext, m_contextId);
        }
        if (m_script.GetAutoLoadBehavior() != VQ::Data::AssetLoadBehavior::PreLoad)
        {
            VQ_Error("LuaComponent", false, "Runtime LuaComponent script asset not set to Preload");
        }
        if (!m_script.Get())
        {
            VQ_Error("LuaComponent", false, "Runtime LuaComponent script asset not preloaded and ready");
        }
        // Listening before the load: a script that is broken now (one being written) is rebuilt once its fix is
        // reloaded, as it is when a later reload is the broken one.
        bool hotReload = false;
        if (auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            registry->Get(hotReload, HotReloadKey);
        }
        if (hotReload && !VQ::Data::AssetBus::Handler::BusIsConnected())
        {
            VQ::Data::AssetBus::Handler::BusConnect(m_script.GetId());
        }
        if (!LoadInContext())
        {
            return;
        }
        CreateEntityTable();
    }

    void ScriptComponent::Deactivate()
    {
        VQ::Data::AssetBus::Handler::BusDisconnect();
        VQ::TickBus::Handler::BusDisconnect();
        DestroyEntityTable();
    }

    void ScriptComponent::OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        {
            // The old table's OnDeactivate may end the entity (a "destroy me" call to the game), and this
            // component with it: nothing is then left to rebuild on the tick.
            const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
            DestroyEntityTable();
            if (watch.Destroyed())
            {
                return;
            }
        }
        m_script = asset;
        if (!VQ::TickBus::Handler::BusIsConnected())
        {
            VQ::TickBus::Handler::BusConnect();
        }
    }

    void ScriptComponent::OnTick(float, VQ::ScriptTimePoint)
    {
        VQ::TickBus::Handler::BusDisconnect();
        if (LoadInContext())
        {
            CreateEntityTable();
        }
    }

    bool ScriptComponent::LoadInContext()
    {
        if (!m_context)
        {
            return false;
        }
        bool loaded = false;
        VQ::ScriptSystemRequestBus::BroadcastResult(loaded, &VQ::ScriptSystemRequests::Load, m_script, "t", m_contextId);
        if (!loaded)
        {
            return false;
        }
        lua_State* l = m_context->NativeContext();
        if (lua_istable(l, -1))
        {
            lua_pushliteral(l, "__index");
            lua_pushvalue(l, -2);
            lua_rawset(l, -3);
            lua_pushstring(l, m_properties.m_name.c_str());
            lua_rawget(l, -2);
            if (lua_istable(l, -1))
            {
                HookPropertyTable(l, lua_gettop(l));
            }
            lua_pop(l, 1);
            return true;
        }
        VQ::Data::AssetInfo info;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(info, &VQ::Data::AssetCatalogRequests::GetAssetInfoById, m_script.GetId());
        std::string fileName = std::filesystem::path(info.m_relativePath.c_str()).stem().string();
        std::transform(fileName.begin(), fileName.end(), fileName.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        m_context->Error(VQ::ScriptContext::ErrorType::Error, false,
                         "Script %s is setup incorrectly. Scripts must now return a table (for example, you may need to add \"return %s\" to the end "
                         "of the file).",
                         info.m_relativePath.c_str(), fileName.c_str());
        lua_pop(l, 1);
        return false;
    }

    void ScriptComponent::CreateEntityTable()
    {
        lua_State* l = m_context->NativeContext();
        if (!lua_istable(l, -1))
        {
            VQ_Error("Script", false, "%s", "Script did not return a table!");
        }
        const int base = lua_gettop(l);
        const char* groupName = m_properties.m_name.c_str();
        PushRawField(l, base, groupName);
        const int properties = lua_gettop(l);
        if (!lua_istable(l, properties) && !lua_isnil(l, properties))
        {
            VQ_Error("Script", false, "We should have the %s table for properties!", groupName);
        }
        lua_createtable(l, 0, 1);
        const int entity = lua_gettop(l);
        if (lua_istable(l, properties))
        {
            CreatePropertyGroup(m_properties, properties, entity, 0, true);
        }
        if (lua_istable(l, base))
        {
            std::vector<const void*> path;
            CopyAndHookEntityTables(l, base, entity, groupName, path);
        }
        lua_pushliteral(l, "entityId");
        VQ::EntityId entityId = GetEntityId();
        VQ::Internal::RegisteredObjectToLua(l, &entityId, VQ::VqTypeInfo<VQ::EntityId>::Uuid(), VQ::ObjectToLua::ByValue,
                                            VQ::AcquisitionOnPush::ScriptTakesOwnership);
        lua_rawset(l, entity);
        if (lua_istable(l, base))
        {
            lua_pushvalue(l, base);
            lua_setmetatable(l, entity);
        }
        lua_pushvalue(l, entity);
        m_table = luaL_ref(l, LUA_REGISTRYINDEX);
        if (lua_istable(l, base))
        {
            lua_pushliteral(l, "OnActivate");
            lua_rawget(l, base);
            if (lua_isfunction(l, -1))
            {
                lua_pushvalue(l, entity);
                VQ::ScriptSandbox limits(*m_context, ScriptName(m_script));
                VQ::Internal::LuaSafeCall(l, 1, 0);
            }
            else
            {
                lua_pop(l, 1);
            }
        }
        lua_settop(l, base - 1);
    }

    void ScriptComponent::CreatePropertyGroup(const ScriptPropertyGroup& group, int baseIndex, int parentIndex, int rootIndex, bool isRoot)
    {
        lua_State* l = m_context->NativeContext();
        // The name, the table, its metatable or a property's name and value, and a subgroup's script table:
        // groups from component data may nest deeper than the stack has room for without growing.
        if (!lua_checkstack(l, 5))
        {
            VQ_Warning("Script", false, "No stack space for the property group %s!", group.m_name.c_str());
            return;
        }
        lua_pushstring(l, group.m_name.c_str());
        lua_createtable(l, 0, static_cast<int>(group.m_properties.size() + group.m_groups.size()));
        const int table = lua_gettop(l);
        if (isRoot)
        {
            lua_createtable(l, 0, 2);
            HookPropertyTable(l, lua_gettop(l));
            lua_setmetatable(l, table);
            rootIndex = table;
        }
        else
        {
            lua_pushvalue(l, rootIndex);
            lua_setmetatable(l, table);
        }
        for (VQ::ScriptProperty* property : group.m_properties)
        {
            if (!property)
            {
                continue;
            }
            lua_pushstring(l, property->m_name.c_str());
            if (property->Write(*m_context))
            {
                lua_rawset(l, table);
            }
            else
            {
                VQ_Warning("Script", false, "No data written for property %s!", property->m_name.c_str());
                lua_pop(l, 1);
            }
        }
        for (const ScriptPropertyGroup& subgroup : group.m_groups)
        {
            PushRawField(l, baseIndex, subgroup.m_name.c_str());
            VQ_Assert(lua_istable(l, -1), "Invalid Child Property Table");
            CreatePropertyGroup(subgroup, lua_gettop(l), table, rootIndex, false);
            lua_pop(l, 1);
        }
        lua_rawset(l, parentIndex);
    }

    void ScriptComponent::DestroyEntityTable()
    {
        if (m_table == -2 || !m_context)
        {
            return;
        }
        lua_State* l = m_context->NativeContext();
        const int top = lua_gettop(l);
        // Released before OnDeactivate runs: the script may end its entity, this component with it, whose
        // destructor then finds no table to deactivate again; nothing of the component is touched after the call.
        const int table = std::exchange(m_table, -2);
        lua_rawgeti(l, LUA_REGISTRYINDEX, table);
        const int entity = lua_gettop(l);
        if (!lua_getmetatable(l, entity))
        {
            VQ_Assert(false, "This should not happen, all entity table should have the base table as a metatable!");
        }
        else
        {
            lua_pushliteral(l, "OnDeactivate");
            lua_rawget(l, -2);
            if (lua_isfunction(l, -1))
            {
                lua_pushvalue(l, entity);
                VQ::ScriptSandbox limits(*m_context, ScriptName(m_script));
                VQ::Internal::LuaSafeCall(l, 1, 0);
            }
            else
            {
                lua_pop(l, 1);
            }
        }
        lua_settop(l, top);
        luaL_unref(l, LUA_REGISTRYINDEX, table);
    }
} // namespace VqFramework
