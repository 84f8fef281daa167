#include <Importer/MjcfToUsd/MujocoUsdAssetProvider.h>

#include <Importer/Validation/MujocoValidationWorker.h>
#include <Runtime/MujocoPluginLoader.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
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

        //! Set, under ValidationMutex, once the plug-ins have been loaded and
        //! the line naming those missing printed; read without the lock.
        std::atomic<bool>& PluginsLoaded()
        {
            static std::atomic<bool> loaded{ false };
            return loaded;
        }

        //! With ValidationMutex held.
        void LoadPluginsLocked()
        {
            Mujoco::EnsureMujocoPluginsLoaded();
            PluginsLoaded().store(true);
        }
    } // namespace

    bool MujocoUsdAssetProvider::CheckXML(const std::string& path, std::string& message)
    {
        std::vector<CompiledTexture> textures;
        return CheckXML(path, message, textures);
    }

    namespace
    {
        //! The request goes out before the plug-ins are known to MuJoCo, which
        //! needs the worker ready: node takes it in while MuJoCo loads. The
        //! next model's goes right behind it (unless it is out already, sent
        //! with the model before), so that MuJoCo never waits for this caller
        //! between the two.
        void SubmitWithNext(MujocoValidationWorker& worker, const std::string& path, const std::string& next)
        {
            const std::vector<std::string> found = Mujoco::FoundMujocoPlugins();
            if (worker.Submitted() == 0)
            {
                worker.Submit(path, found);
            }
            if (!next.empty() && worker.Submitted() == 1)
            {
                worker.Submit(next, found);
            }
        }

        //! MuJoCo's verdict from a worker that has the model's request out.
        bool Verdict(MujocoValidationWorker& worker, const std::string& path, std::string& message, std::vector<CompiledTexture>& textures)
        {
            using Provider = MujocoUsdAssetProvider;
            // The USD placeholder, which MuJoCo's own decoder and resource
            // provider interfaces would give, is put in place by the validator.
            worker.SetValidationLimit(Provider::TimeLimit());
            MujocoValidationWorker::Result result = worker.Validate(path);
            if (!result.m_compiled)
            {
                if (result.m_timedOut)
                {
                    result.m_message += std::string("; the limit is the setting ") + Provider::TimeLimitSetting;
                    if (result.m_elements > MujocoValidationWorker::LimitElements)
                    {
                        result.m_message += " (" + MujocoValidationWorker::SecondsText(worker.ValidationLimit()) + ") times the square of the model's " +
                            std::to_string(result.m_elements) + " elements over " + std::to_string(MujocoValidationWorker::LimitElements);
                    }
                }
                message = std::move(result.m_message);
                return false;
            }
            message.clear();
            textures = std::move(result.m_textures);
            return true;
        }
    } // namespace

    bool MujocoUsdAssetProvider::CheckXML(const std::string& path, std::string& message, std::vector<CompiledTexture>& textures,
                                          const std::string& next)
    {
        std::lock_guard<std::mutex> lock(ValidationMutex());
        MujocoValidationWorker& worker = MujocoValidationWorker::Shared();
        SubmitWithNext(worker, path, next);
        LoadPluginsLocked();
        return Verdict(worker, path, message, textures);
    }

    bool MujocoUsdAssetProvider::CheckXML(MujocoValidationWorker& worker, const std::string& path, std::string& message,
                                          std::vector<CompiledTexture>& textures, const std::string& next)
    {
        SubmitWithNext(worker, path, next);
        return Verdict(worker, path, message, textures);
    }

    void MujocoUsdAssetProvider::LoadPlugins()
    {
        // A batch asks after every model; the lock may be held for the whole
        // of the next model's validation by then.
        if (PluginsLoaded().load())
        {
            return;
        }
        std::lock_guard<std::mutex> lock(ValidationMutex());
        LoadPluginsLocked();
    }

    void MujocoUsdAssetProvider::ShareRegisteredPlugins(MujocoValidationWorker& worker)
    {
        std::lock_guard<std::mutex> lock(ValidationMutex());
        LoadPluginsLocked();
        for (const std::string& plugin : MujocoValidationWorker::Shared().RegisteredPlugins())
        {
            worker.RegisterPlugin(plugin);
        }
    }


    void MujocoUsdAssetProvider::DropAnnounced()
    {
        std::lock_guard<std::mutex> lock(ValidationMutex());
        MujocoValidationWorker& worker = MujocoValidationWorker::Shared();
        if (worker.Submitted() > 0)
        {
            worker.End();
        }
    }

    void MujocoUsdAssetProvider::EndValidator()
    {
        std::lock_guard<std::mutex> lock(ValidationMutex());
        MujocoValidationWorker::Shared().End();
    }

    std::chrono::milliseconds MujocoUsdAssetProvider::TimeLimit()
    {
        double seconds = 0.0;
        if (const VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            VQ::s64 whole = 0;
            if (!registry->Get(seconds, TimeLimitSetting) && registry->Get(whole, TimeLimitSetting))
            {
                seconds = static_cast<double>(whole);
            }
        }
        // A day at most, so that the deadline stays far from the clock's range.
        if (!std::isfinite(seconds) || seconds <= 0.0)
        {
            return MujocoValidationWorker::DefaultValidationLimit;
        }
        return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(std::min(seconds, 86400.0) * 1000.0)));
    }
} // namespace mujoco
