/*
 * Loads material property definitions from JSON text and stores them back, checking the resulting
 * members, the result code and the reported messages. The Load and Store calls come from the
 * shared JSON fixture. Load fills the object it is given and, when handed a vector, collects the
 * text of the reports there, the one for the whole definition coming last. That is why the tests
 * look at the last message for the overall verdict and search the vector for a particular
 * complaint. The later tests turn to the written text and end with a round trip.
 */
#include <Lumora/RPI.Edit/Material/MaterialPropertySourceData.h>

#include <MaterialJsonFixture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    namespace JSR = VQ::JsonSerializationResult;
    using VQ::RPI::MaterialPropertyDataType;
    using VQ::RPI::MaterialPropertyOutputType;
    using VQ::RPI::MaterialPropertySourceData;
    using VQ::RPI::MaterialPropertyValue;
    using VQ::RPI::MaterialPropertyVisibility;
    using Connection = MaterialPropertySourceData::Connection;

    class MaterialPropertySerializerTest : public RpiEditTest::MaterialJsonTest
    {
    protected:
        // Matches a whole message, not a part of it, so the wording given by a test has to be
        // exact. Position and repetition do not matter; a test that cares about how often a
        // message came counts it itself.
        bool Reported(const std::vector<std::string>& messages, const std::string& text)
        {
            return std::find(messages.begin(), messages.end(), text) != messages.end();
        }
    };

    // Every member in this text has a value that differs from what an absent member would leave,
    // except the vector labels. Those are given on a Float on purpose: they are dropped, yet the
    // load still counts as completed and raises no warning.
    TEST_F(MaterialPropertySerializerTest, FullDefinitionLoadsEveryMember)
    {
        MaterialPropertySourceData property;
        std::vector<std::string> messages;
        const JSR::ResultCode result = Load(property, R"({
            "name": "factor", "displayName": "Factor", "description": "How much.",
            "type": "Float", "visibility": "Hidden", "defaultValue": 0.5,
            "min": 0.0, "max": 1.0, "softMin": 0.1, "softMax": 0.9, "step": 0.05,
            "connection": {"type": "ShaderInput", "name": "m_factor"},
            "enumValues": ["a", "b"], "enumIsUv": true, "vectorLabels": ["ignored"]
        })", &messages);
        EXPECT_EQ(result.GetProcessing(), JSR::Processing::Completed);
        EXPECT_EQ(messages.back(), "Successfully loaded property definition.");
        EXPECT_EQ(property.GetName(), "factor");
        EXPECT_EQ(property.m_displayName, "Factor");
        EXPECT_EQ(property.m_description, "How much.");
        EXPECT_EQ(property.m_dataType, MaterialPropertyDataType::Float);
        EXPECT_EQ(property.m_visibility, MaterialPropertyVisibility::Hidden);
        EXPECT_EQ(property.m_value, MaterialPropertyValue(0.5f));
        EXPECT_EQ(property.m_min, MaterialPropertyValue(0.0f));
        EXPECT_EQ(property.m_max, MaterialPropertyValue(1.0f));
        EXPECT_EQ(property.m_softMin, MaterialPropertyValue(0.1f));
        EXPECT_EQ(property.m_softMax, MaterialPropertyValue(0.9f));
        EXPECT_EQ(property.m_step, MaterialPropertyValue(0.05f));
        // An assertion that ends the test, since the next lines index the first element and would
        // read past an empty vector.
        ASSERT_EQ(property.m_outputConnections.size(), 1u);
        EXPECT_EQ(property.m_outputConnections[0].m_type, MaterialPropertyOutputType::ShaderInput);
        EXPECT_EQ(property.m_outputConnections[0].m_name, "m_factor");
        EXPECT_EQ(property.m_enumValues, (VQStd::vector<VQStd::string>{ "a", "b" }));
        EXPECT_TRUE(property.m_enumIsUv);
        EXPECT_TRUE(property.m_vectorLabels.empty()) << "labels are read for vectors only";
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(MaterialPropertySerializerTest, MissingDefaultsBecomeTheTypesDefault)
    {
        // Each row pairs a definition with the value expected after loading. Without a default the
        // value still takes the alternative of the declared type: zero for numbers and vectors,
        // opaque white for Color, an empty string for Image. Two rows do give a default, to show
        // that it replaces the type's own. With no type at all there is nothing to choose from and
        // the value stays invalid.
        const struct
        {
            const char* m_json;
            MaterialPropertyValue m_expected;
        } cases[] = {
            { R"({"type": "Float"})", MaterialPropertyValue(0.0f) },
            { R"({"type": "Bool"})", MaterialPropertyValue(false) },
            { R"({"type": "UInt"})", MaterialPropertyValue(uint32_t(0)) },
            { R"({"type": "Color"})", MaterialPropertyValue(VQ::Color(1.0f, 1.0f, 1.0f, 1.0f)) },
            { R"({"type": "Vector3", "vectorLabels": ["R", "G", "B"]})", MaterialPropertyValue(VQ::Vector3(0.0f)) },
            { R"({"type": "Image"})", MaterialPropertyValue(VQStd::string()) },
            { R"({"type": "SamplerState"})", MaterialPropertyValue(VQ::RHI::SamplerState()) },
            { R"({"type": "Enum", "enumValues": ["Off", "On"], "defaultValue": "On"})", MaterialPropertyValue(VQStd::string("On")) },
            { R"({"type": "Image", "defaultValue": "Textures/wood.png"})", MaterialPropertyValue(VQStd::string("Textures/wood.png")) },
            { R"({"name": "untyped"})", MaterialPropertyValue() },
        };
        for (const auto& c : cases)
        {
            MaterialPropertySourceData property;
            std::vector<std::string> messages;
            const JSR::ResultCode result = Load(property, c.m_json, &messages);
            EXPECT_EQ(property.m_value, c.m_expected) << c.m_json;
            EXPECT_EQ(result.GetProcessing(), JSR::Processing::Completed) << c.m_json;
            EXPECT_EQ(messages.back(), "Successfully loaded property definition.") << c.m_json;
            EXPECT_FALSE(property.m_min.IsValid()) << c.m_json;
        }
        MaterialPropertySourceData labelled;
        Load(labelled, R"({"type": "Vector3", "vectorLabels": ["R", "G", "B"]})");
        EXPECT_EQ(labelled.m_vectorLabels, (VQStd::vector<VQStd::string>{ "R", "G", "B" }));
    }

    // The name wins over the id even when the id comes first in the text, as in the second
    // definition. Storing writes the name key alone, so a definition loaded from the older form
    // changes to the newer one when it is saved.
    TEST_F(MaterialPropertySerializerTest, NameFallsBackToTheOlderId)
    {
        MaterialPropertySourceData fromId;
        Load(fromId, R"({"id": "old", "type": "Bool"})");
        EXPECT_EQ(fromId.GetName(), "old");
        MaterialPropertySourceData both;
        Load(both, R"({"id": "old", "name": "new", "type": "Bool"})");
        EXPECT_EQ(both.GetName(), "new");
        const std::string stored = Store(fromId, nullptr, false);
        EXPECT_NE(stored.find(R"("name":"old")"), std::string::npos) << stored;
        EXPECT_EQ(stored.find(R"("id")"), std::string::npos) << stored;

        Connection connection;
        Load(connection, R"({"id": "o_enable"})");
        EXPECT_EQ(connection.m_name, "o_enable");
        EXPECT_EQ(connection.m_type, MaterialPropertyOutputType::Count);
        // With the last argument false, members that hold their defaults are left out. Count is
        // the type a connection has when none was given, so only the name is written.
        EXPECT_EQ(Store(connection, nullptr, false), R"({"name":"o_enable"})");
    }

    TEST_F(MaterialPropertySerializerTest, BadInputIsReportedAndSkipped)
    {
        // Starts with a name so that the refused array can be seen to leave the object untouched.
        // The element inside would be a valid definition, but the array around it is not opened.
        MaterialPropertySourceData property("kept");
        std::vector<std::string> messages;
        EXPECT_EQ(Load(property, R"([{"name": "x"}])", &messages).GetOutcome(), JSR::Outcomes::Unsupported);
        EXPECT_TRUE(Reported(messages, "Property definition must be a JSON object."));
        EXPECT_EQ(property.GetName(), "kept");

        // The same vector serves each part of the test, and its messages would pile up. Without
        // clearing, a message from an earlier part could satisfy a later check.
        messages.clear();
        MaterialPropertySourceData unknown;
        Load(unknown, R"({"name": "a", "Type": "Float", "extra": 1})", &messages);
        // The two are Type and extra; name is known and is not counted. The misspelt key therefore
        // costs the property its type but not its name.
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "Skipping unrecognized field"), 2);
        EXPECT_EQ(unknown.m_dataType, MaterialPropertyDataType::Invalid) << "keys are case-sensitive";

        messages.clear();
        MaterialPropertySourceData stringConnection;
        Load(stringConnection, R"({"name": "a", "connection": "m_a"})", &messages);
        // A connection of the wrong JSON kind still adds an entry, left with the default type and
        // an empty name. Code that walks the connections has to expect such entries after a faulty
        // load.
        ASSERT_EQ(stringConnection.m_outputConnections.size(), 1u);
        EXPECT_EQ(stringConnection.m_outputConnections[0].m_type, MaterialPropertyOutputType::Count);
        EXPECT_TRUE(stringConnection.m_outputConnections[0].m_name.empty());
        EXPECT_TRUE(Reported(messages, "Property connection must be a JSON object."));

        messages.clear();
        MaterialPropertySourceData badDefault;
        // The Vector3 default is in place before the text "red" is tried, so the value keeps the
        // right alternative although the load is only partial.
        const JSR::ResultCode result = Load(badDefault, R"({"type": "Vector3", "defaultValue": "red", "min": 1})", &messages);
        EXPECT_TRUE(badDefault.m_value.Is<VQ::Vector3>()) << "a default that does not load stays the type's default";
        EXPECT_FALSE(badDefault.m_min.IsValid()) << "limits are read for numbers only";
        EXPECT_NE(result.GetProcessing(), JSR::Processing::Completed);
        EXPECT_EQ(messages.back(), "Partially loaded property definition.");

        messages.clear();
        MaterialPropertySourceData badLimit;
        // The limits load independently: the failure of min does not keep max from being read as
        // the integer 4.
        Load(badLimit, R"({"type": "Int", "min": "low", "max": 4})", &messages);
        EXPECT_FALSE(badLimit.m_min.IsValid()) << "a limit that does not load is left as it was";
        EXPECT_EQ(badLimit.m_max, MaterialPropertyValue(int32_t(4)));
    }

    TEST_F(MaterialPropertySerializerTest, ConnectionsAsOneObjectOrAnArray)
    {
        MaterialPropertySourceData single;
        MaterialPropertySourceData array;
        Load(single, R"({"connection": {"type": "ShaderOption", "name": "o_a"}})");
        Load(array, R"({"connection": [{"type": "ShaderOption", "name": "o_a"}]})");
        ASSERT_EQ(single.m_outputConnections.size(), 1u);
        ASSERT_EQ(array.m_outputConnections.size(), 1u);
        EXPECT_EQ(single.m_outputConnections[0].m_type, array.m_outputConnections[0].m_type);
        EXPECT_EQ(single.m_outputConnections[0].m_name, array.m_outputConnections[0].m_name);

        // The form the connection was read from is not remembered. One connection is written as a
        // plain object even when it came from an array, and the array form appears from two on, in
        // the order of the vector.
        EXPECT_NE(Store(array, nullptr, false).find(R"("connection":{"type":"ShaderOption","name":"o_a"})"), std::string::npos);
        array.m_outputConnections.emplace_back(MaterialPropertyOutputType::ShaderEnabled, "forward");
        const std::string two = Store(array, nullptr, false);
        EXPECT_NE(two.find(R"("connection":[{"type":"ShaderOption","name":"o_a"},{"type":"ShaderEnabled","name":"forward"}])"),
            std::string::npos)
            << two;
    }

    TEST_F(MaterialPropertySerializerTest, StoredDefinitionsKeepTheirOrderAndLimits)
    {
        // The expected text shows what decides whether a member is written. The value 0 is the
        // default of Int and is left out, while the minimum 0 is written, because a limit counts
        // as given once it is valid, whatever its number. The comparison covers the whole string,
        // so the order of the members is fixed too.
        MaterialPropertySourceData property("count");
        property.m_dataType = MaterialPropertyDataType::Int;
        property.m_value = int32_t(0);
        property.m_min = int32_t(0);
        property.m_max = int32_t(10);
        property.m_step = 1.0f; // of another type than the property's: not written
        property.m_visibility = MaterialPropertyVisibility::Disabled;
        std::vector<std::string> messages;
        EXPECT_EQ(Store(property, &messages, false), R"({"name":"count","type":"Int","min":0,"max":10,"visibility":"Disabled"})");
        EXPECT_EQ(messages.back(), "Successfully stored property definition.");

        MaterialPropertySourceData white("tint");
        white.m_dataType = MaterialPropertyDataType::Color;
        // White is the default of Color, so no default value appears in the text. Loading that
        // text gives white again through the type's default.
        white.m_value = VQ::Color(1.0f, 1.0f, 1.0f, 1.0f);
        white.m_vectorLabels = { "written whatever the type" };
        EXPECT_EQ(Store(white, nullptr, false), R"({"name":"tint","type":"Color","vectorLabels":["written whatever the type"]})");

        // Everything written reads back the same.
        MaterialPropertySourceData full("full");
        // Members that do not belong to a Float, such as the enum values, are set as well, since
        // neither storing nor loading drops them. The soft maximum is a float like the property's
        // type, without which it would not be written.
        full.m_dataType = MaterialPropertyDataType::Float;
        full.m_displayName = "Full";
        full.m_value = 0.25f;
        full.m_softMax = 2.0f;
        full.m_enumValues = { "x" };
        full.m_enumIsUv = true;
        full.m_outputConnections.emplace_back(MaterialPropertyOutputType::InternalProperty, "p");
        const std::string json = Store(full);
        MaterialPropertySourceData back;
        EXPECT_EQ(Load(back, json.c_str()).GetProcessing(), JSR::Processing::Completed) << json;
        EXPECT_EQ(back.GetName(), "full");
        EXPECT_EQ(back.m_displayName, "Full");
        EXPECT_EQ(back.m_value, full.m_value);
        EXPECT_EQ(back.m_softMax, full.m_softMax);
        EXPECT_EQ(back.m_enumValues, full.m_enumValues);
        EXPECT_TRUE(back.m_enumIsUv);
        ASSERT_EQ(back.m_outputConnections.size(), 1u);
        EXPECT_EQ(back.m_outputConnections[0].m_type, MaterialPropertyOutputType::InternalProperty);
    }
} // namespace
