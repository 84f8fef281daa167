/*
 * Reads body, inertial, joint and freejoint elements into the model's records. ReadBody fills a
 * body's own fields, enters a nested reading scope that carries the child class and body name, and
 * only then loads the children. A joint starts as a copy of its class's joint and takes the
 * element's attributes on top, so what the element leaves out keeps the class's value. While the
 * scope's place is Defaults, joints keep their units as written and get no generated name.
 */
#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Model/MjcfModel.h>
#include <Importer/MjcfToUsd/Read/MjcfReader.h>
#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <tinyxml2.h>
#include <cmath>

#include <iostream>
#include <limits>
#include <string_view>

namespace mujoco
{
    namespace
    {
        // LoadJoint takes -1 as "not found" and accepts codes from zero up, so a code listed here
        // must not be negative.
        constexpr NamedCode JointTypes[] = {
            { "hinge", JointHinge },
            { "slide", JointSlide },
            { "ball", JointBall },
            { "free", JointFree },
        };
    } // namespace

    void readPoseAttributes(const tinyxml2::XMLElement* element, Vec3& pos, Quat& quat, const MJCFCompiler& compiler)
    {
        readFloatsAttribute(element, "pos", pos);
        readFrameOrientation(element, compiler, quat);
    }

    // Starts from a default FramePose, for a body that no enclosing frame has to move.
    void LoadBody(const tinyxml2::XMLElement* element, MJCFBody& body, MJCFReader& reader)
    {
        ReadBody(element, body, FramePose{}, reader);
    }

    void ReadBody(const tinyxml2::XMLElement* element, MJCFBody& body, const FramePose& frame, MJCFReader& reader)
    {
        reader.throwIfStopRequested();
        // A copy: the changes below reach the reader only when the scope is entered, after the
        // body's own attributes are read.
        ReadingScope scope = reader.scope();
        // The class handed down replaces the one in effect for this whole subtree.
        readStringAttribute(element, "childclass", scope.className);
        readBoolAttribute(element, "mocap", body.mocap);
        readStringAttribute(element, "name", body.name);
        // Comes before the fallback name is made, so a generated name doesn't pass through it.
        scope.Suffix(*element, body.name);
        readPoseAttributes(element, body.pos, body.quat, reader.model().compiler);
        // Needs the pose just read: it carries the body from the enclosing frame's coordinates
        // into those of the parent.
        frame.Place(body.pos, body.quat);

        if (body.name.empty())
        {
            // With the counter at 3 this body becomes "_body_3" and the next unnamed one
            // "_body_4". From here on the name is not empty, and the scope below relies on that.
            body.name = "_body_" + std::to_string(unnamedCounters().bodies++);
        }
        // Only the first inertial child is read; without one the record's inertial is left as it
        // was.
        if (const tinyxml2::XMLElement* inertial = element->FirstChildElement("inertial"))
        {
            body.inertial = std::make_unique<MJCFInertial>();
            LoadInertial(inertial, *body.inertial);
        }
        scope.place = ReadingScope::Place::Body;
        scope.bodyName = body.name;
        // The result is held in a local so that it lives until the children are loaded. The scope
        // has been moved from and must not be read after this.
        const auto entered = reader.enter(std::move(scope));
        // The children are relative to this body, whose pose already includes the enclosing frame,
        // so they start from a default one; passing the frame on would apply it twice.
        LoadBodyChildren(element, body, FramePose{}, reader);
    }

    void LoadInertial(const tinyxml2::XMLElement* element, MJCFInertial& inertial)
    {
        readFloatAttribute(element, "mass", inertial.mass);
        readFloatsAttribute(element, "pos", inertial.pos);
        readFloatsAttribute(element, "diaginertia", inertial.diaginertia);
        readQuatAttribute(element, "quat", inertial.quat);

        std::array<float, 6> full{};
        if (readFloatsAttribute(element, "fullinertia", full))
        {
            inertial.hasFullInertia = true;
            // The first three numbers are the diagonal, then come the xy, xz and yz terms: "1 2 3
            // 0.1 0.2 0.3" gives the rows (1, 0.1, 0.2), (0.1, 2, 0.3) and (0.2, 0.3, 3).
            const std::array<std::array<float, 3>, 3> matrix{ { { full[0], full[3], full[4] },
                                                                { full[3], full[1], full[5] },
                                                                { full[4], full[5], full[2] } } };
            // Replaces a diaginertia read above. The quat goes into the call as well, so it has to
            // be read first.
            inertial.diaginertia = diagonalizeInertia(matrix, inertial.quat);
        }
    }

    void LoadJoint(const tinyxml2::XMLElement* element, MJCFJoint& joint, MJCFReader& reader)
    {
        const MJCFCompiler& compiler = reader.model().compiler;
        std::string className = reader.scope().className;
        readStringAttribute(element, "class", className);
        // Overwrites the whole record, so it must precede every attribute read. The element's own
        // class has already replaced the one in scope.
        joint = lookupClass(reader.model().classes, className).joint;

        if (const char* type = element->Attribute("type"); type != nullptr && *type != '\0')
        {
            // An unknown type is only reported, and the joint keeps the type of its class.
            const std::int32_t known = codeByName(JointTypes, type, -1);
            if (known >= 0)
            {
                joint.type = known;
            }
            else
            {
                std::cout << "JointSpec type " << type << " not yet supported!" << std::endl;
            }
        }

        readFloatAttribute(element, "ref", joint.ref);
        readFloatAttribute(element, "springref", joint.springref);
        readFloatAttribute(element, "armature", joint.armature);
        readFloatAttribute(element, "damping", joint.damping);
        // The written flag comes with the class copy, so a "limited" set in the class still counts
        // when the element has none.
        if (readBoolAttribute(element, "limited", joint.limited))
        {
            joint.limitedWritten = true;
        }
        else if (element->Attribute("limited") != nullptr)
        {
            // "auto" leaves it to the range again.
            joint.limitedWritten = false;
        }
        readFloatsAttribute(element, "axis", joint.axis);
        readStringAttribute(element, "name", joint.name);
        readFloatsAttribute(element, "pos", joint.pos);
        // True only for a range on this element; an inherited range came with the copy, together
        // with its limited flag.
        const bool hasRange = readFloatsAttribute(element, "range", joint.range);
        readFloatAttribute(element, "frictionloss", joint.frictionloss);

        // A range makes the joint limited, which is also what autolimits asks for,
        // unless "limited" says otherwise; the flag adds nothing for joints
        // without a range.
        if (hasRange)
        {
            joint.limited = joint.limited || !joint.limitedWritten;
        }
        // A class keeps its range and reference as written: their unit is that
        // of the joint that takes them, and a joint may change the class's
        // type. Each joint converts them once, by its own type. The reference
        // is an angle like the range, and the stage moves the range by it.
        if (reader.scope().place != ReadingScope::Place::Defaults)
        {
            // A hinge range of "-90 90" in degrees becomes about -1.571 to 1.571. A slide's range
            // is a length and stays as it is.
            if (joint.type != JointSlide && !compiler.angle)
            {
                joint.range[0] = DegreesToRadians(joint.range[0]);
                joint.range[1] = DegreesToRadians(joint.range[1]);
                joint.ref = DegreesToRadians(joint.ref);
                joint.springref = DegreesToRadians(joint.springref);
            }
            // Each can be a float while the limit, their difference (in degrees
            // for an angle), is not; the stage would hold an infinite limit.
            for (const float bound : joint.range)
            {
                // Taken in double because the difference can pass the float range when both parts
                // fit: 3e38 less -3e38 is 6e38, above the limit of about 3.4e38.
                double limit = static_cast<double>(bound) - static_cast<double>(joint.ref);
                if (joint.type != JointSlide)
                {
                    limit = RadiansToDegrees(limit);
                }
                // Written as a negated comparison so that NaN, which compares false, is refused
                // too.
                if (!(std::fabs(limit) <= std::numeric_limits<float>::max()))
                {
                    throw MJCFError(element, "the range less the reference is out of float range");
                }
            }
        }
        readFloatAttribute(element, "stiffness", joint.stiffness);

        // A name generated for a class would be copied into its joints, which would then no longer
        // count as unnamed.
        if (joint.name.empty() && reader.scope().place != ReadingScope::Place::Defaults)
        {
            joint.name = "_joint_" + std::to_string(unnamedCounters().joints++);
        }
    }

    void LoadFreeJoint(const tinyxml2::XMLElement* element, MJCFJoint& joint, MJCFReader& reader)
    {
        std::string className = reader.scope().className;
        readStringAttribute(element, "class", className);
        joint = lookupClass(reader.model().classes, className).joint;
        // Set after the copy, because the class's joint may carry another type.
        joint.type = JointFree;
        readStringAttribute(element, "name", joint.name);
        // Other values, such as "auto", leave the inherited setting; if that is unset too,
        // AlignFreeBody falls back on the compiler's alignfree.
        if (std::string align; readStringAttribute(element, "align", align) && (align == "true" || align == "false"))
        {
            joint.align = align == "true";
        }
        if (joint.name.empty() && reader.scope().place != ReadingScope::Place::Defaults)
        {
            // Uses the same counter as LoadJoint, so the generated names of the two kinds don't
            // collide.
            joint.name = "_joint_" + std::to_string(unnamedCounters().joints++);
        }
    }
} // namespace mujoco
