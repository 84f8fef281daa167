/*
 * Checks that buffer views, image views, attachment descriptors, scissors and viewports compute
 * the ranges, hashes, null states and stored forms their users rely on. Most tests build a value
 * through a creator or constructor, then compare its fields, or ask it about overlap with a second
 * value, with expected numbers worked out by hand. The fixture registers the reflected classes
 * with m_serialize before each test, and the last test looks up and round-trips them. Reported
 * errors collect in m_trace, which the cubemap and storage tests inspect. Hash checks matter most
 * for copied records and records with a cleared field, because leftover bytes could make equal
 * values hash differently.
 */
#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>
#include <Lumora/RHI.Reflect/ImageSubresource.h>
#include <Lumora/RHI.Reflect/ImageViewDescriptor.h>
#include <Lumora/RHI.Reflect/Scissor.h>
#include <Lumora/RHI.Reflect/UnifiedAttachmentDescriptor.h>
#include <Lumora/RHI.Reflect/Viewport.h>

#include "ReflectedRecordTest.h"

#include <cstring>
#include <limits>

namespace
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;

    class ViewDescriptorsTest : public RhiTest::ReflectedRecordTest
    {
    protected:
        // GoogleTest runs this before each test on a new fixture object, so registrations never
        // carry over from one test to the next. A class newly added to the layout or round-trip
        // checks needs its Reflect call here.
        void SetUp() override
        {
            ReflectFormatEnums(&m_serialize);
            BufferDescriptor::Reflect(&m_serialize);
            ImageDescriptor::Reflect(&m_serialize);
            BufferViewDescriptor::Reflect(&m_serialize);
            ImageViewDescriptor::Reflect(&m_serialize);
            Scissor::Reflect(&m_serialize);
            Viewport::Reflect(&m_serialize);
        }
    };

    TEST_F(ViewDescriptorsTest, BufferViewCreators)
    {
        // Raw views count in 4-byte words and both arguments are bytes, each rounded down on its
        // own: offset 10 / 4 gives 2 and length 30 / 4 gives 7.
        const BufferViewDescriptor raw = BufferViewDescriptor::CreateRaw(10, 30);
        EXPECT_EQ(raw.m_elementOffset, 2u);
        EXPECT_EQ(raw.m_elementCount, 7u);
        EXPECT_EQ(raw.m_elementSize, 4u);
        EXPECT_EQ(raw.m_elementFormat, Format::R32_UINT);
        // The byte count is divided into 16-byte elements and the remainder is dropped: 100 / 16
        // gives 6.
        const BufferViewDescriptor tlas = BufferViewDescriptor::CreateRayTracingTLAS(100);
        EXPECT_EQ(tlas.m_elementCount, 6u);
        EXPECT_EQ(tlas.m_elementSize, 16u);
        const BufferViewDescriptor typed = BufferViewDescriptor::CreateTyped(3, 9, Format::R16G16B16A16_FLOAT);
        // The element size of a typed view follows from its format: four channels of 16 bits make
        // 8 bytes.
        EXPECT_EQ(typed.m_elementSize, 8u);
        EXPECT_EQ(typed.m_elementFormat, Format::R16G16B16A16_FLOAT);
        // A structured view carries its stride instead of a format, so the format stays Unknown.
        EXPECT_EQ(BufferViewDescriptor::CreateStructured(1, 2, 48).m_elementFormat, Format::Unknown);
    }

    TEST_F(ViewDescriptorsTest, BufferViewsCompareHashAndOverlap)
    {
        BufferViewDescriptor a = BufferViewDescriptor::CreateStructured(0, 4, 16);
        BufferViewDescriptor b = BufferViewDescriptor::CreateStructured(0, 4, 16);
        EXPECT_EQ(a, b);
        EXPECT_EQ(a.GetHash(9), b.GetHash(9));
        // The flag does not change which bytes are viewed, yet it takes part in both equality and
        // the hash, so two views differing only here are distinct as keys.
        b.m_ignoreFrameAttachmentValidation = true;
        EXPECT_NE(a, b);
        EXPECT_NE(a.GetHash(9), b.GetHash(9));
        // Copies keep the trailing bytes zero, so copies hash alike.
        BufferViewDescriptor copy;
        copy = a;
        unsigned char bytes[sizeof(BufferViewDescriptor)];
        std::memcpy(bytes, &copy, sizeof bytes);
        // ORing the three bytes lets one check catch a stray bit in any of them. The indices are
        // tied to the present record layout, so a member added or resized in the descriptor means
        // choosing them again.
        EXPECT_EQ(bytes[21] | bytes[22] | bytes[23], 0);
        EXPECT_EQ(copy.GetHash(0), a.GetHash(0));

        // View a covers bytes 0 to 64, end excluded. Elements 3 and 4 of the other view cover 48
        // to 80, so they share 48 to 64.
        EXPECT_TRUE(a.OverlapsSubResource(BufferViewDescriptor::CreateStructured(3, 2, 16)));
        // This view starts at byte 64, exactly where a ends. Ranges that only touch do not
        // overlap.
        EXPECT_FALSE(a.OverlapsSubResource(BufferViewDescriptor::CreateStructured(4, 4, 16)));
        // Overlap is decided in bytes, not elements, so views of different strides can be
        // compared: 64 to 128 against the raw word at 124 to 128.
        EXPECT_TRUE(BufferViewDescriptor::CreateStructured(4, 4, 16).OverlapsSubResource(BufferViewDescriptor::CreateRaw(124, 4)));

        // Byte positions past 4 GiB (large buffers) must not wrap: neither a spurious overlap at the start of the
        // buffer nor a missed one where a range ends past 2^32. An empty view overlaps nothing.
        struct Case
        {
            BufferViewDescriptor m_a;
            BufferViewDescriptor m_b;
            bool m_overlap;
        };
        // The first row starts at 2^26 * 64 = 2^32, which 32-bit arithmetic would turn into 0 and
        // so into a false hit. In the second, a runs from 0xFFFFFF00 to 0x100000100, and its end
        // would wrap to 0x100. In the seventh, 0xFFFFFFFF * 0xFFFFFFFF plus three more elements
        // ends at 2^64 + 2^32 - 2, so even a 64-bit end wraps and would land below the start.
        const Case cases[] = {
            { BufferViewDescriptor::CreateStructured(1u << 26, 16, 64), BufferViewDescriptor::CreateStructured(0, 16, 64), false },
            { BufferViewDescriptor::CreateStructured(0xFFFFFF0u, 32, 16), BufferViewDescriptor::CreateStructured(0xFFFFFF8u, 8, 16), true },
            { BufferViewDescriptor::CreateStructured(0xFFFFFF0u, 32, 16), BufferViewDescriptor::CreateStructured(0x10000008u, 1, 16), true },
            { BufferViewDescriptor::CreateStructured(0, 0, 16), BufferViewDescriptor::CreateStructured(3, 2, 16), false },
            { BufferViewDescriptor::CreateStructured(0xFFFFFFFFu, 1, 0xFFFFFFFFu), BufferViewDescriptor::CreateStructured(0, 1, 1), false },
            // Ends past 2^64 bytes: every field at its largest still names a range, which overlaps itself and any
            // range it shares a byte with.
            { BufferViewDescriptor::CreateStructured(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu),
                BufferViewDescriptor::CreateStructured(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), true },
            { BufferViewDescriptor::CreateStructured(0xFFFFFFFFu, 3, 0xFFFFFFFFu), BufferViewDescriptor::CreateStructured(0xFFFFFFFFu, 1, 0xFFFFFFFFu),
                true },
            { BufferViewDescriptor::CreateStructured(0xFFFFFFFFu, 3, 0xFFFFFFFFu), BufferViewDescriptor::CreateStructured(0, 1, 0x10000000u), false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.m_a.OverlapsSubResource(c.m_b), c.m_overlap) << c.m_a.m_elementOffset << " " << c.m_b.m_elementOffset;
            // Overlap has to be symmetric. Asking both ways also puts the large or empty view on
            // each side of the comparison.
            EXPECT_EQ(c.m_b.OverlapsSubResource(c.m_a), c.m_overlap) << c.m_a.m_elementOffset << " " << c.m_b.m_elementOffset;
        }
    }

    TEST_F(ViewDescriptorsTest, ImageViewCreatorsSelectSlices)
    {
        const ImageViewDescriptor cubes = ImageViewDescriptor::CreateCubemap(Format::R8G8B8A8_UNORM, 0, 3, 1, 2);
        // Cube indices become slice indices by a factor of six: cube 1 gives slice 6 and cube 2
        // gives 12.
        EXPECT_EQ(cubes.m_arraySliceMin, 6u);
        EXPECT_EQ(cubes.m_arraySliceMax, 12u);
        EXPECT_EQ(cubes.m_isCubemap, 1u);
        // A cubemap view does not narrow the depth slices, so their upper bound stays at the open
        // value 0xFFFF.
        EXPECT_EQ(cubes.m_depthSliceMax, 0xFFFFu);
        const ImageViewDescriptor face = ImageViewDescriptor::CreateCubemapFace(Format::Unknown, 1, 1, 4);
        // A face view names one slice, so the minimum and maximum are equal.
        EXPECT_EQ(face.m_arraySliceMin, 4u);
        EXPECT_EQ(face.m_arraySliceMax, 4u);
        const ImageViewDescriptor volume = ImageViewDescriptor::Create3D(Format::R32_FLOAT, 0, 0, 2, 5);
        EXPECT_EQ(volume.m_depthSliceMin, 2u);
        EXPECT_EQ(volume.m_depthSliceMax, 5u);
        // A 3D view narrows depth only. The array slices keep their open upper bound, the mirror
        // image of the cubemap case above.
        EXPECT_EQ(volume.m_arraySliceMax, 0xFFFFu);
        EXPECT_EQ(volume.m_aspectFlags, ImageAspectFlags::All);
        EXPECT_EQ(volume.m_overrideBindFlags, ImageBindFlags::None);
        EXPECT_EQ(volume.m_isArray, 0u);
        EXPECT_EQ(ImageViewDescriptor::CreateCubemap().m_overrideFormat, Format::Unknown);

        // A range built from a view takes over its mip and array slice bounds in the same order as
        // the four-number constructor.
        const ImageSubresourceRange range(ImageViewDescriptor::Create(Format::Unknown, 1, 2, 3, 4));
        EXPECT_EQ(range, ImageSubresourceRange(1, 2, 3, 4));
    }

    TEST_F(ViewDescriptorsTest, ACubemapViewPastTheSliceCountIsReportedAndKeepsWholeCubes)
    {
        struct Case
        {
            uint16_t m_cubeMin, m_cubeMax;
            uint16_t m_sliceMin, m_sliceMax;
            const char* m_error;
        };
        // Slice indices are 16 bits wide. Cube 10922 gives 10922 * 6 = 65532, the largest multiple
        // of six that fits, while 10923 * 6 = 65538 would wrap to 2. The last row shows that the
        // minimum is cut as well as the maximum, and the messages quote the cubes as requested,
        // not as cut.
        const Case cases[] = {
            { 10921, 10922, 65526, 65532, "" },
            { 1, 10923, 6, 65532, "RHI: A cubemap view of cubes 1 to 10923 names more array slices than an image has (65535); it is cut to cube 10922" },
            { 10923, 65535, 65532, 65532,
                "RHI: A cubemap view of cubes 10923 to 65535 names more array slices than an image has (65535); it is cut to cube 10922" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_cubeMax);
            // Without this, errors reported for an earlier row would still be in the list compared
            // below.
            m_trace.Clear();
            const ImageViewDescriptor view = ImageViewDescriptor::CreateCubemap(Format::R8_UNORM, 0, 0, c.m_cubeMin, c.m_cubeMax);
            EXPECT_EQ(view.m_arraySliceMin, c.m_sliceMin);
            EXPECT_EQ(view.m_arraySliceMax, c.m_sliceMax);
            EXPECT_EQ(view.m_isCubemap, 1u);
            // Comparing the whole list demands exactly one report for a cut view and none
            // otherwise. An empty m_error marks a row that must stay silent.
            EXPECT_EQ(m_trace.Errors(), *c.m_error ? std::vector<std::string>{ c.m_error } : std::vector<std::string>{});
        }
    }

    TEST_F(ViewDescriptorsTest, ImageViewsCompareAndOverlap)
    {
        ImageViewDescriptor a = ImageViewDescriptor::Create(Format::Unknown, 0, 3, 2, 5);
        ImageViewDescriptor b = ImageViewDescriptor::Create(Format::R8_UNORM, 3, 3, 5, 9);
        // Image bounds include their last index, unlike the byte ranges of buffer views: mips 0 to
        // 3 and 3 to 3 share mip 3, and slices 2 to 5 and 5 to 9 share slice 5.
        EXPECT_TRUE(a.OverlapsSubResource(b));
        a.m_aspectFlags = ImageAspectFlags::Depth;
        b.m_aspectFlags = ImageAspectFlags::Color;
        // Mips and slices still meet here, but depth and color are separate aspects, and a shared
        // aspect is needed too.
        EXPECT_FALSE(a.OverlapsSubResource(b));
        // The slices are identical, but mips 4 to 5 begin after a's last mip, 3. One disjoint
        // dimension is enough to rule out overlap.
        EXPECT_FALSE(a.OverlapsSubResource(ImageViewDescriptor::Create(Format::Unknown, 4, 5, 2, 5)));

        ImageViewDescriptor c = ImageViewDescriptor::Create(Format::R8_UNORM, 0, 3, 2, 5);
        c.m_aspectFlags = ImageAspectFlags::Depth;
        // IsSameSubResource looks at which part of the image is named and ignores the format,
        // whereas equality and the hash also count the format.
        EXPECT_TRUE(a.IsSameSubResource(c));
        EXPECT_NE(a, c) << "the formats differ";
        EXPECT_NE(a.GetHash(0), c.GetHash(0));
        c.m_overrideFormat = Format::Unknown;
        EXPECT_EQ(a, c);
        EXPECT_EQ(a.GetHash(0), c.GetHash(0));
        // Depth slices belong to the identity of a subresource, so changing only this bound
        // separates the two views.
        c.m_depthSliceMax = 1;
        EXPECT_FALSE(a.IsSameSubResource(c));
    }

    TEST_F(ViewDescriptorsTest, UnifiedAttachmentsHashTheirWholeRecord)
    {
        const ImageDescriptor image = ImageDescriptor::Create2D(ImageBindFlags::Color, 64, 32, Format::R8G8B8A8_UNORM);
        const UnifiedAttachmentDescriptor a(image);
        const UnifiedAttachmentDescriptor b(image);
        EXPECT_EQ(a.m_type, AttachmentType::Image);
        // With no view passed, the attachment holds a default-constructed one. The buffer
        // constructor below does the same.
        EXPECT_EQ(a.m_imageViewDescriptor, ImageViewDescriptor());
        EXPECT_EQ(a.GetHash(0), b.GetHash(0));
        UnifiedAttachmentDescriptor copy;
        EXPECT_EQ(copy.m_type, AttachmentType::Uninitialized);
        // Assigning over a record of type Uninitialized must leave no old bytes behind, since the
        // hash covers the entire record and the copy has to match its source.
        copy = a;
        EXPECT_EQ(copy.GetHash(0), a.GetHash(0));

        const BufferDescriptor buffer(BufferBindFlags::ShaderReadWrite, 512);
        const UnifiedAttachmentDescriptor c(buffer);
        EXPECT_EQ(c.m_type, AttachmentType::Buffer);
        EXPECT_EQ(c.m_bufferViewDescriptor, BufferViewDescriptor());
        EXPECT_EQ(c.m_bufferDescriptor.m_byteCount, 512u);
        const UnifiedAttachmentDescriptor d(buffer, BufferViewDescriptor::CreateRaw(0, 512));
        // Both attachments use the same buffer descriptor, so the difference can come only from
        // the view: a default one against an explicit raw one.
        EXPECT_NE(c.GetHash(0), d.GetHash(0));
        EXPECT_NE(c.GetHash(0), a.GetHash(0));
    }

    // Equal buffer descriptors give equal attachment hashes whatever their owner index held before it was cleared:
    // the record's bytes are hashed, and an empty owner index keeps the bytes of its last value.
    TEST_F(ViewDescriptorsTest, EqualBufferDescriptorsGiveEqualAttachmentHashes)
    {
        const BufferDescriptor fresh(BufferBindFlags::ShaderReadWrite, 512);
        BufferDescriptor cleared = fresh;
        cleared.m_ownerDeviceIndex = 3;
        cleared.m_ownerDeviceIndex.reset();
        // This is the premise of the test. If the two descriptors already hashed differently,
        // comparing their attachments would prove nothing, so the test stops here.
        ASSERT_EQ(cleared.GetHash(0), fresh.GetHash(0));
        EXPECT_EQ(UnifiedAttachmentDescriptor(cleared).GetHash(0), UnifiedAttachmentDescriptor(fresh).GetHash(0));
        // The constructor that takes a view is a separate path into the record, so it is checked
        // for leftover owner bytes as well.
        EXPECT_EQ(UnifiedAttachmentDescriptor(cleared, BufferViewDescriptor::CreateRaw(0, 512)).GetHash(0),
            UnifiedAttachmentDescriptor(fresh, BufferViewDescriptor::CreateRaw(0, 512)).GetHash(0));

        // A set owner index still counts.
        BufferDescriptor owned = fresh;
        owned.m_ownerDeviceIndex = 1;
        EXPECT_NE(UnifiedAttachmentDescriptor(owned).GetHash(0), UnifiedAttachmentDescriptor(fresh).GetHash(0));
    }

    TEST_F(ViewDescriptorsTest, ScissorsAndViewports)
    {
        EXPECT_TRUE(Scissor::CreateNull().IsNull());
        EXPECT_FALSE(Scissor().IsNull());
        // A scissor with equal minimum and maximum is empty but not null. Viewports differ: one
        // with no extent counts as null.
        EXPECT_FALSE(Scissor(5, 5, 5, 5).IsNull());
        // The factors are in the order min x, min y, max x, max y and are applied to the extent,
        // then added to the old minimum: x is 10 + 0.5 * 100 = 60 and y is 20 + 0.5 * 200 = 120. A
        // factor of 1 gives back the old maximum.
        const Scissor scaled = Scissor(10, 20, 110, 220).GetScaled(0.5f, 0.5f, 1, 1);
        EXPECT_EQ(scaled.m_minX, 60);
        EXPECT_EQ(scaled.m_minY, 120);
        EXPECT_EQ(scaled.m_maxX, 110);
        EXPECT_EQ(scaled.m_maxY, 220);
        EXPECT_EQ(Scissor(0, 0, 10, 10).GetScaled(0.25f, 0.33f, 0.99f, 1).m_minY, 3) << "truncated toward zero";
        // Scaled edges past the 32-bit range saturate instead of taking an undefined value, and a NaN factor
        // (a zero-sized source rectangle divided out, say) gives the null scissor rather than an arbitrary one.
        const Scissor wide = Scissor(0, -(1 << 30), 1 << 30, 0).GetScaled(-4.0f, -4.0f, 4.0f, 4.0f);
        EXPECT_EQ(wide.m_minX, std::numeric_limits<int32_t>::min());
        EXPECT_EQ(wide.m_maxX, std::numeric_limits<int32_t>::max());
        EXPECT_EQ(wide.m_minY, std::numeric_limits<int32_t>::min());
        EXPECT_EQ(wide.m_maxY, std::numeric_limits<int32_t>::max());
        // One NaN factor is enough to make the result null, whether it belongs to the first edge
        // or, as in the next check, the last.
        EXPECT_TRUE(Scissor(0, 0, 10, 10).GetScaled(std::numeric_limits<float>::quiet_NaN(), 0, 1, 1).IsNull());
        EXPECT_TRUE(Scissor(0, 0, 10, 10).GetScaled(0, 0, 1, std::numeric_limits<float>::quiet_NaN()).IsNull());

        EXPECT_TRUE(Viewport().IsNull());
        EXPECT_TRUE(Viewport::CreateNull().IsNull());
        const Viewport screen(0, 1920, 0, 1080);
        EXPECT_FALSE(screen.IsNull());
        // Viewport factors come in min and max pairs for x, y and z, unlike the scissor order.
        // Here x takes 0.5 to 1 of 1920, giving 960 to 1920, and y takes 0 to 0.5 of 1080, giving
        // 0 to 540.
        const Viewport half = screen.GetScaled(0.5f, 1, 0, 0.5f, 0, 1);
        EXPECT_EQ(half.m_minX, 960.0f);
        EXPECT_EQ(half.m_maxX, 1920.0f);
        EXPECT_EQ(half.m_minY, 0.0f);
        EXPECT_EQ(half.m_maxY, 540.0f);
        EXPECT_EQ(half.m_minZ, 0.0f);
        EXPECT_EQ(half.m_maxZ, 1.0f);
        // Width and height are valid here, but a depth range of no length alone makes the viewport
        // null.
        EXPECT_TRUE(Viewport(0, 1, 0, 1, 0.5f, 0.5f).IsNull());
    }

    // Pass data and callers give viewports as they have them, and a pass sets a viewport that is not null on the
    // back end: an edge that is no finite number makes no range, as an empty one does not.
    TEST_F(ViewDescriptorsTest, ViewportsWithAnEdgeOfNoFiniteNumberAreNull)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // Each of the six edges is spoiled in turn with three values, 18 viewports in all.
        // Ordering alone cannot decide these: a range from 0 to infinity still has its maximum
        // above its minimum, and comparisons with NaN are false.
        for (int edge = 0; edge < 6; ++edge)
        {
            for (const float bad : { nan, inf, -inf })
            {
                // The array is rebuilt on each pass, so exactly one edge is bad and the other five
                // form a valid viewport.
                float edges[6] = { 0, 1920, 0, 1080, 0, 1 };
                edges[edge] = bad;
                const Viewport viewport(edges[0], edges[1], edges[2], edges[3], edges[4], edges[5]);
                EXPECT_TRUE(viewport.IsNull()) << "edge " << edge << " = " << bad;
            }
        }
        // A NaN can also arrive through scaling, and the scaled result must be null like one
        // constructed that way.
        EXPECT_TRUE(Viewport(0, 1920, 0, 1080).GetScaled(0, nan, 0, 1, 0, 1).IsNull());
        EXPECT_FALSE(Viewport(-1e30f, 1e30f, 0, 1080).IsNull()) << "large finite edges still make a range";
    }

    TEST_F(ViewDescriptorsTest, StoredLayoutsAndRoundTrips)
    {
        // Each class is looked up by its type id and compared with its stored name, number and
        // field names. Changing one of these in a Reflect function fails here, which signals a
        // change to the stored form.
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{AC5C4601-1824-434F-B070-B4A48DBDB437}")),
            (ClassLayout{ "BufferViewDescriptor", 1, { "m_elementOffset", "m_elementCount", "m_elementSize", "m_elementFormat",
                "m_ignoreFrameAttachmentValidation" } }));
        // The stored names here differ from the member names, and the depth slice bounds are not
        // among them.
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{7DC08A6E-5A1D-4730-B1FA-3A6E11BB7178}")),
            (ClassLayout{ "ImageViewDescriptor", 1, { "MipSliceMin", "MipSliceMax", "ArraySliceMin", "ArraySliceMax", "OverrideFormat",
                "OverrideBindFlags", "IsCubemap", "AspectFlags", "IsArray" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{A0D8D250-59DB-4940-93B4-92C0FA6911CC}")),
            (ClassLayout{ "Scissor", 1, { "m_minX", "m_minY", "m_maxX", "m_maxY" } }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{69160593-B7C3-4E94-A397-CC0A34567698}")),
            (ClassLayout{ "Viewport", 1, { "m_minX", "m_maxX", "m_minY", "m_maxY", "m_minZ", "m_maxZ" } }));

        // The view gives values other than the defaults to the flags and ranges that are stored.
        // It leaves the depth slices alone, as they are not part of the stored layout.
        ImageViewDescriptor view = ImageViewDescriptor::CreateCubemap(Format::BC3_UNORM, 1, 4, 0, 1);
        view.m_overrideBindFlags = ImageBindFlags::ShaderRead;
        view.m_aspectFlags = ImageAspectFlags::Color;
        view.m_isArray = 1;
        for (const ImageViewDescriptor& loaded : RoundTrips(view))
        {
            EXPECT_EQ(loaded, view);
        }
        BufferViewDescriptor bufferView = BufferViewDescriptor::CreateTyped(4, 8, Format::R32G32_FLOAT);
        bufferView.m_ignoreFrameAttachmentValidation = true;
        for (const BufferViewDescriptor& loaded : RoundTrips(bufferView))
        {
            EXPECT_EQ(loaded, bufferView);
            // Equality does not look at padding, so the hash is compared too: a loaded record must
            // be as usable for lookup as the one it came from.
            EXPECT_EQ(loaded.GetHash(0), bufferView.GetHash(0));
        }
        Scissor scissor;
        // Only two of the four fields are given. The others must keep what the default constructor
        // set, as m_maxX shows below.
        EXPECT_TRUE(LoadJson(R"({"m_minX": -4, "m_maxY": 300})", scissor));
        EXPECT_EQ(scissor.m_minX, -4);
        EXPECT_EQ(scissor.m_maxY, 300);
        EXPECT_EQ(scissor.m_maxX, Scissor::DefaultScissorMax);
        Viewport viewport;
        EXPECT_TRUE(LoadJson(StoreJson(Viewport(1, 2, 3, 4, 0.25f, 0.75f)), viewport));
        // The constructor takes min and max in pairs, so 4 is m_maxY. The values checked have
        // exact binary forms, so exact comparison after passing through text is justified.
        EXPECT_EQ(viewport.m_maxY, 4.0f);
        EXPECT_EQ(viewport.m_minZ, 0.25f);
        // Comes last so that it covers every lookup, load and store above, including the JSON with
        // fields left out.
        EXPECT_TRUE(m_trace.Reports().empty());
    }
} // namespace
