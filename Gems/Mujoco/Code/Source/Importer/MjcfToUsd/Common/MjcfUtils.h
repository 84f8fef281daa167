#pragma once
// Shared routines of the MJCF reader and the USD writers: the keyword
// tables, the rule that turns MJCF names into prim names, the fromto rule of
// geoms, the principal axes of a full inertia and the files a model names.
// Attributes are read by MjcfAttributes.h (numbers, text and booleans) and
// MjcfOrientation.h (orientations).

#include <Importer/MjcfToUsd/Common/MjcfAttributes.h>
#include <Importer/MjcfToUsd/Common/MjcfMath.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tinyxml2
{
    class XMLElement;
}

namespace mujoco
{
    struct MJCFGeom;

    //! One keyword of an MJCF attribute or tag and the code it stands for.
    struct NamedCode
    {
        std::string_view text;
        std::int32_t code;
    };
    //! The code of the keyword, or fallback when the table does not hold it.
    std::int32_t codeByName(std::span<const NamedCode> table, std::string_view text, std::int32_t fallback);

    //! ASCII letters, digits and "_" stay, a character outside ASCII becomes
    //! "_u" and its code point (encodeNonAsciiCharacter), every other byte "_";
    //! a leading digit gains a "_" in front; an empty name takes "_" and the
    //! next number of its thread's counter, which each model restarts.
    std::string makeValidUsdName(const std::string& name);
    //! Numbers the empty names that follow from 0 again: called as a model's
    //! reading begins, so that its stage does not depend on the models before it.
    void restartEmptyNameNumbers();
    //! Rewrites the value under the key with makeValidUsdName, when present.
    void makeValidUsdNameInMap(std::map<std::string, std::string>& attributes, const std::string& key);

    //! Places the geom on the segment of its fromto and sizes it by its type.
    void applyFromTo(MJCFGeom& geom);
    //! Principal moments of a symmetric matrix; quat receives the principal axes,
    //! so M = R(quat) diag(moments) R(quat)^T.
    Vec3 diagonalizeInertia(const std::array<std::array<float, 3>, 3>& matrix, Quat& quat);

    //! The pieces of the text between runs of space, tab, carriage return and
    //! line feed, after trimming them from both ends; text of separators only
    //! gives one empty piece.
    std::vector<std::string> splitNumberList(const std::string& text);

    //! A file named in the model, as MuJoCo finds it: a name with a root
    //! directory as it stands, any other below the directory (the compiler's
    //! asset, mesh or texture folder), which itself lies below the model file's
    //! folder unless it has a root directory of its own; lexically normal.
    //! modelFilePath is the model file's path, or its folder followed by a
    //! separator (as MJCFModel::baseDir holds it).
    std::filesystem::path resolveModelFilePath(const std::filesystem::path& modelFilePath, const std::string& directory, const std::string& file);

    //! True when the path, with symbolic links and ".." resolved, lies in the folder's tree.
    //! Names in a model come from users: a file the import writes under such a
    //! name must not land outside the folder it writes into.
    bool isPathInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);
    //! Throws MJCFError for the element, naming the kind and the file, unless the path
    //! lies in the model folder's tree or (when not empty) the asset folder's tree.
    void requirePathInsideModel(const tinyxml2::XMLElement* element, const std::string& kind, const std::string& file,
                                const std::filesystem::path& path, const std::filesystem::path& modelFolder,
                                const std::filesystem::path& assetFolder);
} // namespace mujoco
