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

        constexpr NamedCode PathTags[] = { { "geom", TendonPathGeom }, { "site", TendonPathSite }, { "pulley", TendonPathPulley } };
        //! The code of a child that is no part of the path; such children are skipped.
        constexpr std::int32_t NotOnThePath = -1;

        void ReadSpatialPath(const tinyxml2::XMLElement* element, std::vector<MJCFTendonPathElement>& path)
        {
            for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
            {
                MJCFTendonPathElement step;
                step.type = codeByName(PathTags, child->Name(), NotOnThePath);
                switch (step.type)
                {
                case TendonPathGeom:
                    // As the MJCF names it: the conversion names the prim the geom got.
                    readStringAttribute(child, "geom", step.geom);
                    readStringAttribute(child, "sidesite", step.sidesite);
                    if (!step.geom.empty())
                    {
                        path.push_back(std::move(step));
                    }
                    break;
                case TendonPathSite:
                    // As the MJCF names it: the conversion names the prim the site got.
                    readStringAttribute(child, "site", step.site);
                    if (!step.site.empty())
                    {
                        path.push_back(std::move(step));
                    }
                    break;
                case TendonPathPulley:
                    readFloatAttribute(child, "divisor", step.divisor);
                    if (step.divisor > 0.0f)
                    {
                        path.push_back(std::move(step));
                    }
                    break;
                default:
                    break;
                }
            }
        }

        void ReadFixedJoints(const tinyxml2::XMLElement* element, std::vector<MJCFTendonJoint>& joints)
        {
            for (const tinyxml2::XMLElement* child = element->FirstChildElement("joint"); child != nullptr;
                 child = child->NextSiblingElement("joint"))
            {
                MJCFTendonJoint term;
                // As the MJCF names it: the conversion names the prim the joint got.
                readStringAttribute(child, "joint", term.joint);
                readFloatAttribute(child, "coef", term.coef);
                // A NaN coefficient is kept: it is not equal to 0.
                if (term.coef != 0.0f)
                {
                    joints.push_back(std::move(term));
                }
            }
        }
    } // namespace

    void LoadTendon(const tinyxml2::XMLElement* element, MJCFTendon& tendon, MJCFReader& reader)
    {
        if (element == nullptr)
        {
            return;
        }
        const std::string_view tag = element->Name();
        const std::int32_t type = tag == "fixed" ? TendonFixed : tag == "spatial" ? TendonSpatial : TendonClassDefault;
        std::string className = reader.scope().className;
        readStringAttribute(element, "class", className);
        const MJCFTendon& defaults = lookupClass(reader.model().classes, className).tendon;
        if (&defaults != &tendon)
        {
            tendon = defaults;
        }
        tendon.type = type;
        // The name stays as the MJCF writes it: the conversion gives each tendon a
        // name of its own, which actuators and equalities then refer to.
        readAttributeMap(element, tendon.attributes);

        if (type == TendonSpatial)
        {
            ReadSpatialPath(element, tendon.path);
        }
        else if (type == TendonFixed)
        {
            ReadFixedJoints(element, tendon.joints);
        }
    }
} // namespace mujoco
