/*
 * Writes the model's body tree to the USD stage as nested prims and works out which bodies move as
 * one rigid piece. addBody writes a body with its mass, joints, geoms, sites and flex components,
 * then calls itself for the children, so a parent's prim exists before its children's. Cameras are
 * only queued here. findWelds fills the weld and parent maps that addBody consults for joint
 * collisions and weldsPart for pairs of bodies; a body absent from those maps gets no special
 * treatment.
 */
#include <Importer/MjcfToUsd/MjcfImporter.h>

#include <Importer/MjcfToUsd/Usd/MjcfPrimNames.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdJoint.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdMass.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdPhysics/joint.h>

#include <functional>
#include <optional>

namespace mujoco
{
    // On entry path holds the parent prim's path; on return it holds this body's own, or is
    // unchanged if the body was skipped. The index is the body's place among its siblings and ends
    // up in keyframeIndex.
    void MJCFImporter::addBody(const pxr::UsdStageRefPtr& usdStage, const MJCFBody& body, std::string& path, bool topLevel,
                               const std::string& parentPath, const ImportConfig& importConfig, std::int32_t index)
    {
        throwIfStopRequested();
        // A body that only carries joints has nothing to simulate or show.
        if (!body.inertial && body.geoms.empty() && body.sites.empty() && body.children.empty() && body.cameras.empty() &&
            body.flexcomps.empty())
        {
            return;
        }
        if (!body.cameras.empty())
        {
            // The list keeps the body's address, so the model's bodies must stay in place until
            // the list has been used.
            m_conversion.bodiesWithCameras.push_back(&body);
        }

        // A sibling whose name gives the same prim name does not take this body's prim.
        const pxr::SdfPath unique = m_conversion.bodyNames.Make(m_conversion.uniquePrimPaths, usdStage, path, body.name);
        const std::string name = unique.GetName();
        path = unique.GetString();
        const std::string& bodyPath = path;

        const pxr::UsdGeomXformable xform = createBodyXform(usdStage, bodyPath, Pose{ body.pos, body.quat }, importConfig);
        const pxr::UsdPrim prim = xform.GetPrim();
        // Recorded before the validity check, so a body whose prim failed still has an entry. With
        // duplicate names the first body keeps the entry.
        m_conversion.bodyPrims.emplace(body.name, prim);
        if (!prim.IsValid())
        {
            return;
        }
        keepMjcfName(prim, body.name);
        setCustomAttribute(prim, "keyframeIndex", pxr::SdfValueTypeNames->Int, pxr::VtValue(index));
        setCustomAttribute(prim, "mocap", pxr::SdfValueTypeNames->Bool, pxr::VtValue(body.mocap));

        addMassProperties(xform, body, importConfig);

        const std::string jointsPath = bodyPath + "/joints/";
        // A top-level body without joints is always anchored. One with joints is anchored only if
        // anchor_root_bodies is set, and then neither its own joints nor the free joint marks are
        // written.
        const bool anchored = topLevel && (body.joints.empty() || importConfig.anchor_root_bodies);
        if (anchored)
        {
            addRootJoint(usdStage, jointsPath + "rootJoint_" + name, bodyPath);
        }

        addBodyGeoms(usdStage, bodyPath, body, prim, importConfig);
        if (importConfig.write_sites)
        {
            addSites(usdStage, prim, body, bodyPath, importConfig);
        }

        // The sites came first, and one of them may be named "joints": the joints
        // then take a scope of a free name rather than the site's prim.
        const std::string jointsScope =
            anchored ? std::string() : m_conversion.uniquePrimPaths.Make(usdStage, pxr::SdfPath(bodyPath + "/joints")).GetString();
        // The anchoring joint stands in for a top-level body's own joints.
        if (!anchored && body.joints.empty())
        {
            // Only nested bodies get here, since a top-level body without joints is anchored. The
            // fixed joint holds the body at its pose relative to the parent.
            createFixedJoint(usdStage, jointsScope + "/" + name, Pose{ body.pos, body.quat }, Pose{}, parentPath, bodyPath, importConfig);
        }
        else if (!anchored)
        {
            for (std::size_t i = 0; i < body.joints.size(); ++i)
            {
                const MJCFJoint& joint = *body.joints[i];
                const JointFrames frames = computeJointFrames(body, joint);
                if (joint.type == JointFree)
                {
                    // A free body needs no joint prim; the marks let tools find its joint in keyframes.
                    setCustomAttribute(prim, "hasFreeJoint", pxr::SdfValueTypeNames->Bool, pxr::VtValue(true));
                    setCustomAttribute(prim, "freeJointName", pxr::SdfValueTypeNames->String, pxr::VtValue(joint.name));
                    continue;
                }
                // Joints whose names give one prim name keep a prim each, as bodies do.
                const pxr::SdfPath jointPath = m_conversion.jointNames.Make(m_conversion.uniquePrimPaths, usdStage, jointsScope, joint.name);
                // The index counts free joints too: after a free joint at 0, the next joint passes
                // 1.
                if (addJoint(usdStage, joint, jointPath.GetString(), static_cast<std::int32_t>(i), frames, parentPath, bodyPath,
                             importConfig))
                {
                    keepMjcfName(usdStage->GetPrimAtPath(jointPath), joint.name);
                    // A joint keeps its two bodies apart, as MuJoCo does, except
                    // from a parent welded to the world.
                    if (const auto parent = m_conversion.parents.find(&body); parent != m_conversion.parents.end() && parent->second != nullptr)
                    {
                        const auto weld = m_conversion.welds.find(parent->second);
                        // A null weld means the parent is fixed to the world. For a hinged arm on
                        // a jointless top-level base, the base's weld is null and the arm may
                        // collide with it; if the base had a hinge, its weld would be itself and
                        // the attribute would stay unset.
                        if (weld != m_conversion.welds.end() && weld->second == nullptr)
                        {
                            pxr::UsdPhysicsJoint(usdStage->GetPrimAtPath(jointPath)).CreateCollisionEnabledAttr().Set(true);
                        }
                    }
                }
            }
        }

        if (!body.flexcomps.empty())
        {
            addFlexComps(usdStage, prim, body, importConfig);
        }

        for (std::size_t i = 0; i < body.children.size(); ++i)
        {
            // Each child gets a copy because addBody overwrites its path argument. Handing over
            // path itself would also change bodyPath, which refers to it, for the later siblings.
            std::string childPath = bodyPath;
            addBody(usdStage, *body.children[i], childPath, false, bodyPath, importConfig, static_cast<std::int32_t>(i));
        }
    }

    // Maps each body to the nearest body with joints, counting itself, or to null for the world.
    // With a jointless base, a hinged arm on it and a jointless tool on the arm, the welds are
    // null, arm and arm.
    void MJCFImporter::findWelds()
    {
        m_conversion.welds.clear();
        m_conversion.parents.clear();
        const std::function<void(const MJCFBody&, const MJCFBody*)> walk = [&](const MJCFBody& body, const MJCFBody* parent) {
            // The parent's entry must already exist, or at() throws; walk stores a body's weld
            // before it descends to the children.
            const auto parentWeld = parent == nullptr ? nullptr : m_conversion.welds.at(parent);
            m_conversion.parents[&body] = parent;
            m_conversion.welds[&body] = body.joints.empty() ? parentWeld : &body;
            for (const auto& child : body.children)
            {
                walk(*child, &body);
            }
        };
        for (const auto& top : model().bodies)
        {
            walk(*top, nullptr);
        }
    }

    // Tells whether two bodies share a weld or sit in welds directly above one another. A null
    // argument stands for the world; an unknown body gives false.
    bool MJCFImporter::weldsPart(const MJCFBody* a, const MJCFBody* b) const
    {
        // An empty optional means the body is unknown, while an optional holding null means it is
        // welded to the world.
        const auto weldOf = [this](const MJCFBody* body) -> std::optional<const MJCFBody*> {
            if (body == nullptr)
            {
                return nullptr;
            }
            const auto found = m_conversion.welds.find(body);
            return found == m_conversion.welds.end() ? std::nullopt : std::optional<const MJCFBody*>(found->second);
        };
        const std::optional<const MJCFBody*> weldA = weldOf(a);
        const std::optional<const MJCFBody*> weldB = weldOf(b);
        if (!weldA || !weldB)
        {
            return false;
        }
        if (*weldA == *weldB)
        {
            return true;
        }
        // The world is no one's parent weld here. Without this test a free box, whose parent weld
        // is null, would be paired with the floor.
        if (*weldA == nullptr || *weldB == nullptr)
        {
            return false;
        }
        // Steps from the weld's own body to its parent, then to that parent's weld. If a hinged
        // hand hangs on a jointless link of an arm, the hand's parent weld is the arm, so hand and
        // arm count as adjacent.
        const auto parentWeld = [&](const MJCFBody* weld) { return weldOf(m_conversion.parents.at(weld)).value_or(nullptr); };
        return parentWeld(*weldA) == *weldB || parentWeld(*weldB) == *weldA;
    }

    void MJCFImporter::addBodyGeoms(const pxr::UsdStageRefPtr& usdStage, const std::string& bodyPath, const MJCFBody& body,
                                    const pxr::UsdPrim& bodyPrim, const ImportConfig& importConfig)
    {
        // Body geoms get no Xform of their own: the body's prim places them.
        for (const auto& geom : body.geoms)
        {
            addGeom(usdStage, *geom, bodyPath, importConfig, bodyPrim.GetName().GetString());
        }
    }

    pxr::UsdPrim MJCFImporter::addGeom(const pxr::UsdStageRefPtr& usdStage, const MJCFGeom& geom, const std::string& parentPath,
                                       const ImportConfig& importConfig, const std::string& primName)
    {
        throwIfStopRequested();
        // The index alone decides between a collision and a visual prim; the material is applied
        // to either kind.
        const pxr::UsdPrim prim = m_indexes.Collides(geom)
            ? createCollisionGeom(usdStage, geom, parentPath, importConfig, primName)
            : createVisualGeom(usdStage, geom, parentPath, importConfig, primName);
        addGeomMaterial(usdStage, prim, geom);
        return prim;
    }
} // namespace mujoco
