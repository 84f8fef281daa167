/*
 * Reads the children of a body or of worldbody into the model, flattening frame and replicate
 * elements on the way. Walk goes through the children; ReadFrame and ReadReplicate call it again
 * with a composed FramePose and a changed reader scope, so nested geoms, sites, joints and cameras
 * land in the same body with poses relative to it. A free joint and the child bodies are only
 * noted, together with the scope they stood in, and Finish reads them afterwards. Walk must
 * therefore be followed by one call to Finish, as in LoadBodyChildren.
 */
#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Model/MjcfModel.h>
#include <Importer/MjcfToUsd/Read/MjcfReader.h>
#include <Importer/MjcfToUsd/Read/MjcfIncludes.h>
#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <tinyxml2.h>

#include <array>
#include <optional>
#include <string>

namespace mujoco
{
    // Composes from the outside in: the child pose is given in this frame, and the result is the
    // same pose given in this frame's parent.
    FramePose FramePose::Then(const Vec3& childPos, const Quat& childQuat) const
    {
        FramePose child{ childPos, childQuat };
        Place(child.pos, child.quat);
        return child;
    }

    void FramePose::Place(Vec3& point) const
    {
        if (IsIdentity())
        {
            return;
        }
        // Rotates first and shifts afterwards, since pos is given in the parent's axes: a frame at
        // (1, 0, 0) turned 90 degrees about z takes the point (1, 0, 0) to (1, 1, 0).
        const Vec3 turned = QuatRotate(quat, point);
        point = Vec3{ pos[0] + turned[0], pos[1] + turned[1], pos[2] + turned[2] };
    }

    void FramePose::Place(Vec3& point, Quat& rotation) const
    {
        // An identity frame leaves the rotation exactly as it was read, not even normalized. In
        // other frames the product is normalized, so rounding does not build up over nested
        // frames.
        if (IsIdentity())
        {
            return;
        }
        Place(point);
        // The frame's rotation stands on the left because it is applied after the element's own;
        // swapped, turns about different axes would give another orientation.
        rotation = QuatNormalized(QuatMultiply(quat, rotation));
    }

    namespace
    {
        // Other is a tag that is passed over silently; LeftOut is one that is known but reported
        // as not read.
        enum class Child
        {
            Other,
            Geom,
            Site,
            Joint,
            FreeJoint,
            Camera,
            FlexComp,
            Body,
            Frame,
            Replicate,
            LeftOut,
        };

        constexpr NamedCode ChildTags[] = {
            { "geom", static_cast<std::int32_t>(Child::Geom) },
            { "site", static_cast<std::int32_t>(Child::Site) },
            { "joint", static_cast<std::int32_t>(Child::Joint) },
            { "freejoint", static_cast<std::int32_t>(Child::FreeJoint) },
            { "camera", static_cast<std::int32_t>(Child::Camera) },
            { "flexcomp", static_cast<std::int32_t>(Child::FlexComp) },
            { "body", static_cast<std::int32_t>(Child::Body) },
            { "frame", static_cast<std::int32_t>(Child::Frame) },
            { "replicate", static_cast<std::int32_t>(Child::Replicate) },
            { "composite", static_cast<std::int32_t>(Child::LeftOut) },
            { "attach", static_cast<std::int32_t>(Child::LeftOut) },
            { "light", static_cast<std::int32_t>(Child::LeftOut) },
        };

        //! A fromto segment given in a frame, placed in the frame's parent.
        void PlaceSegment(const FramePose& frame, std::array<float, 6>& fromto)
        {
            // Both ends are points, so each gets the rotation and the shift.
            Vec3 from{ fromto[0], fromto[1], fromto[2] };
            Vec3 to{ fromto[3], fromto[4], fromto[5] };
            frame.Place(from);
            frame.Place(to);
            fromto = { from[0], from[1], from[2], to[0], to[1], to[2] };
        }

        //! The number of a replicate copy, as wide as the count needs.
        std::string CopyNumber(std::int64_t index, std::int64_t count)
        {
            std::string text = std::to_string(index);
            // The width follows the digits of count, not of the last index: a count of 3 gives 0
            // to 2, while a count of 10 gives 00 to 09.
            const std::size_t width = std::to_string(count).size();
            return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
        }

        //! One walk over a body's children; the child bodies wait until the
        //! body's own elements are read.
        class BodyChildWalk
        {
        public:
            BodyChildWalk(MJCFBody& body, MJCFReader& reader)
                : m_body(body)
                , m_reader(reader)
                , m_world(reader.scope().place == ReadingScope::Place::World)
                , m_children(m_world ? reader.model().bodies : body.children)
            {
            }

            void Walk(const tinyxml2::XMLElement& parent, const FramePose& frame)
            {
                // The children of included files stand in place of their includes.
                m_reader.includedFiles().ForEachChild(parent, [&](const tinyxml2::XMLElement& child, const std::string& file) {
                    Read(child, frame, file);
                });
            }

            //! The free joint after the joints, then the child bodies, in document order.
            void Finish()
            {
                if (m_freeJoint)
                {
                    m_body.joints.push_back(std::make_unique<MJCFJoint>());
                    MJCFJoint& joint = *m_body.joints.back();
                    // The frame or replicate around the element has been left by now, so the scope
                    // noted with it is entered again to get back its class and name suffix.
                    const auto scope = m_reader.enter(m_freeJoint->scope);
                    LoadFreeJoint(m_freeJoint->element, joint, m_reader);
                    m_reader.scope().Suffix(*m_freeJoint->element, joint.name);
                }
                for (const PendingBody& pending : m_pendingBodies)
                {
                    m_children.push_back(std::make_unique<MJCFBody>());
                    // Refers to the heap object and not to the vector's slot, so it stays valid
                    // when m_children grows.
                    MJCFBody& child = *m_children.back();
                    const auto read = [&]() {
                        const auto scope = m_reader.enter(pending.scope);
                        m_reader.includedFiles().AtDepth(pending.includeDepth,
                                                         [&]() { ReadBody(pending.element, child, pending.frame, m_reader); });
                    };
                    // A body of the walk's own document is read in the file that is already
                    // current; one from an include brings its file along, and whatever is read
                    // below it runs inside that file.
                    if (pending.file.empty())
                    {
                        read();
                    }
                    else
                    {
                        readInFile(pending.file, read);
                    }
                }
            }

        private:
            struct PendingBody
            {
                // A bare pointer into the parsed document, which has to stay loaded until Finish
                // has run.
                const tinyxml2::XMLElement* element;
                FramePose frame;
                //! The scope the element stood in.
                ReadingScope scope;
                //! The included file the element came from; empty for the walk's own document.
                std::string file;
                //! How many includes deep the element stands.
                std::size_t includeDepth = 0;
            };

            void Read(const tinyxml2::XMLElement& child, const FramePose& frame, const std::string& file)
            {
                const ReadingScope& scope = m_reader.scope();
                const auto tag = static_cast<Child>(codeByName(ChildTags, child.Name(), static_cast<std::int32_t>(Child::Other)));
                switch (tag)
                {
                case Child::Geom:
                    ReadGeom(child, frame);
                    break;
                case Child::Site:
                {
                    m_body.sites.push_back(std::make_unique<MJCFSite>());
                    MJCFSite& site = *m_body.sites.back();
                    LoadSite(&child, site, m_reader);
                    scope.Suffix(child, site.name);
                    frame.Place(site.pos, site.quat);
                    if (!frame.IsIdentity())
                    {
                        PlaceSegment(frame, site.fromto);
                    }
                    break;
                }
                case Child::Joint:
                    // Joints written in worldbody are passed over, as the world has nothing to
                    // move against.
                    if (!m_world)
                    {
                        m_body.joints.push_back(std::make_unique<MJCFJoint>());
                        MJCFJoint& joint = *m_body.joints.back();
                        LoadJoint(&child, joint, m_reader);
                        scope.Suffix(child, joint.name);
                        if (!frame.IsIdentity())
                        {
                            frame.Place(joint.pos);
                            // The axis is a direction: it turns with the frame but is not shifted,
                            // unlike the position.
                            joint.axis = QuatRotate(frame.quat, joint.axis);
                        }
                    }
                    break;
                case Child::FreeJoint:
                    // Only the first counts, and it follows the joints.
                    if (!m_world && !m_freeJoint)
                    {
                        m_freeJoint.emplace(PendingBody{ &child, frame, scope, std::string(), 0 });
                    }
                    break;
                case Child::Camera:
                {
                    m_body.cameras.push_back(std::make_unique<MJCFCamera>());
                    MJCFCamera& camera = *m_body.cameras.back();
                    LoadCamera(&child, camera, m_reader);
                    scope.Suffix(child, camera.name);
                    frame.Place(camera.pos, camera.quat);
                    break;
                }
                case Child::FlexComp:
                {
                    MJCFFlexComp& flex = m_body.flexcomps.emplace_back();
                    LoadFlexComp(&child, m_reader, flex);
                    if (reportFlexCompWithoutSurface(child, flex, m_reader.leftOut()))
                    {
                        // flex refers to the removed entry from here on, so the case ends before
                        // the suffix would touch it.
                        m_body.flexcomps.pop_back();
                        break;
                    }
                    scope.Suffix(child, flex.name);
                    // MuJoCo places a flex component by its own pose in its body,
                    // whatever frames enclose it, so the frame is not composed here.
                    break;
                }
                case Child::Body:
                    m_pendingBodies.push_back(PendingBody{ &child, frame, scope, file, m_reader.includedFiles().Depth() });
                    break;
                case Child::Frame:
                    ReadFrame(child, frame);
                    break;
                case Child::Replicate:
                    ReadReplicate(child, frame);
                    break;
                case Child::LeftOut:
                    reportUnreadBodyChild(child, m_reader.leftOut());
                    break;
                case Child::Other:
                    break;
                }
            }

            void ReadGeom(const tinyxml2::XMLElement& element, const FramePose& frame)
            {
                auto& geoms = m_body.geoms;
                geoms.push_back(std::make_unique<MJCFGeom>());
                MJCFGeom& geom = *geoms.back();
                // World geoms are named by the writers and make no SPH connector.
                LoadGeom(&element, geom, m_reader);
                // In worldbody an unsupported geom is dropped again, while in a body it stays in
                // the list with that type. geom dangles after the pop_back, so the method returns
                // at once.
                if (m_world && geom.type == GeomUnsupported)
                {
                    geoms.pop_back();
                    return;
                }
                m_reader.scope().Suffix(element, geom.name);
                frame.Place(geom.pos, geom.quat);
                if (!frame.IsIdentity() && geom.hasFromto)
                {
                    PlaceSegment(frame, geom.fromto);
                }
            }

            //! Its children take its pose composed with their own, and its childclass.
            void ReadFrame(const tinyxml2::XMLElement& element, const FramePose& frame)
            {
                Vec3 pos{};
                Quat quat;
                readPoseAttributes(&element, pos, quat, m_reader.model().compiler);
                // A copy of the current scope: a frame without childclass passes on the class
                // around it, and the place, body name and name suffix carry over either way.
                ReadingScope inner = m_reader.scope();
                readStringAttribute(&element, "childclass", inner.className);
                // Has to be a named local: it holds the scope for the whole Walk and gives the old
                // one back on return.
                const auto scope = m_reader.enter(std::move(inner));
                Walk(element, frame.Then(pos, quat));
            }

            //! count copies of the children, each placed by offset and euler once
            //! more than the one before and named with sep and its number.
            void ReadReplicate(const tinyxml2::XMLElement& element, const FramePose& frame)
            {
                const ReadingScope& context = m_reader.scope();
                const MJCFCompiler& compiler = m_reader.model().compiler;
                std::int32_t count = 1;
                readIntAttribute(&element, "count", count);
                if (count < 1)
                {
                    // MuJoCo makes no copy of a count of 0 or less, and compiles the rest.
                    return;
                }
                // Copies multiply through nesting: a count of 50 inside a count of 100 makes 5000.
                // The total is checked here, before the first copy is read.
                const std::int64_t copies = context.copies * count;
                if (copies > MaxReplicatedCopies)
                {
                    throw MJCFError(&element, "makes " + std::to_string(copies) + " copies; at most " + std::to_string(MaxReplicatedCopies) +
                                                  " are read");
                }
                Vec3 offset{};
                Quat turn;
                readFloatsAttribute(&element, "offset", offset);
                readEulerAttribute(&element, "euler", turn, compiler.eulerseq, compiler.angle);
                std::string separator;
                readStringAttribute(&element, "sep", separator);

                FramePose step;
                // Each copy starts from this same scope, so the suffixes do not pile up from one
                // copy to the next.
                const ReadingScope outer = context;
                for (std::int32_t index = 0; index < count; ++index)
                {
                    ReadingScope copy = outer;
                    copy.copies = copies;
                    // The innermost number comes first: a geom "wheel" in copy 1 of an inner
                    // replicate with sep "-", itself in copy 0 of an outer one with sep "_",
                    // becomes "wheel-1_0" when both counts are below 10.
                    copy.nameSuffix = separator + CopyNumber(index, count) + outer.nameSuffix;
                    const auto scope = m_reader.enter(std::move(copy));
                    Walk(element, frame.Then(step.pos, step.quat));
                    // Composed onto the step before, so the offset is turned as well: an offset of
                    // (1, 0, 0) with a turn of 90 degrees about z puts the copies at (0, 0, 0),
                    // (1, 0, 0), (1, 1, 0) and (0, 1, 0).
                    step = step.Then(offset, turn);
                }
            }

            MJCFBody& m_body;
            MJCFReader& m_reader;
            // Has to be declared before m_children, whose initializer reads it: members are
            // initialized in the order of their declaration.
            const bool m_world;
            std::vector<std::unique_ptr<MJCFBody>>& m_children;
            std::optional<PendingBody> m_freeJoint;
            std::vector<PendingBody> m_pendingBodies;
        };
    } // namespace

    // parent is dereferenced without a test, so the caller must pass an element. The reader must
    // already be in the scope of this body, since the walk takes from it whether it reads the
    // world.
    void LoadBodyChildren(const tinyxml2::XMLElement* parent, MJCFBody& body, const FramePose& frame, MJCFReader& reader)
    {
        BodyChildWalk walk(body, reader);
        walk.Walk(*parent, frame);
        walk.Finish();
    }
} // namespace mujoco
