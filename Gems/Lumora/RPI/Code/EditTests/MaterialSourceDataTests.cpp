/*
 * Loads material documents from JSON text into MaterialSourceData and checks the members, the
 * property values and the text written back. The fixture supplies Load and Store, and collects
 * reported errors in m_trace, so a test can check both the data and what was said about it.
 * Property values live in one flat set keyed by ids such as "baseColor.factor". Documents in the
 * older grouped form reach that set through UpgradeLegacyFormat, which has to run after the load
 * and before the values are read.
 */
#include <Lumora/RPI.Edit/Material/MaterialSourceData.h>

#include <MaterialJsonFixture.h>

#include <gtest/gtest.h>

namespace
{
    namespace JSR = VQ::JsonSerializationResult;
    using VQ::RPI::MaterialPropertyValue;
    using VQ::RPI::MaterialSourceData;

    class MaterialSourceDataTest : public RpiEditTest::MaterialJsonTest
    {
    };

    TEST_F(MaterialSourceDataTest, DocumentMembersLoad)
    {
        MaterialSourceData material;
        const JSR::ResultCode result = Load(material, R"({
            "description": "Oak", "materialType": "Materials/Types/Standard.materialtype",
            "parentMaterial": "Base.material", "materialTypeVersion": 3,
            "propertyValues": {"baseColor.color": [0.5, 0.25, 0.125], "baseColor.factor": 0.75, "opacity.mode": "Cutout"}
        })");
        EXPECT_EQ(result.GetProcessing(), JSR::Processing::Completed);
        EXPECT_EQ(material.m_description, "Oak");
        EXPECT_EQ(material.m_materialType, "Materials/Types/Standard.materialtype");
        EXPECT_EQ(material.m_parentMaterial, "Base.material");
        EXPECT_EQ(material.m_materialTypeVersion, 3u);
        EXPECT_EQ(material.GetPropertyValues().size(), 3u);
        // A material document names no property types, so the form of the JSON value decides:
        // three numbers give a Vector3, and an enum name such as "Cutout" stays a string.
        EXPECT_EQ(material.GetPropertyValue(VQ::Name("baseColor.color")), MaterialPropertyValue(VQ::Vector3(0.5f, 0.25f, 0.125f)));
        EXPECT_EQ(material.GetPropertyValue(VQ::Name("opacity.mode")), MaterialPropertyValue(VQStd::string("Cutout")));

        MaterialSourceData empty;
        Load(empty, "{\"description\": \"\"}");
        // A document without materialTypeVersion leaves the largest 32-bit unsigned number, so an
        // absent version can be told apart from an explicit 0.
        EXPECT_EQ(empty.m_materialTypeVersion, 4294967295u);
    }

    TEST_F(MaterialSourceDataTest, LegacyGroupsMoveIntoPropertyValues)
    {
        MaterialSourceData material;
        // "baseColor.factor" is given in both forms, 0.5 in the legacy group and 0.25 in the flat
        // set, to pin which one survives the upgrade. "bad group" contains a space and cannot
        // become part of an id.
        Load(material, R"({
            "properties": {"baseColor": {"factor": 0.5, "color": [1, 0, 0]}, "bad group": {"x": 1}},
            "propertyValues": {"baseColor.factor": 0.25, "other.value": true}
        })");
        material.UpgradeLegacyFormat();
        EXPECT_EQ(material.GetPropertyValue(VQ::Name("baseColor.factor")), MaterialPropertyValue(0.5f)) << "the legacy value wins";
        EXPECT_EQ(material.GetPropertyValue(VQ::Name("baseColor.color")), MaterialPropertyValue(VQ::Vector3(1, 0, 0)));
        EXPECT_EQ(material.GetPropertyValue(VQ::Name("other.value")), MaterialPropertyValue(true));
        // The three are "baseColor.factor", merged from both forms, "baseColor.color" and
        // "other.value". The value "x" of the bad group is dropped and leaves just the error
        // checked next.
        EXPECT_EQ(material.GetPropertyValues().size(), 3u) << "an invalid group name forms no id";
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialUtils: Group name 'bad group' is not a valid identifier" }));

        // This is a copy, so the comparison shows that a second upgrade changes nothing, not even
        // values set by the first.
        const auto before = material.GetPropertyValues();
        material.UpgradeLegacyFormat();
        EXPECT_EQ(material.GetPropertyValues(), before);
        // After the upgrade the legacy member must be gone from the stored text as well, or the
        // next load would merge it over the newer values again.
        const std::string stored = Store(material, nullptr, false);
        EXPECT_EQ(stored.find("\"properties\""), std::string::npos) << stored;
        EXPECT_NE(stored.find("\"propertyValues\""), std::string::npos) << stored;
    }

    TEST_F(MaterialSourceDataTest, PropertyValueAccessors)
    {
        MaterialSourceData material;
        // An empty name is ignored and makes no entry.
        material.SetPropertyValue(VQ::Name(), MaterialPropertyValue(1.0f));
        EXPECT_TRUE(material.GetPropertyValues().empty());

        material.SetPropertyValue(VQ::Name("a.b"), MaterialPropertyValue(1.0f));
        // Setting an id twice replaces its value; the size of 1 checked further down relies on
        // that.
        material.SetPropertyValue(VQ::Name("a.b"), MaterialPropertyValue(2.0f));
        EXPECT_EQ(material.GetPropertyValue(VQ::Name("a.b")), MaterialPropertyValue(2.0f));
        EXPECT_TRUE(material.HasPropertyValue(VQ::Name("a.b")));

        // A lookup that finds nothing returns one shared invalid value by reference, so the
        // addresses for "x" and "y" match. It inserts nothing either: the size is still 1
        // afterwards.
        const MaterialPropertyValue& missing = material.GetPropertyValue(VQ::Name("x"));
        EXPECT_FALSE(missing.IsValid());
        EXPECT_EQ(&missing, &material.GetPropertyValue(VQ::Name("y")));

        // Removing an id that is not there is allowed and leaves the other entries alone.
        material.RemovePropertyValue(VQ::Name("absent"));
        EXPECT_EQ(material.GetPropertyValues().size(), 1u);
        material.RemovePropertyValue(VQ::Name("a.b"));
        EXPECT_FALSE(material.HasPropertyValue(VQ::Name("a.b")));
    }

    TEST_F(MaterialSourceDataTest, StoredDocumentReadsBack)
    {
        MaterialSourceData material;
        material.m_materialType = "Standard.materialtype";
        material.m_materialTypeVersion = 5;
        material.SetPropertyValue(VQ::Name("baseColor.color"), MaterialPropertyValue(VQ::Color(0.5f, 0.5f, 0.5f, 1.0f)));
        // False has to be written like other values. If it were left out as a default, the lookup
        // after loading would return the invalid value, which differs from false.
        material.SetPropertyValue(VQ::Name("baseColor.useTexture"), MaterialPropertyValue(false));
        const std::string json = Store(material, nullptr, false);
        MaterialSourceData back;
        EXPECT_EQ(Load(back, json.c_str()).GetProcessing(), JSR::Processing::Completed) << json;
        EXPECT_EQ(back.m_materialType, "Standard.materialtype");
        EXPECT_EQ(back.m_materialTypeVersion, 5u);
        EXPECT_EQ(back.GetPropertyValue(VQ::Name("baseColor.color")), MaterialPropertyValue(VQ::Vector4(0.5f, 0.5f, 0.5f, 1.0f)))
            << "colours come back as four numbers";
        EXPECT_EQ(back.GetPropertyValue(VQ::Name("baseColor.useTexture")), MaterialPropertyValue(false));
    }
} // namespace
