#include <VqFramework/Script/ScriptCompile.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <lua.hpp>

#include <cctype>

namespace VqFramework
{
    namespace
    {
        bool Verbose() { return VQ::Debug::ITrace::Instance().GetTraceLogLevel() > 2; }

        int AppendChunk(lua_State*, const void* data, std::size_t size, void* userData)
        {
            auto* bytes = static_cast<VQStd::vector<char>*>(userData);
            const char* begin = static_cast<const char*>(data);
            bytes->insert(bytes->end(), begin, begin + size);
            return 0;
        }

        VQ::SerializeContext* FindSerializeContext()
        {
            VQ::SerializeContext* context = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
            return context;
        }
    } // namespace

    bool ConstructScriptAssetPaths(ScriptCompileRequest& request)
    {
        VQ::StringFunc::Path::GetFullFileName(request.m_fullPath.c_str(), request.m_destFileName);
        VQ::StringFunc::Path::ReplaceExtension(request.m_destFileName, "luac");
        return VQ::StringFunc::Path::ConstructFull(request.m_tempDirPath.c_str(), request.m_destFileName.c_str(), request.m_destPath, true);
    }

    CompileOutcome CompileScript(ScriptCompileRequest& request, VQ::ScriptContext& context)
    {
        const char* window = request.m_errorWindow.c_str();
        if (Verbose())
        {
            VQ_Printf(window, "Starting script compile.\n");
        }
        VQStd::string debugName = "@";
        debugName.append(request.m_sourceFile.data(), request.m_sourceFile.size());
        for (char& c : debugName)
        {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        request.m_luaScriptDataOut.m_debugName = debugName;

        lua_State* l = context.NativeContext();
        const int top = lua_gettop(l);
        if (!request.m_input || !context.LoadFromStream(request.m_input, debugName.c_str(), "t"))
        {
            const char* text = lua_gettop(l) > top ? lua_tostring(l, -1) : nullptr;
            VQStd::string message = text ? text : "";
            lua_settop(l, top);
            VQ_Error(window, false, "%s", message.c_str());
            return CompileOutcome::Failure(message);
        }
        if (Verbose())
        {
            VQ_Printf(window, "Beginning writing of script data.\n");
            if (!lua_isfunction(l, -1))
            {
                VQ_Printf(window, "Top of stack is not function!");
            }
        }
        const int failed = lua_dump(l, &AppendChunk, &request.m_luaScriptDataOut.m_script, 1);
        lua_settop(l, top);
        if (failed)
        {
            VQ_Error(window, false, "Failed to write lua script to stream.");
            return CompileOutcome::Failure("Failed to write lua script to stream.");
        }
        return CompileOutcome::Success();
    }

    CompileOutcome CompileScript(ScriptCompileRequest& request)
    {
        VQ::ScriptContext context;
        return CompileScript(request, context);
    }

    CompileOutcome CompileScriptAndAsset(ScriptCompileRequest& request) { return CompileScript(request); }

    VQ::Outcome<VQStd::string, VQStd::string> CompileScriptAndSaveAsset(ScriptCompileRequest& request)
    {
        using Result = VQ::Outcome<VQStd::string, VQStd::string>;
        VQ::IO::FileIOStream output;
        if (!output.Open(request.m_destPath.c_str(), VQ::IO::OpenMode::Write | VQ::IO::OpenMode::Binary))
        {
            return Result::Failure(VQStd::string("Failed to open output file ") + request.m_destPath);
        }
        CompileOutcome compiled = CompileScript(request);
        if (!compiled.IsSuccess())
        {
            return Result::Failure(compiled.GetError());
        }
        VQ::SerializeContext* serializeContext = FindSerializeContext();
        if (!serializeContext)
        {
            VQ_Error(request.m_errorWindow.c_str(), false, "Unable to retrieve serialize context.");
            return Result::Failure("Unable to retrieve serialize context.");
        }
        if (!VQ::Utils::SaveObjectToStream(output, VQ::DataStream::StreamBinary, &request.m_luaScriptDataOut,
                VQ::VqTypeInfo<VQ::LuaScriptData>::Uuid(), serializeContext))
        {
            VQ_Error(request.m_errorWindow.c_str(), false, "Failed to write asset data to stream");
            return Result::Failure("Failed to write asset data to stream");
        }
        return Result::Success(request.m_destFileName);
    }

    bool SaveLuaAssetData(const VQ::LuaScriptData& data, VQ::IO::GenericStream& stream)
    {
        VQ::SerializeContext* serializeContext = FindSerializeContext();
        VQ_Assert(serializeContext, "Unable to retrieve serialize context.");
        return VQ::Utils::SaveObjectToStream(
            stream, VQ::DataStream::StreamBinary, &data, VQ::VqTypeInfo<VQ::LuaScriptData>::Uuid(), serializeContext);
    }
} // namespace VqFramework
