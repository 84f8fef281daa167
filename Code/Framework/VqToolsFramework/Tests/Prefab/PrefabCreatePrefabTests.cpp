/*
 * Turns selected entities and nested prefabs into a new prefab and checks that instances, template
 * DOMs, links, transforms and the undo stack agree afterwards. The fixture plays two outside
 * parts: it finds the common root from transform parents, and it acts as the ownership service
 * that builds the template and an instance "L" with container 600. On success the selection moves
 * from instance A into "L" and the change is one undo batch. On refusal, entities, nested prefabs,
 * parents and links must be back where they were, with nothing recorded. Some tests destroy part
 * of the selection in the middle of the call, from a parent change listener.
 */
#include "PrefabPublicHandlerTestWorld.h"

#include <Common/ParentChangeListener.h>
#include <Common/PoisonFreedMemory.h>

#include <VqFramework/Components/TransformComponent.h>

#include <VqCore/Component/TransformBus.h>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;
    using VqToolsFramework::EntityIdList;

    class PrefabCreatePrefabTest : public VqTest::PrefabPublicHandlerTestWorld
    {
    protected:
        // The base class goes first, and then the hooks of its host and services are replaced.
        void SetUp() override
        {
            PrefabPublicHandlerTestWorld::SetUp();
            // Entities share a root when they have one transform parent.
            m_host.m_findCommonRoot = [](const VqToolsFramework::EntityList& entities, VQ::EntityId& root, VqToolsFramework::EntityList* topLevel)
            {
                // Still invalid at the first entity, so comparing starts once a valid parent has
                // been seen. With 12 under 11 and 13 under 12, the second round compares 12 with
                // 11 and refuses, leaving root and topLevel unwritten.
                VQ::EntityId shared;
                for (VQ::Entity* entity : entities)
                {
                    VQ::EntityId parent;
                    VQ::TransformBus::EventResult(parent, entity->GetId(), &VQ::TransformInterface::GetParentId);
                    if (shared.IsValid() && parent != shared)
                    {
                        return false;
                    }
                    shared = parent;
                }
                // An empty list also gets here, and yields an invalid root together with true.
                root = shared;
                if (topLevel)
                {
                    *topLevel = entities;
                }
                return true;
            };
            // The ownership service builds the template and its instance from what it is given.
            m_services.m_createPrefab = [this](const VQStd::vector<VQ::Entity*>& entities, VQStd::vector<std::unique_ptr<Instance>>&& nested,
                                            VQ::IO::PathView path, InstanceOptionalReference parent) -> InstanceOptionalReference
            {
                const std::string source(path.Native());
                // As the prefab system does: a path that names a template already is refused.
                if (m_system.GetTemplateIdFromFilePath(path) != InvalidTemplateId)
                {
                    // Returned before anything is taken, so the entities and nested instances
                    // still belong to the caller.
                    return std::nullopt;
                }
                // The template starts with empty "Entities" and "Instances". Entries that a test
                // later finds there were written after this point.
                const TemplateId templateId = m_system.AddTemplate(VQ::IO::Path(path),
                    ParsePrefabDom((R"({"Source":")" + source + R"(","ContainerEntity":{},"Entities":{},"Instances":{}})").c_str()));
                // The fixed id lets tests name the container before it exists. The map keeps the
                // raw pointer, which stays valid when the unique_ptr moves into the instance, as
                // the entity itself does not move.
                auto container = std::make_unique<VQ::Entity>(VQ::EntityId(600), "Lamp");
                Place(*container, 0);
                m_app.m_entities[container->GetId()] = container.get();
                // It is built without a parent instance, and joins one in the AddInstance call at
                // the end.
                auto instance = std::make_unique<Instance>(std::move(container), std::nullopt, "L", EntityIdInstanceRelationship::Exclusive);
                instance->SetTemplateId(templateId);
                instance->SetTemplateSourcePath(VQ::IO::Path(path));
                for (VQ::Entity* entity : entities)
                {
                    // This takes ownership of a raw pointer, so the caller must have let go of the
                    // entity by now; two owners would delete it twice. No alias is given, hence
                    // tests count the entities of "L" and do not look for "Wall" in it.
                    instance->AddEntity(std::unique_ptr<VQ::Entity>(entity));
                }
                for (auto& child : nested)
                {
                    instance->AddInstance(std::move(child));
                }
                // The parent now owns the new instance, and the caller gets a reference to it.
                return parent->get().AddInstance(std::move(instance));
            };
        }
        // Same order as in the set-up, reversed: the world goes first and the descriptor of its
        // transform components last.
        void TearDown() override
        {
            PrefabPublicHandlerTestWorld::TearDown();
            m_transformDescriptor->ReleaseDescriptor();
        }
        void Place(VQ::Entity& entity, VQ::u64 parent, const VQ::Vector3& at = VQ::Vector3::CreateZero()) { VqTest::PlaceUnder(entity, parent, at); }
        // Makes an entity known in the three places that have to agree: the application's map, the
        // instance and the instance's template DOM. Without the DOM entry, checks that "Wall"
        // leaves the template or comes back to it would prove nothing. The alias doubles as the
        // entity's name, and the returned reference lives as long as the entity does.
        VQ::Entity& AddPlaced(Instance& instance, VQ::u64 id, const char* alias, VQ::u64 parent, const VQ::Vector3& at)
        {
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), alias);
            Place(*entity, parent, at);
            // Taken before the move below empties the pointer.
            VQ::Entity& raw = *entity;
            m_app.m_entities[raw.GetId()] = &raw;
            instance.AddEntity(std::move(entity), alias);
            PrefabDom& dom = m_system.FindTemplateDom(instance.GetTemplateId());
            // The alias is copied into the DOM's allocator, so the DOM does not depend on the
            // caller's string. An empty object is enough, as the tests look at which members
            // exist.
            dom["Entities"].AddMember(PrefabDomValue(alias, dom.GetAllocator()), PrefabDomValue(rapidjson::kObjectType), dom.GetAllocator());
            return raw;
        }
        void Focus(VQ::u64 entity) { m_handler->GetPrefabFocusHandler().FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(entity)); }

        VQ::ComponentDescriptor* m_transformDescriptor = VqFramework::TransformComponent::CreateDescriptor();
    };

    TEST_F(PrefabCreatePrefabTest, SelectedEntitiesBecomeANewPrefabWhoseContainerStandsWhereTheyWere)
    {
        Focus(11);
        // At the origin by default, which keeps the expected positions below it simple.
        Place(m_a->GetEntity("E")->get(), 10);
        // With the next entity this gives the container X (2 + 4) / 2 = 3, Y (0 + 2) / 2 = 1 and Z
        // min(1, 3) = 1, checked further down.
        AddPlaced(*m_a, 12, "Wall", 11, VQ::Vector3(2.0f, 0.0f, 1.0f));
        AddPlaced(*m_a, 13, "Door", 11, VQ::Vector3(4.0f, 2.0f, 3.0f));

        const CreatePrefabResult result = m_handler->CreatePrefabInMemory({ VQ::EntityId(12), VQ::EntityId(13) }, VQ::IO::PathView("Lamp.prefab"));
        ASSERT_TRUE(result.IsSuccess()) << result.GetError();
        const VQ::EntityId container = result.GetValue();
        EXPECT_EQ(container, VQ::EntityId(600));

        VQ::EntityId parent;
        VQ::TransformBus::EventResult(parent, container, &VQ::TransformInterface::GetParentId);
        EXPECT_EQ(parent, VQ::EntityId(11));
        VQ::Vector3 local;
        VQ::TransformBus::EventResult(local, container, &VQ::TransformInterface::GetLocalTranslation);
        EXPECT_EQ(local, VQ::Vector3(3.0f, 1.0f, 1.0f)) << "mean X and Y, lowest Z";
        // The variable still holds 11 from above, so an unanswered event would fail the comparison
        // and not slip through.
        VQ::TransformBus::EventResult(parent, VQ::EntityId(12), &VQ::TransformInterface::GetParentId);
        EXPECT_EQ(parent, container);

        // The move has to show in both views: the live instances, and the template DOMs they are
        // saved from.
        EXPECT_FALSE(m_a->GetEntity("Wall").has_value());
        ASSERT_TRUE(m_a->FindNestedInstance("L").has_value());
        const Instance& lamp = m_a->FindNestedInstance("L")->get();
        EXPECT_TRUE(m_system.FindLink(lamp.GetLinkId()));
        const PrefabDom& house = m_system.FindTemplateDom(m_a->GetTemplateId());
        EXPECT_FALSE(house["Entities"].HasMember("Wall"));
        EXPECT_TRUE(house["Instances"].HasMember("L"));
        // The service made this template without entities, so both entries came from the steps
        // after it.
        EXPECT_EQ(m_system.FindTemplateDom(lamp.GetTemplateId())["Entities"].MemberCount(), 2u);

        const auto* batch = m_host.m_stack.GetTop();
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(batch->GetName(), "Create Prefab");
        // Comparing the whole list pins the order of the steps as well as their number.
        std::vector<std::string> names;
        for (const auto* child : batch->GetChildren())
        {
            names.emplace_back(child->GetName().c_str());
        }
        EXPECT_EQ(names, (std::vector<std::string>{ "Undo Removing Entity DOMs", "Create Link", "Undo Updating Entity", "Select Prefab Container Entity" }));
        EXPECT_EQ(m_host.m_selection, EntityIdList{ container });

        // One Undo reverts the batch. The DOM is fetched again because its content has changed.
        m_host.Undo();
        EXPECT_TRUE(m_system.FindTemplateDom(m_a->GetTemplateId())["Entities"].HasMember("Wall"));
        EXPECT_FALSE(m_system.FindTemplateDom(m_a->GetTemplateId())["Instances"].HasMember("L"));
    }

    TEST_F(PrefabCreatePrefabTest, RefusalsRecordNothing)
    {
        Focus(11);
        AddPlaced(*m_a, 12, "Wall", 11, VQ::Vector3::CreateZero());
        // Placed under 12 and not 11, so the two selected entities have the different parents 11
        // and 12.
        AddPlaced(*m_a, 13, "Door", 12, VQ::Vector3::CreateZero());
        EXPECT_EQ(m_handler->CreatePrefabInMemory({ VQ::EntityId(12), VQ::EntityId(13) }, VQ::IO::PathView("Lamp.prefab")).GetError(),
            "Failed to create a prefab: Provided entities do not share a common root.");
        // 22 belongs to B while A is focused, so taking it into a new prefab would be an edit of a
        // nested prefab.
        AddPlaced(*m_b, 22, "Seat", 21, VQ::Vector3::CreateZero());
        EXPECT_EQ(m_handler->CreatePrefabInMemory({ VQ::EntityId(22) }, VQ::IO::PathView("Lamp.prefab")).GetError(),
            "Creating prefab as an override edit is currently not supported.\nTo perform a prefab edit, please first enter Prefab Edit Mode on the "
            "direct owning prefab.");
        // Covers both refusals above.
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 0u);

        // Cleared so that front() below is the first warning of this very call.
        m_trace.Clear();
        EXPECT_FALSE(m_handler->CreatePrefabInDisk({}, VQ::IO::PathView("Lamp.prefab")).IsSuccess());
        EXPECT_EQ(m_trace.Warnings().front(), "Prefab: This function is marked for deprecation. Please use CreatePrefabAndSaveToDisk instead.");
    }

    // One moment at which the second selected entity is destroyed, named by the parent that the
    // first one is just getting.
    struct DestroyedDuringParenting
    {
        // Becomes part of the test name, so it may hold only letters, digits and underscores.
        const char* m_label;
        // An invalid id means the moment when the first entity leaves the common root.
        VQ::EntityId m_destroyWhenParentBecomes;
        // Whether the ownership service refuses, which sends the entities back to their old
        // parent.
        bool m_refused;
    };
    // GoogleTest finds this by argument type and prints the label, where it would otherwise dump
    // the raw bytes of the struct.
    void PrintTo(const DestroyedDuringParenting& c, std::ostream* out) { *out << c.m_label; }
    class PrefabCreatePrefabDestroyTest
        : public PrefabCreatePrefabTest
        , public ::testing::WithParamInterface<DestroyedDuringParenting>
    {
    };

    // Each parent change of the first entity runs its listeners, which may destroy a later entity of the selection:
    // as it leaves the common root, as it joins the new container, or as it goes back after a refusal. The rest
    // carry on, and the gone one is neither reached nor stored.
    TEST_P(PrefabCreatePrefabDestroyTest, AnEntityDestroyedByAParentChangeListenerIsLeftOut)
    {
        const DestroyedDuringParenting& c = GetParam();
        // Declared first so that it is in force for everything the listener frees below.
        const VqTest::ScopedFreedMemoryPoison poison;
        Focus(11);
        Place(m_a->GetEntity("E")->get(), 10);
        // Three entities are needed: the first sets off the listener, the second is destroyed, and
        // the third shows that the loop went on past the gap.
        AddPlaced(*m_a, 12, "Wall", 11, VQ::Vector3::CreateZero());
        AddPlaced(*m_a, 13, "Door", 11, VQ::Vector3::CreateZero());
        AddPlaced(*m_a, 14, "Roof", 11, VQ::Vector3::CreateZero());
        if (c.m_refused)
        {
            // Replaces the service of the fixture; the generic parameters accept its whole
            // argument list without using it.
            m_services.m_createPrefab = [](auto&&...) -> InstanceOptionalReference { return std::nullopt; };
        }
        VqTest::ParentChangeListener listener(VQ::EntityId(12),
            [&](VQ::EntityId, VQ::EntityId newParent)
            {
                // The second condition makes the listener act once, even if the first entity gets
                // the same parent again.
                if (newParent != c.m_destroyWhenParentBecomes || !m_app.m_entities.count(VQ::EntityId(13)))
                {
                    return;
                }
                // Looked up at this moment because the owner depends on the case: once the
                // container 600 is being joined, the service has already moved 13 into the new
                // instance.
                InstanceOptionalReference owner = VQ::Interface<InstanceEntityMapperInterface>::Get()->FindOwningInstance(VQ::EntityId(13));
                ASSERT_TRUE(owner.has_value());
                // The map entry goes before the entity does, so the application never hands out a
                // pointer to a destroyed entity.
                m_app.m_entities.erase(VQ::EntityId(13));
                // DetachEntity hands over ownership, and reset() destroys the entity right here,
                // while the handler is still in the middle of its parent changes.
                owner->get().DetachEntity(VQ::EntityId(13)).reset();
            });

        const CreatePrefabResult result =
            m_handler->CreatePrefabInMemory({ VQ::EntityId(12), VQ::EntityId(13), VQ::EntityId(14) }, VQ::IO::PathView("Lamp.prefab"));

        EXPECT_EQ(m_app.m_entities.count(VQ::EntityId(13)), 0u) << "the listener ran";
        // The error is read just for a failed result, as a successful one has none to give.
        ASSERT_EQ(result.IsSuccess(), !c.m_refused) << (result.IsSuccess() ? "" : result.GetError());
        const VQ::EntityId expectedParent = c.m_refused ? VQ::EntityId(11) : VQ::EntityId(600);
        for (VQ::u64 kept : { 12u, 14u })
        {
            VQ::EntityId parent;
            VQ::TransformBus::EventResult(parent, VQ::EntityId(kept), &VQ::TransformInterface::GetParentId);
            EXPECT_EQ(parent, expectedParent) << kept;
        }
        // After a refusal the survivors must be back in A under their aliases, and there is no new
        // prefab to look at.
        if (c.m_refused)
        {
            EXPECT_TRUE(m_a->GetEntity("Wall").has_value());
            EXPECT_TRUE(m_a->GetEntity("Roof").has_value());
            return;
        }
        ASSERT_TRUE(m_a->FindNestedInstance("L").has_value());
        const Instance& lamp = m_a->FindNestedInstance("L")->get();
        // Three were selected and one destroyed, so two remain, in the instance as well as in its
        // template.
        EXPECT_EQ(lamp.GetEntityAliasCount(), 2u);
        EXPECT_EQ(m_system.FindTemplateDom(lamp.GetTemplateId())["Entities"].MemberCount(), 2u);
    }

    // Leaving the common root runs the first entity's listeners; one destroys a nested prefab selected beside it.
    // The entity becomes the new prefab, and the gone prefab is neither moved, unlinked nor stored.
    TEST_F(PrefabCreatePrefabTest, ANestedPrefabDestroyedByAParentChangeListenerIsLeftOut)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        Focus(11);
        Place(m_a->GetEntity("E")->get(), 10);
        // Puts the container of B beside "Wall", so that 12 and 20 share the root 11.
        Place(m_b->GetContainerEntity()->get(), 11);
        AddPlaced(*m_a, 12, "Wall", 11, VQ::Vector3::CreateZero());
        bool destroyed = false;
        VqTest::ParentChangeListener listener(VQ::EntityId(12),
            [&](VQ::EntityId, VQ::EntityId newParent)
            {
                // An invalid new parent marks the step out of the common root. The flag keeps a
                // second such change from detaching B again.
                if (newParent.IsValid() || destroyed)
                {
                    return;
                }
                destroyed = true;
                // These entities die together with B, so their map entries are erased before the
                // instance is.
                for (VQ::u64 id : { 20u, 21u, 30u, 31u })
                {
                    m_app.m_entities.erase(VQ::EntityId(id));
                }
                m_a->DetachNestedInstance("B").reset();
            });

        const CreatePrefabResult result = m_handler->CreatePrefabInMemory({ VQ::EntityId(12), VQ::EntityId(20) }, VQ::IO::PathView("Lamp.prefab"));

        // Checked first, because without the destruction the rest would test an ordinary creation.
        ASSERT_TRUE(destroyed) << "the listener ran";
        ASSERT_TRUE(result.IsSuccess()) << result.GetError();
        VQ::EntityId parent;
        VQ::TransformBus::EventResult(parent, VQ::EntityId(12), &VQ::TransformInterface::GetParentId);
        EXPECT_EQ(parent, VQ::EntityId(600));
        ASSERT_TRUE(m_a->FindNestedInstance("L").has_value());
        const Instance& lamp = m_a->FindNestedInstance("L")->get();
        EXPECT_TRUE(lamp.GetNestedInstancesMap().empty());
        // Just "Wall" is left of the selection.
        EXPECT_EQ(lamp.GetEntityAliasCount(), 1u);
        EXPECT_TRUE(m_system.FindTemplateDom(lamp.GetTemplateId())["Instances"].ObjectEmpty());
        // The steps expected are the same four as for a selection made of entities alone.
        std::vector<std::string> names;
        for (const auto* child : m_host.m_stack.GetTop()->GetChildren())
        {
            names.emplace_back(child->GetName().c_str());
        }
        EXPECT_EQ(names, (std::vector<std::string>{ "Undo Removing Entity DOMs", "Create Link", "Undo Updating Entity", "Select Prefab Container Entity" }))
            << "no link of the gone prefab is removed";
        // The message is evaluated only when the check fails, and then the list has a front
        // element.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    // The three moments in the order they can occur. Parent 11 needs the refusal: the entities
    // start under it before the listener exists, so it turns up as a new parent only on the way
    // back. The last argument turns the label into the test's name.
    INSTANTIATE_TEST_SUITE_P(ParentChanges, PrefabCreatePrefabDestroyTest,
        ::testing::Values(DestroyedDuringParenting{ "LeavingTheRoot", VQ::EntityId(), false },
            DestroyedDuringParenting{ "JoiningTheContainer", VQ::EntityId(600), false },
            DestroyedDuringParenting{ "GoingBackAfterARefusal", VQ::EntityId(11), true }),
        [](const ::testing::TestParamInfo<DestroyedDuringParenting>& info) { return std::string(info.param.m_label); });

    TEST_F(PrefabCreatePrefabTest, ARefusalKnownBeforehandLeavesTheEntitiesWhereTheyWere)
    {
        struct Case
        {
            const char* m_label;
            // Takes the ownership service away for the length of the call.
            bool m_withoutOwnership;
            // Registers a template under the requested path beforehand.
            bool m_pathInUse;
            const char* m_error;
        };
        const Case cases[] = {
            { "no ownership service", true, false,
                "Could not create a new prefab out of the entities provided - internal error (PrefabEditorEntityOwnershipInterface unavailable)." },
            { "path of another prefab", false, true,
                "Failed to create a prefab: the file path Lamp.prefab is already used by another prefab." },
        };
        Focus(11);
        Place(m_a->GetEntity("E")->get(), 10);
        AddPlaced(*m_a, 12, "Wall", 11, VQ::Vector3(2.0f, 0.0f, 1.0f));
        for (const Case& c : cases)
        {
            if (c.m_pathInUse && m_system.GetTemplateIdFromFilePath(VQ::IO::PathView("Lamp.prefab")) == InvalidTemplateId)
            {
                // This template stays registered for the rest of the test, so a case added after
                // this one would find the path taken too.
                m_system.AddTemplate(VQ::IO::Path("Lamp.prefab"), ParsePrefabDom(R"({"Source":"Lamp.prefab","Entities":{},"Instances":{}})"));
            }
            if (c.m_withoutOwnership)
            {
                // Withdrawn right around the call and registered again straight after it, so the
                // next case and the tear-down find the service in place.
                VQ::Interface<VqToolsFramework::PrefabEditorEntityOwnershipInterface>::Unregister(&m_services);
            }
            const CreatePrefabResult result = m_handler->CreatePrefabInMemory({ VQ::EntityId(12) }, VQ::IO::PathView("Lamp.prefab"));
            if (c.m_withoutOwnership)
            {
                VQ::Interface<VqToolsFramework::PrefabEditorEntityOwnershipInterface>::Register(&m_services);
            }

            EXPECT_EQ(result.GetError(), c.m_error) << c.m_label;
            // Nothing was taken out of the prefab that owned the entity, and nothing was recorded.
            ASSERT_TRUE(m_a->GetEntity("Wall").has_value()) << c.m_label;
            // The same object is expected and not an equal one: the entity must not have been
            // destroyed and made anew.
            EXPECT_EQ(&m_a->GetEntity("Wall")->get(), m_app.m_entities[VQ::EntityId(12)]) << c.m_label;
            EXPECT_TRUE(m_system.FindTemplateDom(m_a->GetTemplateId())["Entities"].HasMember("Wall")) << c.m_label;
            VQ::EntityId parent;
            VQ::TransformBus::EventResult(parent, VQ::EntityId(12), &VQ::TransformInterface::GetParentId);
            EXPECT_EQ(parent, VQ::EntityId(11)) << c.m_label;
            EXPECT_EQ(m_host.m_stack.GetRootCount(), 0u) << c.m_label;
        }
    }

    TEST_F(PrefabCreatePrefabTest, ARefusingOwnershipServiceLeavesEntitiesAndNestedPrefabsWhereTheyWere)
    {
        Focus(11);
        Place(m_a->GetEntity("E")->get(), 10);
        Place(m_b->GetContainerEntity()->get(), 11);
        AddPlaced(*m_a, 12, "Wall", 11, VQ::Vector3(2.0f, 0.0f, 1.0f));
        // Link id and address are kept from before the calls, to show later that B itself came
        // back, still with its old link.
        const LinkId carLink = m_b->GetLinkId();
        Instance* const car = m_b;
        using CreatePrefab = decltype(m_services.m_createPrefab);
        // A copy is needed because the loop overwrites the member. The second case and the final
        // retry both run this original service.
        const CreatePrefab makes = m_services.m_createPrefab;
        struct Case
        {
            const char* m_what;
            CreatePrefab m_service;
            const char* m_error;
        };
        const Case cases[] = {
            // As the prefab system does when it cannot make the template: it refuses and takes nothing.
            { "the service refuses",
                [](const VQStd::vector<VQ::Entity*>&, VQStd::vector<std::unique_ptr<Instance>>&&, VQ::IO::PathView,
                    InstanceOptionalReference) -> InstanceOptionalReference { return std::nullopt; },
                "Could not create a new prefab out of the entities provided - internal error (A null instance is returned)." },
            // The prefab is made and takes everything, but its container is not among the application's entities.
            { "the prefab made has no container entity",
                [this, makes](const VQStd::vector<VQ::Entity*>& entities, VQStd::vector<std::unique_ptr<Instance>>&& nested, VQ::IO::PathView path,
                    InstanceOptionalReference parent)
                {
                    // By the time this returns, the entities and nested instances belong to the
                    // new prefab, so a refusal after it has to take them out again.
                    InstanceOptionalReference made = makes(entities, std::move(nested), path, parent);
                    // The instance still owns its container, but looking up 600 in the application
                    // now fails, which is how the handler comes to refuse.
                    m_app.m_entities.erase(VQ::EntityId(600));
                    return made;
                },
                "Could not create a new prefab out of the entities provided - internal error (no container entity)." },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            m_services.m_createPrefab = c.m_service;
            const CreatePrefabResult result = m_handler->CreatePrefabInMemory({ VQ::EntityId(12), VQ::EntityId(20) }, VQ::IO::PathView("Lamp.prefab"));

            EXPECT_EQ(result.GetError(), c.m_error);
            ASSERT_TRUE(m_a->GetEntity("Wall").has_value());
            // Pointer equality shows that the entity was handed back and not rebuilt; the same
            // goes for B below.
            EXPECT_EQ(&m_a->GetEntity("Wall")->get(), m_app.m_entities[VQ::EntityId(12)]);
            ASSERT_TRUE(m_a->FindNestedInstance("B").has_value());
            EXPECT_EQ(&m_a->FindNestedInstance("B")->get(), car);
            EXPECT_FALSE(m_a->FindNestedInstance("L").has_value()) << "the new prefab is undone";
            // Moving B into another prefab would need a different link, so an unchanged id that
            // still resolves means the old link is in force.
            EXPECT_EQ(car->GetLinkId(), carLink);
            EXPECT_TRUE(m_system.FindLink(carLink));
            const PrefabDom& house = m_system.FindTemplateDom(m_a->GetTemplateId());
            EXPECT_TRUE(house["Entities"].HasMember("Wall"));
            EXPECT_TRUE(house["Instances"].HasMember("B"));
            // This matters most in the second case, where the service did add a template. Left
            // behind, it would make the service refuse the retry below for a path in use.
            EXPECT_EQ(m_system.GetTemplateIdFromFilePath(VQ::IO::PathView("Lamp.prefab")), InvalidTemplateId) << "its path is free again";
            // 12 is a plain entity and 20 the container of a nested prefab, and both must be back
            // under 11.
            for (const VQ::u64 id : { 12u, 20u })
            {
                VQ::EntityId parent;
                VQ::TransformBus::EventResult(parent, VQ::EntityId(id), &VQ::TransformInterface::GetParentId);
                EXPECT_EQ(parent, VQ::EntityId(11)) << id;
            }
            EXPECT_EQ(m_host.m_stack.GetRootCount(), 0u);
        }

        // Nothing is left in the way of the next try.
        m_services.m_createPrefab = makes;
        // Same selection and same path as in the failed calls, now with the working service. The
        // single undo root below is this creation, as the failures recorded none.
        const CreatePrefabResult retried = m_handler->CreatePrefabInMemory({ VQ::EntityId(12), VQ::EntityId(20) }, VQ::IO::PathView("Lamp.prefab"));
        ASSERT_TRUE(retried.IsSuccess()) << retried.GetError();
        EXPECT_EQ(m_host.m_stack.GetRootCount(), 1u);
    }

    TEST_F(PrefabCreatePrefabTest, SavingToDiskWantsAnAbsolutePathAndKeepsThePrefabInMemoryWhenTheSaveFails)
    {
        Focus(11);
        Place(m_a->GetEntity("E")->get(), 10);
        AddPlaced(*m_a, 12, "Wall", 11, VQ::Vector3::CreateZero());
        // The save fails after the prefab has been created, so the call reports an error while the
        // prefab exists.
        m_loader.m_succeeds = false;
        // Cleared so that the exact list of asserts below holds those of this call alone.
        m_trace.Clear();
        // The relative path raises the assert but does not stop the call, which goes on to create
        // the prefab and to try the save.
        const CreatePrefabResult result = m_handler->CreatePrefabAndSaveToDisk({ VQ::EntityId(12) }, VQ::IO::PathView("Lamp.prefab"));
        // The text is compared exactly, including the space at its end.
        EXPECT_EQ(result.GetError(), "CreatePrefabAndSaveToDisk - Could not save the newly created prefab to file path Lamp.prefab - internal error ");
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "CreatePrefabAndSaveToDisk requires an absolute file path." });
        EXPECT_TRUE(m_a->FindNestedInstance("L").has_value()) << "the prefab stays created in memory";
    }

    // Calls a static function of the handler, so there is no prefab world here, and the name
    // dictionary and transform descriptor are set up by hand.
    TEST(PrefabContainerTransform, TheContainerTakesOneEntitysPlaceOrTheMeanOfMany)
    {
        // Declared first and therefore destroyed last, after the entities that are local to this
        // test.
        VqTest::NameDictionaryScope names;
        VQ::ComponentDescriptor* descriptor = VqFramework::TransformComponent::CreateDescriptor();
        auto make = [](VQ::u64 id, const VQ::Vector3& at)
        {
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), "e");
            VqTest::PlaceUnder(*entity, 0, at);
            return entity;
        };
        auto a = make(1, VQ::Vector3(1.0f, 2.0f, 5.0f));
        auto b = make(2, VQ::Vector3(3.0f, 6.0f, -1.0f));
        // Has no transform component, so it must neither add to the mean nor break the loop.
        VQ::Entity bare(VQ::EntityId(3), "no transform");

        // Values that no case below produces, so an empty list can be seen to leave them alone.
        VQ::Vector3 translation = VQ::Vector3(9.0f, 9.0f, 9.0f);
        VQ::Quaternion rotation = VQ::Quaternion::CreateIdentity();
        PrefabPublicHandler::GenerateContainerEntityTransform({}, translation, rotation);
        EXPECT_EQ(translation, VQ::Vector3(9.0f, 9.0f, 9.0f)) << "nothing to place by";
        // A single entity passes on its position as it is, with its Z of 5.
        PrefabPublicHandler::GenerateContainerEntityTransform({ a.get() }, translation, rotation);
        EXPECT_EQ(translation, VQ::Vector3(1.0f, 2.0f, 5.0f));
        EXPECT_EQ(rotation, VQ::Quaternion::CreateIdentity());
        PrefabPublicHandler::GenerateContainerEntityTransform({ a.get(), &bare, b.get() }, translation, rotation);
        // Two entities count and not three: X (1 + 3) / 2 = 2, Y (2 + 6) / 2 = 4, and Z is the
        // lower of 5 and -1. Had the bare one counted as well, X would be 4 / 3.
        EXPECT_EQ(translation, VQ::Vector3(2.0f, 4.0f, -1.0f));
        EXPECT_EQ(rotation, VQ::Quaternion::CreateIdentity()) << "a rotation of four zeros is none";
        // What is put under the container must keep its place there.
        const VQ::Transform container = VQ::Transform::CreateFromQuaternionAndTranslation(rotation, translation);
        // With the container at (2, 4, -1) and no rotation, this point is (-1, -2, 6) inside it,
        // and transforming that back gives (1, 2, 5). A rotation of four zeros would not survive
        // this round trip.
        const VQ::Vector3 placed(1.0f, 2.0f, 5.0f);
        EXPECT_EQ(container.TransformPoint(container.GetInverse().TransformPoint(placed)), placed);
        // The entities with transform components are destroyed by hand, since they would otherwise
        // outlive the descriptor released below.
        a.reset();
        b.reset();
        descriptor->ReleaseDescriptor();
    }
} // namespace
