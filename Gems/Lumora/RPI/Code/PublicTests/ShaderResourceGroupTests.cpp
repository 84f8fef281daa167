/*
 * Exercises shader resource groups end to end: shaders are built in memory around hand-made
 * layouts, groups are created from them, and the tests check what the groups store, refuse, copy,
 * log and queue. Control runs from a layout through GroupShader to Group, which looks the layout
 * up by the fixed name MaterialSrg, so a layout that is to reach Group has to carry that name.
 * Pools live in a shared instance database and messages in the fixture's trace, so the tests that
 * count pools or compare messages depend on what ran before them in the same body.
 */
#include <Tests/RPI/ShaderRuntimeTestFixture.h>

#include <Lumora/RPI.Public/Shader/ShaderResourceGroup.h>
#include <Lumora/RPI.Public/Shader/ShaderResourceGroupPool.h>
#include <Lumora/RPI.Public/Shader/ShaderSystem.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>

#include <Lumora/RHI/RHIUtils.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::RHI::ShaderInputNameIndex;
    using LayoutPtr = VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>;

    //! A pipeline-level image or buffer over one test view, as the image and buffer systems would make them.
    class ViewImage final : public Image
    {
    public:
        // Fills the view member inherited from Image directly, so a test controls exactly which
        // view SetImage will bind and can compare pointers afterwards.
        explicit ViewImage(VQ::RHI::Ptr<VQ::RHI::ImageView> view) { m_imageView = std::move(view); }
    };
    // Buffer counterpart of ViewImage: the inherited view member is set from outside, and the
    // instance then serves as the reference that a group is expected to keep.
    class ViewBuffer final : public Buffer
    {
    public:
        explicit ViewBuffer(VQ::RHI::Ptr<VQ::RHI::BufferView> view) { m_bufferView = std::move(view); }
    };

    // Fixture with the builders the tests share. The layouts can be varied in one respect at a
    // time, so that two groups differ only in the property under test, and the views come with
    // resources that last as long as the fixture.
    class ShaderResourceGroupTest : public RpiTest::ShaderRuntimeTest
    {
    protected:
        //! A material-like layout: two textures, one buffer, one sampler and two constants, from "common.vqsl".
        static LayoutPtr MaterialLayout(uint32_t colourBytes = 16, bool withSampler = true, uint32_t fallbackBits = 0)
        {
            // A new layout object is made on each call, so two shaders given equal arguments hold
            // equal but separate layouts. Sharing between them then has to come from the layout's
            // content, not from its address.
            LayoutPtr layout = VQ::RHI::ShaderResourceGroupLayout::Create();
            layout->SetName(VQ::Name("MaterialSrg"));
            layout->SetBindingSlot(1);
            layout->SetVqslFileOfOrigin("common.vqsl");
            // The two textures take registers 0 and 1, so the buffer starts at 2, the sampler at 3
            // and the constants at 4. Overlapping registers would describe a layout that no shader
            // could have.
            layout->AddShaderInput(VQ::RHI::ShaderInputImageDescriptor(
                VQ::Name("m_textures"), VQ::RHI::ShaderInputImageAccess::Read, VQ::RHI::ShaderInputImageType::Image2D, 2, 0, 1));
            layout->AddShaderInput(VQ::RHI::ShaderInputBufferDescriptor(
                VQ::Name("m_lights"), VQ::RHI::ShaderInputBufferAccess::Read, VQ::RHI::ShaderInputBufferType::Structured, 1, 16, 2, 1));
            // Leaving the sampler out leaves register 3 empty and moves nothing else, so the two
            // variants differ in this one input.
            if (withSampler)
            {
                layout->AddShaderInput(VQ::RHI::ShaderInputSamplerDescriptor(VQ::Name("m_sampler"), 1, 3, 1));
            }
            // The constants are packed one after another, so their offsets follow from
            // colourBytes. With 16, m_colour covers bytes 0 to 15 and m_count 16 to 19; with 32,
            // m_count moves to byte 32.
            layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_colour"), 0, colourBytes, 4, 1));
            layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_count"), colourBytes, 4, 4, 1));
            // Zero means a layout without a variant key fallback: neither the m_key constant nor
            // the fallback entry is added.
            if (fallbackBits != 0)
            {
                // The constant is 32 bytes whatever fallbackBits says, so a test can tell the
                // bytes written for the key from those left untouched behind it. With 16 colour
                // bytes it starts at offset 20.
                layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_key"), colourBytes + 4, 32, 4, 1));
                layout->SetShaderVariantKeyFallback(VQ::Name("m_key"), fallbackBits);
            }
            return layout;
        }

        //! A shader named `name` whose supervariants all hold the given layout.
        VQ::Data::Asset<ShaderAsset> GroupShader(const char* name, LayoutPtr layout, std::initializer_list<const char*> supervariants = { "" })
        {
            ShaderAssetCreator creator;
            // Each call takes a random asset id, so two shaders made under the same name, as in a
            // loop over cases, are still separate assets.
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            creator.SetName(VQ::Name(name));
            creator.SetDrawListName(VQ::Name("forward"));
            const ShaderOptionGroup::LayoutPtr options = Layout({ Bool("o_fog", 0, 0) });
            // The helper hands out a pointer to const while the creator wants a mutable one, hence
            // the cast. The count is intrusive, so wrapping the raw pointer again shares ownership
            // with options instead of starting a second count.
            creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(options.get())));
            creator.BeginAPI(VQ::Crc32(RpiTest::TestApiType));
            for (const char* supervariant : supervariants)
            {
                // Each supervariant receives the same layout pointer, so a difference between
                // their pools can only come from the supervariant index.
                AddSupervariant(creator, supervariant, { layout });
            }
            // Has to be EXPECT and not ASSERT, because a fatal assertion can only be used in a
            // function that returns void. After a failure the function still returns, so callers
            // check the asset or the group made from it.
            EXPECT_TRUE(creator.EndAPI());
            VQ::Data::Asset<ShaderAsset> shader;
            EXPECT_TRUE(creator.End(shader));
            return shader;
        }

        // Creates a new group on each call and does not check it: a null result reaches the
        // caller, so tests assert on the group before they use it.
        VQ::Data::Instance<ShaderResourceGroup> Group(const VQ::Data::Asset<ShaderAsset>& shader, SupervariantIndex supervariant = DefaultSupervariantIndex)
        {
            return ShaderResourceGroup::Create(shader, supervariant, VQ::Name("MaterialSrg"));
        }

        VQ::RHI::Ptr<VQ::RHI::ImageView> NewImageView()
        {
            VQ::RHI::Ptr<VqTest::Rhi::TestImage> image = new VqTest::Rhi::TestImage;
            image->InitOnDevices(1, VQ::RHI::ImageDescriptor());
            // The fixture keeps the image as well, so the resource behind the view outlives the
            // test body even when the caller drops the view at once.
            m_images.push_back(image);
            return image->GetImageView(VQ::RHI::ImageViewDescriptor());
        }
        // The bind flags end up in the buffer's descriptor, which is how the lifetime log test
        // marks one buffer as a ray tracing acceleration structure.
        VQ::RHI::Ptr<VQ::RHI::BufferView> NewBufferView(VQ::RHI::BufferBindFlags bindFlags = VQ::RHI::BufferBindFlags::None)
        {
            VQ::RHI::Ptr<VqTest::Rhi::TestBuffer> buffer = new VqTest::Rhi::TestBuffer;
            VQ::RHI::BufferDescriptor descriptor;
            descriptor.m_bindFlags = bindFlags;
            buffer->InitOnDevices(1, descriptor);
            m_buffers.push_back(buffer);
            return buffer->GetBufferView(VQ::RHI::BufferViewDescriptor());
        }

        // Counts the live pools of all shaders, not those of one group. A test that expects an
        // exact number must therefore know of every group that is still alive.
        static std::size_t PoolCount() { return VQ::Data::InstanceDatabase<ShaderResourceGroupPool>::Instance().GetInstanceCount(); }

        // Released only when the fixture is destroyed, which is after the locals of the test body,
        // groups included, have gone.
        std::vector<VQ::RHI::Ptr<VqTest::Rhi::TestImage>> m_images;
        std::vector<VQ::RHI::Ptr<VqTest::Rhi::TestBuffer>> m_buffers;
    };

    TEST_F(ShaderResourceGroupTest, GroupsOfOneLayoutShareAPoolPerSupervariantAndLayoutHash)
    {
        // The three shaders set up the comparisons: Forward has two supervariants over one layout,
        // Depth repeats that layout under another shader name, and Grown doubles m_colour to 32
        // bytes, which changes the layout's hash.
        VQ::Data::Asset<ShaderAsset> forward = GroupShader("Forward", MaterialLayout(), { "", "NoMSAA" });
        VQ::Data::Asset<ShaderAsset> depth = GroupShader("Depth", MaterialLayout());
        VQ::Data::Asset<ShaderAsset> grown = GroupShader("Grown", MaterialLayout(32));
        ASSERT_TRUE(forward && depth && grown);

        auto first = Group(forward);
        auto second = Group(forward);
        ASSERT_TRUE(first && second);
        // Asking twice for the same shader, supervariant and name gives two groups with ids of
        // their own; it is the pool underneath that they have in common.
        EXPECT_NE(first.get(), second.get());
        EXPECT_NE(first->GetId(), second->GetId());
        EXPECT_TRUE(first->IsInitialized());
        EXPECT_EQ(first->GetSupervariantIndex(), DefaultSupervariantIndex);
        EXPECT_EQ(first->GetLayout(), forward->FindShaderResourceGroupLayout(VQ::Name("MaterialSrg"), DefaultSupervariantIndex).get());
        EXPECT_EQ(first->GetRHIShaderResourceGroup()->GetPool(), second->GetRHIShaderResourceGroup()->GetPool());
        // The pool is named after the shader whose group caused its creation, followed by the
        // group's name.
        EXPECT_EQ(first->GetRHIShaderResourceGroup()->GetPool()->GetName(), VQ::Name("Forward_MaterialSrg"));
        EXPECT_EQ(first->GetRHIShaderResourceGroup()->GetName(), VQ::Name("Forward_MaterialSrg"));

        // Another shader with the same layout from the same file shares the pool; another supervariant or a grown layout does not.
        auto fromDepth = Group(depth);
        auto otherSupervariant = Group(forward, SupervariantIndex(1));
        auto fromGrown = Group(grown);
        ASSERT_TRUE(fromDepth && otherSupervariant && fromGrown);
        EXPECT_EQ(fromDepth->GetRHIShaderResourceGroup()->GetPool(), first->GetRHIShaderResourceGroup()->GetPool());
        EXPECT_NE(otherSupervariant->GetRHIShaderResourceGroup()->GetPool(), first->GetRHIShaderResourceGroup()->GetPool());
        EXPECT_NE(fromGrown->GetRHIShaderResourceGroup()->GetPool(), first->GetRHIShaderResourceGroup()->GetPool());
        // Three pools for five groups: one for first, second and fromDepth, one for supervariant
        // 1, and one for the layout with the 32-byte colour.
        EXPECT_EQ(PoolCount(), 3u);
        // The ids are equal although the shaders have different names and asset ids, so neither
        // may enter the pool's id. If one did, equal layouts would stop sharing.
        EXPECT_EQ(ShaderResourceGroup::MakeSrgPoolInstanceId(forward, DefaultSupervariantIndex, VQ::Name("MaterialSrg")),
            ShaderResourceGroup::MakeSrgPoolInstanceId(depth, DefaultSupervariantIndex, VQ::Name("MaterialSrg")));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});

        // The pool goes with its last group, and comes back new.
        otherSupervariant = nullptr;
        fromGrown = nullptr;
        first = nullptr;
        second = nullptr;
        // The one pool left is the shared one, and fromDepth alone holds it now. The groups made
        // from Forward, which gave the pool its name, are all gone.
        EXPECT_EQ(PoolCount(), 1u);
        fromDepth = nullptr;
        EXPECT_EQ(PoolCount(), 0u);
        auto again = Group(depth);
        ASSERT_TRUE(again);
        EXPECT_EQ(PoolCount(), 1u);
        // The name shows that this is a new pool: the earlier one was called Forward_MaterialSrg
        // even while a group of Depth was using it.
        EXPECT_EQ(again->GetRHIShaderResourceGroup()->GetPool()->GetName(), VQ::Name("Depth_MaterialSrg"));
    }

    TEST_F(ShaderResourceGroupTest, AMissingLayoutGivesNoGroupAndNoPool)
    {
        VQ::Data::Asset<ShaderAsset> shader = GroupShader("Forward", MaterialLayout());
        // The shader is sound but its layout is called MaterialSrg, so the lookup of ViewSrg finds
        // nothing. Creation has to stop before a pool is registered, which the count of zero
        // confirms.
        EXPECT_FALSE(ShaderResourceGroup::Create(shader, VQ::Name("ViewSrg")));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "ShaderResourceGroup cannot be initialized due to invalid ShaderResourceGroupLayout" });
        EXPECT_EQ(PoolCount(), 0u);

        // Without this the assert of the failed Create would still be in the trace, and the check
        // for exactly one message would fail.
        m_trace.Clear();
        EXPECT_FALSE(ShaderResourceGroupPool::FindOrCreate(shader, DefaultSupervariantIndex, VQ::Name("ViewSrg")));
        ASSERT_EQ(m_trace.Asserts().size(), 1u);
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix and leaves the rest of the message free to change.
        EXPECT_EQ(m_trace.Asserts()[0].rfind("Failed to find SRG with name ViewSrg, using supervariantIndex 0", 0), 0u) << m_trace.Asserts()[0];
        // Calls the creation function directly with null parameters, so the guard is tested on its
        // own and not through the layout lookup.
        EXPECT_EQ(ShaderResourceGroupPool::CreateInternal(*shader.Get(), nullptr), nullptr);
        EXPECT_TRUE(m_trace.Saw("Invalid SrgInitParams"));
    }

    TEST_F(ShaderResourceGroupTest, ImagesAndBuffersKeepTheirReferencesOnlyWhileTheirViewIsBound)
    {
        VQ::Data::Asset<ShaderAsset> shader = GroupShader("Forward", MaterialLayout());
        auto group = Group(shader);
        ASSERT_TRUE(group);
        const VQ::Data::Instance<Image> albedo(new ViewImage(NewImageView()));
        const VQ::Data::Instance<Image> normal(new ViewImage(NewImageView()));
        const VQ::RHI::Ptr<VQ::RHI::ImageView> rawView = NewImageView();

        ShaderInputNameIndex textures("m_textures");
        // A slot holds two things, the image reference and the view that is bound. The next checks
        // read them through different getters, one for each slot.
        ASSERT_TRUE(group->SetImage(textures, albedo, 0));
        ASSERT_TRUE(group->SetImage(textures, normal, 1));
        EXPECT_EQ(group->GetImage(textures, 0), albedo);
        EXPECT_EQ(group->GetImageView(textures, 1).get(), normal->GetImageView());
        ASSERT_EQ(group->GetImageArray(textures).size(), 2u);
        EXPECT_EQ(group->GetImageArray(textures)[1], normal);

        // A raw view empties the slot's reference; an empty reference binds a null view.
        ASSERT_TRUE(group->SetImageView(textures, rawView.get(), 0));
        EXPECT_EQ(group->GetImage(textures, 0), nullptr);
        EXPECT_EQ(group->GetImageView(textures, 0).get(), rawView.get());
        ASSERT_TRUE(group->SetImage(textures, VQ::Data::Instance<Image>(), 1));
        // Both halves of the slot are checked: clearing the reference alone would leave the old
        // view bound with nothing in the group to account for it.
        EXPECT_EQ(group->GetImage(textures, 1), nullptr);
        EXPECT_EQ(group->GetImageView(textures, 1), nullptr);

        const VQ::Data::Instance<Buffer> lights(new ViewBuffer(NewBufferView()));
        ShaderInputNameIndex lightsIndex("m_lights");
        ASSERT_TRUE(group->SetBuffer(lightsIndex, lights));
        // Slot 1 was emptied above, so it is filled again; otherwise the reset would have no image
        // reference to preserve.
        ASSERT_TRUE(group->SetImage(textures, albedo, 1));
        // Resetting the views leaves the references as they were.
        group->ResetViews();
        // The references are read here, not the views. They still name the images and buffers that
        // were set, so a caller cannot conclude from a reference that its view is bound after a
        // reset.
        EXPECT_EQ(group->GetImage(textures, 1), albedo);
        EXPECT_EQ(group->GetBuffer(lightsIndex), lights);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(ShaderResourceGroupTest, ANameIndexUsedWithGroupsOfOtherLayoutsFindsEachGroupsOwnInput)
    {
        // One name index serves the groups of several shaders (a feature's per-draw groups): the index it found in the
        // first group's layout names another input, or none, in a layout that declares its inputs in another order.
        const auto layoutWith = [](const char* file, std::initializer_list<const char*> images, std::initializer_list<const char*> constants)
        {
            // Inputs are added in the order of the lists, and that order decides their indices.
            // For the first file m_albedo is image 0 and m_normal image 1; for the second it is
            // the other way round.
            LayoutPtr layout = VQ::RHI::ShaderResourceGroupLayout::Create();
            layout->SetName(VQ::Name("MaterialSrg"));
            layout->SetBindingSlot(1);
            layout->SetVqslFileOfOrigin(file);
            uint32_t registerId = 0;
            for (const char* image : images)
            {
                layout->AddShaderInput(VQ::RHI::ShaderInputImageDescriptor(
                    VQ::Name(image), VQ::RHI::ShaderInputImageAccess::Read, VQ::RHI::ShaderInputImageType::Image2D, 1, registerId++, 1));
            }
            uint32_t offset = 0;
            for (const char* constant : constants)
            {
                // Each constant is 4 bytes at the next multiple of 4, so a list in another order
                // also moves a name's bytes: m_count sits at offset 4 in the first layout and at 0
                // in the other two.
                layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name(constant), offset, 4, 4, 1));
                offset += 4;
            }
            return layout;
        };
        auto first = Group(GroupShader("First", layoutWith("first.vqsl", { "m_albedo", "m_normal" }, { "m_tint", "m_count" })));
        auto second = Group(GroupShader("Second", layoutWith("second.vqsl", { "m_normal", "m_albedo" }, { "m_count", "m_tint" })));
        auto third = Group(GroupShader("Third", layoutWith("third.vqsl", { "m_normal", "m_height" }, { "m_count", "m_height" })));
        ASSERT_TRUE(first && second && third);

        // These three objects are used with all the groups below on purpose. Each may remember the
        // index it found last, and that index is valid only for the layout it came from.
        ShaderInputNameIndex albedo("m_albedo");
        ShaderInputNameIndex height("m_height");
        ShaderInputNameIndex count("m_count");
        const VQ::Data::Instance<Image> image(new ViewImage(NewImageView()));
        const uint32_t value = 7;
        // Resolves the name against the first layout, where m_albedo is image 0. Reusing that 0 in
        // the second group would bind the image to m_normal.
        ASSERT_TRUE(first->SetImage(albedo, image));
        ASSERT_TRUE(first->SetConstantRaw(count, &value, 4));
        // No image of the first layout is called m_height, so the lookup fails here. The same
        // object has to succeed later with the third group, so a failure must not stick.
        EXPECT_FALSE(first->SetImage(height, image));
        // Drops whatever the refused call above recorded, so the final check covers only the calls
        // from here on. That includes the third group refusing m_albedo, which must not raise an
        // assert.
        m_trace.Clear();
        for (ShaderResourceGroup* group : { second.get(), third.get() })
        {
            // Of the two groups in the loop, only the second has an image called m_albedo.
            const bool hasAlbedo = group == second.get();
            EXPECT_EQ(group->SetImage(albedo, image), hasAlbedo);
            // The index is looked up afresh by name, so the check does not rely on the name index
            // under test. In both layouts m_normal is image 0, the slot a stale index would hit.
            EXPECT_EQ(group->GetImage(group->FindShaderInputImageIndex(VQ::Name("m_normal"))), nullptr) << "another input was bound";
            if (hasAlbedo)
            {
                EXPECT_EQ(group->GetImage(group->FindShaderInputImageIndex(VQ::Name("m_albedo"))), image);
                EXPECT_EQ(group->GetImage(albedo), image);
            }
            ASSERT_TRUE(group->SetConstantRaw(count, &value, 4));
            // Reads the constant through a fresh index as well. A stale index of 1 from the first
            // layout would have written to m_tint in the second group and to m_height in the
            // third.
            const std::span<const uint8_t> own = group->GetConstantRaw(group->FindShaderInputConstantIndex(VQ::Name("m_count")));
            ASSERT_EQ(own.size(), 4u);
            EXPECT_EQ(std::memcmp(own.data(), &value, 4), 0);
            // Compares addresses, not values: the name index has to lead to the very bytes that
            // the direct index leads to.
            EXPECT_EQ(group->GetConstantRaw(count).data(), own.data());
        }
        // A name the first layout lacks is found in a layout that has it.
        EXPECT_TRUE(third->SetImage(height, image));
        EXPECT_EQ(third->GetImage(third->FindShaderInputImageIndex(VQ::Name("m_height"))), image);
        // The first group still answers from its own layout.
        EXPECT_EQ(first->GetImage(albedo), image);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(ShaderResourceGroupTest, BadAccessesGiveEmptyResultsAndLeaveTheSlotsAlone)
    {
        // Declared first and therefore destroyed last, so it covers each access made in this test.
        VqTest::Rhi::ValidationScope validation;
        VQ::Data::Asset<ShaderAsset> shader = GroupShader("Forward", MaterialLayout());
        auto group = Group(shader);
        ASSERT_TRUE(group);
        const VQ::Data::Instance<Image> albedo(new ViewImage(NewImageView()));
        const auto textures = group->FindShaderInputImageIndex(VQ::Name("m_textures"));
        ASSERT_TRUE(group->SetImage(textures, albedo, 1));

        EXPECT_FALSE(group->SetImage(textures, albedo, 2)); // past the input's count
        EXPECT_EQ(group->GetImage(textures, 2), nullptr);
        // The layout has a single image input, so index 7 names none. The next line does the same
        // with a default-constructed index, which was never assigned an input.
        EXPECT_TRUE(group->GetImageArray(VQ::RHI::ShaderInputImageIndex(7)).empty());
        EXPECT_TRUE(group->GetBufferArray(VQ::RHI::ShaderInputBufferIndex()).empty());
        const VQ::Data::Instance<Image> images[] = { albedo, albedo, albedo };
        EXPECT_FALSE(group->SetImageArray(textures, images, 0)); // three into two
        // The write is all or nothing. Two of the three images would have fitted, yet slot 0 stays
        // empty and slot 1 keeps the image set earlier.
        EXPECT_EQ(group->GetImage(textures, 0), nullptr);
        EXPECT_EQ(group->GetImage(textures, 1), albedo);
        // A range that runs past the last array index does not wrap round to the first one.
        const VQ::Data::Instance<Image> two[] = { albedo, albedo };
        // In 32 bits, 0xFFFFFFFF plus a length of 2 gives 1, which is within the input's count of
        // 2. A bounds check that adds first would therefore accept this range.
        EXPECT_FALSE(group->SetImageArray(textures, two, 0xFFFFFFFFu));
        const VQ::RHI::ImageView* twoViews[] = { albedo->GetImageView(), albedo->GetImageView() };
        EXPECT_FALSE(group->SetImageViewArray(textures, twoViews, 0xFFFFFFFFu));
        // Slot 0 is where the second element would land after wrapping, since 0xFFFFFFFF plus 1 is
        // 0. Both the reference and the view must still be empty there.
        EXPECT_EQ(group->GetImage(textures, 0), nullptr);
        EXPECT_EQ(group->GetImageView(textures, 0), nullptr);

        // A name that no input carries: setting returns false and reading gives null, and at least
        // one of the bad accesses in this test has to raise an assert.
        ShaderInputNameIndex unknown("m_absent");
        EXPECT_FALSE(group->SetImage(unknown, albedo));
        EXPECT_EQ(group->GetImage(unknown), nullptr);
        EXPECT_FALSE(m_trace.Asserts().empty());
    }

    TEST_F(ShaderResourceGroupTest, AnArrayIndexFarPastTheInputNamesNoSlotOfAnotherInput)
    {
        // Without the layout's access checks, the slot of a huge array index wrapped round to another input's slots.
        LayoutPtr layout = VQ::RHI::ShaderResourceGroupLayout::Create();
        layout->SetName(VQ::Name("MaterialSrg"));
        layout->SetBindingSlot(1);
        // The order of declaration matters: m_first takes slots 0 and 1, and m_second follows with
        // slot 2, so a wrapped index into m_second can reach back into m_first.
        layout->AddShaderInput(VQ::RHI::ShaderInputImageDescriptor(
            VQ::Name("m_first"), VQ::RHI::ShaderInputImageAccess::Read, VQ::RHI::ShaderInputImageType::Image2D, 2, 0, 1));
        layout->AddShaderInput(VQ::RHI::ShaderInputImageDescriptor(
            VQ::Name("m_second"), VQ::RHI::ShaderInputImageAccess::Read, VQ::RHI::ShaderInputImageType::Image2D, 1, 2, 1));
        auto group = Group(GroupShader("Forward", layout));
        ASSERT_TRUE(group);
        const VQ::Data::Instance<Image> albedo(new ViewImage(NewImageView()));
        const auto first = group->FindShaderInputImageIndex(VQ::Name("m_first"));
        const auto second = group->FindShaderInputImageIndex(VQ::Name("m_second"));
        // Only slot 0 is filled, so an image returned for m_second can have come from nowhere
        // else.
        ASSERT_TRUE(group->SetImage(first, albedo, 0));
        EXPECT_EQ(group->GetImage(second, 0), nullptr);
        // Starting from slot 2, adding 0xFFFFFFFE wraps to slot 0, which holds albedo, and adding
        // 0xFFFFFFFF wraps to slot 1. The array index must be compared with the input's own count
        // before the two are added.
        EXPECT_EQ(group->GetImage(second, 0xFFFFFFFEu), nullptr);
        EXPECT_EQ(group->GetImage(second, 0xFFFFFFFFu), nullptr);
    }

    TEST_F(ShaderResourceGroupTest, ArraysMovedAlongThemselvesKeepEveryElement)
    {
        // Each array gets its own first two elements one slot further on: read element by element as they are
        // written, the later ones would be read after they were overwritten.
        LayoutPtr layout = VQ::RHI::ShaderResourceGroupLayout::Create();
        layout->SetName(VQ::Name("MaterialSrg"));
        layout->SetBindingSlot(1);
        layout->AddShaderInput(VQ::RHI::ShaderInputImageDescriptor(
            VQ::Name("m_images"), VQ::RHI::ShaderInputImageAccess::Read, VQ::RHI::ShaderInputImageType::Image2D, 3, 0, 1));
        layout->AddShaderInput(VQ::RHI::ShaderInputBufferDescriptor(
            VQ::Name("m_buffers"), VQ::RHI::ShaderInputBufferAccess::Read, VQ::RHI::ShaderInputBufferType::Structured, 3, 16, 1, 1));
        layout->AddShaderInput(VQ::RHI::ShaderInputSamplerDescriptor(VQ::Name("m_samplers"), 3, 2, 1));
        auto group = Group(GroupShader("Forward", layout));
        ASSERT_TRUE(group);
        const auto images = group->FindShaderInputImageIndex(VQ::Name("m_images"));
        const auto buffers = group->FindShaderInputBufferIndex(VQ::Name("m_buffers"));
        const auto samplers = group->FindShaderInputSamplerIndex(VQ::Name("m_samplers"));
        std::vector<VQ::Data::Instance<Image>> imageRefs;
        std::vector<VQ::Data::Instance<Buffer>> bufferRefs;
        std::vector<VQ::RHI::SamplerState> samplerStates(3);
        for (uint32_t i = 0; i < 3; ++i)
        {
            imageRefs.emplace_back(new ViewImage(NewImageView()));
            bufferRefs.emplace_back(new ViewBuffer(NewBufferView()));
            // Gives the samplers the values 2, 3 and 4, so each one can be recognised after the
            // move.
            samplerStates[i].m_anisotropyMax = i + 2;
        }
        ASSERT_TRUE(group->SetImageArray(images, imageRefs, 0));
        ASSERT_TRUE(group->SetBufferArray(buffers, bufferRefs, 0));
        ASSERT_TRUE(group->SetSamplerArray(samplers, samplerStates, 0));

        // The getter returns a span over the group's own storage, so source and destination
        // overlap: slots 0 and 1 are read while slots 1 and 2 are written. Starting from A, B, C,
        // a plain forward copy would end as A, A, A, because B is gone before it is read.
        EXPECT_TRUE(group->SetImageArray(images, group->GetImageArray(images).first(2), 1));
        EXPECT_TRUE(group->SetBufferArray(buffers, group->GetBufferArray(buffers).first(2), 1));
        EXPECT_TRUE(group->SetSamplerArray(samplers, group->GetSamplerArray(samplers).first(2), 1));

        // For each slot, the original element it should hold now: A, B, C has become A, A, B.
        const uint32_t expected[] = { 0, 0, 1 };
        for (uint32_t slot = 0; slot < 3; ++slot)
        {
            EXPECT_EQ(group->GetImage(images, slot), imageRefs[expected[slot]]) << slot;
            // References and views are stored separately, so one could be moved correctly while
            // the other is spoiled; both are compared.
            EXPECT_EQ(group->GetImageView(images, slot).get(), imageRefs[expected[slot]]->GetImageView()) << slot;
            EXPECT_EQ(group->GetBuffer(buffers, slot), bufferRefs[expected[slot]]) << slot;
            EXPECT_EQ(group->GetSampler(samplers, slot).m_anisotropyMax, samplerStates[expected[slot]].m_anisotropyMax) << slot;
            // Samplers are also read from the data of device 0, because the group-wide getter
            // alone would not show a device copy that went wrong.
            EXPECT_EQ(group->GetData().GetDeviceShaderResourceGroupData(0).GetSampler(samplers, slot).m_anisotropyMax,
                samplerStates[expected[slot]].m_anisotropyMax)
                << slot;
        }
    }

    TEST_F(ShaderResourceGroupTest, TheVariantKeyFallbackTakesAsManyBytesAsTheLayoutHolds)
    {
        // One layout size with its expectations: the key bits the layout declares, whether the
        // write is accepted, and how many bytes of the constant it fills.
        struct Case
        {
            uint32_t m_bits;
            bool m_written;
            std::size_t m_bytes;
        };
        ShaderVariantKey key;
        // Setting each third bit puts at least two set bits in any run of eight, so no byte of the
        // key is zero and a byte that was not copied shows up.
        for (uint32_t bit = 0; bit < ShaderVariantKeyBitCount; bit += 3)
        {
            key.set(bit);
        }
        // Partial bytes round up: 12 bits take 2 bytes and 4 bits take 1. The size is also capped:
        // 200 bits would fill 25 bytes, but only 16 are expected. Zero bits means there is no
        // fallback entry, so the write is refused.
        for (const Case& c : { Case{ 64, true, 8 }, Case{ 200, true, 16 }, Case{ 12, true, 2 }, Case{ 4, true, 1 }, Case{ 0, false, 0 } })
        {
            VQ::Data::Asset<ShaderAsset> shader = GroupShader("Forward", MaterialLayout(16, true, c.m_bits));
            auto group = Group(shader);
            ASSERT_TRUE(group) << c.m_bits;
            EXPECT_EQ(group->HasShaderVariantKeyFallbackEntry(), c.m_bits != 0);
            EXPECT_EQ(group->SetShaderVariantKeyFallbackValue(key), c.m_written) << c.m_bits;
            if (!c.m_written)
            {
                // Without a fallback the layout has no m_key constant, so there is nothing to read
                // back.
                continue;
            }
            const std::span<const uint8_t> stored = group->GetConstantRaw(group->FindShaderInputConstantIndex(VQ::Name("m_key")));
            ASSERT_EQ(stored.size(), 32u);
            // The bits beyond the size are not the key's.
            ShaderVariantKey sized = key;
            // Builds the expected key by clearing the bits from the declared size upwards. For 4
            // bits, bits 0 and 3 stay set while bit 6, in the same byte, has to be cleared, so
            // copying whole bytes is not enough.
            for (uint32_t bit = c.m_bits; bit < ShaderVariantKeyBitCount; ++bit)
            {
                sized.reset(bit);
            }
            EXPECT_EQ(std::memcmp(stored.data(), &sized, c.m_bytes), 0) << c.m_bits;
            // The rest of the 32 bytes must still be zero, for example 30 of them in the 12-bit
            // case.
            EXPECT_EQ(std::vector<uint8_t>(stored.begin() + c.m_bytes, stored.end()), std::vector<uint8_t>(32 - c.m_bytes, 0)) << c.m_bits;
        }
    }

    TEST_F(ShaderResourceGroupTest, DataMappingsStopAtTheFirstListWithARefusedWrite)
    {
        VqTest::Rhi::ValidationScope validation;
        VQ::Data::Asset<ShaderAsset> shader = GroupShader("Forward", MaterialLayout());
        auto group = Group(shader);
        ASSERT_TRUE(group);
        const auto count = group->FindShaderInputConstantIndex(VQ::Name("m_count"));
        const auto colour = group->FindShaderInputConstantIndex(VQ::Name("m_colour"));

        VQ::RHI::ShaderDataMappings good;
        good.m_colorMappings.push_back({ VQ::Name("m_colour"), VQ::Color(0.25f, 0.5f, 0.75f, 1.0f) });
        good.m_uintMappings.push_back({ VQ::Name("m_count"), 7u });
        EXPECT_TRUE(group->ApplyDataMappings(good));
        // Element 0 is only the first byte of the constant, which on a little-endian machine holds
        // the whole of a value below 256.
        EXPECT_EQ(group->GetData().GetConstantRaw(count)[0], 7u);
        float written[4] = {};
        std::memcpy(written, group->GetConstantRaw(colour).data(), sizeof(written));
        EXPECT_EQ(std::vector<float>(written, written + 4), (std::vector<float>{ 0.25f, 0.5f, 0.75f, 1.0f }));

        VQ::RHI::ShaderDataMappings bad;
        // The refused colour comes with a valid count. Since m_count keeps 7 and does not become
        // 9, the colour list must be applied before the unsigned one and its failure must end the
        // call.
        bad.m_colorMappings.push_back({ VQ::Name("m_absent"), VQ::Color(1.0f, 1.0f, 1.0f, 1.0f) });
        bad.m_uintMappings.push_back({ VQ::Name("m_count"), 9u });
        EXPECT_FALSE(group->ApplyDataMappings(bad));
        EXPECT_EQ(group->GetData().GetConstantRaw(count)[0], 7u);
    }

    TEST_F(ShaderResourceGroupTest, TypedMappingsTakeTheSizeTheirTypeHasInAConstant)
    {
        VqTest::Rhi::ValidationScope validation;
        LayoutPtr layout = VQ::RHI::ShaderResourceGroupLayout::Create();
        layout->SetName(VQ::Name("MaterialSrg"));
        layout->SetBindingSlot(1);
        // The sizes are those of one, two, three and four floats. m_uv ends at byte 12 and
        // m_position starts at 16, leaving a gap that a mapping written too wide would run into.
        layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_scale"), 0, 4, 0, 0));
        layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_uv"), 4, 8, 0, 0));
        layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_position"), 16, 12, 0, 0));
        layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name("m_tint"), 32, 16, 0, 0));
        auto group = Group(GroupShader("Forward", layout));
        ASSERT_TRUE(group);

        VQ::RHI::ShaderDataMappings mappings;
        mappings.m_floatMappings.push_back({ VQ::Name("m_scale"), 2.0f });
        mappings.m_float2Mappings.push_back({ VQ::Name("m_uv"), VQ::Vector2(0.5f, 0.25f) });
        // Must write 12 bytes, three floats, whatever size the vector class has in memory; the
        // constant was declared with exactly that size.
        mappings.m_float3Mappings.push_back({ VQ::Name("m_position"), VQ::Vector3(1.0f, 2.0f, 3.0f) });
        mappings.m_float4Mappings.push_back({ VQ::Name("m_tint"), VQ::Vector4(4.0f, 5.0f, 6.0f, 7.0f) });
        ASSERT_TRUE(group->ApplyDataMappings(mappings));

        struct Case
        {
            const char* m_name;
            std::vector<float> m_values;
        };
        for (const Case& c : { Case{ "m_scale", { 2.0f } }, Case{ "m_uv", { 0.5f, 0.25f } }, Case{ "m_position", { 1.0f, 2.0f, 3.0f } },
                 Case{ "m_tint", { 4.0f, 5.0f, 6.0f, 7.0f } } })
        {
            const auto bytes = group->GetConstantRaw(group->FindShaderInputConstantIndex(VQ::Name(c.m_name)));
            // Compares the stored size first, since the copy below takes its length from the span
            // while the vector is sized from the expected values.
            ASSERT_EQ(bytes.size(), c.m_values.size() * sizeof(float)) << c.m_name;
            std::vector<float> values(c.m_values.size());
            std::memcpy(values.data(), bytes.data(), bytes.size());
            EXPECT_EQ(values, c.m_values) << c.m_name;
        }
    }

    TEST_F(ShaderResourceGroupTest, CopyingMatchesInputsByNameAndReportsWhatDiffers)
    {
        VqTest::Rhi::ValidationScope validation;
        // Wide differs from Plain only in m_colour, 32 bytes against 16. That also moves m_count
        // from offset 16 to 32, so copying the constant data as one block would put the count in
        // the wrong place.
        VQ::Data::Asset<ShaderAsset> wide = GroupShader("Wide", MaterialLayout(32));
        VQ::Data::Asset<ShaderAsset> plain = GroupShader("Plain", MaterialLayout(16));
        VQ::Data::Asset<ShaderAsset> noSampler = GroupShader("NoSampler", MaterialLayout(16, false));
        auto source = Group(plain);
        auto target = Group(wide);
        auto sourceWithoutSampler = Group(noSampler);
        ASSERT_TRUE(source && target && sourceWithoutSampler);

        const VQ::Data::Instance<Image> albedo(new ViewImage(NewImageView()));
        const VQ::RHI::Ptr<VQ::RHI::ImageView> rawView = NewImageView();
        for (auto* group : { source.get(), sourceWithoutSampler.get() })
        {
            ShaderInputNameIndex textures("m_textures");
            ShaderInputNameIndex count("m_count");
            // Slot 0 gets an image with its reference and slot 1 only a raw view, so the copy has
            // to carry over both kinds of slot.
            ASSERT_TRUE(group->SetImage(textures, albedo, 0));
            ASSERT_TRUE(group->SetImageView(textures, rawView.get(), 1));
            const uint32_t value = 5;
            ASSERT_TRUE(group->SetConstantRaw(count, &value, 4));
        }
        const float sourceColour[4] = { 9, 9, 9, 9 };
        ShaderInputNameIndex sourceColourIndex("m_colour");
        ASSERT_TRUE(source->SetConstantRaw(sourceColourIndex, sourceColour, sizeof(sourceColour)));
        // Eight distinct values that differ from the source's nines. A partial copy would leave 9,
        // 9, 9, 9, 5, 6, 7, 8, which matches neither group.
        const float targetColour[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
        ShaderInputNameIndex colour("m_colour");
        ASSERT_TRUE(target->SetConstantRaw(colour, targetColour, sizeof(targetColour)));
        // The error list is compared as a whole below, so anything logged during the setup has to
        // go first.
        m_trace.Clear();

        // Layouts differing in one constant's size: that constant is reported and keeps its own value (half of it
        // overwritten would be neither), everything else is copied, and the copy is not a success.
        EXPECT_FALSE(target->CopyShaderResourceGroupData(*source));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ShaderResourceGroup: ShaderInputConstant m_colour does not match when copying shader resource group data" });
        const std::span<const uint8_t> colourBytes = target->GetConstantRaw(colour);
        ASSERT_EQ(colourBytes.size(), sizeof(targetColour));
        EXPECT_EQ(std::memcmp(colourBytes.data(), targetColour, sizeof(targetColour)), 0);
        ShaderInputNameIndex textures("m_textures");
        ShaderInputNameIndex count("m_count");
        EXPECT_EQ(target->GetImage(textures, 0), albedo);
        // The raw view arrives without a reference, just as it was in the source; the view itself
        // is checked on the next line.
        EXPECT_EQ(target->GetImage(textures, 1), nullptr);
        EXPECT_EQ(target->GetImageView(textures, 1).get(), rawView.get());
        EXPECT_EQ(target->GetConstantRaw(count)[0], 5u);

        // A source without the sampler: false, and everything else still copied.
        auto second = Group(wide);
        ASSERT_TRUE(second);
        m_trace.Clear();
        // Copies into a fresh target, so the values found afterwards cannot be left over from the
        // first copy. The 16-byte m_colour differs from the target's here as well.
        EXPECT_FALSE(second->CopyShaderResourceGroupData(*sourceWithoutSampler));
        ShaderInputNameIndex secondTextures("m_textures");
        EXPECT_EQ(second->GetImage(secondTextures, 0), albedo);
        EXPECT_EQ(second->GetConstantRaw(second->FindShaderInputConstantIndex(VQ::Name("m_count")))[0], 5u);
    }

    TEST_F(ShaderResourceGroupTest, UnboundedArraysAreCopiedWholeAndAMissingOneFailsTheCopy)
    {
        const auto withArrays = [](bool buffers)
        {
            // Adds to the standard layout, so both shaders have the same bounded inputs and differ
            // only in the unbounded buffer array.
            LayoutPtr layout = MaterialLayout();
            layout->AddShaderInput(VQ::RHI::ShaderInputImageUnboundedArrayDescriptor(
                VQ::Name("m_allTextures"), VQ::RHI::ShaderInputImageAccess::Read, VQ::RHI::ShaderInputImageType::Image2D, 5, 1));
            if (buffers)
            {
                layout->AddShaderInput(VQ::RHI::ShaderInputBufferUnboundedArrayDescriptor(
                    VQ::Name("m_allBuffers"), VQ::RHI::ShaderInputBufferAccess::Read, VQ::RHI::ShaderInputBufferType::Raw, 4, 6, 1));
            }
            return layout;
        };
        auto full = Group(GroupShader("Full", withArrays(true)));
        auto imagesOnly = Group(GroupShader("ImagesOnly", withArrays(false)));
        ASSERT_TRUE(full && imagesOnly);
        const VQ::RHI::Ptr<VQ::RHI::ImageView> first = NewImageView();
        const VQ::RHI::Ptr<VQ::RHI::ImageView> second = NewImageView();
        const VQ::RHI::ImageView* views[] = { first.get(), second.get() };
        // An unbounded array has no count in its descriptor. Its length is that of the last span
        // set, here two views, and the copy has to take over that length too.
        ASSERT_TRUE(imagesOnly->SetImageViewUnboundedArray(imagesOnly->FindShaderInputImageUnboundedArrayIndex(VQ::Name("m_allTextures")), views));

        EXPECT_FALSE(full->CopyShaderResourceGroupData(*imagesOnly)); // the buffer array is missing in the source
        // The failure concerns the buffer array only: the image array was still copied, with its
        // length and order intact.
        const auto copied = full->GetData().GetImageViewUnboundedArray(full->FindShaderInputImageUnboundedArrayIndex(VQ::Name("m_allTextures")));
        ASSERT_EQ(copied.size(), 2u);
        EXPECT_EQ(copied[0].get(), first.get());
        EXPECT_EQ(copied[1].get(), second.get());
    }

    TEST_F(ShaderResourceGroupTest, ReplacingAnAccelerationStructureViewIsLoggedWithItsReferenceCounts)
    {
        VQ::Data::Asset<ShaderAsset> shader = GroupShader("Forward", MaterialLayout());
        auto group = Group(shader);
        ASSERT_TRUE(group);
        const auto lights = group->FindShaderInputBufferIndex(VQ::Name("m_lights"));
        // Only the bind flag tells this buffer from the plain one below. Both views are held in
        // locals, which matters for the reference counts checked at the end.
        const VQ::RHI::Ptr<VQ::RHI::BufferView> structure = NewBufferView(VQ::RHI::BufferBindFlags::RayTracingAccelerationStructure);
        const VQ::RHI::Ptr<VQ::RHI::BufferView> plain = NewBufferView();
        // Picks the lifetime lines out of all the printed output by their prefix, so unrelated
        // messages do not disturb the counts. It reads the trace anew on each call.
        const auto lifetimeLines = [this]()
        {
            std::vector<std::string> lines;
            for (const std::string& line : m_trace.Printfs())
            {
                if (line.rfind("RayTracingBlasLifetime: ", 0) == 0)
                {
                    lines.push_back(line);
                }
            }
            return lines;
        };

        ASSERT_TRUE(group->SetBufferView(lights, structure.get())); // logging off: nothing
        EXPECT_TRUE(lifetimeLines().empty());
        // This switch is not part of the group or the fixture, so it is turned off again below;
        // left on, it would add log lines to later tests.
        r_rayTracingBlasLifetimeLog = true;
        ASSERT_TRUE(group->SetBufferView(lights, structure.get())); // the same view again: nothing
        EXPECT_TRUE(lifetimeLines().empty());
        ASSERT_TRUE(group->SetBufferView(lights, plain.get())); // an acceleration structure replaced
        // The temporary pointer ends with this statement, and the view then lives on through the
        // group's own reference.
        ASSERT_TRUE(group->SetBufferView(lights, NewBufferView().get())); // neither is one: nothing
        r_rayTracingBlasLifetimeLog = false;

        const std::vector<std::string> lines = lifetimeLines();
        // Of the three binds made while logging was on, only the one that replaced the
        // acceleration structure may leave a line.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("[RPI_RTAS_SRG_BIND] srg="), std::string::npos) << lines[0];
        // m_lights is the layout's only buffer input, hence input 0, and the call without an array
        // index means element 0.
        EXPECT_NE(lines[0].find(" layout=MaterialSrg input=0 array=0 result=true oldView="), std::string::npos) << lines[0];
        // Held here and by the group before; the new view gains the group's reference.
        EXPECT_NE(lines[0].find(" oldViewRefsBefore=2 "), std::string::npos) << lines[0];
        // The count for plain goes from 1, the local pointer, to 2 once the group holds it.
        // Another local copy of that pointer would change these numbers.
        EXPECT_NE(lines[0].find(" newViewRefs=1->2 "), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].back(), '\n');
    }

    TEST_F(ShaderResourceGroupTest, CompileQueuesTheGroupInItsPool)
    {
        VQ::Data::Asset<ShaderAsset> shader = GroupShader("Forward", MaterialLayout());
        auto group = Group(shader);
        ASSERT_TRUE(group);
        // Creating a group does not queue it, so the state seen after Compile comes from that
        // call.
        EXPECT_FALSE(group->IsQueuedForCompile());
        const uint32_t value = 3;
        ASSERT_TRUE(group->SetConstantRaw(group->FindShaderInputConstantIndex(VQ::Name("m_count")), &value, 4));
        group->Compile();
        // Compile only marks the group and enters it in its pool's list. The pool belongs to this
        // group alone here, so the list must hold exactly one entry.
        EXPECT_TRUE(group->IsQueuedForCompile());
        EXPECT_EQ(group->GetRHIShaderResourceGroup()->GetPool()->GetGroupsToCompileCount(), 1u);
    }
} // namespace

#include <Lumora/RPI.Public/Pass/PassUtils.h>
#include <Lumora/RPI.Reflect/Pass/RenderPassData.h>

namespace
{
    //! Render-pass data whose only mapping writes m_count, or names a constant the layout lacks.
    std::shared_ptr<RenderPassData> CountData(uint32_t count, bool broken = false)
    {
        auto data = std::make_shared<RenderPassData>();
        if (broken)
        {
            // Added alongside the m_count mapping, not in place of it, so a test can see whether
            // the count was still written after the colour was refused.
            data->m_shaderDataMappings.m_colorMappings.push_back({ VQ::Name("m_absent"), VQ::Color(1.0f, 1.0f, 1.0f, 1.0f) });
        }
        data->m_shaderDataMappings.m_uintMappings.push_back({ VQ::Name("m_count"), count });
        return data;
    }

    TEST_F(ShaderResourceGroupTest, PassDataMappingsApplyTemplateThenRequestThenDescriptorUntilOneFails)
    {
        VqTest::Rhi::ValidationScope validation;
        auto group = Group(GroupShader("Forward", MaterialLayout()));
        ASSERT_TRUE(group);
        const auto count = group->FindShaderInputConstantIndex(VQ::Name("m_count"));

        auto passTemplate = std::make_shared<PassTemplate>();
        // Each source writes the same constant with its own number, 3 for the template, 5 for the
        // request and later 8 for the descriptor, so the value left in the group tells which one
        // was applied last.
        passTemplate->m_passData = CountData(3);
        PassRequest request;
        request.m_passData = CountData(5);
        PassDescriptor descriptor(VQ::Name("Pass"), passTemplate, &request);
        EXPECT_TRUE(PassUtils::BindDataMappingsToSrg(descriptor, group.get()));
        EXPECT_EQ(group->GetData().GetConstantRaw(count)[0], 5u) << "the request's value is written after the template's";
        // The template and the request are applied again on this call. The 8 that remains shows
        // that the descriptor's own data comes after both.
        descriptor.m_data = CountData(8);
        EXPECT_TRUE(PassUtils::BindDataMappingsToSrg(descriptor, group.get()));
        EXPECT_EQ(group->GetData().GetConstantRaw(count)[0], 8u);

        // Changes the template through the pointer it shares with the descriptor, so the next bind
        // meets the broken mapping first. The template's own count of 1 is not written either,
        // because its colour mapping is refused before the unsigned list is reached.
        passTemplate->m_passData = CountData(1, true);
        EXPECT_FALSE(PassUtils::BindDataMappingsToSrg(descriptor, group.get()));
        EXPECT_EQ(group->GetData().GetConstantRaw(count)[0], 8u) << "nothing after the failed template is applied";
    }
} // namespace
