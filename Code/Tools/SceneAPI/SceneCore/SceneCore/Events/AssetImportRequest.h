#pragma once
// How a source scene file becomes a Scene. Loaders are handlers of this bus,
// connected by the components of the loading component type a host names;
// LoadSceneFromVerifiedPath runs prepare, load, finalize and the manifest
// update over them, combines their answers and reports the first step that
// fails (printed under "Error" at trace log level 3 or more) by returning no
// scene. Handlers are called in connection order under the bus's recursive
// mutex, so a handler may send on the bus again from the same thread.
//
// Send through Dispatch/DispatchResult rather than the bus's own broadcasts:
// they run every handler call between the registered reporter's start and
// end hooks (see UpdateManifestScope).

#include <SceneCore/Events/LoadingResult.h>
#include <SceneCore/Events/ProcessingResult.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <mutex>
#include <unordered_set>

namespace VQ::SceneAPI::Containers
{
    class Scene;
}

namespace VQ::SceneAPI::Events
{
    class AssetImportRequest;

    //! Watches every handler call of the import request bus while registered
    //! as the process-wide instance; at most one is registered at a time.
    class AssetImportRequestReporter
    {
    public:
        VQ_RTTI(AssetImportRequestReporter, "{4D0B9C6E-8A17-4E2F-B35D-91C7E2A6F084}");

        virtual void OnHandlerCallStart(AssetImportRequest* handler) = 0;
        //! The handler that has just run, or null when it left the bus during its call.
        virtual void OnHandlerCallEnd(AssetImportRequest* handler) = 0;

    protected:
        ~AssetImportRequestReporter() = default;
    };

    class AssetImportRequest : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        using MutexType = std::recursive_mutex;

        enum class ManifestAction : VQ::u32
        {
            Update = 0, //!< a manifest with entries was loaded; bring it up to date
            CreateNew = 1, //!< the manifest was emptied; build a default one
        };

        //! Who asks for the loading; passed through to every request unchanged.
        enum class RequestingApplication : VQ::u32
        {
            Generic = 0,
            Editor = 1,
            AssetProcessor = 2,
        };

        virtual ~AssetImportRequest() = default;

        virtual void GetSupportedFileExtensions(std::unordered_set<VQStd::string>& extensions);
        virtual void GetManifestExtension(VQStd::string& result);
        virtual void GetGeneratedManifestExtension(VQStd::string& result);
        //! "AssetImportRequest Base" unless a handler names itself.
        virtual void GetPolicyName(VQStd::string& result) const;

        virtual ProcessingResult PrepareForAssetLoading(Containers::Scene& scene, RequestingApplication requester);
        virtual LoadingResult LoadAsset(
            Containers::Scene& scene, const VQStd::string& path, const VQ::Uuid& guid, RequestingApplication requester);
        virtual void FinalizeAssetLoading(Containers::Scene& scene, RequestingApplication requester);
        virtual ProcessingResult UpdateManifest(Containers::Scene& scene, ManifestAction action, RequestingApplication requester);

        virtual void AreCustomNormalsUsed(bool& value);
        virtual void GetManifestDependencyPaths(VQStd::vector<VQStd::string>& paths);

        //! Loads the source into a new scene; an empty pointer when a step failed.
        //! Calls queued on AssetPostImportRequest meanwhile run last, either way.
        static VQStd::shared_ptr<Containers::Scene> LoadSceneFromVerifiedPath(const VQStd::string& assetFilePath, const VQ::Uuid& sourceGuid,
            RequestingApplication requester, const VQ::Uuid& loadingComponentUuid, const VQStd::string& watchFolderFallback);

        //! Whether the path has the manifest extension the handlers declare
        //! (case-insensitive); an assertion and false when none declares one.
        static bool IsManifestExtension(const char* filePath);
        //! Whether the path has one of the source extensions the handlers
        //! declare (case-insensitive); an assertion and false when none does.
        static bool IsSceneFileExtension(const char* filePath);

        template<class Fn, class... Args>
        static void Dispatch(Fn&& fn, Args&&... args);
        template<class Result, class Fn, class... Args>
        static void DispatchResult(Result& result, Fn&& fn, Args&&... args);
    };

    using AssetImportRequestBus = VQ::EBus<AssetImportRequest>;

    namespace Internal
    {
        //! Whether the handler is still on the bus; one that left during its own call may be gone.
        inline bool IsConnected(const AssetImportRequest* handler)
        {
            bool connected = false;
            AssetImportRequestBus::EnumerateHandlers(
                [&](AssetImportRequest* candidate)
                {
                    connected = candidate == handler;
                    return !connected;
                });
            return connected;
        }

        inline void ReportHandlerCall(AssetImportRequest* handler, bool start)
        {
            if (AssetImportRequestReporter* reporter = VQ::Interface<AssetImportRequestReporter>::Get())
            {
                if (start)
                {
                    reporter->OnHandlerCallStart(handler);
                }
                else
                {
                    // A handler that disconnected (and maybe deleted itself) during its call is not handed on.
                    reporter->OnHandlerCallEnd(IsConnected(handler) ? handler : nullptr);
                }
            }
        }
    } // namespace Internal

    template<class Fn, class... Args>
    void AssetImportRequest::Dispatch(Fn&& fn, Args&&... args)
    {
        AssetImportRequestBus::EnumerateHandlers(
            [&](AssetImportRequest* handler)
            {
                Internal::ReportHandlerCall(handler, true);
                std::invoke(fn, handler, args...);
                Internal::ReportHandlerCall(handler, false);
                return true;
            });
    }

    template<class Result, class Fn, class... Args>
    void AssetImportRequest::DispatchResult(Result& result, Fn&& fn, Args&&... args)
    {
        AssetImportRequestBus::EnumerateHandlers(
            [&](AssetImportRequest* handler)
            {
                Internal::ReportHandlerCall(handler, true);
                result = std::invoke(fn, handler, args...);
                Internal::ReportHandlerCall(handler, false);
                return true;
            });
    }
} // namespace VQ::SceneAPI::Events
