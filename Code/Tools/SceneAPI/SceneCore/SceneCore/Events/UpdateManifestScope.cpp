/*
 * Compares the scene's manifest with a held copy around import handler calls and traces the
 * outcome. The start callback stacks the handler's policy name and may take the copy; the end
 * callback unstacks the name, compares, prints and moves the copy forward, so a report covers what
 * changed since the last one. Starts and ends must come in nested pairs on the constructing
 * thread; calls from other threads are passed over.
 */
#include <SceneCore/Events/UpdateManifestScope.h>

#include <SceneCore/Containers/Scene.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqToolsFramework/Debug/TraceContextBus.h>


namespace VQ::SceneAPI::Events
{
    namespace
    {
        constexpr const char* InDebugKey = "/ZENO/DazazIredizire/InDebug";

        // The format must take exactly one %d, the call count.
        void PrintInfo(const char* format, VQ::s32 count)
        {
            if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
            {
                VQ_Printf("SceneAPI", format, count);
            }
        }
    } // namespace

    UpdateManifestScope::UpdateManifestScope(VQStd::shared_ptr<Containers::Scene> scene)
        : m_scene(std::move(scene))
        , m_thread(std::this_thread::get_id())
    {
        if (auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            // Read into a local, so a missing registry or key leaves tracing off.
            bool inDebug = false;
            if (registry->Get(inDebug, InDebugKey))
            {
                m_inDebug = inDebug;
            }
        }
        if (m_inDebug)
        {
            // A nested loading's scope fails here and leaves the outer one registered.
            (void)VQ::Interface<AssetImportRequestReporter>::Register(this);
        }
    }

    UpdateManifestScope::~UpdateManifestScope()
    {
        // The flag says that registration was tried, not that it succeeded: a nested scope comes
        // through here too.
        if (m_inDebug)
        {
            (void)VQ::Interface<AssetImportRequestReporter>::Unregister(this);
            m_inDebug = false;
        }
        m_lastManifest.Clear();
        m_scene.reset();
    }

    void UpdateManifestScope::OnHandlerCallStart(AssetImportRequest* handler)
    {
        // A loading on another thread goes through the registered reporter too; its calls are neither this
        // loading's nor about this scene.
        if (std::this_thread::get_id() != m_thread)
        {
            return;
        }
        // Asked now: a handler may leave the bus, or delete itself, during its call.
        VQStd::string policyName;
        if (handler)
        {
            handler->GetPolicyName(policyName);
        }
        // Pushed even when the name is empty, as for a null handler, so the matching end finds its
        // own entry.
        m_policyNames.push_back(std::move(policyName));
        ++m_handlerCallCount;
        // Entries present before the first call become the baseline: with 3 already there, a call
        // that adds none reports no changes. An empty manifest needs no copy, since 0 against 2
        // already counts as a change.
        if (m_scene && m_lastManifest.GetEntryCount() == 0 && m_scene->GetManifest().GetEntryCount() != 0)
        {
            m_lastManifest = m_scene->GetManifest();
        }
    }

    void UpdateManifestScope::OnHandlerCallEnd(AssetImportRequest*)
    {
        if (std::this_thread::get_id() != m_thread)
        {
            return;
        }
        VQStd::string policyName;
        if (!m_policyNames.empty())
        {
            // Taken off before the scene check, so the stack stays paired with the starts.
            policyName = std::move(m_policyNames.back());
            m_policyNames.pop_back();
        }
        if (!m_scene)
        {
            return;
        }
        using VqToolsFramework::Debug::TraceContext;
        using VqToolsFramework::Debug::TraceContextBus;
        const VQStd::thread_id thread = VQStd::this_thread::get_id();

        TraceContextBus::Broadcast(&TraceContext::PushStringEntry, thread, "PolicyName", policyName.c_str());
        if (!ManifestChanged())
        {
            PrintInfo("UpdateManifest(%d): No Changes \n", m_handlerCallCount);
        }
        else
        {
            TraceContextBus::Broadcast(&TraceContext::PushIntEntry, thread, "Old manifest rule count",
                static_cast<VQ::s64>(m_lastManifest.GetEntryCount()));
            TraceContextBus::Broadcast(&TraceContext::PushIntEntry, thread, "New manifest rule count",
                static_cast<VQ::s64>(m_scene->GetManifest().GetEntryCount()));
            PrintInfo("UpdateManifest(%d): Updated \n", m_handlerCallCount);
            m_lastManifest = m_scene->GetManifest();
            TraceContextBus::Broadcast(&TraceContext::PopEntry, thread);
            TraceContextBus::Broadcast(&TraceContext::PopEntry, thread);
        }
        // Pops must match pushes on either path: three when the manifest changed, one when it did
        // not.
        TraceContextBus::Broadcast(&TraceContext::PopEntry, thread);
    }

    bool UpdateManifestScope::ManifestChanged() const
    {
        const Containers::SceneManifest& current = m_scene->GetManifest();
        if (m_lastManifest.GetEntryCount() != current.GetEntryCount())
        {
            return true;
        }
        // With equal counts, an old entry that is gone means a replacement: {A, B} against {A, C}
        // fails on B. A new order alone is no change.
        for (std::size_t i = 0; i < m_lastManifest.GetEntryCount(); ++i)
        {
            if (current.FindIndex(m_lastManifest.GetValue(i).get()) == Containers::SceneManifest::InvalidIndex)
            {
                return true;
            }
        }
        return false;
    }
} // namespace VQ::SceneAPI::Events
