// Looking editor entities and their components up: names, component lists
// with pending and disabled components, and the inspector rules read from a
// class's editor data.

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

namespace VqTest
{
    namespace
    {
        constexpr VQ::Crc32 EditorData(0xF44F1A1Du);
        constexpr VQ::Crc32 Visibility(0x518E4300u);
        constexpr VQ::Crc32 Hide(0x32AB90F7u);
        constexpr VQ::Crc32 NameLabelOverride(0x9FF79CABu);
        constexpr VQ::Crc32 FixedIndex(0x6CEBA20Eu);
        constexpr VQ::Crc32 Removeable(0x32C7FD50u);
        constexpr VQ::Crc32 Menu(0x53790E31u);
        constexpr VQ::Crc32 Game(0x232B318Cu);
        constexpr VQ::Crc32 Level(0x9AEACC13u);
    } // namespace

#define VQ_LOOKUP_COMPONENT(Name, Uuid)                                                 \
    class Name : public VQ::Component                                                   \
    {                                                                                   \
    public:                                                                             \
        VQ_COMPONENT(Name, Uuid, VQ::Component)                                         \
        void Activate() override {}                                                     \
        void Deactivate() override {}                                                   \
        static void Reflect(VQ::ReflectContext*) {}                                     \
        int FixedByFunction() const { return 3; }                                       \
    };

    VQ_LOOKUP_COMPONENT(Plain, "{0B7A7C61-1D6A-4B8E-9F3B-4E2E6A0C1A01}")
    VQ_LOOKUP_COMPONENT(Hidden, "{0B7A7C61-1D6A-4B8E-9F3B-4E2E6A0C1A02}")
    VQ_LOOKUP_COMPONENT(Fixed, "{0B7A7C61-1D6A-4B8E-9F3B-4E2E6A0C1A03}")
    VQ_LOOKUP_COMPONENT(FixedByCall, "{0B7A7C61-1D6A-4B8E-9F3B-4E2E6A0C1A04}")
    VQ_LOOKUP_COMPONENT(GameButLocked, "{0B7A7C61-1D6A-4B8E-9F3B-4E2E6A0C1A05}")
    VQ_LOOKUP_COMPONENT(LevelMenu, "{0B7A7C61-1D6A-4B8E-9F3B-4E2E6A0C1A06}")
    VQ_LOOKUP_COMPONENT(LegacyFalse, "{0B7A7C61-1D6A-4B8E-9F3B-4E2E6A0C1A07}")
    VQ_LOOKUP_COMPONENT(Unreflected, "{0B7A7C61-1D6A-4B8E-9F3B-4E2E6A0C1A08}")
    VQ_LOOKUP_COMPONENT(NoEditData, "{0B7A7C61-1D6A-4B8E-9F3B-4E2E6A0C1A09}")
#undef VQ_LOOKUP_COMPONENT

    //! Gives its editor rules as members of its own: a data member for the stored kinds, member functions that
    //! can tell whether they were called on a component of this class for the others.
    class OwnRules : public VQ::Component
    {
    public:
        VQ_COMPONENT(OwnRules, "{0B7A7C61-1D6A-4B8E-9F3B-4E2E6A0C1A0A}", VQ::Component)
        void Activate() override {}
        void Deactivate() override {}
        static void Reflect(VQ::ReflectContext*) {}
        static constexpr VQ::u64 Marker = 0x5EED5EED5EED5EEDull;
        const char* Label() const { return m_marker == Marker ? "Own label" : "read from another object"; }
        VQ::Crc32 Shown() const { return m_marker == Marker ? VQ::Crc32(0x32AB90F7u) : VQ::Crc32(); }
        VQ::u64 m_marker = Marker;
        int m_fixedIndex = 2;
        bool m_removable = false;
    };

    //! Pending and disabled lists of one entity, as its composition components would give them.
    class CompositionStandIn
        : public VqToolsFramework::EditorPendingCompositionRequestBus::Handler
        , public VqToolsFramework::EditorDisabledCompositionRequestBus::Handler
    {
    public:
        explicit CompositionStandIn(VQ::EntityId id)
        {
            VqToolsFramework::EditorPendingCompositionRequestBus::Handler::BusConnect(id);
            VqToolsFramework::EditorDisabledCompositionRequestBus::Handler::BusConnect(id);
        }
        ~CompositionStandIn() override
        {
            VqToolsFramework::EditorPendingCompositionRequestBus::Handler::BusDisconnect();
            VqToolsFramework::EditorDisabledCompositionRequestBus::Handler::BusDisconnect();
        }
        void GetPendingComponents(VQStd::vector<VQ::Component*>& components) override { components.insert(components.end(), m_pending.begin(), m_pending.end()); }
        void AddPendingComponent(VQ::Component*) override {}
        void RemovePendingComponent(VQ::Component*) override {}
        bool IsComponentPending(const VQ::Component*) override { return false; }
        void GetDisabledComponents(VQStd::vector<VQ::Component*>& components) override { components.insert(components.end(), m_disabled.begin(), m_disabled.end()); }
        void AddDisabledComponent(VQ::Component*) override {}
        void RemoveDisabledComponent(VQ::Component*) override {}
        bool IsComponentDisabled(const VQ::Component*) override { return false; }
        VQStd::vector<VQ::Component*> m_pending;
        VQStd::vector<VQ::Component*> m_disabled;
    };

    class EditorEntityHelpersLookupTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            VQ::SerializeContext& serialize = m_app.Serialize();
            VQ::EditContext* edit = serialize.GetEditContext() ? serialize.GetEditContext() : serialize.CreateEditContext();
            serialize.Class<Plain, VQ::Component>();
            serialize.Class<Hidden, VQ::Component>();
            serialize.Class<Fixed, VQ::Component>();
            serialize.Class<FixedByCall, VQ::Component>();
            serialize.Class<GameButLocked, VQ::Component>();
            serialize.Class<LevelMenu, VQ::Component>();
            serialize.Class<LegacyFalse, VQ::Component>();
            serialize.Class<NoEditData, VQ::Component>();
            serialize.Class<OwnRules, VQ::Component>();
            edit->Class<Plain>("Plain Thing", "Does plain things")
                ->ClassElement(EditorData, "")
                ->Attribute(NameLabelOverride, "Renamed")
                ->Attribute(Menu, Game);
            edit->Class<Hidden>("Hidden", "")->ClassElement(EditorData, "")->Attribute(Visibility, Hide);
            edit->Class<Fixed>("Fixed", "")->ClassElement(EditorData, "")->Attribute(FixedIndex, 0);
            edit->Class<FixedByCall>("FixedByCall", "")->ClassElement(EditorData, "")->Attribute(FixedIndex, &FixedByCall::FixedByFunction);
            edit->Class<GameButLocked>("Locked", "")
                ->ClassElement(EditorData, "")
                ->Attribute(Menu, VQStd::vector<VQ::Crc32>{ Level, Game })
                ->Attribute(Removeable, false);
            edit->Class<LevelMenu>("Level", "")->ClassElement(EditorData, "")->Attribute(Menu, VQStd::vector<VQ::Crc32>{ Level });
            edit->Class<LegacyFalse>("Legacy", "")->ClassElement(EditorData, "")->Attribute(Menu, false);
            edit->Class<OwnRules>("Own rules", "")
                ->ClassElement(EditorData, "")
                ->Attribute(NameLabelOverride, &OwnRules::Label)
                ->Attribute(Visibility, &OwnRules::Shown)
                ->Attribute(FixedIndex, &OwnRules::m_fixedIndex)
                ->Attribute(Removeable, &OwnRules::m_removable)
                ->Attribute(Menu, Game);
        }

        RecordingTrace m_trace;
        ReflectionApplicationStub m_app;
    };

    TEST_F(EditorEntityHelpersLookupTest, InspectorRulesFollowTheEditorData)
    {
        Plain plain;
        Hidden hidden;
        Fixed fixed;
        FixedByCall fixedByCall;
        GameButLocked locked;
        LevelMenu level;
        LegacyFalse legacy;
        Unreflected unreflected;
        NoEditData noEditData;

        struct Case
        {
            const VQ::Component* component;
            bool shown;
            bool removable;
            bool draggable;
        };
        const Case cases[] = {
            { &plain, true, true, true },
            { &hidden, false, false, true },
            { &fixed, true, false, false },
            { &fixedByCall, true, false, true },
            { &locked, true, false, true },
            { &level, true, true, true },
            { &legacy, true, false, true },
            { &unreflected, false, false, true },
            { &noEditData, false, false, true },
            { nullptr, false, false, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.component ? c.component->RTTI_GetTypeName() : "null");
            EXPECT_EQ(VqToolsFramework::ShouldInspectorShowComponent(c.component), c.shown);
            EXPECT_EQ(VqToolsFramework::IsComponentRemovable(c.component), c.removable);
            EXPECT_EQ(VqToolsFramework::IsComponentDraggable(c.component), c.draggable);
        }
        EXPECT_EQ(VqToolsFramework::GetFixedComponentListIndex(&fixed), VQStd::optional<int>(0));

        VQ::Entity::ComponentArrayType listed{ &plain, &hidden, &fixed, &unreflected, &level };
        VqToolsFramework::RemoveHiddenComponents(listed);
        EXPECT_EQ(listed, (VQ::Entity::ComponentArrayType{ &plain, &fixed, &level }));
    }

    // A member data attribute is no stored value: the rules that take only stored ones pass it over, the way they
    // pass over a function, and never read it from the missing instance.
    TEST_F(EditorEntityHelpersLookupTest, AMemberDataRuleCountsAsAbsent)
    {
        OwnRules own;
        EXPECT_FALSE(VqToolsFramework::GetFixedComponentListIndex(&own).has_value());
        EXPECT_TRUE(VqToolsFramework::IsComponentDraggable(&own));
        EXPECT_TRUE(VqToolsFramework::IsComponentRemovable(&own)) << "offered in the game menu, with no stored answer";
    }

    // A wrapper stands for the component it wraps: that class's rules are read, so its member functions are called
    // on the wrapped component, not on the wrapper.
    TEST_F(EditorEntityHelpersLookupTest, AWrappersRulesAreCalledOnTheComponentItWraps)
    {
        OwnRules own;
        EXPECT_EQ(VqToolsFramework::GetFriendlyComponentName(&own), "Own label");
        EXPECT_FALSE(VqToolsFramework::ShouldInspectorShowComponent(&own));

        VqToolsFramework::Components::GenericComponentWrapper wrapper(new OwnRules());
        ASSERT_NE(wrapper.GetTemplate(), nullptr);
        EXPECT_EQ(VqToolsFramework::GetFriendlyComponentName(&wrapper), "Own label");
        EXPECT_FALSE(VqToolsFramework::ShouldInspectorShowComponent(&wrapper));
        EXPECT_TRUE(VqToolsFramework::IsComponentDraggable(&wrapper));
    }

    TEST_F(EditorEntityHelpersLookupTest, NamesPreferTheLabelOverrideThenTheEditName)
    {
        Plain plain;
        Hidden hidden;
        NoEditData noEditData;
        Unreflected unreflected;
        EXPECT_EQ(VqToolsFramework::GetFriendlyComponentName(&plain), "Renamed");
        EXPECT_EQ(VqToolsFramework::GetFriendlyComponentName(&hidden), "Hidden");
        EXPECT_EQ(VqToolsFramework::GetFriendlyComponentName(&noEditData), "NoEditData");
        EXPECT_EQ(VqToolsFramework::GetFriendlyComponentName(&unreflected), "Unreflected");
        EXPECT_STREQ(VqToolsFramework::GetFriendlyComponentDescription(&plain), "Does plain things");
        EXPECT_STREQ(VqToolsFramework::GetFriendlyComponentDescription(&unreflected), "");
    }

    TEST_F(EditorEntityHelpersLookupTest, TheLegacyMenuFlagAnswersForItselfAndWarnsOnce)
    {
        const VQ::Serialize::ClassData* legacy = m_app.Serialize().FindClassData(LegacyFalse::RTTI_Type());
        const VQ::Serialize::ClassData* plain = m_app.Serialize().FindClassData(Plain::RTTI_Type());
        ASSERT_NE(legacy, nullptr);
        EXPECT_FALSE(VqToolsFramework::AppearsInGameComponentMenu(*legacy));
        const auto warningsAfterFirst = m_trace.Warnings().size();
        EXPECT_LE(warningsAfterFirst, 1u);
        EXPECT_FALSE(VqToolsFramework::AppearsInGameComponentMenu(*legacy));
        EXPECT_TRUE(VqToolsFramework::AppearsInGameComponentMenu(*plain));
        EXPECT_EQ(m_trace.Warnings().size(), warningsAfterFirst);
        EXPECT_TRUE(VqToolsFramework::AppearsInComponentMenu(*m_app.Serialize().FindClassData(LevelMenu::RTTI_Type()), Level));
        EXPECT_FALSE(VqToolsFramework::AppearsInComponentMenu(*plain, Level));
    }

    TEST_F(EditorEntityHelpersLookupTest, EntityNamesAndComponentLists)
    {
        VQ::Entity entity(VQ::EntityId(42), "lamp");
        ASSERT_TRUE(entity.AddComponent(new Plain()));
        m_app.m_findEntity = [&entity](const VQ::EntityId& id) { return id == entity.GetId() ? &entity : nullptr; };

        EXPECT_EQ(VqToolsFramework::GetEntityName(VQ::EntityId(), "override"), "");
        EXPECT_EQ(VqToolsFramework::GetEntityName(VQ::EntityId(42), "override"), "override");
        EXPECT_EQ(VqToolsFramework::GetEntityName(VQ::EntityId(42)), "lamp");
        EXPECT_EQ(VqToolsFramework::GetEntityName(VQ::EntityId(43)), "");

        Hidden pending;
        Fixed disabled;
        CompositionStandIn composition(entity.GetId());
        composition.m_pending = { &pending };
        composition.m_disabled = { &disabled };

        VQ::Entity::ComponentArrayType all;
        VqToolsFramework::GetAllComponentsForEntity(&entity, all);
        VqToolsFramework::GetAllComponentsForEntity(VQ::EntityId(42), all);
        ASSERT_EQ(all.size(), 6u);
        EXPECT_EQ(all[1], &pending);
        EXPECT_EQ(all[2], &disabled);
        EXPECT_EQ(all[3], all[0]);

        struct Case
        {
            VQ::Uuid type;
            bool pending;
            bool disabled;
            bool expected;
        };
        const Case cases[] = {
            { Plain::RTTI_Type(), false, false, true },
            { Hidden::RTTI_Type(), false, false, false },
            { Hidden::RTTI_Type(), true, false, true },
            { Fixed::RTTI_Type(), true, false, false },
            { Fixed::RTTI_Type(), false, true, true },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(VqToolsFramework::EntityHasComponentOfType(VQ::EntityId(42), c.type, c.pending, c.disabled), c.expected);
        }
        EXPECT_FALSE(VqToolsFramework::EntityHasComponentOfType(VQ::EntityId(43), Plain::RTTI_Type(), true, true));
        m_app.m_findEntity = nullptr;
    }

    TEST_F(EditorEntityHelpersLookupTest, ServicesAreAskedOfTheClassDescriptor)
    {
        const VQ::Serialize::ClassData* plain = m_app.Serialize().FindClassData(Plain::RTTI_Type());
        EXPECT_FALSE(VqToolsFramework::OffersRequiredServices(plain, {}));
        EXPECT_FALSE(VqToolsFramework::OffersRequiredServices(nullptr, {}));
        EXPECT_TRUE(m_trace.HasAssert("Component class must not be null"));
        EXPECT_FALSE(VqToolsFramework::IsComponentWithServiceRegistered(VQ::Crc32("NobodyService")));
    }
} // namespace VqTest
