#pragma once
// A start that runs the back end's own set-up marks itself while that runs, so
// that a start asked for again from inside it is refused. The mark goes however
// the set-up ends, a throw included: left set, the object could never be
// started again.

namespace VQ::RHI
{
    //! Sets the flag for its lifetime.
    class StartInProgress
    {
    public:
        explicit StartInProgress(bool& flag)
            : m_flag(flag)
        {
            m_flag = true;
        }
        ~StartInProgress() { m_flag = false; }
        StartInProgress(const StartInProgress&) = delete;
        StartInProgress& operator=(const StartInProgress&) = delete;

    private:
        bool& m_flag;
    };
} // namespace VQ::RHI
