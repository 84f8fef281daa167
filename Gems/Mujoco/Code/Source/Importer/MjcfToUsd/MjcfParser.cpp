#include <Importer/MjcfToUsd/MjcfParser.h>

#include <Importer/MjcfToUsd/MjcfImporter.h>
#include <Importer/MjcfToUsd/MjcfUtils.h>

#include <tinyxml2.h>

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace mujoco
{
    UnnamedCounters& unnamedCounters()
    {
        thread_local UnnamedCounters counters;
        return counters;
    }

    MJCFClass& lookupClass(MJCFClassMap& classes, const std::string& name)
    {
        return classes[name];
    }

    void LoadCompiler(const tinyxml2::XMLElement* element, MJCFCompiler& compiler)
    {
        if (element == nullptr)
        {
            return;
        }
        if (const char* eulerseq = element->Attribute("eulerseq"); eulerseq != nullptr && *eulerseq != '\0')
        {
            compiler.eulerseq = eulerseq;
        }
        if (const char* angle = element->Attribute("angle"); angle != nullptr && *angle != '\0')
        {
            compiler.angle = std::string_view(angle) == "radian";
        }
        readStringAttribute(element, "assetdir", compiler.assetdir);
        readStringAttribute(element, "meshdir", compiler.meshdir);
        readStringAttribute(element, "texturedir", compiler.texturedir);
        readBoolAttribute(element, "autolimits", compiler.autolimits);
    }

    tinyxml2::XMLElement* LoadInclude(tinyxml2::XMLDocument& document, const tinyxml2::XMLElement* include, const std::string& baseDir)
    {
        const char* file = include ? include->Attribute("file") : nullptr;
        if (file == nullptr || *file == '\0')
        {
            return nullptr;
        }
        const std::string path = baseDir + file;
        const std::filesystem::path folder = baseDir.empty() ? std::filesystem::path(".") : std::filesystem::path(baseDir);
        if (!isPathInsideFolder(path, folder))
        {
            throw std::runtime_error("include file '" + std::string(file) + "' lies outside the model's folder");
        }
        if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS)
        {
            return nullptr;
        }
        return document.FirstChildElement();
    }

    namespace
    {
        void LoadWorldBody(const tinyxml2::XMLElement* worldbody, ImportConfig& config, MJCFImporter& importer)
        {
            tinyxml2::XMLDocument includeDocument(true, tinyxml2::PRESERVE_WHITESPACE);
            for (const tinyxml2::XMLElement* include = worldbody->FirstChildElement("include"); include != nullptr;
                 include = include->NextSiblingElement("include"))
            {
                const tinyxml2::XMLElement* included = LoadInclude(includeDocument, include, importer.baseDir);
                if (included == nullptr)
                {
                    break;
                }
                for (const tinyxml2::XMLElement* body = included->FirstChildElement("body"); body != nullptr;
                     body = body->NextSiblingElement("body"))
                {
                    importer.bodies.push_back(std::make_unique<MJCFBody>());
                    LoadBody(body, *importer.bodies.back(), importer.defaultClassName, config, importer);
                }
            }
            for (const tinyxml2::XMLElement* body = worldbody->FirstChildElement("body"); body != nullptr;
                 body = body->NextSiblingElement("body"))
            {
                importer.bodies.push_back(std::make_unique<MJCFBody>());
                LoadBody(body, *importer.bodies.back(), importer.defaultClassName, config, importer);
            }
            auto& worldGeoms = importer.worldBody.geoms;
            for (const tinyxml2::XMLElement* geom = worldbody->FirstChildElement("geom"); geom != nullptr;
                 geom = geom->NextSiblingElement("geom"))
            {
                worldGeoms.push_back(std::make_unique<MJCFGeom>());
                LoadGeom(geom, *worldGeoms.back(), importer.defaultClassName, importer.compiler, importer.classes, true, &importer, std::string());
                if (worldGeoms.back()->type == GeomUnsupported)
                {
                    worldGeoms.pop_back();
                }
            }
            auto& worldSites = importer.worldBody.sites;
            for (const tinyxml2::XMLElement* site = worldbody->FirstChildElement("site"); site != nullptr;
                 site = site->NextSiblingElement("site"))
            {
                worldSites.push_back(std::make_unique<MJCFSite>());
                LoadSite(site, *worldSites.back(), importer.defaultClassName, importer.compiler, importer.classes, true);
            }
        }
    } // namespace

    void LoadModelElement(tinyxml2::XMLElement* root, ImportConfig& config, MJCFImporter& importer)
    {
        LoadCompiler(root->FirstChildElement("compiler"), importer.compiler);
        LoadOption(root->FirstChildElement("option"), importer.option);
        LoadKeyframes(root->FirstChildElement("keyframe"), importer.keyframes);
        LoadSensors(root->FirstChildElement("sensor"), importer.sensors);

        unnamedCounters() = UnnamedCounters{};

        if (const tinyxml2::XMLElement* defaults = root->FirstChildElement("default"))
        {
            readStringAttribute(defaults, "class", importer.defaultClassName);
            importer.classes[importer.defaultClassName] = MJCFClass{};
            // A second top-level default ends the walk of this document.
            if (defaults->NextSiblingElement("default") != nullptr)
            {
                return;
            }
        }
        else
        {
            lookupClass(importer.classes, importer.defaultClassName);
        }

        if (const tinyxml2::XMLElement* asset = root->FirstChildElement("asset"))
        {
            auto loadAssets = [&](const tinyxml2::XMLElement* node) {
                LoadAssets(node, importer.baseDir, importer.compiler, importer.meshes, importer.assetFiles, importer.materials, importer.textures,
                           importer.hfields, importer.defaultClassName, importer.classes, config);
            };
            tinyxml2::XMLDocument includeDocument(true, tinyxml2::PRESERVE_WHITESPACE);
            if (const tinyxml2::XMLElement* included = LoadInclude(includeDocument, asset->FirstChildElement("include"), importer.baseDir))
            {
                loadAssets(included);
            }
            loadAssets(asset);
        }

        if (const tinyxml2::XMLElement* worldbody = root->FirstChildElement("worldbody"))
        {
            LoadWorldBody(worldbody, config, importer);
        }
    }
} // namespace mujoco
