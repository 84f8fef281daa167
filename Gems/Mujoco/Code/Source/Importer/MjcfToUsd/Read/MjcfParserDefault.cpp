#include <Importer/MjcfToUsd/Read/MjcfParser.h>

#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Read/MjcfIncludes.h>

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
        std::vector<DefaultChild> Children(const tinyxml2::XMLElement& element, IncludedFiles* includes)
        {
            std::vector<DefaultChild> children;
            if (includes == nullptr)
            {
                for (const tinyxml2::XMLElement* child = element.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
                {
                    children.push_back(DefaultChild{ child, std::string() });
                }
                return children;
            }
            includes->ForEachChild(element, [&](const tinyxml2::XMLElement& child, const std::string& file) {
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

    void LoadDefault(const tinyxml2::XMLElement* element, std::string className, MJCFClass& defaultClass, const MJCFCompiler& compiler,
                     MJCFClassMap& classes)
    {
        LoadDefault(element, std::move(className), defaultClass, compiler, classes, nullptr);
    }

    void LoadDefault(const tinyxml2::XMLElement* element, std::string className, MJCFClass& defaultClass, const MJCFCompiler& compiler,
                     MJCFClassMap& classes, IncludedFiles* includes)
    {
        if (element == nullptr)
        {
            return;
        }
        const std::vector<DefaultChild> children = Children(*element, includes);
        // Only the first child of each family counts; the readers copy the class's
        // own record before they apply the child's attributes.
        ReadChild(FirstOf(children, "joint"), [&](const tinyxml2::XMLElement* joint) {
            LoadJoint(joint, defaultClass.joint, className, compiler, classes, true);
        });
        ReadChild(FirstOf(children, "geom"), [&](const tinyxml2::XMLElement* geom) {
            LoadGeom(geom, defaultClass.geom, className, compiler, classes, true, nullptr, std::string());
        });
        ReadChild(FirstOf(children, "site"), [&](const tinyxml2::XMLElement* site) {
            LoadSite(site, defaultClass.site, className, compiler, classes, true);
        });
        ReadChild(FirstOf(children, "camera"), [&](const tinyxml2::XMLElement* camera) { LoadCamera(camera, defaultClass.camera, compiler); });
        ReadChild(FirstOf(children, "tendon"), [&](const tinyxml2::XMLElement* tendon) {
            std::string name = className;
            LoadTendon(tendon, defaultClass.tendon, name, TendonClassDefault, classes);
        });
        ReadChild(FirstOf(children, "mesh"), [&](const tinyxml2::XMLElement* mesh) { LoadMesh(mesh, defaultClass.mesh, className, classes); });
        ReadChild(FirstOf(children, "equality"), [&](const tinyxml2::XMLElement* equality) {
            std::string name = className;
            LoadEquality(equality, defaultClass.equality, name, classes);
        });
        for (const char* tag : ActuatorDefaultTags)
        {
            const std::int32_t type = actuatorTypeFromTag(tag);
            MJCFActuator& actuator = defaultClass.actuators.try_emplace(type, MJCFActuator{ ActuatorMotor, {} }).first->second;
            std::string name = className;
            ReadChild(FirstOf(children, tag), [&](const tinyxml2::XMLElement* child) { LoadActuator(child, actuator, name, type, classes); });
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
                LoadDefault(child, childName, childClass, compiler, classes, includes);
            });
        }
    }
} // namespace mujoco
