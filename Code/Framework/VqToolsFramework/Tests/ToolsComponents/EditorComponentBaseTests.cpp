#include "RecordingToolsApplication.h"

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>

#include <VqFramework/Components/TransformComponent.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Component/Entity.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using VqToolsFramework::Components::EditorComponentBase;

    // This class and EditorB differ in nothing but type and name, so a test can tell whether
    // identifiers are counted per class.
    class EditorA : public EditorComponentBase
    {
    public:
        VQ_COMPONENT(EditorA, "{6E1B3C0A-51D2-4F0C-9A11-0C3E5B7A0001}", EditorComponentBase)
        static void Reflect(VQ::ReflectContext*) {}
    };

    class EditorB : public EditorComponentBase
    {
    public:
        VQ_COMPONENT(EditorB, "{6E1B3C0A-51D2-4F0C-9A11-0C3E5B7A0002}", EditorComponentBase)
        static void Reflect(VQ::ReflectContext*) {}
    };

    //! The runtime transform under the editor transform's type id, standing in for it.
    class EditorTransform : public VqFramework::TransformComponent
    {
    public:
        VQ_COMPONENT(EditorTransform, "{27F1E1A1-8D9D-4C3B-BD3A-AFB9762449C0}", VqFramework::TransformComponent)
    };

    //! Answers for one entity's pending and disabled components.
    class HeldComponents
        : public VqToolsFramework::EditorPendingCompositionRequestBus::Handler
        , public VqToolsFramework::EditorDisabledCompositionRequestBus::Handler
    {
    public:
        // Both bases bring their own BusConnect, so each call names its bus. Connecting by id
        // means that requests for that entity's held components, and not for another's, arrive
        // here.
        explicit HeldComponents(VQ::EntityId id)
        {
            VqToolsFramework::EditorPendingCompositionRequestBus::Handler::BusConnect(id);
            VqToolsFramework::EditorDisabledCompositionRequestBus::Handler::BusConnect(id);
        }
        ~HeldComponents() override
        {
            VqToolsFramework::EditorPendingCompositionRequestBus::Handler::BusDisconnect();
            VqToolsFramework::EditorDisabledCompositionRequestBus::Handler::BusDisconnect();
        }
        void GetPendingComponents(VQStd::vector<VQ::Component*>& out) override { Append(m_pending, out); }
        void AddPendingComponent(VQ::Component*) override {}
        void RemovePendingComponent(VQ::Component*) override {}
        bool IsComponentPending(const VQ::Component*) override { return false; }
        void GetDisabledComponents(VQStd::vector<VQ::Component*>& out) override { Append(m_disabled, out); }
        void AddDisabledComponent(VQ::Component*) override {}
        void RemoveDisabledComponent(VQ::Component*) override {}
        bool IsComponentDisabled(const VQ::Component*) override { return false; }

        // The holder owns these components. The bus answers hand out raw pointers, which stay
        // valid while the holder lives.
        std::vector<std::unique_ptr<VQ::Component>> m_pending, m_disabled;

    private:
        // Adds to the end of the vector without clearing it, so that a caller can gather pending
        // and disabled components in one list.
        static void Append(const std::vector<std::unique_ptr<VQ::Component>>& from, VQStd::vector<VQ::Component*>& out)
        {
            for (const auto& component : from)
            {
                out.push_back(component.get());
            }
        }
    };

    // Makes a component that has its identifier before it is held and that never joins an entity.
    // The caller owns it.
    template<class T>
    std::unique_ptr<VQ::Component> Named(const char* identifier)
    {
        auto component = std::make_unique<T>();
        component->SetSerializedIdentifier(identifier);
        return component;
    }

    class EditorComponentBaseTest : public ::testing::Test
    {
    protected:
        EditorComponentBaseTest() { EditorComponentBase::Reflect(&m_app.Serialize()); }
        // The body runs before the members are destroyed, so the descriptors are released while
        // m_entity still holds its components. The tests that activate the entity deactivate it
        // themselves before they end.
        ~EditorComponentBaseTest() override
        {
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
        }

        //! Attaches a component of class T that arrives with the identifier, or with none.
        template<class T>
        T* Add(const char* identifier = "")
        {
            auto* component = new T();
            // The identifier has to be set before AddComponent, because attaching is the step that
            // fills in an empty one. Set afterwards, it would overwrite a generated name. The
            // entity owns the component from the next line on.
            component->SetSerializedIdentifier(identifier);
            EXPECT_TRUE(m_entity.AddComponent(component));
            return component;
        }

        VqTest::ReflectionApplicationStub m_app;
        VqTest::RecordingTrace m_trace;
        //! Activation sorts the components by their descriptors' services.
        std::vector<VQ::ComponentDescriptor*> m_descriptors{
            EditorA::CreateDescriptor(), EditorB::CreateDescriptor(), EditorTransform::CreateDescriptor()};
        // Declared last and so destroyed first, while the stub application and the trace are still
        // there.
        VQ::Entity m_entity{VQ::EntityId(42)};
    };

    // A name is the class name when that is free, else the class name with the lowest free
    // counter, starting at 2. Names held by attached, pending and disabled components of the same
    // class all count as taken.
    TEST_F(EditorComponentBaseTest, ANewComponentTakesItsClassNameWithTheFirstFreeCounter)
    {
        struct Case
        {
            std::vector<const char*> onEntity; //!< identifiers of EditorA components already attached
            std::vector<const char*> pending;
            std::vector<const char*> disabled;
            std::vector<const char*> otherClass; //!< identifiers of EditorB components attached
            const char* expected;
        };
        // In the third row EditorA is taken and EditorA_2 is free, so the gap is filled although
        // EditorA_3 exists. In the sixth row the attached EditorA and the disabled EditorA_2
        // together push the new name to EditorA_3. An EditorB that carries the name EditorA does
        // not count, and neither does "editora", since the comparison minds upper and lower case.
        const Case cases[] = {
            {{}, {}, {}, {}, "EditorA"},
            {{"EditorA"}, {}, {}, {}, "EditorA_2"},
            {{"EditorA", "EditorA_3"}, {}, {}, {}, "EditorA_2"},
            {{"EditorA", "EditorA_2", "EditorA_3"}, {}, {}, {}, "EditorA_4"},
            {{}, {"EditorA"}, {}, {}, "EditorA_2"},
            {{"EditorA"}, {}, {"EditorA_2"}, {}, "EditorA_3"},
            {{}, {}, {}, {"EditorA"}, "EditorA"},
            {{"editora"}, {}, {}, {}, "EditorA"},
        };
        for (const Case& c : cases)
        {
            VQ::Entity entity{VQ::EntityId(7)};
            // Declared after the entity, so it leaves the buses before the entity is destroyed.
            // Each pass reuses id 7 and needs the previous holder gone, or its names would count
            // as well.
            HeldComponents held(entity.GetId());
            for (const char* id : c.onEntity)
            {
                auto* component = new EditorA();
                component->SetSerializedIdentifier(id);
                entity.AddComponent(component);
            }
            for (const char* id : c.otherClass)
            {
                auto* component = new EditorB();
                component->SetSerializedIdentifier(id);
                entity.AddComponent(component);
            }
            for (const char* id : c.pending)
            {
                held.m_pending.push_back(Named<EditorA>(id));
            }
            for (const char* id : c.disabled)
            {
                held.m_disabled.push_back(Named<EditorA>(id));
            }
            // No identifier is set here, so the one compared below was made while the component
            // was being attached.
            auto* added = new EditorA();
            ASSERT_TRUE(entity.AddComponent(added));
            EXPECT_EQ(added->GetSerializedIdentifier(), c.expected) << "expected " << c.expected;
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(EditorComponentBaseTest, AnIdentifierThatArrivesWithTheComponentIsKeptEvenWhenItCollides)
    {
        Add<EditorA>();
        // The first component already took the name EditorA by generation. This one brings the
        // same name, as a loaded component would, and must not be renamed.
        EditorA* loaded = Add<EditorA>("EditorA");
        EXPECT_EQ(loaded->GetSerializedIdentifier(), "EditorA");
        // Two components now share the name EditorA, but that is still one taken name, so the next
        // is EditorA_2 and not EditorA_3.
        EXPECT_EQ(Add<EditorA>()->GetSerializedIdentifier(), "EditorA_2");
    }

    //! Wraps a runtime component: named after the wrapped class, counted among wrappers only.
    class Wrapper : public EditorComponentBase
    {
    public:
        VQ_COMPONENT(Wrapper, "{6E1B3C0A-51D2-4F0C-9A11-0C3E5B7A0003}", EditorComponentBase)
        static void Reflect(VQ::ReflectContext*) {}
        // The override supplies the type whose reflected name becomes the base of the identifier.
        // Which components count as rivals still depends on the wrapper's own class.
        VQ::Uuid GetUnderlyingComponentType() const override { return EditorA::RTTI_Type(); }
    };

    TEST_F(EditorComponentBaseTest, TheBaseNameIsTheReflectedNameOfTheUnderlyingTypeElseTheRunTimeName)
    {
        EXPECT_EQ(Add<Wrapper>()->GetSerializedIdentifier(), "Wrapper") << "the underlying type is not reflected";

        // Reflecting EditorA halfway through changes the outcome for wrappers added from here on,
        // because its name can now be looked up by type id.
        m_app.Serialize().Class<EditorA, EditorComponentBase>()->Version(1);
        ASSERT_NE(m_app.Serialize().FindClassData(EditorComponentBase::RTTI_Type()), nullptr);
        Add<EditorA>("EditorA_2");
        // The attached EditorA_2 is a plain EditorA and does not count among wrappers. The first
        // wrapper here therefore gets EditorA, and the second gets EditorA_2 even though the plain
        // component has that name already.
        EXPECT_EQ(Add<Wrapper>()->GetSerializedIdentifier(), "EditorA");
        EXPECT_EQ(Add<Wrapper>()->GetSerializedIdentifier(), "EditorA_2");
    }

    TEST_F(EditorComponentBaseTest, WithoutAnEntityNoIdentifierIsMadeAndTheCallerIsTold)
    {
        EditorA detached;
        // The hook is called directly, as no entity is there to call it. Both the hook and the
        // generator must report the null entity and leave the identifier empty.
        detached.OnAfterEntitySet();
        EXPECT_EQ(detached.GenerateComponentSerializedIdentifier(), "");
        EXPECT_EQ(detached.GetSerializedIdentifier(), "");
        EXPECT_TRUE(m_trace.Saw("OnAfterEntitySet - Entity should not be nullptr."));
        EXPECT_TRUE(m_trace.Saw("GenerateComponentSerializedIdentifier - Entity should not be nullptr."));
    }

    TEST_F(EditorComponentBaseTest, AComponentAlreadyOnTheEntityIsToldAndCountsItsOwnName)
    {
        EditorA* attached = Add<EditorA>();
        // The component finds its own name EditorA among the taken ones, so the generator returns
        // EditorA_2 besides reporting the misuse.
        EXPECT_EQ(attached->GenerateComponentSerializedIdentifier(), "EditorA_2");
        EXPECT_TRUE(m_trace.Saw("GenerateComponentSerializedIdentifier - Attempting to generate an identifier for a component that is already owned by the entity. "));
    }

    // Plays the tools application that receives dirty reports, and listens on the event bus for
    // property refreshes, storing each with its target and level in order of arrival.
    class DirtyRecorder
        : public VqTest::RecordingToolsApplication
        , public VqToolsFramework::ToolsApplicationEventBus::Handler
    {
    public:
        DirtyRecorder() { VqToolsFramework::ToolsApplicationEventBus::Handler::BusConnect(); }
        ~DirtyRecorder() override { VqToolsFramework::ToolsApplicationEventBus::Handler::BusDisconnect(); }
        void InvalidatePropertyDisplayForComponent(VQ::EntityComponentIdPair pair, VqToolsFramework::PropertyModificationRefreshLevel level) override
        {
            m_refreshed.emplace_back(pair, level);
        }

        std::vector<std::pair<VQ::EntityComponentIdPair, VqToolsFramework::PropertyModificationRefreshLevel>> m_refreshed;
    };

    TEST_F(EditorComponentBaseTest, OnlyAnActiveEntityIsReportedDirty)
    {
        DirtyRecorder host;
        EditorA detached;
        detached.SetDirty();
        // The whole list is compared, so a second warning would fail the test as much as a missing
        // one.
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{
            "Editor: EditorComponentBase::SetDirty() failed. Couldn't add dirty entity because the pointer to the entity is NULL. Make sure the entity is Init()'d properly."});

        EditorA* component = Add<EditorA>();
        // An initialized entity is not yet active. The same SetDirty call must stay silent here
        // and be recorded after Activate, as "dirty 42" for the fixture's entity id.
        m_entity.Init();
        component->SetDirty();
        EXPECT_TRUE(host.m_log.empty());
        m_entity.Activate();
        component->SetDirty();
        EXPECT_EQ(host.m_log, std::vector<std::string>{"dirty 42"});
        m_entity.Deactivate();
    }

    TEST_F(EditorComponentBaseTest, RefreshesAddressThisComponentAndKeepTheirLevel)
    {
        DirtyRecorder host;
        EditorA* component = Add<EditorA>();
        using namespace VqToolsFramework;
        // The levels stand in the order of their enum values, which the check below relies on: it
        // casts the index back to a level, so index 2 has to be RefreshAttributesAndValues.
        for (PropertyModificationRefreshLevel level : {RefreshNone, RefreshValues, RefreshAttributesAndValues, RefreshEntireTree})
        {
            component->InvalidatePropertyDisplay(level);
        }
        ASSERT_EQ(host.m_refreshed.size(), 4u);
        for (size_t i = 0; i < host.m_refreshed.size(); ++i)
        {
            // The address pairs the entity id with the component id, so a refresh reaches this
            // component and not its neighbours.
            EXPECT_EQ(host.m_refreshed[i].first, VQ::EntityComponentIdPair(m_entity.GetId(), component->GetId()));
            EXPECT_EQ(host.m_refreshed[i].second, static_cast<PropertyModificationRefreshLevel>(i));
        }
        EXPECT_FALSE(component->IsSelected());
        // The component counts as selected when its entity is among the selected ones. Here it is
        // the second of two, so being first or alone is not required.
        host.m_selected = {VQ::EntityId(1), m_entity.GetId()};
        EXPECT_TRUE(component->IsSelected());
    }

    TEST_F(EditorComponentBaseTest, TheEditorTransformIsAtHandOnlyWhileTheEntityIsActive)
    {
        EditorA* component = Add<EditorA>();
        auto* transform = new EditorTransform();
        // The transform has no parent, so its world and local translation are both 3 along x once
        // the entity is active.
        transform->SetLocalTM(VQ::Transform::CreateTranslation(VQ::Vector3(3.0f, 0.0f, 0.0f)));
        m_entity.AddComponent(transform);
        m_entity.Init();

        EXPECT_EQ(component->GetTransform(), nullptr);
        // This is compared before GetWorldTM is called, so the single message belongs to
        // GetTransform. GetWorldTM then falls back to the identity instead of the stored
        // translation.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{"Attempt to GetTransformComponent when the entity is inactive or does not have one."});
        EXPECT_EQ(component->GetWorldTM(), VQ::Transform::Identity());

        m_entity.Activate();
        EXPECT_EQ(component->GetTransform(), static_cast<VQ::TransformInterface*>(transform));
        EXPECT_EQ(component->GetWorldTM().GetTranslation(), VQ::Vector3(3.0f, 0.0f, 0.0f));
        EXPECT_EQ(component->GetLocalTM().GetTranslation(), VQ::Vector3(3.0f, 0.0f, 0.0f));
        m_entity.Deactivate();
        // The transform component is still attached and still holds its translation, but with the
        // entity inactive the answer is the identity again.
        EXPECT_EQ(component->GetLocalTM(), VQ::Transform::Identity());
        EXPECT_EQ(component->GetSerializedIdentifier(), "EditorA") << "the identifier outlives deactivation";
    }
} // namespace

namespace
{
    using VqToolsFramework::Components::EditorComponentDescriptor;
    using VqToolsFramework::Components::EditorComponentDescriptorBus;

    //! Matches and pastes by one value.
    class Valued : public EditorComponentBase
    {
    public:
        VQ_EDITOR_COMPONENT(Valued, "{6E1B3C0A-51D2-4F0C-9A11-0C3E5B7A0004}", EditorComponentBase)
        static void Reflect(VQ::ReflectContext*) {}
        // This function and the paste function below are picked up by the class's descriptor. The
        // descriptor checks the component types before it calls them, so they can take Valued
        // pointers without a cast.
        static bool DoComponentsMatch(const Valued* a, const Valued* b) { return a->m_value == b->m_value; }
        static void PasteOverComponent(const Valued* source, Valued* destination) { destination->m_value = source->m_value; }
        int m_value = 0;
    };

    // Supplies neither a comparison nor a paste function, which shows what a descriptor does for
    // such a class.
    class Plain : public EditorComponentBase
    {
    public:
        VQ_EDITOR_COMPONENT(Plain, "{6E1B3C0A-51D2-4F0C-9A11-0C3E5B7A0005}", EditorComponentBase)
        static void Reflect(VQ::ReflectContext*) {}
    };

    TEST(EditorComponentDescriptorTest, ComparesAndPastesOnlyComponentsOfItsClass)
    {
        VqTest::RecordingTrace trace;
        VQ::ComponentDescriptor* valuedDescriptor = Valued::CreateDescriptor();
        VQ::ComponentDescriptor* plainDescriptor = Plain::CreateDescriptor();
        // A repeated call returns the existing descriptor, so one release at the end matches both
        // calls.
        EXPECT_EQ(Valued::CreateDescriptor(), valuedDescriptor) << "one descriptor per class";
        Valued one, two, other;
        one.m_value = 1;
        two.m_value = 1;
        other.m_value = 5;
        Plain plain;

        struct Case
        {
            const VQ::Component* first;
            const VQ::Component* second;
            bool matches;
        };
        // Values 1 and 1 match, 1 and 5 do not. A null or a foreign class in second place is
        // simply no match and raises no assert.
        for (const Case& c : {Case{&one, &two, true}, Case{&one, &other, false}, Case{&one, nullptr, false}, Case{&one, &plain, false}})
        {
            // Seeded with the opposite of the expected answer, so the check also fails when no
            // handler answers the bus call.
            bool matches = !c.matches;
            EditorComponentDescriptorBus::EventResult(matches, Valued::RTTI_Type(), &EditorComponentDescriptor::DoComponentsMatch, c.first, c.second);
            EXPECT_EQ(matches, c.matches);
        }
        EXPECT_TRUE(trace.Asserts().empty());

        // With the foreign component in first place the descriptor itself was the wrong choice,
        // which is reported as well as answered with false.
        bool matches = true;
        EditorComponentDescriptorBus::EventResult(matches, Valued::RTTI_Type(), &EditorComponentDescriptor::DoComponentsMatch, &plain, &one);
        EXPECT_FALSE(matches);
        EXPECT_TRUE(trace.Saw("Used the wrong descriptor to check if components match"));
        matches = false;
        EditorComponentDescriptorBus::EventResult(matches, Plain::RTTI_Type(), &EditorComponentDescriptor::DoComponentsMatch, &plain, &plain);
        EXPECT_TRUE(matches) << "any two components of a class without a comparison match";

        EditorComponentDescriptorBus::Event(Valued::RTTI_Type(), &EditorComponentDescriptor::PasteOverComponent, &other, &one);
        EXPECT_EQ(one.m_value, 5);
        // A null destination and a source of another class must both leave the value 5 pasted
        // above. The wrong source is also reported.
        EditorComponentDescriptorBus::Event(Valued::RTTI_Type(), &EditorComponentDescriptor::PasteOverComponent, &other, nullptr);
        EditorComponentDescriptorBus::Event(Valued::RTTI_Type(), &EditorComponentDescriptor::PasteOverComponent, &plain, &one);
        EXPECT_TRUE(trace.Saw("Used the wrong descriptor to attempt a paste over operation"));
        EXPECT_EQ(one.m_value, 5);

        // The descriptors answer the bus calls above, so they are released after the last of them.
        valuedDescriptor->ReleaseDescriptor();
        plainDescriptor->ReleaseDescriptor();
    }
} // namespace
