#include <Importer/Batch/ValidationAhead.h>

#include <Importer/MjcfToUsd/MujocoUsdAssetProvider.h>
#include <Importer/Validation/MujocoValidationWorker.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <algorithm>
#include <cstddef>
#include <system_error>

#include <sched.h>

namespace Mujoco
{
    namespace
    {
        std::size_t PixelBytes(const mujoco::MjcfValidation& validation)
        {
            std::size_t bytes = 0;
            for (const mujoco::CompiledTexture& texture : validation.textures)
            {
                bytes += texture.pixels.size();
            }
            return bytes;
        }

        //! The cores this process may run on (a taskset or a container narrows them).
        std::size_t UsableCores()
        {
            cpu_set_t allowed;
            CPU_ZERO(&allowed);
            if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
            {
                return static_cast<std::size_t>(CPU_COUNT(&allowed));
            }
            return std::max(1u, std::thread::hardware_concurrency());
        }
    } // namespace

    std::size_t ValidationAhead::WorkersAllowed()
    {
        std::size_t workers = UsableCores();
        if (const VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            VQ::s64 value = 0;
            VQ::u64 unsignedValue = 0;
            // A cap: more processes than cores would only take turns on them.
            if (registry->Get(value, WorkersSetting) && value >= 1)
            {
                workers = std::min(workers, static_cast<std::size_t>(std::min<VQ::s64>(value, MostWorkers)));
            }
            else if (registry->Get(unsignedValue, WorkersSetting) && unsignedValue >= 1)
            {
                workers = std::min(workers, static_cast<std::size_t>(std::min<VQ::u64>(unsignedValue, MostWorkers)));
            }
        }
        return std::min(workers, MostWorkers);
    }

    ValidationAhead::ValidationAhead(std::vector<std::string> files)
        : ValidationAhead(std::move(files), WorkersAllowed())
    {
    }

    ValidationAhead::ValidationAhead(std::vector<std::string> files, std::size_t maxWorkers)
        : m_files(std::move(files))
        , m_results(m_files.size())
        , m_wasTaken(m_files.size(), false)
    {
        const std::size_t models = static_cast<std::size_t>(std::count_if(m_files.begin(), m_files.end(), [](const std::string& file) { return !file.empty(); }));
        const std::size_t workers = std::max<std::size_t>(1, std::min({ maxWorkers, models, MostWorkers }));
        // The other workers are lanes of one process, which starts loading
        // MuJoCo now and compiles its module once for all of them; the shared
        // worker has been loading since the tool started. A process that
        // cannot be launched leaves the models to the shared worker, which
        // then answers as a one-worker batch would.
        if (workers > 1)
        {
            std::string reason;
            m_ownWorkers = mujoco::MujocoValidationWorker::LaunchLanes(workers - 1, reason, mujoco::MujocoValidationWorker::Options{});
        }
        // The plug-ins are shared with the lanes here, before any validation
        // holds the shared worker: a lane's thread asking for them would wait
        // for the whole of the shared worker's first validation, idle all that
        // time. Looking for them needs the shared worker's node ready (MuJoCo
        // names the plug-ins it has by itself), so a batch without lanes leaves
        // that to its validation thread: the first model converts meanwhile,
        // while node starts, and ReportPlugins keeps the line in its place.
        if (!m_ownWorkers.empty())
        {
            mujoco::MujocoUsdAssetProvider::LoadPlugins();
        }
        for (const std::unique_ptr<mujoco::MujocoValidationWorker>& worker : m_ownWorkers)
        {
            mujoco::MujocoUsdAssetProvider::ShareRegisteredPlugins(*worker);
        }
        // The system may refuse a thread halfway (no room for one): each thread
        // claims the next model, so those that started validate them all, and
        // a lane left without a thread ends here. A batch that has none at all
        // fails with the refusal.
        m_threads.emplace_back([this] { Run(nullptr); });
        std::size_t lanesRunning = 0;
        for (; lanesRunning < m_ownWorkers.size(); ++lanesRunning)
        {
            try
            {
                m_threads.emplace_back([this, own = m_ownWorkers[lanesRunning].get()] { Run(own); });
            }
            catch (const std::system_error&)
            {
                break;
            }
        }
        m_ownWorkers.erase(m_ownWorkers.begin() + static_cast<std::ptrdiff_t>(lanesRunning), m_ownWorkers.end());
    }

    void ValidationAhead::Abandon()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        // A batch that stops early (its first failure) waits for no MuJoCo
        // process: the validations under way, of models after the failed one
        // that nobody will take, end at once.
        mujoco::MujocoValidationWorker::Shared().Cancel();
        for (const std::unique_ptr<mujoco::MujocoValidationWorker>& worker : m_ownWorkers)
        {
            worker->Cancel();
        }
    }

    ValidationAhead::~ValidationAhead()
    {
        Abandon();
        mujoco::MujocoValidationWorker& shared = mujoco::MujocoValidationWorker::Shared();
        for (std::thread& thread : m_threads)
        {
            thread.join();
        }
        shared.Resume();
        // Reaped here, whether it was killed under way or had ended.
        mujoco::MujocoUsdAssetProvider::EndValidator();
    }

    void ValidationAhead::ReportPlugins()
    {
        // Loads them unless a validation has; done once for the whole program.
        mujoco::MujocoUsdAssetProvider::LoadPlugins();
    }

    std::size_t ValidationAhead::FileAt(std::size_t index) const
    {
        while (index < m_files.size() && m_files[index].empty())
        {
            ++index;
        }
        return index;
    }

    std::size_t ValidationAhead::Claim()
    {
        const std::size_t index = FileAt(m_claimed);
        m_claimed = std::min(index + 1, m_files.size());
        return index;
    }

    void ValidationAhead::Run(mujoco::MujocoValidationWorker* worker)
    {
        if (worker != nullptr)
        {
            // A lane validates a model only once MuJoCo runs in it: one that
            // cannot start leaves its share to the others, which then answer
            // as a one-worker batch would.
            std::string reason;
            if (!worker->EnsureStarted(reason))
            {
                return;
            }
            {
                std::lock_guard lock(m_mutex);
                if (m_stop || FileAt(m_claimed) == m_files.size())
                {
                    worker->End();
                    return;
                }
            }
        }

        std::size_t current = 0;
        {
            std::lock_guard lock(m_mutex);
            current = Claim();
        }
        while (current < m_files.size())
        {
            std::size_t next = m_files.size();
            {
                std::unique_lock lock(m_mutex);
                // The model to be taken next always goes on: the outcomes that
                // wait are of later models, and only its taking frees them.
                m_changed.wait(lock, [&] {
                    return m_stop || m_waiting == 0 || m_waitingPixelBytes <= MaxWaitingPixelBytes || FileAt(m_taken) == current;
                });
                if (m_stop)
                {
                    break;
                }
                next = Claim();
            }
            mujoco::MjcfValidation result =
                mujoco::validateMJCF(m_files[current], next < m_files.size() ? m_files[next] : std::string(), worker);
            {
                std::lock_guard lock(m_mutex);
                m_waitingPixelBytes += PixelBytes(result);
                m_results[current] = std::move(result);
                ++m_waiting;
            }
            m_changed.notify_all();
            current = next;
        }
        if (worker != nullptr)
        {
            // Killed when a request sent ahead is still out; a process of a
            // batch that is done ends meanwhile, while the last models convert.
            worker->End();
        }
        else if (current == m_files.size())
        {
            mujoco::MujocoUsdAssetProvider::EndValidator();
        }
    }

    mujoco::MjcfValidation ValidationAhead::Take(std::size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stop || m_results[index].has_value(); });
        if (!m_results[index].has_value())
        {
            mujoco::MjcfValidation abandoned;
            abandoned.message = "the batch ended before MuJoCo validated this model";
            return abandoned;
        }
        mujoco::MjcfValidation result = std::move(*m_results[index]);
        m_results[index].reset();
        --m_waiting;
        m_waitingPixelBytes -= PixelBytes(result);
        // Conversions running side by side take out of order: the first model
        // not yet taken is the one whose validation always goes on.
        m_wasTaken[index] = true;
        while (m_taken < m_files.size() && (m_wasTaken[m_taken] || m_files[m_taken].empty()))
        {
            ++m_taken;
        }
        lock.unlock();
        m_changed.notify_all();
        return result;
    }
} // namespace Mujoco
