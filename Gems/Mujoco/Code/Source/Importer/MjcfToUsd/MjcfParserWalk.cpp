/*
 * Walks the children of a body element and loads them into an MJCFBody, and supplies the pose
 * arithmetic for nested frames. LoadBodyChildren runs in two passes: Walk reads the body's own
 * elements at once and queues the free joint and the child bodies, then Finish loads what was
 * queued. Bodies from included files join the same queue, so their documents are held by the walk
 * until Finish is done. The world body takes the same route with some rules changed by a flag.
 */
#include <Importer/MjcfToUsd/MjcfParser.h>

#include <Importer/MjcfToUsd/MjcfError.h>
#include <Importer/MjcfToUsd/MjcfImporter.h>
#include <Importer/MjcfToUsd/MjcfUtils.h>

#include <tinyxml2.h>

#include <string_view>

namespace mujoco
{
    // Takes a pose given relative to this frame and returns it relative to whatever this frame is
    // given in, so nested frames can be chained.
    FramePose FramePose::Then(const Vec3& childPos, const Quat& childQuat) const
    {
        FramePose child{ childPos, childQuat };
        Place(child.pos, child.quat);
        return child;
    }

    void FramePose::Place(Vec3& point) const
    {
        // An identity frame leaves the point exactly as it is, with no rounding from the rotation.
        if (IsIdentity())
        {
            return;
        }
        // Rotation comes before translation. With pos (1, 0, 0) and a quarter turn about z, the
        // point (1, 0, 0) turns to (0, 1, 0) and ends at (1, 1, 0).
        const Vec3 turned = QuatRotate(quat, point);
        point = Vec3{ pos[0] + turned[0], pos[1] + turned[1], pos[2] + turned[2] };
    }

    void FramePose::Place(Vec3& point, Quat& rotation) const
    {
        // On this path the rotation is returned as given, without being normalized.
        if (IsIdentity())
        {
            return;
        }
        Place(point);
        // The frame's rotation stands on the left, so the child's own turn applies first; swapping
        // the factors would give another pose. Normalizing keeps rounding errors from building up
        // along a chain of frames.
        rotation = QuatNormalized(QuatMultiply(quat, rotation));
    }

    // The context lets readers change the importer's class map, the config and the importer itself
    // even when it is passed as const, so those objects have to outlive it. Only the class name is
    // handed over by move.
    ReadingContext ReadingContext::Of(MJCFImporter& importer, ImportConfig& config, std::string className)
    {
        return ReadingContext{ importer.baseDir, importer.compiler, importer.classes, std::move(className), importer.leftOut, config, importer };
    }

    namespace
    {
        // LeftOut marks known tags that are reported as unread, whereas Other covers tags missing
        // from the table below, which are skipped without a report.
        enum class Child
        {
            Other,
            Geom,
            Site,
            Joint,
            FreeJoint,
            Camera,
            FlexComp,
            Include,
            Body,
            LeftOut,
        };

        constexpr NamedCode ChildTags[] = {
            { "geom", static_cast<std::int32_t>(Child::Geom) },
            { "site", static_cast<std::int32_t>(Child::Site) },
            { "joint", static_cast<std::int32_t>(Child::Joint) },
            { "freejoint", static_cast<std::int32_t>(Child::FreeJoint) },
            { "camera", static_cast<std::int32_t>(Child::Camera) },
            { "flexcomp", static_cast<std::int32_t>(Child::FlexComp) },
            { "include", static_cast<std::int32_t>(Child::Include) },
            { "body", static_cast<std::int32_t>(Child::Body) },
            { "frame", static_cast<std::int32_t>(Child::LeftOut) },
            { "replicate", static_cast<std::int32_t>(Child::LeftOut) },
            { "composite", static_cast<std::int32_t>(Child::LeftOut) },
            { "attach", static_cast<std::int32_t>(Child::LeftOut) },
        };

        //! One walk over a body's children; the child bodies wait until the
        //! body's own elements are read.
        class BodyChildWalk
        {
        public:
            // Keeps references to the body and the child list, so both must outlive the walk.
            BodyChildWalk(MJCFBody& body, std::vector<std::unique_ptr<MJCFBody>>& children, bool world)
                : m_body(body)
                , m_children(children)
                , m_world(world)
            {
            }

            void Walk(const tinyxml2::XMLElement* parent, const FramePose& frame, const ReadingContext& context)
            {
                for (const tinyxml2::XMLElement* child = parent->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
                {
                    Read(*child, frame, context);
                }
            }

            //! The free joint after the joints, then the child bodies, in document order.
            void Finish(const ReadingContext& context)
            {
                if (m_freeJoint.element != nullptr)
                {
                    // Added at the end of the list and then filled in place, so the free joint
                    // follows the joints that Walk has already stored.
                    m_body.joints.push_back(std::make_unique<MJCFJoint>());
                    LoadFreeJoint(m_freeJoint.element, *m_body.joints.back(), m_freeJoint.className, context.classes, false);
                }
                for (const PendingBody& pending : m_pendingBodies)
                {
                    m_children.push_back(std::make_unique<MJCFBody>());
                    // The reference stays valid if the list grows, because the list holds pointers
                    // and the body itself does not move.
                    MJCFBody& child = *m_children.back();
                    const auto read = [&]() { LoadBody(pending.element, child, pending.className, context.config, context.importer); };
                    // A body from the walk's own document needs no file context; one from an
                    // include is read under that file's path.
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
            // Holds what is needed to load an element later. The element pointer is not owned, so
            // its document must still be loaded when Finish runs. The free joint uses the same
            // record.
            struct PendingBody
            {
                const tinyxml2::XMLElement* element = nullptr;
                std::string className;
                //! The included file the element came from; empty for the walk's own document.
                std::string file;
            };

            void Read(const tinyxml2::XMLElement& child, const FramePose& frame, const ReadingContext& context)
            {
                const auto tag = static_cast<Child>(codeByName(ChildTags, child.Name(), static_cast<std::int32_t>(Child::Other)));
                switch (tag)
                {
                case Child::Geom:
                    ReadGeom(child, context);
                    break;
                case Child::Site:
                    m_body.sites.push_back(std::make_unique<MJCFSite>());
                    // The world flag turns off generated names here: an unnamed world site stays
                    // unnamed, while one in another body gets a "_site_" name.
                    LoadSite(&child, *m_body.sites.back(), context.className, context.compiler, context.classes, m_world);
                    break;
                case Child::Joint:
                    // The world body takes no joints, so a joint element directly under it is
                    // passed over.
                    if (!m_world)
                    {
                        m_body.joints.push_back(std::make_unique<MJCFJoint>());
                        LoadJoint(&child, *m_body.joints.back(), context.className, context.compiler, context.classes, false);
                    }
                    break;
                case Child::FreeJoint:
                    // Only the first counts, and it follows the joints.
                    if (!m_world && m_freeJoint.element == nullptr)
                    {
                        // The class name is saved with the element because the joint is not loaded
                        // until Finish. The file stays empty, as Finish does not consult it for
                        // the free joint.
                        m_freeJoint = PendingBody{ &child, context.className, std::string() };
                    }
                    break;
                case Child::Camera:
                    m_body.cameras.push_back(std::make_unique<MJCFCamera>());
                    LoadCamera(&child, *m_body.cameras.back(), context.compiler);
                    break;
                case Child::FlexComp:
                    m_body.flexcomps.emplace_back();
                    LoadFlexComp(&child, context.config, context.importer, m_body.flexcomps.back());
                    break;
                case Child::Include:
                    ReadInclude(child, context);
                    break;
                case Child::Body:
                    // Only queued, so a body element that stands before a geom is still loaded
                    // after it.
                    m_pendingBodies.push_back(PendingBody{ &child, context.className, m_file });
                    break;
                case Child::LeftOut:
                    reportUnreadBodyChild(child, context.leftOut);
                    break;
                case Child::Other:
                    break;
                }
                (void)frame;
            }

            void ReadGeom(const tinyxml2::XMLElement& element, const ReadingContext& context)
            {
                auto& geoms = m_body.geoms;
                geoms.push_back(std::make_unique<MJCFGeom>());
                // World geoms are named by the writers and make no SPH connector.
                LoadGeom(&element, *geoms.back(), context.className, context.compiler, context.classes, m_world, &context.importer,
                         m_world ? std::string() : m_body.name);
                // The type is known only once the geom is read, so the entry is added first and
                // taken back here. Other bodies keep a geom of unsupported type in their list.
                if (m_world && geoms.back()->type == GeomUnsupported)
                {
                    geoms.pop_back();
                }
            }

            //! The bodies of the included file, read where the include stands.
            void ReadInclude(const tinyxml2::XMLElement& include, const ReadingContext& context)
            {
                // On the heap, so that the nodes stay at their addresses when ownership moves to
                // m_documents below.
                auto document = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
                const tinyxml2::XMLElement* included = LoadInclude(*document, &include, context.baseDir);
                if (included == nullptr)
                {
                    return;
                }
                context.leftOut.setSource(*document, include.Attribute("file"));
                const std::string file = IncludePath(&include, context.baseDir);
                readInFile(file, [&]() {
                    // Looks only at the direct children of the included root. Bodies are queued
                    // with the file they came from, and tags marked LeftOut are reported.
                    for (const tinyxml2::XMLElement* child = included->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
                    {
                        const std::string_view tag(child->Name());
                        if (tag == "body")
                        {
                            m_pendingBodies.push_back(PendingBody{ child, context.className, file });
                        }
                        else if (codeByName(ChildTags, tag, 0) == static_cast<std::int32_t>(Child::LeftOut))
                        {
                            reportUnreadBodyChild(*child, context.leftOut);
                        }
                    }
                });
                // Reached only when the include was loaded. A document that gave no element is
                // dropped at the early return, as nothing points into it.
                m_documents.push_back(std::move(document));
            }

            MJCFBody& m_body;
            std::vector<std::unique_ptr<MJCFBody>>& m_children;
            // True for the world body: joints are passed over, names are not generated for sites,
            // and geoms of unsupported type are removed.
            const bool m_world;
            //! The included file of the document being walked; empty for the walk's own.
            std::string m_file;
            // A null element means that no free joint has been found yet.
            PendingBody m_freeJoint;
            std::vector<PendingBody> m_pendingBodies;
            //! Included documents stay loaded until their bodies are read.
            std::vector<std::unique_ptr<tinyxml2::XMLDocument>> m_documents;
        };
    } // namespace

    void LoadBodyChildren(const tinyxml2::XMLElement* parent, MJCFBody& body, std::vector<std::unique_ptr<MJCFBody>>& children, bool world,
                          const FramePose& frame, const ReadingContext& context)
    {
        BodyChildWalk walk(body, children, world);
        // Walk has to run first, since Finish loads what it queued. Both use one walk object
        // because it owns the included documents that the queued elements point into.
        walk.Walk(parent, frame, context);
        walk.Finish(context);
    }
} // namespace mujoco
