#include <Importer/MjcfToUsd/Mjcf.h>

#include <Importer/MjcfToUsd/MjcfImporter.h>
#include <Importer/MjcfToUsd/MujocoUsdAssetProvider.h>

#include <Common/StageProcess.h>

#include <VqCore/Debug/Report.h>

#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/metrics.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <exception>
#include <memory>
#include <system_error>

namespace mujoco
{
    namespace
    {
        constexpr const char* Window = "Mujoco";

        //! Size handed to the post-processing with every stage.
        constexpr std::uint64_t PostProcessSize = 512;

        bool fail(QString& error, const QString& text, bool traced)
        {
            if (traced)
            {
                VQ_Error(Window, false, "%s", text.toUtf8().constData());
            }
            error = text;
            return false;
        }

        QString pathText(const std::filesystem::path& path)
        {
            return QString::fromStdString(path.string());
        }

        QString systemMessage(const std::error_code& code)
        {
            return QString::fromStdString(code.message());
        }
    } // namespace

    std::filesystem::path importTempFolder(const ImportConfig& config)
    {
        return std::filesystem::temp_directory_path() / ("MorvaStudio_" + config.model_name);
    }

    MjcfValidation validateMJCF(const std::string& mjcfPath)
    {
        MjcfValidation validation;
        validation.compiled = MujocoUsdAssetProvider::CheckXML(mjcfPath);
        if (!validation.compiled)
        {
            validation.message = QString::fromUtf8(MujocoUsdAssetProvider::GetLastValidationMessage().c_str());
        }
        return validation;
    }

    bool createAssetFromMJCF(ImportConfig& config, QString& error, const MjcfValidation* validation)
    {
        std::error_code code;
        const std::filesystem::path tempFolder = importTempFolder(config);

        // A failed import leaves its folder behind; the next import of the
        // same model starts clean.
        if (std::filesystem::exists(tempFolder, code))
        {
            std::filesystem::remove_all(tempFolder, code);
            if (code)
            {
                return fail(error, QString("cannot remove folder %1").arg(pathText(tempFolder)), true);
            }
        }
        if (!std::filesystem::create_directories(tempFolder, code) || code)
        {
            return fail(error, QString("cannot create folder %1").arg(pathText(tempFolder)), true);
        }

        const MjcfValidation validated = validation != nullptr ? *validation : validateMJCF(config.mjcf_path);
        if (!validated.compiled)
        {
            error = validated.message;
            return false;
        }

        const std::filesystem::path stagePath = tempFolder / (config.model_name + ".usda");
        pxr::UsdStageRefPtr stage = pxr::UsdStage::CreateNew(stagePath.string());
        if (!stage)
        {
            // Going on would copy an empty folder and call that a success.
            return fail(error, QString("cannot create stage %1").arg(pathText(stagePath)), true);
        }
        pxr::UsdGeomSetStageUpAxis(stage, pxr::UsdGeomTokens->z);

        try
        {
            pxr::UsdGeomSetStageMetersPerUnit(stage, 1.0 / static_cast<double>(config.units_per_meter));
            {
                auto importer = std::make_unique<MJCFImporter>(pxr::UsdStageWeakPtr(stage), config);
                importer->parse(config.mjcf_path);
                if (!importer->parsed)
                {
                    error = "Load mjcf failed";
                    return false;
                }
                if (!importer->ConvertToUsdStage(config.root_prim_path))
                {
                    error = "Failed to add entities";
                    return false;
                }

                UsdImport::StageProcessOptions options;
                options.smoothMesh = config.smooth_mesh;
                options.smoothRatio = config.smooth_ratio;
                options.generateLod = config.generate_lod;
                options.splitUsd = config.split_usd;
                options.lodMinTriangleCount = PostProcessSize;
                UsdImport::RunOnStage(stage, options);

                stage->Save();
            }

            const std::filesystem::path outputDir(config.output_dir);
            std::filesystem::create_directories(outputDir, code);
            if (code)
            {
                return fail(error,
                    QString("cannot create destination folder %1: %2").arg(QString::fromStdString(config.output_dir), systemMessage(code)),
                    true);
            }
            std::filesystem::copy(tempFolder, outputDir,
                std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, code);
            if (code)
            {
                return fail(error, QString("copy folder failed: %1").arg(systemMessage(code)), true);
            }

            stage = nullptr;
            std::filesystem::remove_all(tempFolder, code);
            if (code)
            {
                VQ_Error(Window, false, "cannot remove folder %s", tempFolder.string().c_str());
            }
        }
        catch (const std::exception& exception)
        {
            error = QString::fromUtf8(exception.what());
            return false;
        }
        return true;
    }
} // namespace mujoco
