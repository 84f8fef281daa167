/*
 * Tests saving and loading physics material assets through a GenericAssetHandler, using byte
 * buffers in memory. The fixture reflects the property and asset types into its context, then
 * builds the handler on that context and registers it. Save and Load wrap the handler's calls, and
 * the tests compare the type name, version and property map, or expect null for bad input. Assets
 * are reference counted, so each Acquire in the helpers and tests has to be matched by a Release.
 */
#include <VqFramework/Asset/GenericAssetHandler.h>
#include <VqFramework/Physics/Material/MaterialAsset.h>

#include "Asset/AssetTypesFixture.h"

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/IO/ByteContainerStream.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
    using Physics::MaterialAsset;
    using Physics::MaterialPropertyValue;
    using Handler = VqFramework::GenericAssetHandler<MaterialAsset>;

    class MaterialAssetTest : public VqFrameworkTest::AssetTypesTest
    {
    protected:
        // The base class is set up first and torn down last, because the handler works with the
        // m_context that the fixture inherits.
        void SetUp() override
        {
            VqFrameworkTest::AssetTypesTest::SetUp();
            MaterialPropertyValue::Reflect(&m_context);
            MaterialAsset::Reflect(&m_context);
            m_handler = std::make_unique<Handler>("Physics Material", "Physics Material", MaterialAsset::FileExtension, VQ::Uuid(), &m_context);
            // The asset manager destroys a released asset through the handler of its type; without
            // one it keeps the asset, and every asset of these tests would stay behind.
            VQ::Data::AssetManager::Instance().RegisterHandler(m_handler.get(), VQ::VqTypeInfo<MaterialAsset>::Uuid());
        }
        void TearDown() override
        {
            // The handler was given a pointer to m_context, so it goes before the base class is
            // torn down.
            m_handler.reset();
            VqFrameworkTest::AssetTypesTest::TearDown();
        }

        // Returns the saved bytes as text. The count taken by Acquire is not given back here, so
        // the asset outlives the temporary handle and the caller must Release it afterwards.
        std::string Save(MaterialAsset& asset)
        {
            VQStd::vector<VQ::u8> bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            asset.Acquire();
            const bool saved = m_handler->SaveAssetData(VQ::Data::Asset<VQ::Data::AssetData>(&asset, VQ::Data::AssetLoadBehavior::Default), &stream);
            EXPECT_TRUE(saved);
            return std::string(bytes.begin(), bytes.end());
        }

        //! Loads the bytes into a new asset; null when the handler answered an error.
        std::unique_ptr<MaterialAsset, void (*)(MaterialAsset*)> Load(const std::string& bytes)
        {
            // The deleter calls Release instead of delete. It gives back the count that the next
            // line takes, so the asset goes when its last holder lets go.
            std::unique_ptr<MaterialAsset, void (*)(MaterialAsset*)> asset(new MaterialAsset(), [](MaterialAsset* a) { a->Release(); });
            asset->Acquire();
            auto stream = std::make_shared<VQ::Data::AssetDataStream>();
            stream->Open(VQStd::vector<VQ::u8>(bytes.begin(), bytes.end()));
            const auto result = m_handler->LoadAssetData(VQ::Data::Asset<VQ::Data::AssetData>(asset.get(), VQ::Data::AssetLoadBehavior::Default),
                stream, [](const VQ::Data::AssetFilterInfo&) { return false; });
            // Any result but LoadComplete counts as a failure. The reset releases the asset, so a
            // test never sees one that is partly filled.
            if (result != VQ::Data::AssetHandler::LoadResult::LoadComplete)
            {
                asset.reset();
            }
            return asset;
        }

        std::unique_ptr<Handler> m_handler;
    };

    TEST_F(MaterialAssetTest, SavedAndReloadedAssetKeepsTypeVersionAndProperties)
    {
        auto* asset = new MaterialAsset();
        // The five properties hold a float, a vector, a string, an unsigned number and a bool, so
        // the round trip passes through five different kinds of value.
        asset->SetData("Ice", 3,
            { { "Friction", MaterialPropertyValue(0.05f) }, { "Tint", MaterialPropertyValue(VQ::Vector3(0.1f, 0.2f, 0.3f)) },
                { "Surface", MaterialPropertyValue(VQStd::string("slippery")) }, { "Layers", MaterialPropertyValue(4u) },
                { "Bouncy", MaterialPropertyValue(true) } });
        const std::string xml = Save(*asset);
        EXPECT_NE(xml.find("Physics::MaterialAsset"), std::string::npos) << xml;

        auto loaded = Load(xml);
        // An ASSERT, because the lines below dereference the pointer.
        ASSERT_NE(loaded, nullptr) << xml;
        EXPECT_EQ(loaded->GetMaterialType(), "Ice");
        EXPECT_EQ(loaded->GetVersion(), 3u);
        EXPECT_EQ(loaded->GetMaterialProperties(), asset->GetMaterialProperties());
        EXPECT_EQ(loaded->GetMaterialProperties().at("Tint").GetValue<VQ::Vector3>(), VQ::Vector3(0.1f, 0.2f, 0.3f));
        EXPECT_TRUE(m_trace.Asserts().empty());
        // Gives back the count that Save took. It has to come last, since the comparisons above
        // still read the original asset.
        asset->Release();
    }

    // Written by hand in the object-stream XML form: a material with a colour and an int, the
    // variant alternatives named by their index fields.
    constexpr const char* HandWritten = R"(<ObjectStream version="3">
	<Class name="Physics::MaterialAsset" version="6" type="{E4EF58EE-B1D1-46C8-BE48-BB62B8247386}">
		<Class name="AssetData" field="BaseClass1" version="1" type="{AF3F7D32-1536-422A-89F3-A11E1F5B5A9C}"/>
		<Class name="VQStd::string" field="MaterialType" value="Rubber" type="{03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9}"/>
		<Class name="unsigned int" field="Version" value="2" type="{43DA906B-7DEF-4CA8-9790-854106D3F983}"/>
		<Class name="map" field="MaterialProperties" type="{429411E8-32BF-5C3D-80DD-B05B31E393AC}">
			<Class name="pair" field="element" type="{0C49DCC1-9194-564A-B3EB-DAD3BB728782}">
				<Class name="VQStd::string" field="value1" value="DebugColor" type="{03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9}"/>
				<Class name="Physics::MaterialPropertyValue" field="value2" version="1" type="{2D9822B6-B4AD-4635-87FD-08F857EEB152}">
					<Class name="variant" field="Value" type="{863C82E7-4E39-5A9E-BE82-843D5412221D}">
						<Class name="Color" field="Value9" value="1.0000000 0.5000000 0.2500000 1.0000000" type="{7894072A-9050-4F0F-901B-34B1A0D29417}"/>
					</Class>
				</Class>
			</Class>
			<Class name="pair" field="element" type="{0C49DCC1-9194-564A-B3EB-DAD3BB728782}">
				<Class name="VQStd::string" field="value1" value="CombineMode" type="{03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9}"/>
				<Class name="Physics::MaterialPropertyValue" field="value2" version="1" type="{2D9822B6-B4AD-4635-87FD-08F857EEB152}">
					<Class name="variant" field="Value" type="{863C82E7-4E39-5A9E-BE82-843D5412221D}">
						<Class name="int" field="Value3" value="-2" type="{72039442-EB38-4D42-A1AD-CB68F7E0EEF6}"/>
					</Class>
				</Class>
			</Class>
		</Class>
	</Class>
</ObjectStream>
)";

    TEST_F(MaterialAssetTest, LoadsAHandWrittenFile)
    {
        auto loaded = Load(HandWritten);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetMaterialType(), "Rubber");
        EXPECT_EQ(loaded->GetVersion(), 2u);
        // The maps are compared whole, so a missing or additional property fails as well. The
        // literal -2 is an int, the same kind of value that the stream stores.
        const MaterialAsset::MaterialProperties expected = { { "DebugColor", MaterialPropertyValue(VQ::Color(1.0f, 0.5f, 0.25f, 1.0f)) },
            { "CombineMode", MaterialPropertyValue(-2) } };
        EXPECT_EQ(loaded->GetMaterialProperties(), expected);
    }

    // Whatever is wrong with the bytes, Load must answer null rather than hand out an empty or
    // partly read asset.
    TEST_F(MaterialAssetTest, BadFilesLoadAsErrors)
    {
        const std::string handWritten = HandWritten;
        // Half of the valid file ends with its elements still open. The binary case is given its
        // length because it starts with zero bytes, and without the length the string would be
        // empty.
        const std::string cases[] = {
            "",
            "not an object stream",
            handWritten.substr(0, handWritten.size() / 2),
            // A stream of another class.
            R"(<ObjectStream version="3"><Class name="AssetData" version="1" type="{AF3F7D32-1536-422A-89F3-A11E1F5B5A9C}"/></ObjectStream>)",
            std::string("\x00\x00\x00\x03\xff\xff", 6),
        };
        for (const std::string& bytes : cases)
        {
            EXPECT_EQ(Load(bytes), nullptr) << bytes;
        }
    }

    // SetData alone takes the asset from NotLoaded to Ready, with no load through the handler. The
    // later calls show that it also replaces the data of an asset that is Ready already.
    TEST_F(MaterialAssetTest, SetDataMakesTheAssetReadyWhateverItsStatus)
    {
        MaterialAsset asset;
        EXPECT_EQ(asset.GetStatus(), VQ::Data::AssetStatus::NotLoaded);
        asset.SetData("Wood", 1, {});
        EXPECT_EQ(asset.GetStatus(), VQ::Data::AssetStatus::Ready);
        // Its own map handed back in keeps its content.
        asset.SetData("Wood", 2, { { "Friction", MaterialPropertyValue(0.5f) } });
        // If the getter hands out a reference, the argument and the map being replaced are one
        // object, and clearing the member before copying would lose the Friction entry.
        asset.SetData("Oak", 3, asset.GetMaterialProperties());
        EXPECT_EQ(asset.GetMaterialType(), "Oak");
        EXPECT_EQ(asset.GetVersion(), 3u);
        EXPECT_EQ(asset.GetMaterialProperties().size(), 1u);
    }

    TEST_F(MaterialAssetTest, SavingAnotherAssetClassAssertsAndWritesNothing)
    {
        auto* other = new VqAssetTest::TextAsset();
        // The test holds a count of its own, so the object outlives the temporary handle below
        // until the Release at the end.
        other->Acquire();
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        // The handle is typed as the base class AssetData, so the compiler accepts an asset of
        // another class and the handler has to find the mismatch at run time.
        EXPECT_FALSE(m_handler->SaveAssetData(VQ::Data::Asset<VQ::Data::AssetData>(other, VQ::Data::AssetLoadBehavior::Default), &stream));
        EXPECT_TRUE(m_trace.Saw("Asset is of the wrong type."));
        // The refusal must come before anything is written, so that the stream isn't left with
        // part of an asset.
        EXPECT_TRUE(bytes.empty());
        other->Release();
    }

    // The extension is compared with its case. The first two products differ in nothing but the
    // capitals of their extension.
    TEST_F(MaterialAssetTest, AcceptsOnlyTheExactExtension)
    {
        EXPECT_TRUE(m_handler->AcceptsAsset(AddProduct("ice.physicsmaterial", HandWritten, MaterialAsset::RTTI_Type())));
        EXPECT_FALSE(m_handler->AcceptsAsset(AddProduct("ice.PhysicsMaterial", HandWritten, MaterialAsset::RTTI_Type())));
        // This id is made from a name and doesn't come from AddProduct, so there is no product
        // whose extension could be checked.
        EXPECT_FALSE(m_handler->AcceptsAsset(VQ::Data::AssetId(VQ::Uuid::CreateName("not in the catalog"), 0)));
    }
} // namespace
