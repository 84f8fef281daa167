#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>
#include <Importer/MjcfToUsd/Model/MjcfModel.h>
#include <Importer/MjcfToUsd/Read/MjcfReader.h>

#include <tinyxml2.h>

#include <string_view>

namespace mujoco
{
    namespace
    {
        constexpr NamedCode ActuatorTags[] = {
            { "motor", ActuatorMotor },     { "position", ActuatorPosition }, { "velocity", ActuatorVelocity },
            { "general", ActuatorGeneral }, { "intvelocity", ActuatorIntVelocity }, { "damper", ActuatorDamper },
            { "cylinder", ActuatorCylinder }, { "muscle", ActuatorMuscle }, { "adhesion", ActuatorAdhesion },
        };

        // The names that become prim names of the stage. Joints, bodies, sites and
        // tendons are named as the MJCF says: only the conversion knows the names they got.
        constexpr const char* ActuatorReferenceKeys[] = { "name" };
    } // namespace

    std::int32_t actuatorTypeFromTag(const char* tag)
    {
        return tag == nullptr ? ActuatorNone : codeByName(ActuatorTags, tag, ActuatorNone);
    }

    void readAttributeMap(const tinyxml2::XMLElement* element, MJCFAttributeMap& attributes, const char* skipped)
    {
        for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute != nullptr; attribute = attribute->Next())
        {
            if (skipped != nullptr && std::string_view(attribute->Name()) == skipped)
            {
                continue;
            }
            attributes[attribute->Name()] = attribute->Value();
        }
    }

    bool givesGainBiasAndDynamics(const tinyxml2::XMLElement* element)
    {
        for (const char* name : { "dyntype", "dynprm", "gaintype", "gainprm", "biastype", "biasprm" })
        {
            if (element->Attribute(name) == nullptr)
            {
                return false;
            }
        }
        return true;
    }

    void LoadActuator(const tinyxml2::XMLElement* element, MJCFActuator& actuator, MJCFReader& reader)
    {
        if (element == nullptr)
        {
            return;
        }
        const std::int32_t type = actuatorTypeFromTag(element->Name());
        // The class only chooses the defaults; it is not one of the actuator's attributes.
        std::string className = reader.scope().className;
        readStringAttribute(element, "class", className);
        MJCFClass& actuatorClass = lookupClass(reader.model().classes, className);
        if (type == ActuatorGeneral && reader.scope().place != ReadingScope::Place::Defaults && !actuatorClass.generalShapedBy.empty() &&
            !givesGainBiasAndDynamics(element))
        {
            // The stage keeps attributes as written, so the shortcut's gain and
            // bias would be lost and the actuator would drive with gain 1.
            throw MJCFError(element, "its class '" + className + "' holds a default of the shortcut " + actuatorClass.generalShapedBy +
                                         ", whose gain, bias and dynamics a general actuator takes; give it its own dyntype, "
                                         "dynprm, gaintype, gainprm, biastype and biasprm");
        }
        const MJCFActuator& defaults = actuatorClass.actuators.try_emplace(type, MJCFActuator{ ActuatorMotor, {} }).first->second;
        if (&defaults != &actuator)
        {
            actuator = defaults;
        }
        actuator.type = type;
        readAttributeMap(element, actuator.attributes, "class");
        for (const char* key : ActuatorReferenceKeys)
        {
            makeValidUsdNameInMap(actuator.attributes, key);
        }
    }
} // namespace mujoco
