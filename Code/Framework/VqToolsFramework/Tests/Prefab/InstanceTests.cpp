/*
 * Drives prefab instances and the two mappers through their public calls, then checks return
 * values, who owns an id, and the warnings and asserts recorded on the way. The fixture holds the
 * mappers, the update executor and a recording trace, and the tests create instances that register
 * with those mappers as they gain entities or template ids. The early tests cover single
 * operations. The later ones pass callbacks, event listeners or assertion handlers that change the
 * instance, or destroy it, while one of its own methods is still running. Those compare what was
 * visited with what the instance held at the start, less what the reaction took away before its
 * turn.
 */
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapper.h>
#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutor.h>
#include <VqToolsFramework/Prefab/Instance/TemplateInstanceMapper.h>

#include "PrefabTestDom.h"

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>

#include <VqCore/Component/EntityBus.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Utils/TypeHash.h>

#include <rapidjson/pointer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VqToolsFramework::Prefab;

    // Everything a test's instances reach lives in this fixture, so instances made inside a test
    // body, or held by a derived fixture, are gone before any of it is torn down.
    class PrefabInstanceTest : public ::testing::Test
    {
    protected:
        // Instances leaving a template drop out of the update queue, which must exist.
        PrefabInstanceTest() { VQ::Interface<InstanceUpdateExecutorInterface>::Register(&m_executor); }
        // The destructor body runs before the members are destroyed, so the interface stops
        // pointing at m_executor while the executor still exists.
        ~PrefabInstanceTest() override { VQ::Interface<InstanceUpdateExecutorInterface>::Unregister(&m_executor); }

        // Turns the optional reference of a lookup into a plain pointer, so that a test can
        // compare it with an instance's address, or with nullptr for an id that nobody owns. It
        // reads the mapper alone: an entity held by a shared instance also gives nullptr.
        Instance* Owner(const VQ::EntityId& id)
        {
            InstanceOptionalReference owner = m_entityMapper.FindOwningInstance(id);
            return owner ? &owner->get() : nullptr;
        }

        // Declared first, so it is built before the executor and the mappers and destroyed after
        // them.
        VqTest::RecordingTrace m_trace;
        InstanceUpdateExecutor m_executor;
        InstanceEntityMapper m_entityMapper;
        TemplateInstanceMapper m_templateMapper;
    };

    // Covers both mappers used directly, without an instance doing the registering. Each refusal
    // comes back as false, and some of them are reported as well.
    TEST_F(PrefabInstanceTest, MappersRefuseDoubleRegistration)
    {
        Instance instance("Root");
        instance.SetTemplateSourcePath(VQ::IO::Path("Prefabs/a.prefab"));
        const VQ::EntityId id(1234);
        EXPECT_TRUE(m_entityMapper.RegisterEntityToInstance(id, instance));
        // The second registration is refused even though it names the same instance, so a caller
        // cannot treat registering as something to repeat freely.
        EXPECT_FALSE(m_entityMapper.RegisterEntityToInstance(id, instance));
        // Comparing the whole list, not searching it, also proves that the first, successful
        // registration warned about nothing.
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{
            "Prefab: Entity with id '1234' is already registered to an instance whose source path is 'Prefabs/a.prefab'." });
        EXPECT_TRUE(m_entityMapper.UnregisterEntity(id));
        EXPECT_EQ(Owner(id), nullptr);
        // Removing an id that is no longer registered is reported through the return value, so a
        // caller can tell whether it was the one that removed it.
        EXPECT_FALSE(m_entityMapper.UnregisterEntity(id));

        EXPECT_FALSE(m_templateMapper.RegisterInstanceToTemplate(instance)) << "no template id yet";
        // Template 4 is not registered yet, so the registration that SetTemplateId attempts fails
        // and asserts. The instance keeps the id all the same: once the template is known, the
        // explicit registration below succeeds without setting it again.
        instance.SetTemplateId(4);
        EXPECT_TRUE(m_trace.HasAssert("Prefab - Failed to register Instance to its Template with Id '4'. This Instance is likely already registered."));
        EXPECT_TRUE(m_templateMapper.RegisterTemplate(4));
        EXPECT_TRUE(m_templateMapper.RegisterInstanceToTemplate(instance));
        // The set already contains the instance. The refusal must leave it there once, as the
        // count on the next line shows.
        EXPECT_FALSE(m_templateMapper.RegisterInstanceToTemplate(instance));
        EXPECT_EQ(m_templateMapper.FindInstancesOwnedByTemplate(4)->get().count(&instance), 1u);
        EXPECT_FALSE(m_templateMapper.RegisterTemplate(4));
        // The template can go while the instance is still in its set. Afterwards the lookup gives
        // no set at all, which is different from the empty set of a template that is registered
        // but unused.
        EXPECT_TRUE(m_templateMapper.UnregisterTemplate(4));
        EXPECT_FALSE(m_templateMapper.FindInstancesOwnedByTemplate(4).has_value());
        EXPECT_FALSE(m_templateMapper.UnregisterTemplate(4));
        // The total covers the whole test, so a refusal above that starts or stops asserting
        // changes it even where its return value stays the same.
        EXPECT_EQ(m_trace.Asserts().size(), 3u);
    }

    //! A trace whose warnings and asserts run a question, as a panel that looks up what a report names would.
    class AskingTrace : public VQ::Debug::ITrace
    {
    public:
        // Both overrides ignore the message and its arguments. What matters is that the report
        // happened, and whether the mappers can be queried while it is being made.
        void Assert(const char*, int, const char*, const char*, ...) override { Ask(); }
        void Warning(const char*, int, const char*, const char*, const char*, ...) override { Ask(); }

        // Must be set before the first report: Ask calls it without checking, and calling an empty
        // std::function throws.
        std::function<void()> m_question;
        // The two counters are plain integers because Ask changes them on the reporting thread
        // alone. The question it sends to another thread does not touch them.
        int m_reports = 0;
        int m_answeredInTime = 0;

    private:
        void Ask()
        {
            // Counted before anything else, so a report whose question gets no timely answer is
            // still seen. The test then finds m_reports at 1 and m_answeredInTime at 0.
            ++m_reports;
            // Asked from another thread first: a question from this thread would never return while the
            // mapper still holds its lock. An answer that is late is waited for when the trace goes, after
            // the report has returned and the mapper has let go.
            m_answers.push_back(std::async(std::launch::async, m_question));
            // The wait is bounded so that a mapper still holding its lock makes the test fail
            // after two seconds, where an unbounded wait would hang it.
            if (m_answers.back().wait_for(std::chrono::seconds(2)) == std::future_status::ready)
            {
                ++m_answeredInTime;
                // Reached only after the other thread got its answer, which shows that the lock is
                // free. Asking here first could block this thread on a lock that it holds itself.
                m_question(); // and from inside the report itself
            }
        }

        // Futures from std::async wait in their destructor. Kept in a local variable, a late one
        // would block at the end of Ask, while the reporting mapper might still hold the lock the
        // question needs. Kept here, it waits when the trace is destroyed.
        std::vector<std::future<void>> m_answers;
    };

    // Provokes one report from each refused call and checks that both mappers can be queried
    // during it, from another thread and from the reporting one. A mapper that reported under its
    // lock would fail on m_answeredInTime.
    TEST_F(PrefabInstanceTest, AReportOfAMapperMayAskTheMappersAgain)
    {
        Instance instance("Root");
        instance.SetTemplateSourcePath(VQ::IO::Path("Prefabs/a.prefab"));
        const VQ::EntityId id(77);
        ASSERT_TRUE(m_entityMapper.RegisterEntityToInstance(id, instance));
        ASSERT_TRUE(m_templateMapper.RegisterTemplate(5));
        // Atomic because the question increments them from the std::async thread as well as from
        // the reporting thread.
        std::atomic<int> owners{ 0 };
        std::atomic<int> templates{ 0 };
        struct Case
        {
            const char* m_name;
            std::function<void()> m_report;
        };
        // Each row makes one refused call that reports exactly once. None of them changes what the
        // mappers hold, so the rows do not depend on their order and the question has the same
        // right answer in each.
        const Case cases[] = {
            { "an entity registered twice", [&] { EXPECT_FALSE(m_entityMapper.RegisterEntityToInstance(id, instance)); } },
            { "a template registered twice", [&] { EXPECT_FALSE(m_templateMapper.RegisterTemplate(5)); } },
            { "an unknown template unregistered", [&] { EXPECT_FALSE(m_templateMapper.UnregisterTemplate(6)); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            owners = 0;
            templates = 0;
            {
                // The inner block ends the trace's life before the totals are read. Its destructor
                // waits for any late answer, so no other thread is still counting when owners and
                // templates are compared.
                AskingTrace trace;
                trace.m_question = [&]
                {
                    // Both mappers are asked whichever one is reporting, so a lock shared by the
                    // two or held by either would show. Each run adds one to each total when the
                    // answers are right.
                    owners += Owner(id) == &instance ? 1 : 0;
                    templates += m_templateMapper.FindInstancesOwnedByTemplate(5).has_value() ? 1 : 0;
                };
                c.m_report();
                EXPECT_EQ(trace.m_reports, 1);
                // This is the check that detects a held lock. The totals below would still gain
                // one from a late answer, because the trace waits for it on destruction.
                EXPECT_EQ(trace.m_answeredInTime, 1) << "the mapper held its lock while it reported";
            }
            // Two means one answer from the std::async thread and one from inside the report. A
            // late first answer would leave the total at 1, because Ask then skips its own call.
            EXPECT_EQ(owners.load(), 2) << "asked from another thread and from the report";
            EXPECT_EQ(templates.load(), 2);
        }
        EXPECT_TRUE(m_templateMapper.UnregisterTemplate(5));
        // Id 77 was given to the mapper directly and no entity with it was added to the instance,
        // so the test takes it out by hand before the instance goes.
        EXPECT_TRUE(m_entityMapper.UnregisterEntity(id));
    }

    // No call here registers the instance explicitly. Setting the id is enough to move it, and
    // destroying it is enough to take it out.
    TEST_F(PrefabInstanceTest, TemplateIdMovesTheInstanceBetweenLiveSets)
    {
        m_templateMapper.RegisterTemplate(1);
        m_templateMapper.RegisterTemplate(2);
        {
            Instance instance;
            instance.SetTemplateId(1);
            // The instance joins the set of template 1 with the line above, then leaves it for the
            // set of template 2. An instance left behind in the first set would become a dangling
            // pointer there after the block ends.
            instance.SetTemplateId(2);
            EXPECT_TRUE(m_templateMapper.FindInstancesOwnedByTemplate(1)->get().empty());
            EXPECT_EQ(m_templateMapper.FindInstancesOwnedByTemplate(2)->get().size(), 1u);
        }
        // Template 2 is still registered, so the lookup has a value and can be dereferenced. The
        // set itself must have lost the pointer to the destroyed instance.
        EXPECT_TRUE(m_templateMapper.FindInstancesOwnedByTemplate(2)->get().empty()) << "a destroyed instance leaves its template's set";
    }

    // The numbers differ from run to run, so the test fixes the form of an alias and the fact that
    // two calls give different ones, not a particular value.
    TEST_F(PrefabInstanceTest, GeneratedAliasesCarryAFreshEntityId)
    {
        // regex_match needs the whole string to fit, so a prefix or suffix around the bracketed
        // digits fails the test as well.
        const std::regex instanceForm(R"(Instance_\[\d+\])");
        const std::regex entityForm(R"(Entity_\[\d+\])");
        const std::string first(Instance::GenerateInstanceAlias().c_str());
        EXPECT_TRUE(std::regex_match(first, instanceForm)) << first;
        EXPECT_TRUE(std::regex_match(std::string(Instance::GenerateEntityAlias().c_str()), entityForm));
        EXPECT_NE(first, std::string(Instance::GenerateInstanceAlias().c_str()));
    }

    // Follows a nested instance from its creation through its container id, its registration and
    // its path to being detached again.
    TEST_F(PrefabInstanceTest, NestedContainerIdsFollowFromTheAliasPath)
    {
        Instance root("Root");
        EXPECT_EQ(std::as_const(root).GetEntityAlias(root.GetContainerEntityId()), "ContainerEntity");
        EXPECT_EQ(Owner(root.GetContainerEntityId()), &root);

        // The child is built with its parent and alias already given, so the path that its
        // container id comes from starts at the root.
        Instance& child = root.AddInstance(std::make_unique<Instance>(root, "Wheel"));
        const std::string path = "Root/Wheel/ContainerEntity";
        // The expected id is worked out independently: the bytes of "Root/Wheel/ContainerEntity",
        // without the terminating zero, hashed with a fixed seed. A change to the separator, to
        // the container's alias or to the seed gives nested containers other ids and fails here.
        const VQ::EntityId expected(static_cast<VQ::u64>(
            VQ::TypeHash64(reinterpret_cast<const VQ::u8*>(path.data()), path.size(), VQ::HashValue64(5915587277ull))));
        EXPECT_EQ(child.GetContainerEntityId(), expected);
        EXPECT_EQ(child.GetAbsoluteInstanceAliasPath().Native(), "Root/Wheel");
        EXPECT_TRUE(child.IsParentInstance(root));
        EXPECT_EQ(Owner(expected), &child);

        // A second nested instance under a taken alias is renamed.
        Instance& second = root.AddInstance(std::make_unique<Instance>("Wheel"));
        EXPECT_NE(second.GetInstanceAlias(), "Wheel");
        // Both instances are kept. The clash is settled by renaming the newcomer, not by replacing
        // or refusing one of them.
        EXPECT_EQ(root.GetNestedInstancesMap().size(), 2u);

        // The plain alias still belongs to the first child, so that is the one taken out. It comes
        // back owned by the caller and without a parent.
        std::unique_ptr<Instance> detached = root.DetachNestedInstance("Wheel");
        ASSERT_NE(detached, nullptr);
        EXPECT_FALSE(detached->HasParentInstance());
        // The renamed second instance is still nested, yet asking for the old alias again finds
        // nothing: the lookup goes by the exact alias and the rename was permanent.
        EXPECT_EQ(root.DetachNestedInstance("Wheel"), nullptr);
    }

    // Follows one id as it belongs to the first instance, then to none, then to the second. The
    // mapper must agree with the instances at each step.
    TEST_F(PrefabInstanceTest, EntitiesRegisterAndLeaveWithTheirOwner)
    {
        Instance first("First");
        Instance second("Second");
        auto entity = std::make_unique<VQ::Entity>("body");
        // The id is read before the move, because the pointer is empty once the instance has
        // accepted the entity.
        const VQ::EntityId id = entity->GetId();
        EXPECT_TRUE(first.AddEntity(std::move(entity), "Body"));
        EXPECT_EQ(Owner(id), &first);
        EXPECT_EQ(first.GetEntityId("Body"), id);

        // The same id cannot join a second instance; the caller keeps the entity.
        auto twin = std::make_unique<VQ::Entity>(id, "twin");
        EXPECT_FALSE(second.AddEntity(std::move(twin), "Body"));
        // AddEntity takes the pointer by rvalue reference, so std::move alone empties nothing. The
        // pointer is given up only on success, and this check relies on that.
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(Owner(id), &first);
        // A refusal for an id owned elsewhere asserts once. The successful calls before it add
        // nothing to the count.
        EXPECT_EQ(m_trace.Asserts().size(), 1u);

        // Detaching removes the entity from the map and its id from the mapper together. After
        // that, a second detach of the same id gives an empty pointer.
        std::unique_ptr<VQ::Entity> detached = first.DetachEntity(id);
        ASSERT_NE(detached, nullptr);
        EXPECT_EQ(Owner(id), nullptr);
        EXPECT_TRUE(first.GetEntities().empty());
        EXPECT_EQ(first.DetachEntity(id), nullptr);
        // The same entity that was refused above is accepted now, so what stood in the way was the
        // first instance's hold on the id and the refusal left nothing behind in the second.
        EXPECT_TRUE(second.AddEntity(std::move(twin), "Body"));
        EXPECT_EQ(Owner(id), &second);
    }

    // The order inside AddEntity matters here: if the id were registered before the alias was
    // checked, a refusal would leave the mapper naming an instance that does not hold the entity.
    TEST_F(PrefabInstanceTest, AnAliasAlreadyTakenRefusesTheEntityAndChangesNothing)
    {
        // Both forms: a refused entity stays the caller's, and its id joins no instance.
        Instance owner("Owner");
        auto body = std::make_unique<VQ::Entity>("body");
        const VQ::EntityId bodyId = body->GetId();
        ASSERT_TRUE(owner.AddEntity(std::move(body), "Body"));

        auto twin = std::make_unique<VQ::Entity>("twin");
        const VQ::EntityId twinId = twin->GetId();
        EXPECT_FALSE(owner.AddEntity(std::move(twin), "Body"));
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(Owner(twinId), nullptr);

        // The form that takes a reference assumes ownership only when it succeeds. Each refusal
        // therefore leaves the entity to this test, which reads its name to show that it is alive
        // and deletes it at the end.
        auto* loose = new VQ::Entity("loose");
        const VQ::EntityId looseId = loose->GetId();
        EXPECT_FALSE(owner.AddEntity(*loose, "Body"));
        EXPECT_EQ(loose->GetName(), "loose");
        EXPECT_EQ(Owner(looseId), nullptr);
        // The container's alias is taken as well, although the container is not one of the entries
        // that GetEntities returns.
        EXPECT_FALSE(owner.AddEntity(*loose, "ContainerEntity"));
        EXPECT_EQ(Owner(looseId), nullptr);
        EXPECT_EQ(owner.GetEntityId("ContainerEntity"), owner.GetContainerEntityId());
        delete loose;

        EXPECT_EQ(owner.GetEntityId("Body"), bodyId);
        // One entry, the first "Body". The container is kept apart and does not count.
        EXPECT_EQ(owner.GetEntities().size(), 1u);
        // The refused ids were never the owner's: a later instance takes them without complaint.
        Instance other("Other");
        EXPECT_TRUE(other.AddEntity(std::move(twin), "Twin"));
        EXPECT_EQ(Owner(twinId), &other);
    }

    // The replacement arrives as a raw reference that the instance then owns, which is why nothing
    // in this test deletes it.
    TEST_F(PrefabInstanceTest, ANewContainerEntityTakesOverTheContainersRegistration)
    {
        // A lambda gives the instance a scope that ends before the last ownership check, while the
        // id of its container survives as the returned value.
        const VQ::EntityId gone = [this] {
            Instance owner("Owner");
            const VQ::EntityId oldId = owner.GetContainerEntityId();
            EXPECT_EQ(Owner(oldId), &owner);
            auto* replacement = new VQ::Entity("replacement");
            const VQ::EntityId newId = replacement->GetId();
            // Three things have to change together: the old id leaves the mapper, the new one
            // enters it, and the container's alias resolves to the new id. The next checks take
            // them in turn.
            owner.SetContainerEntity(*replacement);
            // The old container is destroyed: its id names no owner, the new one is the container.
            EXPECT_EQ(Owner(oldId), nullptr);
            EXPECT_EQ(Owner(newId), &owner);
            EXPECT_EQ(owner.GetEntityId("ContainerEntity"), newId);

            // Handing over the entity it already holds keeps it.
            owner.SetContainerEntity(owner.GetContainerEntity()->get());
            // Handing over the entity already held must not destroy it as if it were the old one.
            // The check is an if with a return because the ASSERT macros of gtest return without a
            // value, which a lambda returning an id does not allow.
            if (!owner.HasContainerEntity())
            {
                ADD_FAILURE() << "the container entity is gone";
                return newId;
            }
            EXPECT_EQ(owner.GetContainerEntity()->get().GetName(), "replacement");
            EXPECT_EQ(Owner(newId), &owner);
            return newId;
        }();
        // Destroyed with its instance, the container leaves the mapper too.
        EXPECT_EQ(Owner(gone), nullptr);
        // Neither the takeover nor the handover to itself may assert, for instance by registering
        // an id that is already present or removing one twice.
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // The method returns a reference, so it has to name some instance even when it was given none.
    // It names the parent itself, which a caller can recognise by its address.
    TEST_F(PrefabInstanceTest, AddingNoInstanceIsAssertedAndStoresNothing)
    {
        Instance parent("Parent");
        Instance& returned = parent.AddInstance(nullptr);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "instance argument is nullptr" });
        EXPECT_EQ(&returned, &parent);
        EXPECT_TRUE(parent.GetNestedInstancesMap().empty());
    }

    // Other data refers to an entity through the alias and its id, so the alias keeps its id and
    // the two entities trade theirs. The test tells them apart by name, since after the swap the
    // id alone would mislead.
    TEST_F(PrefabInstanceTest, ReplaceEntitySwapsIdsSoTheAliasKeepsItsId)
    {
        Instance instance("Root");
        auto original = std::make_unique<VQ::Entity>("old");
        const VQ::EntityId aliasId = original->GetId();
        instance.AddEntity(std::move(original), "Body");
        auto replacement = std::make_unique<VQ::Entity>("new");
        const VQ::EntityId replacementId = replacement->GetId();

        // The entity named "new" now sits under "Body" with the id that "old" was created with.
        // The returned "old" carries the id of the replacement, so no id is shared by both.
        std::unique_ptr<VQ::Entity> returned = instance.ReplaceEntity(std::move(replacement), "Body");
        ASSERT_NE(returned, nullptr);
        EXPECT_EQ(returned->GetName(), "old");
        EXPECT_EQ(returned->GetId(), replacementId);
        EXPECT_EQ(instance.GetEntities().at("Body")->GetId(), aliasId);
        EXPECT_EQ(instance.GetEntities().at("Body")->GetName(), "new");

        auto stray = std::make_unique<VQ::Entity>();
        // With no entity under the alias there is nothing to swap. The result is empty and the
        // stray entity stays with the caller, as with a refused AddEntity.
        EXPECT_EQ(instance.ReplaceEntity(std::move(stray), "Missing"), nullptr);
        EXPECT_NE(stray, nullptr);
    }

    // Separates what Reset drops, namely entities, nested instances and the container, from what
    // it keeps: the alias, the link id and the source path.
    TEST_F(PrefabInstanceTest, ResetEmptiesButKeepsIdentity)
    {
        Instance root("Root");
        root.SetLinkId(3);
        root.SetTemplateSourcePath(VQ::IO::Path("Prefabs/a.prefab"));
        auto entity = std::make_unique<VQ::Entity>();
        const VQ::EntityId id = entity->GetId();
        root.AddEntity(std::move(entity), "Body");
        Instance& child = root.AddInstance(std::make_unique<Instance>(root, "Child"));
        // The ids are copied beforehand because Reset destroys the child, and the reference to it
        // may not be used afterwards.
        const VQ::EntityId childContainer = child.GetContainerEntityId();
        const VQ::EntityId oldContainer = root.GetContainerEntityId();

        root.Reset();
        EXPECT_EQ(Owner(id), nullptr);
        EXPECT_EQ(Owner(childContainer), nullptr);
        EXPECT_EQ(Owner(oldContainer), nullptr);
        EXPECT_TRUE(root.GetEntities().empty());
        EXPECT_TRUE(root.GetNestedInstancesMap().empty());
        ASSERT_TRUE(root.HasContainerEntity());
        // The old container's id has no owner while this one has, so the container made by Reset
        // carries a different id. Code that stored the old id has to ask again after a reset.
        EXPECT_EQ(Owner(root.GetContainerEntityId()), &root);
        EXPECT_EQ(root.GetInstanceAlias(), "Root");
        EXPECT_EQ(root.GetLinkId(), 3u);
        EXPECT_EQ(root.GetTemplateSourcePath().Native(), "Prefabs/a.prefab");
    }

    // Root{ContainerEntity, Body} > Child{ContainerEntity, Arm} > Grandchild{ContainerEntity, Hand}
    class PrefabInstanceHierarchyTest : public PrefabInstanceTest
    {
    protected:
        // Builds from the top down, so each nested instance is created under a parent that already
        // has its place in the tree. The entity ids are thus registered to the instance at their
        // own level.
        void SetUp() override
        {
            m_root.AddEntity(std::make_unique<VQ::Entity>("body"), "Body");
            // m_child and m_grandchild only observe. The parents own the instances, and the
            // pointers hold as long as nothing detaches or resets them.
            m_child = &m_root.AddInstance(std::make_unique<Instance>(m_root, "Child"));
            m_child->AddEntity(std::make_unique<VQ::Entity>("arm"), "Arm");
            m_grandchild = &m_child->AddInstance(std::make_unique<Instance>(*m_child, "Grandchild"));
            auto hand = std::make_unique<VQ::Entity>("hand");
            m_handId = hand->GetId();
            m_grandchild->AddEntity(std::move(hand), "Hand");
        }

        // A member of the derived fixture is built after the base's mappers and executor and
        // destroyed before them, so the whole tree can register and unregister during its life.
        Instance m_root{ InstanceAlias("Root") };
        Instance* m_child = nullptr;
        Instance* m_grandchild = nullptr;
        VQ::EntityId m_handId;
    };

    // Contrasts the walks: which of them include the container, which go into nested instances,
    // and how far a false from the callback reaches.
    TEST_F(PrefabInstanceHierarchyTest, WalksCoverTheRightEntitiesAndStopWhereTold)
    {
        std::vector<VQ::EntityId> ids;
        // Two ids, the container and "Body", while GetEntityAliasCount just below gives 1. The
        // walk over ids includes the container and the alias count leaves it out.
        m_root.GetEntityIds([&ids](VQ::EntityId id) { ids.push_back(id); return true; });
        EXPECT_EQ(ids.size(), 2u);
        EXPECT_NE(std::find(ids.begin(), ids.end(), m_root.GetContainerEntityId()), ids.end());
        EXPECT_EQ(m_root.GetEntityAliasCount(), 1u);

        int visited = 0;
        // The tree holds six entities, two in each of three instances. With false returned each
        // time, the walk still moves on to the next instance, giving one visit per instance.
        m_root.GetAllEntityIdsInHierarchy([&visited](VQ::EntityId) { ++visited; return false; });
        EXPECT_EQ(visited, 3) << "a false ends only the list of one instance";

        std::vector<std::string> names;
        // All six are visited and the result is true because no callback stopped the walk.
        EXPECT_TRUE(m_root.GetAllEntitiesInHierarchyConst([&names](const VQ::Entity& e) { names.emplace_back(e.GetName().c_str()); return true; }));
        EXPECT_EQ(names.size(), 6u);
        EXPECT_EQ(names[1], "body") << "container first, then the instance's entities";

        int seen = 0;
        // Unlike the walk over ids, a false here ends the whole hierarchy at the first entity, and
        // the walk passes that false on to its caller. Code that switches between the two walks
        // must allow for this.
        EXPECT_FALSE(m_root.GetAllEntitiesInHierarchy([&seen](std::unique_ptr<VQ::Entity>&) { ++seen; return false; }));
        EXPECT_EQ(seen, 1);
    }

    // Checks both directions against the same tree: from an id to its path as seen from a given
    // instance, and from a path back to the instance and the id.
    TEST_F(PrefabInstanceHierarchyTest, AliasPathsTranslateToIdsAndBack)
    {
        // The instance that is asked does not appear in the path. Hence the same hand is
        // "Child/Grandchild/Hand" from the root and "Grandchild/Hand" from the child.
        EXPECT_EQ(m_root.GetAliasPathRelativeToInstance(m_handId).Native(), "Child/Grandchild/Hand");
        EXPECT_EQ(m_child->GetAliasPathRelativeToInstance(m_handId).Native(), "Grandchild/Hand");
        // An id outside the hierarchy gives an empty path, which a caller must test for before
        // using the result.
        EXPECT_TRUE(m_root.GetAliasPathRelativeToInstance(VQ::EntityId(42)).empty());
        EXPECT_EQ(m_grandchild->GetAbsoluteInstanceAliasPath().Native(), "Root/Child/Grandchild");

        struct Case
        {
            const char* path;
            const Instance* instance;
            // Tells a path that ends at an entity from one that does not. The instance may be
            // found even when the id is invalid, so the two results are checked apart.
            bool hasId;
        };
        // All but the last part of a path name nested instances. "Child/Missing" reaches the child
        // and fails only on the entity, so the child is returned with an invalid id.
        // "Nowhere/Hand" fails at the first instance, so there is no instance either.
        const Case cases[] = {
            { "Child/Grandchild/Hand", m_grandchild, true },
            { "Body", &m_root, true },
            { "Child/Missing", m_child, false },
            { "Nowhere/Hand", nullptr, false },
            { "", &m_root, false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.path);
            auto [instance, id] = std::as_const(m_root).GetInstanceAndEntityIdFromAliasPath(VQ::IO::PathView(c.path));
            EXPECT_EQ(instance, c.instance);
            EXPECT_EQ(id.IsValid(), c.hasId);
        }
        EXPECT_EQ(m_root.GetEntityIdFromAliasPath("Child/Grandchild/Hand"), m_handId);

        // Starting from the id alone, the search goes down two levels and returns the instance
        // that holds the entity directly, not the one that was asked.
        auto [owner, alias] = m_root.FindInstanceAndAlias(m_handId);
        EXPECT_EQ(owner, m_grandchild);
        EXPECT_EQ(alias, "Hand");
    }

    // Only the instances directly under the one asked are considered. With template 8 on the
    // grandchild alone the root lists nothing, and once the child has it too the root lists
    // "Child" and still not the grandchild.
    TEST_F(PrefabInstanceHierarchyTest, NestedAliasesAreFilteredByDirectTemplateOnly)
    {
        m_templateMapper.RegisterTemplate(8);
        m_grandchild->SetTemplateId(8);
        EXPECT_TRUE(m_root.GetNestedInstanceAliases(8).empty());
        m_child->SetTemplateId(8);
        EXPECT_EQ(m_root.GetNestedInstanceAliases(8), VQStd::vector<InstanceAlias>{ "Child" });
        m_child->SetTemplateId(InvalidTemplateId);
        m_grandchild->SetTemplateId(InvalidTemplateId);
    }

    // A shared instance holds entities without claiming their ids. Its container and "Body" are
    // both unknown to the mapper, and adding or detaching must not assert over that.
    TEST_F(PrefabInstanceTest, SharedInstancesLeaveTheMapperAlone)
    {
        Instance shared(EntityIdInstanceRelationship::Shared);
        EXPECT_EQ(Owner(shared.GetContainerEntityId()), nullptr);
        auto entity = std::make_unique<VQ::Entity>();
        const VQ::EntityId id = entity->GetId();
        EXPECT_TRUE(shared.AddEntity(std::move(entity), "Body"));
        EXPECT_EQ(Owner(id), nullptr);
        // The entity is found through the instance's own records. Requiring a mapper entry here
        // would make the entities of a shared instance impossible to detach.
        EXPECT_NE(shared.DetachEntity(id), nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // An entity is one of an instance's entities under one alias: adding it again under another, whatever the
    // instance's relationship with the mapper, is refused and leaves the first alias, so that the instance never
    // owns one entity twice.
    TEST_F(PrefabInstanceTest, AnEntityAddedTwiceIsRefusedTheSecondTime)
    {
        // An exclusive instance could notice the repeat through the mapper, but a shared one
        // registers nothing there. Running both shows that the refusal does not depend on the
        // mapper.
        for (const EntityIdInstanceRelationship relationship : { EntityIdInstanceRelationship::Exclusive, EntityIdInstanceRelationship::Shared })
        {
            SCOPED_TRACE(relationship == EntityIdInstanceRelationship::Shared ? "shared" : "exclusive");
            Instance instance(relationship);
            auto* entity = new VQ::Entity();
            const VQ::EntityId id = entity->GetId();
            ASSERT_TRUE(instance.AddEntity(*entity, "Body"));
            // The instance already owns this entity from the line above. Storing it under a second
            // alias would give it two owners, and it would then be deleted twice.
            EXPECT_FALSE(instance.AddEntity(*entity, "Wheel"));
            EXPECT_EQ(instance.GetEntityAliasCount(), 1u);
            EXPECT_EQ(std::as_const(instance).GetEntityAlias(id), std::string_view("Body"));
            // The refused alias resolves to a default id, so no half-made entry remains from the
            // attempt.
            EXPECT_EQ(instance.GetEntityId("Wheel"), VQ::EntityId());
        }
    }

    // A detach hands every entity or nested instance the instance held when it began to the callback, once each, while
    // the callback may add to the instance (what it adds stays), detach from it (what it detached is not handed over
    // again) or ask it (it answers for what it still holds).
    TEST_F(PrefabInstanceTest, ADetachsCallbackMayAddToDetachFromOrAskTheInstance)
    {
        // What the callback does to the instance while it is being detached from. Each reaction
        // gets a new instance, so its counts start from the same contents.
        enum class Reaction
        {
            Adds,
            DetachesAnother,
            Asks,
        };
        for (const Reaction reaction : { Reaction::Adds, Reaction::DetachesAnother, Reaction::Asks })
        {
            SCOPED_TRACE(static_cast<int>(reaction));
            Instance instance("Root");
            std::vector<VQ::EntityId> held;
            // Entities and nested instances use the same four aliases. The two kinds are kept in
            // separate maps, so an entity named "A" does not cause the nested "A" to be renamed,
            // which the second assertion confirms.
            for (const char* alias : { "A", "B", "C", "D" })
            {
                auto entity = std::make_unique<VQ::Entity>(alias);
                held.push_back(entity->GetId());
                ASSERT_TRUE(instance.AddEntity(std::move(entity), alias));
                ASSERT_TRUE(instance.AddInstance(std::make_unique<Instance>(instance, alias)).GetInstanceAlias() == alias);
            }
            const std::size_t count = held.size();

            // Entities.
            std::vector<VQ::EntityId> handed;
            std::vector<std::size_t> answers;
            VQ::EntityId late;
            std::unique_ptr<VQ::Entity> detachedMeanwhile;
            instance.DetachEntities(
                [&](std::unique_ptr<VQ::Entity> entity)
                {
                    ASSERT_NE(entity, nullptr);
                    handed.push_back(entity->GetId());
                    // By the time the callback runs, the id has already left the mapper, so the
                    // callback could add the entity to another instance straight away.
                    EXPECT_EQ(Owner(entity->GetId()), nullptr);
                    answers.push_back(instance.GetEntityAliasCount());
                    // Reacting only on the first call leaves three entities still to come, and it
                    // is on those that a walk upset by the change would go wrong.
                    if (handed.size() != 1)
                    {
                        return;
                    }
                    if (reaction == Reaction::Adds)
                    {
                        auto added = std::make_unique<VQ::Entity>("late");
                        late = added->GetId();
                        EXPECT_TRUE(instance.AddEntity(std::move(added), "Late"));
                    }
                    else if (reaction == Reaction::DetachesAnother)
                    {
                        for (const auto& [alias, other] : instance.GetEntities())
                        {
                            if (other != nullptr)
                            {
                                // The loop has to end right after this, because the detach changes
                                // the map being iterated and the iterator can no longer be
                                // advanced.
                                detachedMeanwhile = instance.DetachEntity(other->GetId());
                                break;
                            }
                        }
                        ASSERT_NE(detachedMeanwhile, nullptr);
                    }
                });
            std::vector<VQ::EntityId> expected = held;
            if (detachedMeanwhile)
            {
                // An entity that the callback took out itself must not be handed over as well, so
                // three of the four are expected when this happens.
                std::erase(expected, detachedMeanwhile->GetId());
                EXPECT_EQ(Owner(detachedMeanwhile->GetId()), nullptr);
            }
            // The map gives no order to rely on, so both lists are sorted. The comparison still
            // catches a missing entity and one handed over twice.
            std::sort(expected.begin(), expected.end());
            std::vector<VQ::EntityId> handedSorted = handed;
            std::sort(handedSorted.begin(), handedSorted.end());
            EXPECT_EQ(handedSorted, expected) << "each held entity handed over once";
            if (reaction == Reaction::Adds)
            {
                ASSERT_TRUE(instance.GetEntity("Late").has_value()) << "an entity added meanwhile stays";
                EXPECT_EQ(instance.GetEntity("Late")->get().GetId(), late);
                EXPECT_EQ(Owner(late), &instance);
                // The walk works on what was held when it began. The late entity is neither handed
                // over nor lost, and is the only one left.
                EXPECT_EQ(instance.GetEntityAliasCount(), 1u);
            }
            else
            {
                EXPECT_EQ(instance.GetEntityAliasCount(), 0u);
            }
            if (reaction == Reaction::Asks)
            {
                // With four entities the answers are 3, 2, 1 and 0: the entity being handed over
                // is already excluded from the count when its callback runs.
                EXPECT_EQ(answers, (std::vector<std::size_t>{ count - 1, count - 2, count - 3, count - 4 })) << "the ones handed over are gone";
            }

            // Nested instances.
            std::vector<InstanceAlias> handedInstances;
            std::vector<std::size_t> nestedAnswers;
            std::unique_ptr<Instance> nestedMeanwhile;
            instance.DetachNestedInstances(
                [&](std::unique_ptr<Instance> nested)
                {
                    ASSERT_NE(nested, nullptr);
                    // The parent link is cut before the callback gets the instance, so what it
                    // receives is a root of its own and does not refer back to the one being
                    // emptied.
                    EXPECT_FALSE(nested->HasParentInstance());
                    handedInstances.push_back(nested->GetInstanceAlias());
                    nestedAnswers.push_back(instance.GetNestedInstancesMap().size());
                    if (handedInstances.size() != 1)
                    {
                        return;
                    }
                    if (reaction == Reaction::Adds)
                    {
                        instance.AddInstance(std::make_unique<Instance>(instance, "Late"));
                    }
                    else if (reaction == Reaction::DetachesAnother)
                    {
                        for (const auto& [alias, other] : instance.GetNestedInstancesMap())
                        {
                            if (other != nullptr)
                            {
                                nestedMeanwhile = instance.DetachNestedInstance(alias);
                                break;
                            }
                        }
                        ASSERT_NE(nestedMeanwhile, nullptr);
                    }
                });
            std::vector<InstanceAlias> expectedInstances{ "A", "B", "C", "D" };
            if (nestedMeanwhile)
            {
                // As with the entities, an instance that the callback detached belongs to the
                // callback and drops out of the expected list. That list is written in sorted
                // order, so only the handed one needs sorting.
                std::erase(expectedInstances, nestedMeanwhile->GetInstanceAlias());
            }
            std::sort(handedInstances.begin(), handedInstances.end());
            EXPECT_EQ(handedInstances, expectedInstances) << "each held instance handed over once";
            if (reaction == Reaction::Adds)
            {
                ASSERT_TRUE(instance.FindNestedInstance("Late").has_value()) << "an instance added meanwhile stays";
                EXPECT_TRUE(instance.FindNestedInstance("Late")->get().IsParentInstance(instance));
                EXPECT_EQ(instance.GetNestedInstancesMap().size(), 1u);
            }
            else
            {
                EXPECT_TRUE(instance.GetNestedInstancesMap().empty());
            }
            if (reaction == Reaction::Asks)
            {
                // The same countdown as for entities, 3, 2, 1 and 0, here read from the size of
                // the nested map.
                EXPECT_EQ(nestedAnswers, (std::vector<std::size_t>{ count - 1, count - 2, count - 3, count - 4 }));
            }

            // Reset twice, then the destructor, over what is left.
            const VQ::EntityId oldContainer = instance.GetContainerEntityId();
            // Each Reset replaces the container, so three container ids are involved by the end.
            // Only the newest may still be registered, and the two before it must have left the
            // mapper.
            instance.Reset();
            const VQ::EntityId firstContainer = instance.GetContainerEntityId();
            instance.Reset();
            EXPECT_EQ(Owner(oldContainer), nullptr);
            EXPECT_EQ(Owner(firstContainer), nullptr);
            EXPECT_EQ(Owner(instance.GetContainerEntityId()), &instance);
            // In the reaction that adds, the late entity stayed in the instance until the first
            // Reset removed it. In the others the id was never assigned and has no owner to begin
            // with.
            EXPECT_EQ(Owner(late), nullptr);
            EXPECT_EQ(instance.GetEntityAliasCount(), 0u);
            EXPECT_TRUE(instance.GetNestedInstancesMap().empty());
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // The filter is outside code asked about each entity in turn: it may change the instance it is asked about.
    TEST_F(PrefabInstanceTest, ARemovalsFilterMayAddToDetachFromOrAskTheInstance)
    {
        // Two of these act on the very entity the filter is being asked about: one detaches it and
        // the other destroys the container during the container's own turn. RemoveEntities then
        // receives true for something that has already gone.
        enum class Reaction
        {
            Adds,
            DetachesItsOwn,
            DetachesAnother,
            DestroysTheContainer,
            Asks,
        };
        for (const Reaction reaction :
            { Reaction::Adds, Reaction::DetachesItsOwn, Reaction::DetachesAnother, Reaction::DestroysTheContainer, Reaction::Asks })
        {
            SCOPED_TRACE(static_cast<int>(reaction));
            Instance instance("Root");
            std::vector<VQ::EntityId> held;
            // With eight entities there are seven more to ask about after the first reaction, and
            // enough entries for a change to the map to disturb a careless iteration.
            for (const char* alias : { "A", "B", "C", "D", "E", "F", "G", "H" })
            {
                auto entity = std::make_unique<VQ::Entity>(alias);
                held.push_back(entity->GetId());
                ASSERT_TRUE(instance.AddEntity(std::move(entity), alias));
            }
            // Copied now because the filter approves the container's removal, so it cannot be read
            // from the instance afterwards.
            const VQ::EntityId container = instance.GetContainerEntityId();
            std::vector<VQ::EntityId> asked;
            std::vector<std::size_t> answers;
            std::vector<std::unique_ptr<VQ::Entity>> detached;
            std::vector<VQ::EntityId> late;
            instance.RemoveEntities(
                [&](const std::unique_ptr<VQ::Entity>& entity)
                {
                    EXPECT_NE(entity, nullptr);
                    // The id is taken before any reaction, since the entity behind the reference
                    // may have been detached or destroyed by the time the id is compared again.
                    const VQ::EntityId id = entity->GetId();
                    if (id == container)
                    {
                        if (reaction == Reaction::DestroysTheContainer)
                        {
                            EXPECT_TRUE(instance.DestroyContainerEntity());
                        }
                        // RemoveEntities asks about the container too. It is handled apart and not
                        // added to the asked list, which is compared with the ordinary entities
                        // only.
                        return true;
                    }
                    asked.push_back(id);
                    answers.push_back(instance.GetEntityAliasCount());
                    switch (reaction)
                    {
                    case Reaction::Adds:
                        // Enough of them that the entity map grows.
                        for (int i = 0; i < 16 && asked.size() == 1; ++i)
                        {
                            auto added = std::make_unique<VQ::Entity>("late");
                            late.push_back(added->GetId());
                            EXPECT_TRUE(instance.AddEntity(std::move(added)));
                        }
                        break;
                    case Reaction::DetachesItsOwn:
                        // The filter takes the entity away and then still answers true. Removal
                        // must find that it is no longer held and leave it alone: the detached
                        // pointers are read after the walk to show that they are still there.
                        detached.push_back(instance.DetachEntity(id));
                        break;
                    case Reaction::DetachesAnother:
                        // Only one other entity is taken out, on the first call. It has not had
                        // its turn yet, so the filter must never be asked about it.
                        if (asked.size() == 1)
                        {
                            for (const auto& [alias, other] : instance.GetEntities())
                            {
                                if (other && other->GetId() != id)
                                {
                                    detached.push_back(instance.DetachEntity(other->GetId()));
                                    break;
                                }
                            }
                        }
                        break;
                    default:
                        break;
                    }
                    return true;
                });
            for (const std::unique_ptr<VQ::Entity>& entity : detached)
            {
                ASSERT_NE(entity, nullptr);
                EXPECT_EQ(Owner(entity->GetId()), nullptr);
            }
            std::vector<VQ::EntityId> expected = held;
            if (reaction == Reaction::DetachesAnother)
            {
                std::erase(expected, detached.front()->GetId());
            }
            std::sort(expected.begin(), expected.end());
            std::sort(asked.begin(), asked.end());
            EXPECT_EQ(asked, expected) << "each held entity asked about once";
            // The count is 16 after the reaction that adds and 0 after the others, where late
            // stays empty. One comparison thus covers both outcomes.
            EXPECT_EQ(instance.GetEntityAliasCount(), late.size()) << "an entity added meanwhile stays";
            for (const VQ::EntityId& id : late)
            {
                EXPECT_EQ(Owner(id), &instance);
            }
            // Removed by the walk or detached by the filter, none of the original ids may still
            // name an owner.
            for (const VQ::EntityId& id : held)
            {
                EXPECT_EQ(Owner(id), nullptr);
            }
            EXPECT_FALSE(instance.HasContainerEntity());
            EXPECT_EQ(Owner(container), nullptr);
            if (reaction == Reaction::Asks)
            {
                // The filter is asked while its entity is still held, so the countdown starts at 8
                // and ends at 1. DetachEntities differs by one, because there the entity has left
                // before its callback runs.
                EXPECT_EQ(answers, (std::vector<std::size_t>{ 8, 7, 6, 5, 4, 3, 2, 1 })) << "the ones asked about before are gone";
            }
        }

        // Through the hierarchy, a filter asked about a nested instance's entity may take that instance and its
        // siblings out of the walked hierarchy.
        Instance root("Root");
        std::vector<std::unique_ptr<Instance>> takenAway;
        // The walk through the hierarchy also asks about each container. Their ids are collected
        // so that the filter can keep them and record ordinary entities only.
        std::vector<VQ::EntityId> containers{ root.GetContainerEntityId() };
        for (const char* alias : { "A", "B", "C", "D", "E", "F", "G", "H" })
        {
            Instance& nested = root.AddInstance(std::make_unique<Instance>(root, alias));
            ASSERT_TRUE(nested.AddEntity(std::make_unique<VQ::Entity>(alias), alias));
            containers.push_back(nested.GetContainerEntityId());
        }
        std::vector<VQStd::string> asked;
        root.RemoveEntitiesInHierarchy(
            [&](const std::unique_ptr<VQ::Entity>& entity)
            {
                if (std::find(containers.begin(), containers.end(), entity->GetId()) != containers.end())
                {
                    return false;
                }
                asked.push_back(entity->GetName());
                if (asked.size() == 1)
                {
                    for (const char* alias : { "A", "B", "C", "D", "E", "F", "G", "H" })
                    {
                        // All eight are detached during the first question, including the instance
                        // whose entity is being asked about. They are kept in takenAway and not
                        // destroyed, so their contents can be checked afterwards.
                        takenAway.push_back(root.DetachNestedInstance(alias));
                    }
                }
                return true;
            });
        // One question, out of eight nested entities. The seven other instances left the hierarchy
        // before their turn and are skipped, although they still exist.
        EXPECT_EQ(asked.size(), 1u) << "the instances taken away are not walked";
        EXPECT_TRUE(root.GetNestedInstancesMap().empty());
        ASSERT_EQ(takenAway.size(), 8u);
        for (const std::unique_ptr<Instance>& nested : takenAway)
        {
            ASSERT_NE(nested, nullptr);
            // The answer of true still applies to the entity it was given for, so that instance
            // ends with none while the other seven keep theirs. Which one it is depends on the
            // order of the map, hence the comparison with the recorded name.
            EXPECT_EQ(nested->GetEntityAliasCount(), nested->GetInstanceAlias() == asked.front() ? 0u : 1u);
        }
    }

    //! Runs a question whenever an entity announces its destruction, as the editor's entity listeners do.
    class DestructionListener : public VQ::EntitySystemBus::Handler
    {
    public:
        explicit DestructionListener(std::function<void(const VQ::EntityId&)> onDestruction)
            : m_onDestruction(std::move(onDestruction))
        {
            // Connecting comes after the member initialisers, so the function is in place before
            // the first event can arrive.
            BusConnect();
        }
        // Disconnects before m_onDestruction is destroyed, so no event can reach a function that
        // is already gone.
        ~DestructionListener() override { BusDisconnect(); }
        void OnEntityDestruction(const VQ::EntityId& id) override { m_onDestruction(id); }

    private:
        std::function<void(const VQ::EntityId&)> m_onDestruction;
    };

    // An entity's destruction is announced to listeners, who may look at the instance it is leaving.
    TEST_F(PrefabInstanceTest, ListenersOfAClearedEntitysDestructionFindAnInstanceTheyCanWalk)
    {
        // Lives for the whole test, so it is in place before each instance and entity of the loop
        // is created and outlasts them all.
        const VqTest::ScopedFreedMemoryPoison poison;
        // ClearEntities takes only the instance's own entities, whereas Reset takes the nested
        // instances as well. The listener's counts differ accordingly.
        for (const bool reset : { false, true })
        {
            SCOPED_TRACE(reset ? "Reset" : "ClearEntities");
            Instance instance("Root");
            for (const char* alias : { "A", "B", "C", "D", "E", "F", "G", "H" })
            {
                auto entity = std::make_unique<VQ::Entity>(alias);
                entity->Init();
                ASSERT_TRUE(instance.AddEntity(std::move(entity), alias));
                auto nested = std::make_unique<Instance>(instance, alias);
                auto nestedEntity = std::make_unique<VQ::Entity>(alias);
                nestedEntity->Init();
                ASSERT_TRUE(nested->AddEntity(std::move(nestedEntity), alias));
                instance.AddInstance(std::move(nested));
            }
            std::vector<std::size_t> seen;
            // Declared after the instance and so destroyed before it. The nested entities left
            // over by ClearEntities are then destroyed without calling back into an instance that
            // is going away.
            DestructionListener listener(
                [&](const VQ::EntityId&)
                {
                    std::size_t count = 0;
                    // The count combines the entities of the nested instances with the instance's
                    // own, so a single number shows how much is still reachable at each notice.
                    instance.GetNestedInstances(
                        [&count](std::unique_ptr<Instance>& nested)
                        {
                            count += nested->GetEntityAliasCount();
                        });
                    for (const auto& [alias, entity] : instance.GetEntities())
                    {
                        count += entity ? 1 : 0;
                    }
                    seen.push_back(count);
                });
            if (reset)
            {
                instance.Reset();
            }
            else
            {
                instance.ClearEntities();
            }
            // What is being destroyed has left the instance already: the eight nested entities stay while the
            // instance's own go, and a reset's nested instances have left it before theirs go.
            std::vector<std::size_t> expected(8, 8u);
            if (reset)
            {
                // Reset gives sixteen notices. During the first eight, for its own entities, the
                // nested eight can still be counted, and during the last eight nothing can: eight
                // times 8, then eight times 0. ClearEntities gives only the first half.
                expected.resize(16, 0u);
            }
            EXPECT_EQ(seen, expected);
            EXPECT_EQ(instance.GetEntityAliasCount(), 0u);
        }
    }

    // Every walk of an instance that runs a callback, over the instance's own entities, over its whole hierarchy, or
    // over its nested instances. The callback is outside code: it may add to the instance, take out or destroy what it
    // was handed (or the nested instance that holds it) or another, or empty or destroy the instance. Each walk goes
    // over what was held when it began and is still held when its turn comes, once each, and never reads what is gone.
    TEST_F(PrefabInstanceTest, AWalksCallbackMayAddToTakeFromEmptyOrDestroyTheInstance)
    {
        // Where a walk goes. This decides which entity triggers the reaction, whether the reaction
        // acts on an entity or on a nested instance, and which names are expected.
        enum class Scope
        {
            OwnEntities,
            Hierarchy,
            NestedInstances,
        };
        struct Walk
        {
            const char* m_name;
            Scope m_scope;
        };
        // The name serves both in the failure message and to choose the call further down, since
        // the walks take callbacks of different signatures. A new walk needs a row here and a
        // branch there.
        const Walk walks[] = {
            { "GetEntities", Scope::OwnEntities },
            { "GetConstEntities", Scope::OwnEntities },
            { "GetEntityIds", Scope::OwnEntities },
            { "GetEntityIdToAlias", Scope::OwnEntities },
            { "DetachEntities", Scope::OwnEntities },
            { "RemoveEntities", Scope::OwnEntities },
            { "GetAllEntitiesInHierarchy", Scope::Hierarchy },
            { "GetAllEntitiesInHierarchyConst", Scope::Hierarchy },
            { "GetAllEntityIdsInHierarchy", Scope::Hierarchy },
            { "DetachAllEntitiesInHierarchy", Scope::Hierarchy },
            { "RemoveEntitiesInHierarchy", Scope::Hierarchy },
            { "GetNestedInstances", Scope::NestedInstances },
            { "DetachNestedInstances", Scope::NestedInstances },
        };
        // What the callback does on its first eligible visit. Outside the walks over own entities,
        // "its own" means the nested instance that holds the visited entity, and "another" means
        // one of its siblings.
        enum class Reaction
        {
            Adds,
            TakesOutItsOwn,
            DestroysItsOwn,
            TakesOutAnother,
            Empties,
            DestroysTheInstance,
        };
        const char* const aliases[] = { "A", "B", "C", "D", "E", "F", "G", "H" };
        const VqTest::ScopedFreedMemoryPoison poison;
        // Thirteen walks with six reactions each make 78 runs. Each one builds its own tree,
        // because many of the reactions leave it partly taken apart.
        for (const Walk& walk : walks)
        {
            for (const Reaction reaction :
                { Reaction::Adds, Reaction::TakesOutItsOwn, Reaction::DestroysItsOwn, Reaction::TakesOutAnother, Reaction::Empties,
                    Reaction::DestroysTheInstance })
            {
                SCOPED_TRACE(::testing::Message() << walk.m_name << " " << static_cast<int>(reaction));
                // Declared before the owner, so what a reaction takes out outlives the instance
                // that it came from.
                std::vector<std::unique_ptr<VQ::Entity>> keptEntities;
                std::vector<std::unique_ptr<Instance>> keptInstances;
                auto owner = std::make_unique<Instance>("Root");
                // The tests below go through this reference even when the reaction has reset
                // owner. After the walk returns, nothing may use it any more.
                Instance& root = *owner;
                // Root{A..H, nested A{nA} .. H{nH}}: each entity known by its name and the nested instance holding it.
                std::map<VQ::EntityId, std::pair<std::string, InstanceAlias>> known;
                std::set<VQ::EntityId> containers{ root.GetContainerEntityId() };
                std::vector<std::string> ownNames;
                std::vector<std::string> nestedNames;
                for (const char* alias : aliases)
                {
                    auto entity = std::make_unique<VQ::Entity>(alias);
                    entity->Init();
                    known[entity->GetId()] = { alias, "" };
                    ownNames.push_back(alias);
                    ASSERT_TRUE(root.AddEntity(std::move(entity), alias));
                    Instance& nested = root.AddInstance(std::make_unique<Instance>(root, alias));
                    containers.insert(nested.GetContainerEntityId());
                    // The names "nA" to "nH" set nested entities apart from the root's "A" to "H",
                    // so one list of names can describe a walk over both.
                    auto nestedEntity = std::make_unique<VQ::Entity>(std::string("n") + alias);
                    nestedEntity->Init();
                    known[nestedEntity->GetId()] = { nestedEntity->GetName().c_str(), alias };
                    nestedNames.push_back(nestedEntity->GetName().c_str());
                    ASSERT_TRUE(nested.AddEntity(std::move(nestedEntity), "n"));
                }

                // What a callback destroys announces it, and a listener walks the instance again from there.
                std::size_t notices = 0;
                // Being declared last of these objects, the listener disconnects first when the
                // run ends. The entities destroyed after that no longer call back into root, which
                // may be gone by then.
                const DestructionListener listener(
                    [&](const VQ::EntityId&)
                    {
                        ++notices;
                        // The walk from inside a destruction is the real check: it has to get
                        // through the instance in whatever state the removal has left it.
                        root.GetAllEntitiesInHierarchyConst([](const VQ::Entity&) { return true; });
                    });

                std::vector<std::string> visited;
                // Also the flag that the reaction has taken place: visit reacts only while this is
                // empty, and react fills it before doing anything that could lead to another
                // visit.
                std::string first;
                std::string other;
                const auto react = [&](const VQ::EntityId& id, const std::string& name, const InstanceAlias& nestedAlias)
                {
                    first = name;
                    const bool own = walk.m_scope == Scope::OwnEntities;
                    switch (reaction)
                    {
                    case Reaction::Adds:
                        // Enough of them that the maps grow.
                        for (int i = 0; i < 16; ++i)
                        {
                            EXPECT_TRUE(root.AddEntity(std::make_unique<VQ::Entity>("late")));
                            root.AddInstance(std::make_unique<Instance>(root, InstanceAlias(("L" + std::to_string(i)).c_str())));
                            // The nested instance is looked up again on each pass, since the
                            // additions just made change the map, and it is given entities too so
                            // that its own map grows during the walk.
                            if (InstanceOptionalReference nested = root.FindNestedInstance(nestedAlias); !own && nested)
                            {
                                EXPECT_TRUE(nested->get().AddEntity(std::make_unique<VQ::Entity>("late")));
                            }
                        }
                        break;
                    case Reaction::TakesOutItsOwn:
                        if (own)
                        {
                            // During DetachEntities the entity has already been handed over, so
                            // this finds nothing and stores an empty pointer. In the other walks
                            // it removes the entity that is being visited.
                            keptEntities.push_back(root.DetachEntity(id));
                        }
                        else
                        {
                            keptInstances.push_back(root.DetachNestedInstance(nestedAlias));
                        }
                        break;
                    case Reaction::DestroysItsOwn:
                        if (own)
                        {
                            root.DestroyEntity(id);
                        }
                        else
                        {
                            // Destroys the nested instance together with the entity that the walk
                            // is visiting in it, so the walk may touch neither when the callback
                            // returns.
                            root.DetachNestedInstance(nestedAlias).reset();
                        }
                        break;
                    case Reaction::TakesOutAnother:
                        if (own)
                        {
                            for (const auto& [alias, entity] : root.GetEntities())
                            {
                                if (entity && entity->GetId() != id)
                                {
                                    // The name is noted before the detach, and the expected list
                                    // later drops it, because this entity was taken out before its
                                    // turn.
                                    other = entity->GetName().c_str();
                                    keptEntities.push_back(root.DetachEntity(entity->GetId()));
                                    break;
                                }
                            }
                        }
                        else
                        {
                            for (const auto& [alias, nested] : root.GetNestedInstancesMap())
                            {
                                if (alias != nestedAlias)
                                {
                                    // Each nested instance holds one named entity, "n" followed by
                                    // the alias. Taking out nested "B", for example, removes "nB"
                                    // from what the walk should visit.
                                    other = std::string("n") + alias.c_str();
                                    // A copy of the key is passed, so the argument does not refer
                                    // into the map entry that the call removes.
                                    keptInstances.push_back(root.DetachNestedInstance(InstanceAlias(alias)));
                                    break;
                                }
                            }
                        }
                        EXPECT_FALSE(other.empty());
                        break;
                    case Reaction::Empties:
                        if (own)
                        {
                            root.ClearEntities();
                        }
                        else
                        {
                            // Reset is used here because ClearEntities would leave the nested
                            // instances, which these walks go through, in place.
                            root.Reset();
                        }
                        break;
                    case Reaction::DestroysTheInstance:
                        // Destroys the instance while one of its methods is still on the call
                        // stack. From here on the walk can rely only on what it holds outside the
                        // instance.
                        owner.reset();
                        break;
                    }
                };
                // In the hierarchy the walk of the nested instances is the one reacted in: the first nested entity.
                const auto visit = [&](const VQ::EntityId& id)
                {
                    if (containers.count(id) != 0)
                    {
                        return;
                    }
                    const auto found = known.find(id);
                    // An id that is not in the tree as built is recorded as "?", which no expected
                    // list contains. A walk that strays onto an entity added meanwhile therefore
                    // fails the comparison.
                    visited.push_back(found == known.end() ? "?" : found->second.first);
                    if (first.empty() && found != known.end() && (walk.m_scope == Scope::OwnEntities || !found->second.second.empty()))
                    {
                        const std::pair<std::string, InstanceAlias> entry = found->second;
                        react(id, entry.first, entry.second);
                    }
                };
                // The walks over nested instances hand over an instance, not an entity, so it is
                // identified by the one entity inside it. An instance with none gives a default id
                // and appears as "?", which exposes a visit to one that was added late.
                const auto visitHeld = [&](const Instance& nested)
                {
                    visit(nested.GetEntityAliasCount() != 0 && nested.GetEntities().begin()->second
                              ? nested.GetEntities().begin()->second->GetId()
                              : VQ::EntityId());
                };
                const auto keep = [&](std::unique_ptr<VQ::Entity> entity)
                {
                    if (entity)
                    {
                        const VQ::EntityId id = entity->GetId();
                        // The entity is stored before the visit, so it stays alive whatever the
                        // reaction does, and the id copied above stands for it from here on.
                        keptEntities.push_back(std::move(entity));
                        visit(id);
                    }
                };
                const auto keepFilter = [&](const std::unique_ptr<VQ::Entity>& entity)
                {
                    if (entity)
                    {
                        visit(entity->GetId());
                    }
                    // The removal walks keep everything, so the names they visit can be compared
                    // in the same way as those of a plain walk. Only the reaction changes the
                    // instance.
                    return false;
                };
                const std::string name = walk.m_name;
                if (name == "GetEntities")
                {
                    root.GetEntities([&](std::unique_ptr<VQ::Entity>& entity) { visit(entity->GetId()); return true; });
                }
                else if (name == "GetConstEntities")
                {
                    root.GetConstEntities([&](const VQ::Entity& entity) { visit(entity.GetId()); return true; });
                }
                else if (name == "GetEntityIds")
                {
                    root.GetEntityIds([&](VQ::EntityId id) { visit(id); return true; });
                }
                else if (name == "GetEntityIdToAlias")
                {
                    root.GetEntityIdToAlias([&](VQ::EntityId id, VQStd::string_view) { visit(id); return true; });
                }
                else if (name == "DetachEntities")
                {
                    root.DetachEntities(keep);
                }
                else if (name == "RemoveEntities")
                {
                    root.RemoveEntities(keepFilter);
                }
                else if (name == "GetAllEntitiesInHierarchy")
                {
                    // Each callback returns true, so the walk must report that it was not stopped,
                    // even when the reaction emptied or destroyed the instance.
                    EXPECT_TRUE(root.GetAllEntitiesInHierarchy([&](std::unique_ptr<VQ::Entity>& entity) { visit(entity->GetId()); return true; }));
                }
                else if (name == "GetAllEntitiesInHierarchyConst")
                {
                    EXPECT_TRUE(root.GetAllEntitiesInHierarchyConst([&](const VQ::Entity& entity) { visit(entity.GetId()); return true; }));
                }
                else if (name == "GetAllEntityIdsInHierarchy")
                {
                    root.GetAllEntityIdsInHierarchy([&](VQ::EntityId id) { visit(id); return true; });
                }
                else if (name == "DetachAllEntitiesInHierarchy")
                {
                    root.DetachAllEntitiesInHierarchy(keep);
                }
                else if (name == "RemoveEntitiesInHierarchy")
                {
                    root.RemoveEntitiesInHierarchy(keepFilter);
                }
                else if (name == "GetNestedInstances")
                {
                    root.GetNestedInstances([&](std::unique_ptr<Instance>& nested) { visitHeld(*nested); });
                }
                else
                {
                    // Catches a row added to the table without a branch of its own, which would
                    // otherwise run silently as the last walk.
                    ASSERT_EQ(name, "DetachNestedInstances");
                    root.DetachNestedInstances(
                        [&](std::unique_ptr<Instance> nested)
                        {
                            ASSERT_NE(nested, nullptr);
                            keptInstances.push_back(std::move(nested));
                            // Ownership goes to keptInstances first. The visit works on the
                            // instance itself, which stays at its address even if the reaction
                            // adds to that vector.
                            visitHeld(*keptInstances.back());
                        });
                }

                std::vector<std::string> expected;
                if (walk.m_scope != Scope::NestedInstances)
                {
                    expected = ownNames;
                }
                if (walk.m_scope != Scope::OwnEntities)
                {
                    expected.insert(expected.end(), nestedNames.begin(), nestedNames.end());
                }
                if (reaction == Reaction::TakesOutAnother)
                {
                    std::erase(expected, other);
                }
                else if (reaction == Reaction::Empties || reaction == Reaction::DestroysTheInstance)
                {
                    // After emptying or destroying, only what was visited up to then remains. A
                    // walk over one kind is left with the first name alone. A walk over the
                    // hierarchy reacts at the first nested entity, after the root's own eight: if
                    // that is "nC", the nine names "A" to "H" and "nC" remain.
                    std::erase_if(expected,
                        [&](const std::string& held)
                        {
                            return held != first && (walk.m_scope == Scope::OwnEntities || held.front() == 'n');
                        });
                }
                std::sort(expected.begin(), expected.end());
                std::sort(visited.begin(), visited.end());
                // For the reactions on the visited entity itself the full list is expected, since
                // it had already had its turn when it was taken out or destroyed.
                EXPECT_EQ(visited, expected) << "what was held and is still held is walked once each, nothing else";
                if (reaction == Reaction::Empties || reaction == Reaction::DestroysTheInstance)
                {
                    // Confirms that the listener really ran during these reactions. Without a
                    // notice, the walk from inside a destruction would have gone untested.
                    EXPECT_NE(notices, 0u);
                }
            }
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Clearing an instance asserts for each entity the mapper no longer knows, and an assertion handler is outside code:
    // it may add to the instance, take from it, empty, reset or destroy it. The clearing goes over each held entity
    // once, leaves none registered that it destroys (those added meanwhile included), and never reads what is gone.
    TEST_F(PrefabInstanceTest, AnAssertionHandlerMayChangeOrDestroyTheInstanceBeingCleared)
    {
        // What the handler does at the first assertion. The last three start another clearing of
        // the same instance inside the one that is already running.
        enum class Reaction
        {
            Adds,
            TakesOutAnother,
            Empties,
            Resets,
            DestroysTheInstance,
        };
        const VqTest::ScopedFreedMemoryPoison poison;
        for (const Reaction reaction : { Reaction::Adds, Reaction::TakesOutAnother, Reaction::Empties, Reaction::Resets,
                 Reaction::DestroysTheInstance })
        {
            SCOPED_TRACE(static_cast<int>(reaction));
            auto owner = std::make_unique<Instance>("Root");
            Instance& root = *owner;
            std::vector<VQ::EntityId> ids;
            std::map<std::string, VQ::EntityId> forgotten; // by the text the assertion names it with
            for (const char* alias : { "A", "B", "C", "D", "E", "F", "G", "H" })
            {
                auto entity = std::make_unique<VQ::Entity>(alias);
                entity->Init();
                ids.push_back(entity->GetId());
                ASSERT_TRUE(root.AddEntity(std::move(entity), alias));
                // Every second entity, B, D, F and H, is removed from the mapper behind the
                // instance's back. The clearing has four entities to assert for, mixed with four
                // that it can unregister normally.
                if (ids.size() % 2 == 0)
                {
                    ASSERT_TRUE(m_entityMapper.UnregisterEntity(ids.back()));
                    // The brackets are part of the searched text, so an id cannot match inside a
                    // longer number that happens to contain it.
                    forgotten["[" + std::string(ids.back().ToString().c_str()) + "]"] = ids.back();
                }
            }
            std::vector<std::unique_ptr<VQ::Entity>> kept;
            bool reacted = false;
            m_trace.Clear();
            m_trace.m_onReport = [&](const VqTest::RecordingTrace::Report& report)
            {
                if (report.m_kind != "assert" || reacted)
                {
                    return;
                }
                // Set before reacting, because a reaction that clears the instance asserts again
                // and comes back into this handler. Without the flag it would react again from
                // inside itself.
                reacted = true;
                switch (reaction)
                {
                case Reaction::Adds:
                    // Enough of them that the map grows.
                    for (int i = 0; i < 16; ++i)
                    {
                        auto late = std::make_unique<VQ::Entity>("late");
                        // The late ids join the list that is checked at the end. Those entities
                        // are added while the clearing runs, and it must destroy and unregister
                        // them too.
                        ids.push_back(late->GetId());
                        EXPECT_TRUE(root.AddEntity(std::move(late)));
                    }
                    break;
                case Reaction::TakesOutAnother:
                    // One the mapper still knows (one it forgot cannot be detached), while it is still to be walked or not.
                    for (const VQ::EntityId& id : ids)
                    {
                        if (Owner(id) == &root)
                        {
                            // The detached entity stays in kept and belongs to the test now, so
                            // the clearing must neither destroy it nor report it.
                            kept.push_back(root.DetachEntity(id));
                            break;
                        }
                    }
                    break;
                case Reaction::Empties:
                    root.ClearEntities();
                    break;
                case Reaction::Resets:
                    root.Reset();
                    break;
                case Reaction::DestroysTheInstance:
                    owner.reset();
                    break;
                }
            };
            // Unlike the detach and removal walks above, this one leaves nothing behind, whatever
            // the handler adds. If the handler destroyed the instance, root is dangling once the
            // call returns.
            root.ClearEntities();
            // The handler captures variables of this pass by reference, so it is removed before
            // the checks and before those variables go out of scope.
            m_trace.m_onReport = nullptr;

            EXPECT_TRUE(reacted);
            // Empty when the handler destroyed the instance. The checks on ids below still apply
            // then, as they ask the mapper and not the instance.
            if (owner)
            {
                EXPECT_EQ(owner->GetEntityAliasCount(), 0u);
            }
            for (const VQ::EntityId& id : ids)
            {
                EXPECT_EQ(Owner(id), nullptr) << "entity " << id.ToString().c_str() << " stays registered to a cleared instance";
            }
            // Each entity the mapper had forgotten is asserted for once, whoever clears it; a clearing the handler
            // starts (emptying, resetting or destroying the instance) reports again the one it was told of, still held.
            std::map<VQ::EntityId, int> asserts;
            for (const std::string& message : m_trace.Asserts())
            {
                for (const auto& [text, id] : forgotten)
                {
                    asserts[id] += message.find(text) != std::string::npos ? 1 : 0;
                }
            }
            int twice = 0;
            for (const auto& [text, id] : forgotten)
            {
                EXPECT_GE(asserts[id], 1) << text;
                EXPECT_LE(asserts[id], 2) << text;
                twice += asserts[id] == 2 ? 1 : 0;
            }
            // When the handler starts a clearing of its own, the entity being reported is still
            // held and is met again there. If that is B, then B is named twice and D, F and H once
            // each. When the handler only adds or takes out, each of the four is named once.
            EXPECT_EQ(twice, reaction == Reaction::Adds || reaction == Reaction::TakesOutAnother ? 0 : 1);
            m_trace.Clear();
        }
    }

    // Caching starts switched off, and a DOM set in that state is dropped without notice. Code
    // that needs the cache has to enable it first and then set the DOM again.
    TEST_F(PrefabInstanceTest, CachedDomIsKeptOnlyWhenCachingIsOn)
    {
        Instance instance;
        const PrefabDom dom = VqTest::ParsePrefabDom(R"({"Entities":{}})");
        instance.SetCachedInstanceDom(dom);
        EXPECT_FALSE(instance.GetCachedInstanceDom().has_value());
        instance.EnableDomCaching(true);
        instance.SetCachedInstanceDom(dom);
        ASSERT_TRUE(instance.GetCachedInstanceDom().has_value());
        EXPECT_EQ(VqTest::WriteJson(instance.GetCachedInstanceDom()->get()), R"({"Entities":{}})");
        // Passing no DOM empties the cache while caching stays enabled, so an empty cache does not
        // show that caching is off.
        instance.SetCachedInstanceDom(std::nullopt);
        EXPECT_FALSE(instance.GetCachedInstanceDom().has_value());
    }
} // namespace

namespace
{
    // The container has its own calls for being replaced or destroyed. Reaching it through the
    // calls for ordinary entities must be refused and must leave its registration, its alias and
    // its id as they were.
    TEST_F(PrefabInstanceTest, TheContainerIdIsNotDetachedAsAnEntity)
    {
        // A patch naming "ContainerEntity" among the entities reaches DetachEntity with the container's id.
        for (const EntityIdInstanceRelationship relationship : { EntityIdInstanceRelationship::Exclusive, EntityIdInstanceRelationship::Shared })
        {
            for (const bool destroy : { false, true })
            {
                Instance owner("Owner", relationship);
                const VQ::EntityId containerId = owner.GetContainerEntityId();
                // Both calls are tried on a new instance, as they report the refusal differently:
                // false from DestroyEntity and an empty pointer from DetachEntity.
                if (destroy)
                {
                    EXPECT_FALSE(owner.DestroyEntity(containerId));
                }
                else
                {
                    EXPECT_EQ(owner.DetachEntity(containerId), nullptr);
                }
                const bool exclusive = relationship == EntityIdInstanceRelationship::Exclusive;
                // The owner is expected only for the exclusive relationship. A shared instance
                // never registered its container, so nullptr is the unchanged state there.
                EXPECT_EQ(Owner(containerId), exclusive ? &owner : nullptr) << exclusive << destroy;
                EXPECT_EQ(owner.GetEntityId("ContainerEntity"), containerId) << exclusive << destroy;
                EXPECT_EQ(std::as_const(owner).GetEntityAlias(containerId), "ContainerEntity") << exclusive << destroy;
                ASSERT_TRUE(owner.HasContainerEntity());
                EXPECT_EQ(owner.GetContainerEntityId(), containerId);
            }
        }
        // The refusal is silent. It shows in the return value alone, so a caller that ignores the
        // result learns nothing from the trace.
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace

namespace
{
    // The argument refers into the very DOM that the call replaces. The cache must finish copying
    // from it before it lets go of the old content.
    TEST_F(PrefabInstanceTest, TheCacheMayBeSetFromItselfOrAPartOfIt)
    {
        // Reloading an instance from the DOM it caches hands that DOM back to the cache.
        struct Case
        {
            // A JSON pointer that selects which part of the cached DOM is handed back.
            const char* pointer;
            const char* expected;
        };
        const Case cases[] = {
            { "", R"({"Entities":{"Entity_[1]":{"Name":"Wheel"}}})" },
            { "/Entities", R"({"Entity_[1]":{"Name":"Wheel"}})" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.pointer);
            Instance instance;
            instance.EnableDomCaching(true);
            // Both rows start from the first row's document, so the second one takes a part out of
            // the same DOM.
            const PrefabDom dom = VqTest::ParsePrefabDom(cases[0].expected);
            instance.SetCachedInstanceDom(dom);
            // Points into the memory of the cached DOM and owns nothing. It may not be used after
            // the next call to SetCachedInstanceDom.
            const PrefabDomValue* own = rapidjson::Pointer(c.pointer).Get(instance.GetCachedInstanceDom()->get());
            ASSERT_NE(own, nullptr);
            // For "/Entities" the cache must shrink to the object under that member, so its new
            // content comes from inside its old content.
            instance.SetCachedInstanceDom(*own);
            const PrefabDomConstReference cached = std::as_const(instance).GetCachedInstanceDom();
            // The fallback text turns an empty cache into an ordinary mismatch in the comparison,
            // where reading the missing reference would not be allowed.
            EXPECT_EQ(cached ? VqTest::WriteJson(cached->get()) : std::string("<none>"), c.expected);
        }
    }
} // namespace
