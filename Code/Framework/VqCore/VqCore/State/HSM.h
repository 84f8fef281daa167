#pragma once
// A small hierarchical state machine. Each state has a handler, an optional
// super state and an optional default sub state. Events go to the current
// state and bubble up through its super states until a handler returns true.
// A handler may call Transition while it handles an event: the machine exits
// the states below the common root of the handling state and the target,
// and, once the handler has returned true, enters the states down to the
// target and then its default sub states. Entering and exiting states get the
// reserved events StateEnterEvent and StateExitEvent, during which
// transitions are refused. The states live in a fixed array inside the
// machine; misuse is reported through the trace's assert.
//
// Not thread-safe; dispatch events one at a time (a handler must not
// dispatch, queue the event instead: a dispatch from a handler is refused).
// A handler may destroy the machine; the call that ran it then returns
// without touching the machine again.

#include <VqCore/base.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class HSM
    {
    public:
        using StateId = u8;
        //! Ids 0 to 253 name states.
        static constexpr StateId MaxStates = 254;
        //! No state: no current state, super state, default sub state or pending transition.
        static constexpr StateId NoState = 255;

        enum ReservedEventIds : s32
        {
            StateEnterEvent = -1,
            StateExitEvent = -2,
        };

        struct Event
        {
            s32 m_id = 0; //!< below 0 is reserved
            void* m_userData = nullptr;
        };

        //! Returns true when it handled the event.
        using StateHandler = VQStd::function<bool(HSM& machine, const Event& event)>;

        struct State
        {
            StateHandler m_handler;
            StateId m_superState = NoState;
            StateId m_subState = NoState;
            const char* m_name = nullptr; //!< not owned
            //! A handler set or cleared while the state's handler runs; it takes over once that call has returned,
            //! so the running handler is never destroyed under itself.
            StateHandler m_pendingHandler;
            bool m_handlerPending = false;
            u8 m_callDepth = 0; //!< calls of the handler in progress
        };

        //! `name` is not copied and must outlive the machine.
        explicit HSM(const char* name);

        //! A state without super state is the top state; there must be exactly one: a second is refused (reported).
        //! Called from inside the state's own handler, the new handler is used once that handler has returned.
        void SetStateHandler(StateId id, const char* name, const StateHandler& handler, StateId superId = NoState, StateId subId = NoState);
        //! Clears handler, name and super state; keeps the default sub state. A cleared top state is the top no more.
        void ClearStateHandler(StateId id);
        //! Enters the top state and then its default sub states; refused (reported) once started.
        void Start();
        //! True when some state handled the event.
        bool Dispatch(const Event& event);
        //! Only from a handler called by Dispatch, never on entry or exit.
        void Transition(StateId target);
        //! True when the current state is `id` or lies below it.
        bool IsInState(StateId id) const;
        //! 1 when equal; otherwise how many levels from `from` up to the first of
        //! its ancestors (or itself) that is `to` or above it; -1 when none is.
        int StepsToCommonRoot(StateId from, StateId to) const;

        const char* GetName() const { return m_name; }

    private:
        //! The super state of a valid id, else NoState.
        StateId SuperOf(StateId id) const;
        //! True when `ancestor` is `id` or one of its super states.
        bool IsSelfOrAncestor(StateId ancestor, StateId id) const;
        bool CallHandler(StateId id, const Event& event);
        //! Sets a state's handler, or leaves it pending while that state's handler runs.
        static void AssignHandler(State& state, const StateHandler& handler);
        bool CallHandler(StateId id, s32 eventId);
        //! Enters from the current state down to the next state; false when the path is broken.
        bool OnEnterSubState();
        //! The current state's default sub state, or NoState (reported) when it names the state itself.
        StateId DefaultSubStateOfCurrent();

        //! Points at the flag of the innermost call of the machine on the stack, which the destructor sets;
        //! never copied, since it belongs to the calls of this very object.
        struct DestructionWatch
        {
            DestructionWatch() = default;
            DestructionWatch(const DestructionWatch&) {}
            DestructionWatch& operator=(const DestructionWatch&) { return *this; }
            ~DestructionWatch() { DestroyedWhileCalling::MarkDestroyed(m_flag); }
            bool* m_flag = nullptr;
        };
        const char* m_name;
        StateId m_curState = NoState;
        StateId m_nextState = NoState;
        StateId m_transitionSource = NoState;
        StateId m_dispatchingState = NoState;
        StateId m_topState = NoState;
        bool m_inTransition = false;
        State m_states[MaxStates];
        DestructionWatch m_watch;
    };
} // namespace VQ
