/*
 * Checks the conversion between the text of a prefab file and the template form held in memory.
 * The first tests feed paths, text and DOMs to the free functions that validate, read and collect
 * nested prefabs. The fixture further down adds two templates to a system component, links one
 * into the other and collapses a DOM back to what belongs in a file. Reading sets a top level
 * Source and drops a LinkId, and collapsing takes the Source out again, so the two directions have
 * to agree on which members belong to memory alone.
 */
#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabFileForm.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>
#include <VqToolsFramework/Prefab/Template/Template.h>

#include "PrefabTestDom.h"

#include <Common/NameDictionaryScope.h>
#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <regex>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;

    TEST(PrefabFileForm, PathValidity)
    {
        struct Case
        {
            const char* path;
            bool valid;
        };
        // Both kinds of slash, parent steps and brackets are accepted. Refused are an empty path,
        // a path ending in either slash (it names no file), wildcards, quotes, angle brackets,
        // pipes and line breaks. The same check serves instance aliases, hence the Instance_ rows.
        const Case cases[] = {
            { "Prefabs/car.prefab", true },
            { "Instance_[12]", true },
            { "..\\car.prefab", true },
            { "", false },
            { "Prefabs/", false },
            { "Prefabs\\", false },
            { "a>b", false },
            { "a<b", false },
            { "a|b", false },
            { "a\"b", false },
            { "a?b", false },
            { "Instance_*", false },
            { "a\rb", false },
            { "a\nb", false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(IsValidPrefabPath(c.path), c.valid) << c.path;
        }
    }

    TEST(PrefabFileForm, GeneratedPathsAreFreshEntityIdsInBrackets)
    {
        VqTest::NameDictionaryScope names;
        const std::string first = GeneratePrefabPath().c_str();
        const std::string second = GeneratePrefabPath().c_str();
        // The whole string must match, so nothing may stand before Prefab_ or after the closing
        // bracket.
        EXPECT_TRUE(std::regex_match(first, std::regex(R"(Prefab_\[[0-9]+\])"))) << first;
        EXPECT_NE(first, second);
    }

    TEST(PrefabFileForm, ReadingSetsTheOwnSourceAndDropsATopLevelLinkId)
    {
        struct Case
        {
            const char* text;
            const char* expected;
        };
        // The comparison is on text and therefore fixes member order too. Without a Source one is
        // appended at the end; an existing one keeps its place and has its value replaced by the
        // path being read, whatever the file said.
        const Case cases[] = {
            { R"({"ContainerEntity":{"Id":"ContainerEntity"}})", R"({"ContainerEntity":{"Id":"ContainerEntity"},"Source":"Prefabs/car.prefab"})" },
            { R"({"Source":"Other/lamp.prefab","LinkId":4,"Entities":{}})", R"({"Source":"Prefabs/car.prefab","Entities":{}})" },
        };
        for (const Case& c : cases)
        {
            PrefabFileReadOutcome read = ReadPrefabFileText(c.text, "Prefabs/car.prefab");
            ASSERT_TRUE(read) << c.text;
            EXPECT_EQ(WriteJson(read.GetValue()), c.expected);
        }
    }

    TEST(PrefabFileForm, ReadingRefusesTextThatIsNoJsonObject)
    {
        // The rows cover broken syntax, valid JSON whose root is not an object, and a complete
        // object followed by one extra brace, which shows that trailing text is refused as well.
        for (const char* text : { "", "{", "[]", "\"Source\"", "12", "{\"Source\":}", "{}}" })
        {
            PrefabFileReadOutcome read = ReadPrefabFileText(text, "Prefabs/car.prefab");
            EXPECT_FALSE(read) << text;
            // An outcome holds either a value or an error, so the error is read only after the
            // failure is established.
            if (!read)
            {
                EXPECT_FALSE(read.GetError().empty()) << text;
            }
        }
    }

    TEST(PrefabFileForm, NestedPrefabsWithBadAliasesOrSourcesAreLeftOutAndReported)
    {
        // Nine entries, of which the first and the last are good. The seven between them fail by a
        // wildcard alias, an alias ending in a slash, no Source, an empty one, a number, a Source
        // ending in a slash, and an entry that is a string instead of an object.
        const PrefabDom dom = ParsePrefabDom(R"({"Instances":{
            "Instance_[1]":{"Source":"Prefabs/lamp.prefab","Patches":[]},
            "Instance_*":{"Source":"Prefabs/lamp.prefab"},
            "Instance_[2]/":{"Source":"Prefabs/lamp.prefab"},
            "Instance_[3]":{},
            "Instance_[4]":{"Source":""},
            "Instance_[5]":{"Source":7},
            "Instance_[6]":{"Source":"Prefabs/"},
            "Instance_[7]":"Prefabs/lamp.prefab",
            "Instance_[8]":{"Source":"Prefabs/wheel.prefab"}}})");
        VQStd::vector<VQStd::string> errors;
        const VQStd::vector<NestedPrefabReference> nested = CollectNestedPrefabs(dom, errors);
        // One bad entry must not stop the walk: the eighth instance is still collected after seven
        // failures, and the results keep document order.
        ASSERT_EQ(nested.size(), 2u);
        EXPECT_EQ(nested[0].m_alias, "Instance_[1]");
        EXPECT_EQ(nested[0].m_source, "Prefabs/lamp.prefab");
        EXPECT_EQ(nested[1].m_alias, "Instance_[8]");
        EXPECT_EQ(nested[1].m_source, "Prefabs/wheel.prefab");
        EXPECT_EQ(errors.size(), 7u);

        VQStd::vector<VQStd::string> none;
        // Having no Instances object is not an error, even when the root is an array. The error
        // list is shared by the three rows and checked once after the loop.
        for (const char* text : { R"({})", R"({"Instances":[]})", R"([1])" })
        {
            EXPECT_TRUE(CollectNestedPrefabs(ParsePrefabDom(text), none).empty()) << text;
        }
        EXPECT_TRUE(none.empty());
    }

    // Holds a car and a lamp template without any link between them; each test creates the links
    // it needs. The DOMs are given in template form, with their own Source already set.
    class PrefabFileFormSaveTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_system.Activate();
            m_lamp = m_system.AddTemplate(VQ::IO::Path("Prefabs/lamp.prefab"),
                ParsePrefabDom(R"({"Source":"Prefabs/lamp.prefab","Entities":{"E1":{"Name":"lamp","On":false}}})"));
            m_car = m_system.AddTemplate(VQ::IO::Path("Prefabs/car.prefab"),
                ParsePrefabDom(R"({"Source":"Prefabs/car.prefab","ContainerEntity":{"Id":"ContainerEntity"},"Instances":{}})"));
        }
        void TearDown() override { m_system.Deactivate(); }

        Template& Car() { return m_system.FindTemplate(m_car)->get(); }

        // Members are destroyed in reverse order, so the name scope and the trace exist before the
        // system component is built and outlive it.
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        PrefabSystemComponent m_system;
        TemplateId m_lamp = InvalidTemplateId;
        TemplateId m_car = InvalidTemplateId;
    };

    TEST_F(PrefabFileFormSaveTest, LinkedInstancesCollapseToSourceAndPatchesAndTheOwnSourceGoes)
    {
        const PrefabDom patches = ParsePrefabDom(R"([{"op":"replace","path":"/Entities/E1/On","value":true}])");
        ASSERT_NE(m_system.CreateLink(m_car, m_lamp, "Instance_[1]", patches), InvalidLinkId);
        // The second link has no patches, which must leave the Patches member out altogether
        // instead of writing an empty array.
        ASSERT_NE(m_system.CreateLink(m_car, m_lamp, "Instance_[2]", std::nullopt), InvalidLinkId);

        PrefabDom copy;
        // A deep copy into the copy's own allocator. Collapsing rewrites the DOM in place, and the
        // template must go on working with its expanded instances.
        copy.CopyFrom(Car().GetPrefabDom(), copy.GetAllocator());
        ASSERT_TRUE(CollapseToFileForm(copy, Car(), m_system));
        EXPECT_EQ(WriteJson(copy["Instances"]["Instance_[1]"]),
            R"({"Source":"Prefabs/lamp.prefab","Patches":[{"op":"replace","path":"/Entities/E1/On","value":true}]})");
        EXPECT_EQ(WriteJson(copy["Instances"]["Instance_[2]"]), R"({"Source":"Prefabs/lamp.prefab"})");
        // The file's location already says what its Source is, and reading sets it again, so it is
        // not written.
        EXPECT_FALSE(copy.HasMember("Source"));
        EXPECT_TRUE(copy.HasMember("ContainerEntity"));
        // The template itself keeps its expanded form.
        EXPECT_TRUE(Car().GetPrefabDom()["Instances"]["Instance_[1]"].HasMember("LinkId"));
    }

    TEST_F(PrefabFileFormSaveTest, SavingFailsWhenALinkOrItsInstanceIsGone)
    {
        const LinkId linkId = m_system.CreateLink(m_car, m_lamp, "Instance_[1]", std::nullopt);
        ASSERT_NE(linkId, InvalidLinkId);

        // The car template still has a link for Instance_[1], but this DOM has no such instance.
        // Collapsing must fail here, since going on would produce a file that silently lost a
        // nested prefab.
        PrefabDom withoutInstance = ParsePrefabDom(R"({"Source":"Prefabs/car.prefab","Instances":{}})");
        EXPECT_FALSE(CollapseToFileForm(withoutInstance, Car(), m_system));

        Template unknownLink(VQ::IO::Path("Prefabs/car.prefab"), ParsePrefabDom(R"({"Source":"Prefabs/car.prefab"})"));
        // This template is not registered with the system and names a link id the system never
        // gave out, 100 above the one just created.
        unknownLink.AddLink(linkId + 100);
        PrefabDom dom = ParsePrefabDom(R"({"Source":"Prefabs/car.prefab"})");
        const auto result = CollapseToFileForm(dom, unknownLink, m_system);
        ASSERT_FALSE(result);
        // The error has to carry the id, so that whoever reads it can tell which link was not
        // found.
        EXPECT_NE(std::string(result.GetError().c_str()).find(std::to_string(linkId + 100)), std::string::npos);
    }
} // namespace

namespace
{
    TEST(PrefabFileForm, ReadingIgnoresEveryCopyOfARepeatedTopLevelSourceOrLinkId)
    {
        // JSON text may repeat a key: every copy of what the reader ignores is ignored, or a later copy would be
        // found in the template form once the first is gone (and saved back into the file).
        struct Case
        {
            const char* text;
            const char* expected;
        };
        // In the last row five of the six members are ignored input, interleaved on purpose. What
        // remains is a single Source with the path being read, in front of Entities; the first row
        // had no Source and gets it appended behind.
        const Case cases[] = {
            { R"({"LinkId":1,"LinkId":2,"Entities":{}})", R"({"Entities":{},"Source":"Prefabs/car.prefab"})" },
            { R"({"Source":"a.prefab","Source":"b.prefab","Entities":{}})", R"({"Source":"Prefabs/car.prefab","Entities":{}})" },
            { R"({"LinkId":1,"Source":"a.prefab","LinkId":2,"Source":"b.prefab","Entities":{},"LinkId":3})",
                R"({"Source":"Prefabs/car.prefab","Entities":{}})" },
        };
        for (const Case& c : cases)
        {
            PrefabFileReadOutcome read = ReadPrefabFileText(c.text, "Prefabs/car.prefab");
            ASSERT_TRUE(read) << c.text;
            EXPECT_EQ(WriteJson(read.GetValue()), c.expected) << c.text;
        }
    }
} // namespace
