/*
 * Builds, for one test at a time, a reflected set of component classes, their descriptors, a
 * permissive host and a live action component, so that entity edits can run without a real editor.
 * The constructor reflects the classes, installs the id lookup and activates the action component
 * last; the destructor works backwards from there. Entities belong to the fixture and reach the
 * code under test only as pointers handed out by that lookup. The static helpers read back the
 * outcome of an edit: waiting and disabled components through buses addressed by entity id, the
 * remaining ones from the entity itself.
 */
#pragma once
// A small editor world for the component-editing tests: an active entity
// action component, a host that lets every entity be edited and logs undo
// batches and dirty marks, entities the stand-in application finds by id, and
// editor components whose services are named by single letters:
//   ProvidesA (A), RequiresA (needs A), RequiresAAndB (needs A and B),
//   ProvidesB (B), FirstX and SecondX (both provide X and exclude X),
//   HiddenNeedsZ (needs Z, which nothing provides; the inspector hides it),
//   Pastable (no menu offers it; its settings can be pasted over) and
//   Unpastable (no menu offers it; it cannot be pasted over).
// The plain run-time component Gauge is offered in the game menu.
// A listener records the composition notifications in order.

#include "../ToolsComponents/RecordingToolsApplication.h"

#include <VqToolsFramework/Entity/EditorEntityActionComponent.h>
#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>
#include <VqToolsFramework/ToolsComponents/ComponentMimeData.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>
#include <VqToolsFramework/ToolsComponents/EditorDisabledCompositionComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorPendingCompositionComponent.h>
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace VqTest::EntityActions
{
    using Services = VQ::ComponentDescriptor::DependencyArrayType;
    // Appends one service per character and keeps what the list already holds, so "AB" adds two
    // services and "" adds none. The text must not be null, because its first character is read at
    // once.
    inline void AddLetters(Services& services, const char* letters)
    {
        for (const char* c = letters; *c; ++c)
        {
            // The length of 1 matters: without it the first step over "AB" would hash the whole
            // text, which would never equal the "A" that ProvidesA offers.
            services.push_back(VQ::Crc32(std::string_view(c, 1)));
        }
    }

    // EditorData names the class element, Visibility and Menu are attribute keys set on that
    // element, and Hide and Game are the values given to those keys.
    constexpr VQ::Crc32 EditorData(0xF44F1A1Du);
    constexpr VQ::Crc32 Visibility(0x518E4300u);
    constexpr VQ::Crc32 Hide(0x32AB90F7u);
    constexpr VQ::Crc32 Menu(0x53790E31u);
    constexpr VQ::Crc32 Game(0x232B318Cu);

// Stamps out components that differ only in name, type id and services. The last three arguments
// are letter strings for AddLetters. Reflect is empty because the fixture's constructor registers
// the classes itself. Pasting over copies m_value alone, so the destination keeps its own
// component id.
#define VQTEST_EDITOR_SERVICE_COMPONENT(Name, Id, provided, required, incompatible)                  \
    class Name : public VqToolsFramework::Components::EditorComponentBase                           \
    {                                                                                               \
    public:                                                                                         \
        VQ_EDITOR_COMPONENT(Name, Id, VqToolsFramework::Components::EditorComponentBase)            \
        static void GetProvidedServices(Services& s) { AddLetters(s, provided); }                   \
        static void GetRequiredServices(Services& s) { AddLetters(s, required); }                   \
        static void GetIncompatibleServices(Services& s) { AddLetters(s, incompatible); }           \
        static void Reflect(VQ::ReflectContext*) {}                                                 \
        static void PasteOverComponent(const Name* source, Name* destination)                       \
        {                                                                                           \
            destination->m_value = source->m_value;                                                 \
        }                                                                                           \
        int m_value = 0;                                                                            \
    };

    // The letter columns are provided, required and incompatible, in that order. No single class
    // provides both A and B, so RequiresAAndB needs two partners and can be tested with only one
    // of them present. Each type id must stay distinct, since reflection tells classes apart by
    // it.
    VQTEST_EDITOR_SERVICE_COMPONENT(ProvidesA, "{7A000000-0000-4000-8000-00000000000A}", "A", "", "")
    VQTEST_EDITOR_SERVICE_COMPONENT(ProvidesB, "{7A000000-0000-4000-8000-00000000000B}", "B", "", "")
    VQTEST_EDITOR_SERVICE_COMPONENT(RequiresA, "{7A000000-0000-4000-8000-0000000000A0}", "", "A", "")
    VQTEST_EDITOR_SERVICE_COMPONENT(RequiresAAndB, "{7A000000-0000-4000-8000-0000000000AB}", "", "AB", "")
    VQTEST_EDITOR_SERVICE_COMPONENT(FirstX, "{7A000000-0000-4000-8000-0000000000F1}", "X", "", "X")
    VQTEST_EDITOR_SERVICE_COMPONENT(SecondX, "{7A000000-0000-4000-8000-0000000000F2}", "X", "", "X")
    VQTEST_EDITOR_SERVICE_COMPONENT(HiddenNeedsZ, "{7A000000-0000-4000-8000-0000000000E1}", "", "Z", "")
#undef VQTEST_EDITOR_SERVICE_COMPONENT

    //! Has a value but no paste-over operation, so its descriptor cannot paste over.
    class Unpastable : public VqToolsFramework::Components::EditorComponentBase
    {
    public:
        // The macro also supplies the descriptor here, while Pastable below writes its own in
        // order to override one answer.
        VQ_EDITOR_COMPONENT(Unpastable, "{7A000000-0000-4000-8000-0000000000E3}", VqToolsFramework::Components::EditorComponentBase)
        static void Reflect(VQ::ReflectContext*) {}
        int m_value = 0;
    };

    //! Built in (no menu offers it), and its descriptor supports pasting over.
    class Pastable : public VqToolsFramework::Components::EditorComponentBase
    {
    public:
        // Type information and allocator are declared separately, instead of through
        // VQ_EDITOR_COMPONENT, because this class brings its own Descriptor and CreateDescriptor.
        VQ_RTTI(Pastable, "{7A000000-0000-4000-8000-0000000000E2}", VqToolsFramework::Components::EditorComponentBase)
        VQ_CLASS_ALLOCATOR(Pastable, VQ::ComponentAllocator)
        class Descriptor : public VqToolsFramework::Components::EditorComponentDescriptorDefault<Pastable>
        {
        public:
            bool CanPasteOver() const override { return true; }
        };
        // The caller receives a new object and has to release it; the fixture does so in its
        // destructor.
        static VQ::ComponentDescriptor* CreateDescriptor() { return new Descriptor(); }
        static void Reflect(VQ::ReflectContext*) {}
        static void PasteOverComponent(const Pastable* source, Pastable* destination) { destination->m_value = source->m_value; }
        int m_value = 0;
    };

    //! A run-time component with no editor form: it is placed inside a generic wrapper.
    class Gauge : public VQ::Component
    {
    public:
        VQ_COMPONENT(Gauge, "{7A000000-0000-4000-8000-0000000000C1}", VQ::Component)
        static void Reflect(VQ::ReflectContext*) {}
        // No class here requires or excludes G, so adding a Gauge neither satisfies nor blocks
        // another component.
        static void GetProvidedServices(Services& s) { AddLetters(s, "G"); }
        void Activate() override {}
        void Deactivate() override {}
        int m_value = 0;
    };

    //! Records every composition notification as "event id[,component id]".
    class CompositionLog : public VqToolsFramework::EntityCompositionNotificationBus::Handler
    {
    public:
        // Listening lasts exactly as long as the object, so nothing raised before its construction
        // appears in m_events.
        CompositionLog() { BusConnect(); }
        ~CompositionLog() override { BusDisconnect(); }
        // Joins the ids in list order: entities 5 and 9 give "5,9", and an empty list gives an
        // empty text.
        static std::string Ids(const VqToolsFramework::EntityIdList& ids)
        {
            std::string text;
            for (const VQ::EntityId& id : ids)
            {
                // An id always prints at least one digit, so an empty text can only mean the first
                // round, and the comma starts with the second id.
                text += (text.empty() ? "" : ",") + std::to_string(static_cast<VQ::u64>(id));
            }
            return text;
        }
        // The list is part of the entry, so one change to entities 5 and 9 is the single event
        // "about 5,9", not two events.
        void OnEntityCompositionAboutToChange(const VqToolsFramework::EntityIdList& ids) override { m_events.push_back("about " + Ids(ids)); }
        void OnEntityCompositionChanged(const VqToolsFramework::EntityIdList& ids) override { m_events.push_back("changed " + Ids(ids)); }
        void OnEntityComponentAdded(const VQ::EntityId& e, const VQ::ComponentId& c) override { Add("added", e, c); }
        void OnEntityComponentRemoved(const VQ::EntityId& e, const VQ::ComponentId& c) override { Add("removed", e, c); }
        void OnEntityComponentEnabled(const VQ::EntityId& e, const VQ::ComponentId& c) override { Add("enabled", e, c); }
        void OnEntityComponentDisabled(const VQ::EntityId& e, const VQ::ComponentId& c) override { Add("disabled", e, c); }
        // Name, entity id and component id are parted by single spaces: component 12 added to
        // entity 5 is logged as "added 5 12".
        void Add(const char* name, const VQ::EntityId& e, const VQ::ComponentId& c)
        {
            m_events.push_back(std::string(name) + " " + std::to_string(static_cast<VQ::u64>(e)) + " " + std::to_string(c));
        }
        // Entries stay in order of arrival and pile up until a test clears them.
        std::vector<std::string> m_events;
    };

    // The test framework builds a new fixture for each test, so entities, log entries and
    // descriptors don't carry over. The members exist before the constructor body runs, which
    // means the descriptors are already created when reflection starts.
    class EntityActionTest : public ::testing::Test
    {
    protected:
        EntityActionTest()
        {
            using namespace VqToolsFramework::Components;
            VQ::SerializeContext& serialize = m_app.Serialize();
            // An existing edit context is reused and one is created only when there is none; the
            // pointer is dereferenced for each class below.
            VQ::EditContext* edit = serialize.GetEditContext() ? serialize.GetEditContext() : serialize.CreateEditContext();
            // Base classes go first, because the later registrations name Component or
            // EditorComponentBase as their base.
            VQ::Component::ReflectComponent(&serialize);
            EditorComponentBase::Reflect(&serialize);
            EditorPendingCompositionComponent::Reflect(&serialize);
            EditorDisabledCompositionComponent::Reflect(&serialize);
            EditorEntityActionComponent::Reflect(&serialize);
            ReflectShown<ProvidesA>(serialize, *edit, "Provides A", true);
            ReflectShown<ProvidesB>(serialize, *edit, "Provides B", true);
            ReflectShown<RequiresA>(serialize, *edit, "Requires A", true);
            ReflectShown<RequiresAAndB>(serialize, *edit, "Requires A And B", true);
            ReflectShown<FirstX>(serialize, *edit, "First X", true);
            ReflectShown<SecondX>(serialize, *edit, "Second X", true);
            ReflectShown<Pastable>(serialize, *edit, "Pastable", false);
            ReflectShown<Unpastable>(serialize, *edit, "Unpastable", false);
            // Registered by hand because it needs the Visibility attribute in place of Menu. Its
            // m_value is not reflected, so it takes no part in serialization.
            serialize.Class<HiddenNeedsZ, EditorComponentBase>();
            edit->Class<HiddenNeedsZ>("Hidden Needs Z", "")->ClassElement(EditorData, "")->Attribute(Visibility, Hide);
            // ReflectShown doesn't fit here, as it names EditorComponentBase as the base while
            // Gauge derives straight from Component.
            serialize.Class<Gauge, VQ::Component>()->Field("Value", &Gauge::m_value);
            edit->Class<Gauge>("Gauge", "")->ClassElement(EditorData, "")->Attribute(Menu, Game);

            // The search returns a borrowed pointer, null for an unknown id, and the older entity
            // if two share an id. It captures the fixture, so it must not be called after the
            // fixture is gone.
            m_app.m_findEntity = [this](const VQ::EntityId& id) -> VQ::Entity*
            {
                for (const auto& entity : m_entities)
                {
                    if (entity->GetId() == id)
                    {
                        return entity.get();
                    }
                }
                return nullptr;
            };
            m_host.m_canEdit = true;
            // Comes last so that the action component starts with the classes, the lookup and the
            // host's permission in place.
            m_actions.Activate();
        }
        // The order matters: the action component stops first, then the entities die, then the
        // descriptors of their components are released. Without the explicit clear, the entities
        // would outlive the descriptors, since members are destroyed only after this body. The log
        // is still connected throughout.
        ~EntityActionTest() override
        {
            m_actions.Deactivate();
            m_entities.clear();
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
        }

        // Registers T for serialization and then for editing. T must derive from
        // EditorComponentBase and have a reachable m_value. With inMenu false the class is still
        // known to the edit context but carries no Menu attribute, as with Pastable.
        template<class T>
        static void ReflectShown(VQ::SerializeContext& serialize, VQ::EditContext& edit, const char* name, bool inMenu)
        {
            serialize.Class<T, VqToolsFramework::Components::EditorComponentBase>()->Field("Value", &T::m_value);
            // The builder is kept by value: the one Class returns dies with its statement, and so does
            // the pointer its chained calls hand back.
            VQ::EditContext::ClassBuilder builder = edit.Class<T>(name, "");
            // The class element is opened last because an attribute applies to the latest element;
            // the other way round, Menu would land on the Value field.
            builder->DataElement(0, &T::m_value, "Value", "")->ClassElement(EditorData, "");
            if (inMenu)
            {
                builder->Attribute(Menu, Game);
            }
        }

        //! An editor entity with its pending and disabled lists, initialised, and active when asked.
        VQ::Entity& MakeEntity(VQ::u64 id, bool activate = false, const char* name = "Probe")
        {
            // The test picks the id, and duplicates are not checked.
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), name);
            // Both list holders are added before Init, while the entity's set of components may
            // still be changed freely.
            entity->CreateComponent<VqToolsFramework::Components::EditorPendingCompositionComponent>();
            entity->CreateComponent<VqToolsFramework::Components::EditorDisabledCompositionComponent>();
            entity->Init();
            if (activate)
            {
                entity->Activate();
            }
            // The entity becomes findable by id only now, so a lookup made during Init or Activate
            // returns null. The returned reference survives later growth of the vector, which
            // moves the owning pointers and not the entities.
            m_entities.push_back(std::move(entity));
            return *m_entities.back();
        }

        // The list stays empty when nobody answers at this entity's id, so an empty result does
        // not prove that a holder is there.
        static VQ::Entity::ComponentArrayType Pending(const VQ::Entity& entity)
        {
            VQ::Entity::ComponentArrayType pending;
            VqToolsFramework::EditorPendingCompositionRequestBus::Event(
                entity.GetId(), &VqToolsFramework::EditorPendingCompositionRequests::GetPendingComponents, pending);
            return pending;
        }
        static VQ::Entity::ComponentArrayType Disabled(const VQ::Entity& entity)
        {
            VQ::Entity::ComponentArrayType disabled;
            VqToolsFramework::EditorDisabledCompositionRequestBus::Event(
                entity.GetId(), &VqToolsFramework::EditorDisabledCompositionRequests::GetDisabledComponents, disabled);
            return disabled;
        }
        //! The entity's own components other than its two list holders.
        static VQ::Entity::ComponentArrayType Own(const VQ::Entity& entity)
        {
            VQ::Entity::ComponentArrayType own;
            for (VQ::Component* component : entity.GetComponents())
            {
                // A cast gives null for a foreign type, so a component is kept only when both
                // casts fail. A fresh entity from MakeEntity therefore yields an empty list, not
                // two entries.
                if (!VQ::RttiCast<VqToolsFramework::Components::EditorPendingCompositionComponent>(component) &&
                    !VQ::RttiCast<VqToolsFramework::Components::EditorDisabledCompositionComponent>(component))
                {
                    own.push_back(component);
                }
            }
            return own;
        }

        // Declared first, so it is built before the other members and destroyed after them, and
        // can record what they report in between.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        VqTest::RecordingToolsApplication m_host;
        // These are raw pointers, each released once by the destructor. A new component class
        // needs an entry here as well as a registration in the constructor.
        std::vector<VQ::ComponentDescriptor*> m_descriptors{
            VqToolsFramework::Components::EditorPendingCompositionComponent::CreateDescriptor(),
            VqToolsFramework::Components::EditorDisabledCompositionComponent::CreateDescriptor(),
            VqToolsFramework::Components::EditorEntityActionComponent::CreateDescriptor(),
            ProvidesA::CreateDescriptor(),
            ProvidesB::CreateDescriptor(),
            RequiresA::CreateDescriptor(),
            RequiresAAndB::CreateDescriptor(),
            FirstX::CreateDescriptor(),
            SecondX::CreateDescriptor(),
            HiddenNeedsZ::CreateDescriptor(),
            Pastable::CreateDescriptor(),
            Unpastable::CreateDescriptor(),
            Gauge::CreateDescriptor(),
        };
        VqToolsFramework::Components::EditorEntityActionComponent m_actions;
        std::vector<std::unique_ptr<VQ::Entity>> m_entities;
        // Declared last, so it is connected before the constructor body activates the action
        // component.
        CompositionLog m_log;
    };
} // namespace VqTest::EntityActions
