/*
 * Exercises the interface that turns edits of live entities into JSON patches and puts them on
 * prefab templates or links. The tests share a three-level hierarchy: a street holds a car as
 * Instance_[7], which holds a lamp as Instance_[3]. A patch starts out relative to one entity, has
 * its paths extended in place, and then lands in the owning template or on a link higher up.
 * Results are read back as template text, link patches and traced messages. Message lists are
 * often compared whole, so the trace is cleared where earlier messages would spoil a later check.
 */
#include "PrefabHierarchyFixture.h"

#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/PrefabInstanceUtils.h>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;

    class InstanceToTemplateTest : public VqTest::PrefabHierarchyFixture
    {
    protected:
        // The base set-up has to run before the interface is looked up. A fatal assertion here
        // keeps the test body from running, so the tests use the pointer without checking it.
        void SetUp() override
        {
            PrefabHierarchyFixture::SetUp();
            m_propagator = VQ::Interface<InstanceToTemplateInterface>::Get();
            ASSERT_NE(m_propagator, nullptr);
        }
        // Entity_[1] belongs to the lamp, two levels below the street, while Entity_[2] belongs to
        // the car, one level below. The tests choose between them by the depth they need.
        VQ::EntityId Bulb() const { return m_lamp->GetEntityId("Entity_[1]"); }
        VQ::EntityId Wheel() const { return m_car->GetEntityId("Entity_[2]"); }

        InstanceToTemplateInterface* m_propagator = nullptr;
    };

    TEST_F(InstanceToTemplateTest, AliasPathsNameTheContainerOrTheEntityOfTheOwningInstance)
    {
        // An alias path stops at the owning instance: the wheel yields "/Entities/Entity_[2]" with
        // nothing about the street above the car.
        EXPECT_EQ(m_propagator->GenerateEntityAliasPath(m_car->GetContainerEntityId()), "/ContainerEntity");
        EXPECT_EQ(m_propagator->GenerateEntityAliasPath(Wheel()), "/Entities/Entity_[2]");
        EXPECT_TRUE(m_trace.Errors().empty());

        // An id that no instance owns gives an empty path and exactly one error. An empty result
        // therefore must not be taken for a usable path.
        const VQ::EntityId stray = VQ::Entity::MakeId();
        EXPECT_EQ(m_propagator->GenerateEntityAliasPath(stray), "");
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Prefab: Failed to find an owning instance for entity with id " +
                                                              std::to_string(static_cast<VQ::u64>(stray)) + "." });
        EXPECT_FALSE(m_propagator->GetTopMostInstanceInHierarchy(stray).has_value());

        ASSERT_TRUE(m_propagator->GetTopMostInstanceInHierarchy(Bulb()).has_value());
        // Addresses are compared, so this must be the very street object and not an equal one. The
        // bulb climbs lamp, car, street; the street's own container resolves to the street itself.
        EXPECT_EQ(&m_propagator->GetTopMostInstanceInHierarchy(Bulb())->get(), m_street.get());
        EXPECT_EQ(&m_propagator->GetTopMostInstanceInHierarchy(m_street->GetContainerEntityId())->get(), m_street.get());
    }

    TEST_F(InstanceToTemplateTest, PrefixesGoInFrontOfEveryPathAndMalformedOperationsAreSkipped)
    {
        struct Case
        {
            const char* prefix;
            const char* patch;
            // Compared with the serialised patch as text, so member order and the absence of
            // spaces count.
            const char* expected;
            std::size_t errors;
        };
        // The last row shows that one bad operation does not stop the rest: the missing path and
        // the numeric path are each reported and left alone, which makes 2 errors, and "/A" still
        // becomes "/P/A".
        const Case cases[] = {
            { "", R"([{"op":"remove","path":"/Entities/Entity_[5]/Components"}])", R"([{"op":"remove","path":"/Entities/Entity_[5]/Components"}])", 0 },
            { "/Instances/Wheel", R"([{"op":"remove","path":"/Entities/Entity_[5]/Components"}])",
                R"([{"op":"remove","path":"/Instances/Wheel/Entities/Entity_[5]/Components"}])", 0 },
            { "/P", R"([{"op":"remove"},{"op":"remove","path":7},{"op":"remove","path":"/A"}])",
                R"([{"op":"remove"},{"op":"remove","path":7},{"op":"remove","path":"/P/A"}])", 2 },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            PrefabDom patch = ParsePrefabDom(c.patch);
            m_propagator->PrependPathToPatchPaths(patch, c.prefix);
            EXPECT_EQ(WriteJson(patch), c.expected);
            EXPECT_EQ(m_trace.Errors().size(), c.errors) << c.prefix;
        }

        // A document that is not an array raises an assert instead of an error, and its "path"
        // member stays unprefixed.
        PrefabDom notAnArray = ParsePrefabDom(R"({"path":"/A"})");
        m_propagator->PrependPathToPatchPaths(notAnArray, "/P");
        EXPECT_EQ(WriteJson(notAnArray), R"({"path":"/A"})");
        EXPECT_EQ(m_trace.Asserts().size(), 1u);

        PrefabDom entityPatch = ParsePrefabDom(R"([{"op":"replace","path":"/Name","value":"x"}])");
        // The parts are joined from the outside in: the given prefix, the entity's alias path,
        // then the operation's own path.
        m_propagator->PrependEntityAliasPathToPatchPaths(entityPatch, Wheel(), "/Instances/Instance_[7]");
        EXPECT_EQ(WriteJson(entityPatch), R"([{"op":"replace","path":"/Instances/Instance_[7]/Entities/Entity_[2]/Name","value":"x"}])");
    }

    TEST_F(InstanceToTemplateTest, AnEntityPatchLandsInItsOwningTemplateWhichBecomesDirty)
    {
        const TemplateId car = TemplateOf("Car.prefab");
        // The flag has to start out clear, or finding it set after the patch would prove nothing.
        ASSERT_FALSE(m_system.IsTemplateDirty(car));
        PrefabDom patch = ParsePrefabDom(R"([{"op":"replace","path":"/Name","value":"Rim"}])");
        // The caller's path is relative to the entity: "/Name" reaches the car's template as
        // "/Entities/Entity_[2]/Name".
        ASSERT_TRUE(m_propagator->PatchEntityInTemplate(patch, Wheel()));
        EXPECT_EQ(TemplateText("Car.prefab", "/Entities/Entity_[2]/Name"), R"("Rim")");
        EXPECT_TRUE(m_system.IsTemplateDirty(car));
        // The change spread to the street, where its link still overrides the name.
        EXPECT_EQ(TemplateText("Street.prefab", "/Instances/Instance_[7]/Entities/Entity_[2]/Name"), R"("Spare")");

        PrefabDom stray = ParsePrefabDom(R"([{"op":"replace","path":"/Name","value":"Rim"}])");
        EXPECT_FALSE(m_propagator->PatchEntityInTemplate(stray, VQ::Entity::MakeId()));
    }

    TEST_F(InstanceToTemplateTest, AnOperationThatDoesNotApplyIsSkippedWithAWarning)
    {
        const TemplateId lamp = TemplateOf("Lamp.prefab");
        PrefabDom patch = ParsePrefabDom(R"([{"op":"replace","path":"/Entities/Entity_[9]/Name","value":"x"}])");
        const std::string before = TemplateText("Lamp.prefab", "");
        // True does not mean that every operation applied. The only one here targets an entity the
        // lamp lacks, yet the call succeeds, marks the template dirty and leaves its text
        // unchanged; just the warning tells.
        EXPECT_TRUE(m_propagator->PatchTemplate(patch, lamp));
        EXPECT_TRUE(m_trace.Errors().empty());
        // Fatal because back() on an empty vector is undefined behaviour.
        ASSERT_FALSE(m_trace.Warnings().empty());
        EXPECT_EQ(m_trace.Warnings().back(), "Prefab: Some of the patches were not successfully applied.");
        EXPECT_TRUE(m_system.IsTemplateDirty(lamp));
        EXPECT_EQ(TemplateText("Lamp.prefab", ""), before);

        // A template that is not registered is refused before anything is patched.
        m_trace.Clear();
        PrefabDom addition = ParsePrefabDom(R"([{"op":"add","path":"/Added","value":1}])");
        EXPECT_FALSE(m_propagator->PatchTemplate(addition, TemplateId(4242)));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Prefab: Patch was not successfully applied." });
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(InstanceToTemplateTest, OverridesAreStoredOnTheLinkRightBelowTheReceivingInstance)
    {
        // Two levels down: the path runs through the lamp inside the car's source template.
        PrefabDom patch = ParsePrefabDom(R"([{"op":"replace","path":"/Name","value":"Halogen"},{"op":"test"}])");
        // Climbing from the bulb, the last instance before the street is the car, so the car's
        // link takes the override. The stored path starts inside the car:
        // "/Instances/Instance_[3]", then "/Entities/Entity_[1]", then "/Name". The car's own
        // alias is left out because the link already stands for it.
        m_propagator->ApplyPatchesToInstance(Bulb(), patch, *m_street);
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
        const Link& carLink = m_system.FindLink(m_car->GetLinkId())->get();
        PrefabDom stored;
        carLink.GetLinkPatches(stored, stored.GetAllocator());
        // The new list replaces what the link held, including the override that names the wheel
        // "Spare". The operation without a path is not stored.
        EXPECT_EQ(WriteJson(stored), R"([{"op":"replace","path":"/Instances/Instance_[3]/Entities/Entity_[1]/Name","value":"Halogen"}])");
        // An operation without a path is left as it was, and not reported.
        EXPECT_EQ(WriteJson(patch[1]), R"({"op":"test"})");
        EXPECT_EQ(TemplateText("Street.prefab", "/Instances/Instance_[7]/Instances/Instance_[3]/Entities/Entity_[1]/Name"), R"("Halogen")");
        // The override belongs to the street's template, so that is the one marked dirty; the
        // car's template still reads "Bulb".
        EXPECT_TRUE(m_system.IsTemplateDirty(TemplateOf("Street.prefab")));
        EXPECT_EQ(TemplateText("Car.prefab", "/Instances/Instance_[3]/Entities/Entity_[1]/Name"), R"("Bulb")");

        // One level down: the entity's own alias path alone, on the lamp's link.
        PrefabDom direct = ParsePrefabDom(R"([{"op":"replace","path":"/Name","value":"LED"}])");
        m_propagator->ApplyPatchesToInstance(Bulb(), direct, *m_car);
        PrefabDom lampPatches;
        m_system.FindLink(m_lamp->GetLinkId())->get().GetLinkPatches(lampPatches, lampPatches.GetAllocator());
        EXPECT_EQ(WriteJson(lampPatches), R"([{"op":"replace","path":"/Entities/Entity_[1]/Name","value":"LED"}])");
        EXPECT_EQ(TemplateText("Car.prefab", "/Instances/Instance_[3]/Entities/Entity_[1]/Name"), R"("LED")");
        // The lamp's container override was replaced with the whole list.
        EXPECT_EQ(TemplateText("Car.prefab", "/Instances/Instance_[3]/ContainerEntity/Name"), R"("Lamp")");
    }

    // A move or a copy reads from a second pointer: left as it was, it would read outside the entity, from the
    // template's root or the link's source template, while it writes into the entity.
    TEST_F(InstanceToTemplateTest, MovesAndCopiesReadFromTheSameEntityTheyWriteTo)
    {
        PrefabDom prefixed = ParsePrefabDom(R"([{"op":"move","from":"/Name","path":"/Label"}])");
        m_propagator->PrependPathToPatchPaths(prefixed, "/P");
        EXPECT_EQ(WriteJson(prefixed), R"([{"op":"move","from":"/P/Name","path":"/P/Label"}])");

        PrefabDom copy = ParsePrefabDom(R"([{"op":"copy","from":"/Name","path":"/Label"}])");
        // The label can equal the entity's name only if "from" was extended along with "path".
        ASSERT_TRUE(m_propagator->PatchEntityInTemplate(copy, Wheel()));
        EXPECT_EQ(TemplateText("Car.prefab", "/Entities/Entity_[2]/Label"), TemplateText("Car.prefab", "/Entities/Entity_[2]/Name"));

        PrefabDom override = ParsePrefabDom(R"([{"op":"copy","from":"/Name","path":"/Label"}])");
        // Both pointers get the lamp's path below the car, so the copy finds "Bulb" inside the
        // link's source.
        m_propagator->ApplyPatchesToInstance(Bulb(), override, *m_street);
        EXPECT_EQ(WriteJson(override), R"([{"op":"copy","from":"/Instances/Instance_[3]/Entities/Entity_[1]/Name",)"
                                       R"("path":"/Instances/Instance_[3]/Entities/Entity_[1]/Label"}])");
        EXPECT_EQ(TemplateText("Street.prefab", "/Instances/Instance_[7]/Instances/Instance_[3]/Entities/Entity_[1]/Label"), R"("Bulb")");
    }

    TEST_F(InstanceToTemplateTest, OverridesForAnInstanceOutsideTheEntitysHierarchyChangeNothing)
    {
        const std::string before = TemplateText("Car.prefab", "");
        PrefabDom patch = ParsePrefabDom(R"([{"op":"replace","path":"/Name","value":"x"}])");
        // The wheel is owned by the car, and climbing from there meets the car and the street but
        // never the lamp, which is the car's child. The refusal comes before any path is
        // rewritten, so the patch keeps "/Name".
        m_propagator->ApplyPatchesToInstance(Wheel(), patch, *m_lamp);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Prefab: The Entity couldn't be patched because the instance to which the patches "
                                                              "must be applied couldn't be found in the hierarchy of the entity" });
        EXPECT_EQ(TemplateText("Car.prefab", ""), before);
        EXPECT_EQ(WriteJson(patch), R"([{"op":"replace","path":"/Name","value":"x"}])");
    }

    TEST_F(InstanceToTemplateTest, PatchesBetweenStatesAndDomsOfLiveObjects)
    {
        const PrefabDom same = ParsePrefabDom(R"({"a":1})");
        PrefabDom patch;
        // Equal states still count as success and give an empty array, not a null document.
        ASSERT_TRUE(m_propagator->GeneratePatch(patch, same, same));
        EXPECT_EQ(WriteJson(patch), "[]");
        const PrefabDom after = ParsePrefabDom(R"({"a":2})");
        PrefabDom change;
        ASSERT_TRUE(m_propagator->GeneratePatch(change, same, after));
        EXPECT_EQ(WriteJson(change), R"([{"op":"replace","path":"/a","value":2}])");

        PrefabDom forLink;
        EXPECT_TRUE(m_propagator->GeneratePatchForLink(forLink, same, after, m_car->GetLinkId()));
        PrefabDom forNoLink;
        // An unknown link id raises an assert and returns false, so callers must check the result
        // before using the patch.
        EXPECT_FALSE(m_propagator->GeneratePatchForLink(forNoLink, same, after, LinkId(12345)));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Link with id 12345 couldn't be found. Patch cannot be generated." });

        PrefabDom wheelDom;
        ASSERT_TRUE(m_propagator->GenerateEntityDomBySerializing(wheelDom, m_car->GetEntity("Entity_[2]")->get()));
        // The serialised "Id" is the alias within the instance, not the live entity id. An entity
        // that no instance owns is refused below.
        EXPECT_EQ(WriteJson(wheelDom["Id"]), R"("Entity_[2]")");
        EXPECT_EQ(WriteJson(wheelDom["Name"]), R"("Spare")");
        VQ::Entity loose("Loose");
        PrefabDom looseDom;
        EXPECT_FALSE(m_propagator->GenerateEntityDomBySerializing(looseDom, loose));

        PrefabDom carDom;
        ASSERT_TRUE(m_propagator->GenerateInstanceDomBySerializing(carDom, *m_car));
        EXPECT_EQ(carDom["LinkId"].GetUint64(), m_car->GetLinkId());
        EXPECT_TRUE(carDom["Instances"].HasMember("Instance_[3]"));
    }

    TEST_F(InstanceToTemplateTest, EntityPathsAreSeenFromTheFocusedPrefab)
    {
        EXPECT_EQ(m_propagator->GenerateEntityPathFromFocusedPrefab(Bulb()).ToString(),
            "/Instances/Instance_[7]/Instances/Instance_[3]/Entities/Entity_[1]");
        // Moving the focus from the street to the car drops the leading "/Instances/Instance_[7]".
        m_focus.m_focused = m_car;
        EXPECT_EQ(m_propagator->GenerateEntityPathFromFocusedPrefab(Bulb()).ToString(), "/Instances/Instance_[3]/Entities/Entity_[1]");
        EXPECT_EQ(m_propagator->GenerateEntityPathFromFocusedPrefab(m_car->GetContainerEntityId()).ToString(), "/ContainerEntity");

        // Without a focus the path is empty and one error is reported; the whole-list comparison
        // also shows that the earlier calls reported none.
        m_focus.m_focused = nullptr;
        EXPECT_TRUE(m_propagator->GenerateEntityPathFromFocusedPrefab(Bulb()).IsEmpty());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Prefab: Focused prefab instance is null." });
    }
    // An entity above or beside the focused prefab has no place in its DOM: its own alias path, read there,
    // would name another entity (the focused prefab's container, for the container of an ancestor).
    TEST_F(InstanceToTemplateTest, EntitiesOutsideTheFocusedPrefabHaveNoPathFromIt)
    {
        // The lamp is the deepest instance, so the car's wheel and both ancestor containers lie
        // outside it.
        m_focus.m_focused = m_lamp;
        for (const VQ::EntityId outside : { Wheel(), m_car->GetContainerEntityId(), m_street->GetContainerEntityId() })
        {
            m_trace.Clear();
            // The streamed call runs only when the check fails, so a passing check leaves a single
            // error for the comparison below.
            EXPECT_TRUE(m_propagator->GenerateEntityPathFromFocusedPrefab(outside).IsEmpty())
                << m_propagator->GenerateEntityPathFromFocusedPrefab(outside).ToString();
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Prefab: Entity with id " + std::to_string(static_cast<VQ::u64>(outside)) +
                                                                  " is outside the focused prefab instance." });
        }
        // The focused instance's own container is still inside and keeps its path.
        EXPECT_EQ(m_propagator->GenerateEntityPathFromFocusedPrefab(m_lamp->GetContainerEntityId()).ToString(), "/ContainerEntity");
    }

    TEST_F(InstanceToTemplateTest, AliasesHoldingSlashesOrTildesAddressTheirOwnEntityAndInstance)
    {
        // Aliases come from files; the decoy "Wheel" is what an unescaped "/Entities/Wheel/Front" would reach.
        WriteFile("Truck.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Truck"},
            "Entities":{"Wheel":{"Id":"Wheel","Name":"Decoy"},"Wheel/Front":{"Id":"Wheel/Front","Name":"Wheel"}}})");
        WriteFile("Depot.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Depot"},
            "Instances":{"Truck~1/A":{"Source":"Truck.prefab"}}})");
        // Both files must be written first, as the depot names the truck as its source. The depot
        // owns the truck, so the reference taken next is valid only while the depot lives.
        std::unique_ptr<Instance> depot = m_system.InstantiatePrefab(VQ::IO::PathView("Depot.prefab"));
        ASSERT_NE(depot, nullptr);
        Instance& truck = depot->FindNestedInstance("Truck~1/A")->get();
        // Lookups take the raw alias; escaping applies only to paths.
        const VQ::EntityId wheel = truck.GetEntityId("Wheel/Front");
        ASSERT_TRUE(wheel.IsValid());
        m_trace.Clear();

        EXPECT_EQ(m_propagator->GenerateEntityAliasPath(wheel), "/Entities/Wheel~1Front");
        // In a JSON pointer "~" becomes "~0" and "/" becomes "~1", with the tilde handled first.
        // "Truck~1/A" thus gives "Truck~01~1A"; the other order would escape the new "~1" again
        // and give "Truck~01~01A".
        EXPECT_EQ(PrefabInstanceUtils::GetRelativePathBetweenInstances(*depot, truck), "/Instances/Truck~01~1A");

        PrefabDom patch = ParsePrefabDom(R"([{"op":"replace","path":"/Name","value":"Rim"}])");
        ASSERT_TRUE(m_propagator->PatchEntityInTemplate(patch, wheel));
        EXPECT_EQ(TemplateText("Truck.prefab", "/Entities/Wheel~1Front/Name"), R"("Rim")");
        EXPECT_EQ(TemplateText("Truck.prefab", "/Entities/Wheel/Name"), R"("Decoy")");

        PrefabDom spare = ParsePrefabDom(R"([{"op":"replace","path":"/Name","value":"Spare"}])");
        m_propagator->ApplyPatchesToInstance(wheel, spare, *depot);
        EXPECT_EQ(TemplateText("Depot.prefab", "/Instances/Truck~01~1A/Entities/Wheel~1Front/Name"), R"("Spare")");
        // An operation that misses its target is only a warning, so checking errors alone would
        // not catch a wrongly escaped path.
        EXPECT_TRUE(m_trace.Warnings().empty()) << ::testing::PrintToString(m_trace.Warnings());
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
    }
} // namespace
