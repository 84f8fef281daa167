/*
 * Runs a batch's imports on worker threads while the batch fetches their outcomes one at a time.
 * Each worker claims the next position of the order and converts that model, and the import gets
 * its turn through WaitForTurn once Finish has named its index. Finish then sleeps until the
 * worker has stored the outcome. One mutex guards the claims, the turn and the outcomes, and one
 * condition variable carries the wake-ups in both directions.
 */
#include <Importer/Batch/ConversionAhead.h>

#include <Importer/Batch/ValidationAhead.h>
#include <Importer/MjcfToUsd/Mjcf.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace Mujoco
{
    ConversionAhead::ConversionAhead(std::vector<ImportConfig>& configs, std::vector<std::size_t> order, ValidationAhead& validations,
                                     std::size_t threads)
        : m_configs(configs)
        , m_order(std::move(order))
        , m_validations(validations)
        , m_outcomes(configs.size())
    {
        // Never more threads than models, but at least one: 8 threads for 3 models give 3, and 0
        // threads give 1.
        const std::size_t count = std::max<std::size_t>(1, std::min(threads, m_order.size()));
        for (std::size_t i = 0; i < count; ++i)
        {
            try
            {
                m_threads.emplace_back([this] { Run(); });
            }
            catch (const std::system_error&)
            {
                // One running thread can still work through the whole order; with none, Finish
                // would wait for ever.
                if (m_threads.empty())
                {
                    throw;
                }
                break; // fewer at once
            }
        }
    }

    ConversionAhead::~ConversionAhead()
    {
        {
            // Set under the mutex although atomic: a waiter that has tested its condition but is
            // not yet asleep would otherwise miss the notification, and join would hang.
            std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        m_changed.notify_all();
        // An import still waiting for its verdict would wait for MuJoCo on a
        // model nobody imports any more.
        m_validations.Abandon();
        for (std::thread& thread : m_threads)
        {
            thread.join();
        }
    }

    bool ConversionAhead::WaitForTurn(std::size_t index)
    {
        std::unique_lock lock(m_mutex);
        // An empty m_turn equals no index, so no import gets its turn before the first Finish.
        m_changed.wait(lock, [&] { return m_ended || m_turn == index; });
        return !m_ended;
    }

    void ConversionAhead::Run()
    {
        for (;;)
        {
            std::size_t index = 0;
            {
                std::lock_guard lock(m_mutex);
                if (m_ended || m_claimed == m_order.size())
                {
                    return;
                }
                // Claiming in order keeps threads that wait for later turns from holding up an
                // earlier model, which already has its own thread.
                index = m_order[m_claimed++];
            }
            Outcome outcome;
            // Constructed here: the notes and output of an import are those of its own thread.
            outcome.output = std::make_unique<ConversionOutput::Capture>();
            outcome.notes = std::make_unique<ImportNotes>();
            const mujoco::ImportTurn turn{ [this, index] { return WaitForTurn(index); }, [this] { return m_ended.load(); } };
            outcome.done = mujoco::createAssetFromMJCF(
                m_configs[index], outcome.error, [this, index] { return m_validations.Take(index); }, &turn);
            // Stopped on this thread, whose thread-local pointers still lead to these objects,
            // before the outcome passes to the thread that calls Finish.
            outcome.notes->Stop();
            outcome.output->Stop();
            {
                std::lock_guard lock(m_mutex);
                m_outcomes[index] = std::move(outcome);
            }
            m_changed.notify_all();
        }
    }

    ConversionAhead::Outcome ConversionAhead::Finish(std::size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_turn = index;
        m_changed.notify_all();
        // Holds at once when the import ended without waiting for its turn, as an early failure
        // can.
        m_changed.wait(lock, [&] { return m_outcomes[index].has_value(); });
        Outcome outcome = std::move(*m_outcomes[index]);
        // A moved-from optional still counts as filled, so it is emptied by hand.
        m_outcomes[index].reset();
        return outcome;
    }
} // namespace Mujoco
