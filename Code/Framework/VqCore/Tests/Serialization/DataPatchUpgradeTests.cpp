/*
 * Checks how a data patch written for an old class version is brought up to the class's current
 * one. A handler files name and type upgrades by field, and a manager built over its upgrades
 * picks those that apply to an address step at the data's version, then rewrites the step and the
 * value. The first tests drive handler and manager directly, and a later one goes through
 * UpgradeDataPatch with a class's own upgrades. The last saves a binary patch under one serialize
 * context and applies it under others that reflect newer shapes of the same class ids.
 */
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Serialization/DataPatchUpgradeManager.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using VQ::DataPatch;
    using VQ::DataPatchUpgradeManager;
    using VQ::SerializeContext;
    using VQ::Serialize::DataPatchNameUpgrade;
    using VQ::Serialize::DataPatchTypeUpgrade;
    using VQ::Serialize::DataPatchUpgrade;
    using VQ::Serialize::DataPatchUpgradeHandler;
    using AddressTypeElement = DataPatch::AddressTypeElement;
    using Bytes = VQ::IO::ByteContainerStream::Container;

    // Builds a member step without class data or class element, so the type id and version are set
    // by hand. The type is int, which is what the int-to-float upgrades on "x" expect to convert
    // from.
    AddressTypeElement Step(const char* name, VQ::u32 version = 0)
    {
        AddressTypeElement step(VQ::Crc32(std::string_view(name)), nullptr, nullptr, AddressTypeElement::ElementType::Member);
        step.m_typeId = VQ::VqTypeInfo<int>::Uuid();
        step.m_typeVersion = version;
        return step;
    }

    //! Upgrades as "kind from->to", renames with their new name.
    std::string Describe(const DataPatchUpgradeManager::UpgradeList& upgrades)
    {
        // The list is written in the order received, so a comparison with this text checks the
        // order of the upgrades as well as the selection. An empty list gives an empty string,
        // which is how a case says that nothing applies.
        std::string text;
        for (const DataPatchUpgrade* upgrade : upgrades)
        {
            text += upgrade->GetUpgradeType() == VQ::Serialize::NameChange ? "name" : "type";
            text += " " + std::to_string(upgrade->FromVersion()) + "->" + std::to_string(upgrade->ToVersion());
            // A type upgrade gets no name part: a retype from 1 to 2 reads "type 1->2;" where a
            // rename of a to b reads "name 1->2 b;".
            if (upgrade->GetUpgradeType() == VQ::Serialize::NameChange)
            {
                text += " " + std::string(upgrade->GetNewName().c_str());
            }
            text += ";";
        }
        return text;
    }

    TEST(DataPatchUpgradeManagerTest, ApplicableUpgradesFollowVersionsAndNewNames)
    {
        VqTest::RecordingTrace trace;
        DataPatchUpgradeHandler handler;
        // The handler owns what it is given, so the upgrades are passed as bare new expressions
        // and not deleted here. The field names form separate groups (a/b, x, p/q, old, late),
        // which keeps one case from picking up another's upgrades.
        handler.AddFieldUpgrade(new DataPatchNameUpgrade(1, 2, "a", "b"));
        handler.AddFieldUpgrade(new DataPatchNameUpgrade(2, 3, "b", "c")); // found through the first's new name
        // Field x gets a retype and a rename with the same version range, which leaves their order
        // to be decided by something other than the version.
        handler.AddFieldUpgrade(new DataPatchTypeUpgrade<int, float>("x", 1, 2, [](const int& v) { return float(v); }));
        handler.AddFieldUpgrade(new DataPatchNameUpgrade(1, 2, "x", "y"));
        // The retype that follows is filed under q, the name p has from version 2 on. A lookup for
        // p finds it by carrying on with the rename's new name.
        handler.AddFieldUpgrade(new DataPatchNameUpgrade(1, 2, "p", "q"));
        handler.AddFieldUpgrade(new DataPatchTypeUpgrade<int, float>("q", 2, 3, [](const int& v) { return float(v); }));
        handler.AddFieldUpgrade(new DataPatchNameUpgrade(1, 2, "old", "new"));
        handler.AddFieldUpgrade(new DataPatchNameUpgrade(3, 4, "late", "later"));

        const struct
        {
            const char* m_field;
            unsigned int m_dataVersion;
            const char* m_expected;
        } cases[] = {
            { "a", 1, "name 1->2 b;name 2->3 c;" },
            { "x", 1, "type 1->2;name 1->2 y;" }, // same from-version: the retype first
            { "p", 1, "name 1->2 q;type 2->3;" }, // an earlier rename comes first
            { "old", 2, "" }, // already written at the to-version
            { "late", 2, "name 3->4 later;" }, // starts above the data's version
            { "none", 1, "" },
        };
        for (const auto& c : cases)
        {
            // Step leaves the element's own version at 0 here, so the data version of a case
            // reaches the selection through the manager alone.
            const DataPatchUpgradeManager manager(&handler.GetUpgrades(), c.m_dataVersion);
            EXPECT_EQ(c.m_expected, Describe(manager.GetApplicableUpgrades(Step(c.m_field)))) << c.m_field;
        }

        SerializeContext context{ true, false };
        const DataPatchUpgradeManager manager(&handler.GetUpgrades(), 1, &context);
        // Starting at version 1, the step goes through both renames, a to b at 2 and b to c at 3.
        // Key, version and path text must therefore all end at the last upgrade, not at the first.
        AddressTypeElement step = Step("a", 1);
        VQStd::any value(5);
        manager.UpgradeElementAndValue(step, value);
        EXPECT_EQ(static_cast<VQ::u32>(VQ::Crc32("c")), step.m_key);
        EXPECT_EQ(3u, step.m_typeVersion);
        // The literal is split before the 3 because a hex escape takes in every hex digit that
        // follows: written in one piece, \xB7 and 3 would be read as a single escape. The two
        // escaped bytes are the UTF-8 form of a middle dot between name and version.
        EXPECT_EQ(std::string("int({72039442-EB38-4D42-A1AD-CB68F7E0EEF6})::c\xC2\xB7" "3/"), step.m_pathText.c_str());
        EXPECT_EQ(5, VQStd::any_cast<int>(value)); // renames leave the value alone

        // The value is still the int 5 left by the renames, so this step shows the conversion
        // itself: the step's type becomes float and the any then holds 5.0f.
        AddressTypeElement retyped = Step("x", 1);
        manager.UpgradeElementAndValue(retyped, value);
        EXPECT_EQ(VQ::VqTypeInfo<float>::Uuid(), retyped.m_typeId);
        EXPECT_EQ(5.0f, VQStd::any_cast<float>(value));
        // This has to stand before the mistyped step, which raises an assert on purpose.
        EXPECT_TRUE(trace.Asserts().empty());

        // The step claims to be a bool while the retype filed for x converts from int, so the
        // types disagree before the upgrade runs.
        AddressTypeElement mistyped = Step("x", 1);
        mistyped.m_typeId = VQ::VqTypeInfo<bool>::Uuid();
        manager.ApplyUpgrades(mistyped, {});
        EXPECT_TRUE(trace.HasAssert("Data Patch Upgrade Failure: address element type does not match the from type of the upgrade."));
        EXPECT_EQ(VQ::VqTypeInfo<float>::Uuid(), mistyped.m_typeId); // rewritten all the same
    }

    //! Counts its deletions: the handler owns what it files.
    class CountedRename : public DataPatchNameUpgrade
    {
    public:
        // Every instance has the same field and versions, so two of them are equal upgrades to the
        // handler. The counter is held by reference and must outlive the handler that deletes the
        // object.
        explicit CountedRename(int& deleted)
            : DataPatchNameUpgrade(1, 2, "a", "b")
            , m_deleted(deleted)
        {
        }
        // The base destructor is virtual, so a deletion through a base pointer is counted too.
        ~CountedRename() override { ++m_deleted; }

    private:
        int& m_deleted;
    };

    // The duplicate comes in two forms that need opposite treatment. An equal but separate object
    // was handed over and must be deleted when refused, while the very object already filed must
    // be left alone, or the handler would keep a pointer to freed memory.
    TEST(DataPatchUpgradeManagerTest, FilingAnUpgradeTwiceKeepsOneAndDeletesOnlyTheRefusedCopy)
    {
        for (const bool sameObject : { true, false })
        {
            SCOPED_TRACE(sameObject ? "the same upgrade filed twice" : "an equal upgrade filed after it");
            VqTest::RecordingTrace trace;
            // Declared outside the inner block so that it can still be read after the handler's
            // destructor has added its own deletions.
            int deleted = 0;
            {
                DataPatchUpgradeHandler handler;
                auto* first = new CountedRename(deleted);
                handler.AddFieldUpgrade(first);
                handler.AddFieldUpgrade(sameObject ? first : new CountedRename(deleted));
                EXPECT_TRUE(trace.HasAssert("Duplicate upgrade to field a from version 1 to version 2"));
                // An ASSERT, since the steps below read the filed upgrade: had it been deleted
                // with the refused one, going on would touch freed memory.
                ASSERT_EQ(deleted, sameObject ? 0 : 1) << "the filed upgrade must stay";
                const DataPatchUpgradeManager manager(&handler.GetUpgrades(), 1);
                EXPECT_EQ("name 1->2 b;", Describe(manager.GetApplicableUpgrades(Step("a"))));
            }
            // Filing the same object twice gives 0 deletions before the block ends and 1 after.
            // With an equal copy it is 1 for the refused one plus 1 for the kept one, so 2.
            EXPECT_EQ(deleted, sameObject ? 1 : 2) << "the handler deletes what it kept, once";
        }
    }

    TEST(DataPatchUpgradeManagerTest, AConversionThatFilesAnotherUpgradeLeavesTheWalkWhole)
    {
        // The conversion runs inside UpgradeElementAndValue while the manager walks the handler's upgrades.
        DataPatchUpgradeHandler handler;
        // Limits the filing to the first call of the conversion; a second round would file the
        // same fifty renames again as duplicates.
        int calls = 0;
        handler.AddFieldUpgrade(new DataPatchTypeUpgrade<int, float>("x", 1, 2,
            [&handler, &calls](const int& v)
            {
                if (++calls == 1)
                {
                    // Versions 10 to 59 give fifty renames on fifty different fields, f10 to f59,
                    // none of which touches x. The walk in progress thus has to give the same
                    // result as if nothing had been filed.
                    for (unsigned int version = 10; version < 60; ++version) // enough to regrow the table
                    {
                        handler.AddFieldUpgrade(new DataPatchNameUpgrade(version, version + 1, "f" + std::to_string(version), "g"));
                    }
                }
                // The added half makes this conversion visible in the final value: 3 becomes 3.5f,
                // and the next upgrade doubles it to 7.0. Skipping either step would give another
                // number or type.
                return float(v) + 0.5f;
            }));
        handler.AddFieldUpgrade(new DataPatchTypeUpgrade<float, double>("x", 2, 3, [](const float& v) { return double(v) * 2; }));
        const DataPatchUpgradeManager manager(&handler.GetUpgrades(), 1);
        AddressTypeElement step = Step("x", 1);
        VQStd::any value(3);
        manager.UpgradeElementAndValue(step, value);
        EXPECT_EQ(7.0, VQStd::any_cast<double>(value));
        EXPECT_EQ(VQ::VqTypeInfo<double>::Uuid(), step.m_typeId);
        // The count goes by field, not by upgrade: the fifty new fields plus x make 51, although x
        // holds two upgrades.
        EXPECT_EQ(51u, handler.GetUpgrades().size()) << "what the conversion filed is kept";
        // A manager built at version 30 finds the rename that was filed from inside the
        // conversion, so those entries can be looked up as well as counted.
        EXPECT_EQ("name 30->31 g;", Describe(DataPatchUpgradeManager(&handler.GetUpgrades(), 30).GetApplicableUpgrades(Step("f30"))));
    }

    // An upgrade of the base class has null type ids and an empty new name, and it hands the value
    // back as it came. The name and type upgrades supply what differs from that.
    TEST(DataPatchUpgradeManagerTest, TheBaseUpgradeChangesNothing)
    {
        const DataPatchUpgrade upgrade("field", 1, 2);
        EXPECT_TRUE(upgrade.FromTypeId().IsNull());
        EXPECT_TRUE(upgrade.ToTypeId().IsNull());
        EXPECT_TRUE(upgrade.GetNewName().empty());
        EXPECT_EQ(3, VQStd::any_cast<int>(upgrade.UpgradeValue(VQStd::any(3))));
    }

    struct Renamed
    {
        VQ_TYPE_INFO(Renamed, "{2B9E4C70-5D13-4A86-B1F0-8C7E3A5D6B22}")
        int m_total = 0;
    };

    TEST(DataPatchUpgradeManagerTest, AddressesOfTheOldestFormPassUnchanged)
    {
        SerializeContext context{ true, false };
        // The rename is filed through the class builder and so belongs to the reflected class.
        // UpgradeDataPatch is given the context and the class id and finds it from there.
        context.Class<Renamed>()->Version(2)->Field("total", &Renamed::m_total)->NameChange(1, 2, "count", "total");
        const VQ::Uuid renamedId = VQ::VqTypeInfo<Renamed>::Uuid();

        DataPatch::AddressType legacy;
        // The key is the hash of the old name, and version 1 is passed below, so the rename from 1
        // to 2 would fit this address. The Legacy element type is what keeps it from being
        // applied.
        legacy.emplace_back(VQ::u64(VQ::Crc32("count")), nullptr, nullptr, AddressTypeElement::ElementType::Legacy);
        VQStd::any value(3);
        VQ::UpgradeDataPatch(&context, renamedId, 1, legacy, value);
        EXPECT_EQ(static_cast<VQ::u32>(VQ::Crc32("count")), legacy[0].m_key);
        EXPECT_EQ(3, VQStd::any_cast<int>(value));

        DataPatch::AddressType typed;
        // The counterpart to the legacy address: the same old name, class and version, but as a
        // Member step. It is renamed to total, which shows that the upgrade was in reach in the
        // first half too.
        typed.push_back(Step("count"));
        VQ::UpgradeDataPatch(&context, renamedId, 1, typed, value);
        EXPECT_EQ(static_cast<VQ::u32>(VQ::Crc32("total")), typed[0].m_key);
    }

    // One class at three versions: "old" (int) at 1, renamed "new" at 2, "new" made a float at 3.
    const char* const VersionedId = "{2B9E4C70-5D13-4A86-B1F0-8C7E3A5D6B20}";
    // The versioned structs share one id and the holders share another, so to a serialize context
    // each group is one class. Each context in the test below reflects a single version of both.
    const char* const HolderId = "{2B9E4C70-5D13-4A86-B1F0-8C7E3A5D6B21}";

    struct VersionedV1
    {
        VQ_TYPE_INFO(VersionedV1, "{2B9E4C70-5D13-4A86-B1F0-8C7E3A5D6B20}")
        VQ_CLASS_ALLOCATOR(VersionedV1, VQ::SystemAllocator)
        int m_value = 0;
        // Keeps its name and type through all versions, so it shows whether the rest of a patch
        // still applies when the other field changes or is lost.
        int m_other = 0;
    };
    // Places the versioned class one level below the patched object, so the field that changes is
    // reached through the holder's field and not directly from the root.
    struct HolderV1
    {
        VQ_TYPE_INFO(HolderV1, "{2B9E4C70-5D13-4A86-B1F0-8C7E3A5D6B21}")
        VQ_CLASS_ALLOCATOR(HolderV1, VQ::SystemAllocator)
        VersionedV1 m_versioned;
    };
    // The layout is that of the first version. What changes at version 2 is the reflected field
    // name, given in the test's context and not in the struct.
    struct VersionedV2
    {
        VQ_TYPE_INFO(VersionedV2, "{2B9E4C70-5D13-4A86-B1F0-8C7E3A5D6B20}")
        VQ_CLASS_ALLOCATOR(VersionedV2, VQ::SystemAllocator)
        int m_value = 0;
        int m_other = 0;
    };
    struct HolderV2
    {
        VQ_TYPE_INFO(HolderV2, "{2B9E4C70-5D13-4A86-B1F0-8C7E3A5D6B21}")
        VQ_CLASS_ALLOCATOR(HolderV2, VQ::SystemAllocator)
        VersionedV2 m_versioned;
    };
    struct VersionedV3
    {
        VQ_TYPE_INFO(VersionedV3, "{2B9E4C70-5D13-4A86-B1F0-8C7E3A5D6B20}")
        VQ_CLASS_ALLOCATOR(VersionedV3, VQ::SystemAllocator)
        float m_value = 0.0f;
        int m_other = 0;
    };
    struct HolderV3
    {
        VQ_TYPE_INFO(HolderV3, "{2B9E4C70-5D13-4A86-B1F0-8C7E3A5D6B21}")
        VQ_CLASS_ALLOCATOR(HolderV3, VQ::SystemAllocator)
        VersionedV3 m_versioned;
    };

    // Loads a patch from the stored bytes with the given context and applies it to a default
    // Holder. The caller owns the result, which is null when the patch can't be loaded, so the
    // callers assert on it before reading fields.
    template<class Holder>
    std::unique_ptr<Holder> ApplyStored(const Bytes& stored, SerializeContext& context)
    {
        // The stream takes a pointer to a container it may change. Working on a copy leaves the
        // stored bytes as they were for the next context that loads them.
        Bytes bytes = stored;
        VQ::IO::ByteContainerStream stream(&bytes);
        std::unique_ptr<DataPatch> patch(VQ::Utils::LoadObjectFromStream<DataPatch>(stream, &context));
        // EXPECT is used because the ASSERT macros return without a value and can't stand in a
        // function that returns one. The null case is handled by hand below.
        EXPECT_TRUE(patch);
        // The members of a default Holder are zero, so a field the patch did not reach shows as 0
        // in the result.
        const Holder source;
        return std::unique_ptr<Holder>(patch ? patch->Apply(&source, &context) : nullptr);
    }

    TEST(DataPatchUpgradeTest, StoredPatchesFollowRenamesAndRetypes)
    {
        VqTest::RecordingTrace trace;
        EXPECT_EQ(VQ::VqTypeInfo<VersionedV1>::Uuid(), VQ::Uuid::CreateString(VersionedId));
        EXPECT_EQ(VQ::VqTypeInfo<HolderV1>::Uuid(), VQ::Uuid::CreateString(HolderId));

        Bytes stored;
        {
            // The old context lives only in this block. Nothing but the stored bytes passes to the
            // later blocks, so those depend on what was written and not on the old reflection.
            SerializeContext old{ true, false };
            // The patch is itself saved and loaded as an object through the context, so its own
            // type has to be reflected in every context used here.
            DataPatch::Reflect(&old);
            old.Class<VersionedV1>()->Version(1)->Field("old", &VersionedV1::m_value)->Field("other", &VersionedV1::m_other);
            old.Class<HolderV1>()->Field("versioned", &HolderV1::m_versioned);
            HolderV1 source;
            HolderV1 target;
            target.m_versioned.m_value = 6;
            target.m_versioned.m_other = 2;
            DataPatch patch;
            ASSERT_TRUE(patch.Create(&source, &target, {}, {}, &old));
            // One entry for each changed field: old goes from 0 to 6 and other from 0 to 2.
            ASSERT_EQ(2u, patch.GetPatchMap().size());
            VQ::IO::ByteContainerStream stream(&stored);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamBinary, &patch, VQ::VqTypeInfo<DataPatch>::Uuid(), &old));
        }
        {
            SerializeContext renamed{ true, false };
            DataPatch::Reflect(&renamed);
            renamed.Class<VersionedV2>()
                ->Version(2)
                ->Field("new", &VersionedV2::m_value)
                ->Field("other", &VersionedV2::m_other)
                ->NameChange(1, 2, "old", "new");
            renamed.Class<HolderV2>()->Field("versioned", &HolderV2::m_versioned);
            auto result = ApplyStored<HolderV2>(stored, renamed);
            ASSERT_TRUE(result);
            EXPECT_EQ(6, result->m_versioned.m_value);
            EXPECT_EQ(2, result->m_versioned.m_other);
        }
        {
            SerializeContext retyped{ true, false };
            DataPatch::Reflect(&retyped);
            // The builder is kept in a variable because two routes are needed: its NameChange
            // files the rename, and its class data gives direct access to the upgrade handler for
            // the retype.
            auto builder = retyped.Class<VersionedV3>();
            builder->Version(3)->Field("new", &VersionedV3::m_value)->Field("other", &VersionedV3::m_other)->NameChange(1, 2, "old", "new");
            // Filed under new, the name the field has from version 2 on, since a patch at version
            // 1 goes through the rename before it gets here. Halving tells the conversion apart
            // from a plain cast: the stored 6 must arrive as 3.0f, not 6.0f.
            builder.GetClassData()->m_dataPatchUpgrader.AddFieldUpgrade(
                new DataPatchTypeUpgrade<int, float>("new", 2, 3, [](const int& value) { return value * 0.5f; }));
            retyped.Class<HolderV3>()->Field("versioned", &HolderV3::m_versioned);
            auto result = ApplyStored<HolderV3>(stored, retyped);
            ASSERT_TRUE(result);
            EXPECT_EQ(3.0f, result->m_versioned.m_value);
            EXPECT_EQ(2, result->m_versioned.m_other);
        }
        {
            // Without the rename the old field no longer resolves: it is skipped, the rest applies.
            SerializeContext forgotten{ true, false };
            DataPatch::Reflect(&forgotten);
            // The same shape and version as the renamed context but with no NameChange. The stored
            // address for old then matches no field, and m_value keeps its default of 0.
            forgotten.Class<VersionedV2>()->Version(2)->Field("new", &VersionedV2::m_value)->Field("other", &VersionedV2::m_other);
            forgotten.Class<HolderV2>()->Field("versioned", &HolderV2::m_versioned);
            auto result = ApplyStored<HolderV2>(stored, forgotten);
            ASSERT_TRUE(result);
            EXPECT_EQ(0, result->m_versioned.m_value);
            EXPECT_EQ(2, result->m_versioned.m_other);
        }
        // The trace covers all four contexts, so the field that no longer resolves must also be
        // dropped without an assert.
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace
