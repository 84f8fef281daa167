/*
 * Checks the naming rule for material properties and the ids built on it. The rule is tested first
 * by itself, then through the checks that report a bad name, and finally through the id's parser
 * and constructors, which must agree on text and hash. Refused input gives an invalid id, so the
 * tests compare the exact errors in the trace as well as validity. The name dictionary is a
 * fixture member because the names and ids made here need one while they live.
 */
#include <Lumora/RPI.Edit/Material/MaterialPropertyId.h>
#include <Lumora/RPI.Edit/Material/MaterialUtils.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VQ::RPI::MaterialPropertyId;
    namespace MaterialUtils = VQ::RPI::MaterialUtils;

    class MaterialPropertyIdTest : public ::testing::Test
    {
    protected:
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
    };

    TEST_F(MaterialPropertyIdTest, NameRuleAcceptsIdentifiersOnly)
    {
        // The last entry is "caf" followed by the two UTF-8 bytes of an accented e, which shows
        // that letters outside ASCII are refused. Digits are accepted, but not in first place.
        const struct
        {
            const char* m_name;
            bool m_valid;
        } cases[] = {
            { "_", true }, { "layer2", true }, { "Base_Color", true }, { "", false }, { "2layer", false },
            { "base color", false }, { "base-color", false }, { "base.color", false }, { "caf\xc3\xa9", false },
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ(MaterialUtils::IsValidName(std::string_view(c.m_name)), c.m_valid) << c.m_name;
            EXPECT_EQ(MaterialUtils::IsValidName(VQ::Name(std::string_view(c.m_name))), c.m_valid) << c.m_name;
        }
        // The plain query stays silent even for refused names; reporting belongs to the
        // CheckIsValid functions.
        EXPECT_TRUE(m_trace.Reports().empty());
    }

    TEST_F(MaterialPropertyIdTest, CheckedNamesReportTheirKind)
    {
        EXPECT_FALSE(MaterialUtils::CheckIsValidPropertyName("1x"));
        EXPECT_FALSE(MaterialUtils::CheckIsValidGroupName("a b"));
        EXPECT_TRUE(MaterialUtils::CheckIsValidGroupName("ok"));
        // The message depends on which check was called, and the accepted name "ok" adds nothing
        // to the list.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialUtils: Property name '1x' is not a valid identifier",
                                        "MaterialUtils: Group name 'a b' is not a valid identifier" }));
    }

    TEST_F(MaterialPropertyIdTest, ParseKeepsValidTextAndRefusesBadPieces)
    {
        const struct
        {
            const char* m_text;
            bool m_valid;
        } cases[] = {
            { "baseColor.factor", true }, { "a.b.c", true }, { "factor.", true }, { ".factor", false },
            { "a..b", false }, { "a. b", false }, { "a.2b", false },
        };
        for (const auto& c : cases)
        {
            m_trace.Clear();
            const MaterialPropertyId id = MaterialPropertyId::Parse(c.m_text);
            EXPECT_EQ(id.IsValid(), c.m_valid) << c.m_text;
            if (c.m_valid)
            {
                // Valid text is kept as it came, so "factor." keeps its dot.
                EXPECT_EQ(id.GetStringView(), c.m_text);
                EXPECT_TRUE(m_trace.Errors().empty());
            }
            else
            {
                // The single error quotes the whole text, not the piece that was at fault: for
                // "a.2b" it names "a.2b".
                EXPECT_EQ(m_trace.Errors(),
                    (std::vector<std::string>{ std::string("MaterialPropertyId: Property ID '") + c.m_text + "' is not a valid identifier." }));
            }
        }
        // Empty text gets a message of its own, so it is kept out of the table above, which
        // expects the general one.
        m_trace.Clear();
        EXPECT_FALSE(MaterialPropertyId::Parse("").IsValid());
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialPropertyId: Property ID is empty." }));
    }

    TEST_F(MaterialPropertyIdTest, ConstructorsJoinPiecesAndAgree)
    {
        const std::vector<VQStd::string> groups{ "layer1", "baseColor" };
        const std::vector<VQStd::string> all{ "layer1", "baseColor", "factor" };
        const MaterialPropertyId fromGroups(std::span<const VQStd::string>(groups), "factor");
        // The braces matter: with parentheses this line would declare a function taking a
        // parameter named "all".
        const MaterialPropertyId fromAll{ std::span<const VQStd::string>(all) };
        const MaterialPropertyId parsed = MaterialPropertyId::Parse("layer1.baseColor.factor");
        EXPECT_EQ(fromGroups.GetStringView(), "layer1.baseColor.factor");
        EXPECT_EQ(fromGroups, fromAll);
        EXPECT_EQ(fromAll, parsed);
        EXPECT_EQ(fromGroups.GetHash(), parsed.GetHash());

        EXPECT_EQ(MaterialPropertyId("baseColor", "factor"), MaterialPropertyId(VQ::Name("baseColor"), VQ::Name("factor")));
        EXPECT_EQ(MaterialPropertyId("baseColor", "factor").GetStringView(), "baseColor.factor");
        // Without groups the id is the bare property name, with no leading dot.
        EXPECT_EQ(MaterialPropertyId(std::span<const VQStd::string>(), "factor").GetStringView(), "factor");
        EXPECT_NE(MaterialPropertyId("a", "b"), MaterialPropertyId("b", "a"));
        EXPECT_EQ(static_cast<const VQ::Name&>(parsed), VQ::Name("layer1.baseColor.factor"));
        EXPECT_FALSE(MaterialPropertyId().IsValid());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(MaterialPropertyIdTest, ConstructorsStopAtTheFirstBadPiece)
    {
        // Both pieces are bad, but only the group is reported, because checking ends at the first
        // failure.
        EXPECT_FALSE(MaterialPropertyId("", "also bad").IsValid());
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialUtils: Group name '' is not a valid identifier" }));

        m_trace.Clear();
        // Pieces before the last are checked as groups, so "not ok" is reported under that kind;
        // "1bad" is not reached and gives no second error.
        const std::vector<VQStd::string> names{ "ok", "not ok", "1bad" };
        EXPECT_FALSE(MaterialPropertyId{ std::span<const VQStd::string>(names) }.IsValid());
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialUtils: Group name 'not ok' is not a valid identifier" }));

        m_trace.Clear();
        // A lone name is checked as a property name, not as a group.
        EXPECT_FALSE(MaterialPropertyId("bad-name").IsValid());
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialUtils: Property name 'bad-name' is not a valid identifier" }));

        m_trace.Clear();
        // An empty list gives an invalid id without an error, unlike parsing empty text, which
        // reports one.
        EXPECT_FALSE(MaterialPropertyId{ std::span<const VQStd::string>() }.IsValid());
        EXPECT_TRUE(m_trace.Errors().empty());
    }
} // namespace
