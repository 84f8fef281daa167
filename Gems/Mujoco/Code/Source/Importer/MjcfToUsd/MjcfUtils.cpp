/*
 * Turns what an MJCF file says into the values the importer works with: prim names, quaternions,
 * geom frames, number pieces and file paths. The orientation readers share one pattern: numbers
 * come in through readFloatsAttribute, and a missing attribute leaves the caller's quaternion
 * alone. applyFromTo gets its orientation from rotationFromZ. resolveModelFilePath only joins and
 * tidies a path; whether the result may be used is a separate question, answered by
 * requirePathInsideModel through isPathInsideFolder. The counter for empty names is the only state
 * kept between calls.
 */
#include <Importer/MjcfToUsd/MjcfUtils.h>

#include <Importer/MjcfToUsd/MjcfError.h>
#include <Importer/MjcfToUsd/MjcfGeom.h>
#include <Importer/MjcfToUsd/MjcfPrimNames.h>

#include <tinyxml2.h>

#include <atomic>
#include <cmath>
#include <iostream>

namespace mujoco
{
    namespace
    {
        constexpr float Pi = 3.1415927f;

        // Never reset: prim names made from empty names stay distinct across
        // the models of one run.
        std::atomic<std::int32_t> s_emptyNameCounter{ 0 };

        // Spelled out instead of std::isalnum, whose answer depends on the current locale.
        bool IsAsciiAlnum(unsigned char c)
        {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        }
    } // namespace

    // Scans in table order with an exact, case-sensitive comparison, so the first of two equal
    // entries wins and unknown text gives the fallback.
    std::int32_t codeByName(std::span<const NamedCode> table, std::string_view text, std::int32_t fallback)
    {
        for (const NamedCode& entry : table)
        {
            if (entry.text == text)
            {
                return entry.code;
            }
        }
        return fallback;
    }

    // Works byte by byte for ASCII: "2nd-link" becomes "_2nd_link". Different names can meet in
    // one result, as "a-b" and "a.b" both give "a_b".
    std::string makeValidUsdName(const std::string& name)
    {
        if (name.empty())
        {
            // fetch_add returns the value before the increment, so the first empty name is "_0";
            // being atomic, it gives concurrent callers different numbers.
            return "_" + std::to_string(s_emptyNameCounter.fetch_add(1));
        }
        std::string result;
        result.reserve(name.size() + 1);
        if (name[0] >= '0' && name[0] <= '9')
        {
            result += '_';
        }
        for (std::size_t at = 0; at < name.size();)
        {
            const char c = name[at];
            // The cast matters where char is signed: such bytes would be negative there and never
            // reach 0x80.
            if (static_cast<unsigned char>(c) >= 0x80)
            {
                // Names in other scripts stay apart: each character keeps its code point.
                std::size_t length = 1;
                result += encodeNonAsciiCharacter(name, at, length);
                // The loop moves on by length here, so it has to be at least 1 for the loop to
                // end.
                at += length;
                continue;
            }
            result += (c == '_' || IsAsciiAlnum(static_cast<unsigned char>(c))) ? c : '_';
            ++at;
        }
        return result;
    }

    // Looks the key up with find, so a missing key is not inserted. A key that is present with an
    // empty value does get a numbered name.
    void makeValidUsdNameInMap(std::map<std::string, std::string>& attributes, const std::string& key)
    {
        const auto found = attributes.find(key);
        if (found != attributes.end())
        {
            found->second = makeValidUsdName(found->second);
        }
    }

    bool readQuatAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat)
    {
        // Numbers not given keep the components the quaternion had.
        std::array<float, 4> wxyz{ quat.w, quat.x, quat.y, quat.z };
        if (!readFloatsAttribute(element, name, wxyz))
        {
            return false;
        }
        // MJCF writes w first while Quat holds x, y, z, w, hence the shifted indices: "0 1 0 0"
        // becomes x = 1, w = 0, half a turn about X.
        quat = QuatNormalized(Quat{ wxyz[1], wxyz[2], wxyz[3], wxyz[0] });
        return true;
    }

    // Builds (axis * sin(angle/2), cos(angle/2)). With degrees, "0 0 2 90" has length 2, so the
    // axis becomes (0, 0, 1), and the result is about (0, 0, 0.7071, 0.7071), a quarter turn about
    // Z.
    bool readAxisAngleAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat, bool radians,
                                std::array<float, 4>* asWritten)
    {
        // Starts from zeros and not from quat, so a number left out counts as 0 and does not
        // continue the previous orientation.
        std::array<float, 4> values{};
        if (!readFloatsAttribute(element, name, values))
        {
            return false;
        }
        // Copied before the axis is normalised and the angle converted, so the caller sees the
        // attribute's own numbers and unit.
        if (asWritten != nullptr)
        {
            *asWritten = values;
        }
        const float length = std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
        float angle = values[3];
        if (!radians)
        {
            angle = angle * Pi / 180.0f;
        }
        const float s = std::sin(angle / 2.0f);
        quat = Quat{ values[0] / length * s, values[1] / length * s, values[2] / length * s, std::cos(angle / 2.0f) };
        return true;
    }

    // Multiplies up to three single-axis turns, one per letter of eulerseq. Once the attribute is
    // present quat is replaced, not combined with its old value; a sequence without a usable
    // letter gives the identity.
    void readEulerAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat, const std::string& eulerseq, bool radians)
    {
        // Angles not given are 0.
        std::array<float, 3> angles{};
        if (!readFloatsAttribute(element, name, angles))
        {
            return;
        }
        if (!radians)
        {
            for (float& angle : angles)
            {
                angle = angle * Pi / 180.0f;
            }
        }
        // A lower-case letter turns about the axes as the turns so far have moved
        // them (the turn multiplies on the right), an upper-case one about the
        // fixed axes (on the left). The factors are put in the order of the
        // product first and multiplied from the right, so that a sequence of
        // lower-case letters is computed as it always was.
        std::array<Quat, 3> factors{};
        // first equal to factors.size() means that no turn has been stored yet. From then on the
        // turns occupy factors[first] up to, but not including, factors[last].
        std::size_t first = factors.size();
        std::size_t last = first;
        // Only three angles exist: later letters of a longer sequence add no turn.
        const std::size_t letters = eulerseq.size() < angles.size() ? eulerseq.size() : angles.size();
        for (std::size_t k = 0; k < letters; ++k)
        {
            // Angles pair with letters by position, so an unknown letter still uses up its angle:
            // in "x?z" the z turn takes the third number.
            const float half = angles[k] * 0.5f;
            const float s = std::sin(half);
            Quat step{ 0.0f, 0.0f, 0.0f, std::cos(half) };
            switch (eulerseq[k])
            {
            case 'x': case 'X': step.x = s; break;
            case 'y': case 'Y': step.y = s; break;
            case 'z': case 'Z': step.z = s; break;
            default:
                // An unknown letter adds no turn, which keeps the result a unit quaternion.
                std::cout << "The MJCF importer currently only supports euler sequences consisting of {x, y, z}" << std::endl;
                continue;
            }
            const bool fixedAxes = eulerseq[k] >= 'X' && eulerseq[k] <= 'Z';
            if (first == factors.size())
            {
                // The first turn is the same about fixed and moving axes.
                first = 0;
                last = 1;
                factors[0] = step;
            }
            else if (fixedAxes)
            {
                // Shifts the stored turns one place right, starting at the end so that none is
                // overwritten, and frees the front. "XYZ" grows as X, then Y X, then Z Y X, while
                // "xyz" stays x y z; the mixed "xYz" ends as Y x z.
                for (std::size_t i = last; i > first; --i)
                {
                    factors[i] = factors[i - 1];
                }
                factors[first] = step;
                ++last;
            }
            else
            {
                factors[last++] = step;
            }
        }
        Quat result;
        // Runs from the last factor down to the first, giving f0 * (f1 * (f2 * identity)). With no
        // turn stored, last equals first and the body is skipped.
        for (std::size_t k = last; k-- > first && first < factors.size();)
        {
            result = QuatMultiply(factors[k], result);
        }
        quat = result;
    }

    // Turns about the axis at right angles to both +Z and the wanted direction, by the angle
    // between them. For "0 1 0" the axis is (-1, 0, 0) and the angle 90 degrees, giving about
    // (-0.7071, 0, 0, 0.7071).
    void readZAxisAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat)
    {
        Vec3 v{};
        if (!readFloatsAttribute(element, name, v))
        {
            return;
        }
        const float length = Length(v);
        if (!(length > 0.0f))
        {
            // A zero vector has no direction: the orientation stays as it was.
            return;
        }
        const Vec3 n{ v[0] / length, v[1] / length, v[2] / length };
        // This is the cross product of +Z and n. Its length is the sine of the angle between them,
        // so it vanishes when they are parallel and has to be tested before the division below.
        Vec3 axis{ -n[1], n[0], 0.0f };
        const float axisLength = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1]);
        if (static_cast<double>(axisLength) < 1e-5)
        {
            // Parallel to Z. Opposite to +Z the turn is half a turn about X, which
            // does take +Z onto -Z (a turn about Z would not).
            axis = n[2] < 0.0f ? Vec3{ 1.0f, 0.0f, 0.0f } : Vec3{ 0.0f, 0.0f, 1.0f };
        }
        else
        {
            axis = Vec3{ axis[0] / axisLength, axis[1] / axisLength, 0.0f };
        }
        // Rounding can leave n[2] slightly beyond 1 or -1, where acos would return NaN.
        const float cosine = n[2] > 1.0f ? 1.0f : (n[2] < -1.0f ? -1.0f : n[2]);
        const float angle = std::acos(cosine);
        const float s = std::sin(angle / 2.0f);
        quat = Quat{ axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2.0f) };
    }

    // Reaches the shortest rotation without trigonometry, from the cross product of +Z with u and
    // the half-angle identity w = sqrt((1 + u.z) / 2). For +X, s is 1.4142 and the result (0,
    // 0.7071, 0, 0.7071), a quarter turn about Y.
    Quat rotationFromZ(const Vec3& direction)
    {
        const float length = Length(direction);
        const Vec3 u{ direction[0] / length, direction[1] / length, direction[2] / length };
        if (u[2] > 0.999999f)
        {
            return Quat{};
        }
        // Near -Z the divisor s below goes to 0, so a fixed half turn about Y is returned. Its w
        // is the single-precision cosine of half of pi, not exactly 0. readZAxisAttribute makes
        // its half turn about X instead.
        if (u[2] < -0.999999f)
        {
            return Quat{ 0.0f, -1.0f, 0.0f, -4.371139e-8f };
        }
        const float s = std::sqrt((1.0f + u[2]) * 2.0f);
        return QuatNormalized(Quat{ -u[1] / s, u[0] / s, 0.0f, s / 2.0f });
    }

    // Overwrites pos and quat, and derives size from the segment, so fromto, type and size[0] must
    // be final before the call. A capsule from (0, 0, 0) to (0, 0, 2) gets pos (0, 0, 1), the
    // identity and size[1] = 1, and keeps its radius in size[0].
    void applyFromTo(MJCFGeom& geom)
    {
        const Segment<float> segment = Segment<float>::FromTo(geom.fromto);
        const Vec3 d = segment.Delta();
        const float length = segment.Length();
        geom.pos = segment.Midpoint();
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
        const float halfLength = length / 2.0f;
        switch (geom.type)
        {
        case GeomCapsule:
        case GeomCylinder:
            geom.size[1] = halfLength;
            break;
        case GeomEllipsoid:
        case GeomBox:
            // fromto gives only the length along Z, so the one cross-section size is used for both
            // X and Y.
            geom.size[1] = geom.size[0];
            geom.size[2] = halfLength;
            break;
        // Other types still take the new position and orientation; only their size is left alone.
        default:
            break;
        }
    }

    // The moments and quat belong together: a caller that reorders the moments has to change quat
    // to match.
    Vec3 diagonalizeInertia(const Matrix3& m, Quat& quat)
    {
        return JacobiEigen(m, quat);
    }

    // Trims by index and copies only the pieces: " 1  2 3 " gives "1", "2" and "3". The result is
    // never an empty vector, so a caller may read its first element.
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
        const std::size_t last = text.find_last_not_of(Separators);
        std::size_t start = first;
        while (start <= last)
        {
            std::size_t end = text.find_first_of(Separators, start);
            // The last piece has no separator before the end of the trimmed range, so its end is
            // set just past last.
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

    // Purely lexical: the disk is not consulted and symbolic links stay. For model "/m/robot.xml",
    // directory "meshes" and file "../a.stl" the result is "/m/a.stl". An empty file name gives an
    // empty path.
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
        // When directory is itself absolute, the / operator drops the model's folder and starts
        // from directory.
        return (modelFilePath.parent_path() / directory / named).lexically_normal();
    }

    // Compares whole path elements, not characters, so "/m/robot2/a.stl" is not inside "/m/robot".
    // The folder counts as inside itself, and a path that cannot be resolved counts as outside.
    bool isPathInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder)
    {
        std::error_code error;
        const std::filesystem::path resolvedFolder = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, error), error);
        if (error)
        {
            return false;
        }
        // weakly_canonical resolves the part of the path that exists and tidies the rest
        // lexically, so the file need not exist yet.
        const std::filesystem::path resolvedPath = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
        if (error)
        {
            return false;
        }
        auto p = resolvedPath.begin();
        for (auto f = resolvedFolder.begin(); f != resolvedFolder.end(); ++f, ++p)
        {
            // A folder path that ends in a separator has an empty last element.
            if (f->empty() && std::next(f) == resolvedFolder.end())
            {
                break;
            }
            // A path that runs out of elements before the folder does lies above it. The end test
            // comes first because p must not be read there.
            if (p == resolvedPath.end() || *p != *f)
            {
                return false;
            }
        }
        return true;
    }

    // Returns quietly when the path lies in either folder's tree and throws otherwise. The message
    // quotes the name as given in file, not the resolved path.
    void requirePathInsideModel(const tinyxml2::XMLElement* element, const std::string& kind, const std::string& file,
                                const std::filesystem::path& path, const std::filesystem::path& modelFolder,
                                const std::filesystem::path& assetFolder)
    {
        // An empty assetFolder stands for no such folder and is skipped, not resolved as a path.
        if (isPathInsideFolder(path, modelFolder) || (!assetFolder.empty() && isPathInsideFolder(path, assetFolder)))
        {
            return;
        }
        throw MJCFError(element, kind + " file '" + file + "' lies outside the model's folder and its asset folders");
    }
} // namespace mujoco
