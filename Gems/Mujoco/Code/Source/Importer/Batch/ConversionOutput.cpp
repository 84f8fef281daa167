/*
 * Holds back what a capturing thread writes to std::cout, std::cerr and the trace, as a list of
 * pieces that Replay writes out later in the same order. Router stands in for each stream's buffer
 * and looks at the thread-local t_capture on every write to choose between holding the text and
 * passing it on. Trace lines come over the bus instead and are matched by thread id. Stop must run
 * on the constructing thread to clear t_capture, and Replay on a thread without an active Capture,
 * or its output would be held again.
 */
#include <Importer/Batch/ConversionOutput.h>

#include <VqCore/Debug/ITrace.h>

#include <iostream>
#include <streambuf>
#include <utility>

namespace Mujoco
{
    namespace
    {
        // One pointer per thread lets Router find the writer's Capture without a lock; null means
        // pass the text on.
        thread_local ConversionOutput::Capture* t_capture = nullptr;
    } // namespace

    //! Unbuffered, so that every write reaches it and is told apart by the
    //! thread that makes it; what no Capture holds goes to the stream's own
    //! buffer at once, as it went before.
    class ConversionOutput::Router : public std::streambuf
    {
    public:
        // rdbuf(this) installs this buffer and returns the one it replaces, which is kept for
        // passing text on and for the destructor.
        Router(std::ostream& stream, Stream which)
            : m_stream(stream)
            , m_which(which)
            , m_original(stream.rdbuf(this))
        {
        }

        // The standard streams outlive this object, so they must not be left pointing at it.
        ~Router() override { m_stream.rdbuf(m_original); }

    protected:
        int_type overflow(int_type c) override
        {
            // An eof argument carries no character to write; not_eof reports success without
            // writing one.
            if (traits_type::eq_int_type(c, traits_type::eof()))
            {
                return traits_type::not_eof(c);
            }
            const char character = traits_type::to_char_type(c);
            return xsputn(&character, 1) == 1 ? c : traits_type::eof();
        }

        std::streamsize xsputn(const char* text, std::streamsize size) override
        {
            if (Capture* capture = t_capture)
            {
                capture->Hold(m_which, {}, std::string(text, static_cast<std::size_t>(size)), false);
                return size;
            }
            return m_original != nullptr ? m_original->sputn(text, size) : 0;
        }

        int sync() override
        {
            if (Capture* capture = t_capture)
            {
                // A flush is recorded, not carried out, so that Replay can repeat it at the same
                // place.
                capture->Hold(m_which, {}, {}, true);
                return 0;
            }
            return m_original != nullptr ? m_original->pubsync() : 0;
        }

    private:
        std::ostream& m_stream;
        const Stream m_which;
        std::streambuf* const m_original;
    };

    ConversionOutput::ConversionOutput()
        : m_out(std::make_unique<Router>(std::cout, Stream::Out))
        , m_err(std::make_unique<Router>(std::cerr, Stream::Err))
    {
    }

    // Defined here because destroying the unique_ptr members needs the complete Router.
    ConversionOutput::~ConversionOutput() = default;

    ConversionOutput::Capture::Capture()
        : m_owner(std::this_thread::get_id())
    {
        t_capture = this;
        BusConnect();
    }

    ConversionOutput::Capture::~Capture()
    {
        Stop();
    }

    void ConversionOutput::Capture::Stop()
    {
        // The destructor may run on another thread once the Capture has been moved into an
        // outcome. That thread has a t_capture of its own, and m_holding is left to the owner.
        if (std::this_thread::get_id() == m_owner)
        {
            m_holding = false;
            if (t_capture == this)
            {
                t_capture = nullptr;
            }
        }
        BusDisconnect();
    }

    void ConversionOutput::Capture::Hold(Stream stream, std::string window, std::string text, bool flush)
    {
        // A flush right after text of the same stream marks that piece. If the last piece is from
        // another stream, say Out, Err, then a flush of Out, an empty Out piece is added so that
        // the order stays as it was.
        if (flush && !m_pieces.empty() && m_pieces.back().stream == stream)
        {
            m_pieces.back().flush = true;
            return;
        }
        m_pieces.push_back({ stream, std::move(window), std::move(text), flush });
    }

    bool ConversionOutput::Capture::OnPrintf(const char* window, const char* message)
    {
        return HoldTrace(Stream::TracePrintf, window, message);
    }

    bool ConversionOutput::Capture::OnOutput(const char* window, const char* message)
    {
        return HoldTrace(Stream::TraceOutput, window, message);
    }

    // The thread id is tested before m_holding, which the owner changes without a lock. Returning
    // true tells the trace that the line has been dealt with.
    bool ConversionOutput::Capture::HoldTrace(Stream stream, const char* window, const char* message)
    {
        // Every thread's output is offered to every listener: only the owner's is held.
        if (std::this_thread::get_id() != m_owner || !m_holding)
        {
            return false;
        }
        Hold(stream, window != nullptr ? window : "", message != nullptr ? message : "", false);
        return true;
    }

    void ConversionOutput::Capture::Replay() const
    {
        for (const Piece& piece : m_pieces)
        {
            switch (piece.stream)
            {
            case Stream::Out:
                std::cout << piece.text;
                if (piece.flush)
                {
                    std::cout.flush();
                }
                break;
            case Stream::Err:
                std::cerr << piece.text;
                if (piece.flush)
                {
                    std::cerr.flush();
                }
                break;
            case Stream::TracePrintf:
                // Passed as an argument to "%s", so that a percent sign in the held text is
                // printed and not read as a format.
                VQ::Debug::ITrace::Instance().Printf(piece.window.c_str(), "%s", piece.text.c_str());
                break;
            case Stream::TraceOutput:
                VQ::Debug::ITrace::Instance().Output(piece.window.c_str(), piece.text.c_str());
                break;
            }
        }
    }
} // namespace Mujoco
