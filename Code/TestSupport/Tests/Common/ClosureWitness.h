#pragma once
// Tells, without depending on what the allocator does with freed memory,
// whether a stored callback's closure was destroyed while its own call ran:
// the fault of an owner that calls its stored callback in place while the
// callback replaces or clears it (or destroys the owner).
//
// Capture a ClosureWitness by value in the callback and open a call on its
// first line; the probe counts the witnesses destroyed while their call was
// open. Nothing of the closure is touched when the call closes.
//
//     VqTest::ClosureProbe probe;
//     owner.SetCallback([&owner, witness = VqTest::ClosureWitness(probe)] {
//         const auto call = witness.Enter();
//         owner.SetCallback({});
//     });
//     owner.Fire();
//     EXPECT_EQ(probe.m_destroyedInCall, 0);

namespace VqTest
{
    struct ClosureProbe
    {
        const void* m_running = nullptr;
        int m_destroyedInCall = 0;
    };

    class ClosureWitness
    {
    public:
        explicit ClosureWitness(ClosureProbe& probe)
            : m_probe(&probe)
        {
        }
        ClosureWitness(const ClosureWitness&) = default;
        ClosureWitness& operator=(const ClosureWitness&) = default;
        ~ClosureWitness()
        {
            if (m_probe->m_running == this)
            {
                ++m_probe->m_destroyedInCall;
            }
        }

        //! Marks this witness's call as running for as long as it lives; lives on the caller's stack.
        class Call
        {
        public:
            explicit Call(const ClosureWitness& witness)
                : m_probe(witness.m_probe)
                , m_previous(witness.m_probe->m_running)
            {
                m_probe->m_running = &witness;
            }
            ~Call() { m_probe->m_running = m_previous; }
            Call(const Call&) = delete;
            Call& operator=(const Call&) = delete;

        private:
            ClosureProbe* m_probe;
            const void* m_previous;
        };

        [[nodiscard]] Call Enter() const { return Call(*this); }

    private:
        ClosureProbe* m_probe;
    };
} // namespace VqTest
