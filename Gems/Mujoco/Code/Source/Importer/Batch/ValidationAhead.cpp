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
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || i <= m_taken + Ahead; });
                if (m_stop)
                {
                    return;
                }
            }
            if (m_files[i].empty())
            {
                continue;
            }
            mujoco::MjcfValidation result = mujoco::validateMJCF(m_files[i]);
            {
                std::lock_guard lock(m_mutex);
                m_results[i] = std::move(result);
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
        m_taken = index;
        lock.unlock();
        m_changed.notify_all();
        return result;
    }
} // namespace Mujoco
