#pragma once
// The answer of one processor to one processing stage, and the fold of many
// answers into the stage's answer: a failure wins over a success, a success
// over "ignored", whatever the order of the answers.

#include <VqCore/base.h>

namespace VQ::SceneAPI::Events
{
    enum class ProcessingResult : VQ::u32
    {
        Ignored = 0,
        Success = 1,
        Failure = 2,
    };

    class ProcessingResultCombiner
    {
    public:
        ProcessingResult GetResult() const { return m_result; }

        //! Folds an answer in; bus broadcasts assign each handler's answer this way.
        //! A value outside the enumeration leaves the held result as it is.
        ProcessingResultCombiner& operator=(ProcessingResult result)
        {
            if (result == ProcessingResult::Failure || (result == ProcessingResult::Success && m_result != ProcessingResult::Failure))
            {
                m_result = result;
            }
            return *this;
        }
        ProcessingResultCombiner& operator+=(ProcessingResult result) { return *this = result; }

    private:
        ProcessingResult m_result = ProcessingResult::Ignored;
    };
} // namespace VQ::SceneAPI::Events
