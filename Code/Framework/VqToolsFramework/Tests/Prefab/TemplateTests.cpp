/*
 * Exercises a prefab Template by itself, without the system that registers templates. Documents
 * are written as JSON text, parsed into a DOM and, where the whole content matters, compared as
 * JSON text again. Besides its document and path, a template carries link ids, a dirty flag, a
 * load-error flag and a cached answer on whether it is procedural. Much of the testing concerns
 * what happens to that state on copy, assignment and move, where the dirty flag and the cached
 * answer follow different rules.
 */
#include <VqToolsFramework/Prefab/Template/Template.h>

#include "PrefabTestDom.h"

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace
{
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;
    using VqToolsFramework::Prefab::InvalidLinkId;
    using VqToolsFramework::Prefab::Template;

    TEST(PrefabTemplate, ValidityAndInstancesValueFollowDocumentAndPath)
    {
        struct Case
        {
            const char* path;
            const char* json;
            bool valid;
            bool hasInstances;
        };
        // A valid template needs a path that is not empty and an object with a "Source" member;
        // the type of that member does not matter, so 3 passes. Instances are handed out only by a
        // valid template and only if they are an object. The third case has them in its document
        // but gets none for lack of a path, and the sixth is valid but holds an array instead.
        const Case cases[] = {
            { "a.prefab", R"({"Source":"a.prefab","Instances":{"I":{}}})", true, true },
            { "a.prefab", R"({"Source":3,"Instances":{}})", true, true },
            { "", R"({"Source":"a.prefab","Instances":{}})", false, false },
            { "a.prefab", R"({"Instances":{}})", false, false },
            { "a.prefab", R"([1,2])", false, false },
            { "a.prefab", R"({"Source":"a.prefab","Instances":[]})", true, false },
            { "a.prefab", R"({"Source":"a.prefab"})", true, false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.path) + " " + c.json);
            const Template prefabTemplate(VQ::IO::Path(c.path), ParsePrefabDom(c.json));
            EXPECT_EQ(prefabTemplate.IsValid(), c.valid);
            EXPECT_EQ(prefabTemplate.GetInstancesValue().has_value(), c.hasInstances);
        }
    }

    TEST(PrefabTemplate, LinkSetRefusesInvalidAndRepeatedIds)
    {
        VqTest::RecordingTrace trace;
        Template prefabTemplate(VQ::IO::Path("a.prefab"), ParsePrefabDom(R"({"Source":"a.prefab"})"));
        EXPECT_TRUE(prefabTemplate.AddLink(7));
        EXPECT_FALSE(prefabTemplate.AddLink(7));
        EXPECT_FALSE(prefabTemplate.AddLink(InvalidLinkId));
        EXPECT_EQ(prefabTemplate.GetLinks().size(), 1u);
        EXPECT_TRUE(prefabTemplate.HasLink(7));
        const std::vector<std::string> expected = {
            "Prefab: Template::AddLink - Link with id 7 is already stored in this Template.",
            "Prefab: Template::AddLink - Attempted to add a link with an invalid id",
        };
        // Comparing the whole list also shows that the first, accepted AddLink reported nothing.
        EXPECT_EQ(trace.Errors(), expected);
        // Removing an id that is not in the set just returns false and leaves link 7 in place.
        EXPECT_FALSE(prefabTemplate.RemoveLink(8));
        EXPECT_TRUE(prefabTemplate.RemoveLink(7));
        EXPECT_TRUE(prefabTemplate.GetLinks().empty());
    }

    TEST(PrefabTemplate, ProceduralAnswerComesFromSourceExtensionAndIsCached)
    {
        struct Case
        {
            // Raw JSON text, quotes included, so that a case can also supply a number.
            const char* source;
            bool procedural;
        };
        // Only a real file extension counts: "procprefab" without a dot is a bare file name and
        // gives false. A source that is no string gives false as well.
        const Case cases[] = {
            { R"("Prefabs/Gen/tree.procprefab")", true },
            { R"("Prefabs/tree.prefab")", false },
            { R"("procprefab")", false },
            { R"(12)", false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.source);
            // The file path is the same in all cases, so the answer can only come from "Source".
            Template prefabTemplate(VQ::IO::Path("a.prefab"), ParsePrefabDom((std::string(R"({"Source":)") + c.source + "}").c_str()));
            EXPECT_EQ(prefabTemplate.IsProcedural(), c.procedural);
        }

        // A non-string source caches nothing; once it is a string the answer sticks.
        Template later(VQ::IO::Path("a.prefab"), ParsePrefabDom(R"({"Source":1})"));
        EXPECT_FALSE(later.IsProcedural());
        // RapidJSON keeps a pointer to a literal passed this way instead of copying it, which
        // works because literals live as long as the program.
        later.GetPrefabDom()["Source"].SetString("x.procprefab");
        EXPECT_TRUE(later.IsProcedural());
        later.GetPrefabDom()["Source"].SetString("x.prefab");
        // The source now ends in .prefab, but the answer from the call before is still returned.
        // Editing "Source" in place does not reset the cache.
        EXPECT_TRUE(later.IsProcedural());
    }

    TEST(PrefabTemplate, CopiesAreDeepAndNeverDirtyWhileAssignmentKeepsTheFlag)
    {
        Template original(VQ::IO::Path("a.prefab"), ParsePrefabDom(R"({"Source":"a.prefab","Entities":{"E":{"Id":1}}})"));
        original.MarkAsDirty(true);
        original.MarkAsLoadedWithErrors(true);
        original.AddLink(3);

        // A copy takes over the links and the load-error flag but starts out not dirty, although
        // the original is.
        Template copy(original);
        EXPECT_FALSE(copy.IsDirty());
        EXPECT_TRUE(copy.IsLoadedWithErrors());
        EXPECT_TRUE(copy.HasLink(3));
        // Changes the copy's Id from 1 to 2. The original must still read 1, which it would not if
        // the two shared a document.
        copy.GetPrefabDom()["Entities"]["E"]["Id"].SetInt(2);
        EXPECT_EQ(original.GetPrefabDom()["Entities"]["E"]["Id"].GetInt(), 1);

        Template assigned(VQ::IO::Path("b.prefab"), ParsePrefabDom(R"({"Source":"b.prefab"})"));
        // Assignment takes the path and the document but not the dirty flag: the target was clean
        // and stays clean, although the original is dirty.
        assigned = original;
        EXPECT_FALSE(assigned.IsDirty());
        EXPECT_EQ(assigned.GetFilePath(), VQ::IO::PathView("a.prefab"));
        EXPECT_EQ(WriteJson(assigned.GetPrefabDom()), WriteJson(original.GetPrefabDom()));

        Template dirtyTarget(VQ::IO::Path("c.prefab"), ParsePrefabDom(R"({"Source":"c.prefab"})"));
        dirtyTarget.MarkAsDirty(true);
        // The opposite case: the source is clean, yet the target stays dirty. The flag belongs to
        // the target and is not touched by assignment.
        dirtyTarget = copy;
        EXPECT_TRUE(dirtyTarget.IsDirty());

        // The copy still holds its edited Id, so the moved template must read 2 and not the
        // original's 1.
        Template moved(std::move(copy));
        EXPECT_EQ(moved.GetPrefabDom()["Entities"]["E"]["Id"].GetInt(), 2);
        EXPECT_FALSE(moved.IsDirty());
    }

    TEST(PrefabTemplate, GarbageCollectKeepsContent)
    {
        Template prefabTemplate(VQ::IO::Path("a.prefab"), ParsePrefabDom(R"({"Source":"a.prefab","Entities":{}})"));
        auto& allocator = prefabTemplate.GetPrefabDom().GetAllocator();
        // Adds 200 members only to remove them again. RapidJSON's pool allocator does not give
        // back the memory of single values, so the document ends up small while its pool stays
        // large.
        for (int i = 0; i < 200; ++i)
        {
            // The name is copied through the allocator because the temporary string it comes from
            // is gone at the end of the statement.
            prefabTemplate.GetPrefabDom()["Entities"].AddMember(
                rapidjson::Value(("E" + std::to_string(i)).c_str(), allocator), rapidjson::Value(i), allocator);
        }
        prefabTemplate.GetPrefabDom()["Entities"].RemoveAllMembers();
        prefabTemplate.GetPrefabDom()["Entities"].AddMember("Kept", rapidjson::Value("yes"), allocator);
        const std::string before = WriteJson(prefabTemplate.GetPrefabDom());
        // Size counts the bytes handed out by the pool, including those of the removed members.
        const size_t usedBefore = prefabTemplate.GetPrefabDom().GetAllocator().Size();

        prefabTemplate.GarbageCollect();
        EXPECT_EQ(WriteJson(prefabTemplate.GetPrefabDom()), before);
        // The allocator is fetched again from the document, so the measurement does not depend on
        // the earlier reference still being the current one after collection.
        EXPECT_LT(prefabTemplate.GetPrefabDom().GetAllocator().Size(), usedBefore);
        EXPECT_TRUE(prefabTemplate.IsValid());
    }
} // namespace

namespace
{
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;
    using VqToolsFramework::Prefab::Template;

    // A template moved away from is left with an empty document that can be filled again, as a
    // registry slot reused for another prefab is.
    TEST(PrefabTemplate, MovedFromTemplateCanBeFilledAgain)
    {
        Template source(VQ::IO::Path("a.prefab"), ParsePrefabDom(R"({"Source":"a.prefab"})"));
        Template moved(std::move(source));
        EXPECT_FALSE(source.IsValid());

        auto& dom = source.GetPrefabDom();
        // Members can be added only to an object, so the emptied document has to be made one
        // first.
        dom.SetObject();
        // Both the string copy and the new member take memory from the moved-from document's
        // allocator, so the move has to leave it with a usable one.
        dom.AddMember("Source", rapidjson::Value("b.prefab", dom.GetAllocator()), dom.GetAllocator());
        source.SetFilePath(VQ::IO::PathView("b.prefab"));
        EXPECT_TRUE(source.IsValid());
        EXPECT_EQ(WriteJson(source.GetPrefabDom()), R"({"Source":"b.prefab"})");
        // Refilling the source must not reach the document that was moved out of it.
        EXPECT_EQ(WriteJson(moved.GetPrefabDom()), R"({"Source":"a.prefab"})");
    }
} // namespace

namespace
{
    using VqTest::ParsePrefabDom;
    using VqToolsFramework::Prefab::Template;

    // Assignment replaces the whole document, so an answer cached for the old one must not survive
    // it, on either side of a move.
    TEST(PrefabTemplate, AssignmentCarriesTheProceduralAnswerWithTheDocument)
    {
        const char* const sources[] = { "p.procprefab", "p.prefab" };
        // Runs all four pairings of procedural and plain. The mixed ones reveal a stale answer,
        // while the equal ones check that a matching answer is not disturbed.
        for (const char* targetSource : sources)
        {
            for (const char* otherSource : sources)
            {
                SCOPED_TRACE(std::string(targetSource) + " = " + otherSource);
                const bool targetProcedural = std::string(targetSource) == "p.procprefab";
                const bool otherProcedural = std::string(otherSource) == "p.procprefab";
                auto make = [](const char* source)
                {
                    return Template(VQ::IO::Path("a.prefab"), ParsePrefabDom((std::string(R"({"Source":")") + source + "\"}").c_str()));
                };

                Template copied = make(targetSource);
                const Template other = make(otherSource);
                // These calls do more than check the setup: they fill the cache on both sides.
                // Without them the answer would first be worked out after the assignment, and a
                // stale one could not show.
                ASSERT_EQ(copied.IsProcedural(), targetProcedural);
                ASSERT_EQ(other.IsProcedural(), otherProcedural);
                copied = other;
                EXPECT_EQ(copied.IsProcedural(), otherProcedural);

                Template moved = make(targetSource);
                Template movedFrom = make(otherSource);
                ASSERT_EQ(moved.IsProcedural(), targetProcedural);
                ASSERT_EQ(movedFrom.IsProcedural(), otherProcedural);
                moved = std::move(movedFrom);
                EXPECT_EQ(moved.IsProcedural(), otherProcedural);
                movedFrom.SetFilePath(VQ::IO::PathView("b.prefab"));
                // Move assignment leaves the source with the target's former answer. With a
                // procedural target and a plain source, moved turns false and movedFrom turns
                // true, although its path is now b.prefab, because the path plays no part in the
                // answer.
                EXPECT_EQ(movedFrom.IsProcedural(), targetProcedural);
            }
        }
    }
} // namespace
