#include <Importer/MjcfToUsd/MjcfImporter.h>

#include <Importer/MjcfToUsd/MjcfParser.h>

#include <tinyxml2.h>

namespace mujoco
{
    namespace
    {
        // Longest folder part of a model path that is accepted.
        constexpr std::size_t MaxBaseDirLength = 2047;
    }

    MJCFImporter::MJCFImporter(pxr::UsdStageWeakPtr stageRef, ImportConfig& importConfig)
        : stage(std::move(stageRef))
        , config(importConfig)
    {
    }

    void MJCFImporter::parse(std::string path)
    {
        defaultClassName = "main";

        // The last backslash wins even when a slash follows it.
        std::size_t separator = path.rfind('\\');
        if (separator == std::string::npos)
        {
            separator = path.rfind('/');
        }
        baseDir = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
        if (baseDir.size() > MaxBaseDirLength)
        {
            return;
        }

        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS)
        {
            return;
        }
        tinyxml2::XMLElement* root = document.FirstChildElement();
        if (root == nullptr)
        {
            return;
        }

        // Included files are read with the main file's compiler settings.
        LoadCompiler(root->FirstChildElement("compiler"), compiler);

        tinyxml2::XMLDocument includeDocument(true, tinyxml2::PRESERVE_WHITESPACE);
        const tinyxml2::XMLElement* include = root->FirstChildElement("include");
        for (tinyxml2::XMLElement* included = LoadInclude(includeDocument, include, baseDir); included != nullptr;
             included = LoadInclude(includeDocument, include, baseDir))
        {
            LoadModelElement(included, config, *this);
            include = include->NextSiblingElement("include");
        }

        LoadModelElement(root, config, *this);

        for (const auto& body : bodies)
        {
            indexBody(body.get());
        }
        parsed = true;
    }

    void MJCFImporter::indexBody(MJCFBody* body)
    {
        bodyByName[body->name] = body;
        for (const auto& geom : body->geoms)
        {
            if (geom->contype != 0 || geom->conaffinity != 0)
            {
                collisionGeomIndex[geom->name] = static_cast<std::int32_t>(collisionGeoms.size());
                collisionGeoms.push_back(geom.get());
            }
        }
        for (const auto& child : body->children)
        {
            indexBody(child.get());
        }
    }
} // namespace mujoco
