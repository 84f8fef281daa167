/*
 * Exercises the prefab loader against real files in a temporary project: loading, nesting, saving,
 * reloading and refusing. Most tests write small JSON files, load them into the shared template
 * system, and then read the resulting document, links, error mark and recorded messages. Reload
 * tests rewrite a file after its first load, because a path that is already registered is
 * otherwise answered without being read. Tables with several cases therefore remove all templates
 * before each case, and clear the trace before each step whose messages they judge.
 */
#include "PrefabSerializationFixture.h"

#include <VqToolsFramework/Prefab/PrefabLoader/ScriptingPrefabLoader.h>
#include <VqToolsFramework/Prefab/Template/Template.h>

#include <rapidjson/pointer.h>

#include <filesystem>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::ParsePrefabDom;
    using VqTest::WriteJson;

    constexpr const char* Lamp = R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Lamp"},
        "Entities":{"Entity_[1]":{"Id":"Entity_[1]","Name":"Bulb"}}})";
    // Nests the lamp twice, once with a patch and once without. Expanded, Instance_[3] is named
    // Headlight and Instance_[4] keeps the name Lamp, which shows that the patch touches only its
    // own instance.
    constexpr const char* Car = R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},
        "Entities":{"Entity_[2]":{"Id":"Entity_[2]","Name":"Wheel"}},
        "Instances":{"Instance_[3]":{"Source":"Lamp.prefab",
            "Patches":[{"op":"replace","path":"/ContainerEntity/Name","value":"Headlight"}]},
                     "Instance_[4]":{"Source":"Lamp.prefab"}}})";

    class PrefabLoaderTest : public VqTest::PrefabSerializationFixture
    {
    protected:
        // Looks a JSON pointer up in the template's live document and gives null where nothing is
        // found, so absence can be tested too. The result points into that document: check it
        // before use and do not keep it across a reload.
        const rapidjson::Value* At(TemplateId id, const char* pointer)
        {
            return rapidjson::Pointer(pointer).Get(m_system.FindTemplateDom(id));
        }
        // Matches one recorded error in full, after adding the prefix the trace stores in front of
        // it. Further errors are allowed, so tests that need silence or an exact number check the
        // list itself.
        bool SawError(const std::string& message) const
        {
            for (const std::string& error : m_trace.Errors())
            {
                if (error == "Prefab: " + message)
                {
                    return true;
                }
            }
            return false;
        }
    };

    TEST_F(PrefabLoaderTest, NestedPrefabsLoadOnceAndAreExpandedThroughLinks)
    {
        WriteFile("Lamp.prefab", Lamp);
        WriteFile("Car.prefab", Car);
        // Only the car is asked for. The lamp gets its template id because the car names it.
        const TemplateId car = m_loader->LoadTemplateFromFile(VQ::IO::PathView("Car.prefab"));
        ASSERT_NE(car, InvalidTemplateId) << ::testing::PrintToString(m_trace.Errors());
        const TemplateId lamp = m_system.GetTemplateIdFromFilePath("Lamp.prefab");
        ASSERT_NE(lamp, InvalidTemplateId);
        EXPECT_FALSE(m_system.FindTemplate(car)->get().IsLoadedWithErrors());
        // Links count nested instances, not source files: two lamps from one template give two
        // links.
        EXPECT_EQ(m_system.FindTemplate(car)->get().GetLinks().size(), 2u);

        EXPECT_STREQ(At(car, "/Source")->GetString(), "Car.prefab");
        EXPECT_STREQ(At(car, "/Instances/Instance_[3]/ContainerEntity/Name")->GetString(), "Headlight");
        EXPECT_STREQ(At(car, "/Instances/Instance_[4]/ContainerEntity/Name")->GetString(), "Lamp");
        EXPECT_STREQ(At(car, "/Instances/Instance_[4]/Entities/Entity_[1]/Name")->GetString(), "Bulb");
        EXPECT_TRUE(At(car, "/Instances/Instance_[3]/LinkId")->IsUint64());
        // A link id belongs to a nested instance. The car was loaded on its own, so its top level
        // has none.
        EXPECT_EQ(At(car, "/LinkId"), nullptr);

        // Saved again, the file form is what was read: no "Source", no link ids, no empty patches.
        VQStd::string saved;
        ASSERT_TRUE(m_loader->SaveTemplateToString(car, saved));
        const PrefabDom savedDom = ParsePrefabDom(saved.c_str());
        EXPECT_FALSE(savedDom.HasMember("Source"));
        EXPECT_FALSE(savedDom.HasMember("LinkId"));
        // Comparing the written text instead of the values also holds the saved members to the
        // order of the file.
        EXPECT_EQ(WriteJson(savedDom["Instances"]), WriteJson(ParsePrefabDom(Car)["Instances"]));
        EXPECT_EQ(WriteJson(savedDom["Entities"]), WriteJson(ParsePrefabDom(Car)["Entities"]));
        // Only the name of the container is compared, not the whole value.
        EXPECT_EQ(savedDom["ContainerEntity"]["Name"], "Car");

        // A registered path answers without its text being read.
        EXPECT_EQ(m_loader->LoadTemplateFromString("not json", VQ::IO::PathView("Car.prefab")), car);
    }

    TEST_F(PrefabLoaderTest, AnEmptyPrefabIsSavedAsItsContainerAlone)
    {
        // The file carries a source and a link id of its own. Neither may survive loading: the
        // source becomes the path it was loaded from, and the link id is dropped.
        WriteFile("Empty.prefab", R"({"Source":"Elsewhere.prefab","LinkId":4,"ContainerEntity":{"Id":"ContainerEntity"}})");
        const TemplateId empty = m_loader->LoadTemplateFromFile(VQ::IO::PathView("Empty.prefab"));
        ASSERT_NE(empty, InvalidTemplateId);
        EXPECT_STREQ(At(empty, "/Source")->GetString(), "Empty.prefab");
        EXPECT_EQ(At(empty, "/LinkId"), nullptr);

        // Set by hand, since a freshly loaded prefab has no change to save. The check after the
        // save then shows that saving clears the flag.
        m_system.SetTemplateDirtyFlag(empty, true);
        ASSERT_TRUE(m_loader->SaveTemplate(empty));
        EXPECT_FALSE(m_system.IsTemplateDirty(empty));
        const PrefabDom saved = ParsePrefabDom(ReadFile("Empty.prefab").c_str());
        ASSERT_TRUE(saved.IsObject());
        // One member means that the source path was stripped and that no empty "Entities" or
        // "Instances" were written.
        EXPECT_EQ(saved.MemberCount(), 1u) << WriteJson(saved);
        EXPECT_TRUE(saved.HasMember("ContainerEntity"));
    }

    TEST_F(PrefabLoaderTest, ADependencyLoopIsCutAndMarksBothPrefabs)
    {
        // Loading A reaches B, and B asks for A while A is still being loaded. That second request
        // is refused and named in the error, but both files still become templates.
        WriteFile("A.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity"},"Instances":{"Instance_[1]":{"Source":"B.prefab"}}})");
        WriteFile("B.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity"},"Instances":{"Instance_[2]":{"Source":"A.prefab"}}})");
        const TemplateId a = m_loader->LoadTemplateFromFile(VQ::IO::PathView("A.prefab"));
        ASSERT_NE(a, InvalidTemplateId);
        const TemplateId b = m_system.GetTemplateIdFromFilePath("B.prefab");
        ASSERT_NE(b, InvalidTemplateId);
        // The failure happens inside B, yet A is marked as well, because a nested prefab's failure
        // counts for the one that holds it.
        EXPECT_TRUE(m_system.FindTemplate(a)->get().IsLoadedWithErrors());
        EXPECT_TRUE(m_system.FindTemplate(b)->get().IsLoadedWithErrors());
        EXPECT_TRUE(SawError("PrefabLoader::LoadTemplateFromString - Prefab file 'A.prefab' has been detected to directly or indirectly depend on "
                             "itself.Terminating any further loading of this branch of its prefab hierarchy."));
    }

    TEST_F(PrefabLoaderTest, AChainOfNestedPrefabsStopsAtTheDepthLimit)
    {
        // Each file nests the next: no loop, only depth.
        constexpr int chain = 70;
        // Writes Chain0 to Chain69. The last one names Chain70, which does not exist, but the
        // depth limit ends the loading before that could matter.
        for (int i = 0; i < chain; ++i)
        {
            WriteFile(("Chain" + std::to_string(i) + ".prefab").c_str(),
                R"({"ContainerEntity":{"Id":"ContainerEntity"},"Instances":{"Instance_[1]":{"Source":"Chain)" + std::to_string(i + 1) +
                    R"(.prefab"}}})");
        }
        const TemplateId first = m_loader->LoadTemplateFromFile(VQ::IO::PathView("Chain0.prefab"));
        ASSERT_NE(first, InvalidTemplateId);
        // The refusal happens at the far end of the chain, and the mark still has to travel up
        // through every level to the first file.
        EXPECT_TRUE(m_system.FindTemplate(first)->get().IsLoadedWithErrors());
        // Chain0 is the first level, so Chain63 is the 64th and still loads. Chain64 would be the
        // 65th and gets no template.
        EXPECT_NE(m_system.GetTemplateIdFromFilePath("Chain63.prefab"), InvalidTemplateId);
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("Chain64.prefab"), InvalidTemplateId);
        EXPECT_TRUE(SawError("PrefabLoader::LoadTemplateFromString - Prefab file 'Chain64.prefab' is nested deeper than 64 prefabs. "
                             "Terminating any further loading of this branch of its prefab hierarchy."));
    }

    TEST_F(PrefabLoaderTest, BadPathsTextAndNestedInstancesAreRefused)
    {
        struct Case
        {
            const char* path;
            const char* message;
        };
        // An empty path, a path that ends in a separator and so names no file, and a file name
        // with a wildcard.
        const Case cases[] = {
            { "", "PrefabLoader::LoadTemplateFromFile - Invalid file path: ''." },
            { "dir/", "PrefabLoader::LoadTemplateFromFile - Invalid file path: 'dir/'." },
            { "a*.prefab", "PrefabLoader::LoadTemplateFromFile - Invalid file path: 'a*.prefab'." },
        };
        for (const Case& c : cases)
        {
            // Without this, an error left by the previous case would still be in the list being
            // searched.
            m_trace.Clear();
            EXPECT_EQ(m_loader->LoadTemplateFromFile(VQ::IO::PathView(c.path)), InvalidTemplateId) << c.path;
            EXPECT_TRUE(SawError(c.message)) << c.path;
        }

        m_trace.Clear();
        // The text breaks off inside an array. It must give one error and leave the path
        // unregistered, since a registered path would answer later loads with a broken template.
        EXPECT_EQ(m_loader->LoadTemplateFromString("[1,", VQ::IO::PathView("Broken.prefab")), InvalidTemplateId);
        EXPECT_EQ(m_system.GetTemplateIdFromFilePath("Broken.prefab"), InvalidTemplateId);
        EXPECT_EQ(m_trace.Errors().size(), 1u);

        m_trace.Clear();
        EXPECT_EQ(m_loader->LoadTemplateFromFile(VQ::IO::PathView("Missing.prefab")), InvalidTemplateId);
        EXPECT_EQ(m_trace.Errors().size(), 1u);

        // Bad nested instances are left unexpanded; the rest of the prefab loads.
        WriteFile("Lamp.prefab", Lamp);
        // Three of the four instances are unusable: a wildcard in the alias, an empty source, and
        // a file that does not exist. Only Instance_[7] gets a link, so the count is 1, and the
        // prefab is marked.
        const TemplateId host = m_loader->LoadTemplateFromString(R"({"ContainerEntity":{"Id":"ContainerEntity"},"Instances":{
                "Instance_*":{"Source":"Lamp.prefab"}, "Instance_[5]":{"Source":""}, "Instance_[6]":{"Source":"Gone.prefab"},
                "Instance_[7]":{"Source":"Lamp.prefab"}}})",
            VQ::IO::PathView("Host.prefab"));
        ASSERT_NE(host, InvalidTemplateId);
        EXPECT_TRUE(m_system.FindTemplate(host)->get().IsLoadedWithErrors());
        EXPECT_EQ(m_system.FindTemplate(host)->get().GetLinks().size(), 1u);
        EXPECT_NE(At(host, "/Instances/Instance_[7]/LinkId"), nullptr);
    }

    // Both members of a repeated alias were linked to the one place the alias names: the prefab showed the
    // second instance, its file was saved with the first, and the second's overrides were lost unreported.
    TEST_F(PrefabLoaderTest, ARepeatedInstanceAliasLoadsItsFirstInstanceOnly)
    {
        WriteFile("Lamp.prefab", Lamp);
        // The second Instance_[3] differs from the first by a patch that renames it to Headlight,
        // so the name shown later tells which of the two was kept.
        const TemplateId host = m_loader->LoadTemplateFromString(R"({"ContainerEntity":{"Id":"ContainerEntity"},"Instances":{
                "Instance_[3]":{"Source":"Lamp.prefab"}, "Instance_[4]":{"Source":"Lamp.prefab"},
                "Instance_[3]":{"Source":"Lamp.prefab","Patches":[{"op":"replace","path":"/ContainerEntity/Name","value":"Headlight"}]}}})",
            VQ::IO::PathView("Host.prefab"));
        ASSERT_NE(host, InvalidTemplateId);
        EXPECT_TRUE(m_system.FindTemplate(host)->get().IsLoadedWithErrors());
        // One link for Instance_[3] and one for Instance_[4]. A third would mean that the repeated
        // member had been linked too.
        EXPECT_EQ(m_system.FindTemplate(host)->get().GetLinks().size(), 2u);
        EXPECT_TRUE(SawError("PrefabLoader::LoadTemplate - Nested instance alias 'Instance_[3]' appears more than once in Prefab file "
                             "'Host.prefab'; only its first instance is loaded."))
            << ::testing::PrintToString(m_trace.Errors());
        // The message part is evaluated only when the check fails, and then the list has at least
        // one entry, so front() is never called on an empty list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        ASSERT_NE(At(host, "/Instances/Instance_[3]/ContainerEntity/Name"), nullptr);
        EXPECT_STREQ(At(host, "/Instances/Instance_[3]/ContainerEntity/Name")->GetString(), "Lamp");

        // What is shown is what is saved.
        VQStd::string saved;
        ASSERT_TRUE(m_loader->SaveTemplateToString(host, saved));
        EXPECT_EQ(WriteJson(ParsePrefabDom(saved.c_str())["Instances"]),
            WriteJson(ParsePrefabDom(R"({"Instance_[3]":{"Source":"Lamp.prefab"},"Instance_[4]":{"Source":"Lamp.prefab"}})")));
    }

    TEST_F(PrefabLoaderTest, NestedPrefabsOutsideTheProjectAreNotRead)
    {
        // A separate temporary folder that really holds a prefab, so the refusal cannot be put
        // down to a missing or unreadable file.
        const VqTest::TempFolder elsewhere("vqprefab-elsewhere-");
        const std::string outside = elsewhere.Write("Outside.prefab", Lamp);
        // Leaves the project folder by one step and enters the other folder by its name, which
        // finds the file when the two folders lie side by side.
        const std::string climbing = "../" + elsewhere.Path().filename().string() + "/Outside.prefab";
        WriteFile("Lamp.prefab", Lamp);
        // Three spellings of the same place: absolute, climbing, and climbing after first entering
        // a folder. The last drops the leading "../" and puts "Sub/../../" in its place, so it
        // only shows that it leaves the project once the dots are resolved.
        for (const std::string& source : { outside, climbing, std::string("Sub/../../") + climbing.substr(3) })
        {
            SCOPED_TRACE(source);
            // Host.prefab stays registered from the round before, and its new text would then not
            // be read.
            m_system.RemoveAllTemplates();
            m_trace.Clear();
            const std::string text = R"({"ContainerEntity":{"Id":"ContainerEntity"},"Instances":{"Instance_[1]":{"Source":")" + source +
                R"("},"Instance_[2]":{"Source":"Lamp.prefab"}}})";
            const TemplateId host = m_loader->LoadTemplateFromString(text.c_str(), VQ::IO::PathView("Host.prefab"));
            ASSERT_NE(host, InvalidTemplateId);
            EXPECT_TRUE(SawError("PrefabLoader::LoadNestedInstance - Nested Prefab file '" + source +
                                 "' of Prefab file 'Host.prefab' lies outside the project and is not loaded."))
                << ::testing::PrintToString(m_trace.Errors());
            // Only the lamp inside the project is linked; nothing outside was registered.
            EXPECT_EQ(m_system.FindTemplate(host)->get().GetLinks().size(), 1u);
            // The lookup uses the climbing spelling in each round, whichever spelling the host
            // named.
            EXPECT_EQ(m_system.GetTemplateIdFromFilePath(VQ::IO::PathView(climbing.c_str(), '/')), InvalidTemplateId);
            EXPECT_TRUE(m_system.FindTemplate(host)->get().IsLoadedWithErrors());
        }
    }

    TEST_F(PrefabLoaderTest, SavingToAFileOfAnotherNameWritesNothing)
    {
        WriteFile("Lamp.prefab", Lamp);
        const TemplateId lamp = m_loader->LoadTemplateFromFile(VQ::IO::PathView("Lamp.prefab"));
        ASSERT_NE(lamp, InvalidTemplateId);
        const std::filesystem::path other = m_project.Path() / "Other.prefab";
        // The location is absolute and inside the project, but its file name is not the lamp's.
        // The save must be refused before a file is created.
        EXPECT_FALSE(m_loader->SaveTemplateToFile(lamp, VQ::IO::PathView(VQStd::string_view(other.string()))));
        EXPECT_FALSE(std::filesystem::exists(other));

        const std::filesystem::path own = m_project.Path() / "Lamp.prefab";
        // The lamp's own file is deleted first, so finding it afterwards proves that the save
        // wrote it.
        std::filesystem::remove(own);
        EXPECT_TRUE(m_loader->SaveTemplateToFile(lamp, VQ::IO::PathView(VQStd::string_view(own.string()))));
        EXPECT_TRUE(std::filesystem::exists(own));

        // No template has this id. The temporary string lives until the end of the statement, long
        // enough for the call to take it by reference.
        EXPECT_FALSE(m_loader->SaveTemplateToString(12345, *std::make_unique<VQStd::string>()));
    }

    TEST_F(PrefabLoaderTest, SavingToARelativeLocationWritesNothingAndKeepsTheChanges)
    {
        WriteFile("Lamp.prefab", Lamp);
        const TemplateId lamp = m_loader->LoadTemplateFromFile(VQ::IO::PathView("Lamp.prefab"));
        ASSERT_NE(lamp, InvalidTemplateId);
        // The flag stands for unsaved changes. A refused save must leave it set, or those changes
        // would count as saved.
        m_system.SetTemplateDirtyFlag(lamp, true);

        // A relative location names a file below whatever folder the process runs in, not the project's file.
        const VqTest::TempFolder elsewhere("vqprefab-cwd-");
        // The working folder belongs to the whole process. It is changed for one call and put back
        // before the first check, so a failing check cannot leave later tests in the temporary
        // folder.
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(elsewhere.Path());
        const bool saved = m_loader->SaveTemplateToFile(lamp, VQ::IO::PathView("Lamp.prefab"));
        std::filesystem::current_path(before);

        EXPECT_FALSE(saved);
        EXPECT_FALSE(std::filesystem::exists(elsewhere.Path() / "Lamp.prefab"));
        EXPECT_TRUE(m_system.IsTemplateDirty(lamp));
        EXPECT_TRUE(m_trace.HasAssert("SaveTemplateToFile requires an absolute path for saving the initial prefab file."));
    }

    TEST_F(PrefabLoaderTest, PathsAreMadeRelativeToTheProjectWithForwardSlashes)
    {
        const std::string project = m_project.Path().string();
        // The path only refers to the characters of the string passed in. A string built in the
        // argument lasts to the end of its statement, so the result must be used there and not
        // stored.
        const auto view = [](const std::string& text) { return VQ::IO::PathView(VQStd::string_view(text)); };
        EXPECT_EQ(m_loader->GenerateRelativePath(view(project + "/Prefabs/Car.prefab")).Native(), "Prefabs/Car.prefab");
        // A path that is already relative comes back unchanged, its separator included.
        EXPECT_EQ(m_loader->GenerateRelativePath(VQ::IO::PathView("Prefabs\\Car.prefab")).Native(), "Prefabs\\Car.prefab");
        // The reverse direction: a relative path is put below the project folder, while an
        // absolute one is returned as it is.
        EXPECT_EQ(m_loader->GetFullPath(VQ::IO::PathView("Prefabs/Car.prefab")).Native(), project + "/Prefabs/Car.prefab");
        EXPECT_EQ(m_loader->GetFullPath(VQ::IO::PathView("/abs/Car.prefab")).Native(), "/abs/Car.prefab");
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(PrefabLoaderTest, ReloadingFollowsNestedInstancesDroppedAndRepointedOnDisk)
    {
        WriteFile("Lamp.prefab", Lamp);
        WriteFile("Bulb.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Bulb"}})");
        WriteFile("Car.prefab", Car);
        const TemplateId car = m_loader->LoadTemplateFromFile(VQ::IO::PathView("Car.prefab"));
        ASSERT_NE(car, InvalidTemplateId);
        // Both ids are read before the reload, because the dropped instance and the id stored in
        // it are gone from the document afterwards.
        const LinkId kept = At(car, "/Instances/Instance_[3]/LinkId")->GetUint64();
        const LinkId dropped = At(car, "/Instances/Instance_[4]/LinkId")->GetUint64();

        // One file makes three changes: the entity is renamed, Instance_[3] moves from the lamp to
        // the bulb and loses its patch, and Instance_[4] is gone.
        WriteFile("Car.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},
            "Entities":{"Entity_[2]":{"Id":"Entity_[2]","Name":"Tyre"}},
            "Instances":{"Instance_[3]":{"Source":"Bulb.prefab"}}})");
        m_loader->ReloadTemplateFromFile(VQ::IO::PathView("Car.prefab"));
        EXPECT_FALSE(m_system.FindLink(dropped).has_value());
        EXPECT_EQ(At(car, "/Instances/Instance_[4]"), nullptr);
        // Repointing keeps the link and its id and changes only its source. Code that holds the id
        // therefore goes on finding the link.
        ASSERT_TRUE(m_system.FindLink(kept).has_value());
        EXPECT_EQ(m_system.FindLink(kept)->get().GetSourceTemplateId(), m_system.GetTemplateIdFromFilePath("Bulb.prefab"));
        EXPECT_STREQ(At(car, "/Entities/Entity_[2]/Name")->GetString(), "Tyre");
        // The name is the bulb's own. Headlight here would mean that the patch of the old file had
        // outlived the reload.
        EXPECT_STREQ(At(car, "/Instances/Instance_[3]/ContainerEntity/Name")->GetString(), "Bulb");
    }

    TEST_F(PrefabLoaderTest, AReloadedFileWithoutEntitiesLeavesThePrefabWithoutEntities)
    {
        // Saving leaves "Entities" out of a prefab that owns none, so a file without them is a prefab without entities.
        WriteFile("Lamp.prefab", Lamp);
        const TemplateId lamp = m_loader->LoadTemplateFromFile(VQ::IO::PathView("Lamp.prefab"));
        ASSERT_NE(lamp, InvalidTemplateId);
        WriteFile("Lamp.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Dark lamp"}})");
        m_loader->ReloadTemplateFromFile(VQ::IO::PathView("Lamp.prefab"));
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_STREQ(At(lamp, "/ContainerEntity/Name")->GetString(), "Dark lamp");
        // In memory the member stays, as an empty object, while the bulb entity that was in it is
        // gone.
        ASSERT_NE(At(lamp, "/Entities"), nullptr);
        EXPECT_EQ(WriteJson(*At(lamp, "/Entities")), "{}");

        // The text the loader saves for it reloads as it is.
        VQStd::string saved;
        ASSERT_TRUE(m_loader->SaveTemplateToString(lamp, saved));
        // This text has no "Entities" either, so the reload has to accept the loader's own output
        // without an error.
        WriteFile("Lamp.prefab", std::string(saved.c_str(), saved.size()));
        m_loader->ReloadTemplateFromFile(VQ::IO::PathView("Lamp.prefab"));
        EXPECT_TRUE(m_trace.Errors().empty()) << saved.c_str();
        EXPECT_STREQ(At(lamp, "/ContainerEntity/Name")->GetString(), "Dark lamp");
    }

    TEST_F(PrefabLoaderTest, AReloadThatWouldNestAPrefabInsideItselfIsRefused)
    {
        // The lamp nests the bulb and the car nests the lamp; on disk the lamp then names the car, which already holds the lamp.
        struct Case
        {
            const char* name;
            const char* reloadedLamp;
        };
        // The loop can arise in two ways: through an instance the file did not have before, which
        // needs a new link, or through an existing one whose source changes, which alters a link
        // already there. Both have to be caught.
        const Case cases[] = {
            { "a new nested instance", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Lamp"},"Entities":{},
                "Instances":{"Instance_[9]":{"Source":"Bulb.prefab"},"Instance_[5]":{"Source":"Car.prefab"}}})" },
            { "a repointed nested instance", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Lamp"},"Entities":{},
                "Instances":{"Instance_[9]":{"Source":"Car.prefab"}}})" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            m_system.RemoveAllTemplates();
            WriteFile("Bulb.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Bulb"}})");
            WriteFile("Lamp.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Lamp"},
                "Instances":{"Instance_[9]":{"Source":"Bulb.prefab"}}})");
            WriteFile("Car.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},
                "Instances":{"Instance_[3]":{"Source":"Lamp.prefab"}}})");
            // Loading the car brings in the lamp and the bulb as well, so all three are templates
            // before the lamp is changed.
            ASSERT_NE(m_loader->LoadTemplateFromFile(VQ::IO::PathView("Car.prefab")), InvalidTemplateId);
            const TemplateId lamp = m_system.GetTemplateIdFromFilePath("Lamp.prefab");
            const TemplateId bulb = m_system.GetTemplateIdFromFilePath("Bulb.prefab");
            m_trace.Clear();

            WriteFile("Lamp.prefab", c.reloadedLamp);
            m_loader->ReloadTemplateFromFile(VQ::IO::PathView("Lamp.prefab"));
            // The error names the car, because that is the prefab the lamp's new text asks for.
            EXPECT_TRUE(SawError("PrefabLoader::LoadTemplateFromString - Prefab file 'Car.prefab' has been detected to directly or indirectly "
                                 "depend on itself.Terminating any further loading of this branch of its prefab hierarchy."))
                << ::testing::PrintToString(m_trace.Errors());
            // The lamp's only link is still the one to the bulb; no link leads from the car into the lamp.
            const auto& links = m_system.FindTemplate(lamp)->get().GetLinks();
            // A stop is needed here because the next line reads the first link. In the second case
            // the file no longer names the bulb, but the refused change leaves the link pointing
            // to it.
            ASSERT_EQ(links.size(), 1u);
            ASSERT_EQ(m_system.FindLink(*links.begin())->get().GetSourceTemplateId(), bulb);
            // So a change of the lamp reaches the car once and ends.
            m_system.PropagateTemplateChanges(lamp);
            EXPECT_STREQ(At(m_system.GetTemplateIdFromFilePath("Car.prefab"), "/Instances/Instance_[3]/ContainerEntity/Name")->GetString(), "Lamp");
        }
    }

    TEST_F(PrefabLoaderTest, ANestedInstanceThatFailedToLoadIsLinkedByALaterReload)
    {
        // The lamp's file is missing at first: the car loads with both lamp instances unlinked.
        WriteFile("Car.prefab", Car);
        // The load succeeds although the lamp is missing. The car becomes a template and is marked
        // as loaded with errors.
        const TemplateId car = m_loader->LoadTemplateFromFile(VQ::IO::PathView("Car.prefab"));
        ASSERT_NE(car, InvalidTemplateId);
        ASSERT_TRUE(m_system.FindTemplate(car)->get().IsLoadedWithErrors());
        // Drops the messages about the missing lamp, so that an empty list later speaks for the
        // reload alone.
        m_trace.Clear();

        WriteFile("Lamp.prefab", Lamp);
        // Only the car is reloaded. The lamp has no template yet and is loaded on the way, as it
        // would be in a first load.
        m_loader->ReloadTemplateFromFile(VQ::IO::PathView("Car.prefab"));
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_EQ(m_system.FindTemplate(car)->get().GetLinks().size(), 2u);
        ASSERT_NE(At(car, "/Instances/Instance_[3]/ContainerEntity/Name"), nullptr);
        // The patch was read while there was nothing to apply it to, and it must still take effect
        // once the link is made.
        EXPECT_STREQ(At(car, "/Instances/Instance_[3]/ContainerEntity/Name")->GetString(), "Headlight");
        ASSERT_NE(At(car, "/Instances/Instance_[4]/Entities/Entity_[1]/Name"), nullptr);
        EXPECT_STREQ(At(car, "/Instances/Instance_[4]/Entities/Entity_[1]/Name")->GetString(), "Bulb");

        // Linked, the car saves again, its patch included.
        VQStd::string saved;
        ASSERT_TRUE(m_loader->SaveTemplateToString(car, saved));
        // Compares values, for which the order of members does not matter, unlike the comparisons
        // made through WriteJson.
        EXPECT_TRUE(ParsePrefabDom(saved.c_str())["Instances"] == ParsePrefabDom(Car)["Instances"]) << saved.c_str();
    }

    // Each member of a repeated alias was laid over the alias's one link in turn: the reloaded prefab showed the last
    // of them, with no report, where a first load of the same file keeps the first.
    TEST_F(PrefabLoaderTest, AReloadedRepeatedInstanceAliasKeepsItsFirstInstanceOnly)
    {
        struct Case
        {
            const char* name;
            const char* alias;
            const char* reloadedInstances;
        };
        // The kept member is named Headlight and the repeated one Taillight in both cases. The
        // first alias already has a link from the first load, while the second gets its link
        // during the reload.
        const Case cases[] = {
            { "an alias linked before", "Instance_[3]", R"({"Instance_[3]":{"Source":"Lamp.prefab","Patches":[{"op":"replace","path":"/ContainerEntity/Name","value":"Headlight"}]},
                "Instance_[4]":{"Source":"Lamp.prefab"},
                "Instance_[3]":{"Source":"Lamp.prefab","Patches":[{"op":"replace","path":"/ContainerEntity/Name","value":"Taillight"}]}})" },
            { "an alias new to the file", "Instance_[5]", R"({"Instance_[3]":{"Source":"Lamp.prefab","Patches":[{"op":"replace","path":"/ContainerEntity/Name","value":"Headlight"}]},
                "Instance_[4]":{"Source":"Lamp.prefab"},
                "Instance_[5]":{"Source":"Lamp.prefab","Patches":[{"op":"replace","path":"/ContainerEntity/Name","value":"Headlight"}]},
                "Instance_[5]":{"Source":"Lamp.prefab","Patches":[{"op":"replace","path":"/ContainerEntity/Name","value":"Taillight"}]}})" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            m_system.RemoveAllTemplates();
            WriteFile("Lamp.prefab", Lamp);
            WriteFile("Car.prefab", Car);
            const TemplateId car = m_loader->LoadTemplateFromFile(VQ::IO::PathView("Car.prefab"));
            ASSERT_NE(car, InvalidTemplateId);
            // The first load has to be without errors, so that the mark seen after the reload can
            // only come from the repeat.
            ASSERT_FALSE(m_system.FindTemplate(car)->get().IsLoadedWithErrors());
            const std::string reloaded = std::string(R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},"Instances":)") + c.reloadedInstances + "}";
            WriteFile("Car.prefab", reloaded);
            // Twice: a second reload of the same file keeps the same first member and reports the repeat again.
            for (int round = 0; round < 2; ++round)
            {
                SCOPED_TRACE(round);
                m_trace.Clear();
                m_loader->ReloadTemplateFromFile(VQ::IO::PathView("Car.prefab"));
                // The whole list is compared, so the repeat must be reported exactly once per
                // reload and nothing else may be reported.
                EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ std::string("Prefab: PrefabLoader::ReloadTemplateFromFile - Nested instance alias '") +
                                                                      c.alias + "' appears more than once in Prefab file 'Car.prefab'; only its first instance is loaded." });
                EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
                EXPECT_TRUE(m_system.FindTemplate(car)->get().IsLoadedWithErrors());
                const std::string shown = std::string("/Instances/") + c.alias + "/ContainerEntity/Name";
                ASSERT_NE(At(car, shown.c_str()), nullptr);
                EXPECT_STREQ(At(car, shown.c_str())->GetString(), "Headlight");
                // Instance_[3] and Instance_[4] give 2 links. When the repeated alias is
                // Instance_[5], it adds one for its first member, which makes 3.
                EXPECT_EQ(m_system.FindTemplate(car)->get().GetLinks().size(), std::string(c.alias) == "Instance_[3]" ? 2u : 3u);

                // What is shown is what is saved, and what a first load of the file would show (in whatever member order).
                VQStd::string saved;
                ASSERT_TRUE(m_loader->SaveTemplateToString(car, saved));
                PrefabDom firstOnly = ParsePrefabDom(reloaded.c_str());
                // The repeat is the last member in both cases, and the parsed document holds both
                // members of the same name. Erasing by position removes the second, where erasing
                // by name would take the first.
                firstOnly["Instances"].EraseMember(firstOnly["Instances"].MemberEnd() - 1);
                EXPECT_TRUE(ParsePrefabDom(saved.c_str())["Instances"] == firstOnly["Instances"]) << saved.c_str();
            }
        }
    }

    // The mark a repeated alias set stayed after the file was fixed and reloaded cleanly, until the prefab was
    // loaded afresh. A mark a nested prefab that still cannot be loaded set stays.
    TEST_F(PrefabLoaderTest, AReloadWithoutARepeatedAliasClearsTheMarkARepeatSet)
    {
        // Carries the repeat without any patches: here only the mark is of interest, not which
        // member is kept.
        const std::string repeated = R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},"Instances":{
            "Instance_[3]":{"Source":"Lamp.prefab"},"Instance_[4]":{"Source":"Lamp.prefab"},"Instance_[3]":{"Source":"Lamp.prefab"}}})";
        const std::string missingNested = R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},"Instances":{
            "Instance_[3]":{"Source":"Lamp.prefab"},"Instance_[9]":{"Source":"Gone.prefab"}}})";
        struct Case
        {
            const char* name;
            std::string firstLoaded;
            bool markedAtFirst;
            // True where the fixed text still names a prefab that does not exist. The repeat is
            // gone then, but another reason for the mark remains.
            bool markedAfterFix;
        };
        // The cases differ in what sets the mark first: nothing until the reload, the repeat
        // itself, or a missing nested prefab. Each then goes through the repeated text, so each is
        // marked before its fix.
        const Case cases[] = {
            { "a reload found the repeat", Car, false, false },
            { "the first load found the repeat", repeated, true, false },
            { "the first load missed a nested prefab", missingNested, true, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            m_system.RemoveAllTemplates();
            WriteFile("Lamp.prefab", Lamp);
            WriteFile("Car.prefab", c.firstLoaded);
            const TemplateId car = m_loader->LoadTemplateFromFile(VQ::IO::PathView("Car.prefab"));
            ASSERT_NE(car, InvalidTemplateId);
            // Confirms the starting point, so that a wrong mark later can be put down to the
            // reloads.
            EXPECT_EQ(m_system.FindTemplate(car)->get().IsLoadedWithErrors(), c.markedAtFirst);

            WriteFile("Car.prefab", repeated);
            m_loader->ReloadTemplateFromFile(VQ::IO::PathView("Car.prefab"));
            EXPECT_TRUE(m_system.FindTemplate(car)->get().IsLoadedWithErrors());

            // Fixed, and reloaded twice: the second clean reload finds nothing left to clear and changes nothing.
            WriteFile("Car.prefab", c.markedAfterFix ? missingNested : std::string(Car));
            for (int round = 0; round < 2; ++round)
            {
                SCOPED_TRACE(round);
                m_trace.Clear();
                m_loader->ReloadTemplateFromFile(VQ::IO::PathView("Car.prefab"));
                EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
                // Only the first case's marker and the second's may disappear. In the third case
                // Gone.prefab is still missing after the fix, so the mark holds through both
                // rounds.
                EXPECT_EQ(m_system.FindTemplate(car)->get().IsLoadedWithErrors(), c.markedAfterFix);
            }
            // A repeat after the fix marks the prefab again.
            WriteFile("Car.prefab", repeated);
            // Clearing the mark must not stop the loader from looking for repeats in later
            // reloads.
            m_loader->ReloadTemplateFromFile(VQ::IO::PathView("Car.prefab"));
            EXPECT_TRUE(m_system.FindTemplate(car)->get().IsLoadedWithErrors());
        }
    }

    // The mark a nested prefab that could not be loaded set stayed after its file was mended and the prefab reloaded
    // and linked it without a report, until the prefab was loaded afresh.
    TEST_F(PrefabLoaderTest, AReloadThatLinksEveryNestedPrefabClearsTheMarkFailedOnesSet)
    {
        // The car after the mend: it has two lamps as before and a third nested prefab that fails
        // until it is mended in turn.
        const std::string carWithSpare = R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},"Instances":{
            "Instance_[3]":{"Source":"Lamp.prefab"},"Instance_[4]":{"Source":"Lamp.prefab"},"Instance_[5]":{"Source":"Spare.prefab"}}})";
        struct Case
        {
            const char* name;
            std::string lamp; // the lamp's first text, empty for a missing file
            std::string spare; // the text of a nested prefab the car names after the mend
            const char* lampMend; // the file whose writing mends the lamp
            // The same for the spare: the file that has to be written before the spare can load
            // without errors.
            const char* spareMend;
        };
        // Builds a prefab that parses and whose only failing is the file it nests.
        const auto nestingOnly = [](const char* source) {
            return std::string(R"({"ContainerEntity":{"Id":"ContainerEntity"},"Instances":{"Instance_[8]":{"Source":")") + source + R"("}}})";
        };
        // In the first two cases the nested file itself is missing or broken, so writing that file
        // mends it. In the third the lamp is readable but nests Gone.prefab, so the mend is
        // written one level further down and the lamp's own text stays.
        const Case cases[] = {
            { "a missing nested prefab", "", "", "Lamp.prefab", "Spare.prefab" },
            { "a nested prefab that does not parse", "[1,", "{", "Lamp.prefab", "Spare.prefab" },
            { "a nested prefab whose own nested prefab is missing", nestingOnly("Gone.prefab"), nestingOnly("Lost.prefab"), "Gone.prefab",
                "Lost.prefab" },
        };
        // Looks the car up by path at each call, since each case removes the templates and loads
        // the car again.
        const auto marked = [this] {
            return m_system.FindTemplate(m_system.GetTemplateIdFromFilePath("Car.prefab"))->get().IsLoadedWithErrors();
        };
        const auto writeOrRemove = [this](const char* path, const std::string& text) {
            // Removing comes first, so an empty text leaves no file, even when an earlier case had
            // written one. Removing a file that is not there is not an error.
            std::filesystem::remove(m_project.Path() / path);
            if (!text.empty())
            {
                WriteFile(path, text);
            }
        };
        // The file is mended, then the prefabs that hold it are reloaded, the innermost first, as their files' changes reach the editor.
        const auto reload = [this](std::initializer_list<const char*> paths) {
            for (const char* path : paths)
            {
                // A prefab that has never loaded has no template to reload. It is skipped here,
                // and the reload of the car is what tries to load it.
                if (m_system.GetTemplateIdFromFilePath(path) != InvalidTemplateId)
                {
                    m_loader->ReloadTemplateFromFile(VQ::IO::PathView(path));
                }
            }
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            m_system.RemoveAllTemplates();
            for (const char* path : { "Gone.prefab", "Lost.prefab" })
            {
                std::filesystem::remove(m_project.Path() / path);
            }
            // An empty text means a missing file, and any other text is written as it stands, even
            // when it is not valid JSON.
            writeOrRemove("Lamp.prefab", c.lamp);
            writeOrRemove("Spare.prefab", c.spare);
            WriteFile("Car.prefab", Car);
            ASSERT_NE(m_loader->LoadTemplateFromFile(VQ::IO::PathView("Car.prefab")), InvalidTemplateId);
            // The starting point for each case: the car is a template, but it is marked because of
            // its lamp.
            ASSERT_TRUE(marked());

            // Reloaded while the nested prefab still fails: the mark stays, and the failure is reported.
            m_trace.Clear();
            // The lamp comes before the car, because the car's mark can depend on whether the lamp
            // below it still has an error of its own.
            reload({ "Lamp.prefab", "Car.prefab" });
            EXPECT_FALSE(m_trace.Errors().empty());
            EXPECT_TRUE(marked());

            // Mended, and reloaded twice: the second clean reload finds nothing left to clear and changes nothing.
            WriteFile(c.lampMend, R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Bulb"}})");
            for (int round = 0; round < 2; ++round)
            {
                SCOPED_TRACE(round);
                m_trace.Clear();
                reload({ "Lamp.prefab", "Car.prefab" });
                EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
                EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
                EXPECT_FALSE(marked());
                // Both lamps are linked, whether their template existed already or was first
                // loaded by this reload.
                EXPECT_EQ(m_system.FindTemplate(m_system.GetTemplateIdFromFilePath("Car.prefab"))->get().GetLinks().size(), 2u);
            }

            // A nested prefab that fails after the mend marks the car again, for as long as it fails.
            WriteFile("Car.prefab", carWithSpare);
            // Two rounds, because the second reload must not take an unchanged failure for a
            // repaired one.
            for (int round = 0; round < 2; ++round)
            {
                SCOPED_TRACE(round);
                reload({ "Spare.prefab", "Car.prefab" });
                EXPECT_TRUE(marked());
            }
            WriteFile(c.spareMend, R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Bulb"}})");
            m_trace.Clear();
            reload({ "Spare.prefab", "Car.prefab" });
            EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
            EXPECT_FALSE(marked());
            // The two lamps and the spare, all linked once the spare can be loaded.
            EXPECT_EQ(m_system.FindTemplate(m_system.GetTemplateIdFromFilePath("Car.prefab"))->get().GetLinks().size(), 3u);
        }
    }

    // Each pass of a document through a live instance laid its nested instances and entities out in the order of a hash
    // table, so a reload of an unchanged file followed by a save rewrote the file with its members in another order.
    TEST_F(PrefabLoaderTest, AReloadedPrefabIsSavedWithItsFilesMemberOrder)
    {
        // The members are deliberately out of order: entities 7, 2, 5 and instances 9, 3, 10, 1.
        // An order made by sorting would therefore not match the file.
        const std::string car = R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},
            "Entities":{"Entity_[7]":{"Id":"Entity_[7]","Name":"Wheel"},"Entity_[2]":{"Id":"Entity_[2]","Name":"Door"},
                "Entity_[5]":{"Id":"Entity_[5]","Name":"Seat"}},
            "Instances":{"Instance_[9]":{"Source":"Lamp.prefab"},"Instance_[3]":{"Source":"Bulb.prefab"},
                "Instance_[10]":{"Source":"Lamp.prefab","Patches":[{"op":"replace","path":"/ContainerEntity/Name","value":"Headlight"}]},
                "Instance_[1]":{"Source":"Bulb.prefab"}}})";
        // The same car with its members moved and Instance_[5] added between two old ones. The
        // saved order must come from this text, so keeping the earlier order or adding new members
        // at the end would show.
        const std::string reordered = R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},
            "Entities":{"Entity_[5]":{"Id":"Entity_[5]","Name":"Seat"},"Entity_[7]":{"Id":"Entity_[7]","Name":"Wheel"},
                "Entity_[2]":{"Id":"Entity_[2]","Name":"Door"}},
            "Instances":{"Instance_[3]":{"Source":"Bulb.prefab"},"Instance_[1]":{"Source":"Bulb.prefab"},
                "Instance_[9]":{"Source":"Lamp.prefab"},"Instance_[5]":{"Source":"Lamp.prefab"},
                "Instance_[10]":{"Source":"Lamp.prefab","Patches":[{"op":"replace","path":"/ContainerEntity/Name","value":"Headlight"}]}}})";
        // The members of both, in order.
        const auto order = [](const std::string& text) {
            // The names go into one list, entities first and then instances. Both members must be
            // present in the text, since they are looked up without a check.
            std::vector<std::string> names;
            const PrefabDom dom = ParsePrefabDom(text.c_str());
            for (const char* member : { "Entities", "Instances" })
            {
                for (auto m = dom[member].MemberBegin(); m != dom[member].MemberEnd(); ++m)
                {
                    names.emplace_back(m->name.GetString());
                }
            }
            return names;
        };
        struct Case
        {
            const char* name;
            // Makes the first load fail to link the lamps, so their links come from the reload.
            // The order must hold for links made that late, too.
            bool lampMissingAtFirst;
            std::string reloaded;
        };
        const Case cases[] = {
            { "an unchanged file", false, car },
            { "a file whose nested prefab was mended", true, car },
            { "a file whose members were reordered and added to", false, reordered },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            m_system.RemoveAllTemplates();
            // Takes away the lamp an earlier case wrote, or the case that needs it missing would
            // find it.
            std::filesystem::remove(m_project.Path() / "Lamp.prefab");
            WriteFile("Bulb.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Bulb"}})");
            if (!c.lampMissingAtFirst)
            {
                WriteFile("Lamp.prefab", Lamp);
            }
            WriteFile("Car.prefab", car);
            const TemplateId id = m_loader->LoadTemplateFromFile(VQ::IO::PathView("Car.prefab"));
            ASSERT_NE(id, InvalidTemplateId);
            // 3 entities and 4 instances make 7. This guards the helper itself: two empty lists
            // would compare as equal further down.
            ASSERT_EQ(order(ReadFile("Car.prefab")).size(), 7u);
            // Written in each case, but only the second one lacked the file until now.
            WriteFile("Lamp.prefab", Lamp);
            WriteFile("Car.prefab", c.reloaded);
            // Twice: each round saves what the file holds, in the file's order, and reloads it.
            for (int round = 0; round < 2; ++round)
            {
                SCOPED_TRACE(round);
                m_loader->ReloadTemplateFromFile(VQ::IO::PathView("Car.prefab"));
                EXPECT_FALSE(m_system.FindTemplate(id)->get().IsLoadedWithErrors());
                // Read before the save overwrites the file. In round 0 this is the handwritten
                // text, whose layout may differ from the loader's. In round 1 it is what the
                // loader wrote.
                const std::string file = ReadFile("Car.prefab");
                ASSERT_TRUE(m_loader->SaveTemplate(id));
                const std::string saved = ReadFile("Car.prefab");
                EXPECT_EQ(order(saved), order(c.reloaded));
                // Equality of values ignores the order of members, so this checks the content,
                // sources and patches, while the line above checks the order.
                EXPECT_TRUE(ParsePrefabDom(saved.c_str())["Instances"] == ParsePrefabDom(c.reloaded.c_str())["Instances"]) << saved;
                if (round == 1)
                {
                    // The loader's own text comes back from a reload and a save as it was, byte for byte.
                    EXPECT_EQ(saved, file);
                }
            }
        }
    }

    // A nested instance whose prefab never loaded has no link for a reload to remove: when its file dropped it, the
    // prefab kept it, unreported, and saved it back into the file.
    TEST_F(PrefabLoaderTest, AReloadDropsANestedInstanceThatNeverLinkedWithItsFile)
    {
        // Gone.prefab is never written, and its instance stands between the two lamps, so the
        // saved text also shows whether it keeps its place.
        const std::string withGone = R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},"Instances":{
            "Instance_[3]":{"Source":"Lamp.prefab"},"Instance_[9]":{"Source":"Gone.prefab"},"Instance_[4]":{"Source":"Lamp.prefab"}}})";
        const std::string withoutGone = R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},"Instances":{
            "Instance_[3]":{"Source":"Lamp.prefab"},"Instance_[4]":{"Source":"Lamp.prefab"}}})";
        WriteFile("Lamp.prefab", Lamp);
        WriteFile("Car.prefab", withGone);
        const TemplateId car = m_loader->LoadTemplateFromFile(VQ::IO::PathView("Car.prefab"));
        ASSERT_NE(car, InvalidTemplateId);
        // The mark comes from Instance_[9], the one instance without a link.
        ASSERT_TRUE(m_system.FindTemplate(car)->get().IsLoadedWithErrors());

        // Dropped, then named again while it still fails, then dropped again.
        for (const std::string* text : { &withoutGone, &withoutGone, &withGone, &withoutGone })
        {
            // The list holds addresses of the two strings, so comparing pointers is enough to tell
            // which text this step uses.
            const bool named = text == &withGone;
            SCOPED_TRACE(named ? "named" : "dropped");
            WriteFile("Car.prefab", *text);
            m_trace.Clear();
            m_loader->ReloadTemplateFromFile(VQ::IO::PathView("Car.prefab"));
            EXPECT_EQ(m_trace.Errors().empty(), !named) << ::testing::PrintToString(m_trace.Errors());
            // The mark follows the file in both directions: it goes when the instance is dropped,
            // returns when it is named again, and goes once more.
            EXPECT_EQ(m_system.FindTemplate(car)->get().IsLoadedWithErrors(), named);
            EXPECT_EQ(At(car, "/Instances/Instance_[9]") != nullptr, named);
            // The same in each step: the two lamps are linked throughout, and the failing instance
            // has no link to add or remove.
            EXPECT_EQ(m_system.FindTemplate(car)->get().GetLinks().size(), 2u);
            VQStd::string saved;
            ASSERT_TRUE(m_loader->SaveTemplateToString(car, saved));
            // While the file names the failing instance, saving must write it back in its place. A
            // prefab that cannot be loaded just now is not lost from the car's file.
            EXPECT_EQ(WriteJson(ParsePrefabDom(saved.c_str())["Instances"]), WriteJson(ParsePrefabDom(text->c_str())["Instances"]));
        }
    }

    TEST_F(PrefabLoaderTest, TheSaveAllPreferenceAsksUntilItIsSet)
    {
        // Read before the first set, so this is the value a new loader starts with.
        EXPECT_EQ(m_loader->GetSaveAllPrefabsPreference(), SaveAllPrefabsPreference::AskEveryTime);
        for (SaveAllPrefabsPreference preference : { SaveAllPrefabsPreference::SaveNone, SaveAllPrefabsPreference::SaveAll })
        {
            m_loader->SetSaveAllPrefabsPreference(preference);
            EXPECT_EQ(m_loader->GetSaveAllPrefabsPreference(), preference);
        }
    }

    TEST_F(PrefabLoaderTest, ScriptsSaveTemplatesToText)
    {
        WriteFile("Lamp.prefab", Lamp);
        const TemplateId lamp = m_loader->LoadTemplateFromFile(VQ::IO::PathView("Lamp.prefab"));
        // Starts as a failure, so the check below also fails if nothing on the bus answers the
        // call.
        VQ::Outcome<VQStd::string, void> saved = VQ::Outcome<VQStd::string, void>::Failure();
        // The call goes over the scripting bus instead of the loader pointer, and it returns an
        // outcome where the direct call fills a string and returns a bool.
        PrefabLoaderScriptingBus::BroadcastResult(saved, &PrefabLoaderScriptingRequests::SaveTemplateToString, lamp);
        ASSERT_TRUE(saved.IsSuccess());
        EXPECT_EQ(ParsePrefabDom(saved.GetValue().c_str())["Entities"], ParsePrefabDom(Lamp)["Entities"]);
        // The variable still holds the success from before, so a failure here must have been
        // returned by this call for an id that has no template.
        PrefabLoaderScriptingBus::BroadcastResult(saved, &PrefabLoaderScriptingRequests::SaveTemplateToString, lamp + 100);
        EXPECT_FALSE(saved.IsSuccess());
    }
} // namespace
