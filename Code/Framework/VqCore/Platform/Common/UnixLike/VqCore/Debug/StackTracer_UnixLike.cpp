// Capture walks the stack with the toolchain's unwinder (the libunwind
// development files are not part of this build), and decoding looks the
// program counters up in the dynamic symbol tables of the loaded objects.

#include <VqCore/Debug/StackTracer.h>

#include <VqCore/Debug/Report.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>
#include <unwind.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace VQ::Debug
{
    namespace
    {
        struct RecordState
        {
            StackFrame* m_frames;
            unsigned int m_maxFrames;
            unsigned int m_stored;
            int m_skip;
            bool m_ownFrameLeft;
        };

        _Unwind_Reason_Code RecordFrame(struct _Unwind_Context* context, void* userData)
        {
            auto* state = static_cast<RecordState*>(userData);
            // The first frame the unwinder reports is the recording function's own.
            if (!state->m_ownFrameLeft)
            {
                state->m_ownFrameLeft = true;
                return _URC_NO_REASON;
            }
            if (state->m_stored >= state->m_maxFrames)
            {
                return _URC_END_OF_STACK;
            }
            const uintptr_t pc = static_cast<uintptr_t>(_Unwind_GetIP(context));
            if (pc == 0)
            {
                return _URC_END_OF_STACK;
            }
            if (state->m_skip < 1)
            {
                state->m_frames[state->m_stored++].m_programCounter = pc;
            }
            --state->m_skip;
            return _URC_NO_REASON;
        }

        std::mutex& DecodeMutex()
        {
            static std::mutex s_mutex;
            return s_mutex;
        }

        //! The name of the symbol that contains pc, with pc's offset into it; false
        //! when no loaded object has a symbol covering pc.
        bool FindSymbol(uintptr_t pc, const char*& name, uintptr_t& offset)
        {
            Dl_info info{};
            void* symbolEntry = nullptr;
            if (dladdr1(reinterpret_cast<void*>(pc), &info, &symbolEntry, RTLD_DL_SYMENT) == 0)
            {
                return false;
            }
            const auto* symbol = static_cast<const ElfW(Sym)*>(symbolEntry);
            if (!info.dli_sname || !info.dli_saddr)
            {
                return false;
            }
            const uintptr_t start = reinterpret_cast<uintptr_t>(info.dli_saddr);
            // The nearest exported symbol below a local function is not its name.
            if (pc < start || (symbol && symbol->st_size != 0 && pc >= start + symbol->st_size))
            {
                return false;
            }
            name = info.dli_sname;
            offset = pc - start;
            return true;
        }
    } // namespace

    __attribute__((noinline)) unsigned int StackRecorder::Record(
        StackFrame* frames, unsigned int maxNumOfFrames, unsigned int suppressCount, void* nativeThread)
    {
        VQ_UNUSED(nativeThread);
        if (!frames || maxNumOfFrames == 0)
        {
            return 0;
        }
        RecordState state{ frames, maxNumOfFrames, 0, suppressCount == 0 ? 1 : static_cast<int>(suppressCount), false };
        _Unwind_Backtrace(&RecordFrame, &state);
        for (unsigned int i = state.m_stored; i < maxNumOfFrames; ++i)
        {
            frames[i].m_programCounter = 0;
        }
        return state.m_stored;
    }

    void SymbolStorage::DecodeFrames(const StackFrame* frames, unsigned int numFrames, StackLine* textLines)
    {
        if (!frames || !textLines)
        {
            return;
        }
        std::lock_guard<std::mutex> lock(DecodeMutex());
        unsigned int line = 0;
        for (unsigned int i = 0; i < numFrames; ++i)
        {
            const uintptr_t pc = frames[i].m_programCounter;
            if (pc == 0)
            {
                continue;
            }
            char* text = textLines[line++];
            text[0] = '\0';
            const char* rawName = nullptr;
            uintptr_t offset = 0;
            if (!FindSymbol(pc, rawName, offset))
            {
                snprintf(text, MaxStackLine, " -- error: unable to obtain symbol name for this frame");
                continue;
            }
            int status = 0;
            char* demangled = abi::__cxa_demangle(rawName, nullptr, nullptr, &status);
            const char* name = (status == 0 && demangled) ? demangled : rawName;
            snprintf(text, MaxStackLine, "%s (+0x%lx) [0x%lx]", name, static_cast<unsigned long>(offset),
                static_cast<unsigned long>(pc));
            free(demangled);
        }
        for (; line < numFrames; ++line)
        {
            textLines[line][0] = '\0';
        }
    }

    void SymbolStorage::RegisterModuleListeners()
    {
    }

    void SymbolStorage::UnregisterModuleListeners()
    {
    }

    unsigned int StackConverter::FromNative(StackFrame* frames, unsigned int maxNumOfFrames, void* nativeContext)
    {
        VQ_UNUSED(frames);
        VQ_UNUSED(maxNumOfFrames);
        VQ_UNUSED(nativeContext);
        VQ_Assert(false, "StackConverter::FromNative() is not supported for UnixLike platform yet");
        return 0;
    }
} // namespace VQ::Debug
