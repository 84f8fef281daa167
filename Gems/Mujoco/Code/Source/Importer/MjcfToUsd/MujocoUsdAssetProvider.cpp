#include <Importer/MjcfToUsd/MujocoUsdAssetProvider.h>

#include <Importer/Validation/MujocoValidationWorker.h>
#include <Runtime/MujocoPluginLoader.h>

#include <mutex>

namespace mujoco
{
    namespace
    {
        std::mutex& ValidationMutex()
        {
            static std::mutex mutex;
            return mutex;
        }

        // Guarded by its own lock so that a reader never sees half a text; what
        // it holds is set under the validation lock.
        std::mutex s_messageMutex;
        std::string s_lastValidationMessage;

        void SetLastValidationMessage(std::string message)
        {
            std::lock_guard<std::mutex> lock(s_messageMutex);
            s_lastValidationMessage = std::move(message);
        }
    } // namespace

    bool MujocoUsdAssetProvider::CheckXML(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(ValidationMutex());
        Mujoco::EnsureMujocoPluginsLoaded();
        SetLastValidationMessage({});

        // The USD placeholder, which MuJoCo's own decoder and resource
        // provider interfaces would give, is put in place by the validator.
        MujocoValidationWorker::Result result = MujocoValidationWorker::Shared().Validate(path);
        if (!result.m_compiled)
        {
            SetLastValidationMessage(std::move(result.m_message));
            return false;
        }
        return true;
    }

    std::string MujocoUsdAssetProvider::GetLastValidationMessage()
    {
        std::lock_guard<std::mutex> lock(s_messageMutex);
        return s_lastValidationMessage;
    }
} // namespace mujoco
