#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <Importer/MjcfToUsd/Common/MjcfAttributes.h>
#include <Importer/MjcfToUsd/Read/MjcfElementLimit.h>
#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfFileRead.h>
#include <Importer/MjcfToUsd/Model/MjcfModel.h>
#include <Importer/MjcfToUsd/Read/MjcfReader.h>
#include <Importer/MjcfToUsd/Read/MjcfIncludes.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <tinyxml2.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>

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
        readBoolAttribute(element, "discardvisual", compiler.discardvisual);
        readBoolAttribute(element, "fitaabb", compiler.fitaabb);
        readBoolAttribute(element, "alignfree", compiler.alignfree);
        readBoolAttribute(element, "strippath", compiler.strippath);
        readBoolAttribute(element, "balanceinertia", compiler.balanceinertia);
        // These change masses and inertias that the stage takes from the geoms'
        // densities as well as those it is given, so it would keep them unchanged.
        for (const char* name : { "settotalmass", "boundmass", "boundinertia" })
        {
            float value = 0.0f;
            if (readFloatAttribute(element, name, value) && value > 0.0f)
            {
                throw MJCFError(element, std::string(name) + " changes the masses or inertias the model gives, which the stage keeps as given");
            }
        }
        if (const char* fromGeoms = element->Attribute("inertiafromgeom"); fromGeoms != nullptr && *fromGeoms != '\0')
        {
            compiler.inertiafromgeom = std::string_view(fromGeoms) == "true";
        }
    }

    std::string IncludePath(const tinyxml2::XMLElement* include, const std::string& baseDir)
    {
        const char* file = include ? include->Attribute("file") : nullptr;
        return file == nullptr || *file == '\0' ? std::string() : resolveModelFilePath(baseDir, std::string(), file).string();
    }

    tinyxml2::XMLElement* LoadInclude(tinyxml2::XMLDocument& document, const tinyxml2::XMLElement* include, const std::string& baseDir,
                                      std::vector<std::string>* parts)
    {
        const std::string path = IncludePath(include, baseDir);
        if (path.empty())
        {
            return nullptr;
        }
        if (LoadXmlFile(document, path, parts) == FileOpenStatus::NotRegular)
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
        //! One section element of the model and the included file it comes from
        //! (empty for the model file).
        struct Section
        {
            const tinyxml2::XMLElement* element = nullptr;
            std::string file;
        };

        //! The model's top-level sections by tag, each in document order, with
        //! the sections of included files in place of their includes.
        class Sections
        {
        public:
            Sections(const tinyxml2::XMLElement& root, IncludedFiles& includes)
                : m_includes(includes)
            {
                includes.ForEachChild(root, [&](const tinyxml2::XMLElement& child, const std::string& file) {
                    m_sections.push_back(Section{ &child, file });
                });
            }

            //! Calls visit(section) for every section of the tag, under readInFile of its file.
            template<typename Visit>
            void ForEach(std::string_view tag, Visit&& visit) const
            {
                for (const Section& section : m_sections)
                {
                    if (tag == section.element->Name())
                    {
                        InFile(section.file, [&]() { visit(*section.element); });
                    }
                }
            }

            //! Calls visit(child) for every child element of every section of the
            //! tag, in document order, with included children in place.
            template<typename Visit>
            void ForEachChild(std::string_view tag, Visit&& visit) const
            {
                ForEach(tag, [&](const tinyxml2::XMLElement& section) {
                    m_includes.ForEachChild(section, [&](const tinyxml2::XMLElement& child, const std::string&) { visit(child); });
                });
            }

        private:
            template<typename Walk>
            static void InFile(const std::string& file, Walk&& walk)
            {
                if (file.empty())
                {
                    walk();
                }
                else
                {
                    readInFile(file, walk);
                }
            }

            IncludedFiles& m_includes;
            std::vector<Section> m_sections;
        };

        constexpr NamedCode ContactTags[] = { { "pair", ContactPair }, { "exclude", ContactExclude } };

        //! Adds the geoms that the element and those below it name: wrapped
        //! geoms, pairs' and sensors' geoms, and sensor and tuple objects of type geom.
        void AddNamedGeoms(const tinyxml2::XMLElement& element, std::set<std::string>& names)
        {
            for (const char* attribute : { "geom", "geom1", "geom2" })
            {
                if (const char* name = element.Attribute(attribute))
                {
                    names.insert(name);
                }
            }
            for (const auto& [object, type] : { std::pair{ "objname", "objtype" }, std::pair{ "refname", "reftype" } })
            {
                const char* name = element.Attribute(object);
                if (name != nullptr && element.Attribute(type, "geom"))
                {
                    names.insert(name);
                }
            }
            for (const tinyxml2::XMLElement* child = element.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
            {
                AddNamedGeoms(*child, names);
            }
        }

        //! MuJoCo's visual geoms, which collide with nothing, leave the model
        //! when the compiler discards them, unless another element names them;
        //! their bodies stay.
        void DiscardVisualGeoms(MJCFBody& body, const std::set<std::string>& named)
        {
            std::erase_if(body.geoms, [&](const std::unique_ptr<MJCFGeom>& geom) {
                return geom->contype == 0 && geom->conaffinity == 0 && !named.contains(geom->name);
            });
            for (const auto& child : body.children)
            {
                DiscardVisualGeoms(*child, named);
            }
        }

        //! The assets of an asset section: those of its included files first, then its own.
        void LoadAssetNode(const tinyxml2::XMLElement& node, MJCFReader& reader)
        {
            IncludedFiles& includes = reader.includedFiles();
            for (const tinyxml2::XMLElement* include = node.FirstChildElement("include"); include != nullptr;
                 include = include->NextSiblingElement("include"))
            {
                std::string path;
                const tinyxml2::XMLElement& included = includes.Open(*include, path);
                readInFile(path, [&]() { LoadAssetNode(included, reader); });
            }
            LoadAssets(&node, reader);
            reportUnreadAssets(node, reader.leftOut());
        }
    } // namespace

    void LoadModelElement(tinyxml2::XMLElement* root, MJCFReader& reader)
    {
        // Every occurrence of a section counts, in document order, as MuJoCo
        // merges them; sections are read in MuJoCo's order, so the default
        // classes reach every body and element wherever it comes from.
        IncludedFiles& includes = reader.includedFiles();
        MJCFModel& model = reader.model();
        const Sections sections(*root, includes);

        sections.ForEach("compiler", [&](const tinyxml2::XMLElement& element) { LoadCompiler(&element, model.compiler); });
        sections.ForEach("option", [&](const tinyxml2::XMLElement& element) { LoadOption(&element, model.option); });

        unnamedCounters() = UnnamedCounters{};

        // A later top-level default adds to the default class instead of replacing it.
        bool firstDefault = true;
        sections.ForEach("default", [&](const tinyxml2::XMLElement& element) {
            readStringAttribute(&element, "class", model.defaultClassName);
            MJCFClass& defaultClass = model.classes[model.defaultClassName];
            if (firstDefault)
            {
                defaultClass = MJCFClass{};
                firstDefault = false;
            }
            ReadingScope scope;
            scope.className = model.defaultClassName;
            const auto entered = reader.enter(std::move(scope));
            LoadDefault(&element, reader);
        });
        lookupClass(model.classes, model.defaultClassName);

        // Every element outside the defaults that names no class takes the model's default class.
        ReadingScope modelScope;
        modelScope.className = model.defaultClassName;
        const auto entered = reader.enter(std::move(modelScope));

        sections.ForEach("asset", [&](const tinyxml2::XMLElement& element) { LoadAssetNode(element, reader); });
        sections.ForEach("worldbody", [&](const tinyxml2::XMLElement& element) {
            ReadingScope world = reader.scope();
            world.place = ReadingScope::Place::World;
            const auto inWorld = reader.enter(std::move(world));
            LoadBodyChildren(&element, model.worldBody, FramePose{}, reader);
        });

        sections.ForEachChild("actuator", [&](const tinyxml2::XMLElement& child) {
            if (actuatorTypeFromTag(child.Name()) == ActuatorNone)
            {
                return;
            }
            auto actuator = std::make_unique<MJCFActuator>();
            LoadActuator(&child, *actuator, reader);
            model.actuators.push_back(std::move(actuator));
        });
        sections.ForEach("tendon", [&](const tinyxml2::XMLElement& section) {
            // Within one section every fixed tendon precedes every spatial one.
            for (const std::string_view tag : { std::string_view("fixed"), std::string_view("spatial") })
            {
                includes.ForEachChild(section, [&, tag](const tinyxml2::XMLElement& child, const std::string&) {
                    if (tag != child.Name())
                    {
                        return;
                    }
                    auto tendon = std::make_unique<MJCFTendon>();
                    LoadTendon(&child, *tendon, reader);
                    model.tendons.push_back(std::move(tendon));
                });
            }
        });
        sections.ForEachChild("contact", [&](const tinyxml2::XMLElement& child) {
            const std::int32_t type = codeByName(ContactTags, child.Name(), ContactNone);
            if (type == ContactNone)
            {
                return;
            }
            auto contact = std::make_unique<MJCFContactPair>();
            LoadContact(&child, *contact, type);
            model.contactPairs.push_back(std::move(contact));
        });
        sections.ForEachChild("equality", [&](const tinyxml2::XMLElement& child) {
            auto equality = std::make_unique<MJCFEquality>();
            LoadEquality(&child, *equality, reader);
            model.equalities.push_back(std::move(equality));
        });
        sections.ForEachChild("sensor", [&](const tinyxml2::XMLElement& child) { LoadSensor(child, model.sensors); });
        sections.ForEachChild("keyframe", [&](const tinyxml2::XMLElement& child) {
            if (std::string_view(child.Name()) == "key")
            {
                LoadKeyframe(child, model.keyframes);
            }
        });
        // MuJoCo's model has at least size's nkey keys (the last nkey given);
        // a key the model does not give holds MuJoCo's defaults, as an empty key does.
        std::int32_t keys = 0;
        const tinyxml2::XMLElement* keysGiven = nullptr;
        sections.ForEach("size", [&](const tinyxml2::XMLElement& element) {
            if (readIntAttribute(&element, "nkey", keys))
            {
                keysGiven = &element;
            }
        });
        if (keys < 0 || static_cast<std::size_t>(keys) > MaxModelElements)
        {
            throw MJCFError(keysGiven, "nkey " + std::to_string(keys) + " lies outside 0 to " + std::to_string(MaxModelElements));
        }
        if (static_cast<std::size_t>(keys) > model.keyframes.size())
        {
            model.keyframes.resize(static_cast<std::size_t>(keys));
        }
        // Before visual geoms go: MuJoCo weighs them in the inertial frames.
        ApplyCompilerChanges(model);
        if (model.compiler.discardvisual)
        {
            std::set<std::string> named;
            // A custom tuple's element names its geom by objtype and objname, as a sensor does.
            for (const char* tag : { "tendon", "contact", "sensor", "custom" })
            {
                sections.ForEachChild(tag, [&](const tinyxml2::XMLElement& child) { AddNamedGeoms(child, named); });
            }
            DiscardVisualGeoms(model.worldBody, named);
            for (const auto& body : model.bodies)
            {
                DiscardVisualGeoms(*body, named);
            }
        }
        sections.ForEachChild("deformable", [&](const tinyxml2::XMLElement& child) { reportUnreadDeformableChild(child, reader.leftOut()); });
    }
} // namespace mujoco
