/*
 * Copies three parts of an MJCF document into model structs: the simulation options, the keyframes
 * and the sensors. The functions that take a section pointer return without touching their output
 * when the section is absent. LoadKeyframes and LoadSensors otherwise hand each child to a
 * one-element helper that appends to the caller's vector, so document order is kept. Only the
 * options are checked for values the stage cannot hold, and those throw MJCFError.
 */
#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>

#include <tinyxml2.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace mujoco
{
    void LoadOption(const tinyxml2::XMLElement* element, MJCFOption& option)
    {
        if (element == nullptr)
        {
            return;
        }
        readFloatAttribute(element, "density", option.density);
        readFloatAttribute(element, "viscosity", option.viscosity);
        readFloatAttribute(element, "timestep", option.timestep);
        if (readFloatsAttribute(element, "gravity", option.gravity))
        {
            // The stage holds the gravity as a direction and a float magnitude.
            const double magnitude = std::hypot(static_cast<double>(option.gravity[0]), static_cast<double>(option.gravity[1]),
                                                static_cast<double>(option.gravity[2]));
            // Three finite floats can still have a magnitude no float holds: (3e38, 3e38, 0) gives
            // about 4.24e38, above the limit of about 3.40e38. It is worked out in double so that
            // it does not overflow before it is compared.
            if (magnitude > static_cast<double>(std::numeric_limits<float>::max()))
            {
                throw MJCFError(element, "the gravity's magnitude is out of float range");
            }
        }
        readStringAttribute(element, "integrator", option.integrator);
        for (const tinyxml2::XMLElement* flag = element->FirstChildElement("flag"); flag != nullptr; flag = flag->NextSiblingElement("flag"))
        {
            if (const char* gravity = flag->Attribute("gravity"); gravity != nullptr)
            {
                // Any value but the exact text "disable" turns gravity on, and a flag without the
                // attribute leaves the setting alone; with several flags, the last one that has
                // the attribute decides.
                option.gravityOn = std::string_view(gravity) != "disable";
            }
            // The stage's collision shapes collide; it has no switch that turns
            // every contact off, so the model would move as it does not.
            for (const char* name : { "contact", "constraint" })
            {
                if (const char* value = flag->Attribute(name); value != nullptr && std::string_view(value) == "disable")
                {
                    throw MJCFError(flag, std::string(name) + " is disabled, which the stage cannot hold: its collision shapes always collide");
                }
            }
        }
    }

    void LoadKeyframe(const tinyxml2::XMLElement& key, std::vector<MJCFKeyframe>& keyframes)
    {
        // The reference points into the vector, so nothing may be added to keyframes until this
        // entry is filled. Lists such as qpos stay text, and their lengths are not checked here.
        MJCFKeyframe& keyframe = keyframes.emplace_back();
        readStringAttribute(&key, "name", keyframe.name);
        readFloatAttribute(&key, "time", keyframe.time);
        readStringAttribute(&key, "qpos", keyframe.qpos);
        readStringAttribute(&key, "qvel", keyframe.qvel);
        readStringAttribute(&key, "act", keyframe.act);
        readStringAttribute(&key, "ctrl", keyframe.ctrl);
        readStringAttribute(&key, "mpos", keyframe.mpos);
        readStringAttribute(&key, "mquat", keyframe.mquat);
    }

    void LoadKeyframes(const tinyxml2::XMLElement* element, std::vector<MJCFKeyframe>& keyframes)
    {
        if (element == nullptr)
        {
            return;
        }
        for (const tinyxml2::XMLElement* key = element->FirstChildElement("key"); key != nullptr; key = key->NextSiblingElement("key"))
        {
            LoadKeyframe(*key, keyframes);
        }
    }

    void LoadSensor(const tinyxml2::XMLElement& child, std::vector<MJCFSensor>& sensors)
    {
        MJCFSensor sensor;
        for (const tinyxml2::XMLAttribute* attribute = child.FirstAttribute(); attribute != nullptr; attribute = attribute->Next())
        {
            sensor[attribute->Name()] = attribute->Value();
        }
        // Set after the attributes are copied, so the tag name wins over an attribute that is
        // itself called sensorType.
        sensor["sensorType"] = child.Name();
        for (const tinyxml2::XMLElement* config = child.FirstChildElement("config"); config != nullptr; config = config->NextSiblingElement("config"))
        {
            const char* key = config->Attribute("key");
            const char* value = config->Attribute("value");
            if (key != nullptr && value != nullptr)
            {
                // The prefix keeps these keys apart from the attributes: the key "name" lands in
                // "config:name" and leaves the sensor's own name as it was.
                sensor[std::string("config:") + key] = value;
            }
        }
        sensors.push_back(std::move(sensor));
    }

    void LoadSensors(const tinyxml2::XMLElement* element, std::vector<MJCFSensor>& sensors)
    {
        if (element == nullptr)
        {
            return;
        }
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        {
            LoadSensor(*child, sensors);
        }
    }
} // namespace mujoco
