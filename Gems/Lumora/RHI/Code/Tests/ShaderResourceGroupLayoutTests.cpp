/*
 * Checks the layout of a shader resource group from adding inputs to loading a stored copy. Inputs
 * are collected per kind, and Finalize then turns them into slot intervals, group sizes, name maps
 * and a hash. Bad input makes Finalize clear the layout for rebuilding, while a finalized layout
 * refuses changes until it is cleared. Storage keeps the finished results, so a loaded layout
 * answers without being finalized again, but its name maps are checked against the inputs it
 * holds. FullLayout supplies the common example, and ExpectEmpty describes the state after a
 * refusal or a clear.
 */
#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include "ReflectedRecordTest.h"
#include "ShaderInputReflection.h"

#include <functional>

#include <optional>

namespace ShaderResourceGroupLayoutTests
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;
    using BufferAccess = ShaderInputBufferAccess;
    using BufferType = ShaderInputBufferType;

    // Turns the global validation flag on until the end of the scope, including an early return
    // from an ASSERT. Layouts behave differently without it: some checks then pass silently, so
    // tests create this object at the point from which reports are expected.
    struct ValidationOn
    {
        ValidationOn() { Validation::s_isEnabled = true; }
        ~ValidationOn() { Validation::s_isEnabled = false; }
    };

    // Fixes access, type and the stride of 16, so layouts built with it differ just in name,
    // count, register and space. Hash comparisons rely on that.
    ShaderInputBufferDescriptor Buffer(const char* name, uint32_t count, uint32_t registerId = 0, uint32_t spaceId = 0)
    {
        return ShaderInputBufferDescriptor(VQ::Name(name), BufferAccess::Read, BufferType::Structured, count, 16, registerId, spaceId);
    }

    // Register and space are fixed at 0, so images made here differ in name and count alone.
    ShaderInputImageDescriptor Image(const char* name, uint32_t count)
    {
        return ShaderInputImageDescriptor(VQ::Name(name), ShaderInputImageAccess::Read, ShaderInputImageType::Image2D, count, 0, 0);
    }

    //! A layout with one input of every kind, finalized at a slot.
    VQStd::intrusive_ptr<ShaderResourceGroupLayout> FullLayout(uint32_t slot = 2)
    {
        // The inputs are added in a fixed order that the expected numbers below depend on. Nothing
        // is laid out until Finalize, which needs the slot and resolves the fallback name, so both
        // are set before it.
        auto layout = ShaderResourceGroupLayout::Create();
        layout->SetName(VQ::Name("MaterialSrg"));
        layout->SetVqslFileOfOrigin("Materials/Standard.vqsl");
        layout->AddStaticSampler(ShaderInputStaticSamplerDescriptor(VQ::Name("LinearWrap"), SamplerState(), 0, 0));
        // Buffer slots are handed out in the order of adding: Lights takes 2 and gets [0, 2), then
        // Bones takes 3 and gets [2, 5).
        layout->AddShaderInput(Buffer("Lights", 2));
        layout->AddShaderInput(Buffer("Bones", 3, 1));
        layout->AddShaderInput(Image("Albedo", 1));
        // An unbounded array has no count. The 4 is its stride and the 5 its register.
        layout->AddShaderInput(ShaderInputBufferUnboundedArrayDescriptor(VQ::Name("Meshes"), BufferAccess::Read, BufferType::Raw, 4, 5, 0));
        layout->AddShaderInput(
            ShaderInputImageUnboundedArrayDescriptor(VQ::Name("Textures"), ShaderInputImageAccess::Read, ShaderInputImageType::Image2D, 6, 0));
        layout->AddShaderInput(ShaderInputImageUnboundedArrayDescriptor(
            VQ::Name("Cubes"), ShaderInputImageAccess::Read, ShaderInputImageType::ImageCube, 7, 0));
        layout->AddShaderInput(ShaderInputSamplerDescriptor(VQ::Name("Samplers"), 4, 8, 0));
        // Tint covers bytes 0 to 16 and VariantFallback bytes 16 to 20. The two lie next to each
        // other in the same register, which gives 20 bytes of constant data.
        layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Tint"), 0, 16, 9, 0));
        layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("VariantFallback"), 16, 4, 9, 0));
        // The fallback is given by the name of a constant. Finalize looks the name up and keeps
        // the index, here 1, because VariantFallback is the second constant.
        layout->SetShaderVariantKeyFallback(VQ::Name("VariantFallback"), 32);
        layout->SetBindingSlot(slot);
        // An EXPECT instead of an ASSERT, because GoogleTest's fatal checks return without a value
        // and this function has to return the layout.
        EXPECT_TRUE(layout->Finalize());
        return layout;
    }

    // Describes a layout after a refusal or a clear. Lists of every kind, the maps, the sizes and
    // the slot are all reset, so that a second build cannot pick up leftovers. The layout's name
    // is not checked, because it is kept.
    void ExpectEmpty(const ShaderResourceGroupLayout& layout)
    {
        EXPECT_FALSE(layout.IsFinalized());
        EXPECT_TRUE(layout.GetStaticSamplers().empty());
        EXPECT_TRUE(layout.GetShaderInputListForBuffers().empty());
        EXPECT_TRUE(layout.GetShaderInputListForImages().empty());
        EXPECT_TRUE(layout.GetShaderInputListForBufferUnboundedArrays().empty());
        EXPECT_TRUE(layout.GetShaderInputListForImageUnboundedArrays().empty());
        EXPECT_TRUE(layout.GetShaderInputListForSamplers().empty());
        EXPECT_TRUE(layout.GetShaderInputListForConstants().empty());
        // Lights is the name several callers had added, so finding nothing shows that the map was
        // emptied along with the list.
        EXPECT_FALSE(layout.FindShaderInputBufferIndex(VQ::Name("Lights")).IsValid());
        // The constants layout object is still there after a clear and can be asked, but it is
        // open again and has to be finalized with the next build.
        EXPECT_FALSE(layout.GetConstantsLayout()->IsFinalized());
        // The slot goes back to undefined, so rebuilding has to set it again before Finalize.
        EXPECT_EQ(layout.GetBindingSlot(), 0xFFFFFFFFu);
        EXPECT_EQ(layout.GetGroupSizeForBuffers() + layout.GetGroupSizeForSamplers(), 0u);
    }

    class ShaderResourceGroupLayoutTest : public RhiTest::ReflectedRecordTest
    {
    protected:
        // The layout's record contains descriptors, intervals and a constants layout, so these are
        // registered along with it. Without them the tests that store or load would meet unknown
        // types.
        void SetUp() override
        {
            RhiTest::ReflectShaderInputs(&m_serialize);
            Interval::Reflect(&m_serialize);
            ConstantsLayout::Reflect(&m_serialize);
            ShaderResourceGroupLayout::Reflect(&m_serialize);
        }
    };

    TEST_F(ShaderResourceGroupLayoutTest, FinalizeLaysOutSlotsSizesAndMaps)
    {
        const auto layout = FullLayout();
        // Intervals include their start and exclude their end, so Bones begins at 2, the very
        // number where Lights stops.
        EXPECT_EQ(layout->GetGroupInterval(ShaderInputBufferIndex(0)), Interval(0, 2));
        EXPECT_EQ(layout->GetGroupInterval(ShaderInputBufferIndex(1)), Interval(2, 5));
        EXPECT_EQ(layout->GetGroupSizeForBuffers(), 5u);
        EXPECT_EQ(layout->GetGroupSizeForImages(), 1u);
        EXPECT_EQ(layout->GetGroupSizeForSamplers(), 4u);
        // For unbounded arrays the size counts inputs, not elements: one buffer array gives 1 and
        // two image arrays give 2.
        EXPECT_EQ(layout->GetGroupSizeForBufferUnboundedArrays(), 1u);
        EXPECT_EQ(layout->GetGroupSizeForImageUnboundedArrays(), 2u);
        EXPECT_EQ(layout->GetConstantDataSize(), 20u);
        EXPECT_EQ(layout->GetConstantInterval(ShaderInputConstantIndex(1)), Interval(16, 20));
        EXPECT_EQ(layout->FindShaderInputBufferIndex(VQ::Name("Bones")).GetIndex(), 1u);
        // Positions count within a kind. Cubes was added after Textures and is at 1, whatever was
        // added between or before in other kinds.
        EXPECT_EQ(layout->FindShaderInputImageUnboundedArrayIndex(VQ::Name("Cubes")).GetIndex(), 1u);
        EXPECT_EQ(layout->FindShaderInputSamplerIndex(VQ::Name("Samplers")).GetIndex(), 0u);
        EXPECT_EQ(layout->FindShaderInputConstantIndex(VQ::Name("Tint")).GetIndex(), 0u);
        // Lights is a buffer. Each kind has a map of its own, so asking for an image of that name
        // finds nothing.
        EXPECT_FALSE(layout->FindShaderInputImageIndex(VQ::Name("Lights")).IsValid());
        EXPECT_EQ(layout->GetShaderInput(ShaderInputBufferIndex(1)).m_count, 3u);
        EXPECT_EQ(layout->GetShaderVariantKeyFallbackConstantIndex().GetIndex(), 1u);
        EXPECT_TRUE(layout->HasShaderVariantKeyFallbackEntry());
        EXPECT_EQ(layout->GetBindingSlot(), 2u);

        const VQ::HashValue64 hash = layout->GetHash();
        EXPECT_NE(hash, 0u);
        // Finalizing a finished layout succeeds and leaves the hash as it was, so a caller need
        // not know whether it was done before.
        EXPECT_TRUE(layout->Finalize());
        EXPECT_EQ(layout->GetHash(), hash);
        EXPECT_TRUE(m_trace.Reports().empty());
    }

    TEST_F(ShaderResourceGroupLayoutTest, BadInputsClearTheLayout)
    {
        auto noSlot = ShaderResourceGroupLayout::Create();
        // The input itself is fine, so the missing slot is the one reason for the refusal, and the
        // good input is cleared along with the rest.
        noSlot->AddShaderInput(Buffer("Lights", 1));
        EXPECT_FALSE(noSlot->Finalize());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
                                        "ShaderResourceGroupLayout: You must supply a valid binding slot to ShaderResourceGroupLayoutDescriptor." });
        ExpectEmpty(*noSlot);

        m_trace.Clear();
        auto highSlot = ShaderResourceGroupLayout::Create();
        // The limit is 8 groups and slots count from 0, so 8 is the first slot refused and 7,
        // tried below, is the last one accepted.
        highSlot->SetBindingSlot(8);
        EXPECT_FALSE(highSlot->Finalize());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ShaderResourceGroupLayout: Binding index (8) must be less than the maximum number "
                                                              "of allowed shader resource groups (8)" });
        auto lastSlot = ShaderResourceGroupLayout::Create();
        lastSlot->SetBindingSlot(7);
        // A layout without inputs can be finalized as long as it has a slot.
        EXPECT_TRUE(lastSlot->Finalize());

        m_trace.Clear();
        auto twins = ShaderResourceGroupLayout::Create();
        twins->SetName(VQ::Name("Kept"));
        twins->AddShaderInput(Buffer("Same", 1));
        // The second buffer repeats a name within one kind, which the name map cannot hold twice.
        // The array and the constant that follow are there to show that the refusal clears the
        // other kinds too.
        twins->AddShaderInput(Buffer("Same", 2));
        twins->AddShaderInput(ShaderInputImageUnboundedArrayDescriptor(VQ::Name("Arrays"), ShaderInputImageAccess::Read,
            ShaderInputImageType::Image2D, 0, 0));
        twins->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("C"), 0, 4, 0, 0));
        twins->SetBindingSlot(0);
        EXPECT_FALSE(twins->Finalize());
        // A single mistake gives a single message, even though more inputs were waiting to be
        // processed.
        EXPECT_EQ(m_trace.Errors().size(), 1u);
        ExpectEmpty(*twins);
        // The layout's own name survives the clearing, so later messages and a rebuild can still
        // use it.
        EXPECT_EQ(twins->GetName(), VQ::Name("Kept"));

        // Slot counts whose sum passes 32 bits would wrap the intervals and the group size.
        for (const bool images : { false, true })
        {
            m_trace.Clear();
            auto tooMany = ShaderResourceGroupLayout::Create();
            if (images)
            {
                // The first count is 4294967280 and the second is 32. Their sum is 4294967312,
                // which in 32 bits would wrap round to 16.
                tooMany->AddShaderInput(Image("Huge", 0xFFFFFFF0u));
                tooMany->AddShaderInput(Image("More", 0x20u));
            }
            else
            {
                tooMany->AddShaderInput(Buffer("Huge", 0xFFFFFFF0u));
                tooMany->AddShaderInput(Buffer("More", 0x20u));
            }
            tooMany->SetBindingSlot(0);
            EXPECT_FALSE(tooMany->Finalize()) << images;
            // The error names the second input, since the first fits by itself and the sum passes
            // the limit when More is added.
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ShaderResourceGroupLayout: Shader input 'More' takes the slots of the group "
                                                                  "past 4294967295." })
                << images;
            ExpectEmpty(*tooMany);
        }
        auto fullRange = ShaderResourceGroupLayout::Create();
        fullRange->AddShaderInput(Buffer("Huge", 0xFFFFFFF0u));
        // Adding 15 to 4294967280 gives exactly 4294967295, the largest end that a 32-bit interval
        // can hold. Together with the case before, this pins the limit down from both sides.
        fullRange->AddShaderInput(Buffer("Rest", 0xFu));
        fullRange->SetBindingSlot(0);
        EXPECT_TRUE(fullRange->Finalize()) << "the last slot index still fits";
        EXPECT_EQ(fullRange->GetGroupSizeForBuffers(), 0xFFFFFFFFu);

        auto acrossKinds = ShaderResourceGroupLayout::Create();
        // Names have to be unique within a kind, not across kinds. The buffer and the image share
        // a name and both are found at index 0 in their own maps.
        acrossKinds->AddShaderInput(Buffer("Shared", 1));
        acrossKinds->AddShaderInput(Image("Shared", 1));
        acrossKinds->SetBindingSlot(1);
        ASSERT_TRUE(acrossKinds->Finalize());
        EXPECT_EQ(acrossKinds->FindShaderInputBufferIndex(VQ::Name("Shared")).GetIndex(), 0u);
        EXPECT_EQ(acrossKinds->FindShaderInputImageIndex(VQ::Name("Shared")).GetIndex(), 0u);
    }

    // A layout refused part-way (its buffers were laid out before its images failed) and built again, and one
    // cleared after it was finalized and built again, must be laid out as a layout built once: nothing of the
    // earlier attempt may stay in its intervals, sizes, maps or hash.
    TEST_F(ShaderResourceGroupLayoutTest, ALayoutBuiltAgainAfterARefusalOrAClearIsLaidOutAsNew)
    {
        // Built once without any refusal, so its hash is the measure for the two layouts that are
        // built a second time.
        const auto fresh = FullLayout();
        // Adds the inputs of FullLayout in the same order and sets the slot, which a clear resets.
        // Name, file of origin and fallback are left out: the first two do not enter the hash, and
        // the fallback outlives a clear. With twinImages set, the images get a repeated name.
        const auto fill = [](ShaderResourceGroupLayout& layout, bool twinImages)
        {
            layout.AddStaticSampler(ShaderInputStaticSamplerDescriptor(VQ::Name("LinearWrap"), SamplerState(), 0, 0));
            layout.AddShaderInput(Buffer("Lights", 2));
            layout.AddShaderInput(Buffer("Bones", 3, 1));
            layout.AddShaderInput(Image("Albedo", 1));
            if (twinImages)
            {
                // Buffers are processed ahead of images, so by the time this duplicate is met the
                // two buffers already have intervals and map entries. Those are the leftovers the
                // test is looking for.
                layout.AddShaderInput(Image("Albedo", 4));
            }
            layout.AddShaderInput(ShaderInputBufferUnboundedArrayDescriptor(VQ::Name("Meshes"), BufferAccess::Read, BufferType::Raw, 4, 5, 0));
            layout.AddShaderInput(
                ShaderInputImageUnboundedArrayDescriptor(VQ::Name("Textures"), ShaderInputImageAccess::Read, ShaderInputImageType::Image2D, 6, 0));
            layout.AddShaderInput(ShaderInputImageUnboundedArrayDescriptor(
                VQ::Name("Cubes"), ShaderInputImageAccess::Read, ShaderInputImageType::ImageCube, 7, 0));
            layout.AddShaderInput(ShaderInputSamplerDescriptor(VQ::Name("Samplers"), 4, 8, 0));
            layout.AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Tint"), 0, 16, 9, 0));
            layout.AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("VariantFallback"), 16, 4, 9, 0));
            layout.SetBindingSlot(2);
        };
        const auto expectAsFresh = [&fresh](const ShaderResourceGroupLayout& layout)
        {
            // An ASSERT leaves just this lambda, not the test. It keeps the queries below from
            // running on a layout that is still open.
            ASSERT_TRUE(layout.IsFinalized());
            EXPECT_EQ(layout.GetHash(), fresh->GetHash());
            EXPECT_EQ(layout.GetShaderInputListForBuffers().size(), 2u);
            EXPECT_EQ(layout.GetShaderInputListForImages().size(), 1u);
            EXPECT_EQ(layout.GetStaticSamplers().size(), 1u);
            // If the intervals of the first attempt had stayed, Bones would not begin at 2 again,
            // and the group size would exceed 5.
            EXPECT_EQ(layout.GetGroupInterval(ShaderInputBufferIndex(1)), Interval(2, 5));
            EXPECT_EQ(layout.GetGroupSizeForBuffers(), 5u);
            EXPECT_EQ(layout.GetGroupSizeForImages(), 1u);
            EXPECT_EQ(layout.GetGroupSizeForSamplers(), 4u);
            EXPECT_EQ(layout.GetGroupSizeForImageUnboundedArrays(), 2u);
            EXPECT_EQ(layout.GetConstantDataSize(), 20u);
            EXPECT_EQ(layout.FindShaderInputBufferIndex(VQ::Name("Bones")).GetIndex(), 1u);
            EXPECT_EQ(layout.FindShaderInputImageIndex(VQ::Name("Albedo")).GetIndex(), 0u);
            EXPECT_EQ(layout.FindShaderInputConstantIndex(VQ::Name("VariantFallback")).GetIndex(), 1u);
            // The fallback index is looked up anew by each build. It can be found here because the
            // fallback name was kept through the refusal or the clear.
            EXPECT_EQ(layout.GetShaderVariantKeyFallbackConstantIndex().GetIndex(), 1u);
        };

        auto refused = ShaderResourceGroupLayout::Create();
        // Set once, before the first attempt, and not repeated for the second, so the final check
        // depends on the refusal keeping it.
        refused->SetShaderVariantKeyFallback(VQ::Name("VariantFallback"), 32);
        fill(*refused, true);
        EXPECT_FALSE(refused->Finalize());
        EXPECT_EQ(m_trace.Errors().size(), 1u);
        ExpectEmpty(*refused);
        // The same object is filled again without the twin. Had the lists kept their earlier
        // inputs, each name would now appear twice and the build would be refused.
        fill(*refused, false);
        EXPECT_TRUE(refused->Finalize());
        expectAsFresh(*refused);

        auto cleared = FullLayout();
        // Clear also opens a finalized layout again, after which inputs and a slot are accepted as
        // on a new one.
        cleared->Clear();
        ExpectEmpty(*cleared);
        fill(*cleared, false);
        EXPECT_TRUE(cleared->Finalize());
        expectAsFresh(*cleared);
        // The trace has not been cleared since the first refusal, so a count of 1 also shows that
        // the three builds that were meant to succeed reported nothing.
        EXPECT_EQ(m_trace.Errors().size(), 1u) << "only the twin images are refused";
    }

    TEST_F(ShaderResourceGroupLayoutTest, HashIgnoresNamesAndSpacesButNotSlotsOrderOrRegisters)
    {
        const VQ::HashValue64 reference = FullLayout()->GetHash();
        auto renamed = ShaderResourceGroupLayout::Create();
        auto spaced = ShaderResourceGroupLayout::Create();
        auto swapped = ShaderResourceGroupLayout::Create();
        auto registered = ShaderResourceGroupLayout::Create();
        auto baseline = ShaderResourceGroupLayout::Create();
        // Two buffers that are alike except for their names. The other layouts repeat this pair
        // with one thing changed, so each comparison below tests one property.
        baseline->AddShaderInput(Buffer("A", 1));
        baseline->AddShaderInput(Buffer("B", 1));
        // Renames the layout and its file of origin, not its inputs. The names of inputs do enter
        // the hash through their descriptors.
        renamed->SetName(VQ::Name("Other"));
        renamed->SetVqslFileOfOrigin("Other.vqsl");
        renamed->AddShaderInput(Buffer("A", 1));
        renamed->AddShaderInput(Buffer("B", 1));
        // Both buffers move from space 0 to space 4, which descriptor hashes leave out.
        spaced->AddShaderInput(Buffer("A", 1, 0, 4));
        spaced->AddShaderInput(Buffer("B", 1, 0, 4));
        swapped->AddShaderInput(Buffer("B", 1));
        swapped->AddShaderInput(Buffer("A", 1));
        // Buffer A sits at register 3 here and at 0 in the baseline.
        registered->AddShaderInput(Buffer("A", 1, 3));
        registered->AddShaderInput(Buffer("B", 1));
        for (auto* layout : { baseline.get(), renamed.get(), spaced.get(), swapped.get(), registered.get() })
        {
            // All five get the same slot. The slot is part of the hash, so differing slots would
            // hide what the inputs contribute.
            layout->SetBindingSlot(0);
            ASSERT_TRUE(layout->Finalize());
        }
        EXPECT_EQ(baseline->GetHash(), renamed->GetHash());
        EXPECT_EQ(baseline->GetHash(), spaced->GetHash());
        EXPECT_NE(baseline->GetHash(), swapped->GetHash());
        EXPECT_NE(baseline->GetHash(), registered->GetHash());
        // The same full layout at slot 2 and at slot 3 has different hashes, so equal contents at
        // different slots are different layouts.
        EXPECT_NE(reference, FullLayout(3)->GetHash());
    }

    TEST_F(ShaderResourceGroupLayoutTest, FallbacksAndValidation)
    {
        auto absent = ShaderResourceGroupLayout::Create();
        absent->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Present"), 0, 4, 0, 0));
        // The fallback names a constant that was never added. With validation off, Finalize
        // succeeds without a word and the index stays invalid, so callers have to check it before
        // use.
        absent->SetShaderVariantKeyFallback(VQ::Name("Missing"), 8);
        absent->SetBindingSlot(0);
        EXPECT_TRUE(absent->Finalize());
        EXPECT_FALSE(absent->GetShaderVariantKeyFallbackConstantIndex().IsValid());
        EXPECT_TRUE(m_trace.Asserts().empty());

        // From here to the end of the test, wrong uses are reported. The part above had to run
        // before this line to show the silent behavior.
        ValidationOn validation;
        auto reported = ShaderResourceGroupLayout::Create();
        // Asked before Finalize, the layout reports the mistake and answers 0, the value that
        // stands for no hash.
        EXPECT_EQ(reported->GetHash(), 0u);
        // An empty name and a size of 0 break two rules in one call and give two messages. The
        // call after it replaces the fallback with a well-formed one whose constant does not
        // exist.
        reported->SetShaderVariantKeyFallback(VQ::Name(), 0);
        reported->SetShaderVariantKeyFallback(VQ::Name("Missing"), 8);
        reported->SetBindingSlot(0);
        // The missing constant is now reported, but Finalize still answers true, so validation
        // adds the message without changing the outcome.
        EXPECT_TRUE(reported->Finalize());
        // Asking for an open layout when it is finalized answers false and raises the last message
        // in the list.
        EXPECT_FALSE(reported->ValidateFinalizeState(ValidateFinalizeStateExpect::NotFinalized));
        // The messages are listed in the order of the calls above, and comparing the full list
        // shows that nothing else was reported.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "ShaderResourceGroupLayout must be finalized when calling this method.",
                                         "ShaderVariant fallback must have positive key size!",
                                         "ShaderVariant fallback must have a valid attribute name!",
                                         "Failed to find a valid ShaderVariantKey fallback constant index!",
                                         "ShaderResourceGroupLayout cannot be finalized when calling this method." }));

        m_trace.Clear();
        const auto layout = FullLayout();
        // Bones has 3 elements, so array index 2 is the last one allowed and 3 is refused.
        EXPECT_TRUE(layout->ValidateAccess(ShaderInputBufferIndex(1), 2));
        EXPECT_FALSE(layout->ValidateAccess(ShaderInputBufferIndex(1), 3));
        // There is one image, so input 4 is out of range. The input index is checked ahead of the
        // array index, and the message speaks of the input.
        EXPECT_FALSE(layout->ValidateAccess(ShaderInputImageIndex(4), 0));
        // Unbounded arrays and constants are checked by input index alone, since no array index is
        // passed with them.
        EXPECT_FALSE(layout->ValidateAccess(ShaderInputImageUnboundedArrayIndex(2)));
        EXPECT_TRUE(layout->ValidateAccess(ShaderInputBufferUnboundedArrayIndex(0)));
        EXPECT_FALSE(layout->ValidateAccess(ShaderInputConstantIndex(2)));
        // Four refused accesses give four messages, and the two accepted ones give none. Ranges
        // are printed with an excluded end, so [0,3) allows 0 to 2.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Buffer Input 'Bones[3]': Array index '3' out of range [0,3).",
                                         "Image Input index '4' out of range [0,1).", "ImageUnboundedArray Input index '2' out of range [0,2).",
                                         "Inline Constant Input index '2' out of range [0,2)." }));
    }

    TEST_F(ShaderResourceGroupLayoutTest, StoredFinalizedLoadsFinalized)
    {
        // The record is compared in parts so that a failure shows whether the name, the version or
        // the field list has changed.
        const ClassLayout stored = Layout(VQ::Uuid::CreateString("{1F92C651-9B83-4379-AB5C-5201F1B2C278}"));
        EXPECT_EQ(stored.m_name, "ShaderResourceGroupLayout");
        EXPECT_EQ(stored.m_version, 8u);
        // Intervals, sizes, maps and the hash are stored next to the inputs, which is what lets a
        // loaded layout count as finalized. The fallback is present as its size and its resolved
        // index.
        EXPECT_EQ(stored.m_fields, (std::vector<std::string>{ "m_name", "m_vqslFileOfOrigin", "m_staticSamplers", "m_inputsForBuffers",
                                       "m_inputsForImages", "m_inputsForBufferUnboundedArrays", "m_inputsForImageUnboundedArrays",
                                       "m_inputsForSamplers", "m_intervalsForBuffers", "m_intervalsForImages", "m_intervalsForSamplers",
                                       "m_groupSizeForBuffers", "m_groupSizeForImages", "m_groupSizeForBufferUnboundedArrays",
                                       "m_groupSizeForImageUnboundedArrays", "m_groupSizeForSamplers", "m_idReflectionForBuffers",
                                       "m_idReflectionForImages", "m_idReflectionForBufferUnboundedArrays",
                                       "m_idReflectionForImageUnboundedArrays", "m_idReflectionForSamplers", "m_constantsDataLayout",
                                       "m_bindingSlot", "m_shaderVariantKeyFallbackSize", "m_shaderVariantKeyFallbackConstantIndex", "m_hash" }));

        // Slot 5 differs from the usual 2 of FullLayout, so a slot that came from anywhere but the
        // stored data would be noticed.
        const auto layout = FullLayout(5);
        for (VQ::DataStream::StreamType type : RhiTest::AllStreams)
        {
            ShaderResourceGroupLayout loaded;
            ASSERT_TRUE(Load(Save(*layout, type), loaded)) << type;
            EXPECT_TRUE(loaded.IsFinalized());
            EXPECT_EQ(loaded.GetHash(), layout->GetHash());
            EXPECT_EQ(loaded.GetBindingSlot(), 5u);
            EXPECT_EQ(loaded.GetName(), VQ::Name("MaterialSrg"));
            EXPECT_EQ(loaded.GetVqslFileOfOrigin(), "Materials/Standard.vqsl");
            // The interval is read from the record and not worked out again, as is the group size
            // checked after it.
            EXPECT_EQ(loaded.GetGroupInterval(ShaderInputBufferIndex(1)), Interval(2, 5));
            EXPECT_EQ(loaded.GetGroupSizeForImageUnboundedArrays(), 2u);
            EXPECT_EQ(loaded.FindShaderInputBufferIndex(VQ::Name("Bones")).GetIndex(), 1u);
            EXPECT_EQ(loaded.FindShaderInputImageUnboundedArrayIndex(VQ::Name("Textures")).GetIndex(), 0u);
            // Constants are found through the nested constants layout, so this also covers the
            // loading of that object with its own map.
            EXPECT_EQ(loaded.FindShaderInputConstantIndex(VQ::Name("VariantFallback")).GetIndex(), 1u);
            EXPECT_EQ(loaded.GetShaderVariantKeyFallbackConstantIndex().GetIndex(), 1u);
            EXPECT_EQ(loaded.GetStaticSamplers().size(), 1u);
            // The fallback name is not stored: finalizing again would not look it up.
            EXPECT_TRUE(loaded.Finalize());
        }
        // Neither the loads nor the repeated Finalize calls raised a report of any kind.
        EXPECT_TRUE(m_trace.Reports().empty());
    }

    TEST_F(ShaderResourceGroupLayoutTest, ALayoutReadWithoutConstantsAnswersAsOneWithNone)
    {
        // A stored layout whose constants layout is null (JSON writes a missing pointer as null) must still answer
        // every constant query, and finalize, instead of following the null pointer.
        for (const char* json : { R"({"m_constantsDataLayout": null})",
                 R"({"m_inputsForBuffers": [], "m_constantsDataLayout": null, "m_bindingSlot": {"m_index": 1}})" })
        {
            // The first text gives nothing but the null, so the rest keeps its defaults. The
            // second also has an empty buffer list and a slot, which shows that the null is
            // handled among other stored fields too.
            ShaderResourceGroupLayout loaded;
            ASSERT_TRUE(LoadJson(json, loaded)) << json;
            // The query must return an object even though null was read, because the constant
            // queries below pass through it.
            ASSERT_NE(loaded.GetConstantsLayout(), nullptr) << json;
            EXPECT_FALSE(loaded.FindShaderInputConstantIndex(VQ::Name("Tint")).IsValid());
            EXPECT_EQ(loaded.GetConstantDataSize(), 0u);
            EXPECT_TRUE(loaded.GetShaderInputListForConstants().empty());
            // With no constants there is no interval to return, and the answer is the empty one,
            // from 0 to 0.
            EXPECT_EQ(loaded.GetConstantInterval(ShaderInputConstantIndex(0)), Interval(0, 0));
            EXPECT_TRUE(loaded.ValidateAccess(ShaderInputConstantIndex(0))) << "validation is off";
            // The first text stores no slot, and Finalize refuses a layout without one.
            loaded.SetBindingSlot(1);
            EXPECT_TRUE(loaded.Finalize()) << json;
        }
    }
} // namespace ShaderResourceGroupLayoutTests

namespace ShaderResourceGroupLayoutTests
{
    TEST_F(ShaderResourceGroupLayoutTest, AStoredLayoutFindsOnlyTheInputsItHolds)
    {
        // A finder answers the name of the input it finds at the position, or nothing when it finds none there.
        using Found = std::optional<std::string>;
        using Finder = Found (*)(const ShaderResourceGroupLayout&, const char*, uint32_t);
        // One stored layout with altered positions and the answer expected from it. The field
        // names mark where a map begins and which field follows it, the position is what gets
        // written into the map, and the name is the input then searched for.
        struct Case
        {
            const char* m_field;
            const char* m_nextField;
            uint32_t m_position;
            const char* m_name;
            // True when the input stored at the position really has the searched name, so that the
            // altered map happens to be right for it.
            bool m_found;
            Finder m_find;
        };
        // There is one finder per kind, because each kind has its own index type and lookup. A hit
        // counts when the index is valid and equals the altered position, and the name is then
        // read back from the input at that index. None of them captures anything, so they convert
        // to the plain function pointer type.
        const Finder buffer = [](const ShaderResourceGroupLayout& l, const char* n, uint32_t p)
        { const auto i = l.FindShaderInputBufferIndex(VQ::Name(n)); return i.IsValid() && i.GetIndex() == p ? Found(l.GetShaderInput(i).m_name.GetStringView()) : Found(); };
        const Finder image = [](const ShaderResourceGroupLayout& l, const char* n, uint32_t p)
        { const auto i = l.FindShaderInputImageIndex(VQ::Name(n)); return i.IsValid() && i.GetIndex() == p ? Found(l.GetShaderInput(i).m_name.GetStringView()) : Found(); };
        const Finder bufferArray = [](const ShaderResourceGroupLayout& l, const char* n, uint32_t p)
        { const auto i = l.FindShaderInputBufferUnboundedArrayIndex(VQ::Name(n)); return i.IsValid() && i.GetIndex() == p ? Found(l.GetShaderInput(i).m_name.GetStringView()) : Found(); };
        const Finder imageArray = [](const ShaderResourceGroupLayout& l, const char* n, uint32_t p)
        { const auto i = l.FindShaderInputImageUnboundedArrayIndex(VQ::Name(n)); return i.IsValid() && i.GetIndex() == p ? Found(l.GetShaderInput(i).m_name.GetStringView()) : Found(); };
        const Finder sampler = [](const ShaderResourceGroupLayout& l, const char* n, uint32_t p)
        { const auto i = l.FindShaderInputSamplerIndex(VQ::Name(n)); return i.IsValid() && i.GetIndex() == p ? Found(l.GetShaderInput(i).m_name.GetStringView()) : Found(); };
        const Case cases[] = {
            // Past the inputs of its kind.
            { "m_idReflectionForBuffers", "m_idReflectionForImages", 2, "Bones", false, buffer },
            { "m_idReflectionForImages", "m_idReflectionForBufferUnboundedArrays", 4000000000u, "Albedo", false, image },
            { "m_idReflectionForBufferUnboundedArrays", "m_idReflectionForImageUnboundedArrays", 1, "Meshes", false, bufferArray },
            { "m_idReflectionForImageUnboundedArrays", "m_idReflectionForSamplers", 2, "Textures", false, imageArray },
            { "m_idReflectionForSamplers", "m_constantsDataLayout", 1, "Samplers", false, sampler },
            // At another input of its kind: only the input stored there is found there.
            { "m_idReflectionForBuffers", "m_idReflectionForImages", 1, "Lights", false, buffer },
            { "m_idReflectionForBuffers", "m_idReflectionForImages", 1, "Bones", true, buffer },
            { "m_idReflectionForImageUnboundedArrays", "m_idReflectionForSamplers", 0, "Cubes", false, imageArray },
            { "m_idReflectionForImageUnboundedArrays", "m_idReflectionForSamplers", 0, "Textures", true, imageArray },
        };
        // The constants have their own map and are not under test here: the layout is read without them.
        std::string stored = StoreJson(*FullLayout());
        // The search includes the opening brace, so it finds a constants layout that was written
        // as an object and not as null.
        const size_t constants = stored.find("\"m_constantsDataLayout\":{");
        // Starting the search at the constants skips any earlier text. If the constants were not
        // found, the search starts from npos and gives npos too, so the one ASSERT covers both
        // lookups.
        const size_t slot = stored.find(",\"m_bindingSlot\"", constants);
        ASSERT_NE(slot, std::string::npos);
        // The text is cut up to the comma in front of the slot field, which keeps the JSON well
        // formed. A null constants layout is accepted on loading.
        stored.replace(constants, slot - constants, "\"m_constantsDataLayout\":null");
        for (const Case& c : cases)
        {
            // Every case starts from the same unaltered text, so the changes do not add up. With
            // position 1 in the buffer map, Bones is found because it really is the second buffer,
            // while Lights is not, because the input at 1 has another name.
            const std::string json = RhiTest::WithPositions(stored, c.m_field, c.m_nextField, c.m_position);
            ASSERT_FALSE(json.empty()) << c.m_field;
            // If nothing had been replaced, the case would just test the original layout and could
            // pass without meaning anything.
            ASSERT_NE(json, stored) << c.m_field;
            ShaderResourceGroupLayout loaded;
            // On failure, the last report is added to the output, if there is one, to show why the
            // text was not accepted.
            ASSERT_TRUE(LoadJson(json, loaded)) << c.m_field << " " << (m_trace.Reports().empty() ? std::string() : m_trace.Reports().back().m_message);
            // Comparing optionals covers both outcomes: a hit has to give the right name, and a
            // miss has to be empty.
            EXPECT_EQ(c.m_find(loaded, c.m_name, c.m_position), c.m_found ? Found(c.m_name) : Found())
                << c.m_field << " " << c.m_name << " at " << c.m_position;
        }
        // A position that does not fit is answered as not found and raises no assert, since it
        // comes from data and not from a wrong call.
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace ShaderResourceGroupLayoutTests

namespace ShaderResourceGroupLayoutTests
{
    TEST_F(ShaderResourceGroupLayoutTest, AJsonStoredLayoutLoadsBackWithItsConstants)
    {
        // Unlike the test with altered positions, this one keeps the constants in the text, so the
        // nested layout has to come through JSON whole.
        const auto layout = FullLayout(5);
        const std::string json = StoreJson(*layout);
        ShaderResourceGroupLayout loaded;
        ASSERT_TRUE(LoadJson(json, loaded)) << (m_trace.Reports().empty() ? json : m_trace.Reports().back().m_message);
        EXPECT_TRUE(loaded.IsFinalized());
        EXPECT_EQ(loaded.GetHash(), layout->GetHash());
        ASSERT_NE(loaded.GetConstantsLayout(), nullptr);
        EXPECT_TRUE(loaded.GetConstantsLayout()->IsFinalized());
        // The nested layout has a hash of its own. Comparing it separately shows whether a
        // difference lies in the constants or in the outer layout.
        EXPECT_EQ(loaded.GetConstantsLayout()->GetHash(), layout->GetConstantsLayout()->GetHash());
        EXPECT_EQ(loaded.GetConstantDataSize(), 20u);
        ASSERT_EQ(loaded.GetShaderInputListForConstants().size(), 2u);
        EXPECT_EQ(loaded.FindShaderInputConstantIndex(VQ::Name("VariantFallback")).GetIndex(), 1u);
        // Tint fills the first 16 bytes, so the second constant has to come back at 16 to 20.
        EXPECT_EQ(loaded.GetConstantInterval(ShaderInputConstantIndex(1)), Interval(16, 20));
        EXPECT_EQ(loaded.GetShaderVariantKeyFallbackConstantIndex().GetIndex(), 1u);
        EXPECT_EQ(loaded.FindShaderInputBufferIndex(VQ::Name("Bones")).GetIndex(), 1u);
        // Storing the loaded layout has to give the very same text. This catches fields that were
        // lost or altered on loading and have no comparison above.
        EXPECT_EQ(StoreJson(loaded), json);
        EXPECT_TRUE(m_trace.Reports().empty());
    }
} // namespace ShaderResourceGroupLayoutTests

namespace ShaderResourceGroupLayoutTests
{

    // A finalized layout is shared read-only, and pools, groups and pipeline caches key on its hash. A change made to
    // it afterwards used to be taken without a word: the next Finalize answered true at once, the new input was in
    // the lists but in no map, interval or size, and the hash still named the layout as it was. Every such change is
    // now refused, and the layout answers as it was finalized.
    TEST_F(ShaderResourceGroupLayoutTest, AFinalizedLayoutRefusesChangesAndStaysAsFinalized)
    {
        using Change = std::function<void(ShaderResourceGroupLayout&)>;
        // One entry for each way of changing a layout: the six kinds of input, static samplers,
        // the slot and the fallback. The values differ from those of FullLayout, slot 5 against 2
        // and Tint with 8 against VariantFallback with 32, so a change that got through would be
        // visible. A new way to change a layout needs an entry here.
        const std::vector<std::pair<const char*, Change>> changes = {
            { "a buffer", [](ShaderResourceGroupLayout& l) { l.AddShaderInput(Buffer("Late", 1)); } },
            { "an image", [](ShaderResourceGroupLayout& l) { l.AddShaderInput(Image("Late", 2)); } },
            { "a sampler", [](ShaderResourceGroupLayout& l) { l.AddShaderInput(ShaderInputSamplerDescriptor(VQ::Name("Late"), 1, 9, 0)); } },
            { "a buffer array", [](ShaderResourceGroupLayout& l)
                { l.AddShaderInput(ShaderInputBufferUnboundedArrayDescriptor(VQ::Name("Late"), BufferAccess::Read, BufferType::Raw, 4, 9, 0)); } },
            { "an image array", [](ShaderResourceGroupLayout& l)
                { l.AddShaderInput(ShaderInputImageUnboundedArrayDescriptor(VQ::Name("Late"), ShaderInputImageAccess::Read, ShaderInputImageType::Image2D, 9, 0)); } },
            { "a constant", [](ShaderResourceGroupLayout& l) { l.AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Late"), 20, 4, 9, 0)); } },
            { "a static sampler", [](ShaderResourceGroupLayout& l)
                { l.AddStaticSampler(ShaderInputStaticSamplerDescriptor(VQ::Name("Late"), SamplerState(), 9, 0)); } },
            { "the slot", [](ShaderResourceGroupLayout& l) { l.SetBindingSlot(5); } },
            { "the fallback", [](ShaderResourceGroupLayout& l) { l.SetShaderVariantKeyFallback(VQ::Name("Tint"), 8); } },
        };
        // An untouched layout of the same content, used for the expected hash and list sizes.
        const auto reference = FullLayout();
        for (const auto& [name, change] : changes)
        {
            // Adds the name of the change to every failure in this round, since the checks are the
            // same for all entries.
            SCOPED_TRACE(name);
            // Built anew for every change, so that one change which got through could not spoil
            // the next round.
            const auto layout = FullLayout();
            m_trace.Clear();
            change(*layout);
            // The refusal is an error report, and there is one per change. Validation is not
            // switched on in this test, so the refusal does not depend on it.
            EXPECT_EQ(m_trace.Errors().size(), 1u);
            // Still true after the refused change, because the layout never left its finalized
            // state.
            EXPECT_TRUE(layout->Finalize());
            EXPECT_EQ(layout->GetHash(), reference->GetHash());
            EXPECT_EQ(layout->GetBindingSlot(), 2u);
            // All lists are compared, not just the one the change aimed at, so an input that ended
            // up in the wrong list would be noticed as well.
            EXPECT_EQ(layout->GetShaderInputListForBuffers().size(), reference->GetShaderInputListForBuffers().size());
            EXPECT_EQ(layout->GetShaderInputListForImages().size(), reference->GetShaderInputListForImages().size());
            EXPECT_EQ(layout->GetShaderInputListForSamplers().size(), reference->GetShaderInputListForSamplers().size());
            EXPECT_EQ(layout->GetShaderInputListForBufferUnboundedArrays().size(), reference->GetShaderInputListForBufferUnboundedArrays().size());
            EXPECT_EQ(layout->GetShaderInputListForImageUnboundedArrays().size(), reference->GetShaderInputListForImageUnboundedArrays().size());
            EXPECT_EQ(layout->GetShaderInputListForConstants().size(), reference->GetShaderInputListForConstants().size());
            EXPECT_EQ(layout->GetStaticSamplers().size(), reference->GetStaticSamplers().size());
            EXPECT_EQ(layout->GetShaderVariantKeyFallbackSize(), 32u);
            // Index 1 is VariantFallback. Had the new fallback been taken, the size would be 8,
            // and Tint would stand at index 0.
            EXPECT_EQ(layout->GetShaderVariantKeyFallbackConstantIndex().GetIndex(), 1u);

            // Cleared, it is built again like a new one, the change included.
            layout->Clear();
            m_trace.Clear();
            change(*layout);
            // The same call that was refused above now passes without an error, so the refusal
            // came from the finalized state and not from the values given.
            EXPECT_TRUE(m_trace.Errors().empty());
        }
    }
} // namespace ShaderResourceGroupLayoutTests
