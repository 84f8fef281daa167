/*
 * Fills one default class from its MJCF default element, then recurses into the nested default
 * elements. The parent's records are complete before a child copies them, so a child class
 * inherits the values it does not set itself. Records are loaded in place in the shared class map,
 * where element readers later look them up by class name.
 */
#include <Importer/MjcfToUsd/MjcfParser.h>

#include <Importer/MjcfToUsd/MjcfError.h>

#include <tinyxml2.h>

namespace mujoco
{
    namespace
    {
        // The order in which a default element's actuator children are read.
        constexpr const char* ActuatorDefaultTags[] = { "motor", "general", "position", "velocity", "intvelocity",
                                                        "damper", "cylinder", "muscle", "adhesion" };
    } // namespace

    void LoadDefault(const tinyxml2::XMLElement* element, std::string className, MJCFClass& defaultClass, const MJCFCompiler& compiler,
                     MJCFClassMap& classes)
    {
        if (element == nullptr)
        {
            return;
        }
        // Only the first child of each family counts; the readers copy the class's
        // own record before they apply the child's attributes.
        if (const tinyxml2::XMLElement* joint = element->FirstChildElement("joint"))
        {
            LoadJoint(joint, defaultClass.joint, className, compiler, classes, true);
        }
        if (const tinyxml2::XMLElement* geom = element->FirstChildElement("geom"))
        {
            LoadGeom(geom, defaultClass.geom, className, compiler, classes, true, nullptr, std::string());
        }
        if (const tinyxml2::XMLElement* site = element->FirstChildElement("site"))
        {
            // The last argument turns off generated names. A name generated here would be copied
            // to each unnamed site of the class, and they would all share it.
            LoadSite(site, defaultClass.site, className, compiler, classes, true);
        }
        if (const tinyxml2::XMLElement* tendon = element->FirstChildElement("tendon"))
        {
            // A copy for the call, so className still names this class for the readers that
            // follow.
            std::string name = className;
            LoadTendon(tendon, defaultClass.tendon, name, TendonClassDefault, classes);
        }
        if (const tinyxml2::XMLElement* mesh = element->FirstChildElement("mesh"))
        {
            LoadMesh(mesh, defaultClass.mesh, className, classes);
        }
        if (const tinyxml2::XMLElement* equality = element->FirstChildElement("equality"))
        {
            std::string name = className;
            LoadEquality(equality, defaultClass.equality, name, classes);
        }
        for (const char* tag : ActuatorDefaultTags)
        {
            const std::int32_t type = actuatorTypeFromTag(tag);
            // try_emplace keeps a record inherited from the parent class and makes a motor record
            // only for a type not yet present. The load below runs for each tag, with a null
            // element where the tag is absent.
            MJCFActuator& actuator = defaultClass.actuators.try_emplace(type, MJCFActuator{ ActuatorMotor, {} }).first->second;
            std::string name = className;
            LoadActuator(element->FirstChildElement(tag), actuator, name, type, classes);
        }

        for (const tinyxml2::XMLElement* child = element->FirstChildElement("default"); child != nullptr;
             child = child->NextSiblingElement("default"))
        {
            const char* childName = child->Attribute("class");
            if (childName == nullptr)
            {
                throw MJCFError(child, "nested in class '" + className + "' without a class attribute");
            }
            // The map keeps its elements in place, so defaultClass stays valid.
            MJCFClass& childClass = classes[childName];
            if (&childClass != &defaultClass)
            {
                // Must come before the recursive call, whose readers start from this record. A
                // class name used again starts over from its parent here, dropping what the
                // earlier definition stored.
                childClass = defaultClass;
            }
            LoadDefault(child, childName, childClass, compiler, classes);
        }
    }
} // namespace mujoco
