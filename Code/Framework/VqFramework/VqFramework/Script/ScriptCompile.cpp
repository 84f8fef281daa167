#include <VqFramework/Script/ScriptCompile.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/StringFunc/AsciiCase.h>
#include <VqCore/StringFunc/StringFuncPath.h>
#include <VqCore/Utils/WholeFile.h>

#include <lua.hpp>

#include <algorithm>
#include <span>

namespace VqFramework
{
    namespace
    {
        bool Verbose() { return VQ::Debug::ITrace::Instance().GetTraceLogLevel() > 2; }

        //! The rest of the stream, read in pieces: a stream need not know its length. A read shorter than asked is
        //! not the end (a pipe hands its bytes out as they come); a read that gives nothing is.
        bool ReadAll(VQ::IO::GenericStream& stream, VQStd::vector<char>& bytes)
        {
            char piece[4096];
            for (;;)
            {
                const VQ::IO::SizeType read = std::min<VQ::IO::SizeType>(stream.Read(sizeof(piece), piece), sizeof(piece));
                if (read == 0)
                {
                    return true;
                }
                bytes.insert(bytes.end(), piece, piece + read);
            }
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
        // A path without a file name names no asset: neither a bare ".luac" nor the names an earlier script
        // left in the request may stand for it.
        request.m_destFileName.clear();
        request.m_destPath.clear();
        if (!VQ::StringFunc::Path::GetFullFileName(request.m_fullPath.c_str(), request.m_destFileName) || request.m_destFileName.empty())
        {
            request.m_destFileName.clear();
            return false;
        }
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
            c = VQ::StringFunc::Ascii::ToLower(c);
        }
        request.m_luaScriptDataOut.m_debugName = debugName;

        lua_State* l = context.NativeContext();
        const int top = lua_gettop(l);
        VQStd::vector<char> source;
        if (request.m_input)
        {
            ReadAll(*request.m_input, source);
        }
        VQ::IO::MemoryStream sourceStream(source.data(), source.size());
        if (!request.m_input || !context.LoadFromStream(&sourceStream, debugName.c_str(), "t"))
        {
            // Without a source there is no Lua message to pass on; an empty one would give the caller no reason.
            const char* text = lua_gettop(l) > top ? lua_tostring(l, -1) : nullptr;
            VQStd::string message = text ? text : (request.m_input ? "Failed to load script " + debugName : "No script source to compile.");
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
        lua_settop(l, top);
        // The checked text itself is the product: it is what a script asset loads, as text only. It replaces
        // what a request compiled before held; a write over a longer text would leave that text's tail behind.
        request.m_luaScriptDataOut.m_script.clear();
        auto output = request.m_luaScriptDataOut.CreateScriptWriteStream();
        if (output.Write(source.size(), source.data()) != source.size())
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
        const char* destination = request.m_destPath.c_str();
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        const bool existed = fileIO && fileIO->Exists(destination);
        {
            // Appending proves the destination writable without emptying it: a source that fails to compile
            // or save must leave the asset an earlier compile wrote in place.
            VQ::IO::FileIOStream probe;
            if (!probe.Open(destination, VQ::IO::OpenMode::Append | VQ::IO::OpenMode::Binary))
            {
                return Result::Failure(VQStd::string("Failed to open output file ") + request.m_destPath);
            }
        }
        auto failure = [&](const VQStd::string& message)
        {
            if (!existed && fileIO)
            {
                fileIO->Remove(destination); // only the empty file the probe made
            }
            return Result::Failure(message);
        };
        CompileOutcome compiled = CompileScript(request);
        if (!compiled.IsSuccess())
        {
            return failure(compiled.GetError());
        }
        VQ::SerializeContext* serializeContext = FindSerializeContext();
        if (!serializeContext)
        {
            VQ_Error(request.m_errorWindow.c_str(), false, "Unable to retrieve serialize context.");
            return failure("Unable to retrieve serialize context.");
        }
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream buffer(&bytes);
        // Written aside and put in place once whole: opened for writing, the asset would be emptied before a write
        // that a full disk cuts short.
        if (!VQ::Utils::SaveObjectToStream(buffer, VQ::DataStream::StreamBinary, &request.m_luaScriptDataOut,
                VQ::VqTypeInfo<VQ::LuaScriptData>::Uuid(), serializeContext)
            || !VQ::Utils::WriteFile(std::as_bytes(std::span<const VQ::u8>(bytes.data(), bytes.size())), VQ::IO::PathView(destination),
                VQ::Utils::MissingFolders::Refuse))
        {
            VQ_Error(request.m_errorWindow.c_str(), false, "Failed to write asset data to stream");
            return failure("Failed to write asset data to stream");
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
