/*
 * Reads a flexcomp element into an MJCFFlexComp and, for the mesh type, loads the mesh file it
 * names. LoadFlexComp keeps the element's XML text, reads the attributes over the defaults already
 * in the record, and calls LoadFlexMesh last because that step depends on the type and file just
 * read. Loaded meshes go into the importer's shared mesh and file maps, while the component itself
 * keeps the resolved path.
 */
#include <Importer/MjcfToUsd/MjcfParser.h>

#include <Importer/MjcfToUsd/MjcfError.h>
#include <Importer/MjcfToUsd/MjcfImporter.h>
#include <Importer/MjcfToUsd/MjcfUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/NumberConversion.h>

#include <tinyxml2.h>


namespace mujoco
{
    namespace
    {
        void ReadCount(const tinyxml2::XMLElement* element, std::array<std::uint32_t, 3>& count)
        {
            const char* text = element->Attribute("count");
            if (text == nullptr)
            {
                return;
            }
            // Numbers that do not scan keep their defaults, as with "%u %u %u"; so do a negative count and one
            // beyond 32 bits, which the scan would wrap.
            for (std::uint32_t& value : count)
            {
                std::size_t consumed = 0;
                const auto scanned = VQ::NumberConversion::ParseLeadingInteger<std::uint32_t>(text, consumed);
                if (!scanned)
                {
                    // Stops at the first number that fails: "4 5" leaves the third count at its
                    // default, and "4 -2 3" sets only the first.
                    break;
                }
                value = scanned.GetValue();
                text += consumed;
            }
        }

        template<std::size_t N>
        void ReadOrientation(const tinyxml2::XMLElement* element, const char* name, std::int32_t type, std::array<double, N>& values,
                             MJCFOrientation& orientation)
        {
            // The type changes only when the array was read, so an absent attribute leaves an
            // earlier choice standing.
            if (readAttributeArray(element, name, N, values.data()))
            {
                orientation.type = type;
            }
        }

        void LoadFlexMesh(const tinyxml2::XMLElement* element, ImportConfig& config, MJCFImporter& importer, MJCFFlexComp& flexComp)
        {
            const MJCFCompiler& compiler = importer.compiler;
            // meshdir wins over assetdir when both are set.
            const std::string& directory = compiler.meshdir.empty() ? compiler.assetdir : compiler.meshdir;
            const std::filesystem::path path = resolveModelFilePath(config.mjcf_path, directory, flexComp.file);
            if (!path.is_absolute())
            {
                throw MJCFError(element, "invalid mesh");
            }
            // The file is copied next to the stage later: it must be one of the model's own.
            const std::filesystem::path modelFolder = std::filesystem::path(config.mjcf_path).parent_path();
            // A model path without a folder part stands for the working directory, hence the "."
            // as model folder.
            requirePathInsideModel(element, "flexcomp mesh", flexComp.file, path, modelFolder.empty() ? std::filesystem::path(".") : modelFolder,
                                   directory.empty() ? std::filesystem::path() : modelFolder / directory);

            // The prefix marks these entries among the other keys of importer.meshes. Two
            // components naming "cloth.obj" share "flex:cloth.obj", so the file is loaded once; a
            // failed load stores nothing, and the next component with that file tries again.
            const std::string key = "flex:" + flexComp.file;
            if (importer.meshes.count(key) == 0)
            {
                std::shared_ptr<Mesh> mesh = LoadMeshFile(path);
                if (mesh)
                {
                    // Named before the move below, which leaves mesh empty.
                    mesh->name = key;
                    MeshInfo info;
                    info.mesh = std::move(mesh);
                    importer.meshes.emplace(key, std::move(info));
                    importer.assetFiles.emplace(key, path.string());
                }
                else
                {
                    // No entry without a mesh: the conversion then writes the component without geometry.
                    VQ_Warning("MjcfParser", false, "flexcomp mesh '%s' could not be loaded.", path.string().c_str());
                }
            }
            // Set whether the mesh was loaded now, was already in the map, or could not be loaded.
            flexComp.meshPath = path;
        }
    } // namespace

    void LoadFlexComp(const tinyxml2::XMLElement* element, ImportConfig& config, MJCFImporter& importer, MJCFFlexComp& flexComp)
    {
        if (element == nullptr)
        {
            return;
        }
        // Keeps the whole element as text, children included, beside the fields read below. The
        // null file makes the printer write to memory.
        tinyxml2::XMLPrinter printer(nullptr, false);
        element->Accept(&printer);
        flexComp.xml = printer.CStr();

        readStringAttribute(element, "name", flexComp.name);
        readIntAttribute(element, "dim", flexComp.dim);
        readStringAttribute(element, "dof", flexComp.dof);
        readStringAttribute(element, "type", flexComp.type);
        ReadCount(element, flexComp.count);
        readFloatsAttribute(element, "spacing", flexComp.spacing);
        readFloatAttribute(element, "mass", flexComp.mass);
        readFloatAttribute(element, "inertiabox", flexComp.inertiabox);
        readStringAttribute(element, "file", flexComp.file);
        readBoolAttribute(element, "rigid", flexComp.rigid);
        readFloatsAttribute(element, "pos", flexComp.pos);
        // Goes to its own field and leaves orientation.type alone, so a quat does not count as one
        // of the alternatives below.
        readAttributeArray(element, "quat", 4, flexComp.quat.data());
        // Each alternative read replaces the one before: the last given wins.
        MJCFOrientation& orientation = flexComp.orientation;
        // With both axisangle and euler given, type ends as Euler, while the axisangle numbers
        // stay in their own array.
        ReadOrientation(element, "axisangle", MJCFOrientation::AxisAngle, orientation.axisangle, orientation);
        ReadOrientation(element, "xyaxes", MJCFOrientation::XYAxes, orientation.xyaxes, orientation);
        ReadOrientation(element, "zaxis", MJCFOrientation::ZAxis, orientation.zaxis, orientation);
        ReadOrientation(element, "euler", MJCFOrientation::Euler, orientation.euler, orientation);
        readFloatsAttribute(element, "scale", flexComp.scale);
        readFloatAttribute(element, "radius", flexComp.radius);
        readStringAttribute(element, "material", flexComp.material);
        readFloatsAttribute(element, "rgba", flexComp.rgba);
        readIntAttribute(element, "group", flexComp.group);
        readBoolAttribute(element, "flatskin", flexComp.flatskin);
        readFloatsAttribute(element, "origin", flexComp.origin);

        // Needs type and file from the reads above. Other types, and a mesh without a file name,
        // do not touch the mesh maps.
        if (flexComp.type == "mesh" && !flexComp.file.empty())
        {
            LoadFlexMesh(element, config, importer, flexComp);
        }
    }
} // namespace mujoco
