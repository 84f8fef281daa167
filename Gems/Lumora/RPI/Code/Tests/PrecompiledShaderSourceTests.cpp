/*
 * Sends precompiled shader records and pipeline render settings through XML and binary object
 * streams and through type-erased any values, and compares what comes back. A fixture gives each
 * test its own serialize context, already filled with the needed types, and a trace that records
 * asserts. The shader record owns its supervariants, and these own their root variants, through
 * unique pointers, so the tests look at separate identity and destruction as well as at equal
 * values. Two shared helpers fill a shader record and compare two of them.
 */
#include <Lumora/RPI.Reflect/Shader/PrecompiledShaderAssetSourceData.h>
#include <Lumora/RPI.Reflect/System/PipelineRenderSettings.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;

    // GoogleTest builds a new fixture for each test, so the test that removes a class from the
    // context does not affect the others.
    class PrecompiledShaderSourceTest : public ::testing::Test
    {
    protected:
        PrecompiledShaderSourceTest()
        {
            VQ::Name::Reflect(&m_serialize);
            VQ::RHI::Size::Reflect(&m_serialize);
            VQ::RHI::ReflectFormatEnums(&m_serialize);
            VQ::RHI::MultisampleState::Reflect(&m_serialize);
            // This one call also brings in the supervariant and root variant records: the
            // constructor registers neither by itself, yet the first test finds both.
            PrecompiledShaderAssetSourceData::Reflect(&m_serialize);
            PipelineRenderSettings::Reflect(&m_serialize);
        }

        // The result is checked with EXPECT because GoogleTest's ASSERT macros need a function
        // that returns void. After a failure the bytes written so far are still returned.
        template<class T>
        std::string Save(const T& object, VQ::DataStream::StreamType type)
        {
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &object, VQ::VqTypeInfo<T>::Uuid(), &m_serialize));
            return std::string(bytes.begin(), bytes.end());
        }

        // Loads into an object that already exists, so a test can give the target other values
        // beforehand and see which ones the stream replaces. The memory stream works on the
        // string's own bytes, which have to live until the call ends.
        template<class T>
        bool Load(const std::string& stream, T& target)
        {
            VQ::IO::MemoryStream in(stream.data(), stream.size());
            return VQ::Utils::LoadObjectFromStreamInPlace(in, &m_serialize, VQ::VqTypeInfo<T>::Uuid(), &target);
        }

        // Members are destroyed in reverse order, so as the first one the name dictionary is there
        // before the context is filled and is still there while the context is torn down.
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_serialize;
    };

    TEST_F(PrecompiledShaderSourceTest, ReflectionRegistersEveryRecordWithItsVersionAndFields)
    {
        struct Case
        {
            VQ::Uuid m_typeId;
            unsigned int m_version;
            std::vector<std::string> m_fields;
        };
        // The ids, versions and field names are literals because stored streams depend on them.
        // Changing one in the class without handling old data makes this table fail.
        const Case cases[] = {
            { VQ::Uuid::CreateString("{661EF8A7-7BAC-41B6-AD5C-C7249B2390AD}"), 0, { "APIName", "RootShaderVariantAssetFileName" } },
            { VQ::Uuid::CreateString("{630BDF15-CE7C-4E2C-882E-4F7AF09C8BB6}"), 0, { "Name", "RootShaderVariantAssets" } },
            { VQ::Uuid::CreateString("{C6B606EF-B788-4979-BA0F-6A28B33A1372}"), 2, { "ShaderAssetFileName", "PlatformIdentifiers", "Supervariants" } },
            { VQ::Uuid::CreateString("{2F794FB5-78E4-478A-AC1B-4A71AE172340}"), 0, { "Size", "Format", "MultisampleState" } },
        };
        for (const Case& test : cases)
        {
            const VQ::Serialize::ClassData* classData = m_serialize.FindClassData(test.m_typeId);
            ASSERT_NE(classData, nullptr) << test.m_typeId.ToFixedString().c_str();
            EXPECT_EQ(classData->m_version, test.m_version);
            // The names are collected in registration order and compared as a whole, so a missing,
            // additional or moved field fails, not only a renamed one.
            std::vector<std::string> fields;
            for (const VQ::Serialize::ClassElement& element : classData->m_elements)
            {
                fields.emplace_back(element.m_name);
            }
            EXPECT_EQ(fields, test.m_fields) << classData->m_name;
            EXPECT_NE(classData->m_factory, nullptr) << classData->m_name;
        }
    }

    TEST_F(PrecompiledShaderSourceTest, RecordsAnswerOnlyToTheirOwnType)
    {
        PrecompiledSupervariantSourceData supervariant;
        // The record knows its own type but is not a kind of AssetData: it is plain source data
        // and cannot be passed where an asset is expected.
        EXPECT_TRUE(supervariant.RTTI_IsTypeOf(PrecompiledSupervariantSourceData::RTTI_Type()));
        EXPECT_FALSE(supervariant.RTTI_IsTypeOf(VQ::Data::AssetData::RTTI_Type()));
        EXPECT_EQ(std::string(supervariant.RTTI_GetTypeName()), "PrecompiledSupervariantSourceData");
    }

    //! Two supervariants ("" and "NoMSAA"), each with a root variant for "vulkan" and "null".
    void FillPrecompiledShader(PrecompiledShaderAssetSourceData& shader)
    {
        shader.m_shaderAssetFileName = "Shaders/Blit.vqshader";
        shader.m_platformIdentifiers = { "pc", "linux" };
        // One of the names is empty on purpose, so the streams also have to carry an empty name
        // and still keep its record in place.
        for (const char* supervariantName : { "", "NoMSAA" })
        {
            auto supervariant = std::make_unique<PrecompiledSupervariantSourceData>();
            supervariant->m_name = VQ::Name(supervariantName);
            for (const char* api : { "vulkan", "null" })
            {
                auto root = std::make_unique<PrecompiledRootShaderVariantAssetSourceData>();
                root->m_apiName = VQ::Name(api);
                // The file name joins both loop values: "vulkan_.vqshadervariant" for the unnamed
                // supervariant and "null_NoMSAA.vqshadervariant" for the other. The four names all
                // differ, so a child that ends up under the wrong parent is noticed.
                root->m_rootShaderVariantAssetFileName = std::string(api) + "_" + supervariantName + ".vqshadervariant";
                supervariant->m_rootShaderVariantAssets.push_back(std::move(root));
            }
            shader.m_supervariants.push_back(std::move(supervariant));
        }
    }

    //! Equal values in separate objects: a copy that shared a child with its source would fail.
    void ExpectSamePrecompiledShader(const PrecompiledShaderAssetSourceData& actual, const PrecompiledShaderAssetSourceData& expected)
    {
        EXPECT_EQ(actual.m_shaderAssetFileName, expected.m_shaderAssetFileName);
        EXPECT_EQ(actual.m_platformIdentifiers, expected.m_platformIdentifiers);
        // The loop takes its limit from the expected record but indexes both, so the sizes have to
        // agree first. The inner list is guarded in the same way.
        ASSERT_EQ(actual.m_supervariants.size(), expected.m_supervariants.size());
        for (std::size_t s = 0; s < expected.m_supervariants.size(); ++s)
        {
            const auto& expectedSupervariant = *expected.m_supervariants[s];
            const auto& actualSupervariant = *actual.m_supervariants[s];
            // Compares the addresses of the two objects, so equal contents alone are not enough.
            EXPECT_NE(&actualSupervariant, &expectedSupervariant);
            EXPECT_EQ(actualSupervariant.m_name, expectedSupervariant.m_name);
            ASSERT_EQ(actualSupervariant.m_rootShaderVariantAssets.size(), expectedSupervariant.m_rootShaderVariantAssets.size());
            for (std::size_t r = 0; r < expectedSupervariant.m_rootShaderVariantAssets.size(); ++r)
            {
                const auto& expectedRoot = *expectedSupervariant.m_rootShaderVariantAssets[r];
                const auto& actualRoot = *actualSupervariant.m_rootShaderVariantAssets[r];
                EXPECT_NE(&actualRoot, &expectedRoot);
                EXPECT_EQ(actualRoot.m_apiName, expectedRoot.m_apiName);
                EXPECT_EQ(actualRoot.m_rootShaderVariantAssetFileName, expectedRoot.m_rootShaderVariantAssetFileName);
            }
        }
    }

    TEST_F(PrecompiledShaderSourceTest, NestedRecordsSurviveBothStreamForms)
    {
        PrecompiledShaderAssetSourceData shader;
        FillPrecompiledShader(shader);
        for (VQ::DataStream::StreamType type : { VQ::DataStream::StreamXml, VQ::DataStream::StreamBinary })
        {
            // A new target for each format keeps the result of the XML pass from hiding a failure
            // of the binary one.
            PrecompiledShaderAssetSourceData loaded;
            ASSERT_TRUE(Load(Save(shader, type), loaded));
            ExpectSamePrecompiledShader(loaded, shader);
        }
    }

    TEST_F(PrecompiledShaderSourceTest, EveryRecordHasAnAnyFormThatCopiesByCloning)
    {
        // The any is created from the type id alone, without naming the class in the code. It must
        // hold a real object of that type straight away, not just remember the id.
        for (const VQ::Uuid& typeId : { PrecompiledRootShaderVariantAssetSourceData::RTTI_Type(), PrecompiledSupervariantSourceData::RTTI_Type(),
                 PrecompiledShaderAssetSourceData::RTTI_Type() })
        {
            VQStd::any value = m_serialize.CreateAny(typeId);
            ASSERT_TRUE(value.has_value()) << typeId.ToFixedString().c_str();
            EXPECT_EQ(VQ::Serialize::GetAnyTypeId(value), typeId);
            EXPECT_NE(VQ::Serialize::GetAnyValueAddress(value), nullptr);
        }

        VQStd::any held = m_serialize.CreateAny(PrecompiledShaderAssetSourceData::RTTI_Type());
        // This is the address of the object inside the any, so filling it changes the held record
        // itself and not a copy.
        auto* shader = static_cast<PrecompiledShaderAssetSourceData*>(VQ::Serialize::GetAnyValueAddress(held));
        ASSERT_NE(shader, nullptr);
        FillPrecompiledShader(*shader);

        // The children sit behind unique pointers, which cannot be copied member by member, so
        // copying the any has to build new children. The comparison below walks down to the root
        // variants to confirm it.
        VQStd::any copy = held;
        auto* copied = static_cast<PrecompiledShaderAssetSourceData*>(VQ::Serialize::GetAnyValueAddress(copy));
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied, shader);
        ExpectSamePrecompiledShader(*copied, *shader);
        // The copy must also be silent: an any whose class is unknown to the context reports an
        // assert when it is copied.
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PrecompiledShaderSourceTest, ARecordHeldInAnAnySurvivesBothStreamForms)
    {
        VQStd::any held = m_serialize.CreateAny(PrecompiledShaderAssetSourceData::RTTI_Type());
        auto* shader = static_cast<PrecompiledShaderAssetSourceData*>(VQ::Serialize::GetAnyValueAddress(held));
        ASSERT_NE(shader, nullptr);
        FillPrecompiledShader(*shader);
        for (VQ::DataStream::StreamType type : { VQ::DataStream::StreamXml, VQ::DataStream::StreamBinary })
        {
            // The target starts empty and so gives no hint of the type. The stream has to carry
            // the type id of the held record, which is checked before the pointer is cast.
            VQStd::any loaded;
            ASSERT_TRUE(Load(Save(held, type), loaded));
            EXPECT_EQ(VQ::Serialize::GetAnyTypeId(loaded), PrecompiledShaderAssetSourceData::RTTI_Type());
            auto* read = static_cast<PrecompiledShaderAssetSourceData*>(VQ::Serialize::GetAnyValueAddress(loaded));
            ASSERT_NE(read, nullptr);
            ExpectSamePrecompiledShader(*read, *shader);
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PrecompiledShaderSourceTest, CopyingARecordWhoseClassIsNoLongerReflectedAssertsWithItsName)
    {
        // The any has to be created while the class is still registered. Removing the class
        // afterwards leaves an object whose copy can no longer find its description.
        VQStd::any held = m_serialize.CreateAny(PrecompiledRootShaderVariantAssetSourceData::RTTI_Type());
        ASSERT_NE(VQ::Serialize::GetAnyValueAddress(held), nullptr);
        // Between these two calls the same Reflect function removes the class instead of adding
        // it. Only the root variant record is taken out.
        m_serialize.EnableRemoveReflection();
        PrecompiledRootShaderVariantAssetSourceData::Reflect(&m_serialize);
        m_serialize.DisableRemoveReflection();

        VQStd::any copy = held;
        // The failed copy ends up without a value instead of sharing the source's object, which
        // would give one record two owners.
        EXPECT_EQ(VQ::Serialize::GetAnyValueAddress(copy), nullptr);
        // The whole list is compared, so exactly one assert is allowed, and its text must name the
        // class that is missing.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{
            "Type PrecompiledRootShaderVariantAssetSourceData stored in any must be registered with the serialize context" });
    }

    TEST_F(PrecompiledShaderSourceTest, DestroyingTheShaderRecordDestroysEveryChild)
    {
        // Stands in for a root variant and counts its own destruction. The record holds it through
        // a pointer to the base class, so the count also depends on the base destructor being
        // virtual.
        struct CountedRoot : PrecompiledRootShaderVariantAssetSourceData
        {
            VQ_CLASS_ALLOCATOR(CountedRoot, VQ::SystemAllocator)
            explicit CountedRoot(int& destroyed)
                : m_destroyed(destroyed)
            {
            }
            ~CountedRoot() override { ++m_destroyed; }
            int& m_destroyed;
        };
        // The counter is declared outside the inner block because the destructors write to it
        // through a reference when the shader record leaves that block.
        int destroyed = 0;
        {
            PrecompiledShaderAssetSourceData shader;
            for (int s = 0; s < 2; ++s)
            {
                auto supervariant = std::make_unique<PrecompiledSupervariantSourceData>();
                for (int r = 0; r < 3; ++r)
                {
                    supervariant->m_rootShaderVariantAssets.push_back(std::make_unique<CountedRoot>(destroyed));
                }
                shader.m_supervariants.push_back(std::move(supervariant));
            }
            // Moving the unique pointers into the lists passes on ownership without destroying
            // anything, so the count is still zero here. After the block it must be 2 x 3 = 6: a
            // lower number would mean a leaked child.
            EXPECT_EQ(destroyed, 0);
        }
        EXPECT_EQ(destroyed, 6);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(PrecompiledShaderSourceTest, DefaultRenderSettingsRoundTripAsOneByOneByOneWithOneSample)
    {
        PipelineRenderSettings changed;
        changed.m_size = VQ::RHI::Size(640, 480, 2);
        changed.m_format = VQ::RHI::Format::R8G8B8A8_UNORM;
        changed.m_multisampleState = VQ::RHI::MultisampleState(4, 1);

        // The target starts with values other than the defaults. If the stream skipped fields that
        // have their default value, 640 x 480 x 2 and the old format would remain and the checks
        // below would fail.
        PipelineRenderSettings target = changed;
        ASSERT_TRUE(Load(Save(PipelineRenderSettings(), VQ::DataStream::StreamXml), target));
        EXPECT_EQ(target.m_size, VQ::RHI::Size(1, 1, 1));
        EXPECT_EQ(target.m_format, VQ::RHI::Format::Unknown);
        EXPECT_EQ(target.m_multisampleState.m_samples, 1u);
        EXPECT_EQ(target.m_multisampleState.m_quality, 0u);
        EXPECT_EQ(target.m_multisampleState.m_customPositionsCount, 0u);

        // The same target now goes the other way, from the defaults it has just taken back to the
        // changed values, this time through the binary form.
        ASSERT_TRUE(Load(Save(changed, VQ::DataStream::StreamBinary), target));
        EXPECT_EQ(target.m_size, changed.m_size);
        EXPECT_EQ(target.m_format, changed.m_format);
        EXPECT_EQ(target.m_multisampleState, changed.m_multisampleState);
    }
} // namespace
