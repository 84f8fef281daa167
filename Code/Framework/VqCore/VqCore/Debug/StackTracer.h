#pragma once
// Call-stack capture and decoding. Capture is cheap and allocation-free, so it
// can run on every tracked allocation; turning program counters into names is
// deferred to DecodeFrames, which only runs when a report is printed.

#include <VqCore/base.h>

namespace VQ::Debug
{
    //! One frame of a recorded stack; a program counter of 0 marks an unused entry.
    struct StackFrame
    {
        StackFrame() = default;
        explicit StackFrame(uintptr_t programCounter) : m_programCounter(programCounter) {}

        bool IsValid() const { return m_programCounter != 0; }

        uintptr_t m_programCounter = 0;
    };

    class StackRecorder
    {
    public:
        //! Records the calling thread's stack. With a suppress count of 0 or 1 the first
        //! entry is the caller of the function that called Record; each further unit
        //! skips one more frame. Unused entries up to maxNumOfFrames are zeroed.
        //! Only the calling thread can be recorded; nativeThread is ignored.
        //! Returns the number of frames stored.
        static unsigned int Record(StackFrame* frames, unsigned int maxNumOfFrames, unsigned int suppressCount = 0,
            void* nativeThread = nullptr);
    };

    class SymbolStorage
    {
    public:
        static constexpr std::size_t MaxStackLine = 256;
        using StackLine = char[MaxStackLine];

        //! Writes one line per frame with a non-zero program counter, packed at the
        //! start of textLines; the remaining lines up to numFrames are empty.
        static void DecodeFrames(const StackFrame* frames, unsigned int numFrames, StackLine* textLines);

        static void RegisterModuleListeners();
        static void UnregisterModuleListeners();
    };

    class StackConverter
    {
    public:
        //! Not available on this platform: reports and returns 0.
        static unsigned int FromNative(StackFrame* frames, unsigned int maxNumOfFrames, void* nativeContext);
    };
} // namespace VQ::Debug
