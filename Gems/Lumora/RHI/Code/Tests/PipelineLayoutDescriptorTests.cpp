/*
 * Takes a pipeline layout descriptor through its life: groups and root constants are added,
 * Finalize settles a slot table and a hash, and a later change or Reset takes the finalized state
 * back. The hash gets the closest look, covering what enters it, what does not, and whether it
 * survives storage. Group supplies small finalized layouts as input, while BackEndPipelineLayout
 * overrides the hooks a back end can supply. The fixture registers the stored types before each
 * test, since the storage tests save and load through that context. Asserts raised along the way
 * collect in the shared m_trace, which the tests compare with what they expect.
 */
#include <Lumora/RHI.Reflect/PipelineLayoutDescriptor.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include "ReflectedRecordTest.h"
#include "ShaderInputReflection.h"

#include <functional>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;

    // The slot goes into the buffer descriptor as well as the binding slot, so groups for
    // different slots also differ in content. The returned pointer holds the sole reference, and
    // the use_count checks below count from that 1.
    VQStd::intrusive_ptr<ShaderResourceGroupLayout> Group(uint32_t slot, const char* bufferName = "Data")
    {
        auto layout = ShaderResourceGroupLayout::Create();
        layout->AddShaderInput(
            ShaderInputBufferDescriptor(VQ::Name(bufferName), ShaderInputBufferAccess::Read, ShaderInputBufferType::Raw, 1, 4, slot, 0));
        layout->SetBindingSlot(slot);
        // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a
        // function that returns void.
        EXPECT_TRUE(layout->Finalize());
        return layout;
    }

    //! A back end's descriptor with its own finalize result and extra hashed data.
    class BackEndPipelineLayout : public PipelineLayoutDescriptor
    {
    public:
        // Handed back by FinalizeInternal; anything but Success makes Finalize fail and leaves the
        // descriptor unfinalized.
        ResultCode m_finalizeResult = ResultCode::Success;
        // Zero means no extra data: GetHashInternal then returns the incoming hash untouched
        // instead of folding in a zero, which would change it.
        VQ::HashValue64 m_extra = 0;
        // Counts ResetInternal calls, so a test can tell that Reset reached the hook exactly once.
        int m_resets = 0;

    protected:
        void ResetInternal() override { ++m_resets; }
        ResultCode FinalizeInternal() override { return m_finalizeResult; }
        VQ::HashValue64 GetHashInternal(VQ::HashValue64 hash) const override { return m_extra ? HashBytesOf(m_extra, hash) : hash; }
    };

    class PipelineLayoutDescriptorTest : public RhiTest::ReflectedRecordTest
    {
    protected:
        void SetUp() override
        {
            // The descriptor stores group layouts, which in turn store shader inputs, so those
            // types have to be known to the context too before a descriptor can be saved or
            // loaded.
            RhiTest::ReflectShaderInputs(&m_serialize);
            Interval::Reflect(&m_serialize);
            ShaderResourceGroupLayout::Reflect(&m_serialize);
            PipelineLayoutDescriptor::Reflect(&m_serialize);
        }
    };

    // With no groups and no root constants, the slot table is what determines the hash, which lets
    // the test rebuild the expected value by hand.
    TEST_F(PipelineLayoutDescriptorTest, EmptyDescriptorsHashTheirSlotTable)
    {
        auto fresh = PipelineLayoutDescriptor::Create();
        EXPECT_FALSE(fresh->IsFinalized());
        EXPECT_EQ(fresh->Finalize(), ResultCode::Success);
        // Eight 32-bit zeros folded one after another from seed 0. The entry's width matters: the
        // same zeros hashed as 64-bit values would be different input.
        VQ::HashValue64 zeros = 0;
        for (int slot = 0; slot < 8; ++slot)
        {
            const uint32_t entry = 0;
            zeros = HashBytesOf(entry, zeros);
        }
        EXPECT_EQ(fresh->GetHash(), zeros);
        EXPECT_EQ(fresh->Finalize(), ResultCode::Success);
        EXPECT_EQ(fresh->GetHash(), zeros) << "a second finalize recomputes the same hash";
        // Reset does not return to the newly created state. It fills the slot table with 8 instead
        // of 0, so the same empty descriptor finalizes to another hash.
        fresh->Reset();
        EXPECT_FALSE(fresh->IsFinalized());
        EXPECT_EQ(fresh->Finalize(), ResultCode::Success);
        EXPECT_NE(fresh->GetHash(), zeros);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A group's position is the order in which it was added, not its slot. Slot 2 is added first
    // and gets position 0; slot 0 comes second and gets position 1.
    TEST_F(PipelineLayoutDescriptorTest, GroupsMapSlotsToPositions)
    {
        auto descriptor = PipelineLayoutDescriptor::Create();
        const auto slot2 = Group(2);
        const auto slot0 = Group(0, "Other");
        descriptor->AddShaderResourceGroupLayoutInfo(*slot2, {});
        descriptor->AddShaderResourceGroupLayoutInfo(*slot0, {});
        ASSERT_EQ(descriptor->Finalize(), ResultCode::Success);
        EXPECT_EQ(descriptor->GetShaderResourceGroupLayoutCount(), 2u);
        EXPECT_EQ(descriptor->GetShaderResourceGroupIndexFromBindingSlot(2), 0u);
        EXPECT_EQ(descriptor->GetShaderResourceGroupIndexFromBindingSlot(0), 1u);
        EXPECT_EQ(descriptor->GetShaderResourceGroupIndexFromBindingSlot(5), 0u) << "unclaimed slots keep the new descriptor's 0";
        EXPECT_EQ(descriptor->GetShaderResourceGroupLayout(1), slot0.get());
        // One reference is the local pointer, the other the descriptor's.
        EXPECT_EQ(slot2->use_count(), 2u) << "the descriptor holds a reference";

        // Reset drops both groups. Only slot2 is added again, so slot0 falls back to the single
        // local reference checked below.
        descriptor->Reset();
        descriptor->AddShaderResourceGroupLayoutInfo(*slot2, {});
        ASSERT_EQ(descriptor->Finalize(), ResultCode::Success);
        // After a Reset, an unclaimed slot answers 8, one past the last valid position 7. It can
        // thus be told apart from a slot that really maps to position 0.
        EXPECT_EQ(descriptor->GetShaderResourceGroupIndexFromBindingSlot(5), 8u);
        EXPECT_EQ(slot0->use_count(), 1u);
        EXPECT_TRUE(m_trace.Asserts().empty());

        // An accessor called too early raises the assert and still returns 0 instead of stopping.
        // This comes last because m_trace is not cleared, and the check above needs it empty.
        auto notFinalized = PipelineLayoutDescriptor::Create();
        EXPECT_EQ(notFinalized->GetShaderResourceGroupLayoutCount(), 0u);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Accessor called on a non-finalized pipeline layout. This is not permitted." });
    }

    // Pipeline states fold the layout's hash into theirs: a layout changed after finalizing must not go on answering
    // the hash of what it was, or a pipeline built for the old layout would be taken for the new one.
    TEST_F(PipelineLayoutDescriptorTest, AChangeAfterFinalizingTakesTheHashBackUntilTheNextFinalize)
    {
        // Both objects outlive the loop below, as the lambdas capture them by reference.
        const auto group = Group(1);
        auto constants = ConstantsLayout::Create();
        constants->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Push"), 0, 8, 0, 0));
        ASSERT_TRUE(constants->Finalize());
        const std::vector<std::pair<const char*, std::function<void(PipelineLayoutDescriptor&)>>> changes = {
            { "group", [&group](PipelineLayoutDescriptor& d) { d.AddShaderResourceGroupLayoutInfo(*group, {}); } },
            { "root constants", [&constants](PipelineLayoutDescriptor& d) { d.SetRootConstantsLayout(*constants); } },
        };
        for (const auto& [what, change] : changes)
        {
            SCOPED_TRACE(what);
            // Each change gets its own descriptor, so the second one is not measured against a
            // hash that already includes the first.
            auto descriptor = PipelineLayoutDescriptor::Create();
            ASSERT_EQ(descriptor->Finalize(), ResultCode::Success);
            const VQ::HashValue64 before = descriptor->GetHash();
            change(*descriptor);
            EXPECT_FALSE(descriptor->IsFinalized());
            ASSERT_EQ(descriptor->Finalize(), ResultCode::Success);
            // For the group, the slot table cannot explain the difference: slot 1 maps to position
            // 0, the value a new table already holds. The group's own content must therefore enter
            // the hash.
            EXPECT_NE(descriptor->GetHash(), before);
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Eight groups fill the storage. A ninth must leave no trace, neither a reference nor an entry
    // in the slot table.
    TEST_F(PipelineLayoutDescriptorTest, ANinthGroupIsRefusedWithoutTakingASlot)
    {
        auto descriptor = PipelineLayoutDescriptor::Create();
        std::vector<VQStd::intrusive_ptr<ShaderResourceGroupLayout>> groups;
        for (uint32_t slot = 0; slot < 8; ++slot)
        {
            // Slots are added in ascending order, so each slot equals its position and the final
            // loop can compare the two directly.
            groups.push_back(Group(slot));
            descriptor->AddShaderResourceGroupLayoutInfo(*groups.back(), {});
        }
        // Slot 3 is already claimed by position 3. If the refused group wrote its slot before the
        // storage turned it away, slot 3 would no longer map to 3.
        const auto extra = Group(3, "Extra");
        descriptor->AddShaderResourceGroupLayoutInfo(*extra, {});
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "emplace_back cannot be invoked on full storage" });
        EXPECT_EQ(extra->use_count(), 1u);
        ASSERT_EQ(descriptor->Finalize(), ResultCode::Success);
        EXPECT_EQ(descriptor->GetShaderResourceGroupLayoutCount(), 8u);
        for (uint32_t slot = 0; slot < 8; ++slot)
        {
            EXPECT_EQ(descriptor->GetShaderResourceGroupIndexFromBindingSlot(slot), slot) << "the refused group took slot " << slot;
        }
    }

    // Works from a single binding up to a whole group's binding info, and pins which fields count
    // at each level.
    TEST_F(PipelineLayoutDescriptorTest, BindingHashes)
    {
        const ResourceBindingInfo a(ShaderStageMask::Vertex | ShaderStageMask::Fragment, 3, 0);
        const ResourceBindingInfo b(ShaderStageMask::Vertex | ShaderStageMask::Fragment, 3, 1);
        // The two differ only in their space, 0 against 1, which a single binding leaves out of
        // its hash.
        EXPECT_EQ(a.GetHash(), b.GetHash());
        const uint32_t stages = static_cast<uint32_t>(a.m_shaderStageMask);
        // The stage mask is hashed without a seed and the register is then folded onto the result.
        // Starting from seed 0 instead gives another value, so changing the start would change the
        // hashes.
        const VQ::HashValue64 unseeded = VQ::TypeHash64(reinterpret_cast<const VQ::u8*>(&stages), 4);
        EXPECT_EQ(a.GetHash(), HashBytesOf(a.m_registerId, unseeded));
        EXPECT_NE(a.GetHash(), HashBytesOf(a.m_registerId, HashBytesOf(stages, 0))) << "no seed is not a seed of 0";

        ShaderResourceGroupBindingInfo first;
        first.m_constantDataBindingInfo = a;
        ShaderResourceGroupBindingInfo second;
        second.m_constantDataBindingInfo = b;
        // The bindings' own hashes are equal, as shown above, so the group has to add the constant
        // buffer's space itself for this to hold.
        EXPECT_NE(first.GetHash(), second.GetHash()) << "the constant buffer's space enters";
        ShaderResourceGroupBindingInfo withResource = first;
        withResource.m_resourcesRegisterMap[VQ::Name("Albedo")] = ResourceBindingInfo(ShaderStageMask::Fragment, 1, 0);
        EXPECT_NE(first.GetHash(), withResource.GetHash());

        // Equal maps hash alike whatever order they were filled in (and a copy with other buckets as well): the
        // hash keys pipeline layouts, so equal layouts must not come out as different ones.
        const char* names[] = { "Albedo", "Normal", "Roughness", "Metal", "Height", "Occlusion", "Emissive", "Detail" };
        ShaderResourceGroupBindingInfo forward = first;
        ShaderResourceGroupBindingInfo backward = first;
        // Both maps give a name the same register and differ only in insertion order. At i = 0,
        // forward gets Albedo with register 0 and backward gets Detail with register 7.
        for (uint32_t i = 0; i < 8; ++i)
        {
            forward.m_resourcesRegisterMap[VQ::Name(names[i])] = ResourceBindingInfo(ShaderStageMask::Fragment, i, 0);
            backward.m_resourcesRegisterMap[VQ::Name(names[7 - i])] = ResourceBindingInfo(ShaderStageMask::Fragment, 7 - i, 0);
        }
        // Proves first that the contents match, so a hash mismatch afterwards can only come from
        // the order of iteration.
        ASSERT_EQ(forward.m_resourcesRegisterMap.size(), backward.m_resourcesRegisterMap.size());
        for (const auto& [name, info] : forward.m_resourcesRegisterMap)
        {
            ASSERT_EQ(backward.m_resourcesRegisterMap.at(name).m_registerId, info.m_registerId);
        }
        EXPECT_EQ(forward.GetHash(), backward.GetHash());
        ShaderResourceGroupBindingInfo rehashed = forward;
        // Asking for at least 97 buckets can rearrange the iteration order without touching an
        // entry.
        rehashed.m_resourcesRegisterMap.rehash(97);
        EXPECT_EQ(rehashed.GetHash(), forward.GetHash());
    }

    TEST_F(PipelineLayoutDescriptorTest, BackEndHooksAndRootConstants)
    {
        BackEndPipelineLayout failing;
        // The hook's result is passed through as it is, not turned into some general failure code.
        failing.m_finalizeResult = ResultCode::InvalidOperation;
        EXPECT_EQ(failing.Finalize(), ResultCode::InvalidOperation);
        EXPECT_FALSE(failing.IsFinalized());

        BackEndPipelineLayout plain;
        BackEndPipelineLayout extra;
        // The two descriptors are otherwise identical, so a difference can only come from
        // GetHashInternal.
        extra.m_extra = 99;
        ASSERT_EQ(plain.Finalize(), ResultCode::Success);
        ASSERT_EQ(extra.Finalize(), ResultCode::Success);
        EXPECT_NE(plain.GetHash(), extra.GetHash());

        auto constants = ConstantsLayout::Create();
        constants->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Push"), 0, 8, 0, 0));
        ASSERT_TRUE(constants->Finalize());
        // Set before the Reset on purpose: Reset clears groups but keeps the root constants, and
        // the pointer comparison below shows it is still the same object.
        plain.SetRootConstantsLayout(*constants);
        plain.Reset();
        EXPECT_EQ(plain.m_resets, 1);
        ASSERT_EQ(plain.Finalize(), ResultCode::Success);
        EXPECT_EQ(plain.GetRootConstantsLayout(), constants.get());
        BackEndPipelineLayout reference;
        // Without this Reset the reference would keep a slot table of zeros while plain has one of
        // eights, and the hashes would differ even if the root constants were ignored.
        reference.Reset();
        ASSERT_EQ(reference.Finalize(), ResultCode::Success);
        EXPECT_NE(plain.GetHash(), reference.GetHash()) << "the kept root constants enter the hash";
    }

    // Pins the stored names and members of three types, then sends a filled descriptor through
    // each stream format. The hash is stored as a member, which is how a loaded descriptor can be
    // finalized without a call to Finalize.
    TEST_F(PipelineLayoutDescriptorTest, StoredFinalizedLoadsFinalized)
    {
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{F2901A0F-9700-49E9-A266-55DCF1E39CF9}")),
            (ClassLayout{ "PipelineLayoutDescriptor", 4, { "m_shaderResourceGroupLayoutsInfo", "m_rootConstantLayout", "m_bindingSlotToIndex", "m_hash" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{2B25FA97-21C2-4567-8F01-6A64F7B9DFF6}")),
            (ClassLayout{ "ResourceBindingInfo", 1, { "m_shaderStageMask", "m_registerId", "m_spaceId" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{FE67D6A9-57E7-4075-94F9-3E2F443D1BD3}")),
            (ClassLayout{ "ShaderResourceGroupBindingInfo", 1, { "m_constantDataBindingInfo", "m_resourcesRegisterMap" } }));

        PipelineLayoutDescriptor descriptor;
        ShaderResourceGroupBindingInfo binding;
        binding.m_constantDataBindingInfo = ResourceBindingInfo(ShaderStageMask::Compute, 0, 1);
        binding.m_resourcesRegisterMap[VQ::Name("Data")] = ResourceBindingInfo(ShaderStageMask::Compute, 1, 1);
        // The temporary pointer dies at the end of this statement; from then on the descriptor's
        // reference alone keeps the group alive.
        descriptor.AddShaderResourceGroupLayoutInfo(*Group(3), binding);
        auto constants = ConstantsLayout::Create();
        constants->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Push"), 0, 8, 0, 0));
        ASSERT_TRUE(constants->Finalize());
        descriptor.SetRootConstantsLayout(*constants);
        ASSERT_EQ(descriptor.Finalize(), ResultCode::Success);
        for (VQ::DataStream::StreamType type : RhiTest::AllStreams)
        {
            PipelineLayoutDescriptor loaded;
            ASSERT_TRUE(Load(Save(descriptor, type), loaded)) << type;
            // Fatal, because the accessors below raise an assert on a descriptor that is not
            // finalized.
            ASSERT_TRUE(loaded.IsFinalized());
            EXPECT_EQ(loaded.GetHash(), descriptor.GetHash());
            ASSERT_EQ(loaded.GetShaderResourceGroupLayoutCount(), 1u);
            EXPECT_EQ(loaded.GetShaderResourceGroupLayout(0)->GetHash(), descriptor.GetShaderResourceGroupLayout(0)->GetHash());
            EXPECT_EQ(loaded.GetShaderResourceGroupBindingInfo(0).GetHash(), binding.GetHash());
            EXPECT_EQ(loaded.GetShaderResourceGroupIndexFromBindingSlot(3), 0u);
            ASSERT_NE(loaded.GetRootConstantsLayout(), nullptr);
            EXPECT_EQ(loaded.GetRootConstantsLayout()->GetHash(), constants->GetHash());
            // Finalizing again recomputes the hash from the loaded content, so a member lost in
            // storage but covered by the hash would show up here even though the stored value
            // matched.
            EXPECT_EQ(loaded.Finalize(), ResultCode::Success);
            EXPECT_EQ(loaded.GetHash(), descriptor.GetHash()) << "finalizing the loaded descriptor gives the stored hash";
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PipelineLayoutDescriptorTest, AStoredGroupWithoutALayoutIsRefusedByFinalize)
    {
        PipelineLayoutDescriptor loaded;
        // The table maps slot 0 to position 0, where the group's layout is null. The stored hash
        // is the largest 64-bit value, and a descriptor holding it loads as not finalized, so
        // Finalize has real work to do.
        ASSERT_TRUE(LoadJson(R"({"m_shaderResourceGroupLayoutsInfo":[[null,{"m_constantDataBindingInfo":{"m_shaderStageMask":0,)"
                             R"("m_registerId":0,"m_spaceId":0},"m_resourcesRegisterMap":[]}]],"m_rootConstantLayout":null,)"
                             R"("m_bindingSlotToIndex":[0,8,8,8,8,8,8,8],"m_hash":18446744073709551615})",
            loaded));
        ASSERT_FALSE(loaded.IsFinalized());
        EXPECT_NE(loaded.Finalize(), ResultCode::Success);
        EXPECT_FALSE(loaded.IsFinalized());
        // Fatal, since the next line reads the first entry. The text is searched rather than
        // compared, so whatever surrounds the message does not matter.
        ASSERT_EQ(m_trace.Asserts().size(), 1u);
        EXPECT_NE(m_trace.Asserts()[0].find("You can't dereference a null pointer"), std::string::npos) << m_trace.Asserts()[0];
    }
} // namespace
