/*
 * Checks how asset ids are read from and written to text, how references count the users of their
 * data, and when data that nobody holds is destroyed. The id and flag tests run without a fixture;
 * the later ones use one that supplies a handler with created and destroyed counters and a
 * catalog. Those tests mostly follow one path: make or look up data through the manager, drop the
 * references, then compare the handler's counters, the live instance count and the number of table
 * entries. Because the results hang on when a reference dies, the inner scopes, temporaries and
 * resets are part of what is being tested. Expected error reports are caught by a recording trace
 * that has to be alive before the call that reports.
 */
#include "Asset/AssetTestFixture.h"

#include <VqCore/Asset/AssetCommon.h>

#include <gtest/gtest.h>

#include <unordered_set>

namespace
{
    using namespace VQ::Data;
    using VqAssetTest::AssetFixture;
    using VqAssetTest::TextAsset;

    // Serves both as parser input and as the expected output of ToString, so it has to stay in the
    // printed form: braces, dashes and upper case digits. The case tables below spell the same
    // guid by hand in other forms and must change along with it.
    const char* const GuidText = "{5D1E4F2A-9B3C-4D6E-8F70-A1B2C3D4E5F6}";

    TEST(AssetId, TextFormsReadBackAsHexadecimal)
    {
        struct Case
        {
            std::string m_text;
            bool m_valid;
            // Refused texts expect 0 here, so a parse that fails halfway may not leave a partly
            // read sub id behind.
            VQ::u32 m_subId;
        };
        // The digits after the colon are base 16 with or without a prefix: "1a" is 1*16+10 = 26,
        // and "26" is 2*16+6 = 38. The text "100000001" needs 33 bits; cut to 32 it would become
        // 1, a perfectly usable sub id, which is why it has to be refused instead of truncated.
        const Case cases[] = {
            { std::string(GuidText) + ":1a", true, 26 },
            { std::string(GuidText) + ":0000001a", true, 26 },
            { std::string(GuidText) + ":0x1A", true, 26 },
            // A sub id that is no hexadecimal number, or has anything after it, would name product 0 or another one.
            { std::string(GuidText) + ":zz", false, 0 },
            { std::string(GuidText) + ":", false, 0 },
            { std::string(GuidText) + ":1g", false, 0 },
            { std::string(GuidText) + ":1a 2", false, 0 },
            { std::string(GuidText) + ":26", true, 38 },
            { std::string(GuidText) + ":ffffffff", true, 0xFFFFFFFFu },
            // Past 32 bits the low digits would name another product of the same source.
            { std::string(GuidText) + ":100000001", false, 0 },
            { std::string(GuidText) + ":-1", false, 0 },
            { "5D1E4F2A9B3C4D6E8F70A1B2C3D4E5F6:ff", true, 255 },
            { std::string(GuidText), false, 0 },
            { "{00000000-0000-0000-0000-000000000000}:5", false, 0 },
        };
        for (const Case& c : cases)
        {
            const AssetId id = AssetId::CreateString(c.m_text);
            EXPECT_EQ(id.IsValid(), c.m_valid) << c.m_text;
            EXPECT_EQ(id.m_subId, c.m_subId) << c.m_text;
            // The guid is compared just for accepted texts; for a refused one the validity and the
            // zero sub id are what counts.
            if (c.m_valid)
            {
                EXPECT_EQ(id.m_guid, VQ::Uuid::CreateString(GuidText)) << c.m_text;
            }
        }
    }

    TEST(AssetId, TextWhoseGuidIsNoUuidTextIsNoAssetId)
    {
        // The uuid parser reads any character as some digit and stops reading after the 32nd: text that merely
        // has the length of a guid would name an asset nobody made, or the one of its first 32 characters.
        struct Case
        {
            std::string m_text;
            bool m_valid;
        };
        // Braces and dashes are optional independently of each other, and so is the letter case,
        // but braces must come as a pair and nothing may stand between or after the digits except
        // dashes in their usual places. The entry ending in "E5-6" has 32 characters but 31
        // digits, so a check of the length alone would let it through.
        const Case cases[] = {
            { "ZZZZZZZZ-ZZZZ-ZZZZ-ZZZZ-ZZZZZZZZZZZZ:1", false },
            { "{5D1E4F2A-9B3C-4D6E-8F70-A1B2C3D4E5F6:1a", false },
            { "{5D1E4F2A-9B3C-4D6E-8F70-A1B2C3D4E5F6)}:1a", false },
            { "5D1E4F2A9B3C4D6E8F70A1B2C3D4E5F6xyz:1a", false },
            { "5D1E4F2A9B3C4D6E8F70A1B2C3D4E5-6:1a", false },
            { "5D1E4F2A 9B3C 4D6E 8F70 A1B2C3D4E5F6:1a", false },
            { "{5D1E4F2A-9B3C-4D6E-8F70-A1B2C3D4E5F6}:1a", true },
            { "{5D1E4F2A9B3C4D6E8F70A1B2C3D4E5F6}:1a", true },
            { "5D1E4F2A-9B3C-4D6E-8F70-A1B2C3D4E5F6:1a", true },
            { "5d1e4f2a9b3c4d6e8f70a1b2c3d4e5f6:1a", true },
        };
        for (const Case& c : cases)
        {
            const AssetId id = AssetId::CreateString(c.m_text);
            EXPECT_EQ(id.IsValid(), c.m_valid) << c.m_text << " read as " << id.ToString().c_str();
            if (c.m_valid)
            {
                EXPECT_EQ(id.m_guid, VQ::Uuid::CreateString(GuidText)) << c.m_text;
                EXPECT_EQ(id.m_subId, 26u) << c.m_text;
            }
            else
            {
                // A refused text has to give exactly the default id, not one that is invalid but
                // still carries part of a guid or a sub id.
                EXPECT_EQ(id, AssetId()) << c.m_text;
            }
        }
    }

    TEST(AssetId, ToStringFormatsAndFixedString)
    {
        // Sub id 26 prints as "1a" by default, as "26" in decimal and as "0000001a" in the fixed
        // string, which pads to eight digits.
        const AssetId id(VQ::Uuid::CreateString(GuidText), 26);
        EXPECT_EQ(id.ToString(), std::string(GuidText) + ":1a");
        EXPECT_EQ(id.ToString(AssetId::SubIdDisplayType::Decimal), std::string(GuidText) + ":26");
        EXPECT_EQ(std::string(id.ToFixedString().c_str()), std::string(GuidText) + ":0000001a");
        // The decimal form does not survive a round trip: "26" is read back as hexadecimal and
        // gives 38. Text meant to be parsed again has to use the hexadecimal form.
        EXPECT_EQ(AssetId::CreateString(id.ToString(AssetId::SubIdDisplayType::Decimal)).m_subId, 38u);

        VQStd::string untouched = "keep";
        // The cast makes a display type outside the values used above. The output string must then
        // keep its old content and not be cleared or half written.
        id.ToString(untouched, static_cast<AssetId::SubIdDisplayType>(7));
        EXPECT_EQ(untouched, "keep");
    }

    TEST(AssetId, CompareAndHash)
    {
        const VQ::Uuid guid = VQ::Uuid::CreateString(GuidText);
        const AssetId a(guid, 1);
        const AssetId b(guid, 2);
        EXPECT_EQ(a, AssetId(guid, 1));
        EXPECT_NE(a, b);
        // Both ids share a guid, so the order is decided by the sub id alone. Checking the reverse
        // as well guards the strict ordering that sorted containers rely on.
        EXPECT_TRUE(a < b);
        EXPECT_FALSE(b < a);
        EXPECT_FALSE(AssetId().IsValid());
        // The hash is the guid's hash combined with the sub id by exclusive or, so products of one
        // source with different sub ids get different hash values.
        EXPECT_EQ(HashAssetId(b), guid.GetHash() ^ 2u);
        // The third element equals the first, so three inserts leave two entries. This needs the
        // hash and the equality to agree.
        std::unordered_set<AssetId> set{ a, b, AssetId(guid, 1) };
        EXPECT_EQ(set.size(), 2u);
    }

    TEST(AssetId, ReferenceTextFormsWithAndWithoutHint)
    {
        const AssetId id(VQ::Uuid::CreateString(GuidText), 26);
        // Built from an id and a type with no data behind it, so the text must come from what the
        // reference itself stores. The same guid is used for both parts, which lets one constant
        // describe the whole expected string.
        Asset<AssetData> reference(id, VQ::Uuid::CreateString(GuidText));
        const std::string idText = std::string(GuidText) + ":1a";
        EXPECT_EQ(reference.ToString(), "[AssetId=" + idText + " Type=" + GuidText + "]");
        reference.SetHint("robot.usda");
        EXPECT_EQ(reference.ToString(), "['robot.usda' AssetId=" + idText + " Type=" + GuidText + "]");
    }

    TEST(AssetData, FlagsAndLoadingStates)
    {
        VqTest::RecordingTrace trace;
        TextAsset data;
        // Data constructed directly starts with token -1 and no users, whereas the first data
        // created through the manager gets token 1 in the counting test below.
        EXPECT_EQ(data.GetCreationToken(), -1);
        EXPECT_EQ(data.GetUseCount(), 0);
        data.SetFlag(1, true);
        // Flag 0 and the requeue state are the same bit: setting the flag makes GetRequeue true,
        // and clearing requeue clears the flag while flag 1 stays set.
        data.SetFlag(0, true);
        EXPECT_TRUE(data.GetRequeue());
        data.SetRequeue(false);
        EXPECT_FALSE(data.GetFlag(0));
        EXPECT_TRUE(data.GetFlag(1));
        // Positions run from 0 to 31. Setting 40 has to be reported and dropped, since shifting a
        // 32 bit value that far is undefined in C++ and could disturb another flag.
        data.SetFlag(40, true);
        EXPECT_FALSE(data.GetFlag(40));
        EXPECT_TRUE(trace.HasAssert("Invalid position 40 (32)"));
        data.RegisterWithHandler(nullptr);
        EXPECT_EQ(trace.Errors().back(), "AssetData: No handler to register with");

        // The load behavior sits in the low bits. With just bit 63 set those bits are 0, which
        // reads as PreLoad, so unrelated high flags must be masked off first.
        EXPECT_EQ(ProductDependencyInfo::LoadBehaviorFromFlags(ProductDependencyFlags(1ull << 63)), AssetLoadBehavior::PreLoad);
        EXPECT_EQ(static_cast<int>(ProductDependencyInfo::LoadBehaviorFromFlags(ProductDependencyFlags(3))), 3);
        EXPECT_EQ(ProductDependencyInfo::CreateFlags(AssetLoadBehavior::NoLoad), ProductDependencyFlags(2));
        // PreLoad is the strongest request to load a dependency, and this filter still has to turn
        // it down.
        EXPECT_FALSE(AssetFilterNoAssetLoading(AssetFilterInfo(AssetId(), VQ::Uuid(), AssetLoadBehavior::PreLoad)));
    }

    using AssetReference = AssetFixture;

    TEST_F(AssetReference, CopiesCountAndLastReleaseDestroysThroughTheHandler)
    {
        const AssetId id = AddTextAsset("counted.txt", "abc");
        {
            // The counts are taken inside this scope and the destruction is checked after it,
            // because both references declared here must be gone first.
            Asset<AssetData> first = AssetManager::Instance().FindOrCreateAsset(id, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
            ASSERT_TRUE(first);
            EXPECT_EQ(first.GetData()->GetCreationToken(), 1);
            EXPECT_EQ(first.GetData()->GetUseCount(), 1);
            EXPECT_EQ(first.GetData()->GetWeakUseCount(), 1);
            {
                // A copy typed to the derived class shares the same data object, so it raises the
                // strong and the weak count from 1 to 2, and the end of the inner scope brings the
                // strong count back to 1.
                Asset<TextAsset> copy = first;
                EXPECT_EQ(first.GetData()->GetUseCount(), 2);
                EXPECT_EQ(first.GetData()->GetWeakUseCount(), 2);
                EXPECT_EQ(copy.GetType(), TextAsset::RTTI_Type());
            }
            EXPECT_EQ(first.GetData()->GetUseCount(), 1);
            // While a reference is alive, a second lookup of the id must give the same object; the
            // handler's created counter staying at 1 shows that no twin was made and thrown away.
            Asset<AssetData> again = AssetManager::Instance().FindOrCreateAsset(id, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
            EXPECT_EQ(again.GetData(), first.GetData());
            EXPECT_EQ(m_handler->m_created.load(), 1);
        }
        EXPECT_EQ(m_handler->m_destroyed.load(), 1);
        EXPECT_EQ(AssetManager::Instance().GetAssetCountForTesting(), 0u);
    }

    TEST_F(AssetReference, WrongTypeIsRefusedAndCreateTwiceReports)
    {
        VqTest::RecordingTrace trace;
        const AssetId id = AddTextAsset("typed.txt", "abc");
        // Kept in a variable so that the id is still in the table when the second create runs.
        // That one must return an empty reference and report, not hand out the existing data.
        Asset<AssetData> data = AssetManager::Instance().CreateAsset(id, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        ASSERT_TRUE(data);
        EXPECT_FALSE(AssetManager::Instance().CreateAsset(id, TextAsset::RTTI_Type(), AssetLoadBehavior::Default));
        EXPECT_NE(trace.Errors().back().find("already exists in the database"), std::string::npos);

        class OtherAsset : public AssetData
        {
        public:
            VQ_RTTI(OtherAsset, "{3C0C4E8B-8E4D-4D55-9B5B-1F5D7C1A2B02}", AssetData)
        };
        Asset<OtherAsset> other;
        // Refusing the type has to happen before anything is stored or counted: the reference
        // stays empty with an invalid id, and the use count of the data stays at 1.
        EXPECT_FALSE(other.SetData(data.GetData()));
        EXPECT_FALSE(other);
        EXPECT_FALSE(other.GetId().IsValid());
        EXPECT_NE(trace.Errors().back().find("is not related to Type"), std::string::npos);
        EXPECT_EQ(data.GetData()->GetUseCount(), 1);

        // A refused data pointer leaves a reference that holds data as it was: the id, type and hint it keeps
        // are those of the data it still holds.
        Asset<TextAsset> held = data;
        held.SetHint("typed.txt");
        // This object lives on the stack. If the refused call took a count on it, a later release
        // would try to destroy memory that was never allocated, hence the check that its use count
        // is still 0.
        OtherAsset stranger;
        EXPECT_FALSE(held.SetData(&stranger));
        EXPECT_EQ(held.GetData(), data.GetData());
        EXPECT_EQ(held.GetId(), id);
        EXPECT_EQ(held.GetType(), TextAsset::RTTI_Type());
        EXPECT_EQ(held.GetHint(), "typed.txt");
        EXPECT_EQ(stranger.GetUseCount(), 0);
    }

    // Loads the asset while release is suspended and checks that only the resume destroys it.
    void ExpectSuspendedReleaseHoldsTheDataUntilResumed(const AssetId& id, const VqAssetTest::TextAssetHandler& handler)
    {
        AssetManager::Instance().SuspendAssetRelease();
        // The returned reference is a temporary that dies at the end of this statement, so the use
        // count is already back to 0 on the next line. Suspension must therefore start before the
        // lookup, or the data would be gone before it could be counted.
        AssetManager::Instance().FindOrCreateAsset(id, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
        EXPECT_EQ(AssetManager::Instance().GetAssetCountForTesting(), 1u);
        EXPECT_EQ(handler.m_destroyed.load(), 0);
        AssetManager::Instance().ResumeAssetRelease();
        EXPECT_EQ(AssetManager::Instance().GetAssetCountForTesting(), 0u);
        EXPECT_EQ(handler.m_destroyed.load(), 1);
    }

    TEST_F(AssetReference, SuspendedReleaseKeepsDataUntilResumed)
    {
        const AssetId id = AddTextAsset("suspended.txt", "abc");
        // Has to exist before the release to see the event. The resume destroys the data at once
        // but merely queues the "unloaded" notice, so the recorder counts 0 until the events are
        // dispatched and 1 afterwards.
        VqAssetTest::AssetEventRecorder recorder(id);
        ExpectSuspendedReleaseHoldsTheDataUntilResumed(id, *m_handler);
        EXPECT_EQ(recorder.Count("unloaded"), 0);
        AssetManager::DispatchEvents();
        EXPECT_EQ(recorder.Count("unloaded"), 1);
    }

    // A resume without a suspend is refused: counted, it would leave the next suspend without effect.
    TEST_F(AssetReference, AResumeWithoutASuspendLeavesTheNextSuspendInForce)
    {
        const AssetId id = AddTextAsset("unmatched.txt", "abc");
        {
            // The inner scope ends the recording before the helper runs, and comparing the whole
            // list demands exactly one assert.
            VqTest::RecordingTrace trace;
            AssetManager::Instance().ResumeAssetRelease();
            EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "ResumeAssetRelease called without a matching SuspendAssetRelease" });
        }
        ExpectSuspendedReleaseHoldsTheDataUntilResumed(id, *m_handler);
    }

    //! Data the table never holds, as a copy made for one user alone would be.
    class UnsharedAsset : public AssetData
    {
    public:
        VQ_RTTI(UnsharedAsset, "{8A4C2E61-3B5D-4F70-9E12-6C7D8E9F0A1B}", AssetData)
        using AssetData::AssetData;
        // Tells the manager not to keep this data for sharing, so its release must not wait for a
        // resume.
        bool IsSharedInDatabase() const override { return false; }
    };

    // Suspending release keeps in the table the data nobody holds, for a later lookup to take
    // again; data the table does not hold can never be found again, and goes with its last holder.
    TEST_F(AssetReference, SuspendedReleaseStillDestroysDataTheTableDoesNotHold)
    {
        // A handler of its own keeps this destruction out of the fixture handler's counter, whose
        // final value is checked exactly at the end of the test.
        auto* unsharedHandler = new VqAssetTest::TextAssetHandler();
        AssetManager::Instance().RegisterHandler(unsharedHandler, UnsharedAsset::RTTI_Type());
        AssetManager::Instance().SuspendAssetRelease();
        {
            // The reference is the sole holder and ends with this scope, while release is still
            // suspended.
            Asset<AssetData> unshared(new UnsharedAsset(AssetId(VQ::Uuid::CreateName("unshared"), 0)), AssetLoadBehavior::Default);
        }
        EXPECT_EQ(unsharedHandler->m_destroyed.load(), 1) << "data that is never shared";

        // Replaced by a reload, its last holder letting go before the replacement or after it.
        for (const bool before : { true, false })
        {
            SCOPED_TRACE(before ? "let go before the replacement" : "let go after it");
            const AssetId id(VQ::Uuid::CreateName(before ? "before" : "after"), 0);
            // The counter runs on through both rounds, so each round compares against its own
            // starting value.
            const int destroyed = m_handler->m_destroyed.load();
            Asset<AssetData> old = AssetManager::Instance().FindOrCreateAsset(id, TextAsset::RTTI_Type(), AssetLoadBehavior::Default);
            Asset<AssetData> replacement(new TextAsset(id), AssetLoadBehavior::Default);
            if (before)
            {
                // Dropped here, the old data stays in the table with no users, and the replacement
                // itself must destroy it. In the other round it is still held during the
                // replacement, has left the table by the time it is dropped below, and must go
                // with that last reference.
                old = Asset<AssetData>();
            }
            AssetManager::Instance().ReloadAssetFromData(replacement);
            // Does nothing in the round that already let go; in the other one it releases the last
            // holder of the replaced data.
            old = Asset<AssetData>();
            EXPECT_EQ(m_handler->m_destroyed.load(), destroyed + 1) << "the replaced data";
            EXPECT_EQ(AssetManager::Instance().FindAsset(id, AssetLoadBehavior::Default).Get(), replacement.Get());
        }
        // The replacements, let go while suspended, stayed in the table until now.
        EXPECT_EQ(AssetManager::Instance().GetAssetCountForTesting(), 2u);
        AssetManager::Instance().ResumeAssetRelease();
        EXPECT_EQ(AssetManager::Instance().GetAssetCountForTesting(), 0u);
        // Two replaced objects went during the loop and the two replacements went on the resume,
        // which makes 4.
        EXPECT_EQ(m_handler->m_destroyed.load(), 4);
    }

    //! Data that refers to another asset, as a material refers to its textures.
    class LinkedAsset : public AssetData
    {
    public:
        VQ_RTTI(LinkedAsset, "{5E2B8A11-0C3D-4A7E-9F10-2B3C4D5E6F70}", AssetData)
        Asset<AssetData> m_next;
    };
    // Creates and frees linked data and nothing more. Loading always fails, which does not matter
    // because the test below builds its chain by hand and never loads.
    class LinkedAssetHandler : public AssetHandler
    {
    public:
        AssetData* CreateAsset(const AssetId&, const AssetType&) override { return new LinkedAsset(); }
        void DestroyAsset(AssetData* ptr) override { delete ptr; }
        void GetHandledAssetTypes(AssetTypeList& types) override { types.push_back(LinkedAsset::RTTI_Type()); }
        LoadResult LoadAssetData(const Asset<AssetData>&, std::shared_ptr<AssetDataStream>, const AssetFilterCB&) override
        {
            return LoadResult::Error;
        }
    };

    TEST_F(AssetReference, AssigningAReferenceThatTheReleasedDataHoldsKeepsWhatItSaid)
    {
        AssetManager::Instance().RegisterHandler(new LinkedAssetHandler(), LinkedAsset::RTTI_Type());
        const std::string hint(64, 'h'); // long enough to live on the heap
        // Walking a chain: the reference lets go of the only holder of the reference it is assigned from.
        auto chain = [&](VQ::u32 link) {
            Asset<AssetData> head = AssetManager::Instance().CreateAsset(
                AssetId(VQ::Uuid::CreateName("head"), link), LinkedAsset::RTTI_Type(), AssetLoadBehavior::Default);
            // NoLoad differs from the behavior given to the head, so the checks below can tell
            // whether the walked reference took its settings from the link or kept those of the
            // head.
            Asset<AssetData> next = AssetManager::Instance().CreateAsset(
                AssetId(VQ::Uuid::CreateName("next"), link), LinkedAsset::RTTI_Type(), AssetLoadBehavior::NoLoad);
            next.SetHint(hint);
            // From here the head's data holds the next link, and once the local variable goes at
            // the end of the lambda it is the only one that does.
            static_cast<LinkedAsset*>(head.GetData())->m_next = next;
            return head;
        };
        Asset<AssetData> untyped = chain(1);
        // The source of this assignment lives inside the data that the target is about to release.
        // Releasing first would destroy the source before its id, hint and pointer were read, so
        // they have to be taken over before the old data is let go.
        untyped = static_cast<LinkedAsset*>(untyped.GetData())->m_next;
        Asset<LinkedAsset> typed = chain(2);
        // Repeats the step with a target of the derived type, where the assignment converts from a
        // reference to the base type and has to obey the same order.
        typed = static_cast<LinkedAsset*>(typed.GetData())->m_next;
        // The list holds its own reference to each link, so the use count below is 2: the variable
        // and the list element. The head no longer counts, because it was destroyed by the
        // assignment.
        for (const Asset<AssetData>& walked : { untyped, Asset<AssetData>(typed) })
        {
            EXPECT_EQ(walked.GetId().m_guid, VQ::Uuid::CreateName("next"));
            EXPECT_EQ(walked.GetHint(), hint);
            EXPECT_EQ(walked.GetAutoLoadBehavior(), AssetLoadBehavior::NoLoad);
            EXPECT_EQ(walked.GetData()->GetUseCount(), 2);
        }
        EXPECT_EQ(untyped.GetId().m_subId, 1u);
        EXPECT_EQ(typed.GetId().m_subId, 2u);
    }

    TEST_F(AssetReference, HandlerRegistrationCounts)
    {
        VqTest::RecordingTrace trace;
        auto* second = new VqAssetTest::TextAssetHandler();
        // The type already has the fixture's handler, so this registration is turned down: the
        // newcomer counts no types and lookups still find the first handler.
        AssetManager::Instance().RegisterHandler(second, TextAsset::RTTI_Type());
        EXPECT_EQ(second->GetHandledTypeCount(), 0);
        EXPECT_EQ(AssetManager::Instance().GetHandler(TextAsset::RTTI_Type()), m_handler);
        const VQ::Uuid otherA = VQ::Uuid::CreateName("typeA");
        const VQ::Uuid otherB = VQ::Uuid::CreateName("typeB");
        AssetManager::Instance().RegisterHandler(second, otherA);
        AssetManager::Instance().RegisterHandler(second, otherB);
        EXPECT_EQ(second->GetHandledTypeCount(), 2);
        // Remembered because the refused registration above may have added errors; the point is
        // that the deletion adds none.
        const auto errorsBefore = trace.Errors().size();
        // Deleting a handler that is still registered for two types must take it out of the table
        // for both, or lookups would return a dangling pointer.
        delete second;
        EXPECT_EQ(AssetManager::Instance().GetHandler(otherA), nullptr);
        EXPECT_EQ(AssetManager::Instance().GetHandler(otherB), nullptr);
        EXPECT_EQ(trace.Errors().size(), errorsBefore);
    }

    // Data whose handler has gone is still destroyed once its last reference goes: nothing else can ever free it.
    TEST_F(AssetReference, DataLetGoOfWhileNoHandlerOfItsTypeIsRegisteredIsStillDestroyed)
    {
        struct Case
        {
            const char* m_name;
            // Selects between data created through the manager and data allocated here and wrapped
            // in a reference, which the manager has never listed.
            bool m_madeByTheManager;
        };
        for (const Case& c : { Case{ "listed in the manager", true }, Case{ "never listed", false } })
        {
            SCOPED_TRACE(c.m_name);
            VqTest::RecordingTrace trace;
            VqAssetTest::OtherAssetHandler handler;
            AssetManager::Instance().RegisterHandler(&handler, VqAssetTest::OtherAsset::RTTI_Type());
            // The live count is shared by all instances of the type, so the test works with
            // differences from this baseline.
            const int liveBefore = VqAssetTest::OtherAsset::s_live;
            Asset<AssetData> asset = c.m_madeByTheManager
                ? AssetManager::Instance().CreateAsset(
                      AssetId(VQ::Uuid::CreateName("orphan"), 0), VqAssetTest::OtherAsset::RTTI_Type(), AssetLoadBehavior::Default)
                : Asset<AssetData>(new VqAssetTest::OtherAsset(AssetId(VQ::Uuid::CreateName("orphan"), 1)), AssetLoadBehavior::Default);
            ASSERT_EQ(VqAssetTest::OtherAsset::s_live, liveBefore + 1);
            // The handler goes while the reference is still held, so the reset that follows finds
            // nobody registered to destroy the data. The handler is also a local of this round and
            // must not stay registered beyond it.
            AssetManager::Instance().UnregisterHandler(&handler);
            asset.Reset();
            EXPECT_EQ(VqAssetTest::OtherAsset::s_live, liveBefore) << "the data outlived its last reference";
            EXPECT_TRUE(trace.HasAssert("No handler was registered for asset of type")) << "the orphan is still reported";
        }
    }

    // A reference kept past the manager (an announcement's argument, a component's field) has no table
    // to go back to: the last release of data the table held destroys it, kept it would only leak. Data
    // the table never held may be its holder's own object, which stays the holder's.
    TEST_F(AssetReference, DataLetGoOfAfterTheManagerWasDestroyedIsDestroyedWhenTheManagerHeldIt)
    {
        struct Case
        {
            const char* m_name;
            bool m_madeByTheManager;
        };
        for (const Case& c : { Case{ "listed in the manager", true }, Case{ "the holder's own object", false } })
        {
            SCOPED_TRACE(c.m_name);
            VqTest::RecordingTrace trace;
            // The first round ends with the manager destroyed, so the second has to create one and
            // register the fixture's catalog again before it can go on.
            if (!AssetManager::IsReady())
            {
                AssetManager::Create(AssetManager::Descriptor());
                AssetManager::Instance().RegisterCatalog(m_catalog, VqAssetTest::TextAsset::RTTI_Type());
            }
            VqAssetTest::OtherAssetHandler handler;
            AssetManager::Instance().RegisterHandler(&handler, VqAssetTest::OtherAsset::RTTI_Type());
            const int liveBefore = VqAssetTest::OtherAsset::s_live;
            {
                // Present in both rounds, so it accounts for one live instance; the manager's data
                // makes it two. It is declared before the references so that it outlives them.
                VqAssetTest::OtherAsset own(AssetId(VQ::Uuid::CreateName("outlives"), 1));
                Asset<AssetData> asset = c.m_madeByTheManager
                    ? AssetManager::Instance().CreateAsset(
                          AssetId(VQ::Uuid::CreateName("outlives"), 0), VqAssetTest::OtherAsset::RTTI_Type(), AssetLoadBehavior::Default)
                    : Asset<AssetData>(&own, AssetLoadBehavior::Default);
                // A second reference makes the first reset below a release that is not the last.
                // It shows that counting still works without a manager and that data is not
                // destroyed too early.
                Asset<AssetData> copy = asset;
                ASSERT_EQ(VqAssetTest::OtherAsset::s_live, liveBefore + (c.m_madeByTheManager ? 2 : 1));
                // The handler and the catalog leave first, then the manager is destroyed while
                // both references are still held, which is the situation under test.
                AssetManager::Instance().UnregisterHandler(&handler);
                AssetManager::Instance().UnregisterCatalog(m_catalog);
                AssetManager::Destroy();
                asset.Reset();
                EXPECT_EQ(VqAssetTest::OtherAsset::s_live, liveBefore + (c.m_madeByTheManager ? 2 : 1)) << "destroyed while a reference was left";
                copy.Reset();
                // Both rounds arrive at the same number for different reasons: the manager's data
                // was destroyed and the stack object remains, or the stack object was the one
                // referenced and must be left alone.
                EXPECT_EQ(VqAssetTest::OtherAsset::s_live, liveBefore + 1) << (c.m_madeByTheManager ? "the data outlived its last reference" : "the holder's object was destroyed");
                EXPECT_TRUE(trace.HasAssert("Attempting to release asset after AssetManager has been destroyed")) << "the late release is still reported";
            }
            EXPECT_EQ(VqAssetTest::OtherAsset::s_live, liveBefore);
        }
    }

    // Unregistering waits for the loads in flight and dispatches the queued events meanwhile: an event
    // handler there may unregister (or register) handlers itself. Each type still leaves the table once.
    TEST_F(AssetReference, AHandlerUnregisteredAgainFromAQueuedEventLeavesEveryTypeOnce)
    {
        struct Case
        {
            const char* m_name;
            // Chooses what the queued event does in the middle of the outer call: add many other
            // types, or unregister the same handler a second time.
            bool m_registerMore;
        };
        for (const Case& c : { Case{ "unregistered again", false }, Case{ "others registered meanwhile", true } })
        {
            SCOPED_TRACE(c.m_name);
            auto* handler = new VqAssetTest::TextAssetHandler();
            // The queued function captures this by reference, so it has to live until that
            // function has run, which happens inside the outer unregister call below.
            VqAssetTest::TextAssetHandler more;
            const VQ::Uuid typeA = VQ::Uuid::CreateName("reentered A");
            const VQ::Uuid typeB = VQ::Uuid::CreateName("reentered B");
            AssetManager::Instance().RegisterHandler(handler, typeA);
            AssetManager::Instance().RegisterHandler(handler, typeB);
            // Queued and not run here. It executes when the outer call dispatches events, so the
            // handler table changes while that call is still working on it.
            AssetBus::QueueFunction(
                [handler, &more, &c]
                {
                    if (c.m_registerMore)
                    {
                        // Registers 200 distinct types, so the outer call cannot rely on positions
                        // in the table that it found before dispatching.
                        for (int i = 0; i < 200; ++i)
                        {
                            AssetManager::Instance().RegisterHandler(&more, VQ::Uuid::CreateName(("more " + std::to_string(i)).c_str()));
                        }
                    }
                    else
                    {
                        // The nested call removes both types. When the outer call goes on, it must
                        // notice that they are gone and not count them down again.
                        AssetManager::Instance().UnregisterHandler(handler);
                    }
                });
            AssetManager::Instance().UnregisterHandler(handler);
            EXPECT_EQ(AssetManager::Instance().GetHandler(typeA), nullptr);
            EXPECT_EQ(AssetManager::Instance().GetHandler(typeB), nullptr);
            // Two types were registered, so counting one of them twice would leave a negative
            // number here, and missing one would leave a positive one.
            EXPECT_EQ(handler->GetHandledTypeCount(), 0);
            delete handler;
            // Takes out the types added by the event before the local handler ends. In the round
            // that added none, the call has nothing to remove and the count simply stays 0.
            AssetManager::Instance().UnregisterHandler(&more);
            EXPECT_EQ(more.GetHandledTypeCount(), 0);
        }
    }
} // namespace
