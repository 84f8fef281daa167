/*
 * Resolves import directives in JSON documents against files written to a temporary folder, and
 * checks the resulting document, the reports and what the importer recorded. Two ways of resolving
 * are covered: one replaces directives inside the document itself, the other builds a separate
 * output in which members before and after a directive override each other in order. Restoring
 * turns a resolved document back into one with directives, using the records of the earlier
 * resolve, so a resolve with tracking has to come first. Cyclic, very long and very deep imports
 * must end with an error, which is tried on a small stack in a child process.
 */
#include <VqCore/Serialization/Json/JsonImportResolver.h>
#include <VqCore/Serialization/Json/JsonImporter.h>

#include "Common/RecordingTrace.h"
#include "Common/SmallStack.h"
#include "Serialization/Json/JsonSystemFixture.h"
#include "Settings/SettingsTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VQ::BaseJsonImporter;
    using VQ::JsonImportResolver;
    using VQ::JsonImportSettings;
    using VQ::JsonImportTracking;
    using VQ::JsonSerialization;
    using VQ::JsonSerializationResult::Outcomes;
    using VQ::JsonSerializationResult::ResultCode;
    using VQ::JsonSerializationResult::Tasks;
    using JsonTestTypes::ToText;

    // Keeps its own strings, because the callback is handed views of the message and the path.
    struct Report
    {
        std::string m_message;
        std::string m_path;
        Outcomes m_outcome;
    };

    // Documents are written into a temporary folder standing for /d of the examples; main.json is the loaded file.
    class JsonImportResolution : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The settings point at the fixture's importer, which collects the records. Tests that
            // need another importer replace this pointer.
            m_settings.m_jsonImporter = &m_importer;
            // Gives relative imports their directory and counts as the first file of the import
            // chain. The file itself needn't exist, as the document is parsed from a string.
            m_settings.m_sourceFilePath = VQ::IO::FixedMaxPath(VQStd::string_view(Path("main.json")));
            // Records the report and returns its code unchanged, so failures stay failures unless
            // a test installs a more lenient callback.
            m_settings.m_issueCallback = [this](VQStd::string_view message, ResultCode code, VQStd::string_view path)
            {
                m_reports.push_back({std::string(message), std::string(path), code.GetOutcome()});
                return code;
            };
        }

        std::string Path(const std::string& relative) const { return m_folder.Path(relative); }
        void Write(const std::string& relative, const std::string& text) const { m_folder.Write(relative, text); }

        // Resolves in place: the parsed document is both input and result, and new values are
        // allocated from the document's own allocator.
        ResultCode Resolve(const char* json)
        {
            m_document.Parse(json);
            EXPECT_FALSE(m_document.HasParseError()) << json;
            return JsonSerialization::ResolveImports(m_document, m_document.GetAllocator(), m_settings);
        }

        // Resolves from m_document into m_output, which is a separate document with its own
        // allocator. The input is only read.
        ResultCode ResolveInOrder(const char* json)
        {
            m_document.Parse(json);
            EXPECT_FALSE(m_document.HasParseError()) << json;
            m_output.SetObject();
            // A marker to tell failure from success: a failed resolve must leave it there, a
            // successful one replaces the whole output.
            m_output.AddMember("untouched", true, m_output.GetAllocator());
            // Starts the chain with the source file, so an import of that file is recognised as a
            // cycle. The element path starts out empty.
            JsonImportResolver::ImportPathStack stack{m_settings.m_sourceFilePath};
            VQ::StackedString element(VQ::StackedString::Format::JsonPointer);
            return JsonImportResolver::ResolveImportsInOrder(m_output, m_output.GetAllocator(), m_document, stack, m_settings, element);
        }

        std::vector<std::string> ImportedFiles() const
        {
            std::vector<std::string> files;
            for (const VQ::IO::Path& file : m_importer.GetImportedFiles())
            {
                files.emplace_back(file.Native());
            }
            // Sorted so that comparisons don't depend on the order in which the importer lists its
            // files.
            std::sort(files.begin(), files.end());
            return files;
        }

        // Returns the recorded places as JSON pointer text, in the order in which they were
        // recorded.
        std::vector<std::string> DirectivePointers() const
        {
            std::vector<std::string> pointers;
            for (const VQ::JsonImportDirective& directive : m_importer.GetImportDirectives())
            {
                rapidjson::StringBuffer text;
                directive.m_jsonPointer.Stringify(text);
                pointers.emplace_back(text.GetString());
            }
            return pointers;
        }

        // Compares the whole message, so the wording and the file path in it have to match
        // exactly.
        bool Reported(const std::string& message) const
        {
            return std::any_of(m_reports.begin(), m_reports.end(), [&](const Report& report) { return report.m_message == message; });
        }

        VqTest::SettingsTempFolder m_folder;
        BaseJsonImporter m_importer;
        JsonImportSettings m_settings;
        std::vector<Report> m_reports;
        rapidjson::Document m_document;
        rapidjson::Document m_output;
    };

    TEST_F(JsonImportResolution, DirectiveIsReplacedByTheFileAndItsPatchIsApplied)
    {
        Write("b.json", R"({"x": 1})");
        struct Case { const char* document; const char* expected; };
        // The patch is merged into the imported value: a new member is added, and null removes
        // one, so x: 1 patched with x: null gives an empty object. A directive at the root
        // replaces the entire document.
        const Case cases[] = {
            {R"({"a": {"$import": "b.json"}, "keep": 2})", R"({"a":{"x":1},"keep":2})"},
            {R"({"a": {"$import": {"filename": "b.json", "patch": {"y": 2}}}})", R"({"a":{"x":1,"y":2}})"},
            {R"({"a": {"$import": {"filename": "b.json", "patch": {"x": null}}}})", R"({"a":{}})"},
            {R"({"list": [1, {"$import": "b.json"}]})", R"({"list":[1,{"x":1}]})"},
            {R"({"$import": "b.json"})", R"({"x":1})"},
            // Only the exact name is a directive.
            {R"({"a": {"$imp": "b.json", "$imports": "b.json", "$Import": "b.json"}})", R"({"a":{"$imp":"b.json","$imports":"b.json","$Import":"b.json"}})"},
        };
        // Each case parses a new document, while the importer is shared and its records add up;
        // they are not checked here.
        for (const Case& c : cases)
        {
            const ResultCode code = Resolve(c.document);
            EXPECT_EQ(Outcomes::Success, code.GetOutcome()) << c.document;
            EXPECT_EQ(Tasks::Import, code.GetTask());
            EXPECT_EQ(c.expected, ToText(m_document)) << c.document;
        }
    }

    TEST_F(JsonImportResolution, RecordsTheOutermostDirectivesAndEveryImportedFile)
    {
        // Starts a chain of three files. The last import is written as e.json inside sub/c.json,
        // so it must be found in sub and not beside main.json.
        Write("b.json", R"({"x": 1, "inner": {"$import": "sub/c.json"}})");
        Write("sub/c.json", R"({"c": true, "deeper": {"$import": "e.json"}})");
        Write("sub/e.json", R"({"e": 5})");
        Write("abs.json", R"([7])");
        // The second directive names its file by absolute path and sits in an array, which gives
        // it the pointer /list/1.
        const std::string document = R"({"a": {"$import": "b.json"}, "list": [0, {"$import": ")" + Path("abs.json") + R"("}]})";
        const ResultCode code = Resolve(document.c_str());
        ASSERT_EQ(Outcomes::Success, code.GetOutcome());
        EXPECT_EQ(R"({"a":{"x":1,"inner":{"c":true,"deeper":{"e":5}}},"list":[0,[7]]})", ToText(m_document));

        // Relative imports read from the importing file's directory, absolute ones as written.
        std::vector<std::string> expectedFiles{Path("abs.json"), Path("b.json"), Path("sub/c.json"), Path("sub/e.json")};
        std::sort(expectedFiles.begin(), expectedFiles.end());
        EXPECT_EQ(expectedFiles, ImportedFiles());
        // The imports inside b.json and sub/c.json have no entries of their own: they lie within
        // the value that the directive at /a stands for.
        EXPECT_EQ((std::vector<std::string>{"/a", "/list/1"}), DirectivePointers());
        ASSERT_EQ(2u, m_importer.GetImportDirectives().size());
        // The path is kept both as written and as resolved. The written form is the one a restore
        // has to put back.
        EXPECT_EQ("b.json", m_importer.GetImportDirectives()[0].m_importPath.Native());
        EXPECT_EQ(Path("b.json"), m_importer.GetImportDirectives()[0].m_resolvedPath.Native());

        // Resolving the same document again records nothing twice.
        Resolve(document.c_str());
        EXPECT_EQ(2u, m_importer.GetImportDirectives().size());
        EXPECT_EQ(4u, m_importer.GetImportedFiles().size());
    }

    TEST_F(JsonImportResolution, TrackingFlagsAndNestingCanBeTurnedOff)
    {
        Write("b.json", R"({"inner": {"$import": "c.json"}})");
        Write("c.json", R"({"c": 1})");
        // Asks for the files alone, so the list of directives stays empty.
        m_settings.m_trackingFlags = JsonImportTracking::ImportedFiles;
        // The import inside b.json stays in the result as plain data, and c.json is not read, so
        // it isn't among the imported files.
        m_settings.m_resolveNested = false;
        ASSERT_EQ(Outcomes::Success, Resolve(R"({"a": {"$import": "b.json"}})").GetOutcome());
        EXPECT_EQ(R"({"a":{"inner":{"$import":"c.json"}}})", ToText(m_document));
        EXPECT_EQ((std::vector<std::string>{Path("b.json")}), ImportedFiles());
        EXPECT_TRUE(m_importer.GetImportDirectives().empty());
    }

    // Covers a loop through two files, a file importing itself and an import of the loaded
    // document. All of them must end with an error that names the file met again.
    TEST_F(JsonImportResolution, ImportCyclesEndTheWalk)
    {
        Write("a.json", R"({"b": {"$import": "b.json"}})");
        Write("b.json", R"({"a": {"$import": "a.json"}})");
        Write("self.json", R"({"again": {"$import": "./self.json"}})");
        struct Case { const char* document; std::string cycled; };
        // In the first case the chain runs main, a, b and then a once more, so a.json is the one
        // reported. The report keeps the spelling of the import, as in ./self.json.
        const Case cases[] = {
            {R"({"top": {"$import": "a.json"}})", Path("a.json")},
            // The same file spelled differently is still the same file.
            {R"({"top": {"$import": "self.json"}})", Path("./self.json")},
            {R"({"top": {"$import": "main.json"}})", Path("main.json")},
        };
        for (const Case& c : cases)
        {
            m_reports.clear();
            // Writes the document to disk too, so that main.json exists and the cycle check, not a
            // missing file, is what refuses it.
            Write("main.json", c.document);
            const ResultCode code = Resolve(c.document);
            EXPECT_EQ(Outcomes::Catastrophic, code.GetOutcome()) << c.document;
            EXPECT_TRUE(Reported("'" + c.cycled + "' was already imported in this chain. This indicates a cyclic dependency.")) << c.document;
        }
    }

    TEST_F(JsonImportResolution, UnreadableImportsAreCatastrophicAndNameTheFile)
    {
        // Exists but breaks off in the middle of a value, so reading works and parsing fails. The
        // other name in the loop has no file at all.
        Write("broken.json", R"({"x": )");
        for (const char* name : {"missing.json", "broken.json"})
        {
            m_reports.clear();
            const std::string document = std::string(R"({"a": {"$import": ")") + name + R"("}})";
            const ResultCode code = Resolve(document.c_str());
            EXPECT_EQ(Outcomes::Catastrophic, code.GetOutcome()) << name;
            // One failure gives one report, even though reading, importing and resolving all have
            // a part in it.
            ASSERT_EQ(1u, m_reports.size()) << name;
            const std::string prefix = "Failed to import file '" + Path(name) + "'. Reason: '";
            // Position 0 means that the message begins with the prefix; the reason after it
            // differs from case to case and isn't compared.
            EXPECT_EQ(0u, m_reports[0].m_message.find(prefix)) << m_reports[0].m_message;
            // The prefix ends at the opening quote of the reason, so a single further character
            // could be just the closing quote. More than that shows the reason has some text.
            EXPECT_GT(m_reports[0].m_message.size(), prefix.size() + 1);
            // The report's path is the file that could not be imported, not the place of the
            // directive in the document.
            EXPECT_EQ(Path(name), m_reports[0].m_path);
            // Not transactional, but the failed directive itself stays in place.
            EXPECT_EQ(document.substr(0, 5) + "{\"$import\":\"" + name + "\"}}", ToText(m_document));
        }
        // A file that could not be read or parsed is not recorded as imported.
        EXPECT_TRUE(m_importer.GetImportedFiles().empty());
    }

    TEST_F(JsonImportResolution, AFailureTheCallbackLetsPassLeavesTheDirectiveAndTheWalkGoesOn)
    {
        Write("b.json", R"({"x": 1})");
        // Answers every failure with Skipped, which tells the walk to pass over the directive and
        // carry on.
        m_settings.m_issueCallback = [this](VQStd::string_view message, ResultCode code, VQStd::string_view path)
        {
            m_reports.push_back({std::string(message), std::string(path), code.GetOutcome()});
            return ResultCode(Tasks::Import, Outcomes::Skipped);
        };
        // The missing file comes first, so reaching b shows that the walk continued. The overall
        // result is Success, since the failure was let pass.
        const ResultCode code = Resolve(R"({"a": {"$import": "missing.json"}, "b": {"$import": "b.json"}})");
        EXPECT_EQ(Outcomes::Success, code.GetOutcome());
        EXPECT_EQ(R"({"a":{"$import":"missing.json"},"b":{"x":1}})", ToText(m_document));
        // The directive left in place is not recorded; a record would make a restore treat it as
        // resolved.
        EXPECT_EQ((std::vector<std::string>{"/b"}), DirectivePointers());
        EXPECT_EQ((std::vector<std::string>{Path("b.json")}), ImportedFiles());
    }

    TEST_F(JsonImportResolution, DirectivesThatNameNoFileAreRefused)
    {
        // A number, an empty path, an object without a filename and a filename that is an array:
        // none of them gives a path.
        for (const char* document : {R"({"a": {"$import": 5}})", R"({"a": {"$import": ""}})", R"({"a": {"$import": {"patch": {"y": 1}}}})",
                                     R"({"a": {"$import": {"filename": ["b.json"]}}})"})
        {
            m_reports.clear();
            EXPECT_EQ(Outcomes::Catastrophic, Resolve(document).GetOutcome()) << document;
            ASSERT_EQ(1u, m_reports.size());
            EXPECT_EQ("The import directive names no file: \"$import\" must hold a path, or an object with the path in \"filename\".",
                      m_reports[0].m_message);
            // Here the report carries the place of the directive in the document, as there is no
            // file to name.
            EXPECT_EQ("/a", m_reports[0].m_path);
        }
        // A name longer than any path trips the fixed path's capacity check and names no file either.
        VqTest::RecordingTrace trace;
        // The name alone has 1100 characters, before the folder is put in front of it.
        const std::string longName = R"({"a": {"$import": ")" + std::string(1100, 'n') + R"("}})";
        EXPECT_EQ(Outcomes::Catastrophic, Resolve(longName.c_str()).GetOutcome());
        // The capacity check raises an assert, which the trace records so that it doesn't disturb
        // the run.
        EXPECT_FALSE(trace.Asserts().empty());
    }

    TEST_F(JsonImportResolution, MembersBesideTheDirectiveAreNotWalked)
    {
        // The object is replaced by the import, so an import in a sibling member would only be read to be thrown away.
        Write("b.json", R"({"x": 1})");
        // Neither missing.json nor gone.json is written, so reading either would make the result
        // Catastrophic. Success shows that both were left alone, on either side of the directive.
        const ResultCode code = Resolve(R"({"a": {"before": {"$import": "missing.json"}, "$import": "b.json", "after": {"$import": "gone.json"}}})");
        EXPECT_EQ(Outcomes::Success, code.GetOutcome());
        EXPECT_EQ(R"({"a":{"x":1}})", ToText(m_document));
        EXPECT_EQ((std::vector<std::string>{"/a"}), DirectivePointers());
    }

    // Without an importer the two public entry points assert and fail, while the resolver
    // functions beneath them report and skip.
    TEST_F(JsonImportResolution, EntryPointsWantAnImporter)
    {
        VqTest::RecordingTrace trace;
        m_settings.m_jsonImporter = nullptr;
        m_document.Parse(R"({"a": {"$import": "b.json"}})");
        // Both calls are made while the list is built, before the loop body runs, so both asserts
        // are recorded by the time they are compared.
        for (const ResultCode code : {JsonSerialization::ResolveImports(m_document, m_document.GetAllocator(), m_settings),
                                      JsonSerialization::RestoreImports(m_document, m_document.GetAllocator(), m_settings)})
        {
            EXPECT_EQ(Tasks::Import, code.GetTask());
            EXPECT_EQ(Outcomes::Catastrophic, code.GetOutcome());
        }
        EXPECT_EQ((std::vector<std::string>{"Importer object needs to be provided", "Importer object needs to be provided"}), trace.Asserts());
        // The entry points say it with an assert and don't call the issue callback.
        EXPECT_TRUE(m_reports.empty());

        // The walks themselves skip, naming the file they were resolving.
        JsonImportResolver::ImportPathStack stack{VQ::IO::FixedMaxPath("/x/main.json")};
        VQ::StackedString element(VQ::StackedString::Format::JsonPointer);
        // These four calls are made in the same order as the expected messages below, since the
        // reports are compared as a list.
        EXPECT_EQ(Outcomes::Skipped, JsonImportResolver::ResolveImports(m_document, m_document.GetAllocator(), stack, m_settings, element).GetOutcome());
        EXPECT_EQ(Outcomes::Skipped,
                  JsonImportResolver::ResolveImportsInOrder(m_output, m_output.GetAllocator(), m_document, stack, m_settings, element).GetOutcome());
        EXPECT_EQ(Outcomes::Skipped, JsonImportResolver::StoreImports(m_document, stack, m_settings, element).GetOutcome());
        EXPECT_EQ(Outcomes::Skipped, JsonImportResolver::RestoreImports(m_document, m_document.GetAllocator(), m_settings).GetOutcome());
        std::vector<std::string> messages;
        for (const Report& report : m_reports)
        {
            messages.push_back(report.m_message);
        }
        EXPECT_EQ((std::vector<std::string>{"Json Importer is nullptr for ResolveImports. Skipping resolving imports for file '/x/main.json'.",
                                            "Json Importer is nullptr for ResolveImportsInOrder. Cannot resolve imports in field order for file \"/x/main.json\".",
                                            "Json Importer is nullptr for StoreImports. Skipping storing imports for file '/x/main.json'.",
                                            "Json Importer is nullptr for RestoreImports."}),
                  messages);
        // None of the calls may have changed the document, and the directive is still there.
        EXPECT_EQ(R"({"a":{"$import":"b.json"}})", ToText(m_document));
    }

    // With no callback in the settings a failure becomes a warning, and the default reporter used
    // for it must not remain in the settings.
    TEST_F(JsonImportResolution, WithoutACallbackTheDefaultReporterWarnsAndTheSettingsStayAsTheyWere)
    {
        // Catches the warning, which would otherwise go to the normal output and couldn't be
        // checked.
        VqTest::RecordingTrace trace;
        m_settings.m_issueCallback = nullptr;
        EXPECT_EQ(Outcomes::Catastrophic, Resolve(R"({"a": {"$import": "missing.json"}})").GetOutcome());
        // The settings are passed by reference, so anything filled in for the duration of the call
        // has to be taken out again.
        EXPECT_FALSE(m_settings.m_issueCallback);
        EXPECT_EQ(JsonImportTracking::All, m_settings.m_trackingFlags);
        const std::vector<std::string> warnings = trace.Warnings();
        ASSERT_EQ(1u, warnings.size());
        EXPECT_EQ(0u, warnings[0].find("JSON Serialization: Failed to import file '" + Path("missing.json") + "'."));
    }

    // Members are applied from first to last, and the import takes effect at the position of its
    // directive. What stands before it can be overridden by the file, and what stands after it
    // overrides the file.
    TEST_F(JsonImportResolution, InOrderMembersAroundTheDirectiveOverrideInDocumentOrder)
    {
        Write("b.json", R"({"k": 5, "n": 4})");
        // Merged as a whole, so the null removes a k set earlier instead of being stored as a
        // value.
        Write("remove.json", R"({"k": null, "n": 4})");
        // Holds a list of patch operations rather than content. It acts on the members gathered so
        // far: k is added and m is removed.
        Write("ops.jsonpatch", R"([{"op": "add", "path": "/k", "value": 9}, {"op": "remove", "path": "/m"}])");
        // Its own directive comes before n, so the nested import is merged first and n is added on
        // top.
        Write("nested.json", R"({"$import": "sub/inner.json", "n": 1})");
        Write("sub/inner.json", R"({"deep": {"$import": "leaf.json"}})");
        Write("sub/leaf.json", R"({"leaf": true})");
        struct Case { const char* document; const char* expected; };
        // In the first case k is set to 1, the file overwrites it with 5 and adds n, and m
        // follows. In the second the file comes first, so the later 7 replaces its 5.
        const Case cases[] = {
            {R"({"k": 1, "$import": "b.json", "m": 3})", R"({"k":5,"n":4,"m":3})"},
            {R"({"$import": "b.json", "k": 7})", R"({"k":7,"n":4})"},
            {R"({"k": 1, "$import": "remove.json"})", R"({"n":4})"},
            {R"({"m": 3, "$import": "ops.jsonpatch"})", R"({"k":9})"},
            {R"({"k": 1, "$import": {"filename": "b.json", "patch": {"n": null}}})", R"({"k":5})"},
            {R"({"list": [{"$import": "b.json"}, 2]})", R"({"list":[{"k":5,"n":4},2]})"},
            // A member after the directive replaces what the import put there; it does not merge with it.
            {R"({"$import": "nested.json", "deep": {"other": 1}})", R"({"deep":{"other":1},"n":1})"},
            {R"({"$import": "nested.json"})", R"({"deep":{"leaf":true},"n":1})"},
        };
        for (const Case& c : cases)
        {
            m_reports.clear();
            const ResultCode code = ResolveInOrder(c.document);
            EXPECT_EQ(Outcomes::Success, code.GetOutcome()) << c.document;
            EXPECT_EQ(c.expected, ToText(m_output)) << c.document;
        }
        // The reports are cleared for each case, so this speaks of the last one, which imports
        // nested.json.
        EXPECT_TRUE(Reported("Successfully merged imported JSON file \"" + Path("nested.json") + " into the target JSON document\"."));
    }

    TEST_F(JsonImportResolution, AChainOfImportsStopsAtTheDepthLimit)
    {
        // Each file imports the next as its whole content: no cycle, and the document grows no deeper.
        constexpr int chain = 2000;
        // Files c0 to c1999 each hold nothing but an import of the next, and c2000 ends the chain
        // with real content.
        for (int i = 0; i < chain; ++i)
        {
            Write("c" + std::to_string(i) + ".json", R"({"$import": "c)" + std::to_string(i + 1) + R"(.json"})");
        }
        Write("c" + std::to_string(chain) + ".json", R"({"end": 1})");
        const char* document = R"({"top": {"$import": "c0.json"}})";
        for (const bool inOrder : {false, true})
        {
            // The first run is in a child process on a small stack, where unlimited recursion
            // would crash and give an exit code other than 0. The same resolve is then run in this
            // process to look at its result and reports.
            ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack([&] { inOrder ? ResolveInOrder(document) : Resolve(document); }),
                        testing::ExitedWithCode(0), "")
                << "the imports recursed until the stack ran out";
            m_reports.clear();
            // With main.json as file 1, c0 is file 2 and c62 is file 64. The next one, c63, would
            // be the 65th and is refused.
            EXPECT_EQ(Outcomes::Catastrophic, (inOrder ? ResolveInOrder(document) : Resolve(document)).GetOutcome());
            // The outermost document counts as the first file of the chain.
            EXPECT_TRUE(Reported("\"" + Path("c63.json") + "\" would nest imports deeper than 64 files.")) << inOrder;
        }
    }

    TEST_F(JsonImportResolution, ImportsHeldDeepInsideEachFileStopWhereTheDocumentGetsTooDeep)
    {
        // Every file is shallow enough to read, but holds its import 400 levels down: forty of them make a document
        // 16000 levels deep, which the walks recursed through until the stack ran out.
        constexpr int files = 40;
        // Forty files stay below the limit of 64 files in a chain, so here the depth of the
        // growing document has to end the walk.
        constexpr int depth = 400;
        for (int i = 0; i < files; ++i)
        {
            std::string text;
            // Opens one object per level, each the value of the d member around it. The same
            // number of closing braces follows the import.
            for (int level = 0; level < depth; ++level)
            {
                text += R"({"d":)";
            }
            text += R"({"$import": "c)" + std::to_string(i + 1) + R"(.json"})";
            text += std::string(depth, '}');
            Write("c" + std::to_string(i) + ".json", text);
        }
        Write("c" + std::to_string(files) + ".json", R"({"end": 1})");
        const char* document = R"({"top": {"$import": "c0.json"}})";
        for (const bool inOrder : {false, true})
        {
            ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack([&] { inOrder ? ResolveInOrder(document) : Resolve(document); }),
                        testing::ExitedWithCode(0), "")
                << "the imports recursed until the stack ran out";
            m_reports.clear();
            EXPECT_EQ(Outcomes::Catastrophic, (inOrder ? ResolveInOrder(document) : Resolve(document)).GetOutcome()) << inOrder;
            // Searches for a part of the message, as the rest depends on where the walk stopped.
            EXPECT_TRUE(std::any_of(m_reports.begin(), m_reports.end(),
                                    [](const Report& report) { return report.m_message.find("nested too deeply") != std::string::npos; }))
                << inOrder;
        }
    }

    // The recorded place is the element path handed in by the caller, not the position within the
    // document being walked.
    TEST_F(JsonImportResolution, InOrderRecordsAtTheGivenElementPath)
    {
        // Consists of a single directive, so the import of nested.json leads straight on to
        // sub/inner.json.
        Write("nested.json", R"({"$import": "sub/inner.json"})");
        Write("sub/inner.json", R"({"i": 1})");
        ASSERT_EQ(Outcomes::Success, ResolveInOrder(R"({"a": {"$import": "nested.json"}})").GetOutcome());
        EXPECT_EQ(R"({"a":{"i":1}})", ToText(m_output));
        // The directive sits in member a, but the helper passes an empty element path, and that is
        // what is recorded, once. Both files are still listed.
        EXPECT_EQ((std::vector<std::string>{""}), DirectivePointers());
        // Already in sorted order, because both paths begin with the same folder and n comes
        // before s.
        std::vector<std::string> expectedFiles{Path("nested.json"), Path("sub/inner.json")};
        EXPECT_EQ(expectedFiles, ImportedFiles());
    }

    TEST_F(JsonImportResolution, InOrderFailuresLeaveTheOutputAsItWas)
    {
        // These two files import each other, so the chain returns to a.json at the third step.
        Write("a.json", R"({"$import": "b.json"})");
        Write("b.json", R"({"$import": "a.json"})");
        Write("bad.jsonpatch", R"([{"op": "remove", "path": "/nothing"}])");

        // The member x comes before the failing import and could be merged, yet it must not show
        // in the output. The marker is still there, so partial results don't reach the target.
        EXPECT_EQ(Outcomes::Catastrophic, ResolveInOrder(R"({"x": 1, "y": {"$import": "missing.json"}})").GetOutcome());
        EXPECT_EQ(R"({"untouched":true})", ToText(m_output));
        ASSERT_FALSE(m_reports.empty());
        // The last report is the one checked, as others may have been made before the failure.
        EXPECT_EQ(0u, m_reports.back().m_message.find("Failed to import file \"" + Path("missing.json") + "\". Reason: \""));

        m_reports.clear();
        EXPECT_EQ(Outcomes::Catastrophic, ResolveInOrder(R"({"$import": "a.json"})").GetOutcome());
        EXPECT_EQ(R"({"untouched":true})", ToText(m_output));
        EXPECT_TRUE(Reported("\"" + Path("a.json") + "\" was already imported in this chain. This indicates a cyclic dependency."));

        // A patch file that does not apply is reported and the walk goes on.
        m_reports.clear();
        // Removing a member that doesn't exist makes the patch fail. In contrast to a missing file
        // this isn't fatal: k and m still arrive on either side of it.
        EXPECT_EQ(Outcomes::Success, ResolveInOrder(R"({"k": 1, "$import": "bad.jsonpatch", "m": 2})").GetOutcome());
        EXPECT_EQ(R"({"k":1,"m":2})", ToText(m_output));
        EXPECT_TRUE(Reported("Patching the imported JSON file \"" + Path("bad.jsonpatch") + "\" into the target JSON document has failed."));
    }

    TEST_F(JsonImportResolution, EachMergeOfAFileOnItsOwnCountsOnlyWhatThatFileBrings)
    {
        // The text is 4 times 2 to the 20th characters, about 4 million. Twenty of them make
        // roughly 84 million, which is too much for one resolution, though not for a single merge.
        Write("big.json", R"({"text": ")" + std::string(std::size_t(4) << 20, 'x') + R"("})");
        const VQ::IO::FixedMaxPath path(VQStd::string_view(Path("big.json")));
        rapidjson::Document directive;
        // A directive can be the bare path, here as the value alone without the surrounding
        // object.
        directive.SetString("big.json");
        const VQ::StackedString element(VQ::StackedString::Format::JsonPointer);
        // Twenty separate merges bring together more than one resolution may, each of them far less.
        for (int merge = 0; merge < 20; ++merge)
        {
            // A new target for each merge, so nothing is carried over through the document and
            // only a count kept between the calls could cause a refusal.
            rapidjson::Document target;
            target.SetObject();
            EXPECT_NE(Outcomes::Catastrophic,
                      JsonImportResolver::LoadAndMergeImportFile(target, target.GetAllocator(), directive, path, element, m_settings.m_issueCallback)
                          .GetOutcome())
                << "merge " << merge << " was refused for what the merges before it brought";
        }
        // Within one resolution the imports still count together.
        std::string document = "{";
        // Builds an object with members m0 to m19, all importing the same large file. The file
        // takes part in the total each time, although it is the same one.
        for (int member = 0; member < 20; ++member)
        {
            document += (member ? ", \"m" : "\"m") + std::to_string(member) + R"(": {"$import": "big.json"})";
        }
        document += "}";
        // The same twenty imports that passed one by one are refused when they belong to one
        // document.
        EXPECT_EQ(Outcomes::Catastrophic, ResolveInOrder(document.c_str()).GetOutcome());
    }

    // An imported array can't hold named members, so whichever comes later wins.
    TEST_F(JsonImportResolution, InOrderMembersAfterAnImportThatIsNoObjectStillLand)
    {
        Write("list.json", R"([1, 2])");
        // The array is in place first; k needs an object, so the array gives way to one that holds
        // just k.
        ASSERT_EQ(Outcomes::Success, ResolveInOrder(R"({"$import": "list.json", "k": 1})").GetOutcome());
        EXPECT_EQ(R"({"k":1})", ToText(m_output));
        // The other way round, the array replaces the object with k, because merging something
        // that is no object replaces the target.
        ASSERT_EQ(Outcomes::Success, ResolveInOrder(R"({"k": 1, "$import": "list.json"})").GetOutcome());
        EXPECT_EQ(R"([1,2])", ToText(m_output));
    }

    // Resolves, edits the imported value, restores, restores again and resolves once more. The
    // patch written by the restore must be enough to bring the edited document back.
    TEST_F(JsonImportResolution, RestoreCarriesLocalEditsAsThePatch)
    {
        Write("b.json", R"({"x": 1})");
        // The edit replaces the imported value as a whole; a null pointer means that nothing is
        // edited.
        struct Case { const char* edit; const char* expected; };
        // The patch is the difference from the file. The file has x: 1, so an added z gives a
        // patch of z: 3, and an emptied object gives x: null. With no difference the plain form of
        // the directive comes back.
        const Case cases[] = {
            {nullptr, R"({"a":{"$import":"b.json"},"k":0})"},
            {R"({"x": 1, "z": 3})", R"({"a":{"$import":{"filename":"b.json","patch":{"z":3}}},"k":0})"},
            {R"({})", R"({"a":{"$import":{"filename":"b.json","patch":{"x":null}}},"k":0})"},
            // An edit that is no object is kept too, not dropped for the plain directive.
            {R"(5)", R"({"a":{"$import":{"filename":"b.json","patch":5}},"k":0})"},
            {R"([])", R"({"a":{"$import":{"filename":"b.json","patch":[]}},"k":0})"},
        };
        for (const Case& c : cases)
        {
            // A new importer per case, so the count of directives below isn't raised by the cases
            // before it.
            BaseJsonImporter importer;
            m_settings.m_jsonImporter = &importer;
            // The restore further down sets the flags to None, so they have to be switched on
            // again before each resolve that should record.
            m_settings.m_trackingFlags = JsonImportTracking::All;
            ASSERT_EQ(Outcomes::Success, Resolve(R"({"a": {"$import": "b.json"}, "k": 0})").GetOutcome());
            if (c.edit)
            {
                rapidjson::Document edit;
                edit.Parse(c.edit);
                // Copied into the allocator of the document, because the edit and its memory are
                // gone at the end of this block.
                m_document["a"].CopyFrom(edit, m_document.GetAllocator());
            }
            // A copy with memory of its own, since both the restore and the second resolve change
            // m_document. It is compared with the final result.
            const rapidjson::Document edited = [&] { rapidjson::Document copy; copy.CopyFrom(m_document, copy.GetAllocator()); return copy; }();
            ASSERT_EQ(Outcomes::Success, JsonSerialization::RestoreImports(m_document, m_document.GetAllocator(), m_settings).GetOutcome());
            EXPECT_EQ(c.expected, ToText(m_document)) << (c.edit ? c.edit : "no edit");
            // Tracking is left switched off after a restore, and a caller who wants records again
            // has to switch it on.
            EXPECT_EQ(JsonImportTracking::None, m_settings.m_trackingFlags);
            // The record of the directive is kept, which is what makes the second restore below
            // possible.
            EXPECT_EQ(1u, importer.GetImportDirectives().size());
            // The records outlive the restore: restoring again leaves the directive as it is.
            ASSERT_EQ(Outcomes::Success, JsonSerialization::RestoreImports(m_document, m_document.GetAllocator(), m_settings).GetOutcome());
            EXPECT_EQ(c.expected, ToText(m_document)) << "restored twice, " << (c.edit ? c.edit : "no edit");

            // Resolving the restored document gives the edited one back.
            m_settings.m_trackingFlags = JsonImportTracking::All;
            // Taken as text first, because Resolve parses into the same document and so discards
            // its content.
            const std::string restored = ToText(m_document);
            ASSERT_EQ(Outcomes::Success, Resolve(restored.c_str()).GetOutcome());
            EXPECT_EQ(ToText(edited), ToText(m_document)) << (c.edit ? c.edit : "no edit");
        }
    }

    // An empty member name is valid JSON and must not be confused with the root of the document.
    TEST_F(JsonImportResolution, ADirectiveInAMemberNamedEmptyIsRecordedAndRestoredThere)
    {
        Write("b.json", R"({"x": 1})");
        const char* document = R"({"": {"$import": "b.json"}, "k": 0, "list": [{"": {"$import": "b.json"}}]})";
        ASSERT_EQ(Outcomes::Success, Resolve(document).GetOutcome());
        EXPECT_EQ(R"({"":{"x":1},"k":0,"list":[{"":{"x":1}}]})", ToText(m_document));
        // In a JSON pointer a slash followed by nothing names the member with the empty name,
        // whereas the root is the empty text. A trailing slash does the same below /list/0.
        EXPECT_EQ((std::vector<std::string>{"/", "/list/0/"}), DirectivePointers());

        // Had the first place been taken for the root, the whole document would have been replaced
        // by a directive.
        ASSERT_EQ(Outcomes::Success, JsonSerialization::RestoreImports(m_document, m_document.GetAllocator(), m_settings).GetOutcome());
        EXPECT_EQ(R"({"":{"$import":"b.json"},"k":0,"list":[{"":{"$import":"b.json"}}]})", ToText(m_document));
    }

    TEST_F(JsonImportResolution, RestoreSkipsPlacesThatAreGone)
    {
        Write("b.json", R"({"x": 1})");
        ASSERT_EQ(Outcomes::Success, Resolve(R"({"a": {"$import": "b.json"}, "list": [{"$import": "b.json"}]})").GetOutcome());
        // Takes away the place of the first directive, while the one in the list stays where it
        // was.
        m_document.RemoveMember("a");
        // Leaves just the reports of the restore, so that the first entry is the one about the
        // missing place.
        m_reports.clear();
        // A place that is gone doesn't fail the restore. It is reported as Skipped, and the
        // remaining directives are put back.
        ASSERT_EQ(Outcomes::Success, JsonSerialization::RestoreImports(m_document, m_document.GetAllocator(), m_settings).GetOutcome());
        EXPECT_EQ(R"({"list":[{"$import":"b.json"}]})", ToText(m_document));
        ASSERT_FALSE(m_reports.empty());
        EXPECT_EQ("The import of 'b.json' was not restored: its place is no longer in the document.", m_reports[0].m_message);
        EXPECT_EQ("/a", m_reports[0].m_path);
        EXPECT_EQ(Outcomes::Skipped, m_reports[0].m_outcome);
    }

    // Records directives and file names from the document alone, so the named files need not
    // exist.
    TEST_F(JsonImportResolution, StoreImportsRecordsWithoutReading)
    {
        const char* document = R"({"a": {"$import": "never/written.json"}, "list": [{"$import": {"filename": "other.json"}}]})";
        m_document.Parse(document);
        // Holds the source file, which both makes the relative paths complete and lets the cycle
        // at the end be found.
        JsonImportResolver::ImportPathStack stack{m_settings.m_sourceFilePath};
        VQ::StackedString element(VQ::StackedString::Format::JsonPointer);
        ASSERT_EQ(Outcomes::Success, JsonImportResolver::StoreImports(m_document, stack, m_settings, element).GetOutcome());
        // The walk changes nothing: both forms of the directive, the bare path and the object with
        // a filename, stay as they were.
        EXPECT_EQ(R"({"a":{"$import":"never/written.json"},"list":[{"$import":{"filename":"other.json"}}]})", ToText(m_document));
        EXPECT_EQ((std::vector<std::string>{"/a", "/list/0"}), DirectivePointers());
        // Listed in sorted order, as the helper returns them.
        std::vector<std::string> expectedFiles{Path("never/written.json"), Path("other.json")};
        EXPECT_EQ(expectedFiles, ImportedFiles());
        EXPECT_TRUE(m_reports.empty());

        // A document importing its own file is a cycle even without reading anything.
        m_document.Parse(R"({"a": {"$import": "main.json"}})");
        // Uses the same stack again, so the first walk must have left main.json in it and nothing
        // that gets in the way.
        EXPECT_EQ(Outcomes::Catastrophic, JsonImportResolver::StoreImports(m_document, stack, m_settings, element).GetOutcome());
        EXPECT_TRUE(Reported("'" + Path("main.json") + "' was already imported in this chain. This indicates a cyclic dependency."));
    }

    //! Resolves the imports inside each file it reads itself, re-entering the resolver that called it.
    class ReenteringImporter : public BaseJsonImporter
    {
    public:
        // Reads the file through the base importer, then resolves the imports inside it at once
        // with a call back into the resolver. That call comes to this method again for each nested
        // import, so the recursion runs through both.
        ResultCode ResolveImport(rapidjson::Value* importPtr, rapidjson::Value& patch, const rapidjson::Value& importDirective,
                                 const VQ::IO::FixedMaxPath& importedFilePath, Allocator& allocator, JsonImportSettings& settings) override
        {
            // Counted before anything can fail, so the number covers every call.
            ++m_calls;
            const ResultCode read = BaseJsonImporter::ResolveImport(importPtr, patch, importDirective, importedFilePath, allocator, settings);
            // If the read didn't succeed there is no content to walk, and the result goes back as
            // it is.
            if (read.GetOutcome() != Outcomes::Success)
            {
                return read;
            }
            // The file is on the chain while its content is walked, so nested relative imports are
            // read from its directory. It is taken off again before returning, whatever the nested
            // result was.
            m_chain.push_back(importedFilePath);
            VQ::StackedString element(VQ::StackedString::Format::JsonPointer);
            const ResultCode nested = JsonImportResolver::ResolveImports(*importPtr, allocator, m_chain, settings, element);
            m_chain.pop_back();
            // A fatal nested error replaces the result of the read. Any other nested outcome
            // leaves the import counted as read.
            return nested.GetOutcome() == Outcomes::Catastrophic ? nested : read;
        }

        // Grows with the depth of the re-entries and is separate from the chain of the resolver
        // that made the outer call. It starts without the source file.
        JsonImportResolver::ImportPathStack m_chain;
        int m_calls = 0;
    };

    // Runs the re-entering importer on a nested import that ends and on a file that imports
    // itself.
    TEST_F(JsonImportResolution, AnImporterThatReentersTheResolverEndsItsWalk)
    {
        Write("b.json", R"({"x": 1, "inner": {"$import": "c.json"}})");
        Write("c.json", R"({"c": true})");
        Write("self.json", R"({"again": {"$import": "self.json"}})");
        struct Case
        {
            const char* document;
            Outcomes outcome;
            const char* expected;
        };
        // In the first case b.json is read and its inner import of c.json is resolved during that
        // read; c.json is then imported a second time for d, which is no cycle because the first
        // use is finished.
        const Case cases[] = {
            { R"({"a": {"$import": "b.json"}, "d": {"$import": "c.json"}})", Outcomes::Success, R"({"a":{"x":1,"inner":{"c":true}},"d":{"c":true}})" },
            // The re-entry walks what it read with a chain of its own, past the resolver's check of the chain:
            // the depth limits still end it.
            { R"({"a": {"$import": "self.json"}})", Outcomes::Catastrophic, nullptr },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.document);
            // New for each case, so that the number of calls and the chain start from nothing.
            ReenteringImporter importer;
            m_settings.m_jsonImporter = &importer;
            // Tried in a child process first. Its copy of the importer is separate, so the counts
            // checked below come from the resolve in this process.
            ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack([&] { Resolve(c.document); }), testing::ExitedWithCode(0), "")
                << "the re-entries recursed until the stack ran out";
            const ResultCode code = Resolve(c.document);
            EXPECT_EQ(c.outcome, code.GetOutcome());
            // The failing case gives no expected text, as the state of the document after the
            // error isn't checked.
            if (c.expected)
            {
                EXPECT_EQ(c.expected, ToText(m_document));
            }
            // Each push has been matched by a pop, on the failing path as well.
            EXPECT_TRUE(importer.m_chain.empty()) << "every re-entry came back";
            // A generous bound: it doesn't fix the number of calls, but shows that the limits end
            // the recursion early.
            EXPECT_LT(importer.m_calls, 1000);
            // Puts the fixture's importer back before the local one goes out of scope, so the
            // settings don't keep a pointer to a destroyed object.
            m_settings.m_jsonImporter = &m_importer;
        }
    }

    // Uses the importer on its own, without a resolve, to check its type information and how it
    // treats repeated records.
    TEST(JsonImporter, IdentifiesItselfAndRecordsEachDirectiveOnce)
    {
        BaseJsonImporter importer;
        EXPECT_STREQ("BaseJsonImporter", importer.RTTI_GetTypeName());
        EXPECT_EQ(VQ::Uuid::CreateString("{7B225807-7B43-430F-8B11-C794DCF5ACA5}"), importer.RTTI_GetType());
        // A directive is identified by its place and the path as written. The second call repeats
        // both and is dropped; the third differs in place and the fourth in path, so three remain.
        importer.AddImportDirective(rapidjson::Pointer("/a/0"), VQ::IO::Path("b.json"), VQ::IO::Path("/d/b.json"));
        importer.AddImportDirective(rapidjson::Pointer("/a/0"), VQ::IO::Path("b.json"), VQ::IO::Path("/elsewhere/b.json"));
        importer.AddImportDirective(rapidjson::Pointer("/a/1"), VQ::IO::Path("b.json"), VQ::IO::Path("/d/b.json"));
        importer.AddImportDirective(rapidjson::Pointer("/a/0"), VQ::IO::Path("c.json"), VQ::IO::Path("/d/c.json"));
        ASSERT_EQ(3u, importer.GetImportDirectives().size());
        // The first record wins: the different resolved path of the repeated call has not replaced
        // it.
        EXPECT_EQ("/d/b.json", importer.GetImportDirectives()[0].m_resolvedPath.Native());
        importer.AddImportedFile(VQ::IO::Path("/d/b.json"));
        // Adding the same file again has no effect, which is why resolving a document twice leaves
        // the list as it was.
        importer.AddImportedFile(VQ::IO::Path("/d/b.json"));
        EXPECT_EQ(1u, importer.GetImportedFiles().size());
    }
} // namespace
