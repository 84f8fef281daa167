/*
 * Reads a flexcomp element into its record and, for one of type mesh, loads the mesh file it
 * names. Loaded meshes go into the model's mesh map under a key made from the file name, so
 * components that name the same file share one entry. The component itself keeps the resolved
 * path.
 */
#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>
#include <Importer/MjcfToUsd/Model/MjcfModel.h>
#include <Importer/MjcfToUsd/Read/MjcfReader.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <VqCore/Debug/Report.h>

#include <tinyxml2.h>


namespace mujoco
{
    namespace
    {
        void LoadFlexMesh(const tinyxml2::XMLElement* element, const ImportConfig& config, MJCFModel& model, MJCFFlexComp& flexComp)
        {
            const MJCFCompiler& compiler = model.compiler;
            // The general asset directory counts only when no mesh directory is given.
            const std::string& directory = compiler.meshdir.empty() ? compiler.assetdir : compiler.meshdir;
            const std::filesystem::path path = resolveModelFilePath(config.mjcf_path, directory, compiler.AssetFile(flexComp.file));
            if (!path.is_absolute())
            {
                throw MJCFError(element, "invalid mesh");
            }

            // Built from the file name as written, not the resolved path: "cloth.obj" gives
            // "flex:cloth.obj". The mesh's name and both maps use this same key.
            const std::string key = "flex:" + flexComp.file;
            if (model.meshes.count(key) == 0)
            {
                // Reached just while the key has no entry, so after a failed load the next
                // component with this file tries again.
                std::shared_ptr<Mesh> mesh = LoadMeshFile(path);
                if (mesh)
                {
                    mesh->name = key;
                    MeshInfo info;
                    info.mesh = std::move(mesh);
                    model.meshes.emplace(key, std::move(info));
                    model.assetFiles.emplace(key, path.string());
                }
                else
                {
                    // No entry without a mesh: the conversion then writes the component without geometry.
                    VQ_Warning("MjcfParser", false, "flexcomp mesh '%s' could not be loaded.", path.string().c_str());
                }
            }
            // Set whether the mesh was loaded now, was there already or failed to load.
            flexComp.meshPath = path;
        }
    } // namespace

    void LoadFlexComp(const tinyxml2::XMLElement* element, MJCFReader& reader, MJCFFlexComp& flexComp)
    {
        if (element == nullptr)
        {
            return;
        }
        // Keeps the element with its children as XML text, so content that has no field of its own
        // below is still at hand.
        tinyxml2::XMLPrinter printer(nullptr, false);
        element->Accept(&printer);
        flexComp.xml = printer.CStr();

        readStringAttribute(element, "name", flexComp.name);
        readIntAttribute(element, "dim", flexComp.dim);
        readStringAttribute(element, "dof", flexComp.dof);
        readStringAttribute(element, "type", flexComp.type);
        // Numbers that do not scan keep their defaults, as with "%u %u %u"; so do a negative count and one
        // beyond 32 bits, which the scan would wrap.
        readNumbersAttribute(element, "count", std::span<std::uint32_t>(flexComp.count), NumberPolicy::KeepUnread);
        readFloatsAttribute(element, "spacing", flexComp.spacing);
        readFloatAttribute(element, "mass", flexComp.mass);
        readFloatAttribute(element, "inertiabox", flexComp.inertiabox);
        readStringAttribute(element, "file", flexComp.file);
        readBoolAttribute(element, "rigid", flexComp.rigid);
        readFloatsAttribute(element, "pos", flexComp.pos);
        // Made into a quaternion by the conversion (flexRotation), in double as MuJoCo resolves it.
        flexComp.orientation = readOrientation(element);
        readFloatsAttribute(element, "scale", flexComp.scale);
        readFloatAttribute(element, "radius", flexComp.radius);
        readStringAttribute(element, "material", flexComp.material);
        readFloatsAttribute(element, "rgba", flexComp.rgba);
        readIntAttribute(element, "group", flexComp.group);
        readBoolAttribute(element, "flatskin", flexComp.flatskin);
        readFloatsAttribute(element, "origin", flexComp.origin);

        // Has to follow the reads above, since it tests the type and file they set and the loader
        // uses the file. A file given with another type is stored but not loaded here.
        if (flexComp.type == "mesh" && !flexComp.file.empty())
        {
            LoadFlexMesh(element, reader.config(), reader.model(), flexComp);
        }
    }
} // namespace mujoco
