#pragma once
// One MJCF model in, one USD stage out: validation with MuJoCo, reading,
// conversion, post-processing and saving happen in a fresh temporary folder
// whose contents are then copied into the destination folder.

#include <Importer/MjcfToUsd/MjcfImportConfig.h>

#include <QString>

#include <filesystem>
#include <string>

namespace mujoco
{
    //! What MuJoCo said of a model: whether it compiled, and its message when not.
    struct MjcfValidation
    {
        bool compiled = false;
        QString message;
    };

    //! Has MuJoCo parse and compile the model (see MujocoUsdAssetProvider::CheckXML).
    MjcfValidation validateMJCF(const std::string& mjcfPath);

    //! Imports config.mjcf_path into config.output_dir. On failure returns false
    //! with error set to the reason; on success error is left as it was.
    //! config must outlive the call: the reader keeps a reference to it.
    //! With validation given, that outcome of validateMJCF for the same file
    //! stands in for validating it here (a batch validates the next model
    //! while this one converts).
    bool createAssetFromMJCF(ImportConfig& config, QString& error, const MjcfValidation* validation = nullptr);

    //! The folder one import of the model works in: "MorvaStudio_" and the
    //! model name in the system's temporary directory.
    std::filesystem::path importTempFolder(const ImportConfig& config);
} // namespace mujoco
