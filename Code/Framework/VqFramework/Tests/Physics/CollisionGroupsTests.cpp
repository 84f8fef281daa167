/*
 * Covers the 64-bit layer mask of a collision group, the ordered list of named presets that groups
 * are looked up in, and the script constructor that makes a group from a preset name. Ids are
 * derived from short names, so a test can name the same preset again without storing its id. Names
 * and ids may repeat in the list: lookups and edits take the first match, while deletion takes all
 * of them. A lookup that finds no group falls back to the group with every layer set.
 */
#include <VqFramework/Physics/Collision/CollisionGroups.h>
#include <VqFramework/Physics/Configuration/CollisionConfiguration.h>

#include "Common/RecordingTrace.h"

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VqPhysics::CollisionGroup;
    using VqPhysics::CollisionGroups;
    using VqPhysics::CollisionLayer;
    using Id = CollisionGroups::Id;

    // The id is computed from the name, so equal names give equal ids in every call.
    Id IdOf(const char* name)
    {
        return Id{ VQ::Uuid::CreateName(name) };
    }

    TEST(CollisionGroup, LayersAddAndClearSingleBits)
    {
        // Bits 0 and 5 give 1 + 32 = 33, and adding layer 5 a second time changes nothing.
        const CollisionGroup zeroAndFive = CollisionLayer(VQ::u8(0)) | CollisionLayer(VQ::u8(5));
        EXPECT_EQ(zeroAndFive.GetMask(), 33u);
        EXPECT_EQ((zeroAndFive | CollisionLayer(VQ::u8(5))).GetMask(), 33u);
        EXPECT_EQ(CollisionGroup::None.GetMask(), 0u);
        EXPECT_EQ(CollisionGroup::All.GetMask(), ~VQ::u64(0));
        EXPECT_EQ(CollisionGroup(), CollisionGroup::All);

        CollisionGroup group = CollisionGroup::All;
        group.SetLayer(CollisionLayer(VQ::u8(3)), false);
        // Layer 3 is bit value 8, so clearing it leaves every bit but that one.
        EXPECT_EQ(group.GetMask(), ~VQ::u64(8));
        EXPECT_FALSE(group.IsSet(CollisionLayer(VQ::u8(3))));
        EXPECT_TRUE(group.IsSet(CollisionLayer(VQ::u8(4))));

        VqTest::RecordingTrace quiet; // the layer's own index report is not under test here
        CollisionGroup wrapped = CollisionGroup::None;
        // An index past 63 wraps: 66 - 64 = 2, which sets bit value 4, the same bit that layer 2
        // tests.
        wrapped.SetLayer(CollisionLayer(VQ::u8(66)), true);
        EXPECT_EQ(wrapped.GetMask(), 4u);
        EXPECT_TRUE(wrapped.IsSet(CollisionLayer(VQ::u8(2))));
    }

    TEST(CollisionGroups, LookupsTakeTheFirstPresetAndFallBackToDefaults)
    {
        VqTest::RecordingTrace trace;
        CollisionGroups groups;
        EXPECT_EQ(groups.FindGroupById(IdOf("a")), CollisionGroup::All);
        EXPECT_EQ(groups.FindGroupIdByName("Ground"), Id());
        EXPECT_EQ(groups.FindGroupNameById(IdOf("a")), "");
        // The three lookups above miss without a word. This check has to come before the lookup by
        // name, which is the one that warns.
        EXPECT_TRUE(trace.Warnings().empty());
        EXPECT_EQ(groups.FindGroupByName("Ground"), CollisionGroup::All);
        EXPECT_EQ(trace.Warnings(),
            std::vector<std::string>{ "CollisionGroups: Could not find collision group:Ground. Does it exist in the physx configuration window?" });

        // CreateGroup hands back the id it was given. The next preset repeats the name "Ground"
        // with another id, so the name finds mask 1 while the second id still finds mask 2.
        EXPECT_EQ(groups.CreateGroup("Ground", CollisionGroup(1), IdOf("a"), false), IdOf("a"));
        groups.CreateGroup("Ground", CollisionGroup(2), IdOf("b"), false);
        groups.CreateGroup("", CollisionGroup(4), IdOf("c"), true);
        EXPECT_EQ(groups.FindGroupByName("Ground").GetMask(), 1u);
        EXPECT_EQ(groups.FindGroupIdByName("Ground"), IdOf("a"));
        EXPECT_EQ(groups.FindGroupNameById(IdOf("b")), "Ground");
        EXPECT_EQ(groups.FindGroupById(IdOf("b")).GetMask(), 2u);
        EXPECT_EQ(groups.FindGroupByName("").GetMask(), 4u);

        // Names are case sensitive, so "ground" misses. A failed lookup must leave the output
        // argument as it was, here 7, and give one warning.
        CollisionGroup unchanged(7);
        trace.Clear();
        EXPECT_FALSE(groups.TryFindGroupByName("ground", unchanged));
        EXPECT_EQ(unchanged.GetMask(), 7u);
        EXPECT_EQ(trace.Warnings().size(), 1u);
    }

    // Both presets share an id, and the edits must reach only the first: its mask becomes 2 from
    // layer 1, while the second keeps its name and its empty mask. Edits for an unknown id are
    // ignored and add no preset.
    TEST(CollisionGroups, EditsReachTheFirstPresetWithTheId)
    {
        CollisionGroups groups;
        groups.CreateGroup("One", CollisionGroup::None, IdOf("a"), true);
        groups.CreateGroup("Two", CollisionGroup::None, IdOf("a"), false);
        groups.SetGroupName(IdOf("a"), "Renamed");
        groups.SetLayer(IdOf("a"), CollisionLayer(VQ::u8(1)), true);
        groups.SetGroupName(IdOf("missing"), "Nobody");
        groups.SetLayer(IdOf("missing"), CollisionLayer(VQ::u8(2)), true);
        ASSERT_EQ(groups.GetPresets().size(), 2u);
        EXPECT_EQ(groups.GetPresets()[0].m_name, "Renamed");
        EXPECT_EQ(groups.GetPresets()[0].m_group.GetMask(), 2u);
        EXPECT_EQ(groups.GetPresets()[1].m_name, "Two");
        EXPECT_EQ(groups.GetPresets()[1].m_group.GetMask(), 0u);
    }

    // Unlike the edits, deletion goes through the whole list: A1 and A2 share an id and both go,
    // although B stands between them.
    TEST(CollisionGroups, DeleteRemovesEveryPresetWithTheIdButNeverForTheNullId)
    {
        CollisionGroups groups;
        groups.CreateGroup("Null", CollisionGroup::All, Id(), false);
        groups.CreateGroup("A1", CollisionGroup::All, IdOf("a"), true);
        groups.CreateGroup("B", CollisionGroup::All, IdOf("b"), false);
        groups.CreateGroup("A2", CollisionGroup::All, IdOf("a"), false);
        // A preset stored under the null id stays, so a default-constructed id can't remove
        // anything by accident.
        groups.DeleteGroup(Id());
        EXPECT_EQ(groups.GetPresets().size(), 4u);
        const CollisionGroups before = groups;
        groups.DeleteGroup(IdOf("missing"));
        EXPECT_EQ(groups, before);
        groups.DeleteGroup(IdOf("a"));
        // The presets that are left keep their relative order.
        ASSERT_EQ(groups.GetPresets().size(), 2u);
        EXPECT_EQ(groups.GetPresets()[0].m_name, "Null");
        EXPECT_EQ(groups.GetPresets()[1].m_name, "B");
    }

    // The same two presets in another order compare unequal, and so do lists that differ only in
    // the last argument of CreateGroup.
    TEST(CollisionGroups, EqualityFollowsListOrderAndEveryPresetField)
    {
        CollisionGroups ab;
        ab.CreateGroup("A", CollisionGroup(1), IdOf("a"), false);
        ab.CreateGroup("B", CollisionGroup(2), IdOf("b"), false);
        CollisionGroups ba;
        ba.CreateGroup("B", CollisionGroup(2), IdOf("b"), false);
        ba.CreateGroup("A", CollisionGroup(1), IdOf("a"), false);
        EXPECT_NE(ab, ba);
        CollisionGroups readOnly;
        readOnly.CreateGroup("A", CollisionGroup(1), IdOf("a"), true);
        readOnly.CreateGroup("B", CollisionGroup(2), IdOf("b"), false);
        EXPECT_NE(ab, readOnly);

        VqPhysics::CollisionConfiguration first;
        VqPhysics::CollisionConfiguration second;
        EXPECT_EQ(first, second);
        second.m_collisionLayers.SetName(VQ::u64(4), "Props");
        EXPECT_NE(first, second);
        // Undoes the layer name change, so the next inequality can come from the groups alone.
        second = first;
        second.m_collisionGroups.CreateGroup("A", CollisionGroup(1), IdOf("a"), false);
        EXPECT_NE(first, second);
    }

    // Records the mask of every group a script hands over.
    std::vector<VQ::u64> s_seen;
    // Bound into the script context as a plain function, so its results go to s_seen. A test
    // clears that list before each script whose output it checks.
    void Record(const CollisionGroup& group)
    {
        s_seen.push_back(group.GetMask());
    }

    TEST(CollisionGroupScript, ScriptsBuildGroupsFromOnePresetName)
    {
        VqTest::RecordingTrace trace;
        VQ::BehaviorContext behavior;
        CollisionGroup::Reflect(&behavior);
        behavior.Method("Record", &Record);
        VQ::ScriptContext script;
        // The group type and Record are put into the behavior context before it is bound. The
        // context is declared ahead of the script, so it also outlives it.
        script.BindTo(&behavior);
        std::vector<std::string> errors;
        script.SetErrorHook([&errors](VQ::ScriptContext*, VQ::ScriptContext::ErrorType, const char* message) { errors.emplace_back(message); });

        s_seen.clear();
        // No preset of this name has been created here, so the script receives the fallback group
        // with all 64 bits set.
        ASSERT_TRUE(script.Execute("Record(CollisionGroup('Ground'))")) << (errors.empty() ? "" : errors[0]);
        EXPECT_EQ(s_seen, std::vector<VQ::u64>{ ~VQ::u64(0) });

        struct Case
        {
            const char* m_script;
            const char* m_error;
        };
        const Case cases[] = {
            { "g = CollisionGroup()", "CollisionGroup() accepts only 1 argument, not 0" },
            { "g = CollisionGroup('a', 'b')", "CollisionGroup() accepts only 1 argument, not 2" },
            { "g = CollisionGroup(5)", "Argument to CollisionGroup() should be string" },
        };
        for (const Case& c : cases)
        {
            errors.clear();
            script.Execute(c.m_script);
            bool reported = false;
            // A script may report more than one message; it is enough that one of them contains
            // the expected text.
            for (const std::string& error : errors)
            {
                reported = reported || error.find(c.m_error) != std::string::npos;
            }
            EXPECT_TRUE(reported) << c.m_script << ": " << (errors.empty() ? "no error" : errors[0]);
            // What the script holds afterwards is a real group, not storage nothing was built in.
            s_seen.clear();
            // If g were nil, Record would not run and s_seen would stay empty, so the comparison
            // below also proves that g holds a group.
            script.Execute("if g ~= nil then Record(g) end");
            EXPECT_EQ(s_seen, std::vector<VQ::u64>{ ~VQ::u64(0) }) << c.m_script;
        }
        // Has unreferenced script objects collected while the behavior context and the trace still
        // exist.
        script.GarbageCollect();
    }
} // namespace
