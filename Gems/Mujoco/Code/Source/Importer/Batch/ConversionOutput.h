#pragma once
// What an import running beside others writes straight to the program's
// output on its own thread (the reader's and the conversion's own lines on
// standard output and standard error, and the lines the trace prints) is held
// back and written when the batch reports that model: a batch converting
// several models at once then prints what one converting them one after the
// other prints, in the same order. Errors and warnings are the import's notes
// (ImportNotes), collected apart.

#include <VqCore/Debug/TraceMessageBus.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Mujoco
{
    class ConversionOutput
    {
    public:
        //! While it exists, std::cout and std::cerr pass what a thread with a
        //! Capture writes to that Capture, and everything else on as before.
        ConversionOutput();
        ~ConversionOutput();
        ConversionOutput(const ConversionOutput&) = delete;
        ConversionOutput& operator=(const ConversionOutput&) = delete;

        enum class Stream
        {
            Out,
            Err,
            TracePrintf,
            TraceOutput,
        };

        class Capture : private VQ::Debug::TraceMessageBus::Handler
        {
        public:
            //! Holds back what this thread writes from now until Stop.
            Capture();
            ~Capture() override;
            Capture(const Capture&) = delete;
            Capture& operator=(const Capture&) = delete;

            void Stop();
            //! Writes what was held back, in order, where it would have gone;
            //! on a thread that holds nothing back.
            void Replay() const;

            void Hold(Stream stream, std::string window, std::string text, bool flush);

        private:
            bool OnPrintf(const char* window, const char* message) override;
            bool OnOutput(const char* window, const char* message) override;
            bool HoldTrace(Stream stream, const char* window, const char* message);

            struct Piece
            {
                Stream stream;
                std::string window; // the trace's only
                std::string text;
                bool flush;
            };
            const std::thread::id m_owner;
            bool m_holding = true;
            std::vector<Piece> m_pieces;
        };

    private:
        class Router;
        std::unique_ptr<Router> m_out;
        std::unique_ptr<Router> m_err;
    };
} // namespace Mujoco
