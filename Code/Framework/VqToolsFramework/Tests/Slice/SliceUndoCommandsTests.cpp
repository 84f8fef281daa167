#include "Slice/SliceWorld.h"

#include <VqToolsFramework/Slice/SliceUndoCommands.h>

#include <string>

namespace
{
    using namespace VqSliceTest;
    using VqToolsFramework::ClearSliceDataFlagsBelowAddressCommand;
    using VqToolsFramework::SliceDataFlagsCommand;
    using AddressType = VQ::DataPatch::AddressType;
    using Element = VQ::DataPatch::AddressTypeElement;

    // Keys run from the outermost element inwards, so At({ 1, 2, 3 }) lies below At({ 1, 2 }),
    // which lies below At({ 1 }). The clearing test depends on this nesting.
    AddressType At(std::initializer_list<VQ::u64> keys)
    {
        AddressType address;
        for (VQ::u64 key : keys)
        {
            address.push_back(Element(key, nullptr, nullptr, Element::ElementType::Member));
        }
        return address;
    }

    class SliceUndoCommandsTest : public SliceWorld
    {
    protected:
        // The base SetUp has to come first: it creates m_door and instantiates m_root, and
        // Instantiate needs both.
        void SetUp() override
        {
            SliceWorld::SetUp();
            m_doorInstance = Instantiate(m_door);
            // The instance gives its entities new IDs, so the asset's FrameId is translated to the
            // live one before any flag is set.
            m_frame = LiveId(m_doorInstance, FrameId);
        }
        VQ::DataPatch::Flags FlagsAt(const AddressType& address) { return m_root.GetEntityDataFlagsAtAddress(m_frame, address); }

        Address m_doorInstance;
        VQ::EntityId m_frame;
    };

    TEST_F(SliceUndoCommandsTest, AFlagCommandAppliesAtOnceAndTogglesWithUndo)
    {
        const AddressType address = At({ 11 });
        // No Redo is called before the first check: the constructor itself must have set the flag.
        SliceDataFlagsCommand set(m_frame, address, VQ::DataPatch::ForceStoreSet, true, "force");
        EXPECT_TRUE(set.Changed());
        EXPECT_EQ(FlagsAt(address) & VQ::DataPatch::ForceStoreSet, VQ::DataPatch::ForceStoreSet);
        set.Undo();
        EXPECT_EQ(FlagsAt(address) & VQ::DataPatch::ForceStoreSet, 0);
        set.Redo();
        EXPECT_EQ(FlagsAt(address) & VQ::DataPatch::ForceStoreSet, VQ::DataPatch::ForceStoreSet);

        // Relies on the Redo above having left the flag set, so this command finds nothing to
        // alter.
        SliceDataFlagsCommand again(m_frame, address, VQ::DataPatch::ForceStoreSet, true, "force again");
        EXPECT_FALSE(again.Changed()) << "the flag was already set";

        SliceDataFlagsCommand clear(m_frame, address, VQ::DataPatch::ForceStoreSet, false, "unforce");
        EXPECT_TRUE(clear.Changed());
        EXPECT_EQ(FlagsAt(address) & VQ::DataPatch::ForceStoreSet, 0);
    }

    TEST_F(SliceUndoCommandsTest, ClearingBelowAnAddressKeepsParentsAndSiblings)
    {
        // Two of these addresses, { 1, 2 } and { 1, 2, 3 }, lie in the part cleared below. The
        // others are a parent, a sibling and an unrelated element that must survive.
        for (const AddressType& address : { At({ 1 }), At({ 1, 2 }), At({ 1, 2, 3 }), At({ 1, 5 }), At({ 4 }) })
        {
            ASSERT_TRUE(m_root.SetEntityDataFlagsAtAddress(m_frame, address, VQ::DataPatch::MarkSet));
        }
        // Held as a copy, because the command is about to change the map in m_root.
        const VQ::DataPatch::FlagsMap before = m_root.GetEntityDataFlags(m_frame);

        ClearSliceDataFlagsBelowAddressCommand command(m_frame, At({ 1, 2 }), "clear");
        EXPECT_TRUE(command.Changed());
        const VQ::DataPatch::FlagsMap& after = m_root.GetEntityDataFlags(m_frame);
        EXPECT_EQ(after.count(At({ 1, 2 })), 0u);
        EXPECT_EQ(after.count(At({ 1, 2, 3 })), 0u);
        EXPECT_EQ(after.count(At({ 1 })), 1u);
        EXPECT_EQ(after.count(At({ 1, 5 })), 1u);
        EXPECT_EQ(after.count(At({ 4 })), 1u);
        command.Undo();
        // Comparing whole maps catches an Undo that restores too much as well as one that restores
        // too little.
        EXPECT_EQ(m_root.GetEntityDataFlags(m_frame), before);

        ClearSliceDataFlagsBelowAddressCommand nothing(m_frame, At({ 9 }), "clear nothing");
        EXPECT_FALSE(nothing.Changed());
    }

    TEST_F(SliceUndoCommandsTest, AnEntityOutsideEverySliceLeavesTheCommandsInert)
    {
        const VQ::EntityId stranger(555);
        SliceDataFlagsCommand set(stranger, At({ 1 }), VQ::DataPatch::LockSet, true, "lock");
        ClearSliceDataFlagsBelowAddressCommand clear(stranger, At({ 1 }), "clear");
        // One warning per constructor. The check stands before the Undo calls, so it shows that
        // both come from construction.
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>(2, "Undo: Cannot find slice containing entity ID [555]")));
        set.Undo();
        clear.Undo();
        EXPECT_FALSE(clear.Changed());
    }

    TEST_F(SliceUndoCommandsTest, ACommandMadeWhileNoSliceHeldTheEntityStaysInertWhenOneHoldsItAgain)
    {
        // Flags are put on exactly the two addresses the commands will target, so an empty state
        // written over either of them would show in the final comparison.
        ASSERT_TRUE(m_root.SetEntityDataFlagsAtAddress(m_frame, At({ 1 }), VQ::DataPatch::MarkSet));
        ASSERT_TRUE(m_root.SetEntityDataFlagsAtAddress(m_frame, At({ 2 }), VQ::DataPatch::ForceStoreSet));
        const VQ::DataPatch::FlagsMap before = m_root.GetEntityDataFlags(m_frame);

        // Takes the entity off the context query bus and nothing else. The instance and its flags
        // stay in m_root, so the saved map remains the right one to compare with.
        m_context->Unplace(m_frame);
        ClearSliceDataFlagsBelowAddressCommand clear(m_frame, At({ 1 }), "clear");
        SliceDataFlagsCommand lock(m_frame, At({ 2 }), VQ::DataPatch::LockSet, true, "lock");
        EXPECT_EQ(m_trace.Warnings().size(), 2u);
        m_context->Place(m_frame);

        // Nothing was captured for the entity: a step replayed now would write empty states over its flags.
        clear.Undo();
        clear.Redo();
        lock.Undo();
        lock.Redo();
        EXPECT_EQ(m_root.GetEntityDataFlags(m_frame), before);
    }

    TEST(SaveSliceToDiskCommand, HasNoResultBeforeItsFirstRedo)
    {
        VqToolsFramework::SliceUtilities::Internal::SaveSliceToDiskCommand command("save");
        // An assertion that stops the test, since GetError has a meaning only on a failed result.
        ASSERT_FALSE(command.GetRedoResult());
        EXPECT_EQ(command.GetRedoResult().GetError(), "No redo run.");
        EXPECT_TRUE(command.Changed());
    }
} // namespace
