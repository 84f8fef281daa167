/*
 * Checks BehaviorEntity, a handle that holds an entity id and looks the entity up when it is used,
 * from C++ and from scripts. The fixture owns a game entity context. Game puts an active entity
 * into it and returns a handle, and the tests then compare results and the exact warnings
 * collected in the trace. Requests made in the wrong state are expected to warn, return a neutral
 * value and change nothing. Components may be created or destroyed only while the entity is
 * stopped, so such tests call Deactivate first. The script tests reflect the needed classes before
 * they bind a script context.
 */
#include <VqFramework/Entity/BehaviorEntity.h>
#include <VqFramework/Entity/GameEntityContextComponent.h>
#include <VqFramework/Components/NonUniformScaleComponent.h>

#include <Tests/Support/SliceWorldFixture.h>

#include <VqCore/Math/MathReflection.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <gtest/gtest.h>

#include "Common/PoisonFreedMemory.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
    using VQ::EntityId;
    using VqFramework::BehaviorComponentId;
    using VqFramework::BehaviorEntity;
    using VqFramework::TransformComponent;

    // Bound as script functions in the tests below, which gives a script ids with known values to
    // compare.
    VQ::EntityId MakeId(VQ::u64 value) { return VQ::EntityId(value); }
    BehaviorComponentId MakeComponentId(VQ::u64 value) { return BehaviorComponentId(value); }

    class BehaviorEntityTest : public VqComponentTest::SliceWorldFixture
    {
    protected:
        BehaviorEntityTest()
            : SliceWorldFixture({ VqFramework::NonUniformScaleComponent::CreateDescriptor() })
        {
            // The context is active for the whole life of a test and is stopped in the destructor,
            // while the base fixture still exists.
            m_context.Activate();
        }
        ~BehaviorEntityTest() override { m_context.Deactivate(); }

        //! A game entity with a transform, initialized and active.
        BehaviorEntity Game(VQ::u64 id, const char* name)
        {
            // The entity is handed to the context, which makes it count as existing. One made by
            // AddEntity alone has no owner and does not.
            m_context.AddGameEntity(WithTransform(EntityId(id), name, 0.0f));
            return BehaviorEntity(EntityId(id));
        }

        std::vector<std::string> EntityWarnings() const
        {
            std::vector<std::string> lines;
            for (const std::string& line : m_trace.Warnings())
            {
                // Searching backwards from position 0 can match only at the start of the line, so
                // this is a prefix test. The 8 cut off below is the length of "Entity: ".
                if (line.rfind("Entity: ", 0) == 0)
                {
                    lines.push_back(line.substr(8));
                }
            }
            // Holds the warnings since the test began, not since the last call. That is why later
            // checks look at back() instead of the whole list.
            return lines;
        }

        VqFramework::GameEntityContextComponent m_context;
    };

    TEST_F(BehaviorEntityTest, WithoutAValidIdEverythingIsNeutral)
    {
        // Asking for validity or for the id is silent. Only the existence check and the context
        // query warn, so the list at the end has exactly two lines, in the order of the calls.
        BehaviorEntity none;
        EXPECT_FALSE(none.IsValid());
        EXPECT_EQ(none.GetId(), EntityId());
        EXPECT_FALSE(none.Exists());
        EXPECT_TRUE(none.GetOwningContextId().IsNull());
        // The cast picks the constructor that takes an entity pointer. A null pointer gives the
        // invalid id and no warning.
        EXPECT_EQ(BehaviorEntity(static_cast<VQ::Entity*>(nullptr)).GetId(), EntityId());
        EXPECT_EQ(EntityWarnings(), (std::vector<std::string>{ "Cannot check entity existence. Entity ID is invalid.",
                                        "Cannot get entity context. Entity ID is invalid." }));
    }

    TEST_F(BehaviorEntityTest, AGoneEntityWarnsWithTheReasonAndChangesNothing)
    {
        // No entity with id 42 was ever added. Each of the three lookups warns once, and the text
        // starts with what the call could not do, except for the raw pointer, where the reason
        // stands alone.
        BehaviorEntity gone(EntityId(42));
        EXPECT_TRUE(gone.IsValid()) << "only the id is looked at";
        EXPECT_EQ(gone.GetName(), "");
        EXPECT_EQ(gone.FindComponentOfType(TransformComponent::RTTI_Type()), BehaviorComponentId());
        EXPECT_EQ(gone.GetRawEntityPtr(), nullptr);
        EXPECT_EQ(EntityWarnings(), (std::vector<std::string>{ "Cannot get entity name. Entity does not exist (id=[42])",
                                        "Cannot find component. Entity does not exist (id=[42])", "Entity does not exist (id=[42])" }));

        // An entity nobody owns does not count as existing.
        VQ::Entity& loose = AddEntity(43);
        // Initialised, so its state is not what is wrong: the missing owner alone makes the lookup
        // fail.
        loose.Init();
        EXPECT_FALSE(BehaviorEntity(EntityId(43)).Exists());
        VQStd::string reason;
        // The reason is returned through the last argument. It names the id and also the entity's
        // name, since here, unlike with id 42, there is an entity to ask.
        EXPECT_FALSE(BehaviorEntity(EntityId(43)).GetValidEntity(nullptr, nullptr, &reason));
        EXPECT_EQ(reason, "Entity has no owning context (id=[43] name='e43')");
    }

    TEST_F(BehaviorEntityTest, ActivationGoesThroughTheOwningContextFromTheRightStateOnly)
    {
        BehaviorEntity entity = Game(20, "player");
        EXPECT_TRUE(entity.Exists());
        EXPECT_EQ(entity.GetOwningContextId(), m_context.GetContextId());
        EXPECT_TRUE(entity.IsActivated());
        // Game returns an entity that is already active, so this call must be refused. The whole
        // list is compared, which also shows that the calls before it did not warn.
        entity.Activate();
        EXPECT_EQ(EntityWarnings(), std::vector<std::string>{ "Cannot activate entity. Entity (id=[20] name='player') must be in the initialized state." });

        entity.Deactivate();
        EXPECT_FALSE(entity.IsActivated());
        // The second stop is refused, as the entity is back in the initialized state. From there
        // the next Activate succeeds, so the refusal has left the state intact.
        entity.Deactivate();
        EXPECT_EQ(EntityWarnings().back(), "Cannot deactivate entity. Entity (id=[20] name='player') must be in the activated state.");
        entity.Activate();
        EXPECT_TRUE(entity.IsActivated());

        struct Renames : VQ::EntityBus::Handler
        {
            // Disconnects in its own destructor, while the list of names still exists, so no event
            // can reach a handler that is half destroyed.
            ~Renames() override { BusDisconnect(); }
            void OnEntityNameChanged(const VQStd::string& name) override { m_names.emplace_back(name.c_str()); }
            std::vector<std::string> m_names;
        };
        Renames renames;
        // Connected at the entity's id after the entity was made, so only the rename below can end
        // up in the list.
        renames.BusConnect(VQ::EntityId(20));
        entity.SetName("hero");
        EXPECT_EQ(entity.GetName(), "hero");
        EXPECT_EQ(renames.m_names, std::vector<std::string>{ "hero" }) << "the rename is announced once";
    }

    TEST_F(BehaviorEntityTest, ComponentsAreCreatedFoundAndDestroyedById)
    {
        BehaviorEntity entity = Game(20, "player");
        // Stopped first, because an active entity refuses both creation and destruction of
        // components.
        entity.Deactivate();
        const BehaviorComponentId transform = entity.FindComponentOfType(TransformComponent::RTTI_Type());
        ASSERT_TRUE(transform.IsValid());
        EXPECT_EQ(entity.GetComponents(), VQStd::vector<BehaviorComponentId>{ transform });
        EXPECT_EQ(entity.FindAllComponentsOfType(TransformComponent::RTTI_Type()), VQStd::vector<BehaviorComponentId>{ transform });
        EXPECT_EQ(entity.GetComponentType(transform), TransformComponent::RTTI_Type());
        EXPECT_EQ(entity.GetComponentName(transform), "TransformComponent");

        const VQ::Uuid scale = VqFramework::NonUniformScaleComponent::RTTI_Type();
        const BehaviorComponentId first = entity.CreateComponent(scale);
        ASSERT_TRUE(first.IsValid());
        // Comparing the full list also fixes the order: the new component comes after the
        // transform.
        EXPECT_EQ(entity.GetComponents(), (VQStd::vector<BehaviorComponentId>{ transform, first }));
        // A second component of the same type is refused as incompatible with the first, so both
        // names in the warning are the same.
        EXPECT_EQ(entity.CreateComponent(scale), BehaviorComponentId());
        EXPECT_EQ(EntityWarnings().back(),
            "Cannot create component 'NonUniformScaleComponent' because it is incompatible with existing component 'NonUniformScaleComponent' on entity "
            "(id=[20] name='player').");
        EXPECT_EQ(entity.GetComponents().size(), 2u) << "unchanged";

        // No component of this entity has the id 999. The call reports that and returns false, and
        // the real component is then destroyed by its own id.
        EXPECT_FALSE(entity.DestroyComponent(BehaviorComponentId(999)));
        EXPECT_EQ(EntityWarnings().back(), "Cannot destroy component. Component (id=999) not found on entity(id=[20] name='player').");
        EXPECT_TRUE(entity.DestroyComponent(first));
        EXPECT_EQ(entity.FindComponentOfType(scale), BehaviorComponentId());
        EXPECT_EQ(entity.GetComponents(), VQStd::vector<BehaviorComponentId>{ transform });
    }

    // On an active entity components can neither be added nor taken away: each request is refused with its
    // warning, leaves the entity's list as it was, and the same request succeeds once the entity is stopped. A name
    // made of format directives is printed as it is.
    TEST_F(BehaviorEntityTest, ComponentChangesOfAnActiveEntityAreRefusedAndSucceedOnceItStops)
    {
        BehaviorEntity entity = Game(21, "%s%n%p");
        ASSERT_TRUE(entity.IsActivated());
        const VQ::Uuid scale = VqFramework::NonUniformScaleComponent::RTTI_Type();
        // Taken while the entity is active and used as the reference after each refusal, and again
        // at the end when the created component is gone.
        const VQStd::vector<BehaviorComponentId> before = entity.GetComponents();
        ASSERT_EQ(before.size(), 1u);

        EXPECT_EQ(entity.CreateComponent(scale), BehaviorComponentId());
        // The type appears in the warning as the text of its uuid, so the expected line is put
        // together from the same uuid.
        EXPECT_EQ(EntityWarnings().back(), "Failed to create component (type=" + std::string(scale.ToFixedString().c_str()) +
                ") on entity (id=[21] name='%s%n%p')");
        EXPECT_EQ(entity.GetComponents(), before);
        // Unlike with an unknown id, the component is found here and its removal fails, which has
        // a warning of its own.
        EXPECT_FALSE(entity.DestroyComponent(before.front()));
        EXPECT_EQ(EntityWarnings().back(), "Cannot destroy component. Failed to remove component (id=" +
                std::to_string(static_cast<VQ::u64>(before.front())) + ") from entity (id=[21] name='%s%n%p').");
        EXPECT_EQ(entity.GetComponents(), before);

        entity.Deactivate();
        const BehaviorComponentId created = entity.CreateComponent(scale);
        ASSERT_TRUE(created.IsValid());
        EXPECT_EQ(entity.GetComponents(), (VQStd::vector<BehaviorComponentId>{ before.front(), created }));
        EXPECT_TRUE(entity.DestroyComponent(created));
        EXPECT_FALSE(entity.DestroyComponent(created)) << "a second destruction finds nothing";
        EXPECT_EQ(entity.GetComponents(), before);
        entity.Activate();
        EXPECT_TRUE(entity.IsActivated());
    }

    TEST_F(BehaviorEntityTest, ScriptsMakeAndNameEntitiesAndCompareComponentIds)
    {
        VQ::BehaviorContext behavior;
        VQ::MathReflect(&behavior);
        VQ::Entity::Reflect(&behavior);
        VqFramework::GameEntityContextComponent::Reflect(&behavior);
        BehaviorEntity::Reflect(&behavior);
        behavior.Method("MakeId", &MakeId);
        behavior.Method("MakeComponentId", &MakeComponentId);
        // Declared outside the block because the error hook keeps a reference to it. The script
        // context ends with the block, before the text and the behavior context it is bound to.
        std::string errors;
        {
            VQ::ScriptContext script;
            script.BindTo(&behavior);
            script.SetErrorHook([&errors](VQ::ScriptContext*, VQ::ScriptContext::ErrorType, const char* message) { errors += message; });
            ASSERT_TRUE(script.Execute(R"(
                made = GameEntityContextRequestBus.Broadcast.CreateGameEntity("scripted")
                name = made:GetName()
                same = MakeComponentId(7) == MakeComponentId(7)
                differ = MakeComponentId(7) == MakeComponentId(8)
                text = tostring(MakeComponentId(7))
                fromNil = Entity(nil):IsValid()
                fromId = Entity(MakeId(5)):GetId() == MakeId(5)
            )")) << errors;
            // A failed ASSERT leaves only this lambda, not the test, so the variables it fills
            // must start with values that the later checks would reject.
            const auto read = [&script](const char* global, auto& value)
            {
                VQ::ScriptDataContext dc;
                ASSERT_TRUE(script.FindGlobal(global, dc) && dc.ReadValue(0, value)) << global;
            };
            const char* name = nullptr;
            read("name", name);
            EXPECT_STREQ(name, "scripted");
            // Each flag starts as the opposite of what is expected, so a read that did not happen
            // cannot pass as a success.
            bool same = false, differ = true, fromNil = true, fromId = false;
            read("same", same);
            read("differ", differ);
            read("fromNil", fromNil);
            read("fromId", fromId);
            EXPECT_TRUE(same);
            EXPECT_FALSE(differ);
            EXPECT_FALSE(fromNil);
            EXPECT_TRUE(fromId);
            const char* text = nullptr;
            read("text", text);
            EXPECT_STREQ(text, "[7]");

            // Up to here the script must have run without an error, and that includes making an
            // entity from nil. Only then is the wrong argument tried, so the message found
            // afterwards comes from that call.
            EXPECT_TRUE(errors.empty()) << errors;
            script.Execute("bad = Entity('x')");
            EXPECT_NE(errors.find("Invalid arguments passed to BehaviorEntity()."), std::string::npos) << errors;
            script.GarbageCollect();
        }
    }

    // A script that makes an entity from a value of another reflected class gets the invalid entity and the error
    // of a wrong argument; the value is never read as an entity id.
    TEST_F(BehaviorEntityTest, AnEntityMadeFromAValueOfAnotherClassIsInvalid)
    {
        VQ::BehaviorContext behavior;
        VQ::MathReflect(&behavior);
        VQ::Entity::Reflect(&behavior);
        BehaviorEntity::Reflect(&behavior);
        behavior.Method("MakeComponentId", &MakeComponentId);
        // A value of a math class, an id of another kind, and an entity itself. In the last one
        // the inner Entity(nil) is accepted without an error, as the test above shows, so the
        // message comes from the outer call.
        for (const char* argument : { "Vector3(1, 2, 3)", "MakeComponentId(7)", "Entity(nil)" })
        {
            SCOPED_TRACE(argument);
            // Text and script are new for each argument, so neither an error nor the global
            // "valid" of the round before can be mistaken for this one's.
            std::string errors;
            VQ::ScriptContext script;
            script.BindTo(&behavior);
            script.SetErrorHook([&errors](VQ::ScriptContext*, VQ::ScriptContext::ErrorType, const char* message) { errors += message; });
            script.Execute((std::string("valid = Entity(") + argument + "):IsValid()").c_str());
            VQ::ScriptDataContext dc;
            // Starts as true, the wrong answer, so the check below depends on the value really
            // read from the script.
            bool valid = true;
            ASSERT_TRUE(script.FindGlobal("valid", dc) && dc.ReadValue(0, valid)) << errors;
            dc.Reset();
            EXPECT_FALSE(valid);
            EXPECT_NE(errors.find("Invalid arguments passed to BehaviorEntity()."), std::string::npos) << errors;
            script.GarbageCollect();
        }
    }

    //! Does, from inside its Init, what it is told: destroy its entity through the entity's context, or take
    //! itself out of the entity and delete itself.
    class EndingInInit : public VQ::Component
    {
    public:
        VQ_COMPONENT(EndingInInit, "{7A3C2E51-9D4B-4F60-8E21-5B0C6D7E8F91}", VQ::Component)
        static void Reflect(VQ::ReflectContext*) {}
        // Nothing may follow the call to s_do: by the time it returns, the component may have been
        // deleted. An empty function is skipped, since calling one would throw.
        void Init() override
        {
            if (s_do)
            {
                s_do(*this);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        // Static because CreateComponent makes the object itself and Init runs before the test
        // gets hold of it. The instruction therefore has to be in place beforehand.
        static inline std::function<void(EndingInInit&)> s_do;
    };

    // Creating a component runs its Init on an initialised entity, and that Init may end the entity or the
    // component itself: the creation then gives back no id, and reads nothing of what is gone.
    TEST_F(BehaviorEntityTest, AComponentWhoseInitEndsItOrItsEntityIsCreatedWithoutAnId)
    {
        // Makes the type known for the length of this test and is released at its end, after the
        // last component of the type is gone.
        VQ::ComponentDescriptor* descriptor = EndingInInit::CreateDescriptor();
        const VqTest::ScopedFreedMemoryPoison poison;
        const struct
        {
            const char* m_name;
            std::function<void(EndingInInit&)> m_do;
        } rows[] = {
            { "the entity destroyed",
                [this](EndingInInit& component) { m_context.DestroyEntityById(component.GetEntityId()); } },
            { "the component deleted",
                [](EndingInInit& component)
                {
                    // Taken out of the entity before it is deleted, so the entity does not keep a
                    // pointer to a deleted component.
                    component.GetEntity()->RemoveComponent(&component);
                    delete &component;
                } },
        };
        // Each row gets an id of its own, 30 and then 31, so the second entity has nothing to do
        // with the destroyed first one.
        VQ::u64 id = 30;
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            BehaviorEntity entity = Game(id++, "ended");
            // Stopping puts the entity back in the initialized state, in which a component may be
            // added and has its Init run at once.
            entity.Deactivate();
            ASSERT_FALSE(entity.IsActivated());
            const std::size_t before = entity.GetComponents().size();
            EndingInInit::s_do = row.m_do;
            const VQ::ComponentConfig config;
            const BehaviorComponentId created = entity.CreateComponent(EndingInInit::RTTI_Type(), &config);
            // Cleared right after the creation, so a component made later does not repeat the
            // instruction. The first one also captures the fixture, which does not outlive the
            // test.
            EndingInInit::s_do = {};
            EXPECT_EQ(created, BehaviorComponentId()) << "the id of a component that is gone";
            // In the row where the entity is destroyed there is no component list left to look at.
            // Where it survives, the list must be as long as before, so the deleted component has
            // left no entry.
            if (entity.Exists())
            {
                EXPECT_EQ(entity.GetComponents().size(), before);
            }
        }
        descriptor->ReleaseDescriptor();
    }
} // namespace
