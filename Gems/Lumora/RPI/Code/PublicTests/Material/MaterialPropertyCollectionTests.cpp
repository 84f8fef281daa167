/*
 * Exercises a collection of typed material property values against a layout of descriptors. The
 * fixture builds one layout with matching defaults and enough of the image system to make real
 * runtime images; tests then call Init, set or read values by index, and compare values, dirty
 * flags and the reports caught by the trace. Init must come before any set, because it supplies
 * both the descriptors and the slots. The later tests call Init again on the same collection, to
 * pin down which values set by a caller survive a new layout and which give way to the new
 * defaults.
 */
#include <Lumora/RPI.Public/Material/MaterialPropertyCollection.h>

#include <Lumora/RPI.Public/Image/StreamingImage.h>
#include <Lumora/RPI.Public/Image/StreamingImagePool.h>
#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Image/ImageMipChainAssetCreator.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAssetCreator.h>
#include <Lumora/RPI.Reflect/Validation.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/RPI/MaterialPropertiesLayoutTester.h>

#include <gtest/gtest.h>

#include "../../Tests/Image/StreamingImageBuilder.h"
#include "../Image/RuntimeImageFixture.h"
#include "../Image/TestImageSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using VQ::Data::AssetId;
    using DataType = MaterialPropertyDataType;
    using Index = MaterialPropertyIndex;
    using Value = MaterialPropertyValue;

    // The validation flag is static, so a change would reach the tests that run afterwards. The
    // old value is read in the initializer list, before the body turns validation on, and the
    // destructor puts it back even when a failed assertion leaves the test early.
    class RpiValidationScope
    {
    public:
        RpiValidationScope()
            : m_previous(Validation::s_isEnabled)
        {
            Validation::SetEnabled(true);
        }
        ~RpiValidationScope() { Validation::SetEnabled(m_previous); }

    private:
        bool m_previous;
    };

    // Streaming images can be made, so image properties hold real runtime images.
    class MaterialPropertyCollectionTest : public RpiTest::RuntimeImageTest
    {
    protected:
        // The order matters: the handlers and both instance databases come first, then the pool
        // asset, then the image system, whose constructor takes the pool instance that
        // FindOrCreate makes from that asset.
        void SetUp() override
        {
            RuntimeImageTest::SetUp();
            RegisterHandler(new AssetHandler<StreamingImagePoolAsset>());
            RegisterHandler(new AssetHandler<StreamingImageAsset>());
            RegisterHandler(new ImageMipChainAssetHandler());
            CreateDatabase<StreamingImagePool, StreamingImagePoolAsset>();
            CreateDatabase<StreamingImage, StreamingImageAsset>();
            StreamingImagePoolAssetCreator creator;
            creator.Begin(AssetId(VQ::Uuid::CreateName("collection streaming pool"), 0));
            creator.SetPoolDescriptor(std::make_unique<VQ::RHI::StreamingImagePoolDescriptor>());
            creator.SetPoolName("SystemStreamingPool");
            // A failure here leaves SetUp at once, with m_imageSystem and m_layout still null.
            // GoogleTest still runs TearDown then, which works because resetting an empty pointer
            // does nothing.
            ASSERT_TRUE(creator.End(m_poolAsset));
            m_imageSystem = std::make_unique<RpiTest::TestImageSystem>(nullptr, StreamingImagePool::FindOrCreate(m_poolAsset));

            // Tests address properties by their position in this list: b is 0, i 1, u 2, f 3, v2
            // 4, v3 5, v4 6, c 7, img 8, e 9 and s 10, so 11 is the first index past the end.
            // Inserting or moving an entry shifts the numbers used throughout the tests.
            m_layout = MaterialPropertiesLayoutTester::Make({ MakeDescriptor("b", DataType::Bool), MakeDescriptor("i", DataType::Int),
                MakeDescriptor("u", DataType::UInt), MakeDescriptor("f", DataType::Float), MakeDescriptor("v2", DataType::Vector2),
                MakeDescriptor("v3", DataType::Vector3), MakeDescriptor("v4", DataType::Vector4), MakeDescriptor("c", DataType::Color),
                MakeDescriptor("img", DataType::Image), MakeDescriptor("e", DataType::Enum, { "Low", "High" }),
                MakeDescriptor("s", DataType::SamplerState) });
            // One default per descriptor, in the same order and of the type that descriptor takes.
            // The enum default is an unsigned number and the image default is a null runtime
            // instance, not an asset reference.
            m_defaults = { Value(false), Value(int32_t(0)), Value(uint32_t(0)), Value(0.0f), Value(VQ::Vector2(0.0f)),
                Value(VQ::Vector3(0.0f)), Value(VQ::Vector4(0.0f)), Value(VQ::Color(0.0f, 0.0f, 0.0f, 1.0f)),
                Value(VQ::Data::Instance<Image>()), Value(uint32_t(0)), Value(VQ::RHI::SamplerState()) };
            // Drops whatever the setup reported, so a test can require an empty trace or an exact
            // list of messages.
            m_trace.Clear();
        }
        // Releases in the order of use: the collection may hold image instances and the image
        // system was given the pool instance, so both let go before the databases that track those
        // instances are destroyed. The base class goes last, since the assets and databases were
        // set up on top of it.
        void TearDown() override
        {
            m_collection = MaterialPropertyCollection();
            m_images.clear();
            m_chains.clear();
            m_imageSystem.reset();
            m_poolAsset.Reset();
            VQ::Data::InstanceDatabase<StreamingImage>::Destroy();
            VQ::Data::InstanceDatabase<StreamingImagePool>::Destroy();
            RuntimeImageTest::TearDown();
        }

        // The assertion sits in a helper, so a failed Init is recorded as a fatal failure but only
        // this method returns; the calling test runs on.
        void InitDefaults() { ASSERT_TRUE(m_collection.Init(m_layout.get(), m_defaults)); }

        // The asset is kept in m_images and its mip chains in m_chains, so both stay referenced
        // until TearDown even if the caller drops the returned handle.
        Asset<StreamingImageAsset> BuildImage(const char* name)
        {
            m_images.push_back(RpiTest::BuildStreamingImage(name, m_chains));
            return m_images.back();
        }

        static Index At(uint32_t i) { return Index(i); }
        // Searches for the one message instead of comparing the whole list, so other errors
        // reported during the same failed load do not matter.
        bool SawImageError() const
        {
            const std::vector<std::string> errors = m_trace.Errors();
            return std::find(errors.begin(), errors.end(), "MaterialPropertyCollection: Image asset could not be loaded") != errors.end();
        }

        // Declared first, so it is constructed before the members below and destroyed after them.
        // TearDown does not reset m_layout, so the layout and its property names live until the
        // fixture itself is destroyed.
        VqTest::NameDictionaryScope m_names;
        Asset<StreamingImagePoolAsset> m_poolAsset;
        std::unique_ptr<RpiTest::TestImageSystem> m_imageSystem;
        std::vector<Asset<ImageMipChainAsset>> m_chains;
        std::vector<Asset<StreamingImageAsset>> m_images;
        VQStd::intrusive_ptr<MaterialPropertiesLayout> m_layout;
        VQStd::vector<Value> m_defaults;
        MaterialPropertyCollection m_collection;
    };

    TEST_F(MaterialPropertyCollectionTest, FirstInitStoresEveryDefaultDirtyAndASetIsAChangeOnlyOnce)
    {
        InitDefaults();
        // All 11 flags are set, including those of false, zero and the null image: filling an
        // empty slot counts as a change whatever the value is.
        EXPECT_EQ(m_collection.GetPropertyDirtyFlags().count(), m_defaults.size());
        EXPECT_EQ(m_collection.GetPropertyValues().size(), m_defaults.size());
        EXPECT_EQ(m_collection.GetMaterialPropertiesLayout().get(), m_layout.get());

        const VQ::RHI::SamplerState clamp = VQ::RHI::SamplerState::CreateAnisotropic(4, VQ::RHI::AddressMode::Clamp);
        const VQ::Data::Instance<Image> image = StreamingImage::FindOrCreate(BuildImage("set")).get();
        ASSERT_TRUE(image);
        // One set per typed form: the first stores and flags, the same value again is no change.
        const std::vector<std::pair<uint32_t, Value>> cases = { { 0, Value(true) }, { 1, Value(int32_t(-4)) }, { 2, Value(uint32_t(9)) },
            { 3, Value(2.5f) }, { 4, Value(VQ::Vector2(1, 2)) }, { 5, Value(VQ::Vector3(1, 2, 3)) }, { 6, Value(VQ::Vector4(1, 2, 3, 4)) },
            { 7, Value(VQ::Color(0.5f, 0.25f, 1.0f, 1.0f)) }, { 8, Value(image) }, { 9, Value(uint32_t(1)) }, { 10, Value(clamp) } };
        for (const auto& [index, value] : cases)
        {
            // Clearing before each set makes a count of 1 prove that the set flagged its own
            // property and no other. The second clear, further down, does the same for the
            // repeated set, which must leave no flag at all.
            m_collection.ClearAllPropertyDirtyFlags();
            EXPECT_TRUE(m_collection.SetPropertyValue(At(index), value)) << index;
            EXPECT_TRUE(m_collection.GetPropertyDirtyFlags().test(index)) << index;
            EXPECT_EQ(m_collection.GetPropertyDirtyFlags().count(), 1u) << index;
            EXPECT_EQ(m_collection.GetPropertyValue(At(index)), value) << index;

            m_collection.ClearAllPropertyDirtyFlags();
            EXPECT_FALSE(m_collection.SetPropertyValue(At(index), value)) << index;
            EXPECT_TRUE(m_collection.GetPropertyDirtyFlags().none()) << index;
        }
        // The loop left every property at its new value, so the typed reads can be checked against
        // the same values that the untyped read returned.
        EXPECT_EQ(m_collection.GetPropertyValue<float>(At(3)), 2.5f);
        EXPECT_EQ(m_collection.GetPropertyValue<VQ::Color>(At(7)), VQ::Color(0.5f, 0.25f, 1.0f, 1.0f));
        EXPECT_EQ(m_collection.GetPropertyValue<VQ::Data::Instance<Image>>(At(8)), image);
        EXPECT_EQ(m_collection.GetPropertyValue<VQ::RHI::SamplerState>(At(10)), clamp);
        EXPECT_TRUE(m_trace.Reports().empty());
    }

    TEST_F(MaterialPropertyCollectionTest, EachTypedSetIsAcceptedOnlyByTheDataTypeThatTakesIt)
    {
        const VQ::Data::Instance<Image> image = StreamingImage::FindOrCreate(BuildImage("typed")).get();
        ASSERT_TRUE(image);
        // Each value differs from every default, so an accepted set is a change.
        const std::vector<Value> values = { Value(true), Value(int32_t(-4)), Value(uint32_t(1)), Value(2.5f), Value(VQ::Vector2(1, 2)),
            Value(VQ::Vector3(1, 2, 3)), Value(VQ::Vector4(1, 2, 3, 4)), Value(VQ::Color(0.5f, 0.25f, 1.0f, 1.0f)), Value(image),
            Value(VQ::RHI::SamplerState::CreateAnisotropic(4, VQ::RHI::AddressMode::Clamp)) };
        const char* const typeNames[] = { "bool", "int", "uint", "float", "Vector2", "Vector3", "Vector4", "Color", "Image", "SamplerState" };
        // The property (by index in the layout) that takes each value: uint is taken by UInt and by Enum.
        const std::vector<std::vector<uint32_t>> takenBy = { { 0 }, { 1 }, { 2, 9 }, { 3 }, { 4 }, { 5 }, { 6 }, { 7 }, { 8 }, { 10 } };
        // Tries all 110 pairs of 10 value types and 11 properties. For example, the unsigned 1
        // (type 2) into property 9 is in takenBy, so it is stored, returns true and sets one flag;
        // the int -4 (type 1) into the same property is refused, leaves the default 0 and gives
        // one warning.
        for (std::size_t type = 0; type < values.size(); ++type)
        {
            for (uint32_t property = 0; property < m_defaults.size(); ++property)
            {
                // A fresh collection: a second Init would carry the last accepted value over.
                m_collection = MaterialPropertyCollection();
                InitDefaults();
                m_collection.ClearAllPropertyDirtyFlags();
                m_trace.Clear();
                const bool taken = std::find(takenBy[type].begin(), takenBy[type].end(), property) != takenBy[type].end();
                EXPECT_EQ(m_collection.SetPropertyValue(At(property), values[type]), taken) << typeNames[type] << " into " << property;
                EXPECT_EQ(m_collection.GetPropertyValue(At(property)), taken ? values[type] : m_defaults[property])
                    << typeNames[type] << " into " << property;
                EXPECT_EQ(m_collection.GetPropertyDirtyFlags().count(), taken ? 1u : 0u) << typeNames[type] << " into " << property;
                // A refusal names both types.
                EXPECT_EQ(m_trace.Warnings().size(), taken ? 0u : 1u) << typeNames[type] << " into " << property;
            }
        }
    }

    TEST_F(MaterialPropertyCollectionTest, ANaNIsNeverEqualSoEverySetOfItIsAChange)
    {
        InitDefaults();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Round 0 replaces the default 0; round 1 sets NaN over a stored NaN, which is the case in
        // question. A set that compares with the stored value cannot see the two as equal, so
        // repeating it marks the property dirty again each time.
        for (int round = 0; round < 2; ++round)
        {
            m_collection.ClearAllPropertyDirtyFlags();
            EXPECT_TRUE(m_collection.SetPropertyValue(At(3), nan)) << round;
            EXPECT_TRUE(m_collection.GetPropertyDirtyFlags().test(3)) << round;
        }
        // Tested with isnan because an equality check would fail even when NaN was stored
        // correctly.
        EXPECT_TRUE(std::isnan(m_collection.GetPropertyValue<float>(At(3))));
    }

    TEST_F(MaterialPropertyCollectionTest, RefusedSetsChangeNeitherValueNorFlags)
    {
        InitDefaults();
        m_collection.ClearAllPropertyDirtyFlags();
        struct Case
        {
            // The kind selects the trace channel: a misuse such as a null index or an empty value
            // is an assert, while a mismatch with the layout is a warning.
            Index index;
            Value value;
            std::string kind;
            std::string message;
        };
        // Index 11 is one past the last descriptor. The last case has both an empty value and an
        // index without a descriptor: it is reported as an empty value, and the message falls back
        // to the number 40 because there is no name to print. A string is refused for the enum
        // even though "High" is one of its names, since only the number is accepted here.
        const std::vector<Case> cases = {
            { Index(), Value(true), "assert", "SetPropertyValue: Invalid MaterialPropertyIndex" },
            { At(11), Value(true), "warning", "MaterialPropertyDescriptor is null" },
            { At(9), Value(int32_t(1)), "warning", "Material property 'e': Accessed as type Int but is type Enum" },
            { At(3), Value(uint32_t(1)), "warning", "Material property 'f': Accessed as type UInt but is type Float" },
            { At(9), Value(VQStd::string("High")), "assert", "Unhandled material property value type" },
            { At(0), Value(), "assert", "Empty value found for material property 'b'" },
            { At(40), Value(), "assert", "Empty value found for material property [40], and this property does not have a descriptor." },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            EXPECT_FALSE(m_collection.SetPropertyValue(c.index, c.value)) << c.message;
            // These texts come without the "MaterialPropertyCollection: " prefix that Warnings()
            // and Errors() include in other tests.
            const std::vector<std::string> messages = m_trace.Messages(c.kind);
            // Must stop the test on a mismatch, because the next line reads the first element and
            // the list could be empty.
            ASSERT_EQ(messages.size(), 1u) << c.message;
            EXPECT_EQ(messages[0], c.message);
        }
        // Checked once after all the cases: any refusal that had written a slot or set a flag
        // would still show here.
        EXPECT_TRUE(m_collection.GetPropertyDirtyFlags().none());
        EXPECT_EQ(m_collection.GetPropertyValues(), m_defaults);
        // The enum accepts its number.
        EXPECT_TRUE(m_collection.SetPropertyValue(At(9), uint32_t(1)));
    }

    TEST_F(MaterialPropertyCollectionTest, ImageAssetsBecomeRuntimeImagesOrAreRefusedWithTheirReason)
    {
        InitDefaults();
        const Asset<StreamingImageAsset> asset = BuildImage("wood");
        EXPECT_TRUE(m_collection.SetPropertyValue(At(8), Asset<VQ::RPI::ImageAsset>(asset)));
        const VQ::Data::Instance<Image>& stored = m_collection.GetPropertyValue<VQ::Data::Instance<Image>>(At(8));
        ASSERT_TRUE(stored);
        // FindOrCreate returns the instance already registered for this asset, so equal pointers
        // show that the set resolved the reference to the shared runtime image. This is also why
        // setting the asset again is no change: it resolves to the same instance.
        EXPECT_EQ(stored.get(), StreamingImage::FindOrCreate(asset).get());
        EXPECT_FALSE(m_collection.SetPropertyValue(At(8), Value(Asset<VQ::RPI::ImageAsset>(asset)))) << "the same image again";

        // An invalid id empties the image, once.
        EXPECT_TRUE(m_collection.SetPropertyValue(At(8), Asset<VQ::RPI::ImageAsset>()));
        EXPECT_FALSE(m_collection.GetPropertyValue<VQ::Data::Instance<Image>>(At(8)));
        EXPECT_FALSE(m_collection.SetPropertyValue(At(8), Asset<VQ::RPI::ImageAsset>()));
        EXPECT_TRUE(m_trace.Reports().empty());

        // A reference of no image type is typed through the catalog; what it knows as no image is refused.
        const AssetId text = AddTextAsset("notes.txt", "text");
        EXPECT_FALSE(m_collection.SetPropertyValue(At(8), Asset<VQ::RPI::ImageAsset>(text, VQ::Uuid::CreateNull())));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "MaterialPropertyCollection: Unsupported image asset type: " +
                                                              VqAssetTest::TextAsset::RTTI_Type().ToString<std::string>() });

        // A streaming image that does not exist cannot be loaded.
        m_trace.Clear();
        // The reference carries the streaming image type, so it is not turned away as an
        // unsupported type like the text asset above; what fails is the load of an id that has no
        // asset.
        const Asset<VQ::RPI::ImageAsset> missing(AssetId(VQ::Uuid::CreateName("missing"), 0), VQ::VqTypeInfo<StreamingImageAsset>::Uuid());
        EXPECT_FALSE(m_collection.SetPropertyValue(At(8), missing));
        EXPECT_TRUE(SawImageError());
        // The image was emptied earlier in this test, and neither refused set put anything in its
        // place.
        EXPECT_FALSE(m_collection.GetPropertyValue<VQ::Data::Instance<Image>>(At(8)));
    }

    TEST_F(MaterialPropertyCollectionTest, TypedReadsFallBackToDefaultsAndCheckOnlyUnderValidation)
    {
        InitDefaults();
        // Off: a wrong type, a null index and an index past the values give the default silently.
        EXPECT_EQ(m_collection.GetPropertyValue<float>(At(0)), 0.0f);
        EXPECT_EQ(m_collection.GetPropertyValue<VQ::Vector3>(At(500)), VQ::Vector3(0.0f));
        EXPECT_EQ(m_collection.GetPropertyValue<int32_t>(Index()), 0);
        EXPECT_TRUE(m_trace.Reports().empty());

        // From here to the end of the test the same kind of read is also reported. Validation adds
        // the message but does not change the result: a wrong type or a null index still yields
        // the default of the requested type.
        RpiValidationScope validation;
        EXPECT_EQ(m_collection.GetPropertyValue<bool>(Index()), false);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "GetPropertyValue: Invalid MaterialPropertyIndex" });
        m_trace.Clear();
        EXPECT_EQ(m_collection.GetPropertyValue<int32_t>(At(9)), 0);
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "MaterialPropertyCollection: Material property 'e': Accessed as type Int but is type Enum" });
        // An enum is stored as an unsigned number, so uint32_t is the type that reads it.
        EXPECT_EQ(m_collection.GetPropertyValue<uint32_t>(At(9)), 0u);
    }

    TEST_F(MaterialPropertyCollectionTest, UntypedReadPastTheValuesGivesTheSharedEmptyValue)
    {
        InitDefaults();
        const Value& past = m_collection.GetPropertyValue(At(11));
        EXPECT_FALSE(past.IsValid());
        // Compares addresses, not contents: a read past the end and a read with a null index must
        // return a reference to the same object, one that outlives the call. Unlike the typed
        // reads, both report an error with validation off.
        EXPECT_EQ(&m_collection.GetPropertyValue(Index()), &past);
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialPropertyCollection: Property index out of range.",
                                        "MaterialPropertyCollection: Property index out of range." }));
    }

    TEST_F(MaterialPropertyCollectionTest, InitFailsOnTheFirstRefusedDefault)
    {
        VQStd::vector<Value> defaults = m_defaults;
        // Index 2 is the first default to be refused. Init stores in index order and stops there,
        // so 0 and 1 are stored while 3 and later have slots that were never filled.
        defaults[2] = Value();
        EXPECT_FALSE(m_collection.Init(m_layout.get(), defaults));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Empty value found for material property 'u'" });
        EXPECT_EQ(m_collection.GetPropertyValue<int32_t>(At(1)), 0);
        // The value 0 read above would also be the typed fallback for an empty slot; the dirty
        // flag is what proves that the default was really stored.
        EXPECT_TRUE(m_collection.GetPropertyDirtyFlags().test(1)) << "values before the refused one stay";
        EXPECT_FALSE(m_collection.GetPropertyValue(At(3)).IsValid()) << "values after it stay empty";

        m_trace.Clear();
        defaults = m_defaults;
        // Here every default is non-empty, and Init fails because the image at index 8 cannot be
        // loaded.
        defaults[8] = Value(Asset<VQ::RPI::ImageAsset>(AssetId(VQ::Uuid::CreateName("gone"), 0), VQ::VqTypeInfo<StreamingImageAsset>::Uuid()));
        EXPECT_FALSE(m_collection.Init(m_layout.get(), defaults));
        EXPECT_TRUE(SawImageError());
    }

    TEST_F(MaterialPropertyCollectionTest, AnInitAfterAFailedOneTakesItsOwnDefaults)
    {
        // The failed Init stored 'f' = 5 before it met the empty image default; that was a default, not an override.
        VQStd::vector<Value> failing = m_defaults;
        failing[3] = Value(5.0f);
        failing[8] = Value();
        EXPECT_FALSE(m_collection.Init(m_layout.get(), failing));
        EXPECT_EQ(m_collection.GetPropertyValue<float>(At(3)), 5.0f);

        // Values are carried over only if a caller set them. The 5 came from a default, so the
        // aborted Init must not leave it marked as an override, or this one would restore it over
        // the 0.
        InitDefaults();
        EXPECT_EQ(m_collection.GetPropertyValue<float>(At(3)), 0.0f) << "a default of the failed Init was carried over as an override";
        EXPECT_TRUE(m_collection.GetPropertyValues() == m_defaults);
    }

    TEST_F(MaterialPropertyCollectionTest, InitOfNoLayoutFailsAndLeavesEveryPropertyWithoutDescriptor)
    {
        InitDefaults();
        m_collection.ClearAllPropertyDirtyFlags();
        EXPECT_FALSE(m_collection.Init(nullptr, m_defaults));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "MaterialPropertyCollection: MaterialPropertiesLayout is invalid" });
        EXPECT_FALSE(m_collection.GetMaterialPropertiesLayout());
        EXPECT_EQ(m_collection.GetPropertyValues(), m_defaults) << "values stay";
        m_trace.Clear();
        // The slot for property 0 still exists, but without a layout there is no descriptor to
        // check the type against, so even a value of the right type is refused.
        EXPECT_FALSE(m_collection.SetPropertyValue(At(0), true));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "MaterialPropertyCollection: MaterialPropertyDescriptor is null" });
        EXPECT_TRUE(m_collection.GetPropertyDirtyFlags().none());
    }

    TEST_F(MaterialPropertyCollectionTest, ValueCountsOtherThanTheLayoutsAreReportedAndNeverWrittenPast)
    {
        // Fewer: the properties past the values have descriptors but no slots.
        VQStd::vector<Value> fewer(m_defaults.begin(), m_defaults.begin() + 4);
        EXPECT_TRUE(m_collection.Init(m_layout.get(), fewer));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "The number of properties in this material doesn't match the property layout" });
        m_trace.Clear();
        // Property 6 has a descriptor of the right type, so the type check alone would let this
        // through; the separate bounds check against the four slots is what stops a write past the
        // end.
        EXPECT_FALSE(m_collection.SetPropertyValue(At(6), VQ::Vector4(1.0f)));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "MaterialPropertyCollection: Property index out of range." });
        EXPECT_EQ(m_collection.GetPropertyValue<VQ::Vector4>(At(6)), VQ::Vector4(0.0f));
        EXPECT_EQ(m_collection.GetPropertyValues().size(), 4u);

        // More: the values past the layout have no descriptor.
        VQStd::vector<Value> more = m_defaults;
        // This twelfth value lands on index 11, where no descriptor exists, so it is refused and
        // Init fails.
        more.push_back(Value(1.0f));
        EXPECT_FALSE(m_collection.Init(m_layout.get(), more));
    }

    TEST_F(MaterialPropertyCollectionTest, ReInitCarriesOverriddenValuesWhoseTypeStillHolds)
    {
        InitDefaults();
        EXPECT_TRUE(m_collection.SetPropertyValue(At(3), 7.0f));
        EXPECT_TRUE(m_collection.SetPropertyValue(At(1), int32_t(5)));

        // Property 3 keeps its type; property 1 becomes a float.
        auto changed = MaterialPropertiesLayoutTester::Make({ MakeDescriptor("b", DataType::Bool), MakeDescriptor("i", DataType::Float),
            MakeDescriptor("u", DataType::UInt), MakeDescriptor("f", DataType::Float) });
        const VQStd::vector<Value> changedDefaults = { Value(false), Value(0.5f), Value(uint32_t(0)), Value(1.0f) };
        m_trace.Clear();
        // Cleared so that the count checked below comes from the next Init alone: four properties,
        // four flags, including the one whose override could not be carried.
        m_collection.ClearAllPropertyDirtyFlags();
        EXPECT_TRUE(m_collection.Init(changed.get(), changedDefaults));
        EXPECT_EQ(m_collection.GetPropertyValue<float>(At(3)), 7.0f) << "overridden, same type: carried";
        EXPECT_EQ(m_collection.GetPropertyValue<float>(At(1)), 0.5f) << "data type changed: the new default stays";
        // The warning comes from trying to carry the int 5 into a property that is now a float.
        // The refused carry does not make Init fail; the default 0.5 simply stays.
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "MaterialPropertyCollection: Material property 'i': Accessed as type Int but is type Float" });
        EXPECT_EQ(m_collection.GetPropertyDirtyFlags().count(), 4u) << "every stored default is dirty";

        // Carried again: the override survives a second Init.
        const VQStd::vector<Value> sevenDefault = { Value(false), Value(0.5f), Value(uint32_t(0)), Value(7.0f) };
        // The carried 7 must be marked as an override again during each Init, otherwise it would
        // survive the first one and be lost to the default 1 here.
        EXPECT_TRUE(m_collection.Init(changed.get(), changedDefaults));
        EXPECT_EQ(m_collection.GetPropertyValue<float>(At(3)), 7.0f);
        // A default equal to the carried value leaves the override clear, so the next Init's default wins.
        EXPECT_TRUE(m_collection.Init(changed.get(), sevenDefault));
        // The 7 is now only the default of the previous Init, so nothing is carried and 1 is
        // stored.
        EXPECT_TRUE(m_collection.Init(changed.get(), changedDefaults));
        EXPECT_EQ(m_collection.GetPropertyValue<float>(At(3)), 1.0f);
    }

    TEST_F(MaterialPropertyCollectionTest, ReInitCarriesAnOverrideToThePropertyOfItsName)
    {
        // A reloaded material type may insert a property: the override of "f" belongs to "f", wherever it now stands,
        // and never to the property that took its place.
        InitDefaults();
        EXPECT_TRUE(m_collection.SetPropertyValue(At(3), 7.0f));
        // The new "g" takes index 3 and pushes "f" to 4. Both are floats, so a carry by index
        // would pass the type check and silently give 7 to "g"; only matching by name puts it at
        // index 4.
        auto inserted = MaterialPropertiesLayoutTester::Make({ MakeDescriptor("b", DataType::Bool), MakeDescriptor("i", DataType::Int),
            MakeDescriptor("u", DataType::UInt), MakeDescriptor("g", DataType::Float), MakeDescriptor("f", DataType::Float) });
        const VQStd::vector<Value> insertedDefaults = { Value(false), Value(int32_t(0)), Value(uint32_t(0)), Value(0.25f), Value(1.0f) };
        EXPECT_TRUE(m_collection.Init(inserted.get(), insertedDefaults));
        EXPECT_EQ(m_collection.GetPropertyValue<float>(At(4)), 7.0f) << "f keeps its override";
        EXPECT_EQ(m_collection.GetPropertyValue<float>(At(3)), 0.25f) << "g was never overridden";

        // A property the new layout no longer has takes its override with it.
        auto removed = MaterialPropertiesLayoutTester::Make({ MakeDescriptor("b", DataType::Bool), MakeDescriptor("i", DataType::Int),
            MakeDescriptor("u", DataType::UInt), MakeDescriptor("g", DataType::Float) });
        // The old values hold "f" = 7 at index 4, but no descriptor has that name now. The
        // override is dropped without failing Init, and "g" takes its own default.
        EXPECT_TRUE(m_collection.Init(removed.get(), { Value(false), Value(int32_t(0)), Value(uint32_t(0)), Value(0.25f) }));
        EXPECT_EQ(m_collection.GetPropertyValue<float>(At(3)), 0.25f);
    }

    TEST_F(MaterialPropertyCollectionTest, AnOverrideKeepsItsNameAcrossAnInitOfNoLayout)
    {
        // The failed Init leaves the values and their override bits, but no layout: the next Init must still know
        // which property each value belonged to, not hand the override of "f" to the "g" now at its index.
        InitDefaults();
        EXPECT_TRUE(m_collection.SetPropertyValue(At(3), 7.0f));
        // After this call the collection has no layout to ask for names, so the names belonging to
        // the kept values must be remembered apart from it.
        EXPECT_FALSE(m_collection.Init(nullptr, m_defaults));
        auto inserted = MaterialPropertiesLayoutTester::Make({ MakeDescriptor("b", DataType::Bool), MakeDescriptor("i", DataType::Int),
            MakeDescriptor("u", DataType::UInt), MakeDescriptor("g", DataType::Float), MakeDescriptor("f", DataType::Float) });
        EXPECT_TRUE(m_collection.Init(inserted.get(), { Value(false), Value(int32_t(0)), Value(uint32_t(0)), Value(0.25f), Value(1.0f) }));
        EXPECT_EQ(m_collection.GetPropertyValue<float>(At(4)), 7.0f) << "f keeps its override";
        EXPECT_EQ(m_collection.GetPropertyValue<float>(At(3)), 0.25f) << "g was never overridden";
    }

    TEST_F(MaterialPropertyCollectionTest, ReInitWithItsOwnValuesKeepsThemAsTheNewDefaults)
    {
        // An owner that settles the current values as the defaults hands the collection what it holds.
        InitDefaults();
        EXPECT_TRUE(m_collection.SetPropertyValue(At(3), 7.0f));
        EXPECT_TRUE(m_collection.SetPropertyValue(At(9), uint32_t(1)));
        // A separate copy, so the comparison below does not depend on what Init does to the
        // collection's own storage.
        const VQStd::vector<Value> before = m_collection.GetPropertyValues();
        m_trace.Clear();

        // The overrides 7 and 1 arrive as the defaults too. Carrying them changes nothing, so they
        // lose their override marks, which the next Init shows by returning "f" to 0.
        EXPECT_TRUE(m_collection.Init(m_layout.get(), m_collection.GetPropertyValues()));
        EXPECT_EQ(m_collection.GetPropertyValues(), before);
        EXPECT_TRUE(m_trace.Reports().empty());
        // They are defaults now: the next Init's own defaults win.
        EXPECT_TRUE(m_collection.Init(m_layout.get(), m_defaults));
        EXPECT_EQ(m_collection.GetPropertyValue<float>(At(3)), 0.0f);
    }

    TEST_F(MaterialPropertyCollectionTest, DirtyFlagsCoverAll512BitsAndAnEmptyLayoutInitsEmpty)
    {
        auto empty = MaterialPropertiesLayoutTester::Make({});
        // An empty layout is valid and Init succeeds with nothing to store, unlike a null layout,
        // which makes it fail.
        EXPECT_TRUE(m_collection.Init(empty.get(), {}));
        EXPECT_TRUE(m_collection.GetPropertyValues().empty());
        EXPECT_TRUE(m_collection.GetPropertyDirtyFlags().none());
        InitDefaults();
        m_collection.SetAllPropertyDirtyFlags();
        // Every bit is set although the layout has only 11 properties, so after this call the
        // count is not the number of properties, and code that walks the flags must stop at the
        // end of the layout.
        EXPECT_EQ(m_collection.GetPropertyDirtyFlags().count(), 512u);
        m_collection.ClearAllPropertyDirtyFlags();
        EXPECT_TRUE(m_collection.GetPropertyDirtyFlags().none());
        EXPECT_TRUE(m_trace.Reports().empty());
    }
} // namespace
