#include <Importer/MjcfToUsd/Model/MjcfMesh.h>

#include <Importer/MjcfToUsd/Common/MjcfAttributes.h>
#include <Importer/MjcfToUsd/Read/MjcfBinaryAssets.h>
#include <Importer/MjcfToUsd/Read/MjcfConvexHull.h>
#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfFileRead.h>
#include <Importer/MjcfToUsd/Common/MjcfUtf8.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <Common/MeshLibraryMessages.h>

#include <VqCore/Debug/Report.h>

#include <OpenMesh/Core/IO/MeshIO.hh>
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mujoco
{
    namespace
    {
        struct DoubleTraits : public OpenMesh::DefaultTraits
        {
            typedef OpenMesh::Vec3d Point;
        };
        using StlMesh = OpenMesh::TriMesh_ArrayKernelT<DoubleTraits>;

        //! tinyobjloader's triangulation takes time quadratic in a face's
        //! corners: a face of 10^5 corners would hold the import for minutes.
        constexpr std::size_t MaxFaceCorners = 10000;

        //! The words of a line, blanks (and a Windows line end) between them.
        std::vector<std::string_view> LineWords(std::string_view line)
        {
            std::vector<std::string_view> words;
            for (std::size_t at = 0;;)
            {
                at = line.find_first_not_of(" \t\r", at);
                if (at == std::string_view::npos)
                {
                    return words;
                }
                const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
                words.push_back(line.substr(at, end - at));
                at = end;
            }
        }

        //! A line of coordinates and the fewest it must hold.
        struct CoordinateLine
        {
            std::string_view keyword;
            std::size_t fewest;
        };

        //! Throws, naming the file and line, when a coordinate of a line that
        //! begins with one of the keywords is not wholly one finite float, or
        //! the line holds fewer than its keyword asks (a missing one reads as 0). tinyobjloader reads "abc" and
        //! "0,5" as 0 or a part of them, and "1e400" as an infinity, without a
        //! word: the stage would hold a point the model never had.
        void CheckCoordinates(const std::filesystem::path& path, int number, std::string_view line,
                              std::initializer_list<CoordinateLine> keywords)
        {
            const std::vector<std::string_view> words = LineWords(line);
            const auto kind = words.empty() ? keywords.end()
                                            : std::find_if(keywords.begin(), keywords.end(),
                                                           [&](const CoordinateLine& k) { return k.keyword == words[0]; });
            if (kind == keywords.end())
            {
                return;
            }
            std::size_t i = 1;
            for (; i < words.size() && words[i][0] != '#'; ++i)
            {
                const std::string word(words[i]);
                const char* cursor = word.c_str();
                float value = 0;
                const ScanResult result = scanNumber(cursor, value);
                const std::string quoted = std::string(words[0]) + " value '" + word + "'";
                if (result == ScanResult::OutOfRange)
                {
                    throw MJCFError(path.string(), number, quoted + " is out of float range");
                }
                if (result == ScanResult::NaN)
                {
                    throw MJCFError(path.string(), number, quoted + " is not a finite number");
                }
                if (result != ScanResult::Number || *cursor != '\0')
                {
                    throw MJCFError(path.string(), number, quoted + " is not a number");
                }
            }
            if (i - 1 < kind->fewest)
            {
                throw MJCFError(path.string(), number,
                                std::string(words[0]) + " has " + std::to_string(i - 1) + " coordinates, fewer than " + std::to_string(kind->fewest));
            }
        }

        //! Throws, naming the file and line, when a face of the OBJ text has more
        //! corners than the triangulation is given (only lines long enough to
        //! hold that many corners are split into words), or a coordinate is no
        //! finite number.
        void CheckObjText(const std::filesystem::path& path, std::string_view text)
        {
            std::size_t number = 0;
            for (std::size_t start = 0;;)
            {
                ++number;
                const std::size_t newline = text.find('\n', start);
                const std::string_view line = text.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
                // tinyobjloader skips blanks before a line's keyword, so the check does too.
                const std::size_t keyword = std::min(line.find_first_not_of(" \t"), line.size());
                if (line.size() - keyword > 2 * MaxFaceCorners && line[keyword] == 'f' && (line[keyword + 1] == ' ' || line[keyword + 1] == '\t'))
                {
                    std::size_t corners = 0;
                    for (std::size_t at = keyword + 1; at < line.size();)
                    {
                        at = line.find_first_not_of(" \t\r", at);
                        if (at == std::string_view::npos)
                        {
                            break;
                        }
                        ++corners;
                        at = line.find_first_of(" \t\r", at);
                    }
                    if (corners > MaxFaceCorners)
                    {
                        throw MJCFError(path.string(), static_cast<int>(number),
                                        "a face has " + std::to_string(corners) + " corners; the importer takes at most " +
                                            std::to_string(MaxFaceCorners));
                    }
                }
                CheckCoordinates(path, static_cast<int>(number), line.substr(keyword), { { "v", 3 }, { "vn", 3 }, { "vt", 1 } });
                if (newline == std::string_view::npos)
                {
                    return;
                }
                start = newline + 1;
            }
        }

        //! The material libraries an OBJ names (mtllib) are found beside it, or
        //! where an absolute name says, and opened as the model's own files are:
        //! only a regular file is read, so that "mtllib /dev/zero" or a FIFO
        //! cannot hold the import. A library that is not there is a warning, as
        //! tinyobjloader's own reader makes it; the mesh loads without it.
        class MaterialLibraryReader : public tinyobj::MaterialReader
        {
        public:
            explicit MaterialLibraryReader(const std::filesystem::path& objPath)
                : m_objPath(objPath)
            {
            }

            bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials, std::map<std::string, int>* byName,
                            std::string* warning, std::string* error) override
            {
                const std::filesystem::path path = m_objPath.parent_path() / std::filesystem::path(name);
                std::string bytes;
                switch (ReadRegularFile(path, bytes))
                {
                case FileOpenStatus::NotRegular:
                    throw MJCFError(m_objPath.string(), 0, "mtllib " + NotRegularFileReason(path));
                case FileOpenStatus::OpenFailed:
                    if (warning != nullptr)
                    {
                        *warning += "Material file [ " + path.string() + " ] cannot be read\n";
                    }
                    return false;
                case FileOpenStatus::Opened:
                    break;
                }
                std::istringstream stream(std::move(bytes));
                tinyobj::LoadMtl(byName, materials, &stream, warning, error);
                return true;
            }

        private:
            const std::filesystem::path m_objPath;
        };

        //! An OBJ mesh; null when the file cannot be read or tinyobjloader refuses it.
        std::shared_ptr<Mesh> LoadObj(const std::filesystem::path& path)
        {
            std::string bytes;
            switch (ReadRegularFile(path, bytes))
            {
            case FileOpenStatus::NotRegular:
                throw MJCFError(path.string(), 0, NotRegularFileReason(path));
            case FileOpenStatus::OpenFailed:
                VQ_Printf("MeshImporter", "tinyobjloader error: Cannot open file [%s]\n", path.string().c_str());
                return nullptr;
            case FileOpenStatus::Opened:
                break;
            }
            CheckObjText(path, bytes);
            std::istringstream stream(std::move(bytes));
            MaterialLibraryReader libraries(path);
            tinyobj::attrib_t attrib;
            std::vector<tinyobj::shape_t> shapes;
            std::vector<tinyobj::material_t> materials;
            std::string warning;
            std::string error;
            const bool loaded = tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, &stream, &libraries);
            if (!warning.empty())
            {
                VQ_Printf("MeshImporter", "tinyobjloader warning: %s\n", warning.c_str());
            }
            if (!loaded || !error.empty())
            {
                VQ_Printf("MeshImporter", "tinyobjloader error: %s\n", error.c_str());
                return nullptr;
            }
            auto mesh = std::make_shared<Mesh>();
            for (std::size_t i = 0; i + 2 < attrib.vertices.size(); i += 3)
            {
                mesh->vertices.push_back({ attrib.vertices[i], attrib.vertices[i + 1], attrib.vertices[i + 2] });
            }
            std::size_t corners = 0;
            for (const tinyobj::shape_t& shape : shapes)
            {
                for (const tinyobj::index_t& corner : shape.mesh.indices)
                {
                    // tinyobjloader only warns of a corner that names no vertex of the file.
                    if (corner.vertex_index < 0 || static_cast<std::size_t>(corner.vertex_index) >= mesh->vertices.size())
                    {
                        throw MJCFError(path.string(), 0,
                                        "a face names vertex " + std::to_string(static_cast<std::int64_t>(corner.vertex_index) + 1) + " of " +
                                            std::to_string(mesh->vertices.size()));
                    }
                    ++corners;
                    mesh->indices.push_back(static_cast<std::uint32_t>(corner.vertex_index));
                    if (corner.normal_index >= 0)
                    {
                        const std::size_t n = 3 * static_cast<std::size_t>(corner.normal_index);
                        if (n + 2 < attrib.normals.size())
                        {
                            mesh->normals.push_back({ attrib.normals[n], attrib.normals[n + 1], attrib.normals[n + 2] });
                        }
                    }
                    if (corner.texcoord_index >= 0)
                    {
                        const std::size_t t = 2 * static_cast<std::size_t>(corner.texcoord_index);
                        if (t + 1 < attrib.texcoords.size())
                        {
                            mesh->uvs.push_back({ attrib.texcoords[t], attrib.texcoords[t + 1] });
                        }
                    }
                }
            }
            // Per-corner attributes only when every corner has them.
            if (mesh->normals.size() != corners)
            {
                mesh->normals.clear();
            }
            if (mesh->uvs.size() != corners)
            {
                mesh->uvs.clear();
            }
            return mesh;
        }

        //! Throws, naming the file, when the STL bytes are none OpenMesh should
        //! read: OpenMesh reads a binary file cut short or overlong, an empty
        //! file and an ASCII coordinate that is no number ("abc", "0,5", "nan")
        //! as a mesh, with points of 0 or of whatever the bytes held.
        void CheckStlBytes(const std::filesystem::path& path, std::string_view bytes)
        {
            constexpr std::size_t Header = 84;
            constexpr std::size_t Triangle = 50;
            std::uint32_t declared = 0;
            if (bytes.size() >= Header)
            {
                std::memcpy(&declared, bytes.data() + 80, sizeof declared);
                if (Header + Triangle * static_cast<std::uint64_t>(declared) == bytes.size())
                {
                    return;
                }
            }
            const std::size_t first = std::min(bytes.find_first_not_of(" \t\r\n"), bytes.size());
            if (bytes.substr(first, 5) != "solid")
            {
                throw MJCFError(path.string(), 0,
                                bytes.size() < Header ? "the file is too short for an STL mesh"
                                                      : "a binary STL of " + std::to_string(bytes.size()) + " bytes declares " +
                                                          std::to_string(declared) + " triangles");
            }
            int number = 0;
            for (std::size_t start = 0; start <= bytes.size();)
            {
                ++number;
                const std::size_t newline = std::min(bytes.find('\n', start), bytes.size());
                CheckCoordinates(path, number, bytes.substr(start, newline - start), { { "vertex", 3 } });
                start = newline + 1;
            }
        }

        std::shared_ptr<Mesh> LoadStl(const std::filesystem::path& path)
        {
            std::string bytes;
            switch (ReadRegularFile(path, bytes))
            {
            case FileOpenStatus::NotRegular:
                throw MJCFError(path.string(), 0, NotRegularFileReason(path));
            case FileOpenStatus::OpenFailed:
                return nullptr;
            case FileOpenStatus::Opened:
                break;
            }
            CheckStlBytes(path, bytes);
            StlMesh stl;
            const UsdImport::MeshLibraryContext context("mesh file " + path.string());
            if (!OpenMesh::IO::read_mesh(stl, path.string()))
            {
                return nullptr;
            }
            auto mesh = std::make_shared<Mesh>();
            for (const auto vertex : stl.vertices())
            {
                const OpenMesh::Vec3d& p = stl.point(vertex);
                // A binary STL carries raw floats, NaN and infinities among them; a
                // float cast keeps what the float holds no finite value for.
                for (const double coordinate : { p[0], p[1], p[2] })
                {
                    if (!std::isfinite(static_cast<float>(coordinate)))
                    {
                        throw MJCFError(path.string(), 0, "a vertex has the coordinate " + formatGeneral(coordinate) + ", not a finite float");
                    }
                }
                mesh->vertices.push_back({ static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]) });
            }
            for (const auto face : stl.faces())
            {
                for (const auto halfedge : stl.fh_range(face))
                {
                    mesh->indices.push_back(static_cast<std::uint32_t>(stl.to_vertex_handle(halfedge).idx()));
                }
            }
            return mesh;
        }

        void AppendFloats(std::string& bytes, const std::array<float, 3>& v)
        {
            // The build targets are little-endian, as binary STL is.
            char raw[12];
            std::memcpy(raw, v.data(), sizeof raw);
            bytes.append(raw, sizeof raw);
        }
    } // namespace

    namespace
    {
        //! A mesh file that holds no point gives a geom without a surface in a
        //! stage the import calls good; MuJoCo refuses it too.
        std::shared_ptr<Mesh> RequirePoints(const std::filesystem::path& path, std::shared_ptr<Mesh> mesh)
        {
            if (mesh && mesh->vertices.empty())
            {
                throw MJCFError(path.string(), 0, "the mesh file holds no vertex");
            }
            return mesh;
        }

        //! Points without faces: MuJoCo takes their convex hull, as for a point cloud.
        std::shared_ptr<Mesh> WithHullWhenFaceless(const std::filesystem::path& path, std::shared_ptr<Mesh> mesh)
        {
            if (mesh && mesh->indices.empty() && !mesh->vertices.empty())
            {
                const std::vector<std::array<float, 3>> points = mesh->vertices;
                SetConvexHull(*mesh, points);
                mesh->uvs.clear();
                // Flat or collinear points leave no hull: the stage would get a mesh without points.
                if (mesh->indices.empty())
                {
                    throw MJCFError(path.string(), 0, "the mesh file has no face and its points span no solid: their hull has no triangle");
                }
            }
            return mesh;
        }
    } // namespace

    std::shared_ptr<Mesh> LoadMeshFile(const std::filesystem::path& path)
    {
        const std::string extension = path.extension().string();
        // MuJoCo takes "link.OBJ" and "link.Stl" as it takes "link.obj": so does the reader.
        std::string lower = extension;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
        if (lower == ".obj")
        {
            return WithHullWhenFaceless(path, RequirePoints(path, LoadObj(path)));
        }
        if (lower == ".stl")
        {
            RequireRegularFileIfPresent(path);
            return RequirePoints(path, LoadStl(path));
        }
        if (isBinaryMeshFile(path.string()))
        {
            return WithHullWhenFaceless(path, ReadMshMesh(ReadBinaryFile(path), path.string()));
        }
        if (extension == ".usd" || extension == ".usda" || extension == ".usdc")
        {
            auto mesh = std::make_shared<Mesh>();
            mesh->usdPath = path.lexically_normal();
            return mesh;
        }
        return nullptr;
    }

    void CreateMeshFromPointCloud(Mesh& mesh, const std::string& vertexText)
    {
        const std::vector<std::string> pieces = splitNumberList(vertexText);
        if (pieces.empty() || pieces.size() % 3 != 0)
        {
            return;
        }
        std::vector<std::array<float, 3>> points(pieces.size() / 3);
        for (std::size_t i = 0; i < pieces.size(); ++i)
        {
            const char* cursor = pieces[i].c_str();
            switch (scanNumber(cursor, points[i / 3][i % 3]))
            {
            case ScanResult::Number:
                // A piece is one number: "1.5x" or "0,5" read up to the glued text would be 1.5 or 0.
                if (*cursor != '\0')
                {
                    throw std::invalid_argument("vertex value '" + pieces[i] + "' is not a number");
                }
                break;
            case ScanResult::NotANumber:
                throw std::invalid_argument("vertex value '" + pieces[i] + "' is not a number");
            case ScanResult::OutOfRange:
                throw std::out_of_range("vertex value '" + pieces[i] + "' is out of float range");
            case ScanResult::NaN:
                throw std::invalid_argument("vertex value '" + pieces[i] + "' is not a finite number");
            }
        }
        SetConvexHull(mesh, points);
    }

    void SetConvexHull(Mesh& mesh, const std::vector<std::array<float, 3>>& points)
    {
        const HullMesh hull = BuildConvexHull(points.data(), static_cast<std::uint32_t>(points.size()));
        mesh.vertices = hull.vertices;
        mesh.normals.resize(hull.normals.size() * 3);
        for (std::size_t t = 0; t < hull.normals.size(); ++t)
        {
            mesh.normals[3 * t] = mesh.normals[3 * t + 1] = mesh.normals[3 * t + 2] = hull.normals[t];
        }
        mesh.indices = hull.indices;
        VQ_Assert(mesh.vertices.size() == mesh.normals.size(), "size should be same");
    }

    bool WriteBinaryStl(const std::filesystem::path& path, const Mesh* mesh)
    {
        if (mesh == nullptr || mesh->indices.size() < 3)
        {
            return false;
        }
        const auto count = static_cast<std::uint32_t>(mesh->indices.size() / 3);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file.is_open())
        {
            return false;
        }
        std::string bytes(80, '\x7f');
        char countBytes[4];
        std::memcpy(countBytes, &count, sizeof countBytes);
        bytes.append(countBytes, sizeof countBytes);
        for (std::uint32_t t = 0; t < count; ++t)
        {
            const auto& a = mesh->vertices.at(mesh->indices.at(3 * t));
            const auto& b = mesh->vertices.at(mesh->indices.at(3 * t + 1));
            const auto& c = mesh->vertices.at(mesh->indices.at(3 * t + 2));
            const std::array<float, 3> u{ b[0] - a[0], b[1] - a[1], b[2] - a[2] };
            const std::array<float, 3> v{ c[0] - a[0], c[1] - a[1], c[2] - a[2] };
            std::array<float, 3> n{ u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0] };
            const float length = std::max(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1e-9f);
            n = { n[0] / length, n[1] / length, n[2] / length };
            AppendFloats(bytes, n);
            AppendFloats(bytes, a);
            AppendFloats(bytes, b);
            AppendFloats(bytes, c);
            bytes.append(2, '\0');
        }
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.close();
        return !file.fail();
    }

    std::string WritePointCloudStl(const std::string& name, const Mesh& mesh, const std::string& generatedDir)
    {
        if (generatedDir.empty())
        {
            VQ_Error("Mujoco Import", false, "no folder to write the point cloud mesh %s into", name.c_str());
            return std::string();
        }
        const std::filesystem::path folder(generatedDir);
        const std::string suffix = "_gen.stl";
        const std::string fileName = fileNameWithin(name, MaxMadeFileNameBytes - suffix.size()) + suffix;
        const std::filesystem::path path = folder / fileName;
        requirePathInsideModel(nullptr, "point cloud mesh", fileName, path, folder, std::filesystem::path());
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        if (mesh.indices.size() < 3)
        {
            // Going on would leave the stage a mesh without points, naming a file that is not there.
            throw MJCFError(std::string(), 0, "the point cloud mesh " + name + " spans no solid within the importer's hull tolerance: its hull has no triangle");
        }
        if (!WriteBinaryStl(path, &mesh))
        {
            // The stage would name a copy of a file that is not there.
            throw MJCFError(std::string(), 0, "cannot write the point cloud mesh " + name + " to " + path.string());
        }
        return path.string();
    }
} // namespace mujoco
