/*
 * Collects the errors and warnings of one thread and prints them later with repeats counted.
 * Reports come from the trace bus into Collect, which fills two lists linked by index: m_kinds has
 * an entry for each reporting source file and line, m_notes one for each different text within a
 * kind. PrintEach walks the notes, PrintByKind the kinds. No lock guards the lists: only the
 * constructing thread adds to them, and they are meant to be printed after Stop.
 */
#include <Importer/Batch/ImportNotes.h>

#include <algorithm>
#include <string_view>

namespace Mujoco
{
    namespace
    {
        //! The collecting notes of this thread; an import constructs one at a time.
        thread_local const ImportNotes* t_collecting = nullptr;
    } // namespace

    ImportNotes::ImportNotes()
        : m_owner(std::this_thread::get_id())
    {
        t_collecting = this;
        BusConnect();
    }

    ImportNotes::~ImportNotes()
    {
        Stop();
    }

    void ImportNotes::Stop()
    {
        m_collecting = false;
        // The destructor calls Stop again, possibly on another thread, where t_collecting may
        // belong to other notes and must stay.
        if (t_collecting == this)
        {
            t_collecting = nullptr;
        }
        BusDisconnect();
    }

    bool ImportNotes::CollectingOnThisThread()
    {
        return t_collecting != nullptr;
    }

    bool ImportNotes::OnPreError(const char* window, const char* fileName, int line, const char*, const char* message)
    {
        return Collect("Error", window, fileName, line, message);
    }

    bool ImportNotes::OnPreWarning(const char* window, const char* fileName, int line, const char*, const char* message)
    {
        return Collect("Warning", window, fileName, line, message);
    }

    bool ImportNotes::Collect(const char* severity, const char* window, const char* fileName, int line, const char* message)
    {
        // Other threads (the validation running ahead, the framework's own) report
        // while the owner goes on and stops the collection: they are told apart by
        // their id before anything the owner writes is read.
        if (std::this_thread::get_id() != m_owner || !m_collecting)
        {
            return false;
        }
        std::string_view body(message != nullptr ? message : "");
        // Without its final line breaks a message can be followed by its count on the same line.
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
        {
            body.remove_suffix(1);
        }
        std::string text = std::string(severity) + ": " + (window != nullptr ? window : "") + ": ";
        // Marks where the message starts, for the comparison with the failure text: after "Error:
        // Mjcf: " it is 13.
        const std::size_t messageAt = text.size();
        text += body;

        const std::string file = fileName != nullptr ? fileName : "";
        auto kind = std::find_if(m_kinds.begin(), m_kinds.end(), [&](const Kind& k) { return k.line == line && k.file == file; });
        if (kind == m_kinds.end())
        {
            // m_notes.size() is the index its first note is about to get: no stored note can match
            // a new kind, so the push_back below is certain to follow.
            m_kinds.push_back({ file, line, m_notes.size(), 0 });
            kind = std::prev(m_kinds.end());
        }
        ++kind->count;
        // Notes refer to their kind by index because growing m_kinds would invalidate pointers.
        const std::size_t kindIndex = static_cast<std::size_t>(kind - m_kinds.begin());
        // If one place reports a, b, a, its kind counts 3, note a counts 2 and note b 1. PrintEach
        // then gives "a (2 times)" and "b", PrintByKind "a (and 2 more like it)".
        const auto same = std::find_if(m_notes.begin(), m_notes.end(), [&](const Note& n) { return n.kind == kindIndex && n.text == text; });
        if (same != m_notes.end())
        {
            ++same->count;
        }
        else
        {
            m_notes.push_back({ kindIndex, std::move(text), messageAt, 1 });
        }
        return true;
    }

    void ImportNotes::PrintEach(std::ostream& out) const
    {
        for (const Note& note : m_notes)
        {
            out << note.text;
            if (note.count > 1)
            {
                out << " (" << note.count << " times)";
            }
            out << std::endl;
        }
    }

    void ImportNotes::PrintByKind(std::ostream& out, const std::string& failure) const
    {
        for (const Kind& kind : m_kinds)
        {
            const Note& first = m_notes[kind.first];
            // Compares only the part after severity and window. A kind counted more than once is
            // printed even if its first message equals the failure, since its count covers further
            // reports.
            if (kind.count == 1 && first.text.compare(first.message, std::string::npos, failure) == 0)
            {
                continue;
            }
            out << first.text;
            if (kind.count > 1)
            {
                out << " (and " << kind.count - 1 << " more like it)";
            }
            out << std::endl;
        }
    }

    void ImportNotes::PrintAfterFailure(std::ostream& out, const std::string& failure, bool refusedByMujoco) const
    {
        // How far the reading got before MuJoCo's refusal arrived is a matter
        // of timing: its notes are not printed (see the header).
        if (!refusedByMujoco)
        {
            PrintByKind(out, failure);
        }
    }
} // namespace Mujoco
