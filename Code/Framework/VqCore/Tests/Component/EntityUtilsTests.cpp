/*
 * Tests that walk reflected objects through a serialize context to list, remap and check entity
 * ids and base classes, together with tests of component lookup, removal of duplicate services,
 * named ids and tracking of deprecated components. A fixture gives every test a fresh context and
 * an entity with id 5 whose one component refers to ids 7, 8 and 9, and many expected counts
 * follow from those four numbers. The fixture's trace collects the errors and warnings the calls
 * emit, so tests can compare their text and number; some clear it first so that a count covers one
 * case. Several tests reflect more classes into the fixture's context, while the one on cyclic
 * bases builds a context of its own.
 */
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Component/NamedEntityId.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include "Common/ClosureWitness.h"
#include "Common/RecordingTrace.h"
#include "Component/ComponentTestTypes.h"

#include <gtest/gtest.h>



namespace
{
    using namespace VqTest;

    //! Holds references to other entities: a plain field, a pointer field and map keys.
    class LinkComponent : public RecordingComponent
    {
    public:
        VQ_COMPONENT(LinkComponent, "{7C000000-0000-4000-8000-000000000001}", RecordingComponent)

        static void Reflect(VQ::ReflectContext* context)
        {
            // A reflect context of another kind makes the cast give null, and nothing is
            // registered.
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<RecordingComponent, VQ::Component>();
                // The walks reach the ids through these registered fields. Registering another
                // field that holds an id changes the list of seen ids and the count of 3 that the
                // remapping test expects.
                serialize->Class<LinkComponent, RecordingComponent>()
                    ->Field("target", &LinkComponent::m_target)
                    ->Field("pointed", &LinkComponent::m_pointed)
                    ->Field("weights", &LinkComponent::m_weights);
            }
        }

        VQ::EntityId m_target;
        // Points at an id kept outside the component, here the fixture's m_pointedId, so a remap
        // through this field shows up in that variable.
        VQ::EntityId* m_pointed = nullptr;
        // The id is the key, so changing it also changes where the entry belongs in the hash
        // table.
        VQStd::unordered_map<VQ::EntityId, int> m_weights;
    };

    // The chain Child, Parent, Grandparent puts two steps between the class that is asked about
    // and the one marked deprecated, so a check that looked only at direct bases would miss it.
    struct Grandparent
    {
        VQ_TYPE_INFO(Grandparent, "{7C000000-0000-4000-8000-000000000011}")
    };
    struct Parent : Grandparent
    {
        VQ_TYPE_INFO(Parent, "{7C000000-0000-4000-8000-000000000012}")
    };
    struct Child : Parent
    {
        VQ_TYPE_INFO(Child, "{7C000000-0000-4000-8000-000000000013}")
    };

    class EntityUtilsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            VQ::Entity::Reflect(&m_context);
            LinkComponent::Reflect(&m_context);
            // Only the root of the chain is deprecated; Parent and Child are registered as
            // ordinary classes.
            m_context.Class<Grandparent>()->Version(VQ::Serialize::ClassData::VersionClassDeprecated);
            m_context.Class<Parent, Grandparent>();
            m_context.Class<Child, Parent>();

            m_link = new LinkComponent();
            m_link->m_target = VQ::EntityId(7);
            // Aims at a fixture member that is declared before m_entity and so outlives the entity
            // and its component.
            m_link->m_pointed = &m_pointedId;
            m_link->m_weights = { { VQ::EntityId(8), 80 } };
            // The fixture keeps m_link only as a raw pointer for looking at the fields and never
            // deletes it itself.
            m_entity.AddComponent(m_link);
        }

        // Declared first, so it is built before the context and the entity and destroyed after
        // them; messages emitted while those go away still find it alive.
        RecordingTrace m_trace;
        VQ::SerializeContext m_context;
        VQ::EntityId m_pointedId{ 9 };
        VQ::Entity m_entity{ VQ::EntityId(5), "holder" };
        LinkComponent* m_link = nullptr;
    };

    TEST_F(EntityUtilsTest, EnumeratesTheEntitysOwnIdAndTheIdsItsComponentsHold)
    {
        std::vector<std::pair<VQ::u64, bool>> seen;
        // The flag given to the callback tells an entity's own id from a reference: it is true for
        // 5 and false for 7 (plain field), 8 (map key) and 9 (through the pointer).
        VQ::EntityUtils::EnumerateEntityIds(&m_entity, VQ::Entity::RTTI_Type(),
            [&seen](const VQ::EntityId& id, bool isEntityId, const VQ::Serialize::ClassElement*) { seen.emplace_back(static_cast<VQ::u64>(id), isEntityId); },
            &m_context);
        // Sorting by id makes the comparison independent of the order in which the walk meets the
        // fields.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<std::pair<VQ::u64, bool>>{ { 5, true }, { 7, false }, { 8, false }, { 9, false } }));
    }

    TEST_F(EntityUtilsTest, RemapsDefiningIdsAndReferencesInSeparatePassesAndReindexesMaps)
    {
        const auto addHundred = [](const VQ::EntityId& id, bool, const VQ::IdUtils::Remapper<VQ::EntityId>::IdGenerator&)
        { return VQ::EntityId(static_cast<VQ::u64>(id) + 100); };
        // With true as the last argument only the defining id is remapped: 5 becomes 105, the
        // count is 1, and the reference 7 stays as it was.
        EXPECT_EQ(VQ::IdUtils::Remapper<VQ::EntityId>::RemapIds(&m_entity, VQ::Entity::RTTI_Type(), addHundred, &m_context, true), 1u);
        EXPECT_EQ(static_cast<VQ::u64>(m_entity.GetId()), 105u);
        EXPECT_EQ(static_cast<VQ::u64>(m_link->m_target), 7u);

        // With false the three references change, 7, 8 and 9 to 107, 108 and 109, while the
        // entity's id stays 105. Were it visited again it would end up as 205.
        EXPECT_EQ(VQ::IdUtils::Remapper<VQ::EntityId>::RemapIds(&m_entity, VQ::Entity::RTTI_Type(), addHundred, &m_context, false), 3u);
        EXPECT_EQ(static_cast<VQ::u64>(m_entity.GetId()), 105u);
        EXPECT_EQ(static_cast<VQ::u64>(m_link->m_target), 107u);
        EXPECT_EQ(static_cast<VQ::u64>(m_pointedId), 109u);
        // A key altered in place would still sit in the bucket chosen for 8, and a lookup of 108
        // could miss it. Finding it, with its value 80 intact, shows that the entry was placed
        // anew.
        ASSERT_EQ(m_link->m_weights.count(VQ::EntityId(108)), 1u) << "the map was re-indexed";
        EXPECT_EQ(m_link->m_weights.at(VQ::EntityId(108)), 80);

        bool sawGenerator = false;
        // This mapper returns the id unchanged and only looks at the generator it is handed: it
        // must be callable and must produce a valid id.
        VQ::IdUtils::Remapper<VQ::EntityId>::RemapIds(&m_entity, VQ::Entity::RTTI_Type(),
            [&sawGenerator](const VQ::EntityId& id, bool, const VQ::IdUtils::Remapper<VQ::EntityId>::IdGenerator& generator)
            {
                sawGenerator = static_cast<bool>(generator) && generator().IsValid();
                return id;
            },
            &m_context, true);
        EXPECT_TRUE(sawGenerator) << "the entity's id field carries the id generator";
    }

    //! Keys that hold an entity id inside a class of their own, as selections of components do.
    struct ComponentKeyed
    {
        VQ_TYPE_INFO(ComponentKeyed, "{7C000000-0000-4000-8000-000000000021}")
        VQStd::unordered_set<VQ::EntityComponentIdPair> m_selected;
        VQStd::unordered_map<VQ::EntityComponentIdPair, int> m_order;
        // Here the pair is the value and the key is a plain int, so the id inside must change
        // while the entry stays under its old key.
        VQStd::unordered_map<int, VQ::EntityComponentIdPair> m_byIndex;
    };

    TEST_F(EntityUtilsTest, ReindexesContainersWhoseKeysHoldARemappedId)
    {
        m_context.Class<ComponentKeyed>()
            ->Field("selected", &ComponentKeyed::m_selected)
            ->Field("order", &ComponentKeyed::m_order)
            ->Field("byIndex", &ComponentKeyed::m_byIndex);
        ComponentKeyed keyed;
        keyed.m_selected = { VQ::EntityComponentIdPair(VQ::EntityId(1), 10), VQ::EntityComponentIdPair(VQ::EntityId(2), 20) };
        keyed.m_order = { { VQ::EntityComponentIdPair(VQ::EntityId(3), 30), 3 } };
        keyed.m_byIndex = { { 4, VQ::EntityComponentIdPair(VQ::EntityId(4), 40) } };
        const auto addHundred = [](const VQ::EntityId& id, bool, const VQ::IdUtils::Remapper<VQ::EntityId>::IdGenerator&)
        { return VQ::EntityId(static_cast<VQ::u64>(id) + 100); };
        // The count of 4 is two ids in the set, one in a map key and one in a map value. The
        // component ids 10 to 40 and the int key 4 are not entity ids and keep their values.
        EXPECT_EQ(VQ::IdUtils::Remapper<VQ::EntityId>::RemapIds(&keyed, VQ::VqTypeInfo<ComponentKeyed>::Uuid(), addHundred, &m_context, false), 4u);
        EXPECT_EQ(keyed.m_selected.count(VQ::EntityComponentIdPair(VQ::EntityId(101), 10)), 1u);
        EXPECT_EQ(keyed.m_selected.count(VQ::EntityComponentIdPair(VQ::EntityId(102), 20)), 1u);
        // The old key must be gone too; otherwise the set would hold both the old and the new form
        // of one pair.
        EXPECT_EQ(keyed.m_selected.count(VQ::EntityComponentIdPair(VQ::EntityId(1), 10)), 0u);
        ASSERT_EQ(keyed.m_order.count(VQ::EntityComponentIdPair(VQ::EntityId(103), 30)), 1u);
        EXPECT_EQ(keyed.m_order.at(VQ::EntityComponentIdPair(VQ::EntityId(103), 30)), 3);
        ASSERT_EQ(keyed.m_byIndex.count(4), 1u);
        EXPECT_EQ(keyed.m_byIndex.at(4), VQ::EntityComponentIdPair(VQ::EntityId(104), 40));
    }

    TEST_F(EntityUtilsTest, ChecksBaseClassesAtEveryDepth)
    {
        EXPECT_TRUE(VQ::EntityUtils::CheckIfClassIsDeprecated(&m_context, Child::TYPEINFO_Uuid()));
        // The second argument is the base that is looked for and the third the class whose bases
        // are searched. Swapping them reverses the question, as the next check shows with Child
        // and Parent.
        EXPECT_TRUE(VQ::EntityUtils::CheckDeclaresSerializeBaseClass(&m_context, Grandparent::TYPEINFO_Uuid(), Child::TYPEINFO_Uuid()));
        EXPECT_FALSE(VQ::EntityUtils::CheckDeclaresSerializeBaseClass(&m_context, Child::TYPEINFO_Uuid(), Parent::TYPEINFO_Uuid()));
        EXPECT_FALSE(VQ::EntityUtils::CheckIfClassIsDeprecated(&m_context, LinkComponent::RTTI_Type()));
        // A null context gives false and leaves a message in the trace instead of being
        // dereferenced.
        EXPECT_FALSE(VQ::EntityUtils::CheckDeclaresSerializeBaseClass(nullptr, Child::TYPEINFO_Uuid(), Parent::TYPEINFO_Uuid()));
        EXPECT_TRUE(m_trace.Saw("CheckDeclaresSerializeBaseClass called with no serialize context."));
    }

    // Two pairs of classes whose type ids are declared crosswise, so that the reflected bases
    // form a cycle: the first pair's base has the id of the second pair's class and the other way round.
    struct LoopedBaseA
    {
        VQ_TYPE_INFO(LoopedBaseA, "{7C000000-0000-4000-8000-000000000021}")
    };
    struct LoopedClassA : LoopedBaseA
    {
        VQ_TYPE_INFO(LoopedClassA, "{7C000000-0000-4000-8000-000000000022}")
    };
    struct LoopedBaseB
    {
        VQ_TYPE_INFO(LoopedBaseB, "{7C000000-0000-4000-8000-000000000022}")
    };
    struct LoopedClassB : LoopedBaseB
    {
        VQ_TYPE_INFO(LoopedClassB, "{7C000000-0000-4000-8000-000000000021}")
    };

    TEST_F(EntityUtilsTest, TheBaseWalkEndsOnBasesReflectedInACycle)
    {
        // A separate context keeps the cyclic registrations apart from the classes that the
        // fixture reflected.
        VQ::SerializeContext context;
        context.Class<LoopedClassA, LoopedBaseA>();
        context.Class<LoopedClassB, LoopedBaseB>();
        // Thrown out of the callback to break off an endless walk; EXPECT_NO_THROW then turns it
        // into an ordinary test failure instead of a hang.
        struct Endless
        {
        };
        int visits = 0;
        const auto walk = [&context, &visits](const VQ::Uuid& type)
        {
            VQ::EntityUtils::EnumerateBaseRecursive(&context,
                [&visits](const VQ::Serialize::ClassData*, const VQ::Uuid&)
                {
                    if (++visits > 100)
                    {
                        throw Endless(); // ends a walk that would not end by itself
                    }
                    return true;
                },
                type);
        };
        for (const VQ::Uuid& type : { LoopedClassA::TYPEINFO_Uuid(), LoopedClassB::TYPEINFO_Uuid() })
        {
            // The lambda counts into one shared variable, so it has to start from zero for each
            // type.
            visits = 0;
            EXPECT_NO_THROW(walk(type)) << type.ToString();
            // LoopedClassA has the id ending in 22 and its base the one ending in 21, which is
            // also LoopedClassB, whose base is 22 again. The walk from 22 therefore visits 21,
            // then 22, and stops there with two visits. Starting at 21 gives the mirror image.
            EXPECT_EQ(visits, 2) << "the other class, then this one as the other's base";
        }
        if (!HasFailure()) // the checks walk without a bound of their own
        {
            // Child is not reflected in this context and is not part of the cycle, so no match can
            // end the search early: it has to run through the whole cycle and still return.
            EXPECT_FALSE(VQ::EntityUtils::CheckDeclaresSerializeBaseClass(&context, Child::TYPEINFO_Uuid(), LoopedClassA::TYPEINFO_Uuid()));
            EXPECT_FALSE(VQ::EntityUtils::CheckIfClassIsDeprecated(&context, LoopedClassA::TYPEINFO_Uuid()));
        }
    }

    TEST_F(EntityUtilsTest, FindsDerivedComponentsAndKeysComponentsByIdentifier)
    {
        // The component's exact type is LinkComponent, so asking for its base RecordingComponent
        // succeeds only if the search accepts derived types.
        EXPECT_EQ(VQ::EntityUtils::FindFirstDerivedComponent(&m_entity, RecordingComponent::RTTI_Type()), m_link);
        EXPECT_EQ(VQ::EntityUtils::FindDerivedComponents(&m_entity, VQ::Component::RTTI_Type()).size(), 1u);
        EXPECT_EQ(m_entity.FindComponent(RecordingComponent::RTTI_Type()), nullptr) << "the entity's own search is exact";
        EXPECT_EQ(VQ::EntityUtils::FindFirstDerivedComponent(VQ::EntityId(5), RecordingComponent::RTTI_Type()), nullptr)
            << "no application knows the entity";

        PlainFirst first, second;
        first.SetTestId(3);
        second.SetTestId(3);
        VQ::EntityUtils::ComponentMap map;
        // Both components have id 3 and so yield the same key, with a null between them. The null
        // is skipped and the first component keeps the entry, which leaves a map of size 1.
        VQ::Component* const components[] = { &first, nullptr, &second };
        VQ::EntityUtils::ConvertComponentVectorToMap(components, map);
        ASSERT_EQ(map.size(), 1u);
        EXPECT_EQ(map.at("Component_[3]"), &first);
    }

    TEST_F(EntityUtilsTest, WalksWithoutAnyContextReportAndDoNothing)
    {
        // The mapper is empty as well, so the walk must give up on the missing context before it
        // calls anything; it returns 0 and reports one error.
        EXPECT_EQ(VQ::IdUtils::Remapper<VQ::EntityId>::RemapIds(&m_entity, VQ::Entity::RTTI_Type(), {}, nullptr, false), 0u);
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(m_trace.Errors()[0].rfind("Serialization: No serialize context provided!", 0), 0u);
    }

    TEST_F(EntityUtilsTest, DuplicateServicesAfterAPositionAreErasedWithAWarningEach)
    {
        const VQ::Crc32 a("A"), b("B");
        Services services{ a, b, a, a };
        // Starting at the first a, the two later ones are erased with one warning each, and b
        // between them is kept.
        EXPECT_TRUE(VQ::EntityUtils::RemoveDuplicateServicesOfAndAfterIterator(services.begin(), services, &m_entity));
        EXPECT_EQ(services, (Services{ a, b }));
        EXPECT_EQ(m_trace.Warnings().size(), 2u);
        // The service value is printed as a signed int: one of 0x80000000 or more appears as a
        // negative number, and the expected text has to go through the same casts.
        EXPECT_EQ(m_trace.Warnings()[0], "Entity: Duplicate service " + std::to_string(static_cast<int>(static_cast<VQ::u32>(a))) +
                " found on entity holder [[5]]");
        // The iterator is at the last element, so nothing follows that could be a duplicate and
        // the result is false.
        EXPECT_FALSE(VQ::EntityUtils::RemoveDuplicateServicesOfAndAfterIterator(services.end() - 1, services, nullptr));
    }

    // The callers walk every position of the list while it shrinks under them: every service is left once, in the
    // order of its first place, whatever the runs and the interleaving.
    TEST_F(EntityUtilsTest, WalkingEveryPositionLeavesEachServiceOnceInTheOrderOfItsFirstPlace)
    {
        const VQ::Crc32 a("A"), b("B"), c("C");
        struct Case
        {
            Services m_list;
            Services m_expected;
            // Equals the length of the list minus the number of distinct services. For a, a, b, b,
            // a, b the first position removes two and the second two more, which gives 4.
            std::size_t m_warnings;
        };
        const Case cases[] = {
            { {}, {}, 0 },
            { { a }, { a }, 0 },
            { { a, a, a, a }, { a }, 3 },
            { { a, a, b, b, a, b }, { a, b }, 4 },
            { { c, b, a, b, c, a }, { c, b, a }, 3 },
            { { a, b, c }, { a, b, c }, 0 },
        };
        for (const Case& entry : cases)
        {
            m_trace.Clear();
            Services services = entry.m_list;
            // The end is asked for again on every round because the call may have shortened the
            // list. What it erases lies behind the current position, so the walk can go on from
            // there.
            for (auto it = services.begin(); it != services.end(); ++it)
            {
                VQ::EntityUtils::RemoveDuplicateServicesOfAndAfterIterator(it, services, nullptr);
            }
            EXPECT_EQ(services, entry.m_expected);
            EXPECT_EQ(m_trace.Warnings().size(), entry.m_warnings);
            for (const std::string& warning : m_trace.Warnings())
            {
                // Without an entity the message carries this fixed text where the name and id
                // would stand.
                EXPECT_NE(warning.find("found on entity Entity not provided []"), std::string::npos) << warning;
            }
        }
    }

    // Names never take part in a comparison, in either direction, against a named or a plain id.
    TEST_F(EntityUtilsTest, NamedIdsCompareByTheirIdsAloneAndPrintTheWholeSixtyFourBits)
    {
        const VQ::NamedEntityId low(VQ::EntityId(1), "zeta");
        const VQ::NamedEntityId lowOther(VQ::EntityId(1), "alpha");
        const VQ::NamedEntityId high(VQ::EntityId(0xFFFFFFFFFFFFFFFFull), "max");
        EXPECT_TRUE(low == lowOther);
        EXPECT_FALSE(low != lowOther);
        // Equal ids must be neither less nor greater, even though "zeta" and "alpha" would sort
        // differently.
        EXPECT_FALSE(low < lowOther || low > lowOther);
        EXPECT_TRUE(low < high && high > low && low != high);
        EXPECT_TRUE(low == VQ::EntityId(1) && low != VQ::EntityId(2) && low < VQ::EntityId(2) && high > VQ::EntityId(2));
        // All 64 bits set print as 2^64 - 1; a signed conversion would show -1 and a cut to 32
        // bits 4294967295.
        EXPECT_EQ(high.ToString(), "max [18446744073709551615]");
        EXPECT_EQ(VQ::NamedEntityId().ToString(), "<Unknown> [4294967295]");
        EXPECT_EQ(VQ::NamedEntityId(VQ::EntityId(), "").GetName(), "");
    }

    TEST_F(EntityUtilsTest, DeprecatedComponentsAreNamedThroughTheirDescriptors)
    {
        VQ::ComponentDescriptor* descriptor = PlainFirst::CreateDescriptor();
        VQ::DeprecatedComponentMetadata metadata;
        metadata.AddComponent(PlainFirst::RTTI_Type());
        metadata.AddComponent(PlainFirst::RTTI_Type());
        metadata.AddComponent(Undescribed::RTTI_Type());
        // PlainFirst was added twice but is listed once, and Undescribed, for which this test
        // creates no descriptor, adds no name.
        EXPECT_EQ(metadata.GetComponentNames(), (VQStd::vector<VQStd::string>{ "PlainFirst" }));

        VQ::DeprecatedComponentMetadata untracked;
        // A callback that returns false keeps the added type from being recorded.
        untracked.SetEnableDeprecationTrackingCallback([] { return false; });
        untracked.AddComponent(PlainFirst::RTTI_Type());
        EXPECT_TRUE(untracked.GetComponentNames().empty());
        descriptor->ReleaseDescriptor();
    }

    // The tracking callback may replace or clear itself from inside its call: the running closure must outlive it.
    TEST_F(EntityUtilsTest, TheTrackingCallbackMayReplaceOrClearItselfWhileItRuns)
    {
        struct Case
        {
            const char* m_name;
            bool m_clear;
            std::size_t m_names; //!< tracked after the second add
        };
        // In both cases the first add is tracked, since the running callback returns true after
        // changing the setting. The replacement then returns false and rejects the second type,
        // leaving 1 name; with the callback cleared nothing rejects it, leaving 2.
        const Case cases[] = { { "replaced", false, 1 }, { "cleared", true, 2 } };
        VQ::ComponentDescriptor* first = PlainFirst::CreateDescriptor();
        VQ::ComponentDescriptor* second = PlainSecond::CreateDescriptor();
        for (const Case& c : cases)
        {
            // Declared before the metadata, so it outlives the closure stored there, whose witness
            // refers to it.
            VqTest::ClosureProbe probe;
            VQ::DeprecatedComponentMetadata metadata;
            metadata.SetEnableDeprecationTrackingCallback(
                [&metadata, &c, witness = VqTest::ClosureWitness(probe)]
                {
                    const auto call = witness.Enter();
                    metadata.SetEnableDeprecationTrackingCallback(
                        c.m_clear ? VQ::DeprecatedComponentMetadata::TrackingCallback() : [] { return false; });
                    return true;
                });
            metadata.AddComponent(PlainFirst::RTTI_Type());
            // Checked right after the first add, the one in which the closure swaps itself out; it
            // must not have been destroyed while its own call was still running.
            EXPECT_EQ(probe.m_destroyedInCall, 0) << c.m_name;
            metadata.AddComponent(PlainSecond::RTTI_Type());
            EXPECT_EQ(metadata.GetComponentNames().size(), c.m_names) << c.m_name;
        }
        first->ReleaseDescriptor();
        second->ReleaseDescriptor();
    }
} // namespace

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

namespace
{
    // A stored named id comes back whole in every stream form, the largest id and a name made of format directives
    // and separators included; and a duplicate service found on an entity of such a name is reported verbatim.
    TEST_F(EntityUtilsTest, ANamedIdStoredAndLoadedKeepsItsWholeIdAndItsNameVerbatim)
    {
        VQ::NamedEntityId::Reflect(&m_context);
        // The id is 2^64 - 2, which a double cannot hold exactly, so a form that passed numbers
        // through floating point would change it. The name mixes in quotes, an angle bracket, an
        // ampersand and a newline, which XML or JSON have to escape.
        const VQ::NamedEntityId stored(VQ::EntityId(0xFFFFFFFFFFFFFFFEull), "%s%n <\"a\">&\n");
        for (const auto form : { VQ::DataStream::StreamXml, VQ::DataStream::StreamBinary, VQ::DataStream::StreamJson })
        {
            SCOPED_TRACE(static_cast<int>(form));
            VQStd::vector<VQ::u8> bytes;
            VQ::IO::ByteContainerStream output(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(output, form, &stored, VQ::VqTypeInfo<VQ::NamedEntityId>::Uuid(), &m_context));
            VQ::IO::MemoryStream input(bytes.data(), bytes.size());
            // A new default object for each form, so nothing loaded in an earlier round can make a
            // later one pass.
            VQ::NamedEntityId loaded;
            ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(input, &m_context, VQ::VqTypeInfo<VQ::NamedEntityId>::Uuid(), &loaded));
            // Id and name are compared separately because equality of named ids ignores the name.
            EXPECT_EQ(static_cast<VQ::u64>(loaded), static_cast<VQ::u64>(stored));
            EXPECT_EQ(std::string(loaded.GetName()), std::string(stored.GetName()));
        }

        VQ::Entity named(VQ::EntityId(6), "%s%n%p");
        const VQ::Crc32 a("A");
        Services services{ a, a };
        // Drops whatever was recorded earlier, so that the single warning expected below can come
        // only from the next call.
        m_trace.Clear();
        EXPECT_TRUE(VQ::EntityUtils::RemoveDuplicateServicesOfAndAfterIterator(services.begin(), services, &named));
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        // The directives in the name must arrive as plain text; used as part of a format string
        // they would be replaced or read arguments that are not there.
        EXPECT_EQ(m_trace.Warnings()[0], "Entity: Duplicate service " + std::to_string(static_cast<int>(static_cast<VQ::u32>(a))) +
                " found on entity %s%n%p [[6]]");
    }
} // namespace
