/*
 * Feeds small inline MJCF documents to the importer and checks the lists it builds from the
 * actuator, tendon, equality and contact sections. Class defaults are merged into an element's
 * attributes before the tests see them, so the expected maps hold the merged result, and they are
 * compared whole: an attribute too many fails just as a missing one does. A model given its text
 * at construction is parsed at once, while the refusal test starts from an empty one and lets
 * RefusalOf parse it and return the error. Lists and elements are read by reference, so the
 * ParsedModel has to outlive them.
 */
#include "MjcfTestModel.h"

#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
    using mujoco::MJCFAttributeMap;
    using MujocoTest::ParsedModel;

    //! What a general actuator gives to drive as its shortcut's class default would.
    constexpr const char* OwnGain = R"(dyntype="none" dynprm="1" gaintype="fixed" gainprm="5" biastype="affine" biasprm="0 -5 0")";

    // A class holds one actuator default: what any of its actuator elements
    // sets for every actuator (gear, ranges, limits) reaches every kind of
    // actuator of the class, the later element winning. A shortcut's own
    // parameters stay with that shortcut, which is all that reads them.
    TEST(MjcfReaderActuator, ARangeOrGearDefaultReachesEveryKindOfActuatorOfTheClass)
    {
        struct Case
        {
            const char* what;
            // Goes inside the model's outer default element, so a class written here is a child of
            // the main class.
            const char* defaults;
            std::string actuator;
            // The complete merged map. It has no "class" entry, since the reader uses the class up
            // for an actuator.
            MJCFAttributeMap expected;
        };
        // Both elements write ctrlrange, so the later one, -2 2, is what the class holds. Only the
        // motor writes gear and only the position writes kp, which lets the cases tell a shared
        // attribute from one that stays with its shortcut.
        const char* const pair = R"(<default class="c"><motor gear="2" ctrlrange="-1 1"/><position kp="5" ctrlrange="-2 2"/></default>)";
        const Case cases[] = {
            { "the later range wins on a motor", pair, R"(<motor class="c"/>)", { { "ctrlrange", "-2 2" }, { "gear", "2" } } },
            { "a motor's gear reaches a position", pair, R"(<position class="c"/>)", { { "ctrlrange", "-2 2" }, { "gear", "2" }, { "kp", "5" } } },
            { "kp stays with position", pair, R"(<velocity class="c"/>)", { { "ctrlrange", "-2 2" }, { "gear", "2" } } },
            { "general", pair, R"(<general class="c" )" + std::string(OwnGain) + "/>",
              { { "biasprm", "0 -5 0" }, { "biastype", "affine" }, { "ctrlrange", "-2 2" }, { "dynprm", "1" }, { "dyntype", "none" },
                { "gainprm", "5" }, { "gaintype", "fixed" }, { "gear", "2" } } },
            { "the element's own wins", pair, R"(<position class="c" gear="7"/>)", { { "ctrlrange", "-2 2" }, { "gear", "7" }, { "kp", "5" } } },
            { "a child class overrides its parent's",
              R"(<default class="p"><motor gear="2" forcerange="-3 3"/><default class="q"><position gear="3"/></default></default>)",
              R"(<motor class="q"/>)", { { "forcerange", "-3 3" }, { "gear", "3" } } },
            { "the parent keeps its own",
              R"(<default class="p"><motor gear="2"/><default class="q"><position gear="3"/></default></default>)",
              R"(<damper class="p"/>)", { { "gear", "2" } } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            ParsedModel model(std::string("<mujoco><default>") + c.defaults + "</default><actuator>" + c.actuator + "</actuator></mujoco>");
            // The size is asserted before list[0] is read, so a model that was refused ends the
            // test here instead of indexing an empty list.
            const auto& list = model.importer.model().actuators;
            ASSERT_EQ(1u, list.size());
            EXPECT_EQ(c.expected, list[0]->attributes);
        }
    }

    TEST(MjcfReaderActuator, EachTagGetsItsCodeAndItsOwnDefaults)
    {
        struct Case
        {
            // Serves as the attribute value too, which shows in the result which default element a
            // value came from.
            const char* tag;
            std::int32_t type;
        };
        // The order matters twice: list[i] is compared with cases[i], and adhesion has to stay
        // last because its ctrlrange is the one expected on every actuator below.
        const Case cases[] = {
            { "motor", 0 },       { "position", 1 }, { "velocity", 2 }, { "general", 3 },  { "intvelocity", 4 },
            { "damper", 5 },      { "cylinder", 6 }, { "muscle", 7 },   { "adhesion", 8 },
        };
        std::string defaults;
        std::string actuators;
        for (const Case& c : cases)
        {
            // For motor this gives a default with ctrlrange="motor" and own="motor". Neither value
            // is a number, which works because the reader keeps attributes as text. The elements
            // sit directly in the outer default, so actuators without a class take them.
            defaults += std::string("<") + c.tag + " ctrlrange=\"" + c.tag + "\" own=\"" + c.tag + "\"/>";
            // The shortcuts after general shape its gain, which it then gives itself.
            actuators += std::string("<") + c.tag + " joint=\"j\"" + (c.type == 3 ? std::string(" ") + OwnGain : std::string()) + "/>";
        }
        ParsedModel model("<mujoco><default>" + defaults + "</default><actuator>" + actuators + "<plugin/></actuator></mujoco>");
        const auto& list = model.importer.model().actuators;
        // The plugin element after the nine actuators must add nothing to the list. Equal sizes
        // also make cases[i] valid for the whole loop below.
        ASSERT_EQ(std::size(cases), list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            SCOPED_TRACE(cases[i].tag);
            EXPECT_EQ(cases[i].type, list[i]->type);
            // The range is one for the class, the last element's; what only that
            // kind of actuator reads stays its own.
            MJCFAttributeMap expected{ { "ctrlrange", "adhesion" }, { "joint", "j" }, { "own", cases[i].tag } };
            // Only the general element was written with OwnGain, so only its map holds these six
            // parameters.
            if (cases[i].type == 3)
            {
                expected.insert({ { "biasprm", "0 -5 0" }, { "biastype", "affine" }, { "dynprm", "1" }, { "dyntype", "none" },
                                  { "gainprm", "5" }, { "gaintype", "fixed" } });
            }
            EXPECT_EQ(expected, list[i]->attributes);
        }
    }

    // In the model a class's one actuator default takes the gain, bias and
    // dynamics each shortcut in it writes, in document order, and a general
    // actuator of the class drives with them: kp 5 gives gain 5 and bias
    // 0 -5 0. The stage keeps attributes as written, where such a general
    // actuator would drive with gain 1, so it is refused unless it gives all
    // six itself. A motor writes what a general actuator starts from anyway.
    TEST(MjcfReaderActuator, AGeneralActuatorTakingAShortcutsGainFromItsClassIsRefused)
    {
        struct Case
        {
            const char* what;
            // A std::string rather than a pointer, because some rows are put together with
            // OwnGain.
            std::string defaults;
            std::string actuator;
            const char* shortcut; // named in the refusal; null when read
        };
        // In the row that gives only some of the six, gainprm and biasprm are written but the
        // other four are not, so the refusal stands. In the child class row the motor of class d
        // changes nothing: the cylinder inherited from c is still the one named.
        const Case cases[] = {
            { "position", R"(<default class="c"><position kp="5"/></default>)", R"(<general class="c" joint="j"/>)", "position" },
            { "the last shortcut is named", R"(<default class="c"><velocity kv="3"/><damper kv="1"/></default>)",
              R"(<general class="c" joint="j"/>)", "damper" },
            { "through a child class", R"(<default class="c"><cylinder/><default class="d"><motor gear="2"/></default></default>)",
              R"(<general class="d" joint="j"/>)", "cylinder" },
            { "through the model's default class", R"(<muscle/>)", R"(<general joint="j"/>)", "muscle" },
            { "a general default before the shortcut", R"(<default class="c"><general gainprm="7"/><adhesion gain="2"/></default>)",
              R"(<general class="c" joint="j"/>)", "adhesion" },
            { "only some of the six", R"(<default class="c"><intvelocity kp="5"/></default>)", R"(<general class="c" gainprm="5" biasprm="0 -5 0"/>)",
              "intvelocity" },
            { "a motor only", R"(<default class="c"><motor gear="2"/></default>)", R"(<general class="c" joint="j"/>)", nullptr },
            { "another class", R"(<default class="c"><position kp="5"/></default><default class="e"/>)", R"(<general class="e"/>)", nullptr },
            { "all six on the actuator", R"(<default class="c"><position kp="5"/></default>)", R"(<general class="c" )" + std::string(OwnGain) + "/>",
              nullptr },
            { "a general default giving all six after it", R"(<default class="c"><position kp="5"/><general )" + std::string(OwnGain) + "/></default>",
              R"(<general class="c"/>)", nullptr },
            { "a position actuator", R"(<default class="c"><position kp="5"/></default>)", R"(<position class="c"/>)", nullptr },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            ParsedModel model;
            const std::string refusal = MujocoTest::RefusalOf(
                model, std::string("<mujoco><default>") + c.defaults + "</default><actuator>\n" + c.actuator + "</actuator></mujoco>");
            // A null shortcut marks an accepted model, for which RefusalOf returns an empty text
            // and the one actuator is in the list.
            if (c.shortcut == nullptr)
            {
                EXPECT_EQ("", refusal);
                EXPECT_EQ(1u, model.importer.model().actuators.size());
                continue;
            }
            // Position 16 is the first character after <general class=", so a row that names a
            // class must write it as the first attribute and with a single letter. A row without a
            // class is reported under "main", the name of the model's outermost default class.
            const std::string className = std::string(c.actuator).find("class=") == std::string::npos ? "main" : c.actuator.substr(16, 1);
            EXPECT_EQ(model.folder.Path().string() + "/model.xml:2: general: its class '" + className + "' holds a default of the shortcut " + c.shortcut +
                          ", whose gain, bias and dynamics a general actuator takes; give it its own dyntype, dynprm, gaintype, gainprm, "
                          "biastype and biasprm",
                      refusal);
            EXPECT_FALSE(model.importer.parsed());
        }
    }

    // Names that become prim names are valid USD names; joints, bodies, sites
    // and tendons are referred to by their MJCF names, as the conversion names
    // the prims (or, for tendons, the names) those elements got.
    TEST(MjcfReaderActuator, ClassIsNotKeptAndReferencesBecomeValidNames)
    {
        // The first motor takes joint and gear from class a alone. The second has no class and
        // carries characters that USD names do not allow, in its name as well as in its
        // references.
        ParsedModel model(R"(<mujoco><default><default class="a"><motor joint="j" gear="3"/></default></default>
            <actuator><motor class="a" name="m"/><motor name="1 arm" joint="j-1" tendon="t.1" site="s 1" body="b/2" gear="x y"/></actuator></mujoco>)");
        const auto& list = model.importer.model().actuators;
        ASSERT_EQ(2u, list.size());
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of the macro's arguments.
        EXPECT_EQ((MJCFAttributeMap{ { "gear", "3" }, { "joint", "j" }, { "name", "m" } }), list[0]->attributes);
        // Only the name changes: "1 arm" gets an underscore before its leading digit and another
        // for the space, giving "_1_arm". The gear "x y" passes through, so the reader does not
        // check here that it is numeric.
        EXPECT_EQ((MJCFAttributeMap{ { "body", "b/2" }, { "gear", "x y" }, { "joint", "j-1" }, { "name", "_1_arm" }, { "site", "s 1" },
                                     { "tendon", "t.1" } }),
                  list[1]->attributes);
    }

    TEST(MjcfReaderActuator, SectionsAccumulateInOrder)
    {
        // A second actuator section has to append to the first one's list, not replace it.
        ParsedModel model(R"(<mujoco><actuator><motor name="a"/></actuator><actuator><position name="b"/></actuator></mujoco>)");
        ASSERT_EQ(2u, model.importer.model().actuators.size());
        EXPECT_EQ("b", model.importer.model().actuators[1]->attributes.at("name"));
    }

    TEST(MjcfReaderTendon, FixedTendonsComeFirstAndDropZeroCoefficients)
    {
        // The spatial tendon is written first, yet the fixed one is expected at index 0. Of the
        // four joints, j2 has no coef and counts as zero like j3, so just j-1 and j4 remain; the
        // site belongs to no fixed tendon.
        ParsedModel model(R"(<mujoco><default><tendon rgba="1 0 0 1"/></default><tendon>
              <spatial name="s"><site site="a"/></spatial>
              <fixed name="f 1" class="main"><joint joint="j-1" coef="-1"/><joint joint="j2"/><joint joint="j3" coef="0"/>
                <joint joint="j4" coef="2.5"/><site site="x"/></fixed>
            </tendon></mujoco>)");
        const auto& tendons = model.importer.model().tendons;
        ASSERT_EQ(2u, tendons.size());
        const auto& fixed = *tendons[0];
        EXPECT_EQ(mujoco::TendonFixed, fixed.type);
        // Unlike an actuator, a tendon keeps its class attribute beside the values merged from the
        // defaults, and its name stays as written.
        EXPECT_EQ((MJCFAttributeMap{ { "class", "main" }, { "name", "f 1" }, { "rgba", "1 0 0 1" } }), fixed.attributes);
        ASSERT_EQ(2u, fixed.joints.size());
        EXPECT_EQ("j-1", fixed.joints[0].joint);
        // Exact comparison is fine here, since -1 and 2.5 are both exactly representable as
        // floats.
        EXPECT_EQ(-1.0f, fixed.joints[0].coef);
        EXPECT_EQ(2.5f, fixed.joints[1].coef);
        EXPECT_TRUE(fixed.path.empty());
        EXPECT_EQ(mujoco::TendonSpatial, tendons[1]->type);
    }

    TEST(MjcfReaderTendon, SpatialPaths)
    {
        // One geom, one site and one pulley are complete. The rest is dropped: a geom with no or
        // an empty geom name, a site naming none, a pulley whose divisor is missing or negative,
        // and a joint, which has no place in a spatial path.
        ParsedModel model(R"(<mujoco><tendon><spatial>
              <geom geom="g 1" sidesite="side 1"/><geom sidesite="x"/><geom geom=""/>
              <site site="s.1"/><site/>
              <pulley divisor="2"/><pulley/><pulley divisor="-1"/>
              <joint joint="j" coef="1"/>
            </spatial></tendon></mujoco>)");
        const auto& tendon = *model.importer.model().tendons.at(0);
        // Three of the nine children survive, in document order.
        ASSERT_EQ(3u, tendon.path.size());
        EXPECT_EQ(mujoco::TendonPathGeom, tendon.path[0].type);
        EXPECT_EQ("g 1", tendon.path[0].geom);
        EXPECT_EQ("side 1", tendon.path[0].sidesite);
        EXPECT_EQ(mujoco::TendonPathSite, tendon.path[1].type);
        EXPECT_EQ("s.1", tendon.path[1].site);
        EXPECT_EQ(mujoco::TendonPathPulley, tendon.path[2].type);
        EXPECT_EQ(2.0f, tendon.path[2].divisor);
        EXPECT_TRUE(tendon.joints.empty());
    }

    TEST(MjcfReaderEquality, KindsByTagAndNormalisedReferences)
    {
        // The seven children stand in the order of their type codes, 0 for connect up to 6 for a
        // tag the reader does not know, which is kept in the list too.
        ParsedModel model(R"(<mujoco><default><equality solref="0.1 1"/></default><equality>
              <connect body1="a b" body2="c" anchor="0 0 0" class="main"/><weld/><joint joint1="j 1" joint2="j-2"/>
              <tendon tendon1="t 1" tendon2="t.2" name="1e"/><flex/><distance/><nothing/>
            </equality></mujoco>)");
        const auto& list = model.importer.model().equalities;
        ASSERT_EQ(7u, list.size());
        for (std::int32_t i = 0; i < 7; ++i)
        {
            EXPECT_EQ(i, list[i]->type);
        }
        // The class attribute is kept here, and solref comes from the equality default. Body,
        // joint and tendon references stay as written; of the names below, just the element's own
        // changes, from "1e" to "_1e".
        EXPECT_EQ((MJCFAttributeMap{ { "anchor", "0 0 0" }, { "body1", "a b" }, { "body2", "c" }, { "class", "main" }, { "solref", "0.1 1" } }),
                  list[0]->attributes);
        EXPECT_EQ((MJCFAttributeMap{ { "joint1", "j 1" }, { "joint2", "j-2" }, { "solref", "0.1 1" } }), list[2]->attributes);
        EXPECT_EQ((MJCFAttributeMap{ { "name", "_1e" }, { "solref", "0.1 1" }, { "tendon1", "t 1" }, { "tendon2", "t.2" } }),
                  list[3]->attributes);
    }

    TEST(MjcfReaderContact, PairsAndExcludesKeepRawNames)
    {
        // The third pair has a condim that is no number, and the exclude carries condim and geom1,
        // which only pairs use. The unknown element at the end must add no entry.
        ParsedModel model(R"(<mujoco><contact>
              <pair name="p 1" geom1="g 1" geom2="g2"/><pair geom1="a" geom2="b" condim="6"/><pair condim="x"/>
              <exclude body1="b 1" body2="b2" condim="1" geom1="g"/><other/>
            </contact></mujoco>)");
        const auto& list = model.importer.model().contactPairs;
        ASSERT_EQ(4u, list.size());
        EXPECT_EQ(mujoco::ContactPair, list[0]->type);
        EXPECT_EQ("p 1", list[0]->name);
        EXPECT_EQ("g 1", list[0]->geom1);
        // 3 is what condim falls back to: when absent, as here, when unreadable, as for "x", and
        // for an exclude whatever it writes.
        EXPECT_EQ(3, list[0]->condim);
        EXPECT_EQ(6, list[1]->condim);
        EXPECT_EQ(3, list[2]->condim);
        EXPECT_EQ(mujoco::ContactExclude, list[3]->type);
        EXPECT_EQ("b 1", list[3]->body1);
        EXPECT_EQ("b2", list[3]->body2);
        EXPECT_EQ("", list[3]->geom1);
        EXPECT_EQ(3, list[3]->condim);
    }
} // namespace
