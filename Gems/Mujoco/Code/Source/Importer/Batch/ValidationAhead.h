#pragma once
// Validates a batch's models with MuJoCo on a thread of its own, a couple of
// models ahead of the one being converted. A validation is mostly waiting for
// the MuJoCo process and a conversion is work in this one, so the two overlap
// and a batch takes about as long as MuJoCo needs for its models alone.
// Validations keep the batch's order; nothing but the thread validates while
// this object lives (the validation worker serialises callers anyway).

#include <Importer/MjcfToUsd/Mjcf.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Mujoco
{
    class ValidationAhead
    {
    public:
        //! How many validated models may wait to be taken.
        static constexpr std::size_t Ahead = 2;

        //! Starts validating files[0], files[1], ... at once. Empty paths are skipped.
        explicit ValidationAhead(std::vector<std::string> files);
        //! Lets the validation under way finish and validates no further.
        ~ValidationAhead();
        ValidationAhead(const ValidationAhead&) = delete;
        ValidationAhead& operator=(const ValidationAhead&) = delete;

        //! What MuJoCo said of files[index]; waits until it is known. Each
        //! index is taken once, in increasing order.
        mujoco::MjcfValidation Take(std::size_t index);

    private:
        void Run();

        const std::vector<std::string> m_files;
        std::mutex m_mutex;
        std::condition_variable m_changed;
        std::vector<std::optional<mujoco::MjcfValidation>> m_results;
        std::size_t m_waiting = 0; // outcomes validated and not yet taken
        bool m_stop = false;
        std::thread m_thread;
    };
} // namespace Mujoco
