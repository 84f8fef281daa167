#pragma once
// The readers of the MJCF document: one free function per element or section,
// each filling the record it is given. An element reader takes the element,
// the reader (MJCFReader: the model, the reading's state and where in the
// document it stands) and, below bodies and frames, the pose of the enclosing
// frames; the class in effect is the reader's scope, so a class an element
// names stays with that element and a childclass with its subtree.

#include <Importer/MjcfToUsd/Model/MjcfActuator.h>
#include <Importer/MjcfToUsd/Model/MjcfAsset.h>
#include <Importer/MjcfToUsd/Model/MjcfBody.h>
#include <Importer/MjcfToUsd/Model/MjcfCamera.h>
#include <Importer/MjcfToUsd/Model/MjcfClass.h>
#include <Importer/MjcfToUsd/Model/MjcfCompiler.h>
#include <Importer/MjcfToUsd/Model/MjcfFlexComp.h>
#include <Importer/MjcfToUsd/Model/MjcfGeom.h>
#include <Importer/MjcfToUsd/Common/MjcfImportConfig.h>
#include <Importer/MjcfToUsd/Read/MjcfLeftOut.h>
#include <Importer/MjcfToUsd/Common/MjcfMath.h>
#include <Importer/MjcfToUsd/Model/MjcfOption.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2
{
    class XMLDocument;
    class XMLElement;
}

namespace mujoco
{
    class MJCFReader;
    struct MJCFModel;

    //! Numbers for unnamed elements. Each document walk restarts them at 0;
    //! they are per thread, so imports on different threads number their
    //! elements independently.
    struct UnnamedCounters
    {
        std::int32_t bodies = 0;
        std::int32_t geoms = 0;
        std::int32_t sites = 0;
        std::int32_t joints = 0;
    };
    UnnamedCounters& unnamedCounters();

    //! The class of that name, created with built-in defaults when missing.
    MJCFClass& lookupClass(MJCFClassMap& classes, const std::string& name);

    void LoadCompiler(const tinyxml2::XMLElement* element, MJCFCompiler& compiler);
    //! The path of the include's file: its file attribute, below baseDir unless
    //! it has a root directory (resolveModelFilePath); empty when the attribute
    //! is missing or empty.
    std::string IncludePath(const tinyxml2::XMLElement* include, const std::string& baseDir);
    //! Loads the include's file (IncludePath) into the document and returns its
    //! first element; null for a missing file attribute or a file that does not
    //! load. Throws MJCFError for something other than a regular file. With
    //! parts, a file nested deeper than one document takes is split and parts
    //! receives its parts (LoadXmlFile). Callers walk the result under
    //! readInFile with that path (MjcfError.h).
    tinyxml2::XMLElement* LoadInclude(tinyxml2::XMLDocument& document, const tinyxml2::XMLElement* include, const std::string& baseDir,
                                      std::vector<std::string>* parts = nullptr);
    void LoadModelElement(tinyxml2::XMLElement* root, MJCFReader& reader);
    //! What MuJoCo's compiler changes in the records read: primitive geoms
    //! that name a mesh take the size fitted to it, free bodies that align move
    //! onto their inertial frames, and targeting cameras turn towards their
    //! targets at the initial pose.
    void ApplyCompilerChanges(MJCFModel& model);

    //! Reads a default element into the class of the reader's scope and its
    //! nested defaults into their classes, each starting as a copy of its
    //! parent; the children of included files stand in place of their includes.
    //! A nested default without a class attribute throws MJCFError.
    void LoadDefault(const tinyxml2::XMLElement* element, MJCFReader& reader);
    //! Stores every attribute of the element under its name, raw, replacing
    //! inherited values; the attribute named skipped (when given) is left out.
    void readAttributeMap(const tinyxml2::XMLElement* element, MJCFAttributeMap& attributes, const char* skipped = nullptr);
    //! The element's class attribute, when present, replaces the scope's class
    //! for the element; the actuator's type is its tag's, the tendon's that of
    //! "fixed" or "spatial" (a class default's "tendon" has the class's type).
    //! A general actuator of a class whose default a shortcut shaped, other
    //! than through these attributes, throws MJCFError.
    void LoadActuator(const tinyxml2::XMLElement* element, MJCFActuator& actuator, MJCFReader& reader);
    //! Whether the element gives dyntype, dynprm, gaintype, gainprm, biastype and biasprm.
    bool givesGainBiasAndDynamics(const tinyxml2::XMLElement* element);
    void LoadTendon(const tinyxml2::XMLElement* element, MJCFTendon& tendon, MJCFReader& reader);
    void LoadEquality(const tinyxml2::XMLElement* element, MJCFEquality& equality, MJCFReader& reader);
    void LoadContact(const tinyxml2::XMLElement* element, MJCFContactPair& contact, std::int32_t type);

    //! Reports image settings that fail their checks and leaves them absent. The
    //! orientation is read in every MJCF form, with the compiler's angle unit and
    //! Euler sequence of the reader's model. Outside the defaults the camera
    //! starts from the camera of the element's class (its class attribute, else
    //! the scope's); a default's camera adds to the class's own.
    void LoadCamera(const tinyxml2::XMLElement* element, MJCFCamera& camera, MJCFReader& reader);
    //! A mesh flex component loads its file into the model's meshes once. Throws
    //! MJCFError "invalid mesh" for a path that does not resolve to an absolute
    //! one, and MJCFError for something other than a regular file at the path.
    void LoadFlexComp(const tinyxml2::XMLElement* element, MJCFReader& reader, MJCFFlexComp& flexComp);

    void LoadOption(const tinyxml2::XMLElement* element, MJCFOption& option);
    void LoadKeyframes(const tinyxml2::XMLElement* element, std::vector<MJCFKeyframe>& keyframes);
    void LoadSensors(const tinyxml2::XMLElement* element, std::vector<MJCFSensor>& sensors);
    //! One key element, and one sensor element, appended to their lists.
    void LoadKeyframe(const tinyxml2::XMLElement& key, std::vector<MJCFKeyframe>& keyframes);
    void LoadSensor(const tinyxml2::XMLElement& sensor, std::vector<MJCFSensor>& sensors);

    //! Sites of class defaults and of worldbody get no generated name.
    void LoadSite(const tinyxml2::XMLElement* element, MJCFSite& site, MJCFReader& reader);

    //! Reads the mesh, hfield, material and texture children of node; builtin
    //! textures keep their recipe to be baked, or to take MuJoCo's pixels (see
    //! MjcfBuiltinTexture.h), and go to the reader's left-out content when its options have no MuJoCo
    //! compile to give those pixels. A file an
    //! asset names must lie in the model's folder tree or its declared asset
    //! folders. A height field without a file has nrow x ncol samples: zeros
    //! when it lists no elevation. Each of these throws MJCFError for its
    //! element: a file outside those folders, a number list with a value that
    //! does not convert, an elevation list too short for its grid.
    //! The records go to the reader's model, files are found from its folder
    //! and compiler directories.
    void LoadAssets(const tinyxml2::XMLElement* node, MJCFReader& reader);
    void LoadMesh(const tinyxml2::XMLElement* element, MJCFMesh& out, MJCFReader& reader);
    //! A material element onto the record of its class (or the class in effect), as LoadMesh reads a mesh.
    void LoadMaterial(const tinyxml2::XMLElement* element, MJCFMaterial& material, MJCFReader& reader);
    void GetMaterialLayerTexture(const tinyxml2::XMLElement* material, const char* role, std::string& texture);
    void loadHfieldFile(MJCFHField& hfield, const std::string& path);

    //! A body and its subtree with the class of the reader's scope.
    void LoadBody(const tinyxml2::XMLElement* element, MJCFBody& body, MJCFReader& reader);

    //! The place of a frame in the body it lies in. Children of a frame take
    //! its pose composed with their own; outside frames it is the identity.
    struct FramePose
    {
        Vec3 pos{};
        Quat quat;

        bool IsIdentity() const { return pos == Vec3{} && quat == Quat{}; }
        //! The pose of a frame placed at (pos, quat) in this one.
        FramePose Then(const Vec3& childPos, const Quat& childQuat) const;
        //! Places a point or a pose given in this frame into the frame's parent.
        void Place(Vec3& point) const;
        void Place(Vec3& point, Quat& rotation) const;
    };

    //! The body reader behind LoadBody: the body is placed in frame and read
    //! with the scope's class, name suffix and copies.
    void ReadBody(const tinyxml2::XMLElement* element, MJCFBody& body, const FramePose& frame, MJCFReader& reader);
    //! pos and the orientation attributes of a body or frame (euler, axisangle,
    //! zaxis, quat; the last one present wins).
    void readPoseAttributes(const tinyxml2::XMLElement* element, Vec3& pos, Quat& quat, const MJCFCompiler& compiler);

    //! Most copies that the replicates of one model make together, as the
    //! validation allows: the copies of nested replicates multiply.
    constexpr std::int64_t MaxReplicatedCopies = 10000;

    //! The one walk over the children of a body (or of worldbody, when the
    //! reader's scope is there): every element, in document order, goes to the
    //! record list of its family in body; the child bodies go to the body's
    //! children (the model's bodies for worldbody), read after the body's own
    //! elements, so that unnamed elements are numbered body by body. The joints
    //! and inertial of worldbody are not read and its geoms and sites get no
    //! generated names.
    void LoadBodyChildren(const tinyxml2::XMLElement* parent, MJCFBody& body, const FramePose& frame, MJCFReader& reader);
    void LoadInertial(const tinyxml2::XMLElement* element, MJCFInertial& inertial);
    //! Joints of class defaults get no generated name.
    void LoadJoint(const tinyxml2::XMLElement* element, MJCFJoint& joint, MJCFReader& reader);
    void LoadFreeJoint(const tinyxml2::XMLElement* element, MJCFJoint& joint, MJCFReader& reader);

    //! Geoms of class defaults and of worldbody get no generated name and make
    //! no SPH connector; a body's geom of that class makes one for the scope's body.
    void LoadGeom(const tinyxml2::XMLElement* element, MJCFGeom& geom, MJCFReader& reader);
} // namespace mujoco
