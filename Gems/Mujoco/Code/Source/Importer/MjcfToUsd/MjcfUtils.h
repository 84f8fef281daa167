#pragma once
// Shared routines of the MJCF reader and the USD writers: the rule that turns
// MJCF names into prim names, the boolean and orientation attributes every
// reader with a frame uses, the fromto rule of geoms and the principal axes of
// a full inertia. A missing attribute never changes its target; numbers that
// do not scan leave the previous values.

#include <Importer/MjcfToUsd/MjcfMath.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tinyxml2
{
    class XMLElement;
}

namespace mujoco
{
    struct MJCFGeom;

    //! Letters, digits and "_" stay, every other byte becomes "_", a leading
    //! digit gains a "_" in front; an empty name takes "_" and the next value
    //! of a process-wide counter that is never reset.
    std::string makeValidUsdName(const std::string& name);
    //! Rewrites the value under the key with makeValidUsdName, when present.
    void makeValidUsdNameInMap(std::map<std::string, std::string>& attributes, const std::string& key);

    //! "true"/"1" and "false"/"0", compared exactly; other text changes nothing.
    void readBoolAttribute(const tinyxml2::XMLElement* element, const char* name, bool& value);
    //! Rotations about the moving axes in the order of the sequence.
    void readEulerAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat, const std::string& eulerseq, bool radians);
    //! The shortest rotation from +Z onto the attribute's direction.
    void readZAxisAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat);
    //! Places the geom on the segment of its fromto and sizes it by its type.
    void applyFromTo(MJCFGeom& geom);
    //! Principal moments of a symmetric matrix; quat receives the principal axes,
    //! so M = R(quat) diag(moments) R(quat)^T.
    Vec3 diagonalizeInertia(const std::array<std::array<float, 3>, 3>& matrix, Quat& quat);

    //! Scans up to count numbers of the attribute with "%f %f ..." into values;
    //! the values not scanned keep what they held. False when the attribute is absent.
    bool readFloatsAttribute(const tinyxml2::XMLElement* element, const char* name, float* values, std::size_t count);
    template<std::size_t N>
    bool readFloatsAttribute(const tinyxml2::XMLElement* element, const char* name, std::array<float, N>& values)
    {
        return readFloatsAttribute(element, name, values.data(), N);
    }
    bool readFloatAttribute(const tinyxml2::XMLElement* element, const char* name, float& value);
    bool readIntAttribute(const tinyxml2::XMLElement* element, const char* name, std::int32_t& value);
    bool readStringAttribute(const tinyxml2::XMLElement* element, const char* name, std::string& value);
    //! An MJCF quaternion (w x y z) stored x y z w and normalised; zero length gives the identity.
    bool readQuatAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat);
    //! axis x y z and angle (degrees unless radians); the axis is normalised.
    bool readAxisAngleAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat, bool radians,
                                std::array<float, 4>* asWritten = nullptr);

    //! The pieces of the text between runs of space, tab, carriage return and
    //! line feed, after trimming them from both ends; text of separators only
    //! gives one empty piece.
    std::vector<std::string> splitNumberList(const std::string& text);

    //! True when the path, with symbolic links and ".." resolved, lies in the folder's tree.
    //! Model files come from users: a file they name must not reach outside the model.
    bool isPathInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);
} // namespace mujoco
