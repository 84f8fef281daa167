#pragma once
// The system component that owns the process's script contexts. It creates
// the default context on activation, bound to the behavior context when it is
// first used (ScriptContext::BindWhenFirstUsed), caches per context the value each
// loaded script module returned, answers Lua's `require` from script assets,
// steps every context's garbage collector on each system tick and is the
// asset handler of script assets. Other code reaches it through the script
// system request bus.

#include <VqCore/Asset/AssetHandler.h>
#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Script/ScriptAsset.h>
#include <VqCore/Script/ScriptSystemBus.h>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace VQ
{
    class ScriptSystemComponent
        : public Component
        , public ScriptSystemRequestBus::Handler
        , public SystemTickBus::Handler
        , public Data::AssetHandler
        , public AssetTypeInfoBus::Handler
        , public Data::AssetBus::MultiHandler
    {
    public:
        VQ_COMPONENT(ScriptSystemComponent, "{EE57B2C2-4CF4-4CC1-9BA0-88F3BB298B2B}", Component)

        //! A module loaded into one context: the names `require` found it under and the value its chunk returned.
        struct LoadedScriptInfo
        {
            std::unordered_set<VQStd::string> m_moduleNames;
            Data::Asset<ScriptAsset> m_scriptAsset;
            int m_tableReference = -2;
        };

        struct ContextContainer
        {
            ContextContainer();

            ScriptContext* m_context = nullptr;
            bool m_isOwner = false;
            //! The component gave the context its require hook, which calls into the component.
            bool m_requireHookInstalled = false;
            int m_garbageCollectorSteps = 2;
            std::unordered_map<Uuid, LoadedScriptInfo> m_loadedScripts;
            //! Every script asset loaded into the context; loaded into it again when the asset changes.
            std::unordered_map<Uuid, Data::Asset<ScriptAsset>> m_assetsInUse;
            //! Guards the two maps; released while a chunk runs, so its own `require` calls re-enter.
            std::recursive_mutex m_mutex;
            //! What the in-memory require hook finds for this context: each context keeps the list it was given.
            VQStd::vector<VQStd::pair<VQStd::string, Data::Asset<ScriptAsset>>> m_inMemoryModules;
        };

        static void Reflect(ReflectContext* context);
        static void GetProvidedServices(ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetDependentServices(ComponentDescriptor::DependencyArrayType& dependent);

        ScriptSystemComponent();
        ~ScriptSystemComponent() override;

        void Activate() override;
        void Deactivate() override;

        // ScriptSystemRequests
        ScriptContext* AddContext(ScriptContext* context, int garbageCollectorSteps = -1) override;
        ScriptContext* AddContextWithId(ScriptContextId id) override;
        bool RemoveContext(ScriptContext* context) override;
        bool RemoveContextWithId(ScriptContextId id) override;
        ScriptContext* GetContext(ScriptContextId id) override;
        void GarbageCollect() override;
        void GarbageCollectStep(int numberOfSteps) override;
        bool Load(const Data::Asset<ScriptAsset>& asset, const char* mode, ScriptContextId id) override;
        NativeLoadResult LoadAndGetNativeContext(const Data::Asset<ScriptAsset>& asset, const char* mode, ScriptContextId id) override;
        void ClearAssetReferences(Data::AssetId assetId) override;
        void RestoreDefaultRequireHook(ScriptContextId id) override;
        void UseInMemoryRequireHook(const InMemoryModules& modules, ScriptContextId id) override;

        ContextContainer* GetContextContainer(ScriptContextId id);

        // SystemTickEvents
        void OnSystemTick() override;

        //! `require` through the asset catalog: module a.b is the compiled asset a/b.luac.
        int DefaultRequireHook(lua_State* l, ScriptContext* context, const char* module);
        //! `require` among the in-memory modules only.
        int InMemoryRequireHook(lua_State* l, ScriptContext* context, const char* module);

        // AssetHandler
        Data::AssetData* CreateAsset(const Data::AssetId& id, const Data::AssetType& type) override;
        LoadResult LoadAssetData(const Data::Asset<Data::AssetData>& asset, std::shared_ptr<Data::AssetDataStream> stream,
                                 const Data::AssetFilterCB& assetLoadFilterCB) override;
        void DestroyAsset(Data::AssetData* ptr) override;
        void GetHandledAssetTypes(Data::AssetTypeList& assetTypes) override;

        // AssetTypeInfo
        Data::AssetType GetAssetType() const override;
        const char* GetAssetTypeDisplayName() const override { return "Lua Script"; }
        const char* GetGroup() const override { return "Script"; }
        const char* GetBrowserIcon() const override { return "Icons/Components/LuaScript.svg"; }
        Uuid GetComponentTypeId() const override;
        void GetAssetTypeExtensions(VQStd::vector<VQStd::string>& extensions) override;
        bool CanCreateComponent(const Data::AssetId&) const override { return true; }

        // AssetEvents
        void OnAssetReloaded(Data::Asset<Data::AssetData> asset) override;

        int m_defaultGarbageCollectorSteps = 2;

    private:
        void InstallRequireHook(ScriptContext* context, bool inMemory);
        ScriptContext* AddOwnedContext(ScriptContextId id, bool bindWhenFirstUsed);

        VQStd::vector<std::unique_ptr<ContextContainer>> m_contexts;
        //! Set while a tick runs the debug commands; the destructor raises the flag it points at.
        bool* m_destroyedDuringTick = nullptr;
    };
} // namespace VQ
