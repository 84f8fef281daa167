/*
 * Reads one site element over a copy of its class's record, both for sites in bodies and for the
 * site record of a default class.
 */
#include <Importer/MjcfToUsd/MjcfParser.h>

#include <Importer/MjcfToUsd/MjcfOrientation.h>
#include <Importer/MjcfToUsd/MjcfUtils.h>

#include <tinyxml2.h>

#include <iostream>
#include <string_view>

namespace mujoco
{
    void LoadSite(const tinyxml2::XMLElement* element, MJCFSite& site, std::string className, const MJCFCompiler& compiler,
                  MJCFClassMap& classes, bool noNameGeneration)
    {
        if (element == nullptr)
        {
            return;
        }
        readStringAttribute(element, "class", className);
        // Has to precede the other attribute reads, since it overwrites the whole record. The
        // class attribute comes even earlier because it picks which record is copied.
        site = lookupClass(classes, className).site;

        readStringAttribute(element, "material", site.material);
        readFloatsAttribute(element, "rgba", site.rgba);
        const bool hasFromto = readFloatsAttribute(element, "fromto", site.fromto);
        readFloatsAttribute(element, "size", site.size);
        readStringAttribute(element, "name", site.name);
        readFloatsAttribute(element, "pos", site.pos);

        readFrameOrientation(element, compiler, site.quat);
        readIntAttribute(element, "group", site.group);

        if (!noNameGeneration && site.name.empty())
        {
            // With the counter at 4 the site becomes "_site_4" and the next unnamed one gets 5.
            site.name = "_site_" + std::to_string(unnamedCounters().sites++);
        }
        // A fromto inherited from the class counts as well.
        site.hasFromto = hasFromto || site.hasFromto;

        // An unknown type is only printed; the type copied from the class stays.
        if (const char* type = element->Attribute("type"); type != nullptr && *type != '\0')
        {
            const std::string_view text(type);
            if (text == "capsule")
                site.type = GeomCapsule;
            else if (text == "sphere")
                site.type = GeomSphere;
            else if (text == "ellipsoid")
                site.type = GeomEllipsoid;
            else if (text == "cylinder")
                site.type = GeomCylinder;
            else if (text == "box")
                site.type = GeomBox;
            else
                std::cout << "Site type " << text << " not yet supported!" << std::endl;
        }
    }
} // namespace mujoco
