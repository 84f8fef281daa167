#include <VqCore/Script/ScriptSystemComponent.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptContextDebug.h>
#include <VqCore/Script/ScriptPropertySerializer.h>
#include <VqCore/Script/ScriptSandbox.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <lua.hpp>

#include <algorithm>
#include <utility>

namespace VQ
{
    namespace
    {
        //! What `require` calls: hands back the module value it closes over.
        int LuaModuleLoader(lua_State* l)
        {
            lua_pushvalue(l, lua_upvalueindex(1));
            return 1;
        }

        //! Replaces the value on top of the stack by a loader closure over it.
        void PushModuleLoader(lua_State* l) { lua_pushcclosure(l, &LuaModuleLoader, 1); }

        VQStd::string ModulePath(const char* module)
        {
            VQStd::string path = module ? module : "";
            std::replace(path.begin(), path.end(), '.', '/');
            return path;
        }

        //! Moves the module value a load left on the context's own stack to the calling thread's.
        void MoveModuleValue(ScriptContext& context, lua_State* l)
        {
            if (context.NativeContext() != l)
            {
                lua_xmove(context.NativeContext(), l, 1);
            }
        }

        //! What a script asset sees of the engine: the names the script system reflects for scripts
        //! (math, debug and trace, the platform, the tick buses and orders, time points) and entity ids.
        const VQStd::vector<VQStd::string>& ScriptAssetEngineNames()
        {
            static const VQStd::vector<VQStd::string> names = [] {
                VQStd::vector<VQStd::string> reflected = ScriptSandbox::ReflectedNames(&ScriptSystemComponent::Reflect);
                reflected.push_back("EntityId");
                return reflected;
            }();
            return names;
        }

        //! Takes a loaded script out of its context: the names `require` cached it under, and the registry
        //! reference to its value. The caller holds the container's mutex and erases the entry.
        void ForgetLoadedScript(ScriptContext& context, const ScriptSystemComponent::LoadedScriptInfo& info)
        {
            LuaNativeThread thread(context.NativeContext());
            lua_State* l = thread.GetThread();
            lua_getfield(l, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
            for (const VQStd::string& name : info.m_moduleNames)
            {
                lua_pushnil(l);
                lua_setfield(l, -2, name.c_str());
            }
            lua_pop(l, 1);
            luaL_unref(l, LUA_REGISTRYINDEX, info.m_tableReference);
        }

        void AddModuleName(ScriptSystemComponent::ContextContainer& container, const Uuid& guid, const char* module)
        {
            std::lock_guard<std::recursive_mutex> lock(container.m_mutex);
            auto found = container.m_loadedScripts.find(guid);
            if (found != container.m_loadedScripts.end())
            {
                found->second.m_moduleNames.insert(module);
            }
        }
    } // namespace

    ScriptSystemComponent::ContextContainer::ContextContainer()
    {
        m_loadedScripts.max_load_factor(4.0f);
        m_loadedScripts.rehash(1);
        m_assetsInUse.max_load_factor(4.0f);
        m_assetsInUse.rehash(1);
    }

    // The component is its own handler of script assets; an asset manager that goes first must not free it.
    ScriptSystemComponent::ScriptSystemComponent()
        : Data::AssetHandler(Data::AssetHandler::HeldByItsOwner{})
    {
    }

    ScriptSystemComponent::~ScriptSystemComponent()
    {
        if (bool* const destroyed = std::exchange(m_destroyedDuringTick, nullptr))
        {
            *destroyed = true;
        }
        // Destroyed while active (or holding contexts added without an activation): the contexts it made
        // would never be closed, and the asset manager would keep it as a handler.
        ScriptSystemComponent::Deactivate();
    }

    void ScriptSystemComponent::GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(Crc32("ScriptService"));
    }

    void ScriptSystemComponent::GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(Crc32("ScriptService"));
    }

    void ScriptSystemComponent::GetDependentServices(ComponentDescriptor::DependencyArrayType& dependent)
    {
        dependent.push_back(Crc32("AssetDatabaseService"));
    }

    void ScriptSystemComponent::Activate()
    {
        AddOwnedContext(DefaultScriptContextId, true);
        ScriptSystemRequestBus::Handler::BusConnect();
        SystemTickBus::Handler::BusConnect();
        Data::AssetCatalogRequestBus::Broadcast(&Data::AssetCatalogRequests::AddExtension, "lua");
        Data::AssetCatalogRequestBus::Broadcast(&Data::AssetCatalogRequests::AddExtension, "luac");
        Data::AssetCatalogRequestBus::Broadcast(&Data::AssetCatalogRequests::EnableCatalogForAsset, VqTypeInfo<ScriptAsset>::Uuid());
        if (Data::AssetManager::IsReady())
        {
            Data::AssetManager::Instance().RegisterHandler(this, VqTypeInfo<ScriptAsset>::Uuid());
        }
        AssetTypeInfoBus::Handler::BusConnect(VqTypeInfo<ScriptAsset>::Uuid());
    }

    void ScriptSystemComponent::Deactivate()
    {
        AssetTypeInfoBus::Handler::BusDisconnect();
        Data::AssetBus::MultiHandler::BusDisconnect();
        SystemTickBus::Handler::BusDisconnect();
        ScriptSystemRequestBus::Handler::BusDisconnect();
        for (auto& container : m_contexts)
        {
            if (!container->m_isOwner && container->m_requireHookInstalled)
            {
                // A context handed in outlives the component: the hook it was given would call into a
                // component that no longer serves it, or is gone.
                container->m_context->SetRequireHook(
                    [](lua_State* l, ScriptContext*, const char* module)
                    {
                        lua_pushfstring(l, "Module \"%s\" cannot be loaded: the script system that loaded this context's modules has let it go.",
                                        module);
                        return 1;
                    });
            }
            if (!container->m_isOwner)
            {
                // Lua's require serves the loaded-modules table before it asks a hook: left there, the values
                // of this component's modules would be served to whatever the context is handed to next,
                // and no reload or clear there could reach them.
                std::lock_guard<std::recursive_mutex> lock(container->m_mutex);
                for (const auto& loaded : container->m_loadedScripts)
                {
                    ForgetLoadedScript(*container->m_context, loaded.second);
                }
                container->m_loadedScripts.clear();
            }
            if (container->m_isOwner)
            {
                {
                    std::lock_guard<std::recursive_mutex> lock(container->m_mutex);
                    container->m_loadedScripts.clear();
                }
                delete container->m_context;
                container->m_context = nullptr;
            }
        }
        // The in-memory modules go with their containers: held on, an asset that only they keep would outlive
        // the handler that destroys it.
        m_contexts.clear();
        // A manager made after activation never had this handler registered.
        if (Data::AssetManager::IsReady() && GetHandledTypeCount() > 0)
        {
            Data::AssetManager::Instance().UnregisterHandler(this);
        }
    }

    // Contexts

    ScriptContext* ScriptSystemComponent::AddContext(ScriptContext* context, int garbageCollectorSteps)
    {
        if (!context)
        {
            return nullptr;
        }
        VQ_Assert(context->GetId() != DefaultScriptContextId,
                  "Default script context ID is reserved! Please provide a Unique context ID for you ScriptContext!");
        if (GetContextContainer(context->GetId()))
        {
            return nullptr;
        }
        auto container = std::make_unique<ContextContainer>();
        container->m_context = context;
        container->m_isOwner = false;
        container->m_garbageCollectorSteps = garbageCollectorSteps >= 1 ? garbageCollectorSteps : m_defaultGarbageCollectorSteps;
        m_contexts.push_back(std::move(container));
        if (context->GetId() == UnboundScriptContextId)
        {
            return context;
        }
        BehaviorContext* behaviorContext = nullptr;
        ComponentApplicationBus::BroadcastResult(behaviorContext, &ComponentApplicationRequests::GetBehaviorContext);
        if (behaviorContext)
        {
            context->BindTo(behaviorContext);
        }
        return context;
    }

    ScriptContext* ScriptSystemComponent::AddContextWithId(ScriptContextId id) { return AddOwnedContext(id, false); }

    ScriptContext* ScriptSystemComponent::AddOwnedContext(ScriptContextId id, bool bindWhenFirstUsed)
    {
        VQ_Assert(id != DefaultScriptContextId || m_contexts.empty(),
                  "Default script context ID is reserved! Please provide a Unique context ID for you ScriptContext!");
        if (GetContextContainer(id))
        {
            return nullptr;
        }
        auto container = std::make_unique<ContextContainer>();
        container->m_context = new ScriptContext(id);
        container->m_isOwner = true;
        container->m_garbageCollectorSteps = m_defaultGarbageCollectorSteps;
        ScriptContext* context = container->m_context;
        m_contexts.push_back(std::move(container));
        InstallRequireHook(context, false);
        if (id == UnboundScriptContextId)
        {
            return context;
        }
        ComponentApplication* application = nullptr;
        ComponentApplicationBus::BroadcastResult(application, &ComponentApplicationRequests::GetComponentApplication);
        if (!application || !application->GetDescriptor().m_enableScriptReflection)
        {
            return context;
        }
        if (BehaviorContext* behaviorContext = application->GetBehaviorContext())
        {
            bindWhenFirstUsed ? context->BindWhenFirstUsed(behaviorContext) : context->BindTo(behaviorContext);
        }
        else
        {
            VQ_Error("Script", false, "We are asked to enabled scripting, but the Applicaion has no BehaviorContext! Scripting relies on BehaviorContext!");
        }
        return context;
    }

    bool ScriptSystemComponent::RemoveContextWithId(ScriptContextId id)
    {
        if (id == DefaultScriptContextId)
        {
            VQ_Assert(false, "Default script context ID is reserved! The system will remove the context automatically on shutdown!");
            return false;
        }
        auto found = std::find_if(m_contexts.begin(), m_contexts.end(), [id](const auto& container) { return container->m_context->GetId() == id; });
        if (found == m_contexts.end())
        {
            return false;
        }
        delete (*found)->m_context;
        m_contexts.erase(found);
        return true;
    }

    bool ScriptSystemComponent::RemoveContext(ScriptContext* context)
    {
        return context && RemoveContextWithId(context->GetId());
    }

    ScriptSystemComponent::ContextContainer* ScriptSystemComponent::GetContextContainer(ScriptContextId id)
    {
        for (auto& container : m_contexts)
        {
            if (container->m_context->GetId() == id)
            {
                return container.get();
            }
        }
        return nullptr;
    }

    ScriptContext* ScriptSystemComponent::GetContext(ScriptContextId id)
    {
        ContextContainer* container = GetContextContainer(id);
        return container ? container->m_context : nullptr;
    }

    void ScriptSystemComponent::OnSystemTick()
    {
        // A debug command may add or remove contexts, its own among them: the tick walks the contexts
        // there were when it began, by id, and steps only those that are still there.
        VQStd::vector<ScriptContextId> ids;
        ids.reserve(m_contexts.size());
        for (const auto& container : m_contexts)
        {
            ids.push_back(container->m_context->GetId());
        }
        // It may also destroy the system (a command that shuts the program down): the tick then ends without
        // touching it again, and a tick further out that was under way learns of it too.
        bool destroyed = false;
        bool* const outer = std::exchange(m_destroyedDuringTick, &destroyed);
        for (const ScriptContextId id : ids)
        {
            ContextContainer* container = GetContextContainer(id);
            if (!container)
            {
                continue;
            }
            if (ScriptContextDebug* debug = container->m_context->GetDebugContext())
            {
                // A copy: the callback may detach the debugger and clear itself.
                if (ScriptContextDebug::DebugCommandCallback callback = debug->GetDebugCommandCallback())
                {
                    callback(debug);
                    if (destroyed)
                    {
                        if (outer)
                        {
                            *outer = true;
                        }
                        return;
                    }
                    container = GetContextContainer(id);
                    if (!container)
                    {
                        continue;
                    }
                }
            }
            // Collecting needs no binding: a context no script has used stays unbound.
            container->m_context->GarbageCollectStep(container->m_garbageCollectorSteps);
        }
        m_destroyedDuringTick = outer;
    }

    void ScriptSystemComponent::GarbageCollect()
    {
        for (auto& container : m_contexts)
        {
            container->m_context->GarbageCollect();
        }
    }

    void ScriptSystemComponent::GarbageCollectStep(int numberOfSteps)
    {
        for (auto& container : m_contexts)
        {
            container->m_context->GarbageCollectStep(numberOfSteps);
        }
    }

    // Loading

    NativeLoadResult ScriptSystemComponent::LoadAndGetNativeContext(const Data::Asset<ScriptAsset>& asset, const char* mode, ScriptContextId id)
    {
        NativeLoadResult result;
        ContextContainer* container = GetContextContainer(id);
        if (!container)
        {
            return result;
        }
        ScriptContext& context = *container->m_context;
        lua_State* l = context.NativeContext();
        result.m_nativeContext = l;
        ScriptAsset* data = asset.Get();
        if (!data)
        {
            return result;
        }
        const Uuid guid = asset.GetId().m_guid;
        // An asset without an id cannot be told from another one: it is neither served from the cache nor kept
        // in it, so each one runs its own chunk and none hands its value to the next.
        const bool identified = !guid.IsNull();
        if (identified)
        {
            std::lock_guard<std::recursive_mutex> lock(container->m_mutex);
            auto found = container->m_loadedScripts.find(guid);
            if (found != container->m_loadedScripts.end())
            {
                // Served whatever the chunk returned, as its first load was: a caller that needs a table checks
                // and reports it each time, where a refusal from the second load on would make the same script
                // work for its first user only, and silently fail for every later one.
                lua_rawgeti(l, LUA_REGISTRYINDEX, found->second.m_tableReference);
                result.m_status = NativeLoadResult::Status::Cached;
                return result;
            }
        }
        // A script asset is data: whatever mode is asked, it loads only as text, in an environment of its own
        // that sees the engine names scripts are given, and runs within the limits of a script from data.
        static_cast<void>(mode);
        const char* debugName = data->m_data.GetDebugName();
        ScriptSandbox sandbox(context, debugName ? debugName : asset.GetHint().c_str(), ScriptLimits::FromSettings(), l);
        sandbox.SetEngineNames(ScriptAssetEngineNames());
        const VQStd::vector<char>& script = data->m_data.GetScriptBuffer();
        if (!sandbox.Load(script.empty() ? "" : script.data(), script.size()))
        {
            return result;
        }
        if (!Internal::LuaSafeCall(l, 0, 1))
        {
            return result;
        }
        if (!identified)
        {
            result.m_status = NativeLoadResult::Status::Loaded;
            return result;
        }
        lua_pushvalue(l, -1);
        const int reference = luaL_ref(l, LUA_REGISTRYINDEX);
        {
            std::lock_guard<std::recursive_mutex> lock(container->m_mutex);
            container->m_assetsInUse[guid] = asset;
            LoadedScriptInfo& info = container->m_loadedScripts[guid];
            info.m_scriptAsset = asset;
            info.m_tableReference = reference;
        }
        Data::AssetBus::MultiHandler::BusConnect(asset.GetId());
        result.m_status = NativeLoadResult::Status::Loaded;
        return result;
    }

    bool ScriptSystemComponent::Load(const Data::Asset<ScriptAsset>& asset, const char* mode, ScriptContextId id)
    {
        return LoadAndGetNativeContext(asset, mode, id).m_status != NativeLoadResult::Status::Failed;
    }

    void ScriptSystemComponent::ClearAssetReferences(Data::AssetId assetId)
    {
        for (auto& container : m_contexts)
        {
            std::lock_guard<std::recursive_mutex> lock(container->m_mutex);
            auto found = container->m_loadedScripts.find(assetId.m_guid);
            if (found == container->m_loadedScripts.end())
            {
                continue;
            }
            ForgetLoadedScript(*container->m_context, found->second);
            container->m_loadedScripts.erase(found);
        }
    }

    void ScriptSystemComponent::OnAssetReloaded(Data::Asset<Data::AssetData> asset)
    {
        ClearAssetReferences(asset.GetId());
        const Data::Asset<ScriptAsset> script(asset);
        for (auto& container : m_contexts)
        {
            if (!container->m_isOwner)
            {
                continue;
            }
            std::lock_guard<std::recursive_mutex> lock(container->m_mutex);
            if (container->m_assetsInUse.count(asset.GetId().m_guid) && Load(script, "t", container->m_context->GetId()))
            {
                lua_pop(container->m_context->NativeContext(), 1); // the module value is not wanted here
            }
        }
    }

    // Require

    void ScriptSystemComponent::InstallRequireHook(ScriptContext* context, bool inMemory)
    {
        if (ContextContainer* container = GetContextContainer(context->GetId()))
        {
            container->m_requireHookInstalled = true;
        }
        if (inMemory)
        {
            context->SetRequireHook([this](lua_State* l, ScriptContext* c, const char* module) { return InMemoryRequireHook(l, c, module); });
        }
        else
        {
            context->SetRequireHook([this](lua_State* l, ScriptContext* c, const char* module) { return DefaultRequireHook(l, c, module); });
        }
    }

    int ScriptSystemComponent::DefaultRequireHook(lua_State* l, ScriptContext* context, const char* module)
    {
        ContextContainer* container = GetContextContainer(context->GetId());
        const VQStd::string path = ModulePath(module) + ".luac";
        Data::AssetId assetId;
        Data::AssetCatalogRequestBus::BroadcastResult(assetId, &Data::AssetCatalogRequests::GetAssetIdByPath, path.c_str(),
                                                      VqTypeInfo<ScriptAsset>::Uuid(), false);
        if (!assetId.IsValid() || !container)
        {
            lua_pushfstring(l, "Module \"%s\" has not been registered with the Asset Database.", path.c_str());
            return 1;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(container->m_mutex);
            auto found = container->m_loadedScripts.find(assetId.m_guid);
            if (found != container->m_loadedScripts.end())
            {
                found->second.m_moduleNames.insert(module);
                lua_rawgeti(l, LUA_REGISTRYINDEX, found->second.m_tableReference);
                PushModuleLoader(l);
                return 1;
            }
        }
        Data::Asset<ScriptAsset> asset;
        if (Data::AssetManager::IsReady())
        {
            asset = Data::AssetManager::Instance().FindAsset(assetId, Data::AssetLoadBehavior::QueueLoad);
            if (!asset.Get() || !asset.Get()->IsReady())
            {
                asset = Data::AssetManager::Instance().GetAsset<ScriptAsset>(assetId, Data::AssetLoadBehavior::QueueLoad);
                Data::AssetManager::Instance().BlockUntilLoadComplete(asset);
            }
        }
        if (!asset.Get() || !asset.Get()->IsReady())
        {
            lua_pushfstring(l, "Module \"%s\" failed to load.", path.c_str());
            return 1;
        }
        if (Load(asset, "t", context->GetId()))
        {
            MoveModuleValue(*context, l);
            PushModuleLoader(l);
            AddModuleName(*container, assetId.m_guid, module);
        }
        return 1;
    }

    int ScriptSystemComponent::InMemoryRequireHook(lua_State* l, ScriptContext* context, const char* module)
    {
        ContextContainer* container = GetContextContainer(context->GetId());
        const VQStd::string name = ModulePath(module);
        if (!container)
        {
            lua_pushfstring(l, "Module \"%s\" failed to load form in memory assets.", name.c_str());
            return 1;
        }
        const auto& modules = container->m_inMemoryModules;
        auto pair = std::find_if(modules.begin(), modules.end(), [&name](const auto& entry) { return entry.first == name; });
        if (pair == modules.end())
        {
            lua_pushfstring(l, "Module \"%s\" failed to load form in memory assets.", name.c_str());
            return 1;
        }
        const Uuid guid = pair->second.GetId().m_guid;
        std::unique_lock<std::recursive_mutex> lock(container->m_mutex);
        auto found = container->m_loadedScripts.find(guid);
        if (found != container->m_loadedScripts.end())
        {
            found->second.m_moduleNames.insert(module);
            lua_rawgeti(l, LUA_REGISTRYINDEX, found->second.m_tableReference);
            PushModuleLoader(l);
            if (!found->second.m_scriptAsset.GetId().IsValid())
            {
                found->second.m_scriptAsset = pair->second;
            }
            return 1;
        }
        lock.unlock();
        if (Load(pair->second, "t", context->GetId()))
        {
            MoveModuleValue(*context, l);
            PushModuleLoader(l);
            AddModuleName(*container, guid, module);
        }
        return 1;
    }

    void ScriptSystemComponent::UseInMemoryRequireHook(const InMemoryModules& modules, ScriptContextId id)
    {
        if (ContextContainer* container = GetContextContainer(id))
        {
            container->m_inMemoryModules = modules;
            InstallRequireHook(container->m_context, true);
        }
    }

    void ScriptSystemComponent::RestoreDefaultRequireHook(ScriptContextId id)
    {
        if (ContextContainer* container = GetContextContainer(id))
        {
            for (const auto& entry : container->m_inMemoryModules)
            {
                ClearAssetReferences(entry.second.GetId());
            }
            container->m_inMemoryModules.clear();
            InstallRequireHook(container->m_context, false);
        }
    }

    // Asset handler

    Data::AssetData* ScriptSystemComponent::CreateAsset(const Data::AssetId& id, const Data::AssetType&) { return new ScriptAsset(id); }

    Data::AssetHandler::LoadResult ScriptSystemComponent::LoadAssetData(const Data::Asset<Data::AssetData>& asset,
                                                                        std::shared_ptr<Data::AssetDataStream> stream,
                                                                        const Data::AssetFilterCB& assetLoadFilterCB)
    {
        Data::AssetData* data = asset.Get();
        if (!data || !data->RTTI_IsTypeOf(ScriptAsset::RTTI_Type()))
        {
            VQ_Error("Script", false, "Asset is of the wrong type.");
            return LoadResult::Error;
        }
        SerializeContext* serializeContext = nullptr;
        ComponentApplicationBus::BroadcastResult(serializeContext, &ComponentApplicationRequests::GetSerializeContext);
        if (!serializeContext)
        {
            VQ_Error("Script", false, "Unable to retrieve serialize context.");
            return LoadResult::Error;
        }
        auto* script = static_cast<ScriptAsset*>(data);
        const bool loaded = stream && Utils::LoadObjectFromStreamInPlace(*stream, serializeContext, VqTypeInfo<LuaScriptData>::Uuid(), &script->m_data,
                                                                          ObjectStream::FilterDescriptor(assetLoadFilterCB));
        return loaded ? LoadResult::LoadComplete : LoadResult::Error;
    }

    void ScriptSystemComponent::DestroyAsset(Data::AssetData* ptr) { delete ptr; }

    void ScriptSystemComponent::GetHandledAssetTypes(Data::AssetTypeList& assetTypes) { assetTypes.push_back(VqTypeInfo<ScriptAsset>::Uuid()); }

    // Asset type information

    Data::AssetType ScriptSystemComponent::GetAssetType() const { return VqTypeInfo<ScriptAsset>::Uuid(); }

    Uuid ScriptSystemComponent::GetComponentTypeId() const { return Uuid::CreateString("{b5fc8679-fa2a-4c7c-ac42-dcc279ea613a}"); }

    void ScriptSystemComponent::GetAssetTypeExtensions(VQStd::vector<VQStd::string>& extensions) { extensions.push_back("luac"); }
} // namespace VQ
