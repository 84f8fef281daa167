/*
 * Lets a test script what happens while a scene is loaded and read back the order of the calls. A
 * test creates one or more ScriptedLoader objects on the fixture's m_log, sets their answers and
 * hooks, and then calls Load. Because loaders can share one log and put their name in front of
 * each line, the log shows how their calls interleave. A loader must exist before Load is called,
 * as it connects to the bus in its constructor.
 */
#pragma once
// Loaders for the scene-loading tests: a handler of the import request bus
// whose answers the test sets, recording the requests it receives, and a
// settings registry published for the life of the fixture.

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <SceneCore/Containers/Scene.h>
#include <SceneCore/Events/AssetImportRequest.h>

#include <VqCore/Settings/SettingsRegistryImpl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace SceneCoreTest
{
    using VQ::SceneAPI::Events::AssetImportRequest;
    using VQ::SceneAPI::Events::AssetImportRequestBus;
    using VQ::SceneAPI::Events::LoadingResult;
    using VQ::SceneAPI::Events::ProcessingResult;

    // Holds the log by reference, so the log has to outlive the loader.
    class ScriptedLoader : public AssetImportRequestBus::Handler
    {
    public:
        explicit ScriptedLoader(std::vector<std::string>& log, std::string name = "loader")
            : m_log(log)
            , m_name(std::move(name))
        {
            BusConnect();
        }
        // Disconnects before the members go away, so no request can reach a half-destroyed loader.
        ~ScriptedLoader() override { BusDisconnect(); }

        void GetSupportedFileExtensions(std::unordered_set<VQStd::string>& extensions) override
        {
            for (const char* extension : m_sourceExtensions)
            {
                extensions.insert(extension);
            }
        }
        void GetManifestExtension(VQStd::string& result) override
        {
            // Without an extension the result is left as it came in, so an answer already given by
            // another handler stands.
            if (m_manifestExtension)
            {
                result = m_manifestExtension;
            }
        }
        void GetPolicyName(VQStd::string& result) const override { result = m_name.c_str(); }
        ProcessingResult PrepareForAssetLoading(VQ::SceneAPI::Containers::Scene&, RequestingApplication) override
        {
            m_log.push_back(m_name + " prepare");
            return m_prepare;
        }
        LoadingResult LoadAsset(VQ::SceneAPI::Containers::Scene& scene, const VQStd::string& path, const VQ::Uuid&, RequestingApplication) override
        {
            m_log.push_back(m_name + " load " + path.c_str());
            // The hook runs after the call is logged and can fill the scene. It does not affect
            // the returned result, which is m_load either way.
            if (m_onLoad)
            {
                m_onLoad(scene);
            }
            return m_load;
        }
        void FinalizeAssetLoading(VQ::SceneAPI::Containers::Scene&, RequestingApplication) override { m_log.push_back(m_name + " finalize"); }
        ProcessingResult UpdateManifest(VQ::SceneAPI::Containers::Scene& scene, ManifestAction action, RequestingApplication) override
        {
            // The entry count is taken before the hook runs. With an empty manifest the line reads
            // "loader update with 0"; entries added by m_onUpdate show up in the line of the next
            // loader that is asked.
            m_log.push_back(m_name + (action == ManifestAction::Update ? " update" : " create new") + " with " +
                std::to_string(scene.GetManifest().GetEntryCount()));
            if (m_onUpdate)
            {
                m_onUpdate(scene);
            }
            return m_update;
        }

        std::vector<std::string>& m_log;
        std::string m_name;
        // The three results start as Ignored, so a loader takes no part in the outcome until a
        // test sets them.
        ProcessingResult m_prepare = ProcessingResult::Ignored;
        LoadingResult m_load = LoadingResult::Ignored;
        ProcessingResult m_update = ProcessingResult::Ignored;
        std::function<void(VQ::SceneAPI::Containers::Scene&)> m_onLoad;
        std::function<void(VQ::SceneAPI::Containers::Scene&)> m_onUpdate;
        // Holds bare pointers, so the texts must live as long as the loader, as string literals
        // do.
        std::vector<const char*> m_sourceExtensions;
        const char* m_manifestExtension = nullptr;
    };

    class SceneLoadingTest : public ::testing::Test
    {
    protected:
        SceneLoadingTest() { (void)VQ::Interface<VQ::SettingsRegistryInterface>::Register(&m_settings); }
        // The body of the destructor runs before the members are destroyed, so the registry is
        // withdrawn while m_settings still exists.
        ~SceneLoadingTest() override { (void)VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&m_settings); }

        // The default file name contains a space, a hyphen and a second dot, so a name derived
        // from it exercises more than a plain one would.
        VQStd::shared_ptr<VQ::SceneAPI::Containers::Scene> Load(const char* path = "models/My Robot-Arm.final.fbx")
        {
            return AssetImportRequest::LoadSceneFromVerifiedPath(
                path, m_guid, AssetImportRequest::RequestingApplication::Generic, m_loadingComponent, "fallback/folder");
        }

        // Comes first among the members, so it is in place before the others are built and is
        // destroyed after them.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_host;
        VQ::SettingsRegistryImpl m_settings;
        VQ::Uuid m_guid = VQ::Uuid::CreateString("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
        VQ::Uuid m_loadingComponent = VQ::Uuid::CreateString("{F1E2D3C4-B5A6-4978-8A9B-0C1D2E3F4A5B}");
        std::vector<std::string> m_log;
    };
} // namespace SceneCoreTest
