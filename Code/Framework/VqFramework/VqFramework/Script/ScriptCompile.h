#pragma once
// Compiling a Lua source into the compiled script asset: the source is
// checked by loading it as text into a scratch script context, kept as that
// text in script data named "@" plus the lower-cased source name, and saved
// as a binary object stream with the extension "luac". The product holds the
// text rather than a dumped chunk because Lua runs bytecode unverified: a
// script asset is loaded as text only, where a crafted product can do no
// more than the script it claims to be.

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/Script/ScriptAsset.h>
#include <VqCore/std/string/string.h>

#include <string_view>

namespace VQ
{
    class ScriptContext;
}

namespace VqFramework
{
    struct ScriptCompileRequest
    {
        VQStd::string m_errorWindow;
        std::string_view m_sourceFile;
        VQStd::string m_fullPath;
        VQStd::string m_tempDirPath;
        VQ::IO::GenericStream* m_input = nullptr;
        VQStd::string m_destFileName;
        VQStd::string m_destPath;
        VQ::LuaScriptData m_luaScriptDataOut;
    };

    using CompileOutcome = VQ::Outcome<void, VQStd::string>;

    //! Names the output after the source file, with the extension "luac", inside the temp folder.
    bool ConstructScriptAssetPaths(ScriptCompileRequest& request);
    CompileOutcome CompileScript(ScriptCompileRequest& request, VQ::ScriptContext& context);
    CompileOutcome CompileScript(ScriptCompileRequest& request);
    CompileOutcome CompileScriptAndAsset(ScriptCompileRequest& request);
    //! The output file name on success. The file at the destination changes only when the compile and the save
    //! both succeed: a failure leaves an earlier asset there as it was.
    VQ::Outcome<VQStd::string, VQStd::string> CompileScriptAndSaveAsset(ScriptCompileRequest& request);
    bool SaveLuaAssetData(const VQ::LuaScriptData& data, VQ::IO::GenericStream& stream);
} // namespace VqFramework
