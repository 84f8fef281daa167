/*
 * Exercises prefab links, both as bare Link objects that hold patches and through the prefab
 * system component, which creates, adds and removes them. The fixture registers a small wheel
 * document as the source and a car document without instances as the target. Tests feed patches in
 * as JSON, let the link write the patched copy of the source into the target's Instances, and
 * compare the resulting document as exact text. Refusals are judged by the returned id or flag, by
 * the recorded error, warning or assert, and by the documents staying as they were. The last test
 * makes a link with no prefab system active.
 */
#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>

#include "PrefabTestDom.h"
#include "PrefabTestSettings.h"

#include <Common/NameDictionaryScope.h>
#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;
    using VQ::Dom::PrefixTreeTraversalFlags;

    // Each test gets its own system, so template and link ids start again from 0. That is what
    // lets expected texts spell out ids such as '0' for the first link.
    class PrefabLinkTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The system must be active before templates are added and before a Link is
            // constructed, because the Link constructor asserts when it cannot find the system's
            // interface.
            m_system.Activate();
            // The order of the two additions matters: the wheel gets template id 0 and the car id
            // 1, and later tests write those numbers out in case tables and expected messages.
            m_source = m_system.AddTemplate(VQ::IO::Path("Prefabs/wheel.prefab"),
                ParsePrefabDom(R"({"Source":"Prefabs/wheel.prefab","Entities":{"E1":{"Name":"wheel","Size":1}}})"));
            m_target = m_system.AddTemplate(VQ::IO::Path("Prefabs/car.prefab"), ParsePrefabDom(R"({"Source":"Prefabs/car.prefab","Instances":{}})"));
        }
        void TearDown() override { m_system.Deactivate(); }

        // Reads the document afresh on each call, so a text taken before an operation can be
        // compared with one taken after it.
        std::string TargetJson() { return WriteJson(m_system.FindTemplateDom(m_target)); }

        // Gives the link's patches as text in the order in which the link would write them, so one
        // comparison covers content, order and dropped entries.
        std::string PatchesOf(const Link& link)
        {
            // The document lends its own allocator to the values the link writes into it, so both
            // live until the text has been made.
            PrefabDom patches;
            link.GetLinkPatches(patches, patches.GetAllocator());
            return WriteJson(patches);
        }

        // Members are destroyed in reverse order, so the name dictionary, the trace and the
        // settings exist before the system is built and outlive it.
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        VqTest::ScopedSettingsRegistry m_settings;
        PrefabSystemComponent m_system;
        TemplateId m_source = InvalidTemplateId;
        TemplateId m_target = InvalidTemplateId;
    };

    TEST_F(PrefabLinkTest, PatchAtAnExistingPathReplacesItAndTakesTheLaterPlace)
    {
        // This link is made by hand and is not known to the system; only its own storage and its
        // own document are tested here.
        Link link(5);
        link.SetSourceTemplateId(m_source);
        // Five entries go in and two come out. The bare number is no patch object and the remove
        // has no path, so both are dropped. Size is given twice: the value 3 displaces 2 and takes
        // the later place, which leaves Name first and Size second.
        const PrefabDom patches = ParsePrefabDom(R"([
            {"op":"replace","path":"/Entities/E1/Size","value":2},
            {"op":"replace","path":"/Entities/E1/Name","value":"front"},
            7,
            {"op":"remove"},
            {"op":"replace","path":"/Entities/E1/Size","value":3}])");
        link.SetLinkPatches(patches);
        EXPECT_EQ(PatchesOf(link), R"([{"op":"replace","path":"/Entities/E1/Name","value":"front"},{"op":"replace","path":"/Entities/E1/Size","value":3}])");

        PrefabDom linkDom;
        // The link finds the text for Source through the template id set above, not from the
        // patches.
        link.GetLinkDom(linkDom, linkDom.GetAllocator());
        EXPECT_EQ(WriteJson(linkDom), std::string(R"({"Source":"Prefabs/wheel.prefab","Patches":)") + PatchesOf(link) + "}");

        // An empty list clears the stored patches, and the link document then has no Patches
        // member rather than an empty array. The same linkDom is filled a second time, so the
        // earlier Patches must not survive in it.
        link.SetLinkPatches(ParsePrefabDom("[]"));
        link.GetLinkDom(linkDom, linkDom.GetAllocator());
        EXPECT_EQ(WriteJson(linkDom), R"({"Source":"Prefabs/wheel.prefab"})");
    }

    TEST_F(PrefabLinkTest, APatchOfTheWholeInstanceIsKeptWithTheOthers)
    {
        // The empty path names the whole document: a file's patch at it is written back and applied like any other.
        Link link(5);
        // No source template is set: patches are stored and read back without one.
        link.SetLinkPatches(ParsePrefabDom(R"([
            {"op":"replace","path":"/Entities/E1/Size","value":2},
            {"op":"replace","path":"","value":{"Entities":{"E1":{"Name":"rim"}}}}])"));
        // The empty path is the parent of every other path, yet its patch stays second. Output
        // follows the order in which patches were given, not their depth in the tree.
        EXPECT_EQ(PatchesOf(link), R"([{"op":"replace","path":"/Entities/E1/Size","value":2},)"
                                   R"({"op":"replace","path":"","value":{"Entities":{"E1":{"Name":"rim"}}}}])");
    }

    TEST_F(PrefabLinkTest, OverridesTakenOutAndPutBackKeepTheirOrder)
    {
        Link link(5);
        // The two patches of E1 stand at places 0 and 2 with E2's at place 1 between them. Putting
        // E1's back must therefore weave them in around E2; appending them would give a different
        // text.
        link.SetLinkPatches(ParsePrefabDom(R"([
            {"op":"replace","path":"/Entities/E1/Size","value":2},
            {"op":"replace","path":"/Entities/E2/Size","value":4},
            {"op":"add","path":"/Entities/E1/Tags","value":[]}])"));
        const std::string before = PatchesOf(link);

        // Nothing is stored at or below E9, so the returned tree is empty and the link keeps its
        // patches.
        Link::OverrideTree nowhere = link.RemoveOverrides(VQ::Dom::Path("/Entities/E9"));
        EXPECT_TRUE(nowhere.IsEmpty());
        EXPECT_EQ(PatchesOf(link), before);

        const VQ::Dom::Path e1("/Entities/E1");
        // With this flag only patches at or below the asked path count. Size/Deeper has a patch on
        // its parent Size alone, so the answer is false with the flag and true without it.
        const auto below = PrefixTreeTraversalFlags::ExcludeParentPaths;
        EXPECT_TRUE(link.AreOverridesPresent(e1, below));
        EXPECT_FALSE(link.AreOverridesPresent(VQ::Dom::Path("/Entities/E1/Size/Deeper"), below));
        EXPECT_TRUE(link.AreOverridesPresent(VQ::Dom::Path("/Entities/E1/Size/Deeper"), PrefixTreeTraversalFlags::None));
        ASSERT_TRUE(link.GetOverridePatchAtExactPath(VQ::Dom::Path("/Entities/E1/Size")).has_value());
        // The exact lookup ignores descendants: E1 has patches below it but none at its own path.
        EXPECT_FALSE(link.GetOverridePatchAtExactPath(e1).has_value());

        // The whole subtree leaves the link, Size and Tags together, so E2's patch is the only one
        // left.
        Link::OverrideTree taken = link.RemoveOverrides(e1);
        EXPECT_FALSE(taken.IsEmpty());
        EXPECT_FALSE(link.AreOverridesPresent(e1, below));
        EXPECT_EQ(PatchesOf(link), R"([{"op":"replace","path":"/Entities/E2/Size","value":4}])");

        // The tree goes back under the same path it was taken from, since that path is the prefix
        // for the patches inside it.
        link.AddOverrides(e1, std::move(taken));
        EXPECT_EQ(PatchesOf(link), before);
    }

    TEST_F(PrefabLinkTest, OverridesPutBackAfterARebuildKeepEveryPatch)
    {
        // A revert takes E1's overrides out; the link is rebuilt from its remaining patches (an undone link
        // update), which numbers them from 0 again; undoing the revert puts E1's back with their old numbers.
        Link link(5);
        link.SetLinkPatches(ParsePrefabDom(R"([
            {"op":"replace","path":"/Entities/E1/Size","value":2},
            {"op":"replace","path":"/Entities/E2/Size","value":4}])"));
        const VQ::Dom::Path e1("/Entities/E1");
        Link::OverrideTree taken = link.RemoveOverrides(e1);
        // E1's patch was taken out with number 0, and this rebuild gives E2's patch number 0 as
        // well. Putting E1's back makes two patches claim the same place, and neither may push the
        // other out.
        link.SetLinkPatches(ParsePrefabDom(PatchesOf(link).c_str()));
        link.AddOverrides(e1, std::move(taken));

        // The order of the two is left open, as they share a number; each is looked for
        // separately.
        const std::string patches = PatchesOf(link);
        EXPECT_NE(patches.find(R"({"op":"replace","path":"/Entities/E1/Size","value":2})"), std::string::npos) << patches;
        EXPECT_NE(patches.find(R"({"op":"replace","path":"/Entities/E2/Size","value":4})"), std::string::npos) << patches;

        PrefabDom linkDom;
        // The link document needs the source only now, for its Source text.
        link.SetSourceTemplateId(m_source);
        link.GetLinkDom(linkDom, linkDom.GetAllocator());
        // The link document must list the same patches as the direct read, so the shared number
        // may not cost a patch on this route either.
        EXPECT_EQ(WriteJson(linkDom), std::string(R"({"Source":"Prefabs/wheel.prefab","Patches":)") + patches + "}");
    }

    TEST_F(PrefabLinkTest, CreateLinkNestsThePatchedSourceWithItsId)
    {
        const PrefabDom patches = ParsePrefabDom(R"([{"op":"replace","path":"/Entities/E1/Size","value":9}])");
        // No id is requested, so the system hands out the first free one, 0.
        const LinkId linkId = m_system.CreateLink(m_target, m_source, "Instance_1", patches);
        EXPECT_EQ(linkId, 0u);
        // The nested copy is the wheel's document with Size changed from 1 to 9 and the link id
        // added at the end. The Patches themselves are not written into it.
        EXPECT_EQ(TargetJson(), R"({"Source":"Prefabs/car.prefab","Instances":{"Instance_1":)"
                                R"({"Source":"Prefabs/wheel.prefab","Entities":{"E1":{"Name":"wheel","Size":9}},"LinkId":0}}})");
        EXPECT_TRUE(m_system.FindTemplate(m_target)->get().IsDirty());
        EXPECT_TRUE(m_system.FindTemplate(m_target)->get().HasLink(linkId));

        // A requested id is used; an alias already nested (in the document, by no link yet) does not dirty the
        // target again.
        PrefabDom& targetDom = m_system.FindTemplateDom(m_target);
        // Puts an empty instance into the document directly, without a link, and then clears the
        // dirty flag so that the next call alone decides it.
        targetDom["Instances"].AddMember("Instance_2", PrefabDomValue(rapidjson::kObjectType), targetDom.GetAllocator());
        m_system.FindTemplate(m_target)->get().MarkAsDirty(false);
        // Without patches the nested copy equals the source, so its Size is 1. The requested 40 is
        // returned and also stored as LinkId.
        EXPECT_EQ(m_system.CreateLink(m_target, m_source, "Instance_2", std::nullopt, 40), 40u);
        EXPECT_FALSE(m_system.FindTemplate(m_target)->get().IsDirty());
        EXPECT_EQ(m_system.FindTemplateDom(m_target)["Instances"]["Instance_2"]["LinkId"].GetUint64(), 40u);
        EXPECT_EQ(m_system.FindTemplateDom(m_target)["Instances"]["Instance_2"]["Entities"]["E1"]["Size"].GetInt(), 1);
    }

    TEST_F(PrefabLinkTest, CreateLinkRefusesARequestedIdThatAnotherLinkHolds)
    {
        // The bike has no Instances member at all, so even an empty one left behind by the refused
        // call would show in the text comparison.
        const TemplateId bike = m_system.AddTemplate(VQ::IO::Path("Prefabs/bike.prefab"), ParsePrefabDom(R"({"Source":"Prefabs/bike.prefab"})"));
        const LinkId taken = m_system.CreateLink(m_target, m_source, "Instance_1", std::nullopt);
        // Cleared so that a set flag further down could only come from the refused call.
        m_system.FindTemplate(bike)->get().MarkAsDirty(false);
        const std::string bikeBefore = WriteJson(m_system.FindTemplateDom(bike));
        m_trace.Clear();

        EXPECT_EQ(m_system.CreateLink(bike, m_source, "Instance_2", std::nullopt, taken), InvalidLinkId);
        EXPECT_FALSE(m_trace.Errors().empty());
        // Nothing of the refused link is left behind: the bike holds no link id of the car's link.
        EXPECT_EQ(WriteJson(m_system.FindTemplateDom(bike)), bikeBefore);
        EXPECT_FALSE(m_system.FindTemplate(bike)->get().HasLink(taken));
        EXPECT_FALSE(m_system.FindTemplate(bike)->get().IsDirty());
        ASSERT_TRUE(m_system.FindLink(taken).has_value());
        // The id still belongs to the car's link, which has not been redirected to the bike.
        EXPECT_EQ(m_system.FindLink(taken)->get().GetTargetTemplateId(), m_target);
    }

    TEST_F(PrefabLinkTest, CreateLinkRefusesMissingTemplates)
    {
        struct Case
        {
            TemplateId target;
            TemplateId source;
            const char* error;
        };
        // Each row breaks one thing only. The ids 0 and 1 are the fixture's wheel and car, while
        // 77 is an ordinary number under which no template is registered, which gives a different
        // error from the invalid id.
        const Case cases[] = {
            { InvalidTemplateId, 0, "Prefab: Invalid Link Target Template Id" },
            { 77, 0, "Prefab: Link Target Template not found" },
            { 1, InvalidTemplateId, "Prefab: Invalid Link Source Template Id" },
            { 1, 77, "Prefab: Link Source Template not found" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.error);
            m_trace.Clear();
            EXPECT_EQ(m_system.CreateLink(c.target, c.source, "Instance_1", std::nullopt), InvalidLinkId);
            // The whole list is compared, so a refusal must report exactly one error.
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ c.error });
        }
        // Four refusals have used up no link id: the next one is still 0.
        EXPECT_EQ(m_system.CreateUniqueLinkId(), 0u);
        EXPECT_EQ(TargetJson(), R"({"Source":"Prefabs/car.prefab","Instances":{}})");
    }

    TEST_F(PrefabLinkTest, AddLinkConnectsANestedInstanceOfTheTargetDocument)
    {
        // The third template gets id 2, which the expected error further down names. Its instance
        // Front has the form of a saved link: a source path and patches, with no entities yet.
        const TemplateId target = m_system.AddTemplate(VQ::IO::Path("Prefabs/bus.prefab"),
            ParsePrefabDom(R"({"Source":"Prefabs/bus.prefab","Instances":{"Front":{"Source":"Prefabs/wheel.prefab",)"
                           R"("Patches":[{"op":"replace","path":"/Entities/E1/Name","value":"front"}]}}})"));
        PrefabDomValue& instances = m_system.FindTemplateDom(target)["Instances"];
        auto member = instances.MemberBegin();
        const LinkId linkId = m_system.AddLink(m_source, target, member);
        ASSERT_NE(linkId, InvalidLinkId);
        // The nested value is looked up again by name, because linking has rewritten it with the
        // wheel's content.
        const PrefabDomValue& nested = m_system.FindTemplateDom(target)["Instances"]["Front"];
        EXPECT_STREQ(nested["Entities"]["E1"]["Name"].GetString(), "front");
        EXPECT_EQ(nested["LinkId"].GetUint64(), linkId);
        ASSERT_TRUE(m_system.FindLink(linkId).has_value());
        // The link takes its instance name from the key of the member it was given.
        EXPECT_EQ(m_system.FindLink(linkId)->get().GetInstanceName(), "Front");

        auto again = instances.MemberBegin();
        // No template has id 99. The target exists, but the call is refused if either of the two
        // is absent.
        EXPECT_EQ(m_system.AddLink(99, target, again), InvalidLinkId);
        EXPECT_EQ(m_trace.Errors().back(),
            "Prefab: PrefabSystemComponent::AddLink - Can't find both source Template '99' and target Template '2' in Prefab System Component.");
        // The refused call took no id, so the next one follows directly after the successful
        // link's.
        EXPECT_EQ(m_system.CreateUniqueLinkId(), linkId + 1);
    }

    // A document loaded twice, or linked again by a caller, must not give one nested instance two links.
    TEST_F(PrefabLinkTest, AddLinkRefusesANestedInstanceThatAnotherLinkHolds)
    {
        const LinkId first = m_system.CreateLink(m_target, m_source, "A", std::nullopt);
        ASSERT_NE(first, InvalidLinkId);
        const std::string before = TargetJson();
        PrefabDomValue& instances = m_system.FindTemplateDom(m_target)["Instances"];
        auto member = instances.FindMember("A");
        ASSERT_NE(member, instances.MemberEnd());
        // Asking for an id uses it up, so a link made after this would get next + 1. Finding
        // nothing under that id shows that the refused link was not registered.
        const LinkId next = m_system.CreateUniqueLinkId();
        EXPECT_EQ(m_system.AddLink(m_source, m_target, member), InvalidLinkId);
        EXPECT_EQ(m_trace.Errors().back(), "Prefab: Instance 'A' of 'Prefabs/car.prefab' is already linked by link id '0'");
        EXPECT_FALSE(m_system.FindLink(next + 1).has_value());
        EXPECT_EQ(m_system.FindTemplate(m_target)->get().GetLinks().size(), 1u);
        EXPECT_EQ(TargetJson(), before);
        // The first link must remain whole enough to be removed without an assert.
        EXPECT_TRUE(m_system.RemoveLink(first));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PrefabLinkTest, RemovingLinksAndSourcesTakesNestedInstancesOut)
    {
        const LinkId first = m_system.CreateLink(m_target, m_source, "A", std::nullopt);
        const LinkId second = m_system.CreateLink(m_target, m_source, "B", std::nullopt);
        Template& target = m_system.FindTemplate(m_target)->get();
        // Cleared so that the flag checked below can only have been set by the removal.
        target.MarkAsDirty(false);

        EXPECT_TRUE(m_system.RemoveLink(first));
        EXPECT_FALSE(m_system.FindLink(first).has_value());
        EXPECT_FALSE(m_system.FindTemplateDom(m_target)["Instances"].HasMember("A"));
        EXPECT_TRUE(target.IsDirty());
        EXPECT_FALSE(target.HasLink(first));

        // Removing the same id twice is answered with false and a warning, not an assert.
        EXPECT_FALSE(m_system.RemoveLink(first));
        EXPECT_EQ(m_trace.Warnings().back(),
            "Prefab: PrefabSystemComponent::RemoveLink - Link associated by given Id '0' doesn't exist in PrefabSystemComponent.");

        // Removing the source takes its nested instance out of the target; the link object stays.
        m_system.RemoveTemplate(m_source);
        EXPECT_FALSE(m_system.FindTemplateDom(m_target)["Instances"].HasMember("B"));
        EXPECT_TRUE(m_system.FindLink(second).has_value());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // One alias is one nested instance: a second link to it would lose the instance when the first is removed,
    // and could itself never be removed.
    TEST_F(PrefabLinkTest, CreateLinkRefusesAnAliasThatAnotherLinkOfTheTargetHolds)
    {
        const LinkId first = m_system.CreateLink(m_target, m_source, "A", std::nullopt);
        ASSERT_NE(first, InvalidLinkId);
        const std::string before = TargetJson();
        const LinkId next = m_system.CreateUniqueLinkId();
        EXPECT_EQ(m_system.CreateLink(m_target, m_source, "A", std::nullopt), InvalidLinkId);
        EXPECT_EQ(m_trace.Errors().back(), "Prefab: Instance 'A' of 'Prefabs/car.prefab' is already linked by link id '0'");
        // The requested id is free, so this refusal comes from the alias and not from the id.
        EXPECT_EQ(m_system.CreateLink(m_target, m_source, "A", std::nullopt, next + 5), InvalidLinkId);
        EXPECT_FALSE(m_system.FindLink(next + 5).has_value());
        EXPECT_EQ(TargetJson(), before);
        EXPECT_EQ(m_system.FindTemplate(m_target)->get().GetLinks().size(), 1u);

        // Once the first link is gone, the alias may be linked again, and that link removed like any other.
        EXPECT_TRUE(m_system.RemoveLink(first));
        const LinkId again = m_system.CreateLink(m_target, m_source, "A", std::nullopt);
        ASSERT_NE(again, InvalidLinkId);
        EXPECT_TRUE(m_system.RemoveLink(again));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PrefabLinkTest, UpdateTargetFailsWhenTheNestedInstanceIsGone)
    {
        const LinkId linkId = m_system.CreateLink(m_target, m_source, "A", std::nullopt);
        // Takes the instance out of the document without telling the link, which goes on pointing
        // at the name A.
        m_system.FindTemplateDom(m_target)["Instances"].RemoveMember("A");
        const std::string before = TargetJson();
        EXPECT_FALSE(m_system.FindLink(linkId)->get().UpdateTarget());
        EXPECT_EQ(TargetJson(), before);
        EXPECT_TRUE(m_trace.HasAssert("Link::GetLinkedInstanceDom - Invalid value for instance pointed by the link in template with id '1'."));
    }

    TEST_F(PrefabLinkTest, UpdateTargetFailsWhenTheSourceIsGone)
    {
        // With and without patches: a nested instance is never rebuilt from a source that cannot be found.
        m_system.CreateLink(m_target, m_source, "A", std::nullopt);
        for (const char* patches : { "[]", R"([{"op":"replace","path":"/Entities/E1/Size","value":2}])" })
        {
            SCOPED_TRACE(patches);
            // The target and the instance A are real, so the unknown source, id 100, is the only
            // reason left for the update to fail.
            Link link(77);
            link.SetTargetTemplateId(m_target);
            link.SetSourceTemplateId(m_source + 100);
            link.SetInstanceName("A");
            link.SetLinkPatches(ParsePrefabDom(patches));
            const std::string before = TargetJson();
            EXPECT_FALSE(link.UpdateTarget());
            EXPECT_EQ(TargetJson(), before);
        }
    }

    TEST_F(PrefabLinkTest, PatchesThatCannotApplyAreSkippedWithAWarning)
    {
        // The test operation expects Size to be 5 while the wheel has 1, so it fails; the replace
        // after it has nothing wrong with it.
        const PrefabDom patches = ParsePrefabDom(R"([{"op":"test","path":"/Entities/E1/Size","value":5},
                                                     {"op":"replace","path":"/Entities/E1/Name","value":"rim"}])");
        m_system.CreateLink(m_target, m_source, "A", patches);
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_EQ(m_trace.Warnings().back(), "Prefab: Link::UpdateTarget - Some of the patches couldn't be applied on the source template "
                                             "'Prefabs/wheel.prefab' present under the  target Template 'Prefabs/car.prefab'.");
        const auto& linked = m_system.FindTemplateDom(m_target)["Instances"]["A"];
        EXPECT_EQ(WriteJson(linked["Entities"]["E1"]["Name"]), "\"rim\"") << "the patches after the skipped one still apply";
        // The link id is written although a patch was skipped; the instance would otherwise no
        // longer be tied to its link.
        EXPECT_TRUE(linked.HasMember("LinkId"));
    }
} // namespace

namespace
{
    // Uses no fixture, so no prefab system is registered when the link is constructed.
    TEST(PrefabLinkWithoutSystem, ALinkMadeWithoutThePrefabSystemAssertsAndStaysHarmless)
    {
        VqTest::NameDictionaryScope names;
        // The trace has to exist before the link, because the assert is raised inside the
        // constructor.
        VqTest::RecordingTrace trace;
        VqToolsFramework::Prefab::Link link(3);
        EXPECT_TRUE(trace.HasAssert("Prefab System Component Interface could not be found. It is a requirement for the Link class. Check that it "
                                    "is being correctly initialized."));
        VqToolsFramework::Prefab::PrefabDom instance = VqTest::ParsePrefabDom("{}");
        // Without the system both calls give up: the instance gets no id and the update reports
        // failure.
        link.AddLinkIdToInstanceDom(instance);
        EXPECT_FALSE(instance.HasMember("LinkId"));
        EXPECT_FALSE(link.UpdateTarget());
    }
} // namespace
