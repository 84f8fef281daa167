#pragma once
// Reads a few lines of inline MJCF through the model object, from a model
// file written into a fresh temporary folder.

#include <Importer/MjcfToUsd/MjcfImporter.h>

#include <Common/TempFolder.h>

#include <memory>
#include <string>

#include <tinyxml2.h>

namespace MujocoTest
{
    //! The default options, with the folder for generated files inside the test's folder.
    inline ImportConfig TestConfig(const TempFolder& folder)
    {
        ImportConfig config;
        config.generated_dir = (folder.Path() / "generated").string();
        return config;
    }

    //! The options given, with the folder for generated files of the test's own when they name none.
    inline ImportConfig WithGeneratedDir(ImportConfig config, const ImportConfig& test)
    {
        if (config.generated_dir.empty())
        {
            config.generated_dir = test.generated_dir;
        }
        return config;
    }

    struct ParsedModel
    {
        TempFolder folder;
        ImportConfig config = TestConfig(folder);
        mujoco::MJCFImporter importer{ pxr::UsdStageWeakPtr(), config };

        //! Writes the text as model.xml (and any further files first) and parses it.
        explicit ParsedModel(const std::string& mjcf) { Parse(mjcf); }
        ParsedModel() = default;

        void Parse(const std::string& mjcf, const std::string& name = "model.xml") { importer.parse(folder.Write(name, mjcf)); }
    };

    //! One element parsed from text, for the attribute helpers.
    struct XmlElement
    {
        tinyxml2::XMLDocument document;
        explicit XmlElement(const std::string& text) { document.Parse(text.c_str()); }
        const tinyxml2::XMLElement* Get() const { return document.FirstChildElement(); }
    };
} // namespace MujocoTest
