#pragma once
// What the readers fill from one MJCF file: the records of every section
// the reader knows, owned by the model.

#include <Importer/MjcfToUsd/Model/MjcfActuator.h>
#include <Importer/MjcfToUsd/Model/MjcfAsset.h>
#include <Importer/MjcfToUsd/Model/MjcfBody.h>
#include <Importer/MjcfToUsd/Model/MjcfClass.h>
#include <Importer/MjcfToUsd/Model/MjcfCompiler.h>
#include <Importer/MjcfToUsd/Model/MjcfOption.h>

#include <memory>
#include <string>
#include <vector>

namespace mujoco
{
    //! What the readers fill from one MJCF file and its includes, in document
    //! order with an included file's content in place of its include. The
    //! model owns its records: a body owns its child bodies, so bodies holds
    //! the whole tree.
    struct MJCFModel
    {
        //! "main", or the class of a top-level default element: the class of an
        //! element that names none and has no enclosing childclass.
        std::string defaultClassName;
        //! The model path up to and including its last separator; includes and
        //! asset files are found from here.
        std::string baseDir;
        //! The geoms, sites, cameras and flex components of worldbody; none of its attributes.
        MJCFBody worldBody;
        //! The top-level bodies, each holding its subtree.
        std::vector<std::unique_ptr<MJCFBody>> bodies;
        std::vector<std::unique_ptr<MJCFActuator>> actuators;
        std::vector<std::unique_ptr<MJCFTendon>> tendons;
        std::vector<std::unique_ptr<MJCFContactPair>> contactPairs;
        std::vector<std::unique_ptr<MJCFEquality>> equalities;
        //! Asset name to the file it names (meshes, height fields, flex component meshes).
        AssetFileMap assetFiles;
        MeshMap meshes;
        MaterialMap materials;
        TextureMap textures;
        HFieldMap hfields;
        //! The compiler settings every element reader shares; per attribute the last value read.
        MJCFCompiler compiler;
        MJCFOption option;
        //! The default classes by name; a class looked up and missing is created empty.
        MJCFClassMap classes;
        std::vector<MJCFKeyframe> keyframes;
        std::vector<MJCFSensor> sensors;
        std::vector<MJCFSphConnector> sphConnectors;
    };
} // namespace mujoco
