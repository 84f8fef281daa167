/*
 * Checks how a GenericComponentWrapper carries a runtime component, its template, on an editor
 * entity: taking and releasing it, copying and moving it, exporting it to a game entity,
 * forwarding editor hooks, answering service queries and storing it as JSON. The fixture creates
 * the descriptors first and then reflects the types into the application stub's serialize context,
 * which cloning and export depend on. Runtime is a plain template with one value to follow through
 * copies, while Hooked records the editor calls it receives in a static log. Errors and asserts
 * are collected by m_trace, so tests can check refusals and carry on.
 */
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Tests/Support/Deadline.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::Components::EditorComponentBase;
    using VqToolsFramework::Components::GenericComponentWrapper;
    using VqToolsFramework::Components::RuntimeComponentEditorHooks;

    // A template without editor hooks. It names one provided and one incompatible service and no
    // required or dependent ones, so queries for those two are expected to come back empty.
    class Runtime : public VQ::Component
    {
    public:
        VQ_COMPONENT(Runtime, "{2B6D9E40-31C7-4A55-8E0B-7F1A2C3D0001}", VQ::Component)
        static void Reflect(VQ::ReflectContext*) {}
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services) { services.push_back(VQ::Crc32("RuntimeService")); }
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services) { services.push_back(VQ::Crc32("OtherService")); }
        void Activate() override {}
        void Deactivate() override {}
        // The one reflected field; tests give it different numbers to tell a clone from its source
        // and to see that stored data comes back.
        int m_value = 0;
    };

    //! Writes every editor hook it receives into a log the test owns.
    class Hooked
        : public VQ::Component
        , public RuntimeComponentEditorHooks
    {
    public:
        // The hooks interface is listed as a base here so that RTTI can find it from a plain
        // component pointer.
        VQ_COMPONENT(Hooked, "{2B6D9E40-31C7-4A55-8E0B-7F1A2C3D0002}", VQ::Component, RuntimeComponentEditorHooks)
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
        void EditorInit(VQ::EntityId id) override { Log("init", id); }
        void EditorActivate(VQ::EntityId id) override { Log("activate", id); }
        void EditorDeactivate(VQ::EntityId id) override { Log("deactivate", id); }
        void EditorDisplay(VQ::EntityId id, VqFramework::DebugDisplayRequests&, const VQ::Transform&) override { Log("display", id); }
        // Logs only the sub id, because the test creates the asset's uuid at random.
        void EditorSetPrimaryAsset(const VQ::Data::AssetId& assetId) override { s_log.push_back("asset " + std::to_string(assetId.m_subId)); }
        // Static, so the log outlives the component that wrote to it and is shared by all
        // instances. The fixture therefore empties it before each test.
        static inline std::vector<std::string> s_log;

    private:
        static void Log(const char* what, VQ::EntityId id) { s_log.push_back(std::string(what) + " " + std::to_string(static_cast<VQ::u64>(id))); }
    };

    // The descriptors are made by a member initializer and so exist before the constructor body
    // reflects the types. They are released in the destructor body, while m_app is still alive.
    class GenericComponentWrapperTest : public ::testing::Test
    {
    protected:
        GenericComponentWrapperTest()
        {
            Hooked::s_log.clear();
            // Created before the Reflect calls, so that they find an edit context to add their
            // editor data to. The export test reads that data back.
            m_app.Serialize().CreateEditContext();
            VQ::Component::ReflectComponent(&m_app.Serialize());
            EditorComponentBase::Reflect(&m_app.Serialize());
            GenericComponentWrapper::Reflect(&m_app.Serialize());
            m_app.Serialize().Class<Runtime, VQ::Component>()->Field("Value", &Runtime::m_value);
            m_app.Serialize().Class<Hooked, VQ::Component>();
            // The description is deliberately empty, to exercise the fallback to the name.
            m_app.Serialize().GetEditContext()->Class<Runtime>("Runtime Thing", "");
        }
        ~GenericComponentWrapperTest() override
        {
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
        }

        // The cast is unchecked and is valid only while the template really is a Runtime. Tests
        // that cannot be sure of that check the type first.
        static Runtime* Wrapped(const GenericComponentWrapper& wrapper) { return static_cast<Runtime*>(wrapper.GetTemplate()); }

        VqTest::ReflectionApplicationStub m_app;
        VqTest::RecordingTrace m_trace;
        std::vector<VQ::ComponentDescriptor*> m_descriptors{
            GenericComponentWrapper::CreateDescriptor(), Runtime::CreateDescriptor(), Hooked::CreateDescriptor()};
    };

    TEST_F(GenericComponentWrapperTest, TakesADetachedComponentWithItsIdAndRefusesAnAttachedOne)
    {
        auto* runtime = new Runtime();
        // Set before wrapping, since the wrapper is expected to take over the id of the component
        // it is given.
        runtime->SetId(77);
        GenericComponentWrapper wrapper(runtime);
        EXPECT_EQ(wrapper.GetTemplate(), runtime);
        EXPECT_EQ(wrapper.GetId(), 77u);
        EXPECT_EQ(wrapper.GetUnderlyingComponentType(), Runtime::RTTI_Type());
        EXPECT_EQ(VqToolsFramework::GetUnderlyingComponentType(wrapper), Runtime::RTTI_Type());

        VQ::Entity entity{VQ::EntityId(3)};
        // The entity owns this component. A wrapper that accepted it would give it a second owner,
        // so the refused wrapper stays empty and reports one error.
        Runtime* attached = entity.CreateComponent<Runtime>();
        GenericComponentWrapper refused(attached);
        EXPECT_EQ(refused.GetTemplate(), nullptr);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
            "GenericComponentWrapper: Component must be detached from entity before placing inside GenericComponentWrapper."});

        // The cast selects the constructor that takes a component; a bare nullptr would fit the
        // one taking class data as well.
        GenericComponentWrapper empty(static_cast<VQ::Component*>(nullptr));
        EXPECT_EQ(empty.ReleaseTemplate(), nullptr);
        // Releasing hands ownership to the caller, which is why the test deletes runtime at the
        // end.
        EXPECT_EQ(wrapper.ReleaseTemplate(), runtime);
        EXPECT_EQ(wrapper.GetTemplate(), nullptr);
        delete runtime;
    }

    TEST_F(GenericComponentWrapperTest, ClassDataMakesTheTemplateThroughItsDescriptorOrLeavesTheWrapperEmpty)
    {
        GenericComponentWrapper made(m_app.Serialize().FindClassData(Runtime::RTTI_Type()));
        ASSERT_NE(made.GetTemplate(), nullptr);
        EXPECT_EQ(made.GetTemplate()->RTTI_GetType(), Runtime::RTTI_Type());

        VQ::Serialize::ClassData unknown;
        // No descriptor is registered for this type id, so there is nothing to create a template
        // with.
        unknown.m_typeId = VQ::Uuid::CreateString("{2B6D9E40-31C7-4A55-8E0B-7F1A2C3D00FF}");
        GenericComponentWrapper empty(&unknown);
        EXPECT_EQ(empty.GetTemplate(), nullptr);
        // With no template to ask, the wrapper answers with its own type.
        EXPECT_EQ(empty.GetUnderlyingComponentType(), GenericComponentWrapper::RTTI_Type());
        EXPECT_STREQ(empty.GetDisplayName(), "");
        VQ::Entity game;
        empty.BuildGameEntity(&game);
        EXPECT_TRUE(game.GetComponents().empty());
        EXPECT_TRUE(empty.ValidateComponentRequirements({}, {}).IsSuccess());
    }

    TEST_F(GenericComponentWrapperTest, ShowsTheTemplatesNameAndFallsBackToItForAnEmptyDescription)
    {
        VQ::Entity entity{VQ::EntityId(5)};
        auto* wrapper = new GenericComponentWrapper(new Runtime());
        // From here on the entity owns the wrapper, and the wrapper owns its template, so the test
        // deletes neither.
        entity.AddComponent(wrapper);
        // Asked before Init, so the name cannot depend on the entity having been initialized.
        EXPECT_STREQ(wrapper->GetDisplayName(), "Runtime Thing") << "computed on first use";
        entity.Init();
        EXPECT_STREQ(wrapper->GetDisplayName(), "Runtime Thing");
        EXPECT_STREQ(wrapper->GetDisplayDescription(), "Runtime Thing");
        EXPECT_EQ(wrapper->GetSerializedIdentifier(), "Runtime") << "named after the wrapped class";
    }

    TEST_F(GenericComponentWrapperTest, ACopyClonesTheTemplateIndependentlyAndTakesNoIdentifierOrId)
    {
        VQ::Entity entity{VQ::EntityId(6)};
        auto* original = new GenericComponentWrapper(new Runtime());
        Wrapped(*original)->m_value = 4;
        original->SetId(9);
        entity.AddComponent(original);

        GenericComponentWrapper copy(*original);
        ASSERT_NE(copy.GetTemplate(), nullptr);
        EXPECT_NE(copy.GetTemplate(), original->GetTemplate());
        EXPECT_EQ(Wrapped(copy)->m_value, 4);
        // Changes the clone from 4 to 8; the original must still read 4, which shows that the two
        // share no template.
        Wrapped(copy)->m_value = 8;
        EXPECT_EQ(Wrapped(*original)->m_value, 4);
        // The original belongs to an entity and the copy to none, so neither the serialized
        // identifier nor id 9 may come along.
        EXPECT_EQ(copy.GetSerializedIdentifier(), "");
        EXPECT_NE(copy.GetId(), 9u);

        GenericComponentWrapper assigned;
        assigned = copy;
        EXPECT_EQ(Wrapped(assigned)->m_value, 8);
        // An assignment that dropped its own template before cloning the source would have nothing
        // left to clone here.
        assigned = assigned;
        EXPECT_EQ(Wrapped(assigned)->m_value, 8) << "self-assignment keeps the template";

        GenericComponentWrapper moved(std::move(assigned));
        // A move hands over the template and leaves the source empty instead of cloning.
        EXPECT_EQ(assigned.GetTemplate(), nullptr);
        EXPECT_EQ(Wrapped(moved)->m_value, 8);

        entity.Init();
        // Activated on purpose: assigning to a wrapper on an active entity raises an assert, which
        // the trace records while the assignment still goes through.
        entity.Activate();
        *original = moved;
        EXPECT_TRUE(m_trace.HasAssert("Entity should not be activated when copying components"));
        EXPECT_EQ(Wrapped(*original)->m_value, 8) << "the assignment proceeds";
        entity.Deactivate();
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(GenericComponentWrapperTest, WithoutASerializeContextACopyIsEmptyAndNothingIsExported)
    {
        GenericComponentWrapper wrapper(new Runtime());
        // Cuts off the stub through which the wrapper reaches the serialize context. The wrapper
        // above was made earlier and keeps its template.
        m_app.BusDisconnect();
        GenericComponentWrapper copy(wrapper);
        EXPECT_EQ(copy.GetTemplate(), nullptr);
        VQ::Entity game;
        wrapper.BuildGameEntity(&game);
        EXPECT_TRUE(game.GetComponents().empty());
        // One error comes from the copy and one from BuildGameEntity.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{"GenericComponentWrapper: Can't get serialize context from component application.",
                                                             "GenericComponentWrapper: Can't get serialize context from component application."}));
        // Reconnects the stub so that the teardown finds it as the constructor left it.
        m_app.BusConnect();
    }

    TEST_F(GenericComponentWrapperTest, TheRuntimeEntityGetsACloneAndTheExportNamesTheTemplate)
    {
        GenericComponentWrapper wrapper(new Runtime());
        Wrapped(wrapper)->m_value = 12;
        VQ::Entity game;
        wrapper.BuildGameEntity(&game);
        ASSERT_EQ(game.GetComponents().size(), 1u);
        // The cast succeeds only for a Runtime, so the game entity holds the wrapped type and not
        // the wrapper.
        auto* exported = VQ::RttiCast<Runtime>(game.GetComponents()[0]);
        ASSERT_NE(exported, nullptr);
        EXPECT_NE(exported, wrapper.GetTemplate());
        EXPECT_EQ(exported->m_value, 12);

        const VQ::Edit::ClassData* edit = m_app.Serialize().FindClassData(GenericComponentWrapper::RTTI_Type())->m_editData;
        ASSERT_NE(edit, nullptr);
        const VQ::Edit::ElementData* editorData = edit->FindElementData(VQ::Crc32("EditorData"));
        ASSERT_NE(editorData, nullptr);
        // The cast yields null unless the attribute holds a function with exactly this signature,
        // so it checks the callback's type as well as its presence.
        auto* callback = VQ::RttiCast<VQ::AttributeFunction<VQ::ExportedComponent(VQ::Component*, const VQStd::unordered_set<VQ::Crc32>&)>>(
            editorData->FindAttribute(VQ::AttributeId(0x4B52DC01)));
        ASSERT_NE(callback, nullptr);
        // The first argument is the instance the attribute is invoked on, the second the component
        // handed to the callback; here both are the wrapper.
        const VQ::ExportedComponent result = callback->Invoke(&wrapper, &wrapper, {});
        EXPECT_EQ(result.m_component, wrapper.GetTemplate());
        // The result points at the template itself, not at a clone. The wrapper still owns it, so
        // the exporter must not delete it.
        EXPECT_FALSE(result.m_deleteAfterExport);
        EXPECT_TRUE(result.m_componentExportHandled);
    }

    TEST_F(GenericComponentWrapperTest, HooksAreForwardedAndOnlyAHookedTemplateListensForTheViewport)
    {
        VQ::Entity plain{VQ::EntityId(20)};
        plain.AddComponent(new GenericComponentWrapper(new Runtime()));
        plain.Init();
        plain.Activate();
        // Runtime has no hooks to forward a display call to, so its wrapper does not connect to
        // the viewport bus even while active.
        EXPECT_FALSE(VqFramework::EntityDebugDisplayEventBus::HasHandlers(plain.GetId()));
        plain.Deactivate();

        VQ::Entity entity{VQ::EntityId(21)};
        auto* wrapper = new GenericComponentWrapper(new Hooked());
        entity.AddComponent(wrapper);
        entity.Init();
        entity.Activate();
        VqFramework::DebugDisplayRequests display;
        VqFramework::EntityDebugDisplayEventBus::Event(entity.GetId(), &VqFramework::EntityDebugDisplayEvents::DisplayEntityViewport,
                                                       VqFramework::ViewportInfo{}, display);
        // The sub id 3 is what turns into "asset 3" in the log.
        wrapper->SetPrimaryAsset(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 3));
        entity.Deactivate();
        EXPECT_FALSE(VqFramework::EntityDebugDisplayEventBus::HasHandlers(entity.GetId()));
        // The order follows the entity's life: the init hook comes with Init, the activate hook
        // with Activate, and the display and asset calls arrive in between that and deactivation.
        EXPECT_EQ(Hooked::s_log, (std::vector<std::string>{"init 21", "activate 21", "display 21", "asset 3", "deactivate 21"}));
    }

    TEST_F(GenericComponentWrapperTest, ReleasingTheTemplateWhileActiveStillLeavesTheViewportOnDeactivation)
    {
        VQ::Entity entity{VQ::EntityId(22)};
        auto* wrapper = new GenericComponentWrapper(new Hooked());
        entity.AddComponent(wrapper);
        entity.Init();
        entity.Activate();
        // The unique_ptr takes ownership, leaving an active wrapper without a template.
        std::unique_ptr<VQ::Component> released(wrapper->ReleaseTemplate());
        entity.Deactivate();
        // Leaving the bus may not depend on the template, which is already gone when the entity is
        // deactivated.
        EXPECT_FALSE(VqFramework::EntityDebugDisplayEventBus::HasHandlers(entity.GetId()));

        // A template given to the inactive wrapper hears nothing until the entity is active again.
        *wrapper = GenericComponentWrapper(new Hooked());
        VqFramework::DebugDisplayRequests display;
        VqFramework::EntityDebugDisplayEventBus::Event(entity.GetId(), &VqFramework::EntityDebugDisplayEvents::DisplayEntityViewport,
                                                       VqFramework::ViewportInfo{}, display);
        // There is no "deactivate 22", because the first template was released before
        // deactivation, and nothing at all from the second one, which was only given to an
        // inactive wrapper.
        EXPECT_EQ(Hooked::s_log, (std::vector<std::string>{"init 22", "activate 22"}));
    }

    TEST_F(GenericComponentWrapperTest, ServiceQueriesAnswerWithTheWrappedTypesServices)
    {
        VQ::ComponentDescriptor* descriptor = VQ::FindComponentDescriptor(GenericComponentWrapper::RTTI_Type());
        ASSERT_NE(descriptor, nullptr);
        // Asking for the descriptor again returns the registered one instead of making a second.
        EXPECT_EQ(GenericComponentWrapper::CreateDescriptor(), descriptor) << "one descriptor";
        EXPECT_STREQ(descriptor->GetName(), "GenericComponentWrapper");

        GenericComponentWrapper wrapper(new Runtime());
        // The provided list starts with an entry of its own, to show that a query appends to what
        // the caller passes in and does not replace it.
        VQ::ComponentDescriptor::DependencyArrayType provided{VQ::Crc32("Kept")}, incompatible, required;
        descriptor->GetProvidedServices(provided, &wrapper);
        descriptor->GetIncompatibleServices(incompatible, &wrapper);
        descriptor->GetRequiredServices(required, &wrapper);
        EXPECT_EQ(provided, (VQ::ComponentDescriptor::DependencyArrayType{VQ::Crc32("Kept"), VQ::Crc32("RuntimeService")}));
        EXPECT_EQ(incompatible, VQ::ComponentDescriptor::DependencyArrayType{VQ::Crc32("OtherService")});
        EXPECT_TRUE(required.empty());

        GenericComponentWrapper empty;
        VQ::ComponentDescriptor::DependencyArrayType unchanged{VQ::Crc32("Kept")};
        descriptor->GetProvidedServices(unchanged, &empty);
        // Without an instance there is no wrapped type to ask, so the list stays as it is, just as
        // for an empty wrapper.
        descriptor->GetProvidedServices(unchanged, nullptr);
        EXPECT_EQ(unchanged, VQ::ComponentDescriptor::DependencyArrayType{VQ::Crc32("Kept")});

        VQ::Component* created = descriptor->CreateComponent();
        EXPECT_NE(VQ::RttiCast<GenericComponentWrapper>(created), nullptr);
        // The descriptor hands ownership of the new component to the caller.
        delete created;
    }

    TEST_F(GenericComponentWrapperTest, AWrapperAroundAWrapperAnswersWithTheInnermostTypesServices)
    {
        // A file, or class data naming the wrapper itself, can put a wrapper inside a wrapper: its type's descriptor
        // is the wrapper's own, which must not be asked again about the same outer wrapper.
        VQ::ComponentDescriptor* descriptor = VQ::FindComponentDescriptor(GenericComponentWrapper::RTTI_Type());
        ASSERT_NE(descriptor, nullptr);
        // Outer holds a wrapper, which holds a Runtime. The answers must come from the Runtime at
        // the bottom.
        GenericComponentWrapper outer(new GenericComponentWrapper(new Runtime()));
        VQ::ComponentDescriptor::DependencyArrayType provided, incompatible, dependent, required;
        // Limits the four queries to ten seconds, as a query that kept returning to the outer
        // wrapper would never finish.
        const VqTest::Deadline deadline("the service queries of a wrapper around a wrapper", std::chrono::seconds(10));
        descriptor->GetProvidedServices(provided, &outer);
        descriptor->GetIncompatibleServices(incompatible, &outer);
        descriptor->GetDependentServices(dependent, &outer);
        descriptor->GetRequiredServices(required, &outer);
        // Exactly one entry: the service is neither missed nor added once for each level of
        // wrapping.
        EXPECT_EQ(provided, VQ::ComponentDescriptor::DependencyArrayType{VQ::Crc32("RuntimeService")});
        EXPECT_EQ(incompatible, VQ::ComponentDescriptor::DependencyArrayType{VQ::Crc32("OtherService")});
        EXPECT_TRUE(dependent.empty());
        EXPECT_TRUE(required.empty());
    }

    TEST_F(GenericComponentWrapperTest, TheTemplateTravelsWithItsTypeThroughJson)
    {
        GenericComponentWrapper wrapper(new Runtime());
        Wrapped(wrapper)->m_value = 31;
        rapidjson::Document document;
        VQ::JsonSerializerSettings storeSettings;
        storeSettings.m_serializeContext = &m_app.Serialize();
        storeSettings.m_registrationContext = &m_app.Registration();
        VQ::JsonSerialization::Store(document, document.GetAllocator(), &wrapper, nullptr, GenericComponentWrapper::RTTI_Type(), storeSettings);
        ASSERT_TRUE(document.HasMember("m_template"));

        // Starts without a template, so both the type and the value of the loaded one must come
        // from the document.
        GenericComponentWrapper loaded;
        VQ::JsonDeserializerSettings loadSettings;
        loadSettings.m_serializeContext = &m_app.Serialize();
        loadSettings.m_registrationContext = &m_app.Registration();
        VQ::JsonSerialization::Load(&loaded, GenericComponentWrapper::RTTI_Type(), document, loadSettings);
        // Checks the type before Wrapped casts without a check on the next line.
        ASSERT_NE(VQ::RttiCast<Runtime>(loaded.GetTemplate()), nullptr);
        EXPECT_EQ(Wrapped(loaded)->m_value, 31);
    }
} // namespace

namespace
{
    TEST_F(GenericComponentWrapperTest, AWrapperAssignedFromTheWrapperItHoldsTakesItsTemplate)
    {
        // Unwrapping one level of a wrapper around a wrapper: the source is the very template the assignment
        // replaces, so it must be read before it goes.
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const bool move : { false, true })
        {
            SCOPED_TRACE(move ? "move" : "copy");
            auto* runtime = new Runtime();
            runtime->m_value = 5;
            auto* inner = new GenericComponentWrapper(runtime);
            // The argument is a pointer, so this wraps inner as a template and does not copy it.
            // From here outer owns inner, and inner owns runtime.
            GenericComponentWrapper outer(inner);
            if (move)
            {
                // The assignment replaces the template that is also its source, so inner must not
                // be used after either branch.
                outer = std::move(*inner);
            }
            else
            {
                outer = *inner;
            }
            ASSERT_NE(outer.GetTemplate(), nullptr);
            // Outer must now hold the Runtime directly, one level less than before. The check also
            // guards the unchecked cast in Wrapped.
            ASSERT_EQ(outer.GetTemplate()->RTTI_GetType(), Runtime::RTTI_Type());
            EXPECT_EQ(Wrapped(outer)->m_value, 5);
            // Only the pointers are compared. After a copy, runtime has gone together with inner,
            // so it may not be dereferenced here.
            EXPECT_EQ(move, Wrapped(outer) == runtime) << "a move takes the inner template itself, a copy clones it";
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }
} // namespace
