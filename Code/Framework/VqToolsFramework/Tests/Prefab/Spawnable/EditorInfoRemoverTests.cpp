/*
 * Runs EditorInfoRemover on small prefab documents and checks which game entities replace the
 * editor ones, what components they hold and what is reported when a conversion fails. The
 * component types of the first namespace steer the export through platform attributes, a custom
 * callback, BuildGameEntity or a requirement check. Some record what happened in static members,
 * because a successful run destroys the editor components. The fixture holds the document, context
 * and remover: a test adds editor entities, calls Run and looks the entities up again by alias.
 */
#include "../PrefabSerializationFixture.h"

#include <VqToolsFramework/Prefab/Spawnable/EditorInfoRemover.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabDocument.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessorContext.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponent.h>

#include <VqFramework/Components/TransformComponent.h>

#include <VqCore/Component/ExportedComponent.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Serialization/EditContext.h>

#include <Common/PoisonFreedMemory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace EditorInfoRemoverTestTypes
{
    using Tags = VQStd::unordered_set<VQ::Crc32>;
    using TagList = VQStd::vector<VQ::Crc32>;

    // Ids used by the Reflect functions below to attach export rules. The first names the class
    // element, the other three name attributes on that element.
    constexpr VQ::u32 EditorData = 0xF44F1A1D;
    constexpr VQ::u32 ExportIfAllPlatforms = 0x572AD424;
    constexpr VQ::u32 ExportIfAnyPlatforms = 0x1F6C0540;
    constexpr VQ::u32 CustomExportCallback = 0x4B52DC01;

    //! Components alive right now, of the kinds an export makes or clones.
    inline int s_live = 0;

    // Base class that ties s_live to the lifetime of the object it is part of.
    class Counted
    {
    public:
        Counted() { ++s_live; }
        // A copy has to count as well, or its destructor would lower a count it had not raised.
        // Declaring this also leaves the class without an implicit move constructor, so a move is
        // counted as a copy.
        Counted(const Counted&) { ++s_live; }
        ~Counted() { --s_live; }
    };

    //! A runtime component with one value, so that a clone can be told apart.
    class Plain
        : public VQ::Component
        , private Counted
    {
    public:
        VQ_COMPONENT(Plain, "{3A1F6C20-52D4-4E1B-9B87-1C2D3E4F5A01}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                // Registered as a field so that a clone made through the serialize context carries
                // the value.
                serialize->Class<Plain, VQ::Component>()->Field("Value", &Plain::m_value);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        int m_value = 0;
    };

    //! Exported only when every listed tag is a target platform.
    class AllGated
        : public VQ::Component
        , private Counted
    {
    public:
        VQ_COMPONENT(AllGated, "{3A1F6C20-52D4-4E1B-9B87-1C2D3E4F5A02}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<AllGated, VQ::Component>();
                // The attribute is bound to the data member, so each object answers with its own
                // tags. The edit context is used without a check, which is why the fixture has to
                // create it before it calls this.
                serialize->GetEditContext()
                    ->Class<AllGated>("All gated", "")
                    ->ClassElement(VQ::Crc32(EditorData), "")
                    ->Attribute(VQ::AttributeId(ExportIfAllPlatforms), &AllGated::m_tags);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        // Read through the attribute and not registered as a serialized field.
        TagList m_tags;
    };

    //! Exported only when one of the listed tags is a target platform.
    class AnyGated : public VQ::Component
    {
    public:
        VQ_COMPONENT(AnyGated, "{3A1F6C20-52D4-4E1B-9B87-1C2D3E4F5A03}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<AnyGated, VQ::Component>();
                // Bound to a member function where AllGated binds a data member, so both ways of
                // supplying the tags are covered.
                serialize->GetEditContext()
                    ->Class<AnyGated>("Any gated", "")
                    ->ClassElement(VQ::Crc32(EditorData), "")
                    ->Attribute(VQ::AttributeId(ExportIfAnyPlatforms), &AnyGated::Tags);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        TagList Tags() const { return m_tags; }
        TagList m_tags;
    };

    //! Export attributes bound to something other than what they must yield.
    class BadAll : public VQ::Component
    {
    public:
        VQ_COMPONENT(BadAll, "{3A1F6C20-52D4-4E1B-9B87-1C2D3E4F5A04}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<BadAll, VQ::Component>();
                // The bound member is an int, where the remover expects a vector of Crc32.
                serialize->GetEditContext()->Class<BadAll>("Bad all", "")->ClassElement(VQ::Crc32(EditorData), "")->Attribute(
                    VQ::AttributeId(ExportIfAllPlatforms), &BadAll::m_number);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        int m_number = 3;
    };

    // Like BadAll, but for the other platform attribute, and with a plain bool as the attribute's
    // value instead of a bound member.
    class BadAny : public VQ::Component
    {
    public:
        VQ_COMPONENT(BadAny, "{3A1F6C20-52D4-4E1B-9B87-1C2D3E4F5A09}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<BadAny, VQ::Component>();
                serialize->GetEditContext()->Class<BadAny>("Bad any", "")->ClassElement(VQ::Crc32(EditorData), "")->Attribute(
                    VQ::AttributeId(ExportIfAnyPlatforms), true);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
    };

    // Covers the third export attribute. Its callback returns an int where Custom::Export returns
    // an ExportedComponent.
    class BadCallback : public VQ::Component
    {
    public:
        VQ_COMPONENT(BadCallback, "{3A1F6C20-52D4-4E1B-9B87-1C2D3E4F5A0A}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<BadCallback, VQ::Component>();
                serialize->GetEditContext()->Class<BadCallback>("Bad callback", "")->ClassElement(VQ::Crc32(EditorData), "")->Attribute(
                    VQ::AttributeId(CustomExportCallback), &BadCallback::Export);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        //! The right arguments, the wrong result.
        int Export(VQ::Component*, const Tags&) { return 0; }
    };

    //! An editor component whose game form is what its BuildGameEntity adds.
    class Builder
        : public VqToolsFramework::Components::EditorComponentBase
        , private Counted
    {
    public:
        VQ_COMPONENT(Builder, "{3A1F6C20-52D4-4E1B-9B87-1C2D3E4F5A05}", VqToolsFramework::Components::EditorComponentBase)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<Builder, VqToolsFramework::Components::EditorComponentBase>();
            }
        }
        // Works in up to three steps: add the Plain components, add a Builder if asked to, then
        // take a sibling out of the editor entity. With the default members it adds nothing, so
        // the component has no game form.
        void BuildGameEntity(VQ::Entity* gameEntity) override
        {
            for (int index = 0; index < m_plainCount; ++index)
            {
                auto* plain = new Plain();
                // The values run 100, 101 and so on, which tells the built components from one
                // another and from those a test sets up itself.
                plain->m_value = 100 + index;
                gameEntity->AddComponent(plain);
            }
            if (m_addEditorComponent)
            {
                // Puts an editor component on the game entity, which the remover has to refuse.
                gameEntity->AddComponent(new Builder());
            }
            // The pointer is cleared as it is read, so a second call cannot remove the same
            // sibling again. The sibling is deleted after a successful removal only; otherwise its
            // entity still owns it.
            if (VQ::Component* sibling = std::exchange(m_destroySibling, nullptr); sibling && GetEntity()->RemoveComponent(sibling))
            {
                delete sibling;
            }
        }
        int m_plainCount = 0;
        bool m_addEditorComponent = false;
        //! A component of its own editor entity that it takes away and destroys while it builds.
        VQ::Component* m_destroySibling = nullptr;
    };

    // Selects what Custom::Export returns. Five of the choices lead to a successful run and are
    // listed in one table of cases; EditorComponent, HandOnToPeer and HandOnToNew make the export
    // fail and appear in the table of failures.
    enum class Decision
    {
        // No component, but marked as handled, so nothing is exported in its place.
        Drop,
        // A new Plain with the value 42, which the callback gives away.
        MadeForExport,
        // A Plain that belongs to the test, so the game entity must get a clone of it.
        Borrowed,
        EditorComponent,
        // No component and not marked as handled: the Custom is then exported as if it had no
        // callback.
        NotHandled,
        // A new AllGated that asks for "mac", which is not a target here. It must be left out, so
        // the platform rules apply to a replacement too.
        HandOnToExcluded,
        // Another component, whose own callback is asked in turn.
        HandOnToPeer,
        HandOnToNew,
    };

    //! Decides its game form through a custom export callback.
    class Custom : public VQ::Component
    {
    public:
        VQ_COMPONENT(Custom, "{3A1F6C20-52D4-4E1B-9B87-1C2D3E4F5A06}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<Custom, VQ::Component>();
                serialize->GetEditContext()->Class<Custom>("Custom", "")->ClassElement(VQ::Crc32(EditorData), "")->Attribute(
                    VQ::AttributeId(CustomExportCallback), &Custom::Export);
            }
        }
        void Activate() override {}
        void Deactivate() override {}

        // In the result, the first flag is true exactly where the callback has made the component
        // itself, so that the remover has to dispose of it or take it over. The second flag is
        // false for NotHandled alone.
        VQ::ExportedComponent Export(VQ::Component* self, const Tags& tags)
        {
            // Overwritten on each call, so they tell of the latest callback.
            s_seenSelf = self;
            s_seenTags = tags;
            switch (m_decision)
            {
            case Decision::Drop:
                return VQ::ExportedComponent(nullptr, false, true);
            case Decision::MadeForExport:
            {
                auto* made = new Plain();
                made->m_value = 42;
                // Keeps the address so that a test can see whether this very object reaches the
                // game entity. The other decisions leave the pointer as it was.
                s_made = made;
                return VQ::ExportedComponent(made, true, true);
            }
            case Decision::Borrowed:
                return VQ::ExportedComponent(m_borrowed, false, true);
            case Decision::EditorComponent:
                return VQ::ExportedComponent(new Builder(), true, true);
            case Decision::NotHandled:
                return VQ::ExportedComponent(nullptr, false, false);
            case Decision::HandOnToExcluded:
            {
                auto* excluded = new AllGated();
                excluded->m_tags = { VQ::Crc32("mac") };
                return VQ::ExportedComponent(excluded, true, true);
            }
            case Decision::HandOnToPeer:
                return VQ::ExportedComponent(m_peer, false, true);
            case Decision::HandOnToNew:
            {
                auto* next = new Custom();
                // A new Custom starts out with Drop, which would end the chain at the second
                // callback. Copying the decision keeps it going.
                next->m_decision = Decision::HandOnToNew;
                return VQ::ExportedComponent(next, true, true);
            }
            }
            // Each listed decision returns inside the switch; this covers a value outside the enum
            // and gives every path a result.
            return {};
        }

        Decision m_decision = Decision::Drop;
        // Not owned: the test keeps it alive across the run.
        Plain* m_borrowed = nullptr;
        // Not owned by this component either; returned for HandOnToPeer.
        VQ::Component* m_peer = nullptr;

        // Kept outside the component: the editor entity goes, with its components, once it is converted.
        static inline const VQ::Component* s_made = nullptr;
        static inline const VQ::Component* s_seenSelf = nullptr;
        static inline Tags s_seenTags;
    };

    //! Needs a service that nothing provides.
    class Needy : public VQ::Component
    {
    public:
        VQ_COMPONENT(Needy, "{3A1F6C20-52D4-4E1B-9B87-1C2D3E4F5A07}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<Needy, VQ::Component>();
            }
        }
        // The component itself passes its export. The missing service shows up later, when the
        // dependencies of the finished game entity are evaluated.
        static void GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required) { required.push_back(VQ::Crc32("AbsentService")); }
        void Activate() override {}
        void Deactivate() override {}
    };

    //! Refuses every conversion.
    class Refusing : public VQ::Component
    {
    public:
        VQ_COMPONENT(Refusing, "{3A1F6C20-52D4-4E1B-9B87-1C2D3E4F5A08}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<Refusing, VQ::Component>();
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        ValidationOutcome ValidateComponentRequirements(const VQStd::vector<VQ::Entity*>&, const Tags&) const override
        {
            // The short text comes back at the end of the validator's message in the table of
            // failures.
            return ValidationOutcome::Failure(VQStd::string("no"));
        }
    };
    //! Looks at every entity it is checked against, as a component whose requirements span the prefab does.
    class Census : public VQ::Component
    {
    public:
        VQ_COMPONENT(Census, "{3A1F6C20-52D4-4E1B-9B87-1C2D3E4F5A1C}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<Census, VQ::Component>();
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        // Reads the name of each entity it is given, so a list that still pointed at destroyed
        // entities would be followed here and not merely counted.
        ValidationOutcome ValidateComponentRequirements(const VQStd::vector<VQ::Entity*>& entities, const Tags&) const override
        {
            // Cleared first, so an empty list afterwards means that the check ran and was shown no
            // entities.
            s_names.clear();
            for (const VQ::Entity* entity : entities)
            {
                s_names.emplace_back(entity->GetName().c_str());
            }
            return ValidationOutcome::Success();
        }
        // A test can put a marker in here beforehand to tell a check that did not run from one
        // that saw nothing.
        inline static std::vector<std::string> s_names;
    };
} // namespace EditorInfoRemoverTestTypes

namespace EditorInfoRemoverTests
{
    using namespace EditorInfoRemoverTestTypes;
    using namespace VqToolsFramework::Prefab;
    using namespace VqToolsFramework::Prefab::PrefabConversionUtils;
    using VqTest::ReferenceComponent;
    using VqToolsFramework::Components::EditorOnlyEntityComponent;

    // Gives the id in square brackets, as the remover's messages print it after the entity name.
    std::string IdText(const VQ::Entity& entity)
    {
        return "[" + std::string(entity.GetId().ToString().c_str()) + "]";
    }

    // Holds one document, context and remover per test. Add returns a raw pointer to the editor
    // entity; a successful run destroys that entity, so the pointer is then good for nothing,
    // while Find gives the entity now stored under the alias.
    class EditorInfoRemoverTest : public VqTest::PrefabSerializationFixture
    {
    protected:
        void SetUp() override
        {
            PrefabSerializationFixture::SetUp();
            // The counter is a static, so it is set back for each test.
            s_live = 0;
            VQ::SerializeContext& serialize = m_app.Serialize();
            // Has to come before the Reflect calls below, as several of them use the edit context
            // without checking that it exists.
            serialize.CreateEditContext();
            // The base class of Builder, reflected before it.
            VqToolsFramework::Components::EditorComponentBase::Reflect(&serialize);
            VqFramework::TransformComponent::Reflect(&serialize);
            EditorOnlyEntityComponent::Reflect(&serialize);
            Plain::Reflect(&serialize);
            AllGated::Reflect(&serialize);
            AnyGated::Reflect(&serialize);
            BadAll::Reflect(&serialize);
            BadAny::Reflect(&serialize);
            BadCallback::Reflect(&serialize);
            Builder::Reflect(&serialize);
            Custom::Reflect(&serialize);
            Needy::Reflect(&serialize);
            Refusing::Reflect(&serialize);
            Census::Reflect(&serialize);
            for (VQ::ComponentDescriptor* descriptor :
                 { Plain::CreateDescriptor(), AllGated::CreateDescriptor(), AnyGated::CreateDescriptor(), Custom::CreateDescriptor(),
                   Needy::CreateDescriptor(), Refusing::CreateDescriptor(), ReferenceComponent::CreateDescriptor(),
                   VqFramework::TransformComponent::CreateDescriptor(), EditorOnlyEntityComponent::CreateDescriptor() })
            {
                m_descriptors.push_back(descriptor);
            }
            // The target platforms for the whole test class: "pc" and "linux" are in, "mac" is
            // not. The expected results for gated components follow from these two.
            m_context.SetPlatformTags({ VQ::Crc32("pc"), VQ::Crc32("linux") });
        }
        void TearDown() override
        {
            // The entities and their components must go while the descriptors of their types still
            // exist.
            m_document.reset();
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
            PrefabSerializationFixture::TearDown();
        }

        //! Adds an editor entity with the components to the document under "Entity_<name>".
        VQ::Entity* Add(const char* name, std::initializer_list<VQ::Component*> components, Instance* instance = nullptr)
        {
            auto entity = std::make_unique<VQ::Entity>(name);
            for (VQ::Component* component : components)
            {
                // EXPECT and not ASSERT, because the ASSERT macros cannot be used in a function
                // that returns a value.
                EXPECT_TRUE(entity->AddComponent(component));
            }
            // Taken before the move, which leaves the unique_ptr null. A null instance argument
            // then selects the root instance of the document.
            VQ::Entity* added = entity.get();
            EXPECT_TRUE((instance ? *instance : m_document->GetInstance()).AddEntity(std::move(entity), std::string("Entity_") + name));
            return added;
        }
        // Sets the parent and the local placement through a configuration, before the component
        // belongs to an entity. The raw pointer is meant to be passed on to Add, whose entity
        // takes it over.
        static VqFramework::TransformComponent* Transform(VQ::EntityId parent, const VQ::Transform& local = VQ::Transform::CreateIdentity())
        {
            auto* transform = new VqFramework::TransformComponent();
            VQ::TransformConfig config(local);
            config.m_parentId = parent;
            EXPECT_TRUE(transform->SetConfiguration(config));
            return transform;
        }
        //! Sets the flag once the component has its entity, as the editor does.
        static void MarkEditorOnly(VQ::Entity* entity)
        {
            auto* flag = new EditorOnlyEntityComponent();
            // On failure this leaves the helper but not the test that called it.
            ASSERT_TRUE(entity->AddComponent(flag));
            flag->SetIsEditorOnlyEntity(true);
        }

        //! The entity now under "Entity_<name>", or null.
        const VQ::Entity* Find(const char* name) const
        {
            // Looked up afresh on each call, because a run replaces the entity behind an alias.
            // Null is how a test sees that an entity was dropped.
            auto found = static_cast<const PrefabDocument&>(*m_document).GetInstance().GetEntity(std::string("Entity_") + name);
            return found ? &found->get() : nullptr;
        }
        // Gives the names in the entity's own order, so a test with several components sorts them
        // first. The entity must exist, as the result of Find is dereferenced directly.
        std::vector<std::string> ComponentTypes(const char* name) const
        {
            std::vector<std::string> types;
            for (const VQ::Component* component : Find(name)->GetComponents())
            {
                types.emplace_back(component->RTTI_GetTypeName());
            }
            return types;
        }

        // Converts the document in place, so a second call starts from what the first one left.
        // After a failure the document is unchanged and the same error comes again, which is what
        // lets a test call this once more just to print the error.
        EditorInfoRemover::Result Run() { return m_remover.RemoveEditorInfo(*m_document, &m_app.Serialize(), m_context); }

        std::vector<VQ::ComponentDescriptor*> m_descriptors;
        PrefabProcessorContext m_context{ VQ::Uuid::CreateName("editor info source") };
        std::unique_ptr<PrefabDocument> m_document = std::make_unique<PrefabDocument>("Level");
        // Shared by all runs of a test, so anything it kept from one run would reach the next.
        EditorInfoRemover m_remover;
    };

    // Follows one entity through the conversion: its id, name and active flag, and the id and
    // value of its component, must turn up on the new objects.
    TEST_F(EditorInfoRemoverTest, EditorEntitiesBecomeGameEntitiesWithClonedRuntimeComponents)
    {
        auto* plain = new Plain();
        plain->m_value = 9;
        VQ::Entity* editor = Add("A", { plain });
        editor->SetRuntimeActiveByDefault(false);
        // The ids are read now, since both the entity and the component are gone after the run.
        const VQ::EntityId id = editor->GetId();
        const VQ::ComponentId componentId = plain->GetId();

        // The operands after the check are evaluated on failure only, so a successful document is
        // converted once.
        ASSERT_TRUE(Run()) << Run().error();
        const VQ::Entity* game = Find("A");
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->GetId(), id);
        EXPECT_EQ(game->GetName(), "A");
        EXPECT_FALSE(game->IsRuntimeActiveByDefault());
        ASSERT_EQ(game->GetComponents().size(), 1u);
        const auto* exported = VQ::RttiCast<Plain>(game->GetComponents()[0]);
        ASSERT_NE(exported, nullptr);
        EXPECT_EQ(exported->m_value, 9);
        EXPECT_EQ(exported->GetId(), componentId);
        EXPECT_EQ(s_live, 1) << "the editor entity went with its component, the clone stayed";
    }

    TEST_F(EditorInfoRemoverTest, ADocumentWithoutEntitiesConvertsAndKeepsItsContainer)
    {
        const VQ::EntityId container = static_cast<const PrefabDocument&>(*m_document).GetInstance().GetContainerEntityId();
        ASSERT_TRUE(Run());
        EXPECT_EQ(static_cast<const PrefabDocument&>(*m_document).GetInstance().GetContainerEntityId(), container);
        // The container is not listed among the entities: the list is empty although the container
        // id is still there.
        EXPECT_TRUE(static_cast<const PrefabDocument&>(*m_document).GetInstance().GetEntities().empty());
    }

    TEST_F(EditorInfoRemoverTest, PlatformAttributesDecideWhetherAComponentIsExported)
    {
        struct Case
        {
            const char* m_label;
            bool m_all;
            TagList m_tags;
            bool m_exported;
        };
        // The two empty lists go opposite ways: "all" holds when there is nothing to check, "any"
        // has nothing that could match. With pc and linux as targets, pc and mac together fail
        // "all" because of mac, while mac and linux together pass "any" because of linux.
        const Case cases[] = {
            { "all of none", true, {}, true },
            { "all of pc", true, { VQ::Crc32("pc") }, true },
            { "all of pc and linux", true, { VQ::Crc32("pc"), VQ::Crc32("linux") }, true },
            { "all of pc and mac", true, { VQ::Crc32("pc"), VQ::Crc32("mac") }, false },
            { "any of none", false, {}, false },
            { "any of mac and linux", false, { VQ::Crc32("mac"), VQ::Crc32("linux") }, true },
            { "any of mac", false, { VQ::Crc32("mac") }, false },
        };
        for (const Case& testCase : cases)
        {
            // A new document for each case, while the remover and the context are shared.
            m_document = std::make_unique<PrefabDocument>("Level");
            VQ::Component* gated = nullptr;
            if (testCase.m_all)
            {
                auto* component = new AllGated();
                component->m_tags = testCase.m_tags;
                gated = component;
            }
            else
            {
                auto* component = new AnyGated();
                component->m_tags = testCase.m_tags;
                gated = component;
            }
            // The Plain must come through in each case, so leaving out the gated component must
            // not cost the entity its others.
            Add("A", { gated, new Plain() });
            ASSERT_TRUE(Run()) << testCase.m_label;
            std::vector<std::string> types = ComponentTypes("A");
            std::sort(types.begin(), types.end());
            std::vector<std::string> expected{ "Plain" };
            if (testCase.m_exported)
            {
                // Goes in front because both gated names sort before "Plain", as in the sorted
                // list it is compared with.
                expected.insert(expected.begin(), testCase.m_all ? "AllGated" : "AnyGated");
            }
            EXPECT_EQ(types, expected) << testCase.m_label;
        }
    }

    TEST_F(EditorInfoRemoverTest, CustomExportCallbacksReplaceOrDropTheComponent)
    {
        // Lives on the stack across all cases, so the run must neither destroy it nor hand it to
        // the game entity.
        Plain borrowed;
        borrowed.m_value = 7;
        struct Case
        {
            Decision m_decision;
            std::vector<std::string> m_types;
            int m_value; //!< of the exported Plain, when there is one
        };
        // The number is compared when a Plain comes out, so the zeros in the other rows are not
        // checked. NotHandled yields the Custom itself, and HandOnToExcluded yields nothing
        // because its replacement is gated for another platform.
        const Case cases[] = {
            { Decision::Drop, {}, 0 },
            { Decision::MadeForExport, { "Plain" }, 42 },
            { Decision::Borrowed, { "Plain" }, 7 },
            { Decision::NotHandled, { "Custom" }, 0 },
            { Decision::HandOnToExcluded, {}, 0 },
        };
        for (const Case& testCase : cases)
        {
            m_document = std::make_unique<PrefabDocument>("Level");
            auto* custom = new Custom();
            custom->m_decision = testCase.m_decision;
            custom->m_borrowed = &borrowed;
            Add("A", { custom });
            // Read while the editor component exists. Whatever is exported in its place must carry
            // this id.
            const VQ::ComponentId customId = custom->GetId();
            // Custom is not counted, so this is 1, for the borrowed Plain. The AllGated made in
            // the last case raises it to 2 during the run, and it must be back at 1 afterwards.
            const int liveBefore = s_live;

            ASSERT_TRUE(Run()) << static_cast<int>(testCase.m_decision);
            // Compares addresses only; the component itself has been destroyed by now.
            EXPECT_EQ(Custom::s_seenSelf, custom);
            EXPECT_EQ(Custom::s_seenTags, (Tags{ VQ::Crc32("pc"), VQ::Crc32("linux") }));
            const std::vector<std::string> types = ComponentTypes("A");
            EXPECT_EQ(types, testCase.m_types) << static_cast<int>(testCase.m_decision);
            if (types.empty())
            {
                EXPECT_EQ(s_live, liveBefore) << "a component made for the export and then dropped is destroyed";
                continue;
            }
            const VQ::Component* exported = Find("A")->GetComponents()[0];
            EXPECT_EQ(exported->GetId(), customId);
            // Skipped for NotHandled, where the exported component is a Custom.
            if (const auto* plain = VQ::RttiCast<const Plain>(exported))
            {
                EXPECT_EQ(plain->m_value, testCase.m_value);
                EXPECT_NE(plain, &borrowed);
            }
            if (testCase.m_decision == Decision::MadeForExport)
            {
                EXPECT_EQ(exported, Custom::s_made) << "a component made for the export is added itself";
            }
        }
    }

    TEST_F(EditorInfoRemoverTest, EditorComponentsAddTheirGameFormUnderTheirOwnAndTheNextFreeIds)
    {
        auto* builder = new Builder();
        builder->m_plainCount = 2;
        builder->SetId(5);
        auto* neighbour = new Plain();
        neighbour->SetId(6);
        // Builds nothing, as its m_plainCount is 0. An editor component without a game form is no
        // error.
        auto* silent = new Builder();
        silent->SetId(9);
        Add("A", { builder, neighbour, silent });

        ASSERT_TRUE(Run()) << Run().error();
        std::vector<std::pair<VQ::ComponentId, int>> found;
        for (const VQ::Component* component : Find("A")->GetComponents())
        {
            const auto* plain = VQ::RttiCast<const Plain>(component);
            // Stops the test before the pointer is used, and prints the type name, if something
            // other than a Plain was exported.
            ASSERT_NE(plain, nullptr) << component->RTTI_GetTypeName();
            found.emplace_back(plain->GetId(), plain->m_value);
        }
        std::sort(found.begin(), found.end());
        // The first built Plain takes the builder's own id, 5. The second cannot take 6, which the
        // neighbour holds, so it gets 7. The id 9 of the silent builder does not appear, as that
        // builder adds nothing.
        EXPECT_EQ(found, (std::vector<std::pair<VQ::ComponentId, int>>{ { 5, 100 }, { 6, 0 }, { 7, 101 } }));
    }

    // An entity holds each component id once: the second builder's extra component must not take the id the
    // first builder's extra one was given, though the editor entity has neither.
    // An editor component may take a later one of its own entity away, and destroy it, while it builds its game
    // form: the walk over the entity's components goes on without it instead of reading it where it was.
    TEST_F(EditorInfoRemoverTest, AComponentDestroyedByAnEarlierOnesBuildIsNotExported)
    {
        // In force until the end of the test, so it covers the run in which the sibling is
        // destroyed.
        VqTest::ScopedFreedMemoryPoison poison;
        auto* builder = new Builder();
        builder->m_plainCount = 1;
        auto* doomed = new Plain();
        doomed->m_value = 7;
        builder->m_destroySibling = doomed;
        auto* kept = new Plain();
        kept->m_value = 8;
        // The order matters: the builder must be reached while the doomed component is still ahead
        // of it, and the kept one behind shows that the walk goes on past the gap.
        Add("A", { builder, doomed, kept });
        ASSERT_TRUE(Run()) << Run().error();
        std::vector<int> values;
        for (const VQ::Component* component : Find("A")->GetComponents())
        {
            const auto* plain = VQ::RttiCast<const Plain>(component);
            // A component of another type gives -1, which matches none of the expected values.
            values.push_back(plain ? plain->m_value : -1);
        }
        // The dependency sort orders the game components by no rule these two share.
        std::sort(values.begin(), values.end());
        // 8 is the clone of the kept component and 100 was built by the builder. The 7 of the
        // destroyed one must not appear.
        EXPECT_EQ(values, (std::vector<int>{ 8, 100 }));
        EXPECT_EQ(s_live, 2) << "the two game components; the editor entity went with what was left of it";
    }

    TEST_F(EditorInfoRemoverTest, TwoEditorComponentsAddingSeveralGiveEachAddedComponentAnIdOfItsOwn)
    {
        auto* first = new Builder();
        first->m_plainCount = 2;
        first->SetId(5);
        auto* second = new Builder();
        second->m_plainCount = 2;
        second->SetId(6);
        Add("A", { first, second });

        ASSERT_TRUE(Run()) << Run().error();
        std::vector<VQ::ComponentId> ids;
        for (const VQ::Component* component : Find("A")->GetComponents())
        {
            ids.push_back(component->GetId());
        }
        std::sort(ids.begin(), ids.end());
        // 5 and 6 are the builders' own ids, 7 and 8 the next free ones. The editor entity holds
        // just 5 and 6, so a search that looked at it alone would find 7 free both times; the ids
        // already given out on the game entity have to count too.
        EXPECT_EQ(ids, (std::vector<VQ::ComponentId>{ 5, 6, 7, 8 }));
    }

    // Each row makes a different step of the export fail. The whole nested message is compared,
    // and then the document and the count of live components, to see that nothing was changed or
    // left behind.
    TEST_F(EditorInfoRemoverTest, AFailureNamesTheEntityAndComponentAndLeavesTheDocumentAsItWas)
    {
        struct Case
        {
            const char* m_label;
            // Called when its case runs, so a component is created just before an entity takes it
            // over.
            std::function<VQ::Component*()> m_make;
            // May hold the marker %ID% for the entity's id, which is not known until the loop has
            // created the entity.
            std::string m_inner; //!< what the step that failed says
        };
        // Declared outside the loop because the remover gets a mere pointer to it. Its callback
        // result is flagged as not made for the export, so the remover must leave it alone.
        Custom peer;
        const Case cases[] = {
            { "all attribute of the wrong kind", [] { return new BadAll(); },
              "component 'BadAll' could not be exported due to export attributes: 'ExportIfAllPlatforms' attribute is not bound to the "
              "correct return type. Expects VQStd::vector<VQ::Crc32>.." },
            { "any attribute of the wrong kind", [] { return new BadAny(); },
              "component 'BadAny' could not be exported due to export attributes: 'ExportIfAnyPlatforms' attribute is not bound to the "
              "correct return type. Expects VQStd::vector<VQ::Crc32>.." },
            { "callback of the wrong signature", [] { return new BadCallback(); },
              "component 'BadCallback' could not be exported due to export attributes: Bound 'CustomExportCallback' does not have the "
              "required return type/signature.." },
            { "callback exporting an editor component",
              []
              {
                  auto* custom = new Custom();
                  custom->m_decision = Decision::EditorComponent;
                  return custom;
              },
              "component '" + Custom::RTTI_Type().ToString<std::string>() + "' is trying to export an Editor component for runtime use." },
            { "editor component building an editor component",
              []
              {
                  auto* builder = new Builder();
                  builder->m_addEditorComponent = true;
                  return builder;
              },
              "component 'Builder' to build game entity failed. Error: Entity 'A' %ID% - component '" + Builder::RTTI_Type().ToString<std::string>() +
                  "' exported an editor component from BuildGameEntity() for runtime use.." },
            { "callbacks handing the export back and forth",
              [&peer]
              {
                  auto* custom = new Custom();
                  custom->m_decision = Decision::HandOnToPeer;
                  custom->m_peer = &peer;
                  // The two components now name each other, so each callback answers with the
                  // other one and the chain ends at the limit on hand-ons.
                  peer.m_decision = Decision::HandOnToPeer;
                  peer.m_peer = custom;
                  return custom;
              },
              "component 'Custom' could not be exported due to export attributes: Bound 'CustomExportCallback' hands the component on in a "
              "loop (more than 64 hand-ons).." },
            { "callbacks handing the export on to ever new components",
              []
              {
                  auto* custom = new Custom();
                  // No component turns up twice in this chain, so looking for a repeat would not
                  // end it; the limit of 64 does.
                  custom->m_decision = Decision::HandOnToNew;
                  return custom;
              },
              "component 'Custom' could not be exported due to export attributes: Bound 'CustomExportCallback' hands the component on in a "
              "loop (more than 64 hand-ons).." },
            { "failed requirements", [] { return new Refusing(); },
              "validation of component 'Refusing' failed: Editor Component 'Refusing' could not pass validation due to the error - no" },
        };
        for (const Case& testCase : cases)
        {
            m_document = std::make_unique<PrefabDocument>("Level");
            // The Plain stands first, so an exportable component precedes the failing one and its
            // clone has to be cleaned up. It also puts the failing component at index 1, where the
            // expected message looks for its type name.
            VQ::Entity* editor = Add("A", { new Plain(), testCase.m_make() });
            // Taken after the factory has run, so the editor components are included. In the
            // Builder case it is 2, for the Plain and the Builder; a cloned Plain and a second
            // Builder made in the run must be gone again at the end.
            const int liveBefore = s_live;
            std::string inner = testCase.m_inner;
            if (const std::size_t at = inner.find("%ID%"); at != std::string::npos)
            {
                // Replaces the four characters of the marker. One replacement is enough, as no row
                // holds it more than once.
                inner.replace(at, 4, IdText(*editor));
            }

            const EditorInfoRemover::Result result = Run();
            ASSERT_FALSE(result) << testCase.m_label;
            // The error is nested: the entity step, the component step and the step that failed
            // each put the entity's name and id in front, and the outer ones quote the text from
            // within.
            EXPECT_EQ(result.error(), "Entity 'A' " + IdText(*editor) + " - export entity failed. Error: " + "Entity 'A' " + IdText(*editor) +
                                          " - export component '" + editor->GetComponents()[1]->RTTI_GetTypeName() + "' failed. Error: " +
                                          "Entity 'A' " + IdText(*editor) + " - " + inner)
                << testCase.m_label;
            // Compares addresses, so a rebuilt entity with the same id and name would not pass.
            EXPECT_EQ(Find("A"), editor) << testCase.m_label;
            EXPECT_EQ(s_live, liveBefore) << testCase.m_label << ": nothing made for the export outlives the failure";
        }
    }

    TEST_F(EditorInfoRemoverTest, AGameEntityMissingARequiredServiceFailsItsDependencyCheck)
    {
        VQ::Entity* editor = Add("A", { new Needy() });
        const EditorInfoRemover::Result result = Run();
        ASSERT_FALSE(result);
        const std::string prefix = "Entity 'A' " + IdText(*editor) + " - export entity failed. Error: Entity 'A' " + IdText(*editor) +
            " - dependency evaluation failed. Error: ";
        EXPECT_EQ(result.error().substr(0, prefix.size()), prefix) << result.error();
        // The text after the prefix comes from the dependency evaluation. It is not compared, but
        // it must not be empty.
        EXPECT_GT(result.error().size(), prefix.size());
        EXPECT_EQ(Find("A"), editor);
    }

    TEST_F(EditorInfoRemoverTest, EditorOnlyEntitiesAreDroppedAndTheirChildrenKeepTheirPlacement)
    {
        // A rotation together with an offset, so the child's new placement has to be composed and
        // cannot be had by adding translations.
        VQ::Transform editorOnlyLocal = VQ::Transform::CreateRotationZ(0.5f);
        editorOnlyLocal.SetTranslation(VQ::Vector3(2.0f, 0.0f, 1.0f));
        VQ::Transform childLocal = VQ::Transform::CreateIdentity();
        childLocal.SetTranslation(VQ::Vector3(0.0f, 3.0f, 0.0f));

        const VQ::EntityId root = Add("P", { Transform(VQ::EntityId()) })->GetId();
        VQ::Entity* editorOnly = Add("E", { Transform(root, editorOnlyLocal) });
        // Done after Add, because the flag is set on a component that already has its entity.
        MarkEditorOnly(editorOnly);
        Add("C", { Transform(editorOnly->GetId(), childLocal) });

        ASSERT_TRUE(Run()) << Run().error();
        EXPECT_EQ(Find("E"), nullptr);
        ASSERT_NE(Find("C"), nullptr);
        auto* childTransform = Find("C")->FindComponent<VqFramework::TransformComponent>();
        ASSERT_NE(childTransform, nullptr);
        // The child moves up to its former grandparent, since its parent is gone.
        EXPECT_EQ(childTransform->GetParentId(), root);
        // The dropped parent's placement comes first, then the child's own. Adding the two
        // translations would give (2, 3, 1), which ignores the rotation and fails here.
        EXPECT_TRUE(childTransform->GetLocalTM().IsClose(editorOnlyLocal * childLocal, 1e-4f));
        EXPECT_EQ(ComponentTypes("P"), (std::vector<std::string>{ "TransformComponent" })) << "the editor-only flag is no game component";
    }

    TEST_F(EditorInfoRemoverTest, WithoutTransformsOrUiElementsNoHandlerIsChosenYetEditorOnlyEntitiesStayOut)
    {
        // No entity has a transform to repair, and no UI system claims one: there is no handler, but an entity
        // marked editor-only is still no part of the game.
        MarkEditorOnly(Add("E", { new Plain() }));
        Add("K", { new Plain() });
        ASSERT_TRUE(Run());
        // Asked after the run, so it tells what that run has settled on.
        EXPECT_FALSE(m_remover.HasValidEditorOnlyHandler());
        EXPECT_EQ(Find("E"), nullptr);
        ASSERT_NE(Find("K"), nullptr);
        EXPECT_EQ(ComponentTypes("K"), (std::vector<std::string>{ "Plain" }));
    }

    TEST_F(EditorInfoRemoverTest, WithoutAHandlerAGameEntityReferringToAnEditorOnlyOneStillFailsTheDocument)
    {
        // Neither entity has a transform, so no handler is chosen, as in the test before. The
        // check for references must work all the same.
        VQ::Entity* editorOnly = Add("E", { new Plain() });
        MarkEditorOnly(editorOnly);
        auto* reference = new ReferenceComponent();
        reference->m_target = editorOnly->GetId();
        VQ::Entity* holder = Add("R", { reference });

        const EditorInfoRemover::Result result = Run();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Remove Editor-Only Entities failed. Error: 'Error occurred when handle editor-only entities. Error: A runtime "
                                  "entity (R) contains references to an entity marked as editor-only.'");
        // A failed document keeps both entities, even the editor-only one that a successful run
        // would have dropped.
        EXPECT_EQ(Find("E"), editorOnly);
        EXPECT_EQ(Find("R"), holder);
    }

    TEST_F(EditorInfoRemoverTest, AGameEntityReferringToAnEditorOnlyOneFailsTheDocument)
    {
        // The transform is the one difference from the test before; the outcome and the message
        // must be the same.
        VQ::Entity* editorOnly = Add("E", { Transform(VQ::EntityId()) });
        MarkEditorOnly(editorOnly);
        auto* reference = new ReferenceComponent();
        reference->m_target = editorOnly->GetId();
        VQ::Entity* holder = Add("R", { reference });

        const EditorInfoRemover::Result result = Run();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Remove Editor-Only Entities failed. Error: 'Error occurred when handle editor-only entities. Error: A runtime "
                                  "entity (R) contains references to an entity marked as editor-only.'");
        EXPECT_EQ(Find("E"), editorOnly);
        // The entity that holds the reference is still the editor object, so it was not converted
        // ahead of the failure.
        EXPECT_EQ(Find("R"), holder);
    }

    TEST_F(EditorInfoRemoverTest, NestedInstancesAreConvertedAndARepeatedIdIsRefused)
    {
        Instance& root = m_document->GetInstance();
        auto nested = std::make_unique<Instance>(InstanceOptionalReference(root), "Instance_N", EntityIdInstanceRelationship::Shared);
        // The reference stays good after the unique_ptr has been moved, and is used to add an
        // entity to the nested instance.
        Instance& inner = root.AddInstance(std::move(nested));
        const VQ::EntityId innerId = Add("C", { new Plain() }, &inner)->GetId();
        ASSERT_TRUE(Run()) << Run().error();
        auto converted = static_cast<const PrefabDocument&>(*m_document).GetInstance().FindNestedInstance("Instance_N")->get().GetEntity("Entity_C");
        ASSERT_TRUE(converted.has_value());
        // The id must survive in a nested instance just as it does in the root.
        EXPECT_EQ(converted->get().GetId(), innerId);
        EXPECT_EQ(converted->get().GetComponents().size(), 1u);

        // An id held in two instances of one hierarchy cannot be two game entities.
        VQ::Entity* first = Add("Twin", { new Plain() });
        // Has the id, name and alias of the first one but goes into the other instance, so neither
        // instance on its own holds a duplicate. The document was converted once above, and the
        // next run starts from that state.
        auto twin = std::make_unique<VQ::Entity>(first->GetId(), "Twin");
        VQ::Entity* second = twin.get();
        ASSERT_TRUE(m_document->GetInstance().FindNestedInstance("Instance_N")->get().AddEntity(std::move(twin), "Entity_Twin"));
        const EditorInfoRemover::Result result = Run();
        ASSERT_FALSE(result);
        // The id text of the first entity serves for both, as they share the id.
        EXPECT_EQ(result.error(), "Entity 'Twin' " + IdText(*first) + " - the id is used by more than one entity of the prefab.");
        EXPECT_EQ(Find("Twin"), first);
        // The refusal leaves the entity of the nested instance in place too, again compared by
        // address.
        EXPECT_EQ(&m_document->GetInstance().FindNestedInstance("Instance_N")->get().GetEntity("Entity_Twin")->get(), second);
    }

    TEST_F(EditorInfoRemoverTest, WithoutASerializeContextNothingIsClonedOrConverted)
    {
        VQ::Entity* editor = Add("A", { new Plain() });
        // Has not had a run, so it has no serialize context to clone through. The fixture's
        // remover is left out of this test.
        EditorInfoRemover fresh;
        VQ::Entity game(editor->GetId(), "A");
        // Called directly with a game entity made by hand, which must still be empty after the
        // failed clone.
        const EditorInfoRemover::Result exported = fresh.ExportComponent(editor->GetComponents()[0], m_context, editor, &game);
        ASSERT_FALSE(exported);
        EXPECT_EQ(exported.error(), "Entity 'A' " + IdText(*editor) + " - component 'Plain' could not be cloned for runtime use.");
        EXPECT_TRUE(game.GetComponents().empty());

        // The null context is refused for the document as a whole, so the message names no entity.
        const EditorInfoRemover::Result removed = fresh.RemoveEditorInfo(*m_document, nullptr, m_context);
        ASSERT_FALSE(removed);
        EXPECT_EQ(removed.error(), "Invalid Serialize Context used.");
        EXPECT_EQ(Find("A"), editor);
    }

    // Two documents in one context: the first is made to fail, and the second must come through
    // the same call.
    TEST_F(EditorInfoRemoverTest, ProcessReportsAFailedDocumentFailsTheRunAndGoesOnWithTheNext)
    {
        Add("A", { new Refusing() });
        // The content moves into the context, so the test reads the documents back through
        // ListPrefabs and not through m_document or Find.
        ASSERT_TRUE(m_context.AddPrefab(std::move(*m_document)));
        PrefabDocument good("Good");
        good.GetInstance().AddEntity(std::make_unique<VQ::Entity>("B"), "Entity_B");
        ASSERT_TRUE(m_context.AddPrefab(std::move(good)));

        m_remover.Process(m_context);
        const std::vector<std::string> errors = m_trace.Errors();
        // One error for the one failed document. ASSERT guards the use of errors[0] below.
        ASSERT_EQ(errors.size(), 1u);
        // With the start position 0, rfind can match at the very beginning only, so this checks
        // how the message starts.
        EXPECT_EQ(errors[0].rfind("Prefab: Converting to runtime Prefab 'Level' failed, Error: Entity 'A' ", 0), 0u) << errors[0];
        EXPECT_EQ(errors[0].substr(errors[0].size() - 2), " .");
        // The failed document still holds its editor entities: a run that went on to make products of it as if
        // all had gone well would hand the game editor components and editor-only entities.
        EXPECT_FALSE(m_context.HasCompletedSuccessfully());
        int converted = 0;
        m_context.ListPrefabs(
            [&converted](PrefabDocument& document)
            {
                if (document.GetName() == "Good")
                {
                    // Picks the second document by name and counts it if its entity is there; it
                    // would be 0 if the failure of the first had cost the context this one.
                    converted += static_cast<const PrefabDocument&>(document).GetInstance().GetEntity("Entity_B").has_value() ? 1 : 0;
                }
            });
        EXPECT_EQ(converted, 1);
    }
    TEST_F(EditorInfoRemoverTest, ProcessWithoutASerializeContextFailsTheRunAndLeavesTheDocuments)
    {
        VQ::Entity* editor = Add("A", { new Plain() });
        ASSERT_TRUE(m_context.AddPrefab(std::move(*m_document)));

        // No application answers for a serialize context: nothing can be converted, so nothing is.
        m_app.BusDisconnect();
        m_remover.Process(m_context);
        // Connected again right after the call, so TearDown finds the application as it was. No
        // ASSERT stands between the two calls that could leave the test with the bus disconnected.
        m_app.BusConnect();

        const std::vector<std::string> asserts = m_trace.Asserts();
        ASSERT_EQ(asserts.size(), 1u) << asserts.front() << " / " << asserts.back();
        EXPECT_NE(asserts[0].find("Failed to retrieve serialize context."), std::string::npos) << asserts[0];
        // The documents still hold their editor entities: products made of them would carry editor components
        // into the game, so the run must not read as a success.
        EXPECT_FALSE(m_context.HasCompletedSuccessfully());
        int untouched = 0;
        m_context.ListPrefabs(
            [&untouched, editor](PrefabDocument& document)
            {
                auto found = static_cast<const PrefabDocument&>(document).GetInstance().GetEntity("Entity_A");
                // Compares addresses: the context's document must hold the very editor entity that
                // was added before the move.
                untouched += found && &found->get() == editor ? 1 : 0;
            });
        EXPECT_EQ(untouched, 1);
    }
    TEST_F(EditorInfoRemoverTest, AComponentCheckedAfterARunIsNotShownThatRunsEntities)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        // A failed run ends on another path than a successful one, so both are tried: the remover
        // must let go of its entities either way.
        for (const bool succeeds : { true, false })
        {
            m_document = std::make_unique<PrefabDocument>("Level");
            Add("A", { new Plain() });
            // Needy makes the run fail when the dependencies of B are evaluated. The cast gives
            // the two branches a common type, which Plain* and Needy* do not have by themselves.
            Add("B", { succeeds ? static_cast<VQ::Component*>(new Plain()) : new Needy() });
            ASSERT_EQ(static_cast<bool>(Run()), succeeds);
            m_document.reset(); // the run's entities go with their document

            VQ::Entity later("Later");
            auto* census = new Census();
            ASSERT_TRUE(later.AddComponent(census));
            VQ::Entity game(later.GetId(), "Later");
            // A marker that the check replaces. If the check did not run, the marker would still
            // be there and the expectation below would fail.
            Census::s_names = { "not checked" };
            // Whether it is then exported is not the point: its check comes first.
            (void)m_remover.ExportComponent(census, m_context, &later, &game);
            // Each entity the remover still remembered would have left a name here, so an empty
            // list means that it offered none.
            EXPECT_TRUE(Census::s_names.empty()) << succeeds << ": " << Census::s_names.size() << " entities, the first named "
                                                 << (Census::s_names.empty() ? std::string() : Census::s_names.front());
        }
    }
    TEST_F(EditorInfoRemoverTest, AComponentExportedAfterARunIsNotClonedThroughThatRunsContext)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        {
            // A run's serialize context may go before the remover does.
            auto gone = std::make_unique<VQ::SerializeContext>();
            (void)m_remover.RemoveEditorInfo(*m_document, gone.get(), m_context);
        }
        VQ::Entity later("Later");
        auto* plain = new Plain();
        ASSERT_TRUE(later.AddComponent(plain));
        // Given the same id and name as the editor entity, as a stand-alone target for the export.
        VQ::Entity game(later.GetId(), "Later");
        // Outside a run there is no context to clone through: refused as by a remover that never ran.
        const EditorInfoRemover::Result exported = m_remover.ExportComponent(plain, m_context, &later, &game);
        // The refusal has to come before the destroyed context is used, and the message is the one
        // a remover without any run gives.
        ASSERT_FALSE(exported);
        EXPECT_EQ(exported.error(), "Entity 'Later' " + IdText(later) + " - component 'Plain' could not be cloned for runtime use.");
        EXPECT_TRUE(game.GetComponents().empty());
    }
} // namespace EditorInfoRemoverTests

