#pragma once
// Reads and converts a batch's models on threads of their own, several at
// once, while the models before them are put in place. A conversion is work
// in this process that does not depend on any other model's, so the models of
// a batch convert side by side as MuJoCo validates them side by side; what a
// user sees stays that of a batch done one model after the other: each
// import puts its files in place only when the batch has finished the model
// before it (ImportTurn), its notes are collected on its own thread and
// printed by the batch in the configuration's order, and a failure ends the
// batch before any later model is placed. The imports under way when the
// batch ends stop early and leave nothing behind but their temporary folders,
// which go with them. What an import writes straight to the output on its
// thread is held back until the batch reports it (ConversionOutput.h).
//
// As many conversions run at once as the batch has MuJoCo workers, so that
// memory grows with the number of models in flight, not with the batch.

#include <Importer/Batch/ConversionOutput.h>
#include <Importer/Batch/ImportNotes.h>
#include <Importer/MjcfToUsd/Common/MjcfImportConfig.h>

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Mujoco
{
    class ValidationAhead;

    class ConversionAhead
    {
    public:
        //! What one import came to.
        struct Outcome
        {
            bool done = false;
            QString error;
            //! What the import noted on the way, collected on its thread.
            std::unique_ptr<ImportNotes> notes;
            //! What it wrote straight to the output meanwhile, to be written
            //! out first when the batch reports the model.
            std::unique_ptr<ConversionOutput::Capture> output;
        };

        //! Starts importing configs[i] for every i in order (ascending indices
        //! into configs, whose entries must outlive the object), on `threads`
        //! threads (at least one), each model's verdict taken from
        //! validations[i]. A ConversionOutput must exist for its lifetime.
        ConversionAhead(std::vector<ImportConfig>& configs, std::vector<std::size_t> order, ValidationAhead& validations,
                        std::size_t threads);
        //! Ends the batch: imports waiting for their turn place nothing, those
        //! still reading stop early, validations nobody will take end at once;
        //! waits for the threads.
        ~ConversionAhead();
        ConversionAhead(const ConversionAhead&) = delete;
        ConversionAhead& operator=(const ConversionAhead&) = delete;

        //! Gives configs[index]'s import its turn to put its files in place
        //! and waits for its outcome. Called once for each index of the
        //! order, in that order.
        Outcome Finish(std::size_t index);

    private:
        void Run();
        //! Waits until index has its turn; false when the batch ended first.
        bool WaitForTurn(std::size_t index);

        std::vector<ImportConfig>& m_configs;
        const std::vector<std::size_t> m_order;
        ValidationAhead& m_validations;

        std::mutex m_mutex;
        std::condition_variable m_changed;
        std::size_t m_claimed = 0; // positions in m_order before this one have a thread
        std::optional<std::size_t> m_turn; // the index whose files may be placed now
        std::vector<std::optional<Outcome>> m_outcomes; // by index into m_configs
        std::atomic<bool> m_ended{ false };
        std::vector<std::thread> m_threads;
    };
} // namespace Mujoco
