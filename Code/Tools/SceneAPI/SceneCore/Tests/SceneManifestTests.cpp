/*
 * Exercises a SceneManifest as an ordered list of shared entries: adding and removing, saving and
 * loading files, loading text, and calls from script. The fixture reflects the entry types before
 * a test body runs, because loading has to turn type names back into objects. A shared three-entry
 * manifest is the usual input, and one checker confirms its types, values and order after a round
 * trip. The recording trace gathers messages for the whole of a test, so a check of an exact
 * message list depends on what ran before it.
 */
#include "ManifestTestTypes.h"
#include "ScriptHostFixture.h"

#include <Common/RecordingTraceContext.h>
#include <Common/TempFolder.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/Json/JsonUtils.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using SceneCoreTest::NamedGroup;
    using SceneCoreTest::ScaleRule;
    using VQ::SceneAPI::Containers::SceneManifest;

    // Reads in binary mode so that the bytes come back unchanged. A file that cannot be opened
    // gives an empty string, not a failure, so the callers assert that the write succeeded before
    // they look at the first character.
    std::string ReadText(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The base class owns the trace and the host, so both exist by the time this constructor
    // reflects the test types into the host's serialize context. The tests rely on that
    // registration to load NamedGroup and ScaleRule by name.
    class SceneManifestTest : public SceneCoreTest::ScriptHostTest
    {
    protected:
        SceneManifestTest() { SceneCoreTest::ReflectManifestTypes(m_host.Serialize()); }

        // Builds the reference content: a group at 0, a rule at 1 and a group at 2. The different
        // type in the middle lets a check notice both a lost type and a changed order.
        // ExpectFilled repeats these values, so the two must change together.
        static SceneManifest Filled()
        {
            SceneManifest manifest;
            manifest.AddEntry(VQStd::make_shared<NamedGroup>("arm"));
            manifest.AddEntry(VQStd::make_shared<ScaleRule>(2.5f));
            manifest.AddEntry(VQStd::make_shared<NamedGroup>("leg"));
            return manifest;
        }

        // An ASSERT here returns from this helper only, and the calling test carries on. The count
        // is asserted before the entries are fetched and the casts before they are dereferenced,
        // so a wrong manifest gives a failure message instead of a crash.
        static void ExpectFilled(const SceneManifest& manifest)
        {
            ASSERT_EQ(manifest.GetEntryCount(), 3u);
            auto* arm = VQ::RttiCast<const NamedGroup>(manifest.GetValue(0).get());
            auto* rule = VQ::RttiCast<const ScaleRule>(manifest.GetValue(1).get());
            auto* leg = VQ::RttiCast<const NamedGroup>(manifest.GetValue(2).get());
            ASSERT_TRUE(arm && rule && leg);
            EXPECT_EQ(arm->m_name, "arm");
            // 2.5 has an exact binary form, so comparing floats for equality is sound even after a
            // trip through text.
            EXPECT_EQ(rule->m_scale, 2.5f);
            EXPECT_EQ(leg->m_name, "leg");
            // Looks the entry up by address, which shows that the lookup agrees with the position
            // in the list.
            EXPECT_EQ(manifest.FindIndex(leg), 2u);
        }

        VqTest::TempFolder m_folder{ "scene-manifest-" };
    };

    TEST_F(SceneManifestTest, AnObjectIsAnEntryOnlyOnce)
    {
        SceneManifest manifest;
        auto group = VQStd::make_shared<NamedGroup>("arm");
        // Each call gets its own copy of the shared pointer, but both copies point to one object.
        // The first add succeeds and the second is refused, so identity decides and the count
        // stays at 1.
        EXPECT_TRUE(manifest.AddEntry(SceneManifest::Entry(group)));
        EXPECT_FALSE(manifest.AddEntry(SceneManifest::Entry(group)));
        EXPECT_EQ(manifest.GetEntryCount(), 1u);
        EXPECT_EQ(m_trace.Printfs(), (std::vector<std::string>{ "Warning: Manifest Object has already been registered with the manifest." }));
    }

    TEST_F(SceneManifestTest, RemovingAnEntryMovesTheLaterOnesDown)
    {
        SceneManifest manifest = Filled();
        // The addresses are taken while all three entries are present, since the positions change
        // afterwards. Once removed, rule serves just as a lookup key and is not dereferenced.
        const auto* rule = manifest.GetValue(1).get();
        const auto* leg = manifest.GetValue(2).get();
        ASSERT_TRUE(manifest.RemoveEntry(rule));
        EXPECT_EQ(manifest.GetEntryCount(), 2u);
        // With the entry at 1 gone, leg moves from 2 to 1. The lookup by address must follow the
        // shift, or later removals would hit the wrong entry.
        EXPECT_EQ(manifest.FindIndex(leg), 1u);
        EXPECT_EQ(manifest.FindIndex(rule), SceneManifest::InvalidIndex);
        EXPECT_FALSE(manifest.RemoveEntry(rule));
        EXPECT_TRUE(m_trace.Saw("Value not registered in SceneManifest."));
    }

    TEST_F(SceneManifestTest, AJsonFileKeepsEntriesTypesAndOrder)
    {
        const std::string path = (m_folder.Path() / "robot.assetinfo").string();
        ASSERT_TRUE(Filled().SaveToFile(path));
        // The first character tells the two formats apart: '{' for JSON and '<' for an object
        // stream.
        EXPECT_EQ(ReadText(path).front(), '{');
        SceneManifest loaded;
        // Puts an entry in the target first, so that a load which appended would end with four
        // entries and fail the count of three in ExpectFilled.
        loaded.AddEntry(VQStd::make_shared<NamedGroup>("stale"));
        ASSERT_TRUE(loaded.LoadFromFile(path));
        ExpectFilled(loaded);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(SceneManifestTest, AnObjectStreamFileLoadsAndIsSavedAsJson)
    {
        const std::string path = (m_folder.Path() / "robot.assetinfo").string();
        SceneManifest original = Filled();
        // Writes the XML through the serializer directly, because SaveToFile produces JSON and
        // could not create this input.
        ASSERT_TRUE(VQ::Utils::SaveObjectToFile(path.c_str(), VQ::DataStream::StreamXml, &original, VQ::VqTypeInfo<SceneManifest>::Uuid(), &m_host.Serialize()));
        ASSERT_EQ(ReadText(path).front(), '<');

        SceneManifest loaded;
        ASSERT_TRUE(loaded.LoadFromFile(path));
        ExpectFilled(loaded);
        // Compares the whole list, so the notice must appear exactly once and nothing else may be
        // printed up to here. It names the file by its stem: robot.assetinfo is reported as
        // "robot".
        EXPECT_EQ(m_trace.Printfs(), (std::vector<std::string>{ "SceneManifest: Scene Manifest ( robot ) is using the deprecated XML file format. It "
                                                                "will be upgraded to JSON the next time it is modified.\n" }));
        // Saving to the same path replaces the XML, which carries out the upgrade that the notice
        // announces.
        ASSERT_TRUE(loaded.SaveToFile(path));
        EXPECT_EQ(ReadText(path).front(), '{');
    }

    TEST_F(SceneManifestTest, BadFilesAreReportedAndLeaveTheManifestEmpty)
    {
        struct Case
        {
            const char* text;
        };
        // The inputs fail at different depths: text in neither format, JSON and XML that break
        // off, well-formed JSON with an unknown type, and valid JSON whose root is an array, a
        // number or null instead of an object.
        for (const Case& c : { Case{ "neither json nor xml" }, Case{ "{\"values\": [" }, Case{ "<ObjectStream version=\"3\"><Class" },
                 Case{ "{\"values\": [{\"$type\": \"NoSuchType\"}]}" }, Case{ "[]" }, Case{ "5" }, Case{ "null" } })
        {
            // The trace outlives a single pass of the loop. Without this the second case would
            // still see the first one's error and count two.
            m_trace.Clear();
            const std::string path = m_folder.Write("bad.assetinfo", c.text);
            // Starts from three entries, so a count of 0 proves that the failed load emptied the
            // manifest.
            SceneManifest manifest = Filled();
            EXPECT_FALSE(manifest.LoadFromFile(path)) << c.text;
            EXPECT_EQ(manifest.GetEntryCount(), 0u);
            // The stream reader reports its own findings; the manifest adds one message of its own.
            std::vector<std::string> errors;
            for (const std::string& error : m_trace.Errors())
            {
                // Searching backwards from position 0 can match only at the start, so this is a
                // prefix test. It keeps the manifest's own message and drops those of the readers.
                if (error.rfind("SceneManifest: ", 0) == 0)
                {
                    errors.push_back(error);
                }
            }
            ASSERT_EQ(errors.size(), 1u) << c.text;
            // The single message carries the findings of both readers, whichever format the text
            // resembled, and the JSON part comes first.
            EXPECT_EQ(errors[0].rfind("SceneManifest: Unable to deserialize ( bad ) using JSON or XML. \nJSON reported error: ", 0), 0u) << errors[0];
            EXPECT_NE(errors[0].find("\nXML reported error: Unable to load Scene Manifest as XML"), std::string::npos) << errors[0];
        }
    }

    TEST_F(SceneManifestTest, ALoadThatFailsPartWayLeavesTheManifestEmpty)
    {
        // The entries before the broken one were already read when the load gave up.
        struct Case
        {
            const char* text;
            // Passed on as the last argument of LoadFromString, so a row states which format its
            // text is to be read as.
            bool objectStream;
        };
        const Case cases[] = {
            { R"({"values": [{"$type": "NamedGroup", "name": "arm"}, {"$type": "NoSuchType"}]})", false },
        };
        for (const Case& c : cases)
        {
            SceneManifest manifest = Filled();
            EXPECT_FALSE(manifest.LoadFromString(c.text, nullptr, nullptr, c.objectStream).IsSuccess()) << c.text;
            EXPECT_EQ(manifest.GetEntryCount(), 0u) << c.text;
            auto group = VQStd::make_shared<NamedGroup>("new");
            // The address is saved before the move, since group is null once AddEntry has been
            // handed the pointer.
            const NamedGroup* added = group.get();
            EXPECT_TRUE(manifest.AddEntry(std::move(group))) << c.text;
            // The new entry should be alone, so its index is 1 - 1 = 0. A leftover in either the
            // list or the address lookup would make the two sides differ or the add fail.
            EXPECT_EQ(manifest.FindIndex(added), manifest.GetEntryCount() - 1) << c.text;
        }
    }

    TEST_F(SceneManifestTest, SavingNamesTheManifestInTheTraceContextUntilItReturns)
    {
        const std::string path = (m_folder.Path() / "saved.assetinfo").string();
        // Has to exist before the saves, as it records the context pushes and pops made while it
        // is alive.
        VqTest::RecordingTraceContext context;
        ASSERT_TRUE(Filled().SaveToFile(path));
        EXPECT_FALSE(SceneManifest().SaveToFile(""));
        // The save with an empty path fails but still pushes its context and pops it again. The
        // first pop comes before the second push, so no context leaks from one save into the next.
        EXPECT_EQ(context.m_events, (std::vector<std::string>{ "SceneManifest=" + path, "pop", "SceneManifest=", "pop" }));
    }

    TEST_F(SceneManifestTest, MissingFilesAndPaths)
    {
        SceneManifest manifest;
        EXPECT_FALSE(manifest.LoadFromFile((m_folder.Path() / "absent.assetinfo").string()));
        // Checked before the calls with an empty path, which do add errors. A file that does not
        // exist makes the load return false without any report.
        EXPECT_TRUE(m_trace.Reports().empty());
        EXPECT_FALSE(manifest.LoadFromFile(""));
        EXPECT_FALSE(manifest.SaveToFile(""));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "SceneManifest: Unable to load Scene Manifest: no file path was provided.",
                                        "SceneManifest: Unable to save Scene Manifest: no file path was provided." }));
    }

    // The settings file's name comes from the source asset's: a pipe of that name took the save, which waited for a
    // reader that may never come (here one is waiting, so that the save cannot hang the test).
    TEST_F(SceneManifestTest, SavingOverSomethingThatIsNoFileIsRefused)
    {
        const std::string path = (m_folder.Path() / "piped.assetinfo").string();
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        // A non-blocking open for reading returns at once even though no writer exists yet, and
        // from then on an open for writing would not block either.
        const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        EXPECT_FALSE(Filled().SaveToFile(path));
        ::close(reader);
        // The path appears twice: once in the manifest's own sentence and once at the start of the
        // reason on the next line.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "SceneManifest: Unable to save Scene Manifest to ( " + path + " ):\n" + path +
                                        " is not a file." });
    }

    TEST_F(SceneManifestTest, NullEntriesAreDroppedOnLoad)
    {
        auto document = Filled().SaveToJsonDocument();
        ASSERT_TRUE(document);
        // A reference into the document, so the null pushed below lands in the text that is
        // written out.
        rapidjson::Value& values = document.value()["values"];
        ASSERT_TRUE(values.IsArray());
        // The array's memory belongs to the document, so it has to grow through that document's
        // allocator.
        values.PushBack(rapidjson::Value(rapidjson::kNullType), document.value().GetAllocator());
        std::string text;
        {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            document.value().Accept(writer);
            // Copies the text out, because the buffer that owns it ends with this block.
            text = buffer.GetString();
        }
        SceneManifest loaded;
        const auto outcome = loaded.LoadFromString(text);
        ASSERT_TRUE(outcome.IsSuccess()) << outcome.GetError().c_str();
        // The array held four elements, the last one null. Finding exactly three entries shows
        // that the null was neither kept as an entry nor treated as an error.
        ExpectFilled(loaded);
    }

    // LoadFromString and Clear in every order: a load replaces what the manifest held (twice is once), a failed one
    // leaves it empty, and the next load fills it again.
    TEST_F(SceneManifestTest, LoadAndClearInEveryOrderHoldOneCopyOfTheEntriesOrNone)
    {
        const std::string manifest = R"({"values":[{"$type":"NamedGroup","name":"arm"},{"$type":"NamedGroup","name":"leg"}]})";
        VqTest::LifecycleCalls<SceneManifest> calls;
        calls.make = [] { return std::make_unique<SceneManifest>(); };
        // Captures the text by reference, which is valid because the calls run before this test
        // returns.
        calls.start = [&manifest](SceneManifest& loaded) { return loaded.LoadFromString(manifest.c_str()).IsSuccess(); };
        calls.stop = [](SceneManifest& loaded) { loaded.Clear(); };
        // Turns the content into comparable text: "2 entries: arm leg " after a load and "0
        // entries: " after a clear. An entry that is not a NamedGroup shows as "?", and a double
        // load would show in both the count and the names.
        calls.state = [](SceneManifest& loaded)
        {
            std::string names;
            for (std::size_t index = 0; index < loaded.GetEntryCount(); ++index)
            {
                const auto* group = VQ::RttiCast<const NamedGroup>(loaded.GetValue(index).get());
                names += group ? std::string(group->m_name.c_str()) + " " : "? ";
            }
            return std::to_string(loaded.GetEntryCount()) + " entries: " + names;
        };
        // The text stops inside the first entry, so this load fails while parsing.
        calls.failingStart = [](SceneManifest& loaded) { return loaded.LoadFromString(R"({"values":[{"$type":"NamedGroup",)").IsSuccess(); };
        VqTest::RunLifecycleMatrix(calls);
    }

    TEST_F(SceneManifestTest, AVersionZeroStreamMovesItsNamedPairsIntoTheList)
    {
        // The older stream kept (name, entry) pairs directly under the manifest;
        // the pair's name goes into an entry that has a name of its own.
        const char* pair = R"(
        <Class name="Entry" field="element" type="{4E1B9C2A-6D3F-4A5E-8B7C-9D0E1F2A3B4C}">
            <Class name="VQStd::string" field="value1" value="%s" type="{03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9}"/>
            <Class name="VQStd::shared_ptr&lt;IManifestObject&gt;" field="value2" type="{1ED5A7C5-7A67-5705-9404-0DD2CC7BCCF2}">
                %s
            </Class>
        </Class>)";
        // The stored name is "old" while the pair around it is named "arm". Reading "arm" after
        // the load therefore proves that the pair's name won.
        const std::string group = R"(<Class name="NamedGroup" field="element" version="1" type="{7C3E1A92-4D5B-4F60-8E71-2A9B0C3D4E5F}">
                    <Class name="IManifestObject" field="BaseClass1" type="{3B839407-1884-4FF4-ABEA-CA9D347E83F7}"/>
                    <Class name="VQStd::string" field="name" value="old" type="{03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9}"/>
                </Class>)";
        const std::string rule = R"(<Class name="ScaleRule" field="element" version="1" type="{E1B2C3D4-A5F6-4788-99AA-BBCCDDEEFF01}">
                    <Class name="IRule" field="BaseClass1" version="1" type="{81267F8B-3963-423B-9FF7-D276D82CD110}">
                        <Class name="IManifestObject" field="BaseClass1" type="{3B839407-1884-4FF4-ABEA-CA9D347E83F7}"/>
                    </Class>
                    <Class name="float" field="scale" value="4.0" type="{EA2C3E90-AFBE-44D4-A90D-FAAF79BAF93D}"/>
                </Class>)";
        // Fills the two placeholders of the pair with a name and an entry's XML. snprintf cuts off
        // what does not fit in 4096 characters; the two entries used here stay well below that,
        // but a much longer one would need a larger buffer.
        auto entry = [pair](const char* name, const std::string& object)
        {
            char text[4096];
            std::snprintf(text, sizeof(text), pair, name, object.c_str());
            return std::string(text);
        };
        // The version of 0 on the manifest element is what marks the stream as the older layout.
        const std::string xml = std::string(R"(<ObjectStream version="3">
    <Class name="SceneManifest" version="0" type="{9274AD17-3212-4651-9F3B-7DCCB080E467}">)") +
            entry("arm", group) + entry("scale", rule) + "\n    </Class>\n</ObjectStream>\n";

        SceneManifest loaded;
        ASSERT_TRUE(loaded.LoadFromFile(m_folder.Write("old.assetinfo", xml)));
        ASSERT_EQ(loaded.GetEntryCount(), 2u);
        auto* arm = VQ::RttiCast<const NamedGroup>(loaded.GetValue(0).get());
        auto* scale = VQ::RttiCast<const ScaleRule>(loaded.GetValue(1).get());
        ASSERT_TRUE(arm && scale);
        EXPECT_EQ(arm->m_name, "arm");
        EXPECT_EQ(scale->m_scale, 4.0f);
        EXPECT_NE(m_trace.Printed().find("The SceneManifest has been updated from version 0. It's recommended to save the updated file."),
            std::string::npos);
    }

    TEST_F(SceneManifestTest, ScriptsImportAndExportJsonText)
    {
        SceneManifest::Reflect(&m_host.Behavior());
        const VQ::BehaviorClass* manifestClass = m_host.Behavior().FindClassByReflectedName("SceneManifest");
        ASSERT_NE(manifestClass, nullptr);
        VQ::BehaviorMethod* import = manifestClass->FindMethodByReflectedName("ImportFromJson");
        VQ::BehaviorMethod* exportJson = manifestClass->FindMethodByReflectedName("ExportToJson");
        // Asserted before use, because the argument and result descriptions below are read through
        // these pointers.
        ASSERT_TRUE(import && exportJson);

        SceneManifest source = Filled();
        VQ::BehaviorObject sourceObject(&source, VQ::VqTypeInfo<SceneManifest>::Uuid());
        VQ::BehaviorArgument self;
        self.Set(VQ::BehaviorArgumentValueTypeTag, &sourceObject);
        VQStd::string text;
        VQ::BehaviorArgument exported;
        // Takes the type description from the method's own result, then points the value at a
        // local string, so the call writes its answer there.
        exported.Set(*exportJson->GetResult());
        exported.m_value = &text;
        ASSERT_TRUE(exportJson->Call(&self, 1, &exported));
        // The exported text is compact JSON, on one line and without indentation.
        EXPECT_EQ(text.find_first_of("\n\t"), VQStd::string::npos);

        for (const VQStd::string& json : { text, VQStd::string("{not json") })
        {
            SceneManifest target;
            VQ::BehaviorObject targetObject(&target, VQ::VqTypeInfo<SceneManifest>::Uuid());
            VQ::BehaviorArgument arguments[2];
            arguments[0].Set(VQ::BehaviorArgumentValueTypeTag, &targetObject);
            VQStd::string_view view = json;
            // Argument 0 is the manifest itself, so the JSON text is argument 1.
            arguments[1].Set(*import->GetArgument(1));
            arguments[1].m_value = &view;
            bool answer = false;
            VQ::BehaviorArgument result;
            result.Set(*import->GetResult());
            result.m_value = &answer;
            ASSERT_TRUE(import->Call(arguments, 2, &result));
            // Expects true for the exported text and false for the broken one.
            EXPECT_EQ(answer, json == text) << "a script learns whether its text was taken: " << json.c_str();
            if (json == text)
            {
                ExpectFilled(target);
            }
        }
        const auto warnings = m_trace.Warnings();
        // The trace was not cleared between the two imports, so one warning in total means the
        // good text caused none. A failed import from script is a warning here, not an error.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].rfind("SceneManifest: LoadFromString outcome failure (", 0), 0u) << warnings[0];
    }
} // namespace
