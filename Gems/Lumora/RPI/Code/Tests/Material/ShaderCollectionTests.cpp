/*
 * Checks how the items of a shader collection keep their shader, options and draw list override,
 * above all when the shader is not loaded. The fixture makes one option layout and one shader
 * built on it; tests put that shader into items, save them to bytes and read them back. An item's
 * option group can be built only while its shader is ready, so several tests drop the fixture's
 * shader reference to make it unavailable and then look at what the item still knows. Asserts and
 * errors are compared through the base fixture's trace, which is cleared before the step in
 * question.
 */
#include <Tests/RPI/ShaderAssetTestFixture.h>
#include <Tests/RPI/ShaderCollectionTester.h>

#include <Lumora/RPI.Reflect/Material/ShaderCollection.h>

#include <Lumora/RHI/RHISystemInterface.h>

#include <RHI/TestRhiSystem.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using Calls = std::vector<std::string>;
    using Item = ShaderCollection::Item;

    class ShaderCollectionTest : public RpiTest::ShaderAssetTest
    {
    protected:
        // The base fixture is set up first, and the trace is cleared last so that messages from
        // building the shader don't show up in a test's comparison.
        void SetUp() override
        {
            ShaderAssetTest::SetUp();
            ShaderCollection::Reflect(&Context());
            m_layout = Layout({ Bool("o_a", 0, 0), Range("o_b", 1, 1, 0, 3) });
            m_shader = Shader(m_layout);
            m_trace.Clear();
        }
        // Releases the shader and the layout before the base fixture is torn down, so that neither
        // reference outlives what the base set up.
        void TearDown() override
        {
            m_shader.Reset();
            m_layout.reset();
            ShaderAssetTest::TearDown();
        }

        // Writes an object to bytes and reads them into a default-constructed one. The container
        // must stay alive as long as the stream that reads it. A failed load is recorded but does
        // not stop the test, so the caller may then get an object that is not fully read.
        template<class T>
        T RoundTrip(const T& object)
        {
            const std::string bytes = Save(object);
            VQ::IO::ByteContainerStream::Container data(bytes.begin(), bytes.end());
            VQ::IO::ByteContainerStream in(&data);
            T loaded;
            EXPECT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &Context(), VQ::VqTypeInfo<T>::Uuid(), &loaded));
            return loaded;
        }

        // Tests compare this pointer with the one in an item's option group, which proves that the
        // very same layout is used and not an equal one.
        ShaderOptionGroup::LayoutPtr m_layout;
        // This reference keeps the shader loaded. Tests reset it to see how an item behaves
        // without its shader.
        Asset<ShaderAsset> m_shader;
    };

    TEST_F(ShaderCollectionTest, AnEmptyCollectionHasNoTagsAndInitializes)
    {
        ShaderCollection collection;
        EXPECT_EQ(collection.size(), 0u);
        EXPECT_FALSE(collection.HasShaderTag(VQ::Name("forward")));
        EXPECT_FALSE(collection.HasShaderTag(VQ::Name()));
        // With no items there is nothing that could fail, so initializing an empty collection
        // succeeds.
        EXPECT_TRUE(collection.InitializeShaderOptionGroups());
        EXPECT_EQ(collection.begin(), collection.end());
        // Out of range is a caller error: asserted, and answered without reading past the end.
        EXPECT_EQ(collection[0].GetShaderTag(), VQ::Name());
        // An unknown tag takes the same way out as a bad index: a default item with an empty tag,
        // plus the same assert. That makes two asserts in all, one per lookup.
        EXPECT_EQ(collection[VQ::Name("forward")].GetShaderTag(), VQ::Name());
        EXPECT_EQ(m_trace.Asserts(), (Calls{ "index out of range", "index out of range" }));
    }

    TEST_F(ShaderCollectionTest, ANewItemIsEnabledWithNothingOverridden)
    {
        const Item defaulted;
        const Item built(m_shader, VQ::Name("depth"), Item::DrawItemType::Dispatch);
        // Both ways of construction must agree on these defaults: enabled, a null draw list tag,
        // and render states that are all invalid and so override nothing.
        for (const Item* item : { &defaulted, &built })
        {
            EXPECT_TRUE(item->IsEnabled());
            EXPECT_TRUE(item->GetDrawListTagOverride().IsNull());
            EXPECT_EQ(*item->GetRenderStatesOverlay(), VQ::RHI::GetInvalidRenderStates());
        }
        EXPECT_EQ(defaulted.GetDrawItemType(), Item::DrawItemType::Raster);
        // Even without a shader the reference already has the shader asset type.
        EXPECT_EQ(defaulted.GetShaderAsset().GetType(), VQ::VqTypeInfo<ShaderAsset>::Uuid());
        EXPECT_TRUE(defaulted.GetShaderVariantId().IsEmpty());
        EXPECT_EQ(built.GetDrawItemType(), Item::DrawItemType::Dispatch);
        EXPECT_EQ(built.GetShaderTag(), VQ::Name("depth"));
        EXPECT_EQ(built.GetShaderAssetId(), m_shader.GetId());
        // Construction with a ready shader builds the option group at once; no separate initialize
        // call is needed.
        EXPECT_EQ(built.GetShaderOptionGroup()->GetShaderOptionLayout().get(), m_layout.get());
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }

    TEST_F(ShaderCollectionTest, TheVariantIdFollowsTheOptionGroupAndIsStoredWhenWritten)
    {
        ShaderOptionGroup start(m_layout);
        ASSERT_TRUE(start.SetValue(VQ::Name("o_b"), ShaderOptionValue(2)));
        // The given variant id seeds the item's option group, so o_b starts at 2.
        Item item(m_shader, VQ::Name("forward"), Item::DrawItemType::Raster, start.GetShaderVariantId());
        EXPECT_EQ(item.GetShaderVariantId(), start.GetShaderVariantId());

        // Writes straight into the item's option group. The variant id must be taken from the
        // group when asked for; an id remembered from construction would still lack o_a.
        ASSERT_TRUE(item.GetShaderOptions()->SetValue(VQ::Name("o_a"), ShaderOptionValue(1)));
        ShaderOptionGroup expected = start;
        ASSERT_TRUE(expected.SetValue(VQ::Name("o_a"), ShaderOptionValue(1)));
        EXPECT_EQ(item.GetShaderVariantId(), expected.GetShaderVariantId());

        // The shader is ready in the manager, so reading the item back rebuilds its options at once.
        const Item loaded = RoundTrip(item);
        EXPECT_EQ(loaded.GetShaderTag(), VQ::Name("forward"));
        ASSERT_NE(loaded.GetShaderOptionGroup()->GetShaderOptionLayout(), nullptr);
        EXPECT_EQ(loaded.GetShaderVariantId(), expected.GetShaderVariantId());
        // o_b came in through the constructor and o_a was set afterwards; both have to survive the
        // save, as they are stored together in one variant id.
        EXPECT_EQ(loaded.GetShaderOptionGroup()->GetValue(VQ::Name("o_b")), ShaderOptionValue(2));
    }

    TEST_F(ShaderCollectionTest, AnItemReadBeforeItsShaderIsReadyHasNoOptionsUntilInitialized)
    {
        std::string bytes;
        {
            // The item holds a reference to the shader as well, so it lives in its own scope and
            // is gone before the fixture drops the last one.
            const Item item(m_shader, VQ::Name("forward"), Item::DrawItemType::Raster);
            bytes = Save(item);
        }
        // With every reference dropped the manager no longer holds the shader, and the catalog does not know it.
        m_shader.Reset();
        m_trace.Clear();
        VQ::IO::ByteContainerStream::Container data(bytes.begin(), bytes.end());
        VQ::IO::ByteContainerStream in(&data);
        Item loaded;
        ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &Context(), VQ::VqTypeInfo<Item>::Uuid(), &loaded));
        ASSERT_FALSE(loaded.GetShaderAsset().IsReady());
        EXPECT_EQ(loaded.GetShaderTag(), VQ::Name("forward"));
        // The tag is read back, but without a ready shader the option group has no layout, so code
        // that uses the group has to check for null first.
        EXPECT_EQ(loaded.GetShaderOptionGroup()->GetShaderOptionLayout(), nullptr);
        // Initializing before the shader is ready returns false and changes nothing, so it can be
        // tried again later.
        EXPECT_FALSE(loaded.InitializeShaderOptionGroup());
        EXPECT_EQ(loaded.GetShaderOptionGroup()->GetShaderOptionLayout(), nullptr);
    }

    TEST_F(ShaderCollectionTest, AnItemWrittenBeforeItsShaderIsReadyKeepsItsStoredVariant)
    {
        // Written again while its shader is still loading (a copy, a re-save), the item has no option group to
        // take the variant from: the stored variant must stay, or its options are lost for good.
        ShaderOptionGroup start(m_layout);
        ASSERT_TRUE(start.SetValue(VQ::Name("o_b"), ShaderOptionValue(2)));
        // Taken before the shader is released: the stored item refers to it by id, so its
        // replacement must be created under the same one.
        const VQ::Data::AssetId shaderId = m_shader.GetId();
        // The temporary item ends with this statement, and its reference to the shader with it, so
        // the reset below drops the last one.
        std::string bytes = Save(Item(m_shader, VQ::Name("forward"), Item::DrawItemType::Raster, start.GetShaderVariantId()));
        m_shader.Reset();

        const auto load = [this](const std::string& stored, Item& into)
        {
            VQ::IO::ByteContainerStream::Container data(stored.begin(), stored.end());
            VQ::IO::ByteContainerStream in(&data);
            return VQ::Utils::LoadObjectFromStreamInPlace(in, &Context(), VQ::VqTypeInfo<Item>::Uuid(), &into);
        };
        {
            Item unready;
            ASSERT_TRUE(load(bytes, unready));
            ASSERT_FALSE(unready.GetShaderAsset().IsReady());
            // The second save replaces the first bytes, so what is loaded below went through an
            // item that never had an option group. The scope ends that item before the shader is
            // made again.
            bytes = Save(unready);
        }

        // Same id and same layout, so the stored reference finds this shader and the stored
        // variant id can be read with the layout it was made for.
        m_shader = Shader(m_layout, { "" }, false, { RpiTest::OtherApiType, RpiTest::TestApiType }, shaderId);
        Item ready;
        ASSERT_TRUE(load(bytes, ready));
        ASSERT_NE(ready.GetShaderOptionGroup()->GetShaderOptionLayout(), nullptr);
        EXPECT_EQ(ready.GetShaderVariantId(), start.GetShaderVariantId());
        // The value 2 set at the start has come through two saves, one of them without a shader.
        EXPECT_EQ(ready.GetShaderOptionGroup()->GetValue(VQ::Name("o_b")), ShaderOptionValue(2));
    }

    TEST_F(ShaderCollectionTest, AStoredTagPastTheItemsIsNotPresent)
    {
        ShaderCollection stored;
        ShaderCollectionTester::Add(stored, m_shader, "forward");
        // The collection has one item, so the only valid index is 0. Index 1 is the first one past
        // the end, and 4000000000 is far beyond it while still fitting into 32 unsigned bits.
        ShaderCollectionTester::MapTag(stored, "stale", 1);
        ShaderCollectionTester::MapTag(stored, "far", 4000000000u);
        const ShaderCollection loaded = RoundTrip(stored);
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_TRUE(loaded.HasShaderTag(VQ::Name("forward")));
        EXPECT_EQ(loaded[VQ::Name("forward")].GetShaderTag(), VQ::Name("forward"));
        m_trace.Clear();
        for (const char* tag : { "stale", "far" })
        {
            // A caller that tests first must never be handed an item that is not in the collection.
            EXPECT_FALSE(loaded.HasShaderTag(VQ::Name(tag))) << tag;
        }
        // Asking for a tag is a plain question, so a stale entry answers false without an assert,
        // unlike indexing with a missing tag.
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }

    TEST_F(ShaderCollectionTest, OwnedOptionsAnswerFalseForOptionsTheMaterialDoesNotOwn)
    {
        const Item item(m_shader, VQ::Name("forward"), Item::DrawItemType::Raster);
        // The four calls cover a declared name, an undeclared name, a valid index and a
        // default-constructed index. All answer false, so callers needn't check first that the
        // option exists.
        EXPECT_FALSE(item.MaterialOwnsShaderOption(VQ::Name("o_a")));
        EXPECT_FALSE(item.MaterialOwnsShaderOption(VQ::Name("not_declared")));
        EXPECT_FALSE(item.MaterialOwnsShaderOption(ShaderOptionIndex(0)));
        EXPECT_FALSE(item.MaterialOwnsShaderOption(ShaderOptionIndex()));
    }

    TEST_F(ShaderCollectionTest, ReplacingTheShaderTakesOnlyTheSameAsset)
    {
        Item item(m_shader, VQ::Name("forward"), Item::DrawItemType::Raster);
        const Asset<ShaderAsset> other = Shader(Layout({ Bool("o_x", 0, 0) }));
        // The other shader has a different id, so the call is ignored without a result to tell the
        // caller; the item keeps its shader and options.
        item.TryReplaceShaderAsset(other);
        EXPECT_EQ(item.GetShaderAsset().Get(), m_shader.Get());
        EXPECT_EQ(item.GetShaderOptionGroup()->GetShaderOptionLayout().get(), m_layout.get());

        // Same id, but not loaded: the reference is taken and the failure asserted.
        Asset<ShaderAsset> unloaded;
        // Built by hand to hold the right id but no shader data, which passes the id check and
        // then fails when the options are to be built.
        unloaded.m_assetId = m_shader.GetId();
        unloaded.SetType(VQ::VqTypeInfo<ShaderAsset>::Uuid());
        unloaded.SetHint("shaders/forward.shader");
        m_trace.Clear();
        item.TryReplaceShaderAsset(unloaded);
        EXPECT_EQ(item.GetShaderAsset().Get(), nullptr);
        EXPECT_EQ(item.GetShaderAsset().GetHint(), "shaders/forward.shader");
        EXPECT_EQ(m_trace.Asserts(), Calls{ "Failed to InitializeShaderOptionGroup using shaderAsset with uuid=" +
            std::string(m_shader.GetId().ToFixedString().c_str()) + " and hint=shaders/forward.shader" });
        EXPECT_FALSE(item.InitializeShaderOptionGroup());

        // The same asset again brings the options back.
        m_trace.Clear();
        // A failed replacement is not final: the item kept the id, so the loaded shader is
        // accepted and its options are rebuilt.
        item.TryReplaceShaderAsset(m_shader);
        EXPECT_EQ(item.GetShaderOptionGroup()->GetShaderOptionLayout().get(), m_layout.get());
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }

    TEST_F(ShaderCollectionTest, DrawListOverridesTakeOnlyRegisteredNames)
    {
        UseBackEnd(true);
        VqTest::Rhi::TestRhiSystem rhiSystem;
        VQ::RHI::DrawListTagRegistry* registry = rhiSystem.GetDrawListTagRegistry();
        // Taking another tag first means that "transparent" is not the first one registered, so a
        // match below can't come from a tag that merely holds an initial value.
        registry->AcquireTag(VQ::Name("other"));
        const VQ::RHI::DrawListTag transparent = registry->AcquireTag(VQ::Name("transparent"));
        // Remembered to show below that setting an override looks names up and does not register
        // new ones.
        const uint64_t allocated = registry->GetAllocatedTagCount();

        Item item(m_shader, VQ::Name("forward"), Item::DrawItemType::Raster);
        m_trace.Clear();
        item.SetDrawListTagOverride(VQ::Name("transparent"));
        EXPECT_EQ(item.GetDrawListTagOverride(), transparent);

        // An unknown name logs an error and leaves the earlier override in place instead of
        // clearing it.
        item.SetDrawListTagOverride(VQ::Name("unregistered"));
        EXPECT_EQ(item.GetDrawListTagOverride(), transparent);
        EXPECT_EQ(m_trace.Errors(), Calls{ "ShaderCollection: Failed to set draw list with name: unregistered." });
        EXPECT_EQ(registry->GetAllocatedTagCount(), allocated);

        // The empty name is the way to remove an override; unlike an unknown name it is no error.
        item.SetDrawListTagOverride(VQ::Name());
        EXPECT_TRUE(item.GetDrawListTagOverride().IsNull());
        item.SetDrawListTagOverride(transparent);
        EXPECT_EQ(item.GetDrawListTagOverride(), transparent);
    }
} // namespace
