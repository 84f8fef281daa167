// The turn of every element kind with a frame (body, frame, camera, site,
// geom, flex component) in each form MJCF gives one: all of them are read by
// one reader and resolved by one rule, so each row must give the same turn
// whichever element carries it.

#include "MjcfTestModel.h"

#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace
{
    using MujocoTest::ParsedModel;
    using mujoco::MJCFModel;
    using mujoco::QuatD;

    constexpr double H = 0.70710678118654752;

    struct Kind
    {
        const char* name;
        //! The worldbody holding one element of the kind with the attributes.
        std::function<std::string(const std::string&)> element;
        //! The element's turn as read, x y z w.
        std::function<QuatD(const MJCFModel&)> turn;
    };

    template<typename Real>
    QuatD Widened(const mujoco::Quaternion<Real>& q)
    {
        return QuatD{ q.x, q.y, q.z, q.w };
    }

    const Kind Kinds[] = {
        { "body", [](const std::string& a) { return "<body name=\"b\" " + a + "/>"; },
          [](const MJCFModel& m) { return Widened(m.bodies.at(0)->quat); } },
        { "frame", [](const std::string& a) { return "<frame " + a + "><site name=\"s\"/></frame>"; },
          [](const MJCFModel& m) { return Widened(m.worldBody.sites.at(0)->quat); } },
        { "camera", [](const std::string& a) { return "<camera name=\"c\" " + a + "/>"; },
          [](const MJCFModel& m) { return Widened(m.worldBody.cameras.at(0)->quat); } },
        { "site", [](const std::string& a) { return "<site name=\"s\" " + a + "/>"; },
          [](const MJCFModel& m) { return Widened(m.worldBody.sites.at(0)->quat); } },
        { "geom", [](const std::string& a) { return "<geom name=\"g\" size=\"0.1\" " + a + "/>"; },
          [](const MJCFModel& m) { return Widened(m.worldBody.geoms.at(0)->quat); } },
        { "flexcomp", [](const std::string& a) { return "<flexcomp name=\"f\" " + a + "/>"; },
          [](const MJCFModel& m) { return mujoco::flexRotation(m.worldBody.flexcomps.at(0), m.compiler); } },
    };

    void ExpectTurn(const QuatD& expected, const QuatD& turn, const std::string& what)
    {
        // q and -q are the same turn.
        const double sign = expected.x * turn.x + expected.y * turn.y + expected.z * turn.z + expected.w * turn.w < 0 ? -1.0 : 1.0;
        EXPECT_NEAR(expected.x, sign * turn.x, 1e-6) << what << " x";
        EXPECT_NEAR(expected.y, sign * turn.y, 1e-6) << what << " y";
        EXPECT_NEAR(expected.z, sign * turn.z, 1e-6) << what << " z";
        EXPECT_NEAR(expected.w, sign * turn.w, 1e-6) << what << " w";
    }

    TEST(MjcfReaderOrientation, EveryElementKindTakesTheSameTurnByTheSameRule)
    {
        struct Case
        {
            const char* compiler;
            const char* attributes;
            QuatD expected; // x y z w
        };
        const Case cases[] = {
            { "", "", { 0, 0, 0, 1 } },
            { "", R"(quat="0 1 0 0")", { 1, 0, 0, 0 } },
            { "", R"(quat="2 0 0 0")", { 0, 0, 0, 1 } },
            { "", R"(axisangle="0 0 2 90")", { 0, 0, H, H } },
            { R"(angle="radian")", R"(axisangle="0 0 1 1.5707963267948966")", { 0, 0, H, H } },
            { "", R"(xyaxes="0 1 0 -1 5 0")", { 0, 0, H, H } },
            { "", R"(zaxis="1 0 0")", { 0, H, 0, H } },
            { "", R"(zaxis="0 0 -1")", { 1, 0, 0, 0 } },
            { "", R"(euler="0 0 90")", { 0, 0, H, H } },
            // Moving axes: z, then the new x; fixed axes: x first in the world.
            { R"(eulerseq="zxy")", R"(euler="90 90 0")", { 0.5, 0.5, 0.5, 0.5 } },
            { R"(eulerseq="XZY")", R"(euler="90 90 0")", { 0.5, 0.5, 0.5, 0.5 } },
            // A form that gives no turn leaves the turn as it was.
            { "", R"(zaxis="0 0 0")", { 0, 0, 0, 1 } },
            { "", R"(axisangle="0 0 0 90")", { 0, 0, 0, 1 } },
            { "", R"(xyaxes="1 0 0 2 0 0")", { 0, 0, 0, 1 } },
            { "", R"(euler="0 0 90" zaxis="0 0 0")", { 0, 0, H, H } },
            // Several forms: quat wins, then zaxis, xyaxes, axisangle, euler.
            { "", R"(euler="90 0 0" quat="0 0 0 1")", { 0, 0, 1, 0 } },
            { "", R"(euler="90 0 0" axisangle="0 0 1 90")", { 0, 0, H, H } },
            { "", R"(axisangle="1 0 0 90" zaxis="1 0 0")", { 0, H, 0, H } },
            { "", R"(zaxis="0 0 -1" xyaxes="0 1 0 -1 0 0")", { 1, 0, 0, 0 } },
            // A list that ends early: the numbers read count, the rest keep what the turn had.
            { "", R"(quat="0 1")", { 1, 0, 0, 0 } },
            { "", R"(axisangle="0 0 1")", { 0, 0, 0, 1 } },
            // Lengths whose squares overflow in single precision: the direction
            // still counts, as MuJoCo's double precision takes it.
            { "", R"(quat="0 1e20 0 0")", { 1, 0, 0, 0 } },
            { "", R"(quat="1e30 1e30 0 0")", { H, 0, 0, H } },
            { "", R"(axisangle="0 0 1e20 90")", { 0, 0, H, H } },
            { "", R"(zaxis="1e20 0 0")", { 0, H, 0, H } },
        };
        for (const Case& c : cases)
        {
            for (const Kind& kind : Kinds)
            {
                const std::string what = std::string(kind.name) + " " + c.compiler + " " + c.attributes;
                SCOPED_TRACE(what);
                ParsedModel model(std::string("<mujoco><compiler ") + c.compiler + "/><worldbody>" + kind.element(c.attributes) +
                                  "</worldbody></mujoco>");
                ASSERT_TRUE(model.importer.parsed());
                ExpectTurn(c.expected, kind.turn(model.importer.model()), what);
            }
        }
    }

    TEST(MjcfReaderOrientation, AClassTurnInAnotherFormWinsOverTheElementsQuat)
    {
        // Only elements that take classes: a body's and a flex component's turn are their own.
        for (const char* kind : { "camera", "site", "geom" })
        {
            for (const Kind& k : Kinds)
            {
                if (std::string(k.name) != kind)
                {
                    continue;
                }
                SCOPED_TRACE(kind);
                const std::string own = k.element(R"(quat="0 1 0 0")");
                ParsedModel model(std::string("<mujoco><default><") + kind + R"( euler="0 0 90"/></default><worldbody>)" + own +
                                  "</worldbody></mujoco>");
                ExpectTurn({ 0, 0, H, H }, k.turn(model.importer.model()), "class euler over own quat");
                // The element's own other form wins over the class's.
                ParsedModel ownForm(std::string("<mujoco><default><") + kind + R"( euler="0 0 90"/></default><worldbody>)" +
                                    k.element(R"(zaxis="1 0 0")") + "</worldbody></mujoco>");
                ExpectTurn({ 0, H, 0, H }, k.turn(ownForm.importer.model()), "own zaxis over class euler");
                // A class's quat gives way to the element's quat.
                ParsedModel quats(std::string("<mujoco><default><") + kind + R"( quat="0 0 0 1"/></default><worldbody>)" + own +
                                  "</worldbody></mujoco>");
                ExpectTurn({ 1, 0, 0, 0 }, k.turn(quats.importer.model()), "own quat over class quat");
            }
        }
    }
} // namespace
