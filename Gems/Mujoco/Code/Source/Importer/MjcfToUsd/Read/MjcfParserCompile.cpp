// What MuJoCo's compiler changes in the elements the reader has read, done to
// the records before they are written, so that the stage holds what MuJoCo
// compiles: primitive geoms fitted to their meshes, free bodies moved onto
// their inertial frames, targeting cameras turned towards their targets, and
// cameras that follow a centre of mass from a target's placed where MuJoCo
// puts them at the initial pose.

#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <Importer/MjcfToUsd/Model/MjcfModel.h>
#include <Importer/MjcfToUsd/Read/MjcfReader.h>
#include <Importer/MjcfToUsd/Read/MjcfInertia.h>
#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace mujoco
{
    namespace
    {
        //! A pose in double precision: the frame's origin and turn in its parent.
        struct Pose
        {
            Vec3d pos{};
            QuatD quat;

            Pose Then(const Vec3d& p, const QuatD& q) const
            {
                const Matrix3d r = RotationMatrix(quat);
                return Pose{ Vec3d{ pos[0] + Dot(r[0], p), pos[1] + Dot(r[1], p), pos[2] + Dot(r[2], p) },
                             QuatNormalized(QuatMultiply(quat, q)) };
            }
            Pose Then(const Vec3& p, const Quat& q) const { return Then(Vec3d{ p[0], p[1], p[2] }, QuatD{ q.x, q.y, q.z, q.w }); }
            Pose Inverse() const
            {
                const QuatD back{ -quat.x, -quat.y, -quat.z, quat.w };
                const Pose turned{ Vec3d{}, back };
                const Pose moved = turned.Then(pos, QuatD{});
                return Pose{ Vec3d{ -moved.pos[0], -moved.pos[1], -moved.pos[2] }, back };
            }
        };

        Vec3 ToFloat(const Vec3d& v)
        {
            return Vec3{ static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]) };
        }

        Quat ToFloat(const QuatD& q)
        {
            return Quat{ static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z), static_cast<float>(q.w) };
        }

        //! The unit vector along v; MuJoCo's x axis for a vector of no length.
        Vec3d Normalized(const Vec3d& v)
        {
            const double length = Length(v);
            return length < 1e-15 ? Vec3d{ 1, 0, 0 } : Vec3d{ v[0] / length, v[1] / length, v[2] / length };
        }

        void ForEachBody(MJCFBody& body, const std::function<void(MJCFBody&)>& visit)
        {
            visit(body);
            for (const auto& child : body.children)
            {
                ForEachBody(*child, visit);
            }
        }

        void FitGeoms(MJCFBody& body, MeshFrames& meshes, const MJCFCompiler& compiler)
        {
            for (const auto& geom : body.geoms)
            {
                const bool primitive = geom->type == GeomSphere || geom->type == GeomCapsule || geom->type == GeomCylinder ||
                                       geom->type == GeomEllipsoid || geom->type == GeomBox;
                if (!primitive || geom->mesh.empty() || geom->hasFromto)
                {
                    continue;
                }
                if (const MeshFrame* frame = meshes.Find(geom->mesh))
                {
                    fitGeomToMesh(*geom, *frame, compiler.fitaabb, geom->fitscale);
                }
            }
        }

        //! With inertiafromgeom="true" the geoms' mass and inertia replace the
        //! body's inertial element, as MuJoCo compiles it; geoms without mass
        //! leave the body none of its own.
        void InertiaFromGeoms(MJCFBody& body, MeshFrames& meshes, const MJCFCompiler& compiler)
        {
            if (!compiler.inertiafromgeom || !body.inertial)
            {
                return;
            }
            body.inertial.reset();
            if (const std::optional<BodyInertia> inertia = bodyInertia(body, meshes))
            {
                // The sums are taken in double; the body keeps floats, and a sum past
                // their range would reach the stage as an infinite mass or moment.
                const auto pastFloat = [](double value) { return !(std::fabs(value) <= std::numeric_limits<float>::max()); };
                const auto refuse = [&](const char* quantity) {
                    throw MJCFError(std::string(), 0, "body '" + body.name + "': the " + quantity + " its geoms give is out of float range");
                };
                if (pastFloat(inertia->mass))
                {
                    refuse("mass");
                }
                if (std::any_of(inertia->moments.begin(), inertia->moments.end(), pastFloat))
                {
                    refuse("inertia");
                }
                auto inertial = std::make_unique<MJCFInertial>();
                inertial->mass = static_cast<float>(inertia->mass);
                inertial->pos = ToFloat(inertia->pos);
                inertial->quat = ToFloat(inertia->quat);
                inertial->diaginertia = ToFloat(inertia->moments);
                body.inertial = std::move(inertial);
            }
        }

        void BalanceInertia(MJCFBody& body, const MJCFCompiler& compiler)
        {
            if (!compiler.balanceinertia || !body.inertial)
            {
                return;
            }
            Vec3& moments = body.inertial->diaginertia;
            const float a = moments[0];
            const float b = moments[1];
            const float c = moments[2];
            if (a + b < c || a + c < b || b + c < a)
            {
                const float mean = static_cast<float>((static_cast<double>(a) + b + c) / 3.0);
                moments = Vec3{ mean, mean, mean };
            }
        }

        //! A free body without child bodies moves onto its inertial frame when
        //! asked; what it holds keeps its place in the world.
        void AlignFreeBody(MJCFBody& body, MeshFrames& meshes, const MJCFCompiler& compiler)
        {
            const auto free = std::find_if(body.joints.begin(), body.joints.end(), [](const auto& joint) { return joint->type == JointFree; });
            if (free == body.joints.end() || !(*free)->align.value_or(compiler.alignfree) || !body.children.empty() || !body.flexcomps.empty())
            {
                return;
            }
            const std::optional<BodyInertia> inertia = bodyInertia(body, meshes);
            if (!inertia)
            {
                return;
            }
            const Pose frame{ inertia->pos, inertia->quat };
            const Pose moved = Pose{}.Then(body.pos, body.quat).Then(frame.pos, frame.quat);
            body.pos = ToFloat(moved.pos);
            body.quat = ToFloat(moved.quat);
            const Pose back = frame.Inverse();
            const auto place = [&](Vec3& pos, Quat& quat) {
                const Pose placed = back.Then(pos, quat);
                pos = ToFloat(placed.pos);
                quat = ToFloat(placed.quat);
            };
            // The writers place a segment's geom or site by its end points.
            const auto placeSegment = [&](std::array<float, 6>& fromto) {
                for (int end = 0; end < 2; ++end)
                {
                    Vec3 point{ fromto[3 * end], fromto[3 * end + 1], fromto[3 * end + 2] };
                    Quat unused;
                    place(point, unused);
                    std::copy(point.begin(), point.end(), fromto.begin() + 3 * end);
                }
            };
            for (const auto& geom : body.geoms)
            {
                place(geom->pos, geom->quat);
                if (geom->hasFromto)
                {
                    placeSegment(geom->fromto);
                }
            }
            for (const auto& site : body.sites)
            {
                place(site->pos, site->quat);
                if (site->hasFromto)
                {
                    placeSegment(site->fromto);
                }
            }
            for (const auto& camera : body.cameras)
            {
                place(camera->pos, camera->quat);
            }
            if (body.inertial)
            {
                place(body.inertial->pos, body.inertial->quat);
            }
        }

        //! Every body's frame in the world at the model's initial pose, and the
        //! bodies by name.
        struct BodyFrames
        {
            std::map<const MJCFBody*, Pose> world;
            std::map<std::string, const MJCFBody*> byName;
            std::map<const MJCFBody*, std::vector<const MJCFBody*>> subtree;

            void Add(const MJCFBody& body, const Pose& parent)
            {
                const Pose pose = parent.Then(body.pos, body.quat);
                world.emplace(&body, pose);
                byName.emplace(body.name, &body);
                std::vector<const MJCFBody*>& below = subtree[&body];
                below.push_back(&body);
                for (const auto& child : body.children)
                {
                    Add(*child, pose);
                    const std::vector<const MJCFBody*>& inner = subtree[child.get()];
                    below.insert(below.end(), inner.begin(), inner.end());
                }
            }
        };

        //! The centre of mass of the bodies; the fallback point when they have no mass.
        Vec3d MassCentre(const std::vector<const MJCFBody*>& bodies, const Vec3d& fallback, const BodyFrames& frames, MeshFrames& meshes)
        {
            double mass = 0;
            Vec3d weighted{};
            for (const MJCFBody* body : bodies)
            {
                if (const std::optional<BodyInertia> inertia = bodyInertia(*body, meshes); inertia && inertia->mass > 0)
                {
                    const Vec3d centre = frames.world.at(body).Then(inertia->pos, QuatD{}).pos;
                    mass += inertia->mass;
                    for (int i = 0; i < 3; ++i)
                    {
                        weighted[i] += inertia->mass * centre[i];
                    }
                }
            }
            if (!(mass > 0))
            {
                return fallback;
            }
            return Vec3d{ weighted[0] / mass, weighted[1] / mass, weighted[2] / mass };
        }

        //! The centre of mass of the body and all below it. When they have no
        //! mass, MuJoCo takes the body's inertial frame, which for a body
        //! without an inertial element it places at the body's own offset from
        //! its parent, taken once more along the body's axes.
        Vec3d SubtreeCentre(const MJCFBody& target, const BodyFrames& frames, MeshFrames& meshes)
        {
            const Pose& frame = frames.world.at(&target);
            const std::optional<BodyInertia> inertia = bodyInertia(target, meshes);
            const Vec3d massless = inertia ? frame.Then(inertia->pos, QuatD{}).pos : frame.Then(target.pos, Quat{}).pos;
            return MassCentre(frames.subtree.at(&target), massless, frames, meshes);
        }

        //! The world's subtree is the whole model; with no mass, its origin.
        Vec3d ModelCentre(const MJCFModel& model, const BodyFrames& frames, MeshFrames& meshes)
        {
            std::vector<const MJCFBody*> all;
            for (const auto& top : model.bodies)
            {
                const std::vector<const MJCFBody*>& below = frames.subtree.at(top.get());
                all.insert(all.end(), below.begin(), below.end());
            }
            return MassCentre(all, Vec3d{}, frames, meshes);
        }

        bool IsAiming(const MJCFCamera& camera)
        {
            return camera.mode == CameraTargetBody || camera.mode == CameraTargetBodyCom;
        }

        //! A camera that follows its body's centre of mass but names a target
        //! keeps, in MuJoCo, its offset from the target's centre at the initial
        //! pose and applies it to its own body's centre: at the initial pose it
        //! sits moved by the difference of the two centres.
        bool IsOffsetByItsTarget(const MJCFCamera& camera)
        {
            return camera.mode == CameraTrackCom && !camera.target.empty();
        }

        //! A targeting camera looks from its place at its target, its x axis
        //! level with the world's ground, as MuJoCo turns it at the initial
        //! pose; a centre-following camera with a target moves as MuJoCo puts it.
        //! holderCentre is asked only for such a camera: most bodies hold none.
        //! A target named "world" is the world body, whose subtree is the whole
        //! model and whose origin is the world's.
        void PlaceCameras(const MJCFModel& model, MJCFBody& holder, const Pose& parent, const std::function<Vec3d()>& holderCentre,
                          const BodyFrames& frames, MeshFrames& meshes)
        {
            for (const auto& camera : holder.cameras)
            {
                if (!IsAiming(*camera) && !IsOffsetByItsTarget(*camera))
                {
                    continue;
                }
                const bool atWorld = camera->target == "world";
                const auto target = frames.byName.find(camera->target);
                if (!atWorld && target == frames.byName.end())
                {
                    continue;
                }
                const auto targetCentre = [&] {
                    return atWorld ? ModelCentre(model, frames, meshes) : SubtreeCentre(*target->second, frames, meshes);
                };
                const QuatD back{ -parent.quat.x, -parent.quat.y, -parent.quat.z, parent.quat.w };
                if (IsOffsetByItsTarget(*camera))
                {
                    const Vec3d to = targetCentre();
                    const Vec3d from = holderCentre();
                    const Vec3d local = Pose{ Vec3d{}, back }.Then(Vec3d{ from[0] - to[0], from[1] - to[1], from[2] - to[2] }, QuatD{}).pos;
                    camera->pos = ToFloat(Vec3d{ camera->pos[0] + local[0], camera->pos[1] + local[1], camera->pos[2] + local[2] });
                    continue;
                }
                const Vec3d aim = camera->mode == CameraTargetBodyCom ? targetCentre() : atWorld ? Vec3d{} : frames.world.at(target->second).pos;
                const Vec3d from = parent.Then(camera->pos, Quat{}).pos;
                const Vec3d z = Normalized(Vec3d{ from[0] - aim[0], from[1] - aim[1], from[2] - aim[2] });
                const Vec3d x = Normalized(Cross(Vec3d{ 0, 0, 1 }, z));
                const Vec3d y = Cross(z, x);
                const QuatD world = QuatNormalized(quatFromFrame(x, y, z));
                camera->quat = ToFloat(QuatNormalized(QuatMultiply(back, world)));
            }
        }
    } // namespace

    void ApplyCompilerChanges(MJCFModel& model)
    {
        MeshFrames meshes(model.meshes);
        FitGeoms(model.worldBody, meshes, model.compiler);
        for (const auto& top : model.bodies)
        {
            ForEachBody(*top, [&](MJCFBody& body) {
                FitGeoms(body, meshes, model.compiler);
                InertiaFromGeoms(body, meshes, model.compiler);
                BalanceInertia(body, model.compiler);
                AlignFreeBody(body, meshes, model.compiler);
            });
        }

        bool placing = false;
        const auto findPlaced = [&](MJCFBody& body) {
            placing = placing || std::any_of(body.cameras.begin(), body.cameras.end(), [](const auto& camera) {
                          return IsAiming(*camera) || IsOffsetByItsTarget(*camera);
                      });
        };
        findPlaced(model.worldBody);
        for (const auto& top : model.bodies)
        {
            ForEachBody(*top, findPlaced);
        }
        if (!placing)
        {
            return;
        }
        BodyFrames frames;
        for (const auto& top : model.bodies)
        {
            frames.Add(*top, Pose{});
        }
        PlaceCameras(model, model.worldBody, Pose{}, [&] { return ModelCentre(model, frames, meshes); }, frames, meshes);
        for (const auto& top : model.bodies)
        {
            ForEachBody(*top, [&](MJCFBody& body) {
                PlaceCameras(model, body, frames.world.at(&body), [&] { return SubtreeCentre(body, frames, meshes); }, frames, meshes);
            });
        }
    }
} // namespace mujoco
