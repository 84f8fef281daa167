#pragma once
// Traces, handler by handler, how the scene's manifest changes while it is
// brought up to date: with "/ZENO/DazazIredizire/InDebug" true the scope
// registers itself as the import request reporter for its lifetime and prints
// under "SceneAPI" (log level 3 or more) whether each handler call changed the
// manifest, with the handler's policy name and the entry counts on the
// thread's trace context. Entries count as the same when they are the same
// object. Registration fails quietly when another scope is the reporter.

#include <SceneCore/Containers/SceneManifest.h>
#include <SceneCore/Events/AssetImportRequest.h>

#include <thread>

namespace VQ::SceneAPI::Containers
{
    class Scene;
}

namespace VQ::SceneAPI::Events
{
    class UpdateManifestScope : public AssetImportRequestReporter
    {
    public:
        VQ_RTTI(UpdateManifestScope, "{7E3A5C91-2B6D-4F08-A4C7-D19E8B0F6253}", AssetImportRequestReporter);

        explicit UpdateManifestScope(VQStd::shared_ptr<Containers::Scene> scene);
        UpdateManifestScope(const UpdateManifestScope&) = delete;
        UpdateManifestScope& operator=(const UpdateManifestScope&) = delete;
        ~UpdateManifestScope();

        void OnHandlerCallStart(AssetImportRequest* handler) override;
        void OnHandlerCallEnd(AssetImportRequest* handler) override;

    private:
        bool ManifestChanged() const;

        VQStd::shared_ptr<Containers::Scene> m_scene;
        //! The policy names of the handler calls under way, innermost last, taken when each call starts.
        VQStd::vector<VQStd::string> m_policyNames;
        VQ::s32 m_handlerCallCount = 0;
        bool m_inDebug = false;
        Containers::SceneManifest m_lastManifest;
        //! The thread of the loading the scope belongs to; the registration is process-wide, the trace is not.
        std::thread::id m_thread;
    };
} // namespace VQ::SceneAPI::Events
