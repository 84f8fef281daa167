#pragma once
// A script's stored form (its bytes, the source text the compile helpers
// keep; a compiled chunk there is refused at load, since Lua runs bytecode
// unverified; the name it is loaded and reported under, and the script
// assets it requires),
// the asset that carries it, and a native handle that keeps one Lua thread
// alive until it is destroyed.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

struct lua_State;

namespace VQ
{
    class ReflectContext;
    class ScriptAsset;

    class LuaScriptData
    {
    public:
        VQ_TYPE_INFO(LuaScriptData, "{C62098FE-8E3F-4DD3-88F8-B11FD2609A43}")

        static void Reflect(ReflectContext* context);

        //! A stream over the script bytes, at position 0.
        IO::MemoryStream CreateScriptReadStream() const;
        //! A stream over the script bytes themselves, at position 0: writing changes and grows them.
        IO::BasicByteContainerStream<VQStd::vector<char>> CreateScriptWriteStream();
        //! Null for an unnamed script, so the loader names the chunk after its text.
        const char* GetDebugName() const { return m_debugName.empty() ? nullptr : m_debugName.c_str(); }
        VQStd::vector<char>& GetScriptBuffer() { return m_script; }

        VQStd::string m_debugName;
        VQStd::vector<Data::Asset<ScriptAsset>> m_dependencies;
        VQStd::vector<char> m_script;
    };

    class ScriptAsset : public Data::AssetData
    {
    public:
        VQ_RTTI(ScriptAsset, "{82557326-4AE3-416C-95D6-C70635AB7588}", Data::AssetData)

        explicit ScriptAsset(const Data::AssetId& assetId = Data::AssetId())
            : Data::AssetData(assetId)
        {
        }

        LuaScriptData m_data;
    };

    class LuaNativeThread
    {
    public:
        explicit LuaNativeThread(lua_State* parent);
        ~LuaNativeThread();
        LuaNativeThread(const LuaNativeThread&) = delete;
        LuaNativeThread& operator=(const LuaNativeThread&) = delete;

        lua_State* GetThread() const { return m_thread; }

    private:
        lua_State* m_thread = nullptr;
        int m_reference = 0;
    };
} // namespace VQ
