#include "PrefabHierarchyFixture.h"

#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabComponentAdapter.h>
#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabOverrideLabelDefinition.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicInterface.h>

#include <VqFramework/DocumentPropertyEditor/AdapterBuilder.h>

#include <set>

namespace
{
    using namespace VqToolsFramework::Prefab;
    namespace DPE = VQ::DocumentPropertyEditor;

    //! Reports overrides at the paths the test lists and records what it is asked.
    class OverrideService : public PrefabOverridePublicInterface
    {
    public:
        OverrideService() { VQ::Interface<PrefabOverridePublicInterface>::Register(this); }
        ~OverrideService() override { VQ::Interface<PrefabOverridePublicInterface>::Unregister(this); }
        bool AreOverridesPresent(VQ::EntityId entityId, VQStd::string_view path) override
        {
            m_asked.push_back(std::to_string(VQ::u64(entityId)) + " " + std::string(path));
            return m_overridden.count(std::string(path)) != 0;
        }
        bool RevertOverrides(VQ::EntityId entityId, VQStd::string_view path) override
        {
            m_reverted.push_back(std::to_string(VQ::u64(entityId)) + " " + std::string(path));
            return true;
        }
        // The adapter asks nothing else.
        bool AreComponentOverridesPresent(VQ::EntityComponentIdPair) override { return false; }
        std::optional<OverrideType> GetEntityOverrideType(VQ::EntityId) override { return std::nullopt; }
        std::optional<OverrideType> GetComponentOverrideType(const VQ::EntityComponentIdPair&) override { return std::nullopt; }
        bool RevertComponentOverrides(const VQ::EntityComponentIdPair&) override { return false; }
        bool ApplyComponentOverrides(const VQ::EntityComponentIdPair&) override { return false; }

        std::set<std::string> m_overridden;
        std::vector<std::string> m_asked;
        std::vector<std::string> m_reverted;
    };

    class PrefabComponentAdapterTest : public VqTest::PrefabHierarchyFixture
    {
    protected:
        void SetUp() override
        {
            PrefabHierarchyFixture::SetUp();
            m_reference = new VqTest::ReferenceComponent();
            m_car->GetEntity("Entity_[2]")->get().AddComponent(m_reference);
            m_adapter = std::make_unique<PrefabComponentAdapter>();
            m_adapter->SetComponent(m_reference);
            m_trace.Clear();
        }
        void TearDown() override
        {
            m_adapter.reset();
            PrefabHierarchyFixture::TearDown();
        }

        //! The label the adapter builds for a row, alone in an adapter node.
        VQ::Dom::Value Label(VQStd::string_view text, VQStd::string_view serializedPath)
        {
            DPE::AdapterBuilder builder;
            builder.BeginAdapter();
            m_adapter->CreateLabel(&builder, text, serializedPath);
            builder.EndAdapter();
            VQ::Dom::Value adapter = builder.FinishAndTakeResult();
            return adapter.ArraySize() > 0 ? adapter[std::size_t(0)] : VQ::Dom::Value();
        }
        VQ::EntityId Wheel() const { return m_car->GetEntityId("Entity_[2]"); }
        std::string Asked(const char* path) const { return std::to_string(VQ::u64(Wheel())) + " " + path; }

        OverrideService m_overrides;
        VqTest::ReferenceComponent* m_reference = nullptr;
        std::unique_ptr<PrefabComponentAdapter> m_adapter;
    };

    TEST_F(PrefabComponentAdapterTest, EveryRowLabelTellsWhetherItsPropertyIsOverridden)
    {
        m_overrides.m_overridden.insert("/Components/Reference/Value");
        const VQ::Dom::Value overridden = Label("Value", "Value");
        ASSERT_TRUE(overridden.IsNode());
        EXPECT_EQ(DPE::Nodes::PropertyEditor::Type.ReadFromNode(overridden), std::optional<VQStd::string_view>("PrefabOverrideLabel"));
        EXPECT_EQ(PrefabOverrideLabel::Value.ReadFromNode(overridden), std::optional<VQStd::string_view>("Value"));
        EXPECT_EQ(PrefabOverrideLabel::RelativePath.ReadFromNode(overridden), std::optional<VQStd::string_view>("/Components/Reference/Value"));
        EXPECT_EQ(PrefabOverrideLabel::IsOverridden.ReadFromNode(overridden), std::optional<bool>(true));

        EXPECT_EQ(PrefabOverrideLabel::IsOverridden.ReadFromNode(Label("Target", "Target")), std::optional<bool>(false));
        // The component's own row has no property path: nothing to ask about.
        const VQ::Dom::Value componentRow = Label("Reference", "");
        EXPECT_EQ(PrefabOverrideLabel::RelativePath.ReadFromNode(componentRow), std::optional<VQStd::string_view>(""));
        EXPECT_EQ(PrefabOverrideLabel::IsOverridden.ReadFromNode(componentRow), std::optional<bool>(false));
        EXPECT_EQ(m_overrides.m_asked, (std::vector<std::string>{ Asked("/Components/Reference/Value"), Asked("/Components/Reference/Target") }));

        m_adapter->CreateLabel(nullptr, "Value", "Value");
        EXPECT_TRUE(m_trace.HasAssert("PrefabComponentAdapter: CreateLabel called with null adapterBuilder!"));
    }

    TEST_F(PrefabComponentAdapterTest, TheLabelsRevertRequestRevertsThatProperty)
    {
        const VQ::Dom::Value label = Label("Value", "Value");
        ASSERT_TRUE(PrefabOverrideLabel::RevertOverride.InvokeOnDomNode(label, "/Components/Reference/Value").has_value());
        EXPECT_EQ(m_overrides.m_reverted, std::vector<std::string>{ Asked("/Components/Reference/Value") });
    }

    TEST_F(PrefabComponentAdapterTest, AComponentWithoutAnOwningInstanceIsAssertedAndKeepsItsAliases)
    {
        VQ::Entity loose(VQ::EntityId(777), "loose");
        auto* reference = new VqTest::ReferenceComponent();
        reference->SetSerializedIdentifier("Other");
        loose.AddComponent(reference);
        m_adapter->SetComponent(reference);
        EXPECT_TRUE(m_trace.HasAssert("Entity owning the component doesn't have an owning prefab instance."));
        m_overrides.m_overridden.insert("/Components/Reference/Value");
        EXPECT_EQ(PrefabOverrideLabel::RelativePath.ReadFromNode(Label("Value", "Value")),
            std::optional<VQStd::string_view>("/Components/Reference/Value"));
        m_adapter->SetComponent(nullptr);
    }

    TEST(PrefabComponentAdapterWithoutServices, MissingServicesAreAssertedAndLabelsAreNeverOverridden)
    {
        VqTest::RecordingTrace trace;
        PrefabComponentAdapter adapter;
        EXPECT_TRUE(trace.HasAssert("Could not get PrefabOverridePublicInterface on PrefabComponentAdapter construction."));
        EXPECT_TRUE(trace.HasAssert("Could not get PrefabPublicInterface on PrefabComponentAdapter construction."));
        EXPECT_FALSE(PrefabComponentAdapter::IsComponentDisabled(nullptr));
        EXPECT_TRUE(trace.HasAssert("Unable to check a component that is nullptr"));
        EXPECT_FALSE(PrefabComponentAdapter::IsComponentPending(nullptr));
    }
} // namespace
