#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Component/ComponentApplicationLifecycle.h>
#include <VqCore/Interface/Interface.h>

#include "Common/RecordingTrace.h"
#include "ComponentTestTypes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    using namespace VqTest;

    //! Brings the descriptors of the application's system components.
    class TestModule : public VQ::Module
    {
    public:
        VQ_RTTI(TestModule, "{7B000000-0000-4000-8000-000000000001}", VQ::Module)
        TestModule()
        {
            m_descriptors = { RequiresA::CreateDescriptor(), PlainFirst::CreateDescriptor(), ProvidesA::CreateDescriptor() };
        }
    };

    class TestApplication : public VQ::ComponentApplication
    {
    public:
        using VQ::ComponentApplication::ComponentApplication;

        VQStd::vector<VQ::Uuid> GetRequiredSystemComponents() const override
        {
            return { RequiresA::RTTI_Type(), PlainFirst::RTTI_Type(), ProvidesA::RTTI_Type(), Undescribed::RTTI_Type() };
        }
    };

    VQ::ComponentApplication::StartupParameters WithoutSettingsFiles()
    {
        VQ::ComponentApplication::StartupParameters parameters;
        parameters.m_withSettingsRegistry = false;
        parameters.m_withDynamicModules = false;
        parameters.m_onCreateStaticModules = [](VQStd::vector<VQ::Module*>& modules) { modules.push_back(new TestModule()); };
        return parameters;
    }

    class ComponentApplicationTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ComponentLog().clear(); }
        RecordingTrace m_trace;
    };

    TEST_F(ComponentApplicationTest, ParsesTheCommandLineAndSubstitutesAMissingOne)
    {
        char program[] = "tool", input[] = "scene.xml", output[] = "out", flag[] = "--verbose";
        char* argv[] = { program, input, output, flag };
        {
            VQ::ComponentApplication application(4, argv);
            EXPECT_EQ(VQ::Interface<VQ::ComponentApplicationRequests>::Get(), &application);
            EXPECT_TRUE(application.GetCommandLine().HasSwitch("verbose"));
            ASSERT_EQ(application.GetCommandLine().GetNumMiscValues(), 2u);
            EXPECT_EQ(application.GetCommandLine().GetMiscValue(0), "scene.xml");
            EXPECT_EQ(application.GetCommandLine().GetMiscValue(1), "out");
            EXPECT_TRUE(VQ::ComponentApplicationLifecycle::ValidateEvent(*application.GetSettingsRegistry(), "GemsLoaded"));
        }
        EXPECT_EQ(VQ::Interface<VQ::ComponentApplicationRequests>::Get(), nullptr);

        VQ::ComponentApplication bare;
        EXPECT_EQ(*bare.GetArgC(), 1);
        EXPECT_STREQ((*bare.GetArgV())[0], "no_argv_supplied");
    }

    TEST_F(ComponentApplicationTest, CreateWithoutAnEngineRootStartsNothing)
    {
        VQ::ComponentApplication application;
        application.GetSettingsRegistry()->Remove("/ZENO/Runtime/FilePaths/EngineRootFolder");
        EXPECT_EQ(application.Create(VQ::ComponentApplication::Descriptor()), nullptr);
        EXPECT_FALSE(application.IsStarted());
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_EQ(m_trace.Errors()[0].rfind("ComponentApplication: MORVA Fatal Error: Unable to determine a valid path to the engine.", 0), 0u);
    }

    TEST_F(ComponentApplicationTest, StartsSystemComponentsInDependencyOrderAndStopsThemInReverse)
    {
        std::vector<std::string> lifecycle;
        {
            TestApplication application;
            VQ::SettingsRegistryInterface::NotifyEventHandler gemsLoaded, activated;
            ASSERT_TRUE(VQ::ComponentApplicationLifecycle::RegisterHandler(*application.GetSettingsRegistry(), gemsLoaded,
                [&lifecycle](const auto&) { lifecycle.push_back("GemsLoaded"); }, "GemsLoaded"));
            ASSERT_TRUE(VQ::ComponentApplicationLifecycle::RegisterHandler(*application.GetSettingsRegistry(), activated,
                [&lifecycle](const auto&) { lifecycle.push_back("SystemComponentsActivated"); }, "SystemComponentsActivated"));

            VQ::Entity* systemEntity = application.Create(VQ::ComponentApplication::Descriptor(), WithoutSettingsFiles());
            ASSERT_NE(systemEntity, nullptr);
            EXPECT_TRUE(application.IsStarted());
            EXPECT_EQ(static_cast<VQ::u64>(systemEntity->GetId()), VQ::SystemEntityId);
            EXPECT_EQ(systemEntity->GetName(), "SystemEntity");
            EXPECT_NE(application.GetSerializeContext(), nullptr);
            EXPECT_EQ(systemEntity->GetComponents().size(), 3u);
            EXPECT_NE(m_trace.Errors().back().find("No component descriptor found for: {60000000"), std::string::npos);

            systemEntity->Init();
            systemEntity->Activate();
            EXPECT_EQ(application.FindEntity(VQ::EntityId(VQ::SystemEntityId)), systemEntity);
            EXPECT_EQ(systemEntity->GetState(), VQ::Entity::State::Active);

            application.Destroy();
            EXPECT_FALSE(application.IsStarted());
            EXPECT_EQ(application.GetSystemEntity(), nullptr);
            EXPECT_EQ(application.GetSerializeContext(), nullptr);
            EXPECT_EQ(VQ::FindComponentDescriptor(ProvidesA::RTTI_Type()), nullptr) << "descriptors are released";
        }
        EXPECT_EQ(ComponentLog(), (std::vector<std::string>{ "init RequiresA", "init PlainFirst", "init ProvidesA", "activate ProvidesA",
                                      "activate PlainFirst", "activate RequiresA", "deactivate RequiresA", "deactivate PlainFirst",
                                      "deactivate ProvidesA" }));
        // The registry may notify a newly created signal key more than once; the order is what counts.
        lifecycle.erase(std::unique(lifecycle.begin(), lifecycle.end()), lifecycle.end());
        EXPECT_EQ(lifecycle, (std::vector<std::string>{ "GemsLoaded", "SystemComponentsActivated" }));
    }
} // namespace
