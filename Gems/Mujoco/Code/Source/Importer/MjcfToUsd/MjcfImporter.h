#pragma once
// The in-memory model of one MJCF file and its conversion into a stage. The
// object holds three records, one per stage of its life:
//
//   model       what parse has its reader (MJCFReader, which keeps the
//               reading's own state) read from the file, its includes and the
//               sections the readers know (MJCFModel);
//   indexes     what the two passes after reading derive from it: the bodies
//               by name, the collision geoms and which of them may touch
//               (MJCFModelIndexes);
//   conversion  what ConvertToUsdStage keeps while it writes: the copies of
//               the model's files and the prims written so far
//               (MJCFConversionState).
//
// Only the reader writes the model; the conversion reads it as a constant
// and keeps what it writes in its own record, and its steps are the object's
// own, run in their order by ConvertToUsdStage. One object serves exactly one
// file: it reads once and converts once.

#include <Importer/MjcfToUsd/Model/MjcfActuator.h>
#include <Importer/MjcfToUsd/Model/MjcfModel.h>
#include <Importer/MjcfToUsd/Read/MjcfReader.h>
#include <Importer/MjcfToUsd/Model/MjcfAsset.h>
#include <Importer/MjcfToUsd/Convert/MjcfAssetCopies.h>
#include <Importer/MjcfToUsd/Model/MjcfBody.h>
#include <Importer/MjcfToUsd/Model/MjcfClass.h>
#include <Importer/MjcfToUsd/Model/MjcfCompiler.h>
#include <Importer/MjcfToUsd/Model/MjcfGeom.h>
#include <Importer/MjcfToUsd/Common/MjcfImportConfig.h>
#include <Importer/MjcfToUsd/Read/MjcfIncludes.h>
#include <Importer/MjcfToUsd/Read/MjcfLeftOut.h>
#include <Importer/MjcfToUsd/Model/MjcfOption.h>
#include <Importer/MjcfToUsd/Usd/MjcfPrimNames.h>

#include <pxr/usd/usd/common.h>
#include <pxr/usd/usd/prim.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <functional>
#include <string>
#include <vector>

namespace mujoco
{
    //! What the two passes after reading derive from the model: the bodies by
    //! name, the collision geoms (those whose contype or conaffinity is not 0,
    //! world geoms left out) and which of them may touch each other. The
    //! records it points at belong to the model.
    struct MJCFModelIndexes
    {
        //! One collision geom and where the contact section decides, against
        //! the masks, whether it may touch another: position to may touch, as
        //! the last pair or exclusion naming both says. Only these are kept:
        //! a set of partners per geom held every pair of geoms whose masks
        //! meet, gigabytes for a few thousand geoms of the default masks.
        struct CollisionNode
        {
            std::string geomName;
            std::map<std::int32_t, bool> decided;
        };

        //! Whether the collision geoms at positions i and j may touch: as the
        //! contact section decided for them, else as their masks say (either
        //! one's contype meets the other's conaffinity; never a geom itself).
        //! Only while collisionNodes is not empty.
        bool ArePartners(std::int32_t i, std::int32_t j) const;
        //! Whether a pair of the contact section names the two table entries.
        bool ArePaired(std::int32_t i, std::int32_t j) const;

        //! The collision geoms of the body tree, in reading order.
        std::vector<const MJCFGeom*> collisionGeoms;
        //! One node per collision geom, at the geom's position; empty when the
        //! model has no contact pair or exclusion.
        std::vector<CollisionNode> collisionNodes;
        //! A later body of a name replaces an earlier one.
        std::map<std::string, const MJCFBody*> bodyByName;
        //! Geom name to its position in collisionGeoms; a repeated name points at its last geom.
        std::map<std::string, std::int32_t> collisionGeomIndex;
        //! The geoms a contact pair names, by name.
        std::set<std::string> pairedGeoms;

        //! Whether the geom needs a collision shape: its masks may touch
        //! something, or a pair makes it touch its partner whatever they say.
        bool Collides(const MJCFGeom& geom) const;
    };

    //! What the conversion keeps while it writes one model: the copies of the
    //! model's files beside the stage and the prims written so far, which
    //! later steps of the conversion look up. Empty until ConvertToUsdStage
    //! runs; nothing of it is read back from the stage.
    struct MJCFConversionState
    {
        //! The mesh data written once and shared by the geoms of a mesh or height
        //! field: the prim that holds it, or the stage file of its own with split_usd.
        struct WrittenMesh
        {
            pxr::UsdPrim prim;
            std::string usdFilePath;
        };
        //! Mesh name to its written mesh data.
        std::map<std::string, WrittenMesh> writtenMeshes;
        //! Height-field name to its written mesh data: apart from the meshes,
        //! since a mesh and a height field may bear one name.
        std::map<std::string, WrittenMesh> writtenHeightFields;
        //! Asset name to the path of its copy (see nameAssetCopies); the geom
        //! writers name these files on the prims, so the conversion fills it
        //! before it writes any geom.
        AssetFileMap assetCopies;
        //! The USD mesh files copied so far, by source: a file that several geoms
        //! use is copied once, and files of one name from different folders get
        //! copies of their own (usdMeshCopyNames numbers the later ones).
        std::map<std::string, std::string> usdMeshCopies;
        CopyNames usdMeshCopyNames;
        //! Body name to the body's prim; the first body of a name keeps the entry.
        std::map<std::string, pxr::UsdPrim> bodyPrims;
        //! The bodies with cameras, in the order they were written; their
        //! cameras are written once every body has its prim.
        std::vector<const MJCFBody*> bodiesWithCameras;
        //! The names of the texture copies in modelFolder()'s "materials" folder.
        CopyNames textureCopyNames;
        //! Geom name to the path of the prim its collision prim was written below.
        std::map<std::string, std::string> collisionPrimPaths;
        //! Each body's weld, the nearest of itself and its ancestors that has a
        //! joint (null: welded to the world), and its parent (null: the world).
        //! MuJoCo keeps the bodies of one weld from colliding, and a weld from
        //! the weld of its parent unless that is the world.
        std::map<const MJCFBody*, const MJCFBody*> welds;
        std::map<const MJCFBody*, const MJCFBody*> parents;
        //! The world geoms that got a collision shape, each with the path of
        //! its own prim, in reading order; unnamed ones too.
        std::vector<std::pair<const MJCFGeom*, std::string>> worldCollisionPrims;
        //! The materials scope written beside a prim's siblings, and the number
        //! each material name of the scope tries next, so that a scope of many
        //! materials is not searched from its first name for every new one.
        struct MaterialScope
        {
            pxr::SdfPath path;
            std::map<std::string, int> nextNumber;
        };
        //! Parent prim path to the materials scope below it.
        std::map<pxr::SdfPath, MaterialScope> materialScopes;
        //! The free prim paths of the elements' prims (see UniquePrimPaths).
        UniquePrimPaths uniquePrimPaths;
        //! The prim names of the elements that actuators, tendons and equalities name.
        ElementPrimNames jointNames;
        ElementPrimNames bodyNames;
        ElementPrimNames siteNames;
        ElementPrimNames geomNames;
        ElementPrimNames tendonNames;
    };

    class MJCFImporterSteps;

    class MJCFImporter
    {
    public:
        //! The stage is only kept for the conversion; reading never touches it.
        MJCFImporter(pxr::UsdStageWeakPtr stage, ImportConfig& config);
        MJCFImporter(const MJCFImporter&) = delete;
        MJCFImporter& operator=(const MJCFImporter&) = delete;

        //! Reads the model file; success shows in parsed. Whatever stops the reading
        //! throws MJCFError (MjcfError.h) naming the file, and the line and element
        //! where they are known: a file that does not load as XML or has no element
        //! ("Load mjcf failed: ..."), a folder part of 2048 bytes or more, and every
        //! refusal of the element readers. parsed then stays false. An object reads
        //! one file once: a further call throws MJCFError and leaves the model as it is.
        void parse(std::string path);
        //! True once parse has read the whole model and built the indexes.
        bool parsed() const { return m_parsed; }

        //! The reader's stop request (MJCFReader::setStopRequest), which the
        //! conversion asks too.
        void setStopRequest(std::function<bool()> stopRequested);
        //! What the reader left out of the model, each element reported as met.
        const LeftOutContent& leftOut() const;

        //! What was read, filled by parse.
        const MJCFModel& model() const { return m_model; }
        //! What the passes after reading derived from the model.
        const MJCFModelIndexes& indexes() const { return m_indexes; }
        //! What the conversion kept while it wrote the model.
        const MJCFConversionState& conversion() const { return m_conversion; }

        //! Writes the parsed model below the root prim and copies the files it
        //! names next to the stage file. A writer's own problems do not stop the
        //! conversion; false when the stage no longer exists, and, with an error
        //! reported, when the model was not parsed or the object has converted
        //! (or tried to) before: the stage would get a second copy of the model
        //! beside the first, or beside what a stopped conversion left.
        bool ConvertToUsdStage(const std::string& rootPrimPath);

    private:
        //! The tests' way to run one conversion step at a time (Tests/MjcfToUsd/MjcfImporterSteps.h).
        friend class MJCFImporterSteps;

        //! Throws when the stop request answers true; it is asked at every 64th call only.
        void throwIfStopRequested();

        // After reading: the bodies by name, the collision geoms and their partners.
        void indexBody(const MJCFBody* body);
        //! Works out which collision geoms may touch each other; false when a
        //! contact record named a body or geom outside the table and was passed over.
        bool buildCollisionPartners();
        //! Separates every collision geom of the one body from every one of the other.
        void removeExcludedPairs(const MJCFBody& body1, const MJCFBody& body2);

        // Conversion: stage layout, bodies, joints, keyframes, sensors and the physics scene.
        //! The articulation root with the world geoms, each a kinematic body of its own.
        void addWorldBody(const pxr::UsdStageRefPtr& usdStage, const std::string& rootPrimPath, const ImportConfig& importConfig);
        //! Copies every mesh and height-field file into the "meshes" folder beside
        //! the stage file, each distinct source under a name of its own, and
        //! records the copies in conversion.assetCopies.
        void copyAssetFiles(const std::string& rootLayerIdentifier);
        //! Writes the body and its subtree below path, which then holds the body's
        //! own prim path; parentPath is the prim the body's joints attach to and
        //! index the body's position among its siblings.
        void addBody(const pxr::UsdStageRefPtr& usdStage, const MJCFBody& body, std::string& path, bool topLevel,
                     const std::string& parentPath, const ImportConfig& importConfig, std::int32_t index);
        //! The geoms of the body below its prim, which gives them their place.
        void addBodyGeoms(const pxr::UsdStageRefPtr& usdStage, const std::string& bodyPath, const MJCFBody& body, const pxr::UsdPrim& bodyPrim,
                          const ImportConfig& importConfig);
        //! The geom's collision shape when it collides with anything, else its
        //! visual shape, below parentPath, with its look; returns the shape's prim.
        pxr::UsdPrim addGeom(const pxr::UsdStageRefPtr& usdStage, const MJCFGeom& geom, const std::string& parentPath,
                             const ImportConfig& importConfig, const std::string& primName);

        // Conversion: geoms, primitive meshes, collision attributes, materials and textures.
        //! The shape of a geom that collides with nothing, below parentPath. An
        //! unnamed geom's prim and files take the name an empty name gives.
        pxr::UsdPrim createVisualGeom(const pxr::UsdStageRefPtr& usdStage, const MJCFGeom& geom, const std::string& parentPath,
                                      const ImportConfig& importConfig, const std::string& primName);
        //! The same for a colliding geom; the prim also gets the collision schemas
        //! and the geom's entry in conversion.collisionPrimPaths.
        pxr::UsdPrim createCollisionGeom(const pxr::UsdStageRefPtr& usdStage, const MJCFGeom& geom, const std::string& parentPath,
                                         const ImportConfig& importConfig, const std::string& primName);
        //! The geom's shape at primPath, placed by one transform operation: USD
        //! primitives, tessellated meshes, or mesh data shared between geoms (by
        //! reference in the stage, or by payload of a mesh's own stage file).
        //! Invalid only when no prim can be defined there. files holds the
        //! copies of the mesh and height-field files (conversion.assetCopies).
        pxr::UsdPrim createPrimitiveGeom(const pxr::UsdStageWeakPtr& usdStage, const std::string& primPath, const MJCFGeom& geom,
                                         const AssetFileMap& files, const ImportConfig& importConfig, const std::string& primName,
                                         bool isVisual);
        //! A preview-surface material in the "Looks" scope beside the prim, from the
        //! material record, or from the colour when useColor is set, bound to the
        //! prim; the textures it reads are copied into the model's materials folder.
        void addMaterial(const pxr::UsdStageWeakPtr& usdStage, const pxr::UsdPrim& prim, const MJCFMaterial* material,
                         const std::array<float, 4>* color, bool useColor);
        //! The look of a geom: its named material when the model has it, else its
        //! own colour unless that is MJCF's plain grey.
        void addGeomMaterial(const pxr::UsdStageWeakPtr& usdStage, const pxr::UsdPrim& prim, const MJCFGeom& geom);
        //! The same rule for any element with a material name and a colour (geoms and sites).
        void addLook(const pxr::UsdStageWeakPtr& usdStage, const pxr::UsdPrim& prim, const std::string& materialName,
                     const std::array<float, 4>& rgba);
        //! The folder texture copies go to: the stage file's folder joined with the model name.
        std::filesystem::path modelFolder() const;

        // Conversion: sites, actuators, tendons, equalities, contacts, cameras and flex components.
        //! One shape prim per site of the body below bodyPath, bound to its look.
        void addSites(const pxr::UsdStageRefPtr& usdStage, const pxr::UsdPrim& bodyPrim, const MJCFBody& body, const std::string& bodyPath,
                      const ImportConfig& importConfig);
        //! "/actuators" with one typeless prim per actuator, when there are any.
        void addActuators(const pxr::UsdStageRefPtr& usdStage);
        //! Lists on every collision geom's prim the collision geoms it must not touch.
        void addCollisionFilters(const pxr::UsdStageRefPtr& usdStage);
        //! Lists on each body's collision prim (paths, with the table positions
        //! of its geoms in members) the world geoms none of its geoms may touch.
        //! Fills the welds and parents of the conversion state.
        void findWelds();
        //! Whether MuJoCo keeps the two bodies (null: the world) from colliding
        //! for their welds, whatever their geoms' masks.
        bool weldsPart(const MJCFBody* a, const MJCFBody* b) const;
        void addWorldFilters(const pxr::UsdStageRefPtr& usdStage, const std::vector<std::string>& paths,
                             const std::vector<std::vector<std::int32_t>>& members,
                             const std::function<const MJCFBody*(const std::string&)>& bodyOf);
        //! "/tendons" with one typeless prim per fixed or spatial tendon, when there are any.
        void addTendons(const pxr::UsdStageRefPtr& usdStage);
        //! "/equalities" with one typeless prim per equality constraint, when there are any.
        void addEqualities(const pxr::UsdStageRefPtr& usdStage);
        //! The body's cameras below bodyPrim's "cameras" child.
        void addBodyCameras(const pxr::UsdStageRefPtr& usdStage, const MJCFBody& body, const pxr::UsdPrim& bodyPrim);
        //! The world body's cameras below the root's "worldBody/cameras".
        void addWorldCameras(const pxr::UsdStageRefPtr& usdStage, const std::string& rootPath);
        //! The cameras of the body below ownerPath's "cameras" child.
        void addCameras(const pxr::UsdStageRefPtr& usdStage, const MJCFBody& body, const std::string& ownerPath);
        //! The body's flex components as meshes below bodyPrim's "flexComps" child.
        void addFlexComps(const pxr::UsdStageRefPtr& usdStage, const pxr::UsdPrim& bodyPrim, const MJCFBody& body,
                          const ImportConfig& importConfig);
        //! Marks the collision geom prim that serves as each SPH connector.
        void addSphConnectors();

        pxr::UsdStageWeakPtr m_stage;
        ImportConfig& m_config;
        //! Written by m_reader only.
        MJCFModel m_model;
        //! Reads into m_model; its state (includes, left-out content, the stop request) is its own.
        MJCFReader m_reader;
        MJCFModelIndexes m_indexes;
        MJCFConversionState m_conversion;
        bool m_readStarted = false;
        bool m_parsed = false;
        bool m_conversionStarted = false;
    };
} // namespace mujoco
