#include <Common/RecordingTrace.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqFramework/IO/LocalFileIO.h>
#include <VqFramework/Script/ScriptCompile.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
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
    ASSERT_TRUE(context.LoadFromStream(&chunk, request.m_luaScriptDataOut.GetDebugName(), "t"));
    ASSERT_TRUE(context.Execute(nullptr));
    EXPECT_TRUE(context.ExistsGlobal("answer"));
}

TEST(ScriptCompile, ARequestCompiledAgainHoldsOnlyTheNewText)
{
    VqTest::RecordingTrace trace;
    const std::string longer = "answer = 1 -- a comment that runs on past the end of the next script";
    const std::string shorter = "answer = 2";
    VQ::IO::MemoryStream first(longer.data(), longer.size());
    VqFramework::ScriptCompileRequest request = Request(first);
    ASSERT_TRUE(VqFramework::CompileScript(request).IsSuccess());
    VQ::IO::MemoryStream second(shorter.data(), shorter.size());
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
        reported |= report.m_kind == "error" && report.m_window == "Compile" && report.m_message == outcome.GetError().c_str();
    }
    EXPECT_TRUE(reported);
}

TEST(ScriptCompile, OutputNamesAndUnwritableDestinations)
{
    VqTest::RecordingTrace trace;
    VqFramework::ScriptCompileRequest request;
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
    request.m_destPath = "/nonexistent-folder-for-compile/Mover.luac";
    auto outcome = VqFramework::CompileScriptAndSaveAsset(request);
    VQ::IO::FileIOBase::SetInstance(nullptr);
    ASSERT_FALSE(outcome.IsSuccess());
    EXPECT_EQ(outcome.GetError(), "Failed to open output file /nonexistent-folder-for-compile/Mover.luac");
    EXPECT_TRUE(request.m_luaScriptDataOut.m_script.empty()); // nothing was compiled
}
