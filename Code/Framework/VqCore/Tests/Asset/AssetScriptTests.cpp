#include "Common/RecordingTrace.h"
#include "Script/ScriptTestUtils.h"

#include <VqCore/Asset/AssetBusHandler.h>
#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManagerComponent.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Script/ScriptContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    const VQ::Uuid TextureType = VQ::Uuid::CreateString("{5B1C0E42-7D7A-4C3B-9F1E-2A6D8C4B3E10}");
    // The sub id 3 is the number that appears as "asset 3" and "id 3" in the lines RecordEvent
    // writes.
    const VQ::Data::AssetId TextureId(VQ::Uuid::CreateString("{0D2A8F6B-3C41-4E5A-B7C9-1F2E3D4C5B6A}"), 3);

    //! A catalog that knows one texture and records what it was asked.
    struct Catalog : VQ::Data::AssetCatalogRequestBus::Handler
    {
        // Connected for exactly as long as the object lives, so a test has to construct it before
        // running a script that asks the bus.
        Catalog() { BusConnect(); }
        ~Catalog() override { BusDisconnect(); }

        VQ::Data::AssetType GetAssetTypeByDisplayName(const VQStd::string_view name) override
        {
            m_asked.push_back("type " + std::string(name));
            return name == "Texture" ? TextureType : VQ::Uuid::CreateNull();
        }
        VQ::Data::AssetId GetAssetIdByPath(const char* path, const VQ::Data::AssetType& type, bool autoRegister) override
        {
            // Writes the flags out as words: the path "textures/wall.png" with the texture type
            // and autoRegister false becomes "id textures/wall.png texture", with " register"
            // added only when it is true.
            m_asked.push_back(std::string("id ") + path + (type == TextureType ? " texture" : " other") + (autoRegister ? " register" : ""));
            return std::string(path) == "textures/wall.png" ? TextureId : VQ::Data::AssetId();
        }
        VQStd::string GetAssetPathById(const VQ::Data::AssetId& id) override
        {
            m_asked.push_back("path");
            return id == TextureId ? "textures/wall.png" : "";
        }
        // Leaves no entry in m_asked, which is why four calls from the script give a list of
        // three. An id other than the texture's gets a default info.
        VQ::Data::AssetInfo GetAssetInfoById(const VQ::Data::AssetId& id) override
        {
            VQ::Data::AssetInfo info;
            if (id == TextureId)
            {
                info.m_assetId = id;
                info.m_relativePath = "textures/wall.png";
                info.m_sizeBytes = 2048;
            }
            return info;
        }
        std::vector<std::string> m_asked;
    };

    struct Received
    {
        std::vector<std::string> m_events;
    };

    // Generic hook for every event: builds one line from the event name and its arguments.
    // userData must be the Received given to InstallGenericHook, as it is cast back unchecked. The
    // result argument is ignored.
    void RecordEvent(void* userData, const char* eventName, int, VQ::BehaviorArgument*, int numArgs, VQ::BehaviorArgument* arguments)
    {
        std::string entry = eventName;
        for (int i = 0; i < numArgs; ++i)
        {
            // The value address is untyped, so the type id has to be compared before each cast.
            if (arguments[i].m_typeId == VQ::VqTypeInfo<bool>::Uuid())
            {
                entry += *static_cast<bool*>(arguments[i].GetValueAddress()) ? " true" : " false";
            }
            else if (arguments[i].m_typeId == VQ::VqTypeInfo<VQ::Data::AssetId>::Uuid())
            {
                entry += " id " + std::to_string(static_cast<VQ::Data::AssetId*>(arguments[i].GetValueAddress())->m_subId);
            }
            else if (arguments[i].m_typeId == VQ::VqTypeInfo<VQ::Data::Asset<VQ::Data::AssetData>>::Uuid())
            {
                entry += " asset " + std::to_string(static_cast<VQ::Data::Asset<VQ::Data::AssetData>*>(arguments[i].GetValueAddress())->GetId().m_subId);
            }
            else
            {
                // Whatever matches none of the three types is written as " type" without its
                // value; in these tests that is the asset type sent with OnAssetUnloaded.
                entry += " type";
            }
        }
        static_cast<Received*>(userData)->m_events.push_back(entry);
    }

    // The argument keeps the address of id, not a copy, so the caller's variable must outlive it.
    // The non-const reference also rules out temporaries.
    VQ::BehaviorArgument Argument(VQ::Data::AssetId& id)
    {
        VQ::BehaviorArgument argument;
        argument.Set(VQ::Internal::DescribeBehaviorParameter<VQ::Data::AssetId>());
        argument.m_value = &id;
        return argument;
    }
} // namespace

TEST(AssetScript, ScriptsAskTheCatalogButDoNotSeeTheAssetBus)
{
    VqTest::RecordingTrace trace;
    VQ::BehaviorContext behavior;
    // Declared after the behavior context it is bound to, so it is destroyed first, while that
    // context still exists.
    VQ::ScriptContext script;
    VqScriptTest::ErrorLog errors(script);
    script.BindTo(&behavior);
    VQ::MathReflect(&behavior);
    VQ::AssetManagerComponent::Reflect(&behavior);
    Catalog catalog;

    // Names without "local" become globals, which is how ReadGlobal can fetch them afterwards;
    // type and id are needed only inside the script.
    ASSERT_TRUE(script.Execute(R"(
        local type = AssetCatalogRequestBus.Broadcast.GetAssetTypeByDisplayName("Texture")
        local id = AssetCatalogRequestBus.Broadcast.GetAssetIdByPath("textures/wall.png", type, false)
        valid = id:IsValid()
        path = AssetCatalogRequestBus.Broadcast.GetAssetPathById(id)
        size = AssetCatalogRequestBus.Broadcast.GetAssetInfoById(id).sizeBytes
        assetBusVisible = AssetBus ~= nil
    )")) << errors.First();
    EXPECT_EQ(catalog.m_asked, (std::vector<std::string>{ "type Texture", "id textures/wall.png texture", "path" }));
    // Each variable starts with a value other than the expected one, assetBusVisible with true, so
    // a read that stored nothing would not pass unnoticed.
    bool valid = false;
    const char* path = nullptr;
    VQ::u64 size = 0;
    bool assetBusVisible = true;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "valid", valid));
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "path", path));
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "size", size));
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "assetBusVisible", assetBusVisible));
    EXPECT_TRUE(valid);
    EXPECT_STREQ(path, "textures/wall.png");
    EXPECT_EQ(size, 2048u);
    EXPECT_FALSE(assetBusVisible) << "the asset bus is reflected for the second script scope only";

    // Looked up in the behavior context directly, since the bus is reflected there even though the
    // script sees nil under its name. The scope attributes checked below account for the
    // difference.
    VQ::BehaviorEBus* assetBus = behavior.FindEBusByReflectedName("AssetBus");
    ASSERT_NE(assetBus, nullptr);
    EXPECT_EQ(assetBus->m_events.size(), 9u);
    EXPECT_EQ(assetBus->m_events.count("OnAssetMoved"), 0u);
    EXPECT_NE(assetBus->m_createHandler, nullptr);
    EXPECT_TRUE(VQ::Internal::IsInScope(assetBus->m_attributes, VQ::Script::Attributes::ScopeFlags::Automation));
    EXPECT_FALSE(VQ::Internal::IsInScope(assetBus->m_attributes, VQ::Script::Attributes::ScopeFlags::Launcher));
    script.GarbageCollect();
}

// Called with nil for the object, each method is refused with a report instead of being run on a null object.
TEST(AssetScript, NilAsTheObjectIsReportedAndNothingRuns)
{
    VqTest::RecordingTrace trace;
    VQ::BehaviorContext behavior;
    VQ::ScriptContext script;
    VqScriptTest::ErrorLog errors(script);
    script.BindTo(&behavior);
    VQ::MathReflect(&behavior);
    VQ::AssetManagerComponent::Reflect(&behavior);

    struct Case
    {
        const char* m_call;
        // The method name as the report gives it, which may differ from the one the script calls:
        // __tostring is reported as ToString and __eq as IsEqual.
        const char* m_method;
    };
    const Case cases[] = {
        { "AssetData.IsReady(nil)", "AssetData::IsReady" },
        { "AssetData.GetUseCount(nil)", "AssetData::GetUseCount" },
        { "AssetData.GetId(nil)", "AssetData::GetId" },
        { "AssetId.__repr__(nil)", "AssetId::__repr__" },
        { "getmetatable(AssetId()).__tostring(nil)", "AssetId::ToString" },
        { "getmetatable(AssetId()).__eq(nil, AssetId())", "AssetId::IsEqual" },
    };
    for (const Case& c : cases)
    {
        // Without this, a message from an earlier case could satisfy the check for this one.
        errors.clear();
        // The refused call does not abort the script. It yields nothing, which compares as nil, so
        // "answered" becomes false and Execute still succeeds.
        ASSERT_TRUE(script.Execute((std::string("answered = ") + c.m_call + " ~= nil").c_str())) << c.m_call << ": " << errors.First();
        EXPECT_TRUE(errors.Has(std::string("Cannot pass nil as 'this' ptr to member function ") + c.m_method + "."))
            << c.m_call << " -> " << errors.First();
        bool answered = true;
        ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "answered", answered)) << c.m_call;
        EXPECT_FALSE(answered) << c.m_call;
    }
    script.GarbageCollect();
}

TEST(AssetBusHandler, ForwardsTheNineEventsOfItsAssetOnly)
{
    VqTest::RecordingTrace trace;
    Received received;
    VQ::BehaviorEBusHandler* handler = VQ::AssetBusHandler::Create();
    // Hooks every event the handler lists under its own name, so anything it forwards ends up in
    // received, including an event that should not be there.
    for (const VQ::BehaviorEBusHandler::BusForwarderEvent& event : handler->GetEvents())
    {
        ASSERT_TRUE(handler->InstallGenericHook(event.m_name, &RecordEvent, &received)) << event.m_name;
    }
    VQ::Data::AssetId id = TextureId;
    // Same guid as the texture with only the sub id changed, so a handler that matched on the guid
    // alone would be caught.
    VQ::Data::AssetId other(TextureId.m_guid, 4);
    VQ::BehaviorArgument atId = Argument(id);
    VQ::BehaviorArgument atOther = Argument(other);
    handler->Connect(&atId);
    ASSERT_TRUE(handler->IsConnected());

    using VQ::Data::AssetBus;
    using VQ::Data::AssetEvents;
    VQ::Data::Asset<VQ::Data::AssetData> asset(TextureId, TextureType);
    // Sent to the other id first: had it come through, "OnAssetReady asset 3" would stand twice in
    // the list.
    AssetBus::Event(other, &AssetEvents::OnAssetReady, asset);
    AssetBus::Event(id, &AssetEvents::OnAssetReady, asset);
    AssetBus::Event(id, &AssetEvents::OnAssetMoved, asset, nullptr);
    AssetBus::Event(id, &AssetEvents::OnAssetSaved, asset, true);
    AssetBus::Event(id, &AssetEvents::OnAssetUnloaded, id, TextureType);
    AssetBus::Event(id, &AssetEvents::OnAssetCanceled, id);
    AssetBus::Event(id, &AssetEvents::OnAssetContainerReady, asset);
    // Six events went to the connected id and five are recorded: OnAssetMoved is not one of the
    // nine, so it leaves no line.
    EXPECT_EQ(received.m_events, (std::vector<std::string>{ "OnAssetReady asset 3", "OnAssetSaved asset 3 true", "OnAssetUnloaded id 3 type",
                                     "OnAssetCanceled id 3", "OnAssetContainerReady asset 3" }));

    // Another id leaves it connected; a number is no id.
    handler->Disconnect(&atOther);
    EXPECT_TRUE(handler->IsConnectedId(&atId));
    EXPECT_FALSE(handler->IsConnectedId(&atOther));
    int number = 3;
    VQ::BehaviorArgument numeric;
    numeric.Set(VQ::Internal::DescribeBehaviorParameter<int>());
    // Describes an int where an asset id is expected. Disconnect has to notice the mismatch from
    // the type and leave the connection alone, not read the number as an id.
    numeric.m_value = &number;
    handler->Disconnect(&numeric);
    EXPECT_TRUE(handler->IsConnected());
    EXPECT_FALSE(handler->IsConnectedId(&numeric));
    // Disconnect and IsConnectedId were both given the number, yet together they produce one
    // warning.
    ASSERT_EQ(trace.Warnings().size(), 1u);
    EXPECT_EQ(trace.Warnings()[0], "BehaviorContext: Invalid Id argument. Please make sure the type of Id is correct.");
    handler->Disconnect(&atId);
    EXPECT_FALSE(handler->IsConnected());

    struct Case
    {
        const char* m_name;
        int m_index;
    };
    // Nine events take the indexes 0 to 8, so the first, a middle and the last are tried. Names
    // must match in case, and both a wrong spelling and an event that is not forwarded give -1.
    const Case cases[] = { { "OnAssetReady", 0 }, { "OnAssetSaved", 4 }, { "OnAssetContainerReady", 8 }, { "onassetready", -1 }, { "OnAssetMoved", -1 } };
    for (const Case& c : cases)
    {
        EXPECT_EQ(handler->GetFunctionIndex(c.m_name), c.m_index) << c.m_name;
    }
    // Create handed out a raw pointer, and this is the call that gives it back.
    VQ::AssetBusHandler::Destroy(handler);
}
