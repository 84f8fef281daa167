/*
 * Decodes MuJoCo's binary mesh and height field files into the importer's own records, and picks
 * out such files by their extension. Each decoder takes the whole file as bytes, checks the header
 * counts against the byte count, and only then walks the arrays front to back through one cursor,
 * so the order of the reads is the file layout. Bad data ends in an exception that starts with the
 * caller's label for the file, and no partly filled record is returned.
 */
#include <Importer/MjcfToUsd/Read/MjcfBinaryAssets.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfFileRead.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace mujoco
{
    namespace
    {
        //! Reads little-endian values from the front of the bytes.
        class Reader
        {
        public:
            explicit Reader(std::span<const std::uint8_t> bytes)
                : m_bytes(bytes)
            {
            }

            // Does no bounds check of its own: the caller must have made sure that four more bytes
            // are left.
            template<typename T>
            T Next()
            {
                // The value is filled from exactly 32 bits, so a type of another size would be
                // copied wrongly.
                static_assert(sizeof(T) == 4);
                std::uint32_t bits = 0;
                for (std::size_t i = 0; i < 4; ++i)
                {
                    // Putting the value together by shifts gives the same result on any host byte
                    // order: the bytes 00 00 80 3F become 0x3F800000, which is 1.0 as a float.
                    bits |= static_cast<std::uint32_t>(m_bytes[m_at + i]) << (8 * i);
                }
                m_at += 4;
                T value;
                std::memcpy(&value, &bits, sizeof(value));
                return value;
            }

        private:
            // A view only: the caller's bytes must outlive the reader.
            std::span<const std::uint8_t> m_bytes;
            std::size_t m_at = 0;
        };

        [[noreturn]] void Fail(const std::string& what, const std::string& why)
        {
            throw std::runtime_error(what + ": " + why);
        }

        // Lowers ASCII letters only, whatever the locale: "Hand.MSH" gives ".msh", and a name
        // without an extension gives an empty string.
        std::string LowerExtension(const std::string& file)
        {
            std::string extension = std::filesystem::path(file).extension().string();
            for (char& c : extension)
            {
                c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            }
            return extension;
        }

        //! The bytes that counts of 4-byte values need, in 64 bits: no count can overflow it.
        std::uint64_t Words(std::int32_t count, std::uint64_t perItem)
        {
            // The count must not be negative, since the cast would turn it into a huge number;
            // both callers' header checks come first. The largest count, 2147483647 with 3 values
            // each, needs 25769803764 bytes, too many for 32 bits.
            return static_cast<std::uint64_t>(count) * perItem * 4u;
        }
    } // namespace

    std::shared_ptr<Mesh> ReadMshMesh(std::span<const std::uint8_t> bytes, const std::string& what)
    {
        if (bytes.size() < 16)
        {
            Fail(what, "the .msh file has " + std::to_string(bytes.size()) + " bytes, fewer than its 16-byte header");
        }
        Reader reader(bytes);
        const auto nvert = reader.Next<std::int32_t>();
        const auto nnormal = reader.Next<std::int32_t>();
        const auto ntexcoord = reader.Next<std::int32_t>();
        const auto nface = reader.Next<std::int32_t>();
        // Normals and texture coordinates must be absent or match the vertices one to one, because
        // a face has a single index per corner that looks up all three. Zero faces pass and give a
        // mesh without indices.
        if (nvert < 4 || nnormal < 0 || ntexcoord < 0 || nface < 0 || (nnormal > 0 && nnormal != nvert) ||
            (ntexcoord > 0 && ntexcoord != nvert))
        {
            Fail(what, "invalid sizes in the .msh file (" + std::to_string(nvert) + " vertices, " + std::to_string(nnormal) + " normals, " +
                           std::to_string(ntexcoord) + " texture coordinates, " + std::to_string(nface) + " faces)");
        }
        // Four vertices and four faces without normals or texture coordinates make 16 + 48 + 48 =
        // 112 bytes. The size must match exactly, so trailing bytes are refused too, and the
        // arrays allocated below cannot outgrow what the data backs.
        const std::uint64_t expected = 16u + Words(nvert, 3) + Words(nnormal, 3) + Words(ntexcoord, 2) + Words(nface, 3);
        if (expected != bytes.size())
        {
            Fail(what, "the .msh file has " + std::to_string(bytes.size()) + " bytes, its header asks for " + std::to_string(expected));
        }
        std::vector<std::array<float, 3>> vertices(static_cast<std::size_t>(nvert));
        for (auto& v : vertices)
        {
            // A braced list is evaluated left to right, so x, y and z are read in file order;
            // function arguments would not promise that.
            v = { reader.Next<float>(), reader.Next<float>(), reader.Next<float>() };
            if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
            {
                Fail(what, "a vertex of the .msh file is not a finite point");
            }
        }
        // Normals and texture coordinates go into the stage as they are, like the points: one that is no finite
        // number would make a stage that other readers refuse.
        std::vector<std::array<float, 3>> normals(static_cast<std::size_t>(nnormal));
        for (auto& n : normals)
        {
            n = { reader.Next<float>(), reader.Next<float>(), reader.Next<float>() };
            if (!std::isfinite(n[0]) || !std::isfinite(n[1]) || !std::isfinite(n[2]))
            {
                Fail(what, "a normal of the .msh file is not a finite vector");
            }
        }
        std::vector<std::array<float, 2>> texcoords(static_cast<std::size_t>(ntexcoord));
        for (auto& t : texcoords)
        {
            t = { reader.Next<float>(), reader.Next<float>() };
            if (!std::isfinite(t[0]) || !std::isfinite(t[1]))
            {
                Fail(what, "a texture coordinate of the .msh file is not a finite number");
            }
        }
        auto mesh = std::make_shared<Mesh>();
        mesh->indices.reserve(static_cast<std::size_t>(nface) * 3u);
        for (std::int32_t face = 0; face < nface; ++face)
        {
            for (int corner = 0; corner < 3; ++corner)
            {
                const auto index = reader.Next<std::int32_t>();
                // This one check also covers the normal and texture coordinate lookups below, as
                // those arrays are either empty or nvert long.
                if (index < 0 || index >= nvert)
                {
                    Fail(what, "face " + std::to_string(face) + " of the .msh file names vertex " + std::to_string(index) + " of " +
                                   std::to_string(nvert));
                }
                mesh->indices.push_back(static_cast<std::uint32_t>(index));
                // The mesh keeps normals and texture coordinates per face corner.
                if (!normals.empty())
                {
                    mesh->normals.push_back(normals[static_cast<std::size_t>(index)]);
                }
                if (!texcoords.empty())
                {
                    mesh->uvs.push_back(texcoords[static_cast<std::size_t>(index)]);
                }
            }
        }
        // Moved only now that the faces are read; their index check needs nvert alone.
        mesh->vertices = std::move(vertices);
        return mesh;
    }

    BinaryHField ReadBinHField(std::span<const std::uint8_t> bytes, const std::string& what)
    {
        if (bytes.size() < 8)
        {
            Fail(what, "the .bin file has " + std::to_string(bytes.size()) + " bytes, fewer than its 8-byte header");
        }
        Reader reader(bytes);
        BinaryHField field;
        field.nrow = reader.Next<std::int32_t>();
        field.ncol = reader.Next<std::int32_t>();
        if (field.nrow <= 0 || field.ncol <= 0)
        {
            Fail(what, "non-positive height field dimensions " + std::to_string(field.nrow) + " x " + std::to_string(field.ncol) +
                           " in the .bin file");
        }
        // Both factors are positive and below 2^31, so the product, times 4 and plus the 8 header
        // bytes, still fits in 64 bits. A 2 x 3 field asks for 8 + 24 = 32 bytes.
        const std::uint64_t samples = static_cast<std::uint64_t>(field.nrow) * static_cast<std::uint64_t>(field.ncol);
        const std::uint64_t expected = 8u + samples * 4u;
        if (expected != bytes.size())
        {
            Fail(what, "the .bin file has " + std::to_string(bytes.size()) + " bytes, its " + std::to_string(field.nrow) + " x " +
                           std::to_string(field.ncol) + " heights ask for " + std::to_string(expected));
        }
        std::vector<float> heights(static_cast<std::size_t>(samples));
        for (float& h : heights)
        {
            h = reader.Next<float>();
            if (!std::isfinite(h))
            {
                Fail(what, "a height in the .bin file is not a finite number");
            }
        }
        // The file's first row lies at -y; the record's first row, as an image's, at +y.
        const auto ncol = static_cast<std::size_t>(field.ncol);
        field.elevation.reserve(heights.size());
        // Copies whole rows from last to first, keeping the order within a row: 2 x 3 heights 1 2
        // 3 4 5 6 come out as 4 5 6 1 2 3. The decrement sits in the condition because an unsigned
        // row never drops below 0.
        for (std::size_t row = static_cast<std::size_t>(field.nrow); row-- > 0;)
        {
            field.elevation.insert(field.elevation.end(), heights.begin() + static_cast<std::ptrdiff_t>(row * ncol),
                                   heights.begin() + static_cast<std::ptrdiff_t>((row + 1) * ncol));
        }
        return field;
    }

    bool isBinaryMeshFile(const std::string& file)
    {
        // Goes by the name alone; the contents are checked when the file is decoded.
        return LowerExtension(file) == ".msh";
    }

    bool isBinaryHFieldFile(const std::string& file)
    {
        return LowerExtension(file) == ".bin";
    }

    std::vector<std::uint8_t> ReadBinaryFile(const std::filesystem::path& path)
    {
        std::string bytes;
        switch (ReadRegularFile(path, bytes))
        {
        // A path that is no regular file throws MJCFError with its own reason, while a failed open
        // throws a plain runtime_error.
        case FileOpenStatus::NotRegular:
            throw MJCFError(path.string(), 0, NotRegularFileReason(path));
        case FileOpenStatus::OpenFailed:
            throw std::runtime_error(path.string() + ": cannot be read");
        case FileOpenStatus::Opened:
            break;
        }
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
} // namespace mujoco
