/*
 * Turns what a model file says into what the importer can use: keywords into codes, names into
 * prim names, fromto segments into a placed and sized geom, lists into pieces and file names into
 * paths. Most of these functions stand alone; the unnamed-element counter is the only state kept
 * here, one per thread. resolveModelFilePath only builds a path, so whether it stays in an allowed
 * folder is a separate question that requirePathInsideModel answers through isPathInsideFolder.
 */
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Model/MjcfGeom.h>
#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>
#include <Importer/MjcfToUsd/Usd/MjcfPrimNames.h>

#include <tinyxml2.h>

#include <cmath>

namespace mujoco
{
    namespace
    {
        // Restarted for each model, so that a model's stage is the same file
        // whichever models a run imported before it; per thread, as the
        // unnamed elements' numbers are.
        thread_local std::int32_t t_emptyNameCounter = 0;

        bool IsAsciiAlnum(unsigned char c)
        {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        }
    } // namespace

    std::int32_t codeByName(std::span<const NamedCode> table, std::string_view text, std::int32_t fallback)
    {
        // The first match wins, and the comparison is exact, including case.
        for (const NamedCode& entry : table)
        {
            if (entry.text == text)
            {
                return entry.code;
            }
        }
        return fallback;
    }

    std::string makeValidUsdName(const std::string& name)
    {
        if (name.empty())
        {
            // The first empty name after a restart becomes "_0", the next "_1", so the result
            // depends on the order in which elements are named.
            return "_" + std::to_string(t_emptyNameCounter++);
        }
        std::string result;
        result.reserve(name.size() + 1);
        // The digit is kept behind the underscore: "3dof" becomes "_3dof".
        if (name[0] >= '0' && name[0] <= '9')
        {
            result += '_';
        }
        for (std::size_t at = 0; at < name.size();)
        {
            const char c = name[at];
            if (static_cast<unsigned char>(c) >= 0x80)
            {
                // Names in other scripts stay apart: each character keeps its code point.
                std::size_t length = 1;
                result += encodeNonAsciiCharacter(name, at, length);
                at += length;
                continue;
            }
            // Different names can come out alike here ("a-b" and "a.b" both give "a_b"), so a
            // caller that needs distinct names has to see to that itself.
            result += (c == '_' || IsAsciiAlnum(static_cast<unsigned char>(c))) ? c : '_';
            ++at;
        }
        return result;
    }

    void restartEmptyNameNumbers()
    {
        t_emptyNameCounter = 0;
    }

    void makeValidUsdNameInMap(std::map<std::string, std::string>& attributes, const std::string& key)
    {
        const auto found = attributes.find(key);
        if (found != attributes.end())
        {
            found->second = makeValidUsdName(found->second);
        }
    }

    void applyFromTo(MJCFGeom& geom)
    {
        const Segment<float> segment = Segment<float>::FromTo(geom.fromto);
        const Vec3 d = segment.Delta();
        const float length = segment.Length();
        geom.pos = segment.Midpoint();
        // Written as a negated comparison so that a NaN length also takes this branch; "length <=
        // 0" would let it through to the division.
        if (!(length > 0.0f))
        {
            // A segment of no length has no direction: it keeps the identity
            // instead of a quaternion of NaNs.
            geom.quat = Quat{};
        }
        else
        {
            geom.quat = rotationFromZ(Vec3{ d[0] / length, d[1] / length, d[2] / length });
        }
        // The segment lies along the geom's own Z axis, so its half length goes into the size that
        // runs along Z: the second for capsules and cylinders, the third for boxes and ellipsoids.
        // A fromto from 0 0 0 to 0 0 2 gives position 0 0 1 and half length 1. Other types are
        // placed and turned but keep their sizes.
        const float halfLength = length / 2.0f;
        switch (geom.type)
        {
        case GeomCapsule:
        case GeomCylinder:
            geom.size[1] = halfLength;
            break;
        case GeomEllipsoid:
        case GeomBox:
            geom.size[1] = geom.size[0];
            geom.size[2] = halfLength;
            break;
        default:
            break;
        }
    }

    Vec3 diagonalizeInertia(const Matrix3& m, Quat& quat)
    {
        return JacobiEigen(m, quat);
    }

    std::vector<std::string> splitNumberList(const std::string& text)
    {
        constexpr const char* Separators = " \t\r\n";
        std::vector<std::string> pieces;
        const std::size_t first = text.find_first_not_of(Separators);
        if (first == std::string::npos)
        {
            pieces.emplace_back();
            return pieces;
        }
        // last is the final character that is not a separator, so trailing separators give no
        // empty piece. For " 1  2 " first is 1 and last is 4, and the pieces are "1" and "2".
        const std::size_t last = text.find_last_not_of(Separators);
        std::size_t start = first;
        while (start <= last)
        {
            std::size_t end = text.find_first_of(Separators, start);
            if (end == std::string::npos || end > last)
            {
                end = last + 1;
            }
            pieces.push_back(text.substr(start, end - start));
            start = text.find_first_not_of(Separators, end);
            if (start == std::string::npos)
            {
                break;
            }
        }
        return pieces;
    }

    std::filesystem::path resolveModelFilePath(const std::filesystem::path& modelFilePath, const std::string& directory, const std::string& file)
    {
        if (file.empty())
        {
            return {};
        }
        const std::filesystem::path named(file);
        if (named.has_root_directory())
        {
            return named.lexically_normal();
        }
        // The path operator drops what stands to its left when the right side is absolute, which
        // is how a directory with a root of its own replaces the model's folder.
        return (modelFilePath.parent_path() / directory / named).lexically_normal();
    }

    bool isPathInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder)
    {
        std::error_code error;
        // weakly_canonical accepts a path whose last parts do not exist yet, so a file can be
        // checked before it is written. When either path cannot be resolved, the answer is false,
        // as for a path outside.
        const std::filesystem::path resolvedFolder = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, error), error);
        if (error)
        {
            return false;
        }
        const std::filesystem::path resolvedPath = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
        if (error)
        {
            return false;
        }
        auto p = resolvedPath.begin();
        // Whole path elements are compared, not text, so "/a/model2" is not inside "/a/model". The
        // folder itself counts as inside, since the loop ends once the folder's elements are used
        // up.
        for (auto f = resolvedFolder.begin(); f != resolvedFolder.end(); ++f, ++p)
        {
            // A folder path that ends in a separator has an empty last element.
            if (f->empty() && std::next(f) == resolvedFolder.end())
            {
                break;
            }
            if (p == resolvedPath.end() || *p != *f)
            {
                return false;
            }
        }
        return true;
    }

    void requirePathInsideModel(const tinyxml2::XMLElement* element, const std::string& kind, const std::string& file,
                                const std::filesystem::path& path, const std::filesystem::path& modelFolder,
                                const std::filesystem::path& assetFolder)
    {
        // Either folder is enough; an empty asset folder means there is none to test.
        if (isPathInsideFolder(path, modelFolder) || (!assetFolder.empty() && isPathInsideFolder(path, assetFolder)))
        {
            return;
        }
        throw MJCFError(element, kind + " file '" + file + "' lies outside the model's folder and its asset folders");
    }
} // namespace mujoco
