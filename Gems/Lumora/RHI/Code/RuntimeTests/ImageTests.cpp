/*
 * Checks how device images clamp layout requests, report memory, hash themselves and hand out
 * views, and how a multi-device image sums up its device images. The tests drive real RHI calls
 * through test subclasses and then read back what the back end was asked, what an event log
 * counted, or what a RecordingTrace caught. A small helper builds square image descriptors, and
 * the fixture turns them into initialised device images. Several outcomes depend on whether
 * validation is on, so those tests hold a ValidationScope for as long as the setting matters.
 */
#include <Lumora/RHI/DeviceImageView.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/ImageView.h>
#include <Lumora/RHI/MemoryStatisticsBuilder.h>

#include <Common/RecordingTrace.h>
#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>
#include <RHI/ValidationScope.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ImageTests
{
    using namespace VQ::RHI;
    using VqTest::Rhi::TestDeviceImage;
    using VqTest::Rhi::TestDeviceImageView;
    using VqTest::Rhi::TestImage;
    using VqTest::Rhi::TestRhiEnvironment;
    using VqTest::Rhi::ValidationScope;

    // The bind flags are ShaderRead alone, which the view tests rely on when they ask for
    // ShaderWrite and expect a refusal. The mip count is taken as given and not derived from the
    // size: 16 texels with 5 mips is the full chain 16, 8, 4, 2, 1.
    ImageDescriptor Image2D(uint32_t size, uint16_t mipLevels, uint16_t arraySize = 1, Format format = Format::R8G8B8A8_UNORM)
    {
        ImageDescriptor descriptor;
        descriptor.m_size = Size(size, size, 1);
        descriptor.m_mipLevels = mipLevels;
        descriptor.m_arraySize = arraySize;
        descriptor.m_format = format;
        descriptor.m_bindFlags = ImageBindFlags::ShaderRead;
        return descriptor;
    }

    class ImageTest : public ::testing::Test
    {
    protected:
        // The descriptor goes in before Init, so an image returned from here is ready for layout
        // requests and views. The caller's Ptr keeps it alive; a test that stores the raw pointer
        // must hold that Ptr for as long.
        Ptr<TestDeviceImage> DeviceImageOn(int deviceIndex, const ImageDescriptor& descriptor)
        {
            Ptr<TestDeviceImage> image(new TestDeviceImage);
            image->SetDescriptor(descriptor);
            image->Init(m_rhi.Device(deviceIndex));
            return image;
        }

        // Devices 0 to 2. With three of them, the mask 0b101 can leave a gap at device 1, which
        // shows up code that confuses a device's index with its position among the devices in use.
        TestRhiEnvironment m_rhi{ 3 };
    };

    TEST_F(ImageTest, SubresourceLayoutsAreClampedToTheImageAndAskForEveryAspect)
    {
        struct Case
        {
            uint16_t m_mipMin, m_mipMax, m_arrayMin, m_arrayMax;
            uint16_t m_wantMipMax, m_wantArrayMax;
        };
        // The image has mips 0 to 4 and slices 0 to 2. A maximum past the end is cut to the last
        // one, so 100 becomes 4 and 0xFFFF becomes 2. A maximum below its minimum is raised to it,
        // so mips 3..0 are asked for as 3..3 and slices 2..1 as 2..2.
        const Case cases[] = {
            { 2, 100, 0, 0, 4, 0 },
            { 3, 0, 0, 0, 3, 0 },
            { 0, 4, 1, 0xFFFF, 4, 2 },
            { 0, 0, 2, 1, 0, 2 },
        };
        const Ptr<TestDeviceImage> image = DeviceImageOn(0, Image2D(16, 5, 3));
        for (const Case& c : cases)
        {
            ImageSubresourceRange range(c.m_mipMin, c.m_mipMax, c.m_arrayMin, c.m_arrayMax);
            // Set to something narrower than All, so the aspect check below proves that the
            // request widens the flags rather than passing on what the caller gave.
            range.m_aspectFlags = ImageAspectFlags::Color;
            uint64_t total = 0;
            // No layout array is passed, just the total. The test image remembers the range it was
            // asked for, and that is how the clamped values become visible here.
            image->GetSubresourceLayouts(range, nullptr, &total);
            const ImageSubresourceRange& asked = image->LastLayoutRange();
            EXPECT_EQ(asked.m_mipSliceMin, c.m_mipMin);
            EXPECT_EQ(asked.m_mipSliceMax, c.m_wantMipMax) << c.m_mipMin << ".." << c.m_mipMax;
            EXPECT_EQ(asked.m_arraySliceMin, c.m_arrayMin);
            EXPECT_EQ(asked.m_arraySliceMax, c.m_wantArrayMax) << c.m_arrayMin << ".." << c.m_arrayMax;
            EXPECT_EQ(asked.m_aspectFlags, ImageAspectFlags::All);
            EXPECT_GT(total, 0u);
        }
    }

    TEST_F(ImageTest, MemoryUsageCountsOnlyTheResidentMips)
    {
        const Ptr<TestDeviceImage> image = DeviceImageOn(0, Image2D(16, 5));
        image->SetName(VQ::Name("albedo"));
        // Mips 0 and 1 now count as not resident. The largest mip left is 16 >> 2 = 4 texels wide,
        // which is where the expected size below starts.
        image->SetResidentMipLevel(2);

        MemoryStatistics statistics;
        MemoryStatisticsBuilder builder;
        builder.Begin(statistics, MemoryStatisticsReportFlags::Detail);
        // The image reports while a pool is open, and its entry is then looked up under that pool.
        // The statistics are read after End has closed the report.
        builder.BeginPool();
        image->ReportMemoryUsage(builder);
        builder.EndPool();
        builder.End();

        ASSERT_EQ(statistics.m_pools.size(), 1u);
        ASSERT_EQ(statistics.m_pools[0].m_images.size(), 1u);
        const MemoryStatistics::Image& entry = statistics.m_pools[0].m_images[0];
        EXPECT_EQ(entry.m_name.GetStringView(), "albedo");
        EXPECT_EQ(entry.m_bindFlags, static_cast<uint32_t>(ImageBindFlags::ShaderRead));
        // 4x4, 2x2 and 1x1 texels of four bytes.
        EXPECT_EQ(entry.m_sizeInBytes, (16u + 4u + 1u) * 4u);
        // The size comes from a layout request that starts at the resident mip and runs to the
        // last of the five, so 2..4 here accounts for the three mips summed above.
        EXPECT_EQ(image->LastLayoutRange().m_mipSliceMin, 2);
        EXPECT_EQ(image->LastLayoutRange().m_mipSliceMax, 4);
    }

    TEST_F(ImageTest, TheDescriptorGivesTheAspectsAndTheHashFollowsTheResidentMip)
    {
        const Ptr<TestDeviceImage> color = DeviceImageOn(0, Image2D(8, 1));
        const Ptr<TestDeviceImage> depth = DeviceImageOn(0, Image2D(8, 1, 1, Format::D32_FLOAT_S8X24_UINT));
        EXPECT_EQ(color->GetAspectFlags(), GetImageAspectFlags(Format::R8G8B8A8_UNORM));
        EXPECT_EQ(depth->GetAspectFlags(), GetImageAspectFlags(Format::D32_FLOAT_S8X24_UINT));
        EXPECT_NE(color->GetAspectFlags(), depth->GetAspectFlags());

        // The twin lives on another device and at another address, yet hashes the same: an image's
        // hash tells descriptors apart, not images. View hashes differ in this, as
        // ViewHashesTellImagesWithEqualDescriptorsApart checks.
        const Ptr<TestDeviceImage> twin = DeviceImageOn(1, Image2D(8, 1));
        EXPECT_EQ(color->GetHash(), twin->GetHash());
        EXPECT_NE(color->GetHash(), depth->GetHash());
        // The image has a single mip, so level 1 lies past its last one. The hash takes in the
        // number all the same, and that alone parts it from its twin.
        twin->SetResidentMipLevel(1);
        EXPECT_NE(color->GetHash(), twin->GetHash());
    }

    TEST_F(ImageTest, AViewIsFullWhenItCoversEveryMipAndSlice)
    {
        struct Case
        {
            uint16_t m_mipMin, m_mipMax, m_arrayMin, m_arrayMax;
            bool m_full;
        };
        // With 5 mips and 3 slices, an open end of 0xFFFF and the exact last index (4 and 2) both
        // count as full. The other rows each fall short at one end: a first mip or slice of 1, a
        // last mip of 3, or a last slice of 1.
        const Case cases[] = {
            { 0, 0xFFFF, 0, 0xFFFF, true },
            { 0, 4, 0, 2, true },
            { 1, 0xFFFF, 0, 0xFFFF, false },
            { 0, 3, 0, 0xFFFF, false },
            { 0, 0xFFFF, 0, 1, false },
            { 0, 0xFFFF, 1, 0xFFFF, false },
        };
        const Ptr<TestDeviceImage> image = DeviceImageOn(0, Image2D(16, 5, 3));
        for (const Case& c : cases)
        {
            const Ptr<DeviceImageView> view =
                image->GetImageView(ImageViewDescriptor::Create(Format::Unknown, c.m_mipMin, c.m_mipMax, c.m_arrayMin, c.m_arrayMax));
            ASSERT_TRUE(view);
            EXPECT_EQ(view->IsFullView(), c.m_full) << c.m_mipMin << ".." << c.m_mipMax << " / " << c.m_arrayMin << ".." << c.m_arrayMax;
        }
    }

    TEST_F(ImageTest, ViewInitRefusesWhatTheImageCannotServe)
    {
        const Ptr<TestDeviceImage> image = DeviceImageOn(0, Image2D(8, 1));
        image->SetName(VQ::Name("albedo"));
        Ptr<TestDeviceImage> uninitialised(new TestDeviceImage);
        uninitialised->SetDescriptor(Image2D(8, 1));
        uninitialised->SetName(VQ::Name("loose"));
        // Asks for a use the image was not created with: Image2D grants ShaderRead, while this
        // view wants ShaderWrite.
        ImageViewDescriptor writes;
        writes.m_overrideBindFlags = ImageBindFlags::ShaderWrite;

        struct Case
        {
            const char* m_name;
            const DeviceImage* m_image;
            ImageViewDescriptor m_descriptor;
            // Makes the loop run one successful Init first, so that the checked call meets a view
            // that is already live.
            bool m_initTwice;
            std::string m_warning;
        };
        const Case cases[] = {
            { "twice", image.get(), ImageViewDescriptor(), true, "DeviceImageView: Image view already initialized" },
            { "uninitialised image", uninitialised.get(), ImageViewDescriptor(), false,
                "DeviceImageView: Attempting to create view from uninitialized image 'loose'." },
            { "bind flags", image.get(), writes, false,
                "DeviceImageView: Image view has bind flags that are incompatible with the underlying image." },
        };
        for (const Case& c : cases)
        {
            // The scope is renewed for each case, and so is the trace, so the expected list of
            // exactly one warning cannot pick up a message from the case before.
            ValidationScope validation;
            VqTest::RecordingTrace trace;
            const Ptr<DeviceImageView> view = Factory::Get().CreateImageView();
            if (c.m_initTwice)
            {
                ASSERT_EQ(view->Init(*c.m_image, c.m_descriptor), ResultCode::Success);
            }
            EXPECT_EQ(view->Init(*c.m_image, c.m_descriptor), ResultCode::InvalidOperation) << c.m_name;
            EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ c.m_warning }) << c.m_name;
            view->Shutdown();
        }

        // Stays in force to the end of the test. The descriptor refused above for its bind flags
        // is accepted now, so that check belongs to validation, whereas the refusal of a second
        // Init below does not.
        ValidationScope off(false);
        const Ptr<DeviceImageView> unchecked = Factory::Get().CreateImageView();
        EXPECT_EQ(unchecked->Init(*image, writes), ResultCode::Success);
        unchecked->Shutdown();

        // Without validation a second Init is still refused, and the live view keeps its descriptor and hash.
        VqTest::RecordingTrace trace;
        const Ptr<DeviceImageView> live = Factory::Get().CreateImageView();
        ASSERT_EQ(live->Init(*image, ImageViewDescriptor()), ResultCode::Success);
        const VQ::HashValue64 hash = live->GetHash();
        // The second descriptor asks for mip 0 and slice 0 alone. Had any of it been stored before
        // the refusal, the hash or the last slice compared below would give it away.
        EXPECT_EQ(live->Init(*image, ImageViewDescriptor::Create(Format::Unknown, 0, 0, 0, 0)), ResultCode::InvalidOperation);
        EXPECT_EQ(live->GetHash(), hash);
        EXPECT_EQ(live->GetDescriptor().m_arraySliceMax, ImageViewDescriptor().m_arraySliceMax);
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "DeviceResourceView: DeviceResourceView '' is already initialized." });
        live->Shutdown();
    }

    // Pass templates and stored groups give views their descriptors; the back end would make a view of mips, slices
    // or a format the image does not have.
    TEST_F(ImageTest, ViewsOfMipsSlicesOrFormatsTheImageLacksAreRefusedBeforeTheBackEnd)
    {
        const Ptr<TestDeviceImage> image = DeviceImageOn(0, Image2D(16, 5, 3));
        image->SetName(VQ::Name("albedo"));
        ImageViewDescriptor noFormat;
        // A number cast into the enum, as it might arrive from stored data. It has to be caught by
        // value, since the type system lets it through.
        noFormat.m_overrideFormat = static_cast<Format>(300);
        struct Case
        {
            ImageViewDescriptor m_descriptor;
            std::string m_error;
        };
        // Ranges are judged as given and not clamped, and the messages quote the raw numbers. Mips
        // 3 to 2 are refused here, although a layout request would turn such a range into 3..3. An
        // open end is fine by itself: 5 to 65535 fails because the mips end at 4.
        const Case cases[] = {
            { ImageViewDescriptor::Create(Format::Unknown, 5, 0xFFFF), "DeviceImageView: A view of image 'albedo' takes mips 5 to 65535 of its 5." },
            { ImageViewDescriptor::Create(Format::Unknown, 3, 2), "DeviceImageView: A view of image 'albedo' takes mips 3 to 2 of its 5." },
            { ImageViewDescriptor::Create(Format::Unknown, 0, 4, 3, 0xFFFF),
                "DeviceImageView: A view of image 'albedo' takes array slices 3 to 65535 of its 3." },
            { ImageViewDescriptor::Create(Format::Unknown, 0, 4, 2, 1), "DeviceImageView: A view of image 'albedo' takes array slices 2 to 1 of its 3." },
            { noFormat, "DeviceImageView: A view of image 'albedo' has the format 300, which names no format." },
        };
        // Unlike the bind flag check, these refusals must hold with validation off as well, with
        // the same result code and the same message.
        for (const bool checks : { true, false })
        {
            const ValidationScope scope(checks);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.m_error + (checks ? " with validation" : " without validation"));
                // The log outlives a round, so it is emptied for the zero count of InitInternal to
                // speak for this Init alone.
                m_rhi.Log().Clear();
                VqTest::RecordingTrace trace;
                const Ptr<DeviceImageView> view = Factory::Get().CreateImageView();
                EXPECT_EQ(view->Init(*image, c.m_descriptor), ResultCode::InvalidArgument);
                EXPECT_FALSE(view->IsInitialized());
                EXPECT_EQ(m_rhi.Log().Count("ImageView0.InitInternal"), 0);
                EXPECT_EQ(trace.Errors(), std::vector<std::string>{ c.m_error });
            }
        }
        const Ptr<DeviceImageView> last = Factory::Get().CreateImageView();
        EXPECT_EQ(last->Init(*image, ImageViewDescriptor::Create(Format::R8G8B8A8_UNORM, 4, 4, 2, 2)), ResultCode::Success) << "the last mip and slice";
        last->Shutdown();
    }

    TEST_F(ImageTest, ViewHashesTellImagesWithEqualDescriptorsApart)
    {
        const Ptr<TestDeviceImage> first = DeviceImageOn(0, Image2D(8, 3));
        const Ptr<TestDeviceImage> second = DeviceImageOn(0, Image2D(8, 3));
        const ImageViewDescriptor mip0 = ImageViewDescriptor::Create(Format::Unknown, 0, 0);
        const Ptr<DeviceImageView> view = first->GetImageView(mip0);
        // Asking the same image twice for one descriptor gives the same view object, not just an
        // equal one.
        EXPECT_EQ(first->GetImageView(mip0), view);
        EXPECT_NE(second->GetImageView(mip0)->GetHash(), view->GetHash());
        EXPECT_NE(first->GetImageView(ImageViewDescriptor::Create(Format::Unknown, 1, 1))->GetHash(), view->GetHash());
    }

    TEST_F(ImageTest, MultiDeviceImageSummarisesItsDeviceImages)
    {
        // With no device images, the lowest resident mip stays at the largest 32-bit value, and
        // "every device image is streamable" holds because there is none to deny it.
        Ptr<TestImage> none(new TestImage);
        EXPECT_EQ(none->GetResidentMipLevel(), 0xFFFFFFFFu);
        EXPECT_TRUE(none->IsStreamable());

        Ptr<TestImage> image(new TestImage);
        image->InitOnDevices(0b101, Image2D(8, 4));
        static_cast<TestDeviceImage*>(image->GetDeviceImage(0).get())->SetResidentMipLevel(3);
        static_cast<TestDeviceImage*>(image->GetDeviceImage(2).get())->SetResidentMipLevel(1);
        // The answer is the lowest level found on any device, min(3, 1) = 1, so it names the most
        // detailed mip resident somewhere, not one resident everywhere.
        EXPECT_EQ(image->GetResidentMipLevel(), 1u);
        EXPECT_FALSE(image->IsStreamable());
        static_cast<TestDeviceImage*>(image->GetDeviceImage(0).get())->SetStreamable(true);
        // One streamable device image out of two is not enough; the answer turns true once device
        // 2 agrees.
        EXPECT_FALSE(image->IsStreamable());
        static_cast<TestDeviceImage*>(image->GetDeviceImage(2).get())->SetStreamable(true);
        EXPECT_TRUE(image->IsStreamable());

        ImageSubresourceLayout layout;
        image->GetSubresourceLayout(layout, ImageAspectFlags::Depth);
        ASSERT_EQ(layout.m_deviceImageSubresourceLayout.size(), 2u);
        // Layouts are looked up by device index, so 2 is valid although there are two entries. A
        // row is 8 texels of 4 bytes, 32 in all.
        EXPECT_EQ(layout.GetDeviceImageSubresource(2)->m_bytesPerRow, 32u);
        EXPECT_EQ(layout.GetDeviceImageSubresource(0)->m_size.m_width, 8u);
        EXPECT_EQ(image->GetAspectFlags(), GetImageAspectFlags(Format::R8G8B8A8_UNORM));
        image->Shutdown();
    }

    TEST_F(ImageTest, MultiDeviceViewGivesTheBindlessIndexOfEachDevice)
    {
        Ptr<TestImage> image(new TestImage);
        image->InitOnDevices(0b101, Image2D(8, 1));
        const Ptr<ImageView> view = image->GetImageView(ImageViewDescriptor());
        EXPECT_EQ(image->GetImageView(ImageViewDescriptor()), view);
        // Device 0 is left untouched on purpose: it must report 0xFFFFFFFF, the value for no
        // index, rather than vanish from the map. Device 2 must give 7, the first of the pair, and
        // device 1 gets no entry.
        static_cast<TestDeviceImageView*>(view->GetDeviceImageView(2).get())->SetBindlessIndices(7, 8);

        const VQStd::unordered_map<int, uint32_t> indices = view->GetBindlessReadIndex();
        EXPECT_EQ(indices.size(), 2u);
        EXPECT_EQ(indices.at(0), 0xFFFFFFFFu);
        EXPECT_EQ(indices.at(2), 7u);
        image->Shutdown();
    }
} // namespace ImageTests
