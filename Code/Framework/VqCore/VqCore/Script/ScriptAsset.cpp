/*
 * Exposes a script's stored bytes as streams, reflects the fields that are saved, and pins a Lua
 * thread in the registry for as long as its handle lives.
 */
#include <VqCore/Script/ScriptAsset.h>

#include <VqCore/Asset/AssetSerializer.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <lua.hpp>

namespace VQ
{
    void LuaScriptData::Reflect(ReflectContext* context)
    {
        if (auto* serializeContext = RttiCast<SerializeContext>(context))
        {
            // References to script assets are stored as every asset reference is: id, type, hint and load behaviour.
            ReflectAssetReference<ScriptAsset>(*serializeContext);
            serializeContext->Class<LuaScriptData>()
                ->Version(0)
                ->Field("debugName", &LuaScriptData::m_debugName)
                ->Field("dependencies", &LuaScriptData::m_dependencies)
                ->Field("luaScript", &LuaScriptData::m_script);
        }
    }

    IO::MemoryStream LuaScriptData::CreateScriptReadStream() const { return IO::MemoryStream(m_script.data(), m_script.size()); }

    IO::BasicByteContainerStream<VQStd::vector<char>> LuaScriptData::CreateScriptWriteStream()
    {
        return IO::BasicByteContainerStream<VQStd::vector<char>>(&m_script);
    }

    LuaNativeThread::LuaNativeThread(lua_State* parent)
    {
        if (!parent)
        {
            VQ_Assert(false, "Cannot pass nullptr to LuaNativeThread().");
            return;
        }
        m_thread = lua_newthread(parent);
        // luaL_ref pops the new thread off the parent's stack and stores it in the registry;
        // without that reference Lua could collect the thread while m_thread still points at it.
        m_reference = luaL_ref(parent, LUA_REGISTRYINDEX);
    }

    LuaNativeThread::~LuaNativeThread()
    {
        if (m_thread)
        {
            // All threads of a state share one registry, so the reference can be released through
            // the thread itself. This needs the state to be open still, so the handle must go
            // before lua_close.
            lua_settop(m_thread, 0);
            luaL_unref(m_thread, LUA_REGISTRYINDEX, m_reference);
        }
        m_thread = nullptr;
        m_reference = LUA_NOREF;
    }
} // namespace VQ
