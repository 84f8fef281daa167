/*
 * Reads a parsed MJCF root element into an MJCFImporter. LoadModelElement takes the compiler
 * settings and default classes first, because the asset and body readers are handed both; then
 * come assets, the world body, actuators, tendons, contacts and equalities. Include files go
 * through LoadInclude, which throws for a path outside the model's folder. Readers that use
 * classes start from importer.defaultClassName, and the per-thread counters for generated names
 * are reset on the way.
 */
#include <Importer/MjcfToUsd/MjcfParser.h>

#include <Importer/MjcfToUsd/MjcfError.h>
#include <Importer/MjcfToUsd/MjcfFileRead.h>
#include <Importer/MjcfToUsd/MjcfImporter.h>
#include <Importer/MjcfToUsd/MjcfUtils.h>

#include <tinyxml2.h>

#include <filesystem>
#include <string_view>
#include <utility>

namespace mujoco
{
    UnnamedCounters& unnamedCounters()
    {
        // One set per thread, so imports on different threads do not advance each other's numbers.
        // Callers increment through the returned reference.
        thread_local UnnamedCounters counters;
        return counters;
    }

    MJCFClass& lookupClass(MJCFClassMap& classes, const std::string& name)
    {
        // An unknown name is added as a default-constructed class, so callers have no not-found
        // case to handle, but a lookup can grow the map.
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
            // True stands for radians. Only the exact text "radian" gives it; "degree" or other
            // text gives false, while an absent or empty attribute leaves the flag as it was.
            compiler.angle = std::string_view(angle) == "radian";
        }
        readStringAttribute(element, "assetdir", compiler.assetdir);
        readStringAttribute(element, "meshdir", compiler.meshdir);
        readStringAttribute(element, "texturedir", compiler.texturedir);
        readBoolAttribute(element, "autolimits", compiler.autolimits);
    }

    // An empty result means there is nothing to include: no element, no file attribute, or an
    // empty one. The two parts are joined as they stand, so "models/" and "arm.xml" give
    // "models/arm.xml", and baseDir has to bring its own separator.
    std::string IncludePath(const tinyxml2::XMLElement* include, const std::string& baseDir)
    {
        const char* file = include ? include->Attribute("file") : nullptr;
        return file == nullptr || *file == '\0' ? std::string() : baseDir + file;
    }

    // The returned element belongs to the caller's document and is valid only as long as that
    // document. Null means that no file was named, that the document reports an error after
    // loading, or that it has no element; a path outside the folder and a file that is not regular
    // throw instead.
    tinyxml2::XMLElement* LoadInclude(tinyxml2::XMLDocument& document, const tinyxml2::XMLElement* include, const std::string& baseDir)
    {
        const std::string path = IncludePath(include, baseDir);
        if (path.empty())
        {
            return nullptr;
        }
        // An empty baseDir stands for the working directory, which the containment test needs as a
        // real path.
        const std::filesystem::path folder = baseDir.empty() ? std::filesystem::path(".") : std::filesystem::path(baseDir);
        if (!isPathInsideFolder(path, folder))
        {
            throw MJCFError(include, "file '" + std::string(include->Attribute("file")) + "' lies outside the model's folder");
        }
        if (LoadXmlFile(document, path) == FileOpenStatus::NotRegular)
        {
            throw MJCFError(include, NotRegularFileReason(include->Attribute("file")));
        }
        if (document.Error())
        {
            return nullptr;
        }
        return document.FirstChildElement();
    }

    namespace
    {
        //! Every element of a section, in document order, for each such section of the root.
        template<typename Visit>
        void ForEachSectionChild(const tinyxml2::XMLElement* root, const char* section, const char* tag, Visit&& visit)
        {
            // Repeated sections are joined: two sections with two children and one child give
            // three visits. A null tag matches each child element.
            for (const tinyxml2::XMLElement* node = root->FirstChildElement(section); node != nullptr; node = node->NextSiblingElement(section))
            {
                for (const tinyxml2::XMLElement* child = node->FirstChildElement(tag); child != nullptr; child = child->NextSiblingElement(tag))
                {
                    visit(child);
                }
            }
        }

        void LoadActuatorSections(const tinyxml2::XMLElement* root, MJCFImporter& importer)
        {
            ForEachSectionChild(root, "actuator", nullptr, [&](const tinyxml2::XMLElement* child) {
                const std::int32_t type = actuatorTypeFromTag(child->Name());
                if (type == ActuatorNone)
                {
                    return;
                }
                auto actuator = std::make_unique<MJCFActuator>();
                // A fresh copy for each element: a change the reader makes to the name must not
                // carry over to the next element or to the importer.
                std::string className = importer.defaultClassName;
                LoadActuator(child, *actuator, className, type, importer.classes);
                importer.actuators.push_back(std::move(actuator));
            });
        }

        void LoadTendonSections(const tinyxml2::XMLElement* root, MJCFImporter& importer)
        {
            // Within one section every fixed tendon precedes every spatial one.
            for (const tinyxml2::XMLElement* node = root->FirstChildElement("tendon"); node != nullptr; node = node->NextSiblingElement("tendon"))
            {
                // A section holding spatial A, fixed B, spatial C is stored as B, A, C.
                for (const auto& [tag, type] : { std::pair{ "fixed", TendonFixed }, std::pair{ "spatial", TendonSpatial } })
                {
                    for (const tinyxml2::XMLElement* child = node->FirstChildElement(tag); child != nullptr; child = child->NextSiblingElement(tag))
                    {
                        auto tendon = std::make_unique<MJCFTendon>();
                        std::string className = importer.defaultClassName;
                        LoadTendon(child, *tendon, className, type, importer.classes);
                        importer.tendons.push_back(std::move(tendon));
                    }
                }
            }
        }

        void LoadContactSections(const tinyxml2::XMLElement* root, MJCFImporter& importer)
        {
            ForEachSectionChild(root, "contact", nullptr, [&](const tinyxml2::XMLElement* child) {
                const std::string_view tag(child->Name());
                const std::int32_t type = tag == "pair" ? ContactPair : (tag == "exclude" ? ContactExclude : ContactNone);
                if (type == ContactNone)
                {
                    return;
                }
                auto contact = std::make_unique<MJCFContactPair>();
                LoadContact(child, *contact, type);
                importer.contactPairs.push_back(std::move(contact));
            });
        }

        void LoadEqualitySections(const tinyxml2::XMLElement* root, MJCFImporter& importer)
        {
            ForEachSectionChild(root, "equality", nullptr, [&](const tinyxml2::XMLElement* child) {
                // No tag is filtered here, so each child element of the section adds one entry.
                auto equality = std::make_unique<MJCFEquality>();
                std::string className = importer.defaultClassName;
                LoadEquality(child, *equality, className, importer.classes);
                importer.equalities.push_back(std::move(equality));
            });
        }
    } // namespace

    void LoadModelElement(tinyxml2::XMLElement* root, ImportConfig& config, MJCFImporter& importer)
    {
        LoadCompiler(root->FirstChildElement("compiler"), importer.compiler);
        LoadOption(root->FirstChildElement("option"), importer.option);
        LoadKeyframes(root->FirstChildElement("keyframe"), importer.keyframes);
        LoadSensors(root->FirstChildElement("sensor"), importer.sensors);

        // Generated names start over with each model; otherwise a second import on the same thread
        // would go on from the first one's numbers.
        unnamedCounters() = UnnamedCounters{};

        if (const tinyxml2::XMLElement* defaults = root->FirstChildElement("default"))
        {
            // The top-level default may rename the default class, so the name is settled before
            // the map entry is made and before later readers receive it.
            readStringAttribute(defaults, "class", importer.defaultClassName);
            MJCFClass& defaultClass = importer.classes[importer.defaultClassName];
            defaultClass = MJCFClass{};
            LoadDefault(defaults, importer.defaultClassName, defaultClass, importer.compiler, importer.classes);
            // A second top-level default ends the walk of this document.
            if (defaults->NextSiblingElement("default") != nullptr)
            {
                // Assets, bodies, actuators, tendons, contacts and equalities stay unread in that
                // case; what was read above is kept.
                return;
            }
        }
        else
        {
            // Called for its side effect: the default class gets its map entry even without a
            // default element.
            lookupClass(importer.classes, importer.defaultClassName);
        }

        if (const tinyxml2::XMLElement* asset = root->FirstChildElement("asset"))
        {
            auto loadAssets = [&](const tinyxml2::XMLElement* node) {
                LoadAssets(node, importer.baseDir, importer.compiler, importer.meshes, importer.assetFiles, importer.materials, importer.textures,
                           importer.hfields, importer.defaultClassName, importer.classes, config, importer.leftOut);
                reportUnreadAssets(*node, importer.leftOut);
            };
            // Owns the nodes that the included element points to, so it has to outlive their
            // reading.
            tinyxml2::XMLDocument includeDocument(true, tinyxml2::PRESERVE_WHITESPACE);
            const tinyxml2::XMLElement* include = asset->FirstChildElement("include");
            if (const tinyxml2::XMLElement* included = LoadInclude(includeDocument, include, importer.baseDir))
            {
                importer.leftOut.setSource(includeDocument, include->Attribute("file"));
                // The included assets are read before the section's own, and only the first
                // include of the section is followed.
                readInFile(IncludePath(include, importer.baseDir), [&]() { loadAssets(included); });
            }
            loadAssets(asset);
        }

        if (const tinyxml2::XMLElement* worldbody = root->FirstChildElement("worldbody"))
        {
            // The world body starts at the identity pose with the default class; its child bodies
            // land in importer.bodies.
            LoadBodyChildren(worldbody, importer.worldBody, importer.bodies, true, FramePose{},
                             ReadingContext::Of(importer, config, importer.defaultClassName));
        }
        LoadActuatorSections(root, importer);
        LoadTendonSections(root, importer);
        LoadContactSections(root, importer);
        LoadEqualitySections(root, importer);
    }
} // namespace mujoco
