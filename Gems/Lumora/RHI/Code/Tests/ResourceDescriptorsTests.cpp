/*
 * Checks how image and buffer descriptors are built, hashed and stored, and the arithmetic that
 * turns sizes and formats into subresource layouts. The fixture first registers the reflected
 * types in m_serialize, which the storage tests then use for streams, JSON and layout lookups.
 * Asserts and errors raised by a call are read back from m_trace as text, so it has to be cleared
 * before a call whose reports are compared. Table-driven tests keep input, result and expected
 * report together in one entry.
 */
#include <Lumora/RHI.Reflect/BufferDescriptor.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/ImageSubresource.h>

#include "ReflectedRecordTest.h"

#include <string>

namespace
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;

    // Yields a single bool for the seven members, so a failing check does not tell which one
    // differs. A member added to the layout record has to be added here too, or the tests would
    // pass without looking at it.
    bool SameLayout(const DeviceImageSubresourceLayout& a, const DeviceImageSubresourceLayout& b)
    {
        return a.m_size == b.m_size && a.m_rowCount == b.m_rowCount && a.m_bytesPerRow == b.m_bytesPerRow &&
            a.m_bytesPerImage == b.m_bytesPerImage && a.m_blockElementWidth == b.m_blockElementWidth &&
            a.m_blockElementHeight == b.m_blockElementHeight && a.m_offset == b.m_offset;
    }

    class ResourceDescriptorsTest : public RhiTest::ReflectedRecordTest
    {
    protected:
        // Size and MultisampleState are field types of ImageDescriptor, so they go into the same
        // context as the records that the storage tests save and load.
        void SetUp() override
        {
            ReflectFormatEnums(&m_serialize);
            ReflectAttachmentEnums(&m_serialize);
            Size::Reflect(&m_serialize);
            MultisampleState::Reflect(&m_serialize);
            BufferDescriptor::Reflect(&m_serialize);
            ImageDescriptor::Reflect(&m_serialize);
            ImageSubresource::Reflect(&m_serialize);
            ImageSubresourceRange::Reflect(&m_serialize);
            DeviceImageSubresourceLayout::Reflect(&m_serialize);
        }
    };

    // Block formats round the texel size up to whole blocks before rows and bytes are counted.
    // ASTC 12x12 at 25x13 takes 3 by 2 blocks of 16 bytes: 48 bytes per row, 2 rows, 96 bytes. An
    // empty BC7 image gives zero rows and bytes but keeps its 4x4 block dimensions.
    TEST_F(ResourceDescriptorsTest, SubresourceLayoutsFollowTheFormatsRule)
    {
        struct Case
        {
            const char* m_what;
            Size m_size;
            Format m_format;
            DeviceImageSubresourceLayout m_expected;
            const char* m_assert; //!< empty when none is reported
        };
        // YUY2 rounds the width up to pixel pairs: width 5 is 3 pairs of 4 bytes, 12 per row,
        // while the reported size stays 5. P010 at 7x5 reports 8x6, and its 8 rows are 5 plus 3
        // for the half-height chroma. The RGBA8 entry has depth 2 yet expects 4 x 16 = 64, so the
        // bytes per image cover one depth slice. An assert does not leave the layout empty: ASTC
        // 5x4 is counted per texel, 10 x 16 = 160 bytes per row.
        const Case cases[] = {
            { "BC1 256x256", Size(256, 256, 1), Format::BC1_UNORM, { Size(256, 256, 1), 64, 512, 32768, 4, 4, 0 }, "" },
            { "ASTC 4x4 5x3", Size(5, 3, 1), Format::ASTC_4x4_UNORM, { Size(5, 3, 1), 1, 32, 32, 4, 4, 0 }, "" },
            { "ASTC 12x12 25x13", Size(25, 13, 1), Format::ASTC_12x12_UNORM, { Size(25, 13, 1), 2, 48, 96, 12, 12, 0 }, "" },
            { "BC7 0x0", Size(0, 0, 1), Format::BC7_UNORM, { Size(0, 0, 1), 0, 0, 0, 4, 4, 0 }, "" },
            { "P010 7x5", Size(7, 5, 1), Format::P010, { Size(8, 6, 1), 8, 16, 128, 1, 1, 0 }, "" },
            { "YUY2 5x2", Size(5, 2, 1), Format::YUY2, { Size(5, 2, 1), 2, 12, 24, 1, 1, 0 }, "" },
            { "Y210 3x1", Size(3, 1, 1), Format::Y210, { Size(3, 1, 1), 1, 16, 16, 1, 1, 0 }, "" },
            { "RGBA8 4x4", Size(4, 4, 2), Format::R8G8B8A8_UNORM, { Size(4, 4, 2), 4, 16, 64, 1, 1, 0 }, "" },
            { "NV11 7x5", Size(7, 5, 1), Format::NV11, { Size(8, 6, 1), 10, 8, 80, 1, 1, 0 }, "Unimplemented esoteric format 86." },
            { "ASTC 5x4", Size(10, 8, 1), Format::ASTC_5x4_UNORM, { Size(10, 8, 1), 8, 160, 1280, 1, 1, 0 },
                "Unimplemented esoteric format 116." },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            SCOPED_TRACE(c.m_what);
            EXPECT_TRUE(SameLayout(GetImageSubresourceLayout(c.m_size, c.m_format), c.m_expected));
            // Compares the entire list, so an unexpected second report fails the case just like a
            // missing one.
            EXPECT_EQ(m_trace.Asserts(), *c.m_assert ? std::vector<std::string>{ c.m_assert } : std::vector<std::string>{});
        }

        m_trace.Clear();
        // Here two reports are expected, in this order, and the layout comes back without bytes,
        // unlike the NV11 case above, which reports once and still gives 80 bytes.
        const DeviceImageSubresourceLayout none = GetImageSubresourceLayout(Size(4, 4, 1), Format::A8B8G8R8_UNORM);
        EXPECT_EQ(none.m_bytesPerImage, 0u);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Unimplemented esoteric format 142.", "Unimplemented format" }));

        // Mip 3 halves each side three times and rounds down: 100 becomes 12 and 60 becomes 7. The
        // overload taking a descriptor must agree with a direct call for that size.
        const ImageDescriptor image = ImageDescriptor::Create2D(ImageBindFlags::ShaderRead, 100, 60, Format::R16_FLOAT);
        EXPECT_TRUE(SameLayout(GetImageSubresourceLayout(image, ImageSubresource(3, 0)), GetImageSubresourceLayout(Size(12, 7, 1), Format::R16_FLOAT)));
        // The index runs through the mips of one array slice before it enters the next: 2 + 3 x 5
        // = 17 with five mips per slice. Naming the depth aspect does not change the result.
        EXPECT_EQ(GetImageSubresourceIndex(2, 3, 5), 17u);
        EXPECT_EQ(GetImageSubresourceIndex(ImageSubresource(2, 3, ImageAspect::Depth), 5), 17u);
    }

    // The record holds at most 4294967295 bytes per image, so a larger product must be caught
    // before it is stored. At 16 bytes per texel, 16384 texels make a row of 262144 bytes; 16383
    // such rows come to 4294705152 and fit, while one more reaches 4294967296, which 32 bits would
    // turn into 0.
    TEST_F(ResourceDescriptorsTest, ALayoutWhoseBytesDoNotFitTheRecordIsRefused)
    {
        struct Case
        {
            const char* m_what;
            Size m_size;
            Format m_format;
            uint64_t m_bytesPerImage; //!< 0: refused with the error
            const char* m_error;
        };
        // The third case overflows in the row alone, since 268435456 x 16 is already 4294967296,
        // so a check made on a truncated row size would miss it. BC7 reaches the limit through
        // blocks: 65536 / 4 = 16384 per side, at 16 bytes each.
        const Case cases[] = {
            { "RGBA32F 16384x16383, just below", Size(16384, 16383, 1), Format::R32G32B32A32_FLOAT, 4294705152u, "" },
            { "RGBA32F 16384x16384, 4 GiB", Size(16384, 16384, 1), Format::R32G32B32A32_FLOAT, 0,
                "RHI: An image of 16384 x 16384 texels in format R32G32B32A32_FLOAT needs 262144 bytes per row and 16384 rows, more than "
                "an image subresource layout holds (4294967295 bytes per image at most)" },
            { "RGBA32F one row wider than a row holds", Size(268435456, 1, 1), Format::R32G32B32A32_FLOAT, 0,
                "RHI: An image of 268435456 x 1 texels in format R32G32B32A32_FLOAT needs 4294967296 bytes per row and 1 rows, more "
                "than an image subresource layout holds (4294967295 bytes per image at most)" },
            { "BC7 65536x65536, 4 GiB of blocks", Size(65536, 65536, 1), Format::BC7_UNORM, 0,
                "RHI: An image of 65536 x 65536 texels in format BC7_UNORM needs 262144 bytes per row and 16384 rows, more than an "
                "image subresource layout holds (4294967295 bytes per image at most)" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            m_trace.Clear();
            const DeviceImageSubresourceLayout layout = GetImageSubresourceLayout(c.m_size, c.m_format);
            EXPECT_EQ(layout.m_bytesPerImage, c.m_bytesPerImage);
            EXPECT_EQ(m_trace.Errors(), *c.m_error ? std::vector<std::string>{ c.m_error } : std::vector<std::string>{});
            if (c.m_bytesPerImage == 0)
            {
                EXPECT_EQ(layout.m_bytesPerRow, 0u) << "no part of a wrapped size is left to compute with";
                EXPECT_EQ(layout.m_rowCount, 0u);
            }
            else
            {
                // Widened before multiplying, so that the test's own product cannot wrap and agree
                // with a wrapped result by accident.
                EXPECT_EQ(uint64_t(layout.m_bytesPerRow) * layout.m_rowCount, c.m_bytesPerImage);
            }
        }
    }

    // A cube takes six slices, so 65535 / 6 = 10922 whole cubes, or 65532 slices, is the most that
    // fits. One cube more needs 65538 slices, which would become 2 in sixteen bits. The count has
    // to drop to the last whole cube, together with an error.
    TEST_F(ResourceDescriptorsTest, ACubemapArrayTooLargeForTheSliceCountIsReportedAndKeepsWholeCubes)
    {
        struct Case
        {
            uint16_t m_cubes;
            uint16_t m_slices;
            const char* m_error;
        };
        const Case cases[] = {
            { 10922, 65532, "" },
            { 10923, 65532, "RHI: A cubemap array of 10923 cubes needs more array slices than an image has (65535); it is cut to 10922 cubes" },
            { 65535, 65532, "RHI: A cubemap array of 65535 cubes needs more array slices than an image has (65535); it is cut to 10922 cubes" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_cubes);
            m_trace.Clear();
            const ImageDescriptor cubes = ImageDescriptor::CreateCubemapArray(ImageBindFlags::ShaderRead, 4, c.m_cubes, Format::R8_UNORM);
            EXPECT_EQ(cubes.m_arraySize, c.m_slices);
            EXPECT_EQ(cubes.m_isCubemap, 1u);
            EXPECT_EQ(m_trace.Errors(), *c.m_error ? std::vector<std::string>{ c.m_error } : std::vector<std::string>{});
        }
    }

    // Creators translate their arguments into the full shape: two cubes become 2 x 6 = 12 slices
    // of a 2D image, a volume puts its third extent into the depth, and a 1D array leaves height
    // and depth at 1.
    TEST_F(ResourceDescriptorsTest, ImageCreatorsFillTheirShape)
    {
        const ImageDescriptor cubes = ImageDescriptor::CreateCubemapArray(ImageBindFlags::Color, 64, 2, Format::R8G8B8A8_UNORM);
        EXPECT_EQ(cubes.m_arraySize, 12u);
        EXPECT_EQ(cubes.m_isCubemap, 1u);
        EXPECT_EQ(cubes.m_size, Size(64, 64, 1));
        EXPECT_EQ(cubes.m_dimension, ImageDimension::Image2D);
        EXPECT_EQ(ImageDescriptor::CreateCubemap(ImageBindFlags::Color, 8, Format::R8_UNORM).m_arraySize, 6u);
        const ImageDescriptor volume = ImageDescriptor::Create3D(ImageBindFlags::ShaderReadWrite, 4, 5, 6, Format::R32_FLOAT);
        EXPECT_EQ(volume.m_dimension, ImageDimension::Image3D);
        EXPECT_EQ(volume.m_size, Size(4, 5, 6));
        EXPECT_EQ(volume.m_mipLevels, 1u);
        EXPECT_EQ(volume.m_sharedQueueMask, HardwareQueueClassMask::All);
        const ImageDescriptor line = ImageDescriptor::Create1DArray(ImageBindFlags::ShaderRead, 16, 3, Format::R8_UNORM);
        EXPECT_EQ(line.m_dimension, ImageDimension::Image1D);
        EXPECT_EQ(line.m_size, Size(16, 1, 1));
        EXPECT_EQ(line.m_arraySize, 3u);

        ImageDescriptor other = volume;
        EXPECT_EQ(other.GetHash(5), volume.GetHash(5));
        // A single value deep inside the nested multisample state must alter the hash, because the
        // image round trips below are compared by hash instead of field by field.
        other.m_multisampleState.m_customPositions[15].m_y = 1;
        EXPECT_NE(other.GetHash(5), volume.GetHash(5));

        const ImageSubresourceRange range(ImageDescriptor::Create2DArray(ImageBindFlags::DepthStencil, 8, 8, 4, Format::D24_UNORM_S8_UINT));
        // Slice bounds are inclusive: one mip gives 0 to 0, and four array slices give 0 to 3.
        ImageSubresourceRange expected(0, 0, 0, 3);
        EXPECT_NE(range, expected) << "the aspects come from the format";
        expected.m_aspectFlags = ImageAspectFlags::DepthStencil;
        EXPECT_EQ(range, expected);
        EXPECT_NE(range.GetHash(0), ImageSubresourceRange().GetHash(0));
    }

    // The owner index is optional, so "no owner" and owner 0 must hash differently; treating an
    // empty index as 0 would make a and b collide. The shared queue mask takes part in the hash as
    // well.
    TEST_F(ResourceDescriptorsTest, BufferHashesTellAnEmptyOwnerFromASetOne)
    {
        BufferDescriptor a(BufferBindFlags::ShaderRead | BufferBindFlags::CopyWrite, 4096);
        BufferDescriptor b = a;
        EXPECT_EQ(a.GetHash(0), b.GetHash(0));
        b.m_ownerDeviceIndex = 0;
        EXPECT_NE(a.GetHash(0), b.GetHash(0));
        BufferDescriptor c = b;
        c.m_ownerDeviceIndex = 1;
        EXPECT_NE(b.GetHash(0), c.GetHash(0));
        BufferDescriptor d = a;
        d.m_sharedQueueMask = HardwareQueueClassMask::Graphics;
        EXPECT_NE(a.GetHash(0), d.GetHash(0));
    }

    // Usage and access together select the flags, and a pair that does not apply to a kind of
    // resource gives None. Shader follows the access, with Unknown giving None. Copy works in one
    // direction at a time: Read gives CopyRead, ReadWrite gives None for buffers and images alike.
    TEST_F(ResourceDescriptorsTest, BindFlagsForEachUse)
    {
        using U = ScopeAttachmentUsage;
        using A = ScopeAttachmentAccess;
        struct Case
        {
            U m_usage;
            A m_access;
            BufferBindFlags m_buffer;
            ImageBindFlags m_image;
        };
        const Case cases[] = {
            { U::RenderTarget, A::Write, BufferBindFlags::None, ImageBindFlags::Color },
            { U::DepthStencil, A::Read, BufferBindFlags::None, ImageBindFlags::DepthStencil },
            { U::Shader, A::Write, BufferBindFlags::ShaderWrite, ImageBindFlags::ShaderWrite },
            { U::Shader, A::ReadWrite, BufferBindFlags::ShaderReadWrite, ImageBindFlags::ShaderReadWrite },
            { U::Shader, A::Unknown, BufferBindFlags::None, ImageBindFlags::None },
            { U::Copy, A::Read, BufferBindFlags::CopyRead, ImageBindFlags::CopyRead },
            { U::Copy, A::ReadWrite, BufferBindFlags::None, ImageBindFlags::None },
            { U::Resolve, A::Read, BufferBindFlags::None, static_cast<ImageBindFlags>(68) },
            { U::Predication, A::Read, BufferBindFlags::Predication, ImageBindFlags::None },
            { U::Indirect, A::Read, BufferBindFlags::Indirect, ImageBindFlags::None },
            { U::InputAssembly, A::Read, BufferBindFlags::InputAssembly, ImageBindFlags::None },
            { U::ShadingRate, A::Read, BufferBindFlags::None, ImageBindFlags::ShadingRate },
            { U::SubpassInput, A::Read, BufferBindFlags::None, ImageBindFlags::None },
            { static_cast<U>(30), A::Read, BufferBindFlags::None, ImageBindFlags::None },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.m_usage)) + "/" + std::to_string(static_cast<int>(c.m_access)));
            EXPECT_EQ(GetBufferBindFlags(c.m_usage, c.m_access), c.m_buffer);
            EXPECT_EQ(GetImageBindFlags(c.m_usage, c.m_access), c.m_image);
        }
    }

    // Pins what saved data depends on: type ids, class versions, and field names in their order.
    // Classes are looked up by a literal id and not through the C++ type, so a changed id fails
    // here too. Changing a stored layout means updating its entry.
    TEST_F(ResourceDescriptorsTest, StoredLayouts)
    {
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{05321516-CDE4-451D-80A2-3D179AB3DB5D}")),
            (ClassLayout{ "BufferDescriptor", 0, { "m_bindFlags", "m_byteCount", "m_alignment", "m_ownerDeviceIndex" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{D1FDAC7B-E9CF-4B2D-B1FB-646D3EE3159C}")),
            (ClassLayout{ "ImageDescriptor", 2, { "BindFlags", "Dimension", "Size", "ArraySize", "MipLevels", "Format", "MultisampleState",
                "SharedQueueMask", "IsCubemap" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{4B32F472-3B82-40AC-967A-BFE69B114C40}")),
            (ClassLayout{ "ImageSubresource", 0, { "m_mipSlice", "m_arraySlice", "m_aspect" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{CD682C5C-1119-4291-84E1-253415F5D390}")),
            (ClassLayout{ "ImageSubresourceRange", 0, { "m_mipSliceMin", "m_mipSliceMax", "m_arraySliceMin", "m_arraySliceMax", "m_aspectFlags" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{076A8345-B6E4-4287-A1B3-4079E1BA3CA9}")),
            (ClassLayout{ "DeviceImageSubresourceLayout", 2, { "m_size", "m_rowCount", "m_bytesPerRow", "m_bytesPerImage", "m_blockElementWidth",
                "m_blockElementHeight", "m_offset" } }));
        // Enums without an id of their own are stored as their 32-bit value.
        EXPECT_EQ(FieldTypeId(VQ::VqTypeInfo<ImageDescriptor>::Uuid(), "Dimension"), VQ::VqTypeInfo<uint32_t>::Uuid());
        EXPECT_EQ(FieldTypeId(VQ::VqTypeInfo<ImageSubresource>::Uuid(), "m_aspect"), VQ::VqTypeInfo<uint32_t>::Uuid());
        EXPECT_EQ(EnumValues(VQ::Uuid::CreateString("{BC151340-958F-4EDA-802F-2F34566D4329}")).back(),
            (std::pair<std::string, VQ::u64>{ "CopyWrite", 64 }));
        EXPECT_EQ(EnumValues(VQ::Uuid::CreateString("{4D596B3F-92E5-4210-A04B-584E38E87822}")).size(), 11u);
        EXPECT_TRUE(m_trace.Reports().empty());
    }

    TEST_F(ResourceDescriptorsTest, DescriptorsSurviveStreamsAndJson)
    {
        ImageDescriptor image = ImageDescriptor::CreateCubemapArray(ImageBindFlags::ShaderRead | ImageBindFlags::CopyWrite, 32, 3, Format::BC7_UNORM_SRGB);
        image.m_mipLevels = 6;
        image.m_multisampleState = MultisampleState(4, 2);
        image.m_sharedQueueMask = HardwareQueueClassMask::Graphics | HardwareQueueClassMask::Copy;
        for (const ImageDescriptor& loaded : RoundTrips(image))
        {
            EXPECT_EQ(loaded.GetHash(0), image.GetHash(0));
        }
        ImageDescriptor fromJson;
        EXPECT_TRUE(LoadJson(StoreJson(image), fromJson));
        EXPECT_EQ(fromJson.GetHash(0), image.GetHash(0));

        BufferDescriptor buffer(BufferBindFlags::Constant, 1 << 20);
        buffer.m_alignment = 256;
        buffer.m_ownerDeviceIndex = 2;
        // Must differ from All, otherwise the check below could not tell a skipped mask from a
        // stored one. Since the mask is part of the hash, the loaded copies are compared by single
        // fields and not by hash.
        buffer.m_sharedQueueMask = HardwareQueueClassMask::Compute;
        for (const BufferDescriptor& loaded : RoundTrips(buffer))
        {
            EXPECT_EQ(loaded.m_ownerDeviceIndex, std::optional<int32_t>(2));
            EXPECT_EQ(loaded.m_alignment, 256u);
            EXPECT_EQ(loaded.m_sharedQueueMask, HardwareQueueClassMask::All) << "the shared queue mask is not stored";
        }

        DeviceImageSubresourceLayout layout = GetImageSubresourceLayout(Size(256, 256, 1), Format::BC1_UNORM);
        // The layout function returned offset 0 in the cases above, so a nonzero offset is set to
        // show that the field is stored.
        layout.m_offset = 96;
        for (const DeviceImageSubresourceLayout& loaded : RoundTrips(layout))
        {
            EXPECT_TRUE(SameLayout(loaded, layout));
        }
    }

    // Fields left out of stored text keep their default value: ArraySize and SharedQueueMask are
    // missing here, yet the hash equals that of an image from Create3D. Bind flags and dimension
    // are read as numbers, with 5 for ShaderRead plus Color, while the format is read by name.
    TEST_F(ResourceDescriptorsTest, LoadsAHandWrittenImageDescriptor)
    {
        ImageDescriptor loaded;
        ASSERT_TRUE(LoadJson(R"({"BindFlags": 5, "Dimension": 3, "Size": {"Width": 16, "Height": 8, "Depth": 4},
            "MipLevels": 3, "Format": "R16G16_FLOAT", "MultisampleState": {"samples": 2}, "IsCubemap": 0})", loaded));
        ImageDescriptor expected = ImageDescriptor::Create3D(ImageBindFlags::ShaderRead | ImageBindFlags::Color, 16, 8, 4, Format::R16G16_FLOAT);
        expected.m_mipLevels = 3;
        expected.m_multisampleState.m_samples = 2;
        EXPECT_EQ(loaded.GetHash(0), expected.GetHash(0));

        // The array slice bounds are absent from the stream, so they stay at the default 0 and
        // 0xFFFF, while the mips become 1 to 4. The aspect value 2 has to arrive as Depth.
        const std::string stream = R"(<ObjectStream version="3">
	<Class name="ImageSubresourceRange" version="0" type="{CD682C5C-1119-4291-84E1-253415F5D390}">
		<Class name="unsigned short" field="m_mipSliceMin" value="1" type="{ECA0B403-C4F8-4B86-95FC-81688D046E40}"/>
		<Class name="unsigned short" field="m_mipSliceMax" value="4" type="{ECA0B403-C4F8-4B86-95FC-81688D046E40}"/>
		<Class name="ImageAspectFlags" field="m_aspectFlags" value="2" type="{7C44319C-696A-4C86-AF31-955391DC7ABB}"/>
	</Class>
</ObjectStream>)";
        ImageSubresourceRange range;
        ASSERT_TRUE(Load(stream, range));
        ImageSubresourceRange expectedRange(1, 4, 0, 0xFFFF);
        expectedRange.m_aspectFlags = ImageAspectFlags::Depth;
        EXPECT_EQ(range, expectedRange);
    }
} // namespace
