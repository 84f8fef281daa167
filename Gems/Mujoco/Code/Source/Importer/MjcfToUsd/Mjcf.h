#pragma once
// One MJCF model in, one USD stage out: validation with MuJoCo, reading,
// conversion, post-processing and saving happen in a fresh private temporary
// folder (ImportTempFolder), whose output is then copied into the destination
// folder; the temporary folder is removed whatever the outcome.

#include <Importer/MjcfToUsd/MjcfImportConfig.h>

#include <QString>

namespace mujoco
{
    //! Imports config.mjcf_path into config.output_dir. On failure returns false
    //! with error set to the reason; on success error is left as it was.
    //! config must outlive the call: the reader keeps a reference to it.
    bool createAssetFromMJCF(ImportConfig& config, QString& error);
} // namespace mujoco
