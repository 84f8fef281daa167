#include <Importer/Batch/ValidationAhead.h>

namespace Mujoco
{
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
                // Counted in outcomes waiting to be taken, not in positions:
                // empty paths in between must not hold back the one asked for.
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || m_waiting < Ahead; });
                if (m_stop)
                {
                    return;
                }
            }
            mujoco::MjcfValidation result = mujoco::validateMJCF(m_files[i]);
            {
                std::lock_guard lock(m_mutex);
                m_results[i] = std::move(result);
                ++m_waiting;
            }
            m_changed.notify_all();
        }
    }

    mujoco::MjcfValidation ValidationAhead::Take(std::size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_results[index].has_value(); });
        mujoco::MjcfValidation result = std::move(*m_results[index]);
        m_results[index].reset();
        --m_waiting;
        lock.unlock();
        m_changed.notify_all();
        return result;
    }
} // namespace Mujoco
