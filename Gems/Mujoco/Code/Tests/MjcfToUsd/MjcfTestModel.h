#pragma once
// Reads a few lines of inline MJCF through the model object, from a model
// file written into a fresh temporary folder.

#include <Importer/MjcfToUsd/MjcfImporter.h>

#include <Common/TempFolder.h>

#include <exception>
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

    //! Parses the model and returns the text of the error it was refused with
    //! (empty when it was read).
    inline std::string RefusalOf(ParsedModel& model, const std::string& mjcf, const std::string& name = "model.xml")
    {
        try
        {
            model.Parse(mjcf, name);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "";
    }

    //! The scope of an element reader: in a body's children (of the body named),
    //! in worldbody or in a default class.
    inline mujoco::ReadingScope Scope(std::string className, mujoco::ReadingScope::Place place, std::string bodyName = std::string())
    {
        mujoco::ReadingScope scope;
        scope.className = std::move(className);
        scope.place = place;
        scope.bodyName = std::move(bodyName);
        return scope;
    }

    //! A reader over a model of its own, for calling one element reader in the
    //! scope the test enters (MJCFReader::enter).
    struct ElementReader
    {
        ImportConfig config;
        mujoco::MJCFModel model;
        mujoco::MJCFReader reader{ model, config };
    };

    //! One element parsed from text, for the attribute helpers.
    struct XmlElement
    {
        tinyxml2::XMLDocument document;
        explicit XmlElement(const std::string& text) { document.Parse(text.c_str()); }
        const tinyxml2::XMLElement* Get() const { return document.FirstChildElement(); }
    };
} // namespace MujocoTest
