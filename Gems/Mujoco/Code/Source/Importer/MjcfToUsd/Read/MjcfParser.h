#pragma once
// The readers of the MJCF document: one free function per element or section,
// each filling the record it is given. Every reader that applies default
// classes takes the class name in effect by value, so a change it makes stays
// with its own element and subtree.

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
    class IncludedFiles;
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

    //! Reads a default element into the class of that name and its nested
    //! defaults into their classes, each starting as a copy of its parent.
    //! A nested default without a class attribute throws MJCFError.
    void LoadDefault(const tinyxml2::XMLElement* element, std::string className, MJCFClass& defaultClass, const MJCFCompiler& compiler,
                     MJCFClassMap& classes);
    //! The same with the children of included files in place of their includes
    //! (none are followed when includes is null).
    void LoadDefault(const tinyxml2::XMLElement* element, std::string className, MJCFClass& defaultClass, const MJCFCompiler& compiler,
                     MJCFClassMap& classes, IncludedFiles* includes);
    //! Stores every attribute of the element under its name, raw, replacing
    //! inherited values; the attribute named skipped (when given) is left out.
    void readAttributeMap(const tinyxml2::XMLElement* element, MJCFAttributeMap& attributes, const char* skipped = nullptr);
    //! The element's class attribute, when present, replaces className.
    void LoadActuator(const tinyxml2::XMLElement* element, MJCFActuator& actuator, std::string& className, std::int32_t type,
                      MJCFClassMap& classes);
    void LoadTendon(const tinyxml2::XMLElement* element, MJCFTendon& tendon, std::string& className, std::int32_t type, MJCFClassMap& classes);
    void LoadEquality(const tinyxml2::XMLElement* element, MJCFEquality& equality, std::string& className, MJCFClassMap& classes);
    void LoadContact(const tinyxml2::XMLElement* element, MJCFContactPair& contact, std::int32_t type);

    //! Reports image settings that fail their checks and leaves them absent. The
    //! orientation is read in every MJCF form, with the compiler's angle unit and
    //! Euler sequence (MJCF's defaults when none is given).
    void LoadCamera(const tinyxml2::XMLElement* element, MJCFCamera& camera, const MJCFCompiler& compiler = MJCFCompiler{});
    //! The same, starting from the camera of the element's class (its class
    //! attribute, else className).
    void LoadCamera(const tinyxml2::XMLElement* element, MJCFCamera& camera, std::string className, const MJCFCompiler& compiler,
                    MJCFClassMap& classes);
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

    //! noNameGeneration is set for class defaults and world-body sites.
    void LoadSite(const tinyxml2::XMLElement* element, MJCFSite& site, std::string className, const MJCFCompiler& compiler,
                  MJCFClassMap& classes, bool noNameGeneration);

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
    void LoadMesh(const tinyxml2::XMLElement* element, MJCFMesh& out, std::string className, MJCFClassMap& classes);
    void GetMaterialLayerTexture(const tinyxml2::XMLElement* material, const char* role, std::string& texture);
    void loadHfieldFile(MJCFHField& hfield, const std::string& path);

    void LoadBody(const tinyxml2::XMLElement* element, MJCFBody& body, std::string className, MJCFReader& reader);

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

    //! What the readers below the document walk need besides the element: the
    //! model's folder, compiler settings and classes, the class in effect, the
    //! log of what is left out, the file's configuration, and the reader, whose
    //! model and state the element readers of other families take.
    struct ReadingContext
    {
        const std::string& baseDir;
        const MJCFCompiler& compiler;
        MJCFClassMap& classes;
        //! The class of an element that names none: the childclass of the
        //! nearest enclosing body that has one, else the model's default class.
        std::string className;
        LeftOutContent& leftOut;
        ImportConfig& config;
        MJCFReader& reader;
        IncludedFiles& includes;
        //! Appended to every name an element gives itself: the separator and
        //! number of each enclosing replicate copy, innermost first.
        std::string nameSuffix;
        //! The copies the enclosing replicates make together.
        std::int64_t copies = 1;

        //! name followed by nameSuffix when the element names itself.
        void Suffix(const tinyxml2::XMLElement& element, std::string& name) const;

        //! The context of the importer's model with the class in effect.
        static ReadingContext Of(MJCFReader& reader, std::string className);
    };

    //! The one walk over the children of a body (or of worldbody): every element,
    //! in document order, goes to the record list of its family in body;
    //! the child bodies go to children, read after the body's own elements, so
    //! that unnamed elements are numbered body by body. world marks worldbody,
    //! whose joints and inertial are not read and whose geoms and sites get no
    //! generated names.
    //! The body reader behind LoadBody: the body is placed in frame and read
    //! with the context's class, name suffix and copies.
    void ReadBody(const tinyxml2::XMLElement* element, MJCFBody& body, const FramePose& frame, ReadingContext context);
    //! pos and the orientation attributes of a body or frame (euler, axisangle,
    //! zaxis, quat; the last one present wins).
    void readPoseAttributes(const tinyxml2::XMLElement* element, Vec3& pos, Quat& quat, const MJCFCompiler& compiler);

    //! Most copies that the replicates of one model make together, as the
    //! validation allows: the copies of nested replicates multiply.
    constexpr std::int64_t MaxReplicatedCopies = 10000;

    void LoadBodyChildren(const tinyxml2::XMLElement* parent, MJCFBody& body, std::vector<std::unique_ptr<MJCFBody>>& children, bool world,
                          const FramePose& frame, const ReadingContext& context);
    void LoadInertial(const tinyxml2::XMLElement* element, MJCFInertial& inertial);
    void LoadJoint(const tinyxml2::XMLElement* element, MJCFJoint& joint, std::string className, const MJCFCompiler& compiler,
                   MJCFClassMap& classes, bool defaultsMode);
    void LoadFreeJoint(const tinyxml2::XMLElement* element, MJCFJoint& joint, std::string className, MJCFClassMap& classes, bool defaultsMode);

    //! classDefaultsMode is true for a class's geom default and for world-body
    //! geoms: they get no generated name and make no SPH connector; reader may
    //! then be null and bodyName empty.
    void LoadGeom(const tinyxml2::XMLElement* element, MJCFGeom& geom, std::string className, const MJCFCompiler& compiler,
                  MJCFClassMap& classes, bool classDefaultsMode, MJCFReader* reader, const std::string& bodyName);
} // namespace mujoco
