#pragma once
// Sets a flag for the lifetime of a scope and puts its previous value back on
// every way out, so nested layout updates restore what the outer one set.

namespace VqQtComponents
{
    class ScopedFlag
    {
    public:
        explicit ScopedFlag(bool& flag)
            : m_flag(flag)
            , m_previous(flag)
        {
            m_flag = true;
        }
        ~ScopedFlag() { m_flag = m_previous; }
        ScopedFlag(const ScopedFlag&) = delete;
        ScopedFlag& operator=(const ScopedFlag&) = delete;

    private:
        bool& m_flag;
        bool m_previous;
    };
} // namespace VqQtComponents
