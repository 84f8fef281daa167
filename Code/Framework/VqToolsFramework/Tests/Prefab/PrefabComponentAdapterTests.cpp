#include "PrefabHierarchyFixture.h"
#include "RecordingOverrideService.h"

#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabComponentAdapter.h>
#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabOverrideLabelDefinition.h>

#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutor.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>

#include <VqFramework/DocumentPropertyEditor/AdapterBuilder.h>

#include <VqCore/Component/EntityBus.h>
#include <VqCore/DOM/DomPatch.h>
#include <VqCore/Serialization/EditContext.h>

#include <Editor/UndoTestHost.h>

#include <functional>
#include <set>

namespace
{
    using namespace VqToolsFramework::Prefab;
    namespace DPE = VQ::DocumentPropertyEditor;

    //! Says whether the wheel's prefab is the focused one or only inside it.
    class FocusOwnership : public PrefabFocusPublicInterface
    {
    public:
        // These two answers steer where an edit goes. Focused means the prefab's own value
        // changes; merely in the hierarchy means an override; neither means the edit is ignored.
        bool IsOwningPrefabBeingFocused(VQ::EntityId) const override { return m_focused; }
        bool IsOwningPrefabInFocusHierarchy(VQ::EntityId) const override { return m_inHierarchy; }
        // Focus changes are not part of these tests.
        PrefabFocusOperationResult FocusOnOwningPrefab(VQ::EntityId) override { return PrefabFocusOperationResult::Failure("none"); }
        PrefabFocusOperationResult FocusOnParentOfFocusedPrefab(VQ::Uuid) override { return PrefabFocusOperationResult::Failure("none"); }
        PrefabFocusOperationResult FocusOnPathIndex(VQ::Uuid, int) override { return PrefabFocusOperationResult::Failure("none"); }
        PrefabFocusOperationResult SetOwningPrefabInstanceOpenState(VQ::EntityId, bool) override { return PrefabFocusOperationResult::Failure("none"); }
        VQ::EntityId GetFocusedPrefabContainerEntityId(VQ::Uuid) const override { return VQ::EntityId(); }
        // Returns a reference, so the path has to be a member and not a temporary.
        const VQ::IO::Path& GetPrefabFocusPath(VQ::Uuid) const override { return m_path; }
        int GetPrefabFocusPathLength(VQ::Uuid) const override { return 0; }
        void SetPrefabEditScope(VQ::Uuid, PrefabEditScope) override {}

        // The defaults describe a wheel nested inside the focused prefab, the case in which edits
        // become overrides.
        bool m_focused = false;
        bool m_inHierarchy = true;
        VQ::IO::Path m_path;
        // Constructing this only stores the pointer; nothing is registered until a test calls
        // Install. Being the last member it is destroyed first, so a registration still in place
        // is withdrawn while the rest of the object is alive.
        VqTest::InterfaceStandIn<PrefabFocusPublicInterface> m_registration{ this };
    };

    //! Answers only which entities are container entities of instances.
    class ContainerQuery : public PrefabPublicInterface
    {
    public:
        // Operations outside these tests answer with a failure, so a stray call cannot pass for a
        // success.
        PrefabOperationResult SavePrefab(VQ::IO::Path) override { return PrefabOperationResult::Failure("not used here"); }
        CreatePrefabResult CreatePrefabInMemory(const VqToolsFramework::EntityIdList&, VQ::IO::PathView) override { return CreatePrefabResult::Failure("not used here"); }
        CreatePrefabResult CreatePrefabAndSaveToDisk(const VqToolsFramework::EntityIdList&, VQ::IO::PathView) override { return CreatePrefabResult::Failure("not used here"); }
        CreatePrefabResult CreatePrefabInDisk(const VqToolsFramework::EntityIdList&, VQ::IO::PathView) override { return CreatePrefabResult::Failure("not used here"); }
        InstantiatePrefabResult InstantiatePrefab(VQStd::string_view, VQ::EntityId, const VQ::Transform&) override { return InstantiatePrefabResult::Failure("not used here"); }
        InstantiatePrefabResult InstantiatePrefab(VQStd::string_view, VQ::EntityId, const VQ::Vector3&) override { return InstantiatePrefabResult::Failure("not used here"); }
        BatchInstantiatePrefabResult BatchInstantiatePrefab(VQStd::string_view, VQ::EntityId, const VQStd::vector<VQ::Vector3>&, const VQStd::string&, int) override { return BatchInstantiatePrefabResult::Failure("not used here"); }
        PrefabEntityResult CreateEntity(VQ::EntityId, const VQ::Vector3&) override { return PrefabEntityResult::Failure("not used here"); }
        PrefabEntityResult CreateEntityWithComponent(VQ::EntityId, const VQ::Vector3&, const VQStd::function<void(VQ::Entity*)>&) override { return PrefabEntityResult::Failure("not used here"); }
        PrefabOperationResult GenerateUndoNodesForEntityChangeAndUpdateCache(VQ::EntityId, VqToolsFramework::UndoSystem::URSequencePoint*) override { return PrefabOperationResult::Failure("not used here"); }
        bool IsOwnedByPrefabInstance(VQ::EntityId) const override { return false; }
        bool IsOwnedByProceduralPrefabInstance(VQ::EntityId) const override { return false; }
        // The one answer that depends on test data: an entity is a container exactly when a test
        // has put its id into m_containers.
        bool IsInstanceContainerEntity(VQ::EntityId entityId) const override { return m_containers.count(VQ::u64(entityId)) != 0; }
        bool IsLevelInstanceContainerEntity(VQ::EntityId) const override { return false; }
        VQ::EntityId GetInstanceContainerEntityId(VQ::EntityId) const override { return {}; }
        VQ::EntityId GetLevelInstanceContainerEntityId() const override { return {}; }
        VQ::IO::Path GetOwningInstancePrefabPath(VQ::EntityId) const override { return {}; }
        PrefabRequestResult HasUnsavedChanges(VQ::IO::Path) const override { return PrefabRequestResult::Failure("not used here"); }
        bool EntitiesBelongToSameInstance(const VqToolsFramework::EntityIdList&) const override { return false; }
        PrefabOperationResult DeleteEntitiesAndAllDescendantsInInstance(const VqToolsFramework::EntityIdList&) override { return PrefabOperationResult::Failure("not used here"); }
        DuplicatePrefabResult DuplicateEntitiesInInstance(const VqToolsFramework::EntityIdList&) override { return DuplicatePrefabResult::Failure("not used here"); }
        PrefabOperationResult DetachPrefab(const VQ::EntityId&) override { return PrefabOperationResult::Failure("not used here"); }
        PrefabOperationResult DetachPrefabAndRemoveContainerEntity(const VQ::EntityId&) override { return PrefabOperationResult::Failure("not used here"); }

        // Ids are kept as plain numbers; insertion and lookup must use the same conversion.
        std::set<VQ::u64> m_containers;
        VqTest::InterfaceStandIn<PrefabPublicInterface> m_registration{ this };
    };

    //! The path of the row whose override label reads the text.
    std::optional<VQ::Dom::Path> FindLabelledRow(const VQ::Dom::Value& node, std::string_view text, const VQ::Dom::Path& path = VQ::Dom::Path())
    {
        // Attributes and plain values end the recursion; only nodes can hold rows.
        if (!node.IsNode())
        {
            return std::nullopt;
        }
        // A row holds its label at index 0 and its editor at index 1, so a row with fewer than two
        // children is no match. Callers rely on this when they append 1 to the returned path to
        // reach the editor.
        if (node.GetNodeName().GetStringView() == "Row" && node.ArraySize() > 1 &&
            PrefabOverrideLabel::Value.ReadFromNode(node[std::size_t(0)]) == std::optional<VQStd::string_view>(text))
        {
            return path;
        }
        // Rows can be nested, so a row that does not match is searched as well. The search goes
        // depth first and the first match wins; a row at child 0 of child 2 comes back as the path
        // 2, 0.
        for (std::size_t index = 0; index < node.ArraySize(); ++index)
        {
            if (auto found = FindLabelledRow(node[index], text, path / index))
            {
                return found;
            }
        }
        return std::nullopt;
    }

    // Sets an adapter on a reference component that is added to the wheel entity of the car
    // prefab. This fixture describes no editable rows; its tests build single labels instead.
    class PrefabComponentAdapterTest : public VqTest::PrefabHierarchyFixture
    {
    protected:
        void SetUp() override
        {
            PrefabHierarchyFixture::SetUp();
            m_containers.m_registration.Install(); // before the adapter looks it up
            // The component is handed to the entity and is not deleted here; m_reference is only a
            // way to reach it.
            m_reference = new VqTest::ReferenceComponent();
            m_car->GetEntity("Entity_[2]")->get().AddComponent(m_reference);
            m_adapter = std::make_unique<PrefabComponentAdapter>();
            m_adapter->SetComponent(m_reference);
            // Drops whatever setup reported, so that tests can compare the complete list of
            // messages.
            m_trace.Clear();
        }
        void TearDown() override
        {
            m_adapter.reset();
            m_containers.m_registration.Uninstall();
            PrefabHierarchyFixture::TearDown();
        }

        //! The label the adapter builds for a row, alone in an adapter node.
        VQ::Dom::Value Label(VQStd::string_view text, VQStd::string_view serializedPath)
        {
            // A label is only a fragment, so it is built inside an adapter node and then taken out
            // as its first child. If the adapter added nothing, the result is a null value, which
            // the IsNode check in a test catches.
            DPE::AdapterBuilder builder;
            builder.BeginAdapter();
            m_adapter->CreateLabel(&builder, text, serializedPath);
            builder.EndAdapter();
            VQ::Dom::Value adapter = builder.FinishAndTakeResult();
            return adapter.ArraySize() > 0 ? adapter[std::size_t(0)] : VQ::Dom::Value();
        }
        // The alias is looked up on each call, so the id is the one the car instance currently
        // holds.
        VQ::EntityId Wheel() const { return m_car->GetEntityId("Entity_[2]"); }
        // Spells an entry the way the override service records it: the entity id, a space and the
        // path. For id 12 and the path /Components/Reference/Value that is "12
        // /Components/Reference/Value".
        std::string Asked(const char* path) const { return std::to_string(VQ::u64(Wheel())) + " " + path; }

        // Reports the paths in m_overridden as overridden and logs each question and each revert,
        // so tests can check what the adapter asked as well as what it showed.
        VqTest::RecordingOverrideService m_overrides;
        ContainerQuery m_containers;
        VqTest::ReferenceComponent* m_reference = nullptr;
        std::unique_ptr<PrefabComponentAdapter> m_adapter;
    };

    TEST_F(PrefabComponentAdapterTest, EveryRowLabelTellsWhetherItsPropertyIsOverridden)
    {
        // The adapter builds this path from the component's alias, Reference, and the serialized
        // path, Value. The test must insert the joined form, because that is what the service is
        // asked about.
        m_overrides.m_overridden.insert("/Components/Reference/Value");
        const VQ::Dom::Value overridden = Label("Value", "Value");
        ASSERT_TRUE(overridden.IsNode());
        EXPECT_EQ(DPE::Nodes::PropertyEditor::Type.ReadFromNode(overridden), std::optional<VQStd::string_view>("PrefabOverrideLabel"));
        EXPECT_EQ(PrefabOverrideLabel::Value.ReadFromNode(overridden), std::optional<VQStd::string_view>("Value"));
        EXPECT_EQ(PrefabOverrideLabel::RelativePath.ReadFromNode(overridden), std::optional<VQStd::string_view>("/Components/Reference/Value"));
        EXPECT_EQ(PrefabOverrideLabel::IsOverridden.ReadFromNode(overridden), std::optional<bool>(true));

        // Target was not inserted, so the service is asked and says no.
        EXPECT_EQ(PrefabOverrideLabel::IsOverridden.ReadFromNode(Label("Target", "Target")), std::optional<bool>(false));
        // The component's own row has no property path: nothing to ask about.
        const VQ::Dom::Value componentRow = Label("Reference", "");
        EXPECT_EQ(PrefabOverrideLabel::RelativePath.ReadFromNode(componentRow), std::optional<VQStd::string_view>(""));
        EXPECT_EQ(PrefabOverrideLabel::IsOverridden.ReadFromNode(componentRow), std::optional<bool>(false));
        // Three labels led to two questions, in the order of the labels. The component's own row
        // caused none.
        EXPECT_EQ(m_overrides.m_asked, (std::vector<std::string>{ Asked("/Components/Reference/Value"), Asked("/Components/Reference/Target") }));

        // A missing builder is asserted and the call returns without building anything.
        m_adapter->CreateLabel(nullptr, "Value", "Value");
        EXPECT_TRUE(m_trace.HasAssert("PrefabComponentAdapter: CreateLabel called with null adapterBuilder!"));
    }

    TEST_F(PrefabComponentAdapterTest, AContainerEntitysPropertiesAreNeverShownOverridden)
    {
        // The service would answer yes for this property. The label still says no, and the empty
        // log shows that the container check comes first and the service is not consulted.
        m_overrides.m_overridden.insert("/Components/Reference/Value");
        m_containers.m_containers.insert(VQ::u64(Wheel()));
        EXPECT_EQ(PrefabOverrideLabel::IsOverridden.ReadFromNode(Label("Value", "Value")), std::optional<bool>(false));
        EXPECT_TRUE(m_overrides.m_asked.empty());
    }

    TEST_F(PrefabComponentAdapterTest, TheLabelsRevertRequestRevertsThatProperty)
    {
        const VQ::Dom::Value label = Label("Value", "Value");
        // The label's request carries only the relative path; the adapter adds the entity id,
        // which is why the log entry has both.
        ASSERT_TRUE(PrefabOverrideLabel::RevertOverride.InvokeOnDomNode(label, "/Components/Reference/Value").has_value());
        EXPECT_EQ(m_overrides.m_reverted, std::vector<std::string>{ Asked("/Components/Reference/Value") });
    }

    TEST_F(PrefabComponentAdapterTest, AComponentWithoutAnOwningInstanceIsAssertedAndKeepsItsAliases)
    {
        // An entity made by hand belongs to no prefab instance, so the adapter cannot work out a
        // new path for its component.
        VQ::Entity loose(VQ::EntityId(777), "loose");
        auto* reference = new VqTest::ReferenceComponent();
        // The different identifier tells old and new apart: had the aliases been rebuilt, the path
        // below would contain Other instead of Reference.
        reference->SetSerializedIdentifier("Other");
        loose.AddComponent(reference);
        m_adapter->SetComponent(reference);
        EXPECT_TRUE(m_trace.HasAssert("Entity owning the component doesn't have an owning prefab instance."));
        m_overrides.m_overridden.insert("/Components/Reference/Value");
        EXPECT_EQ(PrefabOverrideLabel::RelativePath.ReadFromNode(Label("Value", "Value")),
            std::optional<VQStd::string_view>("/Components/Reference/Value"));
        // Lets go of the component before the local entity goes out of scope at the end of the
        // test.
        m_adapter->SetComponent(nullptr);
    }

    // Adds what editing needs on top of the label fixture: a described property, so that the
    // adapter shows a row for it, a focus answer and an undo host.
    class PrefabComponentAdapterEditTest : public PrefabComponentAdapterTest
    {
    protected:
        // Rows come from the edit context.
        void SetUp() override
        {
            PrefabComponentAdapterTest::SetUp();
            // The adapter already exists at this point, so it must look up the focus service after
            // its construction for these answers to reach it.
            m_ownership.m_registration.Install();
            // An edit context may exist already; it is reused, and one is created only if there is
            // none.
            VQ::EditContext* edit = m_app.Serialize().GetEditContext() ? m_app.Serialize().GetEditContext() : m_app.Serialize().CreateEditContext();
            edit->Class<VqTest::ReferenceComponent>("Reference", "")->DataElement(0, &VqTest::ReferenceComponent::m_value, "Value", "");
            // The component was first set before its property was described. Setting it again
            // makes the adapter build its rows from the edit context.
            m_adapter->SetComponent(m_reference);
        }
        void TearDown() override
        {
            // Withdrawn before the base teardown, so the prefab system finds its own focus handler
            // registered again when it goes.
            m_ownership.m_registration.Uninstall();
            PrefabComponentAdapterTest::TearDown();
        }
        // Stands in for the tools application's undo handling: it holds the current batch, the
        // undo stack and the list of entities marked dirty.
        VqTest::UndoTestHost m_host;
        FocusOwnership m_ownership;
    };

    TEST_F(PrefabComponentAdapterEditTest, EditingANestedInstancesPropertyMarksItsRowOverriddenAtOnce)
    {
        // The row is located once, before any edit; its path stays usable because edits change
        // values and not the arrangement of rows.
        const VQ::Dom::Value contents = m_adapter->GetContents();
        const std::optional<VQ::Dom::Path> row = FindLabelledRow(contents, "Value");
        ASSERT_TRUE(row.has_value());
        std::vector<VQ::Dom::Patch> patches;
        // Collects each patch the adapter sends to its views, so both their number and their
        // content can be checked.
        DPE::DocumentAdapter::ChangedEvent::Handler changed([&patches](const VQ::Dom::Patch& patch) { patches.push_back(patch); });
        m_adapter->ConnectChangedHandler(changed);

        const VQ::Dom::Path editor = *row / std::size_t(1);
        const VQ::Dom::Value seven(7);
        // Three unfinished edits with the same value imitate a drag. Each must still produce a
        // patch of its own.
        for (int step = 0; step < 3; ++step)
        {
            m_adapter->UpdateDomContents({ editor, seven, DPE::Nodes::ValueChangeType::InProgressEdit });
        }
        ASSERT_EQ(patches.size(), 3u);
        // The first operation carries the value. The second sets IsOverridden on the label, child
        // 0 of the same row, so the mark appears without a rebuild of the document.
        ASSERT_EQ(patches[0].Size(), 2u);
        EXPECT_EQ(patches[0][1].GetDestinationPath(), *row / std::size_t(0) / VQStd::string_view("IsOverridden"));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Prefab: New undo batch is being created in PrefabComponentAdapter. This is unusual. "
                                                                "An undo batch should already have existed by this point." })
            << "one batch for the whole drag";
        // The entity is marked dirty once for each step, though all three steps share one batch.
        EXPECT_EQ(m_host.m_dirty, (VqToolsFramework::EntityIdList{ Wheel(), Wheel(), Wheel() }));

        m_adapter->UpdateDomContents({ editor, seven, DPE::Nodes::ValueChangeType::FinishedEdit });
        // The finishing edit sends a patch too, which makes four.
        EXPECT_EQ(patches.size(), 4u);

        // The focused prefab's own entity shows the value only; an entity outside the focus changes nothing.
        patches.clear();
        m_ownership.m_focused = true;
        const VQ::Dom::Value nine(9); // the document already shows 7
        m_adapter->UpdateDomContents({ editor, nine, DPE::Nodes::ValueChangeType::FinishedEdit });
        ASSERT_EQ(patches.size(), 1u);
        // With the owning prefab focused there is no override to mark, so the label operation is
        // missing and only the value remains.
        EXPECT_EQ(patches[0].Size(), 1u);
        m_ownership.m_focused = false;
        m_ownership.m_inHierarchy = false;
        m_adapter->UpdateDomContents({ editor, VQ::Dom::Value(8), DPE::Nodes::ValueChangeType::FinishedEdit });
        // The count is still that of the previous edit: a change outside the focus sends no patch.
        EXPECT_EQ(patches.size(), 1u);
    }

    TEST_F(PrefabComponentAdapterEditTest, ABatchTheAdapterHadToBeginEndsWithTheEditAndReachesTheUndoStack)
    {
        const std::optional<VQ::Dom::Path> row = FindLabelledRow(m_adapter->GetContents(), "Value");
        ASSERT_TRUE(row.has_value());
        const VQ::Dom::Path editor = *row / std::size_t(1);
        for (int step = 0; step < 2; ++step)
        {
            m_adapter->UpdateDomContents({ editor, VQ::Dom::Value(7), DPE::Nodes::ValueChangeType::InProgressEdit });
        }
        // The batch begun by the first step stays open between steps; otherwise each step of a
        // drag would become an undo entry of its own.
        ASSERT_NE(m_host.GetCurrentUndoBatch(), nullptr);
        m_adapter->UpdateDomContents({ editor, VQ::Dom::Value(7), DPE::Nodes::ValueChangeType::FinishedEdit });
        EXPECT_EQ(m_host.GetCurrentUndoBatch(), nullptr) << "no batch is left open to swallow the next undo steps";
        // Two unfinished edits and the finishing one add up to a single entry on the stack.
        ASSERT_EQ(m_host.m_stack.GetRootCount(), 1u);
        EXPECT_STREQ(m_host.m_stack.GetTop()->GetName().c_str(), "Modify Component Property");

        // A batch of the tools application's own is the caller's to end.
        VqToolsFramework::UndoSystem::URSequencePoint* outer = m_host.BeginUndoBatch("Outer");
        m_adapter->UpdateDomContents({ editor, VQ::Dom::Value(8), DPE::Nodes::ValueChangeType::InProgressEdit });
        m_adapter->UpdateDomContents({ editor, VQ::Dom::Value(8), DPE::Nodes::ValueChangeType::FinishedEdit });
        EXPECT_EQ(m_host.GetCurrentUndoBatch(), outer);
        EXPECT_TRUE(m_host.EndUndoBatch());
        // The second entry is the outer batch, ended by the test and not by the adapter.
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 2u);
        EXPECT_EQ(m_trace.Warnings().size(), 1u) << "only the first edit had to begin a batch";
    }

    TEST_F(PrefabComponentAdapterEditTest, EditsGoIntoTheOwningTemplateOrIntoTheLinkAsOverrides)
    {
        const VQ::Dom::Path name("/Entities/Entity_[2]/Name");
        const VQ::Dom::Value tyre(VQStd::string_view("Tyre"), true);
        // An edit patch goes to the template that owns the entity, here the car's own document, so
        // the template text changes.
        EXPECT_TRUE(m_adapter->CreateAndApplyComponentEditPatch("/Entities/Entity_[2]/Name", { name, tyre, DPE::Nodes::ValueChangeType::FinishedEdit }));
        EXPECT_EQ(TemplateText("Car.prefab", "/Entities/Entity_[2]/Name"), R"("Tyre")");
        EXPECT_FALSE(m_adapter->CreateAndApplyComponentEditPatch("/Entities/Entity_[2]/Name", { name, tyre, DPE::Nodes::ValueChangeType::FinishedEdit }))
            << "the template holds the value already";
        // Both calls have left an entry on the stack, including the one that found nothing to
        // change, so two undos lead back to the first name.
        ASSERT_EQ(m_host.m_stack.GetRootCount(), 2u);
        m_host.Undo();
        m_host.Undo();
        EXPECT_EQ(TemplateText("Car.prefab", "/Entities/Entity_[2]/Name"), R"("Wheel")");

        const VQ::Dom::Value flat(VQStd::string_view("Flat"), true);
        // An override patch goes to the link through which the car is nested, with a path relative
        // to the car's document. The link then holds the new value while the template still reads
        // Wheel.
        EXPECT_TRUE(m_adapter->CreateAndApplyComponentOverridePatch(name, { name, flat, DPE::Nodes::ValueChangeType::FinishedEdit }));
        auto patch = m_system.FindLink(m_car->GetLinkId())->get().GetOverridePatchAtExactPath(name);
        ASSERT_TRUE(patch.has_value());
        EXPECT_EQ(VqTest::WriteJson(patch->get()), R"({"op":"replace","path":"/Entities/Entity_[2]/Name","value":"Flat"})");
        EXPECT_EQ(TemplateText("Car.prefab", "/Entities/Entity_[2]/Name"), R"("Wheel")") << "the prefab itself keeps its value";
    }

    TEST_F(PrefabComponentAdapterEditTest, WithoutAnyBatchToJoinAnEditStillAppliesAndLeavesNoRecordBehind)
    {
        // A host that records nothing answers every batch with none: the records do their work and go.
        m_host.m_opensNoBatch = true;
        const VQ::Dom::Path name("/Entities/Entity_[2]/Name");
        EXPECT_TRUE(m_adapter->CreateAndApplyComponentEditPatch(
            "/Entities/Entity_[2]/Name", { name, VQ::Dom::Value(VQStd::string_view("Tyre"), true), DPE::Nodes::ValueChangeType::FinishedEdit }));
        EXPECT_EQ(TemplateText("Car.prefab", "/Entities/Entity_[2]/Name"), R"("Tyre")");
        EXPECT_TRUE(m_adapter->CreateAndApplyComponentOverridePatch(
            name, { name, VQ::Dom::Value(VQStd::string_view("Flat"), true), DPE::Nodes::ValueChangeType::FinishedEdit }));
        EXPECT_TRUE(m_system.FindLink(m_car->GetLinkId())->get().GetOverridePatchAtExactPath(name).has_value());
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 0u);
    }

    //! Remembers whether the last request paused propagation.
    class PauseWatch : public InstanceUpdateExecutor
    {
    public:
        // Replaces the real pause with a note of the last request, so the test sees whether each
        // pause was followed by a resume.
        void SetShouldPauseInstancePropagation(bool pause) override { m_paused = pause; }
        bool m_paused = false;
        VqTest::InterfaceStandIn<InstanceUpdateExecutorInterface> m_registration{ this };
    };

    // The rows of an inspector are rebuilt while a value is dragged when the selection changes under the drag; the
    // finished change then never reaches the adapter that paused propagation.
    TEST_F(PrefabComponentAdapterEditTest, AnEditCutShortByItsAdapterGoingAwayResumesPropagation)
    {
        const std::optional<VQ::Dom::Path> row = FindLabelledRow(m_adapter->GetContents(), "Value");
        ASSERT_TRUE(row.has_value());
        const VQ::Dom::Path editor = *row / std::size_t(1);
        PauseWatch watch;
        // Installed after the adapter was built, so the adapter has to look the executor up when
        // it pauses and when it resumes.
        watch.m_registration.Install();
        // The order matters: the last entry destroys the adapter, and any round after it would
        // have nothing to edit.
        const std::pair<const char*, std::function<void()>> interruptions[] = {
            { "another component", [this] { m_adapter->SetComponent(m_reference); } },
            { "entity destroyed",
                [this] { VQ::EntitySystemBus::Broadcast(&VQ::EntitySystemEvents::OnEntityDestruction, m_reference->GetEntityId()); } },
            { "adapter destroyed", [this] { m_adapter.reset(); } },
        };
        for (const auto& [name, interrupt] : interruptions)
        {
            SCOPED_TRACE(name);
            // An unfinished edit pauses propagation and opens a batch. The interruption has to
            // settle both, as no finishing edit follows.
            m_adapter->UpdateDomContents({ editor, VQ::Dom::Value(7), DPE::Nodes::ValueChangeType::InProgressEdit });
            ASSERT_TRUE(watch.m_paused);
            interrupt();
            EXPECT_FALSE(watch.m_paused) << "instances would never be regenerated again";
            EXPECT_EQ(m_host.GetCurrentUndoBatch(), nullptr) << "no batch is left open to swallow the next undo steps";
            // Gives the adapter its component back for the next round, which the entity
            // notification may have taken away. The last round leaves no adapter to set up.
            if (m_adapter)
            {
                m_adapter->SetComponent(m_reference);
            }
        }
        // The watch is a local, so it is withdrawn here, before the fixture's teardown reaches the
        // system.
        watch.m_registration.Uninstall();
    }

    // Runs without a fixture, so neither interface is registered when the adapter looks for them.
    TEST(PrefabComponentAdapterWithoutServices, MissingServicesAreAssertedAndLabelsAreNeverOverridden)
    {
        // Declared before the adapter, because the asserts are raised in the adapter's
        // constructor.
        VqTest::RecordingTrace trace;
        PrefabComponentAdapter adapter;
        EXPECT_TRUE(trace.HasAssert("Could not get PrefabOverridePublicInterface on PrefabComponentAdapter construction."));
        EXPECT_TRUE(trace.HasAssert("Could not get PrefabPublicInterface on PrefabComponentAdapter construction."));
        // A null component counts as not disabled and, below, as not pending; the caller gets an
        // answer as well as the assert.
        EXPECT_FALSE(PrefabComponentAdapter::IsComponentDisabled(nullptr));
        EXPECT_TRUE(trace.HasAssert("Unable to check a component that is nullptr"));
        EXPECT_FALSE(PrefabComponentAdapter::IsComponentPending(nullptr));
    }
} // namespace
