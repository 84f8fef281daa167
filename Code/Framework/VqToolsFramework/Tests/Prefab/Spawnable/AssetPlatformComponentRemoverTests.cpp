/*
 * Runs AssetPlatformComponentRemover on a prefab that holds the same components in a top entity
 * and in an entity of a nested instance, and compares what is left in both with a table of cases.
 * The four component types made by the macro supply one part to exclude, one to keep, and a
 * provider and a consumer of the same service. The fixture reflects them and creates their
 * descriptors before a test and releases the descriptors after it. The second test processes
 * nothing: it checks that a stack profile in the settings registry ends up in the remover's
 * exclusion map.
 */
#include "../PrefabSerializationFixture.h"

#include <VqToolsFramework/Prefab/Spawnable/AssetPlatformComponentRemover.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabConversionPipeline.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabDocument.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessorContext.h>
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace AssetPlatformComponentRemoverTestTypes
{
    // Four component kinds that differ only in their type and their services.
#define VQ_TEST_PART(Name, Uuid, Services)                                                                                             \
    class Name : public VQ::Component                                                                                                  \
    {                                                                                                                                  \
    public:                                                                                                                            \
        VQ_COMPONENT(Name, Uuid, VQ::Component)                                                                                        \
        static void Reflect(VQ::ReflectContext* context)                                                                               \
        {                                                                                                                              \
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))                                                         \
            {                                                                                                                          \
                serialize->Class<Name, VQ::Component>();                                                                               \
            }                                                                                                                          \
        }                                                                                                                              \
        void Activate() override {}                                                                                                    \
        void Deactivate() override {}                                                                                                  \
        Services                                                                                                                       \
    };

    // The empty last argument leaves the class without service functions, so taking this part away
    // cannot break a dependency. The macro pastes that argument into the class body, which is how
    // Provider and Consumer get theirs.
    VQ_TEST_PART(Excluded, "{6B0C1D2E-3F40-4A51-8B62-7C8D9E0F1A01}", )
    VQ_TEST_PART(Kept, "{6B0C1D2E-3F40-4A51-8B62-7C8D9E0F1A02}", )
    VQ_TEST_PART(Provider, "{6B0C1D2E-3F40-4A51-8B62-7C8D9E0F1A03}",
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services) { services.push_back(VQ::Crc32("LightService")); })
    VQ_TEST_PART(Consumer, "{6B0C1D2E-3F40-4A51-8B62-7C8D9E0F1A04}",
        static void GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& services) { services.push_back(VQ::Crc32("LightService")); })
#undef VQ_TEST_PART
} // namespace AssetPlatformComponentRemoverTestTypes

namespace
{
    using namespace AssetPlatformComponentRemoverTestTypes;
    using namespace VqToolsFramework::Prefab;
    using namespace VqToolsFramework::Prefab::PrefabConversionUtils;
    using VqToolsFramework::Components::GenericComponentWrapper;

    // Makes the test components known to the application for the length of one test.
    class AssetPlatformComponentRemoverTest : public VqTest::PrefabSerializationFixture
    {
    protected:
        void SetUp() override
        {
            // The base set-up comes first, before anything here asks m_app for its serialize
            // context.
            PrefabSerializationFixture::SetUp();
            VQ::SerializeContext& serialize = m_app.Serialize();
            Excluded::Reflect(&serialize);
            Kept::Reflect(&serialize);
            Provider::Reflect(&serialize);
            Consumer::Reflect(&serialize);
            // One case below creates a GenericComponentWrapper, so its descriptor is created, kept
            // and released together with those of the four parts.
            for (VQ::ComponentDescriptor* descriptor : { Excluded::CreateDescriptor(), Kept::CreateDescriptor(), Provider::CreateDescriptor(),
                     Consumer::CreateDescriptor(), GenericComponentWrapper::CreateDescriptor() })
            {
                m_descriptors.push_back(descriptor);
            }
        }
        void TearDown() override
        {
            // The descriptors are given back before the base fixture is torn down, the reverse of
            // the order in SetUp.
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
            PrefabSerializationFixture::TearDown();
        }

        // Sorts the type names, so a comparison does not depend on the order of components in the
        // entity. Duplicates stay in the list: two Excluded parts give two entries, which tells
        // one removal from two.
        static std::vector<std::string> TypesOf(const VQ::Entity& entity)
        {
            std::vector<std::string> types;
            for (const VQ::Component* component : entity.GetComponents())
            {
                types.emplace_back(component->RTTI_GetTypeName());
            }
            std::sort(types.begin(), types.end());
            return types;
        }

        // Raw pointers from CreateDescriptor, held here until TearDown releases them.
        std::vector<VQ::ComponentDescriptor*> m_descriptors;
    };

    // All cases share one loop but get a document, context and remover of their own. The EXPECT
    // checks let the loop go on after a mismatch, so the label is what tells the cases apart in
    // the output.
    TEST_F(AssetPlatformComponentRemoverTest, ExcludedComponentsLeaveEveryEntityBuiltForAMatchingPlatform)
    {
        using Map = AssetPlatformComponentRemover::PlatformExcludedComponents;
        using Types = std::vector<std::string>;
        struct Case
        {
            const char* m_label;
            Map m_excluded;
            const char* m_platform;
            // A factory and not a list, because it is called twice in each case: the top entity
            // and the nested one must not share component objects.
            std::function<std::vector<VQ::Component*>()> m_components;
            // Written in sorted order, since it is compared with what TypesOf returns.
            Types m_remaining;
            // False means the run must end marked as failed; the remaining components are compared
            // in that case too.
            bool m_succeeds;
        };
        // Two Excluded parts with a Kept between them: a removal that stopped at the first match
        // would leave one behind.
        const auto excludedTwiceAndKept = [] { return std::vector<VQ::Component*>{ new Excluded(), new Kept(), new Excluded() }; };
        const auto providerAndConsumer = [] { return std::vector<VQ::Component*>{ new Provider(), new Consumer() }; };
        // In the provider case, removing Provider leaves Consumer with an unmet requirement:
        // Provider is gone all the same, but the run fails. Removing Consumer leaves Provider,
        // which requires nothing, so that run succeeds. The first case pairs "PC" in the map with
        // the tag "pc" to cover letter case.
        const Case cases[] = {
            { "every excluded component goes, letter case aside", { { "PC", { Excluded::RTTI_Type() } } }, "pc", excludedTwiceAndKept,
              { "Kept" }, true },
            { "another platform's exclusions", { { "PC", { Excluded::RTTI_Type() } } }, "mac", excludedTwiceAndKept,
              { "Excluded", "Excluded", "Kept" }, true },
            { "no exclusions", {}, "pc", excludedTwiceAndKept, { "Excluded", "Excluded", "Kept" }, true },
            { "a wrapper counts as what it wraps", { { "pc", { Excluded::RTTI_Type() } } }, "pc",
              [] { return std::vector<VQ::Component*>{ new GenericComponentWrapper(new Excluded()), new Kept() }; }, { "Kept" }, true },
            { "a provider whose service is still required", { { "pc", { Provider::RTTI_Type() } } }, "pc", providerAndConsumer,
              { "Consumer" }, false },
            { "the component that required it", { { "pc", { Consumer::RTTI_Type() } } }, "pc", providerAndConsumer, { "Provider" }, true },
        };
        for (const Case& testCase : cases)
        {
            // The errors read at the end must belong to this case, so those of the case before are
            // cleared.
            m_trace.Clear();
            PrefabDocument document("Level");
            Instance& root = document.GetInstance();
            auto top = std::make_unique<VQ::Entity>("Top");
            auto deep = std::make_unique<VQ::Entity>("Deep");
            for (VQ::Component* component : testCase.m_components())
            {
                top->AddComponent(component);
            }
            // A second call to the factory gives the nested entity components of its own.
            for (VQ::Component* component : testCase.m_components())
            {
                deep->AddComponent(component);
            }
            root.AddEntity(std::move(top), "Entity_Top");
            // The returned reference is used to fill the nested instance after its unique_ptr has
            // been moved into the root.
            Instance& nested =
                root.AddInstance(std::make_unique<Instance>(InstanceOptionalReference(root), "Instance_N", EntityIdInstanceRelationship::Shared));
            nested.AddEntity(std::move(deep), "Entity_Deep");

            PrefabProcessorContext context(VQ::Uuid::CreateName("platform source"));
            context.SetPlatformTags({ VQ::Crc32(testCase.m_platform) });
            // The document moves into the context here, so the references into it are not used any
            // more; the result is read back through ListPrefabs.
            ASSERT_TRUE(context.AddPrefab(std::move(document)));
            AssetPlatformComponentRemover remover;
            // Set directly on the member; filling it from settings is covered by the other test.
            remover.m_platformExcludedComponents = testCase.m_excluded;
            remover.Process(context);

            context.ListPrefabs(
                [&testCase](PrefabDocument& converted)
                {
                    const Instance& instance = static_cast<const PrefabDocument&>(converted).GetInstance();
                    // The same list is expected at both levels, so a remover that passed over
                    // nested instances would fail the second of these checks.
                    EXPECT_EQ(TypesOf(instance.GetEntity("Entity_Top")->get()), testCase.m_remaining) << testCase.m_label;
                    const Instance& inner = instance.FindNestedInstance("Instance_N")->get();
                    EXPECT_EQ(TypesOf(inner.GetEntity("Entity_Deep")->get()), testCase.m_remaining) << testCase.m_label;
                });
            EXPECT_EQ(context.HasCompletedSuccessfully(), testCase.m_succeeds) << testCase.m_label;
            const std::vector<std::string> errors = m_trace.Errors();
            // A successful case must also be silent. It ends here, as the message below belongs to
            // failures.
            if (testCase.m_succeeds)
            {
                EXPECT_TRUE(errors.empty()) << testCase.m_label;
                continue;
            }
            // The two expected messages differ in the entity name alone, so they are built from
            // one text.
            const auto message = [](const char* entity)
            {
                return std::string("AssetPlatformComponentRemover: Processing prefab 'Level' failed! Removing components on entity '") + entity +
                    "' has broken component dependency. Make sure you also remove any dependent components. If dependent component is "
                    "actually required, then keep the provider. Please update Vantor/Tools/Prefab/Processing/PlatformExcludedComponents "
                    "settings registry (.setreg).";
            };
            // The vectors are compared in order: the outer entity is reported before the nested
            // one, and the first failure does not keep the second from being reached.
            EXPECT_EQ(errors, (std::vector<std::string>{ message("Top"), message("Deep") })) << testCase.m_label;
        }
    }

    // Goes from JSON text through the registry and the pipeline to the processor object, without
    // running it.
    TEST_F(AssetPlatformComponentRemoverTest, AStackProfileFillsTheExclusionsByPlatformName)
    {
        // The prefab system reflects the processors that stacks name by type.
        VQ::SettingsRegistryInterface& registry = m_settings.Registry();
        // The text is pieced together so that the ids come from RTTI_Type(). The list for "PC"
        // reads ["<id of Excluded>","<id of Kept>"], and "Mac" gets an empty list.
        const std::string settings = R"({"Vantor":{"Tools":{"Prefab":{"Processing":{"Stack":{"Play":{"Strip":{)"
                                     R"("$type":"VqToolsFramework::Prefab::PrefabConversionUtils::AssetPlatformComponentRemover",)"
                                     R"("PlatformExcludedComponents":{"PC":[")" +
            Excluded::RTTI_Type().ToString<std::string>() + R"(",")" + Kept::RTTI_Type().ToString<std::string>() +
            R"("],"Mac":[]}}}}}}}}})";
        ASSERT_TRUE(static_cast<bool>(registry.MergeSettings(settings, VQ::SettingsRegistryInterface::Format::JsonMergePatch)));

        PrefabConversionPipeline pipeline;
        ASSERT_TRUE(pipeline.LoadStackProfile("Play"));
        // Checked with ASSERT, because the next line dereferences begin().
        ASSERT_EQ(pipeline.GetProcessors().size(), 1u);
        const auto* remover = VQ::RttiCast<const AssetPlatformComponentRemover>(pipeline.GetProcessors().begin()->second.get());
        ASSERT_NE(remover, nullptr);
        // The platform with the empty list must still be an entry of the map, and the names must
        // come through as the settings spell them.
        const AssetPlatformComponentRemover::PlatformExcludedComponents expected{ { "Mac", {} },
            { "PC", { Excluded::RTTI_Type(), Kept::RTTI_Type() } } };
        EXPECT_EQ(remover->m_platformExcludedComponents, expected);
    }
} // namespace
