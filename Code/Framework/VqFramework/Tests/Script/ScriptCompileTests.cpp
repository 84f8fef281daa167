/*
 * Compiles Lua sources from streams and checks the resulting script data, its debug name, and the
 * file saved from it. CompileScript takes its input from a request and leaves the checked text in
 * that same request, while CompileScriptAndSaveAsset also writes it to the destination path.
 * Failures come back in the outcome as a message, and several tests check that they leave an
 * earlier asset untouched. Tests that touch the disk first install a local file IO as the global
 * instance and clear it at their end.
 */
#include <Common/DecimalCommaLocale.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Common/TempFolder.h>
#include <Tests/IO/ShortReadStream.h>
#include <Tests/Support/BoundedFileSize.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Script/ScriptAsset.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqFramework/IO/LocalFileIO.h>
#include <VqFramework/Script/ScriptCompile.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
    // Fills in what a compile needs besides a destination. The request keeps only a pointer to the
    // stream, so the stream must outlive the compile.
    VqFramework::ScriptCompileRequest Request(VQ::IO::MemoryStream& stream)
    {
        VqFramework::ScriptCompileRequest request;
        request.m_errorWindow = "Compile";
        request.m_sourceFile = "Scripts/Answer.lua";
        request.m_input = &stream;
        return request;
    }
} // namespace

TEST(ScriptCompile, SourcesAreCheckedAndKeptAsTheTextAScriptAssetLoads)
{
    // Lua runs bytecode unverified, so the product holds the checked text, never a compiled chunk.
    VqTest::RecordingTrace trace;
    const std::string source = "local function f() return 42 end\nanswer = f()";
    VQ::IO::MemoryStream stream(source.data(), source.size());
    VqFramework::ScriptCompileRequest request = Request(stream);
    ASSERT_TRUE(VqFramework::CompileScript(request).IsSuccess());
    EXPECT_STREQ(request.m_luaScriptDataOut.GetDebugName(), "@scripts/answer.lua");
    const VQStd::vector<char>& bytes = request.m_luaScriptDataOut.m_script;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), source);

    VQ::ScriptContext context;
    VQ::IO::MemoryStream chunk = request.m_luaScriptDataOut.CreateScriptReadStream();
    // "t" is Lua's text-only load mode: a binary chunk in the product would be refused here.
    ASSERT_TRUE(context.LoadFromStream(&chunk, request.m_luaScriptDataOut.GetDebugName(), "t"));
    // With no text of its own to run, Execute runs the chunk just loaded, which is what sets
    // `answer`.
    ASSERT_TRUE(context.Execute(nullptr));
    EXPECT_TRUE(context.ExistsGlobal("answer"));
}

// The debug name is stored in the product and matched by the script debugger against asset paths lower-cased by A to Z
// alone: under a process locale whose tolower keeps 'I' (a host that adopted a Turkish user's locale) it must be the same.
TEST(ScriptCompile, TheDebugNameFoldsOnlyAToZWhateverTheProcessLocale)
{
    VqTest::RecordingTrace trace;
    const std::string source = "answer = 42";
    VQ::IO::MemoryStream stream(source.data(), source.size());
    VqFramework::ScriptCompileRequest request = Request(stream);
    request.m_sourceFile = "Scripts/ICON.lua";
    const VqTest::ScopedTurkishLocale turkish;
    // Without the locale the test would pass and prove nothing, so its absence is a failure with a
    // reason.
    ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
    ASSERT_TRUE(VqFramework::CompileScript(request).IsSuccess());
    EXPECT_STREQ(request.m_luaScriptDataOut.GetDebugName(), "@scripts/icon.lua");
}

// A source that hands out its text a few bytes at a time, as a pipe does, is compiled whole: a read shorter
// than asked is not its end.
TEST(ScriptCompile, ASourceReadInPiecesIsCompiledWhole)
{
    VqTest::RecordingTrace trace;
    const std::string source = "x=1 y=2 answer = x + y";
    VqTest::ShortReadStream stream(source.data(), source.size(), source.size(), 3);
    VqFramework::ScriptCompileRequest request = Request(stream);
    ASSERT_TRUE(VqFramework::CompileScript(request).IsSuccess());
    const VQStd::vector<char>& bytes = request.m_luaScriptDataOut.m_script;
    // Success alone would not show a cut: the first three characters, "x=1", are valid Lua by
    // themselves. Only the comparison of the whole text does.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), source);
}

TEST(ScriptCompile, ARequestCompiledAgainHoldsOnlyTheNewText)
{
    VqTest::RecordingTrace trace;
    // The first ten characters of this text are as long as the whole second script. Written over
    // without shrinking, the buffer would read "answer = 2 -- a comment ...", which still
    // compiles, so the test compares the bytes.
    const std::string longer = "answer = 1 -- a comment that runs on past the end of the next script";
    const std::string shorter = "answer = 2";
    VQ::IO::MemoryStream first(longer.data(), longer.size());
    VqFramework::ScriptCompileRequest request = Request(first);
    ASSERT_TRUE(VqFramework::CompileScript(request).IsSuccess());
    VQ::IO::MemoryStream second(shorter.data(), shorter.size());
    // The request still carries the output of the first compile; only its input changes.
    request.m_input = &second;
    ASSERT_TRUE(VqFramework::CompileScript(request).IsSuccess());
    const VQStd::vector<char>& bytes = request.m_luaScriptDataOut.m_script;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), shorter);
}

TEST(ScriptCompile, SyntaxErrorsComeBackAsTheLuaMessage)
{
    VqTest::RecordingTrace trace;
    const std::string source = "this is not lua";
    VQ::IO::MemoryStream stream(source.data(), source.size());
    VqFramework::ScriptCompileRequest request = Request(stream);
    VqFramework::CompileOutcome outcome = VqFramework::CompileScript(request);
    ASSERT_FALSE(outcome.IsSuccess());
    EXPECT_NE(outcome.GetError().find("syntax error"), VQStd::string::npos) << outcome.GetError().c_str();
    bool reported = false;
    for (const auto& report : trace.Reports())
    {
        // One report has to match in all three: its kind, the window named by the request, and the
        // same text the outcome carries.
        reported |= report.m_kind == "error" && report.m_window == "Compile" && report.m_message == outcome.GetError().c_str();
    }
    EXPECT_TRUE(reported);
}

TEST(ScriptCompile, ARequestWithoutASourceFailsSayingSo)
{
    VqTest::RecordingTrace trace;
    VqFramework::ScriptCompileRequest request;
    request.m_errorWindow = "Compile";
    request.m_sourceFile = "Scripts/Answer.lua";
    // m_input was not set, so the compile meets a null stream.
    VqFramework::CompileOutcome outcome = VqFramework::CompileScript(request);
    ASSERT_FALSE(outcome.IsSuccess());
    EXPECT_FALSE(outcome.GetError().empty()) << "a failure names its reason";
    // Comparing the whole list also shows that the failure is reported once, not once per layer.
    EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "Compile: " + std::string(outcome.GetError().c_str()) });
}

TEST(ScriptCompile, OutputNamesAndUnwritableDestinations)
{
    VqTest::RecordingTrace trace;
    VqFramework::ScriptCompileRequest request;
    // The extension is matched whatever its case and replaced, while the stem keeps its own:
    // "Mover.LUA" gives "Mover.luac".
    request.m_fullPath = "/src/scripts/Mover.LUA";
    request.m_tempDirPath = "/tmp/compiled";
    ASSERT_TRUE(VqFramework::ConstructScriptAssetPaths(request));
    EXPECT_EQ(request.m_destFileName, "Mover.luac");
    EXPECT_EQ(request.m_destPath, "/tmp/compiled/Mover.luac");

    VQ::IO::LocalFileIO fileIO;
    VQ::IO::FileIOBase::SetInstance(&fileIO);
    const std::string source = "x = 1";
    VQ::IO::MemoryStream stream(source.data(), source.size());
    request.m_input = &stream;
    // Replaces the path constructed above by one in a folder that does not exist.
    request.m_destPath = "/nonexistent-folder-for-compile/Mover.luac";
    auto outcome = VqFramework::CompileScriptAndSaveAsset(request);
    // The instance points at a local, and a failing ASSERT returns at once, so the pointer is
    // cleared before the first one.
    VQ::IO::FileIOBase::SetInstance(nullptr);
    ASSERT_FALSE(outcome.IsSuccess());
    EXPECT_EQ(outcome.GetError(), "Failed to open output file /nonexistent-folder-for-compile/Mover.luac");
    // The source is valid, so empty output shows that the destination is tried before any
    // compiling.
    EXPECT_TRUE(request.m_luaScriptDataOut.m_script.empty()); // nothing was compiled
}

// Takes the two stages at which a save can fail: the first source stops at the syntax check, the
// second passes it and stops for want of a serialize context. Either way the old file must keep
// its bytes.
TEST(ScriptCompile, AFailedSaveLeavesTheAssetCompiledBeforeInPlace)
{
    // No component application here, so even a source that compiles cannot be saved.
    struct Case
    {
        const char* m_source;
        const char* m_error;
    };
    const Case cases[] = {
        { "this is not lua", "syntax error" },
        { "x = 1", "Unable to retrieve serialize context." },
    };
    VqTest::RecordingTrace trace;
    VqTest::TempFolder folder("vqtest-compile-");
    VQ::IO::LocalFileIO fileIO;
    VQ::IO::FileIOBase::SetInstance(&fileIO);
    for (const Case& c : cases)
    {
        const std::string previous = "the asset an earlier compile wrote";
        // Written anew for both cases, so the second does not depend on what the first left.
        const std::string path = folder.Write("Mover.luac", previous);
        const std::string source = c.m_source;
        VQ::IO::MemoryStream stream(source.data(), source.size());
        VqFramework::ScriptCompileRequest request = Request(stream);
        request.m_destPath = path.c_str();
        auto outcome = VqFramework::CompileScriptAndSaveAsset(request);
        ASSERT_FALSE(outcome.IsSuccess()) << c.m_source;
        EXPECT_NE(outcome.GetError().find(c.m_error), VQStd::string::npos) << outcome.GetError().c_str();
        // Read with the standard library as raw bytes, since the previous content is plain text
        // and no serialized asset.
        std::ifstream file(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), previous) << c.m_source;
    }
    VQ::IO::FileIOBase::SetInstance(nullptr);
}

TEST(ScriptCompile, ASavedAssetIsReplacedOnlyByACompileThatSucceeds)
{
    VqTest::RecordingTrace trace;
    VqTest::ReflectionApplicationStub application;
    // Saving and loading both go through this serialize context, so the script data class has to
    // be known to it first.
    VQ::LuaScriptData::Reflect(&application.Serialize());
    VqTest::TempFolder folder("vqtest-compile-");
    VQ::IO::LocalFileIO fileIO;
    VQ::IO::FileIOBase::SetInstance(&fileIO);
    const std::string path = (folder.Path() / "Mover.luac").string();
    // Builds a new stream and request for each compile, so that the file on disk is all that
    // carries over from one to the next.
    auto compileInto = [&](const std::string& source)
    {
        VQ::IO::MemoryStream stream(source.data(), source.size());
        VqFramework::ScriptCompileRequest request = Request(stream);
        request.m_destPath = path.c_str();
        request.m_destFileName = "Mover.luac";
        return VqFramework::CompileScriptAndSaveAsset(request);
    };
    // Loads the asset back as an object and returns its script text. A file that cannot be loaded
    // gives a marker that equals none of the expected texts, so the comparison fails instead of a
    // null being read.
    auto savedScript = [&]
    {
        VQ::IO::FileIOStream file(path.c_str(), VQ::IO::OpenMode::Read | VQ::IO::OpenMode::Binary);
        std::unique_ptr<VQ::LuaScriptData> data(VQ::Utils::LoadObjectFromStream<VQ::LuaScriptData>(file, &application.Serialize()));
        return data ? std::string(data->m_script.begin(), data->m_script.end()) : std::string("<unreadable>");
    };

    // A destination that did not exist is not left behind, empty, by a failed compile.
    EXPECT_FALSE(compileInto("this is not lua").IsSuccess());
    EXPECT_FALSE(std::filesystem::exists(path));

    auto saved = compileInto("answer = 1");
    ASSERT_TRUE(saved.IsSuccess()) << saved.GetError().c_str();
    // The value of a successful save is the destination file name, not its full path.
    EXPECT_EQ(saved.GetValue(), "Mover.luac");
    EXPECT_EQ(savedScript(), "answer = 1");

    EXPECT_FALSE(compileInto("answer = = 2").IsSuccess());
    EXPECT_EQ(savedScript(), "answer = 1");
    // A save the disk cuts short (here a bound on file sizes) is a failed save, and keeps the asset saved before.
    const std::optional<bool> cutShortFailed =
        VqTest::RunWithFileSizeBound(64, [&] { return !compileInto("answer = '" + std::string(400, 'x') + "'").IsSuccess(); });
    // No value means the bounded run gave no answer, which is not the same as a failed save. The
    // script is 411 characters long (10 before the x's, 400 of them, a closing quote), far over
    // the bound of 64.
    ASSERT_TRUE(cutShortFailed.has_value());
    EXPECT_TRUE(*cutShortFailed);
    EXPECT_EQ(savedScript(), "answer = 1");
    // After three failures the destination still takes a good compile.
    ASSERT_TRUE(compileInto("answer = 3").IsSuccess());
    EXPECT_EQ(savedScript(), "answer = 3");
    VQ::IO::FileIOBase::SetInstance(nullptr);

    // With removal enabled, the same Reflect call takes the class out of the context instead of
    // adding it.
    application.Serialize().EnableRemoveReflection();
    VQ::LuaScriptData::Reflect(&application.Serialize());
}
TEST(ScriptCompile, ASourcePathWithoutAFileNameNamesNoAsset)
{
    // The request has served an earlier script: its names must not stand for this one.
    for (const char* fullPath : { "", "/" })
    {
        SCOPED_TRACE(fullPath);
        VqFramework::ScriptCompileRequest request;
        request.m_tempDirPath = "/tmp/compiled";
        request.m_destFileName = "Earlier.luac";
        request.m_destPath = "/tmp/compiled/Earlier.luac";
        request.m_fullPath = fullPath;
        EXPECT_FALSE(VqFramework::ConstructScriptAssetPaths(request));
        // Failure must clear both outputs: a caller going on with the old ones would write this
        // script over Earlier.luac.
        EXPECT_TRUE(request.m_destFileName.empty()) << request.m_destFileName.c_str();
        EXPECT_TRUE(request.m_destPath.empty()) << request.m_destPath.c_str();
    }
}
