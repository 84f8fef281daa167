#pragma once
// Validates a batch's models with MuJoCo on a thread of its own, ahead of the
// one being converted. A validation is mostly waiting for the MuJoCo process
// and a conversion is work in this one, so the two overlap and a batch takes
// about as long as MuJoCo needs for its models alone. MuJoCo is never left
// waiting for this side: each model's request goes out with the one before
// it, so that MuJoCo starts on it the moment it has answered that one, and
// validation runs on while outcomes wait to be taken (unless they hold many
// pixels). Once every model is validated, MuJoCo's process is ended, while
// the last models convert. Validations keep the batch's order; nothing but
// the thread validates while this object lives (the validation worker
// serialises callers anyway).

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
        //! Bytes of MuJoCo's texture pixels that outcomes waiting to be taken
        //! may hold before validation waits: one outcome always may.
        static constexpr std::size_t MaxWaitingPixelBytes = std::size_t(256) << 20;

        //! Starts validating files[0], files[1], ... at once. Empty paths are skipped.
        explicit ValidationAhead(std::vector<std::string> files);
        //! Lets the validation under way finish, validates no further and
        //! drops the request sent ahead for the model after it.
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
        std::size_t m_waitingPixelBytes = 0; // their texture pixels
        bool m_stop = false;
        std::thread m_thread;
    };
} // namespace Mujoco
