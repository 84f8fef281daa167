/*
 * Compiles a small editor slice into its runtime form and checks what becomes of the components
 * and entities. The tests add components to the source entities of a shared door slice, run the
 * compilation and look up entities and components by id in the result. Small component types stand
 * for the different ways out: plain cloning, building a game form, and custom export callbacks
 * that loop, hand over an editor component or leave the decision to the source. The fixture
 * reflects these types before a test runs and keeps the compiled slice alive while the test reads
 * it.
 */
#include "Slice/SliceWorld.h"

#include <VqToolsFramework/Slice/SliceCompilation.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponentBus.h>

#include <VqFramework/Components/TransformComponent.h>

#include <VqCore/Serialization/EditContext.h>

#include <set>
#include <vector>

namespace SliceCompilationTests
{
    using namespace VqSliceTest;
    using VqToolsFramework::CompileEditorSlice;

    //! A runtime component with a value, so that a clone can be told apart.
    class Gauge : public VQ::Component
    {
    public:
        VQ_COMPONENT(Gauge, "{8B4C2D61-1F3E-4A5B-9C7D-2E1F0A3B4C51}", VQ::Component);
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                // The value has to be a reflected field, since the clone test expects the 42 set
                // on the source to turn up in the compiled component.
                serialize->Class<Gauge, VQ::Component>()->Field("Value", &Gauge::m_value);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        int m_value = 0;
    };

    //! An editor component whose game form is two gauges.
    class TwinGaugeEditor : public VqToolsFramework::Components::EditorComponentBase
    {
    public:
        VQ_COMPONENT(TwinGaugeEditor, "{8B4C2D61-1F3E-4A5B-9C7D-2E1F0A3B4C52}", VqToolsFramework::Components::EditorComponentBase);
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<TwinGaugeEditor, VqToolsFramework::Components::EditorComponentBase>();
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        // The constructor and destructor keep a count of living instances. The export tests
        // compare it before and after a compilation to see whether a component made for the export
        // was freed.
        TwinGaugeEditor() { ++s_live; }
        ~TwinGaugeEditor() override { --s_live; }
        // Adds two gauges without giving them ids, so the compilation has to find an id for the
        // second one. That is the case the id tests are about.
        void BuildGameEntity(VQ::Entity* gameEntity) override
        {
            gameEntity->AddComponent(new Gauge());
            gameEntity->AddComponent(new Gauge());
        }
        static inline int s_live = 0;
    };

    // These two ids attach the export callbacks in the Reflect methods below: the first picks the
    // class element, the second the attribute that holds the callback.
    constexpr VQ::u32 EditorDataId = 0xF44F1A1D;
    constexpr VQ::u32 CustomExportCallbackId = 0x4B52DC01;

    // Each relay creates the other, so one of them has to be known by name first. RelayA::Export
    // is only declared in its class and is defined after RelayB, where both types are complete.
    class RelayB;

    //! Its custom export callback hands it on to a fresh component made for the
    //! export: another RelayA or a RelayB, as `s_handsOnToItsOwnType` says.
    class RelayA : public VQ::Component
    {
    public:
        VQ_COMPONENT(RelayA, "{8B4C2D61-1F3E-4A5B-9C7D-2E1F0A3B4C53}", VQ::Component);
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<RelayA, VQ::Component>();
                // The edit context is used without a null check, so it must exist before this
                // runs. SetUp creates it when needed, ahead of the three types that have
                // callbacks.
                serialize->GetEditContext()->Class<RelayA>("Relay A", "")->ClassElement(VQ::Crc32(EditorDataId), "")->Attribute(
                    VQ::AttributeId(CustomExportCallbackId), &RelayA::Export);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        VQ::ExportedComponent Export(VQ::Component*, const VQ::PlatformTagSet&);
        // Static because the components are made anew inside the callbacks, where the test could
        // not reach them to set a member.
        static inline bool s_handsOnToItsOwnType = true;
    };

    //! Hands itself on to a fresh RelayA.
    class RelayB : public VQ::Component
    {
    public:
        VQ_COMPONENT(RelayB, "{8B4C2D61-1F3E-4A5B-9C7D-2E1F0A3B4C54}", VQ::Component);
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<RelayB, VQ::Component>();
                serialize->GetEditContext()->Class<RelayB>("Relay B", "")->ClassElement(VQ::Crc32(EditorDataId), "")->Attribute(
                    VQ::AttributeId(CustomExportCallbackId), &RelayB::Export);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        // Makes a new RelayA on each call, so following the callbacks from one component to the
        // next would never end by itself.
        VQ::ExportedComponent Export(VQ::Component*, const VQ::PlatformTagSet&) { return VQ::ExportedComponent(new RelayA(), true, true); }
    };

    inline VQ::ExportedComponent RelayA::Export(VQ::Component*, const VQ::PlatformTagSet&)
    {
        // The cast gives the conditional a common type. RelayA and RelayB pointers do not convert
        // to each other, but a RelayB pointer does convert to the base pointer.
        return VQ::ExportedComponent(s_handsOnToItsOwnType ? static_cast<VQ::Component*>(new RelayA()) : new RelayB(), true, true);
    }

    //! Its custom export callback hands over an editor component made for the export, deciding the export
    //! itself or, as `s_decides` says, leaving it to the source component.
    class EditorHandOver : public VQ::Component
    {
    public:
        VQ_COMPONENT(EditorHandOver, "{8B4C2D61-1F3E-4A5B-9C7D-2E1F0A3B4C55}", VQ::Component);
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<EditorHandOver, VQ::Component>();
                serialize->GetEditContext()->Class<EditorHandOver>("Editor hand-over", "")->ClassElement(VQ::Crc32(EditorDataId), "")->Attribute(
                    VQ::AttributeId(CustomExportCallbackId), &EditorHandOver::Export);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        // The last argument says whether the callback has settled the export. With false, the
        // source component itself is to be exported, and the new editor component still has to be
        // freed.
        VQ::ExportedComponent Export(VQ::Component*, const VQ::PlatformTagSet&) { return VQ::ExportedComponent(new TwinGaugeEditor(), true, s_decides); }
        static inline bool s_decides = true;
    };

    //! Marks chosen entities editor-only.
    class EditorOnlyStandIn : public VqToolsFramework::EditorOnlyEntityComponentRequestBus::MultiHandler
    {
    public:
        ~EditorOnlyStandIn() override { BusDisconnect(); }
        bool IsEditorOnlyEntity() override { return true; }
        void SetIsEditorOnlyEntity(bool) override {}
    };

    // Adds the component types to the slice world and holds on to the latest compiled slice, so
    // that tests can work with plain pointers into it.
    class SliceCompilationTest : public SliceWorld
    {
    protected:
        void SetUp() override
        {
            // The world comes first, because the serialize context used below is taken from its
            // application.
            SliceWorld::SetUp();
            VQ::SerializeContext& serialize = m_app.Serialize();
            // The editor base class is reflected before TwinGaugeEditor, which names it as its
            // base.
            VqToolsFramework::Components::EditorComponentBase::Reflect(&serialize);
            VqFramework::TransformComponent::Reflect(&serialize);
            Gauge::Reflect(&serialize);
            TwinGaugeEditor::Reflect(&serialize);
            if (!serialize.GetEditContext())
            {
                serialize.CreateEditContext(); // the export callbacks are edit data
            }
            RelayA::Reflect(&serialize);
            RelayB::Reflect(&serialize);
            EditorHandOver::Reflect(&serialize);
            // Kept so that TearDown can release them.
            m_descriptors = { Gauge::CreateDescriptor(), TwinGaugeEditor::CreateDescriptor(), VqFramework::TransformComponent::CreateDescriptor(),
                RelayA::CreateDescriptor(), RelayB::CreateDescriptor(), EditorHandOver::CreateDescriptor() };
        }
        void TearDown() override
        {
            // Runs SetUp backwards: the compiled slice is dropped first, then the world goes, and
            // the descriptors follow last. Components made from these types are thus given up
            // while their descriptors still exist.
            m_compiled = {};
            SliceWorld::TearDown();
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
        }

        // Gives the entity inside the door slice itself, so a component added through it becomes
        // part of the source for later compilations in the same test. An entity owns what is added
        // to it, which is why some tests remove a component before deleting it.
        VQ::Entity* SourceEntity(VQ::EntityId id) { return m_door.Get()->GetComponent()->FindEntity(id); }
        // Gives the entity a transform that does nothing but name its parent. An invalid id makes
        // the entity a root.
        static void Parent(VQ::Entity& entity, VQ::EntityId parent)
        {
            auto* transform = new VqFramework::TransformComponent();
            VQ::TransformConfig config(VQ::Transform::CreateIdentity());
            config.m_parentId = parent;
            transform->SetConfiguration(config);
            entity.AddComponent(transform);
        }

        // For tests that expect success: a failure is recorded with its message and gives null,
        // which callers assert on before going on. Tests that expect a refusal call
        // CompileEditorSlice themselves.
        VQ::SliceComponent* Compile(const VqToolsFramework::EditorOnlyEntityHandlers& handlers = {})
        {
            auto result = CompileEditorSlice(m_door, {}, m_app.Serialize(), handlers);
            // The message is read only on failure, since a successful result carries no error to
            // ask for.
            EXPECT_TRUE(result.IsSuccess()) << (result.IsSuccess() ? "" : result.GetError().c_str());
            if (!result.IsSuccess())
            {
                return nullptr;
            }
            // The member keeps the slice behind the returned pointer alive. A later call replaces
            // it, so a test has to be done with the earlier pointer before compiling again.
            m_compiled = result.GetValue();
            return m_compiled.Get()->GetComponent();
        }

        std::vector<VQ::ComponentDescriptor*> m_descriptors;
        SliceData m_compiled;
    };

    TEST_F(SliceCompilationTest, AnInvalidSourceIsRefused)
    {
        // A default-made SliceData refers to no slice at all, so the refusal must come before
        // anything is read from it.
        auto result = CompileEditorSlice(SliceData(), {}, m_app.Serialize(), {});
        ASSERT_FALSE(result.IsSuccess());
        EXPECT_EQ(result.GetError(), "Source slice is invalid.");
    }

    TEST_F(SliceCompilationTest, RuntimeComponentsAreClonedAndEditorComponentsBuildTheirGameForm)
    {
        auto* gauge = new Gauge();
        gauge->m_value = 42;
        // Ids are set by hand, so that the test can look the components up under known numbers
        // after the compilation.
        gauge->SetId(5);
        SourceEntity(FrameId)->AddComponent(gauge);
        auto* editor = new TwinGaugeEditor();
        editor->SetId(6);
        SourceEntity(PanelId)->AddComponent(editor);
        // Sits on the id right after the editor component's, so the second game gauge cannot
        // simply take 6 + 1.
        auto* other = new Gauge();
        other->SetId(7);
        SourceEntity(PanelId)->AddComponent(other);

        VQ::SliceComponent* compiled = Compile();
        ASSERT_NE(compiled, nullptr);
        auto* frame = compiled->FindEntity(FrameId);
        ASSERT_NE(frame, nullptr);
        // Found under the source's id 5, so a clone keeps its id. The next checks show that it is
        // a separate object with the same value.
        auto* clone = VQ::RttiCast<Gauge>(frame->FindComponent(5));
        ASSERT_NE(clone, nullptr);
        EXPECT_NE(clone, gauge);
        EXPECT_EQ(clone->m_value, 42);

        // The editor component's id, then the next id its entity leaves free (7 is taken).
        auto* panel = compiled->FindEntity(PanelId);
        ASSERT_NE(panel, nullptr);
        EXPECT_NE(VQ::RttiCast<Gauge>(panel->FindComponent(6)), nullptr);
        EXPECT_NE(VQ::RttiCast<Gauge>(panel->FindComponent(8)), nullptr);
        EXPECT_NE(VQ::RttiCast<Gauge>(panel->FindComponent(7)), nullptr);
        EXPECT_EQ(panel->FindComponent<TwinGaugeEditor>(), nullptr);
        EXPECT_EQ(SourceEntity(PanelId)->FindComponent<TwinGaugeEditor>(), editor) << "the source is left as it was";
    }

    TEST_F(SliceCompilationTest, TheGameFormsOfTwoEditorComponentsNeverShareAnId)
    {
        // Each editor component below builds two gauges: the second takes the next id that is free on the
        // source entity and on the game entity both, or two components of one entity would share an id.
        struct Case { VQ::EntityId entity; std::vector<VQ::ComponentId> editors; std::vector<VQ::ComponentId> gauges; };
        // By that rule the frame's editors 1 and 2 give 1 and 3, then 2 and 4, since 3 is used by
        // then. On the panel the gauge holds 3, so they give 1 and 4, then 2 and 5.
        const Case cases[] = { { FrameId, { 1, 2 }, {} }, { PanelId, { 1, 2 }, { 3 } } };
        for (const Case& c : cases)
        {
            for (const VQ::ComponentId id : c.editors)
            {
                auto* editor = new TwinGaugeEditor();
                editor->SetId(id);
                SourceEntity(c.entity)->AddComponent(editor);
            }
            for (const VQ::ComponentId id : c.gauges)
            {
                auto* gauge = new Gauge();
                gauge->SetId(id);
                SourceEntity(c.entity)->AddComponent(gauge);
            }
        }
        VQ::SliceComponent* compiled = Compile();
        ASSERT_NE(compiled, nullptr);
        for (const Case& c : cases)
        {
            const VQ::Entity* entity = compiled->FindEntity(c.entity);
            ASSERT_NE(entity, nullptr);
            // A set drops repeats, so it is as large as the component list only when no id occurs
            // twice.
            std::set<VQ::ComponentId> ids;
            for (const VQ::Component* component : entity->GetComponents())
            {
                ids.insert(component->GetId());
            }
            // Two gauges for each editor component plus the runtime gauges: 2 * 2 + 0 = 4 on the
            // frame and 2 * 2 + 1 = 5 on the panel.
            EXPECT_EQ(entity->GetComponents().size(), 2 * c.editors.size() + c.gauges.size()) << c.entity.ToString().c_str();
            EXPECT_EQ(ids.size(), entity->GetComponents().size()) << c.entity.ToString().c_str() << ": no id is given twice";
            for (const VQ::ComponentId id : c.gauges)
            {
                // A runtime gauge has to be found under its own id, so the ids handed out for game
                // forms must make way for it and not the other way round.
                EXPECT_NE(VQ::RttiCast<Gauge>(entity->FindComponent(id)), nullptr) << id;
            }
        }
    }

    TEST_F(SliceCompilationTest, EditorOnlyEntitiesGoOnlyWhenAHandlerClaimsTheSlice)
    {
        // The panel hangs under the frame and the frame is a root. Marking the frame editor-only
        // therefore tests both the removal and what happens to the child it leaves behind.
        Parent(*SourceEntity(PanelId), FrameId);
        Parent(*SourceEntity(FrameId), VQ::EntityId());
        EditorOnlyStandIn editorOnly;
        editorOnly.BusConnect(FrameId);

        VQ::SliceComponent* unhandled = Compile();
        ASSERT_NE(unhandled, nullptr);
        EXPECT_NE(unhandled->FindEntity(FrameId), nullptr) << "no handler: compiled like any other";
        VQ::SliceComponent::EntityList order;
        unhandled->GetEntities(order);
        ASSERT_EQ(order.size(), 2u);
        // The compiled order puts the frame before the panel, following the hierarchy.
        EXPECT_EQ(order[0]->GetId(), FrameId) << "parents first";

        VqToolsFramework::WorldEditorOnlyEntityHandler world;
        // The null entry ahead of the real handler has to be passed over, not taken as the end of
        // the list or called.
        VQ::SliceComponent* handled = Compile({ nullptr, &world });
        ASSERT_NE(handled, nullptr);
        EXPECT_EQ(handled->FindEntity(FrameId), nullptr);
        ASSERT_NE(handled->FindEntity(PanelId), nullptr);
        auto* panelTransform = handled->FindEntity(PanelId)->FindComponent<VqFramework::TransformComponent>();
        ASSERT_NE(panelTransform, nullptr);
        // The frame's parent was the invalid id, so moving up one step leaves the panel without a
        // parent.
        EXPECT_FALSE(panelTransform->GetParentId().IsValid()) << "the panel moved up to the frame's parent";
    }

    TEST_F(SliceCompilationTest, ExportCallbacksThatHandTheComponentOnInALoopFailTheCompilation)
    {
        struct Case
        {
            const char* name;
            bool handsOnToItsOwnType;
        };
        // In the first case RelayA leads to RelayA again, in the second RelayA leads to RelayB and
        // back. A check that only compares a component with the one directly before it would miss
        // the second.
        for (const Case& test : { Case{ "a callback renewing its own type", true }, Case{ "two callbacks handing on to each other", false } })
        {
            SCOPED_TRACE(test.name);
            RelayA::s_handsOnToItsOwnType = test.handsOnToItsOwnType;
            auto* relay = new RelayA();
            relay->SetId(9);
            SourceEntity(FrameId)->AddComponent(relay);

            // Called directly, because Compile would record the expected failure as a test
            // failure.
            auto result = CompileEditorSlice(m_door, {}, m_app.Serialize(), {});
            ASSERT_FALSE(result.IsSuccess());
            // The message has to name the source component as well as the reason checked next, so
            // that a user can find which component to look at.
            EXPECT_NE(result.GetError().find("Source component \"RelayA\" could not be exported"), VQStd::string::npos) << result.GetError().c_str();
            EXPECT_NE(result.GetError().find("Bound 'CustomExportCallback' hands the component on in a loop"), VQStd::string::npos)
                << result.GetError().c_str();

            // Taken off the entity first, which hands it back to the test for deletion. The next
            // case can then add its own relay under the same id 9.
            SourceEntity(FrameId)->RemoveComponent(relay);
            delete relay;
        }
    }

    TEST_F(SliceCompilationTest, AnEditorComponentHandedOverForTheExportIsRefusedAndFreed)
    {
        auto* handOver = new EditorHandOver();
        handOver->SetId(9);
        SourceEntity(FrameId)->AddComponent(handOver);
        // Taken after the source component is in place and just before compiling, so a difference
        // afterwards comes from the compilation alone.
        const int live = TwinGaugeEditor::s_live;

        auto result = CompileEditorSlice(m_door, {}, m_app.Serialize(), {});
        ASSERT_FALSE(result.IsSuccess());
        EXPECT_NE(result.GetError().find("is trying to export an Editor component for runtime use."), VQStd::string::npos)
            << result.GetError().c_str();
        // The refusal is an early way out, and the editor component made by the callback has to be
        // freed on it too.
        EXPECT_EQ(TwinGaugeEditor::s_live, live) << "the component handed over for the export was never freed";

        SourceEntity(FrameId)->RemoveComponent(handOver);
        delete handOver;
    }

    TEST_F(SliceCompilationTest, AComponentMadeForTheExportIsFreedWhenTheCallbackLeavesTheExportToTheSource)
    {
        // Now the callback returns a component but leaves the decision open, so the source is
        // exported and the returned one is surplus.
        EditorHandOver::s_decides = false;
        auto* handOver = new EditorHandOver();
        handOver->SetId(9);
        SourceEntity(FrameId)->AddComponent(handOver);
        const int live = TwinGaugeEditor::s_live;

        VQ::SliceComponent* compiled = Compile();
        ASSERT_NE(compiled, nullptr);
        // Finding the source's own type shows that neither the handed-over editor component nor
        // its gauges took its place.
        EXPECT_NE(compiled->FindEntity(FrameId)->FindComponent<EditorHandOver>(), nullptr) << "the source component goes as it is";
        EXPECT_EQ(TwinGaugeEditor::s_live, live) << "the component made for the export was never freed";

        // The flag is static and outlives this test, and the refusal test above needs it to be
        // true.
        EditorHandOver::s_decides = true;
        SourceEntity(FrameId)->RemoveComponent(handOver);
        delete handOver;
    }
} // namespace SliceCompilationTests
