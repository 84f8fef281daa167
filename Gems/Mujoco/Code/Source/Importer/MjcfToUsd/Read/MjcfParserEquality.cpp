/*
 * Reads equality constraints and contact entries from their XML elements into model records. An
 * equality is built in layers, a copy of its class's record first and its own attributes over
 * that, and the same function fills the class's record while defaults are read. A contact takes no
 * class defaults: its attributes go straight into the caller's record.
 */
#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <Importer/MjcfToUsd/Common/MjcfUtils.h>
#include <Importer/MjcfToUsd/Model/MjcfModel.h>
#include <Importer/MjcfToUsd/Read/MjcfReader.h>

#include <tinyxml2.h>

#include <string_view>

namespace mujoco
{
    namespace
    {
        constexpr NamedCode EqualityTags[] = {
            { "connect", EqualityConnect }, { "weld", EqualityWeld }, { "joint", EqualityJoint },
            { "tendon", EqualityTendon },   { "flex", EqualityFlex }, { "distance", EqualityDistance },
        };

        // The names that become prim names of the stage. Joints, bodies and tendons
        // are named as the MJCF says: only the conversion knows the names they got.
        constexpr const char* EqualityReferenceKeys[] = { "name" };
    } // namespace

    void LoadEquality(const tinyxml2::XMLElement* element, MJCFEquality& equality, MJCFReader& reader)
    {
        if (element == nullptr)
        {
            return;
        }
        std::string className = reader.scope().className;
        readStringAttribute(element, "class", className);
        const MJCFEquality& defaults = lookupClass(reader.model().classes, className).equality;
        // While a default is being read, the target can be the class's own record, and there is
        // nothing to copy.
        if (&defaults != &equality)
        {
            equality = defaults;
        }
        // Set after the copy, which would overwrite it. A default's child is tagged "equality",
        // which the table lacks, so a class record gets EqualityOther.
        equality.type = codeByName(EqualityTags, element->Name(), EqualityOther);
        readAttributeMap(element, equality.attributes);
        for (const char* key : EqualityReferenceKeys)
        {
            makeValidUsdNameInMap(equality.attributes, key);
        }
    }

    void LoadContact(const tinyxml2::XMLElement* element, MJCFContactPair& contact, std::int32_t type)
    {
        if (element == nullptr)
        {
            return;
        }
        readStringAttribute(element, "name", contact.name);
        // The two kinds fill separate fields; with another type just the name and the type are
        // stored.
        if (type == ContactExclude)
        {
            readStringAttribute(element, "body1", contact.body1);
            readStringAttribute(element, "body2", contact.body2);
        }
        else if (type == ContactPair)
        {
            readStringAttribute(element, "geom1", contact.geom1);
            readStringAttribute(element, "geom2", contact.geom2);
            readIntAttribute(element, "condim", contact.condim);
        }
        contact.type = type;
    }
} // namespace mujoco
