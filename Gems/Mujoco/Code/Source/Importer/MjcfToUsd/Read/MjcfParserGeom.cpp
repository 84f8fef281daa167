/*
 * Builds a geom record in layers: the class's defaults, then the attributes the element gives, and
 * last what depends on them, such as a generated name and the fromto shape. The same function
 * reads a model's geoms and the geom of a default class, and the reading scope tells it which it
 * has. Since defaults are copied at the time of reading, a class must be complete before geoms
 * that use it are read.
 */
#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Model/MjcfModel.h>
#include <Importer/MjcfToUsd/Read/MjcfReader.h>
#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <tinyxml2.h>

#include <iostream>
#include <string_view>

namespace mujoco
{
    namespace
    {
        constexpr NamedCode GeomTypeNames[] = {
            { "box", GeomBox },         { "sphere", GeomSphere }, { "capsule", GeomCapsule }, { "cylinder", GeomCylinder },
            { "ellipsoid", GeomEllipsoid }, { "mesh", GeomMesh },   { "plane", GeomPlane },     { "hfield", GeomHField },
        };
    } // namespace

    void LoadGeom(const tinyxml2::XMLElement* element, MJCFGeom& geom, MJCFReader& reader)
    {
        if (element == nullptr)
        {
            return;
        }
        const ReadingScope& scope = reader.scope();
        const bool namesGeom = scope.NamesElements();
        if (scope.place != ReadingScope::Place::Defaults)
        {
            reader.throwIfStopRequested();
        }
        const MJCFCompiler& compiler = reader.model().compiler;
        // The element's own class wins over the one in scope: in scope "arm", a geom with class
        // "finger" starts from finger's defaults.
        std::string className = scope.className;
        readStringAttribute(element, "class", className);

        // Adds a connector for the enclosing body besides the geom, which is still read in full
        // below.
        if (className == "SPH_MULTI_POINT_CONNECTOR" && namesGeom && !scope.bodyName.empty())
        {
            MJCFSphConnector connector;
            connector.body = scope.bodyName;
            readStringAttribute(element, "mesh", connector.mesh);
            if (const char* user = element->Attribute("user"))
            {
                connector.radius = toFloat(element, "user", user);
            }
            reader.model().sphConnectors.push_back(connector);
        }

        // Replaces the whole record, so it must come before the reads below; whatever the caller
        // had put in the geom is lost.
        geom = lookupClass(reader.model().classes, className).geom;

        readIntAttribute(element, "conaffinity", geom.conaffinity);
        readIntAttribute(element, "condim", geom.condim);
        readIntAttribute(element, "contype", geom.contype);
        readFloatAttribute(element, "margin", geom.margin);
        readFloatsAttribute(element, "friction", geom.friction);
        readStringAttribute(element, "material", geom.material);
        readFloatsAttribute(element, "rgba", geom.rgba);
        readFloatsAttribute(element, "solimp", geom.solimp);
        readFloatsAttribute(element, "solref", geom.solref);
        readIntAttribute(element, "priority", geom.priority);
        if (readFloatsAttribute(element, "fromto", geom.fromto))
        {
            geom.hasFromto = true;
        }
        readFloatsAttribute(element, "size", geom.size);
        readFloatAttribute(element, "fitscale", geom.fitscale);
        readStringAttribute(element, "name", geom.name);
        readFloatsAttribute(element, "pos", geom.pos);

        const MJCFOrientation turn = readFrameOrientation(element, compiler, geom.quat, geom.alternativeOrientation);
        // The stage carries axisangle and zaxis as written; zaxis numbers the list does not reach keep the class's.
        if (turn.Gives(MJCFOrientation::AxisAngle))
        {
            for (std::size_t i = 0; i < geom.axisangle.size(); ++i)
            {
                geom.axisangle[i] = static_cast<float>(turn.axisangle[i]);
            }
        }
        readFloatsAttribute(element, "zaxis", geom.zaxis);

        readFloatAttribute(element, "density", geom.density);
        readStringAttribute(element, "mesh", geom.mesh);
        // The result is kept for the flag below, which is raised but never cleared: a geom without
        // a mass still counts as having one if its class does.
        const bool hasMass = readFloatAttribute(element, "mass", geom.mass);
        readIntAttribute(element, "group", geom.group);
        readStringAttribute(element, "hfield", geom.hfield);

        // The counter moves on only when a name is made: at 4 it gives "_geom_4" and leaves 5. A
        // name inherited from the class also prevents this.
        if (geom.name.empty() && namesGeom)
        {
            geom.name = "_geom_" + std::to_string(unnamedCounters().geoms++);
        }
        if (hasMass)
        {
            geom.hasMass = true;
        }

        // A missing or empty type keeps the class's. An unknown one is reported and stored as
        // GeomUnsupported, and reading goes on.
        if (const char* type = element->Attribute("type"); type != nullptr && *type != '\0')
        {
            geom.type = codeByName(GeomTypeNames, type, GeomUnsupported);
            if (geom.type == GeomUnsupported)
            {
                std::cout << "Geom type " << type << " not yet supported!" << std::endl;
            }
        }

        // Tests the element's own attribute, not the inherited flag: a class's fromto was applied
        // when the class was read and came with the copy. It runs last so that type and size are
        // already settled.
        if (element->Attribute("fromto") != nullptr)
        {
            applyFromTo(geom);
        }
    }
} // namespace mujoco
