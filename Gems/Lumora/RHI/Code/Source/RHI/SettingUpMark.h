#pragma once
// A pool marks a resource while the back end sets it up, so that a second
// registration of it from inside that set-up (or from another pool) is
// refused. The mark goes however the set-up ends, a throw included.

#include <mutex>

namespace VQ::RHI
{
    //! Erases the key from the set, under the mutex, when it goes.
    template<class Set, class Mutex>
    class SettingUpMark
    {
    public:
        SettingUpMark(Set& set, Mutex& mutex, typename Set::key_type key)
            : m_set(set)
            , m_mutex(mutex)
            , m_key(key)
        {
        }
        ~SettingUpMark()
        {
            std::unique_lock lock(m_mutex);
            m_set.erase(m_key);
        }
        SettingUpMark(const SettingUpMark&) = delete;
        SettingUpMark& operator=(const SettingUpMark&) = delete;

    private:
        Set& m_set;
        Mutex& m_mutex;
        typename Set::key_type m_key;
    };
} // namespace VQ::RHI
