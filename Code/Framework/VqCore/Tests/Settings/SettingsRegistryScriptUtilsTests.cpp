/*
 * Drives the script side of the settings registry: Lua chunks run against reflected classes, leave
 * their results in globals, and the C++ side reads those back and compares them with the native
 * registry. The fixture binds and reflects before a test starts; a test then decides whether a
 * global registry is registered before its chunk runs. What a script holds is a handle, and the
 * later tests build such handles natively to watch their change events, including a handle
 * destroyed during its own event.
 */
#include "Common/RecordingTrace.h"
#include "Script/ScriptTestUtils.h"
#include "Settings/SettingsTempFolder.h"

#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorMethodImpl.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryScriptUtils.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
    using VQ::SettingsRegistryScriptUtils::Internal::SettingsRegistryScriptProxy;

    class SettingsRegistryScriptTest : public ::testing::Test
    {
    protected:
        SettingsRegistryScriptTest()
        {
            // Bound first: the script context takes the elements as they are reflected.
            m_script.BindTo(&m_behavior);
            // Runs before a test can call RegisterGlobal, so g_SettingsRegistry cannot be tied to
            // a registry here; it is looked up later, when a script reads it.
            VQ::SettingsRegistryScriptUtils::ReflectSettingsRegistry(&m_behavior);
        }
        ~SettingsRegistryScriptTest() override
        {
            // Lets go of handles scripts no longer reach while the global registry is still alive
            // and registered.
            m_script.GarbageCollect();
            if (m_registered)
            {
                VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&m_global);
            }
        }

        void RegisterGlobal()
        {
            VQ::Interface<VQ::SettingsRegistryInterface>::Register(&m_global);
            m_registered = true;
        }

        // The fatal assertion leaves this helper but not the calling test, which goes on to check
        // globals the failed chunk may not have set.
        void Run(const std::string& code) { ASSERT_TRUE(m_script.Execute(code.c_str())) << m_errors.First(); }

        template<class T>
        T Global(const char* name)
        {
            return VqScriptTest::Global<T>(m_script, name);
        }
        std::string Text(const char* name) { return VqScriptTest::GlobalText(m_script, name); }

        VqTest::RecordingTrace m_trace;
        // Declared before the script context, so it is destroyed after it and handles still held
        // by scripts do not outlive it.
        VQ::SettingsRegistryImpl m_global;
        bool m_registered = false;
        VQ::BehaviorContext m_behavior;
        VQ::ScriptContext m_script;
        // Built from m_script, so it has to be declared after it.
        VqScriptTest::ErrorLog m_errors{ m_script };
    };
} // namespace

TEST_F(SettingsRegistryScriptTest, WithoutAGlobalRegistryTheHandleIsInvalidAndAnswersNothing)
{
    Run(R"(
        local r = g_SettingsRegistry
        valid = r:IsValid()
        set = r:SetBool("/a", true)
        got = r:GetInt("/a"):has_value()
        merged = r:MergeSettings('{"a": 1}')
        dumped = r:DumpSettings(""):has_value()
        removed = r:RemoveKey("/a")
    )");
    EXPECT_FALSE(Global<bool>("valid"));
    EXPECT_FALSE(Global<bool>("set"));
    EXPECT_FALSE(Global<bool>("got"));
    EXPECT_FALSE(Global<bool>("merged"));
    EXPECT_FALSE(Global<bool>("dumped"));
    EXPECT_FALSE(Global<bool>("removed"));
    // One warning for the chunk: it reads g_SettingsRegistry once into r, and the calls on the
    // invalid handle add none.
    EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{
                                      "SettingsRegistryScriptUtils: There is currently no Global Settings Registry registered with an VQ Interface<T>" });
    SettingsRegistryScriptProxy invalid;
    EXPECT_FALSE(invalid.IsValid());
    const VQ::BehaviorClass* proxyClass = m_behavior.FindClassByReflectedName("SettingsRegistryInterface");
    ASSERT_NE(proxyClass, nullptr);
    const VQ::BehaviorMethod* getEvent = proxyClass->FindMethodByReflectedName("GetNotifyEvent");
    ASSERT_NE(getEvent, nullptr);
    SettingsRegistryScriptProxy* self = &invalid;
    VQ::BehaviorArgument argument;
    argument.Set(VQ::Internal::DescribeBehaviorParameter<SettingsRegistryScriptProxy*>());
    // The parameter is itself a pointer, so the argument holds the address of the pointer and not
    // the pointer.
    argument.m_value = &self;
    SettingsRegistryScriptProxy::ScriptNotifyEvent unrelated;
    // Starts out non-null, so a null afterwards shows that the call wrote its result.
    SettingsRegistryScriptProxy::ScriptNotifyEvent* event = &unrelated;
    VQ::BehaviorArgument result;
    result.Set(VQ::Internal::DescribeBehaviorParameter<SettingsRegistryScriptProxy::ScriptNotifyEvent*>());
    result.m_value = &event;
    ASSERT_TRUE(getEvent->Call(VQStd::span<VQ::BehaviorArgument>(&argument, 1), &result));
    EXPECT_EQ(event, nullptr) << "an invalid handle has no change event";
}

TEST_F(SettingsRegistryScriptTest, ScriptsReadWriteMergeDumpAndRemoveTypedValues)
{
    RegisterGlobal();
    // r is local to the chunk; the results are globals, because that is how the C++ side reads
    // them. The patch names its format, while the plain merge relies on the default.
    Run(R"(
        local r = g_SettingsRegistry
        setInt = r:SetInt("/Game/Count", 5)
        count = r:GetInt("/Game/Count"):value()
        countAsFloat = r:GetFloat("/Game/Count"):has_value()
        r:SetFloat("/Game/Speed", 2.5)
        r:SetBool("/Game/On", true)
        r:SetString("/Game/Name", "robot")
        r:SetUInt("/Game/Big", 7)
        speed = r:GetFloat("/Game/Speed"):value()
        on = r:GetBool("/Game/On"):value()
        name = r:GetString("/Game/Name"):value()
        big = r:GetUInt("/Game/Big"):value()
        merged = r:MergeSettings('{"Game": {"Extra": "x"}}')
        patched = r:MergeSettings('[{"op": "add", "path": "/Game/Patched", "value": 1}]', JsonPatch)
        dumpedName = r:DumpSettings("/Game/Name"):value()
        missingDump = r:DumpSettings("/Nowhere"):has_value()
        removed = r:RemoveKey("/Game/On")
        removedAgain = r:RemoveKey("/Game/On")
    )");
    EXPECT_TRUE(Global<bool>("setInt"));
    EXPECT_EQ(Global<VQ::s64>("count"), 5);
    EXPECT_FALSE(Global<bool>("countAsFloat")) << "an integer is not read as a double";
    EXPECT_EQ(Global<double>("speed"), 2.5);
    EXPECT_TRUE(Global<bool>("on"));
    EXPECT_EQ(Text("name"), "robot");
    EXPECT_EQ(Global<VQ::u64>("big"), 7u);
    EXPECT_TRUE(Global<bool>("merged"));
    EXPECT_TRUE(Global<bool>("patched"));
    // A dump is JSON text, so the string keeps its quotes, unlike the plain text GetString
    // returns.
    EXPECT_EQ(Text("dumpedName"), "\"robot\"");
    EXPECT_FALSE(Global<bool>("missingDump"));
    EXPECT_TRUE(Global<bool>("removed"));
    // Nothing was left to erase, and a removal of nothing answers false.
    EXPECT_FALSE(Global<bool>("removedAgain"));

    VQStd::string extra;
    EXPECT_TRUE(m_global.Get(extra, "/Game/Extra"));
    EXPECT_EQ(extra, "x");
    VQ::s64 patchedValue = 0;
    EXPECT_TRUE(m_global.Get(patchedValue, "/Game/Patched"));
    EXPECT_EQ(patchedValue, 1);
    bool on = false;
    EXPECT_FALSE(m_global.Get(on, "/Game/On"));
}

TEST_F(SettingsRegistryScriptTest, APrivateRegistryIsSeparateFromTheGlobalOne)
{
    RegisterGlobal();
    m_global.Set("/Shared", VQ::s64(1));
    // A registry made by the script starts empty and shares nothing either way: /Shared is not
    // seen in it, /Own is not seen outside it.
    Run(R"(
        own = SettingsRegistry()
        own:SetInt("/Own", 2)
        ownSeesShared = own:GetInt("/Shared"):has_value()
        globalSeesOwn = g_SettingsRegistry:GetInt("/Own"):has_value()
        ownValid = own:IsValid()
    )");
    EXPECT_TRUE(Global<bool>("ownValid"));
    EXPECT_FALSE(Global<bool>("ownSeesShared"));
    EXPECT_FALSE(Global<bool>("globalSeesOwn"));
    VQ::s64 value = 0;
    EXPECT_FALSE(m_global.Get(value, "/Own"));
}

TEST_F(SettingsRegistryScriptTest, FilesAndFoldersMergeWithTheirDefaults)
{
    RegisterGlobal();
    VqTest::SettingsTempFolder folder;
    folder.Write("one.setreg", R"({"File": {"Value": 3}})");
    folder.Write("Registry/base.setreg", R"({"Folder": {"Base": true}})");
    // The part between the two dots is the tag; a folder merge takes this file when the tag is
    // among its specializations.
    folder.Write("Registry/base.tools.setreg", R"({"Folder": {"Tools": true}})");
    // The paths are known at run time, so the chunk is pieced together. The order counts:
    // toolsAfterPlain is read between the untagged and the tagged merge, since afterwards the key
    // exists.
    const std::string script = "file = g_SettingsRegistry:MergeSettingsFile('" + folder.Path("one.setreg") + "')\n" +
        "anchored = g_SettingsRegistry:MergeSettingsFile('" + folder.Path("one.setreg") + "', '/Under')\n" +
        "plain = g_SettingsRegistry:MergeSettingsFolder('" + folder.Path("Registry") + "')\n" +
        "toolsAfterPlain = g_SettingsRegistry:GetBool('/Folder/Tools'):has_value()\n" + R"(
        tags = Specializations()
        appended = tags:Append("tools")
        tooLong = tags:Append(string.rep("x", 65))
        count = tags:GetCount()
        first = tags:GetSpecialization(0)
        past = tags:GetSpecialization(5)
        contains = tags:Contains("tools")
        priority = tags:GetPriority("tools")
        absent = tags:GetPriority("nothing") == tags:GetPriority("other")
    )" + "tagged = g_SettingsRegistry:MergeSettingsFolder('" + folder.Path("Registry") + "', tags)\n";
    Run(script);
    EXPECT_TRUE(Global<bool>("file"));
    EXPECT_TRUE(Global<bool>("anchored"));
    EXPECT_TRUE(Global<bool>("plain"));
    EXPECT_FALSE(Global<bool>("toolsAfterPlain")) << "no tags: the tagged file stays out";
    EXPECT_TRUE(Global<bool>("tagged"));
    EXPECT_TRUE(Global<bool>("appended"));
    // 65 characters are too many for a tag; the refused append leaves the count at 1.
    EXPECT_FALSE(Global<bool>("tooLong"));
    EXPECT_EQ(Global<VQ::u64>("count"), 1u);
    EXPECT_EQ(Text("first"), "tools");
    // Index 5 with one tag stored answers an empty name rather than failing the script.
    EXPECT_EQ(Text("past"), "");
    EXPECT_TRUE(Global<bool>("contains"));
    EXPECT_EQ(Global<VQ::u64>("priority"), 0u);
    // Two names that are not in the list are compared with each other, so the test does not depend
    // on the value that stands for absent.
    EXPECT_TRUE(Global<bool>("absent"));

    VQ::s64 value = 0;
    EXPECT_TRUE(m_global.Get(value, "/File/Value"));
    // The anchor goes in front of the file's own keys: /File/Value merged at /Under lands at
    // /Under/File/Value.
    EXPECT_TRUE(m_global.Get(value, "/Under/File/Value"));
    bool flag = false;
    EXPECT_TRUE(m_global.Get(flag, "/Folder/Base"));
    EXPECT_TRUE(m_global.Get(flag, "/Folder/Tools")) << "the tagged merge takes the tools file";
}

TEST_F(SettingsRegistryScriptTest, ChangeEventsOfEachHandleHearEveryChangeOfItsRegistry)
{
    RegisterGlobal();
    SettingsRegistryScriptProxy first(&m_global);
    SettingsRegistryScriptProxy second(&m_global);
    // onFirst connects through this copy, so a copied handle must hear changes as well as one
    // built from the registry.
    SettingsRegistryScriptProxy copy = first;
    std::vector<std::string> heardFirst;
    std::vector<std::string> heardSecond;
    SettingsRegistryScriptProxy::ScriptNotifyEvent::Handler onFirst([&](VQStd::string_view path) { heardFirst.emplace_back(path); });
    SettingsRegistryScriptProxy::ScriptNotifyEvent::Handler onSecond([&](VQStd::string_view path) { heardSecond.emplace_back(path); });
    onFirst.Connect(copy.m_notifyEventProxy->m_scriptNotifyEvent);
    onSecond.Connect(second.m_notifyEventProxy->m_scriptNotifyEvent);

    Run(R"(g_SettingsRegistry:SetString("/Changed/ByScript", "yes"))");
    // Written past the handles, directly on the registry, and still heard by both.
    m_global.Set("/Changed/Natively", VQ::s64(3));
    EXPECT_EQ(heardFirst, (std::vector<std::string>{ "/Changed/ByScript", "/Changed/Natively" }));
    // Equality with the first list also rules out a change heard twice because two handles exist.
    EXPECT_EQ(heardSecond, heardFirst) << "each handle has its own event fed by its own registration";

    Run("hasEvent = SettingsRegistry():GetNotifyEvent() ~= nil");
    EXPECT_TRUE(Global<bool>("hasEvent"));
    // The text after << is evaluated on failure alone, so front() is not called on an empty list.
    EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
}

TEST(SettingsRegistryScriptReflection, SerializeContextKnowsTheHandleAndRemovalTakesTheScriptSideOut)
{
    VQ::SerializeContext serialize;
    VQ::SettingsRegistryScriptUtils::ReflectSettingsRegistry(&serialize);
    EXPECT_NE(serialize.FindClassData(VQ::VqTypeInfo<SettingsRegistryScriptProxy>::Uuid()), nullptr);

    VQ::BehaviorContext behavior;
    VQ::SettingsRegistryScriptUtils::ReflectSettingsRegistry(&behavior);
    EXPECT_NE(behavior.FindClassByReflectedName("Specializations"), nullptr);
    EXPECT_NE(behavior.FindMethodByReflectedName("SettingsRegistry"), nullptr);
    EXPECT_NE(behavior.FindPropertyByReflectedName("JsonMergePatch"), nullptr);
    // In this mode the same reflection call takes entries out instead of adding them, so one
    // function serves both ways.
    behavior.EnableRemoveReflection();
    VQ::SettingsRegistryScriptUtils::ReflectSettingsRegistry(&behavior);
    behavior.DisableRemoveReflection();
    EXPECT_EQ(behavior.FindClassByReflectedName("SettingsRegistryInterface"), nullptr);
    EXPECT_EQ(behavior.FindPropertyByReflectedName("g_SettingsRegistry"), nullptr);
    EXPECT_EQ(behavior.FindMethodByReflectedName("SettingsRegistry"), nullptr);
}

// The last copy of a handle may go from inside its own change event, as a script's handle is dropped by its handler.
TEST_F(SettingsRegistryScriptTest, AHandleDroppedByItsOwnChangeHandlerLeavesTheChangeWhole)
{
    RegisterGlobal();
    // An optional lets the handler destroy the handle in place while that handle's event is being
    // sent.
    std::optional<SettingsRegistryScriptProxy> handle(std::in_place, &m_global);
    SettingsRegistryScriptProxy other(&m_global);
    std::vector<std::string> heard;
    SettingsRegistryScriptProxy::ScriptNotifyEvent::Handler dropper([&](VQStd::string_view path) {
        heard.emplace_back(path);
        handle.reset();
    });
    SettingsRegistryScriptProxy::ScriptNotifyEvent::Handler listener([&](VQStd::string_view path) { heard.emplace_back(path); });
    dropper.Connect(handle->m_notifyEventProxy->m_scriptNotifyEvent);
    listener.Connect(other.m_notifyEventProxy->m_scriptNotifyEvent);

    EXPECT_TRUE(m_global.Set("/Dropped/ByHandler", VQ::s64(1)));
    EXPECT_FALSE(handle.has_value());
    // The event went with its handle, and a handler of it must notice rather than keep a dead
    // connection.
    EXPECT_FALSE(dropper.IsConnected());
    EXPECT_TRUE(m_global.Set("/After/Drop", VQ::s64(2)));
    VQ::s64 value = 0;
    EXPECT_TRUE(m_global.Get(value, "/Dropped/ByHandler"));
    EXPECT_EQ(value, 1);
    // The first change is heard by dropper and listener, the second by listener alone: three
    // entries.
    EXPECT_EQ(heard, (std::vector<std::string>{ "/Dropped/ByHandler", "/Dropped/ByHandler", "/After/Drop" }));
}
