#pragma once
// Validates a batch's models with MuJoCo on threads of their own, ahead of the
// one being converted. A validation is mostly waiting for a MuJoCo process and
// a conversion is work in this one, so the two overlap; and since each MuJoCo
// process validates one model at a time, the batch validates on as many of
// them as the machine has cores (WorkersSetting caps them, and there are never
// more than models): each thread drives one worker and takes the next model
// of the batch that no thread has taken yet. The first is the program's shared
// worker, which the tool launched first thing; the others are lanes of one
// more process launched when the batch starts, which compiles MuJoCo once for
// all of them, and a thread whose worker cannot start leaves the models to the
// others. MuJoCo is never left waiting for this side: each model's
// request goes out with the one before it on the same process, so that MuJoCo
// starts on it the moment it has answered that one, and validation runs on
// while outcomes wait to be taken (unless they hold many pixels). A process
// that has no model left is ended at once, while the last models convert.
// Outcomes are taken in the batch's order, and each is its own model's
// whichever process gave it: a many-worker batch converts, writes and prints
// exactly what a one-worker batch does.

#include <Importer/MjcfToUsd/Mjcf.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mujoco
{
    class MujocoValidationWorker;
}

namespace Mujoco
{
    class ValidationAhead
    {
    public:
        //! Bytes of MuJoCo's texture pixels that outcomes waiting to be taken
        //! may hold before validation waits, over all the workers: one outcome
        //! always may, and so may the model to be taken next.
        static constexpr std::size_t MaxWaitingPixelBytes = std::size_t(256) << 20;
        //! Settings-registry key of the number of MuJoCo processes a batch
        //! validates on at most, and never more than the cores this process
        //! may run on or MostWorkers. Missing, not a whole number or below 1:
        //! as many as those cores.
        static constexpr const char* WorkersSetting = "/ZENO/Mujoco/Validation/MaxWorkers";
        //! As many children as the handler of ending signals keeps track of
        //! (ChildProcess.cpp), so that a stopped run ends and reaps every one.
        static constexpr std::size_t MostWorkers = 16;

        //! Starts validating files[0], files[1], ... at once on the workers the
        //! setting allows. Empty paths are skipped.
        explicit ValidationAhead(std::vector<std::string> files);
        //! The same on at most maxWorkers workers (at least one).
        ValidationAhead(std::vector<std::string> files, std::size_t maxWorkers);
        //! Ends the validations under way at once (nobody takes their
        //! outcomes), validates no further and drops the requests sent ahead.
        ~ValidationAhead();
        ValidationAhead(const ValidationAhead&) = delete;
        ValidationAhead& operator=(const ValidationAhead&) = delete;

        //! What MuJoCo said of files[index]; waits until it is known. Each
        //! index is taken once; several threads may take at once, each its own.
        //! After Abandon, a model not validated yet comes back refused.
        mujoco::MjcfValidation Take(std::size_t index);

        //! What the destructor does first: the validations under way end at
        //! once and none follows, so that nobody waits on a model that the
        //! batch no longer imports.
        void Abandon();

        //! Makes sure the plug-ins have been looked for, and so the line that
        //! names those missing printed (waiting for the shared worker to be
        //! ready if no validation has done it yet). Called before the batch
        //! prints anything of its own after the start, that line stands before
        //! the first model's lines on every run, however many workers there
        //! are and however fast MuJoCo starts.
        void ReportPlugins();

        //! The workers this batch validates on.
        std::size_t Workers() const { return m_threads.size(); }

        //! The workers the setting and the machine allow a batch: the cores
        //! this process may run on, no more than WorkersSetting when it is a
        //! whole number of at least 1, and at most MostWorkers.
        static std::size_t WorkersAllowed();

    private:
        //! Drives one worker: the shared one when worker is null.
        void Run(mujoco::MujocoValidationWorker* worker);
        //! The first model no thread has taken yet, now taken; m_files.size()
        //! when none is left. Called with m_mutex held.
        std::size_t Claim();
        //! The first model at or after index that is not an empty path.
        std::size_t FileAt(std::size_t index) const;

        const std::vector<std::string> m_files;
        std::mutex m_mutex;
        std::condition_variable m_changed;
        std::vector<std::optional<mujoco::MjcfValidation>> m_results;
        std::size_t m_claimed = 0; // models before this one have a thread
        std::size_t m_taken = 0; // models before this one were all taken
        std::vector<bool> m_wasTaken;
        std::size_t m_waiting = 0; // outcomes validated and not yet taken
        std::size_t m_waitingPixelBytes = 0; // their texture pixels
        bool m_stop = false;
        //! The workers beyond the shared one, each driven by a thread of its own.
        std::vector<std::unique_ptr<mujoco::MujocoValidationWorker>> m_ownWorkers;
        std::vector<std::thread> m_threads;
    };
} // namespace Mujoco
