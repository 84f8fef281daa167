#pragma once
// The options of one MJCF import and the paths it works with. The caller
// builds it on its stack; the reader and the converter keep a reference to
// it, so it must outlive them.

#include <Importer/Validation/CompiledTexture.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct ImportConfig
{
    bool use_inertial = true;
    bool anchor_root_bodies = false;
    float default_density = 1000.0f;
    float units_per_meter = 1.0f;
    bool add_physics_scene = true;
    bool root_as_default_prim = true;
    bool omit_center_of_mass = false;
    bool omit_diagonal_inertia = false;
    bool write_sites = true;
    bool split_usd = false;
    bool smooth_mesh = false;
    std::int32_t smooth_ratio = 1;
    bool generate_lod = false;
    bool generate_global_config = false;
    std::string mjcf_path;
    std::string output_dir;
    std::string model_name;
    std::string root_prim_path;
    //! Set by the import: the elements of the model the reader left out, each
    //! of them reported through the trace.
    std::size_t left_out_elements = 0;
    //! Set by the import: it failed because MuJoCo refused the model, and its
    //! error is MuJoCo's message.
    bool refused_by_mujoco = false;
    //! Where the reader writes the files it makes from the model (point-cloud
    //! meshes). The pipeline sets a private folder of its own; when empty such
    //! files cannot be written. The model's own folder is never written.
    std::string generated_dir;
    //! Set by the pipeline for the time of one import: MuJoCo's compiled
    //! pixels of a texture by its MJCF name, or null when MuJoCo gave none;
    //! the first call may wait for MuJoCo's compile. When unset, the textures
    //! whose pixels only that compile makes (builtin ones with random marks)
    //! are left out.
    std::function<const mujoco::CompiledTexture*(const std::string& name)> compiled_texture;
};
