#include <Importer/Batch/ValidationAhead.h>

#include <Importer/MjcfToUsd/MujocoUsdAssetProvider.h>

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
    } // namespace

    ValidationAhead::ValidationAhead(std::vector<std::string> files)
        : m_files(std::move(files))
        , m_results(m_files.size())
    {
        m_thread = std::thread([this] { Run(); });
    }

    ValidationAhead::~ValidationAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
        mujoco::MujocoUsdAssetProvider::DropAnnounced();
    }

    void ValidationAhead::Run()
    {
        for (std::size_t i = 0; i < m_files.size(); ++i)
        {
            if (m_files[i].empty())
            {
                continue;
            }
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || m_waiting == 0 || m_waitingPixelBytes <= MaxWaitingPixelBytes; });
                if (m_stop)
                {
                    return;
                }
            }
            std::size_t next = i + 1;
            while (next < m_files.size() && m_files[next].empty())
            {
                ++next;
            }
            mujoco::MjcfValidation result = mujoco::validateMJCF(m_files[i], next < m_files.size() ? m_files[next] : std::string());
            {
                std::lock_guard lock(m_mutex);
                m_waitingPixelBytes += PixelBytes(result);
                m_results[i] = std::move(result);
                ++m_waiting;
            }
            m_changed.notify_all();
        }
        // MuJoCo has answered for every model: its process ends meanwhile,
        // while the last ones convert, instead of after them.
        mujoco::MujocoUsdAssetProvider::EndValidator();
    }

    mujoco::MjcfValidation ValidationAhead::Take(std::size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_results[index].has_value(); });
        mujoco::MjcfValidation result = std::move(*m_results[index]);
        m_results[index].reset();
        --m_waiting;
        m_waitingPixelBytes -= PixelBytes(result);
        lock.unlock();
        m_changed.notify_all();
        return result;
    }
} // namespace Mujoco
