/*
 * Sends Lua script data through object streams and back, and checks that what comes out is equal
 * and still runs as a script. Further tests cover the raw byte streams over a script, the types an
 * asset answers to, and how long a Lua thread is kept alive. Each test builds its own contexts, so
 * they share no state and can run in any order.
 */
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
    // Saving and loading below look the class up in this context, so it has to be reflected first.
    VQ::LuaScriptData::Reflect(&context);
    VQ::LuaScriptData source;
    EXPECT_EQ(source.GetDebugName(), nullptr);
    source.m_debugName = "scripts/answer.lua";
    const std::string text = "answer = 42";
    source.m_script.assign(text.begin(), text.end());

    // The source is not changed in the loop, so the binary and the XML form are compared with the
    // same original.
    for (auto type : { VQ::DataStream::StreamBinary, VQ::DataStream::StreamXml })
    {
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &source, VQ::VqTypeInfo<VQ::LuaScriptData>::Uuid(), &context));
        VQ::ScriptAsset asset(VQ::Data::AssetId(VQ::Uuid::CreateName("answer")));
        VQ::IO::MemoryStream in(bytes.data(), bytes.size());
        // Loads straight into the asset's data member, which is why the type id is that of the
        // data and not of the asset.
        ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<VQ::LuaScriptData>::Uuid(), &asset.m_data));
        EXPECT_STREQ(asset.m_data.GetDebugName(), "scripts/answer.lua");
        EXPECT_EQ(asset.m_data.GetScriptBuffer(), source.m_script);

        VQ::ScriptContext script;
        VQ::IO::MemoryStream stream = asset.m_data.CreateScriptReadStream();
        EXPECT_EQ(stream.GetLength(), text.size());
        ASSERT_TRUE(script.LoadFromStream(&stream, asset.m_data.GetDebugName()));
        // Runs the chunk loaded just before. The global exists only after this, which proves that
        // the restored bytes are a working script and not merely equal ones.
        ASSERT_TRUE(script.Execute(nullptr));
        EXPECT_TRUE(script.ExistsGlobal("answer"));
    }
}

TEST(LuaScriptData, KeepsItsDependenciesAndVersionThroughAnObjectStream)
{
    VqTest::RecordingTrace trace;
    VQ::SerializeContext context{ true, false };
    VQ::LuaScriptData::Reflect(&context);
    const auto* classData = context.FindClassData(VQ::VqTypeInfo<VQ::LuaScriptData>::Uuid());
    ASSERT_NE(classData, nullptr);
    EXPECT_EQ(classData->m_version, 0u);
    // Fixes the stored layout: a field added, removed or moved shows up here.
    ASSERT_EQ(classData->m_elements.size(), 3u);
    EXPECT_STREQ(classData->m_elements[1].m_name, "dependencies");

    VQ::LuaScriptData source;
    source.m_debugName = "@scripts/main.lua";
    const VQ::Data::AssetId first(VQ::Uuid::CreateName("first"), 0);
    // A sub id other than 0, so losing it on the way would be noticed; the first id alone would
    // not show that.
    const VQ::Data::AssetId second(VQ::Uuid::CreateName("second"), 7);
    source.m_dependencies.emplace_back(first, VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid());
    source.m_dependencies.emplace_back(second, VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid());
    source.m_script.assign(10, 'x');

    VQ::IO::ByteContainerStream::Container bytes;
    VQ::IO::ByteContainerStream out(&bytes);
    ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamBinary, &source, VQ::VqTypeInfo<VQ::LuaScriptData>::Uuid(), &context));
    VQ::LuaScriptData loaded;
    VQ::IO::MemoryStream in(bytes.data(), bytes.size());
    ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<VQ::LuaScriptData>::Uuid(), &loaded));
    EXPECT_EQ(loaded.m_debugName, source.m_debugName);
    ASSERT_EQ(loaded.m_dependencies.size(), 2u);
    EXPECT_EQ(loaded.m_dependencies[0].GetId(), first);
    EXPECT_EQ(loaded.m_dependencies[1].GetId(), second);
    EXPECT_EQ(loaded.m_script, source.m_script);
}

TEST(LuaScriptData, StreamsReadAndGrowTheScriptBytes)
{
    VQ::LuaScriptData data;
    EXPECT_EQ(data.CreateScriptReadStream().GetLength(), 0u);
    // Writes go directly into the script bytes: they can be read from the data right after, with
    // no flush or close.
    auto writer = data.CreateScriptWriteStream();
    EXPECT_TRUE(writer.IsOpen());
    EXPECT_EQ(writer.GetCurPos(), 0u);
    EXPECT_EQ(writer.Write(5, "hello"), 5u);
    EXPECT_EQ(std::string(data.m_script.begin(), data.m_script.end()), "hello");

    // A new write stream starts at position 0 over the existing bytes and does not cut them off.
    // Writing 2 of 5 bytes replaces the front and leaves "llo" and the length as they were.
    auto rewriter = data.CreateScriptWriteStream();
    EXPECT_EQ(rewriter.GetLength(), 5u);
    rewriter.Write(2, "HE");
    EXPECT_EQ(std::string(data.m_script.begin(), data.m_script.end()), "HEllo");
    EXPECT_EQ(data.CreateScriptReadStream().GetLength(), 5u);
}

TEST(ScriptAsset, AnswersForItsOwnTypeAndTheAssetDataBaseOnly)
{
    VQ::ScriptAsset asset;
    EXPECT_TRUE(asset.RTTI_IsTypeOf(VQ::VqTypeInfo<VQ::ScriptAsset>::Uuid()));
    EXPECT_TRUE(asset.RTTI_IsTypeOf(VQ::Uuid::CreateString("{AF3F7D32-1536-422A-89F3-A11E1F5B5A9C}")));
    // The script data is a member of the asset and not a base, so its type id is refused.
    EXPECT_FALSE(asset.RTTI_IsTypeOf(VQ::VqTypeInfo<VQ::LuaScriptData>::Uuid()));
    EXPECT_EQ(asset.GetStatus(), VQ::Data::AssetStatus::NotLoaded);
}

TEST(LuaNativeThread, KeepsItsThreadUntilDestroyed)
{
    VQ::ScriptContext context;
    lua_State* l = context.NativeContext();
    // Collecting first gives a steady baseline for the exact comparison at the end.
    context.GarbageCollect();
    const std::size_t before = context.GetMemoryUsage();
    {
        VQ::LuaNativeThread thread(l);
        ASSERT_NE(thread.GetThread(), nullptr);
        EXPECT_EQ(lua_gettop(l), 0); // the reference took the thread off the parent's stack
        // No Lua stack holds the thread now, so only the object's reference can keep it through
        // this collection. The push afterwards shows it is still usable.
        context.GarbageCollect();
        EXPECT_GT(context.GetMemoryUsage(), before);
        lua_pushinteger(thread.GetThread(), 1);
    }
    // The destructor has given up the reference, so this collection frees the thread and memory
    // returns exactly to the baseline.
    context.GarbageCollect();
    EXPECT_EQ(context.GetMemoryUsage(), before);

    VqTest::RecordingTrace trace;
    // A null parent state is reported once and leaves the object without a thread.
    VQ::LuaNativeThread none(nullptr);
    EXPECT_EQ(none.GetThread(), nullptr);
    ASSERT_EQ(trace.Reports().size(), 1u);
    EXPECT_EQ(trace.Reports()[0].m_message, "Cannot pass nullptr to LuaNativeThread().");
}
