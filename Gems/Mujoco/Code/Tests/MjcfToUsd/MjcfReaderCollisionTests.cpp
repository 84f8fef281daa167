#include "MjcfTestModel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

namespace
{
    using MujocoTest::ParsedModel;
    using Partners = std::set<std::int32_t>;

    std::vector<Partners> PartnersOf(const ParsedModel& model)
    {
        std::vector<Partners> result;
        const auto& indexes = model.importer.indexes();
        const auto count = static_cast<std::int32_t>(indexes.collisionNodes.size());
        for (std::int32_t i = 0; i < count; ++i)
        {
            Partners partners;
            for (std::int32_t j = 0; j < count; ++j)
            {
                if (indexes.ArePartners(i, j))
                {
                    partners.insert(j);
                }
            }
            result.push_back(partners);
        }
        return result;
    }

    // Four collision geoms in two bodies: a (1/0) and b (0/1) in body A, c (2/2) and d (1/1) in body B.
    const std::string FourGeoms = R"(<worldbody>
        <body name="A"><geom name="a" contype="1" conaffinity="0"/><geom name="b" contype="0" conaffinity="1"/>
          <geom name="none" contype="0" conaffinity="0"/></body>
        <body name="B"><geom name="c" contype="2" conaffinity="2"/><geom name="d" contype="1" conaffinity="1"/></body>
        <geom name="world"/></worldbody>)";

    TEST(MjcfReaderCollision, PartnersFollowTheMasksAndTheContactSection)
    {
        struct Case
        {
            const char* contact;
            std::vector<Partners> expected;
        };
        const Case cases[] = {
            // The masks decide without a contact section too.
            { "", { { 1, 3 }, { 0, 3 }, {}, { 0, 1 } } },
            { "<contact/>", { { 1, 3 }, { 0, 3 }, {}, { 0, 1 } } },
            { "<contact><pair geom1=\"x\" geom2=\"y\"/></contact>", { { 1, 3 }, { 0, 3 }, {}, { 0, 1 } } },
            { "<contact><pair geom1=\"a\" geom2=\"c\"/><pair geom1=\"c\" geom2=\"c\"/></contact>", { { 1, 2, 3 }, { 0, 3 }, { 0, 2 }, { 0, 1 } } },
            // An exclude parts every geom of the one body from every geom of the other,
            // a and b too, which touch d through one mask only.
            { "<contact><exclude body1=\"A\" body2=\"B\"/></contact>", { { 1 }, { 0 }, {}, {} } },
            { "<contact><exclude body1=\"B\" body2=\"A\"/><pair geom1=\"b\" geom2=\"d\"/></contact>", { { 1 }, { 0, 3 }, {}, { 1 } } },
            // A pair collides whatever an exclude of its bodies says, before it or after it.
            { "<contact><pair geom1=\"c\" geom2=\"d\"/><exclude body1=\"B\" body2=\"B\"/></contact>", { { 1, 3 }, { 0, 3 }, { 3 }, { 0, 1, 2 } } },
            { "<contact><exclude body1=\"B\" body2=\"B\"/><pair geom1=\"c\" geom2=\"d\"/></contact>", { { 1, 3 }, { 0, 3 }, { 3 }, { 0, 1, 2 } } },
            // A name outside the table (the world, a world geom, no such element) is passed
            // over; the records after it still apply.
            { "<contact><exclude body1=\"A\" body2=\"nobody\"/><pair geom1=\"a\" geom2=\"c\"/></contact>", { { 1, 2, 3 }, { 0, 3 }, { 0 }, { 0, 1 } } },
            { "<contact><pair geom1=\"a\" geom2=\"c\"/><pair geom1=\"world\" geom2=\"c\"/><pair geom1=\"b\" geom2=\"c\"/></contact>",
              { { 1, 2, 3 }, { 0, 2, 3 }, { 0, 1 }, { 0, 1 } } },
            // A geom whose masks touch nothing joins the table when a pair names it
            // (after b, as read): it touches its partner and nothing else.
            { "<contact><exclude body1=\"world\" body2=\"B\"/><pair geom1=\"world\" geom2=\"d\"/><pair geom1=\"none\" geom2=\"d\"/>"
              "<pair geom1=\"c\" geom2=\"d\"/></contact>",
              { { 1, 4 }, { 0, 4 }, { 4 }, { 4 }, { 0, 1, 2, 3 } } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.contact);
            ParsedModel model("<mujoco>" + FourGeoms + c.contact + "</mujoco>");
            ASSERT_TRUE(model.importer.parsed());
            ASSERT_EQ(c.expected.empty() ? 4u : c.expected.size(), model.importer.indexes().collisionGeoms.size());
            EXPECT_EQ(c.expected, PartnersOf(model));
        }
    }

    TEST(MjcfReaderCollision, ManyCollisionGeomsAndOnePairAreReadInTime)
    {
        // A set of partners per geom held every pair whose masks meet: 4000 geoms of the default masks
        // and one pair took 550 MB and five seconds to read, twice that number four times the memory.
        constexpr int count = 6000;
        std::string geoms;
        for (int i = 0; i < count; ++i)
        {
            geoms += "<geom name=\"g" + std::to_string(i) + "\" size=\"0.1\"/>";
        }
        const auto start = std::chrono::steady_clock::now();
        ParsedModel model("<mujoco><worldbody><body name=\"b\">" + geoms + "</body><body name=\"c\"><geom name=\"x\" contype=\"2\" conaffinity=\"2\"/>"
                          "</body></worldbody><contact><pair geom1=\"g0\" geom2=\"x\"/></contact></mujoco>");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        const auto& indexes = model.importer.indexes();
        ASSERT_EQ(static_cast<std::size_t>(count + 1), indexes.collisionNodes.size());
        EXPECT_TRUE(indexes.ArePartners(1, count - 1));
        EXPECT_FALSE(indexes.ArePartners(1, 1));
        EXPECT_TRUE(indexes.ArePartners(0, count));
        EXPECT_TRUE(indexes.ArePartners(count, 0));
        EXPECT_FALSE(indexes.ArePartners(1, count));
    }

    TEST(MjcfReaderCollision, ExcludeSeparatesSelfCollidingGeomsOfBothBodies)
    {
        ParsedModel model(R"(<mujoco><worldbody><body name="p"><geom name="g"/><body name="q"><geom name="h"/></body></body>
            <body name="r"><geom name="k"/></body></worldbody><contact><exclude body1="p" body2="q"/></contact></mujoco>)");
        ASSERT_EQ(3u, model.importer.indexes().collisionNodes.size());
        EXPECT_EQ("g", model.importer.indexes().collisionNodes[0].geomName);
        EXPECT_EQ((std::vector<Partners>{ { 2 }, { 2 }, { 0, 1 } }), PartnersOf(model));
    }
} // namespace
