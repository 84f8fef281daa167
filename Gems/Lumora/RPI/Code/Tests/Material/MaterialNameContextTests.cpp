/*
 * Checks how a material name context rewrites names. Text is added to separate contexts for
 * properties, SRG inputs and shader options, and a lookup then puts the matching context in front
 * of the name it is given. The Contextualize calls change their argument in place and return
 * whether a context applied, while the GetContextualized calls return the result and leave the
 * argument alone. The last test saves a filled context to an object stream, reads it back and
 * compares the names it builds.
 */
#include <Lumora/RPI.Reflect/Material/MaterialNameContext.h>

#include <Tests/RPI/ProductAssetFixture.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <gtest/gtest.h>

#include <memory>

namespace RpiTest
{
    class MaterialNameContextTest : public ProductAssetTest
    {
    };

    TEST_F(MaterialNameContextTest, PropertyContextAddsOneDelimiterPerPiece)
    {
        // In the second row "layer1." already ends in the delimiter and the empty piece adds
        // nothing, so the result has one dot and not two.
        const struct
        {
            std::vector<const char*> m_pieces;
            bool m_delimiter;
            const char* m_factor; //!< what "factor" becomes
        } cases[] = {
            { { "baseColor", "textureMap" }, true, "baseColor.textureMap.factor" },
            { { "layer1.", "" }, true, "layer1.factor" },
            { { "a", "b" }, false, "abfactor" },
            { { "" }, true, "factor" },
        };
        for (const auto& c : cases)
        {
            MaterialNameContext context;
            for (const char* piece : c.m_pieces)
            {
                context.ExtendPropertyIdContext(piece, c.m_delimiter);
            }
            EXPECT_EQ(context.GetContextualizedProperty(VQStd::string("factor")), c.m_factor);
            VQ::Name name("factor");
            // The expected result is asked of the context itself because the rows differ: the row
            // with one empty piece leaves "factor" as it was.
            EXPECT_EQ(context.ContextualizeProperty(name), context.HasContextForProperties());
            EXPECT_EQ(name, VQ::Name(c.m_factor));
        }
    }

    TEST_F(MaterialNameContextTest, InputAndOptionContextsJoinWithoutSeparator)
    {
        MaterialNameContext context;
        context.ExtendSrgInputContext("m_layer1_");
        context.ExtendShaderOptionContext("o_layer1_");
        EXPECT_FALSE(context.IsDefault());
        EXPECT_FALSE(context.HasContextForProperties());
        EXPECT_TRUE(context.HasContextForSrgInputs());
        // The context is put in front of the whole name, so the name's own "m_" stays: "m_layer1_"
        // and "m_baseColor" give "m_layer1_m_baseColor".
        EXPECT_EQ(context.GetContextualizedSrgInput(VQ::Name("m_baseColor")), VQ::Name("m_layer1_m_baseColor"));
        EXPECT_EQ(context.GetContextualizedShaderOption(VQStd::string("o_enable")), "o_layer1_o_enable");
        EXPECT_EQ(context.GetContextualizedProperty(VQ::Name("factor")), VQ::Name("factor"));

        // An option context alone must be enough to make the context count as not default.
        MaterialNameContext optionsOnly;
        optionsOnly.ExtendShaderOptionContext("o_");
        EXPECT_FALSE(optionsOnly.IsDefault());
        EXPECT_FALSE(optionsOnly.HasContextForProperties());
    }

    TEST_F(MaterialNameContextTest, DefaultContextChangesNothing)
    {
        const MaterialNameContext context;
        EXPECT_TRUE(context.IsDefault());
        VQ::Name name("x");
        VQStd::string text("y");
        EXPECT_FALSE(context.ContextualizeProperty(name));
        EXPECT_FALSE(context.ContextualizeSrgInput(text));
        EXPECT_FALSE(context.ContextualizeShaderOption(name));
        EXPECT_EQ(name, VQ::Name("x"));
        EXPECT_EQ(text, "y");
        EXPECT_EQ(context.GetContextualizedShaderOption(VQ::Name("z")), VQ::Name("z"));
    }

    TEST_F(MaterialNameContextTest, ContextIsStored)
    {
        // The class has to be reflected into the serialize context before an object of it can be
        // saved or loaded.
        MaterialNameContext::Reflect(Context());
        MaterialNameContext context;
        // No delimiter flag is passed here; the "layer.f" expected after loading shows that the
        // default adds one.
        context.ExtendPropertyIdContext("layer");
        context.ExtendSrgInputContext("m_l_");
        context.ExtendShaderOptionContext("o_l_");
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(
            stream, VQ::DataStream::StreamXml, &context, VQ::VqTypeInfo<MaterialNameContext>::Uuid(), Context()));
        const std::string xml(bytes.begin(), bytes.end());
        EXPECT_NE(xml.find("propertyIdContext"), std::string::npos);
        // Saving leaves the stream at its end, so it is rewound before reading.
        stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        std::unique_ptr<MaterialNameContext> loaded(VQ::Utils::LoadObjectFromStream<MaterialNameContext>(stream, Context()));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetContextualizedProperty(VQStd::string("f")), "layer.f");
        EXPECT_EQ(loaded->GetContextualizedSrgInput(VQStd::string("m_f")), "m_l_m_f");
        EXPECT_EQ(loaded->GetContextualizedShaderOption(VQStd::string("o_f")), "o_l_o_f");
    }
} // namespace RpiTest
