/*
 * Runs SubstituteInvalidParentsInEntities on small prefab documents and compares both the edited
 * DOM and the recorded messages. The function works in place: an empty "Parent Entity" is replaced
 * by the Id of the container entity, while a structural gap is reported and left alone. It returns
 * true when it found nothing to report, so a call that repaired something still returns false. A
 * recording trace is created after parsing and before the call, so that the messages can be read
 * afterwards.
 */
#include <VqToolsFramework/Prefab/PrefabDomParentRepair.h>

#include "PrefabTestDom.h"

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;
    using VqToolsFramework::Prefab::PrefabDom;
    using VqToolsFramework::Prefab::PrefabDomUtils::SubstituteInvalidParentsInEntities;

    // Wraps the members of "Entities" in a document that passes the checks on Source and
    // container, so a test can concentrate on the entities. The container Id "Root" is the value a
    // repaired parent receives.
    std::string Prefab(const std::string& entities)
    {
        return R"({"Source":"Prefabs/car.prefab","ContainerEntity":{"Id":"Root"},"Entities":{)" + entities + "}}";
    }

    TEST(PrefabDomParentRepairTest, EntitiesWithAnEmptyParentAreRelinkedUnderTheContainer)
    {
        PrefabDom dom = ParsePrefabDom(Prefab(R"(
            "A":{"Id":"Entity_[1]","Name":"wheel","Components":{
                "Other":{"$type":"Mesh"},
                "T":{"$type":"TransformComponent","Parent Entity":""},
                "T2":{"$type":"TransformComponent","Parent Entity":""}}},
            "B":{"Id":"Entity_[2]","Name":"door","Components":{
                "T":{"$type":"{27F1E1A1-8D9D-4C3B-BD3A-AFB9762449C0} TransformComponent","Parent Entity":"Entity_[9]"}}})")
                                           .c_str());
        VqTest::RecordingTrace trace;
        // False means that a problem was found, even though it has been repaired by the time the
        // call returns.
        EXPECT_FALSE(SubstituteInvalidParentsInEntities(dom));
        EXPECT_EQ(WriteJson(dom["Entities"]["A"]["Components"]["T"]["Parent Entity"]), "\"Root\"");
        EXPECT_EQ(WriteJson(dom["Entities"]["A"]["Components"]["T2"]["Parent Entity"]), "\"\"") << "only the first transform is examined";
        // No entity in this document has the Id Entity_[9], yet the value stays: the repair looks
        // for an empty parent, not for one that leads nowhere.
        EXPECT_EQ(WriteJson(dom["Entities"]["B"]["Components"]["T"]["Parent Entity"]), "\"Entity_[9]\"");
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "Prefab: 'Prefabs/car.prefab' lacks 'Parent Entity' value in TransformComponent of "
                                                             "Entity (Entity_[1], 'wheel')\nEntity re-linked under the root container 'Root'." }));
        // T2 still has an empty parent here. The document passes because T comes first and now
        // holds "Root".
        EXPECT_TRUE(SubstituteInvalidParentsInEntities(dom)) << "a repaired document passes";
    }

    TEST(PrefabDomParentRepairTest, StructuralGapsAreReportedAndStopOrSkipAsTheyMust)
    {
        struct Case
        {
            std::string m_json;
            const char* m_kind;
            std::string m_message;
        };
        // A missing Source or ContainerEntity is a warning, the other gaps are errors. An array
        // root has no members, so it fails at the Source check. An Id or Name that is absent or
        // not a string is printed as [unknown], as with the Name 7. In the case without "$type"
        // the empty parent is not filled in, because the component cannot be recognized as a
        // transform.
        const Case cases[] = {
            { R"({"ContainerEntity":{"Id":"Root"},"Entities":{}})", "warning", "Prefab: lacks a 'Source' container." },
            { R"([1,2])", "warning", "Prefab: lacks a 'Source' container." },
            { R"({"Source":"P","Entities":{}})", "warning", "Prefab: 'P' lacks a 'ContainerEntity' container." },
            { R"({"Source":"P","ContainerEntity":{"Id":7},"Entities":{}})", "error", "Prefab: 'P' lacks 'Id' object for ContainerEntity." },
            { R"({"Source":"P","ContainerEntity":{"Id":"Root"}})", "error", "Prefab: 'P' lacks 'Entities' container." },
            { Prefab(R"("A":{"Name":7})"), "error",
              "Prefab: 'Prefabs/car.prefab' lacks 'Components' container in Entity ([unknown], '[unknown]')." },
            { Prefab(R"("A":{"Id":"E","Name":"n","Components":{"C":{"Parent Entity":""}}})"), "error",
              "Prefab: 'Prefabs/car.prefab' lacks '$type' sub-object in a component object of Entity (E, 'n')." },
            { Prefab(R"("A":{"Id":"E","Name":"n","Components":{"C":{"$type":"TransformComponent"}}})"), "error",
              "Prefab: 'Prefabs/car.prefab' lacks 'Parent Entity' object in TransformComponent of Entity (E, 'n')." },
            { Prefab(R"("A":"not an entity")"), "error",
              "Prefab: 'Prefabs/car.prefab' lacks 'Components' container in Entity ([unknown], '[unknown]')." },
        };
        for (const Case& testCase : cases)
        {
            PrefabDom dom = ParsePrefabDom(testCase.m_json.c_str());
            // Saved as text because the call edits dom itself; a gap must leave the document
            // exactly as it was.
            const std::string before = WriteJson(dom);
            VqTest::RecordingTrace trace;
            EXPECT_FALSE(SubstituteInvalidParentsInEntities(dom)) << testCase.m_json;
            // Picks the channel the case expects, so a message sent with the wrong severity leaves
            // this list empty and fails.
            const std::vector<std::string> reports = std::string(testCase.m_kind) == "error" ? trace.Errors() : trace.Warnings();
            EXPECT_EQ(reports, std::vector<std::string>{ testCase.m_message }) << testCase.m_json;
            EXPECT_EQ(WriteJson(dom), before) << testCase.m_json;
        }
    }

    // Entity A has the number 3 as its parent, which is reported without being replaced. The loop
    // must still go on to B.
    TEST(PrefabDomParentRepairTest, AGapInOneEntityDoesNotStopTheRepairOfTheNext)
    {
        PrefabDom dom = ParsePrefabDom(Prefab(R"(
            "A":{"Id":"E1","Components":{"T":{"$type":"TransformComponent","Parent Entity":3}}},
            "B":{"Id":"E2","Components":{"T":{"$type":"TransformComponent","Parent Entity":""}}})")
                                           .c_str());
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(SubstituteInvalidParentsInEntities(dom));
        // One error is for A's unusable parent and one for the relinking of B.
        EXPECT_EQ(trace.Errors().size(), 2u);
        EXPECT_EQ(WriteJson(dom["Entities"]["B"]["Components"]["T"]["Parent Entity"]), "\"Root\"");
    }
} // namespace
