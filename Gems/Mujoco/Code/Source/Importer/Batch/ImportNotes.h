#pragma once
// What the reading and the conversion of one model report on the way (a geom
// whose mesh has no geometry, an element left out, a face the mesh library
// refused) are notes on that model, not failures of the run. The trace would
// print each one as it comes, with the source file, line and C++ signature of
// the code that made it, which tell a user nothing, and before the model's
// own failure. The batch tool therefore collects the notes of one import and
// prints them once it has ended, on standard error, each as
//
//     <Error|Warning>: <window>: <message>
//
// After a successful import every note has a line of its own, in the order
// the notes came; a note made again word for word is counted into its line
// ("... (3 times)"). After a failed import, which the failure explains, each
// kind of note (the notes made at one place of the code) is counted into one
// line with its first message ("... (and 942 more like it)"), and a note that
// only repeats the failure is left out.
//
// A model that MuJoCo refuses shows none of its notes. Its reading and
// conversion run while MuJoCo compiles and stop when the refusal arrives (so
// that a large refused model costs no minutes): which notes they made by then
// depends on how fast MuJoCo answered, which changes with the machine's load
// and the number of workers, and the same batch would print other lines on
// every run. MuJoCo's message is the reason to act on; the notes are of a
// stage that is not written. A model that the importer itself refuses (MuJoCo
// compiles it) was read up to the point of its refusal whatever the timing,
// so its notes, all made before that point, are printed.
//
// Only errors and warnings reported on the thread that constructs the object
// are collected, from construction to Stop(); the framework's own reports on
// other threads are printed as they come.

#include <VqCore/Debug/TraceMessageBus.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace Mujoco
{
    class ImportNotes : public VQ::Debug::TraceMessageBus::Handler
    {
    public:
        ImportNotes();
        ~ImportNotes() override;
        ImportNotes(const ImportNotes&) = delete;
        ImportNotes& operator=(const ImportNotes&) = delete;

        //! Ends the collection: reports made afterwards are printed by the trace.
        void Stop();
        //! True while an ImportNotes constructed on this thread collects.
        static bool CollectingOnThisThread();

        //! The notes of a successful import, one line each, repeats counted.
        void PrintEach(std::ostream& out) const;
        //! The notes of an import that failed with the text failure, one line
        //! per kind.
        void PrintByKind(std::ostream& out, const std::string& failure) const;
        //! What a failed import prints of its notes: nothing when MuJoCo
        //! refused the model, else PrintByKind.
        void PrintAfterFailure(std::ostream& out, const std::string& failure, bool refusedByMujoco) const;

        bool OnPreError(const char* window, const char* fileName, int line, const char* func, const char* message) override;
        bool OnPreWarning(const char* window, const char* fileName, int line, const char* func, const char* message) override;

    private:
        struct Note
        {
            std::size_t kind = 0; //!< index into m_kinds
            std::string text;     //!< "<Error|Warning>: <window>: <message>"
            std::size_t message = 0; //!< where the message begins in text
            std::size_t count = 0;
        };
        struct Kind
        {
            std::string file;
            int line = 0;
            std::size_t first = 0; //!< index into m_notes of its first note
            std::size_t count = 0;
        };

        bool Collect(const char* severity, const char* window, const char* fileName, int line, const char* message);

        const std::thread::id m_owner;
        bool m_collecting = true;
        std::vector<Note> m_notes;
        std::vector<Kind> m_kinds;
    };
} // namespace Mujoco
