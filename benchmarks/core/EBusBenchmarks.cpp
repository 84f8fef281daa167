// A broadcast on a single-address, multi-handler bus without a lock against
// the loop it stands for: virtual calls through a vector of pointers.
#include <VqCore/EBus/EBus.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
    struct CountEvents : VQ::EBusTraits
    {
        virtual ~CountEvents() = default;
        virtual void Add(int value) = 0;
    };
    using CountBus = VQ::EBus<CountEvents>;

    struct CountHandler : CountBus::Handler
    {
        void Add(int value) override { m_sum += value; }
        int m_sum = 0;
    };

    struct Plain
    {
        virtual ~Plain() = default;
        virtual void Add(int value) = 0;
    };
    struct PlainCounter : Plain
    {
        void Add(int value) override { m_sum += value; }
        int m_sum = 0;
    };

    void EBusBroadcast(benchmark::State& state)
    {
        // Held by pointer so that a connected handler keeps its address when the vector grows.
        std::vector<std::unique_ptr<CountHandler>> handlers;
        for (int64_t i = 0; i < state.range(0); ++i)
        {
            handlers.push_back(std::make_unique<CountHandler>());
            handlers.back()->BusConnect();
        }
        for (auto _ : state)
        {
            // One broadcast reaches every connected handler, so each m_sum grows by one per
            // iteration.
            CountBus::Broadcast(&CountEvents::Add, 1);
        }
        benchmark::DoNotOptimize(handlers.front()->m_sum);
        for (auto& handler : handlers)
        {
            // Handlers leave the bus before they are destroyed. One left connected would also be
            // counted in the next run's broadcasts.
            handler->BusDisconnect();
        }
        // An item is one handler call: 50 iterations with 10 handlers make 500 items, the same
        // unit as in VirtualLoop.
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    BENCHMARK(EBusBroadcast)->Arg(1)->Arg(10)->Arg(1000);

    void VirtualLoop(benchmark::State& state)
    {
        std::vector<std::unique_ptr<Plain>> owners;
        std::vector<Plain*> targets;
        for (int64_t i = 0; i < state.range(0); ++i)
        {
            owners.push_back(std::make_unique<PlainCounter>());
            targets.push_back(owners.back().get());
        }
        // Makes the compiler assume the counters and pointers may have changed, so it has to
        // reload them and cannot merge the additions of several rounds into one.
        benchmark::ClobberMemory();
        for (auto _ : state)
        {
            for (Plain* target : targets)
            {
                target->Add(1);
            }
            benchmark::ClobberMemory();
        }
        // The cast is valid because every target was made as a PlainCounter. front() needs at
        // least one element, which the registered arguments guarantee.
        benchmark::DoNotOptimize(static_cast<PlainCounter*>(targets.front())->m_sum);
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    BENCHMARK(VirtualLoop)->Arg(1)->Arg(10)->Arg(1000);
} // namespace
