/*
 * Fills the reader's model with the meshes, height fields, materials and textures listed under an
 * asset element, each kept in a map under its name. LoadAssets walks the four kinds one after
 * another; for each element a reader builds a record, takes a missing name from the file where
 * there is one, resolves paths against the model's folder and the compiler's directories, and
 * stores the result. Compiler settings and class defaults must be in the model beforehand, because
 * they are consulted while an element is read. On a repeated name the first mesh or height field
 * stays, while the last material or texture wins. Content that is refused throws and ends the
 * walk, leaving the assets read so far in the model.
 */
#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <Importer/MjcfToUsd/Common/MjcfAttributes.h>
#include <Importer/MjcfToUsd/Read/MjcfBinaryAssets.h>
#include <Importer/MjcfToUsd/Read/MjcfBuiltinMesh.h>
#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfFileRead.h>
#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>
#include <Importer/MjcfToUsd/Read/MjcfLeftOut.h>
#include <Importer/MjcfToUsd/Read/MjcfReader.h>
#include <Importer/MjcfToUsd/Model/MjcfImageBytes.h>
#include <Importer/MjcfToUsd/Model/MjcfModel.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <VqCore/Debug/Report.h>

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace mujoco
{
    namespace
    {
        // The folder of mesh files, which height fields use too: meshdir wins, and assetdir stands
        // in when meshdir is empty.
        const std::string& MeshDir(const MJCFCompiler& compiler)
        {
            return compiler.meshdir.empty() ? compiler.assetdir : compiler.meshdir;
        }

        // Writes the three numbers and the closing parenthesis; the caller has already written the
        // opening one as part of its message.
        void PrintScale(const Vec3& scale)
        {
            std::cout << formatGeneral(static_cast<double>(scale[0])) << ", " << formatGeneral(static_cast<double>(scale[1])) << ", "
                      << formatGeneral(static_cast<double>(scale[2])) << ")";
        }

        //! The numbers of the element's params attribute; none when it has none.
        std::vector<float> ReadParams(const tinyxml2::XMLElement* element)
        {
            std::vector<float> params;
            // An empty attribute counts as a missing one. Each piece is converted together with
            // its element, so that a bad number can be reported where it stands in the model.
            if (const char* text = element->Attribute("params"); text != nullptr && *text != '\0')
            {
                for (const std::string& piece : splitNumberList(text))
                {
                    params.push_back(toFloat(element, "params", piece));
                }
            }
            return params;
        }

        //! The name MuJoCo gives an asset without one: its file's name without
        //! the folder and the last extension.
        std::string NameFromFile(const std::string& file)
        {
            // For "meshes/arm.v2.stl" the slash is at 6 and the last dot at 13, so characters 7 to
            // 12 give "arm.v2". A dot before the start belongs to a folder: "a.b/arm" has its dot
            // at 1 and its start at 4, and the name is the whole "arm".
            const std::size_t slash = file.rfind('/');
            const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
            const std::size_t dot = file.rfind('.');
            return dot != std::string::npos && dot >= start ? file.substr(start, dot - start) : file.substr(start);
        }

        //! Moves the mesh out of the frame its element's refpos and refquat name
        //! into the mesh's own: minus refpos, then the turn undone. False when
        //! the element names no such frame.
        bool MoveIntoOwnFrame(const tinyxml2::XMLElement* element, Mesh& mesh)
        {
            // Both values start as the identity, so an element that gives neither attribute, or
            // spells out the identity, leaves the mesh untouched and lets the caller keep the
            // original file.
            Vec3 origin{ 0.0f, 0.0f, 0.0f };
            Quat turn;
            readFloatsAttribute(element, "refpos", origin);
            readQuatAttribute(element, "refquat", turn);
            if (origin == Vec3{ 0.0f, 0.0f, 0.0f } && turn == Quat{})
            {
                return false;
            }
            if (!mesh.usdPath.empty())
            {
                // The stage only references the USD file, so its points cannot be
                // moved; the mesh would stand where the model does not put it.
                throw MJCFError(element, "refpos and refquat cannot be applied to a USD mesh, whose points stay in its file");
            }
            // The conjugate undoes the turn of a unit quaternion. With refpos 1 0 0 and a quarter
            // turn about z, the vertex (1, 1, 0) first becomes (0, 1, 0) and then, turned back,
            // (1, 0, 0). Subtracting must come first, because refpos is given in the frame of the
            // file's points.
            const Quat back{ -turn.x, -turn.y, -turn.z, turn.w };
            for (Vec3& vertex : mesh.vertices)
            {
                vertex = QuatRotate(back, Vec3{ vertex[0] - origin[0], vertex[1] - origin[1], vertex[2] - origin[2] });
            }
            // Normals are directions, so they take the turn but not the shift.
            for (Vec3& normal : mesh.normals)
            {
                normal = QuatRotate(back, normal);
            }
            return true;
        }

        // Reads one mesh from the first source that applies: a builtin shape, then inline points,
        // then a file. Only a mesh that really holds data reaches the model's map; the file the
        // stage is to use goes to assetFiles under the same name.
        void ReadMeshElement(const tinyxml2::XMLElement* element, const std::string& baseDir, MJCFReader& reader)
        {
            MJCFModel& model = reader.model();
            const MJCFCompiler& compiler = model.compiler;
            MeshMap& meshes = model.meshes;
            AssetFileMap& assetFiles = model.assetFiles;
            const std::string& generatedDir = reader.config().generated_dir;
            MJCFMesh mesh;
            LoadMesh(element, mesh, reader);
            std::cout << "[MeshScale Debug] LoadAssets - Processing mesh: '" << mesh.file << "'" << std::endl;
            std::cout << "[MeshScale Debug] LoadAssets - Extracted scale: (";
            PrintScale(mesh.scale);
            std::cout << std::endl;

            // Checked before the name is looked up, so inline faces are refused even on an element
            // whose name is already taken.
            if (const char* face = element->Attribute("face"); face != nullptr && *face != '\0')
            {
                // Only the hull of the points is written, which is the given
                // surface only when it is convex.
                throw MJCFError(element, "faces given inline are not read; give the mesh as a file, or its points alone for their convex hull");
            }
            std::string file = mesh.file;
            // The "usd:" prefix is taken off this local copy only, so "usd:arm.usd" is looked up
            // as "arm.usd" and named "arm", while mesh.file keeps the text as written.
            if (file.size() > 3 && file.compare(0, 4, "usd:") == 0)
            {
                file.erase(0, 4);
            }
            std::string name = mesh.name;
            if (name.empty() && !file.empty())
            {
                name = NameFromFile(file);
            }
            // The first mesh of a name stays. Returning here also spares a repeated element the
            // loading, and keeps it from writing a generated file under the name of the first.
            if (meshes.count(name) != 0)
            {
                return;
            }

            const std::string& dir = MeshDir(compiler);
            std::shared_ptr<Mesh> loaded;
            // builtin="none" means the same as no builtin at all, so such an element goes on to
            // its points or its file.
            if (const char* builtin = element->Attribute("builtin"); builtin != nullptr && std::string_view(builtin) != "none")
            {
                // MuJoCo makes it; there is no file to read or to copy.
                loaded = MakeBuiltinMesh(element, builtin, ReadParams(element));
                loaded->name = name;
                MoveIntoOwnFrame(element, *loaded);
                // A shell shape has its mass on the surface, so this replaces whatever inertia the
                // element or its class gave.
                if (BuiltinMeshIsShell(builtin))
                {
                    mesh.inertia = MeshInertia::Shell;
                }
            }
            else if (!mesh.vertex.empty())
            {
                loaded = std::make_shared<Mesh>();
                // A failed number conversion surfaces as a std::logic_error that cannot say which
                // element it came from. Converting the pieces again with the element at hand lets
                // toFloat raise the located error; if every piece converts, the cause was
                // something else and the first exception goes on unchanged.
                try
                {
                    CreateMeshFromPointCloud(*loaded, mesh.vertex);
                }
                catch (const std::logic_error&)
                {
                    // The point cloud knows no element: fail with the element's file and line.
                    for (const std::string& piece : splitNumberList(mesh.vertex))
                    {
                        toFloat(element, "vertex", piece);
                    }
                    throw;
                }
                loaded->name = name;
                // The points have to be moved before the STL is written, since the stage uses that
                // file and must show them in the mesh's own frame.
                MoveIntoOwnFrame(element, *loaded);
                // An empty path means that no file was written. The mesh is then still stored
                // below, only without an entry in assetFiles.
                if (const std::string path = WritePointCloudStl(name, *loaded, generatedDir); !path.empty())
                {
                    assetFiles.emplace(name, path);
                }
            }
            else
            {
                const std::string path = resolveModelFilePath(baseDir, dir, compiler.AssetFile(file)).string();
                loaded = LoadMeshFile(path);
                // Nothing has been stored under the name at this point, so a later element with
                // the same name can still supply the mesh.
                if (!loaded)
                {
                    // The conversion expects every stored entry to carry a mesh.
                    return;
                }
                loaded->name = name;
                // A mesh that moved no longer matches its source file, so its points are written
                // anew and that file is registered. When the write gives no path, the source file
                // is named instead.
                if (MoveIntoOwnFrame(element, *loaded))
                {
                    // The file holds the points where they were given; the stage
                    // names a file of the moved ones, as it shows them.
                    const std::string moved = WritePointCloudStl(name, *loaded, generatedDir);
                    assetFiles.emplace(name, moved.empty() ? path : moved);
                }
                else
                {
                    assetFiles.emplace(name, path);
                }
            }
            loaded->name = name;
            MeshInfo info;
            info.mesh = loaded;
            // The scale travels beside the mesh and is not multiplied into the vertices here, so
            // whoever uses the entry has to apply it.
            info.scale = mesh.scale;
            info.inertia = mesh.inertia;
            meshes.emplace(name, std::move(info));
            std::cout << "[MeshScale Debug] Cache stored - MeshName: '" << name << "', Scale: (";
            PrintScale(mesh.scale);
            std::cout << std::endl;
        }

        //! Throws for the height field when its grid has more samples than the conversion takes.
        void RequireHFieldWithinLimit(const tinyxml2::XMLElement* element, std::int64_t rows, std::int64_t columns)
        {
            // Negative counts are raised to 0 before the cast; a row count of -1 would otherwise
            // turn into a huge unsigned number. The product is formed in 64 bits, where two 32-bit
            // counts cannot overflow.
            const std::uint64_t samples = static_cast<std::uint64_t>(std::max<std::int64_t>(rows, 0)) *
                static_cast<std::uint64_t>(std::max<std::int64_t>(columns, 0));
            if (samples > MaxHFieldSamples)
            {
                throw MJCFError(element, "a grid of " + std::to_string(rows) + " x " + std::to_string(columns) + " samples; the importer takes at most " +
                                             std::to_string(MaxHFieldSamples));
            }
        }

        // Builds one height field from a binary file, an image or the listed elevations, then
        // scales its samples to the range 0 to 1. It takes no reader, because height fields have
        // no class defaults to look up.
        void ReadHFieldElement(const tinyxml2::XMLElement* element, const std::string& baseDir, const MJCFCompiler& compiler,
                               AssetFileMap& assetFiles, HFieldMap& hfields)
        {
            MJCFHField hfield;
            readStringAttribute(element, "name", hfield.name);
            readStringAttribute(element, "file", hfield.file);
            readFloatsAttribute(element, "size", hfield.size);
            readStringAttribute(element, "content_type", hfield.content_type);
            readIntAttribute(element, "nrow", hfield.nrow);
            readIntAttribute(element, "ncol", hfield.ncol);
            if (const char* elevation = element->Attribute("elevation"); elevation != nullptr && *elevation != '\0')
            {
                for (const std::string& piece : splitNumberList(elevation))
                {
                    hfield.elevation.push_back(toFloat(element, "elevation", piece));
                }
            }
            std::string name = hfield.name;
            if (name.empty() && !hfield.file.empty())
            {
                name = NameFromFile(hfield.file);
            }
            if (!hfield.file.empty())
            {
                const std::string& dir = MeshDir(compiler);
                const std::string path = resolveModelFilePath(baseDir, dir, compiler.AssetFile(hfield.file)).string();
                // Keyed through hfieldFileKey rather than by the bare name, since meshes put their
                // files into this same map under their names.
                assetFiles.emplace(hfieldFileKey(name), path);
                if (isBinaryHFieldFile(hfield.file))
                {
                    // A binary file carries its own grid, which replaces nrow, ncol and any
                    // elevations listed in the element.
                    BinaryHField field = ReadBinHField(ReadBinaryFile(path), path);
                    RequireHFieldWithinLimit(element, field.nrow, field.ncol);
                    hfield.nrow = field.nrow;
                    hfield.ncol = field.ncol;
                    hfield.elevation = std::move(field.elevation);
                }
                else
                {
                    // The image's size is read before its pixels are.
                    RequireRegularFileIfPresent(path);
                    // Asking for the size alone lets an oversized image be refused without
                    // decoding it. Not every format can tell its size this way; an invalid size is
                    // passed over here, and the check after loading covers it.
                    const QSize size = QImageReader(QString::fromStdString(path)).size();
                    if (size.isValid())
                    {
                        RequireHFieldWithinLimit(element, size.height(), size.width());
                    }
                    loadHfieldFile(hfield, path);
                    // This also covers an image that is missing: loadHfieldFile then leaves nrow
                    // and ncol as the element gave them.
                    RequireHFieldWithinLimit(element, hfield.nrow, hfield.ncol);
                }
            }
            else
            {
                // Without a file the grid is nrow x ncol samples, which the conversion reads
                // all of: none given is a flat field, as in MuJoCo; too few is no field.
                RequireHFieldWithinLimit(element, hfield.nrow, hfield.ncol);
                // The limit has been checked just above, so this product is bounded and the zeros
                // filled in below cannot ask for an excessive amount of memory. A grid of 3 x 4
                // without elevations gets 12 zeros.
                const std::size_t samples = static_cast<std::size_t>(std::max(hfield.nrow, 0)) * static_cast<std::size_t>(std::max(hfield.ncol, 0));
                if (hfield.elevation.empty())
                {
                    hfield.elevation.assign(samples, 0.0f);
                }
                else if (hfield.elevation.size() < samples)
                {
                    throw MJCFError(element, "elevation has " + std::to_string(hfield.elevation.size()) + " values, too few for its " +
                                                 std::to_string(hfield.nrow) + " x " + std::to_string(hfield.ncol) + " grid of " +
                                                 std::to_string(samples));
                }
            }
            // Scales the samples so that the lowest becomes 0 and the highest 1: 2, 4 and 6 become
            // 0, 0.5 and 1. Only the shape of the terrain remains in them; its real extent has to
            // come from size. The guard keeps an empty list from being scanned, which would leave
            // the two limits at their starting values.
            if (!hfield.elevation.empty())
            {
                float minimum = std::numeric_limits<float>::max();
                float maximum = std::numeric_limits<float>::lowest();
                for (const float value : hfield.elevation)
                {
                    minimum = value < minimum ? value : minimum;
                    maximum = value > maximum ? value : maximum;
                }
                // In double: the span of two finite floats can pass the float range,
                // and inf / inf would put NaN heights into the stage.
                const double range = static_cast<double>(maximum) - static_cast<double>(minimum);
                for (float& value : hfield.elevation)
                {
                    // A flat field stays flat instead of turning into NaNs.
                    value = range > 0.0 ? static_cast<float>((static_cast<double>(value) - static_cast<double>(minimum)) / range) : 0.0f;
                }
            }
            // Does nothing when the name is taken, so the first height field of a name stays; the
            // file registered above follows the same rule.
            hfields.emplace(name, std::move(hfield));
        }

        // Reads one material and stores it by assignment, so a later element of the same name
        // replaces the earlier record whole instead of adding to it.
        void ReadMaterialElement(const tinyxml2::XMLElement* element, MaterialMap& materials, MJCFReader& reader)
        {
            MJCFMaterial material;
            LoadMaterial(element, material, reader);
            const std::string name = material.name;
            materials[name] = std::move(material);
        }

        //! The face files of a texture that gives one file per face, each found
        //! as a texture's file is; no faces when it gives none.
        void ReadCubeTextureFaces(const tinyxml2::XMLElement* element, const std::string& baseDir, const MJCFCompiler& compiler, MJCFTexture& texture)
        {
            CubeTextureFaces faces;
            bool any = false;
            // The index ties an attribute to its slot: the file named by Attributes[i] goes to
            // files[i]. A face without a file keeps an empty path and does not fail the texture.
            for (std::size_t i = 0; i < faces.files.size(); ++i)
            {
                std::string file;
                if (!readStringAttribute(element, CubeTextureFaces::Attributes[i], file) || file.empty())
                {
                    continue;
                }
                const std::string& dir = compiler.texturedir.empty() ? compiler.assetdir : compiler.texturedir;
                // Read where MuJoCo reads it; the face's loading takes only a regular file.
                faces.files[i] = resolveModelFilePath(baseDir, dir, compiler.AssetFile(file));
                any = true;
            }
            if (!any)
            {
                return;
            }
            // Read only once a face file has been found. In MuJoCo this colour fills the sides
            // that were given no file.
            readNumbersAttribute(element, "rgb1", std::span<float>(faces.rgb1), NumberPolicy::Refuse);
            texture.faces = std::move(faces);
        }

        //! A cube or skybox of one file whose gridsize has more than one cell
        //! holds its faces in the grid's cells, each where gridlayout names it
        //! (the last cell of a face wins); MuJoCo's rules on both are kept.
        void ReadCubeTextureGrid(const tinyxml2::XMLElement* element, MJCFTexture& texture)
        {
            // Other texture types, and those without a gridsize, are left as they are; their
            // gridlayout is not even checked.
            if ((texture.type != "cube" && texture.type != "skybox") || texture.gridsize.empty())
            {
                return;
            }
            // Two whole numbers between white space, and nothing else.
            constexpr std::string_view Space = " \t\n\r";
            // The text is read word by word, and from_chars must use up each word completely. "3
            // 4" gives 3 and 4; "3.0 4" fails because the conversion stops at the dot, and "3 4 1"
            // fails at its third word, before anything is written past the end of size.
            const std::string_view text(texture.gridsize);
            std::int32_t size[2] = { 0, 0 };
            std::size_t read = 0;
            bool wellFormed = true;
            for (std::size_t at = text.find_first_not_of(Space); at != std::string_view::npos && wellFormed; at = text.find_first_not_of(Space, at))
            {
                // The last word may have no white space after it; find_first_of then returns npos,
                // which the minimum turns into the end of the text.
                const std::size_t stop = std::min(text.find_first_of(Space, at), text.size());
                std::int32_t value = 0;
                const auto [next, error] = std::from_chars(text.data() + at, text.data() + stop, value);
                wellFormed = error == std::errc() && next == text.data() + stop && read < 2;
                if (wellFormed)
                {
                    size[read++] = value;
                }
                at = stop;
            }
            if (!wellFormed || read != 2 || size[0] < 1 || size[1] < 1)
            {
                throw MJCFError(element, "texture '" + texture.name + "': gridsize '" + texture.gridsize + "' is not two whole numbers of 1 or more");
            }
            // Each side is bounded first, so that the product cannot overflow.
            if (size[0] > 12 || size[1] > 12 || size[0] * size[1] > 12)
            {
                throw MJCFError(element, "texture '" + texture.name + "': a gridsize of " + std::to_string(size[0]) + " x " + std::to_string(size[1]) +
                                             " cells; MuJoCo takes at most 12");
            }
            // A single cell is the plain one-image case, so no faces are recorded and the
            // gridlayout goes unread.
            if (size[0] * size[1] == 1)
            {
                return;
            }
            CubeTextureFaces faces;
            // Takes over the path as it stands, so the caller must have resolved texture.file
            // already.
            faces.grid = texture.file;
            faces.gridRows = size[0];
            faces.gridColumns = size[1];
            // A layout is optional, but a given one must have one symbol for each cell: a gridsize
            // of "3 4" needs 12. Without one, no cell is assigned below.
            if (!texture.gridlayout.empty() && texture.gridlayout.size() != static_cast<std::size_t>(size[0] * size[1]))
            {
                throw MJCFError(element, "texture '" + texture.name + "': a gridlayout of " + std::to_string(texture.gridlayout.size()) +
                                             " symbols for a gridsize of " + std::to_string(size[0]) + " x " + std::to_string(size[1]));
            }
            // The position in the layout is the cell's number. With gridsize "3 4" and the layout
            // ".U..LFRB.D..", the U face gets cell 1, L cell 4, F cell 5, R cell 6, B cell 7 and D
            // cell 9; a dot marks a cell that holds no face.
            for (std::size_t cell = 0; cell < texture.gridlayout.size(); ++cell)
            {
                const char symbol = texture.gridlayout[cell];
                const std::size_t face = CubeTextureFaces::Symbols.find(symbol);
                if (symbol != '.' && face == std::string_view::npos)
                {
                    throw MJCFError(element, "texture '" + texture.name + "': gridlayout symbol '" + std::string(1, symbol) + "' is not one of .RLUDFB");
                }
                if (face != std::string_view::npos)
                {
                    faces.gridCells[face] = static_cast<std::int32_t>(cell);
                }
            }
            readNumbersAttribute(element, "rgb1", std::span<float>(faces.rgb1), NumberPolicy::Refuse);
            texture.faces = std::move(faces);
        }

        // Reads one texture, whose pixels come from a file, from a builtin recipe or from one file
        // for each cube face. The face files are considered only when there is neither a file nor
        // a kept recipe.
        void ReadTextureElement(const tinyxml2::XMLElement* element, const std::string& baseDir, const MJCFCompiler& compiler, TextureMap& textures,
                                const ImportConfig& config, LeftOutContent& leftOut)
        {
            MJCFTexture texture;
            readStringAttribute(element, "name", texture.name);
            readStringAttribute(element, "file", texture.file);
            readStringAttribute(element, "gridsize", texture.gridsize);
            readStringAttribute(element, "gridlayout", texture.gridlayout);
            readStringAttribute(element, "type", texture.type);
            if (const std::string builtin = builtinTexture(*element); !builtin.empty())
            {
                BuiltinTexture recipe = readBuiltinTexture(*element, texture.type);
                // A recipe with a part that cannot be baked here is kept only if the options
                // promise MuJoCo's compiled pixels. Otherwise it is reported as left out, and the
                // texture is still stored under its name, without a recipe.
                if (const std::string unbaked = unbakedPart(recipe); !unbaked.empty() && !config.compiled_texture)
                {
                    // Only MuJoCo's compile makes these pixels, and this reading has none to ask.
                    leftOut.report(*element, builtin + ", " + unbaked + " (its dots come from MuJoCo's compile, which this import does not run)");
                }
                else
                {
                    texture.builtin = recipe;
                }
            }
            if (texture.name.empty() && !texture.file.empty())
            {
                texture.name = NameFromFile(texture.file);
            }
            if (!texture.file.empty())
            {
                const std::string& dir = compiler.texturedir.empty() ? compiler.assetdir : compiler.texturedir;
                const std::filesystem::path path = resolveModelFilePath(baseDir, dir, compiler.AssetFile(texture.file));
                // Copied beside the stage later: what stands there must be a file, not a FIFO to wait on.
                RequireRegularFileIfPresent(path);
                // The resolved path must be in place before the grid is read, because
                // ReadCubeTextureGrid copies it into the faces.
                texture.file = path.string();
                ReadCubeTextureGrid(element, texture);
            }
            else if (!texture.builtin)
            {
                ReadCubeTextureFaces(element, baseDir, compiler, texture);
            }
            const std::string name = texture.name;
            textures[name] = std::move(texture);
        }
    } // namespace

    // Starts from the mesh defaults of the element's class, or of the scope's class when it names
    // none, and lets the element's own attributes override them. The class record is copied over
    // the whole of out, so anything the caller had put there is lost; lookupClass creates a class
    // that does not exist yet.
    void LoadMesh(const tinyxml2::XMLElement* element, MJCFMesh& out, MJCFReader& reader)
    {
        if (element == nullptr)
        {
            return;
        }
        std::string className = reader.scope().className;
        readStringAttribute(element, "class", className);
        out = lookupClass(reader.model().classes, className).mesh;
        readStringAttribute(element, "name", out.name);
        readStringAttribute(element, "file", out.file);
        readStringAttribute(element, "vertex", out.vertex);
        readFloatsAttribute(element, "scale", out.scale);
        // Without the attribute the class's inertia stays. A word outside the table becomes Legacy
        // rather than an error.
        if (std::string inertia; readStringAttribute(element, "inertia", inertia))
        {
            constexpr NamedCode Inertias[] = {
                { "exact", static_cast<std::int32_t>(MeshInertia::Exact) },
                { "shell", static_cast<std::int32_t>(MeshInertia::Shell) },
                { "convex", static_cast<std::int32_t>(MeshInertia::Convex) },
            };
            out.inertia = static_cast<MeshInertia>(codeByName(Inertias, inertia, static_cast<std::int32_t>(MeshInertia::Legacy)));
        }
    }

    // Works as LoadMesh does: the class's material is copied first and the element's attributes
    // are laid over it, so an attribute left out keeps the class's value.
    void LoadMaterial(const tinyxml2::XMLElement* element, MJCFMaterial& material, MJCFReader& reader)
    {
        if (element == nullptr)
        {
            return;
        }
        std::string className = reader.scope().className;
        readStringAttribute(element, "class", className);
        material = lookupClass(reader.model().classes, className).material;
        readStringAttribute(element, "name", material.name);
        readStringAttribute(element, "texture", material.texture);
        readFloatAttribute(element, "emission", material.emission);
        readFloatAttribute(element, "specular", material.specular);
        readFloatAttribute(element, "shininess", material.shininess);
        readFloatAttribute(element, "reflectance", material.reflectance);
        readFloatAttribute(element, "metallic", material.metallic);
        readFloatAttribute(element, "roughness", material.roughness);
        readFloatsAttribute(element, "rgba", material.rgba);
        // Layers are looked up by role and kept apart from the numbers above, so a roughness value
        // and a roughness texture can both be present. A role without a layer keeps what the class
        // gave.
        GetMaterialLayerTexture(element, "rgb", material.layerRgb);
        GetMaterialLayerTexture(element, "normal", material.layerNormal);
        GetMaterialLayerTexture(element, "occlusion", material.layerOcclusion);
        GetMaterialLayerTexture(element, "roughness", material.layerRoughness);
        GetMaterialLayerTexture(element, "metallic", material.layerMetallic);
        GetMaterialLayerTexture(element, "opacity", material.layerOpacity);
        GetMaterialLayerTexture(element, "emissive", material.layerEmissive);
        GetMaterialLayerTexture(element, "orm", material.layerOrm);
        GetMaterialLayerTexture(element, "rgba", material.layerRgba);
    }

    void GetMaterialLayerTexture(const tinyxml2::XMLElement* material, const char* role, std::string& texture)
    {
        for (const tinyxml2::XMLElement* layer = material->FirstChildElement("layer"); layer != nullptr; layer = layer->NextSiblingElement("layer"))
        {
            // A layer without a role is compared as an empty text, since building a string_view
            // from a null pointer is not allowed.
            const char* layerRole = layer->Attribute("role");
            if (std::string_view(layerRole ? layerRole : "") == role)
            {
                // The first layer with the role ends the search, even when it has no texture
                // attribute; later layers of the same role are not looked at.
                readStringAttribute(layer, "texture", texture);
                return;
            }
        }
    }

    void loadHfieldFile(MJCFHField& hfield, const std::string& path)
    {
        RequireRegularFileIfPresent(path);
        // Paths are UTF-8 text, as the model file gives them.
        const QImage image(QString::fromStdString(path));
        if (image.isNull())
        {
            // A file that is there but cannot be decoded would leave a field of no
            // samples, which the conversion drops without a word; only a missing
            // file keeps the listed values, as models that list them rely on.
            if (std::filesystem::exists(std::filesystem::u8path(path)))
            {
                throw MJCFError(path, 0, "hfield '" + hfield.name + "': the image cannot be read");
            }
            VQ_Error("Mujoco Import", false, "Failed to load hfield image file %s", path.c_str());
            return;
        }
        // MuJoCo reads the image as one grey byte a pixel: a colour image gives
        // its red channel (not a weighted grey), 16 bits their high byte.
        const QImage bytes = rgbBytesAsMujocoReads(image);
        // The image decides the grid: its height and width replace any nrow and ncol the element
        // gave.
        hfield.nrow = bytes.height();
        hfield.ncol = bytes.width();
        for (int row = 0; row < bytes.height(); ++row)
        {
            // Rows are fetched one at a time because QImage pads each of them to a multiple of
            // four bytes: a row 5 pixels wide has 15 bytes of colour but takes 16.
            const uchar* line = bytes.constScanLine(row);
            for (int column = 0; column < bytes.width(); ++column)
            {
                // Each pixel takes three bytes, so the red of column 2 is at byte 6. The samples
                // are raw values from 0 to 255 here; ReadHFieldElement scales them afterwards.
                hfield.elevation.push_back(static_cast<float>(line[3 * column]));
            }
        }
    }

    void LoadAssets(const tinyxml2::XMLElement* node, MJCFReader& reader)
    {
        if (node == nullptr)
        {
            return;
        }
        MJCFModel& model = reader.model();
        const MJCFCompiler& compiler = model.compiler;
        const ImportConfig& config = reader.config();
        LeftOutContent& leftOut = reader.leftOut();
        // A copy, so that the fallback below does not change the folder stored in the model.
        std::string baseDir = model.baseDir;
        // A model path without a folder means the working folder; joined as it
        // stands, an empty folder would put every asset at the file system's root.
        if (baseDir.empty())
        {
            baseDir = "./";
        }
        // Each kind gets its own pass, so assets are read by kind and not in the order of the
        // document. Materials can come before textures because they hold texture names only, which
        // nothing here resolves.
        for (const tinyxml2::XMLElement* e = node->FirstChildElement("mesh"); e != nullptr; e = e->NextSiblingElement("mesh"))
        {
            ReadMeshElement(e, baseDir, reader);
        }
        for (const tinyxml2::XMLElement* e = node->FirstChildElement("hfield"); e != nullptr; e = e->NextSiblingElement("hfield"))
        {
            ReadHFieldElement(e, baseDir, compiler, model.assetFiles, model.hfields);
        }
        for (const tinyxml2::XMLElement* e = node->FirstChildElement("material"); e != nullptr; e = e->NextSiblingElement("material"))
        {
            ReadMaterialElement(e, model.materials, reader);
        }
        for (const tinyxml2::XMLElement* e = node->FirstChildElement("texture"); e != nullptr; e = e->NextSiblingElement("texture"))
        {
            ReadTextureElement(e, baseDir, compiler, model.textures, config, leftOut);
        }
    }
} // namespace mujoco
