#pragma once
// What the scene tests build scenes from: feature processors that log every
// call they receive into one shared, thread-safe log (as "<name>.<call>"), a
// factory that knows them, and a visibility system that records the scenes
// it is asked to make and destroy, and a recorder of the scene's notifications.

#include <Lumora/RPI.Public/AuxGeomFeatureProcessorInterface.h>
#include <Lumora/RPI.Public/FeatureProcessor.h>
#include <Lumora/RPI.Public/FeatureProcessorFactory.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Public/Scene.h>
#include <Lumora/RPI.Public/SceneBus.h>

#include <VqFramework/Visibility/IVisibilitySystem.h>

#include <Tests/Common/ReflectionApplicationStub.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace RpiTest
{
    class CallLog
    {
    public:
        void Add(std::string call)
        {
            std::function<void(const std::string&)> onAdd;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_calls.push_back(call);
                onAdd = m_onAdd;
            }
            if (onAdd)
            {
                onAdd(call);
            }
        }
        //! Called with each call once it is logged, unlocked: a test acts from inside a processor it holds no
        //! pointer to yet (one the scene is making).
        std::function<void(const std::string&)> m_onAdd;
        std::vector<std::string> Take()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return std::exchange(m_calls, {});
        }

    private:
        std::mutex m_mutex;
        std::vector<std::string> m_calls;
    };

    inline CallLog& SceneLog()
    {
        static CallLog log;
        return log;
    }

    //! The calls that do not start with the prefix.
    inline std::vector<std::string> Without(std::vector<std::string> calls, const std::string& prefix)
    {
        std::erase_if(calls, [&prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; });
        return calls;
    }

    //! The interface two of the test processors implement.
    class SkyInterface : public VQ::RPI::FeatureProcessor
    {
    public:
        VQ_RTTI(SkyInterface, "{4F8D3C1B-2A6E-4B7D-9C0E-1F2A3B4C5D6E}", VQ::RPI::FeatureProcessor)
    };

    //! Logs its calls under its name; Render submits nothing unless given a view hook.
    template<class Base>
    class LoggingFeatureProcessor : public Base
    {
    public:
        ~LoggingFeatureProcessor() override
        {
            if (m_onDestroy)
            {
                m_onDestroy();
            }
        }
        void Activate() override { Log("Activate"); }
        void Deactivate() override { Log("Deactivate"); }
        void ContributePipelinePasses(VQ::RPI::RenderPipeline* pipeline) override { Log("ContributePipelinePasses " + Id(pipeline)); }
        void OnPipelinePassesContributed(VQ::RPI::RenderPipeline* pipeline) override { Log("OnPipelinePassesContributed " + Id(pipeline)); }
        void Simulate(const VQ::RPI::FeatureProcessor::SimulatePacket& packet) override
        {
            Log("Simulate");
            if (m_onSimulate)
            {
                m_onSimulate(packet);
            }
        }
        void Render(const VQ::RPI::FeatureProcessor::RenderPacket& packet) override
        {
            Log("Render " + std::to_string(packet.m_views.size()));
            if (m_onRender)
            {
                m_onRender(packet);
            }
        }
        void OnEndCulling(const VQ::RPI::FeatureProcessor::RenderPacket&) override { Log("OnEndCulling"); }
        void OnFrameEnd() override { Log("OnFrameEnd"); }
        void CollectTransientViews(
            const VQ::RPI::FeatureProcessor::PrepareViewsPacket& packet, VQ::RPI::FeatureProcessor::TransientViewList& transientViews) override
        {
            Log("CollectTransientViews " + std::to_string(packet.m_persistentViews.size()));
            if (m_onCollectTransientViews)
            {
                m_onCollectTransientViews(transientViews);
            }
        }

        std::function<void(const VQ::RPI::FeatureProcessor::SimulatePacket&)> m_onSimulate;
        std::function<void(const VQ::RPI::FeatureProcessor::RenderPacket&)> m_onRender;
        std::function<void(VQ::RPI::FeatureProcessor::TransientViewList&)> m_onCollectTransientViews;
        //! Called with each call's text (as logged, without the name) once it is logged, so a test can change the scene from inside.
        std::function<void(const std::string&)> m_onCall;
        //! Called from the destructor, so a test can ask the scene what it holds while a processor is deleted.
        std::function<void()> m_onDestroy;

    private:
        static std::string Id(VQ::RPI::RenderPipeline* pipeline) { return pipeline->GetId().GetCStr(); }
        void Log(const std::string& call)
        {
            // The log's hook may disable this processor: nothing of it is read after the call is logged.
            const std::function<void(const std::string&)> onCall = m_onCall;
            SceneLog().Add(std::string(this->RTTI_GetTypeName()) + "." + call);
            if (onCall)
            {
                onCall(call);
            }
        }
    };

    class MeshProcessor final : public LoggingFeatureProcessor<VQ::RPI::FeatureProcessor>
    {
    public:
        VQ_RTTI(MeshProcessor, "{0B6E1C2D-3A4F-4E5D-8C7B-6A5F4E3D2C1B}", VQ::RPI::FeatureProcessor)
    };

    class SkyProcessor final : public LoggingFeatureProcessor<SkyInterface>
    {
    public:
        VQ_RTTI(SkyProcessor, "{1C7F2D3E-4B5A-4F6E-9D8C-7B6A5F4E3D2C}", SkyInterface)
    };

    class OtherSkyProcessor final : public LoggingFeatureProcessor<SkyInterface>
    {
    public:
        VQ_RTTI(OtherSkyProcessor, "{2D8A3E4F-5C6B-4A7F-8E9D-8C7B6A5F4E3D}", SkyInterface)
    };

    //! Hands out one draw queue of its own.
    class AuxGeomProcessor final : public LoggingFeatureProcessor<VQ::RPI::AuxGeomFeatureProcessorInterface>
    {
    public:
        VQ_RTTI(AuxGeomProcessor, "{3E9B4F50-6D7C-4B8A-9FAE-9D8C7B6A5F4E}", VQ::RPI::AuxGeomFeatureProcessorInterface)
        VQ::RPI::AuxGeomDrawPtr GetDrawQueue() override { return m_queue; }
        VQ::RPI::AuxGeomDrawPtr m_queue = std::make_shared<VQ::RPI::AuxGeomDraw>();
    };

    //! The factory makes processors through the application's serialize context: the test processors are reflected
    //! there for the object's lifetime, into a stand-in application when the test runs none.
    class TestProcessorReflection
    {
    public:
        TestProcessorReflection()
        {
            if (!VQ::ComponentApplicationBus::HasHandlers())
            {
                m_application.emplace();
            }
            VQ::ComponentApplicationBus::BroadcastResult(m_context, &VQ::ComponentApplicationRequests::GetSerializeContext);
            Reflect();
        }
        ~TestProcessorReflection()
        {
            if (m_context)
            {
                m_context->EnableRemoveReflection();
                Reflect();
                m_context->DisableRemoveReflection();
            }
        }
        TestProcessorReflection(const TestProcessorReflection&) = delete;
        TestProcessorReflection& operator=(const TestProcessorReflection&) = delete;

    private:
        void Reflect()
        {
            if (m_context)
            {
                m_context->Class<MeshProcessor>();
                m_context->Class<SkyProcessor>();
                m_context->Class<OtherSkyProcessor>();
                m_context->Class<AuxGeomProcessor>();
            }
        }

        std::optional<VqTest::ReflectionApplicationStub> m_application;
        VQ::SerializeContext* m_context = nullptr;
    };

    inline void RegisterTestProcessors(VQ::RPI::FeatureProcessorFactory& factory)
    {
        factory.RegisterFeatureProcessor<MeshProcessor>();
        factory.RegisterFeatureProcessorWithInterface<SkyProcessor, SkyInterface>();
        factory.RegisterFeatureProcessorWithInterface<OtherSkyProcessor, SkyInterface>();
        factory.RegisterFeatureProcessorWithInterface<AuxGeomProcessor, VQ::RPI::AuxGeomFeatureProcessorInterface>();
    }

    //! The factory, initialised and knowing the test processors, for the object's lifetime.
    class TestFeatureProcessorFactory
    {
    public:
        TestFeatureProcessorFactory()
        {
            m_factory.Init();
            RegisterTestProcessors(m_factory);
        }
        ~TestFeatureProcessorFactory() { m_factory.Shutdown(); }

        TestProcessorReflection m_reflection;
        VQ::RPI::FeatureProcessorFactory m_factory;
    };

    //! Records the scene's notifications as text, in order.
    class NotificationRecorder final : public VQ::RPI::SceneNotificationBus::Handler
    {
    public:
        using ChangeType = VQ::RPI::SceneNotification::RenderPipelineChangeType;

        void OnPipelineAdded(VQ::RPI::RenderPipelinePtr pipeline) override { Record("Added " + Id(pipeline.get())); }
        void OnPipelinePassesRebuilt(VQ::RPI::RenderPipeline* pipeline) override { Record("Rebuilt " + Id(pipeline)); }
        void OnPipelineRemoved(VQ::RPI::RenderPipeline* pipeline) override { Record("Removed " + Id(pipeline)); }
        void OnRenderPipelineChanged(VQ::RPI::RenderPipeline* pipeline, ChangeType type) override
        {
            Record("Changed " + Id(pipeline) + " " + std::to_string(static_cast<int>(type)));
        }
        void OnPipelinePersistentViewChanged(
            VQ::RPI::RenderPipeline* pipeline, VQ::RPI::PipelineViewTag tag, VQ::RPI::ViewPtr view, VQ::RPI::ViewPtr previous) override
        {
            Record("View " + Id(pipeline) + " " + tag.GetCStr() + " " + (view ? view->GetName().GetCStr() : "-") + " " +
                (previous ? previous->GetName().GetCStr() : "-"));
        }
        void OnPipelineStateLookupRebuilt() override { Record("LookupRebuilt"); }
        void OnBeginPrepareRender() override { Record("BeginPrepareRender"); }
        void OnEndPrepareRender() override { Record("EndPrepareRender"); }

        std::vector<std::string> m_events;
        //! Called with each event's text once it is recorded (replayed or live), so a test can change the scene from inside.
        std::function<void(const std::string&)> m_onEvent;

    private:
        void Record(std::string event)
        {
            m_events.push_back(event);
            if (m_onEvent)
            {
                m_onEvent(event);
            }
        }
        static std::string Id(VQ::RPI::RenderPipeline* pipeline) { return pipeline->GetId().GetCStr(); }
    };

    class RecordingVisibilitySystem final : public VQ::Interface<VqFramework::IVisibilitySystem>::Registrar
    {
    public:
        VqFramework::IVisibilityScene* GetDefaultVisibilityScene() override { return nullptr; }
        VqFramework::IVisibilityScene* CreateVisibilityScene(const VQ::Name& sceneName) override
        {
            m_calls.push_back(std::string("Create ") + sceneName.GetCStr());
            // The scene only keeps the pointer and gives it back; it never looks inside.
            return reinterpret_cast<VqFramework::IVisibilityScene*>(&m_token);
        }
        void DestroyVisibilityScene(VqFramework::IVisibilityScene* scene) override
        {
            m_calls.push_back(scene == reinterpret_cast<VqFramework::IVisibilityScene*>(&m_token) ? "Destroy ours" : "Destroy other");
        }
        VqFramework::IVisibilityScene* FindVisibilityScene(const VQ::Name&) override { return nullptr; }
        void DumpStats(const VQ::ConsoleCommandContainer&) override {}

        std::vector<std::string> m_calls;

    private:
        int m_token = 0;
    };
} // namespace RpiTest
