#include "Common/RecordingTrace.h"

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Script/ScriptAsset.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

TEST(LuaScriptData, RoundTripsThroughAnObjectStreamAndFeedsTheLoader)
{
    VqTest::RecordingTrace trace;
    VQ::SerializeContext context{ true, false };
    VQ::LuaScriptData::Reflect(&context);
    VQ::LuaScriptData source;
    EXPECT_EQ(source.GetDebugName(), nullptr);
    source.m_debugName = "scripts/answer.lua";
    const std::string text = "answer = 42";
    source.m_script.assign(text.begin(), text.end());

    for (auto type : { VQ::DataStream::StreamBinary, VQ::DataStream::StreamXml })
    {
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &source, VQ::VqTypeInfo<VQ::LuaScriptData>::Uuid(), &context));
        VQ::ScriptAsset asset(VQ::Data::AssetId(VQ::Uuid::CreateName("answer")));
        VQ::IO::MemoryStream in(bytes.data(), bytes.size());
        ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<VQ::LuaScriptData>::Uuid(), &asset.m_data));
        EXPECT_STREQ(asset.m_data.GetDebugName(), "scripts/answer.lua");
        EXPECT_EQ(asset.m_data.GetScriptBuffer(), source.m_script);

        VQ::ScriptContext script;
        VQ::IO::MemoryStream stream = asset.m_data.CreateScriptReadStream();
        EXPECT_EQ(stream.GetLength(), text.size());
        ASSERT_TRUE(script.LoadFromStream(&stream, asset.m_data.GetDebugName()));
        ASSERT_TRUE(script.Execute(nullptr));
        EXPECT_TRUE(script.ExistsGlobal("answer"));
    }
}

TEST(ScriptAsset, AnswersForItsOwnTypeAndTheAssetDataBaseOnly)
{
    VQ::ScriptAsset asset;
    EXPECT_TRUE(asset.RTTI_IsTypeOf(VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid()));
    EXPECT_TRUE(asset.RTTI_IsTypeOf(VQ::Uuid::CreateString("{AF3F7D32-1536-422A-89F3-A11E1F5B5A9C}")));
    EXPECT_FALSE(asset.RTTI_IsTypeOf(VQ::VqTypeInfo<VQ::LuaScriptData>::Uuid()));
    EXPECT_EQ(asset.GetStatus(), VQ::Data::AssetStatus::NotLoaded);
}

TEST(LuaNativeThread, KeepsItsThreadUntilDestroyed)
{
    VQ::ScriptContext context;
    lua_State* l = context.NativeContext();
    context.GarbageCollect();
    const std::size_t before = context.GetMemoryUsage();
    {
        VQ::LuaNativeThread thread(l);
        ASSERT_NE(thread.GetThread(), nullptr);
        EXPECT_EQ(lua_gettop(l), 0); // the reference took the thread off the parent's stack
        context.GarbageCollect();
        EXPECT_GT(context.GetMemoryUsage(), before);
        lua_pushinteger(thread.GetThread(), 1);
    }
    context.GarbageCollect();
    EXPECT_EQ(context.GetMemoryUsage(), before);

    VqTest::RecordingTrace trace;
    VQ::LuaNativeThread none(nullptr);
    EXPECT_EQ(none.GetThread(), nullptr);
    ASSERT_EQ(trace.Reports().size(), 1u);
    EXPECT_EQ(trace.Reports()[0].m_message, "Cannot pass nullptr to LuaNativeThread().");
}
