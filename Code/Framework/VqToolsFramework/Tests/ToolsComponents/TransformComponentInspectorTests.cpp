/*
 * Exercises the editor transform component as the inspector and scripts meet it: context menu,
 * edit callbacks, non-uniform scale button, script method and reflected fields. The fixture puts
 * one active transform on entity 7, and its application stub resolves entity ids through a
 * replaceable lookup. Tests that care about notifications create a Host, which writes undo steps,
 * refreshes and transform events into one log, so the order between different buses can be
 * checked. PendingComposition and ReadOnlyEntities stand in for editor services and act only while
 * an instance exists. Setup meant to stay out of the log therefore has to run before the Host is
 * built or be followed by a clear.
 */
#include "RecordingToolsApplication.h"

#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentContextMenu.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>
#include <VqToolsFramework/ToolsComponents/EditorNonUniformScaleComponent.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorRequestsBus.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/AttributeReader.h>
#include <VqCore/Serialization/EditContext.h>

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using VqToolsFramework::Components::EditorNonUniformScaleComponent;
    using VqToolsFramework::Components::EditorTransform;
    using VqToolsFramework::Components::TransformComponent;

    // The two answers the inspector callbacks give in these tests: RefreshNone when the call
    // leaves the set of rows as it was, RefreshEntireTree after a static change or an added
    // component.
    constexpr VQ::u32 RefreshNone = 0x98A5045B;
    constexpr VQ::u32 RefreshEntireTree = 0xEFBC823C;

    //! Hears what the transform tells the host and the inspector, in one log with the tools application's.
    class Host
        : public VqTest::RecordingToolsApplication
        , public ToolsApplicationEventBus::Handler
        , public EntityPropertyEditorRequestBus::Handler
        , public Components::EditorTransformChangeNotificationBus::Handler
        , public VQ::TransformNotificationBus::Handler
    {
    public:
        // The first three buses are joined without an address, so events about any entity reach
        // the log. Transform notifications are heard for the given id only, which is why a test
        // about another entity passes that entity's id.
        explicit Host(VQ::EntityId id)
        {
            ToolsApplicationEventBus::Handler::BusConnect();
            EntityPropertyEditorRequestBus::Handler::BusConnect();
            Components::EditorTransformChangeNotificationBus::Handler::BusConnect();
            VQ::TransformNotificationBus::Handler::BusConnect(id);
        }
        // Leaves the buses while the object is still whole, so no event can arrive at a partly
        // destroyed handler.
        ~Host() override
        {
            ToolsApplicationEventBus::Handler::BusDisconnect();
            EntityPropertyEditorRequestBus::Handler::BusDisconnect();
            Components::EditorTransformChangeNotificationBus::Handler::BusDisconnect();
            VQ::TransformNotificationBus::Handler::BusDisconnect();
        }
        // The level is logged as its enum number, so "refresh 1", "refresh 2" and "refresh 3" in
        // the expectations tell different refresh levels apart.
        void InvalidatePropertyDisplayForComponent(VQ::EntityComponentIdPair, PropertyModificationRefreshLevel level) override
        {
            m_log.push_back("refresh " + std::to_string(level));
        }
        void SetNewComponentId(VQ::ComponentId id) override { m_log.push_back("new component " + std::to_string(id)); }
        // Logs how many entities were reported, not which: "edited 1" means a single call that
        // named one entity.
        void OnEntityTransformChanged(const VQStd::vector<VQ::EntityId>& ids) override
        {
            m_log.push_back("edited " + std::to_string(ids.size()));
        }
        void OnStaticStateChanged(bool isStatic) override { m_log.push_back(std::string("static ") + (isStatic ? "on" : "off")); }
    };

    // Makes every entity read-only for as long as the object lives, by registering itself as the
    // global interface. Destroying it takes the answer away again, so its scope decides which
    // checks see a read-only entity.
    class ReadOnlyEntities : public ReadOnlyEntityPublicInterface
    {
    public:
        ReadOnlyEntities() { VQ::Interface<ReadOnlyEntityPublicInterface>::Register(this); }
        ~ReadOnlyEntities() override { VQ::Interface<ReadOnlyEntityPublicInterface>::Unregister(this); }
        bool IsReadOnly(const VQ::EntityId&) override { return true; }
    };

    //! The editor's answer to additions: the new component goes to the entity's pending list, as a component that cannot join yet does.
    class PendingComposition
        : public EntityCompositionRequestBus::Handler
        , public EditorPendingCompositionRequestBus::Handler
    {
    public:
        // Addition requests are taken from any sender, while the pending list is answered for the
        // given entity only.
        explicit PendingComposition(VQ::EntityId id)
        {
            EntityCompositionRequestBus::Handler::BusConnect();
            EditorPendingCompositionRequestBus::Handler::BusConnect(id);
        }
        ~PendingComposition() override
        {
            EntityCompositionRequestBus::Handler::BusDisconnect();
            EditorPendingCompositionRequestBus::Handler::BusDisconnect();
        }
        // Accepts exactly one entity and exactly the non-uniform scale type; anything else comes
        // back as a failed outcome. On success the returned map is empty, so the caller can't read
        // the new component from it and has to look in the pending list.
        AddComponentsOutcome AddComponentsToEntities(const VQStd::vector<VQ::EntityId>& ids, const VQStd::vector<VQ::Uuid>& types) override
        {
            if (ids.size() != 1 || types != VQStd::vector<VQ::Uuid>{ EditorNonUniformScaleComponent::RTTI_Type() })
            {
                return VQStd::unexpected(VQStd::string("unexpected request"));
            }
            m_pending.push_back(std::make_unique<EditorNonUniformScaleComponent>());
            // The component never joins an entity here, so it gets its id by hand. 900 is easy to
            // recognise when it turns up in the log as "new component 900".
            m_pending.back()->SetId(900);
            return AddComponentsOutcome(VQStd::unordered_map<VQ::EntityId, AddComponentsResults>{});
        }
        // Apart from GetPendingComponents, the overrides from here on change no state and give
        // empty, false or failed answers.
        ScrubEntitiesOutcome ScrubEntities(const VQStd::vector<VQ::Entity*>&) override { return ScrubEntitiesOutcome(EntityToScrubEntityResultsMap{}); }
        RemoveComponentsOutcome RemoveComponents(std::span<VQ::Component* const>) override { return VQStd::unexpected(VQStd::string()); }
        void EnableComponents(std::span<VQ::Component* const>) override {}
        AddExistingComponentsOutcome AddExistingComponentsToEntityById(const VQ::EntityId&, std::span<VQ::Component* const>) override
        {
            return VQStd::unexpected(VQStd::string("unexpected request"));
        }
        void CutComponents(std::span<VQ::Component* const>) override {}
        void CopyComponents(std::span<VQ::Component* const>) override {}
        void PasteComponentsToEntity(VQ::EntityId) override {}
        bool HasComponentsToPaste() override { return false; }
        PendingComponentInfo GetPendingComponentInfo(const VQ::Component*) override { return {}; }
        VQStd::string GetComponentName(const VQ::Component*) override { return {}; }
        void DisableComponents(std::span<VQ::Component* const>) override {}
        // Appends to the caller's list without clearing it. The pointers are borrowed and stay
        // valid only while this handler lives.
        void GetPendingComponents(VQStd::vector<VQ::Component*>& out) override
        {
            for (auto& component : m_pending)
            {
                out.push_back(component.get());
            }
        }
        void AddPendingComponent(VQ::Component*) override {}
        void RemovePendingComponent(VQ::Component*) override {}
        bool IsComponentPending(const VQ::Component*) override { return false; }

        // Owns the pending components. Its size is also the tests' count of accepted additions.
        std::vector<std::unique_ptr<EditorNonUniformScaleComponent>> m_pending;
    };

    class TransformInspectorTest : public VqTest::EditorTest
    {
    protected:
        TransformInspectorTest()
        {
            // Only entity 7 can be found; any other id gives null. The script method test relies
            // on this with id 404.
            m_app.m_findEntity = [this](const VQ::EntityId& id) { return id == m_entity.GetId() ? &m_entity : nullptr; };
            // The fixture keeps this pointer for access and never deletes it, since the component
            // belongs to m_entity once added.
            m_transform = new TransformComponent();
            m_entity.AddComponent(m_transform);
            m_entity.Init();
            m_entity.Activate();
        }
        ~TransformInspectorTest() override
        {
            // The entity is shut down while its application, trace and descriptors are still in
            // place.
            m_entity.Deactivate();
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
        }

        //! The transform's context-menu actions: their texts and whether each is enabled.
        std::vector<std::pair<std::string, bool>> MenuActions(QMenu& menu)
        {
            // Each call adds the actions to the menu again, so a test that compares the full list
            // needs a fresh menu.
            VqToolsFramework::Components::AddContextMenuActions(*m_transform, &menu);
            std::vector<std::pair<std::string, bool>> actions;
            for (QAction* action : menu.actions())
            {
                if (!action->isSeparator())
                {
                    actions.emplace_back(action->text().toStdString(), action->isEnabled());
                }
            }
            return actions;
        }

        // Finds the first action with exactly this text, or null. Callers here trigger the result
        // straight away, so the text has to match the action's current wording, such as Lock
        // rather than Unlock.
        QAction* ActionNamed(QMenu& menu, const char* text)
        {
            for (QAction* action : menu.actions())
            {
                if (action->text() == text)
                {
                    return action;
                }
            }
            return nullptr;
        }

        // Declared first so that it exists before the descriptors and the entity are created and
        // is destroyed after them.
        VqTest::ReflectionApplicationStub m_app;
        VqTest::RecordingTrace m_trace;
        std::vector<VQ::ComponentDescriptor*> m_descriptors{ TransformComponent::CreateDescriptor(), EditorNonUniformScaleComponent::CreateDescriptor() };
        VQ::Entity m_entity{ VQ::EntityId(7), "Lamp" };
        TransformComponent* m_transform = nullptr;
    };

    TEST_F(TransformInspectorTest, TheMenuOffersResetAndLockWhichFollowTheLockAndTheReadOnlyState)
    {
        struct Case
        {
            const char* name;
            bool locked;
            bool readOnly;
            std::vector<std::pair<std::string, bool>> expected;
        };
        // A lock disables only the reset, because the second action must stay usable to unlock
        // again. A read-only entity disables both, and the second keeps its Lock wording since the
        // transform itself isn't locked.
        const Case kCases[] = {
            { "editable", false, false, { { "Reset transform values", true }, { "Lock transform values", true } } },
            { "locked", true, false, { { "Reset transform values", false }, { "Unlock transform values", true } } },
            { "read-only entity", false, true, { { "Reset transform values", false }, { "Lock transform values", false } } },
        };
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(c.name);
            // Reads the current values and writes them back with only the lock changed, so each
            // case sets its own lock state whatever the previous one left.
            EditorTransform data = m_transform->GetLocalEditorTransform();
            data.m_locked = c.locked;
            m_transform->SetLocalEditorTransform(data);
            // Lives until the end of this pass, so the read-only answer covers the menu built
            // below and doesn't leak into later checks.
            std::unique_ptr<ReadOnlyEntities> readOnly = c.readOnly ? std::make_unique<ReadOnlyEntities>() : nullptr;
            QMenu menu;
            EXPECT_EQ(MenuActions(menu), c.expected);
        }
        // A menu that already holds actions gets a separator first; a null menu gets nothing and does not crash.
        QMenu filled;
        filled.addAction("Other");
        VqToolsFramework::Components::AddContextMenuActions(*m_transform, &filled);
        // Four entries: "Other", the separator, then the reset and lock actions.
        ASSERT_EQ(filled.actions().size(), 4);
        EXPECT_TRUE(filled.actions()[1]->isSeparator());
        VqToolsFramework::Components::AddContextMenuActions(*m_transform, nullptr);
    }

    TEST_F(TransformInspectorTest, ResetRestoresTheIdentityInOneUndoStepAndKeepsTheLock)
    {
        EditorTransform data;
        data.m_translate = VQ::Vector3(1.0f, 2.0f, 3.0f);
        data.m_rotate = VQ::Vector3(10.0f, 20.0f, 30.0f);
        data.m_scale = VQ::Vector3(2.0f, 3.0f, 4.0f);
        data.m_uniformScale = 5.0f;
        m_transform->SetLocalEditorTransform(data);
        // Created after the values are set, so the log starts with what the menu action causes.
        Host host(m_entity.GetId());
        QMenu menu;
        VqToolsFramework::Components::AddContextMenuActions(*m_transform, &menu);
        ActionNamed(menu, "Reset transform values")->trigger();
        EXPECT_TRUE(m_transform->GetLocalTM().IsClose(VQ::Transform::Identity()));
        EXPECT_TRUE(m_transform->GetLocalEditorTransform().m_scale.IsClose(VQ::Vector3::CreateOne()));
        EXPECT_FALSE(m_transform->IsTransformLocked());
        ASSERT_FALSE(host.m_log.empty());
        // The begin entry comes first and appears once, so translation, rotation and scale are all
        // reset under one undo step. The end entry comes just before the closing refresh, so the
        // inspector is refreshed after the step is complete. Entries in between are left open.
        EXPECT_EQ(host.m_log.front(), "begin Reset transform values");
        EXPECT_EQ(std::count(host.m_log.begin(), host.m_log.end(), "begin Reset transform values"), 1);
        EXPECT_EQ(host.m_log.back(), "refresh 1");
        EXPECT_EQ(host.m_log[host.m_log.size() - 2], "end");

        host.m_log.clear();
        // The same menu is used again: its lock action was built while the transform was unlocked
        // and still carries that text. Here the whole log is fixed: entity 7 is marked dirty
        // inside the undo step, and the refresh follows at level 2 instead of the reset's 1.
        ActionNamed(menu, "Lock transform values")->trigger();
        EXPECT_TRUE(m_transform->IsTransformLocked());
        EXPECT_EQ(host.m_log, (std::vector<std::string>{ "begin Lock transform values", "dirty 7", "end", "refresh 2" }));
    }

    TEST_F(TransformInspectorTest, EditingValuesAndTheStaticFlagNotifiesAndRefreshes)
    {
        Host host(m_entity.GetId());
        // No value is changed beforehand; the callback itself must send the notification. Counting
        // one entry leaves room for others in the log.
        EXPECT_EQ(m_transform->TransformChangedInspector(), RefreshNone);
        EXPECT_EQ(std::count(host.m_log.begin(), host.m_log.end(), "edited 1"), 1);

        host.m_log.clear();
        // The flag is set first and the inspector callback follows, as after an edit of the field.
        // The expected log covers both calls together.
        m_transform->SetIsStaticTransform(true);
        EXPECT_EQ(m_transform->StaticChangedInspector(), RefreshEntireTree);
        EXPECT_EQ(host.m_log, (std::vector<std::string>{ "refresh 3", "dirty 7", "static on" }));
    }

    TEST_F(TransformInspectorTest, TheAddButtonAddsTheScaleOnceAndGreysOutWhileOneIsPresentOrPending)
    {
        Host host(m_entity.GetId());
        // Nobody answers the addition: a warning, nothing added.
        EXPECT_FALSE(m_transform->IsAddNonUniformScaleButtonReadOnly());
        // No composition handler is connected yet, so the request has no taker. The button must
        // stay usable and the caller gets no refresh.
        EXPECT_EQ(m_transform->OnAddNonUniformScaleButtonPressed(), RefreshNone);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Transform component: Failed to add non-uniform scale component." });

        PendingComposition composition(m_entity.GetId());
        // With a handler connected, the press adds component 900 to the pending list, announces
        // its id once and asks for a full rebuild. The button then turns read-only although the
        // entity itself still lacks the component.
        EXPECT_EQ(m_transform->OnAddNonUniformScaleButtonPressed(), RefreshEntireTree);
        ASSERT_EQ(composition.m_pending.size(), 1u);
        EXPECT_EQ(std::count(host.m_log.begin(), host.m_log.end(), "new component 900"), 1);
        EXPECT_TRUE(m_transform->IsAddNonUniformScaleButtonReadOnly());

        // Pending already: nothing more is added, and the scale request still goes out.
        EXPECT_EQ(m_transform->OnAddNonUniformScaleButtonPressed(), RefreshNone);
        EXPECT_TRUE(m_transform->AddNonUniformScaleComponent(VQ::Vector3(2.0f)));
        // Every accepted request adds an element, so a size of still 1 shows that neither of the
        // last two calls asked for a second component.
        EXPECT_EQ(composition.m_pending.size(), 1u);
    }

    TEST_F(TransformInspectorTest, TheAddButtonOnAnEntityThatHasTheScaleSetsItsScale)
    {
        // The entity is deactivated for the addition and activated again afterwards, so the
        // transform and the scale component come up together.
        m_entity.Deactivate();
        auto* scale = new EditorNonUniformScaleComponent();
        ASSERT_TRUE(m_entity.AddComponent(scale));
        m_entity.Activate();
        // Here the component sits on the entity itself rather than in a pending list, which must
        // disable the button too.
        EXPECT_TRUE(m_transform->IsAddNonUniformScaleButtonReadOnly());
        EXPECT_EQ(m_transform->OnAddNonUniformScaleButtonPressed(), RefreshNone);
        // The script entry point takes an entity id, finds the transform and ends up setting the
        // existing component's scale to 2 on each axis.
        Components::AddNonUniformScaleComponentInternal(m_entity.GetId(), VQ::Vector3(2.0f));
        EXPECT_TRUE(scale->GetScale().IsClose(VQ::Vector3(2.0f)));
    }

    TEST_F(TransformInspectorTest, TheScriptMethodOnAnEntityWithoutATransformReportsAndRecordsNothing)
    {
        Host host(m_entity.GetId());
        // The lookup returns null for 404, so the call must stop with one error before it opens an
        // undo step or marks anything dirty; the empty log below checks that.
        Components::AddNonUniformScaleComponentInternal(VQ::EntityId(404), VQ::Vector3(2.0f));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Tools::TransformComponent: Can't find the TransformComponent." });
        EXPECT_TRUE(host.m_log.empty()) << ::testing::PrintToString(host.m_log);
    }

    TEST(TransformReflection, ScriptsReachTheTransformBusAndTheAddMethod)
    {
        // Scripts find these entries by their reflected names, so renaming either one breaks this
        // test as it would break a script.
        VQ::BehaviorContext behavior;
        TransformComponent::Reflect(&behavior);
        EXPECT_NE(behavior.FindClassByReflectedName("EditorTransformBus"), nullptr);
        EXPECT_NE(behavior.FindMethodByReflectedName("AddNonUniformScaleComponent"), nullptr);
    }

    TEST(TransformReflection, TheInspectorShowsTheFieldsWithTheirLabelsAndHidesTheRecordedPlacement)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext serialize;
        // The edit context has to exist before the Reflect calls, because edit data is recorded
        // only when there is one to receive it. The entity and the component base are reflected
        // ahead of the transform, which builds on them.
        serialize.CreateEditContext();
        VQ::Entity::Reflect(&serialize);
        Components::EditorComponentBase::Reflect(&serialize);
        TransformComponent::Reflect(&serialize);
        const VQ::Edit::ClassData* transform = serialize.FindClassData(TransformComponent::RTTI_Type())->m_editData;
        ASSERT_NE(transform, nullptr);
        std::vector<std::string> names;
        for (const VQ::Edit::ElementData& element : transform->m_elements)
        {
            // An element without a name is listed as "<element>", which also avoids building a
            // string from null.
            names.emplace_back(element.m_name ? element.m_name : "<element>");
        }
        // Fixes the number and the order of the elements as well as their labels.
        EXPECT_EQ(names, (std::vector<std::string>{ "<element>", "Parent entity", "Values", "", "Parent activation", "Static", "Cached Parent Entity",
                             "Cached World Transform" }));
        for (const VQ::Edit::ElementData& element : transform->m_elements)
        {
            // For names that don't start with "Cached" both sides of the comparison are false. For
            // the two that do, it passes only if the element carries a Visibility attribute. The
            // null check on the name comes before the string is built.
            const bool hidden = element.FindAttribute(VQ::AttributeId(VQ::Crc32("Visibility"))) != nullptr && element.m_name &&
                std::string(element.m_name).rfind("Cached", 0) == 0;
            EXPECT_EQ(hidden, element.m_name && std::string(element.m_name).rfind("Cached", 0) == 0) << (element.m_name ? element.m_name : "");
        }
        const VQ::Edit::ClassData* values = serialize.FindClassData(VQ::VqTypeInfo<EditorTransform>::Uuid())->m_editData;
        ASSERT_NE(values, nullptr);
        std::vector<std::string> rows;
        // The read-only attribute is evaluated against an instance, so one locked and one default,
        // unlocked record are enough to see both answers.
        EditorTransform locked;
        locked.m_locked = true;
        EditorTransform unlocked;
        for (const VQ::Edit::ElementData& element : values->m_elements)
        {
            rows.emplace_back(element.m_name);
            // Read-only exactly while the record is locked.
            VQ::Attribute* readOnly = element.FindAttribute(VQ::AttributeId(VQ::Crc32("ReadOnly")));
            // Starts as false so that the locked read has to turn it true. The unlocked read then
            // has to succeed and turn it back to false.
            bool value = false;
            EXPECT_TRUE(VQ::ReadAttributeValue(readOnly, &locked, value) && value) << element.m_name;
            EXPECT_TRUE(VQ::ReadAttributeValue(readOnly, &unlocked, value) && !value) << element.m_name;
        }
        EXPECT_EQ(rows, (std::vector<std::string>{ "Translate", "Rotate", "Uniform Scale" }));
        // Reflection itself must not have raised an assert; the trace was created first so that it
        // hears all of it.
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
        serialize.DestroyEditContext();
    }

    TEST_F(TransformInspectorTest, AMenuThatOutlivesItsTransformDoesNothing)
    {
        // Declared before the entity is allocated, so it is in force when the entity is freed and
        // for the rest of the test.
        const VqTest::ScopedFreedMemoryPoison poison;
        // A prefab update may rebuild the entity while the inspector's menu is open.
        auto other = std::make_unique<VQ::Entity>(VQ::EntityId(8), "Rebuilt");
        auto* transform = new TransformComponent();
        other->AddComponent(transform);
        other->Init();
        other->Activate();
        // Holds other by reference and tests it for null, so id 8 resolves while the entity lives
        // and gives null after the reset below.
        m_app.m_findEntity = [this, &other](const VQ::EntityId& id) -> VQ::Entity*
        {
            return id == m_entity.GetId() ? &m_entity : (other && id == other->GetId() ? other.get() : nullptr);
        };
        Host host(VQ::EntityId(8));
        QMenu menu;
        VqToolsFramework::Components::AddContextMenuActions(*transform, &menu);
        // Destroys entity 8 with its transform while the menu still holds both actions made for
        // it. Triggering them afterwards must not touch the old transform.
        other.reset();
        // Drops whatever the teardown logged, so each trigger below is checked against an empty
        // log.
        host.m_log.clear();
        for (const char* text : { "Reset transform values", "Lock transform values" })
        {
            SCOPED_TRACE(text);
            ActionNamed(menu, text)->trigger();
            EXPECT_TRUE(host.m_log.empty()) << ::testing::PrintToString(host.m_log);
        }
        // The replaced lookup refers to the local variable other, while m_app is still used by the
        // fixture's destructor. The lookup for entity 7 is put back before that variable goes out
        // of scope.
        m_app.m_findEntity = [this](const VQ::EntityId& id) { return id == m_entity.GetId() ? &m_entity : nullptr; };
    }
} // namespace
