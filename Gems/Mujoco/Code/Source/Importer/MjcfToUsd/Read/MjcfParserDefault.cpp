#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Model/MjcfModel.h>
#include <Importer/MjcfToUsd/Read/MjcfIncludes.h>
#include <Importer/MjcfToUsd/Read/MjcfReader.h>

#include <tinyxml2.h>

#include <string>
#include <string_view>
#include <vector>

namespace mujoco
{
    namespace
    {
        // The order in which a default element's actuator children are read.
        constexpr const char* ActuatorDefaultTags[] = { "motor", "general", "position", "velocity", "intvelocity",
                                                        "damper", "cylinder", "muscle", "adhesion" };

        // What every kind of actuator reads the same way, transmission scale,
        // ranges and limits; the rest of a shortcut's attributes (kp, kv,
        // timeconst and the like) only that shortcut reads.
        constexpr std::string_view SharedActuatorAttributes[] = { "gear",        "ctrlrange",   "ctrllimited", "forcerange",
                                                                  "forcelimited", "actrange",   "actlimited",  "lengthrange",
                                                                  "cranklength", "group",       "user",        "actearly" };

        bool IsSharedActuatorAttribute(std::string_view name)
        {
            for (const std::string_view shared : SharedActuatorAttributes)
            {
                if (shared == name)
                {
                    return true;
                }
            }
            return false;
        }
    } // namespace

    namespace
    {
        //! A child of a default element and the included file it comes from (empty for the element's own).
        struct DefaultChild
        {
            const tinyxml2::XMLElement* element;
            std::string file;
        };

        //! The children of the default, with those of included files in place of their includes.
        std::vector<DefaultChild> Children(const tinyxml2::XMLElement& element, IncludedFiles& includes)
        {
            std::vector<DefaultChild> children;
            includes.ForEachChild(element, [&](const tinyxml2::XMLElement& child, const std::string& file) {
                children.push_back(DefaultChild{ &child, file });
            });
            return children;
        }

        const DefaultChild* FirstOf(const std::vector<DefaultChild>& children, std::string_view tag)
        {
            for (const DefaultChild& child : children)
            {
                if (tag == child.element->Name())
                {
                    return &child;
                }
            }
            return nullptr;
        }

        //! Runs read for the child when there is one, under readInFile of its file.
        template<typename Read>
        void ReadChild(const DefaultChild* child, Read&& read)
        {
            if (child == nullptr)
            {
                return;
            }
            if (child->file.empty())
            {
                read(child->element);
            }
            else
            {
                readInFile(child->file, [&]() { read(child->element); });
            }
        }
    } // namespace

    void LoadDefault(const tinyxml2::XMLElement* element, MJCFReader& reader)
    {
        if (element == nullptr)
        {
            return;
        }
        MJCFClassMap& classes = reader.model().classes;
        ReadingScope scope;
        scope.className = reader.scope().className;
        scope.place = ReadingScope::Place::Defaults;
        const auto entered = reader.enter(scope);
        const std::string& className = scope.className;
        // The map keeps its elements in place while nested classes are added.
        MJCFClass& defaultClass = lookupClass(classes, className);
        const std::vector<DefaultChild> children = Children(*element, reader.includedFiles());
        // Only the first child of each family counts; the readers copy the class's
        // own record before they apply the child's attributes.
        ReadChild(FirstOf(children, "joint"), [&](const tinyxml2::XMLElement* joint) { LoadJoint(joint, defaultClass.joint, reader); });
        ReadChild(FirstOf(children, "geom"), [&](const tinyxml2::XMLElement* geom) { LoadGeom(geom, defaultClass.geom, reader); });
        ReadChild(FirstOf(children, "site"), [&](const tinyxml2::XMLElement* site) { LoadSite(site, defaultClass.site, reader); });
        ReadChild(FirstOf(children, "camera"), [&](const tinyxml2::XMLElement* camera) { LoadCamera(camera, defaultClass.camera, reader); });
        ReadChild(FirstOf(children, "tendon"), [&](const tinyxml2::XMLElement* tendon) { LoadTendon(tendon, defaultClass.tendon, reader); });
        ReadChild(FirstOf(children, "mesh"), [&](const tinyxml2::XMLElement* mesh) { LoadMesh(mesh, defaultClass.mesh, reader); });
        ReadChild(FirstOf(children, "material"), [&](const tinyxml2::XMLElement* material) {
            LoadMaterial(material, defaultClass.material, reader);
        });
        ReadChild(FirstOf(children, "equality"), [&](const tinyxml2::XMLElement* equality) {
            LoadEquality(equality, defaultClass.equality, reader);
        });
        for (const char* tag : ActuatorDefaultTags)
        {
            const std::int32_t type = actuatorTypeFromTag(tag);
            MJCFActuator& actuator = defaultClass.actuators.try_emplace(type, MJCFActuator{ ActuatorMotor, {} }).first->second;
            ReadChild(FirstOf(children, tag), [&](const tinyxml2::XMLElement* child) { LoadActuator(child, actuator, reader); });
        }
        // A model's class has one actuator default, which each shortcut of the
        // class then overrides only in what the shortcut sets: a motor default's
        // gear is a position actuator's gear too. The entries per kind keep the
        // shortcuts' own parameters apart; what all kinds share is set in every
        // entry, in document order so that the later element wins.
        for (const DefaultChild& child : children)
        {
            const std::int32_t type = actuatorTypeFromTag(child.element->Name());
            if (type == ActuatorNone || FirstOf(children, child.element->Name()) != &child)
            {
                continue;
            }
            if (type == ActuatorGeneral)
            {
                if (givesGainBiasAndDynamics(child.element))
                {
                    defaultClass.generalShapedBy.clear();
                }
            }
            else if (type != ActuatorMotor)
            {
                // A motor leaves what a general actuator starts from as it is
                // built in; every other shortcut writes its gain, bias and
                // dynamics into the class's one default.
                defaultClass.generalShapedBy = child.element->Name();
            }
            for (const tinyxml2::XMLAttribute* attribute = child.element->FirstAttribute(); attribute != nullptr; attribute = attribute->Next())
            {
                if (!IsSharedActuatorAttribute(attribute->Name()))
                {
                    continue;
                }
                for (auto& [kind, actuator] : defaultClass.actuators)
                {
                    actuator.attributes[attribute->Name()] = attribute->Value();
                }
            }
        }

        for (const DefaultChild& nested : children)
        {
            if (std::string_view(nested.element->Name()) != "default")
            {
                continue;
            }
            ReadChild(&nested, [&](const tinyxml2::XMLElement* child) {
                const char* childName = child->Attribute("class");
                if (childName == nullptr)
                {
                    throw MJCFError(child, "nested in class '" + className + "' without a class attribute");
                }
                // The map keeps its elements in place, so defaultClass stays valid.
                MJCFClass& childClass = classes[childName];
                if (&childClass != &defaultClass)
                {
                    childClass = defaultClass;
                }
                ReadingScope nestedScope = scope;
                nestedScope.className = childName;
                const auto nestedEntered = reader.enter(std::move(nestedScope));
                LoadDefault(child, reader);
            });
        }
    }
} // namespace mujoco
