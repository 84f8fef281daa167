/*
 * Checks chains of image mips, whose sub-images lie one after another in one block of data, with
 * views that point into it. A creator is driven as Begin, then BeginMip, AddSubImage for each
 * slice and EndMip for each mip, then End. Sub-images are numbered mip by mip, index = mip ×
 * slices + slice, and the helper fills each with its index + 1 so that a wrong view shows by its
 * value. Other tests break the declared counts, the order of steps or the saved text, and expect
 * errors or empty views. Chains that End accepts are also loaded back through the handler.
 */
#include <Tests/RPI/ProductAssetFixture.h>

#include <Lumora/RPI.Reflect/Image/ImageMipChainAssetCreator.h>

#include <algorithm>
#include <cstring>

namespace RpiTest
{
    namespace
    {
        //! A layout of the width whose one row holds all of a sub-image's bytes.
        VQ::RHI::DeviceImageSubresourceLayout Layout(uint32_t width, uint32_t byteCount = 4)
        {
            // With a single row, the bytes per row and the bytes per image are the same number, so
            // one argument sets the claim that is compared with the size of each slice.
            return VQ::RHI::DeviceImageSubresourceLayout(VQ::RHI::Size(width, width, 1), 1, byteCount, byteCount, 1, 1, 0);
        }

        //! A chain of mips × slices sub-images whose bytes are all the sub-image's index + 1, of byteCount bytes each.
        Asset<ImageMipChainAsset> BuildChain(const AssetId& id, uint16_t mips, uint16_t slices, std::size_t byteCount = 4)
        {
            // Follows the complete order of calls for a well-formed chain. A caller that wants a
            // broken one has to drive the creator itself or edit the saved text.
            ImageMipChainAssetCreator creator;
            creator.Begin(id, mips, slices);
            // An 8-bit counter keeps the fill values distinct for up to 255 sub-images, far more
            // than these tests ask for.
            uint8_t index = 0;
            for (uint16_t mip = 0; mip < mips; ++mip)
            {
                // The width halves with each mip: 8, 4, 2. From the fifth mip on the shift would
                // give a width of 0.
                creator.BeginMip(Layout(8u >> mip, static_cast<uint32_t>(byteCount)));
                for (uint16_t slice = 0; slice < slices; ++slice)
                {
                    // The index is raised before use, so the first sub-image is filled with 1 and
                    // none with 0. The vector ends with each pass, so the creator must have copied
                    // the bytes by then.
                    const std::vector<uint8_t> bytes(byteCount, ++index);
                    creator.AddSubImage(bytes.data(), bytes.size());
                }
                creator.EndMip();
            }
            Asset<ImageMipChainAsset> result;
            // An EXPECT and not an ASSERT, because the fatal form returns without a value and
            // cannot be used in a function that returns one.
            EXPECT_TRUE(creator.End(result));
            return result;
        }
    } // namespace

    using ImageMipChainAssetTest = ProductAssetTest;

    TEST_F(ImageMipChainAssetTest, ACreatorPacksSubImagesMipMajorAndHandsOutAReadyChain)
    {
        const AssetId id(VQ::Uuid::CreateName("chain"), 1);
        const Asset<ImageMipChainAsset> chain = BuildChain(id, 2, 3);
        ASSERT_TRUE(chain);
        EXPECT_EQ(chain.GetId(), id);
        EXPECT_TRUE(chain->IsReady());
        // 2 mips × 3 slices × 4 bytes.
        EXPECT_EQ(chain->GetImageDataSize(), 24u);
        EXPECT_EQ(chain->GetSubImageCount(), 6u);
        ASSERT_EQ(chain->GetMipSlices().size(), 2u);
        EXPECT_EQ(chain->GetMipSlices()[1].m_subresources.size(), 3u);
        EXPECT_EQ(chain->GetMipSlices()[1].m_subresourceLayout.m_size.m_width, 4u);
        // Sub-image (mip 1, slice 2) is index 5, the sixth one added.
        const std::span<const uint8_t> data = chain->GetSubImageData(1, 2);
        ASSERT_EQ(data.size(), 4u);
        EXPECT_EQ(data[0], 6);
        // The slice descriptor and the accessor must lead to the same address, not merely to equal
        // bytes.
        EXPECT_EQ(chain->GetMipSlices()[1].m_subresources[2].m_data, data.data());
        // The manager holds the built asset under its id.
        EXPECT_EQ(VQ::Data::AssetManager::Instance().FindAsset(id, VQ::Data::AssetLoadBehavior::Default).GetData(), chain.GetData());
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // The creator declares 2 mips of 3 slices, and each case departs from that in one count. An
    // extra slice or mip is caught at the step that adds it, while a missing one shows only when
    // the mip or the chain is closed.
    TEST_F(ImageMipChainAssetTest, BuildErrorsAreCountedOnceAndEndFails)
    {
        struct Case
        {
            const char* m_name;
            int m_slicesInFirstMip; // sub-images added to the first mip before EndMip
            int m_mipsBuilt;
            const char* m_error;
        };
        const Case cases[] = {
            { "one slice too many", 4, 2, "Exceeded the 3 array slices declared in Begin()." },
            { "a slice missing", 2, 2, "Expected 3 sub-images in mip, but got 2." },
            { "a mip missing", 3, 1, "The number of completed mip levels (1) does not match the number of declared mip levels (2)." },
            { "a mip too many", 3, 3, "Reached the maximum number of declared mip levels." },
        };
        // The content plays no part in these cases, only the number of steps.
        const uint8_t bytes[4] = {};
        for (const Case& c : cases)
        {
            m_trace.Clear();
            ImageMipChainAssetCreator creator;
            creator.Begin(AssetId(VQ::Uuid::CreateName(c.m_name), 0), 2, 3);
            for (int mip = 0; mip < c.m_mipsBuilt; ++mip)
            {
                creator.BeginMip(Layout(4));
                // Only the first mip departs from the declared 3 slices; later ones are complete,
                // so that a case has a single cause of failure.
                for (int slice = 0; slice < (mip == 0 ? c.m_slicesInFirstMip : 3); ++slice)
                {
                    creator.AddSubImage(bytes, sizeof(bytes));
                }
                creator.EndMip();
            }
            Asset<ImageMipChainAsset> result;
            EXPECT_FALSE(creator.End(result)) << c.m_name;
            EXPECT_FALSE(result) << c.m_name;
            EXPECT_EQ(Count("error", c.m_error), 1u) << c.m_name;
            // Every step after the first error is refused, and the refusal is announced once.
            EXPECT_LE(Count("error", "Cannot continue building ImageMipChainAsset because 1 error(s) reported"), 1u) << c.m_name;
        }
    }

    // Ties the creator to the handler: a slice may hold more than its layout claims, but not less,
    // since reading by the layout would then run past its end. The check is made in End, so that a
    // chain which could not be loaded is never handed out.
    TEST_F(ImageMipChainAssetTest, ACreatorHandsOutOnlyChainsItsHandlerLoadsBack)
    {
        // The second slice of a mip whose layout claims 8 bytes per image; the first always holds 8.
        struct Case
        {
            const char* m_name;
            std::size_t m_secondSliceBytes;
            bool m_built;
        };
        const Case cases[] = {
            { "slices as large as their layout", 8, true },
            { "a slice larger than its layout", 12, true },
            { "a slice shorter than its layout", 4, false },
        };
        ImageMipChainAssetHandler handler;
        const uint8_t bytes[12] = {};
        for (const Case& c : cases)
        {
            m_trace.Clear();
            ImageMipChainAssetCreator creator;
            creator.Begin(AssetId(VQ::Uuid::CreateName(c.m_name), 0), 1, 2);
            // The layout belongs to the mip and is shared by both of its slices, so it claims 8
            // bytes for the second one too, whatever size that has.
            creator.BeginMip(Layout(2, 8));
            creator.AddSubImage(bytes, 8);
            creator.AddSubImage(bytes, c.m_secondSliceBytes);
            creator.EndMip();
            Asset<ImageMipChainAsset> result;
            // Fatal, because the code below uses the result of each case that is expected to
            // build.
            ASSERT_EQ(creator.End(result), c.m_built) << c.m_name;
            if (!c.m_built)
            {
                EXPECT_FALSE(result) << c.m_name;
                EXPECT_EQ(Count("error", "The mip chain cannot be streamed: the layout of mip 0 claims 8 bytes, but the slice of array slice 1 holds 4."), 1u) << c.m_name << ::testing::PrintToString(m_trace.Errors());
                continue;
            }
            Asset<ImageMipChainAsset> loaded(new ImageMipChainAsset(), VQ::Data::AssetLoadBehavior::Default);
            EXPECT_EQ(Load(handler, *loaded.Get(), Save(handler, *result.Get())), VQ::Data::AssetHandler::LoadResult::LoadComplete) << c.m_name;
            // The larger slice comes back with all of its 12 bytes and is not cut to the 8 its
            // layout claims.
            EXPECT_EQ(loaded->GetSubImageData(0, 1).size(), c.m_secondSliceBytes) << c.m_name;
            EXPECT_TRUE(m_trace.Errors().empty()) << c.m_name << ::testing::PrintToString(m_trace.Errors());
        }
    }

    TEST_F(ImageMipChainAssetTest, MoreSubImagesThanASixteenBitIndexHoldsAreRefusedInBegin)
    {
        // 2 × 40000 sub-images: the index of the next sub-image and the mips' start indices are 16-bit.
        const uint16_t mips = 2;
        // 2 × 40000 = 80000 is beyond 65535 although each factor fits 16 bits. A 16-bit index
        // would wrap to 80000 - 65536 = 14464 and name earlier sub-images.
        const uint16_t slices = 40000;
        const uint8_t byte = 1;
        ImageMipChainAssetCreator creator;
        creator.Begin(AssetId(VQ::Uuid::CreateName("too many sub-images"), 0), mips, slices);
        // All the steps are still run after the refused Begin, as by a caller that looks only at
        // End; none of them may bring the build back to life.
        for (uint16_t mip = 0; mip < mips; ++mip)
        {
            creator.BeginMip(Layout(1, 1));
            for (uint16_t slice = 0; slice < slices; ++slice)
            {
                creator.AddSubImage(&byte, 1);
            }
            creator.EndMip();
        }
        Asset<ImageMipChainAsset> result;
        EXPECT_FALSE(creator.End(result));
        EXPECT_FALSE(result);
        // Reported once by its cause, although many thousands of steps follow it.
        EXPECT_EQ(Count("error", "A mip chain holds at most 65535 sub-images, but 80000 were declared."), 1u);
    }

    // Steps out of order are assertions and leave the error count alone, whereas missing data is a
    // reported error that counts against the build.
    TEST_F(ImageMipChainAssetTest, MisusedMipStepsAssertWithoutCountingErrors)
    {
        const uint8_t bytes[4] = {};
        ImageMipChainAssetCreator creator;
        creator.Begin(AssetId(VQ::Uuid::CreateName("misuse"), 0), 1, 1);
        creator.AddSubImage(bytes, sizeof(bytes));
        EXPECT_TRUE(m_trace.HasAssert("BeginMip() was not called"));
        creator.BeginMip(Layout(4));
        // The first mip is still open here, as no EndMip has been called.
        creator.BeginMip(Layout(4));
        EXPECT_TRUE(m_trace.HasAssert("Already building a mip. You must call EndMip() first."));
        creator.AddSubImage(nullptr, 4);
        EXPECT_TRUE(SawError("You must supply a valid data payload."));
        // The two misused steps before it were not counted; the one error is the null payload.
        EXPECT_EQ(creator.GetErrorCount(), 1);
    }

    // The views of a chain are pointers into its own data. Copied as they are, they would still
    // point into the source and dangle once it was released, so both the bytes and the addresses
    // are compared.
    TEST_F(ImageMipChainAssetTest, CopyFromGivesTheSameBytesThroughItsOwnPointers)
    {
        const Asset<ImageMipChainAsset> chain = BuildChain(AssetId(VQ::Uuid::CreateName("source"), 0), 3, 2);
        Asset<ImageMipChainAsset> copy(new ImageMipChainAsset(), VQ::Data::AssetLoadBehavior::Default);
        copy->CopyFrom(*chain.Get());
        ASSERT_EQ(copy->GetSubImageCount(), chain->GetSubImageCount());
        for (uint32_t i = 0; i < chain->GetSubImageCount(); ++i)
        {
            const auto original = chain->GetSubImageData(i);
            const auto copied = copy->GetSubImageData(i);
            ASSERT_EQ(copied.size(), original.size());
            EXPECT_EQ(0, std::memcmp(copied.data(), original.data(), copied.size()));
            EXPECT_NE(copied.data(), original.data());
        }
        // The chain has 3 × 2 = 6 sub-images, so index 6 is the first one past the end: the view
        // is empty and an assertion is raised.
        EXPECT_TRUE(copy->GetSubImageData(6).empty());
        EXPECT_TRUE(m_trace.HasAssert("subImageIndex is out of range"));
    }

    TEST_F(ImageMipChainAssetTest, AMipAndSliceOutsideTheChainNameNoOtherSubImage)
    {
        // 2 mips of 2 slices: a slice past the last one, or a mip whose index times the slice count wraps, would
        // otherwise land on another sub-image of the chain.
        const Asset<ImageMipChainAsset> chain = BuildChain(AssetId(VQ::Uuid::CreateName("bounds"), 0), 2, 2);
        struct Case
        {
            uint32_t m_mip;
            uint32_t m_slice;
        };
        // Taken as mip × 2 + slice, { 0, 2 } would give 2, the first slice of mip 1, and { 0, 3 }
        // would give 3. 0x80000000 × 2 is 2^32, which wraps to 0 in 32 bits and would name the
        // very first sub-image. So mip and slice must be checked before they are combined.
        const Case cases[] = { { 0, 2 }, { 0, 3 }, { 1, 2 }, { 2, 0 }, { 0x80000000u, 0 }, { 0, 0xFFFFFFFFu } };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            EXPECT_TRUE(chain->GetSubImageData(c.m_mip, c.m_slice).empty()) << c.m_mip << ", " << c.m_slice;
            EXPECT_TRUE(m_trace.HasAssert("subImageIndex is out of range")) << c.m_mip << ", " << c.m_slice;
        }
        // Inside the chain each pair still names its own sub-image (bytes are the sub-image's index + 1).
        m_trace.Clear();
        for (uint32_t mip = 0; mip < 2; ++mip)
        {
            for (uint32_t slice = 0; slice < 2; ++slice)
            {
                const std::span<const uint8_t> data = chain->GetSubImageData(mip, slice);
                ASSERT_EQ(data.size(), 4u);
                // Mip 1, slice 1 is index 3 and so filled with 4.
                EXPECT_EQ(data[0], mip * 2 + slice + 1);
            }
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(ImageMipChainAssetTest, TheHandlerLoadsASavedChainAndBuildsItsViews)
    {
        ImageMipChainAssetHandler handler;
        // Five bytes for each sub-image, so that the size differs from the helper's default and
        // offsets run 0, 5, 10 and so on.
        const Asset<ImageMipChainAsset> chain = BuildChain(AssetId(VQ::Uuid::CreateName("saved"), 0), 3, 2, 5);
        const std::vector<VQ::u8> bytes = Save(handler, *chain.Get());

        Asset<ImageMipChainAsset> loaded(new ImageMipChainAsset(), VQ::Data::AssetLoadBehavior::Default);
        EXPECT_EQ(loaded->GetSubImageCount(), 0u);
        ASSERT_EQ(Load(handler, *loaded.Get(), bytes), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        EXPECT_EQ(loaded->GetMipLevelCount(), 3);
        EXPECT_EQ(loaded->GetArraySize(), 2);
        ASSERT_EQ(loaded->GetSubImageCount(), 6u);
        ASSERT_EQ(loaded->GetMipSlices().size(), 3u);
        // The layout is looked up by mip and not by sub-image: mip 2 has the width 8 >> 2 = 2.
        EXPECT_EQ(loaded->GetSubImageLayout(2).m_size.m_width, 2u);
        for (uint32_t i = 0; i < 6; ++i)
        {
            const auto data = loaded->GetSubImageData(i);
            ASSERT_EQ(data.size(), 5u);
            // The last of the five bytes is read, which a view that began too early or ended too
            // soon would not deliver correctly.
            EXPECT_EQ(data[4], i + 1);
        }
    }

    // Starts from one good product and spoils it in a different way for each case. Whatever the
    // cause, the load must fail and leave the asset without sub-images or mip slices, because a
    // view built from a bad offset or count would point outside the data.
    TEST_F(ImageMipChainAssetTest, UnreadableOrInconsistentProductsGiveNoViewsIntoForeignMemory)
    {
        ImageMipChainAssetHandler handler;
        // The smallest chain: one sub-image of 4 bytes, with two stored offsets, since a chain
        // stores one more than it has sub-images.
        const Asset<ImageMipChainAsset> chain = BuildChain(AssetId(VQ::Uuid::CreateName("bad"), 0), 1, 1);
        const std::vector<VQ::u8> good = Save(handler, *chain.Get());
        std::string text(good.begin(), good.end());

        // The saved text with the first value "4" after the field changed to the replacement (empty when absent).
        const auto changed = [&text](const std::string& field, const std::string& replacement) {
            const std::size_t at = text.find(field);
            const std::size_t value = at == std::string::npos ? at : text.find("value=\"4\"", at);
            if (value == std::string::npos)
            {
                // An empty result marks a field that was not found; the assertions below stop the
                // test then, so that an unedited or useless text is not taken for the intended
                // case.
                return std::string();
            }
            std::string result = text;
            // 9 is the length of the text value="4" with its quotes.
            result.replace(value, 9, "value=\"" + replacement + "\"");
            return result;
        };
        // Offsets pointing past the data, and a layout that claims more bytes than the slice of its sub-image holds.
        const std::string inconsistent = changed("m_subImageDataOffsets", "9999");
        const std::string overclaimed = changed("m_bytesPerImage", "4096");
        ASSERT_FALSE(inconsistent.empty());
        ASSERT_FALSE(overclaimed.empty());
        // The first layout's field set to the value: 2^17 bytes per row × 2^16 rows × 2^31 depth slices is 2^64 bytes,
        // which counted in 64 bits is none at all.
        const auto withField = [](std::string bytes, const std::string& field, const std::string& value) {
            const std::size_t at = bytes.find("field=\"" + field + "\" value=\"");
            if (at == std::string::npos)
            {
                return std::string();
            }
            // Adds the 7 characters of value=" to land on the first character of the value itself.
            const std::size_t begin = bytes.find("value=\"", at) + 7;
            // Replaces up to the closing quote, so unlike the helper above this one does not need
            // to know the old value.
            bytes.replace(begin, bytes.find('"', begin) - begin, value);
            return bytes;
        };
        // All three factors are set together because only their product wraps: 2^31 × 2^16 × 2^17
        // = 2^64. Computed without an overflow check it would be 0 bytes, which any slice seems to
        // satisfy.
        const std::string wrapping = withField(withField(withField(text, "Depth", "2147483648"), "m_rowCount", "65536"), "m_bytesPerRow", "131072");
        ASSERT_FALSE(wrapping.empty());

        struct Case
        {
            const char* m_name;
            std::string m_bytes;
            bool m_loads;
        };
        const Case cases[] = {
            { "empty", "", false },
            { "garbage", "not an object stream", false },
            { "truncated", text.substr(0, text.size() / 2), false },
            { "offsets outside the data", inconsistent, false },
            { "a layout claiming more than its slice", overclaimed, false },
            { "a layout whose claim wraps 64 bits", wrapping, false },
            // Counts that disagree with the offsets stored beside them: such a chain has no sub-image to stream.
            { "more mips than its offsets", withField(text, "m_mipLevels", "2"), false },
            { "more mips than an image has", withField(text, "m_mipLevels", "16"), false },
            { "no array slices", withField(text, "m_arraySize", "0"), false },
        };
        for (const Case& c : cases)
        {
            // A fresh asset for each case, so that the emptiness checked below cannot be left over
            // from another load.
            Asset<ImageMipChainAsset> loaded(new ImageMipChainAsset(), VQ::Data::AssetLoadBehavior::Default);
            const auto result = Load(handler, *loaded.Get(), std::vector<VQ::u8>(c.m_bytes.begin(), c.m_bytes.end()));
            // Compares only whether the load completed, which leaves open which failing result the
            // handler picks.
            EXPECT_EQ(result == VQ::Data::AssetHandler::LoadResult::LoadComplete, c.m_loads) << c.m_name;
            EXPECT_EQ(loaded->GetSubImageCount(), 0u) << c.m_name;
            EXPECT_TRUE(loaded->GetMipSlices().empty()) << c.m_name;
        }
        // The recording is not cleared inside the loop, so this list holds the errors of all cases
        // and the checks below search it for the reason expected from each edit.
        const std::vector<std::string> errors = m_trace.Errors();
        const auto reported = [&errors](const std::string& text) {
            return std::any_of(errors.begin(), errors.end(), [&text](const std::string& error) { return error.find(text) != std::string::npos; });
        };
        // Names the claim and the bytes really held, which shows that the edited layout was
        // compared with its slice.
        EXPECT_TRUE(reported("the layout of mip 0 claims 4096 bytes, but the slice of array slice 0 holds 4.")) << ::testing::PrintToString(errors);
        EXPECT_TRUE(reported("lies outside its 4 bytes of data.")) << ::testing::PrintToString(errors);
        EXPECT_TRUE(reported("the layout of mip 0 claims more bytes than 64 bits count.")) << ::testing::PrintToString(errors);
        // Two mips of one slice would need 2 + 1 = 3 offsets, but the edited product still has the
        // 2 of the single sub-image.
        EXPECT_TRUE(reported("2 mips of 1 array slices, but stores 2 offsets.")) << ::testing::PrintToString(errors);
        EXPECT_TRUE(reported("the chain counts 16 mips, more than an image has (15).")) << ::testing::PrintToString(errors);
        // With no slices there is nothing for the two stored offsets to enclose, so the count of
        // zero is refused by the same comparison.
        EXPECT_TRUE(reported("1 mips of 0 array slices, but stores 2 offsets.")) << ::testing::PrintToString(errors);
    }
} // namespace RpiTest
