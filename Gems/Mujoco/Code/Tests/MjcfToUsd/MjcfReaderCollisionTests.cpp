#include "MjcfTestModel.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    using MujocoTest::ParsedModel;
    using Partners = std::set<std::int32_t>;

    std::vector<Partners> PartnersOf(const ParsedModel& model)
    {
        std::vector<Partners> result;
        for (const auto& node : model.importer.indexes.collisionNodes)
        {
            result.push_back(node.partners);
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
            // No contact section: no table at all.
            { "", {} },
            { "<contact/>", {} },
            { "<contact><pair geom1=\"x\" geom2=\"y\"/></contact>", { { 1, 3 }, { 0, 3 }, {}, { 0, 1 } } },
            { "<contact><pair geom1=\"a\" geom2=\"c\"/><pair geom1=\"c\" geom2=\"c\"/></contact>", { { 1, 2, 3 }, { 0, 3 }, { 0, 2 }, { 0, 1 } } },
            // Only geoms whose own masks share a bit are separated: a and b keep d.
            { "<contact><exclude body1=\"A\" body2=\"B\"/></contact>", { { 1, 3 }, { 0, 3 }, {}, { 0, 1 } } },
            { "<contact><pair geom1=\"c\" geom2=\"d\"/><exclude body1=\"B\" body2=\"B\"/></contact>", { { 1, 3 }, { 0, 3 }, {}, { 0, 1 } } },
            // An unknown body stops the pass: the pair after it is not applied.
            { "<contact><exclude body1=\"A\" body2=\"nobody\"/><pair geom1=\"a\" geom2=\"c\"/></contact>", { { 1, 3 }, { 0, 3 }, {}, { 0, 1 } } },
            { "<contact><pair geom1=\"a\" geom2=\"c\"/><pair geom1=\"world\" geom2=\"c\"/><pair geom1=\"b\" geom2=\"c\"/></contact>",
              { { 1, 2, 3 }, { 0, 3 }, { 0 }, { 0, 1 } } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.contact);
            ParsedModel model("<mujoco>" + FourGeoms + c.contact + "</mujoco>");
            ASSERT_TRUE(model.importer.parsed);
            ASSERT_EQ(4u, model.importer.indexes.collisionGeoms.size());
            EXPECT_EQ(c.expected, PartnersOf(model));
        }
    }

    TEST(MjcfReaderCollision, ExcludeSeparatesSelfCollidingGeomsOfBothBodies)
    {
        ParsedModel model(R"(<mujoco><worldbody><body name="p"><geom name="g"/><body name="q"><geom name="h"/></body></body>
            <body name="r"><geom name="k"/></body></worldbody><contact><exclude body1="p" body2="q"/></contact></mujoco>)");
        ASSERT_EQ(3u, model.importer.indexes.collisionNodes.size());
        EXPECT_EQ("g", model.importer.indexes.collisionNodes[0].geomName);
        EXPECT_EQ((std::vector<Partners>{ { 2 }, { 2 }, { 0, 1 } }), PartnersOf(model));
    }
} // namespace
