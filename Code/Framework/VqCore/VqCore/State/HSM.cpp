#include <VqCore/State/HSM.h>

#include <VqCore/Debug/Report.h>

#include <utility>

namespace VQ
{
    namespace
    {
        //! The deepest entry path one transition may take.
        constexpr int MaxEntryPathLength = 10;
    } // namespace

    HSM::HSM(const char* name)
        : m_name(name)
    {
    }

    HSM::StateId HSM::SuperOf(StateId id) const { return id < MaxStates ? m_states[id].m_superState : NoState; }

    bool HSM::IsSelfOrAncestor(StateId ancestor, StateId id) const
    {
        if (ancestor >= MaxStates)
        {
            return false;
        }
        // Bounded, so that a misconfigured cycle of super states cannot hang the machine.
        for (int level = 0; id < MaxStates && level <= MaxStates; ++level, id = SuperOf(id))
        {
            if (id == ancestor)
            {
                return true;
            }
        }
        return false;
    }

    bool HSM::CallHandler(StateId id, const Event& event)
    {
        if (id >= MaxStates || !m_states[id].m_handler)
        {
            return false;
        }
        State& state = m_states[id];
        bool* const gone = m_watch.m_flag;
        ++state.m_callDepth;
        const bool handled = state.m_handler(*this, event);
        if (gone != nullptr && *gone)
        {
            return handled; // the handler destroyed the machine, the state with it
        }
        if (--state.m_callDepth == 0 && state.m_handlerPending)
        {
            state.m_handler = std::move(state.m_pendingHandler);
            state.m_pendingHandler = nullptr;
            state.m_handlerPending = false;
        }
        return handled;
    }

    void HSM::AssignHandler(State& state, const StateHandler& handler)
    {
        if (state.m_callDepth > 0)
        {
            state.m_pendingHandler = handler;
            state.m_handlerPending = true;
            return;
        }
        state.m_handler = handler;
    }

    bool HSM::CallHandler(StateId id, s32 eventId)
    {
        Event event;
        event.m_id = eventId;
        return CallHandler(id, event);
    }

    void HSM::SetStateHandler(StateId id, const char* name, const StateHandler& handler, StateId superId, StateId subId)
    {
        if (id >= MaxStates || superId == MaxStates || subId == MaxStates)
        {
            VQ_Assert(false, "Invalid state");
            return;
        }
        if (superId == NoState)
        {
            // Refused: the machine would start at the second top, away from the states set up under the first.
            const bool secondTop = m_topState != NoState && m_topState != id;
            VQ_Assert(!secondTop, "A state without super state (top state) has been already set!");
            if (secondTop)
            {
                return;
            }
            m_topState = id;
        }
        else if (id == m_topState)
        {
            m_topState = NoState; // the top state moved under another
        }

        State& state = m_states[id];
        AssignHandler(state, handler);
        state.m_superState = superId;
        state.m_subState = subId;
        state.m_name = name;

        VQ_Error("HSM", superId == NoState || m_states[superId].m_subState != NoState,
            "The super state doesn't have defaule subId! It must have one if he has sub states. This is ok if set the super state sub Id later!");
    }

    void HSM::ClearStateHandler(StateId id)
    {
        if (id >= MaxStates)
        {
            VQ_Assert(false, "Invalid state");
            return;
        }
        State& state = m_states[id];
        AssignHandler(state, nullptr);
        state.m_name = nullptr;
        state.m_superState = NoState;
        if (id == m_topState)
        {
            m_topState = NoState; // a cleared state is no top to start at; another may take its place
        }
    }

    void HSM::Start()
    {
        if (m_curState != NoState)
        {
            // Entering the top state again would enter states that were never exited.
            VQ_Assert(false, "The machine is already started!");
            return;
        }
        if (m_topState == NoState)
        {
            VQ_Assert(false, "You must provide a valid top state (state without super state) to start a HSM!");
            return;
        }
        const DestroyedWhileCalling frame(m_watch.m_flag);
        m_curState = m_topState;
        m_nextState = NoState;
        m_inTransition = true;
        CallHandler(m_topState, StateEnterEvent);
        if (frame.Destroyed())
        {
            return;
        }
        m_inTransition = false;

        while ((m_nextState = DefaultSubStateOfCurrent()) != NoState)
        {
            if (!OnEnterSubState())
            {
                break;
            }
        }
    }

    HSM::StateId HSM::DefaultSubStateOfCurrent()
    {
        const StateId sub = m_curState < MaxStates ? m_states[m_curState].m_subState : NoState;
        if (sub == m_curState)
        {
            // A state is not its own child: entering it again would never end.
            VQ_Assert(false, "Next state is not a sub/child state of the current state!");
            return NoState;
        }
        return sub;
    }

    bool HSM::OnEnterSubState()
    {
        if (m_nextState == NoState)
        {
            VQ_Assert(false, "You must has set a valid transition state id!");
            return false;
        }

        StateId path[MaxEntryPathLength];
        int pathLength = 0;
        for (StateId id = m_nextState; id != m_curState; id = SuperOf(id))
        {
            if (id >= MaxStates)
            {
                VQ_Assert(false, "Next state is not a sub/child state of the current state!");
                m_nextState = NoState;
                return false;
            }
            VQ_Assert(m_states[id].m_handler, "State id points to an invalid state!");
            if (pathLength == MaxEntryPathLength)
            {
                // Entering only the lower part of the path would leave the machine
                // inside states whose super states were never entered.
                VQ_Assert(false, "New size cannot be larger than capacity");
                m_nextState = NoState;
                return false;
            }
            path[pathLength++] = id;
        }

        bool* const gone = m_watch.m_flag;
        for (int index = pathLength - 1; index >= 0; --index)
        {
            m_inTransition = true;
            CallHandler(path[index], StateEnterEvent);
            if (gone != nullptr && *gone)
            {
                return false;
            }
            m_inTransition = false;
        }
        m_curState = m_nextState;
        m_nextState = NoState;
        return true;
    }

    bool HSM::Dispatch(const Event& event)
    {
        VQ_Assert(event.m_id >= 0, "Events <0 are reserved for internal oprations!");
        // Refused: the inner dispatch would end the outer one's handling state under its handler,
        // and a transition that handler asks for afterwards would have no source. An enter or exit
        // handler counts as inside a dispatch even while Start runs it: an event handled there would
        // enter the states of the entry under way a second time.
        const bool nested = m_dispatchingState != NoState || m_inTransition;
        VQ_Assert(!nested,
            "You can't dispatch an event from within dispatch (make the machine really complicated), make sure you quque the events");
        if (nested)
        {
            return false;
        }

        const DestroyedWhileCalling frame(m_watch.m_flag);
        bool handled = false;
        StateId id = m_curState;
        for (int level = 0; id < MaxStates && level <= MaxStates; ++level, id = SuperOf(id))
        {
            m_dispatchingState = id;
            const bool handledHere = CallHandler(id, event);
            if (frame.Destroyed())
            {
                return handledHere;
            }
            // A handler that asked for a transition has had its exits run, whatever it answers: the
            // transition is finished here, and the states above it, exited already, are not asked.
            if (!handledHere && m_nextState == NoState)
            {
                continue;
            }
            handled = handledHere;
            while (m_nextState != NoState)
            {
                if (!OnEnterSubState())
                {
                    if (frame.Destroyed())
                    {
                        return true;
                    }
                    break;
                }
                m_nextState = DefaultSubStateOfCurrent();
            }
            break;
        }
        m_dispatchingState = NoState;
        return handled;
    }

    void HSM::Transition(StateId target)
    {
        const bool validTarget = target < MaxStates;
        VQ_Assert(validTarget, "Invalid state");
        VQ_Assert(!m_inTransition, "You are NOT allowed to execute state transition in the Enter/Exit events");
        VQ_Assert(m_dispatchingState != NoState, "You can call Transition only from a session event!");
        // Refused outside a dispatch too: the source remembered from an earlier one need not lie on
        // the current path any more, and exiting up to it would exit states that were never entered.
        if (m_inTransition || !validTarget || m_dispatchingState == NoState)
        {
            return;
        }
        // A second transition from the same handler would exit again from the source, already exited.
        const bool pending = m_nextState != NoState;
        VQ_Assert(!pending, "A transition is already pending!");
        if (pending)
        {
            return;
        }
        m_transitionSource = m_dispatchingState;
        const StateId source = m_transitionSource;

        // Known before anything is exited, so that a refused transition changes nothing.
        const int exitsFromSource = StepsToCommonRoot(source, target);
        if (exitsFromSource < 0)
        {
            VQ_Assert(false, "Cannot find common root between %d and %d state!", static_cast<int>(source), static_cast<int>(target));
            return;
        }

        const DestroyedWhileCalling frame(m_watch.m_flag);
        m_inTransition = true;
        StateId id = m_curState;
        for (int level = 0; id < MaxStates && id != source && level <= MaxStates; ++level, id = SuperOf(id))
        {
            CallHandler(id, StateExitEvent);
            if (frame.Destroyed())
            {
                return;
            }
        }
        id = source;
        for (int exits = 0; exits < exitsFromSource && id < MaxStates; ++exits, id = SuperOf(id))
        {
            CallHandler(id, StateExitEvent);
            if (frame.Destroyed())
            {
                return;
            }
        }
        m_inTransition = false;
        m_curState = id;
        m_nextState = target;
    }

    bool HSM::IsInState(StateId id) const { return IsSelfOrAncestor(id, m_curState); }

    int HSM::StepsToCommonRoot(StateId from, StateId to) const
    {
        if (from == to)
        {
            return 1;
        }
        int steps = 0;
        for (StateId id = from; id < MaxStates && steps <= MaxStates; id = SuperOf(id), ++steps)
        {
            if (IsSelfOrAncestor(id, to))
            {
                return steps;
            }
        }
        return -1;
    }
} // namespace VQ
