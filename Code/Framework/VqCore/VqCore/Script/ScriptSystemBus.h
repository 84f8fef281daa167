#pragma once
// Requests to the script system: the process's script contexts by id, their
// garbage collection, loading script assets into them (with the module value
// they return cached per context) and the require hook they use. One handler,
// behind a mutex.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <mutex>

struct lua_State;

namespace VQ
{
    class ScriptAsset;
    class ScriptContext;

    //! The id of a registered context: 0 the default one, 1 one that is never bound to the behavior context.
    using ScriptContextId = u32;
    inline constexpr ScriptContextId DefaultScriptContextId = 0;
    inline constexpr ScriptContextId UnboundScriptContextId = 1;

    //! The outcome of a load, with the Lua state of the context once it was found.
    struct NativeLoadResult
    {
        enum class Status
        {
            Failed = 0,
            Loaded = 1,
            Cached = 2,
        };

        Status m_status = Status::Failed;
        lua_State* m_nativeContext = nullptr;
    };

    class ScriptSystemRequests : public EBusTraits
    {
    public:
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;
        using MutexType = std::recursive_mutex;

        using InMemoryModules = VQStd::vector<VQStd::pair<VQStd::string, Data::Asset<ScriptAsset>>>;

        virtual ~ScriptSystemRequests() = default;

        //! Registers a context made elsewhere; null when its id is taken.
        virtual ScriptContext* AddContext(ScriptContext* context, int garbageCollectorSteps = -1) = 0;
        //! Creates and registers a context; null when the id is taken.
        virtual ScriptContext* AddContextWithId(ScriptContextId id) = 0;
        //! Removes and destroys the context, also one handed in.
        virtual bool RemoveContext(ScriptContext* context) = 0;
        virtual bool RemoveContextWithId(ScriptContextId id) = 0;
        virtual ScriptContext* GetContext(ScriptContextId id) = 0;
        virtual void GarbageCollect() = 0;
        virtual void GarbageCollectStep(int numberOfSteps) = 0;
        //! Leaves the module's value on top of the context's stack when it answers true. A script asset
        //! is data: it loads only as text, in the sandbox of scripts from data, whatever the mode asks.
        virtual bool Load(const Data::Asset<ScriptAsset>& asset, const char* mode, ScriptContextId id) = 0;
        virtual NativeLoadResult LoadAndGetNativeContext(const Data::Asset<ScriptAsset>& asset, const char* mode, ScriptContextId id) = 0;
        //! Forgets the module value cached for the asset in every context.
        virtual void ClearAssetReferences(Data::AssetId assetId) = 0;
        virtual void RestoreDefaultRequireHook(ScriptContextId id) = 0;
        //! Lets `require` find modules only among the given assets, by name.
        virtual void UseInMemoryRequireHook(const InMemoryModules& modules, ScriptContextId id) = 0;
    };

    using ScriptSystemRequestBus = EBus<ScriptSystemRequests>;
} // namespace VQ
