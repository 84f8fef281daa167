/*
 * Pins down how a store that maps each entity to flag bytes by field address behaves when it is
 * set, cleared, copied, imported, remapped and handed to patching. Zero bytes and entities with an
 * empty map must not stay in it, so the tests look at the whole store as well as at single
 * getters. The checked setters first ask an optional validity function, while undo, copying and
 * importing go past it. Several tests pass in data or callbacks that reach back into the store
 * being read or changed, so an operation must not lean on entries that can move or vanish under
 * it.
 */
#include "Slice/SliceTestFixture.h"

#include <VqCore/Math/Crc.h>

#include "Common/PoisonFreedMemory.h"

#include <functional>
#include <string>

namespace SliceDataFlagsTests
{
    using VQ::EntityId;
    using VQ::SliceComponent;
    using Flags = SliceComponent::DataFlagsPerEntity;
    using FlagsMap = VQ::DataPatch::FlagsMap;
    using Address = VQ::DataPatch::AddressType;
    using Element = VQ::DataPatch::AddressTypeElement;

    // Makes one address element per key, in the order given, so { 1, 2 } becomes a two-element
    // address. The tests compare such addresses directly with the ones patching produces.
    Address FieldAddress(std::initializer_list<VQ::u64> keys)
    {
        Address address;
        for (VQ::u64 key : keys)
        {
            address.emplace_back(key, nullptr, nullptr, Element::ElementType::Legacy);
        }
        return address;
    }

    const EntityId A(10);
    const EntityId B(20);
    const Address X = FieldAddress({ 1 });
    // Y extends X by one element. The two are still separate keys in the store: setting or
    // clearing one leaves the other alone.
    const Address Y = FieldAddress({ 1, 2 });

    //! Accepts only entity A.
    bool OnlyA(EntityId id) { return id == A; }

    TEST(SliceDataFlags, SettingAtAnAddressStoresNonZeroBytesAndZeroErasesTheEntityWithItsLastAddress)
    {
        Flags flags;
        EXPECT_TRUE(flags.SetEntityDataFlagsAtAddress(A, X, 0x01));
        EXPECT_TRUE(flags.SetEntityDataFlagsAtAddress(A, Y, 0x02));
        EXPECT_TRUE(flags.SetEntityDataFlagsAtAddress(A, X, 0x04)) << "an existing byte is overwritten";
        // Overwriting leaves 0x04; ORing onto the earlier 0x01 would have given 0x05. Only
        // importing merges bits.
        EXPECT_EQ(flags.GetEntityDataFlagsAtAddress(A, X), 0x04);
        EXPECT_EQ(flags.GetEntityDataFlagsAtAddress(B, X), 0);
        EXPECT_TRUE(flags.SetEntityDataFlagsAtAddress(B, X, 0)) << "zero at an address never set is accepted and stores nothing";
        // The getter answers 0 for a missing entity too, so the count is what shows that no empty
        // entry was left behind for B.
        EXPECT_EQ(flags.GetAllEntityDataFlags().count(B), 0u);

        EXPECT_TRUE(flags.SetEntityDataFlagsAtAddress(A, X, 0));
        // Y still holds 0x02, so the entity stays until the next call clears that address as well.
        EXPECT_EQ(flags.GetEntityDataFlags(A).size(), 1u);
        EXPECT_TRUE(flags.SetEntityDataFlagsAtAddress(A, Y, 0));
        EXPECT_TRUE(flags.GetEntityDataFlags(A).empty());
        EXPECT_TRUE(flags.GetAllEntityDataFlags().empty());
        EXPECT_EQ(&flags.GetEntityDataFlags(A), &flags.GetEntityDataFlags(B)) << "entities without flags share one empty map";
    }

    TEST(SliceDataFlags, TheValidityFunctionGuardsTheCheckedSettersButNotUndo)
    {
        Flags flags(&OnlyA);
        EXPECT_TRUE(flags.IsValidEntity(A));
        EXPECT_FALSE(flags.IsValidEntity(B));
        const FlagsMap some{ { X, 0x01 } };

        // All three checked calls must report failure for B and leave the store as it was.
        // Clearing is refused too, even though B has nothing to clear.
        EXPECT_FALSE(flags.SetEntityDataFlags(B, some));
        EXPECT_FALSE(flags.SetEntityDataFlagsAtAddress(B, X, 0x01));
        EXPECT_FALSE(flags.ClearEntityDataFlags(B));
        EXPECT_TRUE(flags.GetAllEntityDataFlags().empty());

        // This call bypasses the function and leaves flags for B in the store, which gives the
        // last clear in this test something to remove.
        flags.SetEntityDataFlagsForUndo(B, some);
        EXPECT_EQ(flags.GetEntityDataFlags(B), some) << "undo restores flags of any entity";
        EXPECT_TRUE(flags.SetEntityDataFlags(A, some));
        EXPECT_TRUE(flags.SetEntityDataFlags(A, {})) << "an empty map erases the entity";
        EXPECT_EQ(flags.GetAllEntityDataFlags().count(A), 0u);
        EXPECT_TRUE(flags.ClearEntityDataFlags(A)) << "clearing an entity without flags succeeds";

        // A null function means that any entity is accepted, so B, refused until now, can be
        // cleared through the checked call.
        flags.SetIsValidEntityFunction(nullptr);
        EXPECT_TRUE(flags.IsValidEntity(B));
        EXPECT_TRUE(flags.ClearEntityDataFlags(B));
        EXPECT_TRUE(flags.GetAllEntityDataFlags().empty());
    }

    // A validity function built lazily: its first call installs the cheaper one it has worked out, then answers
    // from its own captures.
    TEST(SliceDataFlags, AValidityFunctionMayReplaceItselfWhileItRuns)
    {
        // Declared before the store so that it is destroyed after it and covers the whole life of
        // the closure and its captures.
        const VqTest::ScopedFreedMemoryPoison poison;
        Flags flags;
        // Sixty-four characters are too many for the inline buffer of the usual std::string
        // implementations, so the captured copy holds heap memory that would be released together
        // with the closure.
        const std::string accepted(64, 'a');
        flags.SetIsValidEntityFunction(
            [&flags, name = accepted](EntityId id)
            {
                // Replaces the very closure that is running, and the next line still reads its
                // capture. The store must keep the running function alive until it returns;
                // otherwise the comparison would read a destroyed string.
                flags.SetIsValidEntityFunction(&OnlyA);
                return id == A && name == std::string(64, 'a');
            });
        EXPECT_TRUE(flags.SetEntityDataFlagsAtAddress(A, X, 0x01));
        EXPECT_EQ(flags.GetEntityDataFlagsAtAddress(A, X), 0x01);
        EXPECT_FALSE(flags.IsValidEntity(B)) << "the replacement answers from now on";
    }

    TEST(SliceDataFlags, CopyingTakesTheFlagsButKeepsTheValidityFunction)
    {
        Flags source;
        source.SetEntityDataFlagsAtAddress(B, X, 0x01);
        Flags target(&OnlyA);
        // The source has no validity function and the target refuses B. That B's flags arrive
        // shows that copying does not ask the function, and that B is still refused afterwards
        // shows that the function was not copied along.
        target.CopyDataFlagsFrom(source);
        EXPECT_EQ(target.GetEntityDataFlagsAtAddress(B, X), 0x01);
        EXPECT_FALSE(target.IsValidEntity(B));
        // A copy that emptied the target before reading the source would lose everything here.
        target.CopyDataFlagsFrom(target);
        EXPECT_EQ(target.GetEntityDataFlagsAtAddress(B, X), 0x01) << "copying from itself changes nothing";

        Flags moved(&OnlyA);
        // Takes the overload for a source that is given up, so the source is not read again after
        // this line.
        moved.CopyDataFlagsFrom(std::move(source));
        EXPECT_EQ(moved.GetEntityDataFlagsAtAddress(B, X), 0x01);
        EXPECT_FALSE(moved.IsValidEntity(B));
    }

    TEST(SliceDataFlags, ImportingOrsBytesInAfterRemapAndTransform)
    {
        Flags source;
        source.SetEntityDataFlagsAtAddress(A, X, 0x01);
        source.SetEntityDataFlagsAtAddress(A, Y, 0x20);
        source.SetEntityDataFlagsAtAddress(B, X, 0x04);

        Flags target(&OnlyA);
        target.SetEntityDataFlagsAtAddress(A, X, 0x02);
        // Only A is mapped, so A's bytes land under B, and the source's own B has nowhere to go.
        const SliceComponent::EntityIdToEntityIdMap remap{ { A, B } };
        target.ImportDataFlagsFrom(source, &remap);
        // The second pass computes 0x01 | 0x01 and stays at 0x01, where adding would give 0x02.
        target.ImportDataFlagsFrom(source, &remap);
        EXPECT_EQ(target.GetEntityDataFlagsAtAddress(B, X), 0x01) << "ORing twice is the same as once; the validity function is not asked";
        EXPECT_EQ(target.GetEntityDataFlagsAtAddress(B, Y), 0x20);
        EXPECT_EQ(target.GetEntityDataFlagsAtAddress(A, X), 0x02) << "entity B of the source has no mapping and is skipped";

        // Without a map the ids stay as they are, and the transform runs before the OR. A at X:
        // 0x01 becomes 0x02 and merges with 0x02. A at Y: 0x20 becomes 0x40. B at X: 0x04 becomes
        // 0x08 and joins 0x01 to make 0x09.
        target.ImportDataFlagsFrom(source, nullptr, [](VQ::DataPatch::Flags flags) { return static_cast<VQ::DataPatch::Flags>(flags << 1); });
        EXPECT_EQ(target.GetEntityDataFlagsAtAddress(A, X), 0x02 | 0x02);
        EXPECT_EQ(target.GetEntityDataFlagsAtAddress(A, Y), 0x40);
        EXPECT_EQ(target.GetEntityDataFlagsAtAddress(B, X), 0x01 | 0x08);

        Flags self;
        self.SetEntityDataFlagsAtAddress(A, X, 0x01);
        const SliceComponent::EntityIdToEntityIdMap spread{ { A, EntityId(1000) } };
        // The import inserts entity 1000 into the same store it reads from. A keeps its byte as
        // well, because importing adds entries and does not move them.
        self.ImportDataFlagsFrom(self, &spread);
        EXPECT_EQ(self.GetEntityDataFlagsAtAddress(EntityId(1000), X), 0x01) << "importing from itself reads the flags as they were";
        EXPECT_EQ(self.GetEntityDataFlagsAtAddress(A, X), 0x01);

        Flags untouched;
        untouched.ImportDataFlagsFrom(source, nullptr, [](VQ::DataPatch::Flags) { return VQ::DataPatch::Flags(0); });
        EXPECT_TRUE(untouched.GetAllEntityDataFlags().empty()) << "zero bytes are never stored";
    }

    // The transform is outside code: it may change the flags being imported, down to clearing them, while the import
    // walks them. The import takes them as they were when it began.
    TEST(SliceDataFlags, ATransformThatChangesTheSourceWhileItIsImportedLeavesTheImportWhole)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* what;
            std::function<void(Flags&)> change;
        };
        // The first two cases take away what the import is reading, as a whole or one address at a
        // time. The third keeps A but makes the store grow around it.
        const Case cases[] = {
            { "clears the entity being walked", [](Flags& source) { source.ClearEntityDataFlags(A); } },
            { "erases the address being walked", [](Flags& source) { source.SetEntityDataFlagsAtAddress(A, X, 0); source.SetEntityDataFlagsAtAddress(A, Y, 0); } },
            { "adds entities until the map rehashes",
                [](Flags& source)
                {
                    // Adds 300 entities, ids 100 to 399, to a store that held one.
                    for (VQ::u64 id = 100; id < 400; ++id)
                    {
                        source.SetEntityDataFlagsAtAddress(EntityId(id), X, 0x01);
                    }
                } },
        };
        for (const Case& test : cases)
        {
            Flags source;
            source.SetEntityDataFlagsAtAddress(A, X, 0x01);
            source.SetEntityDataFlagsAtAddress(A, Y, 0x02);
            Flags target;
            bool changed = false;
            target.ImportDataFlagsFrom(source, nullptr,
                [&](VQ::DataPatch::Flags flags)
                {
                    // The change happens on the first byte only, so the second byte is fetched
                    // after the source has already been altered.
                    if (!changed)
                    {
                        changed = true;
                        test.change(source);
                    }
                    return flags;
                });
            EXPECT_EQ(target.GetEntityDataFlagsAtAddress(A, X), 0x01) << test.what;
            EXPECT_EQ(target.GetEntityDataFlagsAtAddress(A, Y), 0x02) << test.what;
            // In the last case the source ends with 301 entities, yet the target must hold A
            // alone.
            EXPECT_EQ(target.GetAllEntityDataFlags().size(), 1u) << test.what << ": what the transform added is not imported";
        }
    }

    TEST(SliceDataFlags, FlagsForPatchingSitUnderTheContainersEntitiesByEntityId)
    {
        // The prefix is the key of the container's entities followed by the entity id, so for A,
        // whose id is 10, it ends in 10.
        const Address prefix = Flags::GetContainerAddressPrefix(A);
        ASSERT_EQ(prefix.size(), 2u);
        EXPECT_EQ(prefix[0].m_key, 0x50EC64E5u);
        EXPECT_EQ(prefix[1].m_key, 10u);
        EXPECT_EQ(prefix[0], Element(VQ::Crc32("entities"), nullptr, nullptr, Element::ElementType::Legacy));

        Flags flags;
        flags.SetEntityDataFlagsAtAddress(A, Y, 0x01);
        flags.SetEntityDataFlagsAtAddress(B, X, 0x02);
        const FlagsMap all = flags.GetDataFlagsForPatching();
        // Each stored address is appended to its entity's prefix: Y, which is { 1, 2 }, follows 10
        // for A, and X, which is { 1 }, follows 20 for B.
        EXPECT_EQ(all, (FlagsMap{ { FieldAddress({ 0x50EC64E5u, 10, 1, 2 }), 0x01 }, { FieldAddress({ 0x50EC64E5u, 20, 1 }), 0x02 } }));

        // With a map, the mapped id takes the place of the entity's own in the prefix, so A
        // appears as 3 instead of 10.
        const SliceComponent::EntityIdToEntityIdMap toBase{ { A, EntityId(3) } };
        EXPECT_EQ(flags.GetDataFlagsForPatching(&toBase), (FlagsMap{ { FieldAddress({ 0x50EC64E5u, 3, 1, 2 }), 0x01 } }))
            << "an entity the map lacks is left out";
    }

    TEST(SliceDataFlags, AnInstanceHandsItsFlagsToPatchingUnderBaseIds)
    {
        SliceComponent::SliceInstance instance;
        // The map runs from base id to new id, while the flags are stored under new ids, so
        // patching has to look them up in reverse. A goes back to 1, and the expected address ends
        // in 1, 1: the base id, then the key of X.
        instance.m_baseToNewIdMap = { { EntityId(1), A }, { EntityId(2), B } };
        instance.GetDataFlags().SetEntityDataFlagsAtAddress(A, X, 0x04);
        // The unchecked setter gets entity 99 into the store whatever the validity function says,
        // so the filter under test is the one in patching.
        instance.GetDataFlags().SetEntityDataFlagsForUndo(EntityId(99), FlagsMap{ { X, 0x01 } });
        EXPECT_EQ(instance.GetDataFlagsForPatching(), (FlagsMap{ { FieldAddress({ 0x50EC64E5u, 1, 1 }), 0x04 } }))
            << "only entities of the instance's id map count";
    }

    TEST(SliceDataFlags, RemappingRekeysAndDropsAndCleanupKeepsOnlyListedEntities)
    {
        Flags flags;
        flags.SetEntityDataFlagsAtAddress(A, X, 0x01);
        flags.SetEntityDataFlagsAtAddress(B, X, 0x02);
        flags.RemapEntityIds({ { A, EntityId(30) } });
        EXPECT_EQ(flags.GetEntityDataFlagsAtAddress(EntityId(30), X), 0x01);
        EXPECT_EQ(flags.GetAllEntityDataFlags().size(), 1u);
        // An empty map names no entity, so it drops everything; it does not mean that ids stay
        // unchanged.
        flags.RemapEntityIds({});
        EXPECT_TRUE(flags.GetAllEntityDataFlags().empty());

        flags.SetEntityDataFlagsAtAddress(A, X, 0x01);
        flags.SetEntityDataFlagsAtAddress(B, X, 0x02);
        VQ::Entity kept(A, "kept");
        // Null entries in the list are skipped. Entities are matched by id, so the one built here
        // with id A keeps A's flags.
        flags.Cleanup({ nullptr, &kept });
        EXPECT_EQ(flags.GetEntityDataFlagsAtAddress(A, X), 0x01);
        EXPECT_EQ(flags.GetAllEntityDataFlags().count(B), 0u);
        flags.Cleanup({});
        EXPECT_TRUE(flags.GetAllEntityDataFlags().empty());
    }

    TEST(SliceDataFlags, FlagsHandedFromTheObjectItselfAndRemapsThatSwapIdsKeepEveryByte)
    {
        // A clone swaps ids between entities it regenerates; an editor copies one entity's flags to another
        // straight from the object they are stored in.
        Flags flags;
        flags.SetEntityDataFlagsAtAddress(A, X, 0x01);
        flags.SetEntityDataFlagsAtAddress(B, Y, 0x02);
        // Both moves must read the flags as they were before. Done in place one after the other,
        // the first move would overwrite or merge with the flags that the second still has to
        // carry.
        flags.RemapEntityIds({ { A, B }, { B, A } });
        EXPECT_EQ(flags.GetEntityDataFlagsAtAddress(B, X), 0x01);
        EXPECT_EQ(flags.GetEntityDataFlagsAtAddress(A, Y), 0x02);
        EXPECT_EQ(flags.GetEntityDataFlagsAtAddress(A, X), 0);
        EXPECT_EQ(flags.GetEntityDataFlagsAtAddress(B, Y), 0);

        for (VQ::u64 other = 100; other < 164; ++other)
        {
            // Each new entity may grow the table while the map being copied lies in it.
            ASSERT_TRUE(flags.SetEntityDataFlags(EntityId(other), flags.GetEntityDataFlags(B)));
        }
        EXPECT_EQ(flags.GetEntityDataFlagsAtAddress(EntityId(163), X), 0x01);
        // Source and destination are the same map here, so clearing the destination first would
        // lose the byte.
        flags.SetEntityDataFlagsForUndo(A, flags.GetEntityDataFlags(A));
        EXPECT_EQ(flags.GetEntityDataFlagsAtAddress(A, Y), 0x02) << "an entity given its own flags keeps them";
        // A, B and the 64 entities with ids 100 to 163.
        EXPECT_EQ(flags.GetAllEntityDataFlags().size(), 66u);
    }
} // namespace SliceDataFlagsTests
