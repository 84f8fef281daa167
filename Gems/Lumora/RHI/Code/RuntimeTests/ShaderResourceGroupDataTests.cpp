/*
 * Checks that group data for several devices keeps its own copy of views, samplers and constants
 * alongside one data object per device. A set goes to the devices and, if it is accepted, to the
 * own copy; the tests compare both sides and the update masks that record which kind of input
 * changed. The sides may differ: a view is null on a device its image does not live on, a constant
 * can be given to one device, and a list refused by one device can still leave views on the
 * devices. The fixture supplies two devices, a layout and the views, and some tests make further
 * data objects of their own.
 */
#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestResources.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>

#include <Lumora/RHI/ShaderResourceGroup.h>
#include <Lumora/RHI/ShaderResourceGroupData.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RHI;
    using namespace VqTest::Rhi;
    using Mask = DeviceShaderResourceGroupData::ResourceTypeMask;
    using Views = std::vector<const ImageView*>;

    // Reads the bytes of a constant as a 32-bit number. A span of another length, such as the
    // empty one of a constant that is not there, gives 0, which is why the tests store nonzero
    // values. Copying the bytes avoids a read through a pointer that may not be aligned.
    uint32_t ConstantValue(std::span<const uint8_t> bytes)
    {
        uint32_t value = 0;
        if (bytes.size() == sizeof(value))
        {
            std::memcpy(&value, bytes.data(), sizeof(value));
        }
        return value;
    }

    class MultiDeviceSrgDataTest : public ::testing::Test
    {
    protected:
        // Albedo and Targets have two slots each, the first for reading and the second for reading
        // and writing. Textures has no fixed size, and there is one sampler and one 4-byte
        // constant. The data is assigned at the end of the body because it is made from the
        // finalised layout, which does not exist yet when the members are initialised.
        MultiDeviceSrgDataTest()
        {
            using IA = ShaderInputImageAccess;
            using IT = ShaderInputImageType;
            m_layout = ShaderResourceGroupLayout::Create();
            m_layout->AddShaderInput(ShaderInputImageDescriptor(VQ::Name("Albedo"), IA::Read, IT::Image2D, 2, 0, 0));
            m_layout->AddShaderInput(ShaderInputImageDescriptor(VQ::Name("Targets"), IA::ReadWrite, IT::Image2D, 2, 1, 0));
            m_layout->AddShaderInput(ShaderInputImageUnboundedArrayDescriptor(VQ::Name("Textures"), IA::ReadWrite, IT::Image2D, 2, 0));
            m_layout->AddShaderInput(ShaderInputSamplerDescriptor(VQ::Name("Samplers"), 1, 3, 0));
            m_layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Index"), 0, 4, 4, 0));
            m_layout->SetBindingSlot(0);
            EXPECT_TRUE(m_layout->Finalize());
            m_data = ShaderResourceGroupData(MultiDevice::AllDevices, m_layout.get());
        }

        ShaderInputImageIndex Image(const char* name) { return m_data.FindShaderInputImageIndex(VQ::Name(name)); }
        const DeviceShaderResourceGroupData& Device(int index) { return m_data.GetDeviceShaderResourceGroupData(index); }

        //! A view of an image on the devices of the mask, attached on the devices of attachedMask.
        const ImageView* MakeView(MultiDevice::DeviceMask mask, ImageBindFlags bindFlags = ImageBindFlags::ShaderRead,
            MultiDevice::DeviceMask attachedMask = 0)
        {
            Ptr<TestImage> image(new TestImage);
            ImageDescriptor descriptor;
            descriptor.m_bindFlags = bindFlags;
            image->InitOnDevices(mask, descriptor);
            // Covers the two devices of the environment. With attachedMask 0b10, device 0 gives (2
            // >> 0) & 1 = 0 and is skipped, while device 1 gives (2 >> 1) & 1 = 1 and gets the
            // attachment. The default mask of 0 attaches the image nowhere.
            for (int deviceIndex = 0; deviceIndex < 2; ++deviceIndex)
            {
                if ((attachedMask >> deviceIndex) & 1u)
                {
                    image->GetDeviceImage(deviceIndex)->SetFrameAttachment(AnAttachment());
                }
            }
            Ptr<ResourceView> view = image->GetResourceView(ImageViewDescriptor());
            // The pointer returned owns nothing. The image and its view live through these entries
            // until the test ends or removes them.
            m_keep.push_back(image.get());
            m_keep.push_back(view.get());
            return static_cast<const ImageView*>(view.get());
        }

        // Declared first so that it is built first and destroyed last: the layout, the data and
        // the kept views are released while the environment and its devices still exist.
        TestRhiEnvironment m_rhi{ 2 };
        VQStd::intrusive_ptr<ShaderResourceGroupLayout> m_layout;
        ShaderResourceGroupData m_data;
        std::vector<Ptr<Object>> m_keep;
    };

    TEST_F(MultiDeviceSrgDataTest, OneDeviceDataPerDeviceOfTheSystem)
    {
        EXPECT_EQ(Device(0).GetLayout(), m_layout.get());
        EXPECT_EQ(Device(1).GetLayout(), m_layout.get());

        // Made after the two valid lookups, so its list holds the one error for index 2. The
        // lookup returns a reference even then, to data whose layout is null.
        VqTest::RecordingTrace trace;
        EXPECT_EQ(Device(2).GetLayout(), nullptr);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "ShaderResourceGroupData: No DeviceShaderResourceGroupData found for device index 2\n" });
    }

    // The view passed in is a real one, so a refused set comes from the missing layout and not
    // from a null argument. The getters still have to answer, with null, an empty range or the
    // shared null sampler.
    TEST_F(MultiDeviceSrgDataTest, DataWithoutALayoutHasNoInputsAndRefusesEverySet)
    {
        // Default-made data (a group's before its pool sets it up), or data made for a group outside a pool.
        const ImageView* view = MakeView(0b11);
        const BufferView* noBuffer = nullptr;
        const SamplerState sampler;
        const uint32_t value = 7;
        const ShaderInputImageIndex image(0);
        const ShaderInputBufferIndex buffer(0);
        const ShaderInputSamplerIndex samplerIndex(0);
        const ShaderInputConstantIndex constant(0);
        const Ptr<ShaderResourceGroup> outsideAPool(new ShaderResourceGroup());
        // Covers two sources of data with validation on and off: runs 0 and 1 are default-made, 2
        // and 3 come from the group, and the even runs have validation on.
        for (const int run : { 0, 1, 2, 3 })
        {
            const bool fromGroup = run >= 2;
            const bool validation = run % 2 == 0;
            SCOPED_TRACE(std::string(fromGroup ? "of a group outside a pool" : "default-made") + (validation ? ", validation on" : ", validation off"));
            const ValidationScope scope(validation);
            // Collects what is reported during the run; the text is not compared in this test.
            VqTest::RecordingTrace quiet;
            ShaderResourceGroupData data = fromGroup ? ShaderResourceGroupData(*outsideAPool) : ShaderResourceGroupData();
            ASSERT_EQ(data.GetLayout(), nullptr);
            EXPECT_TRUE(data.FindShaderInputImageIndex(VQ::Name("Albedo")).IsNull());
            EXPECT_TRUE(data.FindShaderInputBufferIndex(VQ::Name("Albedo")).IsNull());
            EXPECT_TRUE(data.FindShaderInputSamplerIndex(VQ::Name("Samplers")).IsNull());
            EXPECT_TRUE(data.FindShaderInputConstantIndex(VQ::Name("Index")).IsNull());
            EXPECT_FALSE(data.SetImageView(image, view));
            EXPECT_FALSE(data.SetImageViewUnboundedArray(ShaderInputImageUnboundedArrayIndex(0), Views{ view }));
            EXPECT_FALSE(data.SetBufferView(buffer, noBuffer));
            EXPECT_FALSE(data.SetBufferViewUnboundedArray(ShaderInputBufferUnboundedArrayIndex(0), std::vector<const BufferView*>{ noBuffer }));
            EXPECT_FALSE(data.SetSampler(samplerIndex, sampler));
            EXPECT_FALSE(data.SetConstant(constant, value));
            EXPECT_FALSE(data.SetConstantRaw(constant, &value, sizeof(value)));
            EXPECT_EQ(data.GetImageView(image, 0), nullptr);
            EXPECT_TRUE(data.GetImageViewArray(image).empty());
            EXPECT_TRUE(data.GetImageViewUnboundedArray(ShaderInputImageUnboundedArrayIndex(0)).empty());
            EXPECT_EQ(data.GetBufferView(buffer, 0), nullptr);
            EXPECT_TRUE(data.GetBufferViewArray(buffer).empty());
            EXPECT_TRUE(data.GetBufferViewUnboundedArray(ShaderInputBufferUnboundedArrayIndex(0)).empty());
            EXPECT_EQ(data.GetSampler(samplerIndex, 0), ShaderResourceGroupData::s_nullSamplerState);
            EXPECT_TRUE(data.GetSamplerArray(samplerIndex).empty());
            EXPECT_TRUE(data.GetConstantRaw(constant).empty());
        }
    }

    // A device without the image does not make the set fail: it gets a null view. Mask 0b10 puts
    // the image on device 1 alone, yet both devices mark their image views as changed.
    TEST_F(MultiDeviceSrgDataTest, ViewReachesOnlyTheDevicesItsImageLivesOn)
    {
        const ImageView* view = MakeView(0b10);
        ASSERT_TRUE(m_data.SetImageView(Image("Albedo"), view, 1));
        EXPECT_EQ(m_data.GetImageView(Image("Albedo"), 1).get(), view);
        EXPECT_EQ(Device(0).GetImageView(Image("Albedo"), 1), nullptr);
        EXPECT_EQ(Device(1).GetImageView(Image("Albedo"), 1).get(), view->GetDeviceImageView(1).get());
        // Needed beside the comparison before it, which would also hold if both sides were null.
        EXPECT_NE(Device(1).GetImageView(Image("Albedo"), 1), nullptr);
        for (int device : { 0, 1 })
        {
            EXPECT_EQ(Device(device).GetUpdateMask(), static_cast<uint32_t>(Mask::ImageViewMask));
        }
    }

    // Under validation a device refuses a read-write view whose image is not attached there.
    // Device 0 takes both elements; device 1 takes element 0 and refuses element 1, so the call
    // returns false and the own slots stay null. The devices are not rolled back: they keep what
    // they accepted, and both are marked as changed.
    TEST_F(MultiDeviceSrgDataTest, ListOneDeviceRejectsLeavesTheOwnSlotsAlone)
    {
        ValidationScope validation;
        const ImageView* everywhere = MakeView(MultiDevice::AllDevices, ImageBindFlags::ShaderReadWrite, MultiDevice::AllDevices);
        const ImageView* attachedOnZero = MakeView(MultiDevice::AllDevices, ImageBindFlags::ShaderReadWrite, 0b01);
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(m_data.SetImageViewArray(Image("Targets"), Views{ everywhere, attachedOnZero }));

        EXPECT_EQ(m_data.GetImageView(Image("Targets"), 0), nullptr);
        EXPECT_EQ(m_data.GetImageView(Image("Targets"), 1), nullptr);
        EXPECT_NE(Device(0).GetImageView(Image("Targets"), 1), nullptr);
        EXPECT_NE(Device(1).GetImageView(Image("Targets"), 0), nullptr);
        EXPECT_EQ(Device(1).GetImageView(Image("Targets"), 1), nullptr);
        EXPECT_EQ(trace.Errors().size(), 1u);
        for (int device : { 0, 1 })
        {
            EXPECT_EQ(Device(device).GetUpdateMask(), static_cast<uint32_t>(Mask::ImageViewMask));
        }
    }

    // The same refusal for an array without a fixed size. The image is attached on device 1 only,
    // so that device ends with one view and device 0 with none. As one device refused, the own
    // array stays empty.
    TEST_F(MultiDeviceSrgDataTest, RejectedUnboundedListLeavesTheOwnArrayEmpty)
    {
        ValidationScope validation;
        const auto textures = m_layout->FindShaderInputImageUnboundedArrayIndex(VQ::Name("Textures"));
        const ImageView* attachedOnOne = MakeView(MultiDevice::AllDevices, ImageBindFlags::ShaderReadWrite, 0b10);
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(m_data.SetImageViewUnboundedArray(textures, Views{ attachedOnOne }));
        EXPECT_TRUE(m_data.GetImageViewUnboundedArray(textures).empty());
        EXPECT_TRUE(Device(0).GetImageViewUnboundedArray(textures).empty());
        EXPECT_EQ(Device(1).GetImageViewUnboundedArray(textures).size(), 1u);
    }

    // After ResetViews the two sides disagree: the own slot still names the view while the device
    // slots are null. A view read from the own copy is therefore no proof that a device has it.
    TEST_F(MultiDeviceSrgDataTest, ResetViewsEmptiesTheDeviceSlotsOnly)
    {
        const ImageView* view = MakeView(MultiDevice::AllDevices);
        ASSERT_TRUE(m_data.SetImageView(Image("Albedo"), view));
        m_data.ResetViews();
        // Clears the marks that the set left, so the masks of 0 below are the work of this call.
        m_data.ResetUpdateMask();
        EXPECT_EQ(m_data.GetImageView(Image("Albedo"), 0).get(), view);
        for (int device : { 0, 1 })
        {
            EXPECT_EQ(Device(device).GetImageView(Image("Albedo"), 0), nullptr);
            EXPECT_EQ(Device(device).GetUpdateMask(), 0u);
        }
    }

    // A map gives values by device index, and the own copy, which has room for one value, takes
    // the one from the map. After 3 for both devices and then 7 for device 1, device 0 reads 3,
    // device 1 reads 7 and the own copy reads 7.
    TEST_F(MultiDeviceSrgDataTest, PerDeviceConstantReachesOnlyItsDevice)
    {
        const ShaderInputConstantIndex index = m_data.FindShaderInputConstantIndex(VQ::Name("Index"));
        ASSERT_TRUE(m_data.SetConstant(index, uint32_t(3)));
        EXPECT_TRUE(m_data.SetConstant(index, VQStd::unordered_map<int, uint32_t>{ { 1, 7u } }));
        EXPECT_EQ(ConstantValue(Device(1).GetConstantRaw(index)), 7u);
        EXPECT_EQ(ConstantValue(Device(0).GetConstantRaw(index)), 3u);
        EXPECT_EQ(ConstantValue(m_data.GetConstantRaw(index)), 7u);

        m_data.ResetUpdateMask();
        // No device has index 5, so the call fails and the own value stays 7. Device 0 is marked
        // as changed all the same, so a false result does not mean that the masks are untouched.
        EXPECT_FALSE(m_data.SetConstant(index, VQStd::unordered_map<int, uint32_t>{ { 5, 9u } }));
        EXPECT_EQ(ConstantValue(m_data.GetConstantRaw(index)), 7u);
        EXPECT_EQ(Device(0).GetUpdateMask(), static_cast<uint32_t>(Mask::ConstantDataMask));

        m_data.ResetUpdateMask();
        // An empty array counts as success but writes nothing, so the mask stays 0.
        EXPECT_TRUE(m_data.SetConstantArray(index, std::span<const uint32_t>()));
        EXPECT_EQ(Device(0).GetUpdateMask(), 0u);
        const uint32_t words[] = { 11u };
        EXPECT_TRUE(m_data.SetConstantArray(index, std::span<const uint32_t>(words)));
        EXPECT_EQ(ConstantValue(Device(0).GetConstantRaw(index)), 11u);
    }

    // The source holds a different constant on each device, 5 and 9, and a view in slot 1 only. A
    // copy that spread one value over the devices, or that merged with the target's old content,
    // would show in one of these.
    TEST_F(MultiDeviceSrgDataTest, ACopyTakesTheSourceOnEveryDeviceWhateverItHeldBefore)
    {
        const ShaderInputConstantIndex index = m_data.FindShaderInputConstantIndex(VQ::Name("Index"));
        const ImageView* view = MakeView(MultiDevice::AllDevices);
        ASSERT_TRUE(m_data.SetImageView(Image("Albedo"), view, 1));
        ASSERT_TRUE(m_data.SetConstant(index, VQStd::unordered_map<int, uint32_t>{ { 0, 5u }, { 1, 9u } }));

        struct Case
        {
            const char* m_what;
            // Held by value, so the row has its own data and the assignment in the loop does not
            // touch the object the row was made from.
            ShaderResourceGroupData m_target;
        };
        ShaderResourceGroupData sameDevices(MultiDevice::AllDevices, m_layout.get());
        // Fills slot 0, which is empty in the source. If the copy kept the target's old views,
        // this slot would not be null afterwards.
        EXPECT_TRUE(sameDevices.SetImageView(Image("Albedo"), MakeView(MultiDevice::AllDevices), 0));
        EXPECT_TRUE(sameDevices.SetConstant(index, uint32_t(77)));
        Case cases[] = {
            { "the same devices, other values", sameDevices },
            { "fewer devices", ShaderResourceGroupData(0b1, m_layout.get()) },
            { "no layout", ShaderResourceGroupData() },
        };
        for (Case& c : cases)
        {
            c.m_target = m_data;
            // The device mask is copied too, so the target made for device 0 alone has data for
            // device 1 afterwards.
            EXPECT_EQ(c.m_target.GetDeviceMask(), m_data.GetDeviceMask()) << c.m_what;
            EXPECT_EQ(c.m_target.GetImageView(Image("Albedo"), 0).get(), nullptr) << c.m_what;
            EXPECT_EQ(c.m_target.GetImageView(Image("Albedo"), 1).get(), view) << c.m_what;
            for (int deviceIndex = 0; deviceIndex < 2; ++deviceIndex)
            {
                const DeviceShaderResourceGroupData& copied = c.m_target.GetDeviceShaderResourceGroupData(deviceIndex);
                const DeviceShaderResourceGroupData& source = Device(deviceIndex);
                EXPECT_EQ(copied.GetLayout(), m_layout.get()) << c.m_what;
                EXPECT_EQ(ConstantValue(copied.GetConstantRaw(index)), deviceIndex == 0 ? 5u : 9u) << c.m_what;
                // Given both end iterators, the comparison also fails on different lengths, so a
                // shorter group cannot pass as equal.
                EXPECT_TRUE(std::equal(copied.GetImageGroup().begin(), copied.GetImageGroup().end(), source.GetImageGroup().begin(),
                    source.GetImageGroup().end()))
                    << c.m_what;
                EXPECT_EQ(copied.GetUpdateMask(), source.GetUpdateMask()) << c.m_what;
            }
        }
        ShaderResourceGroupData& self = cases[0].m_target;
        // Source and target are the same object here, so nothing may be cleared before it has been
        // read. Device 1 still has to give 9.
        self = *&self;
        EXPECT_EQ(ConstantValue(self.GetDeviceShaderResourceGroupData(1).GetConstantRaw(index)), 9u) << "a copy into itself keeps it";
    }

    // An empty list is a successful call without effect: slot 0 keeps its view and neither device
    // is marked as changed.
    TEST_F(MultiDeviceSrgDataTest, EmptyBoundedListWithValidationOffChangesNothing)
    {
        const ImageView* view = MakeView(MultiDevice::AllDevices);
        ASSERT_TRUE(m_data.SetImageView(Image("Albedo"), view));
        m_data.ResetUpdateMask();
        EXPECT_TRUE(m_data.SetImageViewArray(Image("Albedo"), Views{}));
        EXPECT_EQ(m_data.GetImageView(Image("Albedo"), 0).get(), view);
        EXPECT_EQ(Device(0).GetUpdateMask(), 0u);
        EXPECT_EQ(Device(1).GetUpdateMask(), 0u);
    }

    // Two views starting at 0xFFFFFFFF would put the second at 4294967296, which is 0 in 32 bits.
    // A check of that last index alone would take it for one of Albedo's two slots, so the range
    // has to be refused before a slot is written on either side.
    TEST_F(MultiDeviceSrgDataTest, AnArrayIndexWhoseLastElementWrapsReachesNoDevice)
    {
        const ImageView* first = MakeView(MultiDevice::AllDevices);
        ASSERT_TRUE(m_data.SetImageView(Image("Albedo"), first, 0));
        m_data.ResetUpdateMask();
        EXPECT_FALSE(m_data.SetImageViewArray(Image("Albedo"), Views{ MakeView(MultiDevice::AllDevices), MakeView(MultiDevice::AllDevices) },
            0xFFFFFFFFu));
        EXPECT_EQ(m_data.GetImageView(Image("Albedo"), 0).get(), first);
        for (int device : { 0, 1 })
        {
            EXPECT_EQ(Device(device).GetImageView(Image("Albedo"), 0).get(), first->GetDeviceImageView(device).get()) << device;
            EXPECT_EQ(Device(device).GetUpdateMask(), 0u) << device;
        }
    }

    // ConstantsData makes the expected bytes, and the group data and both devices must match them.
    // The test therefore shows that they agree on a layout and does not spell out the bytes
    // itself.
    TEST_F(MultiDeviceSrgDataTest, TypedConstantsLieInEveryCopyAsTheConstantsLayOutThem)
    {
        auto layout = ShaderResourceGroupLayout::Create();
        // The constants lie without gaps: Tint in bytes 0 to 11, Lit in 12 to 15, Basis in 16 to
        // 59 and World in 60 to 91. Basis takes 44 bytes because three rows of four floats are 48,
        // less the unused last float. World is two full rows of 16 bytes.
        layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Tint"), 0, 12, 0, 0));
        layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Lit"), 12, 4, 0, 0));
        layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Basis"), 16, 44, 0, 0));
        layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("World"), 60, 32, 0, 0));
        layout->SetBindingSlot(0);
        ASSERT_TRUE(layout->Finalize());
        const auto input = [&](const char* name) { return layout->FindShaderInputConstantIndex(VQ::Name(name)); };
        const VQ::Matrix3x3 basis = VQ::Matrix3x3::CreateRotationZ(0.5f);
        const VQ::Matrix4x4 world = VQ::Matrix4x4::CreateFromValue(3.0f);

        struct Case
        {
            const char* m_what;
            // Must make the same call with the same values as m_expected beside it, since the two
            // results are compared byte by byte.
            std::function<bool(ShaderResourceGroupData&)> m_set;
            std::function<bool(ConstantsData&)> m_expected;
        };
        const Case cases[] = {
            { "a 3-vector in 12 bytes", [&](auto& d) { return d.SetConstant(input("Tint"), VQ::Vector3(1.0f, 2.0f, 3.0f)); },
                [&](auto& c) { return c.SetConstant(input("Tint"), VQ::Vector3(1.0f, 2.0f, 3.0f)); } },
            { "a bool as a 32-bit 1", [&](auto& d) { return d.SetConstant(input("Lit"), true); },
                [&](auto& c) { return c.SetConstant(input("Lit"), true); } },
            { "a 3x3 matrix in rows of four", [&](auto& d) { return d.SetConstant(input("Basis"), basis); },
                [&](auto& c) { return c.SetConstant(input("Basis"), basis); } },
            { "the first rows of a 4x4 matrix", [&](auto& d) { return d.SetConstantMatrixRows(input("World"), world, 2); },
                [&](auto& c) { return c.SetConstantMatrixRows(input("World"), world, 2); } },
            { "the rows of a 3x3 matrix", [&](auto& d) { return d.SetConstantMatrixRows(input("Basis"), basis, 3); },
                [&](auto& c) { return c.SetConstantMatrixRows(input("Basis"), basis, 3); } },
        };
        for (bool validation : { false, true })
        {
            ValidationScope scope(validation);
            for (const Case& c : cases)
            {
                ShaderResourceGroupData data(MultiDevice::AllDevices, layout.get());
                // Every byte set beforehand, so that a write that leaves some of them shows.
                const std::vector<uint8_t> ones(layout->GetConstantsLayout()->GetDataSize(), 0xFF);
                ASSERT_TRUE(data.SetConstantData(ones.data(), static_cast<uint32_t>(ones.size())));
                ConstantsData expected(layout->GetConstantsLayout());
                ASSERT_TRUE(expected.SetConstantData(ones.data(), static_cast<uint32_t>(ones.size())));
                ASSERT_TRUE(c.m_expected(expected)) << c.m_what;
                // Filling the bytes marked the constants as changed. Without this reset the mask
                // checked below could come from the fill and not from the set under test.
                data.ResetUpdateMask();

                EXPECT_TRUE(c.m_set(data)) << c.m_what << ", validation " << validation;
                // Compares the four constants, not just the one written, so bytes that spill into
                // a neighbour show. A 3-vector written as 16 bytes, for example, would replace the
                // 0xFF bytes of Lit.
                const auto same = [&](const auto& holder)
                {
                    return std::ranges::all_of(std::array{ "Tint", "Lit", "Basis", "World" },
                        [&](const char* name) { return std::ranges::equal(holder.GetConstantRaw(input(name)), expected.GetConstantRaw(input(name))); });
                };
                EXPECT_TRUE(same(data)) << c.m_what << ", validation " << validation;
                for (int device : { 0, 1 })
                {
                    EXPECT_TRUE(same(data.GetDeviceShaderResourceGroupData(device)))
                        << c.m_what << ", device " << device << ", validation " << validation;
                    EXPECT_EQ(data.GetDeviceShaderResourceGroupData(device).GetUpdateMask(), static_cast<uint32_t>(Mask::ConstantDataMask))
                        << c.m_what;
                }
            }
        }
    }

    // The own copy and device 1 both have to return the anisotropy of 16 unchanged. The layout has
    // a single sampler input, so index 4 is out of range and the set is refused.
    TEST_F(MultiDeviceSrgDataTest, SamplersAreKeptWhateverTheDevicesSay)
    {
        SamplerState sampler;
        sampler.m_anisotropyMax = 16;
        const auto samplers = m_data.FindShaderInputSamplerIndex(VQ::Name("Samplers"));
        EXPECT_TRUE(m_data.SetSampler(samplers, sampler));
        EXPECT_EQ(m_data.GetSampler(samplers, 0).m_anisotropyMax, 16u);
        EXPECT_EQ(Device(1).GetSampler(samplers, 0).m_anisotropyMax, 16u);
        EXPECT_FALSE(m_data.SetSampler(ShaderInputSamplerIndex(4), sampler));
    }

    // Sets views that the data already holds and nobody else owns. If slot 0 were overwritten with
    // the second view at once, the first would lose its last reference before slot 1 could take
    // it, so the new views have to be held before the old ones are released.
    TEST_F(MultiDeviceSrgDataTest, ViewsHeldOnlyByTheDataSurviveBeingSetAgain)
    {
        const auto textures = m_layout->FindShaderInputImageUnboundedArrayIndex(VQ::Name("Textures"));
        const ImageView* first = MakeView(MultiDevice::AllDevices);
        const ImageView* second = MakeView(MultiDevice::AllDevices);
        const ImageView* texture = MakeView(MultiDevice::AllDevices);
        ASSERT_TRUE(m_data.SetImageViewArray(Image("Albedo"), Views{ first, second }));
        ASSERT_TRUE(m_data.SetImageViewUnboundedArray(textures, Views{ texture }));
        // From here on the data alone holds the views; a view let go shuts down and leaves its image's cache.
        std::erase_if(m_keep, [&](const Ptr<Object>& kept) { return kept.get() == first || kept.get() == second || kept.get() == texture; });
        // MakeView asks for its view with a default descriptor, so the same descriptor finds it in
        // the cache.
        const auto cached = [](const ImageView* view) { return view->GetImage().IsInResourceCache(ImageViewDescriptor()); };

        EXPECT_TRUE(m_data.SetImageViewArray(Image("Albedo"), Views{ second, first }));
        EXPECT_TRUE(cached(first) && cached(second));
        EXPECT_EQ(m_data.GetImageView(Image("Albedo"), 0).get(), second);
        EXPECT_EQ(m_data.GetImageView(Image("Albedo"), 1).get(), first);

        // Here the old and the new list are the same single view. Emptying the array before the
        // new list is held would release it.
        EXPECT_TRUE(m_data.SetImageViewUnboundedArray(textures, Views{ texture }));
        EXPECT_TRUE(cached(texture));
        ASSERT_EQ(m_data.GetImageViewUnboundedArray(textures).size(), 1u);
        EXPECT_EQ(m_data.GetImageViewUnboundedArray(textures)[0].get(), texture);
        EXPECT_EQ(Device(1).GetImageViewUnboundedArray(textures)[0].get(), texture->GetDeviceImageView(1).get());
    }
} // namespace
