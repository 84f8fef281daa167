/*
 * Checks a name that looks up its own index in a shader resource group layout and caches the
 * answer. The fixture finalizes a small layout, and the tests ask for indices through
 * ValidateOrFind, which answers from the cache once a lookup has been made, and through Find,
 * which can look the name up again. Failed lookups are cached like successful ones until the name
 * is reset, assigned or loaded again. Storage carries the name alone, so a loaded object starts
 * unresolved. Wrong uses are observed through the asserts that the fixture records.
 */
#include <Lumora/RHI.Reflect/ShaderInputNameIndex.h>
#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

#include "ReflectedRecordTest.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RHI;

    class ShaderInputNameIndexTest : public RhiTest::ReflectedRecordTest
    {
    protected:
        void SetUp() override
        {
            // Indices count per kind in the order of adding: Albedo is image 0, Normal is image 1
            // and Tint is constant 0. The numbers expected in the tests rest on this order.
            m_layout->AddShaderInput(ShaderInputImageDescriptor(VQ::Name("Albedo"), ShaderInputImageAccess::Read,
                ShaderInputImageType::Image2D, 1, 0, 0));
            m_layout->AddShaderInput(ShaderInputImageDescriptor(VQ::Name("Normal"), ShaderInputImageAccess::Read,
                ShaderInputImageType::Image2D, 1, 1, 0));
            m_layout->AddShaderInput(ShaderInputConstantDescriptor(VQ::Name("Tint"), 0, 16, 2, 0));
            m_layout->SetBindingSlot(0);
            // Names can be found after Finalize has built the maps. A fatal failure here makes
            // GoogleTest skip the test body, so no test runs against a half-built layout.
            ASSERT_TRUE(m_layout->Finalize());
            ShaderInputNameIndex::Reflect(&m_serialize);
        }

        VQStd::intrusive_ptr<ShaderResourceGroupLayout> m_layout = ShaderResourceGroupLayout::Create();
        // Holds no inputs and is never finalized, so it serves as a layout in which no name can be
        // found.
        VQStd::intrusive_ptr<ShaderResourceGroupLayout> m_empty = ShaderResourceGroupLayout::Create();
    };

    TEST_F(ShaderInputNameIndexTest, AFailedLookupIsRememberedUntilReset)
    {
        ShaderInputNameIndex missing("Roughness");
        EXPECT_FALSE(missing.ValidateOrFindImageIndex(m_layout.get()));
        // Initialized means that a lookup was made, and valid means that it found something. A
        // failed lookup leaves the first true and the second false, and that state is what stops
        // the next search.
        EXPECT_TRUE(missing.IsInitialized());
        EXPECT_FALSE(missing.IsValid());
        // The layout is not asked again; a layout that has the name makes no difference.
        auto other = ShaderResourceGroupLayout::Create();
        other->AddShaderInput(ShaderInputImageDescriptor(VQ::Name("Roughness"), ShaderInputImageAccess::Read, ShaderInputImageType::Image2D, 1, 0, 0));
        other->SetBindingSlot(1);
        ASSERT_TRUE(other->Finalize());
        EXPECT_FALSE(missing.ValidateOrFindImageIndex(other.get()));
        missing.Reset();
        EXPECT_TRUE(missing.ValidateOrFindImageIndex(other.get()));
        // Roughness is the sole image of the second layout, hence index 0.
        EXPECT_EQ(missing.GetImageIndex().GetIndex(), 0u);

        ShaderInputNameIndex initialized("Normal");
        // Initialize sets the kind without an index, which leaves the same state as a failed
        // lookup, so ValidateOrFind answers false although the layout has the name. FindImageIndex
        // searches regardless of that state and stores 1, after which ValidateOrFind succeeds.
        initialized.Initialize(ShaderInputNameIndex::IndexType::Image);
        EXPECT_FALSE(initialized.ValidateOrFindImageIndex(m_layout.get()));
        EXPECT_EQ(initialized.FindImageIndex(m_layout.get()).GetIndex(), 1u);
        EXPECT_TRUE(initialized.ValidateOrFindImageIndex(m_layout.get()));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(ShaderInputNameIndexTest, CachedIndicesKeepTheirKind)
    {
        ShaderInputNameIndex normal(VQ::Name("Normal"));
        ASSERT_TRUE(normal.ValidateOrFindImageIndex(m_layout.get()));
        // The cached index is not tied to the kind asked for: the layout has no buffers, yet the
        // call succeeds with the image's index 1. The mismatch is reported by an assert, once for
        // this call and the next one together.
        EXPECT_TRUE(normal.ValidateOrFindBufferIndex(m_layout.get())) << "the cached image index answers";
        EXPECT_EQ(normal.GetBufferIndex().GetIndex(), 1u);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "ShaderInputNameIndex [Normal] being cast as BufferIndex but is not of Buffer type!" });

        // Assigning a name drops the cached index. If it stayed, Albedo would answer with Normal's
        // index 1 instead of 0.
        normal = "Albedo";
        EXPECT_FALSE(normal.IsInitialized());
        ASSERT_TRUE(normal.ValidateOrFindImageIndex(m_layout.get()));
        EXPECT_EQ(normal.GetImageIndex().GetIndex(), 0u);

        ShaderInputNameIndex tint("Tint");
        EXPECT_EQ(tint.FindConstantIndex(m_layout.get()).GetIndex(), 0u);
        // Drops the assert recorded for Normal, so the comparison below sees the messages about
        // Tint alone.
        m_trace.Clear();
        EXPECT_EQ(tint.GetSamplerIndex().GetIndex(), 0u);
        EXPECT_EQ(tint.GetStaticSamplerIndex().GetIndex(), 0u);
        // Both sampler getters report with the same words, so a static sampler request cannot be
        // told from a sampler request by its message.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>(2, "ShaderInputNameIndex [Tint] being cast as SamplerIndex but is not of Sampler type!")));
    }

    TEST_F(ShaderInputNameIndexTest, NamelessAndUnresolvedUsesAreReported)
    {
        // The cast selects the constructor that takes a C string, because a bare nullptr does not
        // say which overload is meant. A null string gives an object without a name.
        ShaderInputNameIndex nameless(static_cast<const char*>(nullptr));
        EXPECT_FALSE(nameless.HasName());
        EXPECT_FALSE(nameless.ValidateOrFindConstantIndex(m_layout.get()));
        nameless.GetNameForDebug();
        // The whole list is compared, so the order of the calls and the absence of further
        // messages are checked too.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "ShaderInputNameIndex does not have a valid Name. Please initialize with a valid Name.",
                                         "GetNameForDebug() called on ShaderInputNameIndex that doesn't have a name set. Please initialize it with a name." }));
        m_trace.Clear();
        ShaderInputNameIndex fresh("Albedo");
        fresh.AssetInialized();
        // An index that was never looked up reads as all ones. The calls go on after their
        // asserts, so callers still get a value that counts as invalid.
        EXPECT_EQ(fresh.GetIndex(), 0xFFFFFFFFu);
        EXPECT_FALSE(fresh.FindImageIndex(m_empty.get()).IsValid());
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{
                                         "ShaderInputNameIndex [Albedo] has not been initialized. Please initialize with the Shader Resource Group.",
                                         "ShaderInputNameIndex [Albedo] does not have a valid index. Please initialize with the Shader Resource Group." }));
    }

    TEST_F(ShaderInputNameIndexTest, OnlyTheNameIsStored)
    {
        // One stored field under the key Name, at version 0. The cached index and its kind are not
        // part of the record.
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{1A9A92A7-9289-45E1-9EFE-D08257EF2BF1}")),
            (RhiTest::ClassLayout{ "ShaderInputNameIndex", 0, { "Name" } }));
        // The name is resolved before it is stored. The loaded copies must still come back
        // uninitialized, because an index is meaningful just for the layout it was found in.
        ShaderInputNameIndex stored("Albedo");
        ASSERT_TRUE(stored.ValidateOrFindImageIndex(m_layout.get()));
        for (const ShaderInputNameIndex& loaded : RoundTrips(stored))
        {
            EXPECT_EQ(loaded.GetNameForDebug(), VQ::Name("Albedo"));
            EXPECT_FALSE(loaded.IsInitialized());
            EXPECT_FALSE(loaded.IsValid());
        }
        ShaderInputNameIndex fromJson;
        ASSERT_TRUE(LoadJson(R"({"Name": "Normal"})", fromJson));
        EXPECT_TRUE(fromJson.ValidateOrFindImageIndex(m_layout.get()));
        EXPECT_EQ(fromJson.GetImageIndex().GetIndex(), 1u);
    }

    TEST_F(ShaderInputNameIndexTest, ANameLoadedOverAResolvedOneIsLookedUpAgain)
    {
        const ShaderInputNameIndex normal("Normal");
        // Each entry pairs a label for failure messages with a function that loads the name Normal
        // over an existing object. JSON is listed by hand and the stream types are added in the
        // loop.
        std::vector<std::pair<std::string, std::function<bool(ShaderInputNameIndex&)>>> loads = {
            { "json", [&](ShaderInputNameIndex& target) { return LoadJson(R"({"Name": "Normal"})", target); } }
        };
        for (VQ::DataStream::StreamType type : RhiTest::AllStreams)
        {
            // The stream type is captured by value because the loop variable is gone when the
            // function runs later. The name is captured by reference and outlives the list's use.
            loads.emplace_back("stream " + std::to_string(int(type)), [&, type](ShaderInputNameIndex& target) { return Load(Save(normal, type), target); });
        }
        for (const auto& [what, load] : loads)
        {
            ShaderInputNameIndex target("Albedo");
            // Resolving Albedo first puts index 0 in the cache. A load that replaced the name but
            // kept the cache would still pass the later ValidateOrFind call, with 0 where Normal
            // needs 1.
            ASSERT_TRUE(target.ValidateOrFindImageIndex(m_layout.get())) << what;
            ASSERT_TRUE(load(target)) << what;
            EXPECT_EQ(target.GetNameForDebug(), VQ::Name("Normal")) << what;
            EXPECT_TRUE(target.ValidateOrFindImageIndex(m_layout.get())) << what;
            EXPECT_EQ(target.GetImageIndex().GetIndex(), 1u) << what << ": the index of the name loaded, not of the one before";
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace
