/*
 * Exercises DeviceShaderResourceGroupData, which stores the views, samplers and constants for the
 * inputs of a ShaderResourceGroupLayout. The fixture builds one layout with many kinds of input
 * and makes views of chosen shapes; a test sets them, then reads back slots, update mask and
 * recorded errors. Inputs of one kind share a flat group of slots, so several tests check that a
 * range stays within its own input. ValidationScope turns on the checks of views against their
 * input, while the bounds of writes hold in either state. The update mask is reset where earlier
 * writes would blur the result.
 */
#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestResources.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>

#include <Lumora/RHI/DeviceShaderResourceGroupData.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using namespace VqTest::Rhi;
    using Mask = DeviceShaderResourceGroupData::ResourceTypeMask;
    using Views = std::vector<const DeviceImageView*>;
    using BufferViews = std::vector<const DeviceBufferView*>;

    // Describes a test image and its view. The defaults give a single-sampled, shader-readable 2D
    // image, which the Albedo input accepts, so a test states just what should differ. The tables
    // initialize it by position and depend on the field order.
    struct ImageShape
    {
        ImageBindFlags m_bindFlags = ImageBindFlags::ShaderRead;
        ImageDimension m_dimension = ImageDimension::Image2D;
        uint16_t m_samples = 1;
        bool m_cubemapView = false;
        bool m_attached = false;
    };

    // The counterpart for buffers: the defaults match the Lights input, a structured buffer with a
    // stride of 16. Element count and size also determine the byte count of the buffer behind the
    // view.
    struct BufferShape
    {
        BufferBindFlags m_bindFlags = BufferBindFlags::ShaderRead;
        uint32_t m_elementCount = 1;
        uint32_t m_elementSize = 16;
        Format m_format = Format::Unknown;
        bool m_attached = false;
        // Exempts the view from the rule that a buffer bound to a writable input must be a frame
        // attachment.
        bool m_ignoreAttachment = false;
    };

    // Gives each test a finalized layout and an empty data built from it. Member order sets the
    // teardown order: m_keep lets go of its references first, then the data and its hold on the
    // layout go, and the environment with the device comes last.
    class SrgDataTest : public ::testing::Test
    {
    protected:
        SrgDataTest()
        {
            using IA = ShaderInputImageAccess;
            using IT = ShaderInputImageType;
            using BA = ShaderInputBufferAccess;
            using BT = ShaderInputBufferType;
            m_layout = ShaderResourceGroupLayout::Create();
            // Takes one slot in front of Albedo, so that Albedo's three elements sit in group
            // slots 1 to 3. A setter that confused element index and group slot would be exposed
            // by this shift.
            m_layout->AddShaderInput(ShaderInputImageDescriptor(VQ::Name("Filler"), IA::Read, IT::Image2D, 1, 0, 0));
            m_layout->AddShaderInput(ShaderInputImageDescriptor(VQ::Name("Albedo"), IA::Read, IT::Image2D, 3, 1, 0));
            m_layout->AddShaderInput(ShaderInputImageDescriptor(VQ::Name("Storage"), IA::ReadWrite, IT::Image2D, 1, 2, 0));
            m_layout->AddShaderInput(ShaderInputImageDescriptor(VQ::Name("Cube"), IA::Read, IT::ImageCube, 1, 3, 0));
            m_layout->AddShaderInput(ShaderInputImageDescriptor(VQ::Name("Volume"), IA::Read, IT::Image3D, 1, 4, 0));
            m_layout->AddShaderInput(ShaderInputImageDescriptor(VQ::Name("Msaa"), IA::Read, IT::Image2DMultisample, 1, 5, 0));
            // After access and type come the element count and the stride: four elements of 16
            // bytes.
            m_layout->AddShaderInput(ShaderInputBufferDescriptor(VQ::Name("Lights"), BA::Read, BT::Structured, 4, 16, 6, 0));
            m_layout->AddShaderInput(ShaderInputBufferDescriptor(VQ::Name("Words"), BA::Read, BT::Raw, 1, 4, 7, 0));
            m_layout->AddShaderInput(ShaderInputBufferDescriptor(VQ::Name("Params"), BA::Constant, BT::Constant, 1, 256, 8, 0));
            m_layout->AddShaderInput(ShaderInputBufferDescriptor(VQ::Name("Output"), BA::ReadWrite, BT::Structured, 1, 16, 9, 0));
            m_layout->AddShaderInput(ShaderInputBufferDescriptor(VQ::Name("Texels"), BA::Read, BT::Typed, 1, 0, 10, 0));
            m_layout->AddShaderInput(ShaderInputImageUnboundedArrayDescriptor(VQ::Name("Textures"), IA::Read, IT::Image2D, 11, 0));
            m_layout->AddShaderInput(ShaderInputBufferUnboundedArrayDescriptor(VQ::Name("Meshes"), BA::Read, BT::Raw, 4, 12, 0));
            m_layout->AddShaderInput(ShaderInputSamplerDescriptor(VQ::Name("Samplers"), 2, 13, 0));
            m_layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Tint"), 0, 16, 14, 0));
            m_layout->SetBindingSlot(1);
            // The layout has to be finalized before the data is constructed from it, because the
            // data takes its slots from the layout's inputs.
            EXPECT_TRUE(m_layout->Finalize());
            m_data = DeviceShaderResourceGroupData(m_layout.get());
        }

        // The lookup goes through m_data, but the index fits any data object built from the same
        // layout.
        ShaderInputImageIndex Image(const char* name) { return m_data.FindShaderInputImageIndex(VQ::Name(name)); }
        ShaderInputBufferIndex Buffer(const char* name) { return m_data.FindShaderInputBufferIndex(VQ::Name(name)); }

        // Works in the order descriptor, Init, attachment, view, and returns a bare pointer. The
        // pointer stays usable because m_keep holds references to both image and view until the
        // fixture goes away or a test removes them.
        const DeviceImageView* MakeImageView(const ImageShape& shape = {})
        {
            Ptr<TestDeviceImage> image(new TestDeviceImage);
            ImageDescriptor descriptor;
            descriptor.m_bindFlags = shape.m_bindFlags;
            descriptor.m_dimension = shape.m_dimension;
            descriptor.m_multisampleState.m_samples = shape.m_samples;
            image->SetDescriptor(descriptor);
            image->Init(m_rhi.Device(0));
            if (shape.m_attached)
            {
                image->SetFrameAttachment(AnAttachment());
            }
            ImageViewDescriptor viewDescriptor;
            viewDescriptor.m_isCubemap = shape.m_cubemapView ? 1 : 0;
            Ptr<DeviceResourceView> view = image->GetResourceView(viewDescriptor);
            m_keep.push_back(image.get());
            m_keep.push_back(view.get());
            return static_cast<const DeviceImageView*>(view.get());
        }

        const DeviceBufferView* MakeBufferView(const BufferShape& shape = {})
        {
            Ptr<TestDeviceBuffer> buffer(new TestDeviceBuffer);
            BufferDescriptor descriptor;
            descriptor.m_bindFlags = shape.m_bindFlags;
            // The count is widened first, so the product is computed in 64 bits. Five elements of
            // 64 bytes, as in one Params case, give 320.
            descriptor.m_byteCount = uint64_t(shape.m_elementCount) * shape.m_elementSize;
            buffer->SetDescriptor(descriptor);
            buffer->Init(m_rhi.Device(0));
            if (shape.m_attached)
            {
                buffer->SetFrameAttachment(AnAttachment());
            }
            BufferViewDescriptor viewDescriptor;
            viewDescriptor.m_elementCount = shape.m_elementCount;
            viewDescriptor.m_elementSize = shape.m_elementSize;
            viewDescriptor.m_elementFormat = shape.m_format;
            viewDescriptor.m_ignoreFrameAttachmentValidation = shape.m_ignoreAttachment;
            Ptr<DeviceResourceView> view = buffer->GetResourceView(viewDescriptor);
            m_keep.push_back(buffer.get());
            m_keep.push_back(view.get());
            return static_cast<const DeviceBufferView*>(view.get());
        }

        TestRhiEnvironment m_rhi{ 1 };
        VQStd::intrusive_ptr<ShaderResourceGroupLayout> m_layout;
        DeviceShaderResourceGroupData m_data;
        std::vector<Ptr<Object>> m_keep;
    };

    // A list goes into consecutive elements from the given array index on: two views from index 1
    // fill elements 1 and 2, and element 0 stays null. The mask gets the image view bit and no
    // other.
    TEST_F(SrgDataTest, ViewsFillTheSlotsOfTheirInput)
    {
        const Views views = { MakeImageView(), MakeImageView() };
        EXPECT_TRUE(m_data.SetImageViewArray(Image("Albedo"), views, 1));
        EXPECT_EQ(m_data.GetUpdateMask(), static_cast<uint32_t>(Mask::ImageViewMask));

        const auto slots = m_data.GetImageViewArray(Image("Albedo"));
        ASSERT_EQ(slots.size(), 3u);
        EXPECT_EQ(slots[0], nullptr);
        EXPECT_EQ(slots[1].get(), views[0]);
        EXPECT_EQ(slots[2].get(), views[1]);
        // Slot 0 of the group belongs to the input before.
        EXPECT_EQ(m_data.GetImageGroup()[0], nullptr);
        // Element 1 of Albedo is group slot 2, because Filler holds slot 0 and Albedo begins at
        // slot 1.
        EXPECT_EQ(m_data.GetImageGroup()[2].get(), views[0]);
        EXPECT_EQ(m_data.GetImageView(Image("Albedo"), 2).get(), views[1]);
    }

    // A list is not all or nothing. The accepted view is stored, the rejected one leaves the old
    // view in place, and the call returns false. The mask is still set, since one slot did change.
    TEST_F(SrgDataTest, RejectedElementKeepsItsSlotAndTheRestIsStored)
    {
        ValidationScope validation;
        const DeviceImageView* old = MakeImageView();
        ASSERT_TRUE(m_data.SetImageView(Image("Albedo"), old, 2));
        // Clears the bit left by the preparation, so the mask checked below comes from the array
        // call alone.
        m_data.ResetUpdateMask();

        const Views views = { MakeImageView(), MakeImageView({ ImageBindFlags::Color }) };
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(m_data.SetImageViewArray(Image("Albedo"), views, 1));
        EXPECT_EQ(m_data.GetImageView(Image("Albedo"), 1).get(), views[0]);
        EXPECT_EQ(m_data.GetImageView(Image("Albedo"), 2).get(), old);
        EXPECT_EQ(m_data.GetUpdateMask(), static_cast<uint32_t>(Mask::ImageViewMask));
        // The report names the element within the input: start index 1 plus position 1 in the list
        // gives 'Albedo[2]'.
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{
                                      "DeviceShaderResourceGroupData: Image Input 'Albedo[2]': Invalid 'Read / Write' access. Expected 'ImageRead'." });
    }

    // Runs a table of image shapes against the inputs. Where the error is null the view must be
    // accepted silently; otherwise the call must fail with exactly that one message.
    TEST_F(SrgDataTest, ImageViewsAreCheckedAgainstTheirInput)
    {
        struct Case
        {
            const char* m_input;
            ImageShape m_image;
            const char* m_error; //!< null when accepted
        };
        // Shape values are bind flags, dimension, sample count, cubemap view and attachment. The
        // Storage rows show two separate demands of a writable input: read-write binding and a
        // frame attachment. The Cube rows differ only in the view's cubemap flag, the image being
        // 2D in both. Msaa wants more than one sample, where Albedo wants exactly one.
        const Case cases[] = {
            { "Albedo", {}, nullptr },
            { "Albedo", { ImageBindFlags::ShaderRead, ImageDimension::Image2D, 4 },
                "Image Input 'Albedo[0]': The image has multisample count 4 but the shader expected 1." },
            { "Storage", { ImageBindFlags::ShaderReadWrite },
                "Image Input 'Storage[0]': DeviceImage is bound to a ReadWrite shader input, but it is not an attachment on the frame "
                "scheduler. All GPU-writable resources must be declared as attachments in order to provide hazard tracking." },
            { "Storage", { ImageBindFlags::ShaderReadWrite, ImageDimension::Image2D, 1, false, true }, nullptr },
            { "Storage", { ImageBindFlags::ShaderRead, ImageDimension::Image2D, 1, false, true },
                "Image Input 'Storage[0]': Invalid 'Read / Write' access. Expected 'ImageReadWrite'." },
            { "Cube", {}, "Image Input 'Cube[0]': The shader expected a cubemap." },
            { "Cube", { ImageBindFlags::ShaderRead, ImageDimension::Image2D, 1, true }, nullptr },
            { "Volume", {}, "Image Input 'Volume[0]': The image is 2D but the shader expected 3D" },
            { "Volume", { ImageBindFlags::ShaderRead, ImageDimension::Image3D }, nullptr },
            { "Msaa", {}, "Image Input 'Msaa[0]': The image has multisample count 1 but the shader expected more than 1." },
            { "Msaa", { ImageBindFlags::ShaderRead, ImageDimension::Image2D, 8 }, nullptr },
        };
        ValidationScope validation;
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            const DeviceImageView* view = MakeImageView(c.m_image);
            EXPECT_EQ(m_data.SetImageView(Image(c.m_input), view), c.m_error == nullptr) << c.m_input;
            const std::vector<std::string> expected = c.m_error
                ? std::vector<std::string>{ std::string("DeviceShaderResourceGroupData: ") + c.m_error }
                : std::vector<std::string>{};
            EXPECT_EQ(trace.Errors(), expected) << c.m_input;
            // The check on its own must agree with the setter. It comes after the errors were
            // compared, so a repeated report does not count.
            EXPECT_EQ(m_data.ValidateSetImageView(Image(c.m_input), view, 0), c.m_error == nullptr) << c.m_input;
        }
    }

    TEST_F(SrgDataTest, BufferViewsAreCheckedAgainstTheirInput)
    {
        using F = BufferBindFlags;
        struct Case
        {
            const char* m_input;
            BufferShape m_buffer;
            const char* m_error; //!< null when accepted
        };
        // Shape values are bind flags, element count, element size, format, attachment and
        // exemption. The structured input rejects a view that has a format, while the raw and
        // typed ones reject a view without. For Params the declared 256 bytes are an upper limit:
        // 4 * 64 = 256 passes and 5 * 64 = 320 does not. Output passes either as an attachment or
        // with the exemption.
        const Case cases[] = {
            { "Lights", {}, nullptr },
            { "Lights", { F::ShaderRead, 1, 32 },
                "Buffer Input 'Lights[0]': Does not match expected stride size. Buffer has stride size 32. SRG expects stride size 16" },
            { "Lights", { F::ShaderRead, 1, 16, Format::R32_UINT }, "Buffer Input 'Lights[0]': Does not match expected type 'Structured'" },
            { "Lights", { F::Constant }, "Buffer Input 'Lights[0]': Invalid 'Constant / Read / Write' access. Expected 'BufferRead'" },
            { "Words", { F::ShaderRead, 8, 4, Format::R32_UINT }, nullptr },
            { "Words", { F::ShaderRead, 8, 4 }, "Buffer Input 'Words[0]': Does not match expected type 'Raw'" },
            { "Params", { F::Constant, 4, 64 }, nullptr },
            { "Params", { F::Constant, 5, 64 },
                "Buffer Input 'Params[0]': stride size 256 must be larger than or equal to the buffer view size 320" },
            { "Output", { F::ShaderReadWrite },
                "Buffer Input 'Output[0]': DeviceBuffer is bound to a ReadWrite shader input, but it is not an attachment on the frame "
                "scheduler. All GPU-writable resources must be declared as attachments in order to provide hazard tracking." },
            { "Output", { F::ShaderReadWrite, 1, 16, Format::Unknown, false, true }, nullptr },
            { "Output", { F::ShaderReadWrite, 1, 16, Format::Unknown, true }, nullptr },
            { "Texels", { F::ShaderRead, 1, 4 }, "Buffer Input 'Texels[0]': Does not match expected type 'Typed'" },
            { "Texels", { F::ShaderRead, 1, 4, Format::R32_UINT }, nullptr },
        };
        ValidationScope validation;
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            const DeviceBufferView* view = MakeBufferView(c.m_buffer);
            EXPECT_EQ(m_data.SetBufferView(Buffer(c.m_input), view), c.m_error == nullptr) << c.m_input;
            const std::vector<std::string> expected = c.m_error
                ? std::vector<std::string>{ std::string("DeviceShaderResourceGroupData: ") + c.m_error }
                : std::vector<std::string>{};
            EXPECT_EQ(trace.Errors(), expected) << c.m_input;
        }
    }

    // The third view has a stride of 8 where 16 is expected. It would go into element 1 + 2 = 3,
    // and that is the index the report gives, not the position in the list.
    TEST_F(SrgDataTest, BufferReportNamesTheElementsArrayIndex)
    {
        ValidationScope validation;
        const BufferViews views = { MakeBufferView(), MakeBufferView(), MakeBufferView({ BufferBindFlags::ShaderRead, 1, 8 }) };
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(m_data.SetBufferViewArray(Buffer("Lights"), views, 1));
        ASSERT_EQ(trace.Errors().size(), 1u);
        EXPECT_NE(trace.Errors()[0].find("'Lights[3]'"), std::string::npos);
        EXPECT_EQ(m_data.GetBufferView(Buffer("Lights"), 2).get(), views[1]);
        EXPECT_EQ(m_data.GetBufferView(Buffer("Lights"), 3), nullptr);
        EXPECT_EQ(m_data.GetUpdateMask(), static_cast<uint32_t>(Mask::BufferViewMask));
    }

    // With validation off, an empty list is a successful call that changes nothing. With it on,
    // the range check refuses the call. The mask stays at zero in both states.
    TEST_F(SrgDataTest, EmptyListFailsTheRangeCheckOnlyWithValidationOn)
    {
        EXPECT_TRUE(m_data.SetImageViewArray(Image("Albedo"), Views{}, 0));
        EXPECT_EQ(m_data.GetUpdateMask(), 0u);

        ValidationScope validation;
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(m_data.SetImageViewArray(Image("Albedo"), Views{}, 0));
        EXPECT_EQ(m_data.GetUpdateMask(), 0u);
    }

    // An unbounded array has no fixed slots, so a rejected view is left out and later ones move
    // up. From rejected, null, accepted the array keeps null at 0 and the accepted view at 1; a
    // null entry counts as accepted.
    TEST_F(SrgDataTest, UnboundedArrayKeepsAcceptedViewsInOrder)
    {
        ValidationScope validation;
        const auto textures = m_data.GetLayout()->FindShaderInputImageUnboundedArrayIndex(VQ::Name("Textures"));
        const DeviceImageView* rejected = MakeImageView({ ImageBindFlags::Color });
        const DeviceImageView* accepted = MakeImageView();
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(m_data.SetImageViewUnboundedArray(textures, Views{ rejected, nullptr, accepted }));
        const auto array = m_data.GetImageViewUnboundedArray(textures);
        ASSERT_EQ(array.size(), 2u);
        EXPECT_EQ(array[0], nullptr);
        EXPECT_EQ(array[1].get(), accepted);
        EXPECT_EQ(m_data.GetUpdateMask(), static_cast<uint32_t>(Mask::ImageViewUnboundedArrayMask));

        m_data.ResetUpdateMask();
        // A new list replaces the old contents, so an empty one clears the array. The mask, reset
        // just before, stays at zero for this call.
        EXPECT_TRUE(m_data.SetImageViewUnboundedArray(textures, Views{}));
        EXPECT_TRUE(m_data.GetImageViewUnboundedArray(textures).empty());
        EXPECT_EQ(m_data.GetUpdateMask(), 0u);
    }

    // The constant bit is set by the attempt and not by its success, unlike the refused sampler
    // writes further down, which leave the mask alone. A reader of the mask may therefore find the
    // bit set although no byte changed.
    TEST_F(SrgDataTest, ConstantSettersMarkEvenWhenTheWriteFails)
    {
        const float tint[4] = { 0.25f, 0.5f, 0.75f, 1.0f };
        // The layout has a single constant, so index 7 does not exist.
        EXPECT_FALSE(m_data.SetConstantRaw(ShaderInputConstantIndex(7), tint, sizeof(tint)));
        EXPECT_EQ(m_data.GetUpdateMask(), static_cast<uint32_t>(Mask::ConstantDataMask));
        {
            // Bytes past the constant are refused whatever the validation switch says.
            VqTest::RecordingTrace trace;
            // Offset 8 plus 16 bytes ends at 24, beyond the 16 bytes of Tint.
            EXPECT_FALSE(m_data.SetConstantRaw(m_data.FindShaderInputConstantIndex(VQ::Name("Tint")), tint, 8, sizeof(tint)));
            EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "ConstantsData: Constant 'Tint': 16 bytes at offset 8 exceed its 16 bytes." });
        }

        ASSERT_TRUE(m_data.SetConstantRaw(m_data.FindShaderInputConstantIndex(VQ::Name("Tint")), tint, sizeof(tint)));
        const auto bytes = m_data.GetConstantRaw(m_data.FindShaderInputConstantIndex(VQ::Name("Tint")));
        ASSERT_EQ(bytes.size(), sizeof(tint));
        EXPECT_EQ(std::memcmp(bytes.data(), tint, sizeof(tint)), 0);
        // The block is 16 bytes long and 4 + 16 = 20 goes past it. The write fails with validation
        // off, and again below with it on, where the report is checked too.
        EXPECT_FALSE(m_data.SetConstantData(tint, 4, sizeof(tint)));

        ValidationScope validation;
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(m_data.SetConstantData(tint, 4, sizeof(tint)));
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "ConstantsData: Exceeded size declared for constant buffer." });
    }

    TEST_F(SrgDataTest, SamplersFillTheirSlots)
    {
        SamplerState sampler;
        sampler.m_anisotropyMax = 8;
        const auto samplers = m_data.FindShaderInputSamplerIndex(VQ::Name("Samplers"));
        EXPECT_TRUE(m_data.SetSampler(samplers, sampler, 1));
        EXPECT_EQ(m_data.GetSampler(samplers, 1).m_anisotropyMax, 8u);
        // Writing element 1 must leave its neighbour with the values of a default sampler.
        EXPECT_EQ(m_data.GetSampler(samplers, 0).m_anisotropyMax, SamplerState().m_anisotropyMax);
        EXPECT_EQ(m_data.GetSamplerArray(samplers).size(), 2u);
        EXPECT_EQ(m_data.GetUpdateMask(), static_cast<uint32_t>(Mask::SamplerMask));
    }

    // Sampler states come from stored materials and scripts, whose readers take any number for an enum; the
    // back end would build its sampler from the number as it is.
    TEST_F(SrgDataTest, SamplerStatesHoldingValuesOfNoMemberOrNoNumberAreRefused)
    {
        struct Case
        {
            // Damages one field of an otherwise valid sampler. A plain function pointer is enough
            // because the lambdas in the table capture nothing.
            void (*m_break)(SamplerState&);
            std::string m_error;
        };
        // Each row holds an enum number that the check refuses, or a float that is NaN or
        // infinite. The number is printed as unsigned, so 0xFFFFFFFF appears as 4294967295, and
        // ComparisonFunc::Invalid is refused like a number without a member.
        const Case cases[] = {
            { [](SamplerState& s) { s.m_filterMin = static_cast<FilterMode>(2); }, "the minification filter holds 2, which names no value" },
            { [](SamplerState& s) { s.m_filterMag = static_cast<FilterMode>(7); }, "the magnification filter holds 7, which names no value" },
            { [](SamplerState& s) { s.m_filterMip = static_cast<FilterMode>(9); }, "the mipmap filter holds 9, which names no value" },
            { [](SamplerState& s) { s.m_reductionType = static_cast<ReductionType>(4); }, "the reduction type holds 4, which names no value" },
            { [](SamplerState& s) { s.m_comparisonFunc = ComparisonFunc::Invalid; }, "the comparison function holds 8, which names no value" },
            { [](SamplerState& s) { s.m_addressU = static_cast<AddressMode>(5); }, "the U address mode holds 5, which names no value" },
            { [](SamplerState& s) { s.m_addressW = static_cast<AddressMode>(0xFFFFFFFFu); },
                "the W address mode holds 4294967295, which names no value" },
            { [](SamplerState& s) { s.m_borderColor = static_cast<BorderColor>(3); }, "the border colour holds 3, which names no value" },
            { [](SamplerState& s) { s.m_mipLodMin = std::numeric_limits<float>::quiet_NaN(); }, "the lowest mipmap level is not a finite number" },
            { [](SamplerState& s) { s.m_mipLodMax = std::numeric_limits<float>::infinity(); }, "the highest mipmap level is not a finite number" },
            { [](SamplerState& s) { s.m_mipLodBias = -std::numeric_limits<float>::infinity(); }, "the mipmap bias is not a finite number" },
        };
        const auto samplers = m_data.FindShaderInputSamplerIndex(VQ::Name("Samplers"));
        // Unlike the checks of views against inputs, this one does not depend on the switch, so
        // the whole table runs in both states.
        for (const bool validation : { true, false })
        {
            const ValidationScope scope(validation);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.m_error + (validation ? " with validation" : " without validation"));
                // A new data for each row starts with default samplers and an empty mask, so
                // whatever changed must come from this one call.
                DeviceShaderResourceGroupData data(m_layout.get());
                SamplerState broken = SamplerState::Create(FilterMode::Linear, FilterMode::Linear, AddressMode::Clamp);
                c.m_break(broken);
                VqTest::RecordingTrace trace;
                EXPECT_FALSE(data.SetSampler(samplers, broken, 1));
                EXPECT_EQ(data.GetSampler(samplers, 1), SamplerState()) << "the slot keeps what it held";
                EXPECT_EQ(data.GetUpdateMask(), 0u);
                EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceShaderResourceGroupData: Sampler Input 'Samplers[1]': " + c.m_error + "." });
            }
        }
        // The counterpart to the table: members at the upper end of their enums and the largest
        // finite float have to pass, which guards against a limit set one too low and against
        // refusing a float merely for being large.
        const SamplerState edges[] = { SamplerState::Create(FilterMode::Linear, FilterMode::Point, AddressMode::MirrorOnce, BorderColor::OpaqueWhite),
            [] {
                SamplerState s;
                s.m_reductionType = ReductionType::Maximum;
                s.m_comparisonFunc = ComparisonFunc::Always;
                s.m_mipLodMax = std::numeric_limits<float>::max();
                return s;
            }() };
        VqTest::RecordingTrace trace;
        EXPECT_TRUE(m_data.SetSamplerArray(samplers, edges, 0)) << "every last member still passes";
        EXPECT_EQ(m_data.GetSampler(samplers, 1).m_mipLodMax, std::numeric_limits<float>::max());
        EXPECT_TRUE(trace.Reports().empty());
    }

    TEST_F(SrgDataTest, SamplersMovedAlongTheirOwnArrayKeepEveryElement)
    {
        VQStd::intrusive_ptr<ShaderResourceGroupLayout> layout = ShaderResourceGroupLayout::Create();
        layout->AddShaderInput(ShaderInputSamplerDescriptor(VQ::Name("Ring"), 3, 0, 0));
        layout->SetBindingSlot(1);
        ASSERT_TRUE(layout->Finalize());
        DeviceShaderResourceGroupData data(layout.get());
        const auto ring = data.FindShaderInputSamplerIndex(VQ::Name("Ring"));
        std::vector<SamplerState> states(3);
        for (uint32_t i = 0; i < 3; ++i)
        {
            // The values 2, 3 and 4 make the elements distinguishable.
            states[i].m_anisotropyMax = i + 2;
        }
        ASSERT_TRUE(data.SetSamplerArray(ring, states, 0));

        // The first two one slot further on: stored one by one from the array itself, the second would be read
        // after the first had overwritten it.
        EXPECT_TRUE(data.SetSamplerArray(ring, data.GetSamplerArray(ring).first(2), 1));
        // Slot 0 lies outside the destination and keeps 2; slots 1 and 2 take the old values of
        // slots 0 and 1, which are 2 and 3. A copy that read its own output would give 2, 2, 2.
        const uint32_t expected[] = { 2, 2, 3 };
        for (uint32_t slot = 0; slot < 3; ++slot)
        {
            EXPECT_EQ(data.GetSampler(ring, slot).m_anisotropyMax, expected[slot]) << slot;
        }
    }

    // ResetViews sets the views to null but keeps the number of elements in an unbounded array, so
    // an index that was in range before stays in range. Samplers are not views and keep their
    // values.
    TEST_F(SrgDataTest, ResetViewsKeepsEveryArraysLength)
    {
        const auto textures = m_data.GetLayout()->FindShaderInputImageUnboundedArrayIndex(VQ::Name("Textures"));
        ASSERT_TRUE(m_data.SetImageViewUnboundedArray(textures, Views{ MakeImageView(), MakeImageView(), MakeImageView(), MakeImageView() }));
        ASSERT_TRUE(m_data.SetImageView(Image("Albedo"), MakeImageView()));
        SamplerState sampler;
        sampler.m_anisotropyMax = 4;
        ASSERT_TRUE(m_data.SetSampler(m_data.FindShaderInputSamplerIndex(VQ::Name("Samplers")), sampler));

        m_data.ResetViews();
        const auto array = m_data.GetImageViewUnboundedArray(textures);
        ASSERT_EQ(array.size(), 4u);
        for (const auto& view : array)
        {
            EXPECT_EQ(view, nullptr);
        }
        EXPECT_EQ(m_data.GetImageView(Image("Albedo"), 0), nullptr);
        EXPECT_EQ(m_data.GetSamplerGroup()[0].m_anisotropyMax, 4u);
    }

    TEST_F(SrgDataTest, InvalidHandlesAndRangesNeverReachAnotherInputsSlots)
    {
        const ShaderInputImageIndex missing(99);
        {
            // With validation off nothing is checked for the caller, but nothing is written or read out of place.
            const DeviceImageView* view = MakeImageView();
            EXPECT_FALSE(m_data.SetImageView(missing, view));
            // Filler has one element, and the next slot in the group is Albedo[0]. Without a
            // bounds check the second view would end up there, which the following line rules out.
            EXPECT_FALSE(m_data.SetImageViewArray(Image("Filler"), Views{ view, view }, 0));
            EXPECT_EQ(m_data.GetImageView(Image("Albedo"), 0), nullptr);
            EXPECT_EQ(m_data.GetImageView(missing, 0), nullptr);
        }
        ValidationScope validation;
        VqTest::RecordingTrace trace;
        EXPECT_TRUE(m_data.GetImageViewArray(missing).empty());
        // The getters return references, so a refused read gives a shared static null object.
        // Comparing addresses tells it apart from a real slot that happens to be empty.
        EXPECT_EQ(&m_data.GetImageView(missing, 0), &DeviceShaderResourceGroupData::s_nullImageView);
        // Lights has elements 0 to 3, so 4 is the first index past its end.
        EXPECT_EQ(&m_data.GetBufferView(Buffer("Lights"), 4), &DeviceShaderResourceGroupData::s_nullBufferView);
    }

    TEST_F(SrgDataTest, AnArrayIndexWhoseLastElementWrapsIsRefusedAndStoresNothing)
    {
        // Elements 0xFFFFFFFF and one past it: the last index wraps to 0, which the range check would pass;
        // the setter must refuse instead of writing element 0.
        for (const bool validation : { false, true })
        {
            ValidationScope scope(validation);
            DeviceShaderResourceGroupData data(m_layout.get());
            const DeviceImageView* first = MakeImageView();
            const DeviceBufferView* firstBuffer = MakeBufferView();
            SamplerState firstSampler;
            firstSampler.m_anisotropyMax = 4;
            const auto samplers = data.FindShaderInputSamplerIndex(VQ::Name("Samplers"));
            // Element 0 of each input gets a known value, because that is where a wrapped index
            // would write.
            ASSERT_TRUE(data.SetImageView(Image("Albedo"), first, 0));
            ASSERT_TRUE(data.SetBufferView(Buffer("Lights"), firstBuffer, 0));
            ASSERT_TRUE(data.SetSampler(samplers, firstSampler, 0));
            data.ResetUpdateMask();

            SamplerState other;
            other.m_anisotropyMax = 2;
            EXPECT_FALSE(data.SetImageViewArray(Image("Albedo"), Views{ MakeImageView(), MakeImageView() }, 0xFFFFFFFFu)) << validation;
            EXPECT_FALSE(data.SetBufferViewArray(Buffer("Lights"), BufferViews{ MakeBufferView(), MakeBufferView() }, 0xFFFFFFFFu))
                << validation;
            // Three samplers starting at 0xFFFFFFFE put the last index at 0xFFFFFFFE + 2, which
            // wraps to 0 in 32 bits, just as the two-element lists do from 0xFFFFFFFF.
            EXPECT_FALSE(data.SetSamplerArray(samplers, std::vector<SamplerState>{ other, other, other }, 0xFFFFFFFEu)) << validation;
            EXPECT_EQ(data.GetImageView(Image("Albedo"), 0).get(), first) << validation;
            EXPECT_EQ(data.GetBufferView(Buffer("Lights"), 0).get(), firstBuffer) << validation;
            EXPECT_EQ(data.GetSampler(samplers, 0).m_anisotropyMax, 4u) << validation;
            EXPECT_EQ(data.GetUpdateMask(), 0u) << validation;
        }
    }

    // A data without a layout is what a shut-down group keeps and what a group without a pool gives: it has no
    // inputs, so every access is refused, whatever handle the caller still holds.
    TEST_F(SrgDataTest, DataWithoutALayoutRefusesEveryAccess)
    {
        const DeviceImageView* view = MakeImageView();
        const DeviceBufferView* bufferView = MakeBufferView();
        // The handles come from a data that has a layout and are valid there, so a refusal below
        // is due to the missing layout and not to a bad handle.
        const auto textures = m_data.GetLayout()->FindShaderInputImageUnboundedArrayIndex(VQ::Name("Textures"));
        const auto meshes = m_data.GetLayout()->FindShaderInputBufferUnboundedArrayIndex(VQ::Name("Meshes"));
        const auto samplers = m_data.FindShaderInputSamplerIndex(VQ::Name("Samplers"));
        const auto albedo = Image("Albedo");
        const auto lights = Buffer("Lights");
        ASSERT_TRUE(textures.IsValid() && meshes.IsValid() && samplers.IsValid() && albedo.IsValid() && lights.IsValid());

        struct Case
        {
            const char* m_name;
            // Returns true when the access was refused. For a setter or check that means a false
            // result, for a getter the shared null object or an empty range, and for a lookup an
            // invalid index.
            std::function<bool(DeviceShaderResourceGroupData&)> m_refused;
        };
        const std::vector<Case> cases = {
            { "SetImageView", [&](auto& data) { return !data.SetImageView(albedo, view, 0); } },
            { "SetImageViewArray", [&](auto& data) { return !data.SetImageViewArray(albedo, Views{ view, view }, 0); } },
            { "SetImageViewUnboundedArray", [&](auto& data) { return !data.SetImageViewUnboundedArray(textures, Views{ view }); } },
            { "SetBufferView", [&](auto& data) { return !data.SetBufferView(lights, bufferView, 0); } },
            { "SetBufferViewUnboundedArray",
                [&](auto& data) { return !data.SetBufferViewUnboundedArray(meshes, BufferViews{ bufferView }); } },
            { "SetSampler", [&](auto& data) { return !data.SetSampler(samplers, SamplerState(), 0); } },
            { "GetImageView", [&](auto& data) { return &data.GetImageView(albedo, 0) == &DeviceShaderResourceGroupData::s_nullImageView; } },
            { "GetImageViewArray", [&](auto& data) { return data.GetImageViewArray(albedo).empty(); } },
            { "GetImageViewUnboundedArray", [&](auto& data) { return data.GetImageViewUnboundedArray(textures).empty(); } },
            { "GetBufferView",
                [&](auto& data) { return &data.GetBufferView(lights, 0) == &DeviceShaderResourceGroupData::s_nullBufferView; } },
            { "GetBufferViewArray", [&](auto& data) { return data.GetBufferViewArray(lights).empty(); } },
            { "GetBufferViewUnboundedArray", [&](auto& data) { return data.GetBufferViewUnboundedArray(meshes).empty(); } },
            { "GetSampler", [&](auto& data) { return &data.GetSampler(samplers, 0) == &DeviceShaderResourceGroupData::s_nullSamplerState; } },
            { "GetSamplerArray", [&](auto& data) { return data.GetSamplerArray(samplers).empty(); } },
            { "FindShaderInputImageIndex", [&](auto& data) { return !data.FindShaderInputImageIndex(VQ::Name("Albedo")).IsValid(); } },
            { "FindShaderInputBufferIndex", [&](auto& data) { return !data.FindShaderInputBufferIndex(VQ::Name("Lights")).IsValid(); } },
            { "FindShaderInputSamplerIndex", [&](auto& data) { return !data.FindShaderInputSamplerIndex(VQ::Name("Samplers")).IsValid(); } },
            { "FindShaderInputConstantIndex", [&](auto& data) { return !data.FindShaderInputConstantIndex(VQ::Name("Tint")).IsValid(); } },
            { "ValidateSetImageView", [&](auto& data) { return !data.ValidateSetImageView(albedo, view, 0); } },
            { "ValidateSetBufferView", [&](auto& data) { return !data.ValidateSetBufferView(lights, bufferView, 0); } },
        };
        for (const bool validation : { false, true })
        {
            ValidationScope scope(validation);
            for (const Case& test : cases)
            {
                // A search with rfind from position 0 can match only at the beginning, so this
                // tests for the prefix.
                if (!validation && std::string(test.m_name).rfind("Validate", 0) == 0)
                {
                    continue; // with validation off these accept everything by design
                }
                VqTest::RecordingTrace trace;
                // Default construction gives a data without a layout. A new one for each case
                // makes the mask check concern this access only.
                DeviceShaderResourceGroupData data;
                EXPECT_TRUE(test.m_refused(data)) << test.m_name << " validation " << validation;
                EXPECT_EQ(data.GetUpdateMask(), 0u) << test.m_name << " validation " << validation;
            }
        }
    }

    // A copy takes over the slots, the layout and the mask as they are at that moment. Afterwards
    // the two are independent: clearing views and mask in the original does not reach the copy.
    TEST_F(SrgDataTest, CopiesShareViewsAndKeepTheirOwnMask)
    {
        const DeviceImageView* view = MakeImageView();
        ASSERT_TRUE(m_data.SetImageView(Image("Albedo"), view));
        DeviceShaderResourceGroupData copy = m_data;
        m_data.ResetUpdateMask();
        m_data.ResetViews();
        EXPECT_EQ(copy.GetImageView(Image("Albedo"), 0).get(), view);
        EXPECT_EQ(copy.GetUpdateMask(), static_cast<uint32_t>(Mask::ImageViewMask));
        EXPECT_EQ(copy.GetLayout(), m_layout.get());
    }

    // Setting a view again may drop a slot's last reference to it before the same view is stored
    // elsewhere. The setters have to hold on to the incoming views for the whole call, or the bare
    // pointers in the list would lead to destroyed objects.
    TEST_F(SrgDataTest, ViewsHeldOnlyByTheDataSurviveBeingSetAgain)
    {
        const auto textures = m_layout->FindShaderInputImageUnboundedArrayIndex(VQ::Name("Textures"));
        const DeviceImageView* first = MakeImageView();
        const DeviceImageView* second = MakeImageView();
        const DeviceImageView* texture = MakeImageView();
        ASSERT_TRUE(m_data.SetImageViewArray(Image("Albedo"), Views{ first, second }));
        ASSERT_TRUE(m_data.SetImageViewUnboundedArray(textures, Views{ texture }));
        // From here on the data alone holds the views; a view let go shuts down and leaves its image's cache.
        std::erase_if(m_keep, [&](const Ptr<Object>& kept) { return kept.get() == first || kept.get() == second || kept.get() == texture; });
        // The images themselves are still in m_keep and stay alive. An image that no longer has a
        // view cached under the default descriptor shows that the view was let go in between.
        const auto cached = [](const DeviceImageView* view) { return view->GetImage().IsInResourceCache(ImageViewDescriptor()); };

        // Swapping is the hard case: storing second in element 0 drops the data's reference to
        // first, which is due in element 1 only after that.
        EXPECT_TRUE(m_data.SetImageViewArray(Image("Albedo"), Views{ second, first }));
        EXPECT_TRUE(cached(first) && cached(second));
        EXPECT_EQ(m_data.GetImageView(Image("Albedo"), 0).get(), second);
        EXPECT_EQ(m_data.GetImageView(Image("Albedo"), 1).get(), first);

        // The same holds for an unbounded array, whose old contents are replaced by a list naming
        // the very view they hold.
        EXPECT_TRUE(m_data.SetImageViewUnboundedArray(textures, Views{ texture }));
        EXPECT_TRUE(cached(texture));
        ASSERT_EQ(m_data.GetImageViewUnboundedArray(textures).size(), 1u);
        EXPECT_EQ(m_data.GetImageViewUnboundedArray(textures)[0].get(), texture);
    }
} // namespace
