/*
 * Reads a camera element into its record, laying the element's attributes over a copy of its
 * class's camera. The vertical field of view is settled last: it starts from fovy, but a focal
 * length replaces it once a sensor height is known, which is why resolution and sensorsize are
 * read before the focal lengths. Sizes that are not positive and unknown output words are reported
 * and skipped instead of ending the import, and the earlier values stay.
 */
#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <Importer/MjcfToUsd/Common/MjcfAttributes.h>
#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>
#include <Importer/MjcfToUsd/Model/MjcfModel.h>
#include <Importer/MjcfToUsd/Read/MjcfReader.h>

#include <VqCore/Debug/Report.h>

#include <tinyxml2.h>

#include <cmath>
#include <sstream>
#include <string_view>

namespace mujoco
{
    namespace
    {
        constexpr float Pi = 3.1415927f;
        // Half the height of the 480-pixel image assumed without a resolution.
        constexpr float DefaultHalfHeight = 240.0f;

        constexpr NamedCode CameraModes[] = {
            { "fixed", CameraFixed },           { "track", CameraTrack },
            { "trackcom", CameraTrackCom },     { "targetbody", CameraTargetBody },
            { "targetbodycom", CameraTargetBodyCom },
        };
        // ReadOutput joins these with a bitwise or and takes 0 as "not found", so each code needs
        // bits of its own and none may be 0.
        constexpr NamedCode CameraOutputs[] = {
            { "rgb", CameraOutputRgb },
            { "depth", CameraOutputDepth },
            { "normal", CameraOutputNormal },
            { "segmentation", CameraOutputSegmentation },
        };

        //! Two numbers of which at least one is positive.
        bool ReadFocal(const tinyxml2::XMLElement* element, const char* name, double (&values)[2])
        {
            // One zero is allowed: "0 500" passes and "0 0" does not. The values are meant for use
            // only when this returns true.
            return readAttributeArray(element, name, 2, values) && (values[0] > 0.0 || values[1] > 0.0);
        }

        //! The vertical focal length: the second value when positive, else the first.
        float VerticalFocal(const double (&values)[2])
        {
            // Relies on ReadFocal having succeeded; then the result is positive and can be divided
            // by.
            return static_cast<float>(values[1] > 0.0 ? values[1] : values[0]);
        }

        // The words replace the inherited outputs, they don't add to them: "rgb foo" leaves rgb
        // alone and warns about foo.
        void ReadOutput(const tinyxml2::XMLElement* element, MJCFCamera& camera)
        {
            const char* text = element->Attribute("output");
            if (text == nullptr)
            {
                return;
            }
            std::istringstream words(text);
            std::string word;
            std::int32_t bits = 0;
            bool known = false;
            while (words >> word)
            {
                const std::int32_t bit = codeByName(CameraOutputs, word, 0);
                const bool found = bit != 0;
                bits |= bit;
                VQ_Warning("MjcfParser", found, "Camera '%s' output unknown keyword '%s', ignored.", camera.name.c_str(), word.c_str());
                known = known || found;
            }
            // With no known word, as in an empty attribute, the inherited outputs stay.
            if (known)
            {
                camera.output = bits;
            }
        }
    } // namespace

    void LoadCamera(const tinyxml2::XMLElement* element, MJCFCamera& camera, MJCFReader& reader)
    {
        if (element == nullptr)
        {
            return;
        }
        const MJCFCompiler& compiler = reader.model().compiler;
        // In defaults the record is not overwritten: what the caller put there remains the base
        // for the attributes below.
        if (reader.scope().place != ReadingScope::Place::Defaults)
        {
            std::string className = reader.scope().className;
            readStringAttribute(element, "class", className);
            camera = lookupClass(reader.model().classes, className).camera;
        }
        // Read early because the messages below identify the camera by its name.
        readStringAttribute(element, "name", camera.name);
        readFloatsAttribute(element, "pos", camera.pos);

        // MuJoCo turns a camera by its unit quaternion, whichever form the model
        // gives it in; a default's other form wins over the element's own quat.
        readFrameOrientation(element, compiler, camera.quat, camera.alternativeOrientation);

        std::string mode;
        const bool hasMode = readStringAttribute(element, "mode", mode);
        readIntList(element, "user", camera.user);
        readFloatAttribute(element, "fovy", camera.fovy);
        if (hasMode)
        {
            // An unknown mode falls back on the inherited one, without a message.
            camera.mode = codeByName(CameraModes, mode, camera.mode);
        }
        readStringAttribute(element, "target", camera.target);

        if (double resolution[2]; readAttributeArray(element, "resolution", 2, resolution))
        {
            // Outside the int32 range the truncation has no value; such sizes count as not positive.
            const auto truncate = [](double value) {
                return std::isfinite(value) && std::fabs(value) < 2147483648.0 ? static_cast<std::int32_t>(value) : std::int32_t{ 0 };
            };
            // Fractions are cut towards zero: "640.9 480" gives 640 by 480, while "0.5 480" gives
            // a width of 0 and is refused.
            const std::int32_t width = truncate(resolution[0]);
            const std::int32_t height = truncate(resolution[1]);
            // Width and height are stored together or not at all, so a bad pair can't mix with an
            // inherited one.
            if (width > 0 && height > 0)
            {
                camera.width = width;
                camera.height = height;
            }
            else
            {
                VQ_Error("MjcfParser", false, "Camera '%s' resolution must be positive integers (got %d %d), using default.", camera.name.c_str(),
                         width, height);
            }
        }

        ReadOutput(element, camera);

        if (double sensorSize[2]; readAttributeArray(element, "sensorsize", 2, sensorSize))
        {
            if (sensorSize[0] > 0.0 && sensorSize[1] > 0.0)
            {
                // Only the height is kept, as the field of view worked out below is the vertical
                // one.
                camera.sensorHeight = static_cast<float>(sensorSize[1]);
            }
            else
            {
                VQ_Error("MjcfParser", false, "Camera '%s' sensorsize must be positive (got %s %s), ignored.", camera.name.c_str(),
                         formatFixed(sensorSize[0]).c_str(), formatFixed(sensorSize[1]).c_str());
            }
        }

        double focalPixel[2] = {};
        double focal[2] = {};
        const bool hasFocalPixel = ReadFocal(element, "focalpixel", focalPixel);
        const bool hasFocal = ReadFocal(element, "focal", focal);
        // The sensor height may also come from the class. It is required even for focalpixel,
        // whose formula uses only the image height.
        if ((hasFocalPixel || hasFocal) && !camera.sensorHeight.has_value())
        {
            VQ_Error("MjcfParser", false, "Camera '%s' focal/focalpixel require sensorsize, using default fovy=%s.", camera.name.c_str(),
                     formatFixed(static_cast<double>(camera.fovy), 1).c_str());
        }
        else if (hasFocalPixel)
        {
            // With a height of 480 and a vertical focal length of 240 pixels, the half height over
            // the focal length is 1, its arctangent 45 degrees, and fovy 90. This form wins when
            // both focal attributes are given.
            const float halfHeight = camera.height.has_value() ? static_cast<float>(*camera.height) * 0.5f : DefaultHalfHeight;
            camera.fovy = 2.0f * std::atan(halfHeight / VerticalFocal(focalPixel)) * 180.0f / Pi;
        }
        else if (hasFocal)
        {
            // The sensor height is present here, since the first branch takes the case without it.
            // Height and focal length must share a unit, which then cancels out: 0.02 and 0.01
            // give 90 degrees.
            camera.fovy = 2.0f * std::atan(*camera.sensorHeight * 0.5f / VerticalFocal(focal)) * 180.0f / Pi;
        }

        if (camera.fovy <= 0.0f || camera.fovy > 180.0f)
        {
            // Only values outside the range get here, so those below 0.1 are zero or negative: -5
            // becomes 0.1 and 200 becomes 180, while 0.05 is in range and stays.
            const float clamped = camera.fovy < 0.1f ? 0.1f : 180.0f;
            VQ_Warning("MjcfParser", false, "Camera '%s' fovy (%s) out of range (0, 180], clamped to %s.", camera.name.c_str(),
                       formatFixed(static_cast<double>(camera.fovy)).c_str(), formatFixed(static_cast<double>(clamped)).c_str());
            // Assigned after the warning, which still has to show the value that was refused.
            camera.fovy = clamped;
        }
    }
} // namespace mujoco
