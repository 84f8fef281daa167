/*
 * Reads one site element in layers: the defaults of its class first, then the attributes it writes
 * itself, then a generated name if it still has none and the scope names elements. The pose stays
 * relative to the enclosing frame; the body walk places it afterwards.
 */
#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <Importer/MjcfToUsd/Common/MjcfOrientation.h>
#include <Importer/MjcfToUsd/Model/MjcfModel.h>
#include <Importer/MjcfToUsd/Read/MjcfReader.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <tinyxml2.h>

#include <iostream>
#include <string_view>

namespace mujoco
{
    namespace
    {
        constexpr NamedCode SiteTypes[] = {
            { "capsule", GeomCapsule }, { "sphere", GeomSphere }, { "ellipsoid", GeomEllipsoid },
            { "cylinder", GeomCylinder }, { "box", GeomBox },
        };
    } // namespace

    void LoadSite(const tinyxml2::XMLElement* element, MJCFSite& site, MJCFReader& reader)
    {
        if (element == nullptr)
        {
            return;
        }
        const MJCFCompiler& compiler = reader.model().compiler;
        std::string className = reader.scope().className;
        readStringAttribute(element, "class", className);
        // Replaces the whole site, so it has to come before the attributes are read; done later,
        // it would wipe them.
        site = lookupClass(reader.model().classes, className).site;

        readStringAttribute(element, "material", site.material);
        readFloatsAttribute(element, "rgba", site.rgba);
        const bool hasFromto = readFloatsAttribute(element, "fromto", site.fromto);
        readFloatsAttribute(element, "size", site.size);
        readStringAttribute(element, "name", site.name);
        readFloatsAttribute(element, "pos", site.pos);

        readFrameOrientation(element, compiler, site.quat, site.alternativeOrientation);
        readIntAttribute(element, "group", site.group);

        if (reader.scope().NamesElements() && site.name.empty())
        {
            site.name = "_site_" + std::to_string(unnamedCounters().sites++);
        }
        // A segment may come from the class alone, so an element without fromto keeps the
        // inherited flag.
        site.hasFromto = hasFromto || site.hasFromto;

        if (const char* type = element->Attribute("type"); type != nullptr && *type != '\0')
        {
            const std::int32_t known = codeByName(SiteTypes, type, -1);
            // -1 stands for a name not in SiteTypes, such as "mesh"; the type taken from the class
            // then stays and the reading goes on.
            if (known >= 0)
            {
                site.type = known;
            }
            else
            {
                std::cout << "Site type " << type << " not yet supported!" << std::endl;
            }
        }
    }
} // namespace mujoco
